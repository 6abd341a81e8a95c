#pragma once
// The program-wide parameter blocks: program parameters (MMPB), printer parameters (PMPB) and the
// system paths (SPB). Each exists once in the kernel, zero when it is loaded; the setup file fills
// them, and every part of the program and every module reads and changes them through the
// pointers that set_mmpb, set_pmpb and set_spb hand out.

#include <cstddef>
#include <cstdint>

#include "vxk/types.h"
#include "vxwin/types.h"

// MMPB.flags
constexpr uint32_t MMPB_SNAP_GRIDX = 0x1;
constexpr uint32_t MMPB_SNAP_GRIDY = 0x2;
constexpr uint32_t MMPB_SNAP_HELPX = 0x4;
constexpr uint32_t MMPB_SNAP_HELPY = 0x8;
constexpr uint32_t MMPB_PICMULOPTSIZE = 0x20;
constexpr uint32_t MMPB_FIXEDFRAME = 0x80;
constexpr uint32_t MMPB_PROPORTIONAL = 0x100;
constexpr uint32_t MMPB_AUTOBACKUP = 0x200;
constexpr uint32_t MMPB_WARNINGS = 0x400;
constexpr uint32_t MMPB_MESSAGES = 0x800;
constexpr uint32_t MMPB_DOUBLEPAGES = 0x40000;
constexpr uint32_t MMPB_HELPMESSAGES = 0x80000;

struct MMPB {
    MEASURE basem;
    MEASURE pagem;
    MEASURE fontm;
    MEASURE linem;
    int16_t pgntype;
    int16_t resvd;
    int32_t hfstlst;
    int32_t hplnlst;
    int32_t hplo;
    int32_t hckt;
    int32_t hstylst;
    int32_t hmaclst;
    int32_t hfntlst;
    int32_t hfnalst;
    int16_t femode;
    int16_t ftype;
    int16_t tstype;
    int16_t pstype;
    uint8_t pitype;
    char bmpname[33];
    uint16_t angle;
    int32_t pipe_pgh;
    int32_t pipe_frh;
    uint32_t flags;
    uint32_t visible;
    int16_t nkcc_dkflag;
    int16_t redmode;
    int32_t htr;
    int16_t fkey[48];
    int32_t hsty;
    int32_t hlif;
    int32_t hraf;
    char dateform[10];
    char timeform[10];
    int16_t sz_idx[8];
    uint32_t sz_var[8][5];
    int16_t nsides;
    int16_t cpspec;
    int16_t formpos;
    int16_t savetime;
    uint8_t rc_nchar;
    int16_t rc_fntype;
    int16_t rc_fdel;
    int16_t rc_fnum;
    int16_t rc_isort;
    int16_t rc_idel;
    int32_t fast_ram_for_tos;
    int32_t hbstr;
    char vwb_fname[260];
    char vkt_fname[260];
    char vst_fname[260];
    char vma_fname[260];
    char lut_fname[260];
    int16_t hemode;
    int16_t wrmode;
    int16_t cpnum;
    int32_t cpxoff;
    int32_t cpyoff;
    uint32_t minlwidth;
    uint32_t sflags;
    int32_t vbufsize;
    int32_t flowoff;
    int32_t hhdic;
    uint32_t fnormal;
    uint32_t fbold;
    uint32_t fitalic;
    uint32_t fboldit;
    int32_t dxmdlst;
    int32_t pxmdlst;
    uint8_t widows;
    uint8_t orphans;
    uint16_t vjust;
    int16_t chntype[7];
    int16_t chsnum[7];
    int32_t rc_fnsnum;
    int32_t selsty;
    int32_t selfnt;
    char memo[32][4];
    char mpgname[260];
    uint32_t scrxres;
    uint32_t scryres;
    int32_t ram_for_tos;
    uint32_t vmmsize;
    uint32_t docflags;
    int32_t hhpat;
    char vhp_fname[260];
    char vwb_spell[260];
    int32_t hsdic;
    uint8_t quote[4];
    int32_t predsz[14];
    uint32_t xflags;
    int32_t pw_lmarg;
    int32_t pw_rmarg;
    int32_t pw_tmarg;
    int32_t pw_bmarg;
    int32_t pw_overlap;
    uint16_t pw_flags;
    int16_t pp_orient;
    int32_t pp_hover;
    int32_t pp_vover;
    int16_t pp_delold;
    int32_t sys_xres;
    int32_t sys_yres;
    uint32_t nkcc_flags;
    char set_fname[260];
    int32_t key_delay;
    int32_t pw_lwidth;
    int32_t pw_max;
    uint32_t fcache_min;
    uint32_t anchor_flags;
    uint32_t dither_limit;
    char pln_fname[260];
    int32_t rsvdfld[22];
    uint32_t txtdrag;
    int32_t hlay;
    int16_t nobop;
    uint32_t rge_flg;
    int16_t rawconv;
    OSVERSIONINFOA osvi;
    RDEF uifclrs[5];
};
static_assert(offsetof(MMPB, pgntype) == 48 && offsetof(MMPB, hfstlst) == 52 && offsetof(MMPB, femode) == 84);
static_assert(offsetof(MMPB, bmpname) == 93 && offsetof(MMPB, angle) == 126 && offsetof(MMPB, flags) == 136);
static_assert(offsetof(MMPB, fkey) == 152 && offsetof(MMPB, sz_var) == 296 && offsetof(MMPB, vwb_fname) == 484);
static_assert(offsetof(MMPB, chntype) == 1848 && offsetof(MMPB, chsnum) == 1862);
static_assert(offsetof(MMPB, memo) == 1888 && offsetof(MMPB, osvi) == 3588);
static_assert(offsetof(MMPB, uifclrs) == 3736 && sizeof(MMPB) == 3756);

struct PMPB {
    char fname[260];
    int16_t residx;
    int16_t formidx;
    int16_t feedidx;
    int16_t portidx;
    int16_t ncopies;
    uint32_t size;
    int16_t sort;
    int16_t rot;
    int16_t parts;
    uint16_t flags;
    int32_t hdrv;
    int16_t pscale;
    uint32_t rsize;
    int32_t resvd[4];
    uint32_t xflags;
};
static_assert(offsetof(PMPB, size) == 272 && offsetof(PMPB, hdrv) == 284 && sizeof(PMPB) == 316);

// One directory and one sort mode per file-type index.
struct SPB {
    char paths[32][260];
    int16_t sort[32];
};
static_assert(sizeof(SPB) == 8384);

MMPB* set_mmpb();
PMPB* set_pmpb();
SPB* set_spb();

// Three null-terminated lists of pointers into MMPB for callers that convert the program defaults
// to another base measure: the lengths, the handles of default objects and lists, the ruler.
void set_measure(int16_t ignored, int32_t*** plen, int32_t*** phnd, int32_t*** pruler);
