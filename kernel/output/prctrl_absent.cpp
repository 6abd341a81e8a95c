// Print job control before it exists: a job opens and closes without output, and no placed page
// is drawn. Print job control replaces this file.

#include "vxk/printer.h"

int32_t prn_print(PDP*, PPPB*) { return 0; }
int32_t win_startdoc(int32_t, HDC) { return 0; }
int32_t win_enddoc(int32_t, HDC) { return 0; }
int32_t win_abortdoc(int32_t, HDC) { return 0; }
