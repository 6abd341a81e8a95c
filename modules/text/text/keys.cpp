// Keyboard editing: the key table, the key buffer that collects typed characters, deletions and
// kerning nudges until the user pauses (so that the chain is set once per pause, not per key),
// and the key functions that move the cursor, extend the block and nudge manual kerning.

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas.h"
#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/form.h"
#include "vxk/keycode.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"

// 0 means nothing is buffered, 1 means kerning nudges are pending with no memory behind them, and
// a larger value is a real handle. t_key tells which kind of input it holds.
int32_t h_key = 0;
int16_t t_key = 0;
// The pending nudges in pixels; kern_text converts them to base units when they are applied.
int32_t kern_xoff = 0, kern_yoff = 0;
uint32_t key_timer = 0;
int16_t wr_mode = 0;

namespace {

using KeyFn = int32_t (*)(D_TED*);

// For KT_TEXT par is the character to type, for KT_DELETE the deletion byte to buffer. The other
// types call pf.
struct SKEY_TAB {
    int16_t kcode;
    uint8_t type;
    uint8_t par;
    KeyFn pf;
};

// KT_SHIFT is only a table entry: lk_keybd turns it into KT_KERN or KT_MOVE according to the edit
// mode. t_key holds only KT_TEXT, KT_DELETE or KT_KERN.
constexpr uint8_t KT_TEXT = 0, KT_DELETE = 1, KT_MODE = 2, KT_MOVE = 3, KT_KERN = 4, KT_SHIFT = 5;
// The deletion bytes of the buffer.
constexpr uint8_t DEL_RIGHT = 0, DEL_LINE = 2, DEL_LEFT = 3;

int32_t units_x(int32_t px) { return mca_m(px, MEA_PIXEL, MEA_BASE, o_doc.dpix, 0); }
int32_t units_y(int32_t px) { return mca_m(px, MEA_PIXEL, MEA_BASE, o_doc.dpiy, 0); }


// Appends bytes to the end of a memory block.
int32_t append(int32_t h, const uint8_t* bytes, uint32_t n)
{
    // The size before the resize is where the new bytes go.
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0 || (r = emm_resz(h, size + n, nullptr)) < 0)
        return r;
    return emm_put(h, size, n, bytes);
}

void release_buffer()
{
    // The value 1 is only a mark for kerning and must not be released. Deletion bytes lie in a
    // plain memory block, typed text in a store object, so each has its own release call.
    if (h_key > 1)
        (t_key == KT_DELETE ? emm_rel(h_key) : dsm_odelete(h_key));
    h_key = 0;
    kern_xoff = kern_yoff = 0;
}

int32_t cursor_toff(const D_TED* pdt, int32_t* ptoff) { return llp_toff(&pdt->c.pos, ptoff); }

// ---- applying the buffer ----

int32_t insert_text(D_TED* pdt, TMD* pm, int32_t* pnew)
{
    // c.over is 0 for a cursor at a cell, otherwise the typing offset plus one, so 501 inserts at
    // 500. That leaves offset 0 usable beyond the chain as well.
    int32_t at = pdt->c.over - 1;
    int32_t r = pdt->c.over ? 0 : cursor_toff(pdt, &at);
    if (r >= 0 && (r = lt_ins(pdt->f.htxt, at, h_key, pm, 0)) >= 0)
        *pnew = pm->toff + int32_t(pm->snew);
    return r;
}

// A copy of the cursor moved without drawing.
int32_t nudge(D_TED* pdt, D_CURSOR* pc, int32_t xoff, int16_t xmode)
{
    return llc_setpos(pdt, pc, nullptr, xoff, 0, xmode, 1, 0);
}

