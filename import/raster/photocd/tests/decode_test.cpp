// Our Photo CD decoder on Image Pacs of ImageMagick's writing: the three stored resolutions in
// true colour match ImageMagick's reading within a small tolerance, grey is the stored luma,
// 256 colours stay within a step of the cube, the mask follows what the file holds, and the five
// steps hand back the same DIB in global memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "raskit.h"
#include "photocd.h"
#include "vxwin/gdi.h"

namespace {

using namespace photocd;

// A Base-sized picture of smooth colour, as ImageMagick writes it into an Image Pac.
const std::filesystem::path& pac()
{
    // Written once, at the first call, and shared by the tests that follow in the same run.
    static const std::filesystem::path p = [] {
        raskit::Samples s{768, 512, 3, std::vector<uint8_t>(768 * 512 * 3)};
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = 0; x < 768; ++x) {
                uint8_t* q = &s.px[(size_t(y) * 768 + x) * 3];
                q[0] = uint8_t(x / 3);
                q[1] = uint8_t(y / 2);
                // The casts keep the difference signed; blue then runs from 65 at the bottom left
                // to 223 at the top right, without wrapping.
                q[2] = uint8_t(128 + (int(x) - int(y)) / 8);
            }
        return raskit::run_convert("'" + raskit::write_pnm(s, "smooth.ppm").string() + "'", raskit::scratch() / "smooth.pcd");
    }();
    return p;
}

// Copied out rather than cast, as the byte vector is not a header object.
BITMAPINFOHEADER header(const std::vector<uint8_t>& dib)
{
    BITMAPINFOHEADER h{};
    std::memcpy(&h, dib.data(), sizeof h);
    return h;
}

// The DIB's pixel (x, y from the top) as red, green, blue.
std::array<uint8_t, 3> rgb_at(const std::vector<uint8_t>& dib, uint32_t x, uint32_t y)
{
    const BITMAPINFOHEADER h = header(dib);
    const uint32_t row = (uint32_t(h.biWidth) * h.biBitCount / 8 + 3) & ~3u;
    // biClrUsed is 0 for 24 bits and 256 for 8, so the same sum skips the colour table only where
    // there is one.
    const uint8_t* rows = dib.data() + sizeof h + 4 * h.biClrUsed;
    const uint8_t* p = rows + size_t(uint32_t(h.biHeight) - 1 - y) * row;
    if (h.biBitCount == 24)
        return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
    // With 8 bits the pixel is an index, and the colour comes from its four-byte table entry,
    // stored blue first.
    const uint8_t* q = dib.data() + sizeof h + 4 * size_t(p[x]);
    return {q[2], q[1], q[0]};
}

// Compares every channel of every pixel and keeps only the largest difference, so a resolution
// reports one figure instead of thousands of failures. The size check before the loop keeps the
// indexing inside the reference pixels.
TEST(PhotoCdDecoder, StoredResolutionsMatchImageMagicksReading)
{
    const auto file = raskit::slurp(pac());
    int16_t count = 0;
    ASSERT_EQ(resolution_mask(file, &count), 0b1110);
    EXPECT_EQ(count, 3);
    for (int16_t res = 1; res <= 3; ++res) {
        SCOPED_TRACE(res);
        std::vector<uint8_t> dib;
        ASSERT_EQ(decode_dib(file, res, kTrueColour, &dib), 0);
        const BITMAPINFOHEADER h = header(dib);
        ASSERT_EQ(h.biWidth, 192 << (res - 1));
        ASSERT_EQ(h.biHeight, 128 << (res - 1));
        ASSERT_EQ(h.biBitCount, 24);
        const auto im = raskit::im_pixels(pac(), "rgb", res);
        ASSERT_EQ(im.size(), size_t(h.biWidth) * h.biHeight * 3);
        int worst = 0;
        for (uint32_t y = 0; y < uint32_t(h.biHeight); ++y)
            for (uint32_t x = 0; x < uint32_t(h.biWidth); ++x) {
                const auto ours = rgb_at(dib, x, y);
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(ours[size_t(k)] - im[(size_t(y) * h.biWidth + x) * 3 + size_t(k)]));
            }
        EXPECT_LE(worst, 3);
    }
}

