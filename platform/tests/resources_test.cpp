// Resources: compiled by vxrc into the test module and this program, found by instance handle,
// in the byte layouts Windows gives them; and vxrc's handling of scripts, good and bad.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "restest/restest.h"
#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/library.h"
#include "vxwin/rcdefs.h"
#include "vxwin/resources.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const fs::path kModuleSources = fs::path(VX_TEST_DATA_DIR).parent_path() / "restest";
const fs::path kLayerHeaders = fs::path(VX_TEST_DATA_DIR).parent_path().parent_path() / "include";

// Expected bytes, assembled field by field as Windows lays them out (little-endian).
struct Layout {
    Bytes b;
    Layout& w(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Layout& d(uint32_t v) { return w(static_cast<uint16_t>(v)).w(static_cast<uint16_t>(v >> 16)); }
    Layout& by(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Layout& s(std::u16string_view text) {  // zero-terminated UTF-16
        for (char16_t c : text) w(c);
        return w(0);
    }
    Layout& rect(uint16_t x, uint16_t y, uint16_t cx, uint16_t cy) { return w(x).w(y).w(cx).w(cy); }
    Layout& pad() { return w(0); }  // to the next DWORD
};

Bytes bytes_of(HMODULE m, LPCSTR name, LPCSTR type) {
    const HRSRC r = FindResourceA(m, name, type);
    if (!r) return {};
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
    return p ? Bytes(p, p + SizeofResource(m, r)) : Bytes{};
}

Bytes file_bytes(const fs::path& p) {
    const std::string s = vxtest::read_file(p);
    return Bytes(s.begin(), s.end());
}

uint16_t word_at(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

class ModuleResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module = LoadLibraryA("restest.vxm"); }
    static void TearDownTestSuite() { FreeLibrary(module); }
    void SetUp() override { ASSERT_NE(module, nullptr); }
    static HMODULE module;
};
HMODULE ModuleResources::module = nullptr;

TEST_F(ModuleResources, DialogTemplateHasTheWindowsLayout) {
    Layout e;
    // DLGTEMPLATE: DS_MODALFRAME|WS_POPUP|WS_CAPTION|WS_SYSMENU plus DS_SETFONT from FONT; six items
    e.d(0x80C800C0).d(0).w(6).rect(10, 20, 180, 90);
    e.w(0).w(0).s(u"Probe");      // no menu, the default class, the title
    e.w(8).s(u"MS Sans Serif");  // DS_SETFONT: point size and face
    // at 64: LTEXT; WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT, id IDC_STATIC, class STATIC (0x82)
    e.d(0x50020000).d(0).rect(7, 9, 30, 8).w(0xFFFF).w(0xFFFF).w(0x0082).s(u"Name:").w(0);
    // at 100: EDITTEXT; WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL, EDIT (0x81), empty title
    e.d(0x50810080).d(0).rect(40, 7, 80, 12).w(IDC_NAME).w(0xFFFF).w(0x0081).s(u"").w(0).pad();
    // at 128: CONTROL with a class name and WS_EX_CLIENTEDGE
    e.d(0x50010000).d(0x200).rect(7, 30, 40, 14).w(IDC_GO).s(u"ZqButton").s(u"Go").w(0);
    // at 172: ICON; SS_ICON, the icon named by ordinal, no size
    e.d(0x50000003).d(0).rect(130, 7, 0, 0).w(IDC_PICTURE).w(0xFFFF).w(0x0082).w(0xFFFF).w(IDI_TWO).w(0);
    // at 200: DEFPUSHBUTTON; BS_DEFPUSHBUTTON|WS_TABSTOP, BUTTON (0x80)
    e.d(0x50010001).d(0).rect(7, 70, 50, 14).w(IDOK).w(0xFFFF).w(0x0080).s(u"OK").w(0).pad();
    // at 232: LISTBOX; LBS_NOTIFY, NOT WS_BORDER, LBS_SORT, LISTBOX (0x83)
    e.d(0x50000003).d(0).rect(60, 30, 60, 40).w(IDC_LIST).w(0xFFFF).w(0x0083).s(u"").w(0);
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG), e.b);
}

