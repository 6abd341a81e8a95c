// The full-window text editor as a user meets it on the sample document, the program started with
// its staged setup: opened from the text module's Tools box on the first frame of the text chain,
// or by exec, the text typed into and written back into the chain, the questions of Exit and
// Abort, and the main program locked while any editor is open.
//
// An editor runs its own message loop inside the call that opens it, so everything the test does
// while one is open is input queued beforehand: keys and clicks as a user gives them, and steps of
// the test that run in the editor's loop when it takes their turn (an F12 key of the test's own).

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../../modules/editor/zqedit/zqedit.h"
#include "../../modules/text/tests/picture.h"
#include "interact/tests/appwin.h"
#include "dialogsteps.h"
#include "editorsteps.h"
#include "textuser.h"
#include "vxk/docman.h"
#include "vxk/pdm.h"
#include "vxk/text.h"

namespace {

using program::Program;
using Steps = program::EditorSteps;
using program::choose_file;
using program::chord;
using program::close_leftovers;
using program::editor_text;
using program::editors;
using program::expect_editor_picture;
using program::program_locked;
using program::queue_editor_command;

constexpr int kReplace = 6;  // "Replace" of the kernel's question where the text goes

// A text stream with its soft line ends as spaces.
std::string without_soft_ends(std::string s)
{
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

// Each test on the sample document with its text.
class TextEditor : public program::SampleTextTest {
protected:
    // Runs test(program, first frame, edit state, text as it was) in a process of its own, on the
    // program with the text module editing the sample's first text frame.
    template <class Test>
    void on_sample(Test test)
    {
        vxtest::in_own_process([&] {
            Program p;
            const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
            ASSERT_NE(first, 0);
            MXFP_LE_INFO info{};
            ASSERT_EQ(txt_einfo(&info), 0);
            test(p, first, info, program::text_stream(info.htxt));
        });
    }
};

TEST_F(TextEditor, TypedTextGoesBackIntoTheChain)
{
    vxtest::in_own_process([&] {
        // Styles and tabs in long form, as the options dialog saves it; the other codes short.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\NRV\\Velmora\\ZQE\\CodeView", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const char* name : {"Text Style", "Tab"})
            RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("full"), 5);
        RegCloseKey(key);

        Program p;
        const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
        ASSERT_NE(first, 0);
        ASSERT_GT(evn_mfind(vx_fourcc("xTED"), nullptr), 0) << "the editor is loaded at start";
        HWND wh = program::doc_window();
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.htxt, 0);
        const std::string before = program::text_stream(info.htxt);
        const int32_t at = info.cursor.toff;

        dem_markchanged(0, false);  // as after a save: the write-back must mark it again
        program::Answers answers;
        program::click_box(p, 21, 12);
        Steps steps;
        HWND editor = nullptr;
        std::string opened;
        bool locked = false;
        queue_editor_command();
        steps.then([&] {
            const auto e = editors();
            ASSERT_EQ(e.size(), 1u);
            editor = e[0];
            opened = editor_text(editor);
            locked = program_locked(p);
        });
        vxwin_input_text("Edited");
        vxwin_input_key(VK_TAB, TRUE);
        vxwin_input_key(VK_TAB, FALSE);
        vxwin_input_text(" ");  // a space sets the grown line anew
        steps.then([&] { expect_editor_picture(editor, "texteditor_open"); });
        answers.then(program::press(kReplace));
        vxwin_input_key(VK_ESCAPE, TRUE);
        vxwin_input_key(VK_ESCAPE, FALSE);
        steps.then([] { close_leftovers(editors); });
        p.pump();
        program::settle(p);

        EXPECT_TRUE(Steps::all_run());
        EXPECT_TRUE(locked) << "the main program is locked while the editor is open";
        EXPECT_NE(opened.find("Velmora"), std::string::npos) << opened;
        EXPECT_TRUE(editors().empty()) << "Esc writes back and closes";
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Send Editor Text into Text Frame"});
        EXPECT_FALSE(program_locked(p)) << "unlocked when the last editor closed";
        EXPECT_TRUE(dem_ischanged(pgm_gchdoc())) << "the written-back text leaves the document to be saved";

        // The words went in where the cursor stood, and nothing else changed but the soft line
        // ends, which the lines are set with anew.
        std::string want = before;
        want.insert(size_t(at), "Edited\t ");
        EXPECT_EQ(without_soft_ends(program::text_stream(info.htxt)), without_soft_ends(want));

        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        program::shot("texteditor_page");
        const RECT b = program::box(first);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/texteditor_page.png", int(b.right - b.left),
                          int(b.bottom - b.top), program::picture(wh, b));
    });
}

