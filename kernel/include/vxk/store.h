#pragma once
// Store objects: memory blocks that begin with a GSH, of 29 record kinds, linked into trees by
// handle. A parent holds its children in handle fields and inline lists; every child names its
// owner, or an owner list (SBL) when it is shared.

#include <cstdint>

#include "vxk/records.h"
#include "vxk/tree.h"

// Store codes (memory-manager codes -1 .. -6 pass through).
constexpr int32_t DSM_ECLEANUP = -16;    // a clean-up step failed after an earlier error
constexpr int32_t DSM_ENOTLINKED = -17;  // not linked, or no free single slot
constexpr int32_t DSM_EINDEX = -19;      // index out of range
constexpr int32_t DSM_EKIND = -20;       // invalid kind, no slot for this child, wrong list kind
constexpr int32_t DSM_ENOTFOUND = -21;

// Link results.
constexpr int32_t DSM_SHAREDNOW = 0;  // raw link: the object became shared
constexpr int32_t DSM_FIRST = 16;     // link: first owner / counted entry added; unlink: still owned
constexpr int32_t DSM_MORE = 17;      // link: one more owner / count raised; unlink: still owned
constexpr int32_t DSM_NOOWNER = 18;   // unlink: no owner left
constexpr int32_t DSM_NOLIVE = 31;    // unlink: frame data left without a live owner

// Slot descriptor: where a child of kind `type` (0 any) goes in its parent. An odd lstoff names a
// single handle field at lstoff - 1; an even one starts an inline list whose count sits at cntoff
// (0: the list runs to the end of the block). aflag 1: a counted list (handles, then use counts).
struct SSOD {
    int16_t type;   // child kind, 0 any; negative ends the array
    int16_t gtype;  // for a GSL child: its required subtype, 0 any
    uint32_t lstoff;
    uint32_t cntoff;
    int16_t aflag;
};

struct SSD {
    uint16_t size;     // fixed record size
    const SSOD* sod;   // the kind's slot descriptors
};

// Indexed by record kind; entry 0 is unused.
extern const SSD ssd[RK_LAST + 1];
// 1 for the kinds of frame data (FTX, BMH, LIF, RAF, OGR, PPA).
extern const uint8_t rec_check[RK_LAST + 1];

// Block handed to dsm_ownfunc callbacks, one call per owner.
struct DOWNER {
    int32_t hseg;    // the object
    int32_t hown;    // this owner
    uint8_t type;    // of the owner
    uint8_t stype;
    int16_t owner;   // 1 for the first owner
    int16_t shared;  // 1 when the object is shared
    int32_t hsbl;    // its owner list
    uint32_t nown;   // number of owners
    uint32_t index;
    void* par;
};
using DOWNFUNC = int32_t (*)(DOWNER*);

int32_t dsm_ocreate(uint8_t type, uint8_t stype, int32_t* phandle);

int32_t dsm_link(int32_t slave, int32_t master);
int32_t dsm_unlink(int32_t slave, int32_t master);
int32_t dsm_isodel(int32_t ulkstat, int32_t handle);
int32_t dsm_alink(int32_t slave, int32_t master, uint32_t* pn);
int32_t dsm_aunlink(int32_t slave, int32_t master);
int32_t dsm_overlink(int32_t oldslave, int32_t newslave, int32_t master);
int32_t dsm_aoverlink(int32_t oldslave, int32_t newslave, int32_t master);
int32_t dsm_glink(uint32_t index, int32_t slave, int32_t master);
int32_t dsm_tlink(int32_t slave, int32_t master);
int32_t dsm_tunlink(int32_t slave, int32_t master);
int32_t dsm_xlink(int32_t slave, int32_t master, uint32_t lstoff, uint32_t cntoff);
int32_t dsm_xunlink(int32_t slave, int32_t master, uint32_t lstoff, uint32_t cntoff);

// List objects: an SBL lists its first owner and then the further owners, an FNA its handles,
// any other kind its first counted slot. dsm_lstread hands out the handle array inside the
// read-locked block (for an SBL the further owners only).
int32_t dsm_lstnum(int32_t hlst, uint32_t* pnum);
int32_t dsm_lstsub(int32_t hlst, uint32_t idx, int32_t* psub);
int32_t dsm_lstidx(int32_t hlst, int32_t hobj, uint32_t* pidx);
int32_t dsm_lstread(int32_t hlst, void** pplst, int32_t** pph, uint32_t* pnum);
int32_t dsm_lsteread(int32_t hlst);

int32_t dsm_findrec(int32_t slave, int32_t master, int16_t* sep);
int32_t dsm_ownfunc(int32_t hseg, DOWNFUNC pf, uint16_t flags, void* par);

// Font-file-name lists.
int32_t dsm_fnafind(int32_t hfna, int32_t hobj, uint16_t* ptype, uint32_t* poff);
int32_t dsm_fnains(int32_t hfna, int32_t hobj, uint16_t type, const char* pstr);
int32_t dsm_fnaremove(int32_t hfna, int32_t hobj);
