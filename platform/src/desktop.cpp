// The desktop: its framebuffer, the display backend (headless or SDL), the desktop window,
// screenshots, the dialog hook and the reset tests use between cases.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "font_engine.h"
#include "png_io.h"
#include "vxwin/clipboard.h"
#include "vxwin/errors.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"
#include "vxwin/threads.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// A backend with no screen and no input: pump does nothing but sleep, and wake ends that sleep
// from another thread. Both meet in woken_, which mutex_ guards.
class Headless : public Backend {
public:
    // unattended() compares this string, so changing the spelling changes which dialogs are
    // cancelled.
    const char* name() const override { return "headless"; }

    // Sleeps until wake() or the timeout. A wake that came before the call is not lost, as the
    // predicate finds woken_ set and returns at once.
    void pump(DWORD timeout) override {
        if (!timeout) return;
        std::unique_lock lock(mutex_);
        // INFINITE needs its own branch: taken as milliseconds, 0xFFFFFFFF would be a finite wait
        // of about 49.7 days.
        if (timeout == INFINITE) cv_.wait(lock, [&] { return woken_; });
        else cv_.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return woken_; });
        // Several wakes before this point count as one.
        woken_ = false;
    }

    void wake() override {
        {
            // The flag is set under the mutex so that it cannot change between a sleeper's test of
            // the predicate and its going to sleep, where the notify would be missed.
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

Desktop* g_desktop = nullptr;
WindowRef g_desktop_window;
VxDialogHook g_dialog_hook = nullptr;
void* g_dialog_context = nullptr;

// Messages other than WM_ERASEBKGND are answered with 0 and do not reach DefWindowProc, so a stray
// WM_CLOSE does not destroy the desktop window.
LRESULT CALLBACK desktop_proc(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_ERASEBKGND) {
        paint_desktop(Region({0, 0, g_desktop->width, g_desktop->height}));
        return 1;
    }
    return 0;
}

void font_changed() { PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

// VELMORA_DISPLAY decides when it is set: "sdl" tries SDL even with no DISPLAY, and an unknown
// value prints a note and gives headless. When unset, either DISPLAY or WAYLAND_DISPLAY selects
// SDL. A failed SDL start falls back to headless.
std::unique_ptr<Backend> choose_backend(Desktop& d) {
    const char* want = std::getenv("VELMORA_DISPLAY");
    const bool have_display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool sdl = want ? std::strcmp(want, "sdl") == 0 : have_display;
    if (want && std::strcmp(want, "sdl") != 0 && std::strcmp(want, "headless") != 0)
        std::fprintf(stderr, "vxwin: VELMORA_DISPLAY=%s is not known; using headless\n", want);
    if (sdl) {
        if (auto b = make_sdl_backend(d)) return b;
        std::fprintf(stderr, "vxwin: no SDL display could be opened; using headless\n");
    }
    return make_headless_backend();
}

}  // namespace

// One zeroed 32-bit value for each pixel, with the stride in bytes. bits points into pixels_, so
// the vector must not be resized; resize_desktop makes a new surface instead.
FrameSurface::FrameSurface(int w, int h) : pixels_(size_t(w) * h, 0) {
    width = w;
    height = h;
    stride = static_cast<ptrdiff_t>(w) * 4;
    bits = reinterpret_cast<uint8_t*>(pixels_.data());
}

void FrameSurface::end_access(const RECT& changed) { mark_dirty(changed); }

// Adds a rectangle, clipped to the surface, to the damage list. The list may cover more than was
// drawn, but not less, since rectangles are dropped only when another contains them.
void FrameSurface::mark_dirty(const RECT& r) {
    RECT c = gdi::rect_intersect(r, bounds());
    if (gdi::rect_empty(c)) return;
    auto area = [](const RECT& a) { return int64_t(a.right - a.left) * (a.bottom - a.top); };
    std::lock_guard lock(dirty_mutex_);
    // Most drawing lands where something was drawn already (the glyphs of a line, a page's frames).
    for (const RECT& d : damage_)
        if (c.left >= d.left && c.top >= d.top && c.right <= d.right && c.bottom <= d.bottom) return;
    // A rectangle joins one it meets or touches when the two together waste little; a long list
    // is folded into its two nearest.
    for (size_t i = 0; i < damage_.size();) {
        const RECT& d = damage_[i];
        const bool near = c.left <= d.right && d.left <= c.right && c.top <= d.bottom && d.top <= c.bottom;
        const RECT u = gdi::rect_union(d, c);
        // Two touching 10x10 squares side by side have a union of 200, within 200 * 5 / 4 + 64 =
        // 314, so they join. Touching only at a corner, the union is 400 and they stay apart.
        if (near && area(u) <= (area(d) + area(c)) * 5 / 4 + 64) {
            c = u;
            damage_.erase(damage_.begin() + ptrdiff_t(i));
            // The grown rectangle may now reach entries already passed over, so the scan starts
            // again.
            i = 0;
            continue;
        }
        ++i;
    }
    damage_.push_back(c);
    constexpr size_t kMaxRects = 24;
    while (damage_.size() > kMaxRects) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < damage_.size(); ++i)
            for (size_t j = i + 1; j < damage_.size(); ++j) {
                // Waste is the area the union adds beyond the two parts; it is negative for pairs
                // that overlap, which are therefore preferred.
                const int64_t waste = area(gdi::rect_union(damage_[i], damage_[j])) - area(damage_[i]) - area(damage_[j]);
                if (waste < best) best = waste, bi = i, bj = j;
            }
        damage_[bi] = gdi::rect_union(damage_[bi], damage_[bj]);
        // bj is greater than bi, so erasing it leaves the merged entry where it is.
        damage_.erase(damage_.begin() + ptrdiff_t(bj));
    }
}

