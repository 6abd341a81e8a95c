// The marked block: started and extended with the mouse, chosen by double, triple and quadruple
// clicks, by Select All or from the cursor, kept right after changes, and drawn by inverting the
// marked text (with exclusive or, so that drawing it twice takes it away).

#include <algorithm>
#include <climits>
#include <vector>

#include "canvas.h"
#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/memory.h"
#include "vxk/pdm.h"
#include "vxk/records.h"

// Holds the marked block as two positions in pdt->b, whose line and cell lists are counted
// references that must be given back, and works on them through their text offsets. A drag runs
// from llb_start through llb_create to llb_moveend, with llb_setfrm switching the frame under the
// mouse; clicks and commands work out a range of offsets and hand it to llb_set. As drawing
// inverts, screen and block have to change together: a block is drawn once more before it is
// dropped, and a moved end inverts just the difference. llb_update rebuilds the positions after a
// text change and draws nothing.
const uint8_t word_ends[7] = {CC_PARA, CC_PIPE, CC_SEOL, CC_HEOL, CC_VPARA, ' ', 0};
// The final 0 ends the list for is_end. A space is no separator here, so a search with this list
// runs over whole paragraphs.
const uint8_t para_ends[3] = {CC_PARA, CC_VPARA, 0};

namespace {

using ltx::px_x;
using ltx::px_y;

bool is_end(uint8_t c, const uint8_t* ends)
{
    for (; *ends; ++ends)
        if (*ends == c)
            return true;
    return false;
}

void invert(ORD* o, CLR* clip, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Callers may pass boxes that came out empty or negative, such as the rest below a line that
    // reaches the frame's bottom.
    if (w > 0 && h > 0)
        usi_box(o, clip, 6, 1, 10000, x, y, w, h);
}

// A frame's own part with its line table (the edited frame's shared one when it is that frame).
class FramePart {
public:
    // The edited frame's lines are shared through llp_initpos, another frame's are built anew.
    // Either way p_ owns what the destructor releases, which is why copying is ruled out. Check
    // status() before using frame().
    FramePart(const D_TED* pdt, int32_t hfrh)
    {
        if (same(hfrh, pdt->f.hfrh)) {
            llp_initpos(&p_, &pdt->f);
            r_ = 0;
        } else {
            r_ = llp_crdframe(0, hfrh, &p_.f, nullptr, 1);
        }
    }
    ~FramePart() { llp_delpos(&p_); }
    FramePart(const FramePart&) = delete;
    FramePart& operator=(const FramePart&) = delete;
    int32_t status() const { return r_; }
    const D_FRAME* frame() const { return &p_.f; }

private:
    D_POS p_{};
    int32_t r_ = -1;
};

}  // namespace

// Takes the offset from the cell the position stands on; *ptoff is left alone on failure.
int32_t llp_toff(const D_POS* pos, int32_t* ptoff)
{
    E_CELL c{};
    const int32_t r = llp_cell(pos->l.hcoff, pos->c.num, &c);
    if (r >= 0)
        *ptoff = c.toff;
    return r;
}

