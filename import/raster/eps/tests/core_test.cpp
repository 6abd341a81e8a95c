// EPS objects without the kernel: the layouts of placed files, the comment scans, TIFF previews of
// files ImageMagick made and previews Ghostscript renders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "epscore.h"
#include "epskit.h"
#include "epsrender.h"
#include "vxtest/support.h"
#include "vxtest/wmfwriter.h"

using namespace eps;
using epskit::bytes;
using epskit::dos_eps;
using epskit::Rgb;

namespace {

// A small metafile for the layout tests, which need only its bytes and their length and never draw
// it.
std::vector<uint8_t> wmf_box()
{
    wmfw::Wmf w;
    w.window(0, 0, 100, 50).rect(10, 10, 90, 40);
    return w.bytes();
}

// Puts 128 bytes in front of a file. recognise has to try that offset as well as 0, and the letter
// x can start neither a PostScript file nor a binary header.
std::vector<uint8_t> prefixed(std::vector<uint8_t> f)
{
    f.insert(f.begin(), 128, uint8_t('x'));
    return f;
}

// recognise has to find the sections with and without a binary header, each at the start of the
// file and behind 128 bytes.
TEST(Layout, PlacedFilesAreFoundWhereverTheyStart)
{
    const std::string ps = epskit::postscript(100, 50);
    // The 64 bytes of value 7 are no real TIFF. That is enough here, because recognise is asked
    // only where the sections lie and not whether they can be read.
    const std::vector<uint8_t> wmf = wmf_box(), tiff(64, 7);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        Layout want;
    };
    const uint32_t n = uint32_t(ps.size());
    // The expected values stand in the order base, dos, psOff, psLen, metOff, metLen, tiffOff,
    // tiffLen. Section offsets count from the start of the whole file, although the header's own
    // count from the header: behind a prefix the PostScript is at 128 + 30 = 158. A section that
    // is absent has offset and length 0.
    const Case cases[] = {
        {"plain", bytes(ps), {0, false, 0, n, 0, 0, 0, 0}},
        {"behind a prefix", prefixed(bytes(ps)), {128, false, 128, n, 0, 0, 0, 0}},
        {"binary header", dos_eps(ps), {0, true, 30, n, 0, 0, 0, 0}},
        {"metafile and TIFF", dos_eps(ps, wmf, tiff),
         {0, true, 30, n, 30 + n, uint32_t(wmf.size()), 30 + n + uint32_t(wmf.size()), 64}},
        {"header behind a prefix", prefixed(dos_eps(ps, {}, tiff)), {128, true, 158, n, 0, 0, 158 + n, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l;
        ASSERT_EQ(recognise(c.file, l), 0);
        EXPECT_EQ(l.base, c.want.base);
        EXPECT_EQ(l.dos, c.want.dos);
        EXPECT_EQ(l.psOff, c.want.psOff);
        EXPECT_EQ(l.psLen, c.want.psLen);
        EXPECT_EQ(l.metOff, c.want.metOff);
        EXPECT_EQ(l.metLen, c.want.metLen);
        EXPECT_EQ(l.tiffOff, c.want.tiffOff);
        EXPECT_EQ(l.tiffLen, c.want.tiffLen);
    }
}

TEST(Layout, HeadersNamingSectionsPastTheFileAreRefused)
{
    const std::string ps = epskit::postscript(100, 50);
    // Starts from a valid file with all three sections and overwrites one 32-bit header field, so
    // a refusal can come from that field alone.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = dos_eps(ps, wmf_box(), std::vector<uint8_t>(64, 7));
        epskit::put32(f, at, v);
        return f;
    };
    // The TIFF is the last section and 64 bytes long, so a length of 65 ends exactly one byte past
    // the file. An offset of 0xFFFFFFF0 plus 64 is 0x30 in 32-bit arithmetic, which looks like a
    // place inside the file, so the range check has to survive that wrap. The 200 zero bytes are
    // long enough for the attempt at offset 128 to be made too.
    const std::vector<uint8_t> cases[] = {
        bytes("GIF89a and more"),
        bytes("%"),
        std::vector<uint8_t>(200, 0),
        with(8, 1u << 30),        // PostScript length
        with(4, 0xFFFFFFF0u),     // PostScript offset
        with(16, 0x7FFFFFFFu),    // metafile length
        with(12, 0xFFFFFFFFu),    // metafile offset
        with(24, 65),             // TIFF one byte too long
        with(20, 0xFFFFFFF0u),    // TIFF offset wrapping
        prefixed(bytes("no EPS here")),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Layout l;
        EXPECT_EQ(recognise(cases[i], l), kNotEps) << i;
    }
}

// scan_s_mem gives 0 when the string lies wholly within length bytes and moves the pointer just
// behind it. It gives -1 when the string is not there and -2 for an empty string, no data or a
// null start, and in those cases the pointer stays.
TEST(Scan, FindsStringsOnlyInsideTheData)
{
    const char text[] = "abc%%Title: x";
    struct Case {
        const char* s;
        uint32_t length;
        int32_t want;
        int moved;  // where *start ends, from text
    };
    // In the text, %%Title: fills bytes 3 to 10, so the pointer ends at 11. Title ends at byte 10
    // and is not found within 8 bytes, and the x at byte 12 is just outside a length of 12. A
    // string longer than the data, abcd in 3 bytes, is simply not found.
    const Case cases[] = {
        {"%%Title:", 13, 0, 11}, {"abc", 3, 0, 3},  {"Title", 8, -1, 0}, {"x", 12, -1, 0},
        {"", 13, -2, 0},         {"abc", 0, -2, 0}, {"abcd", 3, -1, 0},
    };
    for (const Case& c : cases) {
        const char* p = text;
        EXPECT_EQ(scan_s_mem(c.s, &p, c.length), c.want) << c.s << " " << c.length;
        EXPECT_EQ(p - text, c.moved) << c.s;
    }
    const char* null = nullptr;
    EXPECT_EQ(scan_s_mem("a", &null, 3), -2);
}

// The header uses CR LF line ends and extra blanks after Title:, neither of which may appear in
// the values. The keyword is accepted with or without its percent signs.
TEST(Comments, TheInformationTheDialogShows)
{
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Title:   Harbour plan\r\n%%Creator: Drafting 2.1\r\n"
                           "%%CreationDate: 12 May 1996\r\n%%BoundingBox: 0 0 612 792\r\n"
                           "%%DocumentFonts: Times-Roman Helvetica\r\n%%+ Courier\r\n%%EndComments\r\n";
    const std::span<const char> s(ps);
    EXPECT_EQ(comment_rest(s, "Title:"), "Harbour plan");
    EXPECT_EQ(comment_rest(s, "%%Creator:"), "Drafting 2.1");
    EXPECT_EQ(comment_rest(s, "%%CreationDate:"), "12 May 1996");
    // A comment that is missing gives nullopt, which differs from the empty string of a comment
    // present without a value.
    EXPECT_EQ(comment_rest(s, "%%For:"), std::nullopt);
    // The %%+ line continues the font list, so Courier belongs to it although it stands on the
    // next line.
    EXPECT_EQ(document_fonts(s), (std::vector<std::string>{"Times-Roman", "Helvetica", "Courier"}));
    const auto box = bounding_box(s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->urx - box->llx, 612);
    EXPECT_EQ(box->ury - box->lly, 792);

    // A list at its end, a comment cut off by the end of the data, boxes that give no size.
    EXPECT_EQ(document_fonts(std::span<const char>("%%DocumentFonts: Symbol", 23)), std::vector<std::string>{"Symbol"});
    // The next comment ends the list when it is not a %%+ continuation.
    EXPECT_EQ(document_fonts(std::span<const char>("%%DocumentFonts: A\n%%Page: 1\n")), std::vector<std::string>{"A"});
    // The 8 bytes are the keyword and nothing else, so reading the value must stop at the end of
    // the span and give an empty string.
    EXPECT_EQ(comment_rest(std::span<const char>("%%Title:", 8), "%%Title:"), "");
    for (const char* bad : {"%%BoundingBox: 10 10 5 20\n", "%%BoundingBox: 0 0 0 0\n", "%%BoundingBox: (atend)\n",
                            "%%BoundingBox: 0 0 six 7\n"})
        EXPECT_FALSE(bounding_box(std::span<const char>(bad, std::strlen(bad)))) << bad;
    // With (atend) in the header the numbers come from the trailer: 105 - 5 = 100 wide and 56 - 6
    // = 50 high. The same word without a later box, in the list above, gives no box at all.
    const std::string atend = "%%BoundingBox: (atend)\n%%EndComments\n%%Trailer\n%%BoundingBox: 5 6 105 56\n";
    const auto late = bounding_box(atend);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->urx - late->llx, 100);
    EXPECT_EQ(late->ury - late->lly, 50);
}