// Deletions typed beyond the chain's last frame, counted in elements from the typing offset and
// kept within the overflowing text. A line deletion there has no line to take.
int32_t delete_over(D_TED* pdt, const std::vector<uint8_t>& bytes, TMD* pm, int32_t* pnew)
{
    int32_t end = 0;
    int32_t r = llc_chainend(pdt, &end);
    if (r < 0)
        return r;
    std::vector<int32_t> bounds;  // element starts from the chain's end, and the text's end
    size_t at = 0;
    {
        const ltx::TextLock t(pdt->f.htxt);
        if (t.status() < 0)
            return t.status();
        for (uint32_t off = uint32_t(std::max(end, 0)); off < t.size();) {
            bounds.push_back(int32_t(off));
            // Advances by at least one byte, so the loop ends even if the skip length is 0.
            off += uint32_t(std::max(txt_fskip(t.data() + off), 1));
        }
        // The text's end closes the last element, so each element lies between two neighbouring
        // bounds.
        bounds.push_back(int32_t(t.size()));
    }
    const int32_t cur = pdt->c.over - 1;
    while (at + 1 < bounds.size() && bounds[at] < cur)
        ++at;
    size_t from = at, to = at;
    // With bounds 100, 101, 105, 106 and the typing offset 105, two deletions to the left and one
    // to the right take 100 to 106. The checks stop from at the chain's end and to at the text's
    // end.
    for (uint8_t b : bytes) {
        if (b == DEL_LEFT && from > 0)
            --from;
        else if (b == DEL_RIGHT && to + 1 < bounds.size())
            ++to;
    }
    *pm = TMD{-1, 0, 0, 0};
    if (from == to)
        return 0;
    if ((r = lt_del(pdt->f.htxt, bounds[from], bounds[to], pm, TXE_KEEPFMT)) >= 0)
        *pnew = bounds[from];
    return r;
}

// Replays the buffered deletion keys on two copies of the cursor, one moving left and one moving
// right, and then deletes the text between them in one go. With one-byte characters at offset 50,
// two keys to the left and one to the right delete 48 to 51.
int32_t delete_text(D_TED* pdt, TMD* pm, int32_t* pnew)
{
    std::vector<uint8_t> bytes;
    {
        // The bytes are copied so that the lock on the buffer ends before the text is changed.
        ltx::Locked b(h_key);
        if (b.status() < 0)
            return b.status();
        bytes.assign(b.data(), b.data() + b.size());
    }
    if (pdt->c.over)
        return delete_over(pdt, bytes, pm, pnew);
    // Both copies get their positions through llp_copypos and give them back below, also after a
    // failure, so the live cursor keeps its own.
    D_CURSOR s1 = pdt->c, s2 = pdt->c;
    llp_copypos(&s1.pos, &pdt->c.pos);
    llp_copypos(&s2.pos, &pdt->c.pos);
    int32_t r = 0;
    for (size_t i = 0; r >= 0 && i < bytes.size(); ++i) {
        switch (bytes[i]) {
        case DEL_RIGHT: r = nudge(pdt, &s2, 1, 1); break;
        case DEL_LEFT: r = nudge(pdt, &s1, -1, 1); break;
        case DEL_LINE:
            // One copy goes to the line's start and the other to its end. The first then steps one
            // further left, so the deletion also joins up with what stands before the line.
            if ((r = nudge(pdt, &s1, 0, 0)) >= 0 && (r = nudge(pdt, &s2, 0, 2)) >= 0)
                r = nudge(pdt, &s1, -1, 1);
            break;
        default: break;
        }
    }
    int32_t t1 = 0, t2 = 0;
    if (r >= 0 && (r = llp_toff(&s1.pos, &t1)) >= 0)
        r = llp_toff(&s2.pos, &t2);
    llp_delpos(&s1.pos);
    llp_delpos(&s2.pos);
    if (r < 0)
        return r;
    if (t1 > t2)
        std::swap(t1, t2);
    // The offset -1 tells lf_update that there is nothing to set.
    if (t1 == t2) {
        *pm = TMD{-1, 0, 0, 0};
        return 0;
    }
    if ((r = lt_del(pdt->f.htxt, t1, t2, pm, TXE_KEEPFMT)) >= 0)
        *pnew = t1;
    return r;
}

