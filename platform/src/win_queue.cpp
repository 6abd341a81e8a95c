// Message queues: posting and sending, GetMessage and PeekMessage, translation and dispatch,
// hooks, timers, modal loops and the loop helpers tests use.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "vxwin/errors.h"
#include "vxwin/memory.h"
#include "vxwin/threads.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Gives a thread its own message queue on first use and chooses the next message from it in a
// fixed order: posted messages, then input on the GUI thread, then quit, paint and timers.
// Getting, peeking and waiting share get_message, which repeats one_pass and, if told to wait,
// sleeps in wait_for_messages between looks. Other threads reach a queue through a registry keyed
// by thread id and must call wake_queue after changing it. A queue's mutex covers its posted
// messages, quit flag and wake count; its timers are handled by the thread that owns them. Drawing
// reaches the screen through present_display, called when a loop goes idle or finds nothing.
struct QueueRegistry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& registry() {
    // Allocated and never deleted, so threads still running while statics are destroyed at exit
    // find the registry intact.
    static QueueRegistry* r = new QueueRegistry;
    return *r;
}

// Null for a thread that has not yet called current_queue. The shared pointer keeps the queue
// alive once the registry lock is dropped.
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD id) {
    QueueRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.queues.find(id);
    return it == r.queues.end() ? nullptr : it->second;
}

// Clock listener, registered by current_queue. It copies the queues first so that the registry
// lock is free again before wake_queue takes each queue's own mutex.
void wake_all(void*, DWORD) {
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        QueueRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [id, q] : r.queues) all.push_back(q);
    }
    for (auto& q : all) wake_queue(*q);
}

bool is_gui_thread() { return desktop_exists() && desktop().gui_thread == GetCurrentThreadId(); }

// ---- hooks

struct Hook {
    HHOOK handle;
    int type;
    HOOKPROC proc;
    DWORD thread;
};

std::vector<Hook>& hooks() {
    static std::vector<Hook> list;  // oldest first
    return list;
}

// Handles start above zero and step by 4, so none is null, which SetWindowsHookExA keeps for
// failure.
uintptr_t g_next_hook = 0x100;

// ---- timers

std::atomic<UINT_PTR> g_next_thread_timer{0x7F00};
// System timers are numbered from 2^48 up, far from the ids that SetTimer hands out from 0x7F00
// for timers without a window.
constexpr UINT_PTR kSystemTimerBase = UINT_PTR(1) << 48;
UINT_PTR g_next_system_timer = kSystemTimerBase;

// The signed difference keeps this right when the 32-bit tick count wraps: now = 5 and when =
// 0xFFFFFFFB differ by 10, so the timer is due. It holds while the two lie less than 2^31 ms
// apart.
bool due(DWORD now, DWORD when) { return static_cast<int32_t>(now - when) >= 0; }

// ---- message selection

bool in_range(UINT msg, UINT min, UINT max) { return (!min && !max) || (msg >= min && msg <= max); }

// A null filter takes everything, -1 takes only messages without a window, and a window takes its
// own messages and those of the windows below it.
bool for_window(HWND msg_hwnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return msg_hwnd == nullptr;
    return msg_hwnd == filter || IsChild(filter, msg_hwnd);
}

// Input turned into messages but not yet taken (PeekMessage without PM_REMOVE, or held back by
// a filter).
std::deque<MSG>& translated() {
    static std::deque<MSG> q;
    return q;
}

