#pragma once
// One frame of a page into a target raster: its geometry for the target and its kind's drawing.

#include <cstdint>

#include "vxk/output.h"

struct FFPB;
struct PINFO;
struct WID;

// The frame output block: the page part is filled by page output, the rest by ploc_frinfo.
struct FOIB {
    CLR pg;             // the page in target pixels
    CLR pgb;            // the page in base units
    uint32_t minlwidth;
    uint32_t f_minlwidth;  // 0 for a frame exempt from the minimum line width
    int32_t hfrh;
    int32_t hdat;       // groups and master frames: the frame itself
    int32_t hcl;        // the frame's cache list
    int32_t hmpgh;      // the page being drawn
    int32_t hspgh;      // the page whose list is drawn
    int32_t hlmpgh;     // the object of the current raster context
    uint8_t type, stype;
    uint8_t gstat, sstat;
    CLR fr;             // base units
    CLR rfr;            // target pixels
    int32_t rfr_x, rfr_y;  // the unturned frame's corner in target pixels
    CLR over;           // covered area, target pixels
    int32_t cx, cy;     // turning centre relative to fr's corner
    int32_t tm[4];
    int16_t wrmode;
    uint16_t angle;
    int16_t tflag;      // 1: tm is not the identity
    uint32_t dpix, dpiy;
    int32_t xpar1, xpar2;  // first and last text line, -1: to the end
    int32_t frsxoff, frsyoff;
    int32_t xscale, yscale, scalefac;  // 1/100000
};

// sflags of POPB.
constexpr uint16_t POPB_PROGRESS = 0x0001;
constexpr uint16_t POPB_ABORTABLE = 0x0002;
constexpr uint16_t POPB_SELECTED = 0x0004;
constexpr uint16_t POPB_ONEPASS = 0x0008;
constexpr uint16_t POPB_PRNJOB = 0x0010;
constexpr uint16_t POPB_MASTER = 0x4000;
constexpr uint16_t POPB_NESTED = 0x8000;

// vflags decoration bits.
constexpr uint32_t VIS_HELPLINES = 0x0200;
constexpr uint32_t VIS_RASTER = 0x0400;
constexpr uint32_t VIS_RULER = 0x0800;
constexpr uint32_t VIS_OUTLINE = 0x4000;
constexpr uint32_t VIS_PIN = 0x8000;
constexpr uint32_t VIS_SNAPAREA = 0x10000;
constexpr uint32_t VIS_PRNMARGINS = 0x80000;
constexpr uint32_t VIS_PIPES = 0x10000000;
// Kept for members of groups, embedded frames and masters: no decorations.
constexpr uint32_t VIS_MEMBERS = 0xEFF420FF;

// Status: the user stopped the output; a frame without content of its own (never leaves here).
constexpr int32_t PGO_ABORTED = 340;
constexpr int32_t PGO_NOCONTENT = 800;

// Draws the frames of pp->hpgh (or only frame pp->resvd2) into pp->pord: 0, 340 or an error.
// With hpgh 0 the frame in resvd2 is drawn alone, the target's area standing for its page.
int32_t pgo_draw(POPB* pp);
// The frame part of pf for the frame in pf->hfrh.
int32_t ploc_frinfo(POPB* pp, FOIB* pf);
// Draws the frame of pf by its kind, with its screen decorations: 0, 340 or an error.
int32_t ploc_dframe(POPB* pp, FOIB* pf);
// Has the area of one frame redrawn; pord null: the window's own raster.
int32_t pgo_rdfr(HWND wh, ORD* pord, int32_t hfrh);

