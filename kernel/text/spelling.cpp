// The spelling and hyphenation service: the engine's dictionaries, pattern tables and words as
// the kernel exports them, with the service's status codes; the user's decision on an uncertain
// word; and the hyphenation of a stretch of text in place.

#include "vxk/spelling.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "resource.h"
#include "store/saving.h"
#include "text/dictint.h"
#include "text/walk.h"
#include "vxk/alert.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/text.h"

namespace {

constexpr int16_t kFormArrow = 0;
constexpr int16_t kFormBusy = 10;
constexpr int16_t kAlertTableError = 105;
constexpr int16_t kAlertBadChars = 108;
constexpr int16_t kAlertNoTable = 110;
constexpr int16_t kAlertTooLong = 112;
constexpr int32_t kFlushAt = 16384;
constexpr int kAnimateEvery = 11;

// The engine's codes as the service's.
int32_t get_stat(int32_t r)
{
    if (r >= 0)
        return 0;
    switch (r) {
    case SP_NOMEM:
    case SP_EMM:
        return -4;
    case SP_DAMAGED:
        return -25;
    case -198:
        return -74;
    case SP_BADHANDLE:
        return -2;
    case SP_EMPTY:
        return SPH_EEMPTY;
    case SP_TOOLONG:
        return SPH_ELONG;
    case SP_NOTFOUND:
        return SPH_ENOTFOUND;
    case SP_AMBIGUOUS:
        return SPH_EAMBIGUOUS;
    case SP_NOCURRENT:
        return SPH_ENOCURRENT;
    case SP_BADCHAR:
        return SPH_ECHAR;
    case SP_END:
        return SPH_EEND;
    case SP_HYPHPOS:
        return -22;
    case -185:
        return SPH_ETABLE;
    case SP_VERSION:
        return -18;
    case SP_OTHERPOS:
        return SPH_EDEFINED;
    case SP_HASHOVF:
        return SPH_EHASH;
    case SP_USERREQ:
        return SPH_EUSER;
    default:
        return SPH_EFAILED;
    }
}

// Runs an engine operation and answers the service's code; nothing stays selected afterwards.
template <class F>
int32_t service(F f)
{
    // Called inside an operation (from a dialog it shows), the outer one keeps its selections.
    const bool outermost = sp_engine().curdic_cnt == 0;
    int32_t r;
    try {
        r = get_stat(f());
    } catch (const std::bad_alloc&) {
        r = -4;
    }
    sp_engine().sp_err = 0;
    if (outermost)
        fix_system();
    return r;
}

// The program's hyphenation dictionary and pattern table for zero handles; false without them.
bool hyphenation_tables(int32_t* hdic, int32_t* hpat)
{
    const MMPB* mm = set_mmpb();
    if (!*hdic)
        *hdic = mm->hhdic;
    if (!*hpat)
        *hpat = mm->hhpat;
    return *hdic && *hpat;
}

using Loader = int32_t (*)(int);

int32_t load(const char* pfspec, int32_t* ph, Loader loader)
{
    *ph = 0;
    std::string path(pfspec ? pfspec : "");
    path.resize(std::max(path.size() + 1, FIM_PATHLEN));
    int fh = -1;
    const int32_t r = fim_fopen(path.data(), FIM_READ, &fh);
    if (r < 0) {
        usi_mset(kFormArrow);
        return r;
    }
    const int32_t loaded = service([&] {
        const int32_t h = loader(fh);
        if (h > 0)
            *ph = h;
        return h;
    });
    usi_mset(kFormArrow);
    return loaded == 0 && !*ph ? SPH_EFAILED : loaded;
}

using Writer = int32_t (*)(int32_t, std::vector<uint8_t>*);

// The file image made by the engine, then written beside the old file, which stays until the
// new one is complete; the file layer's codes of that are the answer as they are.
int32_t save(const char* pfspec, int32_t h, Writer writer)
{
    std::vector<uint8_t> bytes;
    int32_t r = service([&] { return writer(h, &bytes); });
    if (r == 0) {
        try {
            r = save_beside(pfspec, false, [&](int fh) { return fim_fwrite(fh, uint32_t(bytes.size()), bytes.data()); });
        } catch (const std::bad_alloc&) {
            r = -4;
        }
    }
    usi_mset(kFormArrow);
    return r;
}

// ---- the user's decision ----

// OK first lets sel_hnd tidy the word.
int16_t kCallsOnOk[] = {IDOK_HYPHUSER, -1};

// A hyphen before the first character hyphenates nothing.
int16_t sel_hnd(FHSEL* psel)
{
    char* word = static_cast<char*>(psel->par);
    while (word[0] == '-')
        std::memmove(word, word + 1, std::strlen(word));
    return 0;
}

// ---- hyphenating a text ----

// A stretch of text rewritten with the word's hyphenation points.
class Rewriter {
public:
    explicit Rewriter(bool rawconv) : rawconv_(rawconv) {}

