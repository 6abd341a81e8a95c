// The faces the layer can use: those fontconfig lists and those registered with AddFontResource,
// and the mapping of Windows face names onto them.

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "font_engine.h"
#include "gdi_internal.h"
#include "vxwin/strings.h"

namespace vxwin::font {

namespace {

// One face the catalogue can hand out.
struct Entry {
    std::string path;
    int index = 0;
    // Family and full names: {folded, as the face spells it}; the first family is the main one.
    std::vector<std::pair<std::string, std::string>> families, fulls;
    int weight = 400;
    bool italic = false;
    int width = 100;                   // fontconfig's width; 100 is normal
    std::shared_ptr<Face> face;        // registered faces are opened at registration
    FcPattern* pattern = nullptr;      // fontconfig's own description of an installed face
};

struct Registration {
    std::string path;  // canonical
    int count = 0;     // AddFontResource calls not yet undone
    std::vector<Entry> faces;
};

struct Catalog {
    bool listed = false;
    std::vector<Entry> installed;
    std::vector<Registration> registered;  // in registration order
    std::map<std::pair<std::string, int>, std::shared_ptr<Face>> open;  // shared FreeType faces
    // fontconfig's choice among installed faces alike to a request: {faces, weight, italic}.
    std::map<std::tuple<std::vector<const Entry*>, int, bool>, const Entry*> chosen;
    uint32_t generation = 1;
    void (*hook)() = nullptr;
};

Catalog& catalog() {
    static Catalog* c = new Catalog;  // outlives static destructors that may still draw
    return *c;
}

void list_installed(Catalog& c) {
    c.listed = true;
    if (!FcInit()) return;
    // The full patterns (not FcFontList's chosen properties), so that fontconfig can later rank
    // faces that look alike to us by everything it knows of them.
    std::vector<FcPattern*> fonts;
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* fs = FcConfigGetFonts(nullptr, which);
        for (int i = 0; fs && i < fs->nfont; ++i) {
            FcBool outline = FcFalse;
            if (FcPatternGetBool(fs->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && outline)
                fonts.push_back(fs->fonts[i]);
        }
    }
    for (FcPattern* p : fonts) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
        Entry e;
        e.path = reinterpret_cast<const char*>(file);
        int v = 0;
        if (FcPatternGetInteger(p, FC_INDEX, 0, &v) == FcResultMatch) e.index = v;
        FcChar8* s = nullptr;
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k) {
            std::string name = reinterpret_cast<const char*>(s);
            e.families.emplace_back(fold_name(name), name);
        }
        for (int k = 0; FcPatternGetString(p, FC_FULLNAME, k, &s) == FcResultMatch; ++k) {
            std::string name = reinterpret_cast<const char*>(s);
            e.fulls.emplace_back(fold_name(name), name);
        }
        if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch) e.weight = FcWeightToOpenType(v);
        if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch) e.italic = v != FC_SLANT_ROMAN;
        if (FcPatternGetInteger(p, FC_WIDTH, 0, &v) == FcResultMatch) e.width = v;
        if (e.families.empty()) continue;
        FcPatternReference(p);
        e.pattern = p;
        c.installed.push_back(std::move(e));
    }
    // fontconfig's order depends on its caches; a fixed order keeps the mapping reproducible.
    std::sort(c.installed.begin(), c.installed.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.path, a.index) < std::tie(b.path, b.index); });
    // Each file's face once, as a listing gives it, should the configuration name a folder twice.
    c.installed.erase(std::unique(c.installed.begin(), c.installed.end(),
                                  [](const Entry& a, const Entry& b) {
                                      return std::tie(a.path, a.index) == std::tie(b.path, b.index);
                                  }),
                      c.installed.end());
}

