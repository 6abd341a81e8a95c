// A Photo CD image brought into a picture frame as a user does it: "Kodak Photo CD" chosen from
// the drivers that File > Import lists for a picture frame, the file named in the file selector,
// Base/16 chosen in the "Import Photo CD® Image" dialog; the picture then shows in its frame.

#include <cstring>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "rasterui.h"

namespace {

using program::Program;

class PcdImport : public program::UserTest {};

TEST_F(PcdImport, ImportAsksForTheResolutionAndThePictureShowsInItsFrame)
{
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "image.pcd", rasterui::image_pac());
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::new_picture_frame(p);
        bool base_enabled = true;
        const auto got = rasterui::import_file(p, "Kodak Photo CD", (dir / "image.pcd").string(),
                                               {[&](HWND dlg) {
                                                   base_enabled = IsWindowEnabled(GetDlgItem(dlg, 102));
                                                   rasterui::shot("pcd-dialog");
                                                   SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED),
                                                                LPARAM(GetDlgItem(dlg, 100)));
                                                   vxwin_dialog_press(dlg, IDOK);
                                               }});
        EXPECT_EQ(got.seen, (std::vector<std::string>{"Import Raster Graphic", "Import Photo CD\xAE",
                                            "Import Photo CD\xAE Image"}));
        EXPECT_FALSE(base_enabled);  // the file ends after Base/16
        rasterui::shot("pcd-imported");
        kwin::expect_picture(doc, "pcd_imported", {RECT{20, 3, 300, 20}});
    });
}

TEST_F(PcdImport, OkAtOnceOnAnImageWithoutBaseImportsTheLargestItHolds)
{
    // The dialog remembers Base from its start; this Image Pac ends after Base/16.
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "image.pcd", rasterui::image_pac());
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::new_picture_frame(p);
        int checked = -1;
        const auto got = rasterui::import_file(p, "Kodak Photo CD", (dir / "image.pcd").string(),
                                               {[&](HWND dlg) {
                                                   for (int id = 100; id <= 105; ++id)
                                                       if (IsDlgButtonChecked(dlg, id) == BST_CHECKED)
                                                           checked = id;
                                                   vxwin_dialog_press(dlg, IDOK);
                                               }});
        EXPECT_EQ(got.seen.size(), 3u);  // no alert
        EXPECT_EQ(checked, 100);
        kwin::expect_picture(doc, "pcd_imported", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace
