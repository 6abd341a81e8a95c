#pragma once
// The program-wide parameter blocks: program parameters (MMPB), printer parameters (PMPB) and the
// system paths (SPB). Each exists once in the kernel, zero when it is loaded; the setup file fills
// them, and every part of the program and every module reads and changes them through the
// pointers that set_mmpb, set_pmpb and set_spb hand out.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vxk/types.h"
#include "vxwin/types.h"

// MMPB.flags (the setup key in parentheses).
constexpr uint32_t MMPB_SNAP_GRIDX = 0x1;           // (SnapFlags)
constexpr uint32_t MMPB_SNAP_GRIDY = 0x2;
constexpr uint32_t MMPB_SNAP_HELPX = 0x4;
constexpr uint32_t MMPB_SNAP_HELPY = 0x8;
constexpr uint32_t MMPB_PICMULOPTSIZE = 0x20;       // (PicMulOptSize)
constexpr uint32_t MMPB_FIXEDFRAME = 0x80;          // (FixedFrame)
constexpr uint32_t MMPB_PROPORTIONAL = 0x100;       // (Proportional)
constexpr uint32_t MMPB_AUTOBACKUP = 0x200;         // (AutomaticBackup)
constexpr uint32_t MMPB_WARNINGS = 0x400;           // (Warnings)
constexpr uint32_t MMPB_MESSAGES = 0x800;           // (Messages)
constexpr uint32_t MMPB_CACHE_TEXT = 0x1000;        // frames of these kinds are cached (CachedFrames)
constexpr uint32_t MMPB_CACHE_RASTER = 0x2000;
constexpr uint32_t MMPB_CACHE_SPECIAL = 0x4000;
constexpr uint32_t MMPB_CACHE_VECTOR = 0x8000;
constexpr uint32_t MMPB_CACHE_LINE = 0x10000;
constexpr uint32_t MMPB_CACHE_AREA = 0x20000;
constexpr uint32_t MMPB_DOUBLEPAGES = 0x40000;      // (DoublePages)
constexpr uint32_t MMPB_HELPMESSAGES = 0x80000;     // (HelpMessages)
constexpr uint32_t MMPB_AUTOHYPHIMPORT = 0x100000;  // (AutoHyphImport)
constexpr uint32_t MMPB_AUTOHYPHEDIT = 0x200000;    // (AutoHyphEdit)
constexpr uint32_t MMPB_CACHE_MODULE = 0x400000;    // Rirorozo frames (CachedFrames)
constexpr uint32_t MMPB_SNAP_FRAMEX = 0x800000;     // (SnapFlags)
constexpr uint32_t MMPB_SNAP_FRAMEY = 0x1000000;
constexpr uint32_t MMPB_CACHEWITHMASK = 0x2000000;  // (CacheWithMask)
constexpr uint32_t MMPB_PICSIZEFIXED = 0x4000000;   // (PicSizeFixed)
constexpr uint32_t MMPB_VIRTUALMEMORY = 0x20000000; // (VirtualMemory)
constexpr uint32_t MMPB_PICCENTERED = 0x40000000;   // (PicCentered)
constexpr uint32_t MMPB_CLOSEVIRTUALMEM = 0x80000000; // (CloseVirtualMem)

