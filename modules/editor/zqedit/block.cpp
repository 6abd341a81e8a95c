// Blocks, lists and cursors of the editor's texts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zqcodes.h"
#include "zqedit.h"

// ---- Lists ----

namespace {
// Holds the editor's texts in global memory blocks and walks them with cursors; both live beside a
// small intrusive doubly linked list that stores a cursor's saved positions. A block either owns a
// movable handle or borrows a caller's pointer, and appending turns a borrowed one into its own
// memory. LockVtxBlock attaches a cursor, which then steps code by code through 16-bit units, with
// GetCodeSize giving the step. Positions and sizes are in bytes; a cursor can also stand before
// the text (-1) or at its end (lMax). LockDelete has to end a cursor's use, as it gives back
// memory locks and saved positions.
_DoubleListNode* node(void* e) { return static_cast<_DoubleListNode*>(e); }
}  // namespace

void ListInit(_DoubleList* l) { *l = {}; }

void ListAppend(_DoubleList* l, void* entry) { ListInsert(l, l->dlLast, entry); }

// A null after puts the entry at the front, so ListAppend also works on an empty list, where
// dlLast is null. The entry must begin with a _DoubleListNode and must not be in a list already,
// because its links are overwritten.
void ListInsert(_DoubleList* l, void* after, void* entry)
{
    _DoubleListNode* n = node(entry);
    _DoubleListNode* a = node(after);
    n->Prev = a;
    n->Next = a ? a->Next : l->dlFirst;
    if (n->Next)
        n->Next->Prev = n;
    else
        l->dlLast = n;
    if (a)
        a->Next = n;
    else
        l->dlFirst = n;
    ++l->dlSize;
}

// A null before appends. Ahead of the first entry Prev is null, which ListInsert takes as the
// front.
void ListInsertBefore(_DoubleList* l, void* before, void* entry)
{
    ListInsert(l, before ? node(before)->Prev : l->dlLast, entry);
}

void ListRemove(_DoubleList* l, void* entry)
{
    _DoubleListNode* n = node(entry);
    if (n->Prev)
        n->Prev->Next = n->Next;
    else
        l->dlFirst = n->Next;
    if (n->Next)
        n->Next->Prev = n->Prev;
    else
        l->dlLast = n->Prev;
    n->Next = n->Prev = nullptr;
    --l->dlSize;
}

// The entry is released with std::free, so it has to come from malloc or calloc, as the saved
// positions do.
void ListDelete(_DoubleList* l, void* entry)
{
    ListRemove(l, entry);
    std::free(entry);
}

void ListClear(_DoubleList* l)
{
    for (_DoubleListNode* n = l->dlFirst; n;) {
        // The successor is read before the node that holds it is freed.
        _DoubleListNode* next = n->Next;
        std::free(n);
        n = next;
    }
    *l = {};
}

void* ListGetEntry(_DoubleList* l, uint32_t index)
{
    _DoubleListNode* n = l->dlFirst;
    // An index past the end runs out of nodes and gives null.
    while (n && index--)
        n = n->Next;
    return n;
}

// ---- Cursors ----

namespace {
struct SavedPos {
    // Has to stay the first member: the list code casts entries to nodes and frees them by that
    // address, and LockResetPos casts back.
    _DoubleListNode node;
    int32_t pos;
};

bool has_data(const _LockBuffer* lb) { return lb->lpPtr && lb->lMax > 0; }
// lPos counts bytes while lpPtr points to 16-bit units, so byte 6 is unit 3.
const uint16_t* at(const _LockBuffer* lb) { return lb->lpPtr + lb->lPos / 2; }
}  // namespace

void LockCreate(_LockBuffer* lb)
{
    *lb = {};
    lb->lPos = -1;
}

// Gives back the locks counted here and drops the saved positions, but does not free the handle.
// RelOffset survives, so a cursor moved to other memory keeps its base.
void LockDelete(_LockBuffer* lb)
{
    if (lb->Selector)
        while (lb->LockCount > 0) {
            GlobalUnlock(lb->Selector);
            --lb->LockCount;
        }
    ListClear(&lb->SaveList);
    const int32_t rel = lb->RelOffset;
    LockCreate(lb);
    lb->RelOffset = rel;
}

void LockLock(_LockBuffer* lb)
{
    if (!lb->Selector)
        return;
    void* p = GlobalLock(lb->Selector);
    if (p) {
        lb->lpPtr = static_cast<uint16_t*>(p);
        ++lb->LockCount;
    }
}

