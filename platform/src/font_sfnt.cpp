#include "font_sfnt.h"

#include <algorithm>
#include <bit>
#include <map>

namespace vxwin::font {

namespace {

// Big-endian reads that answer 0 and remember the fault when they would leave the data.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> d) : d_(d) {}

    size_t size() const { return d_.size(); }
    bool fits(size_t off, size_t n) const { return off <= d_.size() && n <= d_.size() - off; }

    uint16_t u16(size_t off) const {
        if (!fits(off, 2)) return 0;
        return static_cast<uint16_t>(d_[off] << 8 | d_[off + 1]);
    }
    int16_t s16(size_t off) const { return static_cast<int16_t>(u16(off)); }
    uint32_t u32(size_t off) const {
        if (!fits(off, 4)) return 0;
        return static_cast<uint32_t>(d_[off]) << 24 | static_cast<uint32_t>(d_[off + 1]) << 16 |
               static_cast<uint32_t>(d_[off + 2]) << 8 | d_[off + 3];
    }
    // A sub-table at `off`, or an empty one when it starts outside the data.
    Reader sub(size_t off) const { return Reader(off < d_.size() ? d_.subspan(off) : std::span<const uint8_t>{}); }

    // How many records of `size` bytes fit from `off` on, capped at `count`.
    size_t records(size_t off, size_t count, size_t size) const {
        if (off > d_.size() || size == 0) return 0;
        return std::min(count, (d_.size() - off) / size);
    }

private:
    std::span<const uint8_t> d_;
};

// Dense table of pair values between the candidate glyphs.
class PairGrid {
public:
    explicit PairGrid(std::span<const uint16_t> glyphs) : glyphs_(glyphs), v_(glyphs.size() * glyphs.size(), 0) {}

    size_t n() const { return glyphs_.size(); }
    // Candidate index of a glyph, or -1.
    int index(uint16_t g) const {
        auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), g);
        return it != glyphs_.end() && *it == g ? static_cast<int>(it - glyphs_.begin()) : -1;
    }
    uint16_t glyph(size_t i) const { return glyphs_[i]; }
    int32_t& at(size_t l, size_t r) { return v_[l * glyphs_.size() + r]; }

    std::vector<GlyphKernPair> pairs() const {
        std::vector<GlyphKernPair> out;
        for (size_t l = 0; l < n(); ++l)
            for (size_t r = 0; r < n(); ++r)
                if (int32_t v = v_[l * n() + r]) out.push_back({glyphs_[l], glyphs_[r], v});
        return out;
    }

private:
    std::span<const uint16_t> glyphs_;
    std::vector<int32_t> v_;
};

// One format 0 subtable body: nPairs, three search fields, then the pairs.
void read_kern_format0(const Reader& r, size_t body, bool override_values, PairGrid& grid) {
    size_t n = r.records(body + 8, r.u16(body), 6);
    for (size_t i = 0; i < n; ++i) {
        size_t p = body + 8 + i * 6;
        int l = grid.index(r.u16(p));
        int rt = grid.index(r.u16(p + 2));
        if (l < 0 || rt < 0) continue;
        int32_t& v = grid.at(l, rt);
        v = override_values ? r.s16(p + 4) : v + r.s16(p + 4);
    }
}

// Index of glyph g in a coverage table, or -1.
int coverage_index(const Reader& cov, uint16_t g) {
    uint16_t format = cov.u16(0);
    if (format == 1) {
        size_t n = cov.records(4, cov.u16(2), 2);
        size_t lo = 0, hi = n;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            uint16_t m = cov.u16(4 + mid * 2);
            if (m == g) return static_cast<int>(mid);
            if (m < g) lo = mid + 1; else hi = mid;
        }
    } else if (format == 2) {
        size_t n = cov.records(4, cov.u16(2), 6);
        size_t lo = 0, hi = n;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            size_t p = 4 + mid * 6;
            uint16_t start = cov.u16(p), end = cov.u16(p + 2);
            if (g < start) hi = mid;
            else if (g > end) lo = mid + 1;
            else return cov.u16(p + 4) + (g - start);
        }
    }
    return -1;
}

// Class of glyph g in a class definition table (0 when not listed).
uint16_t class_of(const Reader& cd, uint16_t g) {
    uint16_t format = cd.u16(0);
    if (format == 1) {
        uint16_t start = cd.u16(2);
        size_t n = cd.records(6, cd.u16(4), 2);
        if (g >= start && g - start < static_cast<int>(n)) return cd.u16(6 + (g - start) * 2);
    } else if (format == 2) {
        size_t n = cd.records(4, cd.u16(2), 6);
        for (size_t i = 0; i < n; ++i) {
            size_t p = 4 + i * 6;
            if (g >= cd.u16(p) && g <= cd.u16(p + 2)) return cd.u16(p + 4);
        }
    }
    return 0;
}

size_t value_record_size(uint16_t format) { return 2 * std::popcount(static_cast<unsigned>(format & 0xFF)); }

// XAdvance of a value record, 0 when the format has none.
int32_t x_advance(const Reader& r, size_t rec, uint16_t format) {
    if (!(format & 0x0004)) return 0;
    return r.s16(rec + 2 * std::popcount(static_cast<unsigned>(format & 0x0003)));
}

