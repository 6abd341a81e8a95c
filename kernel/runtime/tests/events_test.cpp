// Event dispatch: targets, redirect lists, the module-change and module-box protocols, notices to
// modules with open boxes, automatic save; checked by the logs of the test modules and managers.

#include "fixture.h"

#include <functional>

#include "desk.h"

namespace {

using rt::RuntimeTest;
using Strings = std::vector<std::string>;

// The parameter takes exactly four characters plus the terminating zero, so an identifier of
// another length does not compile. The cast gives the signed type in which the event calls take
// module ids.
int32_t id(const char (&s)[5]) { return int32_t(vx_fourcc(s)); }

// The module number comes second here, but the log prints the fields in another order:
// event(EV_MBOX, 2, 1, 6, 9) is logged as "m2 s1,6,9".
EVD event(uint8_t type, uint8_t modnum = MN_NONE, uint8_t spec0 = 0, uint8_t spec1 = 0,
          uint8_t spec2 = 0)
{
    // Zeroes the fields outside the event header, so source, key code, window and slider position
    // are 0 unless a test sets them.
    EVD e{};
    e.t = EVT{type, spec0, modnum, spec1, spec2};
    return e;
}

// Four modules: ALFA 1, BETA 2, the temporary TMPT 3 and GAMA 4 (the clipboard module is 0);
// ALFA is active.
class EventsTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        for (const char* m : {"ALFA.VXM", "BETA.VXM", "TMPT.VXM", "GAMA.VXM"})
            copy_module(m);
        // The order of this list gives the modules their numbers: ALFA.VXM comes first and becomes
        // 1, GAMA.VXM becomes 4. The expected log lines rely on it.
        ASSERT_EQ(start(R"(["ALFA.VXM" "BETA.VXM" "TMPT.VXM" "GAMA.VXM"])"), 0);
        for (const char* m : {"ALFA", "BETA", "TMPT", "GAMA"})
            attach(int32_t(vx_fourcc(*reinterpret_cast<const char(*)[5]>(m))));
        // Activating ALFA itself produces notices, so the log is emptied afterwards and a test
        // sees just the lines it causes.
        EVD e = event(EV_MODCHG, 1);
        ASSERT_EQ(evn_disp(-1, &e), 0);
        rt::lines.clear();
    }
    // Sends a full table of answers, one per event type, so the types not named go back to their
    // defaults. The type indexes the table and must lie below 16. The named answer is written last
    // and can therefore also replace the 0 for the two change notices. A failing ASSERT_EQ leaves
    // this helper, not the calling test.
    static void answers(const char (&m)[5], uint8_t type, int16_t answer)
    {
        int16_t a[16];
        for (int16_t& x : a)
            x = EV_NOTCONSUMED;
        a[EV_MODCHG] = a[EV_SUBCHG] = 0;
        a[type] = answer;
        ASSERT_EQ(xmd_xfunc(id(m), TM_ANSWERS, a), 0);
    }
    // Has the module itself change its redirect entry. Type -1 with set 0 takes back its entries
    // for every type at once.
    static void redirect(const char (&m)[5], int16_t type, int16_t set = 1)
    {
        int16_t a[2] = {type, set};
        ASSERT_EQ(xmd_xfunc(id(m), TM_REDIRECT, a), 0);
    }
};

