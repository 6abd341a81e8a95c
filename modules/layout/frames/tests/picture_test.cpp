// The raster-frame box of the frame module: the picture's depth converted, its lookup table added,
// the frame sized for screen or printer dots, and the picture fixed or freed in its frame.

#include <string>
#include <vector>

#include "framedesk.h"
#include "picdesk.h"
#include "output/prnint.h"
#include "vxk/measure.h"
#include "vxk/raster.h"

namespace {

using frtest::FrameModule;
using namespace picdesk;

// Applies the raster-frame box's items to selected picture frames and checks the picture record,
// its pixels and the frame's size afterwards. A test makes a frame with one of the small picture
// makers, clicks an item of tab 9 and reads the result through the same picture handle, which
// stays valid while its part is replaced. Pixels are judged by drawing the picture into a 32-bit
// raster before and after. Tests that go through several pictures deselect each one first, because
// the items act on the selection.
const std::string kLoss =
    "The requested operation might result in possible loss of image data (i.e. converting a color image to grayscale).";

// The size defaults matter to one test, which expects an unchanged width of 500000.
class Pictures : public FrameModule {
protected:
    // A selected picture frame at (1 cm, 1 cm), its picture made by make(hbmh).
    int32_t picture_frame(const std::function<void(int32_t)>& make, uint32_t w = 500000, uint32_t h = 400000)
    {
        const int32_t f = frame(100000, 100000, w, h, RK_BMH, true);
        make(data_of(f));
        return f;
    }
    // Takes just frame f out of the selection, so that the next click acts on the frame made after
    // it.
    static void select_none(int32_t f)
    {
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    }
};

// Half black, half white, in each kind of picture.
void mono(int32_t b) { set_pixels(b, 40, 8, 0, [](uint32_t x, uint32_t) { return x < 20 ? 1 : 0; }); }
void grey8(int32_t b) { set_pixels(b, 40, 8, 1, [](uint32_t x, uint32_t) { return x < 20 ? 0 : 255; }); }
void colour(int32_t b)
{
    set_pixels(b, 40, 8, 3, [](uint32_t x, uint32_t) { return x < 20 ? rgb(200, 0, 0) : kWhite; });
}
// Entry 0 is white and entry 1 a dark blue, so the set bits of the left half show dark, with a
// grey level of 90 / 3 = 30.
void mono_table(int32_t b)
{
    mono(b);
    set_lut(b, {kWhite, rgb(0, 0, 90)});  // the bits' meaning turned round
}
// That a table is there is what matters, not its colours.
void indexed(int32_t b)
{
    grey8(b);
    set_lut(b, std::vector<uint32_t>(256, kWhite));
}

// Item 0 converts to 1 bit and item 1 to grey. The kinds seen in these tests are 16 times the
// part's esize, plus 1 with a table: 0 for 1 bit, 16 for grey, 17 for grey with a table and 48,
// written '0', for 32-bit colour.
TEST_F(Pictures, DepthConversionAsksOnlyWhenColourIsLost)
{
    struct Case {
        const char* what;
        void (*make)(int32_t);
        int item;
        std::vector<std::string> asked;
        int16_t kind;  // afterwards
    } cases[] = {
        {"grey from 1-bit", mono, 1, {}, 16},
        {"grey from colour", colour, 1, {kLoss}, 16},
        {"grey from grey stays", grey8, 1, {}, 16},
        {"mono from grey", grey8, 0, {kLoss}, 0},
        {"mono from colour", colour, 0, {kLoss}, 0},
        {"mono from 1-bit stays", mono, 0, {}, 0},
        {"mono from 1-bit with a table", mono_table, 0, {kLoss}, 0},
        {"grey from 1-bit with a table", mono_table, 1, {}, 16},
    };
    for (const Case& c : cases) {
        const int32_t f = picture_frame(c.make);
        const int32_t b = data_of(f);
        // Drawn before the click, as the conversion changes the picture in place.
        const std::vector<uint32_t> before = look(b);
        click(9, c.item);
        // No answer is queued, so a question that comes up is accepted and the conversion goes on.
        EXPECT_EQ(alerts_shown(), c.asked) << c.what;
        EXPECT_EQ(info(b).kind, c.kind) << c.what;
        EXPECT_EQ(info(b).w, 40u) << c.what;
        // The picture looks as it did: each half as dark or light as before, dither aside.
        const std::vector<uint32_t> after = look(b);
        // Each half is 20 x 8 = 160 pixels, and their mean grey is compared. Dithering turns the
        // red half, grey level 66, into black and white dots, so single pixels may differ widely
        // while the mean stays within 40.
        for (uint32_t half : {0u, 1u}) {
            int was = 0, is = 0;
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = half * 20; x < half * 20 + 20; ++x) {
                    was += grey(before[size_t{y} * 40 + x]);
                    is += grey(after[size_t{y} * 40 + x]);
                }
            EXPECT_NEAR(is / 160, was / 160, 40) << c.what << ", half " << half;
        }
        select_none(f);
    }
}

