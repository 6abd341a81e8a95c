// The text stream: element sizes and the renumbering of link-table indices.

#include <cstring>

#include "vxk/text.h"

namespace {

// Fixed sequence sizes by code (0: variable).
constexpr int8_t ctrl_ctsize[32] = {0, 2, 2, 1, 1, 1, 4, 10, 6, 1, 1, 1, 0, 1, 2, 2,
                                    0, 0, 0, 4, 0, 2, 2, 1, 6, 18, 0, 1, 2, 1, 0, 0};
// Where the attached-character count sits: an offset in the sequence, 0 none, -1 the last byte.
constexpr int8_t ctrl_assize[32] = {4, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                    4, 0, 3, 0, -1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0};

uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Size of the sequence at p, reading no more than `avail` bytes; 0 when it does not fit.
uint32_t seq_size(const uint8_t* p, uint32_t avail)
{
    if (avail == 0)
        return 0;
    uint8_t c = p[0];
    if (c >= 32)
        return 1;
    uint32_t n = static_cast<uint8_t>(ctrl_ctsize[c]);
    if (n == 0) {
        if (avail < 4)
            return 0;
        uint32_t s = be16(p + 2);
        switch (c) {
        case 0:
        case 16:
        case 30: n = s + 6; break;
        case 12: n = s; break;
        case 18: n = uint32_t{p[2]} + 4; break;
        case 20: n = s + 5; break;
        default: n = s + 4; break;  // 17, 26, 31
        }
        if (n < 4)
            return 0;
    }
    return n <= avail ? n : 0;
}

// Attached characters of the sequence of size n at p.
uint32_t attached(const uint8_t* p, uint32_t n)
{
    if (p[0] >= 32)
        return 0;
    int8_t a = ctrl_assize[p[0]];
    if (a == 0)
        return 0;
    uint32_t at = a < 0 ? n - 1 : static_cast<uint32_t>(a);
    return at < n ? p[at] : 0;
}

uint32_t be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void set_be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void sichg(uint8_t* p, uint32_t size, int16_t mode, int64_t oidx, int32_t nidx, const int32_t* ptrans, int depth)
{
    uint32_t off = 0;
    while (off < size) {
        uint8_t c = p[off];
        if (c >= 32) {
            ++off;
            continue;
        }
        uint32_t n = seq_size(p + off, size - off);
        if (n == 0)
            return;
        uint32_t total = n + attached(p + off, n);
        if (total > size - off)
            return;
        if ((c == 8 || c == 25) && n >= 6) {
            int64_t idx = be32(p + off + 2);
            bool hit = false;
            switch (mode) {
            case 0: hit = idx == oidx; break;
            case 1: hit = idx < oidx; break;
            case 2: hit = idx <= oidx; break;
            case 3: hit = idx > oidx; break;
            case 4: hit = idx >= oidx; break;
            default: break;
            }
            if (mode == 0 && hit)
                set_be32(p + off + 2, static_cast<uint32_t>(nidx));
            else if (hit)
                set_be32(p + off + 2, static_cast<uint32_t>(idx + nidx));
            else if (mode == 5 && ptrans)
                set_be32(p + off + 2, static_cast<uint32_t>(ptrans[idx]));
        } else if ((c == 17 || c == 20) && depth < 32) {
            sichg(p + off + 4, be16(p + off + 2), mode, oidx, nidx, ptrans, depth + 1);
        }
        off += total;
    }
}

}  // namespace

int32_t txt_cfskip(const uint8_t* p) { return static_cast<int32_t>(seq_size(p, 0xFFFFFFFFu)); }

int32_t txt_asize(const uint8_t* p)
{
    if (p[0] >= 32)
        return 1;
    return static_cast<int32_t>(attached(p, seq_size(p, 0xFFFFFFFFu)));
}

int32_t txt_fskip(const uint8_t* p)
{
    if (p[0] >= 32)
        return 1;
    uint32_t n = seq_size(p, 0xFFFFFFFFu);
    return static_cast<int32_t>(n + attached(p, n));
}

void txt_sichg(uint8_t* pbase, int32_t start, int32_t size, int16_t mode, int32_t oidx, int32_t nidx,
               const int32_t* ptrans)
{
    if (!pbase || start < 0 || size <= 0)
        return;
    sichg(pbase + start, static_cast<uint32_t>(size), mode, oidx, nidx, ptrans, 0);
}
