#pragma once
// Fields of the little-endian records the layer reads from resources and bitmaps.

#include <cstdint>
#include <cstring>

namespace vxwin {

// The value of type T at p, whatever p's alignment; the records and this machine are little-endian.
template <class T>
T read_le(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace vxwin
