// The in-memory index of dictionary blocks. A block holds the words of one pair of leading codes
// front-compressed, so a word can only be read from the entry before it: a search used to decode
// the block from its start. The index keeps every few entries' offset and whole word, so that a
// search starts at the last of them below the word and reads at most a couple of dozen entries.
// Nothing of it is stored: it is built on a block's first search and follows each change.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "text/dictint.h"

// The words of three or more codes of a whole dictionary, by hash: whether a word is there costs
// a probe or two. Open addressing; a slot holds a word's hash (high half) and its place in the
// pool plus one (low half), 0 when empty, kGone when its word was deleted.
class WordSet {
public:
    bool has(const uint8_t* codes, int len) const
    {
        if (slots_.empty())
            return false;
        const uint32_t h = hash(codes, len);
        for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
            const uint64_t e = slots_[i];
            if (!e)
                return false;
            if (uint32_t(e >> 32) == h && is_word(uint32_t(e), codes, len))
                return true;
        }
    }
    void add(const uint8_t* codes, int len)
    {
        if (has(codes, len))
            return;
        if (2 * (used_ + 1) > slots_.size())
            rehash(std::max<size_t>(64, 3 * live_ + 4));
        const uint32_t h = hash(codes, len);
        uint32_t i = h & mask_;
        while (slots_[i] && uint32_t(slots_[i]) != kGone)
            i = (i + 1) & mask_;
        used_ += slots_[i] ? 0 : 1;
        ++live_;
        slots_[i] = uint64_t(h) << 32 | (pool_.size() + 1);
        pool_.push_back(uint8_t(len));
        pool_.insert(pool_.end(), codes, codes + len);
    }
    void remove(const uint8_t* codes, int len)
    {
        if (slots_.empty())
            return;
        const uint32_t h = hash(codes, len);
        for (uint32_t i = h & mask_; slots_[i]; i = (i + 1) & mask_)
            if (uint32_t(slots_[i] >> 32) == h && is_word(uint32_t(slots_[i]), codes, len)) {
                slots_[i] = uint64_t(h) << 32 | kGone;
                --live_;
                return;
            }
    }

private:
    static constexpr uint32_t kGone = 0xFFFFFFFF;
    static uint32_t hash(const uint8_t* codes, int len)
    {
        uint32_t h = 2166136261u;
        for (int i = 0; i < len; ++i)
            h = (h ^ codes[i]) * 16777619u;
        return h ^ (h >> 15);
    }
    bool is_word(uint32_t at, const uint8_t* codes, int len) const
    {
        return at != kGone && pool_[at - 1] == len && std::memcmp(&pool_[at], codes, size_t(len)) == 0;
    }
    // Room for three times the live words at least; deleted words leave the slots and the pool.
    void rehash(size_t room)
    {
        size_t size = 64;
        while (size < room)
            size *= 2;
        std::vector<uint64_t> old(size, 0);
        old.swap(slots_);
        std::vector<uint8_t> pool;
        pool.swap(pool_);
        mask_ = uint32_t(size - 1);
        used_ = live_ = 0;
        for (const uint64_t e : old)
            if (e && uint32_t(e) != kGone)
                add(&pool[uint32_t(e)], pool[uint32_t(e) - 1]);
    }

    std::vector<uint64_t> slots_;
    std::vector<uint8_t> pool_;  // each word: its length, then its codes
    uint32_t mask_ = 0;
    size_t live_ = 0, used_ = 0;  // words; slots not empty
};

namespace {

// Entries from one indexed entry to the next; a gap grows to twice this before it is split.
constexpr uint32_t kStride = 16;
constexpr size_t kSlot = kMaxWord + 1;

// The eight codes after the pair, high first: keys compare as the words do, unless equal.
uint64_t key_of(const uint8_t* slot)
{
    uint64_t k = 0;
    for (int i = 2; i < 10; ++i)
        k = k << 8 | slot[i];
    return k;
}

struct BlockIndex {
    int32_t handle = -1;       // the block indexed
    uint32_t size = 0;         // its size when the index was last right
    bool ordered = false;      // its entries are in strict order, each sharing all it can
    uint8_t a = 0, bb = 0;     // the pair of its words
    uint32_t head = 0;         // entries before the first indexed one
    std::vector<uint32_t> at;  // the indexed entries' offsets, ascending
    std::vector<uint32_t> gap; // entries from each indexed one to the next, itself included
    std::vector<uint64_t> keys;  // their key_of, searched first
    std::vector<uint8_t> words;  // kSlot bytes each: the indexed entries' codes, zeros behind

