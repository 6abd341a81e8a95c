// The spelling dictionary engine: word lists kept in blocks by their first two character codes,
// each block front-compressed and in code order; lookup with compound analysis, adding, deleting
// and walking the words both ways. One dictionary is worked on at a time: every operation selects
// it on entry and releases it on every way out.

#include <cstring>

#include "text/dictint.h"
#include "vxk/files.h"
#include "vxk/memory.h"

namespace {

constexpr uint16_t kGroup = 0;

// Handles that differ just in their low two bits count as the same block: 8 and 11 match, 12 does
// not.
bool same_block(int32_t a, int32_t b) { return (a >> 2) == (b >> 2); }

int32_t memory_code(int32_t r) { return r == EMM_ENOMEM ? SP_NOMEM : SP_EMM; }

// Entries begin at offset 1, behind the flag byte, so a count of 0 followed by 0xFF there is the
// terminator itself. No entry can look like it: codes stay below valid_char, so they are at most
// 126, and a last code with its top bit set is at most 0xFE.
bool no_entries(const uint8_t* b) { return b[1] == 0 && b[2] == 0xFF; }
// A fresh block (flags 0, then the terminator) for pair idx; -181 when the pair has one.
int32_t insert_block(dict_* d, int32_t idx)
{
    int32_t* tab = dict_table(d);
    // A cell of -1 means the pair has no block. Overwriting any other value would lose the handle
    // of a block that still holds words.
    if (tab[idx] != -1)
        return sp_engine().sp_err = SP_INCONSISTENT;
    int32_t h = 0;
    void* p = nullptr;
    if (m_emm_alloc(3, &h, &p) < 0)
        return sp_engine().sp_err;
    static const uint8_t kEmpty[3] = {0, 0, 0xFF};
    std::memcpy(p, kEmpty, 3);
    m_emm_ewrite(h);
    tab[idx] = h;
    index_dropped(d, idx);
    return 0;
}

// Callers release their selection of the block before coming here, because the handle is gone
// afterwards.
void free_block(dict_* d, int32_t idx)
{
    int32_t* tab = dict_table(d);
    m_emm_rel(tab[idx]);
    tab[idx] = -1;
    index_dropped(d, idx);
}

}  // namespace

// Rebuilds one front-compressed entry: b[p] says how many codes behind the pair are taken from
// base, then come the entry's own codes, the last with its top bit set. With base {3,1,5,7} and
// bytes {1,0x89} for the same pair, the result is {3,1,5,9} and the length 4. The base has to be
// the word before the entry, or one that shares at least that many codes with it.
int decode_entry(const uint8_t* b, uint32_t p, const uint8_t* base, int baselen, uint8_t a, uint8_t bb, uint8_t* out)
{
    const int c = b[p];
    // A count of 0 takes nothing from the base, so it passes with any base length, even that of a
    // one-letter word.
    if (2 + c > baselen && c > 0)
        return SP_INCONSISTENT;
    // The word is built aside and copied out at the end, so out may be the same array as base;
    // last_in_block decodes in place that way.
    uint8_t tmp[kMaxWord + 1];
    tmp[0] = a;
    tmp[1] = bb;
    std::memcpy(tmp + 2, base + 2, size_t(c));
    int len = 2 + c;
    for (uint32_t q = p + 1;; ++q) {
        if (len >= kMaxWord + 1)
            return SP_INCONSISTENT;
        tmp[len++] = b[q] & 0x7F;
        if (b[q] & 0x80)
            break;
    }
    std::memcpy(out, tmp, size_t(len));
    out[len] = 0;
    return len;
}

namespace {

// What a lookup by the compound rule finds: the word whole, or the words in its block that are
// prefixes of it with at least kMinPart characters.
struct Lookup {
    int32_t r = 0;  // 0, or an engine code
    bool whole = false;
    std::vector<int> prefixes;
};

// Asks the word set when there is one, otherwise searches the block. One-letter and two-letter
// words are flags in a block, so they go straight to the block search. Either way the prefixes
// come out in rising length and are shorter than the word.
Lookup look(dict_* d, const uint8_t* codes, int len)
{
    Lookup lk;
    if (len >= 3) {
        if (const WordSet* words = word_set(d)) {
            lk.whole = word_in(*words, codes, len);
            for (int l = kMinPart; !lk.whole && l < len; ++l)
                if (word_in(*words, codes, l))
                    lk.prefixes.push_back(l);
            return lk;
        }
    }
    SelectedBlock sb;
    WordPlace pl;
    const int32_t r = sgetw(d, codes, len, &sb, &pl, len >= kMinPart ? &lk.prefixes : nullptr);
    // A pair without a block just means that the word is absent; other negative results are errors
    // and go up to the caller.
    if (r < 0 && r != kNoBlock)
        lk.r = r;
    lk.whole = r == 1;
    return lk;
}

// Decompositions of a word into dictionary words: the rest from each offset has none, one or
// more (counted up to 2), with the part lengths of the first found, longest first part first.
class Compound {
public:
    Compound(dict_* d, const uint8_t* codes, int len) : d_(d), codes_(codes), len_(len) {}

