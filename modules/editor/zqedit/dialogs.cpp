// The small window functions every editor dialog uses: running and placing dialogs, the colour
// field, the dialog data property, messages, clock and text helpers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vxk/date.h"
#include "vxk/params.h"
#include "zqedit.h"

// Gives the editor's dialogs their common footing. RunDialog takes the module and owner window
// from the two globals here, so both must be set before a dialog opens; ShowMessage and
// ShowQuestion run through it with MessageWndProc, which places itself by PlaceDialog and ends
// with the pressed button's id. The colour field keeps its colour in its own window memory and is
// driven by messages, and the text helpers turn code-page bytes into 16-bit units and back.
HINSTANCE ZqInstance = nullptr;
HWND hDialogParent = nullptr;

INT_PTR RunDialog(LPCSTR name, DLGPROC procedure, LPARAM parameter)
{
    return DialogBoxParamA(ZqInstance, name, hDialogParent, procedure, parameter);
}

// Leaves the kept rectangle alone while the window is minimised or maximised, so it still holds
// the last normal position.
void KeepNormalRect(HWND window, RECT* kept)
{
    if (!IsIconic(window) && !IsZoomed(window))
        GetWindowRect(window, kept);
}

int PlaceDialog(HWND window)
{
    RECT r, desk;
    if (!GetWindowRect(window, &r) || !GetWindowRect(GetDesktopWindow(), &desk))
        return 0;
    const int w = r.right - r.left, h = r.bottom - r.top;
    int x, y;
    // Setting 0 centres on the desktop, 1 centres on the mouse pointer, 2 takes the top left
    // corner; other values leave the window where it is and return 0. A 400-wide window on a
    // 1920-wide desktop starts at 760 when centred.
    switch (set_mmpb()->formpos) {
    case 0:
        x = desk.left + (desk.right - desk.left - w) / 2;
        y = desk.top + (desk.bottom - desk.top - h) / 2;
        break;
    case 1: {
        POINT pt{};
        GetCursorPos(&pt);
        x = std::max(0, int(pt.x) - w / 2);
        y = std::max(0, int(pt.y) - h / 2);
        // A window larger than the desktop keeps its right and bottom edges on it.
        if (x + w > desk.right)
            x = desk.right - w;
        // With the pointer at y 1000, a height of 300 and a desktop bottom of 1080, y is first 850
        // and then 780.
        if (y + h > desk.bottom)
            y = desk.bottom - h;
        break;
    }
    case 2:
        x = desk.left;
        y = desk.top;
        break;
    default: return 0;
    }
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

// WM_USER stores a colour and repaints, WM_USER + 1 returns it.
LRESULT CALLBACK ColorRectWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: SetWindowLongA(hwnd, 0, 0); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        const HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongA(hwnd, 0)));
        const HGDIOBJ old = SelectObject(dc, b);
        Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
        // The brush must leave the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        uint32_t c = uint32_t(GetWindowLongA(hwnd, 0));
        if (SelectNewColor(hwnd, &c))
            SendMessageA(hwnd, WM_USER, 0, LPARAM(c));
        // The parent hears of the click whether or not a colour was chosen.
        SendWmCommand(GetParent(hwnd), GetDlgCtrlID(hwnd), hwnd, 0);
        return 0;
    }
    case WM_USER:
        SetWindowLongA(hwnd, 0, LONG(lp));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_USER + 1: return LRESULT(uint32_t(GetWindowLongA(hwnd, 0)));
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

BOOL RegisterColorRectClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, "ColorRect", &wc))
        return TRUE;
    // The failed query may have written to the structure, so it is cleared again.
    wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = ColorRectWndProc;
    // Room for the 32-bit colour that the window procedure keeps at offset 0.
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ColorRect";
    return RegisterClassA(&wc) != 0;
}

namespace {
INT_PTR CALLBACK MessageWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        PlaceDialog(dlg);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) {
            EndDialog(dlg, id);
            return TRUE;
        }
    }
    return FALSE;
}
}  // namespace

// The result is the button's id, or -1 if the dialog could not open. The window argument is
// unused; the owner is hDialogParent.
int ShowQuestion(HWND, int id) { return int(RunDialog(MAKEINTRESOURCEA(id), MessageWndProc, 0)); }

void ShowMessage(HWND hwnd, int id) { ShowQuestion(hwnd, id); }

void SaveDialogData(HWND dlg, void* data) { SetPropA(dlg, "Data", data); }

// Only a remove of exactly 1 takes the property off the window; do so before the window is
// destroyed.
void* GetDialogData(HWND dlg, int remove)
{
    return remove == 1 ? RemovePropA(dlg, "Data") : GetPropA(dlg, "Data");
}

LRESULT SendWmCommand(HWND hwnd, int id, HWND hctl, int code)
{
    return SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hctl));
}

// Local time: date and time codes show what the clock on the wall says.
void gettime(ZqTime* t)
{
    VEL_TIME v{};
    dat_stime(&v);
    *t = {v.hour, v.min, v.sec};
}

void getdate(ZqDate* d)
{
    VEL_DATE v{};
    dat_sdate(&v);
    *d = {v.day, v.month, uint16_t(v.year)};
}

// The caller frees the zero-terminated result. A missing control gives an empty string; null means
// that memory ran out.
uint16_t* GetUnicodeWinText(HWND dlg, int id, int* len)
{
    const HWND ctl = GetDlgItem(dlg, id);
    const int n = ctl ? GetWindowTextLengthA(ctl) : 0;
    char* s = static_cast<char*>(std::calloc(size_t(n) + 1, 1));
    auto* u = static_cast<uint16_t*>(std::calloc(size_t(n) + 1, 2));
    int got = 0;
    if (s && u) {
        got = ctl ? GetWindowTextA(ctl, s, n + 1) : 0;
        // Without the cast to an unsigned byte, 0xE9 would become 0xFFE9 instead of 0x00E9.
        for (int i = 0; i < got; ++i)
            u[i] = uint8_t(s[i]);
    }
    std::free(s);
    if (len)
        *len = u ? got : 0;
    return u;
}

void PutUnicodeWinText(HWND dlg, int id, const uint16_t* text, int n)
{
    char* s = MakeAnsi(text, n);
    if (s)
        SetDlgItemTextA(dlg, id, s);
    std::free(s);
}

// Returns a zero-terminated copy for the caller to free, or null without memory. A negative count
// is taken as zero, and units above 255 become "?".
char* MakeAnsi(const uint16_t* text, int n)
{
    if (n < 0)
        n = 0;
    char* s = static_cast<char*>(std::calloc(size_t(n) + 1, 1));
    if (!s)
        return nullptr;
    for (int i = 0; i < n; ++i)
        s[i] = char(text[i] < 256 ? text[i] : '?');
    return s;
}
