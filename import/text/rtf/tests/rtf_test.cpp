// The RTF reader: streams byte for byte, formatting as styles and rulers, the font table and
// stylesheet, settings, code pages, bad heads and hostile files. Files are written here.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "../../../../formats/text/tests/textdesk.h"
#include "../../../../modules/colour/tests/module_stubs.h"
#include "rtfread.h"
#include "rtfwrite.h"
#include "runtime/seam.h"

namespace {

using std::string;

class Rtf : public tdesk::TextDesk {
protected:
    // The file read with the settings; its stream, the result in r.
    string import(const string& file, uint32_t flags = RTF_DEFAULT)
    {
        flags_ = flags;
        const FileBytes in{tx::u8(file), file.size()};
        return read_with([&](TextSink& out) {
            const int32_t h = rtf_head(in);
            return h != 0 ? h : rtf_import(in, &flags_, out, nullptr, nullptr);
        }, &r);
    }
    // The same as readable tokens: \par, \pipe, \line, \tab and the like for codes, [R just lmg rmg
    // limg | tabs] for rulers in twips, [S font halfpoints effects] for styles, {rem ...} for remarks.
    string shown(const string& file, uint32_t flags = RTF_DEFAULT)
    {
        flags_ = flags;
        const FileBytes in{tx::u8(file), file.size()};
        TextSink out;
        EXPECT_EQ(out.create(), 0);
        r = rtf_head(in);
        if (r == 0)
            r = rtf_import(in, &flags_, out, nullptr, nullptr);
        EXPECT_EQ(out.finish(), 0);
        EXPECT_EQ(txt_tcheck(out.handle()), 0);
        return decode(out.handle());
    }
    static string decode(int32_t htxt) { return tdesk::decode(htxt); }
    uint32_t flags_ = RTF_DEFAULT;
    int32_t r = 0;
};

constexpr const char* kHead = "{\\rtf1\\ansi ";

TEST_F(Rtf, HelloByteForByte)
{
    tx::Ruler plain;
    plain.flags = 0xFE;
    plain.len[0] = 0;
    EXPECT_EQ(import("{\\rtf1\\ansi Hello}"), plain.bytes() + tx::style(0) + "Hello");
    EXPECT_EQ(r, 0);
}

TEST_F(Rtf, Text)
{
    const string base = "[R 0 0 0 0][S 0 24 0]";
    const struct {
        const char* name;
        string body;
        uint32_t flags;
        string out;
    } cases[] = {
        {"escape in ansi", "caf\\'e9", RTF_DEFAULT, "caf\xE9"},
        {"escape followed by blanks", "\\'e9  x", RTF_DEFAULT, "\xE9  x"},
        {"page pipes under 14", "a\\page b", RTF_DEFAULT, "a\\pipe b"},
        {"page ends a paragraph with bit 3 clear", "a\\page b", RTF_DEFAULT & ~RTF_PAGEPIPE, "a\\par b"},
        {"column pipes", "a\\column b", RTF_DEFAULT, "a\\pipe b"},
        {"column deleted", "a\\column b", RTF_DEFAULT | RTF_COLDEL, "ab"},
        {"special words", "\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\endash\\emdash", RTF_DEFAULT,
         "\x95\x91\x92\x93\x94\x96\x97"},
        {"control symbols", "a\\-b\\~c\\_d\\\\\\{\\}", RTF_DEFAULT, "a\\hyph b\\hs c\\ihyph d\\{}"},
        {"fields of the page", "\\chdate\\chtime\\chpgn\\line x", RTF_DEFAULT, "\\date \\time \\pgn \\line x"},
        {"tab", "a\\tab b", RTF_DEFAULT, "a \\tab b"},
        {"tabs at a line's start, behind a blank, behind a tab", "\\tab a \\tab\\tab b\\line\\tab c", RTF_DEFAULT,
         "\\tab a \\tab \\tab b\\line \\tab c"},
        {"line break in the file is no text", "a\r\nb\\\nc", RTF_DEFAULT, "ab\\par c"},
        {"a blank after a closed group stays", "{\\b bold} text", RTF_DEFAULT,
         "bold[S 0 24 0] text"},
        {"byte 26 dropped", string("a\x1a" "b"), RTF_DEFAULT, "ab"},
        {"skipped groups", "a{\\*\\generator Writer 1.0;}{\\info{\\title T}}{\\field{\\*\\fldinst x}}b",
         RTF_DEFAULT, "ab"},
        {"unicode characters", "\\u233\\'e9\\u8364?", RTF_DEFAULT, "\xE9\x80"},
        {"semicolon in text", "a;b", RTF_DEFAULT, "a;b"},
        {"ANSI's soft hyphen, raw, escaped or in Unicode, is a hyphenation point", "a\xAD" "b\\'adc\\u173?d",
         RTF_DEFAULT, "a\\hyph b\\hyph c\\hyph d"},
        {"a blank before a group stays", "a {\\i b}", RTF_DEFAULT, "a [S 0 24 40]b"},
        // Paragraph properties given inside a paragraph, as pandoc gives a list's tab stop behind
        // the bullet or the spacing in front of \par, are the whole paragraph's: one paragraph,
        // with one ruler at its start.
        {"a list item: a tab stop behind the bullet", "\\pard\\li360\\fi-360 \\bullet\\tx360\\tab first\\par\\pard second\\par",
         RTF_DEFAULT, "[R 0 360 0 0 | 360][S 0 24 0]\x95 \\tab first\\par [R 0 0 0 0]second\\par "},
        {"a paragraph that took its ruler from the one before", "\\pard\\li360 a\\par b\\tx720\\tab c\\par",
         RTF_DEFAULT, "[R 0 360 0 360][S 0 24 0]a\\par [R 0 360 0 360 | 720]b \\tab c\\par "},
        {"a remark behind the paragraph's ruler", "\\pard a{\\v hidden}\\qc b\\par c", RTF_DEFAULT & ~RTF_HIDDEN,
         "[R 1 0 0 0][S 0 24 0]a{rem hidden}b\\par c"},
        {"spacing in front of \\par makes no empty paragraph", "a\\par\\qc\\par b\\sa180\\par", RTF_DEFAULT,
         "a\\par [R 1 0 0 0]\\par [R 1 0 0 0]b\\par "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        string got = shown(kHead + c.body + "}", c.flags);
        EXPECT_EQ(r, 0);
        // The first style and ruler: the text's formatting before the group's.
        if (got.compare(0, base.size(), base) == 0)
            got = got.substr(base.size());
        EXPECT_EQ(got, c.out);
    }
}

TEST_F(Rtf, CharacterSets)
{
    EXPECT_EQ(import("{\\rtf1\\pc \\'82\\'e1}").substr(48), "\xE9\xDF");
    EXPECT_EQ(import("{\\rtf1\\pca \\'9d}").substr(48), "\xD8");
    EXPECT_EQ(import("{\\rtf1\\mac \\'8e}").substr(48), "\xE9");
    EXPECT_EQ(import("{\\rtf1\\mac \x8e}").substr(48), "\xE9");  // raw text is in the file's set too
    EXPECT_EQ(import("{\\rtf1 \\'e9}").substr(48), "\xE9");  // no character-set word: ansi
    EXPECT_EQ(import("{\\rtf1\\ansi\\ansicpg1252 \\'e9}").substr(48), "\xE9");
    for (const char* w : {"\\cpg1251", "\\ansicpg1251", "\\cpg932"}) {
        SCOPED_TRACE(w);
        notes.clear();
        import(string(kHead) + "a" + w + " b}");
        EXPECT_EQ(r, TD_FAILED);
        EXPECT_EQ(notes, std::vector<string>{"Unsupported Code Page: This RTF document uses a unsupported code page."});
    }
}

TEST_F(Rtf, BadHeads)
{
    const struct {
        const char* file;
        const char* note;
    } cases[] = {
        {"Hello", "Invalid File Format: This is not a valid RTF document."},
        {"", "Invalid File Format: This is not a valid RTF document."},
        {"{\\foo1 x}", "Invalid File Format: This is not a valid RTF document."},
        {"{\\rtf2\\ansi x}", "Invalid File Version: This RTF document has a wrong version number."},
        {"{\\rtf x}", "Invalid File Version: This RTF document has a wrong version number."},
        {"{Hello}", "Invalid File Format: An error occurred during import. The RTF document may be corrupt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        notes.clear();
        EXPECT_EQ(import(c.file), "");
        EXPECT_EQ(r, TD_FAILED);
        EXPECT_EQ(notes, std::vector<string>{c.note});
    }
}

TEST_F(Rtf, FormattingAsStylesAndRulers)
{
    tdesk::set_fonts(doc, {"Arial", "Courier", "Times"});
    answer_fonts();
    const string fonts = "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern{\\*\\panose 0}Courier;}\\f2\\froman Times;}";
    const struct {
        const char* name;
        string body;
        string out;
    } cases[] = {
        {"sizes and fonts", "\\f1\\fs20 a\\f2\\fs48 b", "[R 0 0 0 0][S 1 20 0]a[S 2 48 0]b"},
        {"effects", "\\ul u\\ulnone\\super s\\nosupersub\\sub d\\nosupersub\\shad h\\shad0\\strike k",
         "[R 0 0 0 0][S 0 24 1]u[S 0 24 8]s[S 0 24 10]d[S 0 24 4]h[S 0 24 0]k"},
        {"alignment", "\\qc a\\par\\qr b\\par\\qj c", "[R 1 0 0 0][S 0 24 0]a\\par [R 3 0 0 0]b\\par [R 2 0 0 0]c"},
        {"indents", "\\fi-360\\li720\\ri360 a\\par\\pard b", "[R 0 720 360 360][S 0 24 0]a\\par [R 0 0 0 0]b"},
        {"tabs", "\\tx720\\tx2880 a\\tab b", "[R 0 0 0 0 | 720 2880][S 0 24 0]a \\tab b"},
        {"plain", "\\fs30 a\\plain b", "[R 0 0 0 0][S 0 30 0]a[S 0 24 0]b"},
        {"undefined font number", "\\f999 a", "[R 0 0 0 0][S 0 24 0]a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown("{\\rtf1\\ansi" + fonts + c.body + "}"), c.out);
        EXPECT_EQ(r, 0);
    }
    // Bold in a document with "Arial Bold" missing asked for it by name.
    font_answers = {0};
    EXPECT_EQ(shown("{\\rtf1\\ansi" + fonts + "\\b a}"), "[R 0 0 0 0][S 0 24 0]a");
    EXPECT_EQ(font_asked, std::vector<string>{"Arial Bold"});
}

// A group inside the document starts from the formatting of the group around it, which comes
// back at its close; only the document's own group starts in the default font at 12 points.
TEST_F(Rtf, GroupsStartFromTheGroupAroundThem)
{
    tdesk::set_fonts(doc, {"Arial", "Arial Bold", "Arial Italic", "Times", "Times Bold"});
    answer_fonts();  // every face is there by name: a question would cancel
    const string fonts = "{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}";
    const uint32_t drop_hidden = (RTF_DEFAULT & ~RTF_HIDDEN) | 2;
    const struct {
        const char* name;
        string file;  // behind {\rtf1\ansi
        uint32_t flags;
        string out;
    } cases[] = {
        {"size, font and bold go into a group", fonts + "\\f1\\fs48\\b {Heading}\\par}", RTF_DEFAULT,
         "[R 0 0 0 0][S 4 48 0]Heading\\par "},
        {"two groups deep", fonts + "\\fs40\\i {{x}}}", RTF_DEFAULT, "[R 0 0 0 0][S 2 40 0]x"},
        {"the close brings the formatting back", fonts + "\\fs40 a{\\f1\\fs20\\b\\ul b}c}", RTF_DEFAULT,
         "[R 0 0 0 0][S 0 40 0]a[S 4 20 1]b[S 0 40 0]c"},
        {"underline and superscript go in", fonts + "\\ul\\super {a}\\nosupersub\\ulnone b}", RTF_DEFAULT,
         "[R 0 0 0 0][S 0 24 9]a[S 0 24 0]b"},
        {"\\plain in a group resets that group only", fonts + "\\fs40\\b {\\plain a}b}", RTF_DEFAULT,
         "[R 0 0 0 0][S 0 24 0]a[S 1 40 0]b"},
        {"paragraph formatting goes in and comes back", fonts + "\\qc\\li720 {a\\par\\qr b\\par}c}", RTF_DEFAULT,
         "[R 1 720 0 720][S 0 24 0]a\\par [R 3 720 0 720]b\\par [R 1 720 0 720]c"},
        {"hidden text stays hidden in its groups", fonts + "a{\\v b{c}}d}", drop_hidden, "[R 0 0 0 0][S 0 24 0]ad"},
        {"the default font in and out of groups", "\\deff1" + fonts + "a{b}\\f0 c}", RTF_DEFAULT,
         "[R 0 0 0 0][S 3 24 0]ab[S 0 24 0]c"},
        {"a Unicode character's stand-ins as counted around the group", fonts + "\\uc2 {\\u233 xyz}}", RTF_DEFAULT,
         "[R 0 0 0 0][S 0 24 0]\xE9z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown("{\\rtf1\\ansi" + c.file, c.flags), c.out);
        EXPECT_EQ(r, 0);
    }
    EXPECT_TRUE(font_asked.empty());
}

TEST_F(Rtf, Stylesheet)
{
    tdesk::set_fonts(doc, {"Arial", "Courier", "Times"});
    const string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}{\\f2 Times;}}"
                        "{\\stylesheet{\\s0\\f2\\fs20 Normal;}{\\s1\\sbasedon0\\f1\\fs40\\qc\\li720 Heading;}"
                        "{\\*\\cs10\\additive\\b Strong;}{\\s2\\sbasedon1\\snext0\\i Sub;}}";
    // Style 0 is written at once; a derived style's own font and size win over its base's.
    answer_fonts();
    font_answers = {CF_ITALIC};
    EXPECT_EQ(shown(head + "Body\\par\\s1 Title\\par\\s2 Sub\\par\\s7 undefined}"),
              "[R 0 0 0 0][S 2 20 0]Body\\par [R 0 720 0 720][S 1 40 0]Title\\par "
              "[S 1 40 40]Sub\\par [R 0 0 0 0][S 0 24 0]undefined");
    EXPECT_EQ(font_asked, std::vector<string>{"Courier Italic"});
    EXPECT_EQ(r, 0);
}

TEST_F(Rtf, Fonts)
{
    const string file = "{\\rtf1\\ansi{\\fonttbl{\\f0 Garamond;}}\\b\\i Hello}";
    // One font in the document: never a question, italic the normal face slanted.
    EXPECT_EQ(shown(file), "[R 0 0 0 0][S 0 24 40]Hello");
    EXPECT_TRUE(font_asked.empty());

    tdesk::set_fonts(doc, {"Arial", "Courier", "Times"});
    answer_fonts();
    font_answers = {2, 2, CF_ITALIC};
    EXPECT_EQ(shown(file), "[R 0 0 0 0][S 2 24 40]Hello");
    EXPECT_EQ(font_asked, (std::vector<string>{"Garamond", "Garamond Bold", "Garamond Italic"}));
    // OK without a choice cancels the import.
    font_asked.clear();
    font_answers = {CF_NONE};
    shown(file);
    EXPECT_EQ(r, TD_CANCEL);
    EXPECT_EQ(font_asked, std::vector<string>{"Garamond"});
}

TEST_F(Rtf, AFontWithoutANameIsTheDefaultFace)
{
    // Entries of no name (many writers make them) take the document's first font without a
    // question, in each face asked for; a named one is still asked for.
    tdesk::set_fonts(doc, {"Arial", "Arial Bold", "Times"});
    answer_fonts();
    font_answers = {2};
    EXPECT_EQ(shown("{\\rtf1\\ansi{\\fonttbl{\\f0;}{\\f1\\froman ;}{\\f2 Garamond;}}\\f0 a\\f1\\b b\\f2\\b0 c}"),
              "[R 0 0 0 0][S 0 24 0]a[S 1 24 0]b[S 2 24 0]c");  // bold: the font "Arial Bold"
    EXPECT_EQ(r, 0);
    EXPECT_EQ(font_asked, std::vector<string>{"Garamond"});
}

TEST_F(Rtf, HiddenText)
{
    const string file = "{\\rtf1\\ansi a{\\v secret}b}";
    EXPECT_EQ(shown(file, RTF_DEFAULT & ~RTF_HIDDEN), "[R 0 0 0 0][S 0 24 0]a{rem secret}b");
    EXPECT_EQ(shown(file, (RTF_DEFAULT & ~RTF_HIDDEN) | 1), "[R 0 0 0 0][S 0 24 0]a[S 0 24 0]secret[S 0 24 0]b");
    EXPECT_EQ(shown(file, (RTF_DEFAULT & ~RTF_HIDDEN) | 2), "[R 0 0 0 0][S 0 24 0]ab");
}

// A file as current word processors write it: code page, generator, Unicode with fallbacks, tables.
string current_file()
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
           "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
           "{\\*\\generator Writer 10.0.19041}\\viewkind4\\uc1 \r\n"
           "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Caf\\u233\\'e9 cr\\u232?me\\par\r\n"
           "\\trowd\\trgaph108\\cellx1000\\cellx2000 \\pard\\intbl one\\cell two\\cell\\row\r\n"
           "\\pard last\\par\r\n}\r\n";
}

TEST_F(Rtf, CurrentWordProcessors)
{
    EXPECT_EQ(shown(current_file()),
              "[R 0 0 0 0][S 0 22 0]Caf\xE9 cr\xE8me\\par [R 0 0 0 0]one \\tab two \\tab \\par last\\par ");
    EXPECT_EQ(r, 0);
}

TEST_F(Rtf, HostileFiles)
{
    const struct {
        const char* name;
        string file;
        int32_t result;
        bool alert;
    } cases[] = {
        {"long text", kHead + string(5000, 'a') + "}", 0, false},
        {"long word", kHead + string("\\") + string(5000, 'b') + " x}", 0, false},
        {"deep groups", kHead + string(100000, '{') + "x" + string(100000, '}') + "}", TD_FAILED, true},
        {"self-based style", "{\\rtf1\\ansi{\\stylesheet{\\s3\\sbasedon3 Loop;}}\\s3 x}", TD_FAILED, true},
        {"style number too large", kHead + string("\\s2000000000 x}"), 0, false},
        {"font number too large in the table", "{\\rtf1\\ansi{\\fonttbl{\\f999 X;}} x}", TD_FAILED, true},
        {"unclosed", kHead + string("{\\b x"), 0, false},
        {"many bytes 26", kHead + string(200000, '\x1a') + "x}", 0, false},
    };
    import(std::string(kHead) + "warm}");  // the style every case uses, made once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        const int before = tx::live_blocks();
        import(c.file);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(notes.size(), c.alert ? 1u : 0u);
        EXPECT_EQ(tx::live_blocks(), before);
    }
    // Every prefix of a file: an alert or a partial import, never a broken stream.
    const string hello = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}\\b\\'e9 Hello\\par}";
    for (size_t n = 0; n <= hello.size(); ++n) {
        SCOPED_TRACE(n);
        import(hello.substr(0, n));
        EXPECT_TRUE(r == 0 || r == TD_FAILED) << r;
    }
}

// The writer: the text of a frame as RTF, read back by the reader.
class RtfExport : public Rtf {
protected:
    string exported(const string& stream, std::vector<int32_t> styles = {})
    {
        if (styles.empty())
            styles = {make_style(0, 24)};
        const int32_t t = tx::make_text(stream, styles);
        return written(t, [](int32_t h, const uint8_t* p, uint32_t a, uint32_t b, string* f) {
            return rtf_write(h, p, a, b, f, nullptr);
        });
    }
};

constexpr const char* kOut = "{\\rtf1\\ansi \\deff0\\deflang1024{\\fonttbl{\\f0\\fnil Arial;}}";

TEST_F(RtfExport, ElementsAndEscapes)
{
    const struct {
        const char* name;
        string stream;
        string out;  // behind the header
    } cases[] = {
        {"empty range", "", "}"},
        {"reserved characters", "a{b}\\", " a\\{b\\}\\\\}"},
        {"characters above 127", "caf\xE9", " caf\\'E9}"},
        {"special codes", tx::code(CC_HYPH) + tx::code(CC_HSPACE) + tx::code(CC_TAB) + tx::code(CC_PIPE) +
                              tx::code(CC_HEOL) + tx::code(CC_IHYPH) + "x",
         "\\-\\~\\tab\\column\\line\\_x}"},
        // Control symbols end by themselves: a blank behind them would be text.
        {"hyphenation points inside words", "typ" + tx::code(CC_HYPH) + "ing Har" + tx::code(CC_HSPACE) + "bour ex" +
                                                tx::code(CC_HYPHEOL) + "port",
         " typ\\-ing Har\\~bour ex\\-port}"},
        {"a typed hyphen is a hyphen", "well\xADknown", " well-known}"},
        // Hyphenation's point behind a hyphen or dash: the non-breaking hyphen would be a second one.
        {"no mark for the point behind a hyphen or dash", "e\xAD" + tx::code(CC_IHYPH) + "mail a-" +
                                                              tx::code(CC_IHYPH) + "b 5\x96" + tx::code(CC_IHYPH) + "6",
         " e-mail a-b 5\\'966}"},
        {"no blank in front of a tab", "Prices: " + tx::code(CC_TAB) + "5", " Prices:\\tab 5}"},
        {"fields without their shown value", tx::field(CC_PGNUM, "12") + tx::field(CC_DATE, "1.1.") + "x",
         "\\chpgn\\chdate x}"},
        {"paragraph", "a" + tx::code(CC_PARA) + "b", " a\r\n\\par b}"},
        {"soft line end as the blank it replaced", "a" + tx::code(CC_SEOL) + "b", " a b}"},
        {"remark skipped", "a" + tx::code(CC_REMARK) + '\0' + tx::be16(3) + "abc" + "b", " a{\\v }b}"},
        {"alignments", [] {
             string s;
             for (uint16_t j = 0; j < 5; ++j) {
                 tx::Ruler r;
                 r.just = j;
                 s += r.bytes();
             }
             return s;
         }(), "\\ql\\qc\\qj\\qr}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exported(c.stream), kOut + c.out);
    }
}

TEST_F(RtfExport, StyleGroups)
{
    tdesk::set_fonts(doc, {"Arial", "Courier"});
    const int32_t plain = make_style(0, 24), fancy = make_style(1, 20, 0x40 | 0x1 | 0x2 | 0x4 | 0x8 | 0x10);
    const string out = exported(tx::style(0) + "a" + tx::style(1) + "b", {plain, fancy});
    EXPECT_EQ(out.substr(out.find("}}") + 2),
              "{\\fs24 a}{\\fs20\\f1\\i\\ul\\outl\\shad\\up5\\dn5 b}}");
    // Faces: the family in the font table, bold and italic in the group.
    tdesk::set_fonts(doc, {"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"});
    const string faces = exported(tx::style(0) + "a" + tx::style(1) + "b" + tx::style(2) + "c" + tx::style(3) + "d",
                                  {make_style(1, 24), make_style(2, 24), make_style(3, 24), make_style(2, 24, 0x40)});
    EXPECT_EQ(faces.substr(faces.find("{\\fonttbl")),
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Arial;}{\\f3\\fnil Arial;}}"
              "{\\fs24\\f1\\b a}{\\fs24\\f2\\i b}{\\fs24\\f3\\b\\i c}{\\fs24\\f2\\i d}}");
    // A style code naming no style is an error, not a silent end.
    const int32_t t = tx::make_text("a", {plain});
    uint8_t* p = nullptr;
    uint32_t size = 0, off = 0;
    ASSERT_EQ(x_txtinfo(t, &p, &size, &off, 0), 0);
    const string bad = "x" + tx::style(7);
    string file;
    EXPECT_LT(rtf_write(t, tx::u8(bad), 0, uint32_t(bad.size()), &file, nullptr), 0);
    emm_eread(t);
}

