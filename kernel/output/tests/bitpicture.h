#pragma once
// Comparing a drawing with a checked-in PNG picture (1-bit drawings black for set bits, white for
// clear).
// VX_UPDATE_PICTURES=1 writes the picture anew; look at it before checking it in.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Compares w x h pixels (PNG_FORMAT_GRAY or PNG_FORMAT_RGB, rows without padding) with the PNG.
inline void expect_png(const std::string& name, int w, int h, uint32_t format, const std::vector<uint8_t>& px)
{
    const std::string path = std::string(VX_TEST_DATA_DIR) + "/" + name + ".png";
    const size_t channels = format == PNG_FORMAT_RGB ? 3 : 1;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = format;
    if (std::getenv("VX_UPDATE_PICTURES")) {
        ASSERT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr)) << path;
    }
    png_image ref{};
    ref.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&ref, path.c_str())) << path;
    ref.format = format;
    ASSERT_EQ(int(ref.width), w);
    ASSERT_EQ(int(ref.height), h);
    std::vector<uint8_t> want(size_t(w) * size_t(h) * channels);
    ASSERT_TRUE(png_image_finish_read(&ref, nullptr, want.data(), 0, nullptr));
    int differ = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != px[i] && differ++ < 10)
            ADD_FAILURE() << name << ": pixel (" << i / channels % size_t(w) << ", " << i / channels / size_t(w)
                          << ") differs";
    EXPECT_EQ(differ, 0) << name;
}

inline void expect_bits_picture(const std::string& name, int w, int h, const std::function<bool(int, int)>& bit)
{
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[size_t(y) * w + x] = bit(x, y) ? 0 : 255;
    expect_png(name, w, h, PNG_FORMAT_GRAY, grey);
}
