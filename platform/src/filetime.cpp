// File times: conversions between FILETIME, SYSTEMTIME and local time.
#include <ctime>

#include "fileutil.h"
#include "systime.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"

namespace vxwin {

namespace {
// Moves times between FILETIME, a 64-bit count of 100 ns ticks since 1601 split into two halves,
// and timespec, SYSTEMTIME and local time. A conversion joins the halves with ticks(), does its
// arithmetic on one integer and splits the result with from_ticks(). Calendar dates pass through a
// day number relative to 1970, which kDaysTo1970 shifts to the 1601 origin. Local time is the same
// count moved by the zone offset that the C library gives for the instant concerned.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kUnixEpochTicks = 116444736000000000;  // 1970-01-01 in ticks since 1601-01-01
constexpr int64_t kDaysTo1970 = 134774;                  // days from 1601-01-01 to 1970-01-01

uint64_t ticks(const FILETIME& ft) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME from_ticks(uint64_t t) {
    return FILETIME{DWORD(t), DWORD(t >> 32)};
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: April gives 31,
    // May 61 and January 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, yoe 369 and doe 135080; 4 * 146097 + 135080 - 719468
    // is 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Division truncates towards zero, so negative days are lowered first; this keeps doe within 0
    // to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The corrections take out the leap days passed so far, so that the last day of a 4, 100 or
    // 400 year cycle does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Offset of local time from UTC, in seconds, at the UTC instant t.
int64_t local_offset_at(int64_t unix_seconds) {
    // localtime_r need not look at TZ itself, so tzset makes a changed zone take effect.
    tzset();
    const time_t t = time_t(unix_seconds);
    struct tm tm;
    // An instant the C library cannot break down is treated as UTC.
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

int64_t floor_div(int64_t a, int64_t b) {
    // Rounds down where plain division would round towards zero: -1 / 10000000 gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

FILETIME filetime_from_timespec(const timespec& ts) {
    const int64_t t = int64_t(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kUnixEpochTicks;
    // Instants before 1601 become 0; cast to unsigned, a negative count would turn into a date far
    // in the future.
    return from_ticks(t < 0 ? 0 : uint64_t(t));
}

timespec timespec_from_filetime(const FILETIME& ft) {
    const int64_t t = int64_t(ticks(ft)) - kUnixEpochTicks;
    timespec ts;
    ts.tv_sec = time_t(floor_div(t, kTicksPerSecond));
    // As the seconds were rounded down, the nanoseconds are never negative: one tick before 1970
    // gives -1 s and 999999900 ns.
    ts.tv_nsec = long((t - int64_t(ts.tv_sec) * kTicksPerSecond) * 100);
    return ts;
}

}  // namespace vxwin

using namespace vxwin;

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t t = int64_t(ticks(*lpFileTime));
    const int64_t off = local_offset_at(floor_div(t - kUnixEpochTicks, kTicksPerSecond));
    *lpLocalFileTime = from_ticks(uint64_t(t + off * kTicksPerSecond));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpLocalFileTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t local = int64_t(ticks(*lpLocalFileTime));
    const int64_t local_s = floor_div(local - kUnixEpochTicks, kTicksPerSecond);
    // The offset depends on the instant we are looking for: guess with the local reading, then
    // correct once with the offset at the guessed instant.
    int64_t off = local_offset_at(local_s);
    // The second lookup matters near a clock change, when the local reading taken as UTC lies on
    // the other side of the change from the real instant.
    off = local_offset_at(local_s - off);
    *lpFileTime = from_ticks(uint64_t(local - off * kTicksPerSecond));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // A count with its top bit set would be negative as a signed number, and is refused.
    if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t t = ticks(*lpFileTime);
    const int64_t days = int64_t(t / kTicksPerDay);
    uint64_t rest = t % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    civil_from_days(days - kDaysTo1970, y, m, d);
    SYSTEMTIME& st = *lpSystemTime;
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    // Day 0 gives 1, which is Monday because SYSTEMTIME counts from Sunday as 0.
    st.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = WORD(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    st.wMinute = WORD(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    st.wSecond = WORD(rest / kTicksPerSecond);
    // A millisecond is 10000 ticks; what is left below that is dropped, so a round trip through
    // SYSTEMTIME can lose it.
    st.wMilliseconds = WORD((rest % kTicksPerSecond) / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& st = *lpSystemTime;
    // A FILETIME ends in 30827.
    if (!valid_systemtime(st) || st.wYear > 30827) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // 1601-01-01 comes out of days_from_civil as -134774 and so becomes day 0. The result does not
    // use wDayOfWeek.
    const int64_t days = days_from_civil(st.wYear, st.wMonth, st.wDay) + kDaysTo1970;
    const int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    *lpFileTime = from_ticks(uint64_t(seconds * kTicksPerSecond + st.wMilliseconds * 10000));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
    // The halves are joined first, so the low one decides only when the high ones are equal.
    const uint64_t a = ticks(*lpFileTime1), b = ticks(*lpFileTime2);
    return a < b ? -1 : a > b ? 1 : 0;
}
