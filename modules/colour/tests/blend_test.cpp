// The blend module: the colour texts users type, measures, the linear and circular fills compared
// with checked-in pictures, and its dialogs driven through the test hook on a picture frame.

#include <png.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../blend/blendres.h"
#include "grad.h"
#include "interact/tests/appwin.h"
#include "module_stubs.h"
#include "moduledesk.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "shots.h"
#include "vxk/boxitems.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"
#include "vxtest/support.h"

namespace {

// Checks the blend module at two levels. BlendText and the plain tests call the parsers and fill
// functions directly, partly through the global graduate. BlendDialog loads the built module into
// a desk with a document, sends button events through press and runs a script inside the dialog
// that opens; results are then read back from the frame's picture and its 300-byte record. The
// alert hooks answer 1 and store the wording in texts, so tests can compare what the user is told.
// Pixel checks cover chosen points, while expect_golden compares whole fills with stored pictures.
constexpr int32_t kBlendId = 0x13076801;

std::string module_path() { return std::string(VX_MODULE_DIR) + "/blend.vxm"; }

// The alerts texts, by their text.
std::vector<std::string> texts;
// Answering 1 at once lets a test run on without a user; the texts stay in the order in which the
// alerts came.
int16_t record_text(const vxk_seam::AlertView& v)
{
    texts.push_back(v.text);
    return 1;
}

// ---- colour texts and measures ----

class BlendText : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // The module's own alert templates, as in the module itself.
        _hModule = LoadLibraryA(module_path().c_str());
        ASSERT_NE(_hModule, nullptr);
        vxk_seam::set_alert_hook(record_text);
        texts.clear();
        // parse works on this global, so every test starts from an empty one and cannot see the
        // colours of the test before.
        graduate = GRADUATE{};
    }
    void TearDown() override
    {
        // The library goes before the window fixture is torn down, and the handle is cleared so
        // that no later test loads texts through it.
        FreeLibrary(_hModule);
        _hModule = nullptr;
        DocWindowTest::TearDown();
    }
};

// The result names the family that was read: 1 for RGB, 2 for inks, 3 for a lone grey; a negative
// one is a refusal. The field is rewritten from the stored byte, so it can differ from what was
// typed: 35 percent is 89.25, stored as 89, which reads back as 34.9, and the display grey is 255
// - 89 = 166.
TEST_F(BlendText, TypedColoursTakeTheirCanonicalForm)
{
    const struct {
        const char* typed;
        int32_t result;
        const char* text;   // the field afterwards
        uint32_t system;
        int r, g, b;        // display colour
        const char* alert;  // part of the alert's text, or "" for none
    } cases[] = {
        {"r50g0b100", 1, "R50.2 G0 B100.0", 0, 128, 0, 255, ""},
        {"50 0 100", 1, "R50.2 G0 B100.0", 0, 128, 0, 255, ""},
        {"  K35", 3, "K34.9", 4, 166, 166, 166, ""},
        {"35", 3, "K34.9", 4, 166, 166, 166, ""},
        {"K0.1", 3, "K0.0", 4, 255, 255, 255, ""},
        {"", 3, "K0", 4, 255, 255, 255, ""},
        {"150", 3, "K100.0", 4, 0, 0, 0, ""},
        {"C20 K10", 2, "C20.0 Y0 M0 K10.2", 3, 179, 230, 230, ""},
        {"c 20 m 100", 2, "C20.0 Y0 M100.0", 2, 204, 0, 255, ""},
        {"R2", 1, "R2.0 G0 B0", 0, 5, 0, 0, ""},
        {"b100 10", 1, "R0 G10.2 B100.0", 0, 0, 26, 255, ""},
        {"35 70", -1, "35 70", 0, 1, 2, 3, ""},
        {"1 2 3 4 5", -1, "1 2 3 4 5", 0, 1, 2, 3, ""},
        {"R10 C5", -2, "R10 C5", 0, 1, 2, 3, "You cannot mix color systems."},
        {"R1 X2", -5, "R1 X2", 0, 1, 2, 3, "The character 'X' is in the color input command."},
        {"R1 R2", -6, "R1 R2", 0, 1, 2, 3, "Multiple entries of same color(s)."},
    };
    for (const auto& c : cases) {
        texts.clear();
        graduate.system[1] = 0;
        // The odd colour 1, 2, 3 is a marker: a refused text must leave it in the slot, as the
        // rows with negative results expect.
        graduate.rgb_color[1] = RDEF{0, 0, 1, 2, 3};
        char field[GRAD_TEXTLEN] = "";
        // parse writes the canonical text back into its argument, so the typed text is copied into
        // a field of full size first.
        std::snprintf(field, sizeof field, "%s", c.typed);
        EXPECT_EQ(parse(1, field), c.result) << c.typed;
        EXPECT_STREQ(field, c.text) << c.typed;
        EXPECT_EQ(graduate.system[1], c.system) << c.typed;
        const RDEF& d = graduate.rgb_color[1];
        EXPECT_EQ(std::make_tuple(int(d.red), int(d.green), int(d.blue)), std::make_tuple(c.r, c.g, c.b)) << c.typed;
        if (*c.alert) {
            // Stops this test when the count is wrong, because texts[0] is read next.
            ASSERT_EQ(texts.size(), 1u) << c.typed;
            EXPECT_NE(texts[0].find(c.alert), std::string::npos) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty()) << c.typed;
        }
    }
    // R2 is stored as byte 5; C20 K10 keeps its inks.
    char field[GRAD_TEXTLEN] = "R2";
    parse(0, field);
    EXPECT_EQ(graduate.ColDef[0].rgb.r, 5);
    std::snprintf(field, sizeof field, "C20 K10");
    parse(0, field);
    // 10 percent of 255 is 25.5 and is stored as 26; 20 percent is exactly 51.
    EXPECT_EQ(std::make_tuple(graduate.ColDef[0].cymk.k, graduate.ColDef[0].cymk.c), std::make_tuple(uint8_t(26), uint8_t(51)));
}

