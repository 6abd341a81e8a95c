// The measuring side of the font manager: edges and boxes of characters at a size, the distance
// between two characters with the kerning of the style, and the zone and pair tables that fonts
// converted from outline-font (VFN) files bring along.

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/access.h"
#include "text/fontint.h"
#include "vxk/font.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/store.h"
#include "vxk/vfnfile.h"
#include "vxwin/gdifont.h"

namespace {

using vxk_store::load;
using vxk_store::Block;
using vxk_store::open_record;
using vxk_store::same_handle;

constexpr int32_t kCodeM = 'M';
constexpr int32_t kNoCorrection = 192;  // pair amounts are stored with this added

int32_t qmul(int32_t v, int32_t mul, int32_t div) { return mca_qmul(v, mul, div); }
int32_t size_of(uint32_t s) { return static_cast<int32_t>(std::min<uint32_t>(s, INT32_MAX)); }
int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// A font locked for reading, with the extent of each of its tables checked against the block:
// a table ends where the next one (or the names) begins.
struct FontTables {
    Block b;
    const FNT* f = nullptr;
    bool conv = false;
    uint32_t nrec = 0;  // records at koff
    const uint8_t* rec = nullptr;
    uint32_t npairs = 0;  // TrueType pair block
    const uint8_t* pairs = nullptr;
    const uint8_t* first = nullptr;  // converted: pair list index per glyph (16-bit)
    uint32_t nfirst = 0;
    const uint8_t* code = nullptr;  // pair code per glyph (byte)
    uint32_t ncode = 0;
    const uint8_t* lists = nullptr;  // pair lists (16-bit words)
    uint32_t nlists = 0;

