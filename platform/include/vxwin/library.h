#pragma once
// Loading the system's shared objects as Windows libraries. An HMODULE is the load base of the
// shared object, as a Windows module handle is its image base, so any address inside an object
// tells its instance. A name without a folder is looked for only in the program's own folders (of
// the executable and of the layer's library), without regard to case; "NAME.DLL" also finds
// libname.so and name.so there.

#include "vxwin/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// An object exporting extern "C" DllMain of this type has it called with DLL_PROCESS_ATTACH when
// LoadLibrary first loads it (FALSE refuses the load) and DLL_PROCESS_DETACH at its last FreeLibrary.
using DLLMAINPROC = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

HMODULE LoadLibraryA(LPCSTR name);
// The flags above only: the search is always the same, and the two others skip DllMain.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
// By name, or by ordinal: 1 is the object's module_entry, else its filter_entry.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Null gives the main program; a name also finds objects linked at load time.
HMODULE GetModuleHandleA(LPCSTR name);
// Full path in code page 1252. Too small a buffer gets the path cut to size-1 characters and a
// zero; the answer is then size, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA
