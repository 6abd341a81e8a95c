// The "Key Bindings Editor" through the dialog hook: the keys, quotes, ASCII switch and typing
// delay shown on opening, a key chosen in "Define Key Binding" (or that dialog cancelled), the
// quotes and the delay read back on OK, the key converter told the new flags, the keys without a
// control written back as they were, and Cancel changing nothing.

#include <dlfcn.h>

#include <functional>

#include "answers.h"
#include "picture.h"
#include "textdesk.h"
#include "vxk/form.h"
#include "vxk/kcontrols.h"
#include "vxk/keycode.h"
#include "vxwin/controls.h"

namespace {

std::vector<uint32_t> converter_flags;

}  // namespace

// What the key converter is given, before the kernel's own keeps it.
void nkc_set(uint32_t flags)
{
    converter_flags.push_back(flags);
    static const auto next = reinterpret_cast<void (*)(uint32_t)>(dlsym(RTLD_NEXT, "nkc_set"));
    if (next)
        next(flags);
}

namespace {

using namespace tt;

// "Define Key Binding": its character edit, OK and Cancel.
constexpr int kDefineKeyChar = 22, kDefineKeyOk = 33, kDefineKeyCancel = 34;

class KeyBindings : public InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        for (int i = 0; i < 48; ++i)
            mm->fkey[i] = int16_t(('a' + i % 26) | (i % 3 == 0 ? NKC_CTRL | NKC_FUNC : 0));
        std::memcpy(mm->quote, "<>[]", 4);
        mm->nkcc_dkflag = 0;
        mm->nkcc_flags = 0x30000;
        mm->key_delay = 300;
        converter_flags.clear();
        on_dialog = [this](HWND d) { dialogs.answer(d); };
    }
    static string text(HWND d, int id)
    {
        char b[64] = {};
        GetDlgItemTextA(d, id, b, sizeof b);
        return b;
    }
    static string key_text(int16_t k)
    {
        char b[NKC_TEXTLEN] = {};
        usi_ktos(k, b);
        return b;
    }
    static void click_key(HWND d, int id)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, VXT_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    // Fills the editor through edit, then presses OK.
    void ok_with(std::function<void(HWND)> edit)
    {
        editor_steps.push_back([edit](HWND d) {
            edit(d);
            vxwin_dialog_press(d, 78);
        });
    }

    DialogSteps dialogs;
    std::vector<DialogSteps::Step>& editor_steps = dialogs[""];
    std::vector<DialogSteps::Step>& key_steps = dialogs["Define Key Binding"];
    std::vector<string>& seen = dialogs.seen;
};

TEST_F(KeyBindings, OpeningShowsTheSettingsAndCancelKeepsThem)
{
    std::vector<uint8_t> before(sizeof(MMPB));
    std::memcpy(before.data(), mm, sizeof(MMPB));
    editor_steps.push_back([&](HWND d) {
        EXPECT_EQ(text(d, 8), key_text(mm->fkey[0])) << "hyphenation indicator";
        EXPECT_EQ(text(d, 82), key_text(mm->fkey[21])) << "text macro";
        EXPECT_EQ(text(d, 66), key_text(mm->fkey[5])) << "ASCII input";
        EXPECT_EQ(text(d, 30) + text(d, 37) + text(d, 41) + text(d, 46), "<>[]");
        EXPECT_EQ(text(d, 77), "0.3");
        EXPECT_EQ(IsDlgButtonChecked(d, 67), BST_UNCHECKED);
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        vxwin_run_until_idle();
        kwin::expect_picture(d, "key_bindings", {});
        // Changed, then cancelled.
        SendMessageA(GetDlgItem(d, 67), BM_CLICK, 0, 0);
        SetDlgItemTextA(d, 30, "x");
        SetDlgItemTextA(d, 77, "9");
        vxwin_dialog_press(d, 79);
    });
    EXPECT_EQ(fnc_keyset(), 0);
    EXPECT_EQ(seen, std::vector<string>{"Key Bindings Editor"});
    EXPECT_EQ(std::memcmp(before.data(), mm, sizeof(MMPB)), 0) << "nothing changed";
    EXPECT_TRUE(converter_flags.empty());
}

TEST_F(KeyBindings, ACancelledKeyIsKeptAndAChosenOneStored)
{
    const MMPB before = *mm;
    key_steps.push_back([](HWND d) { vxwin_dialog_press(d, kDefineKeyCancel); });
    key_steps.push_back([](HWND d) {
        SendMessageA(GetDlgItem(d, kDefineKeyChar), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
        vxwin_dialog_press(d, kDefineKeyOk);
    });
    string shown;
    ok_with([&](HWND d) {
        click_key(d, 22);  // dash: cancelled
        click_key(d, 28);  // en-dash: x
        EXPECT_EQ(text(d, 22), key_text(before.fkey[1]));
        shown = text(d, 28);
    });
    EXPECT_EQ(fnc_keyset(), 0);
    EXPECT_EQ(seen, (std::vector<string>{"Key Bindings Editor", "Define Key Binding", "Define Key Binding"}));
    EXPECT_EQ(shown, key_text('x'));
    // Every other key as it was: those without a control (4, 22, 23) and the rest of the table.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(mm->fkey[i], i == 2 ? 'x' : before.fkey[i]) << "key " << i;
}

TEST_F(KeyBindings, QuotesAndTheTypingDelayAreReadOnOk)
{
    struct Case {
        const char* delay;
        int32_t ms;
    };
    const Case cases[] = {{"0.3", 300}, {"3", 3000}, {"1,5", 1500}, {"0.25", 200}, {"abc", 0}, {"", 0}, {"-2", 0}};
    for (const Case& c : cases) {
        ok_with([&](HWND d) {
            SetDlgItemTextA(d, 37, "");
            SetDlgItemTextA(d, 41, "\xAB");
            SetDlgItemTextA(d, 77, c.delay);
        });
        EXPECT_EQ(fnc_keyset(), 0);
        EXPECT_EQ(mm->key_delay, c.ms) << c.delay;
        EXPECT_EQ(string(reinterpret_cast<const char*>(mm->quote), 4), string("<\0\xAB]", 4)) << "an empty quote is 0";
    }
}

TEST_F(KeyBindings, TheAsciiButtonSwitchesBitZeroAndTheConverterGetsTheFlags)
{
    struct Case {
        int16_t dkflag;
        uint32_t told;  // with dead keys off only the low 16 bits
    };
    for (const Case& c : {Case{0, 0x1}, Case{1, 0x30001}}) {
        mm->nkcc_flags = 0x30000;
        mm->nkcc_dkflag = c.dkflag;
        converter_flags.clear();
        ok_with([](HWND d) {
            SendMessageA(GetDlgItem(d, 67), BM_CLICK, 0, 0);
            EXPECT_EQ(IsDlgButtonChecked(d, 67), BST_CHECKED);
        });
        EXPECT_EQ(fnc_keyset(), 0);
        EXPECT_EQ(mm->nkcc_flags, 0x30001u);
        EXPECT_EQ(mm->nkcc_dkflag, c.dkflag);
        EXPECT_EQ(converter_flags, std::vector<uint32_t>{c.told}) << "dead keys " << c.dkflag;
    }
    // Pressed again it switches ASCII input off.
    ok_with([](HWND d) { SendMessageA(GetDlgItem(d, 67), BM_CLICK, 0, 0); });
    EXPECT_EQ(fnc_keyset(), 0);
    EXPECT_EQ(mm->nkcc_flags, 0x30000u);
}

}  // namespace
