// Code page 1252: the Unicode table, case and character classes, conversions and the lstr functions.
#include "vxwin/strings.h"

#include <array>
#include <cstring>

#include "unicode.h"
#include "vxwin/errors.h"

namespace {

// 0x80..0x9F; the other bytes are their own Unicode characters (Latin-1). The five positions the
// code page leaves unassigned keep their C1 control characters, so every byte survives a round trip.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Character classes as separate bits, so IsCharAlphaA can test several with one mask. classify
// gives a byte at most one bit, which lets the upper and lower tests compare for equality.
enum : uint8_t { kUpper = 1, kLower = 2, kOtherLetter = 4, kDigit = 8 };

// Letters outside ASCII follow two rules: scattered ones in 0x80..0x9F are listed one by one, and
// 0xC0..0xFF is split at 0xDF into upper and lower case. 0xD7 and 0xF7 are the multiplication and
// division signs and are left out of those ranges.
constexpr uint8_t classify(unsigned c) {
    if ((c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F ||
        (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return kUpper;
    // ƒ (0x83), µ (0xB5) and ß (0xDF) count as lower case here although make_case_tables gives
    // them no upper-case partner. IsCharLowerA is therefore true for them while CharUpperA returns
    // them unchanged.
    if ((c >= 'a' && c <= 'z') || c == 0x83 || c == 0x9A || c == 0x9C || c == 0x9E || c == 0xB5 ||
        (c >= 0xDF && c != 0xF7))
        return kLower;
    // Letters without case: the ordinal indicators and the modifier circumflex.
    if (c == 0xAA || c == 0xBA || c == 0x88) return kOtherLetter;
    if (c >= '0' && c <= '9') return kDigit;
    return 0;
}

struct CaseTables {
    std::array<uint8_t, 256> cls{}, upper{}, lower{};
};

// Starts from the identity mapping and then overwrites the paired letters, so digits, signs and
// control bytes map to themselves. Byte 0 also maps to 0, which map_case relies on for a null
// argument.
constexpr CaseTables make_case_tables() {
    CaseTables t;
    for (unsigned c = 0; c < 256; ++c) {
        t.cls[c] = classify(c);
        t.upper[c] = t.lower[c] = static_cast<uint8_t>(c);
    }
    // Pairs whose case partner exists in the code page; ß, µ and ƒ have none and stay as they are.
    auto pair = [&t](unsigned up, unsigned low) {
        t.upper[low] = static_cast<uint8_t>(up);
        t.lower[up] = static_cast<uint8_t>(low);
    };
    for (unsigned c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
    // The partner is 0x20 higher, so À (0xC0) pairs with à (0xE0). Without the exclusion of 0xD7,
    // lowering a multiplication sign would give a division sign (0xF7). The loop ends at 0xDE
    // because 0xDF + 0x20 is 0xFF, whose partner is 0x9F.
    for (unsigned c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) pair(c, c + 0x20);
    pair(0x8A, 0x9A);  // Š š
    pair(0x8C, 0x9C);  // Œ œ
    pair(0x8E, 0x9E);  // Ž ž
    pair(0x9F, 0xFF);  // Ÿ ÿ
    return t;
}

// Evaluated at compile time, so the tables are already filled when static constructors in other
// files run.
constexpr CaseTables kCase = make_case_tables();

// Plain char may be signed. Without this cast 0xE4 would become -28 and index in front of a
// 256-entry table.
uint8_t byte(CHAR ch) {
    return static_cast<uint8_t>(ch);
}

// A CharUpper/CharLower argument is either a string or, with its upper bits zero, one character.
LPSTR map_case(LPSTR s, const std::array<uint8_t, 256>& table) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(s);
    // A value below 0x10000 is taken as a character, and its low byte is mapped and returned in
    // pointer form: 0x61 comes back as 0x41. A null pointer takes this branch too and yields
    // table[0], which is null again.
    if ((v >> 16) == 0) return reinterpret_cast<LPSTR>(uintptr_t{table[v & 0xFF]});
    // Converts in place up to the terminator, so the string must be writable. The length never
    // changes because each byte maps to one byte.
    for (char* p = s; *p; ++p) *p = static_cast<char>(table[byte(*p)]);
    return s;
}

// Works on a counted buffer: a zero byte does not end it, and all n bytes must be readable and
// writable. The result is the number of bytes processed, 0 for a null buffer.
DWORD map_case_buff(LPSTR s, DWORD n, const std::array<uint8_t, 256>& table) {
    if (!s) return 0;
    for (DWORD i = 0; i < n; ++i) s[i] = static_cast<char>(table[byte(s[i])]);
    return n;
}

// Collects converted units, or only counts them when there is no buffer.
template <class Unit>
struct Sink {
    // The caller's buffer, not owned. It may be null when capacity is 0, since put does not touch
    // it then.
    Unit* out;
    int capacity;  // 0: count only
    int count = 0;
    bool overflow = false;

    void put(Unit u) {
        if (capacity > 0) {
            // Once the buffer is full, count stays at capacity, so each later unit lands here as
            // well. Units already stored remain in the buffer even though finish then reports
            // failure.
            if (count >= capacity) {
                overflow = true;
                return;
            }
            out[count] = u;
        }
        ++count;
    }
    // Call this once after the last put. It turns an overflow into the API's result of 0 with an
    // error code; otherwise it returns the units written, or the units needed when only counting.
    int finish() {
        if (overflow) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return count;
    }
};

enum class Codepage { Ansi, Utf8, Unsupported };

// The system and thread code pages are both 1252 here, in line with GetACP. Other numbers are
// refused by the conversion functions and not treated as 1252.
Codepage codepage(UINT cp) {
    switch (cp) {
        case CP_ACP:
        case CP_THREAD_ACP:
        case 1252:
            return Codepage::Ansi;
        case CP_UTF8:
            return Codepage::Utf8;
        default:
            return Codepage::Unsupported;
    }
}

// Compares half-open byte ranges, so buffers that merely touch do not overlap: 10 bytes at 100 and
// a buffer at 110 fail the test 110 < 110. Addresses are compared as integers because the language
// does not order pointers into unrelated objects.
bool overlaps(const void* a, size_t a_bytes, const void* b, size_t b_bytes) {
    auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + b_bytes && pb < pa + a_bytes;
}

}  // namespace

namespace vxwin {

char32_t cp1252_to_unicode(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : char32_t{c};
}

// Returns -1 when the code page has no such character, so the result must be tested before it is
// narrowed to a byte. The euro sign U+20AC is found at index 0 and gives 0x80; U+0081 is found at
// index 1 and gives 0x81.
int unicode_to_cp1252(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == u) return 0x80 + i;
    return -1;
}

unsigned char cp1252_toupper(unsigned char c) {
    return kCase.upper[c];
}
unsigned char cp1252_tolower(unsigned char c) {
    return kCase.lower[c];
}

std::string cp1252_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(kCase.upper[byte(c)]);
    return out;
}
std::string cp1252_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(kCase.lower[byte(c)]);
    return out;
}

bool cp1252_iequal(std::string_view a, std::string_view b) {
    // Testing the sizes first avoids walking two texts that cannot be equal.
    return a.size() == b.size() && cp1252_icompare(a, b) == 0;
}

// Orders by upper-cased byte value, not by the rules of a language. Folding upwards puts '_'
// (0x5F) after the letters A to Z, and Ä (0xC4) sorts after Z (0x5A). Embedded zero bytes are
// compared like others.
int cp1252_icompare(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = kCase.upper[byte(a[i])];
        const int y = kCase.upper[byte(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so "ab" sorts before "ABC".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    // A lower bound: ASCII needs one byte each, but the euro sign grows from one byte to three, so
    // the string may still reallocate.
    out.reserve(text.size());
    for (char c : text) append_utf8(out, cp1252_to_unicode(byte(c)));
    return out;
}

std::string utf8_to_cp1252(std::string_view text, char fallback) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        // decode_utf8 moves pos forward, and the loop has no other step. Its invalid marker is
        // tested before the table lookup, so a malformed sequence and a character outside the code
        // page both end up as the fallback byte.
        const char32_t u = decode_utf8(text, pos);
        const int b = u == kInvalidUtf8 ? -1 : unicode_to_cp1252(u);
        out.push_back(b < 0 ? fallback : static_cast<char>(b));
    }
    return out;
}

}  // namespace vxwin

