// Event dispatch: the kernel's current event record, target resolution, redirect lists, the
// module-change and module-box protocols, notices to modules with open boxes, automatic save and
// the locks that pointer-returning calls leave for the next dispatch to release.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "resource.h"
#include "runtime/evstate.h"
#include "runtime/keytable.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/docframe.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/keycode.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/types.h"
#include "vxwin/input.h"

using vxk_store::Block;

namespace {

constexpr int kTypes = 16;
constexpr uint16_t kGroup = 0x40;
constexpr uint32_t kTicksPerSecond = 200;
constexpr uint8_t kSrcNotice = 2;
constexpr uint8_t kSrcEvent = 5;
constexpr uint8_t kSrcKernel = 6;
constexpr uint8_t kSrcRedirect = 7;
constexpr uint32_t kDEM = vx_fourcc("_DEM");
constexpr uint32_t kFRAM = vx_fourcc("FRAM");
constexpr int16_t kAlertNoFrameModule = 89;

struct Builtin {
    uint32_t id;
    uint8_t num;
};
constexpr Builtin builtins[] = {
    {vx_fourcc("_DEM"), MN_DEM}, {vx_fourcc("_WIM"), MN_WIM}, {vx_fourcc("_PDM"), MN_PDM},
    {vx_fourcc("_SEP"), MN_NONE}, {vx_fourcc("_FGE"), MN_NONE}, {vx_fourcc("_LIN"), MN_NONE},
    {vx_fourcc("_FOM"), MN_NONE}, {vx_fourcc("_VEL"), MN_NONE}, {0, MN_NONE},
};

// A block that a pointer-returning call left locked.
struct Held {
    int16_t write;
    int32_t handle;
};

bool started = false;
EVD cur{};                  // the kernel's current record; its actmod/actsub are the active module
int remembered = -1;        // the module a temporary module works over
uint32_t remembered_id = 0;
int target = MN_NONE;       // the module served by the innermost delivery
int32_t redirect[kTypes];   // per event type: 16-bit module numbers, the last registered at the end
int32_t last_redirect_error = 0;
uint32_t save_interval = 0;  // ticks; 0: no automatic save
uint32_t save_due = 0;
int save_lock = 0;
// Grows as needed: pointer-returning calls may pile up any number of locks between two events.
std::vector<Held> held;

void forget()
{
    remembered = -1;
    remembered_id = 0;
}

int32_t module_id(int num, uint32_t* pid)
{
    uint16_t flags;
    return vxk_modtab::info(num, pid, &flags);
}

void auto_save()
{
    uint32_t n = 0;
    int32_t r = pgm_nvisdoc(&n);
    if (r < 0) {
        fom_stat(r);
        n = 0;
    }
    if (n == 0)
        return;
    // A notice stays up while the documents are saved.
    dem_chgview(0);
    FHPB form{};
    form.mode = FHM_OPEN;
    form.tridx = IDD_AUTOSAVE;
    form.defok = form.defcancel = -1;
    fom_fhand(&form);
    dem_svall();
    form.mode = FHM_CLOSE;
    fom_fhand(&form);
    dem_chgview(1);
}

uint16_t buttons()
{
    uint16_t b = 0;
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        b |= 1;
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000)
        b |= 2;
    return b;
}

// Delivers to the module or manager t.modnum.
int32_t send_event(EVD* ev)
{
    evn_release();
    const int saved = target;
    const int num = ev->t.modnum;
    target = num;
    int32_t r = 0;
    if (num == MN_DEM) {
        r = dem_message(ev);
    } else if (num == MN_WIM) {
        r = wim_message(ev);
    } else if (num == MN_PDM) {
        r = pdm_message(ev);
    } else if (num == MN_NONE) {
        r = 0;
    } else if (num > MN_DEM) {
        int32_t id = 0;
        int32_t xid = 0;
        HWND wh = wim_gethnd(num - MN_DEM);
        if (!wh || wim_own(wh, &id, &xid) < 0)
            r = 0;
        else if (uint32_t(id) == kDEM)
            r = dem_message(ev);
        else
            r = std::max(0, xmd_event(id, ev));
    } else if (num == MN_CLIP) {
        r = mod_c_evh(ev);
    } else {
        uint32_t id = 0;
        r = module_id(num, &id) < 0 ? 0 : std::max(0, xmd_event(int32_t(id), ev));
    }
    target = saved;
    evn_release();
    return r;
}

