// The undo store before it exists: nothing was registered, so there is nothing to undo or redo.
// The undo store replaces this file.

#include "vxk/undo.h"

int32_t undo_action(uint32_t) { return 0; }
