// MessageBox: a modal box in the Windows 95 layout (icon, wrapped text, a centred row of push
// buttons), drawn by itself, seen by the test hook as it opens.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vxwin/errors.h"
#include "vxwin/gdifont.h"
#include "vxwin/strings.h"
#include "vxwin/threads.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Shows a modal message box and returns the id of the chosen button. MessageBoxA keeps one Box on
// its own stack, sizes it with lay_out and stores its address in the window, where box_proc finds
// it for the messages that follow. An answer goes through finish, which only sets fields; the
// modal loop sees done and ends. The modal wait functions at the end disable the owners, enable
// them again and name the window to activate afterwards, so release_modal_wait has to run before
// modal_return_window, which tests for an enabled window.
constexpr const char* kClass = "VxMessageBox";
constexpr int kMargin = 11, kButtonW = 75, kButtonH = 23, kButtonGap = 6;

struct Button {
    int id;
    // The '&' stands before the access letter: DrawTextA underlines that letter and box_proc looks
    // it up for typed characters.
    const char* label;
    RECT rect{};
};

// Lives on the stack of MessageBoxA, so the window must lose its pointer to it before that call
// returns.
struct Box {
    UINT type = 0;
    std::string text;
    std::vector<Button> buttons;
    // Index into buttons. Enter and Space answer with this button, and draw_button gives it the
    // default frame.
    int focus = 0;
    int pressed = -1;  // the button held down by the mouse
    // True while the pointer is over the pressed button; it is drawn down only then.
    bool inside = false;
    HICON icon = nullptr;
    RECT text_rect{};
    int result = 0;
    bool done = false;
};

// Unknown types get a lone OK, so the list is never empty and b.focus always has a button to
// index.
std::vector<Button> buttons_for(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

LPCSTR icon_for(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return IDI_HAND;
        case MB_ICONQUESTION: return IDI_QUESTION;
        case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
        case MB_ICONASTERISK: return IDI_ASTERISK;
    }
    return nullptr;
}

// The default button sits in bits 8 to 11. MB_DEFBUTTON3 on a Yes/No box gives 0x200 >> 8 = 2, cut
// to 1, so No becomes the default.
int default_index(const Box& b) {
    return std::min<int>(static_cast<int>((b.type & MB_DEFMASK) >> 8), static_cast<int>(b.buttons.size()) - 1);
}

// Escape answers Cancel where there is one; a lone OK answers to it too.
int escape_answer(const Box& b) {
    for (const Button& x : b.buttons)
        if (x.id == IDCANCEL) return IDCANCEL;
    // 0 means no answer: Escape and the close button do nothing on Yes/No and Abort/Retry/Ignore
    // boxes.
    return b.buttons.size() == 1 ? b.buttons[0].id : 0;
}

// Null until MessageBoxA stores the pointer, so messages sent during creation get default handling
// in box_proc.
Box* box_of(HWND h) { return reinterpret_cast<Box*>(GetWindowLongA(h, GWL_USERDATA)); }

// Leaves the window alone: the condition of the modal loop reads done, and MessageBoxA destroys
// the box after the loop.
void finish(HWND h, Box& b, int id) {
    b.result = id;
    b.done = true;
    (void)h;
}

void draw_button(HDC hdc, const Box& b, int i) {
    const Button& btn = b.buttons[i];
    RECT r = btn.rect;
    const bool is_default = i == b.focus;
    const bool down = b.pressed == i && b.inside;
    fill_sys(hdc, r, COLOR_3DFACE);
    if (is_default) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The black default frame takes one pixel all round, so the 75 by 23 face shrinks to 73 by
        // 21 inside it.
        InflateRect(&r, -1, -1);
    }
    if (down) FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    else DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    RECT t = r;
    if (down) OffsetRect(&t, 1, 1);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(hdc, btn.label, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (is_default) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(hdc, &f);
    }
}

