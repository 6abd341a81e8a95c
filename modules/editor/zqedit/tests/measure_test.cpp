// Measurement fields in the document's units and relative to a style, text macros by index, menu
// item and key, the macro list dialog, and new styles made through the kernel's style dialog.
#include <functional>

#include "editfix.h"
#include "text/tests/textfix.h"
#include "vxk/document.h"

namespace {

using namespace zt;

// Control ids of the number field and of the label that names its unit.
constexpr int kEdit = 10, kLabel = 11;

// The measurement functions work on two real controls, an edit field and a static label, in a bare
// window. Dialogs are handled differently from DialogSteps: on_dialog answers every one until it
// is replaced, and without it each is confirmed with OK.
class Measures : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // These set the scales behind the numbers below: 100000 to a centimetre for page measures
        // and 3760 to a point for font sizes.
        mca_mset(MEA_PAGE, 100000, 1);
        mca_mset(MEA_FONT, 3760, 1);
        dlg = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 80, 20, dlg, HMENU(intptr_t(kEdit)), nullptr, nullptr);
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 90, 0, 80, 20, dlg, HMENU(intptr_t(kLabel)), nullptr, nullptr);
        vxwin_set_dialog_hook(hook, this);
    }
    std::string text(int id)
    {
        char buf[100] = "";
        GetDlgItemTextA(dlg, id, buf, sizeof buf);
        return buf;
    }
    // A plain callback cannot be a member function, so the fixture comes back through self. The
    // caption is recorded before the answer, as answering may close the dialog.
    static void hook(void* self, const VxDialogInfo* info)
    {
        auto* t = static_cast<Measures*>(self);
        t->captions.push_back(info->caption ? info->caption : "");
        if (t->on_dialog)
            t->on_dialog(info->hwnd);
        else
            vxwin_dialog_press(info->hwnd, IDOK);
    }
    // A macro in the program defaults' list: its name, key and text.
    void add_macro(const std::string& name, uint16_t kcode, const std::string& bytes)
    {
        // The name is stored with its terminating zero right behind the MAC record, so the block
        // must grow by size() + 1 before the name is written at offset sizeof(MAC). The macro
        // joins the list last, when it is complete. The order of the calls gives the indices the
        // tests use.
        int32_t hmac = vxt::make(RK_MAC);
        vxt::link(tx::make_text(bytes), hmac);
        vxt::edit<MAC>(hmac, [&](MAC& m) { m.kcode = kcode; });
        ASSERT_GE(emm_resz(hmac, uint32_t(sizeof(MAC) + name.size() + 1), nullptr), 0);
        ASSERT_EQ(emm_put(hmac, sizeof(MAC), uint32_t(name.size() + 1), name.c_str()), 0);
        vxt::link(hmac, mm()->hmaclst);
    }
    HWND dlg = nullptr;
    std::vector<std::string> captions;
    std::function<void(HWND)> on_dialog;
};

TEST_F(Measures, FieldsInPageAndFontUnits)
{
    SetDlgItemTextA(dlg, kEdit, "1");
    SetDlgItemTextA(dlg, kLabel, "cm");
    // The label decides how the number is read: "1" with "cm" is 100000. In the other direction
    // 250000 gives 2.5000.
    EXPECT_EQ(GetPageMesurement(dlg, kEdit, kLabel), 100000) << "1 cm";
    SetPageMesurement(dlg, kEdit, kLabel, 250000, 1);
    EXPECT_EQ(text(kEdit), "2.5000");
    EXPECT_EQ(text(kLabel), "cm");

    SetDlgItemTextA(dlg, kEdit, "50");
    SetDlgItemTextA(dlg, kLabel, "%");
    // Relative sizes are kept in thousandths of a percent, so 50 % is 50000 and 125000 shows as
    // 125.0000. The last argument of the setter and of the string function picks the kind: 1 for
    // points, 0 for percent.
    EXPECT_EQ(GetFontMesurement(dlg, kEdit, kLabel), 50000) << "a relative field";
    SetFontMesurement(dlg, kEdit, kLabel, 125000, 0);
    EXPECT_EQ(text(kEdit), "125.0000");
    EXPECT_EQ(text(kLabel), "%");
    uint16_t unit[32];
    GetFontMesurementDestription(unit);
    EXPECT_EQ(unit[0], 'p');
    char s[64];
    MakeFontMesurementString(s, 3760 * 3, 1);
    EXPECT_STREQ(s, "3.0000 p");
    MakeFontMesurementString(s, 12500, 0);
    EXPECT_STREQ(s, "12.5000 %");
}

TEST_F(Measures, ToggleBetweenPointsAndPercentOfTheStyle)
{
    // Index 0 has a height to measure against; index 1 has none and serves the refusal below.
    add_style("Body", 12 * 3760);
    add_style("Empty", 0);
    int32_t size = 0;
    EXPECT_EQ(GetStyleFontSize(0, &size), 1);
    EXPECT_EQ(size, 12 * 3760);
    SetFontMesurement(dlg, kEdit, kLabel, 18 * 3760, 1);
    EXPECT_EQ(text(kEdit), "18.0000");
    // 18 points against the style's 12 are 150 %, kept as 150000. Toggling back gives 12 * 3760 *
    // 1.5 = 67680, which is 18 * 3760 again, so nothing is lost on the way.
    ASSERT_EQ(ToggleFontMesurement(dlg, kEdit, kLabel, 0), 1);
    EXPECT_EQ(text(kEdit), "150.0000");
    EXPECT_EQ(text(kLabel), "%");
    EXPECT_EQ(GetFontMesurement(dlg, kEdit, kLabel), 150000);
    ASSERT_EQ(ToggleFontMesurement(dlg, kEdit, kLabel, 0), 1);
    EXPECT_EQ(text(kEdit), "18.0000");
    EXPECT_EQ(GetFontMesurement(dlg, kEdit, kLabel), 18 * 3760);

    // A refused toggle must leave the field as it was. The two refusals with an index of 0 or more
    // are silent; -1 is the one that brings up a message, which the hook confirms.
    EXPECT_EQ(ToggleFontMesurement(dlg, kEdit, kLabel, 1), 0) << "a style without height: no division";
    EXPECT_EQ(text(kEdit), "18.0000");
    EXPECT_EQ(ToggleFontMesurement(dlg, kEdit, kLabel, 5), 0) << "no such style";
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(ToggleFontMesurement(dlg, kEdit, kLabel, -1), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{" Editor Message "}));
}

