// The measuring side of fonts: edges and boxes at a size, kerning in every mode, the zone and pair
// tables read from outline-font files, native outlines as path words, and text as a vector frame.

#include <filesystem>
#include <tuple>

#include "fontfix.h"
#include "../fontint.h"
#include "vxk/document.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxtest/vfnwriter.h"

namespace {

using fx::be16;
using fx::be32;
using fx::bytes_of_value;
using fx::font_object;
using vxt::read_rec;

// ---- fonts assembled byte by byte ----

constexpr int32_t kSize = 16384;  // a size at which font units come out unchanged

// Characters are counted from 32 here, so 'A' (65) becomes 33. The defaults of kSize give the
// font's own units in both directions and no skew. Callers that need a character outside the font
// build the FKD by hand, because a code of 32 or more cannot give a negative number.
FKD key(int32_t hfnt, uint8_t code, uint32_t width = kSize, uint32_t height = kSize, int32_t itoff = 0)
{
    return FKD{int16_t(code - 32), hfnt, width, height, itoff};
}

// Copies the elements as they lie in memory, so T must be a plain record without pointers or
// padding that matters; the font objects keep their tables in just this form.
template <class T>
std::string table_bytes(const std::vector<T>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// A TrueType font of 224 codes from 32 with the given records, pair block and M width.
int32_t tt_font(const std::vector<std::pair<uint8_t, FNT_KRN>>& recs, const std::vector<FNT_KPAIR>& pairs = {},
                uint8_t mwidth = 0)
{
    // Everything not set here stays zero, and the tests count on that: no nwidth, no converted
    // flag, and xkoff 0 as the sign that the font has no pairs.
    FNT f{};
    f.hd.sstat = FNT_SLOADED;
    f.firstchr = 32;
    f.nchr = 224;
    f.mwidth = mwidth;
    f.koff = sizeof(FNT);
    std::vector<FNT_KRN> table(224);
    // The index is the code less 32, so recs may only name codes from 32 up. Codes left out keep
    // an all-zero record, which has neither a box nor an advance.
    for (const auto& [code, k] : recs)
        table[code - 32] = k;
    std::string t = table_bytes(table);
    if (!pairs.empty()) {
        // Offsets count from the start of the font object, not from the end of the record. The
        // block is placed behind the 224 records and opens with a 32-bit count, which the first
        // pair follows directly.
        f.xkoff = uint32_t(sizeof(FNT) + t.size());
        t += bytes_of_value(uint32_t(pairs.size())) + table_bytes(pairs);
    }
    return font_object(f, t);
}

// The lists give one value for each height zone, from the same end on both sides. They may be
// shorter than the record's arrays, the rest then staying 0, but not longer, as the copy checks no
// bounds.
WFNT_KERN zone(std::initializer_list<int16_t> left, std::initializer_list<int16_t> right, int16_t ymin = 0,
               int16_t ymax = 0)
{
    WFNT_KERN z{ymin, ymax, {}, {}};
    std::copy(left.begin(), left.end(), z.left);
    std::copy(right.begin(), right.end(), z.right);
    return z;
}

// The three tables work together: first gives, for the left glyph, the index in lists where its
// list starts, or -1 for none; codes gives the right glyph's pair code; a list holds code and
// amount in turns up to a 0. Amounts are stored with 192 added, so 172 means -20.
struct PairTables {
    std::vector<int16_t> first;  // per glyph
    std::string codes;           // per glyph
    std::vector<int16_t> lists;
};

// A converted font of 224 glyphs in Atari order with the given zone records and pair tables.
int32_t conv_font(const std::vector<std::pair<int, WFNT_KERN>>& zones, const PairTables* pt = nullptr,
                  uint8_t mwidth = 0, uint8_t nwidth = 0)
{
    // Unlike tt_font, the zones are placed by glyph number and not by character code, and firstchr
    // stays 0. The converted flag is what tells the measuring calls to read WFNT_KERN records at
    // koff.
    FNT f{};
    f.hd.sstat = FNT_SLOADED | FNT_SCONVERTED;
    f.nchr = 224;
    f.mwidth = mwidth;
    f.nwidth = nwidth;
    f.koff = sizeof(FNT);
    std::vector<WFNT_KERN> table(224);
    for (const auto& [g, z] : zones)
        table[size_t(g)] = z;
    std::string t = table_bytes(table);
    if (pt) {
        f.xoff[0] = uint32_t(sizeof(FNT) + t.size());
        t += table_bytes(pt->first);
        f.xoff[1] = uint32_t(sizeof(FNT) + t.size());
        // The codes are single bytes, so an odd number of them gets a filler byte; the 16-bit
        // lists behind them then start at an even offset.
        t += pt->codes + std::string(pt->codes.size() % 2, '\0');
        f.xoff[2] = uint32_t(sizeof(FNT) + t.size());
        t += table_bytes(pt->lists);
    }
    return font_object(f, t);
}

// Adds nothing to FontTest; it gives these tests a suite of their own and a common base for
// VfnTest and VvgTest.
class KernTest : public fx::FontTest {};

// ---- edges, boxes and zone widths ----

TEST_F(KernTest, TrueTypeEdges)
{
    // The records hold left edge, lower edge, box width, box height and advance: 'A' spans 100 to
    // 600 across and 2000 to 11000 upwards. 'i' has an advance but no box, and 'M' is there only
    // for the M width.
    const int32_t h = tt_font({{'A', {100, 2000, 500, 9000, 700, 0}}, {'i', {0, 0, 0, 0, 300, 0}}, {'M', {0, 0, 8192, 9000, 9000, 0}}});
    // Skew acts only together with a vertical offset: the fourth case moves both edges left by
    // 100, the fifth has the same skew at offset 0 and leaves them alone. Characters outside the
    // 224 records are no error, but give two zero edges.
    const struct {
        const char* what;
        FKD key;
        int32_t voff, left, right;
    } cases[] = {
        {"black box", key(h, 'A'), 0, 100, 600},
        {"half size", key(h, 'A', kSize / 2), 0, 50, 300},
        {"no box: the advance", key(h, 'i'), 0, 0, 300},
        {"skewed", key(h, 'A', kSize, kSize, 10000), 1000, 0, 500},
        {"skew without offset", key(h, 'A', kSize, kSize, 10000), 0, 100, 600},
        {"below the font", FKD{-1, h, kSize, kSize, 0}, 0, 0, 0},
        {"beyond the font", FKD{300, h, kSize, kSize, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that the call really writes the zeros expected for characters
        // outside the font.
        int32_t l = -1, r = -1;
        ASSERT_EQ(fnt_chwidth(&c.key, &l, &r, nullptr, c.voff), 0) << c.what;
        EXPECT_EQ(std::make_pair(l, r), std::make_pair(c.left, c.right)) << c.what;
    }
    // The M width is worked out once and kept in the font: 8192 x 255 / 16384, rounded.
    EXPECT_EQ(read_rec<FNT>(h).mwidth, 0);
    int32_t l, r, m;
    FKD a = key(h, 'A', 1024, 1024);
    // The calls above passed no place for the M width, so the font still held 0. This one asks for
    // it, which makes the call work it out and store it; m is then (1024 x 128 + 128) / 256, cut
    // to 512.
    ASSERT_EQ(fnt_chwidth(&a, &l, &r, &m, 0), 0);
    EXPECT_EQ(read_rec<FNT>(h).mwidth, 128);
    EXPECT_EQ(m, 512);

    CLR box;
    ASSERT_EQ(fnt_chbbox(&a, &box, &m, 0), 0);
    EXPECT_EQ(box.x, 6);  // 100 x 1024 / 16384, rounded
    // Both edges are scaled and rounded first and then subtracted: 600 x 1024 / 16384 = 37.5 gives
    // 38, less 6 makes 32. Scaling the width of 500 by itself would give 31.
    EXPECT_EQ(box.w, 38u - 6u);
    EXPECT_EQ(box.y, 125);
    // The upper edge is 2000 + 9000 = 11000, which scales to 687.5 and rounds to 688.
    EXPECT_EQ(box.h, 688u - 125u);
    EXPECT_EQ(m, 514);  // the box query divides by 255
}

TEST_F(KernTest, ConvertedEdgesBoxesAndZoneWidths)
{
    // Both sides vary over the zones, so the outline's extreme values have to be searched for: the
    // smallest left value is 5 and the largest right value 120, neither of them in the first zone.
    const WFNT_KERN z = zone({10, 8, 6, 5, 5, 6, 8, 10}, {100, 110, 120, 115, 110, 100, 90, 80}, 1000, 9000);
    // 0xE4 is Atari 0x84: glyph 100.
    const int32_t h = conv_font({{33, z}, {0x84 - 32, z}}, nullptr, 110, 90);
    int32_t l, r, m;
    // The second code checks the change from the platform's order to Atari order. Its key holds
    // 0xE4 - 32 = 196, a glyph with an empty record, so both edges would be 0 if the number were
    // used as it stands.
    for (uint8_t code : {uint8_t('A'), uint8_t(0xE4)}) {
        FKD k = key(h, code, 512);
        ASSERT_EQ(fnt_chwidth(&k, &l, &r, &m, 0), 0);
        // Widths of converted fonts count in 256ths of the size: 5 x 512 / 256 = 10 and 120 x 512
        // / 256 = 240.
        EXPECT_EQ(std::make_pair(l, r), std::make_pair(10, 240)) << int(code);
        EXPECT_EQ(m, 220);  // (512 x 110 + 128) / 256, truncated
    }
    FKD k = key(h, 'B', 512);
    ASSERT_EQ(fnt_chwidth(&k, &l, &r, &m, 0), 0);
    EXPECT_EQ(std::make_pair(l, r), std::make_pair(0, 0));  // an empty zone record

    FKD a = key(h, 'A', 512, 8192);
    CLR box;
    ASSERT_EQ(fnt_chbbox(&a, &box, &m, 0), 0);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.w, 230u);
    // Heights use another scale than widths, 16384 to the full size: at 8192 the lower value 1000
    // becomes 500, and the span of 9000 - 1000 becomes 4000.
    EXPECT_EQ(box.y, 500);
    EXPECT_EQ(box.h, 4000u);
    EXPECT_EQ(m, 221);  // 512 x 110 / 255, rounded

    {
        // c_width takes a pointer to a whole font with its tables behind it, so the object is
        // copied out. The copy must outlive f, which points into it.
        std::string all = vxt::bytes_of(h);
        const FNT* f = reinterpret_cast<const FNT*>(all.data());
        FNT_MARG marg{};
        int32_t w = -1;
        EXPECT_EQ(c_width(f, 33, &marg, &w), 1);
        // The zone width is in the font's own units, without any size: 120 - 5. The margins are
        // the same two extreme values.
        EXPECT_EQ(w, 115);
        EXPECT_EQ(marg.left, 5);
        EXPECT_EQ(marg.right, 120);
        // The glyph number must lie from 0 to nchr - 1; 224 is the first one beyond. The call then
        // answers 0 and sets the width to 0 as well.
        EXPECT_EQ(c_width(f, 224, &marg, &w), 0);
        EXPECT_EQ(c_width(f, -1, &marg, &w), 0);
        EXPECT_EQ(w, 0);
    }
}

// ---- kerning ----

// Distance between the centres of the black boxes of two characters set one after the other.
int32_t centre_distance(const FKD& a, const FKD& b, uint32_t flags)
{
    // fnt_kern gives the distance between the two origins. Adding the middle of b's box and taking
    // off the middle of a's turns it into the distance between centres, which is the same for all
    // characters when they sit in equal cells.
    int32_t d = 0, al, ar, bl, br;
    EXPECT_EQ(fnt_kern(&a, &b, flags, &d), 0);
    EXPECT_EQ(fnt_chwidth(&a, &al, &ar, nullptr, 0), 0);
    EXPECT_EQ(fnt_chwidth(&b, &bl, &br, nullptr, 0), 0);
    return d + (bl + br) / 2 - (al + ar) / 2;
}

// In mode 0 the box is centred in a cell of the M width, and both the advance and the pairs are
// left out of account. The kerning call splits the cell into the part before the origin and the
// part after it.
TEST_F(KernTest, ModeZeroSetsCharactersInCellsAsWideAsM)
{
    // M is half the size wide.
    const int32_t h = tt_font({{'A', {100, 0, 500, 0, 700, 0}}, {'i', {0, 0, 300, 0, 350, 0}}}, {}, 128);
    const FKD a = key(h, 'A'), i = key(h, 'i');
    int32_t d;
    ASSERT_EQ(fnt_kern(nullptr, &a, 0, &d), 0);
    // (8192 - 500) / 2 = 3846 is the free space left of the box; the box starts 100 right of its
    // origin, so the origin lies at 3746.
    EXPECT_EQ(d, 3746);  // the cell starts at the line's start: 8192 wide, the box in its middle
    ASSERT_EQ(fnt_kern(&a, nullptr, 0, &d), 0);
    // With no right neighbour the answer is the rest of the cell, 8192 - 3746, so the two line-end
    // calls together make up exactly one cell.
    EXPECT_EQ(d, 4446);
    EXPECT_EQ(centre_distance(a, i, 0), 8192);
    EXPECT_EQ(centre_distance(i, a, 0), 8192);
    EXPECT_EQ(centre_distance(i, i, 0), 8192);
}

TEST_F(KernTest, DigitsOfNumericTablesShareOneCellWidth)
{
    // The boxes and advances differ on purpose, and no digit is 8192 wide. That distance can only
    // come from the M width of 128 / 256 of the size, as tt_font leaves nwidth at 0.
    const int32_t h = tt_font({{'1', {2000, 0, 1000, 0, 4000, 0}},
                               {'2', {500, 0, 6000, 0, 7000, 0}},
                               {'7', {800, 0, 5000, 0, 6000, 0}},
                               {'A', {100, 0, 7000, 0, 7300, 0}}},
                              {}, 128);
    const FKD one = key(h, '1'), two = key(h, '2'), seven = key(h, '7'), a = key(h, 'A');
    const uint32_t numeric = KRN_EXTENTS | KRN_NUMERIC;
    EXPECT_EQ(centre_distance(one, two, numeric), 8192);
    EXPECT_EQ(centre_distance(seven, one, numeric), 8192);
    // The character on the right decides: a letter followed by a digit is still set by cells,
    // while the digit followed by a letter further down is not.
    EXPECT_EQ(centre_distance(a, one, numeric), 8192);
    // Without numeric tables the same font sets by advances.
    EXPECT_NE(centre_distance(one, two, KRN_EXTENTS), centre_distance(seven, one, KRN_EXTENTS));
    // The first digit of a line sits in its cell too.
    int32_t d, l, r;
    // The box of '1' runs from 2000 to 3000 with its centre at 2500, so the origin must come out
    // at 4096 - 2500 = 1596 to put the digit in the middle of the first cell.
    ASSERT_EQ(fnt_kern(nullptr, &one, numeric, &d), 0);
    ASSERT_EQ(fnt_chwidth(&one, &l, &r, nullptr, 0), 0);
    EXPECT_EQ(d + (l + r) / 2, 4096);
    // A letter on the right is no numeric cell: the same-font advance applies.
    ASSERT_EQ(fnt_kern(&one, &a, numeric, &d), 0);
    // Just the advance of '1', as this font has no pairs.
    EXPECT_EQ(d, 4000);
}

TEST_F(KernTest, TrueTypePairsOnBothSidesOf127)
{
    // Pair codes are the platform's character codes, not counted from 32. They lie on both sides
    // of 127 for the left and for the right character, so a code read as a signed byte would miss
    // its pair or its record.
    const std::vector<FNT_KPAIR> pairs = {
        {0x41, 0x56, -500}, {0x54, 0x6F, -700}, {0x54, 0xD6, -300}, {0xD6, 0x54, -200}, {0xE9, 0x41, 100}};
    const int32_t h = tt_font({{'A', {0, 0, 7000, 0, 7000, 0}},
                               {'T', {0, 0, 6000, 0, 6200, 0}},
                               {'V', {0, 0, 7000, 0, 7100, 0}},
                               {0xD6, {0, 0, 7000, 0, 7400, 0}},
                               {0xE9, {0, 0, 5000, 0, 5200, 0}}},
                              pairs);
    // The distance is the left character's advance plus the pair amount. V-A is not among the
    // pairs and gives the bare advance of 7100; at a quarter of the size both parts shrink, 1750
    // and -125.
    const struct {
        uint8_t left, right;
        uint32_t size;
        int32_t want;
    } cases[] = {
        {'A', 'V', kSize, 7000 - 500}, {'T', 0xD6, kSize, 6200 - 300}, {0xD6, 'T', kSize, 7400 - 200},
        {0xE9, 'A', kSize, 5200 + 100}, {'V', 'A', kSize, 7100},       {'A', 'V', kSize / 4, 1750 - 125},
    };
    // Outline fonts have no zone records, so each of these modes must end in the same sum of
    // advance and pair.
    for (uint32_t mode : {KRN_EXTENTS, KRN_ZONES, KRN_MODE}) {
        for (const auto& c : cases) {
            FKD l = key(h, c.left, c.size), r = key(h, c.right, c.size);
            int32_t d = 0;
            ASSERT_EQ(fnt_kern(&l, &r, mode, &d), 0);
            EXPECT_EQ(d, c.want) << int(c.left) << " " << int(c.right) << " mode " << mode;
        }
    }
}

TEST_F(KernTest, DifferentKeysNeverUseTheSameFontTables)
{
    // Both fonts hold the A-V pair, and the keys differ in one field at a time. With equal keys
    // the answer would be 7000 - 500 = 6500, so a case that wrongly took the advance or the pair
    // shows up at once.
    const int32_t h = tt_font({{'A', {100, 0, 7000, 0, 7000, 0}}, {'V', {200, 0, 7000, 0, 7100, 0}}}, {{0x41, 0x56, -500}});
    const int32_t other = tt_font({{'V', {300, 0, 7000, 0, 7100, 0}}}, {{0x41, 0x56, -500}});
    // A's right edge is 100 + 7000 = 7100. The left edge of V is taken at its own key: 200
    // normally, 100 at half the size, 300 in the other font. Half the height or a skew without
    // offset leaves it at 200.
    const struct {
        const char* what;
        FKD right;
        int32_t want;  // right edge of A minus left edge of V
    } cases[] = {
        {"size", key(h, 'V', kSize / 2), 7100 - 100},
        {"height", key(h, 'V', kSize, kSize / 2), 7100 - 200},
        {"skew", key(h, 'V', kSize, kSize, 500), 7100 - 200},
        {"font", key(other, 'V'), 7100 - 300},
    };
    const FKD a = key(h, 'A');
    for (const auto& c : cases) {
        int32_t d = 0;
        ASSERT_EQ(fnt_kern(&a, &c.right, KRN_ZONES, &d), 0) << c.what;
        EXPECT_EQ(d, c.want) << c.what;
    }
}

// Glyphs 33 (A) and 54 (V) in Atari order; V takes part in pairs with code 7.
PairTables a_v_pairs()
{
    PairTables pt;
    pt.first.assign(224, -1);
    // A's list starts at word 3 of lists. The list before it, with code 3 and +50, belongs to no
    // glyph here, so a search that began at word 0 would run into the wrong list.
    pt.first[33] = 3;
    pt.codes.assign(224, '\0');
    pt.codes[54] = 7;
    // 192 is the zero point of the amounts: 192 - 20 stands for -20. The 0 behind each amount ends
    // that list.
    pt.lists = {3, 192 + 50, 0, 7, 192 - 20, 0, 0};
    return pt;
}

TEST_F(KernTest, ConvertedFontsByZonesAndPairs)
{
    // Right edge of A less left edge of V, zone by zone, gives 100, 100, 100, 100, 90, 70, 50 and
    // 30. The largest is the least distance at which the shapes touch in no zone.
    const WFNT_KERN left = zone({0, 0, 0, 0, 0, 0, 0, 0}, {100, 110, 120, 130, 130, 120, 110, 100});
    const WFNT_KERN right = zone({0, 10, 20, 30, 40, 50, 60, 70}, {90, 90, 90, 90, 90, 90, 90, 90});
    const PairTables pt = a_v_pairs();
    const int32_t paired = conv_font({{33, left}, {54, right}}, &pt);
    const int32_t plain = conv_font({{33, left}, {54, right}});
    // At size 256 table values come out unchanged. Zones give 100, and the pair takes off 20 only
    // in the font that has one. By extents it is 130 - 0, and the pair plays no part. At 512 the
    // right edge of A doubles to 260, and with unequal sizes neither zones nor pairs are used.
    const struct {
        int32_t font;
        uint32_t mode;
        uint32_t lsize, rsize;
        int32_t want;
    } cases[] = {
        {paired, KRN_ZONES, 256, 256, 100 - 20},  // widest zone gap, then the pair
        {paired, KRN_ZONES, 512, 256, 260},       // sizes differ: edges only
        {plain, KRN_ZONES, 256, 256, 100},
        {paired, KRN_EXTENTS, 256, 256, 130},  // rightmost of A less leftmost of V
        {paired, KRN_MODE, 256, 256, 130},
    };
    for (const auto& c : cases) {
        FKD l = key(c.font, 'A', c.lsize), r = key(c.font, 'V', c.rsize);
        int32_t d = 0;
        ASSERT_EQ(fnt_kern(&l, &r, c.mode, &d), 0);
        EXPECT_EQ(d, c.want) << c.mode << " " << c.lsize;
    }
}

TEST_F(KernTest, ConvertedNumericCellsAreAsWideAsTheWidestDigit)
{
    // Both digits are centred on 50, so the distance between centres equals the one between
    // origins. The expected 100 is the font's nwidth field, larger than either box, and the 200 of
    // mode 0 is its mwidth.
    const WFNT_KERN one = zone({40, 40, 40, 40, 40, 40, 40, 40}, {60, 60, 60, 60, 60, 60, 60, 60});
    const WFNT_KERN two = zone({10, 10, 10, 10, 10, 10, 10, 10}, {90, 90, 90, 90, 90, 90, 90, 90});
    const int32_t h = conv_font({{'1' - 32, one}, {'2' - 32, two}}, nullptr, 200, 100);
    const FKD a = key(h, '1', 256), b = key(h, '2', 256);
    EXPECT_EQ(centre_distance(a, b, KRN_ZONES | KRN_NUMERIC), 100);
    EXPECT_EQ(centre_distance(b, a, KRN_ZONES | KRN_NUMERIC), 100);
    EXPECT_EQ(centre_distance(a, b, 0), 200);  // mode 0: cells as wide as M
}

// ---- measures kept through a formatting run ----

// Boxes and pairs kept for a run answer as the font does, the first time and when asked again: one
// font at one size, across a change of font, size, height or skew, converted fonts, digits in
// numeric cells, every kerning mode, at the line's ends.
TEST_F(KernTest, MeasuresAnswerAsTheFontDoes)
{
    const int32_t tt = tt_font({{'A', {100, -9000, 7000, 9500, 7000, 0}},
                                {'V', {200, -9000, 7000, 9500, 7100, 0}},
                                {'1', {500, -9000, 5000, 9500, 6000, 0}},
                                {'2', {300, -9000, 5600, 9500, 6000, 0}},
                                {0xD6, {0, -9800, 7000, 9800, 7400, 0}}},
                               {{0x41, 0x56, -500}, {0x56, 0x41, -400}, {0x56, 0xD6, 120}});
    const int32_t other = tt_font({{'A', {50, -8000, 6000, 9000, 6100, 0}}, {'V', {300, -8000, 7000, 9000, 7100, 0}}},
                                  {{0x41, 0x56, -900}});
    const PairTables pt = a_v_pairs();
    const int32_t conv = conv_font({{33, zone({0, 0, 0, 0, 0, 0, 0, 0}, {100, 110, 120, 130, 130, 120, 110, 100}, -90, 10)},
                                    {54, zone({0, 10, 20, 30, 40, 50, 60, 70}, {90, 90, 90, 90, 90, 90, 90, 90}, -80, 5)}},
                                   &pt, 200, 100);
    // Neighbours in this list differ in size, height, skew or font, so each change of key gets its
    // turn on both sides. The last two keys are a character beyond the font and a handle of 0, for
    // which the kept measures must give the same return value as the direct call.
    const std::vector<FKD> keys = {
        key(tt, 'A'),          key(tt, 'V'),          key(tt, 0xD6),        key(tt, '1'),
        key(tt, '2'),          key(tt, 'A', kSize / 3), key(tt, 'V', kSize, kSize / 2), key(tt, 'V', kSize, kSize, 700),
        key(other, 'A'),       key(other, 'V'),       key(conv, 'A', 256),  key(conv, 'V', 256),
        key(conv, 'V', 512),   FKD{300, tt, kSize, kSize, 0}, key(0, 'A'),
    };
    // One run: styles of one font and size may kern in different modes.
    vxk_font::MeasuresScope scope;
    vxk_font::Measures& m = *vxk_font::current_measures();
    // The first pass mostly fills the measures and the second asks for what is already there; an
    // entry stored under too narrow a key would answer wrongly for one of the later flags or keys.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t flags : {0u, KRN_EXTENTS, KRN_ZONES, KRN_MODE, KRN_ZONES | KRN_NUMERIC, KRN_NUMERIC}) {
            for (const FKD& a : keys) {
                CLR want{}, got{};
                const int32_t rw = fnt_chbbox(&a, &want, nullptr, 0);
                EXPECT_EQ(m.bbox(&a, &got), rw) << a.chr;
                // The box is compared only after a successful call, as a failed one promises
                // nothing about its contents.
                if (rw == 0) {
                    EXPECT_EQ(std::tie(got.x, got.y, got.w, got.h), std::tie(want.x, want.y, want.w, want.h)) << a.chr;
                }
                // A null left character stands for the start of a line; the call after this loop
                // passes null on the right for its end.
                for (const FKD* l : {&a, static_cast<const FKD*>(nullptr)})
                    for (const FKD& b : keys) {
                        int32_t dw = 0, dg = 0;
                        const int32_t kw = fnt_kern(l, &b, flags, &dw);
                        EXPECT_EQ(m.kern(l, &b, flags, &dg), kw);
                        EXPECT_EQ(dg, dw) << (l ? l->chr : -1) << " " << b.chr << " flags " << std::hex << flags;
                    }
                // Both results start at 0, so they also agree where neither call writes one
                // because the key is refused.
                int32_t dw = 0, dg = 0;
                EXPECT_EQ(m.kern(&a, nullptr, flags, &dg), fnt_kern(&a, nullptr, flags, &dw));
                EXPECT_EQ(dg, dw);
            }
        }
    }
}

// A run's measures belong to its outermost scope, and are forgotten when asked: a font changed
// by a handler meanwhile is read again.
TEST_F(KernTest, MeasuresLastAsLongAsTheRun)
{
    // Measures exist only inside a scope, so code that runs outside one gets null and has to ask
    // the font itself.
    EXPECT_EQ(vxk_font::current_measures(), nullptr);
    const int32_t h = tt_font({{'A', {0, 0, 7000, 0, 7000, 0}}, {'V', {0, 0, 7000, 0, 7100, 0}}}, {{0x41, 0x56, -500}});
    const FKD a = key(h, 'A'), v = key(h, 'V');
    {
        vxk_font::MeasuresScope run;
        vxk_font::Measures* m = vxk_font::current_measures();
        ASSERT_NE(m, nullptr);
        int32_t d = 0;
        // This first question stores the pair amount, which the later steps then expect to find
        // unchanged.
        ASSERT_EQ(m->kern(&a, &v, KRN_ZONES, &d), 0);
        EXPECT_EQ(d, 7000 - 500);
        {
            // An inner scope joins the measures that are already there. Its end must not take them
            // away, or the outer run would lose its store halfway.
            vxk_font::MeasuresScope line;
            EXPECT_EQ(vxk_font::current_measures(), m);
        }
        EXPECT_EQ(vxk_font::current_measures(), m);
        // The pair amount changes in the font.
        const FNT f = read_rec<FNT>(h);
        const int32_t amount = -800;
        // The pair block starts with its 32-bit count, hence the 4; the amount of the first and
        // only pair is overwritten in place, so the font object neither moves nor changes its
        // size.
        ASSERT_EQ(emm_put(h, f.xkoff + 4 + offsetof(FNT_KPAIR, iKernAmount), 4, &amount), 0);
        // Still the old amount: the measures do not notice a write to the font. Whoever changes a
        // font during a run has to call forget() before measuring again.
        ASSERT_EQ(m->kern(&a, &v, KRN_ZONES, &d), 0);
        EXPECT_EQ(d, 7000 - 500);
        m->forget();
        ASSERT_EQ(m->kern(&a, &v, KRN_ZONES, &d), 0);
        EXPECT_EQ(d, 7000 - 800);
    }
    EXPECT_EQ(vxk_font::current_measures(), nullptr);
}

// ---- outline-font tables ----

// A VFN file: its head, then tagged records.
std::string vfn(const std::string& records) { return vxtest::vfn::file(records); }
using vxtest::vfn::tag;
// Takes the length explicitly, because a string made from a plain literal would end at the first
// zero byte, and the pair tables are full of them.
std::string raw(const char* s, size_t n) { return std::string(s, n); }

std::string zone_bytes(std::initializer_list<uint8_t> left, std::initializer_list<uint8_t> right)
{
    return std::string(left.begin(), left.end()) + std::string(right.begin(), right.end());
}

class VfnTest : public KernTest {
protected:
    // A converted font as measuring leaves it: metric lines set, no tables yet.
    int32_t measured_font()
    {
        // dheight and baseline have to be set before the tables are read: the reader scales the
        // file's values to dheight and measures the glyph boxes from baseline. The 224 glyphs are
        // only a starting value that the file's own count replaces.
        FNT f{};
        f.hd.sstat = FNT_SLOADED | FNT_SCONVERTED;
        f.nchr = 224;
        f.dheight = 16000;
        f.baseline = 12000;
        return font_object(f, "");
    }
    // Every call writes the same file name in the test's own directory, so the last file written
    // stays behind for later steps. The metrics in gm are passed by glyph number.
    int32_t read(const std::string& bytes, int32_t h)
    {
        vxtest::write_file(dir / "font.vfn", bytes);
        return vfn_gkerntab(h, (dir / "font.vfn").string().c_str(), gm.data());
    }

