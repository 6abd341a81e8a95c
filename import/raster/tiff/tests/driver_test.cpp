// The TIFF driver as the kernel loads and runs it on the selected picture frame: import through
// the file selector into the frame's picture with its colour table and name, refusals that leave
// the frame as it was, the CMYK question, and export through the driver's dialog.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drvdesk.h"
#include "tiffkit.h"

namespace {

// Works the driver from outside, exec(0) to import and exec(1) to export, and judges it by the
// return value, the message captions, the frame's part and the files left on disk. What the user
// would do is laid down before the run: answer_selector takes the path and, for export, a function
// that works the dialog, while answer settles the message box. Export needs a part in the frame,
// so those tests import a picture first. Where a test checks captions again after a further run,
// it clears them in between.
constexpr int IDC_COMPRESS = 100, IDC_MAC = 102, IDC_COMPRESSION = 103;

class TiffDriver : public drvdesk::DriverTest {
protected:
    TiffDriver() : DriverTest("tiff.vxr") {}
};

std::vector<uint8_t> palette_file()
{
    tk::Spec s;
    s.width = 21;
    s.height = 9;
    s.photometric = PHOTOMETRIC_PALETTE;
    s.colormap = true;
    s.big = true;
    const auto p = tk::scratch() / "driver_palette.tif";
    tk::write_libtiff(p, s, tk::pattern(s));
    return tk::slurp(p);
}

TEST_F(TiffDriver, ImportMakesThePartTheFramesOnlyPartWithItsColourTableAndName)
{
    const auto bytes = palette_file();
    // The reader called directly on the same bytes supplies the rows and colour table expected of
    // the import, so this checks the way through the driver, not the decoding. The 21 and 9 below
    // are the sizes set in palette_file.
    vxtiff::Image want;
    ASSERT_EQ(tk::read(bytes, &want), 0);
    ASSERT_EQ(want.lut.size(), 256u);
    // 8 bits with a colour table; the name has 42 characters
    expect_imported("a-picture-with-a-rather-long-file-name.tif", bytes, want.rows, 1, want.lut, {21, 9, 17});
}

TEST_F(TiffDriver, RefusedAndDamagedFilesLeaveTheFrameAsItWas)
{
    const auto bytes = palette_file();
    // A good picture goes in first: with an empty frame, leaving it as it was would prove little.
    answer_selector(write("first.tif", bytes));
    ASSERT_EQ(exec(0), 0);
    // Group 4 codes 1-bit pictures only, so the source for tiffcp has to be bilevel.
    tk::Spec fax;
    fax.bits = 1;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    const auto base = tk::scratch() / "driver_fax.tif";
    tk::write_libtiff(base, fax, tk::pattern(fax));
    auto cut = bytes;
    cut.resize(cut.size() - 40);
    expect_refused({
        {"cut.tif", cut, "Invalid TIFF File"},
        {"text.tif", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "Invalid TIFF File"},
        {"g4.tif", tk::slurp(tk::tiffcp(base, "-c g4", "g4")), "Unsupported Compression Format"},
    });
}

TEST_F(TiffDriver, CmykAsksWithoutTheSeparationModule)
{
    tk::Spec s;
    s.spp = 4;
    s.photometric = PHOTOMETRIC_SEPARATED;
    const auto p = tk::scratch() / "driver_cmyk.tif";
    tk::write_libtiff(p, s, tk::pattern(s));
    const auto file = write("cmyk.tif", tk::slurp(p));
    answer = 2;  // Cancel
    answer_selector(file);
    EXPECT_EQ(exec(0), -1);
    EXPECT_EQ(captions, std::vector<std::string>{"CYMK-Separated TIFF File"});
    // A cancelled import must end before a part is made, not take one back to what it was.
    EXPECT_EQ(shown().nparts, 0u);
    answer = 1;  // Continue
    captions.clear();
    answer_selector(file);
    ASSERT_EQ(exec(0), 0);
    EXPECT_EQ(captions, std::vector<std::string>{"CYMK-Separated TIFF File"});
    const Shown sh = shown();
    EXPECT_EQ(sh.part_bytes[offsetof(GSH, sstat)] & 3, 3);  // marked CMYK
    EXPECT_EQ(sh.part_bytes[offsetof(BMP, esize)], 3);

    // With the colour separation module loaded nothing is asked.
    ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/separation.vxm").c_str(), 0, 0, 1, 0), 1);
    ASSERT_NE(evn_mfind(vx_fourcc("xCOL"), nullptr), 0);
    // answer is still 1, so a question asked here would also let the import end with 0; only the
    // empty captions show that none came up.
    captions.clear();
    answer_selector(file);
    EXPECT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
}

TEST_F(TiffDriver, ExportWritesTheChosenCompressionAndByteOrderAndCancelLeavesNoFile)
{
    const auto bytes = palette_file();
    answer_selector(write("in.tif", bytes));
    ASSERT_EQ(exec(0), 0);
    const auto out = dir / "out.tif";
    std::string caption;
    answer_selector(out, {[&](HWND dlg) {
        char s[64] = "";
        GetWindowTextA(dlg, s, sizeof s);
        caption = s;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_COMPRESSION)));
        // The notification goes to the dialog and not to the button, so the check mark and the
        // enabled list seen next are the dialog's own doing.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_COMPRESS, BN_CLICKED), LPARAM(GetDlgItem(dlg, IDC_COMPRESS)));
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_COMPRESS), BST_CHECKED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_COMPRESSION)));
        EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_COMPRESSION), CB_GETCOUNT, 0, 0), 2);  // PackBits, LZW
        // Entries count from 0, so 1 is LZW, which the file read back must show as compression 5.
        // CB_SETCURSEL sends the dialog no CBN_SELCHANGE.
        SendMessageA(GetDlgItem(dlg, IDC_COMPRESSION), CB_SETCURSEL, 1, 0);
        CheckRadioButton(dlg, 101, IDC_MAC, IDC_MAC);
        vxwin_dialog_press(dlg, IDOK);
    }});
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(caption, "Export TIFF 6.0 Image");
    const auto written = tk::slurp(out);
    ASSERT_GT(written.size(), 8u);
    // A big-endian TIFF begins with MM, a little-endian one with II.
    EXPECT_EQ(written[0], 'M');
    vxtiff::Image back, want;
    ASSERT_EQ(tk::read(written, &back), 0);
    ASSERT_EQ(tk::read(bytes, &want), 0);
    EXPECT_EQ(back.intf.compression, 5);
    EXPECT_EQ(back.rows, want.rows);
    EXPECT_EQ(std::memcmp(back.lut.data(), want.lut.data(), 1024), 0);
    // libtiff reads the exported file too, so a mistake that the driver's writer and reader share
    // would still show.
    EXPECT_TRUE(tk::same_pixels(tk::libtiff_pixels(out), want));

    const auto none = dir / "cancelled.tif";
    answer_selector(none, {[](HWND dlg) { vxwin_dialog_press(dlg, IDCANCEL); }});
    // Cancelling the export gives 1, apart from the -1 of a refusal.
    EXPECT_EQ(exec(1), 1);
    EXPECT_FALSE(std::filesystem::exists(none));
    // The two are in.tif and out.tif; a temporary file left by the cancelled export would make
    // three.
    EXPECT_EQ(files_in_dir(), 2u);  // nothing left beside
}

TEST_F(TiffDriver, ExportRefusesA16BitPartBeforeAskingForAFile)
{
    answer_selector(write("in.tif", palette_file()));
    ASSERT_EQ(exec(0), 0);
    // The reader refuses 16-bit pictures, so the part is imported with 8 bits and its element size
    // then overwritten in place.
    const uint8_t esize = 2;
    ASSERT_EQ(emm_put(shown().part, offsetof(BMP, esize), 1, &esize), 0);
    captions.clear();
    // The import above went through the selector as well, so the count starts again for the export
    // alone.
    opened_ = 0;
    EXPECT_EQ(exec(1), -1);
    EXPECT_EQ(opened_, 0u);
    EXPECT_EQ(captions, std::vector<std::string>{"Unsupported Color Format"});
}

}  // namespace
