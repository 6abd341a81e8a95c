// The rulers of the edited frame in ruler mode: a band above the first line each ruler governs,
// one of them selected and edited as a copy (in the band or through the ruler box), and the copy
// written back into the text in place of the ruler code.

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas.h"
#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "vxk/keycode.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/textruler.h"
#include "vxk/window.h"

using ltx::px_x;
using ltx::px_y;

namespace {

// The frames in llr_drsel are drawn 12 and 14 pixels high, which is kBand + 2 and kBand + 4, so a
// new band height has to be carried over to them.
constexpr int32_t kBand = 10;  // pixels

using ltx::bytes_of;
using ltx::put_be16;
uint16_t be16(const uint8_t* p) { return ltx::get_be16(p); }

// A zero handle gives an empty list and 0 rather than an error, so callers simply loop over
// nothing.
int32_t rulers(int32_t h, std::vector<E_RULER>* out)
{
    out->clear();
    return h ? ltx::all(h, out) : 0;
}

// The ruler code at roff of a text, as it stands.
int32_t text_code(int32_t htxt, int32_t roff, std::vector<uint8_t>* out)
{
    const ltx::TextLock t(htxt);
    if (t.status() < 0)
        return t.status();
    // An offset kept from an earlier layout may no longer point at a ruler, so both the range and
    // the code byte are checked before the length is read.
    if (roff < 0 || uint32_t(roff) >= t.size() || t.data()[roff] != CC_RULER)
        return LT_EOUTSIDE;
    const int32_t n = txt_fskip(t.data() + roff);
    // The length found must cover the fixed part of the ruler and end inside the text; later code
    // indexes the fixed fields without asking again.
    if (n < int32_t(sizeof(CCS_RULER)) || uint32_t(roff) + uint32_t(n) > t.size())
        return TXT_EBADSTREAM;
    out->assign(t.data() + roff, t.data() + roff + n);
    return 0;
}

// A block holding the ruler code at roff, with hyphenation parameters.
int32_t copy_code(int32_t htxt, int32_t roff, int32_t* phrul)
{
    std::vector<uint8_t> code;
    int32_t r = text_code(htxt, roff, &code);
    void* p = nullptr;
    if (r < 0 || (r = emm_alloc(uint32_t(code.size()), 0, phrul, &p)) < 0)
        return r;
    std::memcpy(p, code.data(), code.size());
    emm_ewrite(*phrul);
    // lr_addhpb goes through the handle and may resize the block, so p is not used after this
    // point. If it fails, the block is released and the handle zeroed, leaving the caller nothing
    // to free.
    if ((r = lr_addhpb(*phrul)) < 0) {
        emm_rel(*phrul);
        *phrul = 0;
    }
    return r;
}

// Releases a selection's position and copy without drawing.
void forget(D_RULSEL* prs)
{
    // The struct is cleared after the release, so valid and hrul are zero, the other functions see
    // no selection, and the copy is not released twice.
    llp_delpos(&prs->pos);
    if (prs->hrul)
        emm_rel(prs->hrul);
    *prs = D_RULSEL{};
}

int16_t tab_kind()
{
    switch (modt_tab_mode) {
    case 0: return TXR_ADDTAB;
    case 1: return TXR_ADDLTAB;
    case 2: return TXR_DELTAB;
    default: return TXR_MOVE;
    }
}

}  // namespace