namespace {

// Whether the line record at off begins its placement with the drop-capital command.
bool has_dropcap(int32_t hlds, uint32_t off)
{
    LDSD d{};
    int32_t w[2] = {};
    // The offset is checked first, so that the two words are read only where the record has room
    // for them. A failed read counts as no drop capital.
    return llp_ldsd(hlds, off, &d) >= 0 && d.offset >= sizeof(LDSD) + sizeof w &&
           emm_get(hlds, off + uint32_t(sizeof(LDSD)), sizeof w, w) >= 0 && w[0] == 0 && w[1] == 4;
}

// The cells of one line whose offsets lie in from..to, as runs of equal height (a drop-capital
// line cell by cell), each from its first cell's x to the next cell's x.
void dr_bline(ORD* o, CLR* clip, const D_FRAME* pf, const E_LINE& line, int32_t fx, int32_t fy, int32_t from,
              int32_t to)
{
    int32_t hc = 0;
    if (llp_crecell(pf, line.off, &hc) < 0)
        return;
    std::vector<E_CELL> cells;
    ltx::all(hc, &cells);
    // The vector has its own copy by now, so the cell list can go before anything is drawn.
    llg_access(hc, -1);
    const bool single = has_dropcap(pf->hlds, line.off);
    const int64_t right = int64_t(line.size.x) + line.size.w;
    // Half open: a cell starting at `to` is no longer marked.
    auto in = [&](size_t i) { return cells[i].toff >= from && cells[i].toff < to; };
    // The first cell counts from the line's left edge, whatever its own x.
    auto x_of = [&](size_t i) { return i == 0 ? int64_t(line.size.x) : int64_t(cells[i].x); };
    for (size_t i = 0; i < cells.size();) {
        if (!in(i)) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // A change of height or vertical place ends the run, as one box could not fit both parts.
        while (!single && j < cells.size() && in(j) && cells[j].h == cells[i].h && cells[j].y == cells[i].y)
            ++j;
        const int64_t x1 = x_of(i), x2 = j < cells.size() ? int64_t(cells[j].x) : right;
        const int32_t y1 = line.size.y + cells[i].y;
        // Both edges are converted to pixels and then subtracted, so neighbouring runs share an
        // edge exactly. Rounding the widths instead could make boxes overlap, and an overlap
        // inverted twice would look unmarked.
        const int32_t px1 = fx + px_x(int32_t(x1)), px2 = fx + px_x(int32_t(x2));
        const int32_t py1 = fy + px_y(y1), py2 = fy + px_y(y1 + cells[i].h);
        invert(o, clip, px1, py1, px2 - px1, py2 - py1);
        i = j;
    }
}

// The part of a frame's text from `from` to `to` line by line, and the area below its last line
// when the block goes on beyond the frame.
void dr_bfrag(ORD* o, CLR* clip, const D_FRAME* pf, int32_t fx, int32_t fy, int32_t fh, int32_t from, int32_t to,
              bool beyond)
{
    std::vector<E_LINE> lines;
    if (ltx::all(pf->hloff, &lines) < 0 || lines.empty())
        return;
    LDS lds{};
    if (emm_get(pf->hlds, 0, sizeof lds, &lds) < 0)
        return;
    for (size_t i = 0; i < lines.size(); ++i) {
        LDSD d{};
        if (llp_ldsd(pf->hlds, lines[i].off, &d) < 0)
            continue;
        const int64_t first = int64_t(lds.txtstart) + d.tindex;
        int64_t next = int64_t(lds.txtstart) + lds.txtsize;
        // The line ends where the next one begins, the last line at the end of the frame's text. d
        // is reused here, which is why `first` was taken before.
        if (i + 1 < lines.size() && llp_ldsd(pf->hlds, lines[i + 1].off, &d) >= 0)
            next = int64_t(lds.txtstart) + d.tindex;
        // The sums are 64 bits wide, as from and to may be INT32_MIN and INT32_MAX for an open
        // side.
        if (next < from || first >= to)
            continue;
        dr_bline(o, clip, pf, lines[i], fx, fy, from, to);
    }
    if (beyond) {
        const E_LINE& last = lines.back();
        const int32_t y = fy + px_y(last.size.y + int32_t(last.size.h));
        int32_t w = 0;
        llf_xywh(o, pf->hfrh, nullptr, nullptr, &w, nullptr);
        // The full width down to the frame's bottom: with fy 100, fh 200 and the last line ending
        // at 250, the box is 50 high.
        invert(o, clip, fx, y, w, fy + fh - y);
    }
}

// Inverts the text between two positions of the chain.
void draw_between(ORD* pord, CLR* pclip, const D_TED* pdt, const D_POS* a, const D_POS* b)
{
    int32_t ta = 0, tb = 0;
    if (llp_toff(a, &ta) < 0 || llp_toff(b, &tb) < 0 || ta == tb)
        return;
    // Callers may give the positions in either order, as a drag can run backwards; from here on a
    // is the earlier one.
    if (ta > tb) {
        std::swap(a, b);
        std::swap(ta, tb);
    }
    std::vector<E_PIPE> pipes;
    if (ltx::all(pdt->hpiplst, &pipes) < 0 || pipes.empty())
        return;
    auto index = [&pipes](int32_t hfrh) {
        for (size_t i = 0; i < pipes.size(); ++i)
            if (same(pipes[i].hfrh, hfrh))
                return int64_t(i);
        return int64_t(-1);
    };
    const int64_t ilo = a->f.hfrh == -1 ? int64_t(pipes.size()) - 1 : index(a->f.hfrh);
    int64_t ihi = b->f.hfrh == -1 ? -1 : index(b->f.hfrh);
    // A later position that lies in no frame of the chain marks everything to the end of the last
    // frame.
    const bool after = ihi < 0;
    if (ilo < 0)
        return;
    if (ihi < 0)
        ihi = int64_t(pipes.size()) - 1;
    // Callers without an output of their own pass null for both, so this has to come before the
    // canvas is made.
    llg_defout(&pord, &pclip);
    ltx::Canvas cv(pord);
    ORD* o = cv.ord();
    for (int64_t i = ilo; i <= ihi; ++i) {
        const E_PIPE& e = pipes[size_t(i)];
        if (!e.pvis || e.anchored)
            continue;
        int32_t fx = 0, fy = 0, fw = 0, fh = 0;
        if (llf_xywh(o, e.hfrh, &fx, &fy, &fw, &fh) < 0)
            continue;
        // A block from frame 0 to frame 2 inverts frame 1 as one box, without building its lines.
        // Frame 0 is drawn from ta on with the area below its text, frame 2 up to tb.
        if (i > ilo && i < ihi) {
            invert(o, pclip, fx, fy, fw, fh);
            continue;
        }
        FramePart part(pdt, e.hfrh);
        if (part.status() < 0)
            continue;
        const int32_t from = i == ilo && a->f.hfrh != -1 ? ta : INT32_MIN;
        const int32_t to = i == ihi && !after ? tb : INT32_MAX;
        dr_bfrag(o, pclip, part.frame(), fx, fy, fh, from, to, i < ihi || after);
    }
}

// The position of a frame point of frame pf; -800 when the frame has no line there.
int32_t hit(const D_FRAME* pf, int32_t x, int32_t y, D_POS* pos)
{
    // On success pos holds references that the caller must release; after a failure they are
    // already given back.
    llp_initpos(pos, pf);
    const int32_t r = llp_xypos(x, y, pos);
    if (r < 0)
        llp_delpos(pos);
    return r;
}

// Makes dst share src's line list. The old reference goes first; src holds one of its own, so the
// list survives even when both already shared it.
void take_frame(D_FRAME* dst, const D_FRAME* src)
{
    if (dst->hloff)
        llg_access(dst->hloff, -1);
    *dst = *src;
    if (dst->hloff)
        llg_access(dst->hloff, 1);
}

int32_t both_toffs(const D_BLOCK* pb, int32_t* ps, int32_t* pe)
{
    const int32_t r = llp_toff(&pb->start, ps);
    return r < 0 ? r : llp_toff(&pb->end, pe);
}

// Searches the block's text for the range to mark from the cursor with the given separators.
int32_t word_range(D_TED* pdt, int32_t cursor, const uint8_t* ends, int32_t* ps, int32_t* pe)
{
    return find_word(pdt->f.htxt, pdt->tboff, pdt->tsize, cursor, 0, ps, pe, ends);
}

}  // namespace

// Gives back all references of the block without touching the screen. llb_update calls it for
// positions it has already released, so llp_delpos must accept those again.
void llb_release(D_BLOCK* pb)
{
    llp_delpos(&pb->start);
    llp_delpos(&pb->end);
    if (pb->curfrm.hloff)
        llg_access(pb->curfrm.hloff, -1);
    pb->curfrm = D_FRAME{};
    pb->valid = 0;
}

void llb_draw(ORD* pord, CLR* pclip, D_TED* pdt)
{
    if (pdt->b.valid <= 0 || pdt->state == TS_IDLE)
        return;
    draw_between(pord, pclip, pdt, &pdt->b.start, &pdt->b.end);
}

int32_t llb_delete(ORD* pord, CLR* pclip, D_TED* pdt, int16_t rflag)
{
    if (!pdt->b.valid)
        return 0;
    // The second inversion takes the marking away and needs the positions, so it comes before the
    // release.
    if (rflag)
        llb_draw(pord, pclip, pdt);
    llb_release(&pdt->b);
    return 0;
}

// Puts the ends of the block in chain order and drops a block whose ends coincide, so that llb_set
// leaves either an ordered block or none.
int32_t block_check(D_TED* pdt)
{
    int16_t order = 0;
    const int32_t r = llp_cmppos(&pdt->b.start, &pdt->b.end, pdt->hpiplst, &order);
    if (r < 0 && r != LT_EOUTSIDE)
        return r;
    if (r >= 0 && order > 0)
        llp_swappos(&pdt->b.start, &pdt->b.end);
    if (r == LT_EOUTSIDE || order == 0) {
        llb_delete(nullptr, nullptr, pdt, 1);
        return 0;
    }
    pdt->b.valid = 1;
    return 0;
}

