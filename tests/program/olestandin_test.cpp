// The OLE module with a server there: the test's stand-in library, found beside the test program
// before the staged one, scripts a registered class's server. Inserting over an object asks
// first; an object kept busy for 6 seconds brings the retry box, which "Switch To..." keeps open
// and the server's release closes; a change the server reports is stored and sizes the frame.

#include <string>
#include <vector>

#include "oleuser.h"

namespace {

using program::Program;
using namespace oleuser;

class OleServer : public program::UserTest {
protected:
    void register_class()
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "SketchPad\\protocol\\StdFileEditing\\server", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "SketchPad", REG_SZ, "Sketch Pad", 10), ERROR_SUCCESS);
    }
};

template <class F>
F* standin(const char* name)
{
    return reinterpret_cast<F*>(GetProcAddress(GetModuleHandleA("OLECLI32.DLL"), name));
}

TEST_F(OleServer, InsertAsksFirstAndABusyServerBringsTheRetryBox)
{
    vxtest::in_own_process([&] {
        register_class();
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        const int32_t f = ole_frame(dir.path(), 15 * kMm, 15 * kMm, 30 * kMm, 30 * kMm, metafile_object(), "Sketch Pad");
        ASSERT_NE(standin<void()>("standin_release"), nullptr) << "the stand-in is bound";
        show_page(p);
        program::click_slot(p, kOle);
        select_only(f);
        std::vector<uint8_t> before(sizeof(ole::OLEFRAME)), after(sizeof(ole::OLEFRAME));
        ASSERT_EQ(emm_get(data_of(f), 0, uint32_t(before.size()), before.data()), 0);

        // Insert over the object: Cancel keeps it.
        program::Answers answers;
        answers.then(program::press(2));
        program::click_box(p, 18, 208 + 18);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Insert OLE Object"});
        ASSERT_EQ(emm_get(data_of(f), 0, uint32_t(after.size()), after.data()), 0);
        EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8));

        // Edit: the server stays busy; after 6 seconds the retry box names it.
        static std::string line;
        static bool open_after_switch = false;
        answers.then([](HWND box) {
            char s[128] = "";
            GetDlgItemTextA(box, 110, s, sizeof s);
            line = s;
            vxwin_dialog_press(box, 100);  // "&Switch To..."
            SetTimer(box, 9, 500, [](HWND h, UINT, UINT_PTR id, DWORD) {
                KillTimer(h, id);
                open_after_switch = IsWindowVisible(h) != FALSE;
                standin<void()>("standin_release")();
            });
        });
        program::click_box(p, 37 + 18, 208 + 18);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Server is Busy"});
        EXPECT_EQ(line, "\"Sketch Pad\" is busy. You may 'Switch to'");
        EXPECT_TRUE(open_after_switch) << "Switch To keeps the box";
        EXPECT_EQ(standin<int()>("standin_busy")(), 0);

        // The server reports a change: the item is stored and the frame takes the object's size.
        standin<void(int)>("standin_notify")(OLE_CHANGED);
        p.pump();
        FRH h{};
        ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        EXPECT_EQ(h.width, 50u * kMm);
        EXPECT_EQ(h.height, 25u * kMm);
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
