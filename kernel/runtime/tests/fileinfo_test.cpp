// The file information box: what it shows for the program's container files, for files named by
// the product word and a suffix, for foreign files and for outline fonts; brackets that keep one
// box open across files; read errors that leave it as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "../seam.h"
#include "vxk/files.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace fs = std::filesystem;

namespace {

class InfoBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = tmp_.emplace().str();
        vxk_seam::reset_info_box();
    }
    void TearDown() override
    {
        fim_fcall(0);
        fs::remove_all(dir_);
        vxk_seam::reset_info_box();
    }
    // Shows a file with the given contents, as loaders do with the file open at position 5.
    int32_t show(const std::string& name, const std::string& contents)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        char p[FIM_PATHLEN];
        std::strcpy(p, path.c_str());
        int fh = -1;
        EXPECT_EQ(fim_fopen(p, FIM_READ, &fh), 0);
        fim_fseek(fh, 5, FIM_SEEK_SET);
        const int32_t r = fim_ftf(1, fh, path.c_str(), 0);
        int32_t pos = -1;
        fim_ftell(fh, &pos);
        EXPECT_EQ(pos, 5) << name;
        fim_fclose(fh);
        return r;
    }
    std::optional<vxtest::TempDir> tmp_;
    std::string dir_;
};

const std::string kMark = "\xae";

TEST_F(InfoBoxTest, WhatTheBoxShows)
{
    const std::string font_lines = std::string("\0\x05" "Serif", 7) + std::string(21, 'x') +  // 5 of 26 used
                                   std::string("\x01\x00", 2) + std::string(26, 'L') +         // too long: 26
                                   std::string("\0\0", 2) + std::string(26, 'z') +             // empty
                                   std::string("\0\x1a", 2) + std::string(26, 'F');            // all 26
    struct Case {
        const char* what;
        std::string name, contents, ident, type;
        bool font;
    } cases[] = {
        {"document", "LETTER.VDK", std::string("NRV VELMORA  VDK") + std::string(40, '\0'), "NRV VELMORA" + kMark,
         "VDK", false},
        {"suffix file", "keys.vkt", "VELMORAVKT" + std::string(20, '\0'), "VELMORA" + kMark + "    ", "VKT", false},
        {"foreign", "PHOTO.JPEG", std::string(40, 'j'), "VELMORA     ", "JPE", false},
        {"foreign in lower case", "notes.tx", std::string(40, 'j'), "VELMORA     ", "TX ", false},
        {"foreign without extension", "README", std::string(40, 'r'), "VELMORA     ", "   ", false},
        {"outline font", "serif.vfn", "VELMORAVFN" + std::string(20, ' ') + font_lines, "VELMORA" + kMark + "    ",
         "VFN", true},
    };
    for (const Case& c : cases) {
        vxk_seam::reset_info_box();
        ASSERT_EQ(show(c.name, c.contents), 0) << c.what;
        const vxk_seam::InfoBox& b = vxk_seam::info_box();
        EXPECT_EQ(b.name, c.name) << c.what;
        EXPECT_EQ(b.ident, c.ident) << c.what;
        EXPECT_EQ(b.type, c.type) << c.what;
        EXPECT_EQ(b.size, static_cast<int32_t>(c.contents.size())) << c.what;
        EXPECT_EQ(b.font, c.font) << c.what;
        EXPECT_EQ(b.modes, std::vector<int>{1}) << c.what;
        fim_ftf(0, 0, nullptr, 0);
    }
    const vxk_seam::InfoBox& b = vxk_seam::info_box();
    EXPECT_EQ(b.lines[0], "Serif" + std::string(21, ' '));
    EXPECT_EQ(b.lines[1], std::string(26, 'L'));
    EXPECT_EQ(b.lines[2], std::string(26, ' '));
    EXPECT_EQ(b.lines[3], std::string(26, 'F'));
}

