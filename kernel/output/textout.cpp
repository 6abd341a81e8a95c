// Text frames into a target: the frame's lines brought up to date, then line by line the
// characters in their fonts and colours, the underlines and the inline frames; shadows in a pass
// of their own before the text.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "output/charout.h"
#include "output/textint.h"
#include "store/access.h"
#include "store/frames.h"
#include "store/saturate.h"
#include "vxk/autotext.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/textcopy.h"
#include "vxk/tree.h"
#include "vxk/vector.h"
#include "vxwin.h"

namespace {

using vxk_store::same_handle;
using vxk_store::sat;

// The scale that stands for full size; scaled() and uscaled() return the value untouched for it
// and so skip the multiplication. A scale of 50000 halves a length.
constexpr int32_t kUnscaled = 100000;
// The user's stop, carried to the end of the pass so that everything is released.
constexpr int32_t kStopped = -801;
// The line descriptions start right behind the LDS header, and each one's offset leads to the
// next.
constexpr uint8_t kLinesAt = sizeof(LDS);

// Takes 64 bits so that callers can add positions without overflow; the sum is held to the 32-bit
// range before it is converted.
int32_t px(int64_t v, uint32_t res) { return mca_m(sat(v), MEA_BASE, MEA_PIXEL, 0, res); }
uint32_t pxu(uint32_t v, uint32_t res) { return mca_mu(v, MEA_BASE, MEA_PIXEL, 0, res); }
int32_t scaled(int32_t v, int32_t s) { return s == kUnscaled ? v : mca_qmul(v, s, kUnscaled); }
uint32_t uscaled(uint32_t v, int32_t s) { return s == kUnscaled ? v : mca_uqmul(v, s, kUnscaled); }

// A point of the frame turned by the frame's matrix about its centre.
void turn(const FOIB* pf, int32_t* x, int32_t* y)
{
    // The point must already be scaled and still be relative to the frame, because fr.x and fr.y
    // are added only after turning.
    if (!pf->tflag)
        return;
    int32_t pt[2] = {*x, *y};
    mca_tmcalc(pt, 1, pf->tm, pf->cx, pf->cy, nullptr);
    *x = pt[0];
    *y = pt[1];
}

// A box of the frame in target pixels: scaled, turned (its bounding box) and placed.
CLR target_box(const POPB* pp, const FOIB* pf, CLR b)
{
    b.x = scaled(b.x, pf->xscale);
    b.w = uscaled(b.w, pf->xscale);
    b.y = scaled(b.y, pf->yscale);
    b.h = uscaled(b.h, pf->yscale);
    if (pf->tflag) {
        // The far corner is added in 64 bits and held to the range, since a box near the limit
        // would otherwise wrap to the other side.
        const int32_t x1 = sat(int64_t{b.x} + b.w), y1 = sat(int64_t{b.y} + b.h);
        int32_t pts[8] = {b.x, b.y, x1, b.y, b.x, y1, x1, y1};
        // Replaces b with the box around the four turned corners, so the test against the clip
        // covers a turned line completely.
        mca_tmcalc(pts, 4, pf->tm, pf->cx, pf->cy, &b);
    }
    const ORD* o = pp->pord;
    return CLR{sat(int64_t{pp->rxoff} + px(int64_t{pf->fr.x} + b.x, o->dpix)),
               sat(int64_t{pp->ryoff} + px(int64_t{pf->fr.y} + b.y, o->dpiy)),
               std::max<uint32_t>(1, pxu(b.w, o->dpix)), std::max<uint32_t>(1, pxu(b.h, o->dpiy))};
}

bool meets(const CLR& a, const CLR* clip)
{
    // A copy, so that the meeting can be written into it and the caller's clip stays as it is for
    // the next line.
    CLR c = *clip;
    return vxk_store::meet(a, &c);
}

// The lists of one analysed line, released together.
struct LineLists {
    LNSEP sep{};
    // A list that fails to release does not stop the others, and each handle is zeroed, so the
    // destructor's second call does nothing. Callers use the result here; the destructor serves
    // the ways out that leave early.
    int32_t release()
    {
        int32_t r = 0;
        for (int32_t* h : {&sep.hchrtab, &sep.hbulst, &sep.hfulst, &sep.hsflst}) {
            if (*h && emm_rel(*h) < 0)
                r = EMM_ECLEANUP;
            *h = 0;
        }
        return r;
    }
    ~LineLists() { release(); }
};

// Whether the text's link table names a frame: such a text anchors frames.
bool anchors_frames(int32_t htxt)
{
    vxk_store::Block b;
    if (b.open(htxt, false) < 0 || !b.has(0, sizeof(TXT)))
        return false;
    // The count comes from the text itself, so the loop is also bounded by the block's real size.
    const uint32_t n = b.as<TXT>()->nsty;
    for (uint32_t i = 0; i < n && b.has(sizeof(TXT) + 4 * uint64_t(i), 4); ++i) {
        // The table follows the header with four bytes an entry. An entry counts only if its block
        // can be read and its type is a frame; others are passed over.
        const int32_t h = b.i32(sizeof(TXT) + 4 * i);
        GSH g{};
        if (h > 0 && emm_get(h, 0, sizeof g, &g) >= 0 && g.type == RK_FRH)
            return true;
    }
    return false;
}

// The bytes of a memory block, or nothing.
std::string block_bytes(int32_t h)
{
    vxk_store::Block b;
    if (b.open(h, false) < 0)
        return {};
    // Returns a copy, so the block is closed again and the text may change before the comparison
    // is made.
    return std::string(reinterpret_cast<const char*>(b.p()), b.size());
}

// The character run reset: character output keeps no font or colour of another run.
int32_t end_run(CHOPB* pc)
{
    pc->chr = -1;
    return pgo_chout(pc);
}

}  // namespace

