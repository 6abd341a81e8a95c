// The driver frame as the kernel runs the staged drivers: the one selected text frame, the file
// selector, the settings dialogs, the kernel's insert question and "Choose Font", each cancelled
// in turn; the frame named after the file; plain-text export into a file.

#include "textdesk.h"
#include "../../../modules/colour/tests/module_stubs.h"

namespace {

using std::string;

// Runs the ASCII and RTF drivers end to end against real text frames. A test writes a file into
// the scratch folder, scripts the answers to the dialogs by caption, builds a selected frame and
// calls exec with 0 for import or 1 for export. It then checks the result code, the captions in
// opened, the alerts and the frame's stream or the written file. Frames stay selected until a test
// clears the bit, and opened, alerts and notes gather across calls, so both need resetting between
// runs.
class Frame : public tdesk::TextDesk {
protected:
    void SetUp() override
    {
        TextDesk::SetUp();
        // The module lists must exist before load_driver, which takes the last entry of the list
        // as the driver it has just loaded.
        ASSERT_EQ(xmd_init(), 0);
        ascii = load_driver("ascii.vxt");
        rtf = load_driver("rtf.vxt");
    }
    void TearDown() override
    {
        // The drivers go first, while the document and windows that the base class tears down
        // still exist.
        xmd_exit();
        TextDesk::TearDown();
    }

