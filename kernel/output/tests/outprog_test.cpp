// Output programs run against recording stages, and output redirection with stand-in modules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../outint.h"
#include "vxk/memory.h"
#include "vxwin/memory.h"

namespace mods {

std::vector<std::string> asked;       // "id/subfnc" in call order
// Sixteen modules, each answering 400 until a test says otherwise. The redirection tests show 400
// as the answer that lets the next module be asked.
std::vector<int32_t> answers(16, 400);  // by module id

}  // namespace mods

// Stands in for the kernel's module calls in this test program.
int32_t xmd_xfunc(int32_t id, int16_t fnc, void*)
{
    // Logged before the answer is looked up, so a module that declines is still in the list and
    // tests can check the order of asking.
    mods::asked.push_back(std::to_string(id) + "/" + std::to_string(fnc));
    // at() throws for an id above 15, and for a negative one too, since the cast makes it huge.
    // Test modules must keep to ids 0 to 15.
    return mods::answers.at(static_cast<size_t>(id));
}

namespace {

// What a stage saw.
struct Call {
    int stage;
    // Descriptors are copied by value, because the program's buffers are released when the run
    // ends. The addresses in them are for comparing afterwards, not for reading through.
    std::vector<ORD> bufs;
    std::vector<void*> real;
    std::vector<uint8_t> imm;
    CLR sarea, darea, clip;
    int32_t rxoff, ryoff;
    int16_t wrmode;
    uint16_t mirror;
    uint32_t first_pixel;  // of the first buffer operand at its clip's origin, read as 4 bytes
};

std::vector<Call> calls;
// Counts from 0 over all stage calls of a run. At -1 it matches no call, so every stage succeeds.
int fail_at = -1;  // the call that answers -7

// Common body of the recording stages. nbuf and nimm must agree with the operand list paired with
// the stage in its OFD, because that many entries are read from pbuf, preal and itab.
int32_t record(int stage, OFPB* p, int nbuf, int nimm)
{
    Call c{stage, {}, {}, {}, p->sarea, p->darea, p->clip, p->rxoff, p->ryoff, p->wrmode, p->mirror, 0};
    for (int i = 0; i < nbuf; ++i) {
        c.bufs.push_back(*p->pbuf[i]);
        c.real.push_back(p->preal[i]);
    }
    c.imm.assign(p->itab, p->itab + nimm);
    // The offset below takes 4 bytes a pixel, which fits only element size 3 here. For other
    // buffers first_pixel stays 0.
    if (nbuf > 0 && p->pbuf[0]->pbase && p->pbuf[0]->esize == 3) {
        const ORD& o = *p->pbuf[0];
        // Has to be read while the stage runs, since the buffer is gone later. With a clip at
        // 10,20 and rows of 120 bytes the offset is 20 * 120 + 10 * 4 = 2440.
        std::memcpy(&c.first_pixel,
                    static_cast<uint8_t*>(o.pbase) + int64_t{p->clip.y} * o.swidth + int64_t{p->clip.x} * 4, 4);
    }
    calls.push_back(c);
    // The call has already been stored, so its index is size() - 1 and a failing call is counted
    // in calls as well.
    return static_cast<int>(calls.size()) - 1 == fail_at ? -7 : 0;
}

const uint8_t kOne[] = {OUTP_BUF, OUTP_END};
const uint8_t kTwo[] = {OUTP_BUF, OUTP_BUF, OUTP_END};
const uint8_t kTwoImm[] = {OUTP_BUF, OUTP_BUF, OUTP_IMM, OUTP_END};
// Immediates and buffers may alternate in the program bytes. The stage still finds them sorted
// apart, buffers in pbuf and immediates in itab, each in program order.
const uint8_t kImmBufImm[] = {OUTP_IMM, OUTP_BUF, OUTP_IMM, OUTP_END};

int32_t one0(OFPB* p) { return record(0, p, 1, 0); }
int32_t two1(OFPB* p) { return record(1, p, 2, 0); }
int32_t mask0(OFPB* p) { return record(0, p, 2, 1); }
int32_t mask1(OFPB* p) { return record(1, p, 1, 2); }

// A stage's position in the table is the byte that calls it in a program, and the number its
// function passes to record, so Call::stage tells which entry ran.
const OFD kPage[] = {{one0, kOne}, {two1, kTwo}};
const OFD kMask[] = {{mask0, kTwoImm}, {mask1, kImmBufImm}};

// Blocks of the memory manager alive now.
int live_blocks()
{
    int n = 0;
    for (int32_t s = 1; s < 4096; ++s) {
        uint32_t size = 0;
        // Tries every handle of the form s * 4 + 3, from 7 to 16383, and counts those whose size
        // can be asked. Only differences between two counts matter to the tests.
        n += emm_size(s * 4 | 3, &size) >= 0;
    }
    return n;
}

// Gives each test a newly set up memory manager, a 256 x 256 destination and a request that lacks
// only pcmd and pofd. The request points at dst, so a test may still change dst after SetUp.
class OutputProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        calls.clear();
        fail_at = -1;
        // Neither the paper value 0xFFFFFF00 nor the 0x5A bytes of poke, so a stage that was
        // handed the destination instead of a buffer shows up in first_pixel. Filled before pbase
        // is taken, because assign may move the storage.
        pix.assign(256 * 256, 0x12345600);
        dst = ORD{};
        dst.pbase = pix.data();
        dst.width = 256;
        dst.height = 256;
        dst.nplanes = 1;
        dst.esize = 3;
        dst.swidth = 1024;
        dst.dpix = dst.dpiy = 96000;
        dst.docplane = -1;
        dst.flags = ORD_DEVICE | 0x04;
        req = OOPB{};
        req.podst = &dst;
        req.src_w = req.src_h = 256;
        req.sarea = req.darea = {0, 0, 100, 100};
        // Lies off the area's corner and has unequal sides, so that mixing up x with y, or the
        // clip with the area, changes the results.
        req.clip = {10, 20, 30, 40};
        req.rxoff = 1000;
        req.ryoff = 2000;
        // Differs from the 3 that stages drawing into a buffer are expected to get, which shows
        // where the request's own mode is applied.
        req.wrmode = 7;
    }
    void TearDown() override { vxwin_set_memory_status(nullptr); }

    // Free memory as the memory manager will report it.
    static void set_free(uint32_t avail)
    {
        MEMORYSTATUS ms{};
        ms.dwLength = sizeof ms;
        ms.dwAvailPhys = avail;
        vxwin_set_memory_status(&ms);
    }

    std::vector<uint32_t> pix;
    ORD dst{};
    OOPB req{};
};

