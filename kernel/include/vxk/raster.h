#pragma once
// The raster engine as the rest of the kernel and the modules call it: the line geometry of a
// raster descriptor, the blit dispatcher with its 16 write modes, the screen driver binding, the
// screen colour index of a colour and the colour-list index held in a colour value.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/output.h"
#include "vxk/types.h"

// One raster copy: sarea of src into darea (the same size) of dst, inside clip.
struct PANIC {
    ORD* src;
    ORD* dst;
    CLR* clip;
    CLR* sarea;
    CLR* darea;
    uint16_t dstwm;  // write mode 0..15; 0 counts as 3
    uint16_t flags;  // mirror bits
    uint8_t* ptlt;   // tone table, or null
};

// The second source of a two-source copy.
struct DPANIC;

// Completes the line geometry from width, esize, nplanes and ioff: width is rounded up to whole
// 32 (1 bit), 4 (8 bit) or 2 (16 bit) pixels and swidth becomes the bytes per line, of all planes
// together when they are interleaved by lines (ioff <= nplanes x line).
void ord_swidth(ORD* pord);

// Sets the resolution at which an object of ow x oh base units (0 counts as 1) fills pw x ph
// pixels (0: the descriptor's width or height) in the axis that fills first; both resolutions
// keep their ratio and stay within 2147483647.
void ord_adjres(ORD* pord, uint32_t ow, uint32_t oh, uint32_t pw, uint32_t ph);

// Copies pixels; 0, -128 when no copy routine serves the two element sizes (nothing copied), or
// the failing lock's status.
int32_t ras_panic(PANIC* pp, DPANIC* pd, void* p2);
// Binds or refreshes the screen driver.
void ras_scrdrv();
// The screen colour index of a colour for a target into *pindex (0 for a colour that is not
// direct); mode is not read. Always 0.
int32_t ras_color(RDEF rdef, const ORD* pord, int16_t mode, int32_t* pindex);

// The 24-bit colour-list index held in the colour bytes of an RDEF, red the highest byte.
uint32_t ras_idxget(const RDEF* prdef);
// Stores a colour-list index in the colour bytes; view and spec stay as they are.
void ras_idxset(RDEF* prdef, uint32_t idx);

// The screen driver's entry table, found under the cookie 'NVSD'. Drivers of version 0x200 or
// above are not used.
struct NVSD_BLIT;
struct NVSD_ENTRY {
    int16_t version;
    void (*init)();
    void (*exit)();
    int16_t (*active)();
    void* (*getbase)();
    void (*gettlt)(unsigned char* buf);  // 256 entries
    void (*from_blit)(NVSD_BLIT* p);
    void (*to_blit)(NVSD_BLIT* p);
    int32_t (*custom)(int32_t par);
};
constexpr int16_t NVSD_MAXVERSION = 0x200;

// For the cookie 'NVSD' the screen driver's entry table into *pentry and 1; 0 for any other cookie
// and while no driver is there (*pentry unchanged).
int16_t x_cookie(int32_t cookie, intptr_t* pentry);
