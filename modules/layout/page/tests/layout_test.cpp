// "Page Layout Settings" of the staged page module: where the marks and the print window are kept,
// layout files loaded and saved, and the marks drawn by the printer's marks from what it stored.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "laymarks.h"
#include "output/tests/memraster.h"
#include "pagedesk.h"
#include "pageres.h"
#include "vxk/frames.h"
#include "vxk/printer.h"
#include "vxtest/support.h"

namespace {

using pagetest::PageModule;

constexpr int kFsEdit = 101;  // the file selector's name field
constexpr uint32_t kVel = vx_fourcc("_VEL");

class Layout : public PageModule {
protected:
    // "Page Layout Settings" run with the steps for it and the dialogs it opens.
    void settings(std::vector<Step> steps)
    {
        answer(std::move(steps));
        EXPECT_EQ(xmd_xfunc(int32_t(pagetest::kPage), 1, nullptr), 0);
        answered();
    }
    static void send(HWND d, int id, int code = BN_CLICKED)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(d, id)));
    }
    // The file selector answered with a path.
    static Step file(const std::string& path)
    {
        return [path](HWND d) {
            SetDlgItemTextA(d, kFsEdit, path.c_str());
            vxwin_dialog_press(d, IDOK);
        };
    }
    static Step press(int id)
    {
        return [id](HWND d) { vxwin_dialog_press(d, id); };
    }

    // The document's '_VEL' module data, 0 when it has none.
    static int32_t vel(int32_t hdoc)
    {
        const DOC d = vxt::read_rec<DOC>(hdoc);
        int32_t idx = -1;
        XSD x{};
        return fre_xmd(d.dxmdlst, 0, int32_t(kVel), &idx, &x) >= 0 ? x.hxmd : 0;
    }
    static std::vector<uint8_t> bytes(int32_t h)
    {
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<uint8_t> b(size);
        EXPECT_EQ(emm_get(h, 0, size, b.data()), 0);
        return b;
    }
    static std::vector<LAYITEM> defaults()
    {
        int32_t h = 0;
        EXPECT_EQ(prn_deflay(&h), 0);
        std::vector<LAYITEM> items(8);
        EXPECT_EQ(emm_get(h, 0, 8 * sizeof(LAYITEM), items.data()), 0);
        emm_rel(h);
        return items;
    }
    // The list the document keeps.
    static std::vector<LAYITEM> kept(int32_t hdoc)
    {
        const std::vector<uint8_t> b = bytes(vel(hdoc));
        std::vector<LAYITEM> items;
        EXPECT_EQ(lay_parse(b.data(), b.size(), LAY_XMDHEAD - LAY_FILEHEAD, &items), 0);
        return items;
    }
    static void write(const std::filesystem::path& p, const std::vector<uint8_t>& b)
    {
        vxtest::write_file(p, std::string(b.begin(), b.end()));
    }
    static std::vector<uint8_t> read(const std::filesystem::path& p)
    {
        const std::string s = vxtest::read_file(p);
        return std::vector<uint8_t>(s.begin(), s.end());
    }

    // Free marks in the 10 mm band around an A4 page: a label above the page, a colour bar left of
    // it, a registration mark below it, a crop mark above it.
    static std::vector<LAYITEM> free_marks()
    {
        std::vector<LAYITEM> m(4);
        m[0] = LAYITEM{LAY_LABEL, 1000000, -50000, 0, 0, "Proof"};
        m[1] = LAYITEM{LAY_BAR, -80000, 1500000, 1, 0, ""};
        m[2] = LAYITEM{LAY_REG, 1000000, 3020000, 4, 3, ""};
        m[3] = LAYITEM{LAY_CROP, 500000, -50000, 4, 0, ""};
        return m;
    }
    // The default marks as the editor keeps them: the same kinds, placements and styles, moved to
    // the spots of their placements.
    static bool defaults_placed(const std::vector<LAYITEM>& items)
    {
        const std::vector<LAYITEM> d = defaults();
        if (items.size() != d.size())
            return false;
        for (size_t i = 0; i < d.size(); ++i)
            if (items[i].type != d[i].type || items[i].flags != d[i].flags || items[i].crop != d[i].crop)
                return false;
        return true;
    }
    std::filesystem::path dir = vxtest::scratch_root() / "layout";
};

bool same(const std::vector<LAYITEM>& a, const std::vector<LAYITEM>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(LAYITEM)) == 0;
}

