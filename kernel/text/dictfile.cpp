// Dictionary (VWB) and pattern table (VHP) files: a 392-byte header, a table of block sizes, the
// blocks and, for pattern tables, the hash table, all big-endian and with the characters of the
// Atari ST set, which become code page 1252 in memory. Files come from anywhere: everything a
// reader takes from one is checked before anything is allocated.

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "text/dictint.h"
#include "text/walk.h"
#include "vxk/files.h"
#include "vxk/keycode.h"
#include "vxk/memory.h"

// Two halves that invert each other on the characters both sets have; 0x20 marks none.
const uint8_t translate[2][128] = {
    {
        0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
        0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0x80, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0xDF, 0x83,
        0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xB0, 0xBF, 0x20, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
        0xE3, 0xF5, 0xD8, 0xF8, 0x9C, 0x8C, 0xC0, 0xC3, 0xD5, 0xA8, 0xB4, 0x86, 0xB6, 0xA9, 0xAE, 0x99,
        0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
        0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xA7, 0x5E, 0x20,
        0x20, 0xDF, 0x20, 0x20, 0x20, 0x20, 0xB5, 0x20, 0x20, 0x20, 0x20, 0xF0, 0x20, 0x20, 0x20, 0x20,
        0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xF7, 0x7E, 0xB0, 0x95, 0xB7, 0x20, 0x20, 0xB2, 0xB3, 0xFF,
    },
    {
        0x98, 0x20, 0x2C, 0x9F, 0x22, 0x20, 0xDB, 0x20, 0xDE, 0x20, 0x20, 0x20, 0xB5, 0x20, 0x20, 0x20,
        0x20, 0x60, 0x60, 0x22, 0x22, 0xF9, 0x20, 0x20, 0xBF, 0x20, 0x20, 0x20, 0xB4, 0x20, 0x20, 0x20,
        0x20, 0xAD, 0x9B, 0x9C, 0x20, 0x9D, 0x7C, 0xDD, 0xB9, 0xBD, 0xA6, 0xAE, 0xAA, 0x2D, 0xBE, 0xFF,
        0xF8, 0xF1, 0xFD, 0xFE, 0xBA, 0xE6, 0xBC, 0xFA, 0x20, 0x20, 0xF8, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
        0xB6, 0xA0, 0x83, 0xB7, 0x8E, 0x8F, 0x92, 0x80, 0x8A, 0x90, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
        0x20, 0xA5, 0x95, 0x20, 0x93, 0xB8, 0x99, 0x20, 0xB2, 0x97, 0xA3, 0x96, 0x9A, 0x20, 0x20, 0x9E,
        0x85, 0xA0, 0x83, 0xB0, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
        0x20, 0xA4, 0x95, 0xA2, 0x93, 0xB1, 0x94, 0xF6, 0xB3, 0x97, 0xA3, 0x96, 0x81, 0x20, 0x20, 0xFF,
    },
};

namespace {

constexpr std::array<uint8_t, 256> make_upcase()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    constexpr uint8_t pairs[][2] = {{129, 154}, {130, 144}, {132, 142}, {133, 182}, {134, 143},
                                    {135, 128}, {145, 146}, {148, 153}, {164, 165}, {176, 183},
                                    {177, 184}, {179, 178}, {180, 181}, {192, 193}};
    for (const auto& p : pairs)
        t[p[0]] = p[1];
    return t;
}

}  // namespace

const std::array<uint8_t, 256> upcase = make_upcase();

void translate_table(dic_header* ph, int16_t to_ansi)
{
    uint8_t saved[256];
    std::memcpy(saved, ph->codetable, sizeof saved);
    std::memset(ph->codetable, kNoChar, sizeof ph->codetable);
    // In memory 0x80 stands for 0xFF, whose capital is 0x9F.
    auto upper = [to_ansi](uint8_t c) { return to_ansi ? nkc_toupper(itoc(c)) : upcase[c]; };
    for (int i = 1; i < 128; ++i) {
        uint8_t c = ph->chartable[i];
        if (c == kNoChar)
            continue;
        const uint8_t k = saved[c];
        if (c >= 128) {
            const uint8_t m = translate[to_ansi ? 0 : 1][c - 128];
            if (m < 33) {
                ph->chartable[i] = kNoChar;
                continue;
            }
            ph->chartable[i] = c = m;
        }
        ph->codetable[c] = k;
        ph->codetable[upper(c)] = k;
    }
}

