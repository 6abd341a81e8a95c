// The start-up window with the product's picture, shown while the kernel starts, and the About box.

#include <vector>

#include "app.h"
#include "resource.h"
#include "vxk/form.h"

namespace {

// Shows a bitmap resource in a centred popup window without a caption, and runs a modal About box.
// startup_dialog creates, updates or destroys the popup according to op, and hwndDialog keeps the
// one window between calls. The bitmap pointer travels through the creation parameter into a
// window property, while a palette made from its colour table goes into the window's user data;
// the window procedure reads both back to paint. The About box instead subclasses its picture
// control and hands that control's messages to grey_picture.
constexpr char kStartupClass[] = "VELMORA_STARTUP";
constexpr UINT kMaxColours = 256;

HWND hwndDialog = nullptr;
WNDPROC scStaticOriginal = nullptr;

// The packed device-independent bitmap "SULogo" of the program's resources, or null.
const BITMAPINFO* startup_picture()
{
    // Resource memory stays valid while the module is loaded, so callers keep the pointer without
    // unlocking or freeing it.
    HRSRC res = FindResourceA(app::hInstance, "SULogo", RT_BITMAP);
    HGLOBAL data = res ? LoadResource(app::hInstance, res) : nullptr;
    return data ? static_cast<const BITMAPINFO*>(LockResource(data)) : nullptr;
}

// Entries of the colour table; pictures of more than 8 bits have none.
UINT colour_count(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount > 8)
        return 0;
    // A biClrUsed of zero means a full table: 16 entries for 4 bits, 256 for 8.
    const UINT n = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    return n < kMaxColours ? n : kMaxColours;
}

const void* picture_bits(const BITMAPINFO* bmi)
{
    // In a packed bitmap the pixels follow the header and colour table directly: a 40-byte header
    // with 256 entries puts them at 40 + 256 * 4 = 1064.
    return reinterpret_cast<const uint8_t*>(bmi) + bmi->bmiHeader.biSize + colour_count(bmi->bmiHeader) * sizeof(RGBQUAD);
}

// Null for pictures without a colour table, since WM_CREATE then leaves the user data at zero.
HPALETTE palette_of(HWND h) { return reinterpret_cast<HPALETTE>(GetWindowLongA(h, GWL_USERDATA)); }

const BITMAPINFO* picture_of(HWND h) { return reinterpret_cast<const BITMAPINFO*>(GetPropA(h, "VelPicture")); }

LRESULT CALLBACK StartUpWindow(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        const auto* bmi = static_cast<const BITMAPINFO*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetPropA(h, "VelPicture", HANDLE(bmi));
        const UINT n = bmi ? colour_count(bmi->bmiHeader) : 0;
        if (n) {
            // LOGPALETTE already contains one entry, so the block has room for one more than n.
            std::vector<uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
            auto* lp_pal = reinterpret_cast<LOGPALETTE*>(block.data());
            lp_pal->palVersion = 0x300;
            lp_pal->palNumEntries = WORD(n);
            for (UINT i = 0; i < n; ++i) {
                const RGBQUAD& q = bmi->bmiColors[i];
                // RGBQUAD stores blue first and PALETTEENTRY red first, so the members are copied
                // by name.
                lp_pal->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
            }
            SetWindowLongA(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(CreatePalette(lp_pal)));
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (const BITMAPINFO* bmi = picture_of(h)) {
            HPALETTE old = nullptr;
            if (HPALETTE pal = palette_of(h)) {
                // The palette has to be realized before the bits are drawn, or a palette display
                // would match the colours against the wrong entries.
                old = SelectPalette(dc, pal, FALSE);
                RealizePalette(dc);
            }
            const BITMAPINFOHEADER& bh = bmi->bmiHeader;
            // A negative height marks a bitmap stored top row first; -300 still means 300 lines to
            // draw.
            const DWORD height = DWORD(bh.biHeight < 0 ? -bh.biHeight : bh.biHeight);
            SetDIBitsToDevice(dc, 0, 0, DWORD(bh.biWidth), height, 0, 0, 0, height, picture_bits(bmi), bmi,
                              DIB_RGB_COLORS);
            if (old)
                SelectPalette(dc, old, FALSE);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_QUERYNEWPALETTE: {
        if (HPALETTE pal = palette_of(h)) {
            HDC dc = GetDC(h);
            HPALETTE old = SelectPalette(dc, pal, FALSE);
            RealizePalette(dc);
            SelectPalette(dc, old, FALSE);
            ReleaseDC(h, dc);
        }
        return 1;
    }
    case WM_DESTROY:
        // Only the property entry goes; the picture itself belongs to the module's resources.
        RemovePropA(h, "VelPicture");
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

bool register_startup()
{
    WNDCLASSA wc{};
    // The class outlives the window, so a later op 0 finds it registered and goes on.
    if (GetClassInfoA(app::hInstance, kStartupClass, &wc))
        return true;
    wc.lpfnWndProc = StartUpWindow;
    wc.hInstance = app::hInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1));
    wc.lpszClassName = kStartupClass;
    return RegisterClassA(&wc) != 0;
}

// The About box's picture area: light grey with the picture centred.
LRESULT CALLBACK scStatic(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    return grey_picture(h, msg, wp, lp, "ABOUT_IMAGE", scStaticOriginal);
}

INT_PTR CALLBACK AboutDlg(HWND h, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(h, -1);
        if (HWND pic = GetDlgItem(h, IDC_ABOUT_PICTURE))
            scStaticOriginal = reinterpret_cast<WNDPROC>(
                SetWindowLongA(pic, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(scStatic)));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            // The button id becomes the return value of About; Esc and the close box arrive here
            // as IDCANCEL.
            EndDialog(h, LOWORD(wp));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

// Returns 0 when op does not fit the state: op 0 with the window already up, op 1 or 2 without
// one, or an unknown op.
int startup_dialog(HWND owner, int op)
{
    switch (op) {
    case 0: {
        if (hwndDialog || !register_startup())
            return 0;
        const BITMAPINFO* bmi = startup_picture();
        RECT r{0, 0, bmi ? bmi->bmiHeader.biWidth : 0,
               bmi ? (bmi->bmiHeader.biHeight < 0 ? -bmi->bmiHeader.biHeight : bmi->bmiHeader.biHeight) : 0};
        // Grows the client size to the outer size, with the same styles as the creation call so
        // that the picture fits exactly. With a one-pixel border 400 x 300 becomes 402 x 302, and
        // on a screen 1024 wide x is (1024 - 402) / 2 = 311.
        AdjustWindowRect(&r, WS_POPUP | WS_BORDER, FALSE);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
        hwndDialog = CreateWindowExA(0, kStartupClass, "", WS_POPUP | WS_BORDER, x, y, w, h, owner, nullptr,
                                     app::hInstance, const_cast<BITMAPINFO*>(bmi));
        if (!hwndDialog)
            return 0;
        ShowWindow(hwndDialog, SW_SHOW);
        // Sends WM_PAINT straight to the window procedure, so the picture appears even before a
        // message loop runs.
        UpdateWindow(hwndDialog);
        return 1;
    }
    case 1:
        if (!hwndDialog)
            return 0;
        DestroyWindow(hwndDialog);
        hwndDialog = nullptr;
        return 1;
    case 2:
        return hwndDialog ? UpdateWindow(hwndDialog) : 0;
    default:
        return 0;
    }
}

int About(HWND owner)
{
    // Blocks until the dialog ends; -1 means it could not be created.
    return int(DialogBoxParamA(app::hInstance, "ABOUT", owner, AboutDlg, 0));
}
