#pragma once
// A page of tint patches, 0 to 100 % by 10 of each process ink, one row an ink, and below them a
// picture of CMYK gradients, made in a document and written as PostScript for the reference
// rasteriser; and 1-bit plates of it, with a way to look at them enlarged.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmykpicture.h"
#include "store/tests/doc_fixture.h"
#include "vxk/document.h"
#include "vxk/records.h"

namespace tintpage {

// In mm.
constexpr double kPatch = 15, kPitchX = 16, kPitchY = 20, kLeft = 15, kTop = 20, kInset = 3;
constexpr double kGradTop = 104, kGradW = 11 * kPitchX, kGradH = 40;
constexpr int kGradPx = 2;  // picture pixels a mm
constexpr int kDpi = 600;
constexpr int kPlateW = int((kLeft + 11 * kPitchX) * kDpi / 25.4) + 8;
constexpr int kPlateH = int((kGradTop + kGradH) * kDpi / 25.4) + 8;
// Rows in plate order (cyan, yellow, magenta, black); their names as the reference writes them.
inline const char* const kInks[4] = {"Cyan", "Yellow", "Magenta", "Black"};

inline int px(double mm) { return int(mm * kDpi / 25.4 + 0.5); }

// The gradient's ink amounts (0..1) at picture pixel (x, y), in plate order.
inline cmykpic::Inks gradient(uint32_t x, uint32_t y)
{
    const double u = x / (kGradW * kGradPx - 1), v = y / (kGradH * kGradPx - 1);
    return {u, v, 1 - u, 0.5 * (1 - v)};
}

// Puts the patches and the picture into the page's frame list sub; the same page as PostScript.
inline std::string make(int32_t sub)
{
    std::string ps = cmykpic::page_start();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col <= 10; ++col) {
            const double x = kLeft + col * kPitchX, y = kTop + row * kPitchY;
            const uint8_t ink = uint8_t(col * 255 / 10.0 + 0.5);
            NEWCOL c{};
            c.fg.system = 3;
            // Ink amounts: black, cyan, yellow, magenta.
            c.fg.cd.bytes[row == 3 ? 0 : row + 1] = ink;
            RDEF colour{};
            EXPECT_EQ(dom_colfind(&c, ("patch" + std::to_string(row * 11 + col)).c_str(), 0, &colour), 0);
            const int32_t f = vxt::make_frame(sub, int32_t(x * 10000), int32_t(y * 10000), uint32_t(kPatch * 10000),
                                              uint32_t(kPatch * 10000), RK_RAF);
            vxt::edit<RAF>(vxt::data_of(f), [&](RAF& a) {
                a.arast = colour;
                a.lrast = a.srast = RDEF{0, 2, 0, 0, 0};
            });
            char line[160];
            const double v = ink / 255.0;
            const double cmyk[4] = {row == 0 ? v : 0, row == 2 ? v : 0, row == 1 ? v : 0, row == 3 ? v : 0};
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f setcmykcolor %g mm %g mm %g mm %g mm rectfill\n",
                          cmyk[0], cmyk[1], cmyk[2], cmyk[3], x, 297 - y - kPatch, kPatch, kPatch);
            ps += line;
        }
    // The gradient: a 32-bit picture whose part is of the CMYK kind.
    const uint32_t gw = uint32_t(kGradW) * kGradPx, gh = uint32_t(kGradH) * kGradPx;
    const cmykpic::Picture pic = cmykpic::pixels(gw, gh, gradient);
    const int32_t f = vxt::make_frame(sub, int32_t(kLeft * 10000), int32_t(kGradTop * 10000), uint32_t(kGradW * 10000),
                                      uint32_t(kGradH * 10000), RK_BMH);
    EXPECT_EQ(cmykpic::make_part(vxt::data_of(f), gw, gh, pic), 0);
    ps += cmykpic::postscript(kLeft, 297 - kGradTop - kGradH, kGradW, kGradH, gw, gh, pic);
    return ps + "showpage\n";
}

struct Plate {
    std::vector<uint8_t> bits;
    int stride = 0;
    bool paper = false;  // set bits are paper (a printer band's), else ink (the reference's)
    bool at(int x, int y) const { return ((bits[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1) != paper; }
};

// w x h pixels of the plate from (x0, y0), z times enlarged, as a grey PNG.
inline void write_zoomed(const std::string& file, const Plate& p, int x0, int y0, int w, int h, int z)
{
    std::vector<uint8_t> grey(size_t(w * z) * size_t(h * z));
    for (int y = 0; y < h * z; ++y)
        for (int x = 0; x < w * z; ++x)
            grey[size_t(y) * size_t(w * z) + size_t(x)] = p.at(x0 + x / z, y0 + y / z) ? 0 : 255;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w * z);
    img.height = png_uint_32(h * z);
    img.format = PNG_FORMAT_GRAY;
    EXPECT_TRUE(png_image_write_to_file(&img, file.c_str(), 0, grey.data(), 0, nullptr)) << file;
}

}  // namespace tintpage
