// Spreads and sub-page lists: regrouping the frames of facing pages.

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "access.h"
#include "frames.h"
#include "pagerec.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/spread.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::read_gsh;
using vxk_store::same_handle;
using vxk_store::stored;

namespace {

// Groups can hold groups, so shift_frame and text_frames recurse through member lists. Both count
// the depth and answer kDamaged past this bound, so that a group which leads back to itself ends
// in an error instead of exhausting the stack.
constexpr int kMaxNesting = 256;
constexpr int32_t kDamaged = -25;
constexpr uint8_t kMasterPage = 0x80;

using Handles = std::vector<int32_t>;

// A page on an existing sub-page, from the program defaults.
int32_t make_page(int16_t mode, int32_t side, int32_t* phpgh, int32_t hsub, int32_t href, int32_t hfplo) {
    return dom_crpgh(mode, side, phpgh, &hsub, href, hfplo, nullptr, nullptr);
}

// On failure the vector already has its full length but holds zeros or older values from the
// failing item on, so callers must look at the result before they use it.
int32_t list_items(int32_t hlst, Handles* out) {
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    if (r < 0) return r;
    out->resize(n);
    for (uint32_t i = 0; i < n && r >= 0; ++i) r = dsm_lstsub(hlst, i, &(*out)[i]);
    return r;
}

// A page list given as 0 is the current document's.
int32_t resolve_list(int32_t hlst, bool masters, int32_t* out) {
    *out = hlst;
    // The list comes back through out in both cases, and it is a borrowed handle: for 0 it is read
    // from the current document's record, with DSM_ENOTFOUND when no document is current.
    if (hlst != 0) return 0;
    const int32_t hdoc = pgm_gchdoc();
    if (hdoc == 0) return DSM_ENOTFOUND;
    DOC d;
    int32_t r = emm_get(hdoc, 0, sizeof(DOC), &d);
    if (r == 0) *out = masters ? d.mpglst : d.lpglst;
    return r;
}

// The width of a page for all shifts: that of the first layout page's format.
int32_t page_width(const Handles& pages, int32_t* pw) {
    // An empty list has no format to measure. DSM_EINDEX keeps the shift callers from working with
    // an unset width.
    if (pages.empty()) return DSM_EINDEX;
    int32_t hfplo;
    int32_t r = pgm_hplo(pages[0], &hfplo, nullptr);
    uint32_t w, h;
    if (r == 0) r = plo_size(hfplo, &w, &h);
    if (r == 0) *pw = static_cast<int32_t>(w);
    return r;
}

// The side is -1 for a single page, 0 for the left and 1 for the right page of a spread. An stype
// of 0 leaves the stored type as it is, which pgm_sublshift uses; subrep_list and mpgref pass 1
// with side -1 and 3 with a real side. Callers that need the former side must read the page before
// this call.
int32_t set_side(int32_t hpgh, int32_t stype, int32_t side) {
    Block b;
    int32_t r = open_record(b, hpgh, RK_PGH, sizeof(PGH), true);
    if (r < 0) return r;
    if (stype > 0) b.gsh()->stype = static_cast<uint8_t>(stype);
    b.as<PGH>()->mpidx = side;
    return 0;
}

// A frame belongs to the left side when its centre lies left of the spine.
bool left_of_spine(const FRH& f) {
    // Spine coordinates have their zero at the fold. With width 150, a frame at -100 has its
    // centre at -25 and counts as left, while one at -50 has its centre at 25 and counts as right.
    // The sum is taken in 64 bits so that extreme positions do not wrap.
    return int64_t{f.xpos} + f.width / 2 < 0;
}

// The kind is checked before the larger frame part is copied. Callers that walk mixed lists take
// DSM_EKIND as "not a frame" and pass over the item.
int32_t read_frame(int32_t h, FRH* f) {
    GSH g;
    int32_t r = read_gsh(h, &g);
    if (r < 0) return r;
    if (g.type != RK_FRH) return DSM_EKIND;
    return emm_get(h, 0, sizeof(FRH), f);
}

// Moves a frame by d, a group with all its members; master frames stay where they are. A new
// owner other than 0 is written into the frame.
int32_t shift_frame(int32_t hfrh, int32_t d, int32_t owner, int depth) {
    if (depth > kMaxNesting) return kDamaged;
    Block b;
    int32_t r = open_record(b, hfrh, RK_FRH, sizeof(FRH), true);
    if (r < 0) return r;
    FRH* f = b.as<FRH>();
    // The owner is written before the early return, so a frame that does not move, a master frame
    // included, is still handed to its new sub-page.
    if (owner) f->hd.own = stored(owner);
    if (d == 0 || f->hd.stype == 2) return 0;
    f->xpos += d;
    f->oxpos += d;
    if (f->hd.stype < 3) return 0;
    // The record is closed before inline_list opens it again and before the members are opened in
    // turn.
    b.close();
    Handles members;
    r = inline_list(hfrh, &members);
    // Members get owner 0, which leaves their owner field alone: just the outermost frame changes
    // hands. Members that are no frames are skipped, and their DSM_EKIND does not end the loop.
    for (size_t i = 0; r >= 0 && i < members.size(); ++i)
        if ((r = shift_frame(members[i], d, 0, depth + 1)) == DSM_EKIND) r = 0;
    return r;
}

// A frame goes to sub-page s, moved by d.
int32_t give_frame(int32_t hfrh, int32_t s, int32_t d) {
    return shift_frame(hfrh, d, s, 0);
}

// Every frame of sub-page s goes to s, each moved by what shift(frame header) says.
template <class Shift>
int32_t give_frames(int32_t s, Shift shift) {
    Handles frames;
    int32_t r = inline_list(s, &frames);
    for (size_t i = 0; r >= 0 && i < frames.size(); ++i) {
        FRH f;
        // The header is read before give_frame overwrites the owner. The shift functions of
        // subrep_list and pgm_sublshift compare that old owner with the page's former sub-page to
        // tell which page a frame came from.
        if ((r = read_frame(frames[i], &f)) < 0) break;
        r = give_frame(frames[i], s, shift(f));
    }
    return r;
}

// Text frames of a sub-page, also inside groups.
int32_t text_frames(const Handles& frames, std::vector<std::pair<int32_t, FRH>>* out, int depth) {
    if (depth > kMaxNesting) return kDamaged;
    for (int32_t h : frames) {
        FRH f;
        int32_t r = read_frame(h, &f);
        if (r == DSM_EKIND) continue;
        if (r < 0) return r;
        // A group contributes its text members instead of itself. Each entry pairs the text's
        // handle with the header of the frame showing it, because check_ftxflags needs the frame's
        // position to decide the side.
        if (f.hd.stype >= 3) {
            Handles members;
            if ((r = inline_list(h, &members)) < 0 || (r = text_frames(members, out, depth + 1)) < 0)
                return r;
        } else if (f.hd.stype == 1) {
            int32_t hftx;
            if (frame_ftx(h, &hftx, nullptr) == 0) out->push_back({hftx, f});
        }
    }
    return 0;
}

// Where two pages share a sub-page, the per-page text mark 0x40 stays on the left side's frame
// only and 0x20 on the right side's, per text kind.
int32_t check_ftxflags(int32_t s) {
    Handles frames;
    int32_t r = inline_list(s, &frames);
    std::vector<std::pair<int32_t, FRH>> texts;
    if (r < 0 || (r = text_frames(frames, &texts, 0)) < 0) return r;
    constexpr uint8_t kMarks[2] = {0x40, 0x20};
    // A zero entry means that no text of this kind on this side carries the mark. Texts of other
    // kinds are left out of the table and keep their marks.
    int32_t seen[2][2][3] = {};  // mark, side (0 left), kind (normal, footnote, index)
    for (const auto& [hftx, f] : texts) {
        GSH g;
        if ((r = read_gsh(hftx, &g)) < 0) return r;
        const int kind = g.stype == 1 ? 0 : g.stype == 2 ? 1 : g.stype == 0x80 ? 2 : -1;
        if (kind < 0) continue;
        const int side = left_of_spine(f) ? 0 : 1;
        for (int m = 0; m < 2; ++m)
            if (g.sstat & kMarks[m]) seen[m][side][kind] = hftx;
    }
    for (int kind = 0; kind < 3; ++kind) {
        for (int m = 0; m < 2; ++m) {
            // A mark is taken away just where both sides carry it, so a mark found on one side
            // alone stays there, whichever side that is. For 0x40 (m = 0) the right text loses it,
            // for 0x20 (m = 1) the left one.
            if (!seen[m][0][kind] || !seen[m][1][kind]) continue;
            Block b;
            if ((r = b.open(seen[m][m == 0 ? 1 : 0][kind], true)) < 0) return r;
            b.gsh()->sstat &= static_cast<uint8_t>(~kMarks[m]);
        }
    }
    return 0;
}

// A leftover sub-page: its master frames go with it, other frames belong to their owners. A
// sub-page that some page still holds is not leftover and stays.
void spg_del(int32_t s) {
    // The owner test lets callers pass whole slot lists, existing sub-pages among them: one that a
    // page still owns is left untouched. Records of another kind and handles that cannot be read
    // are passed over too.
    GSH g;
    if (read_gsh(s, &g) < 0 || g.type != RK_PGH || g.own != 0) return;
    Handles frames;
    if (inline_list(s, &frames) == 0) {
        for (int32_t h : frames) {
            GSH fg;
            if (read_gsh(h, &fg) == 0 && fg.type == RK_FRH && fg.stype == 2 && same_handle(fg.own, s))
                emm_rel(h);
        }
    }
    emm_rel(s);
}

// Slots set to 0 were handed out to pages or are already deleted. What remains is offered to
// spg_del, and then the list block itself is released, so the list handle is dead afterwards.
void pgsub_del(int32_t hsublst, const Handles& slots) {
    for (size_t i = slots.size(); i-- > 0;)
        if (slots[i]) spg_del(slots[i]);
    emm_rel(hsublst);
}

int32_t read_slots(int32_t hsublst, Handles* slots) {
    uint32_t size = 0;
    int32_t r = emm_size(hsublst, &size);
    if (r < 0) return r;
    slots->assign(size / 4, 0);
    return size >= 4 ? emm_get(hsublst, 0, size / 4 * 4, slots->data()) : 0;
}

// A new sub-page, with a master frame for the contents of the master page when asked.
int32_t new_subpage(bool with_master, int32_t* ps) {
    int32_t s, f;
    int32_t r = dsm_ocreate(RK_PGH, 2, &s);
    if (r < 0 || !with_master) {
        *ps = s;
        return r;
    }
    // The frame starts with width and height 1. If filling or linking it fails, the frame is
    // released first and then the sub-page, so the caller gets either both records or none.
    if ((r = dsm_ocreate(RK_FRH, 2, &f)) == 0) {
        const uint32_t one[2] = {1, 1};
        r = emm_put(f, offsetof(FRH, width), sizeof(one), one);
        if (r == 0) r = dsm_link(f, s);
        if (r < 0) emm_rel(f);
    }
    if (r < 0) {
        emm_rel(s);
        return r;
    }
    *ps = s;
    return 0;
}

// Moves the frames of R that go to L (mode 1 all, else those left of the spine) to the end of L;
// mode 0 gives L a copy of each master frame.
int32_t sort_pair(int32_t L, int32_t R, int16_t mode) {
    // Only the lists change here. The moved frames keep R as their owner until give_frames runs,
    // and the later steps rely on this to tell newcomers from frames that were there before.
    Handles frames;
    int32_t r = inline_list(R, &frames);
    if (r < 0) return r;
    Handles to_left;
    std::vector<uint32_t> leaving;
    auto drop_copies = [&] {
        // Among the collected handles, those that do not stand in R's own list are the copies made
        // here, and just these are released. The others still belong to R, whose list has not been
        // changed at this point.
        for (size_t i = 0; i < to_left.size(); ++i)
            if (std::find(frames.begin(), frames.end(), to_left[i]) == frames.end()) emm_rel(to_left[i]);
    };
    for (uint32_t i = 0; i < frames.size(); ++i) {
        FRH f;
        if ((r = read_frame(frames[i], &f)) == DSM_EKIND) continue;
        if (r < 0) break;
        if (f.hd.stype == 2) {
            int32_t copy;
            if (mode == 0 && (r = emm_dup(frames[i], &copy)) == 0) {
                to_left.push_back(copy);
                // The copy must not share the original's cache list.
                const int32_t none[5] = {};
                // The zeros clear the four 32-bit values from oxpos on and then the cache handle.
                // The original stays on R with its cache untouched.
                r = emm_put(copy, offsetof(FRH, oxpos), 4 * 4, none);
                if (r == 0) r = emm_put(copy, offsetof(FRH, hcache), 4, none);
            }
        } else if (mode == 1 || left_of_spine(f)) {
            to_left.push_back(frames[i]);
            leaving.push_back(i);
        }
        if (r < 0) break;
    }
    if (r < 0 || to_left.empty()) {
        drop_copies();
        return r;
    }
    {
        // The handles are added to L first and removed from R afterwards, so a failure up to here
        // leaves both lists as they were and costs just the copies. The inner scope closes L
        // before R is opened.
        Block l;
        if ((r = open_record(l, L, RK_PGH, sizeof(PGH), true)) < 0) {
            drop_copies();
            return r;
        }
        const uint32_t n = l.as<PGH>()->nsub;
        const uint32_t at = sizeof(PGH) + 4 * n;
        // The count in the record is checked against the block's real size in 64 bits before it is
        // used as an insert position.
        if (!l.has(sizeof(PGH), uint64_t{4} * n)) {
            drop_copies();
            return kDamaged;
        }
        if ((r = l.insert(at, static_cast<uint32_t>(4 * to_left.size()))) < 0) {
            drop_copies();
            return r;
        }
        for (size_t i = 0; i < to_left.size(); ++i)
            l.set_i32(at + static_cast<uint32_t>(4 * i), stored(to_left[i]));
        l.as<PGH>()->nsub = n + static_cast<uint32_t>(to_left.size());
    }
    Block rb;
    if ((r = open_record(rb, R, RK_PGH, sizeof(PGH), true)) < 0) return r;
    // Removal runs from the highest index down, so the lower ones stay valid. With entries 1 and 3
    // leaving, entry 3 goes first; the other way round, the old entry 3 would have slid to place
    // 2.
    for (size_t j = leaving.size(); j-- > 0;)
        if ((r = rb.remove(sizeof(PGH) + 4 * leaving[j], 4)) < 0) return r;
    rb.as<PGH>()->nsub -= static_cast<uint32_t>(leaving.size());
    return 0;
}

// Page p gives up its sub-page for s; an old sub-page that no page holds any more is deleted,
// and cleared from the slots after k so that nothing uses it again.
int32_t replace_subpage(int32_t page, int32_t old, int32_t s, Handles* slots, size_t k) {
    // A page that already holds s needs no relinking, which is the usual case for one page of each
    // pair.
    if (same_handle(old, s)) return 0;
    int32_t r = dsm_overlink(old, s, page);
    // DSM_NOOWNER and DSM_NOLIVE report that the old sub-page lost its last page. With another
    // non-negative answer it is still in use and must stay, in the record store as well as in the
    // slots.
    if (r < 0 || (r != DSM_NOOWNER && r != DSM_NOLIVE)) return r < 0 ? r : 0;
    for (size_t j = k + 1; j < slots->size(); ++j)
        if (same_handle((*slots)[j], old)) (*slots)[j] = 0;
    r = dsm_isodel(r, old);
    return r < 0 ? r : 0;
}

// A cleared slot counts as missing, just like an index past the end, so a range with more pages
// than sub-pages stops with DSM_EINDEX and does not link a page to handle 0.
int32_t slot_at(const Handles& slots, size_t k, int32_t* s) {
    if (k >= slots.size() || slots[k] == 0) return DSM_EINDEX;
    *s = slots[k];
    return 0;
}

// An end of -1 stands for the last page; in an empty list it stays -1. The start is not adjusted
// here, since -1 has a meaning of its own for mode 2 in crsublst, so each caller checks the range
// itself.
int32_t resolve_range(int32_t hpggsl, int32_t* plist, Handles* pages, int32_t* to) {
    int32_t r = resolve_list(hpggsl, false, plist);
    if (r == 0) r = list_items(*plist, pages);
    if (r == 0 && *to == -1) *to = static_cast<int32_t>(pages->size()) - 1;
    return r;
}

// Builds a block of sub-page handles for the pages of a range, in page order. Mode 0 puts a new
// empty sub-page before each existing one, to take the left half when a spread is parted. Modes 1
// and 2 list the existing ones, and mode 2 with from = -1 adds a new one at the front. Two spreads
// A and B give N1, A, N2, B in mode 0 and N, A, B in mode 2 from -1. Unused places at the end hold
// 0.
int32_t crsublst(int32_t hpggsl, int16_t mode, int32_t from, int32_t to, int32_t* hsublst) {
    *hsublst = 0;
    if (mode < 0 || mode > 2) return DSM_EKIND;
    int32_t hlst;
    Handles pages;
    int32_t r = resolve_range(hpggsl, &hlst, &pages, &to);
    if (r < 0) return r;
    const int64_t count = mode != 2    ? int64_t{to} - from + 1
                          : from == -1 ? (int64_t{to} + 1) / 2 + 1
                                       : (int64_t{to} - from + 1) / 2 + 1;
    // An empty range is no error: the result is 0 and the list handle stays 0, which callers test
    // before going on.
    if (count < 1 || to < from) return 0;
    if (from < (mode == 2 ? -1 : 0) || to >= static_cast<int64_t>(pages.size())) return DSM_EINDEX;
    const int32_t first = std::max(from, 0);
    // Room for every sub-page the range can hold, not only for ranges paired into spreads.
    const size_t npages = static_cast<size_t>(to - first + 1);
    const size_t room =
        std::max<size_t>(static_cast<size_t>(count), mode == 0 ? 2 * npages : npages + (from == -1 ? 1 : 0));
    Handles slots;
    slots.reserve(room);
    PGH last;
    // A left page closing the range without a partner has nothing to part, so its sub-page gets no
    // new one beside it. This keeps one slot for each page, as subrep_list expects in mode 0.
    const bool lone_left = mode == 0 && read_page(pages[to], &last) == 0 && last.mpidx == 0;
    auto fail = [&](int32_t e) {
        // The slots mix new sub-pages with those still held by pages. spg_del tells them apart by
        // the owner, so just the new ones are removed.
        for (int32_t s : slots) spg_del(s);
        return e;
    };
    int32_t s;
    if (mode == 2 && from == -1) {
        if ((r = new_subpage(true, &s)) < 0) return r;
        slots.push_back(s);
    }
    int32_t added = 0;
    for (int32_t p = first; p <= to; ++p) {
        int32_t sub;
        if ((r = first_subpage(pages[p], &sub)) < 0) return fail(r);
        // The two pages of a spread follow each other and share a sub-page, so comparing with the
        // one added last is enough to list it once.
        if (same_handle(sub, added)) continue;
        if (mode == 0 && !(lone_left && p == to)) {
            if ((r = new_subpage(false, &s)) < 0) return fail(r);
            slots.push_back(s);
        }
        slots.push_back(sub);
        added = sub;
    }
    // The padding gives the block its full room. subsort skips pairs with a 0 in them, and slot_at
    // refuses such a slot.
    slots.resize(room, 0);
    int32_t h;
    void* a;
    if ((r = emm_alloc(static_cast<uint32_t>(4 * room), 0, &h, &a)) < 0) return fail(r);
    std::copy(slots.begin(), slots.end(), static_cast<int32_t*>(a));
    emm_ewrite(h);
    *hsublst = h;
    return 0;
}

// Distributes frames between neighbouring slots. Modes 0 and 1 treat the list as separate pairs
// (0,1), (2,3); mode 2 takes overlapping pairs (0,1), (1,2), so that each sub-page passes its left
// half to the one before. The ascending order matters there: with N, A, B, A first gives its left
// frames to N and then receives those of B. In the opposite order B's frames would travel on to N.
int32_t subsort(int32_t hsublst, int16_t mode) {
    Handles slots;
    int32_t r = read_slots(hsublst, &slots);
    if (r < 0 || slots.size() < 2) return r;
    if (mode < 0 || mode > 2) return PGM_EMODE;
    const size_t step = mode == 2 ? 1 : 2;
    for (size_t k = 0; k + 1 < slots.size(); k += step) {
        if (slots[k] == 0 || slots[k + 1] == 0) continue;
        if ((r = sort_pair(slots[k], slots[k + 1], mode)) < 0) return r;
    }
    return 0;
}

// Hands the sorted sub-pages to the pages of the range and brings frame positions in line with
// each page's new side. Mode 0 makes single pages and uses one slot per page. The other modes make
// spreads: both pages take slot k, and k then moves on by 2, past the partner slot whose frames
// subsort has merged into it. A slot is set to 0 once it is used, so that pgsub_del at the end
// finds just the leftovers.
int32_t subrep_list(int32_t hpggsl, int32_t hsublst, int16_t mode, int32_t from, int32_t to) {
    int32_t hlst, pw;
    Handles pages, slots;
    int32_t r = resolve_range(hpggsl, &hlst, &pages, &to);
    if (r < 0 || to < from) return r;
    if (from < 0 || to >= static_cast<int32_t>(pages.size())) return DSM_EINDEX;
    if ((r = read_slots(hsublst, &slots)) < 0 || (r = page_width(pages, &pw)) < 0) return r;
    size_t k = 0;
    int32_t side = -1;
    for (int32_t p = from; p <= to; ++p) {
        int32_t s, old;
        PGH pg;
        if ((r = slot_at(slots, k, &s)) < 0 || (r = read_page(pages[p], &pg)) < 0 ||
            (r = first_subpage(pages[p], &old)) < 0)
            return r;
        // The former side is kept from the header read above, because set_side overwrites it in
        // the record.
        const int32_t old_side = pg.mpidx;
        side = mode == 0 ? -1 : (p - from) % 2;
        if ((r = set_side(pages[p], mode == 0 ? 1 : 3, side)) < 0 ||
            (r = replace_subpage(pages[p], old, s, &slots, k)) < 0)
            return r;
        // On a left side, positions run from -pw to 0. With a page width of 1000, a frame at -800
        // moves to 200. Former right sides and single pages already count from 0 and stay.
        if (mode == 0) {
            // Spine coordinates of a former left side become its own.
            if ((r = give_frames(s, [&](const FRH&) { return old_side == 0 ? pw : 0; })) < 0) return r;
            slots[k++] = 0;
        } else if (side == 0) {
            // A former single page becomes the left side: its frames move left of the spine.
            r = give_frames(
                s, [&](const FRH& f) { return old_side < 0 && same_handle(f.hd.own, old) ? -pw : 0; });
            // The frames merged in from the partner page still name their old sub-page as owner,
            // so they are not shifted and keep their positions right of the spine.
            if (r < 0) return r;
        } else {
            // The text marks can be compared only now, when the left page's frames lie left of the
            // spine and both pages share the sub-page.
            if ((r = check_ftxflags(s)) < 0) return r;
            slots[k] = 0;
            if (k + 1 < slots.size()) slots[k + 1] = 0;
            k += 2;
        }
    }
    // The range ended on a left page, so the step that closes a spread did not run for the last
    // slot and is made up for here.
    if (mode == 1 && side == 0) {
        if ((r = check_ftxflags(slots[k])) < 0) return r;
        slots[k] = 0;
    }
    pgsub_del(hsublst, slots);
    return 0;
}

// Takes the list over: on failure its block goes, the sub-pages stay as far as they were handed
// out.
int32_t subrep(int32_t hpggsl, int32_t hsublst, int16_t mode, int32_t from, int32_t to) {
    // Without a list or with an empty range nothing is done, and a list that was passed stays with
    // the caller. An end of -1 is let through because subrep_list resolves it to the last page.
    if (hsublst == 0 || (to < from && to != -1)) return 0;
    const int32_t r = subrep_list(hpggsl, hsublst, mode, from, to);
    if (r < 0) emm_rel(hsublst);
    return r;
}

int32_t master_index(int32_t hmpgsl, int32_t hpgh, uint32_t* pidx) {
    PGH pg;
    int32_t r = read_page(hpgh, &pg);
    if (r == 0) r = dsm_lstidx(hmpgsl, pg.hmpg, pidx);
    return r;
}

// Callers pass a neighbour's index, such as mi - 1 or mi + 1, without checking it; the range test
// here turns a missing partner master into DSM_EINDEX. A page that already has the wanted master
// is left alone.
int32_t relink_master(int32_t hpgh, const Handles& masters, int64_t idx) {
    if (idx < 0 || idx >= static_cast<int64_t>(masters.size())) return DSM_EINDEX;
    PGH pg;
    int32_t r = read_page(hpgh, &pg);
    if (r < 0 || same_handle(pg.hmpg, masters[static_cast<size_t>(idx)])) return r;
    r = dsm_overlink(pg.hmpg, masters[static_cast<size_t>(idx)], hpgh);
    return r < 0 ? r : 0;
}

// Keeps master pages in step with layout pages. In a double-sided list the masters stand in pairs,
// left at even and right at odd indexes. Mode 0 reduces the pairs to single masters, mode 1 makes
// a pair of each single master, and mode 2 changes no master but moves pages to the partner that
// fits their side.
int32_t mpgref(int16_t mode, int32_t hlpgsl, int32_t from, int32_t to, int32_t hmpgsl, int32_t start) {
    int32_t r = resolve_list(hmpgsl, true, &hmpgsl);
    Handles pages, masters;
    if (r < 0 || (r = list_items(hmpgsl, &masters)) < 0) return r;
    // Modes 0 and 1 stop before `to`, with -1 for all; mode 2 includes it. Without a layout page
    // list no page is touched.
    int64_t lo = 0, end = 0;
    if (hlpgsl != 0) {
        lo = from;
        if ((r = list_items(hlpgsl, &pages)) < 0) return r;
        const int64_t n = static_cast<int64_t>(pages.size());
        end = mode == 2 ? (to == -1 ? n - 1 : to) + 1 : (to == -1 ? n : to);
        if (from < 0 || end > n) return DSM_EINDEX;
    }
    uint32_t mi;
    switch (mode) {
        case 0:
            // Left pages move to the right master of their pair first. Only then can the left
            // masters below be unlinked and removed without layout pages of the range still
            // pointing at them.
            for (int64_t p = lo; p < end; ++p) {
                PGH pg;
                if ((r = read_page(pages[p], &pg)) < 0) return r;
                if (pg.mpidx != 0) continue;
                if ((r = master_index(hmpgsl, pages[p], &mi)) < 0 ||
                    (r = relink_master(pages[p], masters, int64_t{mi} + 1)) < 0)
                    return r;
            }
            // Going down from the end keeps the remaining indexes valid. With four masters, 3
            // becomes single and 2 goes, then 1 becomes single and 0 goes.
            for (int64_t i = static_cast<int64_t>(masters.size()) - 1; i > 0; i -= 2) {
                if ((r = set_side(masters[i], 1, -1)) < 0 || (r = dsm_unlink(masters[i - 1], hmpgsl)) < 0 ||
                    (r = dsm_isodel(r, masters[i - 1])) < 0)
                    return r;
            }
            return 0;
        case 1:
            for (size_t i = 0; i < masters.size(); i += 2) {
                PGH m;
                int32_t sub, left;
                if ((r = read_page(masters[i], &m)) < 0 || (r = first_subpage(masters[i], &sub)) < 0 ||
                    (r = make_page(1, 0, &left, sub, m.loc, m.hmpg)) < 0)
                    return r;
                // Until it is linked into the list, the new left master belongs to nobody else, so
                // it is deleted here when a step fails.
                if ((r = set_side(masters[i], 3, 1)) < 0 ||
                    (r = dsm_glink(static_cast<uint32_t>(i), left, hmpgsl)) < 0) {
                    dsm_odelete(left);
                    return r;
                }
                // The vector follows the list, so that indexes from master_index fit both. The
                // masters A, B become a, A, B and then a, A, b, B, and the step of 2 skips each
                // finished pair.
                masters.insert(masters.begin() + static_cast<std::ptrdiff_t>(i), left);
            }
            for (int64_t p = lo; p < end; ++p) {
                // These are the pages that will stand on the left: offsets 0, 2, 4 from the start
                // of the range, or 1, 3, 5 when start is set because the range opens with a right
                // page. Their master's new left twin stands directly before it.
                if ((p - from) % 2 != (start ? 1 : 0)) continue;
                if ((r = master_index(hmpgsl, pages[p], &mi)) < 0 ||
                    (r = relink_master(pages[p], masters, int64_t{mi} - 1)) < 0)
                    return r;
            }
            return 0;
        case 2:
            for (int64_t p = lo; p < end; ++p) {
                PGH pg;
                if ((r = read_page(pages[p], &pg)) < 0) return r;
                if (pg.mpidx != 0 && pg.mpidx != 1) continue;
                if ((r = master_index(hmpgsl, pages[p], &mi)) < 0) return r;
                // The parity of the master's index is its side. A left page on master 3 goes to 2,
                // a right page on master 2 goes to 3; where the two already agree nothing changes.
                if (static_cast<int32_t>(mi % 2) == pg.mpidx) continue;
                if ((r = relink_master(pages[p], masters,
                                       pg.mpidx == 0 ? int64_t{mi} - 1 : int64_t{mi} + 1)) < 0)
                    return r;
            }
            return 0;
        default:
            return DSM_EKIND;
    }
}

}  // namespace

