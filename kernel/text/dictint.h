#pragma once
// Inside the spelling and hyphenation engine: dictionaries and pattern tables as memory blocks,
// the engine's codes and operations. Only the engine, its service and their tests use this; the
// kernel's public face is vxk/spelling.h.
//
// A dictionary keeps its words in one block per pair of leading character codes, front-compressed
// and in code order; a pattern table keeps one block per leading code and a hash table that leads
// from the first two codes of a pattern to its place in the block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vxk/spelling.h"

// Engine codes.
constexpr int32_t SP_USERREQ = -177;     // the user decides the hyphenation
constexpr int32_t SP_SELECTED = -178;    // another dictionary is selected
constexpr int32_t SP_INCONSISTENT = -181;
constexpr int32_t SP_HASHOVF = -182;     // a pattern block too large for its hash table
constexpr int32_t SP_OTHERPOS = -183;    // the word has other hyphenation positions
constexpr int32_t SP_VERSION = -184;
constexpr int32_t SP_EMM = -187;
constexpr int32_t SP_HYPHPOS = -188;     // a position below 2
constexpr int32_t SP_END = -190;
constexpr int32_t SP_BADCHAR = -191;
constexpr int32_t SP_NOCURRENT = -192;
constexpr int32_t SP_AMBIGUOUS = -193;
constexpr int32_t SP_NOTFOUND = -194;
constexpr int32_t SP_TOOLONG = -195;
constexpr int32_t SP_EMPTY = -196;
constexpr int32_t SP_BADHANDLE = -197;
constexpr int32_t SP_DAMAGED = -199;
constexpr int32_t SP_NOMEM = -200;

constexpr int kMaxWord = 63;       // characters of a word
constexpr int kMinPart = 6;        // characters of a compound's parts before the last
constexpr int kMaxPositions = 63;  // hyphenation positions of one word
constexpr uint16_t kVersion = 300;
constexpr uint8_t kBacktrackOff = 254;
constexpr uint8_t kNoChar = 0xFF;  // chartable: a code without character; codetable: no code

// The file header of both kinds, and the first part of both objects in memory (machine order
// there, big-endian and Atari characters in files).
struct dic_header {
    uint16_t valid_char;  // n: codes run 1..n-1
    uint16_t vnr;         // 300
    uint32_t dic_size;    // bytes of all blocks, written for the file
    uint8_t chartable[128];  // code -> character; byte 0 the back-tracking flag
    uint8_t codetable[256];  // character -> code
};
static_assert(sizeof(dic_header) == 392);
static_assert(offsetof(dic_header, chartable) == 8 && offsetof(dic_header, codetable) == 136);

struct _relptr {
    int32_t ptr;     // offset in the block
    int32_t handle;  // the block, -1 none
};

// A dictionary: this record, then n * n block handles (-1 for a pair without block), the pair
// (a, b) at (a - 1) * n + (b - 1). Memory only.
struct dict_ {
    dic_header header;
    uint32_t kind;           // kDictKind
    _relptr curmark;         // where the walk goes on: an entry's offset in its block
    int32_t curidx;          // the pair of curmark's block
    int16_t next_twochar;    // before curmark: 2 the one-letter word is next, 1 the two-letter word
    int16_t isend;           // the walk has passed the last word
    int16_t reseek;          // the word list changed: the next step finds its place from curcodes
    int16_t curkind;         // the last delivered word: 1 one-letter, 2 two-letter, 3 the entry at curat
    int32_t curat;
    uint8_t curlen;          // codes of the last delivered word
    uint8_t curcodes[kMaxWord + 1];
    char curword[80];        // the last delivered word, empty when none
    uint32_t stamp;          // names the in-memory index of its blocks; never reused
};

