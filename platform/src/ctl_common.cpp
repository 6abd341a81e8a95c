// Shared pieces of the controls: class registration, fonts, notifications, parent colours and the
// Windows 95 drawing of frames, check boxes, radio buttons and arrows.
#include <cstring>

#include "ctl_internal.h"
#include "vxwin/strings.h"

namespace vxwin::ctl {
namespace {

COLORREF sys(int index) { return GetSysColor(index); }

// Pixel pictures of the small marks, one letter per colour (see paint_picture).
constexpr const char* kRadio[12] = {
    "....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
    "SDWWWWWWWWLH", "SDWWWWWWWWLH", ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH....",
};
// Four pixels square and drawn 4 pixels in, which centres it in the 12-pixel circle.
constexpr const char* kRadioDot[4] = {".XX.", "XXXX", "XXXX", ".XX."};
constexpr const char* kCheck[7] = {
    "......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X....",
};

// Paints the pixels of one letter in one colour, so a picture takes one call for each colour. Dots
// are never asked for and leave the background as it is, which keeps the corners of a round mark
// clear.
template <size_t N>
void paint_picture(HDC hdc, int x, int y, const char* const (&rows)[N], char letter, COLORREF c) {
    for (size_t j = 0; j < N; ++j)
        for (size_t i = 0; rows[j][i]; ++i)
            if (rows[j][i] == letter) SetPixelV(hdc, x + static_cast<int>(i), y + static_cast<int>(j), c);
}

}  // namespace

ATOM register_control(const char* name, WNDPROC proc, UINT style, LPCSTR cursor, int extra) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // A global class can be used by every module in the process, not just the one that registers
    // it. No background brush is set, so each control has to paint its own background.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.lpszClassName = name;
    return win::register_system_class(wc);
}

HFONT font_or_default(HFONT set) { return set ? set : win::ui_font(false); }

int control_id(HWND h) { return static_cast<int>(GetWindowLongA(h, GWL_ID)); }

// Sends WM_COMMAND and waits until the parent has handled it. The parent may change the control
// meanwhile, so callers should have their state in order first. Only the low 16 bits of the id fit
// into the message.
void notify_parent(HWND ctl, int code) {
    const HWND parent = GetParent(ctl);
    if (!parent) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(control_id(ctl), code), reinterpret_cast<LPARAM>(ctl));
}

HBRUSH parent_brush(HWND ctl, HDC hdc, UINT msg) {
    const HWND parent = GetParent(ctl);
    LRESULT r = 0;
    if (parent) r = SendMessageA(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(ctl));
    // A parent that returns no brush, or a missing parent, falls back to the system's default
    // colours for that message.
    if (!r) r = DefWindowProcA(parent ? parent : ctl, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(ctl));
    return reinterpret_cast<HBRUSH>(r);
}

int font_height(HFONT font) {
    const HDC hdc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(hdc, font_or_default(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    // The old font goes back before the device context is released, as it must not keep the
    // caller's font selected.
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    return tm.tmHeight;
}

SIZE text_size(HDC hdc, const std::string& text) {
    SIZE s{0, 0};
    GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &s);
    return s;
}

// Average character width and height of a font, the units dialog sizes are measured in. Unlike
// font_height, it does not replace a null font by the default one.
SIZE font_base_units(HFONT font) {
    const HDC hdc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(hdc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    const SIZE abc = text_size(hdc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds to the nearest pixel: a width of 338 gives 13, then 14 / 2 = 7.
    return {(abc.cx / 26 + 1) / 2, tm.tmHeight};
}

void draw_state_text(HDC hdc, const std::string& text, RECT r, UINT format, bool enabled) {
    SetBkMode(hdc, TRANSPARENT);
    const COLORREF old = GetTextColor(hdc);
    const int n = static_cast<int>(text.size());
    // Disabled text looks engraved: a light copy one pixel down and to the right, then the grey
    // text over it. The order matters, as the light copy would otherwise cover the grey.
    if (!enabled) {
        RECT e = r;
        OffsetRect(&e, 1, 1);
        SetTextColor(hdc, sys(COLOR_3DHILIGHT));
        DrawTextA(hdc, text.c_str(), n, &e, format);
        SetTextColor(hdc, sys(COLOR_GRAYTEXT));
    }
    DrawTextA(hdc, text.c_str(), n, &r, format);
    SetTextColor(hdc, old);
}

// Draws the frame and shrinks r to the space left for the contents. From 0,0,20,20 a raised frame
// leaves 2,2,18,18 and a pushed one 3,3,19,19, so the label moves one pixel with the button. A
// default button loses one more pixel on each side to its dark outline.
void draw_push_frame(HDC hdc, RECT& r, bool is_default, bool pushed) {
    if (is_default) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (pushed) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW));
        InflateRect(&r, -1, -1);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
        InflateRect(&r, -1, -1);
        OffsetRect(&r, 1, 1);
    } else {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST);
    }
}

