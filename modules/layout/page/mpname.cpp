// Master-page names, kept in the master page's sub-page behind its handles, the selection flag the
// module's dialogs set on master pages, and the switch of layout pages from one master page to
// another.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "page.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

// Reads and writes master-page names and finds master pages by name or by selection flag. A name
// lies in a sub-page object, behind its header and handle table; name_holder works out where, and
// the name functions go through it. Searches pass a callback to each_master, which steps over the
// right half of each pair in a facing document. mpg_replace works on the store's owner links
// instead, moving layout pages from one master entry to another.
constexpr uint8_t kSubPage = 2;
// Includes the terminator, so a name has at most 259 characters.
constexpr uint32_t kNameMax = 260;

// The sub-page that holds a master page's name: the object itself when it is one.
int32_t name_holder(int32_t mpg, int32_t* sub, uint32_t* off, uint32_t* size)
{
    PGH pg;
    int32_t r = emm_get(mpg, 0, sizeof pg, &pg);
    if (r < 0)
        return r;
    *sub = mpg;
    // A main page has no name of its own; its first sub-page, the first handle behind the header,
    // holds it. pg is then read again, because the offset below depends on the sub-page's own
    // nsub.
    if (pg.hd.stype != kSubPage) {
        if (pg.nsub == 0)
            return DSM_ENOTFOUND;
        if ((r = emm_get(mpg, sizeof(PGH), 4, sub)) < 0 || (r = emm_get(*sub, 0, sizeof pg, &pg)) < 0)
            return r;
    }
    // The name starts after the header and 4 bytes for each handle, so with nsub 3 it is 12 bytes
    // past the header. The sum is made in 64 bits so that a large nsub cannot wrap, and is capped
    // at the object's size, which keeps size - off from going below zero.
    if ((r = emm_size(*sub, size)) < 0)
        return r;
    *off = uint32_t(std::min<uint64_t>(sizeof(PGH) + uint64_t{4} * pg.nsub, *size));
    return 0;
}

// The name as it stands in the object: never beyond its end, never longer than kNameMax - 1.
int32_t read_name(int32_t mpg, std::string* name)
{
    int32_t sub = 0;
    uint32_t off = 0, size = 0;
    int32_t r = name_holder(mpg, &sub, &off, &size);
    if (r < 0)
        return r;
    // With 300 bytes behind the offset, 259 are read; with none, the name is empty.
    const uint32_t room = std::min(size - off, kNameMax - 1);
    std::string s(room, '\0');
    if (room && (r = emm_get(sub, off, room, s.data())) < 0)
        return r;
    // The stored bytes need not contain a terminator, so the search for one is limited to what was
    // read.
    s.resize(strnlen(s.data(), room));
    *name = std::move(s);
    return 0;
}

int32_t master_list(int32_t hdoc, int32_t* list, int16_t* db)
{
    // A document handle of 0 means the current document.
    if (!hdoc && !(hdoc = pgm_gchdoc()))
        return DSM_ENOTFOUND;
    DOC d;
    int32_t r = emm_get(hdoc, 0, sizeof d, &d);
    if (r < 0)
        return r;
    *list = d.mpglst;
    *db = (d.hd.sstat & 0x80) ? 1 : 0;
    return 0;
}

// Calls f(position, entry) for the first entry of every master page of a list until it answers
// non-zero; that answer, 0 at the end, or an error.
template <class F>
int32_t each_master(int32_t list, int16_t db_mode, int32_t start, F f)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(list, &n);
    const uint32_t step = db_mode ? 2 : 1;
    // A facing list of six entries is visited at 0, 2 and 4. A start other than 0 must therefore
    // be the position of a left entry. The count is read once, so f must not add or remove
    // entries.
    for (uint32_t i = uint32_t(std::max(start, 0)); r >= 0 && i < n; i += step) {
        int32_t h = 0;
        if ((r = dsm_lstsub(list, i, &h)) < 0)
            return r;
        if ((r = f(int32_t(i), h)) != 0)
            return r;
    }
    return r < 0 ? r : 0;
}

int32_t set_gstat(int32_t h, uint8_t clear, uint8_t set)
{
    GSH g;
    int32_t r = emm_get(h, 0, sizeof g, &g);
    if (r < 0)
        return r;
    // Bits are cleared before others are set, so a bit in both masks ends up set. Clearing 0x20 in
    // 0x21 leaves 0x01.
    g.gstat = uint8_t((g.gstat & ~clear) | set);
    return emm_put(h, 0, sizeof g, &g);
}

}  // namespace

int32_t mpg_cpyname(int32_t mpg, char* str, int32_t size, char fill)
{
    if (size <= 0)
        return 0;
    std::string name;
    const int32_t r = read_name(mpg, &name);
    if (r < 0)
        return r;
    // For the name "Cover" and size 8, a fill of '.' gives "Cover..." without a terminator, while
    // fill 0 gives "Cover" and its terminator. Size 4 with fill 0 cuts it to "Cov".
    if (fill) {
        const size_t n = std::min(name.size(), size_t(size));
        std::memcpy(str, name.data(), n);
        std::memset(str + n, fill, size_t(size) - n);
    } else {
        const size_t n = std::min(name.size(), size_t(size) - 1);
        std::memcpy(str, name.data(), n);
        str[n] = '\0';
    }
    return 0;
}

