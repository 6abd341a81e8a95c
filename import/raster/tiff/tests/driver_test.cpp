// The TIFF driver as the kernel loads and runs it on the selected picture frame: import through
// the file selector into the frame's picture with its colour table and name, refusals that leave
// the frame as it was, the CMYK question, and export through the driver's dialog.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/modload.h"
#include "runtime/seam.h"
#include "runtime/tests/deskdoc.h"
#include "tiffkit.h"
#include "vxk/modules.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxtest/support.h"
#include "vxwin/testing.h"

namespace {

constexpr int IDC_COMPRESS = 100, IDC_MAC = 102, IDC_COMPRESSION = 103;

class TiffDriver : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        saved_ = *set_spb();
        std::snprintf(set_spb()->paths[6], sizeof set_spb()->paths[6], "%s", dir.path().c_str());
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(load_mod((std::string(VX_DRIVER_DIR) + "/tiff.vxr").c_str(), 0, MK_IRASTER | MK_ERASTER, 1, 0), 1) << ::testing::PrintToString(alerts);
        int32_t hlist = 0, huse = 0;
        int32_t* pcount = nullptr;
        xmd_lists(&hlist, &huse, &pcount);
        for (int32_t i = 0; i < *pcount; ++i) {
            MLE e{};
            ASSERT_EQ(emm_get(hlist, uint32_t(i) * sizeof(MLE), sizeof(MLE), &e), 0);
            if (std::string(e.fname) == "tiff.vxr")
                hmod_ = e.hmod;
        }
        ASSERT_NE(hmod_, 0);
        captions.clear();
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
            captions.push_back(v.n < 0 ? v.caption : "kernel " + std::to_string(v.n));
            return answer;
        });
        open_doc();
        frame_ = vxt::make_frame(page_sub(), 0, 0, 400000, 300000, RK_BMH);
        select(frame_);
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        xmd_exit();
        *set_spb() = saved_;
        DocWindowTest::TearDown();
    }

    int32_t exec(int16_t source) { return xmd_call(hmod_, 0, XOP_EXEC, source, nullptr); }

    // The file selector answered with a path; then the further dialogs in turn.
    void answer_selector(const std::filesystem::path& file, std::vector<std::function<void(HWND)>> then = {})
    {
        steps_ = {[file](HWND dlg) {
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16] = "";
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "EDIT") == 0) {
                    SetWindowTextA(c, file.c_str());
                    break;
                }
            }
            vxwin_input_key(VK_RETURN, TRUE);
            vxwin_input_key(VK_RETURN, FALSE);
        }};
        steps_.insert(steps_.end(), then.begin(), then.end());
        opened_ = 0;
        on_dialog = [this](HWND dlg) {
            if (opened_ < steps_.size())
                steps_[opened_++](dlg);
            else
                vxwin_dialog_press(dlg, IDCANCEL);
        };
    }

    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto p = dir / name;
        vxtest::write_file(p, std::string(bytes.begin(), bytes.end()));
        return p;
    }

    // The frame's picture: its parts, its first part's bytes and colour table handle.
    struct Shown {
        uint32_t nparts = 0;
        int32_t part = 0;
        int32_t hlut = 0;
        std::vector<uint8_t> part_bytes;
    };
    Shown shown() const
    {
        Shown s;
        const int32_t hbmh = vxt::data_of(frame_);
        BMH h{};
        EXPECT_EQ(emm_get(hbmh, 0, sizeof h, &h), 0);
        s.nparts = h.nparts;
        s.hlut = h.hlut;
        if (h.nparts) {
            EXPECT_EQ(dsm_lstsub(hbmh, 0, &s.part), 0);
            uint32_t size = 0;
            EXPECT_EQ(emm_size(s.part, &size), 0);
            s.part_bytes.resize(size);
            EXPECT_EQ(emm_get(s.part, 0, size, s.part_bytes.data()), 0);
        }
        return s;
    }
    std::string frame_name() const
    {
        FRH f{};
        EXPECT_EQ(emm_get(frame_, 0, sizeof f, &f), 0);
        if (!(f.hd.sstat & 0x80))
            return "";
        uint32_t size = 0;
        emm_size(frame_, &size);
        std::string s(size - sizeof f - 4 * f.nsub, '\0');
        emm_get(frame_, uint32_t(sizeof f + 4 * f.nsub), uint32_t(s.size()), s.data());
        return s.c_str();
    }

    static inline std::vector<std::string> captions;
    vxtest::TempDir dir;
    int32_t frame_ = 0;
    size_t opened_ = 0;

