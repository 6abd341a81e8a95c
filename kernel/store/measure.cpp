// Measures: the slot table and the conversions through it, measure names, text-edit fields in a
// measure, and the small fixed-point and 64-bit helpers.

#include "vxk/measure.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "access.h"
#include "vxk/debug.h"
#include "vxk/pages.h"
#include "vxk/params.h"

using vxk_store::Block;

namespace {

// The (mul, div) pairs of slots -1 .. 4: first the six mul values, then the six div values.
uint32_t mdes[12] = {};
// Resolution for which the pixel slot was last computed; 0: not yet.
uint32_t prvres = 0;
char mnbuf[5] = {};

bool valid_slot(int16_t type) { return type >= MEA_PIXEL && type <= MEA_BASE2; }
uint32_t& mul_of(int16_t type) { return mdes[type + 1]; }
uint32_t& div_of(int16_t type) { return mdes[type + 7]; }

// val x mul x div2 / (div1 x mul2) in extended precision, truncated; the low word of the 64-bit
// result (a result beyond it has no low word worth keeping: 0).
uint32_t baseconv(uint32_t val, uint32_t mul1, uint32_t div1, uint32_t mul2, uint32_t div2)
{
    long double num = static_cast<long double>(val) * mul1 * div2;
    long double den = static_cast<long double>(div1) * mul2;
    long double q = den == 0 ? num : num / den;
    if (!(q < 9223372036854775808.0L))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(q));
}

// One pixel at resolution r (dots per 1000 inches) is div[0] x 2540 / (mul[0] x r / 10) base
// units; the factors are kept until the resolution or the base measure changes.
void pixel_slot(uint32_t r)
{
    if (r == prvres)
        return;
    prvres = r;
    mul_of(MEA_PIXEL) = div_of(MEA_BASE) * 2540u;
    div_of(MEA_PIXEL) = mul_of(MEA_BASE) * (r / 10);
}

uint32_t magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }
int32_t with_sign(int32_t sign_of, uint32_t mag)
{
    return static_cast<int32_t>(sign_of < 0 ? 0u - mag : mag);
}

// ---- text-edit fields ----

// 10 to the power n; templates with more than nine decimals are beyond a 32-bit value.
int32_t pow10(int n)
{
    int32_t f = 1;
    for (int i = 0; i < n && i < 9; ++i)
        f *= 10;
    return f;
}

// Walks template and text side by side and counts the decimal places of the template: every
// place (tflag 0), those that still have a typed character (1), or those whose text has run out
// (-1). 10 to the power of that count; 1 for a template without '.'.
int32_t comma_digits(const TED* pted, int tflag)
{
    const char* t = pted->ptmplt ? pted->ptmplt : "";
    const char* s = pted->ptext ? pted->ptext : "";
    const char* dot = std::strchr(t, '.');
    if (!dot)
        return 1;
    const char* u = std::strchr(t, '_');
    for (const char* p = u ? u : dot; p < dot; ++p) {
        if (*p == '_' && *s)
            ++s;
    }
    int count = 0;
    for (const char* p = dot + 1; *p == '_'; ++p) {
        bool typed = *s != 0;
        if (tflag == 0 || (tflag == 1 && typed) || (tflag == -1 && !typed))
            ++count;
        if (typed)
            ++s;
    }
    return pow10(count);
}