// Adds the pending nudges to the manual kerning found at the cursor. The result is a new code, a
// changed one or a removed one.
int32_t kern_text(D_TED* pdt, TMD* pm, int32_t*)
{
    *pm = TMD{-1, 0, 0, 0};
    if ((kern_xoff == 0 && kern_yoff == 0) || pdt->c.over)
        return 0;
    int32_t h = 0, v = 0, at = -1;
    uint32_t base = 0;
    int32_t r = llc_findkern(&pdt->c, &h, &v, &at, &base);
    if (r < 0)
        return r;
    h += units_x(kern_xoff);
    v += units_y(kern_yoff);
    uint8_t code[sizeof(CCS_MANKERN)] = {CC_MANKERN, 3};
    ltx::put_be32(code + offsetof(CCS_MANKERN, hkern), h);
    ltx::put_be32(code + offsetof(CCS_MANKERN, vkern), v);
    // No kerning code stands here, so one is inserted at the cursor, unless the sums are zero and
    // none is needed.
    if (at < 0) {
        if (h == 0 && v == 0)
            return 0;
        if ((r = cursor_toff(pdt, &at)) < 0)
            return r;
        return lt_sins(pdt->f.htxt, at, code, sizeof code, pm);
    }
    // An existing value of 30 with nudges worth -30 leaves nothing, so the code is taken out of
    // the text.
    if (h == 0 && v == 0)
        return lt_del(pdt->f.htxt, at, at + int32_t(sizeof code), pm, 0);
    // The code keeps its length and is overwritten in place. Old and new size are therefore equal,
    // and no later offset shifts.
    if ((r = emm_put(pdt->f.htxt, base + uint32_t(at), sizeof code, code)) < 0)
        return r;
    *pm = TMD{at, sizeof code, sizeof code, 0};
    return 0;
}

// ---- key functions ----

int32_t unmark(D_TED* pdt) { return llb_delete(nullptr, nullptr, pdt, 1); }

// The modes say where an offset counts from: 0 is the start, 1 the present place and 2 the end.
// m_lend thus uses 2 across and 1 down, to stay on its line.
int32_t move(D_TED* pdt, int32_t xoff, int32_t yoff, int16_t xmode, int16_t ymode)
{
    return llc_setpos(pdt, nullptr, nullptr, xoff, yoff, xmode, ymode, 1);
}

int32_t m_up(D_TED* pdt) { return move(pdt, 0, -1, 1, 1); }
int32_t m_down(D_TED* pdt) { return move(pdt, 0, 1, 1, 1); }
int32_t m_left(D_TED* pdt) { return move(pdt, -1, 0, 1, 1); }
int32_t m_right(D_TED* pdt) { return move(pdt, 1, 0, 1, 1); }
int32_t m_fstart(D_TED* pdt) { return move(pdt, 0, 0, 0, 0); }
int32_t m_fend(D_TED* pdt) { return move(pdt, 0, 0, 2, 2); }
int32_t m_lstart(D_TED* pdt) { return move(pdt, 0, 0, 0, 1); }
int32_t m_lend(D_TED* pdt) { return move(pdt, 0, 0, 2, 1); }

// The next space cell of the cursor's line in direction dir; else the line's end cell, or one
// cell on when the cursor stands there already.
int32_t m_word(D_TED* pdt, int dir)
{
    std::vector<E_CELL> cells;
    int32_t r = ltx::all(pdt->c.pos.l.hcoff, &cells);
    if (r < 0 || cells.empty())
        return r;
    const int64_t cur = pdt->c.pos.c.num, n = int64_t(cells.size());
    int64_t found = -1;
    {
        const ltx::TextLock t(pdt->f.htxt);
        if (t.status() < 0)
            return t.status();
        // The search starts one cell beyond the cursor, so a repeated key does not stop at the
        // same space. Cells whose offset lies outside the text are passed over.
        for (int64_t i = cur + dir; i >= 0 && i < n; i += dir) {
            const int32_t at = cells[size_t(i)].toff;
            if (at >= 0 && uint32_t(at) < t.size() && t.data()[at] == ' ') {
                found = i;
                break;
            }
        }
    }
    // With 12 cells and no space to the right of cell 5, the cursor goes to cell 11. Pressed again
    // there, the key moves one cell on, which can lead into the next line.
    if (found < 0) {
        const int64_t end = dir < 0 ? 0 : n - 1;
        if (cur == end)
            return move(pdt, dir, 0, 1, 1);
        found = end;
    }
    return move(pdt, int32_t(found), 0, 0, 1);
}
int32_t m_wprev(D_TED* pdt) { return m_word(pdt, -1); }
int32_t m_wnext(D_TED* pdt) { return m_word(pdt, 1); }
int32_t m_tstart(D_TED* pdt) { return llc_move(pdt, 0); }
int32_t m_tend(D_TED* pdt)
{
    // Beyond the visible chain the cursor stands at the end of its last frame, and keys go on at
    // the end of the text.
    int32_t r = llc_move(pdt, int32_t(pdt->tsize));
    // Tried in turn: the text's end as a normal position, then as a place beyond the chain, and
    // last the end of the chain's last frame.
    if (r == LT_EOUTSIDE && (r = llc_overflow(pdt, int32_t(pdt->tsize), 1)) == LT_EOUTSIDE)
        r = last_frame(pdt);
    return r;
}

