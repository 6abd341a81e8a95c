// The incremental side of chain formatting: a text change applied to the stored line records
// before setting, lines kept and only moved where their text and width did not change, records
// that a new line supersedes removed, and records handed on to the next frame or taken back from
// later frames with their cached images.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "chainint.h"
#include "lineint.h"
#include "store/access.h"
#include "store/frames.h"
#include "vxk/chain.h"
#include "vxk/store.h"
#include "walk.h"

using vxk_line::sat;
using vxk_store::Block;
using vxk_store::same_handle;

namespace vxk_chain {

namespace {

// Codes of line records kept and handed on to the next line.
constexpr uint32_t kHandOn = 0x8003036E;
constexpr uint32_t kRulerBits = 0x2C;
constexpr uint32_t kStyleBits = 0x13;

int32_t put_rec(int32_t hlds, uint32_t pos, const LDSD& d) { return emm_put(hlds, pos, sizeof d, &d); }

int32_t put_head(int32_t hlds, const LDS& l) { return emm_put(hlds, 0, sizeof l, &l); }

// Moves every record's text offsets by by, keeping them relative to a txtstart moved the other
// way.
int32_t shift_recs(int32_t hlds, int64_t by)
{
    if (by == 0)
        return 0;
    std::vector<Rec> recs;
    int32_t r = read_recs(hlds, &recs);
    if (r < 0)
        return r;
    for (Rec& rc : recs) {
        rc.d.tindex = sat(rc.d.tindex + by);
        rc.d.rindex = sat(rc.d.rindex + by);
        rc.d.sindex = sat(rc.d.sindex + by);
        if ((r = put_rec(hlds, rc.pos, rc.d)) < 0)
            return r;
    }
    return 0;
}

// The line record bytes of [from, to) of hlds.
int32_t take_bytes(int32_t hlds, uint32_t from, uint32_t to, std::vector<uint8_t>* out)
{
    out->resize(to - from);
    return out->empty() ? 0 : emm_get(hlds, from, to - from, out->data());
}

// The records of a byte run, re-based and moved into another frame's coordinates.
void convert(std::vector<uint8_t>& bytes, int64_t rebase, int64_t dx, int64_t dy, bool taken)
{
    for (size_t pos = 0; pos + sizeof(LDSD) <= bytes.size();) {
        LDSD d;
        std::memcpy(&d, bytes.data() + pos, sizeof d);
        d.tindex = sat(d.tindex + rebase);
        d.rindex = sat(d.rindex + rebase);
        d.sindex = sat(d.sindex + rebase);
        d.lsize.x = sat(d.lsize.x + dx);
        d.lsize.y = sat(d.lsize.y + dy);
        if (taken)
            d.flags |= LF_TAKEN;
        std::memcpy(bytes.data() + pos, &d, sizeof d);
        if (d.offset < sizeof(LDSD))
            break;
        pos += d.offset;
    }
}

int32_t insert_bytes(int32_t hlds, uint32_t at, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return 0;
    int32_t r = emm_ins(hlds, at, static_cast<uint32_t>(bytes.size()), nullptr);
    if (r < 0)
        return r;
    return emm_put(hlds, at, static_cast<uint32_t>(bytes.size()), bytes.data());
}

void add_removed(Run& run, const LDSD& d)
{
    if (!run.collect)
        return;
    bool any = run.lp.add.w && run.lp.add.h;
    add_box(&run.lp.add, l_oversize(d), &any);
}

// Clears a frame's formatted lines: set anew from its first line.
int32_t clear_frame(int32_t hfrh, int32_t hlds)
{
    int32_t r = drop_text_caches(hfrh);
    if (r < 0 || hlds == 0)
        return r;
    // A header cut short keeps what it has; the rest starts at 0.
    LDS l{};
    if ((r = emm_get(hlds, 0, std::min<uint32_t>(lds_size(hlds), sizeof l), &l)) < 0)
        return r;
    l.hd.sstat |= kLinesMarked;
    l.txtstart = -1;
    l.txtsize = 0;
    if ((r = emm_resz(hlds, sizeof(LDS), nullptr)) < 0)
        return r;
    return put_head(hlds, l);
}

int32_t last_line_dirty(int32_t hlds)
{
    std::vector<Rec> recs;
    LDS l;
    int32_t r = read_recs(hlds, &recs, &l);
    if (r < 0 || recs.empty())
        return r;
    recs.back().d.flags |= LF_MUSTSET;
    l.hd.sstat |= kLinesMarked;
    if ((r = put_rec(hlds, recs.back().pos, recs.back().d)) < 0)
        return r;
    return emm_put(hlds, 0, sizeof(GSH), &l.hd);
}

// Whether a change of ruler (style) codes marks the lines whose codes it reaches.
bool ruler_marks(const TMD& t) { return (t.chgflags & 0xC) && !(t.chgflags & 0x20); }
bool style_marks(const TMD& t) { return (t.chgflags & 0x3) && !(t.chgflags & 0x10); }

// How a frame's records end, for the chain's result.
struct Tail {
    bool any = false;     // the frame has records
    bool pending = false; // a record is marked or was taken over
    uint32_t flags = 0;   // of its last record
};

// Whether a frame's header shows it wholly behind a change that marks no line by its codes (and
// that is not an addition at the end of the text in the frame's last line).
bool behind_change(const TMD& t, const LDS& l, uint32_t tlen)
{
    const int64_t cend = int64_t{t.idx} + t.osize;
    const int64_t S = l.txtstart, E = int64_t{l.txtstart} + l.txtsize;
    return !ruler_marks(t) && !style_marks(t) && !lds_unset(l) && S >= cend &&
           !(t.idx == E && t.osize == 0 && int64_t{t.idx} + t.nsize == tlen);
}

// The header of such a frame moved with the change.
void move_head(const TMD& t, LDS& l)
{
    const int64_t cend = int64_t{t.idx} + t.osize, delta = int64_t{t.nsize} - t.osize;
    l.txtstart = sat(int64_t{l.txtstart} + delta);
    if (l.roffset >= cend)
        l.roffset = sat(l.roffset + delta);
    if (l.soffset >= cend)
        l.soffset = sat(l.soffset + delta);
}

// Typing in a long story moves every frame behind it, and every line record of such a frame holds
// codes in force from before the change (the story's first ruler and style, as a rule). Rewriting
// them all made each typed character cost the whole story: instead a frame's records are rewritten
// once, then its block is left marked with the memory manager while a note here collects what
// later changes do to it, and the first access by anyone (drawing, the editor, saving, the
// formatter reading the frame) has the note applied first. The note holds the header as it is to
// be, so that moving such a frame touches no byte of its block.
//
// The note maps v, a record's ruler or style offset as stored, to what later changes take off
// it: the changes move codes before them and leave those behind them, so the amount is a step
// function of v, kept to the range [lo, hi] that the stored offsets span. Its steps are as the
// changes would leave each value applied one by one, as long as no value could have been cut to
// 32 bits on the way.
struct Step {
    int32_t from;  // v from which on
    int32_t by;    // the amount
};
constexpr size_t kSteps = 4;
// Two cache lines: a note is read for every frame behind a change, and the frames are many.
struct alignas(64) Later {
    vxk_mem::slot_t slot = 0;   // the block's slot while it stays marked
    LDS head{};                 // the header to be
    int32_t lo = 0, hi = 0;     // the stored offsets lie in between
    int32_t most = 0;           // the largest amount taken so far
    std::array<Step, kSteps> steps{};
    Tail tail;                  // the records are as they were when the note began
    uint8_t n = 0;
    // What the formatter reads of the frame, while its header and text-frame data are watched:
    // the memory manager calls the hook before anyone touches them, and known goes.
    bool known = false;
    bool own = false;           // the text-frame data belong to the frame
    uint8_t fr_sstat = 0;
    uint16_t angle = 0;
    uint8_t ftx_sstat = 0;
    int32_t hfrh = 0;
    int32_t next = 0;           // the next frame
    int32_t hlds = 0;           // the lines
    int64_t by(int64_t v) const
    {
        int64_t a = 0;
        for (size_t i = 0; i < n && steps[i].from <= v; ++i)
            a = steps[i].by;
        return a;
    }
};
static_assert(sizeof(Later) == 128);

// The notes of the memory manager's current table, found by slot number.
class Notes {
public:
    static Notes& all()
    {
        static Notes n;
        if (n.epoch_ != vxk_mem::om_epoch) {
            n = Notes{};
            n.epoch_ = vxk_mem::om_epoch;
        }
        return n;
    }
    // The note of a block still marked, or null.
    Later* find(int32_t h)
    {
        const auto slot = static_cast<uint32_t>(h) >> 2;
        if (slot >= at_.size() || at_[slot] == 0)
            return nullptr;
        Later* n = &pool_[at_[slot] - 1];
        if (slot >= static_cast<uint32_t>(vxk_mem::om_hcnt) || vxk_mem::om_phtab[slot] != n->slot) {
            erase(h);
            return nullptr;
        }
        return n;
    }
    void put(int32_t h, const Later& n)
    {
        const auto slot = static_cast<uint32_t>(h) >> 2;
        grow(at_, slot);
        if (at_[slot] == 0) {
            if (free_.empty()) {
                pool_.push_back(n);
                at_[slot] = static_cast<uint32_t>(pool_.size());
                return;
            }
            at_[slot] = free_.back();
            free_.pop_back();
        }
        pool_[at_[slot] - 1] = n;
    }
    void erase(int32_t h)
    {
        const auto slot = static_cast<uint32_t>(h) >> 2;
        if (slot < at_.size() && at_[slot]) {
            free_.push_back(at_[slot]);
            at_[slot] = 0;
        }
    }