TEST_F(EventsTest, DispatchScenarios)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<int32_t()> send;
        int32_t answer;
        Strings lines;
        int32_t active;  // evn_active() afterwards
        int32_t remembered;  // evn_actmod() afterwards
    };
    // The senders copy this event before dispatching, because evn_disp takes a pointer to a record
    // it may change.
    const EVD menu7 = event(EV_MENU, MN_NONE, 0, 0, 7);
    const Case cases[] = {
        {"redirect: last registered first, a consumer stops the dispatch",
         [] {
             // BETA registers last and is asked first. It does not consume, so ALFA is asked; its
             // answer 0 ends the dispatch, and the menu manager gets no line.
             redirect("ALFA", EV_MENU);
             redirect("BETA", EV_MENU);
             answers("ALFA", EV_MENU, 0);
         },
         [&] { EVD e = menu7; return evn_disp(-1, &e); }, 0,
         {"BETA ev12 m2 s0,0,7 src7 act1/0", "ALFA ev12 m1 s0,0,7 src7 act1/0"}, id("ALFA"), 0},
        {"redirect: nobody consumes, the menu manager gets it",
         [] {
             redirect("ALFA", EV_MENU);
             redirect("BETA", EV_MENU);
             // A repeated registration neither adds a second entry nor moves ALFA to the front:
             // the expected lines still show BETA first and ALFA once.
             redirect("ALFA", EV_MENU);  // once only
         },
         [&] { EVD e = menu7; return evn_disp(-1, &e); }, 2,
         {"BETA ev12 m2 s0,0,7 src7 act1/0", "ALFA ev12 m1 s0,0,7 src7 act1/0",
          "PDM ev12 m254 s0,0,7 src0 act1/0"},
         id("ALFA"), 0},
        {"redirect: removed again",
         [] {
             redirect("ALFA", EV_MENU);
             redirect("ALFA", -1, 0);
         },
         [&] { EVD e = menu7; return evn_disp(-1, &e); }, 2, {"PDM ev12 m254 s0,0,7 src0 act1/0"},
         id("ALFA"), 0},
        {"an unconsumed window message reaches the window manager",
         [] { redirect("GAMA", EV_WINDOW); },
         [] {
             EVD e = event(EV_WINDOW);
             e.msgtyp = 20;
             return evn_disp(-1, &e);
         },
         2,
         {"GAMA ev3 m4 s0,0,0 src7 act1/0", "DEM ev3 m240 s0,0,0 src0 act1/0",
          "WIM ev3 m253 s0,0,0 src0 act1/0"},
         id("ALFA"), 0},
        {"key Alt+Esc and menu command 46 start the recorder", [] {},
         [] {
             EVD k = event(EV_KEY);
             k.kcode = EV_RECKEY;
             // The two answers are added, so the expected 0 covers both events, and the two REC
             // lines show that each one started the recorder.
             EVD m = event(EV_MENU, MN_NONE, 0, 0, EV_RECCMD);
             return evn_disp(-1, &k) + evn_disp(-1, &m);
         },
         0, {"REC", "REC"}, id("ALFA"), 0},
        {"a notice to nobody leaves the recorder alone", [] {},
         [] {
             EVD e = event(EV_INTERN, MN_NONE, 0, 9);
             return evn_event(id("_VEL"), &e);
         },
         0, {}, id("ALFA"), 0},
        {"without a document window a click is dropped", [] { redirect("ALFA", EV_CLICK); },
         [] {
             // ALFA is registered for clicks and still logs nothing, so the click is dropped
             // before the redirect list is used.
             EVD e = event(EV_CLICK);
             return evn_disp(-1, &e);
         },
         0, {}, id("ALFA"), 0},
        {"a built-in id with number 255 consumes the event", [] {},
         [] {
             EVD e = event(EV_MODCHG, MN_NONE, 0, 2);
             return evn_disp(id("_SEP"), &e);
         },
         0, {}, id("ALFA"), 0},
        {"an unknown id", [] {},
         [] {
             EVD e = event(EV_FRAME);
             return evn_disp(id("NONE"), &e);
         },
         XMD_ENOTLOADED, {}, id("ALFA"), 0},
        {"a temporary module over ALFA: ALFA is remembered without a notice", [] {},
         [] {
             // evn_active() goes on reporting ALFA while the log shows module 3 as current. The
             // remembered module is non-zero for as long as the temporary one is on top.
             EVD e = event(EV_MODCHG, 3);
             return evn_disp(-1, &e);
         },
         0, {"TMPT ev13 m3 s0,0,3 src0 act3/0"}, id("ALFA"), id("ALFA")},
        {"back to ALFA: the temporary module steps back, ALFA returns",
         [] {
             EVD e = event(EV_MODCHG, 3);
             evn_disp(-1, &e);
         },
         [] {
             // ALFA gets spec0 1 here, which tells a return from under a temporary module apart
             // from a fresh activation, where BETA in the next case gets 0.
             EVD e = event(EV_MODCHG, 1);
             return evn_disp(-1, &e);
         },
         0, {"TMPT ev13 m3 s0,0,1 src2 act1/0", "ALFA ev13 m1 s1,0,1 src0 act1/0"}, id("ALFA"), 0},
        {"on to BETA: the temporary module and ALFA step back",
         [] {
             EVD e = event(EV_MODCHG, 3);
             evn_disp(-1, &e);
         },
         [] {
             // Both modules that step back are told the number of the newcomer in spec2, and the
             // current module is already 2 when the first of these notices arrives.
             EVD e = event(EV_MODCHG, 2);
             return evn_disp(-1, &e);
         },
         0,
         {"TMPT ev13 m3 s0,0,2 src2 act2/0", "ALFA ev13 m1 s0,0,2 src2 act2/0",
          "BETA ev13 m2 s0,0,2 src0 act2/0"},
         id("BETA"), 0},
        {"a box of an inactive module: activated for the event, then ALFA again", [] {},
         [] {
             // Box 1 of BETA is not the active one, so the module change is followed by a box
             // change (ev14) before the event itself (ev15), and both are undone in reverse order.
             // The result 2 is BETA's answer to the box event, not that of the notices around it,
             // which answer 0.
             EVD e = event(EV_MBOX, 2, 1, 6, 9);
             e.slpos = 42;
             return evn_disp(-1, &e);
         },
         2,
         {"ALFA ev13 m1 s0,0,2 src2 act2/0", "BETA ev13 m2 s0,0,2 src6 act2/0",
          "BETA ev14 m2 s0,0,1 src6 act2/0", "BETA ev15 m2 s1,6,9 src0 act2/1",
          "BETA ev14 m2 s0,0,0 src6 act2/1", "BETA ev13 m2 s0,0,1 src2 act1/0",
          "ALFA ev13 m1 s0,0,1 src6 act1/0"},
         id("ALFA"), 0},
        {"a box of the active module and box goes straight to it", [] { answers("ALFA", EV_MBOX, 0); },
         [] {
             EVD e = event(EV_MBOX, 1, 0, 6, 3);
             return evn_disp(-1, &e);
         },
         0, {"ALFA ev15 m1 s0,6,3 src0 act1/0"}, id("ALFA"), 0},
        {"internal notices go to their addressee only", [] { redirect("BETA", EV_INTERN); },
         [] {
             // BETA is registered for this type but gets no line, since the redirect lists are not
             // consulted for internal notices.
             EVD e = event(EV_INTERN, 4, 0, 9);
             return evn_disp(-1, &e);
         },
         2, {"GAMA ev10 m4 s0,9,0 src0 act1/0 p0000"}, id("ALFA"), 0},
        {"evn_event marks the source and skips the redirect lists", [] { redirect("BETA", EV_FRAME); },
         [] {
             EVD e = event(EV_FRAME, 4);
             return evn_event(-1, &e);
         },
         2, {"GAMA ev6 m4 s0,0,0 src5 act1/0"}, id("ALFA"), 0},
        {"a nested event leaves the outer record intact",
         [] {
             redirect("ALFA", EV_MENU);
             // While ALFA handles the menu event it sends a frame event to BETA. The "after" line
             // must repeat the values of the first line, which fails if the inner dispatch
             // overwrites the outer record.
             TMNEST n{EV_MENU, EV_FRAME, id("BETA")};
             xmd_xfunc(id("ALFA"), TM_NEST, &n);
             answers("ALFA", EV_MENU, 0);
         },
         [&] { EVD e = menu7; return evn_disp(-1, &e); }, 0,
         {"ALFA ev12 m1 s0,0,7 src7 act1/0", "BETA ev6 m2 s0,0,0 src5 act1/0",
          "ALFA after ev12 m1 s0,0,7 src7 act1/0"},
         id("ALFA"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from ALFA active, no redirects and the default answers.
        EVD home = event(EV_MODCHG, 1);
        evn_disp(-1, &home);
        evn_redirect(id("ALFA"), -1, 0);
        evn_redirect(id("BETA"), -1, 0);
        evn_redirect(id("GAMA"), -1, 0);
        for (const char* m : {"ALFA", "BETA", "GAMA"}) {
            int16_t a[16];
            for (int16_t& x : a)
                x = EV_NOTCONSUMED;
            a[EV_MODCHG] = a[EV_SUBCHG] = 0;
            xmd_xfunc(int32_t(vx_fourcc(*reinterpret_cast<const char(*)[5]>(m))), TM_ANSWERS, a);
        }
        // Type -1 matches no event, which switches off the nested sending set up by an earlier
        // case.
        TMNEST off{-1, 0, 0};
        xmd_xfunc(id("ALFA"), TM_NEST, &off);
        c.prepare();
        // Cleared after the preparation, which may itself dispatch events, so that the comparison
        // covers just the lines of the send.
        rt::lines.clear();
        EXPECT_EQ(c.send(), c.answer);
        EXPECT_EQ(rt::lines, c.lines);
        EXPECT_EQ(evn_active(), c.active);
        EXPECT_EQ(evn_actmod(), c.remembered);
    }
}

TEST_F(EventsTest, ClicksAndKeysReachTheOwnerOfTheTopWindow)
{
    desk::open_frame();
    ASSERT_NE(wim_init(), nullptr);
    HWND alfa = nullptr, beta = nullptr;
    ASSERT_EQ(wim_alloc(id("ALFA"), 0, WIM_DOCKIND, &alfa), 0);
    ASSERT_EQ(wim_alloc(id("BETA"), 0, WIM_DOCKIND, &beta), 0);
    ASSERT_EQ(wim_open(alfa, 0, 0, 300, 200), 0);
    ASSERT_EQ(wim_open(beta, 50, 50, 300, 200), 0);
    rt::lines.clear();

    // The window opened last is on top; then the other one is activated.
    EVD click = event(EV_CLICK);
    click.hwnd = beta;
    EVD key = event(EV_KEY);
    key.kcode = 'a';
    EXPECT_EQ(evn_disp(-1, &click), 2);
    EXPECT_EQ(evn_disp(-1, &key), 2);
    EXPECT_EQ(rt::lines, (Strings{"BETA ev1 m2 s0,0,0 src0 act1/0", "BETA ev9 m2 s0,0,0 src0 act1/0"}));
    // Brings ALFA's window to the top. The log is cleared afterwards because the activation may
    // leave lines of its own.
    SendMessageA(desk::client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(alfa), 0);
    rt::lines.clear();
    // The event still carries BETA's window handle, yet ALFA receives it: the target follows the
    // top window, not the handle in the event.
    EXPECT_EQ(evn_disp(-1, &click), 2);
    EXPECT_EQ(rt::lines, Strings{"ALFA ev1 m1 s0,0,0 src0 act1/0"});

    wim_exit();
    desk::close_frame();
}

TEST_F(EventsTest, RedirectNamesOnlyKnownModules)
{
    EXPECT_EQ(evn_redirect(id("NONE"), EV_CLICK, 1), XMD_ENOTLOADED);
    EXPECT_EQ(evn_redirect(id("ALFA"), -1, 1), 0);
    EXPECT_EQ(evn_redirect(id("ALFA"), -1, 0), 0);
}

TEST_F(EventsTest, UpdateNoticesReachModulesWithOpenBoxes)
{
    OMP* omp = evn_omp();
    // Entering the ids by hand stands for open boxes of BETA and GAMA. ALFA has no entry and gets
    // no notice, although it is the active module.
    omp->mb[0].id = vx_fourcc("BETA");
    omp->mb[1].id = vx_fourcc("GAMA");
    // A mask of 0 reaches the modules as ffff, meaning everything, whereas 0x12 below arrives
    // unchanged.
    EXPECT_EQ(evn_update(0), 0);
    EXPECT_EQ(rt::lines, (Strings{"BETA ev10 m2 s0,9,0 src5 act1/0 pffff",
                                  "GAMA ev10 m4 s0,9,0 src5 act1/0 pffff"}));
    rt::lines.clear();
    evn_update(0x12);
    EXPECT_EQ(rt::lines.size(), 2u);
    EXPECT_EQ(rt::lines[0], "BETA ev10 m2 s0,9,0 src5 act1/0 p0012");
}

TEST_F(EventsTest, ChangeNoticesOfADocumentChange)
{
    // A change begins (spec2 0) and ends (spec2 non-zero) with the temporary module over ALFA;
    // the kernel itself sends them (no current target).
    EVD t = event(EV_MODCHG, 3);
    evn_disp(-1, &t);
    rt::lines.clear();
    // The beginning is told to ALFA first and to the temporary module second; the end runs in the
    // opposite order. At the end each module finds its own number in spec2, 3 and then 1.
    EVD begin = event(EV_MODCHG, 0, 1, 1, 0);
    evn_evopen(&begin);
    EVD end = event(EV_MODCHG, 0, 0, 0, 1);
    evn_evopen(&end);
    EXPECT_EQ(rt::lines, (Strings{"ALFA ev13 m1 s0,0,0 src6 act3/0",
                                  "TMPT ev13 m3 s0,0,255 src6 act3/0",
                                  "TMPT ev13 m3 s0,0,3 src6 act3/0",
                                  "ALFA ev13 m1 s0,0,1 src6 act3/0"}));
}

TEST_F(EventsTest, CommonHandsForeignBoxEventsToTheActiveBox)
{
    // Box 1 of module 2 is not the active box, so ALFA gets an event for its own box 0. The item
    // in it is the second argument, 5, and not the 4 of the incoming event.
    EVD e = event(EV_MBOX, 2, 1, 0, 4);
    e.source = 1;
    EXPECT_EQ(evn_common(&e, 5), 2);  // ALFA answers 2 by default
    EXPECT_EQ(rt::lines, Strings{"ALFA ev15 m1 s0,0,5 src5 act1/0"});
    rt::lines.clear();
    // This event already belongs to the active box, and the key is no box event: neither is passed
    // on, and the answer is 2 with an empty log.
    EVD own = event(EV_MBOX, 1, 0, 0, 4);
    own.source = 1;
    EVD key = event(EV_KEY);
    EXPECT_EQ(evn_common(&own, 5), 2);
    EXPECT_EQ(evn_common(&key, 5), 2);
    EXPECT_TRUE(rt::lines.empty());
}

TEST_F(EventsTest, ClipboardDefaultNeedsTheFrameModule)
{
    EVD e = event(EV_CLIP, 1, 0, 16);
    EXPECT_EQ(evn_cldefault(&e), 1);
    EXPECT_EQ(rt::alerts, Strings{"89"});
    EVD other = event(EV_KEY);
    EXPECT_EQ(evn_cldefault(&other), 2);

    // The module is copied and loaded only now, because the first half of the test needs it to be
    // absent.
    copy_module("FRAM.VXM");
    const std::string path = (dir / "modules" / "FRAM.VXM").string();
    ASSERT_EQ(load_mod(path.c_str(), 0, 0, 1, 0), 1);
    attach(id("FRAM"));
    rt::lines.clear();
    EXPECT_EQ(evn_cldefault(&e), 2);
    // The event arrives as it was sent, still with module number 1 although FRAM receives it.
    EXPECT_EQ(rt::lines, Strings{"FRAM ev8 m1 s0,16,0 src0 act0/0"});
}

TEST_F(EventsTest, AutomaticSaveFollowsTheTickAndTheLock)
{
    set_mmpb()->savetime = 1;  // 200 ticks
    rt::visible_documents = 1;
    rt::tick = 1000;
    // Called with the tick at 1000, so the first save falls due at 1200: the input at 1150 is too
    // early, the one at 1201 saves. The argument 0 leaves the lock count as it is.
    evn_asc(0);
    // Any input event drives the check. This one goes to the clipboard module, whose line follows
    // the save lines, so the save runs before the event is delivered.
    auto input_at = [](uint32_t t) {
        rt::lines.clear();
        rt::tick = t;
        EVD e = event(EV_INTERN, 0);
        evn_disp(-1, &e);
        return rt::lines;
    };
    // Saved under the notice "Velmora\xae Auto Save" inside a change of documents.
    const Strings saved{"VIEW 0", "SAVEALL under Velmora\xae Auto Save", "VIEW 1",
                        "CLP ev10 m0 s0,0,0 src0 act1/0 p0000"};
    const Strings nothing{"CLP ev10 m0 s0,0,0 src0 act1/0 p0000"};
    EXPECT_EQ(input_at(1150), nothing);
    EXPECT_EQ(input_at(1201), saved);
    EXPECT_EQ(input_at(1300), nothing);  // due again at 1401
    // Locks twice, so the save due at 1401 does not happen at 1500.
    evn_asc(2);
    EXPECT_EQ(input_at(1500), nothing);
    evn_asc(-5);  // the lock stays at 0, not below
    // From 0 this locks once. Had the count dropped to -3, one more would not have locked, and
    // 1600 would have saved.
    evn_asc(1);
    EXPECT_EQ(input_at(1600), nothing);
    // Back to 0. The overdue save is not lost but follows with the next input, at 1700.
    evn_asc(-1);
    EXPECT_EQ(input_at(1700), saved);
    rt::visible_documents = 0;
    // The next save is due at 1900, but without a visible document nothing is saved.
    EXPECT_EQ(input_at(2000), nothing);
    // A save time of 0 turns the automatic save off, even with a visible document and long after
    // the last save.
    set_mmpb()->savetime = 0;
    evn_asc(0);
    rt::visible_documents = 1;
    EXPECT_EQ(input_at(9000), nothing);
}

}  // namespace
