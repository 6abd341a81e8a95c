// The module entry dispatcher and the skeleton every module builds around it.

#include "mstart.h"
#include "vxk/measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "vxk/document.h"
#include "vxk/fsel.h"
#include "vxk/pages.h"
#include "vxwin/gdi.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"

// Turns the kernel's numbered operations into calls of the module's entry functions and gives
// those functions their shared steps. On XOP_INIT the instance is stored before mod_init runs,
// because bitmaps, strings and alert templates are all loaded through it. A module-bar module
// first fills its record with mst_mbhand, which resets it, then passes it to mst_init and finally
// to mst_exit.
HINSTANCE _hModule = nullptr;
void* pfnc = nullptr;
MMPB* pmmpb = nullptr;

namespace {

constexpr uint16_t kMinInterface = 0x10;
constexpr uint16_t kMaxInterface = 0xFF;
constexpr uint16_t kMinData = 0x300;
constexpr uint16_t kMaxData = 0x3FF;
constexpr int kAlertBase = 32000;
constexpr size_t kTagLen = 30;

// The module's name, bounded by the caller's buffer whatever mod_name does with its own.
int32_t name(int16_t fnc, XM_EDIS* xm, char* buf, intptr_t size)
{
    // mod_name gets no size, so it writes to a full-length local buffer and only the copy is cut
    // to the caller's size: with size 5, "Measure" arrives as "Meas". The result is mod_name's
    // own, even when the name was cut.
    char local[XM_NAMELEN] = {};
    const int32_t r = mod_name(fnc, xm, local);
    if (buf && size > 0) {
        const size_t n = strnlen(local, std::min<size_t>(size_t(size) - 1, XM_NAMELEN - 1));
        std::memcpy(buf, local, n);
        buf[n] = '\0';
    }
    return r;
}

void delete_bitmaps(MBHAND* mbh)
{
    // Clearing each handle makes a second call harmless, and handles that are null are skipped.
    for (HBITMAP* b : {&mbh->nrmbmp, &mbh->selbmp}) {
        if (*b)
            DeleteObject(*b);
        *b = nullptr;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t module_entry(int16_t op, intptr_t a1,
                                                                       intptr_t a2, intptr_t a3,
                                                                       intptr_t a4)
{
    // Exceptions end here as result codes, so none leaves through the C entry point.
    try {
        switch (op) {
        case XOP_INIT: {
            auto* xm = reinterpret_cast<XM_EDIS*>(a1);
            _hModule = reinterpret_cast<HINSTANCE>(xm->hmod);
            return mod_init(xm);
        }
        case XOP_EXEC: return mod_exec(int16_t(a1), reinterpret_cast<XM_EDIS*>(a2));
        case XOP_EXIT: return mod_exit(reinterpret_cast<XM_EDIS*>(a1));
        case XOP_RELOC: return 0;
        case XOP_EVENT: return mod_event(reinterpret_cast<XM_EDIS*>(a1), reinterpret_cast<EVD*>(a2));
        case XOP_XFUNC:
            return mod_xfunc(int16_t(a1), reinterpret_cast<XM_EDIS*>(a2), reinterpret_cast<void*>(a3));
        case XOP_XMD:
            return mod_xmd(int16_t(a1), reinterpret_cast<XM_EDIS*>(a2), reinterpret_cast<XMDPB*>(a3));
        case XOP_NAME:
            return name(int16_t(a1), reinterpret_cast<XM_EDIS*>(a2), reinterpret_cast<char*>(a3), a4);
        default: return -1;
        }
    } catch (const std::bad_alloc&) {
        return XMD_ENOMEM;
    } catch (...) {
        return -1;
    }
}

int32_t mst_version(const XM_EDIS* xm)
{
    // Both ends are included: data version 0x3FF passes, 0x400 is refused.
    const bool ok = xm->cvnum >= kMinInterface && xm->cvnum <= kMaxInterface &&
                    xm->dvnum >= kMinData && xm->dvnum <= kMaxData;
    return ok ? 0 : XMD_EVERSION;
}

int32_t mst_initids(XM_EDIS* xm, uint32_t id, uint32_t xid)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    pfnc = xm->pfnc;
    pmmpb = set_mmpb();
    xm->mod_id = id;
    xm->mod_xid = xid;
    return 0;
}

int32_t mst_initdrv(XM_EDIS* xm) { return mst_initids(xm, 0, 0); }

void mst_mbhand(MBHAND* mbh, uint32_t id, uint32_t xid, const void* pmbdata)
{
    *mbh = MBHAND{};
    mbh->id = id;
    mbh->xid = xid;
    mbh->modnum = 0xFF;
    // Only the pointer is stored, so the box definition must outlive the record.
    mbh->pmbdata = pmbdata;
}

int32_t mst_init(XM_EDIS* xm, MBHAND* mbh, int nrmbmp, int selbmp)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    pfnc = xm->pfnc;
    pmmpb = set_mmpb();
    xm->mod_id = mbh->id;
    xm->mod_xid = mbh->xid;
    if (nrmbmp)
        mbh->nrmbmp = LoadBitmapA(_hModule, MAKEINTRESOURCEA(nrmbmp));
    if (selbmp)
        mbh->selbmp = LoadBitmapA(_hModule, MAKEINTRESOURCEA(selbmp));
    // The bitmaps are loaded by now, so the record is complete when it is registered; a refusal
    // deletes them again.
    const int32_t r = fom_stat(pmo_alloc(mbh, reinterpret_cast<intptr_t>(_hModule)));
    if (r < 0) {
        delete_bitmaps(mbh);
        return -1;
    }
    return 0;
}

int32_t mst_exit(MBHAND* mbh)
{
    // Leaving the table comes before deleting the bitmaps it may still refer to. A failed release
    // stops neither the deletion nor the result 0.
    fom_stat(pmo_rel(int32_t(mbh->id)));
    delete_bitmaps(mbh);
    return 0;
}

int32_t mst_activate(const MBHAND* mbh)
{
    // Needs a registered record, since modnum is still 0xFF after mst_mbhand.
    EVD evd{};
    evd.t = EVT{EV_MODCHG, 0, mbh->modnum, 0, mbh->modnum};
    evn_event(-1, &evd);
    return 0;
}

// 10 mm is passed as 10000 units. The product must fit 32 bits, so mm may reach 2147483 at most.
int32_t mst_mm(int32_t mm)
{
    // Pixels of a thousandth of a millimetre: 25400 per inch, given per 1000 inches.
    return mca_m(mm * 1000, MEA_PIXEL, MEA_BASE, 25400000, 0);
}

int32_t mst_event(const EVTAB& tab, EVD* evd)
{
    const uint8_t type = evd->t.type;
    const EVHANDLER handler = tab.pf[type];
    if (!handler)
        return EV_NOTCONSUMED;
    if (tab.tag) {
        char tag[kTagLen + 1] = {};
        std::strncpy(tag, tab.tag, kTagLen);
        // Type 2 writes 'C'. A position behind the end of the tag text would follow a zero and not
        // show.
        if (tab.tagpos >= 0 && size_t(tab.tagpos) < kTagLen)
            tag[tab.tagpos] = char('A' + type);
        // Recorded before the handler runs, so the checkpoint exists even if the handler fails.
        fom_debug(tag);
    }
    return handler(evd);
}

int32_t mst_name(unsigned id, int maxlen, char* buf)
{
    // The size stays between 1 and XM_NAMELEN whatever maxlen is; an empty string counts as
    // missing.
    const int size = std::max(1, std::min<int>(maxlen, int(XM_NAMELEN)));
    return LoadStringA(_hModule, id, buf, size) > 0 ? 0 : -1;
}

const void* mst_alerttmpl(int n)
{
    HRSRC res = FindResourceA(_hModule, MAKEINTRESOURCEA(kAlertBase + n), RT_DIALOG);
    HGLOBAL data = res ? LoadResource(_hModule, res) : nullptr;
    return data ? LockResource(data) : nullptr;
}

bool mst_exportname(const char* ext, char* name, char* dir)
{
    char doc[FSEL_PATHLEN] = "";
    // Cleared first, so both are empty strings whenever the answer is false.
    name[0] = dir[0] = '\0';
    if (!pgm_gchdoc() || dom_docname(0, doc) < 0 || !doc[0])
        return false;
    const std::string_view file = vxwin::path_filename(doc);
    const std::string_view folder = vxwin::path_dirname(doc);
    // Only the last extension is replaced: "plan.v2.dat" with ext "bmp" gives "plan.v2.bmp".
    // Without a dot the whole name is kept, and without ext the extension is just dropped.
    const size_t dot = file.rfind('.');
    std::string proposed(file.substr(0, dot));
    if (ext && *ext)
        proposed += std::string(".") + ext;
    std::snprintf(name, FSEL_PATHLEN, "%s", proposed.c_str());
    // folder is a view with no terminator of its own, so its length is passed as the precision.
    std::snprintf(dir, FSEL_PATHLEN, "%.*s", int(std::min<size_t>(folder.size(), FSEL_PATHLEN - 1)), folder.data());
    return true;
}
