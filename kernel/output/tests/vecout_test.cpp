// Vector objects drawn into 1-bit and 32-bit rasters and on device contexts, the choice of passes,
// the transforms folded into the output, and the free runs beside a flow contour.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../blitkern.h"
#include "../fills.h"
#include "../outint.h"
#include "../polygon.h"
#include "../../interact/tests/canvas.h"
#include "../rasterint.h"
#include "bitpicture.h"
#include "memraster.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace {

// The id under which the passes test registers its redirector. xmd_xfunc records for this id
// alone, so the two uses must agree.
constexpr int32_t kRecorder = 21;
// Filled by xmd_xfunc in call order. SetUp empties it, and the passes test empties it again before
// each draw, so there it holds the sub-functions of a single pol_draw.
std::vector<int> offered;  // sub-functions offered to the recording redirector

}  // namespace

// Stands outside the unnamed namespace so that it has external linkage and code beyond this test
// can call it. For the recorder each offer is noted and then declined with OUT_NOTTAKEN; another
// id gets an error and leaves no trace in the list.
int32_t xmd_xfunc(int32_t id, int16_t fnc, void*)
{
    if (id == kRecorder) {
        offered.push_back(fnc);
        return OUT_NOTTAKEN;
    }
    return -112;
}

namespace {

// The side of both raster kinds and of the device canvas, so one pair of coordinates means the
// same pixel in each and pictures can be compared point by point.
constexpr int kSize = 64;

// An output record together with the memory it draws into. o.pbase points into px, so a copied
// Raster would still draw into the first one's pixels; the tests hand it on by pointer or
// reference.
struct Raster {
    std::vector<uint8_t> px;
    ORD o{};
    // The element size picks the kind: 0 gives one bit a pixel, 3 gives four bytes a pixel. Each
    // raster starts as blank paper.
    Raster(uint8_t esize, uint32_t flags)
    {
        o.esize = esize;
        o.nplanes = 1;
        o.width = kSize;
        o.height = kSize;
        o.dpix = o.dpiy = 300000;
        o.flags = flags;
        o.mode = 4;
        o.docplane = -1;
        o.ioff = 0x7FFFFFFE;
        // Must follow the size fields and come before px is sized, because the row length in
        // bytes, o.swidth, is what the next line multiplies by the height.
        ord_swidth(&o);
        // Paper is all zero bits on 1 bit. In 32 bits every byte becomes 0xFF and the loop then
        // clears the first of each four, which reads back as 0xFFFFFF00, the white that ink()
        // knows.
        px.assign(size_t{o.swidth} * kSize, esize == 3 ? 0xFF : 0);
        if (esize == 3)
            for (size_t i = 0; i < px.size(); i += 4)
                px[i] = 0;
        // Taken after assign, which allocates the memory. Resizing px later would leave this
        // pointer dangling.
        o.pbase = px.data();
    }
    // Whether a pixel is painted. White counts as paper even when it was painted, so a test that
    // draws white has to compare the raw values instead.
    bool ink(int x, int y) const
    {
        // The leftmost pixel is the top bit of its byte: x = 10 looks at byte 1 with the mask 0x80
        // >> 2 = 0x20.
        if (o.esize == 0)
            return px[size_t(y) * o.swidth + size_t(x) / 8] & (0x80 >> (x % 8));
        uint32_t v;
        std::memcpy(&v, &px[size_t(y) * o.swidth + size_t(x) * 4], 4);
        // White is accepted with its spare byte at either end of the word.
        return v != 0xFFFFFF00u && v != 0x00FFFFFFu;
    }
};

// What varies between the drawn shapes. The defaults give a filled, unturned object in a box of 56
// pixels at 4,4, which leaves a margin of 4 in the raster; the path has to be supplied.
struct Object {
    std::vector<int16_t> path;
    uint32_t ftype = 4;
    uint32_t lwidth = 0;
    uint32_t lstart = 0, lend = 0, ljoin = 0, lstyle = 0;
    // Matrix entries are in units of 1/65536, so 0x10000 is 1 and this is the identity.
    int32_t tm[4] = {0x10000, 0, 0, 0x10000};
    CLR box{4, 4, 56, 56};
};

RDEF black() { return RDEF{0, 0, 0, 0, 0}; }
RDEF none() { return RDEF{0, 2, 0, 0, 0}; }

// Builds the drawing parameters for an object. The result points at the object's path, the output
// record and the clip without copying them, so all three must outlive the draw and the path must
// not be changed in between.
GOP gop_of(Object& ob, ORD* pord, CLR* clip)
{
    GOP g{};
    g.pord = pord;
    g.pclr = clip;
    g.pdat = ob.path.data();
    // Fill type 2 is stroked only and gets no area colour; types 3 and 4 are filled only and get
    // no line colour. Types 0 and 1 keep both.
    g.ardef = ob.ftype == 2 ? none() : black();
    g.lrdef = ob.ftype >= 3 ? none() : black();
    g.ldef.ftype = ob.ftype;
    g.ldef.lstart = ob.lstart;
    g.ldef.lend = ob.lend;
    g.ldef.ljoin = ob.ljoin;
    g.ldef.lstyle = ob.lstyle;
    g.lwidth = ob.lwidth;
    g.wrmode = RAS_WM_REPLACE;
    g.fr = ob.box;
    // With these measures the box is taken in pixels of the target, as the tests that look for ink
    // at the box's own coordinates rely on.
    g.mtypxy = g.mtypwh = -1;
    // Half of 16384 on both axes: the matrix acts about the middle of the box, so a turned shape
    // keeps its centre.
    g.xoff = g.yoff = 8192;
    std::memcpy(g.tm, ob.tm, sizeof g.tm);
    return g;
}

class VectorOutput : public ::testing::Test {
protected:
    // Memory comes first, since the later steps work on it, and the output scale is set before
    // ras_update is called. The ASSERT checks leave SetUp at the first failure, and the test body
    // is then not run.
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        // The scratch area is started on a member of the fixture because it has to last until
        // TearDown ends it.
        ofx::start_scratch(mem, 65536);
        set_pmpb()->pscale = 0;
        ASSERT_EQ(ras_update(), 0);
        offered.clear();
    }
    void TearDown() override
    {
        ofx::end_scratch();
        pol_llout(0, nullptr);
    }
    // A list colour hatched in black on white.
    RDEF hatched()
    {
        // The new list is made the current one in h_fstlst before the colour is entered in it, and
        // the returned colour refers to that entry. The checks are EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        int32_t list = 0;
        EXPECT_EQ(dsm_ocreate(RK_GSL, RK_FST, &list), 0);
        h_fstlst = list;
        NEWCOL c{};
        c.fg.rd = black();
        c.pattern = 5;
        c.bk.rd = RDEF{0, 0, 255, 255, 255};
        RDEF r{};
        EXPECT_EQ(dom_colfind(&c, "hatched", list, &r), 0);
        return r;
    }
    std::vector<uint8_t> mem;
};

