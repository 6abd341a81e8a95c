#pragma once
// The recent-file list: the documents opened most recently, most recent first, kept in the
// registry between runs and shown in the File menu.

#include <cstdint>

#include "vxwin/types.h"

constexpr int32_t RFL_ENOENTRY = -432;  // no entry at that index
constexpr int32_t RFL_MAXFILES = 4;     // entries kept when a file is added
constexpr UINT RFL_FIRSTID = 150;       // menu command of entry 0; entry i is RFL_FIRSTID + i

// Start-up (mode non-zero): the list read from the registry; shut-down (0): written back and
// freed. 0 or a memory status.
int32_t rfl_ie(int16_t mode);
// Puts a file at the front: a name already listed (in any case) moves there, a new one drops the
// oldest beyond RFL_MAXFILES.
int32_t rfl_addfile(const char* pfname);
int32_t rfl_nfiles(int32_t* pn);
// Entry *pidx + 1 (start with -1) into pbuf, *pidx advanced; RFL_ENOENTRY after the last one.
// Copies hold at most size - 1 characters and their terminator.
int32_t rfl_next(int32_t* pidx, char* pbuf, int32_t size);
int32_t rfl_get(int32_t idx, char* pbuf, int32_t size);
// The File menu's entries of the list, ahead of its last four items: the items RFL_FIRSTID on
// are replaced by "&1 name" ... (names without folder, in lower case), under a separator that is
// put in once (*phassep records it). 0, or the status of reading the list.
int32_t rfl_menu(HMENU hfile, int32_t* phassep);
