// The raster manager's contexts and module requests, with stand-ins for the screening ('xFGE'),
// output-curve ('xTLT') and separation ('xCOL') modules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../rasterint.h"
#include "vxk/cache.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace mods {

constexpr int32_t kFge = 11, kTlt = 12, kCol = 13;
uint32_t loaded = 0;  // 1 'xFGE', 2 'xTLT', 4 'xCOL'
std::vector<std::string> calls;
int32_t fge_status = 0;  // what 'xFGE' answers
int32_t hfilter = 0;     // the tile block it gives
int32_t curves = 0;      // the curve list 'xTLT' gives
std::vector<int> tables;  // first entries of the tables 'xCOL' was handed
bool were_locked = false;

void reset()
{
    loaded = 0;
    calls.clear();
    fge_status = 0;
    hfilter = 0;
    curves = 0;
    tables.clear();
    were_locked = false;
}

}  // namespace mods

// The stand-ins take the place of the kernel's module lookup and calls for this test program.
int32_t evn_mfind(uint32_t xid, int32_t*)
{
    using namespace mods;
    if (xid == vx_fourcc("xFGE") && (loaded & 1))
        return kFge;
    if (xid == vx_fourcc("xTLT") && (loaded & 2))
        return kTlt;
    if (xid == vx_fourcc("xCOL") && (loaded & 4))
        return kCol;
    return 0;
}

int32_t xmd_xfunc(int32_t id, int16_t fnc, void* par)
{
    using namespace mods;
    if (id != kFge && id != kTlt && id != kCol)
        return -112;  // not loaded, like the colour-list module the store asks for
    auto* head = static_cast<int32_t*>(par);  // hdoc, hmpgh, hfrh, hdxmd, hfxmd
    std::string line = std::to_string(id) + "/" + std::to_string(fnc);
    if (fnc < 2 && id != kTlt)
        for (int i = 0; i < 5; ++i)
            line += " " + std::to_string(head[i]);
    calls.push_back(line);
    if (id == kFge && fnc == 0) {
        (head[2] ? head[4] : head[3]) = (head[2] ? 200 + head[2] : 100 + head[1]);
        return fge_status;
    }
    if (id == kFge && fnc == 1) {
        static_cast<MXFP_FGEN*>(par)->hfilter = hfilter;
        return fge_status;
    }
    if (id == kCol && fnc == 0) {
        (head[2] ? head[4] : head[3]) = (head[2] ? 400 + head[2] : 300 + head[1]);
        return 0;
    }
    if (id == kTlt && fnc == 1) {
        static_cast<MXFP_TLTLIST*>(par)->hlist = curves;
        return 0;
    }
    if (id == kCol && fnc == 3) {
        auto* s = static_cast<MXFP_CS_SETLIN*>(par);
        for (uint8_t* t : s->ptab)
            tables.push_back(t ? t[0] : -1);
        int32_t first = 0;
        dsm_lstsub(curves, 0, &first);
        void* a = nullptr;
        uint32_t size = 0;
        were_locked = emm_write(first, &a, &size) == EMM_ELOCK;
        return 0;
    }
    return -113;
}

namespace {

// The head a module request would carry now.
std::vector<int32_t> head(int16_t which)
{
    int32_t h[5] = {-1, -1, -1, -1, -1};
    ras_parblk(which, h);
    return {h, h + 5};
}

class RasterContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        mods::reset();
        riblk = nullptr;
        h_rcl = 0;
        set_mmpb()->xflags &= ~0x04u;
    }
};

