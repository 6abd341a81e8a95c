// wsprintf: the Windows subset of printf formatting, bounded at 1024 characters.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "vxwin/strings.h"

namespace {

// The terminator comes on top of this, so the caller's buffer must hold up to 1025 bytes.
constexpr size_t kMaxOutput = 1024;  // characters, plus the terminator

// Each append tests full() before it stores, so n stops at 1024 and the rest of the text is
// dropped without an error.
struct Writer {
    char* out;
    size_t n = 0;

    bool full() const { return n >= kMaxOutput; }
    void put(char c) {
        if (!full()) out[n++] = c;
    }
    void put(const char* s, size_t len) {
        for (size_t i = 0; i < len && !full(); ++i) out[n++] = s[i];
    }
    void repeat(char c, size_t count) {
        for (size_t i = 0; i < count && !full(); ++i) out[n++] = c;
    }
};

struct Spec {
    bool left = false, alt = false, zero = false;
    size_t width = 0;
    // -1 means that no precision was given, which differs from 0: zero printed at .0 has no
    // digits, and a string at .0 is empty.
    int precision = -1;
    enum Size { Default, Short, Long, Wide, Int64 } size = Default;
};

// Digits a width or precision may carry; more cannot show in a bounded output anyway.
size_t parse_count(const char*& p) {
    size_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + size_t(*p++ - '0');
        // Clamping after each digit keeps the product from overflowing and the result within an
        // int, while the loop still consumes the remaining digits: 99999 goes 9, 99, 999, then
        // 4096 and stays there.
        if (v > 4 * kMaxOutput) v = 4 * kMaxOutput;
    }
    return v;
}

// prefix (sign or 0x), then zeros, then body, padded to the width.
void emit(Writer& w, const Spec& spec, const char* prefix, size_t prefix_len, size_t zeros, const char* body,
          size_t body_len, bool numeric) {
    const size_t content = prefix_len + zeros + body_len;
    const size_t pad = spec.width > content ? spec.width - content : 0;
    // A left flag or a precision overrides the zero flag. Zero fill goes after the prefix and
    // spaces go before it, so -5 at width 5 gives "-0005" with the flag and "   -5" without.
    const bool zero_pad = numeric && spec.zero && !spec.left && spec.precision < 0;
    if (!spec.left && !zero_pad) w.repeat(' ', pad);
    w.put(prefix, prefix_len);
    if (zero_pad) w.repeat('0', pad);
    w.repeat('0', zeros);
    w.put(body, body_len);
    if (spec.left) w.repeat(' ', pad);
}

void emit_number(Writer& w, const Spec& spec, uint64_t magnitude, bool negative, unsigned base, bool upper) {
    char digits[24];
    size_t len = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first, so they are stored from the end of the buffer backwards; 24
    // bytes cover the 20 decimal digits of the largest 64-bit value.
    for (uint64_t v = magnitude; v != 0; v /= base) digits[sizeof digits - 1 - len++] = set[v % base];
    if (magnitude == 0 && spec.precision != 0)
        digits[sizeof digits - 1 - len++] = '0';  // C prints none at .0
    const char* body = digits + sizeof digits - len;
    const char* prefix = negative ? "-" : (base == 16 && spec.alt && magnitude) ? (upper ? "0X" : "0x") : "";
    // Precision is a minimum digit count: 42 at .5 has len 2 and gets 3 zeros, giving 00042.
    const size_t zeros =
        spec.precision > 0 && size_t(spec.precision) > len ? size_t(spec.precision) - len : 0;
    emit(w, spec, prefix, std::strlen(prefix), zeros, body, len, true);
}

char narrow(char32_t u) {
    const int b = vxwin::unicode_to_cp1252(u);
    return b < 0 ? '?' : static_cast<char>(b);
}

