#pragma once
// The text module's editing state and the functions its parts share: positions in a chain with
// their line and cell tables, change records, the cursor, the edited frame with its chain and the
// update after a change. Everything here lives in memory only.

#include <cstdint>
#include <string>
#include <vector>

#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/geometry.h"
#include "vxk/mbox.h"
#include "vxk/text.h"
#include "vxwin/types.h"

struct ORD;
struct WID;
struct WFPB;
struct XM_EDIS;

constexpr uint32_t TEXT_ID = vx_fourcc("TEXT");
constexpr uint32_t TEXT_XID = vx_fourcc("xLTE");

// Internal statuses, never shown.
constexpr int32_t LT_EOUTSIDE = -800;  // the position lies outside the chain
constexpr int32_t LT_ENOLINE = -801;   // the frame holds no formatted line
// Statuses shown as the module's alerts.
constexpr int32_t LT_ENOTEXT = -803;   // 32023 "No Text"
constexpr int32_t LT_EGROUPED = -804;  // 32035 "Grouped Frame"
constexpr int32_t LT_ESCALED = -805;   // 32036 "Scaled Frame"
constexpr int32_t LT_ECLEANUP = -16;

// Frame header bits the module uses: the edit flag (gstat), the mirror bits and scaled text (sstat).
constexpr uint8_t FRH_EDITED = 0x02;
constexpr uint8_t FRH_MIRRORS = 0x06;
constexpr uint8_t FRH_SCALED = 0x40;
constexpr uint16_t TEXT_FRAMES = 0xF01;  // text frames of every subtype

// Two handles of one block: the low two bits of a handle do not name it.
inline bool same(int32_t a, int32_t b) { return a == b || (a > 0 && b > 0 && (a >> 2) == (b >> 2)); }

// ---- positions (line and cell tables) ----

struct D_FRAME {
    int32_t hmpgh;
    int32_t hfrh;    // -1: after the visible chain
    int32_t hftx;
    int32_t htxt;
    int32_t hlds;
    int32_t hfntlst;
    int32_t hloff;   // line table, 0 without lines
    uint16_t angle;  // before editing
    uint8_t mir;
};
struct D_LINE {
    uint32_t num;
    uint32_t off;  // of the line record in the LDS block
    CLR size;
    int32_t hcoff;  // cell table
};
struct D_CELL {
    uint32_t num;
};
struct D_POS {
    D_FRAME f;
    D_LINE l;
    D_CELL c;
};

struct E_LINE {
    uint32_t off;
    CLR size;
};
struct E_CELL {
    int32_t x;
    int32_t y;  // relative to the line box's y
    int32_t w;
    int32_t h;
    int32_t toff;
    int32_t soff;  // style code in force, -1 none
    int16_t rev;   // right to left
    uint32_t size;
};

// ---- the editing state ----

struct D_CURSOR {
    int16_t valid;  // 0 none, 1 placed, -1 placed and hidden (ruler mode)
    int16_t blink;  // -1 shown without timer, 1 shown, 0 blinked away
    uint32_t timer;
    D_POS pos;
    int16_t snap_valid;
    int32_t snap_x;
    int32_t prvpos;
    int32_t hkern;
    int32_t vkern;
    int32_t xoff;
    int32_t yoff;
    // Where keys go in when no cell stands there, as offset + 1 (0: at the cursor's cell): beyond
    // the chain's last frame (the cursor stands at that frame's end), or behind a space that ends
    // a line (the cursor stands on the space).
    int32_t over;
};
struct D_BLOCK {
    int16_t valid;
    D_POS start;
    D_POS end;       // follows the mouse while dragging; may lie before start
    D_FRAME curfrm;  // the frame under the mouse while dragging (a count on its line table)
};
struct D_RULSEL {
    int16_t valid;
    D_POS pos;      // its line box is the band, its one cell the ruler code
    int32_t hrul;   // the edited copy of the code, always with hyphenation parameters
    uint32_t ridx;  // in the ruler list
    int32_t fsize;
    int16_t change;  // the copy differs from the code in the text
};

// One ruler governing lines of the edited frame, in line order.
struct E_RULER {
    CLR size;  // x 0, y and height of its first line, the frame's width
    int32_t roff;
    int32_t toff;
    int32_t soff;
    int32_t fsize;
};