// Without marks of its own the document shows the default eight; OK keeps them with the document,
// where the printer's marks find them.
TEST_F(Layout, OkKeepsTheDefaultMarksWithTheDocumentForPrinting)
{
    const int32_t hdoc = open_doc();
    ASSERT_EQ(vel(hdoc), 0);
    settings({[](HWND d) {
        EXPECT_EQ(caption(d), "Page Layout Settings");
        EXPECT_NE(GetDlgItem(d, IDC_LAY_EDITOR), nullptr);
        vxwin_dialog_press(d, IDOK);
    }});
    const int32_t hx = vel(hdoc);
    ASSERT_NE(hx, 0);
    const std::vector<uint8_t> b = bytes(hx);
    ASSERT_EQ(b.size(), 2280u);
    const XMD x = vxt::read_rec<XMD>(hx);
    EXPECT_EQ(x.ctype, 2);
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 36), "LPVF");
    EXPECT_TRUE(defaults_placed(kept(hdoc)));
    EXPECT_NE(set_mmpb()->hlay, 0);

    // The printer's marks draw these: more ink than from an empty list in the same place.
    int32_t hpage = 0, hfplo = 0;
    ASSERT_EQ(pgm_ghpgh(0, hdoc, 0, &hpage, nullptr), 0);
    ASSERT_EQ(pgm_hplo(hpage, &hfplo, nullptr), 0);
    const DOC d = vxt::read_rec<DOC>(hdoc);
    auto ink = [&] {
        ofx::Raster r(160, 200, 40000);
        CLR clip{0, 0, 160, 200}, area{30, 30, 100, 140};
        EXPECT_EQ(pgo_border(hfplo, d.plnlst, &r.o, &clip, &area, 0xFFF, 0, 0, nullptr), 0);
        return r.inked();
    };
    const int with_marks = ink();
    const uint8_t empty[8] = {'L', 'P', 'V', 'F', 0, 0, 0, 0};
    ASSERT_GE(emm_resz(hx, 40, nullptr), 0);
    ASSERT_EQ(emm_put(hx, 32, 8, empty), 0);
    EXPECT_GT(with_marks, ink());
}

TEST_F(Layout, AStaleObjectGoesEvenOnCancel)
{
    const int32_t hdoc = open_doc();
    const DOC d = vxt::read_rec<DOC>(hdoc);
    int32_t hx = 0;
    ASSERT_EQ(dsm_ocreate(RK_XMD, 0, &hx), 0);
    vxt::edit<XMD>(hx, [](XMD& x) { x.id = int32_t(kVel); });
    ASSERT_GE(emm_resz(hx, 40, nullptr), 0);
    ASSERT_GE(dsm_link(hx, d.dxmdlst), 0);
    ASSERT_EQ(vel(hdoc), hx);
    settings({press(IDCANCEL)});
    EXPECT_EQ(vel(hdoc), 0);
}

// Layout files: what loads is saved again byte for byte; a file that is not one, or whose count
// its records do not fill, is refused with the kernel's alert; marks outside the band are asked
// about once.
TEST_F(Layout, FilesLoadAndSaveAndRefuseWhatIsNotOne)
{
    const int32_t hdoc = open_doc();
    const std::vector<LAYITEM> marks = free_marks();
    const std::vector<uint8_t> image = lay_image(marks.data(), int32_t(marks.size()));
    write(dir / "free.vpl", image);
    const std::string saved = (dir / "saved.vpl").string();
    settings({[&](HWND d) {
                  send(d, IDC_LAY_LOAD);
                  send(d, IDC_LAY_SAVE);
                  vxwin_dialog_press(d, IDOK);
              },
              file((dir / "free.vpl").string()), file(saved)});
    EXPECT_TRUE(alerted.empty());
    EXPECT_EQ(read(saved), image);
    EXPECT_TRUE(same(kept(hdoc), marks));

    // Damaged counts and a wrong magic: alert 128, the list as it was.
    std::vector<uint8_t> longer = image, negative = image, wrong = image;
    longer[4] = 5;
    negative[7] = 0x80;
    wrong[0] = 'X';
    write(dir / "longer.vpl", longer);
    write(dir / "negative.vpl", negative);
    write(dir / "wrong.vpl", wrong);
    alerted.clear();
    std::vector<Step> steps{[](HWND d) {
        for (int i = 0; i < 3; ++i)
            send(d, IDC_LAY_LOAD);
        send(d, IDC_LAY_DEFAULTS);
        vxwin_dialog_press(d, IDOK);
    }};
    for (const char* f : {"longer.vpl", "negative.vpl", "wrong.vpl"})
        steps.push_back(file((dir / f).string()));
    settings(steps);
    std::vector<int> shown;
    for (const auto& a : alerted)
        shown.push_back(a.n);
    EXPECT_EQ(shown, (std::vector<int>{128, 128, 128}));
    EXPECT_TRUE(defaults_placed(kept(hdoc)));

    // An empty list loads, and saves as eight bytes.
    write(dir / "empty.vpl", lay_image(nullptr, 0));
    settings({[&](HWND d) {
                  send(d, IDC_LAY_LOAD);
                  send(d, IDC_LAY_SAVE);
                  vxwin_dialog_press(d, IDOK);
              },
              file((dir / "empty.vpl").string()), file((dir / "empty2.vpl").string())});
    EXPECT_EQ(read(dir / "empty2.vpl").size(), 8u);
    EXPECT_TRUE(kept(hdoc).empty());
}