TEST_F(OutputProgram, PageProgramDrawsIntoABufferAndTransfersIt)
{
    // One buffer is declared (0xC0, 0x00) and cleared (0xFC, 0x00). Stage 0 then draws into buffer
    // 0, and stage 1 takes buffer 0 and 0x8F, the destination. 0xFF ends the program.
    const uint8_t prog[] = {0x01, 0xC0, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x01, 0x00, 0x8F, 0xFF};
    req.pcmd = prog;
    req.pofd = kPage;
    ASSERT_EQ(out_obj(&req), 0);
    ASSERT_EQ(calls.size(), 2u);

    const Call& draw = calls[0];
    const ORD& b = draw.bufs[0];
    EXPECT_EQ(b.esize, 3);
    EXPECT_EQ(b.flags, dst.flags);
    // Stages work with an address; the handle of the block behind a buffer is not passed on to
    // them.
    EXPECT_EQ(b.bufh, 0);
    EXPECT_EQ(b.width, 30u);   // the clip's size
    EXPECT_EQ(b.height, 40u);
    EXPECT_EQ(b.swidth, 120u);
    EXPECT_EQ(draw.clip.x, 10);
    EXPECT_EQ(draw.clip.y, 20);
    EXPECT_EQ(draw.darea.w, 100u);
    EXPECT_EQ(draw.first_pixel, 0xFFFFFF00u) << "cleared to paper";
    EXPECT_EQ(draw.wrmode, 3);
    EXPECT_EQ(draw.rxoff, 1000);

    const Call& xfer = calls[1];
    EXPECT_EQ(xfer.bufs[1].pbase, dst.pbase);
    EXPECT_EQ(xfer.wrmode, 7);
    EXPECT_EQ(xfer.sarea.x, 0);
    EXPECT_EQ(xfer.sarea.w, 100u);
    EXPECT_EQ(xfer.clip.x, 10);
    EXPECT_EQ(xfer.clip.w, 30u);
    EXPECT_EQ(xfer.clip.h, 40u);
}

