// Automatic text: the results of page, chapter and flow-reference fields, the date and the time
// written behind their codes; footnotes gathered into the footnote text with their numbers; the
// index built from the index entries; and the recalculation of every text on a range of pages.
//
// A text is worked on as a copy in memory and written back before the formatter needs it and at the
// end. When a field's result changes its length, the formatted lines of the chain are moved along
// in place, so that later fields still find their frames without the chain being set again.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/access.h"
#include "store/frames.h"
#include "text/pagetexts.h"
#include "text/walk.h"
#include "vxk/autotext.h"
#include "vxk/chain.h"
#include "vxk/date.h"
#include "vxk/debug.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::same_handle;
using namespace vxk_text;

namespace {

constexpr uint8_t kFootnotes = 0x1;
constexpr uint8_t kIndex = 0x2;
constexpr uint8_t kNumbers = 0x4;
constexpr uint8_t kDates = 0x8;
constexpr int16_t kNumBuf = 128;
constexpr uint32_t kMaxChainFrames = 100000;  // a damaged chain is never walked for ever
constexpr int32_t kNoFrame = -21;

const char kUnknown[] = "???";

// A number of a page, a footnote or a chapter level as text; "???" when it cannot be written.
std::string number_text(int32_t num, uint16_t ntype)
{
    char buf[kNumBuf];
    if (num < 0 || BINSTR(num, static_cast<int16_t>(ntype), buf, kNumBuf) < 0)
        return kUnknown;
    return buf;
}

// Where the count byte of a field's attached characters sits in its sequence of size n.
uint32_t count_at(uint8_t code, uint32_t n)
{
    switch (code) {
    case CC_FNOTE: return n - 1;
    case CC_CHPNUM: return 2;
    default: return 1;
    }
}

// The text shown by a frame.
int32_t frame_text(int32_t hfrh, int32_t* phtxt)
{
    FTX ftx;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0)
        return r;
    *phtxt = ftx.text;
    return ftx.text ? 0 : kNoFrame;
}

// Marks a chain for setting from its first frame.
int32_t mark_chain(int32_t hfrh)
{
    int32_t first = 0;
    int32_t r = pip_start(hfrh, &first, nullptr);
    return r < 0 ? r : pip_mark(first, 0);
}

class Recalc {
public:
    Recalc(int32_t htxt, const TRPB& pars) : htxt_(htxt), pars_(pars)
    {
        // Page output recalculates for the document it draws, which is the current one.
        if (pars_.hdoc == 0)
            pars_.hdoc = pgm_gchdoc();
    }

    int32_t run()
    {
        int32_t r = load();
        if (r < 0)
            return r;
        if (pars_.flags & (kNumbers | kDates)) {
            uint32_t end = static_cast<uint32_t>(t_.s.size());
            r = fields(0, &end, false, 0);
        }
        if (r >= 0 && (pars_.flags & kIndex))
            r = skip_missing(index());
        if (r >= 0 && (pars_.flags & kFootnotes))
            r = skip_missing(footnotes());
        // Fields already updated stay updated whatever failed later.
        const int32_t w = flush();
        if (w < 0)
            return r < 0 ? DSM_ECLEANUP : w;
        return r;
    }

private:
    static int32_t skip_missing(int32_t r) { return r == kNoFrame ? 0 : r; }

    int32_t load()
    {
        int32_t r = read_text(htxt_, &t_);
        if (r < 0)
            return r;
        int32_t hfrh = 0;
        if (dom_owner(htxt_, static_cast<uint16_t>(RK_FRH << 8), &hfrh, nullptr) == 0 &&
            (r = chain_from(hfrh)) < 0)
            return r;
        return chapters();
    }

    int32_t chain_from(int32_t hfrh)
    {
        int32_t cur = 0;
        int32_t r = pip_start(hfrh, &cur, nullptr);
        if (r < 0)
            return r;
        while (chain_.size() < kMaxChainFrames) {
            chain_.push_back(cur);
            if ((r = pip_next(cur, &cur, nullptr)) == PIP_END)
                return 0;
            if (r < 0)
                return r;
        }
        return 0;
    }

