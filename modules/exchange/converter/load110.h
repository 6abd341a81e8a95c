#pragma once
// Documents and colour tables of version 1.10 brought to the current records while they load.

#include <cstdint>

#include "vxk/container.h"
#include "vxk/types.h"

// Extended function 1: converts the loaded objects of a version 1.10 file. On success p->hbase
// names the root to use, the pair table is released and p->httb 0; on failure everything the
// table named and the table are released and p->httb is 0 (-18 for another version, before
// anything is touched).
int32_t dcnv_load110(MXFP_DC_CONV* p);

// The steps, for the tests.
// A tint (flag set) resolved into a plain colour; t = 255 keeps it, t = 0 gives white.
void nosep_col(RDEF* rd, bool flag);
// The colour table's entries widened from 16 to 36 bytes, the added fields 0.
int32_t adjust_lut(int32_t hlut);
// Tints of the colour table resolved.
int32_t lutconv(int32_t hlut);
// The document's colour table (DOC.fstlst) into a colour list and the four process planes; the
// table is freed and, when httb is not 0, taken out of the pair table.
int32_t lut_to_fst(int32_t hdoc, int32_t httb);
// Records of older revisions brought up by the adjustment bits of mask.
int32_t adjust_seg(int32_t httb, uint32_t mask);
int32_t adjust_txt(int32_t httb, int32_t htxt, const uint8_t* hpb, bool rulers);
