// Text macros: "Define Macro" with its checks, macros of a ruler or of a style and ruler applied
// to a block, a macro inserted from the list and by its key, and macro files saved and loaded
// with Replace and Merge.

#include <filesystem>
#include <functional>

#include "editing.h"
#include "interact/tests/appwin.h"
#include "vxk/boxitems.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxtest/support.h"

namespace {

using namespace tt;

constexpr int kOk = 46, kCancel = 48, kName = 36, kKeyChar = 34, kCtrl = 4, kUseStyle = 38, kUseRuler = 40,
              kUseText = 42;
constexpr uint16_t kAltH = 0x8848;

// Fixture for macros in the document's own list. Tests either write a macro straight into the
// store with add() or go through the dialog by setting on_dialog before the call that opens it,
// then compare the list and the edited text with what they expect.
class Macros : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        // Editing::SetUp() has to run first: the list asked for here belongs to the document it
        // prepares.
        ASSERT_EQ(dom_maclh(&list), 0);
    }

    // Sends the event of a click in the macro box. With MIT_MACRO the items of the list start at
    // 3, so item 3 is the macro at index 0 and item 4 the one at index 1; the default MIT_ICON
    // addresses the box's own switches and commands.
    static void box(int item, int type = MIT_ICON)
    {
        EVD e{};
        e.t = EVT{15, 6, 0, uint32_t(type), uint32_t(item)};
        send(e);
    }
    // A macro made directly in the store: its text bytes without styles.
    void add(const string& name, uint16_t kcode, const string& bytes, uint8_t flags, int32_t hlist = 0)
    {
        // A failed ASSERT in here ends only this helper, not the test that called it.
        int32_t hmac = 0, htxt = 0;
        ASSERT_EQ(dsm_ocreate(RK_MAC, 0, &hmac), 0);
        ASSERT_EQ(lt_mktext(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &htxt), 0);
        ASSERT_GE(dsm_link(htxt, hmac), 0);
        vxt::edit<MAC>(hmac, [&](MAC& m) {
            m.kcode = kcode;
            m.hd.sstat = flags;
        });
        // The name lies directly behind the fixed record and includes its terminating zero, so
        // "Sig" needs sizeof(MAC) + 4 bytes. The record must grow before the name is put there.
        ASSERT_GE(emm_resz(hmac, uint32_t(sizeof(MAC) + name.size() + 1), nullptr), 0);
        ASSERT_EQ(emm_put(hmac, sizeof(MAC), uint32_t(name.size() + 1), name.c_str()), 0);
        // Linked last, when text, key, flags and name are complete. An hlist of 0 means the
        // document's list; the test of the defaults passes another one.
        ASSERT_GE(dsm_link(hmac, hlist ? hlist : list), 0);
    }
    // Names in list order. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    static std::vector<string> names(int32_t hlist)
    {
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(hlist, &n), 0);
        std::vector<string> v;
        for (uint32_t i = 0; i < n; ++i) {
            char name[260] = "";
            EXPECT_EQ(dom_macname(hlist, i, name), 0);
            v.push_back(name);
        }
        return v;
    }
    static MAC macro(int32_t hlist, uint32_t i)
    {
        int32_t h = 0;
        EXPECT_EQ(dsm_lstsub(hlist, i, &h), 0);
        return vxt::read_rec<MAC>(h);
    }
    static string text_of(int32_t htxt)
    {
        // The lock lives until the bytes have been copied into the returned string, so callers
        // never hold a pointer into the store.
        const ltx::TextLock t(htxt);
        return string(reinterpret_cast<const char*>(t.data()), t.size());
    }
    // Every macro's name and text.
    static std::vector<std::pair<string, string>> contents(int32_t hlist)
    {
        // Key codes and flags are not part of the result: two lists compare equal here even if
        // their macros differ in those.
        std::vector<std::pair<string, string>> v;
        const std::vector<string> n = names(hlist);
        for (uint32_t i = 0; i < n.size(); ++i)
            v.emplace_back(n[i], text_of(macro(hlist, i).htxt));
        return v;
    }
    // A block only, without the cursor.
    void mark(int32_t from, int32_t to)
    {
        // The range is half open: first_char to first_char + 6 marks the six characters of
        // "alpha0".
        llc_delete(nullptr, nullptr, &pdt->c, 1);
        ASSERT_EQ(llb_set(pdt, from, to), 0);
    }
    // SendMessage returns after the dialog has handled the click, so a test may look at alerts and
    // controls on the next line. check() below only sets the state of a box and sends the dialog
    // no click.
    static void press(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }
    static void check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
    // The dialog answered with a name and OK.
    void define_as(const string& name)
    {
        on_dialog = [name](HWND d) {
            SetDlgItemTextA(d, kName, name.c_str());
            press(d, kOk);
        };
    }
    // The file selector answered with path; other dialogs cancelled.
    void choose(const string& path)
    {
        // The path is captured by value because the handler runs later, when the caller's
        // temporary string is gone. The first child of class EDIT gets the path, and the break
        // leaves further edits alone.
        on_dialog = [path](HWND d) {
            for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16] = "";
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "EDIT") == 0) {
                    SetWindowTextA(c, path.c_str());
                    break;
                }
            }
            vxwin_dialog_press(d, IDOK);
        };
    }
    // The whole code starting at offset at, its length taken from txt_fskip; at offset 0 this is
    // the text's first ruler.
    string code_at(int32_t at) const
    {
        const string t = now();
        return t.substr(size_t(at), size_t(txt_fskip(reinterpret_cast<const uint8_t*>(t.data()) + at)));
    }

    int32_t list = 0;
};