// Hands over the list and leaves an empty one, so each rectangle is given out once.
std::vector<RECT> FrameSurface::take_damage() {
    std::lock_guard lock(dirty_mutex_);
    return std::exchange(damage_, {});
}

bool FrameSurface::damaged() {
    std::lock_guard lock(dirty_mutex_);
    return !damage_.empty();
}

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<Headless>(); }

// Builds the desktop on first use. The thread that gets here first becomes gui_thread.
Desktop& desktop() {
    static std::mutex init;
    if (g_desktop) return *g_desktop;
    std::lock_guard lock(init);
    // Another thread may have finished the work while this one waited for the lock.
    if (g_desktop) return *g_desktop;
    auto* d = new Desktop;  // lives as long as the process: other threads may still post
    const gdi::DeviceCaps caps = gdi::display_caps();
    d->width = caps.horzres;
    d->height = caps.vertres;
    d->surface = std::make_shared<FrameSurface>(d->width, d->height);
    d->gui_thread = GetCurrentThreadId();
    d->backend = make_headless_backend();  // until the chosen one is up
    gdi::set_display_surface(d->surface);
    install_system_colors();
    // Set before the window and the classes are made, so that a nested call to desktop() returns
    // early; locking init twice on one thread would not work.
    g_desktop = d;
    g_desktop_window = make_desktop_window(desktop_proc, d->width, d->height);
    register_control_classes();
    d->backend = choose_backend(*d);
    font::set_font_change_hook(font_changed);
    paint_desktop(Region({0, 0, d->width, d->height}));
    return *d;
}

// Asks without creating anything, unlike desktop() and desktop_window().
bool desktop_exists() { return g_desktop != nullptr && g_desktop_window != nullptr; }

Window* desktop_window() {
    desktop();
    return g_desktop_window.get();
}

// Sends the close to the root of the owner chain: with a dialog active over a main window, it is
// the main window that gets WM_CLOSE. With no window to ask, the thread gets a quit message.
void request_close() {
    Window* target = active_window() ? top_level_of(active_window()) : nullptr;
    while (target && target->owner) target = target->owner;
    // There is no break, so the last match in the child order wins.
    if (!target)
        for (Window* w : desktop_window()->children)
            if (w->visible_flag() && !w->owner) target = w;  // the oldest at the back
    if (target) PostMessageA(target->handle, WM_CLOSE, 0, 0);
    else PostQuitMessage(0);
}

bool notify_dialog_opened(const VxDialogInfo& info) {
    if (!g_dialog_hook) return false;
    g_dialog_hook(g_dialog_context, &info);
    return true;
}

