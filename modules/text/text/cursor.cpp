// The text cursor: placed by offset, by a click or by moves over cells, lines and frames of the
// chain; drawn with exclusive or so that drawing twice erases it; blinking on the kernel tick;
// and kept visible by scrolling the window or showing another page.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "mstart.h"
#include "canvas.h"
#include "tables.h"
#include "text.h"
#include "vxk/keycode.h"
#include "vxk/memory.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/window.h"
#include "vxwin/gdi.h"
#include "vxwin/window.h"

namespace {

using ltx::Canvas;
using ltx::px_x;
using ltx::px_y;

// High byte first: 0, 0, 1, 44 gives 300. The shifts are done unsigned, so a set top bit gives a
// negative result without overflowing on the way.
int32_t be32(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

// Takes a new position for the cursor (its counts move with it).
void take(D_CURSOR* pc, D_POS* pnew)
{
    // The cursor owns the counts of its position, so the old ones are released before they are
    // overwritten. pnew is then emptied, leaving one owner for the new ones.
    if (pc->valid)
        llp_delpos(&pc->pos);
    pc->pos = *pnew;
    *pnew = D_POS{};
    pc->over = 0;
    pc->valid = 1;
    // -1 means shown, with the blink timer not started. The snap column isn't touched here;
    // callers that start a new column clear snap_valid themselves.
    pc->blink = -1;
    pc->prvpos = -1;
    llc_koff(pc);
}

// A failed measurement gives 0, the left edge.
int32_t cell_x(const D_POS* pos)
{
    int32_t x = 0;
    llp_xywh(pos, &x, nullptr, nullptr, nullptr, 0);
    return x;
}

}  // namespace

int32_t llc_txtpos(D_TED* pdt, int32_t toff)
{
    D_CURSOR* pc = &pdt->c;
    D_POS old = pc->pos;
    const bool had = pc->valid != 0;
    pc->valid = 0;
    int32_t r = 0;
    // A negative offset asks for the start of the entered frame's text.
    if (toff < 0 && (r = llf_txtse(pdt->f.hfrh, nullptr, &toff, nullptr)) < 0)
        return r;
    D_POS np{};
    // The new position is built before the old one is released. The cursor stays invalid in the
    // meantime, so take won't release the old counts a second time.
    r = llp_crpos(pdt->f.hfrh, &toff, pdt, &np, 0);
    if (had)
        llp_delpos(&old);
    pc->pos = D_POS{};
    if (r < 0)
        return r;
    take(pc, &np);
    pc->snap_valid = 0;
    return 0;
}

// With pnew the cursor goes to that place. Otherwise mode 0 counts from the start, 1 from the
// present place and 2 back from the end, for cells and lines alike. dflag erases the old cursor
// and shows the new one.
int32_t llc_setpos(D_TED* pdt, D_CURSOR* pc, D_POS* pnew, int32_t xoff, int32_t yoff, int16_t xmode, int16_t ymode,
                   int16_t dflag)
{
    if (!pc)
        pc = &pdt->c;
    pc->over = 0;  // a move leaves the overflow for the cell it reaches
    int32_t r = 0;
    if (pnew) {
        D_POS np{};
        // Works on a copy with its own counts, so pnew still belongs to the caller, who releases
        // it.
        llp_copypos(&np, pnew);
        // Drawing again erases, so this has to happen while pc still holds the old position.
        if (dflag)
            llc_draw(nullptr, nullptr, pc);
        take(pc, &np);
        pc->snap_valid = 0;
        return dflag ? llc_vcheck(pdt, 1) : 0;
    }
    if (pc->valid == 0)
        return 0;
    uint32_t nlines = 0, ncells = 0;
    if ((r = llp_nline(pc->pos.f.hloff, &nlines)) < 0 || (r = llp_ncell(pc->pos.l.hcoff, &ncells)) < 0)
        return r;
    const int64_t line = pc->pos.l.num, cell = pc->pos.c.num;
    if (xmode == 1 && ymode == 1 && yoff == 0) {
        pc->snap_valid = 0;
        const int64_t nc = cell + xoff;
        if (nc >= 0 && nc < int64_t(ncells)) {
            // Within the line: only the cell changes.
            if (dflag)
                llc_draw(nullptr, nullptr, pc);
            pc->pos.c.num = uint32_t(nc);
            pc->blink = -1;
            pc->prvpos = -1;
            llc_koff(pc);
            return dflag ? llc_vcheck(pdt, 1) : 0;
        }
        // A step left past the line start goes to the last cell of the line before, however large
        // xoff was; a step past the end goes to the first cell of the next line.
        if (nc < 0) {
            xmode = 2;
            xoff = 0;
            yoff = -1;
        } else {
            xmode = 0;
            xoff = 0;
            yoff = 1;
        }
    }
    int64_t tl = ymode == 0 ? yoff : ymode == 1 ? line + yoff : int64_t(nlines) - 1 - yoff;
    D_POS np{};
    if (tl < 0 || tl >= int64_t(nlines)) {
        D_FRAME nf{};
        r = tl < 0 ? llf_fprev(pdt, &nf) : llf_fnext(pdt, &nf);
        // The chain has no further frame that way, so the cursor stays and no error is returned.
        if (r == LT_EOUTSIDE)
            return 0;
        if (r < 0)
            return r;
        np.f = nf;  // the count taken by building the frame part moves into the position
        uint32_t n = 0;
        llp_nline(nf.hloff, &n);
        // Going up enters the neighbouring frame at its last line, going down at its first,
        // whatever the distance asked for.
        tl = tl < 0 ? int64_t(n) - 1 : 0;
    } else {
        llp_initpos(&np, &pc->pos.f);
    }
    if (tl != line || !same(np.f.hfrh, pc->pos.f.hfrh)) {
        if ((r = llp_setline(&np, uint32_t(tl))) < 0) {
            llp_delpos(&np);
            return r;
        }
    } else {
        np.l = pc->pos.l;
        // The line part is shared with the old position, and both will be released, so the copy
        // needs a count of its own.
        llg_access(np.l.hcoff, 1);
    }
    uint32_t nn = 0;
    llp_ncell(np.l.hcoff, &nn);
    if (xmode == 1) {
        // The column is taken from the cell where the first vertical move began. Later moves aim
        // for it again, so passing through a short line doesn't lose the column.
        if (!pc->snap_valid) {
            pc->snap_x = cell_x(&pc->pos);
            pc->snap_valid = 1;
        }
        llp_fnxcell(pc->snap_x, &np);
    } else {
        pc->snap_valid = 0;
        const int64_t c = xmode == 0 ? xoff : int64_t(nn) - 1 - xoff;
        // Kept within the line; in a line without cells the result is 0.
        np.c.num = uint32_t(std::clamp<int64_t>(c, 0, std::max<int64_t>(int64_t(nn) - 1, 0)));
    }
    // Saved so that the column survives entering another frame below.
    const int16_t keep_snap = pc->snap_valid;
    const int32_t keep_x = pc->snap_x;
    if (dflag)
        llc_draw(nullptr, nullptr, pc);
    take(pc, &np);
    pc->snap_valid = keep_snap;
    pc->snap_x = keep_x;
    if (!dflag)
        return 0;
    if (same(pc->pos.f.hfrh, pdt->f.hfrh))
        return llc_vcheck(pdt, 1);
    // The cursor has left the entered frame, so the frame it reached is entered. llc_vcheck then
    // gets 0 and doesn't draw the cursor itself.
    if ((r = llf_new(pc->pos.f.hmpgh, pc->pos.f.hfrh, pdt, 1, 1)) < 0)
        return r;
    pc->snap_valid = keep_snap;
    pc->snap_x = keep_x;
    return llc_vcheck(pdt, 0);
}

int32_t llc_mclick(D_TED* pdt, int32_t mx, int32_t my)
{
    D_POS np{};
    llp_initpos(&np, &pdt->f);
    int32_t r = llp_xypos(mx, my, &np);
    if (r >= 0)
        r = llc_setpos(pdt, nullptr, &np, 0, 0, 0, 0, 1);
    // llc_setpos made its own copy, so np is released in either case. A click outside the text is
    // ignored, not reported.
    llp_delpos(&np);
    return r == LT_EOUTSIDE ? 0 : r;
}

int32_t llc_move(D_TED* pdt, int32_t toff)
{
    D_CURSOR old = pdt->c;
    // llc_txtpos releases the cursor's own counts, so the saved copy takes extra ones. It can then
    // be put back on failure, or used to erase the old cursor on success.
    llp_copypos(&old.pos, &pdt->c.pos);
    int32_t r = llc_txtpos(pdt, toff);
    if (r < 0) {
        pdt->c = old;
        return r;
    }
    llc_draw(nullptr, nullptr, &old);
    llp_delpos(&old.pos);
    const bool stays = same(pdt->c.pos.f.hfrh, pdt->f.hfrh);
    if (!stays && pdt->c.pos.f.hfrh > 0 && (r = llf_new(pdt->c.pos.f.hmpgh, pdt->c.pos.f.hfrh, pdt, 1, 1)) < 0)
        return r;
    return llc_vcheck(pdt, stays ? 1 : 0);
}

// Called after a text change described by pm. The cursor's text offset is read from its old cell,
// shifted by the change and turned into a new position. cstat is the caller's status and is handed
// back when this work succeeds.
int32_t llc_update(int32_t cstat, D_TED* pdt, const TMD* pm)
{
    D_CURSOR* pc = &pdt->c;
    pc->prvpos = -1;
    if (cstat == LT_ENOLINE) {
        llc_delete(nullptr, nullptr, pc, 0);
        return cstat;
    }
    if (pc->valid == 0)
        return cstat;
    E_CELL c{};
    // The offset must be read before llp_delpos gives up the position it is read from.
    int32_t r = llp_cell(pc->pos.l.hcoff, pc->pos.c.num, &c);
    const int16_t valid = pc->valid;
    const int32_t over = pc->over;
    llp_delpos(&pc->pos);
    pc->valid = 0;
    if (r < 0)
        return r;
    // over holds the offset plus 1, so that 0 can mean none: 501 stands for offset 500, which lies
    // beyond the visible text.
    int32_t toff = over ? over - 1 : c.toff;
    lt_tadjust(&toff, pm);
    D_POS np{};
    if ((r = llp_crpos(pdt->f.hfrh, &toff, pdt, &np, 0)) < 0) {
        // Text pushed beyond the chain's last frame keeps the cursor, at that frame's end.
        if (r != LT_EOUTSIDE)
            return r;
        // LT_EOUTSIDE here means the offset isn't past the chain's end either; the cursor then
        // stays invalid and the caller's status goes back.
        if ((r = llc_overflow(pdt, toff, 0)) < 0)
            return r == LT_EOUTSIDE ? cstat : r;
        pc->valid = valid;
        return cstat;
    }
    take(pc, &np);
    // take sets valid to 1, so the earlier value is put back; a cursor that wasn't positive before
    // doesn't turn visible through an update.
    pc->valid = valid;
    return cstat;
}

// The end is that of the last frame in the list; with no frames the result is LT_EOUTSIDE.
int32_t llc_chainend(D_TED* pdt, int32_t* pend)
{
    std::vector<E_PIPE> pipes;
    int32_t r = ltx::all(pdt->hpiplst, &pipes);
    if (r < 0)
        return r;
    if (pipes.empty())
        return LT_EOUTSIDE;
    return llf_txtse(pipes.back().hfrh, nullptr, nullptr, pend);
}

// Shows the cursor at the chain's end while remembering the true offset in over. llc_update calls
// it with enter 0, which places the cursor without drawing it or entering its frame.
int32_t llc_overflow(D_TED* pdt, int32_t toff, int16_t enter)
{
    int32_t end = 0;
    int32_t r = llc_chainend(pdt, &end);
    if (r < 0)
        return r;
    // Text before the end has a place in some frame, so this isn't an overflow.
    if (toff < end)
        return LT_EOUTSIDE;
    D_POS np{};
    if ((r = llp_crpos(pdt->f.hfrh, &end, pdt, &np, 0)) < 0)
        return r;
    D_CURSOR* pc = &pdt->c;
    if (pc->valid > 0)
        llc_draw(nullptr, nullptr, pc);
    take(pc, &np);
    pc->snap_valid = 0;
    // Set after take, which clears it.
    pc->over = toff + 1;
    if (!enter)
        return 0;
    const bool stays = same(pc->pos.f.hfrh, pdt->f.hfrh);
    if (!stays && pc->pos.f.hfrh > 0 && (r = llf_new(pc->pos.f.hmpgh, pc->pos.f.hfrh, pdt, 1, 1)) < 0)
        return r;
    return llc_vcheck(pdt, stays ? 1 : 0);
}

void llc_draw(ORD* pord, CLR* pclip, D_CURSOR* pc)
{
    // blink 0 means the cursor is erased at the moment. Drawing would bring it back, so callers
    // that want it shown set blink first.
    if (pc->valid <= 0 || pc->blink == 0 || pc->pos.f.hfrh <= 0)
        return;
    llg_defout(&pord, &pclip);
    int32_t fx = 0, fy = 0, x = 0, y = 0, w = 0, h = 0;
    if (llf_xywh(pord, pc->pos.f.hfrh, &fx, &fy, nullptr, nullptr) < 0 || llp_xywh(&pc->pos, &x, &y, &w, &h, 0) < 0)
        return;
    Canvas cv(pord);
    ORD* o = cv.ord();
    if (!ed_mode) {
        const int32_t px = px_x(x) + fx, py = px_y(y) + fy;
        int32_t ph = px_y(h);
        // Text scaled down to no height still gets a cursor one pixel high.
        if (ph == 0)
            ph = 1;
        // One upright with a bar 5 pixels wide at its top and bottom, reaching 2 pixels to each
        // side.
        usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, px, py - 1, px, py + ph - 1);
        usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, px - 2, py - 1, px + 2, py - 1);
        usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, px - 2, py + ph - 1, px + 2, py + ph - 1);
        return;
    }
    // Kerning edit: where the character will stand (dotted) and where it stands unkerned.
    const int32_t px = px_x(x + pc->xoff) + fx, py = px_y(y - pc->yoff) + fy;
    int32_t ph = px_y(h);
    if (ph == 0)
        ph = 1;
    // The width can be negative, so its size is used; the base line then spans the character.
    int32_t g = px_x(std::abs(w)) - 1;
    if (g < 0)
        g = 0;
    usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_DOTTED, px, py - 1, px, py + ph - 1);
    usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_DOTTED, px, py + ph - 1, px + g, py + ph - 1);
    // Taking the kerning off again gives the unkerned place. Screen y grows downwards, so the
    // vertical part is added where the horizontal one is subtracted.
    const int32_t qx = px - px_x(pc->hkern), qy = py + px_y(pc->vkern);
    usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, qx, qy - 1, qx, qy + ph - 1);
    usi_line(o, pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, qx, qy + ph - 1, qx + g, qy + ph - 1);
}

