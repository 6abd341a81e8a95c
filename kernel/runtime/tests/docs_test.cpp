// Open documents in document windows: the current document, the environment that follows it,
// the scale and position of an A4 page by view mode, window titles and page controls in layout
// and master mode, view slots for any number of documents, the per-document walk, page queries,
// the frame services working in a real document window, and the page rulers in their strips.

#include "desk.h"

#include <cstring>
#include <string>
#include <vector>

#include "../../store/tests/defaults.h"
#include "../managers.h"
#include "../seam.h"
#include "vxk/alert.h"
#include "vxk/docinfo.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/status.h"

namespace {

using namespace vxt;
using Strings = std::vector<std::string>;

const int32_t kDEM = int32_t(vx_fourcc("_DEM"));
Strings active_notices;  // internal events the active module received: "<spec1> <window slot>"
int32_t flut[2] = {0, 0};  // what the colour module answers for its colour and plane lists

}  // namespace

// The active module is the built-in clipboard module, which hears of display changes.
int32_t mod_c_evh(EVD* e)
{
    if (e->t.type == EV_INTERN)
        active_notices.push_back(std::to_string(e->t.spec1) + " " + std::to_string(wim_getidx(e->hwnd)));
    return EV_NOTCONSUMED;
}

// The document manager, owner of the windows here, leaves the current document and its
// environment to the test.
int32_t dem_message(EVD*) { return 0; }

// The colour module's current lists.
int32_t pmo_flut(int16_t which) { return which == 0 || which == 1 ? flut[which] : 0; }

namespace {

class Docs : public DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        ASSERT_EQ(evn_init(), 0);
        frame = desk::open_frame();
        toolbar = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 30, frame,
                                  reinterpret_cast<HMENU>(INT_PTR(APP_TOOLBAR)), nullptr, nullptr);
        for (int id : {TB_FULLPAGE, TB_FULLPAGE + 1, TB_FULLPAGE + 2, TB_MASTER, TB_LEFTPAGE, TB_RIGHTPAGE})
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_CHECKBOX, 0, 0, 10, 10, toolbar,
                            reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 40, 10, toolbar, reinterpret_cast<HMENU>(INT_PTR(TB_PAGENUM)),
                        nullptr, nullptr);
        ASSERT_NE(wim_init(), nullptr);
        ASSERT_EQ(pgm_init(), 0);
        // The default screen resolution.
        ORD* scr = ord_std();
        scr->dpix = scr->dpiy = 83000;
        set_pmpb()->size = 100000;
        active_notices.clear();
        flut[0] = flut[1] = 0;
    }
    void TearDown() override
    {
        wim_exit();
        desk::close_frame();
        DefaultsTest::TearDown();
    }

    static int32_t new_doc(const char* name = nullptr)
    {
        int32_t h = 0;
        EXPECT_EQ(dom_crdoc(&h, nullptr), 0);
        if (name) {
            EXPECT_GE(emm_resz(h, uint32_t(sizeof(DOC) + std::strlen(name) + 1), nullptr), 0);
            EXPECT_EQ(emm_put(h, sizeof(DOC), uint32_t(std::strlen(name) + 1), name), 0);
        }
        return h;
    }

    // A document entered with a window whose client area is 800 x 600.
    HWND enter(int32_t hdoc, uint32_t* pidx = nullptr)
    {
        HWND wh = nullptr;
        uint32_t idx = 0;
        EXPECT_EQ(pgm_alloc(kDEM, 0, hdoc, 0, &wh, &idx), 0);
        if (pidx)
            *pidx = idx;
        if (!wh)
            return nullptr;
        SIZE s = desk::outer_for(wh, 800 + GetSystemMetrics(SM_CXVSCROLL), 600 + GetSystemMetrics(SM_CYHSCROLL));
        EXPECT_EQ(wim_open(wh, 0, 0, s.cx, s.cy), 0);
        vxwin_run_until_idle();
        return wh;
    }

    static int32_t field(int32_t hdoc, size_t off)
    {
        int32_t v = 0;
        EXPECT_EQ(emm_get(hdoc, uint32_t(off), 4, &v), 0);
        return v;
    }

    static std::string title(HWND wh)
    {
        char t[300] = {};
        GetWindowTextA(wh, t, sizeof t);
        return t;
    }

    std::string page_text()
    {
        char t[16] = {};
        GetDlgItemTextA(toolbar, TB_PAGENUM, t, sizeof t);
        return t;
    }

    bool pressed(int id) { return IsDlgButtonChecked(toolbar, id) == BST_CHECKED; }

    HWND frame = nullptr;
    HWND toolbar = nullptr;
};

