// Changes to the text of a chain, each described by a change record: where, how many bytes were
// replaced by how many, and what the formatter has to set anew because of it.

#include <algorithm>
#include <cstring>

#include "tables.h"
#include "text.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

// The stream length of a text.
int32_t text_size(int32_t htxt, uint32_t* psize) { return txt_info(htxt, psize, nullptr); }

// Reads the high byte first whatever the machine's byte order, and needs no alignment: bytes 0x01
// 0x2C give 300.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Ranges of a ruler code compared for line breaks and for vertical movement.
struct Range {
    int16_t off, len;
};
// Offsets count from the start of the ruler code, and -1 ends a list. The flags at offset 4 are in
// neither list because lt_r_flags compares them by mask.
constexpr Range x_chg_list[] = {{1, 1}, {6, 2}, {12, 4}, {16, 4}, {20, 4}, {24, 4}, {32, 2}, {34, 4}, {38, 4}, {-1, 0}};
constexpr Range y_chg_list[] = {{8, 4}, {28, 4}, {-1, 0}};

bool differs(const uint8_t* a, const uint8_t* b, const Range* list)
{
    for (; list->off >= 0; ++list)
        if (std::memcmp(a + list->off, b + list->off, size_t(list->len)) != 0)
            return true;
    return false;
}

// Set when a CCS_HPB record follows the tabs and leaders.
constexpr uint16_t RUL_HPBFLAG = 0x1000;

}  // namespace

// Collects which kinds of code lie in a range; a negative size means up to the end of the text.
// The end is computed in 64 bits so that a large size cannot overflow.
int32_t lt_chgflags(int32_t htxt, int32_t toff, int32_t size, uint32_t* pflags)
{
    *pflags = 0;
    const ltx::TextLock t(htxt);
    if (t.status() < 0)
        return t.status();
    const uint8_t* pt = t.data();
    const uint32_t tsize = t.size();
    const uint32_t from = uint32_t(std::clamp<int64_t>(toff, 0, tsize));
    const uint32_t to = size < 0 ? tsize : uint32_t(std::min<int64_t>(int64_t(from) + size, tsize));
    for (uint32_t at = from; at < to;) {
        const uint8_t c = pt[at];
        if (c == CC_RULER)
            *pflags |= CHG_RULER;
        else if (c == CC_STYLE)
            *pflags |= CHG_STYLE;
        // Control codes are skipped whole, so that their data bytes are not taken for codes. A
        // length of 0 or less ends the scan, which would otherwise never advance, and the flags
        // found so far stand.
        const int32_t n = c < 32 ? txt_fskip(pt + at) : 1;
        if (n <= 0)
            break;
        at += uint32_t(n);
    }
    return 0;
}

// Takes the new length from how much the stream really changed, not from what was asked: with sold
// 10 and a text going from 100 to 92 bytes, snew is 2.
int32_t adjust_tmd(int32_t htxt, uint32_t old_size, TMD* pm)
{
    uint32_t size = 0;
    const int32_t r = text_size(htxt, &size);
    if (r < 0)
        return r;
    pm->snew = uint32_t(int64_t(pm->sold) + int64_t(size) - int64_t(old_size));
    return 0;
}

int32_t lt_del(int32_t htxt, int32_t from, int32_t to, TMD* pm, uint16_t flags)
{
    uint32_t size = 0;
    int32_t r = text_size(htxt, &size);
    if (r < 0)
        return r;
    *pm = TMD{from, uint32_t(to - from), 0, 0};
    // The flags have to be collected before the deletion, while the codes are still there.
    if ((r = lt_chgflags(htxt, from, to - from, &pm->chgflags)) < 0)
        return r;
    if ((r = txt_del(htxt, from, to, flags)) < 0)
        return r;
    return adjust_tmd(htxt, size, pm);
}

int32_t lt_ins(int32_t hdtxt, int32_t pos, int32_t hstxt, TMD* pm, uint16_t flags)
{
    uint32_t dsize = 0, ssize = 0;
    int32_t r = text_size(hdtxt, &dsize);
    if (r < 0 || (r = text_size(hstxt, &ssize)) < 0)
        return r;
    *pm = TMD{pos < 0 || uint32_t(pos) > dsize ? int32_t(dsize) : pos, 0, ssize, 0};
    if ((r = lt_chgflags(hstxt, 0, -1, &pm->chgflags)) < 0)
        return r;
    if ((r = txt_paste(hdtxt, hstxt, pos, 0, -1, flags)) < 0)
        return r;
    return adjust_tmd(hdtxt, dsize, pm);
}

// Puts the bytes behind the header that dsm_ocreate made. If any step fails, the new object is
// deleted and the handle set to 0, so the caller has nothing to release.
int32_t lt_mktext(const uint8_t* bytes, uint32_t len, int32_t* phtxt)
{
    int32_t r = dsm_ocreate(RK_TXT, 0, phtxt);
    if (r < 0)
        return r;
    uint32_t head = 0;
    if ((r = emm_size(*phtxt, &head)) >= 0 && (r = emm_resz(*phtxt, head + len, nullptr)) >= 0 &&
        (r = emm_put(*phtxt, head, len, bytes)) >= 0)
        return 0;
    dsm_odelete(*phtxt);
    *phtxt = 0;
    return r;
}