// MMPB.visible: the frame kinds shown (VisibleFrames) and display switches.
constexpr uint32_t MMPB_VIS_TEXT = 0x1;
constexpr uint32_t MMPB_VIS_RASTER = 0x2;
constexpr uint32_t MMPB_VIS_VECTOR = 0x4;
constexpr uint32_t MMPB_VIS_LINE = 0x8;
constexpr uint32_t MMPB_VIS_AREA = 0x10;
constexpr uint32_t MMPB_VIS_PAGEPART = 0x20;
constexpr uint32_t MMPB_VIS_GROUP = 0x40;
constexpr uint32_t MMPB_VIS_MASTER = 0x80;
constexpr uint32_t MMPB_VIS_HAIRCROSS = 0x100;        // (HairCross)
constexpr uint32_t MMPB_VIS_HELPLINES = 0x200;        // (Helplines)
constexpr uint32_t MMPB_VIS_GUIDERASTER = 0x400;      // (GuideRaster)
constexpr uint32_t MMPB_VIS_PAGERULER = 0x800;        // (PageRuler)
constexpr uint32_t MMPB_VIS_TEXTRULER = 0x1000;       // (ShowRuler)
constexpr uint32_t MMPB_VIS_MODULE = 0x2000;          // Rirorozo frames (VisibleFrames)
constexpr uint32_t MMPB_VIS_FRAMEOUTLINE = 0x4000;    // (FrameOutline)
constexpr uint32_t MMPB_VIS_PIN = 0x8000;             // (Pin)
constexpr uint32_t MMPB_VIS_FRAMESNAPAREA = 0x10000;  // (FrameSnapArea)
constexpr uint32_t MMPB_VIS_MODULEINFO = 0x20000;     // (ModuleInfo)
constexpr uint32_t MMPB_VIS_INVISIBLEEDIT = 0x40000;  // (InvisibleEdit)
constexpr uint32_t MMPB_VIS_PRINTERMARGINS = 0x80000; // (PrinterMargins; loaded equal to the help lines)
constexpr uint32_t MMPB_VIS_PIPELINES = 0x10000000;   // (PipeLines)

// MMPB.xflags.
constexpr uint32_t MMPB_X_FONTFILETREE = 0x1;  // (FontFileTree)
constexpr uint32_t MMPB_X_SYSTEMPATHS = 0x2;   // absolute system paths (SystemPaths)
constexpr uint32_t MMPB_X_NORASTER = 0x4;      // no raster on screen (RasterOnScreen On clears it)
constexpr uint32_t MMPB_X_ALTFILESEL = 0x8;    // the common file dialogs (AltFileSel)
constexpr uint32_t MMPB_X_SCALEDTEXT = 0x20;   // (ScaledText)
constexpr uint32_t MMPB_X_PRINTSTAT = 0x40;    // (PrintStatistic)
constexpr uint32_t MMPB_X_FONTNAMES = 0x80;    // (ShowFontNames)
constexpr uint32_t MMPB_X_SORTMODULES = 0x100; // (SortModules)

// MMPB.docflags: what tidying a document does (Miscellaneous keys).
constexpr uint32_t MMPB_DOC_FIXTEXTFMT = 0x1;     // (TextFormatInfo)
constexpr uint32_t MMPB_DOC_DELTEXTFMT = 0x2;
constexpr uint32_t MMPB_DOC_FONTS = 0x10;         // unused fonts deleted (UnusedFonts)
constexpr uint32_t MMPB_DOC_STYLES = 0x20;        // (UnusedStyles)
constexpr uint32_t MMPB_DOC_MPAGES = 0x40;        // (UnusedMPages)
constexpr uint32_t MMPB_DOC_EMPTYLPAGES = 0x80;   // (EmptyLPages)
constexpr uint32_t MMPB_DOC_COLORS = 0x100;       // (UnusedColors)
constexpr uint32_t MMPB_DOC_PLANES = 0x200;       // (UnusedPlanes)
constexpr uint32_t MMPB_DOC_ASKSAVING = 0x8000;   // (AskSavingDoc)

// MMPB.sflags.
constexpr uint32_t MMPB_STY_SHOWFREE = 0x1;    // (ShowFreeStyles)
constexpr uint32_t MMPB_STY_AUTOCREATE = 0x2;  // (AutoCreation)

// MMPB.pw_flags: print marks.
constexpr uint16_t MMPB_PW_PLANENAME = 0x1;
constexpr uint16_t MMPB_PW_CUTMARKS = 0x2;
constexpr uint16_t MMPB_PW_POSITION = 0x4;
constexpr uint16_t MMPB_PW_OVERLAP = 0x8;

// MMPB.rsvdfld[11] holds this while an alert box is open.
constexpr int32_t MMPB_ALERT_OPEN = 42;

// PMPB.flags.
constexpr uint16_t PMPB_MIRROR = 0x1;
constexpr uint16_t PMPB_INVERT = 0x2;
constexpr uint16_t PMPB_LEFTPAGES = 0x4;
constexpr uint16_t PMPB_RIGHTPAGES = 0x8;
constexpr uint16_t PMPB_DUMMY = 0x10;
constexpr uint16_t PMPB_JOBMODULE = 0x40;
constexpr uint16_t PMPB_PAGELISTGEN = 0x80;
constexpr uint16_t PMPB_BORDERMARKERS = 0x100;

