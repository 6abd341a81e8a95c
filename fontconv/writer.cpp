// The TrueType file made from the glyph table and the font-wide values the reader left.

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "cnvint.h"
#include "vxk/charmaps.h"

namespace cnv {

namespace {

// Appends numbers high byte first, as TrueType stores them. Upper bits beyond the field are
// dropped, so a negative value cast to uint32_t comes out in two's complement: -31 as a u16 is
// 0xFFE1.
class Bytes {
public:
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v >> 8), u8(v); }
    void u32(uint32_t v) { u16(v >> 16), u16(v); }
    void str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

// Adds big-endian words modulo 2^32, filling a short last word with zeros. The five bytes 1 2 3 4
// 5 give 0x01020304 + 0x05000000 = 0x06020304.
uint32_t checksum(const std::vector<uint8_t>& b, size_t at, size_t len)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < len; i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4; ++k)
            w = w << 8 | (i + k < len ? b[at + i + k] : 0);
        sum += w;
    }
    return sum;
}

constexpr uint32_t tag4(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// Ascending by tag, as the directory needs for binary search. The tables themselves are laid down
// in another order.
constexpr const char* kDirectory[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                      "hmtx", "kern", "loca", "maxp", "name", "post", "prep"};
constexpr int kTables = 14;

struct Entry {
    uint32_t sum = 0, offset = 0, length = 0;
};

// Code page 1252 as it was before the euro sign: the Macintosh subtable's byte meanings.
constexpr vxk_charmaps::CodeTable kAnsi = vxk_charmaps::make_ansi();

// Unicode values of the standard Macintosh glyphs 0..257 that a post table may name by index.
struct StdGlyphs {
    uint16_t v[258];
};
constexpr StdGlyphs make_std()
{
    StdGlyphs s{};
    // Marks every index without a character; 0 to 2 and 226 to 257 keep this mark.
    for (auto& v : s.v)
        v = 0xFFFE;
    // Printable ASCII starts at index 3, so 'A' is 0x41 - 0x20 + 3 = 36.
    for (int c = 0x20; c <= 0x7E; ++c)
        s.v[c - 0x20 + 3] = uint16_t(c);
    const uint16_t roman[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
        0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
        0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
        0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
        0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
        0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
        0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2215, 0x00A4, 0x2039, 0x203A, 0xF001, 0xF002, 0x2021, 0x00B7,
        0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
        0xF000, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02D6, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
        0x02DB, 0x02C7};
    for (int i = 0; i < 128; ++i)
        s.v[98 + i] = roman[i];
    return s;
}
constexpr StdGlyphs kStd = make_std();

// Returns the lowest index holding u, or -1 if the glyph needs a name of its own. The search stops
// at 225, the last index make_std fills.
int std_index(uint16_t u)
{
    for (int k = 3; k <= 225; ++k)
        if (kStd.v[k] == u)
            return k;
    return -1;
}

void post_table(Bytes& t)
{
    t.u32(0x00020000);
    t.u32(uint32_t(g_font.italic_angle));
    t.zeros(2 + 2 + 4 + 16);  // underline position and thickness, fixed pitch, memory fields
    t.u16(kSlots);
    Bytes names;
    int extra = 0;
    for (const CNV_GLYPH& g : g_glyphs) {
        // An unencoded slot takes index 0 and stores no name.
        const int k = g.unicode == 0xFFFE ? 0 : std_index(g.unicode);
        if (k >= 0) {
            t.u16(uint32_t(k));
            continue;
        }
        // Indices from 258 on refer to the stored names by position, so each new index must go
        // with exactly one string added to names, even an empty one.
        t.u16(uint32_t(258 + extra++));
        const char* name = cnv_nametext(g.nameid);
        // The length in front of each name is a single byte, so 255 is the longest that fits.
        const std::string s = name ? std::string(name).substr(0, 255) : std::string();
        names.u8(uint32_t(s.size()));
        names.str(s);
    }
    t.b.insert(t.b.end(), names.b.begin(), names.b.end());
}

void name_table(Bytes& t)
{
    const std::string s[8] = {g_font.notice, g_font.family, g_font.style, "DTP-" + g_font.fullname, g_font.fullname,
                              "Version 1.00", g_font.psname, "Created by VFNConv"};
    // Sixteen records of 12 bytes follow the 6-byte header, so the strings start at 198.
    t.u16(0), t.u16(16), t.u16(6 + 16 * 12);
    uint32_t off = 0;
    for (int platform = 0; platform < 2; ++platform)
        for (int id = 0; id < 8; ++id) {
            // The Windows records store two bytes per character: "Version 1.00" takes 12 bytes for
            // Macintosh and 24 for Windows. Offsets are counted in the order the second loop
            // writes the strings, so both loops must keep the same order.
            const uint32_t len = uint32_t(s[id].size()) * (platform ? 2 : 1);
            t.u16(platform ? 3 : 1), t.u16(platform ? 1 : 0), t.u16(platform ? 0x0409 : 0), t.u16(uint32_t(id));
            t.u16(len), t.u16(off);
            off += len;
        }
    for (int platform = 0; platform < 2; ++platform)
        for (const std::string& str : s)
            for (char c : str) {
                if (platform)
                    t.u8(0);
                t.u8(uint8_t(c));
            }
}

void cmap_table(Bytes& t)
{
    uint16_t values[224];
    for (int j = 0; j < 224; ++j)
        values[j] = g_glyphs[j + 1].unicode;
    const std::vector<uint8_t> f4 = cnv_cmap4(values, 224);
    // The header and two 8-byte records take 20 bytes, where the byte subtable starts. That one is
    // 262 bytes long, which puts the format 4 subtable at 282.
    t.u16(0), t.u16(2);
    t.u16(1), t.u16(0), t.u32(20);
    t.u16(3), t.u16(1), t.u32(282);
    t.u16(0), t.u16(262), t.u16(0);
    for (int b = 0; b < 256; ++b) {
        uint32_t gid = 0;
        // The first match wins, so a value given twice goes to its lower glyph here as in
        // cnv_cmap4. Glyph numbers reach 224 at most and fit the byte.
        for (int j = 0; j < 224; ++j)
            if (values[j] != 0xFFFE && values[j] == kAnsi.v[b]) {
                gid = uint32_t(j + 1);
                break;
            }
        t.u8(gid);
    }
    t.b.insert(t.b.end(), f4.begin(), f4.end());
}

// A program defining functions 0 to 4, each of which only pushes and pops.
std::vector<uint8_t> fpgm_program()
{
    // Each FDEF takes its number from the stack, so the first body becomes function 0.
    std::vector<uint8_t> p = {0xB4, 4, 3, 2, 1, 0};  // PUSHB[5]: the function numbers, 0 on top
    for (int f = 0; f < 5; ++f) {
        p.push_back(0x2C);  // FDEF
        for (int k = 0; k < (f < 4 ? 6 : 4); ++k)
            p.insert(p.end(), {0xB0, 0x00, 0x21});  // PUSHB[1] 0, POP
        if (f == 4)
            p.insert(p.end(), {0xB8, 0x00, 0x00, 0x21});  // PUSHW[1] 0, POP
        p.push_back(0x2D);  // ENDF
    }
    return p;
}

}  // namespace

