// The ESM driver as the kernel loads and runs it on the selected picture frame: import with its
// tone tables and whole name, refusals that leave the frame as it was, export with the proposed
// name and the pictures it refuses before asking for a file.

#include <gtest/gtest.h>

#include <cstring>

#include "drvdesk.h"
#include "esmcore.h"
#include "raskit.h"

namespace {

class EsmDriver : public drvdesk::DriverTest {
protected:
    EsmDriver() : DriverTest("esm.vxr") {}
};

// A version-4 24-bit file of 3 x 2 pixels with curves.
std::vector<uint8_t> rgb_file()
{
    std::vector<uint8_t> f(812, 0);
    std::memcpy(f.data(), "TMS", 4);
    const uint16_t words[] = {812, 3, 2, 24, 3, 8, 8, 8, 0, 4, 72, 72};
    for (size_t i = 0; i < std::size(words); ++i)
        ras::wr16(&f[4 + 2 * i], words[i], true);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 256; ++i)
            f[36 + 256 * size_t(t) + size_t(i)] = uint8_t(i / (t + 1));
    for (int i = 0; i < 18; ++i)
        f.push_back(uint8_t(10 * i));
    return f;
}

TEST_F(EsmDriver, ImportWithToneTablesAndRefusals)
{
    const std::string name = "a-picture-with-a-rather-long-name.esm";  // 37 characters, kept whole
    answer_selector(write(name, rgb_file()));
    ASSERT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(selector_title, "Import ESM Image");
    EXPECT_EQ(frame_name(), name);
    const Shown s = shown();
    EXPECT_EQ(std::vector<uint8_t>(s.part_bytes.begin() + sizeof(BMP), s.part_bytes.begin() + sizeof(BMP) + 8),
              (std::vector<uint8_t>{0, 0, 10, 20, 0, 30, 40, 50}));
    ASSERT_NE(s.hltlt, 0);
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(s.hltlt, &n), 0);
    ASSERT_EQ(n, 3u);
    int32_t t2 = 0;
    ASSERT_EQ(dsm_lstsub(s.hltlt, 2, &t2), 0);
    uint8_t v = 0;
    ASSERT_EQ(emm_get(t2, sizeof(TLT) + 200, 1, &v), 0);
    EXPECT_EQ(v, 200 / 3);

    auto bad = rgb_file();
    bad[3] = 1;
    captions.clear();
    answer_selector(write("bad.esm", bad));
    EXPECT_EQ(exec(0), -1);
    EXPECT_EQ(captions, std::vector<std::string>{"Invalid File Format"});
    EXPECT_EQ(shown().part_bytes, s.part_bytes);
    EXPECT_EQ(frame_name(), name);
}

TEST_F(EsmDriver, ExportProposesTheFramesNameAndRefusesPalettes)
{
    answer_selector(write("in.esm", rgb_file()));
    ASSERT_EQ(exec(0), 0);
    set_frame_name("PHOTO.TIF");
    const auto out = dir / "PHOTO.ESM";
    answer_selector(out);
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(selector_title, "Export ESM Image");
    EXPECT_EQ(std::filesystem::path(proposed).filename(), "PHOTO.ESM");
    ras::Image back;
    ASSERT_EQ(vxesm::read_image(raskit::slurp(out), &back), 0);
    // The picture's tone tables were applied on the way out.
    EXPECT_EQ(back.rows[2], 10 / 2);
    EXPECT_EQ(back.rows[3], 20 / 3);
    EXPECT_EQ(files_in_dir(), 2u);

    set_frame_name("");
    FRH f{};
    ASSERT_EQ(emm_get(frame_, 0, sizeof f, &f), 0);
    f.hd.sstat &= uint8_t(~0x80);
    ASSERT_EQ(emm_put(frame_, 0, sizeof f, &f), 0);
    answer_selector(dir / "x.esm");
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(std::filesystem::path(proposed).filename(), "NONAME.ESM");

    // A palette picture is refused before a file is asked for.
    int32_t hlut = 0;
    ASSERT_EQ(dsm_ocreate(RK_TLT, 0, &hlut), 0);
    ASSERT_GE(dsm_link(hlut, vxt::data_of(frame_)), 0);
    patch_part(0, 1);
    expect_export_refused("Unsupported Format");
}

}  // namespace