namespace {

using vxk_text::be16;
using vxk_text::be32;
using vxk_text::put_be32;

constexpr uint32_t kNoSize = 0xFFFFFFFF;

// Bytes of a file taken from the front.
class Bytes {
public:
    Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    size_t left() const { return n_ - pos_; }
    const uint8_t* take(size_t n)
    {
        if (n > left())
            return nullptr;
        const uint8_t* r = p_ + pos_;
        pos_ += n;
        return r;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

// The header into memory form; -66 when the file is shorter, -184 for another version, -199 for
// a damaged one.
int32_t read_header(Bytes& in, dic_header* h)
{
    const uint8_t* p = in.take(sizeof *h);
    if (!p)
        return FIM_EEOF;
    std::memcpy(h, p, sizeof *h);
    h->valid_char = uint16_t(be16(p));
    h->vnr = uint16_t(be16(p + 2));
    h->dic_size = be32(p + 4);
    if (h->vnr != kVersion)
        return SP_VERSION;
    if (h->valid_char < 1 || h->valid_char > 127)
        return SP_DAMAGED;
    translate_table(h, 1);
    return tables_valid(h->valid_char, h->codetable) ? 0 : SP_DAMAGED;
}

// The block sizes of count entries; their sum must fit in what is left before `reserve` bytes.
int32_t read_sizes(Bytes& in, uint32_t count, size_t reserve, std::vector<uint32_t>* sizes)
{
    const uint8_t* p = in.take(size_t(count) * 4);
    if (!p)
        return SP_DAMAGED;
    uint64_t sum = 0;
    sizes->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        (*sizes)[i] = be32(p + 4 * i);
        if ((*sizes)[i] != kNoSize)
            sum += (*sizes)[i];
    }
    return sum + reserve <= in.left() ? 0 : SP_DAMAGED;
}

// The header and the block sizes: n * n of a dictionary, n of a pattern table, whose hash table
// must fit behind the blocks.
int32_t read_front(Bytes& in, bool pattern, dic_header* h, std::vector<uint32_t>* sizes)
{
    const int32_t r = read_header(in, h);
    if (r < 0)
        return r;
    const uint32_t n = h->valid_char;
    return pattern ? read_sizes(in, n, size_t(n) * n * 2, sizes) : read_sizes(in, n * n, 0, sizes);
}

bool is_code(uint8_t b, int n) { return (b & 0x7F) >= 1 && (b & 0x7F) < n; }

// An entry's count byte and codes from p: the offset of its first trailing byte, 0 when damaged.
// *stored gets the count of its codes after the count byte.
size_t entry_codes(const uint8_t* b, size_t size, size_t p, int prev, int n, int* stored)
{
    const int c = b[p];
    if (c >= 0x80 || c > prev)
        return 0;
    size_t q = p + 1;
    for (;; ++q) {
        if (q >= size || !is_code(b[q], n))
            return 0;
        if (b[q] & 0x80)
            break;
    }
    *stored = int(q - p);  // codes after the count byte
    return q + 1;
}

// A dictionary block: entries in front-compressed form, words of at most kMaxWord characters,
// at most kMaxPositions hyphenation positions each, the terminator last.
bool dict_block_valid(const uint8_t* b, size_t size, int n)
{
    if (size < 3 || b[size - 2] != 0 || b[size - 1] != 0xFF)
        return false;
    int prev = 0;  // codes after the first two of the entry before
    size_t p = 1;
    while (p < size - 2) {
        int stored = 0;
        size_t q = entry_codes(b, size, p, prev, n, &stored);
        if (!q)
            return false;
        const int rest = b[p] + stored;
        if (2 + rest > kMaxWord)
            return false;
        size_t positions = 0;
        for (; q < size && b[q] >= 0x80; ++q)
            ++positions;
        if (positions > size_t(kMaxPositions) || q >= size)
            return false;
        prev = rest;
        p = q;
    }
    return p == size - 2;
}

// A pattern block: entries front-compressed on the characters after the first, each with at most
// one value per gap. The offsets of the entries' count bytes go to starts.
bool pattern_block_valid(const uint8_t* b, size_t size, int n, std::set<uint32_t>* starts)
{
    if (size < 3 || b[size - 2] != 0 || b[size - 1] != 0xFF)
        return false;
    int prev = 0;
    size_t p = 1;
    while (p < size - 2) {
        int stored = 0;
        size_t q = entry_codes(b, size, p, prev, n, &stored);
        if (!q)
            return false;
        const int chars = 1 + b[p] + stored;
        int values = 0;
        for (; q < size && b[q] >= 0x80; ++q)
            ++values;
        if (values > chars + 1 || q >= size)
            return false;
        starts->insert(uint32_t(p));
        prev = b[p] + stored;
        p = q;
    }
    return p == size - 2;
}

// Blocks of the reader, freed unless kept.
class NewBlocks {
public:
    ~NewBlocks()
    {
        for (int32_t h : handles_)
            if (h > 0)
                emm_rel(h);
    }
    // A block holding size bytes from p; 0 or the engine's memory code.
    int32_t add(const uint8_t* p, uint32_t size, int32_t* ph)
    {
        void* a = nullptr;
        if (m_emm_alloc(size, ph, &a) < 0)
            return sp_engine().sp_err;
        handles_.push_back(*ph);
        if (size)
            std::memcpy(a, p, size);
        emm_ewrite(*ph);
        return 0;
    }
    void keep() { handles_.clear(); }

private:
    std::vector<int32_t> handles_;
};

// The header in the files' form at the front of out: in memory, characters without counterpart in
// the Atari set are gone afterwards, as they are from the file.
void put_file_header(std::vector<uint8_t>* out, dic_header* h, uint32_t dic_size)
{
    h->dic_size = dic_size;
    translate_table(h, 0);
    uint8_t* p = out->data();
    std::memcpy(p, h, sizeof *h);
    p[0] = uint8_t(h->valid_char >> 8);
    p[1] = uint8_t(h->valid_char);
    p[2] = uint8_t(h->vnr >> 8);
    p[3] = uint8_t(h->vnr);
    put_be32(p + 4, h->dic_size);
    translate_table(h, 1);
}

// Appends the blocks of handles (none for -1): their sizes first, then their bytes.
int32_t put_blocks(std::vector<uint8_t>* out, const int32_t* handles, uint32_t count, size_t sizes_at)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = kNoSize;
        if (handles[i] != -1) {
            const int32_t r = m_emm_gtsize(handles[i]);
            if (r < 0)
                return r;
            size = uint32_t(r);
            const size_t at = out->size();
            out->resize(at + size);
            if (size && emm_get(handles[i], 0, size, out->data() + at) < 0)
                return sp_engine().sp_err = SP_EMM;
            total += size;
        }
        put_be32(out->data() + sizes_at + 4 * i, size);
    }
    return int32_t(total);
}