void LockUnlock(_LockBuffer* lb)
{
    if (!lb->Selector || lb->LockCount <= 0)
        return;
    GlobalUnlock(lb->Selector);
    // Without a lock the address may go stale, so it is cleared; the reading functions then see no
    // text until LockLock.
    if (--lb->LockCount == 0)
        lb->lpPtr = nullptr;
}

int LockSet(_LockBuffer* lb, HGLOBAL handle, int32_t size)
{
    LockDelete(lb);
    if (!handle || size <= 0)
        return 0;
    // A handle smaller than the size asked for is read only as far as it goes.
    const SIZE_T cap = GlobalSize(handle);
    void* p = GlobalLock(handle);
    if (!p)
        return 0;
    lb->Selector = handle;
    lb->LockCount = 1;
    lb->lpPtr = static_cast<uint16_t*>(p);
    // Rounded down to whole units: a size of 7 in a handle of 100 bytes gives 6, and the odd last
    // byte is not read.
    lb->lMax = int32_t(std::min<SIZE_T>(SIZE_T(size), cap)) & ~1;
    lb->lPos = -1;
    return 1;
}

// The memory stays the caller's and must outlive the cursor's use. Selector remains null, so
// LockLock and LockUnlock do nothing here.
int LockSetPtr(_LockBuffer* lb, void* ptr, int32_t size)
{
    LockDelete(lb);
    if (!ptr || size <= 0)
        return 0;
    lb->lpPtr = static_cast<uint16_t*>(ptr);
    lb->lMax = size & ~1;
    lb->lPos = -1;
    return 1;
}

int LockSetFirst(_LockBuffer* lb)
{
    if (!lb->lpPtr)
        return 0;
    lb->lPos = -1;
    return 1;
}

int LockSetLast(_LockBuffer* lb)
{
    if (!lb->lpPtr)
        return 0;
    // Just behind the last code, so that LockGetPrev returns that code next.
    lb->lPos = lb->lMax;
    return 1;
}

// Takes a position with RelOffset included, as LockGetPos reports it. With RelOffset 100 and lMax
// 20, position 110 gives 10, 130 stops at 20, and 95 becomes -1.
void LockSetPos(_LockBuffer* lb, int32_t pos)
{
    int32_t p = pos - lb->RelOffset;
    if (p > lb->lMax)
        p = lb->lMax;
    if (p < 0)
        p = -1;
    lb->lPos = p;
}

// Pushes onto a stack that LockResetPos pops, so the pairs may nest. The raw lPos is stored, which
// fits only the text the cursor is on now.
int LockSavePos(_LockBuffer* lb)
{
    auto* s = static_cast<SavedPos*>(std::calloc(1, sizeof(SavedPos)));
    if (!s)
        return 0;
    s->pos = lb->lPos;
    ListAppend(&lb->SaveList, s);
    return 1;
}

int LockResetPos(_LockBuffer* lb)
{
    auto* s = reinterpret_cast<SavedPos*>(lb->SaveList.dlLast);
    if (!s)
        return 0;
    lb->lPos = s->pos;
    ListDelete(&lb->SaveList, s);
    return 1;
}

int32_t LockGet(_LockBuffer* lb)
{
    if (!has_data(lb) || lb->lPos < 0)
        return LOCK_START;
    if (lb->lPos >= lb->lMax)
        return LOCK_END;
    return *at(lb);
}

// Moves first and reads afterwards: from -1 it goes to 0, from a code it passes that code's whole
// size. At the end it stays on lMax, so further calls repeat LOCK_END and LockGetPrev can still
// step back.
int32_t LockGetNext(_LockBuffer* lb)
{
    if (!has_data(lb))
        return LOCK_END;
    if (lb->lPos < 0)
        lb->lPos = 0;
    else if (lb->lPos < lb->lMax)
        lb->lPos += GetCodeSize(at(lb), 0, lb->lMax - lb->lPos);
    if (lb->lPos >= lb->lMax) {
        lb->lPos = lb->lMax;
        return LOCK_END;
    }
    return *at(lb);
}

int32_t LockGetPrev(_LockBuffer* lb)
{
    if (!has_data(lb) || lb->lPos <= 0) {
        lb->lPos = -1;
        return LOCK_START;
    }
    // The argument 1 asks for the size of the code that ends at this position; 0 elsewhere asks
    // for the one that begins there.
    lb->lPos -= GetCodeSize(at(lb), 1, lb->lPos);
    return *at(lb);
}

int32_t LockGetSize(_LockBuffer* lb)
{
    if (!has_data(lb) || lb->lPos < 0 || lb->lPos >= lb->lMax)
        return 0;
    return GetCodeSize(at(lb), 0, lb->lMax - lb->lPos);
}

