// Merging named resources: the usage list of a source list's entries, the translation table that
// says where each entry ends, the list merge with its name conflicts, deleting entries with a
// replacement and removing unused ones.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "access.h"
#include "mergeint.h"
#include "resource.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/params.h"
#include "vxk/startup.h"
#include "vxk/store.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

constexpr size_t kNameMax = 260;  // a name with its terminating zero
// Reported when a block breaks the layout expected here: a size that is no multiple of four, an
// unknown mode, a slot offset outside the data or a chain without its closing -1.
constexpr int32_t kDamaged = -25;
constexpr int32_t kUnused = -1;          // table element of an entry that nothing references
// The flag takes the top bit, which leaves 31 bits for the entry number. kUnused is -1 and so has
// this bit set as well; test for kUnused before looking at the flag.
constexpr uint32_t kTell = 0x80000000u;  // table element: the entry's users must be told
constexpr int32_t kFixed = 0;            // usage list with one slot per entry
constexpr int32_t kKeyed = 2;            // usage list with one slot per user

// The value of a " #<digits>" suffix at p (to the end of the string), -1 when p holds none.
int64_t number_suffix(const char* p)
{
    // A suffix needs at least one digit: " #" alone gives -1, and so does " #1 #2" at its first
    // blank, because the digits must run to the end of the string.
    if (p[0] != ' ' || p[1] != '#' || p[2] == 0)
        return -1;
    int64_t v = 0;
    for (const char* q = p + 2; *q; ++q) {
        if (*q < '0' || *q > '9')
            return -1;
        // Numbers beyond any list's length cannot clash; they are held at a bound.
        v = v < 100000000 ? v * 10 + (*q - '0') : v;
    }
    return v;
}

// ---- blocks of 32-bit words ----

int32_t write_words(int32_t h, const std::vector<int32_t>& w)
{
    return w.empty() ? 0 : emm_put(h, 0, static_cast<uint32_t>(4 * w.size()), w.data());
}

// Creates a block holding w and hands its handle to the caller, who must release it. The words are
// copied in before emm_ewrite ends the writing; an empty vector still gives a block, with nothing
// copied.
int32_t new_block(const std::vector<int32_t>& w, int32_t* ph)
{
    void* p = nullptr;
    const uint32_t size = static_cast<uint32_t>(4 * w.size());
    int32_t r = emm_alloc(size, 0, ph, &p);
    if (r < 0)
        return r;
    if (size)
        std::memcpy(p, w.data(), size);
    emm_ewrite(*ph);
    return 0;
}

// Zeroing the handle makes a second call harmless, which basic and remove_unused rely on:
// MRG_TAPPLY has already released both blocks when they release them again at their end.
void release(int32_t* ph)
{
    if (ph && *ph) {
        emm_rel(*ph);
        *ph = 0;
    }
}

// ---- usage lists ----
//
// Header {mode, n, n slot offsets}; an offset counts bytes into the data behind the header, -1 an
// empty slot. A chain is a row of groups {key, offset, ..., -1} ended by one more -1; in a keyed
// list it starts with the user handle and the keys are entry numbers, in a fixed list the slot is
// the entry number and the keys are the users.

struct Group {
    // An entry number in a keyed list, a user handle in a fixed one; apply swaps the two roles
    // accordingly.
    int32_t key;
    // Byte offsets of the references inside the user. Empty when the user was recorded as a whole,
    // with offset -1.
    std::vector<int32_t> offsets;
};

struct Chain {
    // Index in the header, which is the entry number in a fixed list and has no further meaning in
    // a keyed one.
    uint32_t slot;
    int32_t user;  // keyed lists only
    std::vector<Group> groups;
};

// The decoded form of a usage block. parse_usage appends to chains without clearing them, so it
// has to be given a fresh object.
struct Usage {
    int32_t mode = kFixed;
    uint32_t n = 0;
    std::vector<Chain> chains;
};

// Decodes the block, checking the bounds before each read. For example {2, 1, 0, 42, 7, 12, -1,
// -1} is a keyed list with one slot at offset 0: user 42 refers to entry 7 at its byte 12. After
// an error u may hold some of the chains.
int32_t parse_usage(int32_t hul, Usage* u)
{
    std::vector<int32_t> w;
    int32_t r = merge_words(hul, &w);
    if (r < 0)
        return r;
    // The slot count is compared in 64 bits, so a huge n in a damaged block cannot wrap around and
    // pass.
    if (w.size() < 2 || (w[0] != kFixed && w[0] != kKeyed) || w[1] < 0 ||
        static_cast<uint64_t>(w[1]) + 2 > w.size())
        return kDamaged;
    u->mode = w[0];
    u->n = static_cast<uint32_t>(w[1]);
    const size_t base = 2 + u->n, end = w.size();
    for (uint32_t s = 0; s < u->n; ++s) {
        const int32_t off = w[2 + s];
        if (off == -1)
            continue;
        if (off < 0 || off % 4)
            return kDamaged;
        // Offsets count bytes from the end of the header, while the vector is indexed in words;
        // with n = 3 and offset 8 the chain starts at word 5 + 2 = 7.
        size_t p = base + static_cast<size_t>(off) / 4;
        Chain c{s, 0, {}};
        if (u->mode == kKeyed) {
            if (p >= end)
                return kDamaged;
            c.user = w[p++];
        }
        for (;;) {
            if (p >= end)
                return kDamaged;
            if (w[p] == -1)
                break;
            Group g{w[p++], {}};
            for (;;) {
                if (p >= end)
                    return kDamaged;
                const int32_t v = w[p++];
                if (v == -1)
                    break;
                g.offsets.push_back(v);
            }
            c.groups.push_back(std::move(g));
        }
        u->chains.push_back(std::move(c));
    }
    return 0;
}

