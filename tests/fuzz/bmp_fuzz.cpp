// A Windows bitmap read as the BMP driver reads it: headers, colour table, every depth and
// run-length code. Whatever the file says, the reader stays inside the file and the part; a
// picture it takes is written again by the writer and read back to the same part and table.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmpcore.h"
#include "fuzzkit.h"

namespace {

constexpr uint64_t kMaxPart = 1u << 24;  // larger pictures are refused before anything is made

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ras::Image img;
    if (vxbmp::read_image({data, size}, &img, kMaxPart) != 0)
        return 0;
    if (img.rows.size() != uint64_t(img.alignWidth) * img.height || img.alignWidth % 4 != 0)
        std::abort();
    std::vector<uint8_t> file;
    if (vxbmp::bmp_export(ras::view_of(img), file) != 0)
        std::abort();
    ras::Image back;
    if (vxbmp::read_image(file, &back, kMaxPart) != 0 || back.rows != img.rows || back.lut.size() != img.lut.size() ||
        (!img.lut.empty() && std::memcmp(back.lut.data(), img.lut.data(), 4 * img.lut.size()) != 0))
        std::abort();
    return 0;
}

// Pictures of every depth our writer writes, and run-length coded ones laid out here.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> out;
    for (uint8_t esize : {0, 1, 3})
        for (bool palette : {false, true}) {
            if (esize == 3 && palette)
                continue;
            ras::Image img;
            img.width = 19, img.height = 7, img.esize = esize;
            img.alignWidth = ras::align4(esize == 0 ? 3 : esize == 1 ? 19 : 76);
            img.rows.resize(size_t(img.alignWidth) * img.height);
            for (size_t i = 0; i < img.rows.size(); ++i)
                img.rows[i] = uint8_t(i * 37 + i / 5);
            if (palette)
                for (int i = 0; i < (esize == 0 ? 2 : 256); ++i)
                    img.lut.push_back(RDEF{0, 0, uint8_t(i), uint8_t(i * 5), uint8_t(100 + i)});
            std::vector<uint8_t> file;
            vxbmp::bmp_export(ras::view_of(img), file);
            out.push_back({"ours_" + std::to_string(esize) + (palette ? "_palette" : ""), std::string(file.begin(), file.end())});
        }
    for (uint16_t bits : {8, 4}) {
        std::vector<uint8_t> f(54 + 64, 0);
        f[0] = 'B', f[1] = 'M';
        ras::wr32(&f[10], 54 + 64, false);
        ras::wr32(&f[14], 40, false);
        ras::wr32(&f[18], 8, false);
        ras::wr32(&f[22], 4, false);
        ras::wr16(&f[26], 1, false);
        ras::wr16(&f[28], bits, false);
        ras::wr32(&f[30], bits == 8 ? 1 : 2, false);
        ras::wr32(&f[46], 16, false);
        for (uint8_t b : {4, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 0, 8, 2, 0, 1})
            f.push_back(b);
        ras::wr32(&f[2], uint32_t(f.size()), false);
        out.push_back({bits == 8 ? "rle8" : "rle4", std::string(f.begin(), f.end())});
    }
    return out;
}