// What a field shows after Preview and after Preview again. A blank counts only before a letter or
// between digits, so a point with blanks around it joins its numbers; a typed value too small for
// a byte shows "0.0", which is a typed zero the next time.
TEST_F(BlendText, CanonicalTextsSettleOnTheSecondReading)
{
    const struct {
        const char* typed;
        int32_t result;
        const char* first;
        const char* second;
        uint8_t byte;  // grey or the first ink or channel
    } cases[] = {
        {"0000. 1000", 3, "K0.0", "K0", 0},
        {"   \t K 0.1", 3, "K0.0", "K0", 0},
        {"5 . 5", 3, "K5.5", "K5.5", 14},
        {".", 3, "K0", "K0", 0},
        {"K.", 3, "K0", "K0", 0},
        {"c0.1 y.", 2, "C0.0 Y0 M0", "C0 Y0 M0", 0},
        {"0000000000000000000000000000000000000000000.0001", 3, "K0.0", "K0", 0},
        {"0000000000000000000000000000000000000000000000100", 3, "K100.0", "K100.0", 255},
        {"r9999999999999999999999999999999999999999999999", 1, "R100.0 G0 B0", "R100.0 G0 B0", 255},
        {"99.99", 3, "K100.0", "K100.0", 255},
        {"0.1 0 0", 1, "R0 G0 B0", "R0 G0 B0", 0},
    };
    for (const auto& c : cases) {
        char field[GRAD_TEXTLEN] = "";
        std::snprintf(field, sizeof field, "%s", c.typed);
        ASSERT_EQ(parse(0, field), c.result) << c.typed;
        EXPECT_STREQ(field, c.first) << c.typed;
        const COLDEF first = graduate.ColDef[0];
        // A grey keeps its value in byte 3, while inks and channels start at byte 1. For example
        // 5.5 percent of 255 is 14.03, stored as 14, and 14 reads back as 5.5.
        EXPECT_EQ(first.bytes[c.result == 3 ? 3 : 1], c.byte) << c.typed;
        EXPECT_EQ(parse(0, field), c.result) << c.typed;
        EXPECT_STREQ(field, c.second) << c.typed;
        // Only the text may change on the second reading; the stored colour has to stay the same
        // byte for byte.
        EXPECT_EQ(std::memcmp(&graduate.ColDef[0], &first, sizeof first), 0) << c.typed;
    }
}

TEST_F(BlendText, NumbersAreReadWhateverTheLocale)
{
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no locale with a decimal comma";
    char field[GRAD_TEXTLEN] = "r50.5";
    EXPECT_EQ(parse(0, field), 1);
    e_box m{};
    EXPECT_EQ(ValidateVal(&m, "8.27 in"), 1);
    // The locale belongs to the whole process, so it is put back before the texts are compared.
    // 50.5 percent is 128.8, stored as 129, which reads as 50.6.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_STREQ(field, "R50.6 G0 B0");
    EXPECT_FLOAT_EQ(m.val, 8.27f);
}

TEST_F(BlendText, LongTextsStayInsideTheField)
{
    char field[GRAD_TEXTLEN];
    // Fills the field to its last usable character: a c followed by a long row of ones. The number
    // is far above 100 and is held at 100, so the rewritten text is short again.
    std::memset(field, '1', sizeof field - 1);
    field[sizeof field - 1] = '\0';
    field[0] = 'c';
    EXPECT_EQ(parse(0, field), 2);
    EXPECT_STREQ(field, "C100.0 Y0 M0");
}

// Percentages and bytes convert with rounding: 128 / 255 is 50.196 and shows as 50.2 or, without
// decimals, 50. In the other direction 50 percent is 127.5 and becomes 128, and 70 percent is
// 178.5 and becomes 179.
TEST(BlendTexts, PercentagesAndCanonicalTexts)
{
    const struct {
        uint8_t byte;
        int decimals;
        const char* text;
    } pct[] = {{128, 1, "50.2"}, {5, 1, "2.0"}, {0, 0, "0"}, {0, 1, "0.0"}, {255, 1, "100.0"}, {1, 1, "0.4"}, {128, 0, "50"}};
    for (const auto& c : pct) {
        char s[16] = "";
        byte_to_pct(c.byte, s, c.decimals);
        EXPECT_STREQ(s, c.text) << int(c.byte);
    }
    EXPECT_EQ(pct_to_byte(50), 128);
    EXPECT_EQ(pct_to_byte(70), 179);
    // One set of bytes is read under several systems: byte 0 is the black, 26 or 10.2 percent,
    // bytes 1 to 3 are the channels or inks, and a grey takes byte 3 alone. Texts of inks begin
    // with a blank, and a system without a text form returns -1 and leaves the buffer alone.
    const COLDEF cd{.bytes = {26, 51, 0, 255}};
    const struct {
        uint32_t system;
        int32_t result;
        const char* text;
    } canon[] = {{0, 0, "R20.0 G0 B100.0"}, {2, 0, " C20.0 Y0 M100.0"}, {3, 0, " C20.0 Y0 M100.0 K10.2"},
                 {4, 0, "K100.0"}, {1, -1, "kept"}, {7, -1, "kept"}};
    for (const auto& c : canon) {
        char s[GRAD_TEXTLEN] = "kept";
        EXPECT_EQ(coldef_to_string(c.system, &cd, s), c.result) << c.system;
        EXPECT_STREQ(s, c.text) << c.system;
    }
}

