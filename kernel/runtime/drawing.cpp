// The kernel's drawing services for windows and controls.

#include "vxk/drawing.h"

#include "vxwin/gdi.h"

void DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, DWORD rop)
{
    BITMAP bm{};
    if (!hdc || !hbm || !GetObjectA(hbm, sizeof bm, &bm))
        return;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem)
        return;
    // The bitmap is only borrowed: the context's former one is selected back before DeleteDC,
    // because the owner cannot delete a bitmap still selected.
    HGDIOBJ old = SelectObject(mem, hbm);
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, rop);
    SelectObject(mem, old);
    DeleteDC(mem);
}
