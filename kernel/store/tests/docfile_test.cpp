// Document files: a document saved and loaded back whole, its fonts found again in the font path,
// beside the document or in the system folder, font names that try to name other places, the
// font dialog of an interactive load, and damaged files refused without leaving blocks behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../output/charout.h"
#include "../../output/tests/memraster.h"
#include "defaults.h"
#include "treecmp.h"
#include "vxk/chain.h"
#include "vxk/date.h"
#include "vxk/docfile.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/format.h"
#include "vxk/pageout.h"
#include "vxk/params.h"
#include "vxk/text.h"
#include "vxtest/support.h"
#include "vxwin/testing.h"

namespace fs = std::filesystem;

namespace {

using namespace vxt;

const std::string kFixtureFont = std::string(VX_TEST_DATA_DIR) + "/../../../text/tests/data/fixture.ttf";
const char* const kFonts[] = {"VXFIXA.TTF", "VXFIXB.TTF"};
constexpr uint16_t kFontNameFlags = 0x600;

std::vector<std::string> fna_names(int32_t hfna)
{
    const std::string b = bytes_of(hfna);
    const uint32_t n = get_u32(b, 8);
    std::vector<std::string> v;
    size_t at = sizeof(FNA) + 6 * n;
    for (uint32_t i = 0; i < n && at < b.size(); ++i) {
        v.emplace_back(b.c_str() + at);
        at += v.back().size() + 1;
    }
    return v;
}

class DocFiles : public DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        dir_ = vxtest::scratch_root() / "docfiles";
        fs::remove_all(dir_);
        for (const char* sub : {"fonts", "docs", "other"})
            fs::create_directories(dir_ / sub);
        sysdir_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / "velmora" / "windows" / "system";
        fs::create_directories(sysdir_);
        std::snprintf(set_spb()->paths[FT_FONT], FIM_PATHLEN, "%s", (dir_ / "fonts").c_str());
        set_mmpb()->flags &= ~MMPB_AUTOBACKUP;
        // The program's fonts are the two files of the font path, so that documents use them.
        mm()->hfntlst = make(RK_GSL, RK_FNT);
        mm()->hfnalst = make(RK_FNA);
        for (const char* name : kFonts) {
            fs::copy_file(kFixtureFont, dir_ / "fonts" / name);
            char path[FIM_PATHLEN];
            std::snprintf(path, sizeof path, "%s", (dir_ / "fonts" / name).c_str());
            int32_t h = 0;
            ASSERT_EQ(fnt_load(path, 2, &h, nullptr), 0) << path;
            link(h, mm()->hfntlst);
            ASSERT_EQ(dsm_fnains(mm()->hfnalst, h, kFontNameFlags, name), 0);
        }
    }
    void TearDown() override
    {
        vxwin_set_dialog_hook(nullptr, nullptr);
        for (const char* name : kFonts)
            fs::remove(sysdir_ / name);
        fs::remove_all(dir_);
        DefaultsTest::TearDown();
    }

    // The program's font lists forgotten: a load must find each font file again.
    void forget_program_fonts()
    {
        mm()->hfntlst = make(RK_GSL, RK_FNT);
        mm()->hfnalst = make(RK_FNA);
    }

    struct Built {
        int32_t hdoc;
        int32_t chain[2];
    };

    // A document of three pages: a chain of two text frames, a picture, a line, a raster area and
    // a group frame, with a colour of its own and the styles its texts made.
    Built build()
    {
        NEWCOL c{};
        c.fg.rd = rdef(0, 10, 20, 30);
        RDEF r{};
        EXPECT_EQ(dom_colfind(&c, "Sea", 0, &r), 0);
        int32_t hdoc = 0;
        EXPECT_EQ(dom_crdoc(&hdoc, nullptr), 0);
        const DOC d = read_rec<DOC>(hdoc);
        std::vector<int32_t> subs{first_sub(Doc::list(d.lpglst)[0])};
        for (int i = 0; i < 2; ++i) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, Doc::list(d.mpglst).back(), 0, nullptr, nullptr), 0);
            link(p, d.lpglst);
            subs.push_back(first_sub(p));
        }
        const struct {
            int16_t ftype;
            int page;
        } frames[] = {{0, 0}, {0, 1}, {1, 0}, {3, 1}, {4, 2}, {6, 2}};
        std::vector<int32_t> made;
        for (const auto& f : frames) {
            mm()->ftype = f.ftype;
            int32_t h = 0;
            EXPECT_EQ(dom_crframe(&h, 1000 * int32_t(made.size()), 500, 20000, 30000, nullptr), 0);
            link(h, subs[size_t(f.page)]);
            made.push_back(h);
        }
        EXPECT_EQ(pip_link(made[0], made[1], PIP_BEHIND), 0);
        // Shared with the program's lists: the style the texts made, and the document's colour.
        for (int32_t h : elements(mm()->hstylst))
            link(h, d.stylst);
        for (int32_t h : elements(d.fstlst))
            link(h, mm()->hfstlst);
        edit<DOC>(hdoc, [](DOC& x) { x.hd.sstat |= 0x20; });
        return {hdoc, {made[0], made[1]}};
    }

    std::string at(const char* sub, const char* name) const { return (dir_ / sub / name).string(); }

    int32_t save(int32_t hdoc, const std::string& path)
    {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        return dem_save(buf, FT_DOCUMENT, hdoc, nullptr);
    }

    // Loads path; *pname receives what the loader left in the name buffer.
    int32_t load(const std::string& path, int32_t* phdoc, uint16_t flags = 0, std::string* pname = nullptr,
                 int16_t dtype = FT_DOCUMENT)
    {
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        const int32_t r = dem_load(buf, dtype, flags, phdoc, nullptr);
        if (pname)
            *pname = buf;
        return r;
    }

    static void rename_fonts(int32_t hdoc, const std::vector<std::string>& names)
    {
        const int32_t hfna = read_rec<DOC>(hdoc).fnamlst;
        const std::vector<int32_t> fonts = elements(read_rec<DOC>(hdoc).fntlst);
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(dsm_fnaremove(hfna, fonts[i]), 0);
            ASSERT_EQ(dsm_fnains(hfna, fonts[i], kFontNameFlags, names[i].c_str()), 0);
        }
    }

    // A saved document whose second font has since moved to kept.ttf; the document's path.
    std::string saved_with_a_font_moved()
    {
        const std::string path = at("docs", "report.vdk");
        EXPECT_EQ(save(build().hdoc, path), 0);
        forget_program_fonts();
        fs::rename(dir_ / "fonts" / kFonts[1], dir_ / "kept.ttf");
        return path;
    }

    fs::path dir_, sysdir_;
};

