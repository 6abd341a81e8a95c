// The module bar ("VEL_MODBAR"): the frame of the row of module slots that the kernel paints, its
// grip and sizing edge, the two scroll buttons, module changes by click and the help text and
// bound key of the module under the pointer.

#include <cstring>

#include "app.h"
#include "bars.h"
#include "resource.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/kcontrols.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/output.h"
#include "vxk/status.h"

namespace {

// Pitch of the slots in pixels. Slot k begins at client x bar_grip() + 26 * k, and that first
// pixel column is its separator line.
constexpr int kSlot = 26;
constexpr int kMinSlots = 7;
constexpr int kButtonColumn = 15;  // the scroll buttons and the gap beside them
constexpr int kButtonW = 12;
constexpr int kButtonH = 15;
constexpr int kButtonGap = 17;
constexpr int kScrollLeft = 1;
constexpr int kScrollRight = 2;
// With put16 the base code becomes the bytes 00 D0. A button's id is added to it, so the left
// button gives 01 D0 and the right one 02 D0.
constexpr uint16_t kActivateCode = 0xD000;  // + 4-byte module id; + 1, + 2 the scroll buttons

int frame_x() { return GetSystemMetrics(SM_CXFRAME); }

int client_width(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    return r.right;
}

// Macro codes are little-endian whatever the machine.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The slot under client x, -1 on the grip, a separator line or the button column.
int slot_at(HWND h, int x)
{
    const int c = bar_grip();
    // The test for x < c comes first, so the remainder is taken of a non-negative distance. With x
    // - c = 25 the result is slot 0, 26 is a separator line, 27 is slot 1.
    if (x < c || x > client_width(h) - frame_x() - kButtonColumn || (x - c) % kSlot == 0)
        return -1;
    const int k = (x - c) / kSlot;
    // Callers use the result as an index into evn_utmod(), so a bar wide enough for more than
    // VIS_MAX slots reports none beyond that limit.
    return k < VIS_MAX ? k : -1;
}

void mbwCreate(HWND h)
{
    // Position 0, 0 is provisional: mbwSize moves both buttons to the right end when WM_SIZE
    // arrives.
    for (int id : {kScrollLeft, kScrollRight})
        create_button(h, BTN2_HOVER, 0, 0, kButtonW, kButtonH, id, id == kScrollLeft ? IDB_SCROLLLEFT : IDB_SCROLLRIGHT,
                      IDS_SCROLLMODS);
}

void mbwSize(HWND h, int W)
{
    const int x = W - kButtonW - frame_x();
    MoveWindow(GetDlgItem(h, kScrollLeft), x, 0, kButtonW, kButtonH, TRUE);
    MoveWindow(GetDlgItem(h, kScrollRight), x, kButtonGap, kButtonW, kButtonH, TRUE);
    // The 15 pixels of the button column are not subtracted, but they are less than a slot. For a
    // client width of fixed + 182, as mbwPosChanging computes it for 7 slots, this is (182 + 15) /
    // 26 = 7.
    evn_snmvis(int16_t((W - frame_x() - bar_grip()) / kSlot));
}

void mbwPosChanging(WINDOWPOS* wp)
{
    // Under SWP_NOSIZE the cx field is not used by Windows, so there is no width to round.
    if (wp->flags & SWP_NOSIZE)
        return;
    const int fixed = bar_grip() + frame_x() + kButtonColumn;
    // Rounds down to whole slots, then keeps the count between kMinSlots and VIS_MAX. With 200
    // pixels left for slots the result is 7 slots, or 182 pixels; with 100 it is 3, raised to 7.
    int n = (wp->cx - fixed) / kSlot;
    n = n < kMinSlots ? kMinSlots : n > VIS_MAX ? VIS_MAX : n;
    // Windows reads the structure back after WM_WINDOWPOSCHANGING, so changing cx here makes the
    // bar snap to whole slots while it is being sized.
    wp->cx = kSlot * n + fixed;
}

void line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void mbwPaint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    ORD ord{};
    // The kernel draws the slots into this paint DC. That comes first, so that the grip, the edge
    // and the lines below end up on top.
    ord._sys.hdc = dc;
    pmo_draw(&ord, &ps.rcPaint);
    RECT r;
    GetClientRect(h, &r);
    const int W = r.right, H = r.bottom, c = bar_grip(), fx = frame_x();
    paint_grip(dc, H);
    RECT edge{W - fx + 1, 0, W, H};
    FillRect(dc, &edge, GetSysColorBrush(COLOR_ACTIVEBORDER));
    line(dc, W - fx, 0, W - fx, H);
    // These two rows fill the gap between the buttons: the upper one covers rows 0 to 14, the
    // lower one starts at row 17.
    for (int y : {15, 16})
        line(dc, W - fx - kButtonW, y, W - fx, y);
    // One pixel left of the buttons. LineTo leaves out its end point, so the line covers rows 0 to
    // 31, as far down as the lower button reaches.
    line(dc, W - fx - 13, 0, W - fx - 13, 32);
    for (int x = c; x < W; x += kSlot)
        line(dc, x, 0, x, H);
    EndPaint(h, &ps);
}

