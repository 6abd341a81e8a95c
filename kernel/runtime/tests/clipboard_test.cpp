// The internal clipboard: a test module's handlers behind the clipboard box's icons, clipboard
// documents kept per source document, pasting into another document with the fonts, colours and
// styles the object needs, and the clean-up of entries that left the box.

#include <gtest/gtest.h>

#include <algorithm>

#include "../clip_seam.h"
#include "deskdoc.h"
#include "vxk/clipboard.h"
#include "vxk/elements.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/merge.h"
#include "vxk/tree.h"

namespace {

using namespace vxt;

// The test module: frames selected on the current page go to the clipboard and come back.
struct TestModule {
    int32_t pasted = 0;      // the last object handed to paste or copypaste
    bool copied = false;     // it came through copypaste
    std::vector<int16_t> queries;
    int32_t del_answer = 2;
    int32_t bogus = 0;       // non-zero: cut and copy answer this handle
} mod;

int32_t sub_of(int32_t hdoc)
{
    int32_t sub = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, hdoc, -1, nullptr, &sub), 0);
    return sub;
}

std::vector<int32_t> page_frames(int32_t hdoc)
{
    std::vector<int32_t> v;
    for (int32_t h : inline_list(sub_of(hdoc)))
        if (read_rec<GSH>(h).type == RK_FRH)
            v.push_back(h);
    return v;
}

std::vector<int32_t> preset;  // the frames a new document brings along

// The frames the test put on the current page of a document.
std::vector<int32_t> frames_on(int32_t hdoc)
{
    std::vector<int32_t> v;
    for (int32_t h : page_frames(hdoc))
        if (std::find(preset.begin(), preset.end(), h) == preset.end())
            v.push_back(h);
    return v;
}

int32_t selected_frame(int32_t hdoc)
{
    for (int32_t f : frames_on(hdoc))
        if (frame(f).hd.gstat & FRH_SELECTED)
            return f;
    return 0;
}

int32_t take(int32_t hdoc, int32_t* pobj, bool cut)
{
    const int32_t f = selected_frame(hdoc);
    if (mod.bogus) {
        *pobj = mod.bogus;
        return 0;
    }
    if (!f)
        return 2;
    if (cut) {
        EXPECT_GE(dsm_unlink(f, sub_of(hdoc)), 0);
        *pobj = f;
    } else {
        EXPECT_EQ(dsm_ocopy(f, pobj, nullptr, CPT_PHYSICAL), 0);
    }
    pobj[1] = frame(f).xpos;  // the module's own values travel with the object
    pobj[2] = 7;
    pobj[3] = -7;
    return 0;
}

int32_t t_cut(int32_t hdoc, ORD*, int32_t* pobj) { return take(hdoc, pobj, true); }
int32_t t_copy(int32_t hdoc, ORD*, int32_t* pobj) { return take(hdoc, pobj, false); }
int32_t t_paste(int32_t hdoc, int32_t hobj)
{
    mod.pasted = hobj;
    mod.copied = false;
    return dsm_link(hobj, sub_of(hdoc)) < 0 ? 1 : 0;
}
int32_t t_copypaste(int32_t hdoc, int32_t hobj)
{
    int32_t c = 0;
    EXPECT_EQ(dsm_ocopy(hobj, &c, nullptr, CPT_PHYSICAL), 0);
    t_paste(hdoc, c);
    mod.copied = true;
    return 0;
}
int32_t t_del(int32_t, int16_t query)
{
    mod.queries.push_back(query);
    return mod.del_answer;
}

CLIPTAB tab{int32_t(vx_fourcc("TEST")), t_cut, t_copy, t_paste, t_copypaste, t_del};

int32_t send_to_module(int32_t, EVD* evd) { return clp_event(evd, &tab, 0); }

