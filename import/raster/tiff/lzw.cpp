// TIFF LZW: codes of 9 to 12 bits, most significant bit first, Clear 256, EndOfInformation 257,
// the width raised one code early. The decoder keeps its strings in one growing store.

#include <cstring>

#include "lzw.h"
#include "tiffstrip.h"

namespace vxtiff {

void LzwDecoder::InitializeTable()
{
    if (store_.size() < 256) {
        store_.resize(256);
        for (int i = 0; i < 256; ++i) {
            store_[size_t(i)] = uint8_t(i);
            off_[size_t(i)] = uint32_t(i);
            len_[size_t(i)] = 1;
        }
    }
    store_.resize(256);
    last_ = 257;
}

bool LzwDecoder::AddStringToTable(uint32_t prev, uint8_t byte)
{
    if (last_ >= kMaxCode)
        return false;
    const uint32_t n = len_[prev];
    const size_t at = store_.size();
    store_.resize(at + n + 1);
    std::memcpy(store_.data() + at, store_.data() + off_[prev], n);
    store_[at + n] = byte;
    ++last_;
    off_[last_] = uint32_t(at);
    len_[last_] = n + 1;
    return true;
}

namespace {

int width_after(uint32_t last) { return last > 2046 ? 12 : last > 1022 ? 11 : last > 510 ? 10 : 9; }

}  // namespace

int32_t lzw_decode(const uint8_t* src, size_t n, std::vector<uint8_t>& out, size_t limit)
{
    LzwDecoder d;
    VectorSink sink{out, limit};
    return d.run(src, n, sink);
}

int32_t lzw(std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    out.reserve(data.size() * 3 / 2 + 8);
    BitWriter cw{out};
    // The codes by (prefix code, byte), open addressing; a Clear empties it.
    constexpr uint32_t kSize = 1u << 14;
    std::vector<uint32_t> key(kSize), val(kSize);
    auto slot = [&](uint32_t k) {
        uint32_t h = (k * 2654435761u) >> 18;
        while (key[h] && key[h] != k)
            h = (h + 1) & (kSize - 1);
        return h;
    };
    uint32_t last = 257;
    int width = 9;
    auto reset = [&] {
        std::fill(key.begin(), key.end(), 0);
        last = 257;
        width = 9;
    };
    cw.put(256, 9);
    if (data.empty()) {
        cw.put(257, 9);
        cw.flush();
        data.swap(out);
        return 0;
    }
    uint32_t omega = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
        const uint8_t c = data[i];
        const uint32_t k = (omega << 8 | c) + 1;  // 0 marks an empty slot
        const uint32_t h = slot(k);
        if (key[h]) {
            omega = val[h];
            continue;
        }
        cw.put(omega, width);
        key[h] = k;
        val[h] = ++last;
        width = width_after(last);
        if (last > 4094) {
            cw.put(256, 12);
            reset();
        }
        omega = c;
    }
    cw.put(omega, width);
    if (last == 510 || last == 1022 || last == 2046)
        ++width;
    if (last == 4094) {
        cw.put(256, width);
        width = 9;
    }
    cw.put(257, width);
    cw.flush();
    data.swap(out);
    return 0;
}

}  // namespace vxtiff
