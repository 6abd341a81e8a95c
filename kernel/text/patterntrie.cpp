// The patterns of a table as a trie in memory. The blocks keep the patterns of one first
// character front-compressed, so the block walk for one start in a word reads every pattern of
// the word's first two characters there; the trie reads one edge per character that matches.
// It is built on a table's first hyphenation and never stored. A table written otherwise than
// the engine writes (entries out of order or not sharing all they can, a hash table leading
// elsewhere) is walked as before, so that both always give the same values.

#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "text/dictint.h"
#include "vxk/memory.h"

struct PatternTrie {
    int32_t hash_table = -1;  // the table's hash table it was checked against
    bool usable = false;
    std::vector<uint64_t> edges;  // open addressing: key (parent << 7 | code) << 32 | child; 0 empty
    uint32_t mask = 0;
    std::vector<uint32_t> values;  // per node: its pattern's values in vals, 0 none
    std::vector<uint8_t> vals;     // values as stored (0x80 + v), each run followed by 0

    static uint32_t slot(uint32_t key) { return (key * 0x9E3779B1u) >> 8; }
    uint32_t child(uint32_t node, uint8_t code) const
    {
        const uint32_t key = node << 7 | code;
        for (uint32_t h = slot(key) & mask;; h = (h + 1) & mask) {
            const uint64_t e = edges[h];
            if (!e)
                return 0;
            if (uint32_t(e >> 32) == key)
                return uint32_t(e);
        }
    }
};

namespace {

constexpr int kLongest = 128;             // characters of a pattern the trie takes
constexpr uint32_t kMostNodes = 1u << 24;  // so that a node and a code fit an edge's key

std::unordered_map<uint32_t, std::unique_ptr<PatternTrie>>& tries()
{
    static std::unordered_map<uint32_t, std::unique_ptr<PatternTrie>> t;
    return t;
}

// The trie of the selected table s; false when the table is not as the engine writes it.
bool build(DicSel& s, PatternTrie& trie)
{
    const int n = s.n;
    std::vector<uint16_t> hash(size_t(n) * n, 0xFFFF);
    std::vector<std::pair<uint32_t, uint32_t>> edges;  // key, child
    trie.values.assign(1, 0);
    trie.vals.assign(1, 0);
    for (int a = 0; a < n; ++a) {
        if (s.tab[a] == -1)
            continue;
        SelectedBlock sb;
        if (sb.select(s.tab[a]) < 0)
            return false;
        const uint8_t* b = sb.p();
        uint8_t cur[kLongest];    // the characters after the first of the entry before
        uint32_t path[kLongest];  // the node after the first character and after each of cur
        int len = 0;
        path[0] = a ? uint32_t(trie.values.size()) : 0;
        if (a) {
            edges.emplace_back(uint32_t(a), path[0]);
            trie.values.push_back(0);
        }
        for (uint32_t p = 1, k = 0; !is_terminator(b, p); p = m_skip_word(b, p), ++k) {
            const int c = b[p];
            const uint8_t first = b[p + 1] & 0x7F;
            if (k == 0 ? c != 0 : c > len || (c < len && first <= cur[c]))
                return false;
            if (c == 0)
                hash[size_t(a) * n + first] = uint16_t(p);
            uint32_t q = p + 1;
            for (len = c;; ++q) {
                if (len + 1 >= kLongest)
                    return false;
                cur[len] = b[q] & 0x7F;
                // Each character from the count on leads to a new node: the entries ascend.
                if (a) {
                    const uint32_t node = uint32_t(trie.values.size());
                    if (node >= kMostNodes)
                        return false;
                    edges.emplace_back(path[len] << 7 | cur[len], node);
                    trie.values.push_back(0);
                    path[len + 1] = node;
                }
                ++len;
                if (b[q] & 0x80)
                    break;
            }
            if (a) {
                trie.values[path[len]] = uint32_t(trie.vals.size());
                for (++q; b[q] >= 0x80; ++q)
                    trie.vals.push_back(b[q]);
                trie.vals.push_back(0);
            }
        }
    }
    // The block walk starts where the hash table leads: it must lead where the engine's would.
    void* hp = nullptr;
    uint32_t hsize = 0;
    if (emm_read(s.t->hash_table, &hp, &hsize) < 0)
        return false;
    const bool same = hsize >= hash.size() * 2 && std::memcmp(hp, hash.data(), hash.size() * 2) == 0;
    emm_eread(s.t->hash_table);
    if (!same)
        return false;
    uint32_t size = 1;
    while (size < 2 * edges.size() + 2)
        size *= 2;
    trie.edges.assign(size, 0);
    trie.mask = size - 1;
    for (const auto& [key, child] : edges) {
        uint32_t h = PatternTrie::slot(key) & trie.mask;
        while (trie.edges[h])
            h = (h + 1) & trie.mask;
        trie.edges[h] = uint64_t(key) << 32 | child;
    }
    return true;
}

}  // namespace

const PatternTrie* pattern_trie(DicSel& s)
{
    if (!s.t->stamp || s.t->hash_table == -1)
        return nullptr;
    try {
        std::unique_ptr<PatternTrie>& trie = tries()[s.t->stamp];
        if (!trie || trie->hash_table != s.t->hash_table) {
            trie = std::make_unique<PatternTrie>();
            trie->usable = build(s, *trie);
            if (!trie->usable)
                *trie = PatternTrie();
            trie->hash_table = s.t->hash_table;
        }
        return trie->usable ? trie.get() : nullptr;
    } catch (const std::bad_alloc&) {
        tries().erase(s.t->stamp);
        return nullptr;
    }
}

void trie_values(const PatternTrie& trie, const uint8_t* w, int total, int last, uint8_t* vals, int* highest)
{
    for (int st = 0; st <= last; ++st) {
        uint32_t node = trie.child(0, w[st]);
        for (int i = st + 1; node && i < total; ++i) {
            node = trie.child(node, w[i]);
            if (node && trie.values[node])
                raise_values(&trie.vals[trie.values[node]], st, total, vals, highest);
        }
    }
}

void trie_forget(pattern_table* t) { tries().erase(t->stamp); }
