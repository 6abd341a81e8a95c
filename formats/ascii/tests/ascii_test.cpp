// Plain text in and out: the import walk by settings and bytes, the initial ruler and style, and
// the export's line breaking, codes and code pages.

#include "../../text/tests/textdesk.h"
#include "../../../modules/colour/tests/module_stubs.h"
#include "asciitext.h"
#include "zqeditor.h"

#include <iconv.h>

#include <algorithm>

namespace {

using std::string;

string s(const char* p, size_t n) { return string(p, n); }

class Ascii : public tdesk::TextDesk {};

TEST_F(Ascii, ImportWalk)
{
    const string para(1, char(CC_PARA)), heol(1, char(CC_HEOL)), pipe(1, char(CC_PIPE));
    const struct {
        const char* name;
        uint32_t flags;
        uint8_t type;
        string in, out;
    } cases[] = {
        {"empty line ends a paragraph", AS_DEFAULT, 0, "one\n\ntwo", "one " + para + "two"},
        {"without blank removal", AS_DEFAULT & ~AS_DELEND, 0, "one\n\ntwo", "one " + para + "two"},
        {"blanks before a line end", AS_DEFAULT, 0, "one  \ntwo", "one two"},
        {"blanks kept", 0, 0, "one  \ntwo", "one   two"},
        {"hyphen joins", AS_DEFAULT, 0, "pro-\ngram", "program"},
        {"soft hyphen joins", AS_DEFAULT, 0, "pro\xAD\ngram", "program"},
        {"hyphen kept", AS_DEFAULT & ~AS_DELHYPH, 0, "pro-\ngram", "pro- gram"},
        {"line feed as hard line end", AS_LFHEOL, 0, "a\nb", "a" + heol + "b"},
        {"CR LF", AS_DEFAULT, 0, "a\r\nb\r\n", "a b "},
        {"CR alone ends a line", AS_LFHEOL, 0, "a\rb\r", "a" + heol + "b" + heol},
        {"CR lines under the default settings", AS_DEFAULT, 0, "one\r\rtwo  \rpro-\rgram", "one " + para + "two program"},
        {"the clipboard's text drops a CR", AS_LFHEOL | AS_VERBATIM, 0, "a\rb\r\nc", "ab" + heol + "c"},
        {"blanks at a line start", AS_DELSTART, 0, "  a\n  b", "a b"},
        {"form feed pipes", AS_FFPIPE, 0, "a\fb", "a" + pipe + "b"},
        {"form feed dropped", 0, 0, "a\fb", "ab"},
        {"tabs", 0, 0, "a\tb\n\tc \td", "a \tb \tc \td"},
        {"hyphenation converted", AS_SOFTHYPH, 0, "a-b", "a\xAD" "b"},
        {"control bytes dropped", 0, 0, s("a\x01\x1a\0b", 5), "ab"},
        {"code page 437", 0, TT_437, "caf\x82 \xB3 \xF7", "caf\xE9 | ~"},
        {"code page 850", 0, TT_850, "\x9D\xE1", "\xD8\xDF"},
        {"Atari", 0, TT_ATARI, "\x9E\xB0\xDD", "\xDF\xE3\xA7"},
        {"UTF-8", 0, AS_UTF8, "caf\xC3\xA9 \xE2\x82\xAC \xE2\x98\x83 \xC3", "caf\xE9 \x80    "},
        {"ANSI unchanged", 0, 0, "\xE9\x80", "\xE9\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileBytes in{reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()};
        EXPECT_EQ(read_with([&](TextSink& out) {
                      ascii_walk(in, c.flags, c.type, out, nullptr);
                      return 0;
                  }),
                  c.out);
    }
}

// Lines as a failure shows them: a run of more than 16 'x' as its length.
string short_lines(const string& t)
{
    string o;
    for (size_t at = 0; at < t.size();) {
        const size_t run = std::min(t.find_first_not_of('x', at), t.size()) - at;
        if (run > 16) {
            o += "x{" + std::to_string(run) + "}";
            at += run;
        } else {
            o += t[at++];
        }
    }
    return o;
}

// Every road that reads a plain-text file into text, File > Import's reader and the full-window
// editor's Load Text (which reads its file in pieces), ends a line at LF, at CR LF and at a CR
// alone, in every encoding; a CR LF split between two pieces is one line end.
TEST_F(Ascii, EveryFileReaderEndsLinesAtCrLfAndCrAlone)
{
    const string lines(65535, 'x');  // the editor's first piece of 64 KiB ends in the CR
    const struct {
        const char* name;
        string file, lines;  // the lines as LF ends them
    } cases[] = {
        {"LF", "one\ntwo\n", "one\ntwo\n"},
        {"CR LF", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"CR alone, as old Macintosh text is written", "one\rtwo\r", "one\ntwo\n"},
        {"mixed, with empty lines", "a\rb\nc\r\nd\r\r\ne\n\rf", "a\nb\nc\nd\n\ne\n\nf"},
        {"CR LF across the editor's pieces", lines + "\r\ny\r", lines + "\ny\n"},
        {"UTF-16 little-endian", s("\xFF\xFE" "a\0\r\0b\0\r\0\n\0c\0", 14), "a\nb\nc"},
        {"UTF-16 big-endian", s("\xFE\xFF\0a\0\r\0b", 8), "a\nb"},
        {"UTF-8 behind its mark", "\xEF\xBB\xBF" "a\rb\r\nc", "a\nb\nc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = write("LINES.TXT", c.file);
        // File > Import: the driver's reader over the file's bytes, a line feed as a line end.
        string bytes;
        ASSERT_EQ(td_read_file(file.string().c_str(), &bytes), 0);
        const FileBytes in{tx::u8(bytes), bytes.size()};
        string imported = read_with([&](TextSink& out) {
            ascii_walk(in, AS_LFHEOL, TT_ANSI, out, nullptr);
            return 0;
        });
        std::replace(imported.begin(), imported.end(), char(CC_HEOL), '\n');
        EXPECT_EQ(short_lines(imported), short_lines(c.lines)) << "File > Import";
        // Load Text: the editor's units, a line end as 10.
        _VtxBlock b{};
        ASSERT_EQ(ImportAscii(&b, file.string().c_str()), 1);
        string loaded;
        if (const auto* u = static_cast<const uint16_t*>(BlockLock(&b))) {
            for (int32_t i = 0; i < b.VtxSize / 2; ++i)
                loaded.push_back(char(u[i]));
            BlockUnlock(&b);
        }
        BlockDelete(&b);
        EXPECT_EQ(short_lines(loaded), short_lines(c.lines)) << "Load Text";
    }
}

// iconv's text in `to`, after the byte-order mark `mark` (iconv writes its own for "UTF-16").
string by_iconv(const char* to, const string& mark, const string& utf8)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1)) << to;
    string in = utf8, out(4 * utf8.size() + 8, '\0');
    char* pin = in.data();
    char* pout = out.data();
    size_t nin = in.size(), nout = out.size();
    EXPECT_NE(iconv(cd, &pin, &nin, &pout, &nout), size_t(-1)) << to;
    iconv_close(cd);
    out.resize(out.size() - nout);
    return mark + out;
}

