// Windows metafiles from the test-side writer through parse_wmf on a document desk: shapes, the
// drawing window, fill types, the object table and save stack, the unsupported-elements question,
// damaged records, and text as glyph outlines with font replacement.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "metafile.h"
#include "output/tests/bitpicture.h"
#include "output/tests/memraster.h"
#include "runtime/tests/deskdoc.h"
#include "textdesk.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/vector.h"
#include "vxwin.h"
#include "vxwin/metafile.h"
#include "vxwin/testing.h"
#include "vxtest/emfwriter.h"
#include "vxtest/wmfwriter.h"

namespace {

using wmfw::colour;
using wmfw::Wmf;

// One parsed object of a vector group. The same leading bytes fill h for both kinds, while g and
// inner are filled just for a group (type 32) and path just for a path object, so tests can read
// h.type whichever kind it is.
struct Object {
    VOH h{};
    GVOH g{};
    std::vector<int16_t> path;
    std::vector<Object> inner;  // a group's objects
};

// Walks the objects by adding each header's nxtoff to the position until the end word 255, and
// calls itself for the body of a group with the group's length less its header. Fields are copied
// out with memcpy, so p needs no particular alignment.
std::vector<Object> objects_in(const uint8_t* p, uint32_t size)
{
    std::vector<Object> v;
    // Two bytes are enough to go on, because the end mark may stand where a whole header would no
    // longer fit.
    for (uint32_t at = 0; at + 2 <= size;) {
        int16_t type = 0;
        std::memcpy(&type, p + at, 2);
        if (type == 255)
            break;
        Object o;
        std::memcpy(&o.h, p + at, sizeof o.h);
        EXPECT_EQ(o.h.nxtoff % 4, 0u);
        // A length below the header would make the path size below wrap round, and one beyond the
        // remaining bytes would read past the block, so the walk stops here with what it has.
        if (o.h.nxtoff < sizeof(VOH) || o.h.nxtoff > size - at) {
            ADD_FAILURE() << "object length " << o.h.nxtoff;
            break;
        }
        if (type == 32) {
            std::memcpy(&o.g, p + at, sizeof o.g);
            o.inner = objects_in(p + at + sizeof o.g, o.h.nxtoff - uint32_t(sizeof o.g));
        } else {
            // The words of a path are what lies between the header and the next object, counted in
            // 16-bit units.
            o.path.resize((o.h.nxtoff - sizeof(VOH)) / 2);
            std::memcpy(o.path.data(), p + at + sizeof(VOH), o.path.size() * 2);
            // The word 15 ends a path, so a 0 after it can't be a coordinate. A tail of 0, 15, 0
            // becomes 0, 15, and tests can then compare paths without regard to their length being
            // odd or even.
            if (o.path.size() >= 2 && o.path.back() == 0 && o.path[o.path.size() - 2] == 15)
                o.path.pop_back();  // the padding to a multiple of 4
        }
        v.push_back(o);
        at += o.h.nxtoff;
    }
    return v;
}

// What one parse gave. When r is not 0, head stays zeroed and objs empty.
struct Result {
    int32_t r = 0;
    OGR head{};
    std::vector<Object> objs;
};

// Fixture with an open document, where each alert is answered with `answer` and its caption noted.
// parse() turns a metafile into a Result, choose() sets how the font dialog is answered, and
// exported() takes a metafile through a vector frame to the bytes of an enhanced metafile.
class Metafile : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        doc = open_doc();
        // The list is static and would otherwise still hold the captions of the test before.
        captions.clear();
        // The hook captures nothing, so what it touches has to be static, as captions is.
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
            captions.push_back(v.caption);
            return answer;
        });
    }

    Result parse(const Wmf& w)
    {
        std::vector<uint8_t> b = w.bytes();
        return parse(b);
    }
    // Runs parse_wmf, copies the group out and releases it before looking at the contents, so a
    // test can compare live block counts around the call. The block must be an OGR header, then
    // the objects, then four bytes that start with the end word 255.
    Result parse(std::vector<uint8_t>& b)
    {
        Result res;
        // A value to recognise: a failing parse must leave the caller's handle as it was, so -7
        // has to come back.
        int32_t h = -7;
        // The length goes over in 16-bit words, so 40 bytes are passed as 20.
        res.r = parse_wmf(b.data(), uint32_t(b.size() / 2), &h, XCLR{});
        if (res.r != 0) {
            EXPECT_EQ(h, -7);
            return res;
        }
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<uint8_t> all(size);
        EXPECT_EQ(emm_get(h, 0, size, all.data()), 0);
        emm_rel(h);
        std::memcpy(&res.head, all.data(), sizeof res.head);
        EXPECT_EQ(size % 4, 0u);
        res.objs = objects_in(all.data() + sizeof(OGR), size - uint32_t(sizeof(OGR)));
        int16_t end = 0;
        std::memcpy(&end, all.data() + size - 4, 2);
        EXPECT_EQ(end, 255);
        return res;
    }

    // "Choose Font" answered with the font named `pick` (Cancel when empty); the missing names it
    // showed are kept.
    void choose(std::string pick)
    {
        // pick is captured by value because the handler runs later, during the parse, and may run
        // several times.
        on_dialog = [this, pick](HWND dlg) {
            char caption[64] = "";
            GetWindowTextA(dlg, caption, sizeof caption);
            if (std::string(caption) != "Choose Font") {
                // A dialog other than the font question is cancelled and leaves no entry in
                // `asked`.
                vxwin_dialog_press(dlg, IDCANCEL);
                return;
            }
            asked.push_back(text_of(dlg, 102));
            italic_shown = shown(dlg, 10);
            if (pick.empty()) {
                vxwin_dialog_press(dlg, IDCANCEL);
                return;
            }
            HWND list = GetDlgItem(dlg, 100);
            // The search start of -1 makes the list box look from its first entry, and the exact
            // match keeps a longer name with the same beginning from being taken.
            const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(pick.c_str()));
            SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
            vxwin_dialog_press(dlg, IDOK);
        };
    }

    // The metafile's group in a vector frame of 100 x 50 mm, exported as an enhanced metafile
    // file; its bytes (none on failure).
    std::vector<uint8_t> exported(const Wmf& w)
    {
        // The group is parsed, put into the data block of a fresh frame and exported from there. A
        // failed parse gives an empty vector, which callers test before using the bytes.
        std::vector<uint8_t> all = w.bytes();
        int32_t hogr = 0;
        if (parse_wmf(all.data(), uint32_t(all.size() / 2), &hogr, XCLR{}) != 0)
            return {};
        uint32_t size = 0;
        EXPECT_EQ(emm_size(hogr, &size), 0);
        std::vector<uint8_t> group(size);
        EXPECT_EQ(emm_get(hogr, 0, size, group.data()), 0);
        emm_rel(hogr);
        // The sizes are in ten-thousandths of a millimetre: 1000000 by 500000 is 100 x 50 mm.
        const int32_t frame = vxt::make_frame(page_sub(), 100000, 200000, 1000000, 500000, RK_OGR);
        const int32_t data = vxt::data_of(frame);
        // The block has to grow to the group's full size before the copy. The copy then skips the
        // first sizeof(GSH) bytes on both sides, so the frame's data keeps the header it was made
        // with.
        EXPECT_GE(emm_resz(data, size, nullptr), 0);
        EXPECT_EQ(emm_put(data, sizeof(GSH), size - uint32_t(sizeof(GSH)), group.data() + sizeof(GSH)), 0);
        FRD fd{frame, RK_OGR, 1, data, 0, 0};
        // The process id in the name keeps test processes running at the same time from writing to
        // one file.
        const auto file = vxtest::scratch_root() / ("vx_export_" + std::to_string(getpid()) + ".emf");
        std::string name = file.string();
        std::vector<uint8_t> scratch;
        // `scratch` is a local that lives past end_scratch, so the buffer is still there for the
        // whole export.
        ofx::use_scratch(scratch, 1 << 20);
        const int32_t r = export_metafile(&fd, name.data());
        ofx::end_scratch();
        EXPECT_EQ(r, 0);
        // The export must not leave a file with this extra ending beside the finished one.
        EXPECT_FALSE(std::filesystem::exists(name + ".$$$"));
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> emf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(file);
        return emf;
    }

    int32_t doc = 0;
    std::vector<std::string> asked;
    // Starts as true, so a test that finds false knows that the dialog was shown and had control
    // 10 hidden.
    bool italic_shown = true;
    static inline std::vector<std::string> captions;
};

