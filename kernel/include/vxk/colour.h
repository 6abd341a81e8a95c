#pragma once
// Colour values as the user reads and types them, the requests of the separation and output-curve
// modules, and the module bar's colour element.

#include <cstddef>
#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/types.h"

struct ORD;

struct MBHAND;
struct MB_COLOR;

// Conversion block of the colour separation module (extended id 'xCOL', function 2): between RGB
// (0) and IHS (1), CYM (2), CYMK (3) or grey (4). Ink systems travel complemented: the kernel
// turns amounts into values before and after.
struct MXFP_CS_CONV {
    int32_t sformat;
    int32_t dformat;
    COLDEF src;
    COLDEF dst;
    uint32_t resvd;
};

// 'xCOL' extended functions 0 (module data, as 'xFGE') and 1 (one colour's value on the target's
// plate into intens, 700 when it does not print there; or rows of 32-bit pixels into dst). Memory
// only.
struct MXFP_CS_SEP {
    int32_t hdoc;
    int32_t hmpgh;
    int32_t hfrh;
    int32_t hdxmd;
    int32_t hfxmd;
    ORD* pord;
    int32_t hcds;  // 0: the pixels
    uint8_t intens;
    COLDEF* src;
    uint32_t swidth;
    int32_t system;  // 0 RGB, 2 CYM, 3 CYMK
    CLR window;
    uint8_t* ptt[4];  // 256-byte tables, null: identity
    uint8_t* dst;
    uint32_t resvd;
};
constexpr int32_t RAS_NOTONPLANE = 700;

// 'xCOL' extended function 3: the four output curves (256 bytes each). Memory only.
struct MXFP_CS_SETLIN {
    int32_t n;  // 3
    uint8_t* ptab[4];
};

// 'xTLT' extended function 1: the list of its curves (tone-table store objects) into hlist.
struct MXFP_TLTLIST {
    int32_t n;  // 3
    int32_t hlist;
    int32_t resvd;
};
static_assert(sizeof(MXFP_TLTLIST) == 12);

// The colour list module ('@COL'), function 0: its colour dialog for list colour cidx, or for the
// free colour *pfree when cidx is -1; it may store the chosen list index in *pci and answers
// non-zero when something changed. Memory only.
struct MXFP_COL_DIAL {
    int32_t cidx;
    RDEF* pfree;
    int32_t* pci;
};
// Function 1: the handle of its current colour list (which 0) or plane list (1) into result.
struct MXFP_COL_LIST {
    int16_t which;
    int32_t result;
};

// ---- colour values ----
// Colour systems: 0 RGB, 1 IHS, 2 CYM, 3 CYMK, 4 grey; 5 (a spot colour's tint) counts as grey, 7
// (transparent) as RGB and 6 (a palette colour) is left alone. Stored CYM, CYMK and grey
// components are ink amounts. colsep (xid) is the separation module's id, 0 without it; where a
// function looks it up, a negative colsep does so.

// A direct colour (RDEF) as a stored colour of a system, and back; without the separation module
// only grey and RGB convert into each other and other systems copy the bytes.
int32_t rdef_to_std(int32_t xid, int32_t system, const RDEF* prdef, COLDEF* pcoldef);
int32_t std_to_rdef(int32_t xid, int32_t system, const COLDEF* pcoldef, RDEF* prdef);
// Component idx of a system (IHS: 1 intensity, 2 the hue word, 3 saturation; 5 its grey byte);
// 0 for a combination without a component.
int32_t col_get_coldef(int32_t system, int idx, const COLDEF* pcoldef);
// The component in tenths of a percent, (v * 1000 + 127) / 255; the hue in tenths of a degree.
int32_t std_to_perc(int32_t system, int idx, const COLDEF* pcoldef);
// The reverse: (value * 255 + 500) / 1000 with value kept to 0..100.0 %, the hue kept to
// 0..360.0 degrees and times 10.
int32_t perc_to_std(int32_t system, int idx, int32_t value);
// Luminance of an RGB value: 0.30, 0.59 and 0.11 of red, green and blue, rounded.
uint8_t calc_ins(uint8_t r, uint8_t g, uint8_t b);
// Complements the CYM, CYMK and grey components (amounts <-> light).
void invert_col(int32_t system, COLDEF* c);
// The colour as text in the system it was entered in ("C10 Y20 M30 K40", "R100 G50.2 B0", grey
// a bare number), at most maxsize characters and a zero.
int32_t rdef_to_txt(char* ptxt, RDEF rdef, size_t maxsize, int32_t colsep);

// The display name of a colour into pname (260 bytes): a colour-list reference gives the entry's
// name in list hfstlst (0: the list in force), no colour gives "None", a direct colour its value
// as text in the system it was entered in, such as "R100 G50.2 B0".
int32_t pmo_coltxt(RDEF r, int32_t hfstlst, char* pname);

// The colour list module's current colour list (which 0) or plane list (1); 0 without that module
// and while the kernel starts or ends.
int32_t pmo_flut(int16_t which);

// The colour element of a module box. Its row texts: 0 the user colour (col[0]), 1 no colour, 2..
// the visible colours of the list in force, each 14 characters; row 1's field keeps the choice
// in its n: -2 the user colour, -1 no colour, else the colour-list index.
//
// Handles item spec2 of the element: -1 refreshes the texts; 0 and 1 scroll up and down a row; 2
// makes slpos the first colour shown; 3 edits the user colour as text in the value popup; 4..21
// open the colour list module's dialog for row spec2 - 4; 22 and above choose row spec2 - 22. The
// box is redrawn when something shown changed. 1 when the chosen colour changed.
int16_t pmo_raster(MBHAND* pmbh, MB_COLOR* pmbr, int16_t spec2, int16_t slpos);
// Sets the element from a colour value and refreshes its texts.
void pmo_rtom(RDEF rdef, MB_COLOR* pmbr);
// The colour the element shows chosen.
RDEF pmo_mtor(const MB_COLOR* pmbr);
// Nothing to prepare.
void pmo_init();
