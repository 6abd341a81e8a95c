#pragma once
// Kernel start-up and shut-down: the library's attach, the start-up phases run with the command
// line, the start state, the kernel's copy of the command line and the time the kernel started.

#include <cstdint>

#include "vxk/types.h"
#include "vxwin/library.h"

// The library's entry function. The main program links the kernel at load time, so it makes this
// call itself, as the system would for a library it loads: DLL_PROCESS_ATTACH before WinMain
// (loads "ZQCC.DLL" and registers the kernel's window classes; FALSE refuses the attach, and the
// program must not start), DLL_PROCESS_DETACH after it (frees the custom-control library).
extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// mode 1: chooses the setup file from argv (the first argument named *.VSF, else *.SET, else
// "VELMORA.VSF" beside the kernel library), makes its folder current and runs the start-up phases
// in order; 1 on success, 0 when a phase failed (the phases before it are then stopped again).
// argv must stay valid while the kernel runs. mode 0: stops every started phase, the last first;
// 1.
int16_t x_init_vel(int16_t mode, int16_t argc, char** argv);

// Start state: 1 while the kernel starts (and after a failed start), 0 while the program runs (and
// before start-up), -1 from the beginning of shut-down. Alerts and dialogs stay silent while it is
// not 0.
int16_t x_iphase();

// The handle of the command-line block into *phandle: the arguments as zero-terminated strings
// one after the other, argument 0 first, the setup file's argument left out. 0.
int32_t x_cmdline(int32_t* phandle);

// The time at which the kernel was started.
VEL_TIME* dat_start();