    // The counters and types of the chapter levels, from the first frame's data. The levels are
    // the document's, as far as that data holds them.
    int32_t chapters()
    {
        DOC d;
        int32_t r = emm_get(pars_.hdoc, 0, sizeof(DOC), &d);
        if (r < 0)
            return r;
        if (chain_.empty())
            return 0;
        int32_t hftx = 0;
        if ((r = frame_ftx(chain_.front(), &hftx, nullptr)) < 0)
            return r;
        Block b;
        if ((r = open_record(b, hftx, RK_FTX, sizeof(FTX), false)) < 0)
            return r;
        if (!b.has(sizeof(FTX), FTX_CHAPTERS_SIZE))
            return 0;
        FTX_CHAPTERS ch{};
        std::memcpy(&ch, b.p() + sizeof(FTX), FTX_CHAPTERS_SIZE);
        const size_t n = std::min<size_t>(d.chdepth, std::size(ch.chsnum));
        for (size_t i = 0; i < n; ++i) {
            counters_.push_back(ch.chsnum[i] - 1);
            types_.push_back(static_cast<uint16_t>(ch.chntype[i]));
        }
        return 0;
    }

    // The chapter number shown by a code of level L. Inside an index entry the step is taken on a
    // copy, so the entry does not move the chapters on.
    std::string chapter(uint32_t level, bool in_index)
    {
        const uint32_t n = static_cast<uint32_t>(counters_.size());
        if (level < 1 || level > n)
            return kUnknown;
        std::vector<int32_t> copy = counters_;
        std::vector<int32_t>& c = in_index ? copy : counters_;
        if (level > last_) {
            for (uint32_t i = last_; i < level; ++i)
                ++c[i];
        } else {
            ++c[level - 1];
        }
        for (uint32_t i = level; i < n; ++i)
            c[i] = 0;
        if (!in_index)
            last_ = level;
        std::string s;
        for (uint32_t i = 0; i < level; ++i) {
            if (i)
                s += '.';
            s += number_text(c[i], types_[i]);
        }
        return s;
    }

    // Writes the copy back when it changed.
    int32_t flush()
    {
        if (!dirty_)
            return 0;
        int32_t r = write_stream(htxt_, t_.s);
        if (r >= 0)
            dirty_ = false;
        return r;
    }

    // Where position pos is shown: its frame and the pages of that frame and its neighbours. A
    // frame that needs setting is set first. page 0 when no frame shows it.
    int32_t locate(uint32_t pos, GIPP* pg)
    {
        *pg = {};
        for (size_t i = 0; i < chain_.size(); ++i) {
            const int32_t f = chain_[i];
            int16_t dirty = 0;
            int32_t r = tfm_dirty(f, &dirty, nullptr);
            if (r < 0)
                return r;
            if (dirty != TFM_CLEAN) {
                int32_t first = 0;
                int16_t before = 0;
                if ((r = flush()) < 0 || (r = tfm_findmod(f, &first, &before)) < 0)
                    return r;
                if (first && before &&
                    (r = tfm_format(nullptr, first, f, -1, -1, -1, 0, nullptr, nullptr, nullptr)) < 0)
                    return r;
            }
            int32_t start = 0, size = 0;
            if ((r = range(f, &start, &size)) < 0)
                return r;
            if (start < 0 || size <= 0 || pos < static_cast<uint32_t>(start) ||
                pos - static_cast<uint32_t>(start) >= static_cast<uint32_t>(size))
                continue;
            pg->hfrh = f;
            pg->page = page_of(f);
            pg->ppage = i > 0 ? page_of(chain_[i - 1]) : 0;
            pg->npage = i + 1 < chain_.size() ? page_of(chain_[i + 1]) : 0;
            return 0;
        }
        return 0;
    }