    uint32_t end_of(uint32_t start) const
    {
        uint32_t end = b.size();
        for (uint32_t o : {f->anoff, f->koff, f->xkoff, f->xoff[0], f->xoff[1], f->xoff[2]})
            if (o > start && o < end)
                end = o;
        return end;
    }
};

int32_t open_font(FontTables& t, int32_t hfnt)
{
    int32_t r = open_record(t.b, hfnt, RK_FNT, sizeof(FNT), false);
    if (r < 0)
        return r;
    const FNT* f = t.f = t.b.as<FNT>();
    t.conv = (f->hd.sstat & FNT_SCONVERTED) != 0;
    const uint32_t recsize = t.conv ? sizeof(WFNT_KERN) : sizeof(FNT_KRN);
    if (f->koff >= sizeof(FNT) && f->nchr > 0 && f->koff + uint64_t{recsize} * f->nchr <= t.end_of(f->koff)) {
        t.rec = t.b.p() + f->koff;
        t.nrec = uint32_t(f->nchr);
    }
    if (!t.conv && f->xkoff >= sizeof(FNT) && t.b.has(f->xkoff, 4)) {
        uint32_t n = t.b.u32(f->xkoff);
        if (f->xkoff + 4 + uint64_t{sizeof(FNT_KPAIR)} * n <= t.end_of(f->xkoff)) {
            t.pairs = t.b.p() + f->xkoff + 4;
            t.npairs = n;
        }
    }
    if (t.conv && f->xoff[0] >= sizeof(FNT) && f->xoff[1] > f->xoff[0] && f->xoff[2] > f->xoff[1] &&
        f->xoff[2] < t.b.size()) {
        t.first = t.b.p() + f->xoff[0];
        t.nfirst = (t.end_of(f->xoff[0]) - f->xoff[0]) / 2;
        t.code = t.b.p() + f->xoff[1];
        t.ncode = t.end_of(f->xoff[1]) - f->xoff[1];
        t.lists = t.b.p() + f->xoff[2];
        t.nlists = (t.end_of(f->xoff[2]) - f->xoff[2]) / 2;
    }
    return 0;
}

// The per-glyph record of a TrueType character code.
bool tt_record(const FontTables& t, int32_t code, FNT_KRN* k)
{
    int64_t i = int64_t{code} - t.f->firstchr;
    if (t.conv || i < 0 || i >= t.nrec)
        return false;
    std::memcpy(k, t.rec + sizeof(FNT_KRN) * size_t(i), sizeof *k);
    return true;
}

// The zone record of a converted font's glyph; a glyph outside the font has none.
bool zone_record(const FontTables& t, int32_t g, WFNT_KERN* z)
{
    if (!t.conv || g < 0 || uint32_t(g) >= t.nrec)
        return false;
    std::memcpy(z, t.rec + sizeof(WFNT_KERN) * size_t(g), sizeof *z);
    return true;
}

// The smallest left (from 255) and the largest right (from 0) zone value.
void zone_extremes(const WFNT_KERN& z, int32_t* plo, int32_t* phi)
{
    int32_t lo = 255, hi = 0;
    for (int i = 0; i < 8; ++i) {
        lo = std::min<int32_t>(lo, z.left[i]);
        hi = std::max<int32_t>(hi, z.right[i]);
    }
    *plo = lo;
    *phi = hi;
}

// The M width of a TrueType font in 1/255 of the size, worked out on first use.
uint8_t tt_mwidth(const FontTables& t, bool* pcomputed)
{
    *pcomputed = false;
    if (t.f->mwidth)
        return t.f->mwidth;
    FNT_KRN k;
    if (!tt_record(t, kCodeM, &k))
        return 0;
    *pcomputed = true;
    return static_cast<uint8_t>(std::clamp(qmul(k.w, 255, FNT_UNITS), 0, 255));
}

// What the width and box queries share: the edges of the character in font units (TrueType,
// divisor 16384) or zone units (converted, divisor 256), the glyph's vertical extent, and the M
// (or widest digit, mode 1) cell value of the font.
struct Edges {
    int32_t left = 0, right = 0, div = FNT_UNITS;
    int32_t top = 0, bottom = 0;  // font units
    uint8_t mvalue = 0;
    bool store_m = false;  // a TrueType M width was worked out and belongs in the font
};

Edges char_edges(const FontTables& t, const FKD* chr, int mode)
{
    Edges e;
    if (!t.conv) {
        FNT_KRN k;
        if (tt_record(t, chr->chr + 32, &k)) {
            e.left = k.x;
            e.right = k.x + k.w;
            if (e.right == 0)
                e.right = k.incx;
            e.top = k.y;
            e.bottom = k.y + k.h;
        }
        e.mvalue = tt_mwidth(t, &e.store_m);
        return e;
    }
    e.div = 256;
    WFNT_KERN z;
    if (zone_record(t, chr_to_atari(chr->chr), &z)) {
        zone_extremes(z, &e.left, &e.right);
        e.top = z.ymin;
        e.bottom = z.ymax;
    }
    e.mvalue = mode ? t.f->nwidth : t.f->mwidth;
    return e;
}

// The font is locked only while its tables are read.
int32_t edges_of(const FKD* chr, int mode, Edges* pe)
{
    FontTables t;
    int32_t r = open_font(t, chr->hfnt);
    if (r == 0)
        *pe = char_edges(t, chr, mode);
    return r;
}

void keep_mwidth(int32_t hfnt, const Edges& e)
{
    // Stored when the font is free to change; otherwise the value is worked out again next time.
    if (e.store_m)
        emm_put(hfnt, offsetof(FNT, mwidth), 1, &e.mvalue);
}

int32_t skew_of(const FKD* chr, int32_t voff) { return chr->itoff && voff ? qmul(voff, chr->itoff, 100000) : 0; }

int32_t chr_width(const FKD* chr, int32_t* pleft, int32_t* pright, int32_t* pm, int32_t voff, int mode)
{
    Edges e;
    if (int32_t r = edges_of(chr, mode, &e); r < 0)
        return r;
    const int32_t s = size_of(chr->width);
    const int32_t skew = skew_of(chr, voff);
    *pleft = qmul(e.left, s, e.div) - skew;
    *pright = qmul(e.right, s, e.div) - skew;
    if (pm) {
        if (e.div == FNT_UNITS)
            *pm = qmul(e.mvalue, s, 256);
        else
            *pm = static_cast<int32_t>((int64_t{chr->width} * e.mvalue + 128) / 256);
        keep_mwidth(chr->hfnt, e);
    }
    return 0;
}

int32_t chr_bbox(const FKD* chr, CLR* pclr, int32_t* pm, int32_t voff, int mode)
{
    Edges e;
    if (int32_t r = edges_of(chr, mode, &e); r < 0)
        return r;
    const int32_t s = size_of(chr->width), h = size_of(chr->height);
    int32_t x = qmul(e.left, s, e.div);
    int32_t y = qmul(e.top, h, FNT_UNITS);
    pclr->w = static_cast<uint32_t>(qmul(e.right, s, e.div) - x);
    pclr->h = static_cast<uint32_t>(qmul(e.bottom, h, FNT_UNITS) - y);
    pclr->x = x - skew_of(chr, voff);
    pclr->y = y;
    // The box query divides by 255 where the width query divides by 256.
    if (pm) {
        *pm = e.div == FNT_UNITS ? qmul(e.mvalue, s, 255) : qmul(s, e.mvalue, 255);
        keep_mwidth(chr->hfnt, e);
    }
    return 0;
}

// Digits and the characters set with them in numeric tables: . , - and superscript 1, 2, 3.
bool numeric_cell(int16_t chr)
{
    const uint8_t c = static_cast<uint8_t>(chr + 32);
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

int32_t floor_half(int32_t v) { return static_cast<int32_t>(v >= 0 ? v / 2 : -((-int64_t{v} + 1) / 2)); }

// Edges of a character, centred in its cell when the kerning mode is 0.
int32_t cell_edges(const FKD* chr, int mode, bool centred, int32_t* pl, int32_t* pr)
{
    int32_t m = 0;
    int32_t r = chr_width(chr, pl, pr, &m, 0, mode);
    if (r < 0 || !centred)
        return r;
    int32_t pad = floor_half(m - (*pr - *pl));
    *pl -= pad;
    *pr += pad;
    return 0;
}

// 1 with the advance of chr when it is a blank of a TrueType font (the glyph metrics give a blank
// a box of one unit), 0 for any other character, or an error.
int32_t blank_advance(const FKD* chr, int32_t* padv)
{
    FontTables t;
    int32_t r = open_font(t, chr->hfnt);
    if (r < 0)
        return r;
    FNT_KRN k{};
    if (t.conv || !tt_record(t, chr->chr + 32, &k) || k.w > 1 || k.h > 1)
        return 0;
    *padv = qmul(k.incx, size_of(chr->width), FNT_UNITS);
    return 1;
}

bool same_key(const FKD* a, const FKD* b)
{
    return same_handle(a->hfnt, b->hfnt) && a->itoff == b->itoff && a->width == b->width && a->height == b->height;
}

// The pair amount of a TrueType font for (first, second), searched by halving over the pairs in
// their order by first, then second code.
bool win_pkern(const FontTables& t, uint8_t first, uint8_t second, int32_t* pamount)
{
    uint32_t lo = 0, hi = t.npairs;
    const uint32_t key = uint32_t{first} << 8 | second;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        FNT_KPAIR p;
        std::memcpy(&p, t.pairs + sizeof p * mid, sizeof p);
        uint32_t k = uint32_t{static_cast<uint8_t>(p.wFirst)} << 8 | static_cast<uint8_t>(p.wSecond);
        if (k == key) {
            *pamount = p.iKernAmount;
            return true;
        }
        if (k < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

// The pair correction of a converted font: the left glyph's list is searched for the right
// glyph's pair code.
int32_t zone_pair(const FontTables& t, int32_t gl, int32_t gr)
{
    if (!t.first || gl < 0 || gr < 0 || uint32_t(gl) >= t.nfirst || uint32_t(gr) >= t.ncode)
        return 0;
    int32_t i = load<int16_t>(t.first + 2 * size_t(gl));
    const int32_t c = t.code[gr];
    if (i < 0 || c == 0)
        return 0;
    for (uint32_t w = uint32_t(i); w + 1 < t.nlists; w += 2) {
        int32_t code = load<int16_t>(t.lists + 2 * size_t(w));
        if (code == 0)
            break;
        if (code == c)
            return load<int16_t>(t.lists + 2 * size_t(w) + 2) - kNoCorrection;
    }
    return 0;
}

int32_t same_font_kern(const FKD* left, const FKD* right, uint32_t ktype, int32_t* pkoff)
{
    FontTables t;
    int32_t r = open_font(t, left->hfnt);
    if (r < 0)
        return r;
    if (t.conv) {
        const int32_t gl = chr_to_atari(left->chr), gr = chr_to_atari(right->chr);
        WFNT_KERN zl{}, zr{};
        zone_record(t, gl, &zl);
        zone_record(t, gr, &zr);
        int32_t a;
        if (ktype == KRN_ZONES) {
            a = -255;
            for (int z = 0; z < 8; ++z)
                a = std::max<int32_t>(a, zl.right[z] - zr.left[z]);
            a += zone_pair(t, gl, gr);
            *pkoff = qmul(a, size_of(left->width), 256);
        } else {
            int32_t lo, hi, rlo, rhi;
            zone_extremes(zl, &lo, &hi);
            zone_extremes(zr, &rlo, &rhi);
            *pkoff = qmul(hi - rlo, size_of(right->width), 256);
        }
        return 0;
    }
    FNT_KRN k{};
    tt_record(t, left->chr + 32, &k);
    const int32_t s = size_of(left->width);
    *pkoff = qmul(k.incx, s, FNT_UNITS);
    int32_t amount;
    if (win_pkern(t, static_cast<uint8_t>(left->chr + 32), static_cast<uint8_t>(right->chr + 32), &amount))
        *pkoff += qmul(amount, s, FNT_UNITS);
    return 0;
}

}  // namespace

int32_t c_width(const FNT* pfnt, int32_t cidx, FNT_MARG* pm, int32_t* pw)
{
    if (cidx < 0 || cidx >= pfnt->nchr || pfnt->koff == 0) {
        *pw = 0;
        return 0;
    }
    WFNT_KERN z;
    std::memcpy(&z, reinterpret_cast<const uint8_t*>(pfnt) + pfnt->koff + sizeof z * size_t(cidx), sizeof z);
    int32_t lo, hi;
    zone_extremes(z, &lo, &hi);
    *pw = std::max(0, hi - lo);
    pm->left = static_cast<uint8_t>(std::clamp(lo, 0, 255));
    pm->right = static_cast<uint8_t>(std::clamp(hi, 0, 255));
    return 1;
}

int32_t fnt_chwidth(const FKD* chr, int32_t* pleft, int32_t* pright, int32_t* pm, int32_t voff)
{
    return chr_width(chr, pleft, pright, pm, voff, 0);
}

int32_t fnt_chbbox(const FKD* chr, CLR* pbbox, int32_t* pm, int32_t voff)
{
    return chr_bbox(chr, pbbox, pm, voff, 0);
}

int32_t fnt_kern(const FKD* left, const FKD* right, uint32_t flags, int32_t* pkoff)
{
    *pkoff = 0;
    uint32_t ktype = flags & KRN_MODE;
    int mode = 0;
    if (ktype && (flags & KRN_NUMERIC) && right && numeric_cell(right->chr)) {
        ktype = 0;
        mode = 1;
    }
    int32_t l = 0, r = 0, res = 0;
    if (!left && !right)
        return 0;
    if (!left) {
        if ((res = cell_edges(right, mode, ktype == 0, &l, &r)) == 0)
            *pkoff = -l;
        return res;
    }
    if (!right) {
        if ((res = cell_edges(left, 0, ktype == 0, &l, &r)) == 0)
            *pkoff = r;
        return res;
    }
    if (ktype && same_key(left, right))
        return same_font_kern(left, right, ktype, pkoff);
    int32_t rl = 0, rr = 0;
    if ((res = cell_edges(right, mode, ktype == 0, &rl, &rr)) < 0 || (res = cell_edges(left, mode, ktype == 0, &l, &r)) < 0)
        return res;
    // A blank (a space: its box is a single unit) has no edge of ink to stand by: the character
    // of another font or size behind it starts its advance away, or the space would take no room.
    int32_t adv = 0;
    if ((res = blank_advance(left, &adv)) < 0)
        return res;
    if (res > 0)
        r = std::max(r, adv);
    *pkoff = r - rl;
    return 0;
}

namespace vxk_font {

namespace {

thread_local Measures* t_measures = nullptr;

// Pair distances by kerning flags and both characters, in open addressing.
class PairMap {
public:
    PairMap() : slots_(256, Slot{kEmpty, 0}) {}

    const int32_t* find(uint64_t key) const
    {
        for (size_t i = hash(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == key)
                return &slots_[i].value;
            if (slots_[i].key == kEmpty)
                return nullptr;
        }
    }
    void put(uint64_t key, int32_t value)
    {
        if (2 * (used_ + 1) > slots_.size()) {
            std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
            old.swap(slots_);
            used_ = 0;
            for (const Slot& s : old)
                if (s.key != kEmpty)
                    put(s.key, s.value);
        }
        size_t i = hash(key);
        while (slots_[i].key != kEmpty && slots_[i].key != key)
            i = (i + 1) & (slots_.size() - 1);
        used_ += slots_[i].key == kEmpty;
        slots_[i] = Slot{key, value};
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    struct Slot {
        uint64_t key;
        int32_t value;
    };
    size_t hash(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 40) & (slots_.size() - 1); }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

}  // namespace

// One font at one size: boxes by character, pair distances by flags and characters.
struct Measures::Size {
    FKD key;
    std::bitset<256> known;
    CLR box[256];
    PairMap pairs;
};

Measures::Measures() = default;
Measures::~Measures() = default;

void Measures::forget()
{
    sizes_.clear();
    last_ = nullptr;
}

Measures::Size* Measures::size_of(const FKD* chr)
{
    if (last_ && same_key(&last_->key, chr))
        return last_;
    for (auto& s : sizes_)
        if (same_key(&s->key, chr))
            return last_ = s.get();
    sizes_.push_back(std::make_unique<Size>());
    last_ = sizes_.back().get();
    last_->key = *chr;
    return last_;
}

int32_t Measures::bbox(const FKD* chr, CLR* pbbox)
{
    const auto c = static_cast<uint8_t>(chr->chr + 32);
    // Characters outside the code page, and no font, are answered as they come.
    if (chr->chr < -32 || chr->chr > 223 || chr->hfnt == 0)
        return fnt_chbbox(chr, pbbox, nullptr, 0);
    Size* s = size_of(chr);
    if (!s->known[c]) {
        if (int32_t r = fnt_chbbox(chr, &s->box[c], nullptr, 0); r < 0)
            return r;
        s->known[c] = true;
    }
    *pbbox = s->box[c];
    return 0;
}

int32_t Measures::kern(const FKD* left, const FKD* right, uint32_t flags, int32_t* pkoff)
{
    // Pairs of one font at one size; a change of font or size between them is worked out each time.
    if (!left || !right || !same_key(left, right))
        return fnt_kern(left, right, flags, pkoff);
    Size* s = size_of(left);
    const uint64_t key = uint64_t{(flags & (KRN_MODE | KRN_NUMERIC)) >> 19} << 32 |
                         uint32_t{static_cast<uint16_t>(left->chr)} << 16 | static_cast<uint16_t>(right->chr);
    if (const int32_t* v = s->pairs.find(key)) {
        *pkoff = *v;
        return 0;
    }
    int32_t r = fnt_kern(left, right, flags, pkoff);
    if (r == 0)
        s->pairs.put(key, *pkoff);
    return r;
}

Measures* current_measures() { return t_measures; }

MeasuresScope::MeasuresScope()
{
    if (!t_measures) {
        own_ = std::make_unique<Measures>();
        t_measures = own_.get();
    }
}

MeasuresScope::~MeasuresScope()
{
    if (own_)
        t_measures = nullptr;
}

int32_t char_advance(const FKD* chr, int32_t* padv)
{
    *padv = 0;
    FontTables t;
    int32_t r = open_font(t, chr->hfnt);
    if (r < 0)
        return r;
    if (!t.conv) {
        FNT_KRN k{};
        tt_record(t, chr->chr + 32, &k);
        *padv = qmul(k.incx, size_of(chr->width), FNT_UNITS);
        return 0;
    }
    const Edges e = char_edges(t, chr, 0);
    *padv = qmul(e.right, size_of(chr->width), e.div);
    return 0;
}

}  // namespace vxk_font

uint32_t dword_val(const void* pval) { return load<uint32_t>(pval); }

void dword_set(void* pdst, uint32_t val) { std::memcpy(pdst, &val, 4); }

// ---- the kerning data of an outline-font file ----

namespace {

using vxk_font::FontFile;

constexpr int32_t kEof = -66;     // the file ended inside a record
constexpr int32_t kNoFile = -72;

// Reads the records of a VFN file into the font locked in b.
class VfnReader {
public:
    VfnReader(Block& b, FontFile& f, const GLYPHMETRICS* pgm) : b_(b), f_(f), pgm_(pgm) {}

    int32_t run()
    {
        int16_t last = 0;
        for (;;) {
            int16_t tag;
            if (!f_.i16(tag))
                return last == -1 && f_.left() == 0 ? 0 : kEof;
            int32_t r = record(tag);
            if (r <= 0)
                return r;
            last = tag;
        }
    }

private:
    FNT* fnt() const { return b_.as<FNT>(); }
    bool skip(uint64_t n) { return n <= f_.left() && f_.skip(static_cast<uint32_t>(n)); }

    // 1: go on; 0: the closing tag; negative: an error.
    int32_t record(int16_t tag)
    {
        uint16_t a, b, n;
        switch (tag) {
        case vfn::kEnd: return 0;
        case vfn::kFiller: return 1;
        case vfn::kFontHead: {
            int16_t extra;
            if (!f_.u16(n) || !skip(2) || !f_.i16(extra))
                return kEof;
            // The zone table, once read, has one record per glyph.
            if (n > INT16_MAX || (zones_ && n != uint16_t(fnt()->nchr)))
                return FNT_EBADVFN;
            fnt()->nchr = static_cast<int16_t>(n);
            fnt()->addspace = extra;
            return 1;
        }
        case vfn::kNames: return skip(vfn::kNamesSize) ? 1 : kEof;
        case vfn::kBitmap:  // a bitmap: h rows of w bits
            return f_.u16(a) && f_.u16(a) && f_.u16(b) && skip(uint64_t{b} * (a / 8u)) ? 1 : kEof;
        case vfn::kMetrics: {
            uint16_t e, v;
            if (!f_.u16(e))
                return kEof;
            if (e == 0)
                return FNT_EBADVFN;
            design_ = e;
            fnt()->addspace = clamp16(qmul(fnt()->addspace, fnt()->dheight, e));
            if (!skip(2) || !f_.u16(v) || !f_.u16(v) || !skip(2) || !f_.u16(v) || !skip(10))
                return kEof;
            for (int i = 0; i < 2; ++i)
                if (!f_.u16(n) || !skip(uint64_t{n} * 8))
                    return kEof;
            return 1;
        }
        case vfn::kZones: return zones();
        case vfn::kOffsets: {
            uint32_t unused;
            if (!f_.u32(unused) || !f_.u16(n) || uint64_t{n} * 4 > f_.left())
                return kEof;
            offsets_.assign(n, 0);
            for (uint16_t i = 0; i < n; ++i) {
                uint32_t o;
                f_.u32(o);
                offsets_[i] = static_cast<int32_t>(o);
            }
            return 1;
        }
        case vfn::kOutlines: {
            uint32_t size;
            if (!f_.u16(n) || !f_.u32(size) || !skip(size))
                return kEof;
            glyph_heights();
            offsets_.clear();
            return 1;
        }
        case vfn::kUnused7:
        case vfn::kUnused9: return f_.u16(n) && skip(uint64_t{n} * 2) ? 1 : kEof;
        case vfn::kPairs: return pair_tables();
        default: return FNT_EBADVFN;
        }
    }

    // Inserts bytes at the start of the names, which move behind them; their offset in *poff.
    int32_t insert(const std::vector<uint8_t>& bytes, uint32_t* poff)
    {
        const uint32_t at = fnt()->anoff;
        if (at > b_.size())
            return FNT_EBADVFN;
        int32_t r = b_.insert(at, static_cast<uint32_t>(bytes.size()));
        if (r < 0)
            return r;
        if (!bytes.empty())  // an empty table has no bytes to copy, not even from a null address
            std::memcpy(b_.p() + at, bytes.data(), bytes.size());
        fnt()->anoff = at + static_cast<uint32_t>(bytes.size());
        *poff = at;
        return 1;
    }

    int32_t zones()
    {
        const int32_t nchr = fnt()->nchr;
        uint16_t n;
        if (!f_.u16(n))
            return kEof;
        // One entry per glyph, and the design size to scale them by.
        if (zones_ || design_ == 0 || n != nchr)
            return FNT_EBADVFN;
        if (uint64_t(nchr) * vfn::kZoneEntry > f_.left())
            return kEof;
        std::vector<uint8_t> table(sizeof(WFNT_KERN) * size_t(nchr));
        const int32_t dh = fnt()->dheight;
        for (int32_t g = 0; g < nchr; ++g) {
            uint8_t raw[vfn::kZoneEntry];
            f_.read(raw, sizeof raw);
            int32_t p = 255;
            for (uint32_t z = 0; z < vfn::kZoneEdges; ++z)
                p = std::min<int32_t>(p, raw[z]);
            WFNT_KERN k{};
            for (int z = 0; z < 8; ++z) {
                k.left[z] = clamp16(qmul(raw[z] - p, dh, design_));
                k.right[z] = clamp16(qmul(raw[8 + z] - p, dh, design_));
            }
            std::memcpy(&table[sizeof k * size_t(g)], &k, sizeof k);
        }
        uint32_t off;
        int32_t r = insert(table, &off);
        if (r > 0) {
            fnt()->koff = off;
            zones_ = true;
        }
        return r;
    }

    // The black box of every glyph the file has data for, from the measured TrueType glyphs.
    void glyph_heights()
    {
        if (!zones_)
            return;
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(offsets_.size()), uint32_t(fnt()->nchr));
        for (uint32_t g = 0; g < n && g < 224; ++g) {
            if (offsets_[g] < 0)
                continue;
            uint8_t* rec = b_.p() + fnt()->koff + sizeof(WFNT_KERN) * g;
            int16_t ymin = clamp16(int64_t{fnt()->baseline} - pgm_[g].gmptGlyphOrigin.y);
            int16_t ymax = clamp16(int64_t{ymin} + pgm_[g].gmBlackBoxY);
            std::memcpy(rec + offsetof(WFNT_KERN, ymin), &ymin, 2);
            std::memcpy(rec + offsetof(WFNT_KERN, ymax), &ymax, 2);
        }
    }

    int32_t pair_tables()
    {
        uint16_t m;
        if (fnt()->xoff[0] || design_ == 0)
            return FNT_EBADVFN;
        // Pair list index per glyph.
        if (!f_.u16(m) || uint64_t{m} * 2 > f_.left())
            return kEof;
        std::vector<uint8_t> first(size_t{m} * 2);
        for (uint16_t i = 0; i < m; ++i) {
            int16_t v;
            f_.i16(v);
            std::memcpy(&first[2 * size_t(i)], &v, 2);
        }
        // Pair code per glyph, padded to an even size.
        uint16_t m2;
        if (!f_.u16(m2) || m2 > f_.left())
            return kEof;
        std::vector<uint8_t> codes(m2 + (m2 & 1u));
        f_.read(codes.data(), m2);
        // Pair lists, widened to words and closed by a further 0 word.
        uint16_t m3;
        if (!f_.u16(m3) || m3 > f_.left())
            return kEof;
        std::vector<uint8_t> raw(m3);
        f_.read(raw.data(), m3);
        std::vector<uint8_t> lists(2 * (size_t{m3} + 1));
        auto put = [&](size_t i, int32_t v) {
            int16_t w = clamp16(v);
            std::memcpy(&lists[2 * i], &w, 2);
        };
        for (size_t i = 0; i < m3; ++i) {
            put(i, raw[i]);
            if (raw[i] == 0)
                continue;
            if (i + 1 >= m3)
                return FNT_EBADVFN;  // a pair code without its amount
            ++i;
            put(i, qmul(raw[i] - kNoCorrection, fnt()->dheight, design_) + kNoCorrection);
        }
        // Every list a glyph points at must start inside the pair lists.
        for (uint16_t i = 0; i < m; ++i)
            if (load<int16_t>(&first[2 * size_t(i)]) > int32_t{m3})
                return FNT_EBADVFN;
        uint32_t o0, o1, o2;
        int32_t r = insert(first, &o0);
        if (r > 0)
            r = insert(codes, &o1);
        if (r > 0)
            r = insert(lists, &o2);
        if (r > 0) {
            fnt()->xoff[0] = o0;
            fnt()->xoff[1] = o1;
            fnt()->xoff[2] = o2;
        }
        return r;
    }

    Block& b_;
    FontFile& f_;
    const GLYPHMETRICS* pgm_;
    int32_t design_ = 0;  // the design size e of tag 3
    bool zones_ = false;
    std::vector<int32_t> offsets_;
};

}  // namespace

int32_t vfn_gkerntab(int32_t hfnt, const char* pfname, const GLYPHMETRICS* pgm)
{
    return vxk_store::guarded([&]() -> int32_t {
        Block b;
        int32_t r = open_record(b, hfnt, RK_FNT, sizeof(FNT), true);
        if (r < 0)
            return r;
        FontFile f;
        if (!pfname || !f.open(pfname))
            return kNoFile;
        uint32_t unused;
        if (!f.seek(vfn::kHeadSize - 4) || !f.u32(unused))
            return kEof;
        return VfnReader(b, f, pgm).run();
    });
}