// The path is a row of three-byte entries: two moves and six lines take bytes 0 to 23, so the
// closing 15 stands at byte 24.
TEST(Comments, CrossedBoxPath)
{
    EXPECT_EQ(cross_data[0], 0);
    EXPECT_EQ(cross_data[24], 15);
    EXPECT_EQ(cross_data[25], 255);
    int moves = 0, lines = 0;
    // Only the 15 stops this loop, which is why its place is checked first.
    for (int i = 0; cross_data[i] != 15; i += 3)
        (cross_data[i] == 0 ? moves : lines) += 1;
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(lines, 6);
}

// ImageMagick's pictures of a 20 x 10 image: the left half black, the right half white, with a
// red square at 12..15 x 2..5 where the format has colour.
std::vector<uint8_t> magick(const vxtest::TempDir& dir, const std::string& name, const std::string& options)
{
    const std::string out = (dir.path() / name).string();
    // The options come after the drawing, so they apply to the finished picture and can even draw
    // more into it, as the palette case does. Error output is dropped.
    const std::string cmd = "convert -size 20x10 xc:white -fill black -draw 'rectangle 0,0 9,9' -fill red -draw "
                            "'rectangle 12,2 15,5' -alpha off " + options + " '" + out + "' 2>/dev/null";
    // A failed run gives an empty vector, which the callers assert against, so a missing format
    // shows up as a failure and not as a skipped case.
    if (std::system(cmd.c_str()) != 0)
        return {};
    const std::string s = vxtest::read_file(out);
    return {s.begin(), s.end()};
}

