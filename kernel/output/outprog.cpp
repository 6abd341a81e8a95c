// The output-program interpreter: work buffers sized to the strip that free memory allows, and
// stages run strip by strip over windows onto the whole area.

#include <algorithm>
#include <cstring>

#include "output/outint.h"
#include "vxk/blocks.h"
#include "vxk/memory.h"

namespace {

// Runs an output request by interpreting its byte program: a buffer count, two bytes per work
// buffer, then stage codes with their operands. out_obj hands the request to a Run, whose go()
// checks the program, maps the clip to destination and source rectangles, allocates the buffers
// and loops over strips. For a strip, run_strip walks the codes and run_stage points one shared
// parameter block at the operands before calling the stage. Once the destination is open for
// writing, go() must leave through finish().
constexpr int32_t kBadProgram = -25;
constexpr int kMaxBufs = 8;
constexpr int kMaxBufOps = 8;
constexpr int kMaxParOps = 16;
constexpr int kMaxImmOps = 16;
constexpr uint32_t kPlanesApart = 0x7FFFFFFE;  // ord_swidth: planes one after another
constexpr uint32_t kReserveAbove = 30000;       // free memory beyond which a reserve is kept
constexpr uint32_t kReserve = 15000;

const uint8_t kClearOps[] = {OUTP_BUF, OUTP_END};
const uint8_t kFillOps[] = {OUTP_BUF, OUTP_IMM, OUTP_END};

struct WorkBuf {
    ORD o{};           // the whole buffer; pbase stays null
    bool dstsized = false;
    int32_t h = 0;
    uint8_t* base = nullptr;
};

// The stage's function and operand description for a code, or false.
bool stage_of(const OOPB& p, uint8_t c, int32_t (**pf)(OFPB*), const uint8_t** ppd)
{
    if (c == OUTP_CLEAR) {
        *pf = c_clear;
        *ppd = kClearOps;
    } else if (c == OUTP_FILL) {
        *pf = c_fill;
        *ppd = kFillOps;
    } else {
        if (!p.pofd || !p.pofd[c].pf || !p.pofd[c].ppd)
            return false;
        *pf = p.pofd[c].pf;
        *ppd = p.pofd[c].ppd;
    }
    return true;
}

// Bits 4 and 5 of an operand byte hold the plane, the others the buffer: 0x21 is plane 2 of buffer
// 1.
uint8_t plane_of(uint8_t b) { return (b >> 4) & 3; }
uint8_t buffer_of(uint8_t b) { return b & static_cast<uint8_t>(~0x30); }

// Walks the stages once without running them: every operand within the limits and naming what
// the request and the program have. Modules pass programs too.
bool valid_program(const OOPB& p, const WorkBuf* bufs, int n, const uint8_t* pos)
{
    for (;;) {
        const uint8_t c = *pos++;
        if (c == OUTP_END)
            return true;
        if (c == OUTP_RESUME)
            continue;
        int32_t (*pf)(OFPB*) = nullptr;
        const uint8_t* d = nullptr;
        if (!stage_of(p, c, &pf, &d))
            return false;
        int nb = 0, np = 0, ni = 0;
        for (; *d != OUTP_END; ++d) {
            const uint8_t b = *pos++;
            switch (*d) {
            case OUTP_BUF: {
                if (++nb > kMaxBufOps)
                    return false;
                // A work buffer's plane must exist, as place() multiplies it by the plane size
                // with no check of its own.
                const uint8_t i = buffer_of(b);
                if (i == OUTP_SRC) {
                    if (!p.posrc)
                        return false;
                } else if (i != OUTP_DST && (i >= n || plane_of(b) >= bufs[i].o.nplanes)) {
                    return false;
                }
                break;
            }
            case OUTP_PAR:
                if (++np > kMaxParOps || (b != 0xFF && !p.pblk))
                    return false;
                break;
            case OUTP_IMM:
                if (++ni > kMaxImmOps)
                    return false;
                break;
            default: return false;
            }
        }
    }
}

// Sets a work buffer's lines for a size; the planes lie one after another.
void shape(ORD* o, uint32_t w, uint32_t h)
{
    // ord_swidth rounds the width up, so it is set again afterwards, and the huge ioff keeps the
    // line length to a single plane. At 8 bits, 10 by 5 pixels give lines of 12 bytes, width 10
    // again and planes 60 bytes apart.
    o->width = w;
    o->height = h;
    o->ioff = static_cast<int32_t>(kPlanesApart);
    ord_swidth(o);
    o->width = w;
    const uint64_t plane = uint64_t{o->swidth} * h;
    o->ioff = static_cast<int32_t>(std::min<uint64_t>(plane, 0x7FFFFFFF));
}

uint64_t bytes_of(const ORD& o) { return uint64_t{o.swidth} * o.height * o.nplanes; }

// Positions the descriptor d of work buffer w, plane pl, as a window whose pixel (ox, oy) of the
// whole area is the buffer's first; the padding in pixels into *ppad.
void place(const WorkBuf& w, uint8_t pl, int32_t ox, int32_t oy, ORD* d, void** preal, int32_t* ppad)
{
    *d = w.o;
    uint8_t* real = w.base + uint64_t{pl} * static_cast<uint32_t>(w.o.ioff);
    int32_t pad = 0;
    // The column offset is rounded up to whole line units, so pixel ox of the area lands at window
    // pixel ox + pad. At 8 bits, ox 5 gives 8 bytes and pad 3: window pixel 8 is the block's
    // first, and set_buffer moves the areas right by 3 to match.
    const int64_t xbytes = x_offset(&w.o, ox, &pad);
    // The window may lie before the block's start: only the strip's part is ever addressed.
    d->pbase = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(real) -
                                       static_cast<uintptr_t>(int64_t{oy} * w.o.swidth + xbytes));
    *preal = real;
    *ppad = pad;
}

