#pragma once
// The mount module's placement of pages on sheets, shared with its tests.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/printer.h"

// The arrangement (gl_mode): pages in order two to a sheet, folded groups of four, one booklet,
// four to a sheet.
constexpr uint16_t MNT_SEQUENTIAL = 0;
constexpr uint16_t MNT_FOLDED = 1;
constexpr uint16_t MNT_BOOKLET = 2;
constexpr uint16_t MNT_QUAD = 3;
extern uint16_t gl_mode;

// The answer of the placement request when the printed pages differ in size or orientation: the
// print command tells the user that the paper does not fit.
constexpr int32_t MNT_BADSIZE = 700;
// plf_gpgf's answer for such pages.
constexpr int32_t MNT_MIXED = 700;

// The paper format (-1 a user size) of layout pages from..to (indices from 0) of document hdoc, or
// MNT_MIXED when they differ in format, orientation or size; *flg 1 for landscape pages, psize's w
// and h the page size found last, *npgs the number of layout pages. Negative: a store error.
int32_t plf_gpgf(int32_t hdoc, void* pfnc, CLR* psize, uint16_t* npgs, uint16_t* flg, uint32_t from, uint32_t to);
// The placement list of pages pgfrom..pgto (from 0) of size psize.w x psize.h at the printable
// area's offset psize.x, psize.y, `mode` 2 or 4 positions a sheet, in a new block *phppd: 0, or -1
// (*phppd -1) when it cannot be made.
int32_t plf_mkdoqppl(void* pfnc, int16_t srcfrmt, CLR psize, uint16_t flag, int16_t mode, int32_t hdoc,
                     int32_t pgfrom, int32_t pgto, int32_t* phppd);
// The sheet sides of one folded group start..end into the records from next (pages after last
// left out); the next free record.
PPD* plf_mk1423(void* pfnc, PPD* next, int32_t hdoc, uint16_t r, int32_t start, int32_t end, int32_t last,
                const CLR* area);
