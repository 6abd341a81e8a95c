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

// Printing through the test module. xfunc TPRN_FORMAT (par TPRNFORMAT*) sets what xfunc 7 describes
// from then on; describe 0 gives the short record a module without a raster of its own answers.
// unreadable 1: the module lists no resolutions, so its printer's block cannot be read.
constexpr int16_t TPRN_FORMAT = 102;
struct TPRNFORMAT {
    int32_t describe;
    uint16_t planes;
    uint8_t esize;
    uint8_t mode;
    uint16_t flags;    // 1 all planes in one buffer, 2 plane order given, 4 the module describes
    int16_t order[4];
    int32_t unreadable;
};

// xfunc TPRN_JOB (par TPRNJOB*): what the module printed since its format was last set: the calls
// in order, the last page's start block and its rows as they came, plane after plane.
constexpr int16_t TPRN_JOB = 103;
struct TPRNPAGE {
    uint32_t size, height, width, swidth, xres, yres;
    uint16_t esize, planes;
    uint32_t zero;
    uint16_t form, feed, copies, resvd;
};
static_assert(sizeof(TPRNPAGE) == 40);
struct TPRNJOB {
    int32_t calls[64];
    int32_t ncalls;
    uint32_t bands;
    TPRNPAGE page;
    const uint8_t* rows;  // planes x height rows of swidth bytes
};

// The separation and print-job stand-ins (testjob): xfunc TJOB_LOG (par TJOBLOG*) hands over the
// progress reports sent to the print-job one since the last call.
constexpr int16_t TJOB_LOG = 104;
struct TJOBREPORT {
    int32_t printing;  // 1 while a band goes out
    uint32_t page, value, planes, copies, pparts, bparts;
    int32_t resvd[3];
};
struct TJOBLOG {
    TJOBREPORT reports[256];
    int32_t n;
};
