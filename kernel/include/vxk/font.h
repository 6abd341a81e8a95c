#pragma once
// Fonts: font files become font objects (FNT), measured once at a character-cell height of 16384
// font units; widths, boxes and kerning distances of characters at any size; glyph outlines as
// path words; a string drawn with a Windows font turned into a vector frame.
//
// Font units: the cell (ascent plus descent) is 16384 units high, x grows to the right from the
// glyph origin, y downwards from the top of the cell. A size s turns a value v into v * s / 16384.
// Two kinds of font exist: TrueType fonts, measured through GDI into FNT_KRN records and a
// kerning-pair block, and converted fonts (FNT sstat 0x02), whose zone and pair tables come from
// the outline-font (VFN) file they were converted from.

#include <cstddef>
#include <cstdint>

#include "vxk/records.h"
#include "vxk/types.h"
#include "vxwin/types.h"

struct CLR;
struct ORD;
struct TEXTMETRICA;
struct GLYPHMETRICS;

// fnt_load results beside 0 and the file and memory codes.
constexpr int32_t FNT_INLIST = 144;        // already in the current document's (or default) list
constexpr int32_t FNT_OTHERLIST = 145;     // already in another font-name list
constexpr int32_t FNT_ENOLOADER = -21;     // the font-loader module is missing
constexpr int32_t FNT_ENOTREG = -72;       // the file could not be registered
constexpr int32_t FNT_ECONVERT = -2000;    // the conversion failed
// fnt_glyph: the character has no outline.
constexpr int32_t FNT_ENOOUTLINE = -1000;
// The platform font could not be made, or a clean-up failed.
constexpr int32_t FNT_ECLEANUP = -16;
// fnt_vvgtext: an empty string or no device context.
constexpr int32_t FNT_EVVGTEXT = -380;
// vfn_gkerntab: a damaged outline-font file.
constexpr int32_t FNT_EBADVFN = -78;

// fnt_load flags.
constexpr uint16_t FNT_LOAD_NOLOOKUP = 0x1;  // do not look for a font already loaded

// FNT sstat bits.
constexpr uint8_t FNT_SLOADED = 0xC0;      // set on every loaded font
constexpr uint8_t FNT_SCONVERTED = 0x02;   // converted from a file that is not TrueType

// Cell height of the measured fonts.
constexpr int32_t FNT_UNITS = 16384;
// The font-loader module's extended id and its conversion function.
constexpr uint32_t FNT_LOADER_XID = vx_fourcc("xFNT");
constexpr int16_t FNT_LOADER_CONVERT = 1;

// Style flags (STYD.flags) read by fnt_kern.
constexpr uint32_t KRN_MODE = 0x300000;     // 0 fixed cells as wide as M
constexpr uint32_t KRN_EXTENTS = 0x100000;  // by the glyphs' extents (0x300000 the same)
constexpr uint32_t KRN_ZONES = 0x200000;    // by zones and kerning pairs
constexpr uint32_t KRN_NUMERIC = 0x80000;   // digits set in cells of the widest digit

// Per-glyph metrics of a TrueType font, at FNT.koff, one per code firstchr .. firstchr + nchr - 1.
struct FNT_KRN {
    int16_t x;     // left of the black box from the glyph origin
    int16_t y;     // top of the black box from the top of the cell
    int16_t w;     // black box
    int16_t h;
    int16_t incx;  // advance of the cell
    int16_t incy;
};
static_assert(sizeof(FNT_KRN) == 12);

// A kerning pair of a TrueType font, in the block at FNT.xkoff behind its 32-bit count.
struct FNT_KPAIR {
    uint16_t wFirst;
    uint16_t wSecond;
    int32_t iKernAmount;  // font units
};
static_assert(sizeof(FNT_KPAIR) == 8);

// Zone record of a converted font, one per glyph in Atari order, at FNT.koff.
struct WFNT_KERN {
    int16_t ymin;      // top and bottom of the black box, font units
    int16_t ymax;
    int16_t left[8];   // extents in eight zones from top to bottom, 1/256 of the width
    int16_t right[8];
};
static_assert(sizeof(WFNT_KERN) == 36);

// The smallest left and the largest right zone value of a glyph.
struct FNT_MARG {
    uint8_t left;
    uint8_t right;
};

// Character key of the width, box and kerning queries. Memory only.
struct FKD {
    int16_t chr;      // character code - 32 in the active Windows code page
    int32_t hfnt;
    uint32_t width;   // horizontal size in the caller's measure
    uint32_t height;  // vertical size
    int32_t itoff;    // skew of the style in 1/100000, 0 upright
};