// Windows face names the program uses, and the metric-compatible families that stand in for them.
struct Alias {
    const char* name;
    int kind;  // 0 sans, 1 serif, 2 mono, 3 symbol
};
constexpr Alias kAliases[] = {
    {"arial", 0},           {"helvetica", 0},       {"helv", 0},          {"ms sans serif", 0},
    {"microsoft sans serif", 0}, {"small fonts", 0}, {"system", 0},        {"ms shell dlg", 0},
    {"tahoma", 0},          {"verdana", 0},         {"swiss", 0},         {"arial narrow", 0},
    {"times new roman", 1}, {"times", 1},           {"tms rmn", 1},       {"ms serif", 1},
    {"roman", 1},           {"georgia", 1},         {"courier new", 2},   {"courier", 2},
    {"fixedsys", 2},        {"terminal", 2},        {"lucida console", 2}, {"modern", 2},
    {"symbol", 3},
};
constexpr const char* kKindFamilies[4][3] = {
    {"liberation sans", "arimo", "dejavu sans"},
    {"liberation serif", "tinos", "dejavu serif"},
    {"liberation mono", "cousine", "dejavu sans mono"},
    {"dejavu sans", "liberation sans", "dejavu serif"},
};
constexpr const char* kKindGeneric[4] = {"sans-serif", "serif", "monospace", "sans-serif"};

struct Want {
    int weight = 400;
    bool italic = false;
};

// Best faces of a family: weight and slant nearest to the request, normal width preferred; more
// than one when they are alike in all of these.
std::vector<const Entry*> nearest_styles(const std::vector<const Entry*>& faces, const Want& w) {
    std::vector<const Entry*> best;
    long best_cost = 0;
    for (const Entry* e : faces) {
        long cost = std::labs(e->weight - w.weight) * 4 + (e->italic != w.italic ? 10000 : 0) + std::labs(e->width - 100) * 20;
        // Between two equally distant weights, the heavier for bold requests, the lighter otherwise.
        if (e->weight > w.weight) cost += w.weight >= 600 ? 0 : 1;
        if (best.empty() || cost < best_cost) best = {e}, best_cost = cost;
        else if (cost == best_cost) best.push_back(e);
    }
    return best;
}

// One of faces that answer a request equally well. Installed ones (the same family from two
// packages, or two versions of it) go to the face fontconfig itself would match, so that the
// choice follows fontconfig's ranking (a later revision first) and not where the files lie;
// fontconfig keeps the first of faces it cannot tell apart, and ours come in path order.
// Registered faces keep the newest registration.
const Entry* preferred(Catalog& c, const std::vector<const Entry*>& alike, const std::string& family, const Want& w) {
    if (alike.size() == 1 || !alike.front()->pattern) return alike.front();
    auto key = std::make_tuple(alike, w.weight, w.italic);
    if (auto it = c.chosen.find(key); it != c.chosen.end()) return it->second;

    FcFontSet* set = FcFontSetCreate();
    for (const Entry* e : alike) {
        FcPatternReference(e->pattern);
        FcFontSetAdd(set, e->pattern);
    }
    FcPattern* want = FcPatternCreate();
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(want, FC_WEIGHT, FcWeightFromOpenType(w.weight));
    FcPatternAddInteger(want, FC_SLANT, w.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(want, FC_WIDTH, FC_WIDTH_NORMAL);
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult r;
    FcPattern* m = FcFontSetMatch(nullptr, &set, 1, want, &r);
    const Entry* pick = alike.front();
    FcChar8* file = nullptr;
    int index = 0;
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        for (const Entry* e : alike)
            if (e->path == reinterpret_cast<const char*>(file) && e->index == index) pick = e;
    }
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(want);
    FcFontSetDestroy(set);
    c.chosen.emplace(std::move(key), pick);
    return pick;
}

struct Match {
    const Entry* entry = nullptr;
    std::string name;  // the name that matched, as the face spells it
};

const std::string* spelled_in(const std::vector<std::pair<std::string, std::string>>& names, const std::string& folded) {
    for (auto& [f, spelled] : names)
        if (f == folded) return &spelled;
    return nullptr;
}