    intptr_t ascii = 0, rtf = 0;
};

// The least a text holds here: a ruler and the code for style 0, the single style text_frame links
// to each text. An import into it meets no insert question, unlike one into a text with
// characters.
const string kEmpty = tx::ruler() + tx::style(0);

// Goes through none, one and two selected frames in turn. The dialogs are scripted once for all
// three runs, so an empty opened proves the refusal came before the file selector.
TEST_F(Frame, TheOneSelectedTextFrame)
{
    const auto file = write("NOTE.TXT", "Hello\r\nworld\r\n");
    answer_dialogs({{"Import ASCII File", choose(file)}, {"ASCII Import Settings", ok}});

    alerts.clear();
    const int32_t unselected = text_frame(kEmpty, false);
    EXPECT_EQ(exec(ascii, 0), TD_CANCEL);
    EXPECT_EQ(alerts, std::vector<int>{20});
    EXPECT_TRUE(opened.empty());

    const int32_t f = text_frame(kEmpty);
    alerts.clear();
    EXPECT_EQ(exec(ascii, 0), TD_DONE);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(opened, (std::vector<string>{"Import ASCII File", "ASCII Import Settings"}));
    const string text = frame_text(f);
    // Each CR LF pair comes in as one blank: 5 + 1 + 5 + 1 = 12 characters. Only the tail is
    // compared, since ruler and style codes stand before it.
    EXPECT_EQ(text.substr(text.size() - 12), "Hello world ") << ::testing::PrintToString(text);
    EXPECT_EQ(frame_name(f), "NOTE.TXT");
    EXPECT_EQ(frame_text(unselected), kEmpty);

    // The first frame is still selected, so this makes two and the alert changes from 20 to 22.
    select(unselected);
    alerts.clear();
    opened.clear();
    EXPECT_EQ(exec(ascii, 0), TD_CANCEL);
    EXPECT_EQ(alerts, std::vector<int>{22});
    EXPECT_TRUE(opened.empty());
}

// Each script answers the questions up to the one under test and leaves that one out;
// answer_dialogs cancels a caption it has no answer for. The last caption in a case's opened list
// is therefore the dialog that was cancelled.
TEST_F(Frame, CancelAtEachQuestion)
{
    // The characters behind the codes make the driver ask whether to add or replace, which an
    // empty text would skip.
    const string before = kEmpty + "kept";
    const auto txt = write("A.TXT", "new");
    const auto rtf_file = write("A.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Garamond;}}new}");
    // Several fonts and no Garamond among them: with a single font the RTF driver would take it
    // without opening "Choose Font".
    tdesk::set_fonts(doc, {"Arial", "Courier", "Times"});
    const struct {
        const char* name;
        intptr_t* driver;
        std::map<string, std::function<void(HWND)>> script;
        std::vector<string> opened;
    } cases[] = {
        {"file selector", &ascii, {}, {"Import ASCII File"}},
        {"settings", &ascii, {{"Import ASCII File", choose(txt)}}, {"Import ASCII File", "ASCII Import Settings"}},
        {"insert question", &ascii, {{"Import ASCII File", choose(txt)}, {"ASCII Import Settings", ok}},
         {"Import ASCII File", "ASCII Import Settings", "Send Editor Text into Text Frame"}},
        {"RTF settings", &rtf, {{"Import RTF File", choose(rtf_file)}, {"Send Editor Text into Text Frame", [](HWND d) {
              vxwin_dialog_press(d, IDC_TIMPORT_ADD); }}},
         {"Import RTF File", "Send Editor Text into Text Frame", "Rich Text Format Settings"}},
        {"choose font", &rtf, {{"Import RTF File", choose(rtf_file)}, {"Rich Text Format Settings", ok},
                               {"Send Editor Text into Text Frame", [](HWND d) { vxwin_dialog_press(d, IDC_TIMPORT_ADD); }}},
         {"Import RTF File", "Send Editor Text into Text Frame", "Rich Text Format Settings", "Choose Font"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t f = text_frame(before);
        answer_dialogs(c.script);
        EXPECT_EQ(exec(*c.driver, 0), TD_CANCEL);
        EXPECT_EQ(opened, c.opened);
        // Even a cancel in the middle of reading, as at "Choose Font", leaves the frame's stream
        // as it was, because the reader fills a temporary text that is pasted only at the end.
        EXPECT_EQ(frame_text(f), before);
        EXPECT_EQ(frame_name(f), "");
        // Without this the next round would have two selected frames and end in alert 22 before
        // its first dialog. The cast is there because ~ widens the mask to int.
        vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    }
}

// Relies on the document SetUp makes, whose only font is Arial, so Garamond is replaced without a
// question.
TEST_F(Frame, RtfNamesTheFrameAfterTheFile)
{
    const auto file = write("LETTER.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Garamond;}}\\b Dear\\par}");
    const int32_t f = text_frame(kEmpty);
    answer_dialogs({{"Import RTF File", choose(file)}, {"Rich Text Format Settings", ok}});
    EXPECT_EQ(exec(rtf, 0), TD_DONE);
    EXPECT_EQ(opened, (std::vector<string>{"Import RTF File", "Rich Text Format Settings"}));  // one font: no question
    EXPECT_EQ(frame_name(f), "LETTER.RTF");
    const string text = frame_text(f);
    EXPECT_NE(text.find("Dear\n"), string::npos);
}

TEST_F(Frame, ChooseFont)
{
    const auto file = write("G.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Garamond;}}Text}");
    std::vector<string> preselected, missing;
    // Notes what "Choose Font" shows on opening: the entry selected in list 100, or "-" when there
    // is none, and the missing font's name in field 102. It must run before the handler changes
    // the selection or closes the dialog.
    auto note = [&](HWND d) {
        char s[100] = "";
        const LRESULT sel = SendDlgItemMessageA(d, 100, LB_GETCURSEL, 0, 0);
        if (sel >= 0)
            SendDlgItemMessageA(d, 100, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(s));
        preselected.push_back(sel >= 0 ? s : "-");
        GetDlgItemTextA(d, 102, s, sizeof s);
        missing.push_back(s);
    };
    const auto steps = [&](std::function<void(HWND)> in_choose) {
        return std::map<string, std::function<void(HWND)>>{
            {"Import RTF File", choose(file)}, {"Rich Text Format Settings", ok}, {"Choose Font", in_choose}};
    };

    tdesk::set_fonts(doc, {"Arial", "Courier", "Times"});
    int32_t f = text_frame(kEmpty);
    answer_dialogs(steps([&](HWND d) { note(d); ok(d); }));
    EXPECT_EQ(exec(rtf, 0), TD_DONE);
    // G comes after the initials of Arial and Courier and before that of Times, so the list opens
    // on Times.
    EXPECT_EQ(preselected, std::vector<string>{"Times"});
    EXPECT_EQ(missing, std::vector<string>{"Garamond"});

    // A name after every font's initial gets the last font, so that OK always takes one.
    const auto zapf = write("Z.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Zapf Chancery;}}Text}");
    vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    f = text_frame(kEmpty);
    preselected.clear();
    missing.clear();
    answer_dialogs(std::map<string, std::function<void(HWND)>>{{"Import RTF File", choose(zapf)},
                                                                {"Rich Text Format Settings", ok},
                                                                {"Choose Font", [&](HWND d) { note(d); ok(d); }}});
    EXPECT_EQ(exec(rtf, 0), TD_DONE);
    EXPECT_EQ(preselected, std::vector<string>{"Times"});
    EXPECT_EQ(missing, std::vector<string>{"Zapf Chancery"});

    // OK without a choice: RTF stops as cancelled.
    vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    f = text_frame(kEmpty);
    answer_dialogs(steps([&](HWND d) {
        // An index of -1 takes the selection out of the list box, which leaves OK with nothing to
        // take.
        SendDlgItemMessageA(d, 100, LB_SETCURSEL, WPARAM(-1), 0);
        ok(d);
    }));
    EXPECT_EQ(exec(rtf, 0), TD_CANCEL);
    EXPECT_EQ(frame_text(f), kEmpty);

    // Plain text asks again after OK without a choice.
    const auto txt = write("T.TXT", "x");
    int asked = 0;
    answer_dialogs({{"Import ASCII File", choose(txt)}, {"ASCII Import Settings", ok}, {"Choose Font", [&](HWND d) {
                 SendDlgItemMessageA(d, 100, LB_SETCURSEL, WPARAM(-1), 0);
                 // The second round has to cancel: another OK without a choice would only bring
                 // the dialog back, and exec would not return.
                 ++asked == 1 ? ok(d) : cancel(d);
             }}});
    // Imports into the frame of the RTF run before, which that cancelled import left empty and
    // selected.
    EXPECT_EQ(exec(ascii, 0), TD_CANCEL);
    EXPECT_EQ(asked, 2);
}

TEST_F(Frame, PlainTextExport)
{
    const auto out = folder / "OUT.TXT";
    answer_dialogs({{"Export ASCII File", choose(out)}, {"ASCII Export Settings", ok}});

    const int32_t empty = text_frame(kEmpty);
    alerts.clear();
    EXPECT_EQ(exec(ascii, 1), TD_CANCEL);
    // The frame holds only codes, so the export is refused before a file is asked for.
    EXPECT_EQ(alerts, std::vector<int>{64});
    EXPECT_TRUE(opened.empty());
    vxt::edit<FRH>(empty, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });

    // 38 bytes against the 14 of the export, so any rest of the old file would show behind the new
    // text.
    write("OUT.TXT", "an older file, longer than the new one");
    text_frame(kEmpty + "Hello" + tx::code(CC_PARA) + "w\xE9rld");
    EXPECT_EQ(exec(ascii, 1), TD_DONE);
    EXPECT_EQ(tdesk::file_bytes(out), "Hello\r\n\r\nw\xE9rld");  // a paragraph as a blank line
    // The export is written beside the target under this name and then takes the target's place,
    // so nothing may be left under it.
    EXPECT_FALSE(std::filesystem::exists(folder / "OUT.TXT.$$$"));
}

// The settings dialogs store what the user chose: the import's line feeds and file format (which
// the combo box shows again next time), the export's line length, the RTF reader's choices.
TEST_F(Frame, SettingsDialogsStoreTheChoices)
{
    const auto txt = write("DOS.TXT", "caf\x82\nend");
    std::string combo_shows;
    answer_dialogs({{"Import ASCII File", choose(txt)}, {"ASCII Import Settings", [](HWND d) {
                 CheckDlgButton(d, 11, BST_CHECKED);                      // line feed -> hard line end
                 SendDlgItemMessageA(d, 100, CB_SETCURSEL, 1, 0);         // code page 437
                 vxwin_dialog_press(d, IDOK);
             }}});
    int32_t f = text_frame(kEmpty);
    ASSERT_EQ(exec(ascii, 0), TD_DONE);
    string text = frame_text(f);
    // Byte 0x82 of code page 437 is e acute, 0xE9 in ANSI, and the line feed becomes the hard line
    // end 0x17. The literal is split because the e of "end" would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(text.substr(text.size() - 8), "caf\xE9\x17" "end");

    vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    f = text_frame(kEmpty + "abcdefghij klm " + string(20, 'w'));
    const auto out = folder / "CUT.TXT";
    answer_dialogs({{"Export ASCII File", choose(out)}, {"ASCII Export Settings", [&](HWND d) {
                 char s[100] = "";
                 GetDlgItemTextA(d, 100, s, sizeof s);
                 combo_shows = s;
                 SetDlgItemTextA(d, 10, "9");
                 // Scrolling up by one line raises the typed 9 to 10, so the limit tested below
                 // also shows that the arrows work on the field's current text.
                 SendMessageA(d, WM_VSCROLL, SB_LINEUP, 0);  // 10
                 SendDlgItemMessageA(d, 100, CB_SETCURSEL, 0, 0);
                 vxwin_dialog_press(d, IDOK);
             }}});
    notes.clear();
    ASSERT_EQ(exec(ascii, 1), TD_DONE);
    EXPECT_EQ(combo_shows, "English/US (437)");
    // With a limit of 10, "abcdefghij" just fits and the blank after it turns into the line break.
    // "klm" and the 20 letters do not fit together, and the run of letters has no blank to break
    // at, so it goes out whole and brings the warning.
    EXPECT_EQ(tdesk::file_bytes(out), "abcdefghij\r\nklm\r\n" + string(20, 'w'));
    EXPECT_EQ(notes, std::vector<string>{"Export Warning: Line is too long."});

    // RTF: hidden text as remarks, a page break as the end of a paragraph.
    const auto rtf_file = write("H.RTF", "{\\rtf1\\ansi a{\\v note}\\page b}");
    vxt::edit<FRH>(f, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    f = text_frame(kEmpty);
    answer_dialogs({{"Import RTF File", choose(rtf_file)}, {"Rich Text Format Settings", [](HWND d) {
                 // BM_CLICK acts like the user's mouse, so the button changes its own state and
                 // the dialog hears of it.
                 SendDlgItemMessageA(d, 10, BM_CLICK, 0, 0);  // hidden text to remarks
                 SendDlgItemMessageA(d, 30, BM_CLICK, 0, 0);  // a page break ends a paragraph
                 vxwin_dialog_press(d, IDOK);
             }}});
    ASSERT_EQ(exec(rtf, 0), TD_DONE);
    text = frame_text(f);
    // The remark is its code, a zero byte, a two-byte length of 4 and the text: 1 + 1 + 1 + 2 + 4
    // + 1 + 1 = 11 bytes with the "a", the paragraph end and the "b". The zero is added as a char,
    // since a string literal "\0" would add nothing.
    EXPECT_EQ(text.substr(text.size() - 11), "a" + tx::code(CC_REMARK) + '\0' + tx::be16(4) + "note\nb");
}

}  // namespace