// Sub-pages and frames keep their handles directly behind the fixed part of the record, with the
// count in nsub. The caller gets a copy of the list and may change or release the record while
// walking it.
int32_t inline_list(int32_t h, Handles* out) {
    Block b;
    int32_t r = b.open(h, false);
    if (r < 0) return r;
    uint32_t fixed, n;
    if (b.has(0, sizeof(PGH)) && b.gsh()->type == RK_PGH) {
        fixed = sizeof(PGH);
        n = b.as<PGH>()->nsub;
    } else if (b.has(0, sizeof(FRH)) && b.gsh()->type == RK_FRH) {
        fixed = sizeof(FRH);
        n = b.as<FRH>()->nsub;
    } else {
        return DSM_EKIND;
    }
    // The product is formed in 64 bits, so a damaged, huge count cannot wrap round and pass the
    // test.
    if (!b.has(fixed, uint64_t{4} * n)) return kDamaged;
    out->resize(n);
    for (uint32_t i = 0; i < n; ++i) (*out)[i] = b.i32(fixed + 4 * i);
    return 0;
}

int32_t pgm_crsublst(int32_t hpggsl, int16_t mode, int32_t from, int32_t to, int32_t* hsublst) {
    // The handle is collected in a local first, so *hsublst gets a definite value on failure too,
    // namely 0. A caller that passes null gets just the result code, and the list block is
    // released.
    int32_t h = 0;
    int32_t r = guarded([&] { return crsublst(hpggsl, mode, from, to, &h); });
    if (hsublst)
        *hsublst = h;
    else if (h)
        emm_rel(h);
    return r;
}

