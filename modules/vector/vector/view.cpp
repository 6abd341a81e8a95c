// The view: the total area fitted into the editor window, scrolling and zoom positions, and the
// frame grown, moved or shrunk to its objects while every object keeps its place on the page.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxwin.h"

namespace vec {

namespace {


// Fits (x, y, w, h) with aspect a into cw x ch pixels, centred.
void fit(int32_t x, int32_t y, uint32_t w, uint32_t h, bool wide, float a, int32_t cw, int32_t ch)
{
    const double A = a;
    // Fitting to the width would need cw / A pixels of height; when that exceeds ch, the height is
    // the tighter side. With cw 800, ch 400 and aspect 1, 800 > 400, so the height decides; with
    // aspect 2 the result is exactly 400 and the width decides.
    const bool to_height = wide ? std::trunc(cw / A) > ch : !(std::trunc(ch * A) > cw);
    if (to_height) {
        // bpix is pixels per unit; a zero extent counts as 1 so that the division stays defined.
        btp.bpix = double(ch) / (h ? h : 1);
        btp.btop = y;
        const double margin = std::trunc((cw - ch * A) / 2);
        // The spare pixels are halved, turned into units and taken off the origin. For cw 800, ch
        // 400, aspect 1 and h 4000, bpix is 0.1 and the margin 200 pixels, so bleft becomes x -
        // 2000.
        btp.bleft = int32_t(x - std::trunc(margin / btp.bpix + 0.5));
    } else {
        btp.bpix = double(cw) / (w ? w : 1);
        btp.bleft = x;
        const double margin = std::trunc((ch - cw / A) / 2);
        btp.btop = int32_t(y - std::trunc(margin / btp.bpix + 0.5));
    }
}

// Maps the edited frame's box through the current btp, so a fit or a change of origin has to come
// first. Right and bottom are the truncated size added to the truncated corner, which keeps the
// pixel size the same while the view scrolls.
RECT frame_pixels()
{
    RECT r;
    r.left = int32_t(std::trunc((double(tmpfrh.xpos) - btp.bleft) * btp.bpix));
    r.top = int32_t(std::trunc((double(tmpfrh.ypos) - btp.btop) * btp.bpix));
    r.right = r.left + int32_t(std::trunc(tmpfrh.width * btp.bpix));
    r.bottom = r.top + int32_t(std::trunc(tmpfrh.height * btp.bpix));
    return r;
}

// A box without height counts as square, which avoids dividing by zero.
float aspect(const CLR& c) { return c.h ? float(double(c.w) / c.h) : 1.0f; }

}  // namespace

int32_t qmul(int64_t v, int64_t m, int64_t d)
{
    // Values beyond 32 bits are held at the nearest limit instead of wrapping, so a far-off
    // coordinate keeps its sign.
    auto c = [](int64_t x) { return int32_t(x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : x); };
    return mca_qmul(c(v), c(m), c(d));
}

namespace {

// A frame's box from its header.
CLR frame_box(const FRH& h) { return CLR{h.xpos, h.ypos, h.width, h.height}; }

// A running box over frames or objects: it starts from the first box taken, compared signed, so
// that boxes left of or above 0 count.
struct Running {
    // While this is false the zeros below are no box; without it, a first box at 100 to 200 would
    // be stretched back to 0.
    bool any = false;
    int64_t l = 0, t = 0, r = 0, b = 0;
    void take(const CLR& c)
    {
        // The far edges are summed in 64 bits, since a signed position plus an unsigned extent can
        // pass the 32-bit range.
        const int64_t cr = int64_t{c.x} + c.w, cb = int64_t{c.y} + c.h;
        l = any ? std::min<int64_t>(l, c.x) : c.x;
        t = any ? std::min<int64_t>(t, c.y) : c.y;
        r = any ? std::max(r, cr) : cr;
        b = any ? std::max(b, cb) : cb;
        any = true;
    }
    // With nothing taken this gives the box 0, 0, 0, 0, so callers that need to tell the
    // difference look at any.
    CLR box() const { return CLR{int32_t(l), int32_t(t), uint32_t(r - l), uint32_t(b - t)}; }
};

// Widens the fitting box cr to hold the box x, y, w, h; 1 when it had to.
int32_t grow_box(int64_t x, int64_t y, int64_t w, int64_t h, CLR* cr)
{
    int changed = 0;
    if (x < cr->x) {
        // The extent has to grow before the origin moves, as the difference uses the old origin. A
        // box at 10 with width 20 taking in x = 4 becomes 4 with width 26, and its right edge
        // stays at 30.
        cr->w += uint32_t(cr->x - x);
        cr->x = int32_t(x);
        changed = 1;
    }
    if (y < cr->y) {
        cr->h += uint32_t(cr->y - y);
        cr->y = int32_t(y);
        changed = 1;
    }
    // This runs after the left edge has settled, so the new width is measured from the final x.
    if (x + w > cr->x + int64_t{cr->w}) {
        cr->w = uint32_t(x + w - cr->x);
        changed = 1;
    }
    if (y + h > cr->y + int64_t{cr->h}) {
        cr->h = uint32_t(y + h - cr->y);
        changed = 1;
    }
    return changed;
}

}  // namespace

void fit_view(int32_t cw, int32_t ch)
{
    // A window without client area, as when minimised, keeps the last view and resolution.
    if (cw <= 0 || ch <= 0)
        return;
    const CLR& t = total_size;
    fit(t.x, t.y, t.w, t.h, frDim >= 1, frDim, cw, ch);
    // Taken while btp still holds the fit of the total area, because the zoomed fit below
    // overwrites it.
    oneToOne = frame_pixels();
    RECT f = oneToOne;
    // Equal boxes mean the view is not zoomed, and the first fit stands.
    if (std::memcmp(&cur_size, &total_size, sizeof(CLR)) != 0) {
        const CLR& c = cur_size;
        const bool wide = c.h ? double(c.w) / c.h >= 1 : true;
        fit(c.x, c.y, c.w, c.h, wide, aspect(c), cw, ch);
        f = frame_pixels();
    }
    int32_t mul = 1, div = 1;
    mca_mget(MEA_BASE, &mul, &div);
    const int32_t k = int32_t(std::trunc(double(div) / mul * 25.4));
    // The units that the window spans at this scale give the resolution below; a span that
    // truncates to 0 is replaced by 1 in the division. Scrolling and zooming in the window code
    // convert through s_frm.dpix and dpiy, so they depend on this having run.
    const int32_t uw = int32_t(std::trunc(cw / btp.bpix)), uh = int32_t(std::trunc(ch / btp.bpix));
    s_frm.dpix = uint32_t(mca_qmul(cw, k, uw ? uw : 1)) * 1000;
    s_frm.dpiy = uint32_t(mca_qmul(ch, k, uh ? uh : 1)) * 1000;
    frRect = f;
}

// Moves one axis of the view to cur_size, 0 for vertical and 1 for horizontal, with the scale left
// alone. frRect is then derived again, so cur_size must be set before the call.
void get_visible_area(int16_t type)
{
    if (type == 0)
        btp.btop = cur_size.y;
    else if (type == 1)
        btp.bleft = cur_size.x;
    frRect = frame_pixels();
}

// A sixteenth of the window, rounded to nearest, then up to a multiple of 8: 600 pixels give 38,
// then 40.
int32_t line_step(int32_t c) { return ((c + 8) / 16 + 7) / 8 * 8; }

// Three quarters of the window, rounded the same way: 600 pixels give 450, then 456.
int32_t page_step(int32_t c) { return ((12 * c + 8) / 16 + 7) / 8 * 8; }

int32_t scroll_pos(int32_t cur, int32_t total, uint32_t curw, uint32_t totalw)
{
    // The distance the view can travel; it is 0 when the view is as large as the total area, and
    // the thumb then stays at the start.
    const int64_t range = int64_t{totalw} - curw;
    if (range == 0)
        return 0;
    // Multiplied in 64 bits before dividing to keep precision: an offset of 250 in a range of 1000
    // gives a quarter of kFull. The clamp holds views lying outside the total area at an end of
    // the bar.
    const int64_t p = (int64_t{cur} - total) * kFull / range;
    return int32_t(std::clamp<int64_t>(p, 0, kFull));
}

// Checks characters, not that a number is present: a minus at the start, digits, and one point or
// comma in total. "-1.5" gives 1 while "1-5" and "1.2.3" give 0; an empty string or a lone "-"
// gives 1 too.
int ValidateValue(const char* str)
{
    int seps = 0;
    for (const char* p = str; *p; ++p) {
        if (*p == '-' && p == str)
            continue;
        if (*p == '.' || *p == ',') {
            if (++seps > 1)
                return 0;
            continue;
        }
        if (*p < '0' || *p > '9')
            return 0;
    }
    return 1;
}

// cr must already hold a box, because it is widened in place and never started afresh here. The
// result is 1 when it changed.
int32_t CheckFrameSize(const VOH* p, CLR* cr)
{
    // Records lie at 2-byte steps in the object block.
    VOH v;
    std::memcpy(&v, p, sizeof v);
    return grow_box(v.xpos, v.ypos, v.width, v.height, cr);
}

int32_t get_allframes(uint16_t sstate)
{
    int32_t hpgh = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hpgh);
    if (r < 0)
        return r;
    std::vector<FRD> list;
    Running box;
    try {
        // idx is the search position that fre_next carries from call to call, and a negative
        // result ends the walk.
        for (int32_t idx = -1;;) {
            FRD d;
            if (fre_next(hpgh, 0x7F7F, int16_t(sstate), &idx, &d) < 0)
                break;
            FRH h;
            // A frame whose header cannot be read is left out of both the list and the box, so
            // s_frm.num counts just the listed entries.
            if (emm_get(d.hfrh, 0, sizeof h, &h) < 0)
                continue;
            list.push_back(d);
            box.take(frame_box(h));
        }
    } catch (const std::bad_alloc&) {
        // The exception stops here and becomes an error code like the other failures.
        return EMM_ENOMEM;
    }
    void* p = nullptr;
    if ((r = emm_alloc(uint32_t(list.size() * sizeof(FRD)), 0, &s_frm.hsfrm, &p)) < 0)
        return r;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!list.empty())
        std::memcpy(p, list.data(), list.size() * sizeof(FRD));
    emm_ewrite(s_frm.hsfrm);
    s_frm.num = int32_t(list.size());
    total_size = box.box();
    return 0;
}

int32_t get_allfrmsize()
{
    Running box;
    for (int32_t i = 0; i < s_frm.num; ++i) {
        FRD d;
        if (emm_get(s_frm.hsfrm, uint32_t(i * sizeof d), sizeof d, &d) < 0)
            continue;
        // The edited frame's header keeps its old box until the editor closes.
        FRH h;
        // Using tmpfrh here is what lets resize refresh the total area right after changing the
        // frame.
        if (d.hfrh == fr.hfrh)
            box.take(frame_box(tmpfrh));
        else if (emm_get(d.hfrh, 0, sizeof h, &h) >= 0)
            box.take(frame_box(h));
    }
    // If no header could be read, the previous total area is kept instead of collapsing to zero.
    if (box.any)
        total_size = box.box();
    return 0;
}

namespace {

// Each top-level record's box in the internal unit, and back in fractions of the new frame.
struct Place {
    // An offset rather than a pointer, as it also serves to find the record's entry in the
    // selection.
    uint32_t off;
    int64_t x, y, w, h;
};

}  // namespace

namespace {

// The working copy of selection entry off in the working block p32dat, or null.
uint8_t* working_of(uint8_t* p32dat, uint32_t off)
{
    if (!p32dat)
        return nullptr;
    uint8_t* w = p32dat;
    for (int32_t i = 0; i < sob.svohsize / 4; ++i) {
        // Working records lie in selection order, so both sequences advance together: the third
        // offset in psvoh belongs to the third working record. svohsize is in bytes, 4 to an
        // entry.
        if (sob.psvoh[i] == off)
            return w;
        uint32_t n;
        std::memcpy(&n, w + offsetof(LVOH, nxtoff), 4);
        w += n;
    }
    return nullptr;
}

// The frame given box cr (fractions of it), every record kept at its document position; the
// selected records' boxes taken from and written to their working copies in p32dat when given.
// Only without working copies is the frame held at the document's 0.
int32_t resize(CLR cr, uint8_t* p32dat)
{
    // f refers to tmpfrh itself, so everything needed from the old frame has to be read before the
    // new box is stored further down.
    const FRH& f = tmpfrh;
    const int64_t dx = int64_t{f.oxpos} - f.xpos, dy = int64_t{f.oypos} - f.ypos;
    const int64_t dw = f.owidth ? int64_t{f.owidth} - f.width : f.width;
    const int64_t dh = f.oheight ? int64_t{f.oheight} - f.height : f.height;
    // Turns fractions of the old frame into document units: a cr.x of a quarter of kFull in a
    // frame 1000 wide lies 250 from its left edge.
    int64_t X = f.xpos + int64_t{qmul(cr.x, f.width, kFull)}, Y = f.ypos + int64_t{qmul(cr.y, f.height, kFull)};
    int64_t W = qmul(cr.w, f.width, kFull), H = qmul(cr.h, f.height, kFull);
    if (!p32dat && X < 0) {
        // X is negative here, so adding it cuts off the part before 0 and leaves the right edge in
        // place: X -30 with W 200 becomes 0 with 170.
        W += X;
        X = 0;
    }
    if (!p32dat && Y < 0) {
        H += Y;
        Y = 0;
    }
    // Refused before anything is stored, so a failed call leaves the frame and its records as they
    // were.
    if (W <= 0 || H <= 0 || X > INT32_MAX || Y > INT32_MAX || X < INT32_MIN || Y < INT32_MIN || W > UINT32_MAX ||
        H > UINT32_MAX)
        return -1;
    // The first pass notes each record's document position while the old frame still defines it;
    // the second pass turns these into fractions of the new frame.
    std::vector<Place> list;
    try {
        for (uint32_t off = 0; obj_kind(obj_at(off)) != VO_END;) {
            VOH v;
            std::memcpy(&v, obj_at(off), sizeof v);
            int64_t x = v.xpos, y = v.ypos, w = v.width, h = v.height;
            if (const uint8_t* l = working_of(p32dat, off)) {
                LVOH lv;
                std::memcpy(&lv, l, sizeof lv);
                x = lv.xpos, y = lv.ypos, w = lv.width, h = lv.height;
            }
            list.push_back(Place{off, f.xpos + int64_t{qmul(x, f.width, kFull)}, f.ypos + int64_t{qmul(y, f.height, kFull)},
                                 qmul(w, f.width, kFull), qmul(h, f.height, kFull)});
            // The step comes from the stored 16-bit record, whose length differs from that of its
            // working copy.
            off += v.nxtoff;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    tmpfrh.xpos = int32_t(X);
    tmpfrh.ypos = int32_t(Y);
    tmpfrh.width = uint32_t(W);
    tmpfrh.height = uint32_t(H);
    tmpfrh.oxpos = int32_t(X + dx);
    tmpfrh.oypos = int32_t(Y + dy);
    tmpfrh.owidth = uint32_t(W + dw);
    tmpfrh.oheight = uint32_t(H + dh);
    // Has to be noted before get_allfrmsize changes total_size; an unzoomed view then follows the
    // new total area, while a zoomed one keeps its box.
    const bool unzoomed = std::memcmp(&cur_size, &total_size, sizeof(CLR)) == 0;
    get_allfrmsize();
    if (unzoomed)
        cur_size = total_size;
    frDim = aspect(total_size);
    for (const Place& p : list) {
        // A record at 500 in a new frame starting at 250 and 500 wide lands at half of kFull.
        const int32_t x = qmul(p.x - X, kFull, W), y = qmul(p.y - Y, kFull, H);
        const int32_t w = qmul(p.w, kFull, W), h = qmul(p.h, kFull, H);
        if (uint8_t* l = working_of(p32dat, p.off)) {
            // The record itself is the caller's to write back.
            const int32_t box[4] = {x, y, w, h};
            // Writes x, y, width and height in one go, relying on these four 32-bit fields lying
            // in this order from xpos on.
            std::memcpy(l + offsetof(LVOH, xpos), box, sizeof box);
            continue;
        }
        VOH v;
        std::memcpy(&v, obj_at(p.off), sizeof v);
        v.xpos = int16_t(x);
        v.ypos = int16_t(y);
        v.width = uint16_t(w);
        v.height = uint16_t(h);
        // Copying stops before ardef, so just the front of the record is rewritten.
        std::memcpy(obj_at(p.off), &v, offsetof(VOH, ardef));
    }
    // The zero arguments are ignored by wpSize, which reads the client area itself and fits the
    // view to the new boxes.
    wpSize(ord._sys.hwnd, 0, 0, 0);
    return 0;
}

}  // namespace

int32_t ResizeFrame(CLR cr)
{
    const int32_t r = resize(cr, nullptr);
    if (r >= 0 && ord._sys.hwnd)
        InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
    return r;
}

// Unlike ResizeFrame this does not repaint, and the selected records change in their working
// copies alone until the caller writes them back.
int32_t ResizeFrameSLONG(int32_t* p32dat, CLR cr) { return resize(cr, reinterpret_cast<uint8_t*>(p32dat)); }

int32_t checkframe_large(const LVOH* p, CLR* cr) { return grow_box(p->xpos, p->ypos, p->width, p->height, cr); }

int32_t ResizeFrameToObjects()
{
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (!pVvg || obj_kind(pVvg) == VO_END) {
        SetCursor(old);
        return 0;
    }
    Running box;
    // Stepping by nxtoff passes over a group together with its members, so the group's own box
    // stands for them.
    for (uint32_t off = 0; obj_kind(obj_at(off)) != VO_END;) {
        VOH v;
        std::memcpy(&v, obj_at(off), sizeof v);
        box.take(CLR{v.xpos, v.ypos, v.width, v.height});
        off += v.nxtoff;
    }
    // The records' boxes are already fractions of the frame, the form resize expects. As the box
    // starts from the first record, the frame can shrink as well as grow.
    stat = ResizeFrame(box.box());
    ob.chimage = 1;
    SetCursor(old);
    return stat;
}

void UpdateORD(HWND hwnd, int32_t w, int32_t h)
{
    // Everything not set below returns to zero at each change of size, so no lasting state can be
    // kept in ord.
    ord = ORD{};
    ord._sys.hwnd = hwnd;
    ord.width = uint32_t(w);
    ord.height = uint32_t(h);
    ord.nplanes = 1;
    ord.esize = 0;
    ord.dpix = ord.dpiy = 96000;
    ord.docplane = -1;
}

// The size arguments are unused, which lets other code refit the view by passing zeros. Without a
// window, or when its client area cannot be read, nothing changes.
void wpSize(HWND hWnd, UINT, int32_t, int32_t)
{
    RECT c{};
    if (!hWnd || !GetClientRect(hWnd, &c))
        return;
    const int32_t cw = c.right - c.left, ch = c.bottom - c.top;
    UpdateORD(hWnd, cw, ch);
    fit_view(cw, ch);
    if (firsttime) {
        curHPos = curVPos = 0;
        firsttime = 0;
    }
    // The range matches the 0 to kFull that scroll_pos returns.
    SetScrollRange(hWnd, SB_HORZ, 0, kFull, FALSE);
    SetScrollRange(hWnd, SB_VERT, 0, kFull, FALSE);
}

}  // namespace vec