    // The result for one offset. The parts leave out the last one, whose length is what remains of
    // the word: 10 codes split as 4 + 6 give parts {4}. A rest that is itself a word has count 1
    // and no parts.
    struct Ways {
        bool done = false;
        int32_t r = 0;
        int count = 0;
        std::vector<int16_t> parts;
    };

    // The rest from offset s; for s = 0, lk is the lookup of the whole word, already made.
    const Ways& ways(int s, const Lookup* given = nullptr)
    {
        // The memo is a fixed array, so this reference stays valid while the recursion fills other
        // cells. Prefixes are shorter than the rest and not empty, so the recursion moves to
        // higher offsets and cannot come back to this one.
        Ways& w = memo_[s];
        if (w.done)
            return w;
        // Set before the lookup, so that an error is remembered as well and the same offset is not
        // looked up again.
        w.done = true;
        const Lookup lk = given ? *given : look(d_, codes_ + s, len_ - s);
        if (lk.r < 0) {
            w.r = lk.r;
            return w;
        }
        // A rest that is in the dictionary as a whole counts as one way and is not divided
        // further, even if it could be.
        if (lk.whole) {
            w.count = 1;
            return w;
        }
        // The prefixes were collected shortest first, so the reverse order tries the longest first
        // part first. Two ways already make the word ambiguous, so the search ends there.
        for (auto p = lk.prefixes.rbegin(); p != lk.prefixes.rend() && w.count < 2; ++p) {
            const Ways& sub = ways(s + *p);
            if (sub.r < 0) {
                w.r = sub.r;
                return w;
            }
            if (!sub.count)
                continue;
            if (!w.count) {
                w.parts.assign(1, int16_t(*p));
                w.parts.insert(w.parts.end(), sub.parts.begin(), sub.parts.end());
            }
            // The sum can pass 2, as in 1 + 2 = 3; check_word only tells one way from more than
            // one.
            w.count += sub.count;
        }
        return w;
    }

private:
    dict_* d_;
    const uint8_t* codes_;
    int len_;
    Ways memo_[kMaxWord + 1];
};

}  // namespace

// ---- engine state and selection ----

SpEngine& sp_engine()
{
    // The one engine state, made on the first call. It holds the selected dictionary, the selected
    // block and the last error, and is shared by the functions here.
    static SpEngine e;
    return e;
}

// Selections nest: selecting the dictionary that is already selected raises a counter, and each
// success needs its own unsel_dic. Another dictionary is refused with SP_SELECTED until the
// counter is back at 0.
int32_t sel_dic(int32_t handle)
{
    SpEngine& e = sp_engine();
    if (e.cur.handle == -1) {
        void* p = nullptr;
        uint32_t size = 0;
        if (m_emm_write(handle, &p, &size) < 0)
            return e.sp_err;
        auto* d = static_cast<dict_*>(p);
        // The size is tested first, so the header is not read from a block too small to hold one.
        // The limit of 127 keeps codes in seven bits, which leaves the top bit free to mark the
        // end of an entry.
        if (size < sizeof(dic_header) || d->header.valid_char < 1 || d->header.valid_char > 127) {
            emm_ewrite(handle);
            return e.sp_err = SP_EMM;
        }
        e.cur = {d, handle};
        e.cur_size = size;
        e.curdic_cnt = 1;
        return 0;
    }
    if (same_block(e.cur.handle, handle)) {
        ++e.curdic_cnt;
        return 0;
    }
    return e.sp_err = SP_SELECTED;
}

// Just the call that brings the counter to 0 gives the memory back; inner calls leave the
// dictionary usable for the outer ones.
int32_t unsel_dic(int32_t handle)
{
    SpEngine& e = sp_engine();
    if (e.cur.handle == -1 || !same_block(e.cur.handle, handle))
        return e.sp_err = SP_SELECTED;
    if (--e.curdic_cnt == 0) {
        m_emm_ewrite(e.cur.handle);
        e.cur = {nullptr, -1};
        e.cur_size = 0;
    }
    return 0;
}

// Works like sel_dic, but for one word block, and returns its address or null. A handle of -1
// gives null without setting sp_err, so SelectedBlock::select has its own fallback code.
uint8_t* _sel_curblock(int32_t handle)
{
    SpEngine& e = sp_engine();
    if (handle == -1)
        return nullptr;
    if (e.curblock == -1) {
        void* p = nullptr;
        uint32_t size = 0;
        if (m_emm_write(handle, &p, &size) < 0)
            return nullptr;
        e.curblock = handle;
        e.curblock_ptr = static_cast<uint8_t*>(p);
        e.curblock_size = size;
        e.curblock_cnt = 1;
        return e.curblock_ptr;
    }
    if (same_block(e.curblock, handle)) {
        ++e.curblock_cnt;
        return e.curblock_ptr;
    }
    e.sp_err = SP_SELECTED;
    return nullptr;
}

void unsel_curblock()
{
    SpEngine& e = sp_engine();
    if (e.curblock == -1)
        return;
    if (--e.curblock_cnt == 0) {
        m_emm_ewrite(e.curblock);
        e.curblock = -1;
        e.curblock_ptr = nullptr;
        e.curblock_size = 0;
    }
}