int32_t llr_rullst(const D_FRAME* pf, int32_t* phrlst)
{
    *phrlst = 0;
    std::vector<E_RULER> list;
    list.reserve(32);
    uint32_t n = 0;
    int32_t r = pf->hloff ? llp_nline(pf->hloff, &n) : 0;
    LDS lds{};
    FRH f{};
    if (r >= 0 && n && (r = emm_get(pf->hlds, 0, sizeof lds, &lds)) >= 0)
        r = emm_get(pf->hfrh, 0, sizeof f, &f);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        E_LINE e{};
        LDSD d{};
        if ((r = llp_line(pf->hloff, i, &e)) < 0 || (r = llp_ldsd(pf->hlds, e.off, &d)) < 0)
            break;
        // rindex and tindex count from lds.txtstart; with it added they are offsets in the text,
        // as text_code and llp_crpos expect them.
        const int32_t roff = d.rindex + lds.txtstart;
        if (!list.empty() && list.back().roff == roff)
            continue;
        E_RULER er{CLR{0, e.size.y, f.width, e.size.h}, roff, d.tindex + lds.txtstart, line_style_offset(lds, d), 0};
        if ((r = llp_fsize(pf, er.soff, &er.fsize)) < 0)
            break;
        if (list.size() == list.capacity())
            list.reserve(list.size() + 32);
        list.push_back(er);
    }
    return r < 0 ? r : llg_table(uint32_t(list.size()), sizeof(E_RULER), list.data(), phrlst);
}

void llr_band(const D_TED* pdt, const E_RULER* pe, CLR* pband)
{
    int32_t fx = 0, fy = 0;
    llf_xywh(nullptr, pdt->f.hfrh, &fx, &fy, nullptr, nullptr);
    *pband = CLR{fx + px_x(pe->size.x), fy + px_y(pe->size.y) - kBand, uint32_t(px_x(int32_t(pe->size.w))),
                 uint32_t(kBand)};
}

// A positive mode erases all bands and ignores idx, 0 draws, and a negative mode lets the user
// edit the selected ruler from mx. A negative idx stands for every ruler.
void llr_drrul(ORD* pord, CLR* pclip, D_TED* pdt, int32_t idx, int16_t mode, int32_t mx)
{
    if (pdt->state != TS_RULER || !pdt->hrullst)
        return;
    llg_defout(&pord, &pclip);
    std::vector<E_RULER> list;
    if (rulers(pdt->hrullst, &list) < 0)
        return;
    uint32_t base = 0;
    if (txt_info(pdt->f.htxt, nullptr, &base) < 0)
        return;
    if (mode > 0) {
        // Erased: the page drawn again under the bands that meet the clip.
        CLR all{};
        bool any = false;
        for (const E_RULER& e : list) {
            CLR b{};
            llr_band(pdt, &e, &b);
            // The test runs on a copy, since mca_inter cuts its second rectangle down. The union
            // is made of whole bands and cut to the clip once at the end.
            CLR m = b;
            if (!mca_inter(pclip, &m))
                continue;
            if (!any) {
                all = b;
                any = true;
            } else {
                const int32_t x0 = std::min(all.x, b.x), y0 = std::min(all.y, b.y);
                const int32_t x1 = std::max(all.x + int32_t(all.w), b.x + int32_t(b.w));
                const int32_t y1 = std::max(all.y + int32_t(all.h), b.y + int32_t(b.h));
                all = CLR{x0, y0, uint32_t(x1 - x0), uint32_t(y1 - y0)};
            }
        }
        if (any && mca_inter(pclip, &all) && wh_doc)
            wim_func(wh_doc, pgo_wind, &all, nullptr);
        return;
    }
    ltx::Canvas cv(pord);
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (idx >= 0 && i != uint32_t(idx))
            continue;
        CLR b{};
        llr_band(pdt, &list[i], &b);
        // The selected ruler is drawn from its copy, at offset 0, so edits not yet in the text are
        // visible. The others are read from the text block, where base has to be added to roff.
        const bool sel = pdt->r.valid > 0 && pdt->r.ridx == i && pdt->r.hrul;
        TRULPB tp{cv.ord(),
                  pclip,
                  sel ? pdt->r.hrul : pdt->f.htxt,
                  sel ? 0 : int32_t(base) + list[i].roff,
                  sel ? pdt->r.fsize : list[i].fsize,
                  b.x,
                  b.y,
                  int32_t(b.w),
                  int32_t(b.h),
                  int16_t(mx),
                  tab_kind()};
        if (mode == 0) {
            txr_draw(&tp);
            continue;
        }
        if (!sel)
            continue;
        int16_t chg = 0;
        if (txr_edit(&tp, &chg) < 0)
            continue;
        // change is set here but not cleared, so an edit made earlier stays pending when this one
        // alters nothing.
        if (chg) {
            pdt->r.change = 1;
            txr_draw(&tp);
        }
        modt_rulmbox(0);
    }
}