TEST_F(TextEditor, ExitAbortAndTheLimitOfOneEditor)
{
    on_sample([&](Program& p, int32_t first, const MXFP_LE_INFO& info, const std::string& before) {
        const int32_t id = evn_mfind(vx_fourcc("xTED"), nullptr);
        ASSERT_GT(id, 0);
        program::Answers answers;
        Steps steps;

        // Unchanged: Abort (the menu's command; Alt+Esc in the key table) closes without a question.
        auto abort = [&] {
            steps.then([&] {
                const auto e = editors();
                ASSERT_EQ(e.size(), 1u);
                SendMessageA(e[0], WM_COMMAND, 2, 0);
            });
        };
        abort();
        steps.then([] { close_leftovers(editors); });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();  // what the editor's loop left
        EXPECT_TRUE(editors().empty());
        EXPECT_TRUE(answers.seen().empty());

        // Changed: Abort asks; No closes and the chain keeps its text.
        vxwin_input_text("x");
        steps.then([&] {
            // A second editor with one allowed: nothing opens.
            EXPECT_EQ(xmd_xfunc(id, 1, nullptr), 0);
            EXPECT_EQ(editors().size(), 1u);
        });
        answers.then(program::press(IDNO));
        abort();
        steps.then([] { close_leftovers(editors); });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();  // what the editor's loop left
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Abort Text"});
        EXPECT_TRUE(editors().empty());
        EXPECT_EQ(program::text_stream(info.htxt), before);

        // Exit with no frame selected: "No active text frame.", and the editor stays until the
        // frame is selected again.
        HWND editor = nullptr;
        steps.then([&] {
            editor = editors().at(0);
            FRH h{};
            ASSERT_EQ(emm_get(first, 0, sizeof h, &h), 0);
            h.hd.gstat &= uint8_t(~0x20);
            ASSERT_EQ(emm_put(first, 0, sizeof h, &h), 0);
        });
        answers.then(program::press(IDOK));
        vxwin_input_key(VK_ESCAPE, TRUE);
        vxwin_input_key(VK_ESCAPE, FALSE);
        steps.then([&] {
            EXPECT_TRUE(IsWindow(editor)) << "still open";
            program::select_frame(first);
        });
        answers.then(program::press(kReplace));
        vxwin_input_key(VK_ESCAPE, TRUE);
        vxwin_input_key(VK_ESCAPE, FALSE);
        steps.then([] { close_leftovers(editors); });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();  // what the editor's loop left
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Error", "Send Editor Text into Text Frame"}));
        EXPECT_TRUE(editors().empty());
        EXPECT_EQ(without_soft_ends(program::text_stream(info.htxt)), without_soft_ends(before))
            << "the unchanged text went back as it was";
        EXPECT_TRUE(Steps::all_run());
        EXPECT_TRUE(answers.all_used());
    });
}

