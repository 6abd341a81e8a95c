#pragma once
// The converter's inside: the font-wide values and glyph records the reader leaves for the
// TrueType writer, the glyph-name table, and the steps of one conversion.

#include <cstdint>
#include <string>
#include <vector>

#include "vfnconv.h"
#include "vxwin.h"

// The library's whole interface (vfnconv.h) and the entry the layer calls on loading; everything
// else stays inside it.
#define CNV_EXPORT extern "C" __attribute__((visibility("default")))

namespace cnv {

struct CNV_ELEM {
    int32_t kind;  // 0 move, 1 line, 2 curve
    int32_t x, y;
    int32_t x1, y1, x2, y2;  // control points of curves
};

struct CNV_GLYPH {
    uint32_t nameid = 0;
    uint16_t unicode = 0xFFFE;
    int32_t shift = 0;
    int32_t advance = 0;
    std::vector<CNV_ELEM> elems;
};

struct CNV_FONT {
    int32_t nglyphs = 0;
    int32_t firstcode = 0;
    int32_t spacing = 0;
    int32_t upem = 0;
    int32_t ascender = 0, descender = 0;
    int32_t direction = 0;
    int32_t embedding = 0;
    int32_t panose_family = 0;
    std::string fontname, family, fullname, psname, notice, style;
    const uint16_t* map = nullptr;
    // Set by no record: the writer's zeros.
    int32_t italic_angle = 0;
};

inline constexpr int kSlots = 225;

// State of the one conversion at a time.
extern CNV_FONT g_font;
extern CNV_GLYPH g_glyphs[kSlots];
extern uint32_t g_nameids[224];
extern HMODULE g_module;  // where the glyph names and weight names come from

extern const uint16_t kBuiltinMap[256];

// Glyph-name table.
void cnv_nameinit();
void cnv_namefree();
int32_t cnv_loadnames();
uint32_t cnv_nameadd(const char* name);
uint32_t cnv_namefind(const char* name);
const char* cnv_nametext(uint32_t id);
int cnv_namehash(const char* name);

int32_t cnv_setup(HMODULE module);
void cnv_undo();

int32_t cnv_readfont(const char* source, const uint16_t* map);
void cnv_freeglyphs();

// The TrueType file being built, and the font-wide values the glyphs add up to.
struct Accum {
    int32_t xmin, ymin, xmax, ymax;
    bool any = false;  // a glyph with contours was seen
    int32_t maxpoints = 0, maxcontours = 0;
    int32_t maxadvance = 0;
    int32_t minlsb, minrsb, maxextent;
    uint32_t xname = 0, pname = 0;  // ids of the glyphs named "X" and "p"
    int32_t xymax = 0, pymin = 0;
};
void cnv_resetaccum(Accum& a);

// One glyf entry (empty for a glyph without contours) and its hmtx pair; status as cnv_convert.
struct GlyphOut {
    std::vector<uint8_t> bytes;
    int16_t advance = 0, lsb = 0;
};
int32_t cnv_writeglyf(const CNV_GLYPH& g, Accum& a, GlyphOut& out);

int32_t cnv_writettf(const char* target, const uint16_t* map);
// The whole file in memory, as cnv_writettf writes it.
int32_t cnv_buildttf(const uint16_t* map, std::vector<uint8_t>& file);

// Weight class of a style name from strings 1000..1019 of g_module.
int32_t cnv_weight(const std::string& style);

// cmap format 4 subtable from 224 Unicode values with glyph ids 1..224.
std::vector<uint8_t> cnv_cmap4(const uint16_t* values, int n);

}  // namespace cnv