// Reads the whole open file, closes it and makes the object of its bytes.
int32_t load_with(int handle, int32_t (*from_bytes)(const uint8_t*, size_t))
{
    if (handle < 0)
        return SP_BADHANDLE;
    return vxk_text::guarded([&]() -> int32_t {
        std::vector<uint8_t> bytes;
        int32_t size = 0;
        int32_t r = fim_fsize(handle, &size);
        if (r >= 0 && size > 0) {
            bytes.resize(size_t(size));
            r = _fread(handle, uint32_t(size), bytes.data());
        }
        _fclose(handle);
        if (r < 0)
            return sp_engine().sp_err = r;
        return from_bytes(bytes.data(), bytes.size());
    });
}

// Writes the object's file image to the open file and closes it.
int32_t save_with(int32_t h, int handle, int32_t (*to_bytes)(int32_t, std::vector<uint8_t>*))
{
    if (handle < 0)
        return SP_BADHANDLE;
    std::vector<uint8_t> bytes;
    int32_t r = to_bytes(h, &bytes);
    if (r >= 0)
        r = _fwrite(handle, uint32_t(bytes.size()), bytes.data());
    _fclose(handle);
    return r < 0 ? r : 0;
}

}  // namespace

// ---- dictionaries ----

int32_t dict_from_bytes(const uint8_t* data, size_t size)
{
    return vxk_text::guarded([&]() -> int32_t {
        Bytes in(data, size);
        dic_header h;
        std::vector<uint32_t> sizes;
        int32_t r = read_front(in, false, &h, &sizes);
        if (r < 0)
            return r;
        const int n = h.valid_char;
        std::vector<const uint8_t*> blocks(sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] == kNoSize)
                continue;
            blocks[i] = in.take(sizes[i]);
            if (!dict_block_valid(blocks[i], sizes[i], n))
                return SP_DAMAGED;
        }
        const int32_t hdic = _sp_mke_dic(uint16_t(n));
        if (hdic < 0)
            return hdic;
        NewBlocks made;
        std::vector<int32_t> handles(sizes.size(), -1);
        for (size_t i = 0; i < sizes.size() && r >= 0; ++i)
            if (blocks[i])
                r = made.add(blocks[i], sizes[i], &handles[i]);
        if (r < 0) {
            emm_rel(hdic);
            return r;
        }
        if (emm_put(hdic, 0, sizeof h, &h) < 0 ||
            emm_put(hdic, sizeof(dict_), uint32_t(handles.size() * 4), handles.data()) < 0) {
            emm_rel(hdic);
            return sp_engine().sp_err = SP_EMM;
        }
        made.keep();
        return hdic;
    });
}

