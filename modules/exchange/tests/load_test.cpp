// Documents of the other byte order and of version 1.10 loaded as the user opens them: the kernel
// reads the file, the converter brings its records over, and the tree equals the one that was
// saved, its old colour table become a colour list.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "bigendian.h"
#include "runtime/seam.h"
#include "store/tests/defaults.h"
#include "v110.h"
#include "loaded.h"
#include "store/tests/treecmp.h"
#include "vxk/container.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/frames.h"

namespace {

// Every record of the tree below h, by kind, following what saving follows.
void collect(int32_t h, std::map<uint8_t, std::vector<int32_t>>* out)
{
    uint32_t size = 0;
    // Ends a branch on a null handle, a handle whose size cannot be had, or a block too small for
    // a record header, so callers can pass empty fields and list slots unchecked.
    if (!h || emm_size(h, &size) < 0 || size < sizeof(GSH))
        return;
    std::vector<uint8_t> b(size);
    emm_get(h, 0, size, b.data());
    (*out)[b[0]].push_back(h);
    // Reads a handle or count at offset o. An offset past the end gives 0, which is a null handle
    // to collect and an empty list as a count.
    auto at = [&](uint32_t o) {
        int32_t v = 0;
        if (o + 4 <= size)
            std::memcpy(&v, b.data() + o, 4);
        return v;
    };
    // The descriptor table for this kind holds field offsets and ends with 0. A kind above RK_LAST
    // has no table and counts as a leaf.
    const uint16_t* d = b[0] <= RK_LAST ? DSM_DSD[b[0]] : nullptr;
    for (size_t i = 0; d && d[i]; ++i) {
        if (d[i] & DSD_NOFOLLOW)
            continue;
        if (!(d[i] & DSD_LIST)) {
            collect(at(d[i]), out);
            continue;
        }
        // A list entry is the offset of its first handle plus 1, so 17 stands for a list at 16.
        // The entry behind it is the offset of the count field. A 0 there means that the handles
        // run to the end of the block: with 28 bytes and a list at 16, three handles.
        const uint32_t first = d[i] - 1, n = d[i + 1] ? uint32_t(at(d[i + 1])) : (size - first) / 4;
        for (uint32_t k = 0; k < n; ++k)
            collect(at(first + 4 * k), out);
        ++i;
    }
}

// Copies the fixed part of a record. The check is EXPECT because ASSERT cannot be used in a
// function that returns a value, so after a failed read the test goes on with t as it stands.
template <class T>
T rec(int32_t h)
{
    T t{};
    EXPECT_EQ(emm_get(h, 0, sizeof t, &t), 0);
    return t;
}

// Bytes 1 to 3 of fg are red, green and blue: {0, 1, 2, 3} comes back with blue 3 in the tests
// below. The pattern index is left at 0.
v110::Colour colour(std::array<uint8_t, 4> fg, uint16_t flags, const char* name, std::array<uint8_t, 4> bk = {},
                    std::array<uint8_t, 4> cfg = {})
{
    v110::Colour c;
    std::memcpy(c.rfg, fg.data(), 4);
    std::memcpy(c.rbk, bk.data(), 4);
    std::memcpy(c.cfg, cfg.data(), 4);
    c.flags = flags;
    c.name = name;
    return c;
}


// Tests save a new document through the kernel, rewrite its bytes and load the result. The files
// have fixed names in folder_, so a second call of saved or old_file overwrites the first one's
// file. The handle that saved gives out is a tree still in memory beside the loaded one, and a
// test that counts blocks has to allow for it.
class OtherOrder : public LoadedModules {
protected:
    void SetUp() override
    {
        LoadedModules::SetUp();
        ASSERT_NE(load("converter.vxm", "xDCN"), 0);
        // The list is static and would otherwise still hold the alerts of an earlier test in the
        // same process.
        shown.clear();
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
            shown.push_back(v.caption);
            return 1;
        });
    }
    static int count(const char* caption) { return int(std::count(shown.begin(), shown.end(), caption)); }
    // The saved document rewritten as version 1.10 saved it; its path.
    std::string old_file(int rev, uint32_t mask, const std::vector<v110::Colour>& cols, int32_t* phdoc)
    {
        // The handle in phdoc stays that of the document in its current form, to compare against.
        // If v110::document cannot parse the saved bytes it returns an empty string, and the load
        // then meets an empty file.
        const std::string path = (folder_ / "old.vdk").string();
        vxt::put_bytes(path, v110::document(vxt::file_bytes(saved(phdoc)), rev, mask, cols));
        return path;
    }
    // The colour entries of a loaded document, each with its definitions; the planes' count.
    struct Entry {
        FST fst;
        std::string name;
        std::vector<CDS> defs;
    };
    // Goes from the document to its colour list, from there to each entry, and from the entry to
    // its definitions, keeping the order of the lists. A document without a plane list reports 0
    // planes.
    std::vector<Entry> colours(int32_t hdoc, uint32_t* nplanes = nullptr)
    {
        const DOC d = rec<DOC>(hdoc);
        if (nplanes)
            *nplanes = d.plnlst ? rec<GSL>(d.plnlst).nobj : 0;
        std::vector<Entry> out;
        const uint32_t n = d.fstlst ? rec<GSL>(d.fstlst).nobj : 0;
        for (uint32_t i = 0; i < n; ++i) {
            int32_t hf = 0;
            emm_get(d.fstlst, sizeof(GSL) + 4 * i, 4, &hf);
            Entry e{rec<FST>(hf), {}, {}};
            uint32_t size = 0;
            emm_size(hf, &size);
            std::vector<char> b(size);
            emm_get(hf, 0, size, b.data());
            // The name is a zero-terminated string behind the definition handles, so with two
            // definitions it starts 8 bytes after the fixed part.
            e.name = b.data() + sizeof(FST) + 4 * e.fst.nsub;
            for (uint32_t k = 0; k < e.fst.nsub; ++k) {
                int32_t hc = 0;
                std::memcpy(&hc, b.data() + sizeof(FST) + 4 * k, 4);
                e.defs.push_back(rec<CDS>(hc));
            }
            out.push_back(e);
        }
        return out;
    }
    // Static, so that the alert hook can be a lambda without captures.
    static inline std::vector<std::string> shown;
    // A document with a text, a line, a raster-area and a group frame, saved; its path.
    std::string saved(int32_t* phdoc)
    {
        int32_t hdoc = 0;
        EXPECT_EQ(dom_crdoc(&hdoc, nullptr), 0);
        DOC d{};
        EXPECT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
        // The first handle behind the page list's header is the page, and the first one behind the
        // page's header is the record that the new frames are linked to.
        int32_t page = 0, sub = 0;
        EXPECT_EQ(emm_get(d.lpglst, sizeof(GSL), 4, &page), 0);
        EXPECT_EQ(emm_get(page, sizeof(PGH), 4, &sub), 0);
        // The frame kind is not an argument of dom_crframe but is set in this shared block. The
        // old value is put back after the loop so that later code does not go on creating the last
        // kind.
        MMPB* mm = set_mmpb();
        const int16_t ftype = mm->ftype;
        for (int16_t kind : {0, 3, 4, 6}) {
            mm->ftype = kind;
            int32_t h = 0;
            EXPECT_EQ(dom_crframe(&h, 1000 * kind, 500, 20000, 30000, nullptr), 0);
            EXPECT_EQ(dsm_link(h, sub), 0);
        }
        mm->ftype = ftype;
        *phdoc = hdoc;
        const std::string path = (folder_ / "doc.vdk").string();
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        EXPECT_EQ(dem_save(buf, FT_DOCUMENT, hdoc, nullptr), 0);
        return path;
    }
    int32_t load_file(const std::string& path, int32_t* ph)
    {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        return dem_load(buf, FT_DOCUMENT, 0, ph, nullptr);
    }
};