// Drops whatever is still selected, however deeply nested: with the counter set to 1, a single
// release brings it to 0. The block goes first, then the dictionary it belongs to.
void fix_system()
{
    SpEngine& e = sp_engine();
    if (e.curblock_cnt > 0) {
        e.curblock_cnt = 1;
        unsel_curblock();
    }
    if (e.curdic_cnt > 0) {
        e.curdic_cnt = 1;
        unsel_dic(e.cur.handle);
    }
}

// Each of the 256 characters must map to kNoChar or to a code from 1 to n - 1. With n = 30, code
// 29 passes and 30 is refused. Code 0 is kept free because it ends a coded word.
bool tables_valid(uint16_t n, const uint8_t* codetable)
{
    if (n < 1 || n > 127)
        return false;
    for (int c = 0; c < 256; ++c)
        if (codetable[c] != kNoChar && (codetable[c] == 0 || codetable[c] >= n))
            return false;
    return true;
}

DicSel::DicSel(int32_t handle, bool pattern) : r(sel_dic(handle))
{
    if (r < 0)
        return;
    // Set before the layout is checked, so the destructor releases the dictionary even when the
    // check below fails.
    h = handle;
    d = sp_engine().cur.dic;
    // Both pointers view the same memory. Which layout is the right one is decided by the kind
    // tested below, after the size has been found large enough for that layout with n characters.
    t = reinterpret_cast<pattern_table*>(d);
    n = d->header.valid_char;
    tab = pattern ? pt_blocks(t) : dict_table(d);
    const uint32_t need = pattern ? pt_objsize(uint32_t(n)) : dict_objsize(uint32_t(n));
    if (sp_engine().cur_size < need || (pattern ? t->kind != kPatternKind : d->kind != kDictKind))
        r = sp_engine().sp_err = SP_EMM;
}

DicSel::~DicSel()
{
    if (h)
        unsel_dic(h);
}

// Afterwards r holds either the word's length or a negative code, from the selection or from the
// coding, so callers need to test r alone.
DicWord::DicWord(int32_t handle, const char* word, bool pattern) : DicSel(handle, pattern)
{
    if (r >= 0)
        r = len = code_word(&d->header, word, codes);
}

// A block held from before is released first, so one object can be used for several blocks in turn
// without upsetting the counter.
int32_t SelectedBlock::select(int32_t handle)
{
    release();
    if (!_sel_curblock(handle)) {
        const int32_t e = sp_engine().sp_err;
        return e < 0 ? e : SP_EMM;
    }
    selected_ = true;
    return 0;
}

void SelectedBlock::release()
{
    if (selected_)
        unsel_curblock();
    selected_ = false;
}

// ---- wrappers ----

int32_t _fread(int handle, uint32_t count, void* buff)
{
    const int32_t r = fim_fread(handle, count, buff);
    // Success is reported as the requested count, not as the value fim_fread returned.
    return r < 0 ? sp_engine().sp_err = int16_t(r) : int32_t(count);
}

int32_t _fwrite(int handle, uint32_t count, const void* buff)
{
    const int32_t r = fim_fwrite(handle, count, buff);
    return r < 0 ? sp_engine().sp_err = int16_t(r) : int32_t(count);
}

int32_t _fseek(int32_t pos, int handle, int16_t mode)
{
    const int32_t r = fim_fseek(handle, pos, mode);
    return r < 0 ? sp_engine().sp_err = r : r;
}

int32_t _fclose(int handle)
{
    fim_fclose(handle);
    return 0;
}

// Clears the last error first. The block comes back open for writing, and the callers here close
// it with m_emm_ewrite once it is filled.
int32_t m_emm_alloc(uint32_t size, int32_t* h_adr, void** seg_adr)
{
    SpEngine& e = sp_engine();
    e.sp_err = 0;
    void* p = nullptr;
    const int32_t r = emm_alloc(size, kGroup, h_adr, &p);
    if (seg_adr)
        *seg_adr = p;
    return r < 0 ? e.sp_err = memory_code(r) : 0;
}

int32_t m_emm_ins(int32_t handle, uint32_t off, uint32_t size, void** adr)
{
    SpEngine& e = sp_engine();
    void* p = nullptr;
    const int32_t r = emm_ins(handle, off, size, &p);
    if (r < 0)
        return e.sp_err = memory_code(r);
    if (adr)
        *adr = p;
    // Inserting can change the address of the block. When it is the selected one, the engine's
    // pointer and size follow, so SelectedBlock::p() is right afterwards, while a pointer fetched
    // earlier must not be used any more.
    if (e.curblock != -1 && same_block(e.curblock, handle)) {
        e.curblock_ptr = static_cast<uint8_t*>(p);
        e.curblock_size += size;
    }
    return 0;
}

int32_t m_emm_del(int32_t handle, uint32_t off, uint32_t size)
{
    SpEngine& e = sp_engine();
    if (emm_del(handle, off, size) < 0)
        return e.sp_err = SP_EMM;
    if (e.curblock != -1 && same_block(e.curblock, handle))
        e.curblock_size -= size;
    return 0;
}

int32_t m_emm_rel(int32_t handle) { return emm_rel(handle) < 0 ? sp_engine().sp_err = SP_EMM : 0; }