int32_t mpg_chgname(int32_t mpg, const char* str)
{
    int32_t sub = 0;
    uint32_t off = 0, size = 0;
    int32_t r = name_holder(mpg, &sub, &off, &size);
    if (r < 0)
        return r;
    const uint32_t len = uint32_t(strnlen(str, kNameMax - 1));
    std::string name(str, len);
    // The object is resized before writing so that it ends right after the new terminator: "Left"
    // needs off + 5 bytes. Whatever followed the offset is replaced.
    if ((r = emm_resz(sub, off + len + 1, nullptr)) < 0)
        return r;
    // The terminator comes from the string copy, which has one even where str was cut at 259
    // characters.
    return emm_put(sub, off, len + 1, name.data());
}

int32_t mpg_cmpname(int32_t mpg, const char* str, int32_t* cmp)
{
    std::string name;
    const int32_t r = read_name(mpg, &name);
    if (r < 0)
        return r;
    // str is the left operand, so -1 means that it sorts before the stored name. strcmp promises
    // just a sign, hence the reduction to -1, 0 or 1.
    const int c = std::strcmp(str, name.c_str());
    *cmp = c < 0 ? -1 : c > 0 ? 1 : 0;
    return 0;
}

int32_t unique_mpgname(int32_t hdoc, const char* name, int16_t* korrekt)
{
    int32_t list = 0;
    int16_t db = 0;
    *korrekt = 0;
    int32_t r = master_list(hdoc, &list, &db);
    if (r < 0)
        return r;
    r = each_master(list, db, 0, [&](int32_t, int32_t h) -> int32_t {
        int32_t cmp = 0;
        const int32_t e = mpg_cmpname(h, name, &cmp);
        // A match answers 1, which ends the walk at once. A full walk gives 0, so an empty list
        // leaves the name unique; after an error *korrekt stays 0.
        return e < 0 ? e : cmp == 0 ? 1 : 0;
    });
    if (r < 0)
        return r;
    *korrekt = r == 0 ? 1 : 0;
    return 0;
}

int32_t mpg_findh(const char* name, int32_t* hlosmain, int32_t* hrmain, int32_t* hsub)
{
    *hlosmain = *hrmain = *hsub = 0;
    int32_t list = 0;
    int16_t db = 0;
    int32_t r = master_list(0, &list, &db);
    if (r < 0)
        return r;
    // Stays -1 if no name matches, which is a success with all handles 0. Among equal names the
    // first in list order wins.
    int32_t at = -1;
    r = each_master(list, db, 0, [&](int32_t i, int32_t h) -> int32_t {
        int32_t cmp = 0;
        const int32_t e = mpg_cmpname(h, name, &cmp);
        if (e < 0)
            return e;
        if (cmp != 0)
            return 0;
        at = i;
        *hlosmain = h;
        return 1;
    });
    if (r < 0 || at < 0)
        return r < 0 ? r : 0;
    if (db && (r = dsm_lstsub(list, uint32_t(at + 1), hrmain)) < 0)
        return r;
    PGH pg;
    if ((r = emm_get(*hlosmain, 0, sizeof pg, &pg)) < 0)
        return r;
    // The sub-page is the first handle behind the left entry's header; without sub-pages *hsub
    // stays 0.
    return pg.nsub ? emm_get(*hlosmain, sizeof(PGH), 4, hsub) : 0;
}

int32_t mpg_desall(int32_t list, int16_t db_mode)
{
    // Clearing the left entries is enough, as mp_select sets the flag on those alone.
    return each_master(list, db_mode, 0, [](int32_t, int32_t h) { return set_gstat(h, MPG_SELECTED, 0); });
}

int32_t find_sel_mpg(int32_t list, int16_t db_mode, int32_t start, int32_t* idx, int32_t* hmpg)
{
    // start is the position of the previous hit, so the search begins one master page later: at 6
    // after 4 in a facing document, at 5 in a single-sided one. When nothing is found, *idx and
    // *hmpg keep their values.
    const int32_t first = start < 0 ? 0 : start + (db_mode ? 2 : 1);
    const int32_t r = each_master(list, db_mode, first, [&](int32_t i, int32_t h) -> int32_t {
        GSH g;
        const int32_t e = emm_get(h, 0, sizeof g, &g);
        if (e < 0)
            return e;
        if (!(g.gstat & MPG_SELECTED))
            return 0;
        *idx = i;
        *hmpg = h;
        return 1;
    });
    return r < 0 ? r : r == 0 ? DSM_ENOTFOUND : 0;
}

int32_t mpg_replace(int16_t db_mode, const int32_t old[2], const int32_t nw[2])
{
    for (int k = 0; k <= (db_mode ? 1 : 0); ++k) {
        // Left and right halves are handled separately, so a missing half or one that is its own
        // replacement is passed over without affecting the other.
        if (!old[k] || !nw[k] || old[k] == nw[k])
            continue;
        // The users are gathered first: switching them changes the owner list being walked.
        std::vector<int32_t> users;
        int32_t r = dsm_ownfunc(
            old[k],
            [](DOWNER* d) -> int32_t {
                // Lists own the master page too, and those links must stay; only page owners are
                // switched. The lambda captures nothing so that it can serve as a plain callback,
                // and the vector reaches it through par.
                if (d->type == RK_PGH)
                    static_cast<std::vector<int32_t>*>(d->par)->push_back(d->hown);
                return 0;
            },
            0, &users);
        // Stops at the first failure; pages switched before it stay switched.
        for (size_t i = 0; r >= 0 && i < users.size(); ++i)
            r = dsm_overlink(old[k], nw[k], users[i]);
        if (r < 0)
            return r;
    }
    return 0;
}
