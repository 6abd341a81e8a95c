#pragma once
// Closing any kernel object: files, threads and the rest.

#include "vxwin/types.h"

BOOL CloseHandle(HANDLE h);
