#pragma once
// The outline that text flows around: shapes appended to a text frame's flow group (a vector
// group in the polygon's box), objects copied from vector frames and fitted to that box, arcs
// made into Bezier curves and shapes turned with their frames. Only kernel calls: the fuzz target
// builds this file on its own.

#include <cstdint>

#include "vecarc.h"
#include "vxk/geometry.h"
#include "vxk/types.h"

// The flow group being built. Memory only.
struct FLOWPB {
    int32_t hpol;     // the group
    uint32_t datoff;  // where the next object goes
    CLR f;            // the text frame's box
    CLR rec;          // the group's box: the union of the text frame and the frames taken
    int16_t mode;     // 0 text on both sides, 1 only right of a frame, -1 only left
    int16_t found;    // a frame other than the text frame was taken
};

// The unit rectangle path, and the colours and line of the filled shapes and direction blocks.
extern const int16_t rec_path[16];
extern const RDEF rdef_black, rdef_trans;
extern const LDEF line_def;

// Appends one path object in box pf (relative to rec's origin) turned by angle (1/100 degree).
// -25 for a path without its end.
int32_t app_path(FLOWPB* pb, const int16_t* ppath, RDEF ardef, RDEF lrdef, LDEF ldef, int32_t lwidth, const CLR* pf,
                 int32_t angle);
// Appends the objects of vector group hogr shown in box pf, turned by angle. -25 when they are
// damaged; nothing is appended then.
int32_t app_vec(FLOWPB* pb, int32_t hogr, const CLR* pf, int32_t angle);
// Fits the *size bytes of objects just copied into hpol at offset from box pf (null: their boxes
// stay) to box prec; sub-frame objects become black rectangles. *size follows what changed.
int32_t ogrfix(int32_t hpol, uint32_t offset, int32_t* size, const CLR* prec, const CLR* pf);
// Replaces every arc of the objects at off .. off + size of hogr by Bezier curves; *soff the bytes
// added. -1 for an arc of no radius, -25 for damaged objects.
int32_t conv_arctobez(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff);
// Turns the size bytes of objects at off of hpol (fractions of area) by angle about the centre of
// the first one's box.
int32_t rotate_path(int32_t hpol, uint32_t off, uint32_t size, const CLR* area, int32_t angle);