class Clipboard : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        mod = TestModule{};
        preset.clear();
        ASSERT_EQ(mod_c_init(), 0);
        vxk_seam::set_clip_send(send_to_module);
    }
    void TearDown() override
    {
        vxk_seam::set_clip_send(nullptr);
        DocWindowTest::TearDown();
    }

    static int32_t box(uint8_t type, uint8_t value, int32_t slpos = 0)
    {
        EVD ev{};
        ev.t = EVT{EV_MBOX, 0, MN_CLIP, type, value};
        ev.slpos = slpos;
        return mod_c_evh(&ev);
    }
    static void icon(uint8_t cmd) { EXPECT_EQ(box(0, cmd), 0); }
    static void pick_row(int row) { EXPECT_EQ(box(3, uint8_t(row + 3)), 0); }

    static vxk_seam::ClipState state() { return vxk_seam::clip_state(); }
    static std::vector<int32_t> entries() { return Doc::list(state().obj_list); }

    // The objects of a document's clipboard for the test module, or none.
    static std::vector<int32_t> clip_objects(int32_t hdoc)
    {
        int32_t idx = -1;
        XSD x{};
        if (fre_xmd(read_rec<DOC>(hdoc).dxmdlst, 128, tab.mod_id, &idx, &x) != 0)
            return {};
        const int32_t holder = Doc::list(x.hxmd)[0];
        const int32_t hcd = Doc::list(holder)[0];
        EXPECT_EQ(read_rec<DOC>(hcd).hd.stype, 255);
        return Doc::list(read_rec<DOC>(hcd).mpglst);
    }

    int32_t open(const char* name = "report.vdk")
    {
        const int32_t h = open_doc(name);
        for (int32_t f : page_frames(h))
            preset.push_back(f);
        return h;
    }
    static int32_t add_frame(int32_t hdoc, int32_t x, uint8_t data = RK_RAF)
    {
        return make_frame(sub_of(hdoc), x, 0, 1000, 1000, data);
    }
    static void select_only(int32_t hdoc, int32_t f)
    {
        for (int32_t g : frames_on(hdoc))
            edit<FRH>(g, [&](FRH& r) { r.hd.gstat = uint8_t(g == f ? r.hd.gstat | FRH_SELECTED : r.hd.gstat & ~FRH_SELECTED); });
    }
};

TEST_F(Clipboard, SixCopiesScrollTheListAndKeepTheModulesValues)
{
    const int32_t doc = open();
    std::vector<int32_t> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(add_frame(doc, 1000 * (i + 1)));
        select_only(doc, frames.back());
        icon(CLP_COPY);
    }
    EXPECT_TRUE(alerts.empty());
    const auto s = state();
    EXPECT_EQ(s.clip.sld.nentry, 6);
    EXPECT_EQ(s.clip.sld.slindex, 1);
    EXPECT_EQ(s.clip.sel, 4);
    EXPECT_EQ(s.sel_obj, 5);
    // Copies in box order, each held by the box and by the document's clipboard.
    const std::vector<int32_t> objs = entries();
    ASSERT_EQ(objs.size(), 6u);
    EXPECT_EQ(clip_objects(doc).size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(same(objs[i], frames[i]));
        EXPECT_EQ(frame(objs[i]).xpos, 1000 * (i + 1));
        EXPECT_EQ(owners(objs[i]).size(), 2u);
    }
    int32_t vals[3] = {};
    ASSERT_EQ(emm_get(s.msr_list, 5 * 12, 12, vals), 0);
    EXPECT_EQ(vals[0], 6000);
    EXPECT_EQ(vals[1], 7);
    EXPECT_EQ(vals[2], -7);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(s.img_list, &size), 0);
    EXPECT_EQ(size, 24u);
    int32_t thumb = 0;
    ASSERT_EQ(emm_get(s.img_list, 0, 4, &thumb), 0);
    EXPECT_NE(thumb, 0);
    // The page keeps its frames.
    EXPECT_EQ(frames_on(doc).size(), 6u);

    // Scrolling: up one, down one, and the selected row follows its entry.
    pick_row(0);
    EXPECT_EQ(state().sel_obj, 1);
    EXPECT_EQ(box(3, MBS_DOWN), 0);
    EXPECT_EQ(state().clip.sld.slindex, 1);  // the last entry is in view already
    EXPECT_EQ(box(3, MBS_UP), 0);
    EXPECT_EQ(state().clip.sld.slindex, 0);
    EXPECT_EQ(state().clip.sel, 1);
    EXPECT_EQ(box(3, MBS_SLIDER, 9), 0);  // beyond the end: the last five
    EXPECT_EQ(state().clip.sld.slindex, 1);
    EXPECT_EQ(state().clip.sel, 0);
    pick_row(0);  // the selected row again clears the selection
    EXPECT_EQ(state().sel_obj, -1);
    EXPECT_EQ(uint16_t(state().clip.sel), 0xFFFF);
}

