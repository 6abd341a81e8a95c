// The separation and linearisation modules as the kernel loads and calls them: conversions,
// plate values, the settings look-up, the dialogs driven through the test hook, the output curves
// and the kernel's colour texts.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interact/colset.h"
#include "interact/tests/appwin.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/colour.h"
#include "vxk/container.h"
#include "vxk/curve.h"
#include "vxk/dialogs.h"
#include "vxk/docfile.h"
#include "vxk/kcontrols.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "listink.h"
#include "loaded.h"
#include "output/tests/memraster.h"
#include "moduledesk.h"
#include "shots.h"
#include "vxwin/testing.h"

namespace {

constexpr int32_t kSepId = 0x53434F53;  // 'SCOS'

// A tone table of 256 entries made by f.
int32_t curve(const std::function<int(int)>& f)
{
    int32_t h = vxt::make(RK_TLT);
    std::vector<uint8_t> e(256);
    for (int i = 0; i < 256; ++i)
        e[size_t(i)] = uint8_t(std::clamp(f(i), 0, 255));
    EXPECT_EQ(emm_put(h, sizeof(TLT), 256, e.data()), 0);
    return h;
}

std::vector<uint8_t> entries(int32_t htlt)
{
    std::vector<uint8_t> e(256);
    EXPECT_EQ(emm_get(htlt, sizeof(TLT), 256, e.data()), 0);
    return e;
}

// A settings segment of the separation module whose seven curves f(i, v) makes.
int32_t settings(const std::function<int(int, int)>& f)
{
    int32_t s = vxt::make(RK_XMD, 0);
    vxt::edit<XMD>(s, [](XMD& x) {
        x.id = kSepId;
        x.xid = 0x78434F4C;
        x.vnum = 13;
    });
    for (int i = 0; i < 7; ++i)
        vxt::link(curve([&](int v) { return f(i, v); }), s);
    return s;
}

int32_t curve_of(int32_t seg, uint32_t i)
{
    int32_t h = 0;
    EXPECT_EQ(dsm_lstsub(seg, i, &h), 0);
    return h;
}

class ColourModules : public LoadedModules {
protected:
    int32_t separation() { return sep_ ? sep_ : (sep_ = load("separation.vxm", "xCOL")); }

