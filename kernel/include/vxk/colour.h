#pragma once
// Colour values as the user reads them.

#include <cstdint>

#include "vxk/types.h"

// Conversion block of the colour separation module (extended id 'xCOL', function 2): between RGB
// (0) and IHS (1), CYM (2), CYMK (3) or grey (4).
struct MXFP_CS_CONV {
    int32_t sformat;
    int32_t dformat;
    COLDEF src;
    COLDEF dst;
    uint32_t resvd;
};

// The display name of a colour into pname (260 bytes): a colour-list reference gives the entry's
// name in list hfstlst (0: the list in force), no colour gives "None", a direct colour its value
// as text in the system it was entered in, such as "R100 G50.2 B0".
int32_t pmo_coltxt(RDEF r, int32_t hfstlst, char* pname);

// The colour list module's current colour list (which 0) or plane list (1); 0 without that module.
int32_t pmo_flut(int16_t which);
