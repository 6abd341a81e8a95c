// Outline-font files for tests, built record by record.

#include "vxtest/vfnwriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "vxk/charmaps.h"
#include "vxk/vfnfile.h"

namespace vxtest::vfn {

namespace {
constexpr vxk_charmaps::CodeTable kAtari = vxk_charmaps::make_atari();
}

const uint16_t* atari_map() { return kAtari.v; }

// Keeps the low 16 bits, high byte first: 0x12345 gives the bytes 23 45.
std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string tag(int16_t t) { return be16(uint16_t(t)); }

std::string file(const std::string& records)
{
    return std::string(::vfn::kMagic, ::vfn::kMagicLen) + std::string(10, '\0') + records;
}

std::string head_record(const Font& f) { return tag(::vfn::kFontHead) + be16(f.count) + be16(f.first) + be16(f.spacing); }

std::string names_record(const Font& f)
{
    std::string r = tag(::vfn::kNames);
    // Four fields of one fixed size: a length, the text cut to kNameText bytes, and zeros up to
    // that size. The last two are empty.
    for (const std::string& s : {f.name, f.notice, std::string(), std::string()}) {
        const std::string t = s.substr(0, ::vfn::kNameText);
        r += be16(uint32_t(t.size())) + t + std::string(::vfn::kNameText - t.size(), '\0');
    }
    return r;
}

std::string metrics_record(const Font& f)
{
    std::string r = tag(::vfn::kMetrics);
    for (uint16_t m : f.metrics)
        r += be16(m);
    return r + be16(1) + std::string(8, 'p') + be16(0);
}

std::string zones_record(const Font& f)
{
    std::string r = tag(::vfn::kZones) + be16(uint32_t(f.glyphs.size()));
    for (const Glyph& g : f.glyphs)
        r += std::string(g.left.begin(), g.left.end()) + std::string(g.right.begin(), g.right.end());
    return r;
}

std::string glyph_records(const Font& f)
{
    // The offsets and the outline data grow side by side, so that each offset is the data's size
    // just before its glyph is added.
    std::string offsets = tag(::vfn::kOffsets) + be32(f.key) + be16(uint32_t(f.glyphs.size()));
    std::string data;
    for (const Glyph& g : f.glyphs) {
        // A glyph marked none takes a slot in the table but no data, so later glyphs keep their
        // index.
        if (g.none) {
            offsets += be32(0xFFFFFFFF);
            continue;
        }
        // Counted from the start of the data: after a glyph of one move, one line and the end mark
        // (6 + 6 + 2 bytes) the next offset is 14.
        offsets += be32(uint32_t(data.size()));
        bool ended = false;
        for (const Elem& e : g.elems) {
            data += be16(uint32_t(e.op));
            // Coordinates per operation: six for a cubic, two for a move or a line. Any other
            // operation has none and counts as an end.
            const int n = e.op == 2 ? 6 : e.op == 0 || e.op == 1 ? 2 : 0;
            for (int i = 0; i < n; ++i)
                data += be16(uint16_t(int16_t(e.v[size_t(i)])));
            ended = n == 0;
        }
        // Adds the end mark unless the last element was one already; an empty outline gets it too.
        if (!ended)
            data += be16(0xFFFF);
    }
    return offsets + tag(::vfn::kOutlines) + be16(0) + be32(uint32_t(data.size())) + data;
}

std::string write(const Font& f)
{
    return file(head_record(f) + (f.names ? names_record(f) : std::string()) + metrics_record(f) + zones_record(f) +
                glyph_records(f) + tag(::vfn::kFiller));
}

// Rounds b/255 of kZoneUnits to the nearest unit; 255 gives exactly kZoneUnits. The product is
// taken in 64 bits.
int32_t zone_units(uint8_t b) { return int32_t((uint64_t{b} * ::vfn::kZoneUnits + 127) / 255); }

namespace {

// State that FreeType hands to each callback through its user pointer. last is the pen's position
// in font units, which conic_to needs as the curve's start.
struct Walk {
    Glyph* g;
    int32_t scale, dx, base;
    FT_Vector last{};
    int32_t x(FT_Pos v) const { return int32_t(v) * scale + dx; }
    // Font coordinates grow upwards and these downwards, so y is taken from the baseline.
    int32_t y(FT_Pos v) const { return base - int32_t(v) * scale; }
    void add(int op, std::initializer_list<FT_Vector> pts)
    {
        Elem e{op, {}};
        size_t i = 0;
        for (const FT_Vector& p : pts) {
            e.v[i++] = x(p.x);
            e.v[i++] = y(p.y);
        }
        g->elems.push_back(e);
    }
};

int move_to(const FT_Vector* to, void* u)
{
    auto* w = static_cast<Walk*>(u);
    w->add(0, {*to});
    w->last = *to;
    // Zero lets FT_Outline_Decompose go on; any other value would stop it.
    return 0;
}
int line_to(const FT_Vector* to, void* u)
{
    auto* w = static_cast<Walk*>(u);
    w->add(1, {*to});
    w->last = *to;
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* u)
{
    auto* w = static_cast<Walk*>(u);
    // Raised to a cubic: each control point two thirds of the way from its end to the conic's.
    // The thirds are taken before rounding to the scaled units.
    const FT_Vector p0 = w->last;
    Elem e{2, {}};
    auto sx = [&](double v) { return int32_t(std::lround(v * w->scale)) + w->dx; };
    auto sy = [&](double v) { return w->base - int32_t(std::lround(v * w->scale)); };
    // On one axis, with start 0, control 3, end 6 and scale 1, the cubic's control points are 0 +
    // 2 = 2 and 6 - 2 = 4.
    e.v[0] = sx(p0.x + 2.0 * (c->x - p0.x) / 3);
    e.v[1] = sy(p0.y + 2.0 * (c->y - p0.y) / 3);
    e.v[2] = sx(to->x + 2.0 * (c->x - to->x) / 3);
    e.v[3] = sy(to->y + 2.0 * (c->y - to->y) / 3);
    e.v[4] = w->x(to->x);
    e.v[5] = w->y(to->y);
    w->g->elems.push_back(e);
    w->last = *to;
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
{
    auto* w = static_cast<Walk*>(u);
    w->add(2, {*c1, *c2, *to});
    w->last = *to;
    return 0;
}

}  // namespace

Font from_truetype(const std::string& path)
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib))
        throw std::runtime_error("FreeType");
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        throw std::runtime_error("cannot open " + path);
    }
    Font f;
    // A whole factor, so coordinates scale without rounding; the em in metrics[0] is the product,
    // not kZoneUnits itself.
    const int32_t scale = ::vfn::kZoneUnits / face->units_per_EM;
    f.metrics[0] = uint16_t(face->units_per_EM * scale);
    const int32_t base = face->ascender * scale;
    f.metrics[5] = uint16_t(base);
    f.metrics[3] = 0;  // the ascender line at the top of the em
    // FreeType's descender is normally negative, so subtracting it adds the depth below the
    // baseline.
    f.metrics[6] = uint16_t(base - face->descender * scale);
    const int32_t lefts = zone_units(2);
    const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    for (int j = 0; j < 224; ++j) {
        Glyph& g = f.glyphs[size_t(j)];
        // Slot j stands for character code 32 + j, so the 224 slots cover 32 to 255.
        const uint16_t u = kAtari.v[32 + j];
        const FT_UInt gi = u == 0xFFFE ? 0 : FT_Get_Char_Index(face, u);
        g.left.fill(2);
        // Index 0 is the font's missing-glyph shape, which is not wanted here. FT_LOAD_NO_SCALE
        // keeps the outline in font units, which Walk expects.
        if (!gi || FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE)) {
            g.none = true;
            g.right.fill(2);
            continue;
        }
        const int64_t adv = int64_t(face->glyph->metrics.horiAdvance) * scale;
        // The reverse of zone_units: advance plus left offset in 255ths, capped to fit the byte.
        g.right.fill(uint8_t(std::min<int64_t>(255, std::llround(double(adv + lefts) * 255 / ::vfn::kZoneUnits))));
        Walk w{&g, scale, lefts, base};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &w);
        // A space has an advance but no outline: it is marked none while its zones keep the width.
        if (g.elems.empty())
            g.none = true;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return f;
}

std::string fixture_truetype()
{
    for (const char* p : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (std::filesystem::exists(p))
            return p;
    throw std::runtime_error("no TrueType font installed for the fixture");
}

}  // namespace vxtest::vfn
