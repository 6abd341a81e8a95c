#pragma once
// Photoshop files for the tests: source pictures of our own as PNM, turned into Photoshop files
// by ImageMagick's convert, and read back by it; our reader's part of a file.

#include "psdcore.h"
#include "rascodec.h"
#include "raskit.h"

namespace pk {

using raskit::im_pixels;
using raskit::scratch;
using raskit::slurp;
using raskit::spill;
using raskit::write_pnm;
using raskit::run_convert;
using Source = raskit::Samples;

// Gradients and noise in colour, or six flat colours (a palette picture), or grey.
inline Source source(uint32_t w, uint32_t h, uint32_t spp, bool flat = false)
{
    static const uint8_t six[6][3] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 250, 250}, {10, 10, 10}, {200, 100, 50}};
    Source s{w, h, spp, std::vector<uint8_t>(size_t(w) * h * spp)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t k = 0; k < spp; ++k) {
                uint8_t v = k == 0 ? uint8_t(x * 7 + y * 3) : k == 1 ? uint8_t(y * 11) : uint8_t(x * x + y);
                if (flat)
                    v = six[(x / 5 + y / 3) % 6][k];
                s.px[(size_t(y) * w + x) * spp + k] = v;
            }
    return s;
}

// Our reader's part of a file, with the header it was read from.
struct Image : ras::Image {
    vxpsd::PSDINF inf;
};

inline int32_t read(const std::vector<uint8_t>& file, Image* img)
{
    if (const int32_t r = vxpsd::openPSD(file, &img->inf))
        return r;
    return vxpsd::read_image(file, img);
}

// What the writer reads of a part we read.
inline ras::PictureIn picture_of(const Image& img, const uint8_t (*tone)[256] = ras::identity_tones())
{
    ras::PictureIn p = ras::view_of(img);
    p.tone = tone;
    return p;
}

}  // namespace pk