// Chooses the frame in which llb_create looks up mouse points, so that a drag can go on in another
// frame of the chain.
int32_t llb_setfrm(D_TED* pdt, int32_t hmpgh, int32_t hfrh)
{
    if (same(hfrh, pdt->f.hfrh)) {
        take_frame(&pdt->b.curfrm, &pdt->f);
        return 0;
    }
    D_FRAME f{};
    const int32_t r = llp_crdframe(hmpgh, hfrh, &f, nullptr, 1);
    if (r < 0)
        return r;
    // The old lines are released only once the new frame is ready; a failure keeps the former one.
    // f brings its own reference, so none is added.
    if (pdt->b.curfrm.hloff)
        llg_access(pdt->b.curfrm.hloff, -1);
    pdt->b.curfrm = f;
    return 0;
}

// Replaces the block by the offsets from..to and draws it. The old block is gone even if this
// fails.
int32_t llb_set(D_TED* pdt, int32_t from, int32_t to)
{
    llb_delete(nullptr, nullptr, pdt, 1);
    // Built aside, so that pdt->b never holds half a block; the assignment below passes the
    // references on.
    D_BLOCK b{};
    int32_t r = llp_crpos(pdt->f.hfrh, &from, pdt, &b.start, 0);
    if (r >= 0 && (r = llp_crpos(pdt->f.hfrh, &to, pdt, &b.end, 1)) < 0)
        llp_delpos(&b.start);
    if (r < 0)
        return r;
    pdt->b = b;
    pdt->b.valid = 1;
    take_frame(&pdt->b.curfrm, &pdt->f);
    // The order is settled before drawing; if the check dropped the block, llb_draw finds none and
    // does nothing.
    if ((r = block_check(pdt)) >= 0)
        llb_draw(nullptr, nullptr, pdt);
    return r;
}

int32_t llb_moveend(D_TED* pdt, const D_POS* pos)
{
    int32_t now = 0, want = 0;
    int32_t r = llp_toff(&pdt->b.end, &now);
    if (r < 0 || (r = llp_toff(pos, &want)) < 0)
        return r;
    if (now == want)
        return 0;
    D_POS np{};
    llp_copypos(&np, pos);
    if (pdt->state != TS_IDLE)
        draw_between(nullptr, nullptr, pdt, &pdt->b.end, &np);
    llp_delpos(&pdt->b.end);
    pdt->b.end = np;
    return 0;
}

// Begins a drag with both ends at the point hit. A click where the frame has no line is no error:
// it leaves no block and the state unchanged.
int32_t llb_start(D_TED* pdt, int32_t mx, int32_t my)
{
    llb_delete(nullptr, nullptr, pdt, 1);
    D_POS p{};
    const int32_t r = hit(&pdt->f, mx, my, &p);
    if (r < 0)
        return r == LT_EOUTSIDE ? 0 : r;
    pdt->b.start = p;
    // p's references went to the start, so the end needs its own copy; both are released
    // separately.
    llp_copypos(&pdt->b.end, &p);
    take_frame(&pdt->b.curfrm, &pdt->f);
    pdt->b.valid = 1;
    pdt->state = TS_BLOCKDRAG;
    return 0;
}

int32_t llb_create(D_TED* pdt, int32_t mx, int32_t my)
{
    if (!pdt->b.valid)
        return 0;
    D_POS p{};
    // The point is relative to the frame llb_setfrm chose last, not necessarily the edited one.
    int32_t r = hit(&pdt->b.curfrm, mx, my, &p);
    if (r < 0)
        return r == LT_EOUTSIDE ? 0 : r;
    r = llb_moveend(pdt, &p);
    llp_delpos(&p);
    return r;
}