    static int32_t page_of(int32_t hfrh)
    {
        int32_t page = 0;
        return pgm_xfrloc(hfrh, &page, nullptr, 0) < 0 ? 0 : page;
    }

    static int32_t range(int32_t hfrh, int32_t* pstart, int32_t* psize)
    {
        *pstart = *psize = -1;
        FTX ftx;
        LDS lds;
        int32_t r = frame_ftx(hfrh, nullptr, &ftx);
        if (r < 0)
            return r;
        if (ftx.lds == 0)
            return 0;
        if ((r = emm_get(ftx.lds, 0, sizeof(LDS), &lds)) < 0)
            return r;
        if (lds.hd.type == RK_LDS) {
            *pstart = lds.txtstart;
            *psize = lds.txtsize;
        }
        return 0;
    }

    // Moves the formatted lines behind pos by delta bytes: the frame that shows pos grows, the
    // frames behind it start later. Offsets before pos stay where they are.
    int32_t shift_lines(uint32_t pos, int32_t delta)
    {
        const auto p = static_cast<int64_t>(pos);
        auto move = [&](int32_t& v, int64_t base) {
            if (v >= 0 && base + v > p)
                v += delta;
        };
        for (int32_t f : chain_) {
            FTX ftx;
            int32_t r = frame_ftx(f, nullptr, &ftx);
            if (r < 0)
                return r;
            if (ftx.lds == 0)
                continue;
            Block b;
            if ((r = open_record(b, ftx.lds, RK_LDS, sizeof(LDS), true)) < 0)
                return r;
            LDS* l = b.as<LDS>();
            if (l->txtstart < 0 || l->txtsize < 0)
                continue;
            move(l->roffset, 0);
            move(l->soffset, 0);
            if (l->txtstart > p) {
                l->txtstart += delta;
                continue;
            }
            if (p >= int64_t{l->txtstart} + l->txtsize)
                continue;
            l->txtsize += delta;
            const int64_t base = l->txtstart;
            for (uint32_t at = sizeof(LDS); b.has(at, sizeof(LDSD));) {
                LDSD d;
                std::memcpy(&d, b.p() + at, sizeof d);
                if (base + d.tindex > p)
                    d.tindex += delta;
                else if (p < base + d.tindex + d.txtsize)
                    d.txtsize += delta;
                move(d.rindex, base);
                move(d.sindex, base);
                std::memcpy(b.p() + at, &d, sizeof d);
                if (d.offset < sizeof(LDSD))
                    break;
                at += d.offset;
            }
        }
        return 0;
    }

