// The editor window: opened on the selected text frame's text, run in a loop of its own until the
// window is gone, its menu, buttons and keys, and the list of open editors that keeps the main
// program locked while any of them is open.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vxk/alert.h"
#include "vxk/docman.h"
#include "vxk/mdiwin.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "zqcmd.h"
#include "zqdlg.h"
#include "zqeditor.h"
#include "zqres.h"

HWND WinList[ZQ_MAXEDITORS];
uint16_t WindowsCount = 0;
HACCEL hAccelerator = nullptr;

namespace {

constexpr int kNoDocumentAlert = 43;
char szInsert[40], szOverwrite[40];
HWND hLast = nullptr;

// The main program's controls that an open editor disables.
constexpr int kAppControls[] = {1, 100, 101, 102, 103, 105};

HWND container_of(HWND hdlg) { return GetDlgItem(hdlg, ID_CONTAINER); }

// Questions the kernel asks on the road go to the editor window, not to the window behind it.
struct KernelOwner {
    HWND active, owner;
    explicit KernelOwner(HWND hdlg) : active(GetActiveWindow()), owner(usi_gthwnd()) { usi_sthwnd(hdlg); }
    ~KernelOwner()
    {
        usi_sthwnd(owner);
        if (active && IsWindow(active))
            SetActiveWindow(active);
    }
};

int export_text(HWND hdlg)
{
    KernelOwner o(hdlg);
    return ExportVelmoraFrame(container_of(hdlg));
}

void import_text(HWND hdlg)
{
    if (ShowQuestion(hdlg, IDM_IMPORT) != IDYES)
        return;
    KernelOwner o(hdlg);
    ImportVelmoraFrame(container_of(hdlg), 1, nullptr);
}

void abort_editor(HWND hdlg)
{
    if (SendMessageA(container_of(hdlg), TWM_ISCHANGED, 0, 0)) {
        const int answer = ShowQuestion(hdlg, IDM_ABORTTEXT);
        if (answer == IDYES) {
            if (export_text(hdlg))
                DestroyWindow(hdlg);
            return;
        }
        if (answer != IDNO)
            return;
    }
    DestroyWindow(hdlg);
}

void layout(HWND hdlg, int w, int h)
{
    auto move = [&](int id, int x, int y, int cx, int cy) {
        if (HWND c = GetDlgItem(hdlg, id))
            MoveWindow(c, x, y, std::max(cx, 0), std::max(cy, 0), TRUE);
    };
    move(329, 3, h - 19, 200, 18);
    move(330, 10, h - 18, 100, 16);
    move(331, 130, h - 18, 68, 16);
    move(332, 205, h - 19, w - 207, 18);
    move(333, 216, h - 18, w - 231, 16);
    move(ID_CONTAINER, 1, 44, w - 2, h - 66);
    move(328, 1, 40, w - 2, 3);
    move(351, 0, 0, w, h);
}

void save_rect(HWND hdlg) { KeepNormalRect(hdlg, &ZqGlobalRect); }

// Asked before the program ends or a document closes: each open editor asks about its text as
// its Cancel does and writes it back or gives it up. An embedded editor's text is not the main
// text's yet: it is closed by the user first.
int32_t end_work(int32_t)
{
    if (const HWND local = LocalEditor()) {
        ShowMessage(local, IDM_LOCALOPEN);
        return 0;
    }
    for (HWND w : WinList)
        if (w && IsWindow(w)) {
            abort_editor(w);
            if (IsWindow(w))
                return 0;
        }
    return 1;
}

}  // namespace

// ---- The list of open editors ----

int AddEditor(HWND hwnd)
{
    HWND* slot = std::find(std::begin(WinList), std::end(WinList), nullptr);
    if (slot == std::end(WinList))
        return 0;
    *slot = hwnd;
    ++WindowsCount;
    enable_velmora(0);
    dem_holdwork(end_work, 1);
    return 1;
}

int RemoveEditor(HWND hwnd)
{
    HWND* slot = std::find(std::begin(WinList), std::end(WinList), hwnd);
    if (!hwnd || slot == std::end(WinList))
        return 0;
    *slot = nullptr;
    if (WindowsCount && --WindowsCount == 0) {
        enable_velmora(1);
        dem_holdwork(end_work, 0);
    }
    return 1;
}

void CloseAllEditors()
{
    for (HWND& w : WinList)
        if (w) {
            const HWND h = w;
            if (IsWindow(h))
                DestroyWindow(h);
            else
                RemoveEditor(h);
        }
}

void enable_velmora(int flag)
{
    const HWND app = wind_getapp();
    if (!app)
        return;
    if (HMENU menu = GetMenu(app)) {
        for (UINT i = 0; i < 4; ++i)
            EnableMenuItem(menu, i, MF_BYPOSITION | (flag ? MF_ENABLED : MF_GRAYED));
        DrawMenuBar(app);
    }
    for (int id : kAppControls)
        if (HWND c = GetDlgItem(app, id))
            EnableWindow(c, flag ? TRUE : FALSE);
}

// ---- The module ----

int InitZqEditModule()
{
    std::fill(std::begin(WinList), std::end(WinList), nullptr);
    WindowsCount = 0;
    InitInfo();
    RegisterVtxEditorClass(ZqInstance);
    RegisterTextWin(ZqInstance);
    ClipInit();
    hAccelerator = LoadAcceleratorsA(ZqInstance, "MainAcc");
    if (LoadStringA(ZqInstance, 7003, szInsert, sizeof szInsert) <= 0)
        std::strcpy(szInsert, "Insert");
    if (LoadStringA(ZqInstance, 7004, szOverwrite, sizeof szOverwrite) <= 0)
        std::strcpy(szOverwrite, "Overwrite");
    return 1;
}

