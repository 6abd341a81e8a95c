// The setup file engine over a small description of its own that uses every kind of binding:
// reading each notation and its tolerance rules, writing, keeping a file's foreign text, objects
// and blocks made on demand, the hooks, and the bindings the engine refuses.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "vxk/setup.h"
#include "vxtest/support.h"

namespace {

// Laid out without padding, so that two records compare as bytes.
struct Rec {
    // The five small fields take 1 + 1 + 2 + 2 + 2 = 8 bytes, which puts l on a four-byte boundary
    // with no gap. A new field has to keep that, since RoundTrip compares whole records with
    // memcmp.
    int8_t b;
    uint8_t ub;
    int16_t w;
    uint16_t uw;
    uint16_t bits;
    int32_t l;
    uint32_t ul;
    // Shared by two keys: Switch works on bit 0x4, while Mask names 0x1 and 0x200. Reading one key
    // must leave the other's bits as they are.
    uint32_t flags;
    char name[8];
    uint32_t count;
    int32_t list[4];
    int32_t fixed[3];
    int32_t grp[2];
    // Bit 0x1 remembers whether len was given with a "~", so that saving can use the same notation
    // again.
    uint32_t lflags;
    int32_t len;
    // Highest byte first: $01020304 is stored as 1, 2, 3, 4 whatever the byte order of the
    // machine.
    uint8_t be[4];
    // This handle and the next are zero until a line of #Objects is read.
    int32_t hblk;
    int32_t hobj;
    char file[16];
};

Rec rec;

// #Values
const VSD_LONG kBig[] = {{"Big", 1000000}, {nullptr, 0}};
const VSD_UWORD kBitNames[] = {{"One", 1}, {"Two", 2}, {nullptr, 0}};
// The last entry covers all 32 bits, which keeps unnamed bits out of the written list: 0x245 gives
// just Low and High. kBitNames has no such entry, so there 0x8003 ends in the number $8000.
const VSD_ULONG kMaskNames[] = {{"Low", 1}, {"High", 0x200}, {"", 0xFFFFFFFF}, {nullptr, 0}};
const VSD_ULONG_B kSwitch{"On", "Off", 0x4};
const VSD_STRING kName{sizeof rec.name};
// The two values say where the flag word lies and which of its bits goes with "~": lflags, bit
// 0x1.
const VSD_LONG kLen[] = {{"", offsetof(Rec, lflags)}, {"", 0x1}, {nullptr, 0}};

// The field is signed and its hex form is sign-extended to 32 bits on writing: -1 comes out as
// $FFFFFFFF, while 0 is $00.
SVD v_b{VT_BYTE, OT_INPLACE, REP_HEX, SVF_LAST, offsetof(Rec, b), nullptr};
SVD v_ub{VT_UBYTE, OT_INPLACE, REP_CHAR, SVF_LAST, offsetof(Rec, ub), nullptr};
SVD v_w{VT_WORD, OT_INPLACE, REP_DEC, SVF_LAST, offsetof(Rec, w), nullptr};
SVD v_uw{VT_UWORD, OT_INPLACE, REP_BIN, SVF_LAST, offsetof(Rec, uw), nullptr};
SVD v_l{VT_LONG, OT_INPLACE, REP_DEC, SVF_LAST, offsetof(Rec, l), kBig};
SVD v_ul{VT_ULONG, OT_INPLACE, REP_MEASURE, SVF_LAST, offsetof(Rec, ul), nullptr};
SVD v_len{VT_LONG, OT_INPLACE, REP_FLAGGED, SVF_LAST, offsetof(Rec, len), kLen};
SVD v_be{VT_ULONG_SPLIT, OT_INPLACE, REP_HEX, SVF_LAST, offsetof(Rec, be), nullptr};
SVD v_name{VT_STRING, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, name), &kName};
SVD v_bits{VT_UWORD_BITS, OT_INPLACE, REP_HEX, SVF_LAST, offsetof(Rec, bits), kBitNames};
SVD v_switch{VT_ULONG_FLAG, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, flags), &kSwitch};
SVD v_mask{VT_ULONG_BITS, OT_INPLACE, REP_DEC, SVF_LAST, offsetof(Rec, flags), kMaskNames};
const SED kValues[] = {{"B", &v_b},         {"UB", &v_ub},       {"W", &v_w},   {"UW", &v_uw},
                       {"L", &v_l},         {"UL", &v_ul},       {"Len", &v_len}, {"BE", &v_be},
                       {"Name", &v_name},   {"Bits", &v_bits},   {"Switch", &v_switch},
                       {"Mask", &v_mask},   {nullptr, nullptr}};

