// Commands of the box whose work is not there yet.

#include "frames.h"

int32_t hlp_edit(EVD*) { return EV_NOTCONSUMED; }
int32_t modf_mch() { return 0; }
int32_t modf_help() { return 0; }
int32_t modf_delhlp() { return 0; }
void hlp_end() {}
