// Records of a file written in the other byte order, as the kernel hands them to the converter
// after loading: each is made from a record of the current layout by running its program
// backwards (bytes reversed, padding left out, colour and line words packed the other way,
// characters in the Atari set), and must come back as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bigendian.h"
#include "loaded.h"
#include "runtime/seam.h"
#include "vxk/charmaps.h"
#include "vxk/container.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/types.h"

namespace {

using namespace bigendian;

// A current record of the kind: every byte differs from its neighbours, so that a swap or a
// shift shows, and the counts are set.
Bytes current(const Kind& k)
{
    Bytes b(fixed_size(k.prog) + k.rest);
    // Runs 11, 48, 85 and so on, repeating only after 256 bytes. The kind byte and the counts
    // overwrite the pattern afterwards, so they have to come after this loop.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 37 + 11);
    b[0] = k.kind;
    for (auto [at, v] : k.counts)
        std::memcpy(b.data() + at, &v, 4);
    return b;
}

// Returns the handle of a new block holding b. The caller owns the block; in these tests the
// handle goes into the table or into httb, and release() gives it back.
int32_t block(const Bytes& b)
{
    int32_t h = 0;
    void* p = nullptr;
    EXPECT_EQ(emm_alloc(uint32_t(b.size()), 3, &h, &p), 0);
    std::memcpy(p, b.data(), b.size());
    EXPECT_EQ(emm_ewrite(h), 0);
    return h;
}

Bytes contents(int32_t h)
{
    uint32_t size = 0;
    EXPECT_EQ(emm_size(h, &size), 0);
    Bytes b(size);
    EXPECT_EQ(emm_get(h, 0, size, b.data()), 0);
    return b;
}

// One table entry: the handle a record had in the file and the handle of its block in memory.
// Entries are copied to and from the table block byte by byte, so the layout must match what the
// converter reads. After the call, a fresh of 0 means the record was dropped.
struct Pair {
    uint32_t old;
    int32_t fresh;
};

// Highest byte first, whatever the host's order: 0x1F102030 is appended as 1F 10 20 30.
void put_be32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
void put_be16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// Loads the converter module for each test and keeps the table of the latest adjust() call. A test
// that calls adjust() again must call release() first, because httb is overwritten and the earlier
// blocks could no longer be reached.
class Adjust : public LoadedModules {
protected:
    void SetUp() override
    {
        LoadedModules::SetUp();
        shown.clear();
        mod = load("converter.vxm", "xDCN");
        ASSERT_NE(mod, 0);
        // The hook answers 1 to every alert, so no test waits for a user, and notes the caption
        // for later comparison.
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
            shown.push_back(v.caption);
            return 1;
        });
    }
    void TearDown() override
    {
        // Comes before the base class is torn down, because release() still calls the kernel's
        // memory functions.
        release();
        LoadedModules::TearDown();
    }
    // Adjusts the records (stored forms) as the kernel does after loading a file; the table and
    // the new handles stay for the test to look at.
    int32_t adjust(const std::vector<Bytes>& stored, uint16_t version = DSM_VERSION)
    {
        std::vector<Pair> pairs;
        // File handles run 0x1002, 0x1012, 0x1022 by position in stored. picture() depends on this
        // numbering: its part handle 0x1010 stands for the second record, and the two differ only
        // in the low bits.
        for (size_t i = 0; i < stored.size(); ++i)
            pairs.push_back({uint32_t(0x1000 + 16 * i) | 2, block(stored[i])});
        // The zero pair ends the table. It also means pairs[0] exists even when stored is empty.
        pairs.push_back({0, 0});
        Bytes t(pairs.size() * sizeof(Pair));
        std::memcpy(t.data(), pairs.data(), t.size());
        httb = block(t);
        hd = DOCFHD{};
        hd.version = version;
        // The first record's handle is passed on its own as well as in the table, so a test that
        // needs a document record puts it first.
        MXFP_DC_ADJUST p{&hd, pairs[0].fresh, httb, 0};
        return xmd_xfunc(mod, XFN_DC_ADJUST, &p);
    }
    std::vector<Pair> table()
    {
        const Bytes t = contents(httb);
        std::vector<Pair> pairs(t.size() / sizeof(Pair));
        std::memcpy(pairs.data(), t.data(), t.size());
        // Takes off the closing zero pair, leaving one entry per stored record in the order given
        // to adjust().
        pairs.pop_back();
        return pairs;
    }
    // What the kernel does with the table afterwards, whatever the outcome.
    void release()
    {
        // Nothing to do before the first adjust() or after an earlier release(), so TearDown can
        // call this whatever the test did.
        if (!httb)
            return;
        for (const Pair& p : table()) {
            // Dropped records have no block left to give back.
            if (p.fresh) {
                EXPECT_EQ(emm_rel(p.fresh), 0);
            }
        }
        EXPECT_EQ(emm_rel(httb), 0);
        httb = 0;
    }

    // Static because the alert hook is a lambda without captures and cannot reach the fixture
    // object. It therefore outlives a test, and SetUp has to clear it.
    static inline std::vector<std::string> shown;  // captions of the alerts, in order
    int32_t mod = 0;
    int32_t httb = 0;
    DOCFHD hd{};
};

