// One face of a font file: names, metrics in font units, code-to-glyph maps, advances, outlines
// and kerning pairs.

#include <algorithm>
#include <cctype>

#include <ft2build.h>
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "font_engine.h"
#include "font_sfnt.h"
#include "unicode.h"
#include "vxwin/strings.h"

namespace vxwin::font {

namespace {

// The Symbol font's encoding for codes 0x20..0x7E and 0xA0..0xFE, as Unicode; 0 where it has no
// character. Lets a Unicode face stand in for a missing "Symbol".
constexpr char16_t kSymbolLow[95] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C,
};
// Indexed by code minus 0xA0. The 0x0000 entry, at index 80 (code 0xF0), holds an empty place so
// that the entries after it keep their codes; removing it would shift them all by one.
constexpr char16_t kSymbolHigh[95] = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD,
};

// Codes outside both ranges (below 0x20, 0x7F to 0x9F, and 0xFF) give 0, which build_maps turns
// into glyph 0. Example: 0x61 reads kSymbolLow[0x41], which is U+03B1.
char32_t symbol_to_unicode(uint8_t c) {
    if (c >= 0x20 && c <= 0x7E) return kSymbolLow[c - 0x20];
    if (c >= 0xA0 && c <= 0xFE) return kSymbolHigh[c - 0xA0];
    return 0;
}

// A 'name' record's string as UTF-8: UTF-16BE for Unicode and Windows platforms, bytes otherwise.
std::string decode_name(const FT_SfntName& n) {
    std::string out;
    if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        // Testing i + 1 rather than subtracting from the unsigned length keeps an empty string out
        // of the loop, and drops an odd last byte.
        for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) {
            char32_t u = static_cast<char32_t>(n.string[i] << 8 | n.string[i + 1]);
            // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 skips the low half, which would
            // otherwise be read again as a character.
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < n.string_len) {
                char32_t lo = static_cast<char32_t>(n.string[i + 2] << 8 | n.string[i + 3]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            if (u) append_utf8(out, u);
        }
    } else {
        for (FT_UInt i = 0; i < n.string_len; ++i)
            if (n.string[i]) append_utf8(out, n.string[i]);
    }
    return out;
}

// Table bytes through FreeType, which checks them against the file's table directory.
std::vector<uint8_t> load_table(FT_Face ft, FT_ULong tag) {
    // With a null buffer and a length of 0, FreeType only reports the table's size; the second
    // call fills the buffer. A missing table, an empty one and a failed read all come back as an
    // empty vector.
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &len) || len == 0) return {};
    std::vector<uint8_t> buf(len);
    if (FT_Load_Sfnt_Table(ft, tag, 0, buf.data(), &len)) return {};
    return buf;
}

}  // namespace

std::string fold_name(std::string_view utf8) {
    std::string s;
    // The cast matters because tolower is undefined for negative values, and bytes of multi-byte
    // UTF-8 characters are negative where char is signed.
    for (char c : utf8) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Surrounding blanks never distinguish faces.
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    // "  Arial " becomes "arial"; a name of nothing but blanks becomes empty, which read_names
    // refuses to list.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::shared_ptr<Face> Face::open(const std::string& path, int index) {
    FT_Face ft = nullptr;
    if (FT_New_Face(library(), path.c_str(), index, &ft)) return nullptr;
    // Metrics, advances and outlines are all kept in font units, so a face with only bitmap
    // strikes or without an em size cannot be used. No Face owns the handle yet, so it must be
    // released here by hand.
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        FT_Done_Face(ft);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. Once ft is stored, the destructor
    // releases it.
    std::shared_ptr<Face> f(new Face);
    f->ft = ft;
    f->path = path;
    f->index = index;
    f->num_faces = static_cast<int>(std::max<FT_Long>(1, ft->num_faces));
    f->upem = ft->units_per_EM;
    // The order counts: read_metrics needs upem for its fallbacks and looks up 'x' through the
    // charmap FreeType selected on opening, while build_maps changes the selected charmap.
    f->read_names();
    f->read_metrics();
    f->build_maps();
    return f;
}

Face::~Face() {
    if (ft) FT_Done_Face(ft);
}