// File > Modules > "Text Editor": the editor opens on the selected frame's text, and the dialog ends
// once the editor has written its text back.
TEST_F(TextEditor, ExecutedFromTheModulesDialog)
{
    on_sample([&](Program& p, int32_t, const MXFP_LE_INFO& info, const std::string& before) {

        program::Answers answers;
        Steps steps;
        HWND modules = nullptr;
        size_t open = 0;
        bool locked = false;
        answers.then([&](HWND dlg) {
            modules = dlg;
            program::choose_module("Text Editor")(dlg);
            steps.then([&] {
                open = editors().size();
                locked = program_locked(p);
            });
            vxwin_input_text("By exec ");
            program::tap(VK_ESCAPE);
            steps.then([] { close_leftovers(editors); });
        });
        answers.then(program::press(kReplace));
        program::command(p, PDM_MODULES);
        program::settle(p);

        EXPECT_TRUE(Steps::all_run());
        EXPECT_EQ(open, 1u);
        EXPECT_TRUE(locked);
        const auto seen = answers.seen();
        EXPECT_EQ(seen, (std::vector<std::string>{"Modules", "Send Editor Text into Text Frame"}));
        EXPECT_FALSE(IsWindow(modules)) << "the dialog ended with the editor";
        EXPECT_FALSE(program_locked(p));
        std::string want = before;
        want.insert(size_t(info.cursor.toff), "By exec ");
        EXPECT_EQ(without_soft_ends(program::text_stream(info.htxt)), without_soft_ends(want));
    });
}

TEST_F(TextEditor, NestedEditorsCloseInEitherOrder)
{
    vxtest::in_own_process([&] {
        // "Multible Editors" on, as the options dialog saves it.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\NRV\\Velmora\\ZQE\\Options", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD on = 1;
        RegSetValueExA(key, "Multible Editors", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);

        Program p;
        ASSERT_NE(program::text_module_on_sample(p, "SAMPLE.VDK"), 0);
        const int32_t id = evn_mfind(vx_fourcc("xTED"), nullptr);
        ASSERT_GT(id, 0);
        program::Answers answers;
        Steps steps;

        for (const bool outer_first : {true, false}) {
            std::vector<HWND> seen;
            bool locked_between = false;
            steps.then([&] {
                // The inner editor's loop runs inside this step until its window is gone.
                steps.then([&] {
                    seen = editors();
                    ASSERT_EQ(seen.size(), 2u);
                    DestroyWindow(outer_first ? seen[1] : seen[0]);
                    locked_between = program_locked(p);
                    if (outer_first)
                        DestroyWindow(seen[0]);
                });
                steps.then([] { close_leftovers(editors); });
                EXPECT_EQ(xmd_xfunc(id, 1, nullptr), 0);
                if (!outer_first && seen.size() == 2)
                    DestroyWindow(seen[1]);
            });
            EXPECT_EQ(xmd_mexec(id, 0), 0);
            p.pump();  // what the editor's loop left
            EXPECT_TRUE(locked_between) << "one editor still open";
            EXPECT_TRUE(editors().empty());
            EXPECT_FALSE(program_locked(p));
        }
        EXPECT_TRUE(answers.seen().empty());
    });
}

