// The system version, user and machine names, locale ids, debug output and MulDiv.
#include "vxwin/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vxwin/errors.h"
#include "vxwin/strings.h"

namespace {

// Answers questions about the system from three sources: fixed values for the version and code
// page, the host for user and machine names, and environment variables for the locale and debug
// switch. Environment lookups go through this helper, which treats an empty variable as unset, so
// fallback chains move on to the next name. The two name functions convert UTF-8 to code page 1252
// before measuring, so the sizes they report are in bytes of that code page. Nothing is cached;
// each call asks again.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::string login_name() {
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 even when there is no entry, so found must be checked too. pw_name
    // points into buf, and returning a std::string copies it before buf is freed.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && *found->pw_name)
        return found->pw_name;
    if (const char* v = env("USER")) return v;
    if (const char* v = env("LOGNAME")) return v;
    return "user";
}

std::string computer_name() {
    char host[256] = {};
    // One byte less than the array is offered, so the last byte stays zero and the name is
    // terminated even if gethostname cuts it short.
    std::string name = gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
    // Keeps the host part: "mill.lan" becomes "mill". Without a dot, find returns npos and the
    // whole name stays.
    name = name.substr(0, name.find('.'));
    if (name.empty()) name = "localhost";
    // Upper-casing works on code page bytes, so the conversion must come first. Cutting afterwards
    // cannot split a character, as each is one byte by then.
    return vxwin::cp1252_upper(vxwin::utf8_to_cp1252(name).substr(0, MAX_COMPUTERNAME_LENGTH));
}

struct LocaleId {
    const char* language;
    const char* country;  // "" for the language's default
    LANGID id;
};

// Each language has one row with an empty country, which locale_langid uses for countries not
// listed. The comparison is case-sensitive, so entries keep the usual lower-case language and
// upper-case country.
constexpr LocaleId kLocales[] = {
    {"de", "", 0x0407},   {"de", "CH", 0x0807}, {"de", "AT", 0x0C07}, {"de", "LU", 0x1007},
    {"de", "LI", 0x1407}, {"en", "", 0x0409},   {"en", "GB", 0x0809}, {"en", "AU", 0x0C09},
    {"en", "CA", 0x1009}, {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09},
    {"fr", "", 0x040C},   {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C},
    {"fr", "LU", 0x140C}, {"it", "", 0x0410},   {"it", "CH", 0x0810}, {"es", "", 0x0C0A},
    {"es", "MX", 0x080A}, {"nl", "", 0x0413},   {"nl", "BE", 0x0813}, {"pt", "", 0x0816},
    {"pt", "BR", 0x0416}, {"sv", "", 0x041D},   {"sv", "FI", 0x081D}, {"da", "", 0x0406},
    {"nb", "", 0x0414},   {"no", "", 0x0414},   {"nn", "", 0x0814},   {"fi", "", 0x040B},
    {"is", "", 0x040F},   {"ca", "", 0x0403},   {"pl", "", 0x0415},   {"cs", "", 0x0405},
    {"hu", "", 0x040E},   {"ru", "", 0x0419},   {"tr", "", 0x041F},   {"el", "", 0x0408},
    {"ja", "", 0x0411},   {"ko", "", 0x0412},   {"zh", "", 0x0804},   {"zh", "TW", 0x0404},
};

// "de_CH.UTF-8@euro" -> language "de", country "CH".
LANGID locale_langid() {
    // LC_ALL overrides LC_MESSAGES, which overrides LANG, as in POSIX. With none set the result is
    // US English.
    const char* v = env("LC_ALL");
    if (!v) v = env("LC_MESSAGES");
    if (!v) v = env("LANG");
    if (!v) return 0x0409;
    const std::string_view name(v);
    // Without a codeset or modifier the search gives npos, which min turns into the full length.
    const size_t end = std::min(name.find_first_of(".@"), name.size());
    const std::string_view tag = name.substr(0, end);
    const size_t sep = tag.find_first_of("_-");
    const std::string_view language = tag.substr(0, sep);
    const std::string_view country = sep == std::string_view::npos ? "" : tag.substr(sep + 1);
    LANGID fallback = 0x0409;
    // "de_CH" passes the default row, which sets the fallback 0x0407, and then returns 0x0807.
    // "de_DE" has no row of its own and ends with 0x0407. "C" matches no language and gives
    // 0x0409.
    for (const LocaleId& l : kLocales) {
        if (language != l.language) continue;
        if (country == l.country) return l.id;
        if (!*l.country) fallback = l.id;
    }
    return fallback;
}

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    // The caller must set the size field beforehand; any other size than this structure's is
    // refused and nothing is written.
    if (!lpVersionInformation || lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    OSVERSIONINFOA& v = *lpVersionInformation;
    v.dwMajorVersion = 4;
    v.dwMinorVersion = 0;
    v.dwBuildNumber = 1381;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(v.szCSDVersion, 0, sizeof v.szCSDVersion);
    std::strcpy(v.szCSDVersion, "Service Pack 6");
    return TRUE;
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string name = vxwin::utf8_to_cp1252(login_name()).substr(0, UNLEN);
    // Counts the terminator. The same value is reported on failure and on success, so "anna" gives
    // 5 both times.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed);
    *pcbBuffer = needed;
    return TRUE;
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string name = computer_name();
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    // On failure the size includes the terminator, but on success it does not: "MILL" asks for 5
    // and then reports 4. The error code also differs from the one in GetUserNameA.
    if (!lpBuffer || *nSize < needed) {
        *nSize = needed;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed);
    *nSize = needed - 1;
    return TRUE;
}

LANGID GetSystemDefaultLangID() {
    return locale_langid();
}
LANGID GetUserDefaultLangID() {
    return locale_langid();
}
LCID GetSystemDefaultLCID() {
    return MAKELCID(locale_langid(), SORT_DEFAULT);
}
LCID GetUserDefaultLCID() {
    return MAKELCID(locale_langid(), SORT_DEFAULT);
}
UINT GetACP() {
    return 1252;
}

void OutputDebugStringA(LPCSTR lpOutputString) {
    // Any non-empty value of the variable turns output on, even "0". Text goes out without an
    // added line break.
    if (!lpOutputString || !env("VELMORA_DEBUG")) return;
    const std::string text = vxwin::cp1252_to_utf8(lpOutputString);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    const int64_t product = int64_t(nNumber) * nNumerator;
    int64_t q = product / nDenominator;
    const int64_t r = product % nDenominator;
    const int64_t abs_r = r < 0 ? -r : r;
    // Widened before negating, because the negative of the smallest int does not fit in an int.
    const int64_t abs_d = nDenominator < 0 ? -int64_t(nDenominator) : int64_t(nDenominator);
    // Rounds halves away from zero: 7 * 1 / 2 has quotient 3 and remainder 1, giving 4, and -7
    // gives -4. The sign comes from the operands because the quotient may be 0, as in -1 * 1 / 2,
    // which gives -1.
    if (2 * abs_r >= abs_d) q += (product < 0) != (nDenominator < 0) ? -1 : 1;
    // -1 reports overflow and a zero divisor, but it is also a possible true result.
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}