// The file-type index: system paths, identification codes and merge kinds.
constexpr int16_t FT_SETUP = 0;
constexpr int16_t FT_DOCUMENT = 1;
constexpr int16_t FT_PAGE = 2;
constexpr int16_t FT_LAYOUT = 3;
constexpr int16_t FT_TEXT = 4;
constexpr int16_t FT_FONT = 5;
constexpr int16_t FT_PICTURE = 6;
constexpr int16_t FT_VECTOR = 7;
constexpr int16_t FT_PRINTER = 8;
constexpr int16_t FT_MODULE = 9;
constexpr int16_t FT_TEXTMACRO = 10;
constexpr int16_t FT_DICTIONARY = 11;
constexpr int16_t FT_VIRTUALMEM = 12;
constexpr int16_t FT_TEXTSTYLE = 13;
constexpr int16_t FT_IMEXDRIVER = 14;
constexpr int16_t FT_GRADCURVE = 15;
constexpr int16_t FT_COMMANDKEY = 16;
constexpr int16_t FT_COLORTABLE = 17;
constexpr int16_t FT_RASTER = 18;
constexpr int16_t FT_PLANE = 19;
constexpr int16_t FT_HELPFILE = 20;
constexpr int16_t FT_CLIPART = 21;

// True when the offsets rise: the fields stand in the listed order.
constexpr bool vx_ascending(std::initializer_list<size_t> offsets)
{
    size_t prev = 0;
    bool first = true;
    for (size_t o : offsets) {
        if (!first && o <= prev)
            return false;
        prev = o;
        first = false;
    }
    return true;
}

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
// Every field in its specified order; modules read and write the block field by field.
static_assert(vx_ascending({
    offsetof(MMPB, basem), offsetof(MMPB, pagem), offsetof(MMPB, fontm), offsetof(MMPB, linem),
    offsetof(MMPB, pgntype), offsetof(MMPB, resvd), offsetof(MMPB, hfstlst),
    offsetof(MMPB, hplnlst), offsetof(MMPB, hplo), offsetof(MMPB, hckt), offsetof(MMPB, hstylst),
    offsetof(MMPB, hmaclst), offsetof(MMPB, hfntlst), offsetof(MMPB, hfnalst),
    offsetof(MMPB, femode), offsetof(MMPB, ftype), offsetof(MMPB, tstype), offsetof(MMPB, pstype),
    offsetof(MMPB, pitype), offsetof(MMPB, bmpname), offsetof(MMPB, angle),
    offsetof(MMPB, pipe_pgh), offsetof(MMPB, pipe_frh), offsetof(MMPB, flags),
    offsetof(MMPB, visible), offsetof(MMPB, nkcc_dkflag), offsetof(MMPB, redmode),
    offsetof(MMPB, htr), offsetof(MMPB, fkey), offsetof(MMPB, hsty), offsetof(MMPB, hlif),
    offsetof(MMPB, hraf), offsetof(MMPB, dateform), offsetof(MMPB, timeform),
    offsetof(MMPB, sz_idx), offsetof(MMPB, sz_var), offsetof(MMPB, nsides), offsetof(MMPB, cpspec),
    offsetof(MMPB, formpos), offsetof(MMPB, savetime), offsetof(MMPB, rc_nchar),
    offsetof(MMPB, rc_fntype), offsetof(MMPB, rc_fdel), offsetof(MMPB, rc_fnum),
    offsetof(MMPB, rc_isort), offsetof(MMPB, rc_idel), offsetof(MMPB, fast_ram_for_tos),
    offsetof(MMPB, hbstr), offsetof(MMPB, vwb_fname), offsetof(MMPB, vkt_fname),
    offsetof(MMPB, vst_fname), offsetof(MMPB, vma_fname), offsetof(MMPB, lut_fname),
    offsetof(MMPB, hemode), offsetof(MMPB, wrmode), offsetof(MMPB, cpnum), offsetof(MMPB, cpxoff),
    offsetof(MMPB, cpyoff), offsetof(MMPB, minlwidth), offsetof(MMPB, sflags),
    offsetof(MMPB, vbufsize), offsetof(MMPB, flowoff), offsetof(MMPB, hhdic),
    offsetof(MMPB, fnormal), offsetof(MMPB, fbold), offsetof(MMPB, fitalic),
    offsetof(MMPB, fboldit), offsetof(MMPB, dxmdlst), offsetof(MMPB, pxmdlst),
    offsetof(MMPB, widows), offsetof(MMPB, orphans), offsetof(MMPB, vjust), offsetof(MMPB, chntype),
    offsetof(MMPB, chsnum), offsetof(MMPB, rc_fnsnum), offsetof(MMPB, selsty),
    offsetof(MMPB, selfnt), offsetof(MMPB, memo), offsetof(MMPB, mpgname), offsetof(MMPB, scrxres),
    offsetof(MMPB, scryres), offsetof(MMPB, ram_for_tos), offsetof(MMPB, vmmsize),
    offsetof(MMPB, docflags), offsetof(MMPB, hhpat), offsetof(MMPB, vhp_fname),
    offsetof(MMPB, vwb_spell), offsetof(MMPB, hsdic), offsetof(MMPB, quote), offsetof(MMPB, predsz),
    offsetof(MMPB, xflags), offsetof(MMPB, pw_lmarg), offsetof(MMPB, pw_rmarg),
    offsetof(MMPB, pw_tmarg), offsetof(MMPB, pw_bmarg), offsetof(MMPB, pw_overlap),
    offsetof(MMPB, pw_flags), offsetof(MMPB, pp_orient), offsetof(MMPB, pp_hover),
    offsetof(MMPB, pp_vover), offsetof(MMPB, pp_delold), offsetof(MMPB, sys_xres),
    offsetof(MMPB, sys_yres), offsetof(MMPB, nkcc_flags), offsetof(MMPB, set_fname),
    offsetof(MMPB, key_delay), offsetof(MMPB, pw_lwidth), offsetof(MMPB, pw_max),
    offsetof(MMPB, fcache_min), offsetof(MMPB, anchor_flags), offsetof(MMPB, dither_limit),
    offsetof(MMPB, pln_fname), offsetof(MMPB, rsvdfld), offsetof(MMPB, txtdrag),
    offsetof(MMPB, hlay), offsetof(MMPB, nobop), offsetof(MMPB, rge_flg), offsetof(MMPB, rawconv),
    offsetof(MMPB, osvi), offsetof(MMPB, uifclrs)}));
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
static_assert(vx_ascending({
    offsetof(PMPB, fname), offsetof(PMPB, residx), offsetof(PMPB, formidx), offsetof(PMPB, feedidx),
    offsetof(PMPB, portidx), offsetof(PMPB, ncopies), offsetof(PMPB, size), offsetof(PMPB, sort),
    offsetof(PMPB, rot), offsetof(PMPB, parts), offsetof(PMPB, flags), offsetof(PMPB, hdrv),
    offsetof(PMPB, pscale), offsetof(PMPB, rsize), offsetof(PMPB, resvd), offsetof(PMPB, xflags)}));
static_assert(offsetof(PMPB, size) == 272 && offsetof(PMPB, hdrv) == 284 && sizeof(PMPB) == 316);

// One directory and one sort mode per file-type index.
struct SPB {
    char paths[32][260];
    int16_t sort[32];
};
static_assert(vx_ascending({offsetof(SPB, paths), offsetof(SPB, sort)}) && sizeof(SPB) == 8384);
static_assert(sizeof(OSVERSIONINFOA) == 148);

MMPB* set_mmpb();
PMPB* set_pmpb();
SPB* set_spb();

// Keeps the colour references of the default line, raster area and style inside the colour list
// in force: an index past its end becomes its last entry, or no colour (view kept) when the list
// is empty. The first error (a missing default object is one), else 0.
int32_t set_c_check();

// Three null-terminated lists of pointers into MMPB for callers that convert the program defaults
// to another base measure: the lengths, the handles of default objects and lists, the ruler.
void set_measure(int16_t ignored, int32_t*** plen, int32_t*** phnd, int32_t*** pruler);