    // The frame part h (header or text-frame data) is watched for the note of hlds.
    void watch(int32_t h, int32_t hlds)
    {
        const auto slot = static_cast<uint32_t>(h) >> 2;
        grow(watched_, slot);
        watched_[slot] = (static_cast<uint32_t>(hlds) >> 2) + 1;
    }
    // A watched frame part is being touched: the note no longer knows the frame. False when h is
    // not watched.
    bool touched(int32_t h)
    {
        const auto slot = static_cast<uint32_t>(h) >> 2;
        if (slot >= watched_.size() || watched_[slot] == 0)
            return false;
        const uint32_t lds = watched_[slot] - 1;
        watched_[slot] = 0;
        if (lds < at_.size() && at_[lds])
            pool_[at_[lds] - 1].known = false;
        return true;
    }
    // The note that knows the frame hfrh, or null. Its blocks were not touched since it learnt
    // them, so that it stands for them.
    Later* of_frame(int32_t hfrh)
    {
        const auto slot = static_cast<uint32_t>(hfrh) >> 2;
        if (slot >= watched_.size() || watched_[slot] == 0)
            return nullptr;
        const uint32_t lds = watched_[slot] - 1;
        if (lds >= at_.size() || at_[lds] == 0)
            return nullptr;
        // A walk goes as the last one went: the notes it met a few frames on are asked for early.
        const uint32_t i = at_[lds] - 1;
        if (step_ + kAhead < walked_.size() && walked_[step_ + kAhead] < pool_.size()) {
            const auto* p = reinterpret_cast<const char*>(&pool_[walked_[step_ + kAhead]]);
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64);
        }
        if (step_ < walked_.size())
            walked_[step_] = i;
        else
            walked_.push_back(i);
        ++step_;
        Later* n = &pool_[i];
        return n->known && (n->hfrh >> 2) == (hfrh >> 2) ? n : nullptr;
    }
    // A walk along a chain begins.
    void walk() { step_ = 0; }