TEST_F(Adjust, EveryKindComesBackInTheCurrentLayout)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(int(k.kind));
        Writer w(current(k));
        w.write(k.prog);
        ASSERT_TRUE(w.ok);
        ASSERT_EQ(adjust({w.out}), 0);
        EXPECT_EQ(contents(table()[0].fresh), w.expect);
        // Frees this kind's blocks before the next round replaces httb.
        release();
    }
}

TEST_F(Adjust, AVersion110ColourTableRunsItsOwnProgram)
{
    // The 82 bytes behind the fixed part follow from the counts: one s32 entry of 4 bytes (count
    // at offset 16), two s33 entries of 36 (count at offset 12), and 6 bytes of closing text.
    const Kind lut{RK_CDS, "B4 H R3 N16:s32 N12:s33 *(s38)", {{16, 1}, {12, 2}}, 4 + 2 * 36 + 6};
    Writer w(current(lut));
    w.write(lut.prog);
    ASSERT_EQ(adjust({w.out}, 0x110), 0);
    EXPECT_EQ(contents(table()[0].fresh), w.expect);
}

TEST_F(Adjust, CachesAreDroppedAndIdentificationListsCut)
{
    Bytes fid = current({RK_FID, "B4 H R4", {{16, 2}}, 8});
    Writer w(fid);
    w.write("B4 H R4 N16:s32");
    const Bytes lds(48, RK_LDS), ocl(24, RK_OCL), oca(24, RK_OCA);
    ASSERT_EQ(adjust({w.out, lds, ocl, oca}), 0);
    const auto t = table();
    // The record goes in with 24 fixed bytes and two list entries of 4. Only the fixed part is to
    // come back, with bytes 12 to 23 cleared; that range includes the entry count at offset 16, so
    // no count is left pointing at a missing list.
    Bytes want(w.expect.begin(), w.expect.begin() + 24);
    std::fill(want.begin() + 12, want.end(), 0);
    EXPECT_EQ(contents(t[0].fresh), want);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(t[i].fresh, 0) << i;
}

TEST_F(Adjust, TextFrameChaptersFollowTheDocumentsDepth)
{
    DOC doc{};
    doc.hd.type = RK_DOC;
    // Must agree with the R7 S7 at the end of the text frame's program below: the converter can
    // learn the number of chapter entries only from the document record.
    doc.chdepth = 7;
    Bytes d(sizeof(DOC) + 1, 0);
    std::memcpy(d.data(), &doc, sizeof doc);
    Writer wd(d);
    wd.write("B4 H R2 B4 R2 B4 R2 B4 R2 B4 S B2 S B6 S B4 +2 H12 R H *(s38)");
    Bytes f(sizeof(FTX) + FTX_CHAPTERS_SIZE);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = uint8_t(i * 13 + 1);
    f[0] = RK_FTX;
    Writer wf(f);
    wf.write("B4 H R H R H R4 H3 B2 S R R7 S7");
    ASSERT_EQ(adjust({wd.out, wf.out}), 0);
    EXPECT_EQ(contents(table()[1].fresh), wf.expect);
}

