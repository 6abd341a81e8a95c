// Alerts and status codes: the kernel's alert templates, the status-code table, formatting of the
// messages, answers while alerts are off, caller templates, the pointer and the open-alert marker,
// the checkpoint ring and the debugger output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../seam.h"
#include "vxk/alert.h"
#include "vxk/debug.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxwin.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"
#include "vxwin/rcdefs.h"

namespace {

// Every alert shown is recorded here and answered with `answer`.
struct Shown {
    std::vector<vxk_seam::AlertView> alerts;
    int16_t answer = 1;
    int32_t marker = 0;
};
Shown* g_shown = nullptr;

int16_t record(const vxk_seam::AlertView& v)
{
    g_shown->alerts.push_back(v);
    g_shown->marker = set_mmpb()->rsvdfld[11];
    return g_shown->answer;
}

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown = &shown_;
        vxk_seam::set_alert_hook(record);
        set_mmpb()->flags = MMPB_WARNINGS | MMPB_MESSAGES;
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        set_mmpb()->flags = 0;
        g_shown = nullptr;
    }
    // The alert numbers shown since the last call.
    std::vector<int> taken()
    {
        std::vector<int> v;
        for (const auto& a : shown_.alerts)
            v.push_back(a.n);
        shown_.alerts.clear();
        return v;
    }
    Shown shown_;
};

// Every kernel alert template has the parts the alerts rely on.
TEST(AlertTemplates, EveryAlertIsComplete)
{
    int count = 0;
    for (int n = 0; n < 1000; ++n) {
        vxk_seam::AlertView v;
        if (!vxk_seam::describe_alert(static_cast<int16_t>(n), &v))
            continue;
        ++count;
        EXPECT_FALSE(v.caption.empty()) << n;
        EXPECT_FALSE(v.text.empty()) << n;
        EXPECT_GE(v.icon, 31000) << n;
        ASSERT_FALSE(v.buttons.empty()) << n;
        for (size_t i = 0; i < v.buttons.size(); ++i)
            EXPECT_EQ(v.buttons[i].first, static_cast<int>(i + 1)) << n;
        EXPECT_GE(v.defid, 1) << n;
        EXPECT_LE(v.defid, static_cast<int>(v.buttons.size())) << n;
        // An alert whose only choice is to go on does not offer to cancel.
        if (v.buttons.size() == 1) {
            EXPECT_NE(v.buttons[0].second, "Cancel") << n;
        }
    }
    EXPECT_GE(count, 130);
    vxk_seam::AlertView v;
    EXPECT_FALSE(vxk_seam::describe_alert(300, &v));
    EXPECT_FALSE(vxk_seam::describe_alert(-5, &v));
}

// Escape and the close box answer the choice that leaves everything as it is: Cancel wherever
// there is one, never a choice that discards or overwrites.
TEST(AlertTemplates, EscapeAnswersTheChoiceThatKeepsEverything)
{
    for (int n = 0; n < 1000; ++n) {
        vxk_seam::AlertView v;
        if (!vxk_seam::describe_alert(static_cast<int16_t>(n), &v))
            continue;
        std::string escape;
        bool has_cancel = false;
        for (const auto& [id, label] : v.buttons) {
            has_cancel = has_cancel || label == "Cancel";
            escape = id == v.escid ? label : escape;
        }
        ASSERT_FALSE(escape.empty()) << n << ": Escape answers a button of the alert";
        if (has_cancel) {
            EXPECT_EQ(escape, "Cancel") << n;
        }
    }
    const struct {
        int n;
        int escid;
    } cases[] = {
        {1, 1},    // Cancel alone
        {35, 3},   // "Close Document": Save, Abandon, Cancel
        {38, 3},   // "Exit": Save, Abandon, Cancel
        {32, 2},   // "File Already Exists": Overwrite, Cancel
        {99, 2},   // "Abandon Changes": Revert, Cancel
        {220, 4},  // "Confirm File Delete": Yes, Yes to All, No, Cancel
        {214, 2},  // "Delete Frame": Yes, No
        {48, 2},   // "Color Name in Use": New Name, Old Name
        {200, 2},  // "Text Style Name in Use": New Name, Old Name
        {62, 2},   // "Printing Interrupted": Continue, Abandon the job
        {65, 1},   // Continue alone
    };
    for (const auto& c : cases) {
        vxk_seam::AlertView v;
        ASSERT_TRUE(vxk_seam::describe_alert(static_cast<int16_t>(c.n), &v)) << c.n;
        EXPECT_EQ(v.escid, c.escid) << c.n;
    }
}