// A plain move removes the block; its Shift twin extends it to the cursor instead.
int32_t plain(D_TED* pdt, KeyFn m)
{
    unmark(pdt);
    return m(pdt);
}

int32_t extend(D_TED* pdt, KeyFn m)
{
    D_BLOCK* pb = &pdt->b;
    // The first Shift move starts an empty block at the old cursor place. This must happen before
    // the move, as only the end follows the cursor.
    if (!pb->valid) {
        llp_copypos(&pb->start, &pdt->c.pos);
        llp_copypos(&pb->end, &pdt->c.pos);
        pb->curfrm = D_FRAME{};
        llb_setfrm(pdt, pdt->f.hmpgh, pdt->f.hfrh);
        pb->valid = 1;
    }
    const int32_t before = pdt->c.pos.f.hfrh;
    int32_t r = m(pdt);
    if (r < 0)
        return r;
    // The block tracks the frame its moving end is in, so it is told when the move has crossed
    // into another.
    if (!same(pdt->c.pos.f.hfrh, before) && (r = llb_setfrm(pdt, pdt->c.pos.f.hmpgh, pdt->c.pos.f.hfrh)) < 0)
        return r;
    if ((r = llb_moveend(pdt, &pdt->c.pos)) < 0)
        return r;
    pdt->state = TS_TEXT;
    int32_t s = 0, e = 0;
    // Moving back to where the block began leaves it empty, and an empty block is removed.
    if (llp_toff(&pb->start, &s) >= 0 && llp_toff(&pb->end, &e) >= 0 && s == e)
        llb_delete(nullptr, nullptr, pdt, 1);
    return 0;
}

// The move and its nudge are template arguments, so each combination is a plain function that fits
// into the key table.
template <KeyFn M, int DX, int DY>
int32_t shifted(D_TED* pdt)
{
    return ed_mode ? kf_kerning(pdt, DX, DY) : extend(pdt, M);
}
template <KeyFn M>
int32_t plain_key(D_TED* pdt)
{
    return plain(pdt, M);
}
template <KeyFn M, int DX, int DY>
int32_t nudged(D_TED* pdt)
{
    return ed_mode ? kf_kerning(pdt, DX, DY) : plain(pdt, M);
}

// The key functions by name: plain moves remove the block, their Shift twins extend it, and in
// the kerning edit mode the Shift, word and text keys nudge by (dx, dy) pixels.
constexpr KeyFn kf_up = plain_key<m_up>, kf_down = plain_key<m_down>, kf_left = plain_key<m_left>,
                kf_right = plain_key<m_right>, kf_fstart = plain_key<m_fstart>, kf_fend = plain_key<m_fend>,
                kf_lstart = plain_key<m_lstart>, kf_lend = plain_key<m_lend>;
constexpr KeyFn kf_sup = shifted<m_up, 0, 1>, kf_sdown = shifted<m_down, 0, -1>, kf_sleft = shifted<m_left, -1, 0>,
                kf_sright = shifted<m_right, 1, 0>, kf_sfstart = shifted<m_fstart, 0, 1>,
                kf_sfend = shifted<m_fend, 0, -1>, kf_slstart = shifted<m_lstart, -1, 0>,
                kf_slend = shifted<m_lend, 1, 0>, kf_swprev = shifted<m_wprev, -32, 0>,
                kf_swnext = shifted<m_wnext, 32, 0>, kf_ststart = shifted<m_tstart, 0, 32>,
                kf_stend = shifted<m_tend, 0, -32>;
constexpr KeyFn kf_wprev = nudged<m_wprev, -8, 0>, kf_wnext = nudged<m_wnext, 8, 0>,
                kf_tstart = nudged<m_tstart, 0, 32>, kf_tend = nudged<m_tend, 0, -32>;

