// EPS files on printers that take no PostScript: Ghostscript renders the file at the frame's size
// in device pixels, with its unpainted parts transparent, and the picture is laid onto the page
// where the three corners put it, turned and mirrored with them. Without Ghostscript nothing is
// offered, so that the caller falls back to its own substitute.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "fileutil.h"
#include "png_io.h"
#include "print_internal.h"
#include "vxwin/epsfile.h"
#include "vxwin/kernelobj.h"
#include "vxwin/process.h"
#include "vxwin/threads.h"

namespace vxwin::print {

namespace {

constexpr DWORD kTimeout = 60000;
constexpr double kMostPixels = 48e6;  // of one rendered picture; larger ones are rendered coarser
constexpr int kMostSide = 16384;

// A temporary file of our own, removed when this ends.
struct Temp {
    std::string path;
    explicit Temp(const char* what) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-" + what + "-XXXXXX";
        const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
        if (fd < 0) return;
        ::close(fd);
        path = templ;
    }
    ~Temp() {
        if (!path.empty()) ::unlink(path.c_str());
    }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
};

bool write_all(const std::string& path, const char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

struct Corners {
    double x0, y0, ux, uy, vx, vy;  // the top-left corner, the top edge and the left edge
};

Corners corners_of(const POINTL pts[3]) {
    const double x0 = pts[0].x / 16.0, y0 = pts[0].y / 16.0;
    return {x0, y0, pts[1].x / 16.0 - x0, pts[1].y / 16.0 - y0, pts[2].x / 16.0 - x0, pts[2].y / 16.0 - y0};
}

}  // namespace

bool ghostscript_installed() { return !program_path(vxwin_ghostscript()).empty(); }

bool render_eps(const char* data, size_t size, const POINTL pts[3], EpsPicture& out) {
    EpsBox box;
    if (!eps_bounding_box(data, size, box)) return false;
    const Corners c = corners_of(pts);
    double w = std::ceil(std::hypot(c.ux, c.uy)), h = std::ceil(std::hypot(c.vx, c.vy));
    if (!(w >= 1 && h >= 1)) return false;
    // A picture larger than any page is rendered coarser and spread over its place.
    const double shrink = std::min({1.0, kMostSide / w, kMostSide / h, std::sqrt(kMostPixels / (w * h))});
    w = std::max(1.0, std::floor(w * shrink));
    h = std::max(1.0, std::floor(h * shrink));
    const double xres = w * 72 / (box.urx - box.llx), yres = h * 72 / (box.ury - box.lly);
    Temp in("eps"), png("epsimg");
    if (in.path.empty() || png.path.empty() || !write_all(in.path, data + box.offset, box.size)) return false;
    char res[64];
    std::snprintf(res, sizeof res, "%.4fx%.4f", xres, yres);
    // Our own temporary names, quoted: nothing of the file reaches the command line.
    const std::string args = std::string("-q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngalpha -dGraphicsAlphaBits=4"
                                         " -dTextAlphaBits=4 -r") + res + " \"-sOutputFile=" + png.path + "\" \"" +
                             in.path + "\"";
    if (!vxwin_run_ghostscript(args.c_str(), kTimeout)) return false;
    return png::read_alpha_pixels(png.path, out.width, out.height, out.pixels);
}

void lay_eps(gdi::Surface& page, const gdi::Region& clip, const EpsPicture& pic, const POINTL pts[3]) {
    const Corners c = corners_of(pts);
    const double det = c.ux * c.vy - c.uy * c.vx;
    if (std::fabs(det) < 1e-9 || pic.width <= 0 || pic.height <= 0) return;
    const double xs[4] = {c.x0, c.x0 + c.ux, c.x0 + c.vx, c.x0 + c.ux + c.vx};
    const double ys[4] = {c.y0, c.y0 + c.uy, c.y0 + c.vy, c.y0 + c.uy + c.vy};
    RECT area{LONG(std::floor(*std::min_element(xs, xs + 4))), LONG(std::floor(*std::min_element(ys, ys + 4))),
              LONG(std::ceil(*std::max_element(xs, xs + 4))), LONG(std::ceil(*std::max_element(ys, ys + 4)))};
    page.begin_access();
    for (RECT r : clip.rects()) {
        r.left = std::max({r.left, area.left, LONG(0)}), r.top = std::max({r.top, area.top, LONG(0)});
        r.right = std::min({r.right, area.right, LONG(page.width)});
        r.bottom = std::min({r.bottom, area.bottom, LONG(page.height)});
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = page.row(y);
            for (int x = r.left; x < r.right; ++x) {
                // The pixel centre back in the picture: u along the top edge, v down the left one.
                const double dx = x + 0.5 - c.x0, dy = y + 0.5 - c.y0;
                const double u = (dx * c.vy - dy * c.vx) / det, v = (dy * c.ux - dx * c.uy) / det;
                if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
                const uint32_t s = pic.pixels[size_t(v * pic.height) * size_t(pic.width) + size_t(u * pic.width)];
                const uint32_t a = s >> 24;
                if (!a) continue;
                const uint32_t under = painted(row[x]) ? row[x] : gdi::kWhitePixel;
                uint32_t mixed = 0;
                for (int sh = 0; sh < 24; sh += 8) {
                    const uint32_t f = (s >> sh) & 0xFF, b = (under >> sh) & 0xFF;
                    mixed |= ((f * a + b * (255 - a) + 127) / 255) << sh;
                }
                row[x] = mixed;
            }
        }
    }
}

}  // namespace vxwin::print

const char* vxwin_ghostscript(void) {
    const char* p = std::getenv("VELMORA_GHOSTSCRIPT");
    return p && *p ? p : "gs";
}

BOOL vxwin_run_ghostscript(const char* arguments, DWORD timeout_ms) {
    if (!arguments) return FALSE;
    std::string cmd = std::string("\"") + vxwin_ghostscript() + "\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // what it says of a damaged file helps nobody
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
    DWORD code = 1;
    if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    else
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code == 0;
}