struct D_TED {
    int16_t state;
    int16_t dstate;
    int16_t sleep;
    uint32_t tsize;
    uint32_t tboff;
    int32_t hrullst;
    int32_t hpiplst;
    uint32_t pidx;  // 1-based
    D_FRAME f;
    D_BLOCK b;
    D_CURSOR c;
    D_RULSEL r;
};

// Editing states.
constexpr int16_t TS_IDLE = 0;
constexpr int16_t TS_OVERFLOW = 1;
constexpr int16_t TS_TEXT = 2;
constexpr int16_t TS_BLOCKDRAG = 3;
constexpr int16_t TS_RULER = 4;
constexpr int16_t TS_EMPTY = 5;
constexpr int16_t TS_TEXTDRAG = 6;

// The change record: the layout of MXFP_LE_CHANGE.
struct TMD {
    int32_t toff;  // negative: empty
    uint32_t sold;
    uint32_t snew;
    uint32_t chgflags;
};
static_assert(sizeof(TMD) == sizeof(MXFP_LE_CHANGE));

// Reformat flags.
constexpr uint32_t CHG_STYLE = 0x03;
constexpr uint32_t CHG_RULER = 0x0C;
constexpr uint32_t CHG_YMOVE = 0x04;
constexpr uint32_t CHG_BREAK = 0x08;
constexpr uint32_t CHG_RULREP = 0x20;

struct E_PIPE {
    int32_t hfrh;
    int32_t hflow;
    int16_t pvis;
    int16_t anchored;
};

// ---- module globals ----

extern MBHAND mod_mbh;
extern int32_t h_doc;
extern HWND wh_doc;
extern ORD o_doc;
extern WID w_d;
extern int32_t h_mpgh, h_spgh;
extern int32_t pgrul_xoff, pgrul_yoff;
extern HCURSOR mf_txtmove, mf_txtcopy, mf_nodrop;
extern int16_t ed_mode;
extern int32_t h_cur_rul;
extern int32_t editor_id;

D_TED* lg_d();
// A change of view or page makes the module leave the edited frame and enter one again: the cursor
// goes on where it stood in the text entered then, unless that text changed meanwhile. Keeps the
// cursor's place in the edited text; takes up the kept place of the text just entered (dflag: drawn).
void llg_keepcursor(D_TED* pdt);
void llg_takecursor(D_TED* pdt, int16_t dflag);

// ---- entry and state ----

int32_t llg_access(int32_t handle, int32_t delta);
void llg_defout(ORD** ppord, CLR** ppclip);
int32_t lg_stat(int32_t status);
int32_t update_par();
void find_editor();
int32_t lg_activate(EVD* evd);
int32_t lg_deactivate(int16_t rflag);
int32_t lg_intern(EVD* evd);
int32_t ev_intern(EVD* evd);
int32_t ev_modchg(EVD* evd);
// The module's box layout and its data blocks, registered by mod_init.
void lg_boxes();
// Makes a table block of n entries of esize bytes with use count 1.
int32_t llg_table(uint32_t n, uint32_t esize, const void* entries, int32_t* ph);

// ---- information interface ----

int32_t llp_extern(int16_t valid, const D_POS* pos, LE_POS* pe);
// The answers of 'xLTE': 0 the edited text with its marks, 1 a change to it; -21 for others.
int32_t lg_xfunc(int16_t sfnc, void* pp);
int32_t lb_getmark(int32_t* phtxt, int32_t* pstart, int32_t* pend);

// ---- positions ----