// One pair adjustment subtable; `decided` marks pairs that an earlier subtable of the same lookup
// already served.
void read_pair_pos(const Reader& st, PairGrid& grid, std::vector<uint8_t>& decided) {
    uint16_t format = st.u16(0);
    Reader cov = st.sub(st.u16(2));
    uint16_t vf1 = st.u16(4), vf2 = st.u16(6);
    size_t v1 = value_record_size(vf1), v2 = value_record_size(vf2);
    size_t n = grid.n();

    if (format == 1) {
        size_t sets = st.records(10, st.u16(8), 2);
        for (size_t l = 0; l < n; ++l) {
            int ci = coverage_index(cov, grid.glyph(l));
            if (ci < 0 || static_cast<size_t>(ci) >= sets) continue;
            Reader ps = st.sub(st.u16(10 + ci * 2));
            size_t rec = 2 + v1 + v2;
            size_t count = ps.records(2, ps.u16(0), rec);
            for (size_t i = 0; i < count; ++i) {
                size_t p = 2 + i * rec;
                int r = grid.index(ps.u16(p));
                if (r < 0 || decided[l * n + r]) continue;
                decided[l * n + r] = 1;
                grid.at(l, r) += x_advance(ps, p + 2, vf1);
            }
        }
    } else if (format == 2) {
        Reader cd1 = st.sub(st.u16(8)), cd2 = st.sub(st.u16(10));
        size_t c1count = st.u16(12), c2count = st.u16(14);
        size_t rec = v1 + v2;
        // The class matrix must lie inside the subtable, or it is not used at all.
        if (rec == 0 || !st.fits(16, c1count * c2count * rec)) return;
        std::vector<uint16_t> right_class(n);
        for (size_t r = 0; r < n; ++r) right_class[r] = class_of(cd2, grid.glyph(r));
        for (size_t l = 0; l < n; ++l) {
            if (coverage_index(cov, grid.glyph(l)) < 0) continue;
            size_t c1 = class_of(cd1, grid.glyph(l));
            if (c1 >= c1count) continue;
            for (size_t r = 0; r < n; ++r) {
                size_t c2 = right_class[r];
                if (c2 >= c2count || decided[l * n + r]) continue;
                decided[l * n + r] = 1;
                grid.at(l, r) += x_advance(st, 16 + (c1 * c2count + c2) * rec, vf1);
            }
        }
    }
}

}  // namespace

std::vector<GlyphKernPair> kern_table_pairs(std::span<const uint8_t> kern, std::span<const uint16_t> glyphs) {
    Reader r(kern);
    PairGrid grid(glyphs);
    if (r.u16(0) == 0) {
        // Microsoft layout: 6-byte subtable headers, format in the high byte of coverage.
        size_t count = r.u16(2);
        size_t off = 4;
        for (size_t i = 0; i < count && r.fits(off, 6); ++i) {
            uint16_t length = r.u16(off + 2), coverage = r.u16(off + 4);
            size_t next = off + length;
            if ((coverage >> 8) == 0) {
                if ((coverage & 0x7) == 0x1) read_kern_format0(r, off + 6, coverage & 0x8, grid);
                // Large format 0 subtables overflow their 16-bit length; their size follows from nPairs.
                next = off + 6 + 8 + size_t{r.u16(off + 6)} * 6;
            } else if (length < 6) {
                break;
            }
            off = next;
        }
    } else if (r.u32(0) == 0x00010000) {
        // Apple layout: 8-byte subtable headers, format in the low byte of coverage.
        size_t count = r.u32(4);
        size_t off = 8;
        for (size_t i = 0; i < count && r.fits(off, 8); ++i) {
            uint32_t length = r.u32(off);
            uint16_t coverage = r.u16(off + 4);
            if (length < 8) break;
            if ((coverage & 0xFF) == 0 && (coverage & 0xE000) == 0) read_kern_format0(r, off + 8, false, grid);
            off += length;
        }
    }
    return grid.pairs();
}

std::vector<GlyphKernPair> gpos_kern_pairs(std::span<const uint8_t> gpos, std::span<const uint16_t> glyphs) {
    Reader r(gpos);
    if (r.u16(0) != 1) return {};
    Reader features = r.sub(r.u16(6));
    Reader lookups = r.sub(r.u16(8));

    // Lookups of every 'kern' feature, in lookup-list order.
    std::vector<uint16_t> used;
    size_t nfeat = features.records(2, features.u16(0), 6);
    for (size_t i = 0; i < nfeat; ++i) {
        size_t rec = 2 + i * 6;
        if (features.u32(rec) != 0x6B65726E) continue;  // 'kern'
        Reader f = features.sub(features.u16(rec + 4));
        size_t n = f.records(4, f.u16(2), 2);
        for (size_t k = 0; k < n; ++k) used.push_back(f.u16(4 + k * 2));
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());

    PairGrid grid(glyphs);
    size_t nlookups = lookups.records(2, lookups.u16(0), 2);
    std::vector<uint8_t> decided;
    for (uint16_t li : used) {
        if (li >= nlookups) continue;
        Reader lk = lookups.sub(lookups.u16(2 + li * 2));
        uint16_t type = lk.u16(0);
        if (type != 2 && type != 9) continue;
        decided.assign(grid.n() * grid.n(), 0);
        size_t nsub = lk.records(6, lk.u16(4), 2);
        for (size_t s = 0; s < nsub; ++s) {
            Reader st = lk.sub(lk.u16(6 + s * 2));
            if (type == 9) {
                if (st.u16(0) != 1 || st.u16(2) != 2) continue;
                st = st.sub(st.u32(4));
            }
            read_pair_pos(st, grid, decided);
        }
    }
    return grid.pairs();
}

}  // namespace vxwin::font
