// HP-GL into path objects: a tokenizer over the buffer, a scan for the drawing's extent, and the
// interpreter that draws with the builder in 0..16384 of that extent.

#include "hpglconv.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vvgbuild.h"
#include "vxk/measure.h"

namespace hpgl {
namespace {

// Turns HP-GL text into path objects in two passes over one buffer. convert first runs
// GetPictureSize to find the drawing's extent, then the Interpreter, which scales positions into
// that extent and sends them to the vector-object builder. Both passes fetch commands through
// get_next and move a Pen, so they read positions in the same way. The Source carries the reading
// position, the label terminator and the mnemonic of a split coordinate list, and is rewound
// between the passes. The builder is opened after the scan and, once open, released whatever the
// result.
constexpr uint8_t kEsc = 27;
constexpr int32_t kFar = 1 << 29;  // positions are kept within this, so differences stay in 32 bits
constexpr int16_t kSpace = 16384;

// Packs two letters into one number so that mnemonics compare as integers: mn('P', 'D') is 0x5044.
constexpr uint16_t mn(char a, char b) { return uint16_t(uint8_t(a) << 8 | uint8_t(b)); }
uint16_t mnemonic(const char* t) { return mn(t[0], t[1]); }

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(uint8_t c) { return char(std::toupper(c)); }

// A number before the letter that ends an escape sequence; lower-case letters join parameters of
// one sequence and go on, as printer languages write them.
uint8_t escape_parameters(Source& s, int64_t* count)
{
    // With "3m5W" the m drops the 3, and W ends the sequence with the count 5. A negative count
    // comes back as 0.
    int64_t v = 0;
    bool neg = false;
    while (s.pos < s.size) {
        const uint8_t c = s.p[s.pos++];
        // The cap at 2^40 keeps a long run of digits from overflowing; skip_escape cuts the count
        // to the bytes left in the buffer anyway.
        if (c >= '0' && c <= '9')
            v = std::min<int64_t>(v * 10 + (c - '0'), int64_t(1) << 40);
        else if (c == '-')
            neg = true;
        else if (c >= 'a' && c <= 'z')
            v = 0, neg = false;
        else if (c >= 'A' && c <= 'Z') {
            *count = neg ? 0 : v;
            return c;
        }
    }
    *count = 0;
    return 0;
}

void skip_escape(Source& s)
{
    ++s.pos;
    if (s.pos >= s.size)
        return;
    const uint8_t c = s.p[s.pos];
    int64_t count = 0;
    if (c == '&' || c == '*' || c == '%') {
        ++s.pos;
        uint8_t group = 0;
        if (c != '%' && s.pos < s.size)
            group = s.p[s.pos++];
        // With ESC*b5WPD;;;IN the group is b and the count 5, so the five bytes PD;;; are jumped
        // and IN comes next.
        const uint8_t end = escape_parameters(s, &count);
        // Data bytes that follow, never beyond the buffer.
        if ((end == 'W' || end == 'V') && group != 't')
            s.pos += size_t(std::min<int64_t>(count, int64_t(s.size - s.pos)));
    } else if (c == '.') {
        while (s.pos < s.size && s.p[s.pos] != ';')
            ++s.pos;
    } else if (c == 'E') {
        ++s.pos;
    }
    // A semicolon left here would stand in front of the next command, and get_next would take it
    // as the end of the commands.
    while (s.pos < s.size && (s.p[s.pos] == '\n' || s.p[s.pos] == '\r' || s.p[s.pos] == ';'))
        ++s.pos;
}

void report(Source& s, uint8_t pass, const Hooks& h)
{
    // Each pass fills half of the meter: position 500 of 1000 gives 25 in pass 0 and 75 in pass 1.
    // The size counts as at least 1, so an empty buffer does not divide by zero.
    const int32_t pct = int32_t(uint64_t(s.pos) * 50 / std::max<size_t>(s.size, 1)) + pass * 50;
    if (pct != s.shown) {
        s.shown = pct;
        if (h.meter)
            h.meter(pct);
    }
}

const char* skip_field(const char* p)
{
    // A run of separators counts as one, so an empty field between two commas takes no parameter
    // number of its own.
    while (*p && *p != ' ' && *p != ',')
        ++p;
    while (*p == ' ' || *p == ',')
        ++p;
    return p;
}

const char* field(const char* token, int n)
{
    // A token shorter than a mnemonic has no parameters, and token + 2 would lie beyond its end.
    if (!token[0] || !token[1])
        return "";
    const char* p = token + 2;
    while (*p == ' ' || *p == ',')
        ++p;
    for (int i = 0; i < n && *p; ++i)
        p = skip_field(p);
    return p;
}

// Mnemonics the driver reads and ignores.
bool ignored(uint16_t m)
{
    static const char* const kNames =
        "ARATIPIRIWSC"  // parameters read, no effect
        "ACADBPBRBZCPCRCTDCDIDPDRDTDVEAECEPERESEWFIFNFRLOPCPEPGPPPSPTQLRARFRORPRRRTSASBSDSISLSRSSSTSVTDTRULVSWG";
    // The table is walked two characters at a time, so an entry of another length would shift
    // every name after it.
    for (const char* p = kNames; *p; p += 2)
        if (mn(p[0], p[1]) == m)
            return true;
    return false;
}

// These mnemonics take the branch of PA: relative mode goes off and their numbers are read as
// absolute pairs. The scan and the interpreter both ask here, so a change reaches both passes.
bool like_pa(uint16_t m)
{
    for (uint16_t x : {mn('P', 'A'), mn('M', 'C'), mn('M', 'G'), mn('M', 'T'), mn('N', 'P'), mn('N', 'R'), mn('O', 'D'),
                       mn('O', 'E'), mn('O', 'H'), mn('O', 'I'), mn('O', 'P'), mn('O', 'S')})
        if (x == m)
            return true;
    return false;
}

int32_t clamp_far(double v) { return int32_t(std::clamp(v, double(-kFar), double(kFar))); }

// Pen position and mode, shared by the scan and the conversion so both reach the same places.
struct Pen {
    int32_t x = 0, y = 0;
    bool rel = false;

