// The flow outline's geometry: arcs as Bezier pieces, shapes turned with their frames, values held
// at the 16-bit limits, and damaged vector objects refused.

#include <string>
#include <vector>

#include "framedesk.h"
#include "outline.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/vector.h"

namespace {

using frtest::FrameModule;
using Words = std::vector<int16_t>;

// ---- objects in blocks ----

std::string obj(int16_t type, int16_t x, int16_t y, uint16_t w, uint16_t h, const Words& path)
{
    VOH v{};
    v.type = type;
    v.nxtoff = uint32_t(sizeof v + 2 * path.size());
    v.xpos = x;
    v.ypos = y;
    v.width = w;
    v.height = h;
    return std::string(reinterpret_cast<const char*>(&v), sizeof v) +
           std::string(reinterpret_cast<const char*>(path.data()), 2 * path.size());
}

std::string group(const std::string& members, int16_t type = 32)
{
    GVOH g{};
    g.type = type;
    g.nxtoff = uint32_t(sizeof g + members.size());
    g.width = g.height = 16384;
    g.visoff = sizeof g;
    return std::string(reinterpret_cast<const char*>(&g), sizeof g) + members;
}

const std::string kEnd("\xff\0", 2);
const Words kArcPath = {0, 2000, 1000, 3, 1000, 1000, 1000, 1000, 0, 90, 15};

class Outline : public FrameModule {
protected:
    // A vector group holding objects (and nsub linked sub-objects' slots).
    static int32_t ogr(const std::string& objects, uint32_t nsub = 0)
    {
        int32_t h = 0;
        EXPECT_EQ(dsm_ocreate(RK_OGR, 0, &h), 0);
        const uint32_t at = sizeof(OGR) + 8 * nsub;
        EXPECT_GE(emm_resz(h, uint32_t(at + objects.size()), nullptr), 0);
        EXPECT_EQ(emm_put(h, offsetof(OGR, nsub), 4, &nsub), 0);
        EXPECT_EQ(emm_put(h, at, uint32_t(objects.size()), objects.data()), 0);
        return h;
    }
    static std::string bytes(int32_t h, uint32_t from = sizeof(OGR))
    {
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::string s(size - from, '\0');
        EXPECT_EQ(emm_get(h, from, uint32_t(s.size()), s.data()), 0);
        return s;
    }
    static VOH head(const std::string& b, size_t off = 0)
    {
        VOH v{};
        std::memcpy(&v, b.data() + off, sizeof v);
        return v;
    }
    static Words path(const std::string& b, size_t off, size_t words)
    {
        Words w(words);
        std::memcpy(w.data(), b.data() + off, 2 * words);
        return w;
    }
    FLOWPB flow(CLR rec)
    {
        FLOWPB pb{};
        EXPECT_EQ(dsm_ocreate(RK_OGR, 0, &pb.hpol), 0);
        pb.datoff = sizeof(OGR);
        pb.f = pb.rec = rec;
        return pb;
    }
};

TEST_F(Outline, ArcsBecomeCurvesInsideGroups)
{
    const std::string arc = obj(4, 0, 0, 16384, 16384, kArcPath);
    const int32_t h = ogr(arc + group(arc) + kEnd);
    const uint32_t size = uint32_t(2 * arc.size() + sizeof(GVOH));
    uint32_t added = 99;
    ASSERT_EQ(conv_arctobez(h, sizeof(OGR), size, &added), 0);
    EXPECT_EQ(added, 0u) << "a quarter arc is one curve in place of the arc";
    const std::string b = bytes(h);
    EXPECT_EQ(path(b, sizeof(VOH), 11), (Words{0, 2000, 1000, 2, 2000, 448, 1552, 0, 1000, 0, 15}));

    // A half circle takes one element more in the object, its group and the range.
    Words half = kArcPath;
    half[9] = 180;
    const std::string arc2 = obj(4, 0, 0, 16384, 16384, half);
    const int32_t h2 = ogr(group(arc2) + kEnd);
    ASSERT_EQ(conv_arctobez(h2, sizeof(OGR), uint32_t(arc2.size() + sizeof(GVOH)), &added), 0);
    EXPECT_EQ(added, 14u);
    const std::string b2 = bytes(h2);
    GVOH g{};
    std::memcpy(&g, b2.data(), sizeof g);
    EXPECT_EQ(g.nxtoff, sizeof(GVOH) + arc2.size() + 14);
    EXPECT_EQ(head(b2, sizeof(GVOH)).nxtoff, arc2.size() + 14);
    EXPECT_EQ(b2.substr(b2.size() - 2), kEnd);

    // No radius: refused.
    Words flat = kArcPath;
    flat[6] = 0;
    const int32_t h3 = ogr(obj(4, 0, 0, 100, 100, flat) + kEnd);
    EXPECT_EQ(conv_arctobez(h3, sizeof(OGR), uint32_t(sizeof(VOH) + 2 * flat.size()), &added), -1);
}

TEST_F(Outline, ARectangleTurnedAQuarterAboutItsCentre)
{
    FLOWPB pb = flow(CLR{0, 0, 200000, 100000});
    const CLR box{50000, 25000, 100000, 50000};
    ASSERT_EQ(app_path(&pb, rec_path, rdef_black, rdef_trans, line_def, 0, &box, 9000), 0);
    const std::string b = bytes(pb.hpol);
    const VOH v = head(b);
    // In page terms: 50000 wide, 100000 high, centred at (100000, 50000) as before.
    EXPECT_EQ(v.xpos, 6144);
    EXPECT_EQ(v.width, 4096);
    EXPECT_EQ(v.ypos, 0);
    EXPECT_EQ(v.height, 16384);
    for (int16_t w : path(b, sizeof(VOH), 15))
        EXPECT_TRUE(w == 0 || w == 1 || w == 16384) << w;
    EXPECT_EQ(pb.datoff, sizeof(OGR) + v.nxtoff);

    // A path that is only its end stays as it is.
    const Words empty{15};
    const CLR small{0, 0, 1000, 1000};
    ASSERT_EQ(app_path(&pb, empty.data(), rdef_black, rdef_trans, line_def, 0, &small, 4500), 0);
    const VOH e = head(bytes(pb.hpol), v.nxtoff);
    EXPECT_EQ(std::make_pair(e.xpos, e.width), std::make_pair(int16_t(0), uint16_t(82)));
}

TEST_F(Outline, TurnedValuesHeldAtTheLimits)
{
    // A long flat bar stood upright about its centre reaches far outside the outline's box.
    FLOWPB pb = flow(CLR{0, 0, 10000, 1000});
    const CLR bar{-1000, 400, 12000, 200};
    ASSERT_EQ(app_path(&pb, rec_path, rdef_black, rdef_trans, line_def, 0, &bar, 9000), 0);
    const VOH v = head(bytes(pb.hpol));
    EXPECT_EQ(v.ypos, INT16_MIN) << "held, not wrapped";
    EXPECT_EQ(v.height, UINT16_MAX);

    // A line width scaled by a box of no area: none.
    FLOWPB flat = flow(CLR{0, 0, 0, 500});
    const CLR nothing{0, 0, 0, 500};
    ASSERT_EQ(app_path(&flat, rec_path, rdef_black, rdef_trans, line_def, 300, &nothing, 0), 0);
    EXPECT_EQ(head(bytes(flat.hpol)).ldef.width, 0u);
}

// A path that its record ends before an end word closes it is taken as ended there: the flow
// outline takes it beside the objects after it, unturned as it is (page output ends it), turned
// with its end word and its points turned.
TEST_F(Outline, APathRunningToItsRecordsEndIsTaken)
{
    const std::string open_path = obj(4, 0, 0, 16384, 8192, {0, 0, 0, 1, 16384, 16384});
    const std::string good = obj(4, 0, 0, 100, 100, {0, 0, 0, 1, 16384, 16384, 15});
    for (const int32_t angle : {0, 9000}) {
        SCOPED_TRACE(angle);
        const int32_t src = ogr(group(open_path) + good + kEnd);
        FLOWPB pb = flow(CLR{0, 0, 1000, 1000});
        const CLR box{0, 0, 1000, 1000};
        ASSERT_EQ(app_vec(&pb, src, &box, angle), 0);
        const std::string b = bytes(pb.hpol);
        const size_t member = sizeof(GVOH), next = head(b, 0).nxtoff;
        const Words stored{0, 0, 0, 1, 16384, 16384};
        if (angle == 0) {
            EXPECT_EQ(head(b, member).nxtoff, open_path.size());
            EXPECT_EQ(path(b, member + sizeof(VOH), 6), stored);
        } else {
            EXPECT_EQ(head(b, member).nxtoff, open_path.size() + 2);
            const Words turned = path(b, member + sizeof(VOH), 7);
            EXPECT_EQ(turned.back(), 15);
            EXPECT_NE(turned, (Words{0, 0, 0, 1, 16384, 16384, 15}));
        }
        EXPECT_EQ(head(b, next).nxtoff, good.size()) << "the object after it as it was";
        EXPECT_EQ(pb.datoff, sizeof(OGR) + next + good.size());
    }
}

TEST_F(Outline, DamagedObjectsRefused)
{
    const std::string good = obj(4, 0, 0, 100, 100, {0, 0, 0, 1, 16384, 16384, 15});
    auto with_nxtoff = [&](uint32_t n) {
        std::string s = good;
        std::memcpy(s.data() + offsetof(VOH, nxtoff), &n, 4);
        return s;
    };
    std::string outside = group(good);
    const uint32_t far = 4000;
    std::memcpy(outside.data() + offsetof(GVOH, visoff), &far, 4);
    const struct {
        const char* what;
        std::string objects;
    } cases[] = {
        {"nxtoff 0", with_nxtoff(0) + kEnd},
        {"nxtoff beyond the list", with_nxtoff(4000) + kEnd},
        {"a group's list outside the group", outside + kEnd},
        {"a list without its end", good.substr(0, 20)},
    };
    for (const auto& c : cases) {
        const int32_t src = ogr(c.objects);
        FLOWPB pb = flow(CLR{0, 0, 1000, 1000});
        const std::string before = bytes(pb.hpol, 0);
        const CLR box{0, 0, 500, 500};
        EXPECT_EQ(app_vec(&pb, src, &box, 0), OGR_EDAMAGED) << c.what;
        EXPECT_EQ(bytes(pb.hpol, 0), before) << c.what << ": nothing appended";
        EXPECT_EQ(pb.datoff, sizeof(OGR)) << c.what;

        // ogrfix on the same objects in a block of their own.
        const int32_t copy = ogr(c.objects);
        int32_t size = int32_t(c.objects.size());
        const CLR rec{0, 0, 1000, 1000};
        EXPECT_EQ(ogrfix(copy, sizeof(OGR), &size, &rec, &box), OGR_EDAMAGED) << c.what;
        EXPECT_EQ(bytes(copy), c.objects) << c.what;
    }
}

}  // namespace