int32_t m_emm_write(int32_t handle, void** adr, uint32_t* size)
{
    return emm_write(handle, adr, size) < 0 ? sp_engine().sp_err = SP_EMM : 0;
}

int32_t m_emm_ewrite(int32_t handle) { return emm_ewrite(handle) < 0 ? sp_engine().sp_err = SP_EMM : 0; }

int32_t m_emm_gtsize(int32_t handle)
{
    uint32_t size = 0;
    return emm_size(handle, &size) < 0 ? sp_engine().sp_err = SP_EMM : int32_t(size);
}

// ---- coding and searching ----

int32_t code_l_word(const dic_header* ph, const char* word, int32_t len, uint8_t* codes)
{
    // Checked before anything is written: codes needs room for kMaxWord codes and the closing 0.
    if (len > kMaxWord)
        return SP_TOOLONG;
    if (len <= 0)
        return SP_EMPTY;
    for (int32_t i = 0; i < len; ++i) {
        // A code must lie from 1 to valid_char - 1. A larger one would lead pair_index outside the
        // table, and 0 would end the coded word early.
        const uint8_t k = sph_charcode(ph->codetable, uint8_t(word[i]));
        if (k == kNoChar || k == 0 || k >= ph->valid_char)
            return SP_BADCHAR;
        codes[i] = k;
    }
    codes[len] = 0;
    return len;
}

int32_t code_word(const dic_header* ph, const char* word, uint8_t* codes)
{
    const size_t len = std::strlen(word);
    // A longer string is passed on as kMaxWord + 1, which is enough to be refused as too long and
    // cannot overflow the 32-bit length.
    return code_l_word(ph, word, len > size_t(kMaxWord) ? kMaxWord + 1 : int32_t(len), codes);
}

WordPlace s_getw(const uint8_t* b, const uint8_t* codes, int len, std::vector<int>* prefixes)
{
    return s_getw_from(b, 1, 0, codes, len, prefixes);
}

// Searches forward from the entry at p, where m is the number of codes behind the pair that the
// word shares with the entry before p; both must fit together, and the word needs at least three
// codes. It ends at the word or at the first larger entry, which is where the word would be
// inserted. For the rest {5,7,9} and entries {0,5,0x87} {2,0x8C}, the first is a prefix and sets m
// to 2; the second has 12 against 9, so the search stops there with t = 0.
WordPlace s_getw_from(const uint8_t* b, uint32_t p, int m, const uint8_t* codes, int len, std::vector<int>* prefixes)
{
    const uint8_t* w = codes + 2;
    const int rest = len - 2;
    WordPlace pl;
    // Gives the place: the entry's offset, the codes shared with the entry before it, and in t how
    // many of the entry's own stored codes match the word.
    auto stop = [&](bool found, int t) {
        pl.found = found;
        pl.at = p;
        pl.m = m;
        pl.t = t;
        return pl;
    };
    for (;;) {
        const int c = b[p];
        // With a count below m, the entry leaves the one before it earlier than the word does, and
        // upwards because the entries are sorted. So it and all behind it are larger than the
        // word.
        if (is_terminator(b, p) || c < m)
            return stop(false, 0);
        if (c > m) {
            // Shares more with the entry before than the word does: smaller than the word.
            p = m_skip_word(b, p);
            continue;
        }
        int j = c;
        for (uint32_t q = p + 1;; ++q) {
            // The word ended inside the entry, so the entry is longer, begins with the word and
            // sorts behind it.
            if (j >= rest)
                return stop(false, j - c);
            const int code = b[q] & 0x7F;
            if (code > w[j])
                return stop(false, j - c);
            // The entry is smaller. The word shares j codes with it, and that is the value the
            // next entry's count is compared with.
            if (code < w[j]) {
                m = j;
                break;
            }
            ++j;
            if (b[q] & 0x80) {
                if (j == rest)
                    return stop(true, j - c);
                // The entry ended before the word did, so it is a true prefix; the 2 adds the
                // pair, which is not stored in the entry.
                if (prefixes && 2 + j >= kMinPart)
                    prefixes->push_back(2 + j);
                m = j;
                break;
            }
        }
        p = m_skip_word(b, p);
    }
}

int32_t sgetw(dict_* d, const uint8_t* codes, int len, SelectedBlock* sb, WordPlace* place,
              std::vector<int>* prefixes)
{
    const int32_t* tab = dict_table(d);
    // A one-letter word has no second code and is kept with the pair whose second code is 1. Bit 2
    // of the flag byte marks it there, bit 1 the two-letter word.
    const int32_t idx = pair_index(d->header.valid_char, codes[0], len == 1 ? 1 : codes[1]);
    *place = WordPlace{};
    place->idx = idx;
    if (tab[idx] == -1)
        return len >= 3 ? kNoBlock : 0;
    // The block stays selected in the caller's sb, so that the offset in place can still be used
    // after the return.
    const int32_t r = sb->select(tab[idx]);
    if (r < 0)
        return r;
    const uint8_t* b = sb->p();
    if (len <= 2)
        return (b[0] & (len == 1 ? 2 : 1)) ? 1 : 0;
    *place = find_in_block(d, idx, b, sb->size(), codes, len, prefixes);
    // The assignment before this replaced the whole place, so the index is put in again.
    place->idx = idx;
    return place->found ? 1 : 0;
}

