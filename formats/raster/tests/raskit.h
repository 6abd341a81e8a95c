#pragma once
// Fixtures for the raster codecs' tests: known pictures written as PPM, converted by Debian's
// tools (netpbm, ImageMagick), and a picture part compared with its source under the part's
// conventions (1 bit: 1 white unless a table says; 8 bits: grey or table index; 32 bits 0 R G B).

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rascodec.h"
#include "vxtest/support.h"

namespace raskit {

using Rgb = std::array<uint8_t, 3>;

// A source picture: w x h colours, top row first.
struct Source {
    uint32_t w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(uint32_t x, uint32_t y) const { return px[size_t(y) * w + x]; }
};

// A picture of ncolours distinct colours (ncolours 2: black and white; grey: grey levels) in
// bands and a diagonal, odd-sized so that rows need padding.
inline Source pattern(uint32_t w, uint32_t h, uint32_t ncolours, bool grey = false)
{
    Source s{w, h, {}};
    auto colour = [&](uint32_t i) -> Rgb {
        if (ncolours == 2)
            return i ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        const uint32_t k = i * 255 / (ncolours - 1);
        if (grey)
            return {uint8_t(k), uint8_t(k), uint8_t(k)};
        return {uint8_t(k), uint8_t(i * 97 % 256), uint8_t(255 - k)};
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            s.px.push_back(colour(x * h / w == y ? ncolours - 1 : (x / 3 + y * 5) % ncolours));
    return s;
}

inline std::string ppm(const Source& s)
{
    std::string out = "P6\n" + std::to_string(s.w) + " " + std::to_string(s.h) + "\n255\n";
    for (const Rgb& c : s.px)
        out.append(reinterpret_cast<const char*>(c.data()), 3);
    return out;
}

inline const std::filesystem::path& scratch()
{
    static const std::filesystem::path p = [] {
        auto d = vxtest::scratch_root() / "raskit";
        std::filesystem::create_directories(d);
        return d;
    }();
    return p;
}

inline std::vector<uint8_t> slurp(const std::filesystem::path& p)
{
    const std::string s = vxtest::read_file(p);
    return {s.begin(), s.end()};
}

// The source written as PPM and converted by command, where IN and OUT stand for the files; the
// bytes of OUT.
inline std::vector<uint8_t> convert(const Source& s, const std::string& command, const std::string& tag)
{
    const auto in = scratch() / (tag + ".ppm");
    const auto out = scratch() / (tag + ".out");
    vxtest::write_file(in, ppm(s));
    // The tokens are replaced in one pass, so that a path holding one stays as it is.
    std::string cmd;
    for (size_t i = 0; i < command.size();) {
        if (command.compare(i, 2, "IN") == 0) {
            cmd += "'" + in.string() + "'";
            i += 2;
        } else if (command.compare(i, 3, "OUT") == 0) {
            cmd += "'" + out.string() + "'";
            i += 3;
        } else {
            cmd += command[i++];
        }
    }
    EXPECT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
    return slurp(out);
}

// A file read by ImageMagick as a PPM of its pixels; options follow the input (-auto-orient: the
// rows as the file's orientation puts them, which ImageMagick otherwise leaves in file order).
inline Source read_by_tool(const std::vector<uint8_t>& file, const std::string& format, const std::string& options = "")
{
    const auto in = scratch() / ("ours." + format);
    const auto out = scratch() / "ours.ppm";
    vxtest::write_file(in, std::string(file.begin(), file.end()));
    const std::string cmd = "convert '" + format + ":" + in.string() + "' " + options + " -depth 8 'ppm:" + out.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string p = vxtest::read_file(out);
    // The header's numbers, past comments (a Targa file's identification becomes one).
    size_t at = 2;
    auto number = [&] {
        for (;;) {
            while (at < p.size() && std::isspace(uint8_t(p[at])))
                ++at;
            if (at < p.size() && p[at] == '#')
                at = p.find('\n', at);
            else
                break;
        }
        uint32_t v = 0;
        while (at < p.size() && std::isdigit(uint8_t(p[at])))
            v = v * 10 + uint32_t(p[at++] - '0');
        return v;
    };
    Source s;
    if (p.compare(0, 2, "P6") != 0)
        return s;
    const uint32_t w = number(), h = number();
    number();
    if (++at + 3 * size_t(w) * h > p.size())
        return s;
    s.w = w, s.h = h;
    for (size_t i = 0; i < size_t(w) * h; ++i, at += 3)
        s.px.push_back({uint8_t(p[at]), uint8_t(p[at + 1]), uint8_t(p[at + 2])});
    return s;
}

// The colour of a part pixel under the part's conventions.
inline Rgb colour_at(const ras::Image& img, uint32_t x, uint32_t y)
{
    const uint8_t* row = img.rows.data() + size_t(y) * img.alignWidth;
    auto from_table = [&](uint32_t i) -> Rgb {
        if (i >= img.lut.size())
            return {1, 2, 3};  // no such entry: never a source colour
        return {img.lut[i].red, img.lut[i].green, img.lut[i].blue};
    };
    switch (img.esize) {
    case 0: {
        const uint32_t bit = (row[x / 8] >> (7 - x % 8)) & 1;
        if (!img.lut.empty())
            return from_table(bit);
        return bit ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }
    case 1:
        return img.lut.empty() ? Rgb{row[x], row[x], row[x]} : from_table(row[x]);
    default: return {row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
}

// The part shows the source: its size, and every pixel (the first differing one reported).
inline ::testing::AssertionResult shows(const ras::Image& img, const Source& s)
{
    if (img.width != s.w || img.height != s.h)
        return ::testing::AssertionFailure() << "size " << img.width << "x" << img.height << ", want " << s.w << "x" << s.h;
    if (uint64_t(img.alignWidth) * img.height > img.rows.size() || img.alignWidth % 4)
        return ::testing::AssertionFailure() << "rows " << img.rows.size() << " of " << img.alignWidth;
    for (uint32_t y = 0; y < s.h; ++y)
        for (uint32_t x = 0; x < s.w; ++x) {
            const Rgb a = colour_at(img, x, y), b = s.at(x, y);
            if (a != b)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << int(a[0]) << " " << int(a[1])
                                                     << " " << int(a[2]) << ", want " << int(b[0]) << " " << int(b[1])
                                                     << " " << int(b[2]);
        }
    return ::testing::AssertionSuccess();
}

// An 8-bit grey part of a grey source.
inline ras::Image grey_part(const Source& s)
{
    ras::Image img;
    img.width = s.w, img.height = s.h, img.esize = 1, img.alignWidth = ras::align4(s.w);
    img.rows.assign(size_t(img.alignWidth) * s.h, 0);
    for (uint32_t y = 0; y < s.h; ++y)
        for (uint32_t x = 0; x < s.w; ++x)
            img.rows[size_t(y) * img.alignWidth + x] = s.at(x, y)[0];
    return img;
}

// ---- samples of any count a pixel, and ImageMagick run on files ----

// A picture's samples in rows (1 a pixel for grey, 3 for colour), top row first.
struct Samples {
    uint32_t width = 0, height = 0, spp = 1;
    std::vector<uint8_t> px;
    uint8_t at(uint32_t x, uint32_t y, uint32_t s = 0) const { return px[(size_t(y) * width + x) * spp + s]; }
};

inline void spill(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    vxtest::write_file(p, std::string(bytes.begin(), bytes.end()));
}

// The samples as a PNM file (P5 or P6) in the scratch folder.
inline std::filesystem::path write_pnm(const Samples& s, const std::string& name)
{
    const auto p = scratch() / name;
    const std::string head = (s.spp == 3 ? "P6 " : "P5 ") + std::to_string(s.width) + " " + std::to_string(s.height) + " 255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), s.px.begin(), s.px.end());
    spill(p, bytes);
    return p;
}

// ImageMagick's convert with the arguments, writing out.
inline std::filesystem::path run_convert(const std::string& args, const std::filesystem::path& out)
{
    const std::string cmd = "convert " + args + " '" + out.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

// ImageMagick's pixels of a file's image `scene` as raw 8-bit samples: "gray", "rgb" or "cmyk".
inline std::vector<uint8_t> im_pixels(const std::filesystem::path& file, const std::string& kind, int scene = 0)
{
    const auto out = scratch() / (file.stem().string() + "." + std::to_string(scene) + "." + kind + ".raw");
    run_convert("'" + file.string() + "[" + std::to_string(scene) + "]' -depth 8", kind + ":" + out.string());
    return slurp(out);
}

}  // namespace raskit