private:
    SPB saved_{};
    intptr_t hmod_ = 0;
    std::vector<std::function<void(HWND)>> steps_;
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
    const std::string name = "a-picture-with-a-rather-long-file-name.tif";  // 42 characters
    answer_selector(write(name, bytes));
    ASSERT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
    const Shown s = shown();
    ASSERT_EQ(s.nparts, 1u);
    vxtiff::Image want;
    ASSERT_EQ(tk::read(bytes, &want), 0);
    ASSERT_EQ(s.part_bytes.size(), sizeof(BMP) + want.rows.size());
    EXPECT_EQ(s.part_bytes[offsetof(BMP, esize)], 1);
    EXPECT_TRUE(std::equal(want.rows.begin(), want.rows.end(), s.part_bytes.begin() + sizeof(BMP)));
    ASSERT_NE(s.hlut, 0);
    std::vector<RDEF> lut(256);
    ASSERT_EQ(emm_get(s.hlut, sizeof(TLT), 1024, lut.data()), 0);
    EXPECT_EQ(std::memcmp(lut.data(), want.lut.data(), 1024), 0);
    uint32_t w = 0, h = 0;
    int16_t kind = 0;
    pic_info(vxt::data_of(frame_), nullptr, &kind, &w, &h);
    EXPECT_EQ(w, 21u);
    EXPECT_EQ(h, 9u);
    EXPECT_EQ(kind, 17);  // 8 bits with a colour table
    EXPECT_EQ(frame_name(), name.substr(0, 31));
}

TEST_F(TiffDriver, RefusedAndDamagedFilesLeaveTheFrameAsItWas)
{
    const auto bytes = palette_file();
    answer_selector(write("first.tif", bytes));
    ASSERT_EQ(exec(0), 0);
    const Shown before = shown();
    const std::string name = frame_name();
    tk::Spec fax;
    fax.bits = 1;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    const auto base = tk::scratch() / "driver_fax.tif";
    tk::write_libtiff(base, fax, tk::pattern(fax));
    auto cut = bytes;
    cut.resize(cut.size() - 40);
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* alert;
    } cases[] = {
        {"cut.tif", cut, "Invalid TIFF File"},
        {"text.tif", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "Invalid TIFF File"},
        {"g4.tif", tk::slurp(tk::tiffcp(base, "-c g4", "g4")), "Unsupported Compression Format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        captions.clear();
        answer_selector(write(c.file, c.bytes));
        EXPECT_EQ(exec(0), -1);
        EXPECT_EQ(captions, std::vector<std::string>{c.alert});
        const Shown after = shown();
        EXPECT_EQ(after.part, before.part);
        EXPECT_EQ(after.part_bytes, before.part_bytes);
        EXPECT_EQ(after.hlut, before.hlut);
        EXPECT_EQ(frame_name(), name);
    }
    // A cancelled selector changes nothing and answers 1.
    on_dialog = nullptr;
    EXPECT_EQ(exec(0), 1);
    EXPECT_EQ(shown().part, before.part);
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
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_COMPRESS, BN_CLICKED), LPARAM(GetDlgItem(dlg, IDC_COMPRESS)));
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_COMPRESS), BST_CHECKED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_COMPRESSION)));
        EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_COMPRESSION), CB_GETCOUNT, 0, 0), 2);  // PackBits, LZW
        SendMessageA(GetDlgItem(dlg, IDC_COMPRESSION), CB_SETCURSEL, 1, 0);
        CheckRadioButton(dlg, 101, IDC_MAC, IDC_MAC);
        vxwin_dialog_press(dlg, IDOK);
    }});
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(caption, "Export TIFF 6.0 Image");
    const auto written = tk::slurp(out);
    ASSERT_GT(written.size(), 8u);
    EXPECT_EQ(written[0], 'M');
    vxtiff::Image back, want;
    ASSERT_EQ(tk::read(written, &back), 0);
    ASSERT_EQ(tk::read(bytes, &want), 0);
    EXPECT_EQ(back.intf.compression, 5);
    EXPECT_EQ(back.rows, want.rows);
    EXPECT_EQ(std::memcmp(back.lut.data(), want.lut.data(), 1024), 0);
    EXPECT_TRUE(tk::same_pixels(tk::libtiff_pixels(out), want));

    const auto none = dir / "cancelled.tif";
    answer_selector(none, {[](HWND dlg) { vxwin_dialog_press(dlg, IDCANCEL); }});
    EXPECT_EQ(exec(1), 1);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // nothing left beside
}

TEST_F(TiffDriver, ExportRefusesA16BitPartBeforeAskingForAFile)
{
    answer_selector(write("in.tif", palette_file()));
    ASSERT_EQ(exec(0), 0);
    const uint8_t esize = 2;
    ASSERT_EQ(emm_put(shown().part, offsetof(BMP, esize), 1, &esize), 0);
    captions.clear();
    opened_ = 0;
    EXPECT_EQ(exec(1), -1);
    EXPECT_EQ(opened_, 0u);
    EXPECT_EQ(captions, std::vector<std::string>{"Unsupported Color Format"});
}

}  // namespace