void emit_string(Writer& w, const Spec& spec, const char* s) {
    if (!s) s = "(null)";
    // With a precision the scan stops at that many bytes, so the text needs no terminator within
    // them.
    const size_t len = spec.precision >= 0 ? strnlen(s, size_t(spec.precision)) : std::strlen(s);
    emit(w, spec, "", 0, 0, s, len, false);
}

void emit_wide_string(Writer& w, const Spec& spec, const WCHAR* s) {
    if (!s) return emit_string(w, spec, nullptr);
    std::string text;
    // Text beyond kMaxOutput could not be written anyway, so the conversion stops there even if
    // the string is longer.
    for (size_t i = 0; s[i] && text.size() < kMaxOutput && (spec.precision < 0 || i < size_t(spec.precision));
         ++i)
        text.push_back(narrow(s[i]));
    emit(w, spec, "", 0, 0, text.data(), text.size(), false);
}

}  // namespace

int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (!lpOut) return 0;
    Writer w{lpOut};
    va_list ap;
    // The arguments are consumed from a copy, which leaves the caller's list where it was.
    va_copy(ap, arglist);
    for (const char* p = lpFmt ? lpFmt : ""; *p && !w.full(); ++p) {
        if (*p != '%') {
            w.put(*p);
            continue;
        }
        ++p;
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, so the width starts
        // at the first other digit.
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '#')
                spec.alt = true;
            else if (*p == '0')
                spec.zero = true;
            else
                break;
        }
        spec.width = parse_count(p);
        if (*p == '.') {
            ++p;
            // A dot without digits gives precision 0, not the -1 of a missing precision.
            spec.precision = static_cast<int>(parse_count(p));
        }
        if (*p == 'h')
            spec.size = Spec::Short, ++p;
        else if (*p == 'l')
            spec.size = Spec::Long, ++p;
        else if (*p == 'w')
            spec.size = Spec::Wide, ++p;
        else if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
            spec.size = Spec::Int64, p += 3;
        const bool wide = spec.size == Spec::Long || spec.size == Spec::Wide;

        switch (*p) {
            case '\0':
                --p;  // the loop's step lands on the terminator and ends
                break;
            case 'c':
            case 'C': {
                const int v = va_arg(ap, int);
                // The capital letter is wide unless h is given, the small one narrow unless l or w
                // is given; %S and %s follow the same rule.
                const bool wide_char = *p == 'C' ? spec.size != Spec::Short : wide;
                const char c = wide_char ? narrow(static_cast<WCHAR>(v)) : static_cast<char>(v);
                emit(w, spec, "", 0, 0, &c, 1, false);
                break;
            }
            case 's':
            case 'S': {
                const bool wide_text = *p == 'S' ? spec.size != Spec::Short : wide;
                if (wide_text)
                    emit_wide_string(w, spec, va_arg(ap, const WCHAR*));
                else
                    emit_string(w, spec, va_arg(ap, const char*));
                break;
            }
            case 'd':
            case 'i': {
                int64_t v = spec.size == Spec::Int64 ? va_arg(ap, int64_t) : va_arg(ap, int32_t);
                // Short values arrive as full ints and are cut here: 65535 with %hd prints -1,
                // while %hu below keeps 65535.
                if (spec.size == Spec::Short) v = static_cast<int16_t>(v);
                // Negating in unsigned arithmetic also gives the right magnitude for the lowest
                // int64_t, whose negation does not fit the signed type.
                const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
                emit_number(w, spec, magnitude, v < 0, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                uint64_t v = spec.size == Spec::Int64 ? va_arg(ap, uint64_t) : va_arg(ap, uint32_t);
                if (spec.size == Spec::Short) v = static_cast<uint16_t>(v);
                emit_number(w, spec, v, false, *p == 'u' ? 10 : 16, *p == 'X');
                break;
            }
            default:
                // Not a conversion: the character itself, as Windows does ("%%" gives "%").
                w.put(*p);
                break;
        }
    }
    va_end(ap);
    lpOut[w.n] = '\0';
    return static_cast<int>(w.n);
}

int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    const int n = wvsprintfA(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}
