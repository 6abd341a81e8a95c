// Dates and times: day differences across leap years, time differences across midnight, and the
// date and time templates.

#include <gtest/gtest.h>

#include <cstring>

#include "vxk/date.h"
#include "vxk/params.h"
#include "vxwin/system.h"

namespace {

// Day and month are narrowed to a byte with no range check, so a month of 0 or 200 reaches the
// code under test as given.
VEL_DATE date(int d, int m, int y) { return {static_cast<uint8_t>(d), static_cast<uint8_t>(m), static_cast<int16_t>(y)}; }
// Arguments read hour, minute, second, but the structure is filled from the seconds upwards, with
// the reserved byte last.
VEL_TIME at(int h, int m, int s) { return {static_cast<uint8_t>(s), static_cast<uint8_t>(m), static_cast<uint8_t>(h), 0}; }

TEST(DateCompare, DaysAndOrder)
{
    // The result is the order of a against b, -1 for earlier and 1 for later, while days is the
    // distance without a sign: 1 March 1996 against 1 March 1995 gives 366 and 1.
    struct Case {
        VEL_DATE a, b;
        int32_t days;
        int16_t result;
    } cases[] = {
        {date(28, 2, 2000), date(1, 3, 2000), 2, -1},  // 2000 is a leap year
        {date(28, 2, 1900), date(1, 3, 1900), 1, -1},  // 1900 is not
        {date(31, 12, 1999), date(1, 1, 2000), 1, -1},
        {date(1, 3, 1996), date(1, 3, 1995), 366, 1},   // across 29 February 1996
        {date(1, 1, 1997), date(1, 1, 1996), 366, 1},
        {date(5, 3, 1996), date(5, 3, 1996), 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the equal dates, which expect 0, also prove that the count is
        // written.
        int32_t days = -1;
        EXPECT_EQ(dat_dcmp(&c.a, &c.b, &days), c.result) << c.a.day << "." << int(c.a.month) << "." << c.a.year;
        EXPECT_EQ(days, c.days) << c.a.day << "." << int(c.a.month) << "." << c.a.year;
    }
}

TEST(DateCompare, DamagedMonthStaysInsideTheTable)
{
    // Month 0 has to count as January and month 200 as December: from 1 January to 1 December 2001
    // is 365 - 31 = 334 days.
    VEL_DATE a = date(1, 0, 2001), b = date(1, 200, 2001);
    int32_t days = 0;
    dat_dcmp(&a, &b, &days);
    EXPECT_EQ(days, 334);
}

TEST(TimeCompare, DifferenceWithinADay)
{
    // The difference runs forward from a to b and wraps at midnight, so 10:00 to 9:00 is 23 hours.
    // Unlike the date comparison, the result carries no order: 1 for different times, 0 for equal
    // ones.
    struct Case {
        VEL_TIME a, b, diff;
        int16_t result;
    } cases[] = {
        {at(23, 59, 50), at(0, 0, 10), at(0, 0, 20), 1},
        {at(10, 0, 0), at(9, 0, 0), at(23, 0, 0), 1},
        {at(8, 30, 45), at(9, 15, 5), at(0, 44, 20), 1},
        {at(12, 1, 2), at(12, 1, 2), at(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        VEL_TIME d{};
        // A marker that shows the comparison leaves the reserved byte of the caller's structure
        // alone.
        d.resvd = 77;
        EXPECT_EQ(dat_tcmp(&c.a, &c.b, &d), c.result);
        EXPECT_EQ(d.hour, c.diff.hour);
        EXPECT_EQ(d.min, c.diff.min);
        EXPECT_EQ(d.sec, c.diff.sec);
        EXPECT_EQ(d.resvd, 77);
    }
}

TEST(DateFormat, Templates)
{
    struct Case {
        const char* form;
        VEL_DATE d;
        const char* text;
    } cases[] = {
        {"0D.0M.y", date(5, 3, 1996), "05.03.96"},
        {"Y-0M-0D", date(5, 3, 1996), "1996-03-05"},
        {"DMY", date(5, 3, 1996), "5M1996"},         // the letter after a field is its separator
        {"D.M.Y", date(25, 12, 2001), "25.12.2001"},
        {"D.D.M", date(5, 3, 1996), "5.3"},          // a field printed twice adds nothing
        {"x0Dy", date(7, 1, 2009), "07y"},           // other characters are skipped
        {"0/D", date(7, 1, 2009), "07"},             // the width waits for the next field
        {"y", date(7, 1, 2009), "09"},
        {"", date(7, 1, 2009), ""},
    };
    for (const Case& c : cases) {
        char out[DAT_MAXLEN];
        // With the buffer filled beforehand, a missing terminator shows up as trailing marks, even
        // for the empty template.
        std::memset(out, '#', sizeof out);
        dat_dtoa(out, c.form, &c.d);
        EXPECT_STREQ(out, c.text) << c.form;
    }
}

TEST(TimeFormat, Templates)
{
    // A leading A or P, in either case, selects the 12-hour clock, and its case sets that of the
    // suffix. P swaps the halves for hours 0 and 12, yet 13:02 stays pm.
    struct Case {
        const char* form;
        VEL_TIME t;
        const char* text;
    } cases[] = {
        {"0H.M", at(9, 5, 30), "09.05"},
        {"A0H:M:S", at(14, 3, 7), "02:03:07 PM"},
        {"P0H:M", at(12, 15, 0), "12:15 AM"},  // a leading P makes noon morning
        {"A0H:M", at(12, 15, 0), "12:15 PM"},
        {"P0H:M", at(0, 15, 0), "12:15 PM"},
        {"A0H:M", at(0, 15, 0), "12:15 AM"},
        {"aH:M", at(1, 2, 3), "1:02 am"},
        {"pH:M", at(13, 2, 3), "1:02 pm"},
        {"H.M.S", at(7, 8, 9), "7.08.09"},
    };
    for (const Case& c : cases) {
        char out[DAT_MAXLEN];
        dat_ttoa(out, c.form, &c.t);
        EXPECT_STREQ(out, c.text) << c.form;
    }
}

TEST(DateFormat, NullTemplateTakesTheSetupsEvenWhenItFillsItsField)
{
    MMPB* mm = set_mmpb();
    // Y takes the first dash as its separator and the other two are skipped, hence the single dash
    // in the result.
    std::memcpy(mm->dateform, "0D.0M.Y---", 10);  // no terminator
    std::strcpy(mm->timeform, "0H.M");
    char out[DAT_MAXLEN];
    VEL_DATE d = date(5, 3, 1996);
    dat_dtoa(out, nullptr, &d);
    EXPECT_STREQ(out, "05.03.1996-");
    VEL_TIME t = at(9, 5, 30);
    dat_ttoa(out, nullptr, &t);
    EXPECT_STREQ(out, "09.05");
}

TEST(DateClock, LocalDateAndTime)
{
    SYSTEMTIME st{};
    st.wYear = 1996;
    st.wMonth = 3;
    st.wDay = 5;
    st.wHour = 14;
    st.wMinute = 3;
    st.wSecond = 7;
    vxwin_clock_set_manual(true);
    ASSERT_TRUE(vxwin_clock_set_local_time(&st));
    VEL_DATE d{};
    VEL_TIME t{};
    dat_sdate(&d);
    dat_stime(&t);
    // The clock is reset once both reads are done; the checks below need only the copies.
    vxwin_clock_reset();
    EXPECT_EQ(d.day, 5);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.year, 1996);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.min, 3);
    EXPECT_EQ(t.sec, 7);
}

}  // namespace
