#pragma once
// Calls from the kernel into loaded modules by module id.

#include <cstdint>

#include "vxk/modules.h"

// Services of the module that draws a module ("Rirorozo") frame, by extended function number.
constexpr int16_t XFN_UN_DELETE = 3;
constexpr int16_t XFN_UN_COPY = 4;

// Sent when a module frame's data object whose handler is set is deleted.
struct MXFP_UN_DELETE {
    int32_t huif;
    int32_t resvd;
};

// Sent after a module frame's data object was copied.
struct MXFP_UN_COPY {
    int32_t hsrcuif;
    int32_t hdstuif;
    int32_t resvd;
};
