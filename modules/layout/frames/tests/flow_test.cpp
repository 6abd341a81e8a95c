// Text flowing around frames: the outline built from the frames selected besides a text frame,
// byte by byte, the lines the formatter sets beside it, the outline shown and removed, and the
// flow offset.

#include <cstring>
#include <string>
#include <vector>

#include "chaindesk.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/output.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/vector.h"

namespace {

using frtest::TextFrames;
using Alerts = std::vector<std::string>;

// A closed square as path words: code 0 starts at (0, 0), four codes 1 lead through the corners
// and back, 15 ends it. Coordinates run from 0 to 16384, the scale the boxes in the cases below
// use too.
const int16_t kRect[16] = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
// The two differ only in the second field, where 2 stands for no colour; the raster area case with
// line_spec 2 relies on the same value.
constexpr RDEF kBlack{0, 0, 0, 0, 0}, kNone{0, 2, 0, 0, 0};

std::string raw(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// A path's words up to its end code.
std::string path_bytes(const int16_t* p)
{
    // Codes 0 and 1 take three words (code, x, y), codes 2 to 4 take seven, and any other value
    // ends the path. For kRect n goes 0, 3, 6, 9, 12, 15, and the end code at 15 is included,
    // which gives 32 bytes.
    size_t n = 0;
    while (p[n] >= 0 && p[n] <= 4)
        n += p[n] <= 1 ? 3 : 7;
    return raw(p, 2 * (n + 1));
}

std::string shape(int16_t type, int16_t x, int16_t y, uint16_t w, uint16_t h, RDEF area, RDEF line, LDEF ldef,
                  const std::string& path)
{
    // Zeroed first, because the record is compared as raw bytes: a field left unset here must be 0
    // in the built outline as well.
    VOH v{};
    v.type = type;
    // Counts the header and its path together, so it leads from this object to the one after it.
    v.nxtoff = uint32_t(sizeof v + path.size());
    v.xpos = x;
    v.ypos = y;
    v.width = w;
    v.height = h;
    v.ardef = area;
    v.lrdef = line;
    v.ldef = ldef;
    return raw(&v, sizeof v) + path;
}

std::string rect(int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t lw = 0)
{
    LDEF d{};
    d.width = lw;
    return shape(4, x, y, w, h, kBlack, kNone, d, path_bytes(kRect));
}

// The outline from its box on, as the text frame's flow group holds it.
std::string group(uint32_t w, uint32_t h, const std::string& objects)
{
    // The box's width and height followed by two zero words. The length of the end code "\xff\0"
    // is given explicitly, since a plain C string would stop before its zero byte.
    const uint32_t head[4] = {w, h, 0, 0};
    return raw(head, sizeof head) + objects + std::string("\xff\0", 2);
}

// Drives the flow items of box 8 as a user does, then reads the result back from the text frame's
// record and from its flow group.
class Flow : public TextFrames {
protected:
    // The outline of text frame t built from the frames others with flow item `item`.
    void build(int32_t t, const std::vector<int32_t>& others, int item)
    {
        // The item is pressed twice: first with only the text frame selected, then with only the
        // frames to flow around. With an empty list the second press finds nothing selected, which
        // is the case that raises the alert.
        only(t);
        click(8, item);
        deselect_all();
        for (int32_t f : others)
            select(f);
        click(8, item);
    }
    // Reads the record anew at each call, because clicks change it and a kept copy would show the
    // state before them.
    static FTX ftx(int32_t t) { return vxt::read_rec<FTX>(vxt::data_of(t)); }
    static std::string outline(int32_t t)
    {
        // A frame without an outline gives a text no real group can equal, so a missing outline
        // fails the comparison readably. The group's general header is left out, so the bytes
        // begin with the box, as group() builds them.
        const int32_t h = ftx(t).flowpoly;
        if (!h)
            return "<none>";
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::string s(size - sizeof(GSH), '\0');
        EXPECT_EQ(emm_get(h, sizeof(GSH), uint32_t(s.size()), s.data()), 0);
        return s;
    }
    template <class T, class F>
    static void edit_data(int32_t f, F change)
    {
        vxt::edit<T>(vxt::data_of(f), change);
    }
    // Words appended to frame f's text, as many as it holds.
    static void fill(int32_t f)
    {
        std::string add;
        for (int i = 0; i < 120; ++i)
            add += "word ";
        const int32_t htxt = ftx(f).text;
        uint32_t size = 0, off = 0;
        ASSERT_EQ(txt_info(htxt, &size, &off), 0);
        ASSERT_GE(emm_ins(htxt, off + size, uint32_t(add.size()), nullptr), 0);
        ASSERT_EQ(emm_put(htxt, off + size, uint32_t(add.size()), add.data()), 0);
    }
    // The lines of frame f as the formatter sets them: their boxes in the frame.
    static std::vector<CLR> lines(int32_t f)
    {
        EXPECT_GE(tfm_format(nullptr, f, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        const int32_t hlds = ftx(f).lds;
        uint32_t size = 0;
        EXPECT_EQ(emm_size(hlds, &size), 0);
        std::vector<CLR> v;
        for (uint32_t off = sizeof(LDS); off + sizeof(LDSD) <= size;) {
            LDSD d{};
            EXPECT_EQ(emm_get(hlds, off, sizeof d, &d), 0);
            if (d.offset < sizeof d)
                break;
            v.push_back(d.lsize);
            off += d.offset;
        }
        return v;
    }
};

TEST_F(Flow, OutlinesByteByByte)
{
    // 10 mm = 100000 base units; a text frame of 30 x 20 mm at (10, 10) mm.
    struct Case {
        const char* what;
        int item;
        std::function<std::vector<int32_t>()> frames;
        int32_t flowx;
        std::string want;
    };
    // The line spec goes into the line colour's second field: 0 draws the line, 2 leaves it
    // without colour. The 200 in the area colour must reappear unchanged in the outline object.
    const auto raster_area = [this](uint32_t lw, uint8_t line_spec) {
        const int32_t a = frame(150000, 150000, 100000, 100000, RK_RAF);
        edit_data<RAF>(a, [&](RAF& r) {
            r.ratype = 0;
            r.lwidth = lw;
            r.lrast = RDEF{0, line_spec, 0, 0, 0};
            r.arast = RDEF{0, 0, 200, 0, 0};
        });
        return std::vector<int32_t>{a};
    };
    LDEF area_line{};
    area_line.ftype = 1;
    area_line.ljoin = 1;
    // Line widths are scaled by the root of the outline's area: sqrt(300000 * 200000) is about
    // 244948, and 20000 * 16384 / 244948 rounds to 1338.
    area_line.width = 1338;  // 2 mm of the outline's 244948 (the root of its area)
    LDEF no_line = area_line;
    no_line.width = 0;
    LDEF sub_line{};
    sub_line.width = 1;
    // Both area cases expect this one path for the full 100000 square; the inset for the line
    // changes only the object's box.
    const std::string area_path = path_bytes(pgo_rpath(0, 100000, 100000, 0, 0));
    // Each box is the frame's place in the union of all frames, scaled to 16384. In the first case
    // the union is 400000 x 300000 and the picture lies 200000 right and 100000 down, so x = 8192
    // and y = 100000 * 16384 / 300000 = 5461. flowx is the union's left edge relative to the text
    // frame: a picture starting at 50000 beside text at 100000 gives -50000.
    const Case cases[] = {
        {"a picture reaching out: the union of both boxes", 10,
         [this] { return std::vector<int32_t>{frame(300000, 200000, 200000, 200000, RK_BMH)}; }, 0,
         group(400000, 300000, rect(8192, 5461, 8192, 10923))},
        {"flow to the right, the frame on the union's left edge: a block of no width", 12,
         [this] { return std::vector<int32_t>{frame(50000, 150000, 100000, 100000, RK_BMH)}; }, -50000,
         group(350000, 200000, rect(0, 4096, 4681, 8192) + rect(0, 4096, 0, 8192))},
        {"flow to the left, the frame on the union's left edge: no block", 13,
         [this] { return std::vector<int32_t>{frame(50000, 150000, 100000, 100000, RK_BMH)}; }, -50000,
         group(350000, 200000, rect(0, 4096, 4681, 8192))},
        {"flow to the left: a block to the union's right edge", 13,
         [this] { return std::vector<int32_t>{frame(150000, 150000, 100000, 100000, RK_BMH)}; }, 0,
         group(300000, 200000, rect(2731, 4096, 5461, 8192) + rect(8192, 4096, 8192, 8192))},
        {"a raster area with a 2 mm line: its box 1 mm inside", 10, [&] { return raster_area(20000, 0); }, 0,
         group(300000, 200000,
               shape(4, 3277, 4915, 4369, 6554, RDEF{0, 0, 200, 0, 0}, kBlack, area_line, area_path))},
        {"a raster area without line colour: its whole box", 10, [&] { return raster_area(20000, 2); }, 0,
         group(300000, 200000,
               shape(4, 2731, 4096, 5461, 8192, RDEF{0, 0, 200, 0, 0}, kNone, no_line, area_path))},
        {"a vector frame's sub-frame object: a black rectangle of its box", 10,
         [this] {
             // The object covers 8192 of 16384, half the vector frame, so 50000 each way. In the
             // 300000 x 200000 union that becomes 2731 x 4096, at x = 100000 * 16384 / 300000 =
             // 5461.
             const int32_t v = frame(200000, 150000, 100000, 100000, RK_OGR);
             const int32_t hogr = vxt::data_of(v);
             uint32_t n = 0;
             EXPECT_GE(dsm_alink(vxt::make_frame(0, 0, 0, 10, 10, 0), hogr, &n), 0);
             GVOH g{};
             g.type = VO_SUBOBJECT;
             g.nxtoff = sizeof g;
             g.width = g.height = 8192;
             const std::string objects = raw(&g, sizeof g) + std::string("\xff\0", 2);
             const uint32_t at = sizeof(OGR) + 8;
             // The block is sized to end right behind the end code, so no stray bytes follow the
             // object list.
             EXPECT_GE(emm_resz(hogr, uint32_t(at + objects.size()), nullptr), 0);
             EXPECT_EQ(emm_put(hogr, at, uint32_t(objects.size()), objects.data()), 0);
             return std::vector<int32_t>{v};
         },
         0, group(300000, 200000, shape(2, 5461, 4096, 2731, 4096, kBlack, kNone, sub_line, path_bytes(kRect)))},
    };
    for (const Case& c : cases) {
        // The text frame is made before c.frames() runs, so the frames to flow around come later
        // on the page.
        const int32_t t = text_at(10, 10);
        build(t, c.frames(), c.item);
        EXPECT_EQ(outline(t), c.want) << c.what;
        EXPECT_EQ(ftx(t).flowx, c.flowx) << c.what;
        EXPECT_EQ(ftx(t).flowy, 0) << c.what;
        EXPECT_TRUE(alerts_shown().empty()) << c.what;
        for (int32_t f : frames_of(page_sub()))
            vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat |= FRH_SELECTED; });
        click(0, 20);  // all deleted for the next case
        // Reading the alerts also empties the record, so one raised by the deletion is not counted
        // against the next case.
        alerts_shown();
    }
}

TEST_F(Flow, LineBandsKeepClearOfTheOutline)
{
    const int32_t t = text_at(10, 10);
    // A picture over the right half of the frame's middle third.
    build(t, {frame(250000, 170000, 200000, 60000, RK_BMH)}, 10);
    EXPECT_TRUE(alerts_shown().empty());
    const FTX x = ftx(t);
    const OGR og = vxt::read_rec<OGR>(x.flowpoly);
    // The free runs the formatter is given for a line band, as it asks for them.
    TFLOW tf{};
    // hftx takes the outline's handle here, not the text frame's data.
    tf.hfrh = t;
    tf.hftx = x.flowpoly;
    tf.xpos = x.flowx;
    tf.ypos = x.flowy;
    // The outline's box is the union, 350000 wide, while fwidth is the text frame's own 300000;
    // the picture reaches 50000 past the frame.
    tf.width = int32_t(og.bestw);
    tf.height = int32_t(og.besth);
    tf.fwidth = 300000;
    tf.fheight = 200000;
    auto runs = [&](int32_t top, uint32_t h) {
        // The same tf serves every band, so its two buffers live on between calls and are released
        // once after the loop.
        tf.ln = CLR{0, top, 300000, h};
        EXPECT_EQ(pol_flow(&tf), 0);
        // Each free run is a pair of start and length, so noff runs fill twice as many values; a
        // negative count is read as none.
        std::vector<int32_t> v(2 * size_t(std::max(tf.noff, 0)));
        if (!v.empty()) {
            EXPECT_EQ(emm_get(tf.hoff, 0, uint32_t(v.size() * 4), v.data()), 0);
        }
        return v;
    };
    // In the text frame's coordinates the picture covers 70000 to 130000 down and starts at 150000
    // across. The band 60000 to 80000 only touches its upper part, yet must be narrowed like the
    // one fully beside it.
    const struct {
        int32_t top;
        uint32_t h;
        int32_t right;  // where the last free run ends at the most
    } bands[] = {{10000, 30000, 300000}, {80000, 30000, 150000}, {60000, 20000, 150000}, {150000, 30000, 300000}};
    for (const auto& b : bands) {
        const std::vector<int32_t> v = runs(b.top, b.h);
        ASSERT_FALSE(v.empty()) << b.top;
        // Start plus length of the last pair gives the right end of the last free run.
        const int32_t end = v[v.size() - 2] + v.back();
        // Within the contour scanner's grid of the outline's box.
        EXPECT_LE(end, b.right + 40) << b.top;
        // The lower bound matters as much as the upper: without it, a band cut too short would
        // pass. One step of the 350000 wide box is about 21 units, so 40 allows nearly two.
        EXPECT_GE(end, b.right - 40) << b.top << ": the free run reaches that far";
    }
    emm_rel(tf.hoff);
    emm_rel(tf.hdat);
}

TEST_F(Flow, NothingToFlowAroundKeepsTheOldOutline)
{
    const int32_t t = text_at(10, 10);
    build(t, {frame(150000, 150000, 50000, 50000, RK_BMH)}, 10);
    const std::string old = outline(t);
    // The refusal has to come before the old outline is given up, which is why the bytes are
    // compared and not just the handle.
    build(t, {}, 10);
    EXPECT_EQ(alerts_shown(), Alerts{"To define text flow, at least one frame must overlap the selected text frame."});
    EXPECT_EQ(outline(t), old);
}

TEST_F(Flow, DamagedVectorFrameKeepsTheOldOutline)
{
    const int32_t t = text_at(10, 10);
    build(t, {frame(150000, 150000, 50000, 50000, RK_BMH)}, 10);
    const std::string old = outline(t);
    // A vector frame whose object claims no size.
    const int32_t v = frame(200000, 150000, 100000, 100000, RK_OGR);
    // nxtoff stays 0, so a walk along the objects could not advance. The path is only its end code
    // 15, followed by the list's end code.
    VOH bad{};
    bad.type = 4;
    const std::string objects = raw(&bad, sizeof bad) + std::string("\x0f\0\xff\0", 4);
    const int32_t hogr = vxt::data_of(v);
    ASSERT_GE(emm_resz(hogr, uint32_t(sizeof(OGR) + objects.size()), nullptr), 0);
    ASSERT_EQ(emm_put(hogr, sizeof(OGR), uint32_t(objects.size()), objects.data()), 0);
    build(t, {v}, 10);
    EXPECT_EQ(alerts_shown().size(), 1u) << "refused and reported";
    EXPECT_EQ(outline(t), old);
}

TEST_F(Flow, ShownAsAVectorFrameAndRemoved)
{
    const int32_t t = text_at(10, 10), bare = text_at(50, 10);
    build(t, {frame(350000, 150000, 100000, 100000, RK_BMH)}, 10);
    const int32_t poly = ftx(t).flowpoly;
    ASSERT_NE(poly, 0);
    size_t before = frames_of(page_sub()).size();
    only(bare);
    click(8, 6);  // Show Text Flow on a frame without outline: nothing
    EXPECT_EQ(frames_of(page_sub()).size(), before);
    only(t);
    click(8, 6);
    const std::vector<int32_t> now = frames_of(page_sub());
    ASSERT_EQ(now.size(), before + 1);
    // Relies on the new frame being added at the end of the page's list.
    const int32_t shown_frame = now.back();
    const FRH f = vxt::frame(shown_frame);
    EXPECT_EQ(std::make_pair(f.xpos, f.ypos), std::make_pair(100000, 100000));
    // The union of text and picture, from 100000 to 450000 across, not the text frame's own
    // 300000.
    EXPECT_EQ(std::make_pair(f.width, f.height), std::make_pair(350000u, 200000u));
    EXPECT_TRUE(selected(shown_frame));
    EXPECT_FALSE(selected(t));
    // Setting bit 2 on both sides leaves that bit out of the comparison, so two references that
    // differ only there count as the same outline.
    EXPECT_EQ(vxt::data_of(shown_frame) | 2, poly | 2) << "one outline for both";

    only(t);
    click(8, 9);  // Delete Text Flow
    EXPECT_EQ(ftx(t).flowpoly, 0);
    // Deleting clears only the text frame's reference; the outline must live as long as the shown
    // frame still uses it.
    EXPECT_EQ(vxt::data_of(shown_frame) | 2, poly | 2) << "the shown frame keeps it";
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Flow, OffsetForTheFramesAndTheDefault)
{
    // A starting value that the dialog must replace.
    mm->flowoff = 5000;
    std::string unit;
    on_dialog = [&](HWND d) {
        unit = text_of(d, 3);
        SetDlgItemTextA(d, 2, "2");
        vxwin_dialog_press(d, 4);
    };
    click(8, 7);  // no text frame: the default only
    EXPECT_NE(mm->flowoff, 5000);
    // What an entry of 2 amounts to in the box's unit. Entering 4 later must give twice this, so
    // the test needs no knowledge of the unit's size.
    const int32_t byfont = mm->flowoff;
    EXPECT_FALSE(unit.empty());

    const int32_t t = text_at(10, 10, true);
    build(t, {frame(150000, 150000, 50000, 50000, RK_BMH)}, 10);
    only(t);
    on_dialog = [&](HWND d) {
        SetDlgItemTextA(d, 2, "4");
        vxwin_dialog_press(d, 4);
    };
    click(8, 7);
    EXPECT_EQ(ftx(t).flowoff, 2 * byfont);

    // Leaving through button 5 must keep the offset of the frame.
    on_dialog = [&](HWND d) { vxwin_dialog_press(d, 5); };
    click(8, 7);
    EXPECT_EQ(ftx(t).flowoff, 2 * byfont);
}

}  // namespace