void mbwNcMouseMove(WPARAM hit)
{
    // No key belongs to the grip or the sizing edge, so the key shown for a module or button is
    // cleared.
    SC_set(0);
    show_htext(nullptr, hit == HTCAPTION ? IDS_MOVEMODROW : hit == HTRIGHT ? IDS_RESIZEMODROW : -1);
}

void mbwLButtonDown(HWND h, int x)
{
    const int k = slot_at(h, x);
    if (k < 0)
        return;
    const int m = evn_utmod()[k];
    if (m < 0)
        return;
    // spec1 is 0 for a module chosen directly. The scroll buttons send the same event type with
    // their id, 1 or 2, in spec1 and MN_NONE as the module.
    EVD evd{};
    evd.t.type = EV_MODCHG;
    evd.t.modnum = uint32_t(m);
    evd.t.spec1 = 0;
    evd.t.spec2 = uint32_t(m);
    const int32_t r = evm_dispatch(-1, &evd);
    if (r < 0)
        fom_stat(r);
}

void mbwMouseMove(HWND h, int x)
{
    // Tested apart from slot_at, which answers -1 here too: over the grip and the button column
    // the texts stay as they are, while on a separator line the help text is cleared.
    if (x < bar_grip() || x > client_width(h) - frame_x() - kButtonColumn)
        return;
    const int k = slot_at(h, x);
    if (k < 0) {
        show_htext(nullptr, -1);
        return;
    }
    evn_release();
    const int m = evn_utmod()[k];
    if (m < 0) {
        show_htext(nullptr, -1);
        SC_set(0);
        return;
    }
    // Copied out: the key lookup below releases the table's lock.
    int16_t n = 0;
    const MODSTR* mods = evn_mods(&n);
    bool known = false;
    uint32_t id = 0;
    HINSTANCE inst = nullptr;
    int16_t hidx = 0;
    if (mods && m < n && mods[m].pmod) {
        known = true;
        id = mods[m].id;
        // A module without a library handle of its own has its help string looked up in the kernel
        // library.
        inst = mods[m].hmod ? reinterpret_cast<HINSTANCE>(mods[m].hmod) : kernel_handle();
        hidx = static_cast<const _MBOX*>(mods[m].pmod)->hidx;
    }
    if (hidx)
        show_htext(inst, hidx);
    if (!known) {
        SC_set(0);
        return;
    }
    // The activation code, then the module id, low word first. An id of 0x12345678 gives 00 D0 78
    // 56 34 12.
    uint8_t code[6];
    put16(code, kActivateCode);
    put16(code + 2, uint16_t(id));
    put16(code + 4, uint16_t(id >> 16));
    show_bound_key(code, sizeof code);
}

void mbwCommand(int id, int notification)
{
    if (id != kScrollLeft && id != kScrollRight)
        return;
    if (notification == BTN2_CLICKED) {
        EVD evd{};
        evd.t.type = EV_MODCHG;
        evd.t.spec1 = uint32_t(id);
        evd.t.modnum = MN_NONE;
        evd.defmod = MN_NONE;
        evd.t.spec2 = 0;
        evm_dispatch(-1, &evd);
    } else if (notification == BTN2_MOUSEOVER) {
        uint8_t code[2];
        put16(code, uint16_t(kActivateCode + id));
        show_bound_key(code, sizeof code);
    }
}

