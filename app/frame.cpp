// The frame window ("VXMAINWINDOW"): its children and their layout, menu commands, the menus made
// up afresh at each opening, status texts, the 50 ms mouse-position timer, dropped files and
// acquired pictures; and the MDI client with the product's picture behind the documents.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app.h"
#include "resource.h"
#include "vxk/acquire.h"
#include "vxk/alert.h"
#include "vxk/bubble.h"
#include "vxk/docman.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/frames.h"
#include "vxk/keycode.h"
#include "vxk/kutil.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/pdm.h"
#include "vxk/recent.h"
#include "vxk/regset.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/status.h"
#include "vxk/undo.h"
#include "vxk/window.h"
#include "vxwin/path.h"

namespace app {

// Runs the program's frame window: MainWindowWndProc hands each message to a small handler or to
// the default MDI procedure. mwCreate builds the children, then starts the kernel; the handlers
// after it use the handles kept here. Menu choices go through mwCommand and mostly leave as kernel
// events by menu_event, while the timer feeds mouse_position. The vertical separator's x lives in
// the window's extra word, which mwSize reads for the layout and mwSeparatorMoved changes.
// mwDestroy undoes the start and ends the message loop.
HMENU hmMain = nullptr, hmFile = nullptr, hmEdit = nullptr, hmOptions = nullptr, hmWindows = nullptr,
      hmHelp = nullptr;
HWND mwMDIClient = nullptr;

}  // namespace app

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr UINT kTimerMs = 50;
constexpr UINT WM_STARTFAILED = WM_APP;  // reports a kernel that did not start, then ends
constexpr UINT ME_GETID = WM_USER + 3;
constexpr int kMdiClient = 1;
constexpr int kVSeparator = 102;
constexpr int kHSeparator = 103;
constexpr WORD kSeparatorStart = 116;
constexpr int kBarHeight = 34;
constexpr int kTextRoom = 256;
constexpr int kPathRoom = 260;
constexpr int kHelpPos = 4;
constexpr uint16_t kPictureFrames = 0x0F02;
constexpr int16_t kSelectedOnly = 0;
// The result search_raster expects from fre_next when no further selected picture frame follows.
constexpr int32_t kNoFrame = -160;
constexpr int kHelpFilePath = 20;

// The MDI client's own procedure, replaced in mwCreate; grey_picture passes on to it what it does
// not handle itself.
WNDPROC mwOriginalWndProc = nullptr;
UINT_PTR mwTimerID = 0;
// What usi_sthwnd returned in mwCreate; mwDestroy hands it back.
HWND whprev = nullptr;
// Outlives a single menu opening: rfl_menu gets the same variable at every call.
int32_t hasSep = 0;
// Set before the window is destroyed, so that mwDestroy can turn it into exit code 1.
bool g_startfailed = false;

// Added to the widths of the bars, so that the grip takes no room from their content.
int cx_half() { return GetSystemMetrics(SM_CXSIZE) / 2; }

bool is_document_window(HWND h)
{
    char cls[32] = {};
    return h && GetClassNameA(h, cls, sizeof cls) && lstrcmpiA(cls, "VXDOCUMENT") == 0;
}

void load_string(int id, char* buf, int size)
{
    // Emptied first: an id of zero or below, or a string that is not there, gives an empty text.
    buf[0] = '\0';
    if (id > 0)
        LoadStringA(app::hInstance, UINT(id), buf, size);
}

void set_status(int id)
{
    char text[kTextRoom + 1];
    load_string(id, text, sizeof text);
    HT_show(text);
}

HWND create_child(HWND parent, const char* cls, const char* title, DWORD style, int x, int y, int w, int h, int id)
{
    // For a child window the menu argument carries its id, by which GetDlgItem finds it later.
    // Clipping siblings keeps overlapping bars from painting over one another.
    return CreateWindowExA(0, cls, title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), app::hInstance, nullptr);
}

// ---- the MDI client ----

// Light grey with the product's picture in the middle; the pointer over it clears the status text.
LRESULT CALLBACK mwMDIClientWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_MOUSEMOVE) {
        HT_show("");
        SC_set(0);
        return 0;
    }
    return grey_picture(h, msg, wp, lp, "VelLogo", mwOriginalWndProc, app::velPalette);
}

// ---- the frame window ----

