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
