#pragma once
// Saving a file without losing the old one: the new file is written beside it and replaces it only
// when complete. For the raster drivers and the filter plug-ins, which link no module frame; the
// kernel's own save does the work.

#include <cstdint>
#include <functional>

#include "vxk/beside.h"

namespace ras {

// Writes a file through fill into a new file beside path and puts it in place of path when fill
// answered 0 and closing succeeded; otherwise the new file is removed and path stays as it was.
// Answers fill's answer or the file status.
inline int32_t write_beside(const char* path, const std::function<int32_t(int fh)>& fill)
{
    return save_beside(path, false, fill);
}

}  // namespace ras
