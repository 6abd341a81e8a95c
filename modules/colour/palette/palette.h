#pragma once
// The request blocks of the palette modules (extended id 'xCLS'), shared with the colour list
// module. Memory only.

#include <cstdint>

#include "vxk/types.h"

struct MXFP_CL_INFO {  // function 0
    char name[260];
    uint32_t ncol;
};
struct MXFP_CL_CNAME {  // function 1
    uint32_t index;
    char name[260];
};
struct MXFP_CL_SEP {  // function 2: mode 0 the fine-tuned screen value, 1..4 the stored values
    int32_t mode;
    uint32_t index;
    COLDEF col;
};
struct MXFP_CL_SELECT {  // function 3
    uint32_t index;
};

constexpr int32_t CL_ECANCEL = -380;
constexpr int32_t CL_EINDEX = -19;
constexpr int32_t CL_EMODE = -700;
constexpr int32_t CL_EFUNC = -113;
