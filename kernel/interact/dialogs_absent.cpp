// The kernel's dialogs before the dialog engine exists: a dialog that cannot be shown is answered
// as if the user had cancelled it. The kernel dialogs replace this file.

#include "vxk/dialogs.h"

int16_t fom_coptyp(int16_t*) { return 0; }

// The dialog left at once with Exit.
int winExtMod(int32_t, int32_t, int32_t*, uint16_t, uint16_t, int32_t*, int32_t*, int16_t, int32_t) { return 2; }
