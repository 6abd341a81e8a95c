#pragma once
// Vector groups and the output of vector objects. An OGR record holds its linked sub-objects (a
// counted list) and then a packed list of vector objects, each with a box in fractions (0..16384)
// of its parent's box, ending with a type word whose low byte is 255. Group objects hold nested
// lists of their own.
//
// Groups come from files, the clipboard and modules: every walk checks each object's size and
// nested offsets against its list and block, and refuses a damaged group with -25.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vxk/geometry.h"
#include "vxk/types.h"

struct ORD;

constexpr int32_t OGR_EDAMAGED = -25;

// Low byte of the type word.
constexpr uint8_t VO_LASTDRAWN = 30;  // 0..30 drawn objects (VOH)
constexpr uint8_t VO_SUBOBJECT = 31;  // a linked sub-object: its box (GVOH, visoff its index)
constexpr uint8_t VO_END = 255;       // 32..254 group objects (GVOH)

// High bits of the type word.
constexpr uint16_t VO_SELECTED = 0x8000;
constexpr uint16_t VO_FRAMEBOX = 0x4000;  // measured in the frame's box, not the parent's
constexpr uint16_t VO_NOBOX = 0x0400;     // does not count for boxes

// Header of a drawn object; its path follows.
struct VOH {
    int16_t type;
    int16_t resvd;
    uint32_t nxtoff;  // bytes to the next object
    int16_t xpos;
    int16_t ypos;
    uint16_t width;
    uint16_t height;
    RDEF ardef;
    RDEF lrdef;
    LDEF ldef;
};
static_assert(sizeof(VOH) == 28 && offsetof(VOH, nxtoff) == 4 && offsetof(VOH, ardef) == 16);

// Header of a group object or a linked sub-object.
struct GVOH {
    int16_t type;
    int16_t resvd;
    uint32_t nxtoff;
    int16_t xpos;
    int16_t ypos;
    uint16_t width;
    uint16_t height;
    int32_t id;
    uint16_t vnum;
    int16_t resvd2;
    uint32_t visoff;  // bytes from the object to its visible list, 0 none; type 31: the index
    int32_t invoff;   // bytes to its invisible list, 0 none
};
static_assert(sizeof(GVOH) == 32 && offsetof(GVOH, id) == 16 && offsetof(GVOH, visoff) == 24);

// One object of a packed list as read_object checked it. Memory only.
struct VOBJ {
    uint32_t off = 0;
    int16_t type = 0;
    uint8_t kind = VO_END;  // the type's low byte
    uint32_t size = 0;      // nxtoff
    uint32_t vis = 0;       // a group object's visible list [vis, size), 0 none
    uint32_t inv = 0;       // its invisible list [inv, vis or size), 0 none
    uint32_t sub = 0;       // a linked sub-object's index
};

// Reads the object at off of the packed objects at p, whose list ends at end: its header, its size
// and a group's list offsets lie inside the list, a linked sub-object's index is below nsub. 0, or
// -25 for a damaged object. An end mark (kind VO_END) has no size.
int32_t read_object(const uint8_t* p, uint32_t off, uint32_t end, uint32_t nsub, VOBJ* o);
// An object's box (fractions of 16384) in the units of its reference box: frame when its type has
// VO_FRAMEBOX, else bbox; at least 1 wide and high.
void get_obj_xywh(const VOH* p, const CLR* bbox, const CLR* frame, CLR* out);

// Handed to an ogr_func callback. Memory only.
struct OGRFPB {
    int32_t hogr;      // the group, bit 1 cleared
    uint32_t size;     // bytes of its block
    uint32_t off;      // the object's offset in the block
    uint8_t* pogr;     // the write-locked block
    uint8_t* o;        // the object
    void* par;
};
using OGRFUNC = int32_t (*)(OGRFPB*);

// One object's boxes in a frame's box cache.
struct VOPCACHE {
    uint32_t offset;  // from the objects' start; the closing entry holds their total size
    int16_t flags;    // the type word, 0 in the closing entry
    uint32_t lwidth;  // line width used for the outer box
    CLR bbox;
    CLR over;         // bbox enlarged by the line
};

// ogr_func mask.
constexpr uint16_t OGRF_DRAWN = 0x1;
constexpr uint16_t OGRF_GROUPS = 0x2;      // group objects and linked sub-objects
constexpr uint16_t OGRF_INVISIBLE = 0x4;   // walk invisible lists too

