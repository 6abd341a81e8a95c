// Previews rendered by Ghostscript: the PostScript written to a temporary file, the program run
// on it without a shell, its BMP read back and checked. Both files go again, whatever happened.

#include "epsrender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "epscore.h"
#include "vxwin/epsfile.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"
#include "vxwin/path.h"
#include "vxwin/process.h"
#include "vxwin/threads.h"

namespace eps {

namespace {

constexpr double kDpi = 72;
constexpr double kMostPixels = 1000;
constexpr DWORD kTimeout = 20000;

// A temporary file of its own, deleted when this ends.
struct TempFile {
    std::string name;  // as the layer names it
    std::string path;  // on disk, for the program started
    explicit TempFile(const char* prefix)
    {
        char dir[MAX_PATH] = "", n[MAX_PATH] = "";
        if (GetTempPathA(sizeof dir, dir) && GetTempFileNameA(dir, prefix, 0, n)) {
            name = n;
            path = vxwin::path_to_native(name);
        }
    }
    ~TempFile()
    {
        if (!name.empty())
            DeleteFileA(name.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
};

}  // namespace

bool render_preview(std::span<const char> ps, std::vector<uint8_t>& dib)
{
    const auto box = bounding_box(ps);
    if (!box)
        return false;
    const double longer = std::max(box->urx - box->llx, box->ury - box->lly);
    const int dpi = std::max(1, int(longer * kDpi / 72 > kMostPixels ? kMostPixels * 72 / longer : kDpi));
    TempFile in("eps"), out("epb");
    if (in.path.empty() || out.path.empty())
        return false;
    {
        std::ofstream f(in.path, std::ios::binary | std::ios::trunc);
        f.write(ps.data(), std::streamsize(ps.size()));
        if (!f)
            return false;
    }
    // Our own temporary names, quoted: nothing of the file reaches the command line.
    const std::string args = "-q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=bmp16m -r" + std::to_string(dpi) +
                             " \"-sOutputFile=" + out.path + "\" \"" + in.path + "\"";
    if (!vxwin_run_ghostscript(args.c_str(), kTimeout))
        return false;
    std::ifstream f(out.path, std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    DibView v;
    if (!bmp_to_dib(bmp, dib) || !dib_view(dib, v) || v.width > 4 * kMostPixels || std::abs(v.height) > 4 * kMostPixels) {
        dib.clear();
        return false;
    }
    return true;
}

}  // namespace eps