TEST_F(AlertTest, StatusCodesShowTheirAlerts)
{
    struct Case {
        int32_t code;
        int n;
        const char* title;
        int icon;
        const char* button;
    } cases[] = {
        {-4, 1, "Memory Full", 31002, "OK"},
        {-7, 1, "Memory Full", 31002, "OK"},
        {-8, 88, "Virtual Memory Error", 31003, "OK"},
        {-18, 2, "Incorrect Version Number", 31002, "OK"},
        {-25, 2, "Incorrect Version Number", 31002, "OK"},
        {-26, 244, "Text Damaged", 31002, "OK"},
        {-23, 4, "General I/O Error", 31002, "OK"},
        {-76, 4, "General I/O Error", 31002, "OK"},
        {-24, 5, "Disk Full", 31002, "OK"},
        {-74, 5, "Disk Full", 31002, "OK"},
        {-32, 65, "Text Formatting Interrupted", 31004, "Continue"},
        {-33, 66, "Module Not Loaded", 31004, "Continue"},
        {-34, 142, "Leader Tab Not Possible", 31001, "OK"},
        {-35, 92, "Text Formatting Interrupted", 31004, "OK"},
        {-44, 23, "Color Separation Module Missing", 31004, "OK"},
        {-45, 26, "Compression Module Missing", 31001, "OK"},
        {-48, 36, "Insufficient Windows", 31002, "OK"},
        {-64, 6, "General Read Error", 31002, "OK"},
        {-65, 7, "Drive Write Error", 31002, "OK"},
        {-66, 8, "Unexpected End of File", 31002, "OK"},
        {-67, 9, "File Access Denied", 31002, "OK"},
        {-75, 9, "File Access Denied", 31002, "OK"},  // write-protected: nothing was written
        {-68, 10, "Non-Existent Disk Drive", 31002, "OK"},
        {-69, 11, "Disk Drive Not Accessible", 31002, "OK"},
        {-70, 12, "Data Defective", 31002, "OK"},
        {-71, 13, "No More Data", 31002, "OK"},
        {-72, 14, "File Not Found", 31002, "OK"},
        {-73, 15, "Path Not Found", 31002, "OK"},
        {-78, 128, "Wrong File Format", 31002, "Continue"},
        {-79, 117, "Internal Windows(tm) Error", 31003, "OK"},
        {-101, 129, "Module Row Full", 31002, "Continue"},
        {-81, 225, "Name Too Long", 31002, "OK"},
        {-112, 71, "Module Not Loaded", 31004, "OK"},
        {-340, 114, "Overflow", 31002, "OK"},
        {-341, 119, "Overflow", 31002, "OK"},
        {-343, 132, "Vector Object Too Complex", 31002, "OK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fom_stat(c.code), c.code);
        ASSERT_EQ(shown_.alerts.size(), 1u) << c.code;
        const auto& a = shown_.alerts[0];
        EXPECT_EQ(a.n, c.n) << c.code;
        EXPECT_EQ(a.caption, c.title) << c.code;
        EXPECT_EQ(a.icon, c.icon) << c.code;
        ASSERT_EQ(a.buttons.size(), 1u) << c.code;
        EXPECT_EQ(a.buttons[0].second, c.button) << c.code;
        shown_.alerts.clear();
        EXPECT_EQ(fom_die(c.code), 0) << c.code;
    }
    fom_stat(-72);
    EXPECT_EQ(shown_.alerts.at(0).text, "The selected file is not in the current directory.");
}

TEST_F(AlertTest, CodesWithoutAnAlert)
{
    const int32_t silent[] = {-1, -2, -3, -5, -6, -16, -17, -19, -20, -21, -22, -31, -42, -43,
                              -49, -50, -77, -80, -100, -113, -128, -129, -130};
    for (int32_t code : silent) {
        EXPECT_EQ(fom_stat(code), code);
        EXPECT_EQ(fom_die(code), 0) << code << ": silent, never shown as a damaged document";
    }
    for (int32_t code : {-9, -99, -500, -800}) {  // no alert of their own: fatal
        fom_stat(code);
        EXPECT_EQ(fom_die(code), 1) << code;
    }
    for (int32_t code : {0, 5, 160, -380}) {  // success
        EXPECT_EQ(fom_stat(code), code);
        EXPECT_EQ(fom_die(code), 0) << code;
    }
    EXPECT_TRUE(taken().empty());
}

// Every status code the kernel's headers declare is either told to the user with a message of
// its own, or kept quiet for a reason: silent by its class, a condition the caller handles, or a
// failure its own site has told already. A code added without a decision here fails.
TEST_F(AlertTest, EveryKernelStatusCodeIsToldOrQuietForAReason)
{
    enum Way { Told, Silent, Quiet, Success };
    const std::map<int32_t, Way> codes = {
        {-1, Silent}, {-2, Silent}, {-3, Silent}, {-4, Told}, {-5, Silent}, {-6, Silent},
        {-7, Told}, {-8, Told},
        {-10, Quiet}, {-11, Quiet},  // object memory's own, converted before they leave it
        {-16, Silent}, {-17, Silent}, {-18, Told}, {-19, Silent}, {-20, Silent}, {-21, Silent},
        {-22, Silent}, {-23, Told}, {-24, Told}, {-25, Told}, {-26, Told}, {-32, Told}, {-33, Told},
        {-34, Told}, {-35, Told}, {-42, Silent}, {-43, Silent}, {-44, Told}, {-45, Told},
        {-48, Told}, {-49, Silent}, {-50, Silent}, {-64, Told}, {-65, Told}, {-66, Told},
        {-67, Told}, {-68, Told}, {-69, Told}, {-70, Told}, {-71, Told}, {-72, Told},
        {-73, Told}, {-74, Told}, {-75, Told}, {-76, Told}, {-77, Silent}, {-78, Told},
        {-79, Told}, {-80, Silent}, {-81, Told}, {-100, Silent}, {-101, Told}, {-112, Told},
        {-113, Silent}, {-128, Silent},
        // frame services: no further frame, several frames, a refused snap, the end of a chain
        {-160, Quiet}, {-161, Quiet}, {-162, Quiet}, {-176, Quiet},
        {-192, Told}, {-193, Told}, {-194, Told},
        // spelling conditions: empty word, not found, ambiguous, no current or further word,
        // the user decides
        {-200, Quiet}, {-202, Quiet}, {-203, Quiet}, {-204, Quiet}, {-206, Quiet}, {-210, Quiet},
        {-201, Told}, {-205, Told}, {-207, Told}, {-208, Told}, {-209, Told}, {-211, Told},
        {-212, Told},
        {-300, Quiet},  // told by the font-failure dialog
        {-341, Told}, {-343, Told}, {-360, Told}, {-380, Success},
        {-432, Quiet},  // no such recent file: a condition
        {-768, Told},
        {-769, Quiet}, {-770, Quiet},                 // status-bar fields the caller asked wrongly
        {-800, Quiet}, {-801, Quiet}, {-802, Quiet},  // told where they arise, or a normal end
        {-1000, Quiet},                               // no outline: a space
        {-2000, Told},
        {-9999, Quiet},  // a quiet cancel
    };

    // The table holds every code the headers declare.
    const std::regex decl(R"(constexpr\s+int32_t\s+\w+\s*=\s*(-\d+)\s*;)");
    int found = 0;
    for (const auto& e : std::filesystem::directory_iterator(VX_KERNEL_HEADERS)) {
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(text.begin(), text.end(), decl), end; m != end; ++m, ++found)
            EXPECT_TRUE(codes.count(std::stoi((*m)[1].str()))) << (*m)[0].str() << " in " << e.path().filename();
    }
    EXPECT_GE(found, 100);

    // Codes of different meaning never share a message; these pairs mean the same to the user.
    const std::vector<std::vector<int32_t>> same = {{-4, -7}, {-18, -25}, {-23, -76}, {-24, -74}, {-67, -75}};
    auto alias = [&](int32_t a, int32_t b) {
        for (const auto& g : same)
            if (std::count(g.begin(), g.end(), a) && std::count(g.begin(), g.end(), b))
                return true;
        return false;
    };
    std::map<std::string, int32_t> by_text;
    for (const auto& [code, way] : codes) {
        EXPECT_EQ(fom_stat(code), code);
        const std::vector<vxk_seam::AlertView> seen = shown_.alerts;
        shown_.alerts.clear();
        if (way != Told) {
            EXPECT_TRUE(seen.empty()) << code;
            continue;
        }
        if (seen.size() != 1) {
            ADD_FAILURE() << code << ": " << seen.size() << " alerts";
            continue;
        }
        const auto& a = seen[0];
        EXPECT_FALSE(a.caption.empty()) << code;
        EXPECT_FALSE(a.text.empty()) << code;
        EXPECT_EQ(a.text.find('%'), std::string::npos) << code << ": told without arguments";
        EXPECT_EQ(fom_die(code), 0) << code;
        const auto [at, fresh] = by_text.emplace(a.text, code);
        if (!fresh) {
            EXPECT_TRUE(alias(at->second, code)) << code << " and " << at->second << " share \"" << a.text << '"';
        }
    }
}

