// Base-measure conversion of whole trees: the lengths of every record kind, shared objects once,
// and damaged line records refused.

#include <cstring>
#include <string>
#include <vector>

#include "defaults.h"

namespace {

using namespace vxt;

const MEASURE kTenth{1, 10000, {}};  // 0.1 micrometre
const MEASURE kMicro{1, 1000, {}};   // 1 micrometre

// Packs the values as raw 32-bit words in host byte order, the form in which the tests append data
// behind a record.
std::string words(std::initializer_list<int32_t> v)
{
    std::string s;
    for (int32_t w : v)
        s.append(reinterpret_cast<const char*>(&w), 4);
    return s;
}

// One line record: the descriptor with its length, rectangles and base line, then its entries.
std::string line(uint32_t nchars, const std::string& entries, int32_t len = -1)
{
    std::vector<int32_t> d(20, 0);
    // The true length unless the caller passes one; the damaged cases pass a false length here.
    d[0] = len >= 0 ? len : int32_t(80 + entries.size());
    // Three rectangles of four words, 1000 to 12000, starting at byte 24 of the descriptor.
    for (int i = 0; i < 12; ++i)
        d[6 + i] = 1000 * (i + 1);  // lsize, losize, sosize
    d[18] = 5000;                   // baseline
    d[19] = int32_t(nchars);
    return std::string(reinterpret_cast<const char*>(d.data()), 80) + entries;
}

int32_t lines_object(const std::string& blocks)
{
    int32_t h = make(RK_LDS);
    edit<LDS>(h, [](LDS& l) {
        l.fwidth = 20000;
        l.fheight = 30000;
    });
    // The line records lie directly behind the LDS header, so the object has to grow before they
    // can be stored there.
    EXPECT_GE(emm_resz(h, uint32_t(sizeof(LDS) + blocks.size()), nullptr), 0);
    EXPECT_EQ(emm_put(h, sizeof(LDS), uint32_t(blocks.size()), blocks.data()), 0);
    return h;
}

std::vector<int32_t> words_at(int32_t h, uint32_t off, size_t n)
{
    std::vector<int32_t> v(n);
    EXPECT_EQ(emm_get(h, off, uint32_t(4 * n), v.data()), 0);
    return v;
}

class Conversion : public DefaultsTest {};

TEST_F(Conversion, EveryLengthOfATreeAndBack)
{
    int32_t hdoc = 0;
    ASSERT_EQ(dom_crdoc(&hdoc, nullptr), 0);
    DOC d = read_rec<DOC>(hdoc);
    int32_t pg = Doc::list(d.lpglst)[0], sub = first_sub(pg);
    int32_t master = Doc::list(d.mpglst)[0];
    edit<PGH>(pg, [](PGH& p) { p.minlwidth = 70; });

    // A picture shown by two frames is converted once.
    int32_t a = make_frame(sub, 1000, 2000, 3000, 4000, RK_BMH);
    int32_t b = make_frame(sub, -500, 0, 10, 10, 0);
    int32_t pic = data_of(a);
    // Both frames now refer to the same picture. Converting it once per frame would take xpos from
    // 100 to 1 instead of 10.
    link(pic, b);
    edit<BMH>(pic, [](BMH& p) {
        p.xpos = 100;
        p.ypos = -200;
        p.magx = p.magy = 100000;
    });
    edit<FRH>(a, [](FRH& f) {
        f.oxpos = -10;
        f.owidth = 20;
    });
    int32_t lif = data_of(make_frame(sub, 0, 0, 10, 10, RK_LIF));
    edit<LIF>(lif, [](LIF& l) {
        l.lwidth = 3000;
        l.shadx = 50;
    });
    int32_t raf = data_of(make_frame(sub, 0, 0, 10, 10, RK_RAF));
    edit<RAF>(raf, [](RAF& r) { r.xrad = r.yrad = 990; });
    int32_t uif = data_of(make_frame(sub, 0, 0, 10, 10, RK_UIF));
    int32_t own = data_of(make_frame(sub, 0, 0, 10, 10, RK_UIF));
    edit<UIF>(uif, [](UIF& u) { u.bestw = 4440; });
    // Same value as in uif, so only the flag can account for a different result.
    edit<UIF>(own, [](UIF& u) {
        u.bestw = 4440;
        u.hd.sstat |= 0x80;  // the module converts its own measures
    });
    // A vector group: its natural size and the length kept by a linked sub-object.
    int32_t vec = make_frame(sub, 0, 0, 10, 10, RK_OGR);
    int32_t ogr = data_of(vec), anchor = make_frame(0, 0, 0, 50, 50, RK_BMH);
    uint32_t idx;
    ASSERT_EQ(dsm_alink(anchor, ogr, &idx), DSM_FIRST);
    edit<OGR>(ogr, [](OGR& o) { o.bestw = 16380; });
    GVOH g{};
    g.type = VO_SUBOBJECT;
    g.nxtoff = sizeof g;
    g.invoff = 12340;
    // nxtoff leads from the single object to the two bytes 0xFF 0x00 placed after it.
    std::string objects = std::string(reinterpret_cast<const char*>(&g), sizeof g) + std::string("\xff\0", 2);
    const uint32_t at = sizeof(OGR) + 8;
    ASSERT_GE(emm_resz(ogr, uint32_t(at + objects.size()), nullptr), 0);
    ASSERT_EQ(emm_put(ogr, at, uint32_t(objects.size()), objects.data()), 0);

    // A text frame with formatted lines and a style whose character spacing is relative.
    mm()->ftype = 0;
    int32_t t = 0;
    ASSERT_EQ(dom_crframe(&t, 0, 0, 1000, 1000, nullptr), 0);
    link(t, sub);
    int32_t ftx = data_of(t);
    edit<FTX>(ftx, [](FTX& x) { x.flowoff = 60; });
    // A non-zero word is a count of positions that follow; a zero opens an escape whose kind is
    // the next word. Kinds 0, 3 and 4 carry lengths, the value of kind 1 stays as it is, and kind
    // 2 has a byte count, here 6, whose data take up 8 bytes. With nchars 3, four positions are
    // due: 100 and 200 from the first run, 10 and 20 from the last. The closing 1234 is a fifth
    // and must stay.
    const std::string entries = words({2, 100, 200}) + words({0, 0, 300}) + words({0, 1, 1234}) +
                                words({0, 2, 1, 6}) + std::string("\x08\0\0\0\0\0\0\0", 8) +
                                words({0, 3, 400, 500}) + words({0, 4, 600, 700}) + words({3, 10, 20, 1234});
    // The second line has no characters but still one position due, 90. It also shows that the
    // walk reaches the next record by the first one's length.
    int32_t lds = lines_object(line(3, entries) + line(0, words({1, 90})));
    link(lds, ftx);
    int32_t sty = elements(mm()->hstylst)[0];
    // With flag 0x200 set, cspace is not a length and must keep its 5001, while wspace beside it
    // is converted to 500.
    edit<STY>(sty, [](STY& s) {
        s.sd.flags = 0x200;
        s.sd.cspace = 5001;
        s.sd.wspace = 5000;
    });
    // Module data naming its lengths: two in a row, one further on.
    int32_t xmd = make(RK_XMD);
    edit<XMD>(xmd, [](XMD& x) { x.hd.sstat |= 0x80; });
    // The first two words are counts: two lengths in a row, then one offset. The offset 16 is in
    // bytes from the first length, 110, and so leads to 130. The 7777 between them is named by
    // neither and must stay.
    const std::string mud = words({2, 1, 110, 120, 16, 7777, 130});
    ASSERT_GE(emm_resz(xmd, uint32_t(sizeof(XMD) + mud.size()), nullptr), 0);
    ASSERT_EQ(emm_put(xmd, sizeof(XMD), uint32_t(mud.size()), mud.data()), 0);
    link(xmd, page(pg).pxmdlst);
    // Guide lines of the master page's layout.
    int32_t grid = page(master).loc;
    // One guide line in each direction, so two words follow the PLO record.
    edit<PLO>(grid, [](PLO& p) { p.nxlines = 1; p.nylines = 1; });
    ASSERT_GE(emm_resz(grid, sizeof(PLO) + 8, nullptr), 0);
    ASSERT_EQ(emm_put(grid, sizeof(PLO), 8, words({1000, -2000}).data()), 0);
    // Kept as raw bytes, to be compared again after the conversion back.
    const std::string ruler_before = bytes_of(read_rec<FTX>(ftx).text).substr(sizeof(TXT) + 8, 12);

    // From 0.1 to 1 micrometre each length is divided by ten. The lengths set above are multiples
    // of ten where they are to be converted, so nothing is lost to rounding and the way back can
    // restore them.
    ASSERT_EQ(mca_bmobj(hdoc, kTenth, kMicro, 0), 0);
    EXPECT_EQ(read_rec<DOC>(hdoc).basem.div, 1000);
    EXPECT_EQ(read_rec<DOC>(hdoc).basem.mul, 1);
    EXPECT_EQ(page(pg).minlwidth, 7u);
    FRH fa = frame(a);
    EXPECT_EQ((std::vector<int64_t>{fa.xpos, fa.ypos, fa.width, fa.height, fa.oxpos, fa.owidth}),
              (std::vector<int64_t>{100, 200, 300, 400, -1, 2}));
    EXPECT_EQ(frame(b).xpos, -50);
    BMH p = read_rec<BMH>(pic);
    EXPECT_EQ((std::vector<int64_t>{p.xpos, p.ypos, p.magx, p.magy}), (std::vector<int64_t>{10, -20, 10000, 10000}));
    EXPECT_EQ(read_rec<LIF>(lif).lwidth, 300u);
    EXPECT_EQ(read_rec<LIF>(lif).shadx, 5u);
    EXPECT_EQ(read_rec<RAF>(raf).yrad, 99u);
    EXPECT_EQ(read_rec<UIF>(uif).bestw, 444u);
    EXPECT_EQ(read_rec<UIF>(own).bestw, 4440u);
    EXPECT_EQ(read_rec<OGR>(ogr).bestw, 1638u);
    EXPECT_EQ(u32_at(ogr, at + offsetof(GVOH, invoff)), 1234);
    EXPECT_EQ(read_rec<FTX>(ftx).flowoff, 6);
    EXPECT_EQ(read_rec<LDS>(lds).fwidth, 2000u);
    // Rectangles and base line of each line; the positions that are due; escapes' lengths only.
    EXPECT_EQ(words_at(lds, sizeof(LDS) + 24, 13),
              (std::vector<int32_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 500}));
    // The first 25 of the 27 entry words; the last two, 20 turned into 2 and the 1234 no longer
    // due, are read separately below.
    EXPECT_EQ(words_at(lds, sizeof(LDS) + 80, 25),
              (std::vector<int32_t>{2, 10, 20, 0, 0, 30, 0, 1, 1234, 0, 2, 1, 6, 8, 0, 0, 3, 40, 50, 0, 4, 60, 70, 3, 1}));
    EXPECT_EQ(words_at(lds, sizeof(LDS) + 80 + 100, 2), (std::vector<int32_t>{2, 1234}));
    // Skips the first line's descriptor and entries and the second descriptor, to reach the second
    // line's run.
    EXPECT_EQ(words_at(lds, sizeof(LDS) + 80 + uint32_t(entries.size()) + 80, 2), (std::vector<int32_t>{1, 9}));
    STY s = read_rec<STY>(sty);
    EXPECT_EQ(s.sd.cspace, 5001);
    EXPECT_EQ(s.sd.wspace, 500);
    EXPECT_EQ(s.sd.fheight, 3760u);
    EXPECT_EQ(words_at(xmd, sizeof(XMD), 7), (std::vector<int32_t>{2, 1, 11, 12, 16, 7777, 13}));
    EXPECT_EQ(words_at(grid, sizeof(PLO), 2), (std::vector<int32_t>{100, -200}));
    EXPECT_EQ(read_rec<PLO>(grid).tmarg, 30000);
    // The ruler's line offset, an absolute measure, high byte first.
    const std::string ruler = bytes_of(read_rec<FTX>(ftx).text).substr(sizeof(TXT) + 8, 12);
    // Compared as bytes because the value is stored high byte first: 0x0178 is 256 + 120.
    EXPECT_EQ(ruler.substr(8, 4), std::string("\0\0\x01\x78", 4));  // 376

