// The text stream: sizes of every kind of element, stepping in both directions, plain-text runs,
// renumbering of link indices, and the refusal of damaged streams.

#include "textfix.h"

namespace {

using namespace tx;
using std::string;

// One element per row with the answer expected from each size function. Where a code carries
// attached characters, cfskip + asize = fskip: the page number "123" has 2 bytes of code and count
// and 3 digits, 5 in all. A plain character is its own element, so all five sizes are 1.
struct SizeCase {
    const char* name;
    string bytes;
    int32_t cfskip, fskip, asize, isize, ctasc;
    // The byte txt_ichar stores for the element; 0 stands for an element that shows nothing by
    // itself.
    uint8_t display;
};

TEST(TextStream, ElementSizesOfEveryKind)
{
    // Two tab stops, three leader characters and the hyphenation part make this ruler 69 bytes
    // long, against 42 for the bare one, so the size has to be taken from the stream and not from
    // a constant.
    Ruler full;
    full.tabs = {1000, ~2000};
    full.leaders = ".-.";
    full.hpb = true;
    // Six bytes of header, then the two data bytes counted by be16(2), then one attached character
    // counted by '\1'. That gives cfskip 6 + 2 = 8 and fskip 9.
    string sys0 = code(CC_RESVD0) + '\7' + be16(2) + '\1' + '\0' + "dd" + "x";
    // Built like the system sequence but with an 8-byte record: 6 + 8 = 14 bytes of control
    // sequence, and the attached "W" makes 15.
    string dropcap = code(CC_RESVD1) + '\0' + be16(8) + '\1' + '\0' + string(8, '\0') + "W";
    // The reference row differs from the other fields: its three attached characters count in
    // txt_asize but not in txt_ctasc, which gives 0 there and 3 for a page number of three digits.
    const SizeCase cases[] = {
        {"character", "a", 1, 1, 1, 1, 1, 'a'},
        {"page number of three digits", field(CC_PGNUM, "123"), 2, 5, 3, 0, 3, 0},
        {"chapter number", code(CC_CHPNUM) + '\1' + '\2' + '\0' + "12", 4, 6, 2, 0, 2, 0},
        {"hyphenation point", code(CC_HYPH), 1, 1, 0, 0, 0, 0},
        {"hyphenation with end of line", code(CC_HYPHEOL), 1, 1, 0, 1, 1, 0xAD},
        {"hard space", code(CC_HSPACE), 1, 1, 0, 1, 1, ' '},
        {"manual kerning", kern(1, 5, 5), 10, 10, 0, 0, 0, 0},
        {"style", style(0), 6, 6, 0, 0, 0, 0},
        {"tab", code(CC_TAB), 1, 1, 0, 1, 1, ' '},
        {"ruler", ruler(), 42, 42, 0, 0, 0, 0},
        {"ruler with tabs, leaders and hyphenation", full.bytes(), 69, 69, 0, 0, 0, 0},
        {"flow from page", field(CC_PFRREF, "7"), 2, 3, 1, 0, 1, 0},
        {"footnote with a nested style", footnote(style(0) + "abcd", "12"), 15, 17, 2, 0, 2, 0},
        {"index entry", index_entry(style(0) + "entry"), 15, 15, 0, 0, 0, 0},
        {"reference", code(CC_REF) + '\0' + '\2' + '\3' + "xy" + "abc", 6, 9, 3, 0, 0, 0},
        {"reference marker", code(CC_REFMRK) + '\0' + be16(4), 4, 4, 0, 0, 0, 0},
        {"date", field(CC_DATE, "1.1.95"), 2, 8, 6, 0, 6, 0},
        {"variable hard space", code(CC_XFSPC) + '\0' + be32(50000), 6, 6, 0, 1, 1, ' '},
        {"anchored frame", frame(0), 18, 18, 0, 1, 1, ' '},
        {"comment", code(CC_REMARK) + '\0' + be16(4) + "note", 8, 8, 0, 0, 0, 0},
        {"protected block", code(CC_LOCK) + '\1', 2, 2, 0, 0, 0, 0},
        {"temporary text", code(CC_TEMP) + '\0' + be16(3) + "tmp", 7, 7, 0, 0, 0, 0},
        {"system sequence", sys0, 8, 9, 1, 0, 1, 0},
        {"drop cap", dropcap, 14, 15, 1, 0, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* p = u8(c.bytes);
        EXPECT_EQ(txt_cfskip(p), c.cfskip);
        EXPECT_EQ(txt_fskip(p), c.fskip);
        // Ties the table to the bytes: a row whose hand-written fskip disagrees with the length of
        // its own string fails here.
        EXPECT_EQ(txt_fskip(p), int32_t(c.bytes.size()));
        EXPECT_EQ(txt_asize(p), c.asize);
        EXPECT_EQ(txt_isize(p), c.isize);
        EXPECT_EQ(txt_ctasc(p), c.ctasc);
        // Starts at 1, a value no row expects, so a call that leaves the byte untouched fails even
        // where 0 is wanted.
        uint8_t ch = 1;
        txt_ichar(p, &ch);
        EXPECT_EQ(ch, c.display);
        // The last argument is the number of link entries; one is enough because the rows refer to
        // index 0 at most.
        EXPECT_EQ(txt_validate(p, uint32_t(c.bytes.size()), 1), 0);
    }
    // The footnote's count is its 15th byte.
    string fn = footnote(style(0) + "abcd", "12");
    // Four bytes of header and ten of nested text (a 6-byte style and "abcd") come before it, so
    // the count sits at index 14.
    EXPECT_EQ(fn[14], '\2');
}

TEST(TextStream, RawConversionShowsTheAtariHyphen)
{
    uint8_t c = 0;
    // The flag lives in state shared with the rest of the program, so it is put back right after
    // the one call that needs it, before an expectation can fail.
    set_mmpb()->rawconv = 1;
    txt_ichar(u8(code(CC_HYPHEOL)), &c);
    set_mmpb()->rawconv = 0;
    EXPECT_EQ(c, 0xFC);
    txt_ichar(u8(code(CC_HYPHEOL)), &c);
    EXPECT_EQ(c, 0xAD);
}

// Offsets: ruler 0, style 42, 'a' 48, page number 49 (digits 51..53), tab 54, 'b' 55, style 56.
const string kWalk = ruler() + style(0) + "a" + field(CC_PGNUM, "123") + code(CC_TAB) + "b" + style(1);

TEST(TextStream, SteppingByElementByCodeAndByCharacter)
{
    const uint8_t* p = u8(kWalk);
    int32_t end = int32_t(kWalk.size());
    // Every offset below is written out as a number and rests on these element sizes: 42 + 6 + 1 +
    // 5 + 1 + 1 + 6 = 62. If one changes, the test stops here instead of failing line by line.
    ASSERT_EQ(end, 62);
    // The search begins after the element at the index, so starting on the style at 42 finds the
    // one at 56.
    EXPECT_EQ(txt_ctnext(p, 42, end, CC_STYLE), 56) << "never the element at index";
    EXPECT_EQ(txt_ctnext(p, 56, end, CC_STYLE), -1) << "nothing after the last";
    EXPECT_EQ(txt_ctnext(p, 42, 55, CC_STYLE), -1) << "nothing before size";
    // The code -1 matches an element of any kind, plain characters included, which turns the
    // search into a single step.
    EXPECT_EQ(txt_ctnext(p, 48, end, -1), 49);
    EXPECT_EQ(txt_ctnext(p, 49, end, -1), 54) << "the digits go with their code";
    EXPECT_EQ(txt_ctprev(p, 56, 0, CC_STYLE), 42);
    // Backwards the index is an exclusive end: from 62 the style at 56 is found, while from 56
    // itself the result is the one at 42.
    EXPECT_EQ(txt_ctprev(p, end, 0, CC_STYLE), 56);
    EXPECT_EQ(txt_ctprev(p, 42, 42, -1), -1) << "start at index";
    EXPECT_EQ(txt_ctprev(p, 42, 0, CC_TAB), -1);

    // The two backward steps differ at a field: txt_bskip goes over the whole page number, 54 to
    // 49, while txt_cbskip goes back to its last digit at 53.
    EXPECT_EQ(txt_bskip(p, 54, 0), -5);
    EXPECT_EQ(txt_cbskip(p, 54, 0), -1);
    // A result of 0 means there is no room to step back, either at the start of the stream or when
    // the lower bound lies after the index.
    EXPECT_EQ(txt_bskip(p, 0, 0), 0);
    EXPECT_EQ(txt_bskip(p, 42, 48), 0);

    // From 'a' at 48, stepping by element passes the whole page number and lands on the tab, which
    // displays as a space. Stepping by control sequence passes just its code and count at 49 and
    // 50 and lands on the first digit at 51.
    EXPECT_EQ(txt_asnext(p, 48, end), 54) << "by element the digits are no characters";
    EXPECT_EQ(txt_chnext(p, 48, end), 51) << "by control sequence they are";
    EXPECT_EQ(txt_asprev(p, 55, 0), 54);
    EXPECT_EQ(txt_chprev(p, 54, 0), 53);
    // What is left after 'b' is a style, and what precedes 'a' is a ruler and a style; none of
    // them displays a character, so both searches run out.
    EXPECT_EQ(txt_asnext(p, 55, end), -1);
    EXPECT_EQ(txt_asprev(p, 48, 0), -1);
}

// Classes seen here: 0 a plain character, 1 an attached one, 2 the tab, -1 the code of a page
// number and -2 a style. For an attached character the offset of its code comes back too, 49 for
// the digits at 52 and 53.
TEST(TextStream, AnalyzeClassifiesEveryByte)
{
    const uint8_t* p = u8(kWalk);
    struct {
        int32_t index;
        int32_t cls;
        int32_t off;
    } const cases[] = {{48, 0, -1}, {52, 1, 49}, {53, 1, 49}, {55, 0, -1}, {54, 2, -1}, {49, -1, -1}, {42, -2, -1}};
    for (auto c : cases) {
        int32_t off = -1;
        EXPECT_EQ(txt_analyze(p, c.index, 0, &off), c.cls) << c.index;
        EXPECT_EQ(off, c.off) << c.index;
    }
    // Without a place for the offset an attached digit is reported as 0, like a plain character,
    // so a caller that needs the difference has to pass the pointer.
    EXPECT_EQ(txt_analyze(p, 52, 0, nullptr), 0);
}

TEST(TextStream, GetchrSkipsCodesAndRemembersTheStyle)
{
    const uint8_t* p = u8(kWalk);
    uint8_t c = 0;
    int32_t soff = 0;
    // The result is the distance from p to just after the character, skipped codes included: ruler
    // 42 + style 6 + 'a' 1 = 49. The style passed on the way is reported by its offset.
    EXPECT_EQ(txt_getchr(p, &c, &soff), 49);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(soff, 42);
    // Code and count are skipped and the first digit read, 3 bytes in all. No style was passed, so
    // soff goes from 42 to -1 instead of keeping the earlier answer.
    EXPECT_EQ(txt_getchr(p + 49, &c, &soff), 3);
    EXPECT_EQ(c, '1');
    EXPECT_EQ(soff, -1);
    EXPECT_EQ(txt_getchr(p + 54, &c, &soff), 1);
    EXPECT_EQ(c, ' ');
}

TEST(TextStream, DependencyOnStyleAndRuler)
{
    // The flags widen what counts as dependent: bit 1 adds attached characters and bit 2 the hard
    // space, so those codes appear twice with opposite answers. A paragraph end depends on the
    // ruler but not on the style.
    struct {
        string bytes;
        uint32_t flags;
        int32_t sty, rul;
    } const cases[] = {
        {"x", 0, 1, 1},
        {code(CC_TAB), 0, 1, 1},
        {code(CC_PARA), 0, 0, 1},
        {style(0), 0, 0, 0},
        {field(CC_PGNUM, "12"), 0, 0, 0},
        {field(CC_PGNUM, "12"), 1, 1, 1},
        {code(CC_HSPACE), 0, 0, 0},
        {code(CC_HSPACE), 2, 1, 1},
        {frame(0), 0, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(txt_sty_depend(u8(c.bytes), c.flags), c.sty) << int(c.bytes[0]) << " " << c.flags;
        EXPECT_EQ(txt_rul_depend(u8(c.bytes), c.flags), c.rul) << int(c.bytes[0]) << " " << c.flags;
    }
}

// The consumed count covers source bytes, not output. A stop is left unconsumed: two spaces and
// "word" make 6, and the tab stays for the next call. Codes that yield no text do count: style 6 +
// "ab" 2 + ruler 42 = 50.
TEST(TextStream, SeparateStopsSkipsAndConverts)
{
    struct Case {
        const char* name;
        string s;
        uint32_t flags;
        string run;
        int32_t consumed;
    };
    const Case cases[] = {
        {"leading spaces skipped, stop at the tab", "  word" + code(CC_TAB) + "next", SEP_SPACE | SEP_TAB, "word", 6},
        {"leading paragraph end skipped", code(CC_PARA) + "ab" + code(CC_PARA) + "c", SEP_PARA, "ab", 3},
        {"space kept when it is no stop", "a b" + code(CC_TAB), SEP_TAB, "a b", 3},
        {"paragraph end converted", "ab" + code(CC_PARA) + "cd", SEP_CPARA, "ab\r\n\r\ncd", 5},
        {"attached digits read as text", "x" + field(CC_PGNUM, "12") + "y", 0, "x12y", 6},
        {"attached digits skipped with their code", "x" + field(CC_PGNUM, "12") + "y", SEP_BYELEMENT, "xy", 6},
        {"display characters copied", "a" + code(CC_HSPACE) + "b", SEP_DISPLAY, "a b", 3},
        {"display characters dropped", "a" + code(CC_HSPACE) + "b", 0, "ab", 3},
        {"stop wins over conversion", "a" + code(CC_TAB) + "b", SEP_TAB | SEP_CTAB, "a", 1},
        {"styles skipped", style(0) + "ab" + ruler(), 0, "ab", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t len = 0;
        // Called without a buffer, the function just measures, and len is the size needed
        // including the closing null byte. For "ab\r\n\r\ncd" that is 9, although the source has 5
        // bytes.
        txt_separate(u8(c.s), 0, int32_t(c.s.size()), c.flags, nullptr, &len);
        EXPECT_EQ(len, int32_t(c.run.size()) + 1);
        std::vector<char> buf(size_t(len), '?');
        // With a buffer, len changes meaning: it goes in as the buffer's size and comes back as
        // the number of source bytes used, while the result is the run's length without the null
        // byte.
        EXPECT_EQ(txt_separate(u8(c.s), 0, int32_t(c.s.size()), c.flags, buf.data(), &len), int32_t(c.run.size()));
        EXPECT_EQ(string(buf.data()), c.run);
        EXPECT_EQ(len, c.consumed);
    }
}

// The link indices of a stream in order, nested texts included.
std::vector<uint32_t> indices(const string& s)
{
    // Reads the stream by its byte layout and not through txt_sichg, so the renumbering is checked
    // against an independent reader that shares just txt_fskip with the tested code.
    std::vector<uint32_t> out;
    for (size_t at = 0; at < s.size();) {
        uint8_t c = uint8_t(s[at]);
        // Styles and frames both carry the index at bytes 4 and 5, high byte first, so one reader
        // does for both.
        if (c == CC_STYLE || c == CC_FRAME)
            out.push_back(uint32_t(uint8_t(s[at + 5])) | uint32_t(uint8_t(s[at + 4])) << 8);
        // Bytes 2 and 3 give the length of the nested text, which starts at byte 4. Its indices
        // are added before those of the elements that follow, which keeps stream order.
        if (c == CC_INDEX || c == CC_FNOTE) {
            auto in = indices(s.substr(at + 4, uint8_t(s[at + 2]) << 8 | uint8_t(s[at + 3])));
            out.insert(out.end(), in.begin(), in.end());
        }
        // Steps over the nested text together with its element, so the indices collected by the
        // recursion are not met a second time.
        at += size_t(txt_fskip(u8(s) + at));
    }
    return out;
}

TEST(TextStream, SichgRenumbersMainAndNestedTexts)
{
    // A footnote at offset 1000 whose text holds a style code, and an index entry with another.
    string head = style(1) + string(994, 'x');
    // The indices in order are {1, 2, 0, 1}: the style at offset 0, the one in the footnote, the
    // frame, and the one in the index entry.
    const string s = head + footnote(style(2) + "n", "1") + frame(0) + index_entry(style(1) + "e");
    ASSERT_EQ(head.size(), 1000u);
    const int32_t trans[] = {7, 8, 9};
    // What the rows show of each mode: 0 replaces old by nw; 1 adds nw to indices below old; 2 to
    // those up to and including old; 3 to those above it; 4 to those from old upwards; 5 looks
    // each index up in trans, so 1 becomes 8. The last row starts after the first style and leaves
    // it at 1.
    struct {
        int16_t mode;
        int32_t start, old, nw;
        std::vector<uint32_t> expect;
    } const cases[] = {
        {0, 0, 1, 5, {5, 2, 0, 5}},
        {1, 0, 2, 10, {11, 2, 10, 11}},
        {2, 0, 1, 10, {11, 2, 10, 11}},
        {3, 0, 1, 10, {1, 12, 0, 1}},
        {4, 0, 1, -1, {0, 1, 0, 0}},
        {5, 0, 0, 0, {8, 9, 7, 8}},
        {0, 6, 1, 5, {1, 2, 0, 5}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, because the stream is renumbered in place.
        string t = s;
        txt_sichg(reinterpret_cast<uint8_t*>(t.data()), c.start, int32_t(t.size()) - c.start, c.mode, c.old, c.nw, trans);
        EXPECT_EQ(indices(t), c.expect) << "mode " << c.mode << " from " << c.start;
    }
}

TEST(TextStream, DamagedStreamsAreRefused)
{
    Ruler overcounted;
    overcounted.tabs = {10, 20};
    string oc = overcounted.bytes();
    oc[33] = 5;  // five tab stops announced, two held
    // Forty levels around one character, 4 bytes each, 161 bytes in all. Every length in it is
    // right, so depth is the one reason left to refuse it.
    string deep = "x";
    for (int i = 0; i < 40; ++i)
        deep = index_entry(deep);
    struct {
        const char* name;
        string s;
    } const cases[] = {
        {"ruler of size 0", code(CC_RULER) + '\0' + be16(0) + string(40, '\0')},
        {"ruler shorter than its header", code(CC_RULER) + '\0' + be16(10) + string(6, '\0')},
        {"ruler holding fewer tabs than it counts", oc},
        {"cut-off kerning", kern(1, 1, 1).substr(0, 5)},
        {"attached characters past the end", code(CC_PGNUM) + '\5' + "12"},
        {"footnote count past the end", footnote("ab", "12").substr(0, 6) + '\x09' + "12"},
        {"nested text cut off", footnote(code(CC_STYLE) + string(2, '\0'), "")},
        {"style beyond the link table", style(3)},
        {"frame beyond the link table", frame(1)},
        {"control byte among attached characters", field(CC_PGNUM, "\x09")},
        {"drop cap shorter than its record", code(CC_RESVD1) + '\0' + be16(2) + '\0' + '\0' + "ab"},
        {"index entries nested beyond any depth", deep},
    };
    // Validated with a single link entry, so index 0 is the highest allowed; that is what makes
    // style(3) and frame(1) damage.
    for (const auto& c : cases)
        EXPECT_EQ(txt_validate(u8(c.s), uint32_t(c.s.size()), 1), TXT_EBADSTREAM) << c.name;
    // The same bytes pass with two entries and fail with one, because kWalk uses styles 0 and 1:
    // validity depends on the link table as well as on the stream.
    EXPECT_EQ(txt_validate(u8(kWalk), uint32_t(kWalk.size()), 2), 0);
    EXPECT_EQ(txt_validate(u8(kWalk), uint32_t(kWalk.size()), 1), TXT_EBADSTREAM) << "style 1 needs two entries";
}

class TextObject : public vxt::StoreTest {};

TEST_F(TextObject, InfoAndCheckOfTheBlock)
{
    int32_t sty = vxt::make(RK_STY);
    int32_t t = make_text(ruler() + style(0) + "abc", {sty});
    uint32_t size = 0, off = 0;
    EXPECT_EQ(txt_info(t, &size, &off), 0);
    // The stream starts behind the header and the link table, 8 bytes for each linked style: 28 +
    // 8 = 36. The size covers the stream alone, 42 + 6 + 3 = 51.
    EXPECT_EQ(off, 36u);
    EXPECT_EQ(size, 51u);
    EXPECT_EQ(txt_tcheck(t), 0);
    uint8_t* p = nullptr;
    // This variant also hands out a pointer to the stream inside the block, and the access has to
    // be closed with emm_ewrite.
    ASSERT_EQ(x_txtinfo(t, &p, &size, &off, 1), 0);
    EXPECT_EQ(p[0], CC_RULER);
    EXPECT_EQ(emm_ewrite(t), 0);

    // A link count that reaches past the block.
    uint32_t huge = 1000;
    // At 8 bytes a link, 1000 links would need 8000 bytes in a block of 87, so both functions must
    // refuse before using an offset computed from the count.
    ASSERT_EQ(emm_put(t, offsetof(TXT, nsty), 4, &huge), 0);
    EXPECT_EQ(txt_info(t, &size, &off), TXT_EBADSTREAM);
    EXPECT_EQ(txt_tcheck(t), TXT_EBADSTREAM);
    // A block of another kind gives the kind error and not the damage error, so the kind is judged
    // apart from the contents.
    EXPECT_EQ(txt_tcheck(sty), DSM_EKIND);
}

}  // namespace