TEST_F(DocFiles, SavedDocumentLoadsBackFieldByField)
{
    const Built built = build();
    const int32_t hdoc = built.hdoc;
    const std::string path = at("docs", "report.vdk");
    ASSERT_EQ(save(hdoc, path), 0);
    const DOC saved = read_rec<DOC>(hdoc);
    EXPECT_EQ(saved.hd.sstat & 0x20, 0) << "saved to a file";
    EXPECT_EQ(saved.hd.stype, 1);
    VEL_DATE today{};
    dat_sdate(&today);
    EXPECT_EQ(std::memcmp(&saved.mdate, &today, sizeof today), 0);

    forget_program_fonts();
    int32_t loaded = 0;
    ASSERT_EQ(load(path, &loaded), 0);
    ASSERT_NE(loaded, 0);
    Compare c({RK_FNT}, false);
    EXPECT_TRUE(c.same(hdoc, loaded));

    EXPECT_GT(c.objects(), 30u);

    // The fonts were loaded anew from their files, in their order, under their names.
    const DOC d = read_rec<DOC>(loaded);
    const std::vector<int32_t> fonts = elements(d.fntlst);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fna_names(d.fnamlst), (std::vector<std::string>{kFonts[0], kFonts[1]}));
    for (size_t i = 0; i < fonts.size(); ++i) {
        char face[64] = {};
        EXPECT_EQ(font_name(fonts[i], face, sizeof face), 0);
        EXPECT_STREQ(face, "Velmora Fixture");
        EXPECT_FALSE(same(fonts[i], elements(saved.fntlst)[i])) << "a font of its own";
    }
    // Objects shared with the program's lists keep only their owners inside the document: the
    // colour has its list alone again, the style keeps its texts beside its list.
    const int32_t colour = elements(d.fstlst).at(0), style = elements(d.stylst).at(0);
    EXPECT_TRUE(same(gsh(colour).own, d.fstlst));
    EXPECT_EQ(owners(colour).size(), 1u);
    EXPECT_EQ(gsh(gsh(style).own).type, RK_SBL);
    EXPECT_EQ(owners(style).size(), owners(elements(saved.stylst).at(0)).size() - 1);
    // The loaded chain joins the copies of its two frames.
    int32_t next = 0;
    ASSERT_EQ(pip_next(c.copy_of(built.chain[0]), &next, nullptr), 0);
    EXPECT_TRUE(same(next, c.copy_of(built.chain[1])));

    // Outside a load no font-name list is being filled.
    int32_t hfna = -1;
    EXPECT_EQ(dem_load(nullptr, 0, 0, &hfna, nullptr), 0);
    EXPECT_EQ(hfna, 0);
}