// Either a comma or a point may stand before the decimals, but not both. A missing unit means
// millimetres, letters after a known unit are ignored, and a sign is returned apart from the
// value, so "- 5 MMx" gives '-', 5 and mm.
TEST(BlendMeasures, MeasuresAndTheirUnits)
{
    const struct {
        const char* text;
        int32_t valid;
        char sign;
        float val;
        const char* unit;
    } cases[] = {
        {"21 cm", 1, 0, 21, "cm"},   {"210mm", 1, 0, 210, "mm"},    {"8.27 in", 1, 0, 8.27f, "in"},
        {"21,0 cm", 1, 0, 21, "cm"}, {"21 c", 0, 0, 0, ""},         {"+21 cm", 1, '+', 21, "cm"},
        {"21 %", 1, 0, 21, "%"},     {" 50", 1, 0, 50, "mm"},       {"- 5 MMx", 1, '-', 5, "mm"},
        {"21 kg", 0, 0, 0, ""},      {"1.2,3 cm", 0, 0, 0, ""},     {",", 0, 0, 0, ""},
        {"cm", 0, 0, 0, ""},         {"+", 0, 0, 0, ""},            {"", 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        e_box m{};
        EXPECT_EQ(ValidateVal(&m, c.text), c.valid) << c.text;
        // For a refused text only the return value is checked; the zeros in its row are not
        // expectations.
        if (c.valid) {
            EXPECT_EQ(m.sign, c.sign) << c.text;
            EXPECT_FLOAT_EQ(m.val, c.val) << c.text;
            EXPECT_STREQ(m.mes, c.unit) << c.text;
        }
    }
}

// ---- the fills ----

constexpr RDEF kBlack{0, 0, 0, 0, 0}, kWhite{0, 0, 255, 255, 255}, kRed{0, 0, 255, 0, 0}, kBlue{0, 0, 0, 0, 255};

// A picture in memory, four bytes a pixel and no padding between rows. at() puts the first byte on
// top, so a written pixel reads as 0x00RRGGBB and can be compared with rgb().
struct Target {
    uint32_t w, h;
    std::vector<uint8_t> px;
    uint32_t at(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

uint32_t rgb(RDEF c) { return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue; }

// A blend of type 0 (linear) or 1 (circular); bytes not written stay 0xAB.
Target fill(int type, uint32_t flags, float deg, uint32_t w, uint32_t h, RDEF c1, RDEF c2, RDEF c3 = kBlue)
{
    // The blend description is built here from nothing, so the fill tests need neither the
    // module's global state nor a loaded library.
    GRADUATE g{};
    g.dx = w;
    g.dy = h;
    g.rgb_color[0] = c1;
    g.rgb_color[1] = c2;
    g.rgb_color[2] = c3;
    g.Deg = deg;
    // The flags go into both fields, so one helper serves both kinds of fill.
    g.PlainDirection = flags;
    g.CirclDirection = flags;
    Target t{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0xAB)};
    EXPECT_EQ(type ? MakeCFill(&g, t.px.data(), 0) : GradFill(&g, t.px.data(), 0), 1);
    return t;
}

// Within one step of the blend from the colour.
bool near(uint32_t got, RDEF want, int step)
{
    const int d[3] = {int(got >> 16 & 255) - want.red, int(got >> 8 & 255) - want.green, int(got & 255) - want.blue};
    return std::abs(d[0]) <= step && std::abs(d[1]) <= step && std::abs(d[2]) <= step && (got >> 24) == 0;
}

// The targets side by side (top-aligned, white between), compared with data/<name>.png;
// VX_UPDATE_PICTURES=1 writes it anew.
void expect_golden(const std::string& name, const std::vector<Target>& targets)
{
    uint32_t w = 0, h = 0;
    for (const Target& t : targets) {
        // Each target is followed by two white columns, also the last, so targets of 40 and 7
        // pixels make a sheet 42 + 9 = 51 wide.
        w += t.w + 2;
        h = std::max(h, t.h);
    }
    std::vector<uint32_t> sheet(size_t(w) * h, 0xFFFFFF);
    uint32_t x0 = 0;
    for (const Target& t : targets) {
        // Drops the top byte, because the sheet holds plain RGB values; rows below a shorter
        // target keep the white they were filled with.
        for (uint32_t y = 0; y < t.h; ++y)
            for (uint32_t x = 0; x < t.w; ++x)
                sheet[size_t(y) * w + x0 + x] = t.at(x, y) & 0xFFFFFF;
        x0 += t.w + 2;
    }
    kwin::expect_pixels(name, sheet, w, h);
}

// Angles turn anticlockwise from a blend running left to right: at 90 colour 1 lies at the bottom
// and colour 2 at the top. 225, -135 and 585 are the same direction, since 585 - 360 = 225 and
// -135 + 360 = 225.
TEST(BlendFill, LinearBlendsRunBetweenTheCornersOfTheirAngle)
{
    constexpr uint32_t W = 40, H = 30;
    // The tolerance is one colour step over the shorter side: 255 / 30 is 8, plus 1 makes 9. The
    // far end may be two steps off, because the last band need not reach colour 2 exactly.
    const int step = 255 / 30 + 1;
    const struct {
        float deg;
        uint32_t fx, fy, tx, ty;  // where colour 1 and colour 2 lie
    } angles[] = {{0, 0, 15, W - 1, 15}, {90, 20, H - 1, 20, 0}, {45, 0, H - 1, W - 1, 0}, {225, W - 1, 0, 0, H - 1},
                  {-135, W - 1, 0, 0, H - 1}, {585, W - 1, 0, 0, H - 1}};
    std::vector<Target> sheet;
    for (const auto& a : angles) {
        const Target t = fill(0, 0, a.deg, W, H, kBlack, kWhite);
        EXPECT_TRUE(near(t.at(a.fx, a.fy), kBlack, step)) << a.deg << std::hex << " " << t.at(a.fx, a.fy);
        EXPECT_TRUE(near(t.at(a.tx, a.ty), kWhite, 2 * step)) << a.deg << std::hex << " " << t.at(a.tx, a.ty);
        // Angles outside one turn repeat a direction that is already in the sheet, so only the
        // others go into the stored picture.
        if (a.deg >= 0 && a.deg < 360)
            sheet.push_back(t);
    }
    // Reverse swaps the ends; bi-directional returns to colour 1, tri-step ends in colour 3.
    const Target rev = fill(0, GRAD_REVERSE, 0, W, H, kRed, kBlue);
    EXPECT_TRUE(near(rev.at(0, 5), kBlue, 0));
    const Target bi = fill(0, GRAD_BIDIR, 0, W, H, kRed, kWhite);
    EXPECT_TRUE(near(bi.at(0, 5), kRed, 0));
    EXPECT_TRUE(near(bi.at(W / 2, 5), kWhite, 0));
    // Each half of these blends covers 20 pixels, so two steps of 255 / 20 allow a difference of
    // 25. The first pixel and the middle one must match exactly.
    EXPECT_TRUE(near(bi.at(W - 1, 5), kRed, 2 * 255 / 20));
    const Target tri = fill(0, GRAD_TRISTEP, 0, W, H, kRed, kWhite, kBlue);
    EXPECT_TRUE(near(tri.at(0, 5), kRed, 0));
    EXPECT_TRUE(near(tri.at(W / 2, 5), kWhite, 0));
    EXPECT_TRUE(near(tri.at(W - 1, 5), kBlue, 2 * 255 / 20));
    const Target trirev = fill(0, GRAD_TRISTEP | GRAD_REVERSE, 0, W, H, kRed, kWhite, kBlue);
    EXPECT_TRUE(near(trirev.at(0, 5), kBlue, 0));
    // The third colour is reached even where the first two are equal.
    const Target same = fill(0, GRAD_TRISTEP, 90, W, H, kWhite, kWhite, kBlack);
    EXPECT_TRUE(near(same.at(3, 0), kBlack, 2 * 255 / 15));
    sheet.insert(sheet.end(), {rev, bi, tri, trirev});
    expect_golden("blend_linear", sheet);
}

// Colour 3 is the background outside the circle. On 200 by 100 pixels type 0 has a radius of 50,
// half the shorter side; type 1 reaches the left and right edges but not the corners, which lie
// about 112 from the centre; type 2 takes in the corners and leaves no background.
TEST(BlendFill, CircularBlendsByRadiusType)
{
    const Target t0 = fill(1, 0, 0, 200, 100, kBlack, kWhite, kRed);
    EXPECT_TRUE(near(t0.at(100, 50), kBlack, 6));
    EXPECT_EQ(t0.at(0, 50), rgb(kRed));  // beyond the radius of 50
    EXPECT_EQ(t0.at(199, 50), rgb(kRed));
    // This and the next check bracket the edge: the centre is at x = 100, so 49 lies 51 away and
    // is background, while 51 lies 49 away and still has nearly colour 2.
    EXPECT_EQ(t0.at(49, 50), rgb(kRed));
    EXPECT_TRUE(near(t0.at(51, 50), kWhite, 6));
    EXPECT_TRUE(near(t0.at(100, 1), kWhite, 6));
    const Target t1 = fill(1, 1, 0, 200, 100, kBlack, kWhite, kRed);
    EXPECT_NE(t1.at(0, 50), rgb(kRed));
    EXPECT_EQ(t1.at(0, 0), rgb(kRed));
    const Target t2 = fill(1, 2, 0, 200, 100, kBlack, kWhite, kRed);
    // The corners are the farthest points, so with type 2 they are where colour 2 has to arrive.
    for (auto [x, y] : {std::pair{0u, 0u}, {199u, 0u}, {0u, 99u}, {199u, 99u}})
        EXPECT_TRUE(near(t2.at(x, y), kWhite, 3)) << x << "," << y;
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 200; ++x)
            ASSERT_NE(t2.at(x, y), rgb(kRed)) << x << "," << y;
    // Reversed, the blend starts with colour 2 at the centre.
    const Target rev = fill(1, 2 | GRAD_CREVERSE, 0, 200, 100, kBlack, kWhite, kRed);
    EXPECT_TRUE(near(rev.at(100, 50), kWhite, 6));
    // Equal colours cover the background too.
    const Target same = fill(1, 0, 0, 200, 100, kBlue, kBlue, kRed);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 200; ++x)
            ASSERT_EQ(same.at(x, y), rgb(kBlue)) << x << "," << y;
    expect_golden("blend_circular", {t0, t1, t2, rev});
}