    // The sums are made in double, because a parameter can be near 2^31. From 10,10 in relative
    // mode, 5,5 leads to 15,15.
    void to(const char* tok, int i)
    {
        const int32_t a = get_num(tok, i), b = get_num(tok, i + 1);
        x = rel ? clamp_far(double(x) + a) : clamp_far(a);
        y = rel ? clamp_far(double(y) + b) : clamp_far(b);
    }
    // The arc of AA: centre, radius, start and end angle; the position moves to its end.
    struct Arc {
        int32_t cx, cy;
        double r;
        int16_t sa, ea;
    };
    // AA0,10,90 from 10,10: the centre is 0,10, so dx is 10 and dy 0, the radius 10, the start
    // angle 0 and the end angle 90; the pen ends at 0,20. The centre is read as absolute even in
    // relative mode.
    Arc arc(const char* tok)
    {
        Arc a{clamp_far(get_num(tok, 0)), clamp_far(get_num(tok, 1)), 0, 0, 0};
        const double dx = double(x) - a.cx, dy = double(y) - a.cy;
        a.r = std::sqrt(dx * dx + dy * dy);
        a.sa = find_angle(clamp_far(dx), clamp_far(dy));
        // The sweep is cut to whole degrees. The end angle is not folded into 0..360, so it is
        // clamped to fit 16 bits.
        a.ea = int16_t(std::clamp<double>(a.sa + std::trunc(get_fnum(tok, 2)), -32768, 32767));
        const double rad = a.ea * M_PI / 180;
        x = clamp_far(a.cx + std::trunc(a.r * std::cos(rad)));
        y = clamp_far(a.cy + std::trunc(a.r * std::sin(rad)));
        return a;
    }
};

struct Widen {
    Extent& e;
    bool any = false;
    void add(int32_t x, int32_t y)
    {
        // The first point replaces the extent's starting values instead of widening them; a plot
        // lying wholly beyond 16384 would otherwise keep 16384 as its minimum.
        if (!any) {
            e.minx = e.maxx = x, e.miny = e.maxy = y;
            any = true;
            return;
        }
        e.minx = std::min(e.minx, x), e.maxx = std::max(e.maxx, x);
        e.miny = std::min(e.miny, y), e.maxy = std::max(e.maxy, y);
    }
};

RDEF colour_of(uint8_t index)
{
    static const uint8_t kRgb[8][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {127, 63, 0}};
    RDEF c{};
    const uint8_t* v = kRgb[index < 8 ? index : 0];
    c.red = v[0], c.green = v[1], c.blue = v[2];
    return c;
}

RDEF no_colour()
{
    RDEF c{};
    c.spec = 2;
    return c;
}

LDEF default_ldef()
{
    LDEF l{};
    l.width = 10;
    l.ljoin = 1;
    l.ftype = 2;
    return l;
}

// Refused points (beyond the extent) and commands without an object are skipped; other failures
// of the builder end the conversion.
int32_t drawn(int32_t r) { return r == VVG_ERANGE || r == VVG_ENOBUILD ? 0 : r; }

class Interpreter {
public:
    Interpreter(Source& s, const PenTable pens, const Hooks& h, const Extent& e) : s_(s), pens_(pens), h_(h), e_(e)
    {
        // A drawing without width or height would divide by zero when scaled. With size 1 a lone
        // vertical line lands at x 0.
        w_ = std::max(e.maxx - e.minx, 1);
        h2_ = std::max(e.maxy - e.miny, 1);
        reset();
        // The widths are set here and not in reset, so IN leaves them as they are.
        std::fill(std::begin(pw_), std::end(pw_), uint16_t(10));
    }

