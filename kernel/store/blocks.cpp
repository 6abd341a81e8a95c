// Block utilities.

#include "vxk/blocks.h"

#include <cstring>

namespace {

// Fills and inverts byte ranges, packs picture scan lines into run-length packets and unpacks them
// again, and swaps byte order. The functions share no state. The packer and the unpacker meet only
// in their data: an RLEPH header followed by packets, with the total length, header included, in
// dsize. The code below is what the unpacker returns when that length or a packet does not add up.
constexpr int32_t kWrongFile = -25;

// Zero is handled apart because shifting a 32-bit value by 32 bits is undefined.
uint32_t rotr(uint32_t v, int bits) { return bits ? (v >> bits) | (v << (32 - bits)) : v; }

}  // namespace

void FILL(int32_t pattern, uint32_t size, void* pbuf)
{
    auto* p = static_cast<uint8_t*>(pbuf);
    auto pat = static_cast<uint32_t>(pattern);
    uint32_t i = 0;
    // Single bytes up to a 4-byte boundary, then whole words with the pattern rotated into phase.
    for (; i < size && (reinterpret_cast<uintptr_t>(p + i) & 3); ++i)
        p[i] = static_cast<uint8_t>(pat >> (8 * (i % 4)));
    // Byte i gets pattern byte i % 4, lowest first, wherever the buffer starts. With pattern
    // 0x44332211 and one leading byte, 0x11 is written alone and the word becomes 0x11443322,
    // which lies in little-endian memory as 22 33 44 11.
    uint32_t word = rotr(pat, 8 * static_cast<int>(i % 4));
    for (; size - i >= 4; i += 4)
        std::memcpy(p + i, &word, 4);
    for (; i < size; ++i)
        p[i] = static_cast<uint8_t>(pat >> (8 * (i % 4)));
}

void INVERT(uint32_t size, void* pbuf)
{
    auto* p = static_cast<uint8_t*>(pbuf);
    for (uint32_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(~p[i]);
}

int32_t pic_rcomp(void* pdst, int32_t nplanes, int32_t height, int32_t width, int32_t, int32_t, const void* psrc,
                  int32_t scanw)
{
    const auto* in = static_cast<const uint8_t*>(psrc);
    auto* out = static_cast<uint8_t*>(pdst);
    // A zero or negative dimension counts as empty input: only the header is written, and dsize is
    // its size.
    uint64_t n = (scanw > 0 && nplanes > 0 && height > 0) ? uint64_t(scanw) * uint64_t(nplanes) * uint64_t(height) : 0;
    uint64_t o = sizeof(RLEPH);
    uint64_t p = 0;
    while (p < n) {
        uint64_t run = 1;
        while (run < 128 && p + run < n && in[p + run] == in[p])
            ++run;
        if (run >= 2) {
            // The top bit marks a run and the low seven bits hold its length less one, so five
            // equal bytes become 132 and the byte.
            out[o++] = static_cast<uint8_t>((run - 1) | 128);
            out[o++] = in[p];
            p += run;
            if (n - p == 1) {
                out[o++] = 0;
                out[o++] = in[p++];
            }
            continue;
        }
        // A literal packet, its control byte written last: bytes go in while the one after the
        // current byte differs from it; the last byte of the input goes in too.
        uint64_t ctrl = o++;
        uint32_t len = 0;
        out[o++] = in[p++];
        ++len;
        // For A B B the literal stops after A, leaving both B's to a run packet; for A B C all
        // three go in and the control byte is 2.
        while (len < 128 && p + 1 < n && in[p + 1] != in[p]) {
            out[o++] = in[p++];
            ++len;
        }
        if (len < 128 && p + 1 == n) {
            out[o++] = in[p++];
            ++len;
        }
        out[ctrl] = static_cast<uint8_t>(len - 1);
    }
    RLEPH h{};
    std::memcpy(&h, out, sizeof h);  // keeps the gap bytes as they were
    h.hdsize = sizeof(RLEPH);
    h.color = 0;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);
    h.dsize = static_cast<uint32_t>(o);
    std::memcpy(out, &h, sizeof h);
    return 0;
}

int32_t pic_rdecomp(int32_t, int32_t, void* pdst, const void* ppic, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t, int32_t, int32_t, int32_t, void*, int16_t)
{
    const auto* in = static_cast<const uint8_t*>(ppic);
    auto* out = static_cast<uint8_t*>(pdst);
    RLEPH h;
    std::memcpy(&h, in, sizeof h);
    if (h.dsize < sizeof(RLEPH))
        return kWrongFile;
    // Every packet is checked before anything is written.
    for (uint32_t i = sizeof(RLEPH); i < h.dsize;) {
        uint32_t need = in[i] < 128 ? uint32_t{in[i]} + 2 : 2;
        // Comparing with what is left, rather than adding need to i, cannot wrap, as i is below
        // dsize here.
        if (need > h.dsize - i)
            return kWrongFile;
        i += need;
    }
    for (uint32_t i = sizeof(RLEPH); i < h.dsize;) {
        uint8_t c = in[i];
        if (c < 128) {
            std::memcpy(out, in + i + 1, c + 1u);
            out += c + 1u;
            i += c + 2u;
        } else {
            std::memset(out, in[i + 1], (c & 127u) + 1);
            out += (c & 127u) + 1;
            i += 2;
        }
    }
    return 0;
}

uint16_t rev_uw(uint16_t val) { return static_cast<uint16_t>((val >> 8) | (val << 8)); }

uint32_t rev_udw(uint32_t val)
{
    return (val >> 24) | ((val >> 8) & 0xFF00) | ((val << 8) & 0xFF0000) | (val << 24);
}

void mca_ipack(int32_t, void*) {}
void mca_uipack(uint32_t, void*) {}
int32_t mca_iunpack(const void*) { return 0; }
uint32_t mca_uiunpack(const void*) { return 0; }