// Runs both fills over very small and odd sizes with many flags and angles. A zero top byte in
// every pixel shows that the whole target was written, since an untouched one would still read
// 0xAB.
TEST(BlendFill, TinyAndOddTargetsAreWrittenWhole)
{
    const struct {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {1, 50}, {50, 1}, {7, 5}, {2, 3}, {13, 1}};
    for (const auto& s : sizes) {
        for (int type : {0, 1})
            for (uint32_t flags : {0u, 2u, 4u, 8u, 12u, 1u, 6u})
                for (float deg : {0.f, 45.f, 90.f, 135.f, 180.f, 270.f, 359.f}) {
                    const Target t = fill(type, flags, deg, s.w, s.h, kRed, kWhite, kBlue);
                    for (uint32_t y = 0; y < s.h; ++y)
                        for (uint32_t x = 0; x < s.w; ++x)
                            ASSERT_EQ(t.at(x, y) >> 24, 0u) << type << " " << flags << " " << deg << " " << s.w
                                                            << "x" << s.h << " at " << x << "," << y;
                    if (type == 1) {
                        // A circle about the centre is symmetric, so each row has to read the same
                        // from both ends, also when the width is odd or even.
                        for (uint32_t y = 0; y < s.h; ++y)
                            for (uint32_t x = 0; x < s.w; ++x)
                                ASSERT_EQ(t.at(x, y), t.at(s.w - 1 - x, y));
                    }
                }
    }
    // A target one pixel across takes colour 1 (nothing to blend over).
    const Target one = fill(0, GRAD_BIDIR, 0, 1, 50, kRed, kWhite);
    // At angle 0 the blend runs across the width, which is one pixel here, so the height of 50
    // gives it no room.
    EXPECT_EQ(one.at(0, 25), rgb(kRed));
    EXPECT_EQ(fill(1, 0, 0, 1, 1, kRed, kWhite).at(0, 0), rgb(kRed));
    expect_golden("blend_odd", {fill(1, 2, 0, 7, 5, kRed, kWhite, kBlue), fill(0, 0, 30, 7, 5, kRed, kWhite),
                                fill(1, 0, 0, 9, 3, kRed, kWhite, kBlue)});
}

// ---- the dialogs ----

