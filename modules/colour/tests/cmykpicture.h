#pragma once
// A CMYK picture drawn by us and by the reference rasteriser: a 32-bit part of the CMYK kind whose
// pixels hold the inks in light form (black, cyan, yellow, magenta), and the same inks as amounts
// (cyan, magenta, yellow, black) in a PostScript image with its data in binary after the operator.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace cmykpic {

// Ink amounts 0..1 in plate order: cyan, yellow, magenta, black.
using Inks = std::array<double, 4>;
using InkAt = std::function<Inks(uint32_t x, uint32_t y)>;

struct Picture {
    std::vector<uint8_t> light;  // the part's pixels
    std::string amounts;         // the reference's image data
};

inline Picture pixels(uint32_t w, uint32_t h, const InkAt& ink)
{
    Picture p;
    p.light.resize(size_t{w} * h * 4);
    p.amounts.resize(p.light.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const Inks i = ink(x, y);
            uint8_t a[4];
            for (size_t k = 0; k < 4; ++k)
                a[k] = uint8_t(i[k] * 255 + 0.5);
            const size_t at = (size_t{y} * w + x) * 4;
            const uint8_t light[4] = {uint8_t(255 - a[3]), uint8_t(255 - a[0]), uint8_t(255 - a[1]),
                                      uint8_t(255 - a[2])};
            const uint8_t amounts[4] = {a[0], a[2], a[1], a[3]};
            for (size_t k = 0; k < 4; ++k) {
                p.light[at + k] = light[k];
                p.amounts[at + k] = char(amounts[k]);
            }
        }
    return p;
}

// Makes the pixels the only part of picture hbmh; 0 or a status.
inline int32_t make_part(int32_t hbmh, uint32_t w, uint32_t h, const Picture& p)
{
    int32_t part = 0;
    int32_t r = dsm_ocreate(RK_BMP, 0, &part);
    if (r < 0)
        return r;
    if ((r = emm_resz(part, uint32_t(sizeof(BMP) + p.light.size()), nullptr)) < 0)
        return r;
    BMP b{};
    if ((r = emm_get(part, 0, sizeof b, &b)) < 0)
        return r;
    b.esize = 3;
    b.hd.sstat = uint8_t((b.hd.sstat & ~3) | 3);  // the CMYK kind
    if ((r = emm_put(part, 0, sizeof b, &b)) < 0 ||
        (r = emm_put(part, sizeof(BMP), uint32_t(p.light.size()), p.light.data())) < 0)
        return r;
    return pic_set(hbmh, part, w, h);
}

// The image at (left, bottom) of width x height mm on a page whose unit is the mm.
inline std::string postscript(double left, double bottom, double width, double height, uint32_t w, uint32_t h,
                              const Picture& p)
{
    char head[400];
    std::snprintf(head, sizeof head,
                  "gsave %g mm %g mm translate %g mm %g mm scale /DeviceCMYK setcolorspace\n"
                  "<< /ImageType 1 /Width %u /Height %u /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1] "
                  "/ImageMatrix [%u 0 0 -%u 0 %u] /DataSource currentfile >> image\n",
                  left, bottom, width, height, w, h, w, h, h);
    return head + p.amounts + "\ngrestore\n";
}

// An A4 page with "mm", screened with a round spot without transfer as ours are, so that only the
// screens' tone steps differ.
inline std::string page_start()
{
    return "%!PS-Adobe-3.0\n<< /PageSize [595.2756 841.8898] >> setpagedevice\n/mm { 72 mul 25.4 div } def\n"
           "{} settransfer\n<< /HalftoneType 1 /Frequency 71.12 /Angle 45 /SpotFunction "
           "{ 180 mul cos exch 180 mul cos add 2 div } >> sethalftone\n";
}

inline bool write(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace cmykpic