// Compares the style, ignoring case, with the module's string resources 1000 to 1019, whose order
// must match kWeights. The first match decides, and a style that matches none gets 400.
int32_t cnv_weight(const std::string& style)
{
    static const int32_t kWeights[20] = {100, 100, 100, 200, 200, 300, 400, 400, 400, 500,
                                         600, 600, 700, 800, 800, 800, 900, 900, 900, 900};
    for (int i = 0; i < 20; ++i) {
        char buf[16];
        if (LoadStringA(g_module, UINT(1000 + i), buf, sizeof buf) > 0 && strcasecmp(buf, style.c_str()) == 0)
            return kWeights[i];
    }
    return 400;
}

// Builds a format 4 subtable in which values[j] leads to glyph j + 1. The values are sorted,
// stripped of duplicates and cut into runs of consecutive codes, one segment per run.
std::vector<uint8_t> cnv_cmap4(const uint16_t* values, int n)
{
    struct Pair {
        uint32_t value, gid;
    };
    std::vector<Pair> pairs;
    for (int j = 0; j < n; ++j)
        pairs.push_back({values[j], uint32_t(j + 1)});
    // cnv_cmpcode: by value, equal values by glyph id.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.value != b.value ? a.value < b.value : a.gid < b.gid; });
    std::vector<Pair> used;
    for (const Pair& p : pairs) {
        if (p.value == 0xFFFE)
            break;
        // A value given twice keeps its lower glyph, so that segments stay ascending.
        if (used.empty() || used.back().value != p.value)
            used.push_back(p);
    }
    struct Segment {
        uint32_t start, end;
        int32_t delta;
        size_t first;  // index into used
        bool array;
    };
    std::vector<Segment> segs;
    for (size_t i = 0; i < used.size();) {
        size_t k = i + 1;
        while (k < used.size() && used[k].value == used[k - 1].value + 1)
            ++k;
        bool straight = true;
        // A run whose glyph numbers also rise by one needs only a delta. Otherwise its glyphs are
        // listed one by one in the array after the segments.
        for (size_t m = i + 1; m < k; ++m)
            straight &= used[m].gid == used[m - 1].gid + 1;
        // Glyph = code + delta modulo 65536: codes 32 to 34 on glyphs 1 to 3 give a delta of 1 -
        // 32 = -31. An array segment keeps delta 0, so its listed glyphs are used as they are.
        segs.push_back({used[i].value, used[k - 1].value,
                        straight ? int32_t(used[i].gid) - int32_t(used[i].value) : 0, i, !straight});
        i = k;
    }
    // The format requires a last segment ending at 0xFFFF. Its delta of 1 wraps that code to glyph
    // 0.
    if (used.empty() || used.back().value != 0xFFFF)
        segs.push_back({0xFFFF, 0xFFFF, 1, 0, false});
    const uint32_t segcount = uint32_t(segs.size());
    std::vector<uint32_t> glyphs, rangeoff;
    for (size_t s = 0; s < segs.size(); ++s) {
        if (!segs[s].array) {
            rangeoff.push_back(0);
            continue;
        }
        // The offset is counted in bytes from this entry's own position, across the remaining
        // entries and the glyphs already listed. With three segments, s = 1 and no glyphs yet it
        // is 2 * (3 - 1) = 4.
        rangeoff.push_back(uint32_t(2 * (segcount - s + glyphs.size())));
        for (uint32_t v = segs[s].start; v <= segs[s].end; ++v)
            glyphs.push_back(used[segs[s].first + (v - segs[s].start)].gid);
    }
    // Finds the largest power of two within segcount for the search fields: 6 segments give pow 4
    // and log 2, hence 8, 2 and 12 - 8 = 4.
    uint32_t pow = 1, log = 0;
    while (pow * 2 <= segcount)
        pow *= 2, ++log;
    Bytes t;
    t.u16(4), t.u16(16 + 8 * segcount + 2 * uint32_t(glyphs.size())), t.u16(0);
    t.u16(2 * segcount), t.u16(2 * pow), t.u16(log), t.u16(2 * segcount - 2 * pow);
    for (const Segment& s : segs)
        t.u16(s.end);
    t.u16(0);
    for (const Segment& s : segs)
        t.u16(s.start);
    for (const Segment& s : segs)
        t.u16(uint32_t(s.delta));
    for (uint32_t r : rangeoff)
        t.u16(r);
    for (uint32_t g : glyphs)
        t.u16(g);
    return t.b;
}