    std::vector<uint8_t> out;

    // Copies the stretch [from, to) of p, putting code 3 before the word's characters at the
    // listed positions and dropping the old codes 3 and 4; after the word, a dash is followed by
    // code 27. more: the range goes on after the stretch, whose next byte is next.
    void stretch(const uint8_t* p, uint32_t from, uint32_t to, const std::vector<uint32_t>& chars,
                 const int16_t* plist, bool more, uint8_t next)
    {
        const int16_t count = plist ? plist[0] : 0;
        int16_t k = 1;
        size_t i = 0;  // the word's characters written
        bool after27 = false;
        for (uint32_t at = from; at < to;) {
            const uint32_t n = std::max(vxk_text::elem_size(p + at, to - at), 1u);
            const uint8_t c = p[at];
            if (c == CC_HYPH || c == CC_HYPHEOL) {
                at += n;
                continue;
            }
            if (i < chars.size() && at == chars[i]) {
                while (k <= count && plist[k] < int16_t(i))
                    ++k;
                if (k <= count && plist[k] == int16_t(i) && !after27)
                    out.push_back(CC_HYPH);
                ++i;
            } else if (i == chars.size()) {
                dash_join(c);
            }
            out.insert(out.end(), p + at, p + at + n);
            after27 = c == CC_IHYPH;
            at += n;
        }
        if (more)
            dash_join(next);
    }

private:
    bool dash(uint8_t c) const
    {
        if (c == '-')
            return true;
        return rawconv_ ? (c == 0xFE || c == 0xFD || c == 0xFC) : (c == 0x97 || c == 0x96 || c == 0xAD);
    }
    // A dash just written and something else than code 27 next: an invisible hyphenation after it.
    void dash_join(uint8_t next)
    {
        if (!out.empty() && dash(out.back()) && next != CC_IHYPH)
            out.push_back(CC_IHYPH);
    }

