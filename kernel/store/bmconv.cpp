// Base-measure conversion of object trees.
//
// The conversion of each record kind's lengths comes with the document model. Until then a tree
// can only be taken between equal base measures, which changes nothing; any other conversion is
// not available (-4) and leaves the tree untouched.

#include "vxk/measure.h"
#include "vxk/memory.h"

int32_t mca_bmobj(int32_t, MEASURE msrc, MEASURE mdst, int16_t)
{
    if (msrc.mul == mdst.mul && msrc.div == mdst.div)
        return 0;
    return EMM_ENOMEM;
}