// Swaps in a surface of the new size, then brings the windows into line with it. Sizes are clamped
// to 1 to 16384, and an unchanged size does nothing.
void resize_desktop(int width, int height) {
    Desktop& d = desktop();
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    if (width == d.width && height == d.height) return;
    auto surface = std::make_shared<FrameSurface>(width, height);
    {
        // The old picture stays where it fits until the windows have painted again.
        gdi::GdiLock lock;
        const int w = std::min(width, d.width), h = std::min(height, d.height);
        for (int y = 0; y < h; ++y) std::memcpy(surface->row(y), d.surface->row(y), size_t(w) * 4);
        surface->mark_dirty(surface->bounds());
        d.surface = surface;
        d.width = width;
        d.height = height;
        gdi::set_display_surface(surface);
        gdi::set_display_size(width, height);
    }
    Window* desk = g_desktop_window.get();
    desk->rect = desk->client = {0, 0, width, height};
    refresh_window_dcs();
    fit_windows_to_screen();
    paint_desktop(Region({0, 0, width, height}));
    // This invalidates without RDW_UPDATENOW, so the windows paint later; WM_DISPLAYCHANGE goes
    // out once the new size is in force.
    redraw(desk, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    for (HWND h : top_level_handles()) SendMessageA(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
}

bool dialog_hook_installed() { return g_dialog_hook != nullptr; }

bool unattended() { return !g_dialog_hook && std::strcmp(desktop().backend->name(), "headless") == 0; }

}  // namespace vxwin::win

using namespace vxwin::win;

// Reads the desktop's own pixels at the window's rectangle, so whatever covers the window is in
// the picture too. A window wholly off the screen is an error; one partly off is cut.
BOOL vxwin_screenshot(HWND hwnd, const char* png_path) {
    if (!png_path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Desktop& d = desktop();
    RECT area{0, 0, d.width, d.height};
    if (hwnd) {
        Window* w = window_from_handle(hwnd);
        if (!w) return FALSE;
        area = vxwin::gdi::rect_intersect(window_rect_screen(w), area);
        if (vxwin::gdi::rect_empty(area)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    vxwin::gdi::GdiLock lock;
    if (!vxwin::png::write_surface(vxwin::path_to_native(png_path), *d.surface, &area)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

void vxwin_set_dialog_hook(VxDialogHook hook, void* context) {
    g_dialog_hook = hook;
    g_dialog_context = context;
}

// Posts what a click would send and does not wait. Called from the dialog hook, the message stays
// queued until the modal loop runs. A missing button still gives the command, with a null lParam.
BOOL vxwin_dialog_press(HWND dialog, int id) {
    Window* w = window_from_handle(dialog);
    if (!w) return FALSE;
    Window* button = child_by_id(w, static_cast<UINT_PTR>(id));
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(button ? button->handle : nullptr));
}

const char* vxwin_display_name() { return desktop().backend->name(); }

// Counts the pixels that change when everything is painted afresh, which are those that earlier
// painting had left stale. Returns -1 for a bad handle and 0 for an area off the screen.
int vxwin_repaint_differences(HWND hwnd, const char* path) {
    Desktop& d = desktop();
    RECT area{0, 0, d.width, d.height};
    if (hwnd) {
        Window* w = window_from_handle(hwnd);
        if (!w) return -1;
        area = vxwin::gdi::rect_intersect(window_rect_screen(w), area);
    }
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    if (aw <= 0 || ah <= 0) return 0;
    auto grab = [&] {
        std::vector<uint32_t> px(size_t(aw) * ah);
        // Held for the copy alone, and released before the redraw between the two grabs.
        vxwin::gdi::GdiLock lock;
        for (int y = 0; y < ah; ++y)
            std::memcpy(&px[size_t(y) * aw], d.surface->row(area.top + y) + area.left, size_t(aw) * 4);
        return px;
    };
    const std::vector<uint32_t> before = grab();
    // RDW_UPDATENOW and RDW_ERASENOW make the painting happen inside this call, so the second grab
    // sees its result.
    redraw(desktop_window(), nullptr,
           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    const std::vector<uint32_t> after = grab();
    int differ = 0;
    // Starts inside out so that the first pixel sets all sides: in a 100 by 50 area, (3, 4) turns
    // {100, 50, 0, 0} into {3, 4, 4, 5}.
    RECT box{aw, ah, 0, 0};
    for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x)
            if (before[size_t(y) * aw + x] != after[size_t(y) * aw + x]) {
                ++differ;
                box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                       std::max<LONG>(box.bottom, y + 1)};
            }
    if (differ && path) {
        std::fprintf(stderr, "vxwin: %d pixels were not repainted, within (%ld, %ld)-(%ld, %ld)\n", differ,
                     long(box.left + area.left), long(box.top + area.top), long(box.right + area.left),
                     long(box.bottom + area.top));
        const std::string base = vxwin::path_to_native(path);
        vxwin::png::write_pixels(base + "-before.png", before.data(), aw, ah, aw);
        vxwin::png::write_pixels(base + "-after.png", after.data(), aw, ah, aw);
    }
    return differ;
}

// The size travels as an input event, width in x and height in y; resize_desktop is not called
// from here.
void vxwin_set_display_size(int width, int height) {
    InputEvent ev;
    ev.kind = InputEvent::DisplaySize;
    ev.x = width;
    ev.y = height;
    post_input(std::move(ev));
}

void vxwin_reset() {
    Desktop& d = desktop();
    if (tracking_active()) end_tracking(true);
    const DWORD me = GetCurrentThreadId();
    // DestroyWindow works on the calling thread's windows, hence the thread test. Each handle is
    // looked up again because destroying an owner takes its owned windows along.
    for (HWND h : top_level_handles())
        if (Window* w = window_from_handle(h); w && w->thread_id == me) DestroyWindow(h);
    DestroyCaret();
    // Comes after the windows are destroyed, so that messages their destruction left in the queue
    // go as well.
    queue_reset();
    clear_input_state();
    clipboard_reset();
    g_dialog_hook = nullptr;
    g_dialog_context = nullptr;
    SetCursor(nullptr);
    paint_desktop(Region({0, 0, d.width, d.height}));
}