uint16_t* LockGetPointer(_LockBuffer* lb)
{
    if (!has_data(lb) || lb->lPos < 0 || lb->lPos >= lb->lMax)
        return nullptr;
    return lb->lpPtr + lb->lPos / 2;
}

// Before the text and on its first unit the result is the same, so LockSetPos with it lands on the
// first unit.
int32_t LockGetPos(_LockBuffer* lb)
{
    if (!has_data(lb) || lb->lPos < 0)
        return lb->RelOffset;
    return lb->lPos + lb->RelOffset;
}

int LockTestEol(_LockBuffer* lb)
{
    const uint16_t* p = LockGetPointer(lb);
    return p ? TestEol(p) : 0;
}

int32_t LockGetLineCount(_LockBuffer* lb)
{
    if (!has_data(lb))
        return 0;
    int32_t n = 0;
    // A last line without a line end adds nothing to the count.
    for (int32_t pos = 0; pos < lb->lMax; pos += GetCodeSize(lb->lpPtr + pos / 2, 0, lb->lMax - pos))
        n += TestEol(lb->lpPtr + pos / 2);
    return n;
}

// Measures the line around the cursor without moving it. The closing line end is left out of the
// sums, units counts codes however many bytes each takes, and a null dc leaves the width at 0.
void LockGetString(_LockBuffer* lb, HDC dc, int32_t* width, int32_t* bytes, int32_t* units, int32_t* start)
{
    *width = *bytes = *units = 0;
    *start = lb->RelOffset;
    if (!has_data(lb))
        return;
    const int32_t here = lb->lPos;
    // Back to the line end before the current unit.
    int32_t pos = here < 0 ? 0 : std::min(here, lb->lMax);
    // The test looks at the code before pos, so a cursor standing on a line end belongs to the
    // line which that code closes.
    while (pos > 0) {
        const int32_t k = GetCodeSize(lb->lpPtr + pos / 2, 1, pos);
        if (TestEol(lb->lpPtr + (pos - k) / 2))
            break;
        pos -= k;
    }
    *start = pos + lb->RelOffset;
    while (pos < lb->lMax) {
        const uint16_t* p = lb->lpPtr + pos / 2;
        if (TestEol(p))
            break;
        const int32_t k = GetCodeSize(p, 0, lb->lMax - pos);
        *width += dc ? GetCodeWidth(dc, p, lb->lMax - pos) : 0;
        *bytes += k;
        ++*units;
        pos += k;
    }
}

int32_t LockGetWidth(_LockBuffer* lb, HDC dc)
{
    const uint16_t* p = LockGetPointer(lb);
    return p ? GetCodeWidth(dc, p, lb->lMax - lb->lPos) : 0;
}

void LockPaint(_LockBuffer* lb, HDC dc, int x, int mode)
{
    const uint16_t* p = LockGetPointer(lb);
    if (!p)
        return;
    POINT old;
    MoveToEx(dc, x, 0, &old);
    PaintCommand(dc, p, lb->lMax - lb->lPos, mode);
}

// ---- Blocks ----

_VtxBlock* VtxBlockCreate() { return static_cast<_VtxBlock*>(std::calloc(1, sizeof(_VtxBlock))); }

// Handle locks are counted and each needs its BlockUnlock; a borrowed pointer is handed out
// uncounted.
void* BlockLock(_VtxBlock* b)
{
    if (b->VtxPtr)
        return b->VtxPtr;
    if (!b->VtxSelector)
        return nullptr;
    void* p = GlobalLock(b->VtxSelector);
    if (p)
        ++b->VtxLockCount;
    return p;
}

void BlockUnlock(_VtxBlock* b)
{
    if (b->VtxSelector && b->VtxLockCount > 0) {
        GlobalUnlock(b->VtxSelector);
        --b->VtxLockCount;
    }
}

// Frees an owned handle after releasing its counted locks, and merely forgets a borrowed pointer.
// The _VtxBlock itself stays allocated and can be filled again.
int BlockDelete(_VtxBlock* b)
{
    if (b->VtxSelector) {
        while (b->VtxLockCount > 0)
            BlockUnlock(b);
        GlobalFree(b->VtxSelector);
    }
    *b = {};
    return 1;
}

// The block takes over the handle, which a later BlockDelete frees; memory given to BlockSetPtr
// stays the caller's.
int BlockSet(_VtxBlock* b, HGLOBAL handle, int32_t size)
{
    BlockDelete(b);
    b->VtxSelector = handle;
    b->VtxSize = handle ? size : 0;
    return 1;
}

