#pragma once
// Merging named resources between documents: colour planes, colours, fonts, text styles, text
// macros and master pages. Entries of a source list are merged into a target list, name conflicts
// are resolved by replacing or renaming, and every reference the source's objects hold is then
// rewritten to the corresponding target entry. The same machinery deletes entries with a
// replacement for their references and removes entries that nothing references. Master pages and
// layout pages of a merged document are fitted to the target's single or facing pages.
//
// Resource kinds are file-type numbers: 3 master pages, 5 fonts, 10 text macros, 13 text styles,
// 17 colours, 19 colour planes. Names are copied through buffers of 260 bytes.

#include <cstdint>

#include "vxk/types.h"

// Results of merging and deleting (errors are negative).
constexpr int32_t MRG_NOREPLACEMENT = 360;  // an entry in use is to go: a replacement is needed
constexpr int32_t MRG_NOSELECTION = 361;    // nothing selected
constexpr int32_t MRG_EMPTY = 362;          // the list is empty
constexpr int32_t MRG_CANCEL = 363;         // the user cancelled, or the replacement is selected too
constexpr int32_t MRG_EINUSE = -360;        // all entries selected while some are in use

// Handlers of a resource kind. Each answers a status; entry numbers beyond the list give -19.
// Reads (getname) or sets (setname) the name of entry idx.
using MRG_GETNAME = int32_t (*)(int32_t hlst, uint32_t idx, char* pname);
// Appends entry idx of hlsrc to hldst.
using MRG_COPY = int32_t (*)(int32_t hlsrc, uint32_t idx, int32_t hldst);
using MRG_NENTRY = int32_t (*)(int32_t hlst, uint32_t* pn);
using MRG_CMP = int32_t (*)(int32_t hlst1, uint32_t idx1, int32_t hlst2, uint32_t idx2, int16_t* pres);
// Records the references to entries of hlst in usage list hul; hlst 0 answers the usage mode.
using MRG_CHECK = int32_t (*)(int32_t hlst, uint32_t idx, uint8_t type, int32_t hseg, int32_t hul);
// Rewrites one reference in href (at byte offset, -1 for a store link) from entry old of hlst to
// entry nw of hrlst.
using MRG_TRANS = int32_t (*)(int32_t hlst, int32_t hrlst, uint32_t old, uint32_t nw, int32_t href, int32_t offset);
using MRG_DELETE = int32_t (*)(int32_t hlst, uint32_t idx);
// *psel 1 when entry idx is selected.
using MRG_SELECT = int32_t (*)(int32_t hlst, uint32_t idx, int16_t* psel);

// Handler table of a resource kind. Memory only. A kind without a handler has it null.
struct MFHT {
    uint16_t otype;  // list record kind << 8 | element record kind
    MRG_GETNAME getname;
    MRG_GETNAME setname;
    MRG_COPY copy;
    MRG_NENTRY nentry;
    MRG_CMP cmp;
    MRG_CHECK check;
    MRG_TRANS trans;
    MRG_DELETE del;
    MRG_SELECT select;
};

// Block of one list merge. Memory only.
struct BMFPB {
    const char* ptname;  // display name of the kind
    int32_t hlold;       // target list
    int32_t hlnew;       // source list
    int32_t hdocold;     // target document, 0 the program defaults
    int32_t hdocnew;     // source document or tree
    char* memo;          // the kind's row of MMPB.memo: mode in force (1 Replace, 0 Rename), last answer
    uint32_t uflag;      // MRG_REFERENCED, MRG_REPLACE
    MRG_GETNAME getname;
    MRG_GETNAME setname;
    MRG_COPY copy;
    MRG_NENTRY nentry;
    MRG_CMP cmp;
    MRG_CHECK check;
    MRG_TRANS trans;
    MRG_DELETE del;
    MRG_SELECT select;
    void* resvd;
};

constexpr uint32_t MRG_REFERENCED = 0x1;  // uflag: only entries that something references
constexpr uint32_t MRG_REPLACE = 0x2;     // uflag: replace conflicting entries without asking

// Translation table modes of mrg_trans and mrg_otrans.
constexpr int16_t MRG_TBUILD = 0;   // usage list and table of the source list
constexpr int16_t MRG_TQUERY = 1;   // 1 when entry idx is referenced
constexpr int16_t MRG_TDELETE = 2;  // entry idx deleted, its references go to repidx
constexpr int16_t MRG_TINSERT = 3;  // an entry inserted at idx
constexpr int16_t MRG_TMARK = 4;    // the users of entry idx are to be told
constexpr int16_t MRG_TAPPLY = 5;   // rewrite the references; both blocks released
constexpr int16_t MRG_TMAP = 6;     // entry idx becomes repidx