// Takes the oldest posted message that fits. Messages for windows that no longer exist are dropped
// on the way, even when the caller only peeks; messages without a window stay.
bool take_posted(ThreadQueue& q, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    std::lock_guard lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end();) {
        if (it->hwnd && !window_table_contains(it->hwnd)) {  // its window has gone
            it = q.posted.erase(it);
            continue;
        }
        if (for_window(it->hwnd, filter) && in_range(it->message, min, max)) {
            *msg = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

// Turns waiting input into messages one at a time until one fits. Those that do not fit stay in
// translated() in order, so a later call with another filter still gets them. False means that the
// input has run out.
bool take_input_message(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    auto& tq = translated();
    for (;;) {
        std::erase_if(tq, [](const MSG& m) { return m.hwnd && !window_table_contains(m.hwnd); });
        for (auto it = tq.begin(); it != tq.end(); ++it)
            if (for_window(it->hwnd, filter) && in_range(it->message, min, max)) {
                *msg = *it;
                if (remove) tq.erase(it);
                return true;
            }
        MSG m;
        bool made = false;
        // Noted before take_input, because the input itself may end the tracking. The WM_NULL made
        // below then brings GetMessageA back to run_modal_loop, which tests done() again instead
        // of sleeping on.
        const bool tracked = tracking_active();
        if (!take_input(&m, &made)) return false;
        if (made) {
            tq.push_back(m);
        } else if (tracked && !tracking_active() && in_range(WM_NULL, min, max)) {
            // Input ended a tracker (a menu chose or closed): a modal loop waiting for it looks again.
            *msg = {nullptr, WM_NULL, 0, 0, GetTickCount(), {0, 0}};
            return true;
        }
    }
}

// Timer messages are made only when asked for, so they never pile up in the queue. Timers with an
// action run right here, whatever the filter or the remove flag, and yield no message.
bool take_timer(ThreadQueue& q, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    const DWORD now = GetTickCount();
    for (size_t i = 0; i < q.timers.size(); ++i) {
        Timer& t = q.timers[i];
        if (!due(now, t.due)) continue;
        if (t.action) {
            // Moved on before the action runs, so that a message loop inside the action does not
            // find the same timer due and start it again.
            t.due = now + t.interval;
            auto action = t.action;  // may remove the timer
            action();
            // The action may have added or removed timers, which leaves t and i stale, so the
            // search starts afresh.
            return take_timer(q, msg, filter, min, max, remove);
        }
        if (!for_window(t.hwnd, filter) || !in_range(WM_TIMER, min, max)) continue;
        *msg = {t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
        // A peek leaves the timer due, so the next look finds it again. The new due time counts
        // from now: a 100 ms timer due at 1000 but taken at 1350 is next due at 1450, and the
        // ticks between are skipped.
        if (remove) t.due = now + t.interval;
        return true;
    }
    return false;
}

// One look at everything that can make a message, in Windows' order.
bool one_pass(ThreadQueue& q, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    const bool gui = is_gui_thread();
    // A wait of 0 takes in what the display has to report without sleeping.
    if (gui) desktop().backend->pump(0);
    bool found = take_posted(q, msg, filter, min, max, remove);
    if (!found && gui) {
        found = take_input_message(msg, filter, min, max, remove);
        // Input that made no message may have posted one (a menu's command as a click ends it).
        if (!found) found = take_posted(q, msg, filter, min, max, remove);
    }
    if (!found) {
        std::lock_guard lock(q.mutex);
        // Quit is a flag and not a queue entry, so it shows up only when no posted message or
        // input fits. The caller's filter is not applied to it, and a peek leaves it set.
        if (q.quit) {
            *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), {0, 0}};
            if (remove) q.quit = false;
            found = true;
        }
    }
    if (!found && in_range(WM_PAINT, min, max)) {
        // Nothing is taken from a queue here, even with remove set: the window is offered again
        // for as long as find_paint_window reports it.
        if (Window* w = find_paint_window(q, filter)) {
            *msg = {w->handle, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
            found = true;
        }
    }
    if (!found) found = take_timer(q, msg, filter, min, max, remove);
    if (!found) return false;
    // Quit, paint and timer messages were stamped when they were made; for the others a time of 0
    // counts as not yet stamped.
    if (msg->message != WM_QUIT && msg->message != WM_PAINT && msg->message != WM_TIMER && !msg->time)
        msg->time = GetTickCount();
    // GetMessageTime, GetMessagePos and GetMessageExtraInfo answer from this record, so a mere
    // peek must not change it.
    if (remove) {
        q.last = *msg;
        q.last_extra = 0;
    }
    bool any = false;
    // The hook gets the caller's own message and may alter it before the caller sees it; q.last
    // already holds it as it was before.
    call_hooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg), &any);
    return true;
}

// How often work that goes on shows how far it has come.
constexpr DWORD kProgressMs = 50;
// When the display was last shown and where the pointer stood then; when the GUI thread last
// woke from waiting, its work starting.
std::chrono::steady_clock::time_point g_shown{}, g_woke{};
POINT g_shown_pointer{-1, -1};

