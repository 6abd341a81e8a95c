// A TIFF picture brought into a picture frame as a user does it: a picture frame drawn with the
// Frames box, File > Import, "TIFF 6.0" chosen from the drivers listed for it, the file named in
// the file selector; the picture then shows in its frame.

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "rascodec.h"
#include "rasterui.h"

namespace {

using program::Program;

// A little-endian uncompressed RGB file of four coloured quarters and a diagonal, laid out as
// the format says: header, directory, the two resolutions, the strip.
std::string rgb_tiff(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> f(8);
    f[0] = f[1] = 'I';
    ras::wr16(&f[2], 42, false);
    ras::wr32(&f[4], 8, false);
    const uint16_t tags[][3] = {{256, 4, 0}, {257, 4, 1}, {258, 3, 2}, {259, 3, 3}, {262, 3, 4},
                                {273, 4, 5}, {277, 3, 6}, {278, 4, 7}, {279, 4, 8}};
    const uint32_t n = sizeof tags / sizeof tags[0];
    const uint32_t bpsAt = 8 + 2 + 12 * n + 4, data = bpsAt + 6;
    const uint32_t values[] = {w, h, bpsAt, 1, 2, data, 3, h, 3 * w * h};
    f.resize(data + 3 * size_t(w) * h);
    ras::wr16(&f[8], uint16_t(n), false);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* e = &f[10 + 12 * i];
        ras::wr16(e, tags[i][0], false);
        ras::wr16(e + 2, tags[i][1], false);
        ras::wr32(e + 4, tags[i][0] == 258 ? 3 : 1, false);
        if (tags[i][1] == 3 && tags[i][0] != 258)
            ras::wr16(e + 8, uint16_t(values[tags[i][2]]), false);
        else
            ras::wr32(e + 8, values[tags[i][2]], false);
    }
    for (int i = 0; i < 3; ++i)
        ras::wr16(&f[bpsAt + 2 * size_t(i)], 8, false);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const auto c = rasterui::quarters(x, y, w, h);
            std::copy(c.begin(), c.end(), &f[data + 3 * (size_t(y) * w + x)]);
        }
    return std::string(f.begin(), f.end());
}

class TiffImport : public program::UserTest {};

TEST_F(TiffImport, ImportListsTiffAndThePictureShowsInItsFrame)
{
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "quarters.tif", rgb_tiff(48, 32));
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::new_picture_frame(p);
        const auto got = rasterui::import_file(p, "TIFF 6.0", (dir / "quarters.tif").string());
        EXPECT_EQ(got.seen, (std::vector<std::string>{"Import Raster Graphic", "Import TIFF 6.0 Image"}));
        EXPECT_NE(std::find_if(got.listed.begin(), got.listed.end(),
                               [](const std::string& s) { return s.find("TIFF 6.0") != std::string::npos; }),
                  got.listed.end());
        rasterui::shot("tiff-imported");
        // The caption's text is the font renderer's.
        kwin::expect_picture(doc, "tiff_imported", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace
