// The undo list: records within the byte budget, groups undone at once, blocks larger than the
// budget, the whole text emptied and restored.
#include "editfix.h"

namespace {

using namespace zt;

// An edit view's primitives over a plain array of units, recording as the view does.
struct View {
    // Units are 16 bits wide while positions and sizes are in bytes, hence the divisions by 2 in
    // the methods below.
    Units text;
    uint32_t pos = 0;  // bytes
    _UndoList* undo;

    void insert_char(uint16_t v, uint16_t flags)
    {
        // The record holds the position in front of the new character, so it must be saved before
        // pos moves on.
        text.insert(text.begin() + pos / 2, v);
        SaveInsertCharUndo(undo, pos, flags);
        pos += 2;
    }
    void delete_char(uint16_t flags)
    {
        // The record needs the character itself, so it is saved before the erase. The position
        // stays where it is.
        SaveDeleteCharUndo(undo, pos, text[pos / 2], flags);
        text.erase(text.begin() + pos / 2);
    }
    void replace_char(uint16_t v, uint16_t flags)
    {
        SaveReplaceCharUndo(undo, pos, text[pos / 2], flags);
        text[pos / 2] = v;
    }
    void insert_mem(const Units& u, uint16_t flags)
    {
        text.insert(text.begin() + pos / 2, u.begin(), u.end());
        // Undoing an insertion takes just its place and length, so no content is recorded. Unlike
        // insert_char, this leaves pos at the start of the block.
        SaveInsertMemUndo(undo, pos, uint32_t(u.size() * 2), flags);
    }
    void delete_mem(uint32_t bytes, uint16_t flags)
    {
        // The pointer leads into text, so the record must be made before the erase moves the units
        // behind it.
        SaveDeleteMemUndo(undo, pos, text.data() + pos / 2, bytes, flags);
        text.erase(text.begin() + pos / 2, text.begin() + (pos + bytes) / 2);
    }
};

class Undo : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The view records into the same list that xUndo takes from by way of the container.
        view.undo = &box.undo;
        edit.hContainer = box.hwnd;
        edit.view = &view;
        // xUndo reaches the view through these function pointers alone. Undo steps thus run the
        // same recording methods as edits, and the flags passed in decide whether a record is
        // made.
        edit.GotoPos = [](void* v, uint32_t p) { static_cast<View*>(v)->pos = p; };
        edit.DeleteChar = [](void* v, uint16_t f) { static_cast<View*>(v)->delete_char(f); };
        edit.DeleteMem = [](void* v, uint32_t n, uint16_t f) { static_cast<View*>(v)->delete_mem(n, f); };
        edit.InsertChar = [](void* v, uint16_t c, uint16_t f) { static_cast<View*>(v)->insert_char(c, f); };
        edit.InsertMem = [](void* v, _VtxBlock* b, uint16_t f) { static_cast<View*>(v)->insert_mem(units_of(b), f); };
        edit.ReplaceChar = [](void* v, uint16_t c, uint16_t f) { static_cast<View*>(v)->replace_char(c, f); };
        // An impossible position marks that Finish was called. A test that edits again after an
        // undo has to set pos first.
        edit.Finish = [](void* v) { static_cast<View*>(v)->pos = 0xFFFF; };
    }
    void type(const std::string& s)
    {
        // The cast keeps a character above 0x7F from being sign-extended into a wrong 16-bit unit.
        // Flag 0 makes each character a step of its own.
        for (char c : s)
            view.insert_char(uint8_t(c), 0);
    }
    Container box;
    View view;
    _UndoEdit edit{};
};