    // Replaces the attached characters of the field at `at` by `shown`; *pdelta what the stream
    // grew by.
    int32_t replace(uint32_t at, const std::string& shown, int32_t* pdelta)
    {
        *pdelta = 0;
        const uint8_t* p = t_.s.data() + at;
        const uint32_t n = seq_size(p, static_cast<uint32_t>(t_.s.size() - at));
        const uint32_t old = attached(p, n);
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(shown.size(), 255));
        if (old == len && std::memcmp(p + n, shown.data(), len) == 0)
            return 0;
        const uint8_t code = p[0];
        t_.s[at + count_at(code, n)] = static_cast<uint8_t>(len);
        t_.s.erase(t_.s.begin() + at + n, t_.s.begin() + at + n + old);
        t_.s.insert(t_.s.begin() + at + n, shown.begin(), shown.begin() + len);
        dirty_ = true;
        *pdelta = static_cast<int32_t>(len) - static_cast<int32_t>(old);
        return *pdelta ? shift_lines(at, *pdelta) : 0;
    }

    std::string result(uint8_t code, uint32_t at, const uint8_t* p, bool in_index, int32_t* perr)
    {
        *perr = 0;
        if (code == CC_DATE || code == CC_TIME) {
            char buf[DAT_MAXLEN] = "";
            if (code == CC_DATE) {
                VEL_DATE d;
                dat_sdate(&d);
                dat_dtoa(buf, nullptr, &d);
            } else {
                VEL_TIME tm;
                dat_stime(&tm);
                dat_ttoa(buf, nullptr, &tm);
            }
            return buf;
        }
        if (code == CC_CHPNUM)
            return chapter(p[1], in_index);
        GIPP g;
        if ((*perr = locate(at, &g)) < 0)
            return {};
        switch (code) {
        case CC_PGNUM: return page_number(g.page);
        case CC_PGNUM1: return next_page(g.page);
        case CC_PFRREF: return page_number(g.ppage);
        default: return page_number(g.npage);
        }
    }

    // A page's place in the document's layout or master list: the list and the index.
    bool place(int32_t hpgh, int32_t* plst, uint32_t* pidx, uint32_t* pn) const
    {
        DOC d;
        if (hpgh == 0 || emm_get(pars_.hdoc, 0, sizeof(DOC), &d) < 0)
            return false;
        for (int32_t lst : {d.lpglst, d.mpglst}) {
            uint32_t n = 0;
            if (lst == 0 || dsm_lstnum(lst, &n) < 0)
                continue;
            for (uint32_t i = 0; i < n; ++i) {
                int32_t h = 0;
                if (dsm_lstsub(lst, i, &h) == 0 && same_handle(h, hpgh)) {
                    *plst = lst;
                    *pidx = i;
                    *pn = n;
                    return true;
                }
            }
        }
        return false;
    }

    // The number of a page and its type; an automatic number (-1) is the page's place counted
    // from 1. -1 when the page is unknown.
    int32_t number_of(int32_t hpgh, uint16_t* ptype) const
    {
        PGH pg;
        *ptype = 0;
        if (hpgh == 0 || emm_get(hpgh, 0, sizeof(PGH), &pg) < 0)
            return -1;
        *ptype = pg.ntype;
        if (pg.number != -1)
            return pg.number;
        int32_t lst = 0;
        uint32_t idx = 0, n = 0;
        return place(hpgh, &lst, &idx, &n) ? static_cast<int32_t>(idx + 1) : -1;
    }

    std::string page_number(int32_t hpgh) const
    {
        uint16_t type = 0;
        const int32_t num = number_of(hpgh, &type);
        return number_text(num, type);
    }

    // The number of the page behind hpgh in its list; behind the last one, its own number plus 1.
    std::string next_page(int32_t hpgh) const
    {
        db_sprint("VTX_PGNUM1");
        int32_t lst = 0, next = 0;
        uint32_t idx = 0, n = 0;
        if (place(hpgh, &lst, &idx, &n) && idx + 1 < n && dsm_lstsub(lst, idx + 1, &next) == 0)
            return page_number(next);
        uint16_t type = 0;
        const int32_t num = number_of(hpgh, &type);
        return number_text(num < 0 ? -1 : num + 1, type);
    }

    bool wanted(uint8_t code) const
    {
        switch (code) {
        case CC_PGNUM:
        case CC_PGNUM1:
        case CC_PFRREF:
        case CC_PTOREF:
        case CC_CHPNUM: return pars_.flags & kNumbers;
        case CC_DATE:
        case CC_TIME: return pars_.flags & kDates;
        default: return false;
        }
    }

    // Updates the fields of [from, *pend), the nested texts of index entries included; *pend
    // follows what the range grew by.
    int32_t fields(uint32_t from, uint32_t* pend, bool in_index, int depth)
    {
        for (uint32_t at = from; at < *pend;) {
            uint8_t code = t_.s[at];
            if (code >= 32) {
                ++at;
                continue;
            }
            if (esize(t_.s, at) == 0)
                return TXT_EBADSTREAM;
            int32_t r = 0;
            if (wanted(code)) {
                std::string shown = result(code, at, t_.s.data() + at, in_index, &r);
                int32_t delta = 0;
                if (r < 0 || (r = replace(at, shown, &delta)) < 0)
                    return r;
                *pend = static_cast<uint32_t>(*pend + delta);
            } else if (code == CC_INDEX && depth < kMaxDepth) {
                const uint32_t len = be16(t_.s.data() + at + 2);
                uint32_t end = at + 4 + len;
                if ((r = fields(at + 4, &end, true, depth + 1)) < 0)
                    return r;
                const uint32_t nlen = end - at - 4;
                if (nlen > 0xFFFF)
                    return EMM_ENOMEM;
                t_.s[at + 2] = static_cast<uint8_t>(nlen >> 8);
                t_.s[at + 3] = static_cast<uint8_t>(nlen);
                *pend = static_cast<uint32_t>(*pend + nlen - len);
            }
            at += esize(t_.s, at);
        }
        return 0;
    }

    // The text of the frame named by the text's header field (footnote or index frame), emptied
    // first when asked.
    static int32_t target(int32_t hfrh, bool empty, int32_t* phtxt)
    {
        if (hfrh == 0)
            return kNoFrame;
        int32_t r = frame_text(hfrh, phtxt);
        if (r < 0 || !empty)
            return r;
        return txt_del(*phtxt, -1, -1, 0);
    }

    // The top-level codes of one kind with their nested texts.
    std::vector<INENTRY> nested_of(uint8_t code) const
    {
        std::vector<INENTRY> v;
        for (uint32_t at = 0; at < t_.s.size();) {
            const uint32_t e = esize(t_.s, at);
            if (e == 0)
                break;
            if (t_.s[at] == code)
                v.push_back({at + 4, static_cast<int32_t>(be16(t_.s.data() + at + 2))});
            at += e;
        }
        return v;
    }

    // The plain text of an entry and the stream bytes its extraction took.
    struct Key {
        INENTRY e;
        std::string text;
        int32_t used;
    };

    int32_t index()
    {
        int32_t hidx = 0;
        int32_t r = target(t_.hd.index, pars_.idel != 0, &hidx);
        if (r < 0)
            return r;
        std::vector<Key> keys;
        for (const INENTRY& e : nested_of(CC_INDEX)) {
            Key k{e, std::string(static_cast<size_t>(e.tsize) + 1, '\0'), 0};
            const int32_t n = txt_separate(t_.s.data(), static_cast<int32_t>(e.offset),
                                           static_cast<int32_t>(e.offset) + e.tsize, 0, k.text.data(), &k.used);
            k.text.resize(static_cast<size_t>(n));
            keys.push_back(std::move(k));
        }
        if (pars_.isort == 0) {
            // Byte order over the shorter extraction; entries equal so far: the shorter first, then
            // the one that comes first in the text.
            std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                const size_t n = static_cast<size_t>(std::min(a.used, b.used));
                const int c = std::strncmp(a.text.c_str(), b.text.c_str(), n);
                if (c != 0)
                    return c < 0;
                if (a.text.size() != b.text.size())
                    return a.text.size() < b.text.size();
                return a.e.offset < b.e.offset;
            });
        }
        Bytes out;
        for (const Key& k : keys) {
            out.insert(out.end(), t_.s.begin() + k.e.offset, t_.s.begin() + k.e.offset + k.e.tsize);
            out.push_back(CC_PARA);
        }
        if ((r = append(out, hidx)) < 0)
            return r;
        return mark_chain(t_.hd.index);
    }

    int32_t footnotes()
    {
        int32_t hfn = 0;
        int32_t r = target(t_.hd.fnote, pars_.fdel != 0, &hfn);
        if (r < 0)
            return r;
        const char placeholder[2] = {static_cast<char>(pars_.nchar), 0};
        Bytes out;
        uint32_t k = 0;
        for (uint32_t at = 0; at < t_.s.size();) {
            if (esize(t_.s, at) == 0)
                return TXT_EBADSTREAM;
            const uint32_t len = t_.s[at] == CC_FNOTE ? be16(t_.s.data() + at + 2) : 0;
            if (len == 0) {
                at += esize(t_.s, at);
                continue;
            }
            const std::string number =
                number_text(static_cast<int32_t>(std::min<uint64_t>(uint64_t{t_.hd.fsnum} + k, INT32_MAX)),
                            t_.hd.fntype);
            Bytes note(t_.s.begin() + at + 4, t_.s.begin() + at + 4 + len);
            int32_t size = 0;
            const int32_t hit =
                pars_.nchar ? txt_search(note.data(), 0, static_cast<int32_t>(len), TSR_FIELDS, placeholder, &size) : -1;
            if (hit >= 0) {
                note.erase(note.begin() + hit, note.begin() + hit + size);
                note.insert(note.begin() + hit, number.begin(), number.end());
            }
            out.insert(out.end(), note.begin(), note.end());
            out.push_back(pars_.fnum ? CC_PIPE : CC_PARA);
            int32_t delta = 0;
            if ((r = replace(at, number, &delta)) < 0)
                return r;
            at += esize(t_.s, at);
            ++k;
        }
        if ((r = append(out, hfn)) < 0)
            return r;
        return mark_chain(t_.hd.fnote);
    }

    // Appends bytes of this text's stream to another text, the entries they name linked there.
    int32_t append(const Bytes& out, int32_t hdst)
    {
        if (out.empty())
            return 0;
        int32_t r = flush();
        return r < 0 ? r : paste_part(htxt_, out, hdst, -1);
    }

    int32_t htxt_;
    TRPB pars_;
    Text t_;
    bool dirty_ = false;
    std::vector<int32_t> chain_;
    std::vector<int32_t> counters_;
    std::vector<uint16_t> types_;
    uint32_t last_ = 0;
};