TEST_F(OutputProgram, MaskGroupProgramReadsInterleavedOperands)
{
    // Two buffers are declared and cleared, then four calls follow: stage 1 with 0, buffer 0, 0;
    // stage 1 with 1, buffer 1, 0; stage 0 with buffer 1, buffer 0, 1; stage 0 with buffer 0, the
    // destination, 0.
    const uint8_t prog[] = {0x02, 0x40, 0x00, 0x00, 0x01, 0xFC, 0x00, 0xFC, 0x01, 0x01, 0x00, 0x00, 0x00,
                            0x01, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x8F, 0x00, 0xFF};
    req.pcmd = prog;
    req.pofd = kMask;
    ASSERT_EQ(out_obj(&req), 0);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].stage, 1);
    EXPECT_EQ(calls[0].imm, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(calls[0].bufs[0].esize, 3);
    EXPECT_EQ(calls[1].stage, 1);
    EXPECT_EQ(calls[1].imm, (std::vector<uint8_t>{1, 0}));
    const ORD& mask = calls[1].bufs[0];
    EXPECT_EQ(mask.esize, 0);
    EXPECT_EQ(mask.nplanes, 1);
    // The one-bit buffer takes over the destination's flags and gains ORD_INVERTED, unlike the
    // buffer of the destination's own depth in the page program.
    EXPECT_EQ(mask.flags, 0x04u | ORD_DEVICE | ORD_INVERTED);
    EXPECT_EQ(mask.mode, 4);
    EXPECT_EQ(mask.docplane, -1);
    EXPECT_EQ(calls[2].stage, 0);
    EXPECT_EQ(calls[2].imm, (std::vector<uint8_t>{1}));
    // Equal addresses prove that the third call gets the very buffers the first two drew into, in
    // swapped order.
    EXPECT_EQ(calls[2].real[0], calls[1].real[0]);
    EXPECT_EQ(calls[2].real[1], calls[0].real[0]);
    EXPECT_EQ(calls[3].imm, (std::vector<uint8_t>{0}));
    EXPECT_EQ(calls[3].bufs[1].pbase, dst.pbase);
}

// Strips follow the free memory: 40000 reported free, a reserve of 15000 kept, 100000 bytes of
// buffers for 100 lines: strips of 25 lines, walked backwards where the destination's orientation
// starts at the far end.
TEST_F(OutputProgram, StripsFollowFreeMemoryAndOrientation)
{
    // 0xFE is the resume mark. The stage call before it runs once, and the one after it is
    // repeated for each strip, which makes 1 + 4 calls.
    const uint8_t prog[] = {0x01, 0x83, 0x01, 0x00, 0x00, 0xFE, 0x00, 0x00, 0xFF};
    const OFD stages[] = {{one0, kOne}};
    struct Case {
        uint16_t mirror;
        std::vector<int32_t> ys;
    };
    // With bit 1 of mirror clear, bit 4 alone turns the walk round. With bit 1 set, bit 2 decides
    // instead and in the opposite sense: 1 and 5 run backwards, 3 and 7 forwards.
    const Case cases[] = {
        {0, {0, 25, 50, 75}}, {2, {0, 25, 50, 75}}, {4, {75, 50, 25, 0}}, {6, {75, 50, 25, 0}},
        {1, {75, 50, 25, 0}}, {3, {0, 25, 50, 75}}, {5, {75, 50, 25, 0}}, {7, {0, 25, 50, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirror);
        calls.clear();
        // The program sees 40000 of this. Less the reserve, 25000 bytes remain, and at 250 * 4 =
        // 1000 bytes a line that gives 25 lines.
        set_free(40256);
        req.pcmd = prog;
        req.pofd = stages;
        req.mirror = c.mirror;
        // 250 x 100 pixels of 32 bits in the destination's orientation.
        req.darea = (c.mirror & 1) ? CLR{0, 0, 100, 250} : CLR{0, 0, 250, 100};
        req.sarea = req.darea;
        req.clip = req.darea;
        ASSERT_EQ(out_obj(&req), 0);
        ASSERT_EQ(calls.size(), 5u) << "once before the resume mark, then once per strip";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(calls[i + 1].clip.y, c.ys[i]);
            EXPECT_EQ(calls[i + 1].clip.h, 25u);
            EXPECT_EQ(calls[i + 1].bufs[0].height, 25u);
        }
    }
}