// Fills pl with the font list, text and lines of the frame, and sets the lines again where they
// are out of date. draw_text2 passes its shadow flag as recalc, so fields are recalculated in the
// first pass only and the text pass draws what that one left. A negative result means pl may be
// only partly filled.
int32_t init_lfpb(POPB* pp, FOIB* pf, LFPB* pl, int16_t recalc, int16_t* prflg)
{
    *prflg = 0;
    int32_t r = dom_fntlh(&pl->hfntlst, nullptr);
    if (r < 0)
        return r;
    FTX ftx{};
    int32_t hftx = 0;
    if ((r = frame_ftx(pf->hfrh, &hftx, &ftx)) < 0)
        return r;
    pl->hfrh = pf->hfrh;
    pl->hftx = hftx;
    pl->htxt = ftx.text;
    pl->hlds = ftx.lds;
    // Frames drawn as part of a master are recalculated each time without comparing, as the same
    // text can show another page's number.
    const bool again = recalc && (ftx.hd.sstat & 0x10) && (pp->sflags & POPB_MASTER);
    // Marked before tfm_findmod looks for changes, so that the search takes this frame into
    // account.
    if (again && (r = vxk_store::mark_shown(pf->hfrh)) < 0)
        return r;
    int32_t hfirst = 0;
    int16_t before = 0;
    if ((r = tfm_findmod(pf->hfrh, &hfirst, &before)) < 0)
        return r;
    *prflg = again ? 1 : 0;
    if (again) {
        TRPB t{};
        t.flags = 0x0C;
        t.hdoc = pp->hdoc;
        if ((r = dom_srecalc(pl->htxt, &t, 0)) < 0)
            return r;
    }
    // Formatting starts at the first changed frame and runs up to this one, because the lines here
    // depend on where the text of the frames before ends.
    if (hfirst && before) {
        if ((r = tfm_format(pl, hfirst, pf->hfrh, -1, -1, -1, 0, nullptr, nullptr, nullptr)) < 0)
            return r;
        // Formatting may give the frame other blocks, so the handles are read again. The old ones
        // must not be used after this.
        if ((r = frame_ftx(pf->hfrh, nullptr, &ftx)) < 0)
            return r;
        pl->htxt = ftx.text;
        pl->hlds = ftx.lds;
    }
    // A frame of the page itself shows its page numbers as they stand now too: a field typed,
    // imported or moved to another page gets its number, and the frame is set again when it
    // changed.
    if (recalc && !(pp->sflags & POPB_MASTER) && (ftx.hd.sstat & 0x10)) {
        const std::string was = block_bytes(pl->htxt);
        TRPB t{};
        t.flags = 0x04;
        t.hdoc = pp->hdoc;
        if ((r = dom_srecalc(pl->htxt, &t, 0)) < 0)
            return r;
        // Formatting is costly, so the frame is marked and set again only if recalculating really
        // altered a byte of the text.
        if (block_bytes(pl->htxt) != was) {
            if ((r = vxk_store::mark_shown(pf->hfrh)) < 0 || (r = tfm_findmod(pf->hfrh, &hfirst, &before)) < 0)
                return r;
            if (hfirst && before &&
                (r = tfm_format(pl, hfirst, pf->hfrh, -1, -1, -1, 0, nullptr, nullptr, nullptr)) < 0)
                return r;
            if ((r = frame_ftx(pf->hfrh, nullptr, &ftx)) < 0)
                return r;
            pl->htxt = ftx.text;
            pl->hlds = ftx.lds;
        }
    }
    return 0;
}