    // The opposite direction multiplies by ten, on the same document, so the results must match
    // the values before the first conversion.
    ASSERT_EQ(mca_bmobj(hdoc, kMicro, kTenth, 0), 0);
    EXPECT_EQ(read_rec<DOC>(hdoc).basem.div, 10000);
    EXPECT_EQ(frame(a).xpos, 1000);
    EXPECT_EQ(read_rec<BMH>(pic).ypos, -200);
    EXPECT_EQ(read_rec<LDS>(lds).fheight, 30000u);
    EXPECT_EQ(words_at(xmd, sizeof(XMD) + 8, 2), (std::vector<int32_t>{110, 120}));
    EXPECT_EQ(bytes_of(read_rec<FTX>(ftx).text).substr(sizeof(TXT) + 8, 12), ruler_before);
    // The measure slots are as they were.
    EXPECT_EQ(mca_basem().div, 10000);
}

TEST_F(Conversion, EqualMeasuresTouchNothing)
{
    int32_t f = make_frame(0, 10, 10, 10, 10, RK_BMH);
    int32_t ocl = make(RK_OCL, 3);
    link(ocl, f);
    // The measures differ only in their third member. With mul and div equal nothing is converted,
    // and the cache stays linked.
    ASSERT_EQ(mca_bmobj(f, kTenth, MEASURE{1, 10000, {'x', 0, 0, 0}}, 0), 0);
    EXPECT_EQ(frame(f).xpos, 10);
    EXPECT_EQ(frame(f).hcache, ocl);
    // Otherwise the caches go: they hold lengths of the old measure.
    ASSERT_EQ(mca_bmobj(f, kTenth, kMicro, 0), 0);
    EXPECT_EQ(frame(f).xpos, 1);
    EXPECT_EQ(frame(f).hcache, 0);
}