TEST_F(OtherOrder, ADocumentLoadsAsItWasSaved)
{
    int32_t hdoc = 0;
    const std::string path = saved(&hdoc);
    const std::string big = (folder_ / "big.vdk").string();
    bool ok = true;
    vxt::put_bytes(big, bigendian::to_big_endian(vxt::file_bytes(path), &ok));
    // Checked before loading: a record that the writer could not turn exactly would make the trees
    // differ without any fault of the converter.
    ASSERT_TRUE(ok);
    int32_t loaded = 0;
    ASSERT_EQ(load_file(big, &loaded), 0);
    // Fonts are found again by name, the name list getting the flags of the program's list; the
    // file identification list is a cache that the converter empties.
    vxt::Compare c({RK_FNT, RK_FNA, RK_FID}, false);
    EXPECT_TRUE(c.same(hdoc, loaded));
    // Keeps a comparison that stopped after a few records from passing as equal.
    EXPECT_GT(c.objects(), 20u);
}

TEST_F(OtherOrder, WithoutTheConverterTheFileIsRefused)
{
    int32_t hdoc = 0;
    const std::string big = (folder_ / "big.vdk").string();
    vxt::put_bytes(big, bigendian::to_big_endian(vxt::file_bytes(saved(&hdoc))));
    // Restarting the module manager drops the converter that SetUp loaded.
    xmd_exit();
    ASSERT_EQ(xmd_init(), 0);
    int32_t loaded = 0;
    EXPECT_EQ(load_file(big, &loaded), DSM_ECONVERT);
    EXPECT_EQ(loaded, 0);
}

