// The kernel made ready for drawing into memory rasters in a benchmark: a fresh memory manager,
// no raster list or print scale left from before, and scratch memory for the raster kernels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../kernel/output/rasterint.h"
#include "vxk/memory.h"
#include "vxk/params.h"

struct RasterKernel {
    std::vector<uint8_t> scratch = std::vector<uint8_t>(1 << 20);
    RasterKernel()
    {
        void* s = nullptr;
        emm_init(0, 0, 0, &s);
        std::free(s);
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