// The clipboard's text, "" when it holds none.
std::string clipboard_text()
{
    std::string s;
    if (!OpenClipboard(nullptr))
        return "<not opened>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* t = static_cast<const char*>(GlobalLock(h)))
            s.assign(t, strnlen(t, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

void put_on_clipboard(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    std::memcpy(GlobalLock(h), text, strlen(text) + 1);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
}

// Pop-up menus opened by a right click: the first one's picture is kept, and each gets the key
// given for it. An open menu takes every key, and on the test display it closes once no input is
// left: its key can only be given once it shows.
class PopupWatch {
public:
    PopupWatch() { hook_ = SetWindowsHookExA(WH_GETMESSAGE, proc, nullptr, GetCurrentThreadId()); }
    ~PopupWatch() { UnhookWindowsHookEx(hook_); }
    // The key for the next pop-up that opens, and what is queued after it.
    static void answer(char key, std::function<void()> then)
    {
        keys().push_back({UINT(VkKeyScanA(key) & 0xFF), std::move(then)});
    }
    static inline std::vector<uint32_t> pixels;
    static inline int width = 0, height = 0;

private:
    struct Key {
        UINT vk;
        std::function<void()> then;
    };
    static std::deque<Key>& keys()
    {
        static std::deque<Key> k;
        return k;
    }
    // The click that opens a pop-up leaves a note behind it, which the pop-up's own loop reads
    // first, its menu open.
    static constexpr WPARAM kNote = 0x9e7a;
    static LRESULT CALLBACK proc(int code, WPARAM wp, LPARAM lp)
    {
        auto* m = reinterpret_cast<MSG*>(lp);
        if (code == HC_ACTION && wp == PM_REMOVE && m->message == WM_RBUTTONDOWN && !keys().empty())
            PostMessageA(m->hwnd, WM_NULL, kNote, 0);
        const HWND menu = FindWindowA("#32768", nullptr);
        if (code == HC_ACTION && wp == PM_REMOVE && m->message == WM_NULL && m->wParam == kNote && menu &&
            !keys().empty()) {
            UpdateWindow(menu);
            if (pixels.empty()) {
                RECT r{};
                GetClientRect(menu, &r);
                width = int(r.right);
                height = int(r.bottom);
                pixels = program::picture(menu, r);
                program::shot("texteditor_blockpopup");
            }
            const Key k = std::move(keys().front());
            keys().pop_front();
            program::tap(k.vk);
            k.then();
        }
        return CallNextHookEx(hook_, code, wp, lp);
    }
    static inline HHOOK hook_ = nullptr;
};

// The block keys and the block pop-up, pressed in the editor on the sample's first word: Ctrl+Insert
// copies it onto the clipboard, Shift+Delete cuts it, Shift+Insert puts it back; the pop-up that a
// right click on a block opens cuts with "Cut Block" and, with "Delete Block", takes the block away
// and leaves the clipboard as it was.
TEST_F(TextEditor, BlockKeysAndTheBlockPopUpMeetTheClipboard)
{
    on_sample([&](Program& p, int32_t, const MXFP_LE_INFO& info, const std::string& before) {
        const size_t word = before.find("Velmora");
        ASSERT_NE(word, std::string::npos);
        put_on_clipboard("earlier");

        program::Answers answers;
        program::click_box(p, 21, 12);
        Steps steps;
        HWND editor = nullptr, view = nullptr;
        std::string opened;
        struct Seen {
            std::string text, clip;
        };
        std::vector<Seen> seen;
        auto look = [&] { steps.then([&] { seen.push_back({editor_text(editor), clipboard_text()}); }); };
        // The first word as the block: from the text's start past its ruler and style.
        auto mark_word = [&] {
            chord(VK_CONTROL, VK_HOME);
            program::tap(VK_RIGHT);
            program::tap(VK_RIGHT);
            chord(VK_SHIFT, VK_RIGHT, 7);
        };
        // A right click on the view while a block is marked, and the pop-up's item by its key.
        // The input after it is queued once the pop-up has taken its key.
        auto popup = [&](char choice, int y, std::function<void()> then) {
            RECT r{};
            GetClientRect(view, &r);
            vxwin_input_click(vxwin_client_point(view, r.right / 2, y), VK_RBUTTON);
            PopupWatch::answer(choice, std::move(then));
        };
        PopupWatch watch;

        queue_editor_command();
        // Once the editor is open, the user's input in order.
        steps.then([&] {
            const auto e = editors();
            ASSERT_EQ(e.size(), 1u);
            editor = e[0];
            view = GetDlgItem(GetDlgItem(editor, 337), 338);
            opened = editor_text(editor);
            mark_word();
            chord(VK_CONTROL, VK_INSERT);
            look();
            chord(VK_SHIFT, VK_DELETE);
            look();
            chord(VK_SHIFT, VK_INSERT);
            look();
            mark_word();
            steps.then([] { put_on_clipboard("earlier"); });
            popup('t', 60, [&] {
                look();
                chord(VK_SHIFT, VK_INSERT);
                mark_word();
                steps.then([] { put_on_clipboard("earlier"); });
                popup('d', 90, [&] {  // not where a second click would make a double click
                    look();
                    program::tap(VK_ESCAPE);
                    steps.then([] { close_leftovers(editors); });
                });
            });
        });
        answers.then(program::press(kReplace));
        p.pump();
        program::settle(p);

        EXPECT_TRUE(Steps::all_run());
        EXPECT_TRUE(editors().empty());
        EXPECT_FALSE(PopupWatch::pixels.empty()) << "the block pop-up was seen";
        if (!PopupWatch::pixels.empty())
            vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/texteditor_blockpopup.png", PopupWatch::width,
                              PopupWatch::height, PopupWatch::pixels);
        ASSERT_EQ(seen.size(), 5u);
        const size_t at = opened.find("Velmora");
        ASSERT_NE(at, std::string::npos) << opened;
        std::string without = opened;
        without.erase(at, 7);
        EXPECT_EQ(without_soft_ends(seen[0].text), without_soft_ends(opened)) << "Ctrl+Insert copies";
        EXPECT_EQ(seen[0].clip, "Velmora");
        EXPECT_EQ(without_soft_ends(seen[1].text), without_soft_ends(without)) << "Shift+Delete cuts";
        EXPECT_EQ(seen[1].clip, "Velmora");
        EXPECT_EQ(without_soft_ends(seen[2].text), without_soft_ends(opened)) << "Shift+Insert pastes";
        EXPECT_EQ(without_soft_ends(seen[3].text), without_soft_ends(without)) << "Cut Block";
        EXPECT_EQ(seen[3].clip, "Velmora");
        EXPECT_EQ(without_soft_ends(seen[4].text), without_soft_ends(without)) << "Delete Block";
        EXPECT_EQ(seen[4].clip, "earlier") << "Delete Block leaves the clipboard";
        std::string want = before;
        want.erase(word, 7);
        EXPECT_EQ(without_soft_ends(program::text_stream(info.htxt)), without_soft_ends(want));
    });
}

// The editor's Text Code button chooses a footnote in "InsertCode", whose text the embedded editor
// takes over; Ctrl+R puts a ruler in through the ruler dialog; both reach the chain where the
// cursor stood when the editor writes back. The two dialogs as the user sees them.
TEST_F(TextEditor, AFootnoteChosenAndARulerEditedGoIntoTheChain)
{
    on_sample([&](Program& p, int32_t, const MXFP_LE_INFO& info, const std::string& before) {

        program::Answers answers;
        answers.then([](HWND dlg) {
            kwin::expect_picture(dlg, "texteditor_insertcode", {});
            vxwin_dialog_press(dlg, 517);  // Footnote
        });
        answers.then(program::press(300));  // the embedded editor: take over
        answers.then([](HWND dlg) {
            kwin::expect_picture(dlg, "texteditor_ruler", {});
            vxwin_dialog_press(dlg, IDOK);
        });
        answers.then(program::press(kReplace));
        program::click_box(p, 21, 12);
        Steps steps;
        queue_editor_command();
        steps.then([&] {
            const auto e = editors();
            ASSERT_EQ(e.size(), 1u);
            SendMessageA(e[0], WM_COMMAND, 304, 0);  // the Text Code button
        });
        vxwin_input_key(VK_CONTROL, TRUE);
        vxwin_input_key('R', TRUE);
        vxwin_input_key('R', FALSE);
        vxwin_input_key(VK_CONTROL, FALSE);
        vxwin_input_key(VK_ESCAPE, TRUE);
        vxwin_input_key(VK_ESCAPE, FALSE);
        steps.then([] { close_leftovers(editors); });
        p.pump();
        program::settle(p);

        EXPECT_TRUE(Steps::all_run());
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Insert Control Code", "Edit Footnote", "Text Ruler",
                                                            "Send Editor Text into Text Frame"}));
        EXPECT_TRUE(editors().empty());
        const std::string after = program::text_stream(info.htxt);
        // Where the cursor stood: the footnote, then the ruler.
        const size_t at = size_t(info.cursor.toff);
        ASSERT_GT(after.size(), at + 4);
        EXPECT_EQ(after.substr(0, at), before.substr(0, at));
        EXPECT_EQ(uint8_t(after[at]), CC_FNOTE);
        std::string rest;
        for (size_t i = at; i < std::min(after.size(), at + 16); ++i)
            rest += std::to_string(uint8_t(after[i])) + " ";
        const size_t ruler = after.find(char(CC_RULER), at + 1);
        EXPECT_LT(ruler, at + 16) << rest;
    });
}

