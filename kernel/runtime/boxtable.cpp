// The table of open module-box windows: which module and box each shows and where, its cleaning
// after the modules are loaded, opening and closing the windows it records, and bringing one of
// them to the front.

#include <algorithm>
#include <iterator>

#include "runtime/evstate.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/modules.h"
#include "vxk/types.h"
#include "vxwin/window.h"

namespace {

constexpr int32_t kNotFound = -21;
constexpr int kBoxWidth = 112;
constexpr int kBoxHeight = 303;
constexpr uint8_t kSourceEvent = 5;

OMP omp = {1, 339, OMP_NENTRY, {{vx_fourcc("_MD6"), 0, 1, 1, 0, nullptr}}};
int16_t iphase = 0;

}  // namespace

OMP* evn_omp() { return &omp; }

int16_t mnb_iphase() { return iphase; }

void mnb_clean()
{
    char name[XM_NAMELEN];
    for (OMPE& e : omp.mb) {
        if (e.id != 0 && xmd_name(int32_t(e.id), 0, name, nullptr) < 0)
            e.id = 0;
    }
    if (omp.mb[0].id == 0) {
        omp.mb[0].id = vx_fourcc("_CLP");
        omp.mb[0].sub = 0;
    }
}

int32_t ie_mnb(int16_t mode)
{
    if (mode == 0) {
        iphase = MNB_CLOSING;
        for (OMPE& e : omp.mb) {
            if (e.id != 0 && e.hwnd) {
                HWND h = e.hwnd;
                e.hwnd = nullptr;
                DestroyWindow(h);
            }
        }
        iphase = 0;
        return 0;
    }
    iphase = MNB_OPENING;
    HWND app = wind_getapp();
    const auto inst = reinterpret_cast<HINSTANCE>(app ? GetWindowLongA(app, GWL_HINSTANCE) : 0);
    for (int i = OMP_NENTRY - 1; i >= 0; --i) {
        OMPE& e = omp.mb[i];
        int num = 0;
        if (e.id == 0 || vxk_modtab::find(e.id, &num) < 0)
            continue;
        HWND h = CreateWindowExA(0, "MENUBOX", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, e.xpos,
                                 e.ypos, kBoxWidth, kBoxHeight, app, nullptr, inst, nullptr);
        if (!h)
            continue;
        e.hwnd = h;
        // The box's module is activated as if another had been active: no module is told that it
        // stepped back, and the box's module draws its box into the window just made.
        if (EVD* cur = vxk_events::current())
            cur->actmod = MN_NONE;
        EVD ev{};
        ev.source = kSourceEvent;
        ev.t = EVT{EV_MODCHG, 0, uint8_t(num), 0, uint8_t(num)};
        evn_event(int32_t(e.id), &ev);
    }
    iphase = 0;
    return 0;
}

int32_t mnb_activate(HWND hwnd)
{
    auto it = std::find_if(std::begin(omp.mb), std::end(omp.mb),
                           [&](const OMPE& e) { return hwnd && e.hwnd == hwnd; });
    if (it == std::end(omp.mb))
        return kNotFound;
    std::rotate(std::begin(omp.mb), it, it + 1);
    return 0;
}
