// Blits: all 256 ternary raster operations over pattern, source and destination, with stretching,
// mirroring, monochrome <-> colour conversion and masks; PatBlt, BitBlt, StretchBlt, MaskBlt and
// the icon primitive.

#include <algorithm>
#include <cstring>
#include <list>
#include <optional>

#include "gdi_internal.h"
#include "vxwin/errors.h"

namespace vxwin::gdi {

namespace {

// Compares the result bits that differ only in S, which lie two apart; the source matters if some
// pair differs. 0xCC xor (0xCC >> 2) is 0xFF, so SRCCOPY needs a source, while 0xF0 gives 0xCC,
// and 0xCC & 0x33 is 0.
bool rop_uses_source(uint8_t r) { return (((r >> 2) ^ r) & 0x33) != 0; }
// The same test for P, whose bits lie four apart: 0xF0 gives 0xFF and needs the brush, 0xCC gives
// 0xC0 and masks to 0.
bool rop_uses_pattern(uint8_t r) { return (((r >> 4) ^ r) & 0x0f) != 0; }

// Result of a ternary raster operation: bit i of r is the result for P = i & 4, S = i & 2, D = i & 1.
inline uint32_t rop3(uint8_t r, uint32_t p, uint32_t s, uint32_t d) {
    // The listed codes are shortcuts for the loop below and must give the same result as it.
    // Inverted operands also set the bits above the pixel, so blit masks the value before it
    // stores it.
    switch (r) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x0F: return ~p;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x5A: return p ^ d;
    case 0xC0: return p & s;
    case 0xBB: return ~s | d;
    case 0x44: return s & ~d;
    case 0x11: return ~(s | d);
    case 0x22: return ~s & d;
    case 0x99: return ~(s ^ d);
    case 0xB8: return (s & d) | (~s & p);  // source picks destination, else pattern
    case 0xE2: return (s & p) | (~s & d);  // source picks pattern, else destination
    default: break;
    }
    uint32_t res = 0;
    for (int i = 0; i < 8; ++i)
        if ((r >> i) & 1) res |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return res;
}

inline uint32_t convert(const BlitSource& src, uint32_t v) {
    v &= kPixelMask;
    switch (src.conv) {
    case BlitSource::Conv::none: return v;
    case BlitSource::Conv::mono_to_color: return v ? src.c1 : src.c0;
    case BlitSource::Conv::color_to_mono_bk: return v == src.c0 ? kWhitePixel : 0;
    // Splits at half of 3 * 255: grey 127 sums to 381 and turns black, grey 128 sums to 384 and
    // turns white.
    case BlitSource::Conv::color_to_mono_near:
        return ((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff) > 382 ? kWhitePixel : 0;
    }
    return v;
}

// Pixel range of a signed extent: [lo, lo + n).
void range_of(int x, int w, int& lo, int& n) {
    n = w < 0 ? -w : w;
    // A negative extent runs left from x and includes it: x = 10, w = -3 gives lo = 8 and n = 3,
    // the pixels 8, 9 and 10.
    lo = w < 0 ? x + w + 1 : x;
}

// Source index for destination index i of n (source m pixels), nearest sample.
inline int nearest(int i, int n, int m) { return static_cast<int>((int64_t(2 * i + 1) * m) / (int64_t(2) * n)); }

uint32_t average(const uint64_t sum[3], uint64_t count) {
    // With no samples, as when the source pixels under a destination pixel lie outside the
    // picture, the result is 0 instead of a division by zero.
    if (!count) return 0;
    return static_cast<uint32_t>(((sum[2] / count) << 16) | ((sum[1] / count) << 8) | (sum[0] / count));
}

}  // namespace

// Monochrome to colour takes both colours from the destination DC, zero pixels becoming its text
// colour and others its background; colour to monochrome compares with the source DC's background
// colour. The row function holds a bare Surface pointer, so the source DC must keep its surface
// while the result is in use.
BlitSource dc_blit_source(const Dc& src, const Dc& dst) {
    BlitSource b;
    const Surface* s = src.surface.get();
    b.width = s ? s->width : 0;
    b.height = s ? s->height : 0;
    b.row = [s](int y) { return s->row(y); };
    if (src.mono() && !dst.mono()) {
        b.conv = BlitSource::Conv::mono_to_color;
        b.c0 = dst.device_pixel(dst.st.text_color);
        b.c1 = dst.device_pixel(dst.st.bk_color);
    } else if (!src.mono() && dst.mono()) {
        b.conv = BlitSource::Conv::color_to_mono_bk;
        b.c0 = src.device_pixel(src.st.bk_color);
    }
    return b;
}

// Works in device coordinates: dst's origin is added here, while source and mask coordinates must
// already be those of their pictures. Returns true when there is nothing to draw and false when
// the arguments are refused, which happens before a pixel is changed. The rectangles are cut to
// clip and source first, then each row is combined run by run.
bool blit(Dc& dst, int dx, int dy, int dw, int dh, const BlitSource* src, int sx, int sy, int sw, int sh, DWORD rop,
          int stretch_mode, const BlitSource* mask, int mx, int my) {
    if (!dst.surface) return true;
    // The third byte of rop is the operation where the mask is set, the fourth the one where it is
    // clear. Without a mask both are the same, so the needs below are judged from one operation.
    const uint8_t fore = static_cast<uint8_t>(rop >> 16), back = mask ? static_cast<uint8_t>(rop >> 24) : fore;
    const bool need_s = rop_uses_source(fore) || rop_uses_source(back);
    const bool need_p = rop_uses_pattern(fore) || rop_uses_pattern(back);
    if (need_s && (!src || !src->row)) return false;
    if (dw == 0 || dh == 0) return true;
    // GDI coordinates have 27 bits; larger extents are refused rather than overflowed.
    constexpr int kLimit = 1 << 27;
    for (int v : {dx, dy, dw, dh, sx, sy, sw, sh})
        if (v < -kLimit || v > kLimit) return false;

    int dl, dt, adw, adh;
    range_of(dx + dst.origin.x, dw, dl, adw);
    range_of(dy + dst.origin.y, dh, dt, adh);

    int sl = 0, st = 0, asw = adw, ash = adh;
    bool mirror_x = false, mirror_y = false;
    bool shrink_combine = false;
    if (need_s) {
        if (sw == 0 || sh == 0) return true;
        range_of(sx, sw, sl, asw);
        range_of(sy, sh, st, ash);
        // Only a difference in sign mirrors: two negative widths turn the picture twice and
        // cancel.
        mirror_x = (dw < 0) != (sw < 0);
        mirror_y = (dh < 0) != (sh < 0);
        // Combining starts as soon as one axis shrinks; an axis that does not shrink still gets
        // one sample per pixel.
        shrink_combine = stretch_mode != COLORONCOLOR && (asw > adw || ash > adh);
    }
    auto src_index = [](int i, int n, int m, bool mirror) {
        // Samples at pixel centres: 4 source pixels on 2 destination pixels give indexes 1 and 3,
        // or mirrored 2 and 0.
        const int k = nearest(i, n, m);
        return mirror ? m - 1 - k : k;
    };
    // Destination pixels i in [i0, i1), j in [j0, j1): those inside the clip box whose source lies
    // inside the source picture.
    const RECT cb = dst.clip().box();
    int i0 = std::clamp(cb.left - dl, 0, adw), i1 = std::clamp(cb.right - dl, 0, adw);
    int j0 = std::clamp(cb.top - dt, 0, adh), j1 = std::clamp(cb.bottom - dt, 0, adh);
    std::vector<int> xmap, ymap;  // source column/row of destination index i - i0 / j - j0
    if (need_s) {
        // The source index moves in one direction as i grows, so trimming both ends until they are
        // valid leaves valid columns and rows in between too. Without this, the tables below could
        // point outside the picture.
        auto valid = [](int v, int lo, int size) { return lo + v >= 0 && lo + v < size; };
        while (i0 < i1 && !valid(src_index(i0, adw, asw, mirror_x), sl, src->width)) ++i0;
        while (i1 > i0 && !valid(src_index(i1 - 1, adw, asw, mirror_x), sl, src->width)) --i1;
        while (j0 < j1 && !valid(src_index(j0, adh, ash, mirror_y), st, src->height)) ++j0;
        while (j1 > j0 && !valid(src_index(j1 - 1, adh, ash, mirror_y), st, src->height)) --j1;
        for (int i = i0; i < i1; ++i) xmap.push_back(sl + src_index(i, adw, asw, mirror_x));
        for (int j = j0; j < j1; ++j) ymap.push_back(st + src_index(j, adh, ash, mirror_y));
    }
    if (i0 >= i1 || j0 >= j1) return true;
    // The mask is not stretched and has to cover the whole clipped area; otherwise the call fails
    // before drawing.
    if (mask && (mx + i0 < 0 || my + j0 < 0 || mx + i1 > mask->width || my + j1 > mask->height)) return false;

    const RECT area{dl + i0, dt + j0, dl + i1, dt + j1};
    const Paint pat = need_p ? brush_paint(dst, dst.st.brush.get(), R2_COPYPEN) : Paint{};
    if (need_p && pat.none) return true;  // a null brush has no pattern to paint

    const Surface& ds = *dst.surface;
    const bool plain_copy = need_s && !mask && fore == 0xCC && !mirror_x && asw == adw && src->conv == BlitSource::Conv::none;
    std::vector<uint32_t> srow(static_cast<size_t>(i1 - i0));
    std::vector<uint64_t> acc;

    // Range of source pixels a destination pixel covers when shrinking.
    auto src_span = [](int i, int n, int m, bool mirror, int& a, int& b) {
        // Neighbouring spans meet without gap or overlap when shrinking: 10 source pixels on 4
        // give 0-2, 2-5, 5-7 and 7-10, ends excluded. The max keeps a span from being empty.
        // Mirroring flips it, 0-2 becoming 8-10.
        a = static_cast<int>(int64_t(i) * m / n);
        b = std::max(a + 1, static_cast<int>(int64_t(i + 1) * m / n));
        if (mirror) {
            const int na = m - b, nb = m - a;
            a = na, b = nb;
        }
    };

    for (int y = area.top; y < area.bottom; ++y) {
        const int j = y - dt;
        const uint32_t* sp = nullptr;
        if (need_s && !shrink_combine) sp = src->row(ymap[static_cast<size_t>(j - j0)]);
        if (need_s && shrink_combine) {
            // Combine every source pixel under each destination pixel: AND, OR or average.
            int ra, rb;
            if (ash > adh) src_span(j, adh, ash, mirror_y, ra, rb);
            else ra = ymap[static_cast<size_t>(j - j0)] - st, rb = ra + 1;
            const bool avg = stretch_mode == HALFTONE;
            // Averaging keeps four slots per pixel, three channel sums and a sample count; AND and
            // OR need one.
            acc.assign(static_cast<size_t>(i1 - i0) * (avg ? 4 : 1), 0);
            // AND has to start from all ones, or every result would be black; OR and the sums
            // start from zero.
            for (int i = i0; i < i1; ++i) acc[static_cast<size_t>(i - i0) * (avg ? 4 : 1)] = stretch_mode == BLACKONWHITE ? kPixelMask : 0;
            for (int r = ra; r < rb; ++r) {
                // Spans may reach past the picture's edge although the sample point lies inside;
                // such pixels are skipped and do not count in the average.
                if (st + r < 0 || st + r >= src->height) continue;
                const uint32_t* row = src->row(st + r);
                for (int i = i0; i < i1; ++i) {
                    int ca, cb;
                    if (asw > adw) src_span(i, adw, asw, mirror_x, ca, cb);
                    else ca = xmap[static_cast<size_t>(i - i0)] - sl, cb = ca + 1;
                    for (int c = ca; c < cb; ++c) {
                        if (sl + c < 0 || sl + c >= src->width) continue;
                        const uint32_t v = convert(*src, row[sl + c]);
                        if (avg) {
                            uint64_t* a = &acc[static_cast<size_t>(i - i0) * 4];
                            a[0] += v & 0xff, a[1] += (v >> 8) & 0xff, a[2] += (v >> 16) & 0xff, a[3] += 1;
                        } else if (stretch_mode == BLACKONWHITE) {
                            acc[static_cast<size_t>(i - i0)] &= v;
                        } else {
                            acc[static_cast<size_t>(i - i0)] |= v;
                        }
                    }
                }
            }
            for (int i = i0; i < i1; ++i) {
                const size_t k = static_cast<size_t>(i - i0);
                srow[k] = avg ? average(&acc[k * 4], acc[k * 4 + 3]) : static_cast<uint32_t>(acc[k]);
            }
        }
        const uint32_t* mrow = mask ? mask->row(my + j) : nullptr;
        uint32_t* drow = ds.row(y);
        dst.clip().clip_span(y, area.left, area.right, [&](int x0, int x1) {
            // The dirty rectangle grows before either shortcut returns, since DrawScope reports it
            // to the surface at the end.
            dst.touch(x0, y, x1, y + 1);
            if (plain_copy) {
                std::memcpy(drow + x0, sp + xmap[static_cast<size_t>(x0 - dl - i0)], static_cast<size_t>(x1 - x0) * 4);
                return;
            }
            if (!need_s && !mask && fore == 0xF0 && !pat.pattern) {
                std::fill(drow + x0, drow + x1, pat.pixel);
                return;
            }
            // The remainder of a negative number is negative in C++, hence the second step: -3
            // with ph = 8 becomes 5. The pattern is thus anchored at pat.oy, not at the rectangle.
            const int py = need_p && pat.pattern ? ((y - pat.oy) % pat.ph + pat.ph) % pat.ph : 0;
            const uint32_t* prow = need_p && pat.pattern ? pat.pattern + static_cast<size_t>(py) * pat.pw : nullptr;
            for (int x = x0; x < x1; ++x) {
                const int i = x - dl;
                uint32_t s = 0;
                if (need_s) {
                    const size_t k = static_cast<size_t>(i - i0);
                    s = shrink_combine ? srow[k] : convert(*src, sp[xmap[k]]);
                }
                uint32_t p = pat.pixel;
                if (prow) {
                    const int px = ((x - pat.ox) % pat.pw + pat.pw) % pat.pw;
                    // Hatch gaps of a transparent background leave the destination alone.
                    if (pat.mask && !pat.mask[static_cast<size_t>(py) * pat.pw + px]) continue;
                    p = prow[px];
                }
                // Nonzero mask pixels select the foreground operation, zero ones the background;
                // mask columns follow the unclipped index i.
                const uint8_t r = mrow && !(mrow[mx + i] & kPixelMask) ? back : fore;
                drow[x] = rop3(r, p, s, drow[x]) & kPixelMask;
            }
        });
    }
    return true;
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

namespace {

// A copy of the source rows a blit reads, for blits within one surface.
BlitSource snapshot_source(const BlitSource& live, int top, int rows) {
    BlitSource b = live;
    top = std::clamp(top, 0, live.height);
    rows = std::clamp(rows, 0, live.height - top);
    // The row function shares ownership of the copy, so it lives as long as the returned
    // BlitSource.
    auto px = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(rows) * live.width);
    for (int r = 0; r < rows; ++r) std::memcpy(px->data() + static_cast<size_t>(r) * live.width, live.row(top + r), live.width * 4u);
    const int w = live.width;
    b.row = [px, top, rows, w](int y) {
        const int r = std::clamp(y - top, 0, std::max(rows - 1, 0));
        return px->data() + static_cast<size_t>(r) * w;
    };
    return b;
}

// Device extents of a logical rectangle: origin and signed size after the DC's transform.
void dp_rect(const Dc& dc, int x, int y, int w, int h, int& dx, int& dy, int& dw, int& dh) {
    // Both corners go through the transform, so an axis that it flips comes back with a negative
    // size, which blit reads as mirroring.
    const POINT a = dc.lp_to_dp_int(x, y), b = dc.lp_to_dp_int(x + w, y + h);
    dx = a.x, dy = a.y, dw = b.x - a.x, dh = b.y - a.y;
}

BOOL stretch_blt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop,
                 HBITMAP hmask, int xm, int ym) {
    GdiLock lock;
    auto dst = dc_from_handle(hdst);
    if (!dst) return FALSE;
    const uint8_t fore = static_cast<uint8_t>(rop >> 16), back = hmask ? static_cast<uint8_t>(rop >> 24) : fore;
    const bool need_s = rop_uses_source(fore) || rop_uses_source(back);
    std::shared_ptr<Dc> src;
    // hsrc is looked at only if an operation reads the source, so it may be null for PATCOPY and
    // the like.
    if (need_s) {
        src = dc_from_handle(hsrc);
        if (!src) return FALSE;
        if (!src->surface) return FALSE;
    }
    std::shared_ptr<BitmapObj> mbm;
    if (hmask) {
        mbm = obj_as<BitmapObj>(hmask);
        if (!mbm || mbm->surface->bpp != 1) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    }
    DrawScope scope(*dst);
    int dx, dy, dw, dh;
    dp_rect(*dst, x, y, w, h, dx, dy, dw, dh);
    BlitSource sb;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    std::unique_ptr<DrawScope> src_scope;
    if (src) {
        if (src != dst) src_scope = std::make_unique<DrawScope>(*src);
        dp_rect(*src, xs, ys, ws, hs, sx, sy, sw, sh);
        // blit adds only the destination's origin, so the source's is added here.
        sx += src->origin.x, sy += src->origin.y;
        sb = dc_blit_source(*src, *dst);
        // On a shared surface blit would read rows it has already overwritten, so it gets a copy
        // instead.
        if (src->surface == dst->surface) {
            // A spare row on each side covers both signs: sy = 10, sh = 4 reads 10 to 13 and
            // copies 9 to 14; sh = -4 reads 7 to 10 and copies 5 to 10.
            const int top = std::min(sy, sy + sh), rows = std::abs(sh) + 2;
            sb = snapshot_source(sb, top - 1, rows);
        }
    }
    BlitSource mb;
    std::optional<SurfaceAccess> mask_access;
    if (mbm) {
        mask_access.emplace(*mbm->surface);
        const Surface* ms = mbm->surface.get();
        mb.width = ms->width;
        mb.height = ms->height;
        mb.row = [ms](int yy) { return ms->row(yy); };
    }
    return blit(*dst, dx, dy, dw, dh, src ? &sb : nullptr, sx, sy, sw, sh, rop, dst->st.stretch_mode,
                mbm ? &mb : nullptr, xm, ym);
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // There is no source DC here, so an operation that depends on one is refused.
    if (rop_uses_source(static_cast<uint8_t>(rop >> 16))) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (emf_recording(hdc) && rop == PATCOPY) emf_record_fill(hdc, rect_normalized(x, y, x + width, y + height), GetCurrentObject(hdc, OBJ_BRUSH));
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return FALSE;
    DrawScope scope(*dc);
    int dx, dy, dw, dh;
    dp_rect(*dc, x, y, width, height, dx, dy, dw, dh);
    // PatBlt takes its rectangle as a rectangle, whichever way round the corners are given.
    const RECT r = rect_normalized(dx, dy, dx + dw, dy + dh);
    return blit(*dc, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, 0, 0, 0, 0, rop, COLORONCOLOR);
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xsrc, int ysrc, DWORD rop) {
    emf_record_blt(dst, x, y, width, height, src, xsrc, ysrc, width, height, rop);
    return stretch_blt(dst, x, y, width, height, src, xsrc, ysrc, width, height, rop, nullptr, 0, 0);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xsrc, int ysrc, int wsrc, int hsrc,
                DWORD rop) {
    emf_record_blt(dst, x, y, width, height, src, xsrc, ysrc, wsrc, hsrc, rop);
    return stretch_blt(dst, x, y, width, height, src, xsrc, ysrc, wsrc, hsrc, rop, nullptr, 0, 0);
}

BOOL MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int xsrc, int ysrc, HBITMAP mask, int xmask,
             int ymask, DWORD rop) {
    // Clearing the top byte leaves only the foreground operation, so the call acts as a plain
    // BitBlt.
    if (!mask) return stretch_blt(dst, x, y, width, height, src, xsrc, ysrc, width, height, rop & 0xFFFFFF, nullptr, 0, 0);
    return stretch_blt(dst, x, y, width, height, src, xsrc, ysrc, width, height, rop, mask, xmask, ymask);
}