int BlockSetPtr(_VtxBlock* b, void* ptr, int32_t size)
{
    BlockDelete(b);
    b->VtxPtr = ptr;
    b->VtxSize = ptr ? size : 0;
    return 1;
}

int BlockAllocate(_VtxBlock* b, int32_t size)
{
    BlockDelete(b);
    if (size <= 0)
        return 0;
    HGLOBAL h = GlobalAlloc(GHND, SIZE_T(size));
    if (!h)
        return 0;
    b->VtxSelector = h;
    b->VtxSize = size;
    return 1;
}

namespace {
// Makes the block's capacity at least cap bytes, its content kept; a borrowed pointer becomes a
// block of its own.
bool reserve(_VtxBlock* b, int64_t cap)
{
    if (cap > INT32_MAX)
        return false;
    if (b->VtxPtr) {
        // Not less than VtxSize, so the whole borrowed content fits even when BlockReAllocate asks
        // for a smaller size.
        HGLOBAL h = GlobalAlloc(GHND, SIZE_T(std::max<int64_t>(cap, b->VtxSize)));
        if (!h)
            return false;
        void* p = GlobalLock(h);
        std::memcpy(p, b->VtxPtr, size_t(b->VtxSize));
        GlobalUnlock(h);
        b->VtxPtr = nullptr;
        b->VtxSelector = h;
        return true;
    }
    if (!b->VtxSelector) {
        HGLOBAL h = GlobalAlloc(GHND, SIZE_T(cap));
        if (!h)
            return false;
        b->VtxSelector = h;
        b->VtxSize = 0;
        return true;
    }
    if (int64_t(GlobalSize(b->VtxSelector)) >= cap)
        return true;
    // The memory may move here, so an address from an earlier BlockLock must be fetched again;
    // append locks after reserve for this reason.
    return GlobalReAlloc(b->VtxSelector, SIZE_T(cap), GMEM_MOVEABLE | GMEM_ZEROINIT) != nullptr;
}

int64_t capacity(const _VtxBlock* b)
{
    if (b->VtxPtr)
        return b->VtxSize;
    return b->VtxSelector ? int64_t(GlobalSize(b->VtxSelector)) : 0;
}

// Appends n bytes; the block grows by `step` when they would reach its capacity (0: exactly).
int append(_VtxBlock* b, const void* src, int32_t n, int32_t step)
{
    if (n <= 0)
        return 1;
    const int64_t need = int64_t(b->VtxSize) + n;
    // A borrowed block goes through reserve whatever its size, so appending does not write into
    // the caller's memory.
    if (b->VtxPtr || need >= capacity(b)) {
        // With a step of 4096 the first PushChar on an empty block needs 2 bytes but reserves
        // 4096, and later ones reallocate only when need reaches the capacity.
        const int64_t cap = step ? std::max<int64_t>(capacity(b), b->VtxSize) + step : need;
        if (!reserve(b, std::max(cap, need)))
            return 0;
    }
    auto* p = static_cast<uint8_t*>(BlockLock(b));
    if (!p)
        return 0;
    std::memcpy(p + b->VtxSize, src, size_t(n));
    BlockUnlock(b);
    b->VtxSize = int32_t(need);
    return 1;
}
}  // namespace

// Sets the content length, not just the capacity: going from 10 to 16 bytes keeps the first 10 and
// clears the other 6. A size of 0 or less empties the block and counts as success.
int BlockReAllocate(_VtxBlock* b, int32_t size)
{
    if (size <= 0) {
        BlockDelete(b);
        return 1;
    }
    if (!b->VtxSelector && !b->VtxPtr)
        return BlockAllocate(b, size);
    if (b->VtxPtr) {
        if (!reserve(b, size))
            return 0;
    } else if (!GlobalReAlloc(b->VtxSelector, SIZE_T(size), GMEM_MOVEABLE | GMEM_ZEROINIT)) {
        return 0;
    }
    if (size > b->VtxSize) {
        // Bytes beyond the old size may hold what an append left; the new ones read as zero.
        auto* p = static_cast<uint8_t*>(BlockLock(b));
        std::memset(p + b->VtxSize, 0, size_t(size - b->VtxSize));
        BlockUnlock(b);
    }
    b->VtxSize = size;
    return 1;
}

// The old content is freed before the copy, so ptr must not point into b. A null or empty source
// leaves b empty and returns 0.
int CopyPtrToBlock(_VtxBlock* b, const void* ptr, int32_t size)
{
    if (!ptr || size <= 0) {
        BlockDelete(b);
        return 0;
    }
    if (!BlockAllocate(b, size))
        return 0;
    std::memcpy(BlockLock(b), ptr, size_t(size));
    BlockUnlock(b);
    return 1;
}