// A byte-order mark chooses UTF-8 or UTF-16 whatever format was chosen; the mark is no text.
TEST_F(Ascii, AByteOrderMarkChoosesTheEncoding)
{
    const string text = "Caf\xC3\xA9 \xE2\x82\xAC" "5\r\nnext \xE2\x80\x94 \xF0\x9F\x98\x80!";
    const string ansi = "Caf\xE9 \x80" "5 next \x97  !";
    const struct {
        const char* name;
        string file;
    } cases[] = {
        {"UTF-16 as iconv writes it", by_iconv("UTF-16", "", text)},
        {"UTF-16 little-endian", by_iconv("UTF-16LE", "\xFF\xFE", text)},
        {"UTF-16 big-endian", by_iconv("UTF-16BE", "\xFE\xFF", text)},
        {"UTF-8", by_iconv("UTF-8", "\xEF\xBB\xBF", text)},
    };
    ASSERT_TRUE(cases[0].file.rfind("\xFF\xFE", 0) == 0 || cases[0].file.rfind("\xFE\xFF", 0) == 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t chosen : {uint8_t(TT_ANSI), uint8_t(TT_437), AS_UTF8}) {
            const FileBytes in{reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()};
            EXPECT_EQ(read_with([&](TextSink& out) {
                          ascii_walk(in, AS_DEFAULT, chosen, out, nullptr);
                          return 0;
                      }),
                      ansi);
        }
    }
    // Half a character at the end of UTF-16 is dropped; without a mark the bytes are the format's.
    const string odd = string("\xFF\xFE" "a\0b", 5);
    for (const auto& [file, want] : {std::pair{odd, string("a")}, std::pair{string("x\xFF"), string("x\xFF")}}) {
        const FileBytes in{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
        EXPECT_EQ(read_with([&](TextSink& out) {
                      ascii_walk(in, AS_DEFAULT, TT_ANSI, out, nullptr);
                      return 0;
                  }),
                  want);
    }
}