// Marks around the cursor: two clicks a word, three the line, four the paragraph, five or more the
// whole text.
int32_t llb_multiclick(D_TED* pdt, int16_t nclicks)
{
    if (pdt->c.valid <= 0 || pdt->state != TS_TEXT || nclicks < 2)
        return 0;
    llb_delete(nullptr, nullptr, pdt, 1);
    if (nclicks >= 5)
        return lb_selall();
    int32_t cur = 0, from = 0, to = 0;
    int32_t r = llp_toff(&pdt->c.pos, &cur);
    if (r < 0)
        return r;
    if (nclicks == 3) {
        uint32_t n = 0;
        E_CELL last{};
        if ((r = llp_ncell(pdt->c.pos.l.hcoff, &n)) < 0 || n == 0 || (r = lp_cinfo(pdt->c.pos.l.hcoff, 0, &from, nullptr)) < 0 ||
            (r = llp_cell(pdt->c.pos.l.hcoff, n - 1, &last)) < 0)
            return r;
        // The last cell may cover several bytes, so its size is added to include it whole.
        to = last.toff + int32_t(last.size);
    } else if ((r = word_range(pdt, cur, nclicks == 2 ? word_ends : para_ends, &from, &to)) < 0) {
        return r;
    }
    r = llb_set(pdt, from, to);
    return r == LT_EOUTSIDE ? 0 : r;
}

// Marks the whole text, or explains by an alert why the present state has nothing to mark. It
// counts as handled except when the tool sleeps or is idle.
int32_t lb_selall()
{
    D_TED* pdt = lg_d();
    if (pdt->sleep || pdt->state == TS_IDLE)
        return EV_NOTCONSUMED;
    switch (pdt->state) {
    case TS_OVERFLOW: mst_alert(IDD_OVERFLOW - 32000); return 0;
    case TS_RULER: mst_alert(IDD_NOSELECT - 32000); return 0;
    case TS_EMPTY: mst_alert(IDD_EMPTY - 32000); return 0;
    default: break;
    }
    const int32_t r = llb_set(pdt, 0, int32_t(pdt->tsize));
    if (r < 0 && r != LT_EOUTSIDE)
        lg_stat(r);
    return 0;
}

int32_t ev_pdmenu(EVD* evd)
{
    // Other menu entries are passed on untouched.
    if (int16_t(evd->t.spec2) != pdm_index(24))
        return EV_NOTCONSUMED;
    return lb_selall();
}

namespace {

// Sets one end of the block to the cursor and keeps the other. Without a block the missing end is
// that of the text: with 500 bytes and the cursor at 120, the start gives 120..500 and the end
// 0..120. A start set behind the end is put right by llb_set.
void set_end(bool start)
{
    if (!fnc_ccheck(1))
        return;
    D_TED* pdt = lg_d();
    int32_t cur = 0, s = 0, e = 0;
    int32_t r = llp_toff(&pdt->c.pos, &cur);
    if (r >= 0 && pdt->b.valid)
        r = both_toffs(&pdt->b, &s, &e);
    else if (start)
        e = int32_t(pdt->tsize);
    if (r >= 0) {
        (start ? s : e) = cur;
        r = llb_set(pdt, s, e);
    }
    if (r < 0 && r != LT_EOUTSIDE)
        lg_stat(r);
}

}  // namespace

void lb_setstart() { set_end(true); }
void lb_setend() { set_end(false); }

// Carries the block over the change pm and rebuilds its positions on the new lines. cstat, the
// caller's status so far, is returned unless an error here other than LT_EOUTSIDE replaces it.
int32_t llb_update(int32_t cstat, D_TED* pdt, const TMD* pm)
{
    if (!pdt->b.valid)
        return cstat;
    if (cstat == LT_ENOLINE) {
        // Dropped without inverting.
        llb_delete(nullptr, nullptr, pdt, 0);
        return cstat;
    }
    int32_t s = 0, e = 0;
    // The offsets have to be read before the positions are released, as they come from the cells
    // these still hold.
    int32_t r = both_toffs(&pdt->b, &s, &e);
    llp_delpos(&pdt->b.start);
    llp_delpos(&pdt->b.end);
    if (r >= 0) {
        lt_tadjust(&s, pm);
        lt_tadjust(&e, pm);
    }
    // Nothing is left of the block when the change took away its text.
    if (r < 0 || s >= e) {
        llb_release(&pdt->b);
        return r < 0 && r != LT_EOUTSIDE ? r : cstat;
    }
    if ((r = llp_crpos(pdt->f.hfrh, &s, pdt, &pdt->b.start, 0)) >= 0 &&
        (r = llp_crpos(pdt->f.hfrh, &e, pdt, &pdt->b.end, 1)) >= 0) {
        take_frame(&pdt->b.curfrm, &pdt->f);
        int16_t order = 0;
        if ((r = llp_cmppos(&pdt->b.start, &pdt->b.end, pdt->hpiplst, &order)) >= 0 && order == 0)
            llb_release(&pdt->b);
    }
    if (r < 0) {
        llb_release(&pdt->b);
        return r == LT_EOUTSIDE ? cstat : r;
    }
    return cstat;
}

