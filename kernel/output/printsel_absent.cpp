// The printer selection before print job control exists: no printer is known, so the printer's
// resolution is the default of 300 dpi and there is no printer information block. Print job
// control replaces this file.

#include "vxk/printer.h"

namespace {

constexpr uint32_t kDefaultRes = 300000;

}  // namespace

void prn_res(uint32_t* pdpix, uint32_t* pdpiy)
{
    if (pdpix)
        *pdpix = kDefaultRes;
    if (pdpiy)
        *pdpiy = kDefaultRes;
}

int32_t get_printerblock(OUT_PRNINFO*) { return 311; }