// The draw routines of the kinds; each answers 0, 340, 800 (nothing of its own) or an error.
int32_t draw_text(POPB* pp, FOIB* pf);
int32_t draw_line(POPB* pp, FOIB* pf);
int32_t draw_raster(POPB* pp, FOIB* pf);
int32_t draw_vector(POPB* pp, FOIB* pf);
int32_t draw_picture(POPB* pp, FOIB* pf);
int32_t draw_rirorozo(POPB* pp, FOIB* pf);
int32_t draw_group(POPB* pp, FOIB* pf);
int32_t draw_group2(POPB* pp, FOIB* pf, uint32_t frcnt, uint32_t frend);
int32_t draw_master(POPB* pp, FOIB* pf);
int32_t draw_subf(POPB* pp, FOIB* pf, int32_t hsub, int32_t xpos, int32_t ypos, uint32_t width, uint32_t height);
// One pass over the text lines pf->xpar1..xpar2 (-1: to the last): sflag 1 the shadows, 0 the text.
int32_t draw_text2(POPB* pp, FOIB* pf, int16_t sflag);
struct LFPB;
struct GOP;
// Prepares pl for the text frame of pf: the chain set up to it, and with recalc a master page's
// page-dependent automatic text computed for this page (*prflg 1: not to be served from a cache).
int32_t init_lfpb(POPB* pp, FOIB* pf, LFPB* pl, int16_t recalc, int16_t* prflg);
// Underline segments of list hlst; pgop is set up on first use (its pdat null).
int32_t draw_udl(POPB* pp, FOIB* pf, GOP* pgop, int32_t hlst, int16_t sflag);
// The inline frames of one line.
int32_t draw_txtsub(POPB* pp, FOIB* pf, int32_t hsflst);
// The shadow's offset in target pixels for direction dir (4: none, answer 0), else 1.
int16_t calc_shadow(FOIB* pf, uint16_t dir, int32_t sxoff, int32_t syoff, int32_t* pxr, int32_t* pyr);

// ---- the frame bitmap cache ----
struct OCL;
struct C_TL;
struct ORD;
using PGO_ROUTINE = int32_t (*)(POPB*, FOIB*);
// Whether rasters of the target's kind can be cached: 32-bit, upright, like the screen.
bool cache_target(const ORD* pord);
// Draws a frame through its whole-frame raster, made with routine on a miss: 0, 340, 800 or an error.
int32_t cache_frame(PGO_ROUTINE routine, POPB* pp, FOIB* pf);
// Draws an untransformed text frame through its line rasters; the same answers.
int32_t cache_text(POPB* pp, FOIB* pf);
// One pass (sflag 1 the shadows, 0 the text) over nlines lines: missing rasters made, all copied.
int32_t cache_text2(POPB* pp, FOIB* pf, OCL* pcl, int32_t* phandles, C_TL* pkeys, uint32_t nlines, LFPB* plf,
                    int16_t sflag, int32_t htc);
// The key of the line whose record lies at lpos of hlds, and its raster when the line is visible.
int32_t cache_line(POPB* pp, FOIB* pf, C_TL* pcr, int32_t* phcache, int32_t hlds, uint32_t lpos, LFPB* plf,
                   int16_t sflag, int32_t htc);
// Makes the frame's cache list when it has none (fflg 1: not for text); pf->hcl the list.
int32_t cache_list(FOIB* pf, int16_t fflg);
// Renders parea (pixels from the frame's device corner) of the frame into a new entry of subtype
// stype owned by hown; -4 when not visible enough or no memory.
int32_t cache_create(PGO_ROUTINE routine, POPB* pp, FOIB* pf, CLR* parea, int32_t* phcache, int16_t mflag,
                     uint8_t stype, int32_t hown);
// Copies an entry to the target at parea and ends its use: 0, 800 for an empty entry, or an error.
int32_t cache_blit(POPB* pp, FOIB* pf, CLR* parea, int32_t hcache);
// The colour and mask descriptors of an entry of parea's size for target pord (pom may be null).
void cache_ord(ORD* pord, CLR* parea, ORD* poc, ORD* pom);
// The bits of the bitmap selected into hdc, bottom-up rows of 32-bit pixels, into pbuf.
int32_t get_bits(void* hdc, void* hbmp, CLR* parea, int16_t* pbuf);

// ---- screen furniture ----
// The layout guides of one half of a page: pr the half, pp->pclr the half within the window's
// clip, cmg the page within it (for the printable area), margins {left, right, top, bottom} and
// over the print-window margins and a spread's overlap. Nothing on a device target.
int32_t draw_lo(POPB* pp, CLR* pr, CLR* cmg, int32_t hplo, int32_t* margins, int32_t over, PINFO* ppib);
// The page rulers above and left of the window's work area.
int32_t draw_pgrul(POPB* pp, WID* pwid, CLR* pclip, int32_t hlplo);
// The zero-point pin of the layout.
int32_t draw_pin(POPB* pp, CLR* pclip, int32_t hlplo);
// A text frame's connectors to its neighbours in the chain (a frame callback).
int32_t draw_pipes(FFPB* ffpb);
// The pipes of every text frame of sub-page hsub in window wh.
int32_t window_pipes(HWND wh, int32_t hsub, ORD* pord, CLR* clip, int32_t rxoff, int32_t ryoff);
// The kind icon and sub-icon bitmaps (HBITMAP) of a frame kind; null where there is none.
void pgo_icon(uint8_t type, uint8_t stype, void** pticon, void** psticon);