    int32_t run()
    {
        char tok[kTokenLen + 8];
        for (;;) {
            const int32_t n = get_next(s_, tok, 1, h_);
            if (n == kAbort)
                return kAbort;
            // This is a normal finish, also when get_next gave up at a character or token it could
            // not take: what was drawn before it is kept.
            if (n < 0)
                return 0;
            if (const int32_t r = command(tok, n); r != 0)
                return r;
        }
    }

private:
    void reset()
    {
        pen_ = Pen{};
        down_ = false;
        pm_ = 0;
        wu_ = 0;
        colour_ = colour_of(0);
        ft_ = 1;
        ldef_ = default_ldef();
        saved_ = false;
    }
    int16_t cx(int32_t x) const { return scaled(x - e_.minx, w_, false); }
    int16_t cy(int32_t y) const { return scaled(y - e_.miny, h2_, true); }
    // Maps a distance from the extent's edge to 0..16384. In an extent of 30, position 10 becomes
    // 5461 and, flipped for y, 10923, because plotter y grows upwards. The clamp to -1 and 16385
    // keeps far values from wrapping in 16 bits.
    static int16_t scaled(int32_t d, int32_t size, bool flip)
    {
        int64_t v = mca_qmul(d, kSpace, size);
        if (flip)
            v = kSpace - v;
        return int16_t(std::clamp<int64_t>(v, -1, kSpace + 1));  // outside stays outside
    }
    int16_t radius(double r, int32_t size) const { return int16_t(std::clamp<double>(std::trunc(r * kSpace / size), -1, kSpace + 1)); }

    int32_t start_object()
    {
        VOH v{};
        v.type = 4;
        v.width = v.height = uint16_t(kSpace);
        // A polygon is filled by FP after it, as the plotter fills its polygon buffer; edged alone
        // (EP), as plotting programs draw their lines, it has no area.
        v.ardef = no_colour();
        v.lrdef = colour_;
        v.ldef = ldef_;
        // Clearing fresh_ lets the next PD continue this object. polygon_ remembers, even after
        // PM2 has ended the mode, whether FP may fill it.
        fresh_ = false;
        polygon_ = pm_ != 0;
        return vvg_addnew(v);
    }

