// The blend engine: linear and circular fills, the colour text grammar and measures.

#include "grad.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "vxk/output.h"
#include "vxk/status.h"
#include "vxwin/system.h"

// Computes gradient pixels and reads the colour texts behind them. parse normalises a typed text,
// splits it into components and stores the result in the shared graduate: colour system, channel
// bytes and display colour. GradFill and MakeCFill get a GRADUATE by pointer and use its size,
// flags and display colours, so these must be set before a fill runs. Both write row by row
// through put and ask row_done after each row, so an abort can end them early. ValidateVal stands
// apart: it reads measures and touches no shared state.
GRADUATE graduate{};

namespace {

constexpr double kPi = 3.1415926535;
constexpr int kAlertMix = 0;
constexpr int kAlertChar = 1;
constexpr int kAlertRepeat = 4;

// Start, target and third colour of a linear blend, one int per channel so that t - f can go
// negative when a channel falls.
struct Ends {
    int f[3], t[3], e[3];
};

void channels(RDEF r, int* c)
{
    c[0] = r.red;
    c[1] = r.green;
    c[2] = r.blue;
}

// Results outside a byte come from the rounding of the half-way point; they are clamped.
uint8_t to_byte(double v)
{
    // The fills add 0.5 before calling, so truncating here rounds to the nearest step: 127.5
    // arrives as 128.0 and gives 128.
    v = std::trunc(v);
    return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
}

void put(uint8_t* p, const uint8_t* c)
{
    p[0] = 0;
    p[1] = c[0];
    p[2] = c[1];
    p[3] = c[2];
}

// After each row: the meter and the user's abort. false when aborted.
bool row_done(int16_t smid, uint32_t row, uint32_t dy)
{
    // Without a meter the abort is not polled either, so such a fill runs to its end.
    if (!smid)
        return true;
    sta_meter(smid, int16_t(MulDiv(int(row + 1), 100, int(dy))));
    return pgo_abort() == 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The digits of a number as the C locale reads them: the longest prefix that is a number, else 0.
double read_number(const std::string& s)
{
    double v = 0;
    const char* b = s.data();
    if (std::from_chars(b, b + s.size(), v).ec != std::errc())
        return 0;
    return v;
}

// The text of a typed value: "0" for a typed 0, else the byte's percentage with one decimal.
std::string typed_text(float typed)
{
    // The number goes through the byte and back, so the field shows what is stored: 70 becomes
    // byte 179 and reads "70.2". A tiny typed value such as 0.1 gives byte 0 but still reads
    // "0.0".
    char s[16];
    byte_to_pct(pct_to_byte(typed), s, typed != 0 ? 1 : 0);
    return s;
}

void write_back(char* text, const std::string& s)
{
    std::snprintf(text, GRAD_TEXTLEN, "%s", s.c_str());
}

// One blank-separated piece of a colour text; parse caps the value at 100.
struct Component {
    char letter;  // 0 for a bare number
    float value;
};

}  // namespace

int32_t GradFill(const GRADUATE* g, uint8_t* pbm, int16_t smid)
{
    const uint32_t dx = g->dx, dy = g->dy;
    const uint32_t fl = g->PlainDirection;
    Ends c{};
    channels(g->rgb_color[0], c.f);
    channels(g->rgb_color[1], c.t);
    channels(g->rgb_color[2], c.e);
    // Reversing three colours swaps the outer two and leaves slot 1 in the middle; with two
    // colours, slots 0 and 1 change places.
    if ((fl & GRAD_REVERSE) && (fl & GRAD_TRISTEP)) {
        channels(g->rgb_color[2], c.f);
        channels(g->rgb_color[0], c.e);
    } else if (fl & GRAD_REVERSE) {
        channels(g->rgb_color[1], c.f);
        channels(g->rgb_color[0], c.t);
    }
    // Brings the angle into 0 up to but not including 360. NaN, which fmod also gives for an
    // infinite angle, fails the >= 0 test and becomes 0. A tiny negative angle can round to
    // exactly 360 after the addition, hence the last check.
    double deg = std::fmod(double(g->Deg), 360.0);
    if (!(deg >= 0))
        deg = deg < 0 ? deg + 360 : 0;
    if (deg >= 360)
        deg = 0;
    // p is the corner where the blend starts and q the opposite one where it ends, picked by
    // quadrant so that the distance grows from p to q. At 0 degrees p is (0, dy) and q is (dx, 0),
    // and a pixel's distance is its x.
    double px = 0, py = 0, qx = dx, qy = dy;
    if (deg < 90)
        py = dy, qy = 0;
    else if (deg < 180)
        px = dx, py = dy, qx = 0, qy = 0;
    else if (deg < 270)
        px = dx, qx = 0;
    // (a1, a2) is the direction of the lines of equal colour. cc shifts the distance -x * a2 + y *
    // a1 + cc so that it is 0 on the line through p; dist is then its value at q.
    const double a = (270 - deg) / 180 * kPi;
    const double a1 = std::cos(a), a2 = std::sin(a);
    const double cc = px * a2 - py * a1;
    const double m = std::sqrt(a1 * a1 + a2 * a2);
    const double dist = std::fabs(std::trunc(-qx * a2 + qy * a1 + cc)) / m;
    // A whole number of steps: a dist of 101 gives 50. It can be 0 while dist is not, which is why
    // flat tests half for the two-part blends.
    const double half = double(int64_t(std::trunc(dist)) >> 1);
    const bool plain = !(fl & (GRAD_BIDIR | GRAD_TRISTEP));
    const bool tri = (fl & GRAD_TRISTEP) != 0;
    // A target one pixel across has no room for a blend: it takes the start colour.
    const bool flat = plain ? dist == 0 : half == 0;
    auto colour = [&](double d, uint8_t* p) {
        uint8_t v[3];
        for (int k = 0; k < 3; ++k) {
            const int f = c.f[k], t = c.t[k];
            if (flat)
                v[k] = uint8_t(f);
            else if (plain)
                v[k] = to_byte(f + (t - f) * d / dist + 0.5);
            else if (dist - d > d)
                v[k] = to_byte(f + (t - f) * d / half + 0.5);
            else if (tri)
                v[k] = to_byte(t + (c.e[k] - t) * (d - half) / half + 0.5);
            else
                v[k] = to_byte(t - (t - f) * (d - half) / half + 0.5);
        }
        put(p, v);
    };
    // A pixel's colour depends only on its truncated distance: one entry per whole step, as far
    // as the farthest corner (bounded, so that a very long target computes directly).
    double far = 0;
    for (double x : {0.0, double(dx)})
        for (double y : {0.0, double(dy)})
            far = std::max(far, std::fabs(-x * a2 + y * a1 + cc));
    // The distance is linear in x and y, so its largest absolute value over the target lies at a
    // corner. The extra 2 covers index 0 and leaves one spare entry. A flat fill needs a single
    // entry.
    const double entries = flat ? 1 : std::trunc(far) + 2;
    std::vector<uint8_t> table;
    // Up to 4194304 entries of four bytes, 16 MiB. Beyond that the table stays empty, the size
    // test in the pixel loop fails, and each pixel is computed by colour.
    if (entries <= double(1 << 22)) {
        table.resize(size_t(entries) * 4);
        for (size_t k = 0; k < size_t(entries); ++k)
            colour(flat ? 0 : double(k) / m, &table[k * 4]);
    }
    uint8_t* p = pbm;
    for (uint32_t y = 0; y < dy; ++y) {
        const double row = double(y) * a1;
        for (uint32_t x = 0; x < dx; ++x, p += 4) {
            // Must be the same expression, truncated and not yet divided by m, that indexes the
            // table; table and direct path both divide by m afterwards and so agree.
            const double t = flat ? 0 : std::fabs(std::trunc(-double(x) * a2 + row + cc));
            if (t * 4 < double(table.size()))
                std::memcpy(p, &table[size_t(t) * 4], 4);
            else
                colour(t / m, p);
        }
        // On an abort the rows below this one are left as the caller passed them.
        if (!row_done(smid, y, dy))
            return 0;
    }
    return 1;
}

int32_t MakeCFill(const GRADUATE* g, uint8_t* pbm, int16_t smid)
{
    const uint32_t dx = g->dx, dy = g->dy;
    int f[3], t[3], bg[3];
    // Slot 0 is the centre and slot 1 the rim unless reversed; slot 2 fills what lies outside the
    // radius.
    const bool reverse = (g->CirclDirection & GRAD_CREVERSE) != 0;
    channels(g->rgb_color[reverse ? 1 : 0], f);
    channels(g->rgb_color[reverse ? 0 : 1], t);
    channels(g->rgb_color[2], bg);
    double r = 0;
    // For a 100 x 60 target, type 1 gives radius 50 (half the longer side), types 2 and 3 about
    // 58.3 (half the diagonal, reaching the corners) and type 0 gives 30.
    switch (g->CirclDirection & GRAD_RTYPE) {
    case 1: r = double((dx > dy ? dx : dy) / 2); break;
    case 2:
    case 3: r = std::sqrt(double(dy) * dy / 4 + double(dx) * dx / 4); break;
    default: r = double((dx < dy ? dx : dy) / 2); break;
    }
    const bool same = f[0] == t[0] && f[1] == t[1] && f[2] == t[2];
    const uint8_t tb[3] = {uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2])};
    const uint8_t bgb[3] = {uint8_t(bg[0]), uint8_t(bg[1]), uint8_t(bg[2])};
    // The centre is pixel (dx / 2, dy / 2). With a width of 4, columns 0 and 1 have x = -2 and -1
    // and are copied to 3 and 2. With a width of 5, column 2 has x = 0 and mirrors onto itself.
    const int64_t hx = dx / 2, hy = dy / 2;
    const uint64_t row = uint64_t(dx) * 4;
    // The left half and, with an odd width, the centre column; the right half mirrors it.
    const uint32_t cols = (dx + 1) / 2;
    for (uint32_t j = 0; j < dy; ++j) {
        uint8_t* line = pbm + j * row;
        const double y = double(int64_t(j) - hy);
        for (uint32_t i = 0; i < cols; ++i) {
            const double x = double(int64_t(i) - hx);
            const double len = std::sqrt(x * x + y * y);
            // A radius of 0 holds only the centre.
            const double p = r > 0 ? len / r : (len > 0 ? 2.0 : 0.0);
            uint8_t v[3];
            const uint8_t* c = v;
            // Equal centre and rim colours fill the whole rectangle, including the area outside
            // the radius.
            if (same) {
                c = tb;
            } else if (p > 1) {
                c = bgb;
            } else {
                for (int k = 0; k < 3; ++k)
                    v[k] = to_byte(f[k] + (t[k] - f[k]) * p + 0.5);
            }
            put(line + uint64_t(i) * 4, c);
            put(line + uint64_t(dx - 1 - i) * 4, c);
        }
        if (!row_done(smid, j, dy))
            return 0;
    }
    return 1;
}

