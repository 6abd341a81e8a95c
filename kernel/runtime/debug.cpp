// Debugger output of the kernel.

#include "vxk/debug.h"

#include <cstdarg>
#include <cstdio>

#include "vxwin/system.h"

void db_outstr(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}
