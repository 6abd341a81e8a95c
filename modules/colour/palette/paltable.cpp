// Reading, writing and making palette tables.

#include "paltable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'X', 'P', 'T'};
constexpr uint16_t kVersion = 1;
// Five modes of four bytes: exactly the size of PalColour::value, so one take or insert moves the
// whole array.
constexpr size_t kValues = 20;

// Names are kept out of plain sight in the file with a running key.
uint8_t key(size_t i) { return static_cast<uint8_t>(0x5A + 7 * i); }

// High byte first whatever the machine's own order: the bytes 2E E0 give 0x2EE0, which is 12000.
uint16_t swap_uw(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

// A cursor over the caller's bytes. Each step compares its length with left before it moves, so p
// can reach the end of the data but not pass it; the bytes must outlive the reader.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool take(void* dst, size_t n)
    {
        if (n > left)
            return false;
        std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool text(std::string* s)
    {
        uint8_t n = 0;
        // left no longer counts the length byte here, so n is compared with the text bytes alone.
        if (!take(&n, 1) || n > PAL_TEXTMAX || n > left)
            return false;
        s->assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
};

}  // namespace

// Cuts to 63 characters first, then XORs each with the key of its position. "TA" becomes 0E 20: 54
// with key 5A, 41 with key 61. The same XOR restores the text, which is how cl_decode gets it
// back.
std::string pal_encode(const std::string& plain)
{
    std::string s = plain.substr(0, PAL_NAMEMAX);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(static_cast<uint8_t>(s[i]) ^ key(i));
    return s;
}

void cl_decode(char* out, const char* in, size_t len)
{
    len = std::min(len, PAL_NAMEMAX);
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<uint8_t>(static_cast<uint8_t>(in[i]) ^ key(i));
        // Only ASCII goes through toupper; bytes from 128 up stay as decoded and do not depend on
        // the locale.
        out[i] = static_cast<char>(c < 128 ? std::toupper(c) : c);
    }
    out[len] = 0;
}

// Builds the table in a local and moves it to *out only after the last check, so a table that
// breaks off in the middle leaves *out empty.
int32_t pal_read(const uint8_t* data, size_t size, PalTable* out)
{
    *out = PalTable{};
    Reader r{data, size};
    uint8_t head[8];
    PalTable t;
    // The order matters: the head must be filled before it is compared, and the three texts are
    // taken in file order, each moving the reader on to the next.
    if (!r.take(head, sizeof head) || std::memcmp(head, kMagic, 4) != 0 || swap_uw(head + 4) != kVersion ||
        !r.text(&t.display) || !r.text(&t.name) || !r.text(&t.search))
        return PAL_EBAD;
    const uint16_t count = swap_uw(head + 6);
    // Each record takes at least 23 bytes: a count beyond what is there is refused before anything
    // is reserved for it.
    if (count > r.left / (2 + kValues + 1))
        return PAL_EBAD;
    t.colours.resize(count);
    for (PalColour& c : t.colours) {
        uint8_t len[2];
        if (!r.take(len, 2))
            return PAL_EBAD;
        const uint16_t n = swap_uw(len);
        // The name is measured against left after the 20 value bytes are taken, since only then
        // does left tell what remains for it. An empty name makes the whole table bad.
        if (n == 0 || n > PAL_NAMEMAX || !r.take(c.value, kValues) || n > r.left)
            return PAL_EBAD;
        // The hue word is big-endian in the file and in the machine's order in memory. memcpy is
        // used because the word lies inside a byte array.
        const uint16_t hue = swap_uw(&c.value[1][2]);
        std::memcpy(&c.value[1][2], &hue, 2);
        c.stored.assign(reinterpret_cast<const char*>(r.p), n);
        r.p += n;
        r.left -= n;
    }
    // Bytes after the last record mean that count and contents disagree, so the table is refused.
    if (r.left)
        return PAL_EBAD;
    *out = std::move(t);
    return 0;
}

// Writes what pal_read takes back, provided the names are already encoded and 1 to 63 bytes long
// and the count fits 16 bits.
std::vector<uint8_t> pal_write(const PalTable& t)
{
    std::vector<uint8_t> v(kMagic, kMagic + 4);
    put16(v, kVersion);
    put16(v, static_cast<uint16_t>(t.colours.size()));
    for (const std::string* s : {&t.display, &t.name, &t.search}) {
        // Cutting at 200 keeps the length within its single byte and within the limit Reader::text
        // enforces.
        const size_t n = std::min(s->size(), PAL_TEXTMAX);
        v.push_back(static_cast<uint8_t>(n));
        v.insert(v.end(), s->begin(), s->begin() + static_cast<std::ptrdiff_t>(n));
    }
    for (const PalColour& c : t.colours) {
        put16(v, static_cast<uint16_t>(c.stored.size()));
        // Works on a copy of the values, so that turning the hue word round leaves the caller's
        // table as it was.
        uint8_t val[5][4];
        std::memcpy(val, c.value, sizeof val);
        uint16_t hue = 0;
        std::memcpy(&hue, &val[1][2], 2);
        val[1][2] = static_cast<uint8_t>(hue >> 8);
        val[1][3] = static_cast<uint8_t>(hue);
        v.insert(v.end(), &val[0][0], &val[0][0] + kValues);
        v.insert(v.end(), c.stored.begin(), c.stored.end());
    }
    return v;
}

