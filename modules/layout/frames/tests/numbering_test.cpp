// Chapter and footnote numbering: the program's defaults, and the numbering kept with the selected
// text frames' texts and chains.

#include <string>
#include <vector>

#include "chaindesk.h"
#include "vxk/document.h"

namespace {

using frtest::TextFrames;

// Works the two numbering dialogs by their control numbers and checks both places a choice ends up
// in: the module's defaults in mm and the blocks of the selected text frames. Chapter levels lie
// behind a frame's FTX header as a run of 4-byte starts followed by a run of 2-byte styles, so the
// document's depth decides where the styles begin. Footnote numbering is reached through the
// frame's block in the text record it names.
constexpr uint32_t kFtx = sizeof(FTX);

class Numbering : public TextFrames {
protected:
    // The document's chapter depth, and every text frame's block made to hold that many levels.
    void depth(uint16_t d) { vxt::edit<DOC>(doc, [&](DOC& x) { x.chdepth = d; }); }
    // Gives the block 6 bytes per level and fills both runs. At depth 9 the starts take bytes 0 to
    // 35 behind the header and the styles 36 to 53, so reading them back needs the same depth.
    static void levels(int32_t f, uint16_t depth, const std::vector<int32_t>& starts, const std::vector<int16_t>& styles)
    {
        const int32_t h = vxt::data_of(f);
        ASSERT_GE(emm_resz(h, kFtx + 6 * depth, nullptr), 0);
        for (size_t k = 0; k < starts.size(); ++k) {
            ASSERT_EQ(emm_put(h, uint32_t(kFtx + 4 * k), 4, &starts[k]), 0);
            ASSERT_EQ(emm_put(h, uint32_t(kFtx + 4 * depth + 2 * k), 2, &styles[k]), 0);
        }
    }
    static std::vector<int16_t> styles(int32_t f, uint16_t depth)
    {
        std::vector<int16_t> v(depth);
        EXPECT_EQ(emm_get(vxt::data_of(f), kFtx + 4 * depth, 2 * depth, v.data()), 0);
        return v;
    }
    static std::vector<int32_t> starts(int32_t f, uint16_t depth)
    {
        std::vector<int32_t> v(depth);
        EXPECT_EQ(emm_get(vxt::data_of(f), kFtx, 4 * depth, v.data()), 0);
        return v;
    }
};

TEST_F(Numbering, DepthNineShowsSevenLevelsAndOneStyleChangeTouchesOneLevel)
{
    depth(9);
    const int32_t a = text_at(10, 10, true), b = text_at(10, 40);
    // Only a is selected. b follows it in the chain, and the change has to reach it that way.
    ASSERT_EQ(pip_link(a, b, PIP_BEHIND), 0);
    levels(a, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 0, 1, 2, 3});
    levels(b, 9, {11, 12, 13, 14, 15, 16, 17, 18, 19}, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<std::string> shown_texts;
    on_dialog = [&](HWND d) {
        // The list is filled before the first button is pressed, so a later call for the same form
        // returns without pressing anything again.
        if (!shown_texts.empty())
            return;  // the form shown again after each choice
        for (int k = 0; k < 7; ++k)
            shown_texts.push_back(text_of(d, 19 + k) + "/" + text_of(d, 26 + k));
        // Styles sit at controls 26 to 32, so level 4 is 26 + 3.
        vxwin_dialog_press(d, 29);  // level 4
        vxwin_dialog_press(d, 6);   // "A, B"
        vxwin_dialog_press(d, 33);  // OK
    };
    click(8, 3);
    // The form shows the selected frame's values, 1 to 7, and not those of b, which start at 11.
    // Levels 8 and 9 have no field.
    EXPECT_EQ(shown_texts, (std::vector<std::string>{"1/1", "2/A", "3/a", "4/I", "5/i", "6/1", "7/A"}));
    EXPECT_EQ(styles(a, 9), (std::vector<int16_t>{0, 1, 2, 1, 4, 0, 1, 2, 3}));
    EXPECT_EQ(styles(b, 9), (std::vector<int16_t>{0, 0, 0, 1, 0, 0, 0, 0, 0})) << "only level 4 changes";
    // The starts of b keep their own values although the form showed others, since no start was
    // edited.
    EXPECT_EQ(starts(b, 9), (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(mm->chntype[3], 1);
    EXPECT_EQ(mm->chsnum[6], 7);
}

TEST_F(Numbering, ShortBlocksAreLeftAsTheyAre)
{
    // Seven levels fill 42 bytes behind the header where nine need 54. Level 1's start is inside
    // such a block, but the styles of levels 4 to 9 would begin at byte 42, past its end.
    depth(9);
    const int32_t a = text_at(10, 10, true);
    // The block a new frame gets holds seven levels of a document of depth 7, not nine.
    uint32_t size = 0;
    ASSERT_EQ(emm_size(vxt::data_of(a), &size), 0);
    const std::string before = vxt::bytes_of(vxt::data_of(a));
    on_dialog = [&](HWND d) {
        SetDlgItemTextA(d, 19, "42");
        vxwin_dialog_press(d, 33);
    };
    click(8, 3);
    const std::string after = vxt::bytes_of(vxt::data_of(a));
    // The block must not grow to make room for the missing levels.
    ASSERT_EQ(after.size(), before.size());
    int32_t first = 0;
    std::memcpy(&first, after.data() + kFtx, 4);
    EXPECT_EQ(first, 42) << "level 1's start lies inside";
    EXPECT_EQ(after.substr(kFtx + 4), before.substr(kFtx + 4)) << "styles beyond the block are not written";
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Numbering, FootnotesOfTheSelectedTextsOrTheDefaults)
{
    mm->rc_fntype = 0;
    mm->rc_fnsnum = 1;
    on_dialog = [&](HWND d) {
        // The style stored is the button's number less five: 7 gives 2 here and 9 gives 4 below.
        vxwin_dialog_press(d, 7);  // "a, b"
        SetDlgItemTextA(d, 16, "5");
        vxwin_dialog_press(d, 33);
    };
    click(8, 4);  // no text frame: the defaults only
    EXPECT_EQ(mm->rc_fntype, 2);
    EXPECT_EQ(mm->rc_fnsnum, 5);

    const int32_t a = text_at(10, 10, true), b = text_at(50, 10, true);
    std::string start;
    on_dialog = [&](HWND d) {
        start = text_of(d, 16);
        vxwin_dialog_press(d, 9);  // "i, ii"
        SetDlgItemTextA(d, 16, "3");
        vxwin_dialog_press(d, 33);
    };
    click(8, 4);
    for (int32_t f : {a, b}) {
        // The numbering is read from the text record, reached from the frame by its data block and
        // that block's text handle.
        const TXT t = vxt::read_rec<TXT>(vxt::read_rec<FTX>(vxt::data_of(f)).text);
        EXPECT_EQ(t.fntype, 4);
        EXPECT_EQ(t.fsnum, 3u);
    }
    EXPECT_EQ(mm->rc_fntype, 4);

    // A style other than the current one is chosen first, so a Cancel that stored it would show.
    on_dialog = [&](HWND d) {
        vxwin_dialog_press(d, 5);
        vxwin_dialog_press(d, 34);  // Cancel
    };
    click(8, 4);
    EXPECT_EQ(mm->rc_fntype, 4);
}

}  // namespace
