// Text-edit fields: building, showing through templates, reading typed text back as fixed-point
// digits, and fitting the decimal point to a unit.

#include "formkit.h"

#include <cstring>
#include <string>

#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/ted.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

using fkit::Field;

class TedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                               nullptr);
        CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, host, reinterpret_cast<HMENU>(10),
                        nullptr, nullptr);
    }
    void TearDown() override { vxwin_reset(); }

    std::string shown()
    {
        char s[64] = "";
        GetDlgItemTextA(host, 10, s, sizeof s);
        return s;
    }

    HWND host = nullptr;
};

TEST_F(TedTest, BuildAndCountTemplates)
{
    Field f("", "", 20);
    f.ted.tmplen = 21;
    build_ted(&f.ted, 2);
    EXPECT_STREQ(f.tmplt, "__________________.__");
    EXPECT_EQ(std::string(f.text), std::string(20, ' '));
    int16_t pre = 0, post = 0;
    check_tmplt(&f.ted, &pre, &post);
    EXPECT_EQ(pre, 18);
    EXPECT_EQ(post, 2);

    build_ted(&f.ted, 0);
    EXPECT_STREQ(f.tmplt, "_____________________");
    check_tmplt(&f.ted, &pre, &post);
    EXPECT_EQ(pre, 21);
    EXPECT_EQ(post, 0);

    char s[8];
    EXPECT_EQ(make_str(s, '*', 3), s);
    EXPECT_STREQ(s, "***");
}

// What a field shows: the text laid into the places from the right.
TEST_F(TedTest, ShownThroughTheTemplate)
{
    struct Case {
        const char* tmplt;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"______.__", "      1234", "12.34"},  // leading blanks dropped, extra text lost on the left
        {"___.__", "  005", "0.05"},
        {"___.__", " -005", "-0.05"},
        {"__:__", "1230", "12:30"},            // separators stand as they are
        {"____ mm", "  25", "25 mm"},          // a unit after the places
        {"DM ____", "  25", "25"},             // literals in front of the first place filled drop out
        {"___", "12345", "345"},
        {"", "99", ""},
    };
    for (const Case& c : cases) {
        Field f(c.tmplt, c.text, static_cast<int16_t>(std::strlen(c.text)));
        fhSetDlgItemTED(host, 10, &f.ted);
        EXPECT_EQ(shown(), c.shown) << c.tmplt << " / '" << c.text << "'";
    }
}

// What typed text becomes: a sign, at most pre - 1 integer digits, post decimals, right-aligned
// in txtlen characters, never beyond them.
TEST_F(TedTest, TypedTextReadBack)
{
    constexpr int32_t kAny = INT32_MIN;
    struct Case {
        const char* tmplt;
        char valid;
        int16_t txtlen;
        const char* typed;
        const char* text;
        int32_t value;  // mca_atom in the field's own unit
    };
    const Case cases[] = {
        {"____.__", '8', 6, "12,5", "  1250", 1250},
        {"____.__", '8', 6, "12.5", "  1250", 1250},
        {"____.__", '8', 6, "123456", " 12300", 12300},   // integer digits beyond the places dropped
        {"____.__", '8', 6, "  3.14159", "   314", 314},  // decimals beyond the places dropped
        {"____.__", '8', 6, "-7.5", "  -750", -750},
        {"____.__", '9', 6, "-7.5", "   750", 750},       // unsigned: the minus sign is dropped
        {"____.__", '8', 6, " - 7", "  -700", -700},
        {"____.__", '8', 6, "", "    00", 0},
        {"____.__", '8', 6, "abc", "    00", 0},
        {"______", '8', 6, "42", "    42", 42},
        {"____.__", '8', 3, "123.45", "345", kAny},      // a narrow text keeps its right end
    };
    for (const Case& c : cases) {
        Field f(c.tmplt, "", c.txtlen, c.valid);
        SetDlgItemTextA(host, 10, c.typed);
        fhGetDlgItemTED(host, 10, &f.ted);
        EXPECT_STREQ(f.text, c.text) << c.tmplt << " / '" << c.typed << "'";
        EXPECT_EQ(f.text[c.txtlen + 1], '#') << "written past the text: " << c.typed;
        if (c.value != kAny) {
            EXPECT_EQ(mca_atom(1, 1, &f.ted), c.value) << c.typed;
        }
    }
}

// The decimal point placed for a unit's resolution or a decimal count.
TEST_F(TedTest, DecimalPointFitsTheUnit)
{
    MeasureSlotGuard line(MEA_LINE);
    struct Case {
        const char* tmplt;
        int16_t mtype;
        int32_t mul, div;  // of the line measure, for mtype 3
        const char* after;
        int16_t moved;
    };
    const Case cases[] = {
        {"__________", -3, 0, 0, "______.___", 1},
        {"______.___", -3, 0, 0, "______.___", 0},      // already there
        {"__________", -0x100, 0, 0, "__________", 0},  // a count of 0 changes nothing
        {"____.___________", 3, 1000, 1, "____________.___", 1},  // 1000 per unit: 3 decimals
        {"_____________", 3, 999, 1, "_________.___", 1},        // 999: still 3
        {"_____________", 3, 5, 1, "___________._", 1},          // 5: 1
        {"_____________", 3, 1, 1, "___________._", 1},          // at least 1
        {"__________", 3, 1000, 1, "_______.__", 1},             // short runs get fewer: 3 x 10 / 11
        {"___", 3, 100000, 1, "_._", 1},                        // at most run - 2
        {"__", -2, 0, 0, "__", 0},                               // too short a run
        {"x_______y", -2, 0, 0, "x____.__y", 1},                  // outside the run stays
    };
    for (const Case& c : cases) {
        if (c.mtype == MEA_LINE)
            mca_mset(MEA_LINE, c.mul, c.div);
        Field f(c.tmplt, "", 0);
        EXPECT_EQ(fom_adjust(&f.ted, c.mtype), c.moved) << c.tmplt << " " << c.mtype << " " << c.mul;
        EXPECT_STREQ(f.tmplt, c.after) << c.tmplt << " " << c.mtype << " " << c.mul;
    }
}

// The measure functions and the fields agree on the text's length: a value written and read
// back through a field keeps every digit.
TEST_F(TedTest, MeasuresRoundTripThroughAField)
{
    MeasureSlotGuard base(MEA_BASE), page(MEA_PAGE);
    mca_mset(MEA_BASE, 1, 10000);
    mca_mset(MEA_PAGE, 10000, 1);  // millimetres
    Field f("", "", 20);
    f.ted.tmplen = 21;
    build_ted(&f.ted, 2);
    mca_mtoa(125000, MEA_BASE, MEA_PAGE, &f.ted);  // 12.5 mm
    EXPECT_EQ(std::strlen(f.text), 20u);
    fhSetDlgItemTED(host, 10, &f.ted);
    EXPECT_EQ(shown(), "12.50");
    EXPECT_EQ(mca_atom(MEA_PAGE, MEA_BASE, &f.ted), 125000);
    fhGetDlgItemTED(host, 10, &f.ted);
    EXPECT_EQ(mca_atom(MEA_PAGE, MEA_BASE, &f.ted), 125000);
}

}  // namespace