// Inserts words at byte pos of the usage list; slot offsets behind pos (other than `own`) move.
int32_t insert_words(Block& b, uint32_t pos, std::initializer_list<int32_t> words, uint32_t own)
{
    // The header size is read before the insertion, and the loop below uses it afterwards too, so
    // pos must not lie in the header.
    const uint32_t n = b.u32(4), base = 8 + 4 * n, len = static_cast<uint32_t>(4 * words.size());
    int32_t r = b.insert(pos, len);
    if (r < 0)
        return r;
    uint32_t at = pos;
    for (int32_t v : words) {
        b.set_i32(at, v);
        at += 4;
    }
    for (uint32_t s = 0; s < n; ++s) {
        const int32_t off = b.i32(8 + 4 * s);
        // The caller's own chain begins at or before pos. It is left out because words inserted
        // exactly at its start belong to it, and moving its offset would skip them.
        if (s != own && off >= 0 && base + static_cast<uint32_t>(off) >= pos)
            b.set_i32(8 + 4 * s, off + static_cast<int32_t>(len));
    }
    return 0;
}

// Records that user href refers to entry idx at byte offset, or as a whole when offset is -1. The
// block is edited in place: the slot is found or made first, then the group for the key, then the
// offset is inserted. Recording the same offset twice stores it twice.
int32_t uentry(int32_t hul, uint32_t idx, int32_t href, int32_t offset)
{
    Block b;
    int32_t r = b.open(hul, true);
    if (r < 0)
        return r;
    if (!b.has(0, 8) || b.size() % 4)
        return kDamaged;
    const int32_t mode = b.i32(0);
    uint32_t n = b.u32(4);
    if ((mode != kFixed && mode != kKeyed) || !b.has(8, uint64_t{4} * n))
        return kDamaged;
    uint32_t slot = 0;
    int32_t key;
    bool added = false;
    if (mode == kFixed) {
        if (idx >= n)
            return DSM_EINDEX;
        slot = idx;
        // Bit 2 is set in each stored user handle, so one object gives one key whether or not the
        // caller passed that bit. A zero handle stays 0, and apply passes over such a user.
        key = href ? href | 2 : 0;
    } else {
        if (idx > 0x7FFFFFFF)
            return DSM_EINDEX;
        key = static_cast<int32_t>(idx);
        const int32_t user = href | 2;
        const uint32_t base = 8 + 4 * n;
        // One slot per user, so the search compares the first word of each chain. A slot whose
        // offset leads outside the block is passed over.
        for (slot = 0; slot < n; ++slot) {
            const int32_t off = b.i32(8 + 4 * slot);
            if (off >= 0 && b.has(uint64_t{base} + static_cast<uint32_t>(off), 4) &&
                b.i32(base + static_cast<uint32_t>(off)) == user)
                break;
        }
        if (slot == n) {
            // A new user: a chain {user, -1} behind the data and a slot for it behind the header.
            const uint32_t data = b.size() - base;
            if ((r = insert_words(b, b.size(), {user, -1}, n)) < 0)
                return r;
            // The slot is put in second. Offsets count from the end of the header, so growing the
            // header by a word moves all data along and no stored offset changes. With n = 1 and
            // 28 bytes, base is 12 and data 16; afterwards base is 16 and the new chain lies at
            // byte 32.
            if ((r = b.insert(base, 4)) < 0) {
                // Takes back the two words {user, -1} just appended, so that a failed call leaves
                // the list as it was.
                b.remove(b.size() - 8, 8);
                return r;
            }
            b.set_i32(base, static_cast<int32_t>(data));
            b.set_u32(4, ++n);
            added = true;
        }
    }
    const uint32_t base = 8 + 4 * n;
    // Undoes the new user when a later step fails. Its chain is the last data in the block and its
    // slot the last in the header, so both can be cut off; the chain goes first, while the slot
    // still tells where it starts.
    auto fail = [&](int32_t e) {
        if (added) {
            const uint32_t chain = base + b.u32(base - 4);
            b.remove(chain, b.size() - chain);
            b.remove(base - 4, 4);
            b.set_u32(4, n - 1);
        }
        return e;
    };
    // Negative here only in a fixed list, since a keyed slot was either matched by its chain or
    // has just been filled.
    const int32_t start = b.i32(8 + 4 * slot);
    if (start < 0) {
        // An empty slot of a fixed list: a new chain behind the data.
        const uint32_t at = b.size();
        // The first -1 ends the group and the second the chain. A whole-object reference stores no
        // offset, hence one word less.
        r = offset == -1 ? insert_words(b, at, {key, -1, -1}, slot) : insert_words(b, at, {key, offset, -1, -1}, slot);
        if (r == 0)
            b.set_i32(8 + 4 * slot, static_cast<int32_t>(at - base));
        return r;
    }
    // Skips the user handle that opens a keyed chain, so p stands on the first key.
    uint32_t p = base + static_cast<uint32_t>(start) + (mode == kKeyed ? 4 : 0);
    // Walks group by group: past the key, past its offsets to their -1, then past that -1. It
    // stops on the wanted key, or on the -1 that ends the chain, where a new group can go.
    while (b.has(p, 4) && b.i32(p) != -1 && b.i32(p) != key) {
        p += 4;
        while (b.has(p, 4) && b.i32(p) != -1)
            p += 4;
        p += 4;
    }
    if (!b.has(p, 4))
        return fail(kDamaged);
    // A new offset goes in right behind the key, so a group lists its latest offset first. A
    // whole-object reference to a key already present has nothing to add.
    if (b.i32(p) == key)
        r = offset == -1 ? 0 : insert_words(b, p + 4, {offset}, slot);
    else
        r = offset == -1 ? insert_words(b, p, {key, -1}, slot) : insert_words(b, p, {key, offset, -1}, slot);
    return r < 0 ? fail(r) : 0;
}

// ---- translation tables ----

bool same_list(const BMFPB* pp)
{
    return same_handle(pp->hlold, pp->hlnew);
}

// The entries of a plane list may be process colours.
bool plane_list(int32_t hlst)
{
    GSH g;
    return read_gsh(hlst, &g) == 0 && g.type == RK_GSL && g.stype == RK_CDS;
}

