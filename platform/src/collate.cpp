// Sort order of code page 1252 text: CompareString and the lstrcmp functions.
//
// Each character gives up to two collation elements (the ligatures and ß expand), each with three
// weights: primary (which letter, digit or symbol), secondary (which accent) and tertiary (case).
// Strings are compared level by level; characters that word sort sets aside only decide last.
#include <array>
#include <cstring>
#include <string_view>

#include "vxwin/errors.h"
#include "vxwin/strings.h"

namespace {

enum class Cat : uint8_t {
    Ignore,       // NUL: no weight at all
    Control,      // control codes and unassigned positions: last level only
    WordSpecial,  // hyphen and apostrophe: last level in word sort, symbols in string sort
    Symbol,
    Digit,
    Letter,
};

// Secondary weights, in the order accents sort.
enum Accent : uint8_t {
    kPlain,
    kAcute,
    kGrave,
    kCircumflex,
    kCaron,
    kRing,
    kDiaeresis,
    kTilde,
    kCedilla,
    kStroke,
    kHook,
    kOrdinal,
    kLigature,
};

struct Coll {
    Cat cat = Cat::Symbol;
    uint16_t p1 = 0, p2 = 0;  // p2: second element of an expansion, else 0
    uint8_t sec = kPlain;
    uint8_t ter = 0;  // 0 lower or uncased, 1 upper
};

constexpr uint16_t kSymbolBase = 0x100, kDigitBase = 0x300, kLetterBase = 0x400;
constexpr uint16_t letter(char c) {
    return kLetterBase + uint16_t(c - 'a');
}
constexpr uint16_t kThorn = kLetterBase + 26, kMicro = kLetterBase + 27;

// Symbols in their sort order: spaces, then punctuation, quotes, brackets, marks, maths, currency.
constexpr std::string_view kSymbolOrder =
    "\x09\x0A\x0B\x0C\x0D\x20\xA0"
    "_-\x96\x97,;:!\xA1?\xBF.\x85\xB7'\x91\x92\x82\x8B\x9B\"\x93\x94\x84\xAB\xBB()[]{}\xA7\xB6@*/\\&#%"
    "\x89\x86\x87\x95`\xB4\x98^\x88\xAF\xA8\xB8+\xB1\xF7\xD7<=>\xAC|\xA6~\xA4\xA2$\xA3\xA5\x80\xA9\xAE\x99"
    "\xB0\xBC\xBD\xBE";

struct Accented {
    unsigned char upper;  // the lower-case form is upper + 0x20 unless given
    char base;
    Accent accent;
};

constexpr Accented kAccented[] = {
    {0xC0, 'a', kGrave},     {0xC1, 'a', kAcute},      {0xC2, 'a', kCircumflex}, {0xC3, 'a', kTilde},
    {0xC4, 'a', kDiaeresis}, {0xC5, 'a', kRing},       {0xC7, 'c', kCedilla},    {0xC8, 'e', kGrave},
    {0xC9, 'e', kAcute},     {0xCA, 'e', kCircumflex}, {0xCB, 'e', kDiaeresis},  {0xCC, 'i', kGrave},
    {0xCD, 'i', kAcute},     {0xCE, 'i', kCircumflex}, {0xCF, 'i', kDiaeresis},  {0xD0, 'd', kStroke},
    {0xD1, 'n', kTilde},     {0xD2, 'o', kGrave},      {0xD3, 'o', kAcute},      {0xD4, 'o', kCircumflex},
    {0xD5, 'o', kTilde},     {0xD6, 'o', kDiaeresis},  {0xD8, 'o', kStroke},     {0xD9, 'u', kGrave},
    {0xDA, 'u', kAcute},     {0xDB, 'u', kCircumflex}, {0xDC, 'u', kDiaeresis},  {0xDD, 'y', kAcute},
};

constexpr std::array<Coll, 256> make_table() {
    std::array<Coll, 256> t{};
    uint16_t rank = 0;
    for (char c : kSymbolOrder)
        t[static_cast<unsigned char>(c)] = {Cat::Symbol, uint16_t(kSymbolBase + rank++)};
    for (unsigned c = 0; c < 256; ++c) {
        // Symbols missing from the list sort after it, in code order.
        if (t[c].p1 == 0) t[c] = {Cat::Symbol, uint16_t(kSymbolBase + rank++)};
    }
    auto cased = [&t](unsigned up, unsigned low, Coll w) {
        w.cat = Cat::Letter;
        t[low] = w;
        w.ter = 1;
        t[up] = w;
    };
    for (char c = 'a'; c <= 'z'; ++c) cased(unsigned(c - 0x20), unsigned(c), {Cat::Letter, letter(c)});
    for (const Accented& a : kAccented)
        cased(a.upper, a.upper + 0x20u, {Cat::Letter, letter(a.base), 0, a.accent});
    cased(0xC6, 0xE6, {Cat::Letter, letter('a'), letter('e'), kLigature});  // Æ æ
    cased(0x8C, 0x9C, {Cat::Letter, letter('o'), letter('e'), kLigature});  // Œ œ
    cased(0x8A, 0x9A, {Cat::Letter, letter('s'), 0, kCaron});               // Š š
    cased(0x8E, 0x9E, {Cat::Letter, letter('z'), 0, kCaron});               // Ž ž
    cased(0x9F, 0xFF, {Cat::Letter, letter('y'), 0, kDiaeresis});           // Ÿ ÿ
    cased(0xDE, 0xFE, {Cat::Letter, kThorn});                               // Þ þ
    t[0xDF] = {Cat::Letter, letter('s'), letter('s'), kLigature};           // ß
    t[0x83] = {Cat::Letter, letter('f'), 0, kHook};                         // ƒ
    t[0xAA] = {Cat::Letter, letter('a'), 0, kOrdinal};                      // ª
    t[0xBA] = {Cat::Letter, letter('o'), 0, kOrdinal};                      // º
    t[0xB5] = {Cat::Letter, kMicro};                                        // µ
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = {Cat::Digit, uint16_t(kDigitBase + (c - '0'))};
    t[0xB9] = {Cat::Digit, kDigitBase + 1, 0, kOrdinal};  // superscripts sort with their digits
    t[0xB2] = {Cat::Digit, kDigitBase + 2, 0, kOrdinal};
    t[0xB3] = {Cat::Digit, kDigitBase + 3, 0, kOrdinal};
    for (unsigned c = 0x01; c < 0x20; ++c)
        if (c < 0x09 || c > 0x0D) t[c] = {Cat::Control};
    for (unsigned c : {0x7Fu, 0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du, 0xADu}) t[c] = {Cat::Control};
    t['-'].cat = Cat::WordSpecial;
    t['\''].cat = Cat::WordSpecial;
    t[0] = {Cat::Ignore};
    return t;
}

constexpr std::array<Coll, 256> kColl = make_table();

struct Element {
    uint16_t primary;
    uint8_t secondary, tertiary;
};

// Walks the elements that count at the first three levels.
class Elements {
public:
    Elements(std::string_view s, DWORD flags) : s_(s), flags_(flags) {}