    int32_t sep_ = 0;
};

// ---- conversions ----

COLDEF cd(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) { return COLDEF{.bytes = {b0, b1, b2, b3}}; }
COLDEF ihs(uint8_t i, uint8_t s, uint16_t h)
{
    COLDEF c{};
    c.ihs = {i, s, h};
    return c;
}

TEST_F(ColourModules, ConvertsBetweenTheColourSystems)
{
    const int32_t id = separation();
    ASSERT_GT(id, 0);
    const struct {
        int32_t from, to;
        COLDEF src, want;
    } cases[] = {
        {0, 1, cd(0, 255, 0, 0), ihs(128, 255, 0)},
        {1, 0, ihs(128, 255, 0), cd(0, 255, 0, 0)},
        {0, 1, cd(0, 0, 255, 0), ihs(128, 255, 12000)},
        {0, 1, cd(0, 0, 0, 255), ihs(128, 255, 24000)},
        {0, 1, cd(0, 90, 90, 90), ihs(90, 0, 0)},
        {1, 0, ihs(77, 0, 9000), cd(0, 77, 77, 77)},
        {3, 0, cd(255, 0, 255, 255), cd(0, 0, 255, 255)},  // light cyan
        {0, 2, cd(0, 10, 20, 30), cd(0xAB, 10, 30, 20)},   // c = r, y = b, m = g
        {0, 3, cd(0, 10, 20, 30), cd(255, 10, 30, 20)},
        {2, 0, cd(0, 10, 30, 20), cd(0, 10, 20, 30)},
        {0, 4, cd(0, 100, 200, 50), cd(0, 0, 0, (80 * 100 + 144 * 200 + 32 * 50) >> 8)},
        {4, 0, cd(0, 0, 0, 33), cd(0, 33, 33, 33)},
        {3, 3, cd(1, 2, 3, 4), cd(1, 2, 3, 4)},
        {1, 1, ihs(5, 6, 700), ihs(5, 6, 700)},
        {0, 9, cd(0, 1, 2, 3), cd(0xAB, 0xAB, 0xAB, 0xAB)},  // no such target: untouched
    };
    for (const auto& c : cases) {
        MXFP_CS_CONV cv{c.from, c.to, c.src, cd(0xAB, 0xAB, 0xAB, 0xAB), 0};
        EXPECT_EQ(xmd_xfunc(id, 2, &cv), 0);
        EXPECT_EQ(std::memcmp(cv.dst.bytes, c.want.bytes, 4), 0)
            << c.from << "->" << c.to << ": " << int(cv.dst.bytes[0]) << " " << int(cv.dst.bytes[1]) << " "
            << int(cv.dst.bytes[2]) << " " << int(cv.dst.bytes[3]);
    }
    MXFP_CS_CONV none{};
    EXPECT_EQ(xmd_xfunc(id, 4, &none), -880);
}

// ---- plate values of pictures ----

// The plane functions by index, written out from their definitions; t are the eleven tables.
int reference(int index, const uint8_t* p, const uint8_t* const* t)
{
    auto inv = [](int v) { return 255 - v; };
    auto sub0 = [](int a, int b) { return std::max(0, a - b); };
    const int k0 = std::min({inv(t[7][p[1]]), inv(t[8][p[2]]), inv(t[9][p[3]])});
    const int cr = sub0(t[7][p[1]], inv(t[10][p[0]]));
    const int cb = sub0(t[8][p[2]], inv(t[10][p[0]]));
    const int cg = sub0(t[9][p[3]], inv(t[10][p[0]]));
    switch (index) {
    case 0: return t[7][p[1]];
    case 1: return t[8][p[2]];
    case 2: return t[9][p[3]];
    case 3: return (80 * t[7][p[1]] + 144 * t[8][p[2]] + 32 * t[9][p[3]]) >> 8;
    case 4: return (t[7][p[1]] & 0xE0) | ((t[8][p[2]] >> 3) & 0x1C) | (t[9][p[3]] >> 6);
    case 5: return inv(t[4][sub0(inv(t[7][p[1]]), t[0][k0])]);
    case 6: return inv(t[5][sub0(inv(t[9][p[3]]), t[1][k0])]);
    case 7: return inv(t[6][sub0(inv(t[8][p[2]]), t[2][k0])]);
    case 8: return inv(t[3][k0]);
    case 11: return t[4][t[7][p[1]]];
    case 12: return t[5][t[9][p[3]]];
    case 13: return t[6][t[8][p[2]]];
    case 14: return t[7][p[1]];
    case 15: return t[8][p[2]];
    case 16: return t[9][p[3]];
    case 17: return t[10][p[0]];
    case 18: case 21: return cr;
    case 19: case 23: return cb;
    case 20: case 22: return cg;
    case 24: return (80 * cr + 144 * cg + 32 * cb) >> 8;
    case 25: return (cr & 0xE0) | (((cg >> 5) << 2) & 0x1C) | ((cb >> 6) & 3);
    default: return -1;
    }
}

// A one-pixel picture with distinct bytes on every plate of every mode, with identity and bent
// curves and tone tables.
TEST_F(ColourModules, PicturesTakeThePlaneFunctionOfModeAndSystem)
{
    const int32_t id = separation();
    const int32_t doc = open_doc();
    uint8_t pix[4] = {40, 200, 120, 60};
    std::vector<uint8_t> tone(256);
    for (int i = 0; i < 256; ++i)
        tone[size_t(i)] = uint8_t(255 - i / 2);
    std::vector<uint8_t> ident(256), white(256, 255);
    for (int i = 0; i < 256; ++i)
        ident[size_t(i)] = uint8_t(i);

    const struct {
        int32_t mode, plate, system, index;
    } cases[] = {
        {0, 0, 0, 0},   {0, 1, 0, 1},   {0, 2, 0, 2},   {0, 0, 3, 21},  {0, 1, 3, 22},  {0, 2, 2, 23},
        {1, 0, 0, 4},   {1, -1, 0, 4},  {1, 0, 3, 25},  {1, -1, 2, 25}, {2, 0, 0, 11},  {2, 1, 0, 12},
        {2, 2, 0, 13},  {2, 0, 3, 18},  {2, 1, 2, 19},  {2, 2, 3, 20},  {3, 0, 0, 5},   {3, 1, 0, 6},
        {3, 2, 0, 7},   {3, 3, 0, 8},   {3, 0, 3, 14},  {3, 1, 3, 15},  {3, 2, 2, 16},  {3, 3, 3, 17},
        {4, 0, 0, 3},   {4, -1, 3, 24}, {4, 0, 2, 24},  {5, 0, 0, 5},   {5, 3, 0, 8},   {5, 2, 5, 16},
        {5, 3, 3, 17},  {3, -1, 0, 3},  {0, 1, 7, 1},  {3, 3, 2, 17},
    };
    for (bool bent : {false, true}) {
        const int32_t seg = bent ? settings([](int i, int v) { return (v * (i + 3)) / 5; }) : 0;
        for (const auto& c : cases) {
            ORD o{};
            o.mode = c.mode;
            o.docplane = c.plate;
            MXFP_CS_SEP s{};
            s.hdoc = doc;
            s.hfxmd = seg;
            s.pord = &o;
            s.src = reinterpret_cast<COLDEF*>(pix);
            s.swidth = 4;
            s.system = c.system;
            s.window = CLR{0, 0, 1, 1};
            if (bent)
                s.ptt[1] = tone.data();
            uint8_t out[4] = {7, 7, 7, 7};
            s.dst = out;
            ASSERT_EQ(xmd_xfunc(id, 1, &s), 0) << c.mode << "/" << c.plate << "/" << c.system;
            // The tables as the service sets them up for this request.
            std::vector<std::vector<uint8_t>> tabs(7, ident);
            for (int i = 0; seg && i < 7; ++i)
                tabs[size_t(i)] = entries(curve_of(seg, uint32_t(i)));
            const uint8_t* t[11];
            for (int i = 0; i < 7; ++i)
                t[i] = tabs[size_t(i)].data();
            t[7] = bent ? tone.data() : ident.data();
            t[8] = t[9] = t[10] = ident.data();
            if (c.system == 2)
                t[3] = t[10] = white.data();
            EXPECT_EQ(out[0], reference(c.index, pix, t))
                << "mode " << c.mode << " plate " << c.plate << " system " << c.system << (bent ? " bent" : "");
        }
    }
}

TEST_F(ColourModules, PictureWindowsAndTheirLimits)
{
    const int32_t id = separation();
    open_doc();
    // Two rows of three pixels in rows of 16 bytes; the window starts at pixel 1 of row 0.
    uint8_t pix[2 * 16] = {};
    for (int i = 0; i < 32; ++i)
        pix[i] = uint8_t(10 * i);
    uint8_t out[2 * 4];
    ORD o{};
    MXFP_CS_SEP s{};
    s.pord = &o;
    s.src = reinterpret_cast<COLDEF*>(pix);
    s.swidth = 16;
    s.dst = out;
    s.window = CLR{1, 0, 3, 2};
    std::memset(out, 9, sizeof out);
    ASSERT_EQ(xmd_xfunc(id, 1, &s), 0);  // red plate: byte 1 of each pixel
    const uint8_t red[8] = {50, 90, 130, 9, 210, 250, uint8_t(290 - 256), 9};
    EXPECT_EQ(std::memcmp(out, red, 8), 0);

    s.window = CLR{2, 0, 3, 1};  // wider than its row
    EXPECT_EQ(xmd_xfunc(id, 1, &s), -6);
    s.window = CLR{0, 0, 1, 1};
    o.mode = 6;
    EXPECT_EQ(xmd_xfunc(id, 1, &s), -880);
    o.mode = 2;
    o.docplane = 8;  // a CMY picture beyond the last plane function
    s.system = 3;
    EXPECT_EQ(xmd_xfunc(id, 1, &s), -6);

    // Plane functions 9 and 10 leave the output as it was.
    o.mode = 3;
    o.docplane = 4;
    s.system = 0;
    out[0] = 77;
    EXPECT_EQ(xmd_xfunc(id, 1, &s), 0);
    EXPECT_EQ(out[0], 77);

    // A plane that is no process colour gives a window of 255.
    const int32_t spot = vxt::make(RK_CDS);
    int32_t planes = 0;
    ASSERT_EQ(dom_plnlh(&planes), 0);
    vxt::link(spot, planes);
    o.mode = 5;
    o.docplane = 4;
    s.window = CLR{0, 0, 3, 2};
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(xmd_xfunc(id, 1, &s), 0);
    const uint8_t blank[8] = {255, 255, 255, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(out, blank, 8), 0);

    // One direct colour as page output asks for it: a pixel with no destination answers in intens.
    o = ORD{};
    o.docplane = 1;  // green
    uint8_t colour[4] = {0, 10, 200, 30};
    MXFP_CS_SEP one{};
    one.pord = &o;
    one.src = reinterpret_cast<COLDEF*>(colour);
    one.swidth = 4;
    one.window = CLR{0, 0, 1, 1};
    ASSERT_EQ(xmd_xfunc(id, 1, &one), 0);
    EXPECT_EQ(one.intens, 200);
    one.window = CLR{0, 0, 2, 1};  // more than one pixel needs somewhere to go
    EXPECT_EQ(xmd_xfunc(id, 1, &one), -6);
}

// ---- single colours ----

class SingleColours : public ColourModules {
protected:
    void SetUp() override
    {
        ColourModules::SetUp();
        id = separation();
        doc = open_doc();
        ASSERT_EQ(emm_get(doc, offsetof(DOC, plnlst), 4, &planes), 0);
    }
    int32_t colour(uint32_t system, COLDEF c, RDEF shown, uint8_t sstat = 0, int32_t plane = 0)
    {
        const int32_t h = vxt::make(RK_CDS);
        vxt::edit<CDS>(h, [&](CDS& d) {
            d.system = system;
            d.cd = c;
            d.rd = shown;
            d.hd.sstat = sstat;
            d.plane = plane;
        });
        return h;
    }
    // The value on plate `plate` of mode `mode`.
    int32_t value(int32_t hcds, int32_t mode, int32_t plate, uint8_t* intens, uint32_t flags = 0)
    {
        ORD o{};
        o.mode = mode;
        o.docplane = plate;
        o.flags = flags;
        MXFP_CS_SEP s{};
        s.hdoc = doc;
        s.pord = &o;
        s.hcds = hcds;
        s.intens = 0xEE;
        const int32_t r = xmd_xfunc(id, 1, &s);
        *intens = s.intens;
        return r;
    }
    int32_t id = 0, doc = 0, planes = 0;
};

TEST_F(SingleColours, ProcessColours)
{
    uint8_t v = 0;
    const RDEF black = vxt::rdef(0, 0, 0, 0);
    // Stored amounts: full grey ink and RGB black are 0 on the grey plate.
    EXPECT_EQ(value(colour(4, cd(0, 0, 0, 255), black), 4, 0, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(value(colour(0, cd(0, 0, 0, 0), black), 4, -1, &v), 0);
    EXPECT_EQ(v, 0);
    // A CYMK colour on its own system's plate is looked up directly: cyan 200 of ink.
    const int32_t cyan = colour(3, cd(0, 200, 0, 0), vxt::rdef(0, 55, 255, 255));
    EXPECT_EQ(value(cyan, 3, 0, &v), 0);
    EXPECT_EQ(v, 55);
    EXPECT_EQ(value(cyan, 3, 1, &v), 0);
    EXPECT_EQ(v, 255);
    // A spot plane in the plate index prints nothing of a process colour.
    vxt::link(colour(4, cd(0, 0, 0, 0), black), planes);
    EXPECT_EQ(value(cyan, 3, 4, &v), 0);
    EXPECT_EQ(v, 255);

    EXPECT_EQ(value(colour(0, cd(0, 0, 0, 0), black, 0x40), 3, 0, &v), -128);
    EXPECT_EQ(value(colour(0, cd(0, 0, 0, 0), black, 0x80), 3, 0, &v), 700);
    EXPECT_EQ(v, 0xEE);  // nothing written

    // Black that does not print over other inks.
    set_mmpb()->nobop = 1;
    const int32_t rgb_black = colour(0, cd(0, 0, 0, 0), black);
    EXPECT_EQ(value(rgb_black, 3, 0, &v), 700);
    EXPECT_EQ(value(rgb_black, 3, 3, &v), 0);
    EXPECT_EQ(v, 0);
    set_mmpb()->nobop = 0;
    EXPECT_EQ(value(rgb_black, 3, 0, &v), 0);
    EXPECT_EQ(v, 255);
}

TEST_F(SingleColours, SpotColoursByTint)
{
    const int32_t plane = colour(3, cd(0, 0, 255, 0), vxt::rdef(0, 255, 255, 0));  // a yellow spot plane
    vxt::link(plane, planes);
    const int32_t own = 4;
    uint8_t v = 0;
    for (int t : {0, 1, 100, 255}) {
        const int32_t c = colour(4, cd(0, 0, 0, uint8_t(t)), vxt::rdef(0, 0, 0, 0), 0, plane);
        EXPECT_EQ(value(c, 5, own, &v), 0);
        EXPECT_EQ(v, 255 - t) << t;
        EXPECT_EQ(value(c, 5, 0, &v), 0);
        EXPECT_EQ(v, 255);
    }
    const int32_t c = colour(4, cd(0, 0, 0, 100), vxt::rdef(0, 0, 0, 0), 0, plane);
    vxt::edit<CDS>(plane, [](CDS& d) { d.hd.sstat |= 0x20; });
    EXPECT_EQ(value(c, 5, 0, &v), 700);
    // Outside plane mode the plane's own colour is mixed with paper by the tint.
    EXPECT_EQ(value(c, 3, 1, &v), 0);  // yellow plate: the plane is full yellow, 0
    EXPECT_EQ(v, 0 + (155 * 255 + 127) / 255);
    // A spot colour must be grey.
    EXPECT_EQ(value(colour(0, cd(0, 0, 0, 0), vxt::rdef(0, 0, 0, 0), 0, plane), 5, own, &v), -128);
}

TEST_F(SingleColours, LinearisationTablesReachThePlates)
{
    uint8_t tabs[4][256];
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 256; ++i)
            tabs[p][i] = uint8_t(i / (p + 2));
    MXFP_CS_SETLIN set{3, {tabs[0], tabs[1], tabs[2], tabs[3]}};
    ASSERT_EQ(xmd_xfunc(id, 3, &set), 0);
    uint8_t v = 0;
    // Direct look-up: ~L[ink] on the colour's own system.
    EXPECT_EQ(value(colour(3, cd(0, 200, 0, 0), vxt::rdef(0, 0, 0, 0)), 3, 0, &v), 0);
    EXPECT_EQ(v, 255 - 200 / 2);
    // Plates flagged for it pass through the plate's table.
    EXPECT_EQ(value(colour(0, cd(0, 0, 0, 0), vxt::rdef(0, 0, 0, 0)), 3, 3, &v, 8), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(value(colour(0, cd(0, 0, 0, 0), vxt::rdef(0, 0, 250, 100)), 3, 1, &v, 8), 0);
    EXPECT_EQ(v, tabs[1][255 - (155 - 5)]);  // yellow of RGB (0, 250, 100): 155 less the black 5
}

// ---- fills drawn on plates ----

// A raster-area frame drawn alone by page output onto a plate of the document's planes.
class PlateFills : public SingleColours {
protected:
    void SetUp() override
    {
        SingleColours::SetUp();
        ofx::start_scratch(scratch, 1 << 20);
        ASSERT_EQ(ras_update(), 0);
        ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
    }
    void TearDown() override
    {
        ofx::end_scratch();
        SingleColours::TearDown();
    }
    // An ellipse 2 mm in from the raster's corner; fill and border colours, border 2 mm wide.
    static int32_t ellipse(RDEF fill, RDEF border)
    {
        const int32_t f = vxt::make_frame(page_sub(), 20000, 20000, kW * 10000, kH * 10000, RK_RAF);
        ofx::paint_area(vxt::data_of(f), fill, 20000, 8);
        vxt::edit<RAF>(vxt::data_of(f), [&](RAF& a) { a.lrast = border; });
        return f;
    }
    // Plate `plate` (mode 3) of frame f drawn on a raster of element size esize whose pixels all
    // held `under` (each channel): one byte a pixel, the red one of 32-bit pixels.
    std::vector<uint8_t> drawn(int32_t f, int plate, uint8_t esize, bool inverted, uint8_t under)
    {
        ofx::Raster r(kPxW, kPxH, kDpi, esize, inverted ? ORD_INVERTED : 0);
        r.o.mode = 3;
        r.o.docplane = plate;
        auto* bytes = reinterpret_cast<uint8_t*>(r.px.data());
        for (size_t i = 0; i < r.px.size() * 4; ++i)
            bytes[i] = esize == 3 && i % 4 == 0 ? 0 : under;
        CLR clip{0, 0, uint32_t(kPxW), uint32_t(kPxH)};
        POPB pb{};
        pb.pord = &r.o;
        pb.pclr = &clip;
        pb.hdoc = doc;
        pb.hpgh = page;
        pb.vflags = 0x20FF;
        EXPECT_EQ(pgo_frame(f, &pb), 0);
        std::vector<uint8_t> px;
        for (int y = 0; y < kPxH; ++y)
            for (int x = 0; x < kPxW; ++x)
                px.push_back(esize == 3 ? uint8_t(r.at(x, y) >> 8) : bytes[size_t(y) * r.o.swidth + size_t(x)]);
        return px;
    }
    static uint8_t at(const std::vector<uint8_t>& px, int x, int y) { return px[size_t(y) * kPxW + size_t(x)]; }

    static constexpr uint32_t kW = 30, kH = 16, kDpi = 72000;  // mm; dots per 1000 inches
    static constexpr int kPxW = int((kW + 4) * 72 / 25.4), kPxH = int((kH + 4) * 72 / 25.4);
    std::vector<uint8_t> scratch;
    int32_t page = 0;
};

TEST_F(PlateFills, ByteRastersShowEachPlatesShareOfFillAndBorder)
{
    const RDEF ink = listink::cymk("ink", 255, 0, 128, 0);
    const RDEF none{0, 2, 0, 0, 0}, red = vxt::rdef(0, 255, 0, 0);
    // Plates: cyan, yellow, magenta, black; 255 is no ink.
    const struct {
        const char* name;
        RDEF fill, border;
        uint8_t centre[4];
    } cases[] = {
        {"RGB fill", red, none, {255, 0, 0, 255}},
        {"list fill", ink, none, {0, 255, 127, 255}},
        {"RGB fill, list border", red, ink, {255, 0, 0, 255}},
        {"list fill, RGB border", ink, red, {0, 255, 127, 255}},
    };
    constexpr uint8_t kUnder = 100;
    const int cx = kPxW / 2, cy = kPxH / 2;
    for (const auto& k : cases) {
        const int32_t f = ellipse(k.fill, k.border);
        for (int plate = 0; plate < 4; ++plate) {
            SCOPED_TRACE(std::string(k.name) + ", plate " + std::to_string(plate));
            const std::vector<uint8_t> bytes = drawn(f, plate, 1, false, kUnder);
            EXPECT_EQ(at(bytes, cx, cy), k.centre[plate]);
            EXPECT_EQ(at(bytes, 8, 8), kUnder) << "the box's corner is outside the ellipse";
            // As a 32-bit raster shows the plate; on an inverted raster the complement.
            EXPECT_TRUE(bytes == drawn(f, plate, 3, false, kUnder));
            std::vector<uint8_t> inverted = drawn(f, plate, 1, true, 255 - kUnder);
            for (uint8_t& b : inverted)
                b = uint8_t(255 - b);
            EXPECT_TRUE(bytes == inverted);
        }
        ASSERT_GE(dsm_unlink(f, page_sub()), 0);
    }
}

// ---- settings ----

TEST_F(ColourModules, SettingsOfFramePageAndDocument)
{
    const int32_t id = separation();
    const int32_t doc = open_doc();
    // The black linearity curve tells the settings apart: black RGB on the black plate is ~T3[255].
    auto marked = [](int k) { return settings([k](int i, int v) { return i == 3 ? k : v; }); };
    int32_t dlist = 0, page = 0, plist = 0;
    ASSERT_EQ(emm_get(doc, offsetof(DOC, dxmdlst), 4, &dlist), 0);
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
    plist = page_list(page);
    const int32_t dseg = marked(10), pseg = marked(20), fseg = marked(30);
    const int32_t frame = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    const int32_t bare = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    auto plate_value = [&](int32_t hfrh) {
        MXFP_CS_SEP s{};
        s.hdoc = doc;
        s.hmpgh = page;
        EXPECT_EQ(xmd_xfunc(id, 0, &s), 0);
        s.hfrh = hfrh;
        if (hfrh)
            EXPECT_EQ(xmd_xfunc(id, 0, &s), 0);
        else
            s.hfxmd = s.hdxmd;
        uint8_t pix[4] = {0, 0, 0, 0}, out[4] = {};
        ORD o{};
        o.mode = 3;
        o.docplane = 3;
        s.pord = &o;
        s.src = reinterpret_cast<COLDEF*>(pix);
        s.swidth = 4;
        s.window = CLR{0, 0, 1, 1};
        s.dst = out;
        EXPECT_EQ(xmd_xfunc(id, 1, &s), 0);
        return 255 - out[0];
    };
    EXPECT_EQ(plate_value(0), 255);  // no settings: identity
    vxt::link(dseg, dlist);
    EXPECT_EQ(plate_value(0), 10);
    vxt::link(pseg, plist);
    EXPECT_EQ(plate_value(0), 20);
    vxt::link(fseg, frame);
    EXPECT_EQ(plate_value(frame), 30);
    EXPECT_EQ(plate_value(bare), 20);
    ASSERT_EQ(dsm_unlink(pseg, plist), 18);
    EXPECT_EQ(plate_value(bare), 10);
}

// Without a curve file the default settings are seven identity curves; a file's curves are taken
// only when it holds seven whole curves.
TEST_F(ColourModules, DefaultSettingsFromTheCurveFile)
{
    auto defaults = [&] {
        std::vector<std::vector<uint8_t>> v;
        int32_t seg = 0;
        EXPECT_EQ(dsm_lstsub(set_mmpb()->dxmdlst, 0, &seg), 0);
        for (uint32_t i = 0; i < 7; ++i)
            v.push_back(entries(curve_of(seg, i)));
        return v;
    };
    separation();
    for (const auto& e : defaults())
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(e[size_t(i)], i);
    xmd_exit();
    ASSERT_EQ(xmd_init(), 0);
    sep_ = 0;

    const std::string file = (folder_ / "COL_SEP.VK7").string();
    auto write = [&](int n, uint32_t size) {
        const int32_t root = vxt::make(RK_GSL, RK_TLT);
        for (int i = 0; i < n; ++i) {
            const int32_t c = curve([i](int v) { return v / (i + 2); });
            ASSERT_GE(emm_resz(c, size, nullptr), 0);
            vxt::link(c, root);
        }
        ASSERT_EQ(dsm_xsave(file.c_str(), 0x374B5346, root), 0);
        dsm_odelete(root);
    };
    for (const auto& bad : {std::pair{6, 272u}, std::pair{7, 100u}}) {
        write(bad.first, bad.second);
        separation();
        EXPECT_EQ(defaults()[1][200], 200) << bad.first << " curves of " << bad.second;
        xmd_exit();
        ASSERT_EQ(xmd_init(), 0);
        sep_ = 0;
    }
    write(7, 272);
    separation();
    const auto d = defaults();
    EXPECT_EQ(d[0][200], 100);
    EXPECT_EQ(d[6][200], 200 / 8);
}

// ---- the dialog ----

class SeparationDialog : public ColourModules {
protected:
    void SetUp() override
    {
        ColourModules::SetUp();
        id = separation();
        doc = open_doc();
        ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
        ASSERT_EQ(emm_get(doc, offsetof(DOC, dxmdlst), 4, &dlist), 0);
        plist = page_list(page);
        frame = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_BMH);
    }
    // Runs the dialog: each dialog that opens gets the next step of the script.
    void run(std::vector<std::function<void(HWND)>> script)
    {
        EXPECT_EQ(run_dialogs(id, script, [](const std::string&) { return IDCANCEL; }), 1);
    }
    // Posts presses to the separation dialog (which is the owner of the editor).
    static void press(HWND dlg, std::initializer_list<int> ids)
    {
        for (int b : ids)
            vxwin_dialog_press(dlg, b);
    }
    // In the curve editor: bends the shown curve (the first, "Black from Cyan") and confirms.
    static std::function<void(HWND)> edit_ok(uint8_t k, HWND* outer, std::initializer_list<int> then)
    {
        std::vector<int> after(then);
        return [k, outer, after](HWND ed) {
            CEPB c{};
            SendDlgItemMessageA(ed, 30, CEM_GET, 0, reinterpret_cast<LPARAM>(&c));
            std::memset(c.Absolute, k, sizeof c.Absolute);
            SendDlgItemMessageA(ed, 30, CEM_SET, 0, reinterpret_cast<LPARAM>(&c));
            vxwin_dialog_press(ed, IDOK);
            for (int b : after)
                vxwin_dialog_press(*outer, b);
        };
    }
    static std::function<void(HWND)> edit_cancel(HWND* outer, std::initializer_list<int> then)
    {
        std::vector<int> after(then);
        return [outer, after](HWND ed) {
            vxwin_dialog_press(ed, IDCANCEL);
            for (int b : after)
                vxwin_dialog_press(*outer, b);
        };
    }
    int32_t segment_of(int32_t owner)
    {
        XSD x{};
        int32_t idx = -1;
        return fre_xmd(owner, 0, kSepId, &idx, &x) >= 0 ? x.hxmd : 0;
    }
    uint8_t first_curve(int32_t seg, int at = 100) { return entries(curve_of(seg, 0))[size_t(at)]; }

    int32_t id = 0, doc = 0, page = 0, dlist = 0, plist = 0, frame = 0;
    HWND outer = nullptr;
};

TEST_F(ColourModules, ExecWithoutADocument)
{
    const int32_t id = separation();
    on_dialog = [](HWND) { ADD_FAILURE() << "no dialog without a document"; };
    EXPECT_EQ(xmd_mexec(id, 0), 0);
    EXPECT_EQ(alerts, std::vector<int>{43});
}

TEST_F(SeparationDialog, DoneAtOnceChangesNothing)
{
    run({[](HWND d) { press(d, {11}); }});  // the first run gives the document its settings
    const int32_t dseg = segment_of(dlist);
    ASSERT_NE(dseg, 0);
    const auto before = entries(curve_of(dseg, 0));
    run({[](HWND d) { press(d, {11}); }});
    EXPECT_EQ(segment_of(dlist), dseg);
    EXPECT_EQ(entries(curve_of(dseg, 0)), before);
    EXPECT_EQ(segment_of(plist), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"Color Separation"});
}

TEST_F(SeparationDialog, DocumentSettingsWithYesRemoveThePagesAndFrames)
{
    vxt::link(settings([](int, int v) { return v; }), plist);
    vxt::link(settings([](int, int v) { return v; }), frame);
    answer = 1;  // Yes to "Should the existing settings in the document be deleted?"
    run({[this](HWND d) { outer = d; press(d, {4}); }, edit_ok(77, &outer, {11})});
    EXPECT_EQ(opened, (std::vector<std::string>{"Color Separation", "Set Control Line"}));
    EXPECT_EQ(alerts, std::vector<int>{-1});
    EXPECT_EQ(segment_of(plist), 0);
    EXPECT_EQ(segment_of(frame), 0);
    EXPECT_EQ(first_curve(segment_of(dlist)), 77);
}

TEST_F(SeparationDialog, ConfirmedFrameEditSurvivesACancelledPageEdit)
{
    select(frame);
    run({[this](HWND d) { outer = d; press(d, {2}); }, edit_ok(33, &outer, {3}), edit_cancel(&outer, {11})});
    const int32_t fseg = segment_of(frame);
    ASSERT_NE(fseg, 0);
    EXPECT_EQ(first_curve(fseg), 33);
    EXPECT_EQ(segment_of(plist), 0);  // the page edit was dropped
    EXPECT_NE(first_curve(segment_of(dlist)), 33);
}

TEST_F(SeparationDialog, NoToDeletingFrameSettingsKeepsTheFrameEdit)
{
    select(frame);
    answer = 2;  // No
    run({[this](HWND d) { outer = d; press(d, {2}); }, edit_ok(44, &outer, {7, 11})});
    EXPECT_EQ(first_curve(segment_of(frame)), 44);

    answer = 1;  // Yes: the frame's settings go
    run({[this](HWND d) { outer = d; press(d, {7, 11}); }});
    EXPECT_EQ(segment_of(frame), 0);
}

TEST_F(SeparationDialog, CurvesSurviveSavingAndLoading)
{
    run({[this](HWND d) { outer = d; press(d, {4}); }, edit_ok(55, &outer, {11})});
    const std::string file = (folder_ / "sep.vdk").string();
    ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), 4, doc, 0), 0);
    int32_t loaded = 0;
    ASSERT_EQ(dem_load(const_cast<char*>(file.c_str()), 4, 0, &loaded, nullptr), 0);
    int32_t list = 0;
    ASSERT_EQ(emm_get(loaded, offsetof(DOC, dxmdlst), 4, &list), 0);
    const int32_t seg = segment_of(list);
    ASSERT_NE(seg, 0);
    EXPECT_EQ(first_curve(seg), 55);
    EXPECT_EQ(first_curve(seg, 0), 55);
    dsm_odelete(loaded);
}

