// Message queues: posting and sending, dropped messages, nested loops, quit, timers on the layer
// clock, hooks, key translation.
#include <atomic>
#include <thread>

#include "win_fixture.h"

using namespace wintest;

namespace {

class Messages : public WinTest {};

TEST_F(Messages, PostedMessageToADestroyedWindowIsDropped) {
    const HWND a = frame(0, 0, 50, 50), b = frame(60, 0, 50, 50);
    // The loop is drained before the log is cleared, because messages left over from making the
    // windows would otherwise be dispatched by the later run and logged among those under test.
    vxwin_run_until_idle();
    log().clear();
    PostMessageA(a, WM_USER, 1, 0);
    PostMessageA(b, WM_USER, 2, 0);
    DestroyWindow(a);
    // The first post to a was accepted while the window lived and has to vanish from the queue.
    // This one comes after the destruction and must fail at the call itself, so the error code is
    // read straight after it.
    EXPECT_FALSE(PostMessageA(a, WM_USER, 3, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    vxwin_run_until_idle();
    EXPECT_EQ(picked({WM_USER}), (std::vector<std::pair<HWND, UINT>>{{b, WM_USER}}));

    // A thread message (null window) comes out of GetMessage and goes nowhere when dispatched.
    PostMessageA(nullptr, WM_USER + 5, 7, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(DispatchMessageA(&m), 0);
}

TEST_F(Messages, NestedLoopReturnsWhenItsWindowIsDestroyed) {
    // Static rather than captured, so that the one handler below sees the second dialog when the
    // variable is assigned again. The counters are reset by hand because statics outlive a
    // repeated run of the test.
    static HWND dialog;
    static int loops_done = 0;
    static int filtered_result = 0;
    loops_done = filtered_result = 0;
    const HWND main = frame(0, 0, 100, 100);
    dialog = frame(20, 20, 60, 60);
    handler() = [main](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (h == main && m == WM_USER && wp == 1) {
            // A modal loop of the kind the program runs for its dialogs.
            MSG msg;
            // IsWindow is asked before GetMessageA on each turn. Once the timer has destroyed the
            // dialog nothing more is posted, so a loop that went straight to GetMessageA would
            // wait for ever.
            while (IsWindow(dialog) && GetMessageA(&msg, nullptr, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            ++loops_done;
        }
        if (h == main && m == WM_USER && wp == 2) {
            MSG msg;
            // Kept as an int and compared with > 0, since GetMessageA has three outcomes. Taken as
            // a truth value, -1 would count as success and the loop would go on dispatching a
            // stale message.
            int r;
            while ((r = GetMessageA(&msg, dialog, 0, 0)) > 0) DispatchMessageA(&msg);
            filtered_result = r;
        }
        if (h == dialog && m == WM_TIMER) DestroyWindow(dialog);
        return false;
    };
    // The clock moves on from another thread while the nested loop waits, as a tick arrives.
    auto tick_later = [] {
        return std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            vxwin_clock_advance(100);
        });
    };
    SetTimer(dialog, 1, 100, nullptr);
    PostMessageA(main, WM_USER, 1, 0);
    // Started before the run, because the run does not return until the nested loop has ended. The
    // timer is set earlier still, so the advance of 100 makes its period of 100 due even if it
    // comes before the loop is waiting.
    std::thread ticker = tick_later();
    vxwin_run_until_idle();  // enters the nested loop, which returns once its window has gone
    ticker.join();
    EXPECT_EQ(loops_done, 1);
    EXPECT_FALSE(IsWindow(dialog));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "nothing left over";

    // A loop filtered on a window ends with -1 once the window has gone.
    dialog = frame(20, 20, 60, 60);
    SetTimer(dialog, 1, 100, nullptr);
    PostMessageA(main, WM_USER, 2, 0);
    ticker = tick_later();
    vxwin_run_until_idle();
    ticker.join();
    EXPECT_EQ(filtered_result, -1);
}

TEST_F(Messages, QuitEndsGetMessageAfterPostedMessages) {
    const HWND w = frame(0, 0, 10, 10);
    vxwin_run_until_idle();
    PostQuitMessage(3);
    // Posted after the quit on purpose: the message must still come out first, so the quit cannot
    // simply stand in the queue in order of posting.
    PostMessageA(w, WM_USER, 0, 0);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "posted messages come before the quit";
    EXPECT_EQ(vxwin_run_until_idle(), 0) << "run_until_idle leaves the quit queued";
    EXPECT_EQ(GetMessageA(&m, w, WM_USER, WM_USER), FALSE) << "WM_QUIT ignores filters";
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Messages, TimersFireAsTheClockAdvances) {
    const HWND w = frame(0, 0, 10, 10);
    static int callbacks = 0;
    callbacks = 0;
    SetTimer(w, 7, 100, nullptr);
    // With no window the id passed in is ignored and the returned one names the timer, so it is
    // kept for the KillTimer call further down.
    const UINT_PTR thread_timer =
        SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++callbacks; });
    EXPECT_NE(thread_timer, 0u);
    vxwin_run_until_idle();
    log().clear();
    // In 1000 ms the period of 100 comes due 10 times and the period of 250 comes due 4 times. The
    // second timer reports to its callback, so the log holds id 7 alone.
    vxwin_run_for(1000);
    EXPECT_EQ(count(w, WM_TIMER), 10);
    EXPECT_EQ(callbacks, 4);
    for (const Logged& l : log()) {
        if (l.msg == WM_TIMER) {
            EXPECT_EQ(l.wp, 7u);
        }
    }

    // A late loop sees one WM_TIMER however far the clock went.
    log().clear();
    // Unlike vxwin_run_for, this moves the clock without running the loop. Ten periods pass
    // unseen, and the run after it finds them merged into one message.
    vxwin_clock_advance(1000);
    vxwin_run_until_idle();
    EXPECT_EQ(count(w, WM_TIMER), 1);

    // Setting the same timer again restarts it; killing stops it.
    SetTimer(w, 7, 300, nullptr);
    log().clear();
    // Had the old period of 100 survived, messages would show up here. With the new one, 299 ms is
    // one short and the next millisecond makes it due.
    vxwin_run_for(299);
    EXPECT_EQ(count(w, WM_TIMER), 0);
    vxwin_run_for(1);
    EXPECT_EQ(count(w, WM_TIMER), 1);
    EXPECT_TRUE(KillTimer(w, 7));
    EXPECT_FALSE(KillTimer(w, 7));
    EXPECT_TRUE(KillTimer(nullptr, thread_timer));
    log().clear();
    vxwin_run_for(1000);
    EXPECT_EQ(count(w, WM_TIMER), 0);
    // The timers of a window go with it.
    SetTimer(w, 8, 100, nullptr);
    DestroyWindow(w);
    vxwin_run_for(200);
    EXPECT_FALSE(KillTimer(w, 8));
}

TEST_F(Messages, PostFromAnotherThreadWakesTheLoop) {
    vxwin_clock_set_manual(false);
    const HWND w = frame(0, 0, 10, 10);
    vxwin_run_until_idle();
    // The queue has been drained, so GetMessageA has nothing to return until the worker posts. The
    // sleep gives the main thread time to be waiting by then, which is the state to be woken from.
    std::thread worker([w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(150, 1), 0);
    });
    MSG m;
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    worker.join();
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_COMMAND));
}

