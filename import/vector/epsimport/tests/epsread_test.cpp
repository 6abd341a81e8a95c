// Bitmap EPS files laid out by a generator as the two writers lay them out: every bit depth and
// colour mode, binary and hexadecimal data, and CR, LF and CR LF line ends give the same pixels;
// the clipping path's points; files the reader refuses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "epsread.h"
#include "store/tests/fixture.h"
#include "vvgbuild.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a file and works out the raster expected from it, both from sample(), so no stored
// pictures are needed. The default width of 5 is a multiple of neither 4 nor 8, which brings row
// padding and a partly used last byte into the tests.
struct Gen {
    uint32_t w = 5, h = 3;
    int bits = 8, mode = 1, format = 1, pad = 0;
    std::string eol = "\n";
    std::string path;  // PostScript path lines put before the image
    bool program = false;  // define "beginimage" so that a PostScript interpreter draws the pixels

    // Channel c of sample x, y.
    static uint8_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 37 + y * 91 + c * 53 + 7); }
    // Pad channels count in modes 3 and 4 alone, the same rule as in the reader.
    uint32_t channels() const { return mode == 3 ? 3 + pad : mode == 4 ? 4 + pad : 1; }
    // Bytes of one channel's row in the file, without the padding of the raster.
    uint32_t row_bytes() const { return bits == 1 ? (w + 7) / 8 : w; }

    std::string file() const
    {
        std::string data;
        for (uint32_t y = 0; y < h; ++y) {
            // Rows are written channel by channel, the order read_pixels expects, with pad
            // channels last.
            for (uint32_t c = 0; c < channels(); ++c) {
                std::string row;
                for (uint32_t x = 0; x < row_bytes(); ++x)
                    row += char(sample(x, y, c));
                if (format == 1) {
                    // Binary rows follow one another directly; a line end between them would be
                    // read as pixels.
                    data += row;
                } else {
                    static const char* hx = "0123456789ABCDEF";
                    for (unsigned char b : row)
                        data += std::string{hx[b >> 4], hx[b & 15]};
                    // The line end after each channel's digits makes get_bytes skip line ends
                    // within the data.
                    data += eol;
                }
            }
        }
        // The path and the prolog go before %%BeginBinary. The reader passes that line before it
        // looks for the marker, so the "/beginimage" defined in the prolog is not mistaken for it.
        // The size written there counts the line ends of hexadecimal data too.
        std::string f = "%!PS-Adobe-3.0 EPSF-3.0" + eol + "%%Creator: Adobe Photoshop Version 5.0" + eol +
                        "%%BoundingBox: 0 0 " + std::to_string(w) + " " + std::to_string(h) + eol +
                        "%ImageData: " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(bits) + " " +
                        std::to_string(mode) + " " + std::to_string(pad) + " 3 " + std::to_string(format) +
                        " \"beginimage\"" + eol + path + (program ? prolog() : "") + "%%BeginBinary: " + std::to_string(data.size()) + eol +
                        "beginimage" + eol + data + eol + "%%EndBinary" + eol;
        return f;
    }
    // The image operator reading each colour channel's row in turn from the file, pad channels
    // read and dropped behind the last one, as the writers' own prologs do.
    std::string prolog() const
    {
        // Pad channels are left out here because the colour space and the Decode array must match
        // the colours alone.
        const uint32_t colours = mode == 3 ? 3 : mode == 4 ? 4 : 1;
        const std::string read = format == 1 ? " readstring" : " readhexstring";
        // A string of its own for pad rows, so that reading them does not overwrite a colour's
        // row.
        std::string s = "/vxrow " + std::to_string(row_bytes()) + " string def" + eol;
        // An image fills the unit square, so scaling by w and h makes a sample one point wide and
        // high. The negative height in the ImageMatrix puts the first row at the top.
        s += "/beginimage { " + std::to_string(w) + " " + std::to_string(h) + " scale " +
             (colours == 1 ? "/DeviceGray" : colours == 3 ? "/DeviceRGB" : "/DeviceCMYK") + " setcolorspace" + eol;
        s += "<< /ImageType 1 /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " /BitsPerComponent " +
             std::to_string(bits) + " /Decode [";
        // One pair for each colour; "0 1" leaves the samples as they are stored.
        for (uint32_t c = 0; c < colours; ++c)
            s += " 0 1";
        s += " ] /ImageMatrix [" + std::to_string(w) + " 0 0 -" + std::to_string(h) + " 0 " + std::to_string(h) +
             "] /MultipleDataSources true /DataSource [";
        // With several data sources the interpreter calls one procedure per colour in turn, which
        // matches the order of the channel rows in the file.
        for (uint32_t c = 0; c < colours; ++c) {
            // The first pop drops the flag readstring or readhexstring leaves, so the string with
            // the row remains as the procedure's result.
            s += " { currentfile " + std::to_string(row_bytes()) + " string" + read + " pop";
            // The last colour's procedure also reads the pad rows, or the next row would start in
            // them. "pop pop" drops flag and string, leaving the colour's own row on the stack.
            if (c + 1 == colours)
                for (uint32_t p = colours; p < channels(); ++p)
                    s += " currentfile vxrow" + read + " pop pop";
            s += " }";
        }
        return s + " ] >> image } def" + eol;
    }
    // The rows the raster must hold.
    Bytes rows(const eps::Shape& s) const
    {
        // Starts at zero, so the padding bytes are compared as well; read() hands the reader a
        // zeroed buffer too.
        Bytes out(size_t(s.alignWidth) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < (s.esize == 3 ? w : row_bytes()); ++x) {
                // Colour pixels are 4 bytes apart, while for grey and 1-bit rows x counts bytes.
                uint8_t* o = &out[size_t(y) * s.alignWidth + (s.esize == 3 ? 4 * x : x)];
                if (mode == 3) {
                    // The first pixel has the samples 7, 60 and 113 and becomes {0, 7, 60, 113}.
                    o[0] = 0, o[1] = sample(x, y, 0), o[2] = sample(x, y, 1), o[3] = sample(x, y, 2);
                } else if (mode == 4) {
                    // Yellow comes before magenta here. The first pixel's samples 7, 60, 113 and
                    // 166 become {89, 248, 142, 195}.
                    o[0] = uint8_t(255 - sample(x, y, 3)), o[1] = uint8_t(255 - sample(x, y, 0));
                    o[2] = uint8_t(255 - sample(x, y, 2)), o[3] = uint8_t(255 - sample(x, y, 1));
                } else {
                    o[0] = sample(x, y, 0);
                }
            }
        return out;
    }
};