int32_t llp_creline(int32_t hlds, int32_t* phtab);
int32_t llp_crecell(const D_FRAME* pf, uint32_t loff, int32_t* phtab);
// The offset of the style code in force at the start of line d of a frame's lines, -1 for none.
int32_t line_style_offset(const LDS& lds, const LDSD& d);
int32_t llp_crdframe(int32_t hmpgh, int32_t hfrh, D_FRAME* pf, D_TED* pdt, int16_t oflag);
int32_t llp_crpos(int32_t hfrh, int32_t* ptoff, D_TED* pdt, D_POS* pos, int16_t blf);
void llp_initpos(D_POS* pos, const D_FRAME* pf);
void llp_copypos(D_POS* dst, const D_POS* src);
int32_t llp_delpos(D_POS* pos);
void llp_swappos(D_POS* p1, D_POS* p2);
int32_t llp_xypos(int32_t x, int32_t y, D_POS* pos);
int32_t llp_fnxcell(int32_t x, D_POS* pos);
int32_t llp_xywh(const D_POS* pos, int32_t* px, int32_t* py, int32_t* pw, int32_t* ph, int16_t cflag);
int32_t llp_nline(int32_t hloff, uint32_t* pn);
int32_t llp_ncell(int32_t hcoff, uint32_t* pn);
int32_t lp_cinfo(int32_t hcoff, int32_t idx, int32_t* ptoff, uint32_t* psize);
int32_t llp_fnchar(const D_POS* pos, uint8_t chr, int16_t dir, int32_t* pidx);
int32_t llp_cmppos(const D_POS* p1, const D_POS* p2, int32_t hpiplst, int16_t* pflg);
// Entry idx of a table (line or cell).
int32_t llp_line(int32_t hloff, uint32_t idx, E_LINE* pe);
int32_t llp_cell(int32_t hcoff, uint32_t idx, E_CELL* pe);
// The line record at off of an LDS block.
int32_t llp_ldsd(int32_t hlds, uint32_t off, LDSD* pd);
// The horizontal font size of the style code at soff (-1: the text's first).
int32_t llp_fsize(const D_FRAME* pf, int32_t soff, int32_t* pfsize);
// Builds the cell table of pos's line into pos->l.hcoff (releasing the old one).
int32_t llp_setline(D_POS* pos, uint32_t num);

// ---- change records ----

int32_t lt_del(int32_t htxt, int32_t from, int32_t to, TMD* pm, uint16_t flags);
int32_t lt_ins(int32_t hdtxt, int32_t pos, int32_t hstxt, TMD* pm, uint16_t flags);
// A temporary text object holding bytes; the caller deletes it (dsm_odelete).
int32_t lt_mktext(const uint8_t* bytes, uint32_t len, int32_t* phtxt);
int32_t lt_sins(int32_t hdtxt, int32_t pos, const uint8_t* bytes, uint32_t len, TMD* pm);
int32_t lt_copy(int32_t htxt, int32_t from, int32_t to, int32_t* phdtxt, TMD* pm, uint16_t flags);
int32_t lt_chgflags(int32_t htxt, int32_t toff, int32_t size, uint32_t* pflags);
int32_t adjust_tmd(int32_t htxt, uint32_t old_size, TMD* pm);
void lt_tadjust(int32_t* ptoff, const TMD* pm);
void lt_merge(TMD* a, const TMD* b);
void lt_r_flags(const uint8_t* old_rul, const uint8_t* new_rul, uint32_t* pflags);

// ---- the cursor ----

int32_t llc_setpos(D_TED* pdt, D_CURSOR* pc, D_POS* pnew, int32_t xoff, int32_t yoff, int16_t xmode, int16_t ymode,
                   int16_t dflag);
int32_t llc_txtpos(D_TED* pdt, int32_t toff);
int32_t llc_mclick(D_TED* pdt, int32_t mx, int32_t my);
int32_t llc_move(D_TED* pdt, int32_t toff);
int32_t llc_update(int32_t cstat, D_TED* pdt, const TMD* pm);
int32_t llc_overflow(D_TED* pdt, int32_t toff, int16_t enter);
int32_t llc_chainend(D_TED* pdt, int32_t* pend);
void llc_draw(ORD* pord, CLR* pclip, D_CURSOR* pc);
int32_t llc_delete(ORD* pord, CLR* pclip, D_CURSOR* pc, int16_t rflag);
void llc_blink(D_CURSOR* pc, int16_t mode);
int32_t llc_vcheck(D_TED* pdt, int16_t iflag);
int32_t llc_findkern(const D_CURSOR* pc, int32_t* phkern, int32_t* pvkern, int32_t* ptoff, uint32_t* pbase);
int32_t llc_koff(D_CURSOR* pc);
constexpr uint32_t LLC_PERIOD = 100;  // ticks between blinks

// ---- the edited frame and its chain ----

