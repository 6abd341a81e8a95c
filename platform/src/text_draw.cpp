// Text output: TextOut, ExtTextOut and TabbedTextOut, drawn monochrome into the DC's surface or
// added to its open path.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "text_internal.h"
#include "vxwin/errors.h"

using namespace vxwin;
using namespace vxwin::font;
using vxwin::gdi::Affine;
using vxwin::gdi::Dc;
using vxwin::gdi::GdiLock;
using vxwin::gdi::Paint;
using vxwin::gdi::PointD;

namespace {

// Draws and measures runs of single-byte text. The drawing entry points take the GDI lock, look up
// the DC and its font, work out one advance per byte and hand the run to draw_run, which either
// paints into the surface or adds outlines to the open path. Painting goes through bit masks,
// taken from the font's glyph images or rasterized from outlines. With TA_UPDATECP the DC's
// current position replaces the caller's x and y before the run and receives its end afterwards.
// GetTabbedTextExtentA shares the tab measuring but draws nothing.
RECT intersect(const RECT& a, const RECT* b) { return b ? gdi::rect_intersect(a, *b) : a; }

// Paints the set bits of a 1-bit image whose top-left pixel lands on surface pixel (x0, y0).
void paint_mask(Dc& dc, const uint8_t* bits, int pitch, int w, int h, int x0, int y0, const Paint& paint,
                const RECT* clip) {
    for (int row = 0; row < h; ++row) {
        int y = y0 + row;
        if (clip && (y < clip->top || y >= clip->bottom)) continue;
        const uint8_t* p = bits + static_cast<size_t>(row) * pitch;
        for (int col = 0; col < w;) {
            // The highest bit of a byte is the leftmost pixel. Neighbouring set bits are gathered
            // into one span: 0x38 with x0 = 10 gives the single span from 12 up to, not including,
            // 15.
            if (!(p[col >> 3] & (0x80 >> (col & 7)))) {
                ++col;
                continue;
            }
            int start = col;
            while (col < w && (p[col >> 3] & (0x80 >> (col & 7)))) ++col;
            int a = x0 + start, b = x0 + col;
            // Clipping can leave a at or beyond b, and the test below drops such spans.
            if (clip) a = std::max<int>(a, clip->left), b = std::min<int>(b, clip->right);
            if (a < b) gdi::paint_span(dc, y, a, b, paint);
        }
    }
}

// Fills an outline given in surface space (y down) with the non-zero rule.
void paint_outline(Dc& dc, const Outline& o, const Paint& paint, const RECT* clip) {
    Box b = o.bounds();
    if (b.empty) return;
    // Rounded outwards, with one extra pixel at the right and bottom, so that edges on fractional
    // positions stay inside the mask.
    RECT area{static_cast<LONG>(std::floor(b.x0)), static_cast<LONG>(std::floor(b.y0)),
              static_cast<LONG>(std::ceil(b.x1)) + 1, static_cast<LONG>(std::ceil(b.y1)) + 1};
    // Cutting to the clip box before allocating keeps the mask no larger than the area that can
    // show, however big the outline is.
    area = intersect(gdi::rect_intersect(area, dc.clip().box()), clip);
    if (gdi::rect_empty(area)) return;
    // Rows are padded to whole bytes: a width of 17 needs 3 bytes.
    int w = area.right - area.left, h = area.bottom - area.top, pitch = (w + 7) / 8;
    std::vector<uint8_t> bits(static_cast<size_t>(pitch) * h, 0);
    if (!o.rasterize(library(), area.left, area.top, w, h, pitch, bits.data())) return;
    paint_mask(dc, bits.data(), pitch, w, h, area.left, area.top, paint, clip);
}

// Adds an outline (device space) to the DC's path as closed figures of lines and Beziers.
void add_to_path(gdi::Path& path, const Outline& o) {
    for (const Contour& k : o.contours) {
        path.move_to(k.start);
        // The path calls take the segment's start point as well as its end, so cur must follow
        // each segment.
        PointD cur = k.start;
        for (const Segment& s : k.segs) {
            if (s.kind == SegKind::Line) {
                path.line_to(s.end, cur);
            } else if (s.kind == SegKind::Quad) {
                // The path has no quadratic curves, so each is raised to a cubic with the same
                // shape: the control points lie two thirds of the way from each end to the old
                // one. With x values 0, 3 and 6 the new controls are at 2 and 4.
                PointD c1{cur.x + (s.c1.x - cur.x) * 2 / 3, cur.y + (s.c1.y - cur.y) * 2 / 3};
                PointD c2{s.end.x + (s.c1.x - s.end.x) * 2 / 3, s.end.y + (s.c1.y - s.end.y) * 2 / 3};
                path.bezier_to(c1, c2, s.end, cur);
            } else {
                path.bezier_to(s.c1, s.c2, s.end, cur);
            }
            cur = s.end;
        }
        path.close_figure();
    }
}

// The device rectangle around a logical rectangle, in surface space.
RECT surface_rect(const Dc& dc, const RECT& r) {
    // All four corners are mapped, because under a rotation two opposite corners would not span
    // the rectangle. The box also puts the edges in order when the mapping flips an axis.
    Box b;
    for (PointD p : {PointD{double(r.left), double(r.top)}, PointD{double(r.right), double(r.top)},
                     PointD{double(r.right), double(r.bottom)}, PointD{double(r.left), double(r.bottom)}})
        b.add(dc.lp_to_surface(p.x, p.y));
    return {static_cast<LONG>(std::lround(b.x0)), static_cast<LONG>(std::lround(b.y0)), static_cast<LONG>(std::lround(b.x1)),
            static_cast<LONG>(std::lround(b.y1))};
}

PointD add(PointD a, PointD b) { return {a.x + b.x, a.y + b.y}; }
PointD scale(PointD a, double k) { return {a.x * k, a.y * k}; }

}  // namespace

