// Opening the editor on the selected frame and closing it: the objects taken up ready for editing,
// raster areas converted on request and given back, the questions and refusals, and memory refused
// at every step changing nothing.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "objrec.h"
#include "vvgfile.h"
#include "vvgfix.h"
#include "vecdesk.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/raster.h"

namespace {

using namespace vecrec;
using vectest::Editor;


// The frame drawn alone by page output into an 8-bit raster at 200 dpi of the page's first
// 100 x 60 mm.
std::vector<uint8_t> drawn(int32_t f)
{
    ORD o{};
    o.dpix = o.dpiy = 200000;
    o.width = 787;
    o.height = 472;
    o.nplanes = 1;
    o.esize = 1;
    o.docplane = -1;
    ord_swidth(&o);
    std::vector<uint8_t> px(ord_memsize(&o), uint8_t(ras_back(&o)));
    o.pbase = px.data();
    CLR clip{0, 0, o.width, o.height};
    POPB pb{};
    pb.pord = &o;
    pb.pclr = &clip;
    pb.hdoc = pgm_gchdoc();
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &pb.hpgh, nullptr), 0);
    pb.vflags = 0x20FF;
    EXPECT_EQ(pgo_frame(f, &pb), 0);
    return px;
}

// Pixels of a that no pixel of b within one pixel matches.
int apart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w)
{
    const int h = int(a.size()) / w;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < w && v < h && a[size_t(y) * w + x] == b[size_t(v) * w + u];
                }
            n += !near;
        }
    return n;
}

class Open : public Editor {
protected:
    // A raster-area frame, selected.
    int32_t raster_frame()
    {
        const int32_t f = frame(300000, 400000, 600000, 300000, RK_RAF);
        vxt::edit<RAF>(vxt::data_of(f), [](RAF& a) {
            a.arast = RDEF{0, 0, 200, 30, 30};
            a.lrast = RDEF{0, 0, 0, 0, 0};
            a.lwidth = 5000;
            a.shdir = 4;
            a.ratype = 2;
        });
        return f;
    }
    // A line frame, selected.
    int32_t line_frame()
    {
        const int32_t f = frame(300000, 100000, 600000, 100000, RK_LIF);
        vxt::edit<LIF>(vxt::data_of(f), [](LIF& l) {
            l.lrast = RDEF{0, 0, 0, 0, 200};
            l.lwidth = 8000;
            l.shdir = 4;
            l.lntype = 13;
        });
        return f;
    }
    static bool open_now() { return editor() && IsWindow(editor()); }
};

TEST_F(Open, AVectorFrameWithArcsGroupsAndAnEmbeddedFrame)
{
    const int32_t emb = vxt::make_frame(0, 0, 0, 100000, 100000, RK_RAF);
    const std::string half = object({0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 180, 15});
    const std::string circle = object({0, 16384, 8192, 4, 8192, 8192, 8192, 4096, 0, 0, 15});
    const std::string line = object({0, 0, 0, 1, 16384, 16384, 15});
    const std::string objects = half + group(circle, line + subframe(0)) + kEnd;
    const int32_t f = vector_frame(200000, 200000, 800000, 400000, objects, {emb});
    const FRH before = vxt::frame(f);
    const std::vector<uint8_t> first = drawn(f);

    ASSERT_EQ(vec::CreateVectWindow(), 1);
    EXPECT_TRUE(open_now());
    EXPECT_TRUE(alerts_shown().empty());
    EXPECT_EQ(vec::ob.chimage, 1);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    const Bytes block(reinterpret_cast<const uint8_t*>(vec::pVvg),
                      reinterpret_cast<const uint8_t*>(vec::pVvg) + vec::size_path);
    int records = 0;
    check_list(block, 0, block.size(), &records);
    EXPECT_EQ(records, 5);
    // One piece more for the half circle, three for the full one, the group grown by them.
    EXPECT_EQ(nxtoff(block, 0), half.size() + 14);
    EXPECT_EQ(nxtoff(block, nxtoff(block, 0)), 32 + circle.size() + 42 + line.size() + 2 + 32);
    EXPECT_EQ(std::string(block.end() - 2, block.end()), kEnd);

    // Closed unedited: the objects as the editor holds them, the frame where it was.
    ASSERT_EQ(vec::close_editor(), 0);
    EXPECT_FALSE(open_now());
    EXPECT_EQ(vec::noWindow, 1);
    const int32_t g = vxt::data_of(f);
    EXPECT_EQ(bytes(g, sizeof(OGR) + 8), std::string(block.begin(), block.end()));
    const FRH after = vxt::frame(f);
    EXPECT_EQ((std::array<int64_t, 4>{after.xpos, after.ypos, after.width, after.height}),
              (std::array<int64_t, 4>{before.xpos, before.ypos, before.width, before.height}));
    // Arcs drawn as curves now: the frame looks as it did, within a pixel.
    const std::vector<uint8_t> second = drawn(f);
    ASSERT_EQ(second.size(), first.size());
    const int w = int(first.size() / 472);
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), std::ptrdiff_t(first.size())) << "something drawn";
    EXPECT_EQ(apart(first, second, w), 0);
    EXPECT_EQ(apart(second, first, w), 0);
}

