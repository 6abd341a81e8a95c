// Operations on the selected objects, each rewriting the object block in place.
//
// Every operation is all or nothing: the blocks it needs (the grown object block, the new
// selection list, copies) are made before the first byte moves, so a refused allocation leaves
// the object block and the selection as they were.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vector.h"
#include "vxk/font.h"
#include "vxk/memory.h"
#include "vxwin.h"

namespace vec {

namespace {

// Where the end mark of the object block lies.
uint32_t end_mark()
{
    // A record's nxtoff is its full size, so the last record's offset plus its nxtoff lands on the
    // end mark: a last record at 100 with size 60 gives 160. With no records the mark is taken to
    // be at 0.
    const std::vector<uint32_t> objs = top_objects();
    return objs.empty() ? 0 : objs.back() + dword_val(obj_at(objs.back()) + offsetof(VOH, nxtoff));
}

using Bytes = std::vector<uint8_t>;

// Copies the bytes out instead of casting the pointer, so a header can be read at whatever
// alignment the record happens to have.
template <class T>
T ld(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void st(uint8_t* p, const T& v)
{
    std::memcpy(p, &v, sizeof v);
}

// The size counts the header, so it is also the distance to the next record.
uint32_t rec_size(uint32_t off) { return dword_val(obj_at(off) + offsetof(VOH, nxtoff)); }

// Copies the record whole, with its path words or group members. It reads the current object
// block, so the new block has to be built completely before commit replaces the old one.
void append_rec(Bytes& b, uint32_t off)
{
    const uint8_t* p = obj_at(off);
    b.insert(b.end(), p, p + rec_size(off));
}

// A rebuilt block needs this two-byte mark after its last record, because the chain of records
// carries no count. Callers append it just before commit.
void append_end(Bytes& b)
{
    const int16_t e = VO_END;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
    b.insert(b.end(), p, p + 2);
}

// A copy, since commit and sel_replace put another list in place while the callers still walk the
// old offsets.
std::vector<uint32_t> selection() { return std::vector<uint32_t>(sob.psvoh, sob.psvoh + sel_count()); }

bool in(const std::vector<uint32_t>& list, uint32_t off) { return std::find(list.begin(), list.end(), off) != list.end(); }

// Puts a rewritten object block and its selection in place together: both blocks are had before
// either changes, so a refusal changes nothing.
int32_t commit(const Bytes& b, const std::vector<uint32_t>& sel)
{
    // With an empty selection these stay 0 and null, and sel_adopt gets them with a count of 0.
    int32_t hs = 0;
    void* ps = nullptr;
    int32_t r = 0;
    if (!sel.empty()) {
        if ((r = emm_alloc(uint32_t(4 * sel.size()), 0, &hs, &ps)) < 0)
            return r;
        std::memcpy(ps, sel.data(), 4 * sel.size());
    }
    void* addr = nullptr;
    // The resize is the last step that can fail and comes after the list block is in hand. The new
    // contents are in b, apart from the block, so the resize may move or cut the block freely.
    if ((r = emm_resz(hPathmem, uint32_t(b.size()), &addr)) < 0) {
        if (hs) {
            emm_ewrite(hs);
            emm_rel(hs);
        }
        return r;
    }
    // The block may have moved, so pointers had from obj_at before this point are stale; offsets
    // into the old layout are stale too.
    pVvg = static_cast<int16_t*>(addr);
    std::memcpy(addr, b.data(), b.size());
    size_path = uint32_t(b.size());
    sel_adopt(hs, ps, int32_t(sel.size()));
    return 0;
}

// The offsets must fit the block as it stands at the call: DelObjects calls this before commit
// with the old offsets, CopyObj after it with the new ones.
void invalidate_objects(const std::vector<uint32_t>& offs)
{
    if (!ord._sys.hwnd)
        return;
    for (uint32_t off : offs) {
        RECT r;
        get_objsize(reinterpret_cast<const VOH*>(obj_at(off)), &r, 1);
        InvalidateRect(ord._sys.hwnd, &r, TRUE);
    }
}

void invalidate_all()
{
    if (ord._sys.hwnd)
        InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
}

// Drawing toggles the mark, so a second call on the same record takes it away. Calls therefore
// have to be paired with changes of the selection.
void mark(uint32_t off)
{
    DrawSelObj(nullptr, reinterpret_cast<const VOH*>(obj_at(off)));
}

// A box re-expressed from the space `from` spans into `to`, through their window pixels.
void rebox(uint8_t* p, RECT from, RECT to)
{
    // Both corners are converted, not the width and height, because a size alone has no place in
    // the other space.
    VOH v = ld<VOH>(p);
    int32_t x0, y0, x1, y1, a, b, c, d;
    SLONGVelToPix(from, v.xpos, v.ypos, &x0, &y0);
    SLONGVelToPix(from, v.xpos + v.width, v.ypos + v.height, &x1, &y1);
    SLONGPixToVel(to, x0, y0, &a, &b);
    SLONGPixToVel(to, x1, y1, &c, &d);
    v.xpos = sat16(a);
    v.ypos = sat16(b);
    // The size is measured from the position as stored, after sat16, so the right and bottom edges
    // stay where the second corner fell.
    v.width = satu16(int64_t{c} - v.xpos);
    v.height = satu16(int64_t{d} - v.ypos);
    // Eight bytes cover the four 16-bit fields xpos, ypos, width and height; the rest of the
    // header stays as it was.
    std::memcpy(p + offsetof(VOH, xpos), &v.xpos, 8);
}

// The selection without the records of the kinds refused, their marks taken away.
std::vector<uint32_t> without(bool (*refused)(uint8_t))
{
    // The selection itself is not changed here. The caller has to store the returned list or
    // commit a new one, since the marks of the refused records are already gone from the window.
    std::vector<uint32_t> keep;
    for (uint32_t off : selection()) {
        if (refused(obj_kind(obj_at(off))))
            mark(off);
        else
            keep.push_back(off);
    }
    return keep;
}

bool is_subframe(uint8_t k) { return k == VO_SUBOBJECT; }
bool is_not_path(uint8_t k) { return !is_path(k); }

// The selected records replaced by `rec`, standing where the first selected lay; it becomes the
// selection. The marks of the old selection go, the new one's is drawn.
int32_t replace_by(const std::vector<uint32_t>& sel, const Bytes& rec)
{
    // sel.front() is the first in selection order, which need not be the lowest offset. With
    // records at 0, 50 and 110 and the selection {110, 0}, record 0 is dropped, the 60 bytes from
    // 50 move to 0, and rec lands at 60.
    Bytes b;
    uint32_t at = 0;
    for (uint32_t off : top_objects()) {
        if (off == sel.front()) {
            at = uint32_t(b.size());
            b.insert(b.end(), rec.begin(), rec.end());
        } else if (!in(sel, off)) {
            append_rec(b, off);
        }
    }
    append_end(b);
    // The marks go while the old block still holds the records they are drawn from; a refused
    // commit draws them again from the unchanged block.
    for (uint32_t off : sel)
        mark(off);
    const int32_t r = commit(b, {at});
    if (r < 0) {
        for (uint32_t off : sel)
            mark(off);
        return r;
    }
    mark(at);
    ob.chimage = 1;
    // The result is the new record's offset, so 0 is a valid success and callers must test for a
    // negative value.
    return int32_t(at);
}

// The box round the selected records' boxes, from the first one on.
void union_box(const std::vector<uint32_t>& sel, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1)
{
    // With an empty list the outputs are never set, so callers check for that first. The sums are
    // made in 32 bits, where a 16-bit position plus a 16-bit size cannot overflow.
    for (size_t i = 0; i < sel.size(); ++i) {
        const VOH v = ld<VOH>(obj_at(sel[i]));
        *x0 = i ? std::min<int32_t>(*x0, v.xpos) : v.xpos;
        *y0 = i ? std::min<int32_t>(*y0, v.ypos) : v.ypos;
        *x1 = i ? std::max<int32_t>(*x1, v.xpos + v.width) : v.xpos + v.width;
        *y1 = i ? std::max<int32_t>(*y1, v.ypos + v.height) : v.ypos + v.height;
    }
}

}  // namespace

// With ask set, an answer other than 1 ends the call with 0, the same result as a finished
// deletion. The block is rebuilt from the unselected records and committed with an empty
// selection.
int32_t DelObjects(int ask)
{
    if (ask && vec_alert(0) != 1)
        return 0;
    const Waiting w;
    ob.chimage = 1;
    const std::vector<uint32_t> sel = selection();
    // Must come before commit, because the rectangles are computed from the records about to go.
    invalidate_objects(sel);
    Bytes b;
    for (uint32_t off : top_objects())
        if (!in(sel, off))
            append_rec(b, off);
    append_end(b);
    const int32_t r = commit(b, {});
    return r < 0 ? -1 : 0;
}

namespace {

// The selected records first (background) or last (foreground), in the order they lie.
int32_t restack(bool back)
{
    const std::vector<uint32_t> sel = selection();
    if (sel.empty())
        return 0;
    const Waiting w;
    const std::vector<uint32_t> objs = top_objects();
    Bytes b;
    // Indexed like sel, not in block order, so the selection keeps its order although the records
    // have new offsets.
    std::vector<uint32_t> moved(sel.size());
    auto take = [&](bool selected) {
        for (uint32_t off : objs) {
            if (in(sel, off) != selected)
                continue;
            if (selected)
                moved[size_t(std::find(sel.begin(), sel.end(), off) - sel.begin())] = uint32_t(b.size());
            append_rec(b, off);
        }
    };
    // Two passes over the same list, one for each group. With A B C D and B and D selected, moving
    // to the back gives B D A C and moving to the front gives A C B D.
    take(back);
    take(!back);
    append_end(b);
    if (commit(b, moved) < 0)
        return -1;
    invalidate_all();
    ob.chimage = 1;
    return 0;
}

}  // namespace

int32_t ObjToBack() { return restack(true); }

int32_t ObjToFront() { return restack(false); }

int32_t skip_subframes()
{
    const std::vector<uint32_t> keep = without(is_subframe);
    // The result is also left in stat, not just returned.
    return stat = sel_replace(keep.data(), int32_t(keep.size()));
}

int32_t CopyObj()
{
    const std::vector<uint32_t> sel = without(is_subframe);
    if (sel.empty())
        return sel_replace(nullptr, 0) < 0 ? -1 : 0;
    const Waiting w;
    // The existing records are copied first and in order, and the copies follow them, so the
    // copies end up last in the stack.
    Bytes b;
    for (uint32_t off : top_objects())
        append_rec(b, off);
    std::vector<uint32_t> copies;
    for (uint32_t off : sel) {
        copies.push_back(uint32_t(b.size()));
        append_rec(b, off);
        // Taken after the append, because growing b may move its storage; an earlier pointer would
        // dangle.
        uint8_t* c = b.data() + copies.back();
        VOH v = ld<VOH>(c);
        // A copy is shifted by 1000 units each way, unless its far edge would reach kFull; then it
        // is set flush with that edge. With width 2000 and xpos kFull - 2500, the sum is kFull +
        // 500, so the copy gets xpos kFull - 2000.
        v.xpos = int32_t{v.xpos} + v.width + 1000 >= kFull ? sat16(kFull - int32_t{v.width}) : sat16(v.xpos + 1000);
        v.ypos = int32_t{v.ypos} + v.height + 1000 >= kFull ? sat16(kFull - int32_t{v.height}) : sat16(v.ypos + 1000);
        // Four bytes, xpos and ypos; the copy keeps its size.
        std::memcpy(c + offsetof(VOH, xpos), &v.xpos, 4);
    }
    append_end(b);
    for (uint32_t off : sel)
        mark(off);
    if (commit(b, copies) < 0) {
        for (uint32_t off : sel)
            mark(off);
        return -1;
    }
    invalidate_objects(copies);
    ob.chimage = 1;
    return 0;
}

// Builds one record from a group header and the selected records, with the members' boxes
// re-expressed in the group's own space, and lets replace_by swap it in. An empty selection does
// nothing.
int32_t group_objects()
{
    const std::vector<uint32_t> sel = selection();
    if (sel.empty())
        return 0;
    const Waiting w;
    // The group's box, from the first member on.
    int32_t x0, y0, x1, y1;
    union_box(sel, &x0, &y0, &x1, &y1);
    // The group's box in window pixels, the space the members are converted into. ungroup_objects
    // rebuilds such a box from the header to convert them back.
    RECT P;
    SLONGVelToPix(frRect, x0, y0, &P.left, &P.top);
    SLONGVelToPix(frRect, x1, y1, &P.right, &P.bottom);
    GVOH g{};
    g.type = 32;
    g.xpos = sat16(x0);
    g.ypos = sat16(y0);
    g.width = satu16(int64_t{x1} - x0);
    g.height = satu16(int64_t{y1} - y0);
    // The first member follows the header directly, so the walk in ungroup_objects starts there.
    g.visoff = sizeof g;
    Bytes members;
    // Members are stored in selection order, so their order inside the group can differ from the
    // one they had in the block.
    for (uint32_t off : sel) {
        const size_t at = members.size();
        const uint8_t* p = obj_at(off);
        members.insert(members.end(), p, p + rec_size(off));
        rebox(members.data() + at, frRect, P);
    }
    // The size is known only now that the members are gathered. No end mark is added inside the
    // group; its nxtoff bounds the member list.
    g.nxtoff = uint32_t(sizeof g + members.size());
    members.insert(members.begin(), reinterpret_cast<const uint8_t*>(&g), reinterpret_cast<const uint8_t*>(&g) + sizeof g);
    const int32_t r = replace_by(sel, members);
    // Turns the offset that replace_by returns into a plain 0 for success.
    return r < 0 ? r : 0;
}

int32_t ungroup_objects()
{
    const std::vector<uint32_t> sel = selection();
    // none_of is true for an empty list, so the alert also comes when nothing is selected.
    if (std::none_of(sel.begin(), sel.end(), [](uint32_t off) { return is_group(obj_kind(obj_at(off))); })) {
        vec_alert(15);
        return 0;
    }
    const Waiting w;
    // Each group's visible members take its place, their boxes in the frame's space; what lies
    // before them (the header and any invisible list) goes.
    Bytes b;
    // moved runs parallel to sel. UINT32_MAX stays where a group was dissolved, as that record has
    // no new offset.
    std::vector<uint32_t> kept, added, moved(sel.size(), UINT32_MAX);
    for (uint32_t off : top_objects()) {
        const uint8_t* p = obj_at(off);
        const auto si = std::find(sel.begin(), sel.end(), off);
        const GVOH g = ld<GVOH>(p);
        // Copied unchanged: records not selected, records that are not groups, and groups whose
        // visoff is 0 or not inside the record. The selected ones among them stay selected.
        if (si == sel.end() || !is_group(obj_kind(p)) || g.visoff == 0 || g.visoff >= g.nxtoff) {
            if (si != sel.end())
                moved[size_t(si - sel.begin())] = uint32_t(b.size());
            append_rec(b, off);
            continue;
        }
        const RECT P = obj_box(frRect, p);
        // One level is dissolved: a nested group is copied whole and stays a group. Its own
        // members need no change, as they are relative to its box, which rebox converts.
        for (uint32_t m = g.visoff; m + sizeof(VOH) <= g.nxtoff && obj_kind(p + m) != VO_END;) {
            const uint32_t n = dword_val(p + m + offsetof(VOH, nxtoff));
            // A size below a header would stall the walk or make it step badly, and one past the
            // group's end would read a neighbour; either ends the walk with the members found so
            // far.
            if (n < sizeof(VOH) || m + n > g.nxtoff)
                break;
            added.push_back(uint32_t(b.size()));
            b.insert(b.end(), p + m, p + m + n);
            rebox(b.data() + added.back(), P, frRect);
            m += n;
        }
    }
    append_end(b);
    for (size_t i = 0; i < sel.size(); ++i)
        if (moved[i] != UINT32_MAX)
            kept.push_back(moved[i]);
    // The new selection is the surviving selected records in their old order, then the freed
    // members in block order.
    kept.insert(kept.end(), added.begin(), added.end());
    // Takes the marks away for the old selection; the call after commit draws those of the new
    // one, or after a refusal brings the old ones back.
    draw_all_marks();
    const int32_t r = commit(b, kept);
    if (r < 0) {
        draw_all_marks();
        return r;
    }
    draw_all_marks();
    ob.chimage = 1;
    return 0;
}

int32_t skip_groupobjects()
{
    const std::vector<uint32_t> keep = without(is_not_path);
    return stat = sel_replace(keep.data(), int32_t(keep.size()));
}

namespace {

// The path words of a drawn record up to its end word, each element whole.
std::vector<int16_t> path_words(const uint8_t* p)
{
    std::vector<int16_t> w;
    const uint32_t size = dword_val(p + offsetof(VOH, nxtoff));
    for (uint32_t q = sizeof(VOH); q + 2 <= size;) {
        const int16_t code = ld<int16_t>(p + q);
        // Codes 0 and 1 take three words (code, x, y), code 2 takes seven (code and three points).
        // Another code, or an element reaching past the record, ends the list.
        const uint32_t n = code == 0 || code == 1 ? 3 : code == 2 ? 7 : 0;
        if (!n || q + 2 * n > size)
            break;
        for (uint32_t k = 0; k < n; ++k)
            w.push_back(ld<int16_t>(p + q + 2 * k));
        q += 2 * n;
    }
    return w;
}

}  // namespace

int32_t JoinObj()
{
    const std::vector<uint32_t> sel = without(is_not_path);
    if (sel.empty())
        return sel_replace(nullptr, 0) < 0 ? -1 : 0;
    const Waiting w;
    // The joined record takes the first selected object's header, so its remaining attributes win
    // over those of the others; box and size are set anew below.
    VOH head = ld<VOH>(obj_at(sel.front()));
    int32_t x0, y0, x1, y1;
    union_box(sel, &x0, &y0, &x1, &y1);
    head.xpos = sat16(x0);
    head.ypos = sat16(y0);
    head.width = satu16(int64_t{x1} - head.xpos);
    head.height = satu16(int64_t{y1} - head.ypos);
    // Made from the stored box, not from x0 to y1, so the points are converted into the box the
    // record will really have.
    RECT N;
    SLONGVelToPix(frRect, head.xpos, head.ypos, &N.left, &N.top);
    SLONGVelToPix(frRect, head.xpos + head.width, head.ypos + head.height, &N.right, &N.bottom);
    // Each object's points re-expressed in the joined box through window pixels.
    std::vector<int16_t> words;
    for (uint32_t off : sel) {
        const RECT O = obj_box(frRect, obj_at(off));
        std::vector<int16_t> pw = path_words(obj_at(off));
        for (size_t q = 0; q < pw.size();) {
            // Number of points in the element: after a code 0 at word 0 the next element is at 3,
            // and if that is a code 2 the one after is at 10.
            const size_t n = pw[q] == 2 ? 3 : 1;
            for (size_t k = 0; k < n; ++k) {
                int32_t px, py, vx, vy;
                SLONGVelToPix(O, pw[q + 1 + 2 * k], pw[q + 2 + 2 * k], &px, &py);
                SLONGPixToVel(N, px, py, &vx, &vy);
                pw[q + 1 + 2 * k] = sat16(vx);
                pw[q + 2 + 2 * k] = sat16(vy);
            }
            q += 1 + 2 * n;
        }
        words.insert(words.end(), pw.begin(), pw.end());
    }
    // The word that ends the path; path_words left out the end word of each source, so there is
    // one for the whole joined path.
    words.push_back(15);
    // Fills the record up to a multiple of four bytes. It has to happen before nxtoff is taken, so
    // the padding counts as part of the record.
    if ((sizeof(VOH) + 2 * words.size()) % 4)
        words.push_back(0);
    head.nxtoff = uint32_t(sizeof(VOH) + 2 * words.size());
    Bytes rec(reinterpret_cast<const uint8_t*>(&head), reinterpret_cast<const uint8_t*>(&head) + sizeof head);
    rec.insert(rec.end(), reinterpret_cast<const uint8_t*>(words.data()), reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    const int32_t at = replace_by(sel, rec);
    if (at < 0)
        return -1;
    invalidate_objects({uint32_t(at)});
    return 0;
}

int32_t CreateEmptyObj(RECT r)
{
    ob.chimage = 1;
    const std::vector<uint32_t> objs = top_objects();
    const uint32_t mark = end_mark();
    // Brings the new record to a multiple of four: an end mark at 102 needs 2 bytes, one at 104
    // none.
    const uint32_t pad = objs.empty() ? 0 : (4 - mark % 4) % 4;
    const uint32_t at = mark + pad;

    VOH v{};
    v.type = 4;
    // The header plus two words of path: the end word 15 and a zero filler.
    v.nxtoff = sizeof(VOH) + 4;
    int32_t x0, y0, x1, y1;
    SLONGPixToVel(frRect, r.left, r.top, &x0, &y0);
    SLONGPixToVel(frRect, r.right, r.bottom, &x1, &y1);
    v.xpos = sat16(x0);
    v.ypos = sat16(y0);
    // At least 1, so an empty rectangle still gives a box with some extent.
    v.width = std::max<uint16_t>(satu16(int64_t{x1} - v.xpos), 1);
    v.height = std::max<uint16_t>(satu16(int64_t{y1} - v.ypos), 1);
    mbox_getsettings(&v.ardef, &v.lrdef, &v.ldef);

    int32_t hs = 0;
    void* ps = nullptr;
    // Room for the one offset of the new selection, had before the object block is touched; if the
    // insertion fails it is given back.
    int32_t st = emm_alloc(4, 0, &hs, &ps);
    if (st < 0)
        return st;
    void* addr = nullptr;
    // Inserting at the end mark pushes the mark behind the new record, so no new one has to be
    // written.
    if ((st = emm_indel(hPathmem, mark, int32_t(pad + v.nxtoff), &addr)) < 0) {
        emm_ewrite(hs);
        emm_rel(hs);
        return st;
    }
    pVvg = static_cast<int16_t*>(addr);
    size_path += pad + v.nxtoff;
    if (pad) {
        std::memset(obj_at(mark), 0, pad);
        // The padding is added to the record before it; otherwise the chain would end at the
        // padding and miss the new record.
        dword_add(obj_at(objs.back()) + offsetof(VOH, nxtoff), pad);
    }
    const int16_t path[2] = {15, 0};
    std::memcpy(obj_at(at), &v, sizeof v);
    std::memcpy(obj_at(at) + sizeof v, path, sizeof path);

    *static_cast<uint32_t*>(ps) = at;
    sel_adopt(hs, ps, 1);

    CLR cr{0, 0, kFull, kFull};
    // What ResizeFrame returns goes to stat alone; the new object stands, and the call gives 0
    // either way.
    if (CheckFrameSize(reinterpret_cast<const VOH*>(obj_at(at)), &cr))
        stat = ResizeFrame(cr);
    return 0;
}

}  // namespace vec
