// The Ami Pro reader: the text and its inline codes, tags as styles and rulers, typefaces asked
// for, case conversion, refused files and input longer than the reader's buffers.

#include "../../../../modules/colour/tests/module_stubs.h"
#include "../../../../formats/text/tests/streamview.h"
#include "amifix.h"
#include "amiread.h"

namespace {

using std::string;
using namespace amifix;

class AmiPro : public tdesk::ReaderDesk {
protected:
    AmiPro() : ReaderDesk(ami_head, ami_import, {"Arial", "Times", "Courier"}) {}
};

const string kStart = "<R 0><S 0 24 0>";

TEST_F(AmiPro, TextAndInlineCodes)
{
    const struct {
        const char* name;
        string text, out;
    } cases[] = {
        {"doubled marks", "a<<b>>c@@d", kStart + "a<b>c@d"},
        {"a letter after doubled marks starts afresh", "@@x<<y", kStart + "@x<y"},
        {"a single '>' ends the text", "a>b more", kStart + "a"},
        {"CR LF is one paragraph end, tabs stay", "a\r\nb\tc\nd", kStart + "a|b\\tcd"},
        {"bold on changes nothing", "<+!>x<-!>y", kStart + "xy"},
        {"capitals", "<+(>ab\xE9\x9C\xFF<-(>c", kStart + "<S 0 24 0>AB\xC9\x8C\x9F<S 0 24 0>c"},
        {"small letters", "<+,>AB\xC9\x8A<-,>C", kStart + "<S 0 24 0>ab\xE9\x9A<S 0 24 0>C"},
        {"initial capitals", "a <+->big dOG", kStart + "a <S 0 24 0>Big Dog"},
        {"a ruler only for :R exactly", "a<:R>b<:Rx>c", kStart + "a<R 0>bc"},
        {"date and page number", "<:D><:P>", kStart + "#dt#pg"},
        {"characters by code", "</!><\\i><[><]>", kStart + "a\xE9[]"},
        {"characters by code that would be control codes are dropped", "a</\xD5><\\\x95>b", kStart + "ab"},
        {"effects", "<+\">i<-\"><+&>s<-&><+'>b<+ >u<+%>l<:O+>m<:O->n",
         kStart + "<S 0 24 40>i<S 0 24 0><S 0 24 8>s<S 0 24 0><S 0 24 10>b<S 0 24 0>u<S 0 24 1>l<S 0 24 "
                  "1>m<S 0 24 1>n"},
        {"alignment codes", "<+B>c<+A>r<-C>f<+@>l", kStart + "<R 1>c<R 3>r<R 2>f<R 0>l"},
        {"unknown codes", "<?>a<+*>b<>c", kStart + "abc"},
        {"nested codes", "<+<:R>>x", kStart + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(file({}, c.text)), c.out);
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(font_asked.empty());
    }
    const string open_code = file({}, "a<+\"");
    EXPECT_EQ(shown(open_code.substr(0, open_code.size() - 12)), kStart + "a<S 0 24 40>") << "the end inside a code";
}

TEST_F(AmiPro, TagsAsStylesAndRulers)
{
    const std::vector<Tag> tags = {{"Body", "Times", 200, 0, 0, 1},
                                   {"Head", "Courier", 360, 0x0000FF, 0x004 | 0x080, 4},
                                   {"Right", "Courier", 240, 0, 0x200, 2},
                                   {"Odd", "Times", 240, 0, 0, 3}};
    // The state starts with the first tag's typeface; a switch to an unknown tag writes the style
    // in force again.
    EXPECT_EQ(shown(file(tags, "@Body@a@Head@b@Nope@c@Right@d@Odd@e")),
              "<R 0><S 1 24 0><S 1 20 0>a<R 1><S 2 36 1>b<S 2 36 1>c<R 3><S 2 24 10>d<R 0><S 1 24 0>e");
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(font_asked.empty());

    // Colours and underline positions come with the style.
    const string f = file(tags, "@Head@x");
    const FileBytes in{tx::u8(f), f.size()};
    TextSink out;
    ASSERT_EQ(out.create(), 0);
    ASSERT_EQ(ami_import(in, out), 0);
    ASSERT_EQ(out.finish(), 0);
    const tx::LinkTable lt = tx::links_of(out.handle());
    const STYD head = vxt::read_rec<STY>(lt.h.back()).sd;
    EXPECT_EQ(head.trdef.red, 255);
    EXPECT_EQ(head.urdef.red, 255);
    EXPECT_EQ(head.uoff, -30000);
}

TEST_F(AmiPro, Typefaces)
{
    const std::vector<Tag> same = {{"One", "Gill"}, {"Two", "Gill"}, {"Three", "Times"}};
    // Two tags with one missing typeface ask once; cancelling leaves their style codes out.
    EXPECT_EQ(shown(file(same, "a@Two@b@Three@c@One@d")), "<R 0>ab<S 1 24 0>cd");
    EXPECT_EQ(font_asked, std::vector<string>{"Gill"});
    font_asked.clear();
    font_answers = {2};
    EXPECT_EQ(shown(file(same, "a@Two@b")), "<R 0><S 2 24 0>a<S 2 24 0>b");
    EXPECT_EQ(font_asked, std::vector<string>{"Gill"});

    // Without tags Arial is looked up at every style code, and asked for while missing.
    tdesk::set_fonts(doc, {"Times", "Courier"});
    font_asked.clear();
    font_answers = {1, 0};
    EXPECT_EQ(shown(file({}, "a<+\">b")), "<R 0><S 1 24 0>a<S 0 24 40>b");
    EXPECT_EQ(font_asked, (std::vector<string>{"Arial", "Arial"}));
}

TEST_F(AmiPro, RefusedFiles)
{
    const struct {
        const char* name;
        string file, note;
    } cases[] = {
        {"first byte", "Hello [ver]", "Invalid File Format: This is not a valid Lotus Ami Pro document."},
        {"empty", "", "Invalid File Format: This is not a valid Lotus Ami Pro document."},
        {"version 3", "[ver]\r\n\t3\r\n[edoc]\r\nx>",
         "Invalid File Version: This document has a wrong version number."},
        {"encrypted", "[ver]\r\n\t4\r\n[encrypt]\r\n[edoc]\r\nx>",
         "Document is Encrypted: This document is encrypted and cannot be read."},
        {"end inside a tag", "[tag]\r\n\tBody\r\n[fnt]\r\n\tTimes\r\n\t240", "Error: Unknown code in document."},
        {"end inside the format of a tag", tag({"Body"}).substr(0, tag({"Body"}).size() - 12),
         "Error: Unknown code in document."},
    };
    expect_refused(file({}, "warm"), cases);
}

TEST_F(AmiPro, InputLongerThanTheBuffers)
{
    // Names are cut: a tag name at 13, a typeface at 32 characters.
    const string name(40, 'N'), face(50, 'F');
    font_answers = {1};
    EXPECT_EQ(shown(file({{name, face}}, "@" + name.substr(0, 13) + "@x")), "<R 0><S 1 24 0><S 1 24 0>x");
    EXPECT_EQ(font_asked, std::vector<string>{face.substr(0, 32)});
    // Long lines before the text, long switches and codes, and huge numbers do no harm.
    Tag huge{"Huge", "Times", 2000000000, 0xFFFFFFFF, -1, 255};
    const string before = "[" + string(1000, 'x') + "\r\n" + string(500, '9') + "\r\n";
    EXPECT_EQ(shown(before + file({huge}, "@" + string(300, 'q') + "@a<" + string(500, '+') + ">b")).substr(0, 5),
              "<R 0>");
    EXPECT_EQ(r, 0);
}

}  // namespace
