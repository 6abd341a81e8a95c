// The curve control: a 256 x 256 plot of one transfer curve, edited free-hand, by four Bezier
// points or as a gamma curve, with neutral, invert, brightness and contrast operations.
//
// Each control keeps its own working table, so that two controls never edit each other's curve.

#include "vxk/curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interact/wndkit.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

using vxk_wnd::Locked;

namespace {

// The same index must go to attach_block, window_block and free_block, or the handlers lose the
// control's state.
constexpr int kStateWord = 0;
// Bezier point freedom: 1 vertical, 2 horizontal; the end points move only vertically.
constexpr int dwAllow[4] = {1, 3, 3, 1};

// One control's state. The curve exists in up to three forms: the points in cepb.Curve for Bezier
// mode, fval for the other modes, and the bytes in cepb.Absolute. Edits go to the points or to
// fval; Absolute catches up when CEM_GET asks for the block or when Bezier mode changes to
// free-hand.
struct CurveState {
    CEPB cepb;         // the parent's block, once set
    int32_t has;       // a block was set
    // Values may carry fractions and leave 0 to 255: 200 brightened by 100 is kept as 300 and
    // shown as 255, and darkening by 100 brings back 200.
    float fval[256];   // the editable table of the free-hand and gamma modes
    int32_t nentry;    // entries in use: 256 for a curve, 2 for a threshold
    int32_t prevx;     // the last drag position
    int32_t prevy;
    int32_t point;     // the Bezier point being dragged, -1 none
};

int clamp255(int v) { return std::clamp(v, 0, 255); }

// A table value as shown and returned.
int shown(float v) { return v < 0 ? 0 : v >= 255 ? 255 : int(v + 0.5f); }

// (a + b / 2) / b with halves away from zero.
int div_round(int a, int b) { return (a >= 0 ? a + b / 2 : a - b / 2) / b; }

// Halves go away from zero, so -2.5 gives -3 and 2.5 gives 3.
int round_away(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

uint8_t& px(CEPB& c, int k) { return c.Curve[k][0]; }
uint8_t& py(CEPB& c, int k) { return c.Curve[k][1]; }

// Copies the first nentry entries, so the entry count has to be set before a table is loaded.
void table_to_floats(CurveState& s)
{
    for (int i = 0; i < s.nentry; ++i)
        s.fval[i] = s.cepb.Absolute[i];
}

// Rounds and clamps into the bytes but leaves fval as it is, so reading the curve repeatedly costs
// no precision.
void floats_to_table(CurveState& s)
{
    for (int i = 0; i < s.nentry; ++i)
        s.cepb.Absolute[i] = uint8_t(shown(s.fval[i]));
}

// Samples the Bezier at t = k / 256 and joins the samples by straight pieces.
void bezier_to_table(CEPB& c)
{
    int p[4][2];
    for (int k = 0; k < 4; ++k)
        p[k][0] = c.Curve[k][0], p[k][1] = c.Curve[k][1];
    // Coefficients of a*t^3 + b*t^2 + d*t + p0 for each axis. For the inputs 0, 64, 195, 255 they
    // are a = -138, b = 201 and d = 192, which add up to 255 at t = 1.
    double a[2], b[2], d[2];
    for (int j = 0; j < 2; ++j) {
        a[j] = p[3][j] - 3 * p[2][j] + 3 * p[1][j] - p[0][j];
        b[j] = 3 * p[2][j] - 6 * p[1][j] + 3 * p[0][j];
        d[j] = 3 * (p[1][j] - p[0][j]);
    }
    // The joining loop writes from lx + 1 onwards, so entry 0 has to be set here.
    c.Absolute[0] = uint8_t(p[0][1]);
    int lx = 0, ly = p[0][1];
    for (int k = 1; k < 256; ++k) {
        const double t = k / 256.0;
        const int x = int(std::trunc(((a[0] * t + b[0]) * t + d[0]) * t + p[0][0] + 0.5));
        const int y = int(std::trunc(((a[1] * t + b[1]) * t + d[1]) * t + p[0][1] + 0.5));
        // Fills the columns after the last sample up to this one. From (10, 20) to (12, 25), entry
        // 11 becomes 23 and entry 12 becomes 25. When x has not advanced the loop does not run,
        // which also avoids dividing by zero; where the curve turns back, later samples overwrite
        // earlier ones.
        for (int j = 1; j <= x - lx && lx + j <= 255; ++j)
            c.Absolute[lx + j] = uint8_t(clamp255(ly + div_round((y - ly) * j, x - lx)));
        lx = x;
        ly = y;
    }
    // t stops at 255/256, so the last sample can fall short of column 255.
    c.Absolute[255] = uint8_t(p[3][1]);
}

// Computes 255 * (i / 255)^g, so with g = 2 entry 128 is about 64.25. Entry 0 is set apart because
// pow(0, 0) is 1 and would put it at 255.
void gamma_floats(CurveState& s, double g)
{
    if (s.nentry > 0)
        s.fval[0] = 0;
    for (int i = 1; i < s.nentry; ++i)
        s.fval[i] = float(255 * std::pow(i / 255.0, g));
}

// The operations of CEM_NEUTRAL .. CEM_CONTRAST on a control with a block.
LRESULT operate(CurveState& s, UINT msg, WPARAM wp, LPARAM lp)
{
    CEPB& c = s.cepb;
    const uint32_t mode = c.ulMode;
    const int n = s.nentry;
    // In gamma mode the curve has to stay what Gamma describes, so these edits are refused; the
    // caller passes -2 on without a redraw.
    if (mode == CE_GAMMA && (msg == CEM_INVERT || msg == CEM_BRIGHTNESS || msg == CEM_CONTRAST))
        return -2;
    switch (msg) {
    case CEM_NEUTRAL:
        if (mode == CE_BEZIER) {
            // Input equals output at all four points, which makes the curve the straight diagonal.
            const uint8_t neutral[4] = {0, 64, 195, 255};
            for (int k = 0; k < 4; ++k)
                px(c, k) = py(c, k) = neutral[k];
            break;
        }
        for (int i = 0; i < n; ++i)
            s.fval[i] = float(i);
        // The table i just written is the gamma curve for exponent 1, so Gamma has to say the
        // same.
        if (mode == CE_GAMMA)
            c.Gamma = 1.0f;
        else if (n == 2)
            s.fval[1] = 255;
        break;
    case CEM_INVERT:
        if (mode == CE_BEZIER)
            for (int k = 0; k < 4; ++k)
                py(c, k) = uint8_t(255 - py(c, k));
        else
            for (int i = 0; i < n; ++i)
                s.fval[i] = 255 - s.fval[i];
        break;
    case CEM_BRIGHTNESS: {
        // lp is a signed 16.16 fixed-point number: 0x18000 is 1.5. The byte-sized Bezier points
        // take the whole part, 1, and are clamped at once; the float table takes all of 1.5.
        const double d = double(int32_t(lp)) / 65536;
        if (mode == CE_BEZIER)
            for (int k = 0; k < 4; ++k)
                py(c, k) = uint8_t(clamp255(py(c, k) + int(std::trunc(d))));
        else
            for (int i = 0; i < n; ++i)
                s.fval[i] += float(d);
        break;
    }
    case CEM_CONTRAST: {
        // Contrast turns the curve about the middle of the table; without a table there is none.
        const int h = n / 2;
        if (h == 0)
            break;
        // The change grows with the distance from the middle. With 256 entries and f = 64, entry 0
        // loses 64, entry 128 stays and entry 192 gains 32.
        const double f = double(int32_t(lp)) / 65536;
        if (mode == CE_BEZIER)
            for (int k = 0; k < 4; ++k)
                py(c, k) = uint8_t(clamp255(py(c, k) + round_away((px(c, k) - h) * f / h)));
        else
            for (int i = 0; i < n; ++i)
                s.fval[i] += float((i - h) * f / h);
        break;
    }
    case CEM_GAMMA: {
        // wp is unsigned 16.16. The mode stays as it is, so a free-hand control receives the gamma
        // curve as a table that can still be edited.
        const double g = double(uint32_t(wp)) / 65536;
        gamma_floats(s, g);
        c.Gamma = float(g);
        break;
    }
    case CEM_MODE: {
        const uint32_t m = uint32_t(wp);
        if (m > CE_GAMMA || m == mode)
            break;
        // Leaving Bezier for free-hand samples the curve into the table, so drawing continues from
        // the same shape. Entering gamma mode overwrites the table, while entering Bezier mode
        // shows the points as last stored and does not fit them to the table.
        if (m == CE_FREEHAND && mode == CE_BEZIER) {
            bezier_to_table(c);
            table_to_floats(s);
        } else if (m == CE_GAMMA) {
            gamma_floats(s, c.Gamma);
        }
        c.ulMode = m;
        break;
    }
    }
    return 0;
}

// ---- the window ----

POINT origin(HWND h)
{
    // Centres the plot; the offsets go negative when the client area is under 256 pixels. Painting
    // and mouse handling both rely on this, so they agree on where the curve is.
    RECT r;
    GetClientRect(h, &r);
    return {(r.right - 256) / 2, (r.bottom - 256) / 2};
}

// Client y grows downwards, so output 0 lies on the bottom row and 255 on the top one. curve_value
// is the inverse and clamps, so a drag beyond the plot sticks to its edge.
POINT plot_point(POINT o, int in, int out) { return {o.x + in, o.y + 255 - out}; }

// The input and the output under a client point.
POINT curve_value(HWND h, POINT p)
{
    const POINT o = origin(h);
    return {clamp255(p.x - o.x), clamp255(o.y + 255 - p.y)};
}

// Finds the Bezier point within 3 pixels each way, matching the circles paint draws. Where points
// overlap the lowest index wins; -1 means none.
int point_at(HWND h, CEPB& c, POINT p)
{
    const POINT o = origin(h);
    for (int k = 0; k < 4; ++k) {
        const POINT q = plot_point(o, px(c, k), py(c, k));
        if (std::abs(p.x - q.x) <= 3 && std::abs(p.y - q.y) <= 3)
            return k;
    }
    return -1;
}

void paint(HWND h, HDC hdc)
{
    RECT cr;
    GetClientRect(h, &cr);
    // The parent chooses the background as it would for a static control. The brush remains the
    // parent's and is not deleted here.
    HBRUSH bg = reinterpret_cast<HBRUSH>(
        SendMessageA(GetParent(h), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(h)));
    FillRect(hdc, &cr, bg ? bg : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    const POINT o = origin(h);
    HPEN grey = CreatePen(PS_SOLID, 1, vxk_wnd::kLightGrey);
    HPEN dots = CreatePen(PS_DOT, 1, vxk_wnd::kLightGrey);
    HGDIOBJ oldpen = SelectObject(hdc, grey);
    HGDIOBJ oldbrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    Rectangle(hdc, o.x, o.y, o.x + 256, o.y + 256);
    SelectObject(hdc, dots);
    SetBkMode(hdc, TRANSPARENT);  // the parent's colours for statics may have set a grey background
    for (int k = 1; k < 8; ++k) {
        vxk_wnd::line(hdc, o.x + 32 * k, o.y + 1, o.x + 32 * k, o.y + 255);
        vxk_wnd::line(hdc, o.x + 1, o.y + 32 * k, o.x + 255, o.y + 32 * k);
    }
    // A pen must be out of the device context before it is deleted.
    SelectObject(hdc, oldpen);
    DeleteObject(grey);
    DeleteObject(dots);

    Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord));
    if (s && s->has) {
        CEPB& c = s->cepb;
        HPEN pen = CreatePen(PS_SOLID, 1, c.cref);
        oldpen = SelectObject(hdc, pen);
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        const int oldrop = SetROP2(hdc, R2_NOTXORPEN);  // drawn twice, the curve goes again
        if (c.ulMode == CE_BEZIER) {
            POINT pts[4];
            for (int k = 0; k < 4; ++k) {
                pts[k] = plot_point(o, px(c, k), py(c, k));
                // Ellipse excludes its right and bottom edges, so -3 and +4 give a circle 7 pixels
                // wide centred on the point.
                Ellipse(hdc, pts[k].x - 3, pts[k].y - 3, pts[k].x + 4, pts[k].y + 4);
            }
            PolyBezier(hdc, pts, 4);
        } else if (s->nentry == 2) {
            // A threshold is drawn as a step at input 128, the same split the mouse uses to choose
            // an entry.
            const int lo = shown(s->fval[0]), hi = shown(s->fval[1]);
            const POINT pts[4] = {plot_point(o, 0, lo), plot_point(o, 128, lo), plot_point(o, 128, hi),
                                  plot_point(o, 255, hi)};
            Polyline(hdc, pts, 4);
        } else {
            POINT pts[256];
            for (int i = 0; i < 256; ++i)
                pts[i] = plot_point(o, i, shown(s->fval[i]));
            Polyline(hdc, pts, 256);
        }
        SetROP2(hdc, oldrop);
        SelectObject(hdc, oldpen);
        DeleteObject(pen);
    }
    SelectObject(hdc, oldbrush);
}

// Redraws at once, while the mouse drags; from input lo to hi, or all of it.
void redraw(HWND h, int lo = 0, int hi = 255)
{
    const POINT o = origin(h);
    // Reaches one column past each end, because the line pieces to the neighbouring entries move
    // too. For lo 10 and hi 12 it covers columns 9 to 13, as the right edge is exclusive.
    const RECT r{o.x + lo - 1, o.y - 4, o.x + hi + 2, o.y + 260};
    InvalidateRect(h, lo == 0 && hi == 255 ? nullptr : &r, TRUE);
    UpdateWindow(h);
}

// Sent, not posted, so the parent has handled the notice before the mouse code goes on. lp carries
// the notice's data, not the control's handle.
void notify(HWND h, WORD code, LPARAM lp)
{
    SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetWindowLongA(h, GWL_ID), code), lp);
}

