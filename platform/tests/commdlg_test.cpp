// The common dialogs through the dialog hook: opening by folder and name, several names in both
// styles, saving over a file, a buffer too small, and choosing a colour and a font.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "vxtest/support.h"
#include "vxwin/path.h"
#include "win_fixture.h"

using namespace wintest;

namespace {

void key(UINT vk) {
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
}

// The kinds of the dialogs in the order they came up, and the script a test plays in each of them.
struct Hook {
    std::vector<int> kinds;
    std::function<void(const VxDialogInfo&)> act;
};

// The kind is noted before the script runs, so that a box opened from within the script would be
// listed after the dialog it belongs to.
void hook(void* ctx, const VxDialogInfo* info) {
    auto* h = static_cast<Hook*>(ctx);
    h->kinds.push_back(info->kind);
    if (h->act) h->act(*info);
}

// LB_GETTEXT is given no buffer size, so each row has to fit in MAX_PATH characters with its zero.
std::vector<std::string> items(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[MAX_PATH];
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

// Gives each test a folder of four small files and an OPENFILENAMEA ready for use, so that a test
// sets its flags, its script and what it wants to differ.
class CommonDialogs : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // The names try the filter: an extension in capitals, one of another type, and a file that
        // is reached only through the subfolder.
        for (const char* f : {"a.vdk", "b.VDK", "c.txt", "sub/d.vdk"}) vxtest::write_file(tmp / f, "x");
        // Kept in a member because lpstrInitialDir points into it for as long as the dialog runs.
        folder = vxwin::path_from_native(tmp.str());
        vxwin_set_dialog_hook(hook, &seen);
        // The buffer goes both ways: what it holds at the call is the suggested name, so it starts
        // empty.
        std::memset(name, 0, sizeof name);
        ofn = OPENFILENAMEA{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = frame(10, 10, 300, 200);
        // Pairs of caption and pattern, each ended by a zero. The literal's own zero after the
        // last one makes the empty string that ends the list. nFilterIndex counts these pairs from
        // 1.
        ofn.lpstrFilter = "Documents (*.vdk)\0*.vdk\0All Files (*.*)\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrDefExt = "vdk";
    }
    std::string native(const char* program_path) { return vxwin::path_to_native(program_path); }

    vxtest::TempDir tmp;
    std::string folder;
    Hook seen;
    char name[512];
    OPENFILENAMEA ofn{};
};

TEST_F(CommonDialogs, OpenThroughASubfolderWithTheDefaultExtension) {
    std::vector<std::string> files, folders;
    char shown[MAX_PATH] = "";
    seen.act = [&](const VxDialogInfo& i) {
        // The lists are copied before any key is sent, since opening "sub" fills them anew and the
        // windows are gone when the call returns.
        files = items(GetDlgItem(i.hwnd, VX_OFN_FILES));
        folders = items(GetDlgItem(i.hwnd, VX_OFN_FOLDERS));
        GetDlgItemTextA(i.hwnd, VX_OFN_FOLDER_TEXT, shown, sizeof shown);
        vxwin_input_text("sub");
        key(VK_RETURN);  // a folder's name opens it
        // Typed without an extension; lpstrDefExt makes it "d.vdk".
        vxwin_input_text("d");
        key(VK_RETURN);
    };
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(files, (std::vector<std::string>{"a.vdk", "b.VDK"})) << "the type's pattern, without regard to case";
    EXPECT_EQ(folders, (std::vector<std::string>{"..", "sub"}));
    EXPECT_EQ(shown, tmp.str()) << "the folder as its Linux path";
    EXPECT_EQ(native(name), (tmp / "sub" / "d.vdk").string());
    // Both offsets count from the start of the buffer, to the first character of the file name and
    // to the one after its last dot.
    EXPECT_STREQ(name + ofn.nFileOffset, "d.vdk");
    EXPECT_STREQ(name + ofn.nFileExtension, "vdk");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(seen.kinds, (std::vector<int>{VX_DIALOG_BOX}));
}

TEST_F(CommonDialogs, MissingFileIsRefusedAndCancelAnswersFalse) {
    seen.act = [&](const VxDialogInfo& i) {
        // The hook is called for message boxes as well as for the file dialog, so the script has
        // to tell them apart or it would type into the box.
        if (i.kind == VX_MESSAGE_BOX) {
            vxwin_dialog_press(i.hwnd, IDOK);
            return;
        }
        vxwin_input_text("nothing.vdk");
        key(VK_RETURN);  // "File not found", and the dialog stays
        key(VK_ESCAPE);
    };
    ofn.Flags = OFN_FILEMUSTEXIST;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    // A cancelled dialog and a failed one both answer FALSE; 0 here marks the cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(seen.kinds, (std::vector<int>{VX_DIALOG_BOX, VX_MESSAGE_BOX}));
}

TEST_F(CommonDialogs, SeveralNamesInBothStyles) {
    // With OFN_EXPLORER the folder and the names are strings of their own, ended by an empty one.
    // Without it they stand in a single string, parted by spaces.
    struct Case {
        DWORD flags;
        std::vector<std::string> parts;  // the buffer split at its zeros, up to the empty end
        const char* old_style;
    } cases[] = {
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, {"", "a.vdk", "b.VDK"}, nullptr},
        {OFN_ALLOWMULTISELECT, {}, " a.vdk b.VDK"},
    };
    for (const Case& c : cases) {
        seen.act = [](const VxDialogInfo& i) {
            // Each name is quoted, which lets one field hold several of them.
            SetDlgItemTextA(i.hwnd, VX_OFN_NAME, "\"a.vdk\" \"b.VDK\"");
            vxwin_dialog_press(i.hwnd, IDOK);
        };
        // The names of the round before would otherwise be taken as the suggestion for this one.
        std::memset(name, 0, sizeof name);
        ofn.Flags = c.flags | OFN_FILEMUSTEXIST;
        ASSERT_TRUE(GetOpenFileNameA(&ofn));
        if (c.old_style) {
            // The offset points past the separator. With a folder of 9 characters the space is at
            // 9 and the offset is 10, so the first 9 characters are the folder and the rest from 9
            // on is the list with its leading space.
            EXPECT_EQ(native(std::string(name).substr(0, ofn.nFileOffset - 1).c_str()), tmp.str());
            EXPECT_STREQ(name + ofn.nFileOffset - 1, c.old_style);
            continue;
        }
        std::vector<std::string> parts;
        // Steps over each string and its zero, and stops at the empty string that ends the list.
        for (const char* p = name; *p; p += std::strlen(p) + 1) parts.push_back(p);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(native(parts[0].c_str()), tmp.str());
        EXPECT_EQ(parts[1], "a.vdk");
        EXPECT_EQ(parts[2], "b.VDK");
        EXPECT_EQ(name + ofn.nFileOffset, parts[1]);
    }
}