// ---- adding and deleting ----

int32_t _addw(dict_* d, const uint8_t* codes, int len)
{
    int32_t* tab = dict_table(d);
    const int n = d->header.valid_char;
    const int32_t idx = pair_index(n, codes[0], len == 1 ? 1 : codes[1]);
    // Remembered so that a block made just for this word is removed again if the insertion fails,
    // instead of staying behind empty.
    const bool fresh = tab[idx] == -1;
    if (fresh && insert_block(d, idx) < 0)
        return sp_engine().sp_err;
    SelectedBlock sb;
    if (sb.select(tab[idx]) < 0)
        return sp_engine().sp_err;
    word_list_changed(d);
    if (len <= 2) {
        sb.p()[0] |= len == 1 ? 2 : 1;
        return 0;
    }
    const WordPlace pl = find_in_block(d, idx, sb.p(), sb.size(), codes, len, nullptr);
    if (pl.found)
        return 0;
    // The new entry: its count shares with the entry before; the entry behind it then shares
    // the codes it matched with the word, which leave its stored codes.
    uint8_t region[kMaxWord + 3];
    int k = 0;
    // An example: the block holds {0,5,7,0x89} and the rest {5,7,4} is added. The search gives m =
    // 0 and t = 2, so region becomes {0,5,7,0x84,2}. Its last byte is the new count of the old
    // entry, of which just 0x89 remains.
    region[k++] = uint8_t(pl.m);
    for (int j = 2 + pl.m; j < len; ++j)
        region[k++] = codes[j];
    region[k - 1] |= 0x80;
    int old = 0;
    if (pl.t > 0) {
        region[k++] = uint8_t(pl.m + pl.t);
        old = 1 + pl.t;
    }
    void* p = nullptr;
    // Only the difference is inserted; the old count byte and the t matched codes are overwritten.
    // In the example k = 5 and old = 3, so two bytes are added and the result is
    // {0,5,7,0x84,2,0x89}.
    if (m_emm_ins(tab[idx], pl.at, uint32_t(k - old), &p) < 0) {
        if (fresh) {
            sb.release();
            free_block(d, idx);
        }
        return sp_engine().sp_err;
    }
    std::memcpy(static_cast<uint8_t*>(p) + pl.at, region, size_t(k));
    index_added(d, idx, sb.p(), sb.size(), pl.at, uint32_t(old ? k - 1 : k), k - old, codes, len);
    return 0;
}

int32_t _sp_mke_dic(uint16_t valid_char)
{
    if (valid_char < 1 || valid_char > 127)
        return sp_engine().sp_err = SP_INCONSISTENT;
    int32_t h = 0;
    void* p = nullptr;
    if (m_emm_alloc(dict_objsize(valid_char), &h, &p) < 0)
        return sp_engine().sp_err;
    auto* d = static_cast<dict_*>(p);
    std::memset(d, 0, sizeof *d);
    d->header.valid_char = valid_char;
    d->header.vnr = kVersion;
    d->kind = kDictKind;
    d->stamp = new_stamp();
    std::memset(d->header.chartable, kNoChar, sizeof d->header.chartable);
    std::memset(d->header.codetable, kNoChar, sizeof d->header.codetable);
    d->curmark = {0, -1};
    d->curidx = 0;
    // Filling with 0xFF bytes makes every 32-bit cell -1, which means no block.
    std::memset(dict_table(d), 0xFF, size_t(valid_char) * valid_char * 4);
    m_emm_ewrite(h);
    return h;
}

int32_t sp_mke_dic(uint16_t valid_char, const uint8_t* chartable, const uint8_t* codetable, int16_t bt)
{
    if (!tables_valid(valid_char, codetable))
        return sp_engine().sp_err = SP_INCONSISTENT;
    const int32_t h = _sp_mke_dic(valid_char);
    if (h < 0)
        return h;
    DicSel s(h);
    if (s.r < 0)
        return s.r;
    std::memcpy(s.d->header.chartable, chartable, 128);
    std::memcpy(s.d->header.codetable, codetable, 256);
    // No character has code 0, so entry 0 of the character table serves as the switch for compound
    // analysis. With bt other than 0 the value from the given table stays.
    if (bt == 0)
        s.d->header.chartable[0] = kBacktrackOff;
    return h;
}

int32_t sp_empty_dic(int32_t dic)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    const int32_t cells = int32_t(s.n) * s.n;
    for (int32_t i = 0; i < cells; ++i)
        if (s.tab[i] != -1)
            free_block(s.d, i);
    index_forget(s.d);
    // With the current word cleared, get_next answers SP_NOCURRENT and no longer walks from a
    // place in a block that was freed.
    s.d->curword[0] = 0;
    word_list_changed(s.d);
    return 0;
}

// The word blocks go first, since their handles are stored in the dictionary block. sp_empty_dic
// has ended its own selection by the time that block is released.
int32_t sp_del_dic(int32_t dic)
{
    const int32_t r = sp_empty_dic(dic);
    if (r < 0)
        return r;
    return m_emm_rel(dic);
}