    bool rawconv_;
};

// Reports the failure that ended a run.
void report(int32_t r, const char* word)
{
    switch (r) {
    case SPH_ELONG:
        fom_alert(kAlertTooLong, word);
        break;
    case SPH_ECHAR:
        fom_alert(kAlertBadChars, word);
        break;
    case SPH_ENOTABLE:
        fom_alert(kAlertNoTable);
        break;
    case SPH_EUSER:
        break;
    case SPH_EHASH:
    case SPH_EDEFINED:
    case SPH_EFAILED:
    case SPH_ETABLE:
    case SPH_EEND:
    case SPH_ENOCURRENT:
    case SPH_EAMBIGUOUS:
    case SPH_ENOTFOUND:
    case SPH_EEMPTY:
        fom_alert(kAlertTableError);
        break;
    default:
        fom_stat(r);
        break;
    }
}

struct Range {
    int32_t htxt;
    uint32_t soff;  // the stream's offset in the text block
    uint8_t* p;     // the stream, locked for writing
    uint32_t size;  // its length
    uint32_t start;
    uint32_t end;
};

// Puts the output in place of [range start, pos) and moves the range on behind it.
int32_t write_back(Range& rg, uint32_t* pos, const std::vector<uint8_t>& out, int32_t* change)
{
    const int32_t diff = int32_t(out.size()) - int32_t(*pos - rg.start);
    if (diff != 0) {
        void* a = nullptr;
        const int32_t r = emm_indel(rg.htxt, rg.soff + rg.start, diff, &a);
        if (r < 0)
            return r;
        rg.p = static_cast<uint8_t*>(a) + rg.soff;
    }
    std::memcpy(rg.p + rg.start, out.data(), out.size());
    *change += diff;
    rg.size = uint32_t(int32_t(rg.size) + diff);
    *pos = uint32_t(int32_t(*pos) + diff);
    rg.end = uint32_t(int32_t(rg.end) + diff);
    rg.start = *pos;
    return 0;
}

int32_t hyphenate_range(int32_t hdic, int32_t hpat, Range& rg, int32_t* change, uint32_t flags, const int32_t* resvd,
                        std::string* failed_word)
{
    uint8_t wordchar[256];
    int32_t r = emm_get(hpat, offsetof(dic_header, codetable), sizeof wordchar, wordchar);
    if (r < 0)
        return r;
    wordchar[uint8_t('!')] = kNoChar;
    auto is_word = [&](uint8_t c) { return sph_wordchar(wordchar, c); };
    const bool busy = flags & 2;
    Rewriter rw(set_mmpb()->rawconv != 0);
    uint32_t pos = rg.start;
    int words = 0;
    while (pos < rg.end) {
        // The word from pos, and everything passed over up to the element that ended it.
        const uint32_t from = pos;
        std::vector<uint32_t> chars;
        std::string word;
        while (pos < rg.end) {
            // An element that the range's end cuts is taken whole.
            const uint32_t n = vxk_text::elem_size(rg.p + pos, rg.size - pos);
            if (n == 0)
                return TXT_EBADSTREAM;
            const uint8_t c = rg.p[pos];
            if (c == CC_HYPH || c == CC_HYPHEOL || c == CC_IHYPH) {
                pos += n;
                continue;
            }
            if (n == 1 && is_word(c)) {
                if (word.size() == size_t(kMaxWord) - 1) {
                    word.push_back(char(c));
                    *failed_word = word;
                    return SPH_ELONG;
                }
                chars.push_back(pos);
                word.push_back(char(c));
                ++pos;
                continue;
            }
            pos += n;
            if (!word.empty())
                break;
        }
        int16_t plist[SPH_LISTLEN] = {};
        if (!word.empty()) {
            r = sph_hword(hdic, hpat, word.c_str(), plist);
            if (r == SPH_EUSER) {
                r = sph_usrreq(hdic, hpat, word.c_str(), plist);
                if (busy)
                    usi_mset(kFormBusy);
            }
            if (r < 0) {
                *failed_word = word;
                return r;
            }
        }
        const bool stop = (flags & 1) && (!(flags & 4) || !resvd || int32_t(pos) >= *resvd);
        if (stop)
            rg.end = pos;
        rw.stretch(rg.p, from, pos, chars, word.empty() ? nullptr : plist, pos < rg.end, pos < rg.end ? rg.p[pos] : 0);
        if (rw.out.size() >= size_t(kFlushAt) || pos >= rg.end) {
            if ((r = write_back(rg, &pos, rw.out, change)) < 0)
                return r;
            rw.out.clear();
        }
        if (busy && ++words % kAnimateEvery == 0)
            usi_manimate();
        if (pgo_abort())
            break;
    }
    return 1;
}

}  // namespace

// ---- dictionaries and pattern tables ----

int32_t sph_dload(const char* pfspec, int32_t* phdic) { return load(pfspec, phdic, load_dict); }

