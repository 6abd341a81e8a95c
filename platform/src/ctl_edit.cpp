// The "EDIT" control: single-line fields that scroll sideways and multi-line fields that wrap
// (or scroll sideways with ES_AUTOHSCROLL) and scroll up and down; selection by keyboard and
// mouse, clipboard, one step of undo, read-only, password, number-only and case styles, a limit,
// and the EN_ notifications. The text is the window text; lines end with "\r\n".
#include <algorithm>
#include <cstring>

#include "ctl_internal.h"
#include "vxwin/clipboard.h"
#include "vxwin/memory.h"
#include "vxwin/strings.h"

namespace vxwin::ctl {
namespace {

// Holds a field's text in the window itself and all other state in one Edit record, and turns
// window messages into changes of the two. Keys pass through key_down and char_typed, mouse points
// through point_pos; both end in set_sel, which moves the selection, or replace_sel, which changes
// the text. Positions are byte offsets into the text, and e.lines caches the rows they fall in, so
// lay_out must run after a change of text, width, font or password character and before anything
// that turns positions into points. refresh then scrolls the caret into view, invalidates the
// window and moves the system caret.
constexpr int kDefaultLimit = 0x7FFFFFFE;

// One displayed row as a range of the text. "ab\r\ncd" gives {0,2} and {4,2}; rows split by
// wrapping have no gap between them, since no break is skipped there.
struct Line {
    int start = 0, length = 0;  // without the line break
};

// Per-window state, made by state_for at WM_NCCREATE and deleted by detach at WM_NCDESTROY.
struct Edit {
    // The anchor stays while the caret moves, so either may be the larger; equal values mean that
    // nothing is selected. Code that needs the range in order takes sel_min and sel_max.
    int anchor = 0, caret = 0;  // the selection runs between them
    int limit = kDefaultLimit;
    bool modified = false;
    // The whole text as it was, not a difference, together with the selection that belongs to it.
    std::string undo_text;
    int undo_anchor = 0, undo_caret = 0;
    bool can_undo = false;
    HFONT font = nullptr;
    int line_height = 13;
    int xoffset = 0;   // pixels scrolled sideways
    int top_line = 0;  // multi-line: the first visible line
    bool focus = false;
    bool selecting = false;  // the mouse drags a selection
    // 0 shows the text itself; any other value is drawn in place of each byte.
    char password = 0;
    int margin_left = 1, margin_right = 1;
    // Holds at least one row once lay_out has run, even for an empty text. Code that indexes it
    // with line_of relies on that.
    std::vector<Line> lines;
};

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
bool multiline(HWND h) { return (style_of(h) & ES_MULTILINE) != 0; }
// A reference to the window's own string. Writing through it sends no WM_SETTEXT, so the writer
// must call lay_out and refresh itself.
std::string& text_of(HWND h) { return win::window_from_handle(h)->text; }
int text_len(HWND h) { return static_cast<int>(text_of(h).size()); }

int sel_min(const Edit& e) { return std::min(e.anchor, e.caret); }
int sel_max(const Edit& e) { return std::max(e.anchor, e.caret); }

// The text as shown (password characters in place of letters).
std::string shown(HWND h, const Edit& e, int start, int len) {
    // One mask character per byte keeps offsets the same in the masked and the real text, so
    // measuring and hit testing need no special case.
    if (e.password) return std::string(static_cast<size_t>(len), e.password);
    return text_of(h).substr(static_cast<size_t>(start), static_cast<size_t>(len));
}

// The area the text is laid out in, in client coordinates: the client area less the side margins,
// and for single-line fields one row high.
RECT format_rect(HWND h, const Edit& e) {
    RECT r;
    GetClientRect(h, &r);
    r.left += e.margin_left;
    r.right -= e.margin_right;
    if (!multiline(h)) {
        const int hgt = r.bottom - r.top;
        // Centres the row: a client height of 21 with a line height of 13 gives top 4 and bottom
        // 17. A font taller than the field starts at 0 and runs past the bottom.
        r.top = std::max<LONG>(0, (hgt - e.line_height) / 2);
        r.bottom = r.top + e.line_height;
    }
    // Margins wider than the field give a width of 0, never a negative one; lay_out does not wrap
    // at 0.
    if (r.right < r.left) r.right = r.left;
    return r;
}

// A window DC with the field's font selected, for measuring outside WM_PAINT. The members are
// initialised in the order they are declared, so dc has to stay before old, which is made from it.
// The old font goes back in before the DC is released.
struct Dc {
    HWND h;
    HDC dc;
    HGDIOBJ old;
    Dc(HWND hwnd, HFONT font) : h(hwnd), dc(GetDC(hwnd)), old(SelectObject(dc, font)) {}
    ~Dc() {
        SelectObject(dc, old);
        ReleaseDC(h, dc);
    }
};

int width_of(HDC dc, const std::string& s) {
    if (s.empty()) return 0;
    // The low word of the result is the width, the high word the height. No tab stops are passed,
    // so tabs expand to the default spacing.
    return LOWORD(GetTabbedTextExtentA(dc, s.c_str(), static_cast<int>(s.size()), 0, nullptr));
}

// Lines: at the breaks, and for wrapping multi-line fields also at the width.
void lay_out(HWND h, Edit& e) {
    const std::string& t = text_of(h);
    e.lines.clear();
    // A single-line field is always one row over the whole text, so the row lookups work for both
    // kinds.
    if (!multiline(h)) {
        e.lines.push_back({0, static_cast<int>(t.size())});
        return;
    }
    const bool wrap = !(style_of(h) & ES_AUTOHSCROLL);
    const RECT fr = format_rect(h, e);
    const int width = fr.right - fr.left;
    Dc dc(h, font_or_default(e.font));
    size_t pos = 0;
    for (;;) {
        // Only the pair "\r\n" ends a line. A text that ends with a break gets an empty last row:
        // "ab\r\n" gives {0,2} and {4,0}, which is where the caret stands after Enter.
        size_t end = t.find("\r\n", pos);
        const bool last = end == std::string::npos;
        if (last) end = t.size();
        int start = static_cast<int>(pos);
        const int stop = static_cast<int>(end);
        // Each pass cuts one row off the front until the rest fits. Offsets within the text, not
        // copies, are moved along.
        while (wrap && width > 0 && start < stop &&
               width_of(dc.dc, shown(h, e, start, stop - start)) > width) {
            // The longest run that fits, broken after a blank where there is one.
            int fit = start + 1;
            // Binary search for the end of the row. fit holds the furthest end found to fit and
            // starts one character on, so a row takes at least one character and the loop ends
            // even where a single character is wider than the field.
            int lo = start + 1, hi = stop;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (width_of(dc.dc, shown(h, e, start, mid - start)) <= width) fit = mid, lo = mid + 1;
                else hi = mid - 1;
            }
            // Walks back from fit to just after a blank, which stays on the upper row. For "hello
            // world" with fit 8 the blank is at 5, so brk is 6 and the rows are "hello " and
            // "world". With no blank the word is cut at fit.
            int brk = fit;
            for (int i = fit; i > start; --i)
                if (t[static_cast<size_t>(i - 1)] == ' ') {
                    brk = i;
                    break;
                }
            e.lines.push_back({start, brk - start});
            start = brk;
        }
        e.lines.push_back({start, stop - start});
        if (last) break;
        pos = end + 2;
    }
}

// Searches from the back, so a position where one row wraps into the next belongs to the later
// row: with rows {0,6} and {6,5}, position 6 is in row 1. A position just before a line break
// stays in the row that the break ends.
int line_of(const Edit& e, int pos) {
    for (size_t i = e.lines.size(); i-- > 0;)
        if (pos >= e.lines[i].start) return static_cast<int>(i);
    return 0;
}

int visible_lines(HWND h, const Edit& e) {
    const RECT fr = format_rect(h, e);
    // Counts whole rows only, and at least 1, so that paging moves even in a field lower than one
    // row.
    return std::max(1, static_cast<int>(fr.bottom - fr.top) / std::max(1, e.line_height));
}

// The point of a character position in client coordinates.
POINT pos_point(HWND h, Edit& e, int pos) {
    // The result is relative to the current scrolling and may lie outside the field: a row above
    // top_line gives a y above the format rectangle.
    const RECT fr = format_rect(h, e);
    const int li = line_of(e, pos);
    const Line& l = e.lines[static_cast<size_t>(li)];
    Dc dc(h, font_or_default(e.font));
    const int x = width_of(dc.dc, shown(h, e, l.start, std::min(pos, l.start + l.length) - l.start));
    return {fr.left + x - e.xoffset, fr.top + (li - e.top_line) * e.line_height};
}

// The character position nearest a client point.
int point_pos(HWND h, Edit& e, POINT p) {
    const RECT fr = format_rect(h, e);
    int li = multiline(h) ? e.top_line + (p.y - fr.top) / std::max(1, e.line_height) : 0;
    // Integer division rounds toward zero, so a point 5 pixels above the top would still give the
    // top row. Taking the row before it lets a drag above the field scroll up, as set_sel then
    // brings the caret into view.
    if (p.y < fr.top && multiline(h)) li = e.top_line - 1;
    // Points beyond the first or last row take that row. The bounds need at least one row in
    // e.lines.
    li = std::clamp(li, 0, static_cast<int>(e.lines.size()) - 1);
    const Line& l = e.lines[static_cast<size_t>(li)];
    Dc dc(h, font_or_default(e.font));
    const int want = p.x - fr.left + e.xoffset;
    int best = l.start, prev = 0;
    for (int i = 1; i <= l.length; ++i) {
        const int x = width_of(dc.dc, shown(h, e, l.start, i));
        // A point belongs before a character while it is left of the character's middle. With
        // edges at 10 and 18 the middle is 14: 13 stays before the character, 14 goes after it.
        // Whole prefixes are measured, so tabs come out as they do from the start of the row.
        if (want < (prev + x) / 2) break;
        best = l.start + i;
        prev = x;
    }
    return best;
}

void update_scroll_bar(HWND h, Edit& e) {
    if (!(style_of(h) & WS_VSCROLL)) return;
    // The range ends at the last row and the page is the visible rows, which makes the furthest
    // position rows less page: 10 rows with 4 visible stop at 6, the same bound that WM_VSCROLL
    // uses.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(e.lines.size()) - 1),
                  static_cast<UINT>(visible_lines(h, e)), e.top_line, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Scrolls so that the caret shows.
void show_caret_pos(HWND h, Edit& e) {
    const RECT fr = format_rect(h, e);
    const int width = fr.right - fr.left;
    const int li = line_of(e, e.caret);
    if (multiline(h)) {
        const int n = visible_lines(h, e);
        // Scrolls by as little as shows the caret's row: with 4 rows visible, going down to row 9
        // makes row 6 the top one.
        if (li < e.top_line) e.top_line = li;
        if (li >= e.top_line + n) e.top_line = li - n + 1;
    }
    if (multiline(h) && !(style_of(h) & ES_AUTOHSCROLL)) {
        // Wrapped rows are cut to the width, so there is nothing to scroll sideways.
        e.xoffset = 0;
    } else {
        const Line& l = e.lines[static_cast<size_t>(li)];
        Dc dc(h, font_or_default(e.font));
        const int x = width_of(dc.dc, shown(h, e, l.start, e.caret - l.start));
        // Leaves a third of the width beyond the caret, so that the next few characters need no
        // scrolling. With a width of 90, a caret at 100 and no offset, the offset becomes 40 and
        // the caret shows at 60.
        if (x < e.xoffset) e.xoffset = std::max(0, x - width / 3);
        if (x > e.xoffset + width) e.xoffset = x - width + width / 3;
    }
    update_scroll_bar(h, e);
}

void place_caret(HWND h, Edit& e) {
    // The system caret is shared between windows, so it may be moved only while this field has the
    // focus.
    if (!e.focus) return;
    const POINT p = pos_point(h, e, e.caret);
    SetCaretPos(p.x, p.y);
}

// The scrolling comes first, because the caret's point depends on xoffset and top_line. The rows
// must be up to date before the call.
void refresh(HWND h, Edit& e) {
    show_caret_pos(h, e);
    InvalidateRect(h, nullptr, TRUE);
    place_caret(h, e);
}

// Sets both ends, clamped to the text, and redraws. It sends no notification, as the text stays
// the same.
void set_sel(HWND h, Edit& e, int anchor, int caret) {
    const int n = text_len(h);
    e.anchor = std::clamp(anchor, 0, n);
    e.caret = std::clamp(caret, 0, n);
    // Never inside a line break.
    const std::string& t = text_of(h);
    // An end between '\r' and '\n' moves back before the '\r': in "ab\r\ncd", 3 becomes 2.
    // show_caret_pos counts on this when it measures up to the caret.
    for (int* p : {&e.anchor, &e.caret})
        if (*p > 0 && *p < n && t[static_cast<size_t>(*p - 1)] == '\r' && t[static_cast<size_t>(*p)] == '\n') --*p;
    refresh(h, e);
}

// Must run before the text or the selection is changed. It overwrites the earlier copy, which is
// why there is a single step of undo.
void keep_undo(HWND h, Edit& e) {
    e.undo_text = text_of(h);
    e.undo_anchor = e.anchor;
    e.undo_caret = e.caret;
    e.can_undo = true;
}

// Puts s in place of the selection, as typing or pasting does; false when nothing fits.
bool replace_sel(HWND h, Edit& e, std::string s, bool undoable, bool notify) {
    const DWORD style = style_of(h);
    if (!multiline(h)) {
        // A single-line field takes the text up to the first break: "one\r\ntwo" puts in "one".
        const size_t br = s.find_first_of("\r\n");
        if (br != std::string::npos) s.resize(br);
    }
    if (style & ES_UPPERCASE) CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
    if (style & ES_LOWERCASE) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    std::string& t = text_of(h);
    const int a = sel_min(e), b = sel_max(e);
    // The selection is about to go, so its length counts as free: a limit of 10 with 8 characters,
    // 3 of them selected, leaves room for 5. The room can be negative, since WM_SETTEXT does not
    // apply the limit.
    const int room = e.limit - (static_cast<int>(t.size()) - (b - a));
    bool cut = false;
    if (static_cast<int>(s.size()) > room) {
        s.resize(static_cast<size_t>(std::max(0, room)));
        cut = true;
    }
    // Nothing to put in and nothing to take out. Text cut down to nothing still goes on when there
    // is a selection, and then deletes it.
    if (s.empty() && a == b) {
        if (cut && notify) notify_parent(h, EN_MAXTEXT);
        return false;
    }
    if (undoable) keep_undo(h, e);
    t.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), s);
    e.anchor = e.caret = a + static_cast<int>(s.size());
    e.modified = true;
    // The rows still describe the old text here, so they are rebuilt before refresh looks up the
    // caret.
    lay_out(h, e);
    refresh(h, e);
    // The notifications are sent, so the parent's handler runs inside these calls and may read the
    // text; the text, rows and caret are all complete by now.
    if (notify) {
        notify_parent(h, EN_UPDATE);
        notify_parent(h, EN_CHANGE);
        if (cut) notify_parent(h, EN_MAXTEXT);
    }
    return true;
}

