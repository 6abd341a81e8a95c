// Control-code labels in the three modes, sizes read both ways, widths and drawing, and the
// equality of codes that search uses.
#include "editfix.h"

namespace {

using namespace zt;

// The code's size goes in as bytes, two to a unit, and the label comes back as units with its
// length in n. Units are narrowed to char, so the short paragraph label compares as "\xB6". If n
// stays at -1 the loop copies nothing and the label reads as empty.
std::string label(const Units& u)
{
    uint16_t buf[ZQ_LABELMAX];
    int n = -1;
    EXPECT_EQ(BuildCommandString(buf, &n, u.data(), int32_t(u.size() * 2)), 1);
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char(buf[i]));
    return s;
}

// Entries with an empty Text keep the mode they had. The table is global, so a test calls this
// before it labels, measures or paints.
void set_mode(int mode)
{
    for (CodeView& e : ZqCodeView)
        if (e.Text[0])
            e.mode = mode;
}

class Presentation : public EditorTest {};

struct Row {
    const char* what;
    Units code;
    const char* hidden;
    const char* shortform;
    const char* longform;
};

TEST_F(Presentation, LabelsInTheThreeModes)
{
    const int32_t body = add_style("Body", 12 * 3760);
    // The style label finds its name through the window in hZqLabelText. Its list holds one
    // reference, so index 0 gives "Body" and index 5 in the dangling row finds nothing.
    Container box;
    box.refs = {body};
    hZqLabelText = box.hwnd;
    // Two 32-bit values stand between the opening and closing 7. At 3760 to the point the first,
    // 7520, reads 2.0000 p; at 1000 to the percent the second, 50000, reads 50.0000 %.
    Units kern = {7, 1};
    put_long(kern, 3760 * 2);
    put_long(kern, 50000);
    kern.push_back(7);
    // The chapter, reference, marker and comment carry their text length on both sides: the
    // chapter has 3, '1.2', 3. In the reference the outer 3 is the sum of the inner lengths 2 and
    // 1, and the label shows the second part, 'X'. The [system] rows expect that label even in
    // mode 1.
    const Row rows[] = {
        {"page number", {1, 0, 1}, "", "[p]", "[Page #]"},
        {"paragraph", {10}, "", "\xB6", "[End of Paragraph]"},
        {"chapter", {6, 2, 3, '1', '.', '2', 3, 6}, "", "[c]", "[Chapter: '1.2' d:2]"},
        {"kerning, absolute and relative", kern, "", "[k]", "[Manual Kerning H=2.0000 p V=50.0000 %]"},
        {"style", {8, 0, 0, 8}, "", "[s]", "[Text Style: Body]"},
        {"dangling style", {8, 5, 0, 8}, "", "[s]", "[Illegal Text Style!!]"},
        {"reference", {18, 3, 2, 1, 'a', 'b', 'X', 3, 18}, "", "[ref]", "[Text Reference: 'X']"},
        {"marker", {19, 2, 9, 'm', 'k', 2, 19}, "", "[rm]", "[Reference Marker: 'mk']"},
        {"comment", {26, 0, 2, 'h', 'i', 2, 26}, "", "[com]", "[Comment: 'hi']"},
        {"protected start", {28, 0, 28}, "", "[pb]", "[Protected Block (start)]"},
        {"protected end", {28, 1, 28}, "", "[pb]", "[Protected Block (end)]"},
        {"drop cap", {30, 0, 8, 1, 0, 0, 0, 0, 0, 'W', 10, 30}, "", "[dc]", "[Drop Cap 'W']"},
        {"other reserved code", {30, 2, 0, 0, 0, 0, 30}, "[system]", "[system]", "[system]"},
        {"code 0", {0, 0, 0, 0, 0, 0, 0}, "[system]", "[system]", "[system]"},
        {"code 16", {16, 0, 0, 0, 0, 0, 16}, "[system]", "[system]", "[system]"},
        {"character", {'q'}, "q", "q", "q"},
    };
    for (int mode : {1, 2, 3}) {
        set_mode(mode);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + " in mode " + std::to_string(mode));
            EXPECT_EQ(label(r.code), mode == 1 ? r.hidden : mode == 2 ? r.shortform : r.longform);
        }
    }
    // A long text is cut so that the label keeps its closing bracket.
    Units remark = {26, 0, 300};
    remark.insert(remark.end(), 300, 'x');
    remark.insert(remark.end(), {300, 26});
    const std::string l = label(remark);
    EXPECT_LT(l.size(), size_t(ZQ_LABELMAX));
    EXPECT_EQ(l.substr(l.size() - 2), "']");
}

TEST_F(Presentation, HiddenCodesTakeNoRoomAndNamesFollowTheSettings)
{
    HDC dc = GetDC(nullptr);
    const Units para = {10}, pgnum = {1, 0, 1}, ch = {'M'};
    set_mode(2);
    EXPECT_GT(GetCodeWidth(dc, pgnum.data(), 6), 0);
    EXPECT_GT(GetCodeWidth(dc, ch.data(), 2), 0);
    set_mode(1);
    EXPECT_EQ(GetCodeWidth(dc, pgnum.data(), 6), 0);
    EXPECT_EQ(GetCodeWidth(dc, para.data(), 2), 0);
    EXPECT_GT(GetCodeWidth(dc, ch.data(), 2), 0) << "characters are always there";
    // A nonzero ZqDefaultFontWidth is returned as the character's width in place of a measured
    // one; the next test sets it to 0 to have widths measured.
    ZqDefaultFontWidth = 9;
    EXPECT_EQ(GetCodeWidth(dc, ch.data(), 2), 9) << "a fixed-pitch text font";
    ReleaseDC(nullptr, dc);

    EXPECT_EQ(TestEol(para.data()), 1);
    for (uint16_t c : {uint16_t(10), uint16_t(13), uint16_t(23), uint16_t(29)})
        EXPECT_EQ(TestEol(&c), 1);
    for (uint16_t c : {uint16_t(9), uint16_t(11), uint16_t('a')})
        EXPECT_EQ(TestEol(&c), 0);
}

