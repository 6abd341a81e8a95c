#pragma once
// The page module's own functions, shared between its files: the master-page list of its box, the
// spread and range helpers, master-page names, and the commands of its two command groups.

#include <cstdint>
#include <vector>

#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/types.h"
#include "vxwin/dialogs.h"

// Ids of the module and the extended id other modules call it by.
constexpr uint32_t PAGE_ID = vx_fourcc("LAYO");
constexpr uint32_t PAGE_XID = vx_fourcc("xPGE");

// The modifier-key bit of Alt in an event's shift word.
constexpr uint16_t PAGE_ALT = 0x800;

// Statuses from this one upward are reported; lower ones end a command silently.
constexpr int32_t PAGE_REPORTED = -799;
// Reports a status of a command when it is one to report.
void page_report(int32_t r);

// ---- the box (module.cpp) ----

// Refreshes the boxes: box 0 is redrawn; with doc_chg the master-page list is built again from
// the current document, with svisible moved so that the current master page shows.
int32_t update_mbox(int16_t doc_chg, int16_t svisible);

// ---- spreads, ranges, page copies, chain joining (spread.cpp) ----

// *dbstat 1 when document hdoc (0: the current one) has facing pages.
int32_t pgdb_stat(int32_t hdoc, int16_t* dbstat);
// The side of page firstidx of page list hpggsl (0: the current document's layout pages) and,
// when spage is given, its first sub-page; *mpidx -1 for an index outside the list.
int32_t pgdb_pos(int32_t hpggsl, int32_t firstidx, int32_t* mpidx, int32_t* spage);
// Page numbers (from 1) of the current spread.
int32_t get_doubpgs(int32_t* lpage, int32_t* rpage);
// Clamps from..to into min..max (from below min becomes 1); 1 when nothing changed, else 0.
int16_t test_range(int32_t min, int32_t max, int32_t* from, int32_t* to);
// Copies page srcpage (layout or master) into *copypage: the low word of cpspec is the store copy
// type, a non-zero high word splits a spread. *subpage in/out: 0 on the first call (then the
// copy's sub-page), else the sub-page the copy uses. piperef collects the copy pairs for
// dsm_pipe. *lplo, when non-zero, is the reference layout a master copy shares; else it receives
// the copy's own. name: the name of a master copy that got a sub-page of its own.
int32_t new_copypage(int32_t srcpage, int32_t* copypage, int32_t cpspec, int32_t* subpage, int32_t* piperef,
                     int16_t is_last, int32_t* lplo, const char* name);
// Joins the open text chains of sub-page fromsub to those of tosub; fromsub 0 only records tosub.
int32_t pipe_dconnect(int32_t fromsub, int32_t tosub, int32_t flags);

// ---- master-page names (mpname.cpp) ----

// The name of master page mpg (or its sub-page), at most size characters into str: with fill the
// rest up to size is filled with that character and nothing terminates it; without, it is
// terminated (at size - 1 when the name was cut).
int32_t mpg_cpyname(int32_t mpg, char* str, int32_t size, char fill);
// Stores str as the name of master page mpg.
int32_t mpg_chgname(int32_t mpg, const char* str);
// *cmp the byte-wise comparison of str with the name of mpg.
int32_t mpg_cmpname(int32_t mpg, const char* str, int32_t* cmp);
// *korrekt 1 when no master page of document hdoc (0: the current one) is named name.
int32_t unique_mpgname(int32_t hdoc, const char* name, int16_t* korrekt);
// The master page of the current document named name: its (left or single) entry, its right
// entry (0 single-sided) and its sub-page; all 0 when none is.
int32_t mpg_findh(const char* name, int32_t* hlosmain, int32_t* hrmain, int32_t* hsub);
// Clears the selection flag of every master page of list.
int32_t mpg_desall(int32_t list, int16_t db_mode);
// The first selected master page after list position start (-1: from the beginning); -21 none.
int32_t find_sel_mpg(int32_t list, int16_t db_mode, int32_t start, int32_t* idx, int32_t* hmpg);
// Switches every layout page that refers to old (both halves with db_mode 1) to nw.
int32_t mpg_replace(int16_t db_mode, const int32_t old[2], const int32_t nw[2]);

// The selection flag of a master page in the module's dialogs.
constexpr uint8_t MPG_SELECTED = 0x20;