int32_t pgm_subsort(int32_t hsublst, int16_t mode) {
    return guarded([&] { return subsort(hsublst, mode); });
}

int32_t pgm_subrep(int32_t hpggsl, int32_t hsublst, int16_t mode, int32_t from, int32_t to) {
    return guarded([&] { return subrep(hpggsl, hsublst, mode, from, to); });
}

// Moves the pairing of a range on by one page, so that a former right page and the left page after
// it form a spread. With from = -1 and spreads A (0,1) and B (2,3), the slots are N, A, B: page 0
// goes alone to N, pages 1 and 2 share A, and page 3 is left on B. The masters are adjusted last.
int32_t pgm_sublshift(int32_t hpggsl, int32_t hmpgsl, int32_t from, int32_t to) {
    return guarded([&]() -> int32_t {
        int32_t hlst, h, pw;
        Handles pages, slots;
        int32_t r = resolve_range(hpggsl, &hlst, &pages, &to);
        if (r < 0 || (r = crsublst(hlst, 2, from, to, &h)) < 0 || h == 0) return r;
        if ((r = subsort(h, 2)) < 0 || (r = read_slots(h, &slots)) < 0 || (r = page_width(pages, &pw)) < 0) {
            emm_rel(h);
            return r;
        }
        // The list's sub-pages stay as far as they were handed out when a step fails.
        auto failed = [&](int32_t e) {
            emm_rel(h);
            return e;
        };
        size_t k = 0;
        int32_t p = from;
        if (from == -1) {
            // The first page becomes a lone right page on the new sub-page.
            int32_t s, old;
            PGH pg;
            // The order of the chain matters: header and old sub-page are read before set_side and
            // replace_subpage change them, and the shift still needs the former side. A former
            // left page moves right by one width; one that was already on the right stays.
            if ((r = slot_at(slots, 0, &s)) < 0 || (r = read_page(pages[0], &pg)) < 0 ||
                (r = first_subpage(pages[0], &old)) < 0 || (r = set_side(pages[0], 0, 1)) < 0 ||
                (r = replace_subpage(pages[0], old, s, &slots, 0)) < 0 ||
                (r = give_frames(s, [&](const FRH&) { return pg.mpidx == 1 ? 0 : pw; })) < 0 ||
                (r = check_ftxflags(s)) < 0)
                return failed(r);
            slots[0] = 0;
            k = 1;
            p = 1;
        }
        int32_t side = 0;
        bool ends_left = false;
        for (; p <= to; ++p, side ^= 1) {
            int32_t s, old;
            PGH pg;
            if ((r = slot_at(slots, k, &s)) < 0 || (r = read_page(pages[p], &pg)) < 0 ||
                (r = first_subpage(pages[p], &old)) < 0 || (r = set_side(pages[p], 0, side)) < 0)
                return failed(r);
            // Unlike in replace_subpage, a sub-page that loses its last page here is not deleted
            // at once. It keeps its slot, where a later page may take it, and otherwise pgsub_del
            // removes it at the end.
            if (!same_handle(old, s) && (r = dsm_overlink(old, s, pages[p])) < 0) return failed(r);
            ends_left = side == 0;
            if (side == 0) {
                r = give_frames(s, [&](const FRH& f) {
                    // A frame with another owner came from the left half of the next spread and
                    // now belongs on the right, so it moves by +pw. The page's own frames move by
                    // -pw if it was a right or single page and stay if it was already left. With
                    // pw = 1000, an own frame at 300 goes to -700 and a newcomer at -700 goes to
                    // 300.
                    if (!same_handle(f.hd.own, old)) return pw;
                    return pg.mpidx == 0 ? 0 : -pw;
                });
                if (r < 0) return failed(r);
            } else {
                if ((r = check_ftxflags(s)) < 0) return failed(r);
                slots[k++] = 0;
            }
        }
        if (ends_left) {
            // The last page has no right partner, so k was not advanced and this slot is still
            // open.
            if ((r = check_ftxflags(slots[k])) < 0) return failed(r);
            slots[k] = 0;
        }
        pgsub_del(h, slots);
        // Mode 2 goes by the sides stored in the pages, so it has to run after the loop has set
        // them all.
        return mpgref(2, hlst, from < 0 ? 0 : from, to, hmpgsl, from == -1 ? 1 : 0);
    });
}

