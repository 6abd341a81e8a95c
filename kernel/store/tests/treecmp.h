#pragma once
// Shared by the tests of saved trees: file bytes, 32-bit fields of byte strings, and the side by
// side comparison of a tree with its copy loaded back from a file.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "vxk/container.h"

namespace vxt {

inline std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void put_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline uint32_t get_u32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

inline void set_u32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

// A container file with one more object, which nothing in it names: its pair ends the table and
// its body follows the others.
inline std::string with_unreached(const std::string& file, const std::string& body)
{
    size_t at = 28, bodies = 0;
    for (; get_u32(file, at); at += 8)
        bodies += get_u32(file, at + 4);
    std::string pair(8, '\0');
    set_u32(pair, 0, 0x7FFFFFF3);  // no object of the file has this handle
    set_u32(pair, 4, uint32_t(body.size()));
    const size_t end = at + 4 + bodies;
    return file.substr(0, at) + pair + file.substr(at, end - at) + body + file.substr(end);
}

// A copy of bytes with one change made.
template <class F>
std::string changed(std::string bytes, F change)
{
    change(bytes);
    return bytes;
}

// Every handle place of an object, singles and list elements, by its kind's field list.
inline std::vector<uint32_t> handle_places(const std::string& body)
{
    std::vector<uint32_t> places;
    const uint16_t* d = DSM_DSD[static_cast<uint8_t>(body[0])];
    for (size_t i = 0; d[i]; ++i) {
        const uint32_t off = d[i] & 0x7FFF;
        if (!(off & DSD_LIST)) {
            places.push_back(off);
            continue;
        }
        const uint16_t cnt = d[++i];
        const uint32_t n = cnt ? get_u32(body, cnt) : static_cast<uint32_t>((body.size() - off + 1) / 4);
        for (uint32_t k = 0; k < n; ++k)
            places.push_back(off - 1 + 4 * k);
        if (!cnt)
            break;
    }
    return places;
}

// Walks an original tree and its loaded copy side by side: the same kinds, sizes and bytes apart
// from the handles, and handles that correspond one to one (so shared objects stay shared).
// Objects of the kinds in `by_place` (fonts, which are loaded anew rather than read) only have to
// stand in the same places. Without `owners` the owner fields are left out: a tree that shared
// objects with trees outside it has fewer owners once it is loaded on its own.
class Compare {
public:
    Compare() = default;
    Compare(std::set<uint8_t> by_place, bool owners) : by_place_(std::move(by_place)), owners_(owners) {}

    bool same(int32_t a, int32_t b)
    {
        if (!a || !b)
            return a == b;
        a |= 2, b |= 2;
        if (fwd_.count(a))
            return fwd_[a] == b;
        if (back_.count(b))
            return false;
        fwd_[a] = b;
        back_[b] = a;
        std::string x = bytes_of(a), y = bytes_of(b);
        if (!x.empty() && !y.empty() && x[0] == y[0] && by_place_.count(uint8_t(x[0])))
            return true;
        EXPECT_EQ(x.size(), y.size()) << "kind " << int(x[0]);
        if (x.size() != y.size() || x[0] != y[0])
            return false;
        for (uint32_t off : handle_places(x)) {
            if (!owners_ && off == offsetof(GSH, own)) {
                set_u32(x, off, 0);
                set_u32(y, off, 0);
                continue;
            }
            const int32_t ha = static_cast<int32_t>(get_u32(x, off)), hb = static_cast<int32_t>(get_u32(y, off));
            if (!same(ha, hb)) {
                ADD_FAILURE() << "kind " << int(x[0]) << " field " << off;
                return false;
            }
            set_u32(x, off, 0);
            set_u32(y, off, 0);
        }
        EXPECT_EQ(x, y) << "kind " << int(x[0]);
        return x == y;
    }
    int32_t copy_of(int32_t a) { return fwd_.at(a | 2); }
    size_t objects() const { return fwd_.size(); }

private:
    std::set<uint8_t> by_place_;
    bool owners_ = true;
    std::map<int32_t, int32_t> fwd_, back_;
};

}  // namespace vxt