TEST_F(CommonDialogs, SavingOverAFileAsksFirst) {
    seen.act = [&](const VxDialogInfo& i) {
        if (i.kind == VX_MESSAGE_BOX) {
            vxwin_dialog_press(i.hwnd, IDNO);
            return;
        }
        vxwin_input_text("a.vdk");
        key(VK_RETURN);  // asks, and No keeps the dialog
        // Home and then End with Shift held select the refused name that still stands in the
        // field, so that the typing replaces it instead of adding to it.
        key(VK_HOME);
        vxwin_input_key(VK_SHIFT, TRUE);
        key(VK_END);
        vxwin_input_key(VK_SHIFT, FALSE);
        vxwin_input_text("report");
        key(VK_RETURN);
    };
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(native(name), (tmp / "report.vdk").string());
    // A single message box: the new name, "report.vdk" once the extension is added, does not exist
    // and so raises no question.
    EXPECT_EQ(seen.kinds, (std::vector<int>{VX_DIALOG_BOX, VX_MESSAGE_BOX}));
}

TEST_F(CommonDialogs, BufferTooSmallIsAnError) {
    seen.act = [](const VxDialogInfo& i) {
        SetDlgItemTextA(i.hwnd, VX_OFN_NAME, "a.vdk");
        vxwin_dialog_press(i.hwnd, IDOK);
    };
    // Even "a.vdk" alone needs 6 characters with its zero, and the full path needs more.
    ofn.nMaxFile = 4;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The buffer is still too small, yet the error changes: the structure's size is judged first.
    ofn.lStructSize = 4;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(CommonDialogs, ChooseColorFromTheBasicColoursAndKeepACustomOne) {
    COLORREF custom[16] = {};
    // A marker in a slot the dialog should not touch, since the added colour goes into slot 0.
    custom[3] = RGB(1, 2, 3);
    // Three different parts, so that the 20 read back from the green field cannot be the red or
    // the blue one.
    CHOOSECOLORA cc{sizeof cc, ofn.hwndOwner, nullptr, RGB(10, 20, 30), custom, CC_RGBINIT | CC_FULLOPEN, 0, nullptr, nullptr};
    UINT initial_green = 0;
    seen.act = [&](const VxDialogInfo& i) {
        initial_green = GetDlgItemInt(i.hwnd, VX_CC_GREEN, nullptr, FALSE);
        vxwin_dialog_press(i.hwnd, VX_CC_BASIC + 8);  // red
        vxwin_dialog_press(i.hwnd, VX_CC_ADD);
        vxwin_dialog_press(i.hwnd, IDOK);
    };
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(initial_green, 20u);
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
    EXPECT_EQ(custom[0], RGB(255, 0, 0));
    EXPECT_EQ(custom[3], RGB(1, 2, 3));

    seen.act = [&](const VxDialogInfo& i) {
        // The colour is changed before the cancel; without a change the check below would pass
        // even if Cancel stored the colour.
        SetDlgItemTextA(i.hwnd, VX_CC_BLUE, "200");
        vxwin_dialog_press(i.hwnd, IDCANCEL);
    };
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0)) << "Cancel leaves the colour";
}