// Parts a spread into two sub-pages while both pages keep their sides and their frames keep spine
// coordinates. The left page gets the new sub-page and the right page keeps the old one.
int32_t pgm_dbcut(int32_t hpggsl, int32_t leftpgidx, int32_t* lsub, int32_t* rsub) {
    return guarded([&]() -> int32_t {
        int32_t hlst, h, to = leftpgidx + 1;
        Handles pages, slots;
        int32_t r = resolve_range(hpggsl, &hlst, &pages, &to);
        if (r < 0) return r;
        if (leftpgidx < 0 || to >= static_cast<int32_t>(pages.size())) return DSM_EINDEX;
        // Only a spread has two sides to part: both pages hold the same sub-page.
        int32_t ls, rs;
        if ((r = first_subpage(pages[leftpgidx], &ls)) < 0 || (r = first_subpage(pages[to], &rs)) < 0)
            return r;
        if (!same_handle(ls, rs)) return DSM_EKIND;
        if ((r = crsublst(hlst, 0, leftpgidx, to, &h)) < 0) return r;
        if ((r = subsort(h, 0)) < 0 || (r = read_slots(h, &slots)) < 0) {
            emm_rel(h);
            return r;
        }
        // The shift of 0 moves nothing; give_frames is called to write the new owner into the
        // frames that subsort moved. Passing 1 as slot index keeps the first two slots from being
        // cleared, since they are handed to the caller below.
        for (size_t i = 0; i < 2; ++i) {
            const int32_t page = pages[leftpgidx + static_cast<int32_t>(i)];
            int32_t s, old;
            if ((r = slot_at(slots, i, &s)) < 0 || (r = first_subpage(page, &old)) < 0 ||
                (r = replace_subpage(page, old, s, &slots, 1)) < 0 ||
                (r = give_frames(s, [](const FRH&) { return 0; })) < 0) {
                emm_rel(h);
                return r;
            }
        }
        if (lsub) *lsub = slots[0];
        if (rsub) *rsub = slots[1];
        // Just the list block is released. Both sub-pages are now held by their pages.
        emm_rel(h);
        return 0;
    });
}