// A pattern table: this record, then n block handles by first code (index 0 belongs to no
// pattern). Memory only.
struct pattern_table {
    dic_header header;
    uint32_t kind;       // kPatternKind
    int32_t hash_table;  // n * n offsets (0xFFFF none) by (first code) * n + second code; -1 none
    uint32_t stamp;      // names the in-memory trie of its patterns; never reused
    uint8_t hyphenmin[2];  // the patterns' own least characters before and after a hyphen; 0 unknown
    uint8_t resvd[2];
};

// What an object is, so that a handle of one kind given for the other is refused.
constexpr uint32_t kDictKind = 0x56574221;     // "VWB!"
constexpr uint32_t kPatternKind = 0x56485021;  // "VHP!"

inline int32_t* dict_table(dict_* d) { return reinterpret_cast<int32_t*>(d + 1); }
inline int32_t* pt_blocks(pattern_table* t) { return reinterpret_cast<int32_t*>(t + 1); }
inline uint32_t dict_objsize(uint32_t n) { return uint32_t(sizeof(dict_) + n * n * 4); }
inline uint32_t pt_objsize(uint32_t n) { return uint32_t(sizeof(pattern_table) + n * 4); }

// ---- engine state and selection ----

struct _dic_ptr {
    dict_* dic;      // the locked object (a pattern table read through its header)
    int32_t handle;  // -1 none
};
struct SpEngine {
    _dic_ptr cur{nullptr, -1};
    int16_t curdic_cnt = 0;
    uint32_t cur_size = 0;
    int32_t curblock = -1;
    uint8_t* curblock_ptr = nullptr;
    uint32_t curblock_size = 0;
    int16_t curblock_cnt = 0;
    int sp_err = 0;
    int32_t g_dic = 0;  // the dictionary and pattern table of the hyphenation under way
    int32_t p_tab = 0;
};
SpEngine& sp_engine();

int32_t sel_dic(int32_t handle);
int32_t unsel_dic(int32_t handle);
// The block's address, locked for writing; null for handle -1 or a failure (sp_err then set).
uint8_t* _sel_curblock(int32_t handle);
void unsel_curblock();
void fix_system();

// ---- wrappers over the file layer and the memory manager, recording failures in sp_err ----

int32_t _fread(int handle, uint32_t count, void* buff);
int32_t _fwrite(int handle, uint32_t count, const void* buff);
int32_t _fseek(int32_t pos, int handle, int16_t mode);
int32_t _fclose(int handle);
int32_t m_emm_alloc(uint32_t size, int32_t* h_adr, void** seg_adr);
int32_t m_emm_ins(int32_t handle, uint32_t off, uint32_t size, void** adr);
int32_t m_emm_del(int32_t handle, uint32_t off, uint32_t size);
int32_t m_emm_rel(int32_t handle);
int32_t m_emm_write(int32_t handle, void** adr, uint32_t* size);
int32_t m_emm_ewrite(int32_t handle);
int32_t m_emm_gtsize(int32_t handle);

// ---- character sets (dictfile.cpp) ----

// The Atari ST <-> code page 1252 conversion: half 0 from the files, half 1 to them.
extern const uint8_t translate[2][128];
// Upper case of the Atari set.
extern const std::array<uint8_t, 256> upcase;
// The tables' index of a character: the character 0xFF is held at 0x80 (sph_charcode looks up).
inline uint8_t ctoi(uint8_t ch) { return ch == 0xFF ? 0x80 : ch; }
// The character a chartable entry stands for: the inverse of ctoi.
inline uint8_t itoc(uint8_t t) { return t == 0x80 ? 0xFF : t; }
void translate_table(dic_header* ph, int16_t to_ansi);

// ---- files (dictfile.cpp) ----

