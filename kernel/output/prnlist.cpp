// The printer list: the system's printers (listed by a worker thread, which asks only the layer)
// and the loaded printer-driver modules (asked on the program's thread once the worker has been
// joined), the printer information block the registry keeps, and the queries on the selected
// printer: form, resolution, colour, device capabilities, information lines and properties.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "prnint.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/regset.h"
#include "vxk/screen.h"
#include "vxk/types.h"
#include "vxwin.h"

using namespace vxk_prn;

namespace {

constexpr uint32_t kPrnInfoVersion = 256;
constexpr uint32_t kXPRN = vx_fourcc("xPRN");
// A module's plane list is read no further than this many names.
constexpr size_t kMaxPlanes = 64;

// The list is one block of PRN entries laid end to end; their number is not kept but worked out
// from its size. 0 means no list.
int32_t hprnlst = 0;
int32_t prn_sel = 0;
// Set while a listing runs; the worker clears it, the program's thread reads it.
std::atomic<int> prn_ini{0};
// Set from the start of a worker until collect() has joined it, so it also means that a result is
// still to be taken.
HANDLE hinit = nullptr;
OUT_PRNINFO def_set{};
bool first_time = true;

// What the worker found: each printer's name and device mode. Written by the worker only, read
// only after it has been joined.
struct Found {
    std::string name;
    std::vector<uint8_t> dev;
};
std::vector<Found> g_found;
// False when the second EnumPrintersA call failed: collect() then keeps the list as it is and does
// not treat the printers as gone.
bool g_found_ok = false;

bool is_nt()
{
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

std::string fixed(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }

// Cuts a long name to n - 1 bytes and lets the cleared field supply the closing zero: 300
// characters into a field of 260 leave 259. n must not be 0.
void copy_name(char* dst, size_t n, const std::string& s)
{
    std::memset(dst, 0, n);
    std::memcpy(dst, s.data(), std::min(s.size(), n - 1));
}

// ---- the worker ----

// The printer's device mode: the one of its information, else the driver's default; empty when
// it has none we can use.
std::vector<uint8_t> thr_devbuild(const std::string& name)
{
    // This runs on the worker, so the result stays in a vector; collect() puts it into a memory
    // block later, on the program's thread.
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr))
        return {};
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf;
    if (const PRINTER_INFO_2A* pi = printer_info(h, buf)) {
        if (pi->pDevMode) {
            // A device mode of another size gives an empty result; the driver's default is asked
            // for just when the printer has none at all.
            if (pi->pDevMode->dmSize == sizeof(DEVMODEA)) {
                const auto* b = reinterpret_cast<const uint8_t*>(pi->pDevMode);
                out.assign(b, b + sizeof(DEVMODEA) + pi->pDevMode->dmDriverExtra);
            }
        } else {
            const LONG n = DocumentPropertiesA(nullptr, h, const_cast<char*>(name.c_str()), nullptr, nullptr, 0);
            if (n >= LONG(sizeof(DEVMODEA))) {
                out.resize(size_t(n));
                if (DocumentPropertiesA(nullptr, h, const_cast<char*>(name.c_str()),
                                        reinterpret_cast<DEVMODEA*>(out.data()), nullptr, DM_OUT_BUFFER) != IDOK)
                    out.clear();
            }
        }
    }
    ClosePrinter(h);
    return out;
}