// Joins two neighbouring pages into a spread. Mode 2 lists their present sub-pages without adding
// any, sorting in mode 1 gathers the right page's frames on the left page's sub-page, and subrep
// then assigns the sides and disposes of the list, so it must not be released here after that
// call.
int32_t pgm_dbpaste(int32_t hpggsl, int32_t leftpgidx) {
    return guarded([&]() -> int32_t {
        int32_t hlst, h;
        Handles pages;
        int32_t to = leftpgidx + 1;
        int32_t r = resolve_range(hpggsl, &hlst, &pages, &to);
        if (r < 0 || (r = crsublst(hlst, 2, leftpgidx, to, &h)) < 0 || h == 0) return r;
        if ((r = subsort(h, 1)) < 0) {
            emm_rel(h);
            return r;
        }
        return subrep(hlst, h, 1, leftpgidx, to);
    });
}

// Gives a page of a spread a new partner on the same sub-page. The answer is 1 when a page was
// inserted, 0 when none is needed or the index lies outside the document, and negative on failure.
int32_t pgm_inspgh(int32_t hdoc, int32_t index) {
    return guarded([&]() -> int32_t {
        if (hdoc == 0 && (hdoc = pgm_gchdoc()) == 0) return DSM_ENOTFOUND;
        DOC d;
        Handles pages, masters;
        int32_t r = emm_get(hdoc, 0, sizeof(DOC), &d);
        if (r < 0 || (r = list_items(d.lpglst, &pages)) < 0) return r;
        if (index < 0 || index >= static_cast<int32_t>(pages.size())) return 0;
        PGH pg;
        if ((r = read_page(pages[index], &pg)) < 0) return r;
        // A lone right page opens a double-sided document and a lone left page may close it;
        // a single page has no partner at all.
        if ((pg.mpidx == 1 && index == 0) ||
            (pg.mpidx == 0 && index == static_cast<int32_t>(pages.size()) - 1) ||
            (pg.mpidx != 0 && pg.mpidx != 1))
            return 0;
        uint32_t mi;
        int32_t sub, partner;
        if ((r = list_items(d.mpglst, &masters)) < 0 || (r = dsm_lstidx(d.mpglst, pg.hmpg, &mi)) < 0 ||
            (r = first_subpage(pages[index], &sub)) < 0)
            return r;
        // The partner's master is the other one of the pair: the next for a left page, the one
        // before for a right page.
        const int64_t pm = pg.mpidx == 0 ? int64_t{mi} + 1 : int64_t{mi} - 1;
        if (pm < 0 || pm >= static_cast<int64_t>(masters.size())) return DSM_EINDEX;
        if ((r = make_page(0, 1 - pg.mpidx, &partner, sub, masters[static_cast<size_t>(pm)], 0)) < 0)
            return r;
        // A left page at index 4 gets its right partner at 5. A right page at 4 gets its left
        // partner at 4 and itself moves to 5.
        const uint32_t at = static_cast<uint32_t>(pg.mpidx == 0 ? index + 1 : index);
        if ((r = dsm_glink(at, partner, d.lpglst)) < 0) {
            dsm_odelete(partner);
            return r;
        }
        return 1;
    });
}

int32_t pgm_mpgref(int16_t mode, int32_t hlpgsl, int32_t from, int32_t to, int32_t hmpgsl, int32_t start) {
    return guarded([&] { return mpgref(mode, hlpgsl, from, to, hmpgsl, start); });
}