    // The frames behind typing that a walk visits one by one are a chain's noted frames up to
    // its end, most of them each time: a run of them long enough is kept as a span, and a change
    // wholly before the span is kept here for all of them, not put in each note. Their notes get
    // the changes kept when anyone touches a block of a frame of the span (its lines, header or
    // text-frame data: the notes must be whole by then) or when the changes are many.
    struct Span {
        std::vector<int32_t> frames;  // in chain order; empty: no span
        std::vector<int32_t> lines;   // their line blocks
        int64_t start = 0;            // the first frame's text start, the changes kept applied
        int64_t unsettled = -1;       // the place of the last frame not settled, -1 none
        int32_t last_result = 0;      // as the chain's last frame gives it
        std::vector<std::pair<TMD, uint32_t>> pending;  // changes kept, with the text length after each
        bool flushing = false;        // the notes are getting the changes kept
    };
    Span span;
    // Whether the block h, lines or a watched frame part, belongs to a frame of the span.
    bool spanned(int32_t h) const
    {
        auto slot = static_cast<uint32_t>(h) >> 2;
        if (slot < watched_.size() && watched_[slot])
            slot = watched_[slot] - 1;
        return slot < spanned_.size() && spanned_[slot];
    }
    void mark_span(bool on)
    {
        for (int32_t h : span.lines) {
            const auto slot = static_cast<uint32_t>(h) >> 2;
            if (slot >= spanned_.size())
                spanned_.resize(std::max<size_t>(slot + 1, spanned_.size() * 2), 0);
            spanned_[slot] = on;
        }
    }

private:
    static void grow(std::vector<uint32_t>& v, uint32_t slot)
    {
        if (slot >= v.size())
            v.resize(std::max<size_t>(slot + 1, v.size() * 2), 0);
    }
    uint32_t epoch_ = 0;
    std::vector<uint32_t> at_;       // by slot: 1 + the note's place in the pool, 0 none
    std::vector<uint32_t> watched_;  // by slot of a frame part: 1 + the slot of its lines, 0 none
    std::vector<Later> pool_;
    std::vector<uint32_t> free_;
    static constexpr size_t kAhead = 8;
    std::vector<uint32_t> walked_;  // the notes the last walk met, in turn
    size_t step_ = 0;
    std::vector<uint8_t> spanned_;  // by slot of a line block: 1 its frame is in the span
};

void drop_span(Notes& all);

// Applies the block's note to its header and records.
void apply_note(int32_t hlds)
{
    Notes& all = Notes::all();
    const Later* found = all.find(hlds);
    if (!found)
        return;
    const Later n = *found;
    all.erase(hlds);
    Block b;
    if (b.open(hlds, true) < 0 || !b.has(0, sizeof(LDS)))
        return;
    std::memcpy(b.p(), &n.head, sizeof(LDS));
    if (n.n == 1 && n.steps[0].by == 0)
        return;
    for (uint32_t pos = sizeof(LDS); b.has(pos, sizeof(LDSD));) {
        uint8_t* p = b.p() + pos;
        const uint32_t size = vxk_store::load<uint32_t>(p + offsetof(LDSD, offset));
        if (size < sizeof(LDSD) || !b.has(pos, size))
            return;
        for (size_t f : {offsetof(LDSD, rindex), offsetof(LDSD, sindex)}) {
            const int32_t v = vxk_store::load<int32_t>(p + f);
            if (const int64_t by = n.by(v)) {
                const int32_t moved = static_cast<int32_t>(v - by);
                std::memcpy(p + f, &moved, 4);
            }
        }
        pos += size;
    }
}

// The memory manager's hook: applies the block's note to its header and records; for a watched
// frame part, drops what the note knows of the frame.
void settle(int32_t h)
{
    Notes& all = Notes::all();
    if (!all.span.flushing && all.spanned(h))
        drop_span(all);
    if (!all.touched(h))
        apply_note(h);
}

// Adds a change, as move_behind would apply it to a frame whose header starts at S, to a note;
// false when the note cannot take it exactly.
bool note_change(Later& n, const TMD& t, int64_t S)
{
    const int64_t delta = int64_t{t.nsize} - t.osize;
    std::array<Step, 2 * kSteps> out;
    size_t k = 0;
    int64_t most = n.most;
    auto add = [&](int64_t from, int64_t by) {
        if (k > 0 && out[k - 1].by == by)
            return;
        most = std::max(most, by < 0 ? -by : by);
        out[k++] = Step{static_cast<int32_t>(from), sat(by)};
    };
    const int64_t end = int64_t{n.hi} + 1;
    for (size_t i = 0; i < n.n; ++i) {
        const int64_t a = n.steps[i].from, b = i + 1 < n.n ? n.steps[i + 1].from : end, f = n.steps[i].by;
        // Stored v now stands at S + v - f: it moves where that lies before the change.
        const int64_t cut = int64_t{t.idx} - S + f;
        if (cut <= a) {
            add(a, f);
        } else if (cut >= b) {
            add(a, f + delta);
        } else {
            add(a, f + delta);
            add(cut, f);
        }
    }
    if (k > kSteps || std::max(-int64_t{n.lo}, int64_t{n.hi}) + most >= INT32_MAX)
        return false;
    std::copy(out.begin(), out.begin() + k, n.steps.begin());
    n.n = static_cast<uint8_t>(k);
    n.most = static_cast<int32_t>(most);
    return true;
}

// A frame's header and text-frame data, two reads for a frame of one data record; false for
// anything else (frame_ftx answers for those).
bool frame_parts(int32_t hfrh, int32_t* phftx, FRH* pfr, FTX* pftx)
{
    Block b;
    if (vxk_store::open_record(b, hfrh, RK_FRH, sizeof(FRH), false) < 0 || b.gsh()->stype != 1)
        return false;
    std::memcpy(pfr, b.p(), sizeof(FRH));
    if (pfr->nsub != 1 || !b.has(sizeof(FRH), 4))
        return false;
    const int32_t hftx = *phftx = b.i32(sizeof(FRH));
    b.close();
    if (vxk_store::open_record(b, hftx, RK_FTX, sizeof(FTX), false) < 0)
        return false;
    std::memcpy(pftx, b.p(), sizeof(FTX));
    return true;
}

// What a note knows of its frame, learnt from the blocks; they are watched from now on.
void learn(Later& n, int32_t hfrh, int32_t hftx, const FRH& fr, const FTX& ftx)
{
    // Marking a block that is marked already calls the hook first, which forgets the frame.
    n.known = false;
    if (vxk_mem::defer(hfrh, settle) < 0 || vxk_mem::defer(hftx, settle) < 0)
        return;
    Notes::all().watch(hfrh, ftx.lds);
    Notes::all().watch(hftx, ftx.lds);
    n.known = true;
    n.hfrh = hfrh;
    n.own = same_handle(ftx.hd.own, hfrh);
    n.fr_sstat = fr.hd.sstat;
    n.angle = fr.angle;
    n.ftx_sstat = ftx.hd.sstat;
    n.next = ftx.pipe_fto;
    n.hlds = ftx.lds;
}

// A frame behind the change whose lines wait with a note: the change goes into the note alone,
// and while the note knows the frame, no block of the frame is read. False when the frame needs
// more (move_behind or the general adjustment); fr, ftx, l and tail are then to be read again
// (those given back hold what the chain walk reads of them).
bool move_later(const TMD& t, int32_t hfrh, uint32_t tlen, FRH* pfr, FTX* pftx, LDS* pl, Tail* tail, bool* pknown)
{
    Notes& all = Notes::all();
    // A walk that comes into a span elsewhere than at its first frame: the notes first get what
    // the span kept for them.
    if (all.spanned(hfrh))
        drop_span(all);
    Later* n = all.of_frame(hfrh);
    if (n) {
        pfr->hd.sstat = n->fr_sstat;
        pfr->angle = n->angle;
        pftx->hd.sstat = n->ftx_sstat;
        pftx->hd.own = n->own ? vxk_store::stored(hfrh) : 0;
        pftx->lds = n->hlds;
        pftx->pipe_fto = n->next;
    } else {
        int32_t hftx = 0;
        if (!frame_parts(hfrh, &hftx, pfr, pftx) || pftx->lds == 0 || !(n = all.find(pftx->lds)))
            return false;
        learn(*n, hfrh, hftx, *pfr, *pftx);
    }
    if (!behind_change(t, n->head, tlen) || !note_change(*n, t, n->head.txtstart))
        return false;
    // Field by field: a whole header read back over fields just written stalls.
    *pl = n->head;
    move_head(t, *pl);
    n->head.txtstart = pl->txtstart;
    n->head.roffset = pl->roffset;
    n->head.soffset = pl->soffset;
    *tail = n->tail;
    *pknown = n->known;
    return true;
}

// A frame whose text lies wholly behind a change that marks no line by its codes: its lines keep
// their text, codes in force that lie before the change keep their place while txtstart moves,
// and the codes after its last line move with the text, as setting the frame again would leave
// them. One pass over the locked records, which checks them as read_recs does; then the block is
// left with a note for the changes to come. 0 done; 1 the frame needs the general adjustment (it
// is not such a frame, or a record is damaged); or an error.
int32_t move_behind(const TMD& t, int32_t hlds, uint32_t tlen, Tail* tail, LDS* pl)
{
    if (ruler_marks(t) || style_marks(t))
        return 1;
    Block b;
    int32_t r = vxk_store::open_record(b, hlds, RK_LDS, sizeof(LDS), true);
    if (r < 0)
        return r == DSM_EKIND ? 1 : r;
    LDS l;
    std::memcpy(&l, b.p(), sizeof l);
    const int64_t delta = int64_t{t.nsize} - t.osize;
    const int64_t S = l.txtstart;
    if (!behind_change(t, l, tlen))
        return 1;
    *tail = Tail{};
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (uint32_t pos = sizeof(LDS); pos < b.size();) {
        if (!b.has(pos, sizeof(LDSD)))
            return 1;
        uint8_t* p = b.p() + pos;
        const uint32_t size = vxk_store::load<uint32_t>(p + offsetof(LDSD, offset));
        if (size < sizeof(LDSD) || !b.has(pos, size))
            return 1;
        for (size_t f : {offsetof(LDSD, rindex), offsetof(LDSD, sindex)}) {
            const int32_t v = vxk_store::load<int32_t>(p + f);
            const int32_t moved = S + v < t.idx ? sat(int64_t{v} - delta) : v;
            if (moved != v)
                std::memcpy(p + f, &moved, 4);
            lo = std::min(lo, moved);
            hi = std::max(hi, moved);
        }
        tail->any = true;
        tail->flags = vxk_store::load<uint32_t>(p + offsetof(LDSD, flags));
        tail->pending |= (tail->flags & (LF_MUSTSET | LF_TAKEN)) != 0;
        // Lines of a frame are of like length: the records a few ahead are asked for early, so
        // that the walk does not wait for each one in turn (a guess past the block does no harm).
        const auto at = reinterpret_cast<uintptr_t>(p);
        __builtin_prefetch(reinterpret_cast<const void*>(at + 3 * uintptr_t{size}));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 4 * uintptr_t{size}));
        pos += size;
    }
    move_head(t, l);
    std::memcpy(b.p(), &l, sizeof l);
    *pl = l;
    b.close();
    if (lo > hi)
        lo = hi = 0;
    Later n;
    n.lo = lo;
    n.hi = hi;
    n.steps[0] = Step{lo, 0};
    n.n = 1;
    n.tail = *tail;
    n.head = l;
    if (vxk_mem::defer(hlds, settle) == 0) {
        n.slot = vxk_mem::om_phtab[hlds >> 2];
        Notes::all().put(hlds, n);
    }
    return 0;
}