TEST_F(Conversion, DamagedLinesAndModuleDataAreRefused)
{
    // Each row breaks one rule of the line format. The run of 100 has a single position behind it;
    // with nchars 5, six positions are due but the entries give one; the inserted data claim 400
    // bytes where the line ends at once.
    const struct {
        const char* what;
        std::string blocks;
    } cases[] = {
        {"line of length 0", line(0, words({1, 5}), 0)},
        {"line shorter than its descriptor", line(0, words({1, 5}), 40)},
        {"line past the block", line(0, words({1, 5}), 4000)},
        {"descriptor cut short", std::string(60, '\0')},
        {"run past its line", line(5, words({100, 1}))},
        {"positions missing", line(5, words({1, 1}))},
        {"negative run", line(0, words({-1, 1}))},
        {"escape of unknown kind", line(0, words({0, 9, 1, 1}))},
        {"inserted bytes past the line", line(0, words({0, 2, 1, 400}))},
    };
    for (const auto& c : cases) {
        // The line object is converted directly, without a document or frame around it.
        int32_t h = lines_object(c.blocks);
        EXPECT_EQ(mca_bmobj(h, kTenth, kMicro, 0), OGR_EDAMAGED) << c.what;
    }
    // In turn: the second count is missing, three lengths are announced but two follow, and the
    // offset 4000 points beyond the data.
    for (const std::string& mud : {words({1}), words({3, 0, 1, 2}), words({0, 1, 4000})}) {
        int32_t x = make(RK_XMD);
        edit<XMD>(x, [](XMD& r) { r.hd.sstat |= 0x80; });
        ASSERT_GE(emm_resz(x, uint32_t(sizeof(XMD) + mud.size()), nullptr), 0);
        ASSERT_EQ(emm_put(x, sizeof(XMD), uint32_t(mud.size()), mud.data()), 0);
        EXPECT_EQ(mca_bmobj(x, kTenth, kMicro, 0), OGR_EDAMAGED) << mud.size();
    }
    // The refused conversions, too, must leave the current base measure as it was.
    EXPECT_EQ(mca_basem().div, 10000);
}

}  // namespace
