#pragma once
// The LZW decoder of the TIFF reader: one strip's code stream straight into a buffer.

#include <cstddef>
#include <cstdint>

namespace vxtiff {

class LzwDecoder {
public:
    LzwDecoder();

    // One strip's code stream into out[0, room): the bytes written, or -1 for a code that names no
    // string or a full table without Clear. It ends at EndOfInformation, at the end of the data or
    // when out is full (a string that does not fit is cut at room).
    int64_t run(const uint8_t* src, size_t n, uint8_t* out, size_t room);

private:
    static constexpr uint32_t kMaxCode = 4095;
    // A code's string is the string of the code before its entry was made and one byte more: it
    // stands in the output already, from where that code's string begins, but for its last byte.
    // Decoding a code copies it from there.
    struct Entry {
        uint32_t at;  // where the string begins in the output
        uint16_t len;
        uint8_t last;
        uint8_t first;
    };
    Entry tab_[kMaxCode + 1];
};

}  // namespace vxtiff