// Gives the changes kept for the span to its notes, in turn. A note that cannot take one exactly
// is applied to its block and the change moves the records, as a walk would have done; false
// then, as the span no longer stands for that frame.
bool flush_span(Notes& all)
{
    Notes::Span& s = all.span;
    if (s.pending.empty())
        return true;
    s.flushing = true;
    bool whole = true;
    for (int32_t hlds : s.lines) {
        for (const auto& [t, tlen] : s.pending) {
            if (Later* n = all.find(hlds); n && note_change(*n, t, n->head.txtstart)) {
                move_head(t, n->head);
                continue;
            }
            whole = false;
            apply_note(hlds);
            Tail tail;
            LDS l;
            if (move_behind(t, hlds, tlen, &tail, &l) != 0) {
                // Records that cannot be moved are set again, as a damaged frame is.
                if (emm_get(hlds, 0, sizeof l, &l) >= 0) {
                    l.txtstart = -1;
                    put_head(hlds, l);
                }
                break;
            }
        }
    }
    s.pending.clear();
    s.flushing = false;
    return whole;
}

void drop_span(Notes& all)
{
    flush_span(all);
    all.mark_span(false);
    all.span = Notes::Span{};
}

// Whether the span takes the change for its frames, cur being the frame a walk comes to behind
// the change. The span is given up when it is there but cannot take it.
bool span_takes(Notes& all, const TMD& t, uint32_t tlen, int32_t cur)
{
    constexpr size_t kKept = 16;
    Notes::Span& s = all.span;
    if (s.frames.empty() || !same_handle(s.frames[0], cur))
        return false;
    const int64_t cend = int64_t{t.idx} + t.osize, delta = int64_t{t.nsize} - t.osize;
    const Later* n = all.find(s.lines[0]);
    if (ruler_marks(t) || style_marks(t) || cend > s.start || t.idx >= s.start || !n || !n->known ||
        !same_handle(n->hfrh, cur) || (s.pending.size() >= kKept && !flush_span(all))) {
        drop_span(all);
        return false;
    }
    s.start += delta;
    // A change inside the text the change before put in (typing on, a letter taken back) joins
    // it: the frames behind both see one insertion.
    if (!s.pending.empty()) {
        TMD& a = s.pending.back().first;
        if (a.osize == 0 && t.idx >= a.idx && cend <= int64_t{a.idx} + a.nsize) {
            a.nsize = static_cast<int32_t>(a.nsize + delta);
            s.pending.back().second = tlen;
            if (a.nsize == 0)
                s.pending.pop_back();
            return true;
        }
    }
    s.pending.emplace_back(t, tlen);
    return true;
}

