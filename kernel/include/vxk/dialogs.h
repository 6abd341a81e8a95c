#pragma once
// The kernel's own dialogs.

#include <cstdint>

// "Set Copy Options": 1 on OK, 0 on Cancel. With pcpspec (asked while copying) the chosen copy
// type is also written there.
int16_t fom_coptyp(int16_t* pcpspec);

// The "Modules" dialog over module list hmod in the order of use list huse (kernel strings
// dlg_head and dlg_exec for its caption and execute button): loads, replaces, deletes and runs
// modules with exec source `source`, loading those of kind bits tflags. *first_entry is its top
// row in and out; *PUSE_CNT and *PNMOD, the use-list and module counts, follow its changes.
int winExtMod(int32_t hmod, int32_t huse, int32_t* first_entry, uint16_t dlg_head, uint16_t dlg_exec,
              int32_t* PUSE_CNT, int32_t* PNMOD, int16_t source, int32_t tflags);
