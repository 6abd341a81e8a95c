// Arithmetic in numeric fields, by recursive descent over the text.

#include "vxk/expr.h"

#include <cstdint>
#include <limits>

namespace {

// Parentheses nest no deeper than this; a field never needs more.
constexpr int kMaxNesting = 64;

struct PPB {
    const char* buf;
    uint32_t next;    // index of the next character to read
    char la;          // the current character, 0 at the end
    uint32_t digits;  // decimals of the result
    int32_t initval;  // base of percentages
    int depth;
};

bool fits(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void advance(PPB& p) {
    if (p.la != 0) p.la = p.buf[p.next++];
}

void skip_blanks(PPB& p) {
    while (is_blank(p.la)) advance(p);
}

// a x b / 10^e rounded to the nearest integer, halves away from zero.
int muldiv10(int64_t a, int64_t b, uint64_t e, int64_t* out) {
    // Two 32-bit factors stay below 2^62, half of 10^19: a larger divisor leaves 0.
    if (e >= 19) {
        *out = 0;
        return 0;
    }
    int64_t c = 1;
    for (uint64_t i = 0; i < e; ++i) c *= 10;
    const int64_t prod = a * b;
    int64_t q = prod / c;
    const int64_t r = prod % c;
    if (2 * (r < 0 ? -r : r) >= c) q += prod < 0 ? -1 : 1;
    if (!fits(q)) return EXP_ESYNTAX;
    *out = q;
    return 0;
}

int expression(PPB& p, int64_t* v);

int number(PPB& p, int64_t* out) {
    if (!is_digit(p.la) && p.la != '.' && p.la != ',') return EXP_ESYNTAX;
    int64_t v = 0;
    for (; is_digit(p.la); advance(p))
        if (!fits(v = v * 10 + (p.la - '0'))) return EXP_ESYNTAX;
    uint32_t dec = 0;
    if (p.la == '.' || p.la == ',') {
        if (p.digits == 0) return EXP_EDECIMAL;
        advance(p);
        // Decimals beyond the result's round the last kept one: half up, decided by the first
        // of them alone.
        bool round_up = false;
        for (; is_digit(p.la); advance(p)) {
            if (dec < p.digits) {
                if (!fits(v = v * 10 + (p.la - '0'))) return EXP_ESYNTAX;
                ++dec;
            } else if (dec == p.digits) {
                round_up = p.la >= '5';
                ++dec;
            }
        }
        dec = dec > p.digits ? p.digits : dec;
        if (round_up && !fits(++v)) return EXP_ESYNTAX;
    }
    if (p.la == '%') {
        advance(p);
        int r = muldiv10(p.initval, v, uint64_t{2} + dec, &v);
        if (r < 0) return r;
    } else {
        for (uint32_t i = dec; i < p.digits && v != 0; ++i)
            if (!fits(v *= 10)) return EXP_ESYNTAX;
    }
    skip_blanks(p);
    *out = v;
    return 0;
}

int constant(PPB& p, int64_t* v) {
    if (p.la != '(') return number(p, v);
    if (++p.depth > kMaxNesting) return EXP_ESYNTAX;
    advance(p);
    skip_blanks(p);
    int r = expression(p, v);
    --p.depth;
    if (r < 0) return r;
    if (p.la == 0) return EXP_EPAREN;
    if (p.la != ')') return EXP_ESYNTAX;
    advance(p);
    skip_blanks(p);
    return 0;
}

// One minus at most, then a constant.
int unary(PPB& p, int64_t* v) {
    if (p.la != '-') return constant(p, v);
    advance(p);
    skip_blanks(p);
    int r = constant(p, v);
    if (r < 0) return r;
    *v = -*v;
    return fits(*v) ? 0 : EXP_ESYNTAX;
}

int multiplicative(PPB& p, int64_t* v) {
    int r = unary(p, v);
    while (r == 0 && p.la == '*') {
        advance(p);
        skip_blanks(p);
        int64_t b;
        if ((r = unary(p, &b)) == 0) r = muldiv10(*v, b, p.digits, v);
    }
    return r;
}

int expression(PPB& p, int64_t* v) {
    int r = multiplicative(p, v);
    while (r == 0 && (p.la == '+' || p.la == '-')) {
        const bool minus = p.la == '-';
        advance(p);
        skip_blanks(p);
        int64_t b;
        if ((r = multiplicative(p, &b)) < 0) break;
        *v = minus ? *v - b : *v + b;
        if (!fits(*v)) r = EXP_ESYNTAX;
    }
    return r;
}

}  // namespace

int exp_parse(const char* buf, int32_t initval, uint32_t digits, int32_t* pval) {
    if (!buf) return EXP_ESYNTAX;
    PPB p{buf, 1, buf[0], digits, initval, 0};
    int64_t v = 0;
    int r = expression(p, &v);
    if (r < 0) return r;
    if (p.la != 0) return EXP_ESYNTAX;
    if (pval) *pval = static_cast<int32_t>(v);
    return 0;
}
