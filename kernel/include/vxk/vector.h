#pragma once
// Vector groups: an OGR record holds its linked sub-objects (a counted list) and then a packed list
// of vector objects, each with a box in fractions (0..16384) of its parent's box, ending with a type
// word whose low byte is 255. Group objects hold nested lists of their own.
//
// Groups come from files, the clipboard and modules: every walk checks each object's size and
// nested offsets against its list and block, and refuses a damaged group with -25.

#include <cstddef>
#include <cstdint>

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
