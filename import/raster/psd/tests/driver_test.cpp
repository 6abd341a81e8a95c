// The Photoshop driver as the kernel loads and runs it on the selected picture frame: import
// through the file selector, refusals that leave the frame as it was, the CMYK question, and
// export with its limits and questions.

#include <cstring>

#include "drvdesk.h"
#include "psdkit.h"
#include "rascodec.h"

namespace {

class PsdDriver : public drvdesk::DriverTest {
protected:
    PsdDriver() : DriverTest("psd.vxr") {}

    // A picture of ImageMagick's making from a source of ours.
    static std::vector<uint8_t> im_file(const pk::Source& src, const std::string& args, const std::string& name)
    {
        const auto in = pk::write_pnm(src, name + (src.spp == 3 ? ".ppm" : ".pgm"));
        return pk::slurp(pk::run_convert("'" + in.string() + "' " + args, pk::scratch() / (name + ".psd")));
    }
    static std::vector<uint8_t> palette_file()
    {
        return im_file(pk::source(37, 23, 3, true), "-type Palette -depth 8 -compress RLE", "palette");
    }

    // A part of the given size and element size made the frame's picture, bypassing any reader.
    int32_t set_part(uint32_t w, uint32_t h, uint8_t esize)
    {
        int32_t hbmp = 0;
        void* p = nullptr;
        EXPECT_EQ(dsm_ocreate(RK_BMP, 0, &hbmp), 0);
        const uint32_t aw = ras::align4(esize == 0 ? (w + 7) / 8 : esize == 1 ? w : 4 * w);
        EXPECT_GE(emm_resz(hbmp, uint32_t(sizeof(BMP) + size_t(aw) * h), &p), 0);
        static_cast<BMP*>(p)->esize = esize;
        emm_ewrite(hbmp);
        EXPECT_EQ(pic_set(vxt::data_of(frame_), hbmp, w, h), 0);
        return hbmp;
    }
};

TEST_F(PsdDriver, ImportMakesThePartTheFramesOnlyPartWithItsColourTableAndName)
{
    const auto bytes = palette_file();
    pk::Image want;
    ASSERT_EQ(pk::read(bytes, &want), 0);
    ASSERT_EQ(want.lut.size(), 256u);
    // 8 bits with a colour table
    expect_imported("a-picture-with-a-rather-long-file-name.psd", bytes, want.rows, 1, want.lut, {37, 23, 17});
}

TEST_F(PsdDriver, RefusedAndDamagedFilesLeaveTheFrameAsItWas)
{
    const auto bytes = palette_file();
    answer_selector(write("first.psd", bytes));
    ASSERT_EQ(exec(0), 0);
    auto with = [&](size_t at, uint16_t v) {
        auto f = bytes;
        ras::wr16(&f[at], v, true);
        return f;
    };
    auto cut = bytes;
    cut.resize(cut.size() - 10);
    expect_refused({
        {"v2.psd", with(4, 2), "Unsupported Version Number"},
        {"lab.psd", with(24, 9), "Unsupported Format"},
        {"colours.psd", with(28, 767), "Bad Format"},   // colour data of 767 bytes
        {"sections.psd", with(26, 0x7FFF), "Bad Format"},  // past the end
        {"cut.psd", cut, "Bad Format"},
        {"text.psd", {'h', 'e', 'l', 'l', 'o'}, "Invalid Format"},
        {"empty.psd", {}, "Invalid Format"},
    });
}

TEST_F(PsdDriver, CmykAsksWithoutTheSeparationModule)
{
    const auto file = write("cmyk.psd", im_file(pk::source(20, 10, 3), "-colorspace CMYK -depth 8", "cmyk"));
    answer = 2;  // Cancel
    answer_selector(file);
    EXPECT_EQ(exec(0), -1);
    EXPECT_EQ(captions, std::vector<std::string>{"CYMK-Separated Image"});
    EXPECT_EQ(shown().nparts, 0u);
    answer = 1;  // Continue
    captions.clear();
    answer_selector(file);
    ASSERT_EQ(exec(0), 0);
    EXPECT_EQ(captions, std::vector<std::string>{"CYMK-Separated Image"});
    const Shown sh = shown();
    EXPECT_EQ(sh.part_bytes[offsetof(GSH, sstat)] & 3, 3);
    EXPECT_EQ(sh.part_bytes[offsetof(BMP, esize)], 3);

    ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/separation.vxm").c_str(), 0, 0, 1, 0), 1);
    captions.clear();
    answer_selector(file);
    EXPECT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
}

// A bitmap 29 pixels wide comes back raw with the same bits; 30 wide, packed; the file is
// replaced only when complete.
TEST_F(PsdDriver, ExportWritesRawBelowThirtyPixelsAndPackBitsFrom)
{
    for (uint32_t w : {29u, 30u}) {
        SCOPED_TRACE(w);
        pk::Source src = pk::source(w, 11, 1);
        for (auto& v : src.px)
            v = v < 128 ? 0 : 255;
        const auto in = im_file(src, "-type Bilevel -depth 1 -compress None", "bitmap" + std::to_string(w));
        answer_selector(write("in.psd", in));
        ASSERT_EQ(exec(0), 0);
        const auto out = dir / "out.psd";
        vxtest::write_file(out, "old");
        answer_selector(out);
        captions.clear();
        ASSERT_EQ(exec(1), 0);
        EXPECT_EQ(captions, std::vector<std::string>{"kernel 32"});  // the selector's "replace?"
        const auto written = pk::slurp(out);
        pk::Image back, want;
        ASSERT_EQ(pk::read(written, &back), 0);
        ASSERT_EQ(pk::read(in, &want), 0);
        EXPECT_EQ(back.inf.psfh.mode, 0);
        EXPECT_EQ(back.inf.psfh.compression, w < 30 ? 0 : 1);
        EXPECT_EQ(back.rows, want.rows);
        if (w < 30) {  // both files end with the same raw bits
            const size_t n = size_t(want.inf.psfh.height) * ((w + 7) / 8);
            EXPECT_TRUE(std::equal(written.end() - std::ptrdiff_t(n), written.end(), in.end() - std::ptrdiff_t(n)));
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // nothing left beside
}

TEST_F(PsdDriver, ExportRefusalsAndTheMonochromeQuestion)
{
    set_part(1, 30001, 1);
    const auto out = dir / "out.psd";
    answer_selector(out);
    EXPECT_EQ(exec(1), -1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Image Too Large", "Generel Export Error"}));
    EXPECT_FALSE(std::filesystem::exists(out));

    // A two-colour bitmap: Cancel fails, Yes writes it black and white.
    set_part(16, 4, 0);
    int32_t hlut = 0;
    void* p = nullptr;
    ASSERT_EQ(dsm_ocreate(RK_TLT, 0, &hlut), 0);
    ASSERT_GE(emm_resz(hlut, sizeof(TLT) + 8, &p), 0);
    emm_ewrite(hlut);
    ASSERT_EQ(dsm_link(hlut, vxt::data_of(frame_)), 0);
    for (int16_t button : {2, 1}) {
        SCOPED_TRACE(button);
        answer = button;
        captions.clear();
        answer_selector(out);
        EXPECT_EQ(exec(1), button == 1 ? 0 : -1);
        EXPECT_EQ(captions.front(), "Duocrome Export");
        EXPECT_EQ(std::filesystem::exists(out), button == 1);
    }
}

}  // namespace