int32_t kf_pprev(D_TED* pdt) { return ed_mode ? kf_kerning(pdt, 0, 8) : 0; }
int32_t kf_pnext(D_TED* pdt) { return ed_mode ? kf_kerning(pdt, 0, -8) : 0; }
int32_t kf_kstart(D_TED* pdt)
{
    unmark(pdt);
    return kf_kerning(pdt, 0, 32);
}
int32_t kf_kend(D_TED* pdt)
{
    unmark(pdt);
    return ed_mode ? kf_kerning(pdt, 0, -32) : 0;
}
// The cursor is drawn before and after the switch, so that its old look gives way to the new one.
int32_t kf_edmode(D_TED* pdt)
{
    unmark(pdt);
    llc_draw(nullptr, nullptr, &pdt->c);
    ed_mode = ed_mode ? 0 : 1;
    if (ed_mode)
        llc_koff(&pdt->c);
    llc_draw(nullptr, nullptr, &pdt->c);
    return 0;
}
int32_t kf_wrmode(D_TED*)
{
    // Typed text is always inserted: there is no overwrite mode.
    wr_mode = 0;
    return 0;
}

// Holds 34 keys and a closing entry with code 0, at which find_key stops. A new key goes before
// that entry and needs a larger array size. The first matching entry wins.
const SKEY_TAB skey_tab[35] = {
    {int16_t(0x8001), KT_MOVE, 0, kf_up},
    {int16_t(0x8002), KT_MOVE, 0, kf_down},
    {int16_t(0x8004), KT_MOVE, 0, kf_left},
    {int16_t(0x8003), KT_MOVE, 0, kf_right},
    {int16_t(0x8301), KT_SHIFT, 0, kf_sup},
    {int16_t(0x8302), KT_SHIFT, 0, kf_sdown},
    {int16_t(0x8304), KT_SHIFT, 0, kf_sleft},
    {int16_t(0x8303), KT_SHIFT, 0, kf_sright},
    {int16_t(0x8005), KT_SHIFT, 0, kf_fstart},
    {int16_t(0x8006), KT_SHIFT, 0, kf_fend},
    {int16_t(0x800C), KT_SHIFT, 0, kf_lstart},
    {int16_t(0x8007), KT_SHIFT, 0, kf_lend},
    {int16_t(0x8305), KT_SHIFT, 0, kf_sfstart},
    {int16_t(0x8306), KT_SHIFT, 0, kf_sfend},
    {int16_t(0x830C), KT_SHIFT, 0, kf_slstart},
    {int16_t(0x8307), KT_SHIFT, 0, kf_slend},
    {int16_t(0x8401), KT_SHIFT, 0, kf_pprev},
    {int16_t(0x8402), KT_SHIFT, 0, kf_pnext},
    {int16_t(0x8404), KT_SHIFT, 0, kf_wprev},
    {int16_t(0x8403), KT_SHIFT, 0, kf_wnext},
    {int16_t(0x8701), KT_SHIFT, 0, kf_kstart},
    {int16_t(0x8702), KT_SHIFT, 0, kf_kend},
    {int16_t(0x8704), KT_SHIFT, 0, kf_swprev},
    {int16_t(0x8703), KT_SHIFT, 0, kf_swnext},
    {int16_t(0x840C), KT_SHIFT, 0, kf_tstart},
    {int16_t(0x8407), KT_SHIFT, 0, kf_tend},
    {int16_t(0x870C), KT_SHIFT, 0, kf_ststart},
    {int16_t(0x8707), KT_SHIFT, 0, kf_stend},
    {int16_t(0x801F), KT_DELETE, DEL_RIGHT, nullptr},
    {int16_t(0x831F), KT_DELETE, DEL_LINE, nullptr},
    {int16_t(0x8008), KT_DELETE, DEL_LEFT, nullptr},
    {int16_t(0x8009), KT_TEXT, CC_TAB, nullptr},
    {int16_t(0x801B), KT_MODE, 0, kf_edmode},
    {int16_t(0x800B), KT_MODE, 0, kf_wrmode},
    {0, 0, 0, nullptr},
};

const SKEY_TAB* find_key(int16_t kcode)
{
    for (const SKEY_TAB* k = skey_tab; k->kcode; ++k)
        if (nkc_cmp(k->kcode, kcode))
            return k;
    return nullptr;
}

