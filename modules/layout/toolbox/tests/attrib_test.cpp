// The line-frame and raster-area modules: each box change reaches exactly its attributes of the
// selected frames of its kind, becomes the program's default (in the program's base measure), and
// the module change sets the frame kind of the frame editor.

#include <cstring>
#include <functional>
#include <string>

#include "toolboxdesk.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/memory.h"

namespace {

using tbtest::kLine;
using tbtest::kMm;
using tbtest::kRaster;
using tbtest::ModuleDesk;

// Copies the first 4 bytes of the record into an integer, so one comparison covers its bit fields
// together, including those a case does not name.
uint32_t bits(LDEF l)
{
    uint32_t v = 0;
    std::memcpy(&v, &l, 4);
    return v;
}
// Compares the raw bytes, so every member of the two colours has to agree.
bool same(RDEF a, RDEF b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Fixture for both modules. Its frames carry unusual values, so an attribute overwritten by
// mistake from the program's default shows up in the comparisons.
class Attributes : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        mm->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;  // line styles offered
        // Starts each test with the program's measure equal to the document's, so a number in the
        // default and the same number in a frame mean the same length.
        mm->basem = mca_basem();
    }
    // A selected line frame whose every attribute differs from the program's default.
    int32_t line_frame(bool sel = true)
    {
        const int32_t f = frame(10 * kMm, 10 * kMm, 40 * kMm, 20 * kMm, RK_LIF, sel);
        vxt::edit<LIF>(vxt::data_of(f), [](LIF& l) {
            l.ldef.lstart = 2;
            l.ldef.lend = 1;
            l.ldef.ljoin = 1;
            l.ldef.ftype = 1;
            l.ldef.lstyle = 3;
            l.lwidth = 777;
            l.lrast = vxt::rdef(0, 1, 2, 3);
            l.srast = vxt::rdef(0, 4, 5, 6);
            l.shadx = 11;
            l.shady = 12;
            l.shdir = 7;
            l.lntype = 5;
        });
        // 99 is a marker: a change that recalculates the frame's covered size replaces it, which
        // the line box test checks after each click.
        vxt::edit<FRH>(f, [](FRH& h) { h.owidth = 99; });
        return f;
    }
    int32_t area_frame(bool sel = true)
    {
        // Starts at 60 mm, clear of the line frame that ends at 10 + 40 = 50 mm, so both can stand
        // on the page together.
        const int32_t f = frame(60 * kMm, 10 * kMm, 40 * kMm, 20 * kMm, RK_RAF, sel);
        vxt::edit<RAF>(vxt::data_of(f), [](RAF& a) {
            a.ldef.lstyle = 3;
            a.ldef.lstart = 1;
            a.lwidth = 777;
            a.lrast = vxt::rdef(0, 1, 2, 3);
            a.arast = vxt::rdef(0, 7, 8, 9);
            a.srast = vxt::rdef(0, 4, 5, 6);
            a.shadx = 11;
            a.shady = 12;
            a.shdir = 7;
            a.ratype = 5;
            a.xrad = 13;
            a.yrad = 14;
        });
        return f;
    }
    // The program's base measure a micrometre, the document's staying 0.1 micrometre.
    void set_measure_micrometres() { vxt::set_measure(mm->basem, 1, 1000, "\xB5m\0"); }
    // The value popup of a measure field answered with `typed`.
    void type_into_popup(const char* typed)
    {
        on_dialog = [typed](HWND d) {
            SetDlgItemTextA(d, 8, typed);
            vxwin_dialog_press(d, IDOK);
        };
    }
};