// True only for an entry of a plane list whose status carries MRG_PROCESSPLANE. A list that cannot
// be read, or a plane whose colour cannot be fetched, counts as not being one.
bool is_process_plane(int32_t hlst, uint32_t idx)
{
    RDEF rd;
    uint8_t gstat = 0;
    return plane_list(hlst) && get_plane_color(hlst, static_cast<int32_t>(idx), &rd, &gstat) == 0 &&
           (gstat & MRG_PROCESSPLANE);
}

int32_t count(const BMFPB* pp, int32_t hlst, uint32_t* pn)
{
    *pn = 0;
    return pp->nentry ? pp->nentry(hlst, pn) : DSM_EKIND;
}

// What check_object needs, passed through the one pointer that dsm_func hands on.
struct UsageWalk {
    BMFPB* pp;
    int32_t mode;
    uint32_t n;
    int32_t hul;
};

// Runs the kind's check on one object. In keyed mode a single call covers the whole list;
// otherwise check is asked once for each entry, and the first error ends the walk.
int32_t check_object(DSFPB* d)
{
    auto* w = static_cast<UsageWalk*>(d->par);
    if (w->mode & kKeyed)
        return w->pp->check(w->pp->hlnew, 0, d->type, d->handle, w->hul);
    for (uint32_t i = 0; i < w->n; ++i) {
        int32_t r = w->pp->check(w->pp->hlnew, i, d->type, d->handle, w->hul);
        if (r < 0)
            return r;
    }
    return 0;
}

// Builds the usage list of hlnew: an empty list is created first and the kind's check then fills
// it through its handle hul. The caller owns the block on success; on failure it is released here
// and *phul stays 0.
int32_t usage(BMFPB* pp, int32_t* phul)
{
    *phul = 0;
    // A call with all arguments zero asks check for its mode bits. A kind without check gets an
    // empty keyed list, so all its entries count as unused.
    const int32_t m = pp->check ? pp->check(0, 0, 0, 0, 0) : kKeyed;
    if (m < 0)
        return m;
    uint32_t n = 0;
    int32_t r = count(pp, pp->hlnew, &n);
    if (r < 0)
        return r;
    std::vector<int32_t> head;
    if (m & kKeyed) {
        // A keyed list starts without slots, as uentry adds one for each new user. A fixed list
        // needs its n slots from the start, since there an index past n is refused.
        head = {kKeyed, 0};
    } else {
        head.assign(2 + size_t{n}, -1);
        head[0] = kFixed;
        head[1] = static_cast<int32_t>(n);
    }
    int32_t hul;
    if ((r = new_block(head, &hul)) < 0)
        return r;
    if (pp->hdocnew && pp->check) {
        // Bit 2 selects the keyed layout and bit 1 a walk over the document's objects. Without bit
        // 1 check gets the document itself, once per entry (0) or once in all (2).
        switch (m & 3) {
        case 0:
            for (uint32_t i = 0; i < n && r >= 0; ++i)
                r = pp->check(pp->hlnew, i, 0, pp->hdocnew, hul);
            break;
        case 2: r = pp->check(pp->hlnew, 0, 0, pp->hdocnew, hul); break;
        default: {
            UsageWalk w{pp, m, n, hul};
            r = dsm_func(pp->hdocnew, check_object, DSF_ONCE, &w);
        }
        }
    }
    if (r < 0) {
        emm_rel(hul);
        return r;
    }
    *phul = hul;
    return 0;
}

// Makes the usage list and, from it, a table in which each used entry holds its own number and the
// others kUnused. With entries 0 and 2 of three in use the table is {0, -1, 2}. Both blocks pass
// to the caller on success, and neither does on failure.
int32_t build(BMFPB* pp, int32_t* phul, int32_t* phttab)
{
    *phul = *phttab = 0;
    int32_t hul, httab;
    uint32_t n = 0;
    int32_t r = usage(pp, &hul);
    if (r < 0)
        return r;
    Usage u;
    std::vector<int32_t> table;
    r = count(pp, pp->hlnew, &n);
    if (r == 0)
        r = parse_usage(hul, &u);
    if (r == 0) {
        table.assign(n, kUnused);
        for (const Chain& c : u.chains) {
            if (u.mode == kFixed) {
                if (c.slot < n)
                    table[c.slot] = static_cast<int32_t>(c.slot);
                continue;
            }
            for (const Group& g : c.groups) {
                if (g.key < 0 || static_cast<uint32_t>(g.key) >= n) {
                    // This leaves the inner loop only; the error stays in r, so no table is made
                    // and the usage list is released below.
                    r = DSM_EINDEX;
                    break;
                }
                table[static_cast<size_t>(g.key)] = g.key;
            }
        }
    }
    if (r == 0)
        r = new_block(table, &httab);
    if (r < 0) {
        emm_rel(hul);
        return r;
    }
    *phul = hul;
    *phttab = httab;
    return 0;
}

int32_t value(int32_t e)
{
    return static_cast<int32_t>(static_cast<uint32_t>(e) & ~kTell);
}

// kUnused is excluded first because its top bit is set too.
bool told(int32_t e)
{
    return e != kUnused && (static_cast<uint32_t>(e) & kTell);
}

// A negative target turns the element into kUnused, so deleting an entry with replacement -1 drops
// the references to it.
int32_t with_tell(int32_t v, bool tell)
{
    return v < 0 ? kUnused : static_cast<int32_t>(static_cast<uint32_t>(v) | (tell ? kTell : 0));
}

