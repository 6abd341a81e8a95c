// The undo store: at most one record is held, either as the record to undo or, once undone, as
// the record to redo.

#include "vxk/undo.h"

#include <cstring>

#include "vxk/memory.h"

namespace {

int32_t hUndo = 0;
int32_t hRedo = 0;
// The record whose callback is running; it is out of the store meanwhile, so that a change
// bracket inside the callback (which clears the store) cannot free it under the callback.
int32_t hActive = 0;

int32_t read_header(int32_t h, _UHD* hd)
{
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0)
        return r;
    if (size < sizeof(_UHD))
        return EMM_ERANGE;
    r = emm_get(h, 0, sizeof(_UHD), hd);
    return r < 0 ? r : 0;
}

int32_t release(int32_t& h)
{
    const int32_t r = h ? emm_rel(h) : 0;
    h = 0;
    return r < 0 ? r : 0;
}

int32_t release_held()
{
    const int32_t r1 = release(hUndo);
    const int32_t r2 = release(hRedo);
    return r1 < 0 ? r1 : r2;
}

// Runs the callback of the record in slot with op; on success the record moves to keep when its
// header has keepbit, else it is freed. On failure it stays in slot.
int32_t run(int32_t& slot, uint32_t op, uint32_t keepbit, int32_t& keep)
{
    _UHD hd{};
    int32_t r = read_header(slot, &hd);
    if (r < 0)
        return r;
    if (!hd.pfn)
        return EMM_EHANDLE;
    hActive = slot;
    slot = 0;
    r = hd.pfn(op, hActive);
    int32_t h = hActive;
    hActive = 0;
    if (r < 0) {
        // Whatever the failed reversal registered gives way to the record it failed on.
        release_held();
        slot = h;
        return r;
    }
    // The reversal itself is no new operation: anything it registered is dropped.
    const int32_t rf = release_held();
    if (hd.flags & keepbit)
        keep = h;
    else if (const int32_t rr = release(h); rr < 0)
        return rr;
    return rf < 0 ? rf : r;
}

}  // namespace

int32_t undo_ie(int16_t mode)
{
    if (mode) {
        hUndo = hRedo = 0;
        return 0;
    }
    return release_held();
}

int32_t undo_register(int32_t hrec)
{
    int32_t r = 0;
    // Registering the record already held keeps it.
    if (hUndo && hUndo != hrec)
        r = release(hUndo);
    else if (hRedo && hRedo != hrec)
        r = release(hRedo);
    hUndo = hrec;
    hRedo = 0;
    return r;
}

int32_t undo_ginfo(uint32_t* pflags, char* pdesc, int32_t size)
{
    const int32_t h = hUndo ? hUndo : hRedo;
    if (pflags)
        *pflags = hUndo ? UNDO_HASUNDO : hRedo ? UNDO_HASREDO : 0;
    if (!pdesc || size <= 0)
        return 0;
    pdesc[0] = 0;
    if (!h)
        return 0;
    _UHD hd{};
    const int32_t r = read_header(h, &hd);
    if (r < 0)
        return r;
    size_t n = strnlen(hd.desc, UHD_DESCSIZE);
    if (n > size_t(size - 1))
        n = size_t(size - 1);
    std::memcpy(pdesc, hd.desc, n);
    pdesc[n] = 0;
    return 0;
}

int32_t undo_action(uint32_t op)
{
    if (op & UNDO_UNDO)
        return hUndo ? run(hUndo, UNDO_UNDO, UHD_TOREDO, hRedo) : 0;
    if (op & UNDO_REDO)
        return hRedo ? run(hRedo, UNDO_REDO, UHD_TOUNDO, hUndo) : 0;
    return 0;
}
