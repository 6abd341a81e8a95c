// The bitmap writer: uncompressed bottom-up rows of 1, 8 or 24 bits with the picture's colour
// table, every value through the picture's tone tables.

#include "bmpcore.h"

namespace vxbmp {

int32_t check_part(uint8_t esize, uint8_t ctype, bool cmyk)
{
    // Tested first, so a CMYK part gets its own alert whatever its element size.
    if (cmyk)
        return kCmyk;
    // 16-bit and 4-bit parts have no file layout of their own here.
    if (ctype != 0 || (esize != 0 && esize != 1 && esize != 3))
        return kInternal;
    return 0;
}

void write_header(std::vector<uint8_t>& file, uint32_t offset)
{
    if (file.size() < 14)
        file.resize(14);
    file[0] = 'B';
    file[1] = 'M';
    // The size recorded is that of the vector at this moment, so the call belongs after the last
    // row has been added.
    ras::wr32(&file[2], uint32_t(file.size()), false);
    ras::wr32(&file[6], 0, false);
    ras::wr32(&file[10], offset, false);
}

int32_t bmp_export(const ras::PictureIn& pic, std::vector<uint8_t>& out,
                   const std::function<void(uint32_t, uint32_t)>& progress)
{
    if (const int32_t r = check_part(pic.esize, 0, pic.cmyk))
        return r;
    const auto& t = pic.tone;
    const uint16_t bits = pic.esize == 0 ? 1 : pic.esize == 1 ? 8 : 24;
    std::vector<uint8_t> table;  // blue, green, red, 0 an entry
    // Takes red, green, blue but stores blue first, each value through its own channel's tone
    // table.
    auto entry = [&](uint8_t r, uint8_t g, uint8_t b) { table.insert(table.end(), {t[2][b], t[1][g], t[0][r], 0}); };
    if (!pic.lut.empty() && bits <= 8) {
        // The table is cut to what the pixels can index: 2 entries at 1 bit, 256 at 8.
        const size_t n = std::min<size_t>(pic.lut.size(), size_t(1) << bits);
        for (size_t i = 0; i < n; ++i)
            entry(pic.lut[i].red, pic.lut[i].green, pic.lut[i].blue);
    } else if (bits == 8) {
        // An 8-bit part without colours gets a grey ramp, toned by t[0] alone.
        for (int i = 0; i < 256; ++i)
            table.insert(table.end(), {t[0][i], t[0][i], t[0][i], 0});
    } else if (bits == 1) {
        entry(0, 0, 0);
        entry(255, 255, 255);
    }
    // 54 is the 14-byte file header plus the 40-byte one; with 256 entries the pixels start at 54
    // + 1024 = 1078.
    const uint32_t offset = uint32_t(54 + table.size());
    const uint32_t stride = ras::align4(bits == 24 ? 3 * pic.width : bits == 8 ? pic.width : (pic.width + 7) / 8);
    out.assign(54, 0);
    uint8_t* h = &out[14];
    ras::wr32(h, 40, false);
    ras::wr32(h + 4, pic.width, false);
    ras::wr32(h + 8, pic.height, false);
    ras::wr16(h + 12, 1, false);
    ras::wr16(h + 14, bits, false);
    ras::wr32(h + 24, 2835, false);  // 72 dots per inch
    ras::wr32(h + 28, 2835, false);
    ras::wr32(h + 32, uint32_t(table.size() / 4), false);
    out.insert(out.end(), table.begin(), table.end());
    out.reserve(out.size() + size_t(stride) * pic.height);
    // Pixels never reach the padding at the end of the row, so it stays zero for every row.
    std::vector<uint8_t> row(stride, 0);
    for (uint32_t k = 0; k < pic.height; ++k) {
        // A positive height means bottom row first: of 3 rows, k = 0 takes row 2.
        const uint8_t* s = pic.rows + size_t(pic.height - 1 - k) * pic.alignWidth;
        if (bits == 24) {
            for (uint32_t x = 0; x < pic.width; ++x) {
                // The part's four-byte pixel holds red, green and blue at 1 to 3; the file wants
                // three bytes, blue first.
                row[3 * x] = t[2][s[4 * x + 3]];
                row[3 * x + 1] = t[1][s[4 * x + 2]];
                row[3 * x + 2] = t[0][s[4 * x + 1]];
            }
            out.insert(out.end(), row.begin(), row.end());
        } else {
            // Indexed and 1-bit rows go out unchanged, since their tones are already in the table.
            // The part's rows must be at least stride bytes long.
            out.insert(out.end(), s, s + stride);
        }
        if (progress)
            progress(k, pic.height);
    }
    write_header(out, offset);
    return 0;
}

}  // namespace vxbmp