TEST_F(Clipboard, CutEntryMovesBackIntoItsDocumentAndTheClipboardDocumentGoes)
{
    const int32_t doc = open();
    const int32_t f = add_frame(doc, 500);
    select_only(doc, f);
    icon(CLP_CUT);
    EXPECT_TRUE(frames_on(doc).empty());
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_TRUE(same(entries()[0], f));
    EXPECT_EQ(clip_objects(doc).size(), 1u);

    icon(CLP_MOVE);  // the new entry is selected
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(same(mod.pasted, f));
    EXPECT_FALSE(mod.copied);
    ASSERT_EQ(frames_on(doc).size(), 1u);
    EXPECT_TRUE(same(frames_on(doc)[0], f));
    EXPECT_EQ(owners(f).size(), 1u);
    EXPECT_EQ(state().clip.sld.nentry, 0);
    EXPECT_EQ(state().sel_obj, -1);
    // Nothing is left over: no clipboard module data in the document, none listed.
    EXPECT_TRUE(clip_objects(doc).empty());
    EXPECT_TRUE(Doc::list(state().clip_list).empty());
}

TEST_F(Clipboard, CopyFromTheClipboardIntoTheSameDocumentUsesTheModulesCopyPaste)
{
    const int32_t doc = open();
    select_only(doc, add_frame(doc, 500));
    icon(CLP_COPY);
    const int32_t entry = entries()[0];
    icon(CLP_PASTE);
    EXPECT_TRUE(mod.copied);
    EXPECT_FALSE(same(mod.pasted, entry));
    EXPECT_EQ(frames_on(doc).size(), 2u);
    EXPECT_EQ(state().clip.sld.nentry, 1);  // a copy leaves the entry
    EXPECT_EQ(clip_objects(doc).size(), 1u);
}

