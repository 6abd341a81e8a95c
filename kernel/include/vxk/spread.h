#pragma once
// Spreads of double-sided documents: both sides of a spread share one sub-page, whose frame x
// positions count from the spine. These functions regroup spreads when pages are inserted,
// deleted, moved or change side, working on temporary sub-page lists: plain memory blocks of
// 32-bit sub-page handles, 0 for an empty slot.
//
// hpggsl: a layout page list (0: the current document's); hmpgsl: a master page list (0: the
// current document's); to -1: the last page.

#include <cstdint>

constexpr int32_t PGM_EMODE = -9999;  // pgm_subsort: a mode outside 0..2

// The sub-page list of pages from..to. mode 0: per spread a new sub-page for the left side, then
// the shared one; 1: each distinct sub-page once; 2: as 1, and from -1 starts with a new sub-page
// holding a master frame. *hsublst 0: no list.
int32_t pgm_crsublst(int32_t hpggsl, int16_t mode, int32_t from, int32_t to, int32_t* hsublst);
// Moves frames between the sub-pages of a list: modes 0 and 1 over the pairs (0, 1), (2, 3) ...,
// mode 2 over every neighbour pair.
int32_t pgm_subsort(int32_t hsublst, int16_t mode);
// Gives pages from..to the sub-pages of the list, as single pages (mode 0) or spreads (mode 1);
// takes the list over.
int32_t pgm_subrep(int32_t hpggsl, int32_t hsublst, int16_t mode, int32_t from, int32_t to);
// Pairs pages from..to again after they changed side; from -1: page 0 becomes a lone right page.
int32_t pgm_sublshift(int32_t hpggsl, int32_t hmpgsl, int32_t from, int32_t to);
// Gives each side of the spread at leftpgidx a sub-page of its own.
int32_t pgm_dbcut(int32_t hpggsl, int32_t leftpgidx, int32_t* lsub, int32_t* rsub);
// Joins pages leftpgidx and leftpgidx + 1 into one spread.
int32_t pgm_dbpaste(int32_t hpggsl, int32_t leftpgidx);
// Adds the missing partner of page index of a double-sided document: 1 inserted, 0 none needed.
int32_t pgm_inspgh(int32_t hdoc, int32_t index);
// Relinks master references: mode 0 from master pairs to single masters, 1 from single masters
// to pairs, 2 after pages from..to changed side.
int32_t pgm_mpgref(int16_t mode, int32_t hlpgsl, int32_t from, int32_t to, int32_t hmpgsl, int32_t start);