TEST_F(Adjust, CharactersComeFromTheAtariSet)
{
    const auto& m = vxk_charmaps::atari_to_ansi.v;
    EXPECT_EQ(m[0x41], 0x41);
    EXPECT_EQ(m[0x92], 0xC6);  // Æ
    EXPECT_EQ(m[0x80], 0xC7);
    EXPECT_EQ(m[0x9E], 0xDF);
    EXPECT_EQ(m[0xC0], 0x20);  // the ij ligature: not in code page 1252
    EXPECT_EQ(m[0xF1], 0xB1);
    // A colour entry's name and a text's characters.
    Bytes fst = {RK_FST, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'X', 0x92, 0x81, 0};
    Bytes txt(26, 0);  // the stored header
    txt[0] = RK_TXT;
    txt.insert(txt.end(), {'a', 0x92, 0x9E});
    ASSERT_EQ(adjust({fst, txt}), 0);
    const auto t = table();
    const Bytes name = contents(t[0].fresh), text = contents(t[1].fresh);
    // The name starts at offset 20 in both layouts, but the text moves from 26 to 28 because the
    // current text header is two bytes longer.
    EXPECT_EQ(Bytes(name.begin() + 20, name.end()), Bytes({'X', 0xC6, 0xFC, 0}));
    EXPECT_EQ(Bytes(text.begin() + 28, text.end()), Bytes({'a', 0xC6, 0xDF}));
}

// Vector objects: a plain object in the stored layout (26-byte header then its data words), and
// a group header (28 bytes) with its visible list.
Bytes object(uint16_t type, uint16_t nwords)
{
    Bytes b;
    put_be16(b, type);
    // The stored header adds up to 2 + 4 + 8 + 4 + 4 + 4 = 26 bytes, so three data words give a
    // length of 32.
    put_be32(b, 26 + 2u * nwords);
    for (int i = 0; i < 4; ++i)
        put_be16(b, uint16_t(0x100 + i));
    put_be32(b, 0x1F102030);  // colour: view 1, spec 15
    put_be32(b, 0x00405060);
    put_be32(b, 0x40000005);  // line: lstart 1, width 5
    for (uint16_t i = 0; i < nwords; ++i)
        put_be16(b, uint16_t(0xA000 + i));
    return b;
}