// What one run of the reader gave; rows stays empty when the header or the shape is refused.
struct Read {
    int32_t r = 0;
    eps::EPSINF inf;
    eps::Shape shape;
    Bytes rows;
};

// Calls the reader in the order it needs: the header leaves the position at the first pixel, the
// shape gives the buffer sizes, and then the rows are read.
Read read(const std::string& file)
{
    Read x;
    eps::EpsFile f{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
    // The size handed over is what remains behind the header, so comment lines do not count as
    // room for pixels. The first status other than 0 is returned and the later steps are not run.
    if ((x.r = eps::readheader(f, x.inf)) != 0 || (x.r = eps::shape_of(x.inf, f.size - f.pos, x.shape)) != 0)
        return x;
    x.rows.resize(size_t(x.shape.alignWidth) * x.inf.height);
    // Empty for grey and 1-bit pictures, whose scratch count is 0.
    Bytes scratch(size_t(x.shape.alignWidth) * x.shape.scratch);
    x.r = eps::read_pixels(f, x.inf, x.shape, x.rows.data(), scratch.data());
    return x;
}

TEST(EpsRead, EveryDepthModeEncodingAndLineEnd)
{
    // The last column is the row length for a width of 5: 1 byte rounded to 4, 5 rounded to 8, and
    // 4 times 5. The kinds with a pad channel expect the same 20 as those without.
    const struct {
        int bits, mode, pad;
        uint8_t esize;
        uint32_t align;
    } kinds[] = {{1, 1, 0, 0, 4}, {8, 1, 0, 1, 8}, {8, 3, 0, 3, 20}, {8, 3, 1, 3, 20}, {8, 4, 0, 3, 20}, {8, 4, 1, 3, 20}};
    for (const auto& k : kinds)
        for (int format : {1, 2})
            for (const char* eol : {"\r", "\n", "\r\n"}) {
                Gen g;
                g.bits = k.bits, g.mode = k.mode, g.pad = k.pad, g.format = format, g.eol = eol;
                // For a single-character line end eol[1] is the terminating zero, so the trace
                // shows CR as 130, LF as 100 and CR LF as 1310.
                SCOPED_TRACE(::testing::Message() << k.bits << " bits, mode " << k.mode << ", pad " << k.pad
                                                  << ", format " << format << ", line end " << int(eol[0]) << int(eol[1]));
                const Read x = read(g.file());
                ASSERT_EQ(x.r, 0);
                EXPECT_EQ(x.inf.type, 0);
                EXPECT_EQ(x.inf.width, 5u);
                EXPECT_EQ(x.shape.esize, k.esize);
                EXPECT_EQ(x.shape.alignWidth, k.align);
                EXPECT_EQ(x.shape.cmyk, k.mode == 4);
                EXPECT_EQ(x.rows, g.rows(x.shape));
            }
}

TEST(EpsRead, CorelDrawBitmaps)
{
    // The marker search takes the CR behind "@I" and skip_sep the LF, which leaves the first digit
    // next.
    const std::string f = "%!PS-Adobe-2.0 EPSF-2.0\r\n%%Creator: CorelDRAW! 5\r\n%Bitmap 3 2 8 1\r\n@I\r\n"
                          "0A0B0C\r\n1A1B1C\r\n";
    const Read x = read(f);
    ASSERT_EQ(x.r, 0);
    EXPECT_EQ(x.inf.type, 1);
    // Three samples are padded to 4 bytes; the zeros come from the buffer made in read().
    EXPECT_EQ(x.rows, (Bytes{0x0A, 0x0B, 0x0C, 0, 0x1A, 0x1B, 0x1C, 0}));
}

TEST(EpsRead, Refusals)
{
    Gen jpeg;
    // The generator writes digits for any format but 1; it does not matter here, since the format
    // number alone brings the refusal.
    jpeg.format = 3;
    Gen sixteen;
    sixteen.bits = 16;
    Gen lab;
    lab.mode = 2;
    Gen huge;
    huge.w = 100000;  // rows the file does not hold
    std::string huge_file = Gen{}.file();
    // Replaces the 15 characters up to the height. The file still holds 15 data bytes, while about
    // ten thousand million would be needed, so shape_of refuses it before a buffer is made.
    huge_file.replace(huge_file.find("%ImageData: 5 3"), 15, "%ImageData: 99999 99999");
    const struct {
        const char* name;
        std::string file;
        int32_t r;
    } cases[] = {
        {"another creator", "%!PS\n%%Creator: Other\n", eps::kInvalid},
        {"no creator", "%!PS\n", eps::kInvalid},
        {"JPEG data", jpeg.file(), eps::kJpeg},
        {"16 bits", sixteen.file(), eps::kUnsupported},
        {"mode 2", lab.file(), eps::kUnsupported},
        {"a size the file does not hold", huge_file, eps::kUnsupported},
        {"CorelDRAW 24 bits", "%%Creator: CorelDRAW! 5\n%Bitmap 3 2 24 1\n@I\n00\n", eps::kUnsupported},
        {"CorelDRAW without a bitmap", "%%Creator: CorelDRAW! 5\n", eps::kNoImage},
        {"no image marker", "%%Creator: Photoshop\n%ImageData: 1 1 8 1 0 1 1 \"x\"\n", eps::kNoImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the exact status also shows which step refused: kNoImage, for one, comes from
        // a marker that was not found, not from a bad number.
        EXPECT_EQ(read(c.file).r, c.r);
    }
}

// Ghostscript draws each generated file as PostScript; its pixels must be what the reader made of
// it, within Ghostscript's rounding, read as the raster's kinds are read: 1-bit 1 = white, grey and RGB as stored, and CMYK
// pixels {K, C, Y, M} holding 255 less the ink.
std::string run_ghostscript(const std::string& ps, const char* device, const std::string& dir)
{
    const std::string in = dir + "/in.eps", out = dir + "/out.raw";
    std::ofstream(in, std::ios::binary) << ps;
    // Without this, a run that wrote nothing could be judged by the picture of the run before.
    std::remove(out.c_str());
    // At 72 dots an inch a point is one pixel, and -dEPSCrop cuts the page to the bounding box of
    // w by h, so the output has one pixel for each sample.
    const std::string cmd = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -dGrayValues=256 -sDEVICE=") +
                            device + " -sOutputFile=" + out + " " + in + " >/dev/null 2>&1";
    // An empty string stands for a failed run; the test asserts that it got something before it
    // compares.
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream f(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The samples of a binary PNM (P5 or P6) behind its header.
Bytes pnm_samples(const std::string& pnm)
{
    size_t at = 0;
    // The four fields are the magic number, width, height and largest value. A comment running
    // from "#" to the line end is passed without counting as a field.
    for (int fields = 0; fields < 4 && at < pnm.size();) {
        while (at < pnm.size() && std::isspace(static_cast<unsigned char>(pnm[at])))
            ++at;
        if (at < pnm.size() && pnm[at] == '#') {
            while (at < pnm.size() && pnm[at] != '\n')
                ++at;
            continue;
        }
        while (at < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[at])))
            ++at;
        ++fields;
    }
    // Exactly one byte of white space parts the header from the samples. Skipping more would eat
    // samples such as 0x20 or 0x0A; the min keeps a cut-off header from reaching past the end.
    return Bytes(pnm.begin() + std::min(at + 1, pnm.size()), pnm.end());
}

TEST(EpsRead, GhostscriptDrawsWhatTheReaderReads)
{
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Ghostscript is not installed (scripts/setup installs it)";
    const vxtest::TempDir tmp;
    const std::string dir = tmp.str();
    const struct {
        int bits, mode, pad;
        const char* device;
    } kinds[] = {{1, 1, 0, "pgmraw"}, {8, 1, 0, "pgmraw"}, {8, 3, 0, "ppmraw"}, {8, 3, 1, "ppmraw"},
                 {8, 4, 0, "bitcmyk"}, {8, 4, 1, "bitcmyk"}};
    // Line ends take turns: the exact test above has every combination.
    const char* const eols[] = {"\r", "\n", "\r\n"};
    // Six kinds in two formats make twelve files, so each of the three line ends is used four
    // times.
    int turn = 0;
    for (const auto& k : kinds)
        for (int format : {1, 2}) {
            {
                const char* eol = eols[turn++ % 3];
                Gen g;
                // A width of 13 leaves three unused bits in the second byte of a 1-bit row.
                g.w = 13, g.h = 4, g.bits = k.bits, g.mode = k.mode, g.pad = k.pad, g.format = format, g.eol = eol;
                g.program = true;
                SCOPED_TRACE(::testing::Message() << k.bits << " bits, mode " << k.mode << ", pad " << k.pad
                                                  << ", format " << format << ", line end " << int(eol[0]) << int(eol[1]));
                const std::string file = g.file();
                const Read x = read(file);
                ASSERT_EQ(x.r, 0);
                const std::string drawn = run_ghostscript(file, k.device, dir);
                ASSERT_FALSE(drawn.empty()) << "Ghostscript did not draw the file";
                // The bitcmyk output is bare samples without a header; the other two devices write
                // a PNM.
                const Bytes gs = std::string(k.device) == "bitcmyk" ? Bytes(drawn.begin(), drawn.end()) : pnm_samples(drawn);
                const uint32_t per = k.mode == 3 ? 3 : k.mode == 4 ? 4 : 1;
                // Pad channels must not show up in the drawing, so just the colours are counted.
                ASSERT_EQ(gs.size(), size_t(g.w) * g.h * per);
                Bytes ours;
                for (uint32_t y = 0; y < g.h; ++y)
                    for (uint32_t px = 0; px < g.w; ++px) {
                        const uint8_t* row = &x.rows[size_t(y) * x.shape.alignWidth];
                        if (k.bits == 1) {
                            // The leftmost pixel is the highest bit: pixel 12 is in byte 1 under
                            // the mask 0x08. The loop ends at the width, so the unused bits are
                            // not compared.
                            ours.push_back(row[px / 8] & (0x80 >> (px % 8)) ? 255 : 0);
                        } else if (k.mode == 1) {
                            ours.push_back(row[px]);
                        } else if (k.mode == 3) {
                            ours.insert(ours.end(), {row[4 * px + 1], row[4 * px + 2], row[4 * px + 3]});
                        } else {
                            const uint8_t* p = &row[4 * px];
                            // Undoes the raster's order and inversion to get back the inks as C,
                            // M, Y, K, the order Ghostscript writes.
                            ours.insert(ours.end(), {uint8_t(255 - p[1]), uint8_t(255 - p[3]), uint8_t(255 - p[2]),
                                                     uint8_t(255 - p[0])});
                        }
                    }
                // Ghostscript's colour conversion rounds by one level at most.
                size_t off = 0;
                // Counts the samples that are off instead of asserting on each, so a failure gives
                // one number.
                for (size_t i = 0; i < ours.size(); ++i)
                    off += std::abs(int(ours[i]) - int(gs[i])) > 1;
                EXPECT_EQ(off, 0u) << "samples differing by more than one level";
            }
        }
}

class EpsPath : public vxt::StoreTest {};

TEST_F(EpsPath, PointsOfTheClippingPath)
{
    Gen g;
    g.path = "newpath 0.100000 0.200000 m 0.900000 0.200000 l 0.900000 0.800000 l\nclosepath clip\n";
    const std::string file = g.file();
    eps::EpsFile f{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
    // Has to come before get_path, which starts reading at the position left just behind
    // "newpath".
    ASSERT_TRUE(eps::find_mask(f));
    std::vector<uint8_t> objects;
    ASSERT_EQ(eps::get_path(f, objects), 0);
    VOH v;
    // The packed objects start with the header of the first one. It is copied out because a byte
    // vector promises no alignment for VOH.
    std::memcpy(&v, objects.data(), sizeof v);
    // The points (1638, 13107), (14746, 13107), (14746, 3277) give the object's box.
    EXPECT_EQ(v.xpos, 1638);
    // The smallest y belongs to the highest point: 0.8 from the top is 200000 millionths, and
    // 3276.8 rounds to 3277.
    EXPECT_EQ(v.ypos, 3277);
    EXPECT_EQ(v.width, 14746 - 1638);
    EXPECT_EQ(v.height, 13107 - 3277);
    EXPECT_EQ(v.ardef.spec, 0);
    // A number of one decimal is read as millionths: "0.5" is 5 of them.
    const std::string half = "newpath 0.5 0.5 m 0.000010 0.5 l x";
    eps::EpsFile h{reinterpret_cast<const uint8_t*>(half.data()), half.size()};
    ASSERT_TRUE(eps::find_mask(h));
    ASSERT_EQ(eps::get_path(h, objects), 0);
    std::memcpy(&v, objects.data(), sizeof v);
    EXPECT_EQ(v.xpos, 0);       // 5 and 10 millionths of 16384
    EXPECT_EQ(v.ypos, 16384);   // the y axis points up
    // Without "newpath x y m" there is no mask.
    const std::string none = Gen{}.file() + "newpath 1 2 lineto\n";
    eps::EpsFile n{reinterpret_cast<const uint8_t*>(none.data()), none.size()};
    EXPECT_FALSE(eps::find_mask(n));
    EXPECT_EQ(vvg_alloc(), 0);  // no build left open
    vvg_rel();
}

}  // namespace