// ---- defining ----

TEST_F(Macros, DefineMacroRefusesWhatCannotBeAMacroAndStaysOpen)
{
    // Occupies both the name "Sig" and Ctrl+S, so that the first and the third step below each
    // collide with it.
    add("Sig", 0x8400 | 'S', "x", MAC_TEXT);
    mark(first_char, first_char + 6);
    struct Step {
        const char* name;
        const char* key;
        bool ctrl, text;
        const char* alert;
    };
    const Step steps[] = {
        {"Sig", "", false, true, "Name Duplicated"},
        {"", "", false, true, "Incomplete Macro Name"},
        {"Mine", "s", true, true, "Key Binding Used"},  // Ctrl+S, typed in lower case
        {"Mine", "t", false, false, "Incomplete Macro"},
    };
    int refused = 0;
    on_dialog = [&](HWND d) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.alert);
            // Cleared for each step, so that the comparison sees exactly the one alert this step
            // raised.
            alerts_text.clear();
            SetDlgItemTextA(d, kName, s.name);
            SetDlgItemTextA(d, kKeyChar, s.key);
            check(d, kCtrl, s.ctrl);
            check(d, kUseText, s.text);
            press(d, kOk);
            EXPECT_EQ(alerts_text, std::vector<string>{s.alert});
            EXPECT_TRUE(IsWindowVisible(d));
            ++refused;
        }
        // Only the missing content is supplied. Name "Mine" and key "t" without Ctrl are still in
        // the controls from the last step, which is why the stored key code is 't'.
        check(d, kUseText, true);
        alerts_text.clear();
        press(d, kOk);
    };
    alerts_text.clear();
    EXPECT_EQ(fnc_defmac(), 0);
    // Shows that the dialog opened exactly once and ran through every step; without it a dialog
    // that never appeared would skip the checks inside the handler.
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(alerts_text, std::vector<string>{});
    ASSERT_EQ(names(list), (std::vector<string>{"Sig", "Mine"}));
    const MAC m = macro(list, 1);
    EXPECT_EQ(m.kcode, 't');
    EXPECT_EQ(m.hd.sstat & 0x0E, MAC_TEXT);
    // The text alone: the ruler and style in force were taken out again.
    EXPECT_EQ(text_of(m.htxt), "alpha0");
}