// ---- the output curves ----

class Linearity : public ColourModules {
protected:
    void SetUp() override
    {
        ColourModules::SetUp();
        clip_.take();
    }
    void TearDown() override
    {
        clip_.release();
        ColourModules::TearDown();
    }
    ClipSlot clip_;
    int32_t curves(int32_t lin)
    {
        MXFP_TLTLIST q{3, -1, 0};
        EXPECT_EQ(xmd_xfunc(lin, 1, &q), 0);
        return q.hlist;
    }
    // Activates the module as a click on its place in the module bar does.
    static void activate()
    {
        int16_t n = 0;
        const MODSTR* mods = evn_mods(&n);
        int num = 0;
        while (num < n && mods[num].id != 0x504C494E)
            ++num;
        ASSERT_LT(num, n);
        EVD e{};
        e.t = EVT{EV_MODCHG, 0, uint32_t(num), 0, uint32_t(num)};
        evn_disp(-1, &e);
    }
    // Generate Curve once for each set of field texts, then OK in the editor.
    void generate(std::vector<std::vector<std::string>> sets, bool confirm = true)
    {
        auto editor = std::make_shared<HWND>();
        auto next = std::make_shared<size_t>(0);
        on_dialog = [sets, confirm, editor, next](HWND dlg) {
            if (caption(dlg) == "Color Correction") {
                *editor = dlg;
                vxwin_dialog_press(dlg, 68);
                return;
            }
            const auto& fields = sets[*next];
            for (size_t i = 0; i < fields.size(); ++i)
                SetDlgItemTextA(dlg, int(102 + i), fields[i].c_str());
            vxwin_dialog_press(dlg, IDOK);
            if (!confirm) {
                char t[64] = "";
                if (IsWindowVisible(dlg))
                    GetDlgItemTextA(dlg, 105, t, sizeof t);
                kept.push_back(t);
                vxwin_dialog_press(dlg, IDCANCEL);
            }
            vxwin_dialog_press(*editor, ++*next < sets.size() ? 68 : IDOK);
        };
    }
    // Per Generate Curve not confirmed: the text of its fourth field after OK, while the dialog
    // stays open ("" once it has closed).
    static inline std::vector<std::string> kept;
    static std::vector<std::string> steps(int first)
    {
        std::vector<std::string> v;
        for (int i = 0; i < 20; ++i)
            v.push_back(std::to_string(i == 0 ? first : 5 * (i + 1)));
        return v;
    }
};

