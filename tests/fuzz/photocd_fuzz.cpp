// An Image Pac read by our Photo CD decoder: whatever the file holds, the mask names only the
// images it holds in full, each of them decodes in every format to a DIB of the size its header
// gives, and no other resolution decodes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "photocd.h"
#include "vxwin/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    int16_t count = 0;
    const uint16_t mask = photocd::resolution_mask(file, &count);
    if ((mask != 0) != photocd::is_image_pac(file) || mask != ((1u << (count + 1)) - 2))
        std::abort();
    for (int16_t res = 0; res <= 7; ++res)
        for (int16_t format : {photocd::kGrey, photocd::kTrueColour, photocd::kColours}) {
            std::vector<uint8_t> dib;
            const int r = photocd::decode_dib(file, res, format, &dib);
            if (r != ((res >= 1 && (mask >> res) & 1) ? 0 : -1))
                std::abort();
            if (r == 0) {
                BITMAPINFOHEADER h{};
                std::memcpy(&h, dib.data(), sizeof h);
                const size_t row = (size_t(h.biWidth) * h.biBitCount / 8 + 3) & ~size_t(3);
                if (dib.size() != sizeof h + 4 * h.biClrUsed + row * size_t(h.biHeight))
                    std::abort();
            }
        }
    return 0;
}

// Image Pacs laid out by hand: a ramp in luma and chroma, ending after Base/4 and after Base/16
// (Base itself is decoded by the same code, and would make a large seed).
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<uint8_t> pac(23 * 2048 + 384 * 256 * 3 / 2);
    std::memcpy(&pac[2048], "PCD_IPI", 7);
    for (size_t i = 4 * 2048; i < pac.size(); ++i)
        pac[i] = uint8_t(i * 7 / 3);
    const struct {
        const char* name;
        size_t size;
    } cuts[] = {{"base4", pac.size()}, {"base16", 4 * 2048 + 192 * 128 * 3 / 2}};
    std::vector<vxfuzz::Seed> out;
    for (const auto& c : cuts)
        out.push_back({c.name, std::string(pac.begin(), pac.begin() + std::ptrdiff_t(c.size))});
    return out;
}