// #Lists
const SVD kLong{VT_LONG, OT_INPLACE, REP_DEC, SVF_LAST, 0, nullptr};
// Elements of 4 bytes, counted in count, at most four of them: further values are dropped and
// count stays at 4.
const VSD_ARRAY kList{4, offsetof(Rec, count), 4, &kLong, 0};
// The negative number stands where kList has a counter offset and fixes the length at three, so
// there is no counter to keep and saving writes all three.
const VSD_ARRAY kFixed{4, -3, 0, &kLong, 0};
// Offsets are relative to the group, 0 and 4, and the two members fill the 8 bytes given in
// kGroup. SVF_LAST marks the end of the array, so it belongs on the last member alone.
const SVD kGroupMembers[] = {{VT_LONG, OT_INPLACE, REP_DEC, 0, 0, nullptr},
                             {VT_LONG, OT_INPLACE, REP_DEC, SVF_LAST, 4, nullptr}};
const VSD_STRUCT kGroup{8, kGroupMembers};
SVD v_list{VT_ARRAY, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, list), &kList};
SVD v_fixed{VT_ARRAY, OT_INPLACE, 0, SVF_LAST | SVF_LINES, offsetof(Rec, fixed), &kFixed};
SVD v_group{VT_STRUCT, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, grp), &kGroup};
const SED kLists[] = {{"List", &v_list}, {"Fixed", &v_fixed}, {"Group", &v_group}, {nullptr, nullptr}};

// #Objects: a block of 4 bytes with a string behind them, and a page layout with a list behind it.
const VSD_STRING kUnlimited{0};
SVD v_head{VT_LONG, OT_INPLACE, REP_DEC, SVF_LAST, 0, nullptr};
// Inserted behind the 4 bytes of Head instead of stored in a fixed field, so the block grows with
// the text and no length limit is needed.
SVD v_text{VT_STRING, OT_INSERT, 0, SVF_LAST, 4, &kUnlimited};
const SED kBlockKeys[] = {{"Head", &v_head}, {"Text", &v_text}, {nullptr, nullptr}};
const VSD_USEGH kBlock{4, kBlockKeys};
const SVD kLineElem{VT_LONG, OT_INSERT, REP_DEC, SVF_LAST, 0, nullptr};
// The counter lies inside the page layout record, while the elements go behind it, at sizeof(PLO).
const VSD_ARRAY kLines{4, offsetof(PLO, nxlines), 0, &kLineElem, 0};
SVD v_format{VT_WORD, OT_INPLACE, REP_DEC, SVF_LAST, offsetof(PLO, format), nullptr};
SVD v_lines{VT_ARRAY, OT_INSERT, 0, SVF_LAST, sizeof(PLO), &kLines};
const SED kPloKeys[] = {{"Format", &v_format}, {"Lines", &v_lines}, {nullptr, nullptr}};
const VSD_TSEGH kPlo{RK_PLO, 0, kPloKeys};
SVD v_anon_blk{VT_BLOCK, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, hblk), &kBlock};
SVD v_anon_obj{VT_OBJECT, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, hobj), &kPlo};
const SED kObjects[] = {{"", &v_anon_blk}, {"", &v_anon_obj}, {nullptr, nullptr}};

