#pragma once
// Registry settings: the layout of the application window's fixed children (module bar, toolbar,
// module execution window, separator) and a few machine settings, kept apart from the setup file
// under HKEY_LOCAL_MACHINE "SOFTWARE\NRV\Velmora\kernel", one subkey per setup file name. The
// value "setupName" of that key names the setup file of the last start. Every function answers
// the registry's status (0 success, else a Windows error code), never a kernel status.

#include <cstdint>

#include "vxk/geometry.h"

// Size of the printer information block kept as "infPrinter".
constexpr uint32_t REG_PRNINFO_SIZE = 520;
// reg_getdata: the printer information block.
constexpr int16_t REG_PRINTERINFO = 10;

// Resets the interface colours, then reads the layout of the setup of the last start (creating
// the keys on a first start; missing values take their defaults): the module bar into modsize
// (x, y, w), the toolbar into toolsize (x, y), the module execution window into execsize (x, y, w,
// h), bubble help on or off into *pflag; the cache limit, raster flags, text drag and drop and
// interface colours into their program-wide places.
int32_t load_reg(uint32_t* pflag, CLR* modsize, CLR* toolsize, CLR* execsize);
// Records name as the setup of this run, then moves the application window's module bar, toolbar
// and module execution window to that setup's layout and keeps its separator position.
int32_t save_regname(const char* name);
// Writes the layout of the application window's children and the settings into the subkey name.
int32_t save_reg(const char* name);
// Item REG_PRINTERINFO: the printer information block of the current setup into pdata (520
// bytes), -1 when the stored block is not one; sets the printer flags it records. Other items read
// nothing.
int32_t reg_getdata(int16_t item, void* pdata);