// The members not set here stay zero, which matters because bits() compares all four bytes.
RDEF rgb(uint8_t r, uint8_t g, uint8_t b)
{
    RDEF c{};
    c.red = r, c.green = g, c.blue = b;
    return c;
}
// A colour as one number, so that a single comparison covers its components and `spec` together.
uint32_t bits(RDEF c)
{
    uint32_t v = 0;
    std::memcpy(&v, &c, 4);
    return v;
}
// The "no colour" value that a null pen or null brush leaves in an object: spec 2 and the rest
// zero.
uint32_t none_bits()
{
    RDEF c{};
    c.spec = 2;
    return bits(c);
}

// 0x200 lies between the two accepted versions, so this shows that they are compared one by one
// and not as a range. Data of three words, too short for a metafile header, gets the same status,
// and neither failure may leave a memory block behind.
TEST_F(Metafile, OnlyVersions100And300AreRead)
{
    const int before = vxt::live_blocks();
    Wmf w;
    w.version = 0x200;
    w.rect(0, 0, 10, 10);
    EXPECT_EQ(parse(w).r, WMF_EVERSION);
    EXPECT_EQ(vxt::live_blocks(), before);
    std::vector<uint8_t> tiny(6, 0);
    EXPECT_EQ(parse(tiny).r, WMF_EVERSION);
    w.version = 0x100;
    EXPECT_EQ(parse(w).r, 0);
    EXPECT_EQ(vxt::live_blocks(), before);
}