    uint8_t* word(size_t k) { return words.data() + k * kSlot; }
    const uint8_t* word(size_t k) const { return words.data() + k * kSlot; }
    size_t count() const { return at.size(); }

    void insert(size_t k, uint32_t off, const uint8_t* codes, int len, uint32_t g)
    {
        at.insert(at.begin() + long(k), off);
        gap.insert(gap.begin() + long(k), g);
        words.insert(words.begin() + long(k * kSlot), kSlot, 0);
        std::memcpy(word(k), codes, size_t(len));
        keys.insert(keys.begin() + long(k), key_of(word(k)));
    }
    void erase(size_t k)
    {
        at.erase(at.begin() + long(k));
        gap.erase(gap.begin() + long(k));
        keys.erase(keys.begin() + long(k));
        words.erase(words.begin() + long(k * kSlot), words.begin() + long((k + 1) * kSlot));
    }
    // The first indexed entry at or after offset p.
    size_t from(uint32_t p) const { return size_t(std::lower_bound(at.begin(), at.end(), p) - at.begin()); }
};

struct DictIndex {
    std::vector<std::unique_ptr<BlockIndex>> blocks;  // by pair index
    std::unique_ptr<WordSet> words;                   // made on the first lookup
    bool unordered = false;  // a block out of order: no word set
};

struct Indexes {
    std::unordered_map<uint32_t, DictIndex> dicts;  // by stamp
    uint32_t stamps = 0;
    uint32_t builds = 0;
    uint32_t last_stamp = 0;  // the dictionary looked up last, whose index is at last
    DictIndex* last = nullptr;
};

Indexes& indexes()
{
    static Indexes x;
    return x;
}

int word_length(const uint8_t* slot) { return int(std::find(slot, slot + kSlot, 0) - slot); }

// Calls f(n, p, codes, len) for every entry of block b (words of the pair a, bb), n counting from
// 0; false when an entry is not above the one before or its count is not all the codes they
// share: a search that does not start at the block's start could then end elsewhere.
template <class F>
bool each_entry(const uint8_t* b, uint8_t a, uint8_t bb, F f)
{
    uint8_t cur[kSlot] = {a, bb};
    int len = 0;
    uint32_t n = 0;
    for (uint32_t p = 1; !is_terminator(b, p); p = m_skip_word(b, p), ++n) {
        const int c = b[p];
        if (n == 0 ? c != 0 : c > len - 2 || (c < len - 2 && (b[p + 1] & 0x7F) <= cur[2 + c]))
            return false;
        len = decode_entry(b, p, cur, len, a, bb, cur);
        if (len < 0)
            return false;
        f(n, p, cur, len);
    }
    return true;
}

// Indexes every kStride-th entry of block b.
bool build(BlockIndex& ix, const uint8_t* b, uint8_t a, uint8_t bb)
{
    ix.a = a;
    ix.bb = bb;
    ix.head = 0;
    ix.at.clear();
    ix.gap.clear();
    ix.keys.clear();
    ix.words.clear();
    return each_entry(b, a, bb, [&](uint32_t n, uint32_t p, const uint8_t* codes, int len) {
        if (n % kStride == 0)
            ix.insert(ix.count(), p, codes, len, 0);
        ++ix.gap.back();
    });
}

// Splits the gap behind indexed entry k while it is over twice the stride.
void split(BlockIndex& ix, const uint8_t* b, size_t k)
{
    while (ix.gap[k] > 2 * kStride) {
        uint8_t w[kSlot];
        std::memcpy(w, ix.word(k), kSlot);
        int len = word_length(w);
        uint32_t p = ix.at[k];
        for (uint32_t i = 0; i < kStride && len > 0; ++i) {
            p = m_skip_word(b, p);
            len = decode_entry(b, p, w, len, ix.a, ix.bb, w);
        }
        if (len < 0) {
            ix.ordered = false;
            return;
        }
        ix.insert(k + 1, p, w, len, ix.gap[k] - kStride);
        ix.gap[k] = kStride;
        ++k;
    }
}

// After a change that may have lengthened the gap holding the entry before offset p.
void rebalance(BlockIndex& ix, const uint8_t* b, uint32_t p)
{
    size_t k = ix.from(p);
    if (k == 0) {
        if (ix.head <= 2 * kStride)
            return;
        // The first entry becomes an indexed one: its count is 0, so it decodes alone.
        uint8_t w[kSlot] = {};
        const int len = decode_entry(b, 1, w, 0, ix.a, ix.bb, w);
        if (len < 0) {
            ix.ordered = false;
            return;
        }
        ix.insert(0, 1, w, len, ix.head);
        ix.head = 0;
        k = 1;
    }
    split(ix, b, k - 1);
}

// The indexes of d, made when missing (which may throw) or else null.
DictIndex* dict_index(dict_* d, bool make)
{
    Indexes& x = indexes();
    if (x.last && x.last_stamp == d->stamp)
        return x.last;
    DictIndex* di = nullptr;
    if (make) {
        di = &x.dicts[d->stamp];
    } else {
        const auto it = x.dicts.find(d->stamp);
        if (it == x.dicts.end())
            return nullptr;
        di = &it->second;
    }
    x.last = di;
    x.last_stamp = d->stamp;
    return di;
}

// The index of block idx of d when it has one that was right for the block at its last size.
BlockIndex* existing(dict_* d, int32_t idx)
{
    DictIndex* di = dict_index(d, false);
    if (!di || size_t(idx) >= di->blocks.size())
        return nullptr;
    BlockIndex* ix = di->blocks[size_t(idx)].get();
    return ix && ix->handle == dict_table(d)[idx] && ix->ordered ? ix : nullptr;
}

// The same, made when missing or out of date; null for a block that cannot have one.
const BlockIndex* index_of(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, uint8_t a, uint8_t bb)
{
    if (!d->stamp)
        return nullptr;
    try {
        DictIndex& di = *dict_index(d, true);
        const size_t cells = size_t(d->header.valid_char) * d->header.valid_char;
        if (di.blocks.size() < cells)
            di.blocks.resize(cells);
        std::unique_ptr<BlockIndex>& ix = di.blocks[size_t(idx)];
        if (ix && ix->handle == dict_table(d)[idx] && ix->size == size)
            return ix->ordered ? ix.get() : nullptr;
        if (!ix)
            ix = std::make_unique<BlockIndex>();
        ix->handle = dict_table(d)[idx];
        ix->size = size;
        ix->ordered = build(*ix, b, a, bb);
        ++indexes().builds;
        return ix->ordered ? ix.get() : nullptr;
    } catch (const std::bad_alloc&) {
        index_dropped(d, idx);
        return nullptr;
    }
}

// Applies a change to the index of block idx, which must have been right before it; a change
// that cannot be followed for want of memory drops the index.
template <class F>
void follow(dict_* d, int32_t idx, uint32_t size, int32_t delta, F change)
{
    BlockIndex* ix = existing(d, idx);
    if (!ix)
        return;
    if (int64_t(ix->size) + delta != int64_t(size)) {
        index_dropped(d, idx);
        return;
    }
    try {
        change(*ix);
        ix->size = size;
    } catch (const std::bad_alloc&) {
        index_dropped(d, idx);
    }
}

}  // namespace

