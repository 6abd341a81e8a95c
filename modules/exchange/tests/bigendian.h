#pragma once
// A writer of records as a file of the other byte order holds them: each current record is run
// backwards through its program (bytes reversed, padding left out, colour and line words packed
// the other way, characters in the Atari set). `expect` is what the converter must give back.
// Without test framework: the fuzz target makes its seeds with it too.

#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vxk/charmaps.h"
#include "vxk/container.h"
#include "vxk/records.h"
#include "vxk/text.h"
#include "vxk/types.h"

namespace bigendian {

using Bytes = std::vector<uint8_t>;

// The programs in the notation of the record layouts: B byte, S word, L long kept, R and H longs,
// K colour word, D line word, C character, +n padding of the current layout, No:x the sub-program
// x count times (count at byte o), *(x) x to the end, X the kind's special.
inline const std::map<int, std::string> kSubs = {{30, "B"}, {31, "B4"}, {32, "H"}, {33, "K2 S +2 R B8 R3"}, {34, "X"},
                                          {35, "R"}, {36, "S"}, {37, "R5"}, {38, "C"}};

// -1 for a character the Atari set lacks.
inline int to_atari(uint8_t c)
{
    if (c < 0x80)
        return c;
    for (int a = 0x80; a < 256; ++a)
        if (vxk_charmaps::atari_to_ansi.v[a] == c)
            return a;
    return -1;
}

// Writes the stored form of a current record; `expect` gets what the adjustment must give back
// (the record with zeroed padding, characters without an Atari form replaced).
struct Writer {
    Bytes cur, out, expect;
    size_t at = 0;
    uint8_t kind;
    int chdepth;     // of the document the record belongs to
    bool ok = true;  // false when the record does not fit its program

    explicit Writer(Bytes c, int depth = 0) : cur(std::move(c)), kind(cur[0]), chdepth(depth) {}