TEST_F(RasterContext, WithoutAContext)
{
    RASINFO blk{};
    EXPECT_EQ(ras_control(RAS_BEGINFRAME, 5), -21);
    EXPECT_EQ(ras_control(RAS_PUSH, &blk), -21);
    EXPECT_EQ(ras_control(RAS_POP), -21);
    EXPECT_EQ(ras_control(RAS_ENDPAGE), -19);
    EXPECT_EQ(ras_control(9), -112);
    EXPECT_EQ(head(0), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(RasterContext, PagesFramesPushAndPop)
{
    mods::loaded = 1 | 4;
    ORD target{};
    RASINFO page{}, pushed{}, inner{};
    ASSERT_EQ(ras_control(RAS_BEGINPAGE, &page, 0, 7, &target), 0);
    EXPECT_EQ(page.p[0], &target);
    EXPECT_EQ(head(0), (std::vector<int32_t>{0, 7, 0, 107, 0}));
    ASSERT_EQ(ras_control(RAS_BEGINFRAME, 55), 0);
    EXPECT_EQ(head(0), (std::vector<int32_t>{0, 7, 55, 107, 255}));
    EXPECT_EQ(head(1), (std::vector<int32_t>{0, 7, 55, 307, 455}));

    // A frame context pushed from the page takes its own frame; popping returns to the page's.
    ASSERT_EQ(ras_control(RAS_PUSH, &pushed), 0);
    ASSERT_EQ(ras_control(RAS_BEGINFRAME, 56), 0);
    EXPECT_EQ(head(1), (std::vector<int32_t>{0, 7, 56, 307, 456}));
    ASSERT_EQ(ras_control(RAS_POP), 0);
    EXPECT_EQ(head(1), (std::vector<int32_t>{0, 7, 55, 307, 455}));
    EXPECT_EQ(ras_control(RAS_POP), -19);
    EXPECT_EQ(head(1)[2], 55);

    // A page inside the page: ending it makes the outer one current again, and ending that leaves
    // none.
    ASSERT_EQ(ras_control(RAS_BEGINPAGE, &inner, 0, 8, &target), 0);
    EXPECT_EQ(head(0), (std::vector<int32_t>{0, 8, 0, 108, 0}));
    ASSERT_EQ(ras_control(RAS_PUSH, &pushed), 0);
    ASSERT_EQ(ras_control(RAS_ENDPAGE), 0);  // from inside a pushed frame context
    EXPECT_EQ(head(0), (std::vector<int32_t>{0, 7, 55, 107, 255}));
    ASSERT_EQ(ras_control(RAS_ENDPAGE), 0);
    EXPECT_EQ(head(0), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(RasterContext, ModuleFailureClearsTheFrame)
{
    mods::loaded = 1;
    ORD target{};
    RASINFO page{};
    ASSERT_EQ(ras_control(RAS_BEGINPAGE, &page, 0, 3, &target), 0);
    mods::fge_status = -44;
    EXPECT_EQ(ras_control(RAS_BEGINFRAME, 9), -44);
    EXPECT_EQ(head(0)[2], 0);
    EXPECT_EQ(ras_control(RAS_ENDPAGE), 0);
    // A page the module refuses does not become current.
    EXPECT_EQ(ras_control(RAS_BEGINPAGE, &page, 0, 3, &target), -44);
    EXPECT_EQ(ras_control(RAS_ENDPAGE), -19);
}

// A curve list of n tone tables whose first entries are 1, 11, 21, ...
int32_t curve_list(int n)
{
    int32_t hl = 0;
    EXPECT_EQ(dsm_ocreate(RK_GSL, RK_TLT, &hl), 0);
    for (int i = 0; i < n; ++i) {
        int32_t h = 0;
        EXPECT_EQ(dsm_ocreate(RK_TLT, 0, &h), 0);
        const uint8_t v = static_cast<uint8_t>(10 * i + 1);
        EXPECT_EQ(emm_put(h, sizeof(TLT), 1, &v), 0);
        EXPECT_EQ(dsm_glink(static_cast<uint32_t>(i), h, hl), 0);
    }
    return hl;
}

bool all_unlocked(int32_t hl)
{
    uint32_t n = 0;
    dsm_lstnum(hl, &n);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        void* a = nullptr;
        uint32_t size = 0;
        if (dsm_lstsub(hl, i, &h) < 0 || emm_write(h, &a, &size) < 0)
            return false;
        emm_ewrite(h);
    }
    return true;
}

TEST_F(RasterContext, UpdateHandsTheCurvesOver)
{
    mods::curves = curve_list(5);
    // Without the separation module the curves are not asked for.
    mods::loaded = 2;
    ASSERT_EQ(ras_update(), 0);
    EXPECT_TRUE(mods::calls.empty());
    EXPECT_NE(h_rcl, 0);
    mods::loaded = 2 | 4;
    ASSERT_EQ(ras_update(), 0);
    EXPECT_EQ(mods::calls, (std::vector<std::string>{"12/1", "13/3"}));
    EXPECT_EQ(mods::tables, (std::vector<int>{1, 11, 21, 31}));
    EXPECT_TRUE(mods::were_locked);
    EXPECT_TRUE(all_unlocked(mods::curves));
    // A list of three curves is refused, and nothing stays locked.
    mods::calls.clear();
    mods::curves = curve_list(3);
    EXPECT_LT(ras_update(), 0);
    EXPECT_EQ(mods::calls, (std::vector<std::string>{"12/1"}));
    EXPECT_TRUE(all_unlocked(mods::curves));
}

TEST_F(RasterContext, ThresholdTiles)
{
    set_mmpb()->dither_limit = 300000;
    int32_t hfil = -1;
    const RFID* fil = nullptr;
    ORD screen{}, printer{};
    screen.dpix = screen.dpiy = 96000;
    printer.flags = ORD_DEVICE;
    printer.dpix = 300000;
    printer.dpiy = 600000;
    const struct {
        ORD* target;
        uint32_t dpiy;
        const RFID* tile;
    } cases[] = {
        {nullptr, 0, &SCRFIL},
        {&screen, 96000, &SCRFIL},
        {&printer, 300000, &SCRFIL},  // at the limit
        {&printer, 600000, &PRNFIL},
    };
    for (const auto& c : cases) {
        if (c.target)
            c.target->dpiy = c.dpiy;
        ASSERT_EQ(ras_fndfil(&hfil, &fil, c.target), 0);
        EXPECT_EQ(hfil, 0);
        EXPECT_EQ(fil, c.tile) << c.dpiy;
    }
    EXPECT_EQ(SCRFIL.pbase[7], 0);  // every row ends with a 0
    EXPECT_EQ(PRNFIL.pbase[9 * 4 + 4], 4);

    // The screening module's tile, asked for with the context and the target.
    mods::loaded = 1;
    RASINFO page{};
    ASSERT_EQ(ras_control(RAS_BEGINPAGE, &page, 0, 2, &screen), 0);
    mods::calls.clear();
    mods::hfilter = 77;
    ASSERT_EQ(ras_fndfil(&hfil, &fil, &screen), 0);
    EXPECT_EQ(hfil, 77);
    EXPECT_EQ(fil, nullptr);
    EXPECT_EQ(mods::calls, (std::vector<std::string>{"11/1 0 2 0 102 0"}));
    // Not for screen targets when the program parameters say so; nor when the module has none.
    set_mmpb()->xflags |= 0x04;
    ASSERT_EQ(ras_fndfil(&hfil, &fil, &screen), 0);
    EXPECT_EQ(fil, &SCRFIL);
    EXPECT_EQ(mods::calls.size(), 1u);
    set_mmpb()->xflags &= ~0x04u;
    mods::hfilter = 0;
    ASSERT_EQ(ras_fndfil(&hfil, &fil, &screen), 0);
    EXPECT_EQ(hfil, 0);
    EXPECT_EQ(fil, &SCRFIL);
    mods::fge_status = -30;
    EXPECT_EQ(ras_fndfil(&hfil, &fil, &screen), -30);
    ras_control(RAS_ENDPAGE);
}

TEST_F(RasterContext, EmptyingTheCache)
{
    ASSERT_EQ(ras_update(), 0);
    std::vector<int32_t> entries;
    for (uint8_t i = 0; i < 3; ++i) {
        int32_t h = 0;
        ASSERT_EQ(dsm_ocreate(RK_OCA, 4, &h), 0);
        uint8_t key[20] = {i};
        ASSERT_EQ(cma_alloc(h_rcl, key, h, nullptr), 0);
        entries.push_back(h);
    }
    ASSERT_EQ(ras_delcache(), 0);
    OCL l{};
    ASSERT_EQ(emm_get(h_rcl, 0, sizeof l, &l), 0);
    EXPECT_EQ(l.noc, 0u);
    uint32_t size = 0;
    for (int32_t h : entries)
        EXPECT_LT(emm_size(h, &size), 0);
    EXPECT_EQ(ras_delcache(), 0);
}

}  // namespace
