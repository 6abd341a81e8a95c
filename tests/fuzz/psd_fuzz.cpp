// A Photoshop file read as the Photoshop driver reads it: the header, the sections, the raw or
// packed planes. Whatever the file says, the reader stays inside the file and the part; a picture
// it takes is written again by the writer and read back to the same part.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "psdcore.h"
#include "raskinds.h"

namespace {

constexpr uint64_t kMaxPart = 1u << 24;  // larger pictures are refused before anything is made

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ras::Image img;
    if (vxpsd::read_image({data, size}, &img, kMaxPart) != 0)
        return 0;
    std::vector<uint8_t> file;
    if (vxpsd::write_picture(ras::view_of(img), file) != 0)
        std::abort();
    ras::Image back;
    if (vxpsd::read_image(file, &back, kMaxPart) != 0 || back.rows != img.rows || back.lut.size() != img.lut.size())
        std::abort();
    return 0;
}

// Pictures of every mode, raw and packed, as our writer writes them.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> out;
    for (const auto& k : kRasterKinds)
        for (uint32_t w : {19u, 33u}) {
            // Pads and the unused byte of an RGB pixel stay 0, as the reader leaves them.
            const ras::Image img = raster_of(k, w, 7, [&](size_t i, uint32_t bw, uint32_t aw) {
                const bool unused = i % aw >= bw || (k.esize == 3 && !k.cmyk && i % 4 == 0);
                return unused ? 0 : i / 5 * 37 + (i % 11 < 4 ? 0 : i);
            });
            std::vector<uint8_t> file;
            vxpsd::write_picture(ras::view_of(img), file);
            out.push_back({std::string(k.name) + (w < 30 ? "_raw" : "_packbits"), std::string(file.begin(), file.end())});
        }
    return out;
}
