/*
 * Fixes, byte by byte, how the Win32-style text calls must behave when text is code page 1252:
 * conversion to and from UTF-16 and UTF-8, case mapping, character classes, linguistic comparison,
 * bounded copies and wsprintf formatting. Two small wrappers turn the pointer-typed case calls
 * into byte functions, and a variadic wrapper turns the buffer-filling formatter into one that
 * returns a string; the tests are built on these and on tables of inputs and results. Several
 * tests run the vxwin helpers beside the Win32 calls, so the two sets must change together.
 * Failure checks read the last-error value, which is shared state and has to be read straight
 * after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "vxwin/errors.h"
#include "vxwin/strings.h"

namespace {

// Puts byte i at index i, so after a one-to-one conversion the index still names the source byte.
// Index 0 holds a NUL, so callers have to pass the count 256; a length of -1 would stop at once.
std::string all_bytes() {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) s[i] = static_cast<char>(i);
    return s;
}

// CharUpper takes either a string pointer or a single character packed into the pointer's low
// bits, and returns it the same way. The unsigned parameter matters: as a signed char, 0xE4 would
// be sign-extended and packed as 0xFFE4.
unsigned char upper(unsigned char c) {
    return static_cast<unsigned char>(reinterpret_cast<uintptr_t>(CharUpper(MAKEINTRESOURCE(c))));
}
unsigned char lower(unsigned char c) {
    return static_cast<unsigned char>(reinterpret_cast<uintptr_t>(CharLower(MAKEINTRESOURCE(c))));
}

// ---- code page 1252 and Unicode

TEST(CodePageTest, EveryByteSurvivesTheRoundTripThroughUtf16AndUtf8) {
    const std::string bytes = all_bytes();
    for (UINT cp : {UINT(CP_ACP), UINT(1252)}) {
        // 256 units are enough because a code page 1252 byte becomes exactly one UTF-16 unit. With
        // explicit counts no terminator is added, hence the result of 256 and not 257.
        std::u16string wide(256, u'\0');
        ASSERT_EQ(MultiByteToWideChar(cp, 0, bytes.data(), 256, wide.data(), 256), 256);
        EXPECT_EQ(wide[0x41], u'A');
        EXPECT_EQ(wide[0x80], u'\u20AC');
        EXPECT_EQ(wide[0x81], u'\u0081');  // unassigned positions keep their C1 code
        EXPECT_EQ(wide[0x8A], u'\u0160');
        EXPECT_EQ(wide[0x9F], u'\u0178');
        EXPECT_EQ(wide[0xE4], u'\u00E4');
        for (int i = 0; i < 256; ++i) EXPECT_EQ(vxwin::cp1252_to_unicode(i), wide[i]) << i;

        std::string back(256, '\0');
        // Starts as TRUE so that the later EXPECT_FALSE proves that the call wrote the flag.
        BOOL used_default = TRUE;
        ASSERT_EQ(WideCharToMultiByte(cp, 0, wide.data(), 256, back.data(), 256, nullptr, &used_default),
                  256);
        EXPECT_EQ(back, bytes);
        EXPECT_FALSE(used_default);
    }

    // The UTF-8 form is longer than 256 bytes, since bytes from 0x80 up need two or three each, so
    // its own size is used from here on. Going back to UTF-16 must give 256 units again, and
    // encoding those must fill the UTF-8 buffer exactly.
    const std::string utf8 = vxwin::cp1252_to_utf8(bytes);
    EXPECT_EQ(vxwin::utf8_to_cp1252(utf8), bytes);
    std::u16string via_utf8(256, u'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), via_utf8.data(), 256), 256);
    std::string utf8_back(utf8.size(), '\0');
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, via_utf8.data(), 256, utf8_back.data(), int(utf8_back.size()),
                                  nullptr, nullptr),
              int(utf8.size()));
    EXPECT_EQ(utf8_back, utf8);
}

TEST(CodePageTest, Utf8HelpersReplaceWhatTheCodePageLacks) {
    // 0x80 is U+20AC and takes three UTF-8 bytes, 0xE4 is U+00E4 and takes two.
    EXPECT_EQ(vxwin::cp1252_to_utf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");
    struct Case {
        const char* utf8;
        const char* expected;
    };
    // The number of marks is the point. A well-formed character that the code page lacks gives one
    // mark, however many bytes it has; a sequence cut short gives one for its valid start; bytes
    // that can't start or continue a sequence give one each, so ED A0 80 yields three. Literals
    // are split before a following "e" because a hex escape would take it in as another digit.
    const Case cases[] = {
        {"Stra\xC3\x9F"
         "e",
         "Stra\xDF"
         "e"},
        {"\xE2\x80\x9Eq\xE2\x80\x9C", "\x84q\x93"},  // „q“
        {"\xC4\x80", "?"},                           // U+0100: not in the code page
        {"\xF0\x9D\x84\x9E", "?"},                   // outside the BMP
        {"a\xC3", "a?"},                             // cut short
        {"\xE2\x82x", "?x"},                         // cut short inside, next character kept
        {"\xC0\xAF", "??"},                          // overlong
        {"\xED\xA0\x80", "???"},                     // an encoded surrogate
        {"\xFF", "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(vxwin::utf8_to_cp1252(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(vxwin::utf8_to_cp1252("\xC4\x80", '_'), "_");
}

TEST(CodePageTest, WideToCodePageMarksDefaultCharacters) {
    const char16_t text[] = u"a\u0100\u20AC";
    char out[8] = {};
    BOOL used = FALSE;
    // Length -1 includes the terminator: "a", the default character, 0x80 and the NUL make 4. The
    // default is "?" when none is passed.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, &used), 4);
    EXPECT_STREQ(out, "a?\x80");
    EXPECT_TRUE(used);
    // An explicit count of 3 leaves the terminator out of the result, so the check compares
    // exactly three bytes instead of reading a C string.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, out, sizeof out, "*", &used), 3);
    EXPECT_EQ(std::string(out, 3), "a*\x80");

    // A surrogate pair is one character, so one default character.
    const char16_t pair[] = {u'x', 0xD834, 0xDD1E, u'y'};
    ASSERT_EQ(WideCharToMultiByte(1252, 0, pair, 4, out, sizeof out, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(out, 3), "x?y");
}

TEST(CodePageTest, ConversionSizesAndErrors) {
    // A destination size of 0 asks for the required size and writes nothing, which is why a null
    // buffer is accepted. The terminator counts when the input length is -1.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // Four UTF-8 bytes, one character outside the BMP, two UTF-16 units: the size is counted in
    // units, not characters.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9D\x84\x9E", 4, nullptr, 0), 2);

    char16_t small[2];
    SetLastError(0);
    // Four units are needed and two are there, so the call fails with 0 instead of reporting a
    // shortened result.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    char16_t out[8];
    // 1 + 3 + 4 input bytes become 1 + 1 + 2 units, the last two being a surrogate pair.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "A\xE2\x82\xAC\xF0\x9D\x84\x9E", 8, out, 8), 4);
    EXPECT_EQ(std::u16string(out, 4), (std::u16string{u'A', 0x20AC, 0xD834, 0xDD1E}));
    // Malformed UTF-8 is replaced by U+FFFD by default; MB_ERR_INVALID_CHARS turns the same input
    // into a failure.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, out, 8), 2);
    EXPECT_EQ(out[1], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    struct ErrorCase {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything and have to
        // declare their buffers themselves.
        int (*call)();
        DWORD error;
    };
    const ErrorCase errors[] = {
        {"unknown code page",
         [] {
             char16_t o[8];
             return MultiByteToWideChar(437, 0, "a", 1, o, 8);
         },
         ERROR_INVALID_PARAMETER},
        {"composite",
         [] {
             char16_t o[8];
             return MultiByteToWideChar(CP_ACP, MB_COMPOSITE, "a", 1, o, 8);
         },
         ERROR_INVALID_FLAGS},
        {"flags with UTF-8",
         [] {
             char16_t o[8];
             return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, o, 8);
         },
         ERROR_INVALID_FLAGS},
        {"empty input",
         [] {
             char16_t o[8];
             // A length of 0 is an error here, not an empty conversion, because 0 is also the
             // failure result.
             return MultiByteToWideChar(CP_ACP, 0, "a", 0, o, 8);
         },
         ERROR_INVALID_PARAMETER},
        {"no input",
         [] {
             char16_t o[8];
             return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, o, 8);
         },
         ERROR_INVALID_PARAMETER},
        {"default flag with UTF-8",
         [] {
             BOOL used;
             char o[8];
             // UTF-8 can encode all of Unicode, so asking whether a default character was used is
             // rejected as a bad parameter.
             return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, o, 8, nullptr, &used);
         },
         ERROR_INVALID_PARAMETER},
        {"composite check",
         [] {
             char o[8];
             return WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, u"abc", 3, o, 8, nullptr, nullptr);
         },
         ERROR_INVALID_FLAGS},
        {"bad length",
         [] {
             char o[8];
             // -1 is the one negative length with a meaning; -2 must not be taken for "up to the
             // terminator".
             return WideCharToMultiByte(CP_ACP, 0, u"abc", -2, o, 8, nullptr, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"short buffer",
         [] {
             char o[8];
             return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, o, 2, nullptr, nullptr);
         },
         ERROR_INSUFFICIENT_BUFFER},
    };
    for (const ErrorCase& e : errors) {
        // Cleared for each case, so an error left by the previous one can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(e.call(), 0) << e.what;
        EXPECT_EQ(GetLastError(), e.error) << e.what;
    }

    // A low surrogate without its partner is encoded as U+FFFD, three bytes, which with the "a"
    // makes 4. WC_ERR_INVALID_CHARS makes it fail instead.
    const char16_t lone[] = {u'a', 0xDC00};
    char utf8[8];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, utf8, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(utf8, 4), "a\xEF\xBF\xBD");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 2, utf8, 8, nullptr, nullptr), 0);
}

// ---- case and character classes

TEST(CaseTest, PairsOfTheCodePage) {
    struct Pair {
        unsigned char lower, upper;
    };
    // The distance between partners isn't constant: 0xE4 and 0xC4 lie 0x20 apart, 0x9A and 0x8A
    // 0x10, 0xFF and 0x9F 0x60. Flipping one bit therefore can't replace a table.
    const Pair pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0xE4, 0xC4}, {0xE0, 0xC0}, {0xFE, 0xDE},
                          {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(upper(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(lower(p.upper), p.lower) << int(p.upper);
        EXPECT_TRUE(IsCharLower(static_cast<CHAR>(p.lower)));
        EXPECT_TRUE(IsCharUpper(static_cast<CHAR>(p.upper)));
    }
    // No partner in the code page: unchanged both ways.
    for (unsigned char c : {0xDF, 0xB5, 0x83, 0xF7, 0xD7, 0xAA, 0x31, 0x20, 0x80}) {
        // 0xD7 and 0xF7 (× and ÷) lie 0x20 apart in the middle of the letters without being a
        // pair. 0xB5 and 0x83 (µ and ƒ) do have capitals in Unicode, but not in this code page.
        EXPECT_EQ(upper(c), c) << int(c);
        EXPECT_EQ(lower(c), c) << int(c);
    }
    // The whole table is consistent: each case change is undone by the other one.
    for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<unsigned char>(i);
        // Only bytes that change are checked, since a capital stays as it is under upper() and
        // leaves nothing to undo. The check fails as soon as two lower-case bytes share one
        // capital.
        if (upper(c) != c) {
            EXPECT_EQ(lower(upper(c)), c) << i;
        }
        if (lower(c) != c) {
            EXPECT_EQ(upper(lower(c)), c) << i;
        }
        EXPECT_EQ(vxwin::cp1252_toupper(c), upper(c));
        EXPECT_EQ(vxwin::cp1252_tolower(c), lower(c));
    }
}

TEST(CaseTest, StringAndBufferForms) {
    // An array and not a pointer to a literal, because the conversion happens in place. The
    // returned pointer has to be the argument itself.
    char text[] =
        "stra\xDF"
        "e \xE4pfel \xFF!";
    EXPECT_EQ(CharUpper(text), text);
    EXPECT_STREQ(text,
                 "STRA\xDF"
                 "E \xC4PFEL \x9F!");
    EXPECT_EQ(CharLower(text), text);
    EXPECT_STREQ(text,
                 "stra\xDF"
                 "e \xE4pfel \xFF!");

    char buf[] = {'a', 'b', '\0', 'c', 'd'};
    // With a count of 4 the "c" behind the NUL is changed and the "d" at index 4 is not. The
    // buffer has no terminator, so the count is the only bound.
    EXPECT_EQ(CharUpperBuff(buf, 4), 4u);  // a counted buffer goes past a NUL
    EXPECT_EQ(std::string(buf, 5), std::string("AB\0Cd", 5));
    EXPECT_EQ(CharLowerBuff(buf, 1), 1u);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], 'B');

    // The layer's own string helpers follow the same pairs.
    EXPECT_EQ(vxwin::cp1252_upper("stra\xDF"
                                  "e \xE4pfel \xFF!"),
              "STRA\xDF"
              "E \xC4PFEL \x9F!");
    EXPECT_EQ(vxwin::cp1252_lower("\xC4PFEL \x9F"), "\xE4pfel \xFF");
    EXPECT_TRUE(vxwin::cp1252_iequal("\xE4pfel \xFF", "\xC4PFEL \x9F"));
    // When one string is a prefix of the other apart from case, the shorter one is unequal and
    // sorts first.
    EXPECT_FALSE(vxwin::cp1252_iequal("\xE4pfel", "\xC4PFELS"));
    EXPECT_LT(vxwin::cp1252_icompare("\xE4pfel", "\xC4PFELS"), 0);
    EXPECT_GT(vxwin::cp1252_icompare("abd", "ABC"), 0);
}

TEST(CaseTest, CharacterClasses) {
    struct Case {
        unsigned char c;
        bool alpha, alnum;
    };
    // Being a letter doesn't depend on having a case partner: 0xDF, 0xAA and 0xB5 are letters. The
    // superscript two, 0xB2, is not a digit here, although comparison can treat it as equal to
    // "2".
    const Case cases[] = {{'a', true, true},    {'Z', true, true},    {'5', false, true},
                          {' ', false, false},  {'_', false, false},  {0xE4, true, true},
                          {0xDF, true, true},   {0x8A, true, true},   {0xAA, true, true},
                          {0xB5, true, true},   {0xD7, false, false}, {0xF7, false, false},
                          {0x80, false, false}, {0xB2, false, false}, {0xA0, false, false}};
    for (const Case& c : cases) {
        // BOOL is an integer in which any nonzero value means true, so it is reduced to bool
        // before it is compared.
        EXPECT_EQ(bool(IsCharAlpha(static_cast<CHAR>(c.c))), c.alpha) << int(c.c);
        EXPECT_EQ(bool(IsCharAlphaNumeric(static_cast<CHAR>(c.c))), c.alnum) << int(c.c);
    }
    EXPECT_FALSE(IsCharUpper(static_cast<CHAR>(0xDF)));
    EXPECT_FALSE(IsCharLower('5'));
}

TEST(CaseTest, CharNextAndPrevStopAtTheEnds) {
    // At the terminator CharNext stays put, and at the start CharPrev does, so a loop has to test
    // for the end itself instead of waiting for the pointer to pass it.
    const char* s = "ab";
    EXPECT_EQ(CharNext(s), s + 1);
    EXPECT_EQ(CharNext(s + 2), s + 2);
    EXPECT_EQ(CharPrev(s, s + 2), s + 1);
    EXPECT_EQ(CharPrev(s, s), s);
}

// ---- comparison

struct CompareCase {
    const char* a;
    const char* b;
    DWORD flags;
    // CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, that is 1, 2 or 3; the table test also uses
    // it as an array index.
    int expected;
};

TEST(CompareTest, WordSortTable) {
    // Differences count in levels: base letters over the whole string first, then accents, then
    // case, then set-aside hyphens and apostrophes. So "été" against "etf" is settled by e before
    // f, while "été" against "ète" ties on letters and falls to the accents. Each NORM_ flag
    // removes a level. SORT_STRINGSORT makes the hyphen an ordinary symbol: "co-op" then compares
    // "-" with "a" in "coa", not "o" with "a".
    const CompareCase cases[] = {
        {"a", "b", 0, CSTR_LESS_THAN},
        {"a", "A", 0, CSTR_LESS_THAN},  // lower case first
        {"a", "A", NORM_IGNORECASE, CSTR_EQUAL},
        {"\xE4", "b", 0, CSTR_LESS_THAN},  // ä sorts with a
        {"\xE4", "a", 0, CSTR_GREATER_THAN},
        {"\xE4", "a", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {"\xE9t\xE9", "\xE8te", 0, CSTR_LESS_THAN},  // accents decide after letters: été < ète
        {"\xE9t\xE9", "etf", 0, CSTR_LESS_THAN},     // ... and letters before accents
        {"\xC4pfel", "apfel", NORM_IGNORECASE, CSTR_GREATER_THAN},
        {"\xC4pfel", "Apfel", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {"\xC4pfel", "Zebra", 0, CSTR_LESS_THAN},
        {"\x8A"
         "ar",
         "sb", 0, CSTR_LESS_THAN},  // Š with s
        {"Stra\xDF"
         "e",
         "strasse", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_EQUAL},  // ß as ss
        {"stra\xDF"
         "e",
         "strasse", 0, CSTR_GREATER_THAN},
        {"stra\xDF"
         "e",
         "strasze", 0, CSTR_LESS_THAN},
        {"\xE6", "ae", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {"\xFE", "z", 0, CSTR_GREATER_THAN},   // þ after z
        {"coop", "co-op", 0, CSTR_LESS_THAN},  // hyphen set aside, decides last
        {"co-op", "cop", 0, CSTR_LESS_THAN},
        {"co-op", "coop", SORT_STRINGSORT, CSTR_LESS_THAN},
        {"co-op", "coa", SORT_STRINGSORT, CSTR_LESS_THAN},  // a symbol sorts before letters
        {"it's", "its", 0, CSTR_GREATER_THAN},
        {" ", "1", 0, CSTR_LESS_THAN},
        {"9", "a", 0, CSTR_LESS_THAN},
        {"\xB2", "2", NORM_IGNORENONSPACE, CSTR_EQUAL},  // superscript two with two
        {"a!b", "ab", NORM_IGNORESYMBOLS, CSTR_EQUAL},
        {"a!b", "ab", 0, CSTR_LESS_THAN},
        {"a\x01"
         "c",
         "ab", 0, CSTR_GREATER_THAN},  // a control code has no letter weight
        {"a\x01"
         "b",
         "ab", 0, CSTR_GREATER_THAN},
        {"abc", "ab", 0, CSTR_GREATER_THAN},
        {"", "a", 0, CSTR_LESS_THAN},
        {"", "", 0, CSTR_EQUAL},
    };
    // Gives the result expected with the operands exchanged. Index 0 is padding, because the CSTR_
    // codes start at 1.
    const int swapped[] = {0, CSTR_GREATER_THAN, CSTR_EQUAL, CSTR_LESS_THAN};
    for (const CompareCase& c : cases) {
        EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, c.flags, c.a, -1, c.b, -1), c.expected)
            << '"' << c.a << "\" vs \"" << c.b << "\" flags " << c.flags;
        // The reversed call checks that the order is symmetric, which sorting relies on, and uses
        // the other default locale so that both identifiers are covered.
        EXPECT_EQ(CompareString(LOCALE_SYSTEM_DEFAULT, c.flags, c.b, -1, c.a, -1), swapped[c.expected])
            << '"' << c.b << "\" vs \"" << c.a << "\" flags " << c.flags;
    }
}

TEST(CompareTest, CountedLengthsAndErrors) {
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "abcdef", 3, "abc", -1), CSTR_EQUAL);
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "ab\0", 3, "ab", -1), CSTR_EQUAL);  // NUL weighs nothing
    // Unlike the conversion calls, comparison accepts a count of 0 as an empty string.
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "abc", 0, "", 0), CSTR_EQUAL);

    SetLastError(0);
    // 0 means failure and can't be confused with a result, since those run from 1 to 3.
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, nullptr, -1, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "a", -2, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0x80000000, "a", -1, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CompareTest, LstrcmpiSortsWordsAsUsersExpect) {
    std::vector<std::string> words = {"Zebra",  "Co-op", "bar",   "\xC4pfel",  "Arm",
                                      "B\xE4r", "coop",  "apfel", "\xE4hnlich"};
    // std::sort isn't stable, so the fixed expected order depends on no two words comparing equal;
    // "apfel" and "Äpfel" still differ by the accent, "coop" and "Co-op" by the hyphen.
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) < 0; });
    const std::vector<std::string> expected = {"\xE4hnlich", "apfel", "\xC4pfel", "Arm",  "bar",
                                               "B\xE4r",     "coop",  "Co-op",    "Zebra"};
    EXPECT_EQ(words, expected);

    EXPECT_EQ(lstrcmpi("ABC", "abc"), 0);
    // The reverse of strcmp, where "ABC" comes first because capitals have the smaller codes.
    EXPECT_LT(lstrcmp("abc", "ABC"), 0);
    EXPECT_GT(lstrcmp("b", "a"), 0);
    // A null pointer is accepted, sorts before a string and equals another null.
    EXPECT_LT(lstrcmp(nullptr, "a"), 0);
    EXPECT_GT(lstrcmpi("a", nullptr), 0);
    EXPECT_EQ(lstrcmp(nullptr, nullptr), 0);
}

// ---- lstr functions

TEST(LstrTest, CopyConcatenateAndLength) {
    char buf[8];
    EXPECT_EQ(lstrcpy(buf, "abc"), buf);
    EXPECT_EQ(lstrcat(buf, "de"), buf);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(lstrlen(buf), 5);
    EXPECT_EQ(lstrlen(nullptr), 0);

    // Filled with a marker so that bytes the bounded copy must not touch can be recognised.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(lstrcpyn(buf, "abcdef", 4), buf);  // three characters and the terminator
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(lstrcpyn(buf, "ab", 8), buf);
    EXPECT_STREQ(buf, "ab");
    buf[0] = 'q';
    EXPECT_EQ(lstrcpyn(buf, "zz", 0), buf);  // no room: nothing written
    EXPECT_EQ(buf[0], 'q');
}

// ---- wsprintf

std::string format(const char* fmt, ...) {
    // Room for the 1024 characters that wvsprintf writes at most, plus the terminator.
    char buf[1025];
    va_list ap;
    va_start(ap, fmt);
    const int n = wvsprintf(buf, fmt, ap);
    va_end(ap);
    // The returned count excludes the terminator. Output with a NUL inside would fail here, so it
    // can't be tested through this helper.
    EXPECT_EQ(size_t(n), std::strlen(buf));
    return buf;
}

TEST(WsprintfTest, WindowsFormatSubset) {
    EXPECT_EQ(format("%d|%i|%u", -5, 42, -1), "-5|42|4294967295");
    // The width includes the sign, and zero padding goes between sign and digits: -42 in five
    // places is -0042.
    EXPECT_EQ(format("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]");
    EXPECT_EQ(format("%.3d|%5.3d", 7, -7), "007| -007");
    EXPECT_EQ(format("%x %X %#x %#X %08lX", 255, 255, 255, 255, 0xBEEFu), "ff FF 0xff 0XFF 0000BEEF");
    // The l size is 32 bits, as LONG and DWORD are; the next argument must still line up.
    EXPECT_EQ(format("%ld %lu %lx %d", LONG(-1), DWORD(4000000000u), DWORD(0xDEADBEEF), 7),
              "-1 4000000000 deadbeef 7");
    // The h size keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(format("%hd %hu", 70000, 70000), "4464 4464");
    EXPECT_EQ(format("%I64d %I64u", int64_t(-1234567890123), uint64_t(18446744073709551615u)),
              "-1234567890123 18446744073709551615");
    EXPECT_EQ(format("%c%c", 'o', 0xE4), "o\xE4");
    // Precision cuts the text first, then the width pads what is left, so %5.1s of "abc" is four
    // blanks and an "a".
    EXPECT_EQ(format("[%s][%.2s][%5.1s][%-4s]", "abc", "abc", "abc", "ab"), "[abc][ab][    a][ab  ]");
    EXPECT_EQ(format("%s", static_cast<const char*>(nullptr)), "(null)");
    // %S, %ls and %C take UTF-16 and write code page bytes: U+20AC becomes 0x80, U+0161 becomes
    // 0x9A, and U+0100 has no place and becomes "?". %hs stays narrow.
    EXPECT_EQ(format("%S|%ls|%C|%hs", u"Gr\u00FC\u00DFe", u"\u20AC\u0100", u'\u0161', "narrow"),
              "Gr\xFC\xDF"
              "e|\x80?|\x9A|narrow");
    // An unknown conversion loses its percent sign and keeps its letter; a single percent sign at
    // the end vanishes.
    EXPECT_EQ(format("100%% %y %"), "100% y ");
}

TEST(WsprintfTest, OutputStopsAt1024Characters) {
    // Larger than the limit of 1024 characters plus terminator, so writing too far would change a
    // "#" that can be checked instead of memory outside the buffer.
    std::vector<char> buf(1100, '#');
    const std::string long_text(2000, 'a');
    EXPECT_EQ(wsprintf(buf.data(), "%s", long_text.c_str()), 1024);
    EXPECT_EQ(buf[1023], 'a');
    EXPECT_EQ(buf[1024], '\0');
    EXPECT_EQ(buf[1025], '#');

    std::fill(buf.begin(), buf.end(), '#');
    // The limit also has to hold inside padding: the "x" and 1023 blanks fill the output, and
    // neither the number nor the "y" appears.
    EXPECT_EQ(wsprintf(buf.data(), "x%3000dy", 1), 1024);
    EXPECT_EQ(buf[1024], '\0');
    EXPECT_EQ(buf[1025], '#');

    std::fill(buf.begin(), buf.end(), '#');
    // Here the format string itself is too long, which tests the limit for literal characters.
    EXPECT_EQ(wsprintf(buf.data(), long_text.c_str()), 1024);
    EXPECT_EQ(buf[1025], '#');
}

}  // namespace
