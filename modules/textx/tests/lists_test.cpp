// Style lists saved and loaded through the style list box, the file selector answered with a
// typed name: what comes back, Replace and Merge, and a file of another kind.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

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
        // A loaded style whose name the list holds: replaced, for every one that follows too.
        if (self->dialogs.back() == "Name Conflict") {
            CheckDlgButton(info->hwnd, 7, BST_CHECKED);
            vxwin_dialog_press(info->hwnd, 9);
            return;
        }
        if (self->steps) {
            self->steps(info->hwnd);
            return;
        }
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

    // Activates the module, which takes the working style up.
    void activate()
    {
        EVD e{};
        e.t = EVT{EV_MODCHG, 0, 0, 0, 0};
        ASSERT_GE(evn_event(id, &e), 0);
    }
    static void click(HWND dlg, int item) { SendMessageA(GetDlgItem(dlg, item), BM_CLICK, 0, 0); }

    vxtest::TempDir tmp;
    std::vector<string> names, dialogs;
    std::function<void(HWND)> steps;  // any other dialog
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

// What makes a style: its name, its fields and its font by file name (the font's number is the
// document's own).
struct StyleEntry {
    string name, font;
    STYD sd;
    bool operator==(const StyleEntry& o) const
    {
        return name == o.name && font == o.font && std::memcmp(&sd, &o.sd, sizeof sd) == 0;
    }
};

std::vector<StyleEntry> styles_of_current_doc()
{
    int32_t hlist = 0, hfnt = 0, hfna = 0;
    EXPECT_EQ(dom_stylh(&hlist), 0);
    EXPECT_EQ(dom_fntlh(&hfnt, &hfna), 0);
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(hlist, &n), 0);
    std::vector<StyleEntry> v;
    for (uint32_t i = 0; i < n; ++i) {
        StyleEntry e{};
        char name[128] = "";
        EXPECT_EQ(dom_styname(hlist, i, name), 0);
        e.name = name;
        int32_t h = 0, hfont = 0;
        EXPECT_EQ(dsm_lstsub(hlist, i, &h), 0);
        e.sd = vxt::read_rec<STY>(h).sd;
        EXPECT_EQ(dsm_lstsub(hfnt, e.sd.fntnum, &hfont), 0) << e.name;
        uint16_t type = 0;
        uint32_t off = 0;
        if (hfont && dsm_fnafind(hfna, hfont, &type, &off) >= 0) {
            char file[260] = "";
            uint32_t size = 0;
            EXPECT_GE(emm_size(hfna, &size), 0);
            EXPECT_EQ(emm_get(hfna, off, std::min<uint32_t>(size - off, sizeof file - 1), file), 0);
            e.font = file;
        }
        e.sd.fntnum = 0;
        v.push_back(e);
    }
    return v;
}

// A list saved from one document and loaded into a new one holds the same styles, field by field,
// with their fonts.
TEST_F(Lists, SavedListLoadsIntoAnEmptyDocument)
{
    const char* const kNames[] = {"Body", "Heading", "Note"};
    for (uint32_t i = 0; i < count() && i < 3; ++i) {
        int32_t h = 0;
        ASSERT_EQ(dsm_lstsub(list, i, &h), 0);
        ASSERT_GE(emm_resz(h, uint32_t(sizeof(STY) + std::strlen(kNames[i]) + 1), nullptr), 0);
        ASSERT_EQ(emm_put(h, sizeof(STY), uint32_t(std::strlen(kNames[i]) + 1), kNames[i]), 0);
    }
    const string file = (tmp / "styles.vst").string();
    names = {file};
    button(20);  // save
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::vector<StyleEntry> saved = styles_of_current_doc();
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(saved[0].font.empty());

    // The fonts come back from the font folder, as a user's do.
    const string fontdir = vxwin::path_from_native(std::filesystem::path(fx::kLiberationSans).parent_path().string());
    std::snprintf(set_spb()->paths[FT_FONT], sizeof set_spb()->paths[FT_FONT], "%s", fontdir.c_str());
    open_doc("empty.vdk");
    ASSERT_TRUE(styles_of_current_doc().empty());
    names = {file};
    alerts_text.clear();
    button(17);  // load: nothing to replace, so no question
    EXPECT_TRUE(alerts_text.empty()) << alerts_text[0];
    const std::vector<StyleEntry> loaded = styles_of_current_doc();
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].name);
        EXPECT_EQ(loaded[i].name, saved[i].name);
        EXPECT_EQ(loaded[i].font, saved[i].font);
        EXPECT_TRUE(loaded[i] == saved[i]);
    }
}

TEST_F(Lists, ListParametersSetBothChoices)
{
    constexpr uint32_t kBoth = MMPB_STY_SHOWFREE | MMPB_STY_AUTOCREATE;
    const struct {
        const char* name;
        uint32_t before;
        int visible, change, button;
        uint32_t after;
    } cases[] = {
        {"visible and internal", 0, 4, 8, 10, kBoth},
        {"invisible and list", kBoth, 5, 9, 10, 0},
        {"visible only", 0, 4, 9, 10, MMPB_STY_SHOWFREE},
        {"cancel keeps them", 0, 4, 8, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mm->sflags = (mm->sflags & ~kBoth) | c.before;
        dialogs.clear();
        steps = [&](HWND dlg) {
            click(dlg, c.visible);
            click(dlg, c.change);
            vxwin_dialog_press(dlg, c.button);
        };
        button(15);
        EXPECT_EQ(dialogs, std::vector<string>{"Text Style List Parameters"});
        EXPECT_EQ(mm->sflags & kBoth, c.after);
    }
}

// "Add text style to list" and editing a clicked row both run the kernel's style dialog: a new
// entry for the working style, or the row's style.
TEST_F(Lists, AddAndEditGoThroughTheStyleDialog)
{
    string shown;
    steps = [&](HWND dlg) {
        char s[128] = "";
        GetDlgItemTextA(dlg, 4, s, sizeof s);  // the style name box
        shown = s;
        vxwin_dialog_press(dlg, IDOK);
    };
    // Without a font selected nothing is added.
    activate();
    mm->selfnt = -1;
    const uint32_t before = count();
    button(18);
    EXPECT_EQ(alerts_text, std::vector<string>{"No Font Loaded"});
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(count(), before);

    mm->selfnt = 0;
    button(18);
    EXPECT_EQ(dialogs, std::vector<string>{"Edit Text Style"});
    list = vxt::read_rec<DOC>(doc).stylst;  // the dialog puts a new list in place
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(mm->selsty, int32_t(before));
    int32_t made = 0;
    ASSERT_EQ(dsm_lstsub(list, before, &made), 0);
    EXPECT_NEAR(styd_of(made).fheight, styd_of(mm->hsty).fheight, 1);

    // The edit button held, a click on the first row edits its style and releases the button.
    button(19);
    dialogs.clear();
    EVD e{};
    e.t = EVT{EV_MBOX, 7, 0, uint32_t(MIT_MACRO), 3};
    evn_event(id, &e);
    EXPECT_EQ(dialogs, std::vector<string>{"Edit Text Style"});
    ASSERT_GE(mm->selsty, 0);
    char name[128] = "";
    ASSERT_EQ(dom_styname(vxt::read_rec<DOC>(doc).stylst, uint32_t(mm->selsty), name), 0);
    EXPECT_EQ(shown, name);
    // Released: the next click picks the style without a dialog.
    dialogs.clear();
    evn_event(id, &e);
    EXPECT_TRUE(dialogs.empty());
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