// Lays out the whole file in memory. The glyph loop must run before maxp, OS/2, hhea and head,
// which use the totals in a. The directory is filled in last, when sums and offsets are known; a
// glyph error returns before file is changed.
int32_t cnv_buildttf(const uint16_t*, std::vector<uint8_t>& file)
{
    Bytes f;
    f.u32(0x00010000), f.u16(kTables), f.u16(128), f.u16(3), f.u16(96);
    f.zeros(16 * kTables);
    Entry dir[kTables];
    uint32_t total = 0;
    auto put = [&](const char(&tag)[5], const Bytes& t, size_t recorded) {
        const size_t at = f.b.size();
        f.b.insert(f.b.end(), t.b.begin(), t.b.end());
        // Starting each table on a multiple of four lets the separate sums add up to the sum of
        // the whole file. The padding is zero and is not part of the recorded length.
        f.b.resize((f.b.size() + 3) & ~size_t{3}, 0);
        Entry e{checksum(f.b, at, t.b.size()), uint32_t(at), uint32_t(recorded)};
        total += e.sum;
        for (int i = 0; i < kTables; ++i)
            if (tag4(tag) == tag4(kDirectory[i]))
                dir[i] = e;
        return at;
    };

    Bytes post, name, cmap;
    post_table(post);
    put("post", post, post.b.size());
    name_table(name);
    put("name", name, name.b.size());
    cmap_table(cmap);
    put("cmap", cmap, cmap.b.size());

    // glyf, loca and hmtx, glyph by glyph.
    Accum a;
    a.xname = cnv_namefind("X");
    a.pname = cnv_namefind("p");
    cnv_resetaccum(a);
    Bytes glyf, loca, hmtx;
    for (const CNV_GLYPH& g : g_glyphs) {
        GlyphOut out;
        const int32_t r = cnv_writeglyf(g, a, out);
        if (r < 0)
            return r;
        // Taken before the glyph is appended, so this is its start. The extra entry after the loop
        // closes the last glyph, and a glyph without bytes repeats the next offset.
        loca.u32(uint32_t(glyf.b.size()));
        glyf.b.insert(glyf.b.end(), out.bytes.begin(), out.bytes.end());
        hmtx.u16(uint16_t(out.advance)), hmtx.u16(uint16_t(out.lsb));
    }
    loca.u32(uint32_t(glyf.b.size()));
    put("glyf", glyf, glyf.b.size());
    put("loca", loca, loca.b.size());
    put("hmtx", hmtx, hmtx.b.size());

    Bytes maxp;
    maxp.u32(0x00010000), maxp.u16(kSlots), maxp.u16(uint32_t(a.maxpoints)), maxp.u16(uint32_t(a.maxcontours));
    maxp.u16(uint32_t(a.maxpoints)), maxp.u16(uint32_t(a.maxcontours));
    // Two zones: the twilight zone and the glyph zone are all the format has.
    for (uint32_t v : {2u, 3u, 4u, 5u, 0u, 25u, 52u, 1u, 1u})
        maxp.u16(v);
    put("maxp", maxp, maxp.b.size());

    Bytes fpgm, prep, cvt;
    fpgm.b = fpgm_program();
    put("fpgm", fpgm, fpgm.b.size());
    prep.b = {0xB9, 0x01, 0xFF, 0x02, 0x00, 0x8D, 0x85, 0x00};
    put("prep", prep, prep.b.size());
    cvt.zeros(24);
    put("cvt ", cvt, cvt.b.size());

    const int32_t weight = cnv_weight(g_font.style);
    // A zero in g_font counts as not given, and then a zero xymax falls back to the highest point
    // of the font. The descender works the same way with pymin and ymin.
    const int32_t ascender = g_font.ascender ? g_font.ascender : a.xymax ? a.xymax : a.ymax;
    const int32_t descender = g_font.descender ? g_font.descender : a.pymin ? a.pymin : a.ymin;
    Bytes os2;
    os2.u16(0), os2.u16(5000), os2.u16(uint32_t(weight)), os2.u16(5), os2.u16(uint32_t(g_font.embedding));
    for (int32_t v : {5000, 5000, 0, -5000, 5000, 5000, 0, 2500, 500, 2500, 0})
        os2.u16(uint32_t(v));
    os2.u8(uint32_t(g_font.panose_family)), os2.u8(0), os2.u8(uint32_t(weight / 100 + 1));
    os2.zeros(7 + 16);
    os2.str("CONV");
    os2.u16(weight > 500 ? 0x20 : 0x40), os2.u16(0), os2.u16(0);
    os2.u16(uint32_t(ascender)), os2.u16(uint32_t(descender)), os2.u16(0);
    // The Windows descent is a distance downwards: a ymin of -3000 is stored as 3000, and a ymin
    // of 50 as 0.
    os2.u16(uint32_t(std::max(a.ymax, 0))), os2.u16(uint32_t(std::max(-a.ymin, 0)));
    put("OS/2", os2, os2.b.size());

    Bytes kern;
    // One subtable of 14 bytes, its 6-byte header and 8 zero bytes, so it holds no pairs.
    kern.u16(0), kern.u16(1), kern.u16(0), kern.u16(14), kern.u16(1);
    kern.zeros(8);
    put("kern", kern, kern.b.size());

    Bytes hhea;
    hhea.u32(0x00010000), hhea.u16(uint32_t(ascender)), hhea.u16(uint32_t(descender)), hhea.u16(0);
    hhea.u16(uint32_t(a.maxadvance)), hhea.u16(uint32_t(a.minlsb)), hhea.u16(uint32_t(a.minrsb));
    hhea.u16(uint32_t(a.maxextent)), hhea.u16(1), hhea.u16(0), hhea.u16(0);
    hhea.zeros(8);
    // The count of full metrics equals the glyph count because hmtx holds an advance and a bearing
    // for every slot.
    hhea.u16(0), hhea.u16(kSlots);
    put("hhea", hhea, hhea.b.size());

    Bytes head;
    head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
    head.u16(0x000D), head.u16(uint32_t(g_font.upem));
    head.zeros(16);
    head.u16(uint32_t(a.xmin - 100)), head.u16(uint32_t(a.ymin - 100));
    head.u16(uint32_t(a.xmax + 100)), head.u16(uint32_t(a.ymax + 100));
    // The 1 after the direction selects four-byte loca offsets and must agree with the u32 entries
    // written above.
    head.u16(weight >= 500 ? 1 : 0), head.u16(4), head.u16(uint32_t(g_font.direction)), head.u16(1), head.u16(0);
    const size_t headat = put("head", head, head.b.size());

    for (int i = 0; i < kTables; ++i) {
        uint8_t* p = f.b.data() + 12 + 16 * i;
        const uint32_t v[4] = {tag4(kDirectory[i]), dir[i].sum, dir[i].offset,
                               dir[i].length};
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s < 4; ++s)
                p[4 * k + s] = uint8_t(v[k] >> (24 - 8 * s));
    }
    // The directory must be complete here, since its 236 bytes are part of the file's sum. The
    // table sums are already in total.
    total += checksum(f.b, 0, 12 + 16 * kTables);
    // Makes the file sum to 0xB1B0AFBA. The field was zero when head was summed, so writing the
    // difference there raises the total by just that amount, while the recorded head sum stays as
    // it was.
    const uint32_t adjust = 0xB1B0AFBA - total;
    for (int s = 0; s < 4; ++s)
        f.b[headat + 8 + s] = uint8_t(adjust >> (24 - 8 * s));
    file = std::move(f.b);
    return 0;
}

int32_t cnv_writettf(const char* target, const uint16_t* map)
{
    std::vector<uint8_t> file;
    const int32_t r = cnv_buildttf(map, file);
    if (r < 0)
        return r;
    // Written beside its name and renamed when whole, so that a failure leaves no file.
    const std::string part = std::string(target) + ".part";
    HANDLE h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return CNV_EWRITE;
    DWORD wrote = 0;
    const BOOL ok = WriteFile(h, file.data(), DWORD(file.size()), &wrote, nullptr) && wrote == file.size();
    // CloseHandle comes first so that the handle is closed even after a failed write, before the
    // file is renamed or deleted. A short write counts as a failure, and an earlier target is
    // replaced only by a complete file.
    if (!CloseHandle(h) || !ok || !MoveFileExA(part.c_str(), target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(part.c_str());
        return CNV_EWRITE;
    }
    return 0;
}

}  // namespace cnv