// One pass over the records does two jobs: each non-blank family or full name goes into the lists,
// while the best-ranked record supplies the single reported name. FreeType's own family and style
// names fill in when the table yields nothing.
void Face::read_names() {
    // Best record per name id: Windows platform in US English first, then any Windows record,
    // then any other platform.
    auto rank = [](const FT_SfntName& n) {
        if (n.platform_id == TT_PLATFORM_MICROSOFT) return n.language_id == 0x409 ? 3 : 2;
        return 1;
    };
    // Names that fold alike are listed once, with the spelling met first.
    auto add = [](std::vector<std::pair<std::string, std::string>>& v, const std::string& s) {
        std::string f = fold_name(s);
        if (f.empty()) return;
        for (auto& e : v)
            if (e.first == f) return;
        v.emplace_back(f, s);
    };
    int best_family = 0, best_full = 0;
    FT_UInt count = FT_Get_Sfnt_Name_Count(ft);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(ft, i, &n)) continue;
        bool fam = n.name_id == TT_NAME_ID_FONT_FAMILY || n.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY;
        if (!fam && n.name_id != TT_NAME_ID_FULL_NAME) continue;
        std::string s = decode_name(n);
        add(fam ? family_names : full_names, s);
        int r = rank(n);
        if (s.empty()) continue;
        // Only id 1 can become the reported family; the typographic family (id 16) is merely
        // listed. A face with id 1 "Foo Light" and id 16 "Foo" reports "Foo Light" but is listed
        // under both. The strict comparison keeps the first of equally ranked records.
        if (n.name_id == TT_NAME_ID_FONT_FAMILY && r > best_family) best_family = r, family = s;
        if (n.name_id == TT_NAME_ID_FULL_NAME && r > best_full) best_full = r, full_name = s;
    }
    if (family.empty() && ft->family_name) family = ft->family_name;
    if (full_name.empty()) {
        full_name = family;
        // "Foo" with style "Bold" becomes "Foo Bold", while "Regular" is left off.
        if (ft->style_name && fold_name(ft->style_name) != "regular") full_name += std::string(" ") + ft->style_name;
    }
    // Names taken from the fallbacks are not in the lists yet; those that came from records are
    // dropped here as duplicates.
    add(family_names, family);
    add(full_names, full_name);
}

