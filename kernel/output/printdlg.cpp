// The "Printer Settings" dialog: a modeless dialog with its own message loop, so that Tab can pass
// between the dialog's controls and those of the tab page shown in it; its tab pages; and what it
// hands back to the Print command.

#include <cstring>
#include <vector>

#include "../interact/dlgkit.h"
#include "../runtime/instance.h"
#include "prnint.h"
#include "vxk/alert.h"
#include "vxk/docman.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/types.h"
#include "vxwin.h"
#include "vxwin/commctrl.h"

using namespace vxk_prn;

namespace {

// Runs a modeless dialog in a message loop of its own until exit_code is set, the window is gone
// or the quit message comes. PrinterDlg ties g_state to the caller's two records and calls
// do_dialog, whose window procedure dlg_mainprinter builds the tabs and swaps one child page for
// another. The page table hangs on the dialog window and runs parallel to the tab control, so one
// index serves both. On closing, the page stores its values first, and then end_main writes the
// form, the driver and the device context into the caller's records. Tab crosses between dialog
// and page by the handles in g_state.wnd, which sht_init refreshes for each page it places.
constexpr int IDD_PRINTER = 53;
constexpr int ID_PRINT = 5, ID_OK = 2, ID_PRINTER = 10, ID_PROPS = 11, ID_MOUNT = 16, ID_TAB = 17;
constexpr uint32_t kXPRL = vx_fourcc("xPRL");
constexpr uint32_t kXFGE = vx_fourcc("xFGE");
// The owner sends no WM_ENTERIDLE.
constexpr LONG kNoIdleMsg = 0x0100;
// Posted by the printer list as it loses the focus: the printer shown there is taken once the
// control that took the focus (perhaps one of the page that the choice builds anew) is done.
constexpr UINT kTakePrinter = WM_APP + 0x124;

// A built-in tab: the id of its dialog template, the id of its title string and its procedure.
struct SHTINIT {
    HINSTANCE hinstance;
    int resID;
    UINT txtID;
    DLGPROC dlgproc;
};
// The order here is the order of the tabs: template 54 with title string 205 becomes tab 0.
const SHTINIT shini[4] = {{nullptr, 54, 205, dlg_document},
                          {nullptr, 55, 206, dlg_options},
                          {nullptr, 56, 207, dlg_advanced},
                          {nullptr, 57, 208, dlg_color}};

// One tab's page: its template and procedure.
struct PageEntry {
    // Points into a locked resource that the table does not own. It is null when the template was
    // not found, and sht_selchange then shows no page for that tab.
    const DLGTEMPLATE* tmpl;
    DLGPROC proc;
};
using PageTable = std::vector<PageEntry>;

// Outlives the single dialog: sht_sel brings the last tab back at the next opening, while wnd is
// cleared by do_dialog before and after each run.
DialogState g_state;
// The answers of the last dialog, put over the caller's values at the next opening once have_loc
// is set.
PDP loc_pdp{};
bool have_loc = false;
// -1 means that the dialog is still running; another value ends the loop in do_dialog and becomes
// its result.
int32_t exit_code = -1;

// Null before sht_create and after free_table, so callers test the result.
PageTable* table(HWND hdlg) { return reinterpret_cast<PageTable*>(GetWindowLongPtr(hdlg, DWLP_USER)); }

// Called from close_dialog and again from WM_DESTROY; with the slot cleared, the second call
// deletes a null pointer, which does nothing.
void free_table(HWND hdlg)
{
    delete table(hdlg);
    SetWindowLongPtr(hdlg, DWLP_USER, 0);
}

// A resource locked this way needs no unlocking and stays valid as long as its module is loaded,
// so the pointer may stay in the page table.
const DLGTEMPLATE* sht_lockdlgres(HINSTANCE hinst, int id)
{
    HRSRC r = FindResourceA(hinst, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL g = r ? LoadResource(hinst, r) : nullptr;
    return g ? static_cast<const DLGTEMPLATE*>(LockResource(g)) : nullptr;
}

void insert_tab(HWND tab, int at, const char* title)
{
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    // The tab control copies the text, so title need only live through the call; sht_create passes
    // the text of a temporary string.
    it.pszText = const_cast<char*>(title);
    SendMessageA(tab, TCM_INSERTITEMA, WPARAM(at), reinterpret_cast<LPARAM>(&it));
}

int tab_count() { return int(SendMessageA(g_state.wnd.hwndTab, TCM_GETITEMCOUNT, 0, 0)); }

void sht_create(HWND hdlg)
{
    TWND& w = g_state.wnd;
    w.hwndTab = GetDlgItem(hdlg, ID_TAB);
    // The sibling after the tab control, where Tab goes on leaving the last control of the page.
    // sht_init puts pages before the tab control, so they do not come between the two.
    w.hwndNext = GetWindow(w.hwndTab, GW_HWNDNEXT);
    auto* t = new PageTable;
    SetWindowLongPtr(hdlg, DWLP_USER, reinterpret_cast<LONG_PTR>(t));
    for (int i = 0; i < 4; ++i) {
        t->push_back({sht_lockdlgres(instance(), shini[i].resID), shini[i].dlgproc});
        insert_tab(w.hwndTab, i, kstring(shini[i].txtID).c_str());
    }
    SendMessageA(w.hwndTab, TCM_SETCURSEL, 0, 0);
}

void drop_page()
{
    TWND& w = g_state.wnd;
    if (!w.hwndDisplay)
        return;
    const HWND page = w.hwndDisplay;
    // Sent while the page's controls still exist; after DestroyWindow their contents could no
    // longer be read.
    SendMessageA(page, PRD_STORE, 0, 0);
    // The handles are cleared before the window goes, so that code run by messages during its
    // destruction finds no current page.
    w.hwndDisplay = w.hwndFirst = w.hwndLast = nullptr;
    DestroyWindow(page);
}

// Destroys the page shown and creates the selected one, even if it is the same tab, which is how
// sht_rebuild renews a page. With no selection, an index beyond the table or no template, the
// dialog is left without a page.
void sht_selchange(HWND hdlg)
{
    drop_page();
    PageTable* t = table(hdlg);
    const int i = int(SendMessageA(g_state.wnd.hwndTab, TCM_GETCURSEL, 0, 0));
    if (!t || i < 0 || size_t(i) >= t->size() || !(*t)[size_t(i)].tmpl)
        return;
    const HWND page = CreateDialogIndirectParamA(instance(), (*t)[size_t(i)].tmpl, hdlg, (*t)[size_t(i)].proc, 0);
    if (!page)
        return;
    // A page that did not ask to be placed is placed all the same.
    if (g_state.wnd.hwndDisplay != page)
        sht_init(page);
    // Shows the page without activating it, so the focus stays where the user has it.
    ShowWindow(page, SW_SHOWNA);
}

void sht_notify(HWND hdlg, const NMHDR* nm)
{
    if (nm && nm->hwndFrom == g_state.wnd.hwndTab && nm->code == UINT(TCN_SELCHANGE))
        sht_selchange(hdlg);
}

// Adds a page behind the existing tabs. Table and tab control grow together, and the index goes
// back in place: with the four built-in tabs alone, the first added page gets 4.
void sht_add(HWND hwndParent, OLD_SINFO* pini)
{
    PageTable* t = table(hwndParent);
    if (!t || !pini)
        return;
    const auto* tmpl = pini->hres ? static_cast<const DLGTEMPLATE*>(LockResource(pini->hres)) : nullptr;
    if (!tmpl || !pini->fn_callback)
        return;
    t->push_back({tmpl, pini->fn_callback});
    // The title field may be filled to its last byte without a terminator; the extra zeroed byte
    // supplies one.
    char title[sizeof pini->title + 1] = {};
    std::memcpy(title, pini->title, sizeof pini->title);
    const int at = tab_count();
    insert_tab(g_state.wnd.hwndTab, at, title);
    pini->place = at;
}

void sht_del(HWND hwndParent, const int32_t* pidx)
{
    PageTable* t = table(hwndParent);
    if (!t || !pidx || *pidx < 0 || size_t(*pidx) >= t->size())
        return;
    // Read once, before sht_selchange sends messages, so that the test, the table and the tab
    // control all use the same index.
    const int idx = *pidx;
    // If the page to be removed is the one shown, tab 0 is selected and built first, which
    // destroys the page's window while its entry still stands.
    if (SendMessageA(g_state.wnd.hwndTab, TCM_GETCURSEL, 0, 0) == idx) {
        SendMessageA(g_state.wnd.hwndTab, TCM_SETCURSEL, 0, 0);
        sht_selchange(hwndParent);
    }
    // Entry and tab go together, and later pages move down by one in both: after 4 is removed, 5
    // is 4.
    t->erase(t->begin() + idx);
    SendMessageA(g_state.wnd.hwndTab, TCM_DELETEITEM, WPARAM(idx), 0);
}

void set_focus(HWND h)
{
    if (!h)
        return;
    // SetFocus goes past the dialog manager, which would select the whole text of an edit field
    // reached by Tab; the EM_SETSEL from 0 to -1 does that here.
    SetFocus(h);
    if (SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(h, EM_SETSEL, 0, -1);
}

// The page's child that holds h (a control, or a window inside one).
HWND page_child(HWND page, HWND h)
{
    // For the edit field inside a combo box the first step gives the combo box, whose parent is
    // the page, and the climb stops there. The result is null if h is not inside the page.
    while (h && GetParent(h) != page)
        h = GetParent(h);
    return h;
}

// Returns true when the message is used up and must not be dispatched. Four crossings are handled
// here: last control to hwndNext, first control back to the tabs, tabs to first control, and
// hwndNext back to last control. Inside the page Tab moves among the page's own controls; other
// keys go to IsDialogMessageA.
bool OwnTranslateMessage(HWND hdlg, MSG* msg)
{
    const TWND& w = g_state.wnd;
    // A control that asks for Tab itself, such as an edit field that takes tabs as text, keeps it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB &&
        !(SendMessageA(msg->hwnd, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)) &
          (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
        // The high bit of the key state means pressed, which makes the short value negative.
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (w.hwndDisplay && IsChild(w.hwndDisplay, msg->hwnd)) {
            const HWND ctl = page_child(w.hwndDisplay, msg->hwnd);
            if (!back && ctl == w.hwndLast)
                set_focus(w.hwndNext);
            else if (back && ctl == w.hwndFirst)
                set_focus(w.hwndTab);
            else
                set_focus(GetNextDlgTabItem(w.hwndDisplay, ctl, back));
            return true;
        }
        // hwndFirst is null for a page without tab stops, and Tab then follows the dialog's normal
        // order.
        if (!back && msg->hwnd == w.hwndTab && w.hwndFirst) {
            set_focus(w.hwndFirst);
            return true;
        }
        if (back && msg->hwnd == w.hwndNext && w.hwndLast) {
            set_focus(w.hwndLast);
            return true;
        }
    }
    return IsDialogMessageA(hdlg, msg) != FALSE;
}

// One message of the dialog's loop; false at the quit message.
bool PumpMessage(HWND hdlg, MSG* msg)
{
    // GetMessageA gives 0 for the quit message and -1 on an error; both end the loop.
    if (GetMessageA(msg, nullptr, 0, 0) <= 0)
        return false;
    // Gives message filter hooks their turn, as the system's own modal dialog loop does.
    if (CallMsgFilterA(msg, MSGF_DIALOGBOX))
        return true;
    if (OwnTranslateMessage(hdlg, msg))
        return true;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return true;
}

int32_t to_pixels(uint32_t base, int32_t dpi)
{
    // The resolution is passed in thousandths of a dot per inch: 600 dpi as 600000. A resolution
    // that is not positive counts as 300 dpi.
    return mca_m(int32_t(base), MEA_BASE, MEA_PIXEL, 0, uint32_t(dpi > 0 ? dpi : 300) * 1000u);
}

// Turns the selected printer into the caller's values and the dialog's result. Without a selected
// printer the result is PRD_NOPRINTER. A form or resolution that cannot be read, a declined alert
// or a failed CreateDCA gives PRD_CLOSE, so nothing is printed even after Print was pressed.
int32_t end_main(HWND, int action)
{
    PDP* pp = g_state.pp;
    PDPB* par = g_state.par;
    int32_t idx = 0;
    PRN p;
    if (!selected(&p, &idx))
        return PRD_NOPRINTER;
    MXFP_FORM form{};
    if (get_form(-1, &form) != 0)
        return PRD_CLOSE;
    dvmode_set(&p);
    // p is a copy of the list's entry, so what dvmode_set changed in it has to be put back under
    // the same index.
    list_put(idx, p);
    MXFP_RES res{};
    if (get_resolution(&p, -1, &res) < 0)
        return PRD_CLOSE;
    // Asked only from 600 dpi up in either direction and with no kXFGE module present; an answer
    // other than button 1 closes without printing.
    if ((res.hres >= 600 || res.vres >= 600) && !evn_mfind(kXFGE, nullptr) && fom_alert(68) != 1)
        return PRD_CLOSE;
    // The printable size is multiplied by 10000 to reach base units: 190 becomes 1900000. The next
    // step converts these base units into device pixels for pp->form.
    par->psize = CLR{int32_t(form.xoffset), int32_t(form.yoffset), form.prnwidth * 10000, form.prnheight * 10000};
    pp->form = CLR{to_pixels(form.xoffset, res.hres), to_pixels(form.yoffset, res.vres),
                   uint32_t(to_pixels(par->psize.w, res.hres)), uint32_t(to_pixels(par->psize.h, res.vres))};
    if (p.cid) {
        // form is a local, so the copy goes into the static record of prn_cform, whose address
        // stays valid after this function returns.
        MXFP_FORM* cf = prn_cform();
        *cf = form;
        pp->pcalform = cf;
    }
    pp->drvid = p.cid;
    // Stays null for a driver module and for closing without Print; only a Windows printer chosen
    // with Print gets a device context.
    pp->hdc = nullptr;
    get_color(&p, &pp->color);
    if (action == ID_PRINT && !p.cid) {
        DEVMODEA dm;
        const bool have = devmode_of(p, &dm);
        // The pages are laid out upright; the print job turns them itself.
        if (have)
            dm.dmOrientation = DMORIENT_PORTRAIT;
        HDC dc = CreateDCA(nullptr, p.prnName, nullptr, have ? &dm : nullptr);
        if (!dc)
            return PRD_CLOSE;
        // World transforms need the advanced graphics mode, which exists only on the NT platform.
        if (set_mmpb()->osvi.dwPlatformId == VER_PLATFORM_WIN32_NT)
            SetGraphicsMode(dc, GM_ADVANCED);
        pp->hdc = dc;
    }
    return action == ID_PRINT ? PRD_PRINT : PRD_CLOSE;
}

void fill_printers(HWND hdlg)
{
    const HWND combo = GetDlgItem(hdlg, ID_PRINTER);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    PRN p;
    for (int32_t i = 0, n = list_count(); i < n; ++i)
        if (list_get(i, &p))
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.prnName));
    int32_t sel = 0;
    if (selected(&p, &sel)) {
        // The list index is used as the combo box index, so the names must stand there in the
        // order of the printer list.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(sel), 0);
        // ini_printer: a driver module learns that the dialog shows it.
        if (p.cid) {
            if (g_state.pp)
                g_state.pp->mplnidx = int16_t(p.pidx);
            MXFP_PRNDLG d{hdlg};
            xmd_xfunc(p.cid, PRN_XF_SELECT, &d);
        }
    }
}

// The order matters: the printer is settled first, then the page stores its values, then the end
// functions run, and end_main comes last because its result ends the message loop. The window
// itself is destroyed by do_dialog.
void close_dialog(HWND hdlg, int action)
{
    // The printer the list shows is the one closed with, whatever notice of it is still on its way.
    sel_new_printer(hdlg);
    g_state.sht_sel = int(SendMessageA(g_state.wnd.hwndTab, TCM_GETCURSEL, 0, 0));
    drop_page();
    free_table(hdlg);
    end_color();
    end_advanced();
    end_doc();
    exit_code = end_main(hdlg, action);
}

INT_PTR CALLBACK dlg_mainprinter(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(hdlg, -1);
        // Comes before fill_printers, which reads the list begun by start_list in do_dialog.
        wait_list();
        sht_create(hdlg);
        fill_printers(hdlg);
        set_prnval(hdlg, nullptr);
        init_doc();
        init_color();
        init_advanced();
        // The remembered tab may have been an added page that is not there this time: 5 with only
        // four tabs falls back to 0.
        if (g_state.sht_sel < 0 || g_state.sht_sel >= tab_count())
            g_state.sht_sel = 0;
        SendMessageA(g_state.wnd.hwndTab, TCM_SETCURSEL, WPARAM(g_state.sht_sel), 0);
        // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be built by a call of its own.
        sht_selchange(hdlg);
        EnableWindow(GetDlgItem(hdlg, ID_MOUNT), evn_mfind(kXPRL, nullptr) != 0);
        EnableWindow(GetDlgItem(hdlg, ID_PRINT), g_state.hcdoc != 0);
        return TRUE;
    }
    case WM_NOTIFY:
        sht_notify(hdlg, reinterpret_cast<const NMHDR*>(lp));
        return TRUE;
    case PRD_ADDPAGE:
        sht_add(hdlg, reinterpret_cast<OLD_SINFO*>(lp));
        return TRUE;
    case PRD_DELPAGE:
        sht_del(hdlg, reinterpret_cast<const int32_t*>(lp));
        return TRUE;
    case PRD_PLACE:
        sht_init(reinterpret_cast<HWND>(wp));
        return TRUE;
    case WM_CLOSE:
        close_dialog(hdlg, ID_OK);
        return TRUE;
    case kTakePrinter:
        sel_new_printer(hdlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case ID_PRINTER:
            // A choice by the keys in the closed list counts at once, as one from the dropped list.
            if (HIWORD(wp) == CBN_SELENDOK ||
                (HIWORD(wp) == CBN_SELCHANGE && !SendMessageA(HWND(lp), CB_GETDROPPEDSTATE, 0, 0)))
                sel_new_printer(hdlg);
            else if (HIWORD(wp) == CBN_KILLFOCUS)
                PostMessageA(hdlg, kTakePrinter, 0, 0);
            return TRUE;
        case ID_PROPS:
            call_properties(hdlg);
            return TRUE;
        case ID_MOUNT:
            if (const int32_t id = evn_mfind(kXPRL, nullptr))
                xmd_xfunc(id, 0, nullptr);
            return TRUE;
        case ID_PRINT:
            if (separating()) {
                // Starts as 1, so a call that leaves it alone lets the job pass. If it comes back
                // 0 while separating, alert 212 is shown and the dialog stays open.
                int16_t mono = 1;
                monochrome_output(&mono);
                if (!mono) {
                    fom_alert(212);
                    return TRUE;
                }
            }
            close_dialog(hdlg, ID_PRINT);
            return TRUE;
        case ID_OK:
            close_dialog(hdlg, ID_OK);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        free_table(hdlg);
        drop_color();
        return FALSE;
    default:
        return FALSE;
    }
}

int32_t do_dialog(HINSTANCE hinst, int fid, HWND hwndParent, LPARAM ppar)
{
    start_list();
    // Set before the window is created, because WM_INITDIALOG runs inside CreateDialogParamA.
    exit_code = -1;
    g_state.wnd = TWND{};
    const HWND hdlg = CreateDialogParamA(hinst, MAKEINTRESOURCEA(fid), hwndParent, dlg_mainprinter, ppar);
    if (!hdlg) {
        // start_list has already run, and without a window WM_INITDIALOG may not have reached its
        // own wait_list.
        wait_list();
        return PRD_CLOSE;
    }
    const HWND prev = usi_sthwnd(hdlg);
    int32_t result = PRD_CLOSE;
    {
        vxk_dlgkit::OwnersWait owners(hdlg);
        ShowWindow(hdlg, SW_SHOW);
        MSG msg{};
        while (exit_code == -1 && IsWindow(hdlg)) {
            // With the queue empty, the owner gets WM_ENTERIDLE as it would from a modal dialog,
            // before GetMessageA blocks.
            if (hwndParent && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) &&
                !(GetWindowLongA(hwndParent, GWL_STYLE) & kNoIdleMsg))
                SendMessageA(hwndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hdlg));
            do {
                if (!PumpMessage(hdlg, &msg)) {
                    // The quit message was taken by this loop; it is posted again so that the
                    // outer loop ends as well.
                    PostQuitMessage(int(msg.wParam));
                    exit_code = PRD_QUIT;
                    break;
                }
            } while (exit_code == -1 && IsWindow(hdlg) && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        }
        // A window destroyed without close_dialog leaves -1, which counts as closing without
        // printing.
        result = exit_code == -1 ? PRD_CLOSE : exit_code;
        if (IsWindow(hdlg))
            DestroyWindow(hdlg);
    }
    usi_sthwnd(prev);
    g_state.wnd = TWND{};
    return result;
}

}  // namespace

