/*
 * Asks an X server, through Xlib, which windows it shows and what they look like. A Conn from open
 * carries the connection through each later call until close ends it and frees it; the id from
 * find_window is what the resizing, size and pixel calls take.
 */
#include "xshow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xshow {

struct Conn {
    Display* d;
};

Conn* open(const char* display)
{
    Display* d = XOpenDisplay(display);
    return d ? new Conn{d} : nullptr;
}

void close(Conn* c)
{
    if (c)
        XCloseDisplay(c->d);
    delete c;
}

unsigned long find_window(Conn* c, unsigned w, unsigned h)
{
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(c->d, DefaultRootWindow(c->d), &root, &parent, &kids, &n))
        return 0;
    // Only direct children of the root are in kids, so a window nested inside another is not
    // matched.
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(c->d, kids[i], &a) && a.map_state == IsViewable && unsigned(a.width) == w &&
            unsigned(a.height) == h)
            found = kids[i];
    }
    if (kids)
        XFree(kids);
    return found;
}

void resize(Conn* c, unsigned long win, unsigned w, unsigned h)
{
    XMoveResizeWindow(c->d, win, 0, 0, w, h);
    // Xlib queues requests, and without the flush the resize could sit in the queue.
    XFlush(c->d);
}

bool size_of(Conn* c, unsigned long win, int* w, int* h)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(c->d, win, &a))
        return false;
    *w = a.width;
    *h = a.height;
    return true;
}

std::vector<uint32_t> pixels(Conn* c, unsigned long win, int w, int h)
{
    XImage* img = XGetImage(c->d, win, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img)
        return {};
    std::vector<uint32_t> out(size_t(w) * h);
    // Row-major: with w 4, the pixel at x 1, y 2 goes to index 9.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = uint32_t(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
}

}  // namespace xshow
