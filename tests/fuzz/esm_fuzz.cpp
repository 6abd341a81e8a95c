// An ESM file read as the ESM driver reads it: header, tone curves, rows of each depth. Whatever
// the file says, the reader stays inside the file and the part; a picture it takes is written
// again by the writer and read back to the same part.
#include <cstdlib>
#include <string>
#include <vector>

#include "esmcore.h"
#include "fuzzkit.h"

namespace {

constexpr uint64_t kMaxPart = 1u << 24;  // larger pictures are refused before anything is made

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ras::Image img;
    if (vxesm::read_image({data, size}, &img, kMaxPart) != 0)
        return 0;
    if (img.rows.size() != uint64_t(img.alignWidth) * img.height || img.alignWidth % 4 != 0 || img.tones.size() > 3)
        std::abort();
    std::vector<uint8_t> file;
    if (vxesm::esm_exp(ras::view_of(img), 72, 72, file) != 0) {
        if (img.width <= 65525)
            std::abort();
        return 0;
    }
    ras::Image back;
    if (vxesm::read_image(file, &back, kMaxPart) != 0 || back.rows != img.rows)
        std::abort();
    return 0;
}

// Pictures of each depth as our writer writes them, and a version-4 file with its curves.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> out;
    for (uint8_t esize : {0, 1, 3}) {
        ras::Image img;
        img.width = 19, img.height = 7, img.esize = esize;
        img.alignWidth = ras::align4(esize == 0 ? 3 : esize == 1 ? 19 : 76);
        img.rows.resize(size_t(img.alignWidth) * img.height);
        for (size_t i = 0; i < img.rows.size(); ++i)
            img.rows[i] = uint8_t(esize == 3 && i % 4 == 0 ? 0 : i * 37 + i / 5);
        std::vector<uint8_t> file;
        vxesm::esm_exp(ras::view_of(img), 300, 300, file);
        out.push_back({"ours_" + std::to_string(esize), std::string(file.begin(), file.end())});
        if (esize == 3) {
            file[23] = 4;  // version 4: the curves count
            out.push_back({"version4_rgb", std::string(file.begin(), file.end())});
        }
    }
    return out;
}