    int32_t command(const char* tok, int32_t n)
    {
        const uint16_t m = mnemonic(tok);
        int32_t r = 0;
        if (m == mn('I', 'N')) {
            reset();
        } else if (m == mn('D', 'F')) {
            pm_ = 0;
            pen_.rel = false;
            ldef_ = default_ldef();
            ft_ = 1;
        } else if (m == mn('S', 'P')) {
            const int32_t p = n ? get_num(tok, 0) : 0;
            // Pen 0, or SP without a number, draws without colour. Pens 1 to 8 go through the
            // chosen table: with 4 in its first entry SP1 draws blue. Other pens are black.
            colour_ = p == 0 ? no_colour() : p >= 1 && p <= 8 ? colour_of(pens_[p - 1]) : colour_of(0);
        } else if (m == mn('P', 'U')) {
            // In polygon mode lifting the pen does not end the object; the next PD adds another
            // outline to it.
            down_ = false;
            for (int i = 0; i + 1 < n; i += 2)
                pen_.to(tok, i);
        } else if (m == mn('P', 'D')) {
            ldef_.width = pw_[0];
            // An object begins when the pen comes down outside polygon mode, or at the first PD
            // after PM or a circle. In PM0;PD10,0;PU20,20;PD30,20 the first PD opens the object
            // and the second moves inside it.
            if ((!down_ && pm_ == 0) || fresh_) {
                if ((r = start_object()) < 0)
                    return r;
                r = drawn(vvg_moveto(cx(pen_.x), cy(pen_.y)));
            } else if (!down_) {
                r = drawn(vvg_moveto(cx(pen_.x), cy(pen_.y)));  // the next outline of one polygon
            }
            down_ = true;
            r = lines(tok, n, r);
        } else if (like_pa(m) || m == mn('P', 'R')) {
            pen_.rel = m == mn('P', 'R');
            r = lines(tok, n, 0);
        } else if (m == mn('C', 'I') || m == mn('C', 'F')) {
            if (n) {
                if ((r = start_object()) < 0)
                    return r;
                // Each axis takes its own radius: the extent is seldom square, and one radius
                // would draw an ellipse.
                const double rr = std::abs(get_fnum(tok, 0));
                const int16_t rx = radius(rr, w_), ry = radius(rr, h2_), x = cx(pen_.x), y = cy(pen_.y);
                // The path starts at the circle's rightmost point, where angle 0 lies. Centre and
                // radius can each be 16385, and their sum 32770 would not fit 16 bits.
                r = drawn(vvg_moveto(int16_t(std::min(x + rx, 32767)), y));
                if (r == 0)
                    r = drawn(vvg_arcc(x, y, rx, ry, 0, 360));
                fresh_ = true;  // lines that follow are no part of the circle
            }
        } else if (m == mn('A', 'A')) {
            if (n >= 3) {
                // The pen already stands at the arc's end after this call, so the next line starts
                // there. No object is begun here: an arc without one is refused by the builder and
                // skipped.
                const Pen::Arc a = pen_.arc(tok);
                const int16_t rx = radius(a.r, w_), ry = radius(a.r, h2_);
                // The sign of the sweep picks the direction; both calls take the start angle
                // first.
                r = drawn(get_fnum(tok, 2) < 0 ? vvg_arc(cx(a.cx), cy(a.cy), rx, ry, a.sa, a.ea)
                                               : vvg_arcc(cx(a.cx), cy(a.cy), rx, ry, a.sa, a.ea));
            }
        } else if (m == mn('P', 'M')) {
            // A missing number reads as 0 and so enters polygon mode. PM sets fresh_ whatever its
            // number, so the next PD opens an object of its own even while the pen is still down.
            const int32_t k = get_num(tok, 0);
            if (k == 0)
                pm_ = 1;
            else if (k == 2)
                pm_ = 0;
            fresh_ = true;
        } else if (m == mn('F', 'T')) {
            ft_ = n ? get_num(tok, 0) : 1;
            if (ft_ >= 0 && ft_ <= 2)
                ldef_.ftype = 1;
            else if (ft_ == 3 || ft_ == 4 || ft_ == 10 || ft_ == 11)
                ldef_.ftype = 2;
        } else if (m == mn('L', 'T')) {
            line_type(tok, n);
        } else if (m == mn('L', 'A')) {
            // The defaults come back first, so an attribute left out of the list is reset.
            // LA1,4,2,4 sets both line ends to 1 and the join to 2.
            ldef_.lstart = ldef_.lend = 0;
            ldef_.ljoin = 1;
            ldef_.ftype = 2;
            for (int i = 0; i + 1 < n; i += 2) {
                const int32_t k = get_num(tok, i), v = get_num(tok, i + 1);
                if (k == 1 && (v == 1 || v == 2))
                    ldef_.lstart = ldef_.lend = 0;
                else if (k == 1 && (v == 3 || v == 4))
                    ldef_.lstart = ldef_.lend = 1;
                else if (k == 2 && (v == 1 || v == 2 || v == 3 || v == 5))
                    ldef_.ljoin = 1;
                else if (k == 2 && v == 4)
                    ldef_.ljoin = 2;
                else if (k == 2 && v == 6)
                    ldef_.ljoin = 0;
            }
        } else if (m == mn('P', 'W')) {
            pen_width(tok, n);
        } else if (m == mn('W', 'U')) {
            const int32_t u = n ? get_num(tok, 0) : 0;
            if (u == 0 || u == 1)
                wu_ = u;
        } else if (m == mn('F', 'P')) {
            // polygon_ tells how the latest object was opened, so FP after plain lines changes
            // nothing. The fill type is set in this header's copy; ldef_ keeps its own for later
            // objects.
            if (polygon_) {
                VOH v{};
                v.type = 4;
                v.width = v.height = uint16_t(kSpace);
                v.ardef = colour_;
                v.lrdef = colour_;
                v.ldef = ldef_;
                v.ldef.ftype = 1;
                r = drawn(vvg_changevoh(v));
            }
        } else if (m == mn('L', 'B') || m == mn('L', 'M') || m == mn('S', 'M')) {
            pm_ = 0;
        } else if (!ignored(m)) {
            // An unknown mnemonic ends the whole conversion, and convert then drops the objects
            // built so far.
            return kUnknown;
        }
        return r < 0 ? r : 0;
    }