// How long the thread may sleep before a timer falls due.
DWORD next_timer_wait(ThreadQueue& q) {
    // A manual clock moves only when it is advanced, and that wakes the queues through wake_all,
    // so a timeout in real time would serve no purpose.
    if (q.timers.empty() || vxwin_clock_is_manual()) return INFINITE;
    const DWORD now = GetTickCount();
    DWORD wait = INFINITE;
    for (const Timer& t : q.timers) {
        // Signed, so that an overdue timer gives 0 and not a huge wait: due at 1200 with now at
        // 1000 leaves 200, due at 990 leaves -10 and so 0.
        const int32_t left = static_cast<int32_t>(t.due - now);
        wait = std::min<DWORD>(wait, left <= 0 ? 0 : static_cast<DWORD>(left));
    }
    return wait;
}

// The GUI thread sleeps in the backend, where display events can wake it too; other threads sleep
// on the queue's condition variable. wake_queue serves both.
void wait_for_messages(ThreadQueue& q) {
    const DWORD timeout = next_timer_wait(q);
    if (is_gui_thread()) {
        // All that was to do is done: what it drew is shown before the thread sleeps.
        desktop().backend->pump(std::min(timeout, present_display(Present::Idle)));
        // present_display measures its interval from here if this is later than the last
        // presentation, so work begun after a long sleep is not shown half-drawn at once.
        g_woke = std::chrono::steady_clock::now();
        return;
    }
    std::unique_lock lock(q.mutex);
    // Comparing the count lets a wake that brings neither a message nor a quit, such as a clock
    // advance, still end the wait so that timers are looked at again.
    const int seen = q.wakeups;
    auto ready = [&] { return q.wakeups != seen || !q.posted.empty() || q.quit; };
    if (timeout == INFINITE) q.cv.wait(lock, ready);
    else q.cv.wait_for(lock, std::chrono::milliseconds(timeout), ready);
}

// With wait set this returns only once there is a message, so the result is then always true.
bool get_message(MSG* msg, HWND filter, UINT min, UINT max, UINT flags, bool wait) {
    auto q = current_queue();
    for (;;) {
        if (one_pass(*q, msg, filter, min, max, (flags & PM_REMOVE) != 0)) return true;
        if (!wait) {
            // A program that peeks and finds nothing may be in the middle of long work, so its
            // drawing is shown at the limited rate and not at once.
            if (is_gui_thread()) present_display(Present::Busy);
            return false;
        }
        wait_for_messages(*q);
    }
}

bool post_broadcast(UINT msg, WPARAM wp, LPARAM lp) {
    for (HWND h : top_level_handles()) PostMessageA(h, msg, wp, lp);
    return true;
}

uint64_t g_presented_pixels = 0;
uint32_t g_presentations = 0;
VxPresentHook g_present_hook = nullptr;
void* g_present_context = nullptr;

// Each presentation as a line "ms pixels presentations" (totals since start-up) in the file
// VELMORA_PRESENT_LOG names, for measuring how soon the screen settles.
void log_presentation() {
    // The environment is read once, at the first presentation. If the variable is unset or empty,
    // or the file cannot be opened, nothing is logged from then on.
    static FILE* log = [] {
        const char* path = std::getenv("VELMORA_PRESENT_LOG");
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    if (!log) return;
    // Set at the first logged presentation, so the first line reads about 0 ms.
    static const auto start = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(log, "%lld %llu %u\n", static_cast<long long>(ms.count()),
                 static_cast<unsigned long long>(g_presented_pixels), g_presentations);
    // Flushed line by line, so the log can be read while the program runs and survives an abrupt
    // end.
    std::fflush(log);
}

}  // namespace

