#pragma once
// A print job as File, Print Document starts it once its dialog is closed: the selected printer's
// device context, the job's parameters and print_pages.

#include <gtest/gtest.h>

#include <cstring>

#include "../prnint.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace printjob {

// The print settings a job starts from: one copy of each page at full size, upright, in page
// order, every frame kind printed, and memory enough for one band a page.
inline void default_settings()
{
    *set_pmpb() = PMPB{};
    set_pmpb()->ncopies = 1;
    set_pmpb()->size = 100000;
    set_pmpb()->rot = 1;
    set_pmpb()->sort = 1;
    set_mmpb()->visible = 0xFFFFFFFF;
    vxk_prn::set_free_memory(0);
}

// Prints pages from..to of document hdoc in `copies` copies (plane 0: separated), through the
// printer-driver module drvid if it is not 0; the result of print_pages.
inline int32_t print(int32_t hdoc, uint32_t from, uint32_t to, uint32_t copies = 1, int16_t plane = -1,
                     int32_t drvid = 0)
{
    set_pmpb()->ncopies = int16_t(copies);
    OUT_PRNINFO b{};
    // Without a printer only a printer-driver module can take the job.
    const bool have = get_printerblock(&b) == 0;
    EXPECT_TRUE(have || drvid);
    DEVMODEA dm{};
    std::memcpy(&dm, b.dev, sizeof dm);
    if (dm.dmFields & DM_COPIES)
        dm.dmCopies = int16_t(copies);
    PDP pdp{};
    pdp.ncopy = int32_t(copies);
    pdp.scale = 100000;
    pdp.plane = plane;
    pdp.frompg = from;
    pdp.topg = to;
    pdp.drvid = drvid;
    pdp.hdc = drvid ? nullptr : CreateDCA(nullptr, b.prnName, nullptr, &dm);
    EXPECT_TRUE(drvid || pdp.hdc);
    pdp.color =
        int16_t(pdp.hdc && GetDeviceCaps(pdp.hdc, NUMCOLORS) != 2 && GetDeviceCaps(pdp.hdc, BITSPIXEL) > 1);
    PDPB pdpb{};
    pdpb.hdoc = hdoc;
    pdpb.visible = 0xFFFFFFFF;
    pdpb.psize = CLR{int32_t(b.form.xoffset), int32_t(b.form.yoffset), b.form.prnwidth * 10000,
                     b.form.prnheight * 10000};
    const int32_t r = print_pages(&pdp, &pdpb, 0);
    if (pdp.hdc)
        DeleteDC(pdp.hdc);
    return r;
}

}  // namespace printjob
