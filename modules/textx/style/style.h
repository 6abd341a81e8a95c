#pragma once
// The text style module: the working style in the module bar ('STYL'), restyling of the text
// being edited ('xSTY'), the document's style list and its fonts.

#include <cstdint>

#include "vxk/mbox.h"
#include "vxk/records.h"
#include "vxk/text.h"

// Status of a restyle the user refused in one of the style questions (silent in fom_stat).
constexpr int32_t STY_EREFUSED = -380;
// mods_find: nothing matched.
constexpr int32_t STY_ENOTFOUND = -800;
constexpr uint8_t STY_LIST = 1, STY_INTERNAL = 2;  // STY subtypes

// ---- the module (module.cpp) ----
extern MBHAND mod_mbh;
extern int32_t h_cur_sty;  // the working style
extern int32_t hsitt;      // list indices of the rows of the style list
extern RDEF* free_col[4];  // text, underline, outline, shadow
int32_t sty_copy(int16_t direction);
int32_t mbox_update(int16_t sub, int16_t draw, int16_t reload);
int32_t mbox_upall(int16_t draw);
int32_t par_update(int16_t sub);
int32_t mods_stom();
// Wakes the text module (module change to it, then back to this module).
void wake_text(int32_t idtext);

// ---- restyling and the style list (restyling.cpp) ----
int32_t mods_xrs(MXFP_TS_RESTYLE* par);
int16_t mods_restyle(int16_t ask);
int32_t editor_info(MXFP_LE_INFO* info);
int32_t first_style(int32_t htxt, int32_t* pstart, uint32_t* pend);
int32_t rm_unused_free(int16_t* pchanged);
int32_t get_style(int16_t* pcreated, int32_t* phsty);
int32_t append_free(int32_t hlist, int32_t hsty);
int16_t mods_getstyle();
int32_t mods_find(int32_t hlist, int32_t hsty, uint16_t mode, uint32_t* pidx, int16_t* pfree);
int32_t mods_vsi(int32_t hsitt, uint32_t idx, uint32_t* ppos);

// ---- fonts (fonts.cpp) ----
int32_t mods_fntload();
int32_t find_sel_font(int32_t hfntlst, int32_t start, int32_t* pidx);

// ---- style-list buttons (stylelist.cpp) ----
int16_t mods_setpar();
int16_t mods_load();
int16_t mods_def();
int16_t mods_edit();
int16_t mods_save();
