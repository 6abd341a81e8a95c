// A file placed in an EPS frame: its layout recognised, the comments the module reads scanned in
// its PostScript, and its TIFF preview made into a bitmap; the same bytes taken as a BMP file as
// Ghostscript's output would be. Every section named must lie inside the file, and what is made
// must describe itself truly.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "epscore.h"
#include "epskit.h"
#include "fuzzkit.h"

namespace {

void check_dib(const std::vector<uint8_t>& dib)
{
    eps::DibView v;
    if (!eps::dib_view(dib, v))
        std::abort();
    volatile uint8_t sum = 0;
    for (uint8_t b : dib)
        sum = uint8_t(sum + b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    eps::Layout l;
    if (eps::recognise(file, l) == 0) {
        const auto inside = [&](uint64_t off, uint64_t n) { return off <= size && n <= size - off; };
        if (!inside(l.psOff, l.psLen) || (l.metOff && !inside(l.metOff, l.metLen)) ||
            (l.tiffOff && !inside(l.tiffOff, l.tiffLen)))
            std::abort();
        const std::span<const char> ps(reinterpret_cast<const char*>(data) + l.psOff, l.psLen);
        for (const char* key : {"Title:", "%%Creator:", "%%CreationDate:"})
            if (auto s = eps::comment_rest(ps, key); s && (s->size() > 255 || s->find('\n') != std::string::npos))
                std::abort();
        for (const std::string& f : eps::document_fonts(ps))
            if (f.empty() || f.find_first_of(" \r\n") != std::string::npos)
                std::abort();
        if (auto b = eps::bounding_box(ps); b && (b->urx <= b->llx || b->ury <= b->lly))
            std::abort();
        if (l.tiffOff) {
            std::vector<uint8_t> dib;
            if (eps::tiff_preview(file.subspan(l.tiffOff, l.tiffLen), dib) == 0)
                check_dib(dib);
        }
    }
    std::vector<uint8_t> dib;
    if (eps::tiff_preview(file, dib) == 0)
        check_dib(dib);
    if (eps::bmp_to_dib(file, dib))
        check_dib(dib);
    const char* p = reinterpret_cast<const char*>(data);
    if (size && eps::scan_s_mem("%%", &p, uint32_t(size)) == 0 && (p < reinterpret_cast<const char*>(data) + 2 || p > reinterpret_cast<const char*>(data) + size))
        std::abort();
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    auto seed = [](const char* name, const std::vector<uint8_t>& b) {
        return vxfuzz::Seed{name, std::string(b.begin(), b.end())};
    };
    const std::string ps = epskit::postscript(100, 50, "%%Title: Seed\n%%DocumentFonts: Times-Roman\n%%+ Courier\n");
    const std::vector<uint8_t> prefixed = epskit::bytes(std::string(128, 'm') + ps);
    return {seed("plain.eps", epskit::bytes(ps)), seed("prefixed.eps", prefixed),
            seed("metafile.eps", epskit::dos_eps(ps, epskit::wmf_picture())),
            seed("tiff.eps", epskit::dos_eps(ps, {}, epskit::tiff_box())), seed("tiff.tif", epskit::tiff_box())};
}