int32_t llc_delete(ORD* pord, CLR* pclip, D_CURSOR* pc, int16_t rflag)
{
    if (pc->valid == 0)
        return 0;
    // Erasing needs the position, so it comes before the release. A cursor blinked off isn't
    // drawn, so nothing appears by mistake.
    if (rflag)
        llc_draw(pord, pclip, pc);
    const int32_t r = llp_delpos(&pc->pos);
    pc->pos = D_POS{};
    pc->valid = 0;
    return r;
}

// blink is -1 while the timer hasn't started, 1 while shown and 0 while erased. With mode set the
// cursor is made visible and held so; with 0 each call advances the timing.
void llc_blink(D_CURSOR* pc, int16_t mode)
{
    if (pc->valid <= 0)
        return;
    if (mode) {
        if (pc->blink == 0) {
            // Set before drawing, because llc_draw does nothing while blink is 0.
            pc->blink = 1;
            llc_draw(nullptr, nullptr, pc);
        }
        pc->blink = -1;
        return;
    }
    const uint32_t now = nkc_timer();
    if (pc->blink == -1) {
        pc->timer = now + LLC_PERIOD;
        pc->blink = 1;
        return;
    }
    // The signed difference still works when the tick counter wraps: a timer 5 below the wrap and
    // a tick of 5 after it give 10, so the time has passed.
    if (int32_t(now - pc->timer) < 0)
        return;
    pc->timer = now + LLC_PERIOD;
    if (pc->blink == 1) {
        // Erased first and marked after, for the same reason in reverse.
        llc_draw(nullptr, nullptr, pc);
        pc->blink = 0;
    } else {
        pc->blink = 1;
        llc_draw(nullptr, nullptr, pc);
    }
}