TEST(TiffPreview, PicturesOfAnotherProgramBecomeBitmapsOfTheirDepth)
{
    vxtest::TempDir dir;
    const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};
    struct Case {
        const char* name;
        const char* options;
        int bits;
        Rgb at_red;  // pixel (13, 3)
    };
    // Red becomes grey 54 (0.2126 x 255), and with 16 levels in steps of 17 the nearest is 3 x 17
    // = 51. Black, white and red alone would fit into two bits, so the palette case adds a blue
    // and a lime point to need four. Both points lie at the right edge, away from the pixels
    // checked.
    const Case cases[] = {
        {"bilevel.tif", "-type Bilevel -depth 1 -compress RLE", 1, white},
        {"bilevel-zero.tif", "-type Bilevel -depth 1 -define quantum:polarity=min-is-white -compress None", 1, white},
        {"grey.tif", "-colorspace Gray -depth 8 -compress LZW", 8, {54, 54, 54}},
        {"grey4.tif", "-colorspace Gray -depth 4 -compress None", 4, {51, 51, 51}},
        {"palette4.tif", "-fill blue -draw 'point 19,0' -fill lime -draw 'point 19,1' -type Palette -compress RLE", 4,
         red},
        {"rgb.tif", "-type TrueColor -depth 8 -compress LZW", 24, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> tif = magick(dir, c.name, c.options);
        ASSERT_FALSE(tif.empty());
        std::vector<uint8_t> dib;
        ASSERT_EQ(tiff_preview(tif, dib), 0);
        DibView v;
        ASSERT_TRUE(dib_view(dib, v));
        EXPECT_EQ(v.width, 20);
        EXPECT_EQ(v.height, 10);
        // The bitmap keeps the depth of the TIFF and is not widened to 24 bits.
        EXPECT_EQ(v.bits, c.bits);
        EXPECT_EQ(epskit::dib_pixel(dib, 2, 8), black);
        EXPECT_EQ(epskit::dib_pixel(dib, 18, 8), white);
        // This pixel also catches a picture turned upside down: row 3 would then show row 6, which
        // is white. The black and white pixels above would not notice.
        const Rgb r = epskit::dib_pixel(dib, 13, 3);
        EXPECT_NEAR(r.r, c.at_red.r, 20);
        EXPECT_NEAR(r.g, c.at_red.g, 20);
        EXPECT_NEAR(r.b, c.at_red.b, 20);
    }
}

