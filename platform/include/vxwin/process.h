#pragma once
// Starting other programs and waiting for them (WinExec, in system.h, starts without waiting).

#include "vxwin/system.h"
#include "vxwin/threads.h"
#include "vxwin/types.h"

#define STARTF_USESTDHANDLES 0x00000100

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;  // null: the layer has no handle for another process's thread
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program as WinExec does: lpApplicationName, when given, names it, else the first word
// of lpCommandLine; the other words (double quotes group them) are its arguments, passed as they
// are to the program and never through a shell. Its input is empty; its output and errors are the
// caller's, or with STARTF_USESTDHANDLES (null handles only) discarded. lpCurrentDirectory, when given, is the folder it starts in. The environment, the
// start-up information and the creation flags are not used. The process handle waits
// (WaitForSingleObject) until the program ends; FALSE with ERROR_FILE_NOT_FOUND when there is no
// such program.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE (259) while the program runs, then its exit status (128 + n after signal n).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Ends the program at once; its exit code becomes uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