// Conversion request to the font-loader module. Memory only: it carries addresses.
struct MXFP_FL_CONVERT {
    int32_t lStructSize;  // 24 in the 32-bit layout
    char* pstrSrc;        // the font file to convert
    char* pstrDest;       // in: the directory to convert into; out: the TrueType file made
    int32_t cchDest;      // 260
    int32_t* presvd;      // a word holding 0
    const uint16_t* pwcMapping;  // 256 Unicode values, or null
};
constexpr int32_t MXFP_FL_CONVERT_SIZE = 24;

// Code tables, 256 Unicode values each, indexed by the 8-bit code; 0xFFFE marks a code without
// a character.
extern const uint16_t (&atari_std)[256];
extern const uint16_t (&windows_ansi)[256];
extern uint16_t (&windows_active)[256];  // the active code page, filled by fnt_init

// Start-up phase "fonts": windows_active from the system code page. 0.
int32_t fnt_init();
// Loads the font file named in the 260-character buffer pfname (which may be rewritten with the
// path found, or the converted file's name) into a new FNT in *phfnt. reserved: null.
int32_t fnt_load(char* pfname, uint16_t flags, int32_t* phfnt, void* reserved);
// The outline of character code chr as path words in font units in a new memory block *phvvg.
int32_t fnt_glyph(int32_t hfnt, int16_t chr, int32_t* phvvg);
// Removes duplicate fonts from the font list of hdoc (0: the current document; without one the
// program defaults), renumbering the references in the translation tables *phful, *phfttab.
int32_t fnt_rmmul(int32_t hdoc, int32_t* phful, int32_t* phfttab);
// *poff = entry index of the 32-bit table at toff of the locked font (0 when it has none).
int32_t fnt_doff(const FNT* pfnt, int32_t index, uint32_t* poff);
// Glyph index (code - 32) of a Windows character in the Atari set; unchanged when the set lacks
// it or MMPB.rawconv is set.
int16_t chr_to_atari(int16_t chr);
// The face name, cut to maxname - 1 characters.
int32_t font_name(int32_t hfnt, char* pname, int32_t maxname);
// GetTextMetrics, and GetGlyphOutline GGO_METRICS with the identity matrix (-4 on failure).
int32_t get_text_metrics(HDC hdc, TEXTMETRICA* ptm);
int32_t get_glyph_metrics(HDC hdc, uint32_t ch, GLYPHMETRICS* pgm);

// Distance from the origin of left to the origin of right in the caller's measure (left null: right
// starts a line; right null: left ends it); flags are the style flags.
int32_t fnt_kern(const FKD* left, const FKD* right, uint32_t flags, int32_t* pkoff);
// Left and right edge of a character; pm (may be null) the width of M at this size.
int32_t fnt_chwidth(const FKD* chr, int32_t* pleft, int32_t* pright, int32_t* pm, int32_t voff);
// The character's black box (x, y from the origin and the top of the cell); pm as above.
int32_t fnt_chbbox(const FKD* chr, CLR* pbbox, int32_t* pm, int32_t voff);
// Zone width of glyph cidx of a converted font locked at pfnt: 1 with *pw and the extremes, 0 for
// a glyph outside the font. The font's tables are those the font manager built.
int32_t c_width(const FNT* pfnt, int32_t cidx, FNT_MARG* pm, int32_t* pw);
// Reads the zone and pair tables of VFN file pfname into font hfnt; pgm the 224 glyph metrics
// of codes 32..255 of its converted TrueType file.
int32_t vfn_gkerntab(int32_t hfnt, const char* pfname, const GLYPHMETRICS* pgm);

// Native glyph outlines (GetGlyphOutline GGO_NATIVE, sz bytes at ph) as path words: the bytes
// they convert into, and the conversion with yo as the base line (answers the bytes written,
// which are Get_cvnsize's).
uint32_t Get_cvnsize(const void* ph, uint32_t sz);
uint32_t cnv_ttfvvg(int32_t yo, const void* ph, uint32_t sz, void* path);

// A vector frame in *phfrh holding the outlines of ptxt drawn with hfont in colour *prdef, sized
// for the resolution of pord; with k_flag the font's kerning pairs apply.
int32_t fnt_vvgtext(HFONT hfont, const char* ptxt, const RDEF* prdef, const ORD* pord, int16_t k_flag,
                    int32_t* phfrh);

// A 32-bit value at an address that need not be aligned.
uint32_t dword_val(const void* pval);
void dword_set(void* pdst, uint32_t val);