// The window's 1000 x 500 units are stretched to 16384 on both axes, so the proportions survive
// only in bestw and besth, here a thousand times the extents.
TEST_F(Metafile, TheWindowMapsOntoTheWholeSpaceAndGivesTheNaturalSize)
{
    Wmf w;
    w.window(0, 0, 1000, 500).rect(0, 0, 1000, 500);
    const Result r = parse(w);
    ASSERT_EQ(r.r, 0);
    ASSERT_EQ(r.objs.size(), 1u);
    const VOH& h = r.objs[0].h;
    EXPECT_EQ(h.type, 4);
    EXPECT_EQ(h.xpos, 0);
    EXPECT_EQ(h.ypos, 0);
    EXPECT_EQ(h.width, 16384);
    EXPECT_EQ(h.height, 16384);
    EXPECT_EQ(r.head.bestw, 1000000u);
    EXPECT_EQ(r.head.besth, 500000u);
    EXPECT_EQ(r.head.nsub, 0u);
    // In a path, 0 x y starts a figure, 1 x y draws a line to a point and 15 ends the path. The
    // rectangle runs down its left side first and returns to its start.
    EXPECT_EQ(r.objs[0].path, (std::vector<int16_t>{0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15}));
    // Default brush white, pen black, join 1, even-odd.
    EXPECT_EQ(bits(h.ardef), bits(rgb(255, 255, 255)));
    EXPECT_EQ(bits(h.lrdef), bits(rgb(0, 0, 0)));
    EXPECT_EQ(h.ldef.ljoin, 1u);
    EXPECT_EQ(h.ldef.ftype, 0u);
}