int32_t sp_firstchar(int32_t dic)
{
    DicSel s(dic);
    return s.r < 0 ? s.r : itoc(s.d->header.chartable[1]);
}

int32_t sp_set_backt(int32_t dic, int16_t b)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    s.d->header.chartable[0] = b ? 255 : kBacktrackOff;
    return 0;
}

int32_t use_backt(int32_t dic)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    return s.d->header.chartable[0] != kBacktrackOff ? 1 : 0;
}

int32_t _add_word(int32_t dic, const char* word)
{
    DicWord w(dic, word);
    return w.r < 0 ? w.r : _addw(w.d, w.codes, w.len);
}

// With compound analysis off, the word is added as it stands. With it on, it is split at sepchar
// and the pieces are added one by one: "ab--cd" with '-' adds "ab" and "cd", the empty piece being
// skipped. If a piece fails, those before it stay in the dictionary.
int32_t add_word(int32_t dic, const char* word, char sepchar)
{
    const int32_t bt = use_backt(dic);
    if (bt < 0)
        return bt;
    if (!bt)
        return _add_word(dic, word);
    if (!*word)
        return SP_EMPTY;
    for (const char* part = word; *part;) {
        const char* end = std::strchr(part, sepchar);
        const size_t len = end ? size_t(end - part) : std::strlen(part);
        if (len > 0) {
            if (len > size_t(kMaxWord))
                return SP_TOOLONG;
            char piece[kMaxWord + 1];
            std::memcpy(piece, part, len);
            piece[len] = 0;
            const int32_t r = _add_word(dic, piece);
            if (r < 0)
                return r;
        }
        part += len + (end ? 1 : 0);
    }
    return 0;
}

int32_t delete_word(int32_t dic, const char* word)
{
    DicWord s(dic, word);
    if (s.r < 0)
        return s.r;
    const uint8_t* codes = s.codes;
    const int32_t len = s.len;
    const int32_t idx = pair_index(s.n, codes[0], len == 1 ? 1 : codes[1]);
    if (s.tab[idx] == -1)
        return SP_NOTFOUND;
    SelectedBlock sb;
    if (sb.select(s.tab[idx]) < 0)
        return sp_engine().sp_err;
    uint8_t* b = sb.p();
    if (len <= 2) {
        const uint8_t bit = len == 1 ? 2 : 1;
        if (!(b[0] & bit))
            return SP_NOTFOUND;
        word_list_changed(s.d);
        // The block is freed when nothing else is left in it. With flags 3, removing the
        // two-letter word leaves bit 2, so the block stays.
        if (no_entries(b) && !(b[0] & ~bit & 3)) {
            sb.release();
            free_block(s.d, idx);
        } else {
            b[0] &= uint8_t(~bit);
        }
        return 0;
    }
    const WordPlace pl = find_in_block(s.d, idx, b, sb.size(), codes, len, nullptr);
    if (!pl.found)
        return SP_NOTFOUND;
    word_list_changed(s.d);
    const uint32_t end = m_skip_word(b, pl.at);
    // The entry is the only one and no flag is set, so the whole block goes instead of being left
    // empty.
    if (pl.at == 1 && !(b[0] & 3) && is_terminator(b, end)) {
        sb.release();
        index_word_gone(s.d, codes, len);
        free_block(s.d, idx);
        return 0;
    }
    // The entry behind keeps the codes it shared with this one beyond this one's count.
    const int ce = b[pl.at];
    const int cn = is_terminator(b, end) ? 0 : b[end];
    // When the entry behind shares no more than this one's own count, those codes also stand in
    // the entry before, so this entry can be cut out whole.
    uint32_t from = pl.at, to = end;
    if (cn > ce) {
        const int keep = cn - ce;
        // The kept codes now become the start of the entry behind, so the end mark must go if the
        // last kept code carried it. From {0,5,0x87,2,0x89}, deleting the first entry keeps 2
        // codes, turns 0x87 into 7 and cuts out the count byte, leaving {0,5,7,0x89}.
        b[pl.at + uint32_t(keep)] &= 0x7F;
        from = pl.at + 1 + uint32_t(keep);
        to = end + 1;
    }
    const int32_t r = m_emm_del(s.tab[idx], from, to - from);
    if (r < 0)
        index_dropped(s.d, idx);
    else
        index_removed(s.d, idx, sb.p(), sb.size(), pl.at, end, -int32_t(to - from), codes, len);
    return r;
}