TEST_F(Pictures, CancelledConversionKeepsThePicture)
{
    const int32_t f = picture_frame(colour);
    const std::vector<uint32_t> before = look(data_of(f));
    for (int item : {0, 1}) {
        // Set anew for each item, since an answer serves one question.
        answers = {2};
        click(9, item);
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{kLoss});
        // '0' is the number 48, the kind of the untouched 32-bit picture.
        EXPECT_EQ(info(data_of(f)).kind, '0');
        EXPECT_EQ(look(data_of(f)), before);
    }
}

TEST_F(Pictures, ColourImageAddsAGreyTableOnlyWhereThereIsNone)
{
    const int32_t g = picture_frame(grey8);
    click(9, 2);
    const BMH bmh = header(data_of(g));
    ASSERT_NE(bmh.hlut, 0);
    EXPECT_EQ(info(data_of(g)).kind, 17);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(bmh.hlut, &size), 0);
    // 256 entries of 4 bytes.
    ASSERT_EQ(size, sizeof(TLT) + 1024);
    std::vector<uint32_t> e(256);
    ASSERT_EQ(emm_get(bmh.hlut, sizeof(TLT), 1024, e.data()), 0);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(e[i], i * 0x01010100u) << i;
    select_none(g);

    // A 1-bit picture gets black and white.
    const int32_t m = picture_frame(mono);
    click(9, 2);
    const int32_t lut = header(data_of(m)).hlut;
    ASSERT_NE(lut, 0);
    // Filled with a value that neither entry should have, so entries that were not read cannot
    // pass.
    uint32_t two[2] = {1, 1};
    ASSERT_EQ(emm_size(lut, &size), 0);
    EXPECT_EQ(size, sizeof(TLT) + 8);
    ASSERT_EQ(emm_get(lut, sizeof(TLT), 8, two), 0);
    EXPECT_EQ(two[0], 0u);
    EXPECT_EQ(two[1], kWhite);
    select_none(m);

    // A picture with a table keeps it.
    const int32_t x = picture_frame(indexed);
    const int32_t kept = header(data_of(x)).hlut;
    click(9, 2);
    // Comparing handles shows that the table was not replaced by an equal one.
    EXPECT_EQ(header(data_of(x)).hlut, kept);
    EXPECT_TRUE(alerts_shown().empty());
}

// One tone table serves a grey picture, while a colour image needs three. The byte 77 at offset 5
// marks the table so that its copies can be recognised.
TEST_F(Pictures, ColourImageGivesTheToneTablesOneCopyPerChannel)
{
    const int32_t f = picture_frame(grey8);
    const int32_t b = data_of(f);
    const int32_t list = vxt::make(RK_GSL, RK_TLT);
    const int32_t t = vxt::make(RK_TLT);
    const uint8_t v = 77;
    ASSERT_EQ(emm_put(t, sizeof(TLT) + 5, 1, &v), 0);
    vxt::link(t, list);
    vxt::link(list, b);
    click(9, 2);
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(header(b).hltlt, &n), 0);
    ASSERT_EQ(n, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        int32_t e = 0;
        ASSERT_EQ(dsm_lstsub(header(b).hltlt, i, &e), 0);
        uint8_t got = 0;
        ASSERT_EQ(emm_get(e, sizeof(TLT) + 5, 1, &got), 0);
        EXPECT_EQ(got, 77) << i;
        // The first entry is the table that was there and the other two have handles of their own,
        // so a change to one channel leaves the others alone.
        EXPECT_TRUE(i == 0 ? e == t : e != t) << i;
    }
}

// A 300 x 150 pixel picture.
void wide(int32_t b) { set_pixels(b, 300, 150, 1, [](uint32_t, uint32_t) { return 128; }); }

