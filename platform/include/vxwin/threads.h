#pragma once
// Threads and waiting on them. Waits run on the real clock, not on the layer clock of system.h.

#include "vxwin/system.h"
#include "vxwin/types.h"

#define WAIT_OBJECT_0 0x00000000
#define WAIT_ABANDONED 0x00000080
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 259

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);

// The thread runs at once; CREATE_SUSPENDED is refused with ERROR_NOT_SUPPORTED. Closing the
// handle of a running thread only drops the handle; the thread runs on to its end.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
// WAIT_OBJECT_0 once the object is signalled (a thread: ended), WAIT_TIMEOUT, or WAIT_FAILED for a
// handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