// #Hooks
const VSD_STRING kFile{sizeof rec.file};
// For this type the fifth value is not an offset into Rec: the hook receives it as its index,
// hence "read 5" and "write 5".
SVD v_special{VT_SPECIAL, OT_INPLACE, 0, SVF_LAST, 5, nullptr};
SVD v_file{VT_STRING, OT_INPLACE, 0, SVF_LAST | SVF_FILE, offsetof(Rec, file), &kFile};
const SED kHooks[] = {{"Hook", &v_special}, {"File", &v_file}, {nullptr, nullptr}};

// The position in the table gives the mask bit: 0x1 for Values, 0x2 for Lists, 0x4 for Objects and
// 0x8 for Hooks, so 0xF takes all four. Reordering the table would change what each test loads.
SBD sections[] = {{"Values", &rec, kValues, sizeof rec},
                  {"Lists", &rec, kLists, sizeof rec},
                  {"Objects", &rec, kObjects, sizeof rec},
                  {"Hooks", &rec, kHooks, sizeof rec},
                  {nullptr, nullptr, nullptr, 0}};

// What the hooks saw.
std::vector<std::string> calls;

// Records the call, then handles one value in the setup text. Saving opens a gap of 8 bytes at
// *pos, fills it with the text and moves *pos behind it; reading moves *pos over the characters it
// takes and stops in front of the line end.
int32_t special(int16_t save, int32_t index, int32_t htext, uint32_t* pos)
{
    calls.push_back((save ? "write " : "read ") + std::to_string(index));
    if (save) {
        const char text[] = "(hooked)";
        int32_t r = emm_ins(htext, *pos, sizeof text - 1, nullptr);
        if (r >= 0)
            r = emm_put(htext, *pos, sizeof text - 1, text);
        *pos += sizeof text - 1;
        return r;
    }
    // Takes the rest of the line.
    std::string s = vxt::bytes_of(htext);
    while (*pos < s.size() && s[*pos] != '\r' && s[*pos] != '\n' && s[*pos])
        calls.back() += s[(*pos)++];
    return 0;
}

int32_t file_hook(char* value, const SVD* binding)
{
    calls.push_back(std::string("file ") + value + (binding == &v_file ? " (File)" : " (?)"));
    return 0;
}

const char kHeader[] = "TEST Setup";
// A value on a line of its own.
const std::string kLine = "\r\n" + std::string(19, ' ');
const char kDefaults[] =
    "TEST Setup\r\n\r\n"
    "#Values\r\n"
    " B                = $05\r\n"
    " L                = 42\r\n"
    " Name             = \"dflt\"\r\n"
    " Switch           = On\r\n"
    "\r\n"
    "#Lists\r\n"
    " List             = [1 2 3]\r\n"
    "\r\n"
    "#Objects\r\n"
    " Head             = 7\r\n"
    "\r\n"
    "#Hooks\r\n"
    " File             = \"x.dat\"\r\n"
    "\r\n";

SETD desc{kHeader, sections, kDefaults, {1, 10000, {}}, special, file_hook};

class SetupEngine : public vxt::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The base measure and the setup measure start out equal, so "~" values are not scaled
        // unless a test changes desc.setm, which is why that is restored here too.
        mca_mset(MEA_BASE, 1, 10000);
        rec = Rec{};
        calls.clear();
        desc.setm = {1, 10000, {}};
    }

    std::string path(const char* name = "test.set") const { return (dir / name).string(); }
    int32_t load_text(const std::string& body, uint32_t mask)
    {
        vxtest::write_file(dir / "test.set", std::string(kHeader) + "\r\n" + body);
        return set_load(&desc, path().c_str(), mask);
    }

    vxtest::TempDir dir;
};

