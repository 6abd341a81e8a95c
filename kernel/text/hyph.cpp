// The hyphenation engine: a word's positions from a hyphenation dictionary (its exceptions, and
// compounds hyphenated part by part) or else from letter patterns with numeric values, where an
// odd value between two letters allows a hyphen; and words entered with their own positions.

#include <algorithm>
#include <cstring>
#include <string>

#include "text/dictint.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/keycode.h"
#include "vxk/memory.h"

namespace {

// Stands for a word's edge: pattern_of writes it for '.', and alist_codes puts it on both sides of
// the word.
constexpr char kBoundary = '!';
constexpr int kAlertSameHyphenation = 219;

// The trailing bytes (hyphenation positions) of the entry at p: [*from, *to).
void trailing(const uint8_t* b, uint32_t p, uint32_t* from, uint32_t* to)
{
    // The first byte of an entry is its count of shared codes, not a letter. The letters follow,
    // and the last one carries 0x80.
    uint32_t q = p + 1;
    while (b[q] < 0x80)
        ++q;
    *from = q + 1;
    *to = m_skip_word(b, p);
}

}  // namespace

// Raises vals for every pattern that begins at bw[0] to bw[last]. The first code picks the block
// and the first two codes pick the offset of the entries to try. Since bw[st + 1] is read, last
// may be at most total - 2. The hash table is held throughout and given back on both ways out of
// the loop.
int32_t walk_blocks(DicSel& s, const uint8_t* bw, int total, int last, uint8_t* vals, int* highest)
{
    void* hp = nullptr;
    uint32_t hsize = 0;
    if (emm_read(s.t->hash_table, &hp, &hsize) < 0)
        return sp_engine().sp_err = SP_EMM;
    const uint16_t* hash = static_cast<const uint16_t*>(hp);
    for (int st = 0; st <= last; ++st) {
        const int32_t hb = s.tab[bw[st]];
        const uint16_t off = hash[size_t(bw[st]) * size_t(s.n) + bw[st + 1]];
        if (hb == -1 || off == 0xFFFF)
            continue;
        SelectedBlock sb;
        if (sb.select(hb) < 0) {
            emm_eread(s.t->hash_table);
            return sp_engine().sp_err;
        }
        const uint8_t* b = sb.p();
        const uint8_t* rest = bw + st + 1;
        const int restlen = total - st - 1;
        // m is how many codes after the first have matched so far. Entries are sorted and store
        // only what differs from the entry before, so comparing an entry's shared count c with m
        // often settles it without reading its letters.
        int m = 0;
        for (uint32_t p = off; !is_terminator(b, p);) {
            // With c below m, this entry departs from the previous one inside the part that
            // matched, so it and all later ones sort behind the text. With c above m, it repeats
            // the code that already failed and is skipped.
            const int c = b[p];
            if (c < m)
                break;
            if (c > m) {
                p = m_skip_word(b, p);
                continue;
            }
            int j = c;
            bool stop = false;
            uint32_t q = p + 1;
            for (;; ++q) {
                // The text ran out before the pattern did, so this pattern and those after it sort
                // behind the text.
                if (j >= restlen) {
                    stop = true;
                    break;
                }
                const int code = b[q] & 0x7F;
                if (code != rest[j]) {
                    // A greater code ends the search, as later entries are greater still. A
                    // smaller one only fails this entry, and m remembers how far it got.
                    stop = code > rest[j];
                    m = j;
                    break;
                }
                ++j;
                if (b[q] & 0x80) {
                    // Found at st: its k-th value belongs to gap st + k.
                    raise_values(b + q + 1, st, total, vals, highest);
                    // The whole pattern matched, so a longer one that extends it has c equal to m
                    // and is compared from here on.
                    m = j;
                    break;
                }
            }
            if (stop)
                break;
            p = m_skip_word(b, p);
        }
    }
    emm_eread(s.t->hash_table);
    return 0;
}