TEST_F(Linearity, GeneratedCurvesReachThePlates)
{
    separation();
    const int32_t lin = load("linear.vxm", "xTLT");
    ASSERT_GT(lin, 0);
    EXPECT_EQ(curves(lin), 0);  // no "DEFLIN.VK4"
    ASSERT_EQ(ras_update(), 0);

    answer = 1;  // Continue at "Possible Loss of Data"
    generate({steps(5)});
    activate();
    const int32_t list = curves(lin);
    ASSERT_NE(list, 0);
    auto cyan = entries(curve_of(list, 0));
    for (int i = 13; i < 256; ++i)
        ASSERT_EQ(cyan[size_t(i)], i) << i;
    EXPECT_EQ(std::vector<int>(alerts.begin(), alerts.end()), std::vector<int>{218});
}

// The plates flagged for it follow the curve handed over.
TEST_F(Linearity, FullTonesAndThePlates)
{
    const int32_t sep = separation();
    const int32_t lin = load("linear.vxm", "xTLT");
    answer = 1;
    generate({steps(0), steps(100)});
    activate();
    const int32_t list = curves(lin);
    ASSERT_NE(list, 0);
    const auto cyan = entries(curve_of(list, 0));
    EXPECT_EQ(cyan[13], 255);
    EXPECT_EQ(cyan[7], 137);  // 7 / 13 of the way up from 0, rounded
    uint8_t pix[4] = {0, 255 - 13, 255, 255}, out[4] = {};
    ORD o{};
    o.mode = 3;
    o.flags = 8;
    MXFP_CS_SEP s{};
    s.pord = &o;
    s.src = reinterpret_cast<COLDEF*>(pix);
    s.swidth = 4;
    s.window = CLR{0, 0, 1, 1};
    s.dst = out;
    ASSERT_EQ(xmd_xfunc(sep, 1, &s), 0);
    EXPECT_EQ(out[0], cyan[242]);  // sepC of 13 of cyan ink
}

