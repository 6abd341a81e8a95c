// The SDL display: the desktop framebuffer in a real window, pixel for pixel (a resized window
// resizes the desktop), what was drawn shown once the work is done and only where it changed,
// mouse, keyboard with a scan-code-to-virtual-key table, text input, the desktop clipboard's text
// and dropped files.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "vxwin/path.h"
#include "vxwin/strings.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

struct KeyMap {
    SDL_Scancode sc;
    UINT vk;
};

// Keys whose virtual key does not follow from a range below. Numeric-pad keys are mapped by
// hand, because Num Lock decides what they are.
constexpr KeyMap kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},     {SDL_SCANCODE_ESCAPE, VK_ESCAPE},      {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},           {SDL_SCANCODE_SPACE, VK_SPACE},        {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},   {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},   {SDL_SCANCODE_NONUSHASH, VK_OEM_5},   {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},  {SDL_SCANCODE_GRAVE, VK_OEM_3},       {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2},       {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL}, {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},     {SDL_SCANCODE_HOME, VK_HOME},          {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},     {SDL_SCANCODE_END, VK_END},            {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},       {SDL_SCANCODE_LEFT, VK_LEFT},          {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},             {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},  {SDL_SCANCODE_APPLICATION, VK_APPS},   {SDL_SCANCODE_LCTRL, VK_LCONTROL},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT},     {SDL_SCANCODE_LALT, VK_LMENU},         {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL},    {SDL_SCANCODE_RSHIFT, VK_RSHIFT},      {SDL_SCANCODE_RALT, VK_RMENU},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};

// Numeric pad 1..9, 0 and the point: with Num Lock, and without (the cursor keys they carry).
constexpr UINT kPadOn[] = {VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6,
                           VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_NUMPAD0, VK_DECIMAL};
constexpr UINT kPadOff[] = {VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR, VK_INSERT,
                            VK_DELETE};
constexpr BYTE kPadScan[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};

// The virtual key, scan code and extended flag of an SDL key.
bool map_key(const SDL_Keysym& k, UINT& vk, UINT& scan, bool& ext) {
    const SDL_Scancode sc = k.scancode;
    ext = false;
    vk = 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) vk = 'A' + (sc - SDL_SCANCODE_A);
    else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) vk = '1' + (sc - SDL_SCANCODE_1);
    else if (sc == SDL_SCANCODE_0) vk = '0';
    else if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) vk = VK_F1 + (sc - SDL_SCANCODE_F1);
    else if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) vk = VK_F13 + (sc - SDL_SCANCODE_F13);
    else if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD) {
        const int i = sc - SDL_SCANCODE_KP_1;
        const bool num = (k.mod & KMOD_NUM) != 0;
        vk = num ? kPadOn[i] : kPadOff[i];
        scan = kPadScan[i];
        return true;
    } else if (sc == SDL_SCANCODE_KP_ENTER) {
        vk = VK_RETURN, scan = 0x1C, ext = true;
        return true;
    } else {
        for (const KeyMap& m : kKeys)
            if (m.sc == sc) vk = m.vk;
    }
    if (!vk) return false;
    scan = vk_to_scan(vk, &ext);
    return true;
}

class SdlBackend : public Backend {
public:
    explicit SdlBackend(Desktop& d) : d_(d) {}

