// Registry settings: the window layout of the application window's fixed children and the
// machine settings, one subkey of the kernel key per setup file.

#include "vxk/regset.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "vxk/bubble.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxwin/dialogs.h"
#include "vxwin/errors.h"
#include "vxwin/registry.h"
#include "vxwin/strings.h"
#include "vxwin/window.h"

namespace {

constexpr char kKernelKey[] = "SOFTWARE\\NRV\\Velmora\\kernel";
constexpr char kPrinterKey[] = "Printer";
constexpr DWORD kNameRoom = 260;
constexpr uint32_t kForcePostScript = 0x2;
constexpr uint32_t kForceWindowsDriver = 0x1;
constexpr uint32_t kPrnInfoVersion = 256;
constexpr int kBarHeight = 34;

// The key being worked on: one buffer that each function fills before it opens a key.
char g_keyname[kNameRoom];

// The separator position of the layout read last, for the application window's word 0.
uint32_t g_separator = 116;

// Closes a key when it goes out of scope.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (h_)
            RegCloseKey(h_);
    }
    HKEY* out() { return &h_; }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

// Everything a setup's subkey holds apart from the printer values.
struct Layout {
    CLR mod{2, 2, 238, 0};
    CLR tool{245, 2, 0, 0};
    CLR exec{2, 348, 110, 18};
    uint32_t separator = 116;
    uint32_t popup = 1;
};

// A value missing from the key takes its default; a value of another type or size, or one that
// cannot be read, leaves the destination as it was.
void read_dword(HKEY key, const char* name, uint32_t* dst, uint32_t def)
{
    DWORD v = 0, type = 0, size = sizeof v;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    if (r == ERROR_FILE_NOT_FOUND)
        *dst = def;
    else if (r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof v)
        *dst = v;
}

void read_int(HKEY key, const char* name, int32_t* dst, uint32_t def)
{
    uint32_t v = uint32_t(*dst);
    read_dword(key, name, &v, def);
    *dst = int32_t(v);
}

void reset_colours(MMPB* mm)
{
    for (int i = 0; i < 5; ++i) {
        const uint8_t c = i % 2 == 0 ? 0x80 : 0;
        mm->uifclrs[i] = RDEF{0, 0, c, c, c};
    }
}

// The values of a setup's subkey into the layout and the program-wide places.
void read_values(HKEY key, Layout* l, MMPB* mm)
{
    read_int(key, "xModPos", &l->mod.x, 2);
    read_int(key, "yModPos", &l->mod.y, 2);
    read_dword(key, "widthMod", &l->mod.w, 238);
    read_int(key, "xToolPos", &l->tool.x, 245);
    read_int(key, "yToolPos", &l->tool.y, 2);
    read_int(key, "xExecPos", &l->exec.x, 2);
    read_int(key, "yExecPos", &l->exec.y, 348);
    read_dword(key, "widthExec", &l->exec.w, 110);
    read_dword(key, "heightExec", &l->exec.h, 18);
    read_dword(key, "Separator", &l->separator, 116);
    read_dword(key, "CacheLimit", &dwCacheLimit, 0x400000);
    read_dword(key, "PopupHelp", &l->popup, 1);
    read_dword(key, "RastFlags", &mm->rge_flg, 1);
    read_dword(key, "DragDrop", &mm->txtdrag, 0);
    RDEF colours[5];
    DWORD type = 0, size = sizeof colours;
    if (RegQueryValueExA(key, "Userinterface Colors", nullptr, &type, reinterpret_cast<BYTE*>(colours), &size) ==
            ERROR_SUCCESS &&
        size == sizeof colours)
        std::memcpy(mm->uifclrs, colours, sizeof colours);
    g_separator = l->separator;
}