TEST_F(Undo, TheDefaultBudgetKeepsFiveKeystrokes)
{
    ASSERT_EQ(ZqOptions.eoUndo, 10);
    type("abcdef");
    // Six keystrokes of 2 bytes need 12, so the record of 'a' is dropped and five remain. The
    // sixth call in the loop below finds nothing to undo.
    EXPECT_EQ(box.undo.size, 10u);
    for (int i = 0; i < 6; ++i)
        xUndo(&edit);
    EXPECT_EQ(view.text, chars("a")) << "the oldest keystroke fell out of the budget";
    EXPECT_EQ(box.undo.size, 0u);
    EXPECT_EQ(xUndo(&edit), 0);
}

TEST_F(Undo, EachRecordKindIsReversed)
{
    ZqOptions.eoUndo = 1000;
    view.text = chars("hello");
    // Byte 2 is unit 1, the 'e'. The text goes from "hello" to "hLllo", "hllo" and "hXYZllo", and
    // then, with the first two units deleted, to "YZllo".
    view.pos = 2;
    view.replace_char('L', 0);
    view.delete_char(0);
    view.insert_mem(chars("XYZ"), 0);
    view.pos = 0;
    view.delete_mem(4, 0);
    EXPECT_NE(view.text, chars("hello"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(xUndo(&edit), 1);
    EXPECT_EQ(view.text, chars("hello"));
    EXPECT_EQ(view.pos, 0xFFFFu) << "the view was told to finish";
    EXPECT_EQ(box.undo.l.dlSize, 0u) << "undo steps record nothing";
}

TEST_F(Undo, AGroupGoesInOneStep)
{
    ZqOptions.eoUndo = 1000;
    type("ab");
    // The flag ties a record to the one that follows; the record of '3', without it, closes the
    // group. One undo therefore takes back three characters.
    view.insert_char('1', UNDO_GROUP);
    view.insert_char('2', UNDO_GROUP);
    view.insert_char('3', 0);
    EXPECT_EQ(view.text, chars("ab123"));
    xUndo(&edit);
    EXPECT_EQ(view.text, chars("ab"));
    xUndo(&edit);
    EXPECT_EQ(view.text, chars("a"));
}

TEST_F(Undo, TheRestOfAGroupWhoseStartIsGoneLeavesWithIt)
{
    ZqOptions.eoUndo = 8;
    view.insert_char('1', UNDO_GROUP);
    view.insert_char('2', UNDO_GROUP);
    view.insert_char('3', 0);
    type("x");
    // Three group records and the 'x' fill the budget of 8. The 'y' needs 2 bytes more, which
    // dropping '1' alone would free, but '2' and '3' go too because half a group could not be
    // undone sensibly.
    EXPECT_EQ(box.undo.size, 8u);
    type("y");  // room for one more: the whole group goes, not a part of it
    EXPECT_EQ(box.undo.l.dlSize, 2u);
    xUndo(&edit);
    xUndo(&edit);
    EXPECT_EQ(view.text, chars("123"));
}

TEST_F(Undo, ABlockLargerThanTheBudgetIsStillKept)
{
    view.text = chars("a long text to delete whole");
    type("");
    view.pos = 0;
    view.insert_char('!', 0);
    view.pos = 0;
    // 28 units make 56 bytes, far beyond the default budget of 10. The record of '!' is dropped to
    // make room, and the block is kept in spite of its size.
    const uint32_t all = uint32_t(view.text.size() * 2);
    view.delete_mem(all, 0);  // Delete Text
    EXPECT_TRUE(view.text.empty());
    EXPECT_EQ(box.undo.l.dlSize, 1u) << "alone in the list";
    EXPECT_EQ(box.undo.size, all);
    xUndo(&edit);
    EXPECT_EQ(view.text, cat({chars("!"), chars("a long text to delete whole")}));

    // The list is already empty after the undo, and the flag keeps this call from adding to it.
    SaveInsertCharUndo(&box.undo, 0, UNDO_NORECORD);
    EXPECT_EQ(box.undo.l.dlSize, 0u);
    DeleteUndoList(&box.undo);
    EXPECT_EQ(box.undo.size, 0u);
}

}  // namespace