// Modes 1 to 4 and 6 on the table.
int32_t table_op(BMFPB* pp, int16_t mode, int32_t httab, int32_t idx, int32_t repidx)
{
    std::vector<int32_t> t;
    int32_t r = merge_words(httab, &t);
    if (r < 0)
        return r;
    if (mode == MRG_TQUERY) {
        for (int32_t e : t)
            if (e != kUnused && value(e) == idx)
                return 1;
        return 0;
    }
    for (size_t i = 0; i < t.size(); ++i) {
        int32_t& e = t[i];
        if (e == kUnused)
            continue;
        const int32_t v = value(e);
        switch (mode) {
        case MRG_TDELETE:
            if (v > idx)
                e = with_tell(v - 1, told(e));
            else if (v == idx)
                e = with_tell(idx < repidx && same_list(pp) ? repidx - 1 : repidx, true);
            break;
        case MRG_TINSERT:
            // Entries at or behind the new one move up by one and keep their flags; inserting at 1
            // turns {0, 1, 2} into {0, 2, 3}.
            if (v >= idx)
                e = with_tell(v + 1, told(e));
            break;
        case MRG_TMARK:
            // Goes by the current value, so during a merge it can also flag a later source entry
            // that still holds its own number. The MRG_TMAP for that entry clears the flag again.
            if (v == idx)
                e = with_tell(v, true);
            break;
        case MRG_TMAP:
            if (static_cast<int64_t>(i) == idx)
                e = with_tell(repidx, false);
            break;
        default: return DSM_EKIND;
        }
    }
    return write_words(httab, t);
}

// The users of a plane learn that it changed: their colour entries are marked for the colour
// translation, and a colour definition moved to another plane becomes a tint of that plane.
int32_t mark_colour_entries(int32_t hcds)
{
    return dsm_ownfunc(
        hcds,
        [](DOWNER* d) -> int32_t {
            if (d->type != RK_FST)
                return 0;
            Block b;
            int32_t r = b.open(d->hown, true);
            if (r == 0)
                b.gsh()->sstat |= 0x80;
            return r;
        },
        0, nullptr);
}

// Turns the colour definition hcds into one on plane t of hplnlst, keeping its handle so that
// whatever refers to it stays valid.
int32_t rebuild_on_plane(int32_t hplnlst, int32_t hcds, uint32_t t)
{
    RDEF rd;
    int32_t hplane;
    int32_t r = get_plane_color(hplnlst, static_cast<int32_t>(t), &rd, nullptr);
    // Colour and plane handle are fetched before dsm_odelete, so a bad index t fails while the
    // definition is still untouched.
    if (r < 0 || (r = dsm_lstsub(hplnlst, t, &hplane)) < 0 || (r = dsm_odelete(hcds)) < 0)
        return r;
    {
        Block b;
        if ((r = vxk_store::open_record(b, hcds, RK_CDS, sizeof(CDS), true)) < 0)
            return r;
        CDS* c = b.as<CDS>();
        c->hd.gstat &= static_cast<uint8_t>(~MRG_PROCESSPLANE);
        c->rd = rd;
        c->system = 4;
        c->cd.bytes[0] = c->cd.bytes[1] = c->cd.bytes[2] = 0;
    }
    r = dsm_link(hplane, hcds);
    return r < 0 ? r : 0;
}

// Carries the finished table out to the users: those of flagged entries are told, and each
// reference whose number or list changed goes to the kind's trans. An error stops midway, and the
// users handled before it keep their changes.
int32_t apply(BMFPB* pp, int32_t hul, int32_t httab)
{
    Usage u;
    std::vector<int32_t> t;
    int32_t r = parse_usage(hul, &u);
    if (r < 0 || (r = merge_words(httab, &t)) < 0)
        return r;
    const bool same = same_list(pp), planes = plane_list(pp->hlnew);
    std::unordered_set<int32_t> informed;
    for (const Chain& c : u.chains) {
        if (u.mode == kFixed && (c.slot >= t.size() || t[c.slot] == kUnused))
            continue;
        for (const Group& g : c.groups) {
            const int32_t user = u.mode == kFixed ? g.key : c.user;
            const int32_t o = u.mode == kFixed ? static_cast<int32_t>(c.slot) : g.key;
            if (o < 0 || static_cast<size_t>(o) >= t.size())
                return DSM_EINDEX;
            const int32_t e = t[static_cast<size_t>(o)];
            if (e == kUnused || user == 0)
                continue;
            const int32_t nv = value(e);
            // A user may refer to several flagged entries or appear in several chains; the set
            // lets it be told once. The shift drops the two low bits, so handles that differ only
            // there count as the same object.
            if (told(e) && informed.insert(user >> 2).second) {
                if (planes) {
                    if ((r = mark_colour_entries(user)) < 0)
                        return r;
                    if (nv != o) {
                        // The definition now links the target's plane itself.
                        if ((r = rebuild_on_plane(pp->hlold, user, static_cast<uint32_t>(nv))) < 0)
                            return r;
                        continue;
                    }
                } else if ((r = dom_mark(user)) < 0) {
                    return r;
                }
            }
            // A reference with an unchanged number needs nothing within the same list, nor at
            // stored offsets, where the same value would be written. A user recorded as a whole
            // still goes to trans when the lists differ, as it must move to the other list.
            if (!pp->trans || (nv == o && (same || !g.offsets.empty())))
                continue;
            if (g.offsets.empty()) {
                r = pp->trans(pp->hlnew, pp->hlold, static_cast<uint32_t>(o), static_cast<uint32_t>(nv), user, -1);
            } else {
                // The user is held open across all its offsets and closed when this block ends. At
                // an offset, trans gets the handle without bit 2; the call for a whole object
                // above keeps that bit.
                Block lock;
                if ((r = lock.open(user, true)) < 0)
                    return r;
                for (int32_t off : g.offsets) {
                    if ((r = pp->trans(pp->hlnew, pp->hlold, static_cast<uint32_t>(o), static_cast<uint32_t>(nv),
                                       user & ~2, off)) < 0)
                        break;
                }
            }
            if (r < 0)
                return r;
        }
    }
    return 0;
}

// Dispatches the table modes. MRG_TBUILD fills both handles, the edit modes work on the table in
// place, and MRG_TAPPLY ends the sequence: it releases both blocks and zeroes the handles whether
// or not it succeeded.
int32_t trans(BMFPB* pp, int16_t mode, int32_t* phul, int32_t* phttab, int32_t idx, int32_t repidx)
{
    if (!phul || !phttab)
        return DSM_EKIND;
    switch (mode) {
    case MRG_TBUILD: return build(pp, phul, phttab);
    case MRG_TAPPLY: {
        int32_t r = *phul && *phttab ? apply(pp, *phul, *phttab) : 0;
        release(phul);
        release(phttab);
        return r;
    }
    case MRG_TQUERY:
    case MRG_TDELETE:
    case MRG_TINSERT:
    case MRG_TMARK:
    case MRG_TMAP: {
        // Without a table there is nothing to edit, and MRG_TQUERY answers that the entry is not
        // in use.
        if (*phttab == 0)
            return 0;
        int32_t r = table_op(pp, mode, *phttab, idx, repidx);
        return r < 0 ? r : mode == MRG_TQUERY ? r : 0;
    }
    default: return DSM_EKIND;
    }
}