// The change applied to one frame's records. *pany tells whether a line of the chain was marked
// already; *pfirst is set when the line before the first marked one is the previous frame's last.
int32_t adjust_frame(Run& run, int32_t hlds, uint32_t tlen, bool* pany, bool* pfirst)
{
    const TMD& t = run.tmd;
    const int64_t cend = int64_t{t.idx} + t.osize, delta = int64_t{t.nsize} - t.osize;
    std::vector<Rec> recs;
    LDS l;
    int32_t r = read_recs(hlds, &recs, &l);
    if (r < 0)
        return r;
    *pfirst = false;
    bool marked = false;
    if (recs.empty())
        return 0;
    const int64_t S = l.txtstart, E = int64_t{l.txtstart} + l.txtsize;
    const int64_t r0 = S + recs[0].d.rindex, s0 = S + recs[0].d.sindex;
    auto shift = [&](int64_t v) { return v >= cend ? v + delta : v; };
    if (S >= cend && r0 >= cend && s0 >= cend) {
        l.txtstart = sat(S + delta);
        return put_head(hlds, l);
    }
    if (t.idx == E && t.osize == 0 && int64_t{t.idx} + t.nsize == tlen) {
        *pany = true;
        return last_line_dirty(hlds);
    }
    if (t.idx >= E)
        return 0;
    const bool rmark = ruler_marks(t), smark = style_marks(t);
    const int64_t S2 = shift(S);
    for (size_t i = 0; i < recs.size(); ++i) {
        LDSD& d = recs[i].d;
        const int64_t a = S + d.tindex, e = a + d.txtsize;
        int64_t R = S + d.rindex, Y = S + d.sindex;
        bool mark = false;
        int64_t na = a;
        if (a >= cend)
            na = a + delta;
        else if (t.idx < e)
            mark = true;
        if (R >= cend)
            R += delta;
        else if (t.idx <= R)
            rmark ? void(mark = true) : void(R += delta);
        if (Y >= cend)
            Y += delta;
        else if (t.idx <= Y)
            smark ? void(mark = true) : void(Y += delta);
        d.tindex = sat(na - S2);
        d.rindex = sat(R - S2);
        d.sindex = sat(Y - S2);
        if (mark) {
            d.flags |= LF_MUSTSET;
            marked = true;
            if (!*pany) {
                *pany = true;
                if (i > 0)
                    recs[i - 1].d.flags |= LF_MUSTSET;
                else
                    *pfirst = true;
            }
        }
    }
    for (const Rec& rc : recs)
        if ((r = put_rec(hlds, rc.pos, rc.d)) < 0)
            return r;
    l.txtstart = sat(S2);
    const int64_t E2 = E >= cend ? E + delta : std::max<int64_t>(S2, int64_t{t.idx} + t.nsize);
    l.txtsize = sat(std::max<int64_t>(E2 - S2, 0));
    if (l.roffset >= cend)
        l.roffset = sat(l.roffset + delta);
    if (l.soffset >= cend)
        l.soffset = sat(l.soffset + delta);
    if (marked)
        l.hd.sstat |= kLinesMarked;
    return put_head(hlds, l);
}

// The codes of the line's own text that are in force behind it.
int32_t codes_at_end(LFPB* pp, int32_t from, int32_t to)
{
    Block tb;
    uint32_t nsty, soff;
    int32_t r = vxk_text::open_text(tb, pp->htxt, false, &nsty, &soff);
    if (r < 0)
        return r;
    const vxk_line::Stream s{tb.p() + soff, tb.size() - soff};
    if (from < 0 || to < from || static_cast<uint32_t>(to) > s.n)
        return 0;
    const int64_t ru = vxk_line::last_code(s, CC_RULER, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
    const int64_t st = vxk_line::last_code(s, CC_STYLE, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
    if (ru >= 0)
        pp->roffset = static_cast<int32_t>(ru);
    if (st >= 0)
        pp->soffset = static_cast<int32_t>(st);
    return 0;
}

// Whether the record at loffset is kept rather than set again: it starts where the line does,
// has the line box's width and the same paragraph start, and neither it nor the change asks for
// setting. The row-start flag is not kept in records, so it does not count.
bool keepable(const Run& run, const LDSD& d)
{
    const LFPB* pp = run.pp;
    const TMD& t = run.tmd;
    const bool force = (t.chgflags & 0xA) && int64_t{t.idx} + t.nsize <= pp->toffset;
    return !force && int64_t{pp->foffset} + d.tindex == pp->toffset && d.lsize.w == pp->box.w &&
           !(d.flags & LF_MUSTSET) && ((d.flags & LF_PARASTART) != 0) == ((pp->lflags & LF_PARAEND) != 0);
}

// The box a kept record is placed in: in base-line mode the box's y is a base line.
CLR kept_box(const LFPB* pp, const LDSD& d)
{
    CLR box = pp->box;
    if (pp->lflags & LF_BASELINE) {
        box.y = sat(int64_t{box.y} - d.baseline);
        box.h = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{box.h} + d.baseline, 0, UINT32_MAX));
    }
    return box;
}

