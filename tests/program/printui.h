#pragma once
// File, Print Document as a user goes through its dialog: the printer chosen in its list, the
// tab pages, the range and the Advanced page's boxes, and the PDF printer's file name answered.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "user.h"
#include "vxwin/path.h"

namespace program {

// The tab page shown in the print settings dialog.
inline HWND tab_page(HWND dlg)
{
    char cls[32];
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetClassNameA(c, cls, sizeof cls) && std::string(cls) == "#32770")
            return c;
    return nullptr;
}

inline void choose_tab(HWND dlg, int i)
{
    RECT r{};
    const HWND tab = GetDlgItem(dlg, 17);
    SendMessageA(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    vxwin_input_click(vxwin_client_point(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2), VK_LBUTTON);
}

constexpr int kAdvanced = 2, kAllPages = 22, kLayoutBox = 62, kMountBox = 65, kPrintButton = 5;

// File, Print Document of all pages to the PDF printer with the Advanced page's boxes ticked as
// asked; the file's path. `seen`: the dialogs that open after the print dialog, answered in turn
// (the PDF printer's file name typed, any other pressed OK).
inline std::filesystem::path print_pdf(Program& p, const std::filesystem::path& pdf, bool mount, bool marks,
                                       const std::vector<std::string>& seen = {"Print to PDF"})
{
    Answers answers;
    answers.then(seen.size() == 1 && seen[0] == "Print to PDF" ? type_name(vxwin::path_from_native(pdf.string()))
                                                              : press(1));
    command_with_steps(p, 28, {
        choose_printer("Print to PDF"),
        [](HWND dlg) { choose_tab(dlg, 0); },
        [](HWND dlg) { vxwin_input_click(centre(GetDlgItem(tab_page(dlg), kAllPages)), VK_LBUTTON); },
        [](HWND dlg) { choose_tab(dlg, kAdvanced); },
        [mount, marks](HWND dlg) {
            const HWND page = tab_page(dlg);
            for (auto [id, on] : {std::pair{kMountBox, mount}, {kLayoutBox, marks}})
                if ((IsDlgButtonChecked(page, id) == BST_CHECKED) != on)
                    vxwin_input_click(centre(GetDlgItem(page, id)), VK_LBUTTON);
        },
        [](HWND dlg) { vxwin_input_click(centre(GetDlgItem(dlg, kPrintButton)), VK_LBUTTON); },
    });
    EXPECT_EQ(answers.seen(), seen);
    return pdf;
}

}  // namespace program
