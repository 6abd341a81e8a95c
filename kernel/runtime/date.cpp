// Dates and times of the local clock, compared and formatted.

#include "vxk/date.h"

#include <cstdio>

#include "vxk/params.h"
#include "vxwin/system.h"

namespace {

// Converts system times into the kernel's own date and time records, compares two of them and
// prints them by template. dat_stime and dat_sdate read the local clock and hand it to the
// converters; dat_dcmp compares dates through a running day number, while dat_tcmp subtracts the
// clock fields one by one. Both printing functions walk a template, the caller's or the one in the
// setup, and feed a Formatter, which keeps the output within DAT_MAXLEN. The caller's buffer must
// hold that many characters.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days since a fixed origin; only differences are used. A month outside 1..12 (a damaged record)
// is taken as the nearest one.
int64_t day_number(const VEL_DATE& d)
{
    const int y = d.year;
    const int m = d.month < 1 ? 1 : d.month > 12 ? 12 : d.month;
    // For 2024 this gives 739251. 29 February takes one off, adds 31 and 28 and comes to 739309; 1
    // March adds 59 and 0 and comes to 739310, so the two are one day apart.
    int64_t n = 365LL * y + y / 4 - y / 100 + y / 400;  // leap days up to and including y
    if (leap(y) && m <= 2)
        --n;  // this year's 29 February is still to come
    return n + kDaysBefore[m - 1] + d.day - 1;
}

// A template taken from the setup may fill its whole field without a terminator.
const char* setup_form(const char* pform, const char (&field)[10], char (&copy)[11])
{
    if (pform)
        return pform;
    for (size_t i = 0; i < sizeof field; ++i)
        copy[i] = field[i];
    copy[10] = '\0';
    return copy;
}

// Output of one template: each field once, then the character after it as separator.
class Formatter {
public:
    explicit Formatter(char* dst) : dst_(dst) {}

    // Prints a field unless it was printed already; answers whether it was.
    bool field(int slot, int value, int width, const char*& p)
    {
        // A second letter for the same slot is refused before anything is consumed, so the
        // character after it is read as template text, not copied as a separator.
        if (done_[slot])
            return false;
        done_[slot] = true;
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%0*d", width, value);
        // The bound keeps one place free for the terminator that end() writes; digits beyond it
        // are dropped.
        for (int i = 0; i < n && len_ + 1 < DAT_MAXLEN; ++i)
            dst_[len_++] = digits[i];
        // The separator is copied whatever it is, even a template letter, and is not interpreted
        // afterwards.
        if (*p)
            put(*p++);
        return true;
    }
    void put(char c)
    {
        if (len_ + 1 < DAT_MAXLEN)
            dst_[len_++] = c;
    }
    void end() { dst_[len_] = '\0'; }

private:
    char* dst_;
    size_t len_ = 0;
    // Slot 0 is the day or hour, 1 the month or minute, 2 the year or second. Y and y share slot
    // 2, so a template prints the year once.
    bool done_[3] = {};
};

}  // namespace

void dat_tconv(SYSTEMTIME ostime, VEL_TIME* ptime)
{
    ptime->sec = static_cast<uint8_t>(ostime.wSecond);
    ptime->min = static_cast<uint8_t>(ostime.wMinute);
    ptime->hour = static_cast<uint8_t>(ostime.wHour);
}

void dat_dconv(SYSTEMTIME osdate, VEL_DATE* pdate)
{
    pdate->day = static_cast<uint8_t>(osdate.wDay);
    pdate->month = static_cast<uint8_t>(osdate.wMonth);
    pdate->year = static_cast<int16_t>(osdate.wYear);
}

void dat_stime(VEL_TIME* ptime)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    dat_tconv(st, ptime);
}

void dat_sdate(VEL_DATE* pdate)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    dat_dconv(st, pdate);
}

