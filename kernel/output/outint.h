#pragma once
// The output machinery inside the kernel: the built-in stages of output programs, the hook through
// which output routines offer their calls to redirecting modules, the kernel's own separation of
// 32-bit pixels and the transparency blend.

#include <cstdint>

#include "vxk/outprog.h"
#include "vxk/raster.h"

// ---- output programs ----

// The bytes of a line of |x| pixels of pord's element size padded as ord_swidth pads (1 bit to 32
// pixels, 8 bit to 4, 16 bit to 2); *pax = the padding in pixels. pord is not changed.
int32_t x_offset(const ORD* pord, int32_t x, int32_t* pax);

// Stages: fill ord_memsize bytes of the first buffer operand from preal[0] (for a work buffer its
// whole block, every plane) with its paper value (c_clear) or with itab[0] (c_fill). 0.
int32_t c_clear(OFPB* pp);
int32_t c_fill(OFPB* pp);

// ---- redirection ----

// Per class a block of {module id, raster} entries, newest first; 0 when none is registered.
extern int32_t redir_list[3];

// out_redirect for one class (0..2).
int32_t set_redir(int32_t mod_id, int16_t fnc, ORD* pord, int16_t setflag);

// Offers an output call of class fnc on pord to the modules registered for it, newest first,
// through their extended function subfnc with par: the first answer other than OUT_NOTTAKEN, or
// OUT_NOTTAKEN when nobody took it; a failing read of the list gives its status.
int32_t out_rctrl(int16_t fnc, ORD* pord, int16_t subfnc, void* par);

// ---- separation of 32-bit pixels ----

// One run of the kernel's own separation: 32-bit pixels (byte 1 red, 2 green, 3 blue) into one
// byte each through 256-byte tables. Memory only.
struct SEPPB {
    uint8_t** pluts;  // four tables
    const uint32_t* psrc;
    uint8_t* pdst;
    uint32_t cnt;
};

// The routines by mode: 0..2 red, green or blue through tables 0..2; 3 a weighted grey (80 R + 144
// G + 32 B) / 256 through tables 0..2; 4 the 3-3-2 packed colour through tables 1..3. The other
// entries are empty.
extern void (*const fnc_lst[26])(SEPPB*);

// Separates npixel pixels with the routine of `mode`: 0, or -1 for a mode without one (nothing is
// written). resvd is not read.
int16_t sep_col(int32_t mode, uint32_t npixel, int32_t resvd, const uint32_t* psrc, uint8_t* pdst, uint8_t** ppttab);

// ---- transparency ----

// One blend of two 32-bit buffers at the same coordinates. Memory only.
struct PB_TRNS {
    int32_t smbx;
    int32_t smby;
    uint8_t* smba;  // the buffer changed
    int32_t soy;
    int32_t dmbx;
    int32_t dmby;
    const uint8_t* dmba;  // the values blended in
    int32_t doy;
    CLR si;
    CLR di;
    CLR clip;
    const void* ptlt;  // not read
    uint16_t pct;      // opacity in 1/16384; 16384 replaces
    uint32_t clr;      // key colour, 0xFFFFFFFF none
    uint8_t wrmode;
    uint8_t flags2;    // not read
};

constexpr uint32_t TR_NOKEY = 0xFFFFFFFF;

// Blends the request's dst buffer into its src buffer (the stage hands the buffer to change as
// src) over clip within darea, both addressed at the same coordinates, each with its own line
// length and kept inside its own size. Mode 3 blends (with a key colour only the pixels equal to
// it, the others take the value as it is); 6 and 7 skip white values, 6 also puts a value onto
// white as it is. Other modes change nothing.
void TR_BLIT(PANIC* pp, uint16_t pct, uint32_t clr);
void blt_trans(PB_TRNS* pb);

// The writers: the element at pd changed with the value v.
void wt_rep(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr);
void wt_rep_s(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr);
void wt_or(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr);
void wt_xor(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr);