TEST_F(SetupEngine, MissingOrForeignFileLoadsTheDefaultText)
{
    rec.l = -1;
    // The code reports that the default text was used. The load itself has been carried out, as
    // the filled fields below show.
    EXPECT_EQ(set_load(&desc, path("none.set").c_str(), 0xF), SET_EDEFAULT);
    EXPECT_EQ(rec.b, 5);
    EXPECT_EQ(rec.l, 42);
    EXPECT_STREQ(rec.name, "dflt");
    EXPECT_EQ(rec.flags, 0x4u);
    EXPECT_EQ(rec.count, 3u);
    EXPECT_EQ(rec.list[2], 3);
    EXPECT_NE(rec.hblk, 0);
    EXPECT_EQ(vxt::u32_at(rec.hblk, 0), 7);

    // One byte off in the header: the file is not one of ours.
    rec = Rec{};
    vxtest::write_file(dir / "test.set", "TEST Setuq\r\n#Values\r\n L = 9\r\n");
    EXPECT_EQ(set_load(&desc, path().c_str(), 0x1), SET_EDEFAULT);
    EXPECT_EQ(rec.l, 42);
}

TEST_F(SetupEngine, SectionsComeWholeFromTheFileElseFromTheDefaults)
{
    rec.b = 99;
    ASSERT_EQ(load_text("#Values\r\n L = 8\r\n", 0x3), 0);
    EXPECT_EQ(rec.l, 8);
    EXPECT_EQ(rec.b, 99) << "a key the file's section lacks keeps its value";
    EXPECT_EQ(rec.flags, 0u);
    EXPECT_EQ(rec.count, 3u) << "#Lists came from the default text";
    EXPECT_EQ(rec.hblk, 0) << "#Objects is not in the mask";
}

// One line of input, a way to read the field it should change, and the expected value. The
// accessors capture nothing, so they convert to plain function pointers, and int64_t holds both -5
// and 4294967295 unchanged.
struct Reading {
    const char* line;
    int64_t (*field)();
    int64_t want;
};

TEST_F(SetupEngine, ReadsEveryNotation)
{
    const Reading cases[] = {
        {"B = -5", [] { return int64_t{rec.b}; }, -5},
        {"B = $FB", [] { return int64_t{rec.b}; }, -5},
        {"UB = 'A'", [] { return int64_t{rec.ub}; }, 'A'},
        {"UB = '\\0'", [] { return int64_t{rec.ub}; }, 0},
        {"UW = %101", [] { return int64_t{rec.uw}; }, 5},
        {"W = -300", [] { return int64_t{rec.w}; }, -300},
        {"L = Big", [] { return int64_t{rec.l}; }, 1000000},
        {"L = ~3", [] { return int64_t{rec.l}; }, 30},
        {"L = nonsense", [] { return int64_t{rec.l}; }, 0},
        {"L \t=\t  12", [] { return int64_t{rec.l}; }, 12},
        {"UL = 4294967295", [] { return int64_t{rec.ul}; }, 0xFFFFFFFF},
        {"UL = -1", [] { return int64_t{rec.ul}; }, 0xFFFFFFFF},
        {"BE = $01020304", [] { return int64_t{rec.be[0]} << 24 | rec.be[3]; }, 0x01000004},
        {"Len = ~2", [] { return int64_t{rec.len} << 8 | rec.lflags; }, 20 << 8 | 1},
        {"Len = 2", [] { return int64_t{rec.len} << 8 | rec.lflags; }, 2 << 8 | 0},
        {"Switch = On", [] { return int64_t{rec.flags}; }, 0x4 | 0x100},
        {"Switch = Off", [] { return int64_t{rec.flags}; }, 0x100},
        {"Switch = Maybe", [] { return int64_t{rec.flags}; }, 0x104},
        {"Bits = <One Two>", [] { return int64_t{rec.bits}; }, 0x83},
        {"Bits = <>", [] { return int64_t{rec.bits}; }, 0x80},
        {"Bits = <$10 8>", [] { return int64_t{rec.bits}; }, 0x98},
        {"Mask = <Low 2>", [] { return int64_t{rec.flags}; }, 0x107},
    };
    for (const Reading& c : cases) {
        rec = Rec{};
        // A start value that no L case expects, so the 0 for "nonsense" is known to have been
        // written.
        rec.l = -1;
        rec.bits = 0x80;  // bit lists add bits, never clear them
        // 0x4 is set so that Off has something to clear, and 0x100 has no name, so it must come
        // through: On and Maybe leave 0x104, Off gives 0x100, <Low 2> gives 0x107.
        rec.flags = 0x104;
        // With the base at 10000 and this at 1000, "~" values grow tenfold: ~3 is stored as 30 and
        // ~2 as 20, while a plain 2 stays 2.
        desc.setm = {1, 1000, {}};  // the setup measure: micrometres
        ASSERT_EQ(load_text(std::string("#Values\r\n ") + c.line + "\r\n", 0x1), 0) << c.line;
        EXPECT_EQ(c.field(), c.want) << c.line;
    }
}