// The number of the module that owns the top document window; false when there is none.
bool top_owner(int* pnum)
{
    HWND top = wim_top();
    int32_t id = 0;
    int32_t xid = 0;
    if (!top || wim_own(top, &id, &xid) < 0)
        return false;
    return vxk_events::id_to_mod(id, pnum) >= 0;
}

// The default target of an event given to evn_disp; false drops the event.
bool default_target(EVD* ev, int* pdef)
{
    switch (ev->t.type) {
    case EV_MPOS:
        wim_autoscroll(wim_top(), 0, ev->mousex, ev->mousey, 0, ev);
        return top_owner(pdef);
    case EV_WINDOW:
        *pdef = MN_DEM + wim_getidx(ev->hwnd);
        return true;
    case EV_KEY:
        if (ev->kcode == EV_RECKEY) {
            ev->t.type = EV_MENU;
            ev->t.spec1 = 5;
            ev->t.spec2 = EV_RECCMD;
            *pdef = MN_NONE;
            return true;
        }
        return top_owner(pdef);
    case EV_INTERN:
    case EV_SUBCHG:
    case EV_MBOX:
        *pdef = ev->t.modnum;
        return true;
    case EV_MENU:
        *pdef = ev->t.spec2 == EV_RECCMD ? MN_NONE : MN_PDM;
        return true;
    case EV_MODCHG:
        ev->t.spec0 = 0;
        *pdef = ev->t.spec1 ? MN_NONE : ev->t.spec2;
        return true;
    default:
        return top_owner(pdef);
    }
}

int32_t offer_redirects(EVD* ev)
{
    std::vector<int16_t> list;
    int32_t r = 0;
    {
        Block b;
        if ((r = b.open(redirect[ev->t.type], false)) >= 0) {
            try {
                list.resize(b.size() / 2);
            } catch (const std::bad_alloc&) {
                r = EMM_ENOMEM;
            }
            if (r >= 0 && !list.empty())
                std::memcpy(list.data(), b.p(), list.size() * 2);
        }
    }
    if (r >= 0) {
        const uint8_t source = ev->source;
        ev->source = kSrcRedirect;
        r = EV_NOTCONSUMED;
        for (auto it = list.rbegin(); it != list.rend() && r == EV_NOTCONSUMED; ++it) {
            ev->t.modnum = uint8_t(*it);
            r = send_event(ev);
        }
        ev->source = source;
    }
    if (r < 0) {
        if (r != last_redirect_error)
            fom_stat(r);
        last_redirect_error = r;
        return EV_NOTCONSUMED;
    }
    last_redirect_error = 0;
    return r;
}

// Adds the module number to the end of one type's redirect list (unless it is there already) or
// removes every entry of it.
int32_t edit_redirect(int type, int16_t entry, bool add, bool* pgrew)
{
    Block b;
    int32_t r = b.open(redirect[type], true);
    if (r < 0)
        return r;
    const uint32_t n = b.size() / 2;
    for (uint32_t i = n; i-- > 0;) {
        if (std::memcmp(b.p() + 2 * i, &entry, 2) != 0)
            continue;
        if (add)
            return 0;
        if ((r = b.remove(2 * i, 2)) < 0)
            return r;
    }
    if (!add)
        return 0;
    if ((r = b.resize((n + 1) * 2)) < 0)
        return r;
    std::memcpy(b.p() + 2 * n, &entry, 2);
    *pgrew = true;
    return 0;
}

int32_t do_event(EVD* ev, bool direct);

