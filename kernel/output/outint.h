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