namespace vxwin::gdi {

bool draw_icon_bitmaps(HDC hdc, int x, int y, HBITMAP mask, HBITMAP color, int cx, int cy, UINT flags) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    auto mbm = obj_as<BitmapObj>(mask);
    auto cbm = color ? obj_as<BitmapObj>(color) : nullptr;
    if (!dc || !mbm || (color && !cbm)) return false;
    const int w = mbm->surface->width;
    // Without a colour bitmap the mask holds two pictures on top of each other, AND mask above and
    // XOR image below, so the icon has half its height.
    const int h = cbm ? mbm->surface->height : mbm->surface->height / 2;
    if (cx <= 0) cx = w;
    if (cy <= 0) cy = h;
    DrawScope scope(*dc);
    // The mask passes through as plain black and white, whatever the DC's colours.
    const COLORREF text = dc->st.text_color, bk = dc->st.bk_color;
    dc->st.text_color = RGB(0, 0, 0);
    dc->st.bk_color = RGB(255, 255, 255);
    int dx, dy, dw, dh;
    dp_rect(*dc, x, y, cx, cy, dx, dy, dw, dh);
    // A list, so that adding the second access leaves the first in place; they stay open until the
    // function returns.
    std::list<SurfaceAccess> access;
    auto source_of = [&](const BitmapObj& bm) {
        access.emplace_back(*bm.surface);
        BlitSource b;
        const Surface* s = bm.surface.get();
        b.width = s->width;
        b.height = s->height;
        b.row = [s](int yy) { return s->row(yy); };
        if (s->bpp == 1 && !dc->mono()) {
            b.conv = BlitSource::Conv::mono_to_color;
            b.c0 = 0;
            b.c1 = dc->device_pixel(RGB(255, 255, 255));
        } else if (s->bpp != 1 && dc->mono()) {
            b.conv = BlitSource::Conv::color_to_mono_near;
        }
        return b;
    };
    const BlitSource ms = source_of(*mbm);
    const int mode = COLORONCOLOR;
    bool ok = true;
    // The AND pass has to come first: white mask pixels keep the destination and black ones clear
    // it, so the XOR pass then puts the image into the cleared parts.
    if (flags & kIconMask) ok &= blit(*dc, dx, dy, dw, dh, &ms, 0, 0, w, h, SRCAND, mode);
    if (flags & kIconImage) {
        // With no AND pass nothing has been cleared, so the image is copied over the destination
        // instead.
        const DWORD rop = (flags & kIconMask) ? SRCINVERT : SRCCOPY;
        if (cbm) {
            const BlitSource cs = source_of(*cbm);
            ok &= blit(*dc, dx, dy, dw, dh, &cs, 0, 0, w, h, rop, mode);
        } else {
            ok &= blit(*dc, dx, dy, dw, dh, &ms, 0, h, w, h, rop, mode);
        }
    }
    // The DC's own colours go back here; a return added between the change and this point would
    // lose them.
    dc->st.text_color = text;
    dc->st.bk_color = bk;
    return ok;
}

}  // namespace vxwin::gdi
