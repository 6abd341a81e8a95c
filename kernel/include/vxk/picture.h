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

struct ORD;
struct CLR;

// A raw image in memory, outside any document. Memory only.
struct tagIMD {
    void* pbase;      // pixel rows, top first
    uint16_t esize;   // 0 1 bit, 1 8 bit, 3 32 bit (colours in the upper three bytes)
    uint32_t swidth;  // bytes a row
    uint32_t width;
    uint32_t height;
    int32_t hlut;     // palette: a table object of 4-byte entries, or 0
    int32_t hltlt;    // list of up to four tone-table objects, or 0
};
using IMD = tagIMD;

constexpr int32_t IMO_EOUTSIDE = -43;

// Draws the part parea of an image (null: all of it) onto the area ppro of pord (a zero width or
// height: the part's), clipped to pclr (null: the whole target), with write mode wrmode and the
// mirror flags (1 exchange axes, 2 mirror x, 4 mirror y). tflag: through the image's palette and
// tone tables. goflag: pord is made a new raster of the clipped area instead, its buffer in bufh
// (freed again when drawing fails). 0, IMO_EOUTSIDE for a part outside the image, or a status.
int32_t imo_draw(IMD* pimd, int32_t rxoff, int32_t ryoff, ORD* pord, const CLR* pclr, const CLR* parea,
                 const CLR* ppro, int16_t wrmode, uint16_t flags, int16_t goflag, int16_t tflag);
