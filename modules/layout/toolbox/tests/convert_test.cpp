// "Convert Contents to Bitmap": the resolution field, and the new picture frame's pixels against
// page output drawing the frame at the same resolution, for each image type.

#include <algorithm>
#include <string>
#include <vector>

#include "listink.h"
#include "resparse.h"
#include "toolboxdesk.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/store.h"

namespace {

using tbtest::kMm;
using tbtest::kToolbox;
using tbtest::ModuleDesk;

TEST(Resolution, TextIsReadAsDotsPer1000Inches)
{
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"72,5", 72500},  {"300dpi", 300000}, {".5", 500},         {"300", 300000},    {"96.000", 96000},
        {"1.2345", 1234}, {",25", 250},       {"7.", 7000},        {"dpi", 0},         {"0", 0},
        {"", 0},          {"0.000", 0},       {" 72", 0},          {"4294967", 4294967000u},
        {"4294968", 0},   // beyond 32 bits
        {"00000000000000072", 0},  // the field holds 15 characters: the 72 is not read
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_resolution(c.text), c.value) << '"' << c.text << '"';
}

constexpr uint32_t kDpi72 = 72000;

class Convert : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        mm->basem = mca_basem();
        activate(kToolbox);
    }
    // A selected raster area: a red ellipse with a black border.
    int32_t area(bool sel = true)
    {
        const int32_t f = frame(20 * kMm, 30 * kMm, 25 * kMm, 15 * kMm, RK_RAF, sel);
        vxt::edit<RAF>(vxt::data_of(f), [](RAF& a) {
            a.ratype = 8;
            a.arast = vxt::rdef(0, 255, 0, 0);
            a.lrast = vxt::rdef(0, 0, 0, 0);
            a.lwidth = 5000;
            a.ldef.ftype = 1;
        });
        return f;
    }
    // The conversion dialog answered: the resolution typed, an image type (101..104) chosen, OK.
    void answer(const char* res, int type)
    {
        on_dialog = [res, type](HWND d) {
            SetDlgItemTextA(d, 100, res);
            CheckRadioButton(d, 101, 104, type);
            vxwin_dialog_press(d, IDOK);
        };
    }
    // The pixels page output draws for frame f at dpi into a raster of element size esize,
    // inverted or not, of plane `plane`, the frame's covered area at its origin.
    static std::vector<uint8_t> rendered(int32_t f, uint32_t dpi, uint8_t esize, bool inverted, int32_t plane,
                                         int32_t mode, ORD* out)
    {
        ORD o{};
        o.dpix = o.dpiy = dpi;
        CLR c{};
        EXPECT_EQ(mca_frsize(&o, f, &c.x, &c.y, &c.w, &c.h, 3), 0);
        o.width = c.w;
        o.height = c.h;
        o.nplanes = 1;
        o.esize = esize;
        o.mode = mode;
        o.docplane = plane;
        o.flags = inverted ? ORD_INVERTED : 0;
        ord_swidth(&o);  // rounds the width up to whole words
        std::vector<uint8_t> px(ord_memsize(&o));
        const uint32_t back = uint32_t(ras_back(&o));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = esize == 3 ? uint8_t(back >> (8 * (i % 4))) : uint8_t(back);
        o.pbase = px.data();
        CLR clip{0, 0, c.w, c.h};
        POPB pb{};
        pb.pord = &o;
        pb.pclr = &clip;
        pb.hdoc = pgm_gchdoc();
        EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &pb.hpgh, nullptr), 0);
        pb.rxoff = -c.x;
        pb.ryoff = -c.y;
        pb.vflags = 0x20FF;
        EXPECT_EQ(pgo_frame(f, &pb), 0);
        *out = o;
        out->width = c.w;
        return px;
    }
    // The part of the only new frame: its header and pixels; the frame must be a selected raster
    // graphic frame.
    struct Part {
        BMP head{};
        std::vector<uint8_t> px;
        uint32_t w = 0, h = 0;
    };
    Part converted()
    {
        Part p;
        const std::vector<int32_t> made = added();
        EXPECT_EQ(made.size(), 2u);
        if (made.size() != 2)
            return p;
        const int32_t hbmh = vxt::data_of(made[1]);
        EXPECT_EQ(vxt::read_rec<GSH>(hbmh).type, RK_BMH);
        EXPECT_TRUE(selected(made[1]));
        EXPECT_FALSE(selected(made[0]));
        EXPECT_EQ(pic_info(hbmh, nullptr, nullptr, &p.w, &p.h), 0);
        const int32_t part = vxt::u32_at(hbmh, sizeof(BMH));
        p.head = vxt::read_rec<BMP>(part);
        uint32_t size = 0;
        EXPECT_EQ(emm_size(part, &size), 0);
        p.px.resize(size - sizeof(BMP));
        EXPECT_EQ(emm_get(part, sizeof(BMP), uint32_t(p.px.size()), p.px.data()), 0);
        return p;
    }
};

TEST_F(Convert, TrueColourEqualsPageOutput)
{
    const int32_t f = area();
    answer("72", 103);
    click(kToolbox, 2, 9);
    EXPECT_TRUE(alerts_shown().empty());
    const Part p = converted();
    ORD o{};
    const std::vector<uint8_t> want = rendered(f, kDpi72, 3, false, -1, 4, &o);
    EXPECT_EQ(std::make_pair(p.w, p.h), std::make_pair(o.width, o.height));
    EXPECT_EQ(p.head.esize, 3);
    EXPECT_EQ(p.head.hd.sstat & 3, 0);
    EXPECT_TRUE(p.px == want);
    EXPECT_NE(std::count(want.begin(), want.end(), 0xFF), ptrdiff_t(want.size())) << "something was drawn";
    EXPECT_EQ(mm->ftype, 1);
    // The new frame lies over the covered area.
    CLR covered{};
    ORD base{};
    base.dpix = base.dpiy = kDpi72;
    ASSERT_EQ(mca_frsize(&base, f, &covered.x, &covered.y, &covered.w, &covered.h, int16_t(FRSIZE_BASE | 3)), 0);
    const FRH made = vxt::frame(added()[1]);
    EXPECT_EQ((CLR{made.xpos, made.ypos, made.width, made.height}), covered);
}

TEST_F(Convert, MonochromeIsTheComplementOfTheInvertedRendering)
{
    const int32_t f = area();
    answer("150", 101);
    click(kToolbox, 2, 9);
    const Part p = converted();
    ORD o{};
    std::vector<uint8_t> want = rendered(f, 150000, 0, true, -1, 4, &o);
    for (uint8_t& b : want)
        b = uint8_t(~b);
    EXPECT_EQ(p.head.esize, 0);
    EXPECT_TRUE(p.px == want);
    EXPECT_NE(std::count(want.begin(), want.end(), 0xFF), ptrdiff_t(want.size()));
}

TEST_F(Convert, GreyscaleEqualsPageOutput)
{
    const int32_t f = area();
    answer("100", 102);
    click(kToolbox, 2, 9);
    const Part p = converted();
    ORD o{};
    EXPECT_EQ(p.head.esize, 1);
    EXPECT_TRUE(p.px == rendered(f, 100000, 1, false, -1, 4, &o));
    // Drawn inverted and then complemented, as the filter host's description has it, the grey
    // target is the same: both modules take the direct rendering.
    std::vector<uint8_t> inverted = rendered(f, 100000, 1, true, -1, 4, &o);
    for (uint8_t& b : inverted)
        b = uint8_t(~b);
    EXPECT_TRUE(p.px == inverted);
}

TEST_F(Convert, CmykPartCarriesTheFourPlanes)
{
    // The separation and screening modules work out each plate's share of a colour.
    for (const char* m : {"separation.vxm", "halftone.vxm"})
        ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/" + m).c_str(), 0, 0, 1, 0), 1) << m;
    const int32_t f = area();
    // Filled with full cyan and half magenta of the colour list.
    const RDEF ink = listink::cymk("ink", 255, 0, 128, 0);
    vxt::edit<RAF>(vxt::data_of(f), [&](RAF& a) { a.arast = ink; });
    answer("50", 104);
    click(kToolbox, 2, 9);
    EXPECT_TRUE(alerts_shown().empty());
    const Part p = converted();
    EXPECT_EQ(p.head.esize, 3);
    EXPECT_EQ(p.head.hd.sstat & 3, 3);
    int16_t kind = 0;
    ASSERT_EQ(pic_info(vxt::data_of(added()[1]), nullptr, &kind, nullptr, nullptr), 0);
    EXPECT_EQ(kind, '3') << "a CMYK picture";
    constexpr size_t byte_of[4] = {1, 2, 3, 0};
    ORD o{};
    std::vector<std::vector<uint8_t>> planes;
    for (int plane = 0; plane < 4; ++plane) {
        const std::vector<uint8_t> want = rendered(f, 50000, 1, true, plane, 3, &o);
        planes.push_back(want);
        int differ = 0;
        for (uint32_t y = 0; y < p.h; ++y)
            for (uint32_t x = 0; x < p.w; ++x)
                differ += p.px[size_t(y) * p.w * 4 + 4 * x + byte_of[plane]] != uint8_t(~want[size_t(y) * o.swidth + x]);
        EXPECT_EQ(differ, 0) << "plane " << plane;
    }
    // The plates differ, so a plate in the wrong byte shows.
    EXPECT_NE(planes[0], planes[2]);
    EXPECT_NE(planes[0], planes[3]);
    EXPECT_NE(planes[2], planes[3]);
    // Inside the fill each plate holds its value of the colour (255 no ink): cyan, yellow,
    // magenta, black.
    const uint8_t inside[4] = {0, 255, 127, 255};
    const size_t centre = size_t(p.h / 2) * p.w * 4 + size_t(p.w / 2) * 4;
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(p.px[centre + byte_of[plane]], inside[plane]) << "plane " << plane;
}

