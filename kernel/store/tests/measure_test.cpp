// Measures: conversions through the slot table, text-edit fields in a measure, and the
// fixed-point, 64-bit and byte-order helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "vxkernel.h"

namespace {

// The default measures of a new setup: base 0.1 micrometre, page cm, font point, line mm.
class Measure : public ::testing::Test {
protected:
    // Runs before each test of this fixture, so a test may change slots, as the ones that set
    // MEA_BASE, MEA_BASE2 and MEA_PAGE do, without upsetting the next.
    void SetUp() override
    {
        mca_mset(MEA_BASE, 1, 10000);
        mca_mset(MEA_PAGE, 100000, 1);
        mca_mset(MEA_FONT, 3760, 1);
        mca_mset(MEA_LINE, 10000, 1);
        mca_mset(MEA_BASE2, 1, 10000);
    }
};

struct Conversion {
    const char* what;
    int32_t val;
    int16_t from, to;
    // Resolutions are in thousandths of a dot per inch, so 83000 is 83 dpi; the rows pass 0 for a
    // side that is not in pixels.
    uint32_t from_res, to_res;
    int32_t want;
};

TEST_F(Measure, ConversionsRoundAsTheirRowSays)
{
    // Into the base a value is multiplied by the slot's mul / div, out of it by div / mul: 150000
    // base units to page is 150000 * 1 / 100000 = 1.5, rounded to 2. Between the two base slots
    // the result is cut off instead: 12345 * 1000 / 10000 = 1234.5 gives 1234.
    const Conversion cases[] = {
        {"same slot", 12345, MEA_LINE, MEA_LINE, 0, 0, 12345},
        {"pixels of two resolutions", 77, MEA_PIXEL, MEA_PIXEL, 83000, 300000, 77},
        {"page to base", 3, MEA_PAGE, MEA_BASE, 0, 0, 300000},
        {"point to base", 2, MEA_FONT, MEA_BASE, 0, 0, 7520},
        {"base to page, half up", 150000, MEA_BASE, MEA_PAGE, 0, 0, 2},
        {"base to page, half away from zero", -150000, MEA_BASE, MEA_PAGE, 0, 0, -2},
        {"magnitude below half a unit", -15, MEA_BASE, MEA_PAGE, 0, 0, 0},
        {"source slot not consulted", 150000, MEA_FONT, MEA_PAGE, 0, 0, 2},
        {"a third of a pixel at 83 dpi", 1000, MEA_BASE, MEA_PIXEL, 0, 83000, 0},
        {"one pixel at 83 dpi", 3061, MEA_BASE, MEA_PIXEL, 0, 83000, 1},
        {"pixel to base at 83 dpi", 1, MEA_PIXEL, MEA_BASE, 83000, 0, 3060},
        {"pixel to base at 300 dpi", 3, MEA_PIXEL, MEA_BASE, 300000, 0, 2540},
        {"to a base of 1 micrometre, truncated", 12345, MEA_BASE, MEA_BASE2, 0, 0, 1234},
        {"from a base of 1 micrometre", 1234, MEA_BASE2, MEA_BASE, 0, 0, 12340},
    };
    // SetUp gives both base slots the same factors; they must differ here for the last two rows to
    // show a conversion.
    mca_mset(MEA_BASE2, 1, 1000);
    for (const Conversion& c : cases)
        EXPECT_EQ(mca_m(c.val, c.from, c.to, c.from_res, c.to_res), c.want) << c.what;
    // The same slot hands the value back unchanged, even with the top bit set, which a signed path
    // would turn negative.
    EXPECT_EQ(mca_mu(0x80000000u, MEA_PAGE, MEA_PAGE, 0, 0), 0x80000000u);
}

TEST_F(Measure, PixelFactorsFollowTheBaseMeasure)
{
    // This conversion has to come first: it fills the pixel slot with the factors for 83 dpi that
    // mca_mget reads next. 25400000 / 8300 = 3060.24, hence 3060.
    EXPECT_EQ(mca_m(1, MEA_PIXEL, MEA_BASE, 83000, 0), 3060);
    int32_t mul, div;
    mca_mget(MEA_PIXEL, &mul, &div);
    EXPECT_EQ(mul, 25400000);
    EXPECT_EQ(div, 8300);
    // A new base measure (1 micrometre) drops the cached factors, even at the same resolution.
    mca_mset(MEA_BASE, 1, 1000);
    // The base unit is now ten times as large, so the same pixel measures 306.02 units; stale
    // factors would still give 3060.
    EXPECT_EQ(mca_m(1, MEA_PIXEL, MEA_BASE, 83000, 0), 306);
    MEASURE b = mca_basem();
    EXPECT_EQ(b.mul, 1);
    EXPECT_EQ(b.div, 1000);
}

TEST(FixedPoint, RoundingAndSaturation)
{
    // Halves go away from zero, on both sides: -1.5 becomes -2 and 1.5 becomes 2.
    EXPECT_EQ(mca_qmul(-3, 1, 2), -2);
    EXPECT_EQ(mca_qmul(3, 1, 2), 2);
    EXPECT_EQ(mca_qmul(-2147483647 - 1, 1, 2), -1073741824);
    EXPECT_EQ(mca_uqmul(2147483648u, 4, 1), 0u);  // quotient overflows: the low word
    EXPECT_EQ(mca_uqmul(7, 3, 0), 21u);            // no divisor: the low word of the product
    EXPECT_EQ(mca_uqmul(5, 1, 2), 3u);
    EXPECT_EQ(mca_uqmul(4000000000u, 1, -1), 1u);  // multiplier and divisor are unsigned

    // Values carry 16 fraction bits: 98304 is 1.5 * 65536, and 147456 is 2.25 * 65536.
    EXPECT_EQ(mca_fpmul(98304, 98304), 147456);    // 1.5 x 1.5 = 2.25
    EXPECT_EQ(mca_fpmul(-98304, 98304), -147456);
    EXPECT_EQ(mca_fpmul(1, 32768), 1);             // halves up, also below zero
    EXPECT_EQ(mca_fpmul(-1, 32768), 0);

    struct Div {
        int32_t hl;
        uint32_t ll;
        int32_t l;
        int32_t want;
    };
    // The dividend is the 64-bit number hl:ll, and quotients are cut towards zero. One that does
    // not fit goes to the nearest 32-bit limit, and a zero divisor gives the limit with the
    // dividend's sign. The last row is -2147483648 exactly, which still fits.
    const Div divs[] = {
        {0, 10, 3, 3},
        {-1, static_cast<uint32_t>(-10), 3, -3},
        {0, 10, -3, -3},
        {0, 10, 0, 0x7FFFFFFF},
        {-1, static_cast<uint32_t>(-10), 0, -2147483647 - 1},
        {1, 0, 1, 0x7FFFFFFF},
        {-1, 0, 1, -2147483647 - 1},
        {-2147483647 - 1, 0, -1, 0x7FFFFFFF},
        {-1, 0x80000000u, 1, -2147483647 - 1},
    };
    for (const Div& d : divs)
        EXPECT_EQ(mca_qldiv(d.hl, d.ll, d.l), d.want) << d.hl << ":" << d.ll << " / " << d.l;
    EXPECT_EQ(mca_uqldiv(0, 10, 3), 3u);
    // 2:0 is 8589934592, and a third of it, 2863311530.67, is cut off, not rounded up. With 3:0
    // below, the quotient is 2^32, one too many for the word, so it saturates.
    EXPECT_EQ(mca_uqldiv(2, 0, 3), 0xAAAAAAAAu);
    EXPECT_EQ(mca_uqldiv(0, 10, 0), 0xFFFFFFFFu);
    EXPECT_EQ(mca_uqldiv(3, 0, 3), 0xFFFFFFFFu);
}

TEST(FixedPoint, SixtyFourBitWordsAndSplits)
{
    int32_t hl;
    uint32_t ll;
    mca_llmul(-2, 3, &hl, &ll);
    EXPECT_EQ(hl, -1);
    EXPECT_EQ(ll, 0xFFFFFFFAu);
    // As signed factors these would be -1 * 2 = -2 with a high word of -1; the high word 1 proves
    // an unsigned product.
    mca_ullmul(0xFFFFFFFFu, 2, &hl, &ll);
    EXPECT_EQ(hl, 1);
    EXPECT_EQ(ll, 0xFFFFFFFEu);
    // The carry out of the low word must reach the high one; the subtraction below borrows the
    // other way.
    mca_qadd(0, 0xFFFFFFFFu, 0, 1, &hl, &ll);
    EXPECT_EQ(hl, 1);
    EXPECT_EQ(ll, 0u);
    mca_qsub(1, 0, 0, 1, &hl, &ll);
    EXPECT_EQ(hl, 0);
    EXPECT_EQ(ll, 0xFFFFFFFFu);

    SPLITSL sl;
    // Split values hold their high byte first whatever the machine's own order, so the tests
    // compare raw bytes and not just a round trip.
    std::memcpy(&sl, "\xFF\xFF\xFF\xFE", 4);
    EXPECT_EQ(mca_lunsplit(&sl), -2);
    SPLITUL ul;
    std::memcpy(&ul, "\xFF\xFF\xFF\xFE", 4);
    EXPECT_EQ(mca_ulunsplit(&ul), 4294967294u);
    mca_lsplit(0x12345678, &sl);
    EXPECT_EQ(std::memcmp(&sl, "\x12\x34\x56\x78", 4), 0);
    SPLITSW sw;
    mca_wsplit(-2, &sw);
    EXPECT_EQ(std::memcmp(&sw, "\xFF\xFE", 2), 0);
    EXPECT_EQ(mca_wunsplit(&sw), -2);
    SPLITUW uw;
    // 0xFFFE must come back as 65534; sign extension would make it -2, as for the signed pair
    // above.
    mca_uwsplit(0xFFFE, &uw);
    EXPECT_EQ(mca_uwunsplit(&uw), 0xFFFE);

    EXPECT_EQ(mca_lmin(-5, 3), -5);
    EXPECT_EQ(mca_lmax(-5, 3), 3);
}

// A text-edit field over its own buffers.
struct Field {
    char text[64] = {};
    char tmplt[64] = {};
    char valid[4] = "8";
    // Points into this object's own buffers, so a copied Field would still edit the original's
    // text. Use it where it was constructed.
    TED ted{};

