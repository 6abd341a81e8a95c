// The program as shipped (its staged setup and key-binding file): the keys a desktop user reaches
// for, on an SDL display of a private X server so that the desktop's clipboard is real (Home and End
// move the text cursor, Ctrl+C and Ctrl+V copy and paste through the clipboard other programs read
// and write with xclip, Ctrl+S saves and Ctrl+N opens a new document, the menu shows the keys
// beside their commands); the Help menu's item for each module that names a help file.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../app/resource.h"
#include "desktop.h"
#include "textuser.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxwin/path.h"
#include "vxtest/xvfb.h"

namespace {

using program::Program;
using program::run;

// The caret's offset in the edited text, -1 without one.
int32_t cursor()
{
    MXFP_LE_INFO info{};
    EXPECT_EQ(txt_einfo(&info), 0);
    return info.cursor.hfrh ? info.cursor.toff : -1;
}

// A key typed with a modifier held.
void chord(Program& p, UINT held, UINT vk)
{
    p.key(held, true);
    p.press(vk);
    p.key(held, false);
    program::settle(p);
}

std::string menu_text(Program& p, int id)
{
    SendMessageA(p.frame(), WM_INITMENU, WPARAM(GetMenu(p.frame())), 0);
    char text[128] = "";
    GetMenuStringA(GetMenu(p.frame()), UINT(id), text, sizeof text, MF_BYCOMMAND);
    return text;
}

class ShippedKeys : public program::UserTest {};

TEST_F(ShippedKeys, HomeEndCopyPasteSaveAndNewOnTheShippedSetup)
{
    if (vxtest::find_program("Xvfb").empty() || vxtest::find_program("xclip").empty())
        GTEST_SKIP() << "Xvfb or xclip is not installed (scripts/setup installs them)";
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    const std::filesystem::path doc = dir.path() / "SAMPLE.VDK";
    vxtest::Xvfb server("1024x768x24");
    ASSERT_FALSE(server.display().empty());
    vxtest::ScopedEnv display("DISPLAY", server.display());
    vxtest::ScopedEnv sdl("VELMORA_DISPLAY", "sdl");
    vxtest::ScopedEnv screen("VELMORA_SCREEN", "1024x768");
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = program::text_module_on_sample(p, vxwin::path_from_native(doc.string()));
        ASSERT_NE(first, 0);

        // The menu names the keys of commands that a binding plays alone.
        EXPECT_EQ(menu_text(p, CM_NEW), "&New Document\tCtrl + N");
        EXPECT_EQ(menu_text(p, CM_SAVE), "&Save Document\tCtrl + S");
        EXPECT_EQ(menu_text(p, CM_COPY), "&Copy\tCtrl + C");
        EXPECT_EQ(menu_text(p, CM_EXIT), "E&xit\tCtrl + Q");
        EXPECT_EQ(menu_text(p, CM_MERGE), "Me&rge Document");

        // The caret in the first line, then Home and End: the line's start and end.
        HWND wh = program::doc_window();
        const RECT b = program::box(first);
        vxwin_input_click(vxwin_client_point(wh, b.left + 40, b.top + 6), VK_LBUTTON);
        program::settle(p);
        const int32_t inside = cursor();
        ASSERT_GT(inside, 0);
        p.press(VK_HOME);
        program::settle(p);
        const int32_t start = cursor();
        EXPECT_LT(start, inside);
        p.press(VK_END);
        program::settle(p);
        const int32_t end = cursor();
        EXPECT_GT(end, inside);

        // Shift+Home marks the line; Ctrl+C puts it on the desktop's clipboard.
        chord(p, VK_LSHIFT, VK_HOME);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.blstart.hfrh, 0) << "a block is marked";
        const std::string line = program::text_stream(info.htxt).substr(size_t(start), size_t(end - start));
        chord(p, VK_CONTROL, 'C');
        std::string copied = run(p, "xclip -selection clipboard -o");
        EXPECT_FALSE(copied.empty());
        EXPECT_EQ(line.find(copied.substr(0, copied.find(' '))), 0u) << copied << " / " << line;

