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

// An Image Pac up to its Base/16 image, laid out as the format says: the information block named
// in the second sector, Base/16 from sector 4, each pair of rows two luma rows and the two chroma
// rows at half width. A luma ramp across, chroma by quarter.
std::string image_pac()
{
    constexpr size_t w = 192, h = 128;
    std::vector<uint8_t> f(4 * 2048 + w * h * 3 / 2);
    std::memcpy(&f[2048], "PCD_IPI", 7);
    const uint8_t chroma[4][2] = {{110, 200}, {100, 100}, {210, 120}, {156, 137}};
    for (size_t j = 0; j < h / 2; ++j) {
        uint8_t* pair = &f[4 * 2048 + j * 3 * w];
        for (size_t x = 0; x < w; ++x)
            pair[x] = pair[w + x] = uint8_t(60 + x / 2);
        for (size_t x = 0; x < w / 2; ++x) {
            const uint8_t* c = chroma[(j < h / 4 ? 0 : 2) + (x < w / 4 ? 0 : 1)];
            pair[2 * w + x] = c[0];
            pair[2 * w + w / 2 + x] = c[1];
        }
    }
    return std::string(f.begin(), f.end());
}

class PcdImport : public program::UserTest {};

TEST_F(PcdImport, ImportAsksForTheResolutionAndThePictureShowsInItsFrame)
{
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "image.pcd", image_pac());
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
        vxtest::write_file(dir / "image.pcd", image_pac());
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