std::string format(const char* fmt, int width, int64_t value)
{
    int len = std::snprintf(nullptr, 0, fmt, width, static_cast<long long>(value));
    std::string s(static_cast<size_t>(len > 0 ? len : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, width, static_cast<long long>(value));
    return s;
}

// Prints value right-aligned into the field's txtlen characters (its buffer holds txtlen + 1
// bytes); a value with more digits than fit keeps its last ones.
void print_field(int64_t value, TED* pted)
{
    if (!pted->ptext || pted->txtlen < 0)
        return;
    int n = pted->txtlen;
    std::string s;
    try {
        s = format("%*lld", n, value);
        if (static_cast<int>(s.size()) > n) {
            int digits = value < 0 ? n - 1 : n;
            int64_t mod = 1;
            for (int i = 0; i < digits && i < 18; ++i)
                mod *= 10;
            s = format("%0*lld", n, value % mod);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    // A field too narrow even for the sign shows nothing rather than overrun its buffer.
    if (static_cast<int>(s.size()) > n)
        s.clear();
    std::memcpy(pted->ptext, s.c_str(), s.size() + 1);
}

}  // namespace

void mca_init() {}

void mca_mset(int16_t type, int32_t mul, int32_t div)
{
    if (!valid_slot(type))
        return;
    mul_of(type) = static_cast<uint32_t>(mul);
    div_of(type) = static_cast<uint32_t>(div);
    if (type == MEA_BASE)
        prvres = 0;
}

void mca_mget(int16_t type, int32_t* pmul, int32_t* pdiv)
{
    bool ok = valid_slot(type);
    if (pmul)
        *pmul = ok ? static_cast<int32_t>(mul_of(type)) : 0;
    if (pdiv)
        *pdiv = ok ? static_cast<int32_t>(div_of(type)) : 0;
}

MEASURE mca_basem()
{
    MEASURE m{};
    m.mul = static_cast<int32_t>(mul_of(MEA_BASE));
    m.div = static_cast<int32_t>(div_of(MEA_BASE));
    return m;
}

char* mca_mname(int16_t mtype)
{
    std::memset(mnbuf, 0, sizeof mnbuf);
    if (mtype < MEA_BASE || mtype > MEA_LINE) {
        std::memcpy(mnbuf, "  ", 2);
        return mnbuf;
    }
    const MMPB* mm = set_mmpb();
    const MEASURE* names[4] = {&mm->basem, &mm->pagem, &mm->fontm, &mm->linem};
    std::memcpy(mnbuf, names[mtype]->name, 4);
    if (int32_t hdoc = pgm_gchdoc()) {
        Block b;
        int32_t r = b.open(hdoc, false);
        if (r == 0 && b.has(0, sizeof(DOC))) {
            const DOC* d = b.as<DOC>();
            const MEASURE* dn[4] = {&d->basem, &d->pagem, &d->fontm, &d->linem};
            std::memcpy(mnbuf, dn[mtype]->name, 4);
        } else {
            // Alerts for status codes are not part of the kernel yet; the failure goes to the
            // debugger and the program's names stand.
            db_outstr("mca_mname: document %d not readable (%d)\n", hdoc, r);
        }
    }
    if (mnbuf[0] == 0)
        std::memcpy(mnbuf, "  ", 2);
    else if (mnbuf[1] == 0)
        mnbuf[1] = ' ';
    return mnbuf;
}

uint32_t mca_mu(uint32_t val, int16_t from, int16_t to, uint32_t from_res, uint32_t to_res)
{
    if (from == to)
        return val;
    if (!valid_slot(from) || !valid_slot(to))
        return val;
    if (from < 0)
        pixel_slot(from_res);
    if (to == MEA_BASE) {
        if (from == MEA_BASE2)
            return baseconv(val, mul_of(MEA_BASE2), div_of(MEA_BASE2), mul_of(MEA_BASE), div_of(MEA_BASE));
        return mca_uqmul(val, static_cast<int32_t>(mul_of(from)), static_cast<int32_t>(div_of(from)));
    }
    if (to < 0)
        pixel_slot(to_res);
    if (to == MEA_BASE2)
        return baseconv(val, mul_of(from), div_of(from), mul_of(MEA_BASE2), div_of(MEA_BASE2));
    // The value is taken to be in base units whatever `from` says.
    return mca_uqmul(val, static_cast<int32_t>(div_of(to)), static_cast<int32_t>(mul_of(to)));
}

int32_t mca_m(int32_t val, int16_t from, int16_t to, uint32_t from_res, uint32_t to_res)
{
    return with_sign(val, mca_mu(magnitude(val), from, to, from_res, to_res));
}

int32_t mca_atol(const TED* pted)
{
    const char* s = pted->ptext ? pted->ptext : "";
    bool negative = false;
    uint32_t mag = 0;
    for (; *s; ++s) {
        if (*s == '-') {
            negative = true;
        } else if (*s >= '0' && *s <= '9') {
            uint64_t next = uint64_t{mag} * 10 + static_cast<uint32_t>(*s - '0');
            if (next > 0x7FFFFFFF) {
                mag = 2100000000;
                break;
            }
            mag = static_cast<uint32_t>(next);
        }
    }
    return negative ? -static_cast<int32_t>(mag) : static_cast<int32_t>(mag);
}

void mca_ltoa(int32_t value, TED* pted) { print_field(value, pted); }

int32_t mca_atom(int16_t itype, int16_t otype, TED* pted)
{
    int32_t f;
    int32_t value;
    if (itype == otype) {
        value = static_cast<int32_t>(static_cast<uint32_t>(mca_atol(pted)) *
                                     static_cast<uint32_t>(comma_digits(pted, -1)));
        f = comma_digits(pted, 0);
    } else {
        f = comma_digits(pted, 1);
        value = mca_atol(pted);
    }
    const char v = pted->pvalid ? pted->pvalid[0] : 0;
    if (v == '6' || v == '7') {
        int64_t limit = int64_t{100} * f, clamped = value;
        if (clamped > limit)
            clamped = limit;
        if (v == '7' && clamped < 0)
            clamped = 0;
        if (v == '6' && clamped < -limit)
            clamped = -limit;
        if (clamped != value) {
            value = static_cast<int32_t>(clamped);
            mca_ltoa(value, pted);
        }
    }
    if (itype == otype)
        return value;
    // One slot f times finer for this conversion: the typed decimals become whole units.
    int16_t slot = itype != MEA_BASE ? itype : otype;
    MeasureSlotGuard keep(slot);
    uint32_t mul = static_cast<uint32_t>(keep.mul()), div = static_cast<uint32_t>(keep.div());
    if (itype != MEA_BASE)
        div *= static_cast<uint32_t>(f);
    else
        mul *= static_cast<uint32_t>(f);
    mca_mset(slot, static_cast<int32_t>(mul), static_cast<int32_t>(div));
    return mca_m(value, itype, otype, 0, 0);
}

void mca_mtoa(int32_t value, int16_t itype, int16_t otype, TED* pted)
{
    int32_t f = comma_digits(pted, 0);
    if (itype != otype) {
        int16_t slot = itype != MEA_BASE ? itype : otype;
        MeasureSlotGuard keep(slot);
        uint32_t mul = static_cast<uint32_t>(keep.mul()), div = static_cast<uint32_t>(keep.div());
        if (itype != MEA_BASE)
            mul *= static_cast<uint32_t>(f);
        else
            div *= static_cast<uint32_t>(f);
        mca_mset(slot, static_cast<int32_t>(mul), static_cast<int32_t>(div));
        value = mca_m(value, itype, otype, 0, 0);
    }
    uint32_t mag = magnitude(value);
    if (mag >= static_cast<uint32_t>(f)) {
        print_field(value, pted);
        return;
    }
    // Below one unit: print f + magnitude and turn its leading 1 into the 0 before the point.
    int64_t shown = int64_t{f} + mag;
    print_field(value < 0 ? -shown : shown, pted);
    if (char* one = pted->ptext ? std::strchr(pted->ptext, '1') : nullptr)
        *one = '0';
}

void mca_ttos(const TED* pted, char* pstr, char fill)
{
    const char* t = pted->ptmplt ? pted->ptmplt : "";
    const char* s = pted->ptext ? pted->ptext : "";
    for (; *t; ++t, ++pstr) {
        if (*t != '_') {
            *pstr = *t;
        } else if (*s) {
            *pstr = *s++;
        } else {
            *pstr = fill;
        }
    }
    *pstr = 0;
}

int32_t mca_qmul(int32_t val, int32_t mul, int32_t div)
{
    return with_sign(val, mca_uqmul(magnitude(val), mul, div));
}

uint32_t mca_uqmul(uint32_t val, int32_t vmul, int32_t vdiv)
{
    uint32_t d = static_cast<uint32_t>(vdiv);
    uint64_t p = uint64_t{val} * static_cast<uint32_t>(vmul) + d / 2;
    if ((p >> 32) >= d)
        return static_cast<uint32_t>(p);
    return static_cast<uint32_t>(p / d);
}

int32_t mca_fpmul(int32_t val1, int32_t val2)
{
    int64_t p = int64_t{val1} * val2 + 32768;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p >> 16)));
}