// Type 13: activation of module spec2 with the deactivation notices its kind calls for.
int32_t change_module(EVD* ev)
{
    const int next = ev->t.spec2;
    const int old = ev->actmod;
    if (next == old)
        return 0;
    uint32_t oldid = 0;
    uint32_t nextid = 0;
    uint16_t oldflags = 0;
    uint16_t nextflags = 0;
    int32_t r = vxk_modtab::info(old, &oldid, &oldflags);
    if (r >= 0)
        r = vxk_modtab::info(next, &nextid, &nextflags);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    const bool next_temp = nextflags & MBF_TEMPORARY;
    const bool old_temp = oldflags & MBF_TEMPORARY;
    if (!next_temp || old_temp) {
        const uint8_t source = ev->source;
        ev->source = kSrcNotice;
        ev->actmod = uint8_t(next);
        ev->t.modnum = uint8_t(old);
        send_event(ev);
        if (!old_temp)
            forget();
        if (!next_temp && remembered >= 0 && remembered != next) {
            ev->t.modnum = uint8_t(remembered);
            send_event(ev);
            forget();
        }
        ev->source = source;
    } else {
        remembered = old;
        remembered_id = oldid;
    }
    ev->actmod = uint8_t(next);
    if (next == remembered) {
        ev->t.spec0 = 1;
        forget();
    }
    ev->t.modnum = uint8_t(next);
    ev->defmod = uint8_t(next);
    vxk_modtab::scroll(-1, 1);
    return send_event(ev);
}

// Type 15: a box of another module or box is served with that module and box made active for
// the time of the event.
int32_t box_event(EVD* ev)
{
    if (ev->t.modnum == ev->actmod && ev->t.spec0 == ev->actsub)
        return send_event(ev);
    const EVD saved = *ev;
    const uint8_t boxmod = saved.t.modnum;
    const uint8_t box = saved.t.spec0;
    const uint8_t oldmod = ev->actmod;
    ev->source = kSrcKernel;
    auto change = [&](uint8_t num) {
        ev->t = EVT{EV_MODCHG, 0, num, 0, num};
        do_event(ev, true);
    };
    auto subchange = [&](uint8_t sub) {
        ev->t = EVT{EV_SUBCHG, 0, boxmod, 0, sub};
        send_event(ev);
    };
    const bool switched = boxmod != oldmod;
    if (switched)
        change(boxmod);
    const int oldsub = box != ev->actsub ? ev->actsub : -1;
    if (oldsub >= 0)
        subchange(box);
    ev->source = saved.source;
    ev->t = saved.t;
    ev->slpos = saved.slpos;
    const int32_t r = send_event(ev);
    ev->source = kSrcKernel;
    if (oldsub >= 0)
        subchange(uint8_t(oldsub));
    if (switched)
        change(oldmod);
    *ev = saved;
    return r;
}

int32_t do_event(EVD* ev, bool direct)
{
    const uint8_t type = ev->t.type;
    int def = ev->t.modnum;
    if (!direct && !default_target(ev, &def))
        return 0;
    ev->defmod = uint8_t(def);
    // A command from a menu or a box ends the frame editor's band waiting for its second click
    // first; the band's lock would swallow it.
    if (!direct && (type == EV_MENU || type == EV_MBOX) && fre_stat())
        dem_endband();
    int32_t r = EV_NOTCONSUMED;
    if (!direct && ev->t.type != EV_INTERN)
        r = offer_redirects(ev);
    if (r == EV_NOTCONSUMED) {
        ev->t.modnum = uint8_t(def);
        if (def == MN_NONE) {
            r = 0;
            if (ev->t.type == EV_MODCHG)
                vxk_modtab::scroll(ev->t.spec1, 1);
            else if (ev->t.type == EV_MENU)
                // Only the recorder command is addressed to nobody on purpose; a notice or input
                // meant for the active module while none is active must not switch the recorder.
                evn_recorder();
        } else if (ev->t.type == EV_MODCHG) {
            r = change_module(ev);
        } else if (ev->t.type == EV_MBOX) {
            r = box_event(ev);
        } else {
            r = send_event(ev);
        }
    }
    if (r == EV_NOTCONSUMED && type == EV_WINDOW) {
        ev->t.modnum = MN_WIM;
        ev->defmod = MN_WIM;
        r = send_event(ev);
    }
    return std::max(0, r);
}