// The frames are drawn with XOR, so a second call at the same place removes them. The selection's
// position must therefore be unchanged between the two calls.
void llr_drsel(ORD* pord, CLR* pclip, const D_RULSEL* prs)
{
    if (prs->valid <= 0)
        return;
    llg_defout(&pord, &pclip);
    int32_t fx = 0, fy = 0;
    if (llf_xywh(pord, prs->pos.f.hfrh, &fx, &fy, nullptr, nullptr) < 0)
        return;
    const int32_t x = fx + px_x(prs->pos.l.size.x) - 1, y = fy + px_y(prs->pos.l.size.y) - kBand - 1;
    const int32_t w = px_x(int32_t(prs->pos.l.size.w)) + 2;
    ltx::Canvas cv(pord);
    usi_frame(cv.ord(), pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, x, y, w, 12);
    usi_frame(cv.ord(), pclip, USI_WM_XOR, USI_BLACK, USI_SOLID, x - 1, y - 1, w + 2, 14);
}

// Makes room for hyphenation parameters in a ruler that has none: a zeroed CCS_HPB is inserted,
// the flag set and the length at byte 2 raised. A ruler already flagged is left alone.
int32_t lr_addhpb(int32_t hrul)
{
    std::vector<uint8_t> c;
    int32_t r = bytes_of(hrul, &c);
    if (r < 0)
        return r;
    if (c.size() < sizeof(CCS_RULER))
        return TXT_EBADSTREAM;
    const uint16_t flags = be16(&c[4]);
    if (flags & RUL_HPB)
        return 0;
    // The block goes behind the tab stops, four bytes each, and the leader characters: with 2
    // stops and 1 leader character that is 9 bytes after the fixed part.
    const uint32_t at = uint32_t(sizeof(CCS_RULER)) + 4u * be16(&c[32]) + c[1];
    if (at > c.size())
        return TXT_EBADSTREAM;
    c.insert(c.begin() + at, sizeof(CCS_HPB), 0);
    put_be16(&c[4], flags | RUL_HPB);
    put_be16(&c[2], be16(&c[2]) + uint32_t(sizeof(CCS_HPB)));
    if ((r = emm_resz(hrul, uint32_t(c.size()), nullptr)) < 0)
        return r;
    return emm_put(hrul, 0, uint32_t(c.size()), c.data());
}

// Turns a text position into one for the ruler: the cell table is replaced by a single cell
// holding the code's offset and length in the text. rep_ruler, llr_undo and llr_update read the
// offset back from that cell.
int32_t adj_rulpos(D_RULSEL* prs, const E_RULER* pe, uint32_t size)
{
    prs->pos.l.size = pe->size;
    if (prs->pos.l.hcoff) {
        llg_access(prs->pos.l.hcoff, -1);
        prs->pos.l.hcoff = 0;
    }
    prs->pos.c.num = 0;
    const E_CELL c{0, 0, int32_t(pe->size.w), int32_t(pe->size.h), pe->roff, pe->soff, 0, size};
    return llg_table(1, sizeof c, &c, &prs->pos.l.hcoff);
}