namespace {

// Positions of the coded word (gap values from the patterns of the selected table).
int32_t alist_codes(DicSel& s, const uint8_t* word, int len, int16_t* list)
{
    // The alphabet must hold the boundary character itself, or no word can be looked up.
    const uint8_t bang = s.t->header.codetable[uint8_t(kBoundary)];
    if (bang == kNoChar)
        return SP_BADCHAR;
    uint8_t bw[kMaxWord + 3];
    bw[0] = bang;
    std::memcpy(bw + 1, word, size_t(len));
    bw[len + 1] = bang;
    const int total = len + 2;
    uint8_t vals[kMaxWord + 3] = {};
    int highest = -1;
    // walk_blocks needs the hash table; -1 means that it has not been built or was released.
    if (s.t->hash_table == -1) {
        const int32_t r = mke_hash_table(s.h);
        if (r < 0)
            return r;
    }
    if (const PatternTrie* trie = pattern_trie(s)) {
        trie_values(*trie, bw, total, len, vals, &highest);
    } else {
        const int32_t r = walk_blocks(s, bw, total, len, vals, &highest);
        if (r < 0)
            return r;
    }
    // Two characters before a hyphen at least, and two behind it unless a pattern gives a value
    // past the word; never a hyphen after the last character.
    const int e = std::max(len, highest);
    // Gap k lies in front of bw[k], and bw[0] is the boundary, so k - 1 letters precede it. With
    // six letters k runs from 3 to 5, giving positions 2 to 4; a value at gap 7 makes e 7 and lets
    // k reach 6, position 5. Only odd values count.
    int count = 0;
    for (int k = 3; k <= std::min(e - 1, len); ++k)
        if (vals[k] & 1)
            list[count++] = int16_t(k - 1);
    return count;
}

// The word's codes in the pattern table's alphabet.
int32_t pattern_positions(int32_t st, const char* word, int16_t* list)
{
    DicWord s(st, word, true);
    return s.r < 0 ? s.r : alist_codes(s, s.codes, s.len, list);
}

// Replaces the hyphenation positions of the word (added when missing) by exactly the count given.
int32_t _set_list(int32_t dic, const char* word, const int16_t* list, int32_t count)
{
    if (count > kMaxPositions)
        return SP_TOOLONG;
    DicWord s(dic, word);
    if (s.r < 0)
        return s.r;
    const uint8_t* codes = s.codes;
    const int32_t len = s.len;
    if (len < 3)
        return SP_TOOLONG;
    uint8_t bytes[kMaxPositions];
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] < 0 || list[i] > kMaxWord)
            return SP_HYPHPOS;
        // The high bit sets a position apart from the letter codes: position 5 is stored as 0x85,
        // and get_hyph_exlist masks the bit off again.
        bytes[i] = uint8_t(0x80 | list[i]);
    }
    SelectedBlock sb;
    WordPlace pl;
    int32_t r = sgetw(s.d, codes, len, &sb, &pl);
    if (r != 1) {
        if (r < 0 && r != kNoBlock)
            return r;
        // The block is let go before _addw changes the list, and the word is then looked up
        // afresh, since its place is known only after the insertion.
        sb.release();
        if ((r = _addw(s.d, codes, len)) < 0)
            return r;
        if ((r = sgetw(s.d, codes, len, &sb, &pl)) != 1)
            return r < 0 && r != kNoBlock ? r : sp_engine().sp_err = SP_INCONSISTENT;
    }
    uint32_t from = 0, to = 0;
    trailing(sb.p(), pl.at, &from, &to);
    const int32_t h = s.tab[pl.idx];
    const int32_t old = int32_t(to - from);
    // Fits the room to the new count: going from one position to three inserts two bytes at the
    // end, and going from three to one deletes the last two. What remains is overwritten below,
    // after the index has learnt how far the following entries moved.
    if (count > old && m_emm_ins(h, to, uint32_t(count - old), nullptr) < 0)
        return sp_engine().sp_err;
    if (count < old && m_emm_del(h, from + uint32_t(count), uint32_t(old - count)) < 0)
        return sp_engine().sp_err;
    index_moved(s.d, pl.idx, sb.size(), pl.at, count - old);
    std::memcpy(sb.p() + from, bytes, size_t(count));
    word_list_changed(s.d);
    return 0;
}