LRESULT CALLBACK ModuleBarWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        mbwCreate(h);
        return 0;
    case WM_SIZE:
        // A minimised window reports a width of 0, which would send the kernel a meaningless slot
        // count.
        if (wp != SIZE_MINIMIZED)
            mbwSize(h, LOWORD(lp));
        return 0;
    case WM_WINDOWPOSCHANGING:
        mbwPosChanging(reinterpret_cast<WINDOWPOS*>(lp));
        return 0;
    case WM_PAINT:
        mbwPaint(h);
        return 0;
    case WM_NCHITTEST:
        // The answers HTCAPTION and HTRIGHT let Windows itself move and size the bar. They also
        // come back as the hit code of WM_NCMOUSEMOVE.
        return bar_hit_test(h, lp, 1, frame_x());
    case WM_NCMOUSEMOVE:
        mbwNcMouseMove(wp);
        break;
    case WM_LBUTTONDOWN:
        mbwLButtonDown(h, GET_X_LPARAM(lp));
        return 0;
    case WM_MOUSEMOVE:
        mbwMouseMove(h, GET_X_LPARAM(lp));
        return 0;
    case WM_COMMAND:
        mbwCommand(LOWORD(wp), HIWORD(wp));
        return 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

int registerModuleBar(HINSTANCE hInstance) { return register_bar(hInstance, "VEL_MODBAR", ModuleBarWndProc); }

int register_bar(HINSTANCE hInstance, const char* name, WNDPROC proc)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// The key of the first binding whose macro begins with the code; when there is none, kcode is 0,
// which clears the display.
void show_bound_key(const void* code, int length)
{
    int16_t kcode = 0;
    search_macro(&kcode, code, length);
    SC_set(kcode);
}

// Painting, hit testing, slot positions and width rounding take the grip's width from here, so
// they stay in step.
int bar_grip() { return GetSystemMetrics(SM_CXSIZE) / 2; }

void paint_grip(HDC dc, int height)
{
    RECT grip{0, 0, bar_grip(), height};
    FillRect(dc, &grip, GetSysColorBrush(COLOR_ACTIVECAPTION));
}

// The point is in signed screen coordinates, which may be negative with several monitors. PtInRect
// leaves out the right edge, so with sizing 0 no point inside yields HTRIGHT.
LRESULT bar_hit_test(HWND h, LPARAM lp, int inset, int sizing)
{
    RECT r;
    GetWindowRect(h, &r);
    InflateRect(&r, -inset, -inset);
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (!PtInRect(&r, p))
        return HTNOWHERE;
    if (p.x < r.left + bar_grip())
        return HTCAPTION;
    return p.x >= r.right - sizing ? HTRIGHT : HTCLIENT;
}

// An id of -1, or a string that cannot be loaded, leaves the zeroed buffer empty and so clears the
// help text. A null instance means the program's own strings.
void show_htext(HINSTANCE instance, int id)
{
    char text[257] = {};
    if (id != -1)
        LoadStringA(instance ? instance : app::hInstance, UINT(id), text, sizeof text);
    HT_show(text);
}

HINSTANCE kernel_handle() { return GetModuleHandleA("VXKERNEL.DLL"); }

HWND create_button(HWND parent, DWORD style, int x, int y, int w, int h, int id, int bitmap, int help)
{
    HBITMAP bm = LoadBitmapA(app::hInstance, MAKEINTRESOURCEA(bitmap));
    HWND b = CreateWindowExA(0, "VXBTN2", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(INT_PTR(id)), app::hInstance, bm);
    // The bitmap travels as the creation parameter. It is deleted here only if no window came into
    // being to receive it; otherwise it must outlive this call.
    if (!b && bm)
        DeleteObject(bm);
    if (b && help >= 0)
        SendMessageA(b, VXC_SETHELP, WPARAM(help), 0);
    return b;
}