int32_t llf_fnframe(int32_t hmpgh, int32_t hfrh, D_TED* pdt, int16_t dflag);
int32_t set_ted(int32_t hmpgh, int32_t hfrh, D_TED* pdt);
int32_t llf_new(int32_t hmpgh, int32_t hfrh, D_TED* pdt, int16_t dflag, int16_t sflag);
int32_t llf_delted(ORD* pord, CLR* pclip, D_TED* pdt, int16_t rflag);
int32_t llf_fcheck(D_TED* pdt, int16_t dflag);
int32_t llf_reformat(int32_t hfrh);
int32_t llf_rotation(D_FRAME* pf, int16_t getset, int16_t dflag);
int32_t llf_piplst(int32_t hfrh, int32_t* phlst, uint32_t* ppidx);
int32_t llf_fprev(D_TED* pdt, D_FRAME* pf);
int32_t llf_fnext(D_TED* pdt, D_FRAME* pf);
int32_t llf_txtse(int32_t hfrh, int32_t* phftx, int32_t* pstart, int32_t* pend);
int32_t fn_xoffsets(int32_t hfrh, int32_t* phftx, int32_t* pstart, int32_t* pend, int32_t* proff, int32_t* psoff);
int32_t fn_frmtoff(int32_t toff, int32_t hfrh, int32_t* phfrh);
int32_t find_last_vis(int32_t hpiplst, int32_t hfrh, int32_t* phlast);
int32_t lf_pfind(int32_t hpiplst, int32_t hfrh, int16_t* pflg, E_PIPE* pe);
int32_t llf_xywh(ORD* pord, int32_t hfrh, int32_t* px, int32_t* py, int32_t* pw, int32_t* ph);
void llf_drall(ORD* pord, CLR* pclip, D_TED* pdt);
int32_t llf_drall_w(WFPB* pp);
int32_t drall_w_r(WFPB* pp);
int32_t lf_newpage(uint32_t idx, int32_t hfrh);
int32_t ev_pgnum(EVD* evd);
int32_t lf_update(D_TED* pdt, const TMD* pm, int32_t resvd);
// The text offset of a position's cell.
int32_t llp_toff(const D_POS* pos, int32_t* ptoff);
// The empty-frame test: state 5 when the frame's text starts at the text's end, else 1.
int16_t llf_emptystate(const D_FRAME* pf);

// ---- blocks ----

int32_t llb_start(D_TED* pdt, int32_t mx, int32_t my);
int32_t llb_create(D_TED* pdt, int32_t mx, int32_t my);
int32_t llb_multiclick(D_TED* pdt, int16_t nclicks);
int32_t lb_selall();
int32_t ev_pdmenu(EVD* evd);
void lb_setstart();
void lb_setend();
int32_t llb_update(int32_t cstat, D_TED* pdt, const TMD* pm);
int32_t llb_delete(ORD* pord, CLR* pclip, D_TED* pdt, int16_t rflag);
int16_t llb_curonblock(D_TED* pdt, int32_t x, int32_t y);
int32_t block_check(D_TED* pdt);
void llb_draw(ORD* pord, CLR* pclip, D_TED* pdt);
// Marks from..to (the end after the chain when needed), checks and draws it.
int32_t llb_set(D_TED* pdt, int32_t from, int32_t to);
// Moves the block's drag end to pos (erasing and drawing only the difference).
int32_t llb_moveend(D_TED* pdt, const D_POS* pos);
// The block's frame under the mouse: the edited frame's or frame hfrh's own part.
int32_t llb_setfrm(D_TED* pdt, int32_t hmpgh, int32_t hfrh);
// Releases a block's positions and frame count without drawing.
void llb_release(D_BLOCK* pb);
int32_t find_word(int32_t htxt, uint32_t boff, uint32_t tsize, int32_t cursor, int32_t search, int32_t* pstart,
                  int32_t* pend, const uint8_t* ends);
int32_t search_index(const uint8_t* pt, int32_t toff);
extern const uint8_t word_ends[7];
extern const uint8_t para_ends[3];

// ---- keys ----

extern int32_t h_key;
extern int16_t t_key;
extern int32_t kern_xoff, kern_yoff;
extern uint32_t key_timer;
extern int16_t wr_mode;
int32_t ev_key(EVD* evd);
int32_t find_macro(EVD* evd);
int32_t lk_keybd(EVD* evd, uint8_t* pcbuf);
int32_t llk_flush(D_TED* pdt, int16_t cflag);
int16_t llk_buffer();
int32_t kf_kerning(D_TED* pdt, int32_t dx, int32_t dy);
int32_t last_frame(D_TED* pdt);

