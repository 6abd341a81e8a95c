// The reader against libtiff: files of libtiff's making and of tiffcp's, every kind of picture the
// reader takes in each compression and byte order, and the files it refuses.

#include <gtest/gtest.h>

#include <cstring>

#include "tiffkit.h"

namespace {

// Checks what the reader makes of whole files, against libtiff's decoding of the same file or
// against values worked out by hand. Files come from two sources: tk::write_libtiff and tk::tiffcp
// make well-formed ones from a tk::Spec, and tk::Builder lays out directories that lack a field or
// hold an unsupported one. The bytes then go to tk::read, whose result is 0 or one of the codes
// kInvalid, kCompression, kColour and kAskCmyk. A Kind pairs a Spec with the name that begins its
// scratch file's name, so a new kind of picture needs only a new line in kKinds.
struct Kind {
    const char* name;
    tk::Spec spec;
};

// Fields not named here keep the defaults of tk::Spec. The default width of 37 makes rows end off
// every boundary: 37 bits are 4 bytes and 5 bits, 37 samples of 4 bits are 18 bytes and a half,
// and 37 RGB pixels are 111 bytes, no multiple of 4.
tk::Spec spec(uint16_t bits, uint16_t spp, uint16_t photo, bool map = false, uint32_t w = 37)
{
    tk::Spec s;
    s.width = w;
    s.bits = bits;
    s.spp = spp;
    s.photometric = photo;
    s.colormap = map;
    return s;
}

const Kind kKinds[] = {
    {"bilevel", spec(1, 1, PHOTOMETRIC_MINISBLACK)},
    {"bilevel_wiz", spec(1, 1, PHOTOMETRIC_MINISWHITE)},
    {"grey4", spec(4, 1, PHOTOMETRIC_MINISBLACK)},
    {"grey4_wiz", spec(4, 1, PHOTOMETRIC_MINISWHITE)},
    {"grey8", spec(8, 1, PHOTOMETRIC_MINISBLACK)},
    {"grey8_wiz", spec(8, 1, PHOTOMETRIC_MINISWHITE)},
    {"palette4", spec(4, 1, PHOTOMETRIC_PALETTE, true)},
    {"palette8", spec(8, 1, PHOTOMETRIC_PALETTE, true)},
    {"rgb", spec(8, 3, PHOTOMETRIC_RGB)},
    {"rgba", spec(8, 4, PHOTOMETRIC_RGB)},
    {"cmyk", spec(8, 4, PHOTOMETRIC_SEPARATED)},
};

// Every kind, as libtiff writes it uncompressed in one strip and in strips of 5 rows, then as
// tiffcp makes it: uncompressed, PackBits, LZW and LZW with the predictor, in either byte order,
// chunky and (for colour) planar.
TEST(TiffReader, EveryKindCompressionAndByteOrderGivesLibtiffsPixels)
{
    struct Conv {
        const char* tag;
        const char* args;
    };
    // For tiffcp, -B writes big-endian, -r sets the rows per strip and lzw:2 is LZW with the
    // horizontal predictor.
    const Conv convs[] = {{"none", "-c none"},   {"packbits", "-c packbits"}, {"lzw", "-c lzw"},
                          {"lzw2", "-c lzw:2"},  {"none_mm", "-B -c none"},   {"lzw2_mm", "-B -c lzw:2"},
                          {"packbits_mm_r3", "-B -r 3 -c packbits"}};
    for (const Kind& k : kKinds) {
        for (uint32_t rps : {0u, 5u}) {
            tk::Spec s = k.spec;
            s.rps = rps;
            const auto base = tk::scratch() / (std::string(k.name) + "_r" + std::to_string(rps) + ".tif");
            tk::write_libtiff(base, s, tk::pattern(s));
            std::vector<std::filesystem::path> files{base};
            for (const Conv& c : convs)
                if (s.bits == 8 || !std::strstr(c.args, "lzw:2"))  // the predictor takes bytes
                    files.push_back(tk::tiffcp(base, c.args, c.tag));
            // With more than one sample a pixel, each sample can also have a plane of its own. The
            // second file uses the predictor without asking for the depth, which holds because the
            // kinds with several samples all have 8 bits; one of another depth would need the
            // check made above.
            if (s.spp > 1) {
                files.push_back(tk::tiffcp(base, "-p separate -c none", "planar"));
                files.push_back(tk::tiffcp(base, "-B -p separate -r 4 -c lzw:2", "planar_lzw"));
            }
            for (const auto& f : files) {
                SCOPED_TRACE(f.filename().string());
                vxtiff::Image img;
                ASSERT_EQ(tk::read(tk::slurp(f), &img), 0);
                // The measure is libtiff's reading of this very file, not the pattern first
                // written, so a step of the conversion that changed pixels would not count against
                // the reader.
                EXPECT_TRUE(tk::same_pixels(tk::libtiff_pixels(f), img));
                if (k.spec.photometric == PHOTOMETRIC_PALETTE) {
                    // 65535 is 255 and every entry is rounded to the nearest byte.
                    ASSERT_EQ(img.lut.size(), 256u);
                    // The low 16 bits of 2654435761 are 0x79B1, or 31153; 31153 / 65535 * 255 is
                    // about 121.2, so the byte expected is 121.
                    EXPECT_EQ(img.lut[1].red, uint8_t(((2654435761u) & 0xFFFF) / 65535.0 * 255 + 0.5));
                    // A 4-bit picture has 16 colours but still gets a table of 256; entry 200
                    // stands for those past 15, which must be black.
                    if (k.spec.bits == 4) {
                        EXPECT_EQ(img.lut[200].red + img.lut[200].green + img.lut[200].blue, 0);
                    }
                }
            }
        }
    }
}

TEST(TiffReader, CcittModifiedHuffmanGivesLibtiffsPixelsInOneStripOrMany)
{
    // 17 pixels run one bit into a third byte, 64 end exactly on a byte, and 2600 leaves room for
    // runs above 2560, the longest a single make-up code covers: 2600 is coded as 2560 and then
    // 40.
    for (uint32_t w : {17u, 64u, 2600u}) {
        for (uint32_t rps : {0u, 4u}) {
            tk::Spec s = spec(1, 1, PHOTOMETRIC_MINISWHITE, false, w);
            s.compression = COMPRESSION_CCITTRLE;
            s.rps = rps;
            s.big = rps != 0;
            const auto f = tk::scratch() / ("mh_" + std::to_string(w) + "_" + std::to_string(rps) + ".tif");
            tk::write_libtiff(f, s, tk::pattern(s, w));
            SCOPED_TRACE(f.filename().string());
            vxtiff::Image img;
            ASSERT_EQ(tk::read(tk::slurp(f), &img), 0);
            EXPECT_TRUE(tk::same_pixels(tk::libtiff_pixels(f), img));
        }
    }
}

TEST(TiffReader, FaxGroup3And4AndOtherCompressionsAreRefusedAsUnsupported)
{
    tk::Spec s = spec(1, 1, PHOTOMETRIC_MINISWHITE);
    const auto base = tk::scratch() / "fax.tif";
    tk::write_libtiff(base, s, tk::pattern(s));
    // substr(3) drops the "-c " and leaves the scheme's name as the tag.
    for (const char* args : {"-c g3", "-c g4", "-c zip"}) {
        SCOPED_TRACE(args);
        vxtiff::Image img;
        EXPECT_EQ(tk::read(tk::slurp(tk::tiffcp(base, args, std::string(args).substr(3))), &img), vxtiff::kCompression);
    }
}

TEST(TiffReader, CmykIsTakenOnlyWhenTheUserGoesOnWithoutSeparation)
{
    tk::Spec s = spec(8, 4, PHOTOMETRIC_SEPARATED);
    const auto f = tk::scratch() / "cmyk_ask.tif";
    tk::write_libtiff(f, s, tk::pattern(s));
    vxtiff::Image img;
    // The last argument answers the CMYK question with no. The other tests leave it out and have
    // their CMYK files read, so by default the answer is yes.
    EXPECT_EQ(tk::read(tk::slurp(f), &img, false), vxtiff::kAskCmyk);
    EXPECT_TRUE(img.rows.empty());
    int asked = 0;
    // The comma expression counts the call and then returns true, so the callback both goes on and
    // shows that it was asked just once.
    EXPECT_EQ(vxtiff::read_image(tk::slurp(f), &img, [&] { return ++asked, true; }), 0);
    EXPECT_EQ(asked, 1);
}

// Files that lack or misstate something, laid out by hand.
std::vector<uint8_t> grey(bool big, bool rps, bool counts, uint32_t strips = 1)
{
    tk::Builder b(big);
    const uint32_t w = 6, h = 4;
    std::vector<uint32_t> offs, cnts;
    // strips must divide 4: with 3, per would be 1 and the last row would go into no strip.
    const uint32_t per = h / strips;
    for (uint32_t i = 0; i < strips; ++i) {
        std::vector<uint8_t> d;
        // y counts over the whole picture and not within the strip, so each pixel is y * 16 + x
        // however the rows are split.
        for (uint32_t y = i * per; y < (i + 1) * per; ++y)
            for (uint32_t x = 0; x < w; ++x)
                d.push_back(uint8_t(y * 16 + x));
        cnts.push_back(uint32_t(d.size()));
        offs.push_back(b.data(d));
    }
    b.entry(256, 3, {w});
    b.entry(257, 4, {h});
    b.entry(258, 3, {8});
    // Compression (259) and SamplesPerPixel (277) are left out as well; TIFF gives both the
    // default 1, no compression and one sample.
    b.entry(262, 3, {1});
    b.entry(273, 4, offs);
    // Without RowsPerStrip the standard's default puts all rows in one strip, so for a file of two
    // strips the reader has to find the 2 rows of each in another way.
    if (rps)
        b.entry(278, 3, {per});
    if (counts)
        b.entry(279, 4, cnts);
    return b.bytes();
}

TEST(TiffReader, MissingRowsPerStripOrByteCountsAndEitherByteOrderGiveTheSamePart)
{
    vxtiff::Image want;
    ASSERT_EQ(tk::read(grey(false, true, true, 2), &want), 0);
    // One pixel is checked by hand, since the comparisons below only set the reader against
    // itself: row 3, column 5 is at 8 * 3 + 5 = 29 and holds 53.
    EXPECT_EQ(want.rows[8 * 3 + 5], 3 * 16 + 5);  // rows padded to 8 bytes
    for (bool big : {false, true})
        for (bool rps : {false, true})
            for (bool counts : {false, true})
                for (uint32_t strips : {1u, 2u}) {
                    SCOPED_TRACE(testing::Message() << big << rps << counts << strips);
                    vxtiff::Image img;
                    ASSERT_EQ(tk::read(grey(big, rps, counts, strips), &img), 0);
                    EXPECT_EQ(img.rows, want.rows);
                }
}

TEST(TiffReader, DamagedAndLyingFilesAreRefusedAsInvalid)
{
    tk::Spec s = spec(8, 3, PHOTOMETRIC_RGB);
    s.rps = 4;
    const auto base = tk::scratch() / "lying.tif";
    tk::write_libtiff(base, s, tk::pattern(s));
    const auto lzw = tk::slurp(tk::tiffcp(base, "-c lzw", "lzw"));
    const auto plain = tk::slurp(base);
    // The file is taken by value, so plain and lzw stay whole for the other cases.
    auto cut = [](std::vector<uint8_t> f, size_t n) { f.resize(n); return f; };
    // The strip data of an LZW file overwritten with codes that name no string.
    auto garbled = lzw;
    {
        vxtiff::Image img;
        // The untouched file must read well first, or the refusal of the garbled one could have
        // another cause.
        ASSERT_EQ(tk::read(lzw, &img), 0);
        // Bytes of 0xFF give the 9-bit code 511. At most 53 such codes fit into the first 60
        // bytes, so the table is still far from 511, and LzwDecoder::run returns -1 for a code
        // more than one past its last.
        for (size_t i = 40; i < 60; ++i)
            garbled[i] = 0xFF;
    }
    // Each changed header is made on a copy by a lambda called at once. The directory case sets
    // the offset at byte 4 to the file's size, the first position that is no longer inside it.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"header only", cut(plain, 8)},
        {"not II or MM", [&] { auto f = plain; f[0] = 'X'; return f; }()},
        {"not 42", [&] { auto f = plain; f[2] = 43; return f; }()},
        {"directory past the end", [&] { auto f = plain; ras::wr32(&f[4], uint32_t(f.size()), false); return f; }()},
        {"uncompressed data cut", cut(plain, plain.size() - 10)},
        {"lzw strips cut", cut(lzw, lzw.size() - 10)},
        {"lzw codes garbled", garbled},
        {"grey 2 bits", [] { tk::Builder b; b.entry(256, 3, {4}); b.entry(257, 3, {1}); b.entry(258, 3, {2});
                              b.entry(262, 3, {1}); b.entry(273, 4, {b.data({0, 0})}); return b.bytes(); }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtiff::Image img;
        const int32_t r = tk::read(c.file, &img);
        // The 2-bit case is the one file here that is well formed and merely of an unsupported
        // depth. It is picked out by its name, so renaming it must change this line too.
        EXPECT_EQ(r, std::string(c.name) == "grey 2 bits" ? vxtiff::kColour : vxtiff::kInvalid);
    }
}

TEST(TiffReader, UnsupportedColourFormatsAreRefused)
{
    struct Case {
        const char* name;
        uint16_t photometric, bits, spp;
        int32_t want;
    } cases[] = {
        {"palette 1 bit", 3, 1, 1, vxtiff::kColour}, {"palette 2 bits", 3, 2, 1, vxtiff::kColour},
        {"grey 16 bits", 1, 16, 1, vxtiff::kColour}, {"mask", 4, 1, 1, vxtiff::kColour},
        {"lab", 8, 8, 3, vxtiff::kColour},          {"rgb 2 samples", 2, 8, 2, vxtiff::kColour},
        {"five samples", 2, 8, 5, vxtiff::kColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk::Builder b;
        b.entry(256, 3, {2});
        b.entry(257, 3, {2});
        // BitsPerSample holds one value for each sample, so the case of five samples gets five.
        b.entry(258, 3, std::vector<uint32_t>(c.spp == 1 ? 1 : c.spp, c.bits));
        b.entry(262, 3, {c.photometric});
        // 64 bytes are more than a 2 by 2 picture of any case needs (five samples take 20), so
        // none is refused for want of data.
        b.entry(273, 4, {b.data(std::vector<uint8_t>(64))});
        b.entry(277, 3, {c.spp});
        // A colour map has three values for each colour: 6 for 1 bit, 12 for 2 bits, and 768 at 8
        // bits, where the shift is capped. With it in place the palette cases are refused for
        // their depth and not for a missing map.
        b.entry(320, 3, std::vector<uint32_t>(3u << (c.bits < 8 ? c.bits : 8), 0));
        vxtiff::Image img;
        EXPECT_EQ(tk::read(b.bytes(), &img), c.want);
    }
}

}  // namespace