TEST_F(ModuleResources, DialogExTemplateHasTheWindowsLayout) {
    Layout e;
    // DLGTEMPLATEEX: version 1, signature, help id, WS_EX_TOOLWINDOW, DS_SETFONT|WS_POPUP|WS_CAPTION
    e.w(1).w(0xFFFF).d(77).d(0x80).d(0x80C00040).w(2).rect(0, 0, 100, 40);
    e.w(0xFFFF).w(IDM_MAIN).s(u"VxDlg").s(u"Ex");                // menu by ordinal, class, title
    e.w(9).w(700).by(1).by(0).s(u"Arial").pad();                  // point, weight, italic, charset, face
    // at 68: DLGITEMTEMPLATEEX: help id, WS_EX_STATICEDGE, BS_PUSHBUTTON|WS_TABSTOP|WS_GROUP, DWORD id
    e.d(55).d(0x20000).d(0x50030000).rect(5, 5, 30, 12).d(IDC_GO).w(0xFFFF).w(0x0080).s(u"Hi").w(0);
    // at 104: CONTROL naming the predefined class "listbox", which becomes its atom
    e.d(0).d(0).d(0x50000001).rect(5, 20, 40, 10).d(IDC_LIST).w(0xFFFF).w(0x0083).s(u"").w(0);
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDD_PROBEEX), RT_DIALOG), e.b);
}

TEST_F(ModuleResources, MenuAndAcceleratorTables) {
    Layout menu;
    menu.w(0).w(0);                                          // MENUITEMTEMPLATEHEADER
    menu.w(0x0010).s(u"&File");                              // MF_POPUP
    menu.w(0).w(IDM_OPEN).s(u"&Open...\tCtrl+O");
    menu.w(0x0009).w(IDM_SAVE).s(u"&Save");                  // MF_CHECKED|MF_GRAYED
    menu.w(0).w(0).s(u"");                                   // separator
    menu.w(0x00A0).w(IDM_QUIT).s(u"E&xit");                  // MF_MENUBARBREAK|MF_END
    menu.w(0x4080).w(IDM_HELP).s(u"&Help");                  // MF_HELP|MF_END
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDM_MAIN), RT_MENU), menu.b);

    Layout ex;
    ex.w(1).w(4).d(0);                                       // version 1, items 4 bytes on, help id
    ex.d(0).d(0).d(0).w(0x01).s(u"&Edit").pad().d(9);        // type, state, id, popup; then its help id
    ex.d(0).d(0x08).d(IDM_OPEN).w(0).s(u"&Undo").pad();      // MFS_CHECKED
    ex.d(0x800).d(0).d(0).w(0x80).s(u"");                    // MFT_SEPARATOR, last of the popup
    ex.d(0).d(0x03).d(IDM_QUIT).w(0x80).s(u"&Go").pad();     // MFS_GRAYED, last
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDM_EX), RT_MENU), ex.b);

    Layout accel;  // ACCEL entries: flags, key, command, padding; the last flagged 0x80
    accel.w(0x00).w(0x0F).w(IDM_OPEN).w(0);                  // "^O"
    accel.w(0x0D).w('S').w(IDM_SAVE).w(0);                   // VIRTKEY|SHIFT|CONTROL, letter made upper case
    accel.w(0x03).w(0x70).w(IDM_HELP).w(0);                  // VK_F1, VIRTKEY|NOINVERT
    accel.w(0x90).w('q').w(IDM_QUIT).w(0);                   // ASCII with ALT, last
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDA_MAIN), RT_ACCELERATOR), accel.b);
}