// A tone that is no percentage is refused with the value alert; the dialog stays with the text
// typed, and the curve is left as it was.
TEST_F(Linearity, TonesOutsideAPercentageAreRefused)
{
    const int32_t lin = load("linear.vxm", "xTLT");
    for (const char* typed : {"abc", "101", "120", "1000"}) {
        SCOPED_TRACE(typed);
        alerts.clear();
        kept.clear();
        answer = 1;
        auto fields = steps(5);
        fields[3] = typed;
        generate({fields}, false);
        activate();
        EXPECT_EQ(std::vector<int>(alerts.begin(), alerts.end()), (std::vector<int>{218, 228}));
        EXPECT_EQ(kept, std::vector<std::string>{typed});
        // The editor was confirmed with the curve as it was: identity.
        const auto cyan = entries(curve_of(curves(lin), 0));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(cyan[size_t(i)], i);
    }
}

TEST_F(Linearity, CurveFileIsLoadedAtStart)
{
    const int32_t root = vxt::make(RK_GSL, RK_TLT);
    for (int i = 0; i < 4; ++i)
        vxt::link(curve([i](int v) { return 255 - v / (i + 1); }), root);
    ASSERT_EQ(dsm_xsave((folder_ / "DEFLIN.VK4").c_str(), 0x564B4C34, root), 0);
    dsm_odelete(root);
    const int32_t lin = load("linear.vxm", "xTLT");
    const int32_t list = curves(lin);
    ASSERT_NE(list, 0);
    EXPECT_EQ(entries(curve_of(list, 3))[100], 255 - 25);
}

