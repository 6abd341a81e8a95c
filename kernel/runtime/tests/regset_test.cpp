// Registry settings: the layout and machine settings of one setup file, kept in its own subkey,
// their defaults on a first start, values of the wrong kind left alone, the layout applied to the
// application window's children and saved from them, and the printer information block.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "vxk/bubble.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/regset.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

constexpr char kKernelKey[] = "SOFTWARE\\NRV\\Velmora\\kernel";

std::string subkey(const std::string& setup) { return std::string(kKernelKey) + "\\" + setup; }

// Opens the key without creating it, so the check itself cannot make a missing key appear.
bool key_exists(const std::string& path)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Creates the key when it is missing. For REG_SZ the caller's size must count the terminating
// null, as in 4 for "yes".
void set_value(const std::string& path, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(k);
}

// A missing key and a missing value give different texts, so a failed comparison tells which of
// the two was absent.
std::string get_string(const std::string& path, const char* name)
{
    HKEY k = nullptr;
    char buf[64] = {};
    // One byte of the zeroed buffer is held back, so the result is terminated even if the stored
    // data has no null.
    DWORD size = sizeof buf - 1, type = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<no key>";
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? buf : "<none>";
}

// A frame window with the children the layout moves: module bar 100, toolbar 101, module execution
// window 106, and two extra bytes for the separator position.
class AppWindow {
public:
    AppWindow()
    {
        // A window class can be registered only once under a name in a process, while several
        // tests build this window. The static keeps the result of the first registration for all
        // of them.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.cbWndExtra = 2;
            wc.lpszClassName = "RegsetFrame";
            return RegisterClassA(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        frame = CreateWindowExA(0, "RegsetFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800, nullptr,
                                nullptr, nullptr, nullptr);
        for (int id : {APP_MODULEBAR, APP_TOOLBAR, APP_MODEXEC})
            CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, frame,
                            reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        // From here on save_regname and save_reg find the children through this window, so it is
        // set only after they exist.
        wind_setapp(frame);
    }
    ~AppWindow()
    {
        // The application window is unset before it is destroyed, so the kernel is not left
        // holding a dead handle.
        wind_setapp(nullptr);
        DestroyWindow(frame);
    }
    RECT child(int id) const
    {
        RECT r{};
        GetWindowRect(GetDlgItem(frame, id), &r);
        // GetWindowRect answers in screen coordinates. Mapping both corners into the frame's
        // client area gives the coordinates that MoveWindow takes for a child, so the results
        // compare directly with the layout values.
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND frame;
};

// Records name as the setup of this run and gives it its subkey, as the first start with a new
// setup file does (the frame window reads the layout before the kernel records the name).
void first_start(const char* name)
{
    // The name is recorded even though the call returns an error; load_reg then creates the subkey
    // for that name, and a second save_regname with it succeeds.
    ASSERT_EQ(save_regname(name), 0 + ERROR_FILE_NOT_FOUND);  // no layout to apply yet
    uint32_t popup = 0;
    CLR mod{}, tool{}, exec{};
    ASSERT_EQ(load_reg(&popup, &mod, &tool, &exec), 0);
}

class Regset : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        // RegDeleteKeyA refuses a key that still has subkeys, so the deletion goes from the
        // innermost key outwards.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (subkey("A.VSF") + "\\Printer").c_str());
        for (const char* name : {"A.VSF", "B.VSF"})
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, subkey(name).c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKernelKey);
        // A value unlike the default 0x400000, so a test can tell a loaded setting from an
        // untouched one.
        dwCacheLimit = 12345;
        set_pmpb()->xflags = 0;
    }
    // Half the width of a caption button. The module bar comes out this much wider than its stored
    // width whenever a layout is applied.
    const int c = GetSystemMetrics(SM_CXSIZE) / 2;
};

