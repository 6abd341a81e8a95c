#pragma once
// Inside the print settings: the printer list, the dialog's state that its pages and the printer
// queries share, and the steps each file offers the others. Not part of the kernel's interface.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vxk/printer.h"
#include "vxwin/printing.h"

// One printer of the list. Memory only.
struct PRN {
    int32_t cid;           // printer-driver module, 0 a system printer
    char prnName[260];
    int32_t found;         // seen by the last listing
    int32_t hdevmode;      // block with a system printer's device mode, 0 none
    int32_t fidx, tidx, ridx, pidx;  // a module's form, tray, resolution and plane
    uint32_t flags;        // system printer: PRN_OWNCOPIES
    uint16_t ncopy;        // 1, 0xFFFF when the printer makes the copies
};
constexpr uint32_t PRN_OWNCOPIES = 0x20;

// The dialog's tab-window bookkeeping.
struct TWND {
    HWND hwndTab;
    HWND hwndDisplay;
    HWND hwndFirst;
    HWND hwndNext;
    HWND hwndLast;
};

// Tab pages of the dialog, in their order.
constexpr int PAGE_DOCUMENT = 0;
constexpr int PAGE_OPTIONS = 1;
constexpr int PAGE_ADVANCED = 2;
constexpr int PAGE_COLOR = 3;

namespace vxk_prn {

// The rectangle placed pages cover together on the sheet, in base units; r < l while empty.
struct PlacedBox {
    int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    void add(const PPD& e)
    {
        constexpr uint32_t kFull = 100000;  // a scale of 100 %
        const uint32_t scale = e.scale ? e.scale : kFull;
        int64_t w = int64_t(e.area.w) * scale / kFull, h = int64_t(e.area.h) * scale / kFull;
        if (e.flags & PPD_TURNED)
            std::swap(w, h);
        l = std::min<int64_t>(l, e.xpos);
        t = std::min<int64_t>(t, e.ypos);
        r = std::max<int64_t>(r, int64_t(e.xpos) + w);
        b = std::max<int64_t>(b, int64_t(e.ypos) + h);
    }
};

// ---- the list (prnlist.cpp) ----
// Number of entries, 0 without a list.
int32_t list_count();
bool list_get(int32_t idx, PRN* p);
void list_put(int32_t idx, const PRN& p);
// The selected entry (an index out of range counts as 0); false without a list.
bool selected(PRN* p, int32_t* pidx = nullptr);
int32_t selected_index();
void select_index(int32_t idx);
// Waits (with the busy pointer) for a listing that runs and takes its result into the list.
void wait_list();
// Starts a new listing once the previous one has ended.
void start_list();
// Whether the dialog has been closed once in this run (the stored block is read until then).
void dialog_closed();
// The stored selection the next listing looks for.
void set_stored(const OUT_PRNINFO* info);
// Reads and checks the stored block; false when it is absent or unusable.
bool read_stored(OUT_PRNINFO* info);
// A module's xfunc 6 answer, checked: false when it gives none that can be read.
bool module_info(int32_t cid, MXFP_INFO* info);
std::vector<std::string> plane_names(const MXFP_INFO& info);
// The level-2 information of an open printer, laid into buf; null when it gives none.
const PRINTER_INFO_2A* printer_info(HANDLE h, std::vector<uint8_t>& buf);
// A copy of a system printer's device mode; false without one.
bool devmode_of(const PRN& p, DEVMODEA* dm);

int32_t get_resolution(const PRN* pbl, int32_t idx, MXFP_RES* pout);
int32_t get_color(const PRN* pbl, int16_t* pcol);
int32_t monochrome_output(int16_t* pmono);
int32_t dvmode_set(PRN* pbl);
int32_t calc_formsize(const char* lpName, CLR* pclr, const MXFP_RES* pres, int16_t mesure, const DEVMODEA* pdev);
int32_t calc_printsize(const char* lpName, CLR* pclr, const MXFP_RES* pres, int16_t mesure, const DEVMODEA* pdev);
void set_prnval(HWND hdlg, const PRN* pbl);
void sel_new_printer(HWND hdlg);
void call_properties(HWND hdlg);

// Every static of the printer list, the dialog and its pages as at start-up, their blocks freed;
// for a fresh start between tests.
void forget();
void forget_dialog();
void forget_pages();

// ---- the dialog (printdlg.cpp) ----
struct DialogState {
    PDP* pp = nullptr;
    PDPB* par = nullptr;
    int32_t hcdoc = 0;
    bool redraw = false;
    int sht_sel = 0;
    TWND wnd{};
};
DialogState& dlg();
HINSTANCE instance();
std::string kstring(UINT id);
// The current tab page's index, -1 without one.
int current_page();
// Sends a message to the current page's window.
void sht_update();
// Builds the current page afresh.
void sht_rebuild(HWND hdlg);
void sht_init(HWND hpage);

// ---- the pages (prnpages.cpp) ----
INT_PTR CALLBACK dlg_document(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_options(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_advanced(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_color(HWND, UINT, WPARAM, LPARAM);
void init_doc();
void end_doc();
void init_advanced();
void end_advanced();
int32_t init_color();
int32_t end_color();
// Colour separation chosen on the Color page.
bool separating();
// "Fit to Page" on: the scale fitted again to the selected printer.
void refit();
// "Fit to Page" off (the printer's own properties set another scale).
void fit_off();
// Frees the Color page's planes without storing them (the dialog ended without a close).
void drop_color();

// Tests watch the page loop's calls of print job control; null: the printer gets them.
using PrintHook = int32_t (*)(PDP* pdp, PPPB* px);
void set_print_hook(PrintHook hook);

// ---- print job control (prctrl.cpp) ----
// The band memory share in percent: "MemoryUsage" of the machine's settings, 75 when missing,
// held within 1..100.
uint32_t memory_usage();
// The memory free for band buffers; tests set a fixed amount (0: what the memory manager says).
uint32_t free_memory();
void set_free_memory(uint32_t bytes);
// Bands handed to Windows printers since the program started.
uint32_t bands_sent();
// How a page of theight rows of bpl bytes is cut into bands with free bytes at pct percent: the
// band height, the number of bands and the page height they cover (band x count).
struct BandPlan {
    uint32_t band;
    uint32_t count;
    uint32_t theight;
};
BandPlan plan_bands(uint32_t theight, uint32_t bpl, uint32_t free, uint32_t pct, uint32_t vmod, bool bands,
                    bool two_buffers, uint32_t planes);

}  // namespace vxk_prn

// The scale that shows drvarea in parea, in 1/1000 percent (parea 0 counts as 1).
int32_t calc_scaling(int32_t drvarea, int32_t parea);
// The fit-to-page scale of a page pw x ph on a printable area w x h: upright (rotate 1), turned
// (2), or the larger of both (0).
int32_t doc_scaling(int32_t w, int32_t h, int32_t pw, int32_t ph, int16_t rotate);