    ~SdlBackend() override {
        for (auto& [h, c] : cursors_) SDL_FreeCursor(c);
        if (win_) SDL_DestroyWindow(win_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        started_ = true;
        // A desktop larger than the screen would put the menu bar out of reach: the window
        // starts within the display's usable area, and the desktop takes that size.
        int w = d_.width, h = d_.height;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            w = std::min(w, std::max(usable.w, kMinWidth));
            h = std::min(h, std::max(usable.h, kMinHeight));
        }
        win_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE);
        if (!win_) return false;
        if (w != d_.width || h != d_.height) {
            InputEvent ev;
            ev.kind = InputEvent::DisplaySize;
            ev.x = w;
            ev.y = h;
            post_input(std::move(ev));
        }
        SDL_SetWindowMinimumSize(win_, kMinWidth, kMinHeight);
        // The desktop is drawn by the processor. X11's own window framebuffer sends the server only
        // the damaged rectangles; SDL's texture framebuffer would upload and draw the whole window
        // at every presentation, through software GL where the display has no GPU (bench_response:
        // a page turn shown in 86 ms against 63, a keystroke in 28 against 18).
        // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
        if (const char* v = SDL_GetCurrentVideoDriver(); v && std::strcmp(v, "x11") == 0)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(win_)) return false;
        wake_event_ = SDL_RegisterEvents(1);
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_StartTextInput();
        full_ = true;
        return true;
    }

    const char* name() const override { return "sdl"; }

    void pump(DWORD timeout) override {
        if (pumping_) return;  // an event handler asking for the pointer
        // A look that does not wait comes again and again while a page is drawn (every glyph asks
        // whether the keys that stop drawing are held): the display, a system call away, is read
        // at most once a millisecond then.
        const auto now = std::chrono::steady_clock::now();
        if (!timeout && now - polled_ < std::chrono::milliseconds(1)) return;
        polled_ = now;
        pumping_ = true;
        SDL_Event e;
        bool got;
        if (!timeout) got = SDL_PollEvent(&e);
        else if (timeout == INFINITE) got = SDL_WaitEvent(&e);
        else got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<DWORD>(timeout, 0x7fffffff)));
        while (got) {
            handle(e);
            got = SDL_PollEvent(&e);
        }
        pumping_ = false;
    }

    void wake() override {
        SDL_Event e{};
        e.type = wake_event_;
        SDL_PushEvent(&e);
    }

    // The framebuffer's damaged rectangles are copied into the window's own pixels and only they
    // are sent to the display: a small change costs a small copy, not a whole window. Answers the
    // pixels copied.
    uint64_t present(const std::vector<RECT>& damage) override {
        SDL_Surface* ws = SDL_GetWindowSurface(win_);
        if (!ws) return 0;
        std::vector<RECT> rects = damage;
        if (full_) rects = {{0, 0, d_.width, d_.height}}, full_ = false;
        // Uncovered, the window is shown whole again: its own pixels are still what was last shown.
        const bool whole = std::exchange(exposed_, false);
        std::vector<SDL_Rect> shown;
        uint64_t pixels = 0;
        {
            gdi::GdiLock lock;
            const RECT win{0, 0, std::min(ws->w, d_.width), std::min(ws->h, d_.height)};
            if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
            for (const RECT& d : rects) {
                const RECT r = gdi::rect_intersect(d, win);
                if (gdi::rect_empty(r)) continue;
                const SDL_Rect sr{r.left, r.top, r.right - r.left, r.bottom - r.top};
                SDL_ConvertPixels(sr.w, sr.h, SDL_PIXELFORMAT_RGB888, d_.surface->row(r.top) + r.left,
                                  static_cast<int>(d_.surface->stride), ws->format->format,
                                  static_cast<uint8_t*>(ws->pixels) + ptrdiff_t(r.top) * ws->pitch +
                                      ptrdiff_t(r.left) * ws->format->BytesPerPixel,
                                  ws->pitch);
                shown.push_back(sr);
                pixels += uint64_t(sr.w) * uint64_t(sr.h);
            }
            if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
        }
        if (whole) SDL_UpdateWindowSurface(win_);
        else if (!shown.empty()) SDL_UpdateWindowSurfaceRects(win_, shown.data(), int(shown.size()));
        return pixels;
    }

    bool needs_present() override { return full_ || exposed_; }
    DWORD frame_interval() const override { return kFrameMs; }

    void cursor_changed() override {
        const HCURSOR c = current_cursor();
        if (!c || cursor_show_count() < 0) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_Cursor*& sc = cursors_[c];
        if (!sc) {
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            POINT hot{0, 0};
            if (!cursor_image(c, argb, w, h, hot)) return;
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
            if (!s) return;
            sc = SDL_CreateColorCursor(s, hot.x, hot.y);
            SDL_FreeSurface(s);
            if (!sc) return;
        }
        SDL_SetCursor(sc);
        SDL_ShowCursor(SDL_ENABLE);
    }

    void warp_pointer(int x, int y) override { SDL_WarpMouseInWindow(win_, x, y); }

    DesktopText get_clipboard_text(std::string& utf8) override {
        if (X11Selection* s = selection()) return s->read(utf8);
        if (!SDL_HasClipboardText()) return DesktopText::Unchanged;
        char* t = SDL_GetClipboardText();
        if (!t) return DesktopText::Unchanged;
        utf8 = t;
        SDL_free(t);
        return DesktopText::Polled;
    }

    void set_clipboard_text(const std::string& utf8) override {
        X11Selection* s = selection();
        SDL_SetClipboardText(utf8.c_str());
        if (s) s->gave();
    }

