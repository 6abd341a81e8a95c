#pragma once
// The calendar rule that every SYSTEMTIME the layer accepts must meet.

#include "vxwin/types.h"

namespace vxwin {

// A real Gregorian date and time of day from 1601 on (leap days only in leap years).
inline bool valid_systemtime(const SYSTEMTIME& st) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (st.wYear < 1601 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1) return false;
    const bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    if (st.wDay > kDays[st.wMonth - 1] || (st.wMonth == 2 && !leap && st.wDay > 28)) return false;
    return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

}  // namespace vxwin
