// Metafiles in the layer: bits kept and given back, damaged headers refused, records played onto a
// memory DC exactly as the same calls draw, damaged records ending the playback with the DC's
// state kept, and the clipboard deleting the metafiles it owns.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "../src/png_io.h"
#include "gdi_canvas.h"
#include "picture.h"
#include "vxwin.h"
#include "vxwin/metafile.h"
#include "vxtest/emfwriter.h"
#include "vxtest/wmfwriter.h"

namespace {

using gditest::Canvas;
using wmfw::Wmf;

std::vector<int16_t> cref(COLORREF c) { return wmfw::colour(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Each call is written as a record and made on a DC at once, so that playing the records can be
// held against drawing directly.
struct Both {
    Wmf w;
    HDC dc;
    // Stands for the object table that playback builds: entry i must be the object that index i
    // names in the records. Pens, brushes and fonts are therefore made in the same order on both
    // sides, and none is removed before the end.
    std::vector<HGDIOBJ> objs;

    ~Both()
    {
        for (HGDIOBJ o : objs)
            DeleteObject(o);
    }
    void pen(int style, int width, COLORREF c)
    {
        w.pen(int16_t(style), int16_t(width), cref(c));
        objs.push_back(CreatePen(style, width, c));
    }
    void brush(COLORREF c)
    {
        w.brush(0, cref(c));
        objs.push_back(CreateSolidBrush(c));
    }
    // The record and the LOGFONTA must ask for the same font, or the text could differ for reasons
    // that have nothing to do with playback. A long face name is cut to the field and still ends
    // in a null.
    void font(int16_t height, const char* face)
    {
        w.font(height, face);
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = 400;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
        objs.push_back(CreateFontIndirectA(&lf));
    }
    // The one index serves both sides. In draw the pen is 0, the two brushes are 1 and 2, and the
    // font is 3.
    void select(int i)
    {
        w.select(int16_t(i));
        SelectObject(dc, objs[size_t(i)]);
    }
};

// A packed DIB of 56 bytes: a 40-byte header, then four pixels of 4 bytes. With 32 bits a pixel
// and no colour table, the pixels begin at byte 40, and callers rely on that offset.
std::vector<uint8_t> dib_2x2()
{
    std::vector<uint8_t> d(40 + 16, 0);
    const int32_t size = 40, w = 2, h = 2;
    std::memcpy(d.data(), &size, 4);
    std::memcpy(d.data() + 4, &w, 4);
    std::memcpy(d.data() + 8, &h, 4);
    // Both fields are 16 bits wide and little-endian, so setting the low byte is enough: one
    // plane, 32 bits. The rest of the header stays zero from the vector's construction.
    d[12] = 1, d[14] = 32;
    const uint32_t px[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};  // bottom row first
    std::memcpy(d.data() + 40, px, 16);
    return d;
}

// A drawing of every kind of record: mapping, pens and brushes, shapes, a polygon with a hole, a
// pie, lines, a picture and, when asked, text.
void draw(Both& b, bool text)
{
    b.w.rec(0x0103, {MM_ANISOTROPIC});
    SetMapMode(b.dc, MM_ANISOTROPIC);
    // Raw records list a call's parameters last first, so {100, 200} matches SetViewportExtEx with
    // 200, 100. Window and viewport have equal extents, which makes one unit one pixel.
    b.w.window(0, 0, 200, 100).rec(0x020E, {100, 200});
    SetWindowOrgEx(b.dc, 0, 0, nullptr), SetWindowExtEx(b.dc, 200, 100, nullptr), SetViewportExtEx(b.dc, 200, 100, nullptr);
    b.pen(PS_SOLID, 3, RGB(200, 0, 0));
    b.brush(RGB(0, 0, 220));
    b.select(0), b.select(1);
    b.w.rect(5, 5, 60, 40);
    Rectangle(b.dc, 5, 5, 60, 40);
    b.brush(RGB(0, 160, 0));
    b.select(2);
    b.w.fillmode(ALTERNATE);
    SetPolyFillMode(b.dc, ALTERNATE);
    // The parameters are the number of polygons, the points in each, and then the points as x, y
    // pairs. Under ALTERNATE the inner square, 85 to 115 by 20 to 45, is left open as a hole.
    b.w.rec(0x0538, {2, 4, 4, 70, 5, 130, 5, 130, 60, 70, 60, 85, 20, 115, 20, 115, 45, 85, 45});
    const POINT pp[8] = {{70, 5}, {130, 5}, {130, 60}, {70, 60}, {85, 20}, {115, 20}, {115, 45}, {85, 45}};
    const INT counts[2] = {4, 4};
    PolyPolygon(b.dc, pp, counts, 2);
    b.w.ellipse(140, 5, 195, 50).pie(140, 55, 195, 98, 195, 76, 167, 55);
    Ellipse(b.dc, 140, 5, 195, 50);
    Pie(b.dc, 140, 55, 195, 98, 195, 76, 167, 55);
    b.w.moveto(5, 95).lineto(60, 50).polyline({5, 50, 30, 95, 60, 95});
    MoveToEx(b.dc, 5, 95, nullptr), LineTo(b.dc, 60, 50);
    const POINT pl[3] = {{5, 50}, {30, 95}, {60, 95}};
    Polyline(b.dc, pl, 3);
    const std::vector<uint8_t> dib = dib_2x2();
    // The record takes the DIB whole, while the direct call wants the header and the pixels apart,
    // hence the offset of 40 there.
    b.w.stretchdib(70, 70, 40, 20, 0, 0, 2, 2, dib);
    StretchDIBits(b.dc, 70, 70, 40, 20, 0, 0, 2, 2, dib.data() + 40, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    if (text) {
        b.font(18, "Arial");
        b.select(3);
        b.w.rec(0x0209, cref(RGB(90, 0, 90))).align(TA_BASELINE).exttextout(112, 90, "Meta");
        SetTextColor(b.dc, RGB(90, 0, 90)), SetTextAlign(b.dc, TA_BASELINE);
        ExtTextOutA(b.dc, 112, 90, 0, nullptr, "Meta", 4, nullptr);
    }
}

// The caller owns the handle and deletes it. A null result means that the bits were refused, so
// callers assert before they play it.
HMETAFILE metafile_of(const Wmf& w)
{
    const std::vector<uint8_t> b = w.bytes();
    return SetMetaFileBitsEx(UINT(b.size()), b.data());
}

// The canvas's pixels (0x00RRGGBB), read once.
std::vector<uint32_t> pixels(const Canvas& c)
{
    std::vector<uint32_t> px(size_t(c.w) * c.h);
    // The buffer is sized for 4 bytes a pixel with no padding. A short count would leave zeros
    // behind that look like black pixels, so the full size is expected back.
    EXPECT_EQ(GetBitmapBits(c.bitmap, LONG(px.size() * 4), px.data()), LONG(px.size() * 4));
    // The top byte is no part of the colour. It is cleared so that two pixels of the same colour
    // compare equal whatever it holds.
    for (uint32_t& p : px)
        p &= 0x00FFFFFF;
    return px;
}

void save_png(const Canvas& c, const std::string& path)
{
    // The assertion leaves this helper alone and not the calling test, which goes on after a
    // failed write.
    const std::vector<uint32_t> px = pixels(c);
    ASSERT_TRUE(vxwin::png::write_pixels(path, px.data(), c.w, c.h, c.w));
}

// Pixels that differ, and those of `inked` that are not white.
std::pair<int, int> compare(const Canvas& a, const Canvas& inked)
{
    // Both canvases must have the same size, as the loop runs over the first and indexes the
    // second with it. The order of arguments matters too: ink is counted in the second, the
    // picture held to be right.
    const std::vector<uint32_t> pa = pixels(a), pb = pixels(inked);
    int differ = 0, ink = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        differ += pa[i] != pb[i], ink += pb[i] != 0x00FFFFFF;
    return {differ, ink};
}

TEST(Metafile, BitsRoundTripAndDamagedHeadersAreRefused)
{
    Wmf w;
    w.rect(0, 0, 10, 10);
    const std::vector<uint8_t> bytes = w.bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(GetObjectType(mf), DWORD(OBJ_METAFILE));
    // A null buffer asks for the size. A buffer one byte too small, as tried below, yields 0 and
    // not a part of the data.
    EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), bytes.size());
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(GetMetaFileBitsEx(mf, UINT(back.size()), back.data()), bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(GetMetaFileBitsEx(mf, UINT(back.size() - 1), back.data()), 0u);
    EXPECT_TRUE(DeleteMetaFile(mf));
    EXPECT_EQ(GetObjectType(mf), 0u);
    // The handle is dead after the first deletion, so its type reads 0 and a second deletion
    // fails.
    EXPECT_FALSE(DeleteMetaFile(mf));

    // Each case overwrites one byte of good bits and passes on the given number of bytes. Words
    // are little-endian, so a 2 in byte 5 turns the version into 0x200. The last case cuts the
    // data to 17 bytes, one less than the 18-byte header.
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        size_t size;
    } cases[] = {
        {"version 0x200", 5, 2, bytes.size()},
        {"header of 8 words", 2, 8, bytes.size()},
        {"type 3", 0, 3, bytes.size()},
        {"shorter than a header", 0, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = bytes;
        b[c.at] = c.value;
        EXPECT_EQ(SetMetaFileBitsEx(UINT(c.size), b.data()), nullptr);
    }

    // An enhanced metafile: its header record and the end record.
    std::vector<uint8_t> emf(88 + 20, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(emf.data() + at, &v, 4); };
    // The header record fills the first 88 bytes and the end record the other 20, so the total
    // stored at byte 48 is 108. The value at byte 40 is needed as well, as the last check shows.
    put(0, 1), put(4, 88), put(40, 0x464D4520), put(44, 0x10000), put(48, uint32_t(emf.size())), put(52, 2), put(56, 1);
    put(88, 14), put(92, 20);
    HENHMETAFILE emh = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_NE(emh, nullptr);
    EXPECT_EQ(GetObjectType(emh), DWORD(OBJ_ENHMETAFILE));
    std::vector<uint8_t> eback(GetEnhMetaFileBits(emh, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(emh, UINT(eback.size()), eback.data()), emf.size());
    EXPECT_EQ(eback, emf);
    EXPECT_TRUE(DeleteEnhMetaFile(emh));
    // The stored length becomes 112 while 108 bytes are passed in, so reading by it would run past
    // the buffer.
    put(48, uint32_t(emf.size() + 4));  // longer than the data
    EXPECT_EQ(SetEnhMetaFileBits(UINT(emf.size()), emf.data()), nullptr);
    // The length is put right first, so that the zeroed value at byte 40 is the one thing left to
    // refuse.
    put(48, uint32_t(emf.size())), put(40, 0);
    EXPECT_EQ(SetEnhMetaFileBits(UINT(emf.size()), emf.data()), nullptr);
}

TEST(Metafile, PlayingDrawsWhatTheCallsDraw)
{
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "with text" : "shapes");
        Canvas direct(200, 100), played(200, 100);
        HMETAFILE mf = nullptr;
        {
            Both b{{}, direct.dc, {}};
            const int saved = SaveDC(direct.dc);
            draw(b, text);
            // Restoring here takes b's objects out of the DC before b goes out of scope, since its
            // destructor deletes them and a selected object cannot be deleted.
            RestoreDC(direct.dc, saved);
            mf = metafile_of(b.w);
        }
        ASSERT_NE(mf, nullptr);
        // The records select a pen and set an anisotropic mapping. Reading both back after
        // playback shows that the DC got its own pen and MM_TEXT again.
        const HGDIOBJ pen = GetCurrentObject(played.dc, OBJ_PEN);
        EXPECT_TRUE(PlayMetaFile(played.dc, mf));
        EXPECT_EQ(GetCurrentObject(played.dc, OBJ_PEN), pen);
        EXPECT_EQ(GetMapMode(played.dc), MM_TEXT);
        const auto [differ, inked] = compare(played, direct);
        EXPECT_EQ(differ, 0);
        // Two blank canvases would also match. Asking for more than 5000 inked pixels of the 20000
        // makes sure that the drawing took place.
        EXPECT_GT(inked, 5000);
        if (!text) {
            const std::string shot = (vxtest::scratch_root() / "vx_metafile_played.png").string();
            save_png(played, shot);
            wintest::expect_same_picture(shot, std::string(VX_TEST_DATA_DIR) + "/metafile_played.png");
            std::filesystem::remove(shot);
        }
        DeleteMetaFile(mf);
    }
}

TEST(Metafile, DamagedRecordsEndThePlaybackKeepingTheDcsState)
{
    struct Case {
        const char* name;
        // Raw words put after sound records. A record starts with its size in words, low half
        // first, then its function. {6, 0, 0x0324, 50, 1, 2} is thus six words long, as it says,
        // but claims 50 points and has room for one.
        std::vector<uint16_t> tail;
    } cases[] = {
        {"size beyond the data", {100, 0, 0x041B, 1, 2}},
        {"size below a record head", {2, 0, 0x041B}},
        {"polygon count beyond its record", {6, 0, 0x0324, 50, 1, 2}},
        {"text beyond its record", {6, 0, 0x0521, 40, 0x4141, 0}},
        {"restores beyond the playback's saves", {4, 0, 0x0127, uint16_t(-3), 4, 0, 0x0127, 1}},
        {"region head beyond its record", {8, 0, 0x06FF, 0, 6, 0, 0, 22}},
        {"region scans beyond their record", {20, 0, 0x06FF, 0, 6, 0, 0, 60, 3, 2, 0, 0, 4, 4, 2, 0, 4, 0, 4, 2}},
        {"region scan of an odd count", {19, 0, 0x06FF, 0, 6, 0, 0, 32, 1, 1, 0, 0, 4, 4, 1, 0, 4, 0, 1}},
        {"region scan whose counts differ", {20, 0, 0x06FF, 0, 6, 0, 0, 34, 1, 2, 0, 0, 4, 4, 2, 0, 4, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(20, 20);
        // Saved before the mapping mode is changed. If a restore inside the metafile could reach
        // this level, it would bring back the old mode and the MM_LOENGLISH check below would
        // fail.
        const int outer = SaveDC(canvas.dc);
        SetMapMode(canvas.dc, MM_LOENGLISH);
        Wmf w;
        // These sound records run first and change the brush and the mapping mode, so there is
        // state to put back when the playback breaks off at the tail.
        w.brush(0, cref(RGB(0, 0, 0))).select(0).rect(0, 0, 10, 10).rec(0x0103, {MM_TEXT});
        w.recs.insert(w.recs.end(), c.tail.begin(), c.tail.end());
        HMETAFILE mf = metafile_of(w);
        ASSERT_NE(mf, nullptr);
        const BOOL ok = PlayMetaFile(canvas.dc, mf);
        // The condition is true for the one case whose name starts with "restores". Restores that
        // go past the playback's own saves, -3 and the absolute level 1, are passed over and the
        // playback still succeeds. The other tails make it fail.
        EXPECT_EQ(ok, std::string(c.name).rfind("restores", 0) == 0);
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        // Zero means that the DC has no clip region, so a damaged region record has left nothing
        // selected.
        EXPECT_EQ(GetClipRgn(canvas.dc, clip), 0);
        DeleteObject(clip);
        EXPECT_EQ(GetMapMode(canvas.dc), MM_LOENGLISH);
        RestoreDC(canvas.dc, outer);
        EXPECT_EQ(SaveDC(canvas.dc), outer);
        DeleteMetaFile(mf);
    }
}

TEST(Metafile, TheClipboardDeletesTheMetafilesItOwns)
{
    Wmf w;
    w.rect(0, 0, 10, 10);
    HMETAFILE mf = metafile_of(w);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    *static_cast<METAFILEPICT*>(GlobalLock(block)) = {MM_ANISOTROPIC, 100, 100, mf};
    GlobalUnlock(block);
    std::vector<uint8_t> emf(88 + 20, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(emf.data() + at, &v, 4); };
    put(0, 1), put(4, 88), put(40, 0x464D4520), put(48, uint32_t(emf.size())), put(88, 14), put(92, 20);
    HENHMETAFILE emh = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // From here on the clipboard owns the block and both metafiles, so the test deletes none of
    // them. The check that follows shows that handing them over does not delete them yet.
    EXPECT_NE(SetClipboardData(CF_METAFILEPICT, block), nullptr);
    EXPECT_NE(SetClipboardData(CF_ENHMETAFILE, emh), nullptr);
    EXPECT_EQ(GetObjectType(mf), DWORD(OBJ_METAFILE));
    EmptyClipboard();
    CloseClipboard();
    // This handle was given to the clipboard inside the METAFILEPICT block. Emptying must
    // therefore look into the block and delete the metafile it names, as well as free the memory.
    EXPECT_EQ(GetObjectType(mf), 0u);
    EXPECT_EQ(GetObjectType(emh), 0u);
}

}  // namespace

namespace {

using emfw::Emf;

// An enhanced metafile of every kind the conversion takes, under a rotation of `angle` degrees
// about the picture's centre, and the same calls made directly on dc. A Windows metafile cannot
// turn a picture, so the picture is left out of a rotation.
Emf emf_and_direct(HDC dc, double angle, bool text)
{
    const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    // The offsets keep the centre (100, 50) in place: x becomes 100c - 50s + dx = 100 and y
    // becomes 100s + 50c + dy = 50. At 30 degrees dx is about 38.4 and dy about -43.3; at 0 both
    // are 0 and the transform is the identity.
    const float dx = float(100 - 100 * c + 50 * s), dy = float(50 - 100 * s - 50 * c);
    Emf e;
    e.world(float(c), float(s), float(-s), float(c), dx, dy);
    // Without a rotation the direct calls draw as the metafile's do: right and bottom edges left
    // out, which the advanced mode would draw.
    if (angle != 0) {
        // The advanced mode must come first, because SetWorldTransform fails in the compatible
        // mode.
        SetGraphicsMode(dc, GM_ADVANCED);
        const XFORM xf{float(c), float(s), float(-s), float(c), dx, dy};
        SetWorldTransform(dc, &xf);
    }
    // These records carry their handle numbers: pen 1, brushes 2 and 3, font 4. The numbers are
    // chosen here and not by order of creation as in the Windows metafile above.
    e.pen(1, PS_SOLID, 1, RGB(200, 0, 0)).brush(2, BS_SOLID, RGB(0, 0, 220)).select(1).select(2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 220)), green = CreateSolidBrush(RGB(0, 160, 0));
    HGDIOBJ oldp = SelectObject(dc, pen), oldb = SelectObject(dc, blue);
    e.rect(40, 20, 90, 45);
    Rectangle(dc, 40, 20, 90, 45);
    e.brush(3, BS_SOLID, RGB(0, 160, 0)).select(3).fillmode(ALTERNATE);
    SelectObject(dc, green);
    SetPolyFillMode(dc, ALTERNATE);
    e.polypolygon16({{100, 15, 150, 15, 150, 60, 100, 60}, {112, 27, 138, 27, 138, 48, 112, 48}});
    const POINT pp[8] = {{100, 15}, {150, 15}, {150, 60}, {100, 60}, {112, 27}, {138, 27}, {138, 48}, {112, 48}};
    const INT counts[2] = {4, 4};
    PolyPolygon(dc, pp, counts, 2);
    // The four points must equal those given to PolyBezier below: a start, two control points and
    // an end.
    e.poly16(85, {40, 80, 60, 50, 90, 100, 110, 70});
    const POINT bz[4] = {{40, 80}, {60, 50}, {90, 100}, {110, 70}};
    PolyBezier(dc, bz, 4);
    std::vector<uint8_t> dib(40 + 16, 0);
    dib[0] = 40, dib[4] = 2, dib[8] = 2, dib[12] = 1, dib[14] = 32;
    const uint32_t px[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
    std::memcpy(dib.data() + 40, px, 16);
    if (angle == 0)
        e.stretchdib(120, 70, 30, 20, 2, 2, dib);
    if (angle == 0)
        StretchDIBits(dc, 120, 70, 30, 20, 0, 0, 2, 2, dib.data() + 40, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    HFONT font = nullptr;
    if (text) {
        e.font(4, 16, "Arial").select(4).textcolour(RGB(90, 0, 90)).align(TA_BASELINE).text(60, 95, "Meta");
        LOGFONTA lf{};
        lf.lfHeight = 16;
        lf.lfWeight = 400;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
        font = CreateFontIndirectA(&lf);
        HGDIOBJ oldf = SelectObject(dc, font);
        SetTextColor(dc, RGB(90, 0, 90)), SetTextAlign(dc, TA_BASELINE);
        ExtTextOutA(dc, 60, 95, 0, nullptr, "Meta", 4, nullptr);
        SelectObject(dc, oldf);
        DeleteObject(font);
    }
    // The old objects go back in before the deletions, as a selected object cannot be deleted.
    // Fill mode, text colour, alignment and world transform stay changed, so a caller that reuses
    // the DC wraps this function in SaveDC and RestoreDC.
    SelectObject(dc, oldp), SelectObject(dc, oldb);
    DeleteObject(pen), DeleteObject(blue), DeleteObject(green);
    return e;
}

// Takes the records through a real handle and back out as Windows metafile bits. The first
// GetWinMetaFileBits call gives the size and the second must fill exactly that many bytes.
std::vector<uint8_t> wmf_of(const Emf& e)
{
    const std::vector<uint8_t> b = e.bytes();
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(b.size()), b.data());
    EXPECT_NE(h, nullptr);
    std::vector<uint8_t> wmf(GetWinMetaFileBits(h, 0, nullptr, MM_TEXT, nullptr));
    EXPECT_EQ(GetWinMetaFileBits(h, UINT(wmf.size()), wmf.data(), MM_TEXT, nullptr), wmf.size());
    DeleteEnhMetaFile(h);
    return wmf;
}

TEST(EnhMetafile, ItsConversionDrawsWhatTheCallsDraw)
{
    for (double angle : {0.0, 30.0}) {
        for (bool text : {false, true}) {
            SCOPED_TRACE(std::to_string(angle) + (text ? " with text" : ""));
            Canvas direct(200, 100), played(200, 100);
            const int saved = SaveDC(direct.dc);
            const Emf e = emf_and_direct(direct.dc, angle, text);
            RestoreDC(direct.dc, saved);
            const std::vector<uint8_t> wmf = wmf_of(e);
            HMETAFILE mf = SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
            ASSERT_NE(mf, nullptr);
            EXPECT_TRUE(PlayMetaFile(played.dc, mf));
            DeleteMetaFile(mf);
            // Points rounded to whole units after the rotation and flattened Beziers move a few
            // edge pixels; shapes that went missing or moved would change many more.
            const auto [differ, inked] = compare(played, direct);
            // VX_DEBUG_EMF names a folder that keeps both pictures for a look.
            if (const char* keep = std::getenv("VX_DEBUG_EMF")) {
                // Angle and text flag are joined as numbers, so the picture at 30 degrees without
                // text is kept as emf_300_played.png.
                const std::string at = std::string(keep) + "/emf_" + std::to_string(int(angle)) + std::to_string(text);
                save_png(played, at + "_played.png");
                save_png(direct, at + "_direct.png");
            }
            EXPECT_GT(inked, 3000);
            // Upright shapes may differ in under 1 in 100 of the inked pixels, the rest in under 1
            // in 12. With 3600 inked pixels that means fewer than 36 or fewer than 300.
            EXPECT_LT(differ, angle == 0 && !text ? inked / 100 : inked / 12);
            if (!text && angle == 30) {
                const std::string shot = (vxtest::scratch_root() / "vx_emf_played.png").string();
                save_png(played, shot);
                wintest::expect_same_picture(shot, std::string(VX_TEST_DATA_DIR) + "/emf_rotated_played.png");
                std::filesystem::remove(shot);
            }
        }
    }
}

TEST(EnhMetafile, ARecordingPlaysWhatTheCallsDraw)
{
    for (double angle : {0.0, 30.0}) {
        for (bool text : {false, true}) {
            SCOPED_TRACE(std::to_string(angle) + (text ? " with text" : ""));
            Canvas direct(200, 100), played(200, 100);
            const int saved = SaveDC(direct.dc);
            emf_and_direct(direct.dc, angle, text);
            RestoreDC(direct.dc, saved);
            HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, "Velmora test");
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(GetDeviceCaps(rec, TECHNOLOGY), DT_METAFILE);
            // The same function now draws into the recording DC. The Emf it returns is dropped,
            // because here the layer has to write the records itself.
            emf_and_direct(rec, angle, text);
            HENHMETAFILE h = CloseEnhMetaFile(rec);
            ASSERT_NE(h, nullptr);
            // Closing ends the recording DC as well, so its handle no longer names an object and
            // must not be deleted again.
            EXPECT_EQ(GetObjectType(rec), 0u);
            // Played onto its own bounds, the picture lands where it was drawn.
            std::vector<uint8_t> bits(GetEnhMetaFileBits(h, 0, nullptr));
            // The bounds are read from the header at byte 8, so a full header of 88 bytes has to
            // be there first.
            ASSERT_GE(bits.size(), 88u);
            GetEnhMetaFileBits(h, UINT(bits.size()), bits.data());
            int32_t b[4];
            std::memcpy(b, bits.data() + 8, 16);
            // The bounds include their last row and column while a RECT leaves them out. Without
            // the + 1 the picture would be squeezed by a pixel each way.
            const RECT onto{b[0], b[1], b[2] + 1, b[3] + 1};
            EXPECT_TRUE(PlayEnhMetaFile(played.dc, h, &onto));
            DeleteEnhMetaFile(h);
            const auto [differ, inked] = compare(played, direct);
            EXPECT_GT(inked, 3000);
            EXPECT_LT(differ, angle == 0 && !text ? inked / 100 : inked / 12);
            if (!text) {
                const std::string shot = (vxtest::scratch_root() / "vx_emf_recorded.png").string();
                save_png(played, shot);
                wintest::expect_same_picture(shot, std::string(VX_TEST_DATA_DIR) + "/emf_recorded_" + std::to_string(int(angle)) + ".png");
                std::filesystem::remove(shot);
            }
        }
    }
}

TEST(EnhMetafile, ARecordingToAFileKeepsItsFrameAndDescription)
{
    // The process id keeps test processes that run side by side from writing to the same file.
    const auto file = vxtest::scratch_root() / ("vx_recorded_" + std::to_string(getpid()) + ".emf");
    // The frame is in 1/100 mm: 200 pixels at 96 dpi are 200 * 2540 / 96 = 5291.7, rounded to
    // 5292, and 100 pixels come to 2646.
    const RECT frame{0, 0, 5292, 2646};
    HDC rec = CreateEnhMetaFileA(nullptr, file.c_str(), &frame, "Velmora for Windows NT");
    ASSERT_NE(rec, nullptr);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0)), red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(rec, black);
    // Saves and restores, relative and absolute, come back as the states they name.
    const int level = SaveDC(rec);
    // The first save holds black and the second holds red. RestoreDC(-1) goes back to red and
    // RestoreDC(level) to black, so a black rectangle in playback shows that both were recorded
    // with the right meaning.
    SelectObject(rec, red);
    SaveDC(rec);
    SetTextColor(rec, RGB(1, 2, 3));
    EXPECT_TRUE(RestoreDC(rec, -1));
    EXPECT_TRUE(RestoreDC(rec, level));
    Rectangle(rec, 0, 0, 200, 100);
    SelectObject(rec, old);
    DeleteObject(black);
    DeleteObject(red);
    HENHMETAFILE h = CloseEnhMetaFile(rec);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> bits(GetEnhMetaFileBits(h, 0, nullptr));
    GetEnhMetaFileBits(h, UINT(bits.size()), bits.data());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    // The file and the handle must hold the same bytes, header included.
    EXPECT_EQ(written, bits);
    int32_t f[4];
    std::memcpy(f, bits.data() + 24, 16);
    EXPECT_EQ(f[2], 5292);
    EXPECT_EQ(f[3], 2646);
    uint32_t ndesc = 0, offdesc = 0;
    std::memcpy(&ndesc, bits.data() + 60, 4);
    std::memcpy(&offdesc, bits.data() + 64, 4);
    // The description has 22 characters and the count takes in the closing null, which makes 23.
    ASSERT_EQ(ndesc, 23u);
    ASSERT_LE(offdesc + 2 * ndesc, bits.size());
    std::string desc;
    // Characters are two bytes wide, little-endian, and plain ASCII here, so the low byte is
    // enough. The loop stops before the null.
    for (uint32_t i = 0; i + 1 < ndesc; ++i)
        desc += char(bits[offdesc + 2 * i]);
    EXPECT_EQ(desc, "Velmora for Windows NT");
    // Played onto a rectangle of the frame's pixels, the rectangle fills it.
    Canvas c(200, 100);
    const RECT r{0, 0, 200, 100};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, h, &r));
    EXPECT_EQ(c.at(100, 50), gditest::kBlack);
    EXPECT_EQ(c.at(2, 2), gditest::kBlack);
    DeleteEnhMetaFile(h);
}