TEST_F(Open, RasterAreasAndLinesConvertedAndGivenBack)
{
    const struct {
        bool line;
        const char* question;
        uint8_t kind;
    } cases[] = {{false, "Do you want to convert the raster area frame to a vector frame?", RK_RAF},
                 {true, "Do you want to convert the line frame to a vector frame?", RK_LIF}};
    for (const auto& c : cases) {
        const int32_t f = c.line ? line_frame() : raster_frame();
        const std::string head = bytes(f);
        const int32_t data = vxt::data_of(f);
        answers = {1};
        ASSERT_EQ(vec::CreateVectWindow(), 1) << c.question;
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{c.question});
        EXPECT_EQ(c.line ? vec::lifConv : vec::rasConv, 1);
        EXPECT_NE(vxt::data_of(f), data);

        // The close box, No: the frame as it was, marked to be drawn again.
        answers = {2};
        SendMessageA(editor(), WM_CLOSE, 0, 0);
        EXPECT_EQ(alerts_shown().size(), 1u);
        EXPECT_FALSE(open_now());
        EXPECT_EQ(vxt::data_of(f), data);
        std::string now = bytes(f);
        now[3] = char(now[3] & ~0x20);
        EXPECT_EQ(now, head) << c.question;
        uint8_t type = 0, stype = 0;
        int32_t hdat = 0;
        ASSERT_EQ(dom_frtype(f, &type, &stype, &hdat), 0);
        EXPECT_EQ(type, c.kind);
        vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    }
}

TEST_F(Open, TheCloseBoxCancelledStaysOpen)
{
    vector_frame(200000, 200000, 800000, 400000, object({0, 0, 0, 1, 16384, 16384, 15}) + kEnd);
    ASSERT_EQ(vec::CreateVectWindow(), 1);
    answers = {3};
    SendMessageA(editor(), WM_CLOSE, 0, 0);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{
                                  "The vector image has been changed. Do you want to save the changes to the selected frame?"});
    EXPECT_TRUE(open_now());
    answers = {1};
    SendMessageA(editor(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(open_now());
}

TEST_F(Open, NothingToOpen)
{
    // A raster area whose conversion is declined.
    const int32_t f = raster_frame();
    const std::string head = bytes(f);
    answers = {2};
    EXPECT_EQ(vec::CreateVectWindow(), 0);
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{"Do you want to convert the raster area frame to a vector frame?",
                                                        "Select one frame for this operation."}));
    EXPECT_FALSE(open_now());
    EXPECT_EQ(bytes(f), head);
}

TEST_F(Open, ATurnedRasterAreaOrLineOpensTurned)
{
    // The page extent of the first object's points in the editor, and the editor closed with No.
    auto opened = [&](int32_t f, int16_t angle) {
        vxt::edit<FRH>(f, [&](FRH& h) { h.angle = angle; });
        answers = {1};
        EXPECT_EQ(vec::CreateVectWindow(), 1);
        EXPECT_EQ(vec::sob.svohsize, 0);
        // The box closed round the points, as the turn leaves it.
        vec::select_all_objects();
        vec::RotateObject(0.0, 108);
        vec::deselect_all_objects();
        VOH v;
        std::memcpy(&v, vec::obj_at(0), sizeof v);
        const std::pair<double, double> size{double(v.width) * vec::tmpfrh.width / 16384,
                                             double(v.height) * vec::tmpfrh.height / 16384};
        answers = {2};
        SendMessageA(editor(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(open_now());
        return size;
    };
    for (bool line : {false, true}) {
        const int32_t f = line ? line_frame() : raster_frame();
        const auto upright = opened(f, 0);
        // A quarter turn goes into the objects: their page extents swap.
        const auto turned = opened(f, 9000);
        EXPECT_NEAR(turned.first, upright.second, 200) << line;
        EXPECT_NEAR(turned.second, upright.first, 200) << line;
        // Closed with No: the frame given back turned.
        FRH h{};
        EXPECT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        EXPECT_EQ(h.angle, 9000);
        vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    }
}

TEST_F(Open, SeveralFramesSelected)
{
    vector_frame(0, 0, 100000, 100000, kEnd);
    vector_frame(200000, 0, 100000, 100000, kEnd);
    EXPECT_EQ(vec::CreateVectWindow(), 0);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"Only one frame can be edited at a time."});
    EXPECT_FALSE(open_now());
}

