// The 4000 x 3000 RGB picture the picture, rotation and filter benchmarks work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxbench {

constexpr uint32_t kPictureW = 4000, kPictureH = 3000;

// Its pixels {0, red, green, blue}: smooth ramps with some detail, made once.
inline const std::vector<uint8_t>& rgb_picture()
{
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(size_t{kPictureW} * kPictureH * 4);
        for (uint32_t y = 0; y < kPictureH; ++y)
            for (uint32_t x = 0; x < kPictureW; ++x) {
                uint8_t* e = &p[(size_t{y} * kPictureW + x) * 4];
                e[0] = 0;
                e[1] = uint8_t(x * 255 / kPictureW);
                e[2] = uint8_t(y * 255 / kPictureH);
                e[3] = uint8_t((x ^ y) & 0xFF);
            }
        return p;
    }();
    return px;
}

}  // namespace vxbench