// The entry of a fixed source plane missing from the target keeps its references as they are.
int32_t unmap(int32_t httab, uint32_t i)
{
    int32_t e = kUnused;
    return emm_put(httab, 4 * i, 4, &e);
}

// ---- finding names ----

int32_t find(BMFPB* pp, const char* pname, uint32_t* pidx, int16_t* pflg)
{
    *pflg = 0;
    if (!pp->getname)
        return DSM_EKIND;
    uint32_t n = 0;
    int32_t r = count(pp, pp->hlold, &n);
    char name[kNameMax];
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        name[0] = 0;
        if ((r = pp->getname(pp->hlold, i, name)) < 0)
            break;
        name[kNameMax - 1] = 0;
        if (std::strcmp(name, pname) == 0) {
            *pidx = i;
            *pflg = 1;
            return 0;
        }
    }
    return r < 0 ? r : 0;
}

// ---- the "Name Conflict" form ----

enum class Answer { Rename, Replace, Cancel };

// Form 29: the kind, the conflicting name and the name to edit, "Apply to Following Objects". Its
// Cancel button stays hidden: the form ends with Suggest Name, Rename or Replace, and the merge
// stops only when the form cannot run (the application quits, or nobody can answer it).
struct ConflictForm {
    char kind[kNameMax] = {};
    char name[kNameMax] = {};
    char edit[kNameMax] = {};
    OVR_TEXT o_kind{OVT_TEXT, IDC_NC_KIND, kind};
    OVR_TEXT o_name{OVT_TEXT, IDC_NC_NAME, name};
    OVR_TEXT o_edit{OVT_TEXT, IDC_NC_EDIT, edit};
    int16_t apply_box[2]{IDC_NC_APPLY, -1};
    OVR_FLAGS o_apply{OVT_FLAGS, apply_box, 1, 0};
    void* overlays[5]{&o_kind, &o_name, &o_edit, &o_apply, nullptr};
    FHOMR opening[2]{{FHC_SETFLAG, IDC_NC_CANCEL, FHF_HIDDEN, 0, 0, 0}, {FHOMR_END, 0, 0, 0, 0, 0}};
    // After each click, over the button pressed last.
    FHOMR after[3]{{FHC_CLICKED, 0, -1, FHC_STOP, 0, 0},
                   {FHC_ANYSTATE, 0, FHS_SELECTED, FHC_CLRSTATE, 0, FHS_SELECTED},
                   {FHOMR_END, 0, 0, 0, 0, 0}};
    int16_t exits[4]{IDC_NC_SUGGEST, IDC_NC_RENAME, IDC_NC_REPLACE, -1};
    FHPB pb{};

    ConflictForm(const char* ptname, const char* taken, bool replace)
    {
        std::snprintf(kind, sizeof kind, "%s", ptname ? ptname : "");
        std::snprintf(name, sizeof name, "%s", taken);
        std::snprintf(edit, sizeof edit, "%s", taken);
        pb.tridx = IDD_NAMECONFLICT;
        pb.defedobj = IDC_NC_EDIT;
        pb.defok = replace ? IDC_NC_REPLACE : IDC_NC_RENAME;
        // Escape and the close box end it as its Cancel does (hidden here): the merge stops.
        pb.defcancel = IDC_NC_CANCEL;
        pb.omropen = opening;
        pb.omrlst = after;
        pb.ovrlst = overlays;
        pb.exlst = exits;
        pb.mode = FHM_OPEN;
        fom_fhand(&pb);
    }
    ~ConflictForm()
    {
        pb.mode = FHM_CLOSE;
        fom_fhand(&pb);
    }
    ConflictForm(const ConflictForm&) = delete;
    ConflictForm& operator=(const ConflictForm&) = delete;

    // Waits for the next exit; 0 when the form could not run.
    int16_t wait()
    {
        pb.mode = FHM_LOOP;
        const int16_t b = fom_fhand(&pb);
        // The rules in after start with object 0; they are aimed at the button just pressed, so
        // that the next loop deselects it.
        after[0].srcobj = after[1].srcobj = after[1].dstobj = b;
        return b;
    }
};

// Asks what becomes of source entry i whose name is taken in the target list. Rename leaves the
// entry under its new name.
int32_t name_conflict(BMFPB* pp, uint32_t i, const char* taken, uint32_t n_old, bool* apply_all, Answer* answer)
{
    ConflictForm form(pp->ptname, taken, pp->memo[0] == 1);
    char buf[kNameMax];
    for (;;) {
        const int16_t b = form.wait();
        form.edit[kNameMax - 1] = 0;
        int32_t r = 0;
        if (b == IDC_NC_SUGGEST) {
            if ((r = mrg_uniq(pp->hlold, n_old, -1, pp->getname, form.edit)) < 0)
                return r;
            continue;
        }
        if (b == IDC_NC_RENAME) {
            // An unchanged name means the user leaves the choice to the program: with "Red" taken,
            // Rename alone gives "Red #2". After a taken name was typed, name and edit agree, so
            // pressing Rename again numbers that name.
            if (std::strcmp(form.edit, form.name) != 0) {
                // The typed name is shown as the current one; it is taken only when it is free.
                std::memcpy(form.name, form.edit, sizeof form.name);
                uint32_t idx;
                int16_t found;
                if ((r = find(pp, form.name, &idx, &found)) < 0)
                    return r;
                if (found)
                    continue;
                std::memcpy(buf, form.name, sizeof buf);
            } else {
                std::memcpy(buf, form.name, sizeof buf);
                if ((r = mrg_uniq(pp->hlold, n_old, -1, pp->getname, buf)) < 0)
                    return r;
            }
            if (!pp->setname)
                return DSM_EKIND;
            if ((r = pp->setname(pp->hlnew, i, buf)) < 0)
                return r;
            *answer = Answer::Rename;
        } else {
            *answer = b == IDC_NC_REPLACE ? Answer::Replace : Answer::Cancel;
        }
        *apply_all = (form.o_apply.flags & 1) != 0;
        // Remembers the answer, 1 for Replace and 0 for Rename. memo[0] decides the following
        // conflicts that are not asked about and sets the default button of the next form.
        if (*answer != Answer::Cancel)
            pp->memo[1] = pp->memo[0] = *answer == Answer::Replace ? 1 : 0;
        return 0;
    }
}

