// Painting: update regions, WM_PAINT, erasing, window device contexts over the desktop
// framebuffer, scrolling window contents.
#include <algorithm>
#include <cstring>

#include "vxwin/errors.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// A device context handed out for a window (or the screen, hwnd null) whose visible area follows
// the window layout.
struct WinDc {
    HDC hdc = nullptr;
    // Null for a screen DC, and also for a class DC whose last window has gone, which
    // release_window_dcs leaves with an empty visible area.
    HWND hwnd = nullptr;
    bool whole_window = false;  // GetWindowDC
    bool clip_children = false;
    // Draws within the parent's client area instead of the window's own; the origin is still the
    // window's.
    bool parent_clip = false;
    bool persistent = false;  // CS_OWNDC / CS_CLASSDC: never released
    // A separate flag because an empty paint_clip has a meaning of its own: with the flag set it
    // lets nothing be drawn, without it the region is ignored.
    bool has_paint_clip = false;
    Region paint_clip;  // screen: BeginPaint's update region
    bool has_extra = false;
    bool exclude_extra = false;
    Region extra;  // screen: GetDCEx's region
};

// The screen under a shown window of a CS_SAVEBITS class (menus, message boxes, dialogs), put back
// when it goes, so that what others drew straight onto the screen (XOR marks, bands) survives it.
// Where a window under it drew meanwhile the saved pixels are stale: that part repaints instead.
struct SavedBits {
    HWND hwnd = nullptr;
    RECT rect{0, 0, 0, 0};  // screen
    // Row by row from the top, with no gaps, each row as wide as rect.
    std::vector<uint32_t> pixels;
    Region stale;  // screen
};

// Holds at most one entry per window, since save_bits drops the old one before adding another.
std::vector<SavedBits>& saved_bits() {
    static std::vector<SavedBits> list;
    return list;
}

// The window itself counts as inside; the walk ends at a null parent.
bool inside_of(const Window* w, HWND top) {
    for (; w; w = w->parent)
        if (w->handle == top) return true;
    return false;
}

// A window DC is made for w: what it may draw on (its non-client part for a whole-window DC) is
// stale under every saved screen.
void bits_touched(const Window* w, bool whole) {
    if (saved_bits().empty()) return;
    Region area;
    if (!w) {
        area.set_rect({0, 0, desktop().width, desktop().height});
    } else if (whole) {
        area = Region::combine(Region(window_rect_screen(w)), Region(client_rect_screen(w)), RGN_DIFF);
    } else {
        area.set_rect(client_rect_screen(w));
    }
    // Windows inside the one that saved the bits are passed over: what they draw lies on top of
    // the saved pixels and goes away with that window.
    for (SavedBits& s : saved_bits())
        if (!w || !inside_of(w, s.hwnd)) s.stale = Region::combine(s.stale, Region::combine(area, Region(s.rect), RGN_AND), RGN_OR);
}

// Adding or erasing a record may move the others, so a WinDc pointer is good only until the list
// next changes. window_dc looks its record up again after new_dc for this reason.
std::vector<WinDc>& dcs() {
    static std::vector<WinDc> list;
    return list;
}

WinDc* find_dc(HDC hdc) {
    for (WinDc& d : dcs())
        if (d.hdc == hdc) return &d;
    return nullptr;
}

// Works out origin and visible area from the layout as it is now. The DC keeps the result, so this
// has to run again whenever the layout, the display or one of the record's clips changes.
void place_dc(WinDc& d) {
    auto dc = gdi::dc_from_handle(d.hdc);
    if (!dc) return;
    POINT origin{0, 0};
    // Stays empty when the handle no longer leads to a window, so that such a DC draws nothing.
    Region vis;
    if (!d.hwnd) {
        vis.set_rect({0, 0, desktop().width, desktop().height});
    } else if (Window* w = window_ref(d.hwnd).get()) {
        if (d.whole_window) {
            const RECT r = window_rect_screen(w);
            origin = {r.left, r.top};
        } else {
            origin = client_origin_screen(w);
        }
        // The parent's area is used only if the parent has a parent itself. A top-level window,
        // whose parent is the desktop, keeps to its own area even with parent_clip set.
        if (d.parent_clip && w->parent && w->parent->parent) vis = visible_region(w->parent, true, false);
        else vis = visible_region(w, !d.whole_window, d.clip_children);
    }
    // Both clips are in screen coordinates, like vis, and can only narrow it. With vis spanning x
    // 0..100, a paint clip of 20..50 and an excluded region of 40..60, x 20..40 remains.
    if (d.has_paint_clip) vis = Region::combine(vis, d.paint_clip, RGN_AND);
    if (d.has_extra) vis = Region::combine(vis, d.extra, d.exclude_extra ? RGN_DIFF : RGN_AND);
    gdi::GdiLock lock;
    if (dc->surface != desktop().surface) gdi::set_dc_display(*dc, desktop().surface);  // the display was resized
    gdi::set_dc_surface_area(*dc, origin, vis);
}