TEST_F(Macros, AKeyShownInTheDialogReadsBackAsItWas)
{
    // Function keys by their radios, characters in the key field, with the flag boxes.
    const uint16_t keys[] = {0x8016, 0x8C01, 0x801F, 0x800D, 0x8400 | 'S', 0x2200 | '5', 't', ' '};
    on_dialog = [](HWND d) { press(d, kOk); };
    for (uint16_t k : keys) {
        int16_t kc = int16_t(k);
        // Key codes are signed in the interface: 0x8016 becomes -32746, so the result is cast back
        // to uint16_t before it is compared.
        EXPECT_EQ(key_edit(-1, &kc, const_cast<char*>("Sig")), 1) << std::hex << k;
        EXPECT_EQ(uint16_t(kc), k) << std::hex << k;
    }
    // A typed key takes over from a chosen radio, and a radio from a typed key.
    on_dialog = [](HWND d) {
        // A real click, not CheckDlgButton, since the dialog has to react to it by settling radio
        // and key field against each other.
        SendMessageA(GetDlgItem(d, 16), BM_CLICK, 0, 0);  // F7
        SetDlgItemTextA(d, kKeyChar, "q");
        EXPECT_EQ(IsDlgButtonChecked(d, 16), BST_UNCHECKED);
        press(d, kOk);
    };
    int16_t kc = int16_t(0x8016);
    ASSERT_EQ(key_edit(-1, &kc, const_cast<char*>("Sig")), 1);
    EXPECT_EQ(kc, 'q');
    on_dialog = [](HWND d) {
        SendMessageA(GetDlgItem(d, 29), BM_CLICK, 0, 0);  // Up
        EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(d, kKeyChar)), 0);
        press(d, kOk);
    };
    // kc still holds 'q' from the call before, so the key field is filled on opening and the check
    // that the radio empties it means something.
    ASSERT_EQ(key_edit(-1, &kc, const_cast<char*>("Sig")), 1);
    EXPECT_EQ(uint16_t(kc), 0x8001);
}

TEST_F(Macros, CancelLeavesTheListAsItWas)
{
    mark(first_char, first_char + 6);
    on_dialog = [](HWND d) {
        // Everything is painted and pending messages are worked off before the picture is
        // compared.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        vxwin_run_until_idle();
        kwin::expect_picture(d, "define_macro", {});
        press(d, kCancel);
    };
    EXPECT_EQ(fnc_defmac(), LT_ECANCEL);
    EXPECT_TRUE(names(list).empty());
}

TEST_F(Macros, ARulerMacroHoldsExactlyTheRulerCode)
{
    select_ruler(ruler_at);
    // The state decides what the dialog offers: with a ruler selected, style and text are
    // disabled, and the handler needs to give only a name.
    pdt->state = TS_RULER;
    bool style_off = false, text_off = false;
    on_dialog = [&](HWND d) {
        style_off = !IsWindowEnabled(GetDlgItem(d, kUseStyle));
        text_off = !IsWindowEnabled(GetDlgItem(d, kUseText));
        SetDlgItemTextA(d, kName, "Indented");
        press(d, kOk);
    };
    ASSERT_EQ(fnc_defmac(), 0);
    EXPECT_TRUE(style_off);
    EXPECT_TRUE(text_off);
    const MAC m = macro(list, 0);
    EXPECT_EQ(m.hd.sstat & 0x0E, MAC_RULER);
    // No key was entered, and a blank is what the macro then carries as its key code.
    EXPECT_EQ(m.kcode, ' ');
    EXPECT_EQ(text_of(m.htxt), ruler2);
}

TEST_F(Macros, ChangeMacroRenamesKeepsItsKeyOrDeletesIt)
{
    add("First", kAltH, "one", MAC_TEXT);
    add("Second", 0x8849, "two", MAC_TEXT);
    // add() wrote to the store without the box knowing; the update brings its list in line before
    // items are clicked.
    mbox_update(6, 0, 0);
    mark(first_char, first_char + 6);
    bool content_off = false, new_shown = false;
    on_dialog = [&](HWND d) {
        // The content of an existing macro is shown but cannot be changed: the text box is ticked
        // and disabled at once.
        content_off = !IsWindowEnabled(GetDlgItem(d, kUseText)) && IsDlgButtonChecked(d, kUseText) == BST_CHECKED;
        new_shown = IsWindowVisible(GetDlgItem(d, 45));
        SetDlgItemTextA(d, kName, "Renamed");
        press(d, kOk);
    };
    box(19);  // "Change Macro" on: the next click in the list changes
    box(4, MIT_MACRO);
    EXPECT_TRUE(content_off);
    EXPECT_TRUE(new_shown);
    EXPECT_EQ(names(list), (std::vector<string>{"First", "Renamed"}));
    EXPECT_EQ(macro(list, 1).kcode, 0x8849);
    EXPECT_EQ(text_of(macro(list, 1).htxt), "two");

    // The switch went off with the change: this click inserts over the block.
    const string before = now();
    box(3, MIT_MACRO);
    EXPECT_EQ(plain(now()), plain(before.substr(0, size_t(first_char)) + "one" + before.substr(size_t(first_char + 6))));

    on_dialog = [](HWND d) { press(d, 47); };  // Delete
    // The switch is needed again because it holds for a single click. Item 3 is "First", so
    // "Renamed" remains.
    box(19);
    box(3, MIT_MACRO);
    EXPECT_EQ(names(list), std::vector<string>{"Renamed"});
}