TEST_F(Docs, WithoutADocumentWindowNothingIsCurrent)
{
    uint32_t n = 9;
    EXPECT_EQ(pgm_gchdoc(), 0);
    EXPECT_EQ(pgm_display(0, 1, 1), 0);
    EXPECT_FALSE(pressed(TB_FULLPAGE));
    mm()->selsty = mm()->selfnt = 3;
    EXPECT_EQ(pgm_env(0, 0), 0);
    EXPECT_EQ(mm()->selsty, -1);
    EXPECT_EQ(mm()->selfnt, -1);
    int32_t hmpgh = 0;
    PINFO pi;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, nullptr), -21);
    EXPECT_EQ(pgm_pinfo(0, -1, &pi), -21);

    // A document drawn off screen counts as open but has no window and is never current.
    const int32_t doc = new_doc();
    uint32_t idx = 9;
    ASSERT_EQ(pgm_nwalloc(kDEM, 0, doc, 0, &idx), 0);
    EXPECT_EQ(idx, 0u);
    pgm_ndoc(&n);
    EXPECT_EQ(n, 1u);
    pgm_nvisdoc(&n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(pgm_gchdoc(), 0);
    HWND wh = frame;
    EXPECT_EQ(pgm_wi(doc, &wh, nullptr), 0);
    EXPECT_EQ(wh, nullptr);
    int calls = 0;
    EXPECT_EQ(pgm_func([](DOFPB* b) { return ++*static_cast<int*>(b->par) > 0 ? 0 : 1; }, &calls, 1), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pgm_func([](DOFPB* b) { return pgm_gchdoc() == 0 && b->wh == nullptr ? 0 : 1; }, nullptr, 0), 0);
    EXPECT_EQ(pgm_rel(doc), 0);
    EXPECT_EQ(pgm_rel(doc), -21);
}

TEST_F(Docs, CurrentDocumentAndTheList)
{
    const int32_t d[3] = {new_doc("A.VDC"), new_doc("B.VDC"), new_doc("C.VDC")};
    HWND w[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t idx = 9;
        w[i] = enter(d[i], &idx);
        EXPECT_EQ(idx, uint32_t(i));
    }
    uint32_t n = 0;
    pgm_nvisdoc(&n);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(pgm_gchdoc() | 2, d[0] | 2);  // entering makes nothing current

    EXPECT_EQ(pgm_scidoc(1), 0);
    EXPECT_EQ(pgm_gchdoc() | 2, d[1] | 2);
    EXPECT_EQ(pgm_scidoc(3), -21);
    EXPECT_EQ(pgm_schdoc(d[2] & ~2), 0);  // the access bit does not matter
    EXPECT_EQ(pgm_gchdoc() | 2, d[2] | 2);
    EXPECT_EQ(pgm_scwdoc(w[0]), 0);
    EXPECT_EQ(pgm_gchdoc() | 2, d[0] | 2);
    EXPECT_EQ(pgm_scwdoc(nullptr), 0);
    EXPECT_EQ(pgm_scwdoc(frame), -21);

    int32_t h = 0;
    HWND wh = nullptr;
    uint32_t idx = 0;
    EXPECT_EQ(pgm_hi(w[2], &h, &idx), 0);
    EXPECT_EQ(h | 2, d[2] | 2);
    EXPECT_EQ(idx, 2u);
    EXPECT_EQ(pgm_hw(1, &h, &wh), 0);
    EXPECT_EQ(wh, w[1]);
    EXPECT_EQ(pgm_hw(-1, &h, &wh), 0);
    EXPECT_EQ(wh, w[0]);
    EXPECT_EQ(pgm_hw(3, &h, &wh), -21);

    // Removing a document leaves the current index; later documents move down.
    ASSERT_EQ(pgm_scidoc(1), 0);
    ASSERT_EQ(pgm_rel(d[0]), 0);
    EXPECT_FALSE(IsWindow(w[0]));
    EXPECT_EQ(pgm_gchdoc() | 2, d[2] | 2);
    EXPECT_EQ(pgm_wi(d[2], &wh, &idx), 0);
    EXPECT_EQ(idx, 1u);
    EXPECT_EQ(pgm_wi(d[0], &wh, &idx), -21);
    pgm_nvisdoc(&n);
    EXPECT_EQ(n, 2u);
}

