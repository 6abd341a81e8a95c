// Text-flow chains: walking from a text frame to its neighbours and to the ends of its chain, and
// marking a range of a chain as changed.

#include <new>
#include <unordered_set>

#include "frames.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/chain.h"
#include "vxk/store.h"

namespace {

// The page that holds a frame. The page manager's frame lookup is not part of the kernel yet;
// without it every frame counts as lying on no page (0), as for a lookup that finds none.
int32_t frame_page(int32_t) { return 0; }

// The frame before (back) or after the given one.
int32_t neighbour(int32_t hfrh, bool back, int32_t* phfrh, int32_t* phpgh)
{
    if (phfrh)
        *phfrh = 0;
    if (phpgh)
        *phpgh = 0;
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0)
        return r;
    int32_t next = back ? ftx.pipe_ffrom : ftx.pipe_fto;
    if (next == 0)
        return PIP_END;
    if (phfrh)
        *phfrh = next;
    if (phpgh)
        *phpgh = frame_page(next);
    return 0;
}

// Steps to the end of the chain; a chain that comes back on itself has no end (-21).
int32_t chain_end(int32_t hfrh, bool back, int32_t* phfrh, int32_t* phpgh)
{
    try {
        std::unordered_set<int32_t> seen{hfrh >> 2};
        int32_t cur = hfrh, page = -1;
        for (;;) {
            int32_t next, npage;
            int32_t r = neighbour(cur, back, &next, &npage);
            if (r == PIP_END)
                break;
            if (r < 0)
                return r;
            if (!seen.insert(next >> 2).second)
                return DSM_ENOTFOUND;
            cur = next;
            page = npage;
        }
        if (phfrh)
            *phfrh = cur;
        if (phpgh)
            *phpgh = page < 0 ? frame_page(cur) : page;
        return 0;
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}

}  // namespace

int32_t pip_prev(int32_t hfrh, int32_t* phpfrh, int32_t* phppgh) { return neighbour(hfrh, true, phpfrh, phppgh); }

int32_t pip_next(int32_t hfrh, int32_t* phnfrh, int32_t* phnpgh) { return neighbour(hfrh, false, phnfrh, phnpgh); }

int32_t pip_start(int32_t hfrh, int32_t* phsfrh, int32_t* phspgh) { return chain_end(hfrh, true, phsfrh, phspgh); }

int32_t pip_end(int32_t hfrh, int32_t* phefrh, int32_t* phepgh) { return chain_end(hfrh, false, phefrh, phepgh); }

int32_t pip_mark(int32_t hffrh, int32_t hlfrh)
{
    try {
        std::unordered_set<int32_t> seen;
        int32_t cur = hffrh;
        for (;;) {
            // A chain that comes back on itself has been marked whole.
            if (!seen.insert(cur >> 2).second)
                return 0;
            int32_t r = dom_mark(cur);
            if (r < 0)
                return r;
            if (hlfrh != 0 && (cur >> 2) == (hlfrh >> 2))
                return 0;
            int32_t next;
            r = pip_next(cur, &next, nullptr);
            if (r == PIP_END)
                return hlfrh == 0 ? 0 : PIP_END;
            if (r < 0)
                return r;
            cur = next;
        }
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}
