// The converter's entry points, its set-up steps, the glyph-name table and the VFN reader.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "cnvint.h"
#include "vxk/charmaps.h"
#include "vxk/vfnfile.h"

namespace cnv {

// Turns a VFN font file into the global font and glyph state that the TrueType writer takes up.
// cnv_convert has cnv_readfont load the whole file, read_records walk its tagged records into
// g_font and a ReadState, and cnv_readoutlines fill g_glyphs when the outline record arrives; then
// it calls the writer and frees the glyphs. Glyph names live in a hash table whose ids fill
// g_nameids, so set-up through DllMain or cnv_init must come before a conversion that is to have
// named glyphs. This state is global and has no lock, so calls must not overlap.
CNV_FONT g_font;
CNV_GLYPH g_glyphs[kSlots];
uint32_t g_nameids[224];
HMODULE g_module = nullptr;

namespace {
constexpr vxk_charmaps::CodeTable kAtari = vxk_charmaps::make_atari();
}
// Built from constant expressions, so it is complete before any constructor or entry point runs.
const uint16_t kBuiltinMap[256] = {
#define R16(b) kAtari.v[b], kAtari.v[b + 1], kAtari.v[b + 2], kAtari.v[b + 3], kAtari.v[b + 4], kAtari.v[b + 5], \
               kAtari.v[b + 6], kAtari.v[b + 7], kAtari.v[b + 8], kAtari.v[b + 9], kAtari.v[b + 10],         \
               kAtari.v[b + 11], kAtari.v[b + 12], kAtari.v[b + 13], kAtari.v[b + 14], kAtari.v[b + 15]
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
};

// ---- glyph names ----

namespace {

constexpr int kBuckets = 211;

// An entry's index in its chain is part of the id handed out, so a single entry must not be moved
// or erased while ids are in use.
struct NameEntry {
    int32_t kind = 0;
    int32_t refs = 0;
    std::unique_ptr<char[]> text;  // null: a free entry
};

std::vector<NameEntry> g_chains[kBuckets + 1];  // by bucket 1..211

}  // namespace

// Sums at most the first four bytes, as unsigned values so that the result does not depend on the
// signedness of char. The bucket starts at 1: "ab" gives 195 % 211 + 1 = 196.
int cnv_namehash(const char* name)
{
    uint32_t sum = 0;
    for (int i = 0; i < 4 && name[i]; ++i)
        sum += static_cast<uint8_t>(name[i]);
    return static_cast<int>(sum % kBuckets) + 1;
}

// An id holds the bucket in its low byte and the position in the chain above it. Since buckets
// start at 1, a real id is not 0, which leaves 0 to mean "not found". ".notdef" sums to 383, so as
// the first of its chain it has id 173.
uint32_t cnv_namefind(const char* name)
{
    if (!name)
        return 0;
    const int b = cnv_namehash(name);
    const auto& chain = g_chains[b];
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i].text && std::strcmp(chain[i].text.get(), name) == 0)
            return static_cast<uint32_t>(b) + 256u * static_cast<uint32_t>(i);
    return 0;
}

