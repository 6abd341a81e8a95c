// Style lists saved and loaded through the style list box, the file selector answered with a
// typed name: what comes back, Replace and Merge, and a file of another kind.

#include <filesystem>
#include <fstream>

#include "styledesk.h"
#include "vxwin/testing.h"

namespace {

using namespace tt;

class Lists : public WithStyles {
protected:
    void SetUp() override
    {
        WithStyles::SetUp();
        vxwin_set_dialog_hook(on_dialog_box, this);
    }
    void TearDown() override
    {
        vxwin_set_dialog_hook(nullptr, nullptr);
        WithStyles::TearDown();
    }
    // The file selector: the next name typed into its edit field, and OK.
    static void on_dialog_box(void* ctx, const VxDialogInfo* info)
    {
        auto* self = static_cast<Lists*>(ctx);
        self->dialogs.push_back(info->caption ? info->caption : "");
        if (self->names.empty()) {
            vxwin_dialog_press(info->hwnd, IDCANCEL);
            return;
        }
        for (HWND c = GetWindow(info->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[16] = "";
            GetClassNameA(c, cls, sizeof cls);
            if (lstrcmpiA(cls, "EDIT") == 0) {
                SetWindowTextA(c, self->names.front().c_str());
                break;
            }
        }
        self->names.erase(self->names.begin());
        vxwin_dialog_press(info->hwnd, IDOK);
    }
    void button(int item)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, 7, 0, uint32_t(MIT_ICON), uint32_t(item)};
        evn_event(id, &e);
    }
    std::vector<string> names_in_list() const
    {
        std::vector<string> v;
        for (uint32_t i = 0; i < count(); ++i) {
            char name[128] = "";
            EXPECT_EQ(dom_styname(list, i, name), 0);
            v.push_back(name);
        }
        return v;
    }

    vxtest::TempDir tmp;
    std::vector<string> names, dialogs;
};

TEST_F(Lists, SavedListComesBackWithReplaceAndMerge)
{
    const string file = (tmp / "styles.vst").string();
    names = {file};
    button(20);  // save
    ASSERT_TRUE(std::filesystem::exists(file)) << (dialogs.empty() ? "no dialog" : dialogs[0]);
    EXPECT_TRUE(string(mm->vst_fname).ends_with("styles.vst")) << mm->vst_fname;
    const std::vector<string> saved = names_in_list();

    // Replace: the styles nothing uses go first, the file's come in; every saved name is there.
    names = {file};
    answers = {1};
    button(17);
    EXPECT_EQ(alerts_text, std::vector<string>{"#97"});
    std::vector<string> now_names = names_in_list();
    for (const string& n : saved)
        EXPECT_NE(std::find(now_names.begin(), now_names.end(), n), now_names.end()) << n;
    // Cancel of the question changes nothing.
    const std::vector<string> before = names_in_list();
    names = {file};
    answers = {3};
    button(17);
    EXPECT_EQ(names_in_list(), before);
}

TEST_F(Lists, AFileOfAnotherKindIsRefused)
{
    const string file = (tmp / "notes.vst").string();
    std::ofstream(file) << "not a style list";
    const std::vector<string> before = names_in_list();
    names = {file};
    answers = {2};  // Merge
    button(17);
    EXPECT_EQ(alerts_text, (std::vector<string>{"#97", "#17"}));
    EXPECT_EQ(names_in_list(), before);
}

}  // namespace