// The DC starts with an empty region and gets its real one from place_dc once its record is
// listed. On failure nothing is listed and the answer is null.
HDC new_dc(WinDc d) {
    const HDC hdc = gdi::create_dc(gdi::DcKind::window, desktop().surface, {0, 0}, Region(), gdi::display_caps());
    if (!hdc) return nullptr;
    d.hdc = hdc;
    dcs().push_back(std::move(d));
    place_dc(dcs().back());
    return hdc;
}

// The DC GetDC and BeginPaint give a window: its own or its class's when it has one.
HDC window_dc(Window* w, bool whole, DWORD dcx, const Region* paint_clip) {
    // Marked when the DC is handed out, because the drawing done through it later does not pass
    // through here.
    bits_touched(w, whole);
    WinDc d;
    d.hwnd = w ? w->handle : nullptr;
    d.whole_window = whole;
    if (w) {
        d.clip_children = (w->style & WS_CLIPCHILDREN) || (dcx & DCX_CLIPCHILDREN);
        d.parent_clip = (w->cls->style & CS_PARENTDC) || (dcx & DCX_PARENTCLIP);
    }
    if (paint_clip) d.has_paint_clip = true, d.paint_clip = *paint_clip;
    // Whole-window requests and DCX_CACHE get a fresh DC even if the window or its class has one
    // of its own.
    const bool own = w && !whole && !(dcx & DCX_CACHE) && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
    if (!own) return new_dc(std::move(d));
    // A reference, so that the DC made below is stored in the window or the class and found there
    // next time.
    HDC& slot = (w->cls->style & CS_OWNDC) ? w->own_dc : w->cls->class_dc;
    WinDc* rec = slot ? find_dc(slot) : nullptr;
    if (!rec) {
        d.persistent = true;
        slot = new_dc(d);
        rec = find_dc(slot);
        if (!rec) return nullptr;
    }
    // A class DC is shared: the same handle is pointed at whichever window asked last, so window,
    // child clipping and paint clip are all set anew.
    rec->hwnd = w->handle;
    rec->clip_children = d.clip_children;
    rec->has_paint_clip = d.has_paint_clip;
    rec->paint_clip = d.paint_clip;
    place_dc(*rec);
    return slot;
}

// A persistent DC only loses its paint clip and extra region and is placed again, which gives it
// back the full visible area. Others are destroyed. A handle not in the list is left alone.
void release_dc(HDC hdc) {
    auto& list = dcs();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->hdc != hdc) continue;
        if (it->persistent) {
            it->has_paint_clip = false;
            it->has_extra = false;
            place_dc(*it);
            return;
        }
        list.erase(it);
        DeleteDC(hdc);
        return;
    }
}

// The window rectangle in its own client coordinates.
RECT offset_rect_to_client(const Window* w) {
    // Frame parts left of or above the client area come out negative: rect {10,10,210,160} with
    // client {14,32,206,156} gives {-4,-22,196,128}.
    RECT r = w->rect;
    OffsetRect(&r, -w->client.left, -w->client.top);
    return r;
}

