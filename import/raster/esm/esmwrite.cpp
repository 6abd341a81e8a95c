// The ESM writer: an 812-byte header with identity curves, then the rows: 1 and 8 bits as the
// part's padded rows, 24 bits as R, G, B, every value through the picture's tone tables.

#include <cstring>

#include "esmcore.h"

namespace vxesm {

// Tests run from specific to general, so a CMYK picture that is also too wide is reported as CMYK.
// Refusals come back negated because positive results are depths; esm_exp turns the sign round
// again.
int32_t depth_of(uint8_t esize, bool cmyk, bool has_lut, uint32_t width, uint32_t height)
{
    if (esize == 3 && cmyk)
        return -kCmyk;
    if (esize == 0 && has_lut)
        return -kDuochrome;
    // Besides 0 and 3, only esize 1 without a lut passes; a lut on an esize 3 picture does not
    // refuse it.
    if (esize != 0 && esize != 3 && (esize != 1 || has_lut))
        return -kPalette;
    if (width > 65525 || height > 65535)
        return -kTooLarge;
    return esize == 0 ? 1 : esize == 1 ? 8 : 24;
}

std::string default_name(const std::string& name)
{
    if (name.empty())
        return "NONAME.ESM";
    // Without a dot, rfind gives npos and substr keeps the whole name: "PHOTO" becomes
    // "PHOTO.ESM".
    const size_t dot = name.rfind('.');
    return name.substr(0, dot) + ".ESM";
}

int32_t esm_exp(const ras::PictureIn& pic, uint16_t xdpi, uint16_t ydpi, std::vector<uint8_t>& out,
                const std::function<void(int)>& progress)
{
    const int32_t depth = depth_of(pic.esize, pic.cmyk, !pic.lut.empty(), pic.width, pic.height);
    if (depth < 0)
        return -depth;
    out.assign(kNewHeadEnd, 0);
    uint8_t* h = out.data();
    std::memcpy(h, "TMS", 4);
    const uint16_t kind = depth == 1 ? 1 : depth == 8 ? 2 : 3, rgb = depth == 24 ? 8 : 0;
    // Version 1 keeps open_esm from loading the curves, while the head size of 812 still leads it
    // past them to the rows.
    const uint16_t words[] = {uint16_t(kNewHeadEnd), uint16_t(pic.width), uint16_t(pic.height), uint16_t(depth), kind,
                              rgb, rgb, rgb, 0, 1, xdpi, ydpi, uint16_t(pic.height), 0, uint16_t(pic.height - 1), 0};
    for (size_t i = 0; i < std::size(words); ++i)
        ras::wr16(h + 4 + 2 * i, words[i], true);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 256; ++i)
            h[36 + 256 * t + i] = uint8_t(i);
    const auto& t = pic.tone;
    if (depth == 24) {
        out.reserve(out.size() + 3 * size_t(pic.width) * pic.height);
        for (uint32_t y = 0; y < pic.height; ++y) {
            const uint8_t* s = pic.rows + size_t(y) * pic.alignWidth;
            // Part pixels take four bytes and the first is dropped, so 0, 10, 20, 30 is written as
            // 10, 20, 30 under identity tones.
            for (uint32_t x = 0; x < pic.width; ++x, s += 4)
                out.insert(out.end(), {t[0][s[1]], t[1][s[2]], t[2][s[3]]});
            if (progress)
                progress(int(uint64_t(y + 1) * 100 / pic.height));
        }
        return 0;
    }
    // Row padding is included, as import_rows expects: a 3 x 1 grey picture gives 4 bytes.
    const size_t size = size_t(pic.alignWidth) * pic.height;
    out.insert(out.end(), pic.rows, pic.rows + size);
    uint8_t* d = out.data() + kNewHeadEnd;
    // Bilevel bytes are inverted after the tone table, matching the inversion in import_rows: 0xF0
    // under identity tones is stored as 0x0F.
    for (size_t i = 0; i < size; ++i)
        d[i] = depth == 1 ? uint8_t(~t[0][d[i]]) : t[0][d[i]];
    if (progress)
        progress(100);
    return 0;
}

}  // namespace vxesm
