// Bitmap EPS scanning: comment lines and markers, pixel rows and the clipping path.

#include "epsread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vvgbuild.h"
#include "vxk/measure.h"

namespace eps {
namespace {

bool eol(uint8_t c) { return c == '\r' || c == '\n'; }
// A semicolon parts words just as a blank does, but a tab is not in the list and stays inside the
// word it touches.
bool sep(uint8_t c) { return c == ' ' || c == ';' || eol(c); }

// A number of the header; words that are none give 0.
uint32_t number(const char* w)
{
    // Clamping before the cast keeps sizes from wrapping: "-5" gives 0 and "3000000000" gives
    // 2147483647. Widths and heights thus fit in 31 bits, which the 64-bit products in shape_of
    // build on.
    const long long v = std::strtoll(w, nullptr, 10);
    return uint32_t(std::clamp<long long>(v, 0, 0x7FFFFFFF));
}

// One line end, CR, LF or CR LF, when the position stands at one.
void line_end(EpsFile& f)
{
    // CR is tested before LF so that CR LF goes as one line end; LF CR would count as two.
    if (f.pos < f.size && f.p[f.pos] == '\r')
        ++f.pos;
    if (f.pos < f.size && f.p[f.pos] == '\n')
        ++f.pos;
}

// A character that is no digit counts as 0 instead of failing, so "4G" reads as 0x40.
int hex(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The marker, then n numbers after it into v, the first four as size, bits and mode: 0, or the
// dialog refusing the file.
int32_t head_numbers(EpsFile& f, const char* marker, uint32_t* v, int n, EPSINF& inf)
{
    if (skip_till(f, marker, false) != 0)
        return kNoImage;
    char w[64];
    for (int i = 0; i < n; ++i) {
        if (!get_nexts(f, w))
            return kInvalid;
        v[i] = number(w);
    }
    // Bits and mode are capped at 255 before they are narrowed. Without the cap 264 bits would
    // become 8 and pass the checks that follow.
    inf.width = v[0], inf.height = v[1];
    inf.spp = uint8_t(std::min<uint32_t>(v[2], 255)), inf.plane = uint8_t(std::min<uint32_t>(v[3], 255));
    return 0;
}

// Works strictly forward through the file: the seven numbers, the quoted marker on the same line,
// the optional data size, then the marker standing alone before the pixels. For "%ImageData: 4 2 8
// 1 0 3 1" the result is 4 x 2, 8 bits, mode 1, no pad channels, mask 3 and binary data.
int32_t read_pshead(EpsFile& f, EPSINF& inf)
{
    uint32_t v[7] = {};
    if (const int32_t r = head_numbers(f, "%ImageData:", v, 7, inf); r != 0)
        return r;
    char w[64];
    inf.resv1 = uint8_t(std::min<uint32_t>(v[4], 255)), inf.mask = uint8_t(std::min<uint32_t>(v[5], 255));
    inf.format = uint8_t(std::min<uint32_t>(v[6], 255));
    // Just the depth and mode 2 are refused here; other modes pass and are judged by shape_of.
    if ((inf.spp != 1 && inf.spp != 8) || inf.plane == 2)
        return kUnsupported;
    if (inf.format >= 3 && inf.format <= 6)
        return kJpeg;
    // The quoted marker at the end of the line.
    while (f.pos < f.size && !eol(f.p[f.pos]) && f.p[f.pos] != '"')
        ++f.pos;
    if (f.pos >= f.size || f.p[f.pos] != '"')
        return kInvalid;
    size_t n = 0;
    for (++f.pos; f.pos < f.size && !eol(f.p[f.pos]) && f.p[f.pos] != '"'; ++f.pos)
        if (n + 1 < sizeof inf.imagename)
            inf.imagename[n++] = char(f.p[f.pos]);
    inf.imagename[n] = '\0';
    // An empty marker has to be caught before the search: skip_till answers it with -1, which
    // would be reported as kNoImage.
    if (n == 0)
        return kInvalid;
    // A search that fails runs to the end of the file, so the position is kept to go back to.
    const size_t after = f.pos;
    if (skip_till(f, "%%BeginBinary:", false) == 0 && get_nexts(f, w))
        inf.size = number(w);
    else
        f.pos = after;  // hexadecimal data need not say its size
    if (skip_till(f, inf.imagename, false) != 0)
        return kNoImage;
    // The marker's line end: the byte after it was read with it, an LF of CR LF is left.
    if (inf.format == 1) {
        // Binary data cannot go through skip_sep as hexadecimal data does: a first pixel of 0x20
        // or 0x3B would be swallowed as a separator.
        if (f.pos > 0 && f.p[f.pos - 1] == '\r' && f.pos < f.size && f.p[f.pos] == '\n')
            ++f.pos;
    } else {
        skip_sep(f);
    }
    return 0;
}

int32_t read_cdhead(EpsFile& f, EPSINF& inf)
{
    uint32_t v[4] = {};
    if (const int32_t r = head_numbers(f, "%Bitmap", v, 4, inf); r != 0)
        return r;
    // 24-bit bitmaps are not read: how their pixels lie in the file is not known.
    if ((inf.spp != 1 && inf.spp != 8) || inf.plane == 2)
        return kUnsupported;
    if (skip_till(f, "@I", false) != 0)
        return kNoImage;
    skip_sep(f);
    // Any format but 1 makes get_bytes read digit pairs and shape_of count two characters for a
    // byte.
    inf.format = 0;
    return 0;
}

// Pad channels count because their rows lie in the file between those of the colours: mode 3 with
// one pad channel gives 4.
uint32_t channels(const EPSINF& inf) { return inf.plane == 3 ? 3u + inf.resv1 : inf.plane == 4 ? 4u + inf.resv1 : 1u; }

}  // namespace

// Looks at one candidate a line: the first occurrence of the marker's first character after the
// position. When the text there differs, the rest of the line is dropped, so "newpath" is not
// found in "n newpath". Returns 0, kEof, or -1 for a marker that is empty or longer than 190;
// callers here test for nonzero.
int32_t skip_till(EpsFile& f, const char* s, bool back)
{
    const size_t len = std::strlen(s);
    if (len == 0 || len > 190)
        return -1;
    for (;;) {
        while (f.pos < f.size && f.p[f.pos] != uint8_t(s[0]))
            ++f.pos;
        if (f.pos >= f.size)
            return kEof;
        ++f.pos;
        size_t i = 1;
        // On a mismatch the position stays at the differing byte. If that byte is a line end,
        // skip_line takes just the line end and the next line is still searched from its start.
        while (i < len && f.pos < f.size && f.p[f.pos] == uint8_t(s[i]))
            ++f.pos, ++i;
        if (i == len) {
            // The byte behind the marker goes too, unless the file ends there; read_pshead looks
            // back at it to recognise CR LF.
            if (f.pos < f.size)
                ++f.pos;
            if (back)
                f.pos -= len;
            return 0;
        }
        if (f.pos >= f.size)
            return kEof;
        skip_line(f);
    }
}

void skip_line(EpsFile& f)
{
    while (f.pos < f.size && !eol(f.p[f.pos]))
        ++f.pos;
    line_end(f);
}

void skip_sep(EpsFile& f)
{
    // Line ends are separators as well, so get_nexts runs on into the following lines when one has
    // no more words.
    while (f.pos < f.size && sep(f.p[f.pos]))
        ++f.pos;
}

bool get_nexts(EpsFile& f, char* word)
{
    skip_sep(f);
    size_t n = 0;
    while (f.pos < f.size && !sep(f.p[f.pos])) {
        // The rest of a longer word is still read past, so the next call does not start in its
        // middle. With the terminator, word needs 64 bytes.
        if (n < 63)
            word[n++] = char(f.p[f.pos]);
        ++f.pos;
    }
    word[n] = '\0';
    // One separator is consumed with the word: after "8" and CR LF, the LF is left.
    if (f.pos < f.size)
        ++f.pos;
    return n > 0;
}

int32_t get_bytes(EpsFile& f, uint8_t format, uint32_t n, uint8_t* buffer)
{
    if (format == 1) {
        // The subtraction cannot wrap because the scanners stop at size, and a short file leaves
        // the buffer untouched.
        if (f.size - f.pos < n)
            return kEof;
        std::memcpy(buffer, f.p + f.pos, n);
        f.pos += n;
        return 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        int d[2];
        for (int& x : d) {
            // Line ends may fall anywhere, even between the two digits of a byte. Other separators
            // are not skipped: hex takes a blank as the digit 0.
            while (f.pos < f.size && eol(f.p[f.pos]))
                ++f.pos;
            if (f.pos >= f.size)
                return kEof;
            x = hex(f.p[f.pos++]);
        }
        buffer[i] = uint8_t(d[0] << 4 | d[1]);
    }
    return 0;
}

int32_t readheader(EpsFile& f, EPSINF& inf)
{
    inf = EPSINF{};
    char w[64];
    // Just the first word after the colon decides, so "Adobe Photoshop Version 5.0" is matched as
    // "Adobe". The image comment is then searched from here on and has to follow the creator line.
    if (skip_till(f, "%%Creator:", false) != 0 || !get_nexts(f, w))
        return kInvalid;
    if (std::strcmp(w, "Photoshop") == 0 || std::strcmp(w, "Adobe") == 0)
        inf.type = 0;
    else if (std::strcmp(w, "CorelDRAW!") == 0)
        inf.type = 1;
    else
        return kInvalid;
    return inf.type == 0 ? read_pshead(f, inf) : read_cdhead(f, inf);
}

int32_t shape_of(const EPSINF& inf, size_t file_size, Shape& s)
{
    s = Shape{};
    // In 64 bits neither the rounding nor 4 * w can wrap; a result too big for alignWidth is held
    // at UINT32_MAX and fails the size limit below.
    const uint64_t w = inf.width;
    // For a width of 5 the rows take 4 bytes at 1 bit (1 rounded up), 8 at 8 bits and 20 in
    // colour. Pad channels add scratch rows but leave the row length alone.
    if (inf.spp == 1 && inf.plane == 1)
        s.esize = 0, s.alignWidth = uint32_t(std::min<uint64_t>(((w + 7) / 8 + 3) & ~uint64_t(3), UINT32_MAX));
    else if (inf.spp == 8 && inf.plane == 1)
        s.esize = 1, s.alignWidth = uint32_t(std::min<uint64_t>((w + 3) & ~uint64_t(3), UINT32_MAX));
    else if (inf.spp == 8 && (inf.plane == 3 || inf.plane == 4) && inf.resv1 <= 4)
        s.esize = 3, s.alignWidth = uint32_t(std::min<uint64_t>(4 * w, UINT32_MAX)), s.cmyk = inf.plane == 4,
        s.scratch = channels(inf);
    else
        return kUnsupported;
    // What the rows need of the file, before anything is made for them.
    const uint64_t sample_bytes = inf.spp == 1 ? (w + 7) / 8 : w;
    // This is the least the data can take, as line ends between digits are not counted: 5 x 3 in
    // mode 3 with one pad channel needs 60 bytes in binary and 120 in hexadecimal.
    const uint64_t need = sample_bytes * inf.height * channels(inf) * (inf.format == 1 ? 1 : 2);
    // The limit covers the scratch rows along with the picture's rows.
    if (w == 0 || inf.height == 0 || need > file_size ||
        uint64_t(s.alignWidth) * (uint64_t(inf.height) + s.scratch) > 0x7FFF0000u - 16)
        return kUnsupported;
    return 0;
}

int32_t read_pixels(EpsFile& f, const EPSINF& inf, const Shape& s, uint8_t* rows, uint8_t* scratch,
                    const std::function<void(uint32_t)>& row)
{
    const uint32_t w = inf.width;
    for (uint32_t y = 0; y < inf.height; ++y) {
        uint8_t* out = rows + size_t(s.alignWidth) * y;
        int32_t r = 0;
        if (s.esize != 3) {
            // The bytes between the data and alignWidth are not written; they keep what the
            // caller's buffer held.
            r = get_bytes(f, inf.format, s.esize == 0 ? (w + 7) / 8 : w, out);
        } else {
            // The file holds a row as one run for each channel. Pad channels are read too, to
            // bring the position to the next row, but no pixel uses them.
            for (uint32_t c = 0; r == 0 && c < s.scratch; ++c)
                r = get_bytes(f, inf.format, w, scratch + size_t(c) * s.alignWidth);
            // With three channels the last pointer stands just behind the scratch rows; it is read
            // for CMYK alone, where there are at least four.
            const uint8_t* ch[4] = {scratch, scratch + s.alignWidth, scratch + 2 * size_t(s.alignWidth),
                                    scratch + 3 * size_t(s.alignWidth)};
            for (uint32_t x = 0; r == 0 && x < w; ++x) {
                uint8_t* px = out + 4 * size_t(x);
                if (s.cmyk) {  // channels C M Y K: pixels {K, C, Y, M} with no ink at 255
                    px[0] = uint8_t(255 - ch[3][x]), px[1] = uint8_t(255 - ch[0][x]);
                    px[2] = uint8_t(255 - ch[2][x]), px[3] = uint8_t(255 - ch[1][x]);
                } else {
                    px[0] = 0, px[1] = ch[0][x], px[2] = ch[1][x], px[3] = ch[2][x];
                }
            }
        }
        // Rows before the short one stay filled, and the callback does not run for the row that
        // failed.
        if (r != 0)
            return r;
        // The default argument is an empty function, and calling that would throw.
        if (row)
            row(y);
    }
    return 0;
}

bool find_mask(EpsFile& f)
{
    // The search starts over and moves the position, so the place of the first pixel is lost
    // unless the caller has kept it or read the pixels before.
    f.pos = 0;
    while (skip_till(f, "newpath", false) == 0) {
        const size_t after = f.pos;
        char a[64], b[64], m[64];
        if (get_nexts(f, a) && get_nexts(f, b) && get_nexts(f, m) && (std::strcmp(m, "m") == 0 || std::strcmp(m, "M") == 0)) {
            f.pos = after;
            return true;
        }
        // Going on right behind this "newpath", not behind the words tried, matters when they hold
        // another one: in "newpath newpath 0.1 0.2 m" the second is the match.
        f.pos = after;
    }
    return false;
}

int32_t get_path(EpsFile& f, std::vector<uint8_t>& objects)
{
    int32_t r = vvg_alloc();
    if (r < 0)
        return r;
    VOH t{};
    t.type = 4;
    t.width = t.height = 16384;
    if ((r = vvg_addnew(t)) < 0) {
        vvg_rel();
        return r;
    }
    int16_t v[6] = {};
    int count = 0;
    char w[64];
    const auto is = [&](const char* a, const char* b, const char* c = "") {
        return std::strcmp(w, a) == 0 || std::strcmp(w, b) == 0 || (*c && std::strcmp(w, c) == 0);
    };
    // A point reported as VVG_ERANGE counts as drawn, so the rest of the path is still read; other
    // failures end the loop.
    const auto drawn = [](int32_t s) { return s == VVG_ERANGE ? 0 : s; };
    while (r >= 0 && get_nexts(f, w)) {
        if ((w[0] >= '0' && w[0] <= '9') || w[0] == '-') {
            int32_t n = 0;
            if (w[0] == '0') {
                // Six decimals after "0.": the digits taken as millionths.
                for (const char* p = w[0] && w[1] ? w + 2 : w + 1; *p >= '0' && *p <= '9'; ++p)
                    n = std::min(n * 10 + (*p - '0'), 100000000);
            } else if (w[0] != '-') {
                // A word starting with 1 to 9 is taken as 1 whatever follows, and one starting
                // with a minus sign leaves n at 0.
                n = 1000000;
            }
            if (count < 6) {
                // Operands alternate between x and y, and y is turned over because PostScript
                // counts upwards: 0.100000 as x gives 1638, 0.200000 as y gives 800000 millionths
                // or 13107. Clamping comes before the cast since more than six decimals can make n
                // far larger than a million, beyond what int16_t holds.
                v[count] = int16_t(std::clamp(count % 2 == 0 ? mca_qmul(n, 16384, 1000000) : mca_qmul(1000000 - n, 16384, 1000000),
                                              -1, 16385));
                ++count;
            }
        } else if (is("m", "M", "moveto")) {
            r = drawn(vvg_moveto(v[0], v[1]));
            count = 0;
        } else if (is("l", "L", "lineto")) {
            r = drawn(vvg_lineto(v[0], v[1]));
            count = 0;
        } else if (is("c", "C")) {
            r = drawn(vvg_bez(v[0], v[1], v[2], v[3], v[4], v[5]));
            count = 0;
        } else if (is("n", "N")) {
        } else if (is("newpath", "Newpath")) {
            r = vvg_addnew(t);
        } else {
            // The first word that is neither a number nor a known operator ends the path, for
            // instance "closepath".
            break;
        }
    }
    if (r >= 0 && (r = vvg_eod()) == 0) {
        // Size and copy are taken while the build is open; vvg_rel closes it afterwards on success
        // and failure alike.
        objects.resize(vvg_size());
        r = vvg_copy(objects.data());
    }
    vvg_rel();
    if (r < 0)
        objects.clear();
    return r < 0 ? r : 0;
}

}  // namespace eps
