// Documents and colour tables of version 1.10: the document's revision brought up step by step,
// the handles translated by the old field lists, and the old colour table turned into a colour
// list. Every record is worked on as a copy and written back whole, so a damaged one is refused
// before anything of it changes.

#include "load110.h"

#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"

namespace {

// dcnv_load110 picks its path by the kind of the base record. For a document, revise steps the
// revision up and gathers a mask of changes, adjust_seg applies the mask to the loaded records,
// two lists are copied out, dsm_trans translates the handles and lut_to_fst builds the colour
// lists. A lone colour table is converted inside a newly made document; other kinds only get their
// handles translated. Steps before dsm_trans meet the file's handles and must use find_th, steps
// after it meet loaded ones. On failure abandon releases what the table and the conversion still
// hold.
constexpr int32_t kBad = DSM_EFORMAT;
// A failure the user has already been told of.
constexpr int32_t kReported = -1;
constexpr int16_t kAlertOldFormat = 103, kAlertNoSeparation = 67;
constexpr int16_t kSepConvert = 2;

// Handle fields of the version 1.10 records, by kind.
constexpr uint16_t kOwn = 0x8004;
// Each list ends in 0 and stands in DSD_110 at the index of its record kind; dsm_trans gets the
// whole table together with the file's version.
const uint16_t d_own[] = {kOwn, 0};
const uint16_t d_sbl[] = {kOwn, 0x000C, 0x8011, 0};
const uint16_t d_doc[] = {kOwn,   0x004C, 0x0050, 0x0054, 0x0058, 0x005C, 0x0060,
                          0x0064, 0x0068, 0x006C, 0x0070, 0x0074, 0x0078, 0};
const uint16_t d_pgh[] = {kOwn, 0x0018, 0x001C, 0x0024, 0x0028, 0x002D, 0x0020, 0};
const uint16_t d_fnt[] = {kOwn, 0x002C, 0x0044, 0x0048, 0x006D, 0x0068, 0};
const uint16_t d_xmd[] = {kOwn, 0x0014, 0x0021, 0x001C, 0};
const uint16_t d_uif[] = {kOwn, 0x0021, 0x001C, 0};
const uint16_t d_frh[] = {kOwn, 0x0030, 0x8034, 0x0039, 0x002C, 0};
const uint16_t d_ftx[] = {kOwn, 0x800C, 0x8014, 0x0028, 0x002C, 0x0030, 0};
const uint16_t d_bmh[] = {kOwn, 0x0018, 0x0024, 0x0035, 0x0014, 0};
const uint16_t d_lut[] = {kOwn, 0x0015, 0x0010, 0};
const uint16_t d_bmp[] = {kOwn, 0x000C, 0};
const uint16_t d_ogr[] = {kOwn, 0x0019, 0x0010, 0};
const uint16_t d_mac[] = {kOwn, 0x0008, 0};
const uint16_t d_fna[] = {kOwn, 0x800C, 0x0008, 0};
const uint16_t d_txt[] = {kOwn, 0x8008, 0x8018, 0x001D, 0x0014, 0};
const uint16_t d_gsl[] = {kOwn, 0x0011, 0x0008, 0};

const uint16_t* const DSD_110[RK_LAST + 1] = {
    nullptr, d_sbl, d_doc, d_pgh, d_own, d_own, d_fnt, d_xmd, d_uif, d_frh, d_own, d_ftx, d_bmh, d_lut, d_bmp,
    d_own,   d_own, d_ogr, d_mac, d_fna, d_txt, d_own, d_own, d_own, d_gsl, d_own, d_ogr, d_own, d_ogr, d_own,
};

// The old colour table: header, nobj handles, ncol entries, the names.
constexpr uint16_t kVersion110 = 0x110;
// adjust.cpp meets the same number as RK_CDS and tells the two apart by the version.
constexpr uint8_t kLutKind = 13;
// The head is followed by 4 bytes for each of nobj handles, then the entries, then the names. In a
// document an entry is 16 bytes up to revision 5 and 36 once adjust_lut has run.
constexpr uint32_t kLutHead = 20, kNarrow = 16, kWide = 36;
constexpr uint16_t kBkPlane = 0x01, kFgPlane = 0x02, kBkNone = 0x04, kFgNone = 0x08, kBkTint = 0x10,
                   kFgTint = 0x20, kPattern = 0x40;
// Offsets in a wide entry.
constexpr uint32_t kRfg = 0, kRbk = 4, kFlags = 8, kPatidx = 12, kCfg = 16, kCbk = 20, kNoff = 32;

constexpr uint8_t kProcessPlane = 0x40;  // CDS gstat
constexpr uint8_t kNoColour = 0x80;      // CDS sstat
constexpr uint8_t kLinesUnset = 0x80;    // LDS sstat
constexpr uint8_t kFrameFlag = 0x40;     // FRH sstat bit the old revisions left set
constexpr uint32_t kTextHead = sizeof(TXT);

using Bytes = std::vector<uint8_t>;

struct Pair {
    uint32_t old;
    int32_t fresh;
};

uint32_t get32(const Bytes& b, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void set32(Bytes& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint16_t get16(const Bytes& b, uint32_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
// Numbers inside text control codes stay big-endian whatever the machine, so they are read and
// written through these three helpers instead of get32 and set32.
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

int32_t read_block(int32_t h, Bytes* b)
{
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0)
        return r;
    b->resize(size);
    return size ? emm_get(h, 0, size, b->data()) : 0;
}

int32_t write_block(int32_t h, const Bytes& b)
{
    const int32_t r = emm_resz(h, static_cast<uint32_t>(b.size()), nullptr);
    return r < 0 ? r : b.empty() ? 0 : emm_put(h, 0, static_cast<uint32_t>(b.size()), b.data());
}

int32_t read_pairs(int32_t httb, std::vector<Pair>* pairs)
{
    Bytes b;
    const int32_t r = read_block(httb, &b);
    if (r < 0)
        return r;
    pairs->clear();
    for (uint32_t at = 0; at + sizeof(Pair) <= b.size(); at += sizeof(Pair)) {
        Pair p;
        std::memcpy(&p, b.data() + at, sizeof p);
        // The copy ends at the zero mark. Later writes to the table, such as those of forget, do
        // not show in it.
        if (p.old == 0)
            break;
        pairs->push_back(p);
    }
    return 0;
}

// Takes h out of the pair table, so that a failure later does not free it again.
int32_t forget(int32_t httb, int32_t h)
{
    std::vector<Pair> pairs;
    int32_t r = read_pairs(httb, &pairs);
    for (size_t i = 0; r == 0 && i < pairs.size(); ++i)
        if (pairs[i].fresh == h) {
            const int32_t none = 0;
            r = emm_put(httb, static_cast<uint32_t>(i * sizeof(Pair) + offsetof(Pair, fresh)), 4, &none);
        }
    return r;
}

// 0 serves both for no handle and for a record that cannot be read, so a caller that compares with
// a real kind refuses either.
uint8_t kind_of(int32_t h)
{
    GSH g{};
    return h && emm_get(h, 0, sizeof g, &g) == 0 ? g.type : 0;
}

// ---- the old colour table ----

struct Lut {
    uint32_t nobj = 0, ncol = 0;
    uint32_t first = 0;  // the first entry
};

// The table's layout with entries of `entry` bytes, checked against its size.
int32_t lut_layout(const Bytes& b, uint32_t entry, Lut* l)
{
    if (b.size() < kLutHead)
        return kBad;
    l->nobj = get32(b, 12 + 4);
    l->ncol = get32(b, 12);
    // 64-bit sums keep large counts from wrapping past the check. With 2 handles and 3 entries of
    // 16 bytes the entries start at 28 and the table must hold at least 76.
    const uint64_t first = kLutHead + uint64_t{4} * l->nobj;
    if (first + uint64_t{entry} * l->ncol > b.size())
        return kBad;
    l->first = static_cast<uint32_t>(first);
    return 0;
}

}  // namespace

void nosep_col(RDEF* rd, bool flag)
{
    if (!flag)
        return;
    uint8_t b0;
    std::memcpy(&b0, rd, 1);
    // The nibbles are swapped into a strength from 0 to 255: byte 0x08 gives 128.
    const uint32_t t = (b0 & 0x0Fu) << 4 | b0 >> 4;
    // Each part is moved towards white: strength 255 keeps the colour and 0 gives 255. With t 128
    // and a part of 55, 200 * 128 + 127 over 255 is 100, so the part becomes 155.
    for (uint8_t* c : {&rd->red, &rd->green, &rd->blue})
        *c = static_cast<uint8_t>(255 - ((255 - *c) * t + 127) / 255);
    // What is left is a plain colour: the byte no longer holds a tint.
    const uint8_t zero = 0;
    std::memcpy(rd, &zero, 1);
}

int32_t adjust_lut(int32_t hlut)
{
    Bytes b;
    int32_t r = read_block(hlut, &b);
    Lut l;
    if (r < 0 || (r = lut_layout(b, kNarrow, &l)) < 0)
        return r;
    // 20 more bytes for each entry: with 3 entries the names move by 60, and so must the name
    // offsets, as they count from the table's start.
    const uint32_t grow = (kWide - kNarrow) * l.ncol;
    Bytes n(b.size() + grow, 0);
    std::memcpy(n.data(), b.data(), l.first);
    const uint32_t names = l.first + kNarrow * l.ncol;
    std::memcpy(n.data() + names + grow, b.data() + names, b.size() - names);
    for (uint32_t i = l.ncol; i-- > 0;) {
        const uint8_t* o = b.data() + l.first + kNarrow * i;
        uint8_t* w = n.data() + l.first + kWide * i;
        // The old entry holds 10 bytes taken over as they are, a 16-bit pattern index widened to
        // 32 bits, and the name offset. The fields not written, kCfg and kCbk among them, stay 0,
        // which make_cds reads as colour system 0.
        std::memcpy(w + kRfg, o, 10);  // rfg, rbk, flags
        uint16_t pat;
        std::memcpy(&pat, o + 10, 2);
        const uint32_t patidx = pat;
        std::memcpy(w + kPatidx, &patidx, 4);
        uint32_t noff;
        std::memcpy(&noff, o + 12, 4);
        noff += grow;
        std::memcpy(w + kNoff, &noff, 4);
    }
    return write_block(hlut, n);
}

// Needs wide entries, so adjust_lut has to come first for a table of narrow ones.
int32_t lutconv(int32_t hlut)
{
    Bytes b;
    int32_t r = read_block(hlut, &b);
    Lut l;
    if (r < 0 || (r = lut_layout(b, kWide, &l)) < 0)
        return r;
    set32(b, 8, 0);  // nplane
    for (uint32_t i = 0; i < l.ncol; ++i) {
        const uint32_t e = l.first + kWide * i;
        uint16_t flags = get16(b, e + kFlags);
        RDEF fg, bk;
        std::memcpy(&fg, b.data() + e + kRfg, 4);
        std::memcpy(&bk, b.data() + e + kRbk, 4);
        nosep_col(&fg, flags & kFgTint);
        nosep_col(&bk, flags & kBkTint);
        // nosep_col leaves a zero first byte, which would read as strength 0, pure white, on a
        // second pass; clearing the flags prevents that.
        flags &= static_cast<uint16_t>(~(kFgTint | kBkTint));
        std::memcpy(b.data() + e + kRfg, &fg, 4);
        std::memcpy(b.data() + e + kRbk, &bk, 4);
        std::memcpy(b.data() + e + kFlags, &flags, 2);
    }
    return write_block(hlut, b);
}

namespace {

// One colour definition of an entry: rd and cd its RDEF and CDDES, plane and none its flags.
int32_t make_cds(const uint8_t* rd, const uint8_t* cd, bool plane, bool none, int32_t idsep, int32_t* ph)
{
    // The new record belongs to this function until it is complete: a failure on the way deletes
    // it, and *ph is set only on success.
    int32_t h = 0;
    int32_t r = dsm_ocreate(RK_CDS, 0, &h);
    if (r < 0)
        return r;
    CDS c{};
    if ((r = emm_get(h, 0, sizeof c, &c)) < 0) {
        dsm_odelete(h);
        return r;
    }
    if (plane)
        c.hd.gstat |= kProcessPlane;
    if (none) {
        c.hd.sstat |= kNoColour;
    } else {
        c.rd.red = rd[1];
        c.rd.green = rd[2];
        c.rd.blue = rd[3];
        // The entry's own colour system stands in the low nibble of its value's first byte.
        c.system = cd[0] & 0x0Fu;
        // System 0 takes the value straight from rd, skipping its first byte. Any other system
        // needs the module idsep; without it the user gets the alert, and kReported ends the
        // conversion.
        if (c.system == 0) {
            c.cd.rgb = {0, rd[1], rd[2], rd[3]};
        } else if (!idsep) {
            fom_alert(kAlertNoSeparation);
            r = kReported;
        } else {
            MXFP_CS_CONV cv{};
            // Source and target name the same system, so only the form of the value changes, from
            // the 4 bytes of cd to cv.dst.
            cv.sformat = cv.dformat = static_cast<int32_t>(c.system);
            std::memcpy(&cv.src, cd, 4);
            if ((r = xmd_xfunc(idsep, kSepConvert, &cv)) >= 0) {
                r = 0;
                c.cd = cv.dst;
                // Hue in hundredths of a degree.
                if (c.system == 1)
                    c.cd.ihs.h = static_cast<uint16_t>((uint32_t{c.cd.ihs.h} * 36000 + 0xFF00 / 2) / 0xFF00 % 36000);
            }
        }
    }
    if (r == 0)
        r = emm_put(h, 0, sizeof c, &c);
    if (r < 0) {
        dsm_odelete(h);
        return r;
    }
    *ph = h;
    return 0;
}

// One colour entry with its definitions, linked into the colour list.
int32_t make_fst(const Bytes& lut, uint32_t e, int32_t idsep, int32_t hcl)
{
    const uint16_t flags = get16(lut, e + kFlags);
    const uint32_t noff = get32(lut, e + kNoff);
    // The name offset comes from the file: both it and the closing zero have to lie inside the
    // table before the length is taken.
    if (noff >= lut.size())
        return kBad;
    const void* nul = std::memchr(lut.data() + noff, 0, lut.size() - noff);
    if (!nul)
        return kBad;
    const uint32_t len = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (lut.data() + noff));
    int32_t hfst = 0;
    int32_t r = dsm_ocreate(RK_FST, 0, &hfst);
    if (r < 0)
        return r;
    Bytes f(sizeof(FST) + len + 1, 0);
    if ((r = emm_get(hfst, 0, sizeof(FST), f.data())) == 0) {
        if (flags & kPattern)
            set32(f, offsetof(FST, pattern), get32(lut, e + kPatidx));
        std::memcpy(f.data() + sizeof(FST), lut.data() + noff, len);
        r = write_block(hfst, f);
    }
    // A pattern entry has two colours, so it gets a second definition from the background fields;
    // a plain entry gets only the foreground.
    const bool two = flags & kPattern;
    for (int i = 0; r == 0 && i < (two ? 2 : 1); ++i) {
        const bool fg = i == 0;
        int32_t hcds = 0;
        r = make_cds(lut.data() + e + (fg ? kRfg : kRbk), lut.data() + e + (fg ? kCfg : kCbk),
                     flags & (fg ? kFgPlane : kBkPlane), flags & (fg ? kFgNone : kBkNone), idsep, &hcds);
        if (r == 0 && (r = dsm_link(hcds, hfst)) < 0)
            dsm_odelete(hcds);
    }
    // The entry joins the list only when its definitions are in place, so no half-made colour
    // shows there.
    if (r == 0)
        r = dsm_link(hfst, hcl);
    if (r < 0)
        dsm_odelete(hfst);
    return r;
}

}  // namespace

int32_t lut_to_fst(int32_t hdoc, int32_t httb)
{
    DOC d{};
    int32_t r = emm_get(hdoc, 0, sizeof d, &d);
    if (r < 0)
        return r;
    const int32_t hlut = d.fstlst;
    Bytes lut;
    Lut l;
    // A document without a table goes on with ncol 0 and gets an empty colour list. r is still 0
    // when only the kind is wrong, hence kBad.
    if (hlut && (kind_of(hlut) != kLutKind || (r = read_block(hlut, &lut)) < 0 || (r = lut_layout(lut, kWide, &l)) < 0))
        return r < 0 ? r : kBad;
    int32_t hpl = 0, hcl = 0;
    if ((r = dsm_ocreate(RK_GSL, RK_CDS, &hpl)) < 0)
        return r;
    if ((r = dom_crdefpln(hpl)) == 0)
        r = dsm_ocreate(RK_GSL, RK_FST, &hcl);
    const int32_t idsep = evn_mfind(vx_fourcc("xCOL"), nullptr);
    for (uint32_t i = 0; r == 0 && i < l.ncol; ++i)
        r = make_fst(lut, l.first + kWide * i, idsep, hcl);
    // The old list fields are free for the new lists; the plane list field was never translated.
    d.fstlst = 0;
    d.plnlst = 0;
    // The cleared fields are written before the lists are linked in. If the second link fails the
    // first is undone, so that hpl can be deleted below as in the other cases.
    if (r == 0 && (r = emm_put(hdoc, 0, sizeof d, &d)) == 0 && (r = dsm_link(hpl, hdoc)) == 0 &&
        (r = dsm_link(hcl, hdoc)) < 0)
        dsm_unlink(hpl, hdoc);
    if (r < 0) {
        // The table goes back where it was, for the caller to free with the rest of the file.
        if (hlut)
            emm_put(hdoc, offsetof(DOC, fstlst), 4, &hlut);
        if (hcl)
            dsm_odelete(hcl);
        dsm_odelete(hpl);
        return r;
    }
    if (hlut) {
        if (httb)
            forget(httb, hlut);
        emm_rel(hlut);
    }
    return 0;
}

namespace {

// The default hyphenation parameters: from the program's default ruler, zero without them.
Bytes default_hpb()
{
    Bytes hpb(sizeof(CCS_HPB), 0), ruler;
    // Each failure falls back to the zero block, so the caller gets sizeof(CCS_HPB) bytes in every
    // case.
    if (!pmmpb || !pmmpb->htr || read_block(pmmpb->htr, &ruler) < 0 || ruler.size() < sizeof(CCS_RULER))
        return hpb;
    // The block lies behind the ruler's fixed part, ruler[1] bytes and 4 bytes for each item
    // counted at 32: with 10 and 5 that is 30 bytes past the fixed part. adjust_txt uses the same
    // sum.
    const uint64_t at = uint64_t{ruler[1]} + 4ull * be16(ruler.data() + 32) + sizeof(CCS_RULER);
    if (at + sizeof(CCS_HPB) <= ruler.size())
        std::memcpy(hpb.data(), ruler.data() + at, sizeof(CCS_HPB));
    return hpb;
}

// The length of an old control code at off, 0 when it does not fit before end. The frame code
// was 8 bytes long then.
uint32_t old_code_len(const Bytes& b, uint32_t off)
{
    if (b[off] == CC_FRAME)
        return b.size() - off >= 8 ? 8 : 0;
    uint8_t head[4] = {};
    std::memcpy(head, b.data() + off, std::min<size_t>(4, b.size() - off));
    const int32_t n = txt_cfskip(head);
    return n > 0 && static_cast<uint32_t>(n) <= b.size() - off ? static_cast<uint32_t>(n) : 0;
}

}  // namespace

int32_t adjust_txt(int32_t httb, int32_t htxt, const uint8_t* hpb, bool rulers)
{
    Bytes b;
    int32_t r = read_block(htxt, &b);
    if (r < 0)
        return r;
    if (b.size() < kTextHead)
        return kBad;
    const uint32_t nsty = get32(b, offsetof(TXT, nsty));
    const uint64_t start = kTextHead + 8ull * nsty;
    if (start > b.size())
        return kBad;
    // The end is read again every round because insertions move it. The record itself is written
    // only after the last code has been accepted.
    for (uint32_t off = static_cast<uint32_t>(start); off < b.size();) {
        if (b[off] >= 32) {
            ++off;
            continue;
        }
        const uint32_t n = old_code_len(b, off);
        if (n == 0)
            return kBad;
        if (b[off] == CC_FRAME) {
            const uint32_t idx = be32(&b[off + 2]);
            if (idx >= nsty)
                return kBad;
            // The frame's size, from its header through the pair table.
            int32_t hfrh = 0;
            FRH f{};
            // The entry's second long is the frame's handle as the file has it; adjust_txt runs
            // before dsm_trans, so it goes through find_th.
            if ((r = find_th(httb, static_cast<int32_t>(get32(b, kTextHead + 4 * idx)), &hfrh)) < 0)
                return r;
            if (kind_of(hfrh) != RK_FRH)
                return kBad;
            if ((r = emm_get(hfrh, 0, sizeof f, &f)) < 0)
                return r;
            // The code grows from 8 bytes to 18: width at 6, height at 10 and a zero long at 14,
            // so the last two old bytes are overwritten. The addresses are taken after the
            // insertion, which can move the vector's storage.
            b.insert(b.begin() + off + 8, 10, 0);
            put_be32(&b[off + 6], f.width);
            put_be32(&b[off + 10], f.height);
            put_be32(&b[off + 14], 0);
            off += sizeof(CCS_FRAME);
            continue;
        }
        if (rulers && b[off] == CC_RULER && n >= sizeof(CCS_RULER)) {
            b[off + 4] = 0x10;
            // The length matches this sum only when no hyphenation block follows; a ruler that
            // already has more keeps its length.
            if (n == uint32_t{b[off + 1]} + 4u * be16(&b[off + 32]) + sizeof(CCS_RULER)) {
                b.insert(b.begin() + off + n, hpb, hpb + sizeof(CCS_HPB));
                // The code's own length sits big-endian at 2 and 3: 300 is stored as 1 and 44.
                b[off + 2] = static_cast<uint8_t>((n + sizeof(CCS_HPB)) >> 8);
                b[off + 3] = static_cast<uint8_t>(n + sizeof(CCS_HPB));
                off += static_cast<uint32_t>(n + sizeof(CCS_HPB));
                continue;
            }
        }
        off += n;
    }
    return write_block(htxt, b);
}

// Takes the mask from revise: 0x01 clears the radii of RAF records, 0x02 resets LDS records, 0x04
// adds hyphenation blocks to rulers, 0x08 fills the nil field of FTX, 0x10 clears a flag in FRH,
// and 0x04 or 0x20 has frame codes in texts widened. It must run only once for a file, since a
// second pass would take the widened frame codes for old ones.
int32_t adjust_seg(int32_t httb, uint32_t mask)
{
    const Bytes hpb = (mask & 0x04) ? default_hpb() : Bytes(sizeof(CCS_HPB), 0);
    std::vector<Pair> pairs;
    int32_t r = read_pairs(httb, &pairs);
    for (size_t i = 1; r == 0 && i < pairs.size(); ++i) {
        const int32_t h = pairs[i].fresh;
        if (!h)
            continue;
        const uint8_t kind = kind_of(h);
        Bytes b;
        switch (kind) {
        case RK_RAF:
            if (!(mask & 0x01))
                break;
            if ((r = read_block(h, &b)) < 0)
                break;
            b.resize(sizeof(RAF), 0);
            set32(b, offsetof(RAF, xrad), 0);
            set32(b, offsetof(RAF, yrad), 0);
            r = write_block(h, b);
            break;
        case RK_LDS:
            if (!(mask & 0x02))
                break;
            if ((r = read_block(h, &b)) < 0)
                break;
            // The lines are set again.
            b.resize(sizeof(LDS), 0);
            for (uint32_t at : {offsetof(LDS, txtstart), offsetof(LDS, txtsize), offsetof(LDS, roffset),
                                offsetof(LDS, soffset)})
                set32(b, at, 0xFFFFFFFFu);
            std::memset(b.data() + offsetof(LDS, resvd), 0, sizeof(LDS::resvd));
            b[offsetof(GSH, sstat)] |= kLinesUnset;
            r = write_block(h, b);
            break;
        case RK_TXT:
            if (mask & (0x04 | 0x20))
                r = adjust_txt(httb, h, hpb.data(), mask & 0x04);
            break;
        case RK_FTX:
            if (!(mask & 0x08))
                break;
            if ((r = read_block(h, &b)) < 0)
                break;
            if (b.size() < offsetof(FTX, nil) + sizeof(FTX::nil)) {
                r = kBad;
                break;
            }
            std::memset(b.data() + offsetof(FTX, nil), 0xFF, sizeof(FTX::nil));
            r = write_block(h, b);
            break;
        case RK_FRH:
            if (!(mask & 0x10))
                break;
            if ((r = read_block(h, &b)) == 0) {
                b[offsetof(GSH, sstat)] &= static_cast<uint8_t>(~kFrameFlag);
                r = write_block(h, b);
            }
            break;
        default: break;
        }
    }
    return r;
}

namespace {

// Keeps a copy of list h in *pkept and cuts h back to its empty header of `fixed` bytes.
int32_t hand_out(int32_t h, uint8_t kind, uint32_t fixed, int32_t* pkept)
{
    Bytes b;
    int32_t r = read_block(h, &b);
    if (r < 0)
        return r;
    if (b.size() < fixed || b[0] != kind)
        return kBad;
    // The copy is made before the cut and before dsm_trans, so it keeps the entries with the
    // file's handles.
    if ((r = emm_dup(h, pkept)) < 0)
        return r;
    b.resize(fixed);
    set32(b, sizeof(GSH), 0);
    return write_block(h, b);
}

// The document's revision brought up to 19; *pmask what the records need.
int32_t revise(int32_t hdoc, int32_t hlut, uint32_t* pmask)
{
    Bytes d;
    int32_t r = read_block(hdoc, &d);
    if (r < 0)
        return r;
    uint8_t rev = d[offsetof(GSH, stype)];
    if (rev < 4)
        return DSM_ECONVERT;
    uint32_t mask = 0;
    // Revision 4 lacks 8 bytes in front of xflags; only after they are in can the size be compared
    // with DOC.
    if (rev == 4) {
        if (d.size() < offsetof(DOC, xflags))
            return kBad;
        d.insert(d.begin() + offsetof(DOC, xflags), 8, 0);
        rev = 5;
    }
    if (d.size() < sizeof(DOC))
        return kBad;
    // The order of the table steps matters: adjust_lut widens the entries here, and lutconv
    // further down expects them wide.
    if (rev == 5) {
        if (hlut && (r = adjust_lut(hlut)) < 0)
            return r;
        rev = 6;
    }
    if (rev == 6) {
        fom_alert(kAlertOldFormat);
        rev = 7;
    }
    if (rev >= 7 && rev <= 10) {
        mask |= 0x02;
        rev = 11;
    }
    if (rev == 11) {
        if (hlut && (r = lutconv(hlut)) < 0)
            return r;
        rev = 12;
    }
    // The steps follow one after the other and the mask collects them: revision 12 adds 0x01,
    // 0x0E, 0x02 and 0x30 and ends at 19 with 0x3F.
    if (rev == 12) {
        mask |= 0x01;
        rev = 13;
    }
    if (rev == 13) {
        mask |= 0x0E;
        rev = 14;
    }
    if (rev == 14 || rev == 15) {
        mask |= 0x02;
        rev = 16;
    }
    // Revision 16 goes straight to 19, so the steps for 17 and 18 apply only to documents stored
    // with those numbers; 17 collects 0x22.
    if (rev == 16) {
        mask |= 0x30;
        rev = 19;
    }
    if (rev == 17) {
        mask |= 0x22;
        rev = 18;
    }
    if (rev == 18) {
        mask |= 0x02;
        rev = 19;
    }
    if (rev < 19)
        return DSM_ECONVERT;
    d[offsetof(GSH, stype)] = rev;
    *pmask = mask;
    return write_block(hdoc, d);
}

struct Conversion {
    MXFP_DC_CONV* p;
    int32_t newdoc = 0;  // the document made for a colour table

    int32_t document(uint32_t* pmask)
    {
        const int32_t hdoc = p->hbase;
        Bytes d;
        int32_t r = read_block(hdoc, &d);
        if (r < 0)
            return r;
        // A revision 4 record is 8 bytes shorter than later ones, so only the part before xflags
        // is required here, and what the record lacks stays 0 in old.
        if (d.size() < offsetof(DOC, xflags))
            return kBad;
        DOC old{};
        std::memcpy(&old, d.data(), std::min(d.size(), sizeof old));
        int32_t hfnt = 0, hfna = 0, hlut = 0;
        if ((r = find_th(p->httb, old.fntlst, &hfnt)) < 0 || (r = find_th(p->httb, old.fnamlst, &hfna)) < 0 ||
            (r = find_th(p->httb, old.fstlst, &hlut)) < 0)
            return r;
        if (hlut && kind_of(hlut) != kLutKind)
            return kBad;
        if ((r = revise(hdoc, hlut, pmask)) < 0)
            return r;
        if (*pmask && (r = adjust_seg(p->httb, *pmask)) < 0)
            return r;
        if (hfnt && (r = hand_out(hfnt, RK_GSL, sizeof(GSL), &p->hfntlst)) < 0)
            return r;
        if (hfna && (r = hand_out(hfna, RK_FNA, sizeof(FNA), &p->hfna)) < 0)
            return r;
        // From here on the records hold loaded handles, which lut_to_fst needs to read the table
        // from the document's field.
        if ((r = dsm_trans(p->httb, p->hd->version, DSD_110)) < 0 || (r = rm_inv_sbl(p->httb)) < 0)
            return r;
        return lut_to_fst(hdoc, p->httb);
    }