// The codes in force at a kept record's start: those of the record when it has its own there (or
// none are known), else the record takes the ones in force; loaded.
int32_t take_codes(LFPB* pp, LDSD& d)
{
    const int64_t a = int64_t{pp->foffset} + d.tindex;
    const int64_t R = int64_t{pp->foffset} + d.rindex, Y = int64_t{pp->foffset} + d.sindex;
    if (pp->roffset >= 0 && R != pp->roffset && R < a)
        d.rindex = sat(int64_t{pp->roffset} - pp->foffset);
    else
        pp->roffset = sat(R);
    if (pp->soffset >= 0 && Y != pp->soffset && Y < a)
        d.sindex = sat(int64_t{pp->soffset} - pp->foffset);
    else
        pp->soffset = sat(Y);
    return update_sr(pp);
}

// Keeps the record at loffset, moved to the line box.
int32_t format_soft(Run& run, LDSD d)
{
    LFPB* pp = run.pp;
    uint32_t hand = d.flags & kHandOn;
    CLR box = kept_box(pp, d);
    const CLR old = l_oversize(d);
    d.lsize.x = box.x;
    d.lsize.y = box.y;
    d.flags &= ~LF_TAKEN;
    const int64_t a = int64_t{pp->foffset} + d.tindex;
    int32_t r = take_codes(pp, d);
    if (r < 0)
        return r;
    if (pp->r.flags & 0x0001)
        hand |= LF_BASELINE;
    if (box.h < d.lsize.h)
        return TFM_ENOROOM;
    const int64_t adv = int64_t{(hand & LF_PARAEND) ? pp->r.ploff : pp->r.loff} +
                        ((hand & LF_BASELINE) ? int64_t{d.baseline} : int64_t{d.lsize.h});
    box.y = sat(box.y + adv);
    box.h = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{box.h} - adv, 0, UINT32_MAX));
    if ((r = put_rec(pp->hlds, static_cast<uint32_t>(pp->loffset), d)) < 0)
        return r;
    if (run.collect)
        run.lp.e.push_back(E_LNPOS{0, old, 1});
    const int64_t end = a + d.txtsize;
    if ((r = codes_at_end(pp, sat(a), sat(end))) < 0)
        return r;
    pp->box = box;
    pp->toffset = sat(end);
    pp->loffset = sat(int64_t{pp->loffset} + d.offset);
    pp->lflags = hand;
    ++run.lnum;
    return 0;
}

// Removes the old records that the line just set supersedes.
int32_t remove_ldsd(Run& run)
{
    LFPB* pp = run.pp;
    for (;;) {
        LDSD d;
        const auto pos = static_cast<uint32_t>(pp->loffset);
        int32_t r = rec_at(pp->hlds, pos, &d);
        if (r != 0)
            return r < 0 ? r : 0;
        const int64_t a = int64_t{pp->foffset} + d.tindex;
        const bool last = uint64_t{pos} + d.offset == lds_size(pp->hlds);
        if (!(a < pp->toffset || (d.flags & LF_MUSTSET) || (last && d.txtsize == 0 && a == pp->toffset)))
            return 0;
        if ((r = emm_del(pp->hlds, pos, d.offset)) < 0)
            return r;
        add_removed(run, d);
        if ((r = del_cache(pp->hfrh, static_cast<uint32_t>(run.lnum))) < 0)
            return r;
    }
}

// Whether a frame (its text-frame data ftx) stands as its last setting left it, after the change
// was applied: 1 yes, 0 no, or an error.
// known_l, known_fr: its line header and frame header as the caller holds them, or null.
int32_t settled(int32_t hfrh, const FTX& ftx, bool cleared, const Tail& tail, const LDS* known_l,
                const FRH* known_fr)
{
    FRH read_fr;
    LDS read_l;
    int32_t r = 0;
    if (cleared || ftx.lds == 0 || tail.pending ||
        (!known_fr && (r = emm_get(hfrh, 0, sizeof read_fr, &read_fr)) < 0) ||
        (!known_l && (r = emm_get(ftx.lds, 0, sizeof read_l, &read_l)) < 0))
        return r < 0 ? r : 0;
    const LDS& l = known_l ? *known_l : read_l;
    const FRH& fr = known_fr ? *known_fr : read_fr;
    // Frames shown elsewhere, turned or mirrored report their whole box when set: they are set.
    return !lds_unset(l) && !(l.hd.sstat & (kLinesMarked | kCarried)) && !(fr.hd.sstat & (kReformat | kMirror)) &&
           fr.angle == 0 && same_handle(ftx.hd.own, hfrh);
}

}  // namespace

int32_t adj_lds_toff(int32_t hlds, int32_t foffset)
{
    LDS l;
    int32_t r = emm_get(hlds, 0, sizeof l, &l);
    if (r < 0 || l.txtstart == foffset)
        return r;
    if (l.txtstart >= 0 && (r = shift_recs(hlds, int64_t{l.txtstart} - foffset)) < 0)
        return r;
    l.txtstart = foffset;
    return put_head(hlds, l);
}