TEST_F(RtfExport, LongLinesBreakBeforeABlank)
{
    string words;
    while (words.size() < 200)
        words += "word ";
    const string out = exported(words);
    size_t at = out.find("\r\n");
    ASSERT_NE(at, string::npos);
    EXPECT_EQ(out[at + 2], ' ');
    EXPECT_GT(at, 80u);
    EXPECT_LT(at, 100u);
    // Read back, the breaks leave the text as it was.
    EXPECT_NE(shown(out).find(words), string::npos);
}

TEST_F(RtfExport, ReadBackKeepsCharactersAndAlignments)
{
    tdesk::set_fonts(doc, {"Arial", "Courier"});
    answer_fonts();
    string s;
    const char* texts[4] = {"Left {x}", "Centred \xE9\xFC", "Justified", "Right\\"};
    for (uint16_t j = 0; j < 4; ++j) {
        tx::Ruler r;
        r.just = j;
        s += r.bytes() + tx::style(j % 2) + texts[j] + tx::code(CC_TAB) + "t" + tx::code(CC_PARA);
    }
    const string back = shown(exported(s, {make_style(0, 24), make_style(1, 30)}));
    EXPECT_EQ(r, 0);
    for (const char* piece : {"[R 0 0 0 0][S 0 24 0]Left {x} \\tab t\\par ", "[R 1 0 0 0][S 1 30 0]Centred \xE9\xFC \\tab t",
                              "[R 2 0 0 0][S 0 24 0]Justified", "[R 3 0 0 0][S 1 30 0]Right\\"})
        EXPECT_NE(back.find(piece), string::npos) << piece << " in " << back;
}

