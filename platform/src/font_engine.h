#pragma once
// The font engine behind GDI's font calls: faces read by FreeType, the catalogue of installed
// (fontconfig) and process-registered (AddFontResource) faces, Windows face-name mapping, and
// realised fonts (a face at a size, with its metrics in logical units).
//
// Metrics and outlines are computed unhinted from font units, so that they scale exactly; screen
// text is rendered hinted and monochrome. FreeType faces are not thread-safe: every entry point
// of the engine holds engine_lock().

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_outline.h"
#include "vxwin/gdifont.h"

namespace vxwin::font {

std::unique_lock<std::recursive_mutex> engine_lock();
FT_Library library();

// How a face turns 8-bit codes into glyphs.
enum class CharMap : uint8_t {
    Ansi,             // code page 1252 through the Unicode cmap
    Symbol,           // the font's symbol cmap (0xF000 + code, or the code itself)
    SymbolToUnicode,  // the Symbol font's encoding through the Unicode cmap of a stand-in face
};

struct CodeKernPair {
    uint8_t first, second;
    int32_t value;  // font units
};

// One face of a font file, opened with FreeType.
class Face {
public:
    // Null when FreeType cannot read the face.
    static std::shared_ptr<Face> open(const std::string& path, int index);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FT_Face ft = nullptr;
    std::string path;
    int index = 0;
    int num_faces = 1;

    std::string family;     // UTF-8, name id 1 (Windows' face name)
    std::string full_name;  // UTF-8, name id 4
    // Every family (ids 1 and 16) and full name (id 4) of every language: {folded, as spelled}.
    std::vector<std::pair<std::string, std::string>> family_names, full_names;
    int weight = 400;
    bool italic = false;
    bool fixed_pitch = false;
    uint8_t ff_family = FF_DONTCARE;  // FF_ROMAN, FF_SWISS ... from the PANOSE class
    bool has_unicode = false;
    bool has_symbol = false;

    int upem = 2048;
    // Font units.
    int win_ascent = 0, win_descent = 0;
    int hhea_ascent = 0, hhea_descent = 0, line_gap = 0;
    int avg_width = 0, max_advance = 0;
    int underline_pos = 0, underline_size = 0, strikeout_pos = 0, strikeout_size = 0;

    uint16_t glyph(uint8_t code, CharMap map) const { return maps_[static_cast<int>(map)][code]; }
    // Advance width in font units.
    int advance(uint16_t gi);
    // Unhinted outline in font units, y up; null when the glyph has none (or cannot be read).
    const Outline* outline(uint16_t gi);
    // The same, made `extra` font units wider (simulated bold); not cached.
    Outline emboldened(uint16_t gi, int extra);
    // Kerning pairs between codes 32..255, font units; sorted by (first, second).
    const std::vector<CodeKernPair>& kerning(CharMap map);

private:
    Face() = default;
    void read_names();
    void read_metrics();
    void build_maps();

    std::array<std::array<uint16_t, 256>, 3> maps_{};
    std::unordered_map<uint16_t, int> advances_;
    std::unordered_map<uint16_t, std::unique_ptr<Outline>> outlines_;
    std::array<std::unique_ptr<std::vector<CodeKernPair>>, 3> kerning_;
};

// Case-folded form of a face name for comparison.
std::string fold_name(std::string_view utf8);

// The catalogue: changes with AddFontResource/RemoveFontResource; `generation` tells realised
// fonts that they must be mapped again.
uint32_t catalog_generation();
// The families a person may choose (UTF-8, each once, in name order): the installed and registered
// faces' main families and the Windows names that stand for them ("System", "Arial" ...).
std::vector<std::string> family_names();

// A request mapped onto a face.
struct Resolved {
    std::shared_ptr<Face> face;
    std::string face_name;  // what GetTextFace reports (UTF-8)
    CharMap map = CharMap::Ansi;
    bool synth_bold = false;
    bool synth_italic = false;
};
// Null face only when no font at all is available.
Resolved resolve(const LOGFONTA& lf);

int register_font_file(const std::string& native_path);
bool unregister_font_file(const std::string& native_path);
// Called after every change of the registered fonts (the windows layer hangs WM_FONTCHANGE here).
void set_font_change_hook(void (*hook)());

// A realised font: a logical font mapped onto a face at its size. Logical units throughout.
class Instance {
public:
    static std::shared_ptr<Instance> realize(const LOGFONTA& lf);

    LOGFONTA lf{};
    Resolved res;
    uint32_t generation = 0;
    double ppem = 0;      // em height
    double sx = 0, sy = 0;  // logical units per font unit
    TEXTMETRICA tm{};

    Face& face() const { return *res.face; }
    uint16_t glyph(uint8_t code) const { return res.face->glyph(code, res.map); }
    // Advance of a glyph: unhinted, and as text is set (whole units; at hinted sizes the hinted
    // advance, so that glyph images and their spacing agree).
    double advance_exact(uint16_t gi) const;
    int advance(uint16_t gi) const;
    // The glyph outline in logical units, y up, origin at the pen; with synthetic styles applied.
    Outline outline(uint16_t gi) const;
    // Underline and strike-out bands: offset of the band's top above the baseline and thickness.
    void underline_band(double& top, double& size) const;
    void strikeout_band(double& top, double& size) const;

    // Hinted monochrome glyph image at this size (logical units taken as pixels); fonts of proof
    // quality are hinted only vertically and keep their design widths.
    struct Bitmap {
        int left = 0, top = 0;  // from the pen position: left edge, rows above the baseline
        int width = 0, rows = 0, pitch = 0;
        std::vector<uint8_t> bits;  // MSB first, top row first
        int advance = 0;            // hinted advance
    };
    const Bitmap& bitmap(uint16_t gi) const;
    // Whether text of this font is drawn from hinted glyph images (small sizes) or outlines.
    bool hinted() const;

private:
    int bold_units() const;
    double bold_extra() const;
    mutable std::unordered_map<uint16_t, Bitmap> bitmaps_;  // filled on demand, under the engine lock
};

}  // namespace vxwin::font