// Draws each entry of an underline list as a line object. The parameters are set up on the first
// call, while pdat is null, and used again for the rest of the pass; the caller therefore starts
// with an empty GOP and keeps it for one pass.
int32_t draw_udl(POPB* pp, FOIB* pf, GOP* pgop, int32_t hlst, int16_t sflag)
{
    // Static because pgop keeps a pointer to it between calls. It is one horizontal line across
    // the whole box.
    static int16_t path[] = {0, 0, 0, 1, 16384, 0, 15};
    if (!pgop->pdat) {
        *pgop = GOP{};
        pgop->pord = pp->pord;
        pgop->pclr = pp->pclr;
        pgop->pdat = path;
        pgop->ldef.ftype = 2;
        pgop->rxoff = pp->rxoff;
        pgop->ryoff = pp->ryoff;
        pgop->wrmode = pf->wrmode;
        // Positions are given in pixels but sizes in base units, which is why fr below converts x
        // and y and leaves the width as it is.
        pgop->mtypxy = MEA_PIXEL;
        pgop->mtypwh = MEA_BASE;
        pgop->xoff = pgop->yoff = 0x2000;
        std::memcpy(pgop->tm, pf->tm, sizeof pgop->tm);
        pgop->flags = (pp->sflags & POPB_ONEPASS) ? GOP_ONEPASS : 0;
    }
    vxk_store::Block b;
    int32_t r = b.open(hlst, false);
    if (r < 0)
        return r;
    const ORD* o = pp->pord;
    // An incomplete entry at the end of the block is ignored.
    for (uint32_t at = 0; at + sizeof(UDLD) <= b.size(); at += sizeof(UDLD)) {
        UDLD u;
        std::memcpy(&u, b.p() + at, sizeof u);
        int32_t x = u.x1, y = u.y;
        if (sflag && u.shflg) {
            x += u.shadx;
            y += u.shady;
        }
        const int32_t w = scaled(static_cast<int32_t>(int64_t{u.x2} - u.x1), pf->xscale);
        x = scaled(x, pf->xscale);
        y = scaled(y, pf->yscale);
        int32_t cx = x + w / 2;
        turn(pf, &cx, &y);
        x = cx - w / 2;
        pgop->lwidth = uscaled(static_cast<uint32_t>(std::max(u.width, 0)), pf->yscale);
        pgop->fr = CLR{pp->rxoff + px(int64_t{pf->fr.x} + x, o->dpix), pp->ryoff + px(int64_t{pf->fr.y} + y, o->dpiy),
                       static_cast<uint32_t>(std::max(w, 0)), 1};
        // In the shadow pass a line takes the shadow's colour, except that one without a colour
        // stays without and casts nothing.
        pgop->lrdef = (!sflag || u.rdef.spec == 2) ? u.rdef : u.srdef;
        pgop->ardef = RDEF{0, 2, 0, 0, 0};
        if ((r = pol_draw(pgop)) < 0)
            return r;
    }
    return 0;
}