void Face::read_metrics() {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    // FreeType marks an absent OS/2 table with version 0xFFFF, so its fields must not be read; the
    // null pointer sends each later test to its fallback.
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;

    hhea_ascent = hhea ? hhea->Ascender : ft->ascender;
    // Font files store the descender as negative below the baseline; here descents are positive,
    // so -400 becomes 400.
    hhea_descent = hhea ? -hhea->Descender : -ft->descender;
    line_gap = hhea ? hhea->Line_Gap : 0;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        win_ascent = os2->usWinAscent;
        win_descent = os2->usWinDescent;
    } else {
        win_ascent = hhea_ascent;
        win_descent = hhea_descent;
    }
    // Each fallback is tried only while the cell height is still not positive: first the bounding
    // box, then a 4:1 split of the em. With 2048 units that split is 1638 and 410, the subtraction
    // making the parts add up to the em exactly.
    if (win_ascent + win_descent <= 0) {
        win_ascent = ft->bbox.yMax;
        win_descent = -ft->bbox.yMin;
    }
    if (win_ascent + win_descent <= 0) {
        win_ascent = upem * 4 / 5;
        win_descent = upem - win_ascent;
    }

    max_advance = hhea ? hhea->advance_Width_Max : static_cast<int>(ft->bbox.xMax - ft->bbox.xMin);
    avg_width = os2 ? os2->xAvgCharWidth : 0;
    if (avg_width <= 0) {
        FT_UInt gx = FT_Get_Char_Index(ft, 'x');
        FT_Fixed adv = 0;
        // FT_LOAD_NO_SCALE makes the advance come back in plain font units rather than 16.16
        // pixels. Glyph 0 means the face has no 'x', and half an em is used.
        if (gx && FT_Get_Advance(ft, gx, FT_LOAD_NO_SCALE, &adv) == 0) avg_width = static_cast<int>(adv);
        if (avg_width <= 0) avg_width = upem / 2;
    }

    // For 2048 units the defaults are a thickness of 102, an underline at -204 (below the
    // baseline) and a strike-out at 614. The underline thickness must be set first, since the
    // strike-out falls back on it.
    underline_size = post && post->underlineThickness > 0 ? post->underlineThickness : upem / 20;
    underline_pos = post && post->underlinePosition ? post->underlinePosition : -upem / 10;
    strikeout_size = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : underline_size;
    strikeout_pos = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : upem * 3 / 10;

    // Values 1 to 9 are taken as hundreds, so 7 becomes 700. A weight of 0 or above 1000 is
    // ignored in favour of the bold style flag.
    if (os2 && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        weight = os2->usWeightClass < 10 ? os2->usWeightClass * 100 : os2->usWeightClass;
    else
        weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    fixed_pitch = FT_IS_FIXED_WIDTH(ft) || (os2 && os2->panose[0] == 2 && os2->panose[3] == 9);

    // Family class from PANOSE, else from the IBM family class.
    ff_family = FF_DONTCARE;
    // Fixed pitch is tested first, so a monospaced face is FF_MODERN whether or not it has serifs.
    if (fixed_pitch) {
        ff_family = FF_MODERN;
    } else if (os2 && os2->panose[0] == 2 && os2->panose[1] >= 2) {
        // Serif styles 2 to 10 count as roman, 11 and up as swiss. Values 0 and 1 say nothing
        // about serifs and fall through to the IBM class.
        ff_family = os2->panose[1] >= 11 ? FF_SWISS : FF_ROMAN;
    } else if (os2 && os2->panose[0] == 3) {
        ff_family = FF_SCRIPT;
    } else if (os2 && (os2->panose[0] == 4 || os2->panose[0] == 5)) {
        ff_family = FF_DECORATIVE;
    } else if (os2) {
        // The class is the high byte and the subclass the low one: 0x0802 gives 8, FF_SWISS.
        int cls = os2->sFamilyClass >> 8;
        if (cls == 8) ff_family = FF_SWISS;
        else if ((cls >= 1 && cls <= 5) || cls == 7) ff_family = FF_ROMAN;
        else if (cls == 10) ff_family = FF_SCRIPT;
        else if (cls == 9 || cls == 12) ff_family = FF_DECORATIVE;
    }
}

// Fills all three code tables once, so that glyph() is a plain array lookup. Where a face lacks
// the cmap a table wants, the table is copied from another; entry 0 means the code has no glyph.
void Face::build_maps() {
    FT_CharMap unicode = nullptr, symbol = nullptr;
    for (int i = 0; i < ft->num_charmaps; ++i) {
        FT_CharMap cm = ft->charmaps[i];
        if (cm->encoding == FT_ENCODING_UNICODE && !unicode) unicode = cm;
        if (cm->encoding == FT_ENCODING_MS_SYMBOL && !symbol) symbol = cm;
    }
    has_unicode = unicode != nullptr;
    has_symbol = symbol != nullptr;

    auto& ansi = maps_[static_cast<int>(CharMap::Ansi)];
    auto& sym = maps_[static_cast<int>(CharMap::Symbol)];
    auto& sym_uni = maps_[static_cast<int>(CharMap::SymbolToUnicode)];
    if (symbol) {
        FT_Set_Charmap(ft, symbol);
        for (int c = 0; c < 256; ++c) {
            // Code 0x41 is looked up as 0xF041 first and as 0x41 only if that finds nothing.
            FT_UInt g = FT_Get_Char_Index(ft, 0xF000 + c);
            sym[c] = static_cast<uint16_t>(g ? g : FT_Get_Char_Index(ft, c));
        }
    }
    if (unicode) {
        FT_Set_Charmap(ft, unicode);
        for (int c = 0; c < 256; ++c) {
            ansi[c] = static_cast<uint16_t>(FT_Get_Char_Index(ft, cp1252_to_unicode(static_cast<unsigned char>(c))));
            char32_t u = symbol_to_unicode(static_cast<uint8_t>(c));
            sym_uni[c] = static_cast<uint16_t>(u ? FT_Get_Char_Index(ft, u) : 0);
        }
        // Lets a Unicode-only face answer symbol requests too. The copy has to wait until the loop
        // has filled sym_uni.
        if (!symbol) sym = sym_uni;
    } else if (symbol) {
        // With only a symbol cmap, every kind of request gets the font's own symbols.
        ansi = sym_uni = sym;
    } else if (ft->num_charmaps > 0) {
        FT_Set_Charmap(ft, ft->charmaps[0]);
        for (int c = 0; c < 256; ++c) ansi[c] = static_cast<uint16_t>(FT_Get_Char_Index(ft, c));
        sym = sym_uni = ansi;
    }
}

