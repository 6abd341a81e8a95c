// The text container: one text in the editor form with its line starts, marks, bookmarks and undo
// list, its views (one, or two under a split bar), and the messages through which views and
// dialogs read and change the text.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vxk/spelling.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "zqres.h"
#include "zqtext.h"

namespace {

// Handed to containers in turn as tbId and not given out again while the program runs. Bookmarks
// carry it in their Id, and GotoMarkProc lists just those whose Id matches.
int gTextId = 1000;
constexpr int kSplitMin = 70;
constexpr int kSplitBar = 4;

// The container keeps its _TextClass pointer in window long 0. It is null before WM_CREATE has
// stored it and again from WM_DESTROY on, so callers must test it.
_TextClass* text_of(HWND hwnd) { return reinterpret_cast<_TextClass*>(GetWindowLongA(hwnd, 0)); }

// Works for any node type that begins with its list links. Fetch the next node before deleting the
// current one, as ReplaceLineReference does.
template <class T>
T* next_of(T* n)
{
    return reinterpret_cast<T*>(reinterpret_cast<_DoubleListNode*>(n)->Next);
}

// Shows the hourglass for as long as the object lives, so every return path out of the scope puts
// the old cursor back.
struct Wait {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ~Wait() { SetCursor(old); }
};

// Locks the text. Each call needs a matching BlockUnlock on tbData once the pointer is no longer
// used.
const uint16_t* text_ptr(_TextClass* tc) { return static_cast<const uint16_t*>(BlockLock(&tc->tbData)); }

int32_t text_size(const _TextClass* tc) { return tc->tbData.VtxSize; }

// Line starts of size bytes at p placed at base: one at base when first, one behind every line end.
bool build_lines(std::vector<int32_t>& out, const uint16_t* p, int32_t size, int32_t base, bool first)
{
    // Growing the vector can throw; the catch turns that into false, so callers can give up before
    // they touch the text.
    try {
        if (first)
            out.push_back(base);
        for (int32_t pos = 0; pos < size;) {
            // Offsets are in bytes but the text is in 16-bit units, hence pos / 2. Stepping by
            // whole codes keeps a unit inside a longer code from being taken for a line end. With
            // 2-byte codes, "ab", a line end and "cd" at base 0 give the starts 0 and 6.
            const int32_t k = GetCodeSize(p + pos / 2, 0, size - pos);
            if (TestEol(p + pos / 2))
                out.push_back(base + pos + k);
            pos += k;
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Nodes for the offsets, all or none.
bool make_nodes(const std::vector<int32_t>& offs, _DoubleList* nodes)
{
    ListInit(nodes);
    for (int32_t o : offs) {
        auto* n = static_cast<_LineReference*>(std::calloc(1, sizeof(_LineReference)));
        if (!n) {
            // Nodes made so far are freed, so a failed call leaves the caller nothing to clean up.
            ListClear(nodes);
            return false;
        }
        n->Offset = o;
        ListAppend(nodes, n);
    }
    return true;
}

// Brings the line starts into step with a replacement of oldlen bytes at offset by newlen bytes.
// The nodes of fresh move into the list, which then owns them, and fresh ends up empty.
void ReplaceLineReference(_DoubleList* list, int32_t offset, int32_t newlen, int32_t oldlen, _DoubleList* fresh)
{
    _LineReference* before = nullptr;
    for (auto* n = reinterpret_cast<_LineReference*>(list->dlFirst); n;) {
        auto* next = next_of(n);
        if (n->Offset < offset)
            before = n;
        else if (n->Offset <= offset + oldlen)
            ListDelete(list, n);
        else
            n->Offset += newlen - oldlen;
        n = next;
    }
    const bool none = fresh->dlFirst == nullptr;
    // The fresh starts go in behind the last entry below offset, each behind the one before, so
    // the list stays in ascending order. A null position puts the first one at the head.
    void* after = before;
    while (auto* n = fresh->dlFirst) {
        ListRemove(fresh, n);
        ListInsert(list, after, n);
        after = n;
    }
    // Where nothing fresh came in, the list must still begin with a line at offset 0.
    if (none && (!list->dlFirst || reinterpret_cast<_LineReference*>(list->dlFirst)->Offset != 0)) {
        auto* zero = static_cast<_LineReference*>(std::calloc(1, sizeof(_LineReference)));
        if (zero)
            ListInsert(list, nullptr, zero);
    }
}

// Tells whether offset lies at the start of a line by testing the unit just before it.
// TextReplaceText asks this before the change, because ReplaceLineReference drops the entry at
// offset and needs a fresh one in its place.
bool starts_line(_TextClass* tc, int32_t offset)
{
    if (offset <= 0)
        return true;
    const uint16_t* p = text_ptr(tc);
    const bool r = p && offset <= text_size(tc) && TestEol(p + offset / 2 - 1);
    BlockUnlock(&tc->tbData);
    return r;
}

void out_of_memory() { ShowMessage(nullptr, IDM_MEMORY); }

// Gives each view the chance to hand in what it still holds. Text, sizes and tbChanged should be
// read after this call, as a view may change them while it runs.
void flush_views(_TextClass* tc)
{
    for (auto* c = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst); c; c = next_of(c))
        SendMessageA(c->Hwnd, VWM_FLUSH, 0, 0);
}

void send_views(_TextClass* tc, UINT msg, WPARAM wp, LPARAM lp)
{
    for (auto* c = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst); c; c = next_of(c))
        SendMessageA(c->Hwnd, msg, wp, lp);
}

// One less than the list size, so this is the zero-based number of the last line and not a count:
// a single line gives 0, and an empty list gives -1.
int32_t line_count(_TextClass* tc) { return int32_t(tc->tbLineList.dlSize) - 1; }

// A line number below zero or without an entry yields offset 0, so the result alone does not tell
// a missing line from the first.
int32_t line_pos(_TextClass* tc, int32_t line)
{
    if (line < 0)
        return 0;
    auto* n = static_cast<_LineReference*>(ListGetEntry(&tc->tbLineList, uint32_t(line)));
    return n ? n->Offset : 0;
}

int TextGetNearestLinePosition(_TextClass* tc, _LineData* ld)
{
    int32_t line = 0, off = 0;
    for (auto* n = reinterpret_cast<_LineReference*>(tc->tbLineList.dlFirst); n; n = next_of(n), ++line) {
        if (n->Offset > ld->lOffset)
            break;
        off = n->Offset;
        ld->lLine = line;
    }
    if (!tc->tbLineList.dlFirst)
        ld->lLine = 0;
    ld->lOffset = off;
    return 1;
}

// Bytes of lines + 1 lines from offset on.
int32_t TextCalcLineBufferSize(_TextClass* tc, int32_t offset, int32_t lines)
{
    const int32_t size = text_size(tc);
    if (offset >= size)
        return 0;
    const uint16_t* p = text_ptr(tc);
    int32_t pos = offset, ends = 0;
    while (pos < size && ends <= lines) {
        ends += TestEol(p + pos / 2);
        pos += GetCodeSize(p + pos / 2, 0, size - pos);
    }
    BlockUnlock(&tc->tbData);
    return pos - offset;
}

// Copies LineRequest + 1 lines from lOffset into the caller's block. It reads the text as stored,
// without flushing the views first as TextLoadBlock does.
int TextLoadBuffer(_TextClass* tc, _BufferData* bd)
{
    // Set first, so that a failed allocation leaves LoadSize at 0.
    bd->LoadSize = 0;
    const int32_t off = std::clamp(bd->lOffset, 0, text_size(tc));
    const int32_t n = TextCalcLineBufferSize(tc, off, std::max(0, bd->LineRequest));
    // The block gets 2048 bytes more than the text needs. LoadSize, and not the block's size,
    // tells how much of it is text. An offset at the end of the text still gives a block, with
    // LoadSize 0.
    if (!BlockAllocate(bd->lpBlock, n + 2048))
        return 0;
    if (n > 0) {
        std::memcpy(BlockLock(bd->lpBlock), reinterpret_cast<const uint8_t*>(text_ptr(tc)) + off, size_t(n));
        BlockUnlock(&tc->tbData);
        BlockUnlock(bd->lpBlock);
    }
    bd->LoadSize = n;
    return 1;
}

// Copies an exact byte range, cut to what the text holds: with a size of 10, offset 6 and LoadSize
// 20 give 4 bytes.
int TextLoadBlock(_TextClass* tc, _BufferData* bd)
{
    // The flush must come before the clamping, as it can change the text's size.
    flush_views(tc);
    const int32_t off = std::clamp(bd->lOffset, 0, text_size(tc));
    const int32_t n = std::clamp(bd->LoadSize, 0, text_size(tc) - off);
    // An empty range also empties the caller's block, so no old content can be mistaken for the
    // result.
    if (n == 0) {
        BlockDelete(bd->lpBlock);
        return 0;
    }
    const int r = CopyPtrToBlock(bd->lpBlock, reinterpret_cast<const uint8_t*>(text_ptr(tc)) + off, n);
    BlockUnlock(&tc->tbData);
    return r;
}

// Builds the whole line list anew from the text, for changes too widespread for
// ReplaceLineReference.
void rebuild_lines(_TextClass* tc)
{
    std::vector<int32_t> offs;
    const uint16_t* p = text_ptr(tc);
    build_lines(offs, p, text_size(tc), 0, true);
    BlockUnlock(&tc->tbData);
    _DoubleList fresh;
    // The old list stays in place until the new nodes are all there.
    if (!make_nodes(offs, &fresh)) {
        out_of_memory();
        return;
    }
    ListClear(&tc->tbLineList);
    // Copying the list head hands the nodes over to tc, so fresh must not be cleared afterwards.
    tc->tbLineList = fresh;
}

// ---- Views and split bar ----

HWND make_view(_TextClass* tc, const char* name, int id, int y, int h, int w, DWORD priv)
{
    return CreateWindowExA(0, "VtxEditor", name, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | priv,
                           0, y, w, h, tc->tbHwnd, reinterpret_cast<HMENU>(intptr_t(id)), ZqInstance, nullptr);
}

// Creates the views from the window's style bits: bit 2 asks for two views with a split bar,
// otherwise there is one, which gets bit 1 passed on. It runs inside WM_CREATE and sends messages
// to its own window, so the _TextClass pointer must already be stored.
void TextInit(_TextClass* tc)
{
    RECT rc;
    GetClientRect(tc->tbHwnd, &rc);
    const DWORD style = DWORD(GetWindowLongA(tc->tbHwnd, GWL_STYLE));
    if (style & 2) {
        // The split starts closed, in line with a tbSplitPos of 0: the top view has no height, the
        // bar sits at the upper edge and the bottom view takes the rest.
        tc->tbTop = make_view(tc, "Top Work Area", ID_WORKAREA, 0, 0, rc.right, 1);
        tc->tbScale = CreateWindowExA(0, "ScaleWin", "Change Window Split", WS_CHILD, 0, 0, rc.right, kSplitBar,
                                      tc->tbHwnd, reinterpret_cast<HMENU>(intptr_t(ID_SPLIT)), ZqInstance, nullptr);
        tc->tbBottom = make_view(tc, "Bottom Work Area", ID_BOTTOMAREA, kSplitBar, std::max(0, int(rc.bottom) - kSplitBar),
                                 rc.right, 1);
    } else {
        tc->tbTop = make_view(tc, "Work Area", ID_WORKAREA, 0, rc.bottom, rc.right, style & 1);
    }
    for (HWND v : {tc->tbTop, tc->tbBottom})
        if (v)
            SendMessageA(tc->tbHwnd, TWM_ADDVIEW, 0, reinterpret_cast<LPARAM>(v));
    if (tc->tbScale)
        ShowWindow(tc->tbScale, SW_SHOW);
    // With a split, the bottom view becomes active because the top one has no height yet.
    tc->tbActive = tc->tbBottom ? tc->tbBottom : tc->tbTop;
    if (tc->tbActive)
        SetFocus(tc->tbActive);
}

// Places the windows by tbSplitPos. With height 300 and split 100, the top view is 100 high, the
// bar covers 100 to 104 and the bottom view gets the remaining 196.
void layout(_TextClass* tc, int height, int width)
{
    if (!tc->tbScale) {
        if (tc->tbTop)
            MoveWindow(tc->tbTop, 0, 0, width, height, TRUE);
        return;
    }
    const int split = tc->tbSplitPos;
    MoveWindow(tc->tbTop, 0, 0, width, split, TRUE);
    MoveWindow(tc->tbScale, 0, split, width, kSplitBar, TRUE);
    MoveWindow(tc->tbBottom, 0, split + kSplitBar, width, std::max(0, height - split - kSplitBar), TRUE);
}

// Draws the drag outline at tbSplitPos. DrawFocusRect inverts pixels, so a second call at the same
// position removes the outline; calls must therefore come in pairs with tbSplitPos unchanged
// between them.
void split_rect(_TextClass* tc)
{
    RECT rc;
    GetClientRect(tc->tbHwnd, &rc);
    rc.top = tc->tbSplitPos;
    rc.bottom = tc->tbSplitPos + kSplitBar;
    HDC dc = GetDC(tc->tbHwnd);
    DrawFocusRect(dc, &rc);
    ReleaseDC(tc->tbHwnd, dc);
}

// Moves the focus to the view after the active one, going round to the first at the end of the
// list. It returns 0 if there is no other view or the next one has no height, as with a closed
// split. tbActive itself is not changed here.
int TextToggleChild(_TextClass* tc)
{
    auto usable = [](_ChildReference* c) {
        RECT r;
        return c && GetClientRect(c->Hwnd, &r) && r.bottom > r.top;
    };
    auto* first = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst);
    _ChildReference* active = nullptr;
    for (auto* c = first; c; c = next_of(c))
        if (c->Hwnd == tc->tbActive)
            active = c;
    _ChildReference* to = !active ? first : (next_of(active) ? next_of(active) : first);
    if (!usable(to) || (active && to == active))
        return 0;
    SetFocus(to->Hwnd);
    return 1;
}

// ---- Bookmarks ----

struct MarkDialogData {
    uint16_t* name;
    _DoubleList* list;
    int id;
    int32_t chosen;
};

INT_PTR CALLBACK SetMarkProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SaveDialogData(dlg, reinterpret_cast<void*>(lp));
        SendDlgItemMessageA(dlg, 2100, EM_LIMITTEXT, 50, 0);
        PlaceDialog(dlg);
        return TRUE;
    case WM_COMMAND: {
        auto* d = static_cast<MarkDialogData*>(GetDialogData(dlg, 0));
        if (LOWORD(wp) == IDOK) {
            int n = 0;
            uint16_t* u = GetUnicodeWinText(dlg, 2100, &n);
            if (u && d) {
                // Name has to hold 50 units. At most 49 are copied, so the last one stays 0 and
                // ends the string. Clearing the rest also matters to set_bookmark, which compares
                // the whole array.
                std::memset(d->name, 0, 50 * sizeof(uint16_t));
                std::memcpy(d->name, u, size_t(std::min(n, 49)) * 2);
            }
            std::free(u);
            // Every path that ends either dialog makes this call with 1 before EndDialog; the
            // calls with 0 just fetch the pointer.
            GetDialogData(dlg, 1);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            GetDialogData(dlg, 1);
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

INT_PTR CALLBACK GotoMarkProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = static_cast<MarkDialogData*>(GetDialogData(dlg, 0));
    switch (msg) {
    case WM_INITDIALOG: {
        // The stored pointer is not there yet during WM_INITDIALOG, so d is taken from lp here.
        d = reinterpret_cast<MarkDialogData*>(lp);
        SaveDialogData(dlg, d);
        int n = 0;
        for (auto* m = reinterpret_cast<_MarkReferanceNode*>(d->list->dlFirst); m; m = next_of(m)) {
            // The list can hold other kinds of mark; only Type 2 nodes are _BookMarkNode, so the
            // type must be checked before the cast below.
            if (m->Type != 2 || m->Id != d->id)
                continue;
            char* s = MakeAnsi(reinterpret_cast<_BookMarkNode*>(m)->Name, 50);
            const LRESULT i = SendDlgItemMessageA(dlg, 2104, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s ? s : ""));
            // Each row carries its node pointer, so the row number need not match the order of the
            // mark list.
            SendDlgItemMessageA(dlg, 2104, LB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(m));
            std::free(s);
            ++n;
        }
        // Without a bookmark to show, the dialog ends at once with 0, which GotoMarkDialog turns
        // into -1.
        if (n == 0) {
            GetDialogData(dlg, 1);
            EndDialog(dlg, 0);
            return TRUE;
        }
        SendDlgItemMessageA(dlg, 2104, LB_SETCURSEL, 0, 0);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const LRESULT sel = SendDlgItemMessageA(dlg, 2104, LB_GETCURSEL, 0, 0);
        auto* m = sel == LB_ERR ? nullptr
                                : reinterpret_cast<_MarkReferanceNode*>(
                                      SendDlgItemMessageA(dlg, 2104, LB_GETITEMDATA, WPARAM(sel), 0));
        if (id == IDOK || (id == 2104 && HIWORD(wp) == LBN_DBLCLK)) {
            if (!m)
                return TRUE;
            d->chosen = m->Position;
            GetDialogData(dlg, 1);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (id == 2103 && m) {
            SendDlgItemMessageA(dlg, 2104, LB_DELETESTRING, WPARAM(sel), 0);
            // Deletes the node from the container's own list at once, so a later Cancel does not
            // bring it back. The row goes as well, because its item data would point to a freed
            // node.
            ListDelete(d->list, m);
            return TRUE;
        }
        if (id == IDCANCEL) {
            GetDialogData(dlg, 1);
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// Asks for a name and adds a bookmark at offset. The dialog writes straight into the new node,
// which is freed again on Cancel or when the name is taken; once appended, it belongs to
// tbMarkList.
int set_bookmark(_TextClass* tc, int32_t offset)
{
    auto* b = static_cast<_BookMarkNode*>(std::calloc(1, sizeof(_BookMarkNode)));
    if (!b)
        return 0;
    if (!SetMarkDialog(tc->tbHwnd, b->Name)) {
        std::free(b);
        return 0;
    }
    for (auto* m = reinterpret_cast<_MarkReferanceNode*>(tc->tbMarkList.dlFirst); m; m = next_of(m)) {
        // Comparing all of Name works because the units behind the text are zero in both nodes.
        // Names are compared whatever the Id.
        if (m->Type == 2 && std::memcmp(reinterpret_cast<_BookMarkNode*>(m)->Name, b->Name, sizeof b->Name) == 0) {
            ShowMessage(tc->tbHwnd, IDM_BOOKMARK);
            std::free(b);
            return 0;
        }
    }
    b->mark.Position = offset;
    b->mark.Type = 2;
    b->mark.Id = tc->tbId;
    ListAppend(&tc->tbMarkList, b);
    return 1;
}

// ---- Text-wide operations ----

void clear_text(_TextClass* tc)
{
    // What the views hand in now still gets into the undo entry saved below.
    flush_views(tc);
    void* p = BlockLock(&tc->tbData);
    // The undo entry has to be made while the text still exists, ahead of BlockDelete.
    if (p && text_size(tc) > 0)
        SaveDeleteMemUndo(&tc->tbUndoList, 0, p, uint32_t(text_size(tc)), 0);
    if (p)
        BlockUnlock(&tc->tbData);
    BlockDelete(&tc->tbData);
    ListClear(&tc->tbLineList);
    ListClear(&tc->tbMarkList);
    // The views are reset last, when text, lines and marks are already empty.
    send_views(tc, VWM_RESET, 0, 0);
}

// Sends the text through a temporary text object: export, hyphenate there, then clear and read it
// back. The container is cleared only after the earlier steps have succeeded, so a failure leaves
// its text as it was. The object is deleted either way.
int hyphenate(_TextClass* tc)
{
    const HWND active = GetActiveWindow();
    int32_t h = 0;
    int r = 0;
    if (dsm_ocreate(RK_TXT, 0, &h) >= 0) {
        uint32_t size = 0, off = 0;
        int32_t change = 0;
        if (SendMessageA(tc->tbHwnd, TWM_GETTEXT, 1, LPARAM(h)) && txt_info(h, &size, &off) >= 0 &&
            sph_htext(0, 0, h, 0, int32_t(size), &change, 2, -1, -1, nullptr) != 0) {
            SendMessageA(tc->tbHwnd, TWM_CLEAR, 0, 0);
            SendMessageA(tc->tbHwnd, TWM_SETTEXT, 1, LPARAM(h));
            r = 1;
        }
        dsm_odelete(h);
    }
    if (active)
        SetActiveWindow(active);
    return r;
}

// Wraps the whole text anew to the given width. It needs an active view and a text that is not
// empty.
int ReformatTextBuffer(_TextClass* tc, HDC dc, int32_t width)
{
    if (!tc->tbActive || text_size(tc) == 0)
        return 0;
    Wait wait;
    flush_views(tc);
    _LockBuffer lb;
    LockCreate(&lb);
    int32_t caretLines = 0, lines = 0;
    if (LockVtxBlock(&tc->tbData, &lb)) {
        LockSetFirst(&lb);
        LockGetNext(&lb);
        const LabelsOf labels(tc->tbHwnd);
        WordWrapBlock(dc, &lb, 0, &caretLines, &lines, width, ZqOptions.eoWrapLen, 0);
    }
    LockDelete(&lb);
    // Wrapping can move line ends anywhere in the text, so all line starts are found again. The
    // lock is given up first.
    rebuild_lines(tc);
    return 1;
}

// Frees what the _TextClass owns but not the structure itself, which TextWndProc frees afterwards.
// Window handles are tested first because a view may already be gone.
void destroy(_TextClass* tc)
{
    for (HWND* w : {&tc->tbTop, &tc->tbBottom, &tc->tbScale})
        if (*w && IsWindow(*w))
            DestroyWindow(*w);
    if (tc->tbTxt)
        dsm_odelete(tc->tbTxt);
    BlockDelete(&tc->tbData);
    ListClear(&tc->tbLineList);
    ListClear(&tc->tbChildList);
    ListClear(&tc->tbMarkList);
    DeleteUndoList(&tc->tbUndoList);
}

// Carries out the container's messages. The meaning of wp and lp depends on the message, and the
// pointers passed in lp must stay valid only for the call, as SendMessage waits for the answer.
LRESULT text_message(_TextClass* tc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case TWM_REPLACETEXT: {
        Wait wait;
        auto* ed = reinterpret_cast<_EditData*>(lp);
        return ed ? TextReplaceText(tc, ed->lOffset, ed->lReplaceSize, ed->lpBlock) : 0;
    }
    case TWM_LOCKTEXT: {
        auto* lb = reinterpret_cast<_LockBuffer*>(lp);
        if (tc->tbData.VtxPtr)
            return LockSetPtr(lb, tc->tbData.VtxPtr, text_size(tc));
        return LockSet(lb, tc->tbData.VtxSelector, text_size(tc));
    }
    case TWM_GETTEXTDATA: {
        auto* td = reinterpret_cast<_TextData*>(lp);
        td->lSize = text_size(tc);
        td->lLines = line_count(tc);
        return 1;
    }
    case TWM_GETSTAT: return TextGetStat(tc, reinterpret_cast<_TextStat*>(lp));
    case TWM_GETLINEPOS: return line_pos(tc, int32_t(lp));
    case TWM_GETNEARESTLINE: return TextGetNearestLinePosition(tc, reinterpret_cast<_LineData*>(lp));
    case TWM_SETTEXT: {
        Wait wait;
        // With wp 1, lp is an object handle whose text is inserted by the active view, and the
        // present text is not cleared. Otherwise lp is a block that replaces everything.
        if (wp == 1) {
            _VtxBlock b{};
            if (BlockImport(&b, hwnd, int32_t(lp), nullptr) && b.VtxSize > 0 && tc->tbActive)
                SendMessageA(tc->tbActive, VWM_INSERTBLOCK, 0, reinterpret_cast<LPARAM>(&b));
            BlockDelete(&b);
            return 1;
        }
        auto* b = reinterpret_cast<_VtxBlock*>(lp);
        // An empty block leaves the old text standing and still reports 1.
        if (!b || b->VtxSize <= 0)
            return 1;
        clear_text(tc);
        TextReplaceText(tc, 0, 0, b);
        return 1;
    }
    case TWM_GETTEXT: {
        // With wp 1 the text is exported into the object whose handle is in lp; otherwise it is
        // copied into the block at lp.
        if (wp == 1) {
            flush_views(tc);
            int32_t h = int32_t(lp);
            return BlockExport(&tc->tbData, hwnd, &h);
        }
        flush_views(tc);
        auto* b = reinterpret_cast<_VtxBlock*>(lp);
        // An empty text gives an emptied block and still counts as success.
        if (text_size(tc) == 0) {
            BlockDelete(b);
            return 1;
        }
        return BlockCopy(b, &tc->tbData);
    }
    case TWM_LOADBUFFER: return TextLoadBuffer(tc, reinterpret_cast<_BufferData*>(lp));
    case TWM_LOADBLOCK: return TextLoadBlock(tc, reinterpret_cast<_BufferData*>(lp));
    case TWM_GETMARKLIST: return reinterpret_cast<LRESULT>(&tc->tbMarkList);
    case TWM_GETUNDOLIST: return reinterpret_cast<LRESULT>(&tc->tbUndoList);
    case TWM_CLEARUNDO: DeleteUndoList(&tc->tbUndoList); return 1;
    case TWM_SETBOOKMARK: return set_bookmark(tc, int32_t(lp));
    case TWM_GOTOBOOKMARK: return GotoMarkDialog(hwnd, &tc->tbMarkList, tc->tbId);
    // Counts all Type 2 marks whatever their Id, whereas the list dialog also filters by Id.
    case TWM_COUNTBOOKMARKS: {
        int16_t n = 0;
        for (auto* m = reinterpret_cast<_MarkReferanceNode*>(tc->tbMarkList.dlFirst); m; m = next_of(m))
            n = int16_t(n + (m->Type == 2));
        return n;
    }
    case TWM_CLEAR: clear_text(tc); return 1;
    case TWM_ADDVIEW: {
        auto* c = static_cast<_ChildReference*>(std::calloc(1, sizeof(_ChildReference)));
        if (!c)
            return 0;
        c->Hwnd = reinterpret_cast<HWND>(lp);
        // The view is in the list before it learns of its parent, so messages it sends back
        // already find it there.
        ListAppend(&tc->tbChildList, c);
        SendMessageA(c->Hwnd, VWM_SETPARENT, 0, reinterpret_cast<LPARAM>(hwnd));
        return 1;
    }
    case TWM_REMOVEVIEW: {
        // Flushed while the view is still listed, so that it too is reached.
        flush_views(tc);
        for (auto* c = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst); c; c = next_of(c)) {
            if (c->Hwnd == reinterpret_cast<HWND>(lp)) {
                // Only the list entry is removed, not the window. The loop must not go on from
                // here, as c has been freed.
                ListDelete(&tc->tbChildList, c);
                // Otherwise the messages forwarded at the end would still go to the removed view.
                if (tc->tbActive == reinterpret_cast<HWND>(lp))
                    tc->tbActive = nullptr;
                return 1;
            }
        }
        return 0;
    }
    case TWM_SETACTIVEVIEW:
        tc->tbActive = reinterpret_cast<HWND>(lp);
        flush_views(tc);
        return 1;
    case TWM_TOGGLEVIEW: return TextToggleChild(tc);
    case TWM_ISCHANGED: flush_views(tc); return tc->tbChanged;
    case TWM_ISVIEW:
        for (auto* c = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst); c; c = next_of(c))
            if (c->Hwnd == reinterpret_cast<HWND>(lp))
                return 1;
        return 0;
    // IsChild looks at all levels, so any window below this container's parent counts, the
    // container included.
    case TWM_ISSIBLING: {
        const HWND parent = GetParent(hwnd);
        return parent && IsChild(parent, reinterpret_cast<HWND>(lp)) ? 1 : 0;
    }
    case TWM_INVALIDATE:
        for (auto* c = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst); c; c = next_of(c))
            InvalidateRect(c->Hwnd, nullptr, TRUE);
        return 1;
    case TWM_REFORMAT: return ReformatTextBuffer(tc, reinterpret_cast<HDC>(wp), int32_t(lp));
    // Without a font in lp the user picks one, and the message is sent again with it. The second
    // pass has lp set and therefore ends there.
    case TWM_SETFONT: {
        if (lp) {
            send_views(tc, VWM_SETFONT, 0, lp);
            return 1;
        }
        const HFONT f = SelectFontDialog(hwnd);
        if (f)
            SendMessageA(hwnd, TWM_SETFONT, 0, reinterpret_cast<LPARAM>(f));
        return f ? 1 : 0;
    }
    case TWM_ADDSTYLEREF: {
        // Style references are kept by the topmost text, which the message reaches by climbing
        // from parent to parent. The returned number is an index there, or -1 on failure.
        // TWM_GETSTYLEREF has to climb the same way, or the number would be looked up in another
        // text's list.
        if (tc->tbParent)
            return SendMessageA(tc->tbParent, msg, wp, lp);
        uint32_t n = 0;
        return dsm_alink(int32_t(lp), tc->tbTxt, &n) < 0 ? -1 : LRESULT(n);
    }
    case TWM_GETSTYLEREF: {
        if (tc->tbParent)
            return SendMessageA(tc->tbParent, msg, wp, lp);
        int32_t h = 0;
        return dsm_lstsub(tc->tbTxt, uint32_t(lp), &h) < 0 ? -1 : LRESULT(h);
    }
    case TWM_SETPARENTTEXT: tc->tbParent = reinterpret_cast<HWND>(lp); return 1;
    case TWM_HYPHENATE: return hyphenate(tc);
    case TWM_SPLITBEGIN: split_rect(tc); return 1;
    case TWM_SPLITMOVE: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The first call removes the outline at the old position, the second draws it at the new
        // one.
        split_rect(tc);
        // In a window 300 high the split can go from 0 to 230, which leaves 70 for bar and bottom
        // view together.
        tc->tbSplitPos = std::clamp(int(lp), 0, std::max(0, int(rc.bottom) - kSplitMin));
        split_rect(tc);
        return 1;
    }
    case TWM_SPLITEND: {
        // Removes the last outline; this has to happen before tbSplitPos is adjusted.
        split_rect(tc);
        // A top view lower than 70 is not kept: letting go at 60 closes the split.
        if (tc->tbSplitPos < kSplitMin)
            tc->tbSplitPos = 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        layout(tc, rc.bottom, rc.right);
        flush_views(tc);
        for (auto* c = reinterpret_cast<_ChildReference*>(tc->tbChildList.dlFirst); c; c = next_of(c))
            InvalidateRect(c->Hwnd, nullptr, TRUE);
        return 1;
    }
    }
    // Runs after the switch, so view messages without a case above go on to the active view. A new
    // one numbered from VWM_FLUSH upwards needs no entry here.
    if (msg >= VWM_FLUSH) {
        if (!tc->tbActive)
            return DefWindowProcA(hwnd, msg, wp, lp);
        return SendMessageA(tc->tbActive, msg, wp, lp);
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// ---- The split bar ----

LRESULT CALLBACK ScaleWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetWindowLongA(hwnd, 0, 1);
        SetWindowLongA(hwnd, 4, lp);
        SendMessageA(GetParent(hwnd), TWM_SPLITBEGIN, 0, 0);
        // With the capture the bar goes on getting mouse messages after the pointer has left its
        // few pixels.
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (GetWindowLongA(hwnd, 0)) {
            // During capture the pointer can be above or left of the bar, so the coordinates must
            // be read as signed. They are then converted, as the container expects y in its own
            // client area.
            POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
            MapWindowPoints(hwnd, GetParent(hwnd), &pt, 1);
            SendMessageA(GetParent(hwnd), TWM_SPLITMOVE, 0, pt.y);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetWindowLongA(hwnd, 0)) {
            SetWindowLongA(hwnd, 0, 0);
            SendMessageA(GetParent(hwnd), TWM_SPLITEND, 0, 0);
            ReleaseCapture();
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        const HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
        MoveToEx(dc, 0, rc.bottom - 1, nullptr);
        LineTo(dc, 0, 0);
        LineTo(dc, rc.right, 0);
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
        SelectObject(dc, grey);
        MoveToEx(dc, rc.right - 1, 0, nullptr);
        LineTo(dc, rc.right - 1, rc.bottom - 1);
        // LineTo leaves out its end point, so -1 is needed for the pixel at 0 to be drawn.
        LineTo(dc, -1, rc.bottom - 1);
        // The grey pen has to be out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(grey);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

// Replaces a byte range of the text, and is the path for insertion (replace 0) and deletion (no
// block) alike. Everything that may fail is done before the text is touched. It makes no undo
// entry and notifies no view; that is left to the callers.
int TextReplaceText(_TextClass* tc, int32_t offset, int32_t replace, _VtxBlock* block)
{
    const int32_t bsize = block && block->VtxSize > 0 ? block->VtxSize & ~1 : 0;
    const int32_t size = text_size(tc);
    // Offsets and sizes are made even to keep to whole 16-bit units, then cut to the text. With
    // size 10, offset 7 and replace 9 become 6 and 4.
    offset = std::clamp(offset & ~1, 0, size);
    replace = std::clamp(replace & ~1, 0, size - offset);
    if (size == 0) {
        if (!bsize)
            return 0;
        offset = 0;
        replace = 0;
    }
    const uint8_t* src = bsize ? static_cast<const uint8_t*>(BlockLock(block)) : nullptr;
    if (bsize && !src)
        return 0;
    auto release = [&] {
        if (src)
            BlockUnlock(block);
    };
    // The line starts come first: when they cannot all be had, nothing changes.
    std::vector<int32_t> offs;
    // Depends on the text before offset, which the replacement leaves alone.
    const bool first = size == 0 || starts_line(tc, offset);
    if (!build_lines(offs, reinterpret_cast<const uint16_t*>(src), bsize, offset, first)) {
        release();
        out_of_memory();
        return 0;
    }
    _DoubleList fresh;
    if (!make_nodes(offs, &fresh)) {
        release();
        out_of_memory();
        return 0;
    }
    // Computed in 64 bits, as the sum could overflow 32 bits before it is checked.
    const int64_t nsize = int64_t(size) - replace + bsize;
    if (nsize > INT32_MAX) {
        ListClear(&fresh);
        release();
        return 0;
    }
    const int32_t tail = size - offset - replace;
    // A growing text gets its room before the tail moves; a shrinking one gives up memory only
    // afterwards, or the tail would be cut off.
    if (nsize > size) {
        if (!BlockReAllocate(&tc->tbData, int32_t(nsize))) {
            ListClear(&fresh);
            release();
            out_of_memory();
            return 0;
        }
    }
    auto* p = static_cast<uint8_t*>(BlockLock(&tc->tbData));
    if (p) {
        // Old and new place of the tail may overlap, hence memmove. With size 10, offset 2,
        // replace 4 and 2 new bytes, the 4 bytes at 6 move to 4 and the text ends at 8.
        std::memmove(p + offset + bsize, p + offset + replace, size_t(tail));
        if (bsize)
            std::memcpy(p + offset, src, size_t(bsize));
        BlockUnlock(&tc->tbData);
    }
    if (nsize < size) {
        if (nsize == 0)
            BlockDelete(&tc->tbData);
        else
            BlockReAllocate(&tc->tbData, int32_t(nsize));
    }
    release();
    // Every change counts, so that Abort asks only when the text differs from what was loaded.
    tc->tbChanged = 1;
    ReplaceLineReference(&tc->tbLineList, offset, bsize, replace, &fresh);
    // An empty text has no line entries at all, but the replacement has just put one at 0.
    if (nsize == 0)
        ListClear(&tc->tbLineList);
    return 1;
}

// Counts in a single pass over the codes. A code of several units counts as one character, and
// line ends count as characters too.
int TextGetStat(_TextClass* tc, _TextStat* st)
{
    flush_views(tc);
    *st = {0, 1, 0, 0, 1, 0};
    const int32_t size = text_size(tc);
    const uint16_t* p = size ? text_ptr(tc) : nullptr;
    uint16_t prev = 0;
    for (int32_t pos = 0; p && pos < size; pos += GetCodeSize(p + pos / 2, 0, size - pos)) {
        const uint16_t c = p[pos / 2];
        ++st->nchars;
        if (TestEol(p + pos / 2)) {
            ++st->nlines;
            if (c == 23)
                ++st->nheol;
            else if (c == 13)
                ++st->nseol;
            else
                ++st->npara;
        }
        // A word starts where a code of 65 or more follows one below 65. "Ab 12 cd" gives 2, as
        // digits start no word, and "it's" also gives 2, because the apostrophe is below 65.
        if (c >= 65 && prev < 65)
            ++st->nwords;
        prev = c;
    }
    if (p)
        BlockUnlock(&tc->tbData);
    return 1;
}

LRESULT CALLBACK TextWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    _TextClass* tc = text_of(hwnd);
    switch (msg) {
    case WM_CREATE: {
        tc = static_cast<_TextClass*>(std::calloc(1, sizeof(_TextClass)));
        if (!tc)
            return -1;
        tc->tbId = gTextId++;
        tc->tbHwnd = hwnd;
        if (dsm_ocreate(RK_TXT, 0, &tc->tbTxt) < 0)
            tc->tbTxt = 0;
        // Must precede TextInit, whose messages to this window need the pointer.
        SetWindowLongA(hwnd, 0, reinterpret_cast<LONG_PTR>(tc));
        TextInit(tc);
        return 0;
    }
    case WM_DESTROY:
        if (tc) {
            // Cleared before anything is freed, so messages that the views send while being
            // destroyed find no _TextClass and go to DefWindowProcA.
            SetWindowLongA(hwnd, 0, 0);
            destroy(tc);
            std::free(tc);
        }
        return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_COMMAND:
        // Passes a view's notification on under the container's own control id, so the parent sees
        // the container as the control. lp still names the view.
        if (tc && lp && IsChild(hwnd, reinterpret_cast<HWND>(lp)))
            return SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), HIWORD(wp)),
                                reinterpret_cast<LPARAM>(reinterpret_cast<HWND>(lp)));
        return 0;
    case WM_SIZE:
        if (tc) {
            const int h = HIWORD(lp), w = LOWORD(lp);
            if (!tc->tbScale)
                layout(tc, h, w);
            else if (tc->tbSplitPos + kSplitMin <= h)
                layout(tc, h, w);
            else {
                // Too low for the split, the window shows it closed, but tbSplitPos keeps its
                // value. A split at 200 closes at height 250 and comes back at 270 or more.
                MoveWindow(tc->tbTop, 0, 0, w, 0, TRUE);
                MoveWindow(tc->tbScale, 0, 0, w, kSplitBar, TRUE);
                MoveWindow(tc->tbBottom, 0, kSplitBar, w, std::max(0, h - kSplitBar), TRUE);
            }
        }
        return 0;
    case WM_SETFOCUS:
        if (tc && tc->tbActive)
            SetFocus(tc->tbActive);
        return 0;
    }
    // Messages that arrive before WM_CREATE end up here and get the default handling that window
    // creation needs.
    if (!tc)
        return DefWindowProcA(hwnd, msg, wp, lp);
    return text_message(tc, hwnd, msg, wp, lp);
}

