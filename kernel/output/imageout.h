#pragma once
// Drawing raw images and picture parts: the program composed for the data and the target, and
// the stages it runs. One stage table serves images and pictures alike.

#include <cstdint>
#include <vector>

#include "vxk/outprog.h"
#include "vxk/picture.h"
#include "vxk/raster.h"

// Where the expansion of a run-length packet stream stands, so that later strips go on from it.
// Memory only.
struct RLEPOS {
    uint32_t off = 0;   // the next packet
    uint32_t left = 0;  // bytes still to come from the current packet
    bool rep = false;   // the current packet repeats `value`
    uint8_t value = 0;
    uint64_t done = 0;  // bytes produced so far
};

// The drawing state every stage receives as OFPB::par. Memory only.
struct PICDPB {
    IMD* pimd;         // the raw image, null for a picture part
    int32_t hbmh;
    int32_t hlut;      // palette in use
    int32_t hdtlt[4];  // tone tables by plane
    int32_t hup;       // the table of an element-size reduction
    CLR tsarea;        // the image part drawn
    CLR sarea;
    CLR c_sarea;       // what of it reaches the visible destination
    CLR darea;
    CLR clip;
    ORD* pord;
    int16_t wrmode;
    uint16_t flags;    // 1 exchange axes, 2 mirror x, 4 mirror y
    int32_t rxoff;     // the target's page position
    int32_t ryoff;
    uint32_t pwidth;
    uint32_t pheight;
    void* pbmp;        // the part's locked header, its pixels or packets behind it
    int32_t id_dcmp;
    int32_t vnum;
    int32_t id_sep;    // the separation module, 0 when absent
    int16_t max_esize; // what the data is reduced to before colour work
    uint32_t pbytes;   // bytes of the part behind its header
    RLEPOS rle;        // expansion of a compressed part across strips
};
using IMOPB = PICDPB;

// Stage codes, indices into ofd_list.
enum : uint8_t {
    IMO_DECOMP = 0,
    IMO_RASTER = 1,
    IMO_BLIT = 2,
    IMO_SEP = 3,
    IMO_TRANS = 4,
    IMO_TLUT = 5,
    IMO_TADJ = 6,
    IMO_INVERT = 7,
    IMO_MIXLUT = 8,
};
extern const OFD ofd_list[9];

// Stage operand of a separation that keeps the target's own plane: images use 255, pictures 5.
constexpr uint8_t PIC_OWNPLANE = 5;

// One tone table a program needs: entries for a source of sesize, of the size desize.
struct IMOTT {
    int16_t sesize;
    int16_t desize;
    bool zero_one;  // made as {0, 1} by the composer itself
};

// A composed program and the tables its parameter operands index.
struct IMOPROG {
    std::vector<uint8_t> cmd;
    std::vector<IMOTT> tt;
    int16_t wrmode = -1;  // the write mode the program needs, -1 the request's
};

// What a picture part holds, as the composer sees it.
struct PICPART {
    int16_t esize;    // 0 1 bit, 1 8 bit, 3 32 bit
    bool compressed;  // expanded by "PICd" first
    uint8_t kind;     // colour kind of 32-bit data: 3 CMYK, else RGB
};

// Composes the program that draws pi's image onto pi->pord.
void imo_cmd(const IMOPB* pi, IMOPROG* pp);
// Composes the program that draws a picture part onto pi->pord.
void pic_cmd(const PICDPB* pi, const PICPART* part, IMOPROG* pp);

// Runs a composed program over src (a part or an image of src_w x src_h pixels) onto pi->pord,
// its tables made before and freed after. 1- and 8-bit data without a colour table get a grey one
// for separation targets while it runs.
int32_t out_part(PICDPB* pi, ORD* src, const PICPART* part);

// Makes pord a new one-plane raster of the part of darea within pclr (null: all of darea), its
// cleared buffer in bufh (*ph too); *pvis that part, which the raster's origin stands for.
int32_t new_target(ORD* pord, const CLR& darea, const CLR* pclr, uint16_t esize, int32_t mode, uint32_t flags,
                   CLR* pvis, int32_t* ph);

