// Frames through the clipboard box: copied and pasted, cut and moved back, and what is refused: a
// piped text frame, a protected frame, an object that is no frame; deleting asks whether the frame
// or the clipboard's object goes.

#include <algorithm>
#include <string>
#include <vector>

#include "framedesk.h"
#include "runtime/clip_seam.h"
#include "vxk/chain.h"
#include "vxk/store.h"

namespace {

using frtest::FrameModule;

const std::string kPiped = "This function cannot be executed as the selected frame is part of a piped text chain.";
const std::string kNotAFrame = "The selected object in the clipboard is not a frame. It cannot be copied to the page.";
const std::string kWhich = "Should the selected frame or the object in the clipboard be deleted?";

class Clip : public FrameModule {
protected:
    static std::vector<int32_t> entries() { return vxt::Doc::list(vxk_seam::clip_state().obj_list); }
    std::vector<int32_t> page() { return frames_of(page_sub()); }
    bool on_page(int32_t f)
    {
        const std::vector<int32_t> v = page();
        return std::find(v.begin(), v.end(), f) != v.end();
    }
};

TEST_F(Clip, CopyAndPasteAddAFrameWhereTheFirstIs)
{
    const int32_t f = frame(100000, 200000, 300000, 100000, RK_RAF, true);
    const size_t n = page().size();
    clip_icon(CLP_COPY);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(page().size(), n);
    clip_icon(CLP_PASTE);
    ASSERT_EQ(page().size(), n + 1);
    const FRH copy = vxt::frame(page().back());
    EXPECT_NE(page().back(), f);
    EXPECT_EQ(std::make_tuple(copy.xpos, copy.ypos, copy.width, copy.height),
              std::make_tuple(100000, 200000, 300000u, 100000u));
    EXPECT_EQ(entries().size(), 1u) << "the entry stays";
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Clip, CutTakesTheFrameOffAndMoveBringsItBack)
{
    const int32_t f = frame(100000, 200000, 300000, 100000, RK_LIF, true);
    clip_icon(CLP_CUT);
    EXPECT_FALSE(on_page(f));
    ASSERT_EQ(entries().size(), 1u);
    clip_icon(CLP_MOVE);
    EXPECT_TRUE(on_page(f));
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Clip, WhatCannotBeCutStaysOnThePage)
{
    // A piped text frame.
    const int32_t t1 = text_frame(100000, 100000, 300000, 200000, true);
    const int32_t t2 = text_frame(100000, 400000, 300000, 200000);
    ASSERT_EQ(pip_link(t1, t2, PIP_BEHIND), 0);
    clip_icon(CLP_CUT);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kPiped});
    EXPECT_TRUE(on_page(t1));
    EXPECT_TRUE(entries().empty());
    // A protected frame.
    vxt::edit<FRH>(t1, [](FRH& f) { f.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t locked = frame(500000, 100000, 100000, 100000, RK_RAF, true);
    vxt::edit<FRH>(locked, [](FRH& f) { f.hd.gstat |= FRH_PROTECTED; });
    clip_icon(CLP_CUT);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#25"});
    EXPECT_TRUE(on_page(locked));
    // Two selected frames.
    vxt::edit<FRH>(locked, [](FRH& f) { f.hd.gstat &= uint8_t(~FRH_PROTECTED); });
    select(t2);
    clip_icon(CLP_COPY);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#21"});
    EXPECT_TRUE(entries().empty());
}

TEST_F(Clip, AskingForTheCopyTypeCancelledCopiesNothing)
{
    frame(100000, 200000, 300000, 100000, RK_RAF, true);
    mm->cpspec = 3;
    std::vector<std::string> opened;
    on_dialog = [&](HWND d) {
        char text[64] = "";
        GetWindowTextA(d, text, sizeof text);
        opened.push_back(text);
        vxwin_dialog_press(d, 12);  // its Cancel
    };
    clip_icon(CLP_COPY);
    EXPECT_EQ(opened, std::vector<std::string>{"Set Copy Options"});
    EXPECT_TRUE(entries().empty());
}

// An object of the frame module's clipboard that is no frame: a vector group put in place of the
// copied frame.
TEST_F(Clip, AnObjectThatIsNoFrameIsNotPasted)
{
    frame(100000, 200000, 300000, 100000, RK_RAF, true);
    clip_icon(CLP_COPY);
    ASSERT_EQ(entries().size(), 1u);
    const int32_t copied = entries()[0];
    // The frame module's clipboard document of this document holds the entry in its master list.
    int32_t idx = -1;
    XSD x{};
    ASSERT_EQ(fre_xmd(vxt::read_rec<DOC>(doc).dxmdlst, 128, int32_t(frtest::kFrames), &idx, &x), 0);
    const int32_t clipdoc = vxt::Doc::list(vxt::Doc::list(x.hxmd)[0])[0];
    const int32_t group = vxt::make(RK_OGR);
    ASSERT_GE(dsm_overlink(copied, group, vxt::read_rec<DOC>(clipdoc).mpglst), 0);
    ASSERT_GE(dsm_overlink(copied, group, vxk_seam::clip_state().obj_list), 0);
    const size_t n = page().size();
    clip_icon(CLP_PASTE);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNotAFrame});
    EXPECT_EQ(page().size(), n);
}

TEST_F(Clip, DeleteAsksWhatGoes)
{
    const int32_t f = frame(100000, 200000, 300000, 100000, RK_RAF, true);
    clip_icon(CLP_COPY);
    ASSERT_EQ(entries().size(), 1u);
    // With a frame selected: Cancel, then Frame.
    answers = {3};
    clip_icon(CLP_DELETE);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kWhich});
    EXPECT_TRUE(on_page(f));
    answers = {1};
    clip_icon(CLP_DELETE);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kWhich});
    EXPECT_FALSE(on_page(f));
    EXPECT_EQ(entries().size(), 1u);
    // Nothing selected: the clipboard's object, after the kernel's question answered Yes.
    answers = {1};
    clip_icon(CLP_DELETE);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#215"});
    EXPECT_TRUE(entries().empty());
}

}  // namespace
