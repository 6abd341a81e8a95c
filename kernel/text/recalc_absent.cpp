// Automatic text and document clean-up before the text engine exists: nothing is recomputed and
// the document stays as it is. The text engine replaces this file.

#include "vxk/format.h"

int32_t dom_recalc(TRPB*) { return 0; }
int32_t docfix(int32_t, uint32_t) { return 0; }