// ftype joins two choices. With both pen and brush it is 0 for alternate and 1 for winding, with a
// brush alone 3 and 4, and with a line alone 2. A polyline gets 2 even with a brush selected,
// because it has no area.
TEST_F(Metafile, FillTypesFollowPenBrushAndFillMode)
{
    const std::vector<int16_t> tri{0, 0, 100, 0, 50, 100};
    struct Case {
        const char* name;
        int16_t pen_style, brush_style, mode;
        bool line;
        unsigned ftype;
    } cases[] = {
        {"null brush", 0, 1, 2, false, 2},
        {"null pen, winding", 5, 0, 2, false, 4},
        {"null pen, alternate", 5, 0, 1, false, 3},
        {"both, winding", 0, 0, 2, false, 1},
        {"both, alternate", 0, 0, 1, false, 0},
        {"polyline", 0, 0, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wmf w;
        // Created objects take the first free slot, so the pen is object 0 and the brush object 1,
        // which the two selects rely on.
        w.window(0, 0, 100, 100).pen(c.pen_style, 4, colour(255, 0, 0)).select(0).brush(c.brush_style, colour(0, 0, 255)).select(1);
        w.fillmode(c.mode);
        c.line ? w.polyline(tri) : w.polygon(tri);
        const Result r = parse(w);
        ASSERT_EQ(r.r, 0);
        ASSERT_EQ(r.objs.size(), 1u);
        EXPECT_EQ(r.objs[0].h.ldef.ftype, c.ftype);
        EXPECT_EQ(bits(r.objs[0].h.ardef), c.brush_style == 1 ? none_bits() : bits(rgb(0, 0, 255)));
        EXPECT_EQ(bits(r.objs[0].h.lrdef), c.pen_style == 5 ? none_bits() : bits(rgb(255, 0, 0)));
        // 16384 x 4 / sqrt(100 x 100) / 4, kept by a null pen too
        EXPECT_EQ(r.objs[0].h.ldef.width, 163u);
    }
    // Neither pen nor brush: nothing is drawn.
    Wmf w;
    w.window(0, 0, 100, 100).pen(5, 1, colour(0, 0, 0)).select(0).brush(1, colour(0, 0, 0)).select(1).polygon(tri);
    EXPECT_TRUE(parse(w).objs.empty());
}

// Five objects are expected from eight records, in drawing order. The two lineto records end up in
// a single object, placed before the ellipse because the ellipse finishes the pending line first.
TEST_F(Metafile, ShapesLinesAndWhatIsDropped)
{
    Wmf w;
    w.window(0, 0, 200, 100);
    w.lineto(50, 50);                                    // no pending line: nothing
    w.polyline({10, 10, 300, 10});                       // leaves the window: dropped
    w.polyline({200, 100, 0, 0});                        // on its edges: kept
    w.moveto(0, 0).lineto(100, 50).lineto(200, 0);       // one line object, ended by the ellipse
    w.ellipse(100, 0, 200, 100);
    w.pie(0, 0, 100, 100, 100, 50, 50, 0);               // from 0 degrees to 90, counter-clockwise
    w.rec(0x0538, {2, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30});  // two triangles
    w.rec(0x0817, {0, 0, 0, 0, 10, 10, 0, 0});          // an arc: no effect
    const Result r = parse(w);
    ASSERT_EQ(r.r, 0);
    ASSERT_EQ(r.objs.size(), 5u);
    // Path coordinates are relative to the object's own box, which they span from 0 to 16384. This
    // line runs from the bottom right corner to the top left.
    EXPECT_EQ(r.objs[0].path, (std::vector<int16_t>{0, 16384, 16384, 1, 0, 0, 15}));
    const VOH& line = r.objs[1].h;
    EXPECT_EQ(line.ldef.ftype, 2u);
    EXPECT_EQ(line.width, 16384);
    // The line reaches down to 50 of the window's 100 units, so the box is 8192 high, yet its
    // lowest point has y 16384 in the path because that is the bottom of the box.
    EXPECT_EQ(line.height, 8192);
    EXPECT_EQ(r.objs[1].path, (std::vector<int16_t>{0, 0, 0, 1, 8192, 16384, 1, 16384, 0, 15}));
    const VOH& e = r.objs[2].h;
    // The ellipse starts at 100 of 200 units: 100 x 16384 / 200 = 8192.
    EXPECT_EQ(e.xpos, 8192);
    EXPECT_EQ(e.width, 8192);
    EXPECT_EQ(e.height, 16384);
    // Word 3 is followed by the centre, the two radii and the angles. The figure starts at the
    // middle of the right edge, which is 0 degrees.
    EXPECT_EQ(r.objs[2].path, (std::vector<int16_t>{0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 15}));
    EXPECT_EQ(r.objs[3].path, (std::vector<int16_t>{0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 90, 15}));
    // A poly-polygon is one object whose polygons are not closed.
    EXPECT_EQ(r.objs[4].path.size(), 6u * 3 + 1);
    // Word 9 comes after the first triangle's three corners. It is a 0, the start of the second
    // triangle, where a closing line would have put a 1.
    EXPECT_EQ(r.objs[4].path[9], 0);
}

// The first half covers creating, selecting and deleting objects when the table is full, the
// second the depth of the save stack.
TEST_F(Metafile, TheObjectTableAndTheSaveStack)
{
    const std::vector<int16_t> sq{0, 0, 10, 0, 10, 10};
    Wmf w;
    w.nobjects = 2;
    w.window(0, 0, 10, 10);
    w.brush(0, colour(1, 0, 0)).brush(0, colour(2, 0, 0)).brush(0, colour(3, 0, 0));  // the third finds no slot
    w.select(2).polygon(sq);   // empty slot: white
    w.select(9).polygon(sq);   // outside the table: ignored
    w.select(1).polygon(sq);
    w.del(1).select(1).polygon(sq);  // deleted: nothing selected
    const Result r = parse(w);
    ASSERT_EQ(r.objs.size(), 4u);
    EXPECT_EQ(r.objs[0].h.ardef.red, 255);
    EXPECT_EQ(r.objs[1].h.ardef.red, 255);
    EXPECT_EQ(r.objs[2].h.ardef.red, 2);
    // Deleting the object leaves the brush already in use as it was, so the shape still has red 2.
    EXPECT_EQ(r.objs[3].h.ardef.red, 2);

    // Twenty-one saves, each after its own brush; then a shape after each restore.
    Wmf s;
    s.nobjects = 30;
    s.window(0, 0, 10, 10);
    for (int i = 1; i <= 21; ++i)
        s.brush(0, colour(uint8_t(i), 0, 0)).select(int16_t(i - 1)).save();
    // A brush that no save holds, so red 99 in a result would mean that a restore had done
    // nothing.
    s.brush(0, colour(99, 0, 0)).select(21);
    for (int i = 1; i <= 21; ++i)
        s.restore().polygon(sq);
    const Result rs = parse(s);
    ASSERT_EQ(rs.objs.size(), 21u);
    // The stack keeps twenty saves and drops the twenty-first, so the first restore brings back
    // red 20 and not 21, and the twentieth brings back red 1.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rs.objs[size_t(i)].h.ardef.red, 20 - i) << "restore " << i + 1;
    // The last restore finds the stack empty and leaves the brush as it is, still red 1.
    EXPECT_EQ(rs.objs[20].h.ardef.red, 1);
}

// Two unsupported records in one metafile raise one question. Answer 1 goes on and keeps the
// shapes on either side of them; answer 2 ends the parse with WMF_CANCEL.
TEST_F(Metafile, UnsupportedElementsAskOnce)
{
    Wmf w;
    w.window(0, 0, 10, 10).rect(0, 0, 10, 10);
    w.rec(0x0F43, {0, 0, 0, 0}).rec(0x0B41, {0, 0});
    w.pattern(10, 20, 30).select(0).rect(0, 0, 5, 5);
    answer = 1;
    Result r = parse(w);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(captions, std::vector<std::string>{"Unsupported Elements"});
    ASSERT_EQ(r.objs.size(), 2u);
    // The pattern brush is drawn as a plain colour.
    EXPECT_EQ(bits(r.objs[1].h.ardef), bits(rgb(10, 20, 30)));

    captions.clear();
    answer = 2;
    const int before = vxt::live_blocks();
    r = parse(w);
    EXPECT_EQ(r.r, WMF_CANCEL);
    EXPECT_EQ(captions.size(), 1u);
    // Cancelling comes after the first rectangle was already in the group, so the unfinished group
    // has to be released.
    EXPECT_EQ(vxt::live_blocks(), before);
}

TEST_F(Metafile, AMetafileHandleIsParsedAsItsBits)
{
    Wmf w;
    w.window(0, 0, 1000, 500).rect(0, 0, 1000, 500).ellipse(0, 0, 500, 250);
    const std::vector<uint8_t> b = w.bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(b.size()), b.data());
    ASSERT_NE(mf, nullptr);
    int32_t h = 0;
    ASSERT_EQ(parse_metafile(mf, &h), 0);
    uint32_t size = 0;
    EXPECT_EQ(emm_size(h, &size), 0);
    std::vector<uint8_t> all(size);
    EXPECT_EQ(emm_get(h, 0, size, all.data()), 0);
    emm_rel(h);
    const std::vector<Object> objs = objects_in(all.data() + sizeof(OGR), size - uint32_t(sizeof(OGR)));
    EXPECT_EQ(objs.size(), parse(w).objs.size());
    DeleteMetaFile(mf);

    // An enhanced metafile goes through its conversion: its rectangle fills the picture.
    emfw::Emf e;
    // Bounds include their last unit, so 0 to 99 by 0 to 49 is a picture of 100 x 50.
    e.bounds[2] = 99, e.bounds[3] = 49;
    e.rect(0, 0, 100, 50).ellipse(0, 0, 50, 25);
    const std::vector<uint8_t> eb = e.bytes();
    HENHMETAFILE emh = SetEnhMetaFileBits(UINT(eb.size()), eb.data());
    ASSERT_NE(emh, nullptr);
    ASSERT_EQ(parse_metafile(emh, &h), 0);
    EXPECT_EQ(emm_size(h, &size), 0);
    all.resize(size);
    EXPECT_EQ(emm_get(h, 0, size, all.data()), 0);
    emm_rel(h);
    const std::vector<Object> eobjs = objects_in(all.data() + sizeof(OGR), size - uint32_t(sizeof(OGR)));
    ASSERT_EQ(eobjs.size(), 2u);
    EXPECT_EQ(eobjs[0].h.width, 16384);
    // The ellipse is 50 of the picture's 100 units wide, which is half of 16384.
    EXPECT_EQ(eobjs[1].h.width, 8192);
    DeleteEnhMetaFile(emh);

    const int before = vxt::live_blocks();
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    h = -7;
    // A valid handle of the wrong kind and a null handle get the same status, and neither changes
    // h nor leaves a block.
    EXPECT_EQ(parse_metafile(pen, &h), WMF_EOBJTYPE);
    EXPECT_EQ(parse_metafile(nullptr, &h), WMF_EOBJTYPE);
    EXPECT_EQ(h, -7);
    EXPECT_EQ(vxt::live_blocks(), before);
    DeleteObject(pen);
}