class Run {
public:
    explicit Run(const OOPB& p) : p_(p) {}
    int32_t go();

private:
    int32_t prepare_buffers(int n);
    int32_t run_strip(const uint8_t*& resume);
    bool run_stage(const uint8_t*& pos, uint8_t code, int32_t* pstatus);
    void set_buffer(int k, uint8_t b, int32_t ox, int32_t oy, bool input, bool output);
    int32_t finish(int32_t status);

    const OOPB& p_;
    WorkBuf bufs_[kMaxBufs];
    int n_ = 0;
    // cl_ is the clip inside darea, da_ is darea with its sides swapped when mirror bit 0 is set,
    // r1_ is the current strip in da_, and s_ is the strip in darea's coordinates, from which the
    // source part is mapped.
    CLR cl_{}, da_{}, r1_{}, s_{};
    uint16_t m_ = 0, my_ = 0;
    int32_t dsth_ = 0;
    OFPB f_{};
    ORD win_[kMaxBufOps]{};
    CLR r2_{};  // the strip's source part, relative to sarea's origin
};

int32_t Run::go()
{
    const OOPB& p = p_;
    if (!p.pcmd || !p.podst)
        return kBadProgram;
    n_ = p.pcmd[0];
    if (n_ > kMaxBufs)
        return kBadProgram;
    const ORD& dst = *p.podst;
    for (int i = 0; i < n_; ++i) {
        const uint8_t a = p.pcmd[1 + 2 * i], b = p.pcmd[2 + 2 * i];
        ORD& o = bufs_[i].o;
        o = ORD{};
        o.esize = a & 0x0F;
        o.dpix = dst.dpix;
        o.dpiy = dst.dpiy;
        if (a & OUTP_DSTFMT) {
            o.esize = dst.esize;
            o.nplanes = dst.nplanes;
            o.flags = dst.flags;
            o.docplane = dst.docplane;
            o.mode = dst.mode;
            o.htlt = dst.htlt;
            o.resvd1 = dst.resvd1;
            o.resvd2 = dst.resvd2;
        } else {
            o.nplanes = b;
            o.flags = (dst.flags & 0x0F) | (o.esize != 3 ? ORD_INVERTED : 0);
            o.docplane = -1;
            o.mode = 4;
        }
        if (o.esize > 3)
            return kBadProgram;
        o.nplanes = std::max<uint8_t>(o.nplanes, 1);
        o.poff = o.esize == 1 && o.nplanes >= 2 ? 1 : 2;
        bufs_[i].dstsized = (a & OUTP_DSTSIZE) != 0;
    }
    // Checked before the destination is opened or memory is taken, so a bad program returns
    // without cleanup and run_stage can use the operands unchecked.
    if (!valid_program(p, bufs_, n_, p.pcmd + 1 + 2 * n_))
        return kBadProgram;

    cl_ = p.clip;
    if (!mca_inter(&p.darea, &cl_))
        return 0;
    const uint16_t mirror = p.mirror;
    m_ = mirror;
    // With the axes swapped, bits 1 and 2 trade places when just one is set: 3 becomes 5 and 5
    // becomes 3, while 1 and 7 stay.
    if ((m_ & 1) && ((m_ & 2) != 0) != ((m_ & 4) != 0))
        m_ ^= 6;
    my_ = (m_ & 1) ? m_ ^ 4 : m_;
    da_ = p.darea;
    if (mirror & 1)
        std::swap(da_.w, da_.h);
    mca_prorec(&p.darea, &cl_, &da_, &r1_, m_);
    s_ = cl_;
    // Reflects the span inside darea: with darea.x 100 and width 50, a clip at 110 of width 10
    // moves to 200 + 50 - 110 - 10 = 130.
    if (mirror & 1)
        s_.x = static_cast<int32_t>(2 * int64_t{p.darea.x} + p.darea.w - cl_.x - cl_.w);
    CLR r2;
    mca_prorec(&p.darea, &cl_, &p.sarea, &r2, m_);
    r2.h += 1;

    uint64_t total = 0;
    for (int i = 0; i < n_; ++i) {
        WorkBuf& w = bufs_[i];
        shape(&w.o, w.dstsized ? r1_.w : r2.w, w.dstsized ? r1_.h : r2.h);
        total += bytes_of(w.o);
    }

    ORD& d = *p.podst;
    dsth_ = d.bufh;
    // With the handle at 0, a routine that opens a buffer by its handle, as ord_mirror does, works
    // on pbase directly. finish() restores it.
    d.bufh = 0;
    if (dsth_) {
        const int32_t r = emm_write(dsth_, &d.pbase, nullptr);
        if (r < 0) {
            d.bufh = dsth_;
            return r;
        }
    }

    const bool backward = (mirror & 1) ? !(mirror & 2) : (mirror & 4) != 0;
    if (n_ > 0) {
        uint32_t free = 0;
        int32_t r = emm_free(0, &free);
        if (r < 0)
            return finish(r);
        // 30000 free bytes are used in full, while 30001 count as 15001.
        if (free > kReserveAbove)
            free -= kReserve;
        if (total > free) {
            // The height is scaled by free / total, rounded to the nearest line and at least 1:
            // 100 lines needing 90000 bytes with 45000 free give (4500000 + 45000) / 90000 = 50.
            const uint32_t h = static_cast<uint32_t>(
                std::max<uint64_t>(1, (uint64_t{r1_.h} * free + total / 2) / total));
            // A backward run starts at the far end, which needs the old height, so y moves before
            // r1_.h changes.
            if (backward)
                r1_.y = static_cast<int32_t>(int64_t{r1_.y} + r1_.h - h);
            r1_.h = h;
            (mirror & 1 ? s_.w : s_.h) = h;
            CLR first;
            mca_prorec(&p.darea, &s_, &p.sarea, &first, my_);
            for (int i = 0; i < n_; ++i) {
                WorkBuf& w = bufs_[i];
                shape(&w.o, w.o.width, w.dstsized ? h : first.h + 1);
            }
        }
    }

    for (int i = 0; i < n_; ++i) {
        WorkBuf& w = bufs_[i];
        const uint64_t size = bytes_of(w.o);
        void* a = nullptr;
        // A size beyond 31 bits is refused before the 32-bit cast could cut it, and an empty
        // buffer still gets one byte.
        const int32_t r = size > 0x7FFFFFFF ? EMM_ENOMEM : emm_alloc(std::max<uint32_t>(size, 1), 0, &w.h, &a);
        if (r < 0)
            return finish(r);
        w.base = static_cast<uint8_t*>(a);
    }

    f_.par = p.par;
    f_.resvd = p.resvd;
    int64_t left = (mirror & 1) ? cl_.w : cl_.h;
    // OUTP_RESUME moves this past itself, so stages before the marker run for the first strip and
    // are left out afterwards.
    const uint8_t* resume = p.pcmd + 1 + 2 * n_;
    int32_t status = 0;
    while (left > 0) {
        status = run_strip(resume);
        if (status < 0)
            break;
        left -= r1_.h;
        const auto rest = static_cast<uint32_t>(std::max<int64_t>(left, 0));
        if (mirror & 1) {
            s_.x = static_cast<int32_t>(s_.x + int64_t{s_.w});
            s_.w = std::min(s_.w, rest);
        } else {
            s_.y = static_cast<int32_t>(s_.y + int64_t{s_.h});
            s_.h = std::min(s_.h, rest);
        }
        // s_ always moves forward, but r1_ may go up, by the height of the next strip. 100 lines
        // in strips of 40 run backward as y 60, 20 and 0 with heights 40, 40 and 20.
        if (backward) {
            const uint32_t h = std::min(r1_.h, rest);
            r1_.y = static_cast<int32_t>(r1_.y - int64_t{h});
            r1_.h = h;
        } else {
            r1_.y = static_cast<int32_t>(r1_.y + int64_t{r1_.h});
            r1_.h = std::min(r1_.h, rest);
        }
    }
    return finish(status);
}