TEST(EnhMetafile, PlayingMapsThePictureOntoTheRectangle)
{
    Emf e;
    // The bounds include their last pixel, so 99 and 49 describe a picture of 100 x 50. The target
    // below is just as large, so the picture is moved by (50, 20) without being scaled.
    e.bounds[2] = 99, e.bounds[3] = 49;
    e.brush(1, BS_SOLID, RGB(0, 0, 0)).select(1).rect(0, 0, 100, 50);
    const std::vector<uint8_t> b = e.bytes();
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(b.size()), b.data());
    Canvas c(200, 100);
    const RECT r{50, 20, 150, 70};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, h, &r));
    EXPECT_EQ(c.at(100, 45), gditest::kBlack);
    // The target spans x 50 to 150 and y 20 to 70. This point lies 5 pixels to its left and the
    // next one lies below it, so both must stay white.
    EXPECT_EQ(c.at(45, 45), gditest::kWhite);
    EXPECT_EQ(c.at(100, 75), gditest::kWhite);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    DeleteEnhMetaFile(h);
}

TEST(EnhMetafile, AWindowsMetafileWrappedPlaysTheSamePicture)
{
    Canvas scratch(200, 100), wmf_played(200, 100), emf_played(200, 100);
    std::vector<uint8_t> bytes;
    {
        Both b{{}, scratch.dc, {}};
        // The drawing on scratch is not looked at. The call is made for the records in b.w, and
        // their playback as a Windows metafile is the picture to match.
        draw(b, true);
        bytes = b.w.bytes();
    }
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    ASSERT_TRUE(PlayMetaFile(wmf_played.dc, mf));
    DeleteMetaFile(mf);
    // 200 x 100 pixels at 96 dpi in 1/100 mm.
    const METAFILEPICT pict{MM_ANISOTROPIC, 5292, 2646, nullptr};
    HENHMETAFILE emh = SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), nullptr, &pict);
    ASSERT_NE(emh, nullptr);
    std::vector<uint8_t> emf(GetEnhMetaFileBits(emh, 0, nullptr));
    ASSERT_EQ(GetEnhMetaFileBits(emh, UINT(emf.size()), emf.data()), emf.size());
    int32_t frame[4];
    std::memcpy(frame, emf.data() + 24, 16);
    EXPECT_EQ(frame[2], 5292);
    EXPECT_EQ(frame[3], 2646);
    // A second metafile is made from the bits of the first, so what gets played has been through
    // its stored form and must stand without the original handle.
    HENHMETAFILE again = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_NE(again, nullptr);
    const RECT r{0, 0, 200, 100};
    EXPECT_TRUE(PlayEnhMetaFile(emf_played.dc, again, &r));
    const auto [differ, inked] = compare(emf_played, wmf_played);
    EXPECT_GT(inked, 5000);
    EXPECT_LT(differ, inked / 50);
    DeleteEnhMetaFile(emh);
    DeleteEnhMetaFile(again);
    Wmf bad;
    // The version that SetMetaFileBitsEx turns down must be turned down on this way in too.
    bad.version = 0x200;
    const std::vector<uint8_t> bb = bad.bytes();
    EXPECT_EQ(SetWinMetaFileBits(UINT(bb.size()), bb.data(), nullptr, &pict), nullptr);
}