int32_t prepare_text(Run& run, int32_t hfirst, int32_t* phstart)
{
    *phstart = hfirst;
    uint32_t tlen = 0;
    {
        FTX ftx;
        int32_t r = frame_ftx(hfirst, nullptr, &ftx);
        if (r < 0 || (r = txt_info(ftx.text, &tlen, nullptr)) < 0)
            return r;
    }
    bool clearing = false, earlier = false, marked = false;
    Notes& all = Notes::all();
    all.walk();
    // The run of noted frames the walk is in: where it began in the chain, -1 none; their line
    // blocks; the place in it of the last frame not settled.
    constexpr size_t kNone = SIZE_MAX;
    size_t noted_from = kNone;
    std::vector<int32_t> noted_lines;
    int64_t noted_unsettled = -1;
    int32_t hprev = 0;
    int32_t r = pip_prev(hfirst, &hprev, nullptr);
    if (r == PIP_END)
        hprev = 0;
    else if (r < 0)
        return r;
    const int32_t hbefore = hprev;
    run.chain.clear();
    run.settled_from = 0;
    run.last_result = TFM_TEXTEND;
    for (int32_t cur = hfirst;;) {
        int32_t hlds = 0;
        LDS l{};
        FTX ftx{};
        FRH fr{};
        Tail tail;
        bool damaged = false;
        // Frames behind the change are moved in place, most by their note alone; the first frame
        // is always read whole.
        const bool behind = !clearing && !same_handle(cur, hfirst);
        if (behind && span_takes(all, run.tmd, tlen, cur)) {
            const Notes::Span& sp = all.span;
            const size_t base = run.chain.size();
            run.chain.insert(run.chain.end(), sp.frames.begin(), sp.frames.end());
            if (sp.unsettled >= 0)
                run.settled_from = base + static_cast<size_t>(sp.unsettled) + 1;
            run.last_result = sp.last_result;
            break;
        }
        bool known = false;
        const bool noted = behind && move_later(run.tmd, cur, tlen, &fr, &ftx, &l, &tail, &known);
        int32_t general = 1;
        if (noted) {
            general = 0;
            hlds = ftx.lds;
        } else {
            l = LDS{};
            ftx = FTX{};
            tail = Tail{};
            r = frame_lds(cur, &hlds, &l, &ftx);
            damaged = r == TFM_EBADLINE;
            if (r < 0 && !damaged)
                return r;
            if (behind && !damaged && hlds && (general = move_behind(run.tmd, hlds, tlen, &tail, &l)) < 0)
                return general;
        }
        std::vector<Rec> recs;
        if (general && !damaged && hlds) {
            r = read_recs(hlds, &recs);
            damaged = r == TFM_EBADLINE;
            if (r < 0 && !damaged)
                return r;
        }
        if (damaged) {
            // A damaged record cannot be trusted: the frame is set anew, and so are those after it.
            if ((r = frame_ftx(cur, nullptr, &ftx)) < 0)
                return r;
            hlds = ftx.lds;
        }
        if (!clearing && (damaged || hlds == 0 || lds_unset(l))) {
            clearing = true;
            if (same_handle(cur, hfirst))
                earlier = true;
        }
        if (clearing) {
            if ((r = clear_frame(cur, hlds)) < 0)
                return r;
        } else if (general) {
            bool first = false;
            if ((r = adjust_frame(run, hlds, tlen, &marked, &first)) < 0)
                return r;
            if (first && same_handle(cur, hfirst)) {
                earlier = true;
            } else if (first) {
                int32_t hp;
                LDS pl;
                if ((r = frame_lds(hprev, &hp, &pl)) < 0)
                    return r;
                if (hp && (r = last_line_dirty(hp)) < 0)
                    return r;
            }
        }
        if (general && !recs.empty()) {
            tail.any = true;
            tail.flags = recs.back().d.flags;
            for (const Rec& rc : recs)
                tail.pending |= (rc.d.flags & (LF_MUSTSET | LF_TAKEN)) != 0;
        }
        run.chain.push_back(cur);
        if ((r = settled(cur, ftx, clearing, tail, general ? nullptr : &l, noted ? &fr : nullptr)) < 0)
            return r;
        if (r == 0)
            run.settled_from = run.chain.size();
        if (noted && known) {
            if (noted_from == kNone) {
                noted_from = run.chain.size() - 1;
                noted_lines.clear();
                noted_unsettled = -1;
            }
            noted_lines.push_back(hlds);
            if (r == 0)
                noted_unsettled = static_cast<int64_t>(run.chain.size() - 1 - noted_from);
        } else {
            noted_from = kNone;
        }
        if (ftx.pipe_fto == 0) {
            // The chain's last frame: filled (0) or ending in a pipe (0), else the text ended.
            const bool overflow = (ftx.hd.sstat & kOverflow) != 0;
            run.last_result = overflow || (tail.any && (tail.flags & LF_PIPE)) ? 0 : TFM_TEXTEND;
            if (noted_from != kNone) {
                if (!all.span.frames.empty())
                    drop_span(all);
                Notes::Span& sp = all.span;
                sp.frames.assign(run.chain.begin() + static_cast<ptrdiff_t>(noted_from), run.chain.end());
                sp.lines = std::move(noted_lines);
                sp.unsettled = noted_unsettled;
                sp.last_result = run.last_result;
                if (const Later* first = all.find(sp.lines[0]))
                    sp.start = first->head.txtstart;
                else
                    sp = Notes::Span{};
                all.mark_span(true);
            }
            break;
        }
        hprev = cur;
        cur = ftx.pipe_fto;
    }
    if (earlier && hbefore) {
        *phstart = hbefore;
        int32_t hp;
        LDS pl;
        if ((r = frame_lds(hbefore, &hp, &pl)) < 0)
            return r;
        if (hp && !lds_unset(pl) && (r = last_line_dirty(hp)) < 0)
            return r;
    }
    return 0;
}

int32_t format_line(Run& run)
{
    LFPB* pp = run.pp;
    TMD& t = run.tmd;
    const int64_t cend = int64_t{t.idx} + t.nsize;
    LDSD d;
    int32_t r = rec_at(pp->hlds, static_cast<uint32_t>(pp->loffset), &d);
    if (r < 0)
        return r;
    if (r == 0 && keepable(run, d))
        return format_soft(run, d);

    const int32_t oldr = pp->roffset, olds = pp->soffset;
    if ((r = tfm_line(pp, run.critic, run.par)) != 0)
        return r;
    if (run.collect) {
        if (!run.lp.e.empty() && run.lp.e.back().hard)
            ++run.lp.e.back().nl;
        else
            run.lp.e.push_back(E_LNPOS{1, CLR{}, 1});
    }
    if ((r = update_sr(pp)) < 0)
        return r;
    if ((r = ins_ecache(pp->hfrh, static_cast<uint32_t>(run.lnum))) < 0)
        return r;
    ++run.lnum;
    if ((r = remove_ldsd(run)) < 0)
        return r;
    if (t.chgflags && pp->toffset >= cend) {
        if (pp->roffset != oldr && pp->roffset >= cend)
            t.chgflags &= ~kRulerBits;
        if (pp->soffset != olds && pp->soffset >= cend)
            t.chgflags &= ~kStyleBits;
    }
    return 0;
}

