// Module lookup while the kernel has no module loader: no module is ever loaded, so a lookup by
// extended id finds nothing. The loader replaces this file.

#include "vxk/events.h"

int32_t evn_mfind(uint32_t, int32_t* pindex)
{
    if (pindex)
        *pindex = 0;
    return 0;
}