    // The strings are copied unbounded: text and template must stay below 64 characters, the valid
    // string below 4. txtlen is the number of places to type in, which may differ from the length
    // of txt.
    Field(const char* tmp, const char* txt, int16_t txtlen, const char* v = "8")
    {
        std::strcpy(tmplt, tmp);
        std::strcpy(text, txt);
        std::strcpy(valid, v);
        ted.ptext = text;
        ted.ptmplt = tmplt;
        ted.pvalid = valid;
        ted.txtlen = txtlen;
        ted.tmplen = static_cast<int16_t>(std::strlen(tmp));
    }
};

TEST_F(Measure, EditFields)
{
    struct Read {
        const char* what;
        const char* tmplt;
        const char* text;
        const char* valid;
        int16_t itype, otype;
        int32_t want;
        const char* text_after;  // the field's text afterwards
    };
    // The template's decimals scale the number: "12" in "___.__" reads as 12.00, so 1200, and 150
    // typed as cm is 1.50 cm, or 150000 base units. The valid codes "7" and "6" limit it to 0..100
    // and -100..100 percent, and a limited value is also written back into the text.
    const Read reads[] = {
        {"short text: missing decimals are zeros", "___.__", "12", "8", 1, 1, 1200, "12"},
        {"one decimal typed", "___.__", "1234", "8", 1, 1, 12340, "1234"},
        {"right-aligned digits", "___.__", "  005", "8", 1, 1, 5, "  005"},
        {"typed cm to base", "___.__", "  150", "8", 1, 0, 150000, "  150"},
        {"typed base to mm", "______", "  25000", "8", 0, 3, 3, "  25000"},
        {"percent above 100", "___", "150", "7", 0, 0, 100, "100"},
        {"unsigned percent below 0", "___", "-5", "7", 0, 0, 0, "  0"},
        {"signed percent below -100", "____", "-150", "6", 0, 0, -100, "-100"},
        {"two decimals of percent", "___.__", "15000", "7", 0, 0, 10000, "10000"},
    };
    for (const Read& c : reads) {
        // Counts just the places, not the point: "___.__" gives 5.
        const auto places = static_cast<int16_t>(std::count(c.tmplt, c.tmplt + std::strlen(c.tmplt), '_'));
        Field f(c.tmplt, c.text, places, c.valid);
        EXPECT_EQ(mca_atom(c.itype, c.otype, &f.ted), c.want) << c.what;
        EXPECT_STREQ(f.text, c.text_after) << c.what;
    }

    struct Write {
        const char* what;
        const char* tmplt;
        int16_t txtlen;
        int32_t value;
        int16_t itype, otype;
        const char* want;
    };
    // Text is right-aligned without the decimal point and keeps at least one digit before the
    // decimals, so 5 becomes "  005". When digits do not fit the leading ones are dropped; a minus
    // sign keeps its place, leaving room for three digits in "-456".
    const Write writes[] = {
        {"below one unit: leading zero", "___.__", 5, 5, 1, 1, "  005"},
        {"negative below one unit", "___.__", 5, -5, 1, 1, " -005"},
        {"zero", "___.__", 5, 0, 1, 1, "  000"},
        {"whole value", "___.__", 5, 12345, 1, 1, "12345"},
        {"base to cm", "___.__", 5, 150000, 0, 1, "  150"},
        {"cm to base", "_______", 7, 2, 1, 0, " 200000"},
        {"too many digits keep the last", "____", 4, 123456, 0, 0, "3456"},
        {"negative, too many digits", "____", 4, -123456, 0, 0, "-456"},
    };
    for (const Write& c : writes) {
        Field f(c.tmplt, "", c.txtlen);
        mca_mtoa(c.value, c.itype, c.otype, &f.ted);
        EXPECT_STREQ(f.text, c.want) << c.what;
    }

    // The slots changed for a conversion are back as they were.
    int32_t mul, div;
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(mul, 100000);
    EXPECT_EQ(div, 1);
    mca_mget(MEA_LINE, &mul, &div);
    EXPECT_EQ(mul, 10000);
    EXPECT_EQ(div, 1);
}

TEST_F(Measure, IntegerFieldsAndShownString)
{
    struct Case {
        const char* text;
        int32_t want;
    };
    // Characters other than digits are skipped, and a minus anywhere negates. Digits beyond
    // 2147483647 yield 2100000000 with the sign, while 2147483647 itself passes unchanged although
    // it is larger than that substitute.
    const Case cases[] = {
        {"12-3", -123},
        {"99999999999", 2100000000},
        {"-2147483648", -2100000000},
        {"2147483647", 2147483647},
        {" a1b2 ", 12},
        {"", 0},
    };
    for (const Case& c : cases) {
        Field f("____________", c.text, 12);
        EXPECT_EQ(mca_atol(&f.ted), c.want) << c.text;
    }
    Field f("____", "", 4);
    mca_ltoa(42, &f.ted);
    EXPECT_STREQ(f.text, "  42");
    // With no places the old text must still be replaced, by an empty string.
    Field narrow("", "x", 0);
    mca_ltoa(7, &narrow.ted);
    EXPECT_STREQ(narrow.text, "");

    // The text supplies all five places, its blanks included, so the filler '*' does not appear.
    // In the next field "12" fills two places and the filler takes the other three.
    Field shown("___.__", "  005", 5);
    char buf[16];
    mca_ttos(&shown.ted, buf, '*');
    EXPECT_STREQ(buf, "  0.05");
    Field part("DM ___.__", "12", 5);
    mca_ttos(&part.ted, buf, '_');
    EXPECT_STREQ(buf, "DM 12_.__");
}

TEST_F(Measure, NamesComeFromTheProgramWithoutADocument)
{
    MMPB* mm = set_mmpb();
    // The names are changed in place in the block set_mmpb returns, so it is copied here and put
    // back at the end for later tests.
    MMPB saved = *mm;
    // Four characters fill the name with no terminator, so mca_mname has to end the string itself.
    // Shorter names come back padded with blanks to two characters.
    std::memcpy(mm->basem.name, ".1\xE6m", 4);
    std::memcpy(mm->fontm.name, "p\0\0\0", 4);
    std::memset(mm->linem.name, 0, 4);
    std::memcpy(mm->pagem.name, "cm\0\0", 4);
    EXPECT_EQ(std::string(mca_mname(MEA_BASE)), ".1\xE6m");
    EXPECT_EQ(std::string(mca_mname(MEA_PAGE)), "cm");
    EXPECT_EQ(std::string(mca_mname(MEA_FONT)), "p ");
    EXPECT_EQ(std::string(mca_mname(MEA_LINE)), "  ");
    EXPECT_EQ(std::string(mca_mname(MEA_BASE2)), "  ");
    *mm = saved;
}

TEST_F(Measure, SlotGuardRestoresOnAnyExit)
{
    auto early_return = [](bool stop) {
        // The guard needs a name: an unnamed temporary would be destroyed at once and restore the
        // slot before the change below.
        MeasureSlotGuard keep(MEA_PAGE);
        mca_mset(MEA_PAGE, 7, 9);
        if (stop)
            return 1;
        mca_mset(MEA_PAGE, 8, 9);
        return 0;
    };
    early_return(true);
    int32_t mul, div;
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(mul, 100000);
    EXPECT_EQ(div, 1);
}

}  // namespace
