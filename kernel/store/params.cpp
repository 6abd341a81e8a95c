// The program-wide parameter blocks, static in the kernel and handed out by pointer.

#include "vxk/params.h"

#include <cstddef>
#include <initializer_list>

#include "store/access.h"
#include "vxk/document.h"
#include "vxk/records.h"

namespace {

// The three blocks start zeroed and live as long as the program. The accessors return their
// addresses, so a value written through one of those pointers is what set_measure's tables point
// at and what set_c_check reads next.
MMPB mmpb{};
PMPB pmpb{};
SPB spb{};

// Lets an unsigned field such as minlwidth sit in a table of signed pointers; the bits are shared,
// not converted.
int32_t* as_long(uint32_t* p) { return reinterpret_cast<int32_t*>(p); }

// The colour values of one default object that refer to a colour list.
int32_t check_colours(int32_t h, uint8_t kind, uint32_t size, std::initializer_list<size_t> fields, uint32_t ncolours)
{
    vxk_store::Block b;
    int32_t r = vxk_store::open_record(b, h, kind, size, true);
    if (r < 0)
        return r;
    for (size_t off : fields) {
        RDEF* c = reinterpret_cast<RDEF*>(b.p() + off);
        // A list index is spread over the three colour bytes with red highest: red 0, green 1,
        // blue 4 gives 260. Only spec 1 marks such an index, so other values are left as they are.
        const uint32_t idx = uint32_t{c->red} << 16 | uint32_t{c->green} << 8 | c->blue;
        if (c->spec != 1 || idx < ncolours)
            continue;
        // With an empty list no index can be valid, so the reference becomes a direct colour with
        // all bytes zero.
        if (ncolours == 0) {
            c->spec = 0;
            c->red = c->green = c->blue = 0;
        } else {
            // An index past the end falls back to the last entry: with 300 colours it becomes 299,
            // stored as 0, 1, 43.
            c->red = static_cast<uint8_t>((ncolours - 1) >> 16);
            c->green = static_cast<uint8_t>((ncolours - 1) >> 8);
            c->blue = static_cast<uint8_t>(ncolours - 1);
        }
    }
    return 0;
}

}  // namespace

MMPB* set_mmpb() { return &mmpb; }
PMPB* set_pmpb() { return &pmpb; }
SPB* set_spb() { return &spb; }

void set_measure(int16_t, int32_t*** plen, int32_t*** phnd, int32_t*** pruler)
{
    // The tables hold addresses inside mmpb and end with a null pointer, which is how a caller
    // finds the end. Being static, they stay valid after the return.
    static int32_t* lengths[] = {
        &mmpb.cpxoff, &mmpb.cpyoff, as_long(&mmpb.minlwidth), &mmpb.flowoff,
        &mmpb.predsz[0], &mmpb.predsz[1], &mmpb.predsz[2], &mmpb.predsz[3], &mmpb.predsz[4],
        &mmpb.predsz[5], &mmpb.predsz[6], &mmpb.predsz[7], &mmpb.predsz[8], &mmpb.predsz[9],
        &mmpb.predsz[10], &mmpb.predsz[11], &mmpb.predsz[12], &mmpb.predsz[13],
        &mmpb.pw_lmarg, &mmpb.pw_rmarg, &mmpb.pw_tmarg, &mmpb.pw_bmarg, &mmpb.pw_overlap,
        &mmpb.pp_hover, &mmpb.pp_vover, &mmpb.pw_lwidth, &mmpb.pw_max, nullptr};
    static int32_t* handles[] = {&mmpb.hfstlst, &mmpb.hplnlst, &mmpb.hplo, &mmpb.hstylst, &mmpb.hmaclst,
                                 &mmpb.hsty, &mmpb.hlif, &mmpb.hraf, &mmpb.dxmdlst, &mmpb.pxmdlst, nullptr};
    static int32_t* ruler[] = {&mmpb.htr, nullptr};
    if (plen)
        *plen = lengths;
    if (phnd)
        *phnd = handles;
    if (pruler)
        *pruler = ruler;
}

int32_t set_c_check()
{
    return vxk_store::guarded([]() -> int32_t {
        uint32_t n = 0;
        int32_t r = dom_ncolor(0, &n);
        if (r < 0)
            return r;
        // The style's colours lie in the STYD embedded in STY, so its offset is added to each
        // field's own.
        const size_t sty = offsetof(STY, sd);
        // The first failure ends the check; default objects already corrected keep their new
        // values.
        if ((r = check_colours(mmpb.hraf, RK_RAF, sizeof(RAF),
                               {offsetof(RAF, lrast), offsetof(RAF, arast), offsetof(RAF, srast)}, n)) < 0 ||
            (r = check_colours(mmpb.hlif, RK_LIF, sizeof(LIF), {offsetof(LIF, lrast), offsetof(LIF, srast)}, n)) < 0)
            return r;
        return check_colours(mmpb.hsty, RK_STY, sizeof(STY),
                             {sty + offsetof(STYD, trdef), sty + offsetof(STYD, srdef), sty + offsetof(STYD, ordef),
                              sty + offsetof(STYD, urdef)},
                             n);
    });
}
