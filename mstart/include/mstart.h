#pragma once
// The module side of the module interface, linked into every module: module_entry turns the
// kernel's operation into a call of the module's entry functions, and the skeleton every module
// builds around them (version gate, registration of its module-bar place, the event table,
// activation, alerts) is here once.

#include <cstdint>

#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxwin/types.h"

// The module's instance, set by module_entry before mod_init runs; every resource of the module
// is loaded through it.
extern HINSTANCE _hModule;
// XM_EDIS.pfnc and the program parameters, kept by the init skeleton.
extern void* pfnc;
extern MMPB* pmmpb;

// Entry functions every module supplies.
int32_t mod_init(XM_EDIS* xm);
int32_t mod_exec(int16_t source, XM_EDIS* xm);
int32_t mod_exit(XM_EDIS* xm);
int32_t mod_event(XM_EDIS* xm, EVD* evd);
int32_t mod_xfunc(int16_t fnc, XM_EDIS* xm, void* par);
int32_t mod_xmd(int16_t fnc, XM_EDIS* xm, XMDPB* par);
// Copies the module's display name into buf, which holds XM_NAMELEN characters.
int32_t mod_name(int16_t fnc, XM_EDIS* xm, char* buf);

// 0 when the kernel's interface and data versions are ones this module works with, else -2.
int32_t mst_version(const XM_EDIS* xm);

// A fresh module-box record of the module's ids and box definition, not yet registered (module
// number 0xFF): what every module-bar module's init fills first.
void mst_mbhand(MBHAND* mbh, uint32_t id, uint32_t xid, const void* pmbdata);
// Init of a module with a place in the module bar: the version gate (-2, touching nothing), the
// globals, the module's ids into XM_EDIS, its two module-bar bitmaps from its resources (ids 0
// leave them null) and the registration. -1 when the registration is refused (reported).
int32_t mst_init(XM_EDIS* xm, MBHAND* mbh, int nrmbmp, int selbmp);
// Init of a module without a module-bar place: the version gate (-2, touching nothing), the
// globals and its ids into XM_EDIS.
int32_t mst_initids(XM_EDIS* xm, uint32_t id, uint32_t xid);
// Init of an import or export driver: the version gate and the globals; its ids are 0, since the
// kernel finds drivers by kind.
int32_t mst_initdrv(XM_EDIS* xm);
// Exit of a module-bar module: leaves the table (reported) and deletes its bitmaps.
int32_t mst_exit(MBHAND* mbh);
// Makes the module the active one (module change to itself); 0.
int32_t mst_activate(const MBHAND* mbh);
// A length of mm millimetres in base units of the base measure in force.
int32_t mst_mm(int32_t mm);

// A module's event handlers by event type; an empty slot leaves the event unconsumed. With a tag,
// every handled event records a checkpoint: the tag with 'A' + type at position tagpos.
using EVHANDLER = int32_t (*)(EVD* evd);
struct EVTAB {
    EVHANDLER pf[16];
    const char* tag;
    int16_t tagpos;
};
int32_t mst_event(const EVTAB& tab, EVD* evd);

// What an export offers: the current document's name with the extension ext in name, and its
// folder in dir (empty for a document never saved); both FSEL_PATHLEN characters. false without
// a document.
bool mst_exportname(const char* ext, char* name, char* dir);

// The name string id of the module's resources into buf (XM_NAMELEN characters), at most maxlen
// characters; 0, or -1 without such a string.
int32_t mst_name(unsigned id, int maxlen, char* buf);

// The module's own alert n (its dialog resource 32000 + n) with the arguments of its text;
// answers the button pressed, 0 when the module has no such alert.
const void* mst_alerttmpl(int n);
template <class... Args>
int16_t mst_alert(int n, Args... args)
{
    const void* tmpl = mst_alerttmpl(n);
    return tmpl ? fom_alert(-1, tmpl, args...) : 0;
}
