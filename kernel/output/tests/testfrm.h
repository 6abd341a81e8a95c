#pragma once
// What the page output tests and their module-frame module share.

#include <cstdint>

// xfunc of the test module: par TFRMLOG*, the drawing requests it had so far.
constexpr int16_t TFRM_LOG = 100;

struct TFRMLOG {
    int32_t calls;  // xfunc 1
    int32_t hfrh;   // the frame of the last one
    int32_t huif;
    int32_t cx, cy;
    int32_t refused;          // drawings answered out of memory
    uint32_t height;          // rows of the target of the last drawing done
};

// xfunc TFRM_LIMIT (par uint32_t*): from then on the module runs out of memory (-4) drawing into a
// target of more rows than that; 0 never.
constexpr int16_t TFRM_LIMIT = 101;
