// Output redirection: modules registered for a class of output calls are offered each call
// before the kernel does it itself.

#include <cstring>
#include <vector>

#include "output/outint.h"
#include "vxk/memory.h"
#include "vxk/modules.h"

int32_t redir_list[3] = {0, 0, 0};

namespace {

constexpr int32_t kNotRegistered = -21;

// One registration. Memory only: it names a raster by its address.
struct Redir {
    int32_t mod_id;
    ORD* pord;  // null: every raster
};

int32_t withdraw(int32_t mod_id, int16_t fnc, ORD* pord)
{
    const int32_t h = redir_list[fnc];
    if (!h)
        return kNotRegistered;
    void* a = nullptr;
    uint32_t size = 0;
    int32_t r = emm_read(h, &a, &size);
    if (r < 0)
        return r;
    const uint32_t n = size / sizeof(Redir);
    uint32_t found = n;
    for (uint32_t i = 0; i < n && found == n; ++i) {
        Redir e;
        std::memcpy(&e, static_cast<uint8_t*>(a) + i * sizeof(Redir), sizeof e);
        if (e.mod_id == mod_id && e.pord == pord)
            found = i;
    }
    if ((r = emm_eread(h)) < 0)
        return r;
    if (found == n)
        return kNotRegistered;
    if (n == 1) {
        if ((r = emm_rel(h)) < 0)
            return r;
        redir_list[fnc] = 0;
        return 0;
    }
    r = emm_del(h, found * sizeof(Redir), sizeof(Redir));
    return r < 0 ? r : 0;
}

}  // namespace

int32_t set_redir(int32_t mod_id, int16_t fnc, ORD* pord, int16_t setflag)
{
    if (!setflag)
        return withdraw(mod_id, fnc, pord);
    const Redir e{mod_id, pord};
    void* a = nullptr;
    int32_t r;
    if (!redir_list[fnc]) {
        int32_t h = 0;
        if ((r = emm_alloc(sizeof e, 0, &h, &a)) < 0)
            return r;
        std::memcpy(a, &e, sizeof e);
        redir_list[fnc] = h;
    } else {
        if ((r = emm_ins(redir_list[fnc], 0, sizeof e, &a)) < 0)
            return r;
        std::memcpy(a, &e, sizeof e);
    }
    r = emm_ewrite(redir_list[fnc]);
    return r < 0 ? r : 0;
}

int32_t out_redirect(int32_t mod_id, int16_t fnc, ORD* pord, int16_t setflag)
{
    if (fnc > 2)
        return 0;
    if (fnc >= 0)
        return set_redir(mod_id, fnc, pord, setflag);
    // All three or none: a failing class undoes the classes before it.
    for (int16_t c = 0; c < 3; ++c) {
        const int32_t r = set_redir(mod_id, c, pord, setflag);
        if (r >= 0)
            continue;
        int32_t status = r;
        while (c-- > 0)
            if (set_redir(mod_id, c, pord, setflag ? 0 : 1) < 0)
                status = EMM_ECLEANUP;
        return status;
    }
    return 0;
}

int32_t out_rctrl(int16_t fnc, ORD* pord, int16_t subfnc, void* par)
{
    if (fnc < 0 || fnc > 2 || !redir_list[fnc])
        return OUT_NOTTAKEN;
    // A module asked may register or withdraw: the walk goes over the list as it was.
    std::vector<Redir> list;
    {
        void* a = nullptr;
        uint32_t size = 0;
        const int32_t r = emm_read(redir_list[fnc], &a, &size);
        if (r < 0)
            return r;
        list.resize(size / sizeof(Redir));
        std::memcpy(list.data(), a, list.size() * sizeof(Redir));
        emm_eread(redir_list[fnc]);
    }
    for (const Redir& e : list) {
        if (e.pord && e.pord != pord)
            continue;
        const int32_t r = xmd_xfunc(e.mod_id, subfnc, par);
        if (r != OUT_NOTTAKEN)
            return r;
    }
    return OUT_NOTTAKEN;
}
