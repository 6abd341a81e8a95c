// Cut, Copy and Paste of the editor's objects through the process's clipboard: the block's
// layout, what Paste adds and selects, and damaged blocks that must change nothing.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "objrec.h"
#include "vecdesk.h"
#include "mstart.h"
#include "vxk/events.h"
#include "vxwin/clipboard.h"
#include "vxwin/memory.h"

namespace {

using namespace vecrec;

const Words kLine{0, 0, 0, 1, 16384, 16384, 15};

std::string block_of(const std::string& recs, uint32_t n)
{
    return std::string(reinterpret_cast<const char*>(&n), 4) + recs;
}

class Clip : public vectest::Opened {
protected:
    static std::string rec(size_t i)
    {
        const uint8_t* p = vec::obj_at(objs().at(i));
        uint32_t n;
        std::memcpy(&n, p + offsetof(VOH, nxtoff), 4);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    // The clipboard's block of the editor's format, empty when there is none.
    static std::string clip()
    {
        std::string s;
        if (!OpenClipboard(nullptr))
            return s;
        if (HANDLE h = GetClipboardData(vec::clbID)) {
            s.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return s;
    }
    static void put_clip(const std::string& s)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size());
        std::memcpy(GlobalLock(h), s.data(), s.size());
        GlobalUnlock(h);
        SetClipboardData(vec::clbID, h);
        CloseClipboard();
    }
    static int32_t menu(int cmd)
    {
        EVD e{};
        e.t = EVT{EV_MENU, 0, 0, 0, uint32_t(cmd)};
        return mod_event(nullptr, &e);
    }
    static uint32_t edit_state()
    {
        uint32_t s = 99;
        mod_xfunc(4, nullptr, &s);
        return s;
    }
    void SetUp() override
    {
        Editor::SetUp();
        vec::clbID = RegisterClipboardFormatA("Velmora Vector Object");
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
};

TEST_F(Clip, CopyWritesTheSelectedRecordsInSelectionOrder)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000, kLine));
    ASSERT_EQ(rec(0).size(), 60u);
    ASSERT_EQ(rec(1).size(), 44u);
    EXPECT_EQ(edit_state(), 0u);
    select({1, 0});
    EXPECT_EQ(edit_state(), 3u);
    const std::string before = block();
    EXPECT_EQ(menu(84), 0);  // Copy
    EXPECT_EQ(clip(), block_of(rec(1) + rec(0), 104));
    EXPECT_EQ(block(), before);
    EXPECT_EQ(edit_state(), 7u);
    EXPECT_EQ(vec::sel_count(), 2);
}

TEST_F(Clip, CopyWithNothingSelectedLeavesTheClipboard)
{
    open(obj(1000, 1000, 3000, 2000));
    put_clip(block_of(rec(0), 60));
    EXPECT_EQ(menu(84), 0);
    EXPECT_EQ(menu(83), 0);
    EXPECT_EQ(clip(), block_of(rec(0), 60));
    EXPECT_EQ(objs().size(), 1u);
}

TEST_F(Clip, PasteAddsSelectedCopiesEachTime)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000, kLine));
    const std::string a = rec(0), b = rec(1);
    select({0, 1});
    menu(84);
    menu(85);
    menu(85);
    ASSERT_EQ(objs().size(), 6u);
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(rec(i), i % 2 ? b : a) << i;
    EXPECT_EQ(vec::sel_count(), 6) << "the pasted objects join the selection";
    EXPECT_EQ(block(), a + b + a + b + a + b + kEnd);
    EXPECT_EQ(vec::ob.chimage, 1);
}

TEST_F(Clip, CutThenPasteIntoAnEmptyBlock)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000, kLine));
    const std::string a = rec(0), b = rec(1);
    select({1, 0});
    menu(83);  // Cut
    EXPECT_EQ(block(), kEnd);
    EXPECT_EQ(vec::sel_count(), 0);
    menu(85);
    EXPECT_EQ(block(), b + a + kEnd) << "exactly the records and the end word";
    EXPECT_EQ(vec::sel_count(), 2);
}

