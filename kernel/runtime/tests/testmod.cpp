// A module for the loader and dispatcher tests, built as an extension module and (with
// TESTMOD_DRIVER) as a raster driver. Its id is the first four letters of its file name, so that
// copies under other names are other modules; a name beginning "TMP" makes a temporary module and
// one beginning "OLD" refuses the kernel's version. Everything it is asked goes to a log.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "testmod.h"
#include "vxk/container.h"
#include "vxk/files.h"
#include "vxk/types.h"
#include "vxwin/path.h"

namespace {

// The module answers the kernel's entry points and reports what it was asked as lines of text that
// begin with its name. mod_init has to run first: it sets the name, the default answers and, in
// the extension build, the handle that the later calls use. Tests steer the module through
// mod_xfunc, which fills the same globals that the event handlers, mod_exec and mod_exit read.
// Lines logged before a sink exists wait in pending and are delivered when TM_SINK installs one.
std::string who;  // the file name without extension, upper case
TMSINK sink{};
std::vector<std::string> pending;  // lines before a sink was installed
// Indexed by event type, so a type has to be below 16.
int16_t answers[16];
// An on_type of -1 matches no event, which turns nesting off.
TMNEST nest{-1, 0, 0};
std::string data;  // what it keeps for its module frames
int32_t exec_answer = 0;
int32_t exit_answer = 0;

#ifndef TESTMOD_DRIVER
// mst_init receives the address of mbh, which in turn points to the boxes and the layout, so all
// of them are statics that outlive the call.
MBHAND mbh{};
MB_HD box0{};
MB_HD box1{};

VX_MBOX_PACKED_BEGIN
struct Layout {
    _MBOX box;
    _SMHD heads[2];
    _SMDEF list0;
    _MITEM items0[1];
    _SMDEF list1;
    _MITEM15 items1[1];
};
VX_MBOX_PACKED_END

const Layout layout = {
    {MBOX_VERSION, 2, 0, 112, 200, 0},
    {{0, 1, 0, 0, 56, 16, 0, 0, 0}, {1, 1, 56, 0, 56, 16, 0, 0, 0}},
    {sizeof(_SMDEF) + sizeof(_MITEM)},
    {{0, 3, 4, 20, 24, 24, 0}},
    {sizeof(_SMDEF) + sizeof(_MITEM15)},
    {{{MITEM_LINE, 0, 4, 20, 100, 20, 0}, 0}},
};
// 96 bytes in all: the box, two heads, then each list's header followed by its item. Padding
// between the records would stop the build here.
static_assert(sizeof(Layout) == 14 + 2 * 22 + 4 + 14 + 4 + 16);
#endif

// The sink gets a pointer to a local string, so it has to copy the text if it wants to keep it.
void log(const std::string& line)
{
    const std::string text = who + " " + line;
    if (sink.fn)
        sink.fn(text.c_str());
    else
        pending.push_back(text);
}

// Leaves the sink, the kept data and the exec and exit answers as they are; only event answers and
// nesting return to their defaults.
void reset()
{
    for (int16_t& a : answers)
        a = EV_NOTCONSUMED;
    answers[EV_MODCHG] = 0;
    answers[EV_SUBCHG] = 0;
    nest = TMNEST{-1, 0, 0};
}

#ifndef TESTMOD_DRIVER
uint32_t id_of(const std::string& name)
{
    // Short names are filled up with underscores: "AB" becomes "AB__". The fifth byte stays the
    // terminator.
    char id[5] = "____";
    std::memcpy(id, name.data(), std::min<size_t>(name.size(), 4));
    return vx_fourcc(id);
}
#endif

int32_t on_event(EVD* evd)
{
    const int type = evd->t.type;
    log(tm_event_line("", evd).substr(1));
    if (nest.on_type == type) {
        EVD inner{};
        inner.t.type = uint32_t(nest.send_type);
        evn_event(nest.to, &inner);
        // Logs the outer event again, so a test sees whether the nested send changed its block.
        log("after " + tm_event_line("", evd).substr(1));
    }
    return answers[type];
}

#ifndef TESTMOD_DRIVER
int32_t on_modchg(EVD* evd)
{
    log(tm_event_line("", evd).substr(1));
    // Only the module the event names fills in its active submenu; the others leave the block as
    // it came.
    if (evd->t.spec2 == mbh.modnum)
        evd->actsub = mbh.actsub;
    return answers[EV_MODCHG];
}

int32_t on_subchg(EVD* evd)
{
    log(tm_event_line("", evd).substr(1));
    // Kept in the handle too, because a later on_modchg reports it from there.
    mbh.actsub = uint8_t(evd->t.spec2);
    evd->actsub = uint8_t(evd->t.spec2);
    return answers[EV_SUBCHG];
}
#endif

// Sixteen slots, as many as answers has. Slots 13 and 14 differ by build: a driver only logs those
// events, while the extension also tracks its submenu.
const EVTAB events = {
    {on_event, on_event, on_event, on_event, on_event, on_event, on_event, on_event, on_event,
     on_event, on_event, on_event, on_event,
#ifdef TESTMOD_DRIVER
     on_event, on_event,
#else
     on_modchg, on_subchg,
#endif
     on_event},
    "TEST  ",
    5,
};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    std::string file(vxwin::path_filename(xm->pfspec ? xm->pfspec : ""));
    // Cuts at the first dot, and a name without one is kept whole.
    who = file.substr(0, file.find('.'));
    for (char& c : who)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    reset();
    char res[XM_NAMELEN] = {};
    mst_name(0, 80, res);
    // The resource name is logged only if the instance handle in _hModule matches the one in the
    // module's block.
    log(std::string("init ") + (_hModule == reinterpret_cast<HINSTANCE>(xm->hmod) ? res : "no instance"));
    // Refuses before mst_init or mst_initdrv is reached. rfind from position 0 tests the prefix
    // only.
    if (who.rfind("OLD", 0) == 0)
        return XMD_EVERSION;
#ifdef TESTMOD_DRIVER
    return mst_initdrv(xm);
#else
    mbh = MBHAND{};
    mbh.id = id_of(who);
    mbh.xid = vx_fourcc("xTST");
    mbh.modnum = 0xFF;
    mbh.flags = who.rfind("TMP", 0) == 0 ? MBF_TEMPORARY : 0;
    mbh.pmbdata = &layout;
    mbh.pmbox[0] = &box0;
    mbh.pmbox[1] = &box1;
    return mst_init(xm, &mbh, 0, 0);
#endif
}

