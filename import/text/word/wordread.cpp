// The Word for Windows reader. The text lies between fcMin and fcMac; character and paragraph
// properties come in 512-byte pages of runs, walked in step with the text. Every page number, run
// boundary, record and font number is checked against the file before it is used: a file that
// breaks them is refused, so that the walk always moves forward and never reads outside the file.

#include "wordread.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "mstart.h"

namespace {

constexpr size_t kMaxNames = 8192;
constexpr size_t kCount = WORD_PAGE - 1;  // the page's run count; records end before it
constexpr uint32_t kNoJustification = 10;

const FontChooser kChooser{"ChooseFontForWord", false, false};

constexpr auto le16 = td_le16;
constexpr auto le32 = td_le32;

struct Fib {
    uint16_t fInfo = 0;
    uint32_t fcMin = 0, fcMac = 0, ccpText = 0, fcSttbffn = 0, cbSttbffn = 0;
    uint16_t pnChpFirst = 0, pnPapFirst = 0;
};

// The header with its offsets checked against the file.
int32_t parse(const FileBytes& in, Fib* f, bool show)
{
    const uint8_t* d = in.data;
    if (in.size < sizeof(FIB) || le16(d + offsetof(FIB, wIdent)) != WORD_IDENT)
        return td_refuse(WORD_ANOTWORD, show);
    f->fInfo = le16(d + offsetof(FIB, fInfo));
    if (f->fInfo & WORD_ENCRYPTED)
        return td_refuse(WORD_ACRYPT, show);
    if (f->fInfo & WORD_COMPLEX)
        return td_refuse(WORD_ACOMPLEX, show);
    f->fcMin = le32(d + offsetof(FIB, fcMin));
    f->fcMac = le32(d + offsetof(FIB, fcMac));
    f->ccpText = le32(d + offsetof(FIB, ccpText));
    f->fcSttbffn = le32(d + offsetof(FIB, Sttbffn));
    f->cbSttbffn = le16(d + offsetof(FIB, Sttbffn) + 4);
    f->pnChpFirst = le16(d + offsetof(FIB, pnChpFirst));
    f->pnPapFirst = le16(d + offsetof(FIB, pnPapFirst));
    const uint32_t cbMac = le32(d + offsetof(FIB, cbMac));
    if (cbMac > in.size || f->fcMin > f->fcMac || f->fcMac > in.size || f->ccpText > f->fcMac - f->fcMin ||
        f->fcSttbffn > in.size || f->cbSttbffn > in.size - f->fcSttbffn)
        return td_refuse(WORD_ABAD, show);
    return 0;
}

// One run of a property page.
struct Run {
    const uint8_t* page = nullptr;
    size_t pn = 0;
    unsigned idx = 0, crun = 0;
    uint32_t end = 0;
};

class Reader {
public:
    Reader(const FileBytes& in, TextSink& out, Progress* progress)
        : in_(in), out_(out), progress_(progress), faces_(kChooser, WORD_FONTS, WORD_FONTNAME)
    {}

    int32_t run()
    {
        if (parse(in_, &fib_, false) != 0 || !font_names())
            return fail();
        const bool formatted = fib_.pnChpFirst != 0 && fib_.pnPapFirst != 0;
        if (!formatted)
            mst_alert(WORD_ANOFORMAT);
        else if (!load(&chp_, fib_.pnChpFirst) || !load(&pap_, fib_.pnPapFirst))
            return fail();
        bool chp_changed = formatted, pap_changed = formatted;
        for (uint32_t cp = 0; cp < fib_.ccpText;) {
            if (progress_)
                progress_->show(cp, fib_.ccpText);
            if (!formatted) {
                text(cp++);
                continue;
            }
            const uint32_t pos = fib_.fcMin + cp;
            if (pos == pap_.end) {
                if (!next(&pap_))
                    return fail();
                pap_changed = true;
            }
            if (pos == chp_.end) {
                if (!next(&chp_))
                    return fail();
                chp_changed = true;
            }
            // A run that ends at or before the text it should format cannot move the walk on.
            if (pap_.end <= pos || chp_.end <= pos)
                return fail();
            if (pap_changed && !paragraph())
                return fail();
            if (chp_changed) {
                const int32_t r = character();
                if (r != 0)
                    return r;
            }
            pap_changed = chp_changed = false;
            while (cp < fib_.ccpText && fib_.fcMin + cp < pap_.end && fib_.fcMin + cp < chp_.end)
                text(cp++);
        }
        return 0;
    }

private:
    static int32_t fail() { return td_refuse(WORD_ABAD); }

    // Sttbffn: the first name at 5, each further one 4 bytes after the end of the one before.
    bool font_names()
    {
        const std::string_view t(reinterpret_cast<const char*>(in_.data) + fib_.fcSttbffn, fib_.cbSttbffn);
        for (size_t off = 5; off < t.size() && names_ < kMaxNames; ++names_) {
            const size_t nul = t.find('\0', off);
            if (nul == std::string_view::npos)
                return false;
            if (names_ < WORD_FONTS)
                faces_.set_name(names_, t.substr(off, nul - off));
            off = nul + 4;
        }
        return true;
    }

