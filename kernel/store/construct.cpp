// Document constructors.
//
// Documents are built from the program defaults by the document model, which is not part of the
// kernel yet: without it no document can be made, and the constructor answers "not available".

#include "vxk/document.h"
#include "vxk/memory.h"

int32_t dom_crdoc(int32_t* phdoc, MMPB*)
{
    if (phdoc)
        *phdoc = 0;
    return EMM_ENOMEM;
}