// ogr_obsize mode.
constexpr int16_t OBS_INNER = 0;
constexpr int16_t OBS_HANDLES = 1;  // outer boxes with the margin of the selection handles
constexpr int16_t OBS_OUTER = 3;
constexpr int16_t OBS_BASE = static_cast<int16_t>(0x8000);  // base units instead of pixels

// Calls pf for each object that passes the filter: mask; sel 2 all, 1 unselected, else selected;
// id 0 or a group object's id. Visible lists of group objects are walked when pf answered 0 for
// them. The first non-zero result, else 0.
int32_t ogr_func(int32_t hogr, uint16_t mask, int16_t sel, int32_t id, OGRFUNC pf, void* par);
// Byte size of the packed objects and their offset in the block; either pointer may be null.
int32_t ogr_info(int32_t hogr, uint32_t* psize, uint32_t* poff);
// The box of the objects from offset start up to end (relative to the objects' start; -1: all) of
// the vector frame hfrh, or of a text frame's flow polygon, from the frame's box cache. Without
// OBS_BASE in device pixels of pord. -21 when start or end is not an object's offset.
int32_t ogr_obsize(ORD* pord, int32_t hfrh, uint32_t start, int32_t end, CLR* f, int16_t mode, void* resvd);
// Rebuilds the frame's box cache after its objects changed (when it has one).
int32_t ogr_caupdate(int32_t hfrh, uint32_t off, uint32_t size, int16_t op);

// ---- vector object output ----
// A vector object is a path of lines, Bezier curves and arcs in the 0..16384 units of its box (the
// path words: 0 move x y, 1 line x y, 2 Bezier x1 y1 x2 y2 x3 y3, 3 and 4 arcs with the angle
// rising and falling cx cy rx ry a0 a1 in degrees, any other word ends it) with an area colour, a
// line colour and a line, placed in a box and turned by a 2x2 matrix. It is drawn as an area
// polygon and a line polygon (the outline of the stroked path), filled into the target raster
// through the fill rasters of their colours, or drawn with pens and brushes on a device context.

struct PSPEC;

// Status codes of vector output.
constexpr int32_t POL_ETOOLARGE = -341;  // larger than 32000 x 32000 pixels
constexpr int32_t POL_EOVERFLOW = -343;  // polygons or contours beyond the vector output buffer

// One vector object to draw: a path normalised to 0..16384 in the object's box, its colours and
// line, the box and a 16.16 matrix about (xoff, yoff). Memory only.
struct GOP {
    ORD* pord;        // target
    CLR* pclr;        // clip in target pixels
    int32_t hdat;     // block of the path, 0 when pdat points at it already
    uint32_t soff;    // the path's offset in hdat
    int16_t* pdat;    // the path words
    RDEF ardef;       // area colour
    RDEF lrdef;       // line colour
    LDEF ldef;        // ftype 0 even-odd area and line, 1 winding area and line, 2 line only, 3 and
                      // 4 the areas without line; lstart, lend 1 bullet, 2 arrow
    uint32_t lwidth;  // line width in the measure of fr.w (pixels with mtypwh -1)
    int32_t rxoff;    // the page origin in target pixels: aligns patterns and screens
    int32_t ryoff;
    int16_t wrmode;   // write mode
    CLR fr;           // the object's box
    int16_t mtypxy;   // measure of fr.x, fr.y; -1 pixels
    int16_t mtypwh;   // measure of fr.w, fr.h; -1 pixels
    int16_t xoff;     // centre of the transformation, 0..16384 of the box
    int16_t yoff;
    int32_t tm[4];
    uint16_t flags;   // GOP_* below
    CLR cache;        // out in glyph mode: the polygon's bounding box
    PSPEC* ppspc;
};

constexpr uint16_t GOP_GLYPH = 0x1;    // 16.16 area polygons, their box reported in cache
constexpr uint16_t GOP_INSIDE = 0x2;   // the line is kept inside the box
constexpr uint16_t GOP_ONEPASS = 0x10; // one pass: the area in the line colour when it has none

// The header of a generated polygon; the polygon list follows it. Memory only.
struct PHD {
    int16_t line;     // 0 area, 1 line
    int16_t fast;     // 1 a hairline drawn as a one-pixel polyline
    int32_t lwidth;   // line width in target pixels, 1..32000
    int32_t xpos;     // the box's top left in target pixels
    int32_t ypos;
    int32_t width;    // the box's size in pixels
    int32_t height;
    CLR obox;         // what the turned object covers with its line
    int32_t xoff;     // centre of the transformation in pixels
    int32_t yoff;
    int32_t lswidth;  // the box's size after a quarter turn
    int32_t lsheight;
    uint16_t mirror;  // a simple transform folded into the output: 1 axes exchanged, 2 x, 4 y flipped
    int16_t tflag;    // 1 the matrix was applied to the polygon
    int16_t* ptmp;    // scratch of the generators
    int32_t tm[4];
    int32_t vdsize;   // bytes of the polygon list, -1 while unknown
    int32_t mm[4];    // glyph mode: x min, x max, y min, y max (16.16)
};

