// The commands, help line and menu states that the editor window and the embedded editor share.
#include <cstdio>

#include "zqcmd.h"
#include "zqeditor.h"
#include "zqres.h"
#include "zqtext.h"

namespace {

void show_string(HWND window, int field, UINT id)
{
    char text[64] = "";
    if (id)
        LoadStringA(ZqInstance, id, text, sizeof text);
    SetDlgItemTextA(window, field, text);
}

// The string of a control's or command's help line: its id, but for Abort, whose id names the
// module's help file.
UINT help_line(UINT id) { return id == IDS_HELPFILE ? IDS_ABORTHELP : id; }

void reformat_on_change(HWND container)
{
    if (ZqOptions.eoWrapView)
        SendMessageA(container, VWM_REFORMAT, 0, 0);
}

// Whether the undo list still holds the record of a cleared text of `size` bytes among its newest
// records: the budget drops it, oldest first, as soon as a later record does not fit beside it.
bool clear_kept(HWND container, uint32_t size)
{
    const auto* list = reinterpret_cast<const _UndoList*>(SendMessageA(container, TWM_GETUNDOLIST, 0, 0));
    int seen = 0;
    for (auto* n = list ? list->l.dlLast : nullptr; n && seen < 3; n = n->Prev, ++seen) {
        const auto* u = reinterpret_cast<const _UndoNode*>(n);
        if (u->type == 4 && u->ns == size && !(u->flags & UNDO_GROUP))
            return true;
    }
    return false;
}

// Load Text: the loaded file replaces the text without a question; the old text stays one Undo
// behind the loaded one, and when the undo budget cannot keep it the user hears so.
void load_text(HWND window, HWND container)
{
    _VtxBlock b{};
    if (Import(&b, nullptr)) {
        _TextData before{};
        SendMessageA(container, TWM_GETTEXTDATA, 0, reinterpret_cast<LPARAM>(&before));
        SendMessageA(container, TWM_CLEAR, 0, 0);
        SendMessageA(container, VWM_INSERTBLOCK, 0, reinterpret_cast<LPARAM>(&b));
        if (before.lSize > 0 && !clear_kept(container, uint32_t(before.lSize)))
            ShowMessage(window, IDM_UNDOLOST);
    }
    BlockDelete(&b);
    if (ZqOptions.eoWrapImport)
        SendMessageA(container, VWM_REFORMAT, 0, 0);
}

// Save Block, Insert File, Load Text and Save Text: each through the file dialog, which hands the
// focus to the program's window when it closes; the keys go back to the text they came from.
void file_command(HWND window, HWND container, int id)
{
    auto send = [&](UINT m, WPARAM wp = 0, LPARAM l = 0) { return SendMessageA(container, m, wp, l); };
    const HWND had = GetFocus();
    switch (id) {
    case 318: {
        _VtxBlock b{};
        if (send(VWM_GETBLOCK, 0, reinterpret_cast<LPARAM>(&b)) && b.VtxSize > 0)
            Export(&b, nullptr);
        BlockDelete(&b);
        break;
    }
    case 319: {
        _VtxBlock b{};
        if (Import(&b, nullptr))
            send(VWM_INSERTBLOCK, 0, reinterpret_cast<LPARAM>(&b));
        BlockDelete(&b);
        break;
    }
    case 320: load_text(window, container); break;
    case 321: {
        _VtxBlock b{};
        if (send(TWM_GETTEXT, 0, reinterpret_cast<LPARAM>(&b)))
            Export(&b, nullptr);
        BlockDelete(&b);
        break;
    }
    }
    if (had && IsWindow(had))
        SetFocus(had);
}

}  // namespace