TEST_F(AlertTest, DamagedFontNamesTheFont)
{
    std::strcpy(fom_xdebug(), "SERIF.VFN");
    EXPECT_EQ(fom_stat(-342), -342);
    ASSERT_EQ(shown_.alerts.size(), 1u);
    EXPECT_EQ(shown_.alerts[0].n, 122);
    EXPECT_EQ(shown_.alerts[0].text, "The data in font 'SERIF.VFN' is damaged.");
    EXPECT_EQ(fom_die(-342), 0);
}

TEST_F(AlertTest, PrinterCodesGoToThePrinterReport)
{
    struct Case {
        int32_t code;
        std::vector<int> alerts;
    } cases[] = {
        {-330, {79}}, {-329, {126}}, {-318, {84}}, {-317, {83}}, {-316, {82}}, {-314, {51}},
        {-313, {1}},  {-311, {81}},  {-319, {}},   {-315, {}},   {-328, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fom_stat(c.code), c.code);
        EXPECT_EQ(taken(), c.alerts) << c.code;
        EXPECT_EQ(fom_die(c.code), 0) << c.code;
    }
    fom_stat(-329);
    EXPECT_EQ(shown_.alerts.at(0).text, "The command 'PRN3_KONV' is not supported by the printer driver in memory.");
}

TEST_F(AlertTest, MessagesAreFormattedWithoutBounds)
{
    const std::string name(260, 'N');
    fom_alert(17, name.c_str(), "Document");
    ASSERT_EQ(shown_.alerts.size(), 1u);
    EXPECT_EQ(shown_.alerts[0].text,
              "The file '" + name + "' contains data which is not in the selected Velmora\xae format ('Document').");
    shown_.alerts.clear();
    fom_alert(3, 123);  // "%w" stands for a number
    EXPECT_EQ(shown_.alerts.at(0).text, "A defect has been detected in the document structure (Error Code : 123).");
}

TEST_F(AlertTest, AnswersAndDefaultButtons)
{
    shown_.answer = 2;
    EXPECT_EQ(fom_alert(35), 2);
    ASSERT_EQ(shown_.alerts.size(), 1u);
    EXPECT_EQ(shown_.alerts[0].defid, 1);
    EXPECT_EQ(shown_.marker, MMPB_ALERT_OPEN);
    EXPECT_EQ(set_mmpb()->rsvdfld[11], 0);
    EXPECT_EQ(fom_alert(300), 0);  // no such alert
    EXPECT_EQ(fom_alert(-7), 0);
}

TEST_F(AlertTest, WithWarningsAndMessagesOffTheDefaultAnswersAtOnce)
{
    set_mmpb()->flags = 0;
    EXPECT_EQ(fom_alert(32), 2);  // "Overwrite?" defaults to Cancel
    EXPECT_EQ(fom_alert(35), 1);
    EXPECT_EQ(fom_alert(220, "x"), 3);
    EXPECT_TRUE(taken().empty());
    set_mmpb()->flags = MMPB_MESSAGES;  // one of the two is enough
    shown_.answer = 1;
    EXPECT_EQ(fom_alert(32), 1);
    EXPECT_EQ(taken(), std::vector<int>{32});
}