    // Every pair moves the pen, and draws a line to it while the pen is down.
    int32_t lines(const char* tok, int32_t n, int32_t r)
    {
        // r brings in the result of an earlier move, so a failure there stops before the first
        // pair. A last number without a partner is left out.
        for (int i = 0; r == 0 && i + 1 < n; i += 2) {
            pen_.to(tok, i);
            if (down_)
                r = drawn(vvg_lineto(cx(pen_.x), cy(pen_.y)));
        }
        return r;
    }

    void line_type(const char* tok, int32_t n)
    {
        // LT without a number saves the style with the pen's position and goes solid; LT99 brings
        // the style back if the pen is still there. LT2;LT;LT99 gives style 4 again, but with a
        // move before LT99 the style stays 0.
        if (n == 0) {
            saved_style_ = ldef_.lstyle;
            saved_x_ = pen_.x, saved_y_ = pen_.y;
            saved_ = true;
            ldef_.lstyle = 0;
            return;
        }
        const int32_t p = get_num(tok, 0);
        if (p == 99) {
            if (saved_ && saved_x_ == pen_.x && saved_y_ == pen_.y)
                ldef_.lstyle = saved_style_;
            return;
        }
        // Negative types take the style of their positive twin; a type without a case keeps the
        // current style.
        switch (std::abs(p)) {
        case 0:
        case 1: ldef_.lstyle = 6; break;
        case 2: ldef_.lstyle = 4; break;
        case 3: ldef_.lstyle = 1; break;
        case 5: ldef_.lstyle = 3; break;
        case 4:
        case 6:
        case 7:
        case 8: ldef_.lstyle = 5; break;
        default: break;
        }
    }

    // Widths as the plotter file gives them are not followed (every line takes the first pen's).
    void pen_width(const char* tok, int32_t n)
    {
        if (n == 0) {
            // A bare PW gives 16 in unit 0 and 10 in unit 1; PW with a single number that is not
            // negative puts 10 back.
            pw_[0] = wu_ == 0 ? 16 : 10;
            return;
        }
        if (get_fnum(tok, 0) < 0)
            return;
        if (n == 1)
            std::fill(std::begin(pw_), std::end(pw_), uint16_t(10));
        else if (const int32_t k = get_num(tok, 1); k >= 0 && k <= 7)
            pw_[0] = 10;
    }

