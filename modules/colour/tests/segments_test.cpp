// The segment library and the plane look-ups, linked as a module links them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colourlib.h"
#include "mstart.h"
#include "store/tests/defaults.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"

#include "module_stubs.h"

namespace {

// Checks what the xl_ calls do with a segment from creation through linking, reading and deletion,
// and how plane numbers lead to process plates and back. The fixture's tests run between xl_init
// and xl_exit, so the segments they make carry the ids and version number given at xl_init. They
// then compare return codes, handles and list counts, since a deleted segment shows as a handle
// set to 0 and a shorter list.
constexpr int32_t kId = 0x53434F53;  // 'SCOS'

class Segments : public vxt::DefaultsTest {
protected:
    // The base fixture comes up first and goes down last, so xl_init and xl_exit both run while it
    // is still up.
    void SetUp() override
    {
        DefaultsTest::SetUp();
        xl_init(kId, 0x78434F4C, 13, nullptr);
    }
    void TearDown() override
    {
        xl_exit();
        DefaultsTest::TearDown();
    }
    // A failed creation is recorded but does not stop the test, because ASSERT_EQ cannot be used
    // in a function that returns a value.
    static int32_t segment()
    {
        int32_t s = 0;
        EXPECT_EQ(xl_newseg(&s, 0, 0), 0);
        return s;
    }
};

TEST_F(Segments, NewSegmentCarriesTheModulesIdentity)
{
    const int32_t s = segment();
    const XMD x = vxt::read_rec<XMD>(s);
    EXPECT_EQ(x.hd.type, RK_XMD);
    EXPECT_EQ(x.id, kId);
    EXPECT_EQ(x.xid, 0x78434F4C);
    EXPECT_EQ(x.vnum, 13);
    EXPECT_EQ(x.nhand, 0u);
    // xl_delseg sets the variable it is given to 0, which makes the second call below harmless.
    int32_t copy = s;
    EXPECT_EQ(xl_delseg(&copy), 0);
    EXPECT_EQ(copy, 0);
    EXPECT_EQ(xl_delseg(&copy), 0);  // nothing to delete
}

TEST_F(Segments, DeletingThroughOwnersKeepsSharedSegments)
{
    // No owner: deleted alone.
    int32_t lone = segment();
    EXPECT_EQ(xl_xdel(&lone), 0);
    EXPECT_EQ(lone, 0);

    // One owner: unlinked from it and deleted.
    const int32_t list = vxt::make(RK_GSL, RK_XMD);
    int32_t one = segment();
    ASSERT_EQ(xl_linkseg(list, one), 0);
    EXPECT_EQ(xl_xdel(&one), 0);
    EXPECT_EQ(one, 0);
    // Starts at 9 so that the 0 expected below must have been written by dsm_lstnum.
    uint32_t n = 9;
    EXPECT_EQ(dsm_lstnum(list, &n), 0);
    EXPECT_EQ(n, 0u);

    // Two owners: refused, and both keep it.
    const int32_t other = vxt::make(RK_GSL, RK_XMD);
    int32_t shared = segment();
    ASSERT_EQ(xl_linkseg(list, shared), 0);
    ASSERT_EQ(xl_linkseg(other, shared), 0);
    EXPECT_EQ(xl_xdel(&shared), XL_SHARED);
    EXPECT_EQ(xl_status(), XL_SHARED);
    EXPECT_NE(shared, 0);
    for (int32_t l : {list, other}) {
        EXPECT_EQ(dsm_lstnum(l, &n), 0);
        EXPECT_EQ(n, 1u);
    }
}

TEST_F(Segments, FindsTheLastSegmentAndOneOfTheOtherByteOrder)
{
    const int32_t list = vxt::make(RK_GSL, RK_XMD);
    int32_t found = 0;
    EXPECT_EQ(xl_getxmd(list, &found, 0), XL_NOTHING);
    EXPECT_EQ(found, 0);

    // Written on a machine of the other byte order: the id reads turned round.
    const int32_t turned = segment();
    // The id's bytes 53 43 4F 53 in reverse are 53 4F 43 53. It is linked alone first, so no
    // segment with the normal id can be found in its place.
    vxt::edit<XMD>(turned, [](XMD& x) { x.id = 0x534F4353; });
    ASSERT_EQ(xl_linkseg(list, turned), 0);
    EXPECT_EQ(xl_getxmd(list, &found, 0), 0);
    EXPECT_EQ(found, turned);

    const int32_t first = segment(), last = segment();
    ASSERT_EQ(xl_linkseg(list, first), 0);
    ASSERT_EQ(xl_linkseg(list, last), 0);
    EXPECT_EQ(xl_getxmd(list, &found, 0), 0);
    // All three segments match by now, and the one linked last wins.
    EXPECT_EQ(found, last);
}

TEST_F(Segments, NoDocumentNoLists)
{
    int32_t list = 5;
    EXPECT_EQ(xl_getdoc(&list), XL_NOTHING);
    EXPECT_EQ(list, 0);
    list = 5;
    EXPECT_EQ(xl_getpage(&list), XL_NOTHING);
    EXPECT_EQ(list, 0);
}

TEST_F(Segments, ContentsAreBehindTheHeader)
{
    int32_t s = segment();
    const char bytes[] = "curve";
    ASSERT_EQ(xl_insbytes(s, sizeof bytes, 0, bytes), 0);
    // The six bytes of "curve" with its terminator are the whole contents, so offset 100 is
    // refused and the size read below stays 6.
    EXPECT_EQ(xl_insbytes(s, 1, 100, bytes), -20);  // past the contents
    int32_t h = s;
    uint32_t size = 0;
    void* p = nullptr;
    ASSERT_EQ(xl_read(&h, &size, &p), 0);
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_STREQ(static_cast<const char*>(p), "curve");
    // Ends the read and clears the handle, hence the copy of s; the contents are compared before
    // this call.
    EXPECT_EQ(xl_eread(&h), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(xl_getbytes(), -1);
    EXPECT_EQ(xl_delbytes(), -1);
}

TEST_F(Segments, MemorySegmentsReleaseTheirBlocks)
{
    int32_t mem = 0;
    ASSERT_EQ(xl_initmem(&mem), 0);
    EXPECT_EQ(vxt::read_rec<XMD>(mem).hd.stype, XL_MEMSEG);
    // Counted with the segment already made: from N here, N - 1 at the end means that both
    // allocations and the segment itself are gone.
    const int before = vxt::live_blocks();
    void* a = xl_malloc(mem, 100);
    void* b = xl_malloc(mem, 200);
    ASSERT_TRUE(a && b);
    std::memset(a, 1, 100);
    std::memset(b, 2, 200);
    EXPECT_EQ(vxt::read_rec<XMD>(mem).nhand, 2u);
    EXPECT_EQ(xl_relmem(&mem), 0);
    EXPECT_EQ(mem, 0);
    EXPECT_EQ(vxt::live_blocks(), before - 1);  // the segment went too
}

TEST(SegmentStrings, ExtensionsAndMissingStrings)
{
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {
        {"COL_SEP.VK7", "VK7"}, {"DEFLIN.VK4", "VK4"}, {"NAME", ""}, {"ABCDEFGHI.TXT", ""}, {"A.LONGER", "LON"},
        {"A.B.C", "B.C"},
    };
    // The extension is what follows the first dot, cut to three characters: "A.B.C" gives "B.C"
    // and "A.LONGER" gives "LON". The nine letters before the dot in "ABCDEFGHI.TXT" leave it
    // empty.
    for (const auto& c : cases) {
        char ext[4] = "xxx";
        xx_getext(c.name, ext);
        EXPECT_STREQ(ext, c.ext) << c.name;
    }
    // Each call places its string further along the ring; a full ring starts again at its front.
    const char* first = _frstr(30000);
    EXPECT_STREQ(first, "String not found!");
    std::string seen;
    // Each text takes 18 bytes with its terminator, so forty calls place 720; seen keeps its own
    // copy of the last.
    for (int i = 0; i < 40; ++i)
        seen = _frstr(int16_t(30000 + i));
    EXPECT_EQ(seen, "String not found!");
}

// The default plane list: cyan, yellow, magenta and black process planes.
TEST_F(Segments, PlanesNameTheirProcessPlates)
{
    for (int32_t i = 0; i < 4; ++i) {
        int32_t stat = 1;
        EXPECT_EQ(transcol(i, 0, 3, &stat), i) << i;
        EXPECT_EQ(stat, 0);
    }
    int32_t stat = 0;
    EXPECT_EQ(transcol(3, 0, 2, &stat), PLATE_CYAN);  // no black plate in three-colour mode
    EXPECT_EQ(transcol(-1, 0, 3, &stat), -1);
    EXPECT_EQ(transcol(9, 0, 3, &stat), -1);
    // The negative status tells a plane that does not exist from a spot plane, which also gives -1
    // but with status 0, as at the end of this test.
    EXPECT_LT(stat, 0);

    uint32_t name = 0;
    int32_t hpln = 0;
    EXPECT_EQ(process_name(-1, 0, &name, &hpln), -6);
    // Plane 2 goes out as a name and a handle, and each must lead back to index 2 in the look-ups
    // below.
    ASSERT_EQ(process_name(2, 0, &name, &hpln), 0);
    uint32_t idx = 9;
    int32_t hcol = 0;
    EXPECT_EQ(getinde_pl(name, 0, &idx, &hcol), 0);
    EXPECT_EQ(idx, 2u);
    EXPECT_EQ(hcol, hpln);
    EXPECT_EQ(getinde_pl(0x12345678, 0, &idx, &hcol), -21);
    EXPECT_EQ(dest_plane(0, hpln, &idx), 0);
    EXPECT_EQ(idx, 2u);

    // A spot plane names no plate.
    const int32_t spot = vxt::make(RK_CDS);
    // The process planes hold indices 0 to 3, so the linked colour becomes plane 4.
    vxt::link(spot, mm()->hplnlst);
    EXPECT_EQ(process_name(4, 0, &name, &hpln), 0);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(transcol(4, 0, 3, &stat), -1);
    EXPECT_EQ(stat, 0);
}

}  // namespace