// Returns 0 for a word that is in the dictionary or divides in exactly one way, SP_AMBIGUOUS for
// several ways, and SP_NOTFOUND or an error code otherwise. The length is given, so word needs no
// closing 0.
int32_t check_word(int32_t dic, const char* word, int32_t wordlen, int16_t* subw_list, int16_t sub_words)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    uint8_t codes[kMaxWord + 1];
    const int32_t len = code_l_word(&s.d->header, word, wordlen, codes);
    if (len < 0)
        return len;
    // A count of 0 is left for a whole word and for one that is not found, so the list can be read
    // in those cases too.
    if (subw_list)
        subw_list[0] = 0;
    const Lookup top = look(s.d, codes, len);
    if (top.r < 0)
        return top.r;
    if (top.whole)
        return 0;
    // 0 asks for the analysis in any case, 2 only if the dictionary has it switched on; other
    // values accept whole words only.
    const bool analyse = sub_words == 0 || (sub_words == 2 && s.d->header.chartable[0] != kBacktrackOff);
    if (top.prefixes.empty() || !analyse)
        return SP_NOTFOUND;
    Compound compound(s.d, codes, len);
    const Compound::Ways& w = compound.ways(0, &top);
    if (w.r < 0)
        return w.r;
    if (!w.count)
        return SP_NOTFOUND;
    if (subw_list) {
        // The list gets the number of lengths and then the lengths, without the last part. It is
        // filled for an ambiguous word too, with the first division found.
        subw_list[0] = int16_t(w.parts.size());
        for (size_t i = 0; i < w.parts.size(); ++i)
            subw_list[i + 1] = w.parts[i];
    }
    return w.count == 1 ? 0 : SP_AMBIGUOUS;
}

// ---- walking ----

namespace {

constexpr int16_t kOneLetter = 1;
constexpr int16_t kTwoLetter = 2;
constexpr int16_t kEntry = 3;

// Makes codes the last delivered word, found in block idx as the one-letter word, the two-letter
// word or the entry at `at`; the walk goes on behind it. The word goes to out.
void deliver(dict_* d, int32_t idx, int16_t kind, uint32_t at, uint32_t next, const uint8_t* codes, int len, char* out)
{
    d->curidx = idx;
    d->curmark = {int32_t(kind == kEntry ? next : 1), dict_table(d)[idx]};
    // Tells walk_next what is still to come in the block: 2 means the one-letter word, the
    // two-letter word and the entries, 1 leaves out the one-letter word, and 0 leaves the entries
    // alone.
    d->next_twochar = kind == kOneLetter ? 1 : 0;
    d->curkind = kind;
    d->curat = int32_t(at);
    d->isend = 0;
    d->reseek = 0;
    d->curlen = uint8_t(len);
    std::memcpy(d->curcodes, codes, size_t(len));
    d->curcodes[len] = 0;
    for (int i = 0; i < len; ++i)
        d->curword[i] = char(itoc(d->header.chartable[codes[i]]));
    d->curword[len] = 0;
    if (out)
        std::memcpy(out, d->curword, size_t(len) + 1);
}

// The next word from the walk position; curcodes is the base for decoding an entry there.
int32_t walk_next(dict_* d, char* out)
{
    const int n = d->header.valid_char;
    const int32_t* tab = dict_table(d);
    for (; d->curidx < n * n; ++d->curidx, d->next_twochar = 2) {
        const int32_t h = tab[d->curidx];
        if (h == -1)
            continue;
        SelectedBlock sb;
        if (sb.select(h) < 0)
            return sp_engine().sp_err;
        const uint8_t* b = sb.p();
        // Turns the table index back into the pair: with n = 30, index 64 gives 64 / 30 + 1 = 3
        // and 64 % 30 + 1 = 5.
        const uint8_t a = uint8_t(d->curidx / n + 1), bb = uint8_t(d->curidx % n + 1);
        if (d->next_twochar == 2 && bb == 1 && (b[0] & 2)) {
            deliver(d, d->curidx, kOneLetter, 0, 0, &a, 1, out);
            return 0;
        }
        if (d->next_twochar >= 1) {
            // The block is entered from its start or right behind its one-letter word, so the
            // entries begin at offset 1.
            d->curmark.ptr = 1;
            if (b[0] & 1) {
                const uint8_t two[2] = {a, bb};
                deliver(d, d->curidx, kTwoLetter, 0, 0, two, 2, out);
                return 0;
            }
        }
        const uint32_t p = uint32_t(d->curmark.ptr);
        if (!is_terminator(b, p)) {
            uint8_t codes[kMaxWord + 1];
            const int len = decode_entry(b, p, d->curcodes, d->curlen, a, bb, codes);
            if (len < 0)
                return sp_engine().sp_err = len;
            deliver(d, d->curidx, kEntry, p, m_skip_word(b, p), codes, len, out);
            return 0;
        }
    }
    d->isend = 1;
    return SP_END;
}

// Puts the walk position right behind the coded word, whether it is in the dictionary or not.
int32_t seek(dict_* d, const uint8_t* codes, int len)
{
    // The sought codes become the base for decoding, even if the word is not in the dictionary.
    // This works because the entry it stops at shares no more codes with its predecessor than the
    // word does.
    const int n = d->header.valid_char;
    const int32_t* tab = dict_table(d);
    d->isend = 0;
    d->reseek = 0;
    d->curlen = uint8_t(len);
    std::memcpy(d->curcodes, codes, size_t(len) + 1);
    d->curidx = pair_index(n, codes[0], len == 1 ? 1 : codes[1]);
    d->curmark = {1, tab[d->curidx]};
    d->next_twochar = len == 1 ? 1 : 0;
    if (len <= 2)
        return 0;
    SelectedBlock sb;
    WordPlace pl;
    const int32_t r = sgetw(d, codes, len, &sb, &pl);
    if (r == kNoBlock) {
        // Without a block nothing follows in this pair, so the walk goes on with the next pair
        // from its beginning.
        ++d->curidx;
        d->next_twochar = 2;
        return 0;
    }
    if (r < 0)
        return r;
    d->curmark.ptr = int32_t(pl.found ? m_skip_word(sb.p(), pl.at) : pl.at);
    return 0;
}

// The last word of block idx before a limit: kAll the whole block, kBeforeEntry the entries
// before offset at and what precedes them, kBeforeTwo the one-letter word only, kBeforeOne none.
enum Limit { kBeforeOne, kBeforeTwo, kBeforeEntry, kAll };

struct Found {
    int len = 0;  // 0: none
    int16_t kind = 0;
    uint32_t at = 0;
    uint32_t next = 0;
    uint8_t codes[kMaxWord + 1] = {};
};

int32_t last_in_block(dict_* d, int32_t idx, Limit limit, uint32_t at, Found* f)
{
    const int n = d->header.valid_char;
    const int32_t h = dict_table(d)[idx];
    if (h == -1 || limit == kBeforeOne)
        return 0;
    SelectedBlock sb;
    if (sb.select(h) < 0)
        return sp_engine().sp_err;
    const uint8_t* b = sb.p();
    const uint8_t a = uint8_t(idx / n + 1), bb = uint8_t(idx % n + 1);
    f->codes[0] = a;
    f->codes[1] = bb;
    // Entries can be decoded only forwards, as each builds on the one before, so finding the last
    // one means decoding from the start of the block up to the limit.
    if (limit >= kBeforeEntry) {
        int len = 0;
        for (uint32_t p = 1; !is_terminator(b, p) && (limit == kAll || p < at); p = m_skip_word(b, p)) {
            len = decode_entry(b, p, f->codes, len ? len : 2, a, bb, f->codes);
            if (len < 0)
                return sp_engine().sp_err = len;
            f->at = p;
        }
        if (len > 0) {
            f->len = len;
            f->kind = kEntry;
            f->next = m_skip_word(b, f->at);
            return 0;
        }
        if (b[0] & 1) {
            f->len = 2;
            f->kind = kTwoLetter;
            return 0;
        }
    }
    if (bb == 1 && (b[0] & 2)) {
        f->len = 1;
        f->kind = kOneLetter;
    }
    return 0;
}

// Whether word is the one last delivered, where the walk can step on without a lookup (also
// when the word's characters would code differently).
bool at_current(const dict_* d, const char* word)
{
    return !d->reseek && d->curword[0] && std::strcmp(word, d->curword) == 0;
}

}  // namespace

