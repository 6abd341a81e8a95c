#pragma once
// A test-side writer of enhanced metafiles to the published record layout: records of {type,
// size in bytes, fields}, little-endian, a header record first and an end record last.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace emfw {

struct Emf {
    std::vector<uint8_t> recs;
    int32_t bounds[4] = {0, 0, 199, 99};  // device units, inclusive
    uint32_t nrecords = 0;

    // A record of the type with the 32-bit fields and then the bytes.
    Emf& rec(uint32_t type, const std::vector<int32_t>& fields, const std::vector<uint8_t>& tail = {})
    {
        const uint32_t size = uint32_t(8 + 4 * fields.size() + ((tail.size() + 3) & ~size_t(3)));
        put(type), put(size);
        for (int32_t f : fields)
            put(uint32_t(f));
        recs.insert(recs.end(), tail.begin(), tail.end());
        recs.resize(recs.size() + ((4 - tail.size() % 4) % 4), 0);
        ++nrecords;
        return *this;
    }
    static int32_t f32(float f)
    {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    }
    Emf& rect(int32_t l, int32_t t, int32_t r, int32_t b) { return rec(43, {l, t, r, b}); }
    Emf& ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { return rec(42, {l, t, r, b}); }
    // Points as 16-bit pairs: polygon 86, polyline 87, Bezier 85.
    Emf& poly16(uint32_t type, const std::vector<int16_t>& xy)
    {
        std::vector<uint8_t> t(xy.size() * 2);
        std::memcpy(t.data(), xy.data(), t.size());
        return rec(type, {0, 0, 0, 0, int32_t(xy.size() / 2)}, t);
    }
    Emf& polypolygon16(const std::vector<std::vector<int16_t>>& polys)
    {
        std::vector<int32_t> f{0, 0, 0, 0, int32_t(polys.size()), 0};
        std::vector<uint8_t> t;
        for (const auto& p : polys) {
            f.push_back(int32_t(p.size() / 2));
            f[5] += int32_t(p.size() / 2);
            const size_t at = t.size();
            t.resize(at + p.size() * 2);
            std::memcpy(t.data() + at, p.data(), p.size() * 2);
        }
        return rec(91, f, t);
    }
    Emf& pen(uint32_t index, int32_t style, int32_t width, uint32_t colour) { return rec(38, {int32_t(index), style, width, 0, int32_t(colour)}); }
    Emf& brush(uint32_t index, int32_t style, uint32_t colour) { return rec(39, {int32_t(index), style, int32_t(colour), 0}); }
    Emf& select(uint32_t index) { return rec(37, {int32_t(index)}); }
    Emf& del(uint32_t index) { return rec(40, {int32_t(index)}); }
    Emf& fillmode(int32_t m) { return rec(19, {m}); }
    Emf& textcolour(uint32_t c) { return rec(24, {int32_t(c)}); }
    Emf& align(int32_t a) { return rec(22, {a}); }
    Emf& world(float m11, float m12, float m21, float m22, float dx, float dy)
    {
        return rec(35, {f32(m11), f32(m12), f32(m21), f32(m22), f32(dx), f32(dy)});
    }
    Emf& font(uint32_t index, int32_t height, const std::string& face)
    {
        std::vector<int32_t> f{int32_t(index), height, 0, 0, 0, 400, 0, 0};
        std::vector<uint8_t> name(64, 0);
        for (size_t i = 0; i < face.size() && i < 31; ++i)
            name[2 * i] = uint8_t(face[i]);
        name.resize(64 + 320, 0);  // the rest of a full font record
        return rec(82, f, name);
    }
    // Text in UTF-16 at (x, y), no options.
    Emf& text(int32_t x, int32_t y, const std::string& s)
    {
        std::vector<uint8_t> t(s.size() * 2, 0);
        for (size_t i = 0; i < s.size(); ++i)
            t[2 * i] = uint8_t(s[i]);
        return rec(84, {0, 0, 0, 0, 1, f32(1), f32(1), x, y, int32_t(s.size()), 76, 0, 0, 0, 0, 0, 0}, t);
    }
    // A packed DIB (40-byte header, no colour table) stretched onto (x, y, w, h).
    Emf& stretchdib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sw, int32_t sh, const std::vector<uint8_t>& dib)
    {
        const int32_t bits = int32_t(dib.size()) - 40;
        return rec(81, {0, 0, 0, 0, x, y, 0, 0, sw, sh, 80, 40, 120, bits, 0, 0x00CC0020, w, h}, dib);
    }
    Emf& path(uint32_t type) { return rec(type, {}); }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        const uint32_t total = uint32_t(88 + recs.size() + 20);
        put32(1), put32(88);
        for (int32_t b : bounds)
            put32(uint32_t(b));
        for (int32_t b : bounds)
            put32(uint32_t(b * 26));  // the frame in 1/100 mm at 96 dpi, near enough
        put32(0x464D4520), put32(0x10000), put32(total), put32(nrecords + 2), put32(16), put32(0), put32(0), put32(0);
        put32(1280), put32(1024), put32(338), put32(270);
        out.insert(out.end(), recs.begin(), recs.end());
        put32(14), put32(20), put32(0), put32(16), put32(20);
        return out;
    }

private:
    void put(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            recs.push_back(uint8_t(v >> (8 * i)));
    }
};

}  // namespace emfw