// pandoc run on a file of bytes in dir: what it writes, or nothing when it is not installed.
string pandoc(const std::filesystem::path& dir, const string& args, const string& bytes)
{
    if (std::system("pandoc --version > /dev/null 2>&1") != 0)
        return "";
    const auto in = dir / "pandoc.in", out = dir / "pandoc.out";
    std::ofstream(in, std::ios::binary) << bytes;
    const string cmd = "LC_ALL=C.UTF-8 pandoc " + args + " \"" + in.string() + "\" -o \"" + out.string() + "\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return tdesk::file_bytes(out);
}

// RTF that pandoc writes gives every character that is not ASCII as a Unicode escape with an
// ASCII stand-in: each comes in as its Windows character, the stand-in left out.
TEST_F(Rtf, PandocsUnicodeEscapesComeInExactly)
{
    const string text = "caf\xC3\xA9 na\xC3\xAFve Zo\xC3\xAB M\xC3\xBCller \xE2\x82\xAC" "5 \xE2\x80\x9Cquoted\xE2\x80\x9D "
                        "\xE2\x80\x98single\xE2\x80\x99 \xE2\x80\x94 dash \xC4\x8C" "esk\xC3\xBD";
    const string rtf = pandoc(folder, "-f markdown -t rtf -s", text + "\n");
    if (rtf.empty())
        GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
    ASSERT_NE(rtf.find("\\u233?"), string::npos) << rtf;
    const string got = shown(rtf);
    EXPECT_EQ(r, 0);
    // The one character Windows ANSI lacks (C with caron) comes in as its stand-in.
    EXPECT_NE(got.find("caf\xE9 na\xEFve Zo\xEB M\xFCller \x80" "5 \x93quoted\x94 \x91single\x92 \x97 dash ?esk\xFD"),
              string::npos)
        << got;
    EXPECT_EQ(got.substr(0, 2), "[R") << "no empty paragraph in front";
}

