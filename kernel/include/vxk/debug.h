#pragma once
// Debugger output of the kernel.

// Formats a line (printf conventions) and writes it to the debugger output.
void db_outstr(const char* format, ...) __attribute__((format(printf, 1, 2)));