int EditorCommand(HWND window, HWND container, int id, int code, LPARAM lp)
{
    auto send = [&](UINT m, WPARAM wp = 0, LPARAM l = 0) { return SendMessageA(container, m, wp, l); };
    if (id >= 318 && id <= 321) {
        file_command(window, container, id);
        return 1;
    }
    switch (id) {
    case 302:
        if (send(VWM_HASBLOCK))
            send(VWM_CUTBLOCK);
        else if (ShowQuestion(window, IDM_DELETETEXT) == IDYES)
            send(TWM_CLEAR);
        return 1;
    case 303: send(VWM_INSERTSTYLE); return 1;
    case 305: send(VWM_INSERTRULER); return 1;
    case 307: send(VWM_COPYBLOCK); return 1;
    case 308: send(VWM_CUTBLOCK); return 1;
    case 309: send(VWM_PASTE); return 1;
    case 310: send(VWM_MOVEBLOCK); return 1;
    case 311: send(VWM_DELETEBLOCK); return 1;
    case 313: send(VWM_UPPERCASE); return 1;
    case 314: send(VWM_LOWERCASE); return 1;
    case 315: send(VWM_PROTECTBLOCK); return 1;
    case 316: send(VWM_BLOCKSTART); return 1;
    case 317: send(VWM_BLOCKEND); return 1;
    case 324: send(VWM_SEARCH); return 1;
    case 325: send(VWM_REPLACE); return 1;
    case 326: send(VWM_REPEATSEARCH); return 1;
    case 327:
    case 330: send(VWM_GOTOLINE, WPARAM(-2)); return 1;
    case 337:
        if (code == VN_INSERT || code == VN_OVERWRITE) {
            show_string(window, 331, code == VN_INSERT ? 7003 : 7004);
        } else if (code == VN_CURSOR && lp) {
            int32_t info[4] = {};
            SendMessageA(reinterpret_cast<HWND>(lp), VWM_GETCURSORINFO, 0, reinterpret_cast<LPARAM>(info));
            char s[40];
            std::snprintf(s, sizeof s, "X:%d Y:%d", int(info[0]), int(info[1]));
            SetDlgItemTextA(window, 330, s);
        }
        return 1;
    case 341: send(VWM_SETBOOKMARK); return 1;
    case 342: send(VWM_GOTOBOOKMARK, 1); return 1;
    case 343: send(VWM_UNDO); return 1;
    case 345:
        if (SetupDialog(ZqInstance, window))
            send(TWM_INVALIDATE);
        reformat_on_change(container);
        return 1;
    case 346:
    case 347:
        if (id == 346 ? SelectFontDialog(window) : SelectCodeFontDialog(window)) {
            send(TWM_SETFONT, 0, reinterpret_cast<LPARAM>(hZqDefaultFont));
            reformat_on_change(container);
        }
        return 1;
    case 348: SaveSetup(); return 1;
    case 350: AboutDialog(ZqInstance, window); return 1;
    case 356: send(VWM_SELECTALL); return 1;
    case 362: send(VWM_REFORMAT); return 1;
    case 363: ShowStat(ZqInstance, container); return 1;
    }
    return 0;
}

void EditorHelpCursor(HWND window, HWND over, HWND* last)
{
    if (over == window || over == *last)
        return;
    *last = over;
    show_string(window, 333, help_line(UINT(GetDlgCtrlID(over))));
}

void EditorMenuSelect(HWND window, WPARAM wp)
{
    const UINT flags = HIWORD(wp);
    const bool off = flags == 0xFFFF || (flags & (MF_GRAYED | MF_DISABLED | MF_POPUP));
    show_string(window, 333, off ? 0 : help_line(LOWORD(wp)));
}

void EditorInitMenu(HWND container, HMENU menu)
{
    const bool paste = IsClipboardFormatAvailable(wVtxTextFormat) || IsClipboardFormatAvailable(CF_TEXT);
    const bool block = SendMessageA(container, VWM_HASBLOCK, 0, 0) != 0;
    const bool marks = SendMessageA(container, TWM_COUNTBOOKMARKS, 0, 0) > 0;
    EnableMenuItem(menu, 309, MF_BYCOMMAND | (paste ? MF_ENABLED : MF_GRAYED));
    for (UINT id : {307u, 308u, 311u})
        EnableMenuItem(menu, id, MF_BYCOMMAND | (block ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, 342, MF_BYCOMMAND | (marks ? MF_ENABLED : MF_GRAYED));
}