// Headings as word processors write them, their runs in groups of their own: pandoc's (an
// emphasised word in a group inside the heading's) and LibreOffice's (every run in a group inside
// a paragraph whose heading style and direct size, font and bold stand outside it) keep their
// size, font and bold.
TEST_F(Rtf, WordProcessorHeadingsKeepSizeFontAndBold)
{
    answer_fonts();  // every face is there by name: a question would cancel
    const string md = "# Autumn *fair*\n\nThe fair opens on **Saturday**.\n\n## Prices `now`\n";
    const string rtf = pandoc(folder, "-f markdown -t rtf -s", md);
    if (rtf.empty())
        GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
    tdesk::set_fonts(doc, {"Helvetica", "Helvetica Bold", "Helvetica Italic", "Helvetica Bold Italic", "Courier",
                           "Courier Bold"});
    string got = shown(rtf);
    EXPECT_EQ(r, 0);
    for (const char* piece : {"[S 1 36 0]Autumn [S 3 36 0]fair[S 1 36 0]\\par ", "[S 0 24 0]The fair opens on [S 1 24 0]Saturday[S 0 24 0].\\par ",
                              "[S 1 32 0]Prices [S 5 32 0]now[S 1 32 0]\\par "})
        EXPECT_NE(got.find(piece), string::npos) << piece << " in " << got;

    // The LibreOffice file: headings in Liberation Sans, the default font Liberation Serif.
    tdesk::set_fonts(doc, {"Liberation Serif", "Liberation Serif Bold", "Liberation Sans", "Liberation Sans Bold"});
    got = shown(tdesk::file_bytes(std::string(VX_TEST_DATA_DIR) + "/fair_libreoffice.rtf"));
    EXPECT_EQ(r, 0);
    for (const char* piece : {"[S 3 48 0]Autumn fair\\par ", "[S 0 24 0]The fair opens on [S 1 24 0]Saturday[S 0 24 0] in the caf\xE9.\\par ",
                              "[S 3 36 0]Prices\\par ", "[S 0 24 0]Adults pay five euros.\\par "})
        EXPECT_NE(got.find(piece), string::npos) << piece << " in " << got;
    EXPECT_EQ(font_asked, std::vector<string>{});
}

