// Vector groups: the filtered walk, boxes of object ranges through the frame's box cache, and
// damaged groups refused.

#include <cstring>
#include <string>
#include <vector>

#include "defaults.h"

namespace {

using namespace vxt;
using std::string;

// Objects as bytes.
string drawn(int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t lw = 0, uint16_t flags = 0, uint8_t lend = 0)
{
    VOH o{};
    o.type = static_cast<int16_t>(4 | flags);
    o.nxtoff = sizeof(VOH) + 4;
    o.xpos = x;
    o.ypos = y;
    o.width = w;
    o.height = h;
    o.ldef.width = lw;
    o.ldef.lend = lend;
    return string(reinterpret_cast<const char*>(&o), sizeof o) + string("\x0f\0\0\0", 4);
}

string group(int16_t x, int16_t y, uint16_t w, uint16_t h, int32_t id, const string& vis, const string& inv = "",
             uint8_t type = 40)
{
    GVOH g{};
    g.type = type;
    g.xpos = x;
    g.ypos = y;
    g.width = w;
    g.height = h;
    g.id = id;
    g.invoff = inv.empty() ? 0 : int32_t(sizeof g);
    g.visoff = vis.empty() ? 0 : uint32_t(sizeof g + inv.size());
    g.nxtoff = uint32_t(sizeof g + inv.size() + vis.size());
    return string(reinterpret_cast<const char*>(&g), sizeof g) + inv + vis;
}

string subobject(uint32_t index, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    GVOH g{};
    g.type = VO_SUBOBJECT;
    g.nxtoff = sizeof g;
    g.xpos = x;
    g.ypos = y;
    g.width = w;
    g.height = h;
    g.visoff = index;
    return string(reinterpret_cast<const char*>(&g), sizeof g);
}

const string kEnd("\xff\0", 2);

// Puts objects into a group behind its record and sub-object list.
void set_objects(int32_t hogr, const string& objects)
{
    OGR o = read_rec<OGR>(hogr);
    const uint32_t at = sizeof(OGR) + 8 * o.nsub;
    ASSERT_GE(emm_resz(hogr, uint32_t(at + objects.size()), nullptr), 0);
    ASSERT_EQ(emm_put(hogr, at, uint32_t(objects.size()), objects.data()), 0);
}

class Vectors : public DefaultsTest {
protected:
    // A vector frame whose box is 16384 base units square: object fractions are base units.
    int32_t vector_frame(const string& objects, uint32_t size = 16384)
    {
        int32_t f = make_frame(0, 0, 0, size, size, RK_OGR);
        set_objects(data_of(f), objects);
        return f;
    }

    CLR box(int32_t f, uint32_t start = 0, int32_t end = -1, int16_t mode = OBS_BASE | OBS_INNER, ORD* pord = nullptr,
            int32_t status = 0)
    {
        CLR c{};
        EXPECT_EQ(ogr_obsize(pord, f, start, end, &c, mode, nullptr), status);
        return c;
    }