int32_t mod_exec(int16_t source, XM_EDIS*)
{
    log("exec " + std::to_string(source));
#ifndef TESTMOD_DRIVER
    mst_activate(&mbh);
#endif
    return exec_answer;
}

int32_t mod_exit(XM_EDIS*)
{
    log("exit");
    // A non-zero answer returns before mst_exit, so the extension's handle is not given up.
    if (exit_answer)
        return exit_answer;
#ifdef TESTMOD_DRIVER
    return 0;
#else
    return mst_exit(&mbh);
#endif
}

int32_t mod_event(XM_EDIS*, EVD* evd) { return mst_event(events, evd); }

// The type behind par depends on fnc, and nothing checks it: the caller has to pass the structure
// or array that the case casts to.
int32_t mod_xfunc(int16_t fnc, XM_EDIS* xm, void* par)
{
    switch (fnc) {
    case TM_SINK:
        sink = *static_cast<TMSINK*>(par);
        // Older lines go out first, so the log keeps its order. fn has to be set, as it is called
        // here without a check.
        for (const std::string& line : pending)
            sink.fn(line.c_str());
        pending.clear();
        return 0;
    case TM_ANSWERS: std::memcpy(answers, par, sizeof answers); return 0;
    case TM_NEST: nest = *static_cast<TMNEST*>(par); return 0;
    case TM_DATA: data = static_cast<const char*>(par); return 0;
    case TM_RUNEXIT:
        exec_answer = static_cast<int32_t*>(par)[0];
        exit_answer = static_cast<int32_t*>(par)[1];
        return 0;
    case TM_SVLD: {
        // Its data: a 32-bit length and the bytes.
        auto* p = static_cast<MXFP_UN_SVLD*>(par);
        uint32_t n = uint32_t(data.size());
        if (p->save) {
            // The handle is reduced to 0 or 1, since its value would differ from run to run.
            log("save " + std::to_string(p->huif == 0 ? 0 : 1) + " " + data);
            return fim_fwrite(p->hfile, 4, &n) < 0 || fim_fwrite(p->hfile, n, data.data()) < 0 ? -74 : 0;
        }
        // The limit is checked before the string is sized, so a damaged length cannot cause a huge
        // allocation.
        if (fim_fread(p->hfile, 4, &n) < 0 || n > 4096)
            return -66;
        data.assign(n, '\0');
        if (n && fim_fread(p->hfile, n, data.data()) < 0)
            return -66;
        log("load " + data);
        return 0;
    }
    case TM_HMOD: {
        auto* h = static_cast<TMHMOD*>(par);
        h->before = xm->hmod;
        if (h->callee) {
            // The inner block has no callee, so the nesting ends after one level. The three values
            // show the module handle before, during and after the nested call.
            TMHMOD inner{};
            xmd_xfunc(h->callee, TM_HMOD, &inner);
            h->inside = inner.before;
        }
        h->after = xm->hmod;
        return 0;
    }
#ifndef TESTMOD_DRIVER
    case TM_REDIRECT: {
        const int16_t* a = static_cast<int16_t*>(par);
        return evn_redirect(int32_t(mbh.id), a[0], a[1]);
    }
    case TM_BOXES: {
        auto* b = static_cast<uint8_t*>(par);
        b[0] = box0.ownmod;
        b[1] = box0.ownsub;
        b[2] = box1.ownmod;
        b[3] = box1.ownsub;
        return 0;
    }
    case TM_ACTIVATE: return mst_activate(&mbh);
#endif
    // An unknown function code gives 0, the same as success.
    default: return 0;
    }
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    log("name");
    return mst_name(0, 80, buf);
}