int32_t load_dict(int handle);
int32_t save_dict(int32_t dic, int handle);
int32_t load_pt(int handle);
int32_t save_pt(int32_t pt, int handle);
int32_t mke_hash_table(int32_t pt);
// The same on bytes in memory: the object's handle or a negative code; nothing is left behind on
// failure. The file readers read the whole file and come here.
int32_t dict_from_bytes(const uint8_t* data, size_t size);
int32_t pt_from_bytes(const uint8_t* data, size_t size);
// A pattern table on header h holding copies of blocks (by first code; empty for none) and of an
// n * n hash table (machine order), or building its hash table for none (keeping none when the
// blocks are too large for one). Nothing is left behind on failure.
int32_t pt_new(const dic_header& h, const std::vector<std::span<const uint8_t>>& blocks, const uint16_t* hash);
// The file image of a dictionary or pattern table (a pattern table without hash table gets one).
int32_t dict_to_bytes(int32_t dic, std::vector<uint8_t>* out);
int32_t pt_to_bytes(int32_t pt, std::vector<uint8_t>* out);
// The least characters the patterns were made to leave before and after a hyphen (a pattern file
// names them beside its patterns); 0 where they are not known. Files keep them in a trailer behind
// the hash table, which readers that do not know it leave alone.
int32_t pt_sethyphenmin(int32_t pt, uint8_t before, uint8_t after);
void pt_hyphenmin(int32_t pt, int16_t* pbefore, int16_t* pafter);
constexpr char kHyphenMinTag[4] = {'H', 'M', 'I', 'N'};

// ---- dictionaries (spell.cpp) ----

int32_t _sp_mke_dic(uint16_t valid_char);
int32_t sp_mke_dic(uint16_t valid_char, const uint8_t* chartable, const uint8_t* codetable, int16_t bt);
int32_t sp_empty_dic(int32_t dic);
int32_t sp_del_dic(int32_t dic);
int32_t sp_firstchar(int32_t dic);
int32_t sp_set_backt(int32_t dic, int16_t b);
int32_t use_backt(int32_t dic);
int32_t add_word(int32_t dic, const char* word, char sepchar);
int32_t _add_word(int32_t dic, const char* word);
int32_t delete_word(int32_t dic, const char* word);
int32_t check_word(int32_t dic, const char* word, int32_t wordlen, int16_t* subw_list, int16_t sub_words);
int32_t next_word(int32_t dic, const char* word, char* nword);
int32_t get_next(int32_t dic, char* nword);
int32_t prev_word(int32_t dic, const char* word, char* pword);

// Codes of the first len characters of word into codes (kMaxWord + 1 bytes, 0 after them): the
// count, or -196, -195, -191. code_word: the whole word.
int32_t code_l_word(const dic_header* ph, const char* word, int32_t len, uint8_t* codes);
int32_t code_word(const dic_header* ph, const char* word, uint8_t* codes);

inline int32_t pair_index(int n, uint8_t a, uint8_t b) { return (int32_t(a) - 1) * n + (int32_t(b) - 1); }
// Every code of a character table is 1..n-1 or none.
bool tables_valid(uint16_t n, const uint8_t* codetable);

// One selection of a dictionary (or, with pattern, a pattern table) for the length of an
// operation. A handle whose block is too small for the object it names is refused with -187.
struct DicSel {
    explicit DicSel(int32_t handle, bool pattern = false);
    ~DicSel();
    DicSel(const DicSel&) = delete;
    DicSel& operator=(const DicSel&) = delete;
    int32_t r = 0;
    int32_t h = 0;
    dict_* d = nullptr;          // the object as a dictionary
    pattern_table* t = nullptr;  // the same as a pattern table
    int n = 0;
    int32_t* tab = nullptr;      // its block handles: n * n of a dictionary, n of a pattern table
};
struct PtSel : DicSel {
    explicit PtSel(int32_t handle) : DicSel(handle, true) {}
};
// The same with a word coded in the object's alphabet: r is then its length or the first failure.
struct DicWord : DicSel {
    DicWord(int32_t handle, const char* word, bool pattern = false);
    uint8_t codes[kMaxWord + 1] = {};
    int32_t len = 0;
};
// One selection of a block of the selected object; its address follows the block when it grows.
class SelectedBlock {
public:
    SelectedBlock() = default;
    ~SelectedBlock() { release(); }
    SelectedBlock(const SelectedBlock&) = delete;
    SelectedBlock& operator=(const SelectedBlock&) = delete;
    int32_t select(int32_t handle);
    void release();
    uint8_t* p() const { return sp_engine().curblock_ptr; }
    uint32_t size() const { return sp_engine().curblock_size; }

private:
    bool selected_ = false;
};

