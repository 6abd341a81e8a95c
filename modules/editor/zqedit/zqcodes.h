#pragma once
// Inside the editor's code: sizes without the cursor's clamp, and longs kept low unit first.
#include <cstdint>
#include <vector>

struct _VtxBlock;

namespace zq {
// The size a code announces, -1 when its fields lie outside avail bytes.
int64_t code_size(const uint16_t* p, int fromEnd, int32_t avail);
int32_t get_long(const uint16_t* p);
void put_long(std::vector<uint16_t>& v, int32_t l);
// Appends n bytes to a block that grows by a share of its size.
int append_grow(_VtxBlock* b, const void* src, int32_t n);
}  // namespace zq