    bool next(Element& e) {
        for (; i_ < s_.size(); ++i_) {
            const Coll& w = kColl[static_cast<unsigned char>(s_[i_])];
            if (!counts(w.cat)) continue;
            e = {second_ ? w.p2 : w.p1, w.sec, w.ter};
            if (w.p2 && !second_) {
                second_ = true;
            } else {
                second_ = false;
                ++i_;
            }
            return true;
        }
        return false;
    }

private:
    bool counts(Cat cat) const {
        switch (cat) {
            case Cat::Ignore:
            case Cat::Control:
                return false;
            case Cat::WordSpecial:
                return (flags_ & SORT_STRINGSORT) && !(flags_ & NORM_IGNORESYMBOLS);
            case Cat::Symbol:
                return !(flags_ & NORM_IGNORESYMBOLS);
            default:
                return true;
        }
    }

    std::string_view s_;
    DWORD flags_;
    size_t i_ = 0;
    bool second_ = false;
};

int sign(int v) {
    return (v > 0) - (v < 0);
}

// -1, 0 or 1 at one level (0: primary, 1: secondary, 2: tertiary).
int compare_level(std::string_view a, std::string_view b, DWORD flags, int level) {
    Elements ea(a, flags), eb(b, flags);
    Element x{}, y{};
    for (;;) {
        const bool more_a = ea.next(x), more_b = eb.next(y);
        if (!more_a || !more_b) return int(more_a) - int(more_b);
        const int d = level == 0   ? x.primary - y.primary
                      : level == 1 ? x.secondary - y.secondary
                                   : x.tertiary - y.tertiary;
        if (d) return sign(d);
    }
}

// The characters set aside, by position and then by code.
int compare_set_aside(std::string_view a, std::string_view b, DWORD flags) {
    auto set_aside = [flags](unsigned char c) {
        const Cat cat = kColl[c].cat;
        return cat == Cat::Control ||
               (cat == Cat::WordSpecial && !(flags & (SORT_STRINGSORT | NORM_IGNORESYMBOLS)));
    };
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && !set_aside(static_cast<unsigned char>(a[i]))) ++i;
        while (j < b.size() && !set_aside(static_cast<unsigned char>(b[j]))) ++j;
        const bool more_a = i < a.size(), more_b = j < b.size();
        if (!more_a || !more_b) return int(more_a) - int(more_b);
        if (i != j) return i < j ? -1 : 1;
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i, ++j;
    }
}

int compare(std::string_view a, std::string_view b, DWORD flags) {
    for (int level = 0; level < 3; ++level) {
        if (level == 1 && (flags & NORM_IGNORENONSPACE)) continue;
        if (level == 2 && (flags & NORM_IGNORECASE)) continue;
        if (int d = compare_level(a, b, flags, level)) return d;
    }
    return compare_set_aside(a, b, flags);
}

int compare_terminated(LPCSTR a, LPCSTR b, DWORD flags) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    return compare(a, b, flags);
}

}  // namespace

int CompareStringA(LCID, DWORD dwCmpFlags, PCSTR lpString1, int cchCount1, PCSTR lpString2, int cchCount2) {
    constexpr DWORD kKnown = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT |
                             NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;
    if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwCmpFlags & ~kKnown) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::string_view a(lpString1, cchCount1 < 0 ? std::strlen(lpString1) : size_t(cchCount1));
    const std::string_view b(lpString2, cchCount2 < 0 ? std::strlen(lpString2) : size_t(cchCount2));
    return compare(a, b, dwCmpFlags) + CSTR_EQUAL;
}

int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    return compare_terminated(lpString1, lpString2, 0);
}
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    return compare_terminated(lpString1, lpString2, NORM_IGNORECASE);
}