void mca_llmul(int32_t val1, int32_t val2, int32_t* phl, uint32_t* pll)
{
    uint64_t p = static_cast<uint64_t>(int64_t{val1} * val2);
    *phl = static_cast<int32_t>(static_cast<uint32_t>(p >> 32));
    *pll = static_cast<uint32_t>(p);
}

void mca_ullmul(uint32_t val1, uint32_t val2, int32_t* phl, uint32_t* pll)
{
    uint64_t p = uint64_t{val1} * val2;
    *phl = static_cast<int32_t>(static_cast<uint32_t>(p >> 32));
    *pll = static_cast<uint32_t>(p);
}

namespace {

uint64_t join(int32_t hl, uint32_t ll) { return (uint64_t{static_cast<uint32_t>(hl)} << 32) | ll; }

void split(uint64_t v, int32_t* phl, uint32_t* pll)
{
    *phl = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
    *pll = static_cast<uint32_t>(v);
}

}  // namespace

void mca_qadd(int32_t hl1, uint32_t ll1, int32_t hl2, uint32_t ll2, int32_t* phl, uint32_t* pll)
{
    split(join(hl1, ll1) + join(hl2, ll2), phl, pll);
}

void mca_qsub(int32_t hl1, uint32_t ll1, int32_t hl2, uint32_t ll2, int32_t* phl, uint32_t* pll)
{
    split(join(hl1, ll1) - join(hl2, ll2), phl, pll);
}