TEST_F(Regset, AFirstStartCreatesTheKeysAndReadsTheDefaults)
{
    ASSERT_FALSE(key_exists(kKernelKey));
    // Starts at 7 so that the 1 read below must come from load_reg. No setup name has been
    // recorded at this point, yet the defaults are still delivered.
    uint32_t popup = 7;
    CLR mod{}, tool{}, exec{};
    ASSERT_EQ(load_reg(&popup, &mod, &tool, &exec), 0);
    EXPECT_TRUE(key_exists(kKernelKey));
    EXPECT_EQ(popup, 1u);
    EXPECT_EQ((std::array{mod.x, mod.y, int32_t(mod.w)}), (std::array{2, 2, 238}));
    EXPECT_EQ((std::array{tool.x, tool.y}), (std::array{245, 2}));
    EXPECT_EQ((std::array{exec.x, exec.y, int32_t(exec.w), int32_t(exec.h)}), (std::array{2, 348, 110, 18}));
    EXPECT_EQ(dwCacheLimit, 0x400000u);
    EXPECT_EQ(set_mmpb()->rge_flg, 1u);
    EXPECT_EQ(set_mmpb()->txtdrag, 0u);
    // The interface colours have no default: they keep the reset grey, black, grey, black, grey.
    const RDEF* ui = set_mmpb()->uifclrs;
    for (int i = 0; i < 5; ++i) {
        const uint8_t v = i % 2 == 0 ? 0x80 : 0;
        EXPECT_EQ((std::array{ui[i].view, ui[i].spec, ui[i].red, ui[i].green, ui[i].blue}),
                  (std::array<uint8_t, 5>{0, 0, v, v, v}))
            << i;
    }
}

TEST_F(Regset, ValuesOfAnotherKindLeaveTheirSettingAlone)
{
    first_start("A.VSF");
    // The text spells the default number, 4194304, but a string is not converted: the kind of the
    // value decides, not its content.
    set_value(subkey("A.VSF"), "CacheLimit", REG_SZ, "4194304", 8);
    set_value(subkey("A.VSF"), "PopupHelp", REG_BINARY, "\0\0", 2);
    // Set again here because the load inside first_start has already replaced it with the default.
    dwCacheLimit = 12345;
    uint32_t popup = 7;
    CLR mod{}, tool{}, exec{};
    ASSERT_EQ(load_reg(&popup, &mod, &tool, &exec), 0);
    EXPECT_EQ(dwCacheLimit, 12345u);
    EXPECT_EQ(popup, 7u);
}

TEST_F(Regset, EachSetupFileKeepsItsOwnLayout)
{
    AppWindow app;
    first_start("A.VSF");
    EXPECT_EQ(get_string(kKernelKey, "setupName"), "A.VSF");
    // The subkey exists by now, so this call applies the stored layout to the frame's children,
    // here the defaults.
    ASSERT_EQ(save_regname("A.VSF"), 0);
    const RECT exec_default = app.child(APP_MODEXEC);
    EXPECT_EQ((std::array{exec_default.left, exec_default.top, exec_default.right - exec_default.left,
                          exec_default.bottom - exec_default.top}),
              (std::array{2, 348, 110, 18}));
    EXPECT_EQ(app.child(APP_MODULEBAR).right - app.child(APP_MODULEBAR).left, 238 + c);
    EXPECT_EQ(GetWindowWord(app.frame, 0), 116);

    // Each position differs from its default, so a layout that was not restored would show in the
    // checks at the end.
    MoveWindow(GetDlgItem(app.frame, APP_MODULEBAR), 30, 40, 300, 34, TRUE);
    MoveWindow(GetDlgItem(app.frame, APP_TOOLBAR), 400, 5, 200, 34, TRUE);
    MoveWindow(GetDlgItem(app.frame, APP_MODEXEC), 50, 500, 120, 40, TRUE);
    SetWindowWord(app.frame, 0, 150);
    ASSERT_EQ(save_reg("A.VSF"), 0);

    // B starts from the defaults and not from the layout on screen, so the moved children must go
    // back to their default places.
    first_start("B.VSF");
    ASSERT_EQ(save_regname("B.VSF"), 0);
    EXPECT_EQ(app.child(APP_MODULEBAR).left, 2);
    EXPECT_EQ(app.child(APP_MODEXEC).top, 348);
    EXPECT_EQ(GetWindowWord(app.frame, 0), 116);
    EXPECT_TRUE(key_exists(subkey("B.VSF")));

    // Going back to A brings its saved layout into the window. The module bar was saved 300 wide
    // and is applied as 300 + c, just as the default 238 became 238 + c.
    ASSERT_EQ(save_regname("A.VSF"), 0);
    const RECT mod = app.child(APP_MODULEBAR), tool = app.child(APP_TOOLBAR), exec = app.child(APP_MODEXEC);
    EXPECT_EQ((std::array{mod.left, mod.top, mod.right - mod.left, mod.bottom - mod.top}),
              (std::array{30, 40, 300 + c, 34}));
    EXPECT_EQ((std::array{tool.left, tool.top}), (std::array{400, 5}));
    EXPECT_EQ((std::array{exec.left, exec.top, exec.right - exec.left, exec.bottom - exec.top}),
              (std::array{50, 500, 120, 40}));
    EXPECT_EQ(GetWindowWord(app.frame, 0), 150);
    EXPECT_TRUE(key_exists(subkey("B.VSF")));
}