uint32_t new_stamp()
{
    Indexes& x = indexes();
    if (++x.stamps == 0)
        ++x.stamps;
    return x.stamps;
}

uint32_t index_builds() { return indexes().builds; }

WordPlace find_in_block(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, const uint8_t* codes, int len,
                        std::vector<int>* prefixes)
{
    const BlockIndex* ix = index_of(d, idx, b, size, codes[0], codes[1]);
    if (!ix)
        return s_getw(b, codes, len, prefixes);
    uint8_t slot[kSlot] = {};
    std::memcpy(slot, codes, size_t(len));
    const uint64_t key = key_of(slot);
    // The first indexed entry not below the word; the search goes on from the one before it. The
    // keys decide but for words sharing their first ten codes.
    const uint64_t* keys = ix->keys.data();
    size_t lo = 0;
    for (size_t n = ix->count(); n > 0;) {
        const size_t half = n / 2;
        const bool below = keys[lo + half] < key;
        lo = below ? lo + half + 1 : lo;
        n = below ? n - half - 1 : half;
    }
    while (lo < ix->count() && keys[lo] == key && std::memcmp(ix->word(lo), slot, kSlot) < 0)
        ++lo;
    if (lo == 0)
        return s_getw(b, codes, len, prefixes);
    const uint64_t diff = ix->keys[lo - 1] ^ key;
    int m = diff ? __builtin_clzll(diff) / 8 : 8;
    if (!diff) {
        const uint8_t* below = ix->word(lo - 1);
        while (below[2 + m] == slot[2 + m])
            ++m;
    }
    const size_t mark = prefixes ? prefixes->size() : 0;
    WordPlace pl = s_getw_from(b, m_skip_word(b, ix->at[lo - 1]), m, codes, len, prefixes);
    if (prefixes && !pl.found) {
        // Prefixes no longer than what the word shares with that entry are its prefixes too and
        // lie at or before it: each is looked up.
        std::vector<int> early;
        for (int l = kMinPart; l <= 2 + m && l < len; ++l)
            if (find_in_block(d, idx, b, size, codes, l, nullptr).found)
                early.push_back(l);
        prefixes->insert(prefixes->begin() + long(mark), early.begin(), early.end());
    }
    return pl;
}

