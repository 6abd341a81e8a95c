// Module boxes before their windows exist: a redraw has nothing to draw into. The box windows
// replace this file.

#include "vxk/mbox.h"

void DRAW_SM(MB_HD*) {}