void draw_check_box(HDC hdc, int x, int y, int check, bool pushed, bool enabled) {
    RECT r{x, y, x + 13, y + 13};
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const bool grey_inside = pushed || !enabled || check == BST_INDETERMINATE;
    FillRect(hdc, &r, GetSysColorBrush(grey_inside ? COLOR_3DFACE : COLOR_WINDOW));
    if (check) {
        const COLORREF mark = !enabled || check == BST_INDETERMINATE ? sys(COLOR_3DSHADOW) : sys(COLOR_WINDOWTEXT);
        // The 7-pixel tick starts 3 pixels in, which centres it in the 13-pixel box.
        paint_picture(hdc, x + 3, y + 3, kCheck, 'X', mark);
    }
}

void draw_radio_button(HDC hdc, int x, int y, bool checked, bool pushed, bool enabled) {
    const COLORREF inside = sys(pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
    paint_picture(hdc, x, y, kRadio, 'S', sys(COLOR_3DSHADOW));
    paint_picture(hdc, x, y, kRadio, 'D', sys(COLOR_3DDKSHADOW));
    paint_picture(hdc, x, y, kRadio, 'L', sys(COLOR_3DLIGHT));
    paint_picture(hdc, x, y, kRadio, 'H', sys(COLOR_3DHILIGHT));
    // Only the inside colour depends on the state; the four ring colours stay the same.
    paint_picture(hdc, x, y, kRadio, 'W', inside);
    if (checked) paint_picture(hdc, x + 4, y + 4, kRadioDot, 'X', sys(enabled ? COLOR_WINDOWTEXT : COLOR_3DSHADOW));
}

void draw_down_arrow(HDC hdc, const RECT& r, bool enabled) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto rows = [&](int dx, int dy, int colour) {
        const HBRUSH b = GetSysColorBrush(colour);
        for (int i = 0; i < 4; ++i) {
            // Four lines, each one pixel high, of 7, 5, 3 and 1 pixels: each starts one pixel
            // further right and ends one further left.
            RECT line{cx - 3 + i + dx, cy - 2 + i + dy, cx + 4 - i + dx, cy - 1 + i + dy};
            FillRect(hdc, &line, b);
        }
    };
    // The light shadow of a disabled arrow comes first, so that the grey arrow lies on top of it.
    if (!enabled) rows(1, 1, COLOR_3DHILIGHT);
    rows(0, 0, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

void draw_field_border(HDC hdc, RECT& r) { DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST); }

// The upper-case letter after the first single "&", or 0 if there is none. A double "&&" stands
// for the character itself and is skipped as a pair, so "A && &B" gives B. An "&" at the very end
// has no letter and is ignored.
BYTE mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return cp1252_toupper(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

// Reads the text stored with the window without sending WM_GETTEXT, so the window's own procedure
// is not called. An unknown handle gives an empty string.
std::string window_text(HWND h) {
    Window* w = win::window_from_handle(h);
    return w ? w->text : std::string();
}

}  // namespace vxwin::ctl

namespace vxwin::win {

// Has to run before the first control is created. The order inside is free for the combo box: it
// needs the EDIT and ComboLBox classes only when a combo box window is made.
void register_control_classes() {
    using namespace vxwin::ctl;
    register_button();
    register_static();
    register_edit();
    register_listbox();
    register_combobox();
    register_scrollbar();
    register_tooltips();
    register_tab();
    register_dialog();
}

}  // namespace vxwin::win

// Nothing is left to do here, as the tab and tooltip classes are registered together with the
// other controls.
void InitCommonControls() {}
