#pragma once
// Menus inside the layer: the records behind HMENU, measuring and drawing in the Windows 95 style,
// the menu session that follows mouse and keyboard, the system menu, and what the menu bar asks of
// the MDI client (a maximised child whose icon and buttons it shows).
//
// Everything here runs on the GUI thread.

#include <string>
#include <vector>

#include "vxwin/mdi.h"
#include "vxwin/menu.h"
#include "win_internal.h"

namespace vxwin::win::menu {

// ---------------------------------------------------------------- records (win_menu.cpp)

struct Item {
    UINT type = MFT_STRING;  // MFT_ bits
    UINT state = 0;          // MFS_ bits; MFS_HILITE marks the item the open menu has selected
    UINT id = 0;
    HMENU submenu = nullptr;
    std::string text;          // code page 1252, with '&' mnemonics and '\t' before the accelerator
    HBITMAP bitmap = nullptr;  // MFT_BITMAP
    RECT rect{0, 0, 0, 0};     // last layout: relative to the bar, or to the pop-up window
    int tab = 0;               // last pop-up layout: where the accelerator column starts in rect
    SIZE label_size{-1, -1};   // measured once: the label's (or bitmap's) size
    int accel_width = -1;      // and the accelerator text's width

    bool separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool grayed() const { return (state & MF_GRAYED) != 0; }
    // Chosen by Enter or a click: neither grayed nor disabled.
    bool usable() const { return !separator() && !(state & (MF_GRAYED | MF_DISABLED)); }
};

struct Menu {
    HMENU handle = nullptr;
    std::vector<Item> items;
    SIZE popup_size{0, 0};  // last pop-up layout, window size
};

// The menu behind a handle; null (and ERROR_INVALID_MENU_HANDLE) when there is none.
Menu* get(HMENU h);
// An item by position (MF_BYPOSITION) or by command, searching pop-ups depth first as Windows
// does; *owner is the menu holding it. Null when there is none.
Item* find_item(HMENU h, UINT what, UINT flags, Menu** owner = nullptr, int* index = nullptr);
// The mnemonic of a text: the upper-case character after the first single '&', 0 when none.
char mnemonic(const std::string& text);
// The label and the accelerator text (after '\t', or '\a' which also right-aligns it).
std::string label_of(const std::string& text);
std::string accel_of(const std::string& text);
// Builds a menu from a template (normal or extended); null when damaged. size may be unknown
// (SIZE_MAX) for LoadMenuIndirect.
HMENU load_template(const BYTE* data, size_t size);
// An accelerator table from RT_ACCELERATOR data; null when damaged (win_accel.cpp).
HACCEL accel_table_from(const BYTE* data, size_t size);

// ---------------------------------------------------------------- drawing (win_menu_draw.cpp)

// Registers the pop-up menu window class (#32768); called before the first pop-up opens.
void register_popup_class();
// The pop-up window showing a menu: its procedure paints it from the menu's records.
HWND create_popup_window(HMENU menu, Window* owner, const RECT& r);
HMENU popup_menu_of(HWND popup);
// Lays a pop-up out (item rectangles, window size) and answers the window size.
SIZE layout_popup(Menu& m);
// Redraws one item of a shown pop-up at once (selection changes).
void redraw_popup_item(HWND popup, Menu& m, int index);
// The item of a pop-up window under a screen point, -1 when none.
int popup_item_at(HWND popup, Menu& m, POINT screen);

// The menu bar of a window. Slots: the items by index, and two more that are not items: the
// frame's own system menu (reached by keyboard) and the system menu of a maximised MDI child,
// whose icon stands first in the bar.
constexpr int kNoSlot = -1;
constexpr int kFrameSysSlot = -2;
constexpr int kChildSysSlot = -3;
struct BarExtras {
    Window* child = nullptr;  // the maximised MDI child, or null
    RECT icon{0, 0, 0, 0};    // relative to the bar
    RECT buttons[3]{};        // minimise, restore, close; relative to the bar
};
// Lays the bar out for a width; answers its height (rows of SM_CYMENU - 1 and a line).
int layout_bar(Window* w, Menu& m, int width, BarExtras* extras = nullptr);
// The bar's rectangle in screen coordinates (empty when the window shows none).
RECT bar_rect_screen(Window* w);
// What of the bar lies under a screen point: a slot, or a button (HTMINBUTTON, HTMAXBUTTON as
// restore, HTCLOSE) of the maximised child.
struct BarHit {
    int slot = kNoSlot;
    int button = 0;
};
BarHit bar_hit(Window* w, POINT screen);
// Draws the bar again at once (selection changes, DrawMenuBar of an unchanged size).
void redraw_bar(Window* w);
void draw_bar_button(Window* w, int button, bool pressed);
// The menu hooks the window manager calls.
int bar_height_hook(Window* w, int width);
void draw_bar_hook(Window* w, HDC hdc, const RECT& r);

// ---------------------------------------------------------------- session (win_menu_track.cpp)

// The slot of w's menu bar the open menu has selected (kNoSlot when none).
int bar_selection(Window* w);
// Whether a pop-up opened from w's bar is showing (its slot is drawn pressed rather than raised).
bool bar_popup_open(Window* w);
// The system menu of a window, made on first use; null for a window without WS_SYSMENU.
HMENU system_menu(Window* w);
// Closes whatever menu is open, without a command.
void close_menus();
// WM_SYSCOMMAND SC_MOUSEMENU and SC_KEYMENU: the menu bar or a system menu opens.
void syscommand_hook(Window* w, WPARAM wp, LPARAM lp);

// ---------------------------------------------------------------- MDI (win_mdi.cpp)

// The active child of an MDI client that is a child of frame, or null; and that child when it is
// maximised.
Window* mdi_active_child(Window* frame);
Window* mdi_maximized_child(Window* frame);
bool is_mdi_child(const Window* w);

}  // namespace vxwin::win::menu