namespace vxwin::font {

// Returns the logical position where a following run should start. adv must hold n entries; they
// set the pen steps, the total width and the length of background and lines. opt.clip and
// opt.opaque are logical rectangles.
POINT draw_run(Dc& dc, Instance& inst, int x, int y, const uint8_t* s, int n, const int* adv, const RunOptions& opt) {
    // Text space: origin at the reference point, y down, logical units. In the compatible graphics
    // mode glyphs stay upright on the device whatever the mapping, as Windows draws them.
    const bool advanced = dc.st.graphics_mode == GM_ADVANCED;
    const PointD ref_dev = dc.lp2dp.apply(x, y);
    const Affine to_dev = advanced ? Affine{1, 0, 0, 1, double(x), double(y)}.then(dc.lp2dp)
                                   : Affine{std::fabs(dc.lp2dp.m11), 0, 0, std::fabs(dc.lp2dp.m22), ref_dev.x, ref_dev.y};
    // Angles come in tenths of a degree, counter-clockwise. Since y runs down, 900 gives dir = (0,
    // -1), a run climbing the page, and up = (-1, 0).
    const double esc = inst.lf.lfEscapement / 10.0 * std::numbers::pi / 180;
    // In the compatible mode lfOrientation is ignored and glyphs turn with the line.
    const double rot = (advanced ? inst.lf.lfOrientation : inst.lf.lfEscapement) / 10.0 * std::numbers::pi / 180;
    const PointD dir{std::cos(esc), -std::sin(esc)}, up{-std::sin(esc), -std::cos(esc)};

    long width = 0;
    for (int i = 0; i < n; ++i) width += adv[i];
    const TEXTMETRICA& tm = inst.tm;
    long h_off = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so it needs a full comparison and must be tested
    // first; TA_BASELINE and TA_BOTTOM are related in the same way. A width of 100 gives -50 when
    // centred and -100 when right-aligned.
    if ((opt.align & TA_CENTER) == TA_CENTER) h_off = -width / 2;
    else if (opt.align & TA_RIGHT) h_off = -width;
    long v_off = (opt.align & TA_BASELINE) == TA_BASELINE ? 0 : (opt.align & TA_BOTTOM) ? -tm.tmDescent : tm.tmAscent;
    // Start of the baseline. With top alignment and an ascent of 12, v_off is 12 and the baseline
    // lies 12 units below the reference point.
    const PointD base = add(scale(dir, double(h_off)), scale(up, -double(v_off)));

    // Text-space point -> logical point, for the current position.
    auto to_logical = [&](PointD p) {
        PointD l = dc.dp2lp.apply(to_dev.apply(p));
        return POINT{static_cast<LONG>(std::lround(l.x)), static_cast<LONG>(std::lround(l.y))};
    };
    // Left-aligned text moves the position forward by the width, right-aligned text moves it back,
    // and centred text leaves it in place.
    POINT end = to_logical(scale(dir, (opt.align & TA_CENTER) == TA_CENTER ? 0.0 : (opt.align & TA_RIGHT) ? -double(width) : double(width)));

    const bool in_path = dc.in_path();
    // With neither a path nor a surface there is nothing to draw, but the end is still returned so
    // the current position can advance.
    if (!in_path && !dc.surface) return end;
    Affine to_surface = to_dev.then(Affine{1, 0, 0, 1, double(dc.origin.x), double(dc.origin.y)});
    // Path outlines stay in device space; painting also needs the DC's origin on the surface.
    const Affine& place = in_path ? to_dev : to_surface;
    // A band along the run, `top` above the baseline, from pen offset a to b (text space).
    auto band = [&](double top, double size, double a, double b, bool snap) {
        // Snapping puts lines on whole pixels to match hinted glyphs and keeps them at least one
        // pixel thick.
        if (snap) top = std::round(top), size = std::max(1.0, std::round(size));
        PointD p0 = add(base, add(scale(dir, a), scale(up, top))), p1 = add(base, add(scale(dir, b), scale(up, top)));
        PointD p2 = add(p1, scale(up, -size)), p3 = add(p0, scale(up, -size));
        Outline o;
        o.add_rect(place.apply(p0), place.apply(p1), place.apply(p2), place.apply(p3));
        return o;
    };

    // Declared outside the block so that it lives until the function returns and covers the glyphs
    // and lines painted further down.
    std::unique_ptr<gdi::DrawScope> scope;
    RECT clip_rect{};
    const RECT* clip = nullptr;
    Paint text_paint, back_paint;
    if (!in_path) {
        scope = std::make_unique<gdi::DrawScope>(dc);
        if (opt.clip) clip_rect = surface_rect(dc, *opt.clip), clip = &clip_rect;
        text_paint = gdi::solid_paint(dc, dc.st.text_color);
        back_paint = gdi::solid_paint(dc, dc.st.bk_color);
        if (opt.opaque) {
            // Painting order matters: the opaque rectangle, then the text background, then glyphs
            // and lines. Neither background is added to a path.
            RECT r = surface_rect(dc, *opt.opaque);
            Outline o;
            o.add_rect({double(r.left), double(r.top)}, {double(r.right), double(r.top)}, {double(r.right), double(r.bottom)},
                       {double(r.left), double(r.bottom)});
            paint_outline(dc, o, back_paint, nullptr);
        }
        if (opt.opaque_background && n > 0) paint_outline(dc, band(tm.tmAscent, tm.tmHeight, 0, double(width), false), back_paint, clip);
    }

    // Screen text: hinted glyph images on whole pixels when nothing turns or scales it.
    const bool fast = !in_path && inst.hinted() && esc == 0 && rot == 0 && to_surface.m11 == 1 && to_surface.m22 == 1 && to_surface.axis_aligned();
    const double cos_r = std::cos(rot), sin_r = std::sin(rot);
    Outline all;  // the path's outlines
    long pen = 0;
    // The loop step adds adv[i] before i moves on, and it runs after each continue as well, so
    // skipped tabs and empty glyphs still advance the pen.
    for (int i = 0; i < n; pen += adv[i], ++i) {
        if (opt.skip_tabs && s[i] == '\t') continue;
        uint16_t gi = inst.glyph(s[i]);
        PointD origin = add(base, scale(dir, double(pen)));
        if (fast) {
            const Instance::Bitmap& bm = inst.bitmap(gi);
            PointD p = to_surface.apply(origin);
            int px = static_cast<int>(std::lround(p.x)), py = static_cast<int>(std::lround(p.y));
            // The image sits relative to the pen on the baseline: left is an offset to the right,
            // and top counts rows upwards, hence the subtraction.
            paint_mask(dc, bm.bits.data(), bm.pitch, bm.width, bm.rows, px + bm.left, py - bm.top, text_paint, clip);
            continue;
        }
        Outline o = inst.outline(gi);
        // A glyph without contours, such as a space, has nothing to draw but keeps its advance.
        if (o.empty()) continue;
        // Glyph space (y up) turned by the glyph angle, then flipped into text space at the pen.
        o.transform(Affine{cos_r, sin_r, -sin_r, cos_r, 0, 0}.then(Affine{1, 0, 0, -1, origin.x, origin.y}).then(place));
        if (in_path) all.append(o);
        else paint_outline(dc, o, text_paint, clip);
    }

    std::vector<Outline> lines;
    double top, size;
    if (inst.lf.lfUnderline && n > 0) {
        inst.underline_band(top, size);
        // The line spans the full width of the run, including the gaps left by tabs.
        lines.push_back(band(top, size, 0, double(width), fast));
    }
    if (inst.lf.lfStrikeOut && n > 0) {
        inst.strikeout_band(top, size);
        lines.push_back(band(top, size, 0, double(width), fast));
    }
    if (opt.mnemonic >= 0 && opt.mnemonic < n) {
        // The band starts after the advances in front of the marked character. With advances 7, 8
        // and 6 and index 1 it runs from 7 to 15.
        long a = 0;
        for (int i = 0; i < opt.mnemonic; ++i) a += adv[i];
        inst.underline_band(top, size);
        lines.push_back(band(top, size, double(a), double(a + adv[opt.mnemonic]), fast));
    }
    for (const Outline& o : lines) {
        if (in_path) all.append(o);
        else paint_outline(dc, o, text_paint, clip);
    }
    if (in_path) add_to_path(dc.st.path, all);
    return end;
}

// Tab stops of TabbedTextOut and DrawText: the distance from `pos` to the next stop. Positions
// are relative to the tab origin.
int tab_advance(long pos, int ntabs, const INT* tabs, int default_width) {
    if (ntabs <= 1 || !tabs) {
        int w = ntabs == 1 && tabs && tabs[0] > 0 ? tabs[0] : default_width;
        // Without a usable width the tab takes no space; this also keeps the modulo below from
        // dividing by zero.
        if (w <= 0) return 0;
        // The double modulo keeps the remainder positive for positions left of the origin. With w
        // = 64, pos 70 gives 58 and pos -10 gives 10. A position exactly on a stop moves on a full
        // interval.
        return static_cast<int>(w - ((pos % w) + w) % w);
    }
    long prev = 0;
    for (int i = 0; i < ntabs; ++i) {
        // Stops are expected in rising order; a negative one counts by its distance.
        long stop = std::labs(tabs[i]);
        if (stop > pos) return static_cast<int>(stop - pos);
        if (i + 1 == ntabs) {
            // Past the last stop, the last interval repeats.
            long step = std::max(1L, stop - prev);
            // With stops 30 and 50 the interval is 20, so pos 75 is 25 past the last stop and
            // needs 15 more to reach 90. The minimum of 1 avoids a division by zero when the last
            // two stops are equal.
            return static_cast<int>(step - (pos - stop) % step);
        }
        prev = stop;
    }
    return 0;
}

}  // namespace vxwin::font

