// The edit view as a window: its messages, keys, mouse, scroll bars and focus.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vxk/params.h"
#include "zqtext.h"

// Runs one edit view from creation to destruction. VtxWndProc ties a zero-filled _EditTextClass to
// the window and hands messages to EditorWindowProc, which serves the Windows ones and passes the
// VWM_ range to view_message; keys, menus and other windows share those commands. Handlers change
// text and caret through the x functions, then repaint and report the new position. They share the
// caret in ebCursor, the block in ebStart, ebEnd and bit 1 of ebBlockFlag, and the mouse state in
// ewButDown. The text's owner, hcParent, is asked by TWM_ messages, usually after xFlushBuffer.
UINT wVtxTextFormat = 0;

namespace {

bool key_down(int vk) { return GetKeyState(vk) < 0; }

// Only this bit says that a block is marked. ebStart and ebEnd can hold the anchor of a drag that
// has not begun while the bit is still clear.
bool marked(const _EditTextClass* v) { return v->ebBlockFlag & 1; }
// The ends may be in either order, because a block extended backwards has ebEnd below ebStart.
int32_t block_min(const _EditTextClass* v) { return std::min(v->ebStart, v->ebEnd); }
int32_t caret(const _EditTextClass* v) { return v->ebCursor.ebCursorPos; }

void repaint(_EditTextClass* v) { InvalidateRect(v->hcPaint, nullptr, FALSE); }

void unmark(_EditTextClass* v)
{
    if (marked(v)) {
        v->ebBlockFlag &= ~1;
        repaint(v);
    }
}

void mark(_EditTextClass* v)
{
    v->ebBlockFlag |= 1;
    repaint(v);
}

// This goes to the window's own Windows parent under the control id, not to hcParent, which
// VWM_SETPARENT sets separately.
void notify(_EditTextClass* v, int code)
{
    if (HWND p = GetParent(v->hcPaint))
        SendWmCommand(p, GetDlgCtrlID(v->hcPaint), v->hcPaint, code);
}

// The buffer is flushed before the owner is asked. Without an owner nobody fills td in, and the
// lSize it was initialized with is returned.
int32_t text_size(_EditTextClass* v)
{
    _TextData td{0, -1};
    xFlushBuffer(v);
    if (v->hcParent)
        SendMessageA(v->hcParent, TWM_GETTEXTDATA, 0, reinterpret_cast<LPARAM>(&td));
    return td.lSize;
}

int caret_row(const _EditTextClass* v) { return v->ebCursor.ebLY - v->ebLine; }

// To be called once the caret has its new place. Line up and line down pass wish as false, so a
// run of them leaves the wish set by the last other move untouched.
void after_move(_EditTextClass* v, bool wish = true)
{
    xUpdateScroll(v);
    if (wish)
        xUpdateWish(v);
    xParentPosNotify(v);
}

// ---- Blocks ----

int delete_block(_EditTextClass* v, uint16_t flags)
{
    xFlushBuffer(v);
    if (!marked(v))
        return 0;
    // Position and size are read while the mark is still set, and the mark is dropped before the
    // text under it goes.
    const int32_t lo = block_min(v), size = xGetBlockSize(v);
    v->ebBlockFlag &= ~1;
    if (size > 0)
        xDeleteMem(v, lo, size, flags);
    repaint(v);
    return 1;
}

// An insertion in front of the text's leading style and ruler codes goes in behind them: the text
// keeps beginning with the ruler and style it is set with.
void behind_leading_codes(_EditTextClass* v)
{
    const int32_t at = xBehindLeadingCodes(v, caret(v));
    if (at != caret(v)) {
        xSetPos(v, at, 0);
        after_move(v);
    }
}

int insert_event(_EditTextClass* v, _VtxBlock* block, int advance)
{
    // Checked before anything is deleted, so a null or empty block leaves the marked text in
    // place.
    if (!block || block->VtxSize <= 0)
        return 0;
    // The new block replaces a marked one. Only an unmarked insertion is moved behind the leading
    // codes.
    if (marked(v))
        delete_block(v, UNDO_GROUP);
    else
        behind_leading_codes(v);
    const int r = xInsertMem(v, block, advance, 0);
    xPaintLine(v, caret_row(v));
    xParentPosNotify(v);
    return r;
}

int copy_block(_EditTextClass* v)
{
    _VtxBlock b{};
    int r = 0;
    // b starts zeroed and is released on both paths, whether or not xGetBlock filled it.
    if (xGetBlock(v, &b))
        r = CopyToClip(v->hcPaint, &b, wVtxTextFormat, v->hcParent);
    BlockDelete(&b);
    return r;
}

int paste(_EditTextClass* v)
{
    _VtxBlock b{};
    int r = 0;
    if (FillFromClip(v->hcPaint, &b, v->hcParent) && b.VtxSize > 0)
        r = insert_event(v, &b, 1);
    BlockDelete(&b);
    return r;
}

// The block moves (or, copy set, is copied) to the caret through a block of the view's own, so
// that the clipboard keeps what the user put there.
int MoveBlockEvent(_EditTextClass* v, bool copy)
{
    if (!marked(v))
        return 0;
    const int32_t lo = block_min(v), size = xGetBlockSize(v), at = caret(v);
    if (size <= 0)
        return 0;
    // Moving a block into itself has no target, so it only loses its mark. A plain click inside a
    // block ends here too: LButtonDown starts a drag and LButtonUp calls this with the caret still
    // inside.
    if (!copy && at >= lo && at < lo + size) {
        unmark(v);
        return 0;
    }
    BlockDelete(&v->ewDrag);
    // The copy is taken before anything is deleted; if it fails, text and mark stay as they were.
    if (!xGetBlock(v, &v->ewDrag))
        return 0;
    int32_t target = at;
    if (copy) {
        unmark(v);
    } else {
        // Deleting the block shifts everything behind it down by its size. With a block at 10 of
        // size 10 and the caret at 30, the text meant at 30 is at 20 afterwards. A caret in front
        // of the block needs no correction.
        if (at >= lo + size)
            target = at - size;
        delete_block(v, UNDO_GROUP);
    }
    xSetPos(v, target, 0);
    xUpdateScroll(v);
    xInsertMem(v, &v->ewDrag, 1, 0);
    BlockDelete(&v->ewDrag);
    xUpdateScroll(v);
    repaint(v);
    xParentPosNotify(v);
    return 1;
}

// ---- Codes ----

void insert_code(_EditTextClass* v, int code)
{
    // Where the code goes decides which code it starts from.
    if (!marked(v))
        behind_leading_codes(v);
    int32_t style = -1;
    xFindPrevStyleInstance(v, caret(v), &style);
    _VtxBlock* earlier = xFindPrevCodeInstance(v, uint16_t(code), caret(v));
    _VtxBlock* made = CreateDefaultControlCode(code, earlier, v->hcParent);
    const int32_t index = code == 8 ? 0 : style;
    if (made && EditControlCode(v->hcPaint, made, index, v->hcParent)) {
        _VtxBlock* wrapped = nullptr;
        if ((code == 8 || code == 12) && marked(v))
            wrapped = xSetCodeToBlock(v, made);
        // If wrapping the marked block failed, nothing is inserted, since insert_event would
        // delete the marked text and leave only the bare code.
        if (!((code == 8 || code == 12) && marked(v)) || wrapped)
            insert_event(v, wrapped ? wrapped : made, 1);
        if (wrapped) {
            BlockDelete(wrapped);
            std::free(wrapped);
        }
    }
    // Both are separately allocated structures that own data: BlockDelete releases the contents,
    // free the structure. Either may be null.
    for (_VtxBlock* b : {earlier, made})
        if (b) {
            BlockDelete(b);
            std::free(b);
        }
}

// ---- Keys ----

void extend(_EditTextClass* v, int32_t start)
{
    if (!marked(v)) {
        v->ebStart = v->ebEnd = start;
        v->ebBlockFlag |= 1;
    }
}

// Tries the key table first, then offers the key to the macros, and lastly, if full is set,
// carries out the editing key. A key found in the table goes no further; one offered to the macros
// still reaches the switch. WM_SYSCHAR calls with full false and so never moves the caret or
// deletes through the switch.
void KeybdEvent(_EditTextClass* v, UINT vk, bool full)
{
    // A modifier pressed alone must not reach the macro lookup below.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        return;
    const bool ctrl = key_down(VK_CONTROL), shift = key_down(VK_SHIFT), alt = key_down(VK_MENU);
    // The bit layout WinToNkcc expects: 1 for Alt, 2 for Ctrl, 4 for Shift. TestKeyCommand builds
    // the same one.
    const int flags = (ctrl ? 2 : 0) | (alt ? 1 : 0) | (shift ? 4 : 0);
    // Plain letters and digits skip the table and arrive through CharEvent. Enter, at 13, is
    // looked up here and has no case below, and CharEvent drops it, so without a table entry or
    // macro it inserts nothing.
    if (ctrl || alt || vk <= 32) {
        _VtxBlock b{};
        if (TestEditorKeycodes(vk, flags, &b)) {
            insert_event(v, &b, 1);
            BlockDelete(&b);
            return;
        }
        InsertMacroKey(v->hcParent, WinToNkcc(vk, flags));
    }
    if (!full)
        return;
    // A move: unmarks, or with Shift extends the block from start over the move.
    auto move = [&](auto&& step, int32_t start, bool keepBlock = false, bool wish = true) {
        // Taken before step runs, as the caret is elsewhere afterwards. A negative start means
        // that the block begins here.
        const int32_t before = caret(v);
        if (shift) {
            extend(v, start < 0 ? before : start);
            step();
            xSetEnd(v, caret(v));
            repaint(v);
        } else {
            if (!keepBlock)
                unmark(v);
            step();
        }
        after_move(v, wish);
    };
    switch (vk) {
    case VK_BACK:
        if (marked(v))
            delete_block(v, 0);
        else
            xBackSpace(v, 0);
        repaint(v);
        xParentPosNotify(v);
        return;
    case VK_TAB:
        if (ctrl) {
            if (v->hcParent)
                SendMessageA(v->hcParent, TWM_TOGGLEVIEW, 0, 0);
            return;
        }
        if (marked(v))
            delete_block(v, UNDO_GROUP);
        xInsert(v, 9, 1, 0);
        xPaintLine(v, caret_row(v));
        xParentPosNotify(v);
        return;
    // Space, like Tab and Backspace, is handled as a key because CharEvent ignores characters
    // below 33.
    case VK_SPACE:
        if (shift)
            return;
        if (marked(v))
            delete_block(v, UNDO_GROUP);
        if (v->ewInsert)
            xInsert(v, 32, 1, 0);
        else
            xReplace(v, 32, 1, 0);
        xPaintLine(v, caret_row(v));
        xParentPosNotify(v);
        return;
    case VK_PRIOR:
    case VK_NEXT: {
        // The caret's place in the window is noted before the page scrolls and set again
        // afterwards, so it stays at the same spot on screen over new text. Adding the new scroll
        // position turns x back into a text coordinate.
        const int x = v->ebCursor.ebX - GetScrollPos(v->hcPaint, SB_HORZ);
        const int y = caret_row(v) * v->hcLineHeight;
        move(
            [&] {
                // Sent, not posted: the scrolling must be finished before xSetXY looks up the text
                // at that spot.
                SendMessageA(v->hcPaint, WM_VSCROLL, vk == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
                xSetXY(v, x + GetScrollPos(v->hcPaint, SB_HORZ), y, 0);
            },
            -1);
        return;
    }
    case VK_END: move([&] { ctrl ? xEnd(v, 1) : xEOL(v, 1); }, -1); return;
    case VK_HOME: move([&] { ctrl ? xHome(v, 1) : xBOL(v, 1); }, -1); return;
    case VK_LEFT: {
        int32_t k = 0;
        // A block takes in the whole element at its upper end. Going left, the anchor is therefore
        // the element before the caret, so the first step marks just that one. With the caret at
        // 10 and k of 1, anchor and end both become 9. At the start of the text the caret itself
        // serves.
        const int32_t prev = xGetElementBefore(v, caret(v), &k) >= 0 ? caret(v) - k : caret(v);
        move(
            [&] {
                if (ctrl)
                    xPrevWord(v, 1);
                xDecrement(v, 1);
            },
            prev);
        return;
    }
    case VK_RIGHT:
        move(
            [&] {
                if (ctrl)
                    xNextWord(v, 1);
                xIncrement(v, 1);
            },
            -1);
        return;
    // Without Shift, up and down leave a marked block marked, unlike the other moves.
    case VK_UP: move([&] { xLineUp(v, 1); }, -1, true, false); return;
    case VK_DOWN: move([&] { xLineDown(v, 1); }, -1, true, false); return;
    case VK_INSERT:
        if (shift)
            paste(v);
        else if (ctrl)
            copy_block(v);
        else {
            v->ewInsert = !v->ewInsert;
            notify(v, v->ewInsert ? VN_INSERT : VN_OVERWRITE);
        }
        return;
    case VK_DELETE:
        if (marked(v)) {
            // Goes through the cut command so that the text is deleted only after it has reached
            // the clipboard.
            if (shift)
                SendMessageA(v->hcPaint, VWM_CUTBLOCK, 0, 0);
            else
                delete_block(v, 0);
        } else {
            xDelete(v, 0);
            xPaintLine(v, caret_row(v));
        }
        xParentPosNotify(v);
        return;
    default: return;
    }
}

void CharEvent(_EditTextClass* v, UINT ch)
{
    // Space and control characters were already dealt with on key-down, and Ctrl or Alt
    // combinations belong to the key table and macros. Accepting them here would insert them
    // twice.
    if (ch < 33 || ch > 255 || key_down(VK_CONTROL) || key_down(VK_MENU))
        return;
    if (marked(v))
        delete_block(v, UNDO_GROUP);
    // A typed hyphen, 45, is stored as 173. Blocks from the clipboard or the key table do not pass
    // this line.
    const uint16_t u = ch == 45 ? 173 : uint16_t(ch);
    if (v->ewInsert)
        xInsert(v, u, 1, 0);
    else
        xReplace(v, u, 1, 0);
    xPaintLine(v, caret_row(v));
    xParentPosNotify(v);
    xUpdateWish(v);
}

// Only the yes or no matters, so the block that the lookup builds is thrown away at once. A key
// that is not in the table is offered to the macros.
bool TestKeyCommand(_EditTextClass* v, UINT vk)
{
    const int flags = (key_down(VK_CONTROL) ? 2 : 0) | (key_down(VK_MENU) ? 1 : 0) | (key_down(VK_SHIFT) ? 4 : 0);
    _VtxBlock b{};
    const int found = TestEditorKeycodes(vk, flags, &b);
    BlockDelete(&b);
    if (!found)
        InsertMacroKey(v->hcParent, WinToNkcc(vk, flags));
    return found != 0;
}

// ---- Mouse ----

void repaint_lines(_EditTextClass* v, int32_t a, int32_t b)
{
    const int lh = v->hcLineHeight;
    RECT rc{0, (std::min(a, b) - v->ebLine) * lh, xGetScreenWidth(v), (std::max(a, b) - v->ebLine + 1) * lh};
    InvalidateRect(v->hcPaint, &rc, FALSE);
}

// Starts one of three things: a press inside the block drags it (bit 8), Shift extends the block
// from the old caret, and any other press sets a new anchor. With no block marked, bit 16 also
// holds selecting back until the mouse has really moved. Bit 1 means that the left button is down.
void LButtonDown(_EditTextClass* v, int x, int y)
{
    // Must come first: gaining focus puts the caret back to its saved place, which would undo the
    // position set from the click.
    SetFocus(v->hcPaint);
    x += GetScrollPos(v->hcPaint, SB_HORZ);
    const bool shift = key_down(VK_SHIFT);
    const int32_t oldLine = v->ebCursor.ebLY;
    if (marked(v) && !shift) {
        xSetXY(v, x, y, 0);
        const int32_t lo = block_min(v);
        if (caret(v) >= lo && caret(v) < lo + xGetBlockSize(v)) {
            v->ewCursor = SetCursor(LoadCursorA(ZqInstance, "MoveCursor"));
            v->ewButDown |= 8;
        } else {
            unmark(v);
            xSetStart(v, caret(v));
        }
    } else if (shift) {
        // The anchor is the caret before the click, so this has to run before xSetXY.
        extend(v, caret(v));
        xSetXY(v, x, y, 0);
        xSetEnd(v, caret(v));
        repaint_lines(v, oldLine, v->ebCursor.ebLY);
    } else {
        xSetXY(v, x, y, 0);
        v->ebStart = v->ebEnd = caret(v);
        v->ewSaveX = x;
        v->ewSaveY = y;
        v->ewButDown |= 16;
    }
    xUpdateWish(v);
    xParentPosNotify(v);
    // With the mouse captured, moves outside the window still arrive, which MouseMove needs to
    // scroll.
    SetCapture(v->hcPaint);
    v->ewButDown |= 1;
}

// Inside the window the caret follows the mouse and a left drag extends the block. Outside, the
// view scrolls towards the mouse. While a marked block is being dragged, bit 8, the caret moves
// but the block's ends stay.
void MouseMove(_EditTextClass* v, int x, int y)
{
    const bool left = v->ewButDown & 1;
    const bool right = (v->ewButDown & 2) && !ZqOptions.eoPopUp;
    if (!left && !right)
        return;
    RECT rc;
    GetClientRect(v->hcPaint, &rc);
    const int hs = GetScrollPos(v->hcPaint, SB_HORZ);
    if (x >= 0 && y >= 0 && x < rc.right && y < rc.bottom) {
        // A shaky click is not a selection: 7 pixels across and 4 down is still ignored, 8 across
        // or 5 down begins the drag. ewSaveX includes the scroll position, hence hs. Once passed,
        // bit 16 is cleared and small moves count as well.
        if ((v->ewButDown & 16) && std::abs(x + hs - v->ewSaveX) < 8 && std::abs(y - v->ewSaveY) < 5)
            return;
        v->ewButDown &= ~16;
        const int32_t oldLine = v->ebCursor.ebLY;
        const int on = xSetXY(v, x + hs, y, 0);
        xUpdateWish(v);
        xParentPosNotify(v);
        if (left && !(v->ewButDown & 8) && !(caret(v) == block_min(v) && on == 0)) {
            xSetEnd(v, caret(v));
            v->ebBlockFlag |= 1;
            repaint_lines(v, oldLine, v->ebCursor.ebLY);
            repaint(v);
        }
        return;
    }
    int moved = 0;
    if (x < 0)
        moved |= xCorrectScrollHorz(v, -50);
    else if (x >= rc.right)
        moved |= xCorrectScrollHorz(v, 50);
    if (y < 0)
        moved |= xScrollUp(v);
    else if (y >= rc.bottom)
        moved |= xScrollDown(v);
    if (moved) {
        // Holds the point inside the window, so the caret lands on the edge being scrolled to. The
        // inner max keeps the upper bound from falling below 0 in an empty client area, which
        // std::clamp does not allow.
        const int cx = std::clamp(x, 0, std::max(0, int(rc.right) - 1));
        const int cy = std::clamp(y, 0, std::max(0, int(rc.bottom) - 1));
        xSetXY(v, cx + GetScrollPos(v->hcPaint, SB_HORZ), cy, 0);
        if (left && !(v->ewButDown & 8)) {
            xSetEnd(v, caret(v));
            v->ebBlockFlag |= 1;
        }
        repaint(v);
        // Keeps the scrolling going while the mouse rests outside. It stops when nothing more can
        // scroll, the button is released or the mouse comes back in.
        PostMessageA(v->hcPaint, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
}

void LButtonUp(_EditTextClass* v)
{
    // The second press of a double click arrives as its own message and does not set bit 1, so its
    // release ends here.
    if (!(v->ewButDown & 1))
        return;
    v->ewButDown &= ~(1 | 16);
    ReleaseCapture();
    if (v->ewButDown & 8) {
        v->ewButDown &= ~8;
        SetCursor(v->ewCursor);
        // Ctrl is read at release, not at the press, to choose between copying and moving.
        MoveBlockEvent(v, key_down(VK_CONTROL));
    }
}

// On a printable character this marks the word, on a control code it opens the code's dialog, and
// on a space or past the end it only places the caret.
void DoubleClick(_EditTextClass* v, int x, int y)
{
    if (y >= xGetPageHeight(v) * v->hcLineHeight)
        return;
    xSetXY(v, x + GetScrollPos(v->hcPaint, SB_HORZ), y, 0);
    int32_t k = 0;
    const int32_t c = xGetElement(v, caret(v), &k);
    // Codes 3 and 27 count as part of a word, so a word containing them is marked whole.
    auto word = [](int32_t u) { return u >= 33 || u == 3 || u == 27; };
    if (c > 32) {
        int32_t start = caret(v), end = caret(v);
        for (int32_t e = xGetElementBefore(v, start, &k); e >= 0 && word(e); e = xGetElementBefore(v, start, &k))
            start -= k;
        // last is the start of the final element, because the block includes the element at its
        // end; end runs one past it. For "an ox" with one position per character, a click on n
        // gives start 0, last 1 and end 2.
        int32_t last = end;
        for (int32_t e = xGetElement(v, end, &k); e >= 0 && word(e); e = xGetElement(v, end, &k)) {
            last = end;
            end += k;
        }
        // A following space joins the block: in "an ox" the element at 2 is a space, so last
        // becomes 2.
        if (xGetElement(v, end, &k) == 32)
            last = end;
        v->ebStart = start;
        v->ebEnd = last;
        mark(v);
    } else if (c >= 0 && c < 32) {
        // A code opens in its dialog; confirmed, the edited code takes its place.
        _VtxBlock code{};
        const int32_t at = caret(v);
        int32_t style = -1;
        xFindPrevStyleInstance(v, at, &style);
        xGetElement(v, at, &k);
        // Marks the single code just long enough for xGetBlock to copy it; the flag is cleared
        // again before the dialog opens.
        v->ebStart = v->ebEnd = at;
        v->ebBlockFlag |= 1;
        const int got = xGetBlock(v, &code);
        v->ebBlockFlag &= ~1;
        if (got && EditControlCode(v->hcPaint, &code, style, v->hcParent)) {
            // k is the size of the old code, which the edited one need not share.
            xDeleteMem(v, at, k, UNDO_GROUP);
            xInsertMem(v, &code, 0, 0);
            repaint(v);
        }
        BlockDelete(&code);
    }
    xUpdateWish(v);
    xParentPosNotify(v);
}

// With eoPopUp off, the right button drags the caret and scrolls. With it on, a menu opens, for
// the block if one is marked, otherwise for inserting at the clicked spot.
void RButtonDown(_EditTextClass* v, int x, int y)
{
    SetFocus(v->hcPaint);
    v->ewButDown |= 2;
    if (!ZqOptions.eoPopUp) {
        unmark(v);
        SetCapture(v->hcPaint);
        return;
    }
    if (!marked(v)) {
        xSetXY(v, x + GetScrollPos(v->hcPaint, SB_HORZ), y, 0);
        xUpdateWish(v);
        xParentPosNotify(v);
    }
    HMENU menu = LoadMenuA(ZqInstance, marked(v) ? "BlockPopUp" : "InsertCodePopUp");
    if (!menu)
        return;
    HMENU sub = GetSubMenu(menu, 0);
    const bool clip = IsClipboardFormatAvailable(wVtxTextFormat) || IsClipboardFormatAvailable(CF_TEXT);
    // 309 is the id that WM_COMMAND turns into a paste, so it is enabled only if the clipboard
    // holds a format that can be pasted.
    EnableMenuItem(sub, 309, MF_BYCOMMAND | (clip ? MF_ENABLED : MF_GRAYED));
    if (HMENU macros = GetSubMenu(sub, 1))
        InitMacroMenu(macros);
    POINT pt{x, y};
    // TrackPopupMenu takes screen coordinates, while mouse messages carry client ones.
    ClientToScreen(v->hcPaint, &pt);
    TrackPopupMenu(sub, TPM_RIGHTBUTTON, pt.x, pt.y, 0, v->hcPaint, nullptr);
    DestroyMenu(menu);
}

void RButtonUp(_EditTextClass* v)
{
    v->ewButDown &= ~2;
    // The capture was taken only in this mode.
    if (!ZqOptions.eoPopUp)
        ReleaseCapture();
}

// ---- Scroll bars and focus ----

void VScroll(_EditTextClass* v, int code, int thumb)
{
    SetFocus(v->hcPaint);
    const int page = xGetPageHeight(v);
    switch (code) {
    case SB_LINEUP: xScrollUp(v); break;
    case SB_LINEDOWN: xScrollDown(v); break;
    case SB_PAGEUP: xScrollToLine(v, std::max(0, v->ebLine - page + 1)); break;
    case SB_PAGEDOWN: xScrollToLine(v, v->ebLine + page - 1); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: xScrollToLine(v, thumb); break;
    case SB_TOP: xScrollToLine(v, 0); break;
    case SB_BOTTOM: xScrollToLine(v, 4095); break;
    default: break;
    }
    xShowCaret(v);
}

void HScroll(_EditTextClass* v, int code, int thumb)
{
    SetFocus(v->hcPaint);
    switch (code) {
    case SB_LINELEFT: xCorrectScrollHorz(v, -1); break;
    case SB_LINERIGHT: xCorrectScrollHorz(v, 1); break;
    case SB_PAGELEFT: xCorrectScrollHorz(v, -50); break;
    case SB_PAGERIGHT: xCorrectScrollHorz(v, 50); break;
    case SB_THUMBPOSITION:
    // xCorrectScrollHorz takes a distance, not a position: with the bar at 100 and the thumb at
    // 130 it gets 30.
    case SB_THUMBTRACK: xCorrectScrollHorz(v, thumb - GetScrollPos(v->hcPaint, SB_HORZ)); break;
    default: break;
    }
}

// Undoes KillFocusEvent: slot 1 holds the top offset and slot 0 the caret, and a negative value
// means that nothing was saved. A position left in lSetCursorPos by set_cursor wins over the saved
// caret and is used once.
void SetFocusEvent(_EditTextClass* v)
{
    CreateCaret(v->hcPaint, nullptr, 2, v->hcLineHeight);
    const int32_t first = xResetPos(v, 1);
    const int32_t saved = xResetPos(v, 0);
    v->ebOffset = std::max(0, first);
    xUpdateScrollSettings(v);
    const int32_t pending = lSetCursorPos;
    xSetPos(v, pending >= 0 ? pending : saved >= 0 ? saved : caret(v), 0);
    repaint(v);
    if (v->hcParent)
        SendMessageA(v->hcParent, TWM_SETACTIVEVIEW, 0, reinterpret_cast<LPARAM>(v->hcPaint));
    if (pending >= 0) {
        xUpdateScroll(v);
        lSetCursorPos = -1;
    }
    xShowCaret(v);
    // A newly created system caret is hidden until it is shown.
    ShowCaret(v->hcPaint);
}

// The system caret is shared by the windows of a thread, so it is given up here and made anew on
// focus. The flush comes before the positions are saved.
void KillFocusEvent(_EditTextClass* v, HWND to)
{
    xFlushBuffer(v);
    DestroyCaret();
    xSavePos(v, 0, caret(v));
    xSavePos(v, 1, v->ebOffset);
    const LONG_PTR style = GetWindowLongA(v->hcPaint, GWL_STYLE);
    // With style bit 1 set, focus that goes to a sibling which is not itself a view is taken
    // straight back.
    if ((style & 1) && to && v->hcParent && !SendMessageA(v->hcParent, TWM_ISVIEW, 0, reinterpret_cast<LPARAM>(to)) &&
        SendMessageA(v->hcParent, TWM_ISSIBLING, 0, reinterpret_cast<LPARAM>(to)))
        SetFocus(v->hcPaint);
}

void ReformatBuffer(_EditTextClass* v)
{
    if (!v->hcParent)
        return;
    // The caret is kept as a text offset, since reformatting can change which line and column it
    // is on.
    const int32_t at = caret(v);
    SendMessageA(v->hcParent, TWM_REFORMAT, reinterpret_cast<WPARAM>(v->hcDC), xGetScreenWidth(v));
    xUpdateScrollSettings(v);
    xSetPos(v, at, 0);
    repaint(v);
    xUpdateScroll(v);
}

void set_cursor(_EditTextClass* v, int32_t offset)
{
    // Without focus the position only waits in lSetCursorPos, because SetFocusEvent would
    // overwrite a caret set now.
    if (GetFocus() != v->hcPaint) {
        lSetCursorPos = offset;
        return;
    }
    xGetBuffer(v);
    xFlushBuffer(v);
    xSetPos(v, offset, 0);
    xScrollToLine(v, std::max(0, v->ebCursor.ebLY - 3));
    xSetPos(v, offset, 0);
    xUpdateWish(v);
}

LRESULT view_message(_EditTextClass* v, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case VWM_FLUSH: xFlushBuffer(v); return 0;
    case VWM_RESET: xReset(v); repaint(v); return 0;
    case VWM_SETPARENT:
        v->hcParent = reinterpret_cast<HWND>(lp);
        repaint(v);
        return 0;
    case VWM_SHOWCURSOR: xUpdateScroll(v); return 0;
    case VWM_REFORMAT: ReformatBuffer(v); return 0;
    case VWM_SEARCH:
    case VWM_REPLACE: {
        _SearchData& sd = msg == VWM_SEARCH ? v->ewSearch : v->ewReplace;
        // A marked block becomes the text to search for; otherwise the previous text stays.
        if (marked(v))
            xGetBlock(v, &sd.sdText);
        sd.hText = v->hcParent;
        return msg == VWM_SEARCH ? RunSearch(GetParent(hwnd), hwnd, 1) : RunReplace(GetParent(hwnd), hwnd, 1);
    }
    case VWM_REPEATSEARCH:
        return v->ewSearchMode == 1 ? RunSearch(GetParent(hwnd), hwnd, 0) : RunReplace(GetParent(hwnd), hwnd, 0);
    case VWM_INSERTBLOCK: return insert_event(v, reinterpret_cast<_VtxBlock*>(lp), int(wp));
    // wp chooses the place: 0 is the start of the text, 2 the end, and other values the caret.
    case VWM_INSERTBLOCKAT:
        if (wp == 0)
            xSetPos(v, 0, 0);
        else if (wp == 2)
            xSetPos(v, text_size(v), 0);
        return insert_event(v, reinterpret_cast<_VtxBlock*>(lp), 0);
    case VWM_INSERTSTYLE: insert_code(v, 8); return 0;
    case VWM_INSERTRULER: insert_code(v, 12); return 0;
    case VWM_INSERTCODE: {
        const int code = RunSelectCodeDialog(hwnd);
        if (code >= 0 && code < 32)
            insert_code(v, code);
        return 0;
    }
    // Start and end can be set in either order. The first one also puts the other end at the
    // caret, so the block is complete from the beginning.
    case VWM_BLOCKSTART:
        if (!marked(v)) {
            v->ebEnd = caret(v);
            v->ebBlockFlag |= 1;
        }
        xSetStart(v, caret(v));
        repaint(v);
        return 0;
    case VWM_BLOCKEND:
        if (!marked(v)) {
            v->ebStart = caret(v);
            v->ebBlockFlag |= 1;
        }
        xSetEnd(v, caret(v));
        repaint(v);
        return 0;
    case VWM_COPYBLOCK: return marked(v) ? copy_block(v) : 0;
    case VWM_PASTE: return paste(v);
    case VWM_DELETEBLOCK: return delete_block(v, uint16_t(wp));
    case VWM_CUTBLOCK:
        // Only what reached the clipboard leaves the text.
        if (!marked(v) || !copy_block(v))
            return 0;
        delete_block(v, uint16_t(wp));
        return 1;
    case VWM_MOVEBLOCK: return MoveBlockEvent(v, false);
    case VWM_UPPERCASE:
    case VWM_LOWERCASE: {
        const int32_t at = caret(v);
        if (msg == VWM_UPPERCASE ? xConvertBlockToUpper(v) : xConvertBlockToLower(v)) {
            xSetPos(v, at, 0);
            repaint(v);
        }
        return 0;
    }
    case VWM_PROTECTBLOCK: return 0;
    // lp must point to room for four int32_t: caret column, caret line, top of the vertical scroll
    // range and first visible line. Column and lines are counted from 1.
    case VWM_GETCURSORINFO: {
        // Whole numbers: a text may run past line 65,535.
        auto* w = reinterpret_cast<int32_t*>(lp);
        int lo = 0, hi = 0;
        GetScrollRange(hwnd, SB_VERT, &lo, &hi);
        w[0] = v->ebCursor.ebCX + 1;
        w[1] = v->ebCursor.ebLY + 1;
        w[2] = hi;
        w[3] = v->ebLine + 1;
        return 0;
    }
    case VWM_GOTOLINE: {
        const int line = int(wp);
        if (line < 0) {
            const int n = GotoLineDialog(ZqInstance, hwnd);
            // The chosen line comes back as the same message. As n is not negative, the dialog
            // does not open again.
            if (n >= 0)
                PostMessageA(hwnd, VWM_GOTOLINE, WPARAM(n), 0);
            return 0;
        }
        xFlushBuffer(v);
        // Callers count lines from 1, the owner from 0.
        const int32_t pos = v->hcParent ? int32_t(SendMessageA(v->hcParent, TWM_GETLINEPOS, 0, line - 1)) : 0;
        xSetPos(v, pos, 0);
        after_move(v);
        return 0;
    }
    case VWM_SETFONT: {
        HFONT f = lp ? reinterpret_cast<HFONT>(lp) : SelectFontDialog(hwnd);
        if (!f)
            return 0;
        xSetFont(v, f);
        // The system caret is as tall as a line, so a new font needs a new caret, but only while
        // this view has the focus and therefore the caret.
        if (GetFocus() == hwnd) {
            DestroyCaret();
            CreateCaret(hwnd, nullptr, 2, v->hcLineHeight);
            ShowCaret(hwnd);
        }
        xSetPos(v, caret(v), 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case VWM_SETBOOKMARK:
        xFlushBuffer(v);
        return v->hcParent ? SendMessageA(v->hcParent, TWM_SETBOOKMARK, 0, caret(v)) : 0;
    case VWM_GOTOBOOKMARK:
        // Runs in two steps: with wp set the owner is asked, and its answer is posted back with wp
        // 0 and the offset in lp. A negative offset only removes the mark.
        if (wp) {
            xFlushBuffer(v);
            const LRESULT r = v->hcParent ? SendMessageA(v->hcParent, TWM_GOTOBOOKMARK, 0, 0) : -1;
            PostMessageA(hwnd, VWM_GOTOBOOKMARK, 0, r);
            return 0;
        }
        unmark(v);
        if (int32_t(lp) >= 0) {
            xSetPos(v, int32_t(lp), 0);
            after_move(v);
        }
        return 0;
    case VWM_UNDO:
        xUndoView(v);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case VWM_GETLINEHEIGHT: return v->hcLineHeight;
    case VWM_SHOWOFFSET: {
        xFlushBuffer(v);
        _LineData ld{int32_t(lp), 0};
        if (v->hcParent)
            SendMessageA(v->hcParent, TWM_GETNEARESTLINE, 0, reinterpret_cast<LPARAM>(&ld));
        xScrollToLine(v, ld.lLine);
        xSetPos(v, int32_t(lp), 0);
        xUpdateScroll(v);
        return 0;
    }
    case VWM_SETCURSOR: set_cursor(v, int32_t(lp)); return 0;
    case VWM_GETBLOCK: return xGetBlock(v, reinterpret_cast<_VtxBlock*>(lp));
    case VWM_SELECTALL:
        v->ebStart = 0;
        v->ebEnd = text_size(v);
        mark(v);
        return 0;
    case VWM_HASBLOCK: return v->ebBlockFlag & 1;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT EditorWindowProc(_EditTextClass* v, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Signed, because a captured mouse can be left of or above the window: a low word of 0xFFFB is
    // x = -5, not 65531.
    const int x = short(LOWORD(lp)), y = short(HIWORD(lp));
    switch (msg) {
    case WM_SIZE: return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also validates the area; without it Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        PaintLinesLo(v, dc, &ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFOCUS: SetFocusEvent(v); return 0;
    case WM_KILLFOCUS: KillFocusEvent(v, reinterpret_cast<HWND>(wp)); return 0;
    case WM_KEYDOWN:
        KeybdEvent(v, UINT(wp), true);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CHAR:
        CharEvent(v, UINT(wp) & 0xFF);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SYSKEYUP: return TestKeyCommand(v, UINT(wp)) ? 0 : DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SYSCHAR:
        KeybdEvent(v, UINT(wp), false);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_COMMAND: {
        // The macro menu gets the id first. Of the rest, the small ids are the control codes
        // themselves and go to insert_code unchanged, 8 and 12 by way of their commands.
        const UINT id = LOWORD(wp);
        if (HandleMacroMenuEvent(v->hcParent, id))
            return 0;
        switch (id) {
        case 307: SendMessageA(hwnd, VWM_COPYBLOCK, 0, 0); return 0;
        case 308: SendMessageA(hwnd, VWM_CUTBLOCK, 0, 0); return 0;
        case 309: SendMessageA(hwnd, VWM_PASTE, 0, 0); return 0;
        case 311: SendMessageA(hwnd, VWM_DELETEBLOCK, 0, 0); return 0;
        case 313: SendMessageA(hwnd, VWM_UPPERCASE, 0, 0); return 0;
        case 314: SendMessageA(hwnd, VWM_LOWERCASE, 0, 0); return 0;
        case 8: SendMessageA(hwnd, VWM_INSERTSTYLE, 0, 0); return 0;
        case 12: SendMessageA(hwnd, VWM_INSERTRULER, 0, 0); return 0;
        case 1: case 2: case 6: case 7: case 11: case 14: case 15: case 17: case 18: case 19: case 20: case 21:
        case 22: case 24: case 26: case 30:
            insert_code(v, int(id));
            return 0;
        }
        return 0;
    }
    case WM_VSCROLL: VScroll(v, LOWORD(wp), short(HIWORD(wp))); return 0;
    case WM_HSCROLL: HScroll(v, LOWORD(wp), short(HIWORD(wp))); return 0;
    case WM_MOUSEMOVE: MouseMove(v, x, y); return 0;
    case WM_LBUTTONDOWN: LButtonDown(v, x, y); return 0;
    case WM_LBUTTONUP: LButtonUp(v); return 0;
    case WM_LBUTTONDBLCLK: DoubleClick(v, x, y); return 0;
    case WM_RBUTTONDOWN: RButtonDown(v, x, y); return 0;
    case WM_RBUTTONUP: RButtonUp(v); return 0;
    }
    // The range check relies on VWM_FLUSH being the lowest and VWM_HASBLOCK the highest number. A
    // command numbered outside them would not reach view_message.
    if (msg >= VWM_FLUSH && msg <= VWM_HASBLOCK)
        return view_message(v, hwnd, msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

// The pointer sits at offset 0 of the window's extra bytes, so the window class must reserve room
// for it. It is null before WM_CREATE and again after WM_DESTROY.
_EditTextClass* GetEditTextClass(HWND view) { return reinterpret_cast<_EditTextClass*>(GetWindowLongA(view, 0)); }

LRESULT CALLBACK VtxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    _EditTextClass* v = GetEditTextClass(hwnd);
    switch (msg) {
    case WM_CREATE: {
        // Zero filling matters: blocks, font, flags and mouse state all start out empty.
        v = static_cast<_EditTextClass*>(std::calloc(1, sizeof(_EditTextClass)));
        // Returning -1 makes the window's creation fail. The WM_DESTROY that follows then finds no
        // view to release.
        if (!v)
            return -1;
        // Stored before the setup runs, so messages sent to the window during it already find
        // their view.
        SetWindowLongA(hwnd, 0, reinterpret_cast<LONG_PTR>(v));
        EditTextClassCreate(v, hwnd);
        return 0;
    }
    case WM_DESTROY:
        if (v) {
            // Cleared before the memory goes, so later messages such as WM_NCDESTROY take the
            // default path instead of using a freed view.
            SetWindowLongA(hwnd, 0, 0);
            BlockDelete(&v->ewSearch.sdText);
            BlockDelete(&v->ewSearch.sdReplace);
            BlockDelete(&v->ewReplace.sdText);
            BlockDelete(&v->ewReplace.sdReplace);
            BlockDelete(&v->ewDrag);
            BlockDelete(&v->ebData);
            if (v->hcFont)
                DeleteObject(v->hcFont);
            std::free(v);
        }
        return 0;
    // In a dialog, Tab and the arrow keys would otherwise move between controls and never reach
    // KeybdEvent.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    }
    if (!v)
        return DefWindowProcA(hwnd, msg, wp, lp);
    return EditorWindowProc(v, hwnd, msg, wp, lp);
}

// ---- Keys ----

uint16_t WinToNkcc(UINT key, int flags)
{
    uint16_t code = uint16_t(key);
    if (key == 0x0D)
        code = 0x800D;
    else if (key >= 0x70 && key <= 0x79)
        code = uint16_t(0x8010 + (key - 0x70));
    else if (key == 0x1B)
        code = 0x801B;
    else if (key >= 0x60 && key <= 0x69)
        code = uint16_t(0x2030 + (key - 0x60));
    else if (key == 0xBC)
        code = 0x2C;
    else if (key == 0xBE)
        code = 0x2E;
    else if (key == 0xBD)
        code = 0x2D;
    else if (key == 0xBF)
        code = 0x27;
    else if (key == 0xBA)
        code = 0xFFA8;
    else if (key == 0xBB)
        code = 0x2B;
    else if (key == 0xDC)
        code = 0xFFBD;
    if (flags & 2)
        code |= 0x8400;
    if (flags & 1)
        code |= 0x8800;
    if (flags & 4)
        code |= 0x0300;
    return code;
}

// Returns 0 and leaves block alone if no table entry matches; otherwise the matching code is
// copied into block, which the caller must release with BlockDelete.
int TestEditorKeycodes(UINT key, int flags, _VtxBlock* block)
{
    const uint16_t k = WinToNkcc(key, flags);
    const MMPB* mm = set_mmpb();
    auto is = [&](int entry) { return uint16_t(mm->fkey[entry]) == k; };
    enum { None, Word, Space24 } kind = None;
    uint16_t word = 0;
    int32_t width = 0;
    // Later rows win.
    if (is(0))
        kind = Word, word = 3;
    for (int q = 0; q < 4; ++q)
        if (is(6 + q))
            kind = Word, word = mm->quote[q];
    if (is(10))
        kind = Word, word = 5;
    static const int32_t kWidths[] = {100000, 50000, 33333, 25000, 3125};
    for (int q = 0; q < 5; ++q)
        if (is(11 + q))
            kind = Space24, width = kWidths[q];
    if (is(17))
        kind = Word, word = 27;
    if (is(18))
        kind = Word, word = 23;
    if (is(19))
        kind = Word, word = 10;
    if (is(20))
        kind = Word, word = 29;
    if (kind == None)
        return 0;
    if (kind == Word)
        return CopyPtrToBlock(block, &word, 2);
    // The width takes two 16-bit words, low one first: 100000 is 0x186A0, stored as 0x86A0 and 1.
    // Code 24 stands at both ends, which makes 10 bytes in all.
    const uint16_t code[5] = {24, 0, uint16_t(uint32_t(width)), uint16_t(uint32_t(width) >> 16), 24};
    return CopyPtrToBlock(block, code, sizeof code);
}