// Looks a folded name up: registered faces first (newest registration first), then installed ones;
// a family name picks the best style of the family, a full name its face.
Match find_name(Catalog& c, const std::string& folded, const Want& w) {
    auto search = [&](auto&& each) -> Match {
        std::vector<const Entry*> family, full;
        each([&](const Entry& e) {
            if (spelled_in(e.families, folded)) family.push_back(&e);
            if (spelled_in(e.fulls, folded)) full.push_back(&e);
        });
        if (!family.empty()) {
            const std::string& name = *spelled_in(family.front()->families, folded);
            const Entry* e = preferred(c, nearest_styles(family, w), name, w);
            return {e, *spelled_in(e->families, folded)};
        }
        if (!full.empty()) {
            const Entry* e = preferred(c, full, full.front()->families.front().second, w);
            return {e, *spelled_in(e->fulls, folded)};
        }
        return {};
    };
    Match m = search([&](auto&& f) {
        for (auto r = c.registered.rbegin(); r != c.registered.rend(); ++r)
            for (const Entry& e : r->faces) f(e);
    });
    if (m.entry) return m;
    return search([&](auto&& f) {
        for (const Entry& e : c.installed) f(e);
    });
}

// The installed family fontconfig substitutes for a generic name, or "".
std::string fontconfig_family(const char* generic) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
    if (!p) return {};
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    std::string fam;
    FcChar8* s = nullptr;
    if (m && FcPatternGetString(m, FC_FAMILY, 0, &s) == FcResultMatch) fam = reinterpret_cast<const char*>(s);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return fam;
}

std::shared_ptr<Face> open_face(Catalog& c, const Entry& e) {
    if (e.face) return e.face;
    auto key = std::make_pair(e.path, e.index);
    auto it = c.open.find(key);
    if (it != c.open.end()) return it->second;
    auto f = Face::open(e.path, e.index);
    if (f) c.open[key] = f;
    return f;
}

bool strip_suffix(std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() <= n || s.compare(s.size() - n, n, suffix) != 0) return false;
    s.resize(s.size() - n);
    return true;
}

}  // namespace

std::unique_lock<std::recursive_mutex> engine_lock() { return std::unique_lock(gdi::gdi_mutex()); }

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

uint32_t catalog_generation() { return catalog().generation; }

std::vector<std::string> family_names() {
    auto lock = engine_lock();
    Catalog& c = catalog();
    if (!c.listed) list_installed(c);
    std::map<std::string, std::string> by_fold;
    auto add = [&](const Entry& e) {
        if (!e.families.empty()) by_fold.emplace(e.families.front().first, e.families.front().second);
    };
    for (const Entry& e : c.installed) add(e);
    for (const Registration& r : c.registered)
        for (const Entry& e : r.faces) add(e);
    // The Windows names that resolve to some face, as a person types them.
    for (const char* n : {"Arial", "Courier New", "System", "Times New Roman"}) by_fold.emplace(fold_name(n), n);
    std::vector<std::string> out;
    for (auto& [fold, name] : by_fold) out.push_back(name);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return fold_name(a) < fold_name(b); });
    return out;
}

void set_font_change_hook(void (*hook)()) {
    auto lock = engine_lock();
    catalog().hook = hook;
}