// Returns how long the caller may sleep before asking again: INFINITE if there was nothing to show
// or it has just been shown, otherwise the rest of the interval. Only Busy calls are held back;
// wait_for_messages calls with Idle.
DWORD present_display(Present when) {
    Desktop& d = desktop();
    if (!d.surface->damaged() && !d.backend->needs_present()) return INFINITE;
    // A page drawn in many steps is shown once, when it is done: shown at each step it would cost
    // a presentation a step and flicker half-drawn. Work that goes on for long still shows its
    // progress now and then, and a drag its feedback a frame at a time.
    const auto now = std::chrono::steady_clock::now();
    const POINT pointer = pointer_position();
    if (when == Present::Busy) {
        // A pointer that has moved since the last presentation counts as a drag and gets the
        // backend's frame interval instead of kProgressMs.
        const bool dragging = pointer.x != g_shown_pointer.x || pointer.y != g_shown_pointer.y;
        const DWORD interval = dragging ? d.backend->frame_interval() : kProgressMs;
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - std::max(g_shown, g_woke)).count();
        // The damage is left in place for a later call. With an interval of 50 and 30 ms gone, the
        // answer is 20.
        if (since >= 0 && since < interval) return static_cast<DWORD>(interval - since);
    }
    g_shown = now;
    g_shown_pointer = pointer;
    g_presented_pixels += d.backend->present(d.surface->take_damage());
    ++g_presentations;
    log_presentation();
    // Called after the totals have been raised, so the hook reads figures that include this
    // presentation.
    if (g_present_hook) g_present_hook(g_present_context);
    return INFINITE;
}

// Makes and registers the calling thread's queue on first use. Until then other threads cannot
// post to it: PostThreadMessageA fails with ERROR_INVALID_THREAD_ID.
std::shared_ptr<ThreadQueue> current_queue() {
    thread_local std::shared_ptr<ThreadQueue> mine;
    if (mine) return mine;
    static std::once_flag listener;
    std::call_once(listener, [] { vxwin_clock_on_advance(wake_all, nullptr); });
    mine = std::make_shared<ThreadQueue>();
    mine->thread_id = GetCurrentThreadId();
    QueueRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    // Assigned rather than inserted, so that a queue left under the same id by an ended thread is
    // replaced; the system reuses thread ids.
    r.queues[mine->thread_id] = mine;
    return mine;
}

// The caller must not hold q.mutex, which is taken here. Raising the count under it means that a
// thread about to wait either sees the new count or is already waiting when the notification
// comes.
void wake_queue(ThreadQueue& q) {
    {
        std::lock_guard lock(q.mutex);
        q.wakeups++;
    }
    q.cv.notify_all();
    // The GUI thread sleeps in the backend's pump and not on the condition variable, so it needs
    // this second wake.
    if (desktop_exists() && desktop().gui_thread == q.thread_id) desktop().backend->wake();
}

// A font notice that is dropped as a duplicate returns without a wake, because the pending one has
// already caused it.
void post_to_queue(ThreadQueue& q, const MSG& msg) {
    {
        std::lock_guard lock(q.mutex);
        // Font changes come in bursts (each AddFontResource, then the program's own broadcast):
        // one pending notice per window is enough.
        if (msg.message == WM_FONTCHANGE)
            for (const MSG& m : q.posted)
                if (m.hwnd == msg.hwnd && m.message == WM_FONTCHANGE) return;
        q.posted.push_back(msg);
    }
    wake_queue(q);
}

