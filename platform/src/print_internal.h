#pragma once
// Printing inside the layer: what is known of a printer, device modes turned into page geometry,
// the CUPS side, and the writers that take the pages a printer DC gathers.
//
// A page is gathered in a surface of the printable area at the device resolution. Its pixels start
// out as kUnpainted (white with a marker in the unused top byte); drawing writes pixels with that
// byte 0, so the writers can tell painted pixels from untouched paper. That matters when PostScript
// is inserted into a page: what was drawn before lies under the insert, what is drawn after it lies
// over it, and untouched paper must not cover it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gdi_internal.h"
#include "vxwin/epsfile.h"
#include "vxwin/printing.h"

namespace vxwin::print {

constexpr uint32_t kUnpainted = 0xFFFFFFFFu;
inline bool painted(uint32_t px) { return (px >> 24) == 0; }
// The grey a colour prints as on a grey page.
inline uint8_t print_grey(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

struct PaperForm {
    std::string name;   // shown to the person (code page 1252)
    std::string media;  // the CUPS media keyword; empty for our own printers
    short paper = DMPAPER_USER;
    int width = 0, length = 0;                      // portrait, 1/100 mm
    int left = 0, top = 0, right = 0, bottom = 0;  // margins, 1/100 mm
    bool custom = false;  // the user size: its width and length come from the device mode
};

struct Resolution {
    int x = 300, y = 300;
    bool operator==(const Resolution&) const = default;
};

enum class PrinterKind { cups, pdf_file, ps_file, fake };

struct Printer {
    PrinterKind kind = PrinterKind::cups;
    std::string name, driver, port, comment, location, server;
    std::vector<PaperForm> forms;  // never empty
    size_t default_form = 0;
    std::vector<Resolution> resolutions;  // never empty
    size_t default_resolution = 0;
    bool color = true;          // can print colour
    bool default_color = true;
    int max_copies = 1;         // above 1: the printer makes copies (DM_COPIES)
    bool postscript = false;    // takes PostScript: pass-through and EPS escapes
    bool network = false;       // a destination of a CUPS server elsewhere
    DWORD status = 0;
};

// ---- The listed printers (print_list.cpp) ----
// The printers in their order: the CUPS default, the other destinations, the file printers (or
// what a test set). fresh asks CUPS again (bounded in time) unless the last answer is very new.
std::vector<Printer> listed_printers(bool fresh);
// One printer by name (case-blind); with fresh_status its state is asked of CUPS again.
std::optional<Printer> find_printer(std::string_view name, bool fresh_status);
// The two printers of our own that write files.
std::vector<Printer> file_printers();

// ---- Device modes and geometry (print_devmode.cpp) ----
// A3, A4, A5, B4, B5, Letter, Legal and Tabloid without margins; A4 (index 1) is our default.
std::vector<PaperForm> standard_forms();
// The user size of our own printers, its size as dmPaperWidth and dmPaperLength name it
// (kUserMin..kUserMax tenths of a millimetre).
PaperForm user_form();
constexpr int kUserMin = 100, kUserMax = 32767;
// The DMPAPER_ code of a CUPS media name (or of its size), else DMPAPER_USER.
short paper_code(std::string_view media, int width, int length);
// "A4", "Letter" ... for the codes of standard_forms; empty for others.
std::string standard_name(short paper);
// A device mode of our size that may be read (the registry keeps 148 bytes; others are refused).
bool devmode_usable(const DEVMODEA* dm);
DEVMODEA default_devmode(const Printer& p);
// Takes the settings of in that p supports into dm.
void merge_devmode(const Printer& p, DEVMODEA& dm, const DEVMODEA& in);
// The printer's default changed by dm (null or unusable: the default).
DEVMODEA effective_devmode(const Printer& p, const DEVMODEA* dm);

// The page a device mode asks for, in device pixels, turned for landscape.
struct PageSetup {
    PaperForm form;
    bool landscape = false;
    Resolution res;
    bool color = true;
    int copies = 1;
    int paper_w = 0, paper_h = 0;
    int off_x = 0, off_y = 0;    // the printable area's top-left corner on the paper
    int print_w = 0, print_h = 0;
};
PageSetup page_setup(const Printer& p, const DEVMODEA& dm);
gdi::DeviceCaps printer_caps(const PageSetup& s);
// The properties dialog: IDOK with dm changed, or IDCANCEL.
LONG properties_dialog(HWND owner, const Printer& p, DEVMODEA& dm);

// ---- CUPS (print_cups.cpp) ----
// The destinations, default first; nullopt when CUPS did not answer within the time.
std::optional<std::vector<Printer>> cups_destinations(int timeout_ms);
// A destination's status now; nullopt when it is gone or CUPS did not answer in time.
std::optional<DWORD> cups_status(const std::string& name, int timeout_ms);
// Sends a finished spool file as a job; false with a reason when CUPS refused it.
bool cups_submit(const Printer& p, const PageSetup& s, const std::string& file, bool postscript,
                 const std::string& title, std::string& error);
// The PRINTER_STATUS_ value of a CUPS state (3 idle, 4 processing, 5 stopped) and its reasons.
DWORD status_from_cups(int state, std::string_view reasons);

// ---- Page writers ----
struct PageGeometry {
    int paper_w = 0, paper_h = 0, off_x = 0, off_y = 0;
    Resolution res;
    bool color = true;
};

// The pixels of a layer row by row: 0x00RRGGBB, the top byte 0 where painted (see kUnpainted).
// row(y, scratch) gives row y (0: the layer's top) of box's width, made in scratch where it has to
// be; it may be called from several threads at once.
struct LayerRows {
    RECT box{0, 0, 0, 0};  // where the layer lies, printable-area pixels
    std::function<const uint32_t*(int y, uint32_t* scratch)> row;
    // Null, or where row y's pixels lie as they were drawn for printing: 32 bits with red, green
    // and blue from the second byte on, every one painted (gdi::PrinterRows).
    const uint8_t* xrgb = nullptr;
    ptrdiff_t xrgb_stride = 0;
    int width() const { return box.right - box.left; }
    int height() const { return box.bottom - box.top; }
};
// The rows of box on a page surface.
LayerRows surface_rows(const gdi::Surface& s, const RECT& box);

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual bool begin_page(const PageGeometry& g) = 0;
    // The painted pixels of a layer. With masked, its unpainted pixels are left out (something lies
    // under them); otherwise they are paper.
    virtual bool layer(const LayerRows& rows, bool masked) = 0;
    virtual bool passthrough(const char* data, size_t size) {
        (void)data, (void)size;
        return false;
    }
    // pts: device pixels of the top-left, top-right and bottom-left corners of the bounding box.
    virtual bool eps(const char* data, size_t size, const POINTL pts[3]) {
        (void)data, (void)size, (void)pts;
        return false;
    }
    virtual bool end_page() = 0;
    // The document is complete; false when it could not be written.
    virtual bool finish() = 0;
    // The errno of the first write to the job's file that failed (ENOSPC: the medium is full), 0
    // while none has.
    virtual int write_errno() const { return 0; }
};

// Writes all of data to fd, again after signals and short writes: 0, or the errno of the write
// that failed (ENOSPC where the medium took nothing more). Writes fail as the test seam of the
// file functions (vxwin_set_file_faults) says, as every file write of the layer does.
int write_all(int fd, const char* data, size_t size);
// The Windows code of a job's file that could not be written, from its errno as the file
// functions report theirs (EIO, or no errno known: a write fault).
DWORD write_error(int err);

// Writes to an open file descriptor (taken over, closed by finish or the destructor).
std::unique_ptr<PageSink> make_pdf_sink(int fd, const std::string& title);
std::unique_ptr<PageSink> make_ps_sink(int fd, const std::string& title);
// A fake printer's pages, kept in memory for the tests at finish.
std::unique_ptr<PageSink> make_fake_sink(const std::string& printer, const std::string& document, int job, int copies);
// Forgets the pages the fake printers kept.
void clear_printed_pages();


// Where an EPS file's PostScript lies (a DOS EPS binary header is skipped) and its bounding box;
// false when there is none to map onto the page.
struct EpsBox {
    size_t offset = 0, size = 0;
    double llx = 0, lly = 0, urx = 0, ury = 0;
};
bool eps_bounding_box(const char* data, size_t size, EpsBox& out);
// The same with what was found: VXWIN_EPS_BOX, VXWIN_EPS_NOBOX (out has the PostScript's place)
// or VXWIN_EPS_DAMAGED.
int eps_locate_box(const char* data, size_t size, EpsBox& out);

// ---- EPS files on printers without PostScript (print_eps.cpp) ----
bool ghostscript_installed();
struct EpsPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top-down
};
// Ghostscript's rendering of an EPS file at the size in device pixels of the parallelogram pts
// (top-left, top-right, bottom-left corners in 28.4 fixed point); false without a box, without
// the program, or when it failed.
bool render_eps(const char* data, size_t size, const POINTL pts[3], EpsPicture& out);
// Lays the picture onto the page over what is there, inside clip.
void lay_eps(gdi::Surface& page, const gdi::Region& clip, const EpsPicture& pic, const POINTL pts[3]);

}  // namespace vxwin::print
