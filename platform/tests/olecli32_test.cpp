// The OLE 1 object store: objects of every kind read from their streams and written back byte for
// byte, damaged and short streams refused, presentations drawn where the caller asks, and every
// call that needs a server answering that none can start.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "gdi_canvas.h"
#include "vxwin.h"
#include "vxwin/ole.h"
#include "vxtest/ole1writer.h"
#include "vxtest/wmfwriter.h"

namespace {

using gditest::Canvas;

// A stream over bytes in memory.
struct MemStream : OLESTREAM {
    // Reading moves pos, while writing appends to the end of data and leaves pos alone.
    std::vector<uint8_t> data;
    size_t pos = 0;
    // A read is all or nothing: asking for more than is left returns 0, copies nothing and keeps
    // pos where it was. Since pos never passes the end, the subtraction cannot wrap around.
    static DWORD get(LPOLESTREAM s, void* buf, DWORD n)
    {
        auto* m = static_cast<MemStream*>(s);
        if (n > m->data.size() - m->pos)
            return 0;
        std::memcpy(buf, m->data.data() + m->pos, n);
        m->pos += n;
        return n;
    }
    static DWORD put(LPOLESTREAM s, const void* buf, DWORD n)
    {
        auto* m = static_cast<MemStream*>(s);
        const auto* p = static_cast<const uint8_t*>(buf);
        m->data.insert(m->data.end(), p, p + n);
        return n;
    }
    // The table is a member and lpstbl points into this very object, so a copy would still point
    // at the table of the original.
    OLESTREAMVTBL tbl{get, put};
    explicit MemStream(std::vector<uint8_t> d = {}) : data(std::move(d)) { lpstbl = &tbl; }
};

// A window of 100 by 50 with a red square over its left half. Objects are selected by the order of
// their creation, the brush as 0 and the pen as 1.
std::vector<uint8_t> picture_wmf()
{
    wmfw::Wmf w;
    w.window(0, 0, 100, 50).brush(0, wmfw::colour(255, 0, 0)).select(0).pen(5, 0, wmfw::colour(0, 0, 0)).select(1);
    w.rect(0, 0, 50, 50);
    return w.bytes();
}

// Four pixels by two, the left two columns blue and the right two green, with colours written as
// 0xRRGGBB.
std::vector<uint8_t> picture_dib()
{
    return ole1w::dib24(4, 2, [](int x, int) { return x < 2 ? 0x0000FFu : 0x00FF00u; });
}

// Registers a client document for each test and revokes it afterwards, and the revoke must succeed
// too. The callback ignores its notifications.
struct Store : ::testing::Test {
    LHCLIENTDOC doc = 0;
    OLECLIENTVTBL vt{[](LPOLECLIENT, OLE_NOTIFICATION, LPOLEOBJECT) { return 0; }};
    OLECLIENT client{&vt};
    void SetUp() override { ASSERT_EQ(OleRegisterClientDoc("Velmora", "test.vdc", 0, &doc), OLE_OK); }
    void TearDown() override { EXPECT_EQ(OleRevokeClientDoc(doc), OLE_OK); }