private:
    static constexpr int kMinWidth = 320, kMinHeight = 240;
    static constexpr DWORD kFrameMs = 16;

    // SDL's own X clipboard takes no incremental transfer (a large text reads as none) and cannot
    // tell an owner that left from one that offers nothing, nor a text copied again from one left
    // as it was: on X we read it ourselves.
    X11Selection* selection() {
        if (!selection_tried_) {
            selection_tried_ = true;
            selection_ = X11Selection::open(win_);
        }
        return selection_.get();
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: request_close(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    request_close();
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // The desktop takes the window's size; the loop lays the windows out anew.
                    InputEvent ev;
                    ev.kind = InputEvent::DisplaySize;
                    ev.x = std::max(e.window.data1, kMinWidth);
                    ev.y = std::max(e.window.data2, kMinHeight);
                    post_input(std::move(ev));
                    full_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    exposed_ = true;
                }
                break;
            case SDL_MOUSEMOTION: vxwin_input_mouse_move(e.motion.x, e.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const UINT vk = e.button.button == SDL_BUTTON_RIGHT    ? VK_RBUTTON
                                : e.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                : e.button.button == SDL_BUTTON_LEFT   ? VK_LBUTTON
                                                                       : 0;
                if (!vk) break;
                vxwin_input_mouse_move(e.button.x, e.button.y);
                InputEvent ev;
                ev.kind = InputEvent::MouseButton;
                ev.vk = vk;
                ev.down = e.type == SDL_MOUSEBUTTONDOWN;
                post_input(ev);
                break;
            }
            case SDL_MOUSEWHEEL: {
                InputEvent ev;
                ev.kind = InputEvent::MouseWheel;
                ev.delta = e.wheel.y * WHEEL_DELTA;
                if (ev.delta) post_input(ev);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                key_mods_ = e.key.keysym.mod;
                InputEvent ev;
                ev.kind = InputEvent::Key;
                if (!map_key(e.key.keysym, ev.vk, ev.scan, ev.extended)) break;
                ev.down = e.type == SDL_KEYDOWN;
                ev.repeat = e.key.repeat != 0;
                // Printable keys without Ctrl or left Alt type through SDL's text input.
                const SDL_Keycode sym = e.key.keysym.sym;
                const bool printable = (sym >= 32 && sym < 127) || (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD &&
                                                                    sym != SDLK_KP_ENTER);
                ev.gives_text = ev.down && printable && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_LALT));
                post_input(ev);
                break;
            }
            case SDL_TEXTINPUT:
                // Ctrl and left Alt make commands and mnemonics of the key, never text (the key's
                // own message carries it as WM_SYSCHAR); AltGr types. The keys as they stood at the
                // key that typed: SDL's own state may already be past the Alt's release.
                if (key_mods_ & (KMOD_CTRL | KMOD_LALT)) break;
                for (char c : utf8_to_cp1252(e.text.text, '\0')) {
                    if (!c) continue;
                    InputEvent ev;
                    ev.kind = InputEvent::Char;
                    ev.ch = static_cast<BYTE>(c);
                    post_input(ev);
                }
                break;
            case SDL_DROPBEGIN: drops_.clear(); break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    drops_.push_back(path_from_native(e.drop.file));
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_DROPCOMPLETE: {
                if (drops_.empty()) break;
                POINT p{0, 0};
                GetCursorPos(&p);
                InputEvent ev;
                ev.kind = InputEvent::DropFiles;
                ev.x = p.x, ev.y = p.y;
                ev.files = std::move(drops_);
                drops_.clear();
                post_input(std::move(ev));
                break;
            }
        }
    }

    Desktop& d_;
    SDL_Window* win_ = nullptr;
    std::unique_ptr<X11Selection> selection_;
    bool selection_tried_ = false;
    Uint32 wake_event_ = 0;
    Uint16 key_mods_ = 0;
    bool started_ = false;
    bool full_ = false;     // the window's pixels are to be made anew (a new window surface)
    bool exposed_ = false;  // the window is to be shown again
    bool pumping_ = false;
    std::chrono::steady_clock::time_point polled_{};  // when the display was last read
    std::unordered_map<HCURSOR, SDL_Cursor*> cursors_;
    std::vector<std::string> drops_;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(Desktop& d) {
    auto b = std::make_unique<SdlBackend>(d);
    if (!b->open()) return nullptr;
    return b;
}

}  // namespace vxwin::win
