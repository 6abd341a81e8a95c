#pragma once
// Inside the store: changing a record in place, and making a new one filled in at once.

#include <cstdint>

#include "access.h"
#include "vxk/tree.h"

namespace vxk_store {

// Applies change(T&) to record h of record kind `kind` under a write lock.
template <class T, class F>
int32_t edit_record(int32_t h, uint8_t kind, F change)
{
    Block b;
    int32_t r = open_record(b, h, kind, sizeof(T), true);
    if (r == 0)
        change(*b.as<T>());
    return r;
}

// A new object of kind/stype filled by fill(T&); *ph 0 and nothing left behind on failure.
template <class T, class F>
int32_t new_record(uint8_t kind, uint8_t stype, int32_t* ph, F fill)
{
    int32_t r = dsm_ocreate(kind, stype, ph);
    if (r < 0)
        return r;
    if ((r = edit_record<T>(*ph, kind, fill)) < 0) {
        dsm_odelete(*ph);
        *ph = 0;
    }
    return r;
}

}  // namespace vxk_store
