#pragma once
// The printer interface.

#include <cstdint>

// Reports a printer error code with its alert: 1 go on, 0 stop. A positive retry asks whether to
// go on printing; -319 (a cancelled job) answers 1 when retry is 0 or more, else 0, silently.
int16_t prn_error(int32_t hdrv, int32_t stat, int16_t retry);

// Loads a printer driver file: there are no such drivers, so every file is refused (-1).
int32_t prn_load(const char* path);

// The current printer's resolution in dots per 1000 inches.
void prn_res(uint32_t* pdpix, uint32_t* pdpiy);

// The Print command's dialog and print run for the current document; 0.
int32_t prn_dial(void* resvd);

// The printer information block of the selected printer (520 bytes, version 256); laid out with
// print job control.
struct OUT_PRNINFO;
// Fills the block for the selected printer: 0, or 311 when there is no printer.
int32_t get_printerblock(OUT_PRNINFO* p);