TEST_F(Clipboard, PasteIntoAnotherDocumentBringsFontsColoursAndStyles)
{
    const int32_t src = open("source.vdk");
    DOC s = read_rec<DOC>(src);
    // A colour, a font of the source's own and one whose file the target has under another case.
    int32_t teal = named(RK_FST, sizeof(FST), "Teal");
    link(make(RK_CDS), teal);
    link(teal, s.fstlst);
    const int32_t own = make(RK_FNT), twin = make(RK_FNT);
    link(twin, s.fntlst);
    ASSERT_EQ(dsm_fnains(s.fnamlst, twin, 0, "arial.ttf"), 0);
    link(own, s.fntlst);
    ASSERT_EQ(dsm_fnains(s.fnamlst, own, 0, "OWN.TTF"), 0);
    auto style = [&](const char* name, uint16_t font) {
        int32_t y = named(RK_STY, sizeof(STY), name);
        edit<STY>(y, [&](STY& st) { st.sd.fntnum = font; });
        link(y, s.stylst);
        return y;
    };
    const int32_t body = style("Body", 2), caption = style("Caption", 3);

    const int32_t area = add_frame(src, 100);
    edit<RAF>(data_of(area), [](RAF& a) { a.arast = rdef(0x10, 0, 0, 0); });
    const int32_t text = add_frame(src, 200, RK_FTX);
    const int32_t txt = make(RK_TXT);
    link(txt, data_of(text));
    uint32_t n = 0;
    ASSERT_GE(dsm_alink(body, txt, &n), 0);
    ASSERT_GE(dsm_alink(caption, txt, &n), 0);
    select_only(src, area);
    icon(CLP_COPY);
    select_only(src, text);
    icon(CLP_COPY);

    const int32_t dst = open("target.vdk");
    int32_t red = named(RK_FST, sizeof(FST), "Red");
    link(make(RK_CDS), red);
    link(red, read_rec<DOC>(dst).fstlst);

    icon(CLP_PASTE);  // the text frame, selected as the last copy
    EXPECT_TRUE(alerts.empty());
    const int32_t pasted_text = mod.pasted;
    EXPECT_FALSE(mod.copied);  // another document: a copy through paste
    pick_row(0);
    icon(CLP_MOVE);  // the area frame
    const int32_t pasted_area = mod.pasted;
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(state().clip.sld.nentry, 1);

    const DOC d = read_rec<DOC>(dst);
    const std::vector<int32_t> page = frames_on(dst);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_TRUE(same(page[0], pasted_text) && same(page[1], pasted_area));
    EXPECT_FALSE(same(pasted_text, text) || same(pasted_area, area));
    // The colour exists in the target and the frame names its number there.
    char name[260] = "";
    ASSERT_EQ(dom_colname(d.fstlst, 1, name), 0);
    EXPECT_STREQ(name, "Teal");
    EXPECT_EQ(read_rec<RAF>(data_of(pasted_area)).arast.blue, 1);
    // The styles came over, with the target's fonts: the twin by its name, the own font added.
    const std::vector<int32_t> styles = Doc::list(d.stylst);
    ASSERT_EQ(styles.size(), 2u);
    const std::vector<int32_t> fonts = Doc::list(d.fntlst);
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_TRUE(same(fonts[2], own));
    EXPECT_EQ(read_rec<STY>(styles[0]).sd.fntnum, 0);
    EXPECT_EQ(read_rec<STY>(styles[1]).sd.fntnum, 2);
    const int32_t ptxt = read_rec<FTX>(data_of(pasted_text)).text;
    EXPECT_EQ(Doc::list(d.stylst), (std::vector<int32_t>{styles[0], styles[1]}));
    for (int32_t y : styles) {
        const std::vector<int32_t> users = owners(y);
        EXPECT_TRUE(std::any_of(users.begin(), users.end(), [&](int32_t u) { return same(u, ptxt); }));
    }
    // The source keeps its own, and its clipboard the entry still in the box.
    EXPECT_EQ(Doc::list(read_rec<DOC>(src).stylst).size(), 2u);
    EXPECT_EQ(frames_on(src).size(), 2u);
    ASSERT_EQ(clip_objects(src).size(), 1u);
    EXPECT_TRUE(same(clip_objects(src)[0], entries()[0]));
    EXPECT_TRUE(clip_objects(dst).empty());
}