TEST_F(Layout, MarksOutsideTheBandAreAskedAboutOnce)
{
    const int32_t hdoc = open_doc();
    std::vector<LAYITEM> marks = free_marks();
    // Two labels in the middle of the page.
    marks.insert(marks.begin() + 1, LAYITEM{LAY_LABEL, 1000000, 1500000, 0, 0, "in"});
    marks.push_back(LAYITEM{LAY_LABEL, 900000, 1400000, 0, 0, "in too"});
    write(dir / "outside.vpl", lay_image(marks.data(), int32_t(marks.size())));
    struct Case {
        int16_t answer;
        bool deleted;
    } cases[] = {{2, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == 1 ? "Delete" : "Abandon");
        alerted.clear();
        answers = {c.answer};
        settings({[](HWND d) {
                      send(d, IDC_LAY_LOAD);
                      vxwin_dialog_press(d, IDOK);
                  },
                  file((dir / "outside.vpl").string())});
        ASSERT_EQ(alerted.size(), 1u);
        EXPECT_EQ(alerted[0].caption, "Objects Outside Page");
        if (c.deleted) {
            EXPECT_TRUE(same(kept(hdoc), free_marks()));
        } else {
            EXPECT_TRUE(defaults_placed(kept(hdoc)));
        }
    }
}

// Without a document OK writes the print window and the list into the program parameters only.
TEST_F(Layout, WithoutADocumentOkChangesOnlyTheProgramParameters)
{
    MMPB* mm = set_mmpb();
    const PLO before = vxt::read_rec<PLO>(mm->hplo);
    mm->pw_flags = 0x06;
    settings({[](HWND d) {
        SetDlgItemTextA(d, IDC_LAY_LMARG, "2.5");
        send(d, IDC_LAY_LMARG, 0x200);
        SetDlgItemTextA(d, IDC_LAY_REGSIZE, "0");
        send(d, IDC_LAY_REGSIZE, 0x200);
        send(d, IDC_LAY_PLANENAMES);
        vxwin_dialog_press(d, IDOK);
    }});
    EXPECT_EQ(mm->pw_lmarg, 250000);
    EXPECT_EQ(mm->pw_max, 0);
    EXPECT_EQ(mm->pw_flags, 0x07);
    ASSERT_NE(mm->hlay, 0);
    std::vector<LAYITEM> items(8);
    uint32_t size = 0;
    EXPECT_EQ(emm_size(mm->hlay, &size), 0);
    ASSERT_EQ(size, 8 * sizeof(LAYITEM));
    EXPECT_EQ(emm_get(mm->hlay, 0, size, items.data()), 0);
    EXPECT_TRUE(defaults_placed(items));
    const PLO after = vxt::read_rec<PLO>(mm->hplo);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// With a document the print window belongs to the current master page's layout; the landscape
// bit and the view bits the dialog does not own stay.
TEST_F(Layout, WithADocumentTheMasterPageKeepsThePrintWindow)
{
    const int32_t hdoc = open_doc();
    int32_t master = 0, hplo = 0;
    ASSERT_EQ(pgm_ghpgh(1, hdoc, 0, &master, nullptr), 0);
    ASSERT_EQ(pgm_hplo(master, &hplo, nullptr), 0);
    vxt::edit<PLO>(hplo, [](PLO& p) { p.hd.sstat = 0x86; });
    settings({[](HWND d) {
        SetDlgItemTextA(d, IDC_LAY_TMARG, "1.2");
        send(d, IDC_LAY_TMARG, 0x200);
        SetDlgItemTextA(d, IDC_LAY_OVERLAP, "0.5");
        send(d, IDC_LAY_OVERMARKS);
        vxwin_dialog_press(d, IDOK);
    }});
    const PLO p = vxt::read_rec<PLO>(hplo);
    EXPECT_EQ(p.tmarg, 120000);
    EXPECT_EQ(p.xspace, 50000);
    EXPECT_EQ(p.hd.sstat, 0x8E);
}

}  // namespace