int Face::advance(uint16_t gi) {
    auto it = advances_.find(gi);
    if (it != advances_.end()) return it->second;
    FT_Fixed adv = 0;
    // A failed read is cached as 0 as well, so it is not tried again.
    if (FT_Get_Advance(ft, gi, FT_LOAD_NO_SCALE, &adv)) adv = 0;
    return advances_[gi] = static_cast<int>(adv);
}

const Outline* Face::outline(uint16_t gi) {
    auto it = outlines_.find(gi);
    if (it != outlines_.end()) return it->second.get();
    std::unique_ptr<Outline> o = std::make_unique<Outline>(emboldened(gi, 0));
    // A glyph without an outline, such as a space, is cached as null, so the find above answers
    // for it next time too.
    if (o->empty()) o.reset();
    // The pointer is taken before the move empties o. It stays valid when the map grows, because
    // the map holds only the owning pointer and the Outline itself does not move; it lives as long
    // as the Face.
    const Outline* result = o.get();
    outlines_[gi] = std::move(o);
    return result;
}

Outline Face::emboldened(uint16_t gi, int extra) {
    if (FT_Load_Glyph(ft, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    // This alters the glyph slot in place, widening only horizontally. Each call loads the glyph
    // afresh, so the widening does not carry over to the next one.
    if (extra) FT_Outline_EmboldenXY(&ft->glyph->outline, extra, 0);
    return Outline::from_ft(ft->glyph->outline);
}

const std::vector<CodeKernPair>& Face::kerning(CharMap map) {
    auto& slot = kerning_[static_cast<int>(map)];
    if (slot) return *slot;
    // The slot is filled before the search, so a face without pairs keeps an empty list and its
    // tables are not read again.
    slot = std::make_unique<std::vector<CodeKernPair>>();

    std::vector<uint16_t> glyphs;
    for (int c = 32; c < 256; ++c)
        if (uint16_t g = glyph(static_cast<uint8_t>(c), map)) glyphs.push_back(g);
    // Several codes may share one glyph, so duplicates are removed before the tables are searched.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

    // GDI reads the 'kern' table; GPOS stands in for fonts that only have that.
    std::vector<GlyphKernPair> pairs = kern_table_pairs(load_table(ft, TTAG_kern), glyphs);
    // GPOS is consulted only when 'kern' gives no pair for these glyphs; the two are not merged.
    if (pairs.empty()) pairs = gpos_kern_pairs(load_table(ft, TTAG_GPOS), glyphs);
    if (pairs.empty()) return *slot;

    // The binary search below relies on pairs being sorted in this same order, by left and then
    // right glyph.
    auto less = [](const GlyphKernPair& a, const GlyphKernPair& b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    };
    // Glyph pairs are turned back into code pairs. If two codes share a glyph, each gets its own
    // entry. Walking both codes upwards yields the (first, second) order callers are promised,
    // without a sort, at a cost of at most 224 * 224 = 50176 searches.
    for (int c1 = 32; c1 < 256; ++c1) {
        uint16_t g1 = glyph(static_cast<uint8_t>(c1), map);
        if (!g1) continue;
        for (int c2 = 32; c2 < 256; ++c2) {
            uint16_t g2 = glyph(static_cast<uint8_t>(c2), map);
            if (!g2) continue;
            GlyphKernPair key{g1, g2, 0};
            auto it = std::lower_bound(pairs.begin(), pairs.end(), key, less);
            if (it != pairs.end() && it->left == g1 && it->right == g2)
                slot->push_back({static_cast<uint8_t>(c1), static_cast<uint8_t>(c2), it->value});
        }
    }
    return *slot;
}

}  // namespace vxwin::font