// In these paths 0 moves to a point, 1 draws a line to one, 2 takes the three further points of a
// curve, 3 is an arc, and 99 ends the path. Coordinates run from 0 to 16384 across the box.
std::vector<int16_t> rect() { return {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 99}; }
// An arc gives its centre, its two radii and its start and end angle in degrees; here the full
// turn touches all four sides of the box.
std::vector<int16_t> ellipse() { return {3, 8192, 8192, 8192, 8192, 0, 360, 99}; }

// Looks up a test shape by name. Each caller passes a name that has a branch here; one without a
// branch would come back with an empty path, which has no end mark to stop at.
Object named(const std::string& n)
{
    Object o;
    if (n == "rectangle") {
        o.path = rect();
    } else if (n == "rounded") {
        // Quarter arcs of a fifth of the box at the corners.
        o.path = {3, 13107, 3277, 3277, 3277, 0, 90, 3, 3277, 3277, 3277, 3277, 90, 180,
                  3, 3277, 13107, 3277, 3277, 180, 270, 3, 13107, 13107, 3277, 3277, 270, 360, 99};
    } else if (n == "ellipse") {
        o.path = ellipse();
        // A box that is not square makes the two equal radii of the path come out as 28 and 18
        // pixels.
        o.box = CLR{4, 14, 56, 36};
    } else if (n == "bezier") {
        // Starts at the lower left, is pulled towards both upper corners and ends at the lower
        // right. Halfway along, the weights 1/8, 3/8, 3/8, 1/8 put y at 32768 / 8 = 4096, so the
        // arch rises to a quarter below the top of the box.
        o.path = {0, 0, 16384, 2, 0, 0, 16384, 0, 16384, 16384, 99};
    } else if (n == "star_evenodd" || n == "star_winding") {
        // The five lines cross each other and go round the middle twice. Even-odd filling, type 3,
        // leaves that middle empty, while winding, type 4, paints it.
        o.path = {0, 8192, 0, 1, 13000, 16384, 1, 0, 6000, 1, 16384, 6000, 1, 3400, 16384, 1, 8192, 0, 99};
        o.ftype = n == "star_evenodd" ? 3 : 4;
    } else if (n == "dashed_line") {
        o.path = {0, 0, 8192, 1, 6000, 2000, 1, 10000, 14000, 1, 16384, 8192, 99};
        o.ftype = 2;
        o.lwidth = 5;
        o.lstart = 1;
        o.lend = 2;
        o.lstyle = 4;
        // A margin of 8 leaves room for the width of the pen, which reaches beyond the path.
        o.box = CLR{8, 8, 48, 48};
    } else if (n == "join_bevel" || n == "join_miter" || n == "join_round") {
        // A sharp bend, where the joins differ most.
        o.path = {0, 0, 14000, 1, 8192, 2000, 1, 16384, 14000, 99};
        o.ftype = 2;
        o.lwidth = 9;
        o.ljoin = n == "join_bevel" ? 0 : n == "join_miter" ? 1 : 2;
        // The bend lies at y = 8 + 2000 * 48 / 16384, about 14. A mitred pen of 9 reaches about 8
        // pixels above it, so the tip still falls inside the raster and is compared whole.
        o.box = CLR{8, 8, 48, 48};
    } else if (n == "turned_ellipse") {
        o.path = ellipse();
        // The box is centred on 32,32. Turned by 45 degrees, the half axes 28 and 12 reach about
        // 21.5 pixels each way, so nothing is cut off at the raster's border.
        o.box = CLR{4, 20, 56, 24};
        o.tm[0] = 46341;  // 45 degrees
        o.tm[1] = -46341;
        o.tm[2] = 46341;
        o.tm[3] = 46341;
    }
    return o;
}

