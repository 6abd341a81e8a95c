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
#include "vxk/measure.h"
#include "vxk/printer.h"
#include "vxtest/support.h"

namespace {

using pagetest::PageModule;

constexpr int kFsEdit = 101;  // the file selector's name field
constexpr uint32_t kVel = vx_fourcc("_VEL");
constexpr int32_t kBand = 100000;  // the default print window: 10 mm on every side of an A4 page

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
    mm->pw_lmarg = mm->pw_rmarg = mm->pw_tmarg = mm->pw_bmarg = kBand;
    // Fields in centimetres, as the program's default page measure.
    MeasureSlotGuard page(MEA_PAGE);
    mca_mset(MEA_PAGE, 100000, 1);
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

// ---- the marks editor ----


// The editor's drawing places, as it computes them for its client area.
LAYGEOM geometry(HWND editor, int32_t lm = kBand)
{
    LAYGEOM g;
    g.lm = lm;
    g.rm = g.tm = g.bm = kBand;
    g.pw = 2100000;
    g.ph = 2970000;
    RECT cr{};
    GetClientRect(editor, &cr);
    lay_place(&g, cr.right, cr.bottom, 42);
    return g;
}

// The centre of tool button b (0 crop marks, 1 registration marks, 2 labels, 3 colour bars, 4 the
// waste bin).
POINT tool(HWND editor, int b)
{
    RECT cr{};
    GetClientRect(editor, &cr);
    return POINT{b * 32 + (cr.right - 160) / 2 + 1 + 16, cr.bottom - 36 + 16};
}

void drag(HWND editor, POINT from, POINT to)
{
    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

// The icon centre of a stored mark.
POINT centre(const LAYGEOM& g, const LAYITEM& it)
{
    int32_t x = 0, y = 0, dx = 0, dy = 0;
    base_to_rast(g, it.xpos, it.ypos, &x, &y);
    get_iconxy(lay_kind(it), uint32_t(it.flags), &dx, &dy);
    return POINT{x + 16 - dx, y + 16 - dy};
}

TEST(LayoutGeometry, ZonesMapBothWaysAndGridStepsRoundHalvesAwayFromZero)
{
    MeasureSlotGuard base(MEA_BASE);
    mca_mset(MEA_BASE, 1, 10000);  // 0.1 micrometre
    for (int32_t margin : {0, 100000}) {
        SCOPED_TRACE(margin);
        LAYGEOM g;
        g.lm = g.rm = g.tm = g.bm = margin;
        g.pw = 2100000;
        g.ph = 2970000;
        lay_place(&g, 330, 300, 42);
        ASSERT_GT(g.pplace.w, 0u);
        if (margin == 0) {
            EXPECT_EQ(g.pplace.x, g.tplace.x);
            EXPECT_EQ(g.pplace.w, g.tplace.w);
        } else {
            EXPECT_GE(g.pplace.x - g.tplace.x, 20);
        }
        // Without margins every pixel inside the page maps to a position that maps back to it.
        for (int32_t px = g.pplace.x + 1; margin == 0 && px < g.pplace.x + int32_t(g.pplace.w); ++px) {
            int32_t bx = 0, by = 0, rx = 0, ry = 0;
            const int32_t py = g.pplace.y + int32_t(g.pplace.h / 2);
            rast_to_base(g, px, py, &bx, &by);
            base_to_rast(g, bx, by, &rx, &ry);
            ASSERT_EQ(rx, px) << bx;
            ASSERT_EQ(ry, py) << by;
        }
        // The page's edges land on its rectangle.
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        base_to_rast(g, 0, 0, &x0, &y0);
        base_to_rast(g, g.pw, g.ph, &x1, &y1);
        EXPECT_EQ(x0, g.pplace.x);
        EXPECT_EQ(y0, g.pplace.y);
        EXPECT_EQ(x1, g.pplace.x + int32_t(g.pplace.w));
        EXPECT_EQ(y1, g.pplace.y + int32_t(g.pplace.h));
        base_to_rast(g, -margin, -margin, &x0, &y0);
        EXPECT_EQ(x0, g.tplace.x);
        EXPECT_EQ(y0, g.tplace.y);
    }
    const struct {
        int32_t v, step, want;
    } cases[] = {{12700, 25400, 25400}, {-12700, 25400, -25400}, {12699, 25400, 0},
                 {-12701, 25400, -25400}, {38100, 25400, 50800}, {7, 0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(lay_round(c.v, c.step), c.want) << c.v;
}

TEST_F(Layout, EditorMakesMovesAndDeletesMarksByDragging)
{
    const int32_t hdoc = open_doc();
    settings({[](HWND d) {
        HWND e = GetDlgItem(d, IDC_LAY_EDITOR);
        const LAYGEOM g = geometry(e);
        send(d, IDC_LAY_DEFAULTS);
        // A click on a tool makes nothing.
        SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tool(e, 0).x, tool(e, 0).y));
        SendMessageA(e, WM_LBUTTONUP, 0, MAKELPARAM(tool(e, 0).x, tool(e, 0).y));
        // A crop mark dragged into the top-left corner of the band: its corner's placement.
        drag(e, tool(e, 0), POINT{g.tplace.x + 4, g.tplace.y + 4});
        // A label dropped on the border between the band and the page: in the band.
        drag(e, tool(e, 2), POINT{g.pplace.x, g.pplace.y + int32_t(g.pplace.h / 2)});
        // Dropped on the page: nothing.
        drag(e, tool(e, 3), POINT{g.pplace.x + 30, g.pplace.y + 30});
        // The first default mark dragged onto the waste bin.
        int32_t x = 0, y = 0;
        get_cutpos(g, LAY_REG, 0, &x, &y);
        drag(e, POINT{x, y}, tool(e, 4));
        vxwin_dialog_press(d, IDOK);
    }});
    const std::vector<LAYITEM> items = kept(hdoc);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].flags, 1) << "the first registration mark went";
    EXPECT_EQ(lay_kind(items[7]), LAY_CROP);
    EXPECT_EQ(items[7].flags, 0);
    EXPECT_EQ(lay_kind(items[8]), LAY_LABEL);
    EXPECT_EQ(items[8].flags, 1) << "beside the page";
    EXPECT_STREQ(items[8].label, "");
}

