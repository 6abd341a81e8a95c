#pragma once
// Packed vector objects made for the tests, and the checks an opened object block must pass.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "vxk/vector.h"

namespace vecrec {

using Words = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

template <class T>
std::string raw(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
inline std::string raw(const Words& w) { return std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size()); }

inline std::string object(const Words& path, int16_t type = 4)
{
    VOH v{};
    v.type = type;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.width = v.height = 16384;
    return raw(v) + raw(path);
}

inline std::string subframe(uint32_t index)
{
    GVOH g{};
    g.type = 31;
    g.nxtoff = sizeof g;
    g.width = g.height = 8192;
    g.visoff = index;
    return raw(g);
}

inline std::string group(const std::string& invisible, const std::string& visible)
{
    GVOH g{};
    g.type = 32;
    g.nxtoff = uint32_t(sizeof g + invisible.size() + visible.size());
    g.invoff = invisible.empty() ? 0 : int32_t(sizeof g);
    g.visoff = visible.empty() ? 0 : uint32_t(sizeof g + invisible.size());
    g.width = g.height = 16384;
    return raw(g) + invisible + visible;
}

// A record (drawn object, group or sub-frame: their boxes lie alike) with its box set.
inline std::string placed(std::string rec, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    VOH head;
    std::memcpy(&head, rec.data(), sizeof head);
    head.xpos = x;
    head.ypos = y;
    head.width = w;
    head.height = h;
    std::memcpy(rec.data(), &head, sizeof head);
    return rec;
}

// A drawn object of the path in its box, filled and outlined.
inline std::string drawn(const Words& path, int16_t x, int16_t y, uint16_t w, uint16_t h, RDEF fill, RDEF line = RDEF{},
                         uint32_t ftype = 1, uint16_t width = 100)
{
    VOH v{};
    v.type = 4;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.ardef = fill;
    v.lrdef = line;
    v.ldef.ftype = ftype;
    v.ldef.width = width;
    return placed(raw(v) + raw(path), x, y, w, h);
}

inline const Words kSquare{0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};

// A red, outlined object padded to 4 bytes, as the opening leaves records but the last.
inline std::string obj(int16_t x, int16_t y, uint16_t w, uint16_t h, const Words& path = kSquare)
{
    std::string s = drawn(path, x, y, w, h, RDEF{0, 0, 200, 50, 50}, RDEF{}, 1, 50);
    while (s.size() % 4)
        s += '\0';
    const uint32_t n = uint32_t(s.size());
    std::memcpy(s.data() + offsetof(VOH, nxtoff), &n, 4);
    return s;
}

inline const std::string kEnd("\xff\0", 2);

inline Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline uint32_t nxtoff(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at + 4, 4);
    return v;
}

// Every record's path holds no arc and ends with its end word inside its record; every record
// but the last of its list is a multiple of 4.
inline void check_list(const Bytes& b, size_t off, size_t end, int* records)
{
    while (off < end) {
        const uint8_t kind = b[off];
        if (kind == VO_END)
            return;
        const uint32_t size = nxtoff(b, off);
        const bool last = off + size >= end || b[off + size] == VO_END;
        if (!last) {
            EXPECT_EQ(size % 4, 0u) << "record at " << off;
        }
        ++*records;
        if (kind < VO_SUBOBJECT) {
            for (size_t p = off + sizeof(VOH);;) {
                ASSERT_LE(p + 2, off + size) << "the path of the record at " << off << " has no end word";
                int16_t code;
                std::memcpy(&code, b.data() + p, 2);
                ASSERT_FALSE(code == 3 || code == 4) << "arc at " << p;
                if (code < 0 || code > 4)
                    break;
                p += code <= 1 ? 6 : 14;
            }
        } else if (kind > VO_SUBOBJECT) {
            GVOH g;
            std::memcpy(&g, b.data() + off, sizeof g);
            if (g.invoff)
                check_list(b, off + g.invoff, off + (g.visoff ? g.visoff : size), records);
            if (g.visoff)
                check_list(b, off + g.visoff, off + size, records);
        }
        off += size;
    }
}

}  // namespace vecrec