uint8_t pct_to_byte(float pct)
{
    // Single precision as typed values are: 70 % is byte 179.
    const float v = std::trunc(pct / 100.0f * 255.0f + 0.5f);
    return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
}

// text, when given, must hold 16 bytes; null asks for the number alone.
float byte_to_pct(uint8_t byte, char* text, int decimals)
{
    const float pct = float(byte) * 100.0f / 255.0f;
    if (text) {
        if (decimals <= 0) {
            std::snprintf(text, 16, "%d", int(std::trunc(pct + 0.5f)));
        } else {
            int whole = int(pct);
            // Rounds the hundredths to one digit, which can carry: byte 28 is 10.98 %, so 98 + 5
            // over 10 gives 10 tenths and the text becomes "11.0".
            int tenth = (int((pct - float(whole)) * 100.0f) + 5) / 10;
            if (tenth >= 10) {
                ++whole;
                tenth = 0;
            }
            std::snprintf(text, 16, "%d.%d", whole, tenth);
        }
    }
    return pct;
}

// text must have room for GRAD_TEXTLEN bytes; an unknown system returns before anything is
// written. The leading blank of the cyan forms does no harm on reading back, since parse skips
// leading blanks.
int32_t coldef_to_string(uint32_t system, const COLDEF* cd, char* text)
{
    auto v = [](uint8_t b) {
        char s[16];
        byte_to_pct(b, s, b ? 1 : 0);
        return std::string(s);
    };
    std::string s;
    switch (system) {
    case 0: s = "R" + v(cd->rgb.r) + " G" + v(cd->rgb.g) + " B" + v(cd->rgb.b); break;
    case 2: s = " C" + v(cd->cym.c) + " Y" + v(cd->cym.y) + " M" + v(cd->cym.m); break;
    case 3: s = " C" + v(cd->cymk.c) + " Y" + v(cd->cymk.y) + " M" + v(cd->cymk.m) + " K" + v(cd->cymk.k); break;
    case 4: s = "K" + v(cd->i.k); break;
    default: return -1;
    }
    write_back(text, s);
    return 0;
}

