// The objects of a frame made ready for editing: every record checked, arcs replaced by Bezier
// curves in every list (the enclosing sizes following), records padded but the last of a list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vector.h"

namespace {

using Words = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

template <class T>
std::string raw(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
std::string raw(const Words& w) { return std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size()); }

std::string object(const Words& path, int16_t type = 4)
{
    VOH v{};
    v.type = type;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.width = v.height = 16384;
    return raw(v) + raw(path);
}

std::string subframe(uint32_t index)
{
    GVOH g{};
    g.type = 31;
    g.nxtoff = sizeof g;
    g.width = g.height = 8192;
    g.visoff = index;
    return raw(g);
}

std::string group(const std::string& invisible, const std::string& visible)
{
    GVOH g{};
    g.type = 32;
    g.nxtoff = uint32_t(sizeof g + invisible.size() + visible.size());
    g.invoff = invisible.empty() ? 0 : int32_t(sizeof g);
    g.visoff = visible.empty() ? 0 : uint32_t(sizeof g + invisible.size());
    g.width = g.height = 16384;
    return raw(g) + invisible + visible;
}

const std::string kEnd("\xff\0", 2);

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

uint32_t nxtoff(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at + 4, 4);
    return v;
}

// Every record's path holds no arc; every record but the last of its list is a multiple of 4.
void check_list(const Bytes& b, size_t off, size_t end, int* records)
{
    while (off < end) {
        const uint8_t kind = b[off];
        if (kind == VO_END)
            return;
        const uint32_t size = nxtoff(b, off);
        const bool last = off + size >= end || b[off + size] == VO_END;
        if (!last)
            EXPECT_EQ(size % 4, 0u) << "record at " << off;
        ++*records;
        if (kind < VO_SUBOBJECT) {
            for (size_t p = off + sizeof(VOH);;) {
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

TEST(Opening, ArcsAndPaddingInEveryList)
{
    // A half circle (two pieces), a group with a full circle (four) in its invisible list and an
    // odd-sized object and an embedded frame in its visible list, then a last object with an arc of no radius.
    const std::string half = object({0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 180, 15});
    const std::string circle = object({0, 16384, 8192, 4, 8192, 8192, 8192, 4096, 0, 0, 15});
    const std::string line = object({0, 0, 0, 1, 100, 100, 15});
    const std::string last = object({0, 0, 0, 3, 100, 100, 0, 100, 0, 90, 15});
    const std::string all = half + group(circle, line + subframe(0)) + last + kEnd;
    Bytes b = bytes(all + "trailing");
    ASSERT_EQ(vec::prepare_objects(b, 1), 0);

    int records = 0;
    check_list(b, 0, b.size(), &records);
    EXPECT_EQ(records, 6);
    // The half circle: one piece more.
    EXPECT_EQ(nxtoff(b, 0), half.size() + 14);
    const size_t g = nxtoff(b, 0);
    GVOH gv;
    std::memcpy(&gv, b.data() + g, sizeof gv);
    // Three pieces more in the invisible list, the visible list moved by them and its odd
    // object padded; the group's own size a multiple of 4.
    EXPECT_EQ(gv.invoff, 32);
    EXPECT_EQ(nxtoff(b, g + 32), circle.size() + 3 * 14);
    EXPECT_EQ(gv.visoff, 32 + circle.size() + 3 * 14);
    EXPECT_EQ(nxtoff(b, g + gv.visoff), line.size() + 2);
    EXPECT_EQ(gv.nxtoff, 32 + circle.size() + 42 + line.size() + 2 + 32);
    // The last object's arc of no radius is gone; it is not padded; the end mark closes the
    // block and nothing follows it.
    const size_t l = g + gv.nxtoff;
    EXPECT_EQ(nxtoff(b, l), last.size() - 14);
    EXPECT_EQ(b.size(), l + last.size() - 14 + 2);
    EXPECT_EQ(std::string(b.end() - 2, b.end()), kEnd);
}

TEST(Opening, DamageRefused)
{
    const std::string arc = object({0, 0, 0, 3, 100, 100, 100, 100, 0, 90, 15});
    std::string deep = arc;
    for (int i = 0; i < 80; ++i)
        deep = group("", deep);
    std::string no_end = object({0, 0, 0, 1, 5, 5});
    const struct {
        const char* what;
        std::string objects;
        uint32_t nsub;
    } cases[] = {
        {"sub-frame index beyond the list", subframe(1) + kEnd, 1},
        {"nesting too deep", deep + kEnd, 0},
        {"a path without its end", no_end + kEnd, 0},
        {"no end mark", arc, 0},
        {"size beyond the block", arc.substr(0, 4) + raw(uint32_t(999)) + arc.substr(8) + kEnd, 0},
        {"a visible list inside the header", group("", arc).replace(24, 4, raw(uint32_t(8))) + kEnd, 0},
    };
    for (const auto& c : cases) {
        Bytes b = bytes(c.objects);
        EXPECT_EQ(vec::prepare_objects(b, c.nsub), OGR_EDAMAGED) << c.what;
    }
}

TEST(Opening, AnEmptyBlockIsTheEndMarkAlone)
{
    Bytes b = bytes(kEnd);
    ASSERT_EQ(vec::prepare_objects(b, 0), 0);
    EXPECT_EQ(b, bytes(kEnd));
}

}  // namespace