Resolved resolve(const LOGFONTA& lf) {
    Catalog& c = catalog();
    if (!c.listed) list_installed(c);

    Want want;
    want.weight = lf.lfWeight <= 0 ? 400 : std::min<LONG>(lf.lfWeight, 1000);
    want.italic = lf.lfItalic != 0;
    std::string face_name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    std::string folded = fold_name(cp1252_to_utf8(face_name));

    Match m;
    int kind = -1;  // the alias kind that served the request, if any
    if (!folded.empty()) m = find_name(c, folded, want);
    if (!m.entry && !folded.empty()) {
        // "Arial Bold" and the like: the alias of the base name, in that style.
        Want styled = want;
        std::string base = folded;
        for (bool more = true; more;) {
            more = false;
            for (const char* word : {" italic", " oblique", " bold", " regular"}) {
                if (strip_suffix(base, word)) {
                    if (word[1] == 'b') styled.weight = std::max(styled.weight, 700);
                    if (word[1] == 'i' || word[1] == 'o') styled.italic = true;
                    more = true;
                }
            }
        }
        for (const Alias& a : kAliases)
            if (base == a.name) kind = a.kind;
        if (kind >= 0) {
            want = styled;
            for (const char* fam : kKindFamilies[kind])
                if ((m = find_name(c, fam, want)).entry) break;
        }
    }
    if (!m.entry) {
        // Unknown: by the character set, pitch and family asked for; a known name whose stand-ins
        // are missing keeps its kind.
        int pitch = lf.lfPitchAndFamily & 3, fam = lf.lfPitchAndFamily & 0xF0;
        if (kind < 0)
            kind = lf.lfCharSet == SYMBOL_CHARSET ? 3 : (pitch == FIXED_PITCH || fam == FF_MODERN) ? 2 : fam == FF_ROMAN ? 1 : 0;
        for (const char* f : kKindFamilies[kind])
            if ((m = find_name(c, f, want)).entry) break;
        if (!m.entry) {
            std::string generic = fold_name(fontconfig_family(kKindGeneric[kind]));
            if (!generic.empty()) m = find_name(c, generic, want);
        }
        if (!m.entry && !c.installed.empty()) m = {&c.installed.front(), c.installed.front().families.front().second};
    }

    Resolved r;
    if (!m.entry) return r;
    r.face = open_face(c, *m.entry);
    if (!r.face) return r;
    r.face_name = m.name;
    Face& f = *r.face;
    if (!f.has_unicode && f.has_symbol)
        r.map = CharMap::Symbol;
    else if (lf.lfCharSet == SYMBOL_CHARSET || kind == 3)
        r.map = f.has_symbol ? CharMap::Symbol : CharMap::SymbolToUnicode;
    r.synth_bold = want.weight >= 600 && f.weight < 600;
    r.synth_italic = want.italic && !f.italic;
    return r;
}

int register_font_file(const std::string& native_path) {
    std::error_code ec;
    std::string path = std::filesystem::weakly_canonical(native_path, ec).string();
    if (ec || path.empty()) path = native_path;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;

    Catalog& c = catalog();
    for (Registration& r : c.registered) {
        if (r.path == path) {
            ++r.count;
            return static_cast<int>(r.faces.size());
        }
    }
    Registration reg;
    reg.path = path;
    reg.count = 1;
    int n = 1;
    for (int i = 0; i < n && i < 64; ++i) {
        auto face = Face::open(path, i);
        if (!face) {
            if (i == 0) return 0;
            continue;
        }
        n = face->num_faces;
        Entry e;
        e.path = path;
        e.index = i;
        e.families = face->family_names;
        e.fulls = face->full_names;
        // A name table without a family still gives the face a family to be found and handed
        // out by: its full name, else the file's name.
        if (e.families.empty()) {
            const std::string name =
                e.fulls.empty() ? std::filesystem::path(path).stem().string() : e.fulls.front().second;
            e.families.emplace_back(fold_name(name), name);
        }
        e.weight = face->weight;
        e.italic = face->italic;
        e.face = std::move(face);
        reg.faces.push_back(std::move(e));
    }
    if (reg.faces.empty()) return 0;
    int added = static_cast<int>(reg.faces.size());
    c.registered.push_back(std::move(reg));
    ++c.generation;
    if (c.hook) c.hook();
    return added;
}

bool unregister_font_file(const std::string& native_path) {
    std::error_code ec;
    std::string path = std::filesystem::weakly_canonical(native_path, ec).string();
    if (ec || path.empty()) path = native_path;
    Catalog& c = catalog();
    for (auto it = c.registered.begin(); it != c.registered.end(); ++it) {
        if (it->path != path) continue;
        if (--it->count == 0) {
            c.registered.erase(it);
            ++c.generation;
            if (c.hook) c.hook();
        }
        return true;
    }
    return false;
}

}  // namespace vxwin::font
