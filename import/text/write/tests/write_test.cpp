// Windows Write documents: files written here to the format's page layout and read, the writer's
// pages checked byte for byte, export read back, and damaged files refused.

#include "../../../../formats/text/tests/textdesk.h"
#include "../../../../modules/colour/tests/module_stubs.h"
#include "writefile.h"
#include "writefix.h"

namespace {

using std::string;

using wrifix::at16;
using wrifix::at32;
using wrifix::le16;
using wrifix::le32;
using wrifix::WriFile;

class Write : public tdesk::TextDesk {
protected:
    // The file read; the stream as readable tokens, the result in r.
    string shown(const string& file)
    {
        const FileBytes in{tx::u8(file), file.size()};
        TextSink out;
        EXPECT_EQ(out.create(), 0);
        r = wri_head(in);
        if (r == 0)
            r = wri_import(in, out, nullptr);
        EXPECT_EQ(out.finish(), 0);
        EXPECT_EQ(txt_tcheck(out.handle()), 0);
        return tdesk::decode(out.handle());
    }
    string exported(const string& stream, const std::vector<int32_t>& styles)
    {
        const int32_t t = tx::make_text(stream, styles);
        return written(t, [](int32_t h, const uint8_t* p, uint32_t a, uint32_t b, string* f) {
            return wri_write(h, p, a, b, f, nullptr);
        });
    }
    int32_t r = 0;
};

TEST_F(Write, ReadsRunsAsStylesAndRulers)
{
    tdesk::set_fonts(doc, {"Arial", "Courier"});
    const WriFile w = wrifix::sample();
    answer_fonts();
    font_answers = {CF_ITALIC};
    EXPECT_EQ(shown(w.bytes()),
              "[S 0 24 0][R 1 1440 360 960 | 720][S 1 40 1]Title\\par [R 2 2880 0 2880][S 0 24 40]body \\tab x\\par "
              "[R 0 0 0 0][S 0 24 10]\\tab sub");
    EXPECT_EQ(r, 0);
}

TEST_F(Write, Heads)
{
    WriFile w;
    w.text = "x";
    const struct {
        const char* name;
        string file;
        int16_t answer;
        int32_t result;
        const char* note;
    } cases[] = {
        {"not Write", "hello", 1, TD_FAILED, "Invalid File Format: This is not a valid Write document."},
        {"a Word document", [&] { string f = w.bytes(); f[96] = f[97] = 0; return f; }(), 1, TD_CANCEL,
         "Invalid File Format: This is a Word document. Use the Word import driver."},
        {"objects, Abort", [&] { string f = w.bytes(); f[0] = char(0x32); return f; }(), 2, TD_CANCEL,
         "Unsupported Object(s): This document contains OLE objects or images which is not yet supported.\n"
         "Do you which to continue or abort the import action?"},
        {"objects, Continue", [&] { string f = w.bytes(); f[0] = char(0x32); return f; }(), 1, 0,
         "Unsupported Object(s): This document contains OLE objects or images which is not yet supported.\n"
         "Do you which to continue or abort the import action?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        answer = c.answer;
        shown(c.file);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(notes, std::vector<string>{c.note});
    }
    answer = 1;
}

TEST_F(Write, DamagedFilesAreRefused)
{
    WriFile w;
    w.text = "abc";
    w.fonts = {"Arial"};
    w.chars = {{3, "\0\0\x18", 3}};
    const string good = w.bytes();
    // good: header, text page 1, character page 2, paragraph page 3, font page 4.
    const auto with = [&](size_t at, const string& bytes) { string f = good; f.replace(at, bytes.size(), bytes); return f; };
    const struct {
        const char* name;
        string file;
    } cases[] = {
        {"pnMac past the file", with(96, le16(9))},
        {"pnMac 0xFFFF", with(96, le16(0xFFFF))},
        {"fcMac past the character pages", with(14, le16(0xFFFF))},
        {"fcMac 0xFFFFFFFF", with(14, le32(0xFFFFFFFF))},
        {"fcMac inside the header", with(14, le32(1))},
        {"pnPara before the character pages", with(18, le16(1))},
        {"pnFntb past pnMac", with(20, le16(0xFFFF))},
        {"21 FODs", with(2 * 128 + 127, string(1, char(21)))},
        {"cfod 0xFF", with(2 * 128 + 127, string(1, char(0xFF)))},
        {"bfprop past the page", with(2 * 128 + 8, le16(200))},
        {"cch past the page", with(2 * 128 + 123, string(1, char(0xFF)))},
        {"font entry past the page", with(4 * 128 + 2, le16(0x200))},
        {"font name without its end", with(4 * 128 + 2, le16(2))},
        {"too many font entries", with(4 * 128, le16(0xFFFF))},
        {"cut inside the pages", good.substr(0, 3 * 128 + 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        const int before = tx::live_blocks();
        shown(c.file);
        EXPECT_EQ(r, TD_FAILED);
        EXPECT_EQ(notes, std::vector<string>{"Import Error: An error occurred during import. Write document may be corrupt."});
        EXPECT_EQ(tx::live_blocks(), before);
    }
    notes.clear();
    EXPECT_EQ(shown(good), "[R 0 0 0 0][S 0 24 0]abc");
    EXPECT_TRUE(notes.empty());
}

TEST_F(Write, WriterPages)
{
    const int32_t plain = make_style(0, 24);
    // An empty range: header, one character, one paragraph and one font-table page.
    string f = exported("", {plain});
    ASSERT_EQ(f.size(), 4 * WRI_PAGE);
    EXPECT_EQ(at16(f, 0), WRI_PLAIN);
    EXPECT_EQ(at16(f, 4), 0xAB00u);
    EXPECT_EQ(at32(f, 14), 128u);
    EXPECT_EQ(at16(f, 18), 2u);   // pnPara
    EXPECT_EQ(at16(f, 20), 3u);   // pnFntb
    EXPECT_EQ(at16(f, 28), 3u);   // pnFfntb
    EXPECT_EQ(at16(f, 96), 4u);   // pnMac
    // The alignment presets of the paragraph page.
    EXPECT_EQ(f.substr(2 * 128 + 115, 12), string("\2\0\0\2\0\1\2\0\3\2\0\2", 12));

    // 128 characters fill page 1: the character pages begin at page 2.
    f = exported(tx::style(0) + string(128, 'x'), {plain});
    EXPECT_EQ(at32(f, 14), 256u);
    EXPECT_EQ(at32(f, 256), 128u);  // the first character page's fcFirst
    EXPECT_EQ(at16(f, 18), 3u);

    // Runs differing only in size: the first one's property has 3 bytes.
    f = exported(tx::style(0) + "ab" + tx::style(1) + "cd", {plain, make_style(0, 40)});
    const size_t cp = 2 * WRI_PAGE;
    EXPECT_EQ(uint8_t(f[cp + 127]), 2);  // two FODs
    EXPECT_EQ(at32(f, cp + 4), 130u);
    const size_t prop = cp + 4 + at16(f, cp + 8);
    EXPECT_EQ(f.substr(prop, 4), string("\3\1\0\x18", 4));

    // Frame break as form feed, soft line break and hard space as blanks, paragraphs as CR LF.
    f = exported(tx::style(0) + "a" + tx::code(CC_PIPE) + "b" + tx::code(CC_SEOL) + "c" + tx::code(CC_HSPACE) +
                     tx::code(CC_PARA) + "\t",
                 {plain});
    EXPECT_EQ(f.substr(128, 9), "a\fb c \r\n\t");
}

TEST_F(Write, ExportReadBack)
{
    const string longname(35, 'L');
    tdesk::set_fonts(doc, {"Arial", (longname + "1").c_str(), (longname + "2").c_str(), (longname + "3").c_str()});
    const std::vector<int32_t> styles = {make_style(0, 24), make_style(1, 30, 0x40), make_style(2, 20, 0x1),
                                         make_style(3, 24, 0x8), make_style(1, 16, 0x10)};
    string s;
    for (uint16_t j = 0; j < 4; ++j) {
        tx::Ruler r;
        r.just = j;
        s += r.bytes() + tx::style(j) + "Run " + std::to_string(j) + " \xE9" + tx::code(CC_TAB) + "t" + tx::code(CC_PARA);
    }
    s += tx::style(4) + "again";
    const string f = exported(s, styles);
    // Four fonts, the second used twice: two font-table pages, each counting its own entries.
    const size_t ft = at16(f, 28) * WRI_PAGE;
    EXPECT_EQ(at16(f, 96) * WRI_PAGE, f.size());
    EXPECT_EQ(f.size() - ft, 2 * WRI_PAGE);
    EXPECT_EQ(at16(f, ft) + at16(f, ft + WRI_PAGE), 4u);

    answer_fonts();
    font_answers = {CF_ITALIC};  // no "Arial ... Italic": the face slanted
    EXPECT_EQ(shown(f),
              "[R 0 0 0 0][S 0 24 0]Run 0 \xE9 \\tab t\\par [R 1 0 0 0][S 1 30 40]Run 1 \xE9 \\tab t\\par "
              "[R 2 0 0 0][S 2 20 1]Run 2 \xE9 \\tab t\\par [R 3 0 0 0][S 3 24 8]Run 3 \xE9 \\tab t\\par "
              "[S 1 16 10]again");
    EXPECT_EQ(r, 0);
}

// Text with bold and italic faces, a tab and a typed hyphen, written and read back: the same
// text and styles; the file names the family once and carries bold and italic in the runs, with no
// blank in front of the tab.
TEST_F(Write, FacesTabsAndHyphensComeBackUnchanged)
{
    tdesk::set_fonts(doc, {"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"});
    answer_fonts();
    const std::vector<int32_t> styles = {make_style(0, 24), make_style(1, 24), make_style(2, 24), make_style(3, 24)};
    tx::Ruler ru;
    ru.flags = 0xFE;
    const string body = tx::style(0) + "Prices: " + tx::code(CC_TAB) + "5 EUR" + tx::code(CC_PARA) + "The " +
                        tx::style(1) + "autumn fair" + tx::style(0) + " opens on " + tx::style(2) + "Saturday" +
                        tx::style(3) + " late" + tx::style(0) + " in the well-known hall";
    const string f = exported(ru.bytes() + body, styles);
    EXPECT_NE(f.find("Prices:\t5 EUR"), string::npos);
    const size_t ft = at16(f, 28) * WRI_PAGE;
    EXPECT_EQ(at16(f, ft), 1u) << "one family";
    EXPECT_EQ(f.substr(ft + 5, 6), string("Arial\0", 6));
    const string typed = tx::style(0) + "Prices: " + tx::code(CC_TAB) + "5 EUR" + tx::code(CC_PARA) + "The " +
                         tx::style(1) + "autumn fair" + tx::style(0) + " opens on " + tx::style(2) + "Saturday" +
                         tx::style(3) + " late" + tx::style(0) + " in the well\xADknown hall";
    EXPECT_EQ(shown(exported(ru.bytes() + typed, styles)), tdesk::decode(tx::make_text(ru.bytes() + body, styles)));
    EXPECT_EQ(r, 0);
}

// Fonts 64 codes apart differ only in the high bits: the run keeps its full properties.
TEST_F(Write, HighFontBitsKept)
{
    std::vector<string> names;
    for (int i = 0; i < 65; ++i)
        names.push_back("Font " + std::to_string(i));
    std::vector<int32_t> styles;
    string s;
    for (uint16_t i = 0; i < 65; ++i) {
        styles.push_back(make_style(i, 24));
        s += tx::style(i) + "x";
    }
    s += tx::style(0) + "y";
    tdesk::set_fonts(doc, names);
    const string back = shown(exported(s, styles));
    EXPECT_EQ(back.substr(back.size() - 23), "[S 64 24 0]x[S 0 24 0]y");
    EXPECT_EQ(r, 0);
}

// The staged driver: a frame's text written and read back into another frame; a file that
// cannot be made is "File Creation Error" and -1.
TEST_F(Write, StagedDriverExportsAndImports)
{
    ASSERT_EQ(xmd_init(), 0);
    const intptr_t drv = load_driver("write.vxt");
    const auto out = folder / "OUT.WRI";
    const int32_t from = text_frame(tx::ruler() + tx::style(0) + "Hello" + tx::code(CC_PARA) + "Write");
    answer_dialogs({{"Export Write for Windows File", choose(out)}});
    EXPECT_EQ(exec(drv, 1), TD_DONE);
    ASSERT_TRUE(std::filesystem::exists(out));

    vxt::edit<FRH>(from, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t to = text_frame(tx::ruler() + tx::style(0));
    answer_dialogs({{"Import Write For Windows File", choose(out)}});
    EXPECT_EQ(exec(drv, 0), TD_DONE);
    EXPECT_NE(frame_text(to).find("Hello\nWrite"), string::npos);
    EXPECT_EQ(frame_name(to), "OUT.WRI");

    notes.clear();
    std::filesystem::create_directory(folder / "X.WRI.$$$");  // where the new file would be made
    answer_dialogs({{"Export Write for Windows File", choose(folder / "X.WRI")}});
    EXPECT_EQ(exec(drv, 1), TD_FAILED);
    EXPECT_EQ(notes, std::vector<string>{"File Creation Error: The file cannot be created. It may be used by another "
                                         "program or there is not enough space on the disk."});
    xmd_exit();
}

}  // namespace
