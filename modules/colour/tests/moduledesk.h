#pragma once
// What start-up gives the modules and the colour modules' tests make themselves: the screen with
// the kernel's scratch memory (swatches and previews are drawn through the raster and vector
// output), and module number 0 taken by a stand-in for the built-in clipboard module, so that the
// first module with a place in the module bar does not get it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vxk/elements.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/raster.h"
#include "vxk/screen.h"

struct ScreenScratch {
    std::vector<uint8_t> mem;
    void start()
    {
        mem.resize(65536);
        G_pscrmem = mem.data();
        G_sscrmem = uint32_t(mem.size());
        ASSERT_EQ(usi_sginit(), 0);
        ras_scrdrv();
    }
    void stop()
    {
        usi_sgexit();
        G_pscrmem = nullptr;
        G_sscrmem = 0;
    }
};

struct ClipSlot {
    MBHAND mbh{};
    void take()
    {
        static const _MBOX box{MBOX_VERSION, 0, 0, 0, 0, 0};
        mbh = MBHAND{};
        mbh.id = vx_fourcc("_CLP");
        mbh.modnum = 0xFF;
        mbh.pmbdata = &box;
        ASSERT_GE(pmo_alloc(&mbh, 0), 0);
    }
    void release() { pmo_rel(int32_t(mbh.id)); }
};
