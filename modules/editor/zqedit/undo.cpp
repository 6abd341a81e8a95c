// The undo list of a text container: records of how to reverse each primitive edit, kept within a
// byte budget, undone a group at a time.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zqedit.h"

namespace {

// The records below all begin with hd and then pos, so MakeUndo can read pos through UndoPos for
// whichever type it gets. The type number in hd tells which struct is really there.
struct UndoPos {
    _UndoNode hd;
    uint32_t pos;
};
struct UndoMem {
    _UndoNode hd;
    uint32_t pos;
    uint32_t size;
};
struct UndoVal {
    _UndoNode hd;
    uint32_t pos;
    uint16_t val;
};
struct UndoBlock {
    _UndoNode hd;
    uint32_t pos;
    _VtxBlock data;
};

template <class T>
T* make(uint16_t type, uint16_t flags, uint32_t ns, uint32_t pos)
{
    // calloc leaves the list links zeroed, and the data block of an UndoBlock too, until they are
    // filled in.
    auto* r = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!r)
        return nullptr;
    r->hd.type = type;
    r->hd.flags = flags;
    r->hd.ns = ns;
    r->pos = pos;
    return r;
}

int record(_UndoList* list, _UndoNode* n)
{
    if (!n)
        return 0;
    // Trimming comes before the append, so the new record is not dropped itself, even when it
    // alone is larger than the budget.
    CorrectUndoSize(list, n->ns);
    ListAppend(&list->l, n);
    list->size += n->ns;
    return 1;
}

void remove(_UndoList* list, _UndoNode* n)
{
    ListRemove(&list->l, n);
    // The min keeps the unsigned total from wrapping below zero.
    list->size -= std::min(list->size, n->ns);
    DeleteUndoNode(n);
}

}  // namespace

int SaveInsertCharUndo(_UndoList* list, uint32_t pos, uint16_t flags)
{
    if (flags & UNDO_NORECORD)
        return 1;
    return record(list, &make<UndoPos>(1, flags, 2, pos)->hd);
}

int SaveInsertMemUndo(_UndoList* list, uint32_t pos, uint32_t size, uint16_t flags)
{
    if (flags & UNDO_NORECORD)
        return 1;
    // The charge is 2 whatever the size, since this record stores a length and no text;
    // SaveDeleteMemUndo charges the full size of its bytes.
    UndoMem* r = make<UndoMem>(2, flags, 2, pos);
    if (r)
        r->size = size;
    return record(list, r ? &r->hd : nullptr);
}

int SaveDeleteCharUndo(_UndoList* list, uint32_t pos, uint16_t val, uint16_t flags)
{
    if (flags & UNDO_NORECORD)
        return 1;
    UndoVal* r = make<UndoVal>(3, flags, 2, pos);
    if (r)
        r->val = val;
    return record(list, r ? &r->hd : nullptr);
}

int SaveReplaceCharUndo(_UndoList* list, uint32_t pos, uint16_t val, uint16_t flags)
{
    if (flags & UNDO_NORECORD)
        return 1;
    UndoVal* r = make<UndoVal>(5, flags, 2, pos);
    if (r)
        r->val = val;
    return record(list, r ? &r->hd : nullptr);
}

int SaveDeleteMemUndo(_UndoList* list, uint32_t pos, const void* data, uint32_t size, uint16_t flags)
{
    if (flags & UNDO_NORECORD)
        return 1;
    UndoBlock* r = make<UndoBlock>(4, flags, size, pos);
    if (!r)
        return 0;
    if (size > 0 && !CopyPtrToBlock(&r->data, data, int32_t(size))) {
        // The record is not in the list yet, so it is freed directly and the total stays as it
        // was.
        std::free(r);
        return 0;
    }
    return record(list, &r->hd);
}

void CorrectUndoSize(_UndoList* list, uint32_t add)
{
    const uint32_t budget = uint32_t(ZqOptions.eoUndo);
    // The sum is taken in 64 bits so that a large add cannot wrap. With budget 100, size 90 and
    // add 20, the oldest records go until size is 80 or less.
    while (list->l.dlFirst && uint64_t(list->size) + add > budget) {
        // The rest of a group whose beginning is gone goes first, then the end of that group or
        // one whole record.
        auto* n = reinterpret_cast<_UndoNode*>(list->l.dlFirst);
        while (n && (n->flags & UNDO_GROUP)) {
            remove(list, n);
            n = reinterpret_cast<_UndoNode*>(list->l.dlFirst);
        }
        if (n)
            remove(list, n);
    }
}

void DeleteUndoNode(_UndoNode* node)
{
    // Type 4 owns a second allocation, the deleted bytes, which must go before the record that
    // points to it.
    if (node->type == 4)
        BlockDelete(&reinterpret_cast<UndoBlock*>(node)->data);
    std::free(node);
}

void DeleteUndoList(_UndoList* list)
{
    while (list->l.dlFirst) {
        auto* n = reinterpret_cast<_UndoNode*>(list->l.dlFirst);
        ListRemove(&list->l, n);
        DeleteUndoNode(n);
    }
    list->size = 0;
}

int MakeUndo(_UndoEdit* edit, _UndoList* list, _UndoNode* node)
{
    const uint32_t pos = reinterpret_cast<UndoPos*>(node)->pos;
    edit->GotoPos(edit->view, pos);
    // The reversing edits carry UNDO_NORECORD; recording them would grow the list being undone and
    // could trim this very node.
    switch (node->type) {
    case 1: edit->DeleteChar(edit->view, UNDO_NORECORD); break;
    case 2: edit->DeleteMem(edit->view, reinterpret_cast<UndoMem*>(node)->size, UNDO_NORECORD); break;
    case 3: edit->InsertChar(edit->view, reinterpret_cast<UndoVal*>(node)->val, UNDO_NORECORD); break;
    case 4: edit->InsertMem(edit->view, &reinterpret_cast<UndoBlock*>(node)->data, UNDO_NORECORD); break;
    case 5: edit->ReplaceChar(edit->view, reinterpret_cast<UndoVal*>(node)->val, UNDO_NORECORD); break;
    default: break;
    }
    // The node goes after the edit, because the callbacks read from it and InsertMem works on the
    // block inside it.
    remove(list, node);
    return 1;
}

int xUndo(_UndoEdit* edit)
{
    auto* list = reinterpret_cast<_UndoList*>(SendMessageA(edit->hContainer, TWM_GETUNDOLIST, 0, 0));
    if (!list || !list->l.dlLast)
        return 0;
    auto* n = reinterpret_cast<_UndoNode*>(list->l.dlLast);
    MakeUndo(edit, list, n);
    // A group is a run of flagged records closed by an unflagged one. With records A, B flagged, C
    // flagged and D, one call undoes D, C, B and stops at A.
    while ((n = reinterpret_cast<_UndoNode*>(list->l.dlLast)) && (n->flags & UNDO_GROUP))
        MakeUndo(edit, list, n);
    if (edit->Finish)
        edit->Finish(edit->view);
    return 1;
}
