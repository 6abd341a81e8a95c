#pragma once
// The window core shared by the window manager's files and by the controls, dialogs and menus
// built on it: window and class records, the thread message queues, input and tracking, painting,
// non-client geometry and drawing in the Windows 95 style, the desktop and its display backend,
// and the dialog hook.
//
// Threads: window records, classes and everything below are used on the thread that owns the
// windows (the GUI thread); only the handle table (window_table_*), the posted-message queues and
// the raw input queue are locked, because PostMessage, PostThreadMessage and IsWindow may come
// from any thread.
//
// Coordinates: Window::rect and Window::client are in the parent's client coordinates (the
// screen for top-level windows, whose parent is the desktop window). Update regions are kept in
// client coordinates. Visible regions are in screen coordinates, which are also the desktop
// framebuffer's surface coordinates.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "x11_selection.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"
#include "vxwin/window.h"

namespace vxwin::win {

using gdi::Region;

// ---------------------------------------------------------------- classes

struct WndClass {
    std::string name;  // as registered
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cls_extra = 0;  // bytes as asked
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON icon_sm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menu_name;  // a menu named by a number is kept in menu_id instead
    WORD menu_id = 0;
    std::vector<uint8_t> extra;   // see extra_get
    bool global = false;          // CS_GLOBALCLASS
    bool system = false;          // the layer's own classes (desktop, message box, controls)
    int windows = 0;              // live windows of the class
    HDC class_dc = nullptr;       // CS_CLASSDC

    // What GetClassInfo and GCL_MENUNAME report.
    LPCSTR menu_name_ptr() const;
};

// Local class of that instance, else a global one, else a system one, else a local class of any
// instance with that name (modules pass their own instance or none; both should find it).
std::shared_ptr<WndClass> find_class(LPCSTR name_or_atom, HINSTANCE instance);
// Registers one of the layer's own classes (controls): global, never unregistered by programs.
ATOM register_system_class(const WNDCLASSEXA& wc);

// Class and window extra bytes: the store is twice the size asked, and the program's offset o
// lives at byte 2 * o, so that each 4-byte unit it counts on holds a pointer-sized value. width is
// 4 (a long) or 2 (a word); false and ERROR_INVALID_INDEX outside the size asked.
bool extra_get(const std::vector<uint8_t>& extra, int asked, int offset, int width, LONG_PTR* out);
bool extra_set(std::vector<uint8_t>& extra, int asked, int offset, int width, LONG_PTR value, LONG_PTR* old);

// ---------------------------------------------------------------- windows

struct ThreadQueue;

struct ScrollBarInfo {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track_pos = 0;
    bool tracking = false;
    UINT disabled = ESB_ENABLE_BOTH;  // ESB_DISABLE_ bits
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HINSTANCE instance = nullptr;
    Window* parent = nullptr;  // the desktop window for top-level windows; null for the desktop
    Window* owner = nullptr;
    std::vector<Window*> children;  // z-order, topmost first
    UINT_PTR id = 0;                // child windows: the id; top-level windows: the menu (HMENU)
    std::string text;
    RECT rect{0, 0, 0, 0};    // parent client coordinates
    RECT client{0, 0, 0, 0};  // parent client coordinates
    std::vector<uint8_t> extra;   // see extra_get
    LONG_PTR userdata = 0;
    std::vector<std::pair<ATOM, HANDLE>> props;
    std::shared_ptr<ThreadQueue> queue;
    DWORD thread_id = 0;

    // Painting.
    Region update;             // client coordinates, within the client rectangle
    bool erase = false;        // WM_ERASEBKGND due before the next paint
    bool erase_refused = false;  // WM_ERASEBKGND answered 0: BeginPaint reports fErase
    bool frame_dirty = false;  // WM_NCPAINT due
    bool internal_paint = false;