// Each revision passes the steps from its own on: the records the table's mask names come back in
// the current layout, the others as they were.
TEST_F(OtherOrder, OldRevisionsAreBroughtUpStepByStep)
{
    struct Case {
        int rev;
        uint32_t mask;
        int alerts;  // "Old Document Format"
    };
    // The mask serves twice: it tells the writer which records to store in their old form, and the
    // checks below which changes to expect. For revision 17 with 0x22 the line styles get their
    // flag, while frame headers and text frames stay as written. Of these revisions only 4 also
    // has the shorter document record and the 16-byte colour entries.
    for (const Case& c : {Case{19, 0x00, 0}, Case{4, 0x3F, 1}, Case{11, 0x3F, 0}, Case{13, 0x3E, 0},
                          Case{16, 0x30, 0}, Case{17, 0x22, 0}, Case{18, 0x02, 0}}) {
        SCOPED_TRACE(c.rev);
        // Without this the alert from revision 4 would be counted again for revision 11.
        shown.clear();
        int32_t hdoc = 0;
        const std::string path = old_file(c.rev, c.mask, {}, &hdoc);
        int32_t loaded = 0;
        ASSERT_EQ(load_file(path, &loaded), 0);
        EXPECT_EQ(count("Old Document Format"), c.alerts);
        std::map<uint8_t, std::vector<int32_t>> got, was;
        collect(loaded, &got);
        collect(hdoc, &was);
        // The loops over a kind would pass without checking anything if the tree held no such
        // record, hence the test for empty before them.
        ASSERT_FALSE(got[RK_FRH].empty());
        // The writer sets 0x40 in every frame header whatever the mask, so the flag may be gone
        // only where step 0x10 ran.
        for (int32_t h : got[RK_FRH])
            EXPECT_EQ((vxt::gsh(h).sstat & 0x40) != 0, !(c.mask & 0x10));
        ASSERT_FALSE(got[RK_FTX].empty());
        for (int32_t h : got[RK_FTX])
            EXPECT_EQ(rec<FTX>(h).nil[0], (c.mask & 0x08) ? -1 : 0);
        ASSERT_FALSE(got[RK_RAF].empty());
        // With mask bit 0x01 the record was stored with 40 bytes and has to grow; without it, it
        // was stored at full size and has to stay so.
        for (int32_t h : got[RK_RAF]) {
            uint32_t size = 0;
            EXPECT_EQ(emm_size(h, &size), 0);
            EXPECT_EQ(size, sizeof(RAF));
        }
        for (int32_t h : got[RK_LDS])
            EXPECT_EQ((vxt::gsh(h).sstat & 0x80) != 0, (c.mask & 0x02) != 0);
        // Rulers without hyphenation parameters get the program's defaults: the texts come back
        // as they were saved.
        ASSERT_EQ(got[RK_TXT].size(), was[RK_TXT].size());
        // Both trees were walked in the same order, so equal indexes are the same text. A ruler
        // whose 16 bytes of parameters were not put back would show as a shorter record.
        for (size_t i = 0; i < got[RK_TXT].size(); ++i) {
            uint32_t a = 0, b = 0;
            emm_size(got[RK_TXT][i], &a);
            emm_size(was[RK_TXT][i], &b);
            EXPECT_EQ(a, b);
        }
        // An empty table: no colours, the four process planes.
        uint32_t planes = 0;
        EXPECT_TRUE(colours(loaded, &planes).empty());
        EXPECT_EQ(planes, 4u);
        EXPECT_EQ(dsm_odelete(loaded), 0);
        EXPECT_EQ(dsm_odelete(hdoc), 0);
    }
    int32_t hdoc = 0, loaded = 0;
    // Taken before the document is made, so that document has to be deleted before the counts are
    // compared; what then remains would come from the refused load.
    const int before = vxt::live_blocks();
    EXPECT_EQ(load_file(old_file(3, 0, {}, &hdoc), &loaded), DSM_ECONVERT);
    EXPECT_EQ(dsm_odelete(hdoc), 0);
    EXPECT_EQ(vxt::live_blocks(), before - 0);
}

