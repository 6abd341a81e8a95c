// The layer clock behind GetTickCount, GetLocalTime, GetSystemTime and Sleep.
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "systime.h"
#include "vxwin/errors.h"
#include "vxwin/system.h"

namespace {

struct Listener {
    int id;
    VxClockListener fn;
    void* context;
};

// Real mode reads the system clocks plus offsets (set by the hooks, or left behind by manual
// mode so that the clock runs on from where it stood). Manual mode reads the stored values.
//
// The tick count is read for every glyph drawn, so it takes no lock: its three values are atomic
// (changed under the lock), and a read racing a change sees the count before or after it, both
// running on from each other.
struct Clock {
    std::mutex mutex;
    std::atomic<bool> manual = false;
    std::atomic<DWORD> manual_tick = 0;
    int64_t manual_wall_ms = 0;  // milliseconds since 1970, UTC
    std::atomic<int64_t> tick_offset = 0;
    int64_t wall_offset = 0;
    std::vector<Listener> listeners;
    int next_id = 1;

    DWORD tick() const {
        return manual.load(std::memory_order_acquire)
                   ? manual_tick.load(std::memory_order_relaxed)
                   : static_cast<DWORD>(monotonic_ms() + tick_offset.load(std::memory_order_relaxed));
    }
    int64_t wall() const { return manual ? manual_wall_ms : realtime_ms() + wall_offset; }

    // The tick count needs milliseconds, and is read for every glyph drawn: the coarse clock (the
    // system timer's ticks, as the tick count of Windows counts) costs a tenth of the precise one.
    static int64_t monotonic_ms() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    static int64_t realtime_ms() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

Clock& layer_clock() {
    static Clock* c = new Clock;  // used by detached threads and static destructors
    return *c;
}

int64_t wall_now() {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    return c.wall();
}

void to_systemtime(int64_t wall_ms, bool local, SYSTEMTIME* st) {
    int64_t secs = wall_ms / 1000, ms = wall_ms % 1000;
    if (ms < 0) ms += 1000, --secs;
    const time_t t = static_cast<time_t>(secs);
    struct tm tm {};
    if (local)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

DWORD GetTickCount() { return layer_clock().tick(); }

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    to_systemtime(wall_now(), true, lpSystemTime);
}
void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    to_systemtime(wall_now(), false, lpSystemTime);
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds != INFINITE && vxwin_clock_is_manual()) {
        vxwin_clock_advance(dwMilliseconds);
        return;
    }
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void vxwin_clock_set_manual(bool manual) {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    if (manual == c.manual) return;
    if (manual) {
        c.manual_tick = c.tick();
        c.manual_wall_ms = c.wall();
    } else {
        c.tick_offset = int64_t(c.manual_tick) - Clock::monotonic_ms();
        c.wall_offset = c.manual_wall_ms - Clock::realtime_ms();
    }
    c.manual = manual;
}

bool vxwin_clock_is_manual() {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    return c.manual;
}

void vxwin_clock_advance(DWORD ms) {
    Clock& c = layer_clock();
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(c.mutex);
        if (!c.manual) return;
        c.manual_tick += ms;
        c.manual_wall_ms += ms;
        listeners = c.listeners;
    }
    // Outside the lock: a listener may read the clock or remove itself.
    for (const Listener& l : listeners) l.fn(l.context, ms);
}

BOOL vxwin_clock_set_local_time(const SYSTEMTIME* local) {
    if (!local || !vxwin::valid_systemtime(*local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct tm tm {};
    tm.tm_year = local->wYear - 1900;
    tm.tm_mon = local->wMonth - 1;
    tm.tm_mday = local->wDay;
    tm.tm_hour = local->wHour;
    tm.tm_min = local->wMinute;
    tm.tm_sec = local->wSecond;
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    const int64_t wall = int64_t(t) * 1000 + local->wMilliseconds;
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    if (c.manual)
        c.manual_wall_ms = wall;
    else
        c.wall_offset = wall - Clock::realtime_ms();
    return TRUE;
}

void vxwin_clock_set_tick_count(DWORD ticks) {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    if (c.manual)
        c.manual_tick = ticks;
    else
        c.tick_offset = int64_t(ticks) - Clock::monotonic_ms();
}

void vxwin_clock_reset() {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    c.manual = false;
    c.tick_offset = c.wall_offset = 0;
}

int vxwin_clock_on_advance(VxClockListener listener, void* context) {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    const int id = c.next_id++;
    c.listeners.push_back({id, listener, context});
    return id;
}

void vxwin_clock_remove_listener(int id) {
    Clock& c = layer_clock();
    std::lock_guard lock(c.mutex);
    std::erase_if(c.listeners, [id](const Listener& l) { return l.id == id; });
}
