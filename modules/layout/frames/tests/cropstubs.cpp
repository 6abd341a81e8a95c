// What the picture commands take from the rest of the frame module, for testing the crop on its
// own: the program parameters, no alerts of the module's own, and the kernel's selection answer.

#include "frames.h"
#include "vxk/frames.h"

HINSTANCE _hModule = nullptr;
void* pfnc = nullptr;
MMPB* pmmpb = set_mmpb();

const void* mst_alerttmpl(int) { return nullptr; }

int16_t modf_selchk(FRD*, uint16_t) { return 1; }

void modf_report(int32_t r)
{
    if (r < 0 && r != FRE_NOFRAME)
        fom_stat(r);
}
