// The embedded editor: the text inside a footnote or an index entry edited in a dialog of its own,
// with a text container that asks the main text's container for its styles.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "zqdlg.h"
#include "zqres.h"
#include "zqtext.h"

namespace {

HACCEL hLocalAccel = nullptr;
HHOOK hLocalFilter = nullptr;
HWND hLocalEditor = nullptr;  // the innermost open embedded editor
HWND hLocalHelp = nullptr;    // the control whose help text shows

HWND container_of(HWND dlg) { return GetDlgItem(dlg, 337); }

// The dialog's own loop knows no accelerators: its messages pass this filter first.
LRESULT CALLBACK LocalFilter(int code, WPARAM wp, LPARAM lp)
{
    auto* m = reinterpret_cast<MSG*>(lp);
    if (code == MSGF_DIALOGBOX && hLocalEditor && hLocalAccel && m &&
        (m->hwnd == hLocalEditor || IsChild(hLocalEditor, m->hwnd)) &&
        TranslateAcceleratorA(hLocalEditor, hLocalAccel, m))
        return 1;
    return CallNextHookEx(hLocalFilter, code, wp, lp);
}

void show_string(HWND dlg, int field, UINT id)
{
    char text[64] = "";
    if (id)
        LoadStringA(ZqInstance, id, text, sizeof text);
    SetDlgItemTextA(dlg, field, text);
}

void store_rect(HWND dlg)
{
    if (!IsIconic(dlg) && !IsZoomed(dlg))
        GetWindowRect(dlg, &ZqLocalRect);
}

void layout(HWND dlg, int w, int h)
{
    struct Place {
        int id, x, y, cx, cy;
    };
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

void reformat_on_change(HWND container)
{
    if (ZqOptions.eoWrapView)
        SendMessageA(container, VWM_REFORMAT, 0, 0);
}

void command(HWND dlg, int id, int code, LPARAM lp)
{
    const HWND text = container_of(dlg);
    auto send = [&](UINT m, WPARAM wp = 0, LPARAM l = 0) { return SendMessageA(text, m, wp, l); };
    switch (id) {
    case IDOK:
    case 300: EndDialog(dlg, take_over(dlg)); return;
    case IDCANCEL:
        if (!send(TWM_ISCHANGED)) {
            EndDialog(dlg, 0);
            return;
        }
        switch (ShowQuestion(dlg, IDM_ABORTTEXT)) {
        case IDYES: EndDialog(dlg, take_over(dlg)); return;
        case IDNO: EndDialog(dlg, 0); return;
        default: return;  // the question closed without an answer: keep editing
        }
    case 302:
        if (send(VWM_HASBLOCK))
            send(VWM_CUTBLOCK);
        else if (ShowQuestion(dlg, IDM_DELETETEXT) == IDYES)
            send(TWM_CLEAR);
        return;
    case 303: send(VWM_INSERTSTYLE); return;
    case 304:
        SetCodeState(1);
        send(VWM_INSERTCODE);
        return;
    case 305: send(VWM_INSERTRULER); return;
    case 307: send(VWM_COPYBLOCK); return;
    case 308: send(VWM_CUTBLOCK); return;
    case 309: send(VWM_PASTE); return;
    case 310: send(VWM_MOVEBLOCK); return;
    case 311: send(VWM_DELETEBLOCK); return;
    case 313: send(VWM_UPPERCASE); return;
    case 314: send(VWM_LOWERCASE); return;
    case 315: send(VWM_PROTECTBLOCK); return;
    case 316: send(VWM_BLOCKSTART); return;
    case 317: send(VWM_BLOCKEND); return;
    case 324: send(VWM_SEARCH); return;
    case 325: send(VWM_REPLACE); return;
    case 326: send(VWM_REPEATSEARCH); return;
    case 327: send(VWM_GOTOLINE, WPARAM(-2)); return;
    case 337:
        if (code == VN_INSERT || code == VN_OVERWRITE) {
            show_string(dlg, 331, code == VN_INSERT ? 7003 : 7004);
        } else if (code == VN_CURSOR && lp) {
            uint16_t info[4] = {};
            SendMessageA(reinterpret_cast<HWND>(lp), VWM_GETCURSORINFO, 0, reinterpret_cast<LPARAM>(info));
            char s[40];
            std::snprintf(s, sizeof s, "X:%d Y:%d", info[0], info[1]);
            SetDlgItemTextA(dlg, 330, s);
        }
        return;
    case 341: send(VWM_SETBOOKMARK); return;
    case 342: send(VWM_GOTOBOOKMARK, 1); return;
    case 343: send(VWM_UNDO); return;
    case 345:
        if (SetupDialog(ZqInstance, dlg))
            send(TWM_INVALIDATE);
        reformat_on_change(text);
        return;
    case 346:
    case 347:
        if (id == 346 ? SelectFontDialog(dlg) : SelectCodeFontDialog(dlg)) {
            send(TWM_SETFONT, 0, reinterpret_cast<LPARAM>(hZqDefaultFont));
            reformat_on_change(text);
        }
        return;
    case 348: SaveSetup(); return;
    case 350: AboutDialog(ZqInstance, dlg); return;
    case 356: send(VWM_SELECTALL); return;
    case 362: send(VWM_REFORMAT); return;
    case 363: ShowStat(ZqInstance, text); return;
    }
}

INT_PTR CALLBACK LocalEditProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* d = reinterpret_cast<_LocalEditData*>(lp);
        SaveDialogData(dlg, d);
        const HWND text = container_of(dlg);
        SendMessageA(text, TWM_SETPARENTTEXT, 0, reinterpret_cast<LPARAM>(d->hParent));
        SendMessageA(text, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(d->lpBlock));
        SendMessageA(text, TWM_CLEARUNDO, 0, 0);
        if (d->lpTitel)
            SetWindowTextA(dlg, d->lpTitel);
        // The code dialogs opened from here belong to this one.
        hDialogParent = dlg;
        hLocalEditor = dlg;
        hLocalHelp = nullptr;
        const RECT& r = ZqLocalRect;
        if (r.right > r.left && r.bottom > r.top)
            MoveWindow(dlg, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        PlaceDialog(dlg);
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
    case WM_SETCURSOR: {
        const auto over = reinterpret_cast<HWND>(wp);
        if (over != dlg && over != hLocalHelp) {
            hLocalHelp = over;
            show_string(dlg, 333, UINT(GetDlgCtrlID(over)));
        }
        return FALSE;
    }
    case WM_MENUSELECT: {
        const UINT flags = HIWORD(wp);
        const bool off = flags == 0xFFFF || (flags & (MF_GRAYED | MF_DISABLED | MF_POPUP));
        show_string(dlg, 333, off ? 0 : LOWORD(wp));
        return TRUE;
    }
    case WM_INITMENUPOPUP: {
        const auto menu = reinterpret_cast<HMENU>(wp);
        const HWND text = container_of(dlg);
        const bool paste = IsClipboardFormatAvailable(wVtxTextFormat) || IsClipboardFormatAvailable(CF_TEXT);
        const bool block = SendMessageA(text, VWM_HASBLOCK, 0, 0) != 0;
        EnableMenuItem(menu, 309, MF_BYCOMMAND | (paste ? MF_ENABLED : MF_GRAYED));
        for (UINT id : {307u, 308u, 311u})
            EnableMenuItem(menu, id, MF_BYCOMMAND | (block ? MF_ENABLED : MF_GRAYED));
        EnableMenuItem(menu, 342,
                       MF_BYCOMMAND | (SendMessageA(text, TWM_COUNTBOOKMARKS, 0, 0) > 0 ? MF_ENABLED : MF_GRAYED));
        return TRUE;
    }
    case WM_COMMAND: command(dlg, LOWORD(wp), HIWORD(wp), lp); return TRUE;
    case WM_DESTROY: GetDialogData(dlg, 1); return FALSE;
    }
    return FALSE;
}

}  // namespace

int RunLocalEdit(HWND, HWND container, const char* title, _VtxBlock* block)
{
    _LocalEditData data{title, block, container};
    const HWND savedParent = hDialogParent, savedEditor = hLocalEditor;
    const int savedState = GetCodeState();
    if (!hLocalAccel)
        hLocalAccel = LoadAcceleratorsA(ZqInstance, "MainAcc");
    const HHOOK savedFilter = hLocalFilter;
    hLocalFilter = SetWindowsHookExA(WH_MSGFILTER, LocalFilter, nullptr, GetCurrentThreadId());
    const INT_PTR r = RunDialog("LocalEditor", LocalEditProc, reinterpret_cast<LPARAM>(&data));
    if (hLocalFilter)
        UnhookWindowsHookEx(hLocalFilter);
    hLocalFilter = savedFilter;
    hLocalEditor = savedEditor;
    hDialogParent = savedParent;
    SetCodeState(savedState);
    return r == 1 ? 1 : 0;
}
