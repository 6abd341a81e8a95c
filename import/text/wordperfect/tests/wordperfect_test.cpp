// The WordPerfect reader: codes, functions and extended characters into the stream, attributes and
// justification as styles and rulers, the font question, and refused or damaged files.

#include "../../../../modules/colour/tests/module_stubs.h"
#include "../../../../formats/text/tests/streamview.h"
#include "wpfix.h"
#include "wpread.h"

namespace {

using std::string;
using namespace wpfix;

// The fixture hands the reader five faces, so the first number of a shown style is an index into
// this list: 1 is Times, 2 Times Bold, 3 Times Italic and 4 Times Bold Italic. Every face the
// attribute tests need is present, which keeps the font question out of them. The import gets a
// null progress, which the reader's loop tests for before using.
class WordPerfect : public tdesk::ReaderDesk {
protected:
    WordPerfect()
        : ReaderDesk(wp_head, [](const FileBytes& in, TextSink& out) { return wp_import(in, out, nullptr); },
                     {"Arial", "Times", "Times Bold", "Times Italic", "Times Bold Italic"})
    {}
};

// What the first plain character brings out in an undecorated file: the ruler for left (0x1000 >>
// 12, less 1, gives 0), then Times at 24 half-points without effects.
const string kStart = "<R 0><S 1 24 0>";

TEST_F(WordPerfect, CodesAndCharacters)
{
    // Control codes, single-byte functions and extended characters go straight to the sink; only
    // plain characters pass through the ruler and style check. That is why a leading page break or
    // extended character stands in front of kStart. In the blank cases, set 12 and number 230 are
    // the first values beyond the table's bounds, while set 3 lies inside the table but has no
    // entries. The cut function keeps 40 bytes of a block stating 204, so the reader jumps to the
    // end and still returns 0.
    const struct {
        const char* name;
        string body, out;
    } cases[] = {
        {"hard return, page, soft return; tabs and soft pages dropped",
         "a\x02"
         "b\x0C"
         "c\x0D"
         "d\x09"
         "e\x0B"
         "f",
         kStart + "a#pgb=>c def"},
        {"hard line end", "Hello\x0AWorld", kStart + "Hello/World"},
        {"single-byte functions",
         "a\xA0"
         "b\xAA"
         "c\xAC"
         "d\xA9"
         "e\xBF"
         "f",
         kStart + "a~b-ec-hdef"},
        {"quotes of set 0", "x" + ext(0, 39) + ext(0, 96) + "'", kStart + "x\x92\x91'"},
        {"extended characters", "x" + ext(1, 41) + ext(4, 0) + ext(6, 8) + ext(8, 30) + ext(10, 218) + ext(1, 79),
         kStart + "x\xE9\x95\xF7O\xC0 "},
        {"sets and numbers outside the table are blanks", "x" + ext(12, 1) + ext(255, 255) + ext(1, 230) + ext(3, 5),
         kStart + "x    "},
        {"an extended character first comes before ruler and style", ext(1, 41) + "t", "\xE9" + kStart + "t"},
        {"page break first comes before ruler and style",
         "\x0C"
         "t",
         "=>" + kStart + "t"},
        {"functions skipped whole",
         "a" + var(0xD0, 4, 204) + "b" + var(0xD0, 4, 208) + "c" + closed(0xD0, 11, 10, 10) + "d" +
             fixed(0xD2, 0, 212) + "e" + var(0xDE, 9, 30) + string("\xC2") + string(10, 'z') + "f",
         kStart + "abcdef"},
        {"the end of the file inside a function ends reading", "ab" + var(0xD0, 4, 204).substr(0, 40), kStart + "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(file(c.body)), c.out);
        EXPECT_EQ(r, 0);
    }
    // The samples are also fuzz seeds, so each must read to the end with result 0, whatever text
    // it yields.
    for (const auto& [name, f] : samples()) {
        SCOPED_TRACE(name);
        shown(f);
        EXPECT_EQ(r, 0);
    }
    // Sample 4 puts a letter behind most of its blocks. A skip one byte too long would swallow
    // that letter, and one too short would read a closing code as a new function. The second style
    // comes from the language change, and the zero byte after the page code is a control code that
    // is dropped.
    EXPECT_EQ(shown(samples()[4].second), kStart + "abc<S 1 24 0>d#pgef") << "every block of the sample in step";
}

TEST_F(WordPerfect, AttributesAndJustification)
{
    // A style is written when the attribute bits differ from those last written, even if the
    // result looks the same: strikeout and outline set bits that show no effect, yet each repeats
    // the style. Numbers 0, 10 and 15 map to no bit and so bring out nothing. The last number of a
    // style is hexadecimal and adds up effects: underline 1, shadow 4, superscript 8, subscript
    // 10, so all but superscript give 15. Justification code 4 is accepted but leaves the ruler
    // alone, hence "cd" without a break.
    const struct {
        const char* name;
        string body, out;
    } cases[] = {
        {"bold on and off", "a" + on(12) + "b" + off(12) + "c", kStart + "a<S 2 24 0>b<S 1 24 0>c"},
        {"italic and bold italic faces", on(8) + "i" + on(12) + "j", "<R 0><S 3 24 0>i<S 4 24 0>j"},
        {"effects", on(11) + "u" + on(9) + "s" + on(5) + "p" + off(5) + on(6) + "q",
         "<R 0><S 1 24 1>u<S 1 24 5>s<S 1 24 d>p<S 1 24 15>q"},
        {"double underline as underline", on(14) + "u", "<R 0><S 1 24 1>u"},
        {"strikeout and outline change nothing visible", "a" + on(13) + "b" + on(7) + "c" + string("\xB2") + "d",
         kStart + "a<S 1 24 0>b<S 1 24 0>c<S 1 24 0>d"},
        {"unused attribute numbers", "a" + on(0) + on(10) + on(15) + "b", kStart + "ab"},
        {"justification in the middle of bold keeps bold", on(12) + "ab" + justify(2) + "cd",
         "<R 0><S 2 24 0>ab<R 1>cd"},
        {"justification codes", "a" + justify(1) + "b" + justify(3) + "c" + justify(4) + "d" + string("\x82") + "e",
         kStart + "a<R 2>b<R 3>cd<R 0>e"},
        {"right and the flags of 0xC1",
         string("\x81") + "r" + "\xC1" + char(2 << 5) + string(6, '\0') + "\xC1" + "f" + "\xC1" + char(7 << 5) +
             string(6, '\0') + "\xC1" + "c",
         "<R 3><S 1 24 0>r<R 2>f<R 1>c"},
        {"only a plain character brings out a changed ruler", "a" + justify(2) + "\x0A" + ext(1, 41) + "b",
         kStart + "a/\xE9<R 1>b"},
        {"languages bring out a style", "a" + language(0x5355) + "b" + language(0x5553) + "c" + language(0x5553) + "d",
         kStart + "a<S 1 24 0>b<S 1 24 0>cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(file(c.body)), c.out);
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(font_asked.empty());
    }
}

TEST(WordPerfectTables, LanguagesAndExtendedCharacters)
{
    // The number is the code's position in the reader's list, so the first and last entries give 0
    // and 25. Reordering that list would change the numbers.
    const std::pair<uint16_t, int32_t> languages[] = {
        {0x4341, 0}, {0x5553, 7}, {0x5355, 8}, {0x594B, 25}, {0x1234, -1}};
    for (const auto& [code, number] : languages)
        EXPECT_EQ(wp_language(code), number) << std::hex << code;
    const struct {
        // Set first, then number, as the table is indexed; in the file the number comes before the
        // set.
        int set, ch;
        uint8_t ansi;
    } chars[] = {{0, 32, ' '},    {0, 126, '~'}, {0, 39, 0x92}, {0, 31, ' '},   {1, 41, 0xE9},
                 {1, 167, 0x9C},  {1, 79, ' '},  {4, 78, 0xB9}, {6, 229, 0x2A}, {8, 46, 'X'},
                 {10, 225, 0xF2}, {11, 0, ' '},  {2, 41, ' '}};
    for (const auto& c : chars)
        EXPECT_EQ(wp::translate[size_t(c.set)][size_t(c.ch)], c.ansi) << c.set << "," << c.ch;
}

TEST_F(WordPerfect, FontQuestions)
{
    // Times is missing from this list, so resolving it has to ask. Answers are indexes into the
    // list: 0 is Arial, 1 Courier.
    tdesk::set_fonts(doc, {"Arial", "Courier"});
    // Only the first font counts, cut in front of its size.
    font_answers = {1};
    // In "Times 12pt" the first digit is at position 6; the cut also drops the character before it
    // and leaves "Times".
    EXPECT_EQ(shown(file("a", {"Times 12pt", "Helvetica 10pt"})), "<R 0><S 1 24 0>a");
    EXPECT_EQ(font_asked, std::vector<string>{"Times"});

    // Italic is asked once per import; "Internal Italic" slants the normal face.
    font_asked.clear();
    // The normal face is asked for first, then the italic one. The slant appears as flag 40 on
    // font 0, and the second italic run reuses the answer. Each import builds its own reader, so
    // answers from the import above do not carry over.
    font_answers = {0, CF_ITALIC};
    EXPECT_EQ(shown(file(on(8) + "a" + off(8) + "b" + on(8) + "c")), "<R 0><S 0 24 40>a<S 0 24 0>b<S 0 24 40>c");
    EXPECT_EQ(font_asked, (std::vector<string>{"Times", "Times Italic"}));

    // A cancelled question leaves that style code out and is asked again at the next one.
    font_asked.clear();
    // The reader records the state as written even when the style is left out, so further
    // characters in the same state do not ask again; here the switch to bold causes the second
    // question.
    font_answers = {};
    EXPECT_EQ(shown(file("a" + on(12) + "b")), "<R 0>ab");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(font_asked, (std::vector<string>{"Times", "Times"}));

    // The 120 letters lose their size because only the first 99 characters of a string are looked
    // at and no digit is among them; the name limit of 64, terminator included, then leaves 63.
    // "4711" starts with a digit, so nothing remains of it.
    const struct {
        string font, asked;
    } names[] = {
        {"Courier", "Courier"},
        {"4711", ""},  // no name: the document's first font, never asked for
        {string(120, 'L') + " 12pt", string(63, 'L')},
        {"Gill Sans 10pt", "Gill Sans"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.font);
        font_asked.clear();
        font_answers = {0};
        shown(file("a", {n.font}));
        // No question is expected for Courier, which the document already has, nor for an empty
        // name.
        EXPECT_EQ(font_asked, n.asked == "Courier" || n.asked.empty() ? std::vector<string>{} : std::vector<string>{n.asked});
    }
}

TEST_F(WordPerfect, RefusedAndDamagedFiles)
{
    // The first text answers header faults, the second bad prefix entries, lengths and functions,
    // and the third only subfunctions the reader knows but refuses.
    const string bad = "Invalid File Format: This is not a valid WordPerfect document.";
    const string unknown = "Unknown Error: Unknown error - Contact your dealer.";
    const string code = "Unknown Code: Unknown code in document.";
    // Each change starts from a document that would be accepted, so the one altered field is what
    // causes the refusal.
    auto with = [](auto change) {
        Doc d;
        d.body = "text";
        d.fonts = {"Times 12pt"};
        change(d);
        return build(d);
    };
    // Byte 4 is the low byte of the document start. The true value is 47 in a file of 48 bytes;
    // 0x7F makes it 127, past the end.
    string lying_start = file("x");
    lying_start[4] = '\x7F';
    // Cases run in the order of the reader's checks: signature, size, header fields, prefix, then
    // the document area. The font packet of length 0xFFFFFFF0 at offset 20 would wrap to 4 if the
    // two were added in 32 bits, so the reader compares the length with the bytes left after the
    // offset. The hand-built prefix claims 50 entries but ends at byte 26, where the first would
    // begin.
    const struct {
        const char* name;
        string file, note;
    } cases[] = {
        {"no header", "Hello", bad},
        {"a 4.2 document",
         "\xFF"
         "WP" +
             string(40, 'x'),
         bad},
        {"empty", "", bad},
        {"cut header", file("x").substr(0, 10), bad},
        {"wrong product", with([](Doc& d) { d.product = 2; }), bad},
        {"wrong file type", with([](Doc& d) { d.type = 11; }), bad},
        {"wrong major version", with([](Doc& d) { d.major = 1; }), bad},
        {"document area past the end", lying_start, bad},
        {"minor version 2", with([](Doc& d) { d.minor = 2; }),
         "Invalid File Version: This document has a wrong version number."},
        {"encrypted", with([](Doc& d) { d.key = 0x1234; }),
         "Document is Encrypted: This document is encrypted and cannot be read."},
        {"unknown prefix packet", with([](Doc& d) { d.entries = {entry(0x50, 0, 0)}; }), unknown},
        {"font packet past the end", with([](Doc& d) { d.entries = {entry(7, 10, 1u << 30)}; }), unknown},
        {"font packet longer than the file", with([](Doc& d) { d.entries = {entry(7, 0xFFFFFFF0, 20)}; }), unknown},
        {"prefix entries past the end",
         "\xFFWPC" + le32(26) + string("\x01\x0A\x00\x01", 4) + le32(0) + le16(0xFFFB) + le16(50) + le32(0) + le16(0),
         unknown},
        {"length below its own size", file("a" + var(0xD1, 1, 1) + "b"), unknown},
        {"length 0", file("a" + var(0xDE, 1, 0) + "b"), unknown},
        {"closing length differs", file("a" + closed(0xD0, 11, 10, 12)), unknown},
        {"0xDF below its fixed part", file("a\xDF" + le16(3) + "b"), unknown},
        {"attribute above 15", file("a" + on(16)), unknown},
        {"unknown function", file("a\xC8"), unknown},
        {"unknown subfunction", file("a" + var(0xD0, 12, 4)), unknown},
        {"unknown justification", file("a" + fixed(0xD0, 6, 6, le16(6) + string(1, '\0') + "\x05")), unknown},
        {"refused subfunction", file("a" + var(0xD2, 10, 4)), code},
        {"unknown language", file("a" + language(0x1234)), "Unknown Code: Unknown language code in document."},
    };
    expect_refused(file("warm"), cases);
}

}  // namespace