// Deletes the marked block before a key that replaces it; false when it is still there.
bool block_gone(D_TED* pdt)
{
    if (pdt->b.valid)
        fnc_delete();
    return !pdt->b.valid;
}

int32_t buffer_text(const uint8_t* bytes, uint32_t n)
{
    int32_t r = 0;
    if (!h_key && (r = dsm_ocreate(RK_TXT, 0, &h_key)) < 0) {
        // A failed creation must leave 0 behind, or the next key would append to a buffer that
        // does not exist.
        h_key = 0;
        return r;
    }
    return append(h_key, bytes, n);
}

// Keeps one byte per deletion key, in the order typed. The first key allocates the block, later
// ones append to it.
int32_t buffer_delete(uint8_t what)
{
    if (!h_key) {
        void* p = nullptr;
        int32_t r = emm_alloc(1, 0, &h_key, &p);
        if (r < 0) {
            h_key = 0;
            return r;
        }
        *static_cast<uint8_t*>(p) = what;
        emm_ewrite(h_key);
        return 0;
    }
    return append(h_key, &what, 1);
}

}  // namespace

int16_t llk_buffer() { return h_key ? 1 : 0; }

// Adds a nudge in pixels to the pending ones and moves only the drawn cursor; the text changes
// when llk_flush runs. Two calls with dx 1 leave kern_xoff at 2.
int32_t kf_kerning(D_TED* pdt, int32_t dx, int32_t dy)
{
    if (pdt->c.valid <= 0)
        return 0;
    // lk_keybd has flushed input of another kind before it calls a key function, so a buffer found
    // here holds kerning.
    if (!h_key) {
        h_key = 1;
        t_key = KT_KERN;
        kern_xoff = dx;
        kern_yoff = dy;
    } else {
        kern_xoff += dx;
        kern_yoff += dy;
    }
    D_CURSOR* pc = &pdt->c;
    llc_draw(nullptr, nullptr, pc);
    pc->xoff += units_x(dx);
    pc->yoff += units_y(dy);
    pc->hkern += units_x(dx);
    pc->vkern += units_y(dy);
    pc->blink = -1;
    llc_draw(nullptr, nullptr, pc);
    return 0;
}

// Moves the cursor to the end of the text the chain holds. A chain without such a place leaves it
// where it is and is not an error.
int32_t last_frame(D_TED* pdt)
{
    int32_t end = 0;
    const int32_t r = llc_chainend(pdt, &end);
    if (r < 0)
        return r == LT_EOUTSIDE ? 0 : r;
    return llc_move(pdt, end);
}

// Applies the buffered input as one text change, so the chain is set once for many keys. With
// cflag the cursor is then placed behind the change. Without a valid cursor it does nothing and
// the buffer stays.
int32_t llk_flush(D_TED* pdt, int16_t cflag)
{
    if (pdt->state == TS_IDLE || pdt->c.valid <= 0 || !h_key)
        return 0;
    pdt->c.snap_valid = 0;
    TMD m{-1, 0, 0, 0};
    // Kerning leaves this at -1, so the cursor is not placed anew after a nudge.
    int32_t to = -1;
    int32_t r = t_key == KT_DELETE ? delete_text(pdt, &m, &to)
                : t_key == KT_KERN ? kern_text(pdt, &m, &to)
                                   : insert_text(pdt, &m, &to);
    // The buffer must be empty before lf_update runs. That call can move to another frame, and
    // llf_delted would then flush the same keys a second time.
    release_buffer();
    if (r >= 0)
        r = lf_update(pdt, &m, 0);
    if (r >= 0 && cflag && to >= 0) {
        int32_t at = 0;
        if ((r = llc_move(pdt, to)) == LT_EOUTSIDE)
            r = llc_overflow(pdt, to, 1);  // the keys went beyond the chain's last frame
        else if (r >= 0 && cursor_toff(pdt, &at) >= 0 && at != to)
            pdt->c.over = to + 1;  // no cell stands behind a space that ends the line: keys go on there
    }
    return r;
}

