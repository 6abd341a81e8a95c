#pragma once
// What the print settings tests and their printer-driver module share.

#include <cstdint>

// xfunc of the test module: par TPRNLOG*, what it was asked so far.
constexpr int16_t TPRN_LOG = 100;

struct TPRNLOG {
    int32_t plane_calls;   // xfunc 7
    int32_t last_mode;     // its plane mode
    int32_t selected;      // xfunc 22
    int32_t deselected;    // xfunc 23
    int32_t page_place;    // the tab index of its page, -1 while it has none
};

// The test module's page: its template id and a check box on it.
constexpr int TPRN_PAGE = 300;
constexpr int TPRN_PAGE_CHECK = 301;

// The test imposition module ('xPRL'): xfunc TPRL_MODE (par int32_t*) chooses how xfunc 1 answers.
constexpr int16_t TPRL_MODE = 101;
constexpr int32_t TPRL_PLACE = 0;   // the asked pages last to first, one record each
constexpr int32_t TPRL_REFUSE = 1;  // 700: the paper does not fit
constexpr int32_t TPRL_NOLIST = 2;  // -1, no list
