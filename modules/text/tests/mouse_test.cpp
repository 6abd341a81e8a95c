// The mouse in text frames: entering a frame after the frame module selected it, an empty block
// released on its start, dragging marked text (Ctrl alone copies), the drop forms, the first
// ruler that cannot be dragged, the right button's modes and the events left to the frame module.

#include <dlfcn.h>

#include "editing.h"

// The kernel's paste, failing once when a test asks for it.
static int g_paste_failures = 0;

int32_t txt_paste(int32_t hdtxt, int32_t hstxt, int32_t doff, int32_t sstart, int32_t send, uint16_t flags)
{
    using Fn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, uint16_t);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z9txt_pasteiiiiit"));
    if (g_paste_failures > 0) {
        --g_paste_failures;
        return -4;
    }
    return real(hdtxt, hstxt, doff, sstart, send, flags);
}

namespace {

using namespace tt;

constexpr uint16_t kCtrl = 0x0400, kShift = 0x0200;

class Mouse : public Editing {
protected:
    // Drags the marked block from offset `from` to the cell at `to`, dropping there.
    void drag_text(int32_t from, int32_t to, uint16_t shift)
    {
        const POINT drop = at(to);
        ASSERT_EQ(press(at(from), 1, 1, 1, shift), 0);
        ASSERT_EQ(pdt->state, TS_TEXTDRAG);
        EXPECT_EQ(mpos(drop, 1, shift), 0);
        EXPECT_EQ(mpos(drop, 0, shift), 0);
        EXPECT_EQ(pdt->state, TS_TEXT);
    }
};

TEST_F(Mouse, AClickIntoAnUnselectedFrameEntersItAtTheNextEvent)
{
    llf_delted(nullptr, nullptr, pdt, 0);
    const POINT p = at(range(1).first + 10);
    EXPECT_EQ(press(p), EV_NOTCONSUMED);
    EXPECT_EQ(pdt->state, TS_IDLE);
    EXPECT_EQ(search_flag, 1);
    // The frame module selects the frame; the next event enters it.
    select(f[1]);
    EXPECT_EQ(mpos(p), 0);
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(pdt->f.hfrh, f[1]);
    EXPECT_EQ(search_flag, 0);
    EXPECT_EQ(mm->femode, 1);
}

TEST_F(Mouse, ReleasingOnTheStartRemovesTheEmptyBlock)
{
    const POINT p = at(first_char + 18);
    EXPECT_EQ(press(p, 1, 1, 1), 0);
    EXPECT_EQ(pdt->state, TS_BLOCKDRAG);
    EXPECT_EQ(pdt->b.valid, 1);
    EXPECT_EQ(mpos(p, 0), 0);
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(pdt->b.valid, 0);
    EXPECT_EQ(cursor_toff(), first_char + 18);
}

TEST_F(Mouse, DraggedTextIsCopiedWithCtrlAloneAndMovedOtherwise)
{
    // "alpha1 " is dragged in front of "alpha4".
    const int32_t w = first_char + 7, target = first_char + 28;
    const string word = text.substr(size_t(w), 7);
    ASSERT_EQ(word, "alpha1 ");
    struct Case {
        const char* what;
        uint16_t shift;
        bool copied;
    } cases[] = {{"Ctrl", kCtrl, true}, {"none", 0, false}, {"Ctrl and Shift", kCtrl | kShift, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text = now();
        ASSERT_EQ(llb_set(pdt, w, w + 7), 0);
        drag_text(w + 2, target, c.shift);
        const string want = c.copied ? text.substr(0, size_t(target)) + word + text.substr(size_t(target))
                                     : text.substr(0, size_t(w)) + text.substr(size_t(w + 7), size_t(target - w - 7)) +
                                           word + text.substr(size_t(target));
        EXPECT_EQ(plain(now()), plain(want));
        EXPECT_EQ(pdt->b.valid, 0);
        // Moved back for the next case.
        if (!c.copied) {
            ASSERT_EQ(llb_set(pdt, target - 7, target), 0);
            drag_text(target - 5, w, 0);
        } else {
            ASSERT_EQ(llb_set(pdt, target, target + 7), 0);
            ASSERT_EQ(fnc_delete(), 0);
        }
        EXPECT_EQ(plain(now()), plain(text));
    }
    // A drop on the block itself only unmarks it.
    ASSERT_EQ(llb_set(pdt, w, w + 7), 0);
    drag_text(w + 1, w + 4, 0);
    EXPECT_EQ(plain(now()), plain(text));
    EXPECT_EQ(pdt->b.valid, 0);
}

TEST_F(Mouse, AFailedDropPutsTheMovedTextBack)
{
    const int32_t w = first_char + 7;
    ASSERT_EQ(llb_set(pdt, w, w + 7), 0);
    g_paste_failures = 1;
    drag_text(w + 2, first_char + 28, 0);
    EXPECT_EQ(g_paste_failures, 0);
    EXPECT_EQ(plain(now()), plain(text));
}

TEST_F(Mouse, DraggingTextOverTheEmptyPageShowsNoDrop)
{
    ASSERT_EQ(llb_set(pdt, first_char + 7, first_char + 14), 0);
    ASSERT_EQ(press(at(first_char + 9), 1, 1, 1), 0);
    EXPECT_EQ(GetCursor(), mf_txtmove);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(llf_xywh(nullptr, f[0], &x, &y, &w, &h), 0);
    EXPECT_EQ(mpos(POINT{x + w + 20, y + 5}, 1), 0);
    EXPECT_EQ(GetCursor(), mf_nodrop);
    EXPECT_EQ(pdt->state, TS_TEXTDRAG);
    // Released out there: nothing dropped.
    EXPECT_EQ(mpos(POINT{x + w + 20, y + 5}, 0), 0);
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(plain(now()), plain(text));
}

TEST_F(Mouse, TheFirstRulerCannotBeDragged)
{
    ASSERT_EQ(llb_set(pdt, first_char, first_char + 14), 0);
    select_ruler(0);
    ASSERT_EQ(press(at(first_char + 3), 1, 1, 1), 0);
    EXPECT_EQ(alerts_text, std::vector<string>{"First Text Ruler"});
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(mpos(at(first_char + 30), 0), 0);
    EXPECT_EQ(plain(now()), plain(text));
}

TEST_F(Mouse, RightClicksGoFromBlockToRulerModeToTextMode)
{
    const int32_t c = first_char + 12;
    ASSERT_EQ(llc_txtpos(pdt, c), 0);
    ASSERT_EQ(llb_set(pdt, first_char, first_char + 5), 0);
    const POINT p = at(first_char + 40);
    EXPECT_EQ(press(p, 2), 0);
    EXPECT_EQ(pdt->b.valid, 0);
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(press(p, 2), 0);
    EXPECT_EQ(pdt->state, TS_RULER);
    EXPECT_EQ(pdt->c.valid, -1);
    EXPECT_EQ(press(p, 2), 0);
    EXPECT_EQ(pdt->state, TS_TEXT);
    EXPECT_EQ(pdt->c.valid, 1);
    EXPECT_EQ(cursor_toff(), c);
}

TEST_F(Mouse, ClicksInAnOverflowingOrEmptyFrameSayWhy)
{
    const POINT p = at(first_char + 3);
    for (const auto& [state, alert] : {std::pair{TS_OVERFLOW, "Text Overflow"}, std::pair{TS_EMPTY, "Empty Text Frame"}}) {
        SCOPED_TRACE(alert);
        alerts_text.clear();
        pdt->state = state;
        EXPECT_EQ(mpos(p), 0);
        EXPECT_TRUE(alerts_text.empty());
        EXPECT_EQ(press(p), 0);
        EXPECT_EQ(alerts_text, std::vector<string>{alert});
        EXPECT_EQ(pdt->state, state);
    }
    pdt->state = TS_TEXT;
}

TEST_F(Mouse, EventsOutsideTheFrameAreLeftToTheFrameModule)
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(llf_xywh(nullptr, f[0], &x, &y, &w, &h), 0);
    EXPECT_EQ(mpos(POINT{x - 5, y - 5}), EV_NOTCONSUMED);
    EXPECT_EQ(mpos(POINT{x + w / 2, y + h + 10}), EV_NOTCONSUMED);
    EXPECT_EQ(mpos(at(first_char + 3)), 0);
    // Alt with a click too.
    EXPECT_EQ(press(at(first_char + 3), 1, 1, 0, 0x0800), EV_NOTCONSUMED);
    // A click into the other frame of the page enters it.
    EXPECT_EQ(press(at(range(1).first + 12)), 0);
    EXPECT_EQ(pdt->f.hfrh, f[1]);
}

}  // namespace
