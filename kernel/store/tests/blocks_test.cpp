// Block utilities: fill, invert, the run-length codec and byte-order reversal.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vxk/blocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The packets behind the header, and the header's dsize.
std::pair<Bytes, uint32_t> compress(const Bytes& in)
{
    // The worst case needs n + n/3 bytes; the two extra cover short inputs, as a single byte
    // already takes a two-byte packet.
    Bytes out(sizeof(RLEPH) + in.size() + in.size() / 3 + 2, 0xEE);
    EXPECT_EQ(pic_rcomp(out.data(), 1, 1, 7, 0, 0, in.data(), static_cast<int32_t>(in.size())), 0);
    RLEPH h;
    std::memcpy(&h, out.data(), sizeof h);
    EXPECT_EQ(h.hdsize, 16u);
    EXPECT_EQ(h.color, 0);
    EXPECT_EQ(h.width, 7);
    EXPECT_EQ(h.height, 1);
    // dsize counts the header too, so it serves as the end offset of the packets. Empty input
    // gives 16 and no packets.
    return {Bytes(out.begin() + sizeof(RLEPH), out.begin() + h.dsize), h.dsize};
}

// Writes dsize into the header as given, even where it contradicts the packets, so that tests can
// describe damaged pictures. The decoder is not told the room, so the caller must make it large
// enough.
Bytes expand(const Bytes& packets, uint32_t dsize, size_t room, int32_t* result)
{
    Bytes pic(sizeof(RLEPH) + packets.size());
    RLEPH h{16, 0, 0, 0, 0, dsize};
    std::memcpy(pic.data(), &h, sizeof h);
    std::memcpy(pic.data() + sizeof h, packets.data(), packets.size());
    Bytes out(room, 0xEE);
    *result = pic_rdecomp(0, 0, out.data(), pic.data(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
    return out;
}

TEST(Blocks, CompressionVectors)
{
    // A control byte below 0x80 is followed by that many plus one literal bytes; above 0x80, the
    // next byte is repeated control minus 127 times. So 0x82 0xAA means three times 0xAA, and 200
    // equal bytes become runs of 128 (0xFF) and 72 (0xC7). With 129, the byte left over becomes a
    // literal.
    const struct {
        Bytes in, packets;
    } rows[] = {
        {{0xAA, 0xAA, 0xAA, 0x05}, {0x82, 0xAA, 0x00, 0x05}},
        {{0x01, 0x02, 0x03}, {0x02, 0x01, 0x02, 0x03}},
        {{0x01, 0x02, 0x02}, {0x00, 0x01, 0x81, 0x02}},
        {{0x09}, {0x00, 0x09}},
        {{}, {}},
        {Bytes(200, 0x5A), {0xFF, 0x5A, 0xC7, 0x5A}},
        {Bytes(129, 0x5A), {0xFF, 0x5A, 0x00, 0x5A}},
    };
    for (const auto& row : rows) {
        auto [packets, dsize] = compress(row.in);
        EXPECT_EQ(packets, row.packets) << row.in.size();
        EXPECT_EQ(dsize, 16 + row.packets.size());
    }
}

TEST(Blocks, ALiteralPacketHoldsAtMost128Bytes)
{
    Bytes in(300);
    // Neighbours differ even where the value wraps from 255 to 0, so no run forms. The 300 bytes
    // split into 128, 128 and 44, with control bytes at 0, 129 and 258.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i);
    auto [packets, dsize] = compress(in);
    EXPECT_EQ(packets[0], 127);
    EXPECT_EQ(packets[129], 127);
    EXPECT_EQ(packets[258], 300 - 256 - 1);
    EXPECT_EQ(packets.size(), 303u);
}

TEST(Blocks, TheWorstCaseStaysWithinTheStatedRoom)
{
    // One literal byte, then a run of two: four bytes for every three.
    Bytes in;
    for (int i = 0; i < 99; ++i)
        in.insert(in.end(), {uint8_t(2 * i), uint8_t(2 * i + 1), uint8_t(2 * i + 1)});
    auto [packets, dsize] = compress(in);
    EXPECT_EQ(packets.size(), 4u * 99);
}

TEST(Blocks, RandomRoundTrips)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        Bytes in(rng() % 1000);
        // Few distinct values, so that runs and literals alternate.
        for (auto& b : in)
            b = static_cast<uint8_t>(rng() % (round % 4 + 1));
        auto [packets, dsize] = compress(in);
        int32_t r;
        Bytes out = expand(packets, dsize, in.size() + 1, &r);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + in.size()), in) << round;
        EXPECT_EQ(out.back(), 0xEE);  // nothing written beyond
    }
}

TEST(Blocks, DamagedPicturesAreRefusedWithoutWriting)
{
    int32_t r;
    // A dsize of 15 is less than the header alone.
    Bytes out = expand({0x81, 0x07}, 15, 4, &r);
    EXPECT_EQ(r, -25);
    out = expand({0x81, 0x07, 0x05, 0x01}, 20, 8, &r);  // the literal runs past dsize
    EXPECT_EQ(r, -25);
    // Not even the valid run before the bad literal may appear, so the packets have to be checked
    // to their end before the first write.
    EXPECT_EQ(out, Bytes(8, 0xEE));
    // The run's control byte is there, but dsize ends before the value to repeat.
    out = expand({0x81}, 17, 4, &r);
    EXPECT_EQ(r, -25);
    out = expand({0x81, 0x07, 0x00, 0x01}, 20, 4, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out, (Bytes{7, 7, 1, 0xEE}));
}

TEST(Blocks, FillKeepsThePatternInPhaseAtAnyAlignment)
{
    alignas(8) uint8_t buf[32];
    for (int start = 0; start < 4; ++start) {
        for (uint32_t size : {0u, 1u, 2u, 3u, 7u, 13u, 24u}) {
            std::memset(buf, 0, sizeof buf);
            // The pattern starts with its low byte at buf + start, wherever that lies within a
            // word. The furthest fill, 3 + 24 bytes, still leaves buf[27] to show an overrun.
            FILL(0x44332211, size, buf + start);
            for (uint32_t i = 0; i < size; ++i)
                ASSERT_EQ(buf[start + i], 0x11 * (i % 4 + 1)) << start << " " << size << " " << i;
            EXPECT_EQ(buf[start + size], 0);
        }
    }
}

TEST(Blocks, InvertAndByteOrder)
{
    uint8_t b[3] = {0x00, 0xF0, 0x5A};
    INVERT(2, b);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0x0F);
    EXPECT_EQ(b[2], 0x5A);
    EXPECT_EQ(rev_uw(0x1122), 0x2211);
    EXPECT_EQ(rev_udw(0x11223344u), 0x44332211u);
}

}  // namespace