int32_t load_dict(int handle) { return load_with(handle, dict_from_bytes); }

int32_t dict_to_bytes(int32_t dic, std::vector<uint8_t>* out)
{
    return vxk_text::guarded([&]() -> int32_t {
        DicSel s(dic);
        if (s.r < 0)
            return s.r;
        const uint32_t cells = uint32_t(s.n) * uint32_t(s.n);
        out->assign(sizeof(dic_header) + size_t(cells) * 4, 0);
        const int32_t total = put_blocks(out, s.tab, cells, sizeof(dic_header));
        if (total < 0)
            return total;
        put_file_header(out, &s.d->header, uint32_t(total));
        return 0;
    });
}

int32_t save_dict(int32_t dic, int handle) { return save_with(dic, handle, dict_to_bytes); }

// ---- pattern tables ----

int32_t pt_from_bytes(const uint8_t* data, size_t size)
{
    return vxk_text::guarded([&]() -> int32_t {
        Bytes in(data, size);
        dic_header h;
        std::vector<uint32_t> sizes;
        const int32_t r = read_front(in, true, &h, &sizes);
        if (r < 0)
            return r;
        const int n = h.valid_char;
        const size_t hash_bytes = size_t(n) * n * 2;
        std::vector<const uint8_t*> blocks(sizes.size());
        std::vector<std::set<uint32_t>> starts(sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] == kNoSize)
                continue;
            blocks[i] = in.take(sizes[i]);
            if (!pattern_block_valid(blocks[i], sizes[i], n, &starts[i]))
                return SP_DAMAGED;
        }
        const uint8_t* hp = in.take(hash_bytes);
        std::vector<uint16_t> hash(size_t(n) * n);
        for (size_t i = 0; i < hash.size(); ++i) {
            hash[i] = uint16_t(be16(hp + 2 * i));
            if (hash[i] != 0xFFFF && !starts[i / size_t(n)].count(hash[i]))
                return SP_DAMAGED;
        }
        std::vector<std::span<const uint8_t>> spans(sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
            if (blocks[i])
                spans[i] = {blocks[i], sizes[i]};
        const int32_t hpt = pt_new(h, spans, hash.data());
        // The patterns' own hyphen minimums, when the file carries them.
        const uint8_t* mins = in.left() >= 8 ? in.take(8) : nullptr;
        if (hpt >= 0 && mins && std::memcmp(mins, kHyphenMinTag, 4) == 0)
            pt_sethyphenmin(hpt, std::min<uint8_t>(mins[4], kMaxWord), std::min<uint8_t>(mins[5], kMaxWord));
        return hpt;
    });
}

int32_t pt_new(const dic_header& h, const std::vector<std::span<const uint8_t>>& blocks, const uint16_t* hash)
{
    const int n = h.valid_char;
    int32_t hpt = 0;
    void* a = nullptr;
    if (m_emm_alloc(pt_objsize(uint32_t(n)), &hpt, &a) < 0)
        return sp_engine().sp_err;
    auto* t = static_cast<pattern_table*>(a);
    t->header = h;
    t->kind = kPatternKind;
    t->hash_table = -1;
    t->stamp = new_stamp();
    t->hyphenmin[0] = t->hyphenmin[1] = t->resvd[0] = t->resvd[1] = 0;
    std::memset(pt_blocks(t), 0xFF, size_t(n) * 4);
    NewBlocks made;
    int32_t r = 0;
    for (size_t i = 0; i < blocks.size() && i < size_t(n) && r >= 0; ++i)
        if (!blocks[i].empty())
            r = made.add(blocks[i].data(), uint32_t(blocks[i].size()), &pt_blocks(t)[i]);
    if (r >= 0 && hash)
        r = made.add(reinterpret_cast<const uint8_t*>(hash), uint32_t(size_t(n) * n * 2), &t->hash_table);
    emm_ewrite(hpt);
    // Blocks too large for a hash table stay without one: saving the table tells.
    if (r >= 0 && !hash && (r = mke_hash_table(hpt)) == SP_HASHOVF)
        r = 0;
    if (r < 0) {
        emm_rel(hpt);
        return r;
    }
    made.keep();
    return hpt;
}

int32_t load_pt(int handle) { return load_with(handle, pt_from_bytes); }

int32_t pt_sethyphenmin(int32_t pt, uint8_t before, uint8_t after)
{
    PtSel s(pt);
    if (s.r < 0)
        return s.r;
    s.t->hyphenmin[0] = before;
    s.t->hyphenmin[1] = after;
    return 0;
}

void pt_hyphenmin(int32_t pt, int16_t* pbefore, int16_t* pafter)
{
    *pbefore = *pafter = 0;
    pattern_table t;
    if (pt > 0 && emm_get(pt, 0, sizeof t, &t) >= 0 && t.kind == kPatternKind) {
        *pbefore = t.hyphenmin[0];
        *pafter = t.hyphenmin[1];
    }
}

int32_t mke_hash_table(int32_t pt)
{
    return vxk_text::guarded([&]() -> int32_t {
        PtSel s(pt);
        if (s.r < 0)
            return s.r;
        std::vector<uint16_t> hash(size_t(s.n) * s.n, 0xFFFF);
        for (int a = 0; a < s.n; ++a) {
            if (s.tab[a] == -1)
                continue;
            SelectedBlock sb;
            if (sb.select(s.tab[a]) < 0)
                return sp_engine().sp_err;
            const uint8_t* b = sb.p();
            const uint32_t size = sb.size();
            // Every count byte 0 starts the patterns of a new second character.
            for (uint32_t p = 1; p + 1 < size && !(b[p] == 0 && b[p + 1] == 0xFF); ++p) {
                if (b[p] != 0)
                    continue;
                if (p >= 0xFFFF)
                    return sp_engine().sp_err = SP_HASHOVF;
                const int code = b[p + 1] & 0x7F;
                if (code < s.n)
                    hash[size_t(a) * s.n + code] = uint16_t(p);
            }
        }
        int32_t h = 0;
        void* a = nullptr;
        if (m_emm_alloc(uint32_t(hash.size() * 2), &h, &a) < 0)
            return sp_engine().sp_err;
        std::memcpy(a, hash.data(), hash.size() * 2);
        emm_ewrite(h);
        if (s.t->hash_table != -1)
            emm_rel(s.t->hash_table);
        s.t->hash_table = h;
        return 0;
    });
}

int32_t pt_to_bytes(int32_t pt, std::vector<uint8_t>* out)
{
    return vxk_text::guarded([&]() -> int32_t {
        PtSel s(pt);
        if (s.r < 0)
            return s.r;
        if (s.t->hash_table == -1) {
            const int32_t r = mke_hash_table(pt);
            if (r < 0)
                return r;
        }
        out->assign(sizeof(dic_header) + size_t(s.n) * 4, 0);
        const int32_t total = put_blocks(out, s.tab, uint32_t(s.n), sizeof(dic_header));
        if (total < 0)
            return total;
        const size_t cells = size_t(s.n) * s.n;
        std::vector<uint16_t> hash(cells);
        if (emm_get(s.t->hash_table, 0, uint32_t(cells * 2), hash.data()) < 0)
            return sp_engine().sp_err = SP_EMM;
        for (uint16_t v : hash) {
            out->push_back(uint8_t(v >> 8));
            out->push_back(uint8_t(v));
        }
        if (s.t->hyphenmin[0] || s.t->hyphenmin[1]) {
            out->insert(out->end(), kHyphenMinTag, kHyphenMinTag + 4);
            out->insert(out->end(), {s.t->hyphenmin[0], s.t->hyphenmin[1], 0, 0});
        }
        put_file_header(out, &s.t->header, uint32_t(total));
        return 0;
    });
}

int32_t save_pt(int32_t pt, int handle) { return save_with(pt, handle, pt_to_bytes); }