// Puts a 24-byte list header in front of the objects, which is why the tests look for the first
// object at offset 24. No end mark is added; callers append 0x00FF themselves where they want one.
Bytes ogr(const Bytes& objects)
{
    Bytes b = {RK_OGR, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        put_be32(b, 0);  // bestw, besth, nsub 0, resvd
    b.insert(b.end(), objects.begin(), objects.end());
    return b;
}

TEST_F(Adjust, VectorObjectsGrowToTheCurrentLayout)
{
    // 24 + 26 + 2 x 3 = 56 stored; with 2 after the type it would end at 58, 2 short of 60.
    ASSERT_EQ(adjust({ogr(object(2, 3))}), 0);
    const Bytes r = contents(table()[0].fresh);
    ASSERT_EQ(r.size(), 24u + 26 + 6 + 4);
    uint16_t type;
    uint32_t len;
    std::memcpy(&type, r.data() + 24, 2);
    std::memcpy(&len, r.data() + 28, 4);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(len, 26u + 6 + 4);
    RDEF c;
    // Inside the grown object the length sits at 4, the colour at 16, the line at 24 and the data
    // at 28. The third data word, 0xA002, is therefore read at 28 + 4.
    std::memcpy(&c, r.data() + 24 + 16, 4);
    EXPECT_EQ(c.view, 1);
    EXPECT_EQ(c.spec, 15);
    EXPECT_EQ(c.red, 0x10);
    LDEF l;
    std::memcpy(&l, r.data() + 24 + 24, 4);
    EXPECT_EQ(l.lstart, 1u);
    EXPECT_EQ(l.width, 5u);
    uint16_t w;
    std::memcpy(&w, r.data() + 24 + 28 + 4, 2);
    EXPECT_EQ(w, 0xA002);
}

TEST_F(Adjust, AGroupGrowsWithItsObjects)
{
    Bytes inner = object(2, 3);
    // End mark of the group's own list. The inner part is now 32 + 2 = 34 bytes, which makes the
    // stored group 28 + 34 = 62 long.
    inner.insert(inner.end(), {0, 0xFF});
    Bytes g;
    put_be16(g, 32);
    put_be32(g, uint32_t(28 + inner.size()));
    for (int i = 0; i < 4; ++i)
        put_be16(g, 0);
    put_be32(g, 0);
    put_be16(g, 0);
    put_be32(g, 28);  // visible list right behind the header
    put_be32(g, 0);
    g.insert(g.end(), inner.begin(), inner.end());
    Bytes objs = g;
    objs.insert(objs.end(), {0, 0xFF});
    ASSERT_EQ(adjust({ogr(objs)}), 0);
    const Bytes r = contents(table()[0].fresh);
    uint32_t glen, vis, olen;
    std::memcpy(&glen, r.data() + 24 + 4, 4);
    std::memcpy(&vis, r.data() + 24 + 24, 4);
    std::memcpy(&olen, r.data() + 24 + 32 + 4, 4);
    EXPECT_EQ(vis, 32u);
    EXPECT_EQ(olen, 36u);
    // The header grows from 28 to 32 and the object from 32 to 36, while the end mark keeps its 2
    // bytes: 70 in all. The outer end mark must then follow directly, at 24 + 70.
    EXPECT_EQ(glen, 32u + 36 + 2);
    uint16_t end;
    std::memcpy(&end, r.data() + 24 + glen, 2);
    EXPECT_EQ(end, 0xFF);
}

// A picture with one raster part: its header's stored form and the part's.
std::vector<Bytes> picture(uint8_t esize, uint32_t width, uint32_t height, uint32_t rowbytes, uint8_t ctype = 0,
                           uint32_t nparts = 1)
{
    Bytes bmh = {RK_BMH, 0, 0, 0, 0, 0, 0, 0};
    put_be32(bmh, 0x10000);
    put_be32(bmh, 0);
    put_be32(bmh, 0);
    put_be32(bmh, nparts);
    put_be32(bmh, 0);
    put_be32(bmh, 0);
    put_be16(bmh, 1);
    put_be32(bmh, 0);
    put_be32(bmh, 0x10000);
    bmh.insert(bmh.end(), {1, 1});
    put_be32(bmh, 0);
    for (uint32_t i = 0; i < nparts; ++i)
        put_be32(bmh, 0x1010 + 16 * i);  // the parts' file handles
    for (uint32_t v : {0u, 0u, width, height, 0u})
        put_be32(bmh, v);
    Bytes bmp = {RK_BMP, 0, 0, 0, 0, 0, 0, 0, esize, ctype, 0, 0, 0, 0};
    // Pixel bytes start at 1 and stay above 0 for the small sizes used here, so they cannot be
    // mistaken for padding. Only one part record is made, even when nparts is larger.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < rowbytes; ++x)
            bmp.push_back(uint8_t(y * 16 + x + 1));
    return {bmh, bmp};
}

TEST_F(Adjust, RasterRowsArePaddedToFourBytes)
{
    struct Case {
        uint8_t esize;
        uint32_t width, stored, wide;
    };
    // Stored rows are rounded to 2 bytes, current rows to 4. A 1-bit row of 40 pixels needs 5
    // bytes, is stored in 6 and comes back in 8; the last two must be 0.
    for (const Case& c : {Case{1, 17, 4, 4}, Case{1, 20, 4, 4}, Case{1, 40, 6, 8}, Case{8, 5, 6, 8}, Case{32, 3, 12, 12}}) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(adjust(picture(c.esize, c.width, 3, c.stored)), 0);
        const Bytes r = contents(table()[1].fresh);
        ASSERT_EQ(r.size(), sizeof(BMP) + 3 * c.wide);
        EXPECT_EQ(r[8], c.esize);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < c.wide; ++x)
                EXPECT_EQ(r[sizeof(BMP) + y * c.wide + x], x < c.stored ? uint8_t(y * 16 + x + 1) : 0) << y << " " << x;
        release();
    }
}