class BlendDialog : public deskdoc::DocWindowTest {
protected:
    // The order matters: the module list is set up before the module is loaded into it, and the
    // document is opened last, when the alert hook is already in place.
    void SetUp() override
    {
        DocWindowTest::SetUp();
        screen_.start();
        ASSERT_EQ(xmd_init(), 0);
        clip_.take();
        ASSERT_EQ(load_mod(module_path().c_str(), 0, 0, 1, 0), 1);
        vxk_seam::set_alert_hook(record);
        texts.clear();
        kinds.clear();
        doc = open_doc();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, with the window fixture last.
        clip_.release();
        xmd_exit();
        screen_.stop();
        DocWindowTest::TearDown();
    }
    // Static because the hook takes a plain function; what it stores is therefore shared and
    // cleared in SetUp.
    static int16_t record(const vxk_seam::AlertView& v)
    {
        kinds.push_back(v.n);
        texts.push_back(v.text);
        return 1;
    }
    // Button events address a module by its position in the table, which depends on what else is
    // loaded, so the position is looked up by the module's id each time.
    static int module_number()
    {
        int16_t n = 0;
        const MODSTR* mods = evn_mods(&n);
        for (int i = 0; i < n; ++i)
            if (int32_t(mods[i].id) == kBlendId)
                return i;
        ADD_FAILURE() << "blend not loaded";
        return 0;
    }
    // A click on button `code` of the module's box; each blend dialog as it opens runs `script`.
    void press(uint8_t code, const std::function<void(HWND)>& script)
    {
        // The hook captures the script by reference, which holds because it is cleared again
        // before press returns. The caption is noted first, so it is known even if the script
        // closes the dialog.
        on_dialog = [&](HWND d) {
            captions.push_back(caption(d));
            dlg = d;
            script(d);
        };
        captions.clear();
        EVD e{};
        // Builds the event of a click on the module's icon and sends it the way the desk would.
        // When the module refuses to open a dialog, the script does not run and captions stays
        // empty.
        e.t = EVT{EV_MBOX, 0, uint32_t(module_number()), uint32_t(MIT_ICON), code};
        evn_disp(-1, &e);
        on_dialog = nullptr;
    }
    static std::string caption(HWND d)
    {
        char s[100] = "";
        GetWindowTextA(d, s, sizeof s);
        return s;
    }
    static void click(HWND d, int id)
    {
        // SendMessage returns only after the dialog has handled the click, so a script can read
        // the results on its next line.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id)));
    }
    static bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
    static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }

    // A picture frame of w x h (0.1 micrometre units) on the current page, selected.
    int32_t picture_frame(uint32_t w = 500000, uint32_t h = 200000, int32_t x = 100000)
    {
        // The default size of 500000 by 200000 units is 50 by 20 millimetres. Selecting adds to
        // the selection, so a second call leaves two frames selected.
        const int32_t f = vxt::make_frame(page_sub(), x, 100000, w, h, RK_BMH);
        select(f);
        return f;
    }
    struct Picture {
        uint32_t parts = 0;
        int16_t esize = -1;
        uint32_t w = 0, h = 0, size = 0;
        int32_t part = 0;
    };
    static Picture picture_of(int32_t frame)
    {
        Picture p;
        const int32_t hbmh = vxt::data_of(frame);
        BMH head{};
        EXPECT_EQ(emm_get(hbmh, 0, sizeof head, &head), 0);
        p.parts = head.nparts;
        // A frame that was never filled has no parts; the other members then keep their starting
        // values and part stays 0.
        if (p.parts) {
            int16_t kind = 0;
            pic_info(hbmh, &p.esize, &kind, &p.w, &p.h);
            // The handle of the first part follows directly after the picture's header.
            emm_get(hbmh, sizeof(BMH), 4, &p.part);
            emm_size(p.part, &p.size);
        }
        return p;
    }
    // The module's record on a frame: header (its owner left out) and body, or empty.
    static std::vector<uint8_t> record_of(int32_t frame)
    {
        // Gives an empty result when the frame has no record of this module, which the tests use
        // to show that nothing was added.
        int32_t idx = -1;
        XSD x{};
        if (fre_xmd(frame, 0, kBlendId, &idx, &x) != 0)
            return {};
        uint32_t size = 0;
        emm_size(x.hxmd, &size);
        std::vector<uint8_t> v(size);
        emm_get(x.hxmd, 0, size, v.data());
        // The owner differs from one document to another; with it zeroed, whole records can be
        // compared before and after loading.
        if (v.size() >= sizeof(GSH))
            std::memset(v.data() + offsetof(GSH, own), 0, 4);
        return v;
    }
    static uint32_t pixel(const Picture& p, uint32_t x, uint32_t y)
    {
        uint8_t b[4] = {};
        // Pixels follow the bitmap header row by row without padding, four bytes each, so pixel
        // (70, 1) of a picture 141 wide is number 211.
        emm_get(p.part, uint32_t(sizeof(BMP) + (size_t(y) * p.w + x) * 4), 4, b);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    static void add_colour(const char* name, RDEF rd)
    {
        // The new colour is given twice, as display value and as RGB definition, and both have to
        // agree for the checks on the record.
        NEWCOL c{};
        c.fg.rd = rd;
        c.fg.cd = COLDEF{.bytes = {0, rd.red, rd.green, rd.blue}};
        RDEF got{};
        ASSERT_EQ(dom_colfind(&c, name, 0, &got), 0);
    }

    ScreenScratch screen_;
    ClipSlot clip_;
    int32_t doc = 0;
    HWND dlg = nullptr;
    std::vector<std::string> captions;
    static inline std::vector<int> kinds;
};

// Offsets in the record: header 32 bytes, then the body.
constexpr size_t kType = 32, kColor = 34, kDescriptor = 234, kSystem = 240, kColDef = 256, kRgb = 272, kPlain = 288,
                 kCircl = 292, kDpi = 296, kDeg = 298;

template <class T>
T at(const std::vector<uint8_t>& v, size_t off)
{
    // Copying the bytes avoids a misaligned read, since the buffer is only a vector of bytes and
    // the offset can be anything.
    T t{};
    std::memcpy(&t, v.data() + off, sizeof t);
    return t;
}

