// The Clipboard box as a user meets it, the program started with its staged setup: a picture frame
// copied with "Copy frame from page" shows in its entry, the entry marked as selected; a click
// takes the selection away and a second gives it back; "Copy frame from clipboard" in a second
// document puts the frame on that document's page. The thumbnail and the box are compared with
// checked-in pictures.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "clip_seam.h"
#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "textuser.h"
#include "user.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;
using program::click_box;

constexpr uint32_t kClip = vx_fourcc("_CLP");
constexpr int kNew = 18;

class ClipboardBox : public program::UserTest {};

// The pixels of the first raster part of the picture of frame f.
std::string picture_of(int32_t f)
{
    int32_t pic = 0, part = 0;
    uint32_t size = 0;
    if (emm_get(f, sizeof(FRH), 4, &pic) < 0 || !pic || emm_get(pic, sizeof(BMH), 4, &part) < 0 ||
        emm_size(part, &size) < 0)
        return {};
    std::string s(size, '\0');
    emm_get(part, 0, size, s.data());
    return s.substr(sizeof(BMP));
}

TEST_F(ClipboardBox, AFrameCopiedShowsInItsEntryAndGoesIntoAnotherDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        rasterui::quarters_picture(p, dir.path());
        const int32_t picture = program::page_frames().back();
        const std::string pixels = picture_of(picture);
        ASSERT_FALSE(pixels.empty());
        const int32_t first = pgm_gchdoc();

        // Modify Frame and a click on the picture, which alone is selected; then Copy frame from
        // page.
        program::click_slot(p, program::kFrames);
        click_box(p, 37 + 18, 208 + 18);
        const RECT b = program::box(picture);
        vxwin_input_click(vxwin_client_point(program::doc_window(), (b.left + b.right) / 2, (b.top + b.bottom) / 2),
                          VK_LBUTTON);
        p.run_for(300);
        program::click_slot(p, kClip);
        {
            Answers none;
            click_box(p, 37 + 18, 208 + 18);
            EXPECT_TRUE(none.seen().empty());
        }
        p.pump();
        const HWND box = program::top_box();
        const int cap = GetSystemMetrics(SM_CYCAPTION);
        const RECT title{0, 0, 200, cap + 3};
        program::shot("clipboard-box-copied");
        // The entry's thumbnail: the picture frame drawn whole into it.
        kwin::expect_pixels("clipboard_thumbnail", program::picture(box, RECT{19, 27 + cap, 19 + 87, 27 + cap + 31}), 87,
                            31);
        kwin::expect_picture(box, "clipboard_box_selected", {title});

        // A click on the selected entry takes the selection away, a second click gives it back.
        click_box(p, 60, 25 + 18);
        kwin::expect_picture(box, "clipboard_box_unselected", {title});
        click_box(p, 60, 25 + 18);
        kwin::expect_picture(box, "clipboard_box_selected", {title});

        // A second document: Copy frame from clipboard puts the picture frame on its page.
        program::command(p, kNew);
        ASSERT_NE(pgm_gchdoc(), first);
        const size_t before = program::page_frames().size();
        program::click_slot(p, kClip);
        {
            Answers none;
            click_box(p, 37 + 18, 245 + 18);
            EXPECT_TRUE(none.seen().empty());
        }
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_EQ(frames.size(), before + 1);
        EXPECT_TRUE(picture_of(frames.back()) == pixels) << "the copy holds the picture";
        program::shot("clipboard-box-pasted");
    });
}

// A frame of every kind on the sample document's page copied in turn: each entry's thumbnail shows
// its frame, more than the light grey it starts as.
TEST_F(ClipboardBox, EveryKindOfFrameShowsInItsThumbnail)
{
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(vxwin::path_from_native((dir / "SAMPLE.VDK").string())), 0);
        // The topmost frame of each kind (the group under the page's others is the group of two
        // shapes); the line is left out, a click on it does not select it.
        std::vector<std::pair<uint8_t, int32_t>> firsts;
        const std::vector<int32_t> frames = program::page_frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            const int32_t f = *it;
            uint8_t kind = 0;
            dom_frtype(f, &kind, nullptr, nullptr);
            if (kind != RK_LIF && std::none_of(firsts.begin(), firsts.end(), [&](const auto& k) { return k.first == kind; }))
                firsts.emplace_back(kind, f);
        }
        ASSERT_EQ(firsts.size(), 4u) << "text, picture, group and raster area";
        const int cap = GetSystemMetrics(SM_CYCAPTION);
        for (size_t row = 0; row < firsts.size(); ++row) {
            const auto [kind, f] = firsts[row];
            SCOPED_TRACE(int(kind));
            program::click_slot(p, program::kFrames);
            click_box(p, 37 + 18, 208 + 18);  // Modify Frame
            const RECT b = program::box(f);
            vxwin_input_click(vxwin_client_point(program::doc_window(), (b.left + b.right) / 2, (b.top + b.bottom) / 2),
                              VK_LBUTTON);
            p.run_for(300);
            FRH h{};
            ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
            ASSERT_NE(h.hd.gstat & FRH_SELECTED, 0) << "the click selected it";
            program::click_slot(p, kClip);
            {
                Answers none;
                click_box(p, 37 + 18, 208 + 18);  // Copy frame from page: the entry in the next row
                EXPECT_TRUE(none.seen().empty());
            }
            ASSERT_EQ(vxk_seam::clip_state().clip.sld.nentry, int32_t(row + 1));
            const int top = 27 + 36 * int(row) + cap;
            const std::vector<uint32_t> thumb = program::picture(program::top_box(), RECT{19, top, 19 + 87, top + 31});
            EXPECT_GT(std::count_if(thumb.begin(), thumb.end(), [](uint32_t c) { return c != 0xC0C0C0; }), 40);
        }
        program::shot("clipboard-box-kinds");
    });
}

}  // namespace