TEST_F(OutputProgram, LastStripIsCutToTheRemainingLines)
{
    // Without a resume mark the whole program is repeated for each strip, so 110 lines give four
    // calls of 25 lines and a fifth of 10.
    const uint8_t prog[] = {0x01, 0x83, 0x01, 0x00, 0x00, 0xFF};
    const OFD stages[] = {{one0, kOne}};
    set_free(40256);
    req.pcmd = prog;
    req.pofd = stages;
    req.darea = req.sarea = req.clip = {0, 0, 250, 110};  // 110000 bytes: strips of 25 lines
    ASSERT_EQ(out_obj(&req), 0);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].clip.y, 100);
    EXPECT_EQ(calls[4].clip.h, 10u);
}

TEST_F(OutputProgram, OneBitWindowIsPaddedToWholeWords)
{
    const uint8_t prog[] = {0x01, 0x80, 0x01, 0x00, 0x00, 0xFF};
    const OFD stages[] = {{one0, kOne}};
    req.pcmd = prog;
    req.pofd = stages;
    req.darea = req.sarea = {0, 0, 64, 10};
    req.clip = {5, 0, 20, 10};
    ASSERT_EQ(out_obj(&req), 0);
    ASSERT_EQ(calls.size(), 1u);
    const Call& c = calls[0];
    // The left edge 5 is moved up to the next multiple of 32 bits by a pad of 27. The area and
    // rxoff must move by the same 27, or the drawing would shift against its window.
    EXPECT_EQ(c.clip.x, 32);
    EXPECT_EQ(c.darea.x, 27);
    // The clip's origin at bit 32 lies 4 bytes after the buffer's base.
    EXPECT_EQ(static_cast<uint8_t*>(c.real[0]) - static_cast<uint8_t*>(c.bufs[0].pbase), 4);
    EXPECT_EQ(c.rxoff, 1000 + 27);

    int32_t pad = 0;
    EXPECT_EQ(x_offset(&c.bufs[0], 5, &pad), 4);
    EXPECT_EQ(pad, 27);
    ORD bytes = c.bufs[0];
    bytes.esize = 1;
    // The distance counts without its sign: 5 bytes and a pad of 3 make 8, a whole 4-byte
    // multiple.
    EXPECT_EQ(x_offset(&bytes, -5, &pad), 8);
    EXPECT_EQ(pad, 3);
}

TEST_F(OutputProgram, NegativeStageStatusStopsTheRunAndFreesEverything)
{
    // Two buffers and two stage calls a strip, so calls 0 and 1 are the first strip and the
    // failure at index 2 comes while both buffers are in use.
    const uint8_t prog[] = {0x02, 0x83, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF};
    const OFD stages[] = {{one0, kOne}};
    set_free(40256);
    req.pcmd = prog;
    req.pofd = stages;
    req.darea = req.sarea = req.clip = {0, 0, 250, 100};
    const int before = live_blocks();
    fail_at = 2;  // the first stage of the second strip
    EXPECT_EQ(out_obj(&req), -7);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(live_blocks(), before);
}