// The objects of a drawing of the own vector file whose paths run to their records' ends, as the
// file's importer reads them.
std::string imported_open_paths()
{
    const Bytes file = vvgfix::open_paths();
    VvgDrawing d;
    int16_t alert = 0;
    EXPECT_EQ(vvg_read(file.data(), file.size(), "VELMORA", {}, d, &alert), 0);
    return std::string(d.objects.begin(), d.objects.end());
}

// Such a drawing opens with its objects intact, each path given its end word; the editor writes
// them back so, and page output draws the frame the same before and after (before, the paths end
// at their records' ends too: no curve drawn from the header of the record after a line).
TEST_F(Open, PathsRunningToTheirRecordsEndOpenEnded)
{
    const std::string objects = imported_open_paths();
    ASSERT_GT(objects.size(), 2u);
    const int32_t f = vector_frame(100000, 100000, 400000, 400000, objects);
    const std::vector<uint8_t> first = drawn(f);
    ASSERT_EQ(vec::CreateVectWindow(), 1);
    EXPECT_TRUE(open_now());
    EXPECT_TRUE(alerts_shown().empty());
    const std::string now(reinterpret_cast<const char*>(vec::pVvg), vec::size_path);
    const Bytes block = vecrec::bytes(now);
    int records = 0;
    check_list(block, 0, block.size(), &records);
    EXPECT_EQ(records, 5);
    // The four paths: the first, the group's two members, the last.
    auto paths = [](const Bytes& b) {
        const size_t g = nxtoff(b, 0), m1 = g + 32;
        return std::array<size_t, 4>{0, m1, m1 + nxtoff(b, m1), g + nxtoff(b, g)};
    };
    const std::array<size_t, 4> was = paths(vecrec::bytes(objects)), is = paths(block);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        VOH a, b;
        std::memcpy(&a, objects.data() + was[k], sizeof a);
        std::memcpy(&b, now.data() + is[k], sizeof b);
        EXPECT_EQ((std::array<int, 5>{a.type, a.xpos, a.ypos, a.width, a.height}),
                  (std::array<int, 5>{b.type, b.xpos, b.ypos, b.width, b.height}));
        EXPECT_EQ(std::memcmp(&a.ardef, &b.ardef, 12), 0) << "colours and line";
        Words path = a.type == 2 ? vvgfix::kOpenCurve : vvgfix::kOpenLine;
        EXPECT_EQ(now.substr(is[k] + sizeof(VOH), 2 * path.size()), raw(path));
        path.push_back(15);
        EXPECT_EQ(now.substr(is[k] + sizeof(VOH), 2 * path.size()), raw(path)) << "ended";
    }
    ASSERT_EQ(vec::close_editor(), 0);
    EXPECT_EQ(bytes(vxt::data_of(f), sizeof(OGR)), now);
    const std::vector<uint8_t> second = drawn(f);
    const int w = int(first.size() / 472);
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), std::ptrdiff_t(first.size())) << "something drawn";
    EXPECT_EQ(apart(first, second, w), 0);
    EXPECT_EQ(apart(second, first, w), 0);
}

TEST_F(Open, DamagedObjectsRefused)
{
    std::string damaged = object({0, 0, 0, 1, 5, 5, 15});
    const uint32_t beyond = 4000;
    std::memcpy(damaged.data() + offsetof(VOH, nxtoff), &beyond, 4);
    const int32_t f = vector_frame(0, 0, 100000, 100000, damaged + kEnd);
    const std::string kept = bytes(vxt::data_of(f));
    EXPECT_EQ(vec::CreateVectWindow(), -1);
    EXPECT_EQ(alerts_shown().size(), 1u) << "reported";
    EXPECT_FALSE(open_now());
    EXPECT_EQ(bytes(vxt::data_of(f)), kept);
}

TEST_F(Open, RefusedMemoryChangesNothing)
{
    static int allocations, refuse_at;
    for (refuse_at = 1;; ++refuse_at) {
        const int32_t f = raster_frame();
        const std::string head = bytes(f);
        const int32_t data = vxt::data_of(f);
        const int32_t live = vxk_seam::live_blocks();
        answers = {1};
        allocations = 0;
        vxk_seam::set_alloc_fault([] { return ++allocations == refuse_at; });
        const int32_t r = vec::CreateVectWindow();
        vxk_seam::set_alloc_fault(nullptr);
        alerts_shown();
        if (r == 1)
            break;
        // Refused while asking or searching nothing opens; later the opening fails.
        EXPECT_LE(r, 0) << refuse_at;
        EXPECT_FALSE(open_now()) << refuse_at;
        std::string now = bytes(f);
        now[3] = char(now[3] & ~0x20);
        EXPECT_EQ(now, head) << refuse_at;
        EXPECT_EQ(vxt::data_of(f), data) << refuse_at;
        EXPECT_EQ(vxk_seam::live_blocks(), live) << refuse_at;
        // Each try leaves its frame selected: the next one is alone again.
        vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
        ASSERT_LT(refuse_at, 60);
    }
    EXPECT_GT(refuse_at, 3);
}

}  // namespace
