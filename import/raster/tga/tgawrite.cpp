// The Targa writer: 8-bit pictures colour-mapped with a map of 256 entries, 32-bit RGB pictures as
// 24-bit true colour, top row first, every value through the picture's tone tables.

#include <cstring>

#include "tgacore.h"

namespace vxtga {

namespace {

constexpr char kIdent[] = "Velmora Exported Targa";  // with its NUL, 23 bytes
static_assert(sizeof kIdent == 23);

}  // namespace

int32_t check_picture(uint8_t esize, bool cmyk, uint32_t width, uint32_t height)
{
    // The header keeps each dimension in 16 bits, so 65535 is the largest that fits.
    if (width > 65535 || height > 65535)
        return kTooBig;
    if (cmyk || (esize != 1 && esize != 3))
        return kFormat;
    return 0;
}

int32_t export_tga(const ras::PictureIn& pic, std::vector<uint8_t>& out, const std::function<void(int)>& progress)
{
    if (const int32_t r = check_picture(pic.esize, pic.cmyk, pic.width, pic.height))
        return r;
    const bool map = pic.esize == 1;
    const auto& t = pic.tone;
    out.assign(kHead, 0);
    // The ident's length includes its NUL; the ident itself follows the header, ahead of any
    // colour map.
    out[0] = sizeof kIdent;
    out[1] = map ? 1 : 0;
    out[2] = map ? 1 : 2;
    if (map) {
        ras::wr16(&out[5], 256, false);
        out[7] = 24;
    }
    ras::wr16(&out[12], uint16_t(pic.width), false);
    ras::wr16(&out[14], uint16_t(pic.height), false);
    out[16] = map ? 8 : 24;
    // Bit 5 puts the origin at the top left, matching the row order of the loop below.
    out[17] = 0x20;
    out.insert(out.end(), kIdent, kIdent + sizeof kIdent);
    if (map)
        for (uint32_t i = 0; i < 256; ++i) {
            // A short table is filled up with black and an empty one becomes a grey ramp, so every
            // 8-bit index has a map entry.
            const RDEF c = i < pic.lut.size() ? pic.lut[i] : pic.lut.empty() ? RDEF{0, 0, uint8_t(i), uint8_t(i), uint8_t(i)}
                                                                             : RDEF{0, 0, 0, 0, 0};
            out.insert(out.end(), {t[2][c.blue], t[1][c.green], t[0][c.red]});
        }
    const size_t rowBytes = map ? pic.width : 3 * size_t(pic.width);
    out.reserve(out.size() + rowBytes * pic.height);
    for (uint32_t y = 0; y < pic.height; ++y) {
        const uint8_t* s = pic.rows + size_t(y) * pic.alignWidth;
        if (map) {
            // Indices go out unchanged, because the tone tables were already applied to the map.
            out.insert(out.end(), s, s + pic.width);
        } else {
            // Source pixels take four bytes, the first skipped; red, green, blue are written as
            // blue, green, red.
            for (uint32_t x = 0; x < pic.width; ++x, s += 4)
                out.insert(out.end(), {t[2][s[3]], t[1][s[2]], t[0][s[1]]});
        }
        // With 3 rows this reports 34, 67 and 100.
        if (progress)
            progress(int(100 - uint64_t(pic.height - 1 - y) * 100 / pic.height));
    }
    return 0;
}

}  // namespace vxtga
