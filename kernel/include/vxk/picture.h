#pragma once
// Raster pictures: a picture header (BMH) with its raster parts (BMP) and the tree of placement
// records that follows the part handles.

#include <cstdint>

// Placement record. The first describes the whole picture; roff >= 1 makes an inner node whose
// children are the next record and the record roff bytes on; roff <= 0 is a leaf naming part -roff.
struct BMHD {
    int32_t xoff;
    int32_t yoff;
    uint32_t width;
    uint32_t height;
    int32_t roff;
};
static_assert(sizeof(BMHD) == 20);

// The largest element size of the picture's parts (0xFFFF without parts), its kind (0 1-bit, 1
// 1-bit with colour table, 16 8-bit, 17 8-bit with colour table; with 32-bit parts '0' all RGB,
// '3' all CMYK, '?' otherwise; 0xFFFF without parts) and its size (0 x 0 without parts). Every
// output pointer may be null.
int32_t pic_info(int32_t hbmh, int16_t* pesize, int16_t* pkind, uint32_t* pwidth, uint32_t* pheight);

// Makes raster part hbmp the only part of picture hbmh, placed whole at (0, 0).
int32_t pic_set(int32_t hbmh, int32_t hbmp, uint32_t width, uint32_t height);
