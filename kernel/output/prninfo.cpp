// The printer's information lines in the "Printer Settings" dialog, a change of printer, and the
// printer's properties: the system printer's own dialog, or dialog 59 for a driver module.

#include <cstdio>
#include <cstring>

#include "prnint.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/screen.h"
#include "vxwin.h"

using namespace vxk_prn;

namespace {

constexpr int ID_PRINTER = 10;
constexpr int ID_TYPE = 19, ID_STATUS = 20, ID_WHERE = 21, ID_COMMENT = 22;
// These ids belong to dialog 59, not to the dialog that holds ID_PRINTER, so 10 can serve in both.
constexpr int ID_FORM = 10, ID_TRAY = 11, ID_RES = 12, ID_PLANE = 13;
constexpr int IDD_MODPROPS = 59;

UINT status_string(DWORD status)
{
    // The status word is compared whole, not bit by bit: PRINTER_STATUS_PAUSED alone gives 216,
    // but together with PRINTER_STATUS_PRINTING it matches no case and gives 218.
    switch (status) {
    case 0:
    case 0x800000: return 214;
    case PRINTER_STATUS_PAUSED: return 216;
    case PRINTER_STATUS_PENDING_DELETION: return 217;
    case PRINTER_STATUS_PAPER_JAM: return 223;
    case PRINTER_STATUS_PAPER_OUT: return 224;
    case PRINTER_STATUS_OFFLINE: return 222;
    case PRINTER_STATUS_BUSY: return 215;
    case PRINTER_STATUS_PRINTING: return 225;
    case PRINTER_STATUS_NOT_AVAILABLE: return 221;
    case PRINTER_STATUS_WAITING: return 227;
    case PRINTER_STATUS_PROCESSING: return 226;
    case PRINTER_STATUS_NO_TONER: return 220;
    case PRINTER_STATUS_DOOR_OPEN: return 219;
    default: return 218;
    }
}

// Tells a driver module that the dialog selected it (22) or left it (23); a module that does not
// answer the notice (-113) has nothing to do.
void notify_module(int32_t cid, int16_t fnc, HWND hdlg)
{
    // 0 is a system printer, which has no module to tell; sel_new_printer relies on this and
    // passes the ids of both entries unchecked.
    if (!cid)
        return;
    MXFP_PRNDLG d{hdlg};
    xmd_xfunc(cid, fnc, &d);
}

// What the dialog procedure works on. prn is a copy, so that Cancel leaves the caller's entry as
// it was; the tables info points to come from the module's answer and are not owned here.
struct PropBlock {
    PRN prn;
    MXFP_INFO info;
};

void fini_prop(HWND hdlg, PropBlock& b)
{
    char caption[128] = "";
    GetWindowTextA(hdlg, caption, sizeof caption);
    char text[512];
    std::snprintf(text, sizeof text, "%s - %s", caption, b.prn.prnName);
    SetWindowTextA(hdlg, text);
    auto fill = [&](int id, const std::vector<std::string>& items, int32_t sel) {
        for (const std::string& s : items)
            SendDlgItemMessageA(hdlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        SendDlgItemMessageA(hdlg, id, CB_SETCURSEL, WPARAM(sel >= 0 && size_t(sel) < items.size() ? sel : 0), 0);
    };
    std::vector<std::string> forms, bins, res;
    for (int i = 0; i < b.info.nforms; ++i)
        forms.emplace_back(b.info.pforms[i].formname, strnlen(b.info.pforms[i].formname, sizeof b.info.pforms[i].formname));
    for (int i = 0; i < b.info.nbins; ++i)
        bins.emplace_back(b.info.pbins[i].binname, strnlen(b.info.pbins[i].binname, sizeof b.info.pbins[i].binname));
    for (int i = 0; i < b.info.nres; ++i) {
        char s[40];
        std::snprintf(s, sizeof s, "%d x %d", int(b.info.pres[i].hres), int(b.info.pres[i].vres));
        res.emplace_back(s);
    }
    // fend_prop takes the selected positions back as table indexes, so the boxes have to keep the
    // items in the order they are added here.
    fill(ID_FORM, forms, b.prn.fidx);
    fill(ID_TRAY, bins, b.prn.tidx);
    fill(ID_RES, res, b.prn.ridx);
    fill(ID_PLANE, plane_names(b.info), b.prn.pidx);
    fom_formadj(hdlg, -1);
}

void fend_prop(HWND hdlg, PropBlock& b)
{
    // CB_GETCURSEL gives a negative value when nothing is selected, as in an empty list; that is
    // stored as index 0.
    auto sel = [&](int id) {
        const LRESULT r = SendDlgItemMessageA(hdlg, id, CB_GETCURSEL, 0, 0);
        return int32_t(r < 0 ? 0 : r);
    };
    b.prn.fidx = sel(ID_FORM);
    b.prn.tidx = sel(ID_TRAY);
    b.prn.ridx = sel(ID_RES);
    b.prn.pidx = sel(ID_PLANE);
}

INT_PTR CALLBACK dlg_properties(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Windows sends some messages, WM_SETFONT for one, before WM_INITDIALOG; b is still null then,
    // so it may be used just in the cases that come after the pointer is set.
    if (msg == WM_INITDIALOG)
        SetWindowLongPtr(hdlg, DWLP_USER, lp);
    auto* b = reinterpret_cast<PropBlock*>(GetWindowLongPtr(hdlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        fini_prop(hdlg, *b);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            fend_prop(hdlg, *b);
            EndDialog(hdlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(hdlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void module_properties(HWND hdlg, int32_t idx, PRN& p)
{
    PropBlock b{p, {}};
    if (!module_info(p.cid, &b.info))
        return;
    // The handle given back is set again right after the dialog, ahead of the test of its result,
    // so OK, Cancel and a dialog that failed to open all restore it.
    const HWND prev = usi_sthwnd(hdlg);
    const INT_PTR r = DialogBoxParamA(instance(), MAKEINTRESOURCEA(IDD_MODPROPS), hdlg, dlg_properties,
                                      reinterpret_cast<LPARAM>(&b));
    usi_sthwnd(prev);
    if (r != IDOK)
        return;
    p = b.prn;
    list_put(idx, p);
    if (PDP* pp = dlg().pp) {
        pp->mplnidx = int16_t(p.pidx);
        MXFP_PLNMODE m{pp->mplnidx, nullptr};
        xmd_xfunc(p.cid, PRN_XF_PLANE, &m);
    }
}

void system_properties(HWND hdlg, PRN& p)
{
    HANDLE h = nullptr;
    if (!OpenPrinterA(p.prnName, &h, nullptr))
        return;
    PDP* pp = dlg().pp;
    DEVMODEA in{};
    const bool have = devmode_of(p, &in);
    // The orientation handed to the driver's dialog. A job with rotate 0 sends 1; if 1 comes back,
    // rotate stays 0, and if 2 comes back it becomes 2. Without this a mere OK would turn 0 into
    // 1.
    int16_t sent_rotate = 0;
    if (have && pp) {
        if (in.dmFields & DM_ORIENTATION)
            in.dmOrientation = sent_rotate = int16_t(pp->rotate ? pp->rotate : 1);
        if (in.dmFields & DM_SCALE)
            in.dmScale = int16_t(pp->scale / 1000);
        if (in.dmFields & DM_COPIES)
            in.dmCopies = int16_t(pp->ncopy);
    }
    // Without buffers and with mode 0 the call just tells the size needed. The buffer is at least
    // one DEVMODEA even if that answer is negative, so dmSize can be read below.
    const LONG need = DocumentPropertiesA(hdlg, h, p.prnName, nullptr, nullptr, 0);
    std::vector<uint8_t> out(size_t(need > LONG(sizeof(DEVMODEA)) ? need : LONG(sizeof(DEVMODEA))));
    auto* dm = reinterpret_cast<DEVMODEA*>(out.data());
    const LONG r = DocumentPropertiesA(hdlg, h, p.prnName, dm, have ? &in : nullptr,
                                       DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    if (r == IDOK && dm->dmSize == sizeof(DEVMODEA)) {
        if (pp) {
            if ((dm->dmFields & DM_ORIENTATION) && dm->dmOrientation != sent_rotate)
                pp->rotate = dm->dmOrientation;
            if (dm->dmFields & DM_SCALE) {
                const int32_t scale = int32_t(dm->dmScale) * 1000;
                // A scale set in the driver's dialog ends fitting to the page; otherwise the next
                // refit would replace it.
                if (scale != pp->scale)
                    fit_off();
                pp->scale = scale;
            }
            if (dm->dmFields & DM_COPIES)
                pp->ncopy = dm->dmCopies;
        }
        const uint32_t size = uint32_t(sizeof(DEVMODEA) + dm->dmDriverExtra);
        int32_t hnew = 0;
        // The new block is complete before the old one is released, so if memory runs out the
        // entry keeps its former device mode.
        if (size <= out.size() && emm_alloc(size, 0, &hnew, nullptr) >= 0 && emm_put(hnew, 0, size, dm) >= 0) {
            if (p.hdevmode)
                emm_rel(p.hdevmode);
            p.hdevmode = hnew;
            list_put(selected_index(), p);
        } else if (hnew) {
            emm_rel(hnew);
        }
        if (current_page() == PAGE_DOCUMENT)
            sht_update();
    }
    ClosePrinter(h);
}

}  // namespace

namespace vxk_prn {

void set_prnval(HWND hdlg, const PRN* pbl)
{
    PRN p;
    if (pbl)
        p = *pbl;
    else if (!selected(&p))
        return;
    // get_resolution leaves its output alone when a module gives no resolution; the line then
    // shows these 300 dpi.
    MXFP_RES res{300, 300};
    get_resolution(&p, -1, &res);
    char type[600];
    if (p.cid) {
        std::snprintf(type, sizeof type, "%s (%d dpi)", kstring(192).c_str(), int(res.hres));
        SetDlgItemTextA(hdlg, ID_TYPE, type);
        SetDlgItemTextA(hdlg, ID_STATUS, kstring(214).c_str());
        SetDlgItemTextA(hdlg, ID_WHERE, kstring(193).c_str());
        SetDlgItemTextA(hdlg, ID_COMMENT, "");
        return;
    }
    std::string restext;
    DEVMODEA dm;
    // The named qualities are negative: DMRES_HIGH is -4 and DMRES_DRAFT -1, giving strings 260 to
    // 263. Positive values are dots per inch and go to the other branch.
    if (devmode_of(p, &dm) && (dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality >= DMRES_HIGH &&
        dm.dmPrintQuality <= DMRES_DRAFT) {
        restext = kstring(UINT(260 + (dm.dmPrintQuality - DMRES_HIGH)));
    } else {
        char s[32];
        std::snprintf(s, sizeof s, "%d dpi", int(res.hres));
        restext = s;
    }
    // These are copies because the strings of pi lie in buf, which ends with the block below. If
    // the printer cannot be opened they stay empty and status 0 selects string 214.
    std::string driver, port, comment;
    DWORD status = 0;
    HANDLE h = nullptr;
    if (OpenPrinterA(p.prnName, &h, nullptr)) {
        std::vector<uint8_t> buf;
        if (const PRINTER_INFO_2A* pi = printer_info(h, buf)) {
            driver = pi->pDriverName ? pi->pDriverName : "";
            port = pi->pPortName ? pi->pPortName : "";
            comment = pi->pComment ? pi->pComment : "";
            status = pi->Status;
        }
        ClosePrinter(h);
    }
    std::snprintf(type, sizeof type, "%s (%s)", driver.c_str(), restext.c_str());
    SetDlgItemTextA(hdlg, ID_TYPE, type);
    SetDlgItemTextA(hdlg, ID_STATUS, kstring(status_string(status)).c_str());
    SetDlgItemTextA(hdlg, ID_WHERE, port.c_str());
    SetDlgItemTextA(hdlg, ID_COMMENT, comment.c_str());
}

void sel_new_printer(HWND hdlg)
{
    const LRESULT r = SendDlgItemMessageA(hdlg, ID_PRINTER, CB_GETCURSEL, 0, 0);
    if (r < 0 || r >= list_count() || int32_t(r) == selected_index())
        return;
    dlg().redraw = true;
    PRN old{}, now{};
    list_get(selected_index(), &old);
    // From here on the queries answer for the new printer, so this has to come before
    // init_advanced and refit, and after the old entry has been read.
    select_index(int32_t(r));
    list_get(int32_t(r), &now);
    notify_module(old.cid, PRN_XF_DESELECT, hdlg);
    // Set between the two notices, so that the new module is selected with its own plane index
    // already in the job.
    if (now.cid && dlg().pp)
        dlg().pp->mplnidx = int16_t(now.pidx);
    notify_module(now.cid, PRN_XF_SELECT, hdlg);
    set_prnval(hdlg, &now);
    init_advanced();
    refit();
    if (current_page() != PAGE_COLOR)
        sht_rebuild(hdlg);
}

void call_properties(HWND hdlg)
{
    int32_t idx = 0;
    PRN p;
    if (!selected(&p, &idx))
        return;
    dlg().redraw = true;
    if (p.cid)
        module_properties(hdlg, idx, p);
    else
        system_properties(hdlg, p);
    // Both branches change p itself when the user accepts, so the lines show the new settings;
    // after Cancel they show the old ones again.
    set_prnval(hdlg, &p);
}

}  // namespace vxk_prn