int32_t push_lines(Run& run, bool drop)
{
    LFPB* pp = run.pp;
    const auto from = static_cast<uint32_t>(pp->loffset);
    const uint32_t size = lds_size(pp->hlds);
    if (from >= size)
        return 0;
    run.moved = true;
    std::vector<uint8_t> bytes;
    int32_t r = take_bytes(pp->hlds, from, size, &bytes);
    if (r < 0)
        return r;
    uint32_t n = 0;
    for (size_t pos = 0; pos + sizeof(LDSD) <= bytes.size(); ++n) {
        LDSD d;
        std::memcpy(&d, bytes.data() + pos, sizeof d);
        if (d.offset < sizeof(LDSD) || pos + d.offset > bytes.size())
            return TFM_EBADLINE;
        if (d.flags & LF_TAKEN) {
            d.flags &= ~LF_TAKEN;
            std::memcpy(bytes.data() + pos, &d, sizeof d);
        } else {
            add_removed(run, d);
        }
        pos += d.offset;
    }
    if ((r = emm_resz(pp->hlds, from, nullptr)) < 0)
        return r;

    int32_t next = 0;
    LDS nl{};
    int32_t hn = 0;
    if (!drop) {
        r = pip_next(pp->hfrh, &next, nullptr);
        if (r < 0 && r != PIP_END)
            return r;
        if (r == 0 && (r = frame_lds(next, &hn, &nl)) < 0 && r != TFM_EBADLINE)
            return r;
        if (r < 0 || lds_unset(nl))
            hn = 0;
    }
    if (hn == 0) {
        for (uint32_t i = 0; i < n; ++i)
            if ((r = del_cache(pp->hfrh, static_cast<uint32_t>(run.lnum))) < 0)
                return r;
        return 0;
    }
    FRH nf;
    if ((r = emm_get(next, 0, sizeof nf, &nf)) < 0)
        return r;
    LDSD d0;
    std::memcpy(&d0, bytes.data(), sizeof d0);
    const int64_t newS = int64_t{pp->foffset} + d0.tindex;
    const int64_t oldE = int64_t{nl.txtstart} + nl.txtsize;
    if ((r = shift_recs(hn, int64_t{nl.txtstart} - newS)) < 0)
        return r;
    convert(bytes, int64_t{pp->foffset} - newS, int64_t{pp->fr_xpos} - nf.xpos, int64_t{pp->fr_ypos} - nf.ypos, false);
    if ((r = insert_bytes(hn, sizeof(LDS), bytes)) < 0)
        return r;
    uint32_t moved = 0;
    for (size_t pos = 0; pos + sizeof(LDSD) <= bytes.size();) {
        LDSD d;
        std::memcpy(&d, bytes.data() + pos, sizeof d);
        moved += d.txtsize;
        pos += d.offset;
    }
    nl.txtsize = sat(std::max<int64_t>(oldE - newS, moved));
    nl.txtstart = sat(newS);
    if ((r = put_head(hn, nl)) < 0)
        return r;
    for (uint32_t i = 0; i < n; ++i)
        if ((r = move_cache(next, i, pp->hfrh, static_cast<uint32_t>(run.lnum))) < 0)
            return r;
    return 0;
}


int32_t pull_line(Run& run)
{
    LFPB* pp = run.pp;
    LDSD here;
    int32_t r = rec_at(pp->hlds, static_cast<uint32_t>(pp->loffset), &here);
    if (r <= 0)
        return r;
    int32_t from = run.pulled;
    if (!from) {
        r = pip_next(pp->hfrh, &from, nullptr);
        if (r == PIP_END)
            return 0;
        if (r < 0)
            return r;
    }
    for (int guard = 0; guard < 1 << 20; ++guard) {
        run.pulled = from;
        int32_t hl;
        LDS l;
        r = frame_lds(from, &hl, &l);
        if (r == TFM_EBADLINE)
            return 0;
        if (r < 0)
            return r;
        if (hl == 0 || lds_unset(l))
            return 0;
        LDSD d;
        r = rec_at(hl, sizeof(LDS), &d);
        if (r == TFM_EBADLINE)
            return 0;
        if (r < 0)
            return r;
        if (r == 1) {
            r = pip_next(from, &from, nullptr);
            if (r == PIP_END)
                return 0;
            if (r < 0)
                return r;
            continue;
        }
        const int64_t a = int64_t{l.txtstart} + d.tindex;
        if (a > pp->toffset)
            return 0;
        if (a == pp->toffset && !run.flow) {
            // A record that would be kept but finds no room here stays where it is: taken over
            // and handed back, it would come out as it was.
            LDSD c = d;
            const int64_t rebase = int64_t{l.txtstart} - pp->foffset;
            c.tindex = sat(c.tindex + rebase);
            c.rindex = sat(c.rindex + rebase);
            c.sindex = sat(c.sindex + rebase);
            if (keepable(run, c) && kept_box(pp, c).h < c.lsize.h)
                return (r = take_codes(pp, c)) < 0 ? r : TFM_ENOROOM;
        }
        run.moved = true;
        std::vector<uint8_t> bytes;
        if ((r = take_bytes(hl, sizeof(LDS), sizeof(LDS) + d.offset, &bytes)) < 0 ||
            (r = emm_del(hl, sizeof(LDS), d.offset)) < 0)
            return r;
        // The frame it came from now starts behind it.
        const int64_t oldE = int64_t{l.txtstart} + l.txtsize, newS = a + d.txtsize;
        if ((r = shift_recs(hl, int64_t{l.txtstart} - newS)) < 0)
            return r;
        l.txtstart = sat(newS);
        l.txtsize = sat(std::max<int64_t>(oldE - newS, 0));
        if ((r = put_head(hl, l)) < 0)
            return r;
        if (a < pp->toffset) {
            // Its text is already in this frame.
            if ((r = del_cache(from, 0)) < 0)
                return r;
            continue;
        }
        FRH ff;
        if ((r = emm_get(from, 0, sizeof ff, &ff)) < 0)
            return r;
        convert(bytes, a - d.tindex - pp->foffset, int64_t{ff.xpos} - pp->fr_xpos, int64_t{ff.ypos} - pp->fr_ypos, true);
        if ((r = insert_bytes(pp->hlds, static_cast<uint32_t>(pp->loffset), bytes)) < 0)
            return r;
        return move_cache(pp->hfrh, static_cast<uint32_t>(run.lnum), from, 0);
    }
    return 0;
}

}  // namespace vxk_chain