void mouse(HWND h, UINT msg, LPARAM lp)
{
    Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord));
    if (!s || !s->has)
        return;
    CEPB& c = s->cepb;
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    const POINT v = curve_value(h, p);
    const bool captured = GetCapture() == h;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (c.ulMode == CE_FREEHAND) {
            // Pressing just records the start; the table changes with the first move.
            s->prevx = v.x;
            s->prevy = v.y;
            SetCapture(h);
        } else if (c.ulMode == CE_BEZIER) {
            // Capture is taken when a point was hit, so a press elsewhere starts no drag.
            s->point = point_at(h, c, p);
            if (s->point >= 0)
                SetCapture(h);
        } else {
            MessageBeep(0);
        }
        break;
    case WM_MOUSEMOVE:
        // Sent on each move, dragging or not, with the input in the low word and the output in the
        // high word.
        notify(h, CEN_POSITION, MAKELPARAM(v.x, v.y));
        if (!captured) {
            HCURSOR cur = nullptr;
            if (c.ulMode == CE_FREEHAND)
                cur = LoadCursorA(nullptr, IDC_CROSS);
            else if (c.ulMode == CE_BEZIER && point_at(h, c, p) >= 0)
                cur = LoadCursorA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDCUR_SELECT));
            SetCursor(cur ? cur : LoadCursorA(nullptr, IDC_ARROW));
        } else if (c.ulMode == CE_FREEHAND && s->nentry == 2) {
            s->fval[v.x >= 128 ? 1 : 0] = float(v.y);
            redraw(h);
        } else if (c.ulMode == CE_FREEHAND) {
            // With Shift the line stays level at the first output.
            const int out = GetKeyState(VK_SHIFT) < 0 ? s->prevy : v.y;
            // Mouse moves can skip columns, so every entry from the last position to this one is
            // set. Going from 10 to 14 at output 80 writes 80 into entries 10 to 14.
            const int lo = std::min<int>(s->prevx, v.x), hi = std::max<int>(s->prevx, v.x);
            for (int i = lo; i <= hi; ++i)
                s->fval[i] = float(out);
            s->prevx = v.x;
            s->prevy = out;
            redraw(h, lo, hi);
        } else if (c.ulMode == CE_BEZIER && s->point >= 0) {
            // The end points lack the horizontal bit and so keep their input.
            if (dwAllow[s->point] & 2)
                px(c, s->point) = uint8_t(v.x);
            if (dwAllow[s->point] & 1)
                py(c, s->point) = uint8_t(v.y);
            redraw(h);
        }
        break;
    case WM_LBUTTONUP:
        // A release without a drag sends no CEN_DRAGEND. The drag is over before the parent hears
        // of it.
        if (captured) {
            s->point = -1;
            ReleaseCapture();
            notify(h, CEN_DRAGEND, 0);
        }
        break;
    }
}

