// The clipboard and plain-text files: what a block puts on the clipboard and takes from it, the own
// format's round trip and its checks, cut against delete, and text files made by other programs
// (iconv, pandoc) read and written.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "viewfix.h"
#include "vxtest/support.h"
#include "zqeditor.h"

namespace {

using namespace zt;

Units style_code(int32_t index)
{
    Made m(CreateStyle(index));
    return m.units();
}
Units ruler_code()
{
    Made m(CreateRuler(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr));
    return m.units();
}

std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class Clip : public ViewTest {
protected:
    DialogSteps steps;
    HWND other = nullptr;
    vxtest::TempDir dir;

    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(ClipInit());
        steps.answer_dialogs();
        hDialogParent = nullptr;
        other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(other);
        ClipExit();
        ViewTest::TearDown();
    }
    // Puts bytes on the clipboard in format fmt.
    void put_clip(UINT fmt, const std::string& bytes)
    {
        ASSERT_TRUE(OpenClipboard(other));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!bytes.empty())
            std::memcpy(GlobalLock(h), bytes.data(), bytes.size()), GlobalUnlock(h);
        SetClipboardData(fmt, h);
        CloseClipboard();
    }
    std::string clip_bytes(UINT fmt)
    {
        std::string s;
        if (!OpenClipboard(other))
            return "<closed>";
        if (HGLOBAL h = GetClipboardData(fmt)) {
            s.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
            GlobalUnlock(h);
        } else {
            s = "<none>";
        }
        CloseClipboard();
        return s;
    }
    void select(int32_t from, int32_t to)  // units, to inclusive
    {
        _EditTextClass* v = ev();
        SendMessageA(view(), VWM_FLUSH, 0, 0);
        v->ebStart = from * 2;
        v->ebEnd = to * 2;
        v->ebBlockFlag |= 1;
    }
    std::string data(const char* name) const { return std::string(VX_TEST_DATA_DIR) + "/" + name; }
};

TEST_F(Clip, PlainTextOrTheOwnFormat)
{
    open();
    set_text(cat({chars("abc\td"), {13}, chars("e")}));
    select(0, 6);
    EXPECT_EQ(SendMessageA(view(), VWM_COPYBLOCK, 0, 0), 1);
    EXPECT_EQ(clip_bytes(CF_TEXT), std::string("abc\td e\0", 8)) << "the soft line end as its blank";
    EXPECT_FALSE(IsClipboardFormatAvailable(wVtxTextFormat));
    // The hyphen key's character reaches other programs as the hyphen it shows.
    set_text(chars("e\xADmail"));
    select(0, 5);
    EXPECT_EQ(SendMessageA(view(), VWM_COPYBLOCK, 0, 0), 1);
    EXPECT_EQ(clip_bytes(CF_TEXT), std::string("e-mail\0", 7));

    const Units s = style_code(0x10002);
    set_text(cat({chars("x"), s, chars("y")}));
    select(0, int32_t(s.size()) + 1);
    EXPECT_EQ(SendMessageA(view(), VWM_COPYBLOCK, 0, 0), 1);
    EXPECT_TRUE(IsClipboardFormatAvailable(wVtxTextFormat));
    EXPECT_EQ(clip_bytes(CF_TEXT), std::string("xy\0", 3)) << "codes go in the own format, its plain text beside";
}

// Every road on which a text leaves the editor for other programs (Copy Block as plain text, the
// plain text beside the own format, Save Text and Save Block into a file) writes a soft line end
// as the blank that wrapping turned into it, and only the paragraph and hard line ends as CR LF:
// a paragraph is one line of the file, however the window wrapped it.
TEST_F(Clip, EveryRoadOutWritesASoftLineEndAsItsBlank)
{
    open();
    const std::string file = (dir.path() / "roads.txt").string();
    const struct {
        const char* what;
        std::function<std::string(const Units&)> out;
    } roads[] = {
        {"Copy Block",
         [&](const Units& u) {
             set_text(u);
             select(0, int32_t(u.size()) - 1);
             EXPECT_EQ(SendMessageA(view(), VWM_COPYBLOCK, 0, 0), 1);
             const std::string c = clip_bytes(CF_TEXT);
             return c.substr(0, c.find('\0'));
         }},
        {"Save Text", [&](const Units& u) {
             Block b(u);
             EXPECT_EQ(ExportAscii(&b.b, file.c_str()), 1);
             return file_bytes(file);
         }},
    };
    const struct {
        const char* what;
        Units text;
        std::string out;
    } texts[] = {
        {"a wrapped paragraph", cat({chars("A paragraph"), {13}, chars("the window"), {13}, chars("wrapped\tonce")}),
         "A paragraph the window wrapped\tonce"},
        {"paragraphs, hard line ends and codes",
         cat({chars("One"), {13}, chars("wrapped"), {10}, style_code(0x10002), chars("Two"), {23}, chars("lines"), {29},
              chars("x"), {3}, chars("y")}),
         "One wrapped\r\nTwo\r\nlines\r\nxy"},
    };
    for (const auto& road : roads)
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(road.what) + ", " + t.what);
            EXPECT_EQ(road.out(t.text), t.out);
        }
}

TEST_F(Clip, PastedPlainText)
{
    open();
    struct Case {
        const char* name;
        std::string bytes;
        Units want;
    };
    const Case cases[] = {
        {"CR LF: a soft line end", std::string("a\r\nb", 5), cat({chars("a"), {13}, chars("b")})},
        {"tab kept, form feed dropped", std::string("a\t\fb\0zz", 7), cat({chars("a"), {9}, chars("b")})},
        {"no zero: ends with the block", "abc", chars("abc")},
    };
    for (const Case& c : cases) {
        set_text(chars("."));
        SendMessageA(view(), VWM_SETCURSOR, 0, 2);
        put_clip(CF_TEXT, c.bytes);
        EXPECT_EQ(SendMessageA(view(), VWM_PASTE, 0, 0), 1) << c.name;
        EXPECT_EQ(text(), cat({chars("."), c.want})) << c.name;
    }
}

TEST_F(Clip, TheOwnFormatKeepsCodesAndStyles)
{
    const int32_t body = add_style("Body", 10 * 3528), heading = add_style("Heading", 18 * 3528);
    open();
    const auto ref = uint32_t(SendMessageA(box, TWM_ADDSTYLEREF, 0, heading));
    const Units s = style_code(int32_t(ref)), r = ruler_code();
    const Units block = cat({s, chars("Big"), {10}, r, chars("\tx")});
    set_text(cat({block, chars("|")}));
    select(0, int32_t(block.size()) - 1);
    ASSERT_EQ(SendMessageA(view(), VWM_COPYBLOCK, 0, 0), 1);

    // Into another text whose reference list numbers its styles otherwise: the style comes along
    // by what it is.
    HWND box2 = CreateWindowExA(0, "TextWin", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, frame,
                                reinterpret_cast<HMENU>(intptr_t(325)), ZqInstance, nullptr);
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(SendMessageA(box2, TWM_ADDSTYLEREF, 0, body), 0);
    HWND view2 = GetDlgItem(box2, ID_WORKAREA);
    SetFocus(view2);
    ASSERT_EQ(SendMessageA(view2, VWM_PASTE, 0, 0), 1);
    Block got;
    SendMessageA(box2, TWM_GETTEXT, 0, reinterpret_cast<LPARAM>(&got.b));
    const Units u = got.units();
    ASSERT_EQ(u.size(), block.size());
    EXPECT_EQ(Units(u.begin() + int(s.size()), u.end()), Units(block.begin() + int(s.size()), block.end()));
    const LPARAM pasted = LPARAM(u[1] | uint32_t(u[2]) << 16);
    EXPECT_NE(uint32_t(pasted), ref) << "numbered in the new text's list";
    EXPECT_EQ(SendMessageA(box2, TWM_GETSTYLEREF, 0, pasted), heading) << "the same style";
}