namespace {

// Percent to 0..255, rounded to nearest: 20 gives 51, and 50 gives 128.
uint8_t amount(int pct) { return static_cast<uint8_t>((pct * 255 + 50) / 100); }

// The values of a tint given in percent of ink.
PalColour tint(int c, int y, int m, int k, const std::string& name)
{
    PalColour p{};
    // Black dims what the coloured ink lets through: 20 percent ink under 20 percent black leaves
    // 255 * 0.8 * 0.8, stored as 163.
    const double w = 1.0 - k / 100.0;
    const auto light = [&](int ink) { return static_cast<uint8_t>(255.0 * (1.0 - ink / 100.0) * w + 0.5); };
    const uint8_t r = light(c), g = light(m), b = light(y);
    p.value[0][1] = r, p.value[0][2] = g, p.value[0][3] = b;
    // IHS: the mean as intensity, the distance of the smallest from it as saturation.
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int i = (r + g + b) / 3;
    p.value[1][0] = static_cast<uint8_t>(i);
    // Pure red has mean 85 and smallest 0, giving 255; a grey has its smallest equal to the mean,
    // giving 0. Full black would divide by zero and is set to 0.
    p.value[1][1] = static_cast<uint8_t>(i ? 255 - 255 * mn / i : 0);
    int hue = 0;
    // Greys keep hue 0, as the division needs a spread. Otherwise the largest component picks the
    // sector around 0, 120 or 240 degrees. Red 255, green 0, blue 51 gives -12, turned to 348 and
    // stored as 34800.
    if (mx != mn) {
        double h = 0;
        if (mx == r)
            h = 60.0 * (g - b) / (mx - mn);
        else if (mx == g)
            h = 60.0 * (b - r) / (mx - mn) + 120;
        else
            h = 60.0 * (r - g) / (mx - mn) + 240;
        if (h < 0)
            h += 360;
        // The remainder brings a hue that rounds up to 36000 back to 0.
        hue = static_cast<int>(h * 100 + 0.5) % 36000;
    }
    const auto hw = static_cast<uint16_t>(hue);
    std::memcpy(&p.value[1][2], &hw, 2);
    // CYM has no black of its own, so black is added to each ink and held at 100: 80 with 40 black
    // gives full ink.
    p.value[2][1] = amount(std::min(100, c + k)), p.value[2][2] = amount(std::min(100, y + k)),
    p.value[2][3] = amount(std::min(100, m + k));
    p.value[3][0] = amount(k), p.value[3][1] = amount(c), p.value[3][2] = amount(y), p.value[3][3] = amount(m);
    // Grey is an amount of ink, hence the complement of the weighted brightness: white gives 0.
    // The weights add up to 100.
    p.value[4][3] = static_cast<uint8_t>(255 - (30 * r + 59 * g + 11 * b + 50) / 100);
    p.stored = pal_encode(name);
    return p;
}

}  // namespace

PalTable pal_generate(char which)
{
    PalTable t;
    char name[PAL_NAMEMAX + 1];
    if (which == 'A') {
        t.display = "Tint Palette A";
        t.name = "Tint-Palette A";
        t.search = "TA";
        // Four black steps by 6 x 6 x 6 tints make 864 combinations; the size test in every loop
        // ends the run at 823, with C80 Y100 M20 K60.
        for (int k = 0; k <= 60 && t.colours.size() < 823; k += 20)
            for (int c = 0; c <= 100 && t.colours.size() < 823; c += 20)
                for (int y = 0; y <= 100 && t.colours.size() < 823; y += 20)
                    for (int m = 0; m <= 100 && t.colours.size() < 823; m += 20) {
                        // Skips bare white. Numbers come from the table size, so the skip leaves
                        // no gap and the first name is "TA 0001 C0 Y0 M20 K0".
                        if (!(c | y | m | k))
                            continue;
                        std::snprintf(name, sizeof name, "TA %04zu C%d Y%d M%d K%d", t.colours.size() + 1, c, y, m, k);
                        t.colours.push_back(tint(c, y, m, k, name));
                    }
    } else {
        t.display = "Tint Palette B";
        t.name = "Tint-Palette B";
        t.search = "TB";
        // 125 combinations without black, stopped at 84 with C75 Y25 M100, so the C100 step is not
        // reached.
        for (int c = 0; c <= 100 && t.colours.size() < 84; c += 25)
            for (int y = 0; y <= 100 && t.colours.size() < 84; y += 25)
                for (int m = 0; m <= 100 && t.colours.size() < 84; m += 25) {
                    if (!(c | y | m))
                        continue;
                    std::snprintf(name, sizeof name, "TB %02zu C%d Y%d M%d", t.colours.size() + 1, c, y, m);
                    t.colours.push_back(tint(c, y, m, 0, name));
                }
    }
    return t;
}