TEST_F(SetupEngine, ToleratesWhatItCannotRead)
{
    // Eleven letters for Name are cut to 7, so that the closing zero fits into the 8 bytes. In the
    // case with the open quote, 4 means that name[0] stayed 0 and that L on the next line was
    // still read.
    const Reading cases[] = {
        // The first token after "=" is skipped: a value written against it is lost.
        {"L =5\r\n", [] { return int64_t{rec.l}; }, 0},
        // ... and the key on the next line is still read.
        {"L =5\r\n UL = 6\r\n", [] { return int64_t{rec.ul}; }, 6},
        {"L = 12 UL = 5\r\n", [] { return int64_t{rec.ul}; }, 77},
        {"Unknown = 3\r\n L = 8\r\n", [] { return int64_t{rec.l}; }, 8},
        {"Name = \"abcdefghijk\"\r\n", [] { return int64_t(std::strlen(rec.name)); }, 7},
        {"Name = \"abc\r\n L = 4\r\n", [] { return int64_t(rec.name[0]) << 8 | rec.l; }, 4},
        {"\r\n\r\n   L = 9\r\n", [] { return int64_t{rec.l}; }, 9},
    };
    for (const Reading& c : cases) {
        rec = Rec{};
        rec.l = -1;
        // 77 shows whether UL was reached: a second key on the line of L is not read, one on the
        // next line is.
        rec.ul = 77;
        ASSERT_EQ(load_text(std::string("#Values\r\n ") + c.line, 0x1), 0) << c.line;
        EXPECT_EQ(c.field(), c.want) << c.line;
    }
}

TEST_F(SetupEngine, ListsAndGroups)
{
    rec.fixed[1] = rec.fixed[2] = -9;
    ASSERT_EQ(load_text("#Lists\r\n List = [1 2]\r\n Fixed = [7]\r\n Group = {5}\r\n", 0x2), 0);
    EXPECT_EQ(rec.count, 2u);
    EXPECT_EQ(rec.list[1], 2);
    EXPECT_EQ(rec.fixed[0], 7);
    EXPECT_EQ(rec.fixed[1], -9) << "a short list leaves the rest as it was";
    EXPECT_EQ(rec.grp[0], 5);
    EXPECT_EQ(rec.grp[1], 0) << "a short group leaves the rest zero";

    // More than the list holds: the rest is passed over up to the list's own bracket.
    rec = Rec{};
    // The values past the limit, the nested [5] included, must be skipped up to the matching
    // bracket, or Group and Fixed on the next lines would not be read.
    ASSERT_EQ(load_text("#Lists\r\n List = [1 2 3 4 [5] 6]\r\n Group = {1 2 3}\r\n Fixed = [1 2 3 4]\r\n", 0x2), 0);
    EXPECT_EQ(rec.count, 4u);
    EXPECT_EQ(rec.grp[1], 2);
    EXPECT_EQ(rec.fixed[2], 3);

    // A list that never closes stops at the next section, which is still read.
    rec = Rec{};
    ASSERT_EQ(load_text("#Lists\r\n List = [1 2\r\n#Values\r\n L = 3\r\n", 0x3), 0);
    EXPECT_EQ(rec.count, 2u);
    EXPECT_EQ(rec.l, 3);

    rec = Rec{};
    ASSERT_EQ(load_text("#Lists\r\n List = []\r\n", 0x2), 0);
    EXPECT_EQ(rec.count, 0u);
}

