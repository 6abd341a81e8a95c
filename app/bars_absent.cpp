// The module bar ("VEL_MODBAR") and the toolbar ("VEL_TOOLBAR") before their own issue builds
// them: each is an empty bar with its grip in the caption colour, without slots, buttons or
// fields. The module bar and the toolbar replace this file.

#include "app.h"

namespace {

LRESULT CALLBACK bar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        r.right = GetSystemMetrics(SM_CXSIZE) / 2;
        FillRect(dc, &r, GetSysColorBrush(COLOR_ACTIVECAPTION));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

int register_bar(HINSTANCE hInstance, const char* name)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = bar_proc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

int registerModuleBar(HINSTANCE hInstance) { return register_bar(hInstance, "VEL_MODBAR"); }
int registerToolBar(HINSTANCE hInstance) { return register_bar(hInstance, "VEL_TOOLBAR"); }