namespace {

// Advances of a tabbed run; tabs move to the next stop. Returns the total width.
long tabbed_advances(const Dc& dc, Instance& inst, const uint8_t* s, int n, int ntabs, const INT* tabs, int tab_origin,
                     int x, std::vector<int>& adv) {
    adv.resize(static_cast<size_t>(n));
    // Fills in advances for tabs too; the loop below overwrites those, because a tab's width
    // depends on where the text before it ends.
    text_advances(dc, inst, s, n, adv.data());
    long pos = 0;
    for (int i = 0; i < n; ++i) {
        // x and pos together give the tab's position, taken relative to the tab origin. Without
        // explicit stops they lie eight average character widths apart.
        if (s[i] == '\t') adv[i] = tab_advance(x + pos - tab_origin, ntabs, tabs, 8 * inst.tm.tmAveCharWidth);
        pos += adv[i];
    }
    return pos;
}

}  // namespace

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx) {
    if (gdi::emf_recording(hdc) && (lpString || !c) && c <= 0x7FFF) {
        const RECT r = lprect ? *lprect : RECT{0, 0, 0, 0};
        gdi::emf_record(hdc, 83, {0, 0, 0, 0, GM_COMPATIBLE, 0, 0, x, y, int32_t(c), 76, int32_t(lprect ? options : 0), r.left,
                                  r.top, r.right, r.bottom, 0},
                        lpString, c);
    }
    GdiLock lock;
    auto dc = gdi::dc_from_handle(hdc);
    if (!dc) return FALSE;
    auto inst = dc_font(*dc);
    // The bound on c is checked before it is narrowed to int and used as a size. A null string is
    // accepted only with a count of 0.
    if (!inst || (c > 0 && !lpString) || c > 0x7FFFFFF) return FALSE;
    int n = static_cast<int>(c);
    const auto* s = reinterpret_cast<const uint8_t*>(lpString);
    std::vector<int> adv(static_cast<size_t>(n));
    // The caller's spacing replaces the font's and must have c entries.
    if (lpDx) std::copy(lpDx, lpDx + n, adv.begin());
    else text_advances(*dc, *inst, s, n, adv.data());

    RunOptions opt;
    opt.align = dc->st.text_align;
    opt.opaque_background = dc->st.bk_mode == OPAQUE;
    // These point at the caller's rectangle without copying it, so opt must not outlive this call.
    if (lprect && (options & ETO_OPAQUE)) opt.opaque = lprect;
    if (lprect && (options & ETO_CLIPPED)) opt.clip = lprect;
    const bool update_cp = opt.align & TA_UPDATECP;
    if (update_cp) x = dc->st.cur_pos.x, y = dc->st.cur_pos.y;
    POINT end = draw_run(*dc, *inst, x, y, s, n, adv.data(), opt);
    if (update_cp) dc->st.cur_pos = end;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    // Rejected here because the cast to UINT would turn a negative count into a huge one.
    if (c < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                    const INT* lpnTabStopPositions, int nTabOrigin) {
    GdiLock lock;
    auto dc = gdi::dc_from_handle(hdc);
    if (!dc) return 0;
    auto inst = dc_font(*dc);
    if (!inst || chCount < 0 || (chCount > 0 && !lpString)) return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(lpString);
    RunOptions opt;
    opt.align = dc->st.text_align;
    opt.opaque_background = dc->st.bk_mode == OPAQUE;
    // Tabs keep their advance, but no glyph is drawn for them.
    opt.skip_tabs = true;
    const bool update_cp = opt.align & TA_UPDATECP;
    if (update_cp) x = dc->st.cur_pos.x, y = dc->st.cur_pos.y;
    std::vector<int> adv;
    // Must follow the update of x from the current position, since the tab stops are measured from
    // the run's real start.
    long w = tabbed_advances(*dc, *inst, s, chCount, nTabPositions, lpnTabStopPositions, nTabOrigin, x, adv);
    POINT end = draw_run(*dc, *inst, x, y, s, chCount, adv.data(), opt);
    if (update_cp) dc->st.cur_pos = end;
    // Width in the low word and height in the high word; each is cut to 16 bits, so a width of
    // 65536 would read as 0.
    return MAKELONG(static_cast<WORD>(w), static_cast<WORD>(inst->tm.tmHeight));
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions, const INT* lpnTabStopPositions) {
    GdiLock lock;
    auto dc = gdi::dc_from_handle(hdc);
    if (!dc) return 0;
    auto inst = dc_font(*dc);
    if (!inst || chCount < 0 || (chCount > 0 && !lpString)) return 0;
    std::vector<int> adv;
    // With start and tab origin both 0, stops are measured from the beginning of the string. The
    // result can differ from TabbedTextOutA when x and its tab origin are not equal.
    long w = tabbed_advances(*dc, *inst, reinterpret_cast<const uint8_t*>(lpString), chCount, nTabPositions,
                             lpnTabStopPositions, 0, 0, adv);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(w), static_cast<WORD>(inst->tm.tmHeight)));
}
