// The window manager: a record for every document window (owner, work area, the page shown,
// sliders, snapping), the stacking order of the open windows, scrolling, sizing and full-size
// cycling, the notices to the owners, and the default handling of window events.

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "runtime/managers.h"
#include "vxk/events.h"
#include "vxk/raster.h"
#include "vxk/types.h"
#include "vxk/window.h"
#include "vxwin/dialogs.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

namespace {

// Keeps a table with one record per document window, slot 0 being the desk, and a separate list of
// the stacking order. Calls turn a handle into a slot, and changes of position, size or page edit
// a copy of the stored description and pass it to apply, which settles work area, page offset and
// sliders and stores the result. Window events enter through wim_message and take the same route,
// while owners hear of changes through notify. wim_init must run first, because an empty table
// makes lookups fail. kNone marks free slots and the end of the order list; null means the desk.
const HWND kNone = reinterpret_cast<HWND>(intptr_t(-1));
// Slot 0 is the desk, so the first table of five has room for four documents before it grows.
constexpr size_t kGrow = 5;
// Document windows are addressed as the owners 241..252 of the event system.
constexpr size_t kMaxDocWindows = 12;
constexpr int32_t kDeskOwner = int32_t(vx_fourcc("_DEM"));
constexpr int kClientId = 1;
// The bands beside the work area (the rulers) scroll and repaint with the content.
constexpr int32_t kBand = 19;
constexpr int32_t kArrowStep = 16;

// Bits of the event's shift state, which set_wi_xywh tests when it chooses a full size.
constexpr uint16_t kRightShift = 0x0100;
constexpr uint16_t kLeftShift = 0x0200;
constexpr uint16_t kCtrl = 0x0400;
constexpr uint16_t kAlt = 0x0800;

// One slot of win_tab. The wid member is the description as last applied, with null name pointers.
// The slider positions are in thousandths and are remembered so that apply touches a scroll bar
// only when its value changes.
struct WININFO {
    HWND hwndOS;  // kNone: a free slot
    int32_t idOwner;
    int32_t idOwnerEx;
    int bActive;  // a drawing call runs for the window
    WID wid;
    HDC hdc;
    int yslpos, yslsize, xslpos, xslsize;
    int wsoff[4];  // the work area inside the client area: left, top, right, bottom
};

// A window keeps its slot number for as long as it lives, but growth can move the records, so no
// reference into the table may be held across expand_lists.
std::vector<WININFO> win_tab;
std::vector<HWND> seq_tab;  // open windows, topmost first, ended by kNone

WININFO blank()
{
    WININFO w{};
    w.hwndOS = kNone;
    return w;
}

// Grows both lists together. seq_tab is always one entry longer than win_tab, so that the closing
// kNone fits even with every slot open. If the second resize fails, the first is undone, which
// keeps that relation.
bool expand_lists()
{
    const size_t n = win_tab.size();
    try {
        win_tab.resize(n + kGrow, blank());
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        seq_tab.resize(n + kGrow + 1, kNone);
    } catch (const std::bad_alloc&) {
        win_tab.resize(n);
        return false;
    }
    return true;
}

// The slot of a window; 0 the desk; -1 none.
int check_handle(HWND wh)
{
    // Free slots hold kNone too, so without this test a search for kNone would report a free slot
    // as a window.
    if (win_tab.empty() || wh == kNone)
        return -1;
    if (!wh)
        return 0;
    // The desk's slot holds the client window's own handle, so that handle gives 0 just as null
    // does.
    for (size_t i = 0; i < win_tab.size(); ++i) {
        if (win_tab[i].hwndOS == wh)
            return int(i);
    }
    return -1;
}

// The slot of a document window, -1 for the desk and unknown handles.
int doc_slot(HWND wh)
{
    // Callers that change or release a window come through here, which keeps slot 0 out of their
    // reach.
    const int s = check_handle(wh);
    return s > 0 ? s : -1;
}

HWND mdi_client()
{
    HWND app = wind_getapp();
    return app ? GetDlgItem(app, kClientId) : nullptr;
}

// A null handle gives an empty rectangle, so callers need no test for a missing client window.
CLR client_of(HWND wh)
{
    RECT r{};
    if (wh)
        GetClientRect(wh, &r);
    return CLR{0, 0, uint32_t(std::max(0L, long(r.right))), uint32_t(std::max(0L, long(r.bottom)))};
}

bool same(const CLR& a, const CLR& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Sends an internal event to the owner and returns the owner's answer. The rectangle travels in
// 16-bit parameters, so larger coordinates are cut to their low 16 bits; without a rectangle the
// parameters stay zero.
int32_t notify(int32_t owner, HWND wh, uint8_t notice, const CLR* rc = nullptr)
{
    EVD ev{};
    ev.t.type = EV_INTERN;
    ev.t.spec1 = notice;
    ev.hwnd = wh;
    if (rc) {
        ev.x.par[0] = int16_t(rc->x);
        ev.x.par[1] = int16_t(rc->y);
        ev.x.par[2] = int16_t(rc->w);
        ev.x.par[3] = int16_t(rc->h);
    }
    return evn_event(owner, &ev);
}

int32_t notify_slot(int slot, uint8_t notice)
{
    return notify(win_tab[slot].idOwner, win_tab[slot].hwndOS, notice);
}

// The stacking order: mode 1 puts a window in front (moving it when present), 0 moves a present
// window to the front, -1 takes it out.
void window_seq(HWND wh, int mode)
{
    const auto end = std::find(seq_tab.begin(), seq_tab.end(), kNone);
    const auto at = std::find(seq_tab.begin(), end, wh);
    if (at != end) {
        if (mode >= 0) {
            // Only the entries up to the window shift by one: A, B, C with B named becomes B, A,
            // C.
            std::rotate(seq_tab.begin(), at, at + 1);
        } else {
            // Closes the gap and moves the end mark up, so that the list has no hole at which a
            // search would stop early.
            std::copy(at + 1, end, at);
            *(end - 1) = kNone;
        }
        return;
    }
    // Mode 0 never adds a window, so topping one that is not open leaves the order alone. The end
    // mark must exist, because the shift writes one entry past the last window.
    if (mode == 1 && end != seq_tab.end()) {
        std::copy_backward(seq_tab.begin(), end, end + 1);
        seq_tab.front() = wh;
    }
}

HWND top_of_order() { return seq_tab.empty() ? kNone : seq_tab.front(); }

// The scroll extent: the page widened to the window.
CLR extent(const CLR& page, const CLR& ws)
{
    CLR t = page;
    // A page that starts inside the work area is extended back to its edge: x 10 and width 50
    // become x 0 and width 60.
    if (t.x > 0) {
        t.w += uint32_t(t.x);
        t.x = 0;
    }
    if (t.y > 0) {
        t.h += uint32_t(t.y);
        t.y = 0;
    }
    // The far edge must reach the work area's edge: x -30 and width 100 over a work area of 200
    // become width 230. Afterwards x is at most 0 and x plus width at least the work area, which
    // slider relies on.
    if (int64_t(t.w) + t.x < int64_t(ws.w))
        t.w = uint32_t(int64_t(ws.w) - t.x);
    if (int64_t(t.h) + t.y < int64_t(ws.h))
        t.h = uint32_t(int64_t(ws.h) - t.y);
    return t;
}

int slider(int32_t tx, uint32_t tw, uint32_t ww)
{
    // Nothing can scroll when both widths agree, and the division below would be by zero.
    if (tw == ww)
        return 0;
    // The hidden part before the work area in thousandths of all that is hidden: offset -150,
    // extent 800 and work area 200 give 150 * 1000 / 600 = 250.
    return int(uint16_t(uint64_t(uint32_t(-int64_t(tx))) * 1000 / uint32_t(tw - ww)));
}

// The page offset held so that a page of size w covers a work area of size ww.
int32_t cover(int32_t x, uint32_t w, uint32_t ww)
{
    // Offset -700 with page 800 and work area 200 would end at 100, so it becomes -600. A page
    // smaller than the work area gets a positive offset here, which the next step brings back to
    // 0.
    if (int64_t(x) + w < int64_t(ww))
        x = int32_t(int64_t(ww) - w);
    return std::min(x, 0);
}

// The raster must not be zero, as it is a divisor; apply replaces zero by 1 beforehand. A raster
// of 1 leaves position and size as they are.
void raster_adjust(int32_t& pos, uint32_t& size, int32_t r)
{
    pos -= r / 2;
    pos += (pos % r) / 2;
    size += uint32_t(r / 2);
    size -= (size % uint32_t(r)) / 2;
}

// Applies a description to document slot `slot`; *pwid becomes the description as applied.
void apply(int slot, WID* pwid)
{
    // The reference s is the old description until it is overwritten near the end. The comparisons
    // in between depend on that, so only fields they don't use are written early.
    WININFO& w = win_tab[size_t(slot)];
    WID& s = w.wid;
    const HWND wh = w.hwndOS;
    WID n = *pwid;
    ShowCursor(FALSE);
    s.ctrl = n.ctrl & ~WID_CWORK;
    s.cox = n.cox;
    s.coy = n.coy;
    s.resvd = n.resvd;
    // The low style bits are read from the window itself, since wind_calc needs them as the kind
    // to work out the frame.
    s.cont = uint16_t(GetWindowLongA(wh, GWL_STYLE) & 0xFFFF);
    // A null name or info pointer leaves the current text in place, which is what descriptions
    // from stored rely on.
    if (n.pname)
        wind_set(wh, 2, reinterpret_cast<intptr_t>(n.pname));
    if (n.pinfo)
        wind_set(wh, 3, reinterpret_cast<intptr_t>(n.pinfo));

    // The snap sizes and rasters serve as divisors or steps, so zero becomes 1.
    for (uint32_t* v : {&n.snap.w, &n.snap.h})
        *v = std::max(*v, 1u);
    for (int32_t* v : {&n.snap.x, &n.snap.y, &n.sxrast, &n.syrast}) {
        if (*v == 0)
            *v = 1;
    }
    bool refresh = false;
    bool outer = false;
    uint8_t ctrl = n.ctrl;
    // Here refresh means that the work area is read anew from the client area, and outer that the
    // outer rectangle is worked out from the work area. A new snap asks for both, in that order.
    if (!same(n.snap, s.snap))
        refresh = outer = true;
    // An empty work area is a request to fill it in from the window. A changed one that is not
    // empty sets the outer rectangle instead, unless WID_CWORK is given.
    if (n.wsize.w == 0 || n.wsize.h == 0) {
        refresh = true;
        ctrl &= ~WID_CWORK;
    } else if (!same(n.wsize, s.wsize) && !(ctrl & WID_CWORK)) {
        outer = true;
    }
    if (!same(n.tsize, s.tsize))
        refresh = true;
    if (refresh) {
        // Takes the client area as it stands at this moment and removes the margins in wsoff; the
        // result is held at zero when the margins exceed the client area.
        const CLR c = client_of(wh);
        n.wsize = CLR{w.wsoff[0], w.wsoff[1], uint32_t(std::max<int64_t>(0, int64_t(c.w) - w.wsoff[0] - w.wsoff[2])),
                      uint32_t(std::max<int64_t>(0, int64_t(c.h) - w.wsoff[1] - w.wsoff[3]))};
    }
    // This has to follow the refresh, because the limit depends on the final work area. With
    // WID_CFREE the page may lie anywhere.
    if (!(ctrl & WID_CFREE)) {
        n.page.x = cover(n.page.x, n.page.w, n.wsize.w);
        n.page.y = cover(n.page.y, n.page.h, n.wsize.h);
    }
    if (outer)
        wind_calc(0, s.cont, n.wsize.x, n.wsize.y, n.wsize.w, n.wsize.h, &n.tsize.x, &n.tsize.y, &n.tsize.w,
                  &n.tsize.h);
    raster_adjust(n.page.x, n.page.w, n.sxrast);
    raster_adjust(n.page.y, n.page.h, n.syrast);

    const CLR t = extent(n.page, n.wsize);
    // Old and new state are compared before s is overwritten. The sliders are worked out only if
    // page, extent or work area size changed, and are set only if the resulting position differs.
    if (!same(t, extent(s.page, s.wsize)) || !same(n.page, s.page) || n.wsize.w != s.wsize.w ||
        n.wsize.h != s.wsize.h) {
        const int x = slider(t.x, t.w, n.wsize.w);
        const int y = slider(t.y, t.h, n.wsize.h);
        if (x != w.xslpos) {
            w.xslpos = x;
            wind_set(wh, 8, x);
        }
        if (y != w.yslpos) {
            w.yslpos = y;
            wind_set(wh, 9, y);
        }
    }
    // Flags and style come from the slot, so a caller cannot open or close a window by passing
    // other flags to wim_set.
    n.flags = s.flags;
    n.cont = s.cont;
    n.ctrl = s.ctrl;
    // The page origin in client coordinates: page offset -100 with a work area starting at 20
    // gives -80.
    n.rxoff = n.page.x + n.wsize.x;
    n.ryoff = n.page.y + n.wsize.y;
    char* const pname = pwid->pname;
    char* const pinfo = pwid->pinfo;
    // The slot keeps no pointers to the caller's strings, while the caller gets its own pointers
    // back in the applied description.
    n.pname = n.pinfo = nullptr;
    s = n;
    *pwid = n;
    pwid->pname = pname;
    pwid->pinfo = pinfo;
    ShowCursor(TRUE);
}

// A copy fit to be edited and passed to apply: its null names leave title and info line unchanged.
WID stored(int slot)
{
    WID d = win_tab[size_t(slot)].wid;
    d.pname = d.pinfo = nullptr;
    return d;
}

// An outer rectangle of that kind whose work area lies on the snapping raster.
void warea_snap(CLR& r, const CLR& snap, uint16_t kind)
{
    CLR a{};
    // If the frame cannot be worked out, the rectangle stays as it was given.
    if (!wind_calc(1, kind, r.x, r.y, r.w, r.h, &a.x, &a.y, &a.w, &a.h))
        return;
    auto up = [](int32_t& pos, uint32_t& size, int32_t step) {
        step = std::max(step, 1);
        const int64_t end = int64_t(pos) + size;
        // The remainder is made non-negative, so that negative positions also move up: with step
        // 8, -3 goes to 0 and 13 to 16.
        const int64_t m = ((int64_t(pos) % step) + step) % step;
        const int64_t p = m ? int64_t(pos) + step - m : pos;
        pos = int32_t(p);
        // The far edge stays put while the near one moves: 13 with size 100 becomes 16 with size
        // 97, which a snap width of 8 then cuts to 96.
        size = uint32_t(std::max<int64_t>(0, end - p));
    };
    up(a.x, a.w, snap.x);
    up(a.y, a.h, snap.y);
    a.w -= a.w % std::max(snap.w, 1u);
    a.h -= a.h % std::max(snap.h, 1u);
    wind_calc(0, kind, a.x, a.y, a.w, a.h, &r.x, &r.y, &r.w, &r.h);
}

// Size and move; negative x and w together ask for the full size, chosen by the shift state.
void set_wi_xywh(int slot, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t shift)
{
    // Works on a copy, so the slot still holds the old state when the owner gets the notice before
    // the change.
    WID d = stored(slot);
    if (x < 0 && w < 0) {
        // The candidates are a, the client area as it is now, b, the desk's stored work area, and
        // mix, with the horizontal extent of b and the vertical extent of a. a and b are snapped
        // first, so that the comparisons below meet values that an earlier call would have stored.
        CLR a = client_of(mdi_client());
        CLR b = win_tab[0].wid.wsize;
        warea_snap(a, d.snap, d.cont);
        warea_snap(b, d.snap, d.cont);
        const CLR mix{b.x, a.y, b.w, a.h};
        const bool shifted = shift & (kLeftShift | kRightShift);
        const bool alt = shift & kAlt;
        // Ctrl outranks the other keys. Shift alone takes mix, Alt alone the previous free size,
        // both together b, and any other bit a. With no bit set, the present rectangle decides
        // which size comes next. psize is not written in this branch, so the way back to the free
        // size is kept.
        if (shift & kCtrl)
            d.tsize = a;
        else if (shifted && !alt)
            d.tsize = mix;
        else if (alt && !shifted)
            d.tsize = d.psize;
        else if (shifted && alt)
            d.tsize = b;
        else if (shift)
            d.tsize = a;
        else if (same(d.tsize, a))
            d.tsize = mix;
        else if (same(d.tsize, b))
            d.tsize = d.psize;
        else if (same(d.tsize, CLR{0, a.y, b.w, a.h}))
            d.tsize = b;
        else
            d.tsize = a;
    } else {
        // A negative x keeps the position and a negative w keeps the size; y and h follow their
        // partner without a test of their own.
        if (x >= 0) {
            d.tsize.x = x;
            d.tsize.y = y;
        }
        if (w >= 0) {
            d.tsize.w = uint32_t(w);
            d.tsize.h = uint32_t(h);
        }
        // A size or position given outright becomes the one that the full-size cycle returns to.
        if (x >= 0 || w >= 0)
            d.psize = d.tsize;
    }
    notify_slot(slot, WIM_NBEFORE);
    apply(slot, &d);
    notify_slot(slot, WIM_NAFTER);
    notify_slot(slot, WIM_NOVERLAY);
}

// The work area clipped to the screen, in client coordinates.
CLR visible_part(HWND wh, const CLR& ws)
{
    POINT o{0, 0};
    ClientToScreen(wh, &o);
    // The screen's origin in client coordinates is the negated screen position of the client area.
    // With the client area at 900 on a screen 1024 wide, the screen ends at 124, and a work area
    // from 0 to 300 is cut to 124.
    const int64_t sx = -int64_t(o.x), sy = -int64_t(o.y);
    const int64_t ex = sx + GetSystemMetrics(SM_CXSCREEN), ey = sy + GetSystemMetrics(SM_CYSCREEN);
    const int64_t x0 = std::max<int64_t>(ws.x, sx), y0 = std::max<int64_t>(ws.y, sy);
    const int64_t x1 = std::min<int64_t>(int64_t(ws.x) + ws.w, ex), y1 = std::min<int64_t>(int64_t(ws.y) + ws.h, ey);
    if (x1 <= x0 || y1 <= y0)
        return CLR{int32_t(x0), int32_t(y0), 0, 0};
    return CLR{int32_t(x0), int32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
}

// The sums are formed in 64 bits and narrowed last, so 32-bit inputs cannot overflow in the
// addition.
RECT rect_of(int64_t x, int64_t y, int64_t w, int64_t h) { return RECT{int(x), int(y), int(x + w), int(y + h)}; }

// Rounds to the nearest multiple of r, halves away from zero, alike for both signs: with r 8, 13
// gives 16, -13 gives -16 and 3 gives 0.
int32_t rounded(int32_t d, int32_t r)
{
    r = std::max(r, 1);
    int64_t a = std::abs(int64_t(d)) + r / 2;
    a -= a % r;
    return int32_t(d < 0 ? -a : a);
}

// The amount that keeps a reference of extent (x, w) over a work area of width ww.
int32_t cut(int32_t x, uint32_t w, uint32_t ww, int32_t d) { return int32_t(int64_t(x) - cover(int32_t(int64_t(x) - d), w, ww)); }

// Scrolls by moving the pixels that can be reused and invalidating the rest, then stores the new
// offset through apply. Positive amounts move the content left and up, so they are subtracted from
// the page offset.
int32_t slide_window(int slot, int32_t dx, int32_t dy, bool outside)
{
    const WID s = stored(slot);
    const HWND wh = win_tab[size_t(slot)].hwndOS;
    dx = rounded(dx, s.sxrast);
    dy = rounded(dy, s.syrast);
    // With WID_CFREE the page may lie inside the work area, so the limit is taken from the widened
    // extent instead of the page itself.
    const CLR ref = (s.ctrl & WID_CFREE) ? extent(s.page, s.wsize) : s.page;
    if (!outside) {
        // Only the part of the amount that the page allows remains: offset -500, page 800, work
        // area 200 and amount 200 give 100, since the offset stops at -600.
        dx = cut(ref.x, ref.w, s.wsize.w, dx);
        dy = cut(ref.y, ref.h, s.wsize.h, dy);
    }
    // At the end of the page nothing moves, and the owner gets no notices.
    if (dx == 0 && dy == 0)
        return 0;
    const CLR vis = visible_part(wh, s.wsize);
    notify_slot(slot, WIM_NBEFORE);
    const bool top = wim_top() == wh;
    // Each direction gives a span of the final repaint: the strip it uncovered when its content
    // was moved, else the whole visible part with the bands.
    int64_t hx = int64_t(vis.x) - kBand, hw = int64_t(vis.w) + 2 * kBand;
    int64_t vy = int64_t(vis.y) - kBand, vh = int64_t(vis.h) + 2 * kBand;
    bool all = false;
    // Pixels are shifted only in the active window, and only if the amount is smaller than the
    // visible part, as otherwise no shifted pixel would stay in view.
    if (dx != 0 && top && int64_t(vis.w) > std::abs(int64_t(dx))) {
        // A sideways shift takes the bands above and below along but leaves those at the sides;
        // the vertical shift further down does the reverse. This must come before vy and vh are
        // narrowed there, as it needs the full height.
        const RECT area = rect_of(vis.x, vy, vis.w, vh);
        ScrollWindowEx(wh, -dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
        hw = std::abs(int64_t(dx));
        // The uncovered strip lies on the side the content moved away from: width 400 and amount
        // 16 leave the strip from 384 to 400.
        hx = dx > 0 ? int64_t(vis.x) + vis.w - hw : vis.x;
        const RECT strip = rect_of(hx, vy, hw, vh);
        InvalidateRect(wh, &strip, FALSE);
    } else if (dx != 0) {
        all = true;
    }
    if (dy != 0 && top && int64_t(vis.h) > std::abs(int64_t(dy))) {
        const RECT area = rect_of(int64_t(vis.x) - kBand, vis.y, int64_t(vis.w) + 2 * kBand, vis.h);
        ScrollWindowEx(wh, 0, -dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
        vh = std::abs(int64_t(dy));
        vy = dy > 0 ? int64_t(vis.y) + vis.h - vh : vis.y;
        const RECT strip = rect_of(int64_t(vis.x) - kBand, vy, int64_t(vis.w) + 2 * kBand, vh);
        InvalidateRect(wh, &strip, FALSE);
    } else if (dy != 0) {
        all = true;
    }
    // The sliders follow in apply, which compares the new offset with the one still in the slot.
    WID d = s;
    d.page.x = int32_t(int64_t(d.page.x) - dx);
    d.page.y = int32_t(int64_t(d.page.y) - dy);
    apply(slot, &d);
    notify_slot(slot, WIM_NAFTER);
    // Content that moved without being shifted is stale everywhere.
    const RECT last = all ? rect_of(int64_t(vis.x) - kBand, int64_t(vis.y) - kBand, int64_t(vis.w) + 2 * kBand,
                                    int64_t(vis.h) + 2 * kBand)
                          : rect_of(hx, vy, hw, vh);
    // If both directions were shifted, this is the corner where the strips meet; the strips
    // themselves are already marked. With one direction it is that strip again.
    InvalidateRect(wh, &last, FALSE);
    return 0;
}

// A callback for wim_func. The notice number arrives packed in the par pointer, and a non-zero
// answer from the owner turns into -1.
int32_t do_redraw(WFPB* p)
{
    const int slot = check_handle(p->wh);
    if (slot < 0)
        return -1;
    const uint8_t pass = uint8_t(reinterpret_cast<intptr_t>(p->par));
    return notify(win_tab[size_t(slot)].idOwner, p->wh, pass, &p->rc) != 0 ? -1 : 0;
}

void redraw_window(HWND wh, CLR* rc)
{
    // The content is drawn before the overlay. Each pass gets its own copy of the rectangle from
    // wim_func, so a callback's change to it does not reach the next pass.
    wim_func(wh, do_redraw, rc, reinterpret_cast<void*>(intptr_t(WIM_NDRAW)));
    wim_func(wh, do_redraw, rc, reinterpret_cast<void*>(intptr_t(WIM_NOVERLAY)));
}

}  // namespace

void* wim_init()
{
    win_tab.clear();
    seq_tab.clear();
    // The first growth creates slot 0, which everything below fills in for the desk.
    if (!expand_lists())
        return nullptr;
    WININFO& desk = win_tab[0];
    HWND client = mdi_client();
    desk.hwndOS = client;
    desk.idOwner = kDeskOwner;
    desk.wid.wsize = client_of(client);
    if (client) {
        RECT r{};
        GetWindowRect(client, &r);
        // Two points are mapped, the rectangle's corners, from the screen to the client window's
        // parent.
        MapWindowPoints(nullptr, GetParent(client), reinterpret_cast<POINT*>(&r), 2);
        desk.wid.tsize = CLR{r.left, r.top, uint32_t(r.right - r.left), uint32_t(r.bottom - r.top)};
    }
    // The pointer is good only until the table next grows.
    return win_tab.data();
}

// Destroys the document windows without the closing notices of wim_close. Both lists keep their
// length, and slot 0 stays filled.
void wim_exit()
{
    for (size_t i = 1; i < win_tab.size(); ++i) {
        if (win_tab[i].hwndOS != kNone)
            wind_delete(win_tab[i].hwndOS);
        win_tab[i] = blank();
    }
    std::fill(seq_tab.begin(), seq_tab.end(), kNone);
}

int32_t wim_alloc(int32_t id, int32_t xid, uint32_t cflags, HWND* pwh)
{
    if (win_tab.empty())
        return WIM_ENOWINDOW;
    size_t slot = 1;
    while (slot < win_tab.size() && win_tab[slot].hwndOS != kNone)
        ++slot;
    // The limit is tested before growing, so a thirteenth document is refused without enlarging
    // the table.
    if (slot > kMaxDocWindows || (slot == win_tab.size() && !expand_lists()))
        return WIM_ENOWINDOW;
    const CLR c = client_of(mdi_client());
    HWND wh = wind_create(cflags, 0, 0, int32_t(c.w), int32_t(c.h));
    if (!wh)
        return WIM_ENOWINDOW;
    // The reference is taken only after a possible growth, which could have moved the records.
    WININFO& w = win_tab[slot];
    w = WININFO{};
    w.hwndOS = wh;
    w.idOwner = id;
    w.idOwnerEx = xid;
    w.wid.cont = uint16_t(cflags);
    // A first description differs from this everywhere.
    w.wid.page = CLR{-1, -1, ~0u, ~0u};
    w.wid.tsize.x = -1;
    char empty[] = "";
    WID first{};
    first.pname = first.pinfo = empty;
    first.snap = CLR{1, 1, 1, 1};
    first.sxrast = first.syrast = 1;
    apply(int(slot), &first);
    *pwh = wh;
    return 0;
}

// Both results receive the same handle, and neither is written on failure.
int32_t wim_xalloc(int32_t id, int32_t xid, uint32_t cflags, HWND* pwh, HWND* pwh2)
{
    HWND wh = nullptr;
    const int32_t r = wim_alloc(id, xid, cflags, &wh);
    if (r >= 0) {
        *pwh = wh;
        *pwh2 = wh;
    }
    return r;
}

int32_t wim_rel(HWND wh)
{
    if (doc_slot(wh) < 0)
        return WIM_EHANDLE;
    // Closing comes first, so that the window leaves the stacking order and the next one hears
    // that it is on top while this handle is still known.
    wim_close(wh);
    wind_delete(wh);
    // Destroying may have moved the activation, and with it the table's notices, but no slot.
    const int slot = doc_slot(wh);
    if (slot > 0)
        win_tab[size_t(slot)] = blank();
    return 0;
}

int32_t wim_open(HWND wh, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int slot = doc_slot(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    // A window that is already open only comes to the front, and the given rectangle is ignored.
    if (win_tab[size_t(slot)].wid.flags & WID_OPEN) {
        window_seq(wh, 0);
        notify_slot(slot, WIM_NTOPPED);
        return 0;
    }
    // Asked before the window is shown, because showing it can change which one is active.
    const HWND before = wim_top();
    // A zero width or height stands for the whole client area and also drops the given position.
    if (w == 0 || h == 0) {
        const CLR c = client_of(mdi_client());
        x = y = 0;
        w = int32_t(c.w);
        h = int32_t(c.h);
    }
    wind_open(wh, x, y, w, h);
    // The flag goes into the slot and not into the copy, because apply takes the flags from the
    // slot. The window already has its size here, so apply reads the right client area.
    win_tab[size_t(slot)].wid.flags |= WID_OPEN;
    WID d = stored(slot);
    d.tsize = d.psize = CLR{x, y, uint32_t(w), uint32_t(h)};
    apply(slot, &d);
    // Through a size it did not have, so that it always hears of its size.
    MoveWindow(wh, 0, 0, 100, 100, FALSE);
    MoveWindow(wh, x, y, w, h, TRUE);
    window_seq(wh, 1);
    // The window that was active before is told it is covered; if there was none, the desk's owner
    // is told, with a null handle.
    const int prev = before && before != wh ? doc_slot(before) : -1;
    if (prev > 0)
        notify_slot(prev, WIM_NCOVERED);
    else
        notify(win_tab[0].idOwner, nullptr, WIM_NCOVERED);
    return 0;
}

int32_t wim_close(HWND wh)
{
    const int slot = doc_slot(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    if (!(win_tab[size_t(slot)].wid.flags & WID_OPEN))
        return 0;
    // Cleared before hiding, so that a call arriving in the meantime already finds the window
    // closed.
    win_tab[size_t(slot)].wid.flags &= uint8_t(~WID_OPEN);
    wind_close(wh);
    window_seq(wh, -1);
    // With no open window left the front entry is kNone, doc_slot gives -1, and no notice goes
    // out.
    const int next = doc_slot(top_of_order());
    if (next > 0)
        notify_slot(next, WIM_NTOPPED);
    return 0;
}

int32_t wim_get(HWND wh, WID* pwid)
{
    const int slot = check_handle(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    // The desk's work area is read anew on request, as it follows the size of the client window.
    // Documents are returned as last applied.
    if (slot == 0)
        win_tab[0].wid.wsize = client_of(mdi_client());
    *pwid = stored(slot);
    return 0;
}

// On return the caller's description holds the values as applied, which can differ from those
// passed in. No notices are sent.
int32_t wim_set(HWND wh, WID* pwid)
{
    const int slot = doc_slot(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    apply(slot, pwid);
    return 0;
}

int32_t wim_own(HWND wh, int32_t* pid, int32_t* pxid)
{
    const int slot = check_handle(wh);
    // Unknown handles still write 0 to the results, and either pointer may be null.
    const bool known = slot >= 0;
    if (pid)
        *pid = known ? win_tab[size_t(slot)].idOwner : 0;
    if (pxid)
        *pxid = known ? win_tab[size_t(slot)].idOwnerEx : 0;
    return known ? 0 : WIM_EHANDLE;
}

// Returns the active window as the client window reports it, not the front of seq_tab, and null if
// there is no client window.
HWND wim_top()
{
    HWND wh = nullptr;
    wind_get(nullptr, 10, &wh);
    return wh;
}

// Returns the first slot with that owner. A miss gives kNone and not null, since null would be
// taken for the desk.
HWND wim_handle(int32_t id)
{
    for (size_t i = 1; i < win_tab.size(); ++i) {
        if (win_tab[i].hwndOS != kNone && win_tab[i].idOwner == id)
            return win_tab[i].hwndOS;
    }
    return kNone;
}

int32_t wim_next(HWND wh, HWND* pnext)
{
    // A walk starts with kNone and is over when kNone comes back.
    if (wh == kNone) {
        *pnext = top_of_order();
        return 0;
    }
    auto end = std::find(seq_tab.begin(), seq_tab.end(), kNone);
    auto at = std::find(seq_tab.begin(), end, wh);
    // The step to the next entry needs no bound check, because the end mark always follows the
    // last open window.
    if (at == end)
        return WIM_ECLOSED;
    *pnext = *(at + 1);
    return 0;
}

int32_t wim_scroll(HWND wh, int32_t dx, int32_t dy, int16_t outside)
{
    const int slot = doc_slot(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    if (!(win_tab[size_t(slot)].wid.flags & WID_OPEN))
        return WIM_ECLOSED;
    return slide_window(slot, dx, dy, outside != 0);
}

void wim_sethdc(HWND wh, HDC hdc)
{
    const int slot = check_handle(wh);
    if (slot >= 0)
        win_tab[size_t(slot)].hdc = hdc;
}

HDC wim_gethdc(HWND wh)
{
    const int slot = check_handle(wh);
    return slot >= 0 ? win_tab[size_t(slot)].hdc : nullptr;
}

int32_t wim_func(HWND wh, WFUNC pf, CLR* pclip, void* par)
{
    const int slot = check_handle(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    const HWND target = slot == 0 ? mdi_client() : wh;
    // A nested call for the same window goes straight to the callback: the outer call has already
    // hidden the cursor and will clear the mark.
    if (win_tab[size_t(slot)].bActive) {
        WFPB fp{wh, par, pclip ? *pclip : client_of(target)};
        return pf(&fp);
    }
    win_tab[size_t(slot)].bActive = 1;
    ShowCursor(FALSE);
    WFPB fp{wh, par, pclip ? *pclip : client_of(target)};
    // An empty width skips the callback and counts as success.
    const int32_t r = fp.rc.w != 0 ? pf(&fp) : 0;
    ShowCursor(TRUE);
    // The callback may have released the window.
    if (check_handle(wh) == slot)
        win_tab[size_t(slot)].bActive = 0;
    return r;
}

int32_t wim_message(EVD* evd)
{
    // Events of other types are left for others, while window events for unknown windows or
    // outside the message range are swallowed with 0.
    if (evd->t.type != EV_WINDOW)
        return EV_NOTCONSUMED;
    const int slot = doc_slot(evd->hwnd);
    if (slot < 0 || evd->msgtyp < WIM_MREDRAW || evd->msgtyp > WIM_MMOVED)
        return 0;
    const HWND wh = evd->hwnd;
    const WID s = stored(slot);
    const int16_t* par = evd->x.par;
    switch (evd->msgtyp) {
    case WIM_MREDRAW: {
        ras_scrdrv();
        const int32_t* r = evd->x.r;
        // The event carries left, top, right and bottom, which are turned into a size that cannot
        // go below zero.
        CLR rc{r[0], r[1], uint32_t(std::max<int64_t>(0, int64_t(r[2]) - r[0])),
               uint32_t(std::max<int64_t>(0, int64_t(r[3]) - r[1]))};
        redraw_window(wh, &rc);
        break;
    }
    case WIM_MTOPPED:
        // While fre_stat returns non-zero, topping and closing events are ignored.
        if (!fre_stat()) {
            window_seq(wh, 0);
            notify_slot(slot, WIM_NTOPPED);
        }
        break;
    case WIM_MCLOSED:
        // Closing by the user releases the window and its slot; it does not merely hide it.
        if (!fre_stat())
            wim_rel(wh);
        break;
    case WIM_MARROWED: {
        const int32_t ww = int32_t(s.wsize.w), wht = int32_t(s.wsize.h);
        static const int32_t step[8][2] = {{0, -kArrowStep}, {0, kArrowStep}, {-kArrowStep, 0}, {kArrowStep, 0},
                                           {0, -1},          {0, 1},          {-1, 0},          {1, 0}};
        const int code = par[0];
        if (code < 0 || code > 7)
            break;
        // Codes 0 to 3 scroll by the arrow step, codes 4 to 7 by a whole work area: code 5 with a
        // height of 400 asks for 400 down.
        const bool page = code >= 4;
        slide_window(slot, page ? step[code][0] * ww : step[code][0], page ? step[code][1] * wht : step[code][1],
                     false);
        break;
    }
    case WIM_MHSLID:
        // The inverse of slider: page 800, work area 200 and position 500 want offset -300. From
        // offset -100 the amount is 600 * 500 / 1000 - 100 = 200.
        slide_window(slot, int32_t((int64_t(s.page.w) - s.wsize.w) * par[0] / 1000 + s.page.x), 0, false);
        break;
    case WIM_MVSLID:
        slide_window(slot, 0, int32_t((int64_t(s.page.h) - s.wsize.h) * par[0] / 1000 + s.page.y), false);
        break;
    case WIM_MSIZED:
        set_wi_xywh(slot, par[0], par[1], par[2], par[3], evd->shift);
        break;
    case WIM_MMOVED:
        // The size of -1 tells set_wi_xywh to keep the present one.
        set_wi_xywh(slot, par[0], par[1], -1, -1, evd->shift);
        break;
    default:
        break;
    }
    return 0;
}

int32_t wim_redraw(HWND wh, CLR* pclr)
{
    const int slot = check_handle(wh);
    if (slot < 0)
        return WIM_EHANDLE;
    const HWND target = slot == 0 ? mdi_client() : wh;
    // Null and -1 both ask for the whole client area. The area is only marked here; drawing
    // follows with the window's next paint.
    if (!pclr || pclr == reinterpret_cast<CLR*>(intptr_t(-1))) {
        InvalidateRect(target, nullptr, TRUE);
    } else {
        const RECT r = rect_of(pclr->x, pclr->y, pclr->w, pclr->h);
        InvalidateRect(target, &r, TRUE);
    }
    return 0;
}

int32_t wim_autoscroll(HWND, int16_t, int16_t, int16_t, int16_t, EVD*) { return 0; }

// An unknown handle gives 0, the same as the desk.
int32_t wim_getidx(HWND wh) { return std::max(check_handle(wh), 0); }

HWND wim_gethnd(int32_t idx)
{
    // A free slot gives kNone, and an index outside the table gives null.
    return idx >= 0 && size_t(idx) < win_tab.size() ? win_tab[size_t(idx)].hwndOS : nullptr;
}

int32_t wim_xctrl(int16_t) { return 0; }
