#pragma once
// Time, the system version, user and machine names, locale ids, debug output and MulDiv.
//
// GetTickCount, GetLocalTime, GetSystemTime and Sleep read one layer clock. It follows the real
// clocks unless a test switches it to manual; then it stands still until advanced, and every
// advance is announced to the listeners (the window timers run off it).

#include "vxwin/types.h"

#define INFINITE 0xFFFFFFFF

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define LANG_NEUTRAL 0x00
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SORT_DEFAULT 0x0
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid)                                                  \
    (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | \
                        static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))
#define LOCALE_USER_DEFAULT MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), SORT_DEFAULT)
#define LOCALE_SYSTEM_DEFAULT MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), SORT_DEFAULT)
#define LOCALE_INVARIANT 0x007F
#define LOCALE_NEUTRAL 0x0000

#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15

DWORD GetTickCount();
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
// With the clock manual, advances it instead of waiting (INFINITE still waits for ever).
void Sleep(DWORD dwMilliseconds);

// Windows NT 4.0, Service Pack 6. dwOSVersionInfoSize must be sizeof(OSVERSIONINFOA).
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

// The login name in code page 1252. *pcbBuffer: in the buffer size, out the characters written
// with the terminator; when too small, ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);
// The host name's first label in upper case, at most MAX_COMPUTERNAME_LENGTH characters.
// *nSize: in the buffer size, out the characters written without the terminator; when too small,
// ERROR_BUFFER_OVERFLOW and the size needed with the terminator.
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

// From the locale of the environment (LC_ALL, LC_MESSAGES, LANG); 0x0409 when it names none we know.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
UINT GetACP();

// Written to stderr (as UTF-8) only while VELMORA_DEBUG is set.
void OutputDebugStringA(LPCSTR lpOutputString);

// nNumber * nNumerator / nDenominator with a 64-bit product, rounded half away from zero;
// -1 when nDenominator is 0 or the result does not fit.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

#define GetVersionEx GetVersionExA
#define GetUserName GetUserNameA
#define GetComputerName GetComputerNameA
#define OutputDebugString OutputDebugStringA

// Test hooks for the layer clock.
// Manual: the clock stands still at its current reading until advanced. Leaving manual mode lets it
// run on from where it stood.
void vxwin_clock_set_manual(bool manual);
bool vxwin_clock_is_manual();
// Moves a manual clock on (tick count and wall time) and tells the listeners; ignored when real.
void vxwin_clock_advance(DWORD ms);
// Sets the wall clock so that GetLocalTime answers this time now; FALSE for an invalid time.
BOOL vxwin_clock_set_local_time(const SYSTEMTIME* local);
// Sets what GetTickCount answers now (to test the wrap after 49.7 days).
void vxwin_clock_set_tick_count(DWORD ticks);
// Back to the real clocks, manual mode off; listeners stay.
void vxwin_clock_reset();

// Called on the advancing thread, after the clock has moved, with the milliseconds it moved.
using VxClockListener = void (*)(void* context, DWORD advanced_ms);
// Returns an id for vxwin_clock_remove_listener (never 0).
int vxwin_clock_on_advance(VxClockListener listener, void* context);
void vxwin_clock_remove_listener(int id);

// Starts the program named by the first word of lpCmdLine (double quotes group words) with the
// other words as its arguments, and does not wait for it. A name without a folder is looked for
// in the folders of PATH, never in the current folder. Answers a value above 31 when it started,
// ERROR_FILE_NOT_FOUND when there is no such program, 0 when it could not be started. The
// program's window state is not used.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