TEST_F(Clip, ADamagedOwnBlockIsRefused)
{
    open();
    set_text(chars("keep"));
    const Units s = style_code(0);
    std::string good(4, '\0');
    const uint32_t n = uint32_t(s.size() * 2);
    std::memcpy(good.data(), &n, 4);
    good.append(reinterpret_cast<const char*>(s.data()), n);
    std::string broken = good;
    broken[4 + n - 2] = 9;  // the code's closing unit
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 2)},
        {"length past the block", good.substr(0, 4)},
        {"odd length", std::string("\1\0\0\0a", 5)},
        {"shorter than its length field", "\2"},
        {"a broken code", broken},
    };
    for (const Case& c : cases) {
        steps.captions.clear();
        put_clip(wVtxTextFormat, c.bytes);
        EXPECT_EQ(SendMessageA(view(), VWM_PASTE, 0, 0), 0) << c.name;
        EXPECT_EQ(steps.captions, std::vector<std::string>{"Windows Error"}) << c.name;
        EXPECT_EQ(str(), "keep") << c.name;
    }
}

TEST_F(Clip, CutKeepsTheBlockWhenTheClipboardIsBusyAndDeleteLeavesTheClipboard)
{
    open();
    set_text(chars("one two"));
    put_clip(CF_TEXT, std::string("old\0", 4));

    select(0, 2);
    SendMessageA(view(), WM_COMMAND, 311, 0);  // the block pop-up's "Delete Block"
    EXPECT_EQ(str(), " two");
    EXPECT_EQ(clip_bytes(CF_TEXT), std::string("old\0", 4)) << "delete leaves the clipboard";

    select(1, 3);
    ASSERT_TRUE(OpenClipboard(other));  // another window holds the clipboard
    SendMessageA(view(), WM_COMMAND, 308, 0);  // "Cut Block"
    CloseClipboard();
    EXPECT_EQ(steps.captions, std::vector<std::string>{"Windows Error"});
    EXPECT_EQ(str(), " two") << "the block stays";

    SendMessageA(view(), WM_COMMAND, 308, 0);
    EXPECT_EQ(str(), " ");
    EXPECT_EQ(clip_bytes(CF_TEXT), std::string("two\0", 4));
}

TEST_F(Clip, TextFilesOfOtherPrograms)
{
    struct Case {
        const char* file;
        Units want;
    };
    const Case cases[] = {
        {"cp1252_crlf.txt", cat({chars("Caf\xE9 au lait"), {10}, chars("na\xEFve \x96 5 \x80"), {10}})},
        // iconv's UTF-16 with its mark, little-endian: Ł, ó, d, ź, space, €, 1.
        {"utf16le.txt", cat({chars("?\xF3" "d? \x80" "1"), {10}})},
        {"utf16be.txt", cat({chars("Hi"), {9}, chars("there"), {10}})},
        {"pandoc_crlf.txt", cat({chars("Notes"), {10}, {10}, chars("A short text."), {10}})},
    };
    for (const Case& c : cases) {
        Block b;
        ASSERT_EQ(ImportAscii(&b.b, data(c.file).c_str()), 1) << c.file;
        EXPECT_EQ(b.units(), c.want) << c.file;
    }
    struct Bytes {
        const char* name;
        std::string bytes;
        Units want;
    };
    const Bytes marks[] = {
        {"a mark and H, i", std::string("\xFF\xFEH\0i\0", 6), chars("Hi")},
        {"H, i without a mark", "Hi", chars("Hi")},
        {"an odd byte at the end", std::string("\xFF\xFEH\0i", 5), chars("H")},
        {"control values dropped", std::string("a\f\x01\x1B" "b\x7F", 6), chars("ab\x7F")},
        // The UTF-8 mark names UTF-8; what code page 1252 lacks (beyond the first plane too) is a blank.
        {"a UTF-8 mark", "\xEF\xBB\xBFK\xC3\xB6ln \xE2\x80\x93 \xE2\x82\xAC\t\xC4\x8C\xF0\x9F\x98\x80\n\x01.",
         cat({chars("K\xF6ln \x96 \x80\t  "), {10}, chars(".")})},
        {"UTF-8 without a mark is single bytes", "K\xC3\xB6ln", chars("K\xC3\xB6ln")},
    };
    for (const Bytes& m : marks) {
        Block b;
        EXPECT_EQ(ReadAsciiBytes(&b.b, reinterpret_cast<const uint8_t*>(m.bytes.data()), m.bytes.size()), 1);
        EXPECT_EQ(b.units(), m.want) << m.name;
    }

    open();
    Block b;
    EXPECT_EQ(ImportAscii(&b.b, (dir.path() / "missing.txt").string().c_str()), 0);
    EXPECT_EQ(steps.captions, std::vector<std::string>{"I/O Error"}) << "File does not exist.";
}

