// An EPS file inserted into a page printed as PostScript: its bounding box (behind a DOS EPS
// header or not) is read and the file placed onto the page through it. The placement written
// must be numbers PostScript reads, and the PostScript taken must lie inside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "print_internal.h"

namespace print = vxwin::print;

namespace {

// The placement: the lines from "vxBeginEPS" to the inserted file's start.
void check_placement(const std::string& ps)
{
    const size_t from = ps.find("vxBeginEPS\n");
    const size_t to = ps.find("%%BeginDocument", from);
    if (from == std::string::npos || to == std::string::npos)
        std::abort();
    size_t i = from + 11;
    while (i < to) {
        const size_t end = ps.find_first_of(" \n[]", i);
        const std::string word = ps.substr(i, end - i);
        i = end + 1;
        if (word.empty() || word == "concat" || word == "rectclip")
            continue;
        char* stop = nullptr;
        const double v = std::strtod(word.c_str(), &stop);
        // A number cut short by its buffer would also read, as another number: none is that long.
        if (*stop || !std::isfinite(v) || word.size() > 40)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    print::EpsBox box;
    if (!print::eps_bounding_box(text, size, box))
        return 0;
    if (box.offset > size || box.size > size - box.offset || !(box.urx > box.llx) || !(box.ury > box.lly))
        std::abort();

    static const int out = memfd_create("eps_fuzz", 0);
    if (out < 0 || ftruncate(out, 0) != 0 || lseek(out, 0, SEEK_SET) != 0)
        std::abort();
    {
        std::unique_ptr<print::PageSink> sink = print::make_ps_sink(dup(out), "fuzz");
        print::PageGeometry g;
        g.paper_w = 2480, g.paper_h = 3508, g.off_x = 50, g.off_y = 50;
        // A box 3 by 2 inches at (1, 1) inch, in 28.4 fixed point device pixels, turned a little.
        const POINTL pts[3] = {{300 * 16, 300 * 16}, {1200 * 16, 310 * 16}, {290 * 16, 900 * 16}};
        if (!sink->begin_page(g) || !sink->eps(text, size, pts) || !sink->end_page() || !sink->finish())
            std::abort();
    }
    std::string ps(static_cast<size_t>(lseek(out, 0, SEEK_END)), '\0');
    if (pread(out, ps.data(), ps.size(), 0) != static_cast<ssize_t>(ps.size()))
        std::abort();
    check_placement(ps);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    const std::string eps =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n%%HiResBoundingBox: 10.5 20.25 109.5 69.75\n"
        "%%EndComments\nnewpath 10 20 moveto 110 70 lineto stroke\nshowpage\n%%EOF\n";
    const std::string deferred = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: (atend)\r\n%%EndComments\r\n"
                                 "0 0 moveto\r\n%%Trailer\r\n%%BoundingBox: -5.5 -3 2e2 1.5E2\r\n%%EOF";
    // A DOS EPS file: its header (where the PostScript lies) before a preview that is no PostScript.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string dos = le32(0xC6D3D0C5u) + le32(32) + le32(uint32_t(eps.size())) + le32(0) + le32(0) +
                      le32(32 + uint32_t(eps.size())) + le32(8) + std::string(4, '\xFF');
    dos += eps + "%%BoundingBox: 0 0 1 1\n";
    return {{"plain", eps}, {"atend", deferred}, {"dos_header", dos}};
}
