#pragma once
// The number under which a loaded module with an id stands in the event dispatcher's module list,
// for tests that send it events or look for its module-bar slot.

#include <cstdint>

#include "vxk/events.h"

namespace vxt {

// -1 when no module with this id is loaded.
inline int module_number(uint32_t id)
{
    int16_t n = 0;
    const MODSTR* mods = evn_mods(&n);
    int num = -1;
    for (int i = 0; mods && i < n; ++i)
        if (mods[i].pmod && mods[i].id == id)
            num = i;
    evn_release();
    return num;
}

}  // namespace vxt