Region client_region(const Window* w) {
    return Region({0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
}

// A dirty frame alone is enough for a WM_PAINT, because BeginPaint is what then sends WM_NCPAINT.
bool needs_paint(const Window* w) { return !w->update.empty() || w->internal_paint || w->frame_dirty; }

// Depth first, a parent before its children. A hidden window rules out everything below it, but
// one that belongs to another queue is still searched for children of this queue.
Window* find_paint_in(Window* w, ThreadQueue& q, HWND filter) {
    for (Window* c : w->children) {
        if (!c->visible_flag()) continue;
        if (c->queue.get() == &q && needs_paint(c) &&
            (!filter || c->handle == filter || IsChild(filter, c->handle)))
            return c;
        if (Window* d = find_paint_in(c, q, filter)) return d;
    }
    return nullptr;
}

// A window without WS_CLIPCHILDREN erases and paints over its children: those under the area
// (client coordinates) draw again after it, or a child that had already drawn there, while the
// parent's update region still held the place, would be left painted over.
void children_after(Window* w, const Region& area) {
    if ((w->style & WS_CLIPCHILDREN) || area.empty()) return;
    for (HWND c : child_handles(w)) {
        Window* cw = window_from_handle(c);
        if (!cw || !cw->visible_flag() || !area.intersects(cw->rect)) continue;
        // The child's rect is in the same coordinates as area; the offset then takes the part to
        // the child's own client coordinates. Area {0,0,60,60} over a child at {50,50,150,100}
        // with its client at {52,52,148,98} gives {-2,-2,8,8}, whose negative edge lets redraw see
        // that the frame was hit.
        Region part = Region::combine(area, Region(cw->rect), RGN_AND);
        part.offset(-cw->client.left, -cw->client.top);
        redraw(cw, &part, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void erase_background(Window* w) {
    // An invisible window keeps its erase flag, so the erasing is still due when it shows.
    if (!w->erase || !really_visible(w)) return;
    // Cleared before the message goes out, so a handler that asks for erasing again, as through
    // GetUpdateRect, does not come back in here.
    w->erase = false;
    children_after(w, w->update);
    // A copy moved to screen coordinates. The update region itself stays, so the window still gets
    // its WM_PAINT after the erase.
    Region clip = w->update;
    const POINT o = client_origin_screen(w);
    clip.offset(o.x, o.y);
    const HDC hdc = window_dc(w, false, 0, &clip);
    const HWND h = w->handle;
    const bool erased = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) != 0;
    release_dc(hdc);
    // The handler may have destroyed the window, hence the new lookup. A refusal is remembered for
    // the next BeginPaint, which reports it in fErase.
    if (Window* again = window_from_handle(h)) again->erase_refused = !erased;
}

void update_now(Window* w, bool children) {
    const HWND h = w->handle;
    if (w != desktop_window() && really_visible(w) && needs_paint(w)) {
        // Only the internal request is dropped here; the update region is left for BeginPaint or a
        // validation to clear.
        w->internal_paint = false;
        send(w, WM_PAINT, 0, 0);
    }
    // WM_PAINT may have destroyed this window, and a child's handler may destroy its siblings, so
    // handles are checked again before each use.
    if (!children || !window_table_contains(h)) return;
    for (HWND c : child_handles(w))
        if (Window* cw = window_from_handle(c)) update_now(cw, true);
}

// Moves the visible pixels of a screen area by (dx, dy) on the framebuffer; answers the
// destination area that now holds valid pixels.
Region move_pixels(const Region& visible, const RECT& area, int dx, int dy) {
    // A destination pixel is valid when the pixel it comes from was visible.
    const Region src = Region::combine(visible, Region(area), RGN_AND);
    // Scrolling an open area of x 0..100 by dx = -10 puts its pixels at -10..90, of which 0..90
    // lies inside; the caller then finds 90..100 in need of painting.
    Region dst = src;
    dst.offset(dx, dy);
    dst = Region::combine(Region::combine(dst, visible, RGN_AND), Region(area), RGN_AND);
    if (dst.empty()) return dst;
    gdi::GdiLock lock;
    auto& surf = *desktop().surface;
    surf.begin_access();
    const RECT box = dst.box();
    // One rectangle, as a window scrolling in the open gives: rows move in place, in the order
    // that reads each row before it is overwritten.
    if (dst.rects().size() == 1 && box.left - dx >= 0 && box.right - dx <= surf.width && box.top - dy >= 0 &&
        box.bottom - dy <= surf.height) {
        const size_t bytes = size_t(box.right - box.left) * sizeof(uint32_t);
        // memmove, because with dy = 0 the source and target lie in the same row and may overlap.
        const auto move_row = [&](int y) {
            std::memmove(surf.row(y) + box.left, surf.row(y - dy) + box.left - dx, bytes);
        };
        // With dy = 2, row 5 takes row 3 and row 3 takes row 1. Going from the bottom up, row 3 is
        // read before it is replaced; a negative dy needs the opposite order.
        if (dy > 0)
            for (int y = box.bottom - 1; y >= box.top; --y) move_row(y);
        else
            for (int y = box.top; y < box.bottom; ++y) move_row(y);
        surf.end_access(box);
        return dst;
    }
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    // With several rectangles, writing one could destroy the source of another, so the whole
    // source box is copied aside before anything is written.
    std::vector<uint32_t> tmp(size_t(bw) * bh);
    for (int y = 0; y < bh; ++y) {
        const int sy = box.top + y - dy;
        if (sy < 0 || sy >= surf.height) continue;
        // Source columns off the surface are left out and the copy is shifted to match: box.left =
        // 5 and dx = 10 start the source at -5, so column 0 lands at index 5 of the temporary row.
        const int sx0 = std::max(0, box.left - dx), sx1 = std::min(surf.width, box.right - dx);
        if (sx0 < sx1)
            std::memcpy(&tmp[size_t(y) * bw + (sx0 - (box.left - dx))], surf.row(sy) + sx0,
                        size_t(sx1 - sx0) * sizeof(uint32_t));
    }
    for (const RECT& r : dst.rects())
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(surf.row(y) + r.left, &tmp[size_t(y - box.top) * bw + (r.left - box.left)],
                        size_t(r.right - r.left) * sizeof(uint32_t));
    surf.end_access(box);
    return dst;
}

// Both outputs are optional, and a handle that is no region object is passed over.
void fill_out(HRGN hrgn, LPRECT prc, const Region& rgn) {
    if (prc) *prc = rgn.box();
    if (hrgn)
        if (auto r = gdi::obj_as<gdi::RegionObj>(hrgn)) r->rgn = rgn;
}

// A handle that is no region object gives an empty region. RedrawWindow then invalidates nothing,
// instead of the whole window as it would with no region.
Region region_of(HRGN h) {
    auto r = gdi::obj_as<gdi::RegionObj>(h);
    return r ? r->rgn : Region();
}

}  // namespace

void redraw(Window* w, const Region* rgn_client, UINT flags) {
    // The desktop collects no update region: it is painted at once. Its children follow only on
    // RDW_ALLCHILDREN, and with the flags unchanged, so each one does its own RDW_UPDATENOW or
    // RDW_ERASENOW.
    if (w == desktop_window()) {
        if (flags & RDW_INVALIDATE) {
            Region r = rgn_client ? *rgn_client : Region({0, 0, desktop().width, desktop().height});
            paint_desktop(r);
        }
        if (flags & (RDW_ALLCHILDREN)) {
            for (HWND c : child_handles(w)) {
                Window* cw = window_from_handle(c);
                if (!cw) continue;
                if (!rgn_client) {
                    redraw(cw, nullptr, flags);
                    continue;
                }
                Region cr = *rgn_client;
                cr.offset(-cw->client.left, -cw->client.top);
                redraw(cw, &cr, flags);
            }
        }
        return;
    }
    const Region all = client_region(w);
    // If both are given, RDW_INVALIDATE wins over RDW_VALIDATE.
    if (flags & RDW_INVALIDATE) {
        const Region r = rgn_client ? Region::combine(*rgn_client, all, RGN_AND) : all;
        if (!r.empty()) {
            w->update = Region::combine(w->update, r, RGN_OR);
            // One flag serves the whole update region: a single request with RDW_ERASE has
            // everything pending erased, including parts invalidated without it.
            if (flags & RDW_ERASE) w->erase = true;
        }
        if (flags & RDW_FRAME) {
            const RECT wl = offset_rect_to_client(w);
            const RECT cl = all.box();
            const bool has_frame = !EqualRect(&wl, &cl);
            // The frame is hit if any of the region lies in the window rectangle but outside the
            // client area. With window {-4,-22,196,128} and client {0,0,192,124}, region
            // {-4,0,10,10} leaves {-4,0,0,10} and counts, while {0,0,10,10} leaves nothing.
            const bool frame_hit =
                !rgn_client ||
                !Region::combine(Region::combine(*rgn_client, Region(wl), RGN_AND), all, RGN_DIFF).empty();
            if (has_frame && frame_hit) w->frame_dirty = true;
        }
        if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
    } else if (flags & RDW_VALIDATE) {
        w->update = rgn_client ? Region::combine(w->update, *rgn_client, RGN_DIFF) : Region();
        // An erase makes no sense once nothing is left to paint.
        if (w->update.empty() || (flags & RDW_NOERASE)) w->erase = false;
        if (flags & RDW_NOFRAME) w->frame_dirty = false;
        if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
    }
    // Without either flag, children are included exactly when this window does not clip them,
    // since its painting then runs over them.
    const bool children =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (children && (flags & (RDW_INVALIDATE | RDW_VALIDATE))) {
        for (HWND c : child_handles(w)) {
            Window* cw = window_from_handle(c);
            if (!cw) continue;
            if (!rgn_client) {
                // The immediate flags are held back so that the whole subtree has its update state
                // before any message goes out; the update_now or erase_now at the end walks down
                // by itself.
                redraw(cw, nullptr, flags & ~(RDW_UPDATENOW | RDW_ERASENOW));
                continue;
            }
            Region cr = *rgn_client;
            cr.offset(-cw->client.left, -cw->client.top);
            // Tested against the whole window rectangle, so a region touching only the child's
            // frame still reaches it.
            if (!cr.intersects(offset_rect_to_client(cw))) continue;
            redraw(cw, &cr, flags & ~(RDW_UPDATENOW | RDW_ERASENOW));
        }
    }
    // RDW_UPDATENOW goes first; RDW_ERASENOW counts only without it.
    if (flags & RDW_UPDATENOW) update_now(w, children);
    else if (flags & RDW_ERASENOW) erase_now(w);
}

// Takes a region in screen coordinates. The desktop's share is painted right away, while windows
// only get it added to their update regions and paint later.
void invalidate_screen(const Region& rgn, const Window* except, std::vector<HWND>* touched) {
    if (rgn.empty()) return;
    paint_desktop(rgn);
    struct Walk {
        const Region& rgn;
        const Window* except;
        std::vector<HWND>* touched;
        void operator()(Window* w) {
            for (HWND c : child_handles(w)) {
                Window* cw = window_from_handle(c);
                // Skipping a window skips everything in it too, so the children of except are left
                // alone as well.
                if (!cw || cw == except || !really_visible(cw)) continue;
                // Frame included and children not cut out. An empty part therefore also means that
                // nothing below this window needs a visit.
                Region part = Region::combine(visible_region(cw, false, false), rgn, RGN_AND);
                if (part.empty()) continue;
                const POINT o = client_origin_screen(cw);
                part.offset(-o.x, -o.y);
                // RDW_NOCHILDREN, because the walk visits the children itself and gives each the
                // part that is really visible of it.
                redraw(cw, &part, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN);
                if (touched) touched->push_back(c);
                (*this)(cw);
            }
        }
    };
    Walk{rgn, except, touched}(desktop_window());
}

// Brings frames and backgrounds up to date for the window and all below it without sending
// WM_PAINT; the update regions stay pending.
void erase_now(Window* w) {
    const HWND h = w->handle;
    if (w != desktop_window() && really_visible(w)) {
        if (w->frame_dirty) {
            w->frame_dirty = false;
            // A wParam of 1 asks for the entire frame.
            send(w, WM_NCPAINT, 1, 0);
            if (!window_table_contains(h)) return;
        }
        erase_background(w);
        if (!window_table_contains(h)) return;
    }
    for (HWND c : child_handles(w))
        if (Window* cw = window_from_handle(c)) erase_now(cw);
}

Window* find_paint_window(ThreadQueue& q, HWND filter) {
    if (!desktop_exists()) return nullptr;
    return find_paint_in(desktop_window(), q, filter);
}

// To be called after windows have moved, shown or hidden, or the display has changed: DCs that are
// still held keep the area worked out at their last placing.
void refresh_window_dcs() {
    // A persistent DC without a window is a class DC nobody uses at the moment. place_dc would
    // take its null hwnd for the screen and open all of it, so only its surface is exchanged.
    for (WinDc& d : dcs())
        if (d.hwnd || !d.persistent) place_dc(d);  // screen DCs follow the display's size
        else if (auto dc = gdi::dc_from_handle(d.hdc); dc && dc->surface != desktop().surface)
            gdi::set_dc_display(*dc, desktop().surface);
}

// Has to run before the window is drawn, as it copies what the framebuffer shows at that moment.
void save_bits(Window* w) {
    forget_bits(w);
    if (!is_top_level(w) || !(w->cls->style & CS_SAVEBITS)) return;
    // Only the part on the screen has pixels to save. restore_bits clips the same way before it
    // compares, so a window partly off the screen still matches.
    const RECT r = gdi::rect_intersect(window_rect_screen(w), RECT{0, 0, desktop().width, desktop().height});
    if (gdi::rect_empty(r)) return;
    SavedBits s;
    s.hwnd = w->handle;
    s.rect = r;
    const int bw = r.right - r.left;
    s.pixels.resize(size_t(bw) * (r.bottom - r.top));
    gdi::GdiLock lock;
    auto& surf = *desktop().surface;
    // With rect {10,20,40,50} a row is 30 pixels wide, and the pixel at (12,21) is kept at index 1
    // * 30 + 2 = 32.
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(&s.pixels[size_t(y - r.top) * bw], surf.row(y) + r.left, size_t(bw) * sizeof(uint32_t));
    saved_bits().push_back(std::move(s));
}

// Puts back what it can of the exposed area and answers what is left for the caller to repaint:
// all of it if nothing usable was saved.
Region restore_bits(Window* w, const Region& exposed) {
    auto& list = saved_bits();
    auto it = std::find_if(list.begin(), list.end(), [&](const SavedBits& s) { return s.hwnd == w->handle; });
    if (it == list.end()) return exposed;
    // Taken out of the list first, so saved bits are used once at most, even when they turn out
    // not to fit.
    SavedBits s = std::move(*it);
    list.erase(it);
    const RECT now = gdi::rect_intersect(window_rect_screen(w), RECT{0, 0, desktop().width, desktop().height});
    if (!EqualRect(&s.rect, &now)) return exposed;  // it moved: what it saved is not what it covered
    // If x 0..100 is exposed and 60..100 went stale, 0..60 is copied back and 60..100 is returned
    // for repainting.
    const Region good = Region::combine(Region::combine(exposed, Region(s.rect), RGN_AND), s.stale, RGN_DIFF);
    if (!good.empty()) {
        gdi::GdiLock lock;
        auto& surf = *desktop().surface;
        surf.begin_access();
        const int bw = s.rect.right - s.rect.left;
        for (const RECT& r : good.rects())
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(surf.row(y) + r.left, &s.pixels[size_t(y - s.rect.top) * bw + (r.left - s.rect.left)],
                            size_t(r.right - r.left) * sizeof(uint32_t));
        surf.end_access(good.box());
    }
    return Region::combine(exposed, good, RGN_DIFF);
}

void forget_bits(Window* w) {
    std::erase_if(saved_bits(), [&](const SavedBits& s) { return s.hwnd == w->handle; });
}

// Drops every DC still held for a window that is going away, whether or not it was released.
void release_window_dcs(Window* w) {
    auto& list = dcs();
    for (auto it = list.begin(); it != list.end();) {
        if (it->hwnd != w->handle) {
            ++it;
            continue;
        }
        if (it->hdc == w->cls->class_dc) {  // the class keeps its DC; it shows nothing now
            it->hwnd = nullptr;
            auto dc = gdi::dc_from_handle(it->hdc);
            // hwnd alone would not be enough: the empty region stops anyone who still holds the
            // handle from drawing.
            if (dc) gdi::set_dc_surface_area(*dc, {0, 0}, Region());
            ++it;
            continue;
        }
        const HDC hdc = it->hdc;
        it = list.erase(it);
        DeleteDC(hdc);
    }
    // Its DC was in the list under this window and has just been deleted, so the handle must not
    // be used again.
    w->own_dc = nullptr;
}

void paint_desktop(const Region& rgn) {
    if (!desktop_exists()) return;
    // Done before the visibility test and with the full region, because saved pixels lie under
    // windows, just where the desktop is hidden.
    for (SavedBits& s : saved_bits()) s.stale = Region::combine(s.stale, Region::combine(rgn, Region(s.rect), RGN_AND), RGN_OR);
    const Region vis = Region::combine(visible_region(desktop_window(), true, true), rgn, RGN_AND);
    if (vis.empty()) return;
    // Used and deleted on the spot, so it is not entered in dcs(). The region keeps the
    // full-screen fill below to the visible part of rgn.
    const HDC hdc = gdi::create_dc(gdi::DcKind::window, desktop().surface, {0, 0}, vis, gdi::display_caps());
    const RECT all{0, 0, desktop().width, desktop().height};
    FillRect(hdc, &all, GetSysColorBrush(COLOR_BACKGROUND));
    DeleteDC(hdc);
}

}  // namespace vxwin::win

using namespace vxwin::win;
namespace gdi = vxwin::gdi;

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpPaint) return nullptr;
    caret_hide_for_paint(w);
    // The frame comes before the client area. The handler may destroy the window, so it is looked
    // up again before going on.
    if (w->frame_dirty) {
        w->frame_dirty = false;
        send(w, WM_NCPAINT, 1, 0);
        if (!(w = window_from_handle(hWnd))) return nullptr;
    }
    // Clipped again, because the window may have become smaller since the region was collected.
    const Region upd = Region::combine(w->update, client_region(w), RGN_AND);
    // Emptied before WM_ERASEBKGND is sent, so what a handler invalidates from here on is kept for
    // the next WM_PAINT.
    w->update.clear();
    w->internal_paint = false;
    children_after(w, upd);
    Region clip = upd;
    const POINT o = client_origin_screen(w);
    clip.offset(o.x, o.y);
    // The clip is passed even when empty: a BeginPaint with nothing pending gets a DC that draws
    // nothing.
    const HDC hdc = window_dc(w, false, 0, &clip);
    *lpPaint = {};
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = upd.box();
    if (w->erase) {
        w->erase = false;
        // Zero from the handler means it did not erase, and fErase tells the painter to do it.
        lpPaint->fErase = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
    } else {
        // The erase may already have been done by erase_background; a refusal from then is passed
        // on here, once.
        lpPaint->fErase = w->erase_refused;
    }
    if ((w = window_from_handle(hWnd))) w->erase_refused = false;
    return hdc;
}