TEST_F(BlendDialog, FiftyByTwentyMillimetresAt72DpiBecomeTheFramesOnlyPicture)
{
    const int32_t f = picture_frame();
    std::vector<std::string> opened;
    press(15, [&](HWND d) {
        // The controls are read in the same order as the expected list further down: three
        // colours, width, height, resolution, angle.
        for (int id : {IDC_COLOR1, IDC_COLOR2, IDC_COLOR3, IDC_WIDTH, IDC_HEIGHT, IDC_RESOLUTION, IDC_ANGLE})
            opened.push_back(text_of(d, id));
        EXPECT_FALSE(checked(d, IDC_TRISTEP) || checked(d, IDC_BIDIR) || checked(d, IDC_REVERSE));
        EXPECT_FALSE(enabled(d, IDC_COLOR3));
        // The two colours are of different systems, an RGB red and a grey, to show that each slot
        // keeps a system of its own.
        SetDlgItemTextA(d, IDC_COLOR1, "r100");
        SetDlgItemTextA(d, IDC_COLOR2, "k100");
        SetDlgItemTextA(d, IDC_ANGLE, "-90");
        click(d, IDC_PREVIEWBTN);
        EXPECT_EQ(text_of(d, IDC_COLOR1), "R100.0 G0 B0");
        EXPECT_EQ(text_of(d, IDC_ANGLE), "270");
        shoot(d, "linear_blend");
        click(d, IDOK);
    });
    EXPECT_EQ(captions, std::vector<std::string>{"Linear Blend"});
    EXPECT_EQ(opened, (std::vector<std::string>{"R0 G0 B0", "R0 G0 B0", "R0 G0 B0", "50 mm", "20 mm", "72", "0"}));
    EXPECT_TRUE(texts.empty());
    const Picture p = picture_of(f);
    EXPECT_EQ(p.parts, 1u);
    EXPECT_EQ(p.esize, 3);
    // Sizes are cut to whole pixels: 50 mm at 72 dpi is 141.7 and gives 141, and 20 mm is 56.7 and
    // gives 56.
    EXPECT_EQ(std::make_pair(p.w, p.h), std::make_pair(141u, 56u));
    // The part holds a 16-byte header, the 56 rows and room for one more row of 141 pixels.
    EXPECT_EQ(p.size, 16u + 141 * 56 * 4 + 141 * 4);
    // -90 is 270: red at the top, black at the bottom.
    EXPECT_EQ(pixel(p, 70, 0), 0x00FF0000u);
    // The last row need not be pure black; below 0x00100000 its red is less than 16.
    EXPECT_LT(pixel(p, 70, 55), 0x00100000u);
    const auto rec = record_of(f);
    ASSERT_EQ(rec.size(), 300u);
    const XMD head = at<XMD>(rec, 0);
    EXPECT_EQ(std::make_tuple(head.xid, head.vnum, head.hicn, head.ctype, head.nhand),
              std::make_tuple(0, uint16_t(3), 0, int16_t(2), 0u));
    EXPECT_EQ(rec[kType], 0);
    EXPECT_EQ(at<uint16_t>(rec, kDpi), 72);
    EXPECT_EQ(at<uint16_t>(rec, kDeg), 270);
    EXPECT_EQ(rec[kDescriptor], 0);
    EXPECT_EQ(rec[kColor], 0);
    // The systems are four bytes each, so the second slot lies 4 further on; 4 is the grey system.
    EXPECT_EQ(at<uint32_t>(rec, kSystem + 4), 4u);  // colour 2 a grey
    EXPECT_EQ(rec[kColDef + 1], 255);
    EXPECT_EQ(rec[kRgb + 1], 255);
    EXPECT_EQ(at<uint32_t>(rec, kPlain), 0u);
    // The frame in its window.
    if (const char* dir = std::getenv("VX_COLOUR_SHOTS")) {
        pgo_redraw(nullptr);
        vxwin_run_until_idle();
        EXPECT_TRUE(vxwin_screenshot(nullptr, (std::string(dir) + "/blended_frame.png").c_str()));
    }
}