namespace vxk_prn {

DialogState& dlg() { return g_state; }

// Drops the remembered answers and tab, so that the next PrinterDlg starts like the first. It
// closes no window and frees nothing.
void forget_dialog()
{
    g_state = DialogState{};
    loc_pdp = PDP{};
    have_loc = false;
    exit_code = -1;
}

HINSTANCE instance() { return vxk_rt::kernel_instance(); }

std::string kstring(UINT id) { return vxk_rt::kernel_string(id); }

int current_page()
{
    if (!g_state.wnd.hwndDisplay)
        return -1;
    return int(SendMessageA(g_state.wnd.hwndTab, TCM_GETCURSEL, 0, 0));
}

void sht_update()
{
    if (g_state.wnd.hwndDisplay)
        SendMessageA(g_state.wnd.hwndDisplay, PRD_SHOW, 0, 0);
}

void sht_rebuild(HWND hdlg)
{
    if (g_state.wnd.hwndTab)
        sht_selchange(hdlg);
}

// Makes hpage the current page: puts it into the tab control's display area and finds its first
// and last tab stops. Reached by PRD_PLACE from the page itself, or from sht_selchange if the page
// did not send it.
void sht_init(HWND hpage)
{
    TWND& w = g_state.wnd;
    if (!hpage || !w.hwndTab)
        return;
    const HWND parent = GetParent(hpage);
    RECT r{};
    GetWindowRect(w.hwndTab, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // Taken before TCM_ADJUSTRECT changes r: the left edge is 8 pixels inside the tab control,
    // while the top comes from the adjusted rectangle.
    const int left = r.left + 8;
    SendMessageA(w.hwndTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    RECT c{};
    GetClientRect(hpage, &c);
    // The page goes directly before the tab control in the window order. If it already stands
    // there, the window before it is taken, since a window cannot be inserted after itself.
    HWND before = GetWindow(w.hwndTab, GW_HWNDPREV);
    if (before == hpage)
        before = GetWindow(hpage, GW_HWNDPREV);
    SetWindowPos(hpage, before ? before : HWND_TOP, left, r.top, c.right - c.left, c.bottom - c.top, SWP_NOACTIVATE);
    w.hwndDisplay = hpage;
    w.hwndFirst = w.hwndLast = nullptr;
    for (HWND h = GetWindow(hpage, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) {
            w.hwndFirst = h;
            break;
        }
    for (HWND h = GetWindow(GetWindow(hpage, GW_CHILD), GW_HWNDLAST); h; h = GetWindow(h, GW_HWNDPREV))
        if (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) {
            w.hwndLast = h;
            break;
        }
}

}  // namespace vxk_prn

int32_t PrinterDlg(HWND hWnd, PDP* ppdp, PDPB* ppdpb)
{
    if (!ppdp || !ppdpb)
        return PRD_CLOSE;
    g_state.pp = ppdp;
    g_state.par = ppdpb;
    g_state.hcdoc = ppdpb->hdoc;
    g_state.redraw = false;
    set_stored(nullptr);
    // From the second opening on, the last answers replace the caller's values; the first time the
    // stored printer is used, or the first in the list.
    if (have_loc) {
        *ppdp = loc_pdp;
    } else {
        OUT_PRNINFO b{};
        if (read_stored(&b))
            set_stored(&b);
        else
            select_index(0);
    }
    const int32_t r = do_dialog(instance(), IDD_PRINTER, hWnd ? hWnd : usi_gthwnd(), 0);
    loc_pdp = *ppdp;
    // The device context belongs to the caller, and prn_dial deletes it after the job, so the
    // handle must not come back at the next opening.
    loc_pdp.hdc = nullptr;
    have_loc = true;
    ppdpb->hdoc = g_state.hcdoc;
    dialog_closed();
    g_state.pp = nullptr;
    g_state.par = nullptr;
    if (g_state.redraw && (set_mmpb()->visible & 0x00080000))
        dem_redraw(reinterpret_cast<HWND>(-1), nullptr);
    return r;
}