// Counterpart of BeginPaint: ends the paint clip and lets the caret return. It succeeds even if
// the window was destroyed while painting.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    if (lpPaint && lpPaint->hdc) release_dc(lpPaint->hdc);
    if (Window* w = window_from_handle(hWnd)) caret_show_after_paint(w);
    return TRUE;
}

HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
    desktop();
    Window* w = nullptr;
    // Only a null handle stands for the screen; one that leads to no window fails.
    if (hWnd && !(w = window_from_handle(hWnd))) return nullptr;
    if (!w) {
        // This path does not go through window_dc, so drawing on the screen marks no saved bits as
        // stale.
        WinDc d;
        return new_dc(d);
    }
    const HDC hdc = window_dc(w, (flags & DCX_WINDOW) != 0, flags, nullptr);
    // The region counts only together with one of the two flags; if both are set, it is excluded.
    if (hdc && hrgnClip && (flags & (DCX_EXCLUDERGN | DCX_INTERSECTRGN))) {
        if (WinDc* d = find_dc(hdc)) {
            d->has_extra = true;
            d->exclude_extra = (flags & DCX_EXCLUDERGN) != 0;
            // A copy, so the caller may change or delete its region afterwards.
            d->extra = region_of(hrgnClip);
            place_dc(*d);
        }
    }
    return hdc;
}