// Each name is both a branch of named() and the ending of a reference picture's file name, so a
// new shape needs all three.
const char* const kShapes[] = {"rectangle",   "rounded",    "ellipse",    "bezier",     "star_evenodd",  "star_winding",
                               "dashed_line", "join_bevel", "join_miter", "join_round", "turned_ellipse"};

// Draws the object into a 1-bit raster, compares it with data/vector_<name>.png, and checks that
// the masked road into a colour raster paints the same pixels.
void expect_shape(Object& ob, const std::string& name, const RDEF* area = nullptr)
{
    Raster bits(0, ORD_INVERTED), full(3, 0);
    CLR clip{0, 0, kSize, kSize};
    for (Raster* r : {&bits, &full}) {
        // Built afresh for each raster, since the parameters carry the pointer to the target.
        GOP g = gop_of(ob, &r->o, &clip);
        // A given colour replaces just the area colour; the line colour still follows from the
        // fill type.
        if (area)
            g.ardef = *area;
        ASSERT_EQ(pol_draw(&g), 0);
    }
    expect_bits_picture("vector_" + name, kSize, kSize, [&](int x, int y) { return bits.ink(x, y); });
    // Mismatches are counted and checked once, so a broken shape gives one failure with its extent
    // rather than one for each pixel.
    int differ = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differ += bits.ink(x, y) != full.ink(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(VectorOutput, ShapesIn1BitAnd32BitRasters)
{
    for (const char* n : kShapes) {
        SCOPED_TRACE(n);
        Object ob = named(n);
        expect_shape(ob, n);
    }
}

TEST_F(VectorOutput, ColoursReplaceJustTheirShapeIn32Bit)
{
    // Over a coloured ground a colour, paper white and black each cover exactly the pixels of the
    // shape in black on 1 bit, with the values they take over white, and leave the ground around.
    const uint32_t ground = 0x30609000u;
    const RDEF colours[] = {RDEF{0, 0, 200, 40, 90}, RDEF{0, 0, 255, 255, 255}, black()};
    for (const char* n : {"rectangle", "ellipse", "star_evenodd", "star_winding"})
        for (const RDEF& c : colours) {
            SCOPED_TRACE(std::string(n) + " colour " + std::to_string(c.red));
            Object ob = named(n);
            // Three drawings of one shape: the bits say which pixels belong to it, the raster on
            // white says what value they must take, and the coloured one is put to the test.
            Raster bits(0, ORD_INVERTED), white(3, 0), coloured(3, 0);
            for (size_t i = 0; i < coloured.px.size(); i += 4)
                std::memcpy(&coloured.px[i], &ground, 4);
            CLR clip{0, 0, kSize, kSize};
            for (Raster* r : {&bits, &white, &coloured}) {
                GOP g = gop_of(ob, &r->o, &clip);
                // The 1-bit raster stays black for every colour, because white there would leave
                // no mask to compare with.
                if (r != &bits)
                    g.ardef = c;
                ASSERT_EQ(pol_draw(&g), 0);
            }
            int wrong = 0, inside = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    uint32_t w, v;
                    std::memcpy(&w, &white.px[size_t(y) * white.o.swidth + size_t(x) * 4], 4);
                    std::memcpy(&v, &coloured.px[size_t(y) * coloured.o.swidth + size_t(x) * 4], 4);
                    const bool in = bits.px[size_t(y) * bits.o.swidth + size_t(x) / 8] & (0x80 >> (x % 8));
                    inside += in;
                    // Inside the shape the value over the ground must equal the value over white;
                    // outside it the ground must be untouched. This compares raw words because
                    // ink() would take painted white for paper.
                    wrong += in ? v != w : v != ground;
                }
            // An empty shape would pass the comparison below, so a fair number of covered pixels
            // is required as well.
            EXPECT_GT(inside, 400);
            EXPECT_EQ(wrong, 0);
        }
}

// A pixel that differs is on an edge when the other picture has its value within a pixel.
int off_edge(const std::function<bool(int, int)>& a, const std::function<bool(int, int)>& b)
{
    // Works for ink and paper alike: a pixel that differs is forgiven if the other picture has the
    // same value among its eight neighbours. An edge shifted by one pixel counts 0, a lone dot two
    // pixels away counts 1. The measure is one-sided, so the caller runs it both ways round.
    int bad = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (a(x, y) == b(x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    // Neighbours beyond the border do not count, and b is not asked for them.
                    near = u >= 0 && v >= 0 && u < kSize && v < kSize && b(u, v) == a(x, y);
                }
            bad += !near;
        }
    return bad;
}

TEST_F(VectorOutput, DeviceContextAgreesWithTheRasterOnEdges)
{
    vxt::Dib32 canvas(kSize, kSize);
    ASSERT_NE(canvas.dib, nullptr);
    HDC dc = canvas.dc;
    uint32_t* px = canvas.bits;
    // Pixels further than one from the other picture's edge. The filler paints a lone pixel where
    // a curve's lowest vertex lies on a pixel row, and GDI's widened pens leave a notch in the inner
    // corner of a sharp bend: both are two pixels from the other road's edge.
    struct Case {
        const char* name;
        int gdi_far, raster_far;  // pixels of the one picture beyond a pixel of the other's edge
    };
    const Case cases[] = {{"rectangle", 0, 0},   {"rounded", 0, 0},    {"ellipse", 0, 2},      {"bezier", 0, 0},
                          {"star_evenodd", 0, 0}, {"star_winding", 0, 0}, {"dashed_line", 0, 0}, {"join_bevel", 1, 0},
                          {"join_miter", 1, 0},  {"join_round", 1, 0}, {"turned_ellipse", 0, 1},
                          {"pattern", 0, 0}};
    const RDEF pattern = hatched();
    for (const Case& c : cases) {
        const char* n = c.name;
        SCOPED_TRACE(n);
        const bool patterned = std::string(n) == "pattern";
        Object ob = named(patterned ? "ellipse" : n);
        // Both records are set up alike, but only the first is read back from its own memory; the
        // second is pointed at the device context further down and its result is read from the
        // canvas.
        Raster full(3, 0), screen(3, 0);
        CLR clip{0, 0, kSize, kSize};
        GOP g = gop_of(ob, &full.o, &clip);
        if (patterned)
            g.ardef = pattern;
        ASSERT_EQ(pol_draw(&g), 0);
        // The canvas is shared by all the cases, so the previous shape has to be wiped first.
        std::fill(px, px + kSize * kSize, 0xFFFFFFu);
        // A device context in the record sends the output through GDI instead of into the raster
        // memory.
        screen.o._sys.hdc = dc;
        g = gop_of(ob, &screen.o, &clip);
        if (patterned)
            g.ardef = pattern;
        ASSERT_EQ(pol_draw(&g), 0);
        // GDI may hold drawing calls back in a batch. Without the flush the bitmap's memory could
        // be read before the shape is in it.
        GdiFlush();
        const auto ras = [&](int x, int y) { return full.ink(x, y); };
        // Only the three colour bytes are compared, since GDI gives the fourth no defined meaning.
        const auto gdi = [&](int x, int y) { return (px[y * kSize + x] & 0xFFFFFFu) != 0xFFFFFFu; };
        int inked = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                inked += gdi(x, y);
        // Guards against a device road that paints nothing.
        EXPECT_GT(inked, 40);
        if (!patterned) {
            EXPECT_EQ(off_edge(gdi, ras), c.gdi_far);
            EXPECT_EQ(off_edge(ras, gdi), c.raster_far);
            continue;
        }
        // A pattern's stripes end anywhere along the edge: away from the edge both roads lay the
        // pattern in the same phase.
        Raster plain(3, 0);
        // The same ellipse in plain black serves as the map of what lies inside, because the
        // pattern itself has white gaps.
        g = gop_of(ob, &plain.o, &clip);
        ASSERT_EQ(pol_draw(&g), 0);
        int inside_differ = 0;
        // Starting two pixels in keeps the 5 by 5 neighbourhood below within the raster. Only
        // pixels whose whole neighbourhood is black in the plain ellipse are compared.
        for (int y = 2; y < kSize - 2; ++y)
            for (int x = 2; x < kSize - 2; ++x) {
                bool inside = true;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        inside = inside && plain.ink(x + dx, y + dy);
                inside_differ += inside && ras(x, y) != gdi(x, y);
            }
        EXPECT_EQ(inside_differ, 0);
    }
}

TEST_F(VectorOutput, SolidFillsInto32BitMatchTheMaskedRoad)
{
    // Solid colours go straight from the filler into a 32-bit raster; what they paint must be what
    // the mask and its copy paint, in every write mode, under a clip that cuts the shapes.
    struct Case {
        int16_t wrmode;
        RDEF colour;
        CLR clip;
    };
    const Case cases[] = {
        {RAS_WM_REPLACE, RDEF{0, 0, 200, 40, 90}, CLR{0, 0, kSize, kSize}},
        {RAS_WM_REPLACE, black(), CLR{13, 9, 30, 41}},
        {RAS_WM_OR, RDEF{0, 0, 10, 250, 90}, CLR{0, 0, kSize, kSize}},
        {RAS_WM_OR, RDEF{0, 0, 10, 250, 90}, CLR{5, 30, 59, 20}},
        {RAS_WM_XOR, RDEF{0, 0, 90, 90, 90}, CLR{0, 0, kSize, kSize}},
        {RAS_WM_REPLACE, RDEF{0, 0, 255, 255, 255}, CLR{0, 0, kSize, kSize}},
    };
    const uint32_t ground = 0x30609000u;
    for (const Case& c : cases)
        for (const char* n : kShapes) {
            SCOPED_TRACE(std::string(n) + " mode " + std::to_string(c.wrmode) + " clip x " + std::to_string(c.clip.x));
            Raster fast(3, 0), general(3, 0);
            for (Raster* r : {&fast, &general}) {
                // Steps over two pixels at a time, so ground and white alternate and the OR and
                // XOR modes are tried on two different values underneath.
                for (size_t i = 0; i < r->px.size(); i += 8)
                    std::memcpy(&r->px[i], &ground, 4);
                Object ob = named(n);
                CLR clip = c.clip;
                GOP g = gop_of(ob, &r->o, &clip);
                // Only the area colour changes. The stroked shapes keep their black line, so for
                // them a case varies just the mode and the clip.
                g.ardef = c.colour;
                g.wrmode = c.wrmode;
                // A global switch, on for the first raster and off for the second. It is turned on
                // again before the result is asserted, because a failing ASSERT leaves the test at
                // once and would carry the setting into later tests.
                vxk_blit::fast_paths = r == &fast;
                const int32_t got = pol_draw(&g);
                vxk_blit::fast_paths = true;
                ASSERT_EQ(got, 0);
            }
            // Compares the whole memory, so the spare bytes and the pixels outside the clip must
            // agree too.
            EXPECT_EQ(fast.px, general.px);
        }
}

TEST_F(VectorOutput, PatternColourAreas)
{
    const RDEF h = hatched();
    Object ob = named("ellipse");
    expect_shape(ob, "pattern", &h);
}

// The expected lists show the pattern: an area pass offers 1 and then 3, a line pass 2 and then 3,
// the area before the line. A pass without a colour is left out. With GOP_ONEPASS, fill type 0
// with a line alone is offered as 1 instead of 2, while fill type 2 keeps its 2.
TEST_F(VectorOutput, PassesByFillTypeColoursAndOnePass)
{
    ASSERT_EQ(out_redirect(kRecorder, 0, nullptr, 1), 0);
    struct Case {
        uint32_t ftype;
        bool area, line, onepass;
        std::vector<int> want;
    };
    const Case cases[] = {
        {0, true, true, false, {1, 3, 2, 3}},  {1, true, true, false, {1, 3, 2, 3}}, {2, true, true, false, {2, 3}},
        {3, true, true, false, {1, 3}},        {4, true, true, false, {1, 3}},       {0, false, true, false, {2, 3}},
        {0, true, false, false, {1, 3}},       {0, false, true, true, {1, 3}},       {2, false, true, true, {2, 3}},
    };
    for (const Case& c : cases) {
        Object ob;
        ob.path = rect();
        Raster r(0, ORD_INVERTED);
        CLR clip{0, 0, kSize, kSize};
        GOP g = gop_of(ob, &r.o, &clip);
        // Set after gop_of, whose choice of colours by fill type is overridden here so that type
        // and colours vary independently.
        g.ldef.ftype = c.ftype;
        g.ardef = c.area ? black() : none();
        g.lrdef = c.line ? black() : none();
        g.flags = c.onepass ? GOP_ONEPASS : 0;
        offered.clear();
        ASSERT_EQ(pol_draw(&g), 0);
        EXPECT_EQ(offered, c.want) << "fill type " << c.ftype << " area " << c.area << " line " << c.line;
    }
    // Unregistered again so that later tests do not draw through the recorder.
    ASSERT_EQ(out_redirect(kRecorder, 0, nullptr, 0), 0);
}

// A quarter turn or a mirroring about the middle of the box maps the box onto itself, so it
// becomes mirror flags with tflag 0. The same quarter turn about a corner would move the box, and
// shears and 45 degree turns change its outline, so these keep the general transform. Mirroring
// left to right needs only xoff in the middle.
TEST_F(VectorOutput, MatricesFoldIntoMirrorsOrStayGeneral)
{
    struct Case {
        int32_t tm[4];
        int16_t xoff, yoff;
        uint16_t mirror;
        int16_t tflag;
    };
    const Case cases[] = {
        {{0, 0x10000, -0x10000, 0}, 8192, 8192, 5, 0},
        {{0, 0x10000, -0x10000, 0}, 0, 0, 0, 1},
        {{-0x10000, 0, 0, 0x10000}, 8192, 0, 2, 0},
        {{0x10000, 0, 0, 0x10000}, 0, 0, 0, 0},
        {{0x10000, 0x10000, 0, 0x10000}, 8192, 8192, 0, 1},
        {{46341, -46341, 46341, 46341}, 8192, 8192, 0, 1},
    };
    for (const Case& c : cases) {
        Object ob;
        ob.path = rect();
        std::memcpy(ob.tm, c.tm, sizeof ob.tm);
        Raster r(0, ORD_INVERTED);
        CLR clip{0, 0, kSize, kSize};
        GOP g = gop_of(ob, &r.o, &clip);
        g.xoff = c.xoff;
        g.yoff = c.yoff;
        int32_t h = 0;
        // Generates the polygon without drawing it. The handle belongs to the test, which reads
        // the header at its start, draws from it and then releases it.
        ASSERT_EQ(pol_gena(&g, &h), 0);
        PHD phd{};
        ASSERT_EQ(emm_get(h, 0, sizeof phd, &phd), 0);
        EXPECT_EQ(phd.mirror, c.mirror) << c.tm[0] << " " << c.tm[1];
        EXPECT_EQ(phd.tflag, c.tflag);
        // A kept polygon draws like a fresh one.
        EXPECT_EQ(pol_out(&g, h), 0);
        EXPECT_EQ(emm_rel(h), 0);
    }
}

TEST_F(VectorOutput, HairlinesOutlinesAndLimits)
{
    Object ob;
    ob.path = rect();
    ob.ftype = 2;
    Raster r(0, ORD_INVERTED);
    CLR clip{0, 0, kSize, kSize};
    struct Case {
        uint32_t lwidth, lstyle;
        int16_t fast;
    };
    // Only a solid line of width 0 or 1 takes the fast way; a line style or a wider pen rules it
    // out.
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{1, 1, 0}, Case{3, 0, 0}}) {
        ob.lwidth = c.lwidth;
        ob.lstyle = c.lstyle;
        GOP g = gop_of(ob, &r.o, &clip);
        int32_t h = 0;
        ASSERT_EQ(pol_genl(&g, &h), 0);
        PHD phd{};
        ASSERT_EQ(emm_get(h, 0, sizeof phd, &phd), 0);
        EXPECT_EQ(phd.fast, c.fast) << c.lwidth << "/" << c.lstyle;
        // Width 0 is kept as 1, the thinnest line there is.
        EXPECT_EQ(phd.lwidth, std::max<int32_t>(c.lwidth, 1));
        EXPECT_EQ(emm_rel(h), 0);
    }
    ob.ftype = 4;
    // 32000 is the widest box accepted and one more is refused, although the clip is just 64
    // pixels wide: the limit applies to the object, not to its visible part.
    ob.box = CLR{0, 0, 32001, 10};
    GOP g = gop_of(ob, &r.o, &clip);
    EXPECT_EQ(pol_draw(&g), POL_ETOOLARGE);
    // Changed in the parameters themselves, since they hold their own copy of the box.
    g.fr.w = 32000;
    EXPECT_EQ(pol_draw(&g), 0);
}

