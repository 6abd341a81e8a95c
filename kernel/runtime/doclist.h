#pragma once
// Inside the page manager: the records of the open documents.

#include <cstdint>
#include <string>

#include "vxk/pages.h"

namespace vxk_docs {

// The record of a document (hdoc 0: the current one) and its list index (either pointer may be
// null); -21 when it is not open.
int32_t find(int32_t hdoc, DD* pdd, uint32_t* pidx);
// Writes record idx back.
int32_t put(uint32_t idx, const DD& dd);

// How the window title names page index of a document's layout pages (pmode 0) or master pages
// (pmode 1; index -1: the current one).
std::string page_label(int32_t hdoc, uint16_t pmode, int32_t index);

// Changes the record of a document by change(DD&); its list index into *pidx (may be null).
template <class F>
int32_t edit(int32_t hdoc, F change, uint32_t* pidx = nullptr)
{
    DD d;
    uint32_t idx = 0;
    const int32_t r = find(hdoc, &d, &idx);
    if (r < 0)
        return r;
    change(d);
    if (pidx)
        *pidx = idx;
    return put(idx, d);
}

}  // namespace vxk_docs
