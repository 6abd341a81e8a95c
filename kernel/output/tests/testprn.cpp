// A printer-driver module for the print settings tests: two forms, two trays, two resolutions and
// two colour planes ("Black" prints monochrome); selected in the dialog it adds a tab page of its
// own and takes it away again when another printer is chosen.

#include <cstring>

#include "mstart.h"
#include "testprn.h"
#include "vxk/printer.h"
#include "vxk/types.h"
#include "vxwin.h"

namespace {

// Lengths in base units (0.1 micrometre).
constexpr uint32_t mm(uint32_t v) { return v * 10000; }

const MXFP_FORM forms[2] = {{"A4", mm(210), mm(297), mm(5), mm(5), 200, 287},
                            {"Letter", 2159000, 2794000, mm(6), mm(6), 203, 267}};
const MXFP_RES resolutions[2] = {{300, 300}, {600, 600}};
const MXFP_BIN bins[2] = {{0, "Upper Tray"}, {1, "Lower Tray"}};
char planes[3 * MXFP_PLNNAMELEN] = {};

TPRNLOG log_{0, -1, 0, 0, -1};
uint8_t colour_record[4] = {};
HWND page_owner = nullptr;

INT_PTR CALLBACK page_proc(HWND h, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        SendMessageA(GetParent(h), PRD_PLACE, reinterpret_cast<WPARAM>(h), 0);
        return FALSE;
    }
    return FALSE;
}

void add_page(HWND dlg)
{
    HRSRC r = FindResourceA(_hModule, MAKEINTRESOURCEA(TPRN_PAGE), RT_DIALOG);
    OLD_SINFO si{};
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
        if (i->size != sizeof *i)
            return -1;
        std::strcpy(i->name, "Rasterlane Test");
        i->version = 1;
        i->flags = 0;
        i->ncopy = 1;
        i->spln = 1;
        i->nforms = 2;
        i->nres = 2;
        i->nbins = 2;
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
        colour_record[2] = m->mode != 0;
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
        log_.page_place = -1;
        return 0;
    }
    case TPRN_LOG:
        *static_cast<TPRNLOG*>(par) = log_;
        return 0;
    default:
        return XMD_ENOXFUNC;
    }
}
