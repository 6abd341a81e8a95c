#pragma once
// Dates and times: the local clock, conversion of the system's time record, comparison, and
// formatting with short templates ("0D.0M.y", "A0H:M:S").
//
// Date templates: "0" makes the next field two digits wide (else one); D or d the day, M or m the
// month, Y the four-digit year, y the year modulo 100. Time templates may start with A, P, a or p
// for the 12-hour clock; then H or h the hour, M or m the minutes, S or s the seconds. Each field
// is printed at most once, the character after a field is copied as its separator, every other
// character is skipped.

#include <cstddef>
#include <cstdint>

#include "vxk/types.h"
#include "vxwin/types.h"

// Room that every formatted date or time fits in, terminator included.
constexpr size_t DAT_MAXLEN = 32;

void dat_stime(VEL_TIME* ptime);
void dat_sdate(VEL_DATE* pdate);
void dat_tconv(SYSTEMTIME ostime, VEL_TIME* ptime);
void dat_dconv(SYSTEMTIME osdate, VEL_DATE* pdate);
// -1 when pd2 is later than pd1, 1 when earlier, 0 on the same day; *pddif the days between them.
int16_t dat_dcmp(const VEL_DATE* pd1, const VEL_DATE* pd2, int32_t* pddif);
// *ptdif = pt2 - pt1 as a time of day (its resvd untouched); 1 when the times differ, else 0.
int16_t dat_tcmp(const VEL_TIME* pt1, const VEL_TIME* pt2, VEL_TIME* ptdif);
// pdst holds DAT_MAXLEN characters; pform null takes the setup's DateFormat or TimeFormat.
void dat_dtoa(char* pdst, const char* pform, const VEL_DATE* pdate);
void dat_ttoa(char* pdst, const char* pform, const VEL_TIME* ptime);
