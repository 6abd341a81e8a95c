#pragma once
// The LZW decoder of the TIFF reader, over any sink with put_span and full().

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tiffcore.h"

namespace vxtiff {

// Decoded bytes gathered in a vector, up to limit.
struct VectorSink {
    std::vector<uint8_t>& out;
    size_t limit;
    bool full() const { return out.size() >= limit; }
    void put_span(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + std::min(n, limit - out.size())); }
};

class LzwDecoder {
public:
    LzwDecoder() : off_(kMaxCode + 1), len_(kMaxCode + 1) { store_.reserve(4096); }

    // One strip's code stream into sink: 0 at its end (EndOfInformation, the end of the data or a
    // full sink), -1 for a code that names no string or a full table without Clear.
    template <class Sink>
    int32_t run(const uint8_t* src, size_t n, Sink& sink)
    {
        InitializeTable();
        bit_ = 0;
        src_ = src;
        n_ = n;
        int32_t prev = -1;
        for (;;) {
            const int32_t code = GetNextCode();
            if (code < 0 || code == 257)
                return 0;
            if (code == 256) {
                InitializeTable();
                prev = -1;
                continue;
            }
            const uint32_t c = uint32_t(code);
            if (prev < 0) {
                if (c > 255)
                    return -1;
            } else if (IsInTable(c)) {
                if (!AddStringToTable(uint32_t(prev), store_[off_[c]]))
                    return -1;
            } else if (c == last_ + 1) {
                if (!AddStringToTable(uint32_t(prev), store_[off_[uint32_t(prev)]]))
                    return -1;
            } else {
                return -1;
            }
            sink.put_span(store_.data() + off_[c], len_[c]);
            prev = code;
            if (sink.full())
                return 0;
        }
    }

private:
    static constexpr uint32_t kMaxCode = 4095;
    void InitializeTable();
    bool IsInTable(uint32_t code) const { return code <= last_; }
    bool AddStringToTable(uint32_t prev, uint8_t byte);
    // The next code of the current width, -1 at the end of the data.
    int32_t GetNextCode()
    {
        const int w = last_ < 510 ? 9 : last_ < 1022 ? 10 : last_ < 2046 ? 11 : 12;
        if (bit_ + uint64_t(w) > uint64_t(n_) * 8)
            return -1;
        const size_t at = size_t(bit_ >> 3);
        uint32_t v = uint32_t(src_[at]) << 16;
        if (at + 1 < n_)
            v |= uint32_t(src_[at + 1]) << 8;
        if (at + 2 < n_)
            v |= src_[at + 2];
        const int32_t code = int32_t((v >> (24 - w - (bit_ & 7))) & ((1u << w) - 1));
        bit_ += uint64_t(w);
        return code;
    }

    std::vector<uint32_t> off_, len_;
    std::vector<uint8_t> store_;
    uint32_t last_ = 257;
    uint64_t bit_ = 0;
    const uint8_t* src_ = nullptr;
    size_t n_ = 0;
};

}  // namespace vxtiff