int CopyToBlock(_VtxBlock* b, HGLOBAL handle, int32_t size)
{
    // Refused before b is touched, so its old content survives, unlike a refusal in
    // CopyPtrToBlock.
    if (!handle || size <= 0 || SIZE_T(size) > GlobalSize(handle))
        return 0;
    void* p = GlobalLock(handle);
    const int r = p ? CopyPtrToBlock(b, p, size) : 0;
    if (p)
        GlobalUnlock(handle);
    return r;
}

int BlockCopy(_VtxBlock* b, _VtxBlock* src)
{
    // Going on would free the source before it is copied.
    if (b == src)
        return 1;
    void* p = BlockLock(src);
    const int r = p ? CopyPtrToBlock(b, p, src->VtxSize) : (BlockDelete(b), 0);
    if (p)
        BlockUnlock(src);
    return r;
}

// Overwrites bytes in place and does not lengthen b: 4 bytes fit a 10-byte block at offset 6,
// while offset 7 is refused.
int InsertIntoBlock(_VtxBlock* b, _VtxBlock* src, int32_t offset)
{
    if (src->VtxSize <= 0)
        return 0;
    if (offset < 0 || int64_t(offset) + src->VtxSize > b->VtxSize)
        return 0;
    void* s = BlockLock(src);
    auto* d = static_cast<uint8_t*>(BlockLock(b));
    const int r = s && d ? 1 : 0;
    if (r)
        std::memmove(d + offset, s, size_t(src->VtxSize));
    if (d)
        BlockUnlock(b);
    if (s)
        BlockUnlock(src);
    return r;
}

// On a handle the cursor takes a lock of its own that VtxLockCount does not include, so the block
// should not be freed or resized until LockDelete. RelOffset is reset because LockSet keeps the
// old one.
int LockVtxBlock(_VtxBlock* b, _LockBuffer* lb)
{
    const int r = b->VtxPtr ? LockSetPtr(lb, b->VtxPtr, b->VtxSize) : LockSet(lb, b->VtxSelector, b->VtxSize);
    lb->RelOffset = 0;
    return r;
}

int32_t BlockGetLineCount(_VtxBlock* b)
{
    _LockBuffer lb;
    LockCreate(&lb);
    int32_t n = 0;
    if (LockVtxBlock(b, &lb))
        n = LockGetLineCount(&lb);
    LockDelete(&lb);
    return n;
}

// Measures the first line only; the width reported for its line end is included, as the test comes
// after the addition.
int32_t BlockGetWidth(_VtxBlock* b, HDC dc)
{
    _LockBuffer lb;
    LockCreate(&lb);
    int32_t w = 0;
    if (LockVtxBlock(b, &lb)) {
        for (int32_t u = LockGetNext(&lb); u >= 0; u = LockGetNext(&lb)) {
            w += LockGetWidth(&lb, dc);
            if (LockTestEol(&lb))
                break;
        }
    }
    LockDelete(&lb);
    return w;
}

// SendMessageA returns after the window has handled the message, so the block need only live that
// long.
LRESULT SendBlok(HWND hwnd, _VtxBlock* block, WPARAM flag)
{
    return SendMessageA(hwnd, VWM_INSERTBLOCK, flag, reinterpret_cast<LPARAM>(block));
}

// The converters' batches: long texts grow by a quarter at a time (at least 4096 bytes), so that
// a text of megabytes is not copied once per step.
int zq::append_grow(_VtxBlock* b, const void* src, int32_t n)
{
    // The step is capped at 16 MiB: a capacity of 8,000 grows by 4,096, 1,000,000 by 250,000, and
    // 100,000,000 by 16,777,216.
    return append(b, src, n, int32_t(std::min<int64_t>(std::max<int64_t>(4096, capacity(b) / 4), 1 << 24)));
}

int PushChar(_VtxBlock* b, uint16_t unit) { return append(b, &unit, 2, 4096); }

int PushLong(_VtxBlock* b, int32_t value) { return append(b, &value, 4, 4096); }

int PushByte(_VtxBlock* b, uint8_t byte) { return append(b, &byte, 1, 4096); }

// Step 0 grows to just the bytes needed, so many small calls may reallocate each time.
int PushMem(_VtxBlock* b, const void* src, int32_t bytes) { return append(b, src, bytes, 0); }

int PushBlock(_VtxBlock* b, _VtxBlock* other)
{
    if (other->VtxSize <= 0)
        return 1;
    void* p = BlockLock(other);
    if (!p)
        return 0;
    const int r = append(b, p, other->VtxSize, 0);
    BlockUnlock(other);
    return r;
}