    // Loads one object and checks the status against the expected one. After a success the whole
    // stream must have been read, neither more nor less. The stream is local, so the object has to
    // hold its own copy of the data by the time this returns.
    LPOLEOBJECT load(const std::vector<uint8_t>& bytes, OLESTATUS expect = OLE_OK)
    {
        MemStream s(bytes);
        LPOLEOBJECT o = nullptr;
        EXPECT_EQ(OleLoadFromStream(&s, "StdFileEditing", &client, doc, "obj", &o), expect);
        if (expect == OLE_OK) {
            EXPECT_EQ(s.pos, bytes.size()) << "the object ends where its presentation ends";
        }
        return o;
    }
};

TEST_F(Store, ObjectsOfEveryKindSaveBackByteForByte)
{
    // Written out by hand: the version, 1 for a link, four names, two numbers, then the
    // presentation.
    std::vector<uint8_t> link;
    ole1w::u32(link, ole1w::kVersion), ole1w::u32(link, 1);
    for (const char* s : {"Sketch", "c:\\a.skt", "1", "\\\\host\\share"})
        ole1w::name(link, s);
    ole1w::u32(link, 0), ole1w::u32(link, 1);
    ole1w::dib_pres(link, 400, 200, picture_dib());
    // A static object has no names or native data: after the version and a 3 come the format name,
    // the two extents, the size and the bits.
    std::vector<uint8_t> stat;
    ole1w::u32(stat, ole1w::kVersion), ole1w::u32(stat, 3);
    ole1w::name(stat, "DIB");
    ole1w::u32(stat, 400), ole1w::u32(stat, 200), ole1w::u32(stat, uint32_t(picture_dib().size()));
    const std::vector<uint8_t> dib = picture_dib();
    stat.insert(stat.end(), dib.begin(), dib.end());
    // The helper writes a presentation with its size in the last eight bytes. These are cut off
    // and replaced by a format number of 0, the format's name, a length of 3 and the three bytes.
    std::vector<uint8_t> generic = ole1w::embedded("Chart", "", "", {9, 8, 7});
    ole1w::presentation(generic, "Rich Text", 0, 0);
    generic.resize(generic.size() - 8);  // a format's number takes the place of the size
    ole1w::u32(generic, 0), ole1w::name(generic, "Rich Text"), ole1w::u32(generic, 3);
    generic.insert(generic.end(), {'a', 'b', 'c'});
    // An embedded object whose presentation has the id 0, so nothing follows it.
    std::vector<uint8_t> bare = ole1w::embedded("Chart", "", "", {1});
    ole1w::u32(bare, ole1w::kVersion), ole1w::u32(bare, 0);

    // The 70000 bytes of native data in the second case exceed what a 16-bit count can hold, and
    // the first case keeps a negative height through saving and measuring.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        LONG type;
        RECT bounds;  // right 0: no presentation to measure
    } cases[] = {
        {"metafile", ole1w::with_metafile("Sketch", {1, 2, 3}, 2540, -1270, picture_wmf(), 100, 50), OT_EMBEDDED, {0, 0, 2540, -1270}},
        {"dib", ole1w::with_dib("Sketch", std::vector<uint8_t>(70000, 5), 400, 200, picture_dib()), OT_EMBEDDED, {0, 0, 400, 200}},
        {"link", link, OT_LINK, {0, 0, 400, 200}},
        {"static", stat, OT_STATIC, {0, 0, 400, 200}},
        {"other format", generic, OT_EMBEDDED, {0, 0, 0, 0}},
        {"no presentation", bare, OT_EMBEDDED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LPOLEOBJECT o = load(c.bytes);
        ASSERT_NE(o, nullptr);
        MemStream out;
        EXPECT_EQ(OleSaveToStream(o, &out), OLE_OK);
        EXPECT_EQ(out.data, c.bytes);
        RECT r{};
        const OLESTATUS q = OleQueryBounds(o, &r);
        // A presentation in another format still answers OLE_OK, with bounds of zero; only an
        // object without one is blank.
        if (std::string(c.what) == "no presentation") {
            EXPECT_EQ(q, OLE_ERROR_BLANK);
        } else {
            EXPECT_EQ(q, OLE_OK);
            EXPECT_EQ(r.right, c.bounds.right);
            EXPECT_EQ(r.bottom, c.bounds.bottom);
        }
        char name[8];
        UINT n = sizeof name;
        EXPECT_EQ(OleQueryName(o, name, &n), OLE_OK);
        EXPECT_STREQ(name, "obj");
        // Host names are accepted for embedded objects only; links and static objects refuse them.
        EXPECT_EQ(OleSetHostNames(o, "Velmora", "obj"), c.type == OT_EMBEDDED ? OLE_OK : OLE_ERROR_OBJECT);
        EXPECT_EQ(OleRelease(o), OLE_OK);
        EXPECT_EQ(OleRelease(o), OLE_ERROR_OBJECT) << "a released object is gone";
    }
}

TEST_F(Store, ShortAndDamagedStreamsAreRefused)
{
    const std::vector<uint8_t> good = ole1w::with_metafile("Sketch", {1, 2, 3}, 2540, 1270, picture_wmf(), 100, 50);
    // Every proper prefix is tried, from the empty stream up to one byte short, so the cut falls
    // inside each field in turn.
    for (size_t n = 0; n < good.size(); ++n) {
        LPOLEOBJECT o = load(std::vector<uint8_t>(good.begin(), good.begin() + long(n)), OLE_ERROR_STREAM);
        ASSERT_EQ(o, nullptr) << n;
    }
    // Overwrites four bytes of the good stream, low byte first: patched(4, 7) puts 7, 0, 0, 0 at
    // offsets 4 to 7.
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    // Names are a four-byte length and the text with its terminator: 4 + 7 for "Sketch" and 4 + 1
    // for each empty one. The native data's size field is therefore at 29.
    const size_t native = 8 + 11 + 5 + 5;  // behind the header and three names
    EXPECT_EQ(load(patched(4, 7), OLE_ERROR_STREAM), nullptr) << "unknown format id";
    EXPECT_EQ(load(patched(8, 0xFFFFFFF0u), OLE_ERROR_STREAM), nullptr) << "a class name longer than any";
    EXPECT_EQ(load(patched(native, 0xFFFFFFF0u), OLE_ERROR_STREAM), nullptr) << "native data beyond the stream";
    // Past the size field, the three native bytes and the presentation's version, so the id lies
    // at 40.
    EXPECT_EQ(load(patched(native + 4 + 3 + 4, 6), OLE_ERROR_STREAM), nullptr) << "unknown presentation id";
    // The presentation's version and id take 8 bytes, its format name 17 and its extents 8, which
    // puts its size field at 69.
    const size_t pres_size = native + 4 + 3 + 8 + 17 + 8;
    EXPECT_EQ(load(patched(pres_size, 4), OLE_ERROR_STREAM), nullptr) << "a metafile shorter than its own header";

    // The bytes are good here; only the protocol name and then the document handle are wrong, and
    // each has its own error.
    MemStream s(good);
    LPOLEOBJECT o = nullptr;
    EXPECT_EQ(OleLoadFromStream(&s, "Static", &client, doc, "x", &o), OLE_ERROR_PROTOCOL);
    EXPECT_EQ(OleLoadFromStream(&s, "StdFileEditing", &client, doc + 1000, "x", &o), OLE_ERROR_HANDLE);
    EXPECT_EQ(o, nullptr);
}

TEST_F(Store, PresentationsAreDrawnIntoTheBoundsAsked)
{
    Canvas c(24, 12);
    LPOLEOBJECT mf = load(ole1w::with_metafile("Sketch", {}, 2540, 1270, picture_wmf(), 100, 50));
    // Half the canvas each way, so drawing that ignored the bounds would spill over the white
    // pixel checked at (2, 8).
    const RECT left{0, 0, 12, 6};
    ASSERT_EQ(OleDraw(mf, c.dc, &left, nullptr, nullptr), OLE_OK);
    // The red square is the picture's left half: six pixels of the twelve.
    EXPECT_EQ(c.at(2, 3), gditest::kRed);
    EXPECT_EQ(c.at(9, 3), gditest::kWhite);
    EXPECT_EQ(c.at(2, 8), gditest::kWhite);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT) << "the DC is left as it was";