    // All boxes start out empty; a test fills in just the glyphs whose vertical extent it wants to
    // check.
    std::vector<GLYPHMETRICS> gm = std::vector<GLYPHMETRICS>(224);
    vxtest::TempDir dir;
};

// Sets what later records depend on: 3 glyphs, an extra spacing of 100 and a design size of 1000.
// The filler strings stand in records whose contents the tests do not look at, but whose length
// the reader must step over exactly to find the next tag.
const std::string kHeadRecords = tag(0) + be16(3) + be16(0) + be16(100) + tag(1) + std::string(112, 'x') + tag(2) +
                                 be16(0) + be16(16) + be16(3) + "bitmap" + tag(3) + be16(1000) + be16(0) + be16(1) + be16(2) +
                                 be16(0) + be16(3) + std::string(10, 'y') + be16(1) + std::string(8, 'z') + be16(0);
// One left and one right byte for each of eight zones, 16 bytes a glyph. The smallest left values
// are 10, 5 and 0, different in each glyph, to show that each is shifted by its own.
const std::string kZoneRecords = tag(4) + be16(3) + zone_bytes({20, 10, 30, 10, 10, 10, 10, 10}, {90, 90, 90, 90, 90, 90, 90, 90}) +
                                 zone_bytes({5, 5, 5, 5, 5, 5, 5, 5}, {50, 50, 50, 50, 50, 50, 50, 60}) +
                                 zone_bytes({0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8});

TEST_F(VfnTest, TablesReadIntoTheFont)
{
    gm[0].gmptGlyphOrigin.y = 9000;
    gm[0].gmBlackBoxY = 9500;
    gm[2].gmptGlyphOrigin.y = 5000;
    gm[2].gmBlackBoxY = 5000;
    // The records behind the zones, tags 5, 6, 7 and 9, leave no trace in the values checked and
    // only have to be stepped over. Tag 8 comes last: starts 0, -1 and 3 for the glyphs, then
    // three codes, then four list bytes.
    const std::string file = vfn(kHeadRecords + kZoneRecords + tag(5) + be32(0) + be16(3) + be32(0) + be32(0xFFFFFFFF) +
                                 be32(10) + tag(6) + be16(0) + be32(4) + "data" + tag(7) + be16(2) + "abcd" + tag(9) + be16(0) +
                                 tag(8) + be16(3) + be16(0) + be16(0xFFFF) + be16(3) + be16(3) + raw("\0\5\0", 3) + be16(4) +
                                 std::string("\5\310\0\0", 4) + tag(-1));
    const int32_t h = measured_font();
    ASSERT_EQ(read(file, h), 0);

    const FNT f = read_rec<FNT>(h);
    // The file's count has replaced the 224 of measured_font.
    EXPECT_EQ(f.nchr, 3);
    EXPECT_EQ(f.addspace, 1600);  // 100 x 16000 / 1000
    EXPECT_EQ(f.koff, sizeof(FNT));
    std::string all = vxt::bytes_of(h);
    std::vector<WFNT_KERN> z(3);
    std::memcpy(z.data(), all.data() + f.koff, 3 * sizeof(WFNT_KERN));
    // The glyph's smallest left value, here 10, becomes its zero, and the design size of 1000 is
    // stretched to dheight. The right side is moved by the same amount: (90 - 10) x 16 = 1280.
    EXPECT_EQ(z[0].left[0], 160);  // (20 - 10) x 16000 / 1000
    EXPECT_EQ(z[0].left[1], 0);
    EXPECT_EQ(z[0].right[0], 1280);
    // Glyph 1 is moved by its own smallest left value: (60 - 5) x 16.
    EXPECT_EQ(z[1].right[7], 880);
    // Heights count downwards from the top of the cell: 12000 - 9000 = 3000 is the upper edge of
    // the box, and adding its height of 9500 gives 12500.
    EXPECT_EQ(std::make_pair(z[0].ymin, z[0].ymax), std::make_pair(int16_t(3000), int16_t(12500)));
    EXPECT_EQ(std::make_pair(z[1].ymin, z[1].ymax), std::make_pair(int16_t(0), int16_t(0)));  // no glyph data
    EXPECT_EQ(std::make_pair(z[2].ymin, z[2].ymax), std::make_pair(int16_t(7000), int16_t(12000)));

    ASSERT_EQ(f.xoff[0], f.koff + 3 * sizeof(WFNT_KERN));
    EXPECT_EQ(f.xoff[1], f.xoff[0] + 6);
    // Three code bytes take up four, which keeps the list table behind them at an even offset.
    EXPECT_EQ(f.xoff[2], f.xoff[1] + 4);
    // Four list bytes become four words, and a closing zero word is added, 10 bytes in all. The
    // names follow at once, so anoff has moved along with the tables.
    EXPECT_EQ(f.anoff, f.xoff[2] + 10);
    std::vector<int16_t> first(3), lists(5);
    std::memcpy(first.data(), all.data() + f.xoff[0], 6);
    std::memcpy(lists.data(), all.data() + f.xoff[2], 10);
    EXPECT_EQ(first, (std::vector<int16_t>{0, -1, 3}));
    EXPECT_EQ(all.substr(f.xoff[1], 4), std::string("\0\5\0\0", 4));
    // Only the distance from 192 is scaled, not the stored value itself: 200 means +8, which
    // becomes +128 and gets its 192 back.
    EXPECT_EQ(lists, (std::vector<int16_t>{5, 192 + 128, 0, 0, 0}));  // (200 - 192) x 16 + 192
    EXPECT_EQ(all.substr(f.anoff), std::string("Face\0file\0", 10));

    // Glyph 0 followed by glyph 1 (pair code 5): the widest zone gap and the pair.
    FKD l = key(h, 32, 256), r = key(h, 33, 256);
    int32_t d = 0;
    ASSERT_EQ(fnt_kern(&l, &r, KRN_ZONES, &d), 0);
    EXPECT_EQ(d, 1280 - 0 + 128);
}

// A pair table record with no glyphs, codes or lists is whole: the font takes three empty tables
// (the list table keeps its closing word).
TEST_F(VfnTest, EmptyPairTablesAreTaken)
{
    const int32_t h = measured_font();
    ASSERT_EQ(read(vfn(kHeadRecords + kZoneRecords + tag(8) + be16(0) + be16(0) + be16(0) + tag(-1)), h), 0);
    const FNT f = read_rec<FNT>(h);
    EXPECT_EQ(f.xoff[0], f.xoff[1]);
    EXPECT_EQ(f.xoff[2], f.xoff[1]);
    // No starts and no codes take no room, so all three offsets fall together; the 2 bytes are the
    // closing word of the lists.
    EXPECT_EQ(f.anoff, f.xoff[2] + 2);
    FKD l = key(h, 32, 256), r = key(h, 33, 256);
    int32_t d = 0;
    // No glyph has a start entry here, so the search must cope with a table of no length; the
    // distance itself is left open.
    EXPECT_EQ(fnt_kern(&l, &r, KRN_ZONES, &d), 0);
}

TEST_F(VfnTest, EndsAndDamagedFiles)
{
    const std::string head = kHeadRecords;
    // Two answers are told apart: -66 where the file ends before a record does, FNT_EBADVFN where
    // the bytes are there but contradict each other. The case without a design size gives a full
    // table of 224 records, matching the count a font starts with, so that the missing size is its
    // only flaw.
    const struct {
        const char* what;
        std::string bytes;
        int32_t want;
    } cases[] = {
        {"closing tag, then anything", vfn(head + tag(-2) + "rest"), 0},
        {"the file ends after -1", vfn(head + tag(-1)), 0},
        {"the file ends after another record", vfn(head), -66},
        {"head cut short", std::string(18, 'h'), -66},
        {"unknown tag", vfn(head + tag(10) + tag(-1)), FNT_EBADVFN},
        {"zones before the design size", vfn(tag(4) + be16(224) + std::string(224 * 16, '\1') + tag(-1)), FNT_EBADVFN},
        {"zone count other than the glyph count", vfn(head + tag(4) + be16(2) + std::string(2 * 16, '\1') + tag(-1)), FNT_EBADVFN},
        {"design size 0", vfn(tag(3) + be16(0) + tag(-1)), FNT_EBADVFN},
        {"cut inside a record", vfn(tag(0) + be16(3)), -66},
        {"bitmap beyond the file", vfn(tag(2) + be16(0) + be16(0xFFFF) + be16(0xFFFF) + tag(-1)), -66},
        {"fewer zone records than glyphs", vfn(head + tag(4) + be16(3) + std::string(16, '\1') + tag(-1)), -66},
        {"offsets beyond the file", vfn(head + tag(5) + be32(0) + be16(0x8000) + tag(-1)), -66},
        {"glyph data beyond the file", vfn(head + tag(6) + be16(0) + be32(0x7FFFFFFF) + tag(-1)), -66},
        {"glyph count changed after the zones", vfn(head + kZoneRecords + tag(0) + be16(4) + be16(0) + be16(0) + tag(-1)), FNT_EBADVFN},
        {"pair list beyond the lists", vfn(head + tag(8) + be16(1) + be16(9) + be16(1) + raw("\0\0", 2) + be16(2) + raw("\0\0", 2) + tag(-1)), FNT_EBADVFN},
        {"pair code without amount", vfn(head + tag(8) + be16(1) + be16(0) + be16(1) + raw("\0\0", 2) + be16(1) + raw("\5\0", 2) + tag(-1)), FNT_EBADVFN},
        {"pair table counts beyond the file", vfn(head + tag(8) + be16(0x7FFF) + tag(-1)), -66},
        {"second zone table", vfn(head + kZoneRecords + kZoneRecords + tag(-1)), FNT_EBADVFN},
    };
    // Each case gets a fresh font object, as a successful read changes the glyph count and the
    // tables of the one it was given.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.bytes, measured_font()), c.want) << c.what;
    // No case has written this name, so this is the answer for a file that cannot be opened.
    EXPECT_EQ(vfn_gkerntab(measured_font(), (dir / "missing.vfn").string().c_str(), gm.data()), -72);
    // The file exists, left by the last case above, so the answer depends on the object alone,
    // which is of the text kind.
    EXPECT_EQ(vfn_gkerntab(vxt::make(RK_TXT), (dir / "font.vfn").string().c_str(), gm.data()), DSM_EKIND);
}

// ---- native outlines to path words ----

// A native outline: polygons of line and quadratic-spline records in 16.16 coordinates.
class Native {
public:
    // Starts a new contour and first finishes the one before, whose length is known only now. The
    // header takes 16 bytes: length, type, and the start point as two 16.16 numbers.
    Native& polygon(int32_t x, int32_t y)
    {
        close();
        head_ = bytes_.size();
        bytes_ += bytes_of_value(uint32_t(0)) + bytes_of_value(uint32_t(TT_POLYGON_TYPE)) + fixed(x) + fixed(y);
        return *this;
    }
    // Takes any type and any number of points, also none, so that tests can build curves which no
    // real glyph has.
    Native& record(uint16_t type, std::initializer_list<std::pair<int32_t, int32_t>> pts)
    {
        bytes_ += bytes_of_value(type) + bytes_of_value(uint16_t(pts.size()));
        for (auto [x, y] : pts)
            bytes_ += fixed(x) + fixed(y);
        return *this;
    }
    Native& line(std::initializer_list<std::pair<int32_t, int32_t>> pts) { return record(TT_PRIM_LINE, pts); }
    Native& spline(std::initializer_list<std::pair<int32_t, int32_t>> pts) { return record(TT_PRIM_QSPLINE, pts); }
    std::string done()
    {
        close();
        return bytes_;
    }
    // The integer part is signed and the fraction always adds to it, so -2 with 0x8000 means -1.5.
    static std::string fixed(int32_t v, uint16_t fract = 0)
    {
        FIXED f{fract, int16_t(v)};
        return bytes_of_value(f);
    }

private:
    void close()
    {
        // Without an open contour there is nothing to fill in; this covers the very first
        // polygon() and a done() on an empty outline.
        if (head_ != std::string::npos) {
            // The length counts from the header's first byte and includes the header itself. It
            // overwrites the 0 that polygon() put there as a placeholder.
            uint32_t cb = uint32_t(bytes_.size() - head_);
            bytes_.replace(head_, 4, bytes_of_value(cb));
        }
        head_ = std::string::npos;
    }
    std::string bytes_;
    size_t head_ = std::string::npos;
};

// The path words of a native outline, checking that the size asked first is the size written
// and that nothing is written beyond it.
std::vector<int16_t> words_of(const std::string& native, int32_t yo)
{
    const uint32_t size = Get_cvnsize(native.data(), uint32_t(native.size()));
    // The 16 bytes beyond the counted size carry a mark; a converter that writes more than it
    // announced changes them.
    std::vector<uint8_t> out(size + 16, 0xAB);
    // Heights are turned over: a point at y comes out as yo - y, so path words count downwards
    // from yo.
    EXPECT_EQ(cnv_ttfvvg(yo, native.data(), uint32_t(native.size()), out.data()), size);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + size, out.end()), std::vector<uint8_t>(16, 0xAB));
    std::vector<int16_t> w(size / 2);
    std::memcpy(w.data(), out.data(), size);
    return w;
}