// Tells whether a point of the edited frame lies on the block, both ends included: for 10..20 a
// hit at 20 counts. A point without a line or a failed lookup gives 0.
int16_t llb_curonblock(D_TED* pdt, int32_t x, int32_t y)
{
    if (!pdt->b.valid)
        return 0;
    D_POS p{};
    int32_t t = 0, s = 0, e = 0;
    if (hit(&pdt->f, x, y, &p) < 0)
        return 0;
    const bool ok = llp_toff(&p, &t) >= 0 && both_toffs(&pdt->b, &s, &e) >= 0;
    llp_delpos(&p);
    if (!ok)
        return 0;
    return t >= std::min(s, e) && t <= std::max(s, e) ? 1 : 0;
}

// Finds a place from which a backward step can safely read codes: the last code start at least 100
// bytes before toff, or 0. In plain text 250 gives 150 and 60 gives 0. It walks from the beginning
// because a byte inside a code can't be told from a character when met from behind.
int32_t search_index(const uint8_t* pt, int32_t toff)
{
    int32_t at = 0, known = 0;
    while (at < toff) {
        if (at <= toff - 100)
            known = at;
        // At least one byte, so that the walk can't stand still.
        const int32_t n = pt[at] < 32 ? std::max(txt_fskip(pt + at), 1) : 1;
        if (at + n > toff)
            break;
        at += n;
    }
    return known;
}

// Finds the stretch between separators around the cursor; the unnamed parameters are ignored. With
// "one two " at 20, cursor 25 goes back to 24 and on to the space at 27, which is included:
// 24..28. On the space at 23 it takes the word in front: 20..24.
int32_t find_word(int32_t htxt, uint32_t, uint32_t tsize, int32_t cursor, int32_t, int32_t* pstart, int32_t* pend,
                  const uint8_t* ends)
{
    const ltx::TextLock t(htxt);
    if (t.status() < 0)
        return t.status();
    const uint8_t* pt = t.data();
    const int32_t size = int32_t(std::min<uint32_t>(tsize, t.size()));
    int32_t at = std::clamp(cursor, 0, size);
    int32_t known = search_index(pt, at);
    auto back = [&](int32_t from) {
        // The known code start must lie before the place stepped back from, so it is renewed when
        // the search reaches it.
        if (from <= known)
            known = search_index(pt, from);
        return from + txt_bskip(pt, from, known);
    };
    auto step = [&](int32_t from) { return from + (pt[from] < 32 ? std::max(txt_fskip(pt + from), 1) : 1); };
    // There is no byte to test at the end of the text, so the search starts from the last code or
    // character.
    if (at >= size && at > 0)
        at = back(at);
    // Back over the separators in front of the word, the lowest becoming the provisional end.
    int32_t prov = at, start = at;
    bool passed = false;
    while (at > 0 && at < size && is_end(pt[at], ends)) {
        passed = true;
        prov = at;
        at = back(at);
    }
    // Back over the word; offset 0, the first ruler, is never taken.
    start = at;
    while (at > 0 && at < size && !is_end(pt[at], ends)) {
        start = at;
        at = back(at);
    }
    // Happens when the search ran down to the first ruler; the range then starts right behind it.
    if (start == 0 && size > 0)
        start = step(0);
    // After separators the end is already found, as prov stands on one; otherwise the search goes
    // forward from the cursor.
    int32_t end = passed ? prov : std::clamp(cursor, 0, size);
    while (end < size && !is_end(pt[end], ends))
        end = step(end);
    // One space goes with the word; other separators, such as the paragraph end, stay outside.
    if (end < size && pt[end] == ' ')
        end = step(end);
    *pstart = start;
    *pend = std::min(end, size);
    return 0;
}
