// TIFF LZW: codes of 9 to 12 bits, most significant bit first, Clear 256, EndOfInformation 257,
// the width raised one code early.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lzw.h"
#include "tiffstrip.h"

namespace vxtiff {
namespace {

uint64_t be64(uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(v);
    return v;
}

}  // namespace

LzwDecoder::LzwDecoder()
{
    for (uint32_t i = 0; i < 256; ++i)
        tab_[i] = {0, 1, uint8_t(i), uint8_t(i)};
}

int64_t LzwDecoder::run(const uint8_t* src, size_t n, uint8_t* out, size_t room)
{
    // An entry keeps its place in 32 bits: no strip decodes to more than 4 GiB.
    room = std::min<size_t>(room, UINT32_MAX);
    if (room == 0)
        return 0;
    Entry* const tab = tab_;
    // The stream's next bits from the top of acc down, `have` of them; bits below are the same
    // stream's or 0.
    uint64_t acc = 0;
    int have = 0;
    size_t in = 0;
    uint32_t last = 257;  // the last code of the table: none above Clear and EndOfInformation
    uint32_t prev = 256;  // the code before; Clear: the next code starts the table afresh
    uint32_t prev_at = 0;  // where the code before's string begins in out
    int w = 9;
    uint8_t* op = out;
    uint8_t* const end = out + room;
    for (;;) {
        if (have < w) {
            if (in + 8 <= n) {
                uint64_t v;
                std::memcpy(&v, src + in, 8);
                acc |= be64(v) >> have;
                in += size_t(63 - have) >> 3;
                have |= 56;
            } else {
                for (; have <= 56 && in < n; have += 8)
                    acc |= uint64_t(src[in++]) << (56 - have);
                if (have < w)
                    break;
            }
        }
        const uint32_t code = uint32_t(acc >> (64 - w));
        acc <<= w;
        have -= w;
        if (prev != 256 && (code > 257 || code < 256)) {
            // The new entry: the string before and the first byte of this one, which for the code
            // not yet in the table is the string before's own first byte.
            if (code > last + 1 || last >= kMaxCode)
                return -1;
            const Entry p = tab[prev];
            const uint8_t first = code <= last ? tab[code].first : p.first;
            tab[++last] = {prev_at, uint16_t(p.len + 1), first, p.first};
            if (last == 510 || last == 1022 || last == 2046)
                ++w;
        } else if (code == 256) {
            last = 257;
            w = 9;
            prev = 256;
            continue;
        } else if (code == 257) {
            break;
        } else if (code > 257) {
            return -1;  // a string code right after Clear
        }
        prev = code;
        prev_at = uint32_t(op - out);
        if (code < 256) {
            *op++ = uint8_t(code);
        } else {
            // All but the last byte stand already in out (where the code before this entry's was
            // written, always before op); copied 16 bytes at a time where out has room for the
            // overshoot, which later strings write over.
            const Entry& e = tab[code];
            const size_t len = e.len;
            const uint8_t* from = out + e.at;
            if (len + 15 <= size_t(end - op)) {
                for (size_t i = 0; i + 1 < len; i += 16)
                    std::memcpy(op + i, from + i, 16);
                op[len - 1] = e.last;
                op += len;
            } else {
                const size_t k = std::min(len, size_t(end - op));
                for (size_t i = 0; i < k; ++i)
                    op[i] = i + 1 < len ? from[i] : e.last;
                op += k;
            }
        }
        if (op == end)
            break;
    }
    // What the last copies wrote past the end of the decoded bytes is made 0 again.
    std::memset(op, 0, std::min<size_t>(16, size_t(end - op)));
    return int64_t(op - out);
}

namespace {

int width_after(uint32_t last) { return last > 2046 ? 12 : last > 1022 ? 11 : last > 510 ? 10 : 9; }

}  // namespace

int32_t lzw_decode(const uint8_t* src, size_t n, std::vector<uint8_t>& out, size_t limit)
{
    auto d = std::make_unique<LzwDecoder>();
    // Decoded again into a larger buffer while the one before was filled short of the limit.
    size_t cap = std::min(limit, std::max<size_t>(4096, n * 4));
    for (;;) {
        out.resize(cap);
        const int64_t got = d->run(src, n, out.data(), cap);
        if (got < 0) {
            out.clear();
            return -1;
        }
        if (size_t(got) < cap || cap == limit) {
            out.resize(size_t(got));
            return 0;
        }
        cap = limit / 2 < cap ? limit : cap * 2;
    }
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
