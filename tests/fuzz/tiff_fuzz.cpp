// A TIFF file read as the TIFF driver reads it: the directory, the checks, the strips through
// every decoder. Whatever the file says, the reader stays inside the file and the part; a picture
// it takes is written again by the writer and read back to the same pixels.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "raskinds.h"
#include "tiffcore.h"

namespace {

constexpr uint64_t kMaxPart = 1u << 24;  // larger pictures are refused before anything is made

vxtiff::PictureIn picture_of(const vxtiff::Image& img)
{
    vxtiff::PictureIn p;
    p.rows = img.rows.data();
    p.alignWidth = img.g.alignWidth;
    p.width = img.intf.width;
    p.height = img.intf.height;
    p.esize = img.g.esize;
    p.cmyk = img.intf.clrdef == 5;
    p.lut = img.lut;
    p.tone = ras::identity_tones();
    return p;
}

// The pixel bytes of a row (pad bits and bytes aside) agree.
bool same_pixels(const vxtiff::Image& a, const vxtiff::Image& b)
{
    if (a.intf.width != b.intf.width || a.intf.height != b.intf.height || a.g.esize != b.g.esize)
        return false;
    const uint32_t w = a.intf.width;
    const uint32_t full = a.g.bits == 1 ? w / 8 : a.g.bits == 32 ? 4 * w : w;
    const uint8_t mask = uint8_t(0xFF00 >> (w & 7));
    for (uint32_t y = 0; y < a.intf.height; ++y) {
        const uint8_t* p = a.rows.data() + size_t(y) * a.g.alignWidth;
        const uint8_t* q = b.rows.data() + size_t(y) * b.g.alignWidth;
        if (std::memcmp(p, q, full) != 0)
            return false;
        if (a.g.bits == 1 && (w & 7) && ((p[full] ^ q[full]) & mask))
            return false;
    }
    return a.lut.size() == b.lut.size() && (a.lut.empty() || std::memcmp(a.lut.data(), b.lut.data(), 4 * a.lut.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxtiff::Image img;
    if (vxtiff::read_image({data, size}, &img, [] { return true; }, kMaxPart) != 0)
        return 0;
    if (img.rows.size() != img.g.partSize || img.g.alignWidth % 4 != 0)
        std::abort();
    std::vector<uint8_t> file;
    if (vxtiff::write_picture(picture_of(img), vxtiff::TEPB{}, file) != 0)
        std::abort();
    vxtiff::Image back;
    if (vxtiff::read_image(file, &back, [] { return true; }, kMaxPart) != 0 || !same_pixels(img, back))
        std::abort();
    return 0;
}

// Pictures of every depth in every compression and byte order, as our writer writes them.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    std::vector<vxfuzz::Seed> out;
    for (const auto& k : kRasterKinds) {
        const ras::Image img = raster_of(k, 19, 7, [](size_t i, uint32_t, uint32_t aw) {
            return i / 3 * 37 + (i % aw < 6 ? 0 : i);
        });
        const vxtiff::PictureIn p = ras::view_of(img);
        const char* comps[] = {"none", "packbits", "lzw", "ccitt"};
        for (int c = 0; c < (k.esize == 0 ? 4 : 3); ++c)
            for (uint8_t e : {0, 1}) {
                vxtiff::TEPB opt{};
                opt.Compress = c > 0;
                opt.CType = uint8_t(c > 0 ? c - 1 : 0);
                opt.Endian = e;
                std::vector<uint8_t> file;
                vxtiff::write_picture(p, opt, file);
                out.push_back({std::string(k.name) + "_" + comps[c] + (e ? "_mm" : "_ii"),
                               std::string(file.begin(), file.end())});
            }
    }
    return out;
}