// Adding a name twice returns the same id and raises its count. 0 means a null name or no memory.
uint32_t cnv_nameadd(const char* name)
{
    if (!name)
        return 0;
    const uint32_t found = cnv_namefind(name);
    const int b = cnv_namehash(name);
    if (found) {
        ++g_chains[b][found >> 8].refs;
        return found;
    }
    auto& chain = g_chains[b];
    const size_t len = std::strlen(name) + 1;
    // The text is allocated before the chain grows, so a failure here leaves the table as it was.
    std::unique_ptr<char[]> text(new (std::nothrow) char[len]);
    if (!text)
        return 0;
    std::memcpy(text.get(), name, len);
    size_t at = chain.size();
    for (size_t i = chain.size(); i-- > 0;)
        if (!chain[i].text) {
            at = i;
            break;
        }
    try {
        if (at == chain.size())
            chain.emplace_back();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    chain[at] = NameEntry{0, 1, std::move(text)};
    return static_cast<uint32_t>(b) + 256u * static_cast<uint32_t>(at);
}

// Null for an id that names nothing: 0 and low bytes above 211 fail the bucket test, and after
// cnv_namefree the chains are empty, so ids kept from before fail the position test.
const char* cnv_nametext(uint32_t id)
{
    const uint32_t b = id & 0xFF, pos = id >> 8;
    if (b < 1 || b > kBuckets || pos >= g_chains[b].size())
        return nullptr;
    return g_chains[b][pos].text.get();
}

void cnv_namefree()
{
    for (auto& chain : g_chains) {
        chain.clear();
        chain.shrink_to_fit();
    }
}

void cnv_nameinit()
{
    cnv_namefree();
    cnv_nameadd(".notdef");
}

// The resource is a run of zero-terminated names, the first for code 32. An empty name keeps its
// place with id 0, so that later names stay with their codes. A resource with fewer than 224 names
// leaves the remaining ids 0.
int32_t cnv_loadnames()
{
    std::memset(g_nameids, 0, sizeof g_nameids);
    HRSRC res = FindResourceA(g_module, "VELMORANAMES", RT_RCDATA);
    HGLOBAL data = res ? LoadResource(g_module, res) : nullptr;
    const char* p = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    if (!p)
        return 0;
    const DWORD size = SizeofResource(g_module, res);
    DWORD at = 0;
    for (int i = 0; i < 224 && at < size; ++i) {
        // The search is bounded by the resource's size; a last name without its terminator is
        // dropped.
        const void* nul = std::memchr(p + at, 0, size - at);
        if (!nul)
            break;
        const std::string name(p + at, static_cast<const char*>(nul));
        at += static_cast<DWORD>(name.size()) + 1;
        g_nameids[i] = name.empty() ? 0 : cnv_nameadd(name.c_str());
    }
    return 1;
}

// ---- set-up steps ----

namespace {

struct Step {
    int32_t (*run)();
    void (*undo)();
};
// The order matters: cnv_nameinit empties the table, so it has to run before cnv_loadnames adds to
// it. Names need no undo of their own, as the first step's undo frees the whole table.
const Step kSteps[] = {
    {[]() -> int32_t { cnv_nameinit(); return 1; }, cnv_namefree},
    {cnv_loadnames, nullptr},
};
int g_stepsrun = 0;

}  // namespace

// Undoes an earlier set-up first, so that it can be called again with another module. If a step
// fails, those before it stay counted in g_stepsrun and the next cnv_undo takes them back.
int32_t cnv_setup(HMODULE module)
{
    cnv_undo();
    g_module = module;
    for (const Step& s : kSteps) {
        if (!s.run())
            return 0;
        ++g_stepsrun;
    }
    return 1;
}

// Runs backwards from the last step that succeeded; a second call finds the count at 0 and does
// nothing.
void cnv_undo()
{
    while (g_stepsrun > 0) {
        const Step& s = kSteps[--g_stepsrun];
        if (s.undo)
            s.undo();
    }
}

// ---- the VFN reader ----

namespace {

using vxk_charmaps::atari_to_ansi;

// The file's bytes; every read is checked against them.
class Source {
public:
    // Keeps a reference, so the vector must outlive the Source.
    explicit Source(const std::vector<uint8_t>& b) : b_(b) {}
    size_t size() const { return b_.size(); }
    // Subtracts rather than adds, so a huge n taken from the file cannot wrap round and pass.
    bool has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // Numbers are stored high byte first. The readers here do no check themselves: call has() for
    // the range before them.
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(b_[at] << 8 | b_[at + 1]); }
    int16_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const { return uint32_t{u16(at)} << 16 | u16(at + 2); }
    const uint8_t* p(size_t at) const { return b_.data() + at; }

private:
    const std::vector<uint8_t>& b_;
};

// Scales 0..255 to zone units, rounded to nearest: with 16384 units, 3 gives (49152 + 127) / 255 =
// 193.
int32_t round_div255(uint64_t v) { return static_cast<int32_t>((v * vfn::kZoneUnits + 127) / 255); }

// The length comes from the file and may exceed the text field, so the copy also stops at the
// field's size and at a zero byte.
std::string ansi_text(const uint8_t* p, uint16_t len)
{
    std::string s;
    for (uint16_t i = 0; i < len && i < vfn::kNameText && p[i]; ++i)
        s += static_cast<char>(atari_to_ansi.v[p[i]]);
    return s;
}

// Replaces what a PostScript name cannot hold, one underscore per character: "Caf\xE9 (Bold)/x"
// becomes "Caf___Bold__x".
std::string ps_name(const std::string& name)
{
    std::string s = name;
    for (char& c : s) {
        const uint8_t u = static_cast<uint8_t>(c);
        if (u <= 32 || u > 127 || std::strchr("()<>[]{}%/", c))
            c = '_';
    }
    return s;
}

// What the records have given so far. count0 comes from the font head and count5 from the offsets
// record; the two must be equal before outlines are read.
struct ReadState {
    bool head = false, metrics = false, offsets = false, outlines = false;
    int32_t count0 = 0, count5 = 0;
    int32_t baseline = 0;
    std::vector<int32_t> offs;
    std::vector<uint8_t> zones;  // 16 bytes per entry
    int32_t nzones = 0;
};

// The glyph at offset o of the outline data [data, data + len).
int32_t read_glyph(const Source& s, size_t data, uint32_t len, int32_t o, int32_t baseline, CNV_GLYPH& g)
{
    // The caller passes no negative offset, so the cast keeps the value.
    if (static_cast<uint32_t>(o) >= len)
        return CNV_EFORMAT;
    size_t at = data + static_cast<uint32_t>(o);
    const size_t end = data + len;
    for (;;) {
        if (at + 2 > end)
            return CNV_EFORMAT;  // the glyph runs past the outline data
        const uint16_t op = s.u16(at);
        // A curve carries three points, a move or line one. Any other word ends the glyph.
        const size_t n = op == vfn::kCurve ? 12 : op <= vfn::kLine ? 4 : 0;
        if (n == 0)
            return 0;
        if (at + 2 + n > end)
            return CNV_EFORMAT;
        int32_t v[6];
        for (size_t i = 0; i < n / 2; ++i)
            v[i] = s.s16(at + 2 + 2 * i);
        CNV_ELEM e{};
        e.kind = op;
        if (op == vfn::kCurve) {
            // Stored y grows downwards from the top, TrueType y upwards from the baseline: with
            // baseline 14000, a stored 13000 becomes 1000.
            e.x1 = v[0], e.y1 = baseline - v[1], e.x2 = v[2], e.y2 = baseline - v[3];
            e.x = v[4], e.y = baseline - v[5];
        } else {
            e.x = v[0], e.y = baseline - v[1];
        }
        g.elems.push_back(e);
        at += 2 + n;
    }
}

// A square frame 100 units thick. The inner square runs the opposite way round from the outer one,
// which makes it a hole when filled.
void notdef_glyph(CNV_GLYPH& g)
{
    g = CNV_GLYPH{};
    g.nameid = 0;
    g.shift = -10;
    g.advance = 5020;
    const int32_t outer[][2] = {{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}, {0, 0}};
    const int32_t inner[][2] = {{100, 100}, {100, 4900}, {4900, 4900}, {4900, 100}, {100, 100}};
    for (const auto* c : {outer, inner})
        for (int i = 0; i < 5; ++i)
            g.elems.push_back(CNV_ELEM{i == 0 ? 0 : 1, c[i][0], c[i][1], 0, 0, 0, 0});
}

// Slot 0 is the .notdef box, so the file's glyph j goes to slot j + 1. On an error the slots stay
// partly filled and cnv_readfont clears them.
int32_t cnv_readoutlines(const Source& s, size_t data, uint32_t len, const ReadState& st)
{
    cnv_freeglyphs();
    notdef_glyph(g_glyphs[0]);
    for (int32_t j = 0; j < st.count5; ++j) {
        CNV_GLYPH& g = g_glyphs[j + 1];
        g.nameid = g_nameids[j];
        // With first code 32 and at most 224 glyphs the code ends at 255; the mask keeps the index
        // inside the map.
        g.unicode = g_font.map[(g_font.firstcode + j) & 0xFF];
        // A negative offset marks a glyph without outlines, such as a space; it still gets its
        // width from the zones below.
        if (st.offs[j] >= 0) {
            const int32_t r = read_glyph(s, data, len, st.offs[j], st.baseline, g);
            if (r < 0)
                return r;
        }
        // An entry holds the left edges, then the right edges, one pair per zone. The outermost of
        // each decide the width.
        const uint8_t* z = st.zones.data() + size_t(j) * vfn::kZoneEntry;
        uint8_t left = 255, right = 0;
        for (uint32_t k = 0; k < vfn::kZoneEdges; ++k) {
            left = std::min(left, z[k]);
            right = std::max(right, z[vfn::kZoneEdges + k]);
        }
        const int32_t L = round_div255(left), R = round_div255(right);
        // Moves the leftmost edge to x = 0. Edges 8 and 120 scale to 514 and 7710, so the shift is
        // -514 and the advance 7196 plus the spacing.
        g.shift = -std::min(L, R);
        g.advance = std::abs(R - L) + g_font.spacing;
        g.elems.shrink_to_fit();
    }
    return 0;
}

// Each case checks the size of its record before reading it, then sets at to the next tag. Record
// lengths are not stored in one common place, so an unknown tag cannot be skipped and is refused.
int32_t read_records(const Source& s)
{
    ReadState st;
    size_t at = vfn::kHeadSize;
    bool end = false;
    while (!end && at < s.size()) {
        if (!s.has(at, 2))
            return CNV_EFORMAT;
        const int16_t tag = s.s16(at);
        const size_t r = at + 2;  // the record's body
        auto need = [&](size_t n) { return s.has(r, n); };
        switch (tag) {
        case vfn::kEnd: end = true; break;
        case vfn::kFiller:
            at = r;
            if (at == s.size())
                end = true;
            break;
        case vfn::kFontHead: {
            if (!need(vfn::kFontHeadSize))
                return CNV_EFORMAT;
            st.count0 = s.u16(r);
            if (st.count0 > vfn::kGlyphs)
                return CNV_EFORMAT;
            g_font.nglyphs = st.count0;
            g_font.firstcode = s.u16(r + 2);
            // The glyph names and the range of the code map both count from this first code.
            if (g_font.firstcode != vfn::kFirstCode)
                return CNV_EFIRST;
            g_font.spacing = round_div255(s.u16(r + 4));
            g_font.direction = 1;
            st.head = true;
            at = r + vfn::kFontHeadSize;
            break;
        }
        case vfn::kNames: {
            if (!need(vfn::kNamesSize))
                return CNV_EFORMAT;
            g_font.fontname = ansi_text(s.p(r + 2), s.u16(r));
            g_font.family = g_font.fullname = g_font.fontname;
            g_font.psname = ps_name(g_font.fontname);
            const size_t slot1 = r + 2 + vfn::kNameText;
            g_font.notice = ansi_text(s.p(slot1 + 2), s.u16(slot1));
            g_font.style = "Regular";
            g_font.embedding = 2;
            g_font.panose_family = 1;
            at = r + vfn::kNamesSize;
            break;
        }
        case vfn::kBitmap: {
            // The first need() has to pass before the sizes are read for the second. The bitmap
            // itself is skipped.
            if (!need(6) || !need(6 + size_t{s.u16(r + 4)} * (s.u16(r + 2) / 8u)))
                return CNV_EFORMAT;
            at = r + 6 + size_t{s.u16(r + 4)} * (s.u16(r + 2) / 8u);
            break;
        }
        case vfn::kMetrics: {
            size_t n = 2 * vfn::kMetricCount;
            if (!need(n))
                return CNV_EFORMAT;
            auto metric = [&](int i) { return int32_t{s.u16(r + 2 * size_t(i))}; };
            g_font.upem = metric(vfn::kUnitsPerEm);
            // TrueType allows 16..16384 units per em; a font outside that cannot be made.
            if (g_font.upem < 16 || g_font.upem > 16384)
                return CNV_EFORMAT;
            st.baseline = metric(vfn::kBaseline);
            // Lines are measured downwards, so a descender line below the baseline gives a
            // negative value: 14000 - 18000 = -4000.
            g_font.ascender = st.baseline - metric(vfn::kAscLine);
            g_font.descender = st.baseline - metric(vfn::kDescLine);
            // Two counted lists of 8-byte entries follow; they are only stepped over, each count
            // being checked before use.
            for (int list = 0; list < 2; ++list) {
                if (!need(n + 2) || !need(n + 2 + 8 * size_t{s.u16(r + n)}))
                    return CNV_EFORMAT;
                n += 2 + 8 * size_t{s.u16(r + n)};
            }
            st.metrics = true;
            at = r + n;
            break;
        }
        case vfn::kZones: {
            if (!need(2) || !need(2 + vfn::kZoneEntry * size_t{s.u16(r)}))
                return CNV_EFORMAT;
            st.nzones = s.u16(r);
            st.zones.assign(s.p(r + 2), s.p(r + 2) + vfn::kZoneEntry * size_t(st.nzones));
            at = r + 2 + vfn::kZoneEntry * size_t(st.nzones);
            break;
        }
        case vfn::kOffsets: {
            if (!need(6))
                return CNV_EFORMAT;
            // A non-zero first value means the offsets are enciphered, so they are not read.
            if (s.u32(r) != 0)
                return CNV_EKEY;
            st.count5 = s.u16(r + 4);
            if (st.count5 > vfn::kGlyphs || !need(6 + 4 * size_t(st.count5)))
                return CNV_EFORMAT;
            st.offs.resize(size_t(st.count5));
            for (int32_t j = 0; j < st.count5; ++j)
                st.offs[j] = static_cast<int32_t>(s.u32(r + 6 + 4 * size_t(j)));
            st.offsets = true;
            at = r + 6 + 4 * size_t(st.count5);
            break;
        }
        case vfn::kOutlines: {
            if (!need(6) || !need(6 + size_t{s.u32(r + 2)}))
                return CNV_EFORMAT;
            const uint32_t len = s.u32(r + 2);
            // The glyphs need their count, metrics, zones and offsets, which must agree.
            if (!st.head || !st.metrics || !st.offsets || st.count0 != st.count5 || st.nzones < st.count5)
                return CNV_EFORMAT;
            const int32_t rr = cnv_readoutlines(s, r + 6, len, st);
            if (rr < 0)
                return rr;
            st.outlines = true;
            at = r + 6 + len;
            break;
        }
        case vfn::kUnused7:
        case vfn::kUnused9: {
            if (!need(2) || !need(2 + 2 * size_t{s.u16(r)}))
                return CNV_EFORMAT;
            at = r + 2 + 2 * size_t{s.u16(r)};
            break;
        }
        case vfn::kPairs: {
            size_t n = 0;
            // Three counted parts: the first has two bytes per entry, the others one.
            for (int part = 0; part < 3; ++part) {
                if (!need(n + 2))
                    return CNV_EFORMAT;
                const size_t len = size_t{s.u16(r + n)} * (part == 0 ? 2 : 1);
                if (!need(n + 2 + len))
                    return CNV_EFORMAT;
                n += 2 + len;
            }
            at = r + n;
            break;
        }
        default: return CNV_EFORMAT;
        }
    }
    // A file without outlines has nothing to convert.
    return st.outlines ? 0 : CNV_EFORMAT;
}

}  // namespace

