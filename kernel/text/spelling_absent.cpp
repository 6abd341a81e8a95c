// Hyphenation before the spelling and hyphenation engine exists: a text has nothing to
// hyphenate. The engine replaces this file.

#include "vxk/spelling.h"

int16_t sph_htext(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* change, uint32_t, int16_t, int16_t, void*)
{
    if (change)
        *change = 0;
    return 0;
}