// What the writer writes, read by pandoc: hyphenation points and hard spaces inside words leave
// them whole, a typed hyphen is a hyphen, bold and italic faces and the slant are emphasis.
TEST_F(RtfExport, PandocReadsWhatWeWrite)
{
    tdesk::set_fonts(doc, {"Arial", "Arial Bold", "Arial Italic"});
    const int32_t plain = make_style(0, 24), bold = make_style(1, 24), italic = make_style(2, 24),
                  slant = make_style(0, 24, 0x40);
    const string stream = tx::style(0) + "The " + tx::style(1) + "autumn fair" + tx::style(0) + " opens on " +
                          tx::style(2) + "Saturday" + tx::style(0) + " in the well\xADknown typ" + tx::code(CC_HYPH) +
                          "ing room, 10" + tx::code(CC_HSPACE) + "km from the har" + tx::code(CC_HYPHEOL) + "bour, " +
                          tx::style(3) + "slanted" + tx::style(0) + "." + tx::code(CC_PARA) + "Prices: " +
                          tx::code(CC_TAB) + "5 EUR" + tx::code(CC_PARA) + "Write an e\xAD" + tx::code(CC_IHYPH) +
                          "mail on pages 2\xAD" + tx::code(CC_IHYPH) + "3 to the caf\xE9." + tx::code(CC_PARA);
    const string rtf = exported(stream, {plain, bold, italic, slant});
    const string md = pandoc(folder, "-f rtf -t markdown --wrap=none", rtf);
    if (md.empty())
        GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
    // Hyphenation points are soft hyphens there, shown only where a line breaks.
    EXPECT_NE(md.find("The **autumn fair** opens on *Saturday* in the well-known typ\xC2\xAD" "ing room, 10\xC2\xA0km "
                      "from the har\xC2\xAD" "bour, *slanted*."),
              string::npos)
        << md;
    EXPECT_NE(md.find("Prices: 5 EUR"), string::npos) << md;
    // Hyphenated compounds keep their one hyphen.
    EXPECT_NE(md.find("Write an e-mail on pages 2-3 to the caf\xC3\xA9."), string::npos) << md;
}

