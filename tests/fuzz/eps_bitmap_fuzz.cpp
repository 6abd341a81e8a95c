// A bitmap EPS file scanned as the bitmap-EPS reader scans it: the header of either writer, the
// pixel rows in any encoding, and the clipping path into path objects. Whatever the file says,
// the reader stays inside it and inside the rows it sized, and leaves no build open.
#include <cstdlib>
#include <string>
#include <vector>

#include "epsread.h"
#include "kernelkit.h"
#include "vvgbuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::start_kernel();
    eps::EpsFile f{data, size};
    eps::EPSINF inf;
    eps::Shape s;
    if (eps::readheader(f, inf) == 0 && eps::shape_of(inf, f.size - f.pos, s) == 0 &&
        uint64_t(s.alignWidth) * (inf.height + s.scratch) < (64u << 20)) {
        std::vector<uint8_t> rows(size_t(s.alignWidth) * inf.height), scratch(size_t(s.alignWidth) * s.scratch);
        eps::read_pixels(f, inf, s, rows.data(), scratch.data());
    }
    const int32_t before = vxfuzz::live_blocks();
    if (eps::find_mask(f)) {
        std::vector<uint8_t> objects;
        if (eps::get_path(f, objects) == 0 && (objects.size() < 2 || objects[objects.size() - 2] != 255))
            std::abort();
    }
    if (vvg_alloc() != 0)
        std::abort();
    vvg_rel();
    vxfuzz::expect_no_blocks_left(before, "a clipping path");
    return 0;
}

// Files of both writers with binary and hexadecimal rows, and a clipping path.
std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::string path = "newpath 0.100000 0.200000 m 0.900000 0.200000 l 0.900000 0.800000 l "
                             "0.500000 0.900000 0.200000 0.900000 0.100000 0.500000 c closepath clip\r\n";
    const auto ps = [&](int mode, int format, const std::string& data) {
        return "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Creator: Adobe Photoshop Version 5.0\r\n%ImageData: 2 2 8 " +
               std::to_string(mode) + " 0 3 " + std::to_string(format) + " \"beginimage\"\r\n" + path +
               "%%BeginBinary: " + std::to_string(data.size()) + "\r\nbeginimage\r\n" + data + "\r\n%%EndBinary\r\n";
    };
    return {
        {"grey_binary", ps(1, 1, "\x10\x20\x30\x40")},
        {"rgb_hex", ps(3, 2, "0102\n0304\n0506\n0708\n090A\n0B0C\n")},
        {"cmyk_binary", ps(4, 1, std::string("ABCDEFGHIJKLMNOP"))},
        {"corel", "%!PS-Adobe-2.0 EPSF-2.0\n%%Creator: CorelDRAW! 5\n%Bitmap 3 2 1 1\n@I\nE0\nA0\n"},
    };
}