// ---- the curve editor ----

// The editor as the output curves open it: cyan, yellow, magenta and black, in that order.
class CurveEditor : public Linearity {
protected:
    void SetUp() override
    {
        Linearity::SetUp();
        lin = load("linear.vxm", "xTLT");
        answer = 1;
    }
    // Opens the editor and runs script in it (which ends it); a file selector opened from it
    // chooses `file`.
    void edit(const std::function<void(HWND)>& script)
    {
        int runs = 0;
        on_dialog = [&](HWND d) {
            if (caption(d) == "Color Correction") {
                ++runs;
                script(d);
            } else {
                SetDlgItemTextA(d, kSelectorName, file.c_str());
                vxwin_dialog_press(d, IDOK);
            }
        };
        activate();
        EXPECT_EQ(runs, 1);
    }
    static void click(HWND d, int id) { notify(d, id, BN_CLICKED); }
    // A method chosen as the user chooses it: the radio button checks itself.
    static void choose(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
    static void notify(HWND d, int id, WORD code)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    static CEPB shown(HWND d)
    {
        CEPB c{};
        SendDlgItemMessageA(d, kCurve, CEM_GET, 0, reinterpret_cast<LPARAM>(&c));
        return c;
    }
    static void bend(HWND d, const std::function<int(int)>& f)
    {
        CEPB c = shown(d);
        for (int i = 0; i < 256; ++i)
            c.Absolute[i] = uint8_t(f(i));
        SendDlgItemMessageA(d, kCurve, CEM_SET, 0, reinterpret_cast<LPARAM>(&c));
    }
    static void channel(HWND d, int i)
    {
        SendDlgItemMessageA(d, kChannel, CB_SETCURSEL, WPARAM(i), 0);
        notify(d, kChannel, CBN_SELCHANGE);
    }
    static std::string text(HWND d, int id)
    {
        char s[64] = "";
        GetDlgItemTextA(d, id, s, sizeof s);
        return s;
    }
    std::vector<uint8_t> table(uint32_t i) { return entries(curve_of(curves(lin), i)); }
    // The curve points and gamma stored behind a table's 256 entries.
    static std::vector<uint8_t> extension(int32_t htlt)
    {
        TLT t{};
        uint32_t size = 0;
        EXPECT_EQ(emm_get(htlt, 0, sizeof t, &t), 0);
        EXPECT_EQ(emm_size(htlt, &size), 0);
        if ((t.hd.sstat & 0x80) == 0 || size != sizeof(TLT) + 256 + 12)
            return {};
        std::vector<uint8_t> x(12);
        EXPECT_EQ(emm_get(htlt, sizeof(TLT) + 256, 12, x.data()), 0);
        return x;
    }

    static constexpr int kCurve = 30, kChannel = 50, kNeutral = 51, kInvert = 52, kCopy = 53, kPaste = 54, kLoad = 57,
                         kSave = 58, kApplyAll = 59, kFreehand = 64, kBezier = 65, kGamma = 66, kGammaValue = 67;
    static constexpr int kSelectorName = 101;  // the file selector's name field
    int32_t lin = 0;
    std::string file;
};

TEST_F(CurveEditor, TypedGammaTakesACommaAndIsLimited)
{
    const struct {
        const char* typed;
        const char* shown;
        float gamma;
    } cases[] = {{"9", "4.0", 4.0f}, {"0.1", "0.2", 0.2f}, {"x", "0.2", 0.2f}, {"2.5", "2.5", 2.5f},
                 {"0,35", "0.35", 0.35f}};
    edit([&](HWND d) {
        choose(d, kGamma);  // the warning is answered Continue
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kGammaValue)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kInvert)));
        for (const auto& c : cases) {
            SendDlgItemMessageA(d, kGammaValue, CB_SETCURSEL, WPARAM(-1), 0);
            SetDlgItemTextA(d, kGammaValue, c.typed);
            notify(d, kGammaValue, CBN_KILLFOCUS);
            EXPECT_EQ(text(d, kGammaValue), c.shown) << c.typed;
            EXPECT_NEAR(shown(d).Gamma, c.gamma, 1.0 / 65536) << c.typed;  // the control keeps 16.16
        }
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(alerts, std::vector<int>{218});
    // OK keeps each curve's points and gamma behind its entries; the method is not kept.
    const uint32_t g = uint32_t(0.35 * 65536);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t want = i == 0 ? g : 65536;
        const std::vector<uint8_t> x = {0, 0, 64, 64, 195, 195, 255, 255, uint8_t(want), uint8_t(want >> 8),
                                        uint8_t(want >> 16), uint8_t(want >> 24)};
        EXPECT_EQ(extension(curve_of(curves(lin), i)), x) << i;
    }
    edit([&](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, kFreehand), BST_CHECKED);
        EXPECT_EQ(text(d, kGammaValue), "0.3");  // shown to one decimal
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kGammaValue)));
        vxwin_dialog_press(d, IDCANCEL);
    });
}

