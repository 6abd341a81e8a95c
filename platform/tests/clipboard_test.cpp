// The clipboard of the process and dropped files.
#include <cstring>

#include "win_fixture.h"

using namespace wintest;

namespace {

class Clipboard : public WinTest {};

// The block is moveable because SetClipboardData asks for such memory. Once it is set the
// clipboard owns it, so the tests do not free it.
HGLOBAL text_block(const char* s) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(h)), s);
    GlobalUnlock(h);
    return h;
}

// The text is copied while the block is locked; a handle that cannot be locked gives an empty
// string.
std::string text_of(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s = p ? p : "";
    GlobalUnlock(h);
    return s;
}

TEST_F(Clipboard, TextGoesInAndComesOutInEveryTextForm) {
    const HWND w = frame(0, 0, 10, 10);
    EXPECT_FALSE(GetClipboardData(CF_TEXT));
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_FALSE(OpenClipboard(w)) << "open once at a time";
    EXPECT_TRUE(EmptyClipboard());
    // The literal is split before the e, which would otherwise be read as one more hexadecimal
    // digit of the escape.
    SetClipboardData(CF_TEXT, text_block("Gr\xFC\xDF" "e\r\nzwei"));
    const UINT mine = RegisterClipboardFormatA("Velmora Vector Object");
    const HGLOBAL blob = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The block's content is left unset, as the test looks at the presence and order of this
    // format, not at its data.
    SetClipboardData(mine, blob);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), w);

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(mine));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(text_of(GetClipboardData(CF_TEXT)), "Gr\xFC\xDF" "e\r\nzwei");
    const auto* wide = static_cast<const WCHAR*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_TRUE(wide);
    // Only CF_TEXT was set, so the wide form is converted from it: the ANSI bytes FC and DF at
    // places 2 and 3 become one UTF-16 unit each.
    EXPECT_EQ(wide[2], u'\u00FC');
    EXPECT_EQ(wide[3], u'\u00DF');
    // 0 starts the enumeration and each answer is passed back to get the next, in the order the
    // formats were set.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), mine);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Clipboard, RegisteredFormatsAreSharedByName) {
    const UINT a = RegisterClipboardFormatA("Velmora Text");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("VELMORA TEXT"), a);
    EXPECT_NE(RegisterClipboardFormatA("Velmora Frame"), a);
    char name[64];
    // The length leaves out the terminating zero: "Velmora Text" has 12 characters, in the
    // spelling registered first.
    EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 12);
    EXPECT_STREQ(name, "Velmora Text");
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0) << "standard formats have no names";
}

TEST_F(Clipboard, DelayedRenderingAndEmptyingTellTheOwner) {
    const HWND owner = frame(0, 0, 10, 10);
    handler() = [owner](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        // The owner answers without opening the clipboard, which the reader still holds open at
        // that moment.
        if (h == owner && m == WM_RENDERFORMAT && wp == CF_TEXT) SetClipboardData(CF_TEXT, text_block("late"));
        return false;
    };
    OpenClipboard(owner);
    // Emptying makes the window that opened the clipboard its owner. It has to come before the
    // promise below, which is addressed to the owner.
    EmptyClipboard();
    // A null handle promises the format; WM_RENDERFORMAT asks for the data at the first read.
    SetClipboardData(CF_TEXT, nullptr);
    const HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    SetClipboardData(CF_BITMAP, bm);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    OpenClipboard(nullptr);
    EXPECT_EQ(text_of(GetClipboardData(CF_TEXT)), "late");
    EXPECT_EQ(count(owner, WM_RENDERFORMAT), 1);
    EmptyClipboard();  // another opener empties it: the owner hears of it and the data goes
    CloseClipboard();
    EXPECT_EQ(count(owner, WM_DESTROYCLIPBOARD), 1);
    EXPECT_EQ(GetObjectType(bm), 0u) << "the clipboard freed the bitmap it owned";
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(Clipboard, DroppedFilesReachTheWindowThatAcceptsThem) {
    const HWND f = frame(20, 20, 200, 120);
    const HWND inner = child(f, 10, 10, 80, 80);
    DragAcceptFiles(f, TRUE);
    vxwin_run_until_idle();
    // Static because the handler below captures nothing, and set to null by hand because statics
    // outlive a run of the test.
    static HDROP dropped;
    static HWND target;
    dropped = nullptr;
    handler() = [](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == WM_DROPFILES) dropped = reinterpret_cast<HDROP>(wp), target = h;
        return false;
    };
    const char* files[] = {"/home/ann/Letter.vdc", "/home/ann/Caf\xE9.txt"};
    const POINT at = vxwin_client_point(inner, 5, 5);
    vxwin_input_drop_files(at.x, at.y, files, 2);
    vxwin_run_until_idle();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(target, f) << "the child does not accept files; its parent does";
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileA(dropped, 0xFFFFFFFF, nullptr, 0), 2u);
    char name[MAX_PATH];
    // Without a buffer the answer is the length needed, less the zero: 10 for the folder, 4 for
    // the name and 4 for the extension make 18.
    EXPECT_EQ(DragQueryFileA(dropped, 1, nullptr, 0), 18u);
    EXPECT_EQ(DragQueryFileA(dropped, 1, name, sizeof name), 18u);
    EXPECT_STREQ(name, "/home/ann/Caf\xE9.txt");
    EXPECT_EQ(DragQueryFileA(dropped, 0, name, 6), 5u) << "cut to the buffer";
    EXPECT_STREQ(name, "/home");
    POINT p;
    EXPECT_TRUE(DragQueryPoint(dropped, &p));
    // The point is in the client area of the window that got the message: the child lies at 10 in
    // its parent and the drop at 5 in the child.
    EXPECT_EQ(p.x, 10 + 5);
    DragFinish(dropped);

    DragAcceptFiles(f, FALSE);
    // Still holds the finished drop from above, so it is cleared before the same drop is tried on
    // a window that no longer accepts files.
    dropped = nullptr;
    vxwin_input_drop_files(at.x, at.y, files, 1);
    vxwin_run_until_idle();
    EXPECT_FALSE(dropped);
}

}  // namespace