// A compound hyphenated part by part: every part after the first adds its boundary, then its
// own positions moved by its offset.
int32_t _get_cnc_list(int32_t dic, int32_t st, const char* word, const int16_t* sw_list, int16_t* list)
{
    const int len = int(std::strlen(word));
    int count = 0, off = 0;
    for (int i = 0; i <= sw_list[0] && off < len; ++i) {
        const int plen = i < sw_list[0] ? sw_list[i + 1] : len - off;
        char part[kMaxWord + 1];
        std::memcpy(part, word + off, size_t(plen));
        part[plen] = 0;
        int16_t own[kMaxPositions + 1];
        int32_t r = get_hyph_exlist(dic, part, own);
        // Patterns step in only when the dictionary lacks the part. Any other negative result,
        // SP_USERREQ included, ends the whole word.
        if (r == SP_NOTFOUND)
            r = pattern_positions(st, part, own);
        if (r < 0)
            return r;
        if (i > 0 && count < kMaxPositions)
            list[count++] = int16_t(off);
        for (int32_t k = 0; k < r && count < kMaxPositions; ++k)
            list[count++] = int16_t(own[k] + off);
        off += plen;
    }
    return count;
}

// The hyphenated word cut at its compound boundaries into pieces of at least six characters,
// each stored with its own positions.
int32_t add_subwords(int32_t dic, const std::string& hword)
{
    const size_t size = hword.size();
    for (size_t pos = 0; pos < size;) {
        size_t end = std::min(hword.find('+', pos), size);
        std::string piece = hword.substr(pos, end - pos);
        // A piece takes in its neighbour while it is too short itself or while fewer than six
        // characters would remain behind the '+'. The joint becomes '-', so it survives as an
        // ordinary position: "ab+cdefgh" is stored as one word with position 2. Hyphens count
        // towards the length.
        while (end < size && (piece.size() < size_t(kMinPart) || size - end <= size_t(kMinPart))) {
            const size_t next = std::min(hword.find('+', end + 1), size);
            piece += '-' + hword.substr(end + 1, next - end - 1);
            end = next;
        }
        char word[kMaxWord + 1];
        int16_t list[kMaxPositions + 1];
        int32_t r = hword_to_list(piece.c_str(), word, list);
        if (r >= 0)
            r = add_hyph_list(dic, word, list, r);
        if (r < 0)
            return r;
        pos = end + 1;
    }
    return 0;
}

}  // namespace

int32_t hp_get_alist(const char* word, int16_t* list)
{
    return pattern_positions(sp_engine().cur.handle, word, list);
}

// Returns the number of positions, which may be 0 for a word that is stored without any, or a
// negative code. SP_NOTFOUND tells callers that they may turn to the patterns.
int32_t get_hyph_exlist(int32_t dic, const char* word, int16_t* list)
{
    DicWord s(dic, word);
    if (s.r < 0)
        return s.r == SP_EMPTY ? SP_TOOLONG : s.r;
    const int32_t len = s.len;
    SelectedBlock sb;
    WordPlace pl;
    const int32_t r = sgetw(s.d, s.codes, len, &sb, &pl);
    if (r != 1)
        return r < 0 && r != kNoBlock ? r : SP_NOTFOUND;
    if (len < 3)
        return 0;
    uint32_t from = 0, to = 0;
    trailing(sb.p(), pl.at, &from, &to);
    int32_t count = 0;
    for (uint32_t q = from; q < to && count < kMaxPositions; ++q)
        list[count++] = int16_t(sb.p()[q] & 0x7F);
    // A single position 0 is the mark left by set_userreq, not a place for a hyphen.
    return count == 1 && list[0] == 0 ? SP_USERREQ : count;
}