TEST_F(OtherOrder, OldColoursBecomeColourEntries)
{
    const std::vector<v110::Colour> cols = {
        colour({0x08, 255, 0, 0}, 0x20, "Tint"),                          // t 0x80 of red
        colour({0, 10, 20, 30}, 0x40 | 0x10, "Pattern", {0xFF, 0, 0, 0}),  // full tint of black
        colour({0, 1, 2, 3}, 0x08, "None"),
        colour({0, 0, 255, 255}, 0x02, "Cyan"),
    };
    int32_t hdoc = 0, loaded = 0;
    ASSERT_EQ(load_file(old_file(11, 0x3F, cols, &hdoc), &loaded), 0);
    uint32_t planes = 0;
    const std::vector<Entry> got = colours(loaded, &planes);
    EXPECT_EQ(planes, 4u);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].name, "Tint");
    ASSERT_EQ(got[0].defs.size(), 1u);
    const CDS& t = got[0].defs[0];
    // A tint of 128 in 255 leaves 127 parts of white: red stays 255, and the two zeros become 255
    // - 128 = 127.
    EXPECT_EQ(std::vector<int>({t.rd.red, t.rd.green, t.rd.blue}), std::vector<int>({255, 127, 127}));
    EXPECT_EQ(t.system, 0u);
    EXPECT_EQ(std::vector<int>({t.cd.rgb.r, t.cd.rgb.g, t.cd.rgb.b}), std::vector<int>({255, 127, 127}));
    // A pattern colour has a second definition for its background, here black.
    ASSERT_EQ(got[1].defs.size(), 2u);
    EXPECT_EQ(got[1].fst.pattern, 0u);  // the table's pattern index
    EXPECT_EQ(std::vector<int>({got[1].defs[1].rd.red, got[1].defs[1].rd.green}), std::vector<int>({0, 0}));
    // Old flag bits move into the definition's header: 0x08 becomes 0x80 in sstat, and below 0x02
    // becomes 0x40 in gstat.
    EXPECT_EQ(got[2].defs[0].hd.sstat & 0x80, 0x80);
    EXPECT_EQ(got[3].defs[0].hd.gstat & 0x40, 0x40);
    EXPECT_EQ(got[3].name, "Cyan");
    EXPECT_EQ(dsm_odelete(loaded), 0);
    EXPECT_EQ(dsm_odelete(hdoc), 0);
}

TEST_F(OtherOrder, ColoursOfAnotherSystemNeedTheSeparationModule)
{
    // The first byte of the last array is the colour system, which comes back as 1 below; the
    // other tests leave it 0 and need no further module.
    const std::vector<v110::Colour> ihs = {colour({0, 200, 100, 50}, 0, "Hue", {}, {0x01, 0x80, 0x80, 0x7F})};
    int32_t hdoc = 0, loaded = 0;
    const std::string path = old_file(19, 0, ihs, &hdoc);
    // Taken after the document is made, so it includes that tree, and the failed load has to
    // return to exactly this count.
    const int before = vxt::live_blocks();
    EXPECT_LT(load_file(path, &loaded), 0);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(count("Color Separation Module Missing"), 1);
    EXPECT_EQ(vxt::live_blocks(), before);

    // The same file is loaded again, which shows that only the absent module caused the refusal.
    ASSERT_NE(load("separation.vxm", "xCOL"), 0);
    ASSERT_EQ(load_file(path, &loaded), 0);
    const std::vector<Entry> got = colours(loaded);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].defs[0].system, 1u);
    EXPECT_LT(got[0].defs[0].cd.ihs.h, 36000);
    EXPECT_EQ(dsm_odelete(loaded), 0);
    EXPECT_EQ(dsm_odelete(hdoc), 0);
}

TEST_F(OtherOrder, AColourTableOpensAsANewDocument)
{
    int32_t hdoc = 0, loaded = 0;
    const std::string path = (folder_ / "colours.vdk").string();
    // Only the 28-byte header of the saved file is used, so the document's content plays no part;
    // the table is the sole record.
    vxt::put_bytes(path, v110::colour_table(vxt::file_bytes(saved(&hdoc)),
                                            {colour({0x08, 255, 0, 0}, 0x20, "Tint"), colour({0, 9, 8, 7}, 0, "Plain")},
                                            0x01));
    ASSERT_EQ(load_file(path, &loaded), 0);
    // The file holds no document record, so the root and its page list must have been created
    // during loading.
    EXPECT_EQ(vxt::gsh(loaded).type, RK_DOC);
    EXPECT_NE(rec<DOC>(loaded).lpglst, 0);
    uint32_t planes = 0;
    const std::vector<Entry> got = colours(loaded, &planes);
    EXPECT_EQ(planes, 4u);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].defs[0].rd.green, 127);
    EXPECT_EQ(got[1].name, "Plain");
    EXPECT_EQ(dsm_odelete(loaded), 0);
    EXPECT_EQ(dsm_odelete(hdoc), 0);
}