int32_t parse(int number, char* text)
{
    if (number < 0 || number > 3)
        return -1;
    // Upper case, one blank before each letter and between numbers, one blank at the end.
    const std::string in(text, strnlen(text, GRAD_TEXTLEN));
    std::string s;
    size_t i = 0;
    while (i < in.size() && is_blank(in[i]))
        ++i;
    // "r10 g 20b30" becomes "R10 G20 B30 ": the blank between a letter and its number goes, and
    // one is put in before the b. Leading blanks are already skipped, so s is not empty when
    // s.back() is read at a blank.
    for (; i < in.size(); ++i) {
        const char ch = upper(in[i]);
        if (is_blank(ch)) {
            size_t j = i;
            while (j < in.size() && is_blank(in[j]))
                ++j;
            const char next = j < in.size() ? upper(in[j]) : 0;
            if (next && (is_alpha(next) || (is_digit(s.back()) && is_digit(next))))
                s += ' ';
            i = j - 1;
            continue;
        }
        if (is_alpha(ch) && !s.empty() && s.back() != ' ')
            s += ' ';
        s += ch;
    }
    s += ' ';

    for (char ch : s) {
        if (ch != ' ' && ch != '.' && !is_digit(ch) && !std::strchr("RGBCYMKIHS", ch)) {
            mst_alert(kAlertChar, int(uint8_t(ch)));
            return -5;
        }
    }
    std::vector<Component> comps;
    std::vector<std::string> parts;
    // Each blank closes one part, so the blank appended above is what delivers the last one. An
    // empty field gives one empty part, which reads as a bare 0 and ends as grey "K0".
    for (size_t b = 0, e; (e = s.find(' ', b)) != std::string::npos; b = e + 1)
        parts.push_back(s.substr(b, e - b));
    if (parts.size() > 4)
        return -1;
    for (const std::string& p : parts) {
        Component c{};
        size_t at = 0;
        if (!p.empty() && is_alpha(p[0]))
            c.letter = p[at++];
        c.value = float(read_number(p.substr(at)));
        if (c.value > 100)
            c.value = 100;
        comps.push_back(c);
    }
    if (comps.size() == 2 && !comps[0].letter && !comps[1].letter)
        return -1;
    bool seen[256] = {};
    bool rgb = false, other = false;
    for (const Component& c : comps) {
        const uint8_t l = uint8_t(c.letter);
        // I, H and S pass the character test but are not checked for repeats; they still count as
        // a foreign system next to R, G or B.
        if (l && std::strchr("RGBCYMK", c.letter)) {
            if (seen[l]) {
                mst_alert(kAlertRepeat);
                return -6;
            }
            seen[l] = true;
        }
        rgb |= l && std::strchr("RGB", c.letter);
        other |= l && std::strchr("CYMKIHS", c.letter);
    }

    GRADUATE& g = graduate;
    // A lone number is black ink: 50 is stored as byte 128, displayed as grey 127 and written back
    // as "K50.2".
    if (comps.size() == 1 && (!comps[0].letter || comps[0].letter == 'K')) {
        const uint8_t k = pct_to_byte(comps[0].value);
        write_back(text, "K" + typed_text(comps[0].value));
        g.system[number] = 4;
        g.ColDef[number] = COLDEF{};
        g.ColDef[number].i.k = k;
        const uint8_t v = uint8_t(255 - k);
        g.rgb_color[number] = RDEF{0, 0, v, v, v};
        return 3;
    }
    const bool bare3 = comps.size() == 3 && !comps[0].letter && !comps[1].letter && !comps[2].letter;
    if (bare3 || rgb) {
        if (other) {
            mst_alert(kAlertMix);
            return -2;
        }
        float val[3] = {};
        // A letter picks its channel, a bare number the channel of its position, and channels not
        // named stay 0: "R10 20 30" is 10, 20, 30. A bare fourth number has no channel and is
        // dropped.
        for (size_t k = 0; k < comps.size(); ++k) {
            const char* at = comps[k].letter ? std::strchr("RGB", comps[k].letter) : nullptr;
            const size_t ch = at ? size_t(at - "RGB") : k;
            if (ch < 3)
                val[ch] = comps[k].value;
        }
        COLDEF cd{};
        cd.rgb = {0, pct_to_byte(val[0]), pct_to_byte(val[1]), pct_to_byte(val[2])};
        g.system[number] = 0;
        g.ColDef[number] = cd;
        g.rgb_color[number] = RDEF{0, 0, cd.rgb.r, cd.rgb.g, cd.rgb.b};
        coldef_to_string(0, &cd, text);
        return 1;
    }
    // Cyan, yellow, magenta and black by position or by letter.
    float val[4] = {};
    // Set by a K or by a bare fourth value, even if that is 0; it decides between system 3 and
    // system 2 and whether the text shows K.
    bool black = false;
    for (size_t k = 0; k < comps.size(); ++k) {
        const char l = comps[k].letter;
        const char* at = l ? std::strchr("CYMK", l) : nullptr;
        if (l && !at)
            continue;  // I, H and S are not read
        const size_t ch = at ? size_t(at - "CYMK") : k;
        val[ch] = comps[k].value;
        black |= ch == 3;
    }
    COLDEF cd{};
    // The struct takes black first, while val is in the order C, Y, M, K.
    cd.cymk = {black ? pct_to_byte(val[3]) : uint8_t(0), pct_to_byte(val[0]), pct_to_byte(val[1]),
               pct_to_byte(val[2])};
    std::string out = "C" + typed_text(val[0]) + " Y" + typed_text(val[1]) + " M" + typed_text(val[2]);
    if (black)
        out += " K" + typed_text(val[3]);
    write_back(text, out);
    const float k = black ? val[3] : 0;
    // Black is added to each ink and the sum capped at 100: C20 K30 gives red 50 %, byte 128. val
    // holds yellow before magenta, so green takes val[2] and blue val[1].
    auto shown = [k](float ink) { return pct_to_byte(100 - (ink + k > 100 ? 100 : ink + k)); };
    g.system[number] = black ? 3 : 2;
    g.ColDef[number] = cd;
    g.rgb_color[number] = RDEF{0, 0, shown(val[0]), shown(val[2]), shown(val[1])};
    return 2;
}

