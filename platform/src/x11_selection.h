#pragma once
// The X clipboard read over a connection of our own, so that a transfer of any size (the
// incremental protocol included) and every change of owner are seen, whichever program owns it.

#include <memory>
#include <string>

namespace vxwin::win {

// What a look at the desktop's clipboard found.
enum class DesktopText {
    Unchanged,   // nothing new since the last look, or the clipboard is our own window's
    Text,        // text its owner offered anew (the owner changed since the last look): whatever it
                 // equals, the user copied it again, unless it is the text we gave coming back
    Polled,      // the clipboard's text as it stands: the backend cannot tell a text copied again
                 // from one unchanged since the last look
    Empty,       // no text: no owner, or an owner offering none
    Unreadable,  // an owner offering text that could not be read
};

class X11Selection {
public:
    // A reader for the SDL window (an SDL_Window*) when SDL shows it on X, else none. Text
    // offered through that window is our own and never read back.
    static std::unique_ptr<X11Selection> open(void* sdl_window);
    virtual ~X11Selection() = default;
    // The clipboard's text as UTF-8 when it is Text or Polled.
    virtual DesktopText read(std::string& utf8) = 0;
    // SDL has just been given our text: the server learns of its new owner before the next look,
    // so that the change is seen as ours, not as another program's after our data changed.
    virtual void gave() = 0;
};

}  // namespace vxwin::win
