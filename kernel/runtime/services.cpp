// Drawing bitmaps, numbers as text with the user's decimal separator, the toolbar's coordinate
// fields and the mouse: small services shared by the kernel's windows, the main program and
// modules.

#include "vxk/services.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxwin/dialogs.h"
#include "vxwin/errors.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/registry.h"
#include "vxwin/window.h"

namespace {

// Copies w x h pixels from (sx, sy) of the bitmap to (x, y). The memory context takes hdc's
// mapping mode, so the size is taken over in hdc's logical units and the origin in its own.
void blit_bitmap(HDC hdc, HBITMAP hbm, int x, int y, int sx, int sy, int w, int h, DWORD rop)
{
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem)
        return;
    HGDIOBJ old = SelectObject(mem, hbm);
    SetMapMode(mem, GetMapMode(hdc));
    POINT size{w, h};
    DPtoLP(hdc, &size, 1);
    POINT org{sx, sy};
    DPtoLP(mem, &org, 1);
    BitBlt(hdc, x, y, size.x, size.y, mem, org.x, org.y, rop);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// The user's decimal separator; empty when the setting cannot be read.
std::string decimal_separator()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "\\Control Panel\\International", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    char value[17] = {};
    DWORD size = 16;
    DWORD type = 0;
    const LONG r = RegQueryValueExA(key, "sDecimal", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return {};
    value[std::min<DWORD>(size, 16)] = 0;
    return value;
}

// The digits of |value| rounded to places decimals (halves away from zero), without leading
// zeros, and the position of the decimal point in them.
void fixed_digits(double value, int places, std::string& digits, int& point)
{
    // Twenty more decimals than kept decide the rounding; the exact expansion past them cannot
    // turn a digit below 5 into a half.
    const int extra = 20;
    std::string s(std::snprintf(nullptr, 0, "%.*f", places + extra, std::fabs(value)) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", places + extra, std::fabs(value));
    s.pop_back();
    const size_t dot = s.find('.');
    std::string kept = s.substr(0, dot) + s.substr(dot + 1, size_t(places));
    if (s[dot + 1 + size_t(places)] >= '5') {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    const size_t first = kept.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : kept.substr(first);
    point = int(digits.size()) - places;
}

HWND coordinate_field(int k)
{
    HWND toolbar = GetDlgItem(wind_getapp(), APP_TOOLBAR);
    return toolbar ? GetDlgItem(toolbar, 11 + k) : nullptr;
}

// A count of thousandths as text: "-0.005", "1.234".
std::string thousandths(int32_t v)
{
    std::string d = std::to_string(v < 0 ? -int64_t{v} : int64_t{v});
    if (d.size() < 4)
        d = "0." + std::string(3 - d.size(), '0') + d;
    else
        d.insert(d.size() - 3, ".");
    return v < 0 ? "-" + d : d;
}

}  // namespace

void DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, DWORD rop)
{
    BITMAP bm{};
    if (!hdc || !hbm || !GetObjectA(hbm, sizeof bm, &bm))
        return;
    blit_bitmap(hdc, hbm, x, y, 0, 0, bm.bmWidth, bm.bmHeight, rop);
}

void DrawBitmapExt(HDC hdc, HBITMAP hbm, int x, int y, int sx, int sy, int w, int h)
{
    if (!hdc || !hbm)
        return;
    blit_bitmap(hdc, hbm, x, y, sx, sy, w, h, SRCCOPY);
}

void DrawMatrix(HDC hdc, int x, int y, int rows, int cols)
{
    constexpr int cell = 37;
    for (int i = 0; i <= rows; ++i) {
        MoveToEx(hdc, x, y + cell * i, nullptr);
        LineTo(hdc, x + 3 * cell - 1, y + cell * i);
    }
    for (int j = 0; j < cols; ++j) {
        MoveToEx(hdc, x - 1 + cell * j, y, nullptr);
        LineTo(hdc, x - 1 + cell * j, y + cell * rows);
    }
}

char* FloatToStr(char* buf, double value, int places)
{
    places = std::clamp(places, 0, 40);
    std::string digits;
    int point = 0;
    fixed_digits(value, places, digits, point);
    std::string out = value < 0 ? "-" : "";
    const std::string sep = decimal_separator();
    if (point < 1)
        out += "0" + sep + std::string(size_t(-point), '0') + digits;
    else
        out += digits.substr(0, size_t(point)) + sep + digits.substr(size_t(point));
    std::memcpy(buf, out.c_str(), out.size() + 1);
    return buf;
}

char* LongToStr(char* buf, int32_t value)
{
    std::snprintf(buf, 12, "%d", value);
    return buf;
}

double StrToFloat(const char* s)
{
    char b[40] = {};
    std::strncpy(b, s ? s : "", sizeof b - 1);
    if (char* comma = std::strrchr(b, ','))
        *comma = '.';
    // Read as atof reads, but never in the process's locale.
    const char* p = b;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' && p[1] != '-')
        ++p;
    double v = 0.0;
    std::from_chars(p, b + std::strlen(b), v);
    return v;
}

void SetDlgItemFloat(HWND hdlg, int id, double value, int places)
{
    char b[400];
    SetDlgItemTextA(hdlg, id, FloatToStr(b, value, places));
}

double GetDlgItemFloat(HWND hdlg, int id)
{
    char b[41] = {};
    if (GetDlgItemTextA(hdlg, id, b, sizeof b) == 0)
        return 0.0;
    return StrToFloat(b);
}

void usi_codraw(uint16_t mask, int16_t smtype, int16_t dmtype, void* pfr)
{
    const bool texts = (mask & 0xF00) != 0;
    MeasureSlotGuard keep(dmtype);
    mca_mset(dmtype, keep.mul(), keep.div() * 1000);
    for (int k = 0; k < 4; ++k) {
        if (!(mask & (0x10 << k)))
            continue;
        HWND field = coordinate_field(k);
        if (!field)
            continue;
        std::string text;
        if (mask & (1 << k)) {
            if (mask & (0x100 << k)) {
                const TED* ted = reinterpret_cast<const TED*>(static_cast<intptr_t*>(pfr)[k]);
                if (ted && ted->ptmplt) {
                    text.assign(std::strlen(ted->ptmplt) + 1, '\0');
                    mca_ttos(ted, text.data(), ' ');
                    text.resize(std::strlen(text.c_str()));
                }
            } else {
                const int32_t v = texts ? int32_t(static_cast<intptr_t*>(pfr)[k]) : static_cast<int32_t*>(pfr)[k];
                text = thousandths(mca_m(v, smtype, dmtype, 0, 0));
            }
        }
        // A field holds 19 characters. The pointer's position is shown at every tick of the
        // frame window's timer: a field that already shows it is not drawn again.
        text.resize(std::min<size_t>(text.size(), 19));
        char shown[20] = "";
        if (GetWindowTextA(field, shown, sizeof shown) == int(text.size()) && text == shown)
            continue;
        SetWindowTextA(field, text.c_str());
        UpdateWindow(field);
    }
}

void usi_colock(int16_t lock)
{
    for (int k = 0; k < 4; ++k)
        if (HWND field = coordinate_field(k))
            SendMessageA(field, WM_SETREDRAW, lock ? FALSE : TRUE, 0);
}

uint16_t evn_mouse(int16_t* mx, int16_t* my)
{
    POINT pt{};
    GetCursorPos(&pt);
    if (mx)
        *mx = int16_t(pt.x);
    if (my)
        *my = int16_t(pt.y);
    return uint16_t(((GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? 1 : 0) | ((GetAsyncKeyState(VK_RBUTTON) & 0x8000) ? 2 : 0));
}