// Handles one key or one piece of text. A first byte of 255 in pcbuf means there is no character
// and the key code counts. Without an event the text in pcbuf is typed and applied at once. It
// returns EV_NOTCONSUMED if no text can be edited, otherwise 0.
int32_t lk_keybd(EVD* evd, uint8_t* pcbuf)
{
    D_TED* pdt = lg_d();
    if (!evd && pcbuf[0] == 255)
        return 0;
    // The state is tested twice because llf_fcheck may enter the frame anew and change it.
    if (pdt->state == TS_IDLE || !llf_fcheck(pdt, 1) || pdt->sleep || pdt->state == TS_IDLE)
        return EV_NOTCONSUMED;
    if (pdt->state == TS_RULER && evd && uint16_t(evd->kcode) == 0x800F && pdt->r.valid > 0 && pdt->r.change)
        return lg_stat(llr_undo(pdt)), 0;
    if (pdt->state != TS_TEXT || pdt->c.valid <= 0)
        return 0;
    const SKEY_TAB* k = nullptr;
    uint8_t type = KT_TEXT;
    uint8_t one = 0;
    char chrtab[256] = {};
    const uint8_t* bytes = pcbuf;
    uint32_t nbytes = 0;
    if (pcbuf[0] == 255) {
        k = evd ? find_key(evd->kcode) : nullptr;
        if (!k) {
            const uint16_t kc = evd ? uint16_t(evd->kcode) : 0;
            if (kc == 0x841B) {
                // Text chosen in the character table is typed like keys; any other outcome drops
                // the key.
                if (fom_chrtab(chrtab, 0) != 7 || !chrtab[0])
                    return 0;
                bytes = reinterpret_cast<const uint8_t*>(chrtab);
                nbytes = uint32_t(strnlen(chrtab, sizeof chrtab - 1));
            } else if ((kc & 0x8000) || (kc & 0xFF) < 32) {
                // Function keys that are not in the table, and control codes below 32, type
                // nothing.
                return 0;
            } else {
                one = uint8_t(kc);
                bytes = &one;
                nbytes = 1;
            }
        } else {
            type = k->type;
            if (type == KT_TEXT) {
                one = k->par;
                bytes = &one;
                nbytes = 1;
            }
        }
    } else {
        // pcbuf holds one text element, which may be longer than one byte.
        nbytes = uint32_t(std::max(txt_fskip(pcbuf), 1));
    }
    if (type == KT_SHIFT)
        type = ed_mode ? KT_KERN : KT_MOVE;
    int32_t r = 0;
    // The buffer holds one kind of input at a time. Typing "ab" and then deleting first inserts
    // "ab" and then starts a deletion buffer. A move always flushes, because t_key is never
    // KT_MOVE.
    if (h_key && type != t_key)
        r = llk_flush(pdt, 1);
    // Each key sets the time anew. A key_delay of 500 adds 100 to the timer value, and a negative
    // one counts as 0.
    key_timer = nkc_timer() + uint32_t(std::max<int32_t>(pmmpb->key_delay, 0) / 5);
    if (r >= 0) {
        switch (type) {
        case KT_TEXT:
            t_key = KT_TEXT;
            // If the marked block could not be deleted, the typed text is dropped rather than put
            // beside it.
            if (block_gone(pdt))
                r = buffer_text(bytes, nbytes);
            break;
        case KT_DELETE:
            // With a block marked, the key deletes just that block and nothing is buffered.
            if (pdt->b.valid) {
                fnc_delete();
            } else {
                t_key = KT_DELETE;
                r = buffer_delete(k->par);
            }
            break;
        default: r = k->pf(pdt); break;
        }
    }
    if (r >= 0 && !evd)
        r = llk_flush(pdt, 1);
    if (r < 0)
        lg_stat(r);
    return 0;
}

int32_t ev_key(EVD* evd)
{
    uint8_t cbuf[16];
    // Filled with 255 so that lk_keybd sees "no character" unless pmo_key writes one.
    std::memset(cbuf, 255, sizeof cbuf);
    const int16_t kc = evd->kcode;
    // These two keys skip pmo_key and go to find_macro as they came.
    if (nkc_cmp(pmmpb->fkey[22], kc) || nkc_cmp(pmmpb->fkey[23], kc))
        return find_macro(evd) == 1 ? lk_keybd(evd, cbuf) : 0;
    uint16_t k = uint16_t(kc);
    if (pmo_key(0, &k, cbuf) != 1)
        return 0;
    evd->kcode = int16_t(k);
    // The key is typed only if find_macro returns 1; otherwise it ends here.
    return find_macro(evd) == 1 ? lk_keybd(evd, cbuf) : 0;
}
