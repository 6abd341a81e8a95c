#pragma once
// What the controls, the dialog manager and the common dialogs share: control state behind the
// window's extra bytes, registration, fonts, notifications, colours from the parent, and the
// Windows 95 drawing pieces (3-D push frames, check boxes, radio buttons, arrows, embossed text).

#include <string>

#include "vxwin/commctrl.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdifont.h"
#include "win_internal.h"

namespace vxwin::ctl {

using win::Window;

// A control's state lives behind offset 0 of its window extra bytes (one 4-byte unit, which the
// layer widens to a pointer), so that subclassing programs keep GWL_USERDATA to themselves.
constexpr int kStateExtra = 4;
template <class T>
T* state(HWND h) {
    return reinterpret_cast<T*>(GetWindowLongA(h, 0));
}
template <class T>
T* attach(HWND h) {
    T* s = new T;
    SetWindowLongA(h, 0, reinterpret_cast<LONG_PTR>(s));
    return s;
}
// The state of a control's window procedure: made at WM_NCCREATE, null before it.
template <class T>
T* state_for(HWND h, UINT msg) {
    T* s = state<T>(h);
    if (!s && msg == WM_NCCREATE) s = attach<T>(h);
    return s;
}
// WM_PAINT: paint(hdc) between BeginPaint and EndPaint.
template <class F>
void paint_window(HWND h, F paint) {
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(h, &ps);
    paint(hdc);
    EndPaint(h, &ps);
}
template <class T>
void detach(HWND h) {
    delete state<T>(h);
    SetWindowLongA(h, 0, 0);
}

// A global class of the layer's own; the background brush stays null (controls paint all).
ATOM register_control(const char* name, WNDPROC proc, UINT style, LPCSTR cursor, int extra = kStateExtra);
void register_button();
void register_static();
void register_edit();
void register_listbox();
void register_combobox();
void register_scrollbar();
void register_tooltips();
void register_tab();
void register_dialog();

// The font set by WM_SETFONT, else the 8-point UI font.
HFONT font_or_default(HFONT set);
int control_id(HWND h);
// WM_COMMAND with the control's id and code to its parent (sent).
void notify_parent(HWND ctl, int code);
// The brush (and the DC's colours) the parent gives for a WM_CTLCOLOR* message; the default one
// when the parent answers none.
HBRUSH parent_brush(HWND ctl, HDC hdc, UINT msg);
// The height of a font's characters (tmHeight).
int font_height(HFONT font);
// Extent of one line of text in the DC's font.
SIZE text_size(HDC hdc, const std::string& text);
// Average character width and height of a font, as dialog base units are measured.
SIZE font_base_units(HFONT font);

// Text in the Windows 95 style: grey embossed when disabled.
void draw_state_text(HDC hdc, const std::string& text, RECT r, UINT format, bool enabled);
// A push button's frame: black outline when default, sunken when pushed, raised otherwise; r
// becomes the face inside.
void draw_push_frame(HDC hdc, RECT& r, bool is_default, bool pushed);
// The 13-pixel check box and 12-pixel radio button at (x, y).
void draw_check_box(HDC hdc, int x, int y, int check, bool pushed, bool enabled);
void draw_radio_button(HDC hdc, int x, int y, bool checked, bool pushed, bool enabled);
// A small solid arrow pointing down centred in r (combo boxes).
void draw_down_arrow(HDC hdc, const RECT& r, bool enabled);
// The sunken 2-pixel field border of edits, list boxes and combos; r becomes the inside.
void draw_field_border(HDC hdc, RECT& r);

// The mnemonic of a label: the upper-case character after a single '&', 0 when none.
BYTE mnemonic(const std::string& text);
std::string window_text(HWND h);

// Combo boxes and their lists talk through these (system range, never a program's).
constexpr UINT kListCombo = 0x01F0;       // wp: combo window; makes a list a combo's list
constexpr UINT kComboListDone = 0x01F1;   // to the combo: wp 1 chose, 0 cancelled
constexpr UINT kComboListTrack = 0x01F2;  // to the list: start following the mouse as dropped

}  // namespace vxwin::ctl