// "setupName" of the kernel key into g_keyname (empty when it cannot be read).
void read_setup_name(HKEY kernel)
{
    DWORD type = 0, size = sizeof g_keyname - 1;
    std::memset(g_keyname, 0, sizeof g_keyname);
    if (RegQueryValueExA(kernel, "setupName", nullptr, &type, reinterpret_cast<BYTE*>(g_keyname), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        g_keyname[0] = '\0';
}

// The kernel key, "\" and a subkey name into g_keyname; false when it does not fit.
bool subkey_path(const char* name)
{
    const int n = std::snprintf(g_keyname, sizeof g_keyname, "%s\\%s", kKernelKey, name);
    return n >= 0 && size_t(n) < sizeof g_keyname;
}

// The subkey of the setup recorded as the last one, which must exist.
LONG open_recorded_setup(REGSAM access, Key* setup)
{
    std::snprintf(g_keyname, sizeof g_keyname, "%s", kKernelKey);
    Key kernel;
    const LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, g_keyname, 0, KEY_QUERY_VALUE, kernel.out());
    if (r != ERROR_SUCCESS)
        return r;
    read_setup_name(kernel.get());
    return RegOpenKeyExA(kernel.get(), g_keyname, 0, access, setup->out());
}

// The layout of the setup recorded as the last one.
LONG read_recorded_layout(Layout* l)
{
    Key setup;
    if (const LONG r = open_recorded_setup(KEY_ALL_ACCESS, &setup); r != ERROR_SUCCESS)
        return r;
    read_values(setup.get(), l, set_mmpb());
    return ERROR_SUCCESS;
}

void apply_layout(const Layout& l)
{
    HWND app = wind_getapp();
    if (!app)
        return;
    const int h = GetSystemMetrics(SM_CXSIZE) / 2;
    if (HWND bar = GetDlgItem(app, APP_MODULEBAR))
        MoveWindow(bar, l.mod.x, l.mod.y, int(l.mod.w) + h, kBarHeight, TRUE);
    if (HWND tool = GetDlgItem(app, APP_TOOLBAR)) {
        RECT r{};
        GetWindowRect(tool, &r);
        MoveWindow(tool, l.tool.x, l.tool.y, r.right - r.left + h, kBarHeight, TRUE);
    }
    if (HWND exec = GetDlgItem(app, APP_MODEXEC))
        MoveWindow(exec, l.exec.x, l.exec.y, int(l.exec.w), int(l.exec.h), TRUE);
    SetWindowWord(app, 0, WORD(l.separator));
}

// A child's window rectangle in client coordinates of the application window.
RECT child_rect(HWND app, int id)
{
    RECT r{};
    if (HWND h = GetDlgItem(app, id)) {
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, app, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

LONG set_dword(HKEY key, const char* name, uint32_t v)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

LONG set_string(HKEY key, const char* name, const char* s)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s), DWORD(std::strlen(s) + 1));
}

// "Yes" in a value of the printer subkey (without regard to case, at most 32 bytes).
bool reads_yes(HKEY key, const char* name)
{
    char text[33] = {};
    DWORD type = 0, size = sizeof text - 1;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
           lstrcmpiA(text, "Yes") == 0;
}

}  // namespace

int32_t load_reg(uint32_t* pflag, CLR* modsize, CLR* toolsize, CLR* execsize)
{
    MMPB* mm = set_mmpb();
    reset_colours(mm);
    std::snprintf(g_keyname, sizeof g_keyname, "%s", kKernelKey);
    Key kernel;
    LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, g_keyname, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY,
                             nullptr, kernel.out(), nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    read_setup_name(kernel.get());
    Key setup;
    if ((r = RegCreateKeyExA(kernel.get(), g_keyname, 0, nullptr, 0, KEY_QUERY_VALUE, nullptr, setup.out(),
                             nullptr)) != ERROR_SUCCESS)
        return r;
    Layout l;
    l.mod = *modsize;
    l.tool = *toolsize;
    l.exec = *execsize;
    l.popup = *pflag;
    read_values(setup.get(), &l, mm);
    modsize->x = l.mod.x;
    modsize->y = l.mod.y;
    modsize->w = l.mod.w;
    toolsize->x = l.tool.x;
    toolsize->y = l.tool.y;
    *execsize = l.exec;
    *pflag = l.popup;
    return ERROR_SUCCESS;
}

int32_t save_regname(const char* name)
{
    std::snprintf(g_keyname, sizeof g_keyname, "%s", kKernelKey);
    {
        Key kernel;
        LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, g_keyname, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 kernel.out(), nullptr);
        if (r != ERROR_SUCCESS)
            return r;
        char value[kNameRoom];
        std::snprintf(value, sizeof value, "%s", name ? name : "");
        if ((r = set_string(kernel.get(), "setupName", value)) != ERROR_SUCCESS)
            return r;
        RegFlushKey(kernel.get());
    }
    Layout l;
    if (const LONG r = read_recorded_layout(&l); r != ERROR_SUCCESS)
        return r;
    apply_layout(l);
    return ERROR_SUCCESS;
}

