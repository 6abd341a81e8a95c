// The VVG driver: the vector group of the selected vector frame from and to the own vector file.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "rasdrv.h"
#include "vvgbuild.h"
#include "vvgfile.h"
#include "vvgres.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/tree.h"
#include "vxk/vector.h"

namespace {

constexpr uint16_t kVectorFrame = 0x0F04;
constexpr int16_t kVectorPath = 7;  // the setup's folder of vector documents
constexpr char kExt[] = "VVG";
constexpr int16_t kAlertNone = 20, kAlertMany = 22;
// Filled once by mod_init and passed to the alerts as the name of the file type.
char ftname[FIM_NAMELEN] = "";

// Natural sizes travel in 1/720 inch through the second base slot, which is restored after.
class FileUnits {
public:
    // The slot's old ratio has to be read before it is overwritten. 254 / 7200 mm is 1/720 inch,
    // so 7200 units make 254 mm.
    FileUnits()
    {
        mca_mget(MEA_BASE2, &mul_, &div_);
        mca_mset(MEA_BASE2, 254, 7200);
    }
    ~FileUnits() { mca_mset(MEA_BASE2, mul_, div_); }
    // A copy would put the slot back a second time, perhaps after someone else had set it.
    FileUnits(const FileUnits&) = delete;
    FileUnits& operator=(const FileUnits&) = delete;

private:
    int32_t mul_ = 0, div_ = 0;
};

// The group's objects replaced by the drawing: nothing changes unless all of it succeeds.
int32_t fill_group(int32_t hogr, const VvgDrawing& d)
{
    uint32_t w = 0, h = 0;
    {
        // The block ends before the group is written, so the kernel call below runs with the slot
        // as it was. A width of 7200 becomes 2540000 base units.
        FileUnits units;
        w = mca_mu(d.width, MEA_BASE2, MEA_BASE, 0, 0);
        h = mca_mu(d.height, MEA_BASE2, MEA_BASE, 0, 0);
    }
    return vvg_put_group(hogr, d.objects.data(), uint32_t(d.objects.size()), &w, &h);
}

// Loads and parses the whole file before touching the frame, so a refused file leaves the drawing
// as it was. Returns 0, or -1 once the user has been told.
int32_t import(FRD* frd, char* path)
{
    ras::Status status;
    status.set_text(IDS_IMPORTING);
    std::vector<uint8_t> file;
    int32_t r = ras::load_file(path, file);
    if (r < 0)
        return fom_stat(r), -1;
    char product[FIM_MAGICLEN] = "";
    fim_magic(-1, product);
    int32_t hfst = 0;
    dom_collh(&hfst);
    // Called by the reader for pattern entries of old colour words: the pattern in black or white
    // on a white ground, looked up in the document's colour list. The handle is captured by value.
    const PatternColour pattern = [hfst](uint32_t index, bool black, RDEF* out) {
        NEWCOL c{};
        c.fg.system = 4;
        const uint8_t v = black ? 0 : 255;
        c.fg.rd.red = c.fg.rd.green = c.fg.rd.blue = v;
        // The black channel is the complement of the grey: 255 for black, 0 for white.
        c.fg.cd.i.k = uint8_t(255 - v);
        c.pattern = index;
        c.bk.system = 4;
        c.bk.rd.red = c.bk.rd.green = c.bk.rd.blue = 255;
        return dom_colfind(&c, nullptr, hfst, out);
    };
    VvgDrawing d;
    int16_t alert = 0;
    r = vvg_read(file.data(), file.size(), product, pattern, d, &alert);
    if (r == VVG_EFORMAT) {
        // Alert 70, a file of a newer version, takes only the path; the other also takes the
        // type's name.
        if (alert == 70)
            fom_alert(alert, path);
        else
            fom_alert(alert, path, ftname);
        return -1;
    }
    // The first failure skips the remaining steps and leaves its code in r for fom_stat. The name
    // comes last, so the frame is not named after a file whose objects did not arrive.
    if (r < 0 || (r = fill_group(frd->hdat, d)) < 0 || (r = dom_mark(frd->hfrh)) < 0 ||
        (r = ras::set_frame_name(frd->hfrh, path, ras::FrameName::B)) < 0) {
        fom_stat(r);
        return -1;
    }
    return 0;
}

// Builds the complete file in memory and writes it only if that succeeded, so a damaged group
// creates no file.
int32_t export_(FRD* frd, char* path)
{
    ras::Status status;
    status.set_text(IDS_EXPORTING);
    std::vector<uint8_t> file;
    int32_t r = 0;
    {
        void* p = nullptr;
        uint32_t size = 0;
        if ((r = emm_read(frd->hdat, &p, &size)) < 0)
            return fom_stat(r), -1;
        // If the block is too small for a head, g stays zero and off becomes sizeof g, which
        // exceeds size and is reported as damage below.
        OGR g{};
        if (size >= sizeof g)
            std::memcpy(&g, p, sizeof g);
        // The objects follow the head and nsub entries of 8 bytes; 64-bit arithmetic keeps a huge
        // nsub from wrapping past the check.
        const uint64_t off = sizeof g + 8ull * g.nsub;
        uint32_t w = 0, h = 0;
        {
            FileUnits units;
            w = mca_mu(g.bestw, MEA_BASE, MEA_BASE2, 0, 0);
            h = mca_mu(g.besth, MEA_BASE, MEA_BASE2, 0, 0);
        }
        char product[FIM_MAGICLEN] = "";
        fim_magic(-1, product);
        r = off > size ? OGR_EDAMAGED
                       : vvg_write(static_cast<uint8_t*>(p) + off, uint32_t(size - off), w, h, product, file);
        // Ends the access begun by emm_read, on failure too. p must not be used afterwards; file
        // holds its own bytes.
        emm_eread(frd->hdat);
        // A format error here concerns the group in the document, not a file.
        if (r == VVG_EFORMAT)
            r = OGR_EDAMAGED;
    }
    if (r == 0)
        r = ras::write_bytes(path, file);
    if (r < 0)
        return fom_stat(r), -1;
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    const int32_t r = mst_initdrv(xm);
    if (r == 0)
        fim_ftname(FT_VECTOR, ftname, sizeof ftname);
    return r;
}

// Source 0 imports, any other value exports. Returns 1 if it stopped before the work began,
// otherwise the result of the import or export.
int32_t mod_exec(int16_t source, XM_EDIS*)
{
    FRD frd{};
    int32_t sub = 0;
    // Having no document is treated like having no selected frame, and gets the same alert.
    int32_t r = pgm_gchdoc() ? pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub) : FRE_NOFRAME;
    if (r >= 0)
        r = fre_one(sub, kVectorFrame, FRS_SELECTED, &frd);
    if (r == FRE_NOFRAME)
        fom_alert(kAlertNone, ftname);
    else if (r == FRE_MANY)
        fom_alert(kAlertMany, ftname);
    else if (r == 0 && source == 0 && (r = fre_change(&frd)) != 0 && r != FRE_CANCEL)
        fom_stat(r);
    else if (r < 0)
        fom_stat(r);
    // Failures above end here before a file is asked for. Only an import calls fre_change, since
    // an export leaves the frame alone.
    if (r != 0)
        return 1;
    char path[FSEL_PATHLEN] = "";
    if (source == 0) {
        if (ras::selectFile(IDS_IMPORT_TITLE, path, kExt, false, nullptr, nullptr, kVectorPath) != 0)
            return 1;
        r = import(&frd, path);
    } else {
        char name[FSEL_PATHLEN] = "", folder[FSEL_PATHLEN] = "";
        // Without a name from the document the selector gets null for both name and folder.
        const bool from_doc = mst_exportname(kExt, name, folder);
        if (ras::selectFile(IDS_EXPORT_TITLE, path, kExt, true, from_doc ? name : nullptr, from_doc ? folder : nullptr,
                            kVectorPath) != 0)
            return 1;
        usi_mset(USI_BUSY);
        r = export_(&frd, path);
        usi_mset(USI_ARROW);
    }
    // Runs after a failed import or export as well.
    evn_update(0);
    return r;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