void copy_sel(HWND h, Edit& e) {
    // A password field gives no text to the clipboard. With nothing selected the return comes
    // before EmptyClipboard, so what is on the clipboard stays.
    if (e.password || sel_min(e) == sel_max(e)) return;
    const std::string s = text_of(h).substr(static_cast<size_t>(sel_min(e)), static_cast<size_t>(sel_max(e) - sel_min(e)));
    if (!OpenClipboard(h)) return;
    EmptyClipboard();
    // The clipboard takes movable memory, and CF_TEXT ends with a null, hence the extra byte.
    // After SetClipboardData the block belongs to the system and must not be freed here.
    if (HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1)) {
        char* p = static_cast<char*>(GlobalLock(g));
        std::memcpy(p, s.c_str(), s.size() + 1);
        GlobalUnlock(g);
        SetClipboardData(CF_TEXT, g);
    }
    CloseClipboard();
}

void paste(HWND h, Edit& e) {
    if (style_of(h) & ES_READONLY) return;
    if (!OpenClipboard(h)) return;
    std::string s;
    if (HANDLE g = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(g));
        const size_t size = GlobalSize(g);
        // The length is bounded by the block, in case its text has no terminating null. The text
        // is copied out because the handle stays the clipboard's.
        if (p) s.assign(p, strnlen(p, size));
        GlobalUnlock(g);
    }
    // Closed before replace_sel, whose notifications run parent code that may want to open the
    // clipboard.
    CloseClipboard();
    replace_sel(h, e, s, true, true);
}