// A damaged record is not an error to the caller: the status is 0 and the group holds what came
// before it.
TEST_F(Metafile, DamagedRecordsEndTheWalkKeepingWhatWasMade)
{
    struct Case {
        const char* name;
        // A record is its size in words (low, then high), its function and its parameters, and the
        // size counts those three head words. In {6, 0, 0x0324, 50, 1, 2} three words are left for
        // parameters, while the count claims 50 points.
        std::vector<uint16_t> tail;  // raw words after a good rectangle
    } cases[] = {
        {"size beyond the data", {100, 0, 0x041B, 1, 2}},
        {"size below a record head", {2, 0, 0x041B}},
        {"polygon count beyond its record", {6, 0, 0x0324, 50, 1, 2}},
        {"poly-polygon counts beyond their record", {5, 0, 0x0538, 9, 1}},
        {"rectangle without its corners", {5, 0, 0x041B, 1, 2}},
        {"pattern colour beyond its record", {6, 0, 0x0142, 0, 0, 0}},
        {"text beyond its record", {6, 0, 0x0521, 40, 0x4141, 0}},
        {"a size word and nothing more", {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = 1;
        Wmf w;
        w.window(0, 0, 10, 10).rect(0, 0, 10, 10);
        // The words go straight into the record list, so their wrong sizes reach the parser as
        // they stand.
        w.recs.insert(w.recs.end(), c.tail.begin(), c.tail.end());
        w.rect(0, 0, 5, 5);  // beyond the damage: never reached
        std::vector<uint8_t> b = w.bytes();
        // Cuts off the second rectangle (3 head words and 4 parameters) and the 3-word end record,
        // so the lone size word is the last of the data.
        if (c.tail.size() == 1)
            b.resize(b.size() - 2 * (7 + 3));
        const Result r = parse(b);
        EXPECT_EQ(r.r, 0);
        EXPECT_EQ(r.objs.size(), 1u);
    }
}

// Text: group objects of glyph outlines placed by alignment, in a document font.
class MetafileText : public Metafile {
protected:
    void SetUp() override
    {
        Metafile::SetUp();
        ras_scrdrv();
    }
    // The measures of `s` in a font of height h named face, as the library makes it.
    struct Measure {
        SIZE ext{};
        TEXTMETRICA tm{};
    };
    // Measures with a font made here, so the expected numbers follow the fonts of the machine
    // running the test. The font is selected out of the device context before it is deleted, as
    // GDI requires.
    static Measure measure(const char* face, int16_t h, const std::string& s)
    {
        LOGFONTA lf{};
        lf.lfHeight = h;
        lf.lfWeight = 400;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
        HFONT f = CreateFontIndirectA(&lf);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, f);
        Measure m;
        GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &m.ext);
        GetTextMetricsA(dc, &m.tm);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(f);
        return m;
    }
};

