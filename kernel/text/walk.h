#pragma once
// Inside the text engine: big-endian fields, bounded sequence sizes, and text objects read into
// memory for the length of one operation.

#include <cstdint>
#include <vector>

#include "store/access.h"
#include "vxk/memory.h"
#include "vxk/text.h"

namespace vxk_text {

using vxk_store::guarded;

inline uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
inline uint32_t be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Nested texts (index entries, footnotes) deeper than this are refused.
constexpr int kMaxDepth = 32;

// Size of the sequence at p reading no more than avail bytes; 0 when it does not fit.
uint32_t seq_size(const uint8_t* p, uint32_t avail);
// Attached characters of the sequence of size n at p.
uint32_t attached(const uint8_t* p, uint32_t n);
// Sequence and attached characters; 0 when they do not fit in avail.
uint32_t elem_size(const uint8_t* p, uint32_t avail);
// The nested text of an index entry or footnote at p (a sequence of size n): offset and length.
inline bool nested(const uint8_t* p, uint32_t n, uint32_t* poff, uint32_t* plen)
{
    if ((p[0] != CC_INDEX && p[0] != CC_FNOTE) || n < 4)
        return false;
    *poff = 4;
    *plen = be16(p + 2);
    return true;
}
// Link-table index named by a style or frame code, -1 for other elements.
inline int64_t link_index(const uint8_t* p, uint32_t n)
{
    return (p[0] == CC_STYLE || p[0] == CC_FRAME) && n >= 6 ? int64_t{be32(p + 2)} : -1;
}

using Bytes = std::vector<uint8_t>;

// A text object copied out of its block: header, link table and stream.
struct Text {
    int32_t h = 0;
    TXT hd{};
    std::vector<int32_t> links;
    std::vector<uint32_t> counts;
    Bytes s;

    uint32_t soff() const { return static_cast<uint32_t>(sizeof(TXT) + 8 * links.size()); }
};

// Opens a text block and finds its stream behind the link table; -25 when the table does not fit
// in the block, -20 for another kind of object.
int32_t open_text(vxk_store::Block& b, int32_t htxt, bool write, uint32_t* pnsty, uint32_t* psoff);
// Reads a text object and checks it (-25 for a damaged one; memory-manager codes pass through).
int32_t read_text(int32_t htxt, Text* t);
// Replaces the stream of a text object, leaving header and link table as the block holds them.
int32_t write_stream(int32_t htxt, const Bytes& s);

// Element sizes of a checked stream.
inline uint32_t esize(const Bytes& s, uint32_t off) { return elem_size(s.data() + off, static_cast<uint32_t>(s.size() - off)); }

// Offset of the element that holds off (off itself when it begins one), and the end of it.
uint32_t elem_floor(const Bytes& s, uint32_t off);
uint32_t elem_ceil(const Bytes& s, uint32_t off);
// The code of kind `code` in force at `at`: an element at `at` with that code, else the last one
// before it, else (with `ahead`) the next one after it; -1 when there is none.
int64_t code_in_force(const Bytes& s, uint8_t code, uint32_t at, bool ahead);
// The last element of kind `code` that begins in [from, to); -1 when there is none.
int64_t last_code(const Bytes& s, uint8_t code, uint32_t from, uint32_t to);

// Calls f(q, n) for every control sequence q of p[0..size) (n its size), nested texts included.
// A sequence that does not fit ends the walk of its text.
template <class P, class F>
void each_code(P* p, uint32_t size, F&& f, int depth = 0)
{
    uint32_t off = 0;
    while (off < size) {
        if (p[off] >= 32) {
            ++off;
            continue;
        }
        uint32_t n = seq_size(p + off, size - off);
        uint32_t e = n ? elem_size(p + off, size - off) : 0;
        if (e == 0)
            return;
        f(p + off, n);
        uint32_t no, nl;
        if (depth < kMaxDepth && nested(p + off, n, &no, &nl) && no + nl <= n)
            each_code(p + off + no, nl, f, depth + 1);
        off += e;
    }
}

// Counts the style and frame codes of p[0..n) by link-table index, nested texts included;
// indices beyond the table are not counted (a checked stream has none).
void count_uses(const uint8_t* p, uint32_t n, std::vector<uint32_t>& use);

// Inserts bytes `part` of a stream that names the link table of text hsrc into text hdst at doff
// (< 0: the end), linking the entries it names. 0 or an error.
int32_t paste_part(int32_t hsrc, const Bytes& part, int32_t hdst, int32_t doff);

}  // namespace vxk_text