// A word's entry in its block: found or not, where it is or would be.
struct WordPlace {
    int32_t idx = -1;  // table index of the block
    uint32_t at = 0;   // offset of the entry's count byte (or the terminator's)
    int m = 0;         // codes after the first two shared with the entry before
    int t = 0;         // codes of the entry at `at` matched after its count
    bool found = false;
};
constexpr int32_t kNoBlock = -19;
// The entry of a word of three or more codes in block b, searched from the block's start; the
// prefixes of the word with at least kMinPart characters that the search met go to prefixes
// (their lengths, ascending).
WordPlace s_getw(const uint8_t* b, const uint8_t* codes, int len, std::vector<int>* prefixes);
// The same search from the entry at p, the entry before it sharing m codes after the first two
// with the word (and being below it).
WordPlace s_getw_from(const uint8_t* b, uint32_t p, int m, const uint8_t* codes, int len, std::vector<int>* prefixes);
// Whether p is at a block's terminator (count 0, then 0xFF) rather than at an entry.
inline bool is_terminator(const uint8_t* b, uint32_t p) { return b[p] == 0 && b[p + 1] == 0xFF; }
// The offset after the entry at p.
inline uint32_t m_skip_word(const uint8_t* b, uint32_t p)
{
    uint32_t q = p + 1;
    while (b[q] < 0x80)
        ++q;
    while (b[q] >= 0x80)
        ++q;
    return q;
}
// The codes of the entry at p decoded onto base (the codes of a word sharing at least its count
// after the first two, a and bb): the new length, or -181 when the entry does not fit base.
int decode_entry(const uint8_t* b, uint32_t p, const uint8_t* base, int baselen, uint8_t a, uint8_t bb, uint8_t* out);
// Looks a coded word up in the selected dictionary, its block selected in sb: 1 found, 0 not,
// kNoBlock when the block of a word of three or more codes is missing, or an engine code.
int32_t sgetw(dict_* d, const uint8_t* codes, int len, SelectedBlock* sb, WordPlace* place,
              std::vector<int>* prefixes = nullptr);
// Adds a coded word to the selected dictionary (nothing when it is there).
int32_t _addw(dict_* d, const uint8_t* codes, int len);
// The walk position no longer fits the word list: the next step finds its place again.
inline void word_list_changed(dict_* d) { d->reseek = 1; }

// ---- in-memory indexes of a dictionary (wordindex.cpp) ----
// Never stored: made on first use and kept right by every change the engine makes to the word
// blocks. A block's index holds every few entries with their offsets and words, so that a search
// reads a few entries instead of the block; the word set tells whether a word is there at all. A
// block whose entries are out of strict order, or share less than they could with the entry
// before, is searched from its start as before.

// A value for a new object's stamp.
uint32_t new_stamp();
// s_getw on block idx of the selected dictionary (b, size bytes), through the block's index; the
// prefixes are those of a word not found.
WordPlace find_in_block(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, const uint8_t* codes, int len,
                        std::vector<int>* prefixes);
// The set of the dictionary's words of three or more codes, for telling whether a word is there
// without searching its block: made on first use; null while a block is out of order.
class WordSet;
const WordSet* word_set(dict_* d);
bool word_in(const WordSet& words, const uint8_t* codes, int len);
// The changes to block idx, now size bytes at b: the word codes (len of them) new at `at`, newlen
// bytes, the entry that was there behind it and the entries after that moved by delta bytes;
void index_added(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, uint32_t at, uint32_t newlen, int32_t delta,
                 const uint8_t* codes, int len);