TEST_F(Clipboard, DeleteAsksTheModuleFirst)
{
    struct Case {
        const char* what;
        bool select;
        int32_t answer;
        std::vector<int16_t> queries;
        std::vector<int> alerts;
        int32_t left;
    };
    const Case cases[] = {
        {"entry, module leaves it to the clipboard", true, 2, {1}, {}, 0},
        {"entry, module deleted its frame", true, 0, {1}, {}, 1},
        {"no entry, nothing selected in the window", false, 2, {0}, {503}, 1},
        {"no entry, the window's frames deleted", false, 0, {0}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const int32_t doc = open();
        select_only(doc, add_frame(doc, 100));
        icon(CLP_COPY);
        if (!c.select)
            pick_row(0);
        mod.del_answer = c.answer;
        alerts.clear();
        icon(CLP_DELETE);
        EXPECT_EQ(mod.queries, c.queries);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(state().clip.sld.nentry, c.left);
        EXPECT_EQ(clip_objects(doc).size(), size_t(c.left));
    }
}

TEST_F(Clipboard, CommandsWithoutWindowSelectionOrEntryChangeNothing)
{
    struct Case {
        const char* what;
        bool window;
        bool frame_selected;
        uint8_t cmd;
        int alert;
    };
    const Case cases[] = {
        {"delete without a window", false, false, CLP_DELETE, 500},
        {"copy without a window", false, false, CLP_COPY, 500},
        {"cut with nothing selected", true, false, CLP_CUT, 501},
        {"move from an empty clipboard", true, true, CLP_MOVE, 502},
        {"copy from an empty clipboard", true, true, CLP_PASTE, 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.window) {
            const int32_t doc = open();
            const int32_t f = add_frame(doc, 100);
            if (c.frame_selected)
                select_only(doc, f);
        }
        icon(c.cmd);
        EXPECT_EQ(alerts, std::vector<int>{c.alert});
        EXPECT_EQ(state().clip.sld.nentry, 0);
        EXPECT_TRUE(entries().empty());
        uint32_t size = 1;
        ASSERT_EQ(emm_size(state().img_list, &size), 0);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(mod.queries.empty());
    }
}

TEST_F(Clipboard, EntryOutOfViewAsksBeforeItGoes)
{
    const int32_t doc = open();
    for (int i = 0; i < 7; ++i) {
        select_only(doc, add_frame(doc, 100 * i));
        icon(CLP_COPY);
    }
    EXPECT_EQ(box(3, MBS_SLIDER, 0), 0);
    pick_row(0);  // the first entry
    ASSERT_EQ(state().sel_obj, 0);
    EXPECT_EQ(box(3, MBS_SLIDER, 2), 0);  // scrolled out of view
    ASSERT_EQ(uint16_t(state().clip.sel), 0xFFFF);
    answer = 2;  // "Show" only scrolls it back
    icon(CLP_MOVE);
    EXPECT_EQ(alerts, std::vector<int>{505});
    EXPECT_EQ(mod.pasted, 0);
    EXPECT_EQ(state().clip.sld.slindex, 0);
    EXPECT_EQ(state().clip.sel, 0);
    EXPECT_EQ(box(3, MBS_SLIDER, 2), 0);
    answer = 1;  // "Yes"
    const int32_t first = entries()[0];
    icon(CLP_MOVE);
    EXPECT_EQ(alerts, (std::vector<int>{505, 505}));
    EXPECT_TRUE(same(mod.pasted, first));
    EXPECT_EQ(state().clip.sld.nentry, 6);
    EXPECT_EQ(state().sel_obj, 0);  // no entry before it: the new first one, brought into view
    EXPECT_EQ(state().clip.sld.slindex, 0);
    EXPECT_EQ(state().clip.sel, 0);
}

TEST_F(Clipboard, ServiceRefusesWhatIsNotItsOwn)
{
    const int32_t doc = open();
    const int32_t f = add_frame(doc, 100);
    EVD ev{};
    CLIPOBJ rec{f, {}};
    ev.x.p[1] = &rec;
    auto run = [&](uint8_t type, uint8_t cmd, CLIPTAB* t) {
        ev.t = EVT{type, 0, 0, cmd, 0};
        return clp_event(&ev, t, 0);
    };
    // Not a clipboard event, or no table to run it with.
    EXPECT_EQ(run(EV_KEY, CLP_CUT, &tab), 2);
    EXPECT_EQ(run(EV_CLIP, 17, &tab), 2);
    EXPECT_EQ(run(EV_CLIP, CLP_CUT, nullptr), 2);
    CLIPTAB bare{int32_t(vx_fourcc("BARE")), nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(run(EV_CLIP, CLP_COPY, &bare), 2);
    EXPECT_EQ(run(EV_CLIP, CLP_DELETE, &bare), 2);
    EXPECT_TRUE(alerts.empty());
    // A page frame is no clipboard object.
    EXPECT_EQ(run(EV_CLIP, CLP_MOVE, &tab), 1);
    EXPECT_EQ(alerts, std::vector<int>{148});
    // Another module's clipboard object neither.
    select_only(doc, f);
    EXPECT_EQ(run(EV_CLIP, CLP_COPY, &tab), 0);
    CLIPTAB other = tab;
    other.mod_id = int32_t(vx_fourcc("OTHR"));
    alerts.clear();
    EXPECT_EQ(run(EV_CLIP, CLP_PASTE, &other), 1);
    EXPECT_EQ(alerts, std::vector<int>{148});
    // A handle the store does not know is not kept (a store code: reported silently).
    mod.bogus = 0x7FFC;
    EXPECT_EQ(run(EV_CLIP, CLP_CUT, &tab), 1);
    EXPECT_EQ(rec.hobj, 0);
    EXPECT_EQ(clip_objects(doc).size(), 1u);
}

TEST_F(Clipboard, NoDocumentNoClipboard)
{
    EVD ev{};
    ev.t = EVT{EV_CLIP, 0, 0, CLP_COPY, 0};
    EXPECT_EQ(clp_event(&ev, &tab, 0), 1);
    EXPECT_EQ(alerts, std::vector<int>{43});
}

TEST_F(Clipboard, TheBoxWindowDrivesTheClipboard)
{
    static const bool registered = registerMenuBox(GetModuleHandleA("VXKERNEL.DLL"));
    ASSERT_TRUE(registered);
    const int32_t doc = open();
    OMP* omp = evn_omp();
    for (OMPE& e : omp->mb)
        e = OMPE{};
    omp->mb[0] = OMPE{vx_fourcc("_CLP"), 0, 700, 10, 0, nullptr};  // beside the document window
    ASSERT_EQ(ie_mnb(1), 0);
    vxwin_run_until_idle();
    const HWND h = omp->mb[0].hwnd;
    ASSERT_NE(h, nullptr);
    // The program keeps the MDI client below the boxes.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    auto click = [&](int x, int y) {
        vxwin_input_click(vxwin_client_point(h, x, y + cap), VK_LBUTTON);
        vxwin_run_until_idle();
    };

    select_only(doc, add_frame(doc, 100));
    click(55, 226);  // "Copy from Page"
    EXPECT_EQ(state().clip.sld.nentry, 1);
    EXPECT_EQ(state().clip.sel, 0);
    EXPECT_EQ(state().clip.sld.nobj, 5);
    click(60, 35);  // the selected row again
    EXPECT_EQ(state().sel_obj, -1);
    click(60, 35);
    EXPECT_EQ(state().sel_obj, 0);
    click(92, 263);  // "Delete from Clipboard": the module leaves it to the clipboard
    EXPECT_EQ(mod.queries, std::vector<int16_t>{1});
    EXPECT_EQ(state().clip.sld.nentry, 0);
    EXPECT_TRUE(clip_objects(doc).empty());
    EXPECT_TRUE(alerts.empty());
    ie_mnb(0);
}

TEST_F(Clipboard, ModuleZeroIsRegisteredWithItsBox)
{
    int16_t n = 0;
    MODSTR* mods = evn_mods(&n);
    ASSERT_GE(n, 1);
    EXPECT_EQ(mods[0].id, vx_fourcc("_CLP"));
    EXPECT_NE(mods[0].pmod, nullptr);
    evn_release();
    // Keys and the module change are taken; other events are not.
    EVD ev{};
    ev.t = EVT{EV_MODCHG, 0, 0, 0, 0};
    EXPECT_EQ(mod_c_evh(&ev), 0);
    ev.t = EVT{EV_MPOS, 0, 0, 0, 0};
    EXPECT_EQ(mod_c_evh(&ev), 2);
    EXPECT_EQ(mod_c_evh(nullptr), 2);
}

}  // namespace
