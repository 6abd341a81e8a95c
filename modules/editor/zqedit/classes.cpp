// The editor's window classes and its three small dialogs: go to line, statistics, about.
#include <cstdlib>

#include "zqtext.h"

namespace {

// Registers the editor's window classes and clipboard format, and runs its dialogs for going to a
// line, statistics and program information. RegisterVtxEditorClass has to succeed before editor
// windows are created, and DestroyVtxEditorClass releases the library handle kept here. The dialog
// functions go through RunDialog with a dialog procedure each, whose EndDialog value carries the
// user's answer back.
HMODULE hZqcc = nullptr;

// Class procedure of ZqDialog windows; DefDlgProcA does the rest of the dialog's work, so messages
// are passed on even after the move.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CREATE) {
        // Centred on the pointer when the whole dialog then stays on the desktop.
        RECT r, c, desk;
        POINT pt{};
        GetWindowRect(hwnd, &r);
        GetClientRect(hwnd, &c);
        GetWindowRect(GetDesktopWindow(), &desk);
        GetCursorPos(&pt);
        POINT org{0, 0};
        ClientToScreen(hwnd, &org);
        // Subtracts the frame's width and half the client area, so the client's centre meets the
        // pointer: pointer 500, frame 4 and client width 200 give a left edge of 396.
        const int x = pt.x - (org.x - r.left) - c.right / 2, y = pt.y - (org.y - r.top) - c.bottom / 2;
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (x >= desk.left && y >= desk.top && x + w <= desk.right && y + h <= desk.bottom)
            SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return DefDlgProcA(hwnd, msg, wp, lp);
}

// OK and Cancel close a dialog that only shows.
INT_PTR closes(HWND dlg, WPARAM wp)
{
    if (LOWORD(wp) != IDOK && LOWORD(wp) != IDCANCEL)
        return FALSE;
    EndDialog(dlg, 1);
    return TRUE;
}

INT_PTR CALLBACK GotoLineDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: PlaceDialog(dlg); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            BOOL ok = FALSE;
            const UINT n = GetDlgItemInt(dlg, 2100, &ok, FALSE);
            // An entry that is no number, or is too large for the int that GotoLineDialog returns,
            // leaves the dialog open. Zero is accepted, and -1 is kept for Cancel.
            if (ok && n <= 0x7FFFFFFF)
                EndDialog(dlg, INT_PTR(n));
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, -1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK StatDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        _TextStat st{};
        // lp is the window that ShowStat passed; it fills st before SendMessageA returns.
        SendMessageA(reinterpret_cast<HWND>(lp), TWM_GETSTAT, 0, reinterpret_cast<LPARAM>(&st));
        // The order matters: entry i goes to control 960 + i, so nchars lands in 960 and nwords in
        // 965.
        const int32_t values[] = {st.nchars, st.nlines, st.nheol, st.nseol, st.npara, st.nwords};
        for (int i = 0; i < 6; ++i)
            SetDlgItemInt(dlg, 960 + i, UINT(values[i]), TRUE);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: return closes(dlg, wp);
    }
    return FALSE;
}

INT_PTR CALLBACK AboutDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        char version[64] = "";
        LoadStringA(ZqInstance, 950, version, sizeof version);
        SetDlgItemTextA(dlg, 950, version);
        SetDlgItemTextA(dlg, 503, "Apr 25 1996");
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: return closes(dlg, wp);
    }
    return FALSE;
}

}  // namespace

// Can be called again, since classes that are already known are skipped. A failure returns at once
// and leaves the classes registered so far in place.
BOOL RegisterVtxEditorClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, "VtxEditor", &wc)) {
        wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNCLIENT | CS_GLOBALCLASS;
        wc.lpfnWndProc = VtxWndProc;
        wc.cbWndExtra = 4;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
        wc.lpszClassName = "VtxEditor";
        if (!RegisterClassA(&wc))
            return FALSE;
    }
    if (!RegisterColorRectClass(instance))
        return FALSE;
    wc = {};
    if (!GetClassInfoA(instance, "ZqDialog", &wc)) {
        wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT;
        wc.lpfnWndProc = DialogWndProc;
        // DefDlgProcA keeps its own state in these extra bytes, so a dialog class must reserve
        // them.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, "ZqDesktopIcon");
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
        wc.lpszClassName = "ZqDialog";
        if (!RegisterClassA(&wc))
            return FALSE;
    }
    // A failed load is no error here; the handle stays null and the next call tries again.
    if (!hZqcc)
        hZqcc = LoadLibraryA("ZQCC.DLL");
    // A format of our own by name: a fixed number would be one of the standard formats.
    wVtxTextFormat = RegisterClipboardFormatA("Velmora Editor Text");
    return TRUE;
}

// Windows registers no removal while windows of a class still exist, so they must be destroyed
// first. Clearing the handle prevents a second FreeLibrary and lets a new registration load the
// library again.
void DestroyVtxEditorClass(HINSTANCE instance)
{
    UnregisterClassA("VtxEditor", instance);
    UnregisterClassA("ColorRect", instance);
    if (hZqcc)
        FreeLibrary(hZqcc);
    hZqcc = nullptr;
}

// Returns the line number entered or -1 on Cancel, and makes the window that was active before the
// dialog active again.
int GotoLineDialog(HINSTANCE, HWND)
{
    const HWND active = GetActiveWindow();
    const INT_PTR r = RunDialog("GotoLineDialog", GotoLineDialogProc, 0);
    if (active)
        SetActiveWindow(active);
    return int(r);
}

void ShowStat(HINSTANCE, HWND container)
{
    RunDialog("TextInfo", StatDialogProc, reinterpret_cast<LPARAM>(container));
}

int AboutDialog(HINSTANCE, HWND)
{
    const HWND active = GetActiveWindow();
    RunDialog("AboutDialog", AboutDialogProc, 0);
    if (active)
        SetActiveWindow(active);
    return 1;
}
