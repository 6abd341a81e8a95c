#pragma once
// Page queries of the page manager: which page is current, which pages share a sub-page, and the
// page layouts that govern a page.

#include <cstdint>

// What pgm_pinfo tells about a page.
struct PINFO {
    int32_t hpgh;   // the page
    uint8_t stype;  // store subtype of the object that was given
    uint8_t mflag;  // 1: a master page
    uint8_t dflag;  // 1: its governing master page is no single page (double-sided document)
    uint8_t sflag;  // 1: a sub-page was given and no side was asked for
    int32_t mpidx;  // the page's side, -1 with sflag
    uint32_t nmp;   // pages sharing the sub-page, 1 when it is not shared
    int32_t hspgh;  // the sub-page
    int32_t hmpgr;  // governing master page; 0 for a master page and with sflag
    int32_t hfplo;  // page format layout, 0 with sflag
    int32_t hlplo;  // second layout (rulers, grid, guide lines), 0 with sflag
};
static_assert(sizeof(PINFO) == 32);

// Handle of the current document, 0 when no document has a window.
int32_t pgm_gchdoc();
// The page at index of the layout (pmode 0) or master list (other; 0xFFFF the document's own
// mode) and its first sub-page; index < 0: the current page. Either pointer may be null.
int32_t pgm_ghpgh(uint16_t pmode, int32_t hdoc, int32_t index, int32_t* phmpgh, int32_t* phspgh);
// Describes page or sub-page hpgh (0: the current page); index >= 0 selects, among the pages
// sharing the sub-page, the one with that side (-19 when there is none).
int32_t pgm_pinfo(int32_t hpgh, int32_t index, PINFO* pp);
// The page format layout and the second layout of page hmpgh (0: the current page); either
// pointer may be null.
int32_t pgm_hplo(int32_t hmpgh, int32_t* phfplo, int32_t* phlplo);
// The page and the sub-page that hold a frame; on a spread the side under the frame's centre.
// Either pointer may be null; -21 when the frame lies on no page.
int32_t pgm_frloc(int32_t hfrh, int32_t* phmpgh, int32_t* phspgh);