    // State.
    bool nc_active = false;   // caption drawn active (WM_NCACTIVATE)
    bool destroying = false;  // DestroyWindow has begun
    bool destroyed = false;   // gone from the table; only kept alive by references
    bool size_sent = false;   // WM_SIZE has been sent (CreateWindow sends one if not)
    RECT normal_rect{0, 0, 0, 0};  // restored position while minimised or maximised
    bool restore_maximized = false;
    POINT icon_pos{-1, -1};        // position while minimised (-1: not yet placed)
    ScrollBarInfo hscroll, vscroll;
    HDC own_dc = nullptr;  // CS_OWNDC
    HICON icon_big = nullptr, icon_small = nullptr;  // WM_SETICON

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool visible_flag() const { return (style & WS_VISIBLE) != 0; }
    bool minimized() const { return (style & WS_MINIMIZE) != 0; }
    bool maximized() const { return (style & WS_MAXIMIZE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
};

using WindowRef = std::shared_ptr<Window>;

// The window behind a handle on any thread's table; null (and ERROR_INVALID_WINDOW_HANDLE) when
// there is none. Handles are never reused.
Window* window_from_handle(HWND hwnd);
WindowRef window_ref(HWND hwnd);
bool window_table_contains(HWND hwnd);  // any thread
std::shared_ptr<ThreadQueue> window_table_queue(HWND hwnd);  // any thread; null when invalid
// The desktop window (created with the desktop); make_desktop_window builds it.
Window* desktop_window();
WindowRef make_desktop_window(WNDPROC proc, int width, int height);
bool is_top_level(const Window* w);  // a child of the desktop
// Visible with all its ancestors.
bool really_visible(const Window* w);
// The top-level window holding w (w itself for a top-level window).
Window* top_level_of(Window* w);
Window* child_by_id(Window* parent, UINT_PTR id);
// A copy of the handles of w's children, front to back (callbacks may change the list).
std::vector<HWND> child_handles(const Window* w);
std::vector<HWND> top_level_handles();

// Calls the window procedure (null when the window has gone: answers 0).
LRESULT send(Window* w, UINT msg, WPARAM wp, LPARAM lp);
// The wheel message wp turned into lines of scrolling of h: its vertical bar's (Shift: its
// horizontal one's), or, with always set, vertical whatever bars it has. false when h has no bar
// to turn.
bool wheel_scroll(HWND h, WPARAM wp, bool always = false);
// WM_SIZE and WM_MOVE for the window's present client area (CreateWindow and the first show).
void send_size_move(Window* w);
// WM_PARENTNOTIFY up the parent chain, as Windows sends it for child creation, destruction and
// clicks (unless WS_EX_NOPARENTNOTIFY).
void parent_notify(Window* w, UINT event, LPARAM lp);

// ---------------------------------------------------------------- geometry

RECT window_rect_screen(const Window* w);
RECT client_rect_screen(const Window* w);
POINT client_origin_screen(const Window* w);
// The window's rectangle relative to itself: {0, 0, width, height}.
RECT window_local_rect(const Window* w);
// The client rectangle relative to the window's top-left corner.
RECT client_in_window(const Window* w);

// Visible region in screen coordinates: the window (or its client area) clipped by its
// ancestors' client areas, without the windows in front of it (siblings of the window and of its
// ancestors, for top-level windows and windows with WS_CLIPSIBLINGS) and, when clip_children, its
// visible children.
Region visible_region(const Window* w, bool client_only, bool clip_children);

// Moves, sizes, reorders, shows or hides a window (SetWindowPos without the handle checks).
bool set_window_pos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags);
// The default min/max tracking sizes and maximised place, then WM_GETMINMAXINFO.
MINMAXINFO get_min_max_info(Window* w);
// ShowWindow's minimise, maximise and restore (extra_swp: SWP_SHOWWINDOW when it also shows).
void min_maximize(Window* w, int cmd, bool activate, UINT extra_swp = 0);

// ---------------------------------------------------------------- activation, focus, capture

Window* active_window();
Window* focus_window();
Window* capture_window();
// Activates a top-level window (null deactivates): z-order, WM_ACTIVATEAPP, WM_NCACTIVATE,
// WM_ACTIVATE (WA_CLICKACTIVE when by mouse). False when a CBT hook refused.
bool activate(Window* w, bool by_mouse);
// After w is hidden, minimised or destroyed: activates the next suitable top-level window.
void activate_other(Window* w);
void set_focus(Window* w);
void release_capture();
// Forgets w wherever the input state refers to it (destruction).
void input_forget(Window* w);

// ---------------------------------------------------------------- messages and queues

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    DWORD due = 0;
    TIMERPROC proc = nullptr;
    std::function<void()> action;  // the layer's own timers (caret, scroll-bar repeat): run, not posted
};

struct ThreadQueue {
    DWORD thread_id = 0;
    std::mutex mutex;  // guards posted, quit and wakeups
    std::condition_variable cv;
    std::deque<MSG> posted;
    bool quit = false;
    int quit_code = 0;
    int wakeups = 0;  // bumped by posts and clock advances