    LPOLEOBJECT dib = load(ole1w::with_dib("Sketch", {}, 400, 200, picture_dib()));
    // Twelve pixels wide for a picture of four, so each column covers three: blue from 12 to 17,
    // green from 18 to 23.
    const RECT right{12, 4, 24, 12};
    ASSERT_EQ(OleDraw(dib, c.dc, &right, nullptr, nullptr), OLE_OK);
    EXPECT_EQ(c.at(13, 5), gditest::kBlue);
    EXPECT_EQ(c.at(22, 11), gditest::kGreen);
    EXPECT_EQ(c.at(13, 2), gditest::kWhite);

    // A picture that does not hold what it claims draws nothing and keeps the object.
    std::vector<uint8_t> bad = picture_dib();
    // The low byte of the width in the DIB header: the picture now claims 200 pixels a row, with
    // data for only 4.
    bad[4] = 200;
    // Loading does not look into the picture, so the damage shows only when it is drawn.
    LPOLEOBJECT broken = load(ole1w::with_dib("Sketch", {}, 400, 200, bad));
    // The earlier drawing left blue at (13, 5), so the canvas is wiped before checking that
    // nothing is drawn.
    c.clear(gditest::kWhite);
    EXPECT_EQ(OleDraw(broken, c.dc, &right, nullptr, nullptr), OLE_ERROR_DRAW);
    EXPECT_EQ(c.at(13, 5), gditest::kWhite);
    for (LPOLEOBJECT o : {mf, dib, broken})
        EXPECT_EQ(OleDelete(o), OLE_OK);
}

