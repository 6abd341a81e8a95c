#pragma once
// The spelling and hyphenation service: spelling and hyphenation dictionaries (VWB files) and
// hyphenation pattern tables (VHP files) in memory, words looked up, added, deleted and walked,
// words hyphenated by the dictionary's own positions or by the patterns, and whole stretches of
// text hyphenated in place. The program's spelling dictionary, hyphenation dictionary and pattern
// table are MMPB.hsdic, hhdic and hhpat; the hyphenation functions take them for handles of 0.
//
// Words are zero-terminated, at most 63 characters of the texts' character set; word buffers
// hold 64. A position list is an array of 64 shorts: the count, then the positions (characters
// before each hyphen) in ascending order.

#include <cstdint>

// Status codes beside the kernel's general ones (-4 memory, -2 invalid file handle, -18 wrong
// file version, -22 a hyphen after fewer than two characters, -25 a damaged file).
constexpr int32_t SPH_EEMPTY = -200;      // empty word
constexpr int32_t SPH_ELONG = -201;       // word too long, or too short for a hyphenation entry
constexpr int32_t SPH_ENOTFOUND = -202;
constexpr int32_t SPH_EAMBIGUOUS = -203;  // a compound with more than one decomposition
constexpr int32_t SPH_ENOCURRENT = -204;
constexpr int32_t SPH_ECHAR = -205;       // a character outside the alphabet
constexpr int32_t SPH_EEND = -206;        // no further word
constexpr int32_t SPH_ETABLE = -207;
constexpr int32_t SPH_ENOTABLE = -208;    // no hyphenation dictionary or pattern table
constexpr int32_t SPH_EFAILED = -209;     // nothing loaded or created, or another failure
constexpr int32_t SPH_EUSER = -210;       // the user decides (or cancelled the decision)
constexpr int32_t SPH_EDEFINED = -211;    // the word has other hyphenation positions already
constexpr int32_t SPH_EHASH = -212;       // a pattern table too large for its hash table

constexpr int SPH_WORDLEN = 64;
constexpr int SPH_LISTLEN = 64;

// ---- dictionaries and pattern tables ----

// Loads a dictionary file; *phdic its handle, 0 when it failed. Opening failures are the file
// layer's codes.
int32_t sph_dload(const char* pfspec, int32_t* phdic);
// Saves the dictionary; the old file stays until the new one is complete.
int32_t sph_dsave(const char* pfspec, int32_t hdic);
int32_t sph_ddel(int32_t hdic);
// An empty dictionary with the pattern table's alphabet, or without one (hpat 0) the default
// alphabet: "!", "'", A..Z, a..z (upper and lower case apart) and the characters 128..165.
int32_t sph_dcreate(int32_t* phdic, int32_t hpat, int16_t btflag);
int32_t sph_pload(const char* pfspec, int32_t* phpat);
int32_t sph_psave(const char* pfspec, int32_t hpat);
int32_t sph_pdel(int32_t hpat);
// *pbtflag (when given) the compound back-tracking flag; getset 0 or 1 sets it. 0.
int32_t sph_dback(int32_t hdic, int16_t getset, int16_t* pbtflag);
// The character-to-code table (256 bytes, 0xFF not a word character, "!" never one) and the
// code-to-character table (128 bytes); either may be null.
int32_t sph_dctab(int32_t hdic, uint8_t* a_to_d, uint8_t* d_to_a);

// The code of character ch in a character-to-code table, 0xFF for none. The tables keep 0xFF as
// their mark of no character, so they hold the letter 0xFF (y diaeresis) at 0x80, where the code
// page has the euro sign, which is no letter.
inline uint8_t sph_charcode(const uint8_t* codetable, uint8_t ch)
{
    return ch == 0x80 ? 0xFF : codetable[ch == 0xFF ? 0x80 : ch];
}
// Whether byte ch of a text is a word character for that table (control codes never are): what
// spell check and hyphenation both take as a word's letters.
inline bool sph_wordchar(const uint8_t* codetable, uint8_t ch) { return ch >= 32 && sph_charcode(codetable, ch) != 0xFF; }

// ---- words ----

// With back-tracking on, "+" separates parts that are added one by one.
int32_t sph_wadd(int32_t hdic, const char* pword);
int32_t sph_wdel(int32_t hdic, const char* pword);
// 0 found: plist[0] 0 for the word itself, else the lengths of a compound's parts before the
// last; -203 for a compound found more than one way (plist its first decomposition).
int32_t sph_wfind(int32_t hdic, const char* pword, int16_t* plist);
// The dictionary's words in order: the first after the one-letter word of the first code, the
// one after or before pcurr (pcurr and the output may be the same buffer); -206 at either end.
int32_t sph_wfirst(int32_t hdic, char* pword);
int32_t sph_wnext(int32_t hdic, const char* pcurr, char* pnext);
int32_t sph_wprev(int32_t hdic, const char* pcurr, char* pprev);
// Enters a word with "-" at its hyphenation points and "+" at its compound boundaries; -202
// after alert 219 when the patterns hyphenate it the same way, -211 when it is there already.
int32_t sph_whadd(int32_t hdic, int32_t hpat, const char* pword);
// The user is always asked for this word's hyphenation (words of three or more characters).
int32_t sph_setureq(int32_t hdic, const char* pword);

// ---- hyphenation ----

// The hyphenation positions into plist; *pdflag 1 when the dictionary decided, 0 the patterns;
// pswlist the compound's parts as sph_wfind gives them. -210 when the user is to decide.
int32_t sph_xhword(int32_t hdic, int32_t hpat, const char* pword, int16_t* plist, int16_t* pdflag,
                   int16_t* pswlist);
int32_t sph_hword(int32_t hdic, int32_t hpat, const char* pword, int16_t* plist);
// Asks the user in "Uncertain Hyphenation" for this occurrence: 0 with the positions in plist,
// -210 when cancelled.
int32_t sph_usrreq(int32_t hdic, int32_t hpat, const char* pword, int16_t* plist);

// Hyphenates the words of text htxt between stream offsets start and end in place; *change the
// change of the text's length. flags 1 stops after the first word (with 4: the first that ends
// at or beyond *(int32_t*)resvd), 2 shows the busy mouse form. 1 done, 0 nothing to do (or no
// table, or the text could not be opened: told), -1 failed (told).
int16_t sph_htext(int32_t hdic, int32_t hpat, int32_t htxt, int32_t start, int32_t end, int32_t* change,
                  uint32_t flags, int16_t hminchr_b, int16_t hminchr_a, void* resvd);
