#pragma once
// Raster parts as the modules make them: a part of one element size whose pixels a function
// draws straight into the part's own block, and a picture drawn anew into one mono or grey part.
// The frame module and the image modules share them.

#include <cstdint>

#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace picparts {

constexpr uint8_t kCmykBits = 0x03;  // raster part sstat of the second 32-bit kind

// A descriptor of one plane for a raster of w x h elements of esize at (dpix, dpiy).
ORD raster(uint32_t w, uint32_t h, uint8_t esize, uint32_t dpix, uint32_t dpiy, int32_t mode, uint32_t flags);

// How a new part's pixels start: cleared, or as they are when draw writes every byte itself
// (row padding included), which spares a pass over a raster of tens of megabytes.
enum class Start { Cleared, Written };

// A new raster part of esize whose pixels draw(ORD*, size) fills into the descriptor o, its buffer
// the part's own block behind the header. A raster too large for one block is refused (-4).
template <class Draw>
int32_t new_part(ORD* o, uint8_t esize, uint8_t sstat, int32_t* phbmp, Draw draw, Start start = Start::Cleared)
{
    *phbmp = 0;
    const uint32_t size = ord_memsize(o);
    if (size == UINT32_MAX || size > UINT32_MAX - sizeof(BMP))
        return -4;
    int32_t part = 0;
    int32_t r = dsm_ocreate(RK_BMP, 0, &part);
    if (r < 0)
        return r;
    void* adr = nullptr;
    uint32_t have = 0;
    // The header is always cleared; only the pixels may start as they are.
    if ((r = emm_resz(part, uint32_t(sizeof(BMP)), nullptr)) >= 0 &&
        (r = emm_xresz(part, OMS_SETSIZE | (start == Start::Written ? OMS_NOCLEAR : 0), uint32_t(sizeof(BMP) + size), 0,
                       nullptr)) >= 0 &&
        (r = emm_write(part, &adr, &have)) >= 0) {
        auto* b = static_cast<BMP*>(adr);
        b->esize = esize;
        b->ctype = 0;
        b->hd.sstat = uint8_t((b->hd.sstat & ~kCmykBits) | sstat);
        o->bufh = 0;
        o->pbase = static_cast<uint8_t*>(adr) + sizeof(BMP);
        r = draw(o, size);
        const int32_t e = emm_ewrite(part);
        if (r >= 0)
            r = e;
    }
    if (r < 0)
        return dsm_odelete(part) < 0 ? DSM_ECLEANUP : r;
    *phbmp = part;
    return 0;
}

// The picture drawn anew into one part of esize 0 (mono) or 1 (grey) at the screen's resolution;
// the picture's old parts go, and its lookup table and tone tables with them.
int32_t render_depth(int32_t hbmh, uint8_t esize);

}  // namespace picparts
