// The X clipboard's text read on a connection of our own: conversion to UTF8_STRING (else STRING)
// into a property of a hidden window, large texts taken in the incremental (INCR) chunks their
// owner sends, and owner changes followed through XFixes so that an unchanged clipboard is not
// read again. Every wait has a time limit: an owner that stops answering makes the text
// unreadable, never a hang.
#include "x11_selection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace vxwin::win {
namespace {

constexpr int kWaitMs = 3000;                      // for each answer of the owner
constexpr size_t kMaxText = size_t(256) << 20;     // more is refused as unreadable

class Reader final : public X11Selection {
public:
    Reader(Display* d, Display* sdl, Window own) : dpy_(d), sdl_(sdl), own_(own) {
        const Window root = DefaultRootWindow(dpy_);
        win_ = XCreateSimpleWindow(dpy_, root, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(dpy_, win_, PropertyChangeMask);
        clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
        utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
        incr_ = XInternAtom(dpy_, "INCR", False);
        prop_ = XInternAtom(dpy_, "VELMORA_CLIPBOARD", False);
        int error = 0;
        if (XFixesQueryExtension(dpy_, &fixes_base_, &error))
            XFixesSelectSelectionInput(dpy_, win_, clipboard_,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        else
            fixes_base_ = -1;
    }
    ~Reader() override {
        XDestroyWindow(dpy_, win_);
        XCloseDisplay(dpy_);
    }

    DesktopText read(std::string& utf8) override {
        // The round trip brings in every owner change made before this look.
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            note(e);
        }
        if (!changed_) return DesktopText::Unchanged;
        changed_ = fixes_base_ < 0;  // without XFixes every look reads anew
        const Window owner = XGetSelectionOwner(dpy_, clipboard_);
        if (owner == None) return DesktopText::Empty;
        if (owner == own_) return DesktopText::Unchanged;
        DesktopText r = fetch(utf8_, utf8);
        if (r == DesktopText::Empty && (r = fetch(XA_STRING, utf8)) == DesktopText::Text) utf8 = latin1_to_utf8(utf8);
        // Without XFixes no owner change is seen: the text may be the one of the last look.
        if (r == DesktopText::Text && fixes_base_ < 0) r = DesktopText::Polled;
        return r;
    }

    void gave() override { XSync(sdl_, False); }

private:
    void note(const XEvent& e) {
        if (fixes_base_ >= 0 && e.type == fixes_base_ + XFixesSelectionNotify) changed_ = true;
    }

    // Waits for an event that `match` takes; false when none came in time.
    template <class Match>
    bool wait(XEvent& e, Match match) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            while (XPending(dpy_)) {
                XNextEvent(dpy_, &e);
                note(e);
                if (match(e)) return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, int(std::min<long long>(left, 10)));
            // SDL answers for the text we gave (from a window of its own) only while its events
            // are pumped: the reader would otherwise wait on itself.
            SDL_PumpEvents();
        }
    }

    // The whole property as bytes (8-bit items only), deleted once read; false on failure.
    bool take_property(Atom* type, std::string& out) {
        out.clear();
        long offset = 0;
        for (;;) {
            Atom t = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, win_, prop_, offset, 1L << 20, False, AnyPropertyType, &t, &format, &n,
                                   &after, &data) != Success)
                return false;
            *type = t;
            const bool bytes = format == 8 || n == 0;
            if (bytes && data) out.append(reinterpret_cast<const char*>(data), n);
            if (data) XFree(data);
            if (t == incr_ || !bytes) break;
            if (out.size() > kMaxText) return false;
            if (after == 0) break;
            offset += long(n / 4);
        }
        XDeleteProperty(dpy_, win_, prop_);
        XFlush(dpy_);
        return true;
    }

    DesktopText fetch(Atom target, std::string& text) {
        XDeleteProperty(dpy_, win_, prop_);
        XConvertSelection(dpy_, clipboard_, target, prop_, win_, CurrentTime);
        XFlush(dpy_);
        XEvent e;
        if (!wait(e, [&](const XEvent& x) { return x.type == SelectionNotify && x.xselection.requestor == win_; }))
            return DesktopText::Unreadable;
        if (e.xselection.property == None) return DesktopText::Empty;  // the owner has no such text
        Atom type = None;
        if (!take_property(&type, text)) return DesktopText::Unreadable;
        if (type != incr_) return type == target ? DesktopText::Text : DesktopText::Unreadable;
        // Deleting the INCR property asked for the first chunk; an empty chunk ends the text.
        text.clear();
        std::string chunk;
        for (;;) {
            if (!wait(e, [&](const XEvent& x) {
                    return x.type == PropertyNotify && x.xproperty.window == win_ && x.xproperty.atom == prop_ &&
                           x.xproperty.state == PropertyNewValue;
                }))
                return DesktopText::Unreadable;
            if (!take_property(&type, chunk) || (type != target && !chunk.empty())) return DesktopText::Unreadable;
            if (chunk.empty()) return DesktopText::Text;
            if (text.size() + chunk.size() > kMaxText) return DesktopText::Unreadable;
            text += chunk;
        }
    }

    static std::string latin1_to_utf8(const std::string& s) {
        std::string u;
        for (unsigned char c : s) {
            if (c < 0x80) {
                u += char(c);
            } else {
                u += char(0xC0 | (c >> 6));
                u += char(0x80 | (c & 0x3F));
            }
        }
        return u;
    }

    Display* dpy_;
    Display* sdl_;  // SDL's own connection, which offers our text
    Window own_;
    Window win_ = None;
    Atom clipboard_ = None, utf8_ = None, incr_ = None, prop_ = None;
    int fixes_base_ = -1;
    bool changed_ = true;
};

}  // namespace

std::unique_ptr<X11Selection> X11Selection::open(void* sdl_window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    Display* d = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!d) return nullptr;
    return std::make_unique<Reader>(d, info.info.x11.display, info.info.x11.window);
}

}  // namespace vxwin::win
