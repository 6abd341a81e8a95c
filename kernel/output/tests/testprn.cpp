// A printer-driver module for the print settings tests: two forms, two trays, two resolutions and
// two colour planes ("Black" prints monochrome); selected in the dialog it adds a tab page of its
// own and takes it away again when another printer is chosen. Printed to, it keeps the last page.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "testprn.h"
#include "vxk/printer.h"
#include "vxk/types.h"
#include "vxwin.h"

namespace {

// Lengths in base units (0.1 micrometre).
constexpr uint32_t mm(uint32_t v) { return v * 10000; }

// mm() turns millimetres into base units, so 210 becomes 2100000; Letter is written out because
// 215.9 mm is not a whole number.
const MXFP_FORM forms[2] = {{"A4", mm(210), mm(297), mm(5), mm(5), 200, 287},
                            {"Letter", 2159000, 2794000, mm(6), mm(6), 203, 267}};
const MXFP_RES resolutions[2] = {{300, 300}, {600, 600}};
const MXFP_BIN bins[2] = {{0, "Upper Tray"}, {1, "Lower Tray"}};
char planes[3 * MXFP_PLNNAMELEN] = {};

TPRNLOG log_{0, -1, 0, 0, -1};
// What xfunc 7 answers: planes, element size, raster mode, flags, and at byte 28 the plane order.
uint8_t colour_record[40] = {};
TPRNFORMAT format_{};
int16_t order_[4] = {};
TPRNJOB job_{};
std::vector<uint8_t> rows_;
// The next free row of the kept page, the same for all its planes.
uint32_t row_ = 0;

void call(int32_t op)
{
    // Calls beyond the 64th are dropped and ncalls stays at 64.
    if (job_.ncalls < 64)
        job_.calls[job_.ncalls++] = op;
}

// Without a format set by the test just byte 2 is filled, 1 for colour and 0 for monochrome.
// Otherwise the fields of format_ are laid out at their byte positions.
void describe(bool colour)
{
    std::memset(colour_record, 0, sizeof colour_record);
    if (!format_.describe) {
        colour_record[2] = colour;
        return;
    }
    std::memcpy(colour_record, &format_.planes, 2);
    colour_record[2] = format_.esize;
    colour_record[3] = format_.mode;
    std::memcpy(colour_record + 4, &format_.flags, 2);
    // The record carries a pointer to the order, so the values go into a static array that
    // outlives this call.
    std::memcpy(order_, format_.order, sizeof order_);
    const int16_t* o = order_;
    // Copied bytewise, because offset 28 is not aligned for an 8-byte pointer.
    std::memcpy(colour_record + 28, &o, sizeof o);
}

// A band of the page: with all planes in one buffer, each plane's rows follow the band's and its
// 16 spare rows.
void band(const uint8_t* blk)
{
    // The block starts with four 32-bit values, of which rows and stride are used, and the address
    // of the pixels follows at byte 16.
    uint32_t b[4];
    std::memcpy(b, blk, sizeof b);
    const uint8_t* base = nullptr;
    std::memcpy(&base, blk + 16, sizeof base);
    const uint32_t rows = b[2], swidth = b[3];
    const TPRNPAGE& pg = job_.page;
    const uint32_t planes = (format_.describe && (format_.flags & 1)) ? pg.planes : 1;
    // Counted before the check, so a band that does not fit the page is still reported in the
    // count although its rows are not kept.
    ++job_.bands;
    if (swidth != pg.swidth || row_ + rows > pg.height)
        return;
    for (uint32_t p = 0; p < planes; ++p)
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(rows_.data() + (size_t(p) * pg.height + row_ + y) * swidth,
                        base + (size_t(p) * (rows + 16) + y) * swidth, swidth);
    // Moves on once per band, after all its planes have been copied from the same starting row.
    row_ += rows;
}
// The dialog that holds the added page; deselecting in a different dialog must not remove it.
HWND page_owner = nullptr;

INT_PTR CALLBACK page_proc(HWND h, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        // The page asks its parent to position it as soon as it exists.
        SendMessageA(GetParent(h), PRD_PLACE, reinterpret_cast<WPARAM>(h), 0);
        return FALSE;
    }
    return FALSE;
}

