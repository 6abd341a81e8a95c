// Bitmap EPS files laid out by a generator as the two writers lay them out: every bit depth and
// colour mode, binary and hexadecimal data, and CR, LF and CR LF line ends give the same pixels;
// the clipping path's points; files the reader refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "epsread.h"
#include "store/tests/fixture.h"
#include "vvgbuild.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Gen {
    uint32_t w = 5, h = 3;
    int bits = 8, mode = 1, format = 1, pad = 0;
    std::string eol = "\n";
    std::string path;  // PostScript path lines put before the image

    // Channel c of sample x, y.
    static uint8_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 37 + y * 91 + c * 53 + 7); }
    uint32_t channels() const { return mode == 3 ? 3 + pad : mode == 4 ? 4 + pad : 1; }
    uint32_t row_bytes() const { return bits == 1 ? (w + 7) / 8 : w; }

    std::string file() const
    {
        std::string data;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t c = 0; c < channels(); ++c) {
                std::string row;
                for (uint32_t x = 0; x < row_bytes(); ++x)
                    row += char(sample(x, y, c));
                if (format == 1) {
                    data += row;
                } else {
                    static const char* hx = "0123456789ABCDEF";
                    for (unsigned char b : row)
                        data += std::string{hx[b >> 4], hx[b & 15]};
                    data += eol;
                }
            }
        }
        std::string f = "%!PS-Adobe-3.0 EPSF-3.0" + eol + "%%Creator: Adobe Photoshop Version 5.0" + eol +
                        "%%BoundingBox: 0 0 " + std::to_string(w) + " " + std::to_string(h) + eol +
                        "%ImageData: " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(bits) + " " +
                        std::to_string(mode) + " " + std::to_string(pad) + " 3 " + std::to_string(format) +
                        " \"beginimage\"" + eol + path + "%%BeginBinary: " + std::to_string(data.size()) + eol +
                        "beginimage" + eol + data + eol + "%%EndBinary" + eol;
        return f;
    }
    // The rows the raster must hold.
    Bytes rows(const eps::Shape& s) const
    {
        Bytes out(size_t(s.alignWidth) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < (s.esize == 3 ? w : row_bytes()); ++x) {
                uint8_t* o = &out[size_t(y) * s.alignWidth + (s.esize == 3 ? 4 * x : x)];
                if (mode == 3) {
                    o[0] = 0, o[1] = sample(x, y, 0), o[2] = sample(x, y, 1), o[3] = sample(x, y, 2);
                } else if (mode == 4) {
                    o[0] = uint8_t(255 - sample(x, y, 3)), o[1] = uint8_t(255 - sample(x, y, 0));
                    o[2] = uint8_t(255 - sample(x, y, 2)), o[3] = uint8_t(255 - sample(x, y, 1));
                } else {
                    o[0] = sample(x, y, 0);
                }
            }
        return out;
    }
};

struct Read {
    int32_t r = 0;
    eps::EPSINF inf;
    eps::Shape shape;
    Bytes rows;
};

Read read(const std::string& file)
{
    Read x;
    eps::EpsFile f{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
    if ((x.r = eps::readheader(f, x.inf)) != 0 || (x.r = eps::shape_of(x.inf, f.size - f.pos, x.shape)) != 0)
        return x;
    x.rows.resize(size_t(x.shape.alignWidth) * x.inf.height);
    Bytes scratch(size_t(x.shape.alignWidth) * x.shape.scratch);
    x.r = eps::read_pixels(f, x.inf, x.shape, x.rows.data(), scratch.data());
    return x;
}

TEST(EpsRead, EveryDepthModeEncodingAndLineEnd)
{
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
    const std::string f = "%!PS-Adobe-2.0 EPSF-2.0\r\n%%Creator: CorelDRAW! 5\r\n%Bitmap 3 2 8 1\r\n@I\r\n"
                          "0A0B0C\r\n1A1B1C\r\n";
    const Read x = read(f);
    ASSERT_EQ(x.r, 0);
    EXPECT_EQ(x.inf.type, 1);
    EXPECT_EQ(x.rows, (Bytes{0x0A, 0x0B, 0x0C, 0, 0x1A, 0x1B, 0x1C, 0}));
}

TEST(EpsRead, Refusals)
{
    Gen jpeg;
    jpeg.format = 3;
    Gen sixteen;
    sixteen.bits = 16;
    Gen lab;
    lab.mode = 2;
    Gen huge;
    huge.w = 100000;  // rows the file does not hold
    std::string huge_file = Gen{}.file();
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
        EXPECT_EQ(read(c.file).r, c.r);
    }
}

class EpsPath : public vxt::StoreTest {};

TEST_F(EpsPath, PointsOfTheClippingPath)
{
    Gen g;
    g.path = "newpath 0.100000 0.200000 m 0.900000 0.200000 l 0.900000 0.800000 l\nclosepath clip\n";
    const std::string file = g.file();
    eps::EpsFile f{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
    ASSERT_TRUE(eps::find_mask(f));
    std::vector<uint8_t> objects;
    ASSERT_EQ(eps::get_path(f, objects), 0);
    VOH v;
    std::memcpy(&v, objects.data(), sizeof v);
    // The points (1638, 13107), (14746, 13107), (14746, 3277) give the object's box.
    EXPECT_EQ(v.xpos, 1638);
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
