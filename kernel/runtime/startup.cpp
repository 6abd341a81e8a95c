// Kernel start-up and shut-down: the library's attach with the custom-control library and the
// kernel's window classes, the choice of the setup file, and the table of start-up phases, each
// started with 1 in order and stopped with 0 in reverse.

#include "vxk/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "output/charout.h"
#include "runtime/managers.h"
#include "runtime/startup_seam.h"
#include "vxk/bubble.h"
#include "vxk/curve.h"
#include "vxk/date.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/hyphedit.h"
#include "vxk/kcontrols.h"
#include "vxk/keybind.h"
#include "vxk/keycode.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/modexec.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/recent.h"
#include "vxk/regset.h"
#include "vxk/screen.h"
#include "vxk/setup.h"
#include "vxk/sheet.h"
#include "vxk/spelling.h"
#include "vxk/status.h"
#include "vxk/ttf.h"
#include "vxk/undo.h"
#include "vxk/window.h"
#include "vxwin/files.h"
#include "vxwin/path.h"
#include "vxwin/strings.h"
#include "vxwin/window.h"

void* G_pscrmem = nullptr;
uint32_t G_sscrmem = 0;

namespace {

constexpr uint32_t kMinScratch = 65536;
constexpr uint16_t kGroup = 0;
constexpr int16_t kFormBusyFiles = 7;
constexpr int16_t kFormArrow = 0;
constexpr int16_t kCrossUp = 32;
constexpr int16_t kCrossDown = 33;

int16_t g_iphase = 0;
int16_t g_argc = 0;
char** g_argv = nullptr;
int g_setidx = -1;
int32_t g_hcmd = 0;
char g_startdir[FIM_PATHLEN] = "";  // current when the kernel started, before the setup's folder
int g_level = 0;
VEL_DATE g_sdate{};
VEL_TIME g_stime{};
int16_t g_ftf = 1;  // what the file-information bracket passes next
HMODULE g_zqcc = nullptr;
vxk_seam::PhaseHook g_hook = nullptr;

// ---- the phases: 1 success, 0 failure ----

int16_t ie_screen(int16_t flag)
{
    if (const NVSD_ENTRY* d = ras_nvsd()) {
        if (flag && d->init)
            d->init();
        else if (!flag && d->exit)
            d->exit();
    }
    return 1;
}

int16_t ie_sysgraf(int16_t flag)
{
    if (!flag) {
        usi_sgexit();
        return 1;
    }
    if (usi_sginit() < 0)
        return 0;
    pgo_chinit();
    return 1;
}

int16_t ie_rsc(int16_t flag)
{
    if (flag) {
        usi_mset(kFormBusyFiles);
        usi_mset(kFormArrow);
    }
    return 1;
}

int16_t ie_emm(int16_t flag)
{
    if (!flag) {
        usi_mhide();
        usi_mshow(1);
        emm_exit();
        std::free(G_pscrmem);
        G_pscrmem = nullptr;
        G_sscrmem = 0;
        return 1;
    }
    set_c_init();
    const MMPB* mm = set_mmpb();
    uint32_t size = kMinScratch;
    if (mm->vbufsize > 0 && (uint32_t(mm->vbufsize) & ~1u) > size)
        size = uint32_t(mm->vbufsize) & ~1u;
    if (emm_init(size, uint32_t(mm->ram_for_tos) & ~3u, uint32_t(mm->fast_ram_for_tos) & ~3u, &G_pscrmem) < 0)
        return 0;
    G_sscrmem = size;
    return 1;
}

int16_t ie_wiman(int16_t flag)
{
    if (!flag) {
        wim_exit();
        return 1;
    }
    wim_init();
    return dem_init() < 0 || pgm_init() < 0 ? 0 : 1;
}

// The screen's tone table, on 8-bit palette screens only.
int16_t ie_color(int16_t flag)
{
    ORD* ord = flag ? ord_std() : nullptr;
    if (!ord || ord->esize != 1)
        return 1;
    usi_mhide();
    int32_t h = 0;
    uint8_t* t = nullptr;
    int32_t r = emm_alloc(256, kGroup, &h, reinterpret_cast<void**>(&t));
    if (r >= 0) {
        const NVSD_ENTRY* d = ras_nvsd();
        if (d && d->active && d->active() && d->gettlt)
            d->gettlt(t);
        if ((ord->flags & ORD_PALETTE) != ORD_PALETTE) {
            const uint8_t old0 = t[0];
            t[0] = t[1];
            t[1] = t[255];
            t[255] = old0;
        }
        emm_ewrite(h);
    }
    usi_mshow(1);
    if (r < 0)
        return 0;
    ord->htlt = h;
    return 1;
}

// The command line without the setup file's argument, as zero-terminated strings in a block.
int16_t ie_cmd(int16_t flag)
{
    if (!flag)
        return 1;
    std::string text;
    for (int i = 0; i < g_argc; ++i) {
        if (i == g_setidx || !g_argv || !g_argv[i])
            continue;
        text.append(g_argv[i]).push_back('\0');
    }
    int32_t h = 0;
    if (emm_alloc(uint32_t(text.size()), kGroup, &h, nullptr) < 0)
        return 0;
    if (!text.empty() && emm_put(h, 0, uint32_t(text.size()), text.data()) < 0) {
        emm_rel(h);
        return 0;
    }
    g_hcmd = h;
    return 1;
}

int16_t ie_font(int16_t flag) { return flag && fnt_init() < 0 ? 0 : 1; }

// Opens and closes the file-information bracket by turns, whatever the flag: started, phase 9 opens
// it and phase 16 closes it; stopped, phase 16 opens it again and phase 9 closes it, so that the
// box also stays up while the stopping phases write files.
int16_t ie_ftf(int16_t)
{
    fim_ftf(g_ftf, 0, nullptr, 0);
    g_ftf = int16_t(!g_ftf);
    return 1;
}

int16_t ie_setup(int16_t flag) { return flag && set_c_load() == EMM_ENOMEM ? 0 : 1; }

int16_t ie_nkcc_flags(int16_t flag)
{
    if (flag) {
        const MMPB* mm = set_mmpb();
        nkc_set(mm->nkcc_dkflag ? mm->nkcc_flags : mm->nkcc_flags & 0xFFFF);
    }
    return 1;
}

int16_t ie_evdis(int16_t flag) { return flag && evn_init() != 0 ? 0 : 1; }

int16_t ie_module(int16_t flag) { return flag && mod_c_init() != 0 ? 0 : 1; }

// The program's dictionaries from the dictionary folder: the spelling dictionary, and the
// hyphenation dictionary only beside a pattern table (an empty one on the table's alphabet when
// its file cannot be loaded). What cannot be loaded stays 0; start-up goes on without it.
int16_t ie_hyph(int16_t flag)
{
    if (!flag)
        return 1;
    MMPB* mm = set_mmpb();
    const char* dir = set_spb()->paths[FT_DICTIONARY];
    char path[FIM_PATHLEN];
    mm->hsdic = 0;
    mm->hhpat = 0;
    mm->hhdic = 0;
    if (mm->vwb_spell[0] && fim_fsmake(path, dir, mm->vwb_spell) == 0)
        sph_dload(path, &mm->hsdic);
    if (!mm->vhp_fname[0] || fim_fsmake(path, dir, mm->vhp_fname) < 0 || sph_pload(path, &mm->hhpat) < 0)
        return 1;
    if (!mm->vwb_fname[0] || fim_fsmake(path, dir, mm->vwb_fname) < 0 || sph_dload(path, &mm->hhdic) < 0)
        sph_dcreate(&mm->hhdic, mm->hhpat, 0);
    return 1;
}

int16_t ie_xmod(int16_t flag)
{
    if (!flag) {
        xmd_exit();
        // The printer layer holds no driver to release; the handle is forgotten all the same.
        set_pmpb()->hdrv = 0;
        return 1;
    }
    if (xmd_init() < 0 || ras_update() < 0)
        return 0;
    mnb_clean();
    return 1;
}

int16_t ie_rfl(int16_t flag)
{
    if (!flag) {
        rfl_ie(0);
        return 1;
    }
    return rfl_ie(1) < 0 ? 0 : 1;
}

int16_t ie_undo(int16_t flag)
{
    if (!flag) {
        undo_ie(0);
        return 1;
    }
    return undo_ie(1) < 0 ? 0 : 1;
}

int16_t ie_env(int16_t flag) { return flag && pgm_env(-1, 0) < 0 ? 0 : 1; }

int16_t ie_cross(int16_t flag)
{
    if (flag && (set_mmpb()->visible & MMPB_VIS_HAIRCROSS))
        usi_mset(kCrossUp);
    return 1;
}

int16_t ie_prnres(int16_t)
{
    doc_res();
    return 1;
}

struct Phase {
    const char* name;
    int16_t (*fn)(int16_t flag);
};

constexpr Phase kPhases[] = {
    {"ie_screen", ie_screen}, {"ie_sysgraf", ie_sysgraf}, {"ie_rsc", ie_rsc},
    {"ie_emm", ie_emm},       {"ie_wiman", ie_wiman},     {"ie_color", ie_color},
    {"ie_cmd", ie_cmd},       {"ie_font", ie_font},       {"ie_ftf", ie_ftf},
    {"ie_setup", ie_setup},   {"ie_nkcc_flags", ie_nkcc_flags}, {"ie_evdis", ie_evdis},
    {"ie_module", ie_module}, {"ie_hyph", ie_hyph},       {"ie_xmod", ie_xmod},
    {"ie_ftf", ie_ftf},       {"ie_rfl", ie_rfl},         {"ie_undo", ie_undo},
    {"ie_env", ie_env},       {"ie_cross", ie_cross},     {"ie_prnres", ie_prnres},
};
constexpr int kNumPhases = int(std::size(kPhases));

int16_t call_phase(int i, int16_t flag)
{
    if (g_hook && !g_hook(i + 1, kPhases[i].name, flag) && flag)
        return 0;
    return kPhases[i].fn(flag);
}

void stop_phases()
{
    while (g_level > 0) {
        --g_level;
        call_phase(g_level, 0);
    }
}

bool start_phases()
{
    while (g_level < kNumPhases) {
        if (!call_phase(g_level, 1)) {
            stop_phases();
            return false;
        }
        ++g_level;
    }
    return true;
}

bool has_extension(const char* name, const char* ext)
{
    const char* dot = std::strchr(name, '.');
    return dot && lstrcmpiA(dot + 1, ext) == 0;
}

// The setup file: its folder into system path 0 and its name into MMPB.set_fname.
void choose_setup()
{
    SPB* spb = set_spb();
    MMPB* mm = set_mmpb();
    char dir[FIM_PATHLEN] = {}, name[FIM_PATHLEN] = {};
    for (const char* ext : {"VSF", "SET"}) {
        for (int i = 1; i < g_argc && g_setidx < 0; ++i) {
            if (!g_argv[i])
                continue;
            fim_fssplit(g_argv[i], dir, name, sizeof dir, sizeof name);
            if (has_extension(name, ext))
                g_setidx = i;
        }
        if (g_setidx >= 0)
            break;
    }
    if (g_setidx >= 0) {
        // No folder, or one that does not start from a root, is taken from the folder the program
        // was started in, and kept whole: the setup's folder becomes current next.
        if (!vxwin::path_is_absolute(dir)) {
            const std::string full = dir[0] ? vxwin::path_join(g_startdir, dir) : std::string(g_startdir);
            if (full.size() < sizeof dir)
                std::memcpy(dir, full.c_str(), full.size() + 1);
        }
    } else {
        std::strcpy(name, "VELMORA.VSF");
        fim_velpath(dir, sizeof dir);
    }
    std::memcpy(spb->paths[0], dir, sizeof spb->paths[0]);
    std::memcpy(mm->set_fname, name, sizeof mm->set_fname);
}

// The kernel's window classes, in the order the library registers them.
BOOL register_classes(HINSTANCE h)
{
    using Registrar = BOOL (*)(HINSTANCE);
    static const Registrar kRegistrars[] = {
        registerMenuBox,
        [](HINSTANCE i) -> BOOL { return RegisterButton(i) != 0; },
        [](HINSTANCE i) -> BOOL { return RegisterVxColor(i) != 0; },
        [](HINSTANCE i) -> BOOL { return RegisterVXText(i) != 0; },
        registerStatus,
        registerHyphEdit,
        registerBitmap,
        register_bobblehlp,
        register_sheet,
        register_graydlg,
        register_curved,
        me_register,
    };
    for (Registrar r : kRegistrars) {
        if (!r(h))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

namespace vxk_seam {

void set_phase_hook(PhaseHook hook) { g_hook = hook; }

}  // namespace vxk_seam

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_zqcc = LoadLibraryA("ZQCC.DLL");
        if (!g_zqcc) {
            MessageBoxA(nullptr, "Cannot load custom control library (ZQCC.DLL)", "Velmora", MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (!register_classes(instance)) {
            FreeLibrary(g_zqcc);
            g_zqcc = nullptr;
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH && g_zqcc) {
        FreeLibrary(g_zqcc);
        g_zqcc = nullptr;
    }
    return TRUE;
}

int16_t x_init_vel(int16_t mode, int16_t argc, char** argv)
{
    if (!mode) {
        g_iphase = -1;
        usi_mset(kCrossDown);
        stop_phases();
        ttf_close();
        return 1;
    }
    g_argc = argv ? argc : 0;
    g_argv = argv;
    g_setidx = -1;
    if (!GetCurrentDirectoryA(sizeof g_startdir, g_startdir))
        g_startdir[0] = '\0';
    choose_setup();
    SetCurrentDirectoryA(set_spb()->paths[0]);
    ttf_init(set_spb()->paths[0]);
    g_iphase = 1;
    dat_stime(&g_stime);
    dat_sdate(&g_sdate);
    save_regname(set_mmpb()->set_fname);
    if (!start_phases())
        return 0;
    // The program runs once its phases have: a document of the command line that fails to open
    // is reported as the Open command reports it, not answered silently as start-up alerts are.
    g_iphase = 0;
    set_c_report();
    dem_autodoc();
    evn_evdis();
    return 1;
}

int16_t x_iphase() { return g_iphase; }

int32_t x_cmdline(int32_t* phandle)
{
    if (phandle)
        *phandle = g_hcmd;
    return 0;
}

VEL_TIME* dat_start() { return &g_stime; }

const char* startup_folder() { return g_startdir; }