const WordSet* word_set(dict_* d)
{
    if (!d->stamp)
        return nullptr;
    try {
        DictIndex& di = *dict_index(d, true);
        if (di.words || di.unordered)
            return di.words.get();
        auto words = std::make_unique<WordSet>();
        const int n = d->header.valid_char;
        const int32_t* tab = dict_table(d);
        for (int32_t idx = 0; idx < n * n; ++idx) {
            if (tab[idx] == -1)
                continue;
            SelectedBlock sb;
            if (sb.select(tab[idx]) < 0)
                return nullptr;
            const auto add = [&](uint32_t, uint32_t, const uint8_t* codes, int len) { words->add(codes, len); };
            if (!each_entry(sb.p(), uint8_t(idx / n + 1), uint8_t(idx % n + 1), add)) {
                di.unordered = true;
                return nullptr;
            }
        }
        di.words = std::move(words);
        return di.words.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool word_in(const WordSet& words, const uint8_t* codes, int len) { return words.has(codes, len); }

void index_word_gone(dict_* d, const uint8_t* codes, int len)
{
    if (DictIndex* di = dict_index(d, false); di && di->words)
        di->words->remove(codes, len);
}

void index_added(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, uint32_t at, uint32_t newlen, int32_t delta,
                 const uint8_t* codes, int len)
{
    if (DictIndex* di = dict_index(d, false); di && di->words) {
        try {
            di->words->add(codes, len);
        } catch (const std::bad_alloc&) {
            di->words.reset();
        }
    }
    follow(d, idx, size, delta, [&](BlockIndex& ix) {
        const size_t k = ix.from(at);
        for (size_t j = k; j < ix.count(); ++j)
            ix.at[j] = ix.at[j] == at ? at + newlen : uint32_t(int64_t(ix.at[j]) + delta);
        if (k == 0)
            ++ix.head;
        else
            ++ix.gap[k - 1];
        rebalance(ix, b, at);
    });
}

void index_removed(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, uint32_t at, uint32_t end, int32_t delta,
                   const uint8_t* codes, int len)
{
    index_word_gone(d, codes, len);
    follow(d, idx, size, delta, [&](BlockIndex& ix) {
        const size_t k = ix.from(at);
        uint32_t& before = k == 0 ? ix.head : ix.gap[k - 1];
        if (k < ix.count() && ix.at[k] == at) {
            // An indexed entry goes: the rest of its gap joins the gap before.
            before += ix.gap[k] - 1;
            ix.erase(k);
        } else {
            --before;
        }
        for (size_t j = k; j < ix.count(); ++j)
            ix.at[j] = ix.at[j] == end ? at : uint32_t(int64_t(ix.at[j]) + delta);
        rebalance(ix, b, at + 1);
    });
}

void index_moved(dict_* d, int32_t idx, uint32_t size, uint32_t at, int32_t delta)
{
    follow(d, idx, size, delta, [&](BlockIndex& ix) {
        for (size_t j = ix.from(at + 1); j < ix.count(); ++j)
            ix.at[j] = uint32_t(int64_t(ix.at[j]) + delta);
    });
}

void index_dropped(dict_* d, int32_t idx)
{
    Indexes& x = indexes();
    const auto it = x.dicts.find(d->stamp);
    if (it != x.dicts.end() && size_t(idx) < it->second.blocks.size())
        it->second.blocks[size_t(idx)].reset();
}

void index_forget(dict_* d)
{
    Indexes& x = indexes();
    if (x.last_stamp == d->stamp)
        x.last = nullptr;
    x.dicts.erase(d->stamp);
}
