// Realised fonts: a logical font mapped onto a face at its size, with Windows' text metrics.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <ft2build.h>
#include FT_OUTLINE_H

#include "font_engine.h"

namespace vxwin::font {

namespace {

// Slant of simulated italics (about 12 degrees).
constexpr double kObliqueShear = 0.2126;
// Glyph images are cached and drawn hinted up to this em size; larger text is scan-converted
// from its outlines as it is drawn.
constexpr double kMaxHintedEm = 200;
// Em height of a logical font of height 0.
constexpr double kDefaultEm = 16;

long round_half_up(double v) { return std::lround(v); }

}  // namespace

std::shared_ptr<Instance> Instance::realize(const LOGFONTA& lf) {
    // Realised fonts are shared by every HFONT of the same logical font and live until the
    // registered fonts change or the cache grows large.
    static auto* cache = new std::map<std::string, std::shared_ptr<Instance>>;
    static uint32_t cache_generation = 0;
    if (cache_generation != catalog_generation() || cache->size() > 256) {
        cache->clear();
        cache_generation = catalog_generation();
    }
    LOGFONTA key_lf = lf;
    size_t name_len = strnlen(lf.lfFaceName, LF_FACESIZE);
    std::memset(key_lf.lfFaceName + name_len, 0, LF_FACESIZE - name_len);
    std::string key(reinterpret_cast<const char*>(&key_lf), sizeof key_lf);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;

    auto inst = std::make_shared<Instance>();
    inst->lf = key_lf;
    inst->generation = cache_generation;
    inst->res = resolve(key_lf);
    if (!inst->res.face) return nullptr;
    Face& f = *inst->res.face;

    double cell = f.win_ascent + f.win_descent;
    if (lf.lfHeight > 0)
        inst->ppem = lf.lfHeight * static_cast<double>(f.upem) / cell;
    else if (lf.lfHeight < 0)
        inst->ppem = -static_cast<double>(lf.lfHeight);
    else
        inst->ppem = kDefaultEm;
    inst->ppem = std::min(inst->ppem, 1e6);
    inst->sy = inst->ppem / f.upem;
    inst->sx = inst->sy;
    if (lf.lfWidth != 0 && f.avg_width > 0)
        inst->sx = std::min(std::fabs(static_cast<double>(lf.lfWidth)), 1e6) / f.avg_width;

    TEXTMETRICA& tm = inst->tm;
    tm.tmAscent = round_half_up(f.win_ascent * inst->sy);
    if (lf.lfHeight > 0) {
        // The cell height asked for is the height the font gets.
        tm.tmHeight = lf.lfHeight;
        tm.tmDescent = tm.tmHeight - tm.tmAscent;
    } else {
        tm.tmDescent = round_half_up(f.win_descent * inst->sy);
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
    }
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - round_half_up(inst->ppem));
    double gap = f.line_gap - ((f.win_ascent + f.win_descent) - (f.hhea_ascent + f.hhea_descent));
    tm.tmExternalLeading = std::max<LONG>(0, round_half_up(gap * inst->sy));
    tm.tmAveCharWidth = round_half_up(f.avg_width * inst->sx);
    tm.tmMaxCharWidth = round_half_up(f.max_advance * inst->sx + inst->bold_extra());
    tm.tmWeight = inst->res.synth_bold ? FW_BOLD : f.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    int first = 0, last = 0;
    for (int c = 32; c < 256; ++c) {
        if (!inst->glyph(static_cast<uint8_t>(c))) continue;
        if (!first) first = c;
        last = c;
    }
    tm.tmFirstChar = static_cast<BYTE>(first ? first : 32);
    tm.tmLastChar = static_cast<BYTE>(last ? last : 255);
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = (f.italic || inst->res.synth_italic) ? 255 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    tm.tmPitchAndFamily = static_cast<BYTE>((f.fixed_pitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | f.ff_family);
    tm.tmCharSet = inst->res.map == CharMap::Ansi ? ANSI_CHARSET : SYMBOL_CHARSET;

    (*cache)[key] = inst;
    return inst;
}

// Simulated bold widens glyphs and advances by 1/32 em.
int Instance::bold_units() const { return res.synth_bold ? std::max(1, face().upem / 32) : 0; }

double Instance::bold_extra() const { return bold_units() * sx; }

double Instance::advance_exact(uint16_t gi) const { return face().advance(gi) * sx + bold_extra(); }

int Instance::advance(uint16_t gi) const {
    if (hinted()) return bitmap(gi).advance;
    return static_cast<int>(round_half_up(advance_exact(gi)));
}

Outline Instance::outline(uint16_t gi) const {
    Outline o;
    if (res.synth_bold) {
        o = face().emboldened(gi, bold_units());
    } else if (const Outline* src = face().outline(gi)) {
        o = *src;
    }
    o.transform(Affine{sx, 0, res.synth_italic ? kObliqueShear * sx : 0, sy, 0, 0});
    return o;
}

void Instance::underline_band(double& top, double& size) const {
    size = std::max(1.0, face().underline_size * sy);
    top = face().underline_pos * sy;
}

void Instance::strikeout_band(double& top, double& size) const {
    size = std::max(1.0, face().strikeout_size * sy);
    top = face().strikeout_pos * sy;
}

bool Instance::hinted() const { return ppem <= kMaxHintedEm && sx / sy * ppem <= kMaxHintedEm; }

const Instance::Bitmap& Instance::bitmap(uint16_t gi) const {
    auto it = bitmaps_.find(gi);
    if (it != bitmaps_.end()) return it->second;
    Bitmap& b = bitmaps_[gi];
    b.advance = static_cast<int>(round_half_up(advance_exact(gi)));
    FT_Face ft = face().ft;
    double em_x = ppem * sx / sy;
    if (FT_Set_Char_Size(ft, std::max(1L, std::lround(em_x * 64)), std::max(1L, std::lround(ppem * 64)), 72, 72)) return b;
    // Proof quality asks for characters as they print: snapped to the pixel grid only vertically,
    // so that each keeps the width its design gives it. Text set by design widths (a document's)
    // then shows as it was set; full hinting may narrow a glyph by a pixel or more within its
    // advance, which opens gaps inside words.
    const FT_Int32 target = lf.lfQuality == PROOF_QUALITY ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(ft, gi, target | FT_LOAD_NO_BITMAP) || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return b;
    b.advance = static_cast<int>((ft->glyph->advance.x + 32) >> 6) + static_cast<int>(round_half_up(bold_extra()));
    FT_Outline& o = ft->glyph->outline;
    if (res.synth_bold) {
        FT_Outline_EmboldenXY(&o, std::lround(bold_extra() * 64), 0);
    }
    if (res.synth_italic) {
        FT_Matrix m{0x10000, static_cast<FT_Fixed>(kObliqueShear * 0x10000), 0, 0x10000};
        FT_Outline_Transform(&o, &m);
    }
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO)) return b;
    const FT_Bitmap& src = ft->glyph->bitmap;
    b.left = ft->glyph->bitmap_left;
    b.top = ft->glyph->bitmap_top;
    b.width = static_cast<int>(src.width);
    b.rows = static_cast<int>(src.rows);
    b.pitch = (b.width + 7) / 8;
    b.bits.resize(static_cast<size_t>(b.pitch) * b.rows);
    for (int y = 0; y < b.rows; ++y) {
        const uint8_t* row = src.pitch >= 0 ? src.buffer + static_cast<ptrdiff_t>(y) * src.pitch
                                            : src.buffer + static_cast<ptrdiff_t>(src.rows - 1 - y) * -src.pitch;
        std::memcpy(b.bits.data() + static_cast<size_t>(y) * b.pitch, row, b.pitch);
    }
    return b;
}

}  // namespace vxwin::font