void paint(HWND h, Box& b) {
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(h, &ps);
    const HGDIOBJ old = SelectObject(hdc, ui_font(false));
    if (b.icon) DrawIcon(hdc, kMargin, kMargin, b.icon);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // A copy, because DrawTextA takes a rectangle it may change.
    RECT tr = b.text_rect;
    // These flags must match the measuring call in lay_out, or the lines would wrap differently
    // from the size that was reserved.
    DrawTextA(hdc, b.text.c_str(), static_cast<int>(b.text.size()), &tr, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    for (size_t i = 0; i < b.buttons.size(); ++i) draw_button(hdc, b, static_cast<int>(i));
    SelectObject(hdc, old);
    EndPaint(h, &ps);
}

int button_at(const Box& b, POINT p) {
    for (size_t i = 0; i < b.buttons.size(); ++i)
        if (PtInRect(&b.buttons[i].rect, p)) return static_cast<int>(i);
    return -1;
}

LRESULT CALLBACK box_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Box* b = box_of(h);
    if (!b) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_PAINT: paint(h, *b); return 0;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(h, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_3DFACE));
            return 1;
        }
        case WM_COMMAND:
            // An id the box has no button for is ignored, such as IDCANCEL on a Yes/No box.
            for (const Button& x : b->buttons)
                if (x.id == LOWORD(wp)) finish(h, *b, x.id);
            return 0;
        case WM_CLOSE:
            if (const int id = escape_answer(*b)) finish(h, *b, id);
            return 0;
        case WM_KEYDOWN:
            switch (wp) {
                case VK_RETURN: finish(h, *b, b->buttons[b->focus].id); return 0;
                case VK_ESCAPE:
                    if (const int id = escape_answer(*b)) finish(h, *b, id);
                    return 0;
                case VK_TAB:
                case VK_RIGHT:
                case VK_DOWN:
                case VK_LEFT:
                case VK_UP: {
                    const int n = static_cast<int>(b->buttons.size());
                    const bool back = wp == VK_LEFT || wp == VK_UP || (wp == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
                    // Stepping back adds n - 1 to stay non-negative: with three buttons, focus 0
                    // goes to (0 + 2) % 3 = 2.
                    b->focus = (b->focus + (back ? n - 1 : 1)) % n;
                    // No erase is asked for, since draw_button fills each face itself.
                    InvalidateRect(h, nullptr, FALSE);
                    return 0;
                }
            }
            return 0;
        case WM_KEYUP:
            if (wp == VK_SPACE) finish(h, *b, b->buttons[b->focus].id);
            return 0;
        case WM_CHAR:
        case WM_SYSCHAR:
            for (const Button& x : b->buttons) {
                // Works with or without Alt and in either case. OK and Cancel carry no '&', so no
                // letter selects them.
                const char* amp = std::strchr(x.label, '&');
                if (amp && cp1252_toupper(static_cast<BYTE>(amp[1])) == cp1252_toupper(static_cast<BYTE>(wp)))
                    finish(h, *b, x.id);
            }
            return 0;
        case WM_LBUTTONDOWN: {
            const int i = button_at(*b, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (i < 0) return 0;
            b->pressed = i;
            b->inside = true;
            b->focus = i;
            // With the capture, the button-up arrives here even when the pointer has left the
            // window.
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (b->pressed >= 0) {
                const bool in = button_at(*b, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) == b->pressed;
                if (in != b->inside) {
                    b->inside = in;
                    InvalidateRect(h, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (b->pressed >= 0) {
                const int i = b->pressed;
                const bool in = button_at(*b, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) == i;
                b->pressed = -1;
                ReleaseCapture();
                InvalidateRect(h, nullptr, FALSE);
                // Letting go outside the button gives no answer, though the focus stays on it.
                if (in) finish(h, *b, b->buttons[i].id);
            }
            return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

void register_box_class() {
    static bool done = false;
    if (done) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = box_proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
    wc.lpszClassName = kClass;
    register_system_class(wc);
    done = true;
}

// Client size and the places of text and buttons.
SIZE lay_out(Box& b, const char* caption) {
    // The box does not exist yet, so the text is measured on a screen DC.
    const HDC hdc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(hdc, ui_font(false));
    // Text wraps at five eighths of the screen, 400 pixels on a width of 640, but never below 200.
    const int max_text = std::max(200, GetSystemMetrics(SM_CXSCREEN) * 5 / 8);
    RECT tr{0, 0, max_text, 0};
    DrawTextA(hdc, b.text.c_str(), static_cast<int>(b.text.size()), &tr,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // The caption is drawn in the bold font, so it is measured in it too.
    SelectObject(hdc, ui_font(true));
    SIZE cap{0, 0};
    GetTextExtentPoint32A(hdc, caption, lstrlenA(caption), &cap);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);

    const int icon = b.icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int text_left = kMargin + (icon ? icon + kMargin : 0);
    const int text_h = tr.bottom - tr.top;
    // Text lower than the icon is centred beside it: 13 pixels against 32 start at 11 + 19 / 2 =
    // 20.
    const int text_top = kMargin + (icon > text_h ? (icon - text_h) / 2 : 0);
    b.text_rect = {text_left, text_top, text_left + (tr.right - tr.left), text_top + text_h};
    const int n = static_cast<int>(b.buttons.size());
    const int row = n * kButtonW + (n - 1) * kButtonGap;
    // The widest of text, button row and caption decides. Three buttons need 3 * 75 + 2 * 6 = 237
    // plus both margins, 259 in all.
    const int width = std::max({b.text_rect.right + kMargin, row + 2 * kMargin,
                                static_cast<int>(cap.cx) + GetSystemMetrics(SM_CXSIZE) + 3 * kMargin});
    // The row goes below the icon or the text, whichever reaches lower. With an icon and one
    // 13-pixel line that is 43 + 11 + 2 = 56.
    const int buttons_top = std::max(kMargin + icon, static_cast<int>(b.text_rect.bottom)) + kMargin + 2;
    int x = (width - row) / 2;
    for (Button& btn : b.buttons) {
        btn.rect = {x, buttons_top, x + kButtonW, buttons_top + kButtonH};
        x += kButtonW + kButtonGap;
    }
    return {width, buttons_top + kButtonH + kMargin};
}

}  // namespace
}  // namespace vxwin::win

using namespace vxwin::win;

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    desktop();
    Box b;
    b.type = uType;
    b.text = lpText ? lpText : "";
    b.buttons = buttons_for(uType);
    b.focus = default_index(b);
    const char* caption = lpCaption ? lpCaption : "Error";
    // Returns before any window is made or disabled, so the dialog hook is not called on this
    // path.
    if (unattended()) {
        // Nobody is there to answer: say what was asked and take the default.
        std::fprintf(stderr, "vxwin: message box \"%s\": %s -> %d\n", vxwin::cp1252_to_utf8(caption).c_str(),
                     vxwin::cp1252_to_utf8(b.text).c_str(), b.buttons[b.focus].id);
        return b.buttons[b.focus].id;
    }
    register_box_class();
    if (const LPCSTR icon = icon_for(uType)) b.icon = LoadIconA(nullptr, icon);

    Window* owner = hWnd ? window_from_handle(hWnd) : nullptr;
    // A child given as owner stands for its top-level window, which is the one to be disabled.
    if (owner) owner = top_level_of(owner);
    const HWND owner_h = owner ? owner->handle : nullptr;
    const SIZE client = lay_out(b, caption);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD ex = WS_EX_DLGMODALFRAME | ((uType & (MB_SYSTEMMODAL | MB_TOPMOST)) ? WS_EX_TOPMOST : 0);
    RECT r{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&r, style, FALSE, ex);
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT around = owner ? window_rect_screen(owner) : RECT{0, 0, desktop().width, desktop().height};
    // Centred on the owner but kept on the desktop. A box wider than the desktop starts at 0, as
    // the inner max keeps the upper bound from going negative.
    const int x = std::clamp<int>(around.left + (around.right - around.left - w) / 2, 0, std::max(0, desktop().width - w));
    const int y = std::clamp<int>(around.top + (around.bottom - around.top - h) / 2, 0, std::max(0, desktop().height - h));

    // The owner (or, task-modal, every window of the thread) waits while the box is up.
    ModalWait wait;
    if (uType & MB_TASKMODAL) {
        wait.owner = owner_h;
        wait.back = active_modal_dialog();
        // Windows that are already disabled are left out, so the release does not enable what the
        // program had disabled itself.
        for (HWND t : top_level_handles())
            if (Window* tw = window_from_handle(t); tw && tw->enabled() && tw->thread_id == GetCurrentThreadId())
                wait.off.push_back(t);
        for (HWND d : wait.off) EnableWindow(d, FALSE);
    } else {
        wait = begin_modal_wait(owner_h, active_modal_dialog());
    }

    const HWND box = CreateWindowExA(ex, kClass, caption, style, x, y, w, h, owner_h, nullptr, nullptr, nullptr);
    int result = 0;
    if (box) {
        SetWindowLongA(box, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&b));
        ShowWindow(box, SW_SHOW);
        UpdateWindow(box);
        SetFocus(box);
        VxDialogInfo info{VX_MESSAGE_BOX, box, owner_h, caption, b.text.c_str(), uType, nullptr, nullptr};
        // The box is visible and has the focus by now, so the hook can find it and answer it.
        notify_dialog_opened(info);
        // Also ends when something else destroys the box; the result is then 0.
        run_modal_loop([&] { return b.done || !IsWindow(box); }, MSGF_MESSAGEBOX);
        result = b.done ? b.result : 0;
    }
    // The owners are enabled before the box goes, so that activation can pass to them when it is
    // destroyed.
    release_modal_wait(wait);
    if (box && IsWindow(box)) {
        // b ends with this function, so later messages must no longer find it.
        SetWindowLongA(box, GWL_USERDATA, 0);
        DestroyWindow(box);
    }
    if (const HWND back = modal_return_window(wait)) SetActiveWindow(back);
    return result;
}

namespace vxwin::win {

namespace {

// Records only the windows it disabled itself. A second walk over the same owners thus adds no
// duplicates, and the limit of 64 ends a chain that loops.
void disable_with_owners(HWND h, std::vector<HWND>& off) {
    for (size_t n = 0; h && n < 64; h = GetWindow(h, GW_OWNER), ++n) {
        if (!IsWindowEnabled(h)) continue;
        EnableWindow(h, FALSE);
        off.push_back(h);
    }
}

}  // namespace

ModalWait begin_modal_wait(HWND owner, HWND came_from) {
    ModalWait w;
    w.owner = owner;
    w.back = came_from;
    disable_with_owners(owner, w.off);
    disable_with_owners(w.back, w.off);
    return w;
}

// Enables in reverse order and skips windows destroyed meanwhile. The list is emptied, so a second
// call does nothing.
void release_modal_wait(ModalWait& wait) {
    for (auto it = wait.off.rbegin(); it != wait.off.rend(); ++it)
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
    wait.off.clear();
}

HWND modal_return_window(const ModalWait& wait) {
    // The window the user came from wins, but only if it is enabled again; one still waiting for
    // another box is passed over for the owner.
    if (wait.back && IsWindow(wait.back) && IsWindowVisible(wait.back) && IsWindowEnabled(wait.back)) return wait.back;
    if (wait.owner && IsWindow(wait.owner) && IsWindowVisible(wait.owner)) return wait.owner;
    return nullptr;
}

}  // namespace vxwin::win

int MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId) {
    (void)wLanguageId;
    return MessageBoxA(hWnd, lpText, lpCaption, uType);
}

// Makes no sound and reports success.
BOOL MessageBeep(UINT uType) {
    (void)uType;
    return TRUE;
}
