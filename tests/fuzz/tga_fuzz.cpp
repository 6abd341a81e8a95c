// A Targa file read as the Targa driver reads it: header, colour map, raw and run-length pixels.
// Whatever the file says, the reader stays inside the file and the part; a picture it takes is
// written again by the writer and read back to the same part and table.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "tgacore.h"

namespace {

constexpr uint64_t kMaxPart = 1u << 24;  // larger pictures are refused before anything is made

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ras::Image img;
    if (vxtga::read_image({data, size}, &img, kMaxPart) != 0)
        return 0;
    if (img.rows.size() != uint64_t(img.alignWidth) * img.height || img.alignWidth % 4 != 0)
        std::abort();
    std::vector<uint8_t> file;
    if (vxtga::export_tga(ras::view_of(img), file) != 0)
        std::abort();
    ras::Image back;
    if (vxtga::read_image(file, &back, kMaxPart) != 0 || back.rows != img.rows || back.lut.size() != img.lut.size() ||
        (!img.lut.empty() && std::memcmp(back.lut.data(), img.lut.data(), 4 * img.lut.size()) != 0))
        std::abort();
    return 0;
}

// Pictures our writer writes, and the run-length and bottom-up kinds laid out here.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> out;
    for (uint8_t esize : {1, 3}) {
        ras::Image img;
        img.width = 19, img.height = 7, img.esize = esize;
        img.alignWidth = ras::align4(esize == 1 ? 19 : 76);
        img.rows.resize(size_t(img.alignWidth) * img.height);
        for (size_t i = 0; i < img.rows.size(); ++i)
            img.rows[i] = uint8_t(esize == 3 && i % 4 == 0 ? 0 : i * 37 + i / 5);
        std::vector<uint8_t> file;
        vxtga::export_tga(ras::view_of(img), file);
        out.push_back({esize == 1 ? "ours_mapped" : "ours_rgb", std::string(file.begin(), file.end())});
    }
    for (uint8_t type : {9, 10}) {
        std::vector<uint8_t> f(18, 0);
        f[2] = type;
        if (type == 9) {
            f[1] = 1;
            f[5] = 4;
            f[7] = 24;
        }
        f[12] = 5, f[14] = 3, f[16] = type == 9 ? 8 : 32;
        if (type == 9)
            for (int i = 0; i < 12; ++i)
                f.push_back(uint8_t(i * 20));
        for (uint8_t b : {0x86, 1, 2, 3, 4, 0x03, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0x84, 9, 9, 9, 9})
            f.push_back(b);
        out.push_back({type == 9 ? "rle_mapped" : "rle_rgb32", std::string(f.begin(), f.end())});
    }
    return out;
}
