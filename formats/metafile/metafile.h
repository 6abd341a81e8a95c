#pragma once
// The metafile library: Windows metafiles into vector groups, and a frame out as an enhanced
// metafile. Its callers load it at link time; these are its only exports.

#include <cstdint>

#include "vxwin/types.h"

struct FRD;

// A rectangle of the caller's; accepted and not used.
struct XCLR {
    int32_t x, y, w, h;
};

// Status codes besides the kernel's.
constexpr int32_t WMF_EVERSION = -800;  // not a Windows metafile of version 0x100 or 0x300
constexpr int32_t WMF_EOBJTYPE = -801;  // neither a metafile nor an enhanced metafile handle
constexpr int32_t WMF_CANCEL = -1000;   // the user cancelled

extern "C" {
// The Windows metafile at pdat, size 16-bit words long, header first, converted into a new memory
// block in *hogr holding a complete vector group (the caller owns it): 0, or a status with
// nothing in *hogr.
__attribute__((visibility("default"))) int32_t parse_wmf(uint8_t* pdat, uint32_t size, int32_t* hogr, XCLR clr);
// The same for a metafile or enhanced metafile handle, as the clipboard hands it over.
__attribute__((visibility("default"))) int32_t parse_metafile(HANDLE hmeta, int32_t* hogr);
// Frame fd drawn alone into the enhanced metafile file filename: 0, or -1 after kernel alert 7.
__attribute__((visibility("default"))) int32_t export_metafile(FRD* fd, char* filename);
// Frame hfrh drawn into the enhanced metafile dc at dpi (thousandths of a dot per inch), the point
// x, y of the page (in those dots) at the picture's origin and w by h dots kept, with the output
// control bits sflags: what the frame's output answers.
__attribute__((visibility("default"))) int32_t draw_frame_meta(HDC dc, int32_t hfrh, uint32_t dpi, int32_t x, int32_t y,
                                                               uint32_t w, uint32_t h, uint16_t sflags);
}