TEST_F(AlertTest, ThePointerShowsWhileTheAlertIsUp)
{
    const int start = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    ShowCursor(FALSE);  // hidden twice more
    fom_alert(14);
    ASSERT_EQ(shown_.alerts.size(), 1u);
    EXPECT_GE(shown_.alerts[0].cursor, 0);
    EXPECT_EQ(ShowCursor(FALSE), start - 3);
    ShowCursor(TRUE);
    ShowCursor(TRUE);
    ShowCursor(TRUE);
}

// A dialog template of a module's own, as its resource compiler would lay it out.
struct TemplateBuilder {
    std::vector<uint8_t> b;
    void u16(uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void sz(const char* s)
    {
        do
            u16(static_cast<uint8_t>(*s));
        while (*s++);
    }
    void align() { b.resize((b.size() + 3) & ~size_t{3}); }
    // data: creation data, behind a size word that counts itself.
    void item(uint32_t style, uint16_t id, uint16_t atom, const char* text, const std::vector<uint8_t>& data = {})
    {
        align();
        u32(WS_CHILD | WS_VISIBLE | style);
        u32(0);
        for (int i = 0; i < 4; ++i)
            u16(10);
        u16(id);
        u16(0xFFFF);
        u16(atom);
        sz(text);
        u16(data.empty() ? 0 : uint16_t(data.size() + 2));
        b.insert(b.end(), data.begin(), data.end());
    }
};

std::vector<uint8_t> module_template(bool with_font, const char* message = "Frame %d of %s",
                                     const std::vector<uint8_t>& icon_data = {})
{
    TemplateBuilder t;
    t.u32(WS_POPUP | WS_CAPTION | (with_font ? DS_SETFONT : 0));
    t.u32(0);
    t.u16(4);
    for (int i = 0; i < 4; ++i)
        t.u16(100);
    t.u16(0);
    t.u16(0);
    t.sz("Own Alert");
    if (with_font) {
        t.u16(9);
        t.sz("Arial");
    }
    t.item(SS_ICON, 31001, 0x82, "#31001", icon_data);
    t.item(SS_LEFT, 100, 0x82, message);
    t.item(BS_PUSHBUTTON, 1, 0x80, "Yes");
    t.item(BS_DEFPUSHBUTTON, 2, 0x80, "No");
    return t.b;
}

TEST_F(AlertTest, CallerTemplatesGetTheDialogFont)
{
    const std::vector<uint8_t> bare = module_template(false);
    shown_.answer = 2;
    EXPECT_EQ(fom_alert(-1, bare.data(), 3, "P1"), 2);
    ASSERT_EQ(shown_.alerts.size(), 1u);
    const vxk_seam::AlertView first = shown_.alerts[0];
    EXPECT_EQ(first.n, -1);
    EXPECT_EQ(first.caption, "Own Alert");
    EXPECT_EQ(first.text, "Frame 3 of P1");
    EXPECT_EQ(first.icon, 31001);
    EXPECT_EQ(first.defid, 2);
    uint32_t style;
    std::memcpy(&style, first.tmpl.data(), 4);
    EXPECT_TRUE(style & DS_SETFONT);
    // The copy with its font shows the same alert, and is passed on as it is.
    shown_.alerts.clear();
    fom_alert(-1, first.tmpl.data(), 3, "P1");
    ASSERT_EQ(shown_.alerts.size(), 1u);
    EXPECT_EQ(shown_.alerts[0].text, first.text);
    EXPECT_EQ(shown_.alerts[0].buttons, first.buttons);
    EXPECT_EQ(shown_.alerts[0].tmpl, first.tmpl);
    const std::vector<uint8_t> font = module_template(true);
    shown_.alerts.clear();
    fom_alert(-1, font.data(), 3, "P1");
    EXPECT_EQ(shown_.alerts.at(0).tmpl, font);
    // A font of 8-point MS Sans Serif after the title.
    const std::vector<uint8_t>& t = first.tmpl;
    const size_t font_at = 18 + 4 + 2 * (std::strlen("Own Alert") + 1);
    ASSERT_GT(t.size(), font_at + 2);
    EXPECT_EQ(t[font_at], 8);
    std::string face;
    for (size_t i = font_at + 2; i + 1 < t.size() && t[i]; i += 2)
        face += static_cast<char>(t[i]);
    EXPECT_EQ(face, "MS Sans Serif");

    EXPECT_EQ(fom_alert(-1, nullptr), 0);
    // A message that formats to nothing keeps its format.
    const std::vector<uint8_t> blank = module_template(false, "%s");
    shown_.alerts.clear();
    fom_alert(-1, blank.data(), "");
    EXPECT_EQ(shown_.alerts.at(0).text, "%s");
}

// An item's creation data is stepped over as the dialog manager steps over it: the items behind it
// keep their texts and buttons.
TEST_F(AlertTest, ItemCreationDataIsReadAsTheDialogManagerReadsIt)
{
    const std::vector<uint8_t> with_data = module_template(false, "Frame %d of %s", {0xAB, 0xCD});
    shown_.answer = 2;
    EXPECT_EQ(fom_alert(-1, with_data.data(), 3, "P1"), 2);
    ASSERT_EQ(shown_.alerts.size(), 1u);
    EXPECT_EQ(shown_.alerts[0].text, "Frame 3 of P1");
    EXPECT_EQ(shown_.alerts[0].defid, 2);
    EXPECT_EQ(shown_.alerts[0].buttons.size(), 2u);
}

TEST(Checkpoints, RingOfFour)
{
    for (const char* tag : {"A", "B", "C", "D", "E"})
        fom_debug(tag);
    EXPECT_STREQ(vxk_seam::debug_slot(0), "E");
    EXPECT_STREQ(vxk_seam::debug_slot(1), "B");
    EXPECT_STREQ(vxk_seam::debug_slot(2), "C");
    EXPECT_STREQ(vxk_seam::debug_slot(3), "D");
    EXPECT_EQ(vxk_seam::debug_next(), 1);
    fom_debug(std::string(40, 'x').c_str());
    EXPECT_EQ(std::string(vxk_seam::debug_slot(1)), std::string(30, 'x'));
}

class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override { setenv("VELMORA_DEBUG", "1", 1); }
    void TearDown() override { unsetenv("VELMORA_DEBUG"); }
    static int count(const std::string& s, const std::string& what)
    {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(DebugOutput, LinesAreCut)
{
    testing::internal::CaptureStderr();
    db_alert("%s|", std::string(300, 'a').c_str());
    db_sprint("%d-%s\n", 42, "x");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::string(255, 'a') + "42-x\n");
    EXPECT_STREQ(db_stsym(-72), "");
    EXPECT_EQ(db_sinfo(3, 0), 0);
}

TEST_F(DebugOutput, TraceWritesTenLevels)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < 12; ++i)
        _db_fncenter("f");
    for (int i = 0; i < 12; ++i)
        _db_fncexit("f");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(out, " - entry\n"), 10);
    EXPECT_EQ(count(out, " - time: "), 10);
    EXPECT_EQ(out.substr(0, 10), "f - entry\n");
    EXPECT_NE(out.find("\n         f - entry\n"), std::string::npos);  // nine blanks at level 9
}