int32_t next_word(int32_t dic, const char* word, char* nword)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    if (at_current(s.d, word))
        return s.d->isend ? SP_END : walk_next(s.d, nword);
    uint8_t codes[kMaxWord + 1];
    const int32_t len = code_word(&s.d->header, word, codes);
    if (len < 0)
        return len;
    const int32_t r = seek(s.d, codes, len);
    return r < 0 ? r : walk_next(s.d, nword);
}

int32_t get_next(int32_t dic, char* nword)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    if (!s.d->curword[0])
        return SP_NOCURRENT;
    if (s.d->isend)
        return SP_END;
    if (s.d->reseek) {
        uint8_t codes[kMaxWord + 1];
        // Copied first because seek writes to curcodes itself, and memcpy must not be given
        // overlapping memory.
        std::memcpy(codes, s.d->curcodes, sizeof codes);
        const int32_t r = seek(s.d, codes, s.d->curlen);
        if (r < 0)
            return r;
    }
    return walk_next(s.d, nword);
}

int32_t prev_word(int32_t dic, const char* word, char* pword)
{
    DicSel s(dic);
    if (s.r < 0)
        return s.r;
    int32_t idx = 0;
    Limit limit = kAll;
    uint32_t at = 0;
    if (at_current(s.d, word)) {
        idx = s.d->curidx;
        limit = s.d->curkind == kOneLetter ? kBeforeOne : s.d->curkind == kTwoLetter ? kBeforeTwo : kBeforeEntry;
        at = uint32_t(s.d->curat);
    } else {
        uint8_t codes[kMaxWord + 1];
        const int32_t len = code_word(&s.d->header, word, codes);
        if (len < 0)
            return len;
        idx = pair_index(s.n, codes[0], len == 1 ? 1 : codes[1]);
        limit = len == 1 ? kBeforeOne : len == 2 ? kBeforeTwo : kBeforeEntry;
        if (len >= 3) {
            SelectedBlock sb;
            WordPlace pl;
            const int32_t r = sgetw(s.d, codes, len, &sb, &pl);
            if (r < 0 && r != kNoBlock)
                return r;
            // For an absent word this is the first larger entry, so the entries before it are
            // exactly the smaller ones.
            at = pl.at;
        }
    }
    // The limit applies to the first block alone; blocks of lower pairs are searched whole.
    for (; idx >= 0; --idx, limit = kAll) {
        Found f;
        const int32_t r = last_in_block(s.d, idx, limit, at, &f);
        if (r < 0)
            return r;
        if (f.len > 0) {
            // The word found becomes the current one, so get_next continues forwards from it.
            deliver(s.d, idx, f.kind, f.at, f.next, f.codes, f.len, pword);
            return 0;
        }
    }
    return SP_END;
}
