// Control-code blocks, cursors and blocks: the constructors' bytes, walks both ways over every
// code, the check of texts from outside, and the block operations' edge cases.
#include <cstdlib>

#include "editfix.h"

namespace {

using namespace zt;

// One row pairs a way of making a code with the exact units it must give. make is a plain function
// pointer, so named functions and lambdas without captures both fit.
struct Ctor {
    const char* name;
    _VtxBlock* (*make)();
    Units want;
};

// Ends in zero because CreateDropCapBlock is given no length; the arrays below are passed with
// their counts.
const uint16_t kX[] = {'X', 0};
const uint16_t kAb[] = {'a', 'b'};
const uint16_t kName[] = {'n'};
const uint16_t kTt[] = {'t', 't'};

_VtxBlock* empty_ruler()
{
    return CreateRuler(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr);
}

// t dies on return, so the inner text has to stand in the returned code itself.
_VtxBlock* ab_footnote()
{
    Block t(chars("ab"));
    return CreateFnote(4, &t.b);
}

_VtxBlock* ab_index()
{
    Block t(chars("ab"));
    return CreateIndex(1, &t.b);
}

// Each code opens and closes with the same unit, and codes of variable length repeat a size before
// the closing unit, which lets a walk backwards find their start. 32-bit values take two units,
// low half first: style 0x10002 gives 2, 1 and kerning -2 gives 0xFFFE, 0xFFFF. Sizes differ by
// code: the chapter counts 2 characters, the footnote 4 bytes, and the drop cap ends in 10, its
// leading 8 plus 2 bytes for the X.
const Ctor kCtors[] = {
    {"drop cap X", [] { return CreateDropCapBlock(5, 7, kX); }, {30, 0, 8, 1, 0, 5, 0, 7, 0, 'X', 10, 30}},
    {"chapter 2 without text", [] { return CreateChpnum(2, 0, nullptr); }, {6, 2, 0, 0, 6}},
    {"chapter with text", [] { return CreateChpnum(1, 2, kAb); }, {6, 1, 2, 'a', 'b', 2, 6}},
    {"page number", [] { return CreatePgnum(3); }, {1, 3, 1}},
    {"next page number", [] { return CreatePgnum1(4); }, {2, 4, 2}},
    {"flow from page", [] { return CreatePfrref(7); }, {14, 7, 14}},
    {"flow to page", [] { return CreatePtoref(8); }, {15, 8, 15}},
    {"style", [] { return CreateStyle(0x10002); }, {8, 2, 1, 8}},
    {"kerning", [] { return CreateMankern(-2, 0x30004, 3); }, {7, 3, 0xFFFE, 0xFFFF, 4, 3, 7}},
    {"date", [] { return CreateDate(1, 2, 1996); }, {21, 1, 2, 1996, 21}},
    {"time", [] { return CreateTime(3, 4, 5); }, {22, 3, 4, 5, 22}},
    {"reference", [] { return CreateRef(kName, 1, kTt, 2, 5); }, {18, 5, 1, 2, 'n', 't', 't', 3, 18}},
    {"marker", [] { return CreateRefmrk(kAb, 2); }, {19, 2, 0, 'a', 'b', 2, 19}},
    {"comment", [] { return CreateRemark(kAb, 2); }, {26, 0, 2, 'a', 'b', 2, 26}},
    {"footnote", ab_footnote, {20, 4, 0, 0, 4, 'a', 'b', 4, 0, 20}},
    {"index entry", ab_index, {17, 1, 4, 0, 'a', 'b', 4, 0, 17}},
};

TEST(Constructors, BuildEachCodeAsItsUnitsAndTheCheckPassesIt)
{
    for (const Ctor& c : kCtors) {
        SCOPED_TRACE(c.name);
        Made m(c.make());
        ASSERT_NE(m.b, nullptr);
        const Units u = m.units();
        EXPECT_EQ(u, c.want);
        // Sizes are passed in bytes, hence two for each unit.
        EXPECT_EQ(VtxCheckText(u.data(), int32_t(u.size() * 2)), 1);
        EXPECT_EQ(GetCodeSize(u.data(), 0, int32_t(u.size() * 2)), int32_t(u.size() * 2));
        // With 1 as second argument the code is measured backwards, from the pointer just behind
        // its closing unit.
        EXPECT_EQ(GetCodeSize(u.data() + u.size(), 1, int32_t(u.size() * 2)), int32_t(u.size() * 2));
    }
    Made dropcap(CreateDropCapBlock(5, 7, kX));
    EXPECT_EQ(dropcap.b->VtxSize, 24);
}

TEST(Constructors, RulerSizesFlagsAndAccessors)
{
    // A ruler without tabs, leader or hyphenation block is 24 units; its size field holds the same
    // length in bytes, 48.
    Made empty(empty_ruler());
    Units u = empty.units();
    ASSERT_EQ(u.size(), 24u);
    EXPECT_EQ(u[1], 48);
    EXPECT_EQ(u[22], 48) << "the size before the closing code";
    EXPECT_EQ(u[3] & 0x1000, 0);

    _DoubleList tabs{};
    for (int32_t pos : {1000, -2001}) {
        auto* e = static_cast<_TabEntry*>(std::calloc(1, sizeof(_TabEntry)));
        e->pos = pos;
        ListAppend(&tabs, e);
    }
    // Eight units, so the block adds 16 bytes to the ruler when it is used.
    const uint16_t hpb[8] = {2, 3, 4, 5, 0x10, 0, 0, 0};
    const uint16_t leader[] = {'.', '-'};
    // 900 is passed before 100, so the checks of units 18 and 20 below show a mix-up of the two
    // limits.
    Made full(CreateRuler(0x40, 2, 1, 2, 3, 4, 5, 6, 900, 100, &tabs, hpb, 1, 2, leader));
    // The list goes before the ruler is read, so the tabs found below must be the ruler's own
    // copy.
    ListClear(&tabs);
    u = full.units();
    // 48 fixed bytes, 4 for each of two tabs, 4 for two leader characters and 16 for the
    // hyphenation block: 76 bytes, or 38 units.
    ASSERT_EQ(u.size() * 2, 48u + 8 + 4 + 16);
    EXPECT_EQ(u[1], u.size() * 2);
    EXPECT_EQ(u[3], 0x1040) << "the hyphenation flag joins the given flags";
    EXPECT_EQ(u[18], 100) << "blockmin is min";
    EXPECT_EQ(u[20], 900) << "blockmax is max";
    EXPECT_EQ(VtxCheckText(u.data(), int32_t(u.size() * 2)), 1);
    _DoubleList got{};
    ASSERT_EQ(GetRulerTabs(u.data(), &got), 1);
    ASSERT_EQ(got.dlSize, 2u);
    EXPECT_EQ(static_cast<_TabEntry*>(ListGetEntry(&got, 1))->pos, -2001);
    ListClear(&got);
    EXPECT_EQ(GetRulerLeader(u.data())[1], '-');
    ASSERT_NE(GetRulerHpb(u.data()), nullptr);
    EXPECT_EQ(GetRulerHpb(u.data())[4], 0x10);

    // The block is passed but its use is switched off with the 0 after it, so 0x1000 must go even
    // though the caller set it.
    Made nohpb(CreateRuler(0x1040, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, hpb, 0, 0, nullptr));
    EXPECT_EQ(nohpb.units()[3], 0x40) << "the flag goes when no block is used";
    EXPECT_EQ(GetRulerHpb(nohpb.units().data()), nullptr);
}

// A text with every kind of element: characters, single-unit codes, every framed code, a
// footnote holding a style and an index entry inside it.
Units every_code()
{
    // The codes are joined into one text, so a wrong size in one of them also upsets the steps
    // after it.
    Units t = chars("Ab");
    for (uint16_t c : {3, 4, 5, 9, 10, 11, 13, 23, 27, 29, 31})
        t.push_back(c);
    for (const Ctor& c : kCtors) {
        Made m(c.make());
        const Units u = m.units();
        t.insert(t.end(), u.begin(), u.end());
        // A plain character behind each code must come up as a step of its own.
        t.push_back('z');
    }
    Made r(empty_ruler());
    Units ru = r.units();
    t.insert(t.end(), ru.begin(), ru.end());
    Units frame{25, 1};
    for (int32_t l : {0, 100, 200, 0})
        put_long(frame, l);
    frame.push_back(25);
    t.insert(t.end(), frame.begin(), frame.end());
    t.insert(t.end(), {24, 0, 5, 0, 24, 28, 1, 28, 0, 0, 8, 0, 0, 0, 0, 0, 0, 8, 0, 16, 1, 0, 0, 0, 0, 16});
    Made idx(ab_index());
    // Four units of style, nine of index entry and the q make 14; the footnote's eight framing
    // units bring the nested code to 22.
    Units inner = cat({{8, 0, 0, 8}, idx.units(), chars("q")});
    Block in(inner);
    Made fn(CreateFnote(1, &in.b));
    Units f = fn.units();
    t.insert(t.end(), f.begin(), f.end());
    return t;
}

TEST(Cursor, WalksForwardsAsItWalksBackwardsOverEveryCode)
{
    Units t = every_code();
    ASSERT_EQ(VtxCheckText(t.data(), int32_t(t.size() * 2)), 1);
    _LockBuffer lb;
    LockCreate(&lb);
    ASSERT_EQ(LockSetPtr(&lb, t.data(), int32_t(t.size() * 2)), 1);
    std::vector<std::pair<int32_t, int32_t>> fwd, back;
    // A negative answer ends the walk. Each step keeps the element's byte position with its first
    // unit, so both walks can be compared exactly.
    for (int32_t u = LockGetNext(&lb); u >= 0; u = LockGetNext(&lb)) {
        fwd.emplace_back(LockGetPos(&lb), u);
        // The third argument is what is left of the text from this element on, the limit for its
        // size.
        EXPECT_EQ(GetCodeSize(LockGetPointer(&lb), 0, int32_t(t.size() * 2) - LockGetPos(&lb)), LockGetSize(&lb));
    }
    EXPECT_EQ(LockGetPos(&lb), int32_t(t.size() * 2));
    // Starts from the end the first loop reached, so the cursor must not be set anew in between.
    for (int32_t u = LockGetPrev(&lb); u >= 0; u = LockGetPrev(&lb))
        back.emplace_back(LockGetPos(&lb), u);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(fwd, back);
    // Two walks that both stopped early would compare equal; the characters and the codes of
    // kCtors alone give 45 elements.
    EXPECT_GT(fwd.size(), 40u);
    LockDelete(&lb);
}

TEST(Cursor, EndsStartsRelativeOffsetsAndLines)
{
    // Five units at byte positions 0, 2, 4, 6 and 8, so the end is 10. Both 10 and 13 close a
    // line.
    Units t = cat({chars("ab"), {10}, chars("c"), {13}});
    Block b(t);
    _LockBuffer lb;
    LockCreate(&lb);
    ASSERT_EQ(LockVtxBlock(&b.b, &lb), 1);
    EXPECT_EQ(LockGetPrev(&lb), LOCK_START);
    EXPECT_EQ(LockGetNext(&lb), 'a') << "a fresh cursor's next is the first unit";
    LockSetLast(&lb);
    EXPECT_EQ(LockGetPrev(&lb), 13);
    EXPECT_EQ(LockGetNext(&lb), LOCK_END);
    EXPECT_EQ(LockGetPos(&lb), 10) << "the end is lMax";
    LockSetPos(&lb, 0);
    EXPECT_EQ(LockGetPrev(&lb), LOCK_START) << "before position 0 is the start";
    EXPECT_EQ(LockGetLineCount(&lb), 2);

    // RelOffset is added to the positions the cursor reports and takes: 1004 means byte 4, the
    // unit 10.
    lb.RelOffset = 1000;
    LockSetFirst(&lb);
    // The position alone does not tell the place before the start from the first unit; both read
    // 1000 here.
    EXPECT_EQ(LockGetPos(&lb), 1000) << "before the start";
    LockGetNext(&lb);
    EXPECT_EQ(LockGetPos(&lb), 1000) << "at the first unit";
    LockSetPos(&lb, 1004);
    EXPECT_EQ(LockGet(&lb), 10);
    LockSavePos(&lb);
    // Far past the end, to show that the cursor answers LOCK_END there and still finds its saved
    // place again.
    LockSetPos(&lb, 5000);
    EXPECT_EQ(LockGet(&lb), LOCK_END);
    LockResetPos(&lb);
    EXPECT_EQ(LockGet(&lb), 10);

    LockSetPos(&lb, 1006);  // 'c', on the second line
    int32_t width = -1, bytes = 0, n = 0, start = 0;
    // The second line's text is just the c: 2 bytes and one character without the closing 13. Its
    // start comes back with the offset added.
    LockGetString(&lb, nullptr, &width, &bytes, &n, &start);
    EXPECT_EQ(start, 1006);
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(n, 1);
    LockDelete(&lb);

    Block plain(chars("no line end"));
    // Line ends are counted, not stretches of text, so a text without one has 0 lines.
    EXPECT_EQ(BlockGetLineCount(&plain.b), 0);
    _VtxBlock none{};
    EXPECT_EQ(BlockGetLineCount(&none), 0);
    _LockBuffer empty;
    LockCreate(&empty);
    EXPECT_EQ(LockGetNext(&empty), LOCK_END);
    EXPECT_EQ(LockGetPointer(&empty), nullptr);
}

TEST(Check, RefusesDamagedCodesAndCutTexts)
{
    // The damaged texts are mostly one change away from this valid footnote, or small codes with
    // one wrong field.
    Made fn(ab_footnote());
    const Units good = fn.units();
    struct Case {
        const char* what;
        Units text;
    };
    Units wrong_close = good;
    wrong_close.back() = 17;
    Units nested_big = good;
    nested_big[1] = 200;  // the inner size at the start
    // The frame is sound and its 4 inner bytes are there, so only a check that goes into the
    // nested text can refuse it: a style needs four units, not two.
    Units nested_bad = {20, 4, 0, 0, 0, 8, 1, 4, 0, 20};  // a style code cut short inside
    Units sizes_disagree = {6, 1, 2, 'a', 'b', 1, 6};
    // The size field claims 50 bytes where the text has 4.
    Units ruler = {12, 50};
    const Case cases[] = {
        {"cut short", Units(good.begin(), good.end() - 1)},
        {"wrong closing unit", wrong_close},
        {"nested size too large", nested_big},
        {"nested text damaged", nested_bad},
        {"sizes disagree", sizes_disagree},
        {"ruler past the end", ruler},
        {"drop cap with an odd size", {30, 0, 3, 0, 0, 0, 0, 0, 0, 3, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VtxCheckText(c.text.data(), int32_t(c.text.size() * 2)), 0);
        // The cursor still never leaves the text.
        _LockBuffer lb;
        LockCreate(&lb);
        LockSetPtr(&lb, const_cast<uint16_t*>(c.text.data()), int32_t(c.text.size() * 2));
        // Both loops share this count. The limits keep a cursor that stands still on a damaged
        // code from hanging the test.
        int steps = 0;
        while (LockGetNext(&lb) >= 0 && steps < 100)
            ++steps;
        // Even over a damaged code the cursor must end exactly at the text's size, neither short
        // of it nor beyond.
        EXPECT_EQ(LockGetPos(&lb), int32_t(c.text.size() * 2));
        while (LockGetPrev(&lb) >= 0 && steps < 200)
            ++steps;
        EXPECT_LT(steps, 200);
        LockDelete(&lb);
    }
    const Units odd = chars("ab");
    // Three bytes cannot be whole units.
    EXPECT_EQ(VtxCheckText(odd.data(), 3), 0);
    // The undamaged footnote passes, so the refusals above come from the damage.
    EXPECT_EQ(VtxCheckText(good.data(), int32_t(good.size() * 2)), 1);
}

TEST(Blocks, InsertCopyReallocateAndGrowInSteps)
{
    Block dst(chars("abcdef"));
    Block src(chars("XY"));
    // The offset is in bytes and the source overwrites what is there: at byte 4, XY replaces cd
    // and the length stays at 12.
    EXPECT_EQ(InsertIntoBlock(&dst.b, &src.b, 4), 1);
    EXPECT_EQ(dst.units(), chars("abXYef"));
    // Bytes 10 to 14 would pass the end at 12; the target must stay untouched, not be written in
    // part.
    EXPECT_EQ(InsertIntoBlock(&dst.b, &src.b, 10), 0) << "a source past the end is refused";
    EXPECT_EQ(dst.units(), chars("abXYef"));
    _VtxBlock none{};
    EXPECT_EQ(InsertIntoBlock(&dst.b, &none, 0), 0);

    Block copy;
    EXPECT_EQ(BlockCopy(&copy.b, &dst.b), 1);
    EXPECT_EQ(copy.units(), chars("abXYef"));
    // Growing from 12 to 16 bytes keeps the text and gives two zero units.
    EXPECT_EQ(BlockReAllocate(&copy.b, 16), 1);
    EXPECT_EQ(copy.units(), cat({chars("abXYef"), {0, 0}}));
    EXPECT_EQ(BlockAllocate(&copy.b, 0), 0);

    Units borrowed = chars("hi");
    Block grow;
    // The block starts on memory it does not own, so the first push has to move the text before it
    // can grow.
    BlockSetPtr(&grow.b, borrowed.data(), 4);
    ASSERT_EQ(PushChar(&grow.b, '!'), 1);
    EXPECT_EQ(grow.units(), chars("hi!"));
    EXPECT_EQ(borrowed, chars("hi")) << "borrowed memory is never written";
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(PushChar(&grow.b, uint16_t('a' + i % 26)), 1);
    // Three units and 3000 more are 3003, or 6006 bytes. VtxSize counts the text, not the larger
    // memory behind it.
    EXPECT_EQ(grow.b.VtxSize, 6006);
    EXPECT_EQ((GlobalSize(grow.b.VtxSelector) - 4) % 4096, 0u) << "grown in 4096-byte steps";
    // The low half goes first, so 0x42 stands before 0x41.
    ASSERT_EQ(PushLong(&grow.b, 0x00410042), 1);
    EXPECT_EQ(grow.units().back(), 0x41);
    EXPECT_EQ(grow.units()[grow.units().size() - 2], 0x42);
}

TEST(Lists, InsertRemoveAndIndex)
{
    // The node must stay the first member: the list's node pointers are cast straight to E.
    struct E {
        _DoubleListNode n;
        int v;
    };
    _DoubleList l{};
    auto make = [](int v) {
        auto* e = static_cast<E*>(std::calloc(1, sizeof(E)));
        e->v = v;
        return e;
    };
    E* two = make(2);
    ListAppend(&l, two);
    // 1 goes before two and 3 behind it, so the two insert calls are told apart by the order
    // below.
    ListInsertBefore(&l, two, make(1));
    ListInsert(&l, two, make(3));
    ListAppend(&l, make(4));
    auto values = [&] {
        std::vector<int> v;
        for (_DoubleListNode* n = l.dlFirst; n; n = n->Next)
            v.push_back(reinterpret_cast<E*>(n)->v);
        return v;
    };
    EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
    // two must not be used after this call.
    ListDelete(&l, two);
    EXPECT_EQ(values(), (std::vector<int>{1, 3, 4}));
    // Indexes count from 0, so with three entries left 2 is the last and 3 gives null.
    EXPECT_EQ(static_cast<E*>(ListGetEntry(&l, 2))->v, 4);
    EXPECT_EQ(ListGetEntry(&l, 3), nullptr);
    EXPECT_EQ(l.dlSize, 3u);
    ListClear(&l);
    EXPECT_EQ(l.dlFirst, nullptr);
    EXPECT_EQ(l.dlSize, 0u);
}

}  // namespace
