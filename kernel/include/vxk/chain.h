#pragma once
// Text-flow chains: text frames linked through their FTX records. All frames of a chain share one
// text; each frame's formatted lines say which part of it the frame shows.

#include <cstdint>

constexpr int32_t PIP_END = -176;  // no such neighbour: the end of a frame chain

// pip_link flags.
constexpr uint16_t PIP_BEHIND = 0x1;    // join behind hpfrh, else in front of it
constexpr uint16_t PIP_DROPTEXT = 0x2;  // the joining chain's text is dropped, not moved

// Handed to a pip_func callback for each frame of the range. Memory only.
struct TPFPB {
    int32_t hfrh;
    int32_t hftx;
    int32_t htxt;
    int32_t hmpgh;  // the page that holds the frame, 0 when it is on no page
    void* par;
};
using PIPFUNC = int32_t (*)(TPFPB*);

// Neighbours, first and last frame of a chain, each with its page (the page out-pointers may be
// null; a frame on no page has page 0). A chain that comes back on itself has no ends (-21).
int32_t pip_prev(int32_t hfrh, int32_t* phpfrh, int32_t* phppgh);
int32_t pip_next(int32_t hfrh, int32_t* phnfrh, int32_t* phnpgh);
int32_t pip_start(int32_t hfrh, int32_t* phsfrh, int32_t* phspgh);
int32_t pip_end(int32_t hfrh, int32_t* phefrh, int32_t* phepgh);
// *ploc 1 when hpfrh is hfrh or follows it, -1 when it precedes it, 0 when it is in another
// chain; hpfrh 0: 1 when hfrh has a neighbour at all.
int32_t pip_find(int32_t hfrh, int32_t hpfrh, int16_t* ploc);

// Ranges run from hffrh to hlfrh inclusive, hlfrh 0 to the end of the chain; -176 when the chain
// ends before hlfrh.
int32_t pip_func(int32_t hffrh, int32_t hlfrh, PIPFUNC pf, void* par);
int32_t pip_mark(int32_t hffrh, int32_t hlfrh);
int32_t pip_touch(int32_t hffrh, int32_t hlfrh);
int32_t pip_touchftx(int32_t hffrh, int32_t hlfrh);

// Joins the chain that starts at hlfrh to the chain of hpfrh, its text moved into the common
// text; -176 when hlfrh is not the first frame of its chain, -20 when both are in one chain.
int32_t pip_link(int32_t hpfrh, int32_t hlfrh, uint16_t flags);
// Takes a frame out of its chain; it keeps a text of the formatting codes at the text's start.
int32_t pip_unlink(int32_t hfrh);
// Cuts the chain after hfrh; the frames behind it get the rest of the text. *p2frh and *p2pgh the
// first frame of the new chain and its page.
int32_t pip_cut(int32_t hfrh, int32_t* p2frh, int32_t* p2pgh);
// The connector lines of a text frame shown in the current window, in base units: co[0] from the
// previous frame to this frame's top left corner, co[1] from its bottom right corner to the next
// frame; valid[i] whether each exists.
int32_t pip_drawpos(int32_t hfrh, int16_t valid[2], int32_t co[2][4]);