void cnv_freeglyphs()
{
    // Assigning an empty glyph also releases its element storage.
    for (CNV_GLYPH& g : g_glyphs)
        g = CNV_GLYPH{};
}

// On success the glyphs stay in g_glyphs for the writer, and the caller frees them. Running out of
// memory while parsing is thrown on to the caller.
int32_t cnv_readfont(const char* source, const uint16_t* map)
{
    g_font = CNV_FONT{};
    // Only the address is kept, so the caller's map must stay valid until the font is written.
    g_font.map = map ? map : kBuiltinMap;
    HANDLE h = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return CNV_EOPEN;
    const DWORD size = GetFileSize(h, nullptr);
    std::vector<uint8_t> buf;
    try {
        buf.resize(size);
    } catch (const std::bad_alloc&) {
        CloseHandle(h);
        return CNV_EMEMORY;
    }
    DWORD got = 0;
    // An empty file skips the read and is then refused as too short for the magic.
    const BOOL ok = size == 0 || ReadFile(h, buf.data(), size, &got, nullptr);
    CloseHandle(h);
    if (!ok || got != size)
        return CNV_EREAD;
    if (size < vfn::kMagicLen || std::memcmp(buf.data(), vfn::kMagic, vfn::kMagicLen) != 0)
        return CNV_EMAGIC;
    const int32_t r = read_records(Source(buf));
    if (r < 0)
        cnv_freeglyphs();
    return r;
}

}  // namespace cnv