// A window's messages can sit in two places, the posted queue and the translated input, and both
// are cleared. Its timers are removed separately by kill_window_timers.
void purge_window_messages(ThreadQueue& q, HWND hwnd) {
    {
        std::lock_guard lock(q.mutex);
        std::erase_if(q.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
    std::erase_if(translated(), [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

bool run_modal_loop(const std::function<bool()>& done, int msgf, const std::function<bool(MSG*)>& pretranslate) {
    MSG m;
    while (!done()) {
        const BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (r == 0) {
            // The quit is raised again with the same exit code, so that the loop around this one
            // ends too. False tells the caller that this is why the loop stopped.
            PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        if (r < 0) return true;
        // The message filter hooks come first, then the loop's own handler; either can swallow the
        // message, and then it is neither translated nor dispatched.
        if (CallMsgFilterA(&m, msgf)) continue;
        if (pretranslate && pretranslate(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return true;
}

// The action runs on the thread that adds the timer, whenever that thread looks for messages and
// nothing earlier in the order is found.
UINT_PTR add_system_timer(UINT interval, std::function<void()> action) {
    auto q = current_queue();
    Timer t;
    t.id = g_next_system_timer++;
    // At least 1: with an interval of 0 the timer would be due again at once and take_timer would
    // run its action for ever.
    t.interval = std::max<UINT>(interval, 1);
    t.due = GetTickCount() + t.interval;
    t.action = std::move(action);
    q->timers.push_back(std::move(t));
    return q->timers.back().id;
}

// Must run on the thread that added the timer, since only the current queue is searched. An id of
// 0 stands for no timer.
void remove_system_timer(UINT_PTR id) {
    if (!id) return;
    std::erase_if(current_queue()->timers, [id](const Timer& t) { return t.action && t.id == id; });
}

void kill_window_timers(HWND hwnd) {
    std::erase_if(current_queue()->timers, [hwnd](const Timer& t) { return !t.action && t.hwnd == hwnd; });
}

// Calls only the newest hook that matches; older ones run if that hook passes the call on through
// CallNextHookEx. The any flag tells a hook that answered 0 from there being no hook.
LRESULT call_hooks(int type, int code, WPARAM wp, LPARAM lp, bool* any) {
    const DWORD me = GetCurrentThreadId();
    const auto& list = hooks();
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].type != type || (list[i].thread && list[i].thread != me)) continue;
        *any = true;
        return list[i].proc(code, wp, lp);
    }
    *any = false;
    return 0;
}

// Clears what a program left on this thread. Timers with an action survive, and so do hooks set
// for other threads; hooks set for all threads go.
void queue_reset() {
    auto q = current_queue();
    {
        std::lock_guard lock(q->mutex);
        q->posted.clear();
        q->quit = false;
    }
    translated().clear();
    std::erase_if(q->timers, [](const Timer& t) { return !t.action; });
    const DWORD me = GetCurrentThreadId();
    std::erase_if(hooks(), [me](const Hook& h) { return !h.thread || h.thread == me; });
}

}  // namespace vxwin::win

using namespace vxwin::win;

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        // Each handle is looked up just before its turn, because handling the message in one
        // window may destroy another further down the list.
        for (HWND h : top_level_handles())
            if (Window* w = window_from_handle(h)) send(w, Msg, wParam, lParam);
        return TRUE;
    }
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    auto q = current_queue();
    q->send_depth++;
    const LRESULT r = send(w, Msg, wParam, lParam);
    q->send_depth--;
    return r;
}

BOOL SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        SendMessageA(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    auto q = window_table_queue(hWnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // On its own thread the message is handled before the call returns; for a window of another
    // thread it is posted, so the caller does not wait.
    if (q->thread_id == GetCurrentThreadId()) {
        SendMessageA(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    return PostMessageA(hWnd, Msg, wParam, lParam);
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) return post_broadcast(Msg, wParam, lParam);
    if (!hWnd) return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
    auto q = window_table_queue(hWnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Posting must not show half-drawn work: the pointer as it stands, no news from the display.
    post_to_queue(*q, {hWnd, Msg, wParam, lParam, GetTickCount(), pointer_position()});
    return TRUE;
}

// The calling thread gets a queue here if it has none yet; another thread must already have one.
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto q = idThread == GetCurrentThreadId() ? current_queue() : queue_of_thread(idThread);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    post_to_queue(*q, {nullptr, Msg, wParam, lParam, GetTickCount(), pointer_position()});
    return TRUE;
}

// Messages already posted are still delivered before the quit. A second call before it is taken
// replaces the exit code.
void PostQuitMessage(int nExitCode) {
    auto q = current_queue();
    {
        std::lock_guard lock(q->mutex);
        q->quit = true;
        q->quit_code = nExitCode;
    }
    wake_queue(*q);
}

// Gives 0 for WM_QUIT, -1 for bad arguments and 1 otherwise. As -1 counts as true, a loop that
// tests only for nonzero goes on after an error.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    get_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
    return lpMsg->message != WM_QUIT;
}

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) return FALSE;
    return get_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false);
}

// Looks without removing, so the message that ends the wait is usually still there for the next
// GetMessageA. If one is already waiting, it returns at once.
BOOL WaitMessage() {
    MSG m;
    get_message(&m, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

BOOL TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg) return FALSE;
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
    if (key_gives_no_char(*lpMsg)) return TRUE;
    BYTE state[256];
    GetKeyboardState(state);
    WORD ch = 0;
    // Bits 16 to 23 of lParam hold the scan code: 0x001E0001 gives 0x1E. Only a result of exactly
    // one character is passed on, so dead keys and keys without a character post nothing.
    if (ToAscii(static_cast<UINT>(lpMsg->wParam), (static_cast<UINT>(lpMsg->lParam) >> 16) & 0xff, state, &ch, 0) ==
        1) {
        const UINT out = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        // Posted messages are taken before input, so the character arrives ahead of the next key
        // press.
        if (lpMsg->hwnd) PostMessageA(lpMsg->hwnd, out, ch & 0xff, lpMsg->lParam);
        else PostThreadMessageA(GetCurrentThreadId(), out, ch & 0xff, lpMsg->lParam);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        // Only procedures of live timers: lParam may be anything a program posted.
        const auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        // The message must match a timer of this thread in procedure, window and id. One whose
        // timer has been killed since it was taken does nothing, and it does not reach the window
        // procedure either.
        for (const Timer& t : current_queue()->timers)
            if (t.proc == proc && t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam) {
                // Returns straight after the call, because the procedure may add or kill timers
                // and so invalidate the loop's iterator.
                proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
                return 0;
            }
        return 0;
    }
    if (!lpMsg->hwnd) return 0;
    Window* w = window_from_handle(lpMsg->hwnd);
    if (!w) return 0;
    // Cleared before the window procedure runs, so that if painting sets it again the new request
    // stands.
    if (lpMsg->message == WM_PAINT) w->internal_paint = false;
    return send(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD GetQueueStatus(UINT flags) {
    auto q = current_queue();
    UINT status = 0;
    {
        std::lock_guard lock(q->mutex);
        if (!q->posted.empty()) status |= QS_POSTMESSAGE;
    }
    if (is_gui_thread() && (input_pending() || !translated().empty())) status |= QS_INPUT;
    if (find_paint_window(*q, nullptr)) status |= QS_PAINT;
    const DWORD now = GetTickCount();
    for (const Timer& t : q->timers)
        if (!t.action && due(now, t.due)) status |= QS_TIMER;
    status &= flags;
    // Both words carry the same bits, already masked by flags: QS_TIMER (0x10) alone gives
    // 0x00100010. Timers with an action are left out, as they make no messages.
    return MAKELONG(status, status);
}

BOOL GetInputState() { return input_pending() || !translated().empty(); }

LONG GetMessageTime() { return static_cast<LONG>(current_queue()->last.time); }

DWORD GetMessagePos() {
    const POINT& p = current_queue()->last.pt;
    // The x position is in the low word and y in the high word, each cut to 16 bits, so -1 is
    // packed as 0xFFFF.
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LPARAM GetMessageExtraInfo() { return current_queue()->last_extra; }

BOOL InSendMessage() { return FALSE; }

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!lpPrevWndFunc) return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

UINT RegisterWindowMessageA(LPCSTR lpString) {
    if (!lpString || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The atom serves as the message number: the same string gives the same atom, so callers that
    // register one name agree on it.
    return GlobalAddAtom(lpString);
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
    (void)hmod;
    if (idHook < WH_MSGFILTER || idHook > WH_FOREGROUNDIDLE) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!lpfn) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    const HHOOK h = reinterpret_cast<HHOOK>(g_next_hook);
    g_next_hook += 4;
    hooks().push_back({h, idHook, lpfn, dwThreadId});
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
    auto& list = hooks();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->handle == hhk) {
            list.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    const auto& list = hooks();
    const DWORD me = GetCurrentThreadId();
    size_t i = list.size();
    while (i-- > 0 && list[i].handle != hhk) {}
    // If no entry has the handle, i has wrapped past zero to the largest size_t, which this test
    // catches; an empty list ends the same way.
    if (i >= list.size()) return 0;
    const int type = list[i].type;
    // Goes on towards older hooks of the same type. With hooks A, B and C set in that order, a
    // call from C tries B and then A.
    while (i-- > 0)
        if (list[i].type == type && (!list[i].thread || list[i].thread == me)) return list[i].proc(nCode, wParam, lParam);
    return 0;
}

// A nonzero answer means that a hook has dealt with the message. The WH_MSGFILTER hook is asked
// only if the WH_SYSMSGFILTER one answered 0 or there is none.
BOOL CallMsgFilterA(LPMSG lpMsg, int nCode) {
    bool any = false;
    if (call_hooks(WH_SYSMSGFILTER, nCode, 0, reinterpret_cast<LPARAM>(lpMsg), &any)) return TRUE;
    return call_hooks(WH_MSGFILTER, nCode, 0, reinterpret_cast<LPARAM>(lpMsg), &any) != 0;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    auto q = current_queue();
    if (hWnd) {
        Window* w = window_from_handle(hWnd);
        if (!w) return 0;
        if (w->thread_id != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    for (Timer& t : q->timers) {
        // Setting a timer again for the same window and id restarts it with the new period and
        // procedure instead of adding a second one. A call with neither window nor id always makes
        // a new timer.
        if (t.action || t.hwnd != hWnd || t.id != nIDEvent || (!hWnd && !nIDEvent)) continue;
        t.interval = uElapse;
        t.proc = lpTimerFunc;
        t.due = GetTickCount() + uElapse;
        return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
    }
    Timer t;
    t.hwnd = hWnd;
    // Without a window the id passed in is ignored here and a fresh one is given out, which the
    // caller needs for KillTimer.
    t.id = hWnd ? nIDEvent : g_next_thread_timer++;
    t.interval = uElapse;
    t.due = GetTickCount() + uElapse;
    t.proc = lpTimerFunc;
    q->timers.push_back(t);
    // A window timer with id 0 is reported as 1, since 0 would mean failure; the stored id stays
    // 0, and KillTimer must be given 0.
    return hWnd ? (nIDEvent ? nIDEvent : 1) : t.id;
}

// Works on the calling thread's timers only and passes over those with an action. No queued
// WM_TIMER has to be removed, since take_timer makes them on demand.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& timers = current_queue()->timers;
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (!it->action && it->hwnd == hWnd && it->id == uIDEvent) {
            timers.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

int vxwin_run_until_idle() {
    int n = 0;
    HWND last_paint = nullptr;
    int repeats = 0;
    MSG m;
    // Peeks before removing, so that a WM_QUIT stays in the queue for the program's own loop to
    // find.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_QUIT) {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) break;
        // A window that never validates would be painted for ever.
        if (m.message == WM_PAINT) {
            // Paints of one window count as repeats even with other messages between them; a paint
            // of another window starts again at 0. The 102nd in a row stops the run without being
            // dispatched.
            repeats = m.hwnd == last_paint ? repeats + 1 : 0;
            last_paint = m.hwnd;
            if (repeats > 100) {
                std::fprintf(stderr, "vxwin: window %p is never validated; stopping\n", static_cast<void*>(m.hwnd));
                break;
            }
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        ++n;
    }
    // Idle now, as a loop is that waits: what was drawn is shown.
    if (is_gui_thread()) present_display(Present::Idle);
    return n;
}

// Switches to the manual clock, which stays on afterwards, and jumps from one due time to the
// next. With ms = 100 and a 40 ms timer just set, the steps are 40, 40 and 20.
void vxwin_run_for(DWORD ms) {
    vxwin_clock_set_manual(true);
    vxwin_run_until_idle();
    while (ms > 0) {
        DWORD step = ms;
        const DWORD now = GetTickCount();
        for (const Timer& t : current_queue()->timers) {
            const int32_t left = static_cast<int32_t>(t.due - now);
            step = std::min<DWORD>(step, left <= 0 ? 0 : static_cast<DWORD>(left));
        }
        if (step) vxwin_clock_advance(step);
        vxwin_run_until_idle();
        ms -= step;
        if (!step) {
            // Something was due already and has run; the next round measures again.
            bool still_due = false;
            for (const Timer& t : current_queue()->timers) still_due |= due(GetTickCount(), t.due);
            // A waiting WM_QUIT, for one, ends each run before timers are reached. A timer that
            // stays due would then keep step at 0 for ever, so the clock is pushed on by 1 ms to
            // make the loop end.
            if (still_due) {
                vxwin_clock_advance(1);
                ms -= 1;
            }
        }
    }
}

uint64_t vxwin_presented_pixels() { return g_presented_pixels; }
uint32_t vxwin_presentations() { return g_presentations; }
// The context is handed back to the hook unchanged at each presentation; a null hook turns the
// calls off.
void vxwin_set_present_hook(VxPresentHook hook, void* context) {
    g_present_hook = hook;
    g_present_context = context;
}
