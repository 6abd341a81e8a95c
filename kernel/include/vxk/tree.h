#pragma once
// Operations on whole trees of store objects: the walk with a callback, deletion that respects
// shared objects, deep copies by copy type, repair of text chains after a copy, partial document
// copies, emptying frame data, exchanging the contents of two objects and dropping the object
// caches below an object. A document is a graph rather than a tree: shared objects have several
// owners, and every operation here keeps their owner lists right.

#include <cstdint>

// Block handed to a walk callback, once before an object's children (tflag 1) and once after
// (tflag 0). Memory only.
struct DSFPB {
    int16_t tflag;    // 1 before the children; cleared in that call: children and second call skipped
    int32_t handle;   // the object
    uint8_t type;
    uint8_t stype;
    uint32_t size;    // bytes of the object
    int16_t sflag;    // -1 the start object, 1 in a single handle field of its parent, 0 in a list
    uint32_t scnt;    // children still to visit in the parent's current slot, this one included
    uint32_t lstoff;  // offset of the object's handle in the parent
    int32_t hvown;    // the parent in this walk; for the start object its owner, or 0
    int32_t hpown;    // the object's own GSH.own
    void* par;        // the caller's parameter
    uint32_t ilocal;  // 1 at the start; cleared in a first call, the parent's is cleared too
};
// A non-zero result ends the walk with that result. A callback may change scnt and lstoff: the
// parent's walk goes on from the changed values.
using DSFUNC = int32_t (*)(DSFPB*);

// dsm_func flags.
constexpr uint16_t DSF_PRE = 0x01;     // call the callback before the children as well
constexpr uint16_t DSF_ONCE = 0x02;    // visit every object once (marked in gstat 0x01 meanwhile)
constexpr uint16_t DSF_MAYGO = 0x04;   // with DSF_ONCE: the start object may be gone afterwards
constexpr uint16_t DSF_LIVE = 0x08;    // frame data without a live owner counts as having none

// Copy types.
constexpr int16_t CPT_PHYSICAL = 0;
constexpr int16_t CPT_VIRTUAL = 1;    // frame data shared
constexpr int16_t CPT_KEEPSTATE = 2;  // frame data shared only when it is shared already
constexpr int16_t CPT_ASK = 3;        // the user is asked; here the same as physical
constexpr int16_t CPT_ALL = 4;        // fonts and styles copied too
constexpr int16_t CPT_STRUCTURE = 5;  // frames without their content
constexpr int16_t CPT_TOP = 6;        // the object itself fully, its children shared
constexpr int16_t CPT_SHARED = 7;     // the object itself is the copy
constexpr int16_t CPT_NOFONTS = 8;    // everything but fonts

// One entry of a copy pair list: a memory block of these, one per object copied, in the order
// copied.
struct DSCPAIR {
    uint8_t kind;  // record kind of the source
    uint8_t resvd[3];
    int32_t hsrc;  // the source handle with bit 1 set
    int32_t hcopy;
};
static_assert(sizeof(DSCPAIR) == 12);

// dsm_dcopy mask: bits 0..12 select the document's lists fstlst, upatlst, ulstylst, tmaclst,
// fnamlst, fillst, refdir, lpglst, fntlst, stylst, dxmdlst, mpglst and plnlst.
constexpr uint32_t DCP_EMPTYREST = 0x80000000;  // create every list not selected, empty
constexpr uint32_t DCP_PAIRLIST = 0x40000000;   // *pcopyh brings the pair list; it is used up

int32_t dsm_func(int32_t handle, DSFUNC pf, uint16_t flags, void* par);
// Deletes the tree below handle, and handle itself when it has no (live) owner; shared children
// are only unlinked.
int32_t dsm_odelete(int32_t handle);
// Copies the tree below handle by copy type; *pcopyh the copy (handle itself when it is shared,
// 0 when nothing was copied). With pph null the text chains of the copy are repaired at once;
// otherwise the copy pairs are added to the list *pph (made on first use) for dsm_pipe.
int32_t dsm_ocopy(int32_t handle, int32_t* pcopyh, int32_t* pph, int16_t cpspec);
// Points the chain links of every copied text frame at the copies and frees the pair list.
int32_t dsm_pipe(int32_t hpl);
// A new document holding copies of the lists of hdoc (0: the current document) that pmask
// selects; the page lists are made empty. *pcopyh the new document, 0 after a failure.
int32_t dsm_dcopy(int32_t hdoc, int32_t* pcopyh, int16_t cpspec, uint32_t pmask);
// Clears every handle of an object: its owner, its handle fields and its handle lists (the use
// counts of a counted list stay behind the removed handles).
int32_t dsm_hclr(int32_t handle);
// Empties frame data in place.
int32_t dsm_empty(int32_t handle);
// h1 takes the contents and the place of h2, which is deleted; h1's old children go. cflag 0:
// the kinds must agree and h1 keeps its own record fields.
int32_t dsm_clrswap(int32_t h1, int32_t h2, int16_t cflag);
// Exchanges the contents of two objects; each keeps its owner.
int32_t dsm_swap(int32_t h1, int32_t h2);
// Drops the object caches below hobj; flags bit 0 keeps the text caches (object cache lists of
// subtype 5).
int32_t cma_ocldel(int32_t hobj, uint16_t flags, void* resvd);