// Cut in one frame and pasted into another of another size and place: the objects come as they
// were, at the same place in their frame.
TEST_F(Clip, CutInOneFramePastedIntoAnother)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000, kLine));
    const int32_t first = vec::fr.hfrh;
    const std::string moved = rec(1);
    select({1});
    menu(83);
    ASSERT_EQ(objs().size(), 1u);
    ASSERT_EQ(vec::close_editor(), 0);
    vxt::edit<FRH>(first, [](FRH& f) { f.hd.gstat &= ~FRH_SELECTED; });
    vector_frame(300000, 1200000, 500000, 300000, obj(2000, 2000, 4000, 4000) + kEnd);
    ASSERT_EQ(vec::CreateVectWindow(), 1);
    vxwin_run_until_idle();
    vec::noWindow = 0;
    ASSERT_NE(vec::fr.hfrh, first);
    menu(85);
    ASSERT_EQ(objs().size(), 2u);
    EXPECT_EQ(rec(1), moved);
    EXPECT_EQ(vec::sel_count(), 1);
    EXPECT_EQ(vec::sob.psvoh[0], objs()[1]);
}

// A path that its record ends before an end word closes it is pasted as opening takes it: ended
// there, an element cut short by the record's end dropped.
TEST_F(Clip, APathRunningToItsRecordsEndIsPastedEnded)
{
    open(obj(1000, 1000, 3000, 2000));
    const std::string r = rec(0);
    const std::string cut = r.substr(0, r.size() - 2) + std::string("\x01\x00", 2);  // a line running past
    const std::string open_line = object({0, 0, 0, 1, 16384, 16384});
    put_clip(block_of(cut + open_line, uint32_t(cut.size() + open_line.size())));
    EXPECT_EQ(menu(85), 0);
    ASSERT_EQ(objs().size(), 3u);
    EXPECT_EQ(rec(1), r);
    EXPECT_EQ(rec(2), object(kLine));
    EXPECT_EQ(block(), r + r + object(kLine) + kEnd);
    EXPECT_EQ(vec::sel_count(), 2);
}

// Blocks a paste must refuse whole: the object block and the selection stay as they were.
TEST_F(Clip, DamagedBlocksAreIgnored)
{
    open(obj(1000, 1000, 3000, 2000));
    const std::string r = rec(0);
    std::string huge = r;
    const uint32_t big = 1000;
    std::memcpy(huge.data() + offsetof(VOH, nxtoff), &big, 4);
    std::string endrec = r;
    endrec[0] = char(0xFF);
    GVOH sub{};
    sub.type = VO_SUBOBJECT;
    sub.nxtoff = sizeof sub;
    sub.visoff = 0;  // index 0, but the frame links none
    const std::string subrec(reinterpret_cast<const char*>(&sub), sizeof sub);
    const struct {
        const char* name;
        std::string blk;
    } cases[] = {
        {"short", std::string("\x3c\x00", 2)},
        {"count beyond the block", block_of(r, 61)},
        {"count zero", block_of(r, 0)},
        {"record beyond the count", block_of(huge, 60)},
        {"count inside a record", block_of(r + r, 90)},
        {"end kind", block_of(r + endrec, 120)},
        {"embedded frame not in this frame", block_of(subrec, uint32_t(subrec.size()))},
    };
    const std::string before = block();
    for (const auto& c : cases) {
        put_clip(c.blk);
        std::vector<uint8_t> recs;
        EXPECT_LT(vec::clip_records(reinterpret_cast<const uint8_t*>(c.blk.data()), c.blk.size(), 0, &recs), 0)
            << c.name;
        menu(85);
        EXPECT_EQ(block(), before) << c.name;
        EXPECT_EQ(vec::sel_count(), 0) << c.name;
    }
    // A block longer than its count is read to the count only.
    put_clip(block_of(r, 60) + "tail");
    menu(85);
    EXPECT_EQ(block(), r + r + kEnd);
}

}  // namespace
