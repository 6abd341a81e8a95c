// Writing a file beside the one it replaces.

#include "beside.h"

#include <string>

#include "vxk/files.h"
#include "vxk/fsel.h"
#include "vxwin/files.h"
#include "vxwin/path.h"

namespace ras {

// Lets fill write a temporary file in the target's own folder and moves it over path only when
// fill answered 0 and the close succeeded. GetTempFileNameA already creates the file, so each
// failure after it has to delete it.
int32_t write_beside(const char* path, const std::function<int32_t(int fh)>& fill)
{
    const std::string dir(vxwin::path_dirname(path));
    char tmp[FIM_PATHLEN * 2];
    if (!GetTempFileNameA(dir.empty() ? "." : dir.c_str(), "vx", 0, tmp))
        return fim_status(-1);
    int fh = -1;
    int32_t r = fim_fcreate(tmp, 0, &fh);
    if (r < 0) {
        DeleteFileA(tmp);
        return r;
    }
    r = fill(fh);
    const int32_t c = fim_fclose(fh);
    // A failed close counts as a failed write, but never hides an earlier answer of fill.
    if (r == 0 && c < 0)
        r = FIM_EFULL;
    if (r == 0 && !MoveFileExA(tmp, path, MOVEFILE_REPLACE_EXISTING))
        r = fim_status(-1);
    if (r != 0)
        DeleteFileA(tmp);
    return r;
}

}  // namespace ras