// ---- the list merge ----

int32_t basic(BMFPB* pp)
{
    if (!pp->getname || !pp->copy || !pp->nentry)
        return DSM_EKIND;
    char scratch[4] = {};
    // Callers without a memo get a local one, starting at 0 for Rename. The pointer is taken back
    // at the end, since scratch dies with this call.
    if (!pp->memo)
        pp->memo = scratch;
    bool ask = true;
    if (pp->uflag & MRG_REPLACE) {
        ask = false;
        pp->memo[0] = 1;
    }
    if (x_iphase() != 0)
        ask = false;
    uint32_t n_new = 0, n_old = 0;
    int32_t hul = 0, httab = 0;
    int32_t r = count(pp, pp->hlnew, &n_new);
    if (r == 0)
        r = count(pp, pp->hlold, &n_old);
    if (r == 0)
        r = trans(pp, MRG_TBUILD, &hul, &httab, 0, 0);
    const bool planes = plane_list(pp->hlnew);
    bool cancel = false;
    char name[kNameMax];
    for (uint32_t i = 0; r >= 0 && !cancel && i < n_new; ++i) {
        if (pp->uflag & MRG_REFERENCED) {
            if ((r = trans(pp, MRG_TQUERY, &hul, &httab, static_cast<int32_t>(i), 0)) < 0)
                break;
            if (r == 0)
                continue;
            r = 0;
        }
        // Process planes match by name alone: one found in the target is mapped without a
        // question, and one missing there is neither renamed nor copied.
        const bool fixed = planes && is_process_plane(pp->hlnew, i);
        name[0] = 0;
        uint32_t tidx = 0;
        int16_t found = 0;
        if ((r = pp->getname(pp->hlnew, i, name)) < 0 || (r = find(pp, name, &tidx, &found)) < 0)
            break;
        bool asked = false;
        if (found && ask && !fixed) {
            Answer a = Answer::Cancel;
            bool apply_all = false;
            if ((r = name_conflict(pp, i, name, n_old, &apply_all, &a)) < 0)
                break;
            if (a == Answer::Cancel) {
                cancel = true;
                break;
            }
            asked = true;
            if (apply_all)
                ask = false;
        }
        bool copy = !found;
        if (found && (pp->memo[0] == 1 || fixed)) {
            // The source entry now leads to the target's entry. The mark then has its users told,
            // because the name may stand for other contents there.
            if ((r = trans(pp, MRG_TMAP, &hul, &httab, static_cast<int32_t>(i), static_cast<int32_t>(tidx))) < 0 ||
                (r = trans(pp, MRG_TMARK, &hul, &httab, static_cast<int32_t>(tidx), 0)) < 0)
                break;
        } else if (found) {
            copy = true;
            // Only a conflict nobody was asked about needs a name here; after the form,
            // name_conflict has already renamed the entry.
            if (!asked) {
                if ((r = mrg_uniq(pp->hlold, n_old, -1, pp->getname, name)) < 0)
                    break;
                if (!pp->setname) {
                    r = DSM_EKIND;
                    break;
                }
                if ((r = pp->setname(pp->hlnew, i, name)) < 0)
                    break;
            }
        }
        if (fixed && !found) {
            if ((r = unmap(httab, i)) < 0)
                break;
        } else if (copy && !fixed) {
            // A copy is taken to land at the end of the target. With four entries there the new
            // one is number 4, and n_old becomes 5, so later unique names are checked against it
            // too.
            if ((r = pp->copy(pp->hlnew, i, pp->hlold)) < 0 ||
                (r = trans(pp, MRG_TMAP, &hul, &httab, static_cast<int32_t>(i), static_cast<int32_t>(n_old))) < 0)
                break;
            ++n_old;
        }
    }
    // A cancelled merge skips this, so the table is dropped unapplied; entries copied up to then
    // stay in the target.
    if (r >= 0 && !cancel)
        r = trans(pp, MRG_TAPPLY, &hul, &httab, 0, 0);
    release(&hul);
    release(&httab);
    if (pp->memo == scratch)
        pp->memo = nullptr;
    return r < 0 ? r : cancel ? MRG_CANCEL : 0;
}

int32_t selected(BMFPB* pp, uint32_t i, bool* sel)
{
    int16_t s = 0;
    int32_t r = pp->select ? pp->select(pp->hlnew, i, &s) : DSM_EKIND;
    *sel = s != 0;
    return r;
}