// A picture made by another program: a BMP written by ImageMagick, its DIB as the presentation.
TEST_F(Store, ADibMadeElsewhereIsDrawn)
{
    const std::filesystem::path bmp = vxtest::scratch_root() / "olecli_red_blue.bmp";
    const std::string cmd = "convert -size 2x2 xc:red -fill blue -draw 'point 1,1' -type TrueColor BMP3:'" +
                            bmp.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(bmp, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 14u);
    // A BMP file is a 14-byte file header followed by the DIB, and the presentation holds only the
    // DIB. The size check above keeps this offset inside the file.
    const std::vector<uint8_t> dib(file.begin() + 14, file.end());
    LPOLEOBJECT o = load(ole1w::with_dib("Paint", {}, 53, 53, dib));
    ASSERT_NE(o, nullptr);
    Canvas c(4, 4);
    const RECT all{0, 0, 4, 4};
    ASSERT_EQ(OleDraw(o, c.dc, &all, nullptr, nullptr), OLE_OK);
    EXPECT_EQ(c.at(0, 0), gditest::kRed);
    // The blue pixel is the lower right of four, and each is drawn as two by two. Rows taken in
    // the wrong order would put blue at the top right.
    EXPECT_EQ(c.at(3, 3), gditest::kBlue);
    EXPECT_EQ(OleDelete(o), OLE_OK);
}

TEST_F(Store, WhatNeedsAServerAnswersThatNoneCanStart)
{
    // Starts as a non-null value, so the check for null shows that the failing call cleared it.
    LPOLEOBJECT o = reinterpret_cast<LPOLEOBJECT>(1);
    EXPECT_EQ(OleCreate("StdFileEditing", &client, "Sketch", doc, "n", &o, olerender_draw, 0), OLE_ERROR_LAUNCH);
    EXPECT_EQ(o, nullptr);
    o = reinterpret_cast<LPOLEOBJECT>(1);
    EXPECT_EQ(OleCreateFromClip("StdFileEditing", &client, doc, "n", &o, olerender_draw, 0), OLE_ERROR_LAUNCH);
    EXPECT_EQ(o, nullptr);
    LPOLEOBJECT held = load(ole1w::with_dib("Sketch", {}, 400, 200, picture_dib()));
    EXPECT_EQ(OleActivate(held, 0, TRUE, TRUE, nullptr, nullptr), OLE_ERROR_LAUNCH);
    EXPECT_EQ(OleQueryReleaseStatus(held), OLE_OK) << "never busy";
    // The negative height is accepted like any other, and the saved stream below must still carry
    // 400 and 200.
    const RECT b{0, 0, 10, -10};
    EXPECT_EQ(OleSetBounds(held, &b), OLE_OK);
    MemStream out;
    EXPECT_EQ(OleSaveToStream(held, &out), OLE_OK);
    EXPECT_EQ(out.data, ole1w::with_dib("Sketch", {}, 400, 200, picture_dib())) << "a size asked for changes no byte";
    EXPECT_EQ(OleDelete(held), OLE_OK);
}

}  // namespace