TEST_F(InfoBoxTest, OneBoxForABracket)
{
    fim_ftf(1, 0, nullptr, 0);  // the outer bracket, without a file
    ASSERT_EQ(show("A.VDK", std::string("NRV VELMORA  VDK") + std::string(20, '\0')), 0);
    fim_ftf(0, 0, nullptr, 0);
    ASSERT_EQ(show("B.VSE", std::string("NRV VELMORA  VSE") + std::string(20, '\0')), 0);
    fim_ftf(0, 0, nullptr, 0);
    EXPECT_TRUE(vxk_seam::info_box().open);
    EXPECT_EQ(vxk_seam::info_box().type, "VSE");
    fim_ftf(0, 0, nullptr, 0);
    fim_ftf(0, 0, nullptr, 0);  // one end too many changes nothing
    EXPECT_FALSE(vxk_seam::info_box().open);
    EXPECT_EQ(vxk_seam::info_box().modes, (std::vector<int>{1, 6, 3}));
}

TEST_F(InfoBoxTest, ReadErrorsLeaveTheBoxAsItWas)
{
    ASSERT_EQ(show("A.VDK", std::string("NRV VELMORA  VDK") + std::string(20, '\0')), 0);
    EXPECT_EQ(show("short.txt", "tiny file"), FIM_EEOF);
    EXPECT_EQ(show("font.vfn", "VELMORAVFN" + std::string(40, ' ')), FIM_EEOF);  // lines cut off
    const vxk_seam::InfoBox& b = vxk_seam::info_box();
    EXPECT_EQ(b.name, "A.VDK");
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.modes, std::vector<int>{1});
}

// The box is form 33 of the form handler: it opens in the middle of the screen as the owner of
// nested dialogs, shows the fields, the information lines only for outline fonts, and goes at the
// final end of its bracket.
TEST_F(InfoBoxTest, TheFormShowsIt)
{
    vxwin_reset();
    usi_sthwnd(nullptr);
    set_mmpb()->formpos = 2;
    auto text = [](HWND d, int id) {
        char s[64] = "";
        GetDlgItemTextA(d, id, s, sizeof s);
        return std::string(s);
    };
    auto shown = [](HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) != 0; };
    fim_ftf(1, 0, nullptr, 0);
    const std::string lines = std::string("\0\x05" "Serif", 7) + std::string(21 + 3 * 28, '\0');
    ASSERT_EQ(show("serif.vfn", "VELMORAVFN" + std::string(20, ' ') + lines), 0);
    const HWND box = usi_gthwnd();
    ASSERT_TRUE(IsWindow(box));
    char caption[40] = "";
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Loading File...");
    EXPECT_EQ(text(box, 2), "serif.vfn");
    EXPECT_EQ(text(box, 3), "VELMORA" + kMark + "    ");
    EXPECT_EQ(text(box, 4), "VFN");
    EXPECT_EQ(text(box, 5), std::to_string(30 + lines.size()));
    EXPECT_EQ(text(box, 6), "Serif" + std::string(21, ' '));
    EXPECT_TRUE(shown(box, 6));
    EXPECT_TRUE(shown(box, 9));
    RECT r, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(box, &r);
    EXPECT_EQ((r.left + r.right) / 2 / 4, (screen.left + screen.right) / 2 / 4);
    EXPECT_EQ(set_mmpb()->formpos, 2);
    // The next file of the bracket updates the same box.
    fim_ftf(0, 0, nullptr, 0);
    ASSERT_EQ(show("A.VDK", std::string("NRV VELMORA  VDK") + std::string(20, '\0')), 0);
    EXPECT_EQ(usi_gthwnd(), box);
    EXPECT_EQ(text(box, 2), "A.VDK");
    EXPECT_FALSE(shown(box, 6));
    EXPECT_FALSE(shown(box, 9));
    fim_ftf(0, 0, nullptr, 0);
    fim_ftf(0, 0, nullptr, 0);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(usi_gthwnd(), nullptr);
    set_mmpb()->formpos = 0;
    vxwin_reset();
}

}  // namespace
