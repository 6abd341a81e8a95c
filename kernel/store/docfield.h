#pragma once
// Inside the kernel: a handle field of a document record.

#include <cstddef>
#include <cstdint>

// The 32-bit field at byte off of document hdoc; -20 when hdoc is no document.
int32_t doc_field(int32_t hdoc, size_t off, int32_t* pv);