// Paths narrower than a pixel, as a plot's decimal point or a short stroke becomes at a small zoom:
// every road paints at least one pixel of them, and nothing outside their place, whether they are
// stroked with a hairline, a wider pen or filled.
TEST_F(VectorOutput, PathsWithinAPixelStayVisible)
{
    // A diamond touching the middle of each side, so at these sizes its corners fall within a
    // pixel or two of each other.
    const std::vector<int16_t> dot = {0, 8192, 0, 1, 16384, 8192, 1, 8192, 16384, 1, 0, 8192, 1, 8192, 0, 99};
    // A dot of a hundredth of its box, off its centre.
    const std::vector<int16_t> speck = {0, 4096, 4016, 1, 4176, 4096, 1, 4096, 4176, 1, 4016, 4096, 1, 4096, 4016, 99};
    const std::vector<int16_t> slant = {0, 0, 0, 1, 16384, 16384, 99};
    const std::vector<int16_t> across = {0, 0, 8192, 1, 16384, 8192, 99};
    const std::vector<int16_t> down = {0, 8192, 0, 1, 8192, 16384, 99};
    // Each within a pixel in boxes of 0, 1 and 2 pixels, the speck also in one of 30.
    const struct {
        const char* name;
        const std::vector<int16_t>* path;
        std::vector<uint32_t> sizes;
    } paths[] = {{"dot", &dot, {0, 1, 2}},    {"speck", &speck, {0, 2, 30}}, {"slant", &slant, {0, 1, 2}},
                 {"across", &across, {0, 1, 2}}, {"down", &down, {0, 1, 2}}};
    const struct {
        const char* name;
        uint32_t ftype, lwidth;
    } paints[] = {{"hairline", 2, 1}, {"pen of 3", 2, 3}, {"fill", 4, 0}};
    vxt::Dib32 canvas(kSize, kSize);
    ASSERT_NE(canvas.dib, nullptr);
    for (const auto& pa : paths)
        for (const auto& pt : paints)
            for (uint32_t size : pa.sizes)
                for (int road = 0; road < 3; ++road) {
                    SCOPED_TRACE(std::string(pa.name) + ", " + pt.name + ", " + std::to_string(size) + " pixels, " +
                                 (road == 0 ? "1 bit" : road == 1 ? "32 bit" : "device context"));
                    Object ob;
                    ob.path = *pa.path;
                    ob.ftype = pt.ftype;
                    ob.lwidth = pt.lwidth;
                    // In the box of 30 the speck's centre falls at 20 + 4096 * 30 / 16384 = 27.5
                    // across and 37.5 down, and it is 160 * 30 / 16384, about 0.3 pixels, wide.
                    ob.box = CLR{20, 30, size, size};
                    // Roads 1 and 2 both use a 32-bit record; the third differs by the device
                    // context set below, and its ink is read from the canvas.
                    Raster r(road == 0 ? 0 : 3, road == 0 ? ORD_INVERTED : 0);
                    std::fill(canvas.bits, canvas.bits + kSize * kSize, 0xFFFFFFu);
                    if (road == 2)
                        r.o._sys.hdc = canvas.dc;
                    CLR clip{0, 0, kSize, kSize};
                    GOP g = gop_of(ob, &r.o, &clip);
                    ASSERT_EQ(pol_draw(&g), 0);
                    GdiFlush();
                    // Around the speck's place for the box of 30.
                    const int x0 = size == 30 ? 27 : 20, y0 = size == 30 ? 37 : 30, side = size == 30 ? 0 : int(size);
                    // Half the pen and one pixel for rounding: 1 for the hairline and the fill, 2
                    // for the pen of 3.
                    const int reach = int(pt.lwidth) / 2 + 1;
                    int in = 0, out = 0;
                    for (int y = 0; y < kSize; ++y)
                        for (int x = 0; x < kSize; ++x) {
                            const bool ink = road == 2 ? (canvas.bits[y * kSize + x] & 0xFFFFFFu) != 0xFFFFFFu
                                                       : r.ink(x, y);
                            const bool near = x >= x0 - reach && x <= x0 + side + reach && y >= y0 - reach &&
                                              y <= y0 + side + reach;
                            (near ? in : out) += ink;
                        }
                    EXPECT_GE(in, 1);
                    EXPECT_EQ(out, 0);
                }
}

