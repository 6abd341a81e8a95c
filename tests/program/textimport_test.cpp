// Text coming in as a user brings it: File > Import on a selected text frame, the plain-text
// driver and then the RTF driver chosen in the kernel's list, a file chosen and the settings
// confirmed; the two frames as the document window shows them.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/window.h"

#ifndef VX_SANS_REGULAR
#define VX_SANS_REGULAR ""
#endif

namespace {

using program::Answers;
using program::Program;

constexpr int kImportCommand = 31;  // File > Import
constexpr int kNewCommand = 18;     // File > New
constexpr int kModuleList = 3;      // the kernel's list of drivers
constexpr int kExecute = 27;
constexpr int32_t kMm = 10000;

// The program folder: the program's font, both text drivers and a setup naming them.
class TextImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        if (std::string(VX_SANS_REGULAR).empty())
            GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
        std::filesystem::create_directories(dir / "FONTS");
        std::filesystem::copy_file(VX_SANS_REGULAR, dir / "FONTS" / "ARIAL.TTF");
        std::filesystem::create_directories(dir / "DRIVERS");
        for (const char* d : {"ascii.vxt", "rtf.vxt"})
            std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/DRIVERS/" + d, dir / "DRIVERS" / d);
        program::write_setup(dir / "user.vsf", {"ASCII.VXT", "RTF.VXT"}, {"ARIAL.TTF"});
        vxtest::write_file(dir / "NOTE.TXT", "Plain text comes in\r\nline by line.\r\n\r\nA new paragraph.\r\n");
        vxtest::write_file(dir / "LETTER.RTF",
                           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                           "\\pard\\qc\\fs36\\b Dear reader\\par\r\n"
                           "\\pard\\fs24\\b0 RTF brings {\\i styles} and rulers.\\par}\r\n");
        std::filesystem::current_path(dir.path());
    }

    // A selected text frame on the current page, the others deselected.
    static int32_t selected_frame(int32_t x, int32_t y)
    {
        int32_t sub = 0;
        EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(sub, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            int32_t f = 0;
            EXPECT_EQ(dsm_lstsub(sub, i, &f), 0);
            FRH h{};
            EXPECT_EQ(emm_get(f, 0, sizeof h, &h), 0);
            h.hd.gstat &= uint8_t(~FRH_SELECTED);
            EXPECT_EQ(emm_put(f, 0, sizeof h, &h), 0);
        }
        MMPB* m = set_mmpb();
        const int16_t ftype = m->ftype;
        m->ftype = 0;
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, x * kMm, y * kMm, 80 * kMm, 40 * kMm, m), 0);
        m->ftype = ftype;
        EXPECT_GE(dsm_link(f, sub), 0);
        FRH h{};
        EXPECT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        h.hd.gstat |= FRH_SELECTED;
        EXPECT_EQ(emm_put(f, 0, sizeof h, &h), 0);
        return f;
    }

    // File > Import with the driver named `driver` chosen in the kernel's list, the file selector
    // given `file`, and the driver's settings confirmed.
    static std::vector<std::string> import(Program& p, const std::string& driver, const std::string& file)
    {
        Answers answers;
        answers
            .then([driver](HWND d) {
                HWND list = GetDlgItem(d, kModuleList);
                const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(driver.c_str()));
                EXPECT_GE(at, 0) << driver;
                SendMessageA(list, LB_SETSEL, FALSE, -1);  // the last choice is selected again
                SendMessageA(list, LB_SETSEL, TRUE, at);
                vxwin_dialog_press(d, kExecute);
            })
            .then(program::type_name((std::filesystem::current_path() / file).string()))
            .then(program::press(IDOK));
        program::command(p, kImportCommand);
        EXPECT_TRUE(answers.all_used());
        return answers.seen();
    }

    vxtest::TempDir dir;
};

TEST_F(TextImport, PlainTextAndRtfArriveInTheirFrames)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        program::command(p, kNewCommand);
        ASSERT_NE(pgm_gchdoc(), 0);

        const int32_t plain = selected_frame(20, 20);
        EXPECT_EQ(import(p, "ASCII", "NOTE.TXT"),
                  (std::vector<std::string>{"Import Text", "Import ASCII File", "ASCII Import Settings"}));
        const int32_t rich = selected_frame(20, 70);
        EXPECT_EQ(import(p, "RTF (Rich Text Format)", "LETTER.RTF"),
                  (std::vector<std::string>{"Import Text", "Import RTF File", "Rich Text Format Settings"}));

        for (auto [f, name] : {std::pair{plain, "NOTE.TXT"}, {rich, "LETTER.RTF"}}) {
            FRH h{};
            ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
            EXPECT_TRUE(h.hd.sstat & 0x80) << name;
            std::string stored(64, '\0');
            ASSERT_EQ(emm_get(f, uint32_t(sizeof(FRH) + 4 * h.nsub), uint32_t(std::strlen(name) + 1), stored.data()), 0);
            EXPECT_STREQ(stored.c_str(), name);
        }

        // The page at its actual size, its top left corner in the window.
        const int32_t hdoc = pgm_gchdoc();
        ASSERT_EQ(pgm_sview(hdoc, PGM_VACTUAL), 0);
        ASSERT_EQ(pgm_display(hdoc, 1, -2), 0);
        p.pump();
        HWND wh = program::doc_window();
        if (const char* shots = std::getenv("VX_SHOTS"))
            vxwin_screenshot(nullptr, (std::string(shots) + "/text-import.png").c_str());
        kwin::expect_picture(wh, "text_import", {});
    });
}

}  // namespace