// Draws the inline frames of a line. The list is copied and its block closed before the first
// frame is drawn, so no lock on it is held while draw_subf works.
int32_t draw_txtsub(POPB* pp, FOIB* pf, int32_t hsflst)
{
    std::vector<LNSUBF> subs;
    {
        vxk_store::Block b;
        int32_t r = b.open(hsflst, false);
        if (r < 0)
            return r;
        subs.resize(b.size() / sizeof(LNSUBF));
        std::memcpy(subs.data(), b.p(), subs.size() * sizeof(LNSUBF));
    }
    for (const LNSUBF& s : subs) {
        int32_t x = scaled(s.box.x, pf->xscale), y = scaled(s.box.y, pf->yscale);
        const uint32_t w = uscaled(s.box.w, pf->xscale), h = uscaled(s.box.h, pf->yscale);
        if (pf->tflag) {
            // Only the centre is moved by the frame's matrix; the box keeps its size and is placed
            // around the new centre.
            int32_t cx = x + static_cast<int32_t>(w / 2), cy = y + static_cast<int32_t>(h / 2);
            turn(pf, &cx, &cy);
            x = cx - static_cast<int32_t>(w / 2);
            y = cy - static_cast<int32_t>(h / 2);
        }
        const int32_t r = draw_subf(pp, pf, s.hfrh, pf->fr.x + x, pf->fr.y + y, w, h);
        // An abort is a result of its own beside the negative errors and has to end the loop as
        // well.
        if (r < 0 || r == PGO_ABORTED)
            return r;
    }
    return 0;
}

// Makes private copies of text and lines when a frame shows a text that another frame owns and
// that anchors frames, so drawing works on the copies. Otherwise both results are 0 and pl is
// unchanged. The caller has to hand the copies to pgo_dropcopies.
int32_t pgo_textcopies(LFPB* pl, int32_t hfrh, int32_t* pctxt, int32_t* pclds)
{
    *pctxt = *pclds = 0;
    FTX ftx{};
    int32_t r = emm_get(pl->hftx, 0, sizeof ftx, &ftx);
    if (r < 0 || same_handle(ftx.hd.own, hfrh) || !anchors_frames(pl->htxt))
        return r < 0 ? r : 0;
    int32_t ctxt = 0, clds = 0;
    if ((r = dsm_ocopy(pl->htxt, &ctxt, nullptr, 6)) < 0)
        return r;
    if ((r = dsm_ocopy(pl->hlds, &clds, nullptr, 0)) < 0) {
        dsm_odelete(ctxt);
        return r;
    }
    // pl is switched over only once both copies exist; a failure before leaves it on the
    // originals.
    pl->htxt = *pctxt = ctxt;
    pl->hlds = *pclds = clds;
    return 0;
}

// A handle of 0 means no copy was made. The second copy is deleted even if the first one fails.
int32_t pgo_dropcopies(int32_t ctxt, int32_t clds)
{
    int32_t r = 0;
    for (int32_t c : {ctxt, clds})
        if (c && dsm_odelete(c) < 0)
            r = EMM_ECLEANUP;
    return r;
}