struct Collecting {
    bool stories;
    std::vector<PageText>* list;
};

int32_t collect(FFPB* pb)
{
    auto* c = static_cast<Collecting*>(pb->par);
    if (pb->d.type != RK_FTX || (c->stories && pb->d.stype != 1))
        return 0;
    FTX ftx;
    if (emm_get(pb->d.hdat, 0, sizeof(FTX), &ftx) < 0 || ftx.text == 0)
        return 0;
    for (const PageText& t : *c->list)
        if (same_handle(t.htxt, ftx.text))
            return 0;
    c->list->push_back({ftx.text, pb->d.hfrh});
    return 0;
}

}  // namespace

int32_t vxk_text::page_texts(int32_t hsub, bool stories, std::vector<PageText>* list)
{
    Collecting c{stories, list};
    const int32_t r = fre_func(hsub, FFC_GROUPS, 0x0F01, FRS_ALL, nullptr, collect, &c, nullptr);
    return r == FRE_NOFRAME ? 0 : r;
}

int32_t dom_srecalc(int32_t htxt, TRPB* pars, int32_t)
{
    if (!pars)
        return EMM_ENULL;
    return guarded([&] { return Recalc(htxt, *pars).run(); });
}

int32_t dom_recalc(TRPB* pp)
{
    if (!pp)
        return EMM_ENULL;
    usi_mset(USI_BUSY);
    const int32_t r = guarded([&]() -> int32_t {
        uint32_t n = 0;
        int32_t r = pgm_npgh(PGM_OWNMODE, pp->hdoc, &n);
        if (r < 0)
            return r;
        std::vector<PageText> texts;
        for (uint32_t i = pp->nfirst; i <= pp->nlast && i < n; ++i) {
            int32_t sub = 0;
            if ((r = pgm_ghpgh(PGM_OWNMODE, pp->hdoc, static_cast<int32_t>(i), nullptr, &sub)) < 0)
                return r;
            if ((r = page_texts(sub, true, &texts)) < 0)
                return r;
        }
        for (const PageText& f : texts) {
            if ((r = dom_srecalc(f.htxt, pp, 0)) < 0 || (r = mark_chain(f.hfrh)) < 0)
                return r;
        }
        return 0;
    });
    usi_mset(USI_ARROW);
    return r;
}