TEST_F(SetupEngine, ObjectsAndBlocksAreMadeWhenALineReachesThem)
{
    ASSERT_EQ(load_text("#Objects\r\n Lines = [10 20]\r\n Text = \"hello\"\r\n Lines = [30]\r\n", 0x4), 0);
    ASSERT_NE(rec.hblk, 0) << "the block stands before the page layout";
    ASSERT_NE(rec.hobj, 0);
    // Head was not given, so its four bytes are zero; the text follows with its closing zero, 4 +
    // 6 = 10 bytes.
    EXPECT_EQ(vxt::bytes_of(rec.hblk), std::string("\0\0\0\0hello\0", 10));
    const PLO plo = vxt::read_rec<PLO>(rec.hobj);
    EXPECT_EQ(plo.hd.type, RK_PLO);
    EXPECT_EQ(plo.nxlines, 1u);
    // Each list is inserted behind the record: the one read last comes first.
    EXPECT_EQ(vxt::u32_at(rec.hobj, sizeof(PLO)), 30);
    EXPECT_EQ(vxt::u32_at(rec.hobj, sizeof(PLO) + 4), 10);

    // The text behind a value is matched as a key too, so any line of the section makes them;
    // a section without lines makes none.
    rec = Rec{};
    ASSERT_EQ(load_text("#Objects\r\n Head = 1\r\n", 0x4), 0);
    EXPECT_NE(rec.hobj, 0);
    rec = Rec{};
    ASSERT_EQ(load_text("#Objects\r\n#Hooks\r\n", 0x4), 0);
    EXPECT_EQ(rec.hblk, 0);
    EXPECT_EQ(rec.hobj, 0);
}

TEST_F(SetupEngine, HooksSeeTheirValues)
{
    ASSERT_EQ(load_text("#Hooks\r\n Hook = abc\r\n File = \"f.dat\"\r\n", 0x8), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"read 5abc", "file f.dat (File)"}));
}

TEST_F(SetupEngine, WritesEveryNotation)
{
    rec.b = -1;
    rec.ub = 'q';
    rec.w = -300;
    rec.uw = 5;
    rec.l = 1000000;
    rec.ul = 30;
    rec.len = 20;
    rec.lflags = 1;
    rec.be[0] = 0xA1;
    rec.be[3] = 0x04;
    std::strcpy(rec.name, "abc");
    rec.bits = 0x8003;
    rec.flags = 0x4 | 0x1 | 0x40 | 0x200;  // a name after bits another key writes
    rec.count = 2;
    rec.list[0] = 1;
    rec.list[1] = -2;
    rec.fixed[2] = 3;
    rec.grp[0] = 4;
    std::strcpy(rec.file, "x.dat");
    desc.setm = {1, 1000, {}};
    // hblk and hobj are still zero here, so #Objects is written as a bare heading without keys.
    ASSERT_EQ(set_save(&desc, path().c_str(), 0xF), 0);
    EXPECT_EQ(vxtest::read_file(dir / "test.set"),
              "TEST Setup\r\n\r\n"
              "#Values\r\n"
              " B                = $FFFFFFFF\r\n"
              " UB               = 'q'\r\n"
              " W                = -300\r\n"
              " UW               = %0000000000000101\r\n"
              " L                = Big\r\n"
              " UL               = ~3\r\n"
              " Len              = ~2\r\n"
              " BE               = $A1000004\r\n"
              " Name             = \"abc\"\r\n"
              " Bits             = <One Two $8000>\r\n"
              " Switch           = On\r\n"
              " Mask             = <Low High>\r\n"
              "\r\n"
              "#Lists\r\n"
              " List             = [1 -2]\r\n"
              " Fixed            = " + kLine + "[" + kLine + "0" + kLine + "0" + kLine + "3" + kLine + "]" +
                  kLine + "\r\n"
              " Group            = {4 0}\r\n"
              "\r\n"
              "#Objects\r\n"
              "\r\n"
              "#Hooks\r\n"
              " Hook             = (hooked)\r\n"
              " File             = \"x.dat\"\r\n"
              "\r\n");
    // Saving calls the special hook but not the file hook, although File was written.
    EXPECT_EQ(calls, std::vector<std::string>{"write 5"});
}