int32_t sph_dsave(const char* pfspec, int32_t hdic) { return save(pfspec, hdic, dict_to_bytes); }

int32_t sph_ddel(int32_t hdic)
{
    return service([&] { return sp_del_dic(hdic); });
}

int32_t sph_dcreate(int32_t* phdic, int32_t hpat, int16_t btflag)
{
    *phdic = 0;
    const int32_t r = service([&]() -> int32_t {
        dic_header h{};
        if (hpat) {
            PtSel s(hpat);
            if (s.r < 0)
                return s.r;
            h = s.t->header;
        } else {
            // "!", "'", A..Z, a..z and the characters 128..165, each a code of its own.
            std::memset(h.chartable, kNoChar, sizeof h.chartable);
            std::memset(h.codetable, kNoChar, sizeof h.codetable);
            int code = 1;
            auto add = [&](int c) {
                h.chartable[code] = uint8_t(c);
                h.codetable[c] = uint8_t(code++);
            };
            add('!');
            add('\'');
            for (int c = 'A'; c <= 'Z'; ++c)
                add(c);
            for (int c = 'a'; c <= 'z'; ++c)
                add(c);
            for (int c = 128; c <= 165; ++c)
                add(c);
            h.valid_char = uint16_t(code);
        }
        h.chartable[0] = btflag ? 255 : kBacktrackOff;
        const int32_t d = sp_mke_dic(h.valid_char, h.chartable, h.codetable, btflag);
        if (d > 0)
            *phdic = d;
        return d;
    });
    return r == 0 && !*phdic ? SPH_EFAILED : r;
}

int32_t sph_pload(const char* pfspec, int32_t* phpat) { return load(pfspec, phpat, load_pt); }

int32_t sph_psave(const char* pfspec, int32_t hpat) { return save(pfspec, hpat, pt_to_bytes); }

int32_t sph_pdel(int32_t hpat)
{
    return service([&] { return sp_del_pt(hpat); });
}

int32_t sph_dback(int32_t hdic, int16_t getset, int16_t* pbtflag)
{
    service([&]() -> int32_t {
        if (pbtflag) {
            const int32_t b = use_backt(hdic);
            *pbtflag = int16_t(b > 0 ? 1 : 0);
        }
        return getset >= 0 ? sp_set_backt(hdic, getset) : 0;
    });
    return 0;
}

int32_t sph_dctab(int32_t hdic, uint8_t* a_to_d, uint8_t* d_to_a)
{
    if (a_to_d) {
        const int32_t r = emm_get(hdic, offsetof(dic_header, codetable), 256, a_to_d);
        if (r < 0)
            return r;
        a_to_d[uint8_t('!')] = kNoChar;
    }
    return d_to_a ? emm_get(hdic, offsetof(dic_header, chartable), 128, d_to_a) : 0;
}

// ---- words ----

int32_t sph_wadd(int32_t hdic, const char* pword)
{
    return service([&] { return add_word(hdic, pword, '+'); });
}

int32_t sph_wdel(int32_t hdic, const char* pword)
{
    return service([&] { return delete_word(hdic, pword); });
}

int32_t sph_wfind(int32_t hdic, const char* pword, int16_t* plist)
{
    return service([&] { return check_word(hdic, pword, int32_t(std::strlen(pword)), plist, 2); });
}

int32_t sph_wfirst(int32_t hdic, char* pword)
{
    int32_t first = 0;
    const int32_t r = service([&] { return first = sp_firstchar(hdic); });
    if (r < 0)
        return r;
    pword[0] = char(first);
    pword[1] = 0;
    return sph_wnext(hdic, pword, pword);
}

int32_t sph_wnext(int32_t hdic, const char* pcurr, char* pnext)
{
    return service([&] { return next_word(hdic, pcurr, pnext); });
}

int32_t sph_wprev(int32_t hdic, const char* pcurr, char* pprev)
{
    return service([&] { return prev_word(hdic, pcurr, pprev); });
}