// ---- exports ----

CNV_EXPORT int32_t cnv_version() { return CNV_VERSION; }

CNV_EXPORT int32_t cnv_init(int32_t flag)
{
    if (!flag) {
        cnv::cnv_undo();
        return 1;
    }
    // A null module makes the resource lookup use the calling program's own executable.
    return cnv::cnv_setup(nullptr);
}

CNV_EXPORT int32_t cnv_convert(const CNV_PARAM* param)
{
    // Paths that do not end inside their fields name no file.
    if (!param || !std::memchr(param->source, 0, sizeof param->source) || !std::memchr(param->target, 0, sizeof param->target))
        return CNV_EOPEN;
    // No memory exception may leave through the C interface, so it becomes a status here, with the
    // glyphs freed on this path too.
    try {
        int32_t r = cnv::cnv_readfont(param->source, param->map);
        if (r >= 0)
            r = cnv::cnv_writettf(param->target, cnv::g_font.map);
        cnv::cnv_freeglyphs();
        return r;
    } catch (const std::bad_alloc&) {
        cnv::cnv_freeglyphs();
        return CNV_EMEMORY;
    }
}

// The library's own set-up: names and weight names from its own resources.
CNV_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Returning FALSE makes the load of the library fail when its names are missing.
    if (reason == DLL_PROCESS_ATTACH)
        return cnv::cnv_setup(instance) ? TRUE : FALSE;
    if (reason == DLL_PROCESS_DETACH)
        cnv::cnv_undo();
    return TRUE;
}