int mwCreate(HWND h)
{
    startup_dialog(h, 0);
    wind_setapp(h);
    app::hmMain = GetMenu(h);
    HMENU* pops[] = {&app::hmFile, &app::hmEdit, &app::hmOptions, &app::hmWindows, &app::hmHelp};
    // The array follows the order of the menu bar, positions 0 to 4; a menu inserted there must be
    // inserted here too. hmWindows has to be filled before the client structure below uses it.
    for (int i = 0; i < 5; ++i)
        *pops[i] = GetSubMenu(app::hmMain, i);

    // The MDI client lists its documents at the end of this menu, with ids counting up from
    // CM_WINDOWS.
    CLIENTCREATESTRUCT ccs{app::hmWindows, CM_WINDOWS};
    app::mwMDIClient = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                       116, 38, 520, 400, h, reinterpret_cast<HMENU>(INT_PTR(kMdiClient)),
                                       app::hInstance, &ccs);
    if (app::mwMDIClient)
        mwOriginalWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongA(app::mwMDIClient, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(mwMDIClientWndProc)));

    uint32_t popup = 1;
    CLR m{2, 2, 238, 0}, t{245, 2, 0, 0}, e{2, 348, 110, 18};
    // Any failure puts back all four defaults, so that no partly loaded set is used. Of the module
    // bar only x, y and width count, of the toolbar only x and y: their height is fixed.
    if (load_reg(&popup, &m, &t, &e) != 0) {
        m = CLR{2, 2, 238, 0};
        t = CLR{245, 2, 0, 0};
        e = CLR{2, 348, 110, 18};
        popup = 1;
    }
    // With caption buttons 36 wide c is 18, and the default module bar becomes 238 + 18 = 256
    // wide.
    const int c = cx_half();
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    create_child(h, "VEL_MODBAR", "", WS_BORDER, m.x, m.y, int(m.w) + c, kBarHeight, APP_MODULEBAR);
    create_child(h, "VEL_TOOLBAR", "", WS_BORDER, t.x, t.y, c + APP_TOOLBAR_WIDTH, kBarHeight, APP_TOOLBAR);
    create_child(h, "VEL_STATUS", "Velmora Status Bar", WS_BORDER, -1, 400, 800, 24, APP_STATUSBAR);
    HWND exec = create_child(h, "CLS_MODEXEC", "", WS_BORDER, c + 366, 2, c + 102, 22, APP_MODEXEC);
    create_child(h, "SEPARATOR", "", 0, 0, 38, 640 - 2 * fx, fy, kHSeparator);
    create_child(h, "SEPARATOR", "", SPS_VERTICAL | SPS_MOVABLE, 116, fy + 37, fx, 422 - 2 * fy,
                 kVSeparator);
    // Must be set before mwCreate returns: the first WM_SIZE follows creation, and mwSize would
    // read 0 and put the separator at the left edge.
    SetWindowWord(h, 0, kSeparatorStart);
    if (exec)
        MoveWindow(exec, e.x, e.y, int(e.w), int(e.h), TRUE);
    // The bars can lie over the document area; at the bottom of the order the client does not
    // cover them.
    if (app::mwMDIClient)
        SetWindowPos(app::mwMDIClient, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    mwTimerID = SetTimer(h, kTimer, kTimerMs, nullptr);
    if (initSystem(app_cmdline())) {
        // The kernel starts with ten visible slots: the bar tells it how many it has room for.
        if (HWND bar = GetDlgItem(h, APP_MODULEBAR)) {
            RECT r;
            GetClientRect(bar, &r);
            SendMessageA(bar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
        }
        ie_mnb(1);
        pdm_checks();
    } else {
        // Posted, not sent: the window is still being created, and the handler destroys it. The
        // message waits until the loop runs.
        PostMessageA(h, WM_STARTFAILED, 0, 0);
    }
    startup_dialog(h, 1);
    if (popup == 0)
        tt_enable(0);
    whprev = usi_sthwnd(h);
    DragAcceptFiles(h, TRUE);
    return 0;
}

// A child other than the fixed bars is kept inside the client area.
void keep_inside(HWND h, int id, int W, int H)
{
    HWND child = GetDlgItem(h, id);
    if (!child)
        return;
    // The rectangle comes in screen coordinates; mapping both corners makes it comparable with W
    // and H and usable for MoveWindow.
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
    // Shifts without resizing. With W 600, a child from 500 to 640 gets dx = -40 and then starts
    // at 460. A child already inside is not moved at all.
    int dx = 0, dy = 0;
    if (r.left < 0)
        dx = -r.left;
    else if (r.right > W)
        dx = W - r.right;
    if (r.top < 0)
        dy = -r.top;
    else if (r.bottom > H)
        dy = H - r.bottom;
    if (dx || dy)
        MoveWindow(child, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, TRUE);
}

// Lays the children out from the separator's x. With 4-pixel frames, a 640 by 480 client area and
// sx 116, the MDI client starts at (120, 42) and is 520 by 415: it ends at y 457, just where the
// status bar begins. The constants 38, 61, 60 and 23 depend on one another and must change
// together.
void mwSize(HWND h, int W, int H)
{
    // The word is read as signed, so a position left of the edge stays a small negative number.
    const int sx = int16_t(GetWindowWord(h, 0));
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    if (app::mwMDIClient)
        MoveWindow(app::mwMDIClient, sx + fx, fy + 38, W - sx - fx, H - fy - 61, TRUE);
    if (HWND v = GetDlgItem(h, kVSeparator))
        MoveWindow(v, sx, fy + 37, fx, H - fy - 60, TRUE);
    if (HWND s = GetDlgItem(h, kHSeparator))
        MoveWindow(s, 0, 38, W, fy, TRUE);
    if (HWND s = GetDlgItem(h, APP_STATUSBAR))
        MoveWindow(s, -1, H - 23, W + 2, 24, TRUE);
    for (int id : {APP_MODULEBAR, APP_TOOLBAR, APP_MODEXEC})
        keep_inside(h, id, W, H);
}

void mwSeparatorMoved(HWND h, WPARAM displacement)
{
    // Sums modulo 65536, which lets the displacement be negative: 116 + 0xFFEC (-20) gives 96.
    SetWindowWord(h, 0, WORD(GetWindowWord(h, 0) + WORD(displacement)));
    // An iconic frame keeps the new position; the WM_SIZE of its restoring lays it out.
    if (IsIconic(h))
        return;
    RECT r;
    GetClientRect(h, &r);
    SendMessageA(h, WM_SIZE, IsZoomed(h) ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

void mwTimer(HWND h)
{
    usi_colock(GetForegroundWindow() == h ? 0 : 1);
    mouse_position(h);
}

}  // namespace

void mouse_position(HWND h)
{
    if (usi_gthwnd() != h)
        return;
    POINT pt;
    GetCursorPos(&pt);
    HWND w = WindowFromPoint(pt);
    // Over a bar, the empty client or another program the event goes to the top document, if there
    // is one.
    if (!is_document_window(w)) {
        w = wim_top();
        if (!w)
            return;
    }
    int32_t id = 0, xid = 0;
    if (wim_own(w, &id, &xid) < 0)
        return;
    // Done after the window is chosen, as the position is relative to it; outside the top document
    // it can be negative or beyond its size.
    ScreenToClient(w, &pt);
    EVD e{};
    e.hwnd = w;
    e.t.type = EV_MPOS;
    e.mousex = int16_t(pt.x);
    e.mousey = int16_t(pt.y);
    e.shift = nkc_kstate();
    int16_t buttons = 0;
    // The high bit tells that the button is down at this moment, whatever messages still wait.
    // Left is 1, right is 2, and both may be set.
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        buttons |= 1;
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000)
        buttons |= 2;
    e.mbut = e.curbut = buttons;
    evm_dispatch(id, &e);
}

namespace {

void module_help(HWND h, int idx)
{
    intptr_t hmod = 0;
    xmd_hmod(idx, &hmod);
    char name[kTextRoom + 1];
    // String 2 of a module's instance names its help file; without an instance or a name nothing
    // opens.
    if (!hmod || LoadStringA(reinterpret_cast<HINSTANCE>(hmod), 2, name, sizeof name) <= 0)
        return;
    char path[kPathRoom * 2];
    // An empty help path is the program's folder, not the root.
    if (fim_fsmake(path, set_spb()->paths[kHelpFilePath], name, sizeof path) < 0)
        return;
    WinHelpA(h, path, HELP_CONTENTS, 0);
}

void mwCommand(HWND h, WPARAM wp, LPARAM lp)
{
    const int id = LOWORD(wp);
    const WORD code = HIWORD(wp);
    // A non-null lp marks a notification from a control, and id is then the control's. Only the
    // module buttons' window is listened to; its code is the position of the button.
    if (lp) {
        if (id != APP_MODEXEC)
            return;
        // ME_GETID answers -1 for a position without a button.
        const auto mid = int32_t(SendMessageA(reinterpret_cast<HWND>(lp), ME_GETID, code, 0));
        if (mid != 0 && mid != -1) {
            const int32_t r = xmd_mexec(mid, 3);
            // The redraw follows success only, but fom_stat gets the result either way.
            if (r >= 0)
                pgo_rdmark(reinterpret_cast<HWND>(intptr_t(-1)));
            fom_stat(r);
        }
        return;
    }
    // The order matters: each range test relies on the ones before it having taken the lower ids.
    // Ids from CM_RECENT + RFL_MAXFILES up go to the default procedure, which activates documents
    // chosen from the window list.
    if (id == CM_TWSELECT)
        tw_select(h);
    else if (id == CM_TWACQUIRE)
        tw_acquire(h, 1);
    else if (id == CM_ABOUT)
        About(h);
    else if (id < CM_MODHELP)
        menu_event(id);
    else if (id < CM_RECENT)
        module_help(h, id - CM_MODHELP);
    else if (id < CM_RECENT + RFL_MAXFILES)
        menu_event(id);
    else
        DefFrameProcA(h, app::mwMDIClient, WM_COMMAND, wp, lp);
}

// The modules that name a help file (string 2 of their instance).
int num_mwhf()
{
    int16_t n = 0;
    int count = 0;
    if (const MODSTR* mods = evn_mods(&n)) {
        for (int16_t i = 0; i < n; ++i) {
            // Only whether a name exists counts, so a longer one cut to 24 characters does no
            // harm.
            char name[25];
            if (mods[i].pmod && mods[i].hmod &&
                LoadStringA(reinterpret_cast<HINSTANCE>(mods[i].hmod), 2, name, sizeof name) > 0)
                ++count;
        }
    }
    // Runs after the loop, as the table is read until then, and also when no table was returned.
    evn_release();
    return count;
}

// Exactly one picture frame selected on the current page.
bool search_raster()
{
    int32_t page = 0;
    if (pgm_ghpgh(0xFFFF, 0, -1, nullptr, &page) < 0 || !page)
        return false;
    int32_t pos = -1;
    FRD frd{};
    // pos carries the place from the first call to the second, so the calls must stay in this
    // order. The first must find a frame and the second must report the end; a second frame or
    // another error gives false.
    return fre_next(page, kPictureFrames, kSelectedOnly, &pos, &frd) == 0 &&
           fre_next(page, kPictureFrames, kSelectedOnly, &pos, &frd) == kNoFrame;
}

// Entries that open a pop-up have no command id to go by and are addressed by position.
void enable(HMENU m, UINT item, bool on, UINT by = MF_BYCOMMAND)
{
    EnableMenuItem(m, item, by | (on ? MF_ENABLED : MF_GRAYED));
}

void mwInitMenu()
{
    show_menu_keys(app::hmMain);
    // Without a clipboard id the module "xCLP" stands in; with neither, flags stay 0 and Cut, Copy
    // and Paste are greyed. Bits 1, 2 and 4 of the flags allow them in that order.
    int32_t clip = wcb_getid();
    if (!clip)
        clip = evn_mfind(vx_fourcc("xCLP"), nullptr);
    uint32_t flags = 0;
    if (clip)
        xmd_xfunc(clip, 4, &flags);
    enable(app::hmEdit, CM_CUT, clip && (flags & 0x1));
    enable(app::hmEdit, CM_COPY, clip && (flags & 0x2));
    enable(app::hmEdit, CM_PASTE, clip && (flags & 0x4));

    char text[kTextRoom];
    // ModifyMenuA replaces the whole entry, so its text is read first and given back.
    GetMenuStringA(app::hmHelp, kHelpPos, text, sizeof text, MF_BYPOSITION);
    if (num_mwhf() > 0) {
        HMENU pop = CreatePopupMenu();
        xmd_hfile(pop);
        // Replacing the entry also destroys its former pop-up, so the one made at each opening
        // does not pile up.
        ModifyMenuA(app::hmHelp, kHelpPos, MF_BYPOSITION | MF_POPUP | MF_ENABLED, reinterpret_cast<UINT_PTR>(pop), text);
    } else {
        enable(app::hmHelp, kHelpPos, false, MF_BYPOSITION);
    }

    // mwPasteDIB puts the picture into the first selected frame, hence the demand for exactly one.
    enable(app::hmFile, CM_TWACQUIRE, search_raster());

    // On failure here or in undo_ginfo the undo entry keeps the text and state of the last
    // opening.
    if (rfl_menu(app::hmFile, &hasSep) < 0)
        return;

    uint32_t uflags = 0;
    char desc[UHD_DESCSIZE + 1];
    if (undo_ginfo(&uflags, desc, sizeof desc) < 0)
        return;
    char format[kTextRoom];
    char item[kTextRoom + UHD_DESCSIZE];
    // One entry serves as Undo, Redo or the greyed notice, with Undo going before Redo. As its id
    // changes with its role, it is found by position 0.
    UINT id = CM_CANNOTUNDO, state = MF_GRAYED;
    if (uflags & UNDO_HASUNDO) {
        load_string(IDS_UNDO, format, sizeof format);
        id = CM_UNDO, state = MF_ENABLED;
    } else if (uflags & UNDO_HASREDO) {
        load_string(IDS_REDO, format, sizeof format);
        id = CM_REDO, state = MF_ENABLED;
    } else {
        load_string(IDS_CANNOTUNDO, format, sizeof format);
        desc[0] = 0;
    }
    std::snprintf(item, sizeof item, format, desc);
    ModifyMenuA(app::hmEdit, 0, MF_BYPOSITION | MF_STRING | state, id, item);
}

void mwMenuSelect(UINT item, UINT flags, HMENU menu)
{
    int16_t kcode = 0;
    // Flags 0xFFFF with a null menu mean that the menu has closed: the help text stays, and only
    // the key display is cleared by the zero kcode.
    if (!(flags == 0xFFFF && !menu)) {
        char text[kTextRoom + kPathRoom] = {};
        if (flags & MF_POPUP) {
            // For a pop-up, item is its position and not an id: the first menu of the bar takes
            // IDS_MENUHELP + 0.
            load_string(menu == app::hmMain ? IDS_MENUHELP + int(item) : IDS_MODHELPMENU, text, kTextRoom);
        } else if (item >= CM_RECENT && item < CM_RECENT + RFL_MAXFILES) {
            char path[kPathRoom];
            if (rfl_get(int32_t(item - CM_RECENT), path, sizeof path) >= 0) {
                char format[kTextRoom];
                load_string(IDS_OPENRECENT, format, sizeof format);
                std::snprintf(text, sizeof text, format, vxwin::path_for_display(path).c_str());
            }
        } else {
            load_string(int(item) + IDS_STATUS_OFFSET, text, kTextRoom);
            // The two bytes a macro holds for this command: item 0x0123 is looked up as 0xC123.
            // When no key is bound, kcode is 0.
            const uint16_t code = uint16_t(0xC000 | item);
            search_macro(&kcode, &code, sizeof code);
        }
        HT_show(text);
    }
    SC_set(kcode);
}

// The first file that does not open ends the drop; a name longer than a path is not cut short
// into another file's name.
void mwDropFiles(HDROP drop)
{
    // This index asks for the number of files instead of a name.
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        char path[kPathRoom];
        // Without a buffer the call returns the length less the terminator: 259 characters still
        // fit, 260 do not.
        if (DragQueryFileA(drop, i, nullptr, 0) >= sizeof path) {
            fom_stat(-73);
            break;
        }
        DragQueryFileA(drop, i, path, sizeof path);
        if (dem_loaddoc(path) < 0)
            break;
    }
    // Reached after a break as well, since the drop's memory must be freed in any case.
    DragFinish(drop);
}

// Takes over mem and frees it on every path. r carries the first failure past the remaining steps
// to fom_stat; having no selected frame is such a failure.
void mwPasteDIB(HGLOBAL mem)
{
    int32_t r = 0;
    int32_t page = 0;
    FRD frd{};
    int32_t pos = -1;
    if ((r = pgm_ghpgh(0xFFFF, 0, -1, nullptr, &page)) >= 0 &&
        (r = fre_next(page, kPictureFrames, kSelectedOnly, &pos, &frd)) >= 0) {
        if (const auto* bmi = static_cast<const BITMAPINFO*>(GlobalLock(mem))) {
            r = dib_paste(&frd, bmi, uint32_t(GlobalSize(mem)));
            GlobalUnlock(mem);
        }
        if (r >= 0)
            r = pgo_rdmark(reinterpret_cast<HWND>(intptr_t(-1)));
    }
    GlobalFree(mem);
    if (r < 0)
        fom_stat(r);
}

void mwDestroy(HWND h)
{
    // The kernel ends first, while the child windows still exist: they are destroyed after the
    // frame's WM_DESTROY.
    exitSystem();
    WinHelpA(h, "VELMORA.HLP", HELP_QUIT, 0);
    KillTimer(h, kTimer);
    mwTimerID = 0;
    tt_enable(-1);
    DragAcceptFiles(h, FALSE);
    usi_sthwnd(whprev);
    app::mwMDIClient = nullptr;
    PostQuitMessage(g_startfailed ? 1 : 0);
}

LRESULT CALLBACK MainWindowWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        return mwCreate(h);
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED)
            mwSize(h, LOWORD(lp), HIWORD(lp));
        // Not passed on: the default frame procedure would stretch the MDI client over the whole
        // client area, bars included.
        return 0;
    case WM_SEPARATOR_MOVED:
        mwSeparatorMoved(h, wp);
        return 0;
    case WM_TIMER:
        if (wp == kTimer) {
            mwTimer(h);
            return 0;
        }
        break;
    case WM_COMMAND:
        mwCommand(h, wp, lp);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wp itself, so they are masked off before the
        // comparison.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            menu_event(CM_EXIT);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The display's own close button asks as the system menu's Close does.
        menu_event(CM_EXIT);
        return 0;
    case WM_INITMENU:
        // The system menu sends this message too and needs no update.
        if (reinterpret_cast<HMENU>(wp) == app::hmMain)
            mwInitMenu();
        return 0;
    case WM_MENUSELECT:
        mwMenuSelect(LOWORD(wp), HIWORD(wp), reinterpret_cast<HMENU>(lp));
        return 0;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        SC_set(0);
        set_status(0);
        // Movement over the border and caption still goes to the default procedure.
        if (msg == WM_MOUSEMOVE)
            return 0;
        break;
    case WM_ACTIVATEAPP:
        tt_enable(wp ? 1 : 0);
        break;
    case WM_NCACTIVATE:
        // TRUE in place of wp keeps the caption drawn as active when another window takes the
        // activation.
        return DefFrameProcA(h, app::mwMDIClient, msg, TRUE, lp);
    case WM_QUERYENDSESSION:
        return dem_queryend();
    case WM_DROPFILES:
        mwDropFiles(reinterpret_cast<HDROP>(wp));
        return 0;
    case WM_PASTEDIB:
        mwPasteDIB(reinterpret_cast<HGLOBAL>(lp));
        return 0;
    case WM_STARTFAILED:
        // Must come before DestroyWindow, which runs mwDestroy before it returns.
        g_startfailed = true;
        MessageBoxA(h, "System error: [Starting the kernel]", app::szAppName, MB_ICONEXCLAMATION);
        DestroyWindow(h);
        return 0;
    case WM_DESTROY:
        mwDestroy(h);
        return 0;
    default:
        break;
    }
    return DefFrameProcA(h, app::mwMDIClient, msg, wp, lp);
}

}  // namespace

int RegisterMainWin(HINSTANCE hInstance)
{
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowWndProc;
    // Room for the separator's x, window word 0; without it SetWindowWord and GetWindowWord have
    // nothing to work on.
    wc.cbWndExtra = 2;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, "VelmoraIcon");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEA(IDM_MAIN);
    wc.lpszClassName = "VXMAINWINDOW";
    return RegisterClassA(&wc) != 0;
}

void menu_event(int id)
{
    EVD e{};
    e.defmod = MN_NONE;
    e.t.type = EV_MENU;
    e.t.modnum = MN_NONE;
    // Only the low byte of the id travels: 0x0123 would arrive as 0x23, so commands sent this way
    // are told apart by that byte alone.
    e.t.spec2 = uint8_t(id);
    evm_dispatch(-1, &e);
}