DWORD WINAPI thr_init(LPVOID)
{
    std::vector<Found> found;
    bool ok = true;
    // Level 4 exists on Windows NT, level 5 serves elsewhere; the cast below must match the level
    // asked for.
    const DWORD level = is_nt() ? 4 : 5;
    BYTE probe[1];
    DWORD need = 0, n = 0;
    // The one-byte probe is meant to fail and tell the size needed. If it succeeds there are no
    // printers, and the empty result still counts as a good listing.
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, probe, 1, &need, &n) &&
        need > 1) {
        std::vector<BYTE> buf(need);
        if (EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, buf.data(), need, &need,
                          &n)) {
            for (DWORD i = 0; i < n; ++i) {
                const char* name = level == 4 ? reinterpret_cast<PRINTER_INFO_4A*>(buf.data())[i].pPrinterName
                                              : reinterpret_cast<PRINTER_INFO_5A*>(buf.data())[i].pPrinterName;
                if (name && *name)
                    found.push_back({name, thr_devbuild(name)});
            }
        } else {
            ok = false;
        }
    }
    g_found = std::move(found);
    g_found_ok = ok;
    // Cleared last: whoever reads 0 knows that the result is written and that joining the worker
    // will not take long.
    prn_ini = 0;
    return 0;
}

// ---- the list, on the program's thread ----

void append(const PRN& p)
{
    // Counted before the block grows: with three entries n is 3, the block is made to hold four,
    // and list_put then accepts index 3.
    const uint32_t n = uint32_t(list_count());
    if (!hprnlst) {
        if (emm_alloc(sizeof(PRN), 0, &hprnlst, nullptr) < 0) {
            hprnlst = 0;
            return;
        }
    } else if (emm_resz(hprnlst, (n + 1) * uint32_t(sizeof(PRN)), nullptr) < 0) {
        return;
    }
    list_put(int32_t(n), p);
}

// The name and the module must both match, since a system printer (cid 0) and a module may bear
// the same name.
int32_t thr_exist(const char* lpName, int32_t cid)
{
    PRN p;
    for (int32_t i = 0, n = list_count(); i < n; ++i)
        if (list_get(i, &p) && p.cid == cid && std::strncmp(p.prnName, lpName, sizeof p.prnName) == 0)
            return i;
    return -1;
}

// Only the mark changes; the entry keeps its device mode or its form, tray, resolution and plane,
// so that choices survive a new listing. list_get hands out a copy, hence the list_put.
void thr_devupdate(int32_t idx)
{
    PRN p;
    if (list_get(idx, &p)) {
        p.found = 1;
        list_put(idx, p);
    }
}

void thr_clear()
{
    PRN p;
    for (int32_t i = 0, n = list_count(); i < n; ++i)
        if (list_get(i, &p)) {
            p.found = 0;
            list_put(i, p);
        }
}

void thr_remove()
{
    PRN p;
    // Backwards, because emm_del closes the gap: with 1 and 2 of four to go, removing 2 moves 3
    // down to 2 and leaves 1 in place. Going up, the entry that moved into the gap would be
    // skipped.
    for (int32_t i = list_count() - 1; i >= 0; --i) {
        if (!list_get(i, &p) || p.found)
            continue;
        if (p.hdevmode)
            emm_rel(p.hdevmode);
        emm_del(hprnlst, uint32_t(i) * uint32_t(sizeof(PRN)), sizeof(PRN));
    }
    if (hprnlst && list_count() == 0) {
        emm_rel(hprnlst);
        hprnlst = 0;
    }
}

// The position of a resolution in a module's list, 0 when it has none such.
int32_t res_index(const MXFP_INFO& info, const MXFP_RES& r)
{
    for (int32_t i = 0; i < info.nres; ++i)
        if (info.pres[i].hres == r.hres && info.pres[i].vres == r.vres)
            return i;
    return 0;
}