    // Page pn as the current page, at its first run: a count of runs whose boundaries and record
    // offsets fit the page, boundaries ascending inside the text.
    bool load(Run* r, size_t pn)
    {
        if (pn >= in_.size / WORD_PAGE)
            return false;
        const uint8_t* p = in_.data + pn * WORD_PAGE;
        const unsigned crun = p[kCount];
        if (crun == 0 || 4 * (crun + 1) + crun > kCount)
            return false;
        uint32_t prev = 0;
        for (unsigned i = 0; i <= crun; ++i) {
            const uint32_t b = le32(p + 4 * i);
            if (b < fib_.fcMin || b > fib_.fcMac || (i > 0 && b <= prev))
                return false;
            prev = b;
        }
        *r = Run{p, pn, 0, crun, le32(p + 4)};
        return true;
    }

    bool next(Run* r)
    {
        if (r->idx + 1 < r->crun) {
            ++r->idx;
            r->end = le32(r->page + 4 * (r->idx + 1));
            return true;
        }
        return r->end == fib_.fcMac || load(r, r->pn + 1);
    }

    // The current run's record: its first byte and the bytes it covers; false when it leaves the
    // page or its count is negative. *rec null: the run has no record.
    bool record(const Run& r, unsigned unit, const uint8_t** rec, size_t* len)
    {
        *rec = nullptr;
        const size_t off = size_t(r.page[4 * (r.crun + 1) + r.idx]) * 2;
        if (off == 0)
            return true;
        const uint8_t count = r.page[off];
        if (count >= 0x80)
            return false;
        *len = size_t(count) * unit + (unit == 1 ? 1 : 0);
        if (off + *len > kCount)
            return false;
        *rec = r.page + off;
        return true;
    }

    // A ruler when the justification changes; tab stops from the record's byte 33 on.
    bool paragraph()
    {
        const uint8_t* rec = nullptr;
        size_t len = 0;
        if (!record(pap_, 2, &rec, &len))
            return false;
        if (!rec || rec[0] == 0)
            return true;
        uint16_t just = 0;
        const uint8_t b8 = len > 8 ? rec[8] : 0, b9 = len > 9 ? rec[9] : 0;
        if (b8 == 0 || b8 == 0xB5) {
            J_ = just = 0;
        } else if (b8 == 5 && b9 <= 3) {
            static constexpr uint16_t kJust[] = {0, 1, 3, 2};
            J_ = just = kJust[b9];
        }
        if (J_ == L_)
            return true;
        L_ = J_;
        std::vector<int32_t> tabs;
        int32_t last = 0;
        if (rec[0] > 32)
            for (size_t i = 33; i + 1 < len; i += 2) {
                const int32_t v = le16(rec + i);
                if (v == 0)
                    break;
                if (v == last)
                    continue;
                last = v;
                tabs.push_back(td_twips(v));
            }
        out_.ruler(just, 0, 0, 0, tabs.data(), tabs.size());
        return true;
    }

    // A style for the run's character properties: 0, TD_CANCEL, TD_FAILED or a kernel code.
    int32_t character()
    {
        const uint8_t* rec = nullptr;
        size_t len = 0;
        if (!record(chp_, 1, &rec, &len))
            return fail();
        if (!rec || rec[0] == 0)
            return 0;
        const size_t cb = rec[0];
        uint8_t chp[14] = {};
        std::memcpy(chp, rec + 1, std::min(cb, sizeof chp));
        const uint16_t attrib = le16(chp) & 3, ftc = le16(chp + 4), hps = le16(chp + 6), scu = le16(chp + 8);
        const int8_t pos = int8_t(chp[10]);
        int32_t font = 0;
        bool slant = false;
        if (cb >= 5 || attrib) {
            if (ftc >= std::min(names_, WORD_FONTS))
                return fail();
            font = faces_.resolve(ftc, attrib, &slant);
            if (font == CF_CANCEL)
                return TD_CANCEL;
        }
        STYD d = plain_style(uint16_t(std::max(font, 0)));
        d.uoff = 30000;
        if (cb >= 7)
            d.fheight = td_halfpoints(hps ? hps : 20);
        if (cb >= 9 && (scu & 0x2000))
            d.flags |= 0x01;
        if (cb >= 11 && pos > 0)
            d.flags |= 0x08;
        if (cb >= 11 && pos < 0)
            d.flags |= 0x10;
        if (slant)
            d.flags |= 0x40;
        const int32_t r = out_.style(d);
        return r < 0 ? r : 0;
    }

    void text(uint32_t cp)
    {
        const uint8_t c = in_.data[fib_.fcMin + cp];
        switch (c) {
        case 9:
            if (!out_.stream().empty())
                out_.put(' ');
            out_.put(CC_TAB);
            break;
        case 10: out_.put(CC_PARA); break;
        case 11: out_.put(CC_HEOL); break;
        case 30:
        case 31: out_.put(CC_HYPH); break;
        case 160: out_.put(CC_HSPACE); break;
        default:
            if (c >= 32)
                out_.put(c);
        }
    }

    const FileBytes& in_;
    TextSink& out_;
    Progress* progress_;
    FontFaces faces_;
    Fib fib_;
    size_t names_ = 0;
    Run chp_, pap_;
    uint16_t J_ = kNoJustification, L_ = 0;
};

}  // namespace

int32_t word_head(const FileBytes& in)
{
    Fib f;
    const int32_t r = parse(in, &f, true);
    if (r == 0 && (f.fInfo & WORD_PICTURES))
        mst_alert(WORD_APICTURES);
    return r;
}

int32_t word_import(const FileBytes& in, TextSink& out, Progress* progress) { return Reader(in, out, progress).run(); }