// The same file read by unrtf: hyphens, hyphenated compounds and accents as they were typed.
TEST_F(RtfExport, UnrtfReadsWhatWeWrite)
{
    if (std::system("unrtf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
    const string stream = tx::style(0) + "Write an e\xAD" + tx::code(CC_IHYPH) + "mail on pages 2\xAD" +
                          tx::code(CC_IHYPH) + "3 to the caf\xE9 in the well\xADknown typ" + tx::code(CC_HYPH) +
                          "ing room." + tx::code(CC_PARA);
    const auto in = folder / "unrtf.rtf", out = folder / "unrtf.txt";
    std::ofstream(in, std::ios::binary) << exported(stream);
    const string cmd = "unrtf --text \"" + in.string() + "\" > \"" + out.string() + "\" 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // unrtf writes Latin-1 text.
    const string text = tdesk::file_bytes(out);
    EXPECT_NE(text.find("Write an e-mail on pages 2-3 to the caf\xE9 in the well-known typing room."), string::npos)
        << text;
}

// A failing write keeps the file that was there.
TEST_F(RtfExport, WriteFailureKeepsThePreviousFile)
{
    const auto file = write("OLD.RTF", "the previous export");
    vxk_seam::set_write_fault([] { return true; });
    const int32_t r = td_write_file(file.string().c_str(), exported("new text"));
    vxk_seam::set_write_fault(nullptr);
    EXPECT_LT(r, 0);
    EXPECT_EQ(tdesk::file_bytes(file), "the previous export");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".$$$"));
}

}  // namespace
