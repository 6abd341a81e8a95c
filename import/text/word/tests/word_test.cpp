// The Word for Windows reader: text bytes, runs of character and paragraph properties across
// property pages as styles and rulers, font names and faces, refused and damaged files.

#include "../../../../modules/colour/tests/module_stubs.h"
#include "../../../../formats/text/tests/streamview.h"
#include "wordfix.h"
#include "wordread.h"

namespace {

using std::string;
using namespace wordfix;

// Runs Word files built in memory through word_head and word_import, then compares the output
// stream, written as text, with the expected styles, rulers and characters. The result code, the
// alerts and the font questions are checked beside it. Alerts and questions gather over several
// imports, so a test that imports repeatedly clears them in between, and font answers must be set
// before the import that asks for them.
class Word : public tdesk::ReaderDesk {
protected:
    // A font's place in this list is the number a style shows: Times is 1, and its bold and italic
    // faces are 3 and 4.
    Word()
        : ReaderDesk(word_head, [](const FileBytes& in, TextSink& out) { return word_import(in, out, nullptr); },
                     {"Arial", "Times", "Courier", "Times Bold", "Times Italic"})
    {}
};

// Header offsets, property pages and font numbers share this alert, so the message alone does not
// tell which check refused a file.
const string kBad = "Invalid File Format: An error occurred during import. Import aborted.";

TEST_F(Word, Heads)
{
    Doc d;
    d.text = "Text";
    // Encryption is tested before the complex format, so fInfo 0x0104 raises only the encryption
    // alert. Pictures raise an alert too, but the text is still read.
    const struct {
        const char* name;
        uint16_t ident, fInfo;
        string note, out;
        int32_t result;
    } cases[] = {
        {"not Word", 0xA5DC, 0, "Invalid File Format: This is not a valid Word for Windows file.", "", TD_FAILED},
        {"complex", 0xA5DB, 0x0004,
         "Unsupported Format: This document is saved in COMPLEX file format. This format is not yet "
         "supported.",
         "", TD_FAILED},
        {"complex and encrypted", 0xA5DB, 0x0104,
         "Encrypted Document: This document is encrypted and cannot be imported.", "", TD_FAILED},
        {"pictures", 0xA5DB, 0x0008,
         "Picture in Document: This document contains one or more picture(s). These will not be included.", "Text", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        d.ident = c.ident;
        d.fInfo = c.fInfo;
        EXPECT_EQ(shown(build(d)), c.out);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(notes, std::vector<string>{c.note});
    }
}

TEST_F(Word, TextBytesWithoutFormatting)
{
    // A tab gets a space before it unless the stream is still empty, so only the second tab shows
    // one. Bytes 13 and 12 at the end are dropped.
    EXPECT_EQ(shown(samples()[0].second), "\\tHello/world|a \\tb-hc~d");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(notes,
              std::vector<string>{
                  "Invalid File Format: Unsupported version of Microsoft\xAE Word. Text will not be formatted."});
}

TEST_F(Word, RunsAcrossPropertyPages)
{
    Doc d = styled_doc();
    // The first six runs total 31 characters, so a run and a paragraph both end there, and the
    // ruler comes before the style. The last run has no record and keeps the style before it. Of
    // the tab stops 720, 720, 2880, 0, 4320, the repeat is skipped and the zero ends the list.
    EXPECT_EQ(shown(build(d)),
              "<S 0 20 0>Plain <S 3 20 0>bold <S 4 20 0>italic <S 2 36 0>big <S 0 20 1>under <S 0 20 8>up|"
              "<R 1><S 0 20 10>Centred|<R 0>Left|<R 2|720 2880>Tabs \\tx|");
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(font_asked.empty());

    // A document whose paragraphs are all left-justified gets no ruler at all; short records take
    // only their fields.
    d.paras = {{10, papx(0)}, {0, papx(-1)}};
    // Counts of 2 and 5 stop before the size field, so the height stays at the default 24 instead
    // of the 20 used for a stored zero.
    d.chars = {{3, chpx(0, 0, 0, false, 0, 2)}, {0, chpx(0, 1, 0, false, 0, 5)}};
    EXPECT_EQ(shown(build(d)), "<S 0 24 0>Pla<S 1 24 0>in bold italic big under up|Centred|Left|Tabs \\tx|");
}

TEST_F(Word, FontNamesAndFaces)
{
    // Names match exactly.
    tdesk::set_fonts(doc, {"Arial Black", "Arial", "Times"});
    Doc d;
    d.text = "ab";
    d.chars = {{1, chpx(0, 0)}, {0, chpx(2, 0)}};
    font_answers = {CF_ITALIC};
    // Arial must resolve to 1, not to Arial Black at 0. The CF_ITALIC answer keeps font 1 and adds
    // the slant flag 0x40.
    EXPECT_EQ(shown(build(d)), "<S 1 20 0>a<S 1 20 40>b");
    EXPECT_EQ(font_asked, std::vector<string>{"Arial Italic"});

    // The italic face chosen is used, and asked for once.
    font_asked.clear();
    font_answers = {2};
    d.chars = {{1, chpx(2, 0)}, {0, chpx(2, 0)}};
    EXPECT_EQ(shown(build(d)), "<S 2 20 0>a<S 2 20 0>b");
    EXPECT_EQ(font_asked, std::vector<string>{"Arial Italic"});

    // A document of one font slants it without asking.
    tdesk::set_fonts(doc, {"Arial"});
    font_asked.clear();
    d.chars = {{1, chpx(0, 0, 24)}, {0, chpx(2, 0, 24, true)}};
    // 0x41 is underline 0x01 together with slant 0x40.
    EXPECT_EQ(shown(build(d)), "<S 0 24 0>a<S 0 24 41>b");
    EXPECT_TRUE(font_asked.empty());

    // A missing font asked for and cancelled ends the import as cancelled.
    font_asked.clear();
    d.fonts = {"Gill"};
    // The stream is not compared: the import stops at the first run's font question.
    shown(build(d));
    EXPECT_EQ(r, TD_CANCEL);
    EXPECT_EQ(font_asked, std::vector<string>{"Gill"});
}

TEST_F(Word, DamagedFiles)
{
    Doc d;
    d.text =
        "Some text\x0A"
        "more";
    d.fonts = {"Arial", "Times"};
    d.chars = {{5, chpx(0, 0)}, {0, chpx(0, 1)}};
    d.paras = {{0, papx(1)}};
    const string good = build(d);
    // Overwrites bytes in place, so the length and other offsets stay valid; the lambda below
    // rebuilds the file from a changed copy.
    auto changed = [&](size_t at, const string& v) {
        string s = good;
        put(s, at, v);
        return s;
    };
    auto with = [&](auto change) {
        Doc e = d;
        change(e);
        return build(e);
    };
    // The file ends with one character page and then one paragraph page, each 512 bytes.
    const size_t chp_page = good.size() - 1024, pap_page = good.size() - 512;
    // The text has 14 characters from 326, so it ends at 340: a start of 600 or a count of 20
    // cannot fit. A run count of 0x70 would need 4 * 113 + 112 = 564 bytes, more than the 511
    // before the count byte. In the last case offset 0xFF puts the record at byte 510, and its
    // count of 5 runs past the page.
    const struct {
        const char* name;
        string file, note;
    } cases[] = {
        {"shorter than its header", good.substr(0, 300),
         "Invalid File Format: This is not a valid Word for Windows file."},
        {"cut short: the stated length is larger", good.substr(0, good.size() - 100), kBad},
        {"text past the end", changed(28, le32(0x7FFFFFF0)), kBad},
        {"text start after its end", changed(24, le32(600)), kBad},
        {"more characters than text", changed(52, le32(20)), kBad},
        {"font table past the end", changed(178, le32(0xFFFFFF00)), kBad},
        {"font name without its end", changed(182, le16(7)), kBad},
        {"font number without a name", with([](Doc& e) {
             e.chars = {{0, chpx(0, 2)}};
         }),
         kBad},
        {"font number 3000", with([](Doc& e) {
             e.chars = {{0, chpx(0, 3000)}};
         }),
         kBad},
        {"property page past the end", changed(318, le16(900)), kBad},
        {"no runs on a page", changed(chp_page + 511, string(1, '\0')), kBad},
        {"too many runs for a page", changed(chp_page + 511, string(1, '\x70')), kBad},
        {"boundaries descending", changed(chp_page + 4, le32(511)), kBad},
        {"boundary past the text", changed(pap_page + 4, le32(9999)), kBad},
        {"negative count", with([](Doc& e) {
             e.chars = {{0, chpx(0, 0, 0, false, 0, 0x80)}};
         }),
         kBad},
        {"negative paragraph count", with([](Doc& e) {
             e.paras = {{0, string(1, '\x90') + string(9, '\0')}};
         }),
         kBad},
        {"record leaving its page",
         changed(chp_page + 4 * 3 + 1, "\xFF").substr(0, chp_page + 510) + "\x05" + good.substr(chp_page + 511), kBad},
    };
    expect_refused(good, cases);
}

}  // namespace
