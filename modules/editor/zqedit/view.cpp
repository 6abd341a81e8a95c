// The edit view's engine: a buffer of the lines a view shows, edited in place and written back
// through the container; the caret, the block, scrolling and soft word wrap.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vxk/keycode.h"
#include "zqcodes.h"
#include "zqres.h"
#include "zqtext.h"

namespace {

// Handed out in EditTextClassCreate. The id keeps one view's saved positions apart from another's
// in a container's mark list, see xSavePos.
int gViewId = 0;

bool has_buffer(const _EditTextClass* v) { return v->ebData.VtxSelector != nullptr; }

// The line ends. 13 is the soft one, which WordWrapBlock puts in and takes out; it leaves the
// other three alone.
bool is_eol(uint16_t c) { return c == 10 || c == 13 || c == 23 || c == 29; }

_UndoList* undo_list(_EditTextClass* v)
{
    return v->hcParent ? reinterpret_cast<_UndoList*>(SendMessageA(v->hcParent, TWM_GETUNDOLIST, 0, 0)) : nullptr;
}

_TextData text_data(_EditTextClass* v)
{
    // These starting values stand when the view has no container, so callers clamp lLines at 0
    // before using it as a bar range.
    _TextData td{0, -1};
    if (v->hcParent)
        SendMessageA(v->hcParent, TWM_GETTEXTDATA, 0, reinterpret_cast<LPARAM>(&td));
    return td;
}

int hscroll(_EditTextClass* v) { return GetScrollPos(v->hcPaint, SB_HORZ); }

// The vertical bar runs to the last line (the line count reads it back); its page is the lines in
// view, so that the thumb reaches the bar's end once the text's last line is shown. A bar with
// lines to go stays in place even when they all fit.
void set_vrange(_EditTextClass* v, int32_t max, BOOL redraw)
{
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, std::max(0, max), UINT(xGetPageHeight(v)), 0, 0};
    if (max > 0)
        si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(v->hcPaint, SB_VERT, &si, redraw);
}

int32_t vmax(_EditTextClass* v)
{
    // The scroll bar itself stores the number of the last line; there is no second copy in the
    // view to keep in step.
    int lo = 0, hi = 0;
    GetScrollRange(v->hcPaint, SB_VERT, &lo, &hi);
    return hi;
}

int width_of(_EditTextClass* v, const uint16_t* p, int32_t avail)
{
    const LabelsOf labels(v->hcParent);
    return GetCodeWidth(v->hcDC, p, avail);
}

// Reads the view's text at offsets as the text stands now: from the buffer while it covers them,
// else, once the buffer is written back, from the container's whole text.
class Reader {
public:
    // The lock is taken on the first reach, not here. While it is held, pointers from ptr() are
    // good; callers release before they edit, scroll or flush, since those may free or move the
    // bytes.
    explicit Reader(_EditTextClass* v) : v_(v) { LockCreate(&lb_); }
    ~Reader() { release(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void release()
    {
        // whole_ tells which of the two locks is held. It is set even when locking the whole text
        // failed, so LockDelete still runs for lb_.
        if (whole_)
            LockDelete(&lb_);
        else if (p_)
            BlockUnlock(&v_->ebData);
        p_ = nullptr;
        whole_ = false;
        base_ = size_ = 0;
    }
    // [from, to) readable; may write the buffer back when flush is set.
    bool reach(int32_t from, int32_t to, bool flush = true)
    {
        if (!p_ && !whole_)
            open_buffer();
        if (covers(from, to))
            return true;
        // Once the whole text is open there is nothing larger to turn to, so a range outside it
        // really lies beyond the text. Without flush the buffer stays loaded and its end counts as
        // the end.
        if (whole_ || !flush)
            return false;
        // Offsets count from the start of the text in both sources, so a walk that began in the
        // buffer goes on at the same pos. With a buffer over 200 to 300, asking for the element at
        // 300 lands here.
        open_whole();
        return covers(from, to);
    }
    // The element at pos and its size; -1 at the end.
    int32_t at(int32_t pos, int32_t* k, bool flush = true)
    {
        if (!reach(pos, pos + 2, flush))
            return -1;
        *k = GetCodeSize(ptr(pos), 0, base_ + size_ - pos);
        return *ptr(pos);
    }
    // The element ending at pos and its size; -1 at the start.
    int32_t before(int32_t pos, int32_t* k, bool flush = true)
    {
        if (pos <= 0 || !reach(pos - 2, pos, flush))
            return -1;
        *k = GetCodeSize(ptr(pos), 1, pos - base_);
        return *ptr(pos - *k);
    }
    // Offsets are in bytes while the pointer steps in two-byte units, hence the halving.
    const uint16_t* ptr(int32_t pos) const { return p_ + (pos - base_) / 2; }
    int32_t avail(int32_t pos) const { return base_ + size_ - pos; }
    int32_t end() const { return base_ + size_; }
    bool whole() const { return whole_; }
    int32_t base() const { return base_; }

private:
    bool covers(int32_t from, int32_t to) const { return p_ && from >= base_ && to <= base_ + size_; }
    void open_buffer()
    {
        if (!has_buffer(v_))
            return;
        p_ = static_cast<const uint16_t*>(BlockLock(&v_->ebData));
        base_ = v_->ebOffset;
        size_ = p_ ? v_->ebSize : 0;
    }
    void open_whole()
    {
        // The buffer's lock must be given up before xFlushBuffer deletes the block, and the flush
        // must come before the text is locked, or the text would lack the buffer's edits.
        release();
        xFlushBuffer(v_);
        whole_ = true;
        if (!v_->hcParent || !SendMessageA(v_->hcParent, TWM_LOCKTEXT, 0, reinterpret_cast<LPARAM>(&lb_)))
            return;
        p_ = lb_.lpPtr;
        base_ = 0;
        size_ = lb_.lMax;
    }

    _EditTextClass* v_;
    _LockBuffer lb_;
    const uint16_t* p_ = nullptr;
    int32_t base_ = 0, size_ = 0;
    bool whole_ = false;
};

// The line holding pos: its start, the width and elements from there to pos, and the width of the
// whole line. Inside the buffer the walk stays in it (the buffer ends with whole lines).
struct LineInfo {
    int32_t start = 0, x = 0, col = 0, width = 0, lineEnds = 0;  // lineEnds: from the buffer's start
    bool ok = false;
};

LineInfo measure(_EditTextClass* v, int32_t pos)
{
    LineInfo li;
    Reader r(v);
    // Both ends count as inside: a caret just behind the buffer's last element is still measured
    // from the buffer.
    const bool inbuf = has_buffer(v) && pos >= v->ebOffset && pos <= v->ebOffset + v->ebSize;
    int32_t start = 0;
    if (inbuf) {
        // An empty range at the buffer's start opens the buffer without a chance of writing it
        // back; the false passed to the reads below serves the same end.
        r.reach(v->ebOffset, v->ebOffset, false);
        start = v->ebOffset;
        for (int32_t q = v->ebOffset, k = 0; q < pos;) {
            const int32_t c = r.at(q, &k, false);
            if (c < 0)
                break;
            q += k;
            if (is_eol(uint16_t(c))) {
                ++li.lineEnds;
                start = q;
            }
        }
    } else {
        // A buffer that starts later in the text does not cover offset 0, so this usually moves
        // the reader to the whole text, where the backward walk can find the line's start.
        if (!r.reach(0, 0))
            r.reach(pos, pos);
        start = std::clamp(pos, 0, r.end());
        for (int32_t k = 0; start > 0;) {
            const int32_t c = r.before(start, &k);
            if (c < 0 || is_eol(uint16_t(c)))
                break;
            start -= k;
        }
    }
    li.start = start;
    int32_t q = start;
    for (int32_t k = 0;;) {
        // The second walk runs from the line's start to its end: elements before pos add to x and
        // col, and the ones after it count in width alone. With 8-pixel elements, pos behind the
        // third of five gives x 24, col 3, width 40.
        const int32_t c = r.at(q, &k, false);
        if (c < 0 || is_eol(uint16_t(c)))
            break;
        const int w = width_of(v, r.ptr(q), r.avail(q));
        if (q < pos) {
            li.x += w;
            ++li.col;
        }
        li.width += w;
        q += k;
    }
    li.ok = true;
    return li;
}

// ebLineWidth is the width of the caret's line. Edits adjust it by the width they add or remove;
// call this when the caret changes line or line ends go, since xWordWrap decides by it.
void refresh_line_width(_EditTextClass* v) { v->ebLineWidth = measure(v, v->ebCursor.ebCursorPos).width; }

void place_system_caret(_EditTextClass* v)
{
    // The system caret belongs to the window with the focus, so a view without it leaves the caret
    // alone.
    if (GetFocus() != v->hcPaint)
        return;
    // An edit places the caret several times over; only a move is worth redrawing it.
    const POINT want{v->ebCursor.ebX - hscroll(v), (v->ebCursor.ebLY - v->ebLine) * v->hcLineHeight};
    POINT now{};
    if (GetCaretPos(&now) && now.x == want.x && now.y == want.y)
        return;
    SetCaretPos(want.x, want.y);
}

int32_t block_min(const _EditTextClass* v) { return std::min(v->ebStart, v->ebEnd); }
int32_t block_max(const _EditTextClass* v) { return std::max(v->ebStart, v->ebEnd); }

int32_t count_eols(const uint16_t* p, int32_t size)
{
    int32_t n = 0;
    // Stepping by whole elements keeps a value inside a longer code from being counted as a line
    // end.
    for (int32_t pos = 0; pos < size; pos += GetCodeSize(p + pos / 2, 0, size - pos))
        n += TestEol(p + pos / 2);
    return n;
}

int line_of_offset(_EditTextClass* v, int32_t offset, int32_t* start)
{
    // The offset goes in and the start of its line comes back in the same field. The container
    // answers from its own text, which lacks the buffer's edits until xFlushBuffer.
    _LineData ld{offset, 0};
    if (v->hcParent)
        SendMessageA(v->hcParent, TWM_GETNEARESTLINE, 0, reinterpret_cast<LPARAM>(&ld));
    else
        ld = {0, 0};
    if (start)
        *start = ld.lOffset;
    return ld.lLine;
}

void invalidate(_EditTextClass* v) { InvalidateRect(v->hcPaint, nullptr, TRUE); }

}  // namespace

int32_t lSetCursorPos = -1;

// ---- Sizes ----

int xCalcLineHeight(_EditTextClass* v)
{
    // Before hcDC exists a DC is borrowed for the measurement and has to be given back below.
    HDC dc = v->hcDC ? v->hcDC : GetDC(v->hcPaint);
    const HGDIOBJ old = SelectObject(dc, hZqDefaultFont ? hZqDefaultFont : GetStockObject(SYSTEM_FONT));
    SIZE sz{};
    GetTextExtentPoint32A(dc, "H", 1, &sz);
    SelectObject(dc, old);
    if (!v->hcDC)
        ReleaseDC(v->hcPaint, dc);
    // At least 1, because rows are found by dividing by this height.
    v->hcLineHeight = std::max(1, int(sz.cy));
    return v->hcLineHeight;
}

int xGetLineHeight(_EditTextClass* v) { return v->hcLineHeight; }

int xGetScreenWidth(_EditTextClass* v)
{
    RECT rc{};
    GetClientRect(v->hcPaint, &rc);
    return rc.right;
}

int xGetScreenHeight(_EditTextClass* v)
{
    RECT rc{};
    GetClientRect(v->hcPaint, &rc);
    return rc.bottom;
}

// Whole lines only: a height of 205 with 16-pixel lines gives 12. The floor of 1 keeps a tiny
// window from having an empty page.
int xGetPageHeight(_EditTextClass* v) { return std::max(1, xGetScreenHeight(v) / std::max(1, v->hcLineHeight)); }

// The bar runs from 0 to the last line's number, so the count is one more.
int32_t xGetLineCount(_EditTextClass* v) { return vmax(v) + 1; }

// xLineUp and xLineDown aim for this x. They do not call this themselves, so passing through a
// short line does not lose the column.
void xUpdateWish(_EditTextClass* v) { v->ebCursor.ebWish = v->ebCursor.ebX; }

void xShowCaret(_EditTextClass* v) { place_system_caret(v); }

void xParentPosNotify(_EditTextClass* v)
{
    if (HWND p = GetParent(v->hcPaint))
        SendWmCommand(p, GetDlgCtrlID(v->hcPaint), v->hcPaint, VN_CURSOR);
}

// ---- Life ----

int EditTextClassCreate(_EditTextClass* v, HWND window)
{
    *v = {};
    v->hcPaint = window;
    v->hcId = gViewId++;
    // This DC is kept in the view with the font selected, as widths are measured on it. It comes
    // before xCalcLineHeight, which then uses it instead of borrowing one.
    v->hcDC = GetDC(window);
    SelectObject(v->hcDC, hZqDefaultFont ? hZqDefaultFont : GetStockObject(SYSTEM_FONT));
    ShowScrollBar(window, SB_BOTH, TRUE);
    xCalcLineHeight(v);
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    // The range is in pixels and matches the limits in xCorrectScrollHorz; change both together.
    SetScrollRange(window, SB_HORZ, 0, 5000, FALSE);
    SetScrollPos(window, SB_VERT, 0, FALSE);
    SetScrollPos(window, SB_HORZ, 0, FALSE);
    v->ewInsert = 1;
    v->ewSearchMode = 1;
    SearchDataCreate(&v->ewSearch);
    SearchDataCreate(&v->ewReplace);
    xParentPosNotify(v);
    if (HWND p = GetParent(window))
        SendWmCommand(p, GetDlgCtrlID(window), window, VN_INSERT);
    return 1;
}

void xReset(_EditTextClass* v)
{
    // Pending edits are written at the old ebOffset, so this has to come before the offsets are
    // zeroed.
    xFlushBuffer(v);
    BlockDelete(&v->ebData);
    v->ebSize = v->ebLoadSize = 0;
    v->ebOffset = v->ebLine = v->ebLCount = 0;
    v->ebStart = v->ebEnd = 0;
    v->ebBlockFlag = 0;
    v->ebLineWidth = 0;
    v->ebCursor = {};
    SetScrollPos(v->hcPaint, SB_HORZ, 0, FALSE);
    set_vrange(v, 0, FALSE);
    SetScrollPos(v->hcPaint, SB_VERT, 0, TRUE);
    place_system_caret(v);
    invalidate(v);
}

void xRedraw(_EditTextClass* v)
{
    RECT rc{0, 0, xGetScreenWidth(v), xGetPageHeight(v) * v->hcLineHeight};
    InvalidateRect(v->hcPaint, &rc, FALSE);
}

void xSetFont(_EditTextClass* v, HFONT font)
{
    LOGFONTA lf{};
    if (!font || !GetObjectA(font, sizeof lf, &lf))
        return;
    // The view works with its own copy of the font, so the caller keeps ownership of the handle
    // passed in.
    HFONT f = CreateFontIndirectA(&lf);
    if (!f)
        return;
    // The new font is selected first, because GDI does not delete a font still selected into a DC.
    SelectObject(v->hcDC, f);
    if (v->hcFont)
        DeleteObject(v->hcFont);
    v->hcFont = f;
    xCalcLineHeight(v);
}

// ---- Buffer ----

int xGetBuffer(_EditTextClass* v)
{
    // Edits in the present buffer have to reach the container before its text is loaded again.
    xFlushBuffer(v);
    if (!v->hcParent)
        return 0;
    // One line more than the page is asked for, starting at ebOffset, which also covers a last
    // line that is partly in view.
    _BufferData bd{xGetPageHeight(v) + 1, v->ebOffset, &v->ebData, 0, nullptr};
    if (!SendMessageA(v->hcParent, TWM_LOADBUFFER, 0, reinterpret_cast<LPARAM>(&bd))) {
        BlockDelete(&v->ebData);
        return 0;
    }
    // ebLoadSize stays as loaded and tells the flush how much text to replace, while ebSize
    // follows the edits.
    v->ebSize = v->ebLoadSize = bd.LoadSize;
    const _TextData td = text_data(v);
    set_vrange(v, std::max(0, td.lLines), TRUE);
    v->ebChanged = 0;
    // The container's line count has just been read, so no line changes are outstanding.
    v->ebLCount = 0;
    // The caret should lie in the loaded lines by now, which is why xInsert and xReplace call
    // xUpdateScroll first. For a caret elsewhere the measuring may write the buffer back again.
    refresh_line_width(v);
    return 1;
}

// Ends the buffer's life: the edits replace the range it was loaded from and the block is freed.
// Callers that go on editing in place must load again with xGetBuffer. Returns 1 when there was
// nothing to write.
int xFlushBuffer(_EditTextClass* v)
{
    if (!has_buffer(v))
        return 1;
    if (v->ebChanged && v->hcParent) {
        const int32_t cap = v->ebData.VtxSize;
        // While editing, VtxSize is the block's capacity; the container has to see the bytes in
        // use. For 100 bytes loaded at 400 and three characters typed, 400 to 500 is replaced by
        // 106 bytes.
        v->ebData.VtxSize = v->ebSize;
        _EditData ed{v->ebOffset, v->ebLoadSize, &v->ebData};
        if (!SendMessageA(v->hcParent, TWM_REPLACETEXT, 0, reinterpret_cast<LPARAM>(&ed))) {
            // The text could not take the buffer: it stays, and the edits in it with it.
            v->ebData.VtxSize = cap;
            return 0;
        }
    }
    BlockDelete(&v->ebData);
    v->ebChanged = 0;
    v->ebLCount = 0;
    v->ebSize = v->ebLoadSize = 0;
    return 1;
}

int xLockEditBuffer(_EditTextClass* v, _LockBuffer* lock)
{
    if (has_buffer(v)) {
        void* p = BlockLock(&v->ebData);
        const int r = LockSetPtr(lock, p, v->ebSize);
        BlockUnlock(&v->ebData);
        // RelOffset records where in the text the locked bytes begin: the buffer's offset here, 0
        // for the whole text below.
        lock->RelOffset = v->ebOffset;
        return r;
    }
    const int r = v->hcParent ? int(SendMessageA(v->hcParent, TWM_LOCKTEXT, 0, reinterpret_cast<LPARAM>(lock))) : 0;
    lock->RelOffset = 0;
    return r;
}

int xBoundryCheck(_EditTextClass* v, int32_t offset, int32_t size, int insert)
{
    if (!has_buffer(v) || offset < v->ebOffset)
        return 0;
    // An insertion may stand right behind the last element. The strict comparison keeps the
    // capacity from being filled: with 1000 bytes, a two-byte insertion passes at size 996 and not
    // at 998.
    if (insert)
        return offset <= v->ebOffset + v->ebSize && int64_t(v->ebSize) + size < v->ebData.VtxSize;
    // For a deletion or overwrite the full range must lie in the buffer. The sums are 64-bit so
    // that a large size cannot wrap.
    return int64_t(offset) + size <= int64_t(v->ebOffset) + v->ebSize;
}

// ---- Marks ----

_DoubleList* xGetMarkList(_EditTextClass* v)
{
    return v->hcParent ? reinterpret_cast<_DoubleList*>(SendMessageA(v->hcParent, TWM_GETMARKLIST, 0, 0)) : nullptr;
}

// Keeps the marks on their text after an edit of size bytes at offset: mode 0 for an insertion, 2
// for a deletion. Other modes change nothing. Call it once per edit, or the marks drift.
void xCorrectMarks(_EditTextClass* v, int32_t offset, int32_t size, int mode)
{
    _DoubleList* l = xGetMarkList(v);
    if (!l)
        return;
    for (auto* m = reinterpret_cast<_MarkReferanceNode*>(l->dlFirst); m;
         m = reinterpret_cast<_MarkReferanceNode*>(m->link.Next)) {
        if (mode == 0) {
            // A mark exactly at the insertion point moves behind the new text.
            if (m->Position >= offset)
                m->Position += size;
        } else if (mode == 2) {
            // Marks of type 1 in the deleted range, or up to 4 bytes before it, go to the start of
            // a line instead. Other marks for a deletion of 20 at 100: 130 becomes 110, 110
            // becomes 100, 90 stays.
            if (m->Type == 1 && m->Position >= offset - 4 && m->Position < offset + size) {
                int32_t start = 0;
                line_of_offset(v, offset, &start);
                m->Position = start;
            } else if (m->Position >= offset + size)
                m->Position -= size;
            else if (m->Position >= offset)
                m->Position = offset;
        }
    }
}

// A view has one mark per type: saving again moves the existing one. Being in the mark list, the
// position is carried along by xCorrectMarks. When memory runs out nothing is saved, and xResetPos
// then returns -1.
void xSavePos(_EditTextClass* v, int type, int32_t offset)
{
    _DoubleList* l = xGetMarkList(v);
    if (!l)
        return;
    for (auto* m = reinterpret_cast<_MarkReferanceNode*>(l->dlFirst); m;
         m = reinterpret_cast<_MarkReferanceNode*>(m->link.Next))
        if (m->Type == type && m->Id == v->hcId) {
            m->Position = offset;
            return;
        }
    auto* m = static_cast<_MarkReferanceNode*>(std::calloc(1, sizeof(_MarkReferanceNode)));
    if (!m)
        return;
    m->Position = offset;
    m->Type = type;
    m->Id = v->hcId;
    ListAppend(l, m);
}

int32_t xResetPos(_EditTextClass* v, int type)
{
    _DoubleList* l = xGetMarkList(v);
    if (!l)
        return -1;
    for (auto* m = reinterpret_cast<_MarkReferanceNode*>(l->dlFirst); m;
         m = reinterpret_cast<_MarkReferanceNode*>(m->link.Next))
        if (m->Type == type && m->Id == v->hcId) {
            // The position is read before the node is deleted. Taking it back uses the mark up, so
            // a second call returns -1 unless xSavePos ran in between.
            const int32_t pos = m->Position;
            ListDelete(l, m);
            return pos;
        }
    return -1;
}

// ---- Scrolling ----

int xCorrectScrollHorz(_EditTextClass* v, int dx)
{
    const int old = hscroll(v);
    // The change to apply is the clamped one. From 30, a dx of -50 gives 0, and the contents move
    // right by 30, not 50.
    const int now = std::clamp(old + dx, 0, 5000);
    if (now == old)
        return 0;
    SetScrollPos(v->hcPaint, SB_HORZ, now, TRUE);
    ScrollWindow(v->hcPaint, old - now, 0, nullptr, nullptr);
    // The caret's window position depends on the scroll offset, so it is placed after the bar has
    // its new value.
    place_system_caret(v);
    return 1;
}

void xCorrectLCount(_EditTextClass* v, int32_t n)
{
    if (!n)
        return;
    // ebLCount is the net number of line ends gained since the buffer was loaded. The container
    // does not know of them yet, so the bar and xLineDown add them in.
    v->ebLCount += n;
    set_vrange(v, std::max(0, vmax(v) + n), TRUE);
}

void xUpdateScrollSettings(_EditTextClass* v)
{
    // From here on the container's text is current, and its size and line numbers can be relied on
    // for the rest.
    xFlushBuffer(v);
    const _TextData td = text_data(v);
    // After a deletion the top of the view may lie beyond the text, so it is clamped; the next
    // call then moves it to the start of its line and gives that line's number.
    v->ebOffset = std::clamp(v->ebOffset, 0, td.lSize);
    v->ebLine = line_of_offset(v, v->ebOffset, &v->ebOffset);
    set_vrange(v, std::max(0, td.lLines), FALSE);
    // Windows limits the position to the bar's range, so the range is set first.
    SetScrollPos(v->hcPaint, SB_VERT, v->ebLine, TRUE);
}

void xCorrectScrollRange(_EditTextClass* v, int32_t max)
{
    set_vrange(v, std::max(0, max), TRUE);
    if (v->ebLine > max)
        xScrollToLine(v, max);
}

int xScrollDown(_EditTextClass* v)
{
    // The buffer is tied to ebOffset, which is about to move, so it is written back first.
    xFlushBuffer(v);
    if (v->ebLine >= vmax(v))
        return 0;
    Reader r(v);
    int32_t pos = v->ebOffset;
    for (int32_t k = 0;;) {
        const int32_t c = r.at(pos, &k);
        // Reaching the text's end without a line end means there is no next line; nothing has been
        // changed yet.
        if (c < 0)
            return 0;
        pos += k;
        if (is_eol(uint16_t(c)))
            break;
    }
    r.release();
    v->ebOffset = pos;
    ++v->ebLine;
    // The window's contents are shifted, so that Windows asks for a repaint of the uncovered strip
    // alone.
    ScrollWindow(v->hcPaint, 0, -v->hcLineHeight, nullptr, nullptr);
    SetScrollPos(v->hcPaint, SB_VERT, v->ebLine, TRUE);
    place_system_caret(v);
    xParentPosNotify(v);
    return 1;
}

int xScrollUp(_EditTextClass* v)
{
    xFlushBuffer(v);
    if (v->ebLine <= 0)
        return 0;
    Reader r(v);
    int32_t pos = v->ebOffset, k = 0;
    // ebOffset stands right behind the previous line's end. That end is stepped over first, or the
    // loop below would stop at once and the view would not move.
    if (r.before(pos, &k) >= 0)
        pos -= k;  // the previous line's end
    while (pos > 0) {
        const int32_t c = r.before(pos, &k);
        if (c < 0 || is_eol(uint16_t(c)))
            break;
        pos -= k;
    }
    r.release();
    v->ebOffset = pos;
    --v->ebLine;
    ScrollWindow(v->hcPaint, 0, v->hcLineHeight, nullptr, nullptr);
    SetScrollPos(v->hcPaint, SB_VERT, v->ebLine, TRUE);
    place_system_caret(v);
    xParentPosNotify(v);
    return 1;
}

int xScrollToLine(_EditTextClass* v, int32_t line)
{
    xFlushBuffer(v);
    const _TextData td = text_data(v);
    line = std::clamp(line, 0, std::max(0, td.lLines));
    const int32_t off = v->hcParent ? int32_t(SendMessageA(v->hcParent, TWM_GETLINEPOS, 0, line)) : 0;
    // The distance needs the old ebLine, so it is worked out before the line is overwritten.
    const int32_t dy = (v->ebLine - line) * v->hcLineHeight;
    // ebOffset and ebLine describe the same line and must change together.
    v->ebOffset = off;
    v->ebLine = line;
    set_vrange(v, std::max(0, td.lLines), FALSE);
    SetScrollPos(v->hcPaint, SB_VERT, line, TRUE);
    if (dy)
        ScrollWindow(v->hcPaint, 0, dy, nullptr, nullptr);
    invalidate(v);
    place_system_caret(v);
    xParentPosNotify(v);
    return 1;
}

int xUpdateScroll(_EditTextClass* v)
{
    const int page = xGetPageHeight(v);
    int moved = 0;
    if (v->ebCursor.ebLY < v->ebLine)
        moved = xScrollToLine(v, v->ebCursor.ebLY);
    else if (v->ebCursor.ebLY >= v->ebLine + page)
        moved = xScrollToLine(v, v->ebCursor.ebLY - page + 1);
    const int w = xGetScreenWidth(v);
    const int hs = hscroll(v);
    const int x = v->ebCursor.ebX - hs;
    // 50 pixels beyond the caret are brought in too, so that typing on does not scroll at each
    // character.
    if (x > w)
        moved |= xCorrectScrollHorz(v, x - w + 50);
    else if (x < 0)
        moved |= hs >= w ? xCorrectScrollHorz(v, -(50 - x)) : xCorrectScrollHorz(v, -hs);
    place_system_caret(v);
    return moved;
}

// ---- Caret ----

namespace {

// The caret position of offset, and the width of its line, which the caret's moves keep.
int calc_xy(_EditTextClass* v, _Cursor* cursor, int32_t offset, int* x, int* y, int32_t* lineWidth)
{
    offset &= ~1;  // units are two bytes
    // A refused offset leaves the cursor untouched; the same holds for one beyond the text below.
    if (offset < 0)
        return 0;
    const bool inbuf = has_buffer(v) && offset >= v->ebOffset && offset <= v->ebOffset + v->ebSize;
    int32_t line = 0;
    if (!inbuf) {
        // Outside the buffer both the text size and the line number come from the container, so it
        // needs the buffer's edits first.
        xFlushBuffer(v);
        if (offset > text_data(v).lSize)
            return 0;
    }
    const LineInfo li = measure(v, offset);
    // In the buffer the line is counted from the view's first line, which takes in line ends not
    // yet written back.
    if (inbuf)
        line = v->ebLine + li.lineEnds;
    else
        line = line_of_offset(v, li.start, nullptr);
    cursor->ebCursorPos = offset;
    cursor->ebCX = li.col;
    cursor->ebLY = line;
    cursor->ebX = li.x;
    *x = li.x;
    *y = (line - v->ebLine) * v->hcLineHeight;
    if (lineWidth)
        *lineWidth = li.width;
    return 1;
}

}  // namespace

int xCalcXY(_EditTextClass* v, _Cursor* cursor, int32_t offset, int* x, int* y)
{
    return calc_xy(v, cursor, offset, x, y, nullptr);
}

int xSetPos(_EditTextClass* v, int32_t offset, int)
{
    // Moves the caret without scrolling; callers that want it in view follow with xUpdateScroll.
    // The line's width comes from the same walk, so it is not measured twice.
    int x = 0, y = 0;
    int32_t width = 0;
    if (!calc_xy(v, &v->ebCursor, offset, &x, &y, &width))
        return 0;
    place_system_caret(v);
    v->ebLineWidth = width;
    return 1;
}

// Takes a point and gives back the caret place at or before it, in the same variables. x counts
// from the start of the line, not from the window's edge; y counts from the first line shown.
// Returns 1 when x falls on an element, 0 when it lies behind the line.
int xCalcPos(_EditTextClass* v, _Cursor* cursor, int* x, int* y)
{
    const int lh = std::max(1, v->hcLineHeight);
    const int xs = std::max(0, *x);
    const int32_t screenLine = std::max(0, *y) / lh;
    Reader r(v);
    int32_t pos = v->ebOffset, k = 0, line = 0;
    int answer = 0;
    // Down to the line.
    while (line < screenLine) {
        const int32_t c = r.at(pos, &k);
        // When the text ends first, line stays below screenLine and the caret goes to the end of
        // the text.
        if (c < 0)
            break;
        pos += k;
        if (is_eol(uint16_t(c)))
            ++line;
    }
    if (line == screenLine) {
        int32_t w = 0;
        for (;;) {
            const int32_t c = r.at(pos, &k);
            if (c < 0 || is_eol(uint16_t(c)))
                break;
            const int ew = width_of(v, r.ptr(pos), r.avail(pos));
            // The caret goes in front of the element under x. With 8-pixel elements and x 20 the
            // walk stops at width 16, in front of the third element.
            if (w + ew > xs) {
                answer = 1;
                break;
            }
            w += ew;
            pos += k;
        }
    } else {
        // Below the last line: the end of the text.
        for (;;) {
            const int32_t c = r.at(pos, &k);
            if (c < 0)
                break;
            pos += k;
        }
    }
    r.release();
    int cx = 0, cy = 0;
    // x and y are worked out afresh from the offset, so that they match the element found rather
    // than the point asked for.
    xCalcXY(v, cursor, pos, &cx, &cy);
    *x = cx;
    *y = cy;
    return answer;
}

int xSetXY(_EditTextClass* v, int x, int y, int)
{
    if (y >= xGetPageHeight(v) * v->hcLineHeight)
        return 0;
    const int r = xCalcPos(v, &v->ebCursor, &x, &y);
    place_system_caret(v);
    refresh_line_width(v);
    return r;
}

int xIncrement(_EditTextClass* v, int scroll)
{
    const int32_t pos = v->ebCursor.ebCursorPos;
    // Behind the buffer's last element the next one is in the container's text, which the reader
    // opens once the buffer is gone.
    if (has_buffer(v) && pos >= v->ebOffset + v->ebSize)
        xFlushBuffer(v);
    Reader r(v);
    int32_t k = 0;
    const int32_t c = r.at(pos, &k);
    if (c < 0)
        return 0;
    // The width is taken while the reader still holds the text; the scrolling below may write the
    // buffer back, so the lock is released before it.
    const int w = width_of(v, r.ptr(pos), r.avail(pos));
    r.release();
    _Cursor& cur = v->ebCursor;
    cur.ebCursorPos += k;
    if (!is_eol(uint16_t(c))) {
        cur.ebX += w;
        ++cur.ebCX;
        const int sx = cur.ebX - hscroll(v);
        if (scroll && sx > xGetScreenWidth(v))
            xCorrectScrollHorz(v, sx - xGetScreenWidth(v) + 50);
    } else {
        cur.ebCX = 0;
        ++cur.ebLY;
        cur.ebX = 0;
        // The caret is on the next line now, so the width has to be that line's.
        refresh_line_width(v);
        // A new line starts at x 0, so the view goes back to the left edge; this happens whatever
        // scroll says.
        xCorrectScrollHorz(v, -hscroll(v));
        // One step crosses at most one line end, so scrolling by one line is enough.
        if (cur.ebLY >= v->ebLine + xGetPageHeight(v))
            xScrollDown(v);
    }
    place_system_caret(v);
    return 1;
}

int xDecrement(_EditTextClass* v, int scroll)
{
    const int32_t pos = v->ebCursor.ebCursorPos;
    if (pos <= 0)
        return 0;
    if (has_buffer(v) && pos <= v->ebOffset)
        xFlushBuffer(v);
    Reader r(v);
    int32_t k = 0;
    const int32_t c = r.before(pos, &k);
    if (c < 0)
        return 0;
    const int w = width_of(v, r.ptr(pos - k), k);
    r.release();
    _Cursor& cur = v->ebCursor;
    if (is_eol(uint16_t(c))) {
        // Going back over a line end lands at the end of the previous line, whose x and column are
        // not known from here; measure gives them together with that line's width.
        const LineInfo li = measure(v, pos - k);
        cur.ebCursorPos = pos - k;
        cur.ebX = li.x;
        cur.ebCX = li.col;
        --cur.ebLY;
        v->ebLineWidth = li.width;
        const int sw = xGetScreenWidth(v);
        if (scroll) {
            if (cur.ebX > sw)
                xCorrectScrollHorz(v, cur.ebX - sw + 50 - hscroll(v));
            else
                xCorrectScrollHorz(v, -hscroll(v));
        }
        if (cur.ebLY < v->ebLine)
            xScrollUp(v);
    } else {
        cur.ebCursorPos = pos - k;
        cur.ebX -= w;
        --cur.ebCX;
        const int sx = cur.ebX - hscroll(v);
        if (scroll && sx < 0) {
            // On a line wider than the window the view moves left by at least 50 pixels; a line
            // that fits is shown from its start.
            if (v->ebLineWidth >= xGetScreenWidth(v))
                xCorrectScrollHorz(v, std::min(sx, -50));
            else
                xCorrectScrollHorz(v, -hscroll(v));
        }
    }
    place_system_caret(v);
    return 1;
}

namespace {
// What belongs to a word: units from 33 up and the codes 3 and 27. Spaces, line ends and the other
// codes end it.
bool word_unit(int32_t c) { return c >= 33 || c == 3 || c == 27; }
}  // namespace

// Stops one element short of the next word; one more step forward by the caller lands on it. In
// "ab cd" from the start, the caret runs to the c and then back one, in front of the space.
int xNextWord(_EditTextClass* v, int scroll)
{
    if (!xIncrement(v, scroll))
        return 0;
    Reader r(v);
    int32_t k = 0;
    auto here = [&] { return r.at(v->ebCursor.ebCursorPos, &k); };
    int32_t c = here();
    while (c >= 0 && word_unit(c)) {
        // The lock is given up before each step, since xIncrement may scroll and write the buffer
        // back; the next read opens whichever source is current.
        r.release();
        xIncrement(v, scroll);
        c = here();
    }
    while (c == 32) {
        r.release();
        xIncrement(v, scroll);
        c = here();
    }
    r.release();
    xDecrement(v, scroll);
    return 1;
}

int xPrevWord(_EditTextClass* v, int scroll)
{
    // Back over the spaces before the caret, then over the word; the caller's step back lands on
    // the word's start.
    Reader r(v);
    int32_t k = 0;
    auto prev = [&] { return r.before(v->ebCursor.ebCursorPos, &k); };
    int32_t c = prev();
    while (c == 32) {
        r.release();
        xDecrement(v, scroll);
        c = prev();
    }
    while (c >= 0 && word_unit(c)) {
        r.release();
        xDecrement(v, scroll);
        c = prev();
    }
    r.release();
    // In "ab cd" from the end, the walk stops in front of the c and this goes one on. At the start
    // of the text nothing is walked over, and the caret still moves one forward.
    xIncrement(v, scroll);
    return 1;
}

namespace {
// The caret to pixel x on its line, or to a text offset; remembered for vertical moves.
int to_x(_EditTextClass* v, int x, int scroll)
{
    int y = (v->ebCursor.ebLY - v->ebLine) * v->hcLineHeight;
    xCalcPos(v, &v->ebCursor, &x, &y);
    refresh_line_width(v);
    if (scroll)
        xUpdateScroll(v);
    place_system_caret(v);
    // A move along the line sets a new column for the vertical moves that follow.
    xUpdateWish(v);
    return 1;
}

int to_offset(_EditTextClass* v, bool end, int scroll)
{
    // The text's size comes from the container, which must have the buffer's edits for the end to
    // be right.
    xFlushBuffer(v);
    xSetPos(v, end ? text_data(v).lSize : 0, 0);
    if (scroll)
        xUpdateScroll(v);
    return 1;
}
}  // namespace

int xEOL(_EditTextClass* v, int scroll) { return to_x(v, 4095, scroll); }

int xBOL(_EditTextClass* v, int scroll) { return to_x(v, 0, scroll); }

int xHome(_EditTextClass* v, int scroll) { return to_offset(v, false, scroll); }

int xEnd(_EditTextClass* v, int scroll) { return to_offset(v, true, scroll); }

namespace {
// The caret to the remembered x on screen line y (pixels, may lie off the page).
void to_wish(_EditTextClass* v, int y)
{
    int x = v->ebCursor.ebWish;
    xCalcPos(v, &v->ebCursor, &x, &y);
    refresh_line_width(v);
    place_system_caret(v);
}
}  // namespace

int xLineUp(_EditTextClass* v, int)
{
    if (v->ebCursor.ebLY <= 0)
        return 0;
    if (v->ebCursor.ebLY > v->ebLine) {
        // One pixel above the caret's row is the last pixel of the row before: row 3 with 16-pixel
        // lines gives 47, which is row 2.
        to_wish(v, (v->ebCursor.ebLY - v->ebLine) * v->hcLineHeight - 1);
        return 1;
    }
    if (v->ebCursor.ebLY < v->ebLine)
        xScrollToLine(v, v->ebCursor.ebLY);
    // From the top row the view moves up a line first; y of 1 is then in the line that has just
    // come into view.
    if (!xScrollUp(v))
        return 0;
    to_wish(v, 1);
    return 1;
}

int xLineDown(_EditTextClass* v, int)
{
    const _TextData td = text_data(v);
    // The container's last line number, plus the line ends still waiting in the buffer.
    const int32_t lines = std::max(0, td.lLines) + std::max(0, v->ebLCount);
    if (v->ebCursor.ebLY >= lines)
        return 0;
    const int page = xGetPageHeight(v);
    const int32_t row = v->ebCursor.ebLY - v->ebLine;
    if (row < page - 1) {
        to_wish(v, (row + 1) * v->hcLineHeight + 1);
        return 1;
    }
    if (!xScrollDown(v))
        return 0;
    // The scroll has moved ebLine, so the row is worked out anew: a caret on row 19 of 20 now
    // counts as 18, and the target is row 19 again.
    to_wish(v, (v->ebCursor.ebLY - v->ebLine + 1) * v->hcLineHeight + 1);
    return 1;
}

int xNextBOL(_EditTextClass* v, int)
{
    // From the end of the line a single step crosses the line end. Returns 0 on the last line,
    // with the caret left at its end.
    xEOL(v, 0);
    return xIncrement(v, 0);
}

int xIncrementBlock(_EditTextClass* v, _VtxBlock* block, int scroll)
{
    xSetPos(v, v->ebCursor.ebCursorPos + block->VtxSize, 0);
    if (scroll)
        xUpdateScroll(v);
    return 1;
}

// ---- Editing ----

int xInsert(_EditTextClass* v, uint16_t ch, int advance, uint16_t undoflags)
{
    // Brings the caret's line into view first, so that the buffer loaded next covers it.
    xUpdateScroll(v);
    if (!has_buffer(v))
        xGetBuffer(v);
    const int32_t pos = v->ebCursor.ebCursorPos;
    // The record is made before the edit, with the offset the undo has to return to.
    if (_UndoList* u = undo_list(v))
        SaveInsertCharUndo(u, uint32_t(pos), undoflags);
    if (!xBoundryCheck(v, pos, 2, 1)) {
        // The buffer may be full or lie elsewhere; writing it back and loading again gives one
        // around the present lines, which is then checked once more.
        xFlushBuffer(v);
        xGetBuffer(v);
    }
    const bool eol = is_eol(ch);
    int result = eol ? xGetPageHeight(v) : 1;
    if (!xBoundryCheck(v, pos, 2, 1)) {
        // No buffer to be had: the container takes the element.
        if (!v->hcParent)
            return 0;
        _VtxBlock b{};
        if (!CopyPtrToBlock(&b, &ch, 2))
            return 0;
        // Buffer edits go to the container first, or pos would not mean the same place in its
        // text.
        xFlushBuffer(v);
        InsertText(v->hcParent, pos, &b);
        BlockDelete(&b);
        xCorrectMarks(v, pos, 2, 0);
        xUpdateScrollSettings(v);
        if (advance)
            xIncrement(v, 1);
        invalidate(v);
        return result;
    }
    auto* p = static_cast<uint8_t*>(BlockLock(&v->ebData));
    const int32_t at = pos - v->ebOffset;
    // The tail moves up by one unit to open the gap; the ranges overlap, hence memmove.
    std::memmove(p + at + 2, p + at, size_t(v->ebSize - at));
    std::memcpy(p + at, &ch, 2);
    v->ebSize += 2;
    if (!eol)
        v->ebLineWidth += width_of(v, reinterpret_cast<uint16_t*>(p + at), 2);
    BlockUnlock(&v->ebData);
    xCorrectMarks(v, pos, 2, 0);
    if (eol)
        xCorrectLCount(v, 1);
    // Set before the caret advances: xIncrement may write the buffer back, and an unmarked buffer
    // is dropped without its edits.
    v->ebChanged = 1;
    if (advance)
        xIncrement(v, 1);
    // Wrapping is tried when a word is finished, not while it is being typed.
    if (ch == 32)
        xWordWrap(v);
    return result;
}

int xInsertMem(_EditTextClass* v, _VtxBlock* block, int advance, uint16_t undoflags)
{
    // Rounded down to whole two-byte units; a null or empty block is refused.
    const int32_t size = block ? block->VtxSize & ~1 : 0;
    if (size <= 0)
        return 0;
    xUpdateScroll(v);
    if (GetFocus() != v->hcPaint && IsWindowVisible(v->hcPaint)) {
        // Taking the focus puts back the caret saved when the view lost it; the block goes where
        // the caller placed the caret (an undo's place, not where the user last typed).
        const int32_t at = v->ebCursor.ebCursorPos;
        SetFocus(v->hcPaint);
        xSetPos(v, at, 0);
    }
    const int32_t pos = v->ebCursor.ebCursorPos;
    if (_UndoList* u = undo_list(v))
        SaveInsertMemUndo(u, uint32_t(pos), uint32_t(size), undoflags);
    if (!xBoundryCheck(v, pos, size, 1)) {
        xFlushBuffer(v);
        // Too large for the buffer, or outside it: the block goes straight into the container's
        // text, and the scroll state is then read back from there.
        if (!v->hcParent || !InsertText(v->hcParent, pos, block))
            return 0;
        xCorrectMarks(v, pos, size, 0);
        xUpdateScrollSettings(v);
        invalidate(v);
    } else {
        auto* p = static_cast<uint8_t*>(BlockLock(&v->ebData));
        const auto* s = static_cast<const uint8_t*>(BlockLock(block));
        const int32_t at = pos - v->ebOffset;
        std::memmove(p + at + size, p + at, size_t(v->ebSize - at));
        std::memcpy(p + at, s, size_t(size));
        const int32_t lines = count_eols(reinterpret_cast<const uint16_t*>(s), size);
        BlockUnlock(block);
        BlockUnlock(&v->ebData);
        v->ebSize += size;
        xCorrectLCount(v, lines);
        if (lines)
            invalidate(v);
        else
            v->ebLineWidth += BlockGetWidth(block, v->hcDC);
        xCorrectMarks(v, pos, size, 0);
        v->ebChanged = 1;
    }
    xWordWrap(v);
    // Wrapping turns blanks into soft line ends and back, one unit for one, so the distance to the
    // block's end is still its size.
    if (advance)
        xIncrementBlock(v, block, 1);
    return 1;
}

int xReplace(_EditTextClass* v, uint16_t ch, int advance, uint16_t undoflags)
{
    xUpdateScroll(v);
    if (!has_buffer(v))
        xGetBuffer(v);
    const int32_t pos = v->ebCursor.ebCursorPos;
    int32_t k = 0, old = -1;
    {
        Reader r(v);
        // The reader is confined to this scope so that its lock is gone before the buffer is
        // changed.
        old = r.at(pos, &k);
    }
    // Only a character is overwritten in place: a code, a line end among them, goes whole.
    if (old >= 32 && k == 2 && xBoundryCheck(v, pos, 2, 0)) {
        if (_UndoList* u = undo_list(v))
            SaveReplaceCharUndo(u, uint32_t(pos), uint16_t(old), undoflags);
        auto* p = static_cast<uint16_t*>(BlockLock(&v->ebData)) + (pos - v->ebOffset) / 2;
        // The line's width loses the old character and gains the new one, measured before and
        // after the write.
        v->ebLineWidth -= width_of(v, p, 2);
        *p = ch;
        v->ebLineWidth += width_of(v, p, 2);
        BlockUnlock(&v->ebData);
        if (is_eol(ch))
            xCorrectLCount(v, 1);
        v->ebChanged = 1;
        if (advance)
            xIncrement(v, 1);
        xWordWrap(v);
        return 1;
    }
    if (old >= 0)
        xDeleteLo(v, k, uint16_t(undoflags | UNDO_GROUP));
    return xInsert(v, ch, advance, undoflags);
}

int xDelete(_EditTextClass* v, uint16_t undoflags)
{
    int32_t k = 0, c = -1;
    {
        Reader r(v);
        // The element is read before it goes, for its full size and because a removed line end
        // moves the lines below and needs a full repaint.
        c = r.at(v->ebCursor.ebCursorPos, &k);
    }
    if (c < 0)
        return 0;
    const int r = xDeleteLo(v, k, undoflags);
    if (is_eol(uint16_t(c)))
        invalidate(v);
    return r;
}

// Deletes size bytes from the caret on, which stays where it is. The range should hold whole
// elements, since the line count and widths step through it by element. A range past the end of
// the text is refused.
int xDeleteLo(_EditTextClass* v, int32_t size, uint16_t undoflags)
{
    const int32_t pos = v->ebCursor.ebCursorPos;
    if (size <= 0)
        return 0;
    int32_t lines = 0, width = 0;
    {
        Reader r(v);
        // A range beyond the buffer makes the reader write it back; the check further down then
        // fails, and the deletion is done in the container.
        if (!r.reach(pos, pos + size))
            return 0;
        const uint16_t* p = r.ptr(pos);
        if (_UndoList* u = undo_list(v)) {
            // A single unit fits in the small character record; longer codes and ranges need a
            // copy of their bytes.
            if (size == 2)
                SaveDeleteCharUndo(u, uint32_t(pos), *p, undoflags);
            else
                SaveDeleteMemUndo(u, uint32_t(pos), p, uint32_t(size), undoflags);
        }
        lines = count_eols(p, size);
        // The width matters just for a deletion within one line; when line ends go, lines join and
        // the width is measured anew.
        if (!lines)
            for (int32_t q = 0; q < size; q += GetCodeSize(p + q / 2, 0, size - q))
                width += width_of(v, p + q / 2, size - q);
    }
    if (xBoundryCheck(v, pos, size, 0)) {
        auto* p = static_cast<uint8_t*>(BlockLock(&v->ebData));
        const int32_t at = pos - v->ebOffset;
        std::memmove(p + at, p + at + size, size_t(v->ebSize - at - size));
        BlockUnlock(&v->ebData);
        v->ebSize -= size;
        if (!lines)
            v->ebLineWidth -= width;
        xCorrectMarks(v, pos, size, 2);
        xCorrectLCount(v, -lines);
        // Set before the flush below, which would otherwise drop the deletion.
        v->ebChanged = 1;
        // The buffer now holds fewer lines than were loaded and may no longer fill the page, so it
        // is written back; the next edit loads a full one.
        if (v->ebLCount < 0)
            xFlushBuffer(v);
        if (lines) {
            refresh_line_width(v);
            xPaintEOP(v, v->ebCursor.ebLY - v->ebLine);
        } else {
            xPaintLine(v, v->ebCursor.ebLY - v->ebLine);
        }
    } else {
        // The container must have the earlier edits before text is removed at pos.
        xFlushBuffer(v);
        if (!v->hcParent || !DeleteText(v->hcParent, pos, size))
            return 0;
        xCorrectMarks(v, pos, size, 2);
        xUpdateScrollSettings(v);
        refresh_line_width(v);
        invalidate(v);
    }
    xWordWrap(v);
    return 1;
}

int xBackSpace(_EditTextClass* v, uint16_t undoflags)
{
    if (v->ebCursor.ebCursorPos <= 0)
        return 0;
    // The caret is hidden during the move and the deletion. HideCaret calls add up, so the
    // matching ShowCaret below has to run.
    HideCaret(v->hcPaint);
    xDecrement(v, 1);
    const int r = xDelete(v, undoflags);
    ShowCaret(v->hcPaint);
    return r;
}

int xDeleteMem(_EditTextClass* v, int32_t offset, int32_t size, uint16_t undoflags)
{
    xSetPos(v, offset, 0);
    // Scrolling to the place gives the deletion a chance to be done in the view's own buffer.
    xUpdateScroll(v);
    return xDeleteLo(v, size, undoflags);
}

// ---- Blocks ----

void xSetStart(_EditTextClass* v, int32_t offset) { v->ebStart = offset; }

void xSetEnd(_EditTextClass* v, int32_t offset)
{
    if (offset != v->ebStart && v->ebStart < offset) {
        Reader r(v);
        int32_t k = 0;
        // A block's ends name elements, and the last one belongs to the block. With two-byte
        // characters, start 10 and offset 16 give an end of 14: the elements at 10, 12 and 14.
        v->ebEnd = r.before(offset, &k) >= 0 ? offset - k : offset;
    } else {
        v->ebEnd = offset;
    }
}

int32_t xGetBlockSize(_EditTextClass* v)
{
    const int32_t lo = block_min(v), hi = block_max(v);
    Reader r(v);
    int32_t k = 0;
    // The size of the last element is added: from 10 to 14 with two-byte elements makes 6. At the
    // end of the text there is no element to add.
    return r.at(hi, &k) >= 0 ? hi + k - lo : std::max(0, std::min(hi, r.end()) - lo);
}

int xGetBlock(_EditTextClass* v, _VtxBlock* block)
{
    // Bit 0 of ebBlockFlag says that a block is marked; without it ebStart and ebEnd are not used
    // here.
    if (!(v->ebBlockFlag & 1))
        return 0;
    const int32_t lo = block_min(v), size = xGetBlockSize(v);
    if (size <= 0)
        return 0;
    Reader r(v);
    if (!r.reach(lo, lo + size))
        return 0;
    // The bytes are copied into the caller's block, which the caller deletes.
    return CopyPtrToBlock(block, r.ptr(lo), size);
}

namespace {
int convert_case(_EditTextClass* v, uint8_t (*map)(uint8_t))
{
    xFlushBuffer(v);
    if (!(v->ebBlockFlag & 1))
        return 0;
    _VtxBlock b{};
    if (!xGetBlock(v, &b))
        return 0;
    auto* p = static_cast<uint16_t*>(BlockLock(&b));
    // Walks by element and maps just units from 33 to 255, so the contents of longer codes stay as
    // they are.
    for (int32_t q = 0; q < b.VtxSize; q += GetCodeSize(p + q / 2, 0, b.VtxSize - q))
        if (p[q / 2] > 32 && p[q / 2] < 256)
            p[q / 2] = map(uint8_t(p[q / 2]));
    BlockUnlock(&b);
    // The changed copy goes to the view's own window as a block to insert, and is deleted here
    // afterwards.
    SendMessageA(v->hcPaint, VWM_INSERTBLOCK, 0, reinterpret_cast<LPARAM>(&b));
    BlockDelete(&b);
    return 1;
}
}  // namespace

int xConvertBlockToUpper(_EditTextClass* v) { return convert_case(v, nkc_toupper); }

int xConvertBlockToLower(_EditTextClass* v) { return convert_case(v, nkc_tolower); }

int32_t xBehindLeadingCodes(_EditTextClass* v, int32_t offset)
{
    // The text's leading style and ruler codes stay its first elements, whatever goes in among them.
    // They stand in its first line: a buffer loaded from a later line holds none of them.
    if (has_buffer(v) && v->ebOffset > 0 && offset >= v->ebOffset)
        return offset;
    Reader r(v);
    int32_t pos = 0, k = 0;
    // A size above 0 is required so that the walk moves on. With leading codes of 6 and 40 bytes,
    // offsets below 46 become 46 and later ones are returned as they are.
    for (int32_t c = r.at(0, &k); (c == 8 || c == 12) && k > 0; c = r.at(pos, &k))
        pos += k;
    return offset < pos ? pos : offset;
}

// Walks back from offset to the nearest code of this kind and returns a copy, or null when there
// is none. The caller frees it with BlockDelete and then free, as xFindPrevStyleInstance does.
_VtxBlock* xFindPrevCodeInstance(_EditTextClass* v, uint16_t code, int32_t offset)
{
    switch (code) {
    case 1: case 2: case 7: case 8: case 12: case 14: case 15: case 24: break;
    default: return nullptr;
    }
    Reader r(v);
    int32_t pos = offset, k = 0;
    if (!r.reach(0, 0) && !r.reach(std::max(0, pos - 2), pos))
        return nullptr;
    for (;;) {
        const int32_t c = r.before(pos, &k);
        if (c < 0)
            return nullptr;
        pos -= k;
        // A matching value of just one unit carries no data and is passed over.
        if (c == code && k > 2) {
            _VtxBlock* b = VtxBlockCreate();
            if (b && !CopyPtrToBlock(b, r.ptr(pos), k)) {
                std::free(b);
                b = nullptr;
            }
            return b;
        }
    }
}

int xFindPrevStyleInstance(_EditTextClass* v, int32_t offset, int32_t* index)
{
    *index = -1;
    _VtxBlock* b = xFindPrevCodeInstance(v, 8, offset);
    if (!b)
        return 0;
    const auto* p = static_cast<const uint16_t*>(BlockLock(b));
    // The reference is the long behind the code's first unit; it is copied out before the block is
    // freed.
    uint32_t ref = uint32_t(zq::get_long(p + 1));
    BlockUnlock(b);
    BlockDelete(b);
    std::free(b);
    // ref goes in as the stored reference and comes back as the index in the container's style
    // list. When it is not found, index keeps the -1 set at the start.
    if (!v->hcParent || !GetStyleListIndex(v->hcParent, &ref))
        return 0;
    *index = int32_t(ref);
    return 1;
}

// Builds a new block: the code, the marked text without codes of the same kind, then the earlier
// instance of that kind, so that text behind the block keeps its former setting. The caller owns
// the result; code stays the caller's.
_VtxBlock* xSetCodeToBlock(_EditTextClass* v, _VtxBlock* code)
{
    if (!code || code->VtxSize < 2)
        return nullptr;
    const uint16_t kind = *static_cast<const uint16_t*>(BlockLock(code));
    BlockUnlock(code);
    const int32_t lo = block_min(v);
    _VtxBlock* earlier = xFindPrevCodeInstance(v, kind, lo);
    _VtxBlock inner{};
    xGetBlock(v, &inner);
    _VtxBlock* out = VtxBlockCreate();
    bool ok = out && PushBlock(out, code);
    if (ok && inner.VtxSize > 0) {
        const auto* p = static_cast<const uint16_t*>(BlockLock(&inner));
        for (int32_t q = 0; ok && q < inner.VtxSize;) {
            const int32_t k = GetCodeSize(p + q / 2, 0, inner.VtxSize - q);
            // Codes of the same kind inside the block would override the new one partway, so they
            // are left out.
            if (p[q / 2] != kind)
                ok = PushMem(out, p + q / 2, k);
            q += k;
        }
        BlockUnlock(&inner);
    }
    // Without an earlier instance nothing is added at the end.
    if (ok && earlier)
        ok = PushBlock(out, earlier);
    BlockDelete(&inner);
    if (earlier) {
        BlockDelete(earlier);
        std::free(earlier);
    }
    // A partly built block is thrown away whole, so the caller gets a complete one or null.
    if (!ok) {
        if (out) {
            BlockDelete(out);
            std::free(out);
        }
        ShowMessage(v->hcPaint, IDM_MEMORY);
        return nullptr;
    }
    return out;
}

// ---- Word wrap ----

void ChangeValue(_LockBuffer* lock, uint16_t value, int32_t caret, int32_t* caretLines)
{
    uint16_t* p = LockGetPointer(lock);
    if (!p)
        return;
    *p = value;
    // A break before the caret moves the caret's line.
    if (LockGetPos(lock) < caret)
        *caretLines += value == 13 ? 1 : -1;
}

// Refills the line at lPos and those joined to it by soft line ends, writing 13 for 32 and back
// without changing the length. Returns 1 when a break moved; lines and caretLines receive the net
// changes. With single set, it stops at the next hard line end.
int WordWrapBlock(HDC dc, _LockBuffer* lock, int32_t caret, int32_t* caretLines, int32_t* lines, int32_t width,
                  int32_t tolerance, int single)
{
    uint16_t* t = lock->lpPtr;
    const int32_t max = lock->lMax;
    if (!t || max <= 0)
        return 0;
    auto size_at = [&](int32_t pos) { return GetCodeSize(t + pos / 2, 0, max - pos); };
    auto change = [&](int32_t pos, uint16_t value) {
        lock->lPos = pos;
        ChangeValue(lock, value, caret, caretLines);
    };
    int32_t pos = std::clamp(lock->lPos, 0, max);
    // Goes back to the start of the line, since the widths have to be added up from there.
    while (pos > 0) {
        const int32_t k = GetCodeSize(t + pos / 2, 1, pos);
        if (TestEol(t + (pos - k) / 2))
            break;
        pos -= k;
    }
    // w is the width so far, b the last blank that could become a break and wb the width up to it;
    // removed is a soft line end turned into a blank and not yet put back.
    int32_t w = 0, wb = 0, b = -1, removed = -1;
    bool changed = false;
    while (pos < max) {
        const uint16_t c = t[pos / 2];
        if (c == 10 || c == 23 || c == 29) {
            if (single)
                break;
            pos += size_at(pos);
            w = wb = 0;
            b = -1;
            continue;
        }
        // A word that ran past the edge goes down with it: the break is the blank before that
        // word, not the one after it.
        const bool overran = (c == 13 || c == 32) && w > width && b >= 0 && w - wb <= tolerance;
        if (c == 13 && !overran) {
            // The soft line end becomes a blank, joining the next line on, and is at once a
            // candidate for the new break.
            change(pos, 32);
            --*lines;
            b = pos;
            wb = w;
            if (removed < 0)
                removed = pos;
            else
                changed = true;
        } else if (c == 32 && !overran) {
            b = pos;
            wb = w;
        }
        // With width 100, tolerance 50 and 10-pixel characters, "aaaa bbbb cccc" reaches 100
        // behind the second blank, where wb is 90. That blank becomes the break and the count
        // starts again at the first c.
        if (w >= width) {
            int32_t brk = b;
            // Breaking at b would leave a gap wider than the tolerance, or there is no blank yet.
            // The line is then left long and broken at the next blank.
            if (b < 0 || w - wb > tolerance) {
                brk = -1;
                int32_t s = pos;
                while (s < max && !TestEol(t + s / 2)) {
                    if (t[s / 2] == 32) {
                        brk = s;
                        break;
                    }
                    s += size_at(s);
                }
                if (brk < 0) {
                    // No blank before the line's end either: the walk goes on from there, and the
                    // word stays in one piece.
                    pos = s;
                    continue;
                }
            }
            change(brk, 13);
            ++*lines;
            // A break put back where it was taken out is no change, so an unchanged line does not
            // cause a repaint.
            if (brk != removed)
                changed = true;
            removed = -1;
            pos = brk + 2;
            w = wb = 0;
            b = -1;
            continue;
        }
        w += GetCodeWidth(dc, t + pos / 2, max - pos);
        pos += size_at(pos);
    }
    // A soft line end taken out and not put back pulled words up.
    if (removed >= 0)
        changed = true;
    lock->lPos = std::min(pos, max);
    return changed ? 1 : 0;
}

int xWordWrap(_EditTextClass* v)
{
    if (!ZqOptions.eoWrap)
        return 0;
    const int width = xGetScreenWidth(v);
    // A line that falls short of the edge by no more than eoWrapLen is left alone. With width 600
    // and eoWrapLen 80, 550 stays; 610 is too long, and 400 may have room for words from the next
    // line.
    if (v->ebLineWidth < width && width - v->ebLineWidth <= ZqOptions.eoWrapLen)
        return 0;
    if (!has_buffer(v))
        xGetBuffer(v);
    const int32_t caret = v->ebCursor.ebCursorPos;
    // The wrapping works on the buffer alone, so the caret's line must be in it.
    if (!has_buffer(v) || caret < v->ebOffset || caret > v->ebOffset + v->ebSize || v->ebSize == 0)
        return 0;
    _LockBuffer lb;
    LockCreate(&lb);
    int32_t caretLines = 0, lines = 0, changed = 0;
    if (xLockEditBuffer(v, &lb)) {
        // Positions in the lock count from the buffer's start, so the caret's offset is made
        // relative.
        lb.lPos = std::min(caret - v->ebOffset, lb.lMax);
        BlockLock(&v->ebData);
        const LabelsOf labels(v->hcParent);
        changed = WordWrapBlock(v->hcDC, &lb, caret, &caretLines, &lines, width, ZqOptions.eoWrapLen, 1);
        BlockUnlock(&v->ebData);
    }
    LockDelete(&lb);
    if (!changed && !lines && !caretLines)
        return 0;
    v->ebChanged = 1;
    xCorrectLCount(v, lines);
    // The caret's offset has not changed, but its line and x may have, so they are worked out
    // again.
    xSetPos(v, caret, 0);
    if (changed || lines)
        invalidate(v);
    // With fewer lines in the buffer the page may have gaps at its end; writing it back makes the
    // next edit load it full.
    if (lines < 0)
        xFlushBuffer(v);
    xUpdateScroll(v);
    return 1;
}

// ---- Repaint requests ----

void xPaintLine(_EditTextClass* v, int32_t n)
{
    // n counts rows from the first line shown, and rows off the page need no repaint.
    if (n < 0 || n >= xGetPageHeight(v))
        return;
    RECT rc{0, n * v->hcLineHeight, xGetScreenWidth(v), (n + 1) * v->hcLineHeight};
    InvalidateRect(v->hcPaint, &rc, FALSE);
}

void xPaintEOP(_EditTextClass* v, int32_t n)
{
    // Starts one row above n and runs to the bottom of the window.
    RECT rc{0, std::max(0, n - 1) * v->hcLineHeight, xGetScreenWidth(v), xGetScreenHeight(v)};
    InvalidateRect(v->hcPaint, &rc, FALSE);
}

// ---- Undo ----

namespace {
_EditTextClass* view_of(void* p) { return static_cast<_EditTextClass*>(p); }
}  // namespace

int xUndoView(_EditTextClass* v)
{
    // The undo list knows the view as a void pointer and these callbacks alone. They pass advance
    // as 0, so the caret stays at the place the record names.
    _UndoEdit e{};
    e.hContainer = v->hcParent;
    e.view = v;
    e.GotoPos = [](void* p, uint32_t pos) {
        xSetPos(view_of(p), int32_t(pos), 0);
        // Scrolling to the place matters for the edits that follow, which work in the lines on
        // view.
        xUpdateScroll(view_of(p));
    };
    e.DeleteChar = [](void* p, uint16_t f) { xDelete(view_of(p), f); };
    e.DeleteMem = [](void* p, uint32_t size, uint16_t f) { xDeleteLo(view_of(p), int32_t(size), f); };
    e.InsertChar = [](void* p, uint16_t val, uint16_t f) { xInsert(view_of(p), val, 0, f); };
    e.InsertMem = [](void* p, _VtxBlock* b, uint16_t f) { xInsertMem(view_of(p), b, 0, f); };
    e.ReplaceChar = [](void* p, uint16_t val, uint16_t f) { xReplace(view_of(p), val, 0, f); };
    e.Finish = [](void* p) {
        _EditTextClass* v = view_of(p);
        // Runs once after the whole group. The scroll state is read back from the container and
        // the caret set again on it; the marked block is dropped, as its offsets belong to the
        // text before the undo.
        const int32_t pos = v->ebCursor.ebCursorPos;
        xUpdateScrollSettings(v);
        xSetPos(v, pos, 0);
        xUpdateScroll(v);
        v->ebBlockFlag = 0;
        invalidate(v);
    };
    if (!v->hcParent)
        return 0;
    return xUndo(&e);
}

int32_t xGetElement(_EditTextClass* v, int32_t pos, int32_t* size)
{
    // Gives code outside the reader a single element. Reading at or beyond the buffer's end may
    // write the buffer back.
    Reader r(v);
    return r.at(pos, size);
}

int32_t xGetElementBefore(_EditTextClass* v, int32_t pos, int32_t* size)
{
    Reader r(v);
    return r.before(pos, size);
}

// ---- Painting ----

namespace {
struct _CharStack {
    HDC csHdc;
    char csStr[200];
    int csTos;
    int csPaintMode;
};

void CharStackPaint(_CharStack* cs)
{
    if (cs->csTos == 0)
        return;
    const CodeView& e = ZqCodeView[ZQ_NORMALTEXT];
    SetTextColor(cs->csHdc, cs->csPaintMode == 1 ? e.front : e.blockfront);
    SetBkColor(cs->csHdc, cs->csPaintMode == 1 ? e.back : e.blockback);
    SetBkMode(cs->csHdc, OPAQUE);
    // The text alignment set in PaintLinesLo makes TextOut ignore the 0, 0 and draw at the pen,
    // moving it along; the runs join up that way.
    TextOutA(cs->csHdc, 0, 0, cs->csStr, cs->csTos);
    cs->csTos = 0;
}

void CharStackPush(_CharStack* cs, uint16_t ch, int mode)
{
    // A run has one mode, 1 for plain text and 0 for the marked block. It is drawn when the mode
    // changes or its 200 places are full.
    if (cs->csTos == int(sizeof cs->csStr) || (cs->csTos && mode != cs->csPaintMode))
        CharStackPaint(cs);
    cs->csPaintMode = mode;
    cs->csStr[cs->csTos++] = char(uint8_t(ch));
}

void PaintRectangle(HDC dc, int l, int t, int r, int b, int mode)
{
    const CodeView& e = ZqCodeView[ZQ_NORMALTEXT];
    HBRUSH br = CreateSolidBrush(mode == 1 ? e.back : e.blockback);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
    DeleteObject(br);
}
}  // namespace

void PaintLinesLo(_EditTextClass* v, HDC dc, const RECT* area)
{
    const LabelsOf labels(v->hcParent);
    const int lh = std::max(1, v->hcLineHeight);
    const int page = xGetPageHeight(v);
    const int cw = xGetScreenWidth(v), ch = xGetScreenHeight(v);
    // The rows the area touches: with 16-pixel lines, top 40 and bottom 70 give rows 2 to 5, and
    // the last is held to the page.
    int first = std::max(0, int(area->top) / lh);
    int last = std::min(int(area->bottom) / lh + 1, page - 1);
    const bool block = v->ebBlockFlag & 1;
    // With a marked block the whole page is painted, whatever area was asked for.
    if (block) {
        first = 0;
        last = page - 1;
    }
    const int32_t lo = std::min(v->ebStart, v->ebEnd), hi = std::max(v->ebStart, v->ebEnd);
    const HGDIOBJ oldFont = SelectObject(dc, hZqDefaultFont ? hZqDefaultFont : GetStockObject(SYSTEM_FONT));
    const UINT oldAlign = SetTextAlign(dc, TA_UPDATECP);
    const int x0 = -hscroll(v);
    MoveToEx(dc, x0, 0, nullptr);
    _CharStack cs{dc, {}, 0, 1};
    Reader r(v);
    int line = 0, mode = 1;
    int32_t pos = v->ebOffset, k = 0;
    bool ended = true;
    auto pen_x = [&] {
        POINT pt{};
        GetCurrentPositionEx(dc, &pt);
        return int(pt.x);
    };
    for (;;) {
        // Rows above the first wanted one are walked too, since the start of a line is found by
        // passing the ends before it.
        const int32_t c = r.at(pos, &k);
        if (c < 0)
            break;
        // The end is included, matching xSetEnd, which stores the place of the block's last
        // element.
        const int m = block && pos >= lo && pos <= hi ? 0 : 1;
        const bool in = line >= first && line <= last;
        if (m != mode) {
            CharStackPaint(&cs);
            mode = m;
        }
        if (c >= 32) {
            if (in)
                CharStackPush(&cs, uint16_t(c), m);
        } else {
            // Text waiting in the run must be drawn before a code is, or the code would appear at
            // the wrong place.
            CharStackPaint(&cs);
            if (in) {
                SelectObject(dc, hZqCodeFont ? hZqCodeFont : GetStockObject(SYSTEM_FONT));
                PaintCommand(dc, r.ptr(pos), r.avail(pos), m);
                SelectObject(dc, hZqDefaultFont ? hZqDefaultFont : GetStockObject(SYSTEM_FONT));
            }
            if (TestEol(r.ptr(pos))) {
                // Clears from the pen to beyond the right edge, so that remains of a longer line
                // go; the line end carries the block's colour when it is marked.
                if (in)
                    PaintRectangle(dc, pen_x(), line * lh, cw + 5, (line + 1) * lh + 1, m);
                ++line;
                MoveToEx(dc, x0, line * lh, nullptr);
                if (line > last || line * lh >= ch) {
                    // The walk stopped below the wanted rows with text still to come, so there is
                    // nothing to clear after the loop.
                    ended = false;
                    break;
                }
            }
        }
        pos += k;
    }
    CharStackPaint(&cs);
    r.release();
    // The text ended within the page: the rest of its last line is cleared, then the empty rows
    // below.
    if (ended) {
        if (line >= first && line <= last)
            PaintRectangle(dc, pen_x(), line * lh, cw + 5, (line + 1) * lh + 1, 1);
        if ((line + 1) * lh < ch && line + 1 <= last + 1)
            PaintRectangle(dc, 0, (line + 1) * lh, cw + 5, ch, 1);
    }
    // The strip below the whole lines.
    if (page * lh < ch)
        PaintRectangle(dc, 0, page * lh, cw + 5, ch, 1);
    SetTextAlign(dc, oldAlign);
    SelectObject(dc, oldFont);
}

// ---- Search records ----

void SearchDataCreate(_SearchData* sd)
{
    *sd = {};
    // The whole record is overwritten before this, so it suits a fresh one; EditTextClassCreate
    // uses it for the search and the replace record.
    sd->sdFlags = 10;
    sd->sdDirection = 1;
    sd->sdOffsetType = 1;
}
