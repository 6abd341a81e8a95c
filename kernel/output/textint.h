#pragma once
// Text output's shared pieces. Kernel-internal.

#include <cstdint>

#include "vxk/memory.h"
#include "vxk/text.h"

// The text and the formatted lines of a pass, locked while characters are drawn.
struct TextLocks {
    int32_t htxt = 0, hlds = 0;
    uint8_t* pt = nullptr;
    uint8_t* pl = nullptr;
    uint32_t lsize = 0;
    int32_t take()
    {
        uint32_t tsize = 0, toff = 0;
        int32_t r = x_txtinfo(htxt, &pt, &tsize, &toff, 0);
        if (r < 0)
            return r;
        void* a = nullptr;
        if ((r = emm_write(hlds, &a, &lsize)) < 0) {
            emm_eread(htxt);
            pt = nullptr;
            return r;
        }
        pl = static_cast<uint8_t*>(a);
        return 0;
    }
    int32_t give()
    {
        if (!pt)
            return 0;
        int32_t r = emm_eread(htxt);
        const int32_t u = emm_ewrite(hlds);
        pt = pl = nullptr;
        return r < 0 ? r : u;
    }
    ~TextLocks() { give(); }
};