TEST_F(ModuleResources, LoadStringCopiesCode1252WithWindowsBufferRules) {
    struct Case {
        UINT id;
        int size;
        const char* text;
        int result;
    };
    const Case cases[] = {
        {IDS_HELLO, 100, "Hello", 5},
        {IDS_HELLO, 6, "Hello", 5},
        {IDS_HELLO, 5, "Hell", 4},
        {IDS_HELLO, 1, "", 0},
        {IDS_SIZE, 100, "Gr\xf6\xdf" "e \x80", 7},
        {IDS_LAST, 100, "last of block 2", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << c.size);
        char buf[100];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(LoadStringA(module, c.id, buf, c.size), c.result);
        EXPECT_STREQ(buf, c.text);
    }
    for (UINT missing : {2u, 1000u}) {  // an empty slot of a block, a block that does not exist
        char buf[8] = "x";
        SetLastError(0);
        EXPECT_EQ(LoadStringA(module, missing, buf, sizeof buf), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
        EXPECT_STREQ(buf, "");
    }
    char untouched = 'x';
    EXPECT_EQ(LoadStringA(module, IDS_HELLO, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');

    // Block 2 holds ids 16..31 as 16 counted UTF-16 strings.
    Layout block;
    block.w(0).w(7).w('G').w('r').w(0xF6).w(0xDF).w('e').w(' ').w(0x20AC);
    for (int i = 2; i < 15; ++i) block.w(0);
    block.w(15);
    for (char c : std::string("last of block 2")) block.w(static_cast<uint16_t>(c));
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(2), RT_STRING), block.b);
}

TEST_F(ModuleResources, BitmapIconAndCursorAsWindowsStoresThem) {
    const Bytes bmp = file_bytes(kModuleSources / "tiny.bmp");
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDB_TINY), RT_BITMAP), Bytes(bmp.begin() + 14, bmp.end()));

    // The icon file's two images become RT_ICON resources; the group names them by id. The
    // second directory entry leaves planes and bit count 0, which come from its image.
    const Bytes ico = file_bytes(kModuleSources / "two.ico");
    const Bytes group = bytes_of(module, MAKEINTRESOURCE(IDI_TWO), RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    const uint16_t first = word_at(group, 6 + 12), second = word_at(group, 6 + 14 + 12);
    Layout g;
    g.w(0).w(1).w(2);
    g.by(1).by(1).by(0).by(0).w(1).w(32).d(48).w(first);
    g.by(2).by(2).by(0).by(0).w(1).w(32).d(64).w(second);
    EXPECT_EQ(group, g.b);
    EXPECT_NE(first, second);
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(first), RT_ICON), Bytes(ico.begin() + 38, ico.begin() + 38 + 48));
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(second), RT_ICON), Bytes(ico.begin() + 86, ico.end()));

    // A cursor image starts with its hot spot; the group gives width and doubled height.
    const Bytes cur = file_bytes(kModuleSources / "arrow.cur");
    const Bytes cgroup = bytes_of(module, MAKEINTRESOURCE(IDC_ARROW_CUR), RT_GROUP_CURSOR);
    ASSERT_EQ(cgroup.size(), 6u + 14);
    Layout cg;
    cg.w(0).w(2).w(1).w(2).w(4).w(1).w(32).d(64 + 4).w(word_at(cgroup, 18));
    EXPECT_EQ(cgroup, cg.b);
    Layout image;
    image.w(1).w(1).b.insert(image.b.end(), cur.begin() + 22, cur.end());
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(word_at(cgroup, 18)), RT_CURSOR), image.b);
}

TEST_F(ModuleResources, NamesNumbersAndData) {
    const HRSRC about = FindResourceA(module, "About", RT_DIALOG);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(FindResourceA(module, "ABOUT", RT_DIALOG), about);
    EXPECT_EQ(FindResourceA(module, "#700", RT_DIALOG), FindResourceA(module, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG));
    EXPECT_EQ(FindResourceA(module, "#801", "vxblob"), FindResourceA(module, MAKEINTRESOURCE(IDR_BLOB), "VXBLOB"));
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDR_BLOB), "VxBlob"), file_bytes(kModuleSources / "blob.bin"));
    // Inline data: words, an L-suffixed dword, a narrow and a wide string without terminators.
    const Bytes data{1, 0, 0x34, 0x12, 7, 0, 0, 0, 'a', 'b', 'c', 0, 0xFF, 0xFF};
    EXPECT_EQ(bytes_of(module, MAKEINTRESOURCE(IDR_DATA), RT_RCDATA), data);
    // Compiled without a language, so every language finds it.
    EXPECT_EQ(FindResourceExA(module, RT_DIALOG, "about", 0x0407), about);
    EXPECT_FALSE(FreeResource(LoadResource(module, about)));
}

