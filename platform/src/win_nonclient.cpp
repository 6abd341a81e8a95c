// Non-client areas in the style of Windows 95: frames, captions with icon and buttons, the menu
// bar's place, client edges, window scroll bars, hit testing and AdjustWindowRect.
#include <algorithm>
#include <cstring>

#include "vxwin/errors.h"
#include "vxwin/gdifont.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Splits a window into frame, caption, menu, edges, scroll bars and client area, then draws and
// hit-tests these parts. layout works out the rectangles, and painting, hit testing and the
// default client area all read them, so they agree; AdjustWindowRectEx adds the same widths
// outwards and has to change with it. Each scroll bar keeps its state in a ScrollBarInfo, which
// scroll_thumb turns into pixels for drawing, hits and drags. ScrollTracker follows a press until
// the button goes up and sends scroll messages, leaving it to the receiver to set the position.
MenuHooks g_menu_hooks;

bool tool_window(const Window* w) { return (w->ex_style & WS_EX_TOOLWINDOW) != 0; }

int caption_height(const Window* w) {
    return GetSystemMetrics(tool_window(w) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// For a window that is not a child, id is taken as its menu. Without a bar_height hook no room is
// set aside for one.
bool has_menu_bar(const Window* w) { return !w->is_child() && w->id && g_menu_hooks.bar_height; }

// A window in a dialog frame keeps its close button but shows no icon.
bool has_sys_icon(const Window* w) {
    return (w->style & WS_SYSMENU) && !tool_window(w) && !(w->ex_style & WS_EX_DLGMODALFRAME);
}

// One of the two styles is enough to show both buttons; draw_caption greys the one that is
// missing.
bool has_min_max(const Window* w) { return (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !tool_window(w); }

// Parts of the non-client area, relative to the window's top-left corner.
struct Layout {
    RECT inner{};    // inside the frame
    RECT caption{};  // without its border line
    RECT menu{};
    // Left empty when the style has no such bar; corner is set only when both bars are there.
    RECT vscroll{}, hscroll{}, corner{};
    RECT client{};
};

// Works from the outside in, each part taking its strip from what is left in r. A 200 by 100
// sizing window with a caption has inner 4,4 to 196,96, its caption in rows 4 to 21, the border
// line in row 22 and its client area from row 23.
Layout layout(const Window* w, int width, int height) {
    Layout l;
    RECT r{0, 0, width, height};
    const int f = frame_width(w->style, w->ex_style);
    InflateRect(&r, -f, -f);
    l.inner = r;
    if (has_caption(w->style)) {
        const int ch = caption_height(w);
        l.caption = {r.left, r.top, r.right, r.top + ch - 1};
        r.top += ch;
    }
    if (w->minimized()) {
        // An empty client area just below the caption. Menu and scroll bars stay empty too, so
        // nothing else can be drawn or hit.
        l.client = {r.left, r.top, r.left, r.top};
        return l;
    }
    if (has_menu_bar(w)) {
        // The hook is given the width inside the frame and answers with the height for that width.
        const int mh = g_menu_hooks.bar_height(const_cast<Window*>(w), r.right - r.left);
        l.menu = {r.left, r.top, r.right, r.top + mh};
        r.top += mh;
    }
    // The edges come after the menu and before the scroll bars, so they enclose the bars together
    // with the client area.
    if (w->ex_style & WS_EX_CLIENTEDGE) InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    if (w->ex_style & WS_EX_STATICEDGE) InflateRect(&r, -1, -1);
    if (w->style & WS_VSCROLL) {
        l.vscroll = {r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
        r.right = l.vscroll.left;
    }
    if (w->style & WS_HSCROLL) {
        l.hscroll = {r.left, r.bottom - GetSystemMetrics(SM_CYHSCROLL), r.right, r.bottom};
        r.bottom = l.hscroll.top;
        if (w->style & WS_VSCROLL) {
            // The vertical bar was laid out at full height; it gives up its last 16 rows, and the
            // square left over becomes the corner.
            l.vscroll.bottom = r.bottom;
            l.corner = {l.vscroll.left, r.bottom, l.vscroll.right, l.hscroll.bottom};
        }
    }
    // In a window too small for its parts the client area becomes empty instead of turning inside
    // out.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    l.client = r;
    return l;
}

Layout layout(const Window* w) { return layout(w, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top); }

void fill(HDC hdc, int x, int y, int w, int h, HBRUSH b) {
    const RECT r{x, y, x + w, y + h};
    FillRect(hdc, &r, b);
}

// Caption button glyphs, drawn from small rectangles so that they stay crisp.
void glyph(HDC hdc, const RECT& r, int hit, bool maximized, int dx, HBRUSH b) {
    // dx moves the glyph both right and down, for a pressed button or the light copy of a disabled
    // one.
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = r.left + dx, y = r.top + dx;
    switch (hit) {
        case HTCLOSE: {
            // A normal button is 14 high and gets 7 rows; a tool window's is 11 high and gets 11 -
            // 5 = 6.
            const int n = std::clamp(h - 5, 4, 7);  // 7 rows in a full-size button, fewer in small ones
            // Each row is two pixels wide, so the cross measures n + 1 across; that is why the
            // centring subtracts one more.
            const int x0 = x + (w - n - 1) / 2, y0 = y + (h - n) / 2;
            for (int i = 0; i < n; ++i) {
                fill(hdc, x0 + i, y0 + i, 2, 1, b);
                fill(hdc, x0 + n - 1 - i, y0 + i, 2, 1, b);
            }
            break;
        }
        case HTMINBUTTON: {
            // For this button maximized is passed as true when the window is minimised.
            if (maximized) goto restore;  // a minimised window offers to restore
            fill(hdc, x + (w - 6) / 2 - 1, y + h - 5, 6, 2, b);
            break;
        }
        case HTMAXBUTTON: {
            if (maximized) goto restore;
            const int x0 = x + (w - 9) / 2, y0 = y + (h - 9) / 2;
            fill(hdc, x0, y0, 9, 2, b);
            fill(hdc, x0, y0 + 8, 9, 1, b);
            fill(hdc, x0, y0, 1, 9, b);
            fill(hdc, x0 + 8, y0, 1, 9, b);
            break;
        }
        restore: {
            const int x0 = x + (w - 8) / 2, y0 = y + (h - 9) / 2;
            fill(hdc, x0 + 2, y0, 6, 2, b);  // the box behind
            fill(hdc, x0 + 7, y0, 1, 5, b);
            // Only what the front box leaves uncovered is drawn, as nothing is erased: three rows
            // of the left side here, and two pixels of the bottom edge next.
            fill(hdc, x0 + 2, y0, 1, 3, b);
            fill(hdc, x0 + 6, y0 + 4, 2, 1, b);
            fill(hdc, x0, y0 + 3, 6, 2, b);  // the box in front
            fill(hdc, x0, y0 + 3, 1, 6, b);
            fill(hdc, x0 + 5, y0 + 3, 1, 6, b);
            fill(hdc, x0, y0 + 8, 6, 1, b);
            break;
        }
    }
}

void arrow_glyph(HDC hdc, const RECT& r, ScrollPart which, bool vertical, int dx, HBRUSH b) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A 16-pixel arrow button gives 4 rows, the widest of them 2 * 3 + 1 = 7 pixels.
    const int n = std::max(1, std::min(w, h) / 4);  // rows of the triangle
    const int cx = r.left + dx + w / 2, cy = r.top + dx + h / 2;
    const bool back = which == ScrollPart::ArrowUp;
    for (int i = 0; i < n; ++i) {
        const int half = i;  // row i is 2i+1 long, the point first
        // An even row count has no middle row, so the forward arrow is moved back by one. With n =
        // 4 both directions then cover offsets -2 to 1 from the centre.
        const int at = (back ? -n / 2 + i : n / 2 - i) - (n % 2 == 0 && !back ? 1 : 0);
        if (vertical) fill(hdc, cx - half - 1, cy + at, 2 * half + 1, 1, b);
        else fill(hdc, cx + at, cy - half - 1, 1, 2 * half + 1, b);
    }
}

void push_face(HDC hdc, RECT r, bool pressed) {
    fill_sys(hdc, r, COLOR_3DFACE);
    if (pressed) {
        // A pressed face is flat, with a single dark line instead of the raised edge.
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
}

// A push-button face with a glyph: pressed moves the glyph down and right; disabled embosses it.
template <class Glyph>
void glyph_button(HDC hdc, const RECT& r, bool pressed, bool disabled, Glyph glyph) {
    push_face(hdc, r, pressed);
    if (disabled) {
        // The light copy goes first, one pixel down and right, so that the dark one covers it and
        // leaves only a bright rim.
        glyph(1, GetSysColorBrush(COLOR_3DHILIGHT));
        glyph(0, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
        glyph(pressed ? 1 : 0, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

// Keeps one brush for every scroll-bar track. SetSysColors recolours the system brushes in place,
// but this one is built from pixels and has to be made anew when its colours change.
HBRUSH track_brush() {
    static HBRUSH brush = nullptr;
    static COLORREF made_for = CLR_INVALID;
    const COLORREF a = GetSysColor(COLOR_3DHILIGHT), b = GetSysColor(COLOR_SCROLLBAR);
    // made_for folds both colours into one value to compare with the current pair.
    if (!brush || made_for != (a ^ (b << 1))) {
        if (brush) DeleteObject(brush);
        // The classic 50% dither of the two colours.
        const uint32_t pa = gdi::pixel_from_colorref(a), pb = gdi::pixel_from_colorref(b);
        // The negative height makes the rows run from the top down.
        BITMAPINFOHEADER bi{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // A packed bitmap: the 40-byte header with 64 four-byte pixels right behind it, 296 bytes.
        // At 32 bits there is no colour table between them.
        std::vector<uint8_t> packed(sizeof bi + 64 * 4);
        std::memcpy(packed.data(), &bi, sizeof bi);
        auto* px = reinterpret_cast<uint32_t*>(packed.data() + sizeof bi);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) px[y * 8 + x] = ((x + y) & 1) ? pb : pa;
        brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
        if (auto o = gdi::obj_get(brush)) o->stock = true;
        made_for = a ^ (b << 1);
    }
    return brush;
}

// Null for anything but the two window bars, SB_CTL and SB_BOTH included, so a caller passing on a
// program's value has to test it.
ScrollBarInfo* bar_info(Window* w, int bar) { return bar == SB_HORZ ? &w->hscroll : bar == SB_VERT ? &w->vscroll : nullptr; }

DWORD bar_style(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

void redraw_window_bar(Window* w, int bar, ScrollPart pressed = ScrollPart::None) {
    if (!really_visible(w) || !(w->style & bar_style(bar))) return;
    // Relative to the window's corner, which is also the origin of the DC from GetWindowDC.
    const RECT r = scroll_bar_rect(w, bar);
    const HDC hdc = GetWindowDC(w->handle);
    draw_scroll_bar(hdc, r, bar == SB_VERT, *bar_info(w, bar), w->enabled(), pressed);
    ReleaseDC(w->handle, hdc);
}

void show_bars(Window* w, DWORD bits, bool show) {
    const DWORD old = w->style;
    if (show) w->style |= bits;
    else w->style &= ~bits;
    // Only a real change of the bits makes the frame be worked out again.
    if (old != w->style)
        set_window_pos(w, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The highest position that still shows a full page: 0 to 99 with a page of 10 ends at 90. Pages
// of 0 and 1 both leave the end at 99.
int max_pos(const ScrollBarInfo& sb) { return sb.max - std::max<int>(static_cast<int>(sb.page) - 1, 0); }

// ---- scroll-bar tracking

class ScrollTracker : public Tracker {
public:
    // notify receives the scroll messages. ctl is the scroll-bar control sent along as lParam, or
    // null for a window's own bar.
    HWND notify = nullptr, ctl = nullptr;
    bool vertical = true;
    std::function<RECT()> rect;
    // The callbacks are asked afresh at each step, because a scroll handler may resize or destroy
    // the window. A null result means the bar is gone.
    std::function<ScrollBarInfo*()> info;
    std::function<void(ScrollPart)> redraw;
    ScrollPart part = ScrollPart::None;
    int grab = 0;  // pointer offset into the thumb
    UINT_PTR timer = 0;
    bool inside = true;

    // The timer's callback holds this, so the timer must not outlive the tracker.
    ~ScrollTracker() override { remove_system_timer(timer); }

    // The message has only 16 bits for the position: 70000 arrives as 4464. A handler can read the
    // full value during a drag with SIF_TRACKPOS.
    void send_code(int code, int pos = 0) {
        if (Window* n = window_from_handle(notify))
            send(n, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(ctl));
    }

    // Up and down stand for left and right on a horizontal bar, where the codes have the same
    // values. Thumb and None have no code, and begin deals with both before it asks.
    int code_of(ScrollPart p) const {
        switch (p) {
            case ScrollPart::ArrowUp: return SB_LINEUP;
            case ScrollPart::ArrowDown: return SB_LINEDOWN;
            case ScrollPart::PageUp: return SB_PAGEUP;
            case ScrollPart::PageDown: return SB_PAGEDOWN;
            default: return -1;
        }
    }

    void repeat() {
        POINT pt;
        GetCursorPos(&pt);
        ScrollBarInfo* sb = info();
        if (!sb) return;
        // Sends only while the pointer is over the part first pressed. Paging therefore stops once
        // the thumb has come under the pointer.
        if (scroll_bar_hit(rect(), vertical, *sb, pt) == part) send_code(code_of(part));
        if (timer) {
            remove_system_timer(timer);
            // The first wait is 200, the later ones 50, so a short click scrolls one step only.
            timer = add_system_timer(50, [this] { repeat(); });
        }
    }

    // Returns false when there is nothing to follow, and track_scroll_bar then ends the tracking.
    bool begin(POINT pt) {
        ScrollBarInfo* sb = info();
        if (!sb) return false;
        part = scroll_bar_hit(rect(), vertical, *sb, pt);
        if (part == ScrollPart::None) return false;
        if (part == ScrollPart::Thumb) {
            int start = 0, len = 0;
            scroll_thumb(rect(), vertical, *sb, &start, &len);
            const RECT r = rect();
            // Remembers where on the thumb it was taken. Pressed at 37 on a thumb that starts at
            // 30, grab is 7, and taking it off later keeps the thumb from jumping to the pointer.
            grab = (vertical ? pt.y - r.top : pt.x - r.left) - start;
            // From here scroll_thumb places the thumb by track_pos and no longer by pos, so both
            // fields are set before the redraw.
            sb->tracking = true;
            sb->track_pos = sb->pos;
            redraw(part);
            return true;
        }
        redraw(part);
        send_code(code_of(part));
        timer = add_system_timer(200, [this] { repeat(); });
        return true;
    }

    // Returns true to go on and false once the tracking is over.
    bool mouse(UINT msg, POINT pt) override {
        ScrollBarInfo* sb = info();
        if (!sb || !IsWindow(notify)) return false;
        const bool up = msg == WM_LBUTTONUP;
        if (part == ScrollPart::Thumb) {
            const RECT r = rect();
            // Far off the bar, the thumb goes back where it was, as on Windows.
            RECT near = r;
            // The extra 64 pixels reach out sideways only; beyond either end of the bar the thumb
            // goes back as well.
            InflateRect(&near, vertical ? 64 : 0, vertical ? 0 : 64);
            int pos = sb->pos;
            if (PtInRect(&near, pt))
                pos = scroll_pos_from_thumb(r, vertical, *sb, (vertical ? pt.y - r.top : pt.x - r.left) - grab);
            // A pointer move that does not change the position sends nothing.
            if (pos != sb->track_pos) {
                // Stored before the message goes out, so that the handler reads the new value from
                // GetScrollInfo.
                sb->track_pos = pos;
                redraw(part);
                send_code(SB_THUMBTRACK, pos);
            }
            if (up) {
                sb->tracking = false;
                send_code(SB_THUMBPOSITION, sb->track_pos);
                send_code(SB_ENDSCROLL);
                // With tracking off the thumb is drawn from pos again, and goes back if the
                // handler did not take the new position.
                redraw(ScrollPart::None);
                return false;
            }
            return true;
        }
        const bool now_inside = scroll_bar_hit(rect(), vertical, *sb, pt) == part;
        // Redraws only when the pointer crosses the edge of the part, letting the button come up
        // or go down again.
        if (now_inside != inside) {
            inside = now_inside;
            redraw(inside ? part : ScrollPart::None);
        }
        if (up) {
            redraw(ScrollPart::None);
            send_code(SB_ENDSCROLL);
            return false;
        }
        return true;
    }

    // Sends SB_ENDSCROLL without SB_THUMBPOSITION, so a drag that is broken off sets no final
    // position.
    void cancel() override {
        if (ScrollBarInfo* sb = info()) sb->tracking = false;
        if (IsWindow(notify)) {
            redraw(ScrollPart::None);
            send_code(SB_ENDSCROLL);
        }
    }
};

}  // namespace

void set_menu_hooks(const MenuHooks& hooks) { g_menu_hooks = hooks; }
const MenuHooks& menu_hooks() { return g_menu_hooks; }

int frame_width(DWORD style, DWORD ex_style) {
    // A minimised window is a caption bar in a fixed frame: 3 + 18 + 3 makes SM_CYMINIMIZED.
    if ((style & WS_MINIMIZE) && (style & WS_CAPTION) == WS_CAPTION) return GetSystemMetrics(SM_CXDLGFRAME);
    // The first match wins. WS_CAPTION contains the border and dialog-frame bits, so a captioned
    // window that cannot be sized gets 3 and not 1.
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// Both bits are needed; a plain WS_BORDER window has one of them and no caption.
bool has_caption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The result is in the coordinates of wr, while layout itself counts from the window's corner.
RECT default_client_rect(const Window* w, const RECT& wr) {
    RECT c = layout(w, wr.right - wr.left, wr.bottom - wr.top).client;
    OffsetRect(&c, wr.left, wr.top);
    return c;
}

RECT caption_rect(const Window* w) { return layout(w).caption; }

RECT caption_button_rect(const Window* w, int hit) {
    const RECT cap = caption_rect(w);
    // An empty rectangle means that there is no such button; it contains no point, and
    // draw_caption skips it.
    if (!(w->style & WS_SYSMENU) || gdi::rect_empty(cap)) return {0, 0, 0, 0};
    const bool tool = tool_window(w);
    // Normal buttons come out at 16 by 14, those of a tool window at 13 by 11.
    const int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    const int bh = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    const int top = cap.top + (cap.bottom - cap.top - bh) / 2;
    RECT r{cap.right - 2 - bw, top, cap.right - 2, top + bh};
    if (hit == HTCLOSE) return r;
    if (!has_min_max(w)) return {0, 0, 0, 0};
    // Close stands two pixels apart, the other two touch. In a caption ending at 196 they take 178
    // to 194, 160 to 176 and 144 to 160.
    OffsetRect(&r, -(bw + 2), 0);
    if (hit == HTMAXBUTTON) return r;
    OffsetRect(&r, -bw, 0);
    return hit == HTMINBUTTON ? r : RECT{0, 0, 0, 0};
}

RECT scroll_bar_rect(const Window* w, int bar) {
    const Layout l = layout(w);
    return bar == SB_HORZ ? l.hscroll : l.vscroll;
}

// Where in the caption p (window coordinates) lies: a button, the system icon or the bar.
LRESULT caption_hit(const Window* w, POINT p) {
    for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
        const RECT b = caption_button_rect(w, hit);
        if (PtInRect(&b, p)) return hit;
    }
    // The icon's zone runs from the left end of the caption to two pixels past the icon.
    if (has_sys_icon(w) && p.x < layout(w).caption.left + GetSystemMetrics(SM_CXSMICON) + 2) return HTSYSMENU;
    return HTCAPTION;
}

LRESULT default_hit_test(Window* w, POINT pt) {
    const RECT wr = window_rect_screen(w);
    if (!PtInRect(&wr, pt)) return HTNOWHERE;
    const POINT p{pt.x - wr.left, pt.y - wr.top};
    // A minimised window is its caption: its buttons restore, maximise and close it.
    if (w->minimized()) return caption_hit(w, p);
    const int width = wr.right - wr.left, height = wr.bottom - wr.top;
    const Layout l = layout(w);
    if (PtInRect(&l.client, p)) return HTCLIENT;
    if (!PtInRect(&l.inner, p)) {
        // A fixed or maximised window has no sizing edges, so its whole frame is plain border.
        if (!(w->style & WS_THICKFRAME) || w->maximized()) return HTBORDER;
        // Corners reach 18 + 4 = 22 pixels along each side, which makes them easier to catch than
        // the 4-pixel frame. On a window 200 wide the top edge gives HTTOPLEFT below x 22 and
        // HTTOPRIGHT from 178.
        const int c = GetSystemMetrics(SM_CXSIZE) + GetSystemMetrics(SM_CXFRAME);  // corner reach
        const bool left = p.x < l.inner.left, right = p.x >= l.inner.right;
        const bool top = p.y < l.inner.top, bottom = p.y >= l.inner.bottom;
        if (left || right) {
            if (p.y < c) return left ? HTTOPLEFT : HTTOPRIGHT;
            if (p.y >= height - c) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
            return left ? HTLEFT : HTRIGHT;
        }
        if (top || bottom) {
            if (p.x < c) return top ? HTTOPLEFT : HTBOTTOMLEFT;
            if (p.x >= width - c) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
            return top ? HTTOP : HTBOTTOM;
        }
    }
    if (PtInRect(&l.caption, p)) return caption_hit(w, p);
    if (PtInRect(&l.menu, p)) return HTMENU;
    if (PtInRect(&l.vscroll, p)) return HTVSCROLL;
    if (PtInRect(&l.hscroll, p)) return HTHSCROLL;
    if (PtInRect(&l.corner, p)) return (w->style & WS_THICKFRAME) && !w->maximized() ? HTGROWBOX : HTNOWHERE;
    // What is left belongs to no part: the line under the caption and the client edges.
    return HTBORDER;
}

HICON window_small_icon(const Window* w) {
    // The window's own icons come before those of its class, the small before the big, and the
    // stock application icon is last.
    return w->icon_small ? w->icon_small
           : w->icon_big ? w->icon_big
           : w->cls->icon_sm ? w->cls->icon_sm
           : w->cls->icon    ? w->cls->icon
                             : LoadIconA(nullptr, IDI_APPLICATION);
}

void fill_sys(HDC hdc, const RECT& r, int color) { FillRect(hdc, &r, GetSysColorBrush(color)); }

void draw_caption_button(HDC hdc, RECT r, int hit, bool pressed, bool disabled, bool maximized) {
    glyph_button(hdc, r, pressed, disabled, [&](int dx, HBRUSH b) { glyph(hdc, r, hit, maximized, dx, b); });
}

void draw_caption(Window* w, HDC hdc) {
    const Layout l = layout(w);
    if (gdi::rect_empty(l.caption)) return;
    const bool active = w->nc_active;
    fill_sys(hdc, l.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // The row that layout counts in the caption's height but leaves out of its rectangle.
    const RECT line{l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1};
    fill_sys(hdc, line, COLOR_3DFACE);
    int text_left = l.caption.left + 2;
    if (has_sys_icon(w)) {
        const HICON icon = window_small_icon(w);
        const int s = GetSystemMetrics(SM_CXSMICON);
        DrawIconEx(hdc, l.caption.left + 1, l.caption.top + (l.caption.bottom - l.caption.top - s) / 2, icon, s, s, 0,
                   nullptr, DI_NORMAL);
        text_left = l.caption.left + 1 + s + 3;
    }
    int text_right = l.caption.right - 2;
    for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
        const RECT b = caption_button_rect(w, hit);
        if (gdi::rect_empty(b)) continue;
        // The text ends two pixels before the leftmost button present.
        text_right = std::min<int>(text_right, b.left - 2);
        const bool disabled = hit == HTCLOSE       ? (w->cls->style & CS_NOCLOSE) != 0
                              : hit == HTMAXBUTTON ? !(w->style & WS_MAXIMIZEBOX)
                                                   : !(w->style & WS_MINIMIZEBOX);
        // Chooses the restore glyph, on the middle button when maximised and on the left one when
        // minimised.
        const bool alt = hit == HTMAXBUTTON ? w->maximized() : hit == HTMINBUTTON && w->minimized();
        draw_caption_button(hdc, b, hit, false, disabled, alt);
    }
    if (!w->text.empty() && text_right > text_left) {
        RECT tr{text_left, l.caption.top, text_right, l.caption.bottom};
        // Saves font, text colour and background mode, so that the caller's DC comes back
        // unchanged.
        const int dc_state = SaveDC(hdc);
        SelectObject(hdc, ui_font(true));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextA(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &tr,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
        RestoreDC(hdc, dc_state);
    }
}

void draw_non_client(Window* w, HDC hdc) {
    const Layout l = layout(w);
    RECT r = window_local_rect(w);
    // The second test leaves out a minimised window with a sizing style, as its frame is 3 wide
    // and not 4.
    if ((w->style & WS_THICKFRAME) && frame_width(w->style, w->ex_style) == GetSystemMetrics(SM_CXFRAME)) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge takes 2 of the 4 pixels; the other 2 are rings in the border colour.
        const int border = GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXEDGE);
        const HBRUSH b = GetSysColorBrush(w->nc_active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        for (int i = 0; i < border; ++i) {
            FrameRect(hdc, &r, b);
            InflateRect(&r, -1, -1);
        }
    } else if ((w->style & (WS_DLGFRAME | WS_THICKFRAME)) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // Edge and ring make 2 + 1 = 3, the width frame_width gives for this frame.
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    } else if (w->style & WS_BORDER) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    draw_caption(w, hdc);
    if (w->minimized()) return;
    if (!gdi::rect_empty(l.menu) && g_menu_hooks.draw_bar) g_menu_hooks.draw_bar(w, hdc, l.menu);
    // The area below the menu, or below the caption's border line if there is no menu. It has to
    // match r in layout at the point where the client edges are taken off.
    RECT e = l.menu.bottom ? RECT{l.inner.left, l.menu.bottom, l.inner.right, l.inner.bottom}
                           : RECT{l.inner.left, l.caption.bottom ? l.caption.bottom + 1 : l.inner.top, l.inner.right,
                                  l.inner.bottom};
    if (w->ex_style & WS_EX_CLIENTEDGE) DrawEdge(hdc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (w->ex_style & WS_EX_STATICEDGE) DrawEdge(hdc, &e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (w->style & WS_VSCROLL) draw_scroll_bar(hdc, l.vscroll, true, w->vscroll, w->enabled(), ScrollPart::None);
    if (w->style & WS_HSCROLL) draw_scroll_bar(hdc, l.hscroll, false, w->hscroll, w->enabled(), ScrollPart::None);
    if (!gdi::rect_empty(l.corner)) fill_sys(hdc, l.corner, COLOR_3DFACE);
}

// Returns false, with the outputs untouched, when there is no thumb: an empty range, a page that
// covers it all, or a track under 8 pixels.
bool scroll_thumb(const RECT& r, bool vertical, const ScrollBarInfo& sb, int* start, int* length) {
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    // On a short bar the two arrows share the length equally and leave no track.
    const int arrow = std::min(across, along / 2);
    const int track = along - 2 * arrow;
    const int range = sb.max - sb.min + 1;
    if (sb.max <= sb.min || static_cast<int>(sb.page) >= range || track < 8) return false;
    // The thumb is to the track as the page to the range, but at least 8 long. A bar 16 by 132
    // with range 0 to 99 and page 10 has a track of 100 and a thumb of 10; at position 45 it
    // starts at 16 + 90 * 45 / 90 = 61. Without a page it is as long as the bar is wide. The
    // products are 64-bit so that large ranges do not overflow.
    int len = sb.page ? std::max(8, static_cast<int>(int64_t(track) * sb.page / range)) : std::min(across, track);
    if (len > track) return false;
    const int span = max_pos(sb) - sb.min;
    // A position outside the range is drawn at the nearer end.
    const int pos = std::clamp(sb.tracking ? sb.track_pos : sb.pos, sb.min, max_pos(sb));
    *start = arrow + (span > 0 ? static_cast<int>(int64_t(track - len) * (pos - sb.min) / span) : 0);
    *length = len;
    return true;
}

// The inverse of scroll_thumb; without a thumb it gives back the present position.
int scroll_pos_from_thumb(const RECT& r, bool vertical, const ScrollBarInfo& sb, int thumb_start) {
    int start = 0, len = 0;
    if (!scroll_thumb(r, vertical, sb, &start, &len)) return sb.pos;
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    const int arrow = std::min(across, along / 2);
    const int room = along - 2 * arrow - len;
    if (room <= 0) return sb.min;
    const int t = std::clamp(thumb_start - arrow, 0, room);
    const int span = max_pos(sb) - sb.min;
    // Adding room / 2 rounds to the nearest position. For the bar of 132 above, a thumb at 61
    // gives t = 45 and (45 * 90 + 45) / 90 = 45.
    return sb.min + static_cast<int>((int64_t(t) * span + room / 2) / room);
}

ScrollPart scroll_bar_hit(const RECT& r, bool vertical, const ScrollBarInfo& sb, POINT pt) {
    if (!PtInRect(&r, pt)) return ScrollPart::None;
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    const int arrow = std::min(across, along / 2);
    const int at = vertical ? pt.y - r.top : pt.x - r.left;
    // The arrows are tested before the thumb, so they are found even on a bar that has none; its
    // track then counts as None.
    if (at < arrow) return ScrollPart::ArrowUp;
    if (at >= along - arrow) return ScrollPart::ArrowDown;
    int start = 0, len = 0;
    if (!scroll_thumb(r, vertical, sb, &start, &len)) return ScrollPart::None;
    if (at < start) return ScrollPart::PageUp;
    if (at >= start + len) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

void draw_scroll_bar(HDC hdc, const RECT& r, bool vertical, const ScrollBarInfo& sb, bool enabled,
                     ScrollPart pressed) {
    if (gdi::rect_empty(r)) return;
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    const int arrow = std::min(across, along / 2);
    // The range test of scroll_thumb without the one for size: a bar too short for a thumb keeps
    // its arrows active.
    const bool usable = enabled && sb.max > sb.min && static_cast<int>(sb.page) < sb.max - sb.min + 1;
    auto part_rect = [&](int from, int to) {
        return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
    };
    for (ScrollPart a : {ScrollPart::ArrowUp, ScrollPart::ArrowDown}) {
        const RECT ar = a == ScrollPart::ArrowUp ? part_rect(0, arrow) : part_rect(along - arrow, along);
        // A bar with nothing to scroll greys both arrows, whatever the flags say.
        const bool off = !usable || (sb.disabled & (a == ScrollPart::ArrowUp ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN));
        glyph_button(hdc, ar, pressed == a, off,
                     [&](int dx, HBRUSH b) { arrow_glyph(hdc, ar, a, vertical, dx, b); });
    }
    const RECT track = part_rect(arrow, along - arrow);
    if (gdi::rect_empty(track)) return;
    FillRect(hdc, &track, track_brush());
    int start = 0, len = 0;
    if (!usable || !scroll_thumb(r, vertical, sb, &start, &len)) return;
    // While a page is held down, the track on that side of the thumb turns dark.
    if (pressed == ScrollPart::PageUp) {
        const RECT pr = part_rect(arrow, start);
        fill_sys(hdc, pr, COLOR_3DDKSHADOW);
    } else if (pressed == ScrollPart::PageDown) {
        const RECT pr = part_rect(start + len, along - arrow);
        fill_sys(hdc, pr, COLOR_3DDKSHADOW);
    }
    push_face(hdc, part_rect(start, start + len), false);
}

void track_scroll_bar(Window* notify, HWND ctl, bool vertical, POINT start, std::function<RECT()> rect,
                      std::function<ScrollBarInfo*()> info, std::function<void(ScrollPart)> redraw) {
    auto t = std::make_unique<ScrollTracker>();
    t->owner = ctl ? window_from_handle(ctl) : notify;
    t->notify = notify->handle;
    t->ctl = ctl;
    t->vertical = vertical;
    t->rect = std::move(rect);
    t->info = std::move(info);
    t->redraw = std::move(redraw);
    // start_tracking takes the ownership, so begin is reached through a plain pointer. If the
    // press hit no part, the tracking ends at once.
    ScrollTracker* raw = t.get();
    start_tracking(std::move(t));
    if (!raw->begin(start)) end_tracking(false);
}

void track_window_scroll_bar(Window* w, int bar, POINT start) {
    // The callbacks keep the handle and not the pointer, and look the window up at each call,
    // because it may be destroyed during the drag.
    const HWND h = w->handle;
    auto screen_rect = [h, bar]() -> RECT {
        Window* x = window_ref(h).get();
        if (!x) return {0, 0, 0, 0};
        RECT r = scroll_bar_rect(x, bar);
        const RECT wr = window_rect_screen(x);
        // The tracker compares with screen positions from GetCursorPos, so the rectangle is moved
        // to the screen.
        OffsetRect(&r, wr.left, wr.top);
        return r;
    };
    auto info = [h, bar]() -> ScrollBarInfo* {
        Window* x = window_ref(h).get();
        return x ? bar_info(x, bar) : nullptr;
    };
    auto draw = [h, bar](ScrollPart p) {
        if (Window* x = window_ref(h).get()) redraw_window_bar(x, bar, p);
    };
    track_scroll_bar(w, nullptr, bar == SB_VERT, start, screen_rect, info, draw);
}

}  // namespace vxwin::win

using namespace vxwin::win;

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect) return FALSE;
    // A window that is neither child nor popup always has a caption. The style is completed first,
    // because the frame width depends on it.
    if (!(dwStyle & (WS_CHILD | WS_POPUP))) dwStyle |= WS_CAPTION;
    const int f = frame_width(dwStyle, dwExStyle);
    // Grows the client rectangle by each part in turn. A 100 by 100 popup with a caption becomes
    // 100 + 6 = 106 wide and 100 + 6 + 19 = 125 high.
    InflateRect(lpRect, f, f);
    if (has_caption(dwStyle))
        lpRect->top -= GetSystemMetrics((dwExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    // Counts a single menu row; layout asks the hook for the real height.
    if (bMenu) lpRect->top -= GetSystemMetrics(SM_CYMENU);
    if (dwExStyle & WS_EX_CLIENTEDGE) InflateRect(lpRect, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    if (dwExStyle & WS_EX_STATICEDGE) InflateRect(lpRect, 1, 1);
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    if (!lpsi) return 0;
    if (nBar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    Window* w = window_from_handle(hwnd);
    ScrollBarInfo* sb = w ? bar_info(w, nBar) : nullptr;
    if (!sb) return 0;
    // The range is stored first, since the limits for page and position are taken from it.
    if (lpsi->fMask & SIF_RANGE) sb->min = lpsi->nMin, sb->max = lpsi->nMax;
    // The page is held to the size of the range: 50 on 0 to 9 becomes 10.
    if (lpsi->fMask & SIF_PAGE)
        sb->page = static_cast<UINT>(std::clamp<int64_t>(lpsi->nPage, 0, std::max<int64_t>(int64_t(sb->max) - sb->min + 1, 0)));
    if (lpsi->fMask & SIF_POS) sb->pos = lpsi->nPos;
    // Done on every call, as a new range or page can leave the old position outside. Position 95
    // on 0 to 99 drops to 90 when the page becomes 10. The inner max keeps the bounds in order.
    sb->pos = std::clamp(sb->pos, sb->min, std::max(sb->min, max_pos(*sb)));
    // A change of the position alone never shows or hides the bar.
    if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
        const bool usable = sb->max > sb->min && static_cast<int>(sb->page) < sb->max - sb->min + 1;
        // An empty range hides the bar, unless the program asks to keep it (then it shows disabled).
        if (usable || !(lpsi->fMask & SIF_DISABLENOSCROLL)) show_bars(w, bar_style(nBar), usable);
        else show_bars(w, bar_style(nBar), true);
    }
    // Changing the frame may have run program code, so the handle is tested again before drawing.
    if (redraw && IsWindow(hwnd)) redraw_window_bar(w, nBar);
    return sb->pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    if (!lpsi) return FALSE;
    if (nBar == SB_CTL) return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    Window* w = window_from_handle(hwnd);
    ScrollBarInfo* sb = w ? bar_info(w, nBar) : nullptr;
    if (!sb) return FALSE;
    if (lpsi->fMask & SIF_RANGE) lpsi->nMin = sb->min, lpsi->nMax = sb->max;
    if (lpsi->fMask & SIF_PAGE) lpsi->nPage = sb->page;
    if (lpsi->fMask & SIF_POS) lpsi->nPos = sb->pos;
    // Outside a drag the tracking position is simply the current one.
    if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = sb->tracking ? sb->track_pos : sb->pos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    // Read before the change, since the previous position is what the caller gets; a missing
    // window or bar gives 0.
    const int old = GetScrollPos(hWnd, nBar);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    // Subtracted in 64 bits, because the span itself can overflow an int: -1 to 0x7FFFFFFF is one
    // too many and fails.
    if (int64_t(nMaxPos) - nMinPos > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the range is named in the mask, so the page stays, cut down if the new range is
    // smaller.
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return IsWindow(hWnd);
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si)) return FALSE;
    if (lpMinPos) *lpMinPos = si.nMin;
    if (lpMaxPos) *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    if (wBar == SB_CTL) return ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    // Both bars are switched in one step, so the frame is worked out once.
    const DWORD bits = wBar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar_style(wBar);
    show_bars(w, bits, bShow != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    if (wSBflags == SB_CTL) return static_cast<BOOL>(SendMessageA(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (wSBflags != SB_BOTH && static_cast<int>(wSBflags) != bar) continue;
        // Replaces the earlier flags, so passing 0 enables both arrows again.
        bar_info(w, bar)->disabled = wArrows & ESB_DISABLE_BOTH;
        redraw_window_bar(w, bar);
    }
    return TRUE;
}
