#pragma once
// Comparing a screenshot with a checked-in picture. Run with VX_UPDATE_PICTURES=1 to write the
// picture anew (then look at it before checking it in).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../src/png_io.h"

namespace wintest {

// Every pixel of shot equals reference's, except those for which skip(x, y, pixel) holds (text,
// whose pixels depend on the font renderer).
inline void expect_same_picture(const std::string& shot, const std::string& reference,
                                const std::function<bool(int, int, uint32_t)>& skip = {}) {
    if (std::getenv("VX_UPDATE_PICTURES"))
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint32_t> got, want;
    ASSERT_TRUE(vxwin::png::read_pixels(shot, w, h, got));
    ASSERT_TRUE(vxwin::png::read_pixels(reference, rw, rh, want)) << reference;
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t g = got[size_t(y) * w + x], e = want[size_t(y) * w + x];
            if (skip && skip(x, y, g)) continue;
            if (g != e && differ++ < 10)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << g << " not " << e;
        }
    EXPECT_EQ(differ, 0);
}

}  // namespace wintest