TEST_F(BlendDialog, SizesThatAreNoSizesKeepTheDialogOpen)
{
    const int32_t f = picture_frame();
    // Each width fails for a reason of its own: a percentage, a sign, an unknown unit, a size of
    // zero and one far too large.
    for (const char* width : {"21 %", "+21 cm", "21 c", "0 mm", "99999999 in"}) {
        texts.clear();
        bool open = false;
        press(15, [&](HWND d) {
            SetDlgItemTextA(d, IDC_WIDTH, width);
            click(d, IDOK);
            // Read inside the script, before Cancel, because the dialog is gone once press
            // returns. The text has to stay as typed so that the user can correct it.
            open = IsWindowEnabled(d) && text_of(d, IDC_WIDTH) == width;
            click(d, IDCANCEL);
        });
        EXPECT_TRUE(open) << width;
        // Comparing the whole list also shows that one click on OK raises exactly one alert.
        EXPECT_EQ(texts, std::vector<std::string>{"Invalid input in width or height."}) << width;
        EXPECT_EQ(picture_of(f).parts, 0u) << width;
        EXPECT_TRUE(record_of(f).empty()) << width;
    }
    // A rejected colour text keeps it open as well.
    texts.clear();
    press(16, [&](HWND d) {
        SetDlgItemTextA(d, IDC_COLOR3, "R1 R2");
        click(d, IDOK);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(texts, std::vector<std::string>{"Multiple entries of same color(s)."});
    EXPECT_EQ(picture_of(f).parts, 0u);
}

// The angle and the resolution take numbers inside their ranges, a comma or a point before
// decimals that the whole number drops. Anything else is refused with the value alert naming the
// range, by OK and by Preview: the field keeps the focus with its text selected, the dialog stays
// open and the frame is unchanged.
TEST_F(BlendDialog, AnglesAndResolutionsThatAreNoNumbersKeepTheDialogOpen)
{
    const int32_t f = picture_frame();
    struct Case {
        uint8_t button;  // 15 linear, 16 circular
        int id;
        const char* text;
        int press;
        const char* alert;  // null: taken
    };
    // The refused rows come first on purpose: they share one frame and expect it to have no
    // picture and no record, while the two taken rows at the end give it both.
    static const Case cases[] = {
        {15, IDC_ANGLE, "abc", IDOK, "'abc' cannot be taken here. Enter a number from -360 to 360."},
        {15, IDC_ANGLE, "", IDOK, "'' cannot be taken here. Enter a number from -360 to 360."},
        {15, IDC_ANGLE, "361", IDC_PREVIEWBTN, "'361' cannot be taken here. Enter a number from -360 to 360."},
        {15, IDC_RESOLUTION, "abc", IDOK, "'abc' cannot be taken here. Enter a number from 1 to 10000."},
        {15, IDC_RESOLUTION, "0", IDOK, "'0' cannot be taken here. Enter a number from 1 to 10000."},
        {15, IDC_RESOLUTION, "72dpi", IDOK, "'72dpi' cannot be taken here. Enter a number from 1 to 10000."},
        {16, IDC_RESOLUTION, "10001", IDOK, "'10001' cannot be taken here. Enter a number from 1 to 10000."},
        {16, IDC_RESOLUTION, "36,4", IDOK, nullptr},
        {15, IDC_ANGLE, "-45.5", IDOK, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.id));
        texts.clear();
        bool open = false, focused = false;
        DWORD sel = 0;
        press(c.button, [&](HWND d) {
            SetDlgItemTextA(d, c.id, c.text);
            click(d, c.press);
            // Everything is read before Cancel. An accepted OK has already closed the dialog, so
            // the window is tested before its text is.
            open = IsWindow(d) && text_of(d, c.id) == c.text;
            focused = GetFocus() == GetDlgItem(d, c.id);
            sel = DWORD(SendDlgItemMessageA(d, c.id, EM_GETSEL, 0, 0));
            if (IsWindow(d))
                click(d, IDCANCEL);
        });
        if (c.alert) {
            EXPECT_EQ(texts, std::vector<std::string>{c.alert});
            EXPECT_TRUE(open);
            EXPECT_TRUE(focused);
            // The selection runs from 0 to the length of the text; for the empty field both ends
            // are 0.
            EXPECT_EQ(sel, DWORD(MAKELONG(0, std::strlen(c.text))));
            EXPECT_EQ(picture_of(f).parts, 0u);
            EXPECT_TRUE(record_of(f).empty());
        } else {
            EXPECT_TRUE(texts.empty());
        }
    }
    // Both accepted rows meet in one record: 36,4 is cut to 36 by the circular dialog and kept by
    // the linear one, and -45.5 is cut to -45 and stored as 360 - 45 = 315.
    const auto rec = record_of(f);
    ASSERT_EQ(rec.size(), 300u);
    EXPECT_EQ(at<uint16_t>(rec, kDpi), 36);
    EXPECT_EQ(at<uint16_t>(rec, kDeg), 315);
}

TEST_F(BlendDialog, TriStepAndBiDirectionalExcludeEachOther)
{
    picture_frame();
    // Colour 3 is used only by the tri-step blend, so its field has to follow that box, also when
    // the other box switches it off.
    press(15, [&](HWND d) {
        click(d, IDC_TRISTEP);
        EXPECT_TRUE(checked(d, IDC_TRISTEP));
        EXPECT_TRUE(enabled(d, IDC_COLOR3));
        click(d, IDC_BIDIR);
        EXPECT_FALSE(checked(d, IDC_TRISTEP));
        EXPECT_TRUE(checked(d, IDC_BIDIR));
        EXPECT_FALSE(enabled(d, IDC_COLOR3));
        click(d, IDC_TRISTEP);
        EXPECT_FALSE(checked(d, IDC_BIDIR));
        click(d, IDCANCEL);
    });
}

TEST_F(BlendDialog, DraggingInThePreviewSetsTheAngle)
{
    picture_frame();
    std::vector<std::string> angles;
    press(15, [&](HWND d) {
        HWND preview = GetDlgItem(d, IDC_PREVIEW);
        RECT r{};
        GetClientRect(preview, &r);
        // The angle is measured from the centre of the preview. Window coordinates grow downwards,
        // so an offset of (0, -10) points up and means 90, and (10, -10) means 45.
        const int cx = r.right / 2, cy = r.bottom / 2;
        auto mouse = [&](UINT msg, int dx, int dy) {
            SendMessageA(preview, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(cx + dx, cy + dy));
            // The angle is noted after every message, also after those that must not change it, so
            // the expected list has seven entries.
            angles.push_back(text_of(d, IDC_ANGLE));
        };
        mouse(WM_LBUTTONDOWN, 0, -10);
        mouse(WM_MOUSEMOVE, -10, 0);
        mouse(WM_MOUSEMOVE, 0, 10);
        mouse(WM_MOUSEMOVE, 0, 0);  // the centre names no direction
        mouse(WM_MOUSEMOVE, 10, -10);
        mouse(WM_LBUTTONUP, 10, -10);
        mouse(WM_MOUSEMOVE, -10, 0);  // released: the mouse no longer steers
        shoot(d, "linear_blend_pointer");
        click(d, IDCANCEL);
    });
    EXPECT_EQ(angles, (std::vector<std::string>{"90", "180", "270", "270", "45", "45", "45"}));
}

TEST_F(BlendDialog, OnlyOnePictureFrame)
{
    // No frame exists yet, so the first press has nothing to work on; the next two meet two
    // selected frames, once for each kind of blend. The alerts of the two dialogs differ in
    // spelling, so the full texts are compared.
    press(15, [](HWND d) { click(d, IDCANCEL); });
    picture_frame();
    picture_frame(500000, 200000, 700000);
    press(15, [](HWND d) { click(d, IDCANCEL); });
    press(16, [](HWND d) { click(d, IDCANCEL); });
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(texts, (std::vector<std::string>{"Please select at least one Raster frame.",
                                               "Please select only one Raster frame.",
                                               "Please select only one raster frame."}));
}

TEST_F(BlendDialog, ListColoursAreKeptByNameAndFallBackToTheirValue)
{
    add_colour("Orange", RDEF{0, 0, 255, 128, 0});
    const int32_t f = picture_frame();
    press(15, [&](HWND d) {
        HWND c = GetDlgItem(d, IDC_COLOR1);
        // The name has to be in the list exactly; a negative answer ends the script before a wrong
        // entry can be chosen.
        const LRESULT at = SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Orange"));
        ASSERT_GE(at, 0);
        SendMessageA(c, CB_SETCURSEL, WPARAM(at), 0);
        click(d, IDOK);
    });
    auto rec = record_of(f);
    ASSERT_EQ(rec.size(), 300u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rec[kColor]), "Orange");
    // A descriptor of 1 marks a slot kept by name, while typed colours have 0. The value is stored
    // beside the name, which is what the last part of the test falls back on.
    EXPECT_EQ(rec[kDescriptor], 1);
    EXPECT_EQ(std::make_tuple(rec[kColDef + 1], rec[kColDef + 2], rec[kColDef + 3]),
              std::make_tuple(uint8_t(255), uint8_t(128), uint8_t(0)));
    EXPECT_EQ(pixel(picture_of(f), 0, 10), 0x00FF8000u);
    std::string reopened;
    press(15, [&](HWND d) {
        reopened = text_of(d, IDC_COLOR1);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(reopened, "Orange");
    // The colour known by that name no more: the slot shows its last value.
    int32_t idx = -1;
    XSD x{};
    ASSERT_EQ(fre_xmd(f, 0, kBlendId, &idx, &x), 0);
    // Renames the colour inside the record instead of deleting it from the list. The 7 bytes are
    // six letters and the closing zero.
    ASSERT_EQ(emm_put(x.hxmd, uint32_t(kColor), 7, "Orangy"), 0);
    press(15, [&](HWND d) {
        reopened = text_of(d, IDC_COLOR1);
        // A negative selection means that the text was written into the field and does not stand
        // for a list entry. The green of 128 reads as 50.2 percent.
        EXPECT_LT(SendDlgItemMessageA(d, IDC_COLOR1, CB_GETCURSEL, 0, 0), 0);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(reopened, "R100.0 G50.2 B0");
}

TEST_F(BlendDialog, CancelRestoresTheTextsAndAddsNoRecord)
{
    const int32_t f = picture_frame();
    press(16, [&](HWND d) {
        SetDlgItemTextA(d, IDC_COLOR1, "C100");
        click(d, IDC_TYPE3);
        click(d, IDOK);
    });
    ASSERT_EQ(record_of(f).size(), 300u);
    // Keeps the whole record, so that the cancelled run below is compared byte for byte and not
    // only by its texts.
    const auto kept = record_of(f);
    std::string reopened;
    press(16, [&](HWND d) {
        reopened = text_of(d, IDC_COLOR1);
        EXPECT_TRUE(checked(d, IDC_TYPE3));
        SetDlgItemTextA(d, IDC_COLOR1, "K50");
        // Preview takes the typed grey into the working state, so Cancel has something to undo;
        // without it the test would pass too easily.
        click(d, IDC_PREVIEWBTN);
        click(d, IDCANCEL);
    });
    // The text comes from the stored colour this time, and texts of inks built that way start with
    // a blank.
    EXPECT_EQ(reopened, " C100.0 Y0 M0");
    EXPECT_EQ(record_of(f), kept);
    press(16, [&](HWND d) {
        reopened = text_of(d, IDC_COLOR1);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(reopened, " C100.0 Y0 M0");
    // A frame without a record keeps none; the angle typed before Cancel is not kept.
    const int32_t other = picture_frame(300000, 300000, 700000);
    // Takes the first frame out of the selection, since the dialog accepts only one selected
    // frame.
    vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    press(15, [&](HWND d) {
        SetDlgItemTextA(d, IDC_ANGLE, "33");
        click(d, IDC_PREVIEWBTN);
        click(d, IDCANCEL);
    });
    press(15, [&](HWND d) {
        reopened = text_of(d, IDC_ANGLE);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(reopened, "0");
    EXPECT_TRUE(record_of(other).empty());
    EXPECT_EQ(picture_of(other).parts, 0u);
}

// Sets values that differ from the defaults in type, direction, resolution and colours, so a field
// lost in the file would show in the comparison.
TEST_F(BlendDialog, TheRecordSurvivesSavingAndLoading)
{
    const int32_t f = picture_frame();
    press(16, [&](HWND d) {
        SetDlgItemTextA(d, IDC_COLOR2, "50 0 100");
        click(d, IDC_CREVERSE);
        SetDlgItemTextA(d, IDC_RESOLUTION, "36");
        SetDlgItemTextA(d, IDC_COLOR3, "C100 Y100");
        click(d, IDC_PREVIEWBTN);
        shoot(d, "circular_blend");
        click(d, IDOK);
    });
    const auto rec = record_of(f);
    ASSERT_EQ(rec.size(), 300u);
    EXPECT_EQ(rec[kType], 1);
    EXPECT_EQ(at<uint32_t>(rec, kCircl), GRAD_CREVERSE);
    EXPECT_EQ(at<uint16_t>(rec, kDpi), 36);
    // At 36 dpi 50 mm is 70.9 pixels and 20 mm is 28.3, cut to 70 and 28.
    EXPECT_EQ(std::make_pair(picture_of(f).w, picture_of(f).h), std::make_pair(70u, 28u));
    vxtest::TempDir tmp;
    const std::string file = (tmp / "blend.vdk").string();
    ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), 4, doc, nullptr), 0);
    int32_t loaded = 0;
    ASSERT_EQ(dem_load(const_cast<char*>(file.c_str()), 4, 0, &loaded, nullptr), 0);
    const int32_t page = vxt::Doc::list(vxt::read_rec<DOC>(loaded).lpglst).at(0);
    std::vector<std::vector<uint8_t>> records;
    // The loaded document has new handles, so the frame is found by its type and by having a
    // record. Exactly one record, equal to the saved one, is expected.
    for (int32_t h : vxt::inline_list(vxt::first_sub(page)))
        if (vxt::read_rec<GSH>(h).type == RK_FRH && !record_of(h).empty())
            records.push_back(record_of(h));
    EXPECT_EQ(records, std::vector<std::vector<uint8_t>>{rec});
    dsm_odelete(loaded);
}

TEST_F(BlendDialog, AbortedRenderingLeavesTheFrame)
{
    const int32_t f = picture_frame();
    // The meter is where the user may abort.
    static const bool registered = registerStatus(GetModuleHandleA("VXKERNEL.DLL"));
    ASSERT_TRUE(registered);
    // Rendering shows its progress in this window, so it has to exist before the dialog starts to
    // render.
    HWND bar = CreateWindowExA(0, "VEL_STATUS", "", WS_POPUP | WS_VISIBLE, 0, 900, 800, 24, nullptr, nullptr,
                               nullptr, nullptr);
    bool open = false;
    press(15, [&](HWND d) {
        // The three keys are held down while OK renders, which is how a user breaks it off, and
        // released before Cancel so that they do not affect later input.
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, TRUE);
        click(d, IDOK);
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, FALSE);
        open = IsWindow(d) && IsWindowEnabled(d);
        click(d, IDCANCEL);
    });
    // Breaking off ends only the rendering: the dialog stays usable, and the frame gets neither a
    // picture nor a record.
    EXPECT_TRUE(open);
    EXPECT_EQ(picture_of(f).parts, 0u);
    EXPECT_TRUE(record_of(f).empty());
    // Both fields went with the rendering: the next field is the first again.
    int16_t id = 0;
    // Field numbers are given out from 1, so getting 1 here shows that the aborted run left no
    // field behind.
    ASSERT_EQ(sta_alloc(STA_TEXT, 50, 0, &id), 0);
    EXPECT_EQ(id, 1);
    DestroyWindow(bar);
}

TEST_F(BlendDialog, AboutBox)
{
    // Button 20 opens the box about the module, which works without a picture frame or a
    // selection.
    press(20, [&](HWND d) { click(d, IDOK); });
    EXPECT_EQ(captions, std::vector<std::string>{"Blend Module"});
}

}  // namespace