// A UTF-8 file without a mark loads as code page 1252, as plain-text files do, and the editor says
// once that File > Import reads UTF-8.
TEST_F(Clip, AUtf8FileWithoutAMarkGivesTheHintOnce)
{
    open();
    const std::string file = (dir.path() / "utf8.txt").string();
    std::ofstream(file, std::ios::binary) << "Caf\xC3\xA9";
    const std::string plain = (dir.path() / "plain.txt").string();
    std::ofstream(plain, std::ios::binary) << "Caf\xE9";
    for (int round = 0; round < 2; ++round) {
        for (const std::string& f : {plain, file}) {
            Block b;
            ASSERT_EQ(ImportAscii(&b.b, f.c_str()), 1);
        }
        EXPECT_EQ(steps.captions, std::vector<std::string>{"UTF-8 Text"}) << round;
    }
}

// Save Text writes what the page shows: tabs as tabs, the hyphen key's character as a hyphen; a
// text that begins as a byte-order mark would goes as UTF-8 behind its mark and loads as it was.
TEST_F(Clip, SavedTextKeepsTabsHyphensAndATextLikeAMark)
{
    const std::string file = (dir.path() / "typed.txt").string();
    Block b(cat({chars("e\xADmail, pages 2\xAD" "3\tcaf\xE9"), {10}}));
    ASSERT_EQ(ExportAscii(&b.b, file.c_str()), 1);
    EXPECT_EQ(file_bytes(file), "e-mail, pages 2-3\tcaf\xE9\r\n");
    const std::string cmd = "iconv -f CP1252 -t UTF-8 '" + file + "' > '" + file + ".utf8'";
    if (std::system(cmd.c_str()) == 0) {
        EXPECT_EQ(file_bytes(file + ".utf8"), "e-mail, pages 2-3\tcaf\xC3\xA9\r\n");
    }
    for (const char* start : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(start);
        const Units typed = cat({chars(std::string(start) + "x\xE9"), {9}, chars("y")});
        Block t(typed);
        ASSERT_EQ(ExportAscii(&t.b, file.c_str()), 1);
        const std::string bytes = file_bytes(file);
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        Block back;
        ASSERT_EQ(ImportAscii(&back.b, file.c_str()), 1);
        EXPECT_EQ(back.units(), typed);
        // iconv reads the file as the UTF-8 it is.
        const std::string check = "iconv -f UTF-8 -t UTF-16LE '" + file + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
}

TEST_F(Clip, SavedFilesAreLinesEndingInCrLfAndCanBeSavedAgain)
{
    const std::string file = (dir.path() / "out.txt").string();
    Block b(cat({chars("one"), {10}, chars("two \xE9"), {10}, style_code(0), chars("three"), {10}}));
    ASSERT_EQ(ExportAscii(&b.b, file.c_str()), 1);
    EXPECT_EQ(file_bytes(file), "one\r\ntwo \xE9\r\nthree\r\n");
    ASSERT_EQ(ExportAscii(&b.b, file.c_str()), 1) << "a second save to the same name";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "not read-only";
    // iconv reads it as the code page it is.
    const std::string cmd = "iconv -f CP1252 -t UTF-8 '" + file + "' > '" + file + ".utf8'";
    if (std::system(cmd.c_str()) == 0) {
        EXPECT_EQ(file_bytes(file + ".utf8"), "one\r\ntwo \xC3\xA9\r\nthree\r\n");
    }

    open();
    EXPECT_EQ(ExportAscii(&b.b, (dir.path() / "no" / "such" / "folder.txt").string().c_str()), 0);
    EXPECT_EQ(steps.captions, std::vector<std::string>{"I/O Error"}) << "Error saving the file.";
}

}  // namespace
