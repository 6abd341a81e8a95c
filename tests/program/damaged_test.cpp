// Damaged picture files brought into a picture frame as a user does it, through File > Import and
// each driver listed for the frame: files of a few dozen bytes claiming 16000 x 16000 pixels. Each
// driver says that the file is damaged without taking the memory its header claims, and the frame
// stays as it was.

#include <string>
#include <vector>

#include "claims.h"
#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"

namespace {

struct Listed {
    const char* driver;  // the staged file
    const char* name;    // as the kernel lists it
    const char* title;   // of its file selector
};
constexpr Listed kListed[] = {
    {"tiff.vxr", "TIFF 6.0", "Import TIFF 6.0 Image"},
    {"bmp.vxr", "Windows Bitmap (BMP)", "Import Windows Bitmap"},
    {"tga.vxr", "Targa", "Import Targa Image"},
    {"esm.vxr", "ESM [", "Import ESM Image"},
    {"psd.vxr", "Adobe Photoshop (PSD) 2.5", "Import Photoshop Image"},
    {"pcd.vir", "Kodak Photo CD", "Import Photo CD\xAE"},
};

class DamagedImport : public program::UserTest {};

TEST_F(DamagedImport, EveryDriverSaysTheFileIsDamagedAndTheFrameStaysEmpty)
{
    vxtest::in_own_process([&] {
        program::Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::new_picture_frame(p);
        int32_t hbmh = 0;
        for (const claims::File& c : claims::files()) {
            SCOPED_TRACE(c.name);
            const Listed* l = nullptr;
            for (const Listed& k : kListed)
                if (std::string(k.driver) == c.driver)
                    l = &k;
            ASSERT_NE(l, nullptr);
            vxtest::write_file(dir / c.name, c.bytes);
            claims::reset_peak();
            const int64_t start = claims::peak_kb();
            const auto got = rasterui::import_file(p, l->name, (dir / c.name).string(), {[&](HWND alert) {
                                                       if (std::string(c.name) == "one-strip.tif")
                                                           rasterui::shot("damaged-tiff-alert");
                                                       // OK or Cancel, whichever it has; then the
                                                       // list, kept open for another choice, closed.
                                                       vxwin_dialog_press(alert, GetDlgItem(alert, IDOK) ? IDOK : IDCANCEL);
                                                       PostMessageA(FindWindowA(nullptr, "Import Raster Graphic"),
                                                                    WM_COMMAND, IDCANCEL, 0);
                                                   }});
            EXPECT_LT(claims::peak_kb() - start, 16 * 1024);
            EXPECT_EQ(got.seen, (std::vector<std::string>{"Import Raster Graphic", l->title, c.alert}));
            for (int32_t f : program::page_frames()) {
                int32_t data = 0;
                GSH g{};
                if (dom_frdata(f, &data) == 0 && data && emm_get(data, 0, sizeof g, &g) == 0 && g.type == RK_BMH)
                    hbmh = data;
            }
            ASSERT_NE(hbmh, 0);
            uint32_t w = 1, h = 1;
            ASSERT_EQ(pic_info(hbmh, nullptr, nullptr, &w, &h), 0);
            EXPECT_EQ(w, 0u);  // no part: the frame stays empty
            EXPECT_EQ(h, 0u);
        }
        rasterui::shot("damaged-refused");
        kwin::expect_picture(doc, "damaged_refused", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace
