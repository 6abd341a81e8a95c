// The form handler before it exists: its start-up has nothing to prepare. The form handler
// replaces this file.

#include "vxk/form.h"

void fom_init(int16_t, int16_t) {}