int32_t mca_qldiv(int32_t hl, uint32_t ll, int32_t l)
{
    int64_t n = static_cast<int64_t>(join(hl, ll));
    bool negative = (n < 0) != (l < 0);
    if (l == 0)
        return n < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    // The magnitudes are divided so that the smallest dividend over -1 cannot trap either.
    uint64_t nm = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t q = nm / magnitude(l);
    if (negative)
        return q > 0x80000000u ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(0 - q);
    return q > 0x7FFFFFFFu ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(q);
}

uint32_t mca_uqldiv(uint32_t hl, uint32_t ll, uint32_t l)
{
    if (l == 0 || hl >= l)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>((uint64_t{hl} << 32 | ll) / l);
}

void mca_wsplit(int16_t value, SPLITSW* p)
{
    p->h = static_cast<int8_t>(value >> 8);
    p->l = static_cast<uint8_t>(value);
}

void mca_uwsplit(uint16_t value, SPLITUW* p)
{
    p->h = static_cast<uint8_t>(value >> 8);
    p->l = static_cast<uint8_t>(value);
}

void mca_lsplit(int32_t value, SPLITSL* p)
{
    SPLITUL u;
    mca_ulsplit(static_cast<uint32_t>(value), &u);
    std::memcpy(p, &u, sizeof u);
}

void mca_ulsplit(uint32_t value, SPLITUL* p)
{
    p->hh = static_cast<uint8_t>(value >> 24);
    p->hl = static_cast<uint8_t>(value >> 16);
    p->lh = static_cast<uint8_t>(value >> 8);
    p->ll = static_cast<uint8_t>(value);
}

int16_t mca_wunsplit(const SPLITSW* p) { return static_cast<int16_t>(p->h * 256 + p->l); }

uint16_t mca_uwunsplit(const SPLITUW* p) { return static_cast<uint16_t>(p->h << 8 | p->l); }

int32_t mca_lunsplit(const SPLITSL* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p->hh) << 24 | uint32_t{p->hl} << 16 | uint32_t{p->lh} << 8 | p->ll);
}

uint32_t mca_ulunsplit(const SPLITUL* p)
{
    return uint32_t{p->hh} << 24 | uint32_t{p->hl} << 16 | uint32_t{p->lh} << 8 | p->ll;
}

int32_t mca_lmin(int32_t l1, int32_t l2) { return l1 < l2 ? l1 : l2; }

int32_t mca_lmax(int32_t l1, int32_t l2) { return l1 > l2 ? l1 : l2; }