// the word codes gone from `at`, the entry that was at `end` now at `at` and those after it moved
// by delta;
void index_removed(dict_* d, int32_t idx, const uint8_t* b, uint32_t size, uint32_t at, uint32_t end, int32_t delta,
                   const uint8_t* codes, int len);
// the word codes gone with its block, which is freed next;
void index_word_gone(dict_* d, const uint8_t* codes, int len);
// the entries after the one at `at` moved by delta (its hyphenation positions changed);
void index_moved(dict_* d, int32_t idx, uint32_t size, uint32_t at, int32_t delta);
// the block made or freed; every block of the dictionary freed.
void index_dropped(dict_* d, int32_t idx);
void index_forget(dict_* d);
// How many times a block was indexed from its start: a change that the index follows adds none.
uint32_t index_builds();

// ---- hyphenation (hyph.cpp) ----

int32_t get_hyph_list(int32_t dic, int32_t st, const char* word, int16_t* list, int16_t* got_word, int16_t* sw_list);
int32_t get_hyph_exlist(int32_t dic, const char* word, int16_t* list);
int32_t hp_get_alist(const char* word, int16_t* list);
int32_t hyph_add(int32_t dic, int32_t st, const char* hword);
int32_t add_hyph_list(int32_t dic, const char* word, const int16_t* list, int32_t count);
int32_t set_userreq(int32_t dic, const char* word);
int32_t hword_to_list(const char* hword, char* word, int16_t* list);
int32_t sp_del_pt(int32_t pt);

// A pattern's values (bytes 0x80 + v, ending at a byte below 0x80) given to the gaps from gap on,
// up to gap total: each gap keeps the highest value, *highest the highest gap given one above 0.
inline void raise_values(const uint8_t* v, int gap, int total, uint8_t* vals, int* highest)
{
    for (; *v >= 0x80 && gap <= total; ++v, ++gap) {
        const uint8_t value = *v & 0x7F;
        if (value > vals[gap])
            vals[gap] = value;
        if (value && gap > *highest)
            *highest = gap;
    }
}
// The patterns of a selected table as a trie (patterntrie.cpp), built on first use and dropped
// with the table, for tables whose blocks and hash table are as the engine writes them (else
// null: the blocks are walked).
struct PatternTrie;
const PatternTrie* pattern_trie(DicSel& s);
// raise_values for every pattern that matches the coded characters w[st..total) for st = 0..last:
// through the trie, or walking the blocks of the selected table from where its hash table leads.
void trie_values(const PatternTrie& trie, const uint8_t* w, int total, int last, uint8_t* vals, int* highest);
int32_t walk_blocks(DicSel& s, const uint8_t* w, int total, int last, uint8_t* vals, int* highest);
void trie_forget(pattern_table* t);

// A pattern: its characters (code page 1252, '!' at the word's ends) and one value per gap, the
// gap before each character and the one behind the last.
struct PatternSource {
    std::string chars;
    std::vector<uint8_t> values;
};
// A pattern as pattern files write it: "." at the word's ends, a digit the value of the gap it
// stands in ("a1b" is a, b with value 1 between them).
PatternSource pattern_of(std::string_view text);
// A header in memory form whose codes 1, 2, ... are the characters of chars in order, each
// standing for its upper-case form too; back-tracking off.
dic_header sp_alphabet(const char* chars);
// A pattern table on the alphabet of header h (its chartable and codetable in memory) holding
// the patterns, sorted and front-compressed; the hash table is built on saving. Patterns with
// characters outside the alphabet, shorter than two characters or given twice are refused (-191,
// -195, -181).
int32_t pt_build(const dic_header& h, std::vector<PatternSource> patterns);
