// The Print command before print job control exists: there is no dialog to show and nothing is
// printed. Print job control replaces this file.

#include "vxk/printer.h"

int32_t prn_dial(void*) { return 0; }