TEST_F(Adjust, PicturesTheConverterCannotTakeAreDroppedOrRefused)
{
    ASSERT_EQ(adjust(picture(1, 16, 2, 2, 0, 2)), 0);
    EXPECT_EQ(table()[0].fresh, 0);
    release();
    ASSERT_EQ(adjust(picture(4, 16, 2, 8)), 0);
    EXPECT_EQ(table()[0].fresh, 0);
    release();
    // Without its second record, the picture refers to a part that is not in the table.
    auto lost = picture(1, 16, 2, 2);
    lost.pop_back();
    ASSERT_EQ(adjust(lost), 0);
    EXPECT_EQ(table()[0].fresh, 0);
    release();
    // The first three pictures are dropped while the call still answers 0; a compressed part makes
    // the whole call fail. The caption list covers all four calls, since release() leaves it
    // alone.
    EXPECT_EQ(adjust(picture(1, 16, 2, 2, 1)), DSM_ECONVERT);
    EXPECT_EQ(shown, (std::vector<std::string>{"Document Conversion Error", "Unsupported Image Format",
                                                "Bitmap Conversion Error", "Compression Not Supported"}));
}

TEST_F(Adjust, DamagedRecordsAreRefused)
{
    // Works on a copy, so the same good record can be damaged differently in several cases.
    auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> v) {
        std::copy(v.begin(), v.end(), b.begin() + long(at));
        return b;
    };
    Bytes text(26, 0);
    text[0] = RK_TXT;
    text.insert(text.end(), {'a', 17, 0});  // a code cut short
    Bytes longcode = text;
    longcode.back() = 0;
    // The text now reads 'a', 17, 0, 40, 'b': the code gives its length as 40 with a single byte
    // left.
    longcode.insert(longcode.end(), {40, 'b'});  // a code longer than the text
    Bytes obj = ogr(object(2, 3));
    // A sound record with a count of 1 at offset 8 and 4 bytes of entries. A count of 2 already
    // runs past the end, and 0x7FFFFFFF entries would need more bytes than 32 bits can express.
    const Bytes gsl = {RK_GSL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<Bytes> records;
    };
    const Case cases[] = {
        {"record shorter than its fixed part", {Bytes{RK_DOC, 0, 0, 0, 0, 0, 0, 0, 1, 2}}},
        {"count past the end", {with(gsl, 8, {0x7F, 0xFF, 0xFF, 0xFF})}},
        {"count one too many", {with(gsl, 8, {0, 0, 0, 2})}},
        {"object longer than its list", {with(obj, 24 + 2, {0, 0, 1, 0})}},
        {"object shorter than its header", {with(obj, 24 + 2, {0, 0, 0, 4})}},
        {"group list outside the group", {ogr([] {
             Bytes g;
             put_be16(g, 32);
             put_be32(g, 28 + 2);
             // Zeros up to offset 20, where the visible list's offset is stored. The 200 written
             // there lies far outside a group of 30 bytes.
             g.resize(20, 0);
             put_be32(g, 200);
             put_be32(g, 0);
             g.insert(g.end(), {0, 0xFF});
             return g;
         }())}},
        {"control code cut short", {text}},
        {"control code longer than the text", {longcode}},
        {"rows larger than the part", picture(1, 40, 3, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT rather than ASSERT, so a failing case still reaches release() and the remaining
        // cases run.
        EXPECT_EQ(adjust(c.records), DSM_EFORMAT);
        release();
    }
}

TEST_F(Adjust, OtherFunctions)
{
    MXFP_DC_CONV c{&hd, 0, 0, 0, 0, 0};
    // Takes effect although c is already filled in, because c holds the address of hd.
    hd.version = 0x100;
    EXPECT_EQ(xmd_xfunc(mod, XFN_DC_CONV, &c), DSM_ECONVERT);
    EXPECT_EQ(xmd_xfunc(mod, 3, nullptr), XMD_ENOXFUNC);
    EXPECT_EQ(xmd_mexec(mod, 0), 1);
    EXPECT_EQ(shown, std::vector<std::string>{"Document Converter"});
}

}  // namespace