LRESULT CALLBACK curve_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        // Returning -1 from WM_CREATE makes the window's creation fail.
        if (!vxk_wnd::attach_block(h, kStateWord, sizeof(CurveState)))
            return -1;
        // 0 would name the first Bezier point, so no drag has to be marked as -1.
        if (Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord)); s)
            s->point = -1;
        return 0;
    case WM_DESTROY:
        vxk_wnd::free_block(h, kStateWord);
        return 0;
    case WM_PAINT:
        vxk_wnd::paint_window(h, paint);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        mouse(h, msg, lp);
        return 0;
    case CEM_ENTRIES: {
        // The working table has 256 entries: no more are used.
        Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord));
        if (!s)
            return -1;
        // wp is unsigned, so a negative count also ends up as 256. The table is not reloaded here.
        s->nentry = int32_t(std::min<WPARAM>(wp, 256));
        return 0;
    }
    case CEM_SET: {
        Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord));
        if (!s || !lp)
            return -1;
        // The whole block is copied, so the parent's buffer is not needed after the call.
        std::memcpy(&s->cepb, reinterpret_cast<const CEPB*>(lp), sizeof(CEPB));
        s->has = 1;
        table_to_floats(*s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case CEM_GET: {
        Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord));
        if (!s || !lp)
            return -1;
        // Before any CEM_SET this answers 0 and leaves the caller's buffer untouched.
        if (!s->has)
            return 0;
        // Absolute may be behind the edits, so it is rebuilt from the form the mode uses before
        // the block is copied out.
        if (s->cepb.ulMode == CE_BEZIER)
            bezier_to_table(s->cepb);
        else
            floats_to_table(*s);
        std::memcpy(reinterpret_cast<CEPB*>(lp), &s->cepb, sizeof(CEPB));
        return 0;
    }
    case CEM_NEUTRAL:
    case CEM_INVERT:
    case CEM_MODE:
    case CEM_GAMMA:
    case CEM_BRIGHTNESS:
    case CEM_CONTRAST: {
        Locked<CurveState> s(vxk_wnd::window_block(h, kStateWord));
        if (!s)
            return -1;
        if (!s->has)
            return 0;
        const LRESULT r = operate(*s, msg, wp, lp);
        if (r == 0)
            InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

BOOL register_curved(HINSTANCE hinstCurrent)
{
    // The plot is centred, so any size change must repaint the whole window, hence the two redraw
    // styles.
    return vxk_wnd::register_class(hinstCurrent, "NRV/CURVE", CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, curve_proc, 4,
                                   static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), false);
}