TEST_F(SetupEngine, WritesTheKeysOfObjectsAndBlocks)
{
    // A new block starts zeroed, so Head is saved as 0 without having been read. nxlines, set by
    // the load, gives the two values to write for Lines.
    ASSERT_EQ(load_text("#Objects\r\n Text = \"hi\"\r\n Format = 3\r\n Lines = [8 9]\r\n", 0x4), 0);
    ASSERT_EQ(set_save(&desc, path().c_str(), 0x4), 0);
    EXPECT_EQ(vxtest::read_file(dir / "test.set"),
              "TEST Setup\r\n"
              "#Objects\r\n"
              " Head             = 0\r\n"
              " Text             = \"hi\"\r\n"
              " Format           = 3\r\n"
              " Lines            = [8 9]\r\n"
              "\r\n");
}

TEST_F(SetupEngine, SavingKeepsWhatItDoesNotWrite)
{
    // Four kinds of text meet here: free text before the first section, a section in the mask, one
    // the table does not know, and one it knows but the mask leaves out. Only the second is
    // rewritten, and as a whole, so the comment written by hand goes with it.
    const std::string before =
        "TEST Setup; a comment after the header\r\n"
        "text before the first section\r\n"
        "#Lists\r\n"
        " List = [9]  ; written by hand\r\n"
        "#Foreign\r\n"
        " Whatever = 1\r\n"
        "#Hooks\r\n"
        " File = \"kept\"\r\n";
    vxtest::write_file(dir / "test.set", before);
    rec.count = 1;
    rec.list[0] = 5;
    rec.l = 6;
    ASSERT_EQ(set_save(&desc, path().c_str(), 0x3), 0);
    EXPECT_EQ(vxtest::read_file(dir / "test.set"),
              "TEST Setup; a comment after the header\r\n"
              "text before the first section\r\n"
              // #Values was missing: it goes before the first later section the file has.
              "#Values\r\n"
              " B                = $00\r\n"
              " UB               = '\\0'\r\n"
              " W                = 0\r\n"
              " UW               = %0000000000000000\r\n"
              " L                = 6\r\n"
              " UL               = ~0\r\n"
              " Len              = 0\r\n"
              " BE               = $00000000\r\n"
              " Name             = \"\"\r\n"
              " Bits             = <>\r\n"
              " Switch           = Off\r\n"
              " Mask             = <>\r\n"
              "\r\n"
              "#Lists\r\n"
              " List             = [5]\r\n"
              " Fixed            = " + kLine + "[" + kLine + "0" + kLine + "0" + kLine + "0" + kLine + "]" +
                  kLine + "\r\n"
              " Group            = {0 0}\r\n"
              "\r\n"
              "#Foreign\r\n"
              " Whatever = 1\r\n"
              "#Hooks\r\n"
              " File = \"kept\"\r\n");

    // A missing section with no later one in the file goes to the end, on a line of its own.
    vxtest::write_file(dir / "test.set", "TEST Setup\r\n#Values\r\n L = 1");
    ASSERT_EQ(set_save(&desc, path().c_str(), 0x8), 0);
    EXPECT_EQ(vxtest::read_file(dir / "test.set"),
              "TEST Setup\r\n#Values\r\n L = 1\r\n#Hooks\r\n Hook             = (hooked)\r\n"
              " File             = \"\"\r\n\r\n");

    // A file of another kind is replaced.
    vxtest::write_file(dir / "test.set", "TEST Setuq\r\n#Hooks\r\n");
    ASSERT_EQ(set_save(&desc, path().c_str(), 0x8), 0);
    EXPECT_EQ(vxtest::read_file(dir / "test.set"),
              "TEST Setup\r\n\r\n#Hooks\r\n Hook             = (hooked)\r\n File             = \"\"\r\n\r\n");
}