TEST(VectorTables, SineAndBezierWeights)
{
    // The first 91 entries are sines by whole degrees, with 16384 for 1, so 30 degrees gives 8192.
    EXPECT_EQ(sine_tab[30], 8192);
    EXPECT_EQ(sine_tab[90], 16384);
    // The curve weights follow directly, four to a step. Step 0 holds 1 and 0 for the first two
    // points. Entry 219 = 91 + 4 * 32 starts the step with weights 1/8 and 3/8, which is the
    // middle of the curve.
    EXPECT_EQ(sine_tab[91], 16384);
    EXPECT_EQ(sine_tab[92], 0);
    EXPECT_EQ(sine_tab[219], 2048);
    EXPECT_EQ(sine_tab[220], 6144);
}

// A flow contour record: a closed polygon of 16-bit points in units of 1/16384 of the object.
void add_record(int32_t hdat, const std::vector<int16_t>& pts)
{
    // Eight bytes of header, then 16-bit words: the number of points, the points and a closing 0.
    // Four points make 10 words and a record of 28 bytes.
    std::vector<uint8_t> rec(8);
    const uint16_t eor = 1;
    std::memcpy(rec.data() + 4, &eor, 2);
    std::vector<int16_t> words{static_cast<int16_t>(pts.size() / 2)};
    words.insert(words.end(), pts.begin(), pts.end());
    words.push_back(0);
    rec.insert(rec.end(), reinterpret_cast<uint8_t*>(words.data()),
               reinterpret_cast<uint8_t*>(words.data() + words.size()));
    rec.resize((rec.size() + 3) & ~size_t{3});
    const auto len = static_cast<uint32_t>(rec.size());
    // Written last, because the length includes the header and the padding.
    std::memcpy(rec.data(), &len, 4);
    uint32_t have = 0;
    ASSERT_EQ(emm_size(hdat, &have), 0);
    // The block grows by one record and the record is put at its former end, so earlier contours
    // stay. The new size is tested for not being negative rather than for 0.
    ASSERT_GE(emm_resz(hdat, have + len, nullptr), 0);
    ASSERT_EQ(emm_put(hdat, have, len, rec.data()), 0);
}