TEST_F(Docs, EnvironmentFollowsTheDocument)
{
    const int32_t a = new_doc(), b = new_doc();
    // a has two text styles and a page measure in inches; b has no styles.
    const int32_t stylst = field(a, offsetof(DOC, stylst));
    link(make(RK_STY), stylst);
    link(make(RK_STY), stylst);
    edit<DOC>(a, [](DOC& d) { d.pagem = MEASURE{254000, 1, {'i', 'n', 0, 0}}; });
    enter(a);
    enter(b);

    ASSERT_EQ(pgm_env(a, 0), 0);
    int32_t mul = 0, div = 0;
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(mul, 254000);
    EXPECT_EQ(mm()->selsty, 0);
    EXPECT_EQ(mm()->selfnt, 0);

    // What the user selects stays with a when b comes, and comes back with a.
    mm()->selsty = 1;
    mm()->selfnt = 1;
    ASSERT_EQ(pgm_env(b, 0), 0);
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(mul, 100000);
    EXPECT_EQ(mm()->selsty, -1);
    EXPECT_EQ(mm()->selfnt, 0);
    ASSERT_EQ(pgm_env(a, 0), 0);
    EXPECT_EQ(mm()->selsty, 1);
    EXPECT_EQ(mm()->selfnt, 1);
    EXPECT_EQ(read_rec<STY>(mm()->hsty).sd.fntnum, 1);

    // Once a is gone its selections are kept nowhere; the defaults' measures without a document.
    ASSERT_EQ(pgm_rel(a), 0);
    mm()->selsty = 5;
    ASSERT_EQ(pgm_env(b, 0), 0);
    EXPECT_EQ(mm()->selsty, -1);
    ASSERT_EQ(pgm_env(-1, 0), 0);
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(mul, mm()->pagem.mul);
    EXPECT_EQ(mm()->selfnt, -1);
    EXPECT_EQ(pgm_env(a, 0), -21);
}

TEST_F(Docs, ScaleOfAnA4PageByViewMode)
{
    const int32_t doc = new_doc();
    HWND wh = enter(doc);
    ASSERT_EQ(pgm_schdoc(doc), 0);
    const RECT cr = desk::client_rect(wh);
    ASSERT_EQ(cr.right, 800);
    ASSERT_EQ(cr.bottom, 600);
    for (int i = 0; i < 3; ++i)
        mm()->sz_var[0][i] = 123456 * (i + 1);
    mm()->sz_var[0][3] = 80000;
    // A4 is 2100000 x 2970000 units; 797 x 597 pixels at 83 dpi (the window less room for the
    // page's frame on both sides) are 2439012 x 1826964, of which the height fits 61513 / 100000
    // of the page, and the page starts a pixel in, so its frame shows. Pages smaller than the
    // window are centred.
    const struct {
        int16_t view, size_index;
        uint32_t res;  // xres and yres
        CLR page;      // the page's place in the window
    } cases[] = {
        {PGM_VFIT, 0, 51055, {189, 1, 422, 597}},
        {PGM_VACTUAL, 0, 83000, {57, 0, 686, 971}},
        {PGM_VSLOT, 0, 41500, {228, 57, 343, 485}},  // 50 %
        {PGM_VSLOT, 1, 62250, {142, 0, 515, 728}},   // 75 %
        {PGM_VSLOT, 2, 124500, {0, 0, 1029, 1456}},  // 150 %
        {PGM_VSLOT, 8, 2490000, {0, 0, 20587, 29115}},  // 3000 %
        {PGM_VSLOT, -1, 102468, {0, 0, 847, 1198}},  // the slot's own sizes
        {PGM_VSLOT, -3, 307405, {0, 0, 2541, 3594}},
        {PGM_VSLOT, -4, 66400, {125, 0, 549, 776}},  // the zoom size
        {PGM_VSLOT, -5, 300000, {0, 0, 2480, 3508}},  // printer 1:1
    };
    for (const auto& c : cases) {
        mm()->sz_idx[0] = c.size_index;
        ASSERT_EQ(pgm_sview(doc, c.view), 0);
        ASSERT_EQ(pgm_display(doc, 1, 1), 0);
        ORD o;
        WID w;
        ASSERT_EQ(pgm_ord(doc, &o, &w), 0);
        EXPECT_EQ(o.dpix, c.res) << c.view << " " << c.size_index;
        EXPECT_EQ(o.dpiy, c.res) << c.view << " " << c.size_index;
        EXPECT_EQ(w.page, c.page) << c.view << " " << c.size_index;
        EXPECT_EQ(w.wsize, (CLR{0, 0, 800, 600}));
        EXPECT_TRUE(pressed(TB_FULLPAGE + c.view)) << c.view;
    }
    // The view's change and every refresh of the current document tell the active module.
    EXPECT_EQ(active_notices.back(), "5 1");
}

TEST_F(Docs, TheMiddleStaysWhenTheScaleChanges)
{
    const int32_t doc = new_doc();
    HWND wh = enter(doc);
    mm()->sz_idx[0] = 2;  // 150 %: 1029 x 1456
    ASSERT_EQ(pgm_sview(doc, PGM_VSLOT), 0);
    ASSERT_EQ(pgm_display(doc, 0, 1), 0);
    ASSERT_EQ(wim_scroll(wh, 100, 200, 0), 0);
    // 200 %: 1372 x 1941. Pixel 500 of 1029 in the middle becomes pixel 667 of 1372, and pixel
    // 500 of 1456 down becomes 667 of 1941.
    mm()->sz_idx[0] = 3;
    ASSERT_EQ(pgm_display(doc, 0, -1), 0);
    WID w;
    ASSERT_EQ(pgm_ord(doc, nullptr, &w), 0);
    EXPECT_EQ(w.page, (CLR{-267, -367, 1372, 1941}));
    // The same size again keeps the place.
    ASSERT_EQ(pgm_display(doc, 0, -1), 0);
    ASSERT_EQ(pgm_ord(doc, nullptr, &w), 0);
    EXPECT_EQ(w.page.x, -267);
    EXPECT_EQ(w.page.y, -367);
}

