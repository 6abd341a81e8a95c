#pragma once
// What the parts of the frame module share: its box registration and box data, the mirroring of
// box states to and from the program parameters, and the commands behind the box items.

#include <cstdint>

#include "mstart.h"
#include "vxk/boxitems.h"
#include "vxk/form.h"
#include "vxk/geometry.h"

struct CLIPTAB;
struct DOFPB;
struct FFPB;
struct FRD;
struct ORD;

constexpr uint32_t FRAMES_ID = vx_fourcc("FRAM");

// Box numbers.
constexpr int16_t SM_TOOLS = 0;
constexpr int16_t SM_SPECIAL = 2;
constexpr int16_t SM_MISC = 4;
constexpr int16_t SM_GUIDES = 6;
constexpr int16_t SM_DISPLAY = 7;
constexpr int16_t SM_TEXT = 8;
constexpr int16_t SM_RASTER = 9;
constexpr int16_t SM_VECTOR = 10;
constexpr int16_t SM_TILE = 13;

// The Miscellaneous box's data: its head, the name field and the angle field.
struct ROTBOX {
    MB_HD hd;
    MB_BMPNAME name;
    MB_TEDIT angle;
};

extern MBHAND mod_mbh;
extern MB_HD mbox_tools, mbox_hlpln, mbox_vis, mbox_s_vtx, mbox_s_vrg, mbox_s_vvg, mbox_s_ppa;
extern ROTBOX mbox_rotate;
extern TED ted_fname, ted_angle;
extern int16_t master_flag;
extern int32_t rul_xoff, rul_yoff;

// Box states into MMPB (then the update notice), and back (redraw: the box is drawn again when
// it is the one shown); every box at once, stopping at the first error.
int32_t par_update(int16_t nsub);
int32_t mbox_update(int16_t nsub, int16_t redraw);
int32_t mbox_upall(int16_t redraw);
// Sets the bits of tmask in *target when any bit of smask is set in source, else clears them.
void trans_flg(uint32_t source, uint32_t smask, uint32_t* target, uint32_t tmask);
// Master-elements mode on or off; on < 0 reads it back from the current page.
int32_t set_master(int16_t on);

// The module's own alert n (32000 + n) with its arguments; the button pressed.
template <class... Args>
int16_t modf_alert(int n, Args... args)
{
    return mst_alert(n, args...);
}

// ---- common checks and redraws ----

// The module's dialog template id, for the form handler; null when it has none.
const void* modf_template(int id);
// A form of the module's dialog id with its OK (-1 none), Cancel and first edited object; its
// tree is null when the module has no such dialog.
FHPB modf_form(int id, int16_t ok, int16_t cancel, int16_t edobj);

// 1 when a document is open, else alert 43 and 0.
int16_t modf_docchk();
// frd non-null: exactly one selected frame of mask on the current page, into *frd (alerts 43, 76,
// 21); null: at least one (the iterator's alerts). 1 when usable.
int16_t modf_selchk(FRD* frd, uint16_t mask);
// Redraws one document window (a pgm_func callback).
int32_t modf_rddocs(DOFPB* p);
// Reports a status as its alert; -160 nothing selected and 160 (cancelled) are not reported.
void modf_report(int32_t r);
// A frame's box moved by (dx, dy), its previous box along; the members of a group move with it.
int32_t move_frame(int32_t hfrh, int32_t dx, int32_t dy);
// Angle modulo 36000, never negative.
uint16_t check_angle(int32_t a);

// ---- tools (copy, group, stacking order, delete, protect) ----

int32_t modf_fcopy();
int32_t modf_group();
int32_t modf_ungroup();
int32_t modf_ffix();
int32_t modf_prop();
int32_t modf_fb(int16_t front, int16_t master);
// 1 when frames were deleted.
int16_t modf_fdel(int16_t query, int16_t master);
int32_t modf_vosize();

// ---- rotation, mirroring, write mode, names ----

int32_t modf_rot(int16_t to_angle);
int32_t modf_mir(uint16_t bits);
int32_t modf_wrmode(int16_t mode);
int32_t modf_fname(const char* name);
int32_t modf_modinf();

// ---- display switches ----

// The Frame Display box's switches into MMPB.visible, and back.
void vis_to_mmpb();
void vis_from_mmpb();
int32_t ev_mbox_vis(EVD* evd);

// ---- guide lines ----

