#pragma once
// The colour list module: its edit block, the value functions and the list operations the colour
// settings dialog works with.

#include <cstdint>

#include "vxk/colour.h"
#include "vxk/types.h"
#include "vxwin/types.h"

// Colour systems as the module counts them.
constexpr int32_t SYS_RGB = 0, SYS_IHS = 1, SYS_CYM = 2, SYS_CYMK = 3, SYS_GREY = 4, SYS_SPOT = 5, SYS_PALETTE = 6,
                  SYS_TRANSPARENT = 7;
// What a CEB edits.
constexpr uint16_t CS_FREE = 0, CS_LIST = 1, CS_PLANE = 2;

constexpr uint8_t CDS_PROCESS = 0x10;   // gstat: a process-colour plane
constexpr uint8_t CDS_DELETE = 0x20;    // gstat: marked for deletion
constexpr uint8_t CDS_PALETTE = 0x40;   // gstat: a palette colour
constexpr uint8_t CDS_TRANSP = 0x80;    // sstat: transparent

// The colour edit block, one per open dialog.
struct CEB {
    HWND hDlg;
    int32_t hdoc;    // current document, 0 the program defaults
    int32_t colsep;  // the separation module, 0 without it
    int32_t hfst, nfst, fstidx;
    int32_t hpln, npln, plnidx;
    int32_t palid, npal, palidx;
    RDEF free;
    int16_t system;
    COLDEF col;
    int16_t bkflag;
    int16_t tflag;
    int32_t hcmlst, nmd, midx;  // the palette modules' ids, their number, the chosen one
    int16_t selpat;
    int32_t input[4];
    int32_t httab1, httab2, hul1, hul2;  // reference tables of colours (1) and planes (2)
    uint16_t col_system;
    uint8_t special;
    int16_t delete_;
    COLDEF col_cache[8];
    uint8_t cache_valid[8];
    int16_t slider;
};

// ---- values ----

// The value functions of the kernel with the module's own spot colours: a spot colour (5) is its
// tint's grey byte as light, never complemented; 6 does nothing, 7 counts as RGB.
int32_t m_rdef_to_std(int32_t colsep, int32_t system, const RDEF* prdef, COLDEF* pcol, CEB* pceb);
int32_t m_std_to_rdef(int32_t colsep, int32_t system, const COLDEF* pcol, RDEF* prdef, CEB* pceb);
// pceb->col from ssys into dsys; a spot source becomes its plane's screen value first.
int32_t std_to_std(int32_t colsep, int32_t ssys, int32_t dsys, COLDEF* pcol, CEB* pceb);
void col_set_coldef(COLDEF* pcol, int32_t system, int idx, int32_t value);
void inv_cache(CEB* pceb);

// ---- lists ----

int32_t col_setname(int32_t system, int32_t hlst, uint32_t idx, const char* pname);
int32_t new_color(CEB* pceb);
int32_t delete_color(CEB* pceb);
int32_t set_clear_select(int32_t hlst, int32_t sidx, int16_t flag);
int32_t copy_fstpln(int32_t hfst, int32_t hpln, int32_t* phcpfst, int32_t* phcppln);
int32_t col_coltofst(CEB* pceb, int32_t system, int16_t isnew);
int32_t col_coltopln(CEB* pceb, int32_t system, int16_t isnew);
int32_t del_unused(CEB* pceb);
int32_t select_module(CEB* pceb);
int32_t col_palname(int32_t mid, uint32_t cidx, char* pn);
int32_t get_palette_color(int32_t mid, uint32_t cidx, RDEF* prdef, COLDEF* col);
int32_t insert_palette(CEB* pceb, COLDEF* pbuf);
int32_t load_list(CEB* pceb);
int32_t save_list(CEB* pceb);
// OK's commit of the working lists into the document (or the defaults); the lists stay the
// document's, the block's tables are used up.
int32_t commit_lists(CEB* pceb);
// Releases the working copies and the reference tables (Cancel).
void drop_lists(CEB* pceb);
// Takes working copies of the lists in force and builds the reference tables.
int32_t take_lists(CEB* pceb);

// The count of a list, the handle of one of its entries.
int32_t list_count(int32_t hlst, int32_t* pn);
int32_t list_entry(int32_t hlst, int32_t idx, int32_t* ph);
// Definition `which` (0 foreground, 1 background) of colour entry hfst; 0 when it has none.
int32_t fst_def(int32_t hfst, int which);
// The plane list index of plane hplane.
int32_t plane_index(int32_t hpln, int32_t hplane);
// A name of the list (colours or planes); "" on failure.
void entry_name(uint16_t what, int32_t hlst, int32_t idx, char* name);

// The working lists handed out through xfunc 1 while the dialog runs.
extern int32_t cur_hfst, cur_hpln;

// The "Choose Replacement Color" and "Select Palette Module" dialogs: the chosen line, -1 on
// Cancel.
int32_t choose_line(const char* tmpl, const char* const* lines, int32_t n);
int32_t dlg_spotcolor(CEB* pceb);