// The sign is kept apart, so val is never negative: "-5" gives '-' and 5. On 0, *pedit may already
// hold a sign or a value, so use it only after a 1.
int32_t ValidateVal(e_box* pedit, const char* str)
{
    *pedit = e_box{};
    const char* p = str;
    while (is_blank(*p))
        ++p;
    if (!is_digit(*p) && *p != '.' && *p != ',' && *p != '+' && *p != '-')
        return 0;
    if (*p == '+' || *p == '-') {
        pedit->sign = *p++;
        while (is_blank(*p))
            ++p;
    }
    std::string num;
    int separators = 0;
    for (; is_digit(*p) || *p == '.' || *p == ','; ++p) {
        if (is_digit(*p)) {
            num += *p;
        } else {
            // Point and comma both act as the decimal separator, "2,5" being 2.5; a second one
            // rejects the text, so digit grouping is not accepted.
            if (++separators > 1)
                return 0;
            num += '.';
        }
    }
    if (num.empty() || num == ".")
        return 0;
    pedit->val = float(read_number(num));
    while (is_blank(*p))
        ++p;
    if (*p == '%') {
        // The copied lengths include the terminator; mes holds exactly two characters and a zero.
        // A number without a unit counts as millimetres.
        std::memcpy(pedit->mes, "%", 2);
    } else if (!*p) {
        std::memcpy(pedit->mes, "mm", 3);
    } else {
        if (!p[1])
            return 0;
        const char unit[3] = {char(upper(p[0]) - 'A' + 'a'), char(upper(p[1]) - 'A' + 'a'), 0};
        if (std::strcmp(unit, "cm") && std::strcmp(unit, "mm") && std::strcmp(unit, "in"))
            return 0;
        std::memcpy(pedit->mes, unit, 3);
    }
    return 1;
}