// The dictionary goes first, as a whole word or as parts, and the patterns serve only words it
// does not know. *got_word becomes 1 only when the dictionary route gave the answer, a stored
// request to ask the user included; an ambiguous split also returns SP_USERREQ but leaves it 0.
int32_t get_hyph_list(int32_t dic, int32_t st, const char* word, int16_t* list, int16_t* got_word, int16_t* sw_list)
{
    SpEngine& e = sp_engine();
    e.g_dic = dic;
    e.p_tab = st;
    *got_word = 0;
    sw_list[0] = 0;
    const int32_t len = int32_t(std::strlen(word));
    if (len == 0)
        return SP_TOOLONG;
    const int32_t r = check_word(dic, word, len, sw_list, 2);
    if (r == SP_NOTFOUND) {
        // Cleared again so that the caller sees no parts when the positions come from the
        // patterns.
        sw_list[0] = 0;
        return pattern_positions(st, word, list);
    }
    if (r == SP_AMBIGUOUS)
        return SP_USERREQ;
    if (r < 0)
        return r;
    const int32_t n = sw_list[0] == 0 ? get_hyph_exlist(dic, word, list) : _get_cnc_list(dic, st, word, sw_list, list);
    if (n >= 0 || n == SP_USERREQ)
        *got_word = 1;
    return n;
}

int32_t add_hyph_list(int32_t dic, const char* word, const int16_t* list, int32_t count)
{
    // Only the first position is tested, which covers the others when they ascend, as those from
    // hword_to_list do. This also keeps an ordinary list from passing for the 0 mark.
    if (count > 0 && list[0] < 2)
        return SP_HYPHPOS;
    if (std::strlen(word) < 3)
        return SP_TOOLONG;
    return _set_list(dic, word, list, count);
}

int32_t set_userreq(int32_t dic, const char* word)
{
    static const int16_t kAsk[1] = {0};
    if (std::strlen(word) < 3)
        return SP_TOOLONG;
    // Goes to _set_list directly, because add_hyph_list refuses a position below 2.
    return _set_list(dic, word, kAsk, 1);
}

// Both marks are taken alike: "ab-cde+f" gives "abcdef", positions 2 and 5, and returns 2. The
// word is terminated only on success. The caller provides kMaxWord + 1 characters and room for
// kMaxPositions positions.
int32_t hword_to_list(const char* hword, char* word, int16_t* list)
{
    int32_t count = 0, len = 0;
    for (const char* p = hword; *p; ++p) {
        if (*p == '-' || *p == '+') {
            if (count == kMaxPositions)
                return SP_TOOLONG;
            list[count++] = int16_t(len);
        } else {
            if (len == kMaxWord)
                return SP_TOOLONG;
            word[len++] = *p;
        }
    }
    word[len] = 0;
    return count;
}

int32_t hyph_add(int32_t dic, int32_t st, const char* hword)
{
    return vxk_store::guarded([&]() -> int32_t {
        char word[kMaxWord + 1];
        int16_t list[kMaxPositions + 1];
        const int32_t count = hword_to_list(hword, word, list);
        if (count < 0)
            return count;
        int16_t got = 0, sw[kMaxWord + 1], computed[kMaxPositions + 1];
        const int32_t r = get_hyph_list(dic, st, word, computed, &got, sw);
        if (r < 0 && r != SP_USERREQ)
            return r;
        // The word already hyphenates this way, so nothing is stored and the user is told.
        if (r == count && std::equal(list, list + count, computed)) {
            fom_alert(kAlertSameHyphenation);
            return SP_NOTFOUND;
        }
        // The word has its own entry with other positions, which is not overwritten. A word known
        // only through its parts may still be added.
        if (got && sw[0] == 0)
            return SP_OTHERPOS;
        return add_subwords(dic, hword);
    });
}

int32_t sp_del_pt(int32_t pt)
{
    {
        // The inner scope ends the selection of the table before the table itself is released
        // below. Its blocks and hash table must go first, as their handles are kept in it.
        PtSel s(pt);
        if (s.r < 0)
            return s.r;
        for (int a = 0; a < s.n; ++a)
            if (s.tab[a] != -1) {
                m_emm_rel(s.tab[a]);
                s.tab[a] = -1;
            }
        if (s.t->hash_table != -1)
            m_emm_rel(s.t->hash_table);
        s.t->hash_table = -1;
        trie_forget(s.t);
    }
    return m_emm_rel(pt);
}

// Keeps one value for each gap, the outer two included, so values is always one longer than chars.
// ".ab3c" becomes "!abc" with values 0, 0, 0, 3, 0. Of two digits in a row the last one counts.
PatternSource pattern_of(std::string_view text)
{
    PatternSource p;
    p.values.push_back(0);
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            p.values.back() = uint8_t(c - '0');
        } else {
            p.chars.push_back(c == '.' ? kBoundary : c);
            p.values.push_back(0);
        }
    }
    return p;
}