int32_t hlp_edit(EVD* evd);
int32_t modf_mch();
int32_t modf_help();
int32_t modf_delhlp();
// Ends a move of a guide line in progress, as leaving the module does.
void hlp_end();

// ---- pictures ----

// The selected pictures converted to 1-bit (icn 0), 8-bit grey (1) or given a lookup table (2).
int32_t modf_depth(int16_t icn);
// The picture drawn anew as its 1-bit (after asking) or 8-bit grey rendering; FRE_CANCEL when the
// user kept it.
int32_t conv_coltomono(int32_t hbmh);
int32_t conv_coltogrey(int32_t hbmh);
// A black-and-white (type 0) or grey (type 16) lookup table for a picture that has none.
int32_t append_lut(int32_t hbmh, int16_t type);
// The selected picture frames sized to one picture pixel a screen (icn 0) or printer (1) dot.
int32_t modf_posize(int16_t icn);
// The selected pictures made independent of their frames (0x80), centred (0x40), or neither.
int32_t modf_pmag(uint8_t sstat);
// The picture of frame pfrd drawn anew for rectangle prec of the page, which the frame becomes.
int32_t modf_pcp(ORD* doc_ord, FRD* pfrd, CLR* prec);
// The fill value of the whitest of the first nentry entries of a lookup table.
int32_t fill_pattern(int32_t hlut, uint32_t nentry, int32_t* pfpat);

// ---- gradation curves ----

struct TTD;
// The three channel tables of a 1-bit picture cut to the entries of its two colours (flag 0) or
// widened back to 256 entries, all 0 but those two (flag 1).
int32_t bit_tlt(int32_t hlut, TTD* pttd, int16_t flag);
// The curve editor over the selected picture's channels.
void modf_ttabWin();

// ---- tiling frames ----

int32_t modf_pstype();
// 0 when tiles were created or deleted, 1 otherwise.
int16_t modf_genpp();
int32_t create_ppa(int32_t x, int32_t y, uint32_t w, uint32_t h, char free, char unrotated, int32_t hpgh);
int32_t del_ppa(FFPB* p);

// ---- text frames: kinds, chains, scaling ----

constexpr uint16_t kTextFrames = 0xF01;       // text frames of every subtype
constexpr uint32_t kPipeItems = 0x47C00;      // submenu 8 items 10..14 and 18: piping and flow modes

// The subtype of MMPB.tstype for the selected text frames.
void modf_tstype();
// Checks the one selected text frame for a chain operation started from htst (0 none): its first
// frame (sflag), the end of its chain (eflag), shared text allowed (vflag), of subtype stype (0
// any). 1 accepted (*phfrh, *phpgh, *pstype), 0 refused with its reason shown, -1 htst itself.
int16_t modf_fpipe(int16_t sflag, int16_t eflag, int16_t vflag, uint8_t stype, int32_t htst, int32_t* phpgh,
                   int32_t* phfrh, uint8_t* pstype);
// The footnote and index chains of master's text, and which text slave's chain serves (*pback,
// master itself when it is master's) as footnotes (*pt 0) or index (1); either frame may be 0.
int32_t modf_chktl(int32_t master, int32_t slave, int32_t* pfnote, int32_t* pindex, int32_t* pback, int16_t* pt);
// Piping from the previous page (icn 0) or to the next page (1) toggled on the selected frame.
void modf_dpipe(int16_t icn);
void modf_pdel();
void modf_pcut();
void modf_txtscale(int16_t scale);

// ---- mouse modes: piping, text flow, cropping ----

extern int16_t pipe_mode, frcheck_flag, cut_mode;
extern uint8_t tfrm_stype;
int32_t ev_mouse(EVD* evd);
// A piping or flow item of submenu 8 pressed.
void pipe_item(int16_t item);
// 1 in a text-flow mode.
int16_t f_pipe();
void end_pipe();
// Crop or Add pressed: armed, or ended when it was.
int32_t modf_cutitem();
void end_pcut();
// The crop mode's mouse and window events.
int32_t cut_and_paste(EVD* evd);

// ---- text flow around frames ----

// The outline of text frame MMPB.pipe_frh built from the selected frames: text on both sides
// (icn 0), only to their right (1) or left (-1).
void modf_flow(int16_t icn);
void modf_showpol();
void modf_rmflow();
void modf_foff();

// ---- numbering ----

void modf_chnum();
void modf_fnnum();

// ---- clipboard ----

extern CLIPTAB ftab;
