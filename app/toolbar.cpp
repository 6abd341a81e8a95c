// The toolbar ("VEL_TOOLBAR"): view and page buttons, the page-number and coordinate fields, whose
// commands go to the module that owns the top document window, and the displays the kernel keeps
// (page side, modifier keys and the key of the key display).

#include <cstdint>

#include "app.h"
#include "bars.h"
#include "resource.h"
#include "vxk/events.h"
#include "vxk/kcontrols.h"
#include "vxk/macro.h"
#include "vxk/status.h"
#include "vxk/window.h"

namespace {

// Builds the toolbar's child windows from a table and turns their notifications into events. On
// WM_CREATE the window procedure walks kControls and places each child to the right of the grip;
// WM_COMMAND later brings back the child's id, which indexes kCommands. Notification code zero
// dispatches the event to the owner of the top window, while other codes show the key bound to it.
// Painting draws the grip and the separators of kLines with the same offset as the controls, so
// the two position tables must be changed together.
enum class Kind { Button, Text, Label };

// One row for each child window. Which fields count depends on kind: only buttons use bitmap, text
// fields ignore style, and labels ignore both bitmap and help.
struct Control {
    Kind kind;
    int id;
    DWORD style;
    int x, y, w, h;  // x from the grip's right edge
    int bitmap;
    int help;
};

constexpr DWORD kCommand = BTN2_HOVER;
constexpr DWORD kDisplay = BTN2_INERT;

// In creation order; ids 1..14 are commands, the others only display state.
constexpr Control kControls[] = {
    {Kind::Button, 1, kCommand, 1, 0, 25, 32, 5000, 293},
    {Kind::Button, 2, kCommand, 26, 0, 25, 32, 5001, 294},
    {Kind::Button, 3, kCommand, 51, 0, 25, 32, 5002, 295},
    {Kind::Button, 4, kCommand, 77, 0, 25, 16, 5003, 296},
    {Kind::Button, 6, kCommand, 77, 16, 25, 16, 5004, 298},
    {Kind::Button, 5, kCommand, 102, 1, 25, 16, 5005, 297},
    {Kind::Button, 7, kCommand, 171, 0, 15, 15, 5006, 302},
    {Kind::Button, 8, kCommand, 131, 16, 13, 16, 5007, 299},
    {Kind::Button, 9, kCommand, 173, 16, 13, 16, 5008, 303},
    {Kind::Button, TB_LEFTPAGE, kDisplay, 131, 0, 21, 15, 5011, 300},
    {Kind::Button, TB_RIGHTPAGE, kDisplay, 152, 0, 20, 15, 5012, 301},
    {Kind::Button, TB_KEYCTRL, kDisplay, 189, 1, 10, 10, 5013, 309},
    {Kind::Button, TB_KEYALT, kDisplay, 200, 1, 10, 10, 5014, 310},
    {Kind::Button, TB_KEYLSHIFT, kDisplay, 189, 11, 10, 10, 5015, 311},
    {Kind::Button, TB_KEYRSHIFT, kDisplay, 200, 11, 10, 10, 5015, 312},
    {Kind::Label, TB_KEYTEXT, SS_CENTER, 187, 21, 25, 11, 0, -1},
    {Kind::Text, TB_PAGENUM, 0, 146, 16, 26, 16, 0, 304},
    {Kind::Text, 11, 0, 215, 0, 73, 16, 0, 305},
    {Kind::Text, 12, 0, 215, 16, 73, 16, 0, 306},
    {Kind::Text, 13, 0, 293, 0, 72, 16, 0, 307},
    {Kind::Text, 14, 0, 293, 16, 72, 16, 0, 308},
};

// Event type and t.spec2 of commands 1..14.
struct Command {
    // Must stay below 16, because tbwShowShort packs it into the top four bits of a 16-bit code.
    uint8_t type;
    uint8_t spec2;
};
// Indexed directly by control id, so entry 0 is an empty filler and the order must follow the ids:
// id 8, for example, gives EV_PAGE with spec2 0.
constexpr Command kCommands[15] = {
    {},
    {EV_DISPLAY, 0}, {EV_DISPLAY, 1}, {EV_DISPLAY, 2}, {EV_DISPLAY, 4}, {EV_DISPLAY, 5},
    {EV_DISPLAY, 6}, {EV_PAGE, 3},    {EV_PAGE, 0},    {EV_PAGE, 4},    {EV_PAGE, 5},
    {EV_FRAME, 0},   {EV_FRAME, 1},   {EV_FRAME, 2},   {EV_FRAME, 3},
};

// The line pairs of the separators, x from the grip's right edge; x -1 ends the table.
constexpr POINT kLines[] = {
    {0, 0},    {0, 32},    {76, 0},   {76, 32},   {130, 0},  {130, 32}, {144, 16}, {144, 32}, {172, 16},
    {172, 32}, {131, 15},  {186, 15}, {186, 0},   {186, 32}, {212, 0},  {212, 32}, {290, 0},  {290, 32},
    {-1, -1},
};

HFONT key_font = nullptr;

// The key display's text in a small face of its own, made once for the program.
void create_label(HWND h, const Control& k, int c)
{
    HWND t = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | k.style, c + k.x, k.y, k.w, k.h, h,
                             reinterpret_cast<HMENU>(INT_PTR(k.id)), app::hInstance, nullptr);
    if (!key_font)
        key_font = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    // A static control does not take ownership of its font, so key_font has to outlive every label
    // using it. If the font could not be made, the label keeps its default one.
    if (t && key_font)
        SendMessageA(t, WM_SETFONT, reinterpret_cast<WPARAM>(key_font), FALSE);
}