int ExitZqEditModule()
{
    CloseAllEditors();
    DestroyVtxEditorClass(ZqInstance);
    // The container's classes go too: their procedures leave with the module.
    UnregisterClassA("TextWin", ZqInstance);
    UnregisterClassA("ScaleWin", ZqInstance);
    ExitInfo();
    ClipExit();
    if (hAccelerator)
        DestroyAcceleratorTable(hAccelerator);
    hAccelerator = nullptr;
    return 1;
}

int ExecuteZqEditor(intptr_t)
{
    if (WindowsCount != 0 && !ZqOptions.eoMultibleEditors)
        return -1;
    if (!pgm_gchdoc()) {
        fom_alert(kNoDocumentAlert);
        return 0;
    }
    if (!TestLegalFrame()) {
        const HWND keep = hDialogParent;
        hDialogParent = wind_getapp();
        ShowMessage(hDialogParent, IDM_NOFRAME);
        hDialogParent = keep;
        return 0;
    }
    usi_mset(USI_ARROW);
    const HWND win = CreateDialogParamA(ZqInstance, "ZelquinEditor", usi_gthwnd(), GlobalEditProc, 0);
    usi_mset(USI_ARROW);
    if (!win) {
        MessageBoxA(nullptr, "Main HWND == NULL in ExecuteZqEditor", "Zelquin Editor", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The loop belongs to this editor: it ends when its window is gone, so that of two nested
    // editors the outer one may close first. The program's quit ends it too and is passed on.
    MSG msg;
    while (IsWindow(win)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (!hAccelerator || !IsWindow(win) || !TranslateAcceleratorA(win, hAccelerator, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    usi_mset(-1);
    return 1;
}

// ---- Commands ----

// The editor window's commands beyond those it shares with the embedded editor.
int window_command(HWND hdlg, HWND container, int id)
{
    auto send = [&](UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(container, msg, wp, lp); };
    switch (id) {
    case 304:
        SetCodeState(0);
        send(VWM_INSERTCODE);
        return 1;
    case 306: send(TWM_HYPHENATE); return 1;
    case 331:
        if (HWND f = GetFocus())
            SendMessageA(f, WM_KEYDOWN, VK_INSERT, 0);
        return 1;
    case 334: RunMacroList(hdlg, container); return 1;
    case 360:
    case 361: ExecuteHelp(hdlg, 3); return 1;
    default: return 0;
    }
}

INT_PTR CALLBACK GlobalEditProc(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = 480;
        mm->ptMinTrackSize.y = 220;
        return TRUE;
    }
    case WM_INITDIALOG: {
        const HWND box = container_of(hdlg);
        uint32_t position = uint32_t(std::max(GetFrameOffset(), 0));
        hDialogParent = hdlg;
        if (!AddEditor(hdlg)) {
            DestroyWindow(hdlg);
            return FALSE;
        }
        {
            KernelOwner o(hdlg);
            ImportVelmoraFrame(box, 0, &position);
        }
        SendMessageA(box, VWM_SHOWOFFSET, 0, 0);
        SendMessageA(box, VWM_SETCURSOR, 0, LPARAM(position));
        SendMessageA(box, TWM_CLEARUNDO, 0, 0);
        // The text as it came counts as unchanged, so that Abort asks only after an edit.
        SendMessageA(box, TWM_ISCHANGED, 0, 0);
        if (auto* tc = reinterpret_cast<_TextClass*>(GetWindowLongA(box, 0)))
            tc->tbChanged = 0;
        const RECT r = ZqGlobalRect;
        MoveWindow(hdlg, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        PlaceDialog(hdlg);
        hLast = nullptr;
        if (HWND view = GetDlgItem(box, ID_WORKAREA))
            SetFocus(view);
        return FALSE;
    }
    case WM_SETCURSOR:
        if (const HWND w = reinterpret_cast<HWND>(wParam))
            EditorHelpCursor(hdlg, w, &hLast);
        return FALSE;
    case WM_MENUSELECT: EditorMenuSelect(hdlg, wParam); return TRUE;
    case WM_INITMENU: EditorInitMenu(container_of(hdlg), reinterpret_cast<HMENU>(wParam)); return TRUE;
    case WM_MOVE: save_rect(hdlg); return TRUE;
    case WM_SIZE:
        layout(hdlg, LOWORD(lParam), HIWORD(lParam));
        save_rect(hdlg);
        if (ZqOptions.eoWrapScale)
            SendMessageA(container_of(hdlg), VWM_REFORMAT, 0, 0);
        return TRUE;
    case WM_DESTROY:
        RemoveEditor(hdlg);
        ExecuteHelp(hdlg, HELP_QUIT);
        GetDialogData(hdlg, 1);
        // Dialogs go on to the editor opened before this one, if any is left.
        if (hDialogParent == hdlg) {
            hDialogParent = nullptr;
            for (HWND w : WinList)
                if (w && w != hdlg)
                    hDialogParent = w;
        }
        if (hLast && (hLast == hdlg || IsChild(hdlg, hLast)))
            hLast = nullptr;
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case 300: export_text(hdlg); return TRUE;
        case IDOK:
            if (export_text(hdlg))
                DestroyWindow(hdlg);
            return TRUE;
        case IDCANCEL: abort_editor(hdlg); return TRUE;
        case 301: import_text(hdlg); return TRUE;
        default:
            if (window_command(hdlg, container_of(hdlg), id))
                return TRUE;
            return EditorCommand(hdlg, container_of(hdlg), id, HIWORD(wParam), lParam) ? TRUE : FALSE;
        }
    }
    default: return FALSE;
    }
}
