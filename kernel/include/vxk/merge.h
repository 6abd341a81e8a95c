#pragma once
// Merging named resources between documents.

#include <cstdint>

// Reads the name of entry idx of a resource list into pname (up to 260 bytes with its zero).
using MRG_GETNAME = int32_t (*)(int32_t hlst, uint32_t idx, char* pname);

// Makes the name in pname (a buffer of 260 bytes) unique among the first nentry names of the list,
// entry idx not compared (-1: every one): a trailing " #<digits>" is cut off, and when another
// entry bears the remaining name, " #n" follows it with n one above the highest number already
// used with it (at least 2). 0, or the status of getname.
int32_t mrg_uniq(int32_t hlst, uint32_t nentry, int32_t idx, MRG_GETNAME getname, char* pname);

// Reference translation of a resource list in document hdoc (list kind 5 fonts, 13 styles, 17
// colours, 19 planes): mode 0 builds the usage list *phul and the translation table *phttab,
// 1 asks whether entry idx is used, 2 entry idx was deleted and its references go to repidx,
// 3 an entry was inserted at idx, 4 marks entry idx, 5 applies the translation and releases both,
// 6 maps entry idx to repidx.
int32_t mrg_otrans(int16_t kind, int32_t hlst, int32_t hdoc, int16_t mode, int32_t* phul, int32_t* phttab,
                   int32_t idx, int32_t repidx);
