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
};