// ---- the mouse ----

extern int16_t search_flag, mod_blstart, ruldial;
int32_t lf_mouse(EVD* evd);
int32_t mo_to_fr(int32_t mx, int32_t my, D_TED* pdt, int32_t* px, int32_t* py, int32_t* fx, int32_t* fy, int16_t* pin);
int32_t ev_frame(D_TED* pdt, int32_t mx, int32_t my);
void codraw(uint16_t mask, int16_t smtype, int16_t dmtype, CLR* pc);
int32_t llf_getmove();
int32_t llf_movetxt(EVD* evd, int32_t mx, int32_t my);

// ---- the clipboard ----

int32_t ev_clip(EVD* evd);
int32_t export_block(D_TED* pdt, int32_t* pstart, int32_t* pend);
int32_t import_block(D_TED* pdt, int32_t* prstart, int32_t* prend, int32_t* ppos);
int32_t paste_txt(D_TED* pdt, int32_t start, int32_t end, int32_t pos, int32_t htxt, TMD* pm, uint16_t flags);
int32_t text_image(int32_t htxt, ORD* pord);

// ---- the checks every command runs ----

int16_t fnc_fcheck(int16_t msg, D_TED** ppdt);
int16_t fnc_ccheck(int16_t msg);
int16_t fnc_bcheck(int16_t msg);
int16_t fnc_rcheck(int16_t msg);
int16_t fnc_bccheck(int16_t msg, int16_t* pwhich);
int16_t fnc_brcheck(int16_t msg, int16_t* pwhich);
int32_t fnc_delete();
constexpr int32_t LT_ECANCEL = -380;  // a refused or cancelled range, never shown

// ---- control codes ----

// A form over one of the module's dialogs: its exit, cancel and first edited objects.
FHPB lt_form(int id, int16_t ok, int16_t cancel, int16_t edobj);

extern char comment_text[260];
int32_t fnc_insctx(int32_t resvd, uint8_t* p);
int32_t ipgnum(uint8_t code, int16_t ntype, int32_t number);
int32_t fnc_ipage();
int32_t fnc_i1page();
int32_t fnc_ichap();
int32_t fnc_itime();
int32_t fnc_idate();
int32_t fnc_ipfrom();
int32_t fnc_ipto();
int32_t fnc_iref();
int32_t fnc_ifnote();
int32_t fnc_iindex();
int32_t fnc_irmark();
int32_t fnc_imankern();
int32_t fnc_plock();
int32_t fnc_icomment();
int32_t fnc_istyle();
int32_t fnc_iforce();
int32_t fnc_txted();
int32_t fnc_gotomark();

// ---- rulers in the frame ----

int32_t llr_rullst(const D_FRAME* pf, int32_t* phrlst);
void llr_drrul(ORD* pord, CLR* pclip, D_TED* pdt, int32_t idx, int16_t mode, int32_t mx);
void llr_drsel(ORD* pord, CLR* pclip, const D_RULSEL* prs);
int32_t llr_mclick(D_TED* pdt, int32_t mx, int32_t my, int32_t mxp, uint16_t keyflg);
int32_t llr_delsel(ORD* pord, CLR* pclip, D_TED* pdt, D_RULSEL* prs, int16_t rflag, int16_t fflag, int16_t kflag);
int32_t rep_ruler(D_RULSEL* prs, TMD* pm);
int32_t llr_undo(D_TED* pdt);
int32_t llr_update(int32_t cstat, D_TED* pdt, const TMD* pm);
int32_t lr_addhpb(int32_t hrul);
int32_t adj_rulpos(D_RULSEL* prs, const E_RULER* pe, uint32_t size);
int32_t fn_ruler(D_TED* pdt, int32_t mx, int32_t my, D_RULSEL* prs);
// The band of ruler entry pe in window pixels.
void llr_band(const D_TED* pdt, const E_RULER* pe, CLR* pband);

// ---- the ruler box's commands ----