// The text-flow request of pol_flow. Memory only.
struct TFLOW {
    int32_t hfrh;     // the text frame
    int32_t hftx;     // the data drawn as the obstacle: a text frame's flow contour (OGR)
    int32_t hpol;     // the owner the obstacle is built under (the frame's sub-page); 0 drawn alone
    int32_t xpos;     // the contour's place and size in the frame, base units
    int32_t ypos;
    int32_t width;
    int32_t height;
    int32_t fwidth;   // the frame's size
    int32_t fheight;
    int32_t flowoff;  // the stand-off around the contour
    CLR ln;           // the line band
    int32_t noff;     // out: free runs
    int32_t hoff;     // out: the runs, {x, width} each (allocated when 0)
    int32_t hdat;     // the captured contour: allocated on the first call, kept for the next bands
    int32_t lflags;
};

// What a low-level output hook receives for one polygon (its extended function 0). Memory only.
struct LLOUTPB {
    int16_t code;  // 256
    int16_t resvd;
    uint8_t* pdst;     // the first line of the destination
    int32_t swidth;    // bytes a line
    int32_t xoff;      // where the box lies in the destination
    int32_t yoff;
    int32_t lswidth;   // the box after a quarter turn
    int32_t lsheight;
    int16_t* ppol;     // the polygon list
    int32_t rxoff;     // the pattern's origin
    int32_t ryoff;
    ORD* pfill;        // the fill raster
    uint16_t mirror;
    int16_t eor;       // 1 even-odd
    CLR* pclr;
    uint8_t resvd2[8];
};

// Draws a vector object: its area, then its line unless the fill type is 3 or 4 or the object
// draws in one pass. The last status.
int32_t pol_draw(GOP* pgop);
// A box of w x h pixels at (x, y) of the raster filled with a colour (a colour-list reference
// shows its pattern), without outline.
int32_t draw_swatch(ORD* pord, int x, int y, int w, int h, RDEF colour);
// A reference to entry index of the colour list in force.
RDEF list_colour(uint32_t index);
// Generates the area polygon: with phpol null into the scratch area for the pol_out that follows,
// else into a new block handed back in *phpol (unlocked; the caller frees it). 0, -341 for a box
// beyond 32000 pixels, -343 for polygons beyond the buffer, or another status.
int32_t pol_gena(GOP* pgop, int32_t* phpol);
// Generates the line polygon: the outline of the stroked path, or the polyline of a hairline.
int32_t pol_genl(GOP* pgop, int32_t* phpol);
// Fills the polygon just generated (hpol 0) or a kept one into the target. 0 or a status.
int32_t pol_out(GOP* pgop, int32_t hpol);
// Hands every polygon fill for target pord (null: every target) to module id instead; id 0
// removes the hook.
int32_t pol_llout(int32_t id, ORD* pord);
// The free runs of one line band beside a flow contour. 0, -343 when the contour has more
// crossings than the buffer holds, or another status.
int32_t pol_flow(TFLOW* ptf);

// The bytes of a drawn object's stored path (its words at p, size bytes up to the end of its
// record) that page output draws: its whole elements up to and including its end word (any code
// outside 0..4). A path that meets its record's end first ends there, an element cut short by it
// left out; *ended tells whether an end word closed it.
inline uint32_t vec_pathlen(const void* p, uint32_t size, bool* ended)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (uint32_t q = 0;;) {
        *ended = size - q >= 2;
        if (!*ended)
            return q;
        int16_t code;
        std::memcpy(&code, b + q, 2);
        if (code < 0 || code > 4)
            return q + 2;
        const uint32_t n = code <= 1 ? 6 : 14;
        if (size - q < n) {
            *ended = false;
            return q;
        }
        q += n;
    }
}

// The end angle of an arc brought within one turn of its start, as vector output draws arcs:
// code 3 (rising) start < end <= start + 360, code 4 (falling) start - 360 <= end < start.
inline int32_t vec_arcend(int32_t code, int32_t start, int32_t end)
{
    int32_t d = (end - start) % 360;
    if (code == 3) {
        if (d <= 0)
            d += 360;
    } else if (d >= 0) {
        d -= 360;
    }
    return start + d;
}
