#pragma once
// A writer of documents as version 1.10 saved them, made from a file that this version saved: the
// header's version, the document's revision, the colour list and plane list replaced by the old
// colour table, and the records of older revisions in the forms the converter brings up. Without
// test framework: the fuzz target makes its seeds with it too.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace v110 {

// One entry of the old colour table, in the wide layout's fields.
struct Colour {
    uint8_t rfg[4] = {};
    uint8_t rbk[4] = {};
    uint16_t flags = 0;
    uint32_t patidx = 0;
    uint8_t cfg[4] = {};
    uint8_t cbk[4] = {};
    std::string name;
};

struct Record {
    uint32_t old;
    std::string body;
};

inline uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
inline void put32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
inline void add32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// The records of a container file of this machine's order; false when it holds module data.
inline bool parse(const std::string& file, std::string* header, std::vector<Record>* recs)
{
    if (file.size() < 28)
        return false;
    *header = file.substr(0, 28);
    size_t at = 28;
    std::vector<std::pair<uint32_t, uint32_t>> table;
    while (at + 4 <= file.size() && le32(file, at) != 0) {
        table.emplace_back(le32(file, at), le32(file, at + 4));
        at += 8;
    }
    at += 4;
    recs->clear();
    for (auto [old, size] : table) {
        if (at + size > file.size())
            return false;
        recs->push_back({old, file.substr(at, size)});
        at += size;
    }
    return at == file.size();
}

inline std::string container(std::string header, const std::vector<Record>& recs)
{
    header[16] = 0x01;
    header[17] = 0x10;
    std::string out = header;
    for (const Record& r : recs) {
        add32(out, r.old);
        add32(out, static_cast<uint32_t>(r.body.size()));
    }
    add32(out, 0);
    for (const Record& r : recs)
        out += r.body;
    return out;
}

// The old colour table: header, no handles, entries of 16 bytes (revisions up to 5) or 36, names.
inline std::string table(const std::vector<Colour>& cols, bool narrow, uint8_t sstat = 0)
{
    const uint32_t entry = narrow ? 16 : 36;
    std::string t(20 + entry * cols.size(), '\0');
    t[0] = 13;
    t[3] = static_cast<char>(sstat);
    put32(t, 8, 4);  // nplane
    put32(t, 12, static_cast<uint32_t>(cols.size()));
    uint32_t noff = static_cast<uint32_t>(t.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const Colour& c = cols[i];
        char* e = t.data() + 20 + entry * i;
        std::memcpy(e, c.rfg, 4);
        std::memcpy(e + 4, c.rbk, 4);
        std::memcpy(e + 8, &c.flags, 2);
        if (narrow) {
            const uint16_t p = static_cast<uint16_t>(c.patidx);
            std::memcpy(e + 10, &p, 2);
            std::memcpy(e + 12, &noff, 4);
        } else {
            std::memcpy(e + 12, &c.patidx, 4);
            std::memcpy(e + 16, c.cfg, 4);
            std::memcpy(e + 20, c.cbk, 4);
            std::memcpy(e + 32, &noff, 4);
        }
        noff += static_cast<uint32_t>(c.name.size() + 1);
    }
    for (const Colour& c : cols) {
        t += c.name;
        t += '\0';
    }
    return t;
}

// Offsets of the current records that the old revisions differ in.
constexpr size_t kDocFstlst = 76, kDocXflags = 124, kDocPlnlst = 128;
constexpr size_t kRafSize = 48, kOldRafSize = 40;
constexpr size_t kFtxNil = 24;
constexpr uint8_t kRuler = 12;

// A ruler code without the hyphenation parameters, as revisions before 14 stored it.
inline bool strip_hpb(std::string& body)
{
    const size_t nsty = le32(body, 20);
    size_t at = 28 + 8 * nsty;
    for (; at < body.size(); ++at) {
        if (static_cast<uint8_t>(body[at]) != kRuler)
            continue;
        const size_t len = size_t(uint8_t(body[at + 2])) << 8 | uint8_t(body[at + 3]);
        if (!(uint8_t(body[at + 4]) & 0x10) || len < 58)
            return false;
        body.erase(at + len - 16, 16);
        body[at + 2] = static_cast<char>((len - 16) >> 8);
        body[at + 3] = static_cast<char>(len - 16);
        body[at + 4] = 0;
        return true;
    }
    return false;
}

// A document file of this version rewritten as revision rev of version 1.10 saved it, with the
// colour table cols in place of its colour and plane lists, and the records that the bits of
// mask bring up in their old forms. Every frame header gets the flag
// that the old revisions left set, and every text-frame record zeroes where the new revisions
// keep -1, so that the converter's steps show.
inline std::string document(const std::string& file, int rev, uint32_t mask, const std::vector<Colour>& cols)
{
    std::string header;
    std::vector<Record> recs;
    if (!parse(file, &header, &recs) || recs.empty())
        return {};
    std::map<uint32_t, size_t> at;
    for (size_t i = 0; i < recs.size(); ++i)
        at[recs[i].old | 2] = i;
    std::string& doc = recs[0].body;
    doc[1] = static_cast<char>(rev);
    // The colour and plane lists and their entries and definitions go; the table takes the
    // colour list's place.
    std::set<size_t> gone;
    const uint32_t fstlst = le32(doc, kDocFstlst), plnlst = le32(doc, kDocPlnlst);
    for (uint32_t list : {fstlst, plnlst}) {
        auto l = at.find(list | 2);
        if (!list || l == at.end())
            continue;
        gone.insert(l->second);
        const std::string& lb = recs[l->second].body;
        for (uint32_t k = 0; k < le32(lb, 8); ++k) {
            auto e = at.find(le32(lb, 16 + 4 * k) | 2);
            if (e == at.end())
                continue;
            gone.insert(e->second);
            const std::string& eb = recs[e->second].body;
            const uint32_t nsub = eb[0] == 23 ? le32(eb, 16) : eb[0] == 13 ? le32(eb, 36) : 0;
            const size_t first = eb[0] == 23 ? 20 : 40;
            for (uint32_t s = 0; s < nsub; ++s)
                if (auto c = at.find(le32(eb, first + 4 * s) | 2); c != at.end())
                    gone.insert(c->second);
        }
    }
    put32(doc, kDocPlnlst, 0);
    uint32_t lut = fstlst ? fstlst : 0x7FFF0000u;
    put32(doc, kDocFstlst, lut);
    if (rev <= 4)
        doc.erase(kDocXflags, 8);
    std::vector<Record> out;
    for (size_t i = 0; i < recs.size(); ++i)
        if (!gone.count(i))
            out.push_back(recs[i]);
    std::string t = table(cols, rev <= 5);
    put32(t, 4, recs[0].old);
    out.push_back({lut, t});
    for (Record& r : out) {
        std::string& b = r.body;
        switch (uint8_t(b[0])) {
        case 16:
            if (mask & 0x01)
                b.resize(kOldRafSize);
            break;
        case 9: b[3] = static_cast<char>(b[3] | 0x40); break;
        case 11: std::memset(b.data() + kFtxNil, 0, 16); break;
        case 20:
            if (mask & 0x04)
                strip_hpb(b);
            break;
        default: break;
        }
    }
    return container(header, out);
}

// A colour-table file of version 1.10: the table alone, with the type tag of header's file.
inline std::string colour_table(const std::string& file, const std::vector<Colour>& cols, uint8_t sstat)
{
    return container(file.substr(0, 28), {{0x10000, table(cols, false, sstat)}});
}

}  // namespace v110