TEST_F(CurveEditor, MethodChangesWarnWhereCurveDataMayBeLost)
{
    const struct {
        int button;
        int16_t answer;
        bool warns;
        int checked;
    } steps[] = {
        {kBezier, 1, true, kBezier},     {kFreehand, 1, false, kFreehand},  // to freehand never warns
        {kBezier, 1, false, kBezier},                                     // the curve untouched since
        {kGamma, 2, true, kBezier},                                       // refused
        {kGamma, 1, true, kGamma},       {kBezier, 1, true, kBezier},      {kBezier, 1, false, kBezier},
    };
    edit([&](HWND d) {
        for (const auto& s : steps) {
            alerts.clear();
            answer = s.answer;
            choose(d, s.button);
            EXPECT_EQ(alerts, s.warns ? std::vector<int>{218} : std::vector<int>{}) << s.button;
            EXPECT_EQ(IsDlgButtonChecked(d, s.checked), BST_CHECKED) << s.button;
        }
        // A curve changed by the user since makes leaving freehand warn again.
        choose(d, kFreehand);
        notify(d, kCurve, CEN_DRAGEND);
        alerts.clear();
        choose(d, kBezier);
        EXPECT_EQ(alerts, std::vector<int>{218});
        vxwin_dialog_press(d, IDCANCEL);
    });
}