TEST_F(Layout, EditorRefusesATypedPositionInsideThePageAndTakesOneInTheBand)
{
    const int32_t hdoc = open_doc();
    const std::vector<LAYITEM> marks = free_marks();
    write(dir / "free.vpl", lay_image(marks.data(), int32_t(marks.size())));
    const auto typed = [](const char* x, const char* y) {
        return [x, y](HWND p) {
            SetDlgItemTextA(p, IDC_POS_X, x);
            SetDlgItemTextA(p, IDC_POS_Y, y);
            vxwin_dialog_press(p, IDOK);
        };
    };
    settings({[](HWND d) {
                  send(d, IDC_LAY_LOAD);
                  HWND e = GetDlgItem(d, IDC_LAY_EDITOR);
                  const LAYGEOM g = geometry(e);
                  for (int k = 0; k < 2; ++k) {
                      // The label's menu, then "Position".
                      const POINT c = centre(g, free_marks()[0]);
                      SendMessageA(e, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(c.x, c.y));
                      SendMessageA(e, WM_COMMAND, 54, 0);
                  }
                  vxwin_dialog_press(d, IDOK);
              },
              file((dir / "free.vpl").string()), typed("10", "10"), typed("-0.5", "12.345")});
    const std::vector<LAYITEM> items = kept(hdoc);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].xpos, -50000);
    EXPECT_EQ(items[0].ypos, 1234500);
    EXPECT_EQ(items[0].flags, 1) << "now beside the page";
}

TEST_F(Layout, AMarginOfNothingTakesTheMarksOfItsSide)
{
    const int32_t hdoc = open_doc();
    settings({[](HWND d) {
        SetDlgItemTextA(d, IDC_LAY_LMARG, "0");
        send(d, IDC_LAY_LMARG, 0x200);
        vxwin_dialog_press(d, IDOK);
    }});
    std::vector<uint32_t> left;
    for (const LAYITEM& it : kept(hdoc))
        left.push_back(uint32_t(it.type) << 8 | uint32_t(it.flags));
    // Registration and crop marks at the right corners stay.
    EXPECT_EQ(left, (std::vector<uint32_t>{0x101, 0x103, 0x201, 0x203}));
}

// The middle of a mark's hit area, where a click takes it.
POINT hit(const LAYGEOM& g, const LAYITEM& it)
{
    int32_t x = 0, y = 0;
    base_to_rast(g, it.xpos, it.ypos, &x, &y);
    const CLR s = get_iconspot(lay_kind(it), uint32_t(it.flags));
    return POINT{x + s.x + int32_t(s.w / 2), y + s.y + int32_t(s.h / 2)};
}

void command(HWND editor, POINT at, int cmd)
{
    SendMessageA(editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(editor, WM_COMMAND, WPARAM(cmd), 0);
}

// The right button's menus: a crop mark to its corner and free again, a registration mark to the
// middle of its band, a label's text, and the registration-mark style for new marks.
TEST_F(Layout, EditorMenusAlignFreeAndRelabelMarks)
{
    const int32_t hdoc = open_doc();
    const std::vector<LAYITEM> marks = free_marks();
    write(dir / "free.vpl", lay_image(marks.data(), int32_t(marks.size())));
    settings({[&](HWND d) {
                  send(d, IDC_LAY_LOAD);
                  HWND e = GetDlgItem(d, IDC_LAY_EDITOR);
                  const LAYGEOM g = geometry(e);
                  command(e, hit(g, marks[3]), 51);  // the crop mark: "Corner"
                  command(e, hit(g, marks[2]), 52);  // the registration mark: "Middle"
                  command(e, hit(g, marks[0]), 53);  // the label: "Edit"
                  LAYITEM corner = marks[3];
                  corner.flags = 0;
                  int32_t x = 0, y = 0;
                  get_cutpos(g, LAY_CROP, 0, &x, &y);
                  rast_to_base(g, x - 5, y - 5, &corner.xpos, &corner.ypos);
                  command(e, hit(g, corner), 50);    // then "Free"
                  // The style menu of the registration-mark tool, then a new mark dragged in.
                  command(e, tool(e, 1), 30);
                  drag(e, tool(e, 1), POINT{g.pplace.x + int32_t(g.pplace.w / 2), g.tplace.y + 5});
                  vxwin_dialog_press(d, IDOK);
              },
              file((dir / "free.vpl").string()), [](HWND l) {
                  SetDlgItemTextA(l, IDC_LBL_TEXT, "Final");
                  vxwin_dialog_press(l, IDOK);
              }});
    const std::vector<LAYITEM> items = kept(hdoc);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_STREQ(items[0].label, "Final");
    EXPECT_EQ(items[2].flags, 7) << "the middle of the bottom band";
    EXPECT_EQ(items[3].flags, 5) << "free beside the page, where the corner put it";
    EXPECT_LT(items[3].xpos, 0);
    EXPECT_LT(items[3].ypos, 0);
    EXPECT_EQ(lay_kind(items[4]), LAY_REG);
    EXPECT_EQ(items[4].crop, 5);
    EXPECT_EQ(items[4].flags, 4);
}

// The module unloaded and loaded again, as the Modules dialog does it: its editor still opens.
TEST_F(Layout, TheEditorOpensAfterTheModuleIsLoadedAgain)
{
    open_doc();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        settings({[](HWND d) {
            HWND e = GetDlgItem(d, IDC_LAY_EDITOR);
            EXPECT_NE(e, nullptr);
            char cls[32] = "";
            GetClassNameA(e, cls, sizeof cls);
            EXPECT_STREQ(cls, "layoutwindow");
            SendMessageA(e, WM_SIZE, 0, 0);
            vxwin_dialog_press(d, IDCANCEL);
        }});
        ie_mnb(0);
        clip_.release();
        xmd_exit();
        WNDCLASSA wc{};
        EXPECT_FALSE(GetClassInfoA(nullptr, "layoutwindow", &wc)) << "the class went with the module";
        ASSERT_EQ(xmd_init(), 0);
        clip_.take();
        ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/page.vxm").c_str(), 0, 0, 1, 0), 1);
    }
}