TEST_F(Attributes, LineBoxChangesOnlyTheAttributesOfItsItem)
{
    activate(kLine);
    struct Case {
        const char* what;
        int sub, kind, item;
        std::function<void(LIF&)> expect;  // what the change does to the frame's record
    };
    // In the line element, item 3 is a preset weight while items from 8 up are styles, so 8 + 5
    // gives lstyle 5. The weight 2000 counts units of 0.1 micrometre.
    const Case cases[] = {
        {"line type", 0, MIT_ICON, 13, [](LIF& l) { l.lntype = 13; }},
        {"No Shadow", 2, MIT_SHADOW, 4, [](LIF& l) { l.shdir = 4; }},
        {"shadow below", 2, MIT_SHADOW, 7, [](LIF& l) { l.shdir = 7; }},
        {"preset weight", 4, MIT_LINE, 3, [](LIF& l) { l.lwidth = 2000; }},  // 0.20 mm
        {"style", 4, MIT_LINE, 8 + 5, [](LIF& l) { l.ldef.lstyle = 5; }},
        {"arrow at the start", 4, MIT_LENDS, 1, [](LIF& l) { l.ldef.lstart = 1; }},
        {"round end", 4, MIT_LENDS, 5, [](LIF& l) { l.ldef.lend = 2; }},
        {"no line colour", 4, MIT_COLOR, 22 + 1, [](LIF& l) { l.lrast = RDEF{0, 2, 0, 0, 0}; }},
    };
    // Each case gets a fresh frame, while the default keeps the choices of earlier cases. A click
    // that copied the whole default into the frame would therefore fail on the other attributes.
    for (const Case& c : cases) {
        const int32_t f = line_frame();
        // Taken before the click and then patched with the one expected change, so all other
        // compared fields must keep their old values.
        LIF want = vxt::read_rec<LIF>(vxt::data_of(f));
        c.expect(want);
        // The item goes before the kind here, the reverse of their order in Case.
        click(kLine, c.sub, c.item, c.kind);
        const LIF got = vxt::read_rec<LIF>(vxt::data_of(f));
        EXPECT_EQ(bits(got.ldef), bits(want.ldef)) << c.what;
        EXPECT_EQ(got.lwidth, want.lwidth) << c.what;
        EXPECT_TRUE(same(got.lrast, want.lrast)) << c.what;
        EXPECT_TRUE(same(got.srast, want.srast)) << c.what;
        EXPECT_EQ(std::make_pair(got.shadx, got.shady), std::make_pair(want.shadx, want.shady)) << c.what;
        EXPECT_EQ(got.shdir, want.shdir) << c.what;
        EXPECT_EQ(got.lntype, want.lntype) << c.what;
        EXPECT_NE(vxt::frame(f).owidth, 99u) << c.what << ": the covered size is worked out anew";
        // Keeps the next case's click from reaching this frame as well.
        deselect_all();
    }
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Attributes, ShadowOffsetsAndRadiusComeFromTheirFields)
{
    activate(kLine);
    const int32_t l = line_frame();
    type_into_popup("3");
    click(kLine, 2, 9, MIT_SHADOW);
    // The default is read back too: only one offset is typed, so the frame's other offset is
    // checked against the default's and not against the 12 it started with.
    const LIF cur = vxt::read_rec<LIF>(mm->hlif);
    EXPECT_EQ(cur.shadx, uint32_t(3 * kMm));
    const LIF got = vxt::read_rec<LIF>(vxt::data_of(l));
    EXPECT_EQ(got.shadx, uint32_t(3 * kMm));
    EXPECT_EQ(got.shady, cur.shady) << "both offsets go together";
    EXPECT_EQ(got.shdir, 7) << "the direction stays";

    deselect_all();
    activate(kRaster);
    const int32_t a = area_frame();
    // The raster box has a single radius field, so the 2 typed here must replace both 13 and 14.
    type_into_popup("2");
    click(kRaster, 4, 0, MIT_MEDIT);
    const RAF r = vxt::read_rec<RAF>(vxt::data_of(a));
    EXPECT_EQ(std::make_pair(r.xrad, r.yrad), std::make_pair(uint32_t(2 * kMm), uint32_t(2 * kMm)));
    EXPECT_EQ(r.ratype, 5);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Attributes, RasterAreaColoursKeepApart)
{
    activate(kRaster);
    struct Case {
        const char* what;
        int sub;
        std::function<void(RAF&)> expect;
    };
    // The click is the same in all three cases; only the sub-box differs and decides which of the
    // three colours changes.
    const Case cases[] = {
        {"border colour", 6, [](RAF& a) { a.lrast = RDEF{0, 2, 0, 0, 0}; }},
        {"fill colour", 4, [](RAF& a) { a.arast = RDEF{0, 2, 0, 0, 0}; }},
        {"shadow colour", 2, [](RAF& a) { a.srast = RDEF{0, 2, 0, 0, 0}; }},
    };
    for (const Case& c : cases) {
        // The box shows the user colour again before each case.
        vxt::edit<RAF>(mm->hraf, [](RAF& a) { a.lrast = a.arast = a.srast = vxt::rdef(0, 50, 50, 50); });
        // The edit above wrote to the default directly, past the box, so the box has to be told to
        // read it again.
        notice(kRaster);
        const int32_t f = area_frame();
        RAF want = vxt::read_rec<RAF>(vxt::data_of(f));
        c.expect(want);
        click(kRaster, c.sub, 22 + 1, MIT_COLOR);  // row 1: no colour
        const RAF got = vxt::read_rec<RAF>(vxt::data_of(f));
        EXPECT_TRUE(same(got.lrast, want.lrast)) << c.what;
        EXPECT_TRUE(same(got.arast, want.arast)) << c.what;
        EXPECT_TRUE(same(got.srast, want.srast)) << c.what;
        EXPECT_EQ(bits(got.ldef), bits(want.ldef)) << c.what;
        deselect_all();
    }
    // A style of the border's line element: only the style bits.
    const int32_t f = area_frame();
    click(kRaster, 6, 8 + 2, MIT_LINE);
    // Read after the click, so this is the frame's actual state: style 3 has become 2, while the
    // start 1 and the width 777 are those area_frame() set.
    LDEF want = vxt::read_rec<RAF>(vxt::data_of(f)).ldef;
    EXPECT_EQ(want.lstyle, 2u);
    EXPECT_EQ(want.lstart, 1u) << "the ends stay";
    EXPECT_EQ(vxt::read_rec<RAF>(vxt::data_of(f)).lwidth, 777u);
}

