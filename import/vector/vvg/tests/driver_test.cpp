// The staged VVG driver on the kernel's document desk: a file of another writer imported into the
// selected vector frame, our export read back, and refused files that keep the drawing.

#include "drvdesk.h"

#include <cstring>

#include "vxk/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A drawing record of two path objects, one in a group, as a file in the layout another program
// writes: big-endian, 26-byte path headers, 14-byte group header, end entry 48.
Bytes hand_built(int16_t version = 1100)
{
    const Bytes path = {0, 4, 0, 0, 0, 40, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 0x0F, 0xFF, 0, 0, 0x20, 0, 0, 0xFF, 0, 0, 0, 0x14,
                        0, 0, 0, 0, 0, 0, 0, 1, 0x40, 0, 0x40, 0, 0, 15};
    Bytes objects = path;
    const Bytes group_head = {0, 32, 0, 0, 0, uint8_t(14 + path.size()), 0x20, 0, 0x20, 0, 0x20, 0, 0x20, 0};
    objects.insert(objects.end(), group_head.begin(), group_head.end());
    objects.insert(objects.end(), path.begin(), path.end());
    objects.insert(objects.end(), {0, 48});
    Bytes f = {'V', 'E', 'L', 'M', 'O', 'R', 'A', 'V', 'V', 'G', uint8_t(version >> 8), uint8_t(version)};
    const uint32_t len = uint32_t(objects.size() + 4);
    f.insert(f.end(), {0, 3, uint8_t(len >> 24), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)});
    f.insert(f.end(), {0x1C, 0x20, 0x0E, 0x10});  // 7200 x 3600 units
    f.insert(f.end(), objects.begin(), objects.end());
    f.insert(f.end(), {0xFF, 0xFF});
    return f;
}

class VvgDriver : public drvdesk::DriverTest {
protected:
    VvgDriver() : DriverTest("vvg.vxv", MK_IVECTOR | MK_EVECTOR, RK_OGR) {}

    Bytes group() const { return data_bytes(); }
    OGR head() const
    {
        OGR g;
        std::memcpy(&g, group().data(), sizeof g);
        return g;
    }
    // The frame is named after the file with its folder, as the selector gave it.
    bool named_with_path(const std::string& file) const
    {
        const std::string n = frame_name();
        return n.size() > file.size() + 1 && n.ends_with(file) && (n[n.size() - file.size() - 1] == '\\' || n[n.size() - file.size() - 1] == '/');
    }
    int32_t import(const std::string& name, const Bytes& bytes)
    {
        captions.clear();
        answer_selector(write(name, bytes));
        return exec(0);
    }
};

TEST_F(VvgDriver, ImportsAFileOfAnotherWriter)
{
    const auto path = write("plan.vvg", hand_built());
    answer_selector(path);
    ASSERT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(selector_title, "Import VVG File");
    EXPECT_EQ(name_of_driver(), "VVG 1.x");
    // 7200 units of 1/720 inch are 254 mm, in base units of 0.1 micrometre.
    EXPECT_EQ(head().bestw, 2540000u);
    EXPECT_EQ(head().besth, 1270000u);
    const Bytes g = group();
    ASSERT_EQ(g.size(), sizeof(OGR) + 42 + 32 + 42 + 2);
    VOH v;
    std::memcpy(&v, g.data() + sizeof(OGR), sizeof v);
    EXPECT_EQ(v.nxtoff, 42u);
    EXPECT_EQ(v.width, 16384);
    EXPECT_EQ(v.ardef.red, 0xFF);
    EXPECT_EQ(v.lrdef.spec, 2);
    EXPECT_EQ(v.ldef.width, 20u);
    GVOH gr;
    std::memcpy(&gr, g.data() + sizeof(OGR) + 42, sizeof gr);
    EXPECT_EQ(gr.type, 32);
    EXPECT_EQ(gr.nxtoff, 32u + 42);
    EXPECT_EQ(gr.visoff, 32u);
    EXPECT_TRUE(named_with_path("plan.vvg")) << frame_name();
}

TEST_F(VvgDriver, ExportedDrawingsComeBackTheSame)
{
    ASSERT_EQ(import("in.vvg", hand_built()), 0);
    const Bytes before = group();
    answer_selector(dir / "out.vvg");
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(selector_title, "Export VVG File");
    EXPECT_TRUE(captions.empty());
    ASSERT_TRUE(std::filesystem::exists(dir / "out.vvg"));
    EXPECT_EQ(files_in_dir(), 2u);  // nothing left beside it
    ASSERT_EQ(dsm_empty(vxt::data_of(frame_)), 0);
    answer_selector(dir / "out.vvg");
    ASSERT_EQ(exec(0), 0);
    EXPECT_EQ(group(), before);
}

TEST_F(VvgDriver, RefusedFilesKeepTheDrawing)
{
    ASSERT_EQ(import("in.vvg", hand_built()), 0);
    const Bytes before = group();
    Bytes foreign = hand_built();
    foreign[8] = 'X';
    Bytes no_drawing = hand_built();
    no_drawing[13] = 9;  // the drawing record becomes one of another type
    Bytes damaged = hand_built();
    damaged[12 + 6 + 4 + 5] = 0xF0;  // the first path longer than the record
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<std::string> alerts;
    } cases[] = {
        {"foreign.vvg", foreign, {"kernel 17"}},
        {"newer.vvg", hand_built(1201), {"kernel 70"}},
        {"damaged.vvg", damaged, {"kernel 17"}},
        {"nodrawing.vvg", no_drawing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(c.name, c.bytes), -1);
        if (!c.alerts.empty()) {
            EXPECT_EQ(captions, c.alerts);
        }
        EXPECT_EQ(group(), before);
        EXPECT_TRUE(named_with_path("in.vvg")) << frame_name();
    }
}

}  // namespace