TEST_F(Docs, TitlesAndPageControlsInLayoutAndMasterMode)
{
    const int32_t doc = new_doc("REPORT.VDC");
    HWND wh = enter(doc);
    EXPECT_EQ(title(wh), "REPORT.VDC, Page 1");

    // A second layout page, current: its number in the title and the page control.
    ASSERT_EQ(pgm_schdoc(doc), 0);
    int32_t p2 = 0;
    ASSERT_EQ(dom_crpgh(0, -1, &p2, nullptr, 0, 0, nullptr, nullptr), 0);
    link(p2, field(doc, offsetof(DOC, lpglst)));
    ASSERT_EQ(pgm_sipgh(0, doc, 1, nullptr, nullptr), 0);
    ASSERT_EQ(pgm_display(doc, 1, 0), 0);
    EXPECT_EQ(title(wh), "REPORT.VDC, Page 2");
    EXPECT_EQ(page_text(), "2");
    EXPECT_FALSE(pressed(TB_MASTER));

    // The title of the document information wins over the file name.
    int32_t inf = make(RK_XMD);
    ASSERT_GE(emm_resz(inf, sizeof(XMD) + sizeof(DOCINF), nullptr), 0);
    edit<XMD>(inf, [](XMD& x) { x.id = DNF_ID; });
    ASSERT_EQ(emm_put(inf, sizeof(XMD), 14, "Annual Report"), 0);
    link(inf, field(doc, offsetof(DOC, dxmdlst)));
    ASSERT_EQ(pgm_display(doc, 1, 0), 0);
    EXPECT_EQ(title(wh), "Annual Report, Page 2");

    // Master mode: the master page's name in quotes after an empty label; no page number.
    ASSERT_EQ(pgm_spmode(doc, 1), 0);
    ASSERT_EQ(pgm_display(doc, 1, 0), 0);
    EXPECT_EQ(title(wh), "Annual Report,  \"Standard Masterpage\"");
    EXPECT_EQ(page_text(), "");
    EXPECT_TRUE(pressed(TB_MASTER));
    uint32_t idx = 9;
    EXPECT_EQ(pgm_gipgh(0, doc, 0, &idx), 0);
    EXPECT_EQ(idx, 1u);  // the layout page stays current in its mode

    // A damaged block (no terminating zero in the title) counts as none.
    char full[80];
    std::memset(full, 'x', sizeof full);
    ASSERT_EQ(emm_put(inf, sizeof(XMD), sizeof full, full), 0);
    char t[300];
    ASSERT_EQ(dnf_doctitle(doc, t), 0);
    EXPECT_STREQ(t, "REPORT.VDC");
    ASSERT_GE(emm_resz(inf, sizeof(XMD) + 20, nullptr), 0);
    ASSERT_EQ(dnf_doctitle(doc, t), 0);
    EXPECT_STREQ(t, "REPORT.VDC");
}

int16_t last_alert = 0;

TEST_F(Docs, NineDocumentsShareTheLastViewSlotAndAThirteenthWindowIsRefused)
{
    mm()->sz_idx[7] = 3;   // 200 %
    mm()->sz_idx[6] = 0;   // 50 %
    std::vector<int32_t> d;
    for (int i = 0; i < 12; ++i) {
        d.push_back(new_doc());
        uint32_t idx = 0;
        ASSERT_NE(enter(d.back(), &idx), nullptr) << i;
        ASSERT_EQ(pgm_sview(d.back(), PGM_VSLOT), 0);
        ASSERT_EQ(pgm_display(d.back(), 0, 1), 0);
    }
    for (int i : {6, 7, 8, 11}) {
        ORD o;
        ASSERT_EQ(pgm_ord(d[size_t(i)], &o, nullptr), 0);
        EXPECT_EQ(o.dpix, i == 6 ? 41500u : 166000u) << i;
    }

    vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
        last_alert = v.n;
        return 1;
    });
    mm()->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
    const int32_t more = new_doc();
    HWND wh = frame;
    const int32_t r = pgm_alloc(kDEM, 0, more, 0, &wh, nullptr);
    EXPECT_EQ(r, WIM_ENOWINDOW);
    fom_stat(r);
    vxk_seam::set_alert_hook(nullptr);
    EXPECT_EQ(last_alert, 36);
    uint32_t n = 0;
    pgm_ndoc(&n);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(pgm_wi(more, nullptr, nullptr), -21);
}

struct Visit {
    std::vector<uint32_t> idoc;
    std::vector<int> top;
    std::vector<bool> current;  // the document was current for its call
    uint32_t stop_at = 99;
};

int32_t visit(DOFPB* b)
{
    auto* v = static_cast<Visit*>(b->par);
    v->idoc.push_back(b->idoc);
    v->top.push_back(b->top);
    v->current.push_back((pgm_gchdoc() | 2) == (b->hdoc | 2));
    EXPECT_EQ(b->pord->dpix, 83000u);
    EXPECT_NE(b->hpgh, 0);
    return b->idoc == v->stop_at ? 5 : 0;
}

TEST_F(Docs, EveryDocumentInTurn)
{
    const int32_t a = new_doc(), b = new_doc(), c = new_doc();
    enter(a);
    ASSERT_EQ(pgm_nwalloc(kDEM, 0, b, 0, nullptr), 0);
    enter(c);
    for (int32_t h : {a, c}) {
        ASSERT_EQ(pgm_sview(h, PGM_VACTUAL), 0);
        ASSERT_EQ(pgm_display(h, 0, 1), 0);
    }
    ASSERT_EQ(pgm_schdoc(c), 0);
    ASSERT_EQ(pgm_env(c, 0), 0);

    Visit all;
    EXPECT_EQ(pgm_func(visit, &all, 0), 0);
    EXPECT_EQ(all.idoc, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(all.top, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(all.current, (std::vector<bool>{true, false, true}));  // b has no window
    EXPECT_EQ(pgm_gchdoc() | 2, c | 2);

    Visit shown;
    shown.stop_at = 0;
    EXPECT_EQ(pgm_func(visit, &shown, 1), 5);
    EXPECT_EQ(shown.idoc, (std::vector<uint32_t>{0}));
    EXPECT_EQ(pgm_gchdoc() | 2, c | 2);
}

TEST_F(Docs, PagesOfOpenDocuments)
{
    const int32_t doc = new_doc();
    enter(doc);
    ASSERT_EQ(pgm_schdoc(doc), 0);
    const int32_t lpg = field(doc, offsetof(DOC, lpglst));
    std::vector<int32_t> pages = Doc::list(lpg);
    for (int i = 0; i < 2; ++i) {
        int32_t p = 0;
        ASSERT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
        link(p, lpg);
        pages.push_back(p);
    }
    uint32_t n = 0;
    EXPECT_EQ(pgm_npgh(0, doc, &n), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(pgm_npgh(1, 0, &n), 0);
    EXPECT_EQ(n, 1u);

    int32_t h = 0, sub = 0;
    uint32_t idx = 9;
    EXPECT_EQ(pgm_sipgh(0, doc, 2, &h, &sub), 0);
    EXPECT_EQ(h | 2, pages[2] | 2);
    EXPECT_EQ(sub | 2, first_sub(pages[2]) | 2);
    EXPECT_EQ(pgm_gipgh(0, doc, 0, &idx), 0);
    EXPECT_EQ(idx, 2u);
    EXPECT_EQ(pgm_gipgh(0, doc, pages[1], &idx), 0);
    EXPECT_EQ(idx, 1u);
    EXPECT_EQ(pgm_shpgh(0, doc, pages[0], &idx), 0);
    EXPECT_EQ(idx, 0u);
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &h, nullptr), 0);
    EXPECT_EQ(h | 2, pages[0] | 2);
    PINFO pi{};
    EXPECT_EQ(pgm_pinfo(0, -1, &pi), 0);  // the current page
    EXPECT_EQ(pi.hpgh | 2, pages[0] | 2);

    // Any index is stored; reading past the list fails with the list's status.
    EXPECT_EQ(pgm_sipgh(0, doc, 7, nullptr, nullptr), 0);
    EXPECT_EQ(pgm_ghpgh(0, doc, -1, &h, nullptr), DSM_EINDEX);
    EXPECT_EQ(h, 0);
    pgm_sipgh(0, doc, 0, nullptr, nullptr);

    // A document that is not open: counted, but not asked about.
    const int32_t other = new_doc();
    EXPECT_EQ(pgm_npgh(0, other, &n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(pgm_ghpgh(0, other, 0, &h, nullptr), -21);

    // A frame of the master page lies on the current layout page in layout mode.
    int32_t master = 0, msub = 0;
    ASSERT_EQ(pgm_ghpgh(1, doc, 0, &master, &msub), 0);
    const int32_t f = make_frame(msub, 10, 10, 100, 100, 0);
    int32_t where = 0;
    ASSERT_EQ(pgm_xfrloc(f, &where, &sub, 0), 0);
    EXPECT_EQ(where | 2, pages[0] | 2);
    EXPECT_EQ(sub | 2, first_sub(pages[0]) | 2);
    ASSERT_EQ(pgm_frloc(f, &where, &sub), 0);
    EXPECT_EQ(where | 2, master | 2);
    ASSERT_EQ(pgm_spmode(doc, 1), 0);
    ASSERT_EQ(pgm_xfrloc(f, &where, &sub, 0), 0);
    EXPECT_EQ(where | 2, master | 2);
    EXPECT_EQ(sub | 2, msub | 2);
}

TEST_F(Docs, ListsInForceFollowTheCurrentDocument)
{
    const int32_t doc = new_doc();
    int32_t h = 0;
    ASSERT_EQ(dom_stylh(&h), 0);
    EXPECT_EQ(h | 2, mm()->hstylst | 2);
    enter(doc);
    ASSERT_EQ(pgm_schdoc(doc), 0);
    ASSERT_EQ(dom_stylh(&h), 0);
    EXPECT_EQ(h | 2, field(doc, offsetof(DOC, stylst)) | 2);
    ASSERT_EQ(dom_collh(&h), 0);
    EXPECT_EQ(h | 2, field(doc, offsetof(DOC, fstlst)) | 2);
    // The colour module's current lists come first.
    flut[0] = make(RK_GSL, RK_FST);
    flut[1] = make(RK_GSL, RK_CDS);
    ASSERT_EQ(dom_collh(&h), 0);
    EXPECT_EQ(h, flut[0]);
    ASSERT_EQ(dom_plnlh(&h), 0);
    EXPECT_EQ(h, flut[1]);
    // The current document's sub-page lists.
    int32_t subs = 0;
    ASSERT_EQ(pgm_crsublst(0, 1, 0, -1, &subs), 0);
    EXPECT_NE(subs, 0);
}

// What a walk's callback does with its frame.
enum class Change { Move, Delete, Detach };

int32_t change(FFPB* p)
{
    switch (*static_cast<Change*>(p->par)) {
    case Change::Move:
        edit<FRH>(p->d.hfrh, [](FRH& f) { f.xpos += 600000; });
        break;
    case Change::Delete:
        EXPECT_GE(dsm_unlink(p->d.hfrh, p->hpgh), 0);
        EXPECT_EQ(dsm_odelete(p->d.hfrh), 0);
        p->d.hfrh = 0;
        break;
    case Change::Detach:
        p->d.hfrh = -1;
        break;
    }
    return 0;
}

TEST_F(Docs, FrameServicesInADocumentWindow)
{
    const int32_t doc = new_doc();
    HWND wh = enter(doc);
    ASSERT_EQ(pgm_schdoc(doc), 0);
    ASSERT_EQ(pgm_sview(doc, PGM_VACTUAL), 0);
    ASSERT_EQ(pgm_display(doc, 0, 1), 0);
    int32_t sub = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    std::vector<int32_t> f;
    for (int i = 0; i < 3; ++i)
        f.push_back(make_frame(sub, 100000 + 700000 * i, 200000, 300000, 200000, RK_BMH));

    // Selecting all frames twice: the second time none is left to select.
    EXPECT_EQ(fre_frsel(nullptr, 0, 0, FRM_PICTURE, 0, nullptr), 0);
    EXPECT_EQ(fre_frsel(nullptr, 0, 0, FRM_PICTURE, 0, nullptr), FRE_CANCEL);
    EXPECT_EQ(fre_frsel(nullptr, 0, f[1], FRM_PICTURE, 1, nullptr), 0);  // deselect the middle one
    EXPECT_EQ(fre_frsel(nullptr, 0, 0, FRM_PICTURE, 0, nullptr), 0);

    // The area a walk repaints, in window coordinates, by what the callback did to its frame.
    ORD ord;
    WID wid;
    auto place = [&](int32_t h) {
        CLR c{};
        EXPECT_EQ(mca_frsize(&ord, h, &c.x, &c.y, &c.w, &c.h, 1), 0);
        c.x += wid.cox + wid.rxoff;
        c.y += wid.coy + wid.ryoff;
        return c;
    };
    for (Change what : {Change::Move, Change::Delete, Change::Detach}) {
        fre_frsel(nullptr, 0, 0, FRM_PICTURE, 1, nullptr);
        ASSERT_EQ(fre_frsel(nullptr, 0, f[0], FRM_PICTURE, 0, nullptr), 0);
        ASSERT_EQ(pgm_ord(doc, &ord, &wid), 0);
        const CLR before = place(f[0]);
        vxwin_run_until_idle();
        CLR area{};
        Change c = what;
        ASSERT_EQ(fre_func(0, FFC_REDRAW, FRM_PICTURE, FRS_SELECTED, nullptr, change, &c, &area), 0);
        CLR want{};
        if (what == Change::Move) {
            want = place(f[0]);
            mca_runion(&before, &want);
        } else if (what == Change::Delete) {
            want = before;
        }
        EXPECT_EQ(area, want) << int(what);
        RECT dirty{};
        GetUpdateRect(wh, &dirty, FALSE);
        const RECT w{want.x, want.y, want.x + int(want.w), want.y + int(want.h)};
        RECT visible;
        IntersectRect(&visible, &w, std::vector<RECT>{desk::client_rect(wh)}.data());
        EXPECT_TRUE(EqualRect(&dirty, &visible)) << int(what) << ": " << dirty.left << "," << dirty.top << ","
                                                 << dirty.right << "," << dirty.bottom;
        if (what == Change::Delete)
            f.erase(f.begin());
    }
}

}  // namespace

// The page rulers drawn into the strips a document window keeps for them, their zero at the
// page's origin.
TEST_F(Docs, PageRulersFillTheirStrips)
{
    set_mmpb()->visible |= MMPB_VIS_PAGERULER;
    const int32_t doc = new_doc();
    HWND wh = enter(doc);
    ASSERT_EQ(pgm_schdoc(doc), 0);
    ASSERT_EQ(pgm_sview(doc, PGM_VFIT), 0);
    ASSERT_EQ(pgm_display(doc, 1, 1), 0);
    ORD o;
    WID w;
    ASSERT_EQ(pgm_ord(doc, &o, &w), 0);
    uint32_t rw = 0, rh = 0;
    pgo_rulsize(&o, &rw, &rh, nullptr);
    ASSERT_EQ(w.wsize.x, int32_t(rw));
    ASSERT_EQ(w.wsize.y, int32_t(rh));

    HDC dc = GetDC(wh);
    o._sys.hdc = dc;
    // Millimetres, halves and tenths.
    MeasureSlotGuard page{MEA_PAGE};
    mca_mset(MEA_PAGE, 10000, 1);
    PRULPB r{};
    r.pord = &o;
    r.mindex = MEA_PAGE;
    r.subfac = 2;
    r.subsubfac = 10;
    r.width = rh;
    r.length = w.wsize.w;
    r.xpos = w.wsize.x;
    r.start = -mca_m(w.rxoff - w.wsize.x, MEA_PIXEL, MEA_BASE, o.dpix, 0);
    pgo_ruler(&r);
    r.flags = PRUL_VERTICAL;
    r.width = rw;
    r.length = w.wsize.h;
    r.xpos = 0;
    r.ypos = w.wsize.y;
    r.start = -mca_m(w.ryoff - w.wsize.y, MEA_PIXEL, MEA_BASE, o.dpiy, 0);
    pgo_ruler(&r);

    EXPECT_EQ(GetPixel(dc, w.wsize.x + 3, 3), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 3, w.wsize.y + 3), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, w.wsize.x + 40, int(rh) - 1), RGB(0, 0, 0));  // the edge lines
    EXPECT_EQ(GetPixel(dc, int(rw) - 1, w.wsize.y + 40), RGB(0, 0, 0));
    // At this zoom whole millimetres from the page's origin carry 7-pixel ticks, every 16th a
    // 10-pixel one.
    const int five = mca_m(50000, MEA_BASE, MEA_PIXEL, 0, o.dpix);
    const int sixteen = mca_m(160000, MEA_BASE, MEA_PIXEL, 0, o.dpix);
    EXPECT_EQ(GetPixel(dc, w.rxoff + five, int(rh) - 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, w.rxoff + five, int(rh) - 8), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, w.rxoff + sixteen, int(rh) - 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, int(rw) - 7, w.ryoff + five), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, int(rw) - 10, w.ryoff + sixteen), RGB(0, 0, 0));
    ReleaseDC(wh, dc);
    const std::string shot = testing::TempDir() + "page_rulers.png";
    EXPECT_TRUE(vxwin_screenshot(wh, shot.c_str()));
}
