// The reference translation before the merge service builds it: no usage list or translation
// table is ever made, so there are no references to renumber and every mode answers 0.
// The merge service replaces this file.

#include "vxk/merge.h"

int32_t mrg_otrans(int16_t, int32_t, int32_t, int16_t mode, int32_t* phul, int32_t* phttab, int32_t, int32_t)
{
    if (mode == 0 || mode == 5) {
        if (phul)
            *phul = 0;
        if (phttab)
            *phttab = 0;
    }
    return 0;
}