TEST_F(SetupEngine, RoundTrip)
{
    // Bits gets 0x2 from its name and 0x100 from the plain number 256, 0x102 in all, and the part
    // without a name has to survive the trip as well.
    ASSERT_EQ(load_text("#Values\r\n B = -3\r\n UB = 200\r\n W = -2\r\n UW = 65535\r\n L = -40\r\n UL = 7\r\n"
                        " Len = ~5\r\n BE = $FFEEDDCC\r\n Name = \"x y\"\r\n Bits = <Two 256>\r\n Switch = On\r\n"
                        " Mask = <Low>\r\n#Lists\r\n List = [4 3 2 1]\r\n Fixed = [1 2 3]\r\n Group = {-1 -2}\r\n",
                        0x3),
              0);
    const Rec first = rec;
    ASSERT_EQ(set_save(&desc, path("out.set").c_str(), 0x3), 0);
    // Cleared first, so that equal bytes can only come from out.set, which holds both sections in
    // the mask.
    rec = Rec{};
    ASSERT_EQ(set_load(&desc, path("out.set").c_str(), 0x3), 0);
    EXPECT_EQ(std::memcmp(&first, &rec, sizeof rec), 0);
}

TEST_F(SetupEngine, RefusesUnboundedFieldsInPlace)
{
    // A length of 0 means no limit, which suits v_text because that string is inserted. name has 8
    // bytes in the middle of Rec, so an unlimited string there could run over count, and the load
    // returns SET_EBADDESC.
    const VSD_STRING unlimited{0};
    SVD bad{VT_STRING, OT_INPLACE, 0, SVF_LAST, offsetof(Rec, name), &unlimited};
    const SED keys[] = {{"Name", &bad}, {nullptr, nullptr}};
    SBD sbd[] = {{"Values", &rec, keys, sizeof rec}, {nullptr, nullptr, nullptr, 0}};
    SETD d{kHeader, sbd, nullptr, {1, 10000, {}}, nullptr, nullptr};
    vxtest::write_file(dir / "test.set", "TEST Setup\r\n#Values\r\n Name = \"a\"\r\n");
    EXPECT_EQ(set_load(&d, path().c_str(), 0x1), SET_EBADDESC);
}

TEST_F(SetupEngine, MemoryFailuresAreReturned)
{
    // Running out of memory must come back as EMM_ENOMEM and not be covered by the SET_EDEFAULT
    // that a file not found gives otherwise.
    vxt::fail_allocation(1);
    EXPECT_EQ(set_load(&desc, path("none.set").c_str(), 0xF), EMM_ENOMEM);
    vxt::fail_allocation(2);
    EXPECT_EQ(load_text("#Objects\r\n Head = 1\r\n", 0x4), EMM_ENOMEM);
    // No handle is left in the record when the load fails, so zero still means that there is no
    // block.
    EXPECT_EQ(rec.hblk, 0);
}

}  // namespace