TEST_F(Ascii, TopRulerAndStyle)
{
    // One font: no question, font 0.
    int32_t r = -9;
    string got = read_with([](TextSink& out) { return insert_top(out); }, &r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(got.size(), 42u + 6u);
    tx::Ruler plain;
    plain.flags = 0xFE;
    plain.len[0] = 0;
    EXPECT_EQ(got.substr(0, 42), plain.bytes());
    EXPECT_EQ(got[42], char(CC_STYLE));
    EXPECT_TRUE(font_asked.empty());

    // Several fonts: "Choose Font" for "A", asked again after OK without a choice; Cancel cancels.
    tdesk::set_fonts(doc, {"Arial", "Courier", "Times"});
    answer_fonts();
    font_answers = {CF_NONE, 2};
    read_with([](TextSink& out) { return insert_top(out); }, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(font_asked, (std::vector<string>{"A", "A"}));
    font_answers = {};
    read_with([](TextSink& out) { return insert_top(out); }, &r);
    EXPECT_EQ(r, TD_CANCEL);
}

// Writes stream through the export with the settings; how often the long-line question came.
string exported(const string& stream, uint32_t flags, uint8_t cpl, uint8_t type = 0, bool go_on = true,
                int* asked = nullptr, int32_t* result = nullptr)
{
    int n = 0;
    string file;
    const int32_t r = ascii_write(tx::u8(stream), 0, uint32_t(stream.size()), flags, cpl, type,
                                  [&] { ++n; return go_on; }, &file, nullptr);
    if (asked)
        *asked = n;
    if (result)
        *result = r;
    return file;
}

TEST_F(Ascii, Export)
{
    const string para(1, char(CC_PARA)), pipe(1, char(CC_PIPE)), hyph(1, char(CC_HYPH));
    const struct {
        const char* name;
        uint32_t flags;
        uint8_t cpl, type;
        string in, out;
    } cases[] = {
        {"a blank ends a full line", 0, 10, 0, "abcdefghij klm", "abcdefghij\r\nklm"},
        {"break at the last blank", 0, 10, 0, "abc defghijklm", "abc\r\ndefghijklm"},
        {"break at a hyphenation point", AS_XHYPH, 10, 0, "abc defg" + hyph + "hijkl", "abc defg-\r\nhijkl"},
        {"hyphenation not allowed", 0, 10, 0, "abc defg" + hyph + "hijkl", "abc\r\ndefghijkl"},
        // A break at a hyphenation point leaves two characters before the hyphen and three behind it.
        {"no single letter behind a hyphen", AS_XHYPH, 8, 0, "abc boat" + hyph + "s, x", "abc\r\nboats, x"},
        {"nor a final one", AS_XHYPH, 6, 0, "ab K\xF6l" + hyph + "n", "ab\r\nK\xF6ln"},
        {"nor one in front", AS_XHYPH, 6, 0, "ab x" + hyph + "ylophone", "ab\r\nxylophone"},
        {"no limit", 0, 0, 0, string(300, 'x'), string(300, 'x')},
        {"paragraph", 0, 255, 0, "a" + para + "b", "a\r\nb"},
        {"paragraph as blank line", AS_XPARA, 255, 0, "a" + para + "b", "a\r\n\r\nb"},
        {"pipe as form feed", AS_XPIPE, 255, 0, "a" + pipe + "b", "a\fb"},
        {"pipe dropped", 0, 255, 0, "a" + pipe + "b", "ab"},
        {"line ends and spaces", 0, 255, 0, "a\x17" "b\x0D" "c\x05" "d", "a\r\nb c d"},
        {"a tab takes the blank's place", 0, 255, 0, "a \tb", "a\tb"},
        {"codes skipped", 0, 255, 0, tx::ruler() + tx::style(0) + "x" + tx::field(CC_PGNUM, "12"), "x12"},
        {"code page 437", 0, 255, TT_437, "\xE9\x80\x84\x93", "\x82 \"\""},
        {"UTF-8", 0, 255, AS_UTF8, "\xE9\x80", "\xC3\xA9\xE2\x82\xAC"},
        // The hyphen key's character is the hyphen it shows.
        {"a typed hyphen", 0, 255, 0, "well\xADknown", "well-known"},
        {"a typed hyphen in UTF-8", 0, 255, AS_UTF8, "well\xADknown", "well-known"},
        {"a typed hyphen in code page 437", 0, 255, TT_437, "well\xADknown", "well-known"},
        {"a typed hyphen on the clipboard", AS_VERBATIM, 0, 0, "e\xADmail, pages 2\xAD" "3 \tx", "e-mail, pages 2-3 \tx"},
        // Hyphenation's point behind a hyphen or dash breaks there without a second hyphen.
        {"a break behind a typed hyphen", AS_XHYPH, 10, 0, "abc well\xAD" + tx::code(CC_IHYPH) + "known",
         "abc well-\r\nknown"},
        {"a break behind a dash", AS_XHYPH, 10, 0, "abc 1990\x96" + tx::code(CC_IHYPH) + "1999", "abc 1990\x96\r\n1999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exported(c.in, c.flags, c.cpl, c.type), c.out);
    }
}

TEST_F(Ascii, AWordLongerThanTheLineWarnsOnce)
{
    const string word(20, 'w');
    int asked = 0;
    int32_t r = 0;
    EXPECT_EQ(exported(word + " " + word, 0, 10, 0, true, &asked, &r), word + "\r\n" + word);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r, 0);
    exported(word, 0, 10, 0, false, &asked, &r);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r, AS_ESTOPPED);
}

}  // namespace