// ---- what the editor writes back ----

// Whether a stream begins with its style and ruler codes, as every text must.
bool starts_with_codes(const std::string& s)
{
    bool style = false, ruler = false;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t at = 0; at < s.size() && (p[at] == CC_STYLE || p[at] == CC_RULER);) {
        (p[at] == CC_STYLE ? style : ruler) = true;
        at += size_t(std::max(1, txt_fskip(p + at)));
    }
    return style && ruler;
}

// Whatever the user did to the editor's text (typed before its leading codes, emptied it, loaded
// a file over it, replaced it all), Replace writes back a text that begins with its style and ruler
// codes: the chain shows it and takes typing afterwards.
TEST_F(TextEditor, WhatIsWrittenBackIsAValidTextTheChainTakes)
{
    vxtest::write_file(dir / "loaded.txt", "Loaded from a file\n");
    const std::string file = (dir / "loaded.txt").string();
    struct Case {
        const char* name;
        std::function<void(HWND editor, program::Answers&)> edit;
        std::function<bool(const std::string& words)> written;
    };
    const Case cases[] = {
        {"Ctrl+Home and typing",
         [](HWND, program::Answers&) {
             chord(VK_CONTROL, VK_HOME);
             vxwin_input_text("Start ");
         },
         [](const std::string& w) { return w.rfind("Start ", 0) == 0 && w.find("Velmora") != std::string::npos; }},
        {"Delete Text",
         [](HWND editor, program::Answers& a) {
             a.then(program::press(IDYES));
             SendMessageA(editor, WM_COMMAND, 302, 0);
         },
         [](const std::string& w) { return w.empty(); }},
        {"Select All and typing",
         [](HWND editor, program::Answers&) {
             SendMessageA(editor, WM_COMMAND, 356, 0);
             vxwin_input_text("All new");
         },
         [](const std::string& w) { return w == "All new"; }},
        {"Load Text",
         [file](HWND editor, program::Answers& a) {
             a.then(choose_file(file));
             a.then(program::press(IDOK));  // Undo cannot bring the old text back
             SendMessageA(editor, WM_COMMAND, 320, 0);
         },
         [](const std::string& w) { return w.rfind("Loaded from a file", 0) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        on_sample([&](Program& p, int32_t first, const MXFP_LE_INFO& info, const std::string&) {
            program::Answers answers;
            program::click_box(p, 21, 12);
            Steps steps;
            queue_editor_command();
            steps.then([&] {
                const auto e = editors();
                ASSERT_EQ(e.size(), 1u);
                c.edit(e[0], answers);
                answers.then(program::press(kReplace));
                program::tap(VK_ESCAPE);
                steps.then([] { close_leftovers(editors); });
            });
            p.pump();
            program::settle(p);
            EXPECT_TRUE(Steps::all_run());
            EXPECT_TRUE(editors().empty());

            const std::string after = program::text_stream(info.htxt);
            EXPECT_TRUE(starts_with_codes(after)) << "the text keeps its initial style and ruler";
            EXPECT_GE(txt_tcheck(info.htxt), 0);
            EXPECT_TRUE(c.written(program::words(after))) << program::words(after);

            // The chain takes typing again.
            const HWND wh = program::doc_window();
            const RECT b = program::box(first);
            vxwin_input_click(vxwin_client_point(wh, b.left + 2, b.top + 6), VK_LBUTTON);
            program::settle(p);
            vxwin_input_text("typed");
            program::settle(p);
            EXPECT_NE(program::words(program::text_stream(info.htxt)).find("typed"), std::string::npos);
            EXPECT_TRUE(starts_with_codes(program::text_stream(info.htxt)));
        });
    }
}

// ---- Load Text and Undo ----

// Load Text replaces the editor's text without a question; the first Undo takes the loaded text
// away and the second brings the previous one back. With an undo budget too small for the
// previous text, the user is told that Undo cannot bring it back.
TEST_F(TextEditor, UndoAfterLoadTextBringsThePreviousTextBack)
{
    vxtest::write_file(dir / "loaded.txt", "Loaded words\n");
    const std::string file = (dir / "loaded.txt").string();
    for (const DWORD budget : {100000u, 0u}) {
        SCOPED_TRACE(budget ? "a budget that holds the text" : "the default budget of 10 bytes");
        vxtest::in_own_process([&] {
            if (budget) {
                HKEY key = nullptr;
                ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\NRV\\Velmora\\ZQE\\Options", 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr),
                          ERROR_SUCCESS);
                RegSetValueExA(key, "UndoLevels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&budget), sizeof budget);
                RegCloseKey(key);
            }
            Program p;
            ASSERT_NE(program::text_module_on_sample(p, "SAMPLE.VDK"), 0);
            program::Answers answers;
            program::click_box(p, 21, 12);
            Steps steps;
            std::vector<std::string> seen;
            queue_editor_command();
            steps.then([&] {
                const auto e = editors();
                ASSERT_EQ(e.size(), 1u);
                seen.push_back(editor_text(e[0]));
                answers.then(choose_file(file));
                if (!budget)
                    answers.then(program::press(IDOK));
                SendMessageA(e[0], WM_COMMAND, 320, 0);  // Load Text
                seen.push_back(editor_text(e[0]));
                for (int i = 0; i < 2; ++i) {
                    SendMessageA(e[0], WM_COMMAND, 343, 0);  // Undo
                    seen.push_back(editor_text(e[0]));
                }
                DestroyWindow(e[0]);
            });
            p.pump();
            program::settle(p);
            EXPECT_TRUE(Steps::all_run());
            EXPECT_TRUE(editors().empty());
            ASSERT_EQ(seen.size(), 4u);
            EXPECT_NE(seen[0].find("Velmora"), std::string::npos);
            EXPECT_EQ(seen[1].substr(0, 12), "Loaded words");
            EXPECT_EQ(seen[2], "") << "the first Undo takes the loaded text away";
            if (budget) {
                EXPECT_EQ(without_soft_ends(seen[3]), without_soft_ends(seen[0]))
                    << "the second brings the previous text back";
                EXPECT_EQ(answers.seen(), std::vector<std::string>{"Load Text File"});
            } else {
                EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Load Text File", " Editor Message "}));
            }
        });
    }
}

// Ctrl+Insert on a block holding control codes keeps them in the editor's own format and gives
// other programs the block's plain text beside it.
TEST_F(TextEditor, CopiedCodesLeaveThePlainTextForOtherPrograms)
{
    on_sample([&](Program& p, int32_t, const MXFP_LE_INFO&, const std::string&) {
        put_on_clipboard("earlier");
        program::Answers answers;
        program::click_box(p, 21, 12);
        Steps steps;
        std::string block, clip;
        bool own = false;
        queue_editor_command();
        steps.then([&] {
            const auto e = editors();
            ASSERT_EQ(e.size(), 1u);
            // From the text's start over its ruler and style codes and the first word.
            chord(VK_CONTROL, VK_HOME);
            chord(VK_SHIFT, VK_RIGHT, 9);
            chord(VK_CONTROL, VK_INSERT);
            steps.then([&, editor = e[0]] {
                clip = clipboard_text();
                own = IsClipboardFormatAvailable(RegisterClipboardFormatA("Velmora Editor Text"));
                DestroyWindow(editor);
            });
        });
        p.pump();
        program::settle(p);
        EXPECT_TRUE(Steps::all_run());
        EXPECT_EQ(clip, "Velmora") << "the block's plain text, its codes left out";
        EXPECT_TRUE(own) << "the codes go in the editor's own format";
    });
}

}  // namespace
