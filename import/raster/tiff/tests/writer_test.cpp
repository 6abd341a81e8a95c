// The writer: every depth, compression and byte order read back to the same part by our reader
// and to the same pixels by libtiff, and the layout of what it writes.

#include <gtest/gtest.h>

#include <cstring>

#include "tiffkit.h"

namespace {

// A part of the given element size filled with a pattern, as the reader would have made it.
struct Source {
    vxtiff::Image img;
    std::vector<RDEF> lut;
    // The result points into img.rows, so the Source must outlive it and its rows must not be
    // resized meanwhile.
    vxtiff::PictureIn in() const
    {
        vxtiff::PictureIn p;
        p.rows = img.rows.data();
        p.alignWidth = img.g.alignWidth;
        p.width = img.intf.width;
        p.height = img.intf.height;
        p.esize = img.g.esize;
        // source() marks CMYK with clrdef 5; RGB and CMYK share element size 3 and differ in
        // nothing else here.
        p.cmyk = img.intf.clrdef == 5;
        p.lut = lut;
        p.tone = ras::identity_tones();
        return p;
    }
};

// The default width of 45 gives rows of 6, 45 or 180 bytes for element sizes 0, 1 and 3, aligned
// to 8, 48 and 180, so the narrower kinds have padding the writer must drop. The height of 300
// makes several strips.
Source source(uint8_t esize, bool cmyk, bool palette, uint32_t w = 45, uint32_t h = 300)
{
    Source s;
    vxtiff::Image& i = s.img;
    i.intf.width = w;
    i.intf.height = h;
    i.intf.clrdef = esize == 3 ? (cmyk ? 5 : 2) : palette ? 3 : 1;
    i.g.esize = esize;
    i.g.bits = esize == 0 ? 1 : esize == 1 ? 8 : 32;
    i.g.byteWidth = esize == 0 ? (w + 7) / 8 : esize == 1 ? w : 4 * w;
    i.g.alignWidth = ras::align4(i.g.byteWidth);
    i.rows.assign(size_t(i.g.alignWidth) * h, 0);
    uint32_t v = 7;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < i.g.byteWidth; ++x) {
            v = v * 1103515245u + 12345u;
            // Four kinds of row in turn: noise, solid 0xFF, and two of nine-byte runs that shift
            // with y. In row 2 the first nine bytes are 2 and the next nine 33.
            uint8_t b = y % 4 == 0 ? uint8_t(v >> 24) : y % 4 == 1 ? 0xFF : uint8_t(x / 9 * 31 + y);
            // The first byte of an RGB pixel carries no sample and comes back as 0; noise there
            // would make same_pixels() fail, as it compares all four bytes.
            if (esize == 3 && !cmyk && x % 4 == 0)
                b = 0;
            i.rows[size_t(y) * i.g.alignWidth + x] = b;
        }
    if (palette)
        for (int k = 0; k < 256; ++k)
            s.lut.push_back(RDEF{0, 0, uint8_t(k), uint8_t(255 - k), uint8_t(k * 3)});
    return s;
}

tk::Pixels as_pixels(const vxtiff::Image& img)
{
    tk::Pixels p;
    p.rows = img.rows;
    // Brings the copy to exactly height rows, whatever else the image's buffer holds behind the
    // picture.
    p.rows.resize(size_t(img.g.alignWidth) * img.intf.height);
    p.byteWidth = img.g.byteWidth;
    p.alignWidth = img.g.alignWidth;
    p.width = img.intf.width;
    p.height = img.intf.height;
    p.bits = img.g.bits;
    return p;
}

TEST(TiffWriter, EveryDepthCompressionAndByteOrderReadsBackToThePartAndToLibtiffsPixels)
{
    struct Pic {
        const char* name;
        uint8_t esize;
        bool cmyk, palette;
    } pics[] = {{"bilevel", 0, false, false}, {"grey", 1, false, false}, {"palette", 1, false, true},
                {"rgb", 3, false, false},     {"cmyk", 3, true, false}};
    for (const Pic& p : pics) {
        const Source src = source(p.esize, p.cmyk, p.palette);
        // -1 stands for no compression, the others are CType values. 2 is CCITT, which is tried
        // with bilevel pictures only.
        for (int comp = -1; comp < (p.esize == 0 ? 3 : 2); ++comp)
            for (uint8_t endian : {0, 1}) {
                const std::string name = std::string(p.name) + "_c" + std::to_string(comp) + "_e" + std::to_string(endian);
                SCOPED_TRACE(name);
                vxtiff::TEPB opt{};
                opt.Compress = comp >= 0;
                opt.CType = uint8_t(comp < 0 ? 0 : comp);
                opt.Endian = endian;
                std::vector<uint8_t> file;
                ASSERT_EQ(vxtiff::write_picture(src.in(), opt, file), 0);
                vxtiff::Image back;
                ASSERT_EQ(tk::read(file, &back), 0);
                EXPECT_TRUE(tk::same_pixels(as_pixels(src.img), back));
                if (p.palette) {
                    // Has to be an ASSERT: the comparison below reads 1024 bytes, four for each of
                    // 256 entries, and would run past a shorter table.
                    ASSERT_EQ(back.lut.size(), 256u);
                    EXPECT_EQ(std::memcmp(back.lut.data(), src.lut.data(), 1024), 0);
                }
                const auto path = tk::scratch() / (name + ".tif");
                // The temporary stream is flushed and closed at the end of this statement, before
                // libtiff opens the file.
                std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
                // Here libtiff gives the wanted pixels. This catches a mistake that our writer and
                // reader share and that the round trip above would hide.
                EXPECT_TRUE(tk::same_pixels(tk::libtiff_pixels(path), src.img));
            }
    }
}

