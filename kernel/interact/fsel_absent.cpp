// The file selector before it exists: every choice it is asked for ends as if the user had
// cancelled. The file selector replaces this file.

#include "vxk/fsel.h"

int32_t fim_ifsel(IFSPB*) { return 1; }