        // Another program's text, pasted with Ctrl+V at the caret.
        run(p, "printf 'Pasted from afar' | xclip -selection clipboard -i >/dev/null 2>&1");
        // xclip takes the clipboard in the process it leaves behind, after the command has
        // returned: the paste waits until the desktop really offers the new text.
        for (int i = 0; i < 100 && run(p, "xclip -selection clipboard -o 2>/dev/null") != "Pasted from afar"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.press(VK_END);
        program::settle(p);
        program::Answers answers;
        answers.then(program::press(8));  // "Merge at the cursor position."
        chord(p, VK_CONTROL, 'V');
        EXPECT_EQ(answers.seen().size(), 1u);
        const std::string merged = program::text_stream(info.htxt);
        EXPECT_EQ(merged.find("Pasted from afar"), size_t(end)) << "at the caret";

        // Ctrl+S writes the document; Ctrl+N opens a new one.
        const auto written = std::filesystem::last_write_time(doc);
        std::filesystem::last_write_time(doc, written - std::chrono::hours(1));
        chord(p, VK_CONTROL, 'S');
        EXPECT_GT(std::filesystem::last_write_time(doc), written - std::chrono::hours(1)) << "saved";
        const int32_t before = pgm_gchdoc();
        chord(p, VK_CONTROL, 'N');
        EXPECT_NE(pgm_gchdoc(), before) << "a new document is current";
        EXPECT_NE(pgm_gchdoc(), 0);
        EXPECT_TRUE(answers.all_used());
    });
}

// The Help menu's module pop-up holds one item per loaded module that names a help file, with the
// module's name; choosing one whose file is missing says so, and one whose file is there opens it
// without a word.
TEST_F(ShippedKeys, ModuleHelpHasAnItemForEveryModuleWithAHelpFile)
{
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(vxwin::path_from_native((dir.path() / "SAMPLE.VDK").string())), 0);
        // The modules that name one, by their place in the loaded list.
        std::vector<UINT> want;
        for (int32_t i = 0;; ++i) {
            intptr_t hmod = 0;
            ASSERT_GE(xmd_hmod(i, &hmod), 0);
            if (!hmod)
                break;
            char file[64] = "";
            if (LoadStringA(reinterpret_cast<HINSTANCE>(hmod), 2, file, sizeof file) > 0)
                want.push_back(UINT(CM_MODHELP + i));
        }
        EXPECT_GE(want.size(), 10u);

        SendMessageA(p.frame(), WM_INITMENU, WPARAM(GetMenu(p.frame())), 0);
        HMENU help = GetSubMenu(GetMenu(p.frame()), 4);
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(GetMenuState(help, 4, MF_BYPOSITION) & MF_GRAYED);
        HMENU mods = GetSubMenu(help, 4);
        ASSERT_NE(mods, nullptr);
        std::vector<UINT> got;
        std::map<std::string, UINT> named;
        for (int i = 0; i < GetMenuItemCount(mods); ++i) {
            char text[128] = "";
            GetMenuStringA(mods, UINT(i), text, sizeof text, MF_BYPOSITION);
            got.push_back(GetMenuItemID(mods, i));
            named[text] = got.back();
        }
        EXPECT_EQ(got, want);
        for (const char* m : {"Page", "Toolbox", "Vector Editor", "Text Editor", "Windows Clipboard"})
            EXPECT_EQ(named.count(m), 1u) << m;
        ASSERT_EQ(named.count("Page"), 1u);
        intptr_t page_mod = 0;
        ASSERT_EQ(xmd_hmod(int32_t(named["Page"] - CM_MODHELP), &page_mod), 0);
        char page_file[64] = "";
        LoadStringA(reinterpret_cast<HINSTANCE>(page_mod), 2, page_file, sizeof page_file);
        EXPECT_STREQ(page_file, "PGE.HLP");

        // No help file in the help folder: the message names it; with the file there the
        // message says only that no viewer shows it.
        std::snprintf(set_spb()->paths[20], sizeof set_spb()->paths[20], "%s",
                      vxwin::path_from_native(dir.path().string()).c_str());
        const UINT page = named["Page"];
        const std::vector<std::string> said = program::messages_while([&] {
            program::command(p, int(page));
            vxtest::write_file(dir.path() / "PGE.HLP", "help");
            program::command(p, int(page));
        });
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[0].find("Help: Cannot find the help file"), 0u) << said[0];
        EXPECT_NE(said[0].find("PGE.HLP"), std::string::npos) << said[0];
        EXPECT_EQ(said[1].find("Help: "), 0u) << said[1];
        EXPECT_EQ(said[1].find("Cannot find"), std::string::npos) << said[1];
    });
}

}  // namespace