// ---- applying and inserting ----

TEST_F(Macros, AStyleAndRulerMacroFramesABlockInsideAParagraph)
{
    // Defined inside the big words: the first ruler and style 1 in force there.
    const int32_t big = int32_t(text.find("Big2"));
    mark(big, big + 4);
    on_dialog = [](HWND d) {
        SetDlgItemTextA(d, kName, "Big");
        check(d, kUseStyle, true);
        check(d, kUseRuler, true);
        check(d, kUseText, false);
        press(d, kOk);
    };
    ASSERT_EQ(fnc_defmac(), 0);
    const string r1 = code_at(0);
    // The macro's text numbers the style 0, while the same style is 1 in the document's text, as
    // the expected result below shows.
    EXPECT_EQ(text_of(macro(list, 0).htxt), r1 + tx::style(0));
    EXPECT_EQ(macro(list, 0).hd.sstat & 0x0E, MAC_STYLE | MAC_RULER);

    // Applied to a word in the paragraph of the second ruler, style 0.
    const int32_t g = int32_t(text.find("gamma3"));
    mark(g, g + 6);
    const string before = now();
    box(3, MIT_MACRO);
    // The macro's codes go before the word, and behind it the paragraph's own ruler and style 0
    // are put back, so the text after "gamma3" keeps its look.
    const string want = before.substr(0, size_t(g)) + r1 + tx::style(1) + before.substr(size_t(g), 6) + ruler2 +
                        tx::style(0) + before.substr(size_t(g + 6));
    EXPECT_EQ(plain(now()), plain(want));
    EXPECT_TRUE(alerts_text.empty());
}

TEST_F(Macros, AClickInTheListAndTheBoundKeyInsertAtTheCursor)
{
    add("Greeting", kAltH, "hello", MAC_TEXT);
    mbox_update(6, 0, 0);
    ASSERT_EQ(llc_move(pdt, first_char + 3), 0);
    string want = now();
    box(3, MIT_MACRO);
    want.insert(size_t(first_char + 3), "hello");
    EXPECT_EQ(plain(now()), plain(want));

    // The key counts only after the macro prefix, which marks the event.
    ASSERT_EQ(llc_move(pdt, first_char + 20), 0);
    key(kAltH);
    // Lets the typing delay run out, so that unchanged text means the key was ignored and not
    // merely still buffered.
    pause();
    EXPECT_EQ(plain(now()), plain(want));
    EVD e{};
    e.t = EVT{EV_KEY, 0, 0, 1, 0};
    e.kcode = int16_t(kAltH);
    EXPECT_EQ(send(e), 0);
    // Offset 20 already counts the "hello" inserted at 3, in want as well as in the document, so
    // no correction is needed.
    want.insert(size_t(first_char + 20), "hello");
    EXPECT_EQ(plain(now()), plain(want));
}

// ---- files ----

