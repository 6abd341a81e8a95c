// Whether a frame is shown, before page output exists: no window shows any page.

#include "vxk/output.h"

int32_t pgo_visible(int32_t, int16_t* ppflag, int16_t* pfflag)
{
    if (ppflag)
        *ppflag = 0;
    if (pfflag)
        *pfflag = 0;
    return 0;
}