TEST(TiffPreview, WhatThePreviewReaderRefuses)
{
    vxtest::TempDir dir;
    struct Case {
        const char* name;
        const char* options;
        int32_t want;
    };
    // The drawing has just three colours here, so its palette picture needs only two bits a pixel,
    // a depth that is refused where four bits are accepted.
    const Case cases[] = {
        {"cmyk.tif", "-colorspace CMYK -compress None", kTiffColour},
        {"jpeg.tif", "-type TrueColor -compress JPEG", kTiffCompression},
        {"zip.tif", "-type TrueColor -compress Zip", kTiffCompression},
        {"palette2.tif", "-type Palette -compress None", kTiffColour},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> tif = magick(dir, c.name, c.options);
        ASSERT_FALSE(tif.empty()) << c.name;
        std::vector<uint8_t> dib;
        EXPECT_EQ(tiff_preview(tif, dib), c.want) << c.name;
    }
    std::vector<uint8_t> dib;
    EXPECT_EQ(tiff_preview(bytes("II*\0garbage"), dib), kTiffInvalid);
    EXPECT_EQ(tiff_preview(bytes("MM"), dib), kTiffInvalid);
    // Cut short inside its strips.
    std::vector<uint8_t> cut = magick(dir, "cut.tif", "-type TrueColor -compress None");
    // The size is unsigned, so this keeps the subtraction below from wrapping. The pixels alone
    // take 20 x 10 x 3 = 600 bytes. Which error comes back depends on what the cut takes away, so
    // any non-zero result will do.
    ASSERT_GT(cut.size(), 300u);
    cut.resize(cut.size() - 300);
    EXPECT_NE(tiff_preview(cut, dib), 0);
}

TEST(Rendered, GhostscriptDrawsTheBoxAtItsSizeInPoints)
{
    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", VX_GHOSTSCRIPT);
    const std::string ps = epskit::postscript(100, 50);
    std::vector<uint8_t> dib;
    ASSERT_TRUE(render_preview(ps, dib));
    DibView v;
    ASSERT_TRUE(dib_view(dib, v));
    EXPECT_EQ(v.width, 100);
    // A DIB height is negative when its rows run from the top, and either order is accepted.
    EXPECT_EQ(std::abs(v.height), 50);
    int black = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            black += epskit::dib_pixel(dib, x, y) == Rgb{0, 0, 0};
    // The black box fills its bounding box, so one pixel of another colour would mean a margin, a
    // shift or a wrong crop.
    EXPECT_EQ(black, 100 * 50);

    // A large drawing keeps within 1,000 pixels.
    ASSERT_TRUE(render_preview(epskit::postscript(2000, 500), dib));
    ASSERT_TRUE(dib_view(dib, v));
    // For 2,000 points the resolution becomes 1000 x 72 / 2000 = 36 dpi, which gives 1,000 pixels.
    // The resolution is a whole number, so the lower bound leaves some room for rounding.
    EXPECT_LE(v.width, 1000);
    EXPECT_GE(v.width, 990);
    // No box, no rendering.
    EXPECT_FALSE(render_preview(std::string_view("%!PS\nshowpage\n"), dib));
}

TEST(Rendered, NothingWithoutTheProgramOrWhenItFails)
{
    std::vector<uint8_t> dib;
    {
        vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", "/nowhere/gs");
        EXPECT_FALSE(render_preview(epskit::postscript(100, 50), dib));
    }
    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", VX_GHOSTSCRIPT);
    // The bounding box is valid, so render_preview gets as far as running the program. The
    // division by zero then stops Ghostscript.
    EXPECT_FALSE(render_preview(std::string_view("%!PS\n%%BoundingBox: 0 0 10 10\n1 0 div\n"), dib));
}

TEST(Dib, BmpFilesAreCheckedBeforeTheyAreTaken)
{
    vxtest::TempDir dir;
    std::vector<uint8_t> ok;
    const std::string out = (dir.path() / "q.bmp").string();
    // BMP3 asks for the header of 40 bytes, which dib_pixel counts on, and TrueColor keeps a
    // picture of one colour from being stored with a palette.
    ASSERT_EQ(std::system(("convert -size 20x10 xc:red -type TrueColor 'BMP3:" + out + "'").c_str()), 0);
    const std::string s = vxtest::read_file(out);
    const std::vector<uint8_t> file(s.begin(), s.end());
    ASSERT_TRUE(bmp_to_dib(file, ok));
    // Red shows the order of the channels, since swapped bytes would come out blue.
    EXPECT_EQ(epskit::dib_pixel(ok, 5, 5), (Rgb{255, 0, 0}));
    std::vector<uint8_t> cut = file;
    // The missing 10 bytes are pixels of the last stored row, while the headers still promise the
    // full picture.
    cut.resize(cut.size() - 10);
    std::vector<uint8_t> dib;
    EXPECT_FALSE(bmp_to_dib(cut, dib));
    std::vector<uint8_t> far = file;
    // Byte 10 of a BMP file holds the offset of its pixels, here set far past the end.
    epskit::put32(far, 10, 0x7FFFFFFF);
    EXPECT_FALSE(bmp_to_dib(far, dib));
    EXPECT_FALSE(bmp_to_dib(bytes("BM"), dib));
}

}  // namespace
