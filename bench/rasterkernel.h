// The kernel made ready for drawing into memory rasters in a benchmark: a fresh memory manager,
// no raster list or print scale left from before, and scratch memory for the raster kernels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../kernel/output/rasterint.h"
#include "vxk/memory.h"
#include "vxk/params.h"

// A fresh memory manager, as the program starts one: its policy for freed memory (kept in the
// process, so that a new block does not pay the system's page faults each time) holds from then on.
inline void start_memory()
{
    void* s = nullptr;
    emm_init(0, 0, 0, &s);
    std::free(s);
}

struct RasterKernel {
    std::vector<uint8_t> scratch = std::vector<uint8_t>(1 << 20);
    RasterKernel()
    {
        start_memory();
        riblk = nullptr;
        h_rcl = 0;
        h_fstlst = 0;
        set_pmpb()->pscale = 0;
        ras_update();
        G_pscrmem = scratch.data();
        G_sscrmem = uint32_t(scratch.size());
    }
    ~RasterKernel()
    {
        G_pscrmem = nullptr;
        G_sscrmem = 0;
    }
    RasterKernel(const RasterKernel&) = delete;
    RasterKernel& operator=(const RasterKernel&) = delete;
};
