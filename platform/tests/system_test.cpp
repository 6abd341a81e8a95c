/*
 * Checks the system side of the platform layer: a clock that can be switched to manual, the
 * reported version, user and computer names, language ids, debug output and MulDiv. The clock and
 * the environment variables belong to the whole process, so the clock tests run in a fixture that
 * resets both, and other tests hold their variables in scoped objects. A clock test first chooses
 * a zone if it needs one, then switches to manual, and only then sets or advances the time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/system.h"

namespace {

// Each test starts and ends on the real clock, in a fixed time zone.
class ClockTest : public testing::Test {
protected:
    // tzset loads TZ into the C library, so conversions start from the current environment and not
    // from a zone loaded earlier.
    void SetUp() override {
        tzset();
        vxwin_clock_reset();
    }
    // The override has to go before tzset runs, because tzset reads TZ at the moment it is called;
    // the other way round, the library would keep the test's zone.
    void TearDown() override {
        vxwin_clock_reset();
        tz_.reset();
        tzset();
    }
    void use_time_zone(const char* tz) {
        // Ends an earlier override first. Assignment alone would build the new object while the
        // old one is alive and destroy the old one last.
        tz_.reset();
        tz_ = std::make_unique<vxtest::ScopedEnv>("TZ", tz);
        tzset();
    }

private:
    // Null until a test asks for a zone.
    std::unique_ptr<vxtest::ScopedEnv> tz_;
};

// The weekday stays 0, so a weekday read back later was computed from the date and not copied from
// here.
SYSTEMTIME make_time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME st{};
    st.wYear = y, st.wMonth = mo, st.wDay = d, st.wHour = h, st.wMinute = mi, st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

// Weekdays count from Sunday as 0.
void expect_time(const SYSTEMTIME& st, WORD y, WORD mo, WORD d, WORD dow, WORD h, WORD mi, WORD s, WORD ms) {
    EXPECT_EQ(st.wYear, y);
    EXPECT_EQ(st.wMonth, mo);
    EXPECT_EQ(st.wDay, d);
    EXPECT_EQ(st.wDayOfWeek, dow);
    EXPECT_EQ(st.wHour, h);
    EXPECT_EQ(st.wMinute, mi);
    EXPECT_EQ(st.wSecond, s);
    EXPECT_EQ(st.wMilliseconds, ms);
}

// The callback is static and gets its object through the context pointer. The object therefore has
// to outlive the registration, and the test removes the listener while it still exists.
struct Advances {
    std::vector<DWORD> seen;
    static void record(void* ctx, DWORD ms) { static_cast<Advances*>(ctx)->seen.push_back(ms); }
};

TEST_F(ClockTest, ManualClockStandsStillUntilAdvancedAndTellsListeners) {
    Advances advances;
    const int id = vxwin_clock_on_advance(&Advances::record, &advances);
    vxwin_clock_set_manual(true);
    ASSERT_TRUE(vxwin_clock_is_manual());
    const DWORD t0 = GetTickCount();
    SYSTEMTIME before{};
    GetSystemTime(&before);
    // Real time passes here, which would show in the tick count if the manual clock were still
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(GetTickCount(), t0);

    vxwin_clock_advance(1500);
    EXPECT_EQ(GetTickCount(), t0 + 1500);
    Sleep(250);  // returns at once, moving the clock
    EXPECT_EQ(GetTickCount(), t0 + 1750);
    EXPECT_EQ(advances.seen, (std::vector<DWORD>{1500, 250}));

    SYSTEMTIME after{};
    GetSystemTime(&after);
    // Only minutes and below are compared, so an hour change between the readings makes the
    // difference negative. From 59:59.000 to 00:00.750 it is -3598250, and adding 3600000 gives
    // 1750 again.
    const int moved_ms = ((after.wMinute * 60 + after.wSecond) * 1000 + after.wMilliseconds) -
                         ((before.wMinute * 60 + before.wSecond) * 1000 + before.wMilliseconds);
    EXPECT_EQ((moved_ms + 3600000) % 3600000, 1750);

    vxwin_clock_remove_listener(id);
    // The clock still moves without a listener, which is why 1760 is expected below: 1500 + 250 +
    // 10.
    vxwin_clock_advance(10);
    EXPECT_EQ(advances.seen.size(), 2u);

    // Back to real time, running on from where the manual clock stood.
    vxwin_clock_set_manual(false);
    const DWORD resumed = GetTickCount();
    EXPECT_GE(resumed, t0 + 1760);
    // The upper bound leaves room for a slow machine while still showing that the clock didn't
    // jump.
    EXPECT_LT(resumed, t0 + 1760 + 5000);
    vxwin_clock_advance(100000);  // ignored while real
    EXPECT_LT(GetTickCount() - resumed, 5000u);
}

TEST_F(ClockTest, RealClockRuns) {
    const DWORD t0 = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right even if the count wraps in between. The bound is a little
    // under 30 to allow for a coarse tick.
    EXPECT_GE(GetTickCount() - t0, 25u);
}

TEST_F(ClockTest, LocalTimeSetRollsOverMidnightAndDiffersFromSystemTimeByTheZone) {
    use_time_zone("CET-1");  // one hour east of UTC, no daylight saving rule
    vxwin_clock_set_manual(true);
    // A Thursday, half a second before the end of a leap day. In UTC it is 22:59:59.500 on the
    // same date.
    const SYSTEMTIME leap_night = make_time(2024, 2, 29, 23, 59, 59, 500);
    ASSERT_TRUE(vxwin_clock_set_local_time(&leap_night));
    SYSTEMTIME st{};
    GetLocalTime(&st);
    expect_time(st, 2024, 2, 29, 4, 23, 59, 59, 500);
    GetSystemTime(&st);
    expect_time(st, 2024, 2, 29, 4, 22, 59, 59, 500);

    // 500 + 600 ms carries 100 ms into the next second, and with it the minute, hour, day and
    // month.
    vxwin_clock_advance(600);
    GetLocalTime(&st);
    expect_time(st, 2024, 3, 1, 5, 0, 0, 0, 100);

    // Each entry has a single field out of range: 29 February in a common year, month 13, 31
    // April, hour 24, millisecond 1000. They must be refused, not carried over into a later date,
    // and the clock must keep its time.
    for (const SYSTEMTIME& bad : {make_time(2023, 2, 29, 0, 0, 0, 0), make_time(2024, 13, 1, 0, 0, 0, 0),
                                  make_time(2024, 4, 31, 0, 0, 0, 0), make_time(2024, 1, 1, 24, 0, 0, 0),
                                  make_time(2024, 1, 1, 0, 0, 0, 1000)}) {
        EXPECT_FALSE(vxwin_clock_set_local_time(&bad));
    }
    GetLocalTime(&st);
    expect_time(st, 2024, 3, 1, 5, 0, 0, 0, 100);
}

TEST_F(ClockTest, TickCountWraps) {
    vxwin_clock_set_manual(true);
    // 0xFFFFFF00 + 0x200 is 0x100000100, of which 32 bits keep 0x100.
    vxwin_clock_set_tick_count(0xFFFFFF00u);
    vxwin_clock_advance(0x200);
    EXPECT_EQ(GetTickCount(), 0x100u);
}

TEST(SystemTest, VersionIsWindowsNt4) {
    OSVERSIONINFOA v{};
    // The caller states the structure's size before the call; a size that is too small is refused
    // further down.
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionEx(&v));
    EXPECT_EQ(v.dwMajorVersion, 4u);
    EXPECT_EQ(v.dwMinorVersion, 0u);
    EXPECT_EQ(v.dwBuildNumber, 1381u);
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_STREQ(v.szCSDVersion, "Service Pack 6");

    v.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionEx(&v));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(SystemTest, UserNameReportsTheSizeItNeeds) {
    // A size of 0 makes the call fail and store the length it needs, terminator included. The same
    // number comes back on success.
    DWORD size = 0;
    EXPECT_FALSE(GetUserName(nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(size, 1u);
    std::vector<char> buf(size);
    DWORD got = size;
    ASSERT_TRUE(GetUserName(buf.data(), &got));
    EXPECT_EQ(got, size);
    EXPECT_EQ(std::strlen(buf.data()) + 1, size);
}

TEST(SystemTest, ComputerNameIsShortUpperCaseAndReportsTheSizeItNeeds) {
    char small[1];
    DWORD size = sizeof small;
    // Differs from GetUserName in two ways: the error is ERROR_BUFFER_OVERFLOW, and the terminator
    // is counted in the size reported on failure but not on success, hence size - 1 below.
    EXPECT_FALSE(GetComputerName(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    ASSERT_GT(size, 1u);
    ASSERT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH + 1));
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD got = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &got));
    EXPECT_EQ(got, size - 1);
    EXPECT_EQ(std::strlen(name), got);
    for (const char* p = name; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << name;
    // No dot means that a domain part must not appear in the name.
    EXPECT_EQ(std::strchr(name, '.'), nullptr);
}

TEST(SystemTest, LanguageIdsFromTheLocale) {
    struct Case {
        const char* lc_all;
        const char* lang;
        LANGID expected;
    };
    // The low ten bits are the language, the bits above them the regional variant: German is 0x07,
    // with 0x0400 for de_DE and 0x0800 for de_CH. An encoding or modifier suffix has no influence,
    // "C", unknown and unset locales fall back to 0x0409, and LC_ALL wins over LANG.
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", 0x0407}, {nullptr, "de_CH.UTF-8", 0x0807}, {nullptr, "en_US.UTF-8", 0x0409},
        {nullptr, "en_GB", 0x0809},       {nullptr, "fr_FR@euro", 0x040C},  {nullptr, "fr_CA", 0x0C0C},
        {nullptr, "pt_BR.UTF-8", 0x0416}, {nullptr, "nl", 0x0413},          {nullptr, "C", 0x0409},
        {nullptr, "xx_YY", 0x0409},       {nullptr, nullptr, 0x0409},       {"it_IT.UTF-8", "de_DE", 0x0410},
    };
    // Unset for the whole test, since a value from the user's environment could take precedence
    // over LANG.
    vxtest::ScopedEnv no_messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        // A null entry means that the variable is unset; it is tested first because a std::string
        // must not be built from a null pointer.
        vxtest::ScopedEnv all("LC_ALL", c.lc_all ? std::optional<std::string>(c.lc_all) : std::nullopt);
        vxtest::ScopedEnv lang("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected) << (c.lang ? c.lang : "(none)");
        EXPECT_EQ(GetUserDefaultLangID(), c.expected);
        // The locale id equals the language id because its sort order bits are 0.
        EXPECT_EQ(GetSystemDefaultLCID(), static_cast<LCID>(c.expected));
    }
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(SystemTest, DebugOutputOnlyWhenAskedForAndInUtf8) {
    testing::internal::CaptureStderr();
    OutputDebugString("silent\n");
    {
        // Set for this block only. The calls before and after it must print nothing, so the
        // setting has to take effect from one call to the next.
        vxtest::ScopedEnv debug("VELMORA_DEBUG", "1");
        OutputDebugString(
            "Gr\xF6\xDF"
            "e \x80\n");
    }
    OutputDebugString("silent again\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE2\x82\xAC\n");
}

TEST(SystemTest, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Rounding goes by the size of the exact quotient, with the sign applied afterwards: 30 / 4 is
    // 7.5 and gives 8, -7.5 gives -8, and 12800 / 255 is about 50.2 and gives 50. Overflow and a
    // zero divisor return -1, which is also an ordinary result, as for -2 * 1 / 3, so a caller
    // can't recognise an error by the value alone.
    const Case cases[] = {
        {10, 3, 4, 8},    // 7.5
        {-10, 3, 4, -8},  // -7.5
        {10, -3, 4, -8},
        {5, 3, -2, -8},  // -7.5 by a negative divisor
        {-5, -3, -2, -8},
        {-5, 3, -2, 8},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {128, 100, 255, 50},
        {255, 100, 255, 100},
        {0, 5, 7, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MAX, 2, 1, -1},  // overflow
        {INT_MIN, -1, 1, -1},
        {5, 5, 0, -1},  // division by zero
        {0, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