// Character widths follow the text font as it changes, even when a new font takes the place of a
// deleted one.
TEST_F(Presentation, CharacterWidthsFollowTheTextFont)
{
    HDC dc = GetDC(nullptr);
    const Units w = {'W'}, i = {'i'};
    ZqDefaultFontWidth = 0;
    const auto font = [](int height) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        std::strcpy(lf.lfFaceName, "Arial");
        return CreateFontIndirectA(&lf);
    };
    const auto measured = [&](const Units& u) {
        const HGDIOBJ old = SelectObject(dc, hZqDefaultFont);
        SIZE sz{};
        const char c = char(u[0]);
        GetTextExtentPoint32A(dc, &c, 1, &sz);
        SelectObject(dc, old);
        return int(sz.cx);
    };
    const HFONT saved = hZqDefaultFont;
    int small = 0;
    // The first pass stores the width of 'W' at height 12 in small, and the pass at 36 must exceed
    // it. The third goes back to 12, so widths kept from the larger font would show as a mismatch.
    for (int height : {-12, -36, -12}) {
        hZqDefaultFont = font(height);
        for (const Units* u : {&w, &i})
            EXPECT_EQ(GetCodeWidth(dc, u->data(), 2), measured(*u)) << height << " " << char((*u)[0]);
        if (!small) {
            small = GetCodeWidth(dc, w.data(), 2);
        } else if (height == -36) {
            EXPECT_GT(GetCodeWidth(dc, w.data(), 2), small);
        }
        // Deleting the font before the next one is created lets GDI give out the same handle value
        // again, so an equal handle does not mean an equal font.
        DeleteObject(hZqDefaultFont);
    }
    hZqDefaultFont = saved;
    ReleaseDC(nullptr, dc);
}

TEST_F(Presentation, PaintedLabelsTakeTheirColours)
{
    set_mode(2);
    ZqCodeView[1].front = RGB(255, 0, 0);
    ZqCodeView[1].back = RGB(0, 0, 255);
    ZqCodeView[1].blockfront = RGB(0, 255, 0);
    ZqCodeView[1].blockback = RGB(255, 255, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a fresh memory DC holds a monochrome bitmap, and one
    // compatible with that would have no colours to compare.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 40);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bmp);
    SetTextAlign(dc, TA_UPDATECP);
    const Units pg = {1, 0, 1};
    MoveToEx(dc, 0, 0, nullptr);
    PaintCommand(dc, pg.data(), 6, 1);
    POINT after{};
    // One call both fetches where the first label ended and places the pen at row 20 for the
    // second.
    MoveToEx(dc, 0, 20, &after);
    EXPECT_EQ(after.x, GetCodeWidth(dc, pg.data(), 6)) << "the pen moves past the label";
    PaintCommand(dc, pg.data(), 6, 2);
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 0, 21), RGB(255, 255, 0));
    int red = 0, green = 0;
    for (int x = 0; x < after.x; ++x)
        for (int y = 0; y < 20; ++y) {
            red += GetPixel(dc, x, y) == RGB(255, 0, 0);
            green += GetPixel(dc, x, y + 20) == RGB(0, 255, 0);
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST_F(Presentation, CodesCompareByReferenceOrByEveryByte)
{
    struct Case {
        const char* what;
        Units a, b;
        int equal;
    };
    Units ruler1(24, 0), ruler2;
    ruler1[0] = ruler1[23] = 12;
    ruler1[1] = ruler1[22] = 48;
    ruler2 = ruler1;
    ruler2[5] = 7;
    // In the first row the units after the code agree, 3 and 3, and the next ones, 1 and 2, do not
    // count. Page numbers match whatever they hold, while rulers differ through a single unit,
    // here unit 5 with 0 against 7.
    const Case cases[] = {
        {"styles by their reference", {8, 3, 1, 8}, {8, 3, 2, 8}, 1},
        {"styles with other references", {8, 3, 0, 8}, {8, 4, 0, 8}, 0},
        {"rulers by every byte", ruler1, ruler1, 1},
        {"rulers differing in a margin", ruler1, ruler2, 0},
        {"page numbers by their code", {1, 3, 1}, {1, 9, 1}, 1},
        {"flow references by their bytes", {14, 3, 14}, {14, 9, 14}, 0},
        {"different codes", {1, 0, 1}, {2, 0, 2}, 0},
        {"same character", {'a'}, {'a'}, 1},
        {"other character", {'a'}, {'b'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompareCodes(c.a.data(), int32_t(c.a.size() * 2), c.b.data(), int32_t(c.b.size() * 2)), c.equal);
    }
    EXPECT_EQ(CompareCodes(nullptr, 0, ruler1.data(), 48), 0);
}

}  // namespace
