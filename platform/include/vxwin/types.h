/*
 * Supplies the scalar aliases, typed handles, packing macros and small records from which the
 * layer's function declarations are built. Two 16-bit halves are packed into 32 bits, widened to a
 * message parameter without sign extension, and split again by the receiver with the matching
 * macros. Handles are pointers to distinct dummy structs, while the generic handle and
 * graphics-object aliases are plain void pointers that accept them without a cast. Integer
 * resource ids and atoms travel in string-pointer parameters, told apart from real strings by
 * their value alone.
 */
#pragma once
// Basic types, handles and records of the Windows-compatible layer.
//
// 64-bit rule: a value that carries an address (WPARAM, LPARAM, LRESULT, window words holding
// pointers) is pointer-sized here; DWORD, LONG and friends keep their 32-bit widths, so records
// that files hold keep their layouts.

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef TRUE
// The guard keeps a definition that another header made earlier. Comparing a BOOL with TRUE is
// stricter than testing for nonzero: a BOOL holding 2 counts as true in an if, yet is not equal to
// TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// By the Windows convention this count includes the terminating null, so a buffer of this size
// holds at most 259 characters of path.
#define MAX_PATH 260

using BOOL = int32_t;
using BYTE = uint8_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = uint8_t;
using WCHAR = char16_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using FLOAT = float;
using HRESULT = int32_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;
using LANGID = WORD;

using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPINT = INT*;
using LPBOOL = BOOL*;
using LPUINT = UINT*;

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;

// Distinct handle types, so that passing a pen where a window is wanted does not compile.
#define VX_DECLARE_HANDLE(name) \
    struct name##__ {           \
        int unused;             \
    };                          \
    typedef struct name##__* name

// Expands to a struct HWND__ and the pointer type HWND. The int member is only there to complete
// the struct; code passes the pointer around as an opaque value.
VX_DECLARE_HANDLE(HWND);
VX_DECLARE_HANDLE(HINSTANCE);
VX_DECLARE_HANDLE(HKEY);
VX_DECLARE_HANDLE(HDC);
VX_DECLARE_HANDLE(HPEN);
VX_DECLARE_HANDLE(HBRUSH);
VX_DECLARE_HANDLE(HFONT);
VX_DECLARE_HANDLE(HBITMAP);
VX_DECLARE_HANDLE(HRGN);
VX_DECLARE_HANDLE(HPALETTE);
VX_DECLARE_HANDLE(HMENU);
VX_DECLARE_HANDLE(HICON);
VX_DECLARE_HANDLE(HRSRC);
VX_DECLARE_HANDLE(HACCEL);
VX_DECLARE_HANDLE(HHOOK);
VX_DECLARE_HANDLE(HDROP);
VX_DECLARE_HANDLE(HMETAFILE);
VX_DECLARE_HANDLE(HENHMETAFILE);
VX_DECLARE_HANDLE(HGLRC);

using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using PHKEY = HKEY*;
using HFILE = int32_t;

// The generic function pointer, so that casting an entry point to its real type is warning-free.
using FARPROC = void (*)();
using PROC = void (*)();

// All bits set, so it is not null: a handle test against null alone lets this value through.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// The argument goes through static_cast, so it must be an integer; a pointer needs a
// reinterpret_cast to DWORD_PTR first. For 0x12345678, LOWORD gives 0x5678 and HIWORD gives
// 0x1234.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The high half is widened to DWORD before the shift, because shifting a promoted 16-bit value of
// 0x8000 or more would reach the sign bit of int. The result is signed: MAKELONG(1, 0x8000) has
// the bits 0x80000001 and is negative.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The step through DWORD drops the sign before widening. MAKELONG(0, 0x8000) converted straight to
// 64 bits would give 0xFFFFFFFF80000000; here the upper half stays zero.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// The SHORT cast restores the sign, which screen positions left of or above the origin need: a low
// word of 0xFFF6 gives -10, where LOWORD alone would give 65526.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))

// Red sits in the lowest byte, so RGB(0x12, 0x34, 0x56) is 0x00563412. Components are cut to a
// byte, not clamped: 256 becomes 0.
#define RGB(r, g, b) \
    (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((static_cast<WORD>(c)) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))

// The id takes the place of an address, so the result must never be read as a string. Ids are cut
// to 16 bits.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) MAKEINTRESOURCE(i)
// True when the value fits in 16 bits, which includes a null pointer; code that treats null
// differently must test for it first.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAKEINTATOM(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using PRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;
using PPOINT = POINT*;

struct POINTS {
    SHORT x;
    SHORT y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;

// One 64-bit count in two halves. The struct is only 4-byte aligned, so join the halves as (high
// << 32) | low instead of casting its address to a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Stored inside the program parameter block that modules share, so its size is fixed.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
// Five DWORDs make 20 bytes and the text adds 128, giving 148 with no padding. Changing a field's
// width or the text length stops the build here.
static_assert(sizeof(OSVERSIONINFOA) == 148);
using OSVERSIONINFO = OSVERSIONINFOA;
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
using LPOSVERSIONINFO = OSVERSIONINFOA*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    // With 8-byte pointers this field is preceded by four bytes of padding, so the record is
    // larger than its 32-bit form; nLength should come from sizeof.
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