TEST_F(CommonDialogs, ChooseFontOffersSystemAndGivesSizeAndPitch) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "System");
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = ofn.hwndOwner;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    std::vector<std::string> faces;
    std::string shown_face;
    seen.act = [&](const VxDialogInfo& i) {
        const HWND list = GetDlgItem(i.hwnd, VX_CF_FACE);
        faces = items(list);
        char sel[LF_FACESIZE] = "";
        // The inner message gives the selected row. Its text is read before the next line moves
        // the selection.
        SendMessageA(list, LB_GETTEXT, SendMessageA(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(sel));
        shown_face = sel;
        // Searching from -1 starts at the first row, and the exact form keeps a longer name with
        // the same beginning from matching.
        SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("Courier New")), 0);
        SetDlgItemTextA(i.hwnd, VX_CF_SIZE, "20");
        vxwin_dialog_press(i.hwnd, IDOK);
    };
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(shown_face, "System") << "the face of the structure is selected";
    EXPECT_NE(std::find(faces.begin(), faces.end(), "Courier New"), faces.end());
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    // In tenths of a point, so 20 points are 200.
    EXPECT_EQ(cf.iPointSize, 200);
    HDC dc = GetDC(nullptr);
    // A negative height measures the characters without the internal leading. At 96 dots per inch
    // 20 points give 20 * 96 / 72, rounded to 27, so -27.
    EXPECT_EQ(lf.lfHeight, -MulDiv(20, GetDeviceCaps(dc, LOGPIXELSY), 72));
    ReleaseDC(nullptr, dc);
    // The pitch is in the two lowest bits; the bits above them hold the family.
    EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH) << "a monospaced face says so";

    // A size no font takes keeps the dialog open; Cancel then leaves the structure alone.
    int rounds = 0;
    seen.act = [&](const VxDialogInfo& i) {
        SetDlgItemTextA(i.hwnd, VX_CF_SIZE, "0");
        vxwin_dialog_press(i.hwnd, IDOK);
        // Posted, not sent, so it waits in the queue until the dialog has dealt with the refused
        // OK.
        PostMessageA(i.hwnd, WM_COMMAND, IDCANCEL, 0);
        ++rounds;
    };
    const LOGFONTA before = lf;
    EXPECT_FALSE(ChooseFontA(&cf));
    // One round also says that the refusal opened no message box, as that would have called the
    // hook again.
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(std::memcmp(&before, &lf, sizeof lf), 0);
    cf.lStructSize = 4;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