// Registers the container and split bar classes. A class that is already registered is skipped, so
// repeated calls do no harm.
BOOL RegisterTextWin(HINSTANCE instance)
{
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, "TextWin", &wc)) {
        wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_CLASSDC | CS_GLOBALCLASS;
        wc.lpfnWndProc = TextWndProc;
        wc.cbWndExtra = 8;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
        wc.lpszClassName = "TextWin";
        if (!RegisterClassA(&wc))
            return FALSE;
    }
    wc = {};
    if (GetClassInfoA(instance, "ScaleWin", &wc))
        return TRUE;
    wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_CLASSDC | CS_GLOBALCLASS;
    wc.lpfnWndProc = ScaleWndProc;
    // ScaleWndProc uses the longs at 0 and 4 of this space.
    wc.cbWndExtra = 30;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_SIZENS);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "ScaleWin";
    return RegisterClassA(&wc) != 0;
}

// Without a block, TextReplaceText inserts nothing and only removes the range.
LRESULT DeleteText(HWND container, int32_t offset, int32_t size)
{
    _EditData ed{offset, size, nullptr};
    return SendMessageA(container, TWM_REPLACETEXT, 0, reinterpret_cast<LPARAM>(&ed));
}

LRESULT InsertText(HWND container, int32_t offset, _VtxBlock* block)
{
    Wait wait;
    _EditData ed{offset, 0, block};
    return SendMessageA(container, TWM_REPLACETEXT, 0, reinterpret_cast<LPARAM>(&ed));
}

