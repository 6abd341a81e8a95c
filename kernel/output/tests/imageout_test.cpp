// Raw images onto targets: the program composed for each kind of image and target, the areas
// refused and filled, the tone tables made, and pixels that reach the target.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../imageout.h"
#include "../rasterint.h"
#include "vxk/memory.h"

namespace {

// Indexed by the stage code a program byte holds, so the order must stay that of the codes which
// also index ofd_list. A new stage needs its name added at the same position.
const char* const kNames[] = {"decomp", "raster", "blit", "sep", "trans", "tlut", "tadj", "invert", "mixlut"};

// The low four bits of a buffer byte are the buffer's number and bits 4 and 5 its plane, so 0x21
// reads "b1.2"; plane 0 is left out, and 0x01 is just "b1". The source and target codes are
// whole-byte values and have to be tested before the byte is split.
std::string buf_name(uint8_t b)
{
    if (b == OUTP_SRC)
        return "S";
    if (b == OUTP_DST)
        return "D";
    std::string s = "b" + std::to_string(b & 0x0F);
    if (b & 0x30)
        s += "." + std::to_string((b >> 4) & 3);
    return s;
}

// The program as text: its buffers ("d" destination-sized, element size : planes), the stages
// run once, then those run per strip.
std::string listing(const IMOPROG& p)
{
    // The bytes are a buffer count, two bytes for each buffer, then the stages up to OUTP_END. A
    // stage is a code followed by as many operand bytes as its list in ofd_list describes, so the
    // text can only be taken apart in step with that table.
    const std::vector<uint8_t>& c = p.cmd;
    std::string s = "[";
    // Starts behind the count. Moving on by two for each buffer leaves i on the first stage code,
    // also when there are no buffers and the list prints as "[]".
    size_t i = 1;
    for (int n = 0; n < c[0]; ++n, i += 2) {
        if (n)
            s += " ";
        if (c[i] & OUTP_DSTSIZE)
            s += "d";
        // The low two bits of the buffer's first byte pick the element size and the second byte is
        // the number of planes: size 3 with one plane gives "32:1", or "d32:1" with the
        // destination-size flag.
        static const char* const bits[] = {"1", "8", "16", "32"};
        s += bits[c[i] & 3];
        s += ":" + std::to_string(c[i + 1]);
    }
    s += "]";
    for (; c[i] != OUTP_END; ++i) {
        // This marker parts the stages run once from those run per strip. It has no operands and
        // is no index into the tables, so it is dealt with before the byte is taken as a stage
        // code.
        if (c[i] == OUTP_RESUME) {
            s += " |";
            continue;
        }
        const uint8_t code = c[i];
        s += std::string(" ") + kNames[code] + "(";
        bool first = true;
        // Walks the operand descriptors and takes one program byte for each. At the end i stands
        // on the last operand, and the outer loop's step brings it to the next stage code.
        for (const uint8_t* d = ofd_list[code].ppd; *d != OUTP_END; ++d) {
            const uint8_t b = c[++i];
            s += first ? "" : ",";
            first = false;
            if (*d == OUTP_BUF)
                s += buf_name(b);
            else if (*d == OUTP_PAR)
                s += b == 0xFF ? "-" : "t" + std::to_string(b);
            else
                s += std::to_string(b);
        }
        s += ")";
    }
    return s;
}

ORD target(uint8_t esize, uint8_t planes, uint32_t flags, uint32_t w = 100, uint32_t h = 100)
{
    // A target description without pixels, which is enough for composing programs. 32-bit targets
    // get mode 0 and the others mode 4; tests that need another mode or a transfer table change
    // their copy afterwards.
    ORD o{};
    o.esize = esize;
    o.nplanes = planes;
    o.flags = flags;
    o.width = w;
    o.height = h;
    o.docplane = -1;
    o.mode = esize == 3 ? 0 : 4;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    // The width is set again after ord_swidth, so the target has the width asked for whatever that
    // call leaves in the field. ioff can only get its final value now, as it is the row size just
    // worked out times the height.
    o.width = w;
    o.ioff = static_cast<int32_t>(o.swidth * h);
    return o;
}

std::string compose(uint16_t esize, bool palette, int tables, ORD o, uint32_t dw = 100, uint32_t dh = 100,
                    int32_t id_sep = 0)
{
    // Composes only; no stage is run. The handles are plain nonzero numbers with nothing allocated
    // behind them. The image is 100 x 100 and wholly visible, so dw and dh alone decide the scale,
    // and the target comes by value so that one constant can serve many cases.
    IMD im{};
    im.esize = esize;
    im.width = im.height = 100;
    IMOPB pi{};
    pi.pimd = &im;
    pi.pord = &o;
    pi.hlut = palette ? 1 : 0;
    for (int i = 0; i < tables; ++i)
        pi.hdtlt[i] = 2 + i;
    pi.max_esize = static_cast<int16_t>(esize);
    pi.id_sep = id_sep;
    pi.darea = {0, 0, dw, dh};
    pi.clip = {0, 0, 100, 100};
    pi.c_sarea = {0, 0, 100, 100};
    pi.tsarea = pi.sarea = pi.c_sarea;
    IMOPROG p;
    imo_cmd(&pi, &p);
    return listing(p);
}

TEST(ImageProgram, StagesByImageAndTarget)
{
    // The flag 0x40 makes the 8-bit target the dithered one of the cases below: grey is first
    // screened into a 1-bit buffer and that is blitted to the target, where the plain 8-bit target
    // takes the grey in a single blit.
    const ORD t1 = target(0, 1, 0), t1i = target(0, 1, ORD_INVERTED), t8 = target(1, 1, 0),
              t8d = target(1, 1, 0x40), tpal = target(1, 1, ORD_PALETTE), t32 = target(3, 1, 0),
              t3 = target(0, 3, 0);
    // Whole listings are compared, so a change in the order of stages or in the numbering of
    // buffers and tables fails as well. In "grey on dithered 8 bit", t0 and t1 are made once; then
    // each strip is screened from S into b0 through t0 and copied from b0 to D through t1.
    const struct {
        const char* what;
        uint16_t esize;
        bool palette;
        int tables;
        ORD o;
        const char* program;
    } cases[] = {
        {"grey on 1 bit", 1, false, 0, t1, "[] trans(t0,5) | raster(S,D,t0,255)"},
        {"grey with a tone table on 1 bit", 1, false, 1, t1, "[] trans(t0,0) tadj(t0) | raster(S,D,t0,255)"},
        {"grey on inverted 1 bit", 1, false, 0, t1i, "[] trans(t0,5) | raster(S,D,t0,255)"},
        {"bits on inverted 1 bit", 0, false, 0, t1i, "[] trans(t0,5) | blit(S,D,t0)"},
        {"bits on 32 bit", 0, false, 0, t32, "[] trans(t0,5) | blit(S,D,t0)"},
        {"grey on 8 bit", 1, false, 0, t8, "[] trans(t0,5) | blit(S,D,t0)"},
        {"grey with a tone table on 8 bit", 1, false, 1, t8, "[] trans(t0,0) tadj(t0) | blit(S,D,t0)"},
        {"grey on dithered 8 bit", 1, false, 0, t8d,
         "[d1:1] trans(t0,6) trans(t1,5) | raster(S,b0,t0,255) blit(b0,D,t1)"},
        {"grey on a palette screen", 1, false, 0, tpal,
         "[32:1] trans(t0,6) trans(t1,5) | blit(S,b0,t0) blit(b0,D,t1)"},
        {"grey on three planes", 1, false, 0, t3,
         "[] trans(t0,5) | raster(S,D,t0,0) raster(S,D,t0,1) raster(S,D,t0,2)"},
        {"palette on 1 bit", 1, true, 0, t1,
         "[8:1] trans(t0,6) tlut(-,t0,t0,t0,t1,255) tadj(t1) | blit(S,b0,t1) raster(b0,D,-,255)"},
        {"palette bits on 8 bit", 0, true, 0, t8, "[] trans(t0,6) tlut(-,t0,t0,t0,t1,255) tadj(t1) | blit(S,D,t1)"},
        {"palette on 32 bit", 1, true, 0, t32, "[] trans(t0,6) mixlut(t0,t0,t0,t1) tadj(t1) | blit(S,D,t1)"},
        {"palette on a palette screen", 1, true, 0, tpal,
         "[32:1] trans(t0,6) mixlut(t0,t0,t0,t1) trans(t2,5) | blit(S,b0,t1) blit(b0,D,t2)"},
        {"palette on three planes", 1, true, 0, t3,
         "[d1:3] trans(t0,6) tlut(-,t0,t0,t0,t1,0) tadj(t1) tlut(-,t0,t0,t0,t2,1) tadj(t2) tlut(-,t0,t0,t0,t3,2) "
         "tadj(t3) | raster(S,b0,t1,0) raster(S,b0.1,t2,1) raster(S,b0.2,t3,2) blit(b0,D,-)"},
        {"palette bits on three planes", 0, true, 0, t3,
         "[8:1 d1:3] trans(t0,6) tlut(-,t0,t0,t0,t2,0) tadj(t2) tlut(-,t0,t0,t0,t3,1) tadj(t3) "
         "tlut(-,t0,t0,t0,t4,2) tadj(t4) | blit(S,b0,t1) raster(b0,b1,t2,0) raster(b0,b1.1,t3,1) "
         "raster(b0,b1.2,t4,2) blit(b1,D,-)"},
        // Without a separation module the three channels go in one pass (plane code 6).
        {"RGB on 32 bit", 3, false, 0, t32, "[32:1] trans(t0,6) | sep(S,b0,t0,t0,t0,-,6,0) blit(b0,D,-)"},
        {"RGB with three tone tables on 32 bit", 3, false, 3, t32,
         "[32:1] trans(t0,0) trans(t1,1) trans(t2,2) | sep(S,b0,t0,t1,t2,-,6,0) blit(b0,D,-)"},
        {"RGB on 8 bit", 3, false, 0, t8, "[8:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,255,0) blit(b0,D,t1)"},
        {"RGB on 1 bit", 3, false, 0, t1,
         "[8:1 d1:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,255,0) raster(b0,b1,t1,255) blit(b1,D,-)"},
        {"RGB on three planes", 3, false, 0, t3,
         "[8:1 d1:3] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,0,0) raster(b0,b1,t1,0) sep(S,b0,t0,t0,t0,-,1,0) "
         "raster(b0,b1.1,t1,1) sep(S,b0,t0,t0,t0,-,2,0) raster(b0,b1.2,t1,2) blit(b1,D,-)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compose(c.esize, c.palette, c.tables, c.o), c.program) << c.what;
    // A separation module separates each plane itself, and the planes are merged after.
    EXPECT_EQ(compose(3, false, 3, t32, 100, 100, 7),
              "[8:3 32:1] trans(t0,0) trans(t1,1) trans(t2,2) | sep(S,b0,t0,t1,t2,-,0,0) sep(S,b0.1,t0,t1,t2,-,1,0) "
              "sep(S,b0.2,t0,t1,t2,-,2,0) blit(b0,b1,-) blit(b1,D,-)");
}

// Reductions below 0.9 of the visible image's pixels are scaled down before anything else.
TEST(ImageProgram, EarlyReductionBoundary)
{
    // 90 x 100 out of 100 x 100 is exactly 0.9 and still goes straight through; 89 x 100 is 0.89
    // and gets the extra blit. That blit uses no table and fills a destination-sized buffer, which
    // the later stages read in place of S.
    const ORD t1 = target(0, 1, 0);
    EXPECT_EQ(compose(1, false, 0, t1, 90, 100), "[] trans(t0,5) | raster(S,D,t0,255)");
    EXPECT_EQ(compose(1, false, 0, t1, 89, 100), "[d8:1] trans(t0,5) | blit(S,b0,-) raster(b0,D,t0,255)");
    // Once the image is reduced, the buffer the separation writes is destination-sized too:
    // "d32:1", where the unreduced program has "32:1".
    EXPECT_EQ(compose(3, false, 0, target(3, 1, 0), 50, 50),
              "[d32:1 d32:1] trans(t0,6) | blit(S,b0,-) sep(b0,b1,t0,t0,t0,-,6,0) blit(b1,D,-)");
}

// The program for a picture part: kinds by element size, colour table and colour kind.
std::string compose_part(int16_t esize, bool table, uint8_t kind, ORD o, uint32_t side = 100, uint32_t dside = 100,
                         bool compressed = false, int16_t* pwrmode = nullptr)
{
    // The picture counterpart of compose: here the kind of data comes from a separate part
    // description and not from an image. The clip is far larger than the destinations used, so it
    // cuts nothing and the scale is dside to side alone.
    PICDPB pi{};
    pi.pord = &o;
    pi.hlut = table ? 1 : 0;
    pi.max_esize = esize;
    pi.darea = {0, 0, dside, dside};
    pi.clip = {0, 0, 100000, 100000};
    pi.c_sarea = {0, 0, side, side};
    pi.tsarea = pi.sarea = pi.c_sarea;
    const PICPART part{esize, compressed, kind};
    IMOPROG p;
    pic_cmd(&pi, &part, &p);
    // The write mode is not part of the listing, so callers that want to check it pass a pointer.
    if (pwrmode)
        *pwrmode = p.wrmode;
    return listing(p);
}

TEST(PictureProgram, StagesByPartAndTarget)
{
    // The transfer table is only a nonzero handle; composing is tested here, not the table's
    // contents.
    ORD t8t = target(1, 1, 0);
    t8t.htlt = 1;
    ORD cmyk = target(3, 1, 0);
    cmyk.mode = 3;
    // The order here is the order of the columns in the expected table: 32-bit, palette screen,
    // 8-bit with a transfer table, 1-bit, inverted 1-bit, three planes, and 32-bit in mode 3 for
    // CMYK.
    const ORD targets[] = {target(3, 1, 0), target(1, 1, ORD_PALETTE), t8t, target(0, 1, 0),
                           target(0, 1, ORD_INVERTED), target(0, 3, 0), cmyk};
    // One entry for each row of the expected table. The last two have the same element size and
    // differ only in colour kind, which shows up as the last operand of sep: 0 for RGB, 3 for
    // CMYK.
    const struct {
        int16_t esize;
        bool table;
        uint8_t kind;
    } kinds[] = {{0, false, 0}, {1, false, 0}, {1, true, 0}, {3, false, 0}, {3, false, 3}};
    // Read as want[kind][target]. Where a picture is brought to a single grey channel, tlut and
    // sep carry plane code 5, while the image programs above carry 255 there; the 255 of raster is
    // the same in both.
    const char* const want[5][7] = {
        // 1 bit
        {
            "[] trans(t0,5) | blit(S,D,t0)",
            "[32:1] trans(t0,6) trans(t1,5) | blit(S,b0,t0) blit(b0,D,t1)",
            "[] trans(t0,5) | blit(S,D,t0)",
            "[] trans(t0,5) | raster(S,D,t0,255)",
            "[] trans(t0,5) | raster(S,D,t0,255)",
            "[] trans(t0,5) | raster(S,D,t0,0) raster(S,D,t0,1) raster(S,D,t0,2)",
            "[] trans(t0,5) | blit(S,D,t0)",
        },
        // 8-bit grey
        {
            "[] trans(t0,5) | blit(S,D,t0)",
            "[32:1] trans(t0,6) trans(t1,5) | blit(S,b0,t0) blit(b0,D,t1)",
            "[] trans(t0,5) | blit(S,D,t0)",
            "[] trans(t0,5) | raster(S,D,t0,255)",
            "[] trans(t0,5) | raster(S,D,t0,255)",
            "[] trans(t0,5) | raster(S,D,t0,0) raster(S,D,t0,1) raster(S,D,t0,2)",
            "[] trans(t0,5) | blit(S,D,t0)",
        },
        // 8 bit with a colour table
        {
            "[] trans(t0,6) mixlut(t0,t0,t0,t1) tadj(t1) | blit(S,D,t1)",
            "[32:1] trans(t0,6) mixlut(t0,t0,t0,t1) trans(t2,5) | blit(S,b0,t1) blit(b0,D,t2)",
            "[8:1] trans(t0,6) tlut(-,t0,t0,t0,t1,5) tadj(t1) | blit(S,b0,t1) blit(b0,D,-)",
            "[8:1] trans(t0,6) tlut(-,t0,t0,t0,t1,5) tadj(t1) | blit(S,b0,t1) raster(b0,D,-,255)",
            "[8:1] trans(t0,6) tlut(-,t0,t0,t0,t1,5) tadj(t1) | blit(S,b0,t1) raster(b0,D,-,255)",
            "[d1:3] trans(t0,6) tlut(-,t0,t0,t0,t1,0) tadj(t1) tlut(-,t0,t0,t0,t2,1) tadj(t2) tlut(-,t0,t0,t0,t3,2) tadj(t3) | raster(S,b0,t1,0) raster(S,b0.1,t2,1) raster(S,b0.2,t3,2) blit(b0,D,-)",
            "[] trans(t0,6) mixlut(t0,t0,t0,t1) tadj(t1) | blit(S,D,t1)",
        },
        // RGB
        {
            "[32:1] trans(t0,6) | sep(S,b0,t0,t0,t0,-,6,0) blit(b0,D,-)",
            "[32:1 32:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,6,0) blit(b0,b1,-) blit(b1,D,t1)",
            "[8:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,5,0) blit(b0,D,t1)",
            "[8:1 d1:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,5,0) raster(b0,b1,t1,255) blit(b1,D,-)",
            "[8:1 d1:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,5,0) raster(b0,b1,t1,255) blit(b1,D,-)",
            "[8:1 d1:3] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,0,0) raster(b0,b1,t1,0) sep(S,b0,t0,t0,t0,-,1,0) raster(b0,b1.1,t1,1) sep(S,b0,t0,t0,t0,-,2,0) raster(b0,b1.2,t1,2) blit(b1,D,-)",
            "[32:1] trans(t0,6) | sep(S,b0,t0,t0,t0,-,6,0) blit(b0,D,-)",
        },
        // CMYK
        {
            "[8:3 32:1] trans(t0,6) | sep(S,b0,t0,t0,t0,-,0,3) sep(S,b0.1,t0,t0,t0,-,1,3) sep(S,b0.2,t0,t0,t0,-,2,3) blit(b0,b1,-) blit(b1,D,-)",
            "[8:3 32:1 32:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,0,3) sep(S,b0.1,t0,t0,t0,-,1,3) sep(S,b0.2,t0,t0,t0,-,2,3) blit(b0,b1,-) blit(b1,b2,-) blit(b2,D,t1)",
            "[8:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,5,3) blit(b0,D,t1)",
            "[8:1 d1:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,5,3) raster(b0,b1,t1,255) blit(b1,D,-)",
            "[8:1 d1:1] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,5,3) raster(b0,b1,t1,255) blit(b1,D,-)",
            "[8:1 d1:3] trans(t0,6) trans(t1,5) | sep(S,b0,t0,t0,t0,-,0,3) raster(b0,b1,t1,0) sep(S,b0,t0,t0,t0,-,1,3) raster(b0,b1.1,t1,1) sep(S,b0,t0,t0,t0,-,2,3) raster(b0,b1.2,t1,2) blit(b1,D,-)",
            "[] | blit(S,D,-)",
        },
    };
    // The bounds are written out, so a new kind or target needs its row or column in the table and
    // a new bound here.
    for (int k = 0; k < 5; ++k)
        for (int t = 0; t < 7; ++t)
            EXPECT_EQ(compose_part(kinds[k].esize, kinds[k].table, kinds[k].kind, targets[t]), want[k][t])
                << "kind " << k << " target " << t;
}

TEST(PictureProgram, ScalingExpansionAndPassThrough)
{
    const ORD t32 = target(3, 1, 0);
    // 4000 x 4000 into 100 x 100 is scaled down before anything else; into 3900 x 3900 it is not.
    EXPECT_EQ(compose_part(3, false, 0, t32, 4000, 100),
              "[d32:1 d32:1] trans(t0,6) | blit(S,b0,-) sep(b0,b1,t0,t0,t0,-,6,0) blit(b1,D,-)");
    // 3900 x 3900 is about 0.95 of 4000 x 4000, above the limit of 0.9, so no reducing blit comes
    // first.
    EXPECT_EQ(compose_part(1, false, 0, t32, 4000, 3900), "[] trans(t0,5) | blit(S,D,t0)");
    // A compressed part is expanded first.
    EXPECT_EQ(compose_part(0, false, 0, target(0, 1, 0), 100, 100, true),
              "[1:1] trans(t0,5) | decomp(S,b0) raster(b0,D,t0,255)");
    // Inks into a CMYK raster replace whatever the request's write mode.
    ORD cmyk = t32;
    // Mode 3 matches the colour kind 3 of the part. Source and target then hold the same inks, and
    // the program shrinks to one blit without tables or buffers.
    cmyk.mode = 3;
    int16_t wrmode = 0;
    EXPECT_EQ(compose_part(3, false, 3, cmyk, 100, 100, false, &wrmode), "[] | blit(S,D,-)");
    EXPECT_EQ(wrmode, 3);
    // The variable still holds 3 from the call before, so reading -1 shows that an ordinary
    // program sets no write mode of its own.
    compose_part(3, false, 0, t32, 100, 100, false, &wrmode);
    EXPECT_EQ(wrmode, -1);
}

// Tone tables: one per colour component the data has, each through the target's transfer for grey.
TEST(PictureProgram, ToneTablesByComponent)
{
    // Like compose_part, but with n tone tables and no scaling. The handles from 10 up are again
    // only nonzero numbers, and the target is a copy the lambda may point to.
    auto with_tables = [](int16_t esize, bool table, uint8_t kind, int n, ORD o) {
        PICDPB pi{};
        pi.pord = &o;
        pi.hlut = table ? 1 : 0;
        for (int i = 0; i < n; ++i)
            pi.hdtlt[i] = 10 + i;
        pi.max_esize = esize;
        pi.darea = pi.clip = pi.c_sarea = pi.tsarea = pi.sarea = {0, 0, 10, 10};
        const PICPART part{esize, false, kind};
        IMOPROG p;
        pic_cmd(&pi, &part, &p);
        return listing(p);
    };
    // Four tables are offered, but grey data has one component, so only the first is loaded. The
    // tadj after it applies the target's own correction.
    EXPECT_EQ(with_tables(1, false, 0, 4, target(1, 1, 0)), "[] trans(t0,0) tadj(t0) | blit(S,D,t0)");
    // A dithered 8-bit target keeps its own transfer out of the tone table and gets screened grey.
    EXPECT_EQ(with_tables(1, false, 0, 1, target(1, 1, 0x40)),
              "[d1:1] trans(t0,0) trans(t1,5) | raster(S,b0,t0,255) blit(b0,D,t1)");
    // Four inks use all four tables, t0 to t3, and the default table for the final blit moves up
    // to t4.
    EXPECT_EQ(with_tables(3, false, 3, 4, target(1, 1, 0)),
              "[8:1] trans(t0,0) trans(t1,1) trans(t2,2) trans(t3,3) trans(t4,5) | sep(S,b0,t0,t1,t2,t3,5,3) "
              "blit(b0,D,t4)");
    // With a colour table but only one tone table, that single table serves all three colour
    // channels of mixlut.
    EXPECT_EQ(with_tables(1, true, 0, 1, target(3, 1, 0)), "[] trans(t0,0) mixlut(t0,t0,t0,t1) tadj(t1) | blit(S,D,t1)");
}

// A 32-bit table is adjusted in its colour bytes: through the transfer table, or complemented.
TEST(PictureProgram, AdjustingA32BitTable)
{
    // The colours are in the upper three bytes. The second entry has 0xC0 in its lowest byte to
    // show that this byte is left as it was.
    uint32_t e[2] = {0x30201000u, 0xF0E0D0C0u};
    for (bool transfer : {false, true}) {
        // The target is inverted in both rounds, yet with a transfer table the result is not
        // complemented as well: the table takes the place of the complement.
        ORD o = target(3, 1, ORD_INVERTED);
        int32_t h = 0;
        if (transfer) {
            void* a = nullptr;
            ASSERT_EQ(emm_alloc(16 + 256, 0, &h, &a), 0);
            // The 256 entries lie behind a 16-byte head. Each halves its index, which makes the
            // expected values easy to follow: 0x30 becomes 0x18 and 0xF0 becomes 0x78.
            for (int i = 0; i < 256; ++i)
                static_cast<uint8_t*>(a)[16 + i] = uint8_t(i / 2);
            ASSERT_EQ(emm_ewrite(h), 0);
            o.htlt = h;
        }
        uint32_t t[2] = {e[0], e[1]};
        // Two entries of 32 bits each; the 3 is the element size of the table's output. The stage
        // changes the array in place, so each round starts from a new copy of e.
        RTTB tb{t, 0, 0, 3, 2};
        PICDPB pi{};
        pi.pord = &o;
        OFPB f{};
        f.par = &pi;
        f.pblk[0] = &tb;
        // The stage is called directly, without a composed program: it finds the request through
        // par and its table in the first block slot.
        ASSERT_EQ(c_tadj(&f), 0);
        if (transfer) {
            EXPECT_EQ(t[0], 0x18100800u);
            EXPECT_EQ(t[1], 0x787068C0u);
            EXPECT_EQ(emm_rel(h), 0);
        } else {
            // Each colour byte is taken from 255, so 0x30 gives 0xCF, 0x20 gives 0xDF and 0x10
            // gives 0xEF, while the low byte stays 0.
            EXPECT_EQ(t[0], 0xCFDFEF00u);
            EXPECT_EQ(t[1], 0x0F1F2FC0u);
        }
    }
}

// An image and its pixel rows. Memory only.
struct Image {
    // The rows start out as zeros, which is black for grey and RGB. pbase points into the vector,
    // so an Image must not be copied, nor its rows resized, while the description is in use.
    Image(uint16_t esize, uint32_t w, uint32_t h) : rows(size_t(h) * stride(esize, w))
    {
        im.esize = esize;
        im.width = w;
        im.height = h;
        im.swidth = stride(esize, w);
        im.pbase = rows.data();
    }
    static uint32_t stride(uint16_t esize, uint32_t w)
    {
        // Rows are padded to whole 32-bit words: 33 pixels of 1 bit take 8 bytes, 5 pixels of 8
        // bits take 8, and 5 pixels of 32 bits take 20.
        return esize == 0 ? (w + 31) / 32 * 4 : esize == 1 ? (w + 3) / 4 * 4 : 4 * w;
    }
    std::vector<uint8_t> rows;
    IMD im{};
};

// A target with its own pixels. Memory only.
struct Target {
    Target(uint8_t esize, uint32_t flags, uint32_t w, uint32_t h, uint8_t fill = 0) : o(target(esize, 1, flags, w, h))
    {
        // The pixels can only be sized here, since the row size is known once target() has filled
        // in o. As with Image, the pointer into the vector rules out copying.
        px.assign(o.swidth * size_t(h), fill);
        o.pbase = px.data();
    }
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by 5.
    bool bit(uint32_t x, uint32_t y) const { return (px[y * o.swidth + x / 8] >> (7 - x % 8)) & 1; }
    uint32_t pixel(uint32_t x, uint32_t y) const
    {
        uint32_t v;
        // Copied out byte by byte because px is a byte array and is not to be read through a
        // pointer to 32-bit values.
        std::memcpy(&v, &px[y * o.swidth + 4 * x], 4);
        return v;
    }
    std::vector<uint8_t> px;
    ORD o;
};

TEST(ImageDraw, PartOutsideTheImageIsRefused)
{
    Image img(1, 20, 10);
    Target t(0, 0, 32, 16);
    // The part has to lie wholly inside the 20 x 10 image. One that starts at 1 and is 20 wide
    // ends at 21 and is refused rather than cut; the single pixel at (19, 9) is the last that
    // fits.
    const struct {
        CLR part;
        int32_t result;
    } cases[] = {
        {{0, 0, 20, 10}, 0},
        {{1, 0, 20, 10}, IMO_EOUTSIDE},  // one pixel past the right edge
        {{0, 1, 20, 10}, IMO_EOUTSIDE},
        {{-1, 0, 5, 5}, IMO_EOUTSIDE},
        {{19, 9, 1, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imo_draw(&img.im, 0, 0, &t.o, nullptr, &c.part, nullptr, 3, 0, 0, 0), c.result)
            << c.part.x << "," << c.part.y;
}

// A silhouette target only takes the image's area, whatever the image holds.
TEST(ImageDraw, SilhouetteTargetIsFilledOnly)
{
    Image img(1, 8, 4);  // all black
    Target t(0, ORD_SILHOUETTE, 32, 8);
    // The rectangle covers columns 3 to 12 and rows 2 to 6. The clip ends before column 9, so
    // columns 3 to 8 are left to be filled.
    const CLR pro{3, 2, 10, 5};
    const CLR clip{0, 0, 9, 8};
    ASSERT_EQ(imo_draw(&img.im, 0, 0, &t.o, &clip, nullptr, &pro, 3, 0, 0, 0), 0);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            EXPECT_EQ(t.bit(x, y), x >= 3 && x < 9 && y >= 2 && y < 7) << x << "," << y;
}

TEST(ImageDraw, DefaultToneTables)
{
    const struct {
        int16_t sesize, desize;
        uint32_t flags;
        // The mode is the second operand of trans in the listings: 5 makes the default table
        // fitted to the target, 6 the plain default.
        uint8_t mode;
        std::vector<uint32_t> first;  // the first entries
    } cases[] = {
        {0, 1, 0, 5, {0, 255}},
        {0, 1, ORD_INVERTED, 5, {255, 0}},  // inverted for an inverted target
        {0, 1, ORD_INVERTED, 6, {0, 255}},  // unless only the default is asked for
        {0, 3, 0, 5, {0, 0xFFFFFF00}},
        {1, 1, ORD_INVERTED, 5, {255, 254, 253}},
        {1, 3, 0, 6, {0, 0x01010100, 0x02020200}},
    };
    for (const auto& c : cases) {
        ORD o = target(c.desize == 3 ? 3 : 0, 1, c.flags);
        IMD im{};
        IMOPB pi{};
        pi.pimd = &im;
        pi.pord = &o;
        // Filled with a value that is not expected anywhere, so an entry the stage leaves
        // unwritten fails the test. Words are used so that the same storage suits tables of bytes
        // and of 32-bit entries.
        std::vector<uint32_t> data(256, 0x5A5A5A5A);
        // A table has one entry for each source value: 2 for 1-bit data, 256 for 8-bit.
        RTTB t{data.data(), 0, c.sesize, c.desize, c.sesize == 0 ? 2 : 256};
        OFPB f{};
        f.par = &pi;
        f.pblk[0] = &t;
        f.itab[0] = c.mode;
        ASSERT_EQ(c_trans(&f), 0);
        for (size_t i = 0; i < c.first.size(); ++i) {
            // Only 32-bit tables are read as words; the others hold one byte per entry. Grey 1
            // widens to 0x01010100, the tone repeated in the three colour bytes with the lowest
            // byte 0.
            const uint32_t v = c.desize == 3 ? data[i] : reinterpret_cast<const uint8_t*>(data.data())[i];
            EXPECT_EQ(v, c.first[i]) << c.sesize << "->" << c.desize << " flags " << c.flags << " entry " << i;
        }
    }
}

// A grey ramp on an inverted 1-bit target: dark tones set bits where the screen's thresholds
// let them.
TEST(ImageDraw, GreyRampScreenedOnAnInvertedTarget)
{
    // The ramp goes from 0 to 252 in steps of 4, the same in each row, so differences between rows
    // come from the screen alone.
    Image img(1, 64, 7);
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            img.rows[y * img.im.swidth + x] = static_cast<uint8_t>(x * 4);
    Target t(0, ORD_INVERTED, 64, 7);
    ASSERT_EQ(imo_draw(&img.im, 0, 0, &t.o, nullptr, nullptr, nullptr, 3, 0, 0, 0), 0);
    int set = 0;
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // The inverted target's default table turns the tones round, so black at x = 0 has
            // tone 255 and x = 63 has tone 3.
            const int tone = 255 - int(x * 4);
            // The pattern repeats across by its width, but y is used as it is, so the image must
            // not have more rows than the pattern.
            const int thr = SCRFIL.pbase[y * uint32_t(SCRFIL.lsize) + x % uint32_t(SCRFIL.width)];
            // A bit is set when tone and threshold together reach 256: at x = 0 a threshold of 1
            // is enough, at x = 63 it takes 253.
            EXPECT_EQ(t.bit(x, y), tone + thr >= 256) << x << "," << y;
            set += t.bit(x, y);
        }
    EXPECT_GT(set, 0);
}

// A palette image on a 32-bit target shows its palette's colours; an RGB image comes through the
// split into planes and back unchanged, mirrored when asked.
TEST(ImageDraw, ColoursReachA32BitTarget)
{
    Image img(1, 4, 2);
    // The eight pixels hold the indices 0 to 7 in reading order, so each palette entry is shown
    // exactly once.
    for (uint8_t i = 0; i < 8; ++i)
        img.rows[(i / 4) * img.im.swidth + i % 4] = i;
    const uint32_t pal[8] = {0x00000000, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x80402000, 0x11223300, 0xFFFFFF00, 0x01020300};
    int32_t hlut = 0;
    void* a = nullptr;
    ASSERT_EQ(emm_alloc(16 + sizeof pal, 0, &hlut, &a), 0);
    // The colours go behind a 16-byte head, as with the transfer table above.
    std::memcpy(static_cast<uint8_t*>(a) + 16, pal, sizeof pal);
    ASSERT_EQ(emm_ewrite(hlut), 0);
    img.im.hlut = hlut;
    Target t(3, 0, 4, 2);
    // The last argument is 1 for this image with a palette; the other draws pass 0.
    ASSERT_EQ(imo_draw(&img.im, 0, 0, &t.o, nullptr, nullptr, nullptr, 3, 0, 0, 1), 0);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(t.pixel(i % 4, i / 4), pal[i]) << i;
    EXPECT_EQ(emm_rel(hlut), 0);

    Image rgb(3, 5, 3);
    // Five 32-bit pixels fill a row without padding, so the rows follow each other directly and i
    // can run through all 15. The low byte is masked to 0, since only the three colour channels
    // come back from the separation.
    for (uint32_t i = 0; i < 15; ++i) {
        const uint32_t v = (i * 0x0F1D2B00u) & 0xFFFFFF00u;
        std::memcpy(&rgb.rows[4 * i], &v, 4);
    }
    Target u(3, 0, 5, 3);
    ASSERT_EQ(imo_draw(&rgb.im, 0, 0, &u.o, nullptr, nullptr, nullptr, 3, RAS_MIRRORX, 0, 0), 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            uint32_t v;
            // Mirrored across, column 0 of the target has to show column 4 of the source; the rows
            // keep their order.
            std::memcpy(&v, &rgb.rows[4 * (y * 5 + (4 - x))], 4);
            EXPECT_EQ(u.pixel(x, y), v) << x << "," << y;
        }
}

// RGB screened onto 1-bit targets: white stays paper and black becomes ink, whichever value
// the target's paper has.
TEST(ImageDraw, RgbKeepsItsTonesOnOneBitTargets)
{
    Image rgb(3, 16, 2);
    for (uint32_t x = 0; x < 16; ++x) {
        const uint32_t v = x < 8 ? 0xFFFFFF00u : 0;
        for (uint32_t y = 0; y < 2; ++y)
            std::memcpy(&rgb.rows[y * rgb.im.swidth + 4 * x], &v, 4);
    }
    for (uint32_t flags : {0u, ORD_INVERTED}) {
        // Paper is 0 on a plain 1-bit target and 1 on an inverted one. The target is filled with
        // paper beforehand, so ink in the right half can only come from the draw.
        const bool paper = !(flags & ORD_INVERTED);
        Target t(0, flags, 16, 2, paper ? 0 : 0xFF);
        ASSERT_EQ(imo_draw(&rgb.im, 0, 0, &t.o, nullptr, nullptr, nullptr, 3, 0, 0, 0), 0);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                EXPECT_EQ(t.bit(x, y), x < 8 ? paper : !paper) << "flags " << flags << " at " << x << "," << y;
    }
}

// RGB separated by the kernel's own separator onto a grey 8-bit target; a target mode without a
// separation is refused.
TEST(ImageDraw, RgbSeparatedIntoGrey)
{
    Image rgb(3, 3, 1);
    // Written as bytes in memory order: the first of each pixel is the unused one and the other
    // three are the colour channels.
    const uint8_t px[3][4] = {{0, 255, 0, 0}, {0, 0, 255, 0}, {0, 10, 20, 30}};
    std::memcpy(rgb.rows.data(), px, sizeof px);
    Target t(1, 0, 4, 1);
    ASSERT_EQ(imo_draw(&rgb.im, 0, 0, &t.o, nullptr, nullptr, nullptr, 3, 0, 0, 0), 0);
    // The weights 80, 144 and 32 add up to 256, and the division drops the remainder: the three
    // pixels give 79, 143 and 18, the last from 800 + 2880 + 960 = 4640.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.px[size_t(i)], (80 * px[i][1] + 144 * px[i][2] + 32 * px[i][3]) / 256) << i;
    Target odd(1, 0, 4, 1);
    // The same image and target size as before, so only the mode and plane set here can lead to
    // the error code.
    odd.o.mode = 2;
    odd.o.docplane = 1;
    EXPECT_EQ(imo_draw(&rgb.im, 0, 0, &odd.o, nullptr, nullptr, nullptr, 3, 0, 0, 0), -44);
}

}  // namespace
