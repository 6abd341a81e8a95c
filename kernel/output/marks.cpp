// Printer's marks around printed pages and the print preview.

#include "vxk/printer.h"

int32_t pgo_border(int32_t, int32_t, ORD*, CLR*, CLR*, uint32_t, uint32_t, uint32_t, void*) { return 0; }