using Words = std::vector<int16_t>;

TEST(OutlinePaths, SplinesBecomeCubics)
{
    // In the words, 0 is a move and 1 a line, each with one point, 2 a cubic with three points,
    // and 15 the end. In the first case the spline from (100, 1000) by (100, 900) to (0, 900) gets
    // control points a third of the way from the middle point: (1000 + 2 x 900) / 3 = 933 and (0 +
    // 2 x 100) / 3 = 66. Coordinates lose their fraction: -1.5 gives -2.
    const struct {
        const char* what;
        std::string native;
        int32_t yo;
        Words want;
    } cases[] = {
        {"two points", Native().polygon(0, 0).line({{100, 0}}).spline({{100, 100}, {0, 100}}).done(), 1000,
         {0, 0, 1000, 1, 100, 1000, 2, 100, 933, 66, 900, 0, 900, 1, 0, 1000, 15}},
        {"three points: one cubic for both", Native().polygon(0, 0).spline({{0, 300}, {300, 300}, {300, 0}}).done(), 0,
         {0, 0, 0, 2, 0, -400, 300, -400, 300, 0, 1, 0, 0, 15}},
        {"four points: three cubics over the floored midpoints",
         Native().polygon(0, 0).spline({{0, 301}, {300, 300}, {300, 0}, {600, 0}}).done(), 0,
         {0, 0, 0, 2, 0, -200, 50, -301, 150, -301, 2, 250, -300, 300, -250, 300, -150, 2, 300, -50, 400, 0, 600, 0, 1, 0, 0, 15}},
        {"a contour ending at its start gets no closing line",
         Native().polygon(0, 0).line({{100, 0}, {100, 100}, {0, 0}}).done(), 0,
         {0, 0, 0, 1, 100, 0, 1, 100, -100, 1, 0, 0, 15}},
        {"integer parts of negative coordinates",
         std::string(Native().polygon(0, 0).line({{10, 0}}).done()).replace(20, 8, Native::fixed(-2, 0x8000) + Native::fixed(3, 0xFFFF)), 0,
         {0, 0, 0, 1, -2, -3, 1, 0, 0, 15}},
        {"two polygons", Native().polygon(0, 0).line({{5, 0}}).polygon(7, 7).line({{8, 8}, {7, 7}}).done(), 10,
         {0, 0, 10, 1, 5, 10, 1, 0, 10, 0, 7, 3, 1, 8, 2, 1, 7, 3, 15}},
        {"nothing", "", 0, {15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words_of(c.native, c.yo), c.want) << c.what;
}

TEST(OutlinePaths, DamagedOutlinesStopWithoutOverrun)
{
    // Its bytes serve as offsets for the cases: length at 0, type at 4, the record's point count
    // at 18 and its points from 20 on, 36 bytes in all.
    const std::string good = Native().polygon(1, 1).line({{5, 1}, {5, 5}}).done();
    auto patched = [&](size_t at, const std::string& b) { return std::string(good).replace(at, b.size(), b); };
    // A polygon whose header does not hold gives no words at all, while a bad record inside a good
    // one ends it after the move already written, without a closing line. The end word 15 comes in
    // every case. A spline of one point has no middle point to bend towards and becomes a line.
    const struct {
        const char* what;
        std::string native;
        Words want;
    } cases[] = {
        {"polygon longer than the outline", patched(0, bytes_of_value(uint32_t(1000))), {15}},
        {"polygon shorter than its header", patched(0, bytes_of_value(uint32_t(8))), {15}},
        {"not a closed polygon", patched(4, bytes_of_value(uint32_t(25))), {15}},
        {"record longer than its polygon", patched(18, bytes_of_value(uint16_t(60))), {0, 1, -1, 15}},
        {"cut inside a record", good.substr(0, good.size() - 3), {15}},
        {"a spline of one point", Native().polygon(0, 0).spline({{4, 4}}).done(), {0, 0, 0, 1, 4, -4, 1, 0, 0, 15}},
        {"a spline of no points", Native().polygon(0, 0).spline({}).done(), {0, 0, 0, 15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words_of(c.native, 0), c.want) << c.what;
}

// Every glyph the platform gives for the fixture converts into exactly the bytes first counted.
TEST_F(KernTest, FixtureOutlinesConvertIntoTheirCountedSize)
{
    char name[TTF_NAMELEN];
    // Registers the fixture and fills in the face name, which the font request below then uses;
    // without it the platform would choose some other face.
    ASSERT_NE(ttf_afont(fx::kFixture.c_str(), name, 0), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontA(16384, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
    HGDIOBJ old = SelectObject(dc, f);
    int curves = 0;
    for (int code = 32; code < 256; ++code) {
        GLYPHMETRICS gm;
        // A null buffer only asks for the size. A glyph without an outline, such as a space, may
        // give 0 bytes and then converts to the single end word.
        DWORD n = GetGlyphOutlineA(dc, UINT(code), GGO_NATIVE, &gm, 0, nullptr, &fx::kIdentity);
        ASSERT_NE(n, GDI_ERROR);
        std::string native(n, '\0');
        GetGlyphOutlineA(dc, UINT(code), GGO_NATIVE, &gm, n, native.data(), &fx::kIdentity);
        Words w = words_of(native, 13000);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.back(), 15) << code;
        // A cubic takes 7 words, its code and three points; a move or line takes 3. The check of
        // the code comes first, since an unknown one would leave the step without meaning and the
        // walk out of line.
        for (size_t i = 0; i + 1 < w.size();) {
            ASSERT_TRUE(w[i] == 0 || w[i] == 1 || w[i] == 2) << code;
            curves += w[i] == 2;
            i += w[i] == 2 ? 7 : 3;
        }
    }
    // Makes sure the fixture really sends splines through the converter and the loop did not pass
    // on straight lines alone.
    EXPECT_GT(curves, 10);
    // The font must leave the context before it is deleted, as the platform does not free an
    // object that is still selected.
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

// ---- text as a vector frame ----

class VvgTest : public KernTest {
protected:
    void SetUp() override
    {
        // Comes before the skip, because TearDown runs for a skipped test too and takes the base
        // set-up down again.
        KernTest::SetUp();
        if (!std::filesystem::exists(fx::kLiberationSans))
            GTEST_SKIP() << "Liberation Sans is not installed";
        // A negative height asks for an em of 100 pixels, where a positive one would mean the
        // whole cell.
        font = CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Liberation Sans");
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, font);
        ord.dpix = ord.dpiy = 100000;
        mca_mset(MEA_BASE, 1, 10000);
    }
    void TearDown() override
    {
        // After a skip none of the platform objects exist, and their null starting values tell
        // that here.
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(font);
        }
        KernTest::TearDown();
    }
    // Measures each character by itself, so no pair adjustment can enter the sum; tests add the
    // pair amount where they expect one.
    int32_t extent(const char* s)
    {
        SIZE sz{};
        int32_t w = 0;
        for (; *s; ++s) {
            GetTextExtentPoint32A(dc, s, 1, &sz);
            w += sz.cx;
        }
        return w;
    }
    int32_t height()
    {
        // The platform reports the height of the font's cell, not that of the letter, so any
        // character would do.
        SIZE sz{};
        GetTextExtentPoint32A(dc, "A", 1, &sz);
        return sz.cy;
    }

    HFONT font = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    ORD ord{};
};

// A drawn object of a vector group: its header fields and its path words.
struct Object {
    int16_t type;
    uint32_t nxtoff;
    int16_t x, y;
    uint16_t w, h;
    uint32_t ardef, lrdef, ldef;
    std::vector<int16_t> path;
};

std::vector<Object> objects_of(int32_t hogr)
{
    const std::string all = vxt::bytes_of(hogr);
    std::vector<Object> v;
    // The objects follow the group's header directly, each giving the distance to the next from
    // its own start. The walk ends at a type whose low byte is 255, or where no full header of 28
    // bytes is left.
    for (size_t at = sizeof(OGR); at + 2 <= all.size();) {
        Object o{};
        std::memcpy(&o.type, all.data() + at, 2);
        if ((o.type & 0xFF) == 255 || at + 28 > all.size())
            break;
        // Fields are copied out by their byte offsets, since an object can start at any position
        // in the string and its alignment is not assured.
        o.nxtoff = dword_val(all.data() + at + 4);
        std::memcpy(&o.x, all.data() + at + 8, 2);
        std::memcpy(&o.y, all.data() + at + 10, 2);
        std::memcpy(&o.w, all.data() + at + 12, 2);
        std::memcpy(&o.h, all.data() + at + 14, 2);
        o.ardef = dword_val(all.data() + at + 16);
        o.lrdef = dword_val(all.data() + at + 20);
        o.ldef = dword_val(all.data() + at + 24);
        // The path fills the rest of the object behind the 28 header bytes, in words of 2 bytes.
        o.path.resize((o.nxtoff - 28) / 2);
        std::memcpy(o.path.data(), all.data() + at + 28, o.path.size() * 2);
        v.push_back(o);
        at += o.nxtoff;
    }
    return v;
}

int32_t group_of(int32_t hfrh)
{
    int32_t hogr = 0;
    EXPECT_EQ(dom_frdata(hfrh, &hogr), 0);
    return hogr;
}

TEST_F(VvgTest, EachDrawnCharacterBecomesOneObject)
{
    const RDEF red{0, 0, 255, 0, 0};
    int32_t hfrh = 0;
    ASSERT_EQ(fnt_vvgtext(font, "A B", &red, &ord, 0, &hfrh), 0);
    const FRH fr = read_rec<FRH>(hfrh);
    const int32_t hogr = group_of(hfrh);
    const std::vector<Object> objs = objects_of(hogr);
    // Three characters but two objects: the space draws nothing, yet its advance still counts in
    // the position of B.
    ASSERT_EQ(objs.size(), 2u);

    const int32_t total = extent("A B"), a = extent("A"), sp = extent(" ");
    EXPECT_EQ(objs[0].x, 0);
    // Positions and widths are fractions of the whole frame, with 16384 for its full width, so
    // they do not depend on pixels or resolution.
    EXPECT_EQ(objs[0].w, mca_qmul(a, 16384, total));
    EXPECT_EQ(objs[1].x, mca_qmul(a + sp, 16384, total));
    // Position and width are rounded separately, so their sum may miss the right edge by one.
    EXPECT_NEAR(objs[1].x + objs[1].w, 16384, 1);
    uint32_t colour;
    std::memcpy(&colour, &red, 4);
    for (const Object& o : objs) {
        EXPECT_EQ(o.type, 4);
        EXPECT_EQ(o.y, 0);
        EXPECT_EQ(o.h, 16384);
        EXPECT_EQ(o.ardef, colour);
        EXPECT_EQ(o.lrdef, colour);
        EXPECT_EQ(o.ldef, 0xD0u);
        EXPECT_EQ(o.nxtoff, 28 + 2 * o.path.size());
        ASSERT_GE(o.path.size(), 4u);
        EXPECT_EQ(o.path.front(), 0);
        EXPECT_EQ(o.path.back(), 15);
        // Points as fractions of the character's box: within it, give or take the side bearings.
        for (size_t i = 0; i + 1 < o.path.size(); i += o.path[i] == 2 ? 7 : 3) {
            // Runs over the x and y of each point of the segment. An outline may reach a little to
            // the left or right of its advance, hence the wider limits for x; vertically it has to
            // stay within the cell.
            for (size_t k = i + 1; k < i + (o.path[i] == 2 ? 7 : 3); k += 2) {
                EXPECT_GE(o.path[k], -2000);
                EXPECT_LE(o.path[k], 18000);
                EXPECT_GE(o.path[k + 1], 0);
                EXPECT_LE(o.path[k + 1], 16384);
            }
        }
    }
    const OGR g = read_rec<OGR>(hogr);
    EXPECT_EQ(fr.xpos, 0);
    EXPECT_EQ(fr.ypos, 0);
    EXPECT_EQ(fr.width, uint32_t(mca_m(total, MEA_PIXEL, MEA_BASE, ord.dpix, 0)));
    EXPECT_EQ(fr.height, uint32_t(mca_m(height(), MEA_PIXEL, MEA_BASE, ord.dpiy, 0)));
    EXPECT_EQ(g.bestw, fr.width);
    EXPECT_EQ(g.besth, fr.height);
    EXPECT_EQ(read_rec<FRH>(hfrh).hd.stype, 1);
}

TEST_F(VvgTest, KerningPairsMoveTheNextCharacter)
{
    std::vector<KERNINGPAIR> pairs(GetKerningPairsA(dc, 0, nullptr));
    // The first call gives the number of pairs, this one fetches them; the size is then set to
    // what was really delivered. av points into this vector below, so it must not change
    // afterwards.
    pairs.resize(GetKerningPairsA(dc, DWORD(pairs.size()), pairs.data()));
    const KERNINGPAIR* av = nullptr;
    for (const KERNINGPAIR& p : pairs)
        if (p.wFirst == 'A' && p.wSecond == 'V')
            av = &p;
    if (!av)
        GTEST_SKIP() << "no A-V pair";
    const RDEF black{};
    int32_t plain = 0, kerned = 0;
    ASSERT_EQ(fnt_vvgtext(font, "AV", &black, &ord, 0, &plain), 0);
    ASSERT_EQ(fnt_vvgtext(font, "AV", &black, &ord, 1, &kerned), 0);
    const int32_t total = extent("AV");
    EXPECT_EQ(read_rec<FRH>(plain).width, uint32_t(mca_m(total, MEA_PIXEL, MEA_BASE, ord.dpix, 0)));
    EXPECT_EQ(read_rec<FRH>(kerned).width, uint32_t(mca_m(total + av->iKernAmount, MEA_PIXEL, MEA_BASE, ord.dpix, 0)));
    // The amount moves V and changes the total by the same measure, so it stands in both the
    // position and the divisor.
    EXPECT_EQ(objects_of(group_of(kerned))[1].x, mca_qmul(extent("A") + av->iKernAmount, 16384, total + av->iKernAmount));
}

TEST_F(VvgTest, NothingToDraw)
{
    const RDEF black{};
    int32_t h = 5;
    // Empty and missing text are refused with the same error, unlike text made up of spaces.
    EXPECT_EQ(fnt_vvgtext(font, "", &black, &ord, 0, &h), FNT_EVVGTEXT);
    EXPECT_EQ(fnt_vvgtext(font, nullptr, &black, &ord, 0, &h), FNT_EVVGTEXT);
    ASSERT_EQ(fnt_vvgtext(font, "  ", &black, &ord, 0, &h), 0);
    EXPECT_TRUE(objects_of(group_of(h)).empty());
    // The platform gives spaces an advance, but a text that draws nothing makes a frame of width
    // 0.
    EXPECT_EQ(read_rec<FRH>(h).width, 0u);
}

}  // namespace