int32_t fn_ruler(D_TED* pdt, int32_t mx, int32_t my, D_RULSEL* prs)
{
    *prs = D_RULSEL{};
    std::vector<E_RULER> list;
    int32_t r = rulers(pdt->hrullst, &list);
    if (r < 0)
        return r;
    const int32_t band = mca_m(kBand, MEA_PIXEL, MEA_BASE, o_doc.dpiy, 0);
    for (uint32_t i = 0; i < list.size(); ++i) {
        const E_RULER& e = list[i];
        // A hit needs e.size.y - band <= my < e.size.y. With a band of 200 and a line at 1000, my
        // from 800 to 999 hits. The sum in x is done in 64 bits so that it cannot overflow.
        if (mx < e.size.x || int64_t(mx) >= int64_t(e.size.x) + e.size.w || my + band < e.size.y ||
            my + band >= e.size.y + band)
            continue;
        std::vector<uint8_t> code;
        // The code is also read by itself because the cell needs its length in the text; copy_code
        // may have made the copy longer by a CCS_HPB.
        if ((r = text_code(pdt->f.htxt, e.roff, &code)) < 0 || (r = copy_code(pdt->f.htxt, e.roff, &prs->hrul)) < 0)
            return r;
        int32_t toff = e.toff;
        if ((r = llp_crpos(pdt->f.hfrh, &toff, pdt, &prs->pos, 0)) < 0 ||
            (r = adj_rulpos(prs, &e, uint32_t(code.size()))) < 0) {
            forget(prs);
            return r;
        }
        prs->valid = 1;
        prs->change = 0;
        prs->ridx = i;
        prs->fsize = e.fsize;
        return 0;
    }
    return LT_EOUTSIDE;
}

// Writes the edited copy over the ruler code and describes the change in pm. A toff of -1 there
// means that nothing was written, which llr_delsel tests before it reformats.
int32_t rep_ruler(D_RULSEL* prs, TMD* pm)
{
    *pm = TMD{-1, 0, 0, 0};
    if (!prs->change)
        return 0;
    int32_t toff = 0;
    uint32_t osize = 0;
    std::vector<uint8_t> now, old;
    int32_t r = lp_cinfo(prs->pos.l.hcoff, 0, &toff, &osize);
    if (r < 0 || (r = bytes_of(prs->hrul, &now)) < 0 || (r = text_code(prs->pos.f.htxt, toff, &old)) < 0)
        return r;
    // The length field is 16 bits wide, so a longer ruler is refused before the text is touched.
    if (now.size() < sizeof(CCS_RULER) || now.size() > 0xFFFF)
        return TXT_EBADSTREAM;
    put_be16(&now[2], uint32_t(now.size()));
    uint32_t flags = CHG_RULREP;
    lt_r_flags(old.data(), now.data(), &flags);
    uint32_t base = 0;
    // The text is first grown or shrunk by the difference, then the whole new code is put over the
    // place: from 50 to 58 bytes, 8 are inserted and all 58 written.
    if ((r = emm_put(prs->hrul, 0, uint32_t(now.size()), now.data())) < 0 ||
        (r = txt_info(prs->pos.f.htxt, nullptr, &base)) < 0 ||
        (r = emm_indel(prs->pos.f.htxt, base + uint32_t(toff), int32_t(now.size()) - int32_t(old.size()), nullptr)) < 0 ||
        (r = emm_put(prs->pos.f.htxt, base + uint32_t(toff), uint32_t(now.size()), now.data())) < 0)
        return r;
    *pm = TMD{toff, uint32_t(old.size()), uint32_t(now.size()), flags};
    prs->change = 0;
    return 0;
}

// Ends the selection, optionally erasing its frame (rflag) and writing a pending change back
// (fflag). With kflag a selection that has a change survives the write.
int32_t llr_delsel(ORD* pord, CLR* pclip, D_TED* pdt, D_RULSEL* prs, int16_t rflag, int16_t fflag, int16_t kflag)
{
    if (!prs)
        prs = &pdt->r;
    if (prs->valid <= 0)
        return 0;
    // Worked out before rep_ruler, which clears change. The frame is likewise erased before
    // forget, while the position is still there.
    const bool keep = kflag && prs->change;
    if (rflag && !keep)
        llr_drsel(pord, pclip, prs);
    TMD m{-1, 0, 0, 0};
    int32_t r = 0;
    if (fflag && prs->change && (r = rep_ruler(prs, &m)) >= 0)
        modt_rulmbox(0);
    if (!keep)
        forget(prs);
    if (r >= 0 && m.toff >= 0)
        r = lf_update(pdt, &m, 0);
    return r;
}

