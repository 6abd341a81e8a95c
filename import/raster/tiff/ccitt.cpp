// Modified Huffman: the code tables, the decoder of TIFF compression 2 (every row on a byte
// boundary, no end-of-line codes) and its encoder.

#include <array>
#include <bit>
#include <cstring>

#include "tiffcore.h"
#include "tiffstrip.h"

namespace vxtiff {
namespace {

// The codes as bit strings, in run order.
constexpr const char* kWhiteTerm[64] = {
    "00110101", "000111", "0111", "1000", "1011", "1100", "1110", "1111", "10011", "10100",
    "00111", "01000", "001000", "000011", "110100", "110101", "101010", "101011", "0100111",
    "0001100", "0001000", "0010111", "0000011", "0000100", "0101000", "0101011", "0010011",
    "0100100", "0011000", "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100"};
constexpr const char* kWhiteMakeup[27] = {
    "11011", "10010", "010111", "0110111", "00110110", "00110111", "01100100", "01100101",
    "01101000", "01100111", "011001100", "011001101", "011010010", "011010011", "011010100",
    "011010101", "011010110", "011010111", "011011000", "011011001", "011011010", "011011011",
    "010011000", "010011001", "010011010", "011000", "010011011"};
constexpr const char* kBlackTerm[64] = {
    "0000110111", "010", "11", "10", "011", "0011", "0010", "00011", "000101", "000100",
    "0000100", "0000101", "0000111", "00000100", "00000111", "000011000", "0000010111",
    "0000011000", "0000001000", "00001100111", "00001101000", "00001101100", "00000110111",
    "00000101000", "00000010111", "00000011000", "000011001010", "000011001011",
    "000011001100", "000011001101", "000001101000", "000001101001", "000001101010",
    "000001101011", "000011010010", "000011010011", "000011010100", "000011010101",
    "000011010110", "000011010111", "000001101100", "000001101101", "000011011010",
    "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100",
    "000000110111", "000000111000", "000000100111", "000000101000", "000001011000",
    "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111"};
constexpr const char* kBlackMakeup[27] = {
    "0000001111", "000011001000", "000011001001", "000001011011", "000000110011",
    "000000110100", "000000110101", "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};
// Runs 1792..2560, the same for both colours.
constexpr const char* kExtMakeup[13] = {
    "00000001000", "00000001100", "00000001101", "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

// Left-aligns the code in 16 bits, so that it can be compared with the top of a bit stream. White
// run 2, "0111", gives code 0x7000, count 4, run 2 and terminate 1; runs of 64 and more get
// terminate 0.
constexpr C_DEF code_of(const char* bits, int run)
{
    uint16_t code = 0, cnt = 0;
    for (; bits[cnt]; ++cnt)
        code = uint16_t(code | (bits[cnt] == '1' ? 0x8000u >> cnt : 0u));
    return C_DEF{code, cnt, uint16_t(run), uint16_t(run < 64)};
}

using Codes = std::array<C_DEF, kCcittCodes>;
// The layout that emit_run and CCITT index by: entries 0..63 are the terminating codes, 64..90 the
// make-up codes for 64..1728 and 91..103 those for 1792..2560.
constexpr Codes make_codes(const char* const* term, const char* const* makeup)
{
    Codes c{};
    for (int i = 0; i < 64; ++i)
        c[size_t(i)] = code_of(term[i], i);
    for (int i = 0; i < 27; ++i)
        c[size_t(64 + i)] = code_of(makeup[i], 64 * (i + 1));
    for (int i = 0; i < 13; ++i)
        c[size_t(91 + i)] = code_of(kExtMakeup[i], 1792 + 64 * i);
    return c;
}
constexpr Codes kCodes[2] = {make_codes(kWhiteTerm, kWhiteMakeup), make_codes(kBlackTerm, kBlackMakeup)};

// Direct look-up by the next 13 bits: the code found (cnt 0: none).
constexpr int kPeek = 13;
// Each code fills every 13-bit value that begins with it, so one look-up finds it whatever bits
// follow. White "0111" fills the 512 entries from 0x0E00. No code is the beginning of another of
// its colour, so the ranges never overlap; entries left over keep cnt 0, which the decoder
// rejects.
struct Lookup {
    std::array<C_DEF, 1u << kPeek> e[2]{};
    Lookup()
    {
        for (int c = 0; c < 2; ++c)
            for (const C_DEF& d : kCodes[c]) {
                const uint32_t first = uint32_t(d.code) >> (16 - kPeek);
                const uint32_t span = 1u << (kPeek - d.cnt);
                for (uint32_t k = 0; k < span; ++k)
                    e[c][first + k] = d;
            }
    }
};
// The table is built on the first call and shared by later ones; initialising a local static is
// thread-safe.
const Lookup& lookup()
{
    static const Lookup l;
    return l;
}

// Sets the bits x .. x + n - 1 of a row.
void black(uint8_t* row, uint32_t x, uint32_t n)
{
    // An empty run must leave here: at x = 0, last would wrap around.
    if (n == 0)
        return;
    const uint32_t last = x + n - 1;
    const uint32_t b0 = x >> 3, b1 = last >> 3;
    // The masks keep the run's bits in its first and last byte. For x = 5, n = 6 they are 0x07 in
    // byte 0 and 0xE0 in byte 1.
    const uint8_t m0 = uint8_t(0xFF >> (x & 7)), m1 = uint8_t(0xFF << (7 - (last & 7)));
    if (b0 == b1) {
        row[b0] |= uint8_t(m0 & m1);
        return;
    }
    row[b0] |= m0;
    if (b1 > b0 + 1)
        std::memset(row + b0 + 1, 0xFF, b1 - b0 - 1);
    row[b1] |= m1;
}

void put_code(BitWriter& bw, const C_DEF& d) { bw.put(uint32_t(d.code >> (16 - d.cnt)), d.cnt); }

// Takes runs below 2560, which CCITT ensures by splitting longer ones. Run 200 becomes entry 66,
// the make-up code of 192, then terminating code 8. The terminating code is written even for a
// remainder of 0, since it is what ends the run.
void emit_run(BitWriter& bw, int colour, uint32_t run)
{
    const Codes& c = kCodes[colour];
    if (run >= 64) {
        put_code(bw, c[size_t(63 + run / 64)]);
    }
    put_code(bw, c[run % 64]);
}

}  // namespace

const C_DEF* ccitt_codes(int colour) { return kCodes[colour & 1].data(); }

// Only black pixels are written, as set bits ORed into the row, so dst must be zeroed beforehand.
// Returns -1 on an unknown code or when the data ends too soon; rows decoded until then stay in
// dst.
int32_t ccitt_decode(const uint8_t* src, size_t n, uint32_t width, uint32_t rows, uint8_t* dst)
{
    const Lookup& l = lookup();
    const uint32_t byteWidth = (width + 7) / 8;
    // The stream's next bits from the top of acc down, `have` of them; below them 0. A row starts
    // on a byte: what is left of the byte before is dropped.
    uint64_t acc = 0;
    int have = 0;
    size_t in = 0;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* row = dst + size_t(y) * byteWidth;
        // Refills add whole bytes, so have modulo 8 is the number of unread bits in the current
        // byte. With 13 bits left, 5 are dropped and the next whole byte is kept.
        acc <<= have & 7;
        have &= ~7;
        int colour = 0;
        uint32_t x = 0;
        bool makeup = false;
        // A make-up code that reaches the row's end still has its terminating code to come. A
        // white row of 64 pixels is make-up 64 followed by terminating 0, which must be read
        // before the next row starts.
        while (x < width || makeup) {
            if (have < kPeek) {
                if (in + 8 <= n) {
                    uint64_t v;
                    std::memcpy(&v, src + in, 8);
                    if constexpr (std::endian::native == std::endian::little)
                        v = __builtin_bswap64(v);
                    // Tops acc up without a loop. With have = 5, seven bytes are counted as taken
                    // and have becomes 61, so its value modulo 8 is kept for the row alignment.
                    acc |= v >> have;
                    in += size_t(63 - have) >> 3;
                    have |= 56;
                    // Bits taken above beyond `have` are the stream's own, so they may stay.
                } else {
                    // Fewer than 8 bytes remain, so they are taken singly to avoid reading past
                    // src. have may stay below 13 here, as the last codes can be shorter.
                    for (; have <= 56 && in < n; have += 8)
                        acc |= uint64_t(src[in++]) << (56 - have);
                }
            }
            const C_DEF& d = l.e[colour][acc >> (64 - kPeek)];
            // The second test catches a match that depends on bits beyond the end of the data.
            if (d.cnt == 0 || d.cnt > have)
                return -1;
            acc <<= d.cnt;
            have -= d.cnt;
            // Runs past the row's end are cut.
            const uint32_t run = x < width ? std::min<uint32_t>(d.runlength, width - x) : 0;
            if (colour)
                black(row, x, run);
            x += d.runlength;
            // A make-up code keeps the colour, so the terminating code after it extends the same
            // run.
            makeup = !d.terminate;
            if (d.terminate)
                colour ^= 1;
        }
    }
    return 0;
}

// Replaces data with its encoded rows; on an error data is left as it was. The row length is taken
// from the size of data divided by Lines, so the rows must be equally long, padding included.
int32_t CCITT(std::vector<uint8_t>& data, uint32_t Lines, uint32_t Pwidth)
{
    if (Lines == 0)
        return 0;
    const size_t rowBytes = data.size() / Lines;
    if (rowBytes * 8 < Pwidth)
        return -1;
    std::vector<uint8_t> out;
    // An estimate from alternating pixels, where a white run of 1 takes 6 bits and a black one 3,
    // so 9 bits for two pixels. It only saves reallocations; out can still grow.
    out.reserve(size_t(Lines) * (Pwidth / 2 * 9 / 8 + 8));
    BitWriter bw{out};
    for (uint32_t y = 0; y < Lines; ++y) {
        const uint8_t* row = data.data() + y * rowBytes;
        // Each row begins with a white run. If the first pixel is black, a white run of 0 is
        // written first, which keeps the decoder's colours in step.
        int colour = 0;
        uint32_t run = 0;
        for (uint32_t x = 0; x < Pwidth; ++x) {
            // Set bits of the part are white: black is a cleared bit.
            const int px = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 1;
            if (px != colour) {
                emit_run(bw, colour, run);
                colour = px;
                run = 0;
            }
            // The colour stays the same after this code, so the rest of the run simply follows. A
            // run of exactly 2560 ends with terminating code 0.
            if (++run == 2560) {
                put_code(bw, kCodes[colour][103]);  // the make-up code of 2560
                run = 0;
            }
        }
        // The last run has no colour change to trigger it. The flush then ends the row on a byte
        // boundary, where ccitt_decode starts the next one.
        emit_run(bw, colour, run);
        bw.flush();
    }
    data.swap(out);
    return 0;
}

}  // namespace vxtiff