// Joins a finished worker and takes its result into the list, then asks the modules.
void collect()
{
    if (!hinit)
        return;
    WaitForSingleObject(hinit, INFINITE);
    CloseHandle(hinit);
    hinit = nullptr;
    if (!g_found_ok)
        return;
    // The selection follows its printer, not its place, when others leave the list.
    PRN cur{};
    const bool had = selected(&cur);
    thr_clear();
    for (const Found& f : g_found) {
        const int32_t i = thr_exist(f.name.c_str(), 0);
        if (i >= 0) {
            thr_devupdate(i);
            continue;
        }
        PRN p{};
        copy_name(p.prnName, sizeof p.prnName, f.name);
        p.found = 1;
        p.ncopy = 1;
        if (!f.dev.empty()) {
            if (emm_alloc(uint32_t(f.dev.size()), 0, &p.hdevmode, nullptr) < 0 ||
                emm_put(p.hdevmode, 0, uint32_t(f.dev.size()), f.dev.data()) < 0) {
                if (p.hdevmode)
                    emm_rel(p.hdevmode);
                p.hdevmode = 0;
            }
        }
        append(p);
    }
    g_found.clear();
    for (int32_t k = -1; int32_t id = evn_mfind(kXPRN, &k);) {
        MXFP_INFO info{};
        if (!module_info(id, &info))
            continue;
        const std::string name = fixed(info.name, sizeof info.name);
        if (name.empty())
            continue;
        if (const int32_t i = thr_exist(name.c_str(), id); i >= 0) {
            thr_devupdate(i);
            continue;
        }
        PRN p{};
        p.cid = id;
        copy_name(p.prnName, sizeof p.prnName, name);
        p.found = 1;
        p.flags = info.flags;
        p.ncopy = info.ncopy;
        append(p);
    }
    thr_remove();
    if (had) {
        const int32_t i = thr_exist(cur.prnName, cur.cid);
        prn_sel = i >= 0 ? i : 0;
    }
    // A stored choice goes before the selection just restored. If its printer is gone, the first
    // entry is selected.
    if (def_set.prnName[0]) {
        const int32_t i = thr_exist(def_set.prnName, def_set.drvid);
        const int32_t any = i >= 0 ? i : [] {
            // A module's id may differ from one run to the next: its name decides.
            PRN p;
            for (int32_t j = 0, n = list_count(); j < n; ++j)
                if (list_get(j, &p) && std::strncmp(p.prnName, def_set.prnName, sizeof p.prnName) == 0)
                    return j;
            return -1;
        }();
        prn_sel = any >= 0 ? any : 0;
        PRN p;
        MXFP_INFO info{};
        // A module's choices are put back from the stored block. The resolution is stored as a
        // value and looked up again, so a changed order in the module's list does no harm; one no
        // longer offered gives index 0.
        if (any >= 0 && list_get(any, &p) && p.cid && module_info(p.cid, &info)) {
            p.fidx = def_set.cform;
            p.tidx = def_set.ctray;
            p.pidx = def_set.cplane;
            p.ridx = res_index(info, def_set.res);
            list_put(any, p);
        }
    }
}

// An information context of a system printer with its device mode.
HDC printer_ic(const char* name, const DEVMODEA* dm)
{
    // An information context answers GetDeviceCaps without starting a print job. It can be null,
    // and the caller deletes it.
    HDC ic = CreateICA(nullptr, name, nullptr, dm);
    if (ic && is_nt())
        SetGraphicsMode(ic, GM_ADVANCED);
    return ic;
}

// Whether a system printer prints colour with its device mode: on Windows NT unless its device
// has one plane of one bit, elsewhere when the device mode asks for colour.
bool colour_device(const PRN& p, const DEVMODEA& dm)
{
    if (!is_nt())
        return (dm.dmFields & DM_COLOR) && dm.dmColor == DMCOLOR_COLOR;
    bool colour = false;
    if (HDC ic = printer_ic(p.prnName, &dm)) {
        colour = !(GetDeviceCaps(ic, BITSPIXEL) == 1 && GetDeviceCaps(ic, PLANES) == 1);
        DeleteDC(ic);
    }
    return colour;
}

int32_t convert(int32_t px, int32_t dpi, int16_t mesure)
{
    if (mesure == -1)
        return px;
    // Pixels become base units with the resolution in 1/1000 dpi, 600 dpi being passed as 600000;
    // max makes a resolution of 0 count as 1. The second step starts from base units and needs no
    // resolution.
    const int32_t base = mca_m(px, MEA_PIXEL, MEA_BASE, uint32_t(std::max(dpi, 1)) * 1000u, 0);
    return mesure == MEA_BASE ? base : mca_m(base, MEA_BASE, mesure, 0, 0);
}

}  // namespace