TEST_F(OutputProgram, DestinationHeldInABlockIsLockedForTheRun)
{
    const uint8_t prog[] = {0x00, 0x00, 0x8F, 0xFF};
    const OFD stages[] = {{one0, kOne}};
    void* a = nullptr;
    ASSERT_EQ(emm_alloc(256 * 1024, 0, &dst.bufh, &a), 0);
    ASSERT_EQ(emm_ewrite(dst.bufh), 0);
    const int32_t h = dst.bufh;
    // With no address in the descriptor, the one the stage sees can only have come from locking
    // bufh.
    dst.pbase = nullptr;
    req.pcmd = prog;
    req.pofd = stages;
    ASSERT_EQ(out_obj(&req), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bufs[0].bufh, 0);
    EXPECT_EQ(calls[0].bufs[0].pbase, a);
    // The lock is made on a copy of the descriptor; the caller's own keeps its handle.
    EXPECT_EQ(dst.bufh, h);
    EXPECT_EQ(emm_write(h, &a, nullptr), 0) << "unlocked again";
}

TEST_F(OutputProgram, EmptyClipAndBufferlessPrograms)
{
    const uint8_t prog[] = {0x00, 0x00, 0x8F, 0x00, 0x8F, 0xFF};
    const OFD stages[] = {{one0, kOne}};
    req.pcmd = prog;
    req.pofd = stages;
    // Starts beyond the 100 x 100 area, so nothing is left to draw. That counts as success, and no
    // stage is called.
    req.clip = {200, 200, 10, 10};
    EXPECT_EQ(out_obj(&req), 0);
    EXPECT_TRUE(calls.empty());
    req.clip = {0, 0, 100, 100};
    EXPECT_EQ(out_obj(&req), 0);
    EXPECT_EQ(calls.size(), 2u);
}

// Marks the pixel at its clip's origin.
int32_t poke(OFPB* p)
{
    const ORD& o = *p->pbuf[0];
    std::memset(static_cast<uint8_t*>(o.pbase) + int64_t{p->clip.y} * o.swidth + int64_t{p->clip.x} * 4, 0x5A, 4);
    // A positive status must not stop a run. It travels up through nested as the outer stage's
    // result, and the outer program still goes on to two1.
    return 3;
}

// A stage runs a program of its own into the buffer it was given.
int32_t nested(OFPB* p)
{
    static const uint8_t kPoke[] = {OUTP_BUF, OUTP_END};
    static const OFD stages[] = {{poke, kPoke}};
    const uint8_t prog[] = {0x00, 0x00, 0x8F, 0xFF};
    OOPB in{};
    in.pofd = stages;
    in.pcmd = prog;
    // The outer program's buffer becomes the inner program's destination, so 0x8F in the inner
    // program names it. Area and clip are passed on unchanged to keep both in the same
    // coordinates.
    in.podst = p->pbuf[0];
    in.darea = p->darea;
    in.clip = p->clip;
    in.sarea = p->darea;
    return out_obj(&in);
}

TEST_F(OutputProgram, StagesMayRunProgramsOfTheirOwn)
{
    const uint8_t prog[] = {0x01, 0xC0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x8F, 0xFF};
    const OFD stages[] = {{nested, kOne}, {two1, kTwo}};
    req.pcmd = prog;
    req.pofd = stages;
    ASSERT_EQ(out_obj(&req), 0) << "the last stage's status";
    // Only two1 records; nested and poke leave their trace in the pixel alone.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first_pixel, 0x5A5A5A5Au);
}