int32_t llr_undo(D_TED* pdt)
{
    D_RULSEL* prs = &pdt->r;
    if (prs->valid <= 0 || !prs->change)
        return 0;
    int32_t toff = 0, hnew = 0;
    int32_t r = lp_cinfo(prs->pos.l.hcoff, 0, &toff, nullptr);
    if (r < 0 || (r = copy_code(prs->pos.f.htxt, toff, &hnew)) < 0)
        return r;
    // hnew is released whether or not the replacement succeeded; after this the selection goes on
    // with prs->hrul alone.
    r = rep_seg(&prs->hrul, hnew);
    emm_rel(hnew);
    if (r < 0)
        return r;
    prs->change = 0;
    llr_drrul(nullptr, nullptr, pdt, int32_t(prs->ridx), 0, 0);
    modt_rulmbox(1);
    return 0;
}

// Keeps the selection across a reformat only if the change began at its own ruler and the code
// there has the new size. The index is looked up again, as the list may have been rebuilt.
int32_t llr_update(int32_t cstat, D_TED* pdt, const TMD* pm)
{
    D_RULSEL* prs = &pdt->r;
    if (prs->valid <= 0 || cstat == LT_EOUTSIDE)
        return 0;
    bool kept = false;
    if (cstat >= 0 && pm->snew != 0) {
        int32_t toff = 0;
        std::vector<uint8_t> code;
        std::vector<E_RULER> list;
        if (lp_cinfo(prs->pos.l.hcoff, 0, &toff, nullptr) >= 0 && toff == pm->toff &&
            text_code(pdt->f.htxt, toff, &code) >= 0 && code.size() == pm->snew &&
            rulers(pdt->hrullst, &list) >= 0) {
            for (uint32_t i = 0; i < list.size() && !kept; ++i) {
                if (list[i].roff != toff)
                    continue;
                prs->ridx = i;
                prs->fsize = list[i].fsize;
                kept = adj_rulpos(prs, &list[i], uint32_t(code.size())) >= 0;
            }
        }
    }
    if (!kept)
        forget(prs);
    return 0;
}

int32_t llr_mclick(D_TED* pdt, int32_t mx, int32_t my, int32_t mxp, uint16_t keyflg)
{
    D_RULSEL sel{};
    int32_t r = fn_ruler(pdt, mx, my, &sel);
    if (r == LT_EOUTSIDE)
        return 0;
    if (r < 0)
        return r;
    if (pdt->r.valid > 0) {
        // A click in the ruler already selected drops the fresh copy and edits the existing one,
        // which may hold changes the text does not have yet.
        if (pdt->r.ridx == sel.ridx) {
            forget(&sel);
            if (keyflg & NKC_SHIFT)
                return 0;  // the ruler dialog's
            llr_drrul(nullptr, nullptr, pdt, int32_t(pdt->r.ridx), -1, mxp);
            return 0;
        }
        // Read before llr_delsel clears it. Once a change was written and the text reformatted,
        // the position and index in sel may be out of date, so the click ends there and selects
        // nothing.
        const bool pending = pdt->r.change != 0;
        r = llr_delsel(nullptr, nullptr, pdt, nullptr, 1, 1, 0);
        if (pending || r < 0) {
            forget(&sel);
            return r;
        }
    }
    // The copy and position now belong to pdt->r, so sel must not be passed to forget after this.
    pdt->r = sel;
    modt_rulmbox(1);
    llr_drsel(nullptr, nullptr, &pdt->r);
    return 0;
}