TEST_F(Attributes, EachModuleChangesOnlyItsKindAndSetsTheFrameKind)
{
    // Both frames stay selected through both clicks, so only their kind can decide which one a
    // module changes.
    const int32_t l = line_frame();
    const int32_t a = area_frame();
    const LIF line_before = vxt::read_rec<LIF>(vxt::data_of(l));
    const RAF area_before = vxt::read_rec<RAF>(vxt::data_of(a));
    // Cleared first, so the 3 expected below can only come from activating the module.
    mm->ftype = 0;
    activate(kLine);
    EXPECT_EQ(mm->ftype, 3);
    click(kLine, 0, 2);
    EXPECT_EQ(vxt::read_rec<LIF>(vxt::data_of(l)).lntype, 2);
    const RAF area_now = vxt::read_rec<RAF>(vxt::data_of(a));
    EXPECT_EQ(std::memcmp(&area_now, &area_before, sizeof area_now), 0);

    activate(kRaster);
    EXPECT_EQ(mm->ftype, 4);
    click(kRaster, 0, 11);
    EXPECT_EQ(vxt::read_rec<RAF>(vxt::data_of(a)).ratype, 11);
    LIF line_now = vxt::read_rec<LIF>(vxt::data_of(l));
    // Puts the one attribute meant to change back to its old value; the whole record must then
    // match byte for byte, which also shows that the raster click left the line frame alone.
    line_now.lntype = line_before.lntype;
    EXPECT_EQ(std::memcmp(&line_now, &line_before, sizeof line_now), 0);

    // Nothing of the kind selected: the default changes, no alert.
    deselect_all();
    click(kRaster, 0, 9);
    EXPECT_EQ(vxt::read_rec<RAF>(mm->hraf).ratype, 9);
    EXPECT_EQ(vxt::read_rec<RAF>(vxt::data_of(a)).ratype, 11);
    EXPECT_TRUE(alerts_shown().empty());
}

// The default follows the box in the program's base measure; a new line frame takes it.
TEST_F(Attributes, DefaultsFollowTheBoxInTheProgramsMeasure)
{
    activate(kLine);
    set_measure_micrometres();
    // The same item gave 2000 in the document's measure; here 0.20 mm is 200 micrometres.
    click(kLine, 4, 3, MIT_LINE);  // 0.20 mm
    click(kLine, 4, 8 + 4, MIT_LINE);
    click(kLine, 0, 16);
    const LIF def = vxt::read_rec<LIF>(mm->hlif);
    EXPECT_EQ(def.lwidth, 200u) << "micrometres";
    EXPECT_EQ(def.ldef.lstyle, 4u);
    EXPECT_EQ(def.ldef.ftype, 2u);
    EXPECT_EQ(def.lntype, 16);

    // Back in the document's measure for a new frame.
    mm->basem = mca_basem();
    notice(kLine);
    // Sets the width to 0.20 mm in units of 0.1 micrometre again, since the 200 stored above
    // counted micrometres.
    vxt::edit<LIF>(mm->hlif, [](LIF& l) { l.lwidth = 2000; });
    int32_t f = 0;
    // The new frame's kind comes from mm->ftype, and its data is read as a LIF below, so the test
    // stops here if the kind is not the line frame's 3.
    ASSERT_EQ(mm->ftype, 3);
    ASSERT_EQ(dom_crframe(&f, 0, 0, 20 * kMm, 20 * kMm, mm), 0);
    const LIF made = vxt::read_rec<LIF>(vxt::data_of(f));
    EXPECT_EQ(made.lwidth, 2000u);
    EXPECT_EQ(made.ldef.lstyle, 4u);
    EXPECT_EQ(made.lntype, 16);
    // This frame was made by dom_crframe and not by the fixture's frame(), so the test deletes it
    // itself.
    dsm_odelete(f);

    // Raster areas too: the radius.
    activate(kRaster);
    set_measure_micrometres();
    // 1.5 mm becomes 1500 micrometres, stored for both radii of the default.
    type_into_popup("1.5");
    click(kRaster, 4, 0, MIT_MEDIT);
    const RAF area = vxt::read_rec<RAF>(mm->hraf);
    EXPECT_EQ(std::make_pair(area.xrad, area.yrad), std::make_pair(1500u, 1500u));
}

}  // namespace