// Resolutions are in thousandths of a dot per inch and an inch is 254000 units, so 300 pixels at
// 96 dpi are 300 / 96 * 254000 = 793750. By factor, the frame takes a whole multiple of that size,
// 2.4 times becoming 2, but not less than one. A 2:1 ratio doubles the height, and a ratio of 0:0
// leaves it alone.
TEST_F(Pictures, OptimumSizeFollowsTheDotsAndTheAspectRatio)
{
    ASSERT_EQ(ord_std()->dpix, 96000u) << "a 96-dpi screen";
    const uint32_t w = mca_mu(300, MEA_PIXEL, MEA_BASE, 96000, 0);
    const uint32_t h = mca_mu(150, MEA_PIXEL, MEA_BASE, 96000, 0);
    EXPECT_EQ(w, 793750u);  // 300/96 inch
    struct Case {
        const char* what;
        bool by_factor;
        uint32_t fw, fh;
        uint8_t ratiom, ratiod;
        uint32_t want_w, want_h;
    } cases[] = {
        {"screen dots", false, 100000, 100000, 0, 0, w, h},
        {"by factor, 2.4 times", true, w * 12 / 5, h * 12 / 5, 0, 0, 2 * w, 2 * h},
        {"by factor, smaller than optimum", true, w / 3, h / 3, 0, 0, w, h},
        {"ratio 2:1", false, 100000, 100000, 2, 1, w, 2 * h},
    };
    for (const Case& c : cases) {
        mm->flags = c.by_factor ? mm->flags | 0x20 : mm->flags & ~0x20u;
        notice();
        const int32_t f = picture_frame(wide, c.fw, c.fh);
        vxt::edit<BMH>(data_of(f), [&](BMH& b) {
            b.ratiom = c.ratiom;
            b.ratiod = c.ratiod;
        });
        click(9, 15);
        EXPECT_EQ(vxt::frame(f).width, c.want_w) << c.what;
        EXPECT_EQ(vxt::frame(f).height, c.want_h) << c.what;
        select_none(f);
    }
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Pictures, PrinterOptimizationWithoutAPrinterTakes300Dpi)
{
    vxk_prn::forget();
    // An empty printer list keeps the result from depending on the machine's own printers.
    vxwin_set_printers(nullptr, 0, FALSE);
    const int32_t f = picture_frame(wide);
    // The by-factor flag is cleared, or the size could come out as a multiple of one inch.
    mm->flags &= ~0x20u;
    notice();
    click(9, 16);
    EXPECT_EQ(vxt::frame(f).width, 254000u);  // 300 dots at 300 dpi: one inch
    EXPECT_EQ(vxt::frame(f).height, 127000u);
}

TEST_F(Pictures, OptimumSizeOfAnEmptyPictureSaysSo)
{
    const int32_t f = picture_frame([](int32_t) {});
    click(9, 15);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#64"});
    // The frame keeps its size when there are no pixels to work one out from.
    EXPECT_EQ(vxt::frame(f).width, 500000u);
    select_none(f);
    click(9, 15);  // nothing selected: the iteration says so
    EXPECT_EQ(alerts_shown().size(), 1u);
}

// In sstat, bit 0x80 marks the picture as independent of its frame and bit 0x40 as centred. The
// steps build on each other, so their order matters: the last click has to clear both bits at
// once.
TEST_F(Pictures, IndependentAndCentredImage)
{
    const int32_t f = picture_frame(wide, 600000, 300000);
    const int32_t b = data_of(f);
    mm->flags &= ~0x44000000u;
    notice();
    click(9, 19);  // independent: the picture keeps its present size
    BMH h = header(b);
    EXPECT_EQ(h.hd.sstat & 0xC0, 0x80);
    // magx and magy take over the frame's size, which keeps the picture as large as it was shown.
    EXPECT_EQ(h.magx, 600000u);
    EXPECT_EQ(h.magy, 300000u);
    EXPECT_EQ(h.xpos, 0);
    click(9, 18);  // centred as well
    h = header(b);
    EXPECT_EQ(h.hd.sstat & 0xC0, 0xC0);
    // The centred position is half the frame: 600000 / 2 and 300000 / 2.
    EXPECT_EQ(h.xpos, 300000);
    EXPECT_EQ(h.ypos, 150000);
    click(9, 19);  // dependent again, and so not centred: the picture follows the frame
    h = header(b);
    EXPECT_EQ(h.hd.sstat & 0xC0, 0);
    // Zero in both means the size comes from the frame again.
    EXPECT_EQ(h.magx | h.magy, 0u);
    EXPECT_EQ(h.xpos | h.ypos, 0);
    EXPECT_EQ(mm->flags & 0x44000000u, 0u);
    EXPECT_TRUE(alerts_shown().empty());
}

}  // namespace

namespace {

// A picture that says it is 70000 x 70000 pixels: its rendering cannot be held in one block.
TEST_F(Pictures, ConversionTooLargeIsRefusedAndKeepsThePicture)
{
    // 70000 x 70000 is 4.9 billion pixels, more than a 32-bit size can count even at one byte
    // each.
    const int32_t f = picture_frame(colour);
    const int32_t b = data_of(f);
    int32_t part = 0;
    ASSERT_EQ(emm_get(b, sizeof(BMH), 4, &part), 0);
    // Its placement records say so; the part itself stays small.
    BMHD d{};
    // The placement records follow the header and the single 4-byte part handle. The loop goes on
    // until a read runs past the end of the block.
    for (uint32_t at = sizeof(BMH) + 4; emm_get(b, at, sizeof d, &d) == 0; at += sizeof d) {
        d.width = d.height = 70000;
        ASSERT_EQ(emm_put(b, at, sizeof d, &d), 0);
    }
    ASSERT_EQ(info(b).w, 70000u);
    click(9, 1);
    // Kept in a variable because a second call would no longer return these alerts.
    const std::vector<std::string> shown = alerts_shown();
    // The question about lost colour comes first and is accepted, and the refusal follows it.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], kLoss);
    int32_t now = 0;
    ASSERT_EQ(emm_get(b, sizeof(BMH), 4, &now), 0);
    // The same part handle shows that the refused conversion put nothing in the picture's place.
    EXPECT_EQ(now, part);
    EXPECT_EQ(info(b).kind, '0');
}

}  // namespace