TEST(TiffWriter, StripsHoldAbout4KOr8KWithLzw)
{
    // In each case rps times nstrips is exactly the height. The first bilevel case has strips of
    // 250 * 13 = 3250 bytes, its LZW twin 6500. A row longer than the target still gets a strip,
    // as the one-row picture of 5000 pixels shows.
    const struct {
        uint8_t esize;
        uint32_t w, h;
        bool lzw;
        vxtiff::Strips want;
    } cases[] = {
        {0, 100, 1000, false, {250, 4}},  // 13 bytes a row: k = 4
        {0, 100, 1000, true, {500, 2}},
        {1, 4096, 3, false, {1, 3}},
        {1, 10, 10, false, {10, 1}},
        {3, 2000, 10, false, {2, 5}},  // 6000 bytes a row: the strip grows until two rows fit
        {3, 100, 100, true, {20, 5}},
        {3, 5000, 1, false, {1, 1}},
    };
    for (const auto& c : cases) {
        const vxtiff::Strips s = vxtiff::strip_layout(c.esize, c.w, c.h, c.lzw);
        EXPECT_EQ(s.rps, c.want.rps) << int(c.esize) << " " << c.w << "x" << c.h;
        EXPECT_EQ(s.nstrips, c.want.nstrips) << int(c.esize) << " " << c.w << "x" << c.h;
    }
}

// The directory as the reader of a test sees it.
struct Dir {
    std::vector<uint8_t> f;
    // Set by the caller and not taken from the header, so a file in the wrong byte order fails the
    // checks.
    bool big;
    // Expects the directory right behind the 8-byte header, which the header comparisons below
    // confirm.
    uint16_t count() const { return ras::rd16(&f[8], big); }
    // The value field of tag, or -1.
    int64_t value(uint16_t tag, uint16_t* type = nullptr, uint32_t* count = nullptr) const
    {
        for (uint16_t i = 0; i < this->count(); ++i) {
            // 10 is the header plus the 2-byte entry count.
            const uint8_t* e = &f[10 + 12 * size_t(i)];
            if (ras::rd16(e, big) != tag)
                continue;
            const uint16_t t = ras::rd16(e + 2, big);
            if (type)
                *type = t;
            if (count)
                *count = ras::rd32(e + 4, big);
            // A SHORT stands in the first two bytes of the field. Read as 32 bits in a big-endian
            // file, 1 would come out as 65536. For values kept elsewhere the result is their
            // offset.
            return t == 3 ? ras::rd16(e + 8, big) : ras::rd32(e + 8, big);
        }
        // The 64-bit result keeps -1 apart from every 32-bit value.
        return -1;
    }
};

TEST(TiffWriter, HeaderDirectoryAndValuesAreLaidOutAsTheFormatSays)
{
    std::vector<uint8_t> file;
    vxtiff::TEPB opt{};
    opt.Endian = 1;
    const Source grey = source(1, false, false, 10, 10);
    ASSERT_EQ(vxtiff::write_picture(grey.in(), opt, file), 0);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8), (std::vector<uint8_t>{'M', 'M', 0, 0x2A, 0, 0, 0, 8}));
    Dir d{file, true};
    EXPECT_EQ(d.count(), 10);
    EXPECT_EQ(d.value(262), 1);
    // One strip: offset and count stand in their entries, and the data ends the file.
    EXPECT_EQ(d.value(278), 10);
    // Ten rows of 10 bytes: the part's rows are 12 bytes long, and their padding must not reach
    // the file.
    EXPECT_EQ(d.value(279), 100);
    EXPECT_EQ(d.value(273) + 100, int64_t(file.size()));
    // A resolution is a fraction of two LONGs, too long for the entry, so the value is an offset;
    // 300 / 1 is expected there.
    const int64_t res = d.value(282);
    EXPECT_EQ(ras::rd32(&file[size_t(res)], true), 300u);
    EXPECT_EQ(ras::rd32(&file[size_t(res) + 4], true), 1u);

    opt.Endian = 0;
    const Source pal = source(1, false, true, 10, 10);
    ASSERT_EQ(vxtiff::write_picture(pal.in(), opt, file), 0);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8), (std::vector<uint8_t>{'I', 'I', 0x2A, 0, 8, 0, 0, 0}));
    Dir p{file, false};
    EXPECT_EQ(p.count(), 11);
    EXPECT_EQ(p.value(262), 3);
    uint32_t n = 0;
    // The map consists of SHORTs, so value() returns the low 16 bits of its offset. That is the
    // whole offset in this small little-endian file.
    const int64_t map = p.value(320, nullptr, &n);
    EXPECT_EQ(n, 768u);
    // The map holds 256 reds, then the greens, then the blues, two bytes each, so this entry is at
    // byte 518. An 8-bit level is widened by 257: 252 becomes 64764, or 0xFCFC.
    EXPECT_EQ(ras::rd16(&file[size_t(map) + 2 * 256 + 2 * 3], false), (255 - 3) * 257);  // green of entry 3

    // Several strips: the arrays follow the other values.
    const Source big = source(0, false, false, 100, 1000);
    ASSERT_EQ(vxtiff::write_picture(big.in(), opt, file), 0);
    Dir b{file, false};
    EXPECT_EQ(b.count(), 9);
    // The strip offsets start behind the header, the 9 entries and 16 bytes of other values, at
    // byte 138.
    EXPECT_EQ(b.value(273, nullptr, &n), 8 + 2 + 9 * 12 + 4 + 16);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(ras::rd32(&file[size_t(b.value(279))], false), 250u * 13);
}

TEST(TiffWriter, PixelValuesPassTheToneTablesAndTheBilevelPhotometricFollowsTheColourTable)
{
    // Pure cyan K' C' Y' M' = 255 0 255 255 is written C M Y K = 255 0 0 0.
    Source cmyk = source(3, true, false, 1, 1);
    cmyk.img.rows.assign({255, 0, 255, 255});
    std::vector<uint8_t> file;
    ASSERT_EQ(vxtiff::write_picture(cmyk.in(), vxtiff::TEPB{}, file), 0);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), (std::vector<uint8_t>{255, 0, 0, 0}));

    Source rgb = source(3, false, false, 1, 1);
    rgb.img.rows.assign({0, 10, 20, 30});
    uint8_t tone[4][256];
    // Every table inverts and adds its channel number, so a table applied to the wrong channel
    // changes the result.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            tone[c][i] = uint8_t(255 - i + c);
    vxtiff::PictureIn in = rgb.in();
    in.tone = tone;
    ASSERT_EQ(vxtiff::write_picture(in, vxtiff::TEPB{}, file), 0);
    // 255 - 10 + 0, 255 - 20 + 1 and 255 - 30 + 2: the first table belongs to red, and the pixel's
    // leading byte is not written.
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 3, file.end()), (std::vector<uint8_t>{245, 236, 227}));

    Source bw = source(0, false, false, 8, 1);
    // Without a table, or with the darker colour first, 0 means black and tag 262 is 1. With the
    // lighter colour first it is 0.
    for (const auto& [lut, want] : std::vector<std::pair<std::vector<RDEF>, int>>{
             {{}, 1}, {{RDEF{0, 0, 0, 0, 0}, RDEF{0, 0, 250, 250, 250}}, 1}, {{RDEF{0, 0, 250, 250, 250}, RDEF{0, 0, 9, 9, 9}}, 0}}) {
        bw.lut = lut;
        ASSERT_EQ(vxtiff::write_picture(bw.in(), vxtiff::TEPB{}, file), 0);
        const Dir d{file, false};
        EXPECT_EQ(d.value(262), want);
    }
}

TEST(TiffWriter, PicturesItDoesNotTakeAndAStopAreAnsweredBeforeAnythingIsWritten)
{
    Source s = source(1, false, false, 10, 100);
    std::vector<uint8_t> file;
    vxtiff::PictureIn in = s.in();
    // Element sizes 2 and 4 have no TIFF form in this writer; check_export() in the driver turns
    // the same sizes away.
    in.esize = 2;
    EXPECT_EQ(vxtiff::write_picture(in, vxtiff::TEPB{}, file), -1);
    in.esize = 4;
    EXPECT_EQ(vxtiff::write_picture(in, vxtiff::TEPB{}, file), -1);
    in = s.in();
    vxtiff::TEPB ccitt{};
    ccitt.Compress = 1;
    ccitt.CType = 2;
    EXPECT_EQ(vxtiff::write_picture(in, ccitt, file), -1);  // CCITT takes bilevel pictures only
    uint32_t polled = 0;
    // The comma operator counts the call and then asks for a stop at i == 0. A result of 1 means
    // stopped, and the count of 1 shows that no further poll followed.
    EXPECT_EQ(vxtiff::write_picture(in, vxtiff::TEPB{}, file, [&](uint32_t i, uint32_t) { return ++polled, i == 0; }), 1);
    EXPECT_EQ(polled, 1u);
}

}  // namespace