TEST_F(VectorOutput, FreeRunsBesideAFlowContour)
{
    // A circle of radius 4096 about the middle of an object as wide as its frame.
    std::vector<int16_t> circle;
    // 36 corners, from 4096 to 12288 across, which is 250 to 750 in a frame of 1000.
    for (int a = 0; a < 360; a += 10) {
        circle.push_back(static_cast<int16_t>(8192 + 4096 * std::cos(a * M_PI / 180)));
        circle.push_back(static_cast<int16_t>(8192 + 4096 * std::sin(a * M_PI / 180)));
    }
    TFLOW t{};
    t.width = t.fwidth = 1000;
    t.height = t.fheight = 1000;
    // Starts empty; add_record reads the current size to find where to append.
    ASSERT_EQ(emm_alloc(0, 0, &t.hdat, nullptr), 0);
    add_record(t.hdat, circle);
    struct Case {
        int32_t y, h;
        std::vector<int32_t> runs;
    };
    // A run is a start and a length. The upper band ends at 30, above the circle's top at 250, and
    // is free throughout. The middle band loses the circle's full width and keeps a run on either
    // side, 0 to 251 and 750 to 1000.
    const Case cases[] = {
        {10, 20, {0, 1000}},
        {490, 20, {0, 251, 750, 250}},
    };
    for (const Case& c : cases) {
        t.ln = CLR{0, c.y, 1000, static_cast<uint32_t>(c.h)};
        ASSERT_EQ(pol_flow(&t), 0);
        // noff counts runs, and each is two 32-bit numbers in the block hoff.
        std::vector<int32_t> runs(2 * static_cast<size_t>(t.noff));
        if (!runs.empty()) {
            ASSERT_EQ(emm_get(t.hoff, 0, static_cast<uint32_t>(runs.size() * 4), runs.data()), 0);
        }
        EXPECT_EQ(runs, c.runs) << "band at " << c.y;
    }
    // Covered from edge to edge: no run.
    add_record(t.hdat, {-10, 0, 16394, 0, 16394, 16384, -10, 16384});
    // The second contour was appended to the circle and reaches 10 units past both sides, so
    // rounding cannot leave a sliver free at the edges.
    t.ln = CLR{0, 490, 1000, 20};
    ASSERT_EQ(pol_flow(&t), 0);
    EXPECT_EQ(t.noff, 0);
    EXPECT_EQ(emm_rel(t.hdat), 0);
    // pol_flow leaves its runs in this block, and the caller releases it as well as the contours.
    EXPECT_EQ(emm_rel(t.hoff), 0);
}

}  // namespace
