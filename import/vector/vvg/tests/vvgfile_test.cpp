// The own vector file against hand-built files: versions, old colours, dropped entries inside
// groups, damaged lengths, and our writer's files read back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/tests/fixture.h"
#include "vvgfile.h"
#include "vvgfix.h"
#include "vxk/files.h"
#include "vxk/vector.h"

namespace {

using Bytes = std::vector<uint8_t>;

using vvgfix::Be;
using vvgfix::file;
using vvgfix::group;

// A path object in file layout: box 0 0 16384 16384, the two colour words, the line bits and a
// path of a move and a line.
Bytes path(uint16_t type, uint32_t area, uint32_t line, uint32_t ldef = 0)
{
    // Seven words take 14 bytes, so this record is 26 + 14 = 40 bytes in the file. The tests below
    // expect 42 in memory, where the head is 28 bytes.
    return vvgfix::path(type, {0, 10, 20, 1, 30, 40, 15}, area, line, ldef);
}

// What one vvg_read gave back: its result, the alert it names (0 if none) and the drawing.
struct Read {
    int32_t r = 0;
    int16_t alert = 0;
    VvgDrawing d;
};
// Runs the reader with a colour callback that needs no document. It stores its own arguments in
// the colour, so a test sees which pattern entry was asked for: index 5 in black comes back as red
// 5, green 1.
Read read(const Bytes& f)
{
    Read x;
    x.r = vvg_read(f.data(), f.size(), "VELMORA", [](uint32_t index, bool black, RDEF* out) {
        *out = RDEF{};
        out->spec = 1;  // a list reference the test can tell
        out->red = uint8_t(index), out->green = black;
        return 0;
    }, x.d, &x.alert);
    return x;
}

// Copied out with memcpy because records lie at arbitrary offsets of a byte vector. The caller
// must make sure a whole VOH fits at off; nothing here checks it.
VOH voh_at(const VvgDrawing& d, size_t off)
{
    VOH v;
    std::memcpy(&v, d.objects.data() + off, sizeof v);
    return v;
}
// The same for a group's head, which takes 32 bytes in memory against 14 in the file.
GVOH gvoh_at(const VvgDrawing& d, size_t off)
{
    GVOH g;
    std::memcpy(&g, d.objects.data() + off, sizeof g);
    return g;
}
// Reads in the machine's own byte order, so a right value also shows that the reader swapped the
// file's big-endian word.
int16_t word_at(const VvgDrawing& d, size_t off)
{
    int16_t w;
    std::memcpy(&w, d.objects.data() + off, 2);
    return w;
}
// Gives spec:red,green,blue as one string, so a failed comparison prints the whole colour.
std::string rgb(RDEF c) { return std::to_string(c.spec) + ":" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue); }

class VvgFile : public vxt::StoreTest {};