// Punctuation counts as part of a word; only blanks, tabs and the break characters separate words.
bool is_word(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips the blanks to the left, then the word, and stops at its first letter: in "one two  "
// position 9 goes to 7 and then to 4.
int word_left(HWND h, int pos) {
    const std::string& t = text_of(h);
    while (pos > 0 && !is_word(t[static_cast<size_t>(pos - 1)])) --pos;
    while (pos > 0 && is_word(t[static_cast<size_t>(pos - 1)])) --pos;
    return pos;
}

// Ends at the start of the next word, not at the end of this one: in "one two" position 1 goes
// over the blank to 4.
int word_right(HWND h, int pos) {
    const std::string& t = text_of(h);
    const int n = static_cast<int>(t.size());
    while (pos < n && is_word(t[static_cast<size_t>(pos)])) ++pos;
    while (pos < n && !is_word(t[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

// One step left or right over a line break counts as one.
int step(HWND h, int pos, int dir) {
    // In "ab\r\ncd" a step left from 4 gives 2 and a step right from 2 gives 4. At either end of
    // the text the position stays.
    const std::string& t = text_of(h);
    const int n = static_cast<int>(t.size());
    if (dir < 0) {
        if (pos >= 2 && t[static_cast<size_t>(pos - 2)] == '\r' && t[static_cast<size_t>(pos - 1)] == '\n') return pos - 2;
        return std::max(0, pos - 1);
    }
    if (pos + 1 < n && t[static_cast<size_t>(pos)] == '\r' && t[static_cast<size_t>(pos + 1)] == '\n') return pos + 2;
    return std::min(n, pos + 1);
}

// Movement keys work out the new caret in "to" and share the set_sel at the end; keys that edit or
// are not handled return before it.
void key_down(HWND h, Edit& e, UINT vk) {
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    const bool ml = multiline(h);
    int to = e.caret;
    switch (vk) {
        case VK_LEFT:
            // Without Shift an arrow first drops the selection and puts the caret at its edge,
            // here the left one, rather than moving on from there.
            if (!shift && sel_min(e) != sel_max(e)) to = sel_min(e);
            else to = ctrl ? word_left(h, e.caret) : step(h, e.caret, -1);
            break;
        case VK_RIGHT:
            if (!shift && sel_min(e) != sel_max(e)) to = sel_max(e);
            else to = ctrl ? word_right(h, e.caret) : step(h, e.caret, 1);
            break;
        case VK_HOME:
            to = ctrl || !ml ? 0 : e.lines[static_cast<size_t>(line_of(e, e.caret))].start;
            break;
        case VK_END: {
            const Line& l = e.lines[static_cast<size_t>(line_of(e, e.caret))];
            to = ctrl || !ml ? text_len(h) : l.start + l.length;
            break;
        }
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            // With one row there is nowhere to go up or down, so these keys move by one character.
            if (!ml) {
                to = (vk == VK_UP || vk == VK_PRIOR) ? step(h, e.caret, -1) : step(h, e.caret, 1);
                break;
            }
            const int page = visible_lines(h, e);
            const int delta = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
            POINT p = pos_point(h, e, e.caret);
            // Aims at the middle of the target row at the caret's present x, and point_pos finds
            // the nearest character. The x is not remembered between keys, so passing through a
            // short row loses the column.
            p.y += delta * e.line_height + e.line_height / 2;
            const int li = std::clamp(line_of(e, e.caret) + delta, 0, static_cast<int>(e.lines.size()) - 1);
            // When the target is out of view the field scrolls by the same distance first, and y
            // is worked out again for the new top row. With 20 rows, 5 visible, top row 0 and the
            // caret in row 2, Page Down makes row 5 the top and puts the caret in row 7, at the
            // same height on the screen.
            if (li < e.top_line || li >= e.top_line + page) {
                e.top_line = std::clamp(e.top_line + delta, 0, std::max(0, static_cast<int>(e.lines.size()) - page));
                p.y = format_rect(h, e).top + (li - e.top_line) * e.line_height + e.line_height / 2;
            }
            to = point_pos(h, e, p);
            break;
        }
        case VK_DELETE:
            if (style_of(h) & ES_READONLY) return;
            if (shift) {  // Shift+Del cuts
                copy_sel(h, e);
                replace_sel(h, e, "", true, true);
                return;
            }
            if (sel_min(e) == sel_max(e)) {
                if (e.caret >= text_len(h)) return;
                // Selects the next character, or a whole line break, so that the deletion below is
                // the same as for a selection.
                e.anchor = step(h, e.caret, 1);
            }
            replace_sel(h, e, "", true, true);
            return;
        case VK_INSERT:
            if (ctrl) copy_sel(h, e);
            else if (shift) paste(h, e);
            return;
        default: return;
    }
    set_sel(h, e, shift ? e.anchor : to, to);
}

void char_typed(HWND h, Edit& e, BYTE c) {
    const DWORD style = style_of(h);
    // These codes come before the read-only test, so that selecting all and copying work in
    // read-only fields; paste and Ctrl+X make the test themselves.
    switch (c) {
        case 1: set_sel(h, e, 0, text_len(h)); return;  // Ctrl+A
        case 3: copy_sel(h, e); return;                 // Ctrl+C
        case 22: paste(h, e); return;                   // Ctrl+V
        case 24:                                        // Ctrl+X
            if (style & ES_READONLY) return;
            copy_sel(h, e);
            replace_sel(h, e, "", true, true);
            return;
        case 26: SendMessageA(h, EM_UNDO, 0, 0); return;  // Ctrl+Z
    }
    if (style & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    if (c == VK_BACK) {
        if (sel_min(e) == sel_max(e)) {
            if (e.caret == 0) return;
            e.anchor = step(h, e.caret, -1);
        }
        replace_sel(h, e, "", true, true);
        return;
    }
    if (c == '\r' || c == '\n') {
        // Enter is stored as the pair, the only break that lay_out knows.
        if (multiline(h)) replace_sel(h, e, "\r\n", true, true);
        return;
    }
    if (c == '\t' && !multiline(h)) return;
    // Drops the remaining control codes. A tab gets here only in multi-line fields.
    if (c < 32 && c != '\t') return;
    // Tests typed characters only; pasted text and EM_REPLACESEL go straight to replace_sel.
    if ((style & ES_NUMBER) && (c < '0' || c > '9')) {
        MessageBeep(0);
        return;
    }
    if (!replace_sel(h, e, std::string(1, static_cast<char>(c)), true, true)) MessageBeep(0);
}

void paint(HWND h, HDC hdc, Edit& e) {
    const DWORD style = style_of(h);
    const bool enabled = IsWindowEnabled(h);
    // Read-only and disabled fields are grey, as the parent's static colour says.
    const UINT ctl_msg = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    const HGDIOBJ old = SelectObject(hdc, font_or_default(e.font));
    const HBRUSH back = parent_brush(h, hdc, ctl_msg);
    RECT cr;
    GetClientRect(h, &cr);
    FillRect(hdc, &cr, back);
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    // Read after parent_brush and the disabled case have set the colour, and kept because selected
    // runs change it in the DC.
    const COLORREF fg = GetTextColor(hdc);
    const RECT fr = format_rect(h, e);
    IntersectClipRect(hdc, fr.left, multiline(h) ? fr.top : cr.top, fr.right, multiline(h) ? fr.bottom : cr.bottom);
    const bool show_sel = e.focus || (style & ES_NOHIDESEL);
    const int s0 = sel_min(e), s1 = sel_max(e);
    // One more than the whole rows, for a row partly visible at the bottom.
    const int n = multiline(h) ? visible_lines(h, e) + 1 : 1;
    SetBkMode(hdc, TRANSPARENT);
    for (int k = 0; k < n; ++k) {
        const int li = e.top_line + k;
        if (li >= static_cast<int>(e.lines.size())) break;
        const Line& l = e.lines[static_cast<size_t>(li)];
        const int y = fr.top + k * e.line_height;
        int lx = fr.left - e.xoffset;
        if (!multiline(h) || (style & ES_AUTOHSCROLL) == 0) {
            const int w = width_of(hdc, shown(h, e, l.start, l.length));
            // With a width of 100 and a row of 40, centring adds 30 and right alignment 60. A row
            // wider than the field adds 0 and keeps its start in view.
            if (style & ES_CENTER) lx += std::max(0, static_cast<int>(fr.right - fr.left) - w) / 2;
            else if (style & ES_RIGHT) lx += std::max(0, static_cast<int>(fr.right - fr.left) - w);
        }
        // Up to three runs: before, inside and after the selection.
        const int cuts[4] = {l.start, std::clamp(s0, l.start, l.start + l.length),
                             std::clamp(s1, l.start, l.start + l.length), l.start + l.length};
        int x = lx;
        // For a row from 10 to 15 and a selection from 12 to 20 the cuts are 10, 12, 15, 15: a
        // plain run, a selected one and an empty one that is skipped. A selection that misses the
        // row leaves one plain run.
        for (int r = 0; r < 3; ++r) {
            if (cuts[r + 1] <= cuts[r]) continue;
            const std::string run = shown(h, e, cuts[r], cuts[r + 1] - cuts[r]);
            const int w = width_of(hdc, run);
            const bool sel = r == 1 && show_sel;
            if (sel) {
                RECT sr{x, y, x + w, y + e.line_height};
                FillRect(hdc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(hdc, fg);
            }
            // Passing lx as the tab origin counts the tab stops from the start of the row, not of
            // the run.
            TabbedTextOutA(hdc, x, y, run.c_str(), static_cast<int>(run.size()), 0, nullptr, lx);
            x += w;
        }
    }
    SelectObject(hdc, old);
}

// At least 1, since rows are found by dividing by this height.
void measure_font(Edit& e) { e.line_height = std::max(1, font_height(e.font)); }

// Messages that come before WM_NCCREATE, or after WM_NCDESTROY has freed the state, get the
// default handling.
LRESULT CALLBACK edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Edit* e = state_for<Edit>(h, msg);
    if (!e) return DefWindowProcA(h, msg, wp, lp);
    if (msg == WM_NCCREATE) {
        // Set before WM_CREATE lays out the text. The switch has no case for WM_NCCREATE, so
        // DefWindowProcA still handles it.
        if (style_of(h) & ES_PASSWORD) e->password = '*';
    }
    switch (msg) {
        case WM_CREATE:
            measure_font(*e);
            lay_out(h, *e);
            return 0;
        case WM_NCDESTROY:
            // Deletes the record that e points to, so nothing may use e after this.
            detach<Edit>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (multiline(h)) {
                code |= DLGC_WANTALLKEYS;
                // Enter reaches the default button unless the field wants it; Escape always does.
                const MSG* m = reinterpret_cast<const MSG*>(lp);
                // Without a message the dialog asks in general and lp is null. Tab is among the
                // keys given up, so in a dialog it moves the focus instead of being typed.
                if (m && m->message == WM_KEYDOWN &&
                    ((m->wParam == VK_RETURN && !(style_of(h) & ES_WANTRETURN)) || m->wParam == VK_ESCAPE ||
                     m->wParam == VK_TAB))
                    code &= ~DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WM_SIZE:
            lay_out(h, *e);
            refresh(h, *e);
            return 0;
        // Claims the erasing as done, because paint fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *e); }); return 0;
        case WM_SETFONT:
            e->font = reinterpret_cast<HFONT>(wp);
            measure_font(*e);
            lay_out(h, *e);
            if (e->focus) {
                // A caret's height is fixed when it is created, so a new font needs a new caret.
                CreateCaret(h, nullptr, 1, e->line_height);
                ShowCaret(h);
            }
            if (LOWORD(lp)) refresh(h, *e);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
        case WM_SETTEXT: {
            // The default handling stores the text first. The old offsets could lie past its end,
            // so selection, scrolling and undo start afresh before the rows are rebuilt.
            DefWindowProcA(h, msg, wp, lp);
            e->anchor = e->caret = 0;
            e->xoffset = 0;
            e->top_line = 0;
            e->modified = false;
            e->can_undo = false;
            lay_out(h, *e);
            refresh(h, *e);
            if (!multiline(h)) {
                notify_parent(h, EN_UPDATE);
                notify_parent(h, EN_CHANGE);
            }
            return TRUE;
        }
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_SETFOCUS:
            // The order matters: place_caret does nothing until focus is set, the caret must exist
            // before it is moved, and it is created hidden. The repaint brings out the selection,
            // which is hidden without the focus unless ES_NOHIDESEL is set.
            e->focus = true;
            CreateCaret(h, nullptr, 1, e->line_height);
            place_caret(h, *e);
            ShowCaret(h);
            InvalidateRect(h, nullptr, TRUE);
            notify_parent(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e->focus = false;
            DestroyCaret();
            InvalidateRect(h, nullptr, TRUE);
            notify_parent(h, EN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN: key_down(h, *e, static_cast<UINT>(wp)); return 0;
        case WM_CHAR: char_typed(h, *e, static_cast<BYTE>(wp)); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!e->focus) SetFocus(h);
            const int pos = point_pos(h, *e, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (msg == WM_LBUTTONDBLCLK) {
                // Starting one to the right keeps a click before a word's first letter in that
                // word: in "one two" position 4 gives 4 to 7, where word_left from 4 itself would
                // go back to 0.
                set_sel(h, *e, word_left(h, std::min(pos + 1, text_len(h))), word_right(h, pos));
                return 0;
            }
            set_sel(h, *e, (wp & MK_SHIFT) ? e->anchor : pos, pos);
            e->selecting = true;
            // Keeps mouse moves coming here while the drag is outside the field.
            SetCapture(h);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (e->selecting) set_sel(h, *e, e->anchor, point_pos(h, *e, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
            return 0;
        case WM_LBUTTONUP:
            if (e->selecting) {
                e->selecting = false;
                if (GetCapture() == h) ReleaseCapture();
            }
            return 0;
        // Also ends the drag when another window takes the capture and no button-up arrives.
        case WM_CAPTURECHANGED: e->selecting = false; return 0;
        case WM_MOUSEWHEEL:
            // A field of several lines scrolls under the wheel with or without its bar.
            if (multiline(h) && vxwin::win::wheel_scroll(h, wp, true)) return 0;
            break;
        case WM_VSCROLL: {
            const int page = visible_lines(h, *e), last = std::max(0, static_cast<int>(e->lines.size()) - page);
            int top = e->top_line;
            switch (LOWORD(wp)) {
                case SB_LINEUP: --top; break;
                case SB_LINEDOWN: ++top; break;
                case SB_PAGEUP: top -= page; break;
                case SB_PAGEDOWN: top += page; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: top = HIWORD(wp); break;
                case SB_TOP: top = 0; break;
                case SB_BOTTOM: top = last; break;
            }
            // Does without refresh, which would scroll straight back to the caret; here the caret
            // may leave the view.
            e->top_line = std::clamp(top, 0, last);
            update_scroll_bar(h, *e);
            InvalidateRect(h, nullptr, TRUE);
            place_caret(h, *e);
            return 0;
        }
        case WM_CUT:
            copy_sel(h, *e);
            if (!(style_of(h) & ES_READONLY)) replace_sel(h, *e, "", true, true);
            return 0;
        case WM_COPY: copy_sel(h, *e); return 0;
        case WM_PASTE: paste(h, *e); return 0;
        case WM_CLEAR:
            if (!(style_of(h) & ES_READONLY)) replace_sel(h, *e, "", true, true);
            return 0;
        case WM_UNDO:
        case EM_UNDO: {
            if (!e->can_undo) return FALSE;
            // Undo swaps with the text before the last change, so a second undo redoes.
            std::string now = text_of(h);
            const int a = e->anchor, c = e->caret;
            // Assigned directly, since WM_SETTEXT would clear the undo state. The restored
            // selection was saved with this text, so it needs no clamping.
            text_of(h) = e->undo_text;
            e->undo_text = std::move(now);
            e->anchor = e->undo_anchor, e->caret = e->undo_caret;
            e->undo_anchor = a, e->undo_caret = c;
            e->modified = true;
            lay_out(h, *e);
            refresh(h, *e);
            notify_parent(h, EN_UPDATE);
            notify_parent(h, EN_CHANGE);
            return TRUE;
        }
        case EM_CANUNDO: return e->can_undo;
        case EM_EMPTYUNDOBUFFER: e->can_undo = false; return 0;
        case EM_GETSEL: {
            const DWORD a = static_cast<DWORD>(sel_min(*e)), b = static_cast<DWORD>(sel_max(*e));
            // The pointers get the full values; the packed result holds 16 bits for each end, so
            // 70000 is returned there as 65535.
            if (wp) *reinterpret_cast<DWORD*>(wp) = a;
            if (lp) *reinterpret_cast<DWORD*>(lp) = b;
            return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
        }
        case EM_SETSEL: {
            const int a = static_cast<int>(wp), b = static_cast<int>(lp);
            if (a == -1) set_sel(h, *e, e->caret, e->caret);  // no selection
            else set_sel(h, *e, a, b < 0 ? text_len(h) : b);
            return 0;
        }
        case EM_REPLACESEL:
            replace_sel(h, *e, lp ? reinterpret_cast<LPCSTR>(lp) : "", wp != 0, true);
            return 0;
        // 0 asks for the largest limit. Text already longer is not shortened; the limit acts on
        // later insertions.
        case EM_LIMITTEXT: e->limit = wp ? static_cast<int>(std::min<WPARAM>(wp, kDefaultLimit)) : kDefaultLimit; return 0;
        case EM_GETLIMITTEXT: return e->limit;
        case EM_GETMODIFY: return e->modified;
        case EM_SETMODIFY: e->modified = wp != 0; return 0;
        case EM_SETREADONLY: {
            const DWORD st = style_of(h);
            SetWindowLongA(h, GWL_STYLE, wp ? (st | ES_READONLY) : (st & ~ES_READONLY));
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case EM_SETPASSWORDCHAR:
            e->password = static_cast<char>(wp);
            // The mask has its own width, so wrapping can change with it.
            lay_out(h, *e);
            refresh(h, *e);
            return 0;
        case EM_GETPASSWORDCHAR: return static_cast<BYTE>(e->password);
        case EM_GETLINECOUNT: return static_cast<LRESULT>(e->lines.size());
        case EM_LINEINDEX: {
            // -1 asks for the row with the caret; a row that does not exist is answered with -1.
            const int li = static_cast<int>(wp) == -1 ? line_of(*e, e->caret) : static_cast<int>(wp);
            return li >= 0 && li < static_cast<int>(e->lines.size()) ? e->lines[static_cast<size_t>(li)].start : -1;
        }
        case EM_LINEFROMCHAR:
            return line_of(*e, static_cast<int>(wp) == -1 ? e->caret : std::clamp(static_cast<int>(wp), 0, text_len(h)));
        case EM_LINELENGTH: {
            if (static_cast<int>(wp) == -1) return 0;
            // wp is a character position, not a row number.
            return e->lines[static_cast<size_t>(line_of(*e, std::clamp(static_cast<int>(wp), 0, text_len(h))))].length;
        }
        case EM_GETLINE: {
            if (wp >= e->lines.size() || !lp) return 0;
            const Line& l = e->lines[wp];
            auto* buf = reinterpret_cast<char*>(lp);
            WORD room;
            // The caller puts the buffer's size in its first word, so it is read before the text
            // overwrites it. No terminating null is added; the count is the result.
            std::memcpy(&room, buf, sizeof room);
            const int n = std::min<int>(room, l.length);
            std::memcpy(buf, text_of(h).data() + l.start, static_cast<size_t>(n));
            return n;
        }
        case EM_GETFIRSTVISIBLELINE: return multiline(h) ? e->top_line : 0;
        case EM_LINESCROLL:
            if (!multiline(h)) return FALSE;
            // lp counts rows, negative for up. The bound is the last row itself, not the last full
            // page as in WM_VSCROLL.
            e->top_line = std::clamp(e->top_line + static_cast<int>(lp), 0,
                                     std::max(0, static_cast<int>(e->lines.size()) - 1));
            update_scroll_bar(h, *e);
            InvalidateRect(h, nullptr, TRUE);
            place_caret(h, *e);
            return TRUE;
        case EM_SCROLL: SendMessageA(h, WM_VSCROLL, wp, 0); return TRUE;
        case EM_SCROLLCARET: refresh(h, *e); return TRUE;
        case EM_POSFROMCHAR: {
            // The position after the last character is allowed, as the caret can stand there.
            if (static_cast<int>(wp) < 0 || static_cast<int>(wp) > text_len(h)) return -1;
            const POINT p = pos_point(h, *e, static_cast<int>(wp));
            return MAKELRESULT(p.x, p.y);
        }
        case EM_CHARFROMPOS: {
            const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const int pos = point_pos(h, *e, p);
            return MAKELRESULT(pos, line_of(*e, pos));
        }
        case EM_GETRECT:
            if (lp) *reinterpret_cast<RECT*>(lp) = format_rect(h, *e);
            return 0;
        case EM_SETMARGINS:
            // EC_USEFONTINFO stands for the 1-pixel default here. New margins change the width, so
            // the rows are laid out again.
            if (wp & EC_LEFTMARGIN) e->margin_left = LOWORD(lp) == EC_USEFONTINFO ? 1 : LOWORD(lp);
            if (wp & EC_RIGHTMARGIN) e->margin_right = HIWORD(lp) == EC_USEFONTINFO ? 1 : HIWORD(lp);
            lay_out(h, *e);
            refresh(h, *e);
            return 0;
        case EM_GETMARGINS: return MAKELRESULT(e->margin_left, e->margin_right);
        case EM_SETTABSTOPS:
        case EM_FMTLINES: return TRUE;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, on which selecting a word depends.
void register_edit() { register_control("EDIT", edit_proc, CS_DBLCLKS, IDC_IBEAM); }

}  // namespace vxwin::ctl