// The window is as large as the vector space, so one unit of the metafile is one unit of the group
// and the measured sizes can be compared directly. For centred text, xpos is 5000 less half the
// measured width.
TEST_F(MetafileText, AlignmentPlacesTheGroupByItsMeasures)
{
    tdesk::set_fonts(doc, {"Arial"});
    const Measure m = measure("Arial", 400, "Hello");
    struct Case {
        int16_t align;
        int dx, dy;
    } cases[] = {
        {0, 0, 0},                                       // TA_TOP
        {6, -m.ext.cx / 2, 0},                           // TA_CENTER
        {2, -m.ext.cx, 0},                               // TA_RIGHT
        {24, 0, -m.tm.tmAscent},                         // TA_BASELINE
        {8, 0, -m.tm.tmHeight},                          // TA_BOTTOM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        Wmf w;
        // The record names a face the document doesn't have; the expected measures are those of
        // Arial, the document's one font.
        w.window(0, 0, 16384, 16384).rec(0x0209, colour(0, 128, 0)).font(400, "Times New Roman").select(0).align(c.align);
        w.textout(5000, 6000, "Hello");
        w.rect(0, 0, 100, 100);
        const Result r = parse(w);
        ASSERT_EQ(r.r, 0);
        ASSERT_EQ(r.objs.size(), 2u);
        const Object& g = r.objs[0];
        EXPECT_EQ(g.g.type, 32);
        EXPECT_EQ(g.g.visoff, 32u);
        EXPECT_EQ(g.g.invoff, 0);
        EXPECT_NEAR(g.g.xpos, 5000 + c.dx, 1);
        EXPECT_NEAR(g.g.ypos, 6000 + c.dy, 1);
        EXPECT_EQ(g.g.width, m.ext.cx);
        EXPECT_EQ(g.g.height, m.ext.cy);
        // The repeated letter gets an object of its own, so five characters give five objects.
        ASSERT_EQ(g.inner.size(), 5u);  // one path object per glyph
        for (const Object& o : g.inner) {
            EXPECT_EQ(o.h.type, 4);
            EXPECT_EQ(bits(o.h.ardef), bits(rgb(0, 128, 0)));
        }
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(captions.empty());
}

// Five texts give five groups but two questions: B reuses the answer given for A, Arial is in the
// document, and E reuses the answer given for the empty name. The second parse asks both again, so
// answers do not outlast a parse.
TEST_F(MetafileText, AFaceIsAskedOncePerParse)
{
    tdesk::set_fonts(doc, {"Arial", "Courier New"});
    choose("Courier New");
    Wmf w;
    w.window(0, 0, 1000, 1000).font(100, "Helvetica").select(0);
    w.textout(0, 0, "A").exttextout(0, 200, "B").font(100, "Arial").select(1).textout(0, 400, "C");
    w.font(100, "").select(2).textout(0, 600, "D").textout(0, 800, "E");
    Result r = parse(w);
    ASSERT_EQ(r.r, 0);
    EXPECT_EQ(r.objs.size(), 5u);
    EXPECT_EQ(asked, (std::vector<std::string>{"Helvetica", "No Font Specified"}));
    EXPECT_FALSE(italic_shown);
    asked.clear();
    r = parse(w);
    EXPECT_EQ(asked, (std::vector<std::string>{"Helvetica", "No Font Specified"}));
}

// After a cancelled font question B is left out too, although its Arial is in the document, and no
// second question comes. Both rectangles stay, and the parse still succeeds.
TEST_F(MetafileText, CancelSkipsLaterTextAndKeepsTheShapes)
{
    tdesk::set_fonts(doc, {"Arial", "Courier New"});
    choose("");
    Wmf w;
    w.window(0, 0, 1000, 1000).font(100, "Helvetica").select(0).textout(0, 0, "A");
    w.rect(0, 0, 10, 10).font(100, "Arial").select(1).textout(0, 0, "B").rect(0, 0, 20, 20);
    const Result r = parse(w);
    ASSERT_EQ(r.r, 0);
    ASSERT_EQ(r.objs.size(), 2u);
    EXPECT_EQ(r.objs[0].h.type, 4);
    EXPECT_EQ(asked.size(), 1u);
}

// Two texts raise one alert. Going on gives the rectangle without any text, while cancelling ends
// the whole parse, unlike a cancel in the font dialog.
TEST_F(MetafileText, ADocumentWithoutFontsAsks)
{
    tdesk::set_fonts(doc, {});
    Wmf w;
    w.window(0, 0, 1000, 1000).textout(0, 0, "A").rect(0, 0, 10, 10).textout(0, 0, "B");
    answer = 1;
    Result r = parse(w);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.objs.size(), 1u);
    EXPECT_EQ(captions, std::vector<std::string>{"No Font in Memory"});
    answer = 2;
    EXPECT_EQ(parse(w).r, WMF_CANCEL);
}


