/*
 * Builds a metafile in memory as 16-bit words. Each drawing call ends in rec, which appends one
 * record to recs and returns the same object, so calls chain in playing order. bytes() then puts
 * the header in front and the end record behind in a new buffer, leaving recs unchanged.
 * Coordinates mostly go in backwards, y before x and bottom before left.
 */
#pragma once
// A test-side writer of Windows metafiles to the published record layout: an 18-byte header and
// records of {size in words, function, parameters}, little-endian.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wmfw {

// The colour as two words, red in the low byte of the first and green in its high byte:
// colour(0x10, 0x20, 0x30) gives 0x2010, 0x0030.
inline std::vector<int16_t> colour(uint8_t r, uint8_t g, uint8_t b) { return {int16_t(r | g << 8), int16_t(b)}; }

struct Wmf {
    std::vector<uint16_t> recs;
    uint16_t version = 0x300;
    // Goes into the header as it stands; creating pens, brushes or fonts does not raise it.
    uint16_t nobjects = 16;

    Wmf& rec(uint16_t fn, const std::vector<int16_t>& params)
    {
        // The size counts its own two words and the function word too: four parameters make 7,
        // stored low word first as 7, 0.
        const uint32_t size = uint32_t(3 + params.size());
        recs.push_back(uint16_t(size)), recs.push_back(uint16_t(size >> 16)), recs.push_back(fn);
        for (int16_t p : params)
            recs.push_back(uint16_t(p));
        return *this;
    }
    Wmf& org(int16_t x, int16_t y) { return rec(0x020B, {y, x}); }
    Wmf& ext(int16_t x, int16_t y) { return rec(0x020C, {y, x}); }
    Wmf& window(int16_t x, int16_t y, int16_t w, int16_t h) { return org(x, y).ext(w, h); }
    Wmf& rect(int16_t l, int16_t t, int16_t r, int16_t b) { return rec(0x041B, {b, r, t, l}); }
    Wmf& ellipse(int16_t l, int16_t t, int16_t r, int16_t b) { return rec(0x0418, {b, r, t, l}); }
    Wmf& pie(int16_t l, int16_t t, int16_t r, int16_t b, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
    {
        return rec(0x081A, {y2, x2, y1, x1, b, r, t, l});
    }
    Wmf& poly(uint16_t fn, const std::vector<int16_t>& xy)
    {
        // The count is of points, not numbers: six values in xy give a leading 3.
        std::vector<int16_t> p{int16_t(xy.size() / 2)};
        p.insert(p.end(), xy.begin(), xy.end());
        return rec(fn, p);
    }
    Wmf& polygon(const std::vector<int16_t>& xy) { return poly(0x0324, xy); }
    Wmf& polyline(const std::vector<int16_t>& xy) { return poly(0x0325, xy); }
    Wmf& moveto(int16_t x, int16_t y) { return rec(0x0214, {y, x}); }
    Wmf& lineto(int16_t x, int16_t y) { return rec(0x0213, {y, x}); }
    Wmf& pen(int16_t style, int16_t width, const std::vector<int16_t>& c)
    {
        // The width is stored as a point, whose y is unused, hence the 0 before the two colour
        // words.
        return rec(0x02FA, {style, width, 0, c[0], c[1]});
    }
    Wmf& brush(int16_t style, const std::vector<int16_t>& c) { return rec(0x02FC, {style, c[0], c[1], 0}); }
    // i is a slot in the player's object table. A new object takes the lowest free slot, so the
    // order of creating and deleting decides which number is right.
    Wmf& select(int16_t i) { return rec(0x012D, {i}); }
    Wmf& del(int16_t i) { return rec(0x01F0, {i}); }
    Wmf& fillmode(int16_t m) { return rec(0x0106, {m}); }
    Wmf& align(int16_t a) { return rec(0x012E, {a}); }
    Wmf& save() { return rec(0x001E, {}); }
    // -1 means the most recently saved state.
    Wmf& restore() { return rec(0x0127, {-1}); }
    // A logical font: height and face, the face stored as long as it is, as writers do.
    Wmf& font(int16_t height, const std::string& face)
    {
        // The fixed part of the logical font is 18 bytes, with height at 0 and weight at 8; the
        // fields left at zero ask for defaults.
        std::vector<uint8_t> b(18, 0);
        std::memcpy(b.data(), &height, 2);
        const int16_t weight = 400;
        std::memcpy(b.data() + 8, &weight, 2);
        b.insert(b.end(), face.begin(), face.end());
        b.push_back(0);
        // Parameters are whole words, so an odd length gets a filler byte: "Symbol" makes 18 + 6 +
        // 1 = 25, padded to 26.
        if (b.size() % 2)
            b.push_back(0);
        std::vector<int16_t> p(b.size() / 2);
        std::memcpy(p.data(), b.data(), b.size());
        return rec(0x02FB, p);
    }
    Wmf& textout(int16_t x, int16_t y, const std::string& s)
    {
        std::vector<uint8_t> b(s.begin(), s.end());
        if (b.size() % 2)
            b.push_back(0);
        // The count is the true length, so the filler byte is not taken as text: "abc" stores 3
        // and then four bytes.
        std::vector<int16_t> p{int16_t(s.size())};
        const size_t at = p.size();
        p.resize(at + b.size() / 2);
        std::memcpy(p.data() + at, b.data(), b.size());
        // Here the position follows the string, while exttextout puts it first.
        p.push_back(y), p.push_back(x);
        return rec(0x0521, p);
    }
    Wmf& exttextout(int16_t x, int16_t y, const std::string& s)
    {
        std::vector<uint8_t> b(s.begin(), s.end());
        if (b.size() % 2)
            b.push_back(0);
        // The 0 is the options word; with no options set, no rectangle stands between it and the
        // string.
        std::vector<int16_t> p{y, x, int16_t(s.size()), 0};
        const size_t at = p.size();
        p.resize(at + b.size() / 2);
        std::memcpy(p.data() + at, b.data(), b.size());
        return rec(0x0A32, p);
    }
    // A DIB pattern brush of one colour table entry (blue, green, red at record bytes 50..52).
    Wmf& pattern(uint8_t r, uint8_t g, uint8_t b)
    {
        // Four bytes ahead of the DIB, its 40-byte header, one colour entry, and one row padded to
        // four bytes. The row stays zero, so the single pixel picks entry 0.
        std::vector<uint8_t> bytes(4 + 40 + 4 + 4, 0);
        const uint32_t hs = 40, one = 1;
        std::memcpy(bytes.data() + 4, &hs, 4);
        std::memcpy(bytes.data() + 8, &one, 4);
        std::memcpy(bytes.data() + 12, &one, 4);
        bytes[16] = 1, bytes[18] = 1;
        bytes[44] = b, bytes[45] = g, bytes[46] = r;
        std::vector<int16_t> p(bytes.size() / 2);
        std::memcpy(p.data(), bytes.data(), bytes.size());
        return rec(0x0142, p);
    }
    // A packed DIB (header, colours, bits) stretched onto the destination.
    Wmf& stretchdib(int16_t x, int16_t y, int16_t w, int16_t h, int16_t sx, int16_t sy, int16_t sw, int16_t sh,
                    const std::vector<uint8_t>& dib, uint32_t rop = 0x00CC0020)
    {
        // The raster operation goes low word first, 0x0020 then 0x00CC by default; the source
        // rectangle precedes the destination, each backwards.
        std::vector<int16_t> p{int16_t(rop), int16_t(rop >> 16), 0, sh, sw, sy, sx, h, w, y, x};
        std::vector<uint8_t> b = dib;
        if (b.size() % 2)
            b.push_back(0);
        const size_t at = p.size();
        p.resize(at + b.size() / 2);
        std::memcpy(p.data() + at, b.data(), b.size());
        return rec(0x0F43, p);
    }
    // A region of scans, each {top, bottom, left, right, left, right...}, with its head.
    Wmf& region(const std::vector<std::vector<int16_t>>& scans)
    {
        std::vector<int16_t> body;
        int16_t longest = 0, l = 0, t = 0, r = 0, b = 0;
        for (const auto& s : scans) {
            // Counts x values, not pairs, and is written on both sides of the scan: {0, 10, 5, 20}
            // becomes 2, 0, 10, 5, 20, 2.
            const int16_t count = int16_t(s.size() - 2);
            body.push_back(count), body.insert(body.end(), s.begin(), s.end()), body.push_back(count);
            longest = std::max(longest, count);
            if (count > 0) {
                // The first scan with x values seeds the bounds; starting from zeros, the minimum
                // would keep left at 0 for a region beginning at 5.
                if (l == r) l = s[2], t = s[0], r = s.back(), b = s[1];
                l = std::min(l, s[2]), t = std::min(t, s[0]), r = std::max(r, s.back()), b = std::max(b, s[1]);
            }
        }
        // The size is in bytes, 22 for these eleven words plus the scans: a body of six words
        // gives 34.
        std::vector<int16_t> p{0, 6, 0, 0, int16_t(22 + 2 * body.size()), int16_t(scans.size()), longest, l, t, r, b};
        p.insert(p.end(), body.begin(), body.end());
        return rec(0x06FF, p);
    }
    Wmf& clipregion(int16_t i) { return rec(0x012C, {i}); }
    Wmf& offsetclip(int16_t x, int16_t y) { return rec(0x0220, {y, x}); }
    Wmf& end() { return rec(0, {}); }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint16_t> w(9, 0);
        w[0] = 1, w[1] = 9, w[2] = version;
        // The file size is in words, header and end record included: a single rect record of 7
        // words gives 9 + 7 + 3 = 19.
        const uint32_t total = uint32_t(9 + recs.size() + 3);
        w[3] = uint16_t(total), w[4] = uint16_t(total >> 16);
        w[5] = nobjects;
        w.insert(w.end(), recs.begin(), recs.end());
        w.push_back(3), w.push_back(0), w.push_back(0);  // the end record
        std::vector<uint8_t> b(w.size() * 2);
        // Copies words in the host's byte order, which gives the little-endian layout on a
        // little-endian machine.
        std::memcpy(b.data(), w.data(), b.size());
        return b;
    }
};

}  // namespace wmfw