TEST_F(Regset, SavingWritesTheSettingsAndThePrinterSwitches)
{
    AppWindow app;
    first_start("A.VSF");
    dwCacheLimit = 0x800000;
    set_mmpb()->rge_flg = 3;
    set_mmpb()->txtdrag = 1;
    set_mmpb()->uifclrs[1] = RDEF{1, 0, 10, 20, 30};
    // Bit 0x2 stands for ForcePostScript and bit 0x1 for ForceWindowsDriver. The clear bit is
    // written too, as "No", rather than left out.
    set_pmpb()->xflags = 0x2;
    ASSERT_EQ(save_reg("A.VSF"), 0);
    EXPECT_EQ(get_string(subkey("A.VSF") + "\\Printer", "ForcePostScript"), "Yes");
    EXPECT_EQ(get_string(subkey("A.VSF") + "\\Printer", "ForceWindowsDriver"), "No");

    // The settings are overwritten in memory first, so the values checked after load_reg must have
    // come from the registry.
    dwCacheLimit = 1;
    set_mmpb()->rge_flg = 0;
    set_mmpb()->txtdrag = 0;
    uint32_t popup = 0;
    CLR mod{}, tool{}, exec{};
    ASSERT_EQ(load_reg(&popup, &mod, &tool, &exec), 0);
    EXPECT_EQ(dwCacheLimit, 0x800000u);
    EXPECT_EQ(set_mmpb()->rge_flg, 3u);
    EXPECT_EQ(set_mmpb()->txtdrag, 1u);
    // The popup setting is saved from the current state of the tooltips, not from a variable of
    // this test.
    EXPECT_EQ(popup, tt_is_enabled() ? 1u : 0u);
    EXPECT_EQ(set_mmpb()->uifclrs[1].blue, 30);
}

TEST_F(Regset, ThePrinterBlockIsTakenOnlyWhenItIsWhole)
{
    first_start("A.VSF");
    unsigned char out[REG_PRNINFO_SIZE];
    unsigned char block[REG_PRNINFO_SIZE] = {};
    // A whole block begins with two 32-bit words, the version 256 and the block's own size, and
    // reg_getdata accepts it only if these and the stored length fit.
    const uint32_t head[2] = {256, REG_PRNINFO_SIZE};
    std::memcpy(block, head, sizeof head);
    // A mark far behind the header, to show that the body is copied as well.
    block[519] = 0x5A;

    // The header is right but only 100 bytes are stored, so the block is refused.
    set_value(subkey("A.VSF"), "infPrinter", REG_BINARY, block, 100);
    EXPECT_EQ(reg_getdata(REG_PRINTERINFO, out), -1);
    // Now the length is right and only the version is off by one, which is refused too.
    const uint32_t old_version[2] = {255, REG_PRNINFO_SIZE};
    unsigned char wrong[REG_PRNINFO_SIZE] = {};
    std::memcpy(wrong, old_version, sizeof old_version);
    set_value(subkey("A.VSF"), "infPrinter", REG_BINARY, wrong, sizeof wrong);
    EXPECT_EQ(reg_getdata(REG_PRINTERINFO, out), -1);

    set_value(subkey("A.VSF"), "infPrinter", REG_BINARY, block, sizeof block);
    // The lower-case "yes" counts as well, though saving writes "Yes".
    set_value(subkey("A.VSF") + "\\Printer", "ForcePostScript", REG_SZ, "yes", 4);
    set_value(subkey("A.VSF") + "\\Printer", "ForceWindowsDriver", REG_SZ, "No", 3);
    set_pmpb()->xflags = 0x1;  // only ever set here, never cleared
    ASSERT_EQ(reg_getdata(REG_PRINTERINFO, out), 0);
    EXPECT_EQ(out[519], 0x5A);
    // 0x1 was set beforehand and survives the "No" for ForceWindowsDriver, while "yes" for
    // ForcePostScript adds 0x2, which makes 0x3.
    EXPECT_EQ(set_pmpb()->xflags, 0x3u);
}

}  // namespace
