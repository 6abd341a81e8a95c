#pragma once
// The image-filter plug-in interface: the blocks the host passes to filter_entry, the operations
// and the interface version. The host owns the blocks; pointer-sized fields make them memory only.

#include <cstdint>

#include "vxwin/types.h"

struct ORD;

constexpr uint32_t FLT_VERSION = 0x10000;

// Operations of filter_entry.
constexpr int16_t FLT_INIT = 0;
constexpr int16_t FLT_EXEC = 1;
constexpr int16_t FLT_INFO = 2;
constexpr int16_t FLT_EXIT = 10;

// Operation 0.
struct FIPB {
    uint32_t ulStructSize;
    uint32_t ulVersion;
    uint32_t flt_id;        // out: the filter's id
    ORD* pord;              // the button image (87 x 31, 32-bit), its buffer the host's
    HINSTANCE hinstFilter;  // the plug-in's library
    HWND hwndOwner;
    intptr_t hkeyRegistry;  // not read
};

// Operation 1.
struct FDPB {
    uint32_t ulStructSize;
    int32_t hbmh;  // the picture to filter
    HWND hwndOwner;
};

// Operation 2.
struct FNPB {
    uint32_t ulStructSize;
    HWND hwndOwner;
};

constexpr uint32_t FLT_BUTTON_W = 87;
constexpr uint32_t FLT_BUTTON_H = 31;

// The one export of a plug-in (ordinal 1).
using FILTER_ENTRY = int32_t (*)(int16_t fnc, void* block);
extern "C" int32_t filter_entry(int16_t fnc, void* block);