TEST_F(Measures, MacrosByIndexMenuItemAndKey)
{
    Container box;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 99, "No Macros");
    EXPECT_EQ(InitMacroMenu(menu), 0);
    EXPECT_EQ(GetMenuItemCount(menu), 1) << "the placeholder stays without macros";
    EXPECT_EQ(InsertMacroKey(box.hwnd, 0x41), 0);

    // Para and Again share the key 0x41, so the key test below also settles which one wins.
    add_macro("Greeting", 0x8848, "Hello");
    add_macro("Para", 0x41, "P\x0A");
    add_macro("Again", 0x41, "second");
    EXPECT_EQ(InsertMacro(box.hwnd, 1), 1);
    EXPECT_EQ(InitMacroMenu(menu), 1);
    // Three macros give three items, so the placeholder has been replaced and not merely added to.
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    char name[32] = "";
    GetMenuStringA(menu, 13001, name, sizeof name, MF_BYCOMMAND);
    EXPECT_STREQ(name, "Para");
    // Menu ids are 13000 plus the macro's index: 13000 is Greeting, 13001 is Para, and 13003 lies
    // one past the last macro.
    EXPECT_EQ(HandleMacroMenuEvent(box.hwnd, 13000), 1);
    EXPECT_EQ(HandleMacroMenuEvent(box.hwnd, 13003), 0);
    EXPECT_EQ(InsertMacroKey(box.hwnd, 0x41), 1);
    // The result tells whether there are macros at all, not whether one was inserted; the list of
    // insertions below shows that this call added none.
    EXPECT_EQ(InsertMacroKey(box.hwnd, 0x42), 1) << "macros exist, none on that key";
    EXPECT_EQ(InsertMacro(box.hwnd, 7), 0);
    using Ins = std::vector<std::pair<WPARAM, Units>>;
    // In call order: Para by index, Greeting by menu item, Para by key. The first macro on a
    // shared key is taken, and the refused calls leave no trace.
    EXPECT_EQ(box.inserted, (Ins{{1, {'P', 10}}, {1, chars("Hello")}, {1, {'P', 10}}}));
    DestroyMenu(menu);
}

TEST_F(Measures, TheMacroListInsertsTheChosenOne)
{
    Container box;
    add_macro("One", 0, "1");
    add_macro("Two", 0, "2");
    // wIndex is a global that carries the choice from one run of the list to the next. Starting it
    // at 1 shows that the dialog reads it, and choosing entry 0 shows that OK writes it back.
    wIndex = 1;
    int shown = -1;
    on_dialog = [&](HWND d) {
        shown = int(SendDlgItemMessageA(d, 2104, LB_GETCURSEL, 0, 0));
        SendDlgItemMessageA(d, 2104, LB_SETCURSEL, 0, 0);
        vxwin_dialog_press(d, IDOK);
    };
    EXPECT_EQ(RunMacroList(nullptr, box.hwnd), 1);
    EXPECT_EQ(shown, 1) << "the macro chosen last is selected";
    EXPECT_EQ(wIndex, 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Text Macro List"}));
    // Cancel must insert nothing, so the count below is still the one from the first run.
    on_dialog = [](HWND d) { vxwin_dialog_press(d, IDCANCEL); };
    EXPECT_EQ(RunMacroList(nullptr, box.hwnd), 0);
    ASSERT_EQ(box.inserted.size(), 1u);
    EXPECT_EQ(box.inserted[0].second, chars("1"));
}

TEST_F(Measures, ANewStyleStaysOnlyWhenTheDialogAcceptsIt)
{
    const int32_t body = add_style("Body", 12 * 3760);
    // Counted after the template was added, so any difference later comes from create_style alone.
    const int32_t live = vxk_seam::live_blocks();
    uint32_t n = 0;
    on_dialog = [](HWND d) { vxwin_dialog_press(d, IDCANCEL); };
    int32_t made = 0;
    // On cancel the result is 94, the caller's handle is left at 0, and both the block count and
    // the list are back to where they were.
    EXPECT_EQ(create_style(&made, body), 94);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(vxk_seam::live_blocks(), live) << "the cancelled style is gone";
    ASSERT_EQ(dsm_lstnum(mm()->hstylst, &n), 0);
    EXPECT_EQ(n, 1u);

    on_dialog = [](HWND d) { vxwin_dialog_press(d, IDOK); };
    // Accepted, the style joins the list behind the template, at index 1, and the handle given
    // back is that list entry's own.
    EXPECT_EQ(create_style(&made, body), 90);
    ASSERT_EQ(dsm_lstnum(mm()->hstylst, &n), 0);
    EXPECT_EQ(n, 2u);
    int32_t second = 0;
    ASSERT_EQ(dsm_lstsub(mm()->hstylst, 1, &second), 0);
    EXPECT_EQ(made, second) << "the handle of the style in the list";
    EXPECT_EQ(vxt::read_rec<STY>(made).sd.fheight, 12u * 3760) << "made from the template";
}

}  // namespace
