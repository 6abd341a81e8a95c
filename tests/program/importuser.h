#pragma once
// File > Import as a user meets it: the program's folder with its font and the staged text
// drivers, a selected text frame on the current page, the driver chosen in the kernel's list and
// the file typed into the file selector; the frame's name afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

namespace program {

constexpr int kImportCommand = 31;  // File > Import
constexpr int kExportCommand = 32;  // File > Export
constexpr int kNewCommand = 18;     // File > New

// The folder with the program's font as ARIAL.TTF, the staged drivers (file names) and the setup
// "user.vsf" loading them (setup names); false when the program's font is not installed.
inline bool import_folder(const std::filesystem::path& dir, const std::vector<std::string>& drivers,
                          const std::vector<std::string>& setup_names)
{
    if (std::string(VX_SANS_REGULAR).empty())
        return false;
    std::filesystem::create_directories(dir / "FONTS");
    std::filesystem::copy_file(VX_SANS_REGULAR, dir / "FONTS" / "ARIAL.TTF");
    std::filesystem::create_directories(dir / "DRIVERS");
    for (const std::string& d : drivers)
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/DRIVERS/" + d, dir / "DRIVERS" / d);
    write_setup(dir / "user.vsf", setup_names, {"ARIAL.TTF"});
    return true;
}

// A new text frame of width x height mm at x, y (mm) on the current page, the only one selected.
inline int32_t selected_text_frame(int32_t x, int32_t y, int32_t width = 80, int32_t height = 40)
{
    constexpr int32_t kMm = 10000;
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
    EXPECT_EQ(dom_crframe(&f, x * kMm, y * kMm, width * kMm, height * kMm, m), 0);
    m->ftype = ftype;
    EXPECT_GE(dsm_link(f, sub), 0);
    FRH h{};
    EXPECT_EQ(emm_get(f, 0, sizeof h, &h), 0);
    h.hd.gstat |= FRH_SELECTED;
    EXPECT_EQ(emm_put(f, 0, sizeof h, &h), 0);
    return f;
}

// File > Import or Export (command) with the driver named `driver` chosen in the kernel's list and
// the file selector given `file`, then the answers `after` (a settings dialog, a font question);
// the captions of the dialogs seen. *offered, when given, gets the names the list offers. A name
// alone is taken in the current folder, which the program started with its staged setup makes the
// staged program's folder: a test on that setup gives its files' whole names.
inline std::vector<std::string> run_driver(Program& p, int command_id, const std::string& driver,
                                           const std::string& file, const std::vector<Answers::Answer>& after = {},
                                           std::vector<std::string>* offered = nullptr)
{
    constexpr int kModuleList = 3;  // the kernel's list of drivers
    constexpr int kExecute = 27;
    Answers answers;
    answers
        .then([driver, offered](HWND d) {
            HWND list = GetDlgItem(d, kModuleList);
            if (offered) {
                offered->clear();
                for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
                    char name[256] = "";
                    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof name))
                        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
                    offered->push_back(name);
                }
            }
            const LRESULT at =
                SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(driver.c_str()));
            EXPECT_GE(at, 0) << driver;
            SendMessageA(list, LB_SETSEL, FALSE, -1);  // the last choice is selected again
            SendMessageA(list, LB_SETSEL, TRUE, at);
            vxwin_dialog_press(d, kExecute);
        })
        .then(type_name((std::filesystem::current_path() / file).string()));
    for (const Answers::Answer& a : after)
        answers.then(a);
    command(p, command_id);
    EXPECT_TRUE(answers.all_used());
    return answers.seen();
}

inline std::vector<std::string> import_file(Program& p, const std::string& driver, const std::string& file,
                                            const std::vector<Answers::Answer>& after = {})
{
    return run_driver(p, kImportCommand, driver, file, after);
}

// A new document, then the current page shown at its actual size, its top left corner in the
// document window.
inline void new_document(Program& p)
{
    command(p, kNewCommand);
    ASSERT_NE(pgm_gchdoc(), 0);
}
inline void show_page(Program& p)
{
    const int32_t hdoc = pgm_gchdoc();
    ASSERT_EQ(pgm_sview(hdoc, PGM_VACTUAL), 0);
    ASSERT_EQ(pgm_display(hdoc, 1, -2), 0);
    p.pump();
}

// Frame f carries the name `name`.
inline void expect_frame_name(int32_t f, const char* name)
{
    FRH h{};
    ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
    EXPECT_TRUE(h.hd.sstat & 0x80) << name;
    std::string stored(64, '\0');
    ASSERT_EQ(emm_get(f, uint32_t(sizeof(FRH) + 4 * h.nsub), uint32_t(std::strlen(name) + 1), stored.data()), 0);
    EXPECT_STREQ(stored.c_str(), name);
}

}  // namespace program