// A chain's set lines go into the file as they are; the loaded chain set again from its text gives
// the same records byte for byte.
TEST_F(DocFiles, SavedChainSetsAgainToTheSameLines)
{
    const Built built = build();
    // Frames of 60 x 15 mm: the text fills the first and flows on into the second.
    for (int32_t f : built.chain)
        edit<FRH>(f, [](FRH& r) {
            r.width = 600000;
            r.height = 150000;
        });
    std::string body;
    for (int i = 0; i < 6; ++i)
        body += "Lorem ipsum dolor sit amet, consectetur adipiscing elit" + std::string(1, char(CC_PARA));
    const int32_t htxt = read_rec<FTX>(data_of(built.chain[0])).text;
    uint32_t size = 0, off = 0;
    ASSERT_EQ(txt_info(htxt, &size, &off), 0);
    ASSERT_GE(emm_ins(htxt, off + size, uint32_t(body.size()), nullptr), 0);
    ASSERT_EQ(emm_put(htxt, off + size, uint32_t(body.size()), body.data()), 0);
    ASSERT_GE(tfm_format(nullptr, built.chain[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    // The records behind their store header, whose owner handle is the file's own.
    auto lines = [](int32_t f) { return bytes_of(read_rec<FTX>(data_of(f)).lds).substr(sizeof(GSH)); };
    const std::string set[2] = {lines(built.chain[0]), lines(built.chain[1])};
    for (const std::string& b : set)
        ASSERT_GT(b.size(), sizeof(LDS) - sizeof(GSH) + sizeof(LDSD)) << "both frames hold lines";

    const std::string path = at("docs", "report.vdk");
    ASSERT_EQ(save(built.hdoc, path), 0);
    forget_program_fonts();
    int32_t loaded = 0;
    ASSERT_EQ(load(path, &loaded), 0);
    Compare c({RK_FNT}, false);
    ASSERT_TRUE(c.same(built.hdoc, loaded));
    const int32_t copies[2] = {c.copy_of(built.chain[0]), c.copy_of(built.chain[1])};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lines(copies[i]), set[i]) << "frame " << i << " as loaded";
    // Set in the loaded document's fonts, as when it is the current one.
    mm()->hfntlst = read_rec<DOC>(loaded).fntlst;
    ASSERT_GE(tfm_format(nullptr, copies[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lines(copies[i]), set[i]) << "frame " << i << " set again";
}

TEST_F(DocFiles, FontsAreFoundInTheirThreeFolders)
{
    const int32_t hdoc = build().hdoc;
    const std::string path = at("docs", "report.vdk");
    ASSERT_EQ(save(hdoc, path), 0);
    forget_program_fonts();
    const int before = live_blocks();
    struct Case {
        const char* where;  // the folder holding VXFIXB.TTF: "fonts", "docs", "system" or none
        int32_t result;
    };
    const Case cases[] = {
        {"fonts", 0},
        {"docs", 0},
        {"system", 0},
        {"other", DEM_EFONT},
        {nullptr, DEM_EFONT},
    };
    const fs::path kept = dir_ / "kept.ttf";
    fs::rename(dir_ / "fonts" / kFonts[1], kept);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where ? k.where : "nowhere");
        const fs::path place = !k.where ? fs::path() : std::string(k.where) == "system" ? sysdir_ / kFonts[1]
                                                                                         : dir_ / k.where / kFonts[1];
        if (k.where)
            fs::copy_file(kept, place);
        int32_t loaded = -1;
        std::string name;
        EXPECT_EQ(load(path, &loaded, 0, &name), k.result);
        if (k.result == 0) {
            EXPECT_EQ(elements(read_rec<DOC>(loaded).fntlst).size(), 2u);
            EXPECT_EQ(dsm_odelete(loaded), 0);
        } else {
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(name, kFonts[1]) << "the missing font's name for the report";
            EXPECT_EQ(live_blocks(), before) << "no half document";
        }
        if (k.where)
            fs::remove(place);
    }
}

// A font name that carries a folder or climbs out of one is not followed, though a file lies where
// it points.
TEST_F(DocFiles, FontNamesWithPathsAreNotFollowed)
{
    const std::string elsewhere = (dir_ / "other" / "VXFIXC.TTF").string();
    fs::copy_file(kFixtureFont, elsewhere);
    fs::create_directories(dir_ / "docs" / "sub");
    fs::copy_file(kFixtureFont, dir_ / "docs" / "sub" / "VXFIXA.TTF");
    const std::string names[] = {"../other/VXFIXC.TTF", "..\\other\\VXFIXC.TTF", "sub/VXFIXA.TTF", "..", elsewhere};
    const int32_t hdoc = build().hdoc;
    forget_program_fonts();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        rename_fonts(hdoc, {name});
        const std::string path = at("docs", "report.vdk");
        ASSERT_EQ(save(hdoc, path), 0);
        int32_t loaded = -1;
        std::string left;
        EXPECT_EQ(load(path, &loaded, 0, &left), DEM_EFONT);
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(left, name);
    }
}

// Interactive: the dialog names the missing font; "Try Again" after the file was put back loads
// it, "Abort Load" ends the load.
TEST_F(DocFiles, FontDialogRetriesOrAborts)
{
    const std::string path = saved_with_a_font_moved();
    const fs::path font = dir_ / "fonts" / kFonts[1], kept = dir_ / "kept.ttf";

    struct Run {
        int button;
        fs::path from, to;
        std::vector<std::string> shown;
    };
    auto hook = [](void* ctx, const VxDialogInfo* info) {
        auto* run = static_cast<Run*>(ctx);
        if (info->kind != VX_DIALOG_BOX)
            return;
        char text[FIM_PATHLEN] = {};
        GetDlgItemTextA(info->hwnd, 2, text, sizeof text);
        run->shown.push_back(std::string(info->caption ? info->caption : "") + ": " + text);
        if (!run->from.empty() && run->shown.size() == 1)
            fs::copy_file(run->from, run->to);
        vxwin_dialog_press(info->hwnd, run->button);
    };

    Run retry{4, kept, font, {}};
    vxwin_set_dialog_hook(hook, &retry);
    int32_t loaded = 0;
    EXPECT_EQ(load(path, &loaded, 1), 0);
    EXPECT_EQ(retry.shown, (std::vector<std::string>{std::string("Font Loading Error: ") + kFonts[1]}));
    EXPECT_EQ(fna_names(read_rec<DOC>(loaded).fnamlst), (std::vector<std::string>{kFonts[0], kFonts[1]}));
    EXPECT_EQ(dsm_odelete(loaded), 0);

    fs::remove(font);
    const int before = live_blocks();
    Run abort{6, {}, {}, {}};
    vxwin_set_dialog_hook(hook, &abort);
    loaded = -1;
    std::string name;
    EXPECT_EQ(load(path, &loaded, 1, &name), DEM_EFONT);
    EXPECT_EQ(abort.shown.size(), 1u);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(name, path) << "an interactive load reports nothing in the buffer";
    EXPECT_EQ(live_blocks(), before);
}

TEST_F(DocFiles, FontDialogTakesAnAlternateFont)
{
    const std::string path = saved_with_a_font_moved();
    const fs::path kept = dir_ / "kept.ttf";

    // "Alternate Font", then the file selector answered with the kept file.
    struct Run {
        std::string pick;
        std::vector<std::string> shown;
    } run{kept.string(), {}};
    auto hook = [](void* ctx, const VxDialogInfo* info) {
        auto* r = static_cast<Run*>(ctx);
        r->shown.push_back(info->caption ? info->caption : "");
        if (info->template_name && !IS_INTRESOURCE(info->template_name) &&
            std::string(info->template_name) == "FileSelector2") {
            SetDlgItemTextA(info->hwnd, 101, r->pick.c_str());
            vxwin_dialog_press(info->hwnd, IDOK);
            vxwin_dialog_press(info->hwnd, IDCANCEL);
            return;
        }
        vxwin_dialog_press(info->hwnd, r->shown.size() == 1 ? 5 : 6);
    };
    vxwin_set_dialog_hook(hook, &run);
    int32_t loaded = 0;
    EXPECT_EQ(load(path, &loaded, 1), 0) << testing::PrintToString(run.shown);
    ASSERT_GE(run.shown.size(), 2u);
    EXPECT_EQ(run.shown[0], "Font Loading Error");
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(run.shown[1], "Choose Replacement Font");
    EXPECT_EQ(fna_names(read_rec<DOC>(loaded).fnamlst), (std::vector<std::string>{kFonts[0], "kept.ttf"}))
        << "the chosen file stands in for the missing font";
    EXPECT_EQ(dsm_odelete(loaded), 0);
}

TEST_F(DocFiles, DamagedOrForeignFilesLeaveNothingBehind)
{
    const int32_t hdoc = build().hdoc;
    const std::string path = at("docs", "report.vdk");
    ASSERT_EQ(save(hdoc, path), 0);
    const std::string good = file_bytes(path);
    forget_program_fonts();
    const int before = live_blocks();

    auto with = [&](auto change) { return changed(good, change); };
    struct Case {
        const char* what;
        std::string bytes;
        int16_t dtype;
        int32_t result;
    };
    const Case cases[] = {
        // A document cut short is damaged, not of another format.
        {"header only", good.substr(0, 28), FT_DOCUMENT, FIM_EEOF},
        {"cut in the table", good.substr(0, 40), FT_DOCUMENT, FIM_EEOF},
        {"cut in the bodies", good.substr(0, good.size() / 2), FT_DOCUMENT, FIM_EEOF},
        {"cut inside the header", good.substr(0, 20), FT_DOCUMENT, FIM_EEOF},
        {"too short to say what it is", good.substr(0, 10), FT_DOCUMENT, DSM_EFORMAT},
        {"a document as a colour table", good, FT_COLORTABLE, DSM_EFORMAT},
        {"another type's tag", with([](std::string& b) { b.replace(12, 4, " VCL"); }), FT_DOCUMENT, DSM_EFORMAT},
        {"an older version", with([](std::string& b) { b[17] = 0x10; }), FT_DOCUMENT, DSM_ECONVERT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_bytes(path, k.bytes);
        int32_t loaded = -1;
        EXPECT_EQ(load(path, &loaded, 0, nullptr, k.dtype), k.result);
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(live_blocks(), before);
    }
    // A tag written with a NUL for its blank still reads as a document.
    put_bytes(path, with([](std::string& b) { b[12] = 0; }));
    int32_t loaded = 0;
    EXPECT_EQ(load(path, &loaded), 0);
    EXPECT_NE(loaded, 0);
}

// A list that nothing in the file names goes with the load: the deleted document leaves nothing
// behind, and neither does a load that fails late, in the font step.
TEST_F(DocFiles, ObjectsNothingReachesAreFreed)
{
    const std::string path = at("docs", "report.vdk");
    ASSERT_EQ(save(build().hdoc, path), 0);
    const int32_t list = make(RK_GSL, RK_FNT);
    put_bytes(path, with_unreached(file_bytes(path), bytes_of(list)));
    emm_rel(list);
    forget_program_fonts();
    int32_t loaded = 0;
    ASSERT_EQ(load(path, &loaded), 0);  // the fonts join the program's lists here
    EXPECT_EQ(dsm_odelete(loaded), 0);
    const int before = live_blocks();
    ASSERT_EQ(load(path, &loaded), 0);
    EXPECT_EQ(dsm_odelete(loaded), 0);
    EXPECT_EQ(live_blocks(), before);
    fs::remove(dir_ / "fonts" / kFonts[1]);
    loaded = -1;
    EXPECT_EQ(load(path, &loaded), DEM_EFONT);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(live_blocks(), before);
}

// The sample document with its chain's links damaged as a file may hold them: a link naming no
// object of the file, or an object that is no frame of the chain, and a chain closed into a ring.
// The load makes the links agree: a one-sided link is cut on both sides and each part keeps a text
// of its own (the second part what it showed), a ring is opened; then the texts set, and the page
// draws with text in both frames.
TEST_F(DocFiles, DamagedChainLinksAreMadeToAgree)
{
    const std::string sample = file_bytes(std::string(VX_TEST_DATA_DIR) + "/../../../../app/res/SAMPLE.VDK");
    fs::copy_file(kFixtureFont, dir_ / "fonts" / "ARIAL.TTF");
    // The places of the two frames' text-frame data in the file, and the frames' stored handles.
    size_t body = 28;
    while (get_u32(sample, body))
        body += 8;
    body += 4;
    std::vector<size_t> ftx;
    for (size_t i = 28; get_u32(sample, i); i += 8) {
        if (get_u32(sample, i + 4) && sample[body] == char(RK_FTX))
            ftx.push_back(body);
        body += get_u32(sample, i + 4);
    }
    ASSERT_EQ(ftx.size(), 2u);
    const uint32_t first = get_u32(sample, ftx[1] + offsetof(FTX, pipe_ffrom));
    const uint32_t second = get_u32(sample, ftx[0] + offsetof(FTX, pipe_fto));
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    const uint32_t root = get_u32(sample, 28);
    auto link_at = [&](int frame, size_t field) { return ftx[size_t(frame)] + field; };

    struct Case {
        const char* what;
        std::vector<std::pair<size_t, uint32_t>> fields;  // file offset, value
        bool ring;
    };
    const Case cases[] = {
        {"next names no object", {{link_at(0, offsetof(FTX, pipe_fto)), 0x7FFFFFF3}}, false},
        {"previous names no object", {{link_at(1, offsetof(FTX, pipe_ffrom)), 0x7FFFFFF3}}, false},
        {"next names the document", {{link_at(0, offsetof(FTX, pipe_fto)), root}}, false},
        {"previous names no frame of the chain", {{link_at(1, offsetof(FTX, pipe_ffrom)), second}}, false},
        {"a ring", {{link_at(0, offsetof(FTX, pipe_ffrom)), second}, {link_at(1, offsetof(FTX, pipe_fto)), first}}, true},
    };
    std::vector<uint8_t> mem;
    ofx::start_scratch(mem, 65536);
    set_pmpb()->pscale = 0;
    ASSERT_EQ(ras_update(), 0);
    pgo_chinit();
    set_mmpb()->visible = 0x20FF;
    const std::string path = at("docs", "SAMPLE.VDK");
    struct Loaded {
        int32_t hdoc = 0, page = 0;
        std::vector<int32_t> frames;
    };
    auto load_bytes = [&](const std::string& bytes, Loaded* l) {
        put_bytes(path, bytes);
        ASSERT_EQ(load(path, &l->hdoc), 0);
        l->page = elements(read_rec<DOC>(l->hdoc).lpglst).at(0);
        for (int32_t f : inline_list(first_sub(l->page))) {
            int32_t data = 0;
            if (dom_frdata(f, &data) == 0 && data && gsh(data).type == RK_FTX)
                l->frames.push_back(f);
        }
        ASSERT_EQ(l->frames.size(), 2u);
    };
    // The sample itself loads with its chain as it was.
    Loaded clean;
    load_bytes(sample, &clean);
    uint32_t whole = 0;
    {
        const FTX a = read_rec<FTX>(data_of(clean.frames[0])), b = read_rec<FTX>(data_of(clean.frames[1]));
        EXPECT_TRUE(same(a.pipe_fto, clean.frames[1]));
        EXPECT_TRUE(same(b.pipe_ffrom, clean.frames[0]));
        EXPECT_TRUE(same(a.text, b.text));
        ASSERT_EQ(txt_info(a.text, &whole, nullptr), 0);
        EXPECT_EQ(dsm_odelete(clean.hdoc), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = sample;
        for (const auto& [off, v] : c.fields)
            set_u32(bytes, off, v);
        Loaded l;
        load_bytes(bytes, &l);
        if (HasFatalFailure())
            return;
        const int32_t hdoc = l.hdoc, page = l.page;
        const std::vector<int32_t>& frames = l.frames;
        const FTX a = read_rec<FTX>(data_of(frames[0])), b = read_rec<FTX>(data_of(frames[1]));
        if (c.ring) {
            // Opened in front of one of the two: a chain of both, sharing its text.
            EXPECT_EQ((a.pipe_ffrom == 0) + (b.pipe_ffrom == 0), 1);
            EXPECT_TRUE(a.pipe_ffrom ? same(a.pipe_ffrom, frames[1]) && same(b.pipe_fto, frames[0])
                                     : same(a.pipe_fto, frames[1]) && same(b.pipe_ffrom, frames[0]));
            EXPECT_TRUE(same(a.text, b.text));
        } else {
            for (const FTX& x : {a, b}) {
                EXPECT_EQ(x.pipe_ffrom, 0);
                EXPECT_EQ(x.pipe_fto, 0);
            }
            // The first frame keeps the whole text; the second a copy of what it showed.
            EXPECT_FALSE(same(a.text, b.text));
            uint32_t kept = 0, rest = 0;
            ASSERT_EQ(txt_info(a.text, &kept, nullptr), 0);
            ASSERT_EQ(txt_info(b.text, &rest, nullptr), 0);
            EXPECT_EQ(kept, whole);
            EXPECT_LT(rest, whole);
            EXPECT_GT(rest, whole / 4);
        }
        ASSERT_EQ(docfix(hdoc, 1), 0);
        ofx::Raster r(248, 351, 30000);
        CLR clip{0, 0, r.o.width, r.o.height};
        POPB pp{&r.o, &clip, hdoc, page, 0, 0, 0, set_mmpb()->visible, 0, nullptr, 0};
        ASSERT_EQ(pgo_draw(&pp), 0);
        for (int32_t f : frames) {
            const FRH fr = frame(f);
            auto px = [](int64_t v) { return int(v * 30 / 254000); };
            const CLR ink = r.ink_box(px(fr.xpos), px(fr.ypos), px(fr.xpos + fr.width), px(fr.ypos + fr.height));
            EXPECT_GT(ink.w, 0u) << "text in the frame at " << fr.xpos;
        }
        EXPECT_EQ(dsm_odelete(hdoc), 0);
    }
    ofx::end_scratch();
}

TEST_F(DocFiles, FailedSaveKeepsTheUnsavedMark)
{
    const int32_t hdoc = build().hdoc;
    EXPECT_LT(save(hdoc, at("missing", "report.vdk")), 0);
    EXPECT_EQ(read_rec<DOC>(hdoc).hd.sstat & 0x20, 0x20);
    EXPECT_EQ(save(hdoc, at("docs", "report.vdk")), 0);
    EXPECT_EQ(read_rec<DOC>(hdoc).hd.sstat & 0x20, 0);
    // A type without an identification text writes nothing.
    char buf[FIM_PATHLEN];
    std::snprintf(buf, sizeof buf, "%s", at("docs", "x.vdk").c_str());
    EXPECT_EQ(dem_save(buf, 99, hdoc, nullptr), DSM_EFORMAT);
    EXPECT_FALSE(fs::exists(buf));
}

}  // namespace
