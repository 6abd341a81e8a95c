// The kernel's stream into the editor form and back: the conversion table, offsets, hyphenation
// codes, references mapped through a container window, random streams, damaged texts.
#include <random>

#include "editfix.h"
#include "text/tests/textfix.h"

namespace {

using namespace zt;
using tx::be16;
using tx::be32;
using tx::code;

class Convert : public EditorTest {
protected:
    // The editor form of a stream, converted directly.
    static Units to_editor(const std::string& s, uint32_t* off = nullptr)
    {
        Block b;
        EXPECT_EQ(Vtx11To20Convert(&b.b, s.data(), int32_t(s.size()), 1, nullptr, off), 1);
        return b.units();
    }
    // Goes through the container's window, which export needs for turning the container's
    // reference numbers into entries of a text's table.
    std::string to_stream(const Units& u)
    {
        Block src(u), dst;
        EXPECT_EQ(Vtx20To11Convert(0, &dst.b, &src.b, box.hwnd), 1);
        return bytes_of(&dst.b);
    }
    Container box;
};

// A 32-bit value takes two units in the editor form, so code lengths below count four bytes for
// each.
Units L(int32_t v)
{
    Units u;
    put_long(u, v);
    return u;
}

// As an empty back stands for the stream itself, a row whose text should come back as nothing
// cannot be written in this table.
struct Row {
    const char* what;
    std::string stream;
    Units editor;
    std::string back;  // empty: the stream itself
};

TEST_F(Convert, EveryCodeBothWays)
{
    tx::Ruler r;
    r.flags = RUL_TABS;
    r.just = 2;
    r.tabs = {1000, -2000};
    r.leaders = ".";
    r.hpb = true;
    const std::string ruler = r.bytes();
    // The second unit is the length of the whole code in bytes, and it is repeated before the
    // closing 12. It is made up of 48 fixed bytes, 8 for two tabs, 2 for one leader and 16 for the
    // hpb part: 74 bytes, or 37 units.
    Units eruler = {12, 48 + 8 + 2 + 16, 1, uint16_t(RUL_TABS | RUL_HPB), 2};
    for (int32_t v : {100, 0, 0, 0, 0, 0})
        eruler = cat({eruler, L(v)});
    eruler = cat({eruler, {2}, L(0), L(0), L(1000), L(-2000), {'.'}, {0, 0, 0, 0}, L(0), L(0), {74, 12}});
    const std::string dropcap = code(CC_RESVD1) + '\0' + be16(8) + '\1' + '\0' + be32(3) + be32(500) + "W";
    // Lengths differ between codes: the index entry "ab" has 4, counted in bytes of the editor
    // form, while the comment "hi" has 2, counted in units. Literals are split after escapes so
    // that a following digit or letter is not read as part of the escape, and the chapter number
    // gives its size because it contains a zero byte.
    const Row rows[] = {
        {"characters", "Hello", chars("Hello"), ""},
        {"chapter number", code(CC_CHPNUM) + std::string("\2\3\0" "1.2", 6), {6, 2, 3, '1', '.', '2', 3, 6}, ""},
        {"protected block", code(CC_LOCK) + "\1" + code(CC_LOCK) + '\0', {28, 1, 28, 28, 0, 28}, ""},
        {"page number emptied", tx::field(CC_PGNUM, "12"), {1, 0, 1}, code(CC_PGNUM) + '\0'},
        {"date emptied", tx::field(CC_DATE, "1.1.95"), {21, 0, 0, 0, 21}, code(CC_DATE) + '\0'},
        {"kerning", tx::kern(3, -5, 70000), cat({{7, 3}, L(-5), L(70000), {7}}), ""},
        {"ruler", ruler, eruler, ""},
        {"index entry", tx::index_entry("ab"), cat({{17, 1}, L(4), chars("ab"), L(4), {17}}),
         code(CC_INDEX) + '\0' + be16(2) + "ab"},
        {"reference", code(CC_REF) + "\3\2\1" "abX", {18, 3, 2, 1, 'a', 'b', 'X', 3, 18}, ""},
        {"marker with its name", code(CC_REFMRK) + "\2" + be16(9) + "mk", {19, 2, 9, 'm', 'k', 2, 19}, ""},
        {"variable space", code(CC_XFSPC) + '\0' + be32(50000), cat({{24, 0}, L(50000), {24}}), ""},
        {"comment", code(CC_REMARK) + '\0' + be16(2) + "hi", {26, 0, 2, 'h', 'i', 2, 26}, ""},
        {"characters before a drop cap", "ab" + dropcap, cat({chars("ab"), {30, 0, 8, 1, 0}, L(3), L(500), {'W', 10, 30}}), ""},
        {"other reserved codes dropped", "a" + code(CC_RESVD0) + "\5" + be16(2) + '\0' + '\0' + "xy" + "b", chars("ab"), "ab"},
        {"temporary text dropped", "a" + code(CC_TEMP) + '\0' + be16(2) + "xy" + "b", chars("ab"), "ab"},
        {"single-unit codes", "a\x09\x0A\x0B\x0D\x17\x1D\x05", {'a', 9, 10, 11, 13, 23, 29, 5}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Units e = to_editor(row.stream);
        EXPECT_EQ(e, row.editor);
        // The size is wanted in bytes, hence twice the number of units.
        EXPECT_EQ(VtxCheckText(e.data(), int32_t(e.size() * 2)), 1);
        const std::string back = to_stream(e);
        EXPECT_EQ(back, row.back.empty() ? row.stream : row.back);
        // Checked on the stream that came back, since several rows lose text or whole codes on the
        // way and what remains must still be well formed.
        EXPECT_EQ(txt_validate(tx::u8(back), uint32_t(back.size()), 0), 0);
    }
}

TEST_F(Convert, FootnotesAreNumberedPerConversion)
{
    using tx::footnote;
    const std::string s = "A" + footnote(footnote("x", "9") + "y", "7") + "B" + footnote("z", "3");
    // The numbers in the source stream are ignored. A note inside a note starts its own count at 1
    // and takes no number from the outer one, so the note behind B is 2 and not 3.
    const std::string want = "A" + footnote(footnote("x", "1") + "y", "1") + "B" + footnote("z", "2");
    EXPECT_EQ(to_stream(to_editor(s)), want);
}

TEST_F(Convert, HyphenationCodesGoOnlyWhenAsked)
{
    // The literal is broken after each hex escape because letters such as c, d and e are hex
    // digits and would be drawn into it.
    const std::string s = "ab\x03" "c\x04" "d\x1B" "e";
    // The option is global and acts on the way into the editor form: codes 3, 4 and 27 are
    // dropped. It has to be 0 again before the round trips below, which expect them kept.
    ZqOptions.eoDelHyph = 1;
    EXPECT_EQ(to_editor(s), chars("abcde"));
    ZqOptions.eoDelHyph = 0;
    EXPECT_EQ(to_editor(s), (Units{'a', 'b', 3, 'c', 4, 'd', 27, 'e'}));
    EXPECT_EQ(to_stream(to_editor(s)), s);

    // A hyphenated text as the formatter leaves it (points inside words, hyphens where lines end,
    // invisible points behind dashes, soft line ends) goes through the editor and back unchanged.
    const int32_t body = add_style("Body", 12 * 3760);
    const std::string text =
        tx::ruler() + tx::style(0) + "Hy\x03phen\x04" "ation, e-\x1B" "mail\x0D" "Pub\x03li\x04" "ca\x03tion";
    const int32_t htxt = tx::make_text(text, {body});
    Block e;
    ASSERT_EQ(BlockImport(&e.b, box.hwnd, htxt, nullptr), 1);
    // A handle of 0 makes the export create a new text and return its handle here; a handle that
    // is already set is written over instead.
    int32_t out = 0;
    ASSERT_EQ(BlockExport(&e.b, box.hwnd, &out), 1);
    EXPECT_EQ(tx::stream_of(out), text);
}

TEST_F(Convert, OffsetsFollowTheText)
{
    const std::string s = "ab" + tx::style(0) + "cd";
    // The style code takes 6 bytes in the stream but four units, 8 bytes, in the editor form:
    // offset 2 + 6 = 8 becomes 4 + 8 = 12.
    uint32_t off = 8;  // behind the style code
    to_editor(s, &off);
    EXPECT_EQ(off, 12u);
    // The variable is overwritten by each conversion, so it is set anew before every call.
    off = 1000;
    const Units all = to_editor(s, &off);
    EXPECT_EQ(off, all.size() * 2) << "an offset past the end is the whole size";
    off = 0;
    to_editor(s, &off);
    EXPECT_EQ(off, 0u);
    Block b;
    // With the fourth argument 0 the conversion refuses the data, returning 0 and leaving the
    // block empty.
    EXPECT_EQ(Vtx11To20Convert(&b.b, s.data(), int32_t(s.size()), 0, nullptr, nullptr), 0) << "no kernel text";
    EXPECT_EQ(b.b.VtxSize, 0);
}

TEST_F(Convert, StyleAndFrameReferencesGoThroughTheContainer)
{
    const int32_t a = add_style("Body", 12 * 3760), b = add_style("Head", 18 * 3760);
    const int32_t frame = vxt::make(RK_FRH);
    const std::string s = tx::style(1) + "x" + tx::frame(2, 10, 20) + tx::style(0);
    // The stream uses entry 1, then 2, then 0 of this table, an order that differs both from the
    // table's and from the container's, so a number copied over without mapping would show.
    const int32_t htxt = tx::make_text(s, {a, b, frame});
    box.refs = {frame};  // the container knew one object already
    Block e;
    ASSERT_EQ(BlockImport(&e.b, box.hwnd, htxt, nullptr), 1);
    EXPECT_EQ(e.units(), cat({{8}, L(1), {8, 'x', 25, 0}, L(0), L(10), L(20), L(0), {25, 8}, L(2), {8}}));
    // New objects are appended in the order the text first uses them: the known frame keeps 0,
    // Head becomes 1 and Body 2.
    EXPECT_EQ(box.refs, (std::vector<int32_t>{frame, b, a}));

    int32_t out = 0;
    ASSERT_EQ(BlockExport(&e.b, box.hwnd, &out), 1);
    ASSERT_NE(out, 0);
    EXPECT_EQ(tx::stream_of(out), tx::style(0) + "x" + tx::frame(1, 10, 20) + tx::style(2));
    // A new text's table is filled by first use as well, so Head, the container's number 1, is
    // entry 0 here and the frame is entry 1.
    EXPECT_EQ(tx::links_of(out).h, (std::vector<int32_t>{b, frame, a}));
    tx::expect_balanced(out);

    // A reference the container does not know is left out rather than naming nothing.
    Block lost(cat({chars("p"), {8}, L(7), {8}, chars("q")}));
    int32_t out2 = 0;
    ASSERT_EQ(BlockExport(&lost.b, box.hwnd, &out2), 1);
    EXPECT_EQ(tx::stream_of(out2), "pq");
}

// The editor's text written into a text object that holds a stream already: the new stream goes
// in, the old one's links are released, entries only it used leave the table and the codes
// behind them are renumbered; byte for byte, every count matching its codes.
TEST_F(Convert, WrittenOverAnOldStreamTheTableAddsAndDropsEntries)
{
    const int32_t a = add_style("Body", 12 * 3760), b = add_style("Head", 18 * 3760), c = add_style("Note", 9 * 3760);
    // The editor texts below use these positions: 0 is Body, 1 is Head and 2 is Note.
    box.refs = {a, b, c};
    auto ref = [](uint32_t r) { return cat({{8}, L(int32_t(r)), {8}}); };
    // Each case pairs an old stream and its table with the editor text written over it. In the
    // second, Head is entry 1 of the old table; once Body leaves it is entry 0, and both new codes
    // must say so. In the third, the container's number 2 becomes entry 1.
    const struct {
        const char* what;
        std::string old;
        std::vector<int32_t> old_links;
        Units editor;
        std::string want;
        std::vector<int32_t> links;
    } cases[] = {
        {"the old text's only entry leaves, the new one takes its place", tx::style(0) + "old", {a},
         cat({ref(1), chars("new")}), tx::style(0) + "new", {b}},
        {"an entry in front leaves: the new codes are renumbered", tx::style(0) + "x" + tx::style(1) + "y", {a, b},
         cat({ref(1), chars("new"), ref(1), chars("!")}), tx::style(0) + "new" + tx::style(0) + "!", {b}},
        {"a kept entry stays, a new one is added", tx::style(0) + "x", {a},
         cat({ref(0), chars("a"), ref(2), chars("c")}), tx::style(0) + "a" + tx::style(1) + "c", {a, c}},
        {"an empty text drops them all", tx::style(0) + "x" + tx::style(1), {c, a}, {}, "", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The handle is not 0, so the export works on this text and its table rather than on a new
        // one.
        int32_t htxt = tx::make_text(k.old, k.old_links);
        Block e(k.editor);
        ASSERT_EQ(BlockExport(&e.b, box.hwnd, &htxt), 1);
        EXPECT_EQ(tx::stream_of(htxt), k.want);
        EXPECT_EQ(tx::links_of(htxt).h, k.links);
        tx::expect_balanced(htxt);
        EXPECT_GE(txt_tcheck(htxt), 0);
    }
}

TEST_F(Convert, DamagedTextsLoadNothing)
{
    const int32_t bad = tx::make_text("ab" + tx::style(3));  // names no entry of its table
    Block e(chars("old"));
    EXPECT_EQ(BlockImport(&e.b, box.hwnd, bad, nullptr), 0);
    // Three units of "old" make 6 bytes.
    EXPECT_EQ(e.b.VtxSize, 6) << "the block keeps what it had";
    // The ruler code is cut off after 20 bytes, before its data is complete.
    const int32_t cut = tx::make_text(tx::ruler().substr(0, 20));
    EXPECT_EQ(BlockImport(&e.b, box.hwnd, cut, nullptr), 0);
}

// Streams of random valid pieces (page fields without text, footnotes numbered in order, index
// numbers 0: what the editor form keeps) come back byte for byte.
std::string random_stream(std::mt19937& rng, int depth, int& footnotes)
{
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    std::string s;
    const int n = pick(12);
    for (int i = 0; i < n; ++i) {
        // Cases 12 and 13 call the function again. At depth 2 the draw stops at 11, which ends the
        // nesting.
        switch (pick(depth < 2 ? 14 : 12)) {
        case 0: s += std::string(size_t(1 + pick(5)), char('a' + pick(26))); break;
        case 1: s += code(uint8_t(std::vector<int>{3, 4, 5, 9, 10, 11, 13, 23, 27, 29}[size_t(pick(10))])); break;
        case 2: s += tx::style(uint32_t(pick(2))); break;
        case 3: s += tx::frame(2, uint32_t(pick(1000)), uint32_t(pick(1000))); break;
        case 4: s += tx::kern(uint8_t(pick(4)), pick(100000) - 50000, pick(100)); break;
        case 5: {
            tx::Ruler r;
            r.tabs.resize(size_t(pick(3)), 1234);
            r.leaders = std::string(size_t(pick(3)), '.');
            r.hpb = pick(2);
            s += r.bytes();
            break;
        }
        case 6: s += code(CC_CHPNUM) + char(pick(4)) + "\2" + '\0' + "7a"; break;
        case 7: s += code(CC_REF) + "\1\1\2" "nab"; break;
        case 8: s += code(CC_REMARK) + '\0' + be16(3) + "rem"; break;
        case 9: s += code(CC_LOCK) + char(pick(2)); break;
        case 10: s += code(uint8_t(std::vector<int>{1, 2, 14, 15, 21, 22}[size_t(pick(6))])) + '\0'; break;
        case 11: s += code(CC_XFSPC) + '\0' + be32(uint32_t(pick(99999))); break;
        case 12: {
            // A note's own text is numbered from 1 with a separate counter, as the converter does
            // it; sharing the outer one would make the stream come back with other numbers.
            int inner = 0;
            const std::string t = random_stream(rng, depth + 1, inner);
            s += tx::footnote(t, std::to_string(++footnotes));
            break;
        }
        default: {
            // Notes inside an index entry also start again at 1 and leave the outer count alone.
            int inner = 0;
            const std::string t = random_stream(rng, depth + 1, inner);
            s += code(CC_INDEX) + '\0' + be16(uint32_t(t.size())) + t;
            break;
        }
        }
    }
    return s;
}

TEST_F(Convert, RandomValidStreamsComeBackWhole)
{
    const int32_t a = add_style("Body", 12 * 3760), b = add_style("Head", 18 * 3760);
    const int32_t frame = vxt::make(RK_FRH);
    // The fixed seed makes the generator give the same sequence of numbers on each run, so a
    // stream reported by its index can be produced again.
    std::mt19937 rng(110);
    for (int i = 0; i < 300; ++i) {
        int footnotes = 0;
        const std::string s = random_stream(rng, 0, footnotes);
        // The generated stream is checked first, so that a mistake in the generator is not taken
        // for one in the conversion; the 3 matches the three links given to the text.
        ASSERT_EQ(txt_validate(tx::u8(s), uint32_t(s.size()), 3), 0) << i;
        int32_t htxt = tx::make_text(s, {a, b, frame});
        Block e;
        ASSERT_EQ(BlockImport(&e.b, box.hwnd, htxt, nullptr), 1);
        ASSERT_EQ(VtxCheckText(BlockLock(&e.b), e.b.VtxSize), 1);
        BlockUnlock(&e.b);
        // A stream may have no pieces at all, and then there is nothing to write back.
        if (e.b.VtxSize == 0)
            continue;
        // Writing over the same text keeps the numbers: its table already holds the entries, so a
        // stream that uses style 1 first gets 1 back. A new text would number by first use and
        // give it 0.
        ASSERT_EQ(BlockExport(&e.b, box.hwnd, &htxt), 1);
        ASSERT_EQ(tx::stream_of(htxt), s) << "stream " << i;
    }
}

}  // namespace
