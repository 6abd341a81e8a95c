// The code-page tables against the C library's converters for every character both sets have,
// the substitutes named for 437, the Atari ST rows from a table written out here, and UTF-8.

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "../../../modules/colour/tests/module_stubs.h"
#include "textdrv.h"

namespace {

// c converted by iconv from `from` to `to`; -1 when `to` lacks it.
int convert(const char* to, const char* from, uint8_t c)
{
    // iconv_open takes the target set first, the reverse of how one reads a conversion.
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, iconv_t(-1)) << from << " to " << to;
    char in[1] = {char(c)}, out[8] = {};
    char* pin = in;
    char* pout = out;
    size_t nin = 1, nout = sizeof out;
    const size_t r = iconv(cd, &pin, &nin, &pout, &nout);
    iconv_close(cd);
    // A character the target lacks makes iconv fail, and anything but exactly one output byte
    // counts as lacking too. The cast to uint8_t keeps bytes from 128 up positive, so they cannot
    // be mistaken for the -1.
    return r == size_t(-1) || pout - out != 1 ? -1 : uint8_t(out[0]);
}

// Checks only characters both sets have; what the tables put for the others is the next test's
// matter. Bytes below 128 are left out because tr_in and tr_out return them without looking at a
// table.
TEST(Tables, AgreeWithTheCLibrary)
{
    const struct {
        int table;
        const char* name;
    } sets[] = {{TT_437, "IBM437"}, {TT_850, "IBM850"}, {TT_860, "IBM860"}, {TT_863, "IBM863"},
                {TT_865, "IBM865"}, {TT_MAC, "MACINTOSH"}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.name);
        int shared = 0;
        for (int c = 128; c < 256; ++c) {
            const int ansi = convert("CP1252", s.name, uint8_t(c));
            if (ansi >= 0) {
                ++shared;
                EXPECT_EQ(tr_in(s.table, uint8_t(c)), ansi) << "from " << c;
            }
            if (s.table == TT_MAC)
                continue;  // no driver writes the Macintosh set
            const int back = convert(s.name, "CP1252", uint8_t(c));
            if (back >= 0) {
                EXPECT_EQ(tr_out(s.table, uint8_t(c)), back) << "to " << c;
            }
        }
        // Guards against an empty pass: if the converter refused nearly everything, the loop would
        // compare nothing and still succeed.
        EXPECT_GT(shared, 40);
    }
}

TEST(Tables, SubstitutesAndIdentity)
{
    EXPECT_EQ(tr_out(TT_437, 233), 0x82);
    const struct {
        int table;
        uint8_t in, out;
    } in[] = {{TT_437, 0xC4, ' '}, {TT_437, 0xB3, '|'}, {TT_437, 0xF7, '~'}, {TT_437, 0xF9, 173}};
    for (const auto& c : in)
        EXPECT_EQ(tr_in(c.table, c.in), c.out) << int(c.in);
    const struct {
        uint8_t ansi, out;
    } out[] = {{0x80, ' '}, {0x82, ','}, {0x84, '"'}, {0x93, '"'}, {0x94, '"'}, {0x91, '`'}, {0x92, '`'},
               {0x88, '^'}, {0x95, 0xF8}, {0x85, ' '}, {0x96, ' '}, {0x97, ' '}, {0x99, ' '}};
    for (const auto& c : out)
        EXPECT_EQ(tr_out(TT_437, c.ansi), c.out) << int(c.ansi);
    for (int c = 128; c < 256; ++c) {
        EXPECT_EQ(tr_in(TT_ANSI, uint8_t(c)), c);
        EXPECT_EQ(tr_out(TT_ANSI, uint8_t(c)), c);
    }
}

TEST(Tables, Atari)
{
    // The Atari ST set by rows of 16, as Windows ANSI where it has the character (0 where not).
    const uint8_t rows[8][16] = {
        {0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5},
        {0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0xDF, 0x83},
        {0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB},
        {0xE3, 0xF5, 0xD8, 0xF8, 0x9C, 0x8C, 0xC0, 0xC3, 0xD5, 0xA8, 0xB4, 0x86, 0xB6, 0xA9, 0xAE, 0x99},
        {0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA7, 0, 0},
        {0, 0xDF, 0, 0, 0, 0, 0xB5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0xB1, 0, 0, 0, 0, 0xF7, 0, 0xB0, 0, 0xB7, 0, 0, 0xB2, 0xB3, 0xAF},
    };
    for (int c = 128; c < 256; ++c) {
        // Byte 0x9E is 30 past 128, so it is found in row 1, column 14, which holds 0xDF.
        const uint8_t want = rows[(c - 128) / 16][c % 16];
        // A 0 says only that ANSI lacks the character; what the table substitutes there is left
        // unchecked.
        if (!want)
            continue;
        EXPECT_EQ(tr_in(TT_ATARI, uint8_t(c)), want) << c;
        if (c != 0xE1) {  // the second sharp s: ANSI's goes back to 0x9E
            EXPECT_EQ(tr_out(TT_ATARI, want), c) << c;
        }
    }
    EXPECT_EQ(tr_out(TT_ATARI, 0xDF), 0x9E);
}

TEST(Tables, Utf8)
{
    // The length used matters as much as the character, since a caller steps on by it. A whole
    // character that ANSI lacks gives one blank for all its 3 or 4 bytes. A broken one takes a
    // single byte, so in "\xC3(" the bracket is still there to be read next.
    const struct {
        std::string in;
        uint8_t out;
        size_t used;
    } cases[] = {
        {"a", 'a', 1}, {"\xC3\xA9", 0xE9, 2}, {"\xE2\x82\xAC", 0x80, 3}, {"\xE2\x80\x9C", 0x93, 3},
        {"\xE2\x98\x83", ' ', 3}, {"\xF0\x9F\x98\x80", ' ', 4}, {"\xC3", ' ', 1}, {"\x80", ' ', 1},
        {"\xC3(", ' ', 1},
    };
    for (const auto& c : cases) {
        size_t used = 0;
        EXPECT_EQ(utf8_to_ansi(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), &used), c.out) << c.in;
        EXPECT_EQ(used, c.used) << c.in;
    }
}

}  // namespace