dic_header sp_alphabet(const char* chars)
{
    dic_header h{};
    h.vnr = kVersion;
    std::fill(std::begin(h.chartable), std::end(h.chartable), kNoChar);
    std::fill(std::begin(h.codetable), std::end(h.codetable), kNoChar);
    h.chartable[0] = kBacktrackOff;
    // Codes start at 1 and stay below 127, which leaves the high bit free for marking; characters
    // past that limit are dropped. Both cases of a letter share a code, and valid_char ends one
    // past the last code.
    uint8_t code = 1;
    for (const char* p = chars; *p && code < 127; ++p, ++code) {
        const uint8_t c = uint8_t(*p);
        h.chartable[code] = ctoi(c);
        h.codetable[ctoi(c)] = code;
        h.codetable[nkc_toupper(c)] = code;
    }
    h.valid_char = code;
    return h;
}

int32_t pt_build(const dic_header& h, std::vector<PatternSource> patterns)
{
    return vxk_store::guarded([&]() -> int32_t {
        const int n = h.valid_char;
        if (!tables_valid(h.valid_char, h.codetable))
            return SP_INCONSISTENT;
        struct Coded {
            std::vector<uint8_t> codes;
            // Points into patterns, which outlives the sorted list.
            const std::vector<uint8_t>* values;
        };
        std::vector<Coded> coded;
        coded.reserve(patterns.size());
        for (const PatternSource& p : patterns) {
            // Two characters are the least, because the first only chooses the block and at least
            // one must be left to carry the end mark.
            if (p.chars.size() < 2 || p.chars.size() > 127 || p.values.size() != p.chars.size() + 1)
                return SP_TOOLONG;
            Coded c{{}, &p.values};
            for (char ch : p.chars) {
                const uint8_t k = sph_charcode(h.codetable, uint8_t(ch));
                if (k == kNoChar)
                    return SP_BADCHAR;
                c.codes.push_back(k);
            }
            for (uint8_t v : p.values)
                if (v > 127)
                    return SP_INCONSISTENT;
            coded.push_back(std::move(c));
        }
        // walk_blocks stops at the first greater entry, and the shared counts refer to the entry
        // before, so both depend on this order.
        std::sort(coded.begin(), coded.end(), [](const Coded& a, const Coded& b) { return a.codes < b.codes; });
        std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(n));
        for (size_t i = 0; i < coded.size(); ++i) {
            const std::vector<uint8_t>& c = coded[i].codes;
            std::vector<uint8_t>& b = blocks[c[0]];
            size_t shared = 0;
            if (b.empty()) {
                b.push_back(0);
            } else {
                // A block that is not empty got its last entry from coded[i - 1], as sorting keeps
                // equal first codes together.
                const std::vector<uint8_t>& prev = coded[i - 1].codes;
                if (prev == c)
                    return SP_INCONSISTENT;
                while (1 + shared < prev.size() && 1 + shared < c.size() && prev[1 + shared] == c[1 + shared])
                    ++shared;
            }
            b.push_back(uint8_t(shared));
            b.insert(b.end(), c.begin() + 1 + long(shared), c.end());
            // A code is always left to mark, since a sorted pattern that differs from the one
            // before cannot be its prefix. Codes 1 2 3 and then 1 2 4 are written as 0, 2, 0x83
            // and 1, 0x84, each followed by its values.
            b.back() |= 0x80;
            for (uint8_t v : *coded[i].values)
                b.push_back(uint8_t(0x80 | v));
        }
        std::vector<std::span<const uint8_t>> spans(blocks.size());
        for (size_t k = 0; k < blocks.size(); ++k) {
            if (blocks[k].empty())
                continue;
            blocks[k].push_back(0);
            blocks[k].push_back(0xFF);
            // Taken only after the two closing bytes are appended, as growing the vector could
            // move its data.
            spans[k] = blocks[k];
        }
        dic_header header = h;
        header.vnr = kVersion;
        const int32_t hpt = pt_new(header, spans, nullptr);
        return hpt;
    });
}