    // Owner thread only.
    std::vector<Timer> timers;
    MSG last{};               // the message most recently retrieved (time, position)
    LPARAM last_extra = 0;
    int send_depth = 0;
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> current_queue();
void post_to_queue(ThreadQueue& q, const MSG& msg);
void wake_queue(ThreadQueue& q);
// Drops posted messages for a window (destruction).
void purge_window_messages(ThreadQueue& q, HWND hwnd);
// Runs GetMessage, CallMsgFilter(msgf), pretranslate (true: handled, as IsDialogMessage),
// TranslateMessage and DispatchMessage until done() is true (checked before each message) or
// WM_QUIT, which is posted again for the outer loop. Answers false when it ended by WM_QUIT.
bool run_modal_loop(const std::function<bool()>& done, int msgf,
                    const std::function<bool(MSG*)>& pretranslate = {});
// What a modal dialog or message box keeps from input while it runs: its top-level owner and
// every enabled owner above that one (a module box's frame window too), and likewise the modal
// dialog it was opened from, which need not be its owner (a module's dialog may name an outer
// dialog as the owner of its own nested one). That dialog gets activation back when it ends.
struct ModalWait {
    HWND owner = nullptr;
    HWND back = nullptr;    // the running modal dialog that was active when the wait began
    std::vector<HWND> off;  // disabled by the wait, enabled again in reverse
};
// The active window when it is a modal dialog whose loop still runs (dialog manager); taken
// before the new dialog is made, which may activate itself while it initialises.
HWND active_modal_dialog();
ModalWait begin_modal_wait(HWND owner, HWND came_from);
// Gives the windows their input back (once).
void release_modal_wait(ModalWait& wait);
// Where activation goes when the dialog ends: the window it came from while that one can take
// it, else the owner while it shows; null for neither.
HWND modal_return_window(const ModalWait& wait);

// Layer timers: call action every interval ms on the GUI thread while the loop runs; id from
// add_system_timer, 0 to remove.
UINT_PTR add_system_timer(UINT interval, std::function<void()> action);
void remove_system_timer(UINT_PTR id);
void kill_window_timers(HWND hwnd);

// Hooks.
LRESULT call_hooks(int type, int code, WPARAM wp, LPARAM lp, bool* any);
// Drops this thread's posted messages, quit request, window and thread timers and hooks.
void queue_reset();

// ---------------------------------------------------------------- input

// One event from the mouse or keyboard, as the display (or a test) posts it.
struct InputEvent {
    enum Kind { MouseMove, MouseButton, MouseWheel, Key, Char, DropFiles, DisplaySize } kind = MouseMove;
    int x = 0, y = 0;  // screen (mouse events); the new width and height (DisplaySize)
    UINT vk = 0;       // button or key
    bool down = false;
    int delta = 0;     // wheel
    UINT scan = 0;
    bool extended = false;
    bool repeat = false;
    bool gives_text = false;  // a Char event follows for this key (display text input)
    BYTE ch = 0;
    std::vector<std::string> files;  // DropFiles, code page 1252
    DWORD time = 0;
};

void post_input(InputEvent ev);
bool input_pending();
// Takes one raw event and turns it into a message for this thread: false when the queue is
// empty. *msg is set (and *made true) only when the event made a message: hooks, mouse
// activation, tracking and disabled windows may swallow it.
bool take_input(MSG* msg, bool* made);
// True for a key message whose character came separately as display text input, so that
// TranslateMessage makes no WM_CHAR of its own (asked once per message).
bool key_gives_no_char(const MSG& msg);
// The key just pressed ended a modal dialog: until it is released, what it still sends (repeats,
// its release) is dropped, so that a held Enter does not act again in the window below.
void key_ended_dialog(UINT vk);
// The async key state the display and tests update as events are posted.
void set_async_key(UINT vk, bool down);
void clear_input_state();

// Scan code (set 1) and extended flag of a virtual key on the US layout.
UINT vk_to_scan(UINT vk, bool* extended);
UINT scan_to_vk(UINT scan, bool extended);

// Mouse tracking without a nested loop: moving and sizing windows, caption buttons and window
// scroll bars follow the mouse until the button is released. While a tracker is set, mouse input
// goes to it instead of to windows.
class Tracker {
public:
    virtual ~Tracker() = default;
    // A mouse event at a screen point; answers false when tracking ends.
    virtual bool mouse(UINT msg, POINT screen) = 0;
    // Escape, WM_CANCELMODE, loss of the window: undo what can be undone and end.
    virtual void cancel() {}
    // Keys while tracking (Escape cancels by default).
    virtual bool key(UINT vk) {
        if (vk == VK_ESCAPE) {
            cancel();
            return false;
        }
        return true;
    }
    Window* owner = nullptr;
};
void start_tracking(std::unique_ptr<Tracker> tracker);
bool tracking_active();
// The last Alt release taken ended a press with no key or mouse button pressed in between.
bool alt_released_alone();
Window* tracking_owner();  // the tracker's window, null when none
void end_tracking(bool cancel);

// ---------------------------------------------------------------- painting

// RedrawWindow on a window record (region in client coordinates, null: all).
void redraw(Window* w, const Region* rgn_client, UINT flags);
// Invalidates whatever is seen through a screen region (frames, clients, children; the desktop
// background is painted at once), leaving out the subtree of `except`; the windows it invalidated
// are added to `touched`.
void invalidate_screen(const Region& rgn, const Window* except, std::vector<HWND>* touched = nullptr);
// Sends pending WM_NCPAINT and WM_ERASEBKGND to w and its children now (SetWindowPos does).
void erase_now(Window* w);
// A window needing WM_PAINT on this thread, parents before children; null when none.
Window* find_paint_window(ThreadQueue& q, HWND filter);
// Window DCs: recomputes the visible area of every live window DC after the window layout changed.
void refresh_window_dcs();
void release_window_dcs(Window* w);
// CS_SAVEBITS: the screen under a top-level window as it is shown, and put back where it is
// exposed as it is hidden (answering what must be repainted instead: where others drew meanwhile,
// or all of it when it moved); forgotten when it goes.
void save_bits(Window* w);
Region restore_bits(Window* w, const Region& exposed);
void forget_bits(Window* w);
// Paints the desktop background over a screen region.
void paint_desktop(const Region& rgn);
// Hide and show the caret around painting and scrolling.
void caret_hide_for_paint(Window* w);
void caret_show_after_paint(Window* w);
void caret_forget(Window* w);

// ---------------------------------------------------------------- non-client area (Windows 95)

// Frame thickness of a style: thick frame 4, dialog frame 3, border 1, none 0 (SM_ values).
int frame_width(DWORD style, DWORD ex_style);
bool has_caption(DWORD style);
// The client rectangle for a window rectangle (same coordinates) by the default WM_NCCALCSIZE.
RECT default_client_rect(const Window* w, const RECT& window_rect);
// WM_NCHITTEST by default, for a screen point.
LRESULT default_hit_test(Window* w, POINT screen);
// Draws the frame, caption, menu bar and scroll bars (WM_NCPAINT by default).
void draw_non_client(Window* w, HDC hdc_window);
void draw_caption(Window* w, HDC hdc_window);
// Rectangles relative to the window's top-left corner.
RECT caption_rect(const Window* w);
RECT caption_button_rect(const Window* w, int hit);  // HTCLOSE, HTMAXBUTTON, HTMINBUTTON
RECT scroll_bar_rect(const Window* w, int bar);     // SB_HORZ / SB_VERT, empty when none
void draw_caption_button(HDC hdc, RECT r, int hit, bool pressed, bool disabled, bool maximized);
// Fills with a system colour.
void fill_sys(HDC hdc, const RECT& r, int color);
// The icon a caption shows (also a maximised MDI child's icon in the frame's menu bar).
HICON window_small_icon(const Window* w);
// The 8-point "MS Sans Serif" of captions, message boxes and dialogs (bold for captions).
HFONT ui_font(bool bold);

// Scroll bars, for window scroll bars and the SCROLLBAR control alike: r in the DC's coordinates.
enum class ScrollPart { None, ArrowUp, PageUp, Thumb, PageDown, ArrowDown };
void draw_scroll_bar(HDC hdc, const RECT& r, bool vertical, const ScrollBarInfo& sb, bool enabled,
                     ScrollPart pressed);
ScrollPart scroll_bar_hit(const RECT& r, bool vertical, const ScrollBarInfo& sb, POINT pt);
// Thumb position and length along the bar (pixels from r's start); false when there is no thumb.
bool scroll_thumb(const RECT& r, bool vertical, const ScrollBarInfo& sb, int* start, int* length);
int scroll_pos_from_thumb(const RECT& r, bool vertical, const ScrollBarInfo& sb, int thumb_start);
// Follows the mouse on a scroll bar from a button press: sends WM_HSCROLL/WM_VSCROLL (to
// notify, with lParam ctl for a control) with repeat while held; `rect` gives the bar's screen
// rectangle now, `info` its state, `redraw` repaints it with the part pressed.
void track_scroll_bar(Window* notify, HWND ctl, bool vertical, POINT start, std::function<RECT()> rect,
                      std::function<ScrollBarInfo*()> info, std::function<void(ScrollPart)> redraw);

// Window scroll bars follow the mouse from WM_SYSCOMMAND SC_HSCROLL / SC_VSCROLL.
void track_window_scroll_bar(Window* w, int bar, POINT start);

// The menu layer hangs its menu bar in here: its height for a window (0: none), drawing it into
// the window DC at r (window coordinates), the WM_SYSCOMMAND SC_MOUSEMENU / SC_KEYMENU handling,
// a class menu loaded for a new window, and menu destruction with the window.
struct MenuHooks {
    HMENU (*load_menu)(HINSTANCE instance, LPCSTR name) = nullptr;
    int (*bar_height)(Window* w, int width) = nullptr;
    void (*draw_bar)(Window* w, HDC hdc, const RECT& r) = nullptr;
    void (*syscommand)(Window* w, WPARAM wp, LPARAM lp) = nullptr;
    void (*destroy_menu)(HMENU menu) = nullptr;
};
void set_menu_hooks(const MenuHooks& hooks);
const MenuHooks& menu_hooks();

// ---------------------------------------------------------------- icons and cursors

// Standard cursors by IDC_ number.
HCURSOR standard_cursor(LPCSTR id);
// Pixels of a cursor for the display: 32-bit ARGB (alpha 0 where transparent, inverted pixels as
// black), size and hot spot. False for a bad handle.
bool cursor_image(HCURSOR c, std::vector<uint32_t>& argb, int& w, int& h, POINT& hot);
HCURSOR current_cursor();
int cursor_show_count();

// ---------------------------------------------------------------- the desktop

// A 32-bit framebuffer that collects the rectangles drawn since the display last showed them.
class FrameSurface : public gdi::Surface {
public:
    FrameSurface(int w, int h);
    void end_access(const RECT& changed) override;
    // The damaged rectangles (apart from each other), and none left.
    std::vector<RECT> take_damage();
    bool damaged();
    void mark_dirty(const RECT& r);

private:
    std::vector<uint32_t> pixels_;
    std::mutex dirty_mutex_;
    std::vector<RECT> damage_;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Moves display events into the input queue, waiting up to timeout ms (INFINITE: until
    // something happens) when there are none; wake() ends the wait early.
    virtual void pump(DWORD timeout) = 0;
    virtual void wake() = 0;
    // Shows the damaged rectangles of the framebuffer; answers the pixels it copied to the display.
    virtual uint64_t present(const std::vector<RECT>& damage) {
        uint64_t n = 0;
        for (const RECT& r : damage) n += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top);
        return n;
    }
    // Whether the display must be shown again though nothing was drawn (it was uncovered or made anew).
    virtual bool needs_present() { return false; }
    // The least time between two presentations, ms.
    virtual DWORD frame_interval() const { return 0; }
    virtual void cursor_changed() {}
    virtual void warp_pointer(int x, int y) { (void)x, (void)y; }
    // A look at the desktop clipboard's text (UTF-8 in utf8 when Text).
    virtual DesktopText get_clipboard_text(std::string& utf8) {
        (void)utf8;
        return DesktopText::Unchanged;
    }
    virtual void set_clipboard_text(const std::string& utf8) { (void)utf8; }
};

struct Desktop {
    std::shared_ptr<FrameSurface> surface;
    std::unique_ptr<Backend> backend;
    int width = 0, height = 0;
    DWORD gui_thread = 0;  // the thread that made the desktop pumps the display
};

// Shows what was drawn. Idle: the thread is about to wait, everything it had to do is done, so
// the screen is shown now. Busy: it is still at work (a look at an empty queue or at the pointer
// in the middle of drawing): shown only when a long piece of work has shown nothing for a while,
// or a frame after the last when the pointer moved (the feedback of a drag). Answers the ms until
// it should be called again (INFINITE: nothing waits to be shown). GUI thread only.
enum class Present { Idle, Busy };
DWORD present_display(Present when);
// Where the pointer stands, without asking the display for news.
POINT pointer_position();

// Made on first use: framebuffer, display backend, desktop window, system colours for GDI.
Desktop& desktop();
bool desktop_exists();
std::unique_ptr<Backend> make_headless_backend();
// Null when SDL cannot open a window (the caller falls back to headless).
std::unique_ptr<Backend> make_sdl_backend(Desktop& d);
// The window that should hear that the person wants to quit (the display's close button).
void request_close();
// The display took another size: a framebuffer of that size, maximised windows fill it, every
// window is repainted and top-level windows hear WM_DISPLAYCHANGE. On the GUI thread, from input.
void resize_desktop(int width, int height);
// Maximised top-level windows take the screen's new size; others keep a part of their caption on it.
void fit_windows_to_screen();

// ---------------------------------------------------------------- dialogs

// Tells the test hook that a modal dialog or message box has opened. Answers true when a hook
// is installed; false means nobody will answer for a person when the display is headless.
bool notify_dialog_opened(const VxDialogInfo& info);
bool dialog_hook_installed();
bool unattended();  // headless and no hook
// Hands GDI the system colour table (as the desktop is made).
void install_system_colors();
// Registers the standard and common control classes and the dialog class (as the desktop is made).
void register_control_classes();

// ---------------------------------------------------------------- clipboard and drops

void clipboard_forget_window(Window* w);
void clipboard_reset();
HDROP make_drop(const std::vector<std::string>& files, POINT pt, bool nc);

}  // namespace vxwin::win