int32_t Run::run_strip(const uint8_t*& resume)
{
    mca_prorec(&p_.darea, &s_, &p_.sarea, &r2_, my_);
    r2_.x -= p_.sarea.x;
    r2_.y -= p_.sarea.y;
    int32_t status = 0;
    for (const uint8_t* pos = resume;;) {
        const uint8_t c = *pos++;
        if (c == OUTP_END)
            return status;
        if (c == OUTP_RESUME) {
            resume = pos;
            continue;
        }
        // A skipped stage leaves the status alone, and a positive status does not stop the strip;
        // the last stage that ran decides the result.
        if (run_stage(pos, c, &status) && status < 0)
            return status;
    }
}

void Run::set_buffer(int k, uint8_t b, int32_t ox, int32_t oy, bool input, bool output)
{
    const WorkBuf& w = bufs_[buffer_of(b)];
    int32_t pad = 0;
    place(w, plane_of(b), ox, oy, &win_[k], &f_.preal[k], &pad);
    f_.pbuf[k] = &win_[k];
    // The stage is told the size of the whole area, not the strip's, so its scale stays the same
    // from strip to strip; clip narrows the output to what the buffer holds.
    const uint32_t aw = w.dstsized ? da_.w : p_.sarea.w, ah = w.dstsized ? da_.h : p_.sarea.h;
    if (input) {
        f_.src_w = aw;
        f_.src_h = ah;
        f_.sarea = {pad, 0, aw, ah};
    }
    if (output) {
        f_.clip = {static_cast<int32_t>(int64_t{ox} + pad), oy, w.o.width, w.o.height};
        f_.darea = {pad, 0, aw, ah};
    }
}