TEST_F(Messages, BroadcastReachesTopLevelWindowsOnly) {
    const HWND a = frame(0, 0, 50, 50), b = frame(60, 0, 50, 50);
    const HWND c = child(a, 0, 0, 10, 10);
    vxwin_run_until_idle();
    log().clear();
    PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);  // one pending notice per window is enough
    vxwin_run_until_idle();
    EXPECT_EQ(count(a, WM_FONTCHANGE), 1);
    EXPECT_EQ(count(b, WM_FONTCHANGE), 1);
    EXPECT_EQ(count(c, WM_FONTCHANGE), 0);
    // Registering a font file tells every window once.
    log().clear();
    AddFontResourceA("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Both calls are made before the loop runs, so their two notices merge into one, as the two
    // posts above do.
    RemoveFontResourceA("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    vxwin_run_until_idle();
    EXPECT_EQ(count(a, WM_FONTCHANGE), 1);
    log().clear();
    // A sent broadcast reaches the window procedures before the call returns, so the counts are
    // read without running the loop.
    SendMessageA(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(count(a, WM_SYSCOLORCHANGE) + count(b, WM_SYSCOLORCHANGE), 2);
}

LRESULT CALLBACK newest(int code, WPARAM wp, LPARAM lp);
// Globals, because a hook procedure is a plain function without captures and newest needs its own
// handle to pass the call on.
HHOOK g_new, g_old;
std::vector<std::string> g_calls;

LRESULT CALLBACK newest(int code, WPARAM wp, LPARAM lp) {
    g_calls.push_back("new");
    return CallNextHookEx(g_new, code, wp, lp);
}
// A nonzero result says that the message is taken. As newest returns what CallNextHookEx gives it,
// this answer becomes the result of CallMsgFilterA: true for WM_USER, false for WM_USER + 1.
LRESULT CALLBACK oldest(int code, WPARAM, LPARAM lp) {
    g_calls.push_back("old");
    const auto* m = reinterpret_cast<MSG*>(lp);
    return code == MSGF_DIALOGBOX && m->message == WM_USER;  // takes this one
}

TEST_F(Messages, HookChainsRunNewestFirst) {
    g_calls.clear();
    g_old = SetWindowsHookExA(WH_MSGFILTER, oldest, nullptr, GetCurrentThreadId());
    g_new = SetWindowsHookExA(WH_MSGFILTER, newest, nullptr, GetCurrentThreadId());
    MSG m{nullptr, WM_USER, 0, 0, 0, {0, 0}};
    EXPECT_TRUE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
    m.message = WM_USER + 1;
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"new", "old", "new", "old"}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_new));
    EXPECT_FALSE(UnhookWindowsHookEx(g_new));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
    UnhookWindowsHookEx(g_old);

    // A CBT hook can refuse a window.
    const HHOOK cbt = SetWindowsHookExA(
        WH_CBT, [](int code, WPARAM, LPARAM) -> LRESULT { return code == HCBT_CREATEWND; }, nullptr, 0);
    EXPECT_FALSE(CreateWindowExA(0, "LogWin", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    // Unhooked before the same creation is tried again with equal arguments, so the hook alone
    // explains why the first was refused.
    UnhookWindowsHookEx(cbt);
    EXPECT_TRUE(CreateWindowExA(0, "LogWin", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Messages, TranslateMessageMakesCharactersFromKeys) {
    const HWND w = frame(0, 0, 50, 50);
    SetFocus(w);
    vxwin_run_until_idle();
    log().clear();
    vxwin_input_text("aB1!\r");
    // With Alt held, X has to arrive as WM_SYSCHAR and not as WM_CHAR, in lower case because Shift
    // is up.
    vxwin_input_key(VK_MENU, TRUE);
    vxwin_input_key('X', TRUE);
    vxwin_input_key('X', FALSE);
    vxwin_input_key(VK_MENU, FALSE);
    // With Ctrl held, C turns into the control character 0x43 - 0x40 = 3, the \x03 in the expected
    // string.
    vxwin_input_key(VK_CONTROL, TRUE);
    vxwin_input_key('C', TRUE);
    vxwin_input_key('C', FALSE);
    vxwin_input_key(VK_CONTROL, FALSE);
    vxwin_input_char(0xE4);  // text input of a character no US key types
    vxwin_run_until_idle();
    std::string chars, sys;
    for (const Logged& l : log()) {
        if (l.msg == WM_CHAR) chars += static_cast<char>(l.wp);
        if (l.msg == WM_SYSCHAR) sys += static_cast<char>(l.wp);
    }
    EXPECT_EQ(chars, std::string("aB1!\r\x03\xE4"));
    EXPECT_EQ(sys, "x");
}

}  // namespace