// Deletes the entries chosen by select and sends their references to repidx. All refusals come
// before the first deletion. The table is only updated here: the caller keeps both blocks and has
// to run MRG_TAPPLY to reach the users.
int32_t delete_selected(BMFPB* pp, int32_t* phul, int32_t* phttab, int32_t repidx)
{
    // Old and new must be one list here, as MRG_TDELETE corrects the replacement's number only
    // when same_list holds.
    pp->hlold = pp->hlnew;
    pp->hdocold = pp->hdocnew;
    if (!pp->del)
        return DSM_EKIND;
    int32_t r = 0;
    if (*phttab == 0 && (r = trans(pp, MRG_TBUILD, phul, phttab, 0, 0)) < 0)
        return r;
    uint32_t n = 0;
    if ((r = count(pp, pp->hlnew, &n)) < 0)
        return r;
    if (n == 0)
        return MRG_EMPTY;
    uint32_t nsel = 0;
    bool in_use = false, rep_selected = false;
    for (uint32_t i = 0; i < n; ++i) {
        bool sel;
        if ((r = selected(pp, i, &sel)) < 0)
            return r;
        if (!sel)
            continue;
        ++nsel;
        if (static_cast<int64_t>(i) == repidx)
            rep_selected = true;
        if ((r = trans(pp, MRG_TQUERY, phul, phttab, static_cast<int32_t>(i), 0)) < 0)
            return r;
        in_use = in_use || r == 1;
    }
    if (nsel == 0)
        return MRG_NOSELECTION;
    // With all entries selected and one of them in use, no entry would remain to take the
    // references.
    if (nsel == n && in_use)
        return MRG_EINUSE;
    if (in_use) {
        if (repidx < 0)
            return MRG_NOREPLACEMENT;
        if (rep_selected)
            return MRG_CANCEL;
        // References must not be sent to an entry the list does not have.
        if (static_cast<uint32_t>(repidx) >= n)
            return DSM_EINDEX;
    }
    // After a deletion i stays, since the next entry has moved into its place. Deleting 0 and 2 of
    // five with replacement 4: the first makes repidx 3, old entry 2 is then found at 1, and its
    // deletion makes repidx 2, where old entry 4 now stands.
    for (uint32_t i = 0; i < n;) {
        bool sel;
        if ((r = selected(pp, i, &sel)) < 0)
            return r;
        if (!sel) {
            ++i;
            continue;
        }
        if ((r = pp->del(pp->hlnew, i)) < 0 ||
            (r = trans(pp, MRG_TDELETE, phul, phttab, static_cast<int32_t>(i), repidx)) < 0)
            return r;
        // Lowered after MRG_TDELETE, which expects the number from before the deletion and does
        // its own correction.
        if (static_cast<int64_t>(i) < repidx)
            --repidx;
        --n;
    }
    return 0;
}

// A block for one list of kind type, filled from the kind's standard table, with the lists and
// the document an operation reads.
int32_t standard(int16_t type, BMFPB* pp, int32_t hlold, int32_t hlnew, int32_t hdocnew)
{
    *pp = BMFPB{};
    pp->hlold = hlold;
    pp->hlnew = hlnew;
    pp->hdocold = pp->hdocnew = hdocnew;
    return mrg_std(type, pp);
}

// Deletes each entry the table shows as unused, except process planes of type 19, then applies the
// table so that users of the remaining entries get their new numbers.
int32_t remove_unused(int16_t type, int32_t hlst, int32_t hdoc)
{
    BMFPB b;
    int32_t r = standard(type, &b, hlst, hlst, hdoc);
    if (r < 0)
        return r;
    if (!b.del)
        return DSM_EKIND;
    int32_t hul = 0, httab = 0, hfna = set_mmpb()->hfnalst;
    uint32_t n = 0;
    if (type == 5 && hdoc && (r = emm_get(hdoc, offsetof(DOC, fnamlst), 4, &hfna)) < 0)
        return r;
    if ((r = trans(&b, MRG_TBUILD, &hul, &httab, 0, 0)) < 0)
        return r;
    r = count(&b, hlst, &n);
    for (uint32_t i = 0; r >= 0 && i < n;) {
        if ((r = trans(&b, MRG_TQUERY, &hul, &httab, static_cast<int32_t>(i), 0)) < 0)
            break;
        if (r == 1 || (type == 19 && is_process_plane(hlst, i))) {
            r = 0;
            ++i;
            continue;
        }
        if (type == 5 && hfna) {
            int32_t hfnt;
            // The entry's handle has to be fetched while it is still in the list. A handle missing
            // from hfna is no error; there is then nothing to take out.
            if ((r = dsm_lstsub(hlst, i, &hfnt)) < 0)
                break;
            if ((r = dsm_fnaremove(hfna, hfnt)) == DSM_ENOTFOUND)
                r = 0;
            if (r < 0)
                break;
        }
        // Nothing refers to this entry, so no replacement is needed and -1 goes unused; the call
        // just moves the higher numbers down. As i stays, the next entry is examined at the same
        // index.
        if ((r = trans(&b, MRG_TDELETE, &hul, &httab, static_cast<int32_t>(i), -1)) < 0 || (r = b.del(hlst, i)) < 0)
            break;
        --n;
    }
    if (r >= 0)
        r = trans(&b, MRG_TAPPLY, &hul, &httab, 0, 0);
    release(&hul);
    release(&httab);
    return r < 0 ? r : 0;
}

}  // namespace


// Reads a whole block as 32-bit words, replacing what w held. An empty block gives an empty vector
// and 0.
int32_t merge_words(int32_t h, std::vector<int32_t>* w)
{
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0)
        return r;
    if (size % 4)
        return kDamaged;
    w->assign(size / 4, 0);
    return size ? emm_get(h, 0, size, w->data()) : 0;
}

// Makes pname unique among the first nentry names, leaving out entry idx (-1 for none). A number
// suffix is cut off first; if the bare stem is free it is the result, otherwise the highest number
// in use plus one follows. With "Red" and "Red #4" in the list, "Red #2" becomes "Red #5". The
// buffer must hold 260 bytes, as its last one is written.
int32_t mrg_uniq(int32_t hlst, uint32_t nentry, int32_t idx, MRG_GETNAME getname, char* pname)
{
    pname[kNameMax - 1] = 0;
    for (char* p = pname; *p; ++p) {
        if (number_suffix(p) >= 0) {
            *p = 0;
            break;
        }
    }
    size_t len = std::strlen(pname);
    bool duplicate = false;
    // Starting at 1 makes the first duplicate number 2: the bare name counts as the first.
    int64_t m = 1;
    char other[kNameMax];
    for (uint32_t i = 0; i < nentry; ++i) {
        if (idx >= 0 && i == static_cast<uint32_t>(idx))
            continue;
        other[0] = 0;
        int32_t r = getname(hlst, i, other);
        if (r < 0)
            return r;
        other[kNameMax - 1] = 0;
        if (std::strcmp(other, pname) == 0) {
            duplicate = true;
        } else if (std::strncmp(other, pname, len) == 0) {
            // Names that merely begin with the stem, such as "Redwood" for "Red", give -1 here and
            // do not raise m.
            int64_t n = number_suffix(other + len);
            if (n > m)
                m = n;
        }
    }
    if (duplicate) {
        char suffix[24];
        int n = std::snprintf(suffix, sizeof suffix, " #%ld", static_cast<long>(m + 1));
        // The suffix always fits: a long stem gives way to it.
        size_t room = kNameMax - 1 - static_cast<size_t>(n);
        if (len > room)
            len = room;
        std::memcpy(pname + len, suffix, static_cast<size_t>(n) + 1);
    }
    return 0;
}