// Steps common to evn_disp and evn_event: the record becomes the current one for the time of the
// dispatch; afterwards only the active module and box are kept.
int32_t dispatch(int32_t id, const EVD* evd, bool direct)
{
    EVD saved = cur;
    int num = 0;
    if (id != -1) {
        int32_t r = vxk_events::id_to_mod(id, &num);
        if (r < 0) {
            if (r != EVN_ENOTFOUND)
                fom_stat(r);
            return XMD_ENOTLOADED;
        }
    } else {
        num = evd->t.modnum;
        if (num == MN_NONE)
            num = remembered >= 0 ? remembered : saved.actmod;
    }
    cur = *evd;
    if (direct)
        cur.source = kSrcEvent;
    cur.t.modnum = uint8_t(num);
    cur.defmod = uint8_t(num);
    cur.actmod = saved.actmod;
    cur.actsub = saved.actsub;
    if (cur.t.type == EV_MODCHG) {
        cur.t.spec2 = uint8_t(num);
        cur.t.spec0 = 0;
    }
    if (!direct) {
        cur.curbut = int16_t(buttons());
        // A click keeps the keys held at its press: they may be let go before it is told.
        if (cur.t.type != EV_CLICK && cur.t.type != EV_MCLICK)
            cur.shift = nkc_kstate();
    }
    const int32_t r = do_event(&cur, direct);
    saved.actmod = cur.actmod;
    saved.actsub = cur.actsub;
    cur = saved;
    return r;
}

// Delivers a notice to one module without the module-change protocol.
void notify(EVD* ev, int num)
{
    ev->t.modnum = uint8_t(num);
    send_event(ev);
}

}  // namespace

namespace vxk_events {

EVD* current() { return started ? &cur : nullptr; }

int32_t id_to_mod(int32_t id, int* pnum)
{
    for (const Builtin& b : builtins) {
        if (b.id == uint32_t(id)) {
            *pnum = b.num;
            return 0;
        }
    }
    int32_t r = vxk_modtab::find(uint32_t(id), pnum);
    if (r != EVN_ENOTFOUND)
        return r;
    // An owner of document windows that is no module: its first window's owner number.
    HWND wh = wim_handle(id);
    if (wh == reinterpret_cast<HWND>(intptr_t(-1)))
        return EVN_ENOTFOUND;
    *pnum = MN_DEM + wim_getidx(wh);
    return 0;
}

void forget_remembered(int num)
{
    if (num < 0 || remembered == num)
        forget();
}

void activate_zero()
{
    EVD saved = cur;
    cur.source = kSrcKernel;
    cur.t = EVT{EV_MODCHG, 0, MN_CLIP, 0, 0};
    cur.actmod = MN_CLIP;
    send_event(&cur);
    saved.actmod = cur.actmod;
    saved.actsub = cur.actsub;
    cur = saved;
}

int32_t keep_read(int32_t h, void** padr, uint32_t* psize)
{
    int32_t r = emm_read(h | 2, padr, psize);
    if (r == EMM_ELOCK)
        return emm_read(h & ~2, padr, psize);
    if (r < 0)
        return r;
    try {
        held.push_back(Held{0, h | 2});
    } catch (const std::bad_alloc&) {
        emm_eread(h | 2);
        return EMM_ENOMEM;
    }
    return 0;
}

}  // namespace vxk_events

int16_t evn_init()
{
    started = false;
    cur = EVD{};
    forget();
    target = MN_NONE;
    last_redirect_error = 0;
    save_interval = 0;
    save_lock = 0;
    held.clear();
    std::fill(std::begin(redirect), std::end(redirect), 0);
    for (int32_t& h : redirect) {
        int32_t r = emm_alloc(0, kGroup, &h, nullptr);
        if (r < 0)
            return int16_t(r);
    }
    int32_t r = vxk_modtab::init();
    if (r >= 0)
        r = vxk_keys::reset();
    if (r < 0)
        return int16_t(r);
    started = true;
    return 0;
}

int32_t evn_disp(int32_t id, EVD* evd)
{
    evn_release();
    if (!started || !evd)
        return XMD_ENOTLOADED;
    if (save_lock == 0 && save_interval != 0 && int32_t(nkc_timer() - save_due) > 0) {
        auto_save();
        save_due = nkc_timer() + save_interval;
    }
    return dispatch(id, evd, false);
}

int32_t evn_event(int32_t id, EVD* evd)
{
    evn_release();
    if (!started || !evd)
        return XMD_ENOTLOADED;
    return dispatch(id, evd, true);
}