// One pass over the lines of a frame: shadows when sflag is set, otherwise the text itself. Errors
// and the user's stop are carried in r instead of returning, so that the run is ended, the locks
// given back and the copies deleted on every way out of the loop.
int32_t draw_text2(POPB* pp, FOIB* pf, int16_t sflag)
{
    LFPB lf{};
    int16_t rflg = 0;
    int32_t r = init_lfpb(pp, pf, &lf, sflag, &rflg);
    if (r < 0)
        return r;
    uint32_t tsize = 0, toff = 0;
    LDS lds{};
    if ((r = txt_info(lf.htxt, &tsize, &toff)) < 0 || (r = emm_get(lf.hlds, 0, sizeof lds, &lds)) < 0)
        return r;
    // The text ends where this frame's part would begin. Tested before the copies are made, so
    // nothing needs releasing.
    if (static_cast<int64_t>(tsize) == lds.txtstart)
        return PGO_NOCONTENT;

    int32_t ctxt = 0, clds = 0;
    if ((r = pgo_textcopies(&lf, pf->hfrh, &ctxt, &clds)) < 0)
        return r;

    const ORD* o = pp->pord;
    CHOPB ch{};
    ch.gop.pord = pp->pord;
    ch.gop.pclr = pp->pclr;
    ch.gop.rxoff = pp->rxoff;
    ch.gop.ryoff = pp->ryoff;
    ch.gop.wrmode = pf->wrmode;
    ch.gop.mtypxy = MEA_PIXEL;
    ch.gop.mtypwh = MEA_BASE;
    ch.gop.xoff = 0x2000;
    ch.gop.flags = (pp->sflags & POPB_ONEPASS) ? GOP_ONEPASS : 0;
    ch.gop.ldef.ljoin = 1;
    ch.angle = pf->angle;
    ch.flags = ((pp->vflags & 0x80000000u) ? CHO_NOCACHE : 0) | ((pp->sflags & POPB_ABORTABLE) ? CHO_ABORTABLE : 0);
    lf.laststy = -1;
    GOP ugop{};
    TextLocks lk;
    lk.htxt = lf.htxt;
    lk.hlds = lf.hlds;
    r = lk.take();
    uint32_t w = 0, h = 0, wpx = 1, hpx = 1;  // a glyph's cell, and in target pixels
    int32_t b = 0;
    for (uint32_t pos = kLinesAt, line = 0; r >= 0 && pos + sizeof(LDSD) <= lk.lsize; ++line) {
        LDSD d;
        std::memcpy(&d, lk.pl + pos, sizeof d);
        // xpar1 and xpar2 pick a range of lines, and a negative xpar2 means up to the last. The
        // shadow pass takes only lines flagged as having a shadow.
        const bool wanted = (sflag == 0 || (d.flags & LF_SHADOW)) && pf->xpar1 <= static_cast<int32_t>(line) &&
                            (static_cast<int32_t>(line) <= pf->xpar2 || pf->xpar2 < 0);
        if (wanted) {
            LineLists ll;
            const uint32_t flags = sflag ? (LNS_BOXES | LNS_SHADOW | LNS_CHARS | LNS_UNDERLINES | LNS_SHADOWED)
                                         : (LNS_BOXES | LNS_CHARS | LNS_UNDERLINES | LNS_INLINE);
            r = tfm_lnsep(reinterpret_cast<LDS*>(lk.pl), reinterpret_cast<LDSD*>(lk.pl + pos), lk.pt, flags, &lf,
                          nullptr, &ll.sep, nullptr);
            const CLR box = target_box(pp, pf, sflag ? ll.sep.sosize : ll.sep.losize);
            // Tests the error first, since the box means nothing if the line could not be
            // separated. A shadow box of width 0 has nothing to draw.
            const bool visible = r >= 0 && (!sflag || ll.sep.sosize.w) && meets(box, pp->pclr);
            // Drawn before the characters and therefore under them; the list hfulst comes after
            // and lies over them.
            if (visible && ll.sep.hbulst)
                r = draw_udl(pp, pf, &ugop, ll.sep.hbulst, sflag);
            if (visible && r >= 0 && ll.sep.hchrtab) {
                vxk_store::Block tab;
                r = tab.open(ll.sep.hchrtab, false);
                // No real offset has this value, so the first character always loads its style.
                uint32_t last = ~0u;
                CHRS s{};
                // The glyphs of a line mostly stand at one y: its pixel row is worked out once.
                int64_t row_y = INT64_MIN;
                int32_t row_py = 0;
                for (uint32_t i = 0; r >= 0 && i < d.nchars && tab.has(uint64_t(i) * sizeof(CHRD), sizeof(CHRD)); ++i) {
                    if ((pp->sflags & POPB_ABORTABLE) && pgo_abort()) {
                        r = kStopped;
                        break;
                    }
                    CHRD c;
                    std::memcpy(&c, tab.p() + i * sizeof(CHRD), sizeof c);
                    // os is the byte offset of the style within the same table, shared by the
                    // characters of a run. When it changes, the old run is ended before the font
                    // and colours are replaced.
                    if (c.os != last) {
                        if (!tab.has(c.os, sizeof(CHRS))) {
                            r = TFM_EBADLINE;
                            break;
                        }
                        std::memcpy(&s, tab.p() + c.os, sizeof s);
                        last = c.os;
                        if ((r = end_run(&ch)) < 0)
                            break;
                        // Slanted text is sheared about its base line, so its feet stay in place;
                        // other text uses the middle of the cell.
                        ch.gop.yoff = s.itoff ? s.base : 0x2000;
                        ch.gop.ardef = sflag ? s.srdef : s.trdef;
                        ch.gop.lrdef = !sflag ? s.ordef : (s.ordef.spec == 2 ? s.ordef : s.srdef);
                        ch.gop.hdat = s.hfnt;
                        w = uscaled(s.width, pf->xscale);
                        h = uscaled(s.height, pf->yscale);
                        wpx = std::max<uint32_t>(1, pxu(w, o->dpix));
                        hpx = std::max<uint32_t>(1, pxu(h, o->dpiy));
                        // How far the matrix's fixed point lies below the top of the cell: a
                        // height of 2000 with yoff 8192 gives 1000.
                        b = static_cast<int32_t>(int64_t{h} * ch.gop.yoff / 16384);
                        if (s.olflg == 0) {
                            ch.gop.ldef.ftype = 4;
                        } else {
                            ch.gop.ldef.ftype = 1;
                            // Scaling down must not make an outline thinner than the frame's
                            // smallest line width.
                            ch.gop.lwidth = std::max(uscaled(static_cast<uint32_t>(std::max(s.outw, 0)), pf->xscale),
                                                     pf->f_minlwidth);
                        }
                        ch.flags = (ch.flags & ~CHO_CLEAROUTLINE) | (s.olflg < 0 ? CHO_CLEAROUTLINE : 0);
                        // The slant is set up first and the frame's matrix merged into it, so one
                        // matrix carries both.
                        pgo_tmatrix(nullptr, 0, 0, -s.itoff, 0, ch.gop.tm);
                        ploc_mergetm(pf->tm, ch.gop.tm);
                    }
                    if (sflag && !s.shflg)
                        continue;
                    // In 64 bits: a position from a damaged line may stand at the end of the range,
                    // and stays there.
                    int64_t x = c.xpos, y = c.ypos;
                    if (sflag) {
                        x += s.shadx;
                        y += s.shady;
                    }
                    // The point turned is the one the glyph's own matrix holds fixed: the middle
                    // of the width, b below the top. Afterwards the same amounts are taken off
                    // again to get the cell's corner.
                    int32_t cx = sat(int64_t{scaled(sat(x), pf->xscale)} + w / 2);
                    int32_t cy = sat(int64_t{scaled(sat(y), pf->yscale)} + b);
                    turn(pf, &cx, &cy);
                    x = int64_t{cx} - w / 2 + pf->fr.x;
                    y = int64_t{cy} - b + pf->fr.y;
                    ch.chr = c.chr;
                    if (y != row_y) {
                        row_y = y;
                        row_py = px(y, o->dpiy);
                    }
                    ch.gop.fr = CLR{sat(pp->rxoff + int64_t{px(x, o->dpix)}), sat(pp->ryoff + int64_t{row_py}), w, h};
                    const CLR glyph{ch.gop.fr.x, ch.gop.fr.y, wpx, hpx};
                    if (!meets(glyph, pp->pclr))
                        continue;
                    r = pgo_chout(&ch);
                    // Turned into a negative value, so the tests on r end both loops as they do
                    // for an error.
                    if (r == PGO_ABORTED)
                        r = kStopped;
                }
            }
            if (visible && r >= 0 && ll.sep.hsflst) {
                // Inline frames may move or set the text and lines: nothing stays locked meanwhile.
                if ((r = lk.give()) >= 0 && (r = end_run(&ch)) >= 0) {
                    r = draw_txtsub(pp, pf, ll.sep.hsflst);
                    if (r == PGO_ABORTED)
                        r = kStopped;
                    // Locked again whatever the drawing returned, and its result is kept over an
                    // error from the lock.
                    const int32_t t = lk.take();
                    if (r >= 0 && t < 0)
                        r = t;
                }
            }
            if (visible && r >= 0 && ll.sep.hfulst)
                r = draw_udl(pp, pf, &ugop, ll.sep.hfulst, sflag);
            const int32_t u = ll.release();
            if (r >= 0 && u < 0)
                r = u;
            if (r < 0)
                break;
            // Inline frames may have changed the lines, so the description is read again before
            // its offset is followed. This is also why pos is an offset and not a pointer.
            std::memcpy(&d, lk.pl + pos, sizeof d);
        }
        if (d.offset == 0)
            break;
        pos += d.offset;
    }
    const int32_t e = end_run(&ch);
    const int32_t g = lk.give();
    if (r >= 0)
        r = e < 0 ? e : g;
    else if (g < 0)
        r = EMM_ECLEANUP;
    // Deleted only after the locks on them are given back. An earlier error is kept in preference
    // to one from here.
    if (const int32_t d = pgo_dropcopies(ctxt, clds); d < 0 && r >= 0)
        r = d;
    return r == kStopped ? PGO_ABORTED : r;
}