// A vector frame drawn into an enhanced metafile file and read back through the layer: its
// rectangle and its text land where they were, relative to the picture.
TEST_F(MetafileText, AnExportedFrameReadsBackToTheSameBoxes)
{
    tdesk::set_fonts(doc, {"Arial"});
    Wmf w;
    w.window(0, 0, 1000, 500).brush(0, colour(0, 0, 0)).select(0).rect(100, 100, 600, 400);
    w.font(150, "Arial").select(1).textout(650, 150, "Hi");
    const Result src = parse(w);
    ASSERT_EQ(src.r, 0);
    ASSERT_EQ(src.objs.size(), 2u);
    const std::vector<uint8_t> emf = exported(w);
    ASSERT_FALSE(emf.empty());
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_NE(h, nullptr);
    int32_t frame_rect[4];
    std::memcpy(frame_rect, emf.data() + 24, 16);
    EXPECT_EQ(frame_rect[2], 10000);  // 100 mm in 1/100 mm
    EXPECT_EQ(frame_rect[3], 5000);
    int32_t back = 0;
    ASSERT_EQ(parse_metafile(h, &back), 0);
    DeleteEnhMetaFile(h);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(back, &size), 0);
    std::vector<uint8_t> got(size);
    ASSERT_EQ(emm_get(back, 0, size, got.data()), 0);
    emm_rel(back);
    const std::vector<Object> objs = objects_in(got.data() + sizeof(OGR), size - uint32_t(sizeof(OGR)));
    ASSERT_GE(objs.size(), 2u);  // the rectangle, then the glyphs
    // Boxes as fractions of everything drawn.
    struct Box {
        double x0, y0, x1, y1;
    };
    // The starting box is inside out, so the first real box replaces all four sides.
    auto extent = [](const std::vector<Box>& v) {
        Box e{1e9, 1e9, -1e9, -1e9};
        for (const Box& b : v)
            e = {std::min(e.x0, b.x0), std::min(e.y0, b.y0), std::max(e.x1, b.x1), std::max(e.y1, b.y1)};
        return e;
    };
    // Also used on a text group, whose position and size are read through h; this needs both
    // header kinds to hold those fields in the same place.
    auto box_of = [](const Object& o) { return Box{double(o.h.xpos), double(o.h.ypos), double(o.h.xpos) + o.h.width, double(o.h.ypos) + o.h.height}; };
    const Box want_rect = box_of(src.objs[0]), want_text = box_of(src.objs[1]);
    // The rectangle comes as its area and then its outline, both in one box.
    size_t first_glyph = 1;
    // Skips the objects that share the first one's box, however many the export made of the
    // rectangle. What follows is taken to be glyphs.
    while (first_glyph < objs.size() && objs[first_glyph].h.xpos == objs[0].h.xpos && objs[first_glyph].h.width == objs[0].h.width &&
           objs[first_glyph].h.ypos == objs[0].h.ypos && objs[first_glyph].h.height == objs[0].h.height)
        ++first_glyph;
    ASSERT_LT(first_glyph, objs.size());
    std::vector<Box> glyphs;
    for (size_t i = first_glyph; i < objs.size(); ++i)
        glyphs.push_back(box_of(objs[i]));
    const Box got_rect = box_of(objs[0]), got_text = extent(glyphs);
    const Box want_all = extent({want_rect, want_text}), got_all = extent({got_rect, got_text});
    // Expresses a box as fractions of everything drawn, since the two groups have different scales
    // and origins. For instance, x from 100 to 600 within 100 to 800 becomes 0 to 0.71.
    auto rel = [](const Box& b, const Box& all) {
        const double w = all.x1 - all.x0, h = all.y1 - all.y0;
        return Box{(b.x0 - all.x0) / w, (b.y0 - all.y0) / h, (b.x1 - all.x0) / w, (b.y1 - all.y0) / h};
    };
    const Box r1 = rel(want_rect, want_all), r2 = rel(got_rect, got_all);
    // The source extent uses the text's measured box and the read-back one the glyph outlines, so
    // the fractions can't agree exactly.
    EXPECT_NEAR(r1.x0, r2.x0, 0.03);
    EXPECT_NEAR(r1.y0, r2.y0, 0.03);
    EXPECT_NEAR(r1.x1, r2.x1, 0.03);
    EXPECT_NEAR(r1.y1, r2.y1, 0.03);
    // The glyphs' outlines sit inside the text's measured box.
    const Box t2 = rel(got_text, got_all), t1 = rel(want_text, want_all);
    EXPECT_GE(t2.x0, t1.x0 - 0.05);
    EXPECT_LE(t2.x1, t1.x1 + 0.05);
}