void add_page(HWND dlg)
{
    HRSRC r = FindResourceA(_hModule, MAKEINTRESOURCEA(TPRN_PAGE), RT_DIALOG);
    OLD_SINFO si{};
    // Stays -1 unless the dialog writes a place here. SendMessageA returns after the message is
    // handled, so a local structure is enough.
    si.place = -1;
    std::strcpy(si.title, "Screening");
    si.hres = r ? LoadResource(_hModule, r) : nullptr;
    si.fn_callback = page_proc;
    SendMessageA(dlg, PRD_ADDPAGE, 0, reinterpret_cast<LPARAM>(&si));
    log_.page_place = si.place;
    page_owner = dlg;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    // Two of the three name slots are filled; the last stays zeroed.
    std::strcpy(planes, "Black");
    std::strcpy(planes + MXFP_PLNNAMELEN, "Color");
    xm->mod_id = vx_fourcc("TPRN");
    xm->mod_xid = vx_fourcc("xPRN");
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return XMD_ENOXFUNC; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    std::strcpy(buf, "Test Printer Driver");
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    switch (fnc) {
    case PRN_XF_INFO: {
        auto* i = static_cast<MXFP_INFO*>(par);
        // A caller with another structure size is turned away before a field is written.
        if (i->size != sizeof *i)
            return -1;
        std::strcpy(i->name, "Rasterlane Test");
        i->version = 1;
        i->flags = 0;
        i->ncopy = 1;
        i->spln = 1;
        i->nforms = 2;
        // The test can make the driver report no resolutions at all.
        i->nres = format_.unreadable ? 0 : 2;
        i->nbins = 2;
        // The caller gets pointers to static tables, which stay valid after the call.
        i->pforms = forms;
        i->pres = resolutions;
        i->pbins = bins;
        i->plnlst = planes;
        return 0;
    }
    case PRN_XF_PLANE: {
        auto* m = static_cast<MXFP_PLNMODE*>(par);
        ++log_.plane_calls;
        log_.last_mode = m->mode;
        describe(m->mode != 0);
        call(7);
        // Points to the one static record, which the next plane query overwrites.
        m->prec = colour_record;
        return 0;
    }
    case PRN_XF_SELECT:
        ++log_.selected;
        add_page(static_cast<MXFP_PRNDLG*>(par)->hdlg);
        return 0;
    case PRN_XF_DESELECT: {
        ++log_.deselected;
        const HWND dlg = static_cast<MXFP_PRNDLG*>(par)->hdlg;
        if (log_.page_place >= 0 && dlg == page_owner) {
            int32_t place = log_.page_place;
            SendMessageA(dlg, PRD_DELPAGE, 0, reinterpret_cast<LPARAM>(&place));
        }
        // Forgotten in any case, so a second deselection does not ask for the page to be removed
        // again.
        log_.page_place = -1;
        return 0;
    }
    case TPRN_LOG:
        *static_cast<TPRNLOG*>(par) = log_;
        return 0;
    case 1:
    case 4:
    case 5:
    case 10:
        call(fnc);
        return 0;
    case 2:
        call(2);
        std::memcpy(&job_.page, par, sizeof job_.page);
        // Sized from the page just copied and zeroed, so rows no band delivers read as 0.
        rows_.assign(size_t(job_.page.planes) * job_.page.height * job_.page.swidth, 0);
        row_ = 0;
        return 0;
    case 3:
        call(3);
        band(static_cast<const uint8_t*>(par));
        return 0;
    case TPRN_FORMAT:
        // A new format also discards the job kept so far, which keeps calls and rows of earlier
        // tests out.
        format_ = *static_cast<const TPRNFORMAT*>(par);
        job_ = TPRNJOB{};
        rows_.clear();
        return 0;
    case TPRN_JOB:
        // The caller gets a pointer into rows_, good until the next page begins or a new format is
        // set.
        job_.rows = rows_.data();
        *static_cast<TPRNJOB*>(par) = job_;
        return 0;
    default:
        return XMD_ENOXFUNC;
    }
}