LPSTR CharUpperA(LPSTR lpsz) {
    return map_case(lpsz, kCase.upper);
}
LPSTR CharLowerA(LPSTR lpsz) {
    return map_case(lpsz, kCase.lower);
}
DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
    return map_case_buff(lpsz, cchLength, kCase.upper);
}
DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength) {
    return map_case_buff(lpsz, cchLength, kCase.lower);
}

// One byte is one character in this code page, so a step is always one byte. At the terminator or
// on null the pointer stays where it is, so a loop must test for the terminator itself.
LPSTR CharNextA(LPCSTR lpsz) {
    return const_cast<LPSTR>(lpsz && *lpsz ? lpsz + 1 : lpsz);
}
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    // Does not step before the start: a current pointer at or before lpszStart gives lpszStart.
    return const_cast<LPSTR>(lpszCurrent > lpszStart ? lpszCurrent - 1 : lpszStart);
}

BOOL IsCharAlphaA(CHAR ch) {
    return (kCase.cls[byte(ch)] & (kUpper | kLower | kOtherLetter)) != 0;
}
BOOL IsCharAlphaNumericA(CHAR ch) {
    // The classes cover only letters and digits, so a non-zero class is enough. A new class for
    // something else would need a mask here.
    return kCase.cls[byte(ch)] != 0;
}
BOOL IsCharUpperA(CHAR ch) {
    return kCase.cls[byte(ch)] == kUpper;
}
BOOL IsCharLowerA(CHAR ch) {
    return kCase.cls[byte(ch)] == kLower;
}

int lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    // A null argument gives a null result and nothing is copied. Otherwise the destination must
    // have room for the source and its terminator, as no length is known here.
    if (!lpString1 || !lpString2) return nullptr;
    return std::strcpy(lpString1, lpString2);
}

LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2) return nullptr;
    // iMaxLength includes the terminator: with 4, "hello" is stored as "hel" plus a zero byte, and
    // with 1 only the zero byte is written. With 0 or less the destination is left untouched and
    // still returned.
    if (iMaxLength > 0) {
        int i = 0;
        for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
        lpString1[i] = '\0';
    }
    return lpString1;
}

LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    return std::strcat(lpString1, lpString2);
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is part of the source, so it is converted and counted: "abc" gives 4.
    // With an explicit length no terminator is added, and zero bytes inside are converted like
    // others.
    const size_t len = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    // Both regions are measured in bytes, hence two per wide character. A counting call has no
    // output buffer and skips the test.
    if (cchWideChar > 0 && overlaps(lpMultiByteStr, len, lpWideCharStr, size_t(cchWideChar) * 2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string_view src(lpMultiByteStr, len);
    Sink<WCHAR> sink{lpWideCharStr, cchWideChar};
    switch (codepage(CodePage)) {
        case Codepage::Ansi:
            // MB_ERR_INVALID_CHARS is accepted but changes nothing here, since every byte has a
            // Unicode value in cp1252_to_unicode.
            if (dwFlags & ~DWORD(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_INVALID_FLAGS);
                return 0;
            }
            for (char c : src) sink.put(static_cast<WCHAR>(vxwin::cp1252_to_unicode(byte(c))));
            break;
        case Codepage::Utf8:
            if (dwFlags & ~DWORD(MB_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_INVALID_FLAGS);
                return 0;
            }
            for (size_t pos = 0; pos < src.size();) {
                char32_t u = vxwin::decode_utf8(src, pos);
                if (u == vxwin::kInvalidUtf8) {
                    // In strict mode the first malformed sequence ends the call with 0, though
                    // units before it may already be in the buffer. Otherwise it becomes the
                    // replacement character and conversion goes on.
                    if (dwFlags & MB_ERR_INVALID_CHARS) {
                        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                        return 0;
                    }
                    u = 0xFFFD;
                }
                // Characters above U+FFFF become two units: U+1F600 minus 0x10000 is 0xF600, whose
                // upper bits 0x3D give 0xD83D and whose lower bits 0x200 give 0xDE00.
                if (u >= 0x10000) {
                    u -= 0x10000;
                    sink.put(static_cast<WCHAR>(0xD800 + (u >> 10)));
                    sink.put(static_cast<WCHAR>(0xDC00 + (u & 0x3FF)));
                } else {
                    sink.put(static_cast<WCHAR>(u));
                }
            }
            break;
        case Codepage::Unsupported:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
    return sink.finish();
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t len = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[len]) ++len;
        ++len;
    } else {
        len = size_t(cchWideChar);
    }
    if (cbMultiByte > 0 && overlaps(lpWideCharStr, len * 2, lpMultiByteStr, size_t(cbMultiByte))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Codepage cp = codepage(CodePage);
    // UTF-8 can encode every code point, so a default character has no use there and passing
    // either default argument is an error.
    if (cp == Codepage::Unsupported || (cp == Codepage::Utf8 && (lpDefaultChar || lpUsedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = cp == Codepage::Utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }

    Sink<char> sink{lpMultiByteStr, cbMultiByte};
    // Only the first byte of the caller's default string is used.
    const char default_char = lpDefaultChar ? lpDefaultChar[0] : '?';
    bool used_default = false;
    std::string utf8;
    for (size_t i = 0; i < len; ++i) {
        // One code point: a surrogate pair, or a lone surrogate that stands for nothing.
        char32_t u = lpWideCharStr[i];
        bool valid = true;
        // The bound on i + 1 keeps a high surrogate at the end of a counted string from reading
        // past it; it is then treated as lone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && lpWideCharStr[i + 1] >= 0xDC00 &&
            lpWideCharStr[i + 1] <= 0xDFFF) {
            // The ++i consumes the low surrogate, so the pair counts as one character: 0xD83D
            // 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (lpWideCharStr[++i] - 0xDC00);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            valid = false;
        }
        if (cp == Codepage::Utf8) {
            if (!valid) {
                if (dwFlags & WC_ERR_INVALID_CHARS) {
                    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                    return 0;
                }
                u = 0xFFFD;
            }
            utf8.clear();
            vxwin::append_utf8(utf8, u);
            for (char c : utf8) sink.put(c);
        } else {
            const int b = valid ? vxwin::unicode_to_cp1252(u) : -1;
            // Set only when a character was replaced; a '?' in the source maps normally and does
            // not count. A surrogate pair yields one default character, not two.
            if (b < 0) used_default = true;
            sink.put(b < 0 ? default_char : static_cast<char>(b));
        }
    }
    // Written before finish, so it is also set when counting and when the buffer was too small.
    // The earlier error returns leave it untouched.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used_default ? TRUE : FALSE;
    return sink.finish();
}