TEST_F(CurveEditor, ApplyToAllAndTheClipboardKeepEachChannelsColour)
{
    auto falling = [](int i) { return 255 - i; };
    edit([&](HWND d) {
        bend(d, falling);
        click(d, kApplyAll);
        channel(d, 3);
        const CEPB black = shown(d);
        EXPECT_EQ(black.Absolute[10], 245);
        EXPECT_EQ(black.cref, RGB(0, 0, 0));
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(alerts, std::vector<int>{217});
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(table(i)[10], 10) << i;  // cancelled

    edit([&](HWND d) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kPaste)));
        channel(d, 1);
        bend(d, [](int i) { return i / 2; });
        click(d, kCopy);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kPaste)));
        channel(d, 3);
        click(d, kPaste);
        EXPECT_EQ(shown(d).Absolute[200], 100);
        EXPECT_EQ(shown(d).cref, RGB(0, 0, 0));
        channel(d, 1);
        EXPECT_EQ(shown(d).cref, RGB(255, 255, 75));
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ((std::vector<int>{table(0)[200], table(1)[200], table(2)[200], table(3)[200]}),
              (std::vector<int>{200, 100, 200, 100}));

    answer = 2;  // Cancel at "Apply to All"
    edit([&](HWND d) {
        bend(d, falling);
        click(d, kApplyAll);
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(table(0)[10], 245);
    EXPECT_EQ(table(1)[10], 5);
    answer = 1;
    edit([&](HWND d) {
        click(d, kApplyAll);
        vxwin_dialog_press(d, IDOK);
    });
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(table(i)[10], 245) << i;
}

TEST_F(CurveEditor, SavedCurvesLoadBackAndOtherFilesAreRefused)
{
    file = (folder_ / "OUT.VK4").string();
    edit([&](HWND d) {
        bend(d, [](int i) { return i / 3; });
        channel(d, 2);
        bend(d, [](int i) { return 255 - i; });
        click(d, kSave);
        click(d, kNeutral);
        EXPECT_EQ(shown(d).Absolute[100], 100);
        click(d, kLoad);
        EXPECT_EQ(shown(d).Absolute[100], 155);
        EXPECT_EQ(shown(d).cref, RGB(255, 75, 255));
        channel(d, 0);
        EXPECT_EQ(shown(d).Absolute[99], 33);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(alerts, std::vector<int>{100});
    int32_t root = 0;
    ASSERT_EQ(dsm_xload(file.c_str(), 0x564B4C34, &root), 0);  // 'VKL4'
    EXPECT_EQ(entries(curve_of(root, 2))[100], 155);
    EXPECT_EQ(extension(curve_of(root, 0)).size(), 12u);
    dsm_odelete(root);

    // A file of another kind, and one whose tables are shorter than the curves, are refused.
    const struct {
        uint32_t type;
        uint32_t entries;
    } bad[] = {{0x564B4C33, 256}, {0x564B4C34, 2}};
    for (const auto& b : bad) {
        file = (folder_ / "BAD.VK4").string();
        const int32_t list = vxt::make(RK_GSL, RK_TLT);
        for (int i = 0; i < 4; ++i) {
            const int32_t c = curve([](int) { return 7; });
            ASSERT_GE(emm_resz(c, sizeof(TLT) + b.entries, nullptr), 0);
            vxt::link(c, list);
        }
        ASSERT_EQ(dsm_xsave(file.c_str(), b.type, list), 0);
        dsm_odelete(list);
        alerts.clear();
        edit([&](HWND d) {
            click(d, kLoad);
            EXPECT_EQ(shown(d).Absolute[99], 99) << b.entries;  // the file holds 7 throughout
            vxwin_dialog_press(d, IDCANCEL);
        });
        EXPECT_EQ(alerts, std::vector<int>{17}) << b.entries;
    }
}

// The curve as drawn, in the channel's colour, and the editor's own clipboard picture.
TEST_F(CurveEditor, CurveAndClipboardButtonAsDrawn)
{
    edit([&](HWND d) {
        channel(d, 2);
        bend(d, [](int i) { return i < 128 ? i / 2 : 64 + (i - 128) * 3 / 2; });
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        kwin::expect_picture(GetDlgItem(d, kCurve), "magenta_curve", {});
        kwin::expect_picture(GetDlgItem(d, kCopy), "copy_button", {});
        vxwin_dialog_press(d, IDCANCEL);
    });
}

// ---- colour texts of the kernel ----

TEST_F(ColourModules, KernelColourTextsInEverySystem)
{
    const int32_t id = separation();
    const struct {
        const char* text;
        RDEF want;
    } cases[] = {
        {"C100 Y0 M0 K0", vxt::rdef(3, 0, 255, 255)},
        {"C0 Y100 M0", vxt::rdef(2, 255, 255, 0)},
        {"R100 G50.2 B0", vxt::rdef(0, 255, 128, 0)},
    };
    for (const auto& c : cases) {
        RDEF r{};
        ASSERT_EQ(analyze_col(c.text, &r, id), 0) << c.text;
        EXPECT_EQ(r.view, c.want.view) << c.text;
        EXPECT_EQ(std::make_tuple(r.red, r.green, r.blue), std::make_tuple(c.want.red, c.want.green, c.want.blue))
            << c.text;
        char text[260] = {};
        ASSERT_EQ(rdef_to_txt(text, r, sizeof text, id), 0);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_TRUE(alerts.empty());
}

}  // namespace

// ---- seen as a user ----

TEST_F(SeparationDialog, ExecutedFromTheModulesDialog)
{
    select(frame);
    int32_t hlist = 0, huse = 0, *pcount = nullptr;
    xmd_lists(&hlist, &huse, &pcount);
    HWND modules = nullptr;
    opened.clear();
    on_dialog = [&](HWND d) {
        const std::string c = caption(d);
        opened.push_back(c);
        if (c == "Color Separation") {
            outer = d;
            shoot(d, "separation");
            vxwin_dialog_press(d, 2);
        } else if (c == "Set Control Line") {
            shoot(d, "separation_curves");
            vxwin_dialog_press(d, IDCANCEL);
            vxwin_dialog_press(outer, 11);
            vxwin_dialog_press(modules, 2);  // Exit, once the module has answered
        } else {
            modules = d;
            const HWND lb = GetDlgItem(d, 3);
            SendMessageA(lb, LB_SETSEL, TRUE, 0);
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(3, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lb));
            SendMessageA(d, WM_COMMAND, 27, 0);  // Execute
        }
    };
    int32_t first = 0;
    int32_t nuse = xmd_usecount();
    winExtMod(hlist, huse, &first, 0, 0, &nuse, pcount, 2, 0);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], "Color Separation");
    EXPECT_EQ(opened[2], "Set Control Line");
    EXPECT_EQ(segment_of(frame), 0);  // the edit was cancelled
}

TEST_F(Linearity, EditorSeenAsAUser)
{
    const int32_t lin = load("linear.vxm", "xTLT");
    int shown = 0;
    bool generate = false;
    on_dialog = [&](HWND d) {
        if (generate) {  // "Generate Curve" over the editor
            shoot(d, "linear_generate");
            vxwin_dialog_press(d, IDCANCEL);
            return;
        }
        if (!shown++) {
            shoot(d, "linear_curves");
            generate = true;
            SendMessageA(d, WM_COMMAND, 68, 0);  // Table
            generate = false;
        }
        vxwin_dialog_press(d, IDCANCEL);
    };
    activate();
    activate();  // a second click opens it again
    EXPECT_EQ(shown, 2);
    EXPECT_NE(curves(lin), 0);  // made for the editor
}