// Scrolls only as far as the cursor needs. S is 0 when it is in view, 1 to bring it in with a
// margin of an eighth of the window, and -1 to centre a cell taller than the window. iflag draws
// the cursor first.
int32_t llc_vcheck(D_TED* pdt, int16_t iflag)
{
    D_CURSOR* pc = &pdt->c;
    if (pc->valid <= 0 || pc->pos.f.hfrh <= 0)
        return 0;
    int32_t S = 0;
    int16_t in = 0;
    E_PIPE pe{};
    int32_t r = lf_pfind(pdt->hpiplst, pc->pos.f.hfrh, &in, &pe);
    bool page_changed = false;
    // The frame lies on a page that isn't shown, so that page is brought up before the window
    // position is worked out.
    if (r >= 0 && in && !pe.pvis) {
        uint32_t idx = 0;
        if ((r = pgm_gipgh(0, h_doc, pc->pos.f.hmpgh, &idx)) < 0 || (r = lf_newpage(idx, pc->pos.f.hfrh)) < 0)
            return r;
        page_changed = true;
        S = 1;
    }
    int32_t fx = 0, fy = 0, x = 0, y = 0, w = 0, h = 0;
    if ((r = llf_xywh(nullptr, pc->pos.f.hfrh, &fx, &fy, nullptr, nullptr)) < 0 ||
        (r = llp_xywh(&pc->pos, &x, &y, &w, &h, 1)) < 0)
        return r;
    x = px_x(x) + fx;
    y = px_y(y) + fy;
    h = px_y(h);
    if (iflag)
        llc_draw(nullptr, nullptr, pc);
    const int32_t W = int32_t(w_d.wsize.w), H = int32_t(w_d.wsize.h);
    const int32_t dx = x - w_d.wsize.x, dy = y - w_d.wsize.y;
    int32_t hs = 0, vs = 0;
    if (dx < 0) {
        // With a window 800 wide and the cursor 20 left of it, hs is -120, which puts the cursor
        // 100 inside the left edge.
        hs = dx - W / 8;
        S = 1;
    } else if (dx >= W) {
        // At 850 in the same window hs is 150, which puts it at 700, again 100 inside.
        hs = dx + W / 8 - W;
        S = 1;
    }
    if (dy < 0) {
        // Wholly above the window. A cell taller than the window that is still partly in view is
        // left alone, since no scrolling could show all of it.
        if (dy + h <= 0)
            S = h > H ? -1 : 1;
        else if (h <= H)
            S = 1;
        // The margin goes above the cell. If the cell wouldn't fit below that margin, it is set
        // flush with the bottom edge instead.
        if (S > 0)
            vs = H - H / 8 - h < 0 ? dy - H + h : dy - H / 8;
    }
    if (dy + h > H && S >= 0) {
        if (dy >= H)
            S = h > H ? -1 : 1;
        else if (h <= H)
            S = 1;
        if (S > 0) {
            // In a window 600 high, a cell of 20 at 590 gives 85: it moves to 505 and ends 75
            // above the bottom edge.
            vs = dy + h + H / 8 - H;
            // Scrolling by more than dy would push the top of the cell out of the window.
            if (dy < vs)
                vs = dy;
        }
    }
    // Brings the middle of the cell to the middle of the window.
    if (S < 0)
        vs = h / 2 + dy - H / 2;
    if (S == 0)
        return 0;
    // A move along one axis scrolls the existing picture by an even number of pixels and reads the
    // window data back. A move along both, or a new page, shifts the page origin and displays the
    // page afresh.
    if (!page_changed && (hs == 0 || vs == 0)) {
        if ((r = wim_scroll(wh_doc, hs & ~1, vs & ~1, 0)) < 0)
            return r;
        r = wim_get(wh_doc, &w_d);
    } else {
        w_d.page.x -= hs;
        w_d.page.y -= vs;
        if ((r = wim_set(wh_doc, &w_d)) >= 0)
            r = pgm_display(h_doc, 1, 0);
    }
    update_par();
    return r < 0 ? r : 0;
}