int32_t txtrul(int32_t hruler, int32_t* phtxt);
// The offset of the code of kind `code` in force at text offset `at` (the code standing there
// included), -1 when there is none.
int32_t code_in_force(int32_t htxt, int32_t at, uint8_t code, int32_t* poff);
int32_t last_rs(const D_TED* pdt, int32_t* proff, int32_t* psoff);
int32_t rul_affect(const uint8_t* pt, int32_t start, int32_t end);
int32_t ruler_restyle(int32_t htxt, int32_t start, int32_t end, int32_t roff, int32_t hrul, TMD* ptmd,
                      uint32_t* prsize, int16_t txtflag);
// Each answers non-zero when its dialog was confirmed (fnc_fvjust: when frames were changed).
int32_t fnc_fblock();
int32_t fnc_fltab();
int32_t fnc_hyphen(int32_t hrul);
int32_t fnc_fvjust();
int32_t fnc_insrul();
// A ruler block's bytes, refused when they do not hold what the head announces; writing them back
// sets the size field.
int32_t lr_bytes(int32_t hrul, std::vector<uint8_t>* c);
int32_t lr_write(int32_t hrul, std::vector<uint8_t>& c);

// ---- the ruler settings dialog ----

struct RPAR {
    int32_t hrul;
    int32_t hfrh;
    uint16_t flags;
    uint16_t just;
    uint16_t ntab;
};
struct EPAR {
    int32_t hfrh;
    uint16_t flags;  // 0x40: tab positions absolute
    int32_t pos;     // a leader tab complemented
};
struct MSET {
    int32_t midx;  // unit label
    int32_t oidx;  // edit
    uint16_t flag;
    uint16_t mtyp;
};
extern const MSET mset[6];
int32_t rul_settings(D_TED* pdt);
INT_PTR CALLBACK dlg_rulers(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dlg_editpos(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void set_mesval(HWND hDlg, int16_t id, int16_t flag, int16_t mdst, int32_t val, int16_t ndig);
int32_t get_mesval(HWND hDlg, int16_t id, int16_t flag, int16_t mdst, int16_t ndig);
// Between absolute (flag set) and relative to the default style's font height.
void toggle_m(int32_t* pval, int16_t mtyp, uint16_t flag);
void toggle_mtab(uint16_t ntab, uint16_t flag);
// The default style's font height in base units.
uint32_t lg_fheight();

// ---- dictionaries ----

struct DICFORM {
    int32_t hdict;  // the dialog may replace it
    int32_t hpat;   // 0 for the spelling dictionary
};
int32_t dic_stat(int32_t stat, int16_t dflag, const char* pword);
int32_t load_dic(int16_t which);
// load_dic after the file choice: the dictionary at path (with hyph its pattern table).
int32_t load_dicfile(int16_t hyph, const char* path);
int32_t modt_dicform(int32_t* phdic, int32_t hpat);
INT_PTR CALLBACK DictionaryDlg(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// A word with "+" before each compound part and "-" at each hyphenation point; a word the user
// decides on plain with a tab and "?".
std::string hyphen_word(int32_t hdict, int32_t hpat, const char* word);
// The marked form from the engine's answer: hyphenation points and compound part lengths, each
// list its count first.
std::string mark_word(const char* word, const int16_t* points, const int16_t* parts);
int32_t fnc_edsdic();
int32_t fnc_edhdic();
int32_t fnc_savsdic();
int32_t fnc_savhdic();
int32_t fnc_lodsdic();
int32_t fnc_lodhdic();
// Runs rewrite over the marked block or, confirmed, the whole chain; a non-zero answer reformats
// the range with the text's growth.
int32_t lt_onrange(int32_t (*rewrite)(int32_t htxt, int32_t start, int32_t end, int32_t* growth));
int32_t fnc_dohyph();
int32_t fnc_hyphset();

// ---- spell check ----

extern char word_buf[256];  // the word of the dialog, at most 62 letters used
// 1 when words were replaced, -1 when an error ended the check after that, 0 when nothing was;
// *change the change of the text's length.
int32_t modt_spellchk(int32_t hdic, int32_t htxt, int32_t start, int32_t end, int32_t* change);
int32_t fnc_splchk();

// ---- frames anchored in text ----

// One anchor code found in a range. Memory only.
struct ALIST {
    int32_t toff;
    uint8_t flags;
    uint32_t width;
    uint32_t height;
    int32_t hfrh;  // the anchored frame
};
// The anchors of the marked block, else of the element at the cursor: 1 with *plist filled, else 0
// (alerts 32007 and 32011 with msg).
int32_t anchor_list(D_TED* pdt, std::vector<ALIST>* plist, int16_t msg);
// The selected frames of the current page (delflag 0: copies of them) become anchors at the cursor.
int32_t create_anchor(int16_t delflag);
// The anchored frames of the block or at the cursor go to the page (delflag 0: copies, the anchors
// stay).
int32_t transfer_frame(int16_t delflag);
// val / 100000 with five decimals.
void val_str(uint32_t val, char* pstr);
INT_PTR CALLBACK dlg_ancset(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
int32_t fnc_acut();
int32_t fnc_acopy();
int32_t fnc_aset();
int32_t fnc_apaste();
int32_t fnc_acopypaste();

// ---- the module's boxes ----

int32_t ev_mbox(EVD* evd);
int32_t ev_subchg(EVD* evd);
int32_t par_update(int16_t nsub);
void mbox_update(int16_t nsub, int16_t draw, int16_t newrul);
void mbox_upall(int16_t draw);
void mname_update(int16_t draw);
void mbredraw(ORD* pord, int16_t nsub);
void modt_rulmbox(int16_t redraw);
int32_t rep_seg(int32_t* phdst, int32_t hsrc);
int32_t rul_copy(int16_t dir);
int32_t toggle_m(int16_t field);
extern int16_t modt_tab_mode;

// ---- text macros ----

// Content flags of a macro, in its head's sstat.
constexpr uint8_t MAC_STYLE = 0x02;
constexpr uint8_t MAC_RULER = 0x04;
constexpr uint8_t MAC_TEXT = 0x08;
struct MAC;
struct MACEDIT {
    int32_t hmaclst;
    int32_t hmac;
    MAC* pmac;  // the macro's head as the dialog edits it
};
struct KEYEDITPAR {
    int16_t mode;  // 0 define, 1 change, negative: par is a name to show and only the key is asked
    int16_t* kcode;
    void* par;  // the MACEDIT, or the name
};
int32_t fnc_loadmac();
int32_t fnc_savemac();
int32_t fnc_defmac();
int32_t fnc_editmac(int32_t macidx);
int32_t fnc_insmac(int32_t macidx);
// 1 OK, 0 Cancel, -1 Delete.
int32_t key_edit(int16_t mode, int16_t* kcode, void* par);
int16_t macro_check(MACEDIT* pp, const char* new_name, int16_t new_kcode);
int32_t get_text(MACEDIT* pp, int16_t which_one, uint8_t flags);
int16_t get_kcode(HWND hdlg);
void set_kcode(HWND hdlg, int16_t kcode);

// ---- drop capitals ----

struct DCPB {
    int16_t newdrop;  // 0: the block starts with a drop capital, only its distance changes
    int16_t abssel;   // 1: abssize is the height, 0: the capital spans relsize lines
    uint32_t abssize;
    uint32_t relsize;
    int32_t dist;
    CLR bbox;  // the block's glyphs at the nominal size 16384
};
int32_t fnc_dropcap();
INT_PTR CALLBACK DropCapDlg(HWND hdlg, UINT uMessage, WPARAM wParam, LPARAM lParam);
// A length as text with numDigits decimals and the user's decimal separator, and back ("." and ","
// both read, at most numDigits decimals).
char* FormatValue(int32_t value, int16_t inMeas, int16_t outMeas, int16_t numDigits, char* buf);
int32_t ExtractValue(const char* str, int16_t inMeas, int16_t outMeas, int16_t numDigits);
// A fixed-point number of ndig decimals (value x 10^ndig) as text and back.
std::string lt_fixtoa(int64_t value, int16_t ndig);
int64_t lt_atofix(const char* s, int16_t ndig);
// The style height that makes glyphs boxheight high at the nominal size span lncnt lines.
int32_t calc_fheight(int32_t htxt, int32_t roff, int32_t soff, uint32_t lncnt, int32_t boxheight, uint32_t* pfheight);

// ---- the key bindings dialog ----

int32_t fnc_keyset();
INT_PTR CALLBACK dlg_keyset(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
