// The embedded editor: the text inside a footnote or an index entry edited in a dialog of its own,
// with a text container that asks the main text's container for its styles.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "zqcmd.h"
#include "zqdlg.h"
#include "zqres.h"
#include "zqtext.h"

namespace {

// Edits a block the caller owns in a modal dialog around a text container. RunLocalEdit saves the
// shared globals, hooks a message filter for the accelerators and runs the dialog; WM_INITDIALOG
// loads the block into the container, and OK, command 300 or a Yes to the abort question copies
// the text back. The dialog's result tells the caller whether that copy was made. Since the
// globals are put back afterwards, a call may nest inside another.
HACCEL hLocalAccel = nullptr;
HHOOK hLocalFilter = nullptr;
HWND hLocalEditor = nullptr;  // the innermost open embedded editor
HWND hLocalHelp = nullptr;    // the control whose help text shows

HWND container_of(HWND dlg) { return GetDlgItem(dlg, 337); }

// The dialog's own loop knows no accelerators: its messages pass this filter first.
LRESULT CALLBACK LocalFilter(int code, WPARAM wp, LPARAM lp)
{
    // Returning 1 tells the dialog's loop that the message is used up, so a translated key is not
    // dispatched again. The window test lets keys through untouched when they belong to another
    // dialog opened on top of this one.
    auto* m = reinterpret_cast<MSG*>(lp);
    if (code == MSGF_DIALOGBOX && hLocalEditor && hLocalAccel && m &&
        (m->hwnd == hLocalEditor || IsChild(hLocalEditor, m->hwnd)) &&
        TranslateAcceleratorA(hLocalEditor, hLocalAccel, m))
        return 1;
    return CallNextHookEx(hLocalFilter, code, wp, lp);
}

void store_rect(HWND dlg) { KeepNormalRect(dlg, &ZqLocalRect); }

void layout(HWND dlg, int w, int h)
{
    struct Place {
        int id, x, y, cx, cy;
    };
    // In a client area of 640 by 400 the container gets 638 by 334 at (1, 44) and ends at 378,
    // just above the status fields that start at 381. Sizes that turn negative in a small window
    // become 0.
    const Place places[] = {{329, 3, h - 19, 200, 18},      {330, 10, h - 18, 100, 16},
                            {331, 130, h - 18, 68, 16},     {332, 205, h - 19, w - 207, 18},
                            {333, 216, h - 18, w - 231, 16}, {337, 1, 44, w - 2, h - 66},
                            {328, 1, 40, w - 2, 3},         {351, 0, 0, w, h}};
    for (const Place& p : places)
        if (HWND c = GetDlgItem(dlg, p.id))
            MoveWindow(c, p.x, p.y, std::max(0, p.cx), std::max(0, p.cy), TRUE);
}

// Takes the text over into the block; 1 when it was copied.
int take_over(HWND dlg)
{
    auto* d = static_cast<_LocalEditData*>(GetDialogData(dlg, 0));
    return SendMessageA(container_of(dlg), TWM_GETTEXT, 0, reinterpret_cast<LPARAM>(d->lpBlock)) ? 1 : 0;
}

void command(HWND dlg, int id, int code, LPARAM lp)
{
    const HWND text = container_of(dlg);
    switch (id) {
    case IDOK:
    // The text is fetched before the dialog ends, while the container still exists, and the 1 or 0
    // from the copy becomes the dialog's result.
    case 300: EndDialog(dlg, take_over(dlg)); return;
    case IDCANCEL:
        if (!SendMessageA(text, TWM_ISCHANGED, 0, 0)) {
            EndDialog(dlg, 0);
            return;
        }
        switch (ShowQuestion(dlg, IDM_ABORTTEXT)) {
        case IDYES: EndDialog(dlg, take_over(dlg)); return;
        case IDNO: EndDialog(dlg, 0); return;
        default: return;  // the question closed without an answer: keep editing
        }
    case 304:
        // The state must be set before the message that inserts the code. RunLocalEdit puts the
        // previous state back when the dialog is gone.
        SetCodeState(1);
        SendMessageA(text, VWM_INSERTCODE, 0, 0);
        return;
    }
    EditorCommand(dlg, text, id, code, lp);
}

INT_PTR CALLBACK LocalEditProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* d = reinterpret_cast<_LocalEditData*>(lp);
        // Stored first, because take_over later finds the caller's block through it.
        SaveDialogData(dlg, d);
        const HWND text = container_of(dlg);
        // The parent container is named before the text arrives, since styles are asked of it.
        SendMessageA(text, TWM_SETPARENTTEXT, 0, reinterpret_cast<LPARAM>(d->hParent));
        SendMessageA(text, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(d->lpBlock));
        SendMessageA(text, TWM_CLEARUNDO, 0, 0);
        if (d->lpTitel)
            SetWindowTextA(dlg, d->lpTitel);
        // The code dialogs opened from here belong to this one.
        hDialogParent = dlg;
        hLocalEditor = dlg;
        hLocalHelp = nullptr;
        // While the stored rectangle is empty, the dialog keeps the size it was created with.
        const RECT& r = ZqLocalRect;
        if (r.right > r.left && r.bottom > r.top)
            MoveWindow(dlg, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        PlaceDialog(dlg);
        // Laid out here as well, so that the controls fit even if no WM_SIZE came from the move.
        RECT c;
        GetClientRect(dlg, &c);
        layout(dlg, c.right, c.bottom);
        SetFocus(text);
        return FALSE;
    }
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMinTrackSize = {480, 220};
        return TRUE;
    }
    case WM_SIZE:
        layout(dlg, LOWORD(lp), HIWORD(lp));
        store_rect(dlg);
        if (ZqOptions.eoWrapScale)
            SendMessageA(container_of(dlg), VWM_REFORMAT, 0, 0);
        return TRUE;
    case WM_MOVE: store_rect(dlg); return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE)
            SetFocus(container_of(dlg));
        return FALSE;
    case WM_SETCURSOR: EditorHelpCursor(dlg, reinterpret_cast<HWND>(wp), &hLocalHelp); return FALSE;
    case WM_MENUSELECT: EditorMenuSelect(dlg, wp); return TRUE;
    case WM_INITMENUPOPUP: EditorInitMenu(container_of(dlg), reinterpret_cast<HMENU>(wp)); return TRUE;
    case WM_COMMAND: command(dlg, LOWORD(wp), HIWORD(wp), lp); return TRUE;
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

}  // namespace

HWND LocalEditor() { return hLocalEditor; }

int RunLocalEdit(HWND, HWND container, const char* title, _VtxBlock* block)
{
    _LocalEditData data{title, block, container};
    // These values belong to an outer embedded editor when calls nest, and go back to it below.
    const HWND savedParent = hDialogParent, savedEditor = hLocalEditor;
    const int savedState = GetCodeState();
    // Loaded on the first call and kept for later ones.
    if (!hLocalAccel)
        hLocalAccel = LoadAcceleratorsA(ZqInstance, "MainAcc");
    const HHOOK savedFilter = hLocalFilter;
    hLocalFilter = SetWindowsHookExA(WH_MSGFILTER, LocalFilter, nullptr, GetCurrentThreadId());
    const INT_PTR r = RunDialog("LocalEditor", LocalEditProc, reinterpret_cast<LPARAM>(&data));
    if (hLocalFilter)
        UnhookWindowsHookEx(hLocalFilter);
    // Assigned only after the unhooking, which needs this call's own handle.
    hLocalFilter = savedFilter;
    hLocalEditor = savedEditor;
    hDialogParent = savedParent;
    SetCodeState(savedState);
    // Anything but 1 counts as no change to the block.
    return r == 1 ? 1 : 0;
}