// Fills the area parea of pord, within pclr, as a silhouette: a single set pixel scaled onto it.
int32_t blit_mask(ORD* pord, CLR* pclr, CLR* parea, int16_t wrmode);

// The bytes of a stored row of width pixels of element size esize (1 bit padded to 32 pixels,
// 8 bit to 4, 16 bit to 2), as every raster descriptor counts them; 0 when it overflows.
uint32_t pic_swidth(int16_t esize, uint32_t width);

// A one-plane raster of the composite (document plane -1, mode 4) over rows at pbase of swidth
// bytes (0: as stored rows are padded).
ORD raster_over(void* pbase, int16_t esize, uint32_t width, uint32_t height, uint32_t swidth = 0);

// Copies or skips (dst null) n bytes of the packet stream of n bytes at s from pos; false when the
// stream ends early or a packet runs past its end, with nothing beyond the packets read.
bool rle_take(const uint8_t* s, uint32_t size, RLEPOS* pos, uint8_t* dst, uint64_t n);

// Whether the stream of size bytes has been read to its end, nothing of a packet left over.
bool rle_ended(uint32_t size, const RLEPOS& pos);

// The most bytes a packet stream of size bytes can yield: a repeat of 128 for every two. A part
// claiming more rows than that is damaged, whatever its rows would be.
constexpr uint64_t rle_most(uint32_t size) { return uint64_t{size / 2} * 128; }

// Copies n pixels of element size esize from pixel fx of the row at `from` to pixel tx of the row
// at `to`; other pixels of `to` keep their values.
void copy_pixels(const uint8_t* from, uint64_t fx, uint8_t* to, uint64_t tx, uint32_t n, int16_t esize);

// Block of the extended function 1 of a module that expands parts compressed its own way.
// Memory only.
struct PICDCMP {
    const void* psrc;
    uint8_t esize;
    uint16_t vnum;
    uint32_t swidth;   // source width and height in pixels
    uint32_t sheight;
    int32_t xoff;
    int32_t yoff;      // 0
    uint32_t dwidth;
    uint32_t dheight;
    void* pdst;
    uint32_t dbpl;     // destination bytes per line
    int32_t resvd;
};

// A leaf of a picture's placement tree: the part it names and where it lies in the picture.
struct PICLEAF {
    uint32_t part;
    int64_t x;
    int64_t y;
    uint32_t w;
    uint32_t h;
};

// The leaves of the placement tree of size bytes at p, root first, for a picture of nparts parts.
// -25 for a tree that leaves its block, names a part the picture lacks, or holds a record twice
// (nothing is read beyond the block and no record is visited more often than records there are).
int32_t pic_tree(const uint8_t* p, uint64_t size, uint32_t nparts, std::vector<PICLEAF>* pleaves);

// A drawing of a picture. Memory only.
struct PICREQ {
    int32_t hbmh;
    int32_t rxoff;
    int32_t ryoff;
    ORD* pord;         // the target; made anew with `make`
    const CLR* clip;   // null: the whole target
    const CLR* area;   // null: the whole picture
    const CLR* pro;    // null, or a zero width or height: the area's
    int16_t wrmode;
    uint16_t mirror;
    bool make;         // pord becomes a new raster of the clipped destination
    bool colour;       // through the picture's colour and tone tables
};

// Draws a picture: every part its placement tree names, or only its area on a silhouette target.
int32_t pic_render(const PICREQ& q);
// Draws one part of width x height pixels with the drawing state pi (its areas in part pixels).
int32_t draw_bmp(int32_t hbmp, uint32_t width, uint32_t height, PICDPB* pi);

int32_t c_decomp(OFPB* pp);
int32_t c_raster(OFPB* pp);
int32_t c_blit(OFPB* pp);
int32_t c_sep(OFPB* pp);
int32_t c_trans(OFPB* pp);
int32_t c_tlut(OFPB* pp);
int32_t c_tadj(OFPB* pp);
int32_t c_mixlut(OFPB* pp);
int32_t c_invert(OFPB* pp);