    Source& s_;
    const uint8_t* pens_;
    const Hooks& h_;
    Extent e_;
    int32_t w_ = 1, h2_ = 1;
    Pen pen_;
    bool down_ = false, fresh_ = false, saved_ = false, polygon_ = false;
    int pm_ = 0, wu_ = 0;
    int32_t ft_ = 1;
    RDEF colour_{};
    LDEF ldef_{};
    uint8_t saved_style_ = 0;
    int32_t saved_x_ = 0, saved_y_ = 0;
    uint16_t pw_[8] = {};
};

}  // namespace

namespace {

// The parameters of the command in token, up to its ';' or the letter of the next.
int32_t parameters(Source& s, char* token)
{
    size_t n = 2;
    int32_t count = 0;
    bool in_number = false;
    while (s.pos < s.size) {
        const uint8_t ch = s.p[s.pos];
        if (ch == ';') {
            ++s.pos;
            break;
        }
        // The letter or escape stays unread, since the next command starts with it; a semicolon
        // belongs to this command and is consumed.
        if (is_letter(ch) || ch == kEsc)
            break;
        const bool digit = (ch >= '0' && ch <= '9') || ch == '.';
        // Plotting programs write long coordinate lists: they are cut between whole pairs.
        if (!digit && count > 0 && count % 2 == 0 && n + 40 > kTokenLen) {
            // The position stays on the separator and more keeps the mnemonic, so the next
            // get_next call goes on as the same command. The cut comes after an even count once n
            // is above 60, which leaves about 40 characters for one more pair.
            s.more[0] = token[0], s.more[1] = token[1];
            break;
        }
        // A round writes at most two characters and the end mark needs one more, so this bound
        // keeps the token inside kTokenLen.
        if (n + 2 >= kTokenLen - 1)
            return -1;
        if (digit) {
            if (!in_number)
                ++count;
            in_number = true;
            token[n++] = char(ch);
        } else {
            in_number = false;
            token[n++] = ' ';
            // A sign starts a new number behind its own blank, so 10-5 reads as 10 and -5.
            if (ch == '+' || ch == '-')
                token[n++] = char(ch);
        }
        ++s.pos;
    }
    token[n] = '\0';
    return count;
}

}  // namespace

int32_t get_next(Source& s, char* token, uint8_t pass, const Hooks& h)
{
    if (s.more[0]) {
        token[0] = s.more[0], token[1] = s.more[1];
        // Cleared before the call, because parameters sets it again when the rest of the list is
        // still too long.
        s.more[0] = 0;
        return parameters(s, token);
    }
    uint8_t c = 0;
    for (;;) {
        if (s.pos >= s.size)
            return -1;
        report(s, pass, h);
        if (h.abort && h.abort())
            return kAbort;
        while (s.pos < s.size && (s.p[s.pos] == '\n' || s.p[s.pos] == '\r'))
            ++s.pos;
        if (s.pos >= s.size)
            return -1;
        c = s.p[s.pos];
        if (c != kEsc)
            break;
        skip_escape(s);
    }
    // Anything else in front of a command ends the reading, even a blank or a second semicolon.
    if (!is_letter(c))
        return -1;
    ++s.pos;
    token[0] = upper(c);
    token[1] = s.pos < s.size && is_letter(s.p[s.pos]) ? upper(s.p[s.pos++]) : ' ';
    token[2] = '\0';
    const uint16_t m = mnemonic(token);
    if (m == mn('L', 'B')) {
        // The label's text is not read as commands: it runs to its terminator.
        while (s.pos < s.size && s.p[s.pos] != s.terminator)
            ++s.pos;
        if (s.pos < s.size)
            ++s.pos;
        if (s.pos < s.size && s.p[s.pos] == ';')
            ++s.pos;
        return 0;
    }
    // The terminator is taken raw, before parameters runs, because it may be a digit or a letter.
    if (m == mn('D', 'T') && s.pos < s.size && s.p[s.pos] != ';' && s.p[s.pos] != kEsc)
        s.terminator = s.p[s.pos++];
    return parameters(s, token);
}

int32_t get_num(const char* token, int n)
{
    const double v = get_fnum(token, n);
    // Clamped before the cast, since converting a double outside the int32_t range is undefined.
    // Fractions are cut towards zero: 20.5 gives 20.
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

double get_fnum(const char* token, int n)
{
    const char* p = field(token, n);
    if (!*p)
        return 0;
    const double v = std::strtod(p, nullptr);
    return std::isfinite(v) ? v : 0;
}

int16_t find_angle(int32_t dx, int32_t dy)
{
    if (dx == 0)
        return dy < 0 ? 270 : 90;
    if (dy == 0)
        return dx < 0 ? 180 : 0;
    // atan covers -90 to 90 and cannot tell opposite directions apart, so a negative dx adds 180:
    // (-1,-1) gives 45 + 180 = 225. (1,-1) stays at -45, so results are not folded into 0..360.
    int16_t a = int16_t(std::atan(double(dy) / dx) * 180 / M_PI);
    if (dx < 0)
        a = int16_t(a + 180);
    return a;
}

int32_t GetPictureSize(Source& s, Extent& e, const Hooks& h)
{
    s.pos = 0;
    s.terminator = 3;
    s.more[0] = 0;
    Widen widen{e};
    Pen pen;
    char tok[kTokenLen + 8];
    for (;;) {
        const int32_t n = get_next(s, tok, 0, h);
        if (n == kAbort)
            return kAbort;
        // Commands behind the point where get_next gives up do not count, as the interpreter will
        // not draw them either.
        if (n < 0)
            break;
        const uint16_t m = mnemonic(tok);
        if (m == mn('I', 'N')) {
            pen = Pen{};
        } else if (m == mn('D', 'F')) {
            pen.rel = false;
        } else if (m == mn('P', 'S') && n >= 2 && get_num(tok, 0) != 0 && get_num(tok, 1) != 0) {
            // PS with two nonzero sizes fixes the extent from 0,0, and the rest of the file is not
            // scanned.
            e = Extent{0, 0, get_num(tok, 0), get_num(tok, 1)};
            s.pos = 0;
            s.more[0] = 0;
            return 0;
        } else if (m == mn('P', 'U') || m == mn('P', 'D') || like_pa(m) || m == mn('P', 'R')) {
            if (like_pa(m) || m == mn('P', 'R'))
                pen.rel = m == mn('P', 'R');
            for (int i = 0; i + 1 < n; i += 2) {
                pen.to(tok, i);
                widen.add(pen.x, pen.y);
            }
        } else if (m == mn('A', 'A') && n >= 3) {
            const Pen::Arc a = pen.arc(tok);
            // The whole circle counts, even for a short arc, and the radius is rounded up so that
            // the box does not cut it.
            const int32_t r = clamp_far(std::ceil(a.r));
            widen.add(clamp_far(double(a.cx) - r), clamp_far(double(a.cy) - r));
            widen.add(clamp_far(double(a.cx) + r), clamp_far(double(a.cy) + r));
        }
    }
    // Without a point the extent would keep its starting values, where the minimum lies above the
    // maximum.
    if (!widen.any)
        e = Extent{0, 0, 0, 0};
    s.pos = 0;
    // A terminator left over from a late DT would make labels before it end in the wrong place in
    // the second pass.
    s.terminator = 3;
    s.more[0] = 0;
    return 0;
}

int32_t convert(Source& s, const PenTable pens, const Hooks& h, Drawing& out)
{
    Extent e;
    int32_t r = GetPictureSize(s, e, h);
    if (r != 0)
        return r;
    // Opened after the scan, so a stop during the scan has no build to release.
    if ((r = vvg_alloc()) < 0)
        return r;
    r = Interpreter(s, pens, h, e).run();
    if (r == 0 && (r = vvg_eod()) == 0) {
        out.objects.resize(vvg_size());
        r = vvg_copy(out.objects.data());
    }
    // Released before the result is looked at, so success and failure both close the build.
    vvg_rel();
    if (r != 0) {
        out.objects.clear();
        return r;
    }
    // One plotter unit is 1/40 mm, 250 base units.
    out.bestw = uint32_t(std::min<uint64_t>(uint64_t(std::llabs(int64_t(e.maxx) - e.minx)) * 250, UINT32_MAX));
    // The product is made in 64 bits and capped, since 2^30 units times 250 does not fit 32. An
    // extent of 20 units gives 5000 base units, which is 0.5 mm.
    out.besth = uint32_t(std::min<uint64_t>(uint64_t(std::llabs(int64_t(e.maxy) - e.miny)) * 250, UINT32_MAX));
    return 0;
}

}  // namespace hpgl
