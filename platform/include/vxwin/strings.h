#pragma once
// Code page 1252 text: case rules, character classes, comparison, conversion to and from Unicode,
// the lstr functions and wsprintf.

#include <cstdarg>
#include <string>
#include <string_view>

#include "vxwin/system.h"
#include "vxwin/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x0001
#define MB_COMPOSITE 0x0002
#define MB_USEGLYPHCHARS 0x0004
#define MB_ERR_INVALID_CHARS 0x0008

#define WC_DISCARDNS 0x0010
#define WC_SEPCHARS 0x0020
#define WC_DEFAULTCHAR 0x0040
#define WC_ERR_INVALID_CHARS 0x0080
#define WC_COMPOSITECHECK 0x0200
#define WC_NO_BEST_FIT_CHARS 0x0400

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Case. A pointer whose bits above the low 16 are zero carries one character instead of a string;
// the converted character comes back in the same way.
LPSTR CharUpperA(LPSTR lpsz);
LPSTR CharLowerA(LPSTR lpsz);
DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
BOOL IsCharAlphaA(CHAR ch);
BOOL IsCharAlphaNumericA(CHAR ch);
BOOL IsCharUpperA(CHAR ch);
BOOL IsCharLowerA(CHAR ch);

// Comparison in word-sort order (see CompareStringA). Both answer <0, 0 or >0.
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

int lstrlenA(LPCSTR lpString);
LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 characters and always terminates (when iMaxLength > 0).
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);

// One collation for every locale, in the order Western European users expect:
// - levels: base letters first, then accents, then case (lower before upper), then the characters
//   that word sort sets aside; a later level only decides when the earlier ones tie;
// - letters with accents sort with their base letter (a < ä < b), 'ß' as "ss", 'æ' as "ae",
//   'œ' as "oe"; 'þ' and 'µ' after 'z';
// - symbols and spaces before digits, digits before letters;
// - word sort (the default) sets hyphen and apostrophe aside, so "coop" and "co-op" sort together;
//   SORT_STRINGSORT sorts them as symbols. Control codes are always set aside; NUL is ignored.
// Flags: NORM_IGNORECASE, NORM_IGNORENONSPACE (accents), NORM_IGNORESYMBOLS, SORT_STRINGSORT;
// NORM_IGNOREKANATYPE and NORM_IGNOREWIDTH change nothing in this code page. Lengths are counts or
// -1 for a terminated string. Answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, 0 on error.
int CompareStringA(LCID Locale, DWORD dwCmpFlags, PCSTR lpString1, int cchCount1, PCSTR lpString2,
                   int cchCount2);

// Code pages CP_ACP, CP_THREAD_ACP and 1252 (exact table, no best-fit guesses), and CP_UTF8.
// MB_COMPOSITE, MB_USEGLYPHCHARS and the WC_ composition flags are refused with ERROR_INVALID_FLAGS;
// unpaired surrogates become U+FFFD in UTF-8 (or fail with the ERR_INVALID_CHARS flags).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// The Windows subset: %[-][#][0][width][.precision][h|l|I64]type with types c C d i u x X s S and
// %%. %ld, %lu and %lx take 32-bit values as on Windows; %S, %ls and %C take WCHAR text. The output
// holds at most 1024 characters and its terminator.
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define CharNext CharNextA
#define CharPrev CharPrevA
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define CompareString CompareStringA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA

namespace vxwin {

// The Unicode character of a code page 1252 byte; the five unassigned bytes map to U+0081 etc.
char32_t cp1252_to_unicode(unsigned char c);
// The byte for a Unicode character, or -1 when code page 1252 has none.
int unicode_to_cp1252(char32_t u);

unsigned char cp1252_toupper(unsigned char c);
unsigned char cp1252_tolower(unsigned char c);
// The text in upper (lower) case.
std::string cp1252_upper(std::string_view text);
std::string cp1252_lower(std::string_view text);
// Equal without regard to case (code page 1252 upper case).
bool cp1252_iequal(std::string_view a, std::string_view b);
// Orders without regard to case.
int cp1252_icompare(std::string_view a, std::string_view b);

std::string cp1252_to_utf8(std::string_view text);
// Characters code page 1252 lacks, and malformed UTF-8, become fallback.
std::string utf8_to_cp1252(std::string_view text, char fallback = '?');

}  // namespace vxwin