    void copy(size_t n, bool reverse)
    {
        if (at + n > cur.size()) {
            ok = false;
            at = cur.size();
            return;
        }
        for (size_t i = 0; i < n; ++i)
            out.push_back(cur[at + (reverse ? n - 1 - i : i)]);
        expect.insert(expect.end(), cur.begin() + long(at), cur.begin() + long(at + n));
        at += n;
    }
    void word32(uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
        expect.insert(expect.end(), cur.begin() + long(at), cur.begin() + long(at + 4));
        at += 4;
    }
    void character(bool text = false)
    {
        if (text && cur[at] < 0x20)
            cur[at] = 'a';  // not a control code
        int a = to_atari(cur[at]);
        if (a < 0)
            cur[at] = uint8_t(a = 'A');
        out.push_back(uint8_t(a));
        expect.push_back(cur[at++]);
    }
    // false when the program ended early (a kind without a special)
    // Text to end: characters, and control codes kept with the text inside codes 17 and 20.
    void text(size_t end)
    {
        while (at < end) {
            if (cur[at] >= 0x20) {
                character(true);
                continue;
            }
            const uint8_t c = cur[at];
            const size_t n = size_t(txt_cfskip(cur.data() + at)), start = at;
            if (n < 1 || start + n > end) {
                ok = false;
                return;
            }
            if ((c == 17 && n >= 4) || (c == 20 && n >= 5)) {
                copy(4, false);
                text(start + n - (c == 20 ? 1 : 0));
                copy(start + n - at, false);
            } else {
                copy(n, false);
            }
        }
    }
    bool special()
    {
        switch (kind) {
        case RK_TXT: text(cur.size()); return true;
        case RK_TLT: copy(cur.size() - at, false); return true;
        case RK_FTX:
            for (int i = 0; i < chdepth; ++i)
                copy(4, true);
            for (int i = 0; i < chdepth; ++i)
                copy(2, true);
            copy(cur.size() - at, false);
            return true;
        case RK_OGR:
            ok = ok && at == cur.size();  // vector objects are written by hand
            return true;
        default: return false;
        }
    }
    bool run(const std::string& prog)
    {
        std::istringstream in(prog);
        std::string t;
        while (in >> t) {
            const char op = t[0];
            const int n = t.size() > 1 && std::isdigit(uint8_t(t[1])) ? std::stoi(t.substr(1)) : 1;
            if (op == '+') {
                expect.insert(expect.end(), size_t(n), 0);
                at += size_t(n);
            } else if (op == 'N') {
                const size_t colon = t.find(':');
                uint32_t count;
                std::memcpy(&count, cur.data() + std::stoi(t.substr(1, colon - 1)), 4);
                for (uint32_t i = 0; i < count; ++i)
                    if (!run(kSubs.at(std::stoi(t.substr(colon + 2)))))
                        return false;
            } else if (op == '*') {
                const std::string sub = kSubs.at(std::stoi(t.substr(3)));
                while (at < cur.size()) {
                    const size_t before = at;
                    if (!run(sub))
                        return false;
                    if (at == before)
                        break;
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    uint32_t v = 0;
                    if (op == 'K' || op == 'D')
                        std::memcpy(&v, cur.data() + at, 4);
                    switch (op) {
                    case 'B': copy(1, false); break;
                    case 'L': copy(4, false); break;
                    case 'S': copy(2, true); break;
                    case 'R':
                    case 'H': copy(4, true); break;
                    case 'C': character(); break;
                    case 'K': {
                        RDEF d;
                        std::memcpy(&d, &v, 4);
                        word32(uint32_t(d.view) << 28 | uint32_t(d.spec) << 24 | d.red << 16 | d.green << 8 | d.blue);
                        break;
                    }
                    case 'D': {
                        LDEF d;
                        std::memcpy(&d, &v, 4);
                        word32(d.lstart << 30 | d.lend << 28 | d.ljoin << 26 | d.ftype << 23 | d.lstyle << 16 | d.width);
                        break;
                    }
                    case 'X':
                        if (!special())
                            return false;
                        break;
                    default: ok = false; return false;
                    }
                }
            }
        }
        return true;
    }
    void write(const std::string& prog)
    {
        run(prog);
        copy(cur.size() - at, false);  // what the program leaves stays as it is
    }
};

// The current size of a program's fixed part, up to its first counted or repeated operation.
inline size_t fixed_size(const std::string& prog)
{
    std::istringstream in(prog);
    std::string t;
    size_t n = 0;
    while (in >> t && t[0] != 'N' && t[0] != '*') {
        const size_t k = t.size() > 1 ? std::stoul(t.substr(1)) : 1;
        n += t[0] == '+' ? k : (t[0] == 'B' || t[0] == 'C') ? k : t[0] == 'S' ? 2 * k : t[0] == 'X' ? 0 : 4 * k;
    }
    return n;
}

struct Kind {
    uint8_t kind;
    const char* prog;
    std::vector<std::pair<uint32_t, uint32_t>> counts;  // count field, value
    size_t rest;                                        // bytes behind the fixed part
};

inline const Kind kKinds[] = {
    {RK_SBL, "B4 H R H *(s32)", {}, 8},
    {RK_DOC, "B4 H R2 B4 R2 B4 R2 B4 R2 B4 S B2 S B6 S B4 +2 H12 R H *(s38)", {}, 5},
    {RK_PGH, "B4 H R S +2 R2 H R2 H2 N32:s32 *(s38)", {{32, 2}}, 8 + 3},
    {RK_RID, "B4 H R2 N8:s35 *(s38)", {{8, 2}}, 8 + 2},
    {RK_LDF, "B4 H R2 N8:s35 *(s36)", {{8, 1}}, 4 + 4},
    {RK_FNT, "B4 H R3 S B2 S +2 R S3 +2 R H S11 +2 H2 R11 N120:s32 *(s30)", {{120, 2}}, 8 + 3},
    {RK_XMD, "B4 H L2 S +2 H S +2 R N28:s32", {{28, 3}}, 12},
    {RK_UIF, "B4 H R6 N28:s32 *(s30)", {{28, 1}}, 4 + 2},
    {RK_FRH, "B4 H R8 S2 R H2 N44:s32 *(s38)", {{44, 1}}, 4 + 4},
    {RK_PLO, "B4 H S +2 R8 B2 +2 R13 N88:s35 N92:s35", {{88, 2}, {92, 1}}, 12},
    {RK_FTX, "B4 H R H R H R4 H3 B2 S R *(s34)", {}, 0},
    {RK_BMH, "B4 H R4 H R S +2 H R B2 +2 R N20:s32 *(s37)", {{20, 0}}, 40},
    {RK_CDS, "B4 H K R B4 R H R3 N36:s32 *(s38)", {{36, 1}}, 4 + 3},
    {RK_LIF, "B4 H D R K2 R2 S2", {}, 0},
    {RK_RAF, "B4 H D R K3 R2 S2 R2", {}, 0},
    {RK_OGR, "B4 H R4 N16:s32 N16:s35 X", {{16, 2}}, 16},
    {RK_MAC, "B4 H2 S +2 *(s38)", {}, 6},
    {RK_FNA, "B4 H R N8:s32 N8:s36 *(s38)", {{8, 2}}, 8 + 4 + 6},
    {RK_TXT, "B4 H2 R S +2 R H N20:s32 N20:s35 *(s34)", {{20, 1}}, 8 + 9},
    {RK_STY, "B4 H S +2 R S +2 R5 S +2 R6 K4 R *(s38)", {}, 4},
    {RK_PPA, "B4 H R", {}, 0},
    {RK_FST, "B4 H R3 N16:s32 *(s38)", {{16, 2}}, 8 + 5},
    {RK_GSL, "B4 H R2 N8:s32", {{8, 3}}, 12},
    {RK_TLT, "B4 H B2 +2 R *(s34)", {}, 256},
};


// The program of a record kind.
inline std::string program(uint8_t kind)
{
    for (const Kind& k : kKinds)
        if (k.kind == kind)
            return k.prog;
    switch (kind) {
    case RK_BMP: return "B4 H B2 +2 H";
    case RK_LDS: return "B4 H R10 *(s34)";
    case RK_OCL: return "B4 H R4 N16:s32 *(s34)";
    case RK_FID: return "B4 H R4 N16:s32 *(s34)";
    case RK_OCA: return "B4 H R4 *(s34)";
    default: return "";
    }
}

inline uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
inline void put_be32(std::string& s, uint32_t v)
{
    for (int k = 24; k >= 0; k -= 8)
        s.push_back(char(uint8_t(v >> k)));
}

// A container file of this machine's order rewritten as the other platform writes it;
// *pok false when a record could not be written back exactly (module data, vector objects).
inline std::string to_big_endian(const std::string& file, bool* pok = nullptr)
{
    std::string out = file.substr(0, sizeof(DOCFHD));
    out[offsetof(DOCFHD, flags)] = char(uint8_t(out[offsetof(DOCFHD, flags)]) & ~DSM_LITTLE);
    std::vector<std::pair<uint32_t, uint32_t>> table;
    size_t at = sizeof(DOCFHD);
    for (; le32(file, at); at += 8)
        table.push_back({le32(file, at), le32(file, at + 4)});
    at += 4;
    std::vector<std::string> bodies;
    uint16_t chdepth = 0;
    for (auto [old, size] : table) {
        Bytes cur(file.begin() + long(at), file.begin() + long(at + size));
        at += size;
        if (cur.empty()) {
            bodies.emplace_back();
            continue;
        }
        if (cur[0] == RK_DOC)
            std::memcpy(&chdepth, cur.data() + offsetof(DOC, chdepth), 2);
        Writer w(cur, chdepth);
        // Version 1.10 kept its colour table as kind 13.
        const bool v110 = uint8_t(file[16]) == 0x01 && uint8_t(file[17]) == 0x10;
        w.write(v110 && cur[0] == RK_CDS ? "B4 H R3 N16:s32 N12:s33 *(s38)" : program(cur[0]));
        if (pok && (!w.ok || w.expect != cur))
            *pok = false;
        bodies.emplace_back(w.out.begin(), w.out.end());
    }
    for (size_t i = 0; i < table.size(); ++i) {
        put_be32(out, table[i].first);
        put_be32(out, uint32_t(bodies[i].size()));
    }
    put_be32(out, 0);
    for (const std::string& b : bodies)
        out += b;
    if (pok && at != file.size())
        *pok = false;  // module data is not written
    return out;
}

}  // namespace bigendian