int32_t save_reg(const char* name)
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    // First: the printer block may be read from the registry through the key name buffer.
    unsigned char prninfo[REG_PRNINFO_SIZE] = {};
    get_printerblock(reinterpret_cast<OUT_PRNINFO*>(prninfo));
    if (!subkey_path(name))
        return ERROR_INVALID_PARAMETER;
    HWND app = wind_getapp();
    const RECT mod = child_rect(app, APP_MODULEBAR);
    const RECT tool = child_rect(app, APP_TOOLBAR);
    const RECT exec = child_rect(app, APP_MODEXEC);
    const uint32_t separator = app ? GetWindowWord(app, 0) : g_separator;

    const MMPB* mm = set_mmpb();
    Key key;
    LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, g_keyname, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                             nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    const struct {
        const char* name;
        uint32_t value;
    } values[] = {{"xModPos", uint32_t(mod.left)},
                  {"yModPos", uint32_t(mod.top)},
                  {"widthMod", uint32_t(mod.right - mod.left)},
                  {"xToolPos", uint32_t(tool.left)},
                  {"yToolPos", uint32_t(tool.top)},
                  {"xExecPos", uint32_t(exec.left)},
                  {"yExecPos", uint32_t(exec.top)},
                  {"widthExec", uint32_t(exec.right - exec.left)},
                  {"heightExec", uint32_t(exec.bottom - exec.top)},
                  {"Separator", separator},
                  {"CacheLimit", dwCacheLimit},
                  {"PopupHelp", tt_is_enabled() ? 1u : 0u},
                  {"RastFlags", mm->rge_flg},
                  {"DragDrop", mm->txtdrag}};
    for (const auto& v : values) {
        if ((r = set_dword(key.get(), v.name, v.value)) != ERROR_SUCCESS)
            return r;
    }
    if ((r = RegSetValueExA(key.get(), "Userinterface Colors", 0, REG_BINARY,
                            reinterpret_cast<const BYTE*>(mm->uifclrs), sizeof mm->uifclrs)) != ERROR_SUCCESS)
        return r;
    // A printer block that cannot be written does not stop the save.
    RegSetValueExA(key.get(), "infPrinter", 0, REG_BINARY, prninfo, sizeof prninfo);
    {
        Key printer;
        if ((r = RegCreateKeyExA(key.get(), kPrinterKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, printer.out(),
                                 nullptr)) != ERROR_SUCCESS)
            return r;
        const uint32_t xflags = set_pmpb()->xflags;
        if ((r = set_string(printer.get(), "ForcePostScript", xflags & kForcePostScript ? "Yes" : "No")) !=
                ERROR_SUCCESS ||
            (r = set_string(printer.get(), "ForceWindowsDriver", xflags & kForceWindowsDriver ? "Yes" : "No")) !=
                ERROR_SUCCESS)
            return r;
    }
    return RegFlushKey(key.get());
}

int32_t reg_getdata(int16_t item, void* pdata)
{
    Key setup;
    LONG r = open_recorded_setup(KEY_QUERY_VALUE, &setup);
    if (r != ERROR_SUCCESS)
        return r;
    if (item != REG_PRINTERINFO || !pdata)
        return ERROR_SUCCESS;
    unsigned char block[REG_PRNINFO_SIZE] = {};
    DWORD type = 0, size = sizeof block;
    if ((r = RegQueryValueExA(setup.get(), "infPrinter", nullptr, &type, block, &size)) != ERROR_SUCCESS)
        return r;
    uint32_t version = 0, cbsize = 0;
    std::memcpy(&version, block, 4);
    std::memcpy(&cbsize, block + 4, 4);
    if (version != kPrnInfoVersion || cbsize != REG_PRNINFO_SIZE || size != REG_PRNINFO_SIZE)
        return -1;
    std::memcpy(pdata, block, sizeof block);
    Key printer;
    if (RegOpenKeyExA(setup.get(), kPrinterKey, 0, KEY_QUERY_VALUE, printer.out()) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    PMPB* pm = set_pmpb();
    if (reads_yes(printer.get(), "ForcePostScript"))
        pm->xflags |= kForcePostScript;
    if (reads_yes(printer.get(), "ForceWindowsDriver"))
        pm->xflags |= kForceWindowsDriver;
    return ERROR_SUCCESS;
}
