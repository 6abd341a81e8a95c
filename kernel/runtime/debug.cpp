// Debugger output of the kernel: formatted lines and the trace of function entries and exits.

#include "vxk/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vxwin/input.h"
#include "vxwin/strings.h"
#include "vxwin/system.h"

namespace {

// Sends formatted text and an indented call trace to the debugger. db_alert and db_sprint share
// write_line, which stays silent while Shift is held; db_outstr and the exit lines go out
// directly. Entry and exit calls must come in pairs, since they share the nesting level that picks
// the indent and the start time.
constexpr size_t kLine = 256;
constexpr int kTimedLevels = 10;

bool trace = true;  // nothing switches it off
int level = 0;
DWORD entered[kTimedLevels];

// wvsprintf writes up to 1024 characters; the line keeps the first 255.
void write_line(const char* format, va_list args)
{
    if (!trace || (GetKeyState(VK_SHIFT) & 0x8000))
        return;
    char wide[1025];
    wvsprintfA(wide, format, args);
    char line[kLine];
    std::strncpy(line, wide, kLine - 1);
    // strncpy writes no terminator when the text fills the line.
    line[kLine - 1] = '\0';
    OutputDebugStringA(line);
}

// buf needs room for n blanks and the terminator.
void indent(char* buf, int n)
{
    std::memset(buf, ' ', static_cast<size_t>(n));
    buf[n] = '\0';
}

}  // namespace

void db_outstr(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}

void db_alert(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

void db_sprint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

const char* db_stsym(int32_t) { return ""; }

int32_t db_sinfo(int32_t, uint16_t) { return 0; }

void _db_fncenter(const char* name)
{
    if (level < kTimedLevels) {
        entered[level] = GetTickCount();
        char blanks[kTimedLevels + 1];
        indent(blanks, level);
        db_sprint("%s%s - entry\n", blanks, name);
    }
    // Counted beyond the timed levels too, so that deep exits find their way back to the right
    // entry.
    ++level;
}

void _db_fncexit(const char* name)
{
    // Lowered first, so that level indexes the start time stored by the matching entry.
    if (level > 0)
        --level;
    if (level < kTimedLevels) {
        char blanks[kTimedLevels + 1];
        indent(blanks, level);
        char line[kLine];
        std::snprintf(line, sizeof line, "%s%s - time: %lu ms\n", blanks, name,
                      static_cast<unsigned long>(GetTickCount() - entered[level]));
        OutputDebugStringA(line);
    }
}