// ---- alerts as dialogs ----

// Alerts without the seam: real modal dialogs that the desktop's test hook answers.
class AlertDialogs : public ::testing::Test {
protected:
    struct Seen {
        HWND dlg;
        HWND owner;          // the dialog's owner window
        HWND nested_owner;   // the dialog owner for nested dialogs while it is up
        std::string caption, text;
        bool icon;
        int32_t marker;
    };
    void SetUp() override
    {
        vxwin_reset();
        vxwin_set_dialog_hook(hook, this);
        set_mmpb()->flags = MMPB_WARNINGS | MMPB_MESSAGES;
        set_mmpb()->formpos = 0;
        frame = CreateWindowExA(0, "STATIC", "Velmora", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
        usi_sthwnd(frame);
    }
    void TearDown() override
    {
        usi_sthwnd(nullptr);
        set_mmpb()->flags = 0;
        vxwin_reset();
    }
    static std::string text_of(HWND dlg, int id)
    {
        char s[600] = "";
        GetDlgItemTextA(dlg, id, s, sizeof s);
        return s;
    }
    static void hook(void* ctx, const VxDialogInfo* info)
    {
        auto* t = static_cast<AlertDialogs*>(ctx);
        const HWND d = info->hwnd;
        t->seen.push_back({d, info->owner, usi_gthwnd(), info->caption, text_of(d, 100),
                           GetDlgItem(d, 31000) || GetDlgItem(d, 31001) || GetDlgItem(d, 31004),
                           set_mmpb()->rsvdfld[11]});
        if (t->inside)
            t->inside(d);
        if (t->press_key)
            PostMessageA(d, WM_KEYDOWN, t->press_key, 0);
        else
            vxwin_dialog_press(d, t->press);
    }
    HWND frame = nullptr;
    std::vector<Seen> seen;
    int press = 1;
    UINT press_key = 0;
    std::function<void(HWND)> inside;
};

TEST_F(AlertDialogs, ShownAndAnsweredByTheirButtons)
{
    press = 2;
    EXPECT_EQ(fom_alert(45), 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Delete Module");
    EXPECT_EQ(seen[0].text, "Delete the selected module(s)?");
    EXPECT_TRUE(seen[0].icon);
    EXPECT_EQ(seen[0].owner, frame);
    EXPECT_EQ(seen[0].nested_owner, seen[0].dlg);
    EXPECT_EQ(seen[0].marker, MMPB_ALERT_OPEN);
    EXPECT_EQ(usi_gthwnd(), frame);
    EXPECT_FALSE(IsWindow(seen[0].dlg));
    // The message is formatted over the arguments; the file-delete question has a fourth answer.
    press = 4;
    EXPECT_EQ(fom_alert(220, "LETTER.VDK"), 4);
    EXPECT_EQ(seen.at(1).text, "Delete file: LETTER.VDK ?");
    press = 1;
    EXPECT_EQ(fom_alert(220, "LETTER.VDK"), 1);
    // Escape in an alert with a button 2 answers 2; in one without, its default button.
    press_key = VK_ESCAPE;
    EXPECT_EQ(fom_alert(45), 2);
    EXPECT_EQ(fom_alert(46), 1);
    EXPECT_EQ(fom_stat(-72), -72);
    EXPECT_EQ(seen.back().caption, "File Not Found");
}

TEST_F(AlertDialogs, NestedAlertsBelongToTheInnermost)
{
    int inner = 0;
    inside = [&](HWND outer) {
        if (seen.size() == 1) {
            inner = fom_alert(32);  // "Overwrite?" from within the first alert
            EXPECT_EQ(seen.at(1).owner, outer);
            EXPECT_EQ(usi_gthwnd(), outer);
        }
    };
    press = 1;
    EXPECT_EQ(fom_alert(45), 1);
    EXPECT_EQ(inner, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(usi_gthwnd(), frame);
}

TEST_F(AlertDialogs, WithWarningsAndMessagesOffNothingIsShown)
{
    set_mmpb()->flags = 0;
    EXPECT_EQ(fom_alert(32), 2);  // its default is Cancel
    EXPECT_EQ(fom_alert(220, "x"), 3);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(usi_gthwnd(), frame);
    // A module's own template.
    set_mmpb()->flags = MMPB_MESSAGES;
    const std::vector<uint8_t> own = module_template(false);
    press = 1;
    EXPECT_EQ(fom_alert(-1, own.data(), 7, "P2"), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Own Alert");
    EXPECT_EQ(seen[0].text, "Frame 7 of P2");
}

}  // namespace