// Merges the document or resource tree hlst, loaded as file type `type`, into document hdoc (0:
// the program defaults). Types 1..3 carry pages (inserted at page ipos for 1 and 2); types 4, 6
// and 7 carry one frame (ipos: the target frame whose data it replaces, 0 the current page); for
// other types only referenced entries are merged beside the file's own kind. hlst is deleted
// unless an error occurred. 0, MRG_CANCEL or an error.
int32_t mrg_doc(int16_t type, int32_t hdoc, int32_t hlst, int16_t uflag, int32_t ipos);
// Fills ptname, memo, resvd and the handlers of kind type; -20 for a kind without a table.
int32_t mrg_std(int16_t type, BMFPB* pp);
// mrg_std, then mrg_basic; the caller has set hlold, hlnew, hdocold, hdocnew and uflag.
int32_t mrg_objlst(int16_t type, BMFPB* pp, void* resvd);
// Merges pp->hlnew into pp->hlold, asking about name conflicts while the program runs.
int32_t mrg_basic(BMFPB* pp);
// The usage list of pp->hlnew in pp->hdocnew into *phul.
int32_t mrg_usage(BMFPB* pp, int32_t* phul);
// Looks pname up in pp->hlold: *pflg 1 and *pidx its number when found, else *pflg 0.
int32_t mrg_find(BMFPB* pp, const char* pname, uint32_t* pidx, int16_t* pflg);
// Translation-table operation `mode` (MRG_T...) on the usage list *phul and table *phttab.
int32_t mrg_trans(BMFPB* pp, int16_t mode, int32_t* phul, int32_t* phttab, int32_t idx, int32_t repidx);
// Deletes the selected entries of pp->hlnew, renumbering the table for replacement repidx (the
// caller applies it). 0 or one of the MRG_ results.
int32_t mrg_delete(BMFPB* pp, int32_t* phul, int32_t* phttab, int32_t repidx);
// Records in usage list hul that href references entry idx at byte offset (-1: by store link).
int32_t mrg_uentry(int32_t hul, uint32_t idx, int32_t href, int32_t offset);

// Makes the name in pname (a buffer of 260 bytes) unique among the first nentry names of the list,
// entry idx not compared (-1: every one): a trailing " #<digits>" is cut off, and when another
// entry bears the remaining name, " #n" follows it with n one above the highest number already
// used with it (at least 2). 0, or the status of getname.
int32_t mrg_uniq(int32_t hlst, uint32_t nentry, int32_t idx, MRG_GETNAME getname, char* pname);

// The same operations on one list of kind `type` in document hdoc with the kind's standard table.
int32_t mrg_ousage(int16_t type, int32_t hlst, int32_t hdoc, int32_t* phul);
int32_t mrg_ofind(int16_t type, int32_t hlst, const char* pname, uint32_t* pidx, int16_t* pflg);
int32_t mrg_otrans(int16_t type, int32_t hlst, int32_t hdoc, int16_t mode, int32_t* phul, int32_t* phttab,
                   int32_t idx, int32_t repidx);
int32_t mrg_odelete(int16_t type, int32_t hlst, int32_t hdoc, int32_t* phul, int32_t* phttab, int32_t repidx,
                    void* resvd);
// Deletes the entries of hlst that nothing in hdoc references (process-colour planes stay).
int32_t mrg_unused(int16_t type, int32_t hlst, int32_t hdoc);
// Colour entries of hfstlst whose plane changed (sstat 0x80) get their users marked in the colour
// tables hul and httab.
int32_t mrg_plntrans(int32_t hfstlst, int32_t hul, int32_t httab);
// The colour value of plane pidx of plane list hpln and its gstat byte (0x10: a process plane).
int32_t get_plane_color(int32_t hpln, int32_t pidx, RDEF* prdef, uint8_t* special);

// ---- master pages and layout pages ----

// The source's master pages take over the target's first page format layout.
int32_t mrg_fplo(int32_t hdoc, int32_t hlst);
// Reconciles the source's single or facing pages with the target's; MRG_CANCEL when refused.
int32_t mrg_pgmode(int32_t hdoc, int32_t hlst, int32_t ipos);
// Inserts the source's layout pages at page ipos of the target, keeping the left/right order of a
// facing document; MRG_CANCEL when refused.
int32_t mrg_pglst(int32_t hdoc, int32_t hlst, int32_t ipos);
// *mpidx the side of layout page firstidx of list hpggsl (0: the current document's); 0xFFFF for
// an index outside the list.
int32_t pgdb_pos(int32_t hpggsl, int32_t firstidx, int16_t* mpidx);

// Master entries as a resource list: in a facing document entry k is the left and right master
// page at list positions 2k and 2k + 1.
int32_t mpg_getname(int32_t hlst, uint32_t idx, char* pnbuf);
int32_t mpg_setname(int32_t hlst, uint32_t idx, char* pname);
int32_t mpg_copy(int32_t hlsrc, uint32_t idx, int32_t hldst);
int32_t mpg_npages(int32_t hlst, uint32_t* pnentry);
int32_t mpg_check(int32_t hlst, uint32_t idx, uint8_t type, int32_t hseg, int32_t hul);
int32_t mpg_trans(int32_t hlst, int32_t hrlst, uint32_t old, uint32_t nw, int32_t href, int32_t offset);
int32_t mpg_delete(int32_t hlst, uint32_t idx);
int32_t mpg_select(int32_t hgsl, uint32_t idx, int16_t* psel);
// *db_flag 1 when master page mpg is one side of a spread.
int32_t mpg_dbstat(int32_t mpg, int16_t* db_flag);
