#pragma once
// Measures and fixed-point arithmetic. Every stored length is a 32-bit count of base units (by
// default 0.1 micrometre); the user sees base, page, font and line measures, each a ratio to the
// base unit. Conversions run through one process-wide table of measure slots: -1 device pixels
// (computed from a resolution in dots per 1000 inches), 0 base, 1 page, 2 font, 3 line measure,
// 4 a second base measure for conversions between two documents. A conversion always has slot 0
// or slot 4 on one side.

#include <cstdint>

#include "vxk/ted.h"
#include "vxk/types.h"

constexpr int16_t MEA_PIXEL = -1;
constexpr int16_t MEA_BASE = 0;
constexpr int16_t MEA_PAGE = 1;
constexpr int16_t MEA_FONT = 2;
constexpr int16_t MEA_LINE = 3;
constexpr int16_t MEA_BASE2 = 4;

// Values kept most significant byte first.
struct SPLITSW {
    int8_t h;
    uint8_t l;
};
struct SPLITUW {
    uint8_t h;
    uint8_t l;
};
struct SPLITSL {
    int8_t hh;
    uint8_t hl;
    uint8_t lh;
    uint8_t ll;
};
struct SPLITUL {
    uint8_t hh;
    uint8_t hl;
    uint8_t lh;
    uint8_t ll;
};
static_assert(sizeof(SPLITSW) == 2 && sizeof(SPLITUW) == 2 && sizeof(SPLITSL) == 4 && sizeof(SPLITUL) == 4);

void mca_init();
// Slot type becomes (mul, div); a new base measure also drops the cached pixel factors.
void mca_mset(int16_t type, int32_t mul, int32_t div);
void mca_mget(int16_t type, int32_t* pmul, int32_t* pdiv);
// Slot 0 as a measure; its name is empty.
MEASURE mca_basem();
// Display name of measure 0..3 of the current document (or the program defaults), at least two
// characters; the buffer is overwritten by the next call.
char* mca_mname(int16_t mtype);

// Lengths between slots, rounded half up (mca_m: half away from zero); from_res and to_res are
// the resolutions of pixel slots.
uint32_t mca_mu(uint32_t val, int16_t from, int16_t to, uint32_t from_res, uint32_t to_res);
int32_t mca_m(int32_t val, int16_t from, int16_t to, uint32_t from_res, uint32_t to_res);

// Text-edit fields: integers, measures in a template's fixed-point digits, the shown string.
int32_t mca_atol(const TED* pted);
void mca_ltoa(int32_t value, TED* pted);
int32_t mca_atom(int16_t itype, int16_t otype, TED* pted);
void mca_mtoa(int32_t value, int16_t itype, int16_t otype, TED* pted);
void mca_ttos(const TED* pted, char* pstr, char fill);

// val x mul / div with a 64-bit product: rounded half away from zero (mca_qmul) or half up
// (mca_uqmul); when the quotient does not fit, or div is 0, the low word of the rounded product.
int32_t mca_qmul(int32_t val, int32_t mul, int32_t div);
uint32_t mca_uqmul(uint32_t val, int32_t vmul, int32_t vdiv);
// 16.16 fixed-point product, halves rounded up.
int32_t mca_fpmul(int32_t val1, int32_t val2);
// 64-bit products, sums and differences as (high, low) word pairs.
void mca_llmul(int32_t val1, int32_t val2, int32_t* phl, uint32_t* pll);
void mca_ullmul(uint32_t val1, uint32_t val2, int32_t* phl, uint32_t* pll);
void mca_qadd(int32_t hl1, uint32_t ll1, int32_t hl2, uint32_t ll2, int32_t* phl, uint32_t* pll);
void mca_qsub(int32_t hl1, uint32_t ll1, int32_t hl2, uint32_t ll2, int32_t* phl, uint32_t* pll);
// 64-bit (hl, ll) by a 32-bit divisor, truncated. A zero divisor or a quotient that does not fit
// gives the saturated quotient: 0x7FFFFFFF or 0x80000000 by the sign, 0xFFFFFFFF unsigned.
int32_t mca_qldiv(int32_t hl, uint32_t ll, int32_t l);
uint32_t mca_uqldiv(uint32_t hl, uint32_t ll, uint32_t l);

void mca_wsplit(int16_t value, SPLITSW* p);
void mca_uwsplit(uint16_t value, SPLITUW* p);
void mca_lsplit(int32_t value, SPLITSL* p);
void mca_ulsplit(uint32_t value, SPLITUL* p);
int16_t mca_wunsplit(const SPLITSW* p);
uint16_t mca_uwunsplit(const SPLITUW* p);
int32_t mca_lunsplit(const SPLITSL* p);
uint32_t mca_ulunsplit(const SPLITUL* p);

int32_t mca_lmin(int32_t l1, int32_t l2);
int32_t mca_lmax(int32_t l1, int32_t l2);

// Converts every length in the tree below hobj from base measure msrc to mdst; vflag is unused.
int32_t mca_bmobj(int32_t hobj, MEASURE msrc, MEASURE mdst, int16_t vflag);

// Puts a measure slot back as it was however the scope is left: the slots are shared by the
// whole program, and a caller that changes one for a computation must restore it.
class MeasureSlotGuard {
public:
    explicit MeasureSlotGuard(int16_t type) : type_(type) { mca_mget(type, &mul_, &div_); }
    ~MeasureSlotGuard() { mca_mset(type_, mul_, div_); }
    MeasureSlotGuard(const MeasureSlotGuard&) = delete;
    MeasureSlotGuard& operator=(const MeasureSlotGuard&) = delete;

    int32_t mul() const { return mul_; }
    int32_t div() const { return div_; }

private:
    int16_t type_;
    int32_t mul_ = 0;
    int32_t div_ = 0;
};
