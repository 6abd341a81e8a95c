// The printer's resolution before print job control exists: the default of 300 dpi. Print job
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
