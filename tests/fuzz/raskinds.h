#pragma once
// The kinds of picture the raster writers take (bilevel, grey, palette, RGB and CMYK parts), made
// for the seeds of the raster fuzz targets.

#include <cstddef>
#include <cstdint>

#include "rascodec.h"

namespace vxfuzz {

struct RasterKind {
    const char* name;
    uint8_t esize;
    bool cmyk, palette;
};
inline constexpr RasterKind kRasterKinds[] = {{"bilevel", 0, false, false},
                                              {"grey", 1, false, false},
                                              {"palette", 1, false, true},
                                              {"rgb", 3, false, false},
                                              {"cmyk", 3, true, false}};

// A w x h part of the kind whose bytes are byte(i, byteWidth, alignWidth) for the i-th byte of the
// rows, with 256 colours for a palette.
template <class Byte>
ras::Image raster_of(const RasterKind& k, uint32_t w, uint32_t h, Byte byte)
{
    ras::Image img;
    img.width = w, img.height = h, img.esize = k.esize, img.cmyk = k.cmyk;
    const uint32_t bw = k.esize == 0 ? (w + 7) / 8 : k.esize == 1 ? w : 4 * w;
    img.alignWidth = ras::align4(bw);
    img.rows.resize(size_t(img.alignWidth) * h);
    for (size_t i = 0; i < img.rows.size(); ++i)
        img.rows[i] = uint8_t(byte(i, bw, img.alignWidth));
    if (k.palette)
        for (int i = 0; i < 256; ++i)
            img.lut.push_back(RDEF{0, 0, uint8_t(i), uint8_t(i * 5), uint8_t(255 - i)});
    return img;
}

}  // namespace vxfuzz
