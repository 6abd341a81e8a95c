#pragma once
// Pictures of the text module's tests: pixels (0xRRGGBB) written as PNG files and compared with
// checked-in ones. VX_UPDATE_PICTURES=1 writes the reference anew; look at it before checking it in.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"

namespace vxpic {

inline bool write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& px)
{
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
            row[size_t(x) * 3] = png_byte(c >> 16);
            row[size_t(x) * 3 + 1] = png_byte(c >> 8);
            row[size_t(x) * 3 + 2] = png_byte(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return true;
}

// Compares w x h pixels with the picture at path.
inline void expect_png(const std::string& path, int w, int h, const std::vector<uint32_t>& px)
{
    if (std::getenv("VX_UPDATE_PICTURES")) {
        ASSERT_TRUE(write_png(path, w, h, px));
    }
    int rw = 0, rh = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(kwin::read_png(path, rw, rh, want)) << path;
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    int differ = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if ((want[i] & 0xFFFFFF) != px[i] && differ++ < 10)
            ADD_FAILURE() << path << ": pixel " << i % size_t(w) << ", " << i / size_t(w);
    EXPECT_EQ(differ, 0) << path;
}

}  // namespace vxpic