// Uses Base/16 alone, and takes the decoder's own true colour as the reference for the dithered
// picture.
TEST(PhotoCdDecoder, GreyIsTheLumaAndColoursStayWithinACubeStep)
{
    const auto file = raskit::slurp(pac());
    std::vector<uint8_t> grey, colours, truth;
    ASSERT_EQ(decode_dib(file, 1, kGrey, &grey), 0);
    ASSERT_EQ(decode_dib(file, 1, kColours, &colours), 0);
    ASSERT_EQ(decode_dib(file, 1, kTrueColour, &truth), 0);
    EXPECT_EQ(header(grey).biBitCount, 8);
    EXPECT_EQ(header(grey).biClrUsed, 256u);
    EXPECT_EQ(header(colours).biClrUsed, 256u);
    const uint8_t* luma = file.data() + 4 * 2048;  // Base/16: two luma rows, then the chroma
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 192; ++x) {
            const auto g = rgb_at(grey, x, y);
            // A pair of rows occupies 576 bytes: 384 of luma and 192 of chroma. Row 3 is the
            // second luma row of pair 1, so it starts at 576 + 192 = 768.
            ASSERT_EQ(g[0], luma[size_t(y / 2) * 576 + (y % 2) * 192 + x]) << x << "," << y;
            ASSERT_TRUE(g[0] == g[1] && g[1] == g[2]);
            const auto c = rgb_at(colours, x, y), t = rgb_at(truth, x, y);
            for (int k = 0; k < 3; ++k) {
                // Every cube colour is a multiple of 51 in each channel.
                ASSERT_EQ(c[size_t(k)] % 51, 0);
                // Dithering picks one of the two levels around the true value, which are 51 apart,
                // so the error must stay strictly below a full step.
                ASSERT_LT(std::abs(c[size_t(k)] - t[size_t(k)]), 51) << x << "," << y;
            }
        }
}

// Sizes sit on both sides of each image's last byte: an image counts when the file ends exactly
// with it and drops out when one byte is missing. The smallest case even cuts the magic name
// short, which must be refused without reading past the span.
TEST(PhotoCdDecoder, TheMaskFollowsWhatTheFileHolds)
{
    const auto file = raskit::slurp(pac());
    const struct {
        size_t size;
        uint16_t mask;
        int16_t count;
    } cases[] = {
        {file.size(), 0b1110, 3},
        {96 * 2048 + 768 * 512 * 3 / 2 - 1, 0b0110, 2},  // Base cut short
        {23 * 2048 + 384 * 256 * 3 / 2, 0b0110, 2},
        {23 * 2048 + 384 * 256 * 3 / 2 - 1, 0b0010, 1},
        {4 * 2048 + 192 * 128 * 3 / 2 - 1, 0, 0},  // not even Base/16: no Image Pac
        {2048 + 6, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::span<const uint8_t> part(file.data(), c.size);
        int16_t count = -1;
        EXPECT_EQ(resolution_mask(part, &count), c.mask);
        EXPECT_EQ(count, c.count);
        std::vector<uint8_t> dib;
        // Mask and decoder must agree for all six numbers, so 4 to 6 fail even on the whole file.
        for (int16_t res = 1; res <= 6; ++res)
            EXPECT_EQ(decode_dib(part, res, kTrueColour, &dib), (c.mask >> res) & 1 ? 0 : -1);
    }
    // Only the first letter of the name changes and the size stays the same, so the refusal can
    // come from the name check alone.
    auto other = file;
    other[2048] = 'X';
    EXPECT_FALSE(is_image_pac(other));
}

// Walks one handle through its life in calling order, then tries files that must not open.
TEST(PhotoCdDecoder, TheFiveStepsHandBackTheDibInGlobalMemory)
{
    int32_t h = 0;
    ASSERT_EQ(pcd_open(pac().c_str(), &h), 0);
    uint16_t mask = 0;
    int16_t count = 0;
    ASSERT_EQ(pcd_resolutions(h, &mask, &count), 0);
    EXPECT_EQ(mask, 0b1110);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pcd_select_resolution(h, 2), 0);
    EXPECT_EQ(pcd_select_format(h, kColours), 0);
    // 1 is not one of the library's format numbers. The refusal must leave the earlier choice of
    // 256 colours in place, which the comparison with want confirms.
    EXPECT_NE(pcd_select_format(h, 1), 0);
    HGLOBAL g = nullptr;
    ASSERT_EQ(pcd_decode(h, 0, &g), 0);
    std::vector<uint8_t> want;
    ASSERT_EQ(decode_dib(raskit::slurp(pac()), 2, kColours, &want), 0);
    // The sizes must agree before the bytes are compared, as memcmp reads want.size() bytes from
    // the block.
    ASSERT_EQ(GlobalSize(g), want.size());
    const auto* p = static_cast<const uint8_t*>(GlobalLock(g));
    EXPECT_EQ(std::memcmp(p, want.data(), want.size()), 0);
    GlobalUnlock(g);
    GlobalFree(g);
    EXPECT_EQ(pcd_select_resolution(h, 4), 0);  // held by the file's mask, not by the choice
    // The block was freed above; a failed decode sets g to null, so there is nothing more to free.
    EXPECT_NE(pcd_decode(h, 0, &g), 0);
    EXPECT_EQ(pcd_close(h), 0);
    // The first close removed the handle, so a second one has to report failure.
    EXPECT_NE(pcd_close(h), 0);

    const auto text = raskit::scratch() / "text.pcd";
    // 100000 bytes exceed the 45056 that Base/16 needs, so the length passes and the missing name
    // is what rejects the file.
    raskit::spill(text, std::vector<uint8_t>(100000, 'x'));
    EXPECT_NE(pcd_open(text.c_str(), &h), 0);
    // Here the file itself cannot be opened, a different way to fail from the text file above.
    EXPECT_NE(pcd_open((raskit::scratch() / "missing.pcd").c_str(), &h), 0);
}

}  // namespace