// Fills in the kind's callbacks and leaves the lists, documents and uflag alone, so they may be
// set before or after. The memo belongs to the kind, so an answer given in one merge is still
// there in the next.
int32_t mrg_std(int16_t type, BMFPB* pp)
{
    if (!pp)
        return DSM_EKIND;
    const MFHT* t = std_mfht(type);
    if (!t)
        return DSM_EKIND;
    pp->ptname = fim_pftname(type);
    pp->memo = set_mmpb()->memo[type];
    pp->resvd = nullptr;
    pp->getname = t->getname;
    pp->setname = t->setname;
    pp->copy = t->copy;
    pp->nentry = t->nentry;
    pp->cmp = t->cmp;
    pp->check = t->check;
    pp->trans = t->trans;
    pp->del = t->del;
    pp->select = t->select;
    return 0;
}

int32_t mrg_objlst(int16_t type, BMFPB* pp, void*)
{
    int32_t r = mrg_std(type, pp);
    return r < 0 ? r : mrg_basic(pp);
}

int32_t mrg_basic(BMFPB* pp)
{
    return pp ? guarded([&] { return basic(pp); }) : DSM_EKIND;
}

int32_t mrg_usage(BMFPB* pp, int32_t* phul)
{
    return pp && phul ? guarded([&] { return usage(pp, phul); }) : DSM_EKIND;
}

int32_t mrg_find(BMFPB* pp, const char* pname, uint32_t* pidx, int16_t* pflg)
{
    if (!pp || !pname || !pidx || !pflg)
        return DSM_EKIND;
    return find(pp, pname, pidx, pflg);
}

int32_t mrg_trans(BMFPB* pp, int16_t mode, int32_t* phul, int32_t* phttab, int32_t idx, int32_t repidx)
{
    return pp ? guarded([&] { return trans(pp, mode, phul, phttab, idx, repidx); }) : DSM_EKIND;
}

int32_t mrg_delete(BMFPB* pp, int32_t* phul, int32_t* phttab, int32_t repidx)
{
    if (!pp || !phul || !phttab)
        return DSM_EKIND;
    return guarded([&] { return delete_selected(pp, phul, phttab, repidx); });
}

int32_t mrg_uentry(int32_t hul, uint32_t idx, int32_t href, int32_t offset)
{
    return uentry(hul, idx, href, offset);
}

int32_t mrg_ousage(int16_t type, int32_t hlst, int32_t hdoc, int32_t* phul)
{
    BMFPB b;
    int32_t r = standard(type, &b, 0, hlst, hdoc);
    return r < 0 ? r : mrg_usage(&b, phul);
}

// The list goes in as hlold because find searches the target side.
int32_t mrg_ofind(int16_t type, int32_t hlst, const char* pname, uint32_t* pidx, int16_t* pflg)
{
    BMFPB b;
    int32_t r = standard(type, &b, hlst, 0, 0);
    return r < 0 ? r : mrg_find(&b, pname, pidx, pflg);
}

// Passes the list as both old and new, so MRG_TDELETE corrects a replacement behind the deleted
// entry and MRG_TAPPLY treats unchanged numbers as done.
int32_t mrg_otrans(int16_t type, int32_t hlst, int32_t hdoc, int16_t mode, int32_t* phul, int32_t* phttab,
                   int32_t idx, int32_t repidx)
{
    BMFPB b;
    int32_t r = standard(type, &b, hlst, hlst, hdoc);
    return r < 0 ? r : mrg_trans(&b, mode, phul, phttab, idx, repidx);
}

// The old list can stay 0 here; delete_selected sets it to hlst itself.
int32_t mrg_odelete(int16_t type, int32_t hlst, int32_t hdoc, int32_t* phul, int32_t* phttab, int32_t repidx, void*)
{
    BMFPB b;
    int32_t r = standard(type, &b, 0, hlst, hdoc);
    return r < 0 ? r : mrg_delete(&b, phul, phttab, repidx);
}

int32_t mrg_unused(int16_t type, int32_t hlst, int32_t hdoc)
{
    return guarded([&] { return remove_unused(type, hlst, hdoc); });
}

// Second half of a plane change: the colour entries that mark_colour_entries flagged are marked in
// the colour table httab, so that its MRG_TAPPLY tells their users. The handles are copies, which
// is enough because MRG_TMARK edits the table in place and releases nothing.
int32_t mrg_plntrans(int32_t hfstlst, int32_t hul, int32_t httab)
{
    return guarded([&]() -> int32_t {
        std::vector<int32_t> colours;
        int32_t r = merge_entries(hfstlst, &colours);
        for (size_t i = 0; r >= 0 && i < colours.size(); ++i) {
            bool changed = false;
            {
                Block b;
                if ((r = vxk_store::open_record(b, colours[i], RK_FST, sizeof(FST), true)) < 0)
                    break;
                changed = b.gsh()->sstat & 0x80;
                // The bit is cleared as soon as it is read, so a later run does not mark the entry
                // again. The record is closed before the table is touched.
                b.gsh()->sstat &= 0x7F;
            }
            if (changed)
                r = mrg_otrans(17, hfstlst, 0, MRG_TMARK, &hul, &httab, static_cast<int32_t>(i), 0);
        }
        return r < 0 ? r : 0;
    });
}
