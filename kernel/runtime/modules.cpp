// The module loader and the calls into modules: the module list, start-up loading from the setup
// file's list, the list written back, calls by id and by instance, and the order of exits.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "runtime/evstate.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "runtime/modload.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/startup.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"
#include "vxwin/library.h"
#include "vxwin/menu.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

using vxk_store::Block;

namespace {

// Keeps the loaded modules in two kernel blocks: hlist with one MLE per module in load order, and
// huse with indexes into it. xmd_setup stores the setup file's list text, xmd_init later loads
// each name through load_mod, and load_mod runs drv_load, the module's INIT and NAME calls, and
// enter. Calls by id look the handle up in hlist and then go through call_mod, which hands the
// shared block xm to the module's entry. xmd_exit takes modules down from the last loaded to the
// first. xmd_setup must therefore have read the list before xmd_init runs, and it writes the list
// from what is loaded at that moment.
constexpr uint16_t kGroup = 0x40;
constexpr int kModulePath = 9;       // system path of extension modules ("ModulePath")
constexpr int kDriverPath = 14;      // of import and export drivers ("ImExDriverPath")
constexpr int16_t kFnQuiet = 4096;   // xfunc number whose lookup failures stay silent
constexpr size_t kIndent = 20;       // blanks before each further name of the written list

// Kernel alerts of the loader.
constexpr int16_t kAlertWrongFormat = 17;
constexpr int16_t kAlertUnsuitable = 49;
constexpr int16_t kAlertVersion = 55;
constexpr int16_t kAlertLoaded = 56;

// The kind is a set of operation bits. The combined extensions are sums of two single ones: VXR is
// 12, that is VIR (4) plus VER (8). VXM has no bit at all, so no driver operation can match it.
struct Kind {
    const char* ext;
    int32_t kind;
};
constexpr Kind kinds[] = {{"VXM", 0},  {"VIT", 1},  {"VET", 2},  {"VXT", 3},  {"VIR", 4},
                          {"VER", 8},  {"VXR", 12}, {"VIV", 16}, {"VEV", 32}, {"VXV", 48}};

// What the first kind bit asked for stands for, in alert 49.
struct Operation {
    int32_t bit;
    UINT text;
};
constexpr Operation operations[] = {{1, IDS_OP_ITEXT},    {2, IDS_OP_ETEXT},
                                    {4, IDS_OP_IRASTER},  {8, IDS_OP_ERASTER},
                                    {16, IDS_OP_IVECTOR}, {32, IDS_OP_EVECTOR}};

// One block serves every call into a module. call_mod sets hmod for the length of a call, and
// during INIT the module reports its ids back through mod_id and mod_xid.
XM_EDIS xm{};
int32_t hlist = 0;  // MLE per loaded module, in load order
// The values are positions in hlist, so an entry may leave hlist only at its end, or be replaced
// in place, without renumbering this list.
int32_t huse = 0;   // list indexes (32-bit) in the module dialog's order
// The number of valid entries in hlist. It goes up only after the entry and its place in huse are
// stored. xmd_lists hands out its address, so code elsewhere can see it directly.
int32_t count = 0;
int32_t htext = 0;  // the setup file's module list, until start-up has read it
int32_t last_mpos_error = 0;

// The setup file's list as start-up read it: each name as written there (between its quotes) and
// whether it loaded. A module that is missing or fails once stays in the user's setup.
struct SetupName {
    std::string text;
    std::string fname;  // its file name, for matching the loaded modules
    bool loaded;
};
// Kept in the order of the setup file, because names_to_write places a name that did not load by
// what came before it.
std::vector<SetupName> setup_names;

// The table runs from the lowest bit up, so the lowest bit set decides: flags 12 gives the text
// for bit 4. Flags 0 give an empty string.
std::string operation_name(int32_t flags)
{
    for (const Operation& o : operations) {
        if (flags & o.bit)
            return vxk_rt::kernel_string(o.text);
    }
    return "";
}

bool iequal(std::string_view a, std::string_view b)
{
    // The views need not end in a null character, which lstrcmpiA requires, so both are copied
    // first. The copies can throw std::bad_alloc.
    return lstrcmpiA(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

// Groups the Windows error codes into the loader's own. Error 0, a failed load without a reason,
// counts as lack of memory, and a code not named here becomes XMD_ELOAD.
int32_t load_error(DWORD e)
{
    switch (e) {
    case 0:
    case ERROR_NOT_ENOUGH_MEMORY: return XMD_ENOMEM;
    case ERROR_INVALID_FUNCTION:
    case ERROR_FILE_NOT_FOUND: return XMD_ENOFILE;
    case ERROR_BAD_ENVIRONMENT:
    case ERROR_BAD_FORMAT:
    case ERROR_OUTOFMEMORY:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_WRITE_PROTECT:
    case ERROR_BAD_UNIT: return XMD_ENOTLIB;
    default: return XMD_ELOAD;
    }
}

// Calls a module's entry with the arguments its operation takes.
int32_t call_mod(intptr_t hmod, uint32_t id, int16_t op, int16_t src, void* pp)
{
    char tag[9] = {' ', 'D', 'O', 'M'};
    std::memcpy(tag + 4, &id, 4);  // the id's bytes as they lie in memory
    fom_debug(tag);
    // A module may call back into the kernel and so reach another module. The outer call's handle
    // is saved here and put back at the end, so that nested calls leave xm.hmod as they found it.
    const intptr_t previous = xm.hmod;
    // The module sees its handle with bit 1 cleared, while GetProcAddress below gets the value as
    // it was passed in.
    xm.hmod = hmod & ~intptr_t(2);
    int32_t r = 0;
    // XOP_RELOC does not reach the module: the call leaves its debug tags and answers 0.
    if (op != XOP_RELOC) {
        // The entry is found by ordinal 1, not by name. The position of xm among the arguments
        // depends on the operation: first after op for INIT, EXIT and EVENT, after src for the
        // others. NAME also passes the size of the buffer it fills.
        auto entry = reinterpret_cast<MODULE_ENTRY>(
            GetProcAddress(reinterpret_cast<HMODULE>(hmod), MAKEINTRESOURCEA(1)));
        const intptr_t x = reinterpret_cast<intptr_t>(&xm);
        const intptr_t p = reinterpret_cast<intptr_t>(pp);
        if (!entry)
            r = XMD_ENOTLOADED;
        else if (op == XOP_INIT || op == XOP_EXIT)
            r = entry(op, x, 0, 0, 0);
        else if (op == XOP_EXEC)
            r = entry(op, src, x, 0, 0);
        else if (op == XOP_EVENT)
            r = entry(op, x, p, 0, 0);
        else if (op == XOP_NAME)
            r = entry(op, src, x, p, intptr_t(XM_NAMELEN));
        else
            r = entry(op, src, x, p, 0);
    }
    fom_debug("XMD");
    xm.hmod = previous;
    return r;
}

// Reads the module list under its lock: f(entries), whose answer is the answer.
template <class F>
int32_t read_list(F f)
{
    // Before xmd_init has made the list, a lookup answers the same as for an id that is not
    // loaded.
    if (!hlist)
        return XMD_ENOTLOADED;
    Block b;
    int32_t r = b.open(hlist, false);
    return r < 0 ? r : f(b.as<MLE>());
}

// Instance of the loaded module with that id.
int32_t find_module(uint32_t id, intptr_t* phmod)
{
    // The handle is copied out instead of being used inside the lambda, so by_id enters the module
    // after read_list has returned and the module can itself use the list.
    return read_list([&](const MLE* e) {
        for (int32_t i = 0; i < count; ++i) {
            if (e[i].id == id) {
                *phmod = e[i].hmod;
                return 0;
            }
        }
        return XMD_ENOTLOADED;
    });
}

}  // namespace

int32_t xmd_xid(int32_t id, uint32_t* pxid)
{
    return read_list([&](const MLE* e) {
        for (int32_t i = 0; i < count; ++i) {
            // Id 0 is refused even if an entry carries it: load_mod clears mod_id before INIT, so
            // 0 is what a module that reports no id gets.
            if (id != 0 && e[i].id == uint32_t(id)) {
                *pxid = e[i].xid;
                return 0;
            }
        }
        return XMD_ENOTLOADED;
    });
}

namespace {

// The calls by id share one path.
int32_t by_id(int32_t id, int16_t op, int16_t src, void* pp)
{
    if (id == 0)
        return XMD_ENOTLOADED;
    // A missing module is an ordinary answer and stays silent. Other lookup errors are shown with
    // fom_stat, but the caller still receives XMD_ENOTLOADED, so it cannot tell the two apart.
    intptr_t hmod = 0;
    int32_t r = find_module(uint32_t(id), &hmod);
    const bool mouse = op == XOP_EVENT && pp && static_cast<EVD*>(pp)->t.type == EV_MPOS;
    if (r == XMD_ENOTLOADED)
        return r;
    if (r < 0) {
        bool quiet = op == XOP_XFUNC && src == kFnQuiet;
        if (mouse) {
            // The same error is shown once in a row for mouse positions. If two moves both fail
            // with the same code, the first sets last_mpos_error and the second is quiet; a
            // successful lookup clears it, so a later failure is shown again.
            quiet = r == last_mpos_error;  // mouse positions come 20 times a second
            last_mpos_error = r;
        }
        if (!quiet)
            fom_stat(r);
        return XMD_ENOTLOADED;
    }
    if (mouse)
        last_mpos_error = 0;
    return call_mod(hmod, uint32_t(id), op, src, pp);
}

// A list that cannot be read counts as not containing the name, since an error code differs from
// 1.
bool listed(std::string_view fname)
{
    return read_list([&](const MLE* e) {
        for (int32_t i = 0; i < count; ++i) {
            if (iequal(e[i].fname, fname))
                return 1;
        }
        return 0;
    }) == 1;
}

void copy_text(char (&dst)[XM_NAMELEN], std::string_view src)
{
    // Longer text is cut to XM_NAMELEN - 1 characters, which leaves room for the terminating null.
    const size_t n = std::min(src.size(), XM_NAMELEN - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

int32_t append_use(int32_t index)
{
    Block b;
    int32_t r = b.open(huse, true);
    if (r < 0)
        return r;
    const uint32_t n = b.size();
    if ((r = b.resize(n + 4)) < 0)
        return r;
    b.set_i32(n, index);
    return 0;
}

// Enters a loaded module in the list. When it replaces another, that one leaves first.
int32_t enter(MLE& e, int16_t append, int32_t pos)
{
    // A nonzero append adds the module at the end of hlist; 1 also puts it in the dialog's order,
    // -1 leaves it out there. With 0 the module takes the place of the one at dialog position pos.
    int32_t r = 0;
    if (append) {
        {
            Block b;
            if ((r = b.open(hlist, true)) < 0 || (r = b.resize((count + 1) * sizeof(MLE))) < 0)
                return r;
            std::memcpy(b.p() + count * sizeof(MLE), &e, sizeof e);
        }
        // count still has its old value here, which is the index of the new entry. If huse cannot
        // grow, hlist is cut back to count entries, so both lists stay as they were.
        if (append >= 1 && (r = append_use(count)) < 0) {
            Block b;
            if (b.open(hlist, true) >= 0)
                b.resize(count * sizeof(MLE));
            return r;
        }
        ++count;
        return 0;
    }
    int32_t index = -1;
    // pos is a place in the dialog's order, not an index into hlist, so it is translated first. As
    // the new entry is stored at the same hlist index, huse needs no change.
    if ((r = xmd_useidx(pos, &index)) < 0)
        return r;
    MLE old{};
    if ((r = emm_get(hlist, uint32_t(index) * sizeof(MLE), sizeof(MLE), &old)) < 0)
        return r;
    // EXIT must come before FreeLibrary, because the entry it calls lies in that library. The new
    // module has already had its INIT by now, so both are active for a moment.
    call_mod(old.hmod, old.id, XOP_EXIT, 0, nullptr);
    mbw_delmod(int32_t(old.id));
    FreeLibrary(reinterpret_cast<HMODULE>(old.hmod));
    e.sel = old.sel;
    return emm_put(hlist, uint32_t(index) * sizeof(MLE), sizeof(MLE), &e);
}

// A module name from the setup file's list with its folder: a bare name lies in the module or
// driver path, and every relative path is taken from the setup file's folder (system path 0).
std::string complete_name(const std::string& name)
{
    // With paths[9] set to "MOD", a bare name with the extension of IDS_EXT_VXM becomes the setup
    // folder, then MOD, then the name. Other bare names take paths[14] instead, and a name with a
    // folder of its own skips both.
    const SPB* spb = set_spb();
    auto from_setup = [&](const std::string& p) {
        return vxwin::path_is_absolute(p) ? p : vxwin::path_join(spb->paths[0], p);
    };
    std::string full;
    if (vxwin::path_last_sep(name) != std::string::npos) {
        full = from_setup(name);
    } else {
        const size_t dot = name.find('.');
        const bool ext_module =
            dot != std::string::npos && iequal(name.substr(dot + 1), vxk_rt::kernel_string(IDS_EXT_VXM));
        full = vxwin::path_join(from_setup(spb->paths[ext_module ? kModulePath : kDriverPath]), name);
    }
    if (vxwin::path_last_sep(full) == std::string::npos) {
        // No folder configured at all: the program's own folder, never the current one.
        char kernel[XM_NAMELEN];
        if (fim_velpath(kernel, sizeof kernel) > 0)
            full = vxwin::path_join(kernel, full);
    }
    return full;
}

// The quoted names of the module list, each loaded in turn.
void load_list(const std::string& text)
{
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find('"', pos);
        // If there is no opening quote, close takes over npos as well, so one test ends the loop
        // for both a finished list and an unclosed name.
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos)
            return;
        std::string name = text.substr(open + 1, close - open - 1);
        const std::string written = name;
        pos = close + 1;
        // A name may be written in parentheses. The first and last characters are dropped for
        // loading, while setup_names keeps the text as written so it goes back unchanged.
        if (!name.empty() && name.front() == '(') {
            name.erase(0, 1);
            if (!name.empty())
                name.pop_back();
        }
        if (name.size() >= XM_NAMELEN)
            return;
        // Flags of -1 switch off the kind check in open_library and make load_mod turn append into
        // -1. Modules from the setup file thus enter hlist but not the dialog's order.
        const bool loaded = load_mod(complete_name(name).c_str(), 0, -1, 1, 0) == 1;
        setup_names.push_back({written, std::string(vxwin::path_filename(name)), loaded});
    }
}

// The list the setup file gets: the loaded modules in load order, and each name of the setup's
// own list that did not load, after the name that came before it there and is still loaded (at
// the front when there is none). Only what the user removed from the loaded modules goes.
std::vector<std::string> names_to_write(const MLE* e, int32_t n)
{
    auto loaded_at = [&](const std::string& fname) {
        for (int32_t i = 0; i < n; ++i)
            if (iequal(e[i].fname, fname))
                return i;
        return int32_t(-1);
    };
    // Suppose the setup had A, B, C, B failed, and D was added later. A sits at 0, so B is filed
    // under after[1] and the result is A, B, C, D. If A has since been removed, the anchor is
    // still -1 when B comes up, and B goes to the front.
    std::vector<std::vector<std::string>> after(size_t(n) + 1);  // [0]: at the front
    int32_t anchor = -1;
    for (const SetupName& s : setup_names) {
        const int32_t at = loaded_at(s.fname);
        // A name that failed at start-up but is loaded now is skipped here, since the loaded
        // modules already supply it; otherwise it would be written twice.
        if (s.loaded) {
            if (at >= 0)
                anchor = at;
        } else if (at < 0) {
            after[size_t(anchor + 1)].push_back(s.text);
        }
    }
    std::vector<std::string> out = after[0];
    for (int32_t i = 0; i < n; ++i) {
        out.emplace_back(e[i].fname);
        out.insert(out.end(), after[size_t(i) + 1].begin(), after[size_t(i) + 1].end());
    }
    return out;
}

// The kind from the extension, the check of the kind against the load, and the library.
int32_t open_library(const char* pfname, int16_t type, int32_t* pflags, intptr_t* phdrv)
{
    const int32_t kind = xmd_kind(pfname);
    if (kind < 0)
        return XMD_EEXT;
    // Negative flags accept every known extension. Type 9 demands kind 0, type 14 a common bit:
    // flags 4 accept VIR (4) and VXR (12) but refuse VER (8), and VXM (0) fails for type 14 as it
    // shares no bit.
    if (*pflags >= 0 && ((type == 9 && kind != 0) || (type == 14 && !(*pflags & kind))))
        return XMD_EKIND;
    *pflags = kind;
    HMODULE h = LoadLibraryA(pfname);
    if (!h)
        return load_error(GetLastError());
    *phdrv = reinterpret_cast<intptr_t>(h);
    return 0;
}

}  // namespace

int32_t drv_load(const char* pfname, int16_t type, int32_t* pflags, intptr_t* phdrv)
{
    if (type != 0 && type != 8 && type != 9 && type != 14)
        return XMD_ELOADTYPE;
    char spec[FIM_PATHLEN];
    std::snprintf(spec, sizeof spec, "%s", pfname);
    int fh = -1;
    // Opening the file first lets a missing or unreadable one fail with the file manager's code
    // before any library is loaded. The two fim_ftf calls bracket the load; if the first fails,
    // neither the load nor the second takes place.
    int32_t r = fim_fopen(spec, FIM_READ, &fh);
    if (r < 0)
        return r;
    r = fim_ftf(1, fh, spec, 0);
    fim_fclose(fh);
    if (r < 0)
        return r;
    r = open_library(pfname, type, pflags, phdrv);
    fim_ftf(0, 0, nullptr, 0);
    return r;
}

// Answers 1 when the module is in the list and 0 otherwise. During start-up, when x_iphase is not
// 0, failures show no alert, and names are not checked for being loaded already. A caller that has
// the library open passes hmod, and the load step is skipped.
int16_t load_mod(const char* pfspec, intptr_t hmod, int32_t tflags, int16_t append, int32_t pos)
{
    const bool running = x_iphase() == 0;
    try {
        const std::string spec(pfspec);
        std::string dir(vxwin::path_dirname(spec));
        const std::string fname(vxwin::path_filename(spec));
        if (running && listed(fname)) {
            fom_alert(kAlertLoaded, fname.c_str());
            return 0;
        }
        if (tflags < 0)
            append = -1;
        int32_t r = 0;
        if (!hmod) {
            // drv_load overwrites its flags with the kind of the file, so it gets a copy; tflags
            // is still needed for the alert and the entry.
            int32_t kind = tflags;
            r = drv_load(spec.c_str(), tflags ? 14 : 9, &kind, &hmod);
        }
        if (r < 0) {
            if (!running)
                return 0;
            if (r == XMD_EKIND)
                fom_alert(kAlertUnsuitable, fname.c_str(), operation_name(tflags).c_str());
            else if (r == XMD_ELOADTYPE || r == XMD_EEXT)
                fom_alert(kAlertWrongFormat, fname.c_str(), vxk_rt::kernel_string(IDS_MODULES).c_str());
            else
                fom_stat(r);
            return 0;
        }
        std::string full = spec;
        // The ids are cleared so that a module which sets none does not inherit those of the one
        // loaded before. The two path pointers refer to local strings and are reset right after
        // INIT, before those strings go away.
        xm.mod_id = 0;
        xm.mod_xid = 0;
        xm.ppath = dir.data();
        xm.pfspec = full.data();
        r = call_mod(hmod, 0, XOP_INIT, 0, nullptr);
        xm.ppath = nullptr;
        xm.pfspec = nullptr;
        if (r == XMD_EVERSION && running)
            fom_alert(kAlertVersion, fname.c_str());
        // INIT has failed, so there is no EXIT call, just the release of the library. From this
        // point a failure also frees a handle that the caller passed in.
        if (r < 0) {
            FreeLibrary(reinterpret_cast<HMODULE>(hmod));
            return 0;
        }
        MLE e{};
        e.hmod = hmod;
        e.id = xm.mod_id;
        e.xid = xm.mod_xid;
        e.flags = uint32_t(tflags);
        e.sel = append && running ? 1 : 0;
        copy_text(e.path, dir);
        copy_text(e.fname, fname);
        // A module has to give its name, with answer 0, before it is listed. After a successful
        // INIT each failure path calls EXIT and then frees the library, in that order.
        if (call_mod(hmod, e.id, XOP_NAME, 0, e.name) != 0) {
            call_mod(hmod, e.id, XOP_EXIT, 0, nullptr);
            FreeLibrary(reinterpret_cast<HMODULE>(hmod));
            return 0;
        }
        e.name[XM_NAMELEN - 1] = '\0';
        if ((r = enter(e, append, pos)) < 0) {
            if (running)
                fom_stat(r);
            call_mod(hmod, e.id, XOP_EXIT, 0, nullptr);
            FreeLibrary(reinterpret_cast<HMODULE>(hmod));
            return 0;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        if (running)
            fom_stat(XMD_ENOMEM);
        return 0;
    }
}

int32_t xmd_kind(const char* pfname)
{
    const std::string_view name(pfname);
    const size_t dot = name.rfind('.');
    const size_t sep = vxwin::path_last_sep(name);
    // A dot counts only after the last separator. For "V.2\FILE" the last dot belongs to the
    // folder, so the file has no extension and the answer is XMD_EEXT.
    if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) {
        for (const Kind& k : kinds) {
            if (iequal(name.substr(dot + 1), k.ext))
                return k.kind;
        }
    }
    return XMD_EEXT;
}

void xmd_lists(int32_t* phlist, int32_t* phuse, int32_t** ppcount)
{
    *phlist = hlist;
    *phuse = huse;
    *ppcount = &count;
}

int32_t xmd_usecount()
{
    uint32_t size = 0;
    return huse && emm_size(huse, &size) >= 0 ? int32_t(size / 4) : 0;
}

// Both the position and the index stored there are checked, so on success the caller can use the
// index in hlist without a further test.
int32_t xmd_useidx(int32_t pos, int32_t* pidx)
{
    if (pos < 0 || pos >= xmd_usecount())
        return -20;
    int32_t r = emm_get(huse, uint32_t(pos) * 4, 4, pidx);
    if (r >= 0 && (*pidx < 0 || *pidx >= count))
        return -20;
    return r;
}

int32_t xmd_event(int32_t id, EVD* evd) { return by_id(id, XOP_EVENT, 0, evd); }
int32_t xmd_xfunc(int32_t id, int16_t fnc, void* par) { return by_id(id, XOP_XFUNC, fnc, par); }
int32_t xmd_xmd(int32_t id, int16_t fnc, XMDPB* par) { return by_id(id, XOP_XMD, fnc, par); }
int32_t xmd_mexec(int32_t id, int16_t source) { return by_id(id, XOP_EXEC, source, nullptr); }
int32_t xmd_name(int32_t id, int16_t resvd1, char* pname, char*) { return by_id(id, XOP_NAME, resvd1, pname); }

int32_t xmd_call(intptr_t hmod, uint32_t, int16_t fnc, int16_t src, void* pp)
{
    return call_mod(hmod, 0, fnc, src, pp);
}

int32_t xmd_reloc(intptr_t hmod) { return call_mod(hmod, 0, XOP_RELOC, 0, nullptr); }

// Start with *pindex at -1 and pass the result back in to go on. With modules 0 and 2 sharing the
// extended id out of three, the calls leave 0, then 2, then 3 (the count) with answer 0. A null
// pindex searches from the start.
int32_t evn_mfind(uint32_t xid, int32_t* pindex)
{
    int32_t found = 0;
    int32_t at = 0;
    read_list([&](const MLE* e) {
        at = count;
        for (int32_t i = pindex ? std::max(*pindex + 1, 0) : 0; i < count && !found; ++i) {
            if (e[i].xid == xid) {
                found = int32_t(e[i].id);
                at = i;
            }
        }
        return 0;
    });
    if (pindex)
        *pindex = at;
    return found;
}

int32_t xmd_init()
{
    xm = XM_EDIS{};
    xm.cvnum = XM_CVNUM;
    xm.dvnum = XM_DVNUM;
    xm.vxflag = 1;
    count = 0;
    hlist = huse = 0;
    last_mpos_error = 0;
    setup_names.clear();
    bool memory_error = false;
    if (emm_alloc(0, kGroup, &hlist, nullptr) < 0 || emm_alloc(0, kGroup, &huse, nullptr) < 0)
        return XMD_ENOMEM;
    if (htext) {
        try {
            uint32_t size = 0;
            std::string text;
            if (emm_size(htext, &size) >= 0) {
                text.resize(size);
                emm_get(htext, 0, size, text.data());
            }
            // The text is copied and its block released before any module loads, so the list is
            // used once even if loading runs out of memory.
            emm_rel(htext);
            htext = 0;
            load_list(text);
        } catch (const std::bad_alloc&) {
            memory_error = true;
        }
    }
    return memory_error ? XMD_ENOMEM : 0;
}

// The last module leaves first, so the indexes of the remaining ones stay valid. Its entry is
// taken out of both lists before EXIT, which means a call by its id during EXIT no longer reaches
// it.
void xmd_exit()
{
    while (count > 0) {
        MLE e{};
        int32_t r = emm_get(hlist, (count - 1) * sizeof(MLE), sizeof(MLE), &e);
        if (r >= 0) {
            Block b;
            if ((r = b.open(hlist, true)) >= 0)
                r = b.resize((count - 1) * sizeof(MLE));
        }
        if (r < 0) {
            fom_stat(r);
            return;
        }
        --count;
        // The module dialog's order no longer names it.
        Block use;
        if (use.open(huse, true) >= 0) {
            // Scanning from the end lets an entry be removed on the way: what moves down has been
            // checked already.
            for (uint32_t off = use.size(); off >= 4; off -= 4) {
                if (use.i32(off - 4) == count)
                    use.remove(off - 4, 4);
            }
        }
        use.close();
        call_mod(e.hmod, e.id, XOP_EXIT, 0, nullptr);
    }
}

// With lsflg set, inserts the list at *soff; otherwise stores the text from *soff up to the
// closing bracket for xmd_init. Either way *soff moves past the list. An empty list is written as
// "[]", two bytes.
int32_t xmd_setup(int16_t lsflg, int32_t hset, uint32_t* soff)
{
    try {
        if (lsflg) {
            std::vector<std::string> names;
            int32_t r = read_list([&](const MLE* e) {
                names = names_to_write(e, count);
                return 0;
            });
            if (r < 0 && r != XMD_ENOTLOADED)  // no list yet: an empty one
                return r;
            std::string text = "[";
            for (size_t i = 0; i < names.size(); ++i)
                text += (i ? "\r\n" + std::string(kIndent, ' ') : std::string()) + '"' + names[i] + '"';
            text += ']';
            // Without an address the block is not left locked for writing.
            if ((r = emm_ins(hset, *soff, uint32_t(text.size()), nullptr)) < 0 ||
                (r = emm_put(hset, *soff, uint32_t(text.size()), text.data())) < 0)
                return r;
            *soff += uint32_t(text.size());
            return 0;
        }
        Block b;
        int32_t r = b.open(hset, false);
        if (r < 0)
            return r;
        if (*soff >= b.size())
            return 0;
        const char* start = reinterpret_cast<const char*>(b.p()) + *soff;
        // Without a closing bracket the call succeeds but changes neither *soff nor the stored
        // text.
        const void* end = std::memchr(start, ']', b.size() - *soff);
        if (!end)
            return 0;
        const uint32_t n = uint32_t(static_cast<const char*>(end) - start) + 1;
        int32_t h = 0;
        if ((r = emm_alloc(n, kGroup, &h, nullptr)) < 0 || (r = emm_put(h, 0, n, start)) < 0) {
            if (h)
                emm_rel(h);
            return r;
        }
        // An earlier text is released only once the new block is filled, so a failure above keeps
        // the old one.
        if (htext)
            emm_rel(htext);
        htext = h;
        *soff += n;
        return 0;
    } catch (const std::bad_alloc&) {
        return XMD_ENOMEM;
    }
}

int32_t xmd_hfile(HMENU hmenu)
{
    constexpr UINT kFirstItem = 100;  // the Help menu's module items: 100 + list index
    constexpr int kLastItem = 149;
    return read_list([&](const MLE* e) {
        // The item number follows the list index even where a module is skipped: the module at
        // index 3 gets 103 whether or not those before it have an item. Indexes above 49 get none.
        for (int32_t i = 0; i < count && int(kFirstItem) + i <= kLastItem; ++i) {
            char file[11];
            // String 2 of the module's resources serves as a test: without it the module gets no
            // Help item. The text itself is not used; the item shows the module's name.
            if (e[i].hmod && LoadStringA(reinterpret_cast<HINSTANCE>(e[i].hmod), 2, file, sizeof file) > 0)
                AppendMenuA(hmenu, MF_STRING, kFirstItem + UINT(i), e[i].name);
        }
        return 0;
    });
}

// An index outside the list is not an error: the answer is 0 with *phmod 0, so callers must test
// the handle too.
int32_t xmd_hmod(int32_t idx, intptr_t* phmod)
{
    *phmod = 0;
    if (idx < 0 || idx >= count)
        return 0;
    MLE e{};
    int32_t r = emm_get(hlist, uint32_t(idx) * sizeof(MLE), sizeof(MLE), &e);
    if (r >= 0)
        *phmod = e.hmod;
    return r < 0 ? r : 0;
}

int32_t xmd_icon(const void* psrc, uint32_t width, uint32_t height, int32_t* phbmh)
{
    constexpr uint32_t kHead = 16;  // the raster part's record before its bits
    *phbmh = 0;
    // One bit per pixel: 32 by 32 gives 4 * 32 = 128 bytes, and the block becomes 144 with its
    // head. The product is taken in 64 bits so that large sizes reach the limit check instead of
    // wrapping.
    const uint64_t bytes = uint64_t(width / 8) * height;
    if (bytes > 0x7FFFFFFF - kHead)
        return -20;
    int32_t hbmh = 0;
    int32_t hbmp = 0;
    int32_t r = dsm_ocreate(RK_BMH, 0, &hbmh);
    if (r >= 0)
        r = dsm_ocreate(RK_BMP, 0, &hbmp);
    void* p = nullptr;
    if (r >= 0)
        r = emm_resz(hbmp, kHead + uint32_t(bytes), &p);
    if (r >= 0 && bytes)
        r = emm_put(hbmp, kHead, uint32_t(bytes), psrc);
    if (r >= 0)
        r = pic_set(hbmh, hbmp, width, height);
    if (r < 0) {
        bool clean = true;
        // The raster part is deleted only if emm_size still finds it. If a deletion fails,
        // EMM_ECLEANUP replaces the first error, telling the caller that something was left
        // behind.
        if (hbmp && emm_size(hbmp, nullptr) >= 0 && dsm_odelete(hbmp) < 0)
            clean = false;
        if (hbmh && dsm_odelete(hbmh) < 0)
            clean = false;
        return clean ? r : EMM_ECLEANUP;
    }
    *phbmh = hbmh;
    return 0;
}