// ---- box commands (each takes the modifier word of the click) ----

// Page format, units of measure, page numbering (format.cpp).
int32_t modp_size(uint16_t shift);
int32_t modp_measure(uint16_t shift);
int32_t modp_pgnum(uint16_t shift);

// ---- master pages (mpdialog.cpp, mpcmds.cpp) ----

struct FHSEL;

// The block of the load/save/replace and choose dialogs. Memory only.
struct MPGPB {
    int32_t mpglst;     // master list
    int32_t lpglst;     // layout-page list
    int32_t hdoc;
    int32_t nsel;       // master pages selected
    int16_t db_mode;    // 1 facing: a master page is a pair of entries
    int16_t repselect;  // replace stage 0, 1 or 2
    int32_t replst;     // the master pages to be replaced, while stage 1 lasts
    int32_t nrep;
};

// The master page chosen. Memory only.
struct SELMPGPB {
    int32_t hdoc;
    int32_t mpglst;
    int32_t lpglst;
    int16_t db_mode;
    int32_t idx;       // its list position
    int32_t mpage[2];  // its entry, and in a facing document its right entry
    char* pname;       // 260 characters for its name
};

// The choose dialog for the SELMPGPB in sel->par: 1 chosen (the block filled), 0 cancelled.
int32_t mpg_choose(FHSEL* sel);
// A SELMPGPB of the current document describing its master page at list position idx.
int32_t mpg_describe(int32_t idx, SELMPGPB* p);

// ---- what the commands share (mpcmds.cpp) ----

constexpr uint32_t kNameLen = 260;

// The current document and its lists.
struct Doc {
    int32_t h = 0;
    DOC d{};
    int16_t db = 0;
    uint32_t step() const { return db ? 2 : 1; }
};
// The current document; alert 43 without one.
int32_t current_doc(Doc* doc);
// A command's end: a status reported as commands report it; a missing document was reported.
int32_t done(int32_t r);
// The current master page as the position of its (left or single) entry.
int32_t current_master(const Doc& doc, uint32_t* idx);
// The document's layout pages in order.
int32_t layout_pages(const Doc& doc, std::vector<int32_t>* pages);
// A click on a master page's name (control id) lets the user choose another into sel.
void choose_into(SELMPGPB* sel, HWND dlg, int id);
// A range of pages typed into a form clamped to 1..n; true when it was corrected, which the user is
// told of (the form then shows the corrected range).
bool range_corrected(int32_t n, int32_t* from, int32_t* to);
// One of the module's dialogs run with its procedure over par.
INT_PTR run_dialog(int id, DLGPROC proc, void* par);

// A change of the current document, told to the kernel; the document is shown anew afterwards.
struct Change {
    Change() { dem_chgdoc(0); }
    ~Change()
    {
        dem_chgdoc(1);
        pgm_display(0, 1, -1);
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
};

// The file selector for files of type `type` (flags IFS_*), name the name it proposes and keeps;
// 1 when a file was chosen into path (FSEL_PATHLEN), 0 when not.
int32_t choose_typed(int16_t type, uint16_t flags, char* name, char* path);
// Document hdoc saved as file path of type `type` with its layout-page list exchanged for pages (0:
// none) and its master list for masters; both are put back and the document keeps its record.
int32_t save_swapped(int32_t hdoc, int32_t pages, int32_t masters, char* path, int16_t type);

int32_t modp_mplsr(uint16_t shift);
int32_t modp_mpins(uint16_t shift);
int32_t modp_mpcopy(uint16_t shift);
int32_t modp_pg2mp(uint16_t shift);
int32_t modp_mp2pg(uint16_t shift);
int32_t modp_mpdel(uint16_t shift);
// Renames master page impage (a list position) with the name form.
int32_t modp_mpren(int32_t impage);

// ---- layout pages (pgcmds.cpp) ----

int32_t modp_pgins(uint16_t shift);
int32_t modp_pgdel(uint16_t shift);
int32_t modp_pgcopy(uint16_t shift);
int32_t modp_pgmove(uint16_t shift);
int32_t modp_pgsave(uint16_t shift);
int32_t modp_pgload(uint16_t shift);
// Moves the size handles from index from of list hgsl so that they stand before the entry that
// had index to (outside the moved block); the entries between shift by size.
int32_t move_gslseg(int32_t hgsl, int32_t from, int32_t size, int32_t to);
