#pragma once
// Debugger output of the kernel.

#include <cstdint>

// Formats a line (printf conventions) and writes it to the debugger output.
void db_outstr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Format a line (the Windows wsprintf subset) of at most 255 characters and write it to the
// debugger output, unless tracing is off or a Shift key is held down. The two are the same.
void db_alert(const char* format, ...);
void db_sprint(const char* format, ...);
// The symbolic name of a status code: an empty string.
const char* db_stsym(int32_t code);
// Debug information on a memory handle: nothing, 0.
int32_t db_sinfo(int32_t handle, uint16_t flags);
// Trace of function entries and exits: the first 10 nesting levels are written, indented, the
// exits with the milliseconds since their entries.
void _db_fncenter(const char* name);
void _db_fncexit(const char* name);