TEST_F(OutputProgram, ProgramsBeyondTheLimitsAreRefused)
{
    // The second entry is empty, for the case that calls a stage without a function.
    const OFD stages[] = {{one0, kOne}, {}};
    static const uint8_t nine[] = {OUTP_BUF, OUTP_BUF, OUTP_BUF, OUTP_BUF, OUTP_BUF,
                                   OUTP_BUF, OUTP_BUF, OUTP_BUF, OUTP_BUF, OUTP_END};
    std::vector<uint8_t> imm17(17, OUTP_IMM);
    imm17.push_back(OUTP_END);
    const OFD wide[] = {{one0, nine}, {one0, imm17.data()}};
    struct Case {
        const char* what;
        std::vector<uint8_t> prog;
        const OFD* ofd;
    };
    const std::vector<Case> cases = {
        {"nine buffers", {0x09, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0xFF}, stages},
        {"undeclared buffer", {0x01, 0x80, 0x01, 0x00, 0x02, 0xFF}, stages},
        {"plane beyond the buffer", {0x01, 0x80, 0x01, 0x00, 0x10, 0xFF}, stages},
        {"source without a source", {0x00, 0x00, 0x8E, 0xFF}, stages},
        {"stage without a function", {0x00, 0x01, 0xFF}, stages},
        {"element size 5", {0x01, 0x85, 0x01, 0xFF}, stages},
        {"nine buffer operands", {0x00, 0x00, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0xFF}, wide},
        {"seventeen immediates", {0x00, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0xFF}, wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        req.pcmd = c.prog.data();
        req.pofd = c.ofd;
        // Each refusal gives the same status, so only the SCOPED_TRACE text tells which case went
        // wrong.
        EXPECT_EQ(out_obj(&req), -25);
    }
    // Checked after all cases: a refused program must not have run even its first stage.
    EXPECT_TRUE(calls.empty());
}

// ---- redirection ----

class Redirection : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        // The list heads refer to blocks of the memory manager, so they are reset after emm_init
        // has set it up anew.
        redir_list[0] = redir_list[1] = redir_list[2] = 0;
        mods::asked.clear();
        mods::answers.assign(16, 400);
    }
    // Only their addresses matter, as the rasters that modules are registered for.
    ORD a{}, b{};
};

TEST_F(Redirection, NewestFirstFallingThroughOnNotTaken)
{
    EXPECT_EQ(out_rctrl(0, &a, 1, nullptr), 400);
    EXPECT_TRUE(mods::asked.empty());

    ASSERT_EQ(out_redirect(5, 0, nullptr, 1), 0);
    ASSERT_EQ(out_redirect(6, 0, &a, 1), 0);
    // Module 6 registered last and is asked first. Both answer 400, so the caller gets 400 as
    // well.
    EXPECT_EQ(out_rctrl(0, &a, 3, nullptr), 400);
    EXPECT_EQ(mods::asked, (std::vector<std::string>{"6/3", "5/3"}));

    mods::asked.clear();
    mods::answers[5] = 12;
    EXPECT_EQ(out_rctrl(0, &b, 1, nullptr), 12) << "only the module for every raster";
    EXPECT_EQ(mods::asked, (std::vector<std::string>{"5/1"}));
    EXPECT_EQ(out_rctrl(2, &a, 5, nullptr), 400) << "another class";

    mods::asked.clear();
    mods::answers[6] = -3;
    // A negative answer ends the search too: module 5 would have answered 12 but is not asked.
    EXPECT_EQ(out_rctrl(0, &a, 2, nullptr), -3);
    EXPECT_EQ(mods::asked, (std::vector<std::string>{"6/2"}));
}

TEST_F(Redirection, WithdrawingAndAllClasses)
{
    EXPECT_EQ(out_redirect(5, 1, &a, 0), -21);
    // Class -1 registers for classes 0, 1 and 2 at once, each with a list of its own.
    ASSERT_EQ(out_redirect(5, -1, &a, 1), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NE(redir_list[c], 0);
    EXPECT_EQ(out_redirect(5, 3, &a, 1), 0);
    EXPECT_EQ(out_redirect(5, 1, &b, 0), -21) << "registered for another raster";
    ASSERT_EQ(out_redirect(7, 1, &a, 1), 0);
    ASSERT_EQ(out_redirect(5, 1, &a, 0), 0);
    mods::answers[7] = 1;
    // Module 5 has left class 1, but module 7 is still in that list and answers.
    EXPECT_EQ(out_rctrl(1, &a, 4, nullptr), 1);
    ASSERT_EQ(out_redirect(7, 1, &a, 0), 0);
    EXPECT_EQ(redir_list[1], 0) << "the last entry takes its block with it";
    EXPECT_EQ(out_rctrl(1, &a, 4, nullptr), 400);
    ASSERT_EQ(out_redirect(5, -1, &a, 0), -21) << "class 1 is gone: class 0 is registered again";
    // Had the failed withdrawal been left half done, this list would now be empty.
    EXPECT_NE(redir_list[0], 0);
    EXPECT_NE(redir_list[2], 0);
}

}  // namespace
