// Outline fonts loaded as the user loads a font: the kernel asks the font loader, which converts
// the file with the converter library; the kernel registers the result and reads its zones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "loaded.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxtest/support.h"
#include "vxtest/vfnwriter.h"

namespace {

namespace vf = vxtest::vfn;

// A name in the kernel's Windows form ("Z:\\work\\...") as a Linux path.
std::string linux_path(std::string s)
{
    if (s.size() > 1 && s[1] == ':')
        s.erase(0, 2);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

class FontLoader : public LoadedModules {
protected:
    void SetUp() override
    {
        LoadedModules::SetUp();
        ASSERT_NE(load("typeloader.vxm", "xFNT"), 0);
    }
    static std::string stem()
    {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid());
    }
    // The source is named after the test, so that what the loader makes of it in the kernel's
    // folder (which tests running beside this one share) is told apart by its name.
    int32_t load_font(const std::string& bytes, std::string* pname, int32_t* ph)
    {
        const std::string path = (folder_ / (stem() + ".vfn")).string();
        vxtest::write_file(path, bytes);
        char buf[FIM_PATHLEN];
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        const int32_t r = fnt_load(buf, 1, ph, nullptr);
        *pname = linux_path(buf);
        return r;
    }
};

TEST_F(FontLoader, AnOutlineFontLoadsConverted)
{
    const vf::Font src = vf::from_truetype(vf::fixture_truetype());
    std::string name;
    int32_t h = 0;
    ASSERT_EQ(load_font(vf::write(src), &name, &h), 0);
    // The buffer now names the TrueType file made in the kernel's folder for them.
    EXPECT_EQ(std::filesystem::path(name).extension(), ".TTF");
    EXPECT_EQ(std::filesystem::path(name).parent_path().filename(), "TMP");
    ASSERT_TRUE(std::filesystem::exists(name));
    FNT f{};
    ASSERT_EQ(emm_get(h, 0, sizeof f, &f), 0);
    EXPECT_TRUE(f.hd.sstat & FNT_SCONVERTED);
    EXPECT_EQ(f.nchr, 224);
    char face[64] = "";
    ASSERT_GE(font_name(h, face, sizeof face), 0);
    EXPECT_STREQ(face, "Vfn Sans");
    // The zones of 'A' from the outline file: a left edge of 2/255 at the font's 16384 units.
    ASSERT_NE(f.koff, 0u);
    WFNT_KERN z{};
    ASSERT_EQ(emm_get(h, f.koff + sizeof z * ('A' - 32), sizeof z, &z), 0);
    const vf::Glyph& a = src.glyphs['A' - 32];
    EXPECT_EQ(z.left[0], 0);
    EXPECT_NEAR(z.right[0], double(a.right[0] - a.left[0]) * f.dheight / 16384, 1);
    EXPECT_GT(z.ymax, z.ymin);
    EXPECT_EQ(dsm_odelete(h), 0);
    std::filesystem::remove(name);
}

TEST_F(FontLoader, ADamagedFontFailsAndLeavesNoFile)
{
    vf::Font src;
    src.first = 33;
    std::string name;
    int32_t h = 0;
    EXPECT_EQ(load_font(vf::write(src), &name, &h), FNT_ECONVERT);
    // Neither the reserved name nor the converter's part file of this source is left behind.
    std::vector<std::string> left;
    std::error_code ec;
    char kernel[FIM_PATHLEN] = "";
    fim_velpath(kernel, sizeof kernel);
    for (const auto& e : std::filesystem::directory_iterator(linux_path(kernel) + "/TMP", ec))
        if (e.path().filename().string().rfind(stem(), 0) == 0)
            left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