    int32_t colour_table()
    {
        const int32_t hlut = p->hbase;
        GSH g{};
        int32_t r = emm_get(hlut, 0, sizeof g, &g);
        if (r < 0)
            return r;
        // A lone table has no document revision to go by; bit 0x01 of its sstat decides whether
        // lutconv runs.
        if ((g.sstat & 0x01) && (r = lutconv(hlut)) < 0)
            return r;
        if ((r = dsm_trans(p->httb, p->hd->version, DSD_110)) < 0 || (r = rm_inv_sbl(p->httb)) < 0)
            return r;
        // A new document of the program's defaults takes the colours; its own lists make way.
        if ((r = dom_crdoc(&newdoc, pmmpb)) < 0)
            return r;
        DOC d{};
        if ((r = emm_get(newdoc, 0, sizeof d, &d)) < 0)
            return r;
        // The default lists are unlinked before they are deleted, and both are gone before the
        // table takes the fstlst field.
        for (int32_t l : {d.fstlst, d.plnlst})
            if (l && ((r = dsm_unlink(l, newdoc)) < 0 || (r = dsm_odelete(l)) < 0))
                return r;
        // The kernel's links know no table in a document: it goes into the field by hand.
        g.own = newdoc;
        if ((r = emm_put(hlut, 0, sizeof g, &g)) < 0 || (r = emm_put(newdoc, offsetof(DOC, fstlst), 4, &hlut)) < 0)
            return r;
        if ((r = lut_to_fst(newdoc, p->httb)) < 0)
            return r;
        // The document now belongs to the caller; with newdoc back at 0, abandon would leave it
        // alone.
        p->hbase = newdoc;
        newdoc = 0;
        return 0;
    }