TEST_F(VvgFile, VersionsAndOldColours)
{
    // Old colours: pflag 1 colour 1 index 30 is a 70 % grey; pflag 1 colour 0 white; index 0 none;
    // pflag 0 index 5 a pattern entry.
    const uint32_t grey30 = 1u << 16 | 1u << 12 | 30, white = 1u << 12 | 30, pattern5 = 1u << 16 | 5;
    // Index 30 leaves 70 % of 255, which is 178.5 and is cut to 178. From 1100 on the word holds
    // the channels itself and its top four bits the spec: 0x20112233 is spec 2 with 17, 34, 51.
    const struct {
        int16_t version;
        uint32_t area, line;
        std::string want_area, want_line;
    } cases[] = {
        {1000, grey30, 0, "0:178,178,178", "2:0,0,0"},
        {1099, white, pattern5, "0:255,255,255", "1:5,1,0"},
        {1100, 0x00FF8040, 0x20112233, "0:255,128,64", "2:17,34,51"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const Read x = read(file(c.version, Be().raw(path(4, c.area, c.line, 0x5A000010u)).w(48).b));
        ASSERT_EQ(x.r, 0);
        EXPECT_EQ(x.d.version, c.version);
        EXPECT_EQ(x.d.width, 7200);
        EXPECT_EQ(x.d.height, 3600);
        // The 26-byte file head becomes a 28-byte VOH, the seven words stay 14 bytes, and the
        // closing entry 48 becomes the 2-byte VO_END at offset 42.
        ASSERT_EQ(x.d.objects.size(), 28u + 14 + 2);
        const VOH v = voh_at(x.d, 0);
        EXPECT_EQ(v.type, 4);
        EXPECT_EQ(v.nxtoff, 42u);
        EXPECT_EQ(v.width, 16384);
        EXPECT_EQ(rgb(v.ardef), c.want_area);
        EXPECT_EQ(rgb(v.lrdef), c.want_line);
        // Both old area words resolve to plain colours without the callback, and those must carry
        // view 4.
        if (c.version != 1100) {
            EXPECT_EQ(v.ardef.view, 4);
        }
        // 0x5A000010: ends 1 and 1, join 2, fill type 4, width 16.
        EXPECT_EQ(v.ldef.lstart, 1u);
        EXPECT_EQ(v.ldef.lend, 1u);
        EXPECT_EQ(v.ldef.ljoin, 2u);
        // The top bits of 0x5A000010 read 01 01 10 100: two bits for each end, two for the join,
        // then three for the fill type, which cross into the next byte.
        EXPECT_EQ(v.ldef.ftype, 4u);
        EXPECT_EQ(v.ldef.width, 16u);
        EXPECT_EQ(word_at(x.d, 28 + 2), 10);
        EXPECT_EQ(word_at(x.d, 28 + 12), 15);
        EXPECT_EQ(word_at(x.d, 42), VO_END);
    }
    // Version 1200 holds the packed objects as they are.
    Bytes packed(sizeof(VOH));
    VOH v{};
    // nxtoff 30 is the 28-byte head plus a single path word.
    v.type = 4, v.nxtoff = 30, v.width = 100;
    std::memcpy(packed.data(), &v, sizeof v);
    // Low byte first, unlike the older versions: 15 ends the path and 255 is VO_END. The objects
    // are compared whole, so any swapping or conversion would show.
    packed.insert(packed.end(), {15, 0, 255, 0});
    const Read raw = read(file(1200, packed));
    ASSERT_EQ(raw.r, 0);
    EXPECT_EQ(raw.d.objects, packed);
    // One above 1200 is already refused, with alert 70 instead of the 17 of a foreign or damaged
    // file.
    const Read newer = read(file(1201, path(4, 0, 0)));
    EXPECT_EQ(newer.r, VVG_EFORMAT);
    EXPECT_EQ(newer.alert, 70);
}

TEST_F(VvgFile, DroppedEntriesShrinkTheirGroups)
{
    // Six bytes with no length field, whereas the type-34 entry below carries its own length, 12,
    // at offset 4. The reader has to step over both kinds correctly to find the next entry.
    const Bytes drop33 = Be().w(33).w(0).w(0).b;
    const Bytes drop34 = Be().w(34).w(0).l(12).l(0).b;
    const Bytes inner = group(Be().raw(drop34).raw(path(64, 0, 0)).raw(drop33).b);
    // The record of three bytes put before the drawing has to be skipped by its length, and leaves
    // the drawing record at an odd offset.
    const Read x = read(file(1100, Be().raw(group(Be().raw(drop33).raw(inner).raw(path(4, 0, 0)).b)).w(48).b, {{1, 2, 3}}));
    ASSERT_EQ(x.r, 0);
    const GVOH outer = gvoh_at(x.d, 0);
    EXPECT_EQ(outer.type, 32);
    // Group lengths are rebuilt from what is kept. In the file the outer group has 14 + 6 + 72 +
    // 40 = 132 bytes; in memory it has 32 + 74 + 42 = 148, so its inner group starts at 32, the
    // paths at 64 and 106, and the end word at 148.
    EXPECT_EQ(outer.nxtoff, 32u + (32 + 42) + 42);
    EXPECT_EQ(outer.visoff, 32u);
    EXPECT_EQ(outer.invoff, 0);
    EXPECT_EQ(outer.id, 0);
    EXPECT_EQ(outer.xpos, 1);
    EXPECT_EQ(outer.height, 4);
    const GVOH in = gvoh_at(x.d, 32);
    EXPECT_EQ(in.nxtoff, 32u + 42);
    EXPECT_EQ(voh_at(x.d, 64).type, 4);  // 64 reads as a path object
    EXPECT_EQ(voh_at(x.d, 106).type, 4);
    EXPECT_EQ(word_at(x.d, 148), VO_END);
    EXPECT_EQ(x.d.objects.size(), 150u);
}

TEST_F(VvgFile, RefusesWhatDoesNotFit)
{
    Bytes short_record = file(1100, path(4, 0, 0));
    // The file's head takes 12 bytes and the record's type 2, so the length stands at bytes 14 to
    // 17. A drawing record needs at least the 4 bytes of its width and height.
    short_record[12 + 5] = 3;  // drawing record 3 bytes long
    Bytes long_record = file(1100, path(4, 0, 0));
    // Byte 16 counts 256s, so the length 44 becomes 300.
    long_record[12 + 4] = 1;  // 65,536 bytes more than the file holds
    Bytes odd_path = path(4, 0, 0);
    // Byte 5 is the lowest of the path's length: 40 becomes 41, leaving 15 bytes for 2-byte words.
    odd_path[5] += 1;
    Bytes deep;
    // Each length agrees with its contents, from 14 bytes innermost to 1400 outermost.
    for (int i = 0; i < 100; ++i)
        deep = group(deep);
    Bytes foreign = file(1100, path(4, 0, 0));
    foreign[0] = 'X';
    // A file that merely lacks a drawing gives FIM_EEOF and no alert; the damaged and foreign ones
    // give VVG_EFORMAT with alert 17.
    const struct {
        const char* name;
        Bytes f;
        int32_t r;
        int16_t alert;
    } cases[] = {
        {"another product's file", foreign, VVG_EFORMAT, 17},
        {"too short for its head", Bytes{'V', 'E'}, VVG_EFORMAT, 17},
        {"no drawing record", Be().raw(Bytes{'V', 'E', 'L', 'M', 'O', 'R', 'A', 'V', 'V', 'G'}).w(1100).w(9).l(2).w(0).b, FIM_EEOF, 0},
        {"a record length below 4", short_record, VVG_EFORMAT, 17},
        {"a record beyond the file", long_record, VVG_EFORMAT, 17},
        {"a group longer than its list", file(1100, Be().w(32).l(400).l(0).l(0).w(48).b), VVG_EFORMAT, 17},
        {"a type-34 entry longer than its list", file(1100, Be().w(34).w(0).l(4000).w(48).b), VVG_EFORMAT, 17},
        {"a path of half a word", file(1100, odd_path), VVG_EFORMAT, 17},
        {"groups nested without end", file(1100, deep), VVG_EFORMAT, 17},
        {"version 1200 objects that do not walk", file(1200, Be().l(0x04000000).l(0xFFFF0000).w(255).b), VVG_EFORMAT, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read x = read(c.f);
        EXPECT_EQ(x.r, c.r);
        EXPECT_EQ(x.alert, c.alert);
        // A refusal must not hand out the objects converted before the fault was met.
        EXPECT_TRUE(x.d.objects.empty());
    }
}

// Paths that their records end before an end word are taken as they stand, the records' sizes
// following the file, and written back byte for byte: opening them in the editor ends them.
TEST_F(VvgFile, PathsWithoutTheirEndWordAreTakenAsTheyStand)
{
    const Bytes f = vvgfix::open_paths();
    const Read x = read(f);
    ASSERT_EQ(x.r, 0);
    // Six and ten words give records of 40 and 48 bytes. The group starts at 40 and takes 32 + 40
    // + 48 = 120, so the last curve is at 160 and the whole is 210 bytes with the end word.
    const size_t line = 28 + 2 * vvgfix::kOpenLine.size(), curve = 28 + 2 * vvgfix::kOpenCurve.size();
    EXPECT_EQ(voh_at(x.d, 0).nxtoff, line);
    EXPECT_EQ(gvoh_at(x.d, line).nxtoff, 32 + line + curve);
    EXPECT_EQ(voh_at(x.d, line + 32 + line).type, 2);
    EXPECT_EQ(voh_at(x.d, 2 * line + 32 + curve).nxtoff, curve);
    EXPECT_EQ(word_at(x.d, 28 + 2 * 5), 16384) << "the line's last word";
    ASSERT_EQ(x.d.objects.size(), 2 * line + 32 + 2 * curve + 2);
    EXPECT_EQ(word_at(x.d, x.d.objects.size() - 2), VO_END);
    Bytes out;
    ASSERT_EQ(vvg_write(x.d.objects.data(), uint32_t(x.d.objects.size()), x.d.width, x.d.height, "VELMORA", out), 0);
    // Equality down to the byte also relies on the fixture being version 1100, having no record
    // before the drawing and sides below 32768, which need no scaling.
    EXPECT_EQ(out, f);
}

TEST_F(VvgFile, WrittenFilesReadBack)
{
    const Bytes members = [] {
        const Read x = read(file(1100, Be().raw(path(4, 0x00FF0000, 0x00000080, 0x12345678)).raw(group(path(4, 0, 0x10FFFFFF))).w(48).b));
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns one.
        EXPECT_EQ(x.r, 0);
        return x.d.objects;
    }();
    Bytes out;
    // The height does not fit, so both sides shrink: 100000 becomes 32767 and 7200 * 32767 /
    // 100000 gives 2359.
    ASSERT_EQ(vvg_write(members.data(), uint32_t(members.size()), 7200, 100000, "VELMORA", out), 0);
    // 0x04 0x4C is 1100: the writer produces the big-endian layout, not the packed one of 1200.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), (Bytes{'V', 'E', 'L', 'M', 'O', 'R', 'A', 'V', 'V', 'G', 0x04, 0x4C}));
    EXPECT_EQ(Bytes(out.end() - 2, out.end()), (Bytes{0xFF, 0xFF}));
    const Read back = read(out);
    ASSERT_EQ(back.r, 0);
    // Only the natural size was scaled; the objects keep their own coordinates.
    EXPECT_EQ(back.d.objects, members);
    // The larger side at most 32767, the ratio kept.
    EXPECT_EQ(back.d.width, 2359);
    EXPECT_EQ(back.d.height, 32767);
}

}  // namespace
