#pragma once
// Loading one module file, shared by start-up loading and the module dialog; not part of the
// kernel's public interface.

#include <cstdint>

// Loads a module file as a library after checking that it exists and that its kind (from the
// extension) suits the load type: 9 extension modules only, 14 a kind with a bit of *pflags
// (unless *pflags is negative); 0 and 8 any kind. *pflags receives the kind, *phdrv the instance.
int32_t drv_load(const char* pfname, int16_t type, int32_t* pflags, intptr_t* phdrv);
// Loads, initialises and names a module and enters it in the module list: appended (append
// non-zero; 1 or more also at the end of the module dialog's order) or in place of the module at
// position pos of that order (append 0). tflags: the kind bits asked for, 0 an extension module,
// negative any kind. hmod: an instance already loaded, or 0. 1 when loaded, 0 when not.
int16_t load_mod(const char* pfspec, intptr_t hmod, int32_t tflags, int16_t append, int32_t pos);
// The module dialog's order: the number of positions, and the list index at position pos.
int32_t xmd_usecount();
int32_t xmd_useidx(int32_t pos, int32_t* pidx);
// The module kind of a file by its extension (MK_ bits), -192 for an unknown extension.
int32_t xmd_kind(const char* pfname);
// For the module dialogs: the module list, the use list (the dialog's order) and the loader's
// count of loaded modules, which the dialogs keep up to date when they load or remove modules.
void xmd_lists(int32_t* phlist, int32_t* phuse, int32_t** ppcount);
// The extended id of the loaded module with that id; -112 when none is loaded.
int32_t xmd_xid(int32_t id, uint32_t* pxid);
