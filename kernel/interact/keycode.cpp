// Normalised key codes and the kernel tick.

#include "vxk/keycode.h"

#include "vxwin/input.h"
#include "vxwin/system.h"

uint32_t nkc_timer() { return GetTickCount() / 5; }

uint16_t nkc_kstate()
{
    auto down = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
    uint16_t s = 0;
    if (down(VK_LSHIFT))
        s |= 0x0200;
    if (down(VK_RSHIFT))
        s |= 0x0100;
    if (down(VK_CONTROL))
        s |= 0x0400;
    if (down(VK_MENU))
        s |= 0x0800;
    return s;
}