    uint32_t cached_entries(int32_t f) { return read_rec<OCL>(frame(f).hcache).noc; }
};

// A drawn object A (selected), a group G of id 7 with B visible and C invisible, D, the end.
const string kA = drawn(1000, 2000, 3001, 0, 100, VO_SELECTED);
const string kB = drawn(2000, 0, 4001, 1);
const string kC = drawn(100, 50, 201, 1, 0, VO_FRAMEBOX);
const string kD = drawn(0, 0, 16384, 16384, 0, VO_NOBOX);
const uint32_t kOffG = uint32_t(kA.size());
const uint32_t kOffD = kOffG + uint32_t(sizeof(GVOH) + kB.size() + kC.size());

TEST_F(Vectors, WalkFilters)
{
    const string objects = kA + group(8192, 0, 8192, 4096, 7, kB + kC, drawn(0, 0, 5, 5)) + kD + kEnd;
    int32_t hogr = make(RK_OGR);
    set_objects(hogr, objects);
    uint32_t size = 0, off = 0;
    ASSERT_EQ(ogr_info(hogr, &size, &off), 0);
    EXPECT_EQ(size, objects.size());
    EXPECT_EQ(off, sizeof(OGR));

    const uint32_t inv = kOffG + sizeof(GVOH), b = inv + 32, c = b + 32, d = c + 32;
    struct Case {
        const char* what;
        uint16_t mask;
        int16_t sel;
        int32_t id;
        std::vector<uint32_t> offsets;
    };
    const Case cases[] = {
        {"drawn objects, nested ones too", OGRF_DRAWN, 2, 0, {0, b, c, d}},
        {"group objects", OGRF_GROUPS, 2, 0, {kOffG}},
        {"everything with invisible lists", OGRF_DRAWN | OGRF_GROUPS | OGRF_INVISIBLE, 2, 0, {0, kOffG, b, c, inv, d}},
        {"selected", OGRF_DRAWN, 0, 0, {0}},
        {"unselected", OGRF_DRAWN, 1, 0, {b, c, d}},
        {"group of another id", OGRF_GROUPS, 2, 8, {}},
        {"group of its id", OGRF_GROUPS, 2, 7, {kOffG}},
    };
    for (const Case& k : cases) {
        std::vector<uint32_t> seen;
        ASSERT_EQ(ogr_func(hogr, k.mask, k.sel, k.id,
                           [](OGRFPB* p) {
                               static_cast<std::vector<uint32_t>*>(p->par)->push_back(p->off - uint32_t(sizeof(OGR)));
                               return int32_t{0};
                           },
                           &seen),
                  0)
            << k.what;
        EXPECT_EQ(seen, k.offsets) << k.what;
    }
    // A callback's answer ends the walk; a group answered for is not entered.
    int calls = 0;
    EXPECT_EQ(ogr_func(hogr, OGRF_DRAWN | OGRF_GROUPS, 2, 0,
                       [](OGRFPB* p) {
                           ++*static_cast<int*>(p->par);
                           return int32_t(static_cast<uint8_t>(p->o[0]) == 40 ? 5 : 0);
                       },
                       &calls),
              5);
    EXPECT_EQ(calls, 2);
}

TEST_F(Vectors, BoxesOfObjectRanges)
{
    // An empty group covers nothing.
    EXPECT_EQ(box(vector_frame(kEnd)), (CLR{0, 0, 0, 0}));

    int32_t f = vector_frame(kA + group(8192, 0, 8192, 4096, 7, kB + kC) + kD + kEnd);
    // A: its height 0 is one unit; B in G's box; C in the frame's box; D counts for nothing.
    EXPECT_EQ(box(f, 0, int32_t(kOffG)), (CLR{1000, 2000, 3001, 1}));
    EXPECT_EQ(box(f, kOffG + sizeof(GVOH), int32_t(kOffG + sizeof(GVOH) + 32)), (CLR{9192, 0, 2001, 1}));
    EXPECT_EQ(box(f, kOffG + sizeof(GVOH) + 32, int32_t(kOffD)), (CLR{100, 50, 201, 1}));
    EXPECT_EQ(box(f, kOffD), (CLR{0, 0, 0, 0}));
    EXPECT_EQ(box(f), (CLR{100, 0, 16284, 4096}));
    // Outer boxes take the lines: half the width and one more, a group only its members'.
    EXPECT_EQ(box(f, 0, int32_t(kOffG), OBS_BASE | OBS_OUTER), (CLR{949, 1949, 3103, 103}));
    EXPECT_EQ(box(f, kOffG, int32_t(kOffD), OBS_BASE | OBS_OUTER), (CLR{99, -1, 11095, 53}));
    EXPECT_EQ(box(f, 0, -1, OBS_BASE | OBS_OUTER), (CLR{99, -1, 11095, 2053}));
    // Offsets that are no object's.
    box(f, 4, -1, OBS_BASE, nullptr, DSM_ENOTFOUND);
    box(f, 0, 5, OBS_BASE, nullptr, DSM_ENOTFOUND);

    // An arrow end widens the outer box by the arrow's room and twice the line.
    int32_t arrow = vector_frame(drawn(0, 0, 1, 1, 100, 0, 2) + kEnd);
    EXPECT_EQ(box(arrow, 0, -1, OBS_BASE | OBS_OUTER), (CLR{-305000, -305000, 610001, 610001}));

    // In pixels at 254 dots per inch one pixel is 1000 units; the handles add 5 pixels around.
    ORD ord{};
    ord.dpix = ord.dpiy = 254000;
    int32_t big = vector_frame(drawn(1000, 2000, 3001, 4001) + kEnd, 163840);
    EXPECT_EQ(box(big, 0, -1, OBS_BASE | OBS_INNER), (CLR{10000, 20000, 30001, 40001}));
    EXPECT_EQ(box(big, 0, -1, OBS_INNER, &ord), (CLR{10, 20, 30, 40}));
    EXPECT_EQ(box(big, 0, -1, 2, &ord), (CLR{10, 20, 30, 40}));  // mode 2 is the inner box
    EXPECT_EQ(box(big, 0, -1, OBS_HANDLES, &ord), (CLR{5, 15, 40, 50}));
    EXPECT_EQ(box(big, 0, -1, OBS_BASE | OBS_HANDLES, &ord), (CLR{4999, 14999, 40003, 50003}));
    // The target's orientation: axes exchanged, then mirrored in the frame.
    ord.flags = ORD_SWAPXY;
    EXPECT_EQ(box(big, 0, -1, OBS_BASE | OBS_INNER, &ord), (CLR{20000, 10000, 40001, 30001}));
    ord.flags = ORD_MIRRORX | ORD_MIRRORY;
    EXPECT_EQ(box(big, 0, -1, OBS_BASE | OBS_INNER, &ord), (CLR{123839, 103839, 30001, 40001}));
}

TEST_F(Vectors, BoxCacheBuiltOnceAndRebuiltAfterAnUpdate)
{
    int32_t f = vector_frame(drawn(1000, 0, 1, 1) + kEnd);
    EXPECT_EQ(ogr_caupdate(f, 0, 0, 0), 0);  // nothing cached yet
    EXPECT_EQ(box(f).x, 1000);
    ASSERT_NE(frame(f).hcache, 0);
    EXPECT_EQ(gsh(frame(f).hcache).stype, 3);
    EXPECT_EQ(gsh(frame(f).hcache).sstat & 0x80, 0x80);
    EXPECT_EQ(cached_entries(f), 1u);
    // Changed behind the cache's back, the group still answers from the cache.
    set_objects(data_of(f), drawn(3000, 0, 1, 1) + kEnd);
    EXPECT_EQ(box(f).x, 1000);
    EXPECT_EQ(cached_entries(f), 1u);
    ASSERT_EQ(ogr_caupdate(f, 0, 0, 0), 0);
    EXPECT_EQ(cached_entries(f), 1u);
    EXPECT_EQ(box(f).x, 3000);
    // Marking the frame drops the cache with everything else cached for it.
    ASSERT_EQ(dom_mark(f), 0);
    EXPECT_EQ(frame(f).hcache, 0);
}

TEST_F(Vectors, FlowPolygonsAndLinkedSubObjects)
{
    // A text frame measures its flow polygon in the polygon's own natural size.
    mm()->ftype = 0;
    int32_t t = 0;
    ASSERT_EQ(dom_crframe(&t, 0, 0, 500, 500, nullptr), 0);
    int32_t poly = make(RK_OGR);
    edit<OGR>(poly, [](OGR& o) { o.bestw = o.besth = 1638400; });
    set_objects(poly, drawn(0, 0, 1639, 1) + kEnd);
    link(poly, data_of(t));
    EXPECT_EQ(box(t), (CLR{0, 0, 163801, 1}));
    EXPECT_EQ(gsh(frame(t).hcache).sstat & 0x80, 0);  // a text frame's list is no fast list

    // A linked sub-object covers what its frame covers, placed in the object's box.
    int32_t f = make_frame(0, 0, 0, 16384, 16384, RK_OGR);
    int32_t hogr = data_of(f), pic = make_frame(0, 0, 0, 100, 100, RK_BMH);
    uint32_t idx = 0;
    ASSERT_EQ(dsm_alink(pic, hogr, &idx), DSM_FIRST);
    set_objects(hogr, subobject(0, 100, 200, 301, 401) + kEnd);
    EXPECT_EQ(box(f), (CLR{100, 200, 301, 401}));
    EXPECT_EQ(box(make_frame(0, 0, 0, 10, 10, RK_BMH), 0, -1, OBS_BASE, nullptr, DSM_EKIND), (CLR{}));
}

TEST_F(Vectors, DamagedGroupsAreRefused)
{
    auto with = [](string obj, size_t at, const void* v, size_t n) {
        std::memcpy(obj.data() + at, v, n);
        return obj;
    };
    const uint32_t zero = 0, huge = 0x7FFFFFF0, inside = 4;
    const int32_t negative = -32;
    const uint32_t beyond = 1;  // a sub-object index past the empty list
    string deep = kEnd;
    for (int i = 0; i < 300; ++i)
        deep = group(0, 0, 100, 100, 0, deep);
    const struct {
        const char* what;
        string objects;
    } cases[] = {
        {"size 0", with(kA, offsetof(VOH, nxtoff), &zero, 4) + kEnd},
        {"size past the block", with(kA, offsetof(VOH, nxtoff), &huge, 4) + kEnd},
        {"header cut short", kA.substr(0, 20)},
        {"type word cut short", kA + string(1, '\x04')},
        {"visible list inside the header", with(group(0, 0, 9, 9, 0, kB), offsetof(GVOH, visoff), &inside, 4) + kEnd},
        {"visible list past the object", with(group(0, 0, 9, 9, 0, kB), offsetof(GVOH, visoff), &huge, 4) + kEnd},
        {"invisible list before the object", with(group(0, 0, 9, 9, 0, kB, kC), offsetof(GVOH, invoff), &negative, 4) + kEnd},
        {"member running past its group", group(0, 0, 9, 9, 0, with(kB, offsetof(VOH, nxtoff), &huge, 4)) + kEnd},
        {"sub-object beyond the list", with(subobject(0, 0, 0, 9, 9), offsetof(GVOH, visoff), &beyond, 4) + kEnd},
        {"groups nested without end", deep},
    };
    for (const auto& c : cases) {
        int32_t f = vector_frame(c.objects);
        EXPECT_EQ(ogr_func(data_of(f), OGRF_DRAWN | OGRF_GROUPS | OGRF_INVISIBLE, 2, 0,
                           [](OGRFPB*) { return int32_t{0}; }, nullptr),
                  OGR_EDAMAGED)
            << c.what;
        box(f, 0, -1, OBS_BASE | OBS_OUTER, nullptr, OGR_EDAMAGED);
        EXPECT_EQ(cached_entries(f), 0u) << c.what;  // nothing half built stays
        EXPECT_EQ(mca_bmobj(f, MEASURE{1, 10000, {}}, MEASURE{1, 1000, {}}, 0), OGR_EDAMAGED) << c.what;
    }
    // A sub-object list that runs past the block.
    int32_t hogr = make(RK_OGR);
    edit<OGR>(hogr, [](OGR& o) { o.nsub = 100; });
    EXPECT_EQ(ogr_info(hogr, nullptr, nullptr), OGR_EDAMAGED);
}

}  // namespace
