// The table of open module-box windows, as it stands before the setup file is read.

#include "vxk/mbox.h"
#include "vxk/types.h"

namespace {

OMP omp = {1, 339, OMP_NENTRY, {{vx_fourcc("_MD6"), 0, 1, 1, 0, nullptr}}};

}  // namespace

OMP* evn_omp() { return &omp; }
