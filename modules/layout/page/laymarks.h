#pragma once
// Printer's marks as the page module keeps them: lists of LAYITEM records read from and written to
// print-marks layout files ("LPVF") and the document's '_VEL' module data, and the geometry of the
// marks editor, which draws the page inside the band of its four margins, each of the three zones
// of an axis at its own scale.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vxk/geometry.h"
#include "vxk/printer.h"
#include "vxk/types.h"

constexpr uint32_t LAY_MAGIC = vx_fourcc("LPVF");
constexpr uint32_t LAY_FILEHEAD = 8;   // magic and count before a file's records
constexpr uint32_t LAY_XMDHEAD = 40;   // module-data header, magic and count before a block's records

// Mark kinds and placements.
constexpr int16_t LAY_REG = 1;
constexpr int16_t LAY_CROP = 2;
constexpr int16_t LAY_BAR = 3;
constexpr int16_t LAY_LABEL = 4;
constexpr uint32_t LAY_FREE_HORZ = 4;  // crop marks above or below the page; registration marks anywhere
constexpr uint32_t LAY_FREE_VERT = 5;  // crop marks left or right of the page

// The kind of a record: its low 16 bits, as the printer's marks read it.
inline int16_t lay_kind(const LAYITEM& it) { return int16_t(it.type & 0xFFFF); }

// The records of a list stored as magic, count and records from offset `at` of data: 0 with the
// records, or -1 when the magic is not "LPVF", the count is negative or the records are not all
// there. Each record's kind is kept as its low 16 bits and its label is terminated.
int32_t lay_parse(const uint8_t* data, size_t size, size_t at, std::vector<LAYITEM>* items);
// A list as a file holds it: "LPVF", the count and the records.
std::vector<uint8_t> lay_image(const LAYITEM* items, int32_t n);

// ---- the editor's geometry ----

// Pixels per 1000 inches at which `pixels` show `length` base units (0 counting as 1).
int32_t calc_dpi(int32_t pixels, int32_t length);

// The page size and margins in base units, and where the editor draws them. Memory only.
struct LAYGEOM {
    int32_t lm = 0, rm = 0, tm = 0, bm = 0;
    int32_t pw = 0, ph = 0;
    CLR tplace{};  // the total area in window pixels
    CLR pplace{};  // the page in window pixels
    int32_t dpi = 0;
};

// The drawing places for a client area of cw x ch pixels, its bottom `strip` pixels kept free.
void lay_place(LAYGEOM* g, int32_t cw, int32_t ch, int32_t strip);
void base_to_rast(const LAYGEOM& g, int32_t bx, int32_t by, int32_t* rx, int32_t* ry);
void rast_to_base(const LAYGEOM& g, int32_t rx, int32_t ry, int32_t* bx, int32_t* by);
// Whether a point lies in the band around the page (its borders belong to the band).
bool lay_inband(const LAYGEOM& g, int32_t x, int32_t y);
// v rounded to the nearest multiple of step, halves away from zero.
int32_t lay_round(int32_t v, int32_t step);

// The point of a mark's 32 x 32 icon that stands at its position.
void get_iconxy(int16_t kind, uint32_t placement, int32_t* dx, int32_t* dy);
// The area around a mark's position that hits it: x, y offsets and size.
CLR get_iconspot(int16_t kind, uint32_t placement);
// The icon centre of a mark of a fixed placement (a crop mark at 4 or 5 keeps *x, *y).
void get_cutpos(const LAYGEOM& g, int16_t kind, uint32_t placement, int32_t* x, int32_t* y);
// Whether a mark of a fixed placement has its spot in a band of no width.
bool lay_nospot(const LAYGEOM& g, int16_t kind, uint32_t placement);

// ---- layout files ----

// lay_readfile's answer for a file that is not a layout file or is cut short.
constexpr int32_t LAY_WRONGFILE = 1;
// The records of layout file path: 0, LAY_WRONGFILE, or a file or memory status.
int32_t lay_readfile(const char* path, std::vector<LAYITEM>* items);
// Writes n records as layout file path, beside the old file first and then in its place; a
// failure leaves no new file. 0 or a file or memory status.
int32_t lay_writefile(const char* path, const LAYITEM* items, int32_t n);