class MacroFiles : public Macros {
protected:
    // The font named in the font name lists as documents and the defaults have it, with its folder
    // as the font path, so that a saved file loads again.
    void SetUp() override
    {
        Macros::SetUp();
        const std::filesystem::path font{string(fx::kLiberationSans)};
        std::strncpy(set_spb()->paths[FT_FONT], font.parent_path().c_str(), 259);
        const DOC d = vxt::read_rec<DOC>(doc);
        // Both pairs are needed: one test saves the document's macros, another the defaults. Only
        // the bare file name is entered, as the folder comes from the font path set above.
        for (auto [fnt, fna] : {std::pair{fonts, mm->hfnalst}, std::pair{d.fntlst, d.fnamlst}}) {
            int32_t sans = 0;
            ASSERT_EQ(dsm_lstsub(fnt, 0, &sans), 0);
            ASSERT_GE(dsm_fnains(fna, sans, 0, font.filename().c_str()), 0);
        }
    }
    string file() const { return (tmp / "macros.vmt").string(); }
    vxtest::TempDir tmp;
};

TEST_F(MacroFiles, ReplaceLeavesOnlyTheFilesMacrosMergeAddsThem)
{
    add("Words", 0x8841, "some words", MAC_TEXT);
    add("Ruler", 0x8842, ruler2, MAC_RULER);
    const auto saved = contents(list);
    choose(file());
    box(20);
    ASSERT_TRUE(std::filesystem::exists(file()));
    EXPECT_TRUE(string(mm->vma_fname).ends_with("macros.vmt")) << mm->vma_fname;

    // Added after saving, so it is not in the file and Replace has to drop it.
    add("Third", 0x8843, "third", MAC_TEXT);
    choose(file());
    answers = {1};  // Replace
    alerts_text.clear();
    box(17);
    EXPECT_EQ(alerts_text, std::vector<string>{"#97"});
    EXPECT_EQ(contents(list), saved);

    // Merge into a list of another macro.
    for (int i = 0; i < 2; ++i) {
        int32_t h = 0;
        // Index 0 both times, because unlinking the first macro moves the next one up. Each is
        // unlinked before it is deleted, so the list never refers to a deleted record.
        ASSERT_EQ(dsm_lstsub(list, 0, &h), 0);
        ASSERT_GE(dsm_unlink(h, list), 0);
        dsm_odelete(h);
    }
    add("Other", 0x8844, "other", MAC_TEXT);
    choose(file());
    answers = {2};  // Merge
    box(17);
    auto want = saved;
    // Merging keeps the existing macro in front and appends those of the file in their saved
    // order.
    want.insert(want.begin(), {"Other", "other"});
    EXPECT_EQ(contents(list), want);
}

TEST_F(MacroFiles, AFileOfAnotherKindIsRefusedAndReplacesNothing)
{
    add("Kept", 0x8841, "kept", MAC_TEXT);
    vxtest::write_file(file(), string(200, 'x'));
    choose(file());
    answers = {1};  // Replace
    alerts_text.clear();
    box(17);
    // The question comes first and the refusal after it, so Replace was already chosen when the
    // file turned out unusable; the old macros must still be there.
    EXPECT_EQ(alerts_text, (std::vector<string>{"#97", "#18"}));
    EXPECT_EQ(names(list), std::vector<string>{"Kept"});
}

TEST_F(MacroFiles, WithoutADocumentTheDefaultsAreSaved)
{
    add("Default", 0x8845, "from the defaults", MAC_TEXT, mm->hmaclst);
    add("InDoc", 0x8846, "document", MAC_TEXT);
    // Editing ends before the document is released, since the edited frame belongs to it.
    llf_delted(nullptr, nullptr, pdt, 0);
    ASSERT_GE(pgm_rel(doc), 0);
    ASSERT_EQ(pgm_gchdoc(), 0);
    choose(file());
    EXPECT_EQ(fnc_savemac(), 0);
    char path[260] = {};
    // copy() writes no terminator; the zeroed array, with its last byte left out, provides it.
    file().copy(path, sizeof path - 1);
    int32_t loaded = 0;
    ASSERT_EQ(dem_load(path, FT_TEXTMACRO, 0, &loaded, nullptr), 0);
    EXPECT_EQ(contents(vxt::read_rec<DOC>(loaded).tmaclst), contents(mm->hmaclst));
    // Checked against a literal list too, as the comparison above would also hold for two empty
    // lists.
    EXPECT_EQ(names(vxt::read_rec<DOC>(loaded).tmaclst), std::vector<string>{"Default"});
    // The loaded document belongs to the test, which has to delete it.
    dsm_odelete(loaded);
}

}  // namespace
