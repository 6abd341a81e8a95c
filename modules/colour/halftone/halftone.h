#pragma once
// The halftone module: screen records, the threshold tiles made from them and the tile cache.

#include <cstddef>
#include <cstdint>

#include "vxk/raster.h"

constexpr int32_t FGE_ID = 0x4E454746;   // reads "FGEN" in memory
constexpr int32_t FGE_XID = 0x78464745;  // 'xFGE'
constexpr uint16_t FGE_VERSION = 13;

// Module-data subtypes.
constexpr uint8_t FGE_CONFIG = 1;
constexpr uint8_t FGE_SCREEN = 2;
constexpr uint8_t FGE_TILE = 4;

constexpr int32_t FGE_ABORT = -881;
constexpr int32_t FGE_BADFORM = -20;
// Largest tile side. Working memory is 16 bytes a pixel, so a side of 1024 costs 16 MB; finer
// rulings at high resolutions stop adding cell multiples before they would pass it.
constexpr uint32_t FGE_MAXSIDE = 1024;

// Spot forms.
constexpr uint32_t FGE_ROUNDED = 1;
constexpr uint32_t FGE_TRIANGLE = 2;
constexpr uint32_t FGE_SQUARE = 3;

// A screen record's body, stored in documents and screen files, little-endian.
struct FilterDescr {
    double winkel;     // angle in degrees
    double xaufl;      // resolution: dpi as entered, dots per cm while a tile is made
    double yaufl;
    double bias;       // weight of the spot function's second term
    double dichte;     // ruling in lines per cm
    uint32_t arciter;  // improvements the angle search may accept
    uint32_t witer;    // largest multiple of the cell vector tried
    uint32_t pform;
    uint32_t xoffs;
    uint32_t yoffs;
    uint32_t flags;
    int32_t data;
    char ownname[40];
};
static_assert(sizeof(FilterDescr) == 112);
static_assert(offsetof(FilterDescr, xaufl) == 8 && offsetof(FilterDescr, yaufl) == 16 &&
              offsetof(FilterDescr, bias) == 24 && offsetof(FilterDescr, dichte) == 32 &&
              offsetof(FilterDescr, arciter) == 40 && offsetof(FilterDescr, witer) == 44 &&
              offsetof(FilterDescr, pform) == 48 && offsetof(FilterDescr, xoffs) == 52 &&
              offsetof(FilterDescr, yoffs) == 56 && offsetof(FilterDescr, flags) == 60 &&
              offsetof(FilterDescr, data) == 64 && offsetof(FilterDescr, ownname) == 68);
// The tile cache's key: every field but the name.
constexpr uint32_t FGE_KEYSIZE = offsetof(FilterDescr, ownname);

struct Punkt {
    uint32_t X;
    uint32_t Y;
};

// A tile under construction: its head and the row pointers of its Dalloc block.
struct Filter {
    FilterHead header;
    uint8_t** data;
};

// The last rationalisation: angle in degrees, ruling, tile side.
extern double rasarc;
extern double rasndots;
extern double raswx;
extern double raswy;
extern uint32_t rasside;
// The current document's tile cache.
extern int32_t fillst;

// One memory block of y row pointers and y rows of x * tsize bytes, left locked for writing so the
// pointers stay valid; null and *ph 0 when it cannot be made. Dfree ends and frees it.
uint8_t** Dalloc(uint32_t tsize, uint32_t x, uint32_t y, int32_t* ph);
void Dfree(int32_t* ph);

int32_t findArc(double arc, double cx, double cy, double* ax, double* ay, uint32_t iter);
int32_t HeapSort(Punkt* list, uint32_t n, const double* values, uint32_t nx);
int32_t createFilter(Filter* filter, uint32_t wx, uint32_t wy, double cx, double cy, double winkel, double bias,
                     uint32_t xof, uint32_t yof, uint32_t pform, int32_t* pdh);
int32_t make(double ndots, double xaufl, double yaufl, double winkel, uint32_t arciter, uint32_t witer, double vf,
             Filter* filter, int16_t createit, uint32_t xof, uint32_t yof, uint32_t pform, int32_t* pdh);
// The tile of screen record `filter` at xres x yres (dpi x 1000), from the cache when it is there.
int32_t createFi(int32_t filter, int32_t* fidata, int32_t cache, uint32_t xres, uint32_t yres);
// xfunc 1: the tile of the plate pb->pord describes.
int32_t plate_tile(MXFP_FGEN* pb);

// ---- screen configurations ----

// A configuration's name follows its screen handles.
constexpr uint32_t FGE_NAMELEN = 40;
// A screen body as the older big-endian version wrote it: five 80-bit reals in place of doubles.
constexpr uint32_t FGE_OLDSIZE = sizeof(FilterDescr) + 10;
// sstat bit of a configuration whose screens are in the current layout.
constexpr uint8_t FGE_CURRENT = 0x01;

// The program's default configuration, linked into MMPB.dxmdlst while the module is loaded.
extern int32_t defconfig;
// The default settings file: the module's folder and "VELMORA.VRI".
extern char vripath[260];
// The dialogs' ruling unit: 1 lines per inch, 0 lines per cm.
extern int16_t mlpi;

// A screen of the built-in defaults: 28 lines per cm at 300 dpi, rounded spots, without a name.
FilterDescr default_screen(double angle);
// "VELMORA.VRI" when it loads, else "Default Settings" of five screens; 1 with *config 0 when not
// even an empty configuration can be made.
int32_t createDefault(int32_t* config);
// A screen record holding *fd: it replaces screen finx - 1 when 1 <= finx <= the count, else it
// is appended (named "New<finx>" for finx > 0). *filt the screen's handle.
int32_t appendfi(int32_t* filt, const FilterDescr* fd, int32_t config, int32_t finx);
// Converts the screens of a configuration written by the older version, once.
int32_t platform_adjust(int32_t config);
// A cut 80-bit real (sign and 15-bit exponent, then the top 48 bits of the mantissa with its
// integer bit, in the host's order) as a double; false when a double cannot hold it.
bool adjust_double(uint64_t cut, double* out);

// The dialogs: where settings go (the exit object, 0 without a document) and the editor of one
// configuration (45 confirmed, 33 cancelled, or a status); the about box.
int32_t MainUserDialog();
int32_t UserDialog(int32_t config);
int32_t about_box();
// The editor starts on the first screen again.
void dialogs_reset();