namespace vxk_prn {

const PRINTER_INFO_2A* printer_info(HANDLE h, std::vector<uint8_t>& buf)
{
    // The result points into buf, and so do its strings: buf must outlive it and stay unchanged.
    // 1024 bytes are tried first; a larger answer costs a second call with exactly the size asked
    // for.
    buf.assign(1024, 0);
    DWORD need = 0;
    BOOL ok = GetPrinterA(h, 2, buf.data(), DWORD(buf.size()), &need);
    if (!ok && need > buf.size()) {
        buf.assign(need, 0);
        ok = GetPrinterA(h, 2, buf.data(), DWORD(buf.size()), &need);
    }
    return ok ? reinterpret_cast<const PRINTER_INFO_2A*>(buf.data()) : nullptr;
}

int32_t list_count()
{
    uint32_t sz = 0;
    if (!hprnlst || emm_size(hprnlst, &sz) < 0)
        return 0;
    return int32_t(sz / sizeof(PRN));
}

bool list_get(int32_t idx, PRN* p)
{
    if (idx < 0 || idx >= list_count())
        return false;
    return emm_get(hprnlst, uint32_t(idx) * uint32_t(sizeof(PRN)), sizeof(PRN), p) >= 0;
}

void list_put(int32_t idx, const PRN& p)
{
    if (idx >= 0 && idx < list_count())
        emm_put(hprnlst, uint32_t(idx) * uint32_t(sizeof(PRN)), sizeof(PRN), &p);
}

bool selected(PRN* p, int32_t* pidx)
{
    const int32_t n = list_count();
    if (n == 0)
        return false;
    // An index left over from a longer list falls back to the first printer, and the correction is
    // kept for selected_index().
    if (prn_sel < 0 || prn_sel >= n)
        prn_sel = 0;
    if (pidx)
        *pidx = prn_sel;
    return list_get(prn_sel, p);
}

int32_t selected_index() { return prn_sel; }
void select_index(int32_t idx) { prn_sel = idx; }

void wait_list()
{
    if (!hinit)
        return;
    if (prn_ini)
        usi_mset(USI_BUSY);
    collect();
    usi_mset(USI_ARROW);
}

void start_list()
{
    wait_list();
    // Set before the thread starts. Set afterwards, it could overwrite the 0 of a quick worker,
    // and get_form would go on refusing with 311.
    prn_ini = 1;
    hinit = CreateThread(nullptr, 0, thr_init, nullptr, 0, nullptr);
    if (!hinit)
        prn_ini = 0;
}

void dialog_closed() { first_time = false; }

void forget()
{
    // The worker writes g_found, so it must have ended before that is cleared.
    if (hinit) {
        WaitForSingleObject(hinit, INFINITE);
        CloseHandle(hinit);
        hinit = nullptr;
    }
    g_found.clear();
    PRN p;
    for (int32_t i = 0, n = list_count(); i < n; ++i)
        if (list_get(i, &p) && p.hdevmode)
            emm_rel(p.hdevmode);
    if (hprnlst)
        emm_rel(hprnlst);
    hprnlst = 0;
    prn_sel = 0;
    def_set = OUT_PRNINFO{};
    first_time = true;
    forget_dialog();
    forget_pages();
}

void set_stored(const OUT_PRNINFO* info)
{
    if (info)
        def_set = *info;
    else
        def_set = OUT_PRNINFO{};
}

bool read_stored(OUT_PRNINFO* info)
{
    // Read into a local block, so info stays untouched unless every check passes.
    OUT_PRNINFO b{};
    if (reg_getdata(REG_PRINTERINFO, &b) != 0 || b.version != kPrnInfoVersion || b.cbSize != sizeof b)
        return false;
    // The name must end within its field; a system printer's device mode must be one we can read.
    if (strnlen(b.prnName, sizeof b.prnName) == sizeof b.prnName || !b.prnName[0])
        return false;
    if (b.drvid == 0) {
        DEVMODEA dm;
        std::memcpy(&dm, b.dev, sizeof dm);
        if (dm.dmSize != sizeof(DEVMODEA))
            return false;
    }
    *info = b;
    return true;
}

bool module_info(int32_t cid, MXFP_INFO* info)
{
    // size is set for the module to see and must come back unchanged. A table that is counted but
    // null is refused, so callers may index up to the count; a count of 0 passes and is theirs to
    // check.
    MXFP_INFO i{};
    i.size = sizeof i;
    if (xmd_xfunc(cid, PRN_XF_INFO, &i) < 0 || i.size != sizeof i)
        return false;
    if ((i.nforms && !i.pforms) || (i.nres && !i.pres) || (i.nbins && !i.pbins))
        return false;
    *info = i;
    return true;
}

std::vector<std::string> plane_names(const MXFP_INFO& info)
{
    std::vector<std::string> out;
    // The names lie in fields of fixed width and an empty one ends the list; a null plnlst gives
    // no names.
    for (const char* p = info.plnlst; p && out.size() < kMaxPlanes; p += MXFP_PLNNAMELEN) {
        std::string s = fixed(p, MXFP_PLNNAMELEN);
        if (s.empty())
            break;
        out.push_back(std::move(s));
    }
    return out;
}

bool devmode_of(const PRN& p, DEVMODEA* dm)
{
    // Copies the fixed part and leaves out the driver's own data behind it. A module's entry has
    // no device mode and gives false.
    uint32_t sz = 0;
    if (p.cid || !p.hdevmode || emm_size(p.hdevmode, &sz) < 0 || sz < sizeof(DEVMODEA))
        return false;
    return emm_get(p.hdevmode, 0, sizeof(DEVMODEA), dm) >= 0 && dm->dmSize == sizeof(DEVMODEA);
}

int32_t get_resolution(const PRN* pbl, int32_t idx, MXFP_RES* pout)
{
    PRN p;
    if (pbl)
        p = *pbl;
    else if (!selected(&p))
        return 311;
    if (p.cid) {
        MXFP_INFO info{};
        if (!module_info(p.cid, &info) || info.nres == 0)
            return -113;
        // A negative idx means the entry's own choice; an index beyond the module's list means its
        // first resolution.
        int32_t r = idx < 0 ? p.ridx : idx;
        if (r < 0 || r >= info.nres)
            r = 0;
        *pout = info.pres[r];
        return 0;
    }
    *pout = MXFP_RES{300, 300};
    DEVMODEA dm;
    if (!devmode_of(p, &dm))
        return 0;
    // dmPrintQuality holds dots per inch when positive; negative values name a quality, such as
    // DMRES_HIGH, and leave hres at 300.
    const bool quality = (dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality >= 1;
    if (dm.dmFields & DM_YRESOLUTION)
        pout->vres = dm.dmYResolution;
    else if (dm.dmFields & DM_PRINTQUALITY)
        pout->vres = dm.dmPrintQuality;
    if (quality)
        pout->hres = dm.dmPrintQuality;
    // A device asked for a resolution it does not offer draws at the nearest one it has: pages
    // rendered at the asked one would come out scaled, and the form measured wrongly. What the
    // device itself answers wins.
    if (HDC ic = printer_ic(p.prnName, &dm)) {
        const int x = GetDeviceCaps(ic, LOGPIXELSX), y = GetDeviceCaps(ic, LOGPIXELSY);
        if (x > 0 && y > 0) {
            pout->hres = x;
            pout->vres = y;
        }
        DeleteDC(ic);
    }
    return 0;
}

int32_t get_color(const PRN* pbl, int16_t* pcol)
{
    *pcol = 0;
    PRN p;
    if (pbl)
        p = *pbl;
    else if (!selected(&p))
        return 311;
    if (p.cid) {
        *pcol = p.pidx != 0;
        return 0;
    }
    DEVMODEA dm;
    if (devmode_of(p, &dm))
        *pcol = colour_device(p, dm);
    return 0;
}

int32_t monochrome_output(int16_t* pmono)
{
    *pmono = 1;
    PRN p;
    if (!selected(&p))
        return 311;
    if (p.cid) {
        // The job's plane index is asked about, not the entry's pidx; without a job it is 0. A
        // module's error is handed on with *pmono left at 1.
        MXFP_PLNMODE m{dlg().pp ? dlg().pp->mplnidx : int16_t(0), nullptr};
        const int32_t r = xmd_xfunc(p.cid, PRN_XF_PLANE, &m);
        if (r < 0)
            return r;
        *pmono = m.prec && m.prec[2] == 0;
        return 0;
    }
    DEVMODEA dm;
    if (devmode_of(p, &dm))
        *pmono = !colour_device(p, dm);
    return 0;
}

int32_t dvmode_set(PRN* pbl)
{
    DEVMODEA dm;
    if (!pbl || !devmode_of(*pbl, &dm))
        return 0;
    // A driver that makes copies gets the job's count in its device mode, and 0xFFFF marks that;
    // otherwise ncopy is 1.
    if (dm.dmFields & DM_COPIES) {
        dm.dmCopies = set_pmpb()->ncopies;
        emm_put(pbl->hdevmode, 0, sizeof dm, &dm);
        // flags and ncopy change in the caller's copy alone; the list sees them after a list_put.
        pbl->flags |= PRN_OWNCOPIES;
        pbl->ncopy = 0xFFFF;
    } else {
        pbl->flags &= ~PRN_OWNCOPIES;
        pbl->ncopy = 1;
    }
    return 0;
}

int32_t calc_formsize(const char* lpName, CLR* pclr, const MXFP_RES* pres, int16_t mesure, const DEVMODEA* pdev)
{
    HDC ic = printer_ic(lpName, pdev);
    if (!ic)
        return 311;
    // The whole sheet, so its origin is 0; calc_printsize gives the printable part with its offset
    // on the sheet. pres must be the resolution of this device, for the sizes come in its pixels:
    // 5100 at 600 dpi are 8.5 inches.
    pclr->x = pclr->y = 0;
    pclr->w = uint32_t(convert(GetDeviceCaps(ic, PHYSICALWIDTH), pres->hres, mesure));
    pclr->h = uint32_t(convert(GetDeviceCaps(ic, PHYSICALHEIGHT), pres->vres, mesure));
    DeleteDC(ic);
    return 0;
}

int32_t calc_printsize(const char* lpName, CLR* pclr, const MXFP_RES* pres, int16_t mesure, const DEVMODEA* pdev)
{
    HDC ic = printer_ic(lpName, pdev);
    if (!ic)
        return 311;
    pclr->x = convert(GetDeviceCaps(ic, PHYSICALOFFSETX), pres->hres, mesure);
    pclr->y = convert(GetDeviceCaps(ic, PHYSICALOFFSETY), pres->vres, mesure);
    pclr->w = uint32_t(convert(GetDeviceCaps(ic, HORZRES), pres->hres, mesure));
    pclr->h = uint32_t(convert(GetDeviceCaps(ic, VERTRES), pres->vres, mesure));
    DeleteDC(ic);
    return 0;
}

}  // namespace vxk_prn

void pm_mset(int16_t midx)
{
    static const int32_t mul[3] = {254, 254, 1}, div[3] = {7200, 720000, 10000};
    const int i = midx >= 0 && midx <= 2 ? midx : 2;
    mca_mset(MEA_BASE2, mul[i], div[i]);
}

int32_t get_form(int32_t idx, MXFP_FORM* pout)
{
    // Refuses while a worker runs instead of waiting for it; a finished one is joined without
    // delay.
    if (prn_ini)
        return 311;
    collect();
    PRN p;
    if (!selected(&p))
        return 311;
    if (p.cid) {
        MXFP_INFO info{};
        if (!module_info(p.cid, &info) || info.nforms == 0)
            return -113;
        int32_t f = idx == -1 ? p.fidx : idx;
        if (f < 0 || f >= info.nforms)
            f = 0;
        *pout = info.pforms[f];
        return 0;
    }
    *pout = MXFP_FORM{};
    DEVMODEA dm;
    if (!devmode_of(p, &dm))
        return 0;
    copy_name(pout->formname, sizeof pout->formname, fixed(reinterpret_cast<const char*>(dm.dmFormName), CCHFORMNAME));
    MXFP_RES res{};
    get_resolution(&p, -1, &res);
    // The conversion to MEA_BASE2 below depends on the ratio set here, so this comes first.
    pm_mset(2);
    CLR c{};
    if (calc_formsize(p.prnName, &c, &res, MEA_BASE2, &dm) < 0)
        return 311;
    // Stored before calc_printsize fills c again with the printable area.
    pout->width = c.w;
    pout->height = c.h;
    if (calc_printsize(p.prnName, &c, &res, MEA_BASE2, &dm) < 0)
        return 311;
    pout->xoffset = uint32_t(c.x);
    pout->yoffset = uint32_t(c.y);
    pout->prnwidth = c.w / 10000;
    pout->prnheight = c.h / 10000;
    return 0;
}

int32_t get_printerblock(OUT_PRNINFO* pinfo)
{
    if (!pinfo)
        return 311;
    // Until the dialog has been closed once the stored block counts. A system printer's block is
    // returned as it stands, without any listing; a module's has to be looked up by a listing
    // because its id may have changed.
    if (first_time) {
        OUT_PRNINFO b{};
        if (read_stored(&b)) {
            if (b.drvid == 0) {
                *pinfo = b;
                return 0;
            }
            def_set = b;
        } else {
            def_set = OUT_PRNINFO{};
            prn_sel = 0;
        }
    }
    // Without a list one is made here and waited for; with one, just a pending result is taken in.
    if (!hprnlst) {
        wait_list();
        start_list();
        wait_list();
    } else {
        wait_list();
    }
    PRN p;
    if (!selected(&p))
        return 311;
    OUT_PRNINFO b{};
    b.version = kPrnInfoVersion;
    b.cbSize = sizeof b;
    copy_name(b.prnName, sizeof b.prnName, fixed(p.prnName, sizeof p.prnName));
    if (get_resolution(&p, -1, &b.res) < 0)
        return 311;
    if (p.cid) {
        b.cform = p.fidx;
        b.ctray = p.tidx;
        b.cplane = p.pidx;
    } else {
        DEVMODEA dm;
        if (devmode_of(p, &dm))
            std::memcpy(b.dev, &dm, sizeof dm);
    }
    b.drvid = p.cid;
    b.flags = p.flags;
    b.ncopy = int16_t(p.ncopy);
    // wait_list has left no worker behind, so get_form does not refuse; -1 makes it use the
    // selected entry, the same one as p.
    if (get_form(-1, &b.form) != 0)
        return 311;
    *pinfo = b;
    return 0;
}

int32_t get_devicecap(HDC hdc, int32_t drvid, int32_t com, const MXFP_FORM* pform)
{
    if (!drvid)
        return GetDeviceCaps(hdc, com);
    // info is not used beyond the check that the module answers; the sizes come from pform.
    MXFP_INFO info{};
    if (!module_info(drvid, &info) || !pform)
        return 0;
    switch (com) {
    case HORZSIZE:
    case HORZRES: return int32_t(pform->prnwidth);
    case VERTSIZE:
    case VERTRES: return int32_t(pform->prnheight);
    case BITSPIXEL: return 0;
    case PLANES: return 1;
    case PHYSICALWIDTH: return int32_t(pform->width);
    case PHYSICALHEIGHT: return int32_t(pform->height);
    case PHYSICALOFFSETX: return int32_t(pform->xoffset);
    case PHYSICALOFFSETY: return int32_t(pform->yoffset);
    default: return 0;
    }
}