// Looks at the codes between the cell before the cursor and the cursor's own cell. If there are
// several kerning codes, the last one counts. Without one, both values are 0 and *ptoff is -1.
int32_t llc_findkern(const D_CURSOR* pc, int32_t* phkern, int32_t* pvkern, int32_t* ptoff, uint32_t* pbase)
{
    *phkern = *pvkern = 0;
    *ptoff = -1;
    E_CELL c{};
    int32_t r = llp_cell(pc->pos.l.hcoff, pc->pos.c.num, &c);
    if (r < 0)
        return r;
    int32_t from = 0;
    if (pc->pos.c.num > 0) {
        E_CELL p{};
        if ((r = llp_cell(pc->pos.l.hcoff, pc->pos.c.num - 1, &p)) < 0)
            return r;
        from = p.toff;
    } else {
        LDS lds{};
        LDSD d{};
        if ((r = emm_get(pc->pos.f.hlds, 0, sizeof lds, &lds)) < 0 || (r = llp_ldsd(pc->pos.f.hlds, pc->pos.l.off, &d)) < 0)
            return r;
        // The first cell of a line has no cell before it, so the search begins at the line's start
        // in the text.
        from = lds.txtstart + d.tindex;
    }
    const ltx::TextLock t(pc->pos.f.htxt);
    if (t.status() < 0)
        return t.status();
    const uint8_t* pt = t.data();
    const uint32_t size = t.size();
    // The start of the text within its object, which fnc_imankern adds when it overwrites the
    // values in place.
    if (pbase)
        *pbase = t.offset();
    const uint32_t to = uint32_t(std::clamp<int64_t>(c.toff, 0, size));
    for (uint32_t at = uint32_t(std::clamp<int64_t>(from, 0, size)); at < to;) {
        // The values are read only if the whole code lies within the text.
        if (pt[at] == CC_MANKERN && at + sizeof(CCS_MANKERN) <= size) {
            *ptoff = int32_t(at);
            *phkern = be32(pt + at + offsetof(CCS_MANKERN, hkern));
            *pvkern = be32(pt + at + offsetof(CCS_MANKERN, vkern));
        }
        // Codes are stepped over whole, so a data byte inside one isn't mistaken for a kerning
        // code. At least 1 keeps the loop moving.
        at += pt[at] < 32 ? uint32_t(std::max(txt_fskip(pt + at), 1)) : 1;
    }
    return 0;
}

int32_t llc_koff(D_CURSOR* pc)
{
    // The offsets matter only in the kerning edit, where llc_draw uses them; outside it the stored
    // values are left as they are.
    if (pc->valid == 0 || !ed_mode)
        return 0;
    pc->xoff = pc->yoff = 0;
    int32_t toff = 0;
    return llc_findkern(pc, &pc->hkern, &pc->vkern, &toff, nullptr);
}
