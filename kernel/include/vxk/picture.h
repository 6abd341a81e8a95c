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

// Makes raster part hbmp the only part of picture hbmh, placed whole at (0, 0).
int32_t pic_set(int32_t hbmh, int32_t hbmp, uint32_t width, uint32_t height);
