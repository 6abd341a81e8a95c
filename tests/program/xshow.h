#pragma once
// What an X server shows, for the tests of the SDL display (kept apart from the program's
// headers, whose names clash with Xlib's).

#include <cstdint>
#include <vector>

namespace xshow {

struct Conn;
// A connection to the server; null when it cannot be opened.
Conn* open(const char* display);
void close(Conn* c);
// The top-level window of that size on screen, 0 when there is none.
unsigned long find_window(Conn* c, unsigned w, unsigned h);
// Moves the window to the corner at that size, as a window manager would.
void resize(Conn* c, unsigned long win, unsigned w, unsigned h);
bool size_of(Conn* c, unsigned long win, int* w, int* h);
// The window's pixels (0xRRGGBB), row by row, w x h from its corner; empty on failure.
std::vector<uint32_t> pixels(Conn* c, unsigned long win, int w, int h);

}  // namespace xshow