LRESULT xReplaceText(HWND container, int32_t offset, int32_t size, _VtxBlock* block)
{
    _EditData ed{offset, size, block};
    return SendMessageA(container, TWM_REPLACETEXT, 0, reinterpret_cast<LPARAM>(&ed));
}

LRESULT LoadTextBlock(HWND container, _VtxBlock* block, int32_t offset, int32_t size)
{
    _BufferData bd{0, offset, block, size, nullptr};
    return SendMessageA(container, TWM_LOADBLOCK, 0, reinterpret_cast<LPARAM>(&bd));
}

// The name buffer must hold at least 50 units. Returns 1 for OK and 0 otherwise.
int SetMarkDialog(HWND window, uint16_t* name)
{
    const HWND active = GetActiveWindow();
    MarkDialogData d{name, nullptr, 0, -1};
    const INT_PTR r = RunDialog("SetMarkDialog", SetMarkProc, reinterpret_cast<LPARAM>(&d));
    if (active && window)
        SetActiveWindow(active);
    return r == 1 ? 1 : 0;
}

// Returns the position of the chosen bookmark, or -1 if none was chosen; 0 is a valid position.
// Bookmarks deleted in the dialog are gone from list in either case.
int32_t GotoMarkDialog(HWND window, _DoubleList* list, int id)
{
    const HWND active = GetActiveWindow();
    MarkDialogData d{nullptr, list, id, -1};
    const INT_PTR r = RunDialog("GotoBookmarkDialog", GotoMarkProc, reinterpret_cast<LPARAM>(&d));
    if (active && window)
        SetActiveWindow(active);
    return r == 1 ? d.chosen : -1;
}

int CountBookmarks(HWND container) { return int(int16_t(SendMessageA(container, TWM_COUNTBOOKMARKS, 0, 0))); }
