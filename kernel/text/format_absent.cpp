// Setting the lines of a frame chain before the formatter exists: nothing is set, and the frames
// stay marked for setting as they were. The formatter replaces this file.

#include "vxk/format.h"

int32_t tfm_format(LFPB*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, FCD*, CCHFUNC, void*) { return 0; }
