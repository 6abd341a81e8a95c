#pragma once
// The kernel's own dialogs.

#include <cstdint>

// "Set Copy Options": 1 on OK, 0 on Cancel. With pcpspec (asked while copying) the chosen copy
// type is also written there.
int16_t fom_coptyp(int16_t* pcpspec);