// Answers -1 when the first date is the earlier, 1 when it is the later and 0 for the same day.
// The difference carries no sign, and pddif may be null.
int16_t dat_dcmp(const VEL_DATE* pd1, const VEL_DATE* pd2, int32_t* pddif)
{
    const int64_t a = day_number(*pd1), b = day_number(*pd2);
    if (pddif)
        *pddif = static_cast<int32_t>(a > b ? a - b : b - a);
    return b > a ? -1 : b < a ? 1 : 0;
}

// The difference runs forward from pt1 to pt2 and wraps at midnight: from 23:59:50 to 00:00:10 it
// is 00:00:20. The result tells equal (0) from different (1) and gives no order.
int16_t dat_tcmp(const VEL_TIME* pt1, const VEL_TIME* pt2, VEL_TIME* ptdif)
{
    int sec = pt2->sec - pt1->sec;
    int min = pt2->min - pt1->min;
    int hour = pt2->hour - pt1->hour;
    if (sec < 0) {
        sec += 60;
        --min;
    }
    if (min < 0) {
        min += 60;
        --hour;
    }
    if (hour < 0)
        hour += 24;
    ptdif->sec = static_cast<uint8_t>(sec);
    ptdif->min = static_cast<uint8_t>(min);
    ptdif->hour = static_cast<uint8_t>(hour);
    return pt1->sec != pt2->sec || pt1->min != pt2->min || pt1->hour != pt2->hour ? 1 : 0;
}

void dat_dtoa(char* pdst, const char* pform, const VEL_DATE* pdate)
{
    char copy[11];
    const char* p = setup_form(pform, set_mmpb()->dateform, copy);
    Formatter out(pdst);
    // A 0 in the template widens the next printed field to two digits: 0D.0M.Y prints 5 March 2024
    // as 05.03.2024, D.M.Y as 5.3.2024.
    int width = 1;
    while (*p) {
        const char c = *p++;
        bool printed = false;
        if (c == '0')
            width = 2;
        else if (c == 'D' || c == 'd')
            printed = out.field(0, pdate->day, width, p);
        else if (c == 'M' || c == 'm')
            printed = out.field(1, pdate->month, width, p);
        else if (c == 'Y')
            printed = out.field(2, pdate->year, 4, p);
        else if (c == 'y')
            printed = out.field(2, pdate->year % 100, 2, p);
        if (printed)
            width = 1;
    }
    out.end();
}

void dat_ttoa(char* pdst, const char* pform, const VEL_TIME* ptime)
{
    char copy[11];
    const char* p = setup_form(pform, set_mmpb()->timeform, copy);
    // The first letter alone selects the 12-hour clock; its case decides the case of the suffix.
    const char lead = *p;
    const bool clock12 = lead == 'A' || lead == 'P' || lead == 'a' || lead == 'p';
    if (clock12)
        ++p;
    Formatter out(pdst);
    int width = 1;
    while (*p) {
        const char c = *p++;
        bool printed = false;
        if (c == '0') {
            width = 2;
        } else if (c == 'H' || c == 'h') {
            int hour = ptime->hour;
            if (clock12) {
                // 0 and 12 both read 12, and 13 reads 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            printed = out.field(0, hour, width, p);
        } else if (c == 'M' || c == 'm') {
            printed = out.field(1, ptime->min, 2, p);
        } else if (c == 'S' || c == 's') {
            printed = out.field(2, ptime->sec, 2, p);
        }
        if (printed)
            width = 1;
    }
    if (clock12) {
        const int h = ptime->hour;
        // A leading P counts 12 o'clock as morning and 0 o'clock as afternoon.
        const bool pm = lead == 'A' || lead == 'a' ? h >= 12 : h == 0 || h > 12;
        const bool upper = lead == 'A' || lead == 'P';
        out.put(' ');
        out.put(pm ? (upper ? 'P' : 'p') : (upper ? 'A' : 'a'));
        out.put(upper ? 'M' : 'm');
    }
    out.end();
}
