#pragma once
// Shared by the program-setup tests: a fresh memory manager and zeroed parameter blocks for every
// test, the setup file "VELMORA.VSF" in a scratch folder that is the current directory (so that
// the default relative paths lead there), with the two default fonts in its font folder.
//
// The module list hook is replaced here (the test program's definition takes the place of the
// kernel's): it keeps the list text it is handed and writes it back, as the module manager does
// for the modules the list loaded. Include this header from one source file per test program.

#include <cstring>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "vxk/mbox.h"
#include "vxk/setup.h"
#include "vxtest/support.h"

namespace vxt {

// The list text the module list hook was last handed.
inline std::string modules_read;

// The checked-in text that writing the built-in defaults gives (with the keys that have no
// default).
inline std::string golden() { return vxtest::read_file(std::string(VX_TEST_DATA_DIR) + "/defaults.vsf"); }

// A text without the lines of the given keys.
inline std::string without_keys(std::string text, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const std::string line = " " + std::string(k) + " ";
        const size_t at = text.find("\r\n" + line);
        if (at != std::string::npos)
            text.erase(at + 2, text.find("\r\n", at + 2) - at);
    }
    return text;
}

// The keys that have no default and are left out of the built-in default text.
inline std::string without_absent_keys(const std::string& text)
{
    return without_keys(text, {"PrintStatistic", "ShowFontNames", "SortModules", "ClipArtPath", "ClipArtSort",
                               "FrameDelete", "DeselectFrames"});
}

// The switch words that the built-in defaults give.
inline void expect_default_switch_words()
{
    const MMPB* mm = set_mmpb();
    EXPECT_EQ(mm->flags, 0x02080E00u);
    EXPECT_EQ(mm->visible, 0x100060FFu);
    EXPECT_EQ(mm->xflags, 0x1u);
    EXPECT_EQ(mm->docflags, 0x240u);
    EXPECT_EQ(mm->sflags, 0x3u);
    EXPECT_EQ(mm->nkcc_flags, 0xFFFF0001u);
    EXPECT_EQ(mm->pw_flags, 0x6u);
    EXPECT_EQ(mm->vjust, 0u);
    EXPECT_EQ(set_pmpb()->flags, 0xCu);
}

class SetupTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        static const OMP boxes = *evn_omp();  // as the kernel holds it before any setup
        *evn_omp() = boxes;
        *set_mmpb() = MMPB{};
        *set_pmpb() = PMPB{};
        *set_spb() = SPB{};
        mca_mset(MEA_BASE, 1, 10000);
        vel_setup.setm = MEASURE{1, 10000, {}};
        modules_read.clear();
        std::snprintf(set_spb()->paths[0], sizeof set_spb()->paths[0], "%s", dir.str().c_str());
        std::strcpy(set_mmpb()->set_fname, "VELMORA.VSF");
        const std::string font = std::string(VX_TEST_DATA_DIR) + "/../../../text/tests/data/fixture.ttf";
        std::filesystem::create_directories(dir / "FONTS");
        for (const char* name : {"ARIAL.TTF", "ARIALBD.TTF"})
            std::filesystem::copy_file(font, dir / "FONTS" / name, std::filesystem::copy_options::overwrite_existing);
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(cwd);
        StoreTest::TearDown();
    }

    // A new start of the program in the same folder.
    void restart()
    {
        TearDown();
        SetUp();
    }

    std::filesystem::path setup_file() const { return dir / "VELMORA.VSF"; }
    std::string saved() const { return vxtest::read_file(setup_file()); }

    vxtest::TempDir dir;
    std::filesystem::path cwd;
};

}  // namespace vxt

int32_t xmd_setup(int16_t lsflg, int32_t hset, uint32_t* soff)
{
    if (lsflg) {
        const std::string& t = vxt::modules_read;
        const uint32_t n = static_cast<uint32_t>(t.size());
        int32_t r = emm_ins(hset, *soff, n, nullptr);
        if (r >= 0 && n && (r = emm_put(hset, *soff, n, t.data())) >= 0)
            *soff += n;
        return r < 0 ? r : 0;
    }
    std::string t = vxt::bytes_of(hset);
    t.resize(std::strlen(t.c_str()));
    const size_t close = t.find(']', *soff);
    if (*soff < t.size() && close != std::string::npos) {
        vxt::modules_read = t.substr(*soff, close + 1 - *soff);
        *soff = static_cast<uint32_t>(close + 1);
    }
    return 0;
}