// The kernel brings the file to this machine's order first (function 2), then to this version
// (function 1).
TEST_F(OtherOrder, AnOldDocumentOfTheOtherOrderLoads)
{
    int32_t hdoc = 0, loaded = 0;
    // The file is made old first and then turned, the reverse of the order in which loading undoes
    // it. From the version bytes to_big_endian knows to treat kind 13 as the old colour table.
    const std::string old = vxt::file_bytes(old_file(19, 0, {colour({0, 1, 2, 3}, 0, "Mine")}, &hdoc));
    bool ok = true;
    const std::string path = (folder_ / "oldbig.vdk").string();
    vxt::put_bytes(path, bigendian::to_big_endian(old, &ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(load_file(path, &loaded), 0);
    const std::vector<Entry> got = colours(loaded);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "Mine");
    EXPECT_EQ(got[0].defs[0].rd.blue, 3);
    EXPECT_EQ(dsm_odelete(loaded), 0);
    EXPECT_EQ(dsm_odelete(hdoc), 0);
}

// Damaged old files: refused, nothing kept, nothing freed twice.
TEST_F(OtherOrder, DamagedOldFilesAreRefused)
{
    struct Case {
        const char* what;
        int rev;
        uint32_t mask;
        std::function<void(std::string&)> damage;
    };
    // Finds the first record of a kind. The size table starts at 28 and ends with a zero, and the
    // bodies follow in the same order: with two records the table fills 28 to 43, the zero 44 to
    // 47, and the bodies start at 48. The cases add to the result unchecked, so they must name a
    // kind that the file holds.
    auto record = [](std::string& f, uint8_t kind) -> size_t {
        size_t at = 28, n = 0;
        std::vector<uint32_t> sizes;
        for (; v110::le32(f, at); at += 8, ++n)
            sizes.push_back(v110::le32(f, at + 4));
        at += 4;
        for (uint32_t s : sizes) {
            if (s && uint8_t(f[at]) == kind)
                return at;
            at += s;
        }
        return std::string::npos;
    };
    // Offsets are from the start of a record. In the colour table 12 is the colour count and 20 +
    // 32 the first entry's name offset. Revision 4 stores the document 8 bytes shorter, so calling
    // it 5 makes it too short. The raster-area case needs no damage, since the mask already
    // shortens a record that revision 13 stores in full. In the text, 28 + 8 is where the stream
    // starts behind one style, and 2 more is the high byte of a ruler code's length.
    const Case cases[] = {
        {"cut short", 4, 0x3F, [](std::string& f) { f.resize(f.size() - 7); }},
        {"document too short for its revision", 4, 0x3F, [&](std::string& f) { f[record(f, RK_DOC) + 1] = 5; }},
        {"more colours than the table holds", 4, 0x3F, [&](std::string& f) { v110::put32(f, record(f, 13) + 12, 1000); }},
        {"a colour name outside the table", 19, 0, [&](std::string& f) { v110::put32(f, record(f, 13) + 20 + 32, 1 << 20); }},
        {"a raster area of the old size at a revision that keeps it", 13, 0x3F, [](std::string&) {}},
        {"a text stream that breaks off", 4, 0x3F, [&](std::string& f) { f[record(f, RK_TXT) + 28 + 8 + 2] = char(0x7F); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t hdoc = 0, loaded = 0;
        std::string f = vxt::file_bytes(old_file(c.rev, c.mask, {colour({0, 1, 2, 3}, 0, "A")}, &hdoc));
        c.damage(f);
        const std::string path = (folder_ / "bad.vdk").string();
        vxt::put_bytes(path, f);
        const int before = vxt::live_blocks();
        const int32_t r = load_file(path, &loaded);
        // Another error code, such as the one for a missing converter, would mean that the file
        // was refused for a different reason than its damage.
        EXPECT_TRUE(r == DSM_EFORMAT || r == FIM_EEOF) << r;
        EXPECT_EQ(loaded, 0);
        // A higher count means that a block was left behind, a lower one that a block belonging to
        // something else was freed.
        EXPECT_EQ(vxt::live_blocks(), before);
        EXPECT_EQ(dsm_odelete(hdoc), 0);
    }
}

}  // namespace