TEST_F(ModuleResources, LookupFailuresSetWindowsCodes) {
    struct Case {
        HMODULE module;
        LPCSTR name, type;
        DWORD error;
    };
    const HMODULE layer = GetModuleHandleA("VXPLATFORM.DLL");
    const Case cases[] = {
        {module, MAKEINTRESOURCE(1), RT_FONT, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {module, MAKEINTRESOURCE(999), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {module, "Abou", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {module, "#70x", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {layer, MAKEINTRESOURCE(1), RT_DIALOG, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceA(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    int not_a_resource = 0;
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(&not_a_resource)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

BOOL CALLBACK collect(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name));
    return names->size() < 2;
}

TEST_F(ModuleResources, EnumeratesNamesUntilTheCallbackStops) {
    std::vector<std::string> names;
    EXPECT_FALSE(EnumResourceNamesA(module, RT_DIALOG, collect, reinterpret_cast<LONG_PTR>(&names)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
    EXPECT_EQ(names, (std::vector<std::string>{"#700", "#701"}));
    names.clear();
    EXPECT_TRUE(EnumResourceNamesA(module, RT_ACCELERATOR, collect, reinterpret_cast<LONG_PTR>(&names)));
    EXPECT_EQ(names, (std::vector<std::string>{"#300"}));
}

TEST_F(ModuleResources, EachInstanceHasItsOwnResources) {
    // The program's own script, through the null instance, is not the module's.
    const Bytes main_data{'m', 'a', 'i', 'n'};
    EXPECT_EQ(bytes_of(nullptr, MAKEINTRESOURCE(1), RT_RCDATA), main_data);
    EXPECT_EQ(bytes_of(GetModuleHandleA(nullptr), MAKEINTRESOURCE(1), RT_RCDATA), main_data);
    char buf[32];
    EXPECT_EQ(LoadStringA(nullptr, 5, buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "from the program");
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(1), RT_RCDATA), nullptr);

    // A second copy of the module has resources of its own, which leave with it.
    vxtest::TempDir dir;
    fs::copy_file(VX_RESTEST_MODULE, dir / "copy.vxm");
    const HMODULE copy = LoadLibraryA((dir / "copy.vxm").c_str());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, module);
    const HRSRC mine = FindResourceA(module, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG);
    const HRSRC theirs = FindResourceA(copy, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_TRUE(FreeLibrary(copy));
    SetLastError(0);
    EXPECT_EQ(FindResourceA(copy, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(IDD_PROBE), RT_DIALOG), mine);
}

// ---- the resource compiler itself ----

struct RcResult {
    int status = -1;
    std::string errors;
    fs::path out, dep;
};

// Runs vxrc on dir/script.rc with the layer's headers and dir/inc as include folders.
RcResult run_vxrc(const vxtest::TempDir& dir, const std::string& script) {
    vxtest::write_file(dir / "script.rc", script);
    RcResult r{-1, {}, dir / "out.cpp", dir / "out.cpp.d"};
    const std::string cmd = std::string("'") + VX_RC_TOOL + "' -I '" + (dir / "inc").string() + "' -I '" + kLayerHeaders.string() +
                            "' -o '" + r.out.string() + "' -d '" + r.dep.string() + "' '" + (dir / "script.rc").string() +
                            "' 2> '" + (dir / "errors").string() + "'";
    const int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = vxtest::read_file(dir / "errors");
    return r;
}

// The byte arrays of vxrc's generated source, in order.
std::vector<Bytes> generated_arrays(const fs::path& cpp) {
    const std::string text = vxtest::read_file(cpp);
    std::vector<Bytes> arrays;
    const std::regex array(R"(char r\d+\[\d+\] = \{([^}]*)\})"), number(R"(\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), array); it != std::sregex_iterator(); ++it) {
        Bytes b;
        const std::string body = (*it)[1];
        for (auto n = std::sregex_iterator(body.begin(), body.end(), number); n != std::sregex_iterator(); ++n) {
            b.push_back(static_cast<uint8_t>(std::stoi(n->str())));
        }
        arrays.push_back(b);
    }
    return arrays;
}

TEST(ResourceCompiler, MalformedScriptsStopWithFileLineAndReason) {
    struct Case {
        const char* what;
        const char* script;
        const char* error;  // after the folder
    };
    // Names the system cannot look up (a component over 255 bytes).
    const std::string too_long(300, 'n');
    const std::string long_include = "\n#include \"" + too_long + ".h\"\n";
    const std::string long_bitmap = "1 BITMAP \"" + too_long + ".bmp\"\n";
    const Case cases[] = {
        {"include name too long", long_include.c_str(), "script.rc:2: cannot look up"},
        {"file name too long", long_bitmap.c_str(), "script.rc:1: cannot look up"},
        {"unterminated string", "STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", "script.rc:3: unterminated string"},
        {"unknown statement", "\n1 DIALGO 0, 0, 10, 10\n", "script.rc:2: unknown statement 'DIALGO'"},
        {"missing END", "1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", "script.rc:2: missing END"},
        {"END missing before the next resource", "1 DIALOG 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1\n2 RCDATA BEGIN 1 END\n",
         "script.rc:4: unknown control statement '2' (missing END?)"},
        {"bad number", "1 DIALOG 0, 0, 10, 12ab\nBEGIN\nEND\n", "script.rc:1: bad number '12ab'"},
        {"undefined symbol", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", IDC_NOPE, 0, 0, 1, 1\nEND\n",
         "script.rc:3: undefined symbol 'IDC_NOPE'"},
        {"missing bitmap file", "\n\n1 BITMAP \"nothere.bmp\"\n", "script.rc:3: cannot find file 'nothere.bmp'"},
        {"not a bitmap", "1 BITMAP \"inc/ids.h\"\n", "script.rc:1: 'inc/ids.h' is not a bitmap file"},
        {"missing include", "#include \"nothere.h\"\n", "script.rc:1: cannot find include file 'nothere.h'"},
        {"error inside a header", "#include \"bad.h\"\n", "bad.h:2: missing #endif"},
        {"duplicate string", "STRINGTABLE BEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "script.rc:3: duplicate string id 1"},
        {"duplicate resource", "1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END\n", "script.rc:2: duplicate resource"},
        {"VIRTKEY control key", "1 ACCELERATORS BEGIN \"^C\", 1, VIRTKEY END\n", "script.rc:1: ^ keys cannot be VIRTKEY"},
        {"empty popup", "1 MENU BEGIN\n POPUP \"x\" BEGIN END\nEND\n", "script.rc:2: menu has no items"},
        {"help id in DIALOG", "1 DIALOG 0,0,9,9 BEGIN\n LTEXT \"a\", 1, 0,0,1,1, 0, 0, 5\nEND\n", "script.rc:2: a help id needs DIALOGEX"},
        {"#error", "#if 2 > 1\n#error too new\n#endif\n", "script.rc:2: #error too new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        vxtest::write_file(dir / "inc" / "ids.h", "#define A 1\n");
        vxtest::write_file(dir / "inc" / "bad.h", "#define A 1\n#if A\n");
        const RcResult r = run_vxrc(dir, c.script);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(r.out));
        EXPECT_FALSE(fs::exists(r.dep));
    }
}

TEST(ResourceCompiler, PreprocessesHeadersAndListsEveryFileRead) {
    vxtest::TempDir dir;
    // Headers count only for their directives, so C++ in them does no harm.
    vxtest::write_file(dir / "inc" / "ids.h",
                       "#pragma once\n#define IDB_X 5\n#define LEVEL (1 + 1)\n#define FEATURE\n#define GONE\n#undef GONE\n"
                       "struct NotForScripts { int x; };\n");
    vxtest::write_file(dir / "pic.bmp", vxtest::read_file(kModuleSources / "tiny.bmp"));
    vxtest::write_file(dir / "out.cpp", "stale");
    const RcResult r = run_vxrc(dir,
                                "#include <vxwin/rcdefs.h>\n#include \"ids.h\"\n#include \"ids.h\"\n"
                                "#if LEVEL == 2 && defined(FEATURE) && !defined GONE\n"
                                "#elif 1\n#error wrong branch\n#else\n#error wrong branch\n#endif\n"
                                "#ifdef GONE\n#error undefined name seen\n#endif\n"
                                "IDB_X BITMAP \"pic.bmp\"\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    const std::string dep = vxtest::read_file(r.dep);
    for (const char* f : {"out.cpp:", "script.rc", "rcdefs.h", "inc/ids.h", "pic.bmp"}) {
        EXPECT_NE(dep.find(f), std::string::npos) << f << " in " << dep;
    }
    const auto arrays = generated_arrays(r.out);
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0].size(), 70u - 14);
    // Nothing but the two outputs and the inputs is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 6);  // inc, pic.bmp, script.rc, errors, out.cpp, out.cpp.d
}

TEST(ResourceCompiler, ScriptTextIsCode1252UntilAPragmaSaysUtf8) {
    vxtest::TempDir dir;
    const RcResult r = run_vxrc(dir,
                                "1 RCDATA BEGIN \"\\xe9\", L\"\\x20ac\" END\n"
                                "STRINGTABLE BEGIN\n 1 \"\xe9\x80\"\"\"\n"
                                "#pragma code_page(65001)\n 2 \"\xc3\xa9\xe2\x82\xac\"\nEND\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    const auto arrays = generated_arrays(r.out);
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0], (Bytes{0xE9, 0xAC, 0x20}));
    Layout block;
    block.w(0).w(3).w(0xE9).w(0x20AC).w('"').w(2).w(0xE9).w(0x20AC);
    for (int i = 3; i < 16; ++i) block.w(0);
    EXPECT_EQ(arrays[1], block.b);
}

TEST(ResourceCompiler, ComboBoxKindReplacesTheDefaultKind) {
    vxtest::TempDir dir;
    const RcResult r = run_vxrc(dir,
                                "#include <vxwin/rcdefs.h>\n"
                                "1 DIALOG 0, 0, 100, 60 BEGIN\n"
                                " COMBOBOX 10, 0, 0, 50, 40\n"
                                " COMBOBOX 11, 0, 10, 50, 40, CBS_DROPDOWN | WS_VSCROLL\n"
                                " COMBOBOX 12, 0, 20, 50, 40, CBS_DROPDOWNLIST\n"
                                "END\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    const auto arrays = generated_arrays(r.out);
    ASSERT_EQ(arrays.size(), 1u);
    const Bytes& t = arrays[0];
    // Items follow the 18-byte header, menu, class and title words and stay DWORD aligned; each
    // item starts with its style.
    std::vector<uint32_t> styles;
    size_t at = 18 + 6;
    for (int i = 0; i < 3; ++i) {
        at = (at + 3) & ~size_t{3};
        ASSERT_LE(at + 4, t.size());
        styles.push_back(t[at] | t[at + 1] << 8 | t[at + 2] << 16 | uint32_t{t[at + 3]} << 24);
        at += 18 + 4 + 2 + 2;  // fixed part, class ordinal, empty title, no creation data
    }
    EXPECT_EQ(styles[0] & 3u, uint32_t{CBS_SIMPLE});
    EXPECT_EQ(styles[1] & 3u, uint32_t{CBS_DROPDOWN});
    EXPECT_NE(styles[1] & WS_VSCROLL, 0u);
    EXPECT_EQ(styles[2] & 3u, uint32_t{CBS_DROPDOWNLIST});
}

}  // namespace
