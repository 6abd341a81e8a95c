// Loading document files before the document file reader is built: no file can be loaded, and no
// load is ever going on. The document file reader replaces this file.

#include "vxk/docfile.h"
#include "vxk/memory.h"

int32_t dem_load(char* pfspec, int16_t, uint16_t, int32_t* phdoc, int32_t*)
{
    if (phdoc)
        *phdoc = 0;
    return pfspec ? EMM_ENOMEM : 0;
}
