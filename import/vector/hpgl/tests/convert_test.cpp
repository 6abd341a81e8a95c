// HP-GL conversion on small plots: each object's box and path as the builder finished them, the
// tokenizer's edges, and the extent.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hpglconv.h"
#include "store/tests/fixture.h"
#include "vvgbuild.h"

namespace {

using Words = std::vector<int16_t>;

// Runs short plots through hpgl::convert, GetPictureSize and the tokenizer and compares exact
// numbers. The helper run feeds a string to convert and takes the packed object list apart into a
// header and path words for each object, which the conversion tests then check. The paths come
// from the builder itself, so its boxes and its rounding are part of the expected values. The last
// test reads a plot from the test data directory.
struct Obj {
    VOH head;
    Words path;  // up to and with its end word
};

struct Result {
    int32_t r = 0;
    std::vector<Obj> objs;
    hpgl::Drawing d;
};

// A colour's three channels.
std::array<int, 3> rgb(const RDEF& c) { return {c.red, c.green, c.blue}; }

// Without a table the pens keep their order, so pen 1 is black and pen 2 red. After a failure
// convert leaves the list empty, the walk does not start, and r alone tells what happened.
Result run(const std::string& plot, const hpgl::PenTable pens = nullptr)
{
    static const uint8_t kOrder[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Result x;
    hpgl::Source s{reinterpret_cast<const uint8_t*>(plot.data()), plot.size()};
    x.r = hpgl::convert(s, pens ? pens : kOrder, {}, x.d);
    const auto& b = x.d.objects;
    size_t off = 0;
    // nxtoff is the distance from one header to what follows the object, so the path is everything
    // between the header's end and that point.
    while (off + sizeof(VOH) <= b.size()) {
        Obj o;
        std::memcpy(&o.head, b.data() + off, sizeof o.head);
        for (size_t at = off + sizeof(VOH); at + 2 <= off + o.head.nxtoff + 2 && at + 2 <= b.size(); at += 2) {
            int16_t w;
            std::memcpy(&w, b.data() + at, 2);
            o.path.push_back(w);
            if (at + 2 == off + o.head.nxtoff)
                break;
        }
        x.objs.push_back(o);
        off += o.head.nxtoff;
        // The word behind an object is either the start of the next header or the end mark
        // VVG_LEND.
        int16_t t;
        std::memcpy(&t, b.data() + off, 2);
        if (t == VVG_LEND)
            break;
    }
    return x;
}

class Hpgl : public vxt::StoreTest {};

TEST_F(Hpgl, Plots)
{
    // The extent is 0..100 both ways: 0,0 lands at 0,16384 because y is flipped, 100,0 at
    // 16384,16384 and 100,100 at 16384,0. In the words, 0 opens a move, 1 a line, and 15 ends the
    // path.
    const Words square = {0, 0, 16384, 1, 16384, 16384, 1, 16384, 0, 15};
    // In the polygon row the extent is 30, so 10 becomes 5461 and its flipped y 10923. In the
    // raster row the count 5 swallows PD;;; and IN is the first command read. The 120 digits offer
    // no place between pairs to cut, so that token is refused and the square drawn before it
    // remains.
    const struct {
        const char* name;
        std::string plot;
        size_t objects;
        Words first;  // the first object's path, when given
    } cases[] = {
        {"a move and two lines", "IN;SP1;PU0,0;PD100,0,100,100;", 1, square},
        {"a printer-language prefix is skipped", "\x1b%0BIN;SP1;PU0,0;PD100,0,100,100;", 1, square},
        {"a PCL raster block is skipped by its count", std::string("\x1b*b5WPD;;;IN;PU0,0;PD100,0,100,100;"), 1, square},
        {"lower case and line ends", "in;\r\nsp1;pu0,0;\npd100,0,100,100;", 1, square},
        {"a first command other than IN still converts", "SP1;PU0,0;PD100,0,100,100;", 1, square},
        {"polygon mode keeps one object over lifted pens", "IN;PU0,0;PM0;PD10,0,10,10;PU20,20;PD30,20,30,30;PM2;", 1,
         {0, 0, 16384, 1, 5461, 16384, 1, 5461, 10923, 0, 10923, 5461, 1, 16384, 5461, 1, 16384, 0, 15}},
        {"pen lifts start new objects", "IN;PU0,0;PD10,0;PU20,20;PD30,30;", 2, {}},
        {"a token of 100 characters ends the drawing there",
         "IN;PU0,0;PD100,0,100,100;PD" + std::string(120, '1') + ";PU0,0;PD5,5;", 1, square},
        {"a blank after a semicolon ends the drawing", "IN; PU0,0;PD100,0,100,100;", 0, {}},
        {"a lone vertical line", "IN;PU50,0;PD50,100;", 1, {0, 0, 16384, 1, 0, 0, 15}},
        {"an arc before any line draws nothing", "IN;PU0,0;AA10,10,90;PD100,100;", 1, {}},
        {"positions beyond 16 bits", "IN;PU0,0;PD70000,0,70000,70000;", 1, square},
        {"a label's text is no command", "IN;PU0,0;LBPD9,9;ZZ\x03;PD100,0,100,100;", 1, square},
        {"a label ends at the terminator DT set", "IN;DT#;PU0,0;LBZZ\x03#PD100,0,100,100;", 1, square},
        {"a circle is an object of its own", "IN;PU50,50;CI50;PD100,100;", 2,
         {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 15, 0}},  // padded: another object follows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result x = run(c.plot);
        ASSERT_EQ(x.r, 0);
        ASSERT_EQ(x.objs.size(), c.objects);
        // An empty path means that the row checks the number of objects alone.
        if (!c.first.empty()) {
            EXPECT_EQ(x.objs[0].path, c.first);
        }
    }
}

TEST_F(Hpgl, PensLinesAndFills)
{
    const uint8_t pens[8] = {4, 1, 2, 3, 0, 5, 6, 7};  // pen 1 blue
    // Each PD after a lifted pen or a PM opens an object, which makes seven: three for the
    // colours, two for the line types and two polygons.
    const Result x = run("IN;SP1;PU0,0;PD10,10;SP9;PU;PD20,20;SP0;PU;PD0,20;"
                         "LT2;PU0,0;LT;LT99;PD5,5;LT3;PU0,0;LT;PU1,1;LT99;PD5,5;"
                         "LA1,4,2,4;FT;PM0;SP2;PD9,9;PM2;FP;PM0;PD1,1;PM2;EP;",
                         pens);
    ASSERT_EQ(x.r, 0);
    ASSERT_EQ(x.objs.size(), 7u);
    // SP1 takes pens[0], which is 4: blue.
    EXPECT_EQ(rgb(x.objs[0].head.lrdef), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(x.objs[0].head.ardef.spec, 2);  // outside polygon mode lines only
    EXPECT_EQ(x.objs[0].head.ldef.width, 10u);
    EXPECT_EQ(x.objs[0].head.ldef.ljoin, 1u);
    EXPECT_EQ(x.objs[0].head.ldef.ftype, 2u);
    EXPECT_EQ(x.objs[1].head.lrdef.spec, 0);  // a pen outside 1..8 is black
    EXPECT_EQ(rgb(x.objs[1].head.lrdef), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(x.objs[2].head.lrdef.spec, 2);  // SP0: no colour
    EXPECT_EQ(x.objs[3].head.ldef.lstyle, 4u);  // LT99 where LT was: the dashes back
    EXPECT_EQ(x.objs[4].head.ldef.lstyle, 0u);  // after a move it stays solid
    const VOH& filled = x.objs[5].head;
    // SP2 takes pens[1], which is 1: red. FP puts it on both the area and the line.
    EXPECT_EQ(rgb(filled.ardef), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(filled.lrdef), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(filled.ldef.ftype, 1u);
    // In LA1,4,2,4 the pair 1,4 sets the line ends and the pair 2,4 the join.
    EXPECT_EQ(filled.ldef.lstart, 1u);
    EXPECT_EQ(filled.ldef.ljoin, 2u);
    EXPECT_EQ(x.objs[6].head.ardef.spec, 2);  // a polygon edged only keeps no area
    // The extent 0..20 both ways: 20 plotter units of 1/40 mm.
    EXPECT_EQ(x.d.bestw, 5000u);
    EXPECT_EQ(x.d.besth, 5000u);
}

TEST_F(Hpgl, FailuresLeaveNoBuildOpen)
{
    // ZZ is in no table; the result is an error even though a line was drawn before it.
    EXPECT_EQ(run("IN;PU0,0;PD10,10;ZZ;PD20,20;").r, hpgl::kUnknown);
    // The next conversion opens its build again.
    EXPECT_EQ(run("IN;PU0,0;PD10,10;").r, 0);
    hpgl::Source s{reinterpret_cast<const uint8_t*>("IN;PD1,1;"), 9};
    hpgl::Drawing d;
    // The hook says yes at the first command, so the scan stops before a build is opened and the
    // pens are not read.
    EXPECT_EQ(hpgl::convert(s, std::array<uint8_t, 8>{}.data(), {nullptr, [] { return true; }}, d), hpgl::kAbort);
    // Opening a build by hand checks that none was left open, and vvg_rel closes it for the tests
    // that follow.
    EXPECT_EQ(vvg_alloc(), 0);
    vvg_rel();
}

TEST_F(Hpgl, Tokens)
{
    // An escape sequence's byte count never reaches past the buffer.
    const std::string esc = "\x1b*b999999WIN;";
    // The size leaves out IN;, so the buffer ends right after W: the count 999999 is cut to the 0
    // bytes left.
    hpgl::Source s{reinterpret_cast<const uint8_t*>(esc.data()), esc.size() - 3};
    char tok[hpgl::kTokenLen + 8];
    EXPECT_EQ(hpgl::get_next(s, tok, 0, {}), -1);
    EXPECT_EQ(s.pos, s.size);
    // The two commas in a row enclose no number, so the count is 4 and 40 is parameter 3.
    // Parameter 4 is missing and reads as 0.
    const std::string pa = "PA-10,+20.5 30,,40;";
    hpgl::Source p{reinterpret_cast<const uint8_t*>(pa.data()), pa.size()};
    ASSERT_EQ(hpgl::get_next(p, tok, 0, {}), 4);
    EXPECT_EQ(hpgl::get_num(tok, 0), -10);
    EXPECT_EQ(hpgl::get_fnum(tok, 1), 20.5);
    EXPECT_EQ(hpgl::get_num(tok, 2), 30);
    EXPECT_EQ(hpgl::get_num(tok, 3), 40);
    EXPECT_EQ(hpgl::get_num(tok, 4), 0);
    const struct {
        int32_t dx, dy;
        int16_t a;
    } angles[] = {{0, 5, 90}, {0, -5, 270}, {5, 0, 0}, {-5, 0, 180}, {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, -45}};
    for (const auto& a : angles)
        EXPECT_EQ(hpgl::find_angle(a.dx, a.dy), a.a) << a.dx << "," << a.dy;
}

TEST_F(Hpgl, ExtentScan)
{
    // In the second row PR moves from 10,10 to 15,15 and 20,20. In the third, centre 0,10 and
    // radius 10 give the box of the whole circle, although the arc covers 90 degrees. In the
    // fourth PS ends the scan, so the line to 1000,1000 has no effect. The last row has no point
    // and gives zeros.
    const struct {
        const char* plot;
        hpgl::Extent e;
    } cases[] = {
        {"IN;PU-5,3;PD10,20;", {-5, 3, 10, 20}},
        {"IN;PU10,10;PR5,5,5,5;", {10, 10, 20, 20}},
        {"IN;PU10,10;AA0,10,90;", {-10, 0, 10, 20}},
        {"IN;PS400,300;PD1000,1000;", {0, 0, 400, 300}},
        {"IN;", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plot);
        hpgl::Source s{reinterpret_cast<const uint8_t*>(c.plot), std::strlen(c.plot)};
        hpgl::Extent e;
        ASSERT_EQ(hpgl::GetPictureSize(s, e, {}), 0);
        // The interpreter reads on from this position, so the scan has to rewind.
        EXPECT_EQ(s.pos, 0u);
        EXPECT_EQ(e.minx, c.e.minx);
        EXPECT_EQ(e.miny, c.e.miny);
        EXPECT_EQ(e.maxx, c.e.maxx);
        EXPECT_EQ(e.maxy, c.e.maxy);
    }
}

}  // namespace

namespace {

TEST_F(Hpgl, APlotOfPlotutils)
{
    // Opened in binary so that line ends and control bytes arrive unchanged. If the file cannot be
    // opened the string is empty and the size checks below fail.
    std::ifstream in(std::string(VX_TEST_DATA_DIR) + "/graph.hpgl", std::ios::binary);
    const std::string plot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Result x = run(plot);
    ASSERT_EQ(x.r, 0);
    EXPECT_EQ(x.objs.size(), 2u);  // two polylines, edged only
    // 8000 plotter units of 250 base units make 2,000,000, which is 200 mm.
    EXPECT_EQ(x.d.bestw, 8000u * 250);
    EXPECT_EQ(x.d.besth, 7992u * 250);
}

}  // namespace