HDC GetDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, 0); }

HDC GetWindowDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND hWnd, HDC hDC) {
    (void)hWnd;
    // A handle that was not given out here, such as a memory DC, answers 0. An own or class DC
    // answers 1 but stays alive.
    if (!find_dc(hDC)) return 0;
    release_dc(hDC);
    return 1;
}

HWND WindowFromDC(HDC hDC) {
    const WinDc* d = find_dc(hDC);
    // Null for a screen DC as well as for an unknown handle.
    return d ? d->hwnd : nullptr;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    Window* w = hWnd ? window_from_handle(hWnd) : (desktop(), desktop_window());
    if (!w) return FALSE;
    Region rgn;
    // Stays null when neither a region nor a rectangle is given, which redraw takes as the whole
    // window. A region goes before a rectangle.
    const Region* p = nullptr;
    if (hrgnUpdate) rgn = region_of(hrgnUpdate), p = &rgn;
    else if (lprcUpdate) rgn.set_rect(*lprcUpdate), p = &rgn;
    redraw(w, p, flags);
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    return RedrawWindow(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    if (!hRgn) return InvalidateRect(hWnd, nullptr, bErase);
    return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
    // Children keep what they have pending, since they paint themselves.
    return RedrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
    if (!hRgn) return ValidateRect(hWnd, nullptr);
    return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

// With neither RDW_INVALIDATE nor RDW_VALIDATE, redraw leaves the update regions as they are and
// goes straight to update_now; windows with nothing pending get no message.
BOOL UpdateWindow(HWND hWnd) { return RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    // Taken before any erasing, so the answer describes the state at the call, whatever the
    // WM_ERASEBKGND handler does.
    const Region upd = Region::combine(w->update, client_region(w), RGN_AND);
    if (lpRect) *lpRect = upd.empty() ? RECT{0, 0, 0, 0} : upd.box();
    if (bErase && !upd.empty()) erase_background(w);
    return !upd.empty();
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    Window* w = window_from_handle(hWnd);
    if (!w) return ERROR;
    const Region upd = Region::combine(w->update, client_region(w), RGN_AND);
    fill_out(hRgn, nullptr, upd);
    if (bErase && !upd.empty()) erase_background(w);
    return upd.complexity();
}

int ExcludeUpdateRgn(HDC hDC, HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    auto dc = gdi::dc_from_handle(hDC);
    if (!w || !dc) return ERROR;
    gdi::GdiLock lock;
    // Only the DC's clip changes. The window's own update region stays pending, so the excluded
    // part is still painted by its WM_PAINT.
    Region upd = w->update;
    return gdi::combine_dc_clip(*dc, &upd, RGN_DIFF);
}

BOOL LockWindowUpdate(HWND hWndLock) {
    (void)hWndLock;
    return TRUE;
}

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags) {
    Window* w = window_from_handle(hWnd);
    if (!w) return ERROR;
    const RECT all = client_region(w).box();
    const RECT rs = prcScroll ? gdi::rect_intersect(*prcScroll, all) : all;
    const RECT rc = prcClip ? gdi::rect_intersect(*prcClip, all) : all;
    // Pixels are both taken from and put into this area only, the overlap of scroll and clip
    // rectangles.
    const RECT area = gdi::rect_intersect(rs, rc);
    caret_hide_for_paint(w);
    const POINT o = client_origin_screen(w);
    RECT area_screen = area;
    OffsetRect(&area_screen, o.x, o.y);
    const bool clip_children = (w->style & WS_CLIPCHILDREN) || !(flags & SW_SCROLLCHILDREN);
    // Without movement, or with an empty area, everything counts as valid and nothing is left to
    // repaint.
    Region valid = (dx || dy) && !gdi::rect_empty(area)
                       ? move_pixels(visible_region(w, true, clip_children), area_screen, dx, dy)
                       : Region(area_screen);
    valid.offset(-o.x, -o.y);
    // Client 200 by 100, all visible, scrolled by dy = -20: rows 0..80 hold valid pixels and rows
    // 80..100 are the update.
    const Region upd = Region::combine(Region(area), valid, RGN_DIFF);

    // The pending update region moves with the contents.
    if (w->update.intersects(rs)) {
        // Pending rows 50..60 scrolled by dy = -20 become 30..40. What leaves the clip rectangle
        // is dropped, and pending parts outside the scroll rectangle stay where they are.
        Region inside = Region::combine(w->update, Region(rs), RGN_AND);
        inside.offset(dx, dy);
        inside = Region::combine(inside, Region(rc), RGN_AND);
        w->update = Region::combine(Region::combine(w->update, Region(rs), RGN_DIFF), inside, RGN_OR);
    }
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c : child_handles(w)) {
            Window* cw = window_from_handle(c);
            if (!cw) continue;
            const RECT r = cw->rect;
            if (gdi::rect_empty(gdi::rect_intersect(r, rs))) continue;
            // Children move only after the pixels, which were taken with the children in their old
            // places. Any child that touches the scroll rectangle moves as a whole.
            set_window_pos(cw, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Moving children can run window procedures, so the window may be gone by now. Without
    // SW_INVALIDATE the update is only reported to the caller.
    if ((flags & SW_INVALIDATE) && IsWindow(hWnd))
        redraw(w, &upd, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
    fill_out(hrgnUpdate, prcUpdate, upd);
    if (IsWindow(hWnd)) caret_show_after_paint(w);
    return upd.complexity();
}

BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
    // Children go along only when the whole client area scrolls. ERROR is 0 and an empty update
    // region is not, so a scroll that leaves nothing to repaint still answers TRUE.
    return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
              LPRECT lprcUpdate) {
    auto dc = gdi::dc_from_handle(hDC);
    if (!dc || !dc->surface) return FALSE;
    Region vis;
    {
        gdi::GdiLock lock;
        vis = dc->clip();
    }
    RECT area = vis.box();
    // From surface coordinates to the DC's own, in which the caller's rectangles are given.
    OffsetRect(&area, -dc->origin.x, -dc->origin.y);
    if (lprcScroll) area = gdi::rect_intersect(area, *lprcScroll);
    if (lprcClip) area = gdi::rect_intersect(area, *lprcClip);
    RECT area_s = area;
    OffsetRect(&area_s, dc->origin.x, dc->origin.y);
    Region valid;
    if (dc->surface == desktop().surface) {
        // The DC's clip takes the place of a window's visible region, so pixels hidden from the DC
        // are neither used nor overwritten.
        valid = move_pixels(vis, area_s, dx, dy);
    } else {
        valid = Region(area_s);  // memory DCs: BitBlt does it
        BitBlt(hDC, area.left + dx, area.top + dy, area.right - area.left, area.bottom - area.top, hDC, area.left,
               area.top, SRCCOPY);
        valid.offset(dx, dy);
        // What was copied beyond the area does not count as valid, which makes the update come out
        // as in move_pixels.
        valid = Region::combine(valid, Region(area_s), RGN_AND);
    }
    valid.offset(-dc->origin.x, -dc->origin.y);
    // Reported only: no window is invalidated, so painting this part is up to the caller.
    fill_out(hrgnUpdate, lprcUpdate, Region::combine(Region(area), valid, RGN_DIFF));
    return TRUE;
}

BOOL FlashWindow(HWND hWnd, BOOL bInvert) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    // The state before the change is the answer; without bInvert nothing is changed or drawn.
    const bool was = w->nc_active;
    if (bInvert) {
        w->nc_active = !w->nc_active;
        // A whole-window DC, as the caption lies outside the client area. It is drawn at once,
        // without a WM_NCPAINT.
        const HDC hdc = GetWindowDC(hWnd);
        draw_caption(w, hdc);
        ReleaseDC(hWnd, hdc);
    }
    return was;
}