// Reads a stage's operands, positions its buffers and calls it; false when it was skipped.
bool Run::run_stage(const uint8_t*& pos, uint8_t c, int32_t* pstatus)
{
    int32_t (*pf)(OFPB*) = nullptr;
    const uint8_t* d = nullptr;
    stage_of(p_, c, &pf, &d);
    // The operand bytes are all read before anything is decided, so pos stands at the next stage
    // even when this one is skipped. They are kept because a work buffer's role depends on its
    // place: the last is output, earlier ones input, and a lone one both.
    uint8_t ops[kMaxBufOps];
    int nb = 0, np = 0, ni = 0;
    f_.wrmode = RAS_WM_REPLACE;
    f_.mirror = 0;
    for (; *d != OUTP_END; ++d) {
        const uint8_t b = *pos++;
        if (*d == OUTP_BUF)
            ops[nb++] = b;
        else if (*d == OUTP_PAR)
            f_.pblk[np++] = b == 0xFF ? nullptr : p_.pblk[b];
        else
            f_.itab[ni++] = b;
    }
    auto is_work = [](uint8_t b) { return buffer_of(b) < kMaxBufs; };
    // A stage that turns a source-sized buffer into a destination-sized one does not mirror:
    // its input window is the unmirrored source part of the strip.
    const bool unmirrored = nb > 1 && p_.mirror != 0 && is_work(ops[nb - 1]) && bufs_[buffer_of(ops[nb - 1])].dstsized;
    for (int k = 0; k < nb; ++k) {
        const uint8_t b = ops[k];
        const bool last = k == nb - 1;
        if (buffer_of(b) == OUTP_SRC) {
            f_.pbuf[k] = p_.posrc;
            f_.preal[k] = p_.posrc->pbase;
            f_.src_w = p_.src_w;
            f_.src_h = p_.src_h;
            f_.sarea = p_.sarea;
        } else if (buffer_of(b) == OUTP_DST) {
            f_.pbuf[k] = p_.podst;
            f_.preal[k] = p_.podst->pbase;
            f_.wrmode = p_.wrmode;
            f_.mirror = p_.mirror;
            f_.darea = p_.darea;
            // This c is a rectangle and hides the stage code. The strip is mapped back from da_
            // into darea and cut to the clip; if nothing is left, the zero size makes the test
            // below skip the stage.
            CLR back, c = cl_;
            mca_prorec(&da_, &r1_, &p_.darea, &back, p_.mirror);
            f_.clip = mca_inter(&back, &c) ? c : CLR{back.x, back.y, 0, 0};
        } else if (bufs_[buffer_of(b)].dstsized) {
            set_buffer(k, b, static_cast<int32_t>(int64_t{r1_.x} - da_.x), static_cast<int32_t>(int64_t{r1_.y} - da_.y),
                       !last || k == 0, last);
        } else if (unmirrored && !last) {
            CLR part;
            mca_prorec(&da_, &r1_, &p_.sarea, &part, 0);
            set_buffer(k, b, static_cast<int32_t>(int64_t{part.x} - p_.sarea.x),
                       static_cast<int32_t>(int64_t{part.y} - p_.sarea.y), true, false);
        } else {
            set_buffer(k, b, r2_.x, r2_.y, !last || k == 0, last);
        }
    }
    // The built-in fills cover the whole block, every plane.
    if ((c == OUTP_CLEAR || c == OUTP_FILL) && is_work(ops[0]))
        f_.preal[0] = bufs_[buffer_of(ops[0])].base;
    if (nb > 0 && !mca_inter(&f_.darea, &f_.clip))
        return false;
    // A window's area has another origin than the request's darea, so the offsets shift by the
    // difference; for the destination itself that is 0.
    f_.rxoff = static_cast<int32_t>(int64_t{p_.rxoff} + f_.darea.x - p_.darea.x);
    f_.ryoff = static_cast<int32_t>(int64_t{p_.ryoff} + f_.darea.y - p_.darea.y);
    *pstatus = pf(&f_);
    return true;
}