int32_t sph_whadd(int32_t hdic, int32_t hpat, const char* pword)
{
    if (!hyphenation_tables(&hdic, &hpat))
        return SPH_ENOTABLE;
    return service([&] { return hyph_add(hdic, hpat, pword); });
}

int32_t sph_setureq(int32_t hdic, const char* pword)
{
    return service([&] { return set_userreq(hdic, pword); });
}

// ---- hyphenation ----

int32_t sph_xhword(int32_t hdic, int32_t hpat, const char* pword, int16_t* plist, int16_t* pdflag, int16_t* pswlist)
{
    if (!hyphenation_tables(&hdic, &hpat))
        return SPH_ENOTABLE;
    if (std::strlen(pword) > size_t(kMaxWord))
        return SPH_ELONG;
    return service([&] {
        const int32_t r = get_hyph_list(hdic, hpat, pword, plist + 1, pdflag, pswlist);
        plist[0] = int16_t(r);
        return r;
    });
}

int32_t sph_hword(int32_t hdic, int32_t hpat, const char* pword, int16_t* plist)
{
    int16_t dflag = 0;
    int16_t sw[SPH_LISTLEN];
    return sph_xhword(hdic, hpat, pword, plist, &dflag, sw);
}

int32_t sph_usrreq(int32_t hdic, int32_t hpat, const char* pword, int16_t* plist)
{
    if (!hyphenation_tables(&hdic, &hpat))
        return SPH_ENOTABLE;
    char word[256] = "";
    std::strncpy(word, pword, size_t(kMaxWord) - 1);
    OVR_TEXT text{OVT_TEXT, IDC_HYPHUSER_WORD, word};
    void* overlays[] = {&text, nullptr};
    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = IDD_HYPHUSER;
    pb.defedobj = IDC_HYPHUSER_WORD;
    pb.defok = IDOK_HYPHUSER;
    pb.defcancel = IDCANCEL_HYPHUSER;
    pb.par = word;
    pb.ovrlst = overlays;
    pb.sellst = kCallsOnOk;
    pb.psel = sel_hnd;
    usi_mset(kFormArrow);
    if (fom_fhand(&pb) != IDOK_HYPHUSER)
        return SPH_EUSER;
    char plain[SPH_WORDLEN];
    const int32_t count = hword_to_list(word, plain, plist + 1);
    plist[0] = int16_t(count < 0 ? 0 : count);
    return 0;
}

int16_t sph_htext(int32_t hdic, int32_t hpat, int32_t htxt, int32_t start, int32_t end, int32_t* change,
                  uint32_t flags, int16_t, int16_t, void* resvd)
{
    int32_t dummy = 0;
    if (!change)
        change = &dummy;
    *change = 0;
    if (!hyphenation_tables(&hdic, &hpat)) {
        fom_alert(kAlertNoTable);
        return 0;
    }
    uint32_t size = 0;
    int32_t r = txt_info(htxt, &size, nullptr);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    const int32_t len = int32_t(size);
    if (start < 0)
        start = 0;
    if (start > len)
        start = len;
    if (end < 0 || end >= len)
        end = len;
    if (end < start)
        end = start;
    if (start == end)
        return 0;
    Range rg{htxt, 0, nullptr, 0, uint32_t(start), uint32_t(end)};
    if ((r = x_txtinfo(htxt, &rg.p, &rg.size, &rg.soff, 1)) < 0) {
        fom_stat(r);
        return 0;
    }
    if (flags & 2)
        usi_mset(kFormBusy);
    std::string word;
    try {
        r = hyphenate_range(hdic, hpat, rg, change, flags, static_cast<const int32_t*>(resvd), &word);
    } catch (const std::bad_alloc&) {
        r = -4;
    }
    emm_ewrite(htxt);
    if (flags & 2)
        usi_mset(kFormArrow);
    if (r < 0) {
        report(r, word.c_str());
        return -1;
    }
    return 1;
}
