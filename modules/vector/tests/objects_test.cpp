// The objects of a frame made ready for editing: every record checked, arcs replaced by Bezier
// curves in every list (the enclosing sizes following), records padded but the last of a list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objrec.h"
#include "vector.h"

namespace {

using namespace vecrec;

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

TEST(Opening, AGroupIsPaddedInsideItsLastMember)
{
    // Groups of odd size followed by another record: with both lists, with an invisible list only
    // and with an empty visible list. Bytes behind a group's last member would read as one more
    // member, so the pad goes into that member.
    const std::string odd = object({0, 0, 0, 1, 100, 100, 15});  // 42 bytes
    const struct {
        const char* what;
        std::string g;
    } cases[] = {
        {"both lists", group(odd, odd)},
        {"an invisible list only", group(odd, "")},
        {"a visible list closed by its end mark", group(odd, odd + kEnd)},
        {"an empty visible list", [&] {
             std::string g = group(odd, "");
             const uint32_t vis = uint32_t(g.size());
             g.replace(offsetof(GVOH, visoff), 4, raw(vis));
             return g;
         }()},
    };
    for (const auto& c : cases) {
        Bytes b = bytes(c.g + odd + kEnd);
        ASSERT_EQ(vec::prepare_objects(b, 0), 0) << c.what;
        EXPECT_EQ(nxtoff(b, 0) % 4, 0u) << c.what;
        // The record after the group is the list's last: not padded, the end mark behind it.
        EXPECT_EQ(nxtoff(b, nxtoff(b, 0)), odd.size()) << c.what;
        EXPECT_EQ(b.size(), nxtoff(b, 0) + odd.size() + 2) << c.what;
        int records = 0;
        check_list(b, 0, b.size(), &records);
        // Made ready once, the objects stand as they are.
        Bytes again = b;
        ASSERT_EQ(vec::prepare_objects(again, 0), 0) << c.what;
        EXPECT_EQ(again, b) << c.what;
    }
}

// A path that its record ends before an end word closes it is taken as ended there, as page
// output draws it: opening gives it its end word, in a group too, and pads it like any record.
TEST(Opening, APathRunningToItsRecordsEndIsEndedThere)
{
    const std::string open_line = object({0, 0, 0, 1, 5, 5});                                   // 40 bytes
    const std::string open_arc = object({0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 180});  // 48
    const std::string last = object({0, 1, 1, 1, 2, 2, 15});                                   // 42
    Bytes b = bytes(open_line + group("", open_arc + last) + open_line + kEnd);
    ASSERT_EQ(vec::prepare_objects(b, 0), 0);
    int records = 0;
    check_list(b, 0, b.size(), &records);
    EXPECT_EQ(records, 5);
    // The line: its end word, then padding to 44.
    EXPECT_EQ(nxtoff(b, 0), 44u);
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 42), raw(Words{0, 0, 0, 1, 5, 5, 15}));
    // The half circle: two pieces and the end word, 64 bytes; the group's last member padded.
    const size_t g = 44;
    EXPECT_EQ(nxtoff(b, g + 32), 64u);
    EXPECT_EQ(nxtoff(b, g + 32 + 64), 44u);
    EXPECT_EQ(nxtoff(b, g), 32u + 64 + 44);
    // The last record gets its end word and no padding.
    EXPECT_EQ(nxtoff(b, g + 140), 42u);
    EXPECT_EQ(b.size(), g + 140 + 42 + 2);
    Bytes again = b;
    ASSERT_EQ(vec::prepare_objects(again, 0), 0);
    EXPECT_EQ(again, b) << "made ready once, the objects stand as they are";
}

TEST(Opening, DamageRefused)
{
    const std::string arc = object({0, 0, 0, 3, 100, 100, 100, 100, 0, 90, 15});
    std::string deep = arc;
    for (int i = 0; i < 80; ++i)
        deep = group("", deep);
    const struct {
        const char* what;
        std::string objects;
        uint32_t nsub;
    } cases[] = {
        {"sub-frame index beyond the list", subframe(1) + kEnd, 1},
        {"nesting too deep", deep + kEnd, 0},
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