int32_t Run::finish(int32_t status)
{
    // A failing cleanup step gives its own status after success, but EMM_ECLEANUP after an earlier
    // failure; the remaining steps still run.
    auto settle = [&status](int32_t r) {
        if (r < 0)
            status = status < 0 ? EMM_ECLEANUP : r;
    };
    for (int i = 0; i < n_; ++i) {
        if (bufs_[i].h)
            settle(emm_rel(bufs_[i].h));
        bufs_[i].h = 0;
    }
    if (dsth_) {
        settle(emm_ewrite(dsth_));
        p_.podst->bufh = dsth_;
        dsth_ = 0;
    }
    return status;
}

}  // namespace

int32_t out_obj(OOPB* pp) { return Run(*pp).go(); }

int32_t x_offset(const ORD* pord, int32_t x, int32_t* pax)
{
    // Works on a copy with one plane, so swidth is a single plane's line: 10 pixels at 1 bit round
    // to 32, giving 4 bytes and padding 22.
    ORD t = *pord;
    const auto n = static_cast<uint32_t>(x < 0 ? -int64_t{x} : x);
    t.width = n;
    t.nplanes = 1;
    t.ioff = static_cast<int32_t>(kPlanesApart);
    ord_swidth(&t);
    *pax = static_cast<int32_t>(t.width - n);
    return static_cast<int32_t>(t.swidth);
}

int32_t c_clear(OFPB* pp)
{
    // The size comes from the descriptor and counts all planes of a work buffer, so run_stage
    // points preal[0] at the block's start rather than at the operand's plane.
    if (pp->preal[0])
        FILL(ras_back(pp->pbuf[0]), ord_memsize(pp->pbuf[0]), pp->preal[0]);
    return 0;
}

int32_t c_fill(OFPB* pp)
{
    if (pp->preal[0])
        std::memset(pp->preal[0], pp->itab[0], ord_memsize(pp->pbuf[0]));
    return 0;
}