void tbwCreate(HWND h)
{
    // Table positions start at the grip's edge: with a grip of 10 pixels, button 2 at x 26 lands
    // at 36.
    const int c = bar_grip();
    int made = 0;
    for (const Control& k : kControls) {
        switch (k.kind) {
        case Kind::Button: create_button(h, k.style, c + k.x, k.y, k.w, k.h, k.id, k.bitmap, k.help); break;
        case Kind::Text: create_text(h, c + k.x, k.y, k.w, k.h, k.id, k.help); break;
        case Kind::Label: create_label(h, k, c); break;
        }
        // The first three rows are the radio group with ids 1 to 3. They must all exist before the
        // first is checked, so these rows have to stay at the head of the table.
        if (++made == 3)
            CheckRadioButton(h, 1, 3, 1);
    }
}

void tbwSendEvent(int id)
{
    HWND top = wim_top();
    int32_t owner = 0, xid = 0;
    // Without a top window, or when its owner cannot be found, the command is dropped silently.
    if (!top || wim_own(top, &owner, &xid) < 0)
        return;
    // Cleared first, so the receiver sees zero in the fields not set here.
    EVD evd{};
    evd.t.type = kCommands[id].type;
    evd.t.spec2 = kCommands[id].spec2;
    evm_dispatch(owner, &evd);
}

void tbwShowShort(int id)
{
    // Little-endian, as the macro recorder writes it.
    const uint16_t code = uint16_t(kCommands[id].type << 12 | kCommands[id].spec2);
    // Low byte first: type 3 with spec2 5 gives 0x3005, stored as 05 30.
    const uint8_t bytes[2] = {uint8_t(code), uint8_t(code >> 8)};
    show_bound_key(bytes, sizeof bytes);
}

void tbwCommand(int id, int notification)
{
    // Keeps the display-only controls out and guards the index into kCommands.
    if (id < 1 || id > 14)
        return;
    // Zero is BN_CLICKED, the code of an ordinary button click.
    if (notification == 0)
        tbwSendEvent(id);
    else
        tbwShowShort(id);
}

void tbwPaint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    const int c = bar_grip();
    paint_grip(dc, r.bottom);
    // Points are taken two at a time and the end mark is tested only on the first of a pair, so an
    // even number must stand before it. LineTo leaves out its end point: a line from y 0 to 32
    // covers rows 0 to 31.
    for (const POINT* p = kLines; p->x != -1; p += 2) {
        MoveToEx(dc, c + p[0].x, p[0].y, nullptr);
        LineTo(dc, c + p[1].x, p[1].y);
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK ToolBarWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        tbwCreate(h);
        return 0;
    case WM_COMMAND:
        tbwCommand(LOWORD(wp), HIWORD(wp));
        return 0;
    case WM_PAINT:
        tbwPaint(h);
        return 0;
    case WM_NCHITTEST:
        return bar_hit_test(h, lp, 2, 0);
    case WM_NCMOUSEMOVE:
        SC_set(0);
        show_htext(nullptr, wp == HTCAPTION ? IDS_MOVETOOLBAR : -1);
        // Leaves the switch rather than returning, so that DefWindowProcA still handles the
        // non-client mouse move.
        break;
    case WM_MOUSEMOVE:
        show_htext(nullptr, -1);
        SC_set(0);
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        // The control's background is filled with this brush, and transparent text lets it show
        // through. A stock brush needs no freeing.
        return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case WM_DESTROY:
        return 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// Has the signature InitVelmora's list of registrars expects; a result of 0 stops the program's
// start.
int registerToolBar(HINSTANCE hInstance) { return register_bar(hInstance, "VEL_TOOLBAR", ToolBarWndProc); }

HWND create_text(HWND parent, int x, int y, int w, int h, int id, int help)
{
    HWND t = CreateWindowExA(0, "VXTEXT", "", WS_CHILD | WS_VISIBLE | VXT_RIGHT | VXT_HOVER, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(INT_PTR(id)), app::hInstance, nullptr);
    // A negative help number leaves the field without a help text.
    if (t && help >= 0)
        SendMessageA(t, VXC_SETHELP, WPARAM(help), 0);
    return t;
}
