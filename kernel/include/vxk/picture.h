#pragma once
// Raster pictures: a picture header (BMH) with its raster parts (BMP) and the tree of placement
// records that follows the part handles.

#include <cstdint>

#include "vxk/geometry.h"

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

constexpr int32_t PIC_ECOMP = -42;   // compressed already, or not in the kernel's own way
constexpr int32_t PIC_EPART = -43;   // no part, an area outside the picture, more than one part
constexpr int32_t PIC_ESEP = -44;    // a separation the kernel cannot make
constexpr int32_t PIC_EDECOMP = -45; // compressed by a module that is not there

// The largest element size of the picture's parts (0xFFFF without parts).
int32_t pic_maxsize(int32_t hbmh, int16_t* pesize);
// The rows per strip proposed for working through a raster of that size with the free memory.
int32_t pic_slice(uint32_t width, uint32_t height, int16_t esize, uint32_t* prows);
// Compresses an uncompressed part: into a new part (*phdst) or in place (phdst null), strip by
// strip so that in place it never needs room for two copies. PIC_ECOMP when compressed already.
int32_t pic_comp(int32_t hbmp, uint32_t width, uint32_t height, int32_t* phdst);
// An uncompressed copy of a part compressed in the kernel's way, whole or the rectangle pclr: into
// a new part (*phdst) or in place (phdst null). -25 for a packet stream that ends early or runs
// past the part.
int32_t pic_decomp(int32_t hbmp, uint32_t width, uint32_t height, int32_t* phdst, const CLR* pclr);
// A new uncompressed part (the caller's) holding the rectangle (x, y, w, h) of the picture.
int32_t pic_cut(int32_t hbmh, int32_t* phbmp, int32_t x, int32_t y, uint32_t w, uint32_t h);

// Request of pic_paste. A rectangle with a zero width or height takes the pasted part's size
// (area, pro) or the picture's (clr). Memory only.
struct PPASTE {
    int32_t hpic;   // the picture, of one part
    int32_t hbmp;   // the part pasted
    uint32_t bmp_w;
    uint32_t bmp_h;
    int32_t rxoff;
    int32_t ryoff;
    CLR clr;         // clip
    CLR area;        // the pasted part's area
    CLR pro;         // where it lands in the picture
    int16_t wrmode;
    uint16_t flags;   // mirror bits
    int32_t resvd[8];
};
// Draws a part into the single part of a picture, which is expanded first when compressed.
int32_t pic_paste(PPASTE* pp);

// Request of pic_output. Memory only.
struct PICOUT {
    int32_t hpic;    // a picture, or a frame showing one
    int32_t rxoff;
    int32_t ryoff;
    ORD* pord;
    CLR* pclr;       // null: the whole target
    CLR* parea;      // in picture pixels, null: the whole picture
    CLR* ppro;       // in target pixels
    int16_t wrmode;
    int32_t tm[4];   // only its mirror bits count
    int32_t transx;
    int32_t transy;
    void* resvd;
};
// Draws a picture or picture frame as the request says, after offering it to output redirection.
// -20 for anything else, PIC_EPART for a picture without parts or an area outside it.
int32_t pic_output(PICOUT* pp);
// Draws a picture or picture frame (with the frame's angle, write mode and mirroring; anything
// else with write mode 7).
int32_t pic_draw(int32_t hpic, int32_t rxoff, int32_t ryoff, ORD* pord, CLR* clip, CLR* area, CLR* pro);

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