// wmf2svg (libwmf) reads the conversion as a Windows metafile and finds its shapes.
TEST(EnhMetafile, AnotherReaderFindsTheConvertedShapes)
{
    if (std::system("command -v wmf2svg > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    Canvas scratch(200, 100);
    const std::vector<uint8_t> wmf = wmf_of(emf_and_direct(scratch.dc, 0, true));
    const auto dir = vxtest::scratch_root() / ("vx_wmf2svg_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the whole file is on disk before wmf2svg opens it.
        std::ofstream out(dir / "in.wmf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(wmf.data()), std::streamsize(wmf.size()));
    }
    const std::string cmd = "wmf2svg -o " + (dir / "out.svg").string() + " " + (dir / "in.wmf").string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "out.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    // Counts matches in the SVG text. The searches start with "<" and end with a space where a tag
    // is meant, so that a longer tag name is not counted.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1))
            ++n;
        return n;
    };
    // The rectangle of 50 x 25, the polygon with its hole as one path of two figures, the Bezier as
    // a polyline, the picture of 30 x 20 and the text.
    EXPECT_EQ(count("<rect "), 1u) << svg;
    EXPECT_NE(svg.find("width=\"50.000000\""), std::string::npos) << svg;
    EXPECT_EQ(count("<path "), 1u) << svg;
    EXPECT_EQ(count(" Z"), 2u) << svg;
    EXPECT_EQ(count("<polyline "), 1u) << svg;
    EXPECT_EQ(count("<image "), 1u) << svg;
    EXPECT_NE(svg.find("width=\"30.000000\""), std::string::npos) << svg;
    EXPECT_NE(svg.find(">Meta</text>"), std::string::npos) << svg;
}

}  // namespace

namespace {

// What the clip tests draw: an unclipped grey ground over the whole picture, so that every
// recording has the same bounds, and then shapes over all of it that show where the clip lets
// them through.
void ground(HDC dc)
{
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    HGDIOBJ old = SelectObject(dc, grey);
    Rectangle(dc, 0, 0, 200, 100);
    SelectObject(dc, old);
    DeleteObject(grey);
}

// Shapes that reach over nearly the whole picture, so that a wrong clip shows up wherever its edge
// lies. The old brush goes back in before both new ones are deleted.
void shapes(HDC dc, COLORREF fill)
{
    HBRUSH b = CreateSolidBrush(fill), red = CreateSolidBrush(RGB(220, 0, 0));
    HGDIOBJ old = SelectObject(dc, b);
    Rectangle(dc, 2, 2, 198, 98);
    SelectObject(dc, red);
    Ellipse(dc, 40, 8, 160, 92);
    const POINT tri[3] = {{0, 99}, {100, 0}, {199, 99}};
    Polyline(dc, tri, 3);
    SelectObject(dc, old);
    DeleteObject(b), DeleteObject(red);
}

// Takes over the region it is given. ExtSelectClipRgn works on a copy, so the handle can be
// deleted at once and callers pass in freshly made regions.
void region(HDC dc, HRGN r, int mode)
{
    ExtSelectClipRgn(dc, r, mode);
    DeleteObject(r);
}

void star_path(HDC dc)
{
    // The points run in star order, so the outline crosses itself. WINDING fills the middle and
    // ALTERNATE leaves it open, which tells the two fill modes apart. SelectClipPath uses the path
    // up, so it is built anew for each clip.
    const POINT star[5] = {{100, 2}, {160, 98}, {10, 35}, {190, 35}, {40, 98}};
    BeginPath(dc);
    Polygon(dc, star, 5);
    EndPath(dc);
}

// Turns about (100, 50), the centre of the picture, with the same offsets as emf_and_direct. The
// DC is left in the advanced mode with the transform set, and the caller has to undo that.
void turn(HDC dc, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM xf{float(c), float(s), float(-s), float(c), float(100 - 100 * c + 50 * s), float(50 - 100 * s - 50 * c)};
    SetWorldTransform(dc, &xf);
}

struct ClipCase {
    const char* name;
    std::function<void(HDC)> draw;  // after the ground
};

const std::vector<ClipCase>& clip_cases()
{
    // Built once and kept, so the name pointers stay the same between calls. The clip test picks
    // its reference picture by the entry at index 1, so a case put in before it would change which
    // one is compared.
    static const std::vector<ClipCase> cases = {
        {"an elliptic region",
         [](HDC dc) {
             region(dc, CreateEllipticRgn(20, 10, 180, 90), RGN_COPY);
             shapes(dc, RGB(0, 0, 220));
         }},
        {"regions combined in every mode",
         [](HDC dc) {
             region(dc, CreateRectRgn(10, 10, 190, 90), RGN_COPY);
             region(dc, CreateEllipticRgn(60, 20, 140, 80), RGN_DIFF);
             region(dc, CreateRectRgn(0, 40, 30, 60), RGN_OR);
             // Within y 10 to 90 this band already belongs to the clip and is taken out. Above and
             // below that it is added. The rounded rectangle that follows then trims the parts
             // that stick out.
             region(dc, CreateRectRgn(150, 0, 170, 100), RGN_XOR);
             region(dc, CreateRoundRectRgn(5, 5, 195, 95, 40, 40), RGN_AND);
             shapes(dc, RGB(0, 0, 220));
         }},
        {"a rectangle excluded, then a region",
         [](HDC dc) {
             ExcludeClipRect(dc, 80, 0, 120, 100);
             // The exclusion comes first, on a DC without a clip region, and the ellipse is then
             // cut by it. Two halves remain, left of x 80 and right of x 120.
             region(dc, CreateEllipticRgn(10, 5, 190, 95), RGN_AND);
             shapes(dc, RGB(0, 150, 0));
         }},
        {"a clip path filled by winding",
         [](HDC dc) {
             SetPolyFillMode(dc, WINDING);
             star_path(dc);
             SelectClipPath(dc, RGN_COPY);
             shapes(dc, RGB(0, 0, 220));
         }},
        {"a clip path by alternate, within a region",
         [](HDC dc) {
             // No fill mode is set here, so the star counts under the default, ALTERNATE, with its
             // middle open. The rectangle then cuts it off at x 120.
             region(dc, CreateRectRgn(0, 0, 120, 100), RGN_COPY);
             star_path(dc);
             SelectClipPath(dc, RGN_AND);
             shapes(dc, RGB(0, 0, 220));
         }},
        {"a region moved",
         [](HDC dc) {
             region(dc, CreateEllipticRgn(10, 10, 110, 70), RGN_COPY);
             // The ellipse moves from 10..110 by 10..70 to 55..155 by 30..90. The shapes drawn
             // afterwards do not move with it.
             OffsetClipRgn(dc, 45, 20);
             shapes(dc, RGB(0, 0, 220));
         }},
        {"the clip taken away again",
         [](HDC dc) {
             region(dc, CreateEllipticRgn(10, 10, 110, 90), RGN_COPY);
             shapes(dc, RGB(0, 0, 220));
             SelectClipRgn(dc, nullptr);
             HBRUSH b = CreateSolidBrush(RGB(0, 150, 0));
             HGDIOBJ old = SelectObject(dc, b);
             // Reaches to x 190, well past the ellipse's edge at 110, so a clip that was still in
             // force would cut it off.
             Rectangle(dc, 90, 30, 190, 70);
             SelectObject(dc, old);
             DeleteObject(b);
         }},
        {"saves and restores bring their clips back",
         [](HDC dc) {
             const int level = SaveDC(dc);
             region(dc, CreateEllipticRgn(0, 0, 120, 100), RGN_COPY);
             SaveDC(dc);
             ExcludeClipRect(dc, 30, 30, 90, 70);
             shapes(dc, RGB(0, 0, 220));
             // Goes back to the ellipse without the excluded rectangle, which then moves 80 to the
             // right. The restore to level after it drops the ellipse too, so the last shapes are
             // clipped by the rectangle 150..190 by 10..40 alone.
             RestoreDC(dc, -1);
             OffsetClipRgn(dc, 80, 0);
             shapes(dc, RGB(0, 150, 0));
             RestoreDC(dc, level);
             IntersectClipRect(dc, 150, 10, 190, 40);
             shapes(dc, RGB(220, 220, 0));
         }},
        {"clips made under a turned world",
         [](HDC dc) {
             turn(dc, 20);
             // Inside the surface, which a DC's clip never leaves: moved, it leaves no gap.
             IntersectClipRect(dc, 30, 25, 170, 75);
             star_path(dc);
             SelectClipPath(dc, RGN_DIFF);
             OffsetClipRgn(dc, 10, 0);
             // The clip stays turned; the shapes are drawn plain, as a Windows metafile draws.
             ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
             // The transform has to be the identity by now, as a DC cannot return to the
             // compatible mode while it holds another one.
             SetGraphicsMode(dc, GM_COMPATIBLE);
             shapes(dc, RGB(0, 0, 220));
         }},
    };
    return cases;
}

// Clips recorded into an enhanced metafile clip its playback, and the Windows metafile it converts
// into, exactly as the calls made on a DC clip them.
TEST(EnhMetafile, RecordedClipsClipThePlaybackAsTheCalls)
{
    for (const ClipCase& c : clip_cases()) {
        SCOPED_TRACE(c.name);
        Canvas direct(200, 100), played(200, 100), converted(200, 100);
        const int saved = SaveDC(direct.dc);
        // Drawn before the clip is set, here and in the recording. A clipped ground would change
        // the recorded bounds, and the fixed target rectangle below would no longer fit.
        ground(direct.dc);
        c.draw(direct.dc);
        RestoreDC(direct.dc, saved);
        HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        ground(rec);
        c.draw(rec);
        HENHMETAFILE h = CloseEnhMetaFile(rec);
        ASSERT_NE(h, nullptr);
        std::vector<uint8_t> bits(GetEnhMetaFileBits(h, 0, nullptr));
        GetEnhMetaFileBits(h, UINT(bits.size()), bits.data());
        int32_t b[4];
        std::memcpy(b, bits.data() + 8, 16);
        EXPECT_EQ(b[2], 200);
        EXPECT_EQ(b[3], 100);
        // The bounds run from 0 to 200 and 0 to 100 with both ends counted, so a target of 201 x
        // 101 plays the picture at its own size.
        const RECT onto{0, 0, 201, 101};
        EXPECT_TRUE(PlayEnhMetaFile(played.dc, h, &onto));
        // The Windows metafile alone, with its window onto the same pixels.
        std::vector<uint8_t> wmf(GetWinMetaFileBits(h, 0, nullptr, MM_ANISOTROPIC, nullptr));
        GetWinMetaFileBits(h, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
        DeleteEnhMetaFile(h);
        HMETAFILE mf = SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
        ASSERT_NE(mf, nullptr);
        EXPECT_TRUE(PlayMetaFile(converted.dc, mf));
        DeleteMetaFile(mf);
        const auto [differ, inked] = compare(played, direct);
        // No tolerance here: neither the playback nor the converted metafile may differ from the
        // direct drawing by a single pixel.
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(compare(converted, direct).first, 0);
        EXPECT_GT(inked, 15000);
        // The clip does not outlive the playback.
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetClipRgn(played.dc, r), 0);
        DeleteObject(r);
        if (std::getenv("VX_DEBUG_EMF")) {
            save_png(played, (vxtest::scratch_root() / "clip_played_").string() + c.name + ".png");
            save_png(direct, (vxtest::scratch_root() / "clip_direct_").string() + c.name + ".png");
        }
        // Compares pointers and not text, which works because both come from the one static list.
        if (c.name == clip_cases()[1].name) {
            const std::string shot = (vxtest::scratch_root() / "vx_emf_clipped.png").string();
            save_png(played, shot);
            wintest::expect_same_picture(shot, std::string(VX_TEST_DATA_DIR) + "/emf_clipped.png");
            std::filesystem::remove(shot);
        }
    }
}

// Played into a rectangle of a DC that has a world transform or a mapping of its own, the picture
// lands where that rectangle lies after them: just where the same calls drawn directly land.
TEST(EnhMetafile, PlayingFollowsTheDcsTransform)
{
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ground(rec);
    shapes(rec, RGB(0, 0, 200));
    HENHMETAFILE h = CloseEnhMetaFile(rec);
    ASSERT_NE(h, nullptr);
    // The transform is captured by value, since the returned function runs later, once for each
    // canvas.
    auto world = [](XFORM xf) {
        return [xf](HDC dc) {
            SetGraphicsMode(dc, GM_ADVANCED);
            SetWorldTransform(dc, &xf);
        };
    };
    struct Case {
        const char* name;
        std::function<void(HDC)> transform;
        POINT at;  // where the rectangle starts; drawn directly, the calls move there
        int size;  // times the picture's size
        bool picture;
    };
    const Case cases[] = {
        {"upright", [](HDC) {}, {0, 0}, 1, false},
        {"upright, moved and twice the size", [](HDC) {}, {-30, -20}, 2, false},
        {"moved by the world transform", world({1, 0, 0, 1, 25, 15}), {0, 0}, 1, false},
        {"scaled", world({0.5f, 0, 0, 0.75f, 40, 10}), {20, 10}, 1, false},
        {"turned", [](HDC dc) { turn(dc, 30); }, {0, 0}, 1, false},
        {"turned, moved", [](HDC dc) { turn(dc, 30); }, {60, 40}, 1, true},
        {"turned and scaled", world({0.6f, 0.35f, -0.35f, 0.6f, 60, -10}), {10, 10}, 1, false},
        {"a mapping mode of its own",
         [](HDC dc) {
             // Halves x and divides y by three, then moves by (10, 5). The rectangle's corner (40,
             // 30) therefore lands at (20 + 10, 10 + 5) = (30, 15).
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 400, 300, nullptr);
             SetViewportExtEx(dc, 200, 100, nullptr);
             SetViewportOrgEx(dc, 10, 5, nullptr);
         },
         {40, 30}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas direct(300, 200), played(300, 200);
        c.transform(direct.dc);
        // The direct drawing has to be moved to where the target rectangle starts. How that is
        // done depends on the state c.transform left: a world transform, plain MM_TEXT, or a
        // mapping of its own.
        if (GetGraphicsMode(direct.dc) == GM_ADVANCED) {
            const XFORM move{float(c.size), 0, 0, float(c.size), float(c.at.x), float(c.at.y)};
            // Multiplied from the left, the move works on the picture's own coordinates before the
            // existing transform, just as the target rectangle is given in coordinates that the
            // transform has yet to map.
            ModifyWorldTransform(direct.dc, &move, MWT_LEFTMULTIPLY);
        } else if (GetMapMode(direct.dc) == MM_TEXT) {
            SetMapMode(direct.dc, MM_ANISOTROPIC);
            // The window extent is still 1 x 1, so the viewport extent is the scale. At size 2
            // from (-30, -20) the point (50, 40) lands on (70, 60).
            SetViewportExtEx(direct.dc, c.size, c.size, nullptr);
            SetViewportOrgEx(direct.dc, c.at.x, c.at.y, nullptr);
        } else {
            // With the origin at (-40, -30), logical 0 maps to (0 + 40) / 2 + 10 = 30 across and
            // (0 + 30) / 3 + 5 = 15 down, where the target's corner lies.
            SetWindowOrgEx(direct.dc, -c.at.x, -c.at.y, nullptr);  // the size stays
        }
        ground(direct.dc);
        shapes(direct.dc, RGB(0, 0, 200));
        c.transform(played.dc);
        // The recorded bounds are 201 x 101 pixels with both ends counted, so the target is that
        // many times the size factor.
        const RECT onto{c.at.x, c.at.y, c.at.x + 201 * c.size, c.at.y + 101 * c.size};
        EXPECT_TRUE(PlayEnhMetaFile(played.dc, h, &onto));
        const auto [differ, inked] = compare(played, direct);
        EXPECT_GT(inked, 2000);
        EXPECT_LE(differ, inked / 200);
        if (std::getenv("VX_DEBUG_EMF")) {
            save_png(played, (vxtest::scratch_root() / "transform_played_").string() + c.name + ".png");
            save_png(direct, (vxtest::scratch_root() / "transform_direct_").string() + c.name + ".png");
        }
        if (c.picture) {
            const std::string shot = (vxtest::scratch_root() / "vx_emf_turned.png").string();
            save_png(played, shot);
            wintest::expect_same_picture(shot, std::string(VX_TEST_DATA_DIR) + "/emf_played_turned.png");
            std::filesystem::remove(shot);
        }
    }
    DeleteEnhMetaFile(h);
}

}  // namespace

namespace {

// Region records of a Windows metafile clip as the region calls do: selected by either record,
// moved, saved and restored, mapped with the metafile's window, and inside the clip the DC had.
TEST(Metafile, RegionRecordsClipAsTheCalls)
{
    Canvas direct(200, 100), played(200, 100);
    // Both DCs get a clip of their own up to x 190. Playback must stay inside it and must leave it
    // in place afterwards.
    IntersectClipRect(direct.dc, 0, 0, 190, 100);
    IntersectClipRect(played.dc, 0, 0, 190, 100);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 220)), green = CreateSolidBrush(RGB(0, 150, 0));
    Wmf w;
    // Four slots: blue brush 0, region 1, green brush 2, and slot 3, which stays empty for the
    // clipregion(3) call at the end.
    w.nobjects = 4;
    // Half scale: the region's logical units are mapped as the shapes' are.
    w.rec(0x0103, {MM_ANISOTROPIC}).window(0, 0, 400, 200).rec(0x020E, {100, 200});
    w.brush(0, cref(RGB(0, 0, 220))).select(0);
    // Each band is top, bottom and then pairs of left and right. The middle one, 40 to 120, has
    // two spans, 20 to 80 and 120 to 180. The same four rectangles are listed in rs below.
    w.region({{0, 40, 20, 180}, {40, 120, 20, 80, 120, 180}, {120, 200, 40, 360}});
    w.clipregion(1).rect(0, 0, 400, 200);
    // The offset is in logical units, so (200, 20) is (100, 10) pixels at half scale. The restore
    // brings back both the unmoved clip and the blue brush.
    w.save().offsetclip(200, 20).brush(0, cref(RGB(0, 150, 0))).select(2).rect(0, 0, 400, 200).restore();
    // Here the region is chosen by the ordinary select record, which must set the clip just as
    // clipregion does.
    w.select(1).rect(0, 0, 400, 200).del(1);
    // An index without a region takes the metafile's clip away; the DC's stays.
    w.clipregion(3).rect(360, 60, 400, 120);
    const int saved = SaveDC(direct.dc);
    SetMapMode(direct.dc, MM_ANISOTROPIC);
    SetWindowExtEx(direct.dc, 400, 200, nullptr), SetViewportExtEx(direct.dc, 200, 100, nullptr);
    HGDIOBJ old = SelectObject(direct.dc, blue);
    const RECT rs[] = {{20, 0, 180, 40}, {20, 40, 80, 120}, {120, 40, 180, 120}, {40, 120, 360, 200}};
    std::vector<RECT> dev;
    for (RECT r : rs)
        dev.push_back({r.left / 2, r.top / 2, r.right / 2, r.bottom / 2});
    // The clip as device regions: the metafile's region moved by (dx, dy) pixels inside the DC's.
    auto clip_to = [&](bool metafiles, int dx, int dy) {
        HRGN h = CreateRectRgn(0, 0, 0, 0), outer = CreateRectRgn(0, 0, 190, 100);
        for (RECT r : dev) {
            HRGN p = CreateRectRgn(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
            CombineRgn(h, h, p, RGN_OR);
            DeleteObject(p);
        }
        // SelectClipRgn replaces the DC's clip, so the outer limit has to be worked in again each
        // time. Without the metafile's region, outer is combined with itself and stays as it was.
        CombineRgn(h, metafiles ? h : outer, outer, RGN_AND);
        SelectClipRgn(direct.dc, h);
        DeleteObject(h), DeleteObject(outer);
    };
    clip_to(true, 0, 0);
    Rectangle(direct.dc, 0, 0, 400, 200);
    clip_to(true, 100, 10);
    SelectObject(direct.dc, green);
    Rectangle(direct.dc, 0, 0, 400, 200);
    clip_to(true, 0, 0);
    SelectObject(direct.dc, blue);
    Rectangle(direct.dc, 0, 0, 400, 200);
    clip_to(false, 0, 0);
    // Logical 360 to 400 is 180 to 200 in pixels, and the outer clip cuts it at 190. That is why
    // (185, 50) is blue and (195, 50) stays white in the checks below.
    Rectangle(direct.dc, 360, 60, 400, 120);
    SelectObject(direct.dc, old);
    RestoreDC(direct.dc, saved);
    HMETAFILE mf = metafile_of(w);
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(PlayMetaFile(played.dc, mf));
    DeleteMetaFile(mf);
    const auto [differ, inked] = compare(played, direct);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 8000);
    // Wrapped as an enhanced metafile of the window's picture, it clips the same.
    Canvas wrapped(200, 100);
    // The wrapped playback needs the same outer clip, or the strip right of x 190 would differ
    // from the direct picture.
    IntersectClipRect(wrapped.dc, 0, 0, 190, 100);
    const std::vector<uint8_t> bytes = w.bytes();
    const METAFILEPICT pict{MM_ANISOTROPIC, 5292, 2646, nullptr};
    HENHMETAFILE emh = SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), nullptr, &pict);
    ASSERT_NE(emh, nullptr);
    const RECT onto{0, 0, 200, 100};
    EXPECT_TRUE(PlayEnhMetaFile(wrapped.dc, emh, &onto));
    DeleteEnhMetaFile(emh);
    EXPECT_EQ(compare(wrapped, direct).first, 0);
    EXPECT_EQ(played.at(195, 50), gditest::kWhite);  // the DC's own clip held throughout
    EXPECT_EQ(played.at(185, 50), RGB(0, 0, 220));
    RECT box;
    EXPECT_EQ(GetClipBox(played.dc, &box), SIMPLEREGION);
    // The right edge still reads 190, so playback has put back the clip that the DC had before.
    EXPECT_EQ(box.right, 190);
    DeleteObject(blue), DeleteObject(green);
}

}  // namespace