TEST_F(Convert, RefusalsCreateNothing)
{
    // Nothing selected, then two.
    click(kToolbox, 2, 9);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#19"});
    area();
    area();
    click(kToolbox, 2, 9);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#21"});
    EXPECT_EQ(added().size(), 2u);

    // A screening rirorozo.
    deselect_all();
    const int32_t dith = frame(0, 0, 10 * kMm, 10 * kMm, RK_UIF, true);
    vxt::edit<UIF>(vxt::data_of(dith), [](UIF& u) { u.handler = int32_t(vx_fourcc("DITH")); });
    int asked = 0;
    on_dialog = [&](HWND d) {
        ++asked;
        vxwin_dialog_press(d, IDCANCEL);
    };
    click(kToolbox, 2, 9);
    EXPECT_EQ(alerts_shown(),
              std::vector<std::string>{"It is not possible to convert a Prismdot\xAE frame into a bitmap frame."});
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(added().size(), 3u);

    // Cancel.
    vxt::edit<UIF>(vxt::data_of(dith), [](UIF& u) { u.handler = int32_t(vx_fourcc("OTHR")); });
    click(kToolbox, 2, 9);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(added().size(), 3u);
    EXPECT_TRUE(alerts_shown().empty());

    // A raster larger than memory can hold: a 3 m frame at the highest resolution the field takes.
    deselect_all();
    const int32_t big = frame(0, 0, 3000 * kMm, 3000 * kMm, RK_UIF, true);
    vxt::edit<UIF>(vxt::data_of(big), [](UIF& u) { u.handler = int32_t(vx_fourcc("OTHR")); });
    answer("10000", 103);
    click(kToolbox, 2, 9);
    EXPECT_EQ(alerts_shown().size(), 1u) << "reported";
    EXPECT_EQ(added().size(), 4u);
    EXPECT_TRUE(selected(big));
}

TEST_F(Convert, InvalidResolutionKeepsTheDialogOpen)
{
    const int32_t f = area();
    std::vector<std::string> offered;
    on_dialog = [&](HWND d) {
        char text[32] = "";
        GetDlgItemTextA(d, 100, text, sizeof text);
        offered.push_back(text);
        // OK on each at once, as a click handled before the next is typed.
        for (const char* bad : {"dpi", "0"}) {
            SetDlgItemTextA(d, 100, bad);
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
        }
        SetDlgItemTextA(d, 100, "72,5");
        CheckRadioButton(d, 101, 104, 102);
        vxwin_dialog_press(d, IDOK);
    };
    click(kToolbox, 2, 9);
    const Part p = converted();
    ORD o{};
    rendered(f, 72500, 1, false, -1, 4, &o);
    EXPECT_EQ(std::make_pair(p.w, p.h), std::make_pair(o.width, o.height)) << "converted at 72.5 dpi";
    // The next conversion offers what was chosen.
    deselect_all();
    select(f);
    on_dialog = [&](HWND d) {
        char text[32] = "";
        GetDlgItemTextA(d, 100, text, sizeof text);
        offered.push_back(text);
        EXPECT_TRUE(IsDlgButtonChecked(d, 102));
        vxwin_dialog_press(d, IDCANCEL);
    };
    click(kToolbox, 2, 9);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], "72.500");
}

}  // namespace