// Draws the shadows of all lines before any text, so that no shadow falls on the characters of a
// neighbouring line. An abort or error in the shadow pass leaves out the text pass.
int32_t draw_text(POPB* pp, FOIB* pf)
{
    HDC hdc = pp->pord->_sys.hdc;
    HRGN rgn = nullptr;
    if (hdc && pp->pclr) {
        const CLR& c = *pp->pclr;
        // GDI keeps its own copy of a selected clip region, so this one still has to be deleted at
        // the end.
        rgn = CreateRectRgn(c.x, c.y, static_cast<int>(int64_t{c.x} + c.w), static_cast<int>(int64_t{c.y} + c.h));
        SelectClipRgn(hdc, rgn);
    }
    int32_t r = dom_echeck(pf->hfrh);
    if (r == 1) {
        r = PGO_NOCONTENT;
    } else if (r >= 0) {
        // All lines, whatever range an earlier call left in the frame's parameters.
        pf->xpar1 = 0;
        pf->xpar2 = -1;
        r = draw_text2(pp, pf, 1);
        if (r >= 0 && r != PGO_ABORTED)
            r = draw_text2(pp, pf, 0);
    }
    if (hdc) {
        // Reached for every result, because an early return would leave the clip on the caller's
        // device context.
        SelectClipRgn(hdc, nullptr);
        if (rgn)
            DeleteObject(rgn);
    }
    return r;
}