// A frame whose shapes run over its edges goes out clipped to the frame: played back, the
// picture is the frame's, with nothing of the shapes beyond it.
TEST_F(Metafile, AnExportedFrameIsClippedToItsEdges)
{
    Wmf w;
    w.nobjects = 3;
    // A ground over the frame and ellipses over its right and bottom edges (ellipses leave the
    // drawing window as it is, so they reach beyond the frame).
    w.window(0, 0, 1000, 500).brush(0, colour(255, 255, 0)).select(0).rect(0, 0, 1000, 500);
    w.brush(0, colour(0, 0, 200)).select(1).ellipse(700, 100, 1600, 250);
    w.brush(0, colour(200, 0, 0)).select(2).ellipse(150, 200, 550, 900);
    const std::vector<uint8_t> emf = exported(w);
    ASSERT_FALSE(emf.empty());
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_NE(h, nullptr);
    // What was drawn is the frame: 100 x 50 mm at 150 dpi.
    int32_t bounds[4];
    std::memcpy(bounds, emf.data() + 8, 16);
    // 100 mm / 25.4 x 150 is about 590.6 dots, and 50 mm about 295.3. Without the clip the
    // ellipses would make the bounds larger.
    EXPECT_NEAR(bounds[2] - bounds[0], 590, 3);
    EXPECT_NEAR(bounds[3] - bounds[1], 295, 3);
    // Onto a white canvas with a margin that the picture leaves alone.
    constexpr int kW = 240, kH = 140;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, so row y starts at y * kW in the pixel array.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, kW, kH, WHITENESS);
    // The picture gets 200 x 100 pixels with 20 to spare on each side, so one pixel is 5 window
    // units.
    const RECT onto{20, 20, 220, 120};
    EXPECT_TRUE(PlayEnhMetaFile(dc, h, &onto));
    DeleteEnhMetaFile(h);
    // GDI may hold back drawing calls, so they have to be flushed before the bitmap's memory is
    // read directly.
    GdiFlush();
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    const auto* px = static_cast<const uint32_t*>(bits);
    // A pixel is 0x00RRGGBB and is split into three bytes. This must come before DeleteObject,
    // which frees the memory behind `bits`.
    for (size_t i = 0; i < size_t(kW) * kH; ++i)
        rgb[3 * i] = uint8_t(px[i] >> 16), rgb[3 * i + 1] = uint8_t(px[i] >> 8), rgb[3 * i + 2] = uint8_t(px[i]);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    auto at = [&](int x, int y) { return uint32_t(rgb[3 * (y * kW + x)]) << 16 | rgb[3 * (y * kW + x) + 1] << 8 | rgb[3 * (y * kW + x) + 2]; };
    // Pixel 210, 55 is window point (210 - 20) x 5 = 950, 175. Pixel 230 would be 1050, still
    // within the ellipse but past the frame's edge at 1000, so it must stay white.
    EXPECT_EQ(at(210, 55), 0x0000C8u);  // the ellipse inside the frame
    EXPECT_EQ(at(230, 55), 0xFFFFFFu);  // and nothing of it beyond
    // Window point 250, 450 lies in the lower ellipse. Twenty pixels further down is 250, 550,
    // also in the ellipse but below the frame's 500.
    EXPECT_EQ(at(70, 110), 0xC80000u);
    EXPECT_EQ(at(70, 130), 0xFFFFFFu);
    expect_png("exported_clipped", kW, kH, PNG_FORMAT_RGB, rgb);
}

}  // namespace