int32_t evn_redirect(int32_t id, int16_t evtype, int16_t setflag)
{
    int num = 0;
    if (vxk_events::id_to_mod(id, &num) < 0)
        return XMD_ENOTLOADED;
    const int first = evtype < 0 ? 0 : evtype & (kTypes - 1);
    const int last = evtype < 0 ? kTypes - 1 : first;
    const int16_t entry = int16_t(num);
    int32_t r = 0;
    int added = 0;  // bit per type whose list this call extended
    for (int type = first; type <= last && r >= 0; ++type) {
        bool grew = false;
        r = edit_redirect(type, entry, setflag != 0, &grew);
        if (grew)
            added |= 1 << type;
    }
    if (r < 0 && added) {
        // A failed add changes nothing: the entries it made go again.
        for (int type = first; type <= last; ++type) {
            bool grew = false;
            if ((added & (1 << type)) && edit_redirect(type, entry, false, &grew) < 0)
                return EMM_ECLEANUP;
        }
    }
    return r < 0 ? r : 0;
}

int32_t evn_common(EVD* evd, uint8_t sub)
{
    if (!evd || evd->t.type != EV_MBOX || evd->source != 1 || evd->t.spec1 != 0)
        return EV_NOTCONSUMED;
    if (evd->t.modnum == cur.actmod && evd->t.spec0 == cur.actsub)
        return EV_NOTCONSUMED;
    EVD ev = *evd;
    ev.t.modnum = cur.actmod;
    ev.t.spec0 = cur.actsub & 0xF;
    ev.t.spec2 = sub;
    return evn_event(-1, &ev);
}

int32_t evn_update(uint16_t mask)
{
    update_macro();
    EVD ev{};
    ev.t = EVT{EV_INTERN, 0, cur.actmod, 9, 0};
    ev.x.par[0] = int16_t(mask ? mask : 0xFFFF);
    evn_evopen(&ev);
    return 0;
}

void evn_evopen(EVD* evd)
{
    evn_release();
    uint32_t tid = 0;
    if (target >= 1 && target <= MN_LAST)
        module_id(target, &tid);
    evd->source = kSrcKernel;
    evd->actmod = cur.actmod;
    evd->actsub = cur.actsub;
    if (evd->t.type != EV_MODCHG) {
        const OMP* omp = evn_omp();
        for (int i = 0; i < OMP_NENTRY; ++i) {
            const uint32_t id = omp->mb[i].id;
            if (id != 0 && id != tid)
                evn_event(int32_t(id), evd);
        }
        return;
    }
    evd->t.spec0 = 0;
    evd->t.spec1 = 0;
    const int act = cur.actmod;
    if (evd->t.spec2 == 0) {
        // A change of documents begins: the modules the user works in step back.
        if (remembered >= 0 && remembered != target)
            notify(evd, remembered);
        if (act != target) {
            evd->t.spec2 = MN_NONE;
            notify(evd, act);
        }
    } else {
        if (act != target) {
            evd->t.spec2 = uint8_t(act);
            notify(evd, act);
        }
        if (remembered >= 0 && remembered != target) {
            evd->t.spec2 = uint8_t(remembered);
            notify(evd, remembered);
        }
    }
}

int32_t evn_cldefault(EVD* evd)
{
    if (!evd || evd->t.type != EV_CLIP)
        return EV_NOTCONSUMED;
    int32_t r = xmd_event(int32_t(kFRAM), evd);
    if (r == XMD_ENOTLOADED) {
        fom_alert(kAlertNoFrameModule);
        return 1;
    }
    if (r < 0) {
        fom_stat(r);
        return 1;
    }
    return r;
}

int32_t evn_actmod() { return remembered >= 0 ? int32_t(remembered_id) : 0; }

int32_t evn_active()
{
    if (remembered >= 0)
        return int32_t(remembered_id);
    if (!started)
        return 0;
    uint32_t id = 0;
    module_id(cur.actmod, &id);
    return int32_t(id);
}

void evn_asc(int16_t n)
{
    if (n == 0) {
        save_interval = uint32_t(std::max<int16_t>(set_mmpb()->savetime, 0)) * kTicksPerSecond;
        save_due = nkc_timer() + save_interval;
    } else {
        save_lock = std::max(0, save_lock + n);
    }
}

void evn_release()
{
    int32_t last = 0;
    while (!held.empty()) {
        const Held h = held.back();
        held.pop_back();
        int32_t r = h.write ? emm_ewrite(h.handle) : emm_eread(h.handle);
        if (r < 0 && r != last)
            fom_stat(r);
        if (r < 0)
            last = r;
    }
}

int32_t evn_message(int32_t, EVD*) { return 0; }