int32_t lt_sins(int32_t hdtxt, int32_t pos, const uint8_t* bytes, uint32_t len, TMD* pm)
{
    int32_t htmp = 0;
    int32_t r = lt_mktext(bytes, len, &htmp);
    if (r < 0)
        return r;
    r = lt_ins(hdtxt, pos, htmp, pm, 0);
    // The temporary text is deleted whether or not the insertion worked; LT_ECLEANUP means that
    // both failed.
    const int32_t d = dsm_odelete(htmp);
    if (d < 0)
        return r < 0 ? LT_ECLEANUP : d;
    return r;
}

// Copying changes nothing, so the record gets offset -1, which lt_tadjust and lt_merge skip.
int32_t lt_copy(int32_t htxt, int32_t from, int32_t to, int32_t* phdtxt, TMD* pm, uint16_t flags)
{
    *pm = TMD{-1, 0, 0, 0};
    return txt_copy(htxt, phdtxt, from, to, flags);
}

void lt_tadjust(int32_t* ptoff, const TMD* pm)
{
    if (pm->toff < 0)
        return;
    const int64_t t = *ptoff, end = int64_t(pm->toff) + pm->sold;
    if (pm->sold == 0 && pm->snew == 0)
        return;
    // With toff 10, sold 5 and snew 2, offset 20 moves to 17 and 12 falls back to 10. For a pure
    // insertion, an offset exactly at toff moves behind the new text.
    if (t >= end)
        *ptoff = int32_t(t + int64_t(pm->snew) - int64_t(pm->sold));
    else if (t >= pm->toff)
        *ptoff = pm->toff;
}

// b must describe a change made after a, with offsets in the text a left behind. Merging {10, 5,
// 2} with {8, 6, 1}: b reaches 2 bytes past a's new end at 12, so the old range runs from 8 to 17,
// giving sold 9 and snew 9 - 3 - 5 = 1.
void lt_merge(TMD* a, const TMD* b)
{
    if (a->toff < 0) {
        *a = *b;
        return;
    }
    if (b->toff < 0)
        return;
    const int64_t toff = std::min(a->toff, b->toff);
    int64_t old_end = int64_t(a->toff) + a->sold;
    const int64_t a_new_end = int64_t(a->toff) + a->snew, b_old_end = int64_t(b->toff) + b->sold;
    if (b_old_end > a_new_end)
        old_end += b_old_end - a_new_end;
    const int64_t sold = old_end - toff;
    const int64_t snew = sold + (int64_t(a->snew) - a->sold) + (int64_t(b->snew) - b->sold);
    *a = TMD{int32_t(toff), uint32_t(sold), uint32_t(snew), a->chgflags | b->chgflags};
}

// Compares an old and a new ruler code and adds to the flags already set. The two masks cover
// every flag bit but 0x1000, which is dealt with separately below.
void lt_r_flags(const uint8_t* o, const uint8_t* n, uint32_t* pflags)
{
    uint32_t f = *pflags;
    const uint16_t of = be16(o + 4), nf = be16(n + 4);
    if ((of ^ nf) & 0xEFDC)
        f |= CHG_BREAK;
    if ((of ^ nf) & 0x0023)
        f |= CHG_YMOVE;
    if (!(f & CHG_BREAK) && differs(o, n, x_chg_list))
        f |= CHG_BREAK;
    // Four bytes a tab plus n[1]: 3 tabs with n[1] = 2 make 14 bytes.
    if (!(f & CHG_BREAK)) {
        // The x lists agree, so both rulers have the same tab and leader counts.
        const size_t tabs = size_t(be16(n + 32)) * 4 + n[1];
        if (std::memcmp(o + sizeof(CCS_RULER), n + sizeof(CCS_RULER), tabs) != 0)
            f |= CHG_BREAK;
        else if (nf & RUL_HPBFLAG) {
            // An old ruler without the record counts as one full of zeros, so adding an empty
            // record raises no flag.
            static const uint8_t none[sizeof(CCS_HPB)] = {};
            const uint8_t* oh = (of & RUL_HPBFLAG) ? o + sizeof(CCS_RULER) + tabs : none;
            if (std::memcmp(oh, n + sizeof(CCS_RULER) + tabs, sizeof(CCS_HPB)) != 0)
                f |= CHG_RULER;
        }
    }
    if (!(f & CHG_YMOVE) && differs(o, n, y_chg_list))
        f |= CHG_YMOVE;
    // A new line break outranks a mere ruler replacement, so the weaker flag is dropped.
    if (f & CHG_BREAK)
        f &= ~CHG_RULREP;
    *pflags = f;
}
