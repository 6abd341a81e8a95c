// The text container: replacing ranges with their line starts, statistics, bookmarks, the split
// bar, shared style lists, clearing, and the small dialogs over a container.
#include "text/tests/spellfix.h"
#include "viewfix.h"

namespace {

using namespace zt;

class Container_ : public ViewTest, protected DialogSteps {
protected:
    // Tests queue their dialog steps in steps before the call that opens the dialog, and read the
    // titles shown from captions.
    void SetUp() override
    {
        ViewTest::SetUp();
        answer_dialogs();
    }
    // Offset and size are in bytes, two for each unit of text. An empty u is passed as a null
    // block, so the call is then a plain deletion. The block lives until xReplaceText has
    // returned.
    int replace(int32_t offset, int32_t size, const Units& u)
    {
        Block b(u);
        return int(xReplaceText(box, offset, size, u.empty() ? nullptr : &b.b));
    }
    // Collects the byte offsets in list order, so a comparison catches a missing, doubled or
    // misplaced line start. The casts rely on the link standing at the front of each node.
    std::vector<int32_t> starts()
    {
        std::vector<int32_t> got;
        for (auto* n = reinterpret_cast<_LineReference*>(tc()->tbLineList.dlFirst); n;
             n = reinterpret_cast<_LineReference*>(n->link.Next))
            got.push_back(n->Offset);
        return got;
    }
};

TEST_F(Container_, ReplacingKeepsTheLineStarts)
{
    open();
    // Replacing nothing with nothing returns 0 and must not mark the text as changed; the first
    // real insertion below does both.
    EXPECT_EQ(replace(0, 0, {}), 0) << "nothing into nothing";
    EXPECT_EQ(tc()->tbChanged, 0);
    ASSERT_EQ(replace(0, 0, chars("ab\ncd\nef")), 1);
    EXPECT_EQ(tc()->tbChanged, 1);
    EXPECT_EQ(starts(), (std::vector<int32_t>{0, 6, 12}));
    // A block ending in a line end, at a line start.
    ASSERT_EQ(replace(6, 0, chars("XY\nZ\n")), 1);
    EXPECT_EQ(str(), "ab\nXY\nZ\ncd\nef");
    // The block holds five units, ten bytes: its own line starts are 6 and 12, and the old ones at
    // 6 and 12 move on to 16 and 22.
    EXPECT_EQ(starts(), (std::vector<int32_t>{0, 6, 12, 16, 22}));
    // A deletion through a line start that ends at one: both go.
    ASSERT_EQ(replace(2, 14, {}), 1);
    EXPECT_EQ(str(), "acd\nef");
    // Bytes 2 to 16 went, and with them the starts at 6, 12 and 16; the one at 22 moves back by 14
    // to 8.
    EXPECT_EQ(starts(), (std::vector<int32_t>{0, 8}));
    check_lines();
    // Replacing the first line's end with characters joins the lines.
    ASSERT_EQ(replace(6, 2, chars("--")), 1);
    // Bytes 6 and 7 held the line end of "acd", so the second line start goes although the size of
    // the text stays the same.
    EXPECT_EQ(starts(), (std::vector<int32_t>{0}));
    _TextData td{};
    SendMessageA(box, TWM_GETTEXTDATA, 0, reinterpret_cast<LPARAM>(&td));
    EXPECT_EQ(td.lSize, 14);
    // The count is 0 for a text of one line, just as line numbers in these messages begin at 0.
    EXPECT_EQ(td.lLines, 0);
    EXPECT_EQ(SendMessageA(box, TWM_GETLINEPOS, 0, 0), 0);
    ASSERT_EQ(replace(14, 0, chars("\nlast")), 1);
    EXPECT_EQ(SendMessageA(box, TWM_GETLINEPOS, 0, 1), 16);
    EXPECT_EQ(SendMessageA(box, TWM_GETLINEPOS, 0, 2), 0) << "past the last line";
    // The offset goes in and comes back in the same field: 20 lies inside "last", which runs from
    // 16 to 24, so its line start 16 is returned.
    _LineData ld{20, 0};
    SendMessageA(box, TWM_GETNEARESTLINE, 0, reinterpret_cast<LPARAM>(&ld));
    EXPECT_EQ(ld.lOffset, 16);
    EXPECT_EQ(ld.lLine, 1);
    // Everything out: the text is empty, and stays changed.
    ASSERT_EQ(replace(0, 24, {}), 1);
    EXPECT_TRUE(starts().empty());
    SendMessageA(box, TWM_CLEAR, 0, 0);
    EXPECT_EQ(SendMessageA(box, TWM_ISCHANGED, 0, 0), 1);
}

TEST_F(Container_, Statistics)
{
    open();
    // The wanted numbers stand in the order characters, lines, nheol, nseol, paragraphs, words. In
    // "A1B" the digit parts two words. The last text has 16 units but 13 characters, as the style
    // code 8, 0, 0, 8 counts once; its five lines are one more than the codes 13, 23, 10 and 29.
    struct Row {
        Units text;
        _TextStat want;
    } const rows[] = {
        {{}, {0, 1, 0, 0, 1, 0}},
        {chars("A1B"), {3, 1, 0, 0, 1, 2}},
        {cat({chars("one two"), {13}, chars("x"), {23, 8, 0, 0, 8, 10, 29}}), {13, 5, 1, 1, 3, 3}},
    };
    for (const Row& r : rows) {
        SendMessageA(box, TWM_CLEAR, 0, 0);
        // The empty row needs no text set, since the clearing above has already taken out the
        // previous row's.
        if (!r.text.empty())
            set_text(r.text);
        _TextStat st{};
        SendMessageA(box, TWM_GETSTAT, 0, reinterpret_cast<LPARAM>(&st));
        EXPECT_EQ((std::vector<int32_t>{st.nchars, st.nlines, st.nheol, st.nseol, st.npara, st.nwords}),
                  (std::vector<int32_t>{r.want.nchars, r.want.nlines, r.want.nheol, r.want.nseol, r.want.npara,
                                        r.want.nwords}))
            << as_string(r.text);
    }
    // The statistics dialog shows the last text's counts.
    std::vector<UINT> shown;
    // Controls 960 to 965 show the six counts in the order of the rows above. The box still holds
    // the last row's text, so its numbers are expected again.
    steps.push_back([&](HWND d) {
        for (int id = 960; id <= 965; ++id)
            shown.push_back(GetDlgItemInt(d, id, nullptr, TRUE));
        vxwin_dialog_press(d, IDOK);
    });
    ShowStat(ZqInstance, box);
    EXPECT_EQ(shown, (std::vector<UINT>{13, 5, 1, 1, 3, 3}));
    EXPECT_EQ(captions, std::vector<std::string>{"Text Statistics"});
}

TEST_F(Container_, Bookmarks)
{
    open();
    set_text(chars("alpha\nbeta\ngamma"));
    // Queues one answer to the name dialog. The pointer is captured by value because the step runs
    // after this lambda has returned.
    auto name = [&](const char* n) {
        steps.push_back([n](HWND d) {
            SetDlgItemTextA(d, 2100, n);
            vxwin_dialog_press(d, IDOK);
        });
    };
    name("first");
    // The position is a byte offset: "alpha" and its line end are six units, so 12 is the start of
    // "beta".
    EXPECT_EQ(SendMessageA(box, TWM_SETBOOKMARK, 0, 12), 1);
    name("first");
    // The refused name brings up a second dialog, which needs a step of its own; both must be
    // queued before the message is sent.
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDOK); });
    EXPECT_EQ(SendMessageA(box, TWM_SETBOOKMARK, 0, 20), 0) << "a name twice";
    EXPECT_EQ(captions, (std::vector<std::string>{"Set Bookmark", "Set Bookmark", "Duplicate Name"}));
    EXPECT_EQ(CountBookmarks(box), 1);
    name("second");
    EXPECT_EQ(SendMessageA(box, TWM_SETBOOKMARK, 0, 22), 1);
    // The view's caret goes to the chosen one; Delete takes one off the list.
    std::vector<std::string> listed;
    // Deleting the first entry moves "second" up to index 0, so the selection is set again before
    // OK. The caret is then expected at 22, the start of "gamma", and one bookmark is left.
    steps.push_back([&](HWND d) {
        const HWND lb = GetDlgItem(d, 2104);
        for (int i = 0; i < int(SendMessageA(lb, LB_GETCOUNT, 0, 0)); ++i) {
            char buf[64] = "";
            SendMessageA(lb, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
            listed.push_back(buf);
        }
        SendMessageA(lb, LB_SETCURSEL, 0, 0);
        SendWmCommand(d, 2103, GetDlgItem(d, 2103), BN_CLICKED);
        SendMessageA(lb, LB_SETCURSEL, 0, 0);
        vxwin_dialog_press(d, IDOK);
    });
    SendMessageA(view(), VWM_GOTOBOOKMARK, 1, 0);
    vxwin_run_until_idle();
    EXPECT_EQ(listed, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(caret(), 22);
    EXPECT_EQ(CountBookmarks(box), 1);
    // Text inserted before a bookmark moves it.
    SendMessageA(view(), VWM_SETCURSOR, 0, 0);
    type("zz");
    SendMessageA(view(), VWM_FLUSH, 0, 0);
    EXPECT_EQ(SendMessageA(box, TWM_COUNTBOOKMARKS, 0, 0), 1);
    // The loop picks out the nodes of type 2, and -1 would mean that none was found. The two typed
    // characters take four bytes, which moves the remaining bookmark from 22 to 26.
    int32_t pos = -1;
    for (auto* m = reinterpret_cast<_MarkReferanceNode*>(tc()->tbMarkList.dlFirst); m;
         m = reinterpret_cast<_MarkReferanceNode*>(m->link.Next))
        if (m->Type == 2)
            pos = m->Position;
    EXPECT_EQ(pos, 26);
}

TEST_F(Container_, TheSplitBar)
{
    open(2, 400, 300);
    RECT r;
    GetClientRect(view(ID_WORKAREA), &r);
    EXPECT_EQ(r.bottom, 0) << "a split container opens with its top view closed";
    // Plays a whole drag through the three messages and returns the height the top view has
    // afterwards.
    auto split = [&](int y) {
        SendMessageA(box, TWM_SPLITBEGIN, 0, 0);
        SendMessageA(box, TWM_SPLITMOVE, 0, y);
        SendMessageA(box, TWM_SPLITEND, 0, 0);
        RECT w;
        GetWindowRect(view(ID_WORKAREA), &w);
        return int(w.bottom - w.top);
    };
    EXPECT_EQ(split(150), 150);
    EXPECT_EQ(split(69), 0) << "below 70 the top view closes";
    EXPECT_EQ(tc()->tbSplitPos, 0);
    // The container is 300 high, so 290 is cut back to 300 - 70 = 230.
    EXPECT_EQ(split(290), 230) << "the bottom view keeps 70";
    // The bar itself, dragged with the mouse.
    const HWND bar = GetDlgItem(box, ID_SPLIT);
    ASSERT_TRUE(bar);
    // The bar is gripped two pixels below its top edge, yet the split lands on the y where the
    // button is released, measured in the container and not reduced by the grip.
    vxwin_input_drag(vxwin_client_point(bar, 100, 2), vxwin_client_point(box, 100, 120), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(tc()->tbSplitPos, 120) << "the pointer's y";
    // Growing smaller than the split closes the top view, the split kept.
    SetWindowPos(box, nullptr, 0, 0, 400, 150, SWP_NOZORDER | SWP_NOMOVE);
    // With the split at 120, a height of 150 would leave the bottom view 30, less than the 70 it
    // keeps.
    GetWindowRect(view(ID_WORKAREA), &r);
    EXPECT_EQ(r.bottom - r.top, 0);
    EXPECT_EQ(tc()->tbSplitPos, 120);
}

TEST_F(Container_, StyleRequestsGoToTheParentText)
{
    open();
    // The inner text is a child of the frame, not of the box, so the requests below follow the
    // parent text set by message and not the window hierarchy.
    const HWND inner = CreateWindowExA(0, "TextWin", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, frame,
                                       reinterpret_cast<HMENU>(intptr_t(325)), ZqInstance, nullptr);
    SendMessageA(inner, TWM_SETPARENTTEXT, 0, reinterpret_cast<LPARAM>(box));
    const int32_t body = add_style("Body", 12 * 3760);
    // The 0 is the index of the new entry, not a failure: the next line finds the style at index 0
    // of the outer text.
    EXPECT_EQ(SendMessageA(inner, TWM_ADDSTYLEREF, 0, body), 0);
    EXPECT_EQ(SendMessageA(box, TWM_GETSTYLEREF, 0, 0), body) << "kept in the outer text's list";
    EXPECT_EQ(SendMessageA(inner, TWM_GETSTYLEREF, 0, 0), body);
    EXPECT_EQ(SendMessageA(inner, TWM_GETSTYLEREF, 0, 5), -1);
    // A null parent detaches the inner text, so its requests are answered from its own list again.
    SendMessageA(inner, TWM_SETPARENTTEXT, 0, 0);
    EXPECT_EQ(SendMessageA(inner, TWM_GETSTYLEREF, 0, 0), -1) << "its own list is empty";
    DestroyWindow(inner);
}

TEST_F(Container_, ClearingIsOneUndoStep)
{
    open();
    set_text(chars("one\ntwo"));
    SendMessageA(box, TWM_CLEAR, 0, 0);
    EXPECT_EQ(str(), "");
    // One undo must bring back both lines, and check_lines then looks at the line starts, which
    // the clearing had taken out along with the text.
    SendMessageA(box, VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "one\ntwo");
    check_lines();
}

// The kernel's hyphenation runs over the whole text and its points come back as codes, line starts
// following; a text without a word to break stays as it is.
TEST_F(Container_, HyphenatingInsertsTheKernelsPoints)
{
    // The patterns must be in place before the dictionary is made from them, and both before the
    // text is hyphenated.
    MMPB* m = mm();
    m->hhpat = spf::patterns({"a1na", "n1n"});  // ba-na-na, chan-nel
    ASSERT_EQ(sph_dcreate(&m->hhdic, m->hhpat, 0), 0);
    open();
    set_text(cat({chars("banana"), {10}, chars("channel"), {9}, chars("x\nbanana")}));
    EXPECT_EQ(SendMessageA(box, TWM_HYPHENATE, 0, 0), 1);
    const Units h{3};
    // Each point is one unit of two bytes, so the two in the first "banana" move the second line's
    // start from 14 to 18.
    EXPECT_EQ(text(), cat({chars("ba"), h, chars("na"), h, chars("na"), {10}, chars("chan"), h, chars("nel"), {9},
                           chars("x\nba"), h, chars("na"), h, chars("na")}));
    check_lines();

    set_text(chars("a b"));
    SendMessageA(box, TWM_HYPHENATE, 0, 0);
    EXPECT_EQ(str(), "a b");
}

TEST_F(Container_, GoToLineAndTheAboutBox)
{
    open();
    set_text(chars("a\nb\nc"));
    // One step covers both attempts: the dialog is still open after "x", so the same window takes
    // the second number.
    steps.push_back([](HWND d) {
        SetDlgItemTextA(d, 2100, "x");
        vxwin_dialog_press(d, IDOK);  // not a number: stays open
        SetDlgItemTextA(d, 2100, "3");
        vxwin_dialog_press(d, IDOK);
    });
    SendMessageA(view(), VWM_GOTOLINE, WPARAM(-1), 0);
    vxwin_run_until_idle();
    EXPECT_EQ(caret(), 8);
    std::string version, date;
    steps.push_back([&](HWND d) {
        char buf[64] = "";
        GetDlgItemTextA(d, 950, buf, sizeof buf);
        version = buf;
        GetDlgItemTextA(d, 503, buf, sizeof buf);
        date = buf;
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(AboutDialog(ZqInstance, frame), 1);
    EXPECT_EQ(version, "Version 1.0");
    EXPECT_EQ(date, "Apr 25 1996");
}

// The kernel's style dialog puts a new list in place of the document's; the styles the container's
// text refers to follow it, after a style is edited and after one is added.
TEST_F(Container_, StyleReferencesFollowTheStyleDialog)
{
    open();
    add_style("Body", 10 * 3760);
    const int32_t head = add_style("Head", 14 * 3760);
    add_style("Note", 8 * 3760);
    // These begin as the document's own style numbers; AddRefGlobal replaces each in place with
    // the container's number for it, which is what a text would store.
    uint32_t refs[3] = {0, 1, 2};
    for (uint32_t& r : refs)
        ASSERT_TRUE(AddRefGlobal(box, &r));
    // Looks each reference up afresh, fetching the style list's handle every time because the
    // dialogs replace the list. The loop works on a copy of each reference, so refs stays as it
    // was, and a failed lookup shows up as "<lost>" in the comparison.
    auto names = [&] {
        std::vector<std::string> v;
        for (uint32_t r : refs) {
            char name[64] = "";
            int32_t hl = 0;
            if (!GetStyleListIndex(box, &r) || dom_stylh(&hl) < 0 || dom_styname(hl, r, name) < 0)
                std::strcpy(name, "<lost>");
            v.emplace_back(name);
        }
        return v;
    };
    using V = std::vector<std::string>;

    steps.push_back([](HWND k) { vxwin_dialog_press(k, IDOK); });
    // The middle style is edited and all three names are compared, so a reference that slips to a
    // neighbour would be seen too.
    EXPECT_EQ(edit_style(head), 90);
    EXPECT_EQ(names(), (V{"Body", "Head", "Note"})) << "edited";

    int32_t added = 0;
    steps.push_back([](HWND k) { vxwin_dialog_press(k, IDOK); });
    EXPECT_EQ(create_style(&added, 0), 90);
    // The same references are used again without being registered anew.
    EXPECT_EQ(names(), (V{"Body", "Head", "Note"})) << "added to";

}

}  // namespace
