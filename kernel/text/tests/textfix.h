#pragma once
// Shared by the text tests: streams built from readable pieces, text objects made from them, and
// the check that every text's use counts match the codes in its stream.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../store/tests/fixture.h"

namespace tx {

using std::string;

inline string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline string code(uint8_t c) { return string(1, char(c)); }

inline string style(uint32_t idx) { return code(CC_STYLE) + '\0' + be32(idx); }
inline string frame(uint32_t idx, uint32_t w = 0, uint32_t h = 0)
{
    return code(CC_FRAME) + '\0' + be32(idx) + be32(w) + be32(h) + be32(0);
}
inline string kern(uint8_t flag, int32_t h, int32_t v)
{
    return code(CC_MANKERN) + char(flag) + be32(uint32_t(h)) + be32(uint32_t(v));
}
// A field code with its attached characters (page numbers, flow references, date, time).
inline string field(uint8_t c, const string& shown) { return code(c) + char(shown.size()) + shown; }
inline string footnote(const string& text, const string& number)
{
    return code(CC_FNOTE) + '\0' + be16(uint32_t(text.size())) + text + char(number.size()) + number;
}
inline string index_entry(const string& text) { return code(CC_INDEX) + '\1' + be16(uint32_t(text.size())) + text; }

// A ruler: the six lengths loff, lmg, rmg, limg, rimg, ploff; tab stops; leader characters.
struct Ruler {
    uint16_t flags = 0;
    uint16_t just = 0;
    int32_t len[6] = {100, 0, 0, 0, 0, 0};
    std::vector<int32_t> tabs;
    string leaders;
    bool hpb = false;

    string bytes() const
    {
        string body = be16(flags | (hpb ? RUL_HPB : 0)) + be16(just);
        for (int32_t v : len)
            body += be32(uint32_t(v));
        body += be16(uint32_t(tabs.size())) + be32(0) + be32(0);
        for (int32_t t : tabs)
            body += be32(uint32_t(t));
        body += leaders;
        if (hpb)
            body += string(16, '\0');
        return code(CC_RULER) + char(leaders.size()) + be16(uint32_t(4 + body.size())) + body;
    }
};
inline string ruler(int32_t loff = 100) { Ruler r; r.len[0] = loff; return r.bytes(); }

inline const uint8_t* u8(const string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The stream of a text object.
inline string stream_of(int32_t htxt)
{
    uint32_t size = 0, off = 0;
    EXPECT_EQ(txt_info(htxt, &size, &off), 0);
    return vxt::bytes_of(htxt).substr(off);
}

// Handles and counts of a text's link table.
struct LinkTable {
    std::vector<int32_t> h;
    std::vector<uint32_t> n;
};
inline LinkTable links_of(int32_t htxt)
{
    TXT t = vxt::read_rec<TXT>(htxt);
    LinkTable lt;
    for (uint32_t i = 0; i < t.nsty; ++i) {
        lt.h.push_back(vxt::u32_at(htxt, uint32_t(sizeof(TXT) + 4 * i)));
        lt.n.push_back(uint32_t(vxt::u32_at(htxt, uint32_t(sizeof(TXT) + 4 * (t.nsty + i)))));
    }
    return lt;
}

// Style and frame codes by link index, nested texts included, stepping with the public walk.
inline void count_codes(const string& s, std::vector<uint32_t>& use)
{
    for (size_t at = 0; at < s.size();) {
        const uint8_t* p = u8(s) + at;
        if ((p[0] == CC_STYLE || p[0] == CC_FRAME)) {
            uint32_t i = uint32_t(uint8_t(s[at + 2])) << 24 | uint32_t(uint8_t(s[at + 3])) << 16 |
                         uint32_t(uint8_t(s[at + 4])) << 8 | uint8_t(s[at + 5]);
            if (i >= use.size())
                use.resize(i + 1);
            ++use[i];
        }
        if (p[0] == CC_INDEX || p[0] == CC_FNOTE)
            count_codes(s.substr(at + 4, uint8_t(s[at + 2]) << 8 | uint8_t(s[at + 3])), use);
        at += size_t(txt_fskip(p));
    }
}

// Every entry of the link table is named by as many codes as its count says, and every code
// names an entry.
inline void expect_balanced(int32_t htxt)
{
    LinkTable lt = links_of(htxt);
    std::vector<uint32_t> use(lt.n.size());
    count_codes(stream_of(htxt), use);
    EXPECT_EQ(use, lt.n) << "use counts of text " << htxt;
}

// A text object holding stream s with the given link table; counts set from the stream.
inline int32_t make_text(const string& s, const std::vector<int32_t>& links = {})
{
    int32_t h = vxt::make(RK_TXT);
    for (int32_t l : links) {
        uint32_t idx;
        EXPECT_EQ(dsm_alink(l, h, &idx), DSM_FIRST);
    }
    uint32_t n = uint32_t(links.size());
    std::vector<uint32_t> use(n);
    count_codes(s, use);
    uint32_t soff = uint32_t(sizeof(TXT) + 8 * n);
    void* p;
    EXPECT_GE(emm_resz(h, uint32_t(soff + s.size()), &p), 0);
    auto* b = static_cast<uint8_t*>(p);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(b + sizeof(TXT) + 4 * (n + i), &use[i], 4);
    std::memcpy(b + soff, s.data(), s.size());
    EXPECT_EQ(emm_ewrite(h), 0);
    return h;
}

// Blocks alive among the first slots: a failed call must leave as many as it found.
inline int live_blocks()
{
    int n = 0;
    for (int32_t slot = 0; slot < 4096; ++slot)
        n += vxt::alive(slot * 4 | 3);
    return n;
}

}  // namespace tx
