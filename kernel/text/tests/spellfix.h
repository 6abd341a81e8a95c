#pragma once
// Shared by the spelling and hyphenation tests: a fresh memory manager, dictionaries on the
// default alphabet, their blocks as bytes, walks, and pattern tables written as in pattern files
// ("." at the word's ends, digits the values between letters).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../store/tests/fixture.h"
#include "../dictint.h"
#include "vxk/spelling.h"

namespace spf {

using std::string;
using Words = std::vector<string>;

// A dictionary on the default alphabet: "!" 1, "'" 2, A..Z 3..28, a..z 29..54.
inline int32_t dictionary(int16_t backtrack = 0)
{
    int32_t h = 0;
    EXPECT_EQ(sph_dcreate(&h, 0, backtrack), 0);
    return h;
}

inline dic_header header_of(int32_t h) { return vxt::read_rec<dic_header>(h); }

// The block of the pair of a word's first two characters (the pair (a, 1) for a one-letter
// word), "" when there is none.
inline string block(int32_t hdic, const string& pair)
{
    const dic_header hd = header_of(hdic);
    const int n = hd.valid_char;
    const uint8_t a = hd.codetable[uint8_t(pair[0])];
    const uint8_t b = pair.size() > 1 ? hd.codetable[uint8_t(pair[1])] : 1;
    const int32_t hb = vxt::u32_at(hdic, uint32_t(sizeof(dict_) + 4 * pair_index(n, a, b)));
    return hb == -1 ? "" : vxt::bytes_of(hb);
}

// Block bytes written with letters for codes: "k+" a code with bit 7 set; "nn" a count byte
// written as two digits; "FF" the terminator's byte.
inline string bytes(int32_t hdic, const char* spec)
{
    const dic_header hd = header_of(hdic);
    string out;
    for (const char* p = spec; *p; ++p) {
        if (*p == ' ')
            continue;
        if (p[0] == 'F' && p[1] == 'F') {
            out += '\xFF';
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            out += char((p[0] - '0') * 10 + (p[1] - '0'));
            ++p;
        } else {
            char c = char(hd.codetable[uint8_t(*p)]);
            if (p[1] == '+') {
                c = char(c | 0x80);
                ++p;
            }
            out += c;
        }
    }
    return out;
}

// Every word from the first, forwards.
inline Words walk(int32_t hdic)
{
    Words w;
    char buf[SPH_WORDLEN];
    for (int32_t r = sph_wfirst(hdic, buf); r == 0; r = sph_wnext(hdic, buf, buf))
        w.push_back(buf);
    return w;
}

// Every word before `from`, backwards.
inline Words walk_back(int32_t hdic, const char* from)
{
    Words w;
    char buf[SPH_WORDLEN];
    std::strcpy(buf, from);
    while (sph_wprev(hdic, buf, buf) == 0)
        w.push_back(buf);
    return w;
}

constexpr char kLetters[] = "!'abcdefghijklmnopqrstuvwxyz";

// A pattern table over "!", "'" and a..z.
inline int32_t patterns(std::initializer_list<const char*> texts, const char* letters = kLetters)
{
    std::vector<PatternSource> ps;
    for (const char* t : texts)
        ps.push_back(pattern_of(t));
    const int32_t h = pt_build(sp_alphabet(letters), ps);
    EXPECT_GT(h, 0);
    return h;
}

// The positions of a position list.
inline std::vector<int> positions(const int16_t* plist)
{
    return plist[0] < 0 ? std::vector<int>{} : std::vector<int>(plist + 1, plist + 1 + plist[0]);
}

}  // namespace spf