    // Everything the file brought and the conversion made, released.
    int32_t abandon()
    {
        int32_t r = 0;
        if (newdoc) {
            // The old table is the file's, freed with the rest of it.
            const int32_t none = 0;
            emm_put(newdoc, offsetof(DOC, fstlst), 4, &none);
            if (dsm_odelete(newdoc) < 0)
                r = EMM_ECLEANUP;
        }
        // Entries with a zero handle were dropped or forgotten earlier and are passed over. A
        // failed release does not stop the rest; it only changes the answer.
        std::vector<Pair> pairs;
        if (read_pairs(p->httb, &pairs) == 0)
            for (const Pair& x : pairs)
                if (x.fresh && emm_rel(x.fresh) < 0)
                    r = EMM_ECLEANUP;
        for (int32_t* h : {&p->hfntlst, &p->hfna})
            if (*h) {
                emm_rel(*h);
                *h = 0;
            }
        if (emm_rel(p->httb) < 0)
            r = EMM_ECLEANUP;
        p->httb = 0;
        p->hbase = 0;
        return r;
    }
};

}  // namespace

int32_t dcnv_load110(MXFP_DC_CONV* p)
{
    if (!p || !p->hd || p->hd->version != kVersion110)
        return DSM_ECONVERT;
    // abandon releases these two when they are set, so they must not hold old values.
    p->hfntlst = p->hfna = 0;
    Conversion c{p};
    int32_t r = 0;
    switch (kind_of(p->hbase)) {
    case RK_DOC: {
        uint32_t mask = 0;
        r = c.document(&mask);
        break;
    }
    case kLutKind: r = c.colour_table(); break;
    case 0: r = kBad; break;
    default: r = dsm_trans(p->httb, p->hd->version, DSD_110); break;
    }
    // A failed cleanup takes the place of the status that led to it.
    if (r < 0) {
        const int32_t c2 = c.abandon();
        return c2 < 0 ? c2 : r;
    }
    // The table stays for the loader, which frees what the file held but the tree does not reach.
    return 0;
}
