// The byte-order adjustment of loaded records. Every count, length and offset comes from the file,
// so each step is checked against the record it works on: a program that would step outside its
// record, a list or a control code refuses the file with -25 and the kernel frees what it loaded.

#include "adjust.h"

#include <cstring>
#include <vector>

#include "mstart.h"
#include "vxk/charmaps.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/text.h"

namespace {

// dcnv_adjust locks the pair table and hands each live record to adjust_one, which locks the
// record, takes a program from jmptab by the record's first byte and gives both to run. The
// interpreter moves one offset through the record, calls itself for sub-programs and special for
// parts a program cannot describe, such as text. Added padding can move a block, so all work goes
// through Rec, which refreshes address and size. Handles are swapped, not translated, so a picture
// finds its raster part through the table. chdepth passes from a document to later text frames, so
// table order matters.
constexpr int32_t kBad = DSM_EFORMAT;
constexpr int kMaxDepth = 64;  // nesting of vector groups and text codes

// Operation words of the descriptor language.
enum : int32_t {
    // SKIP, DEL, INS, SUB and REP are followed by one operand and CNT by two, a record offset and
    // a jmptab entry. Operands lie in the same array as the words: in INS, 2, R the 2 is a byte
    // count and not DEL.
    END = 0, SKIP = 1, DEL = 2, INS = 3, B = 4, W = 5, S = 6, L = 7, R = 8, HL = 9, H = 10, SUB = 11,
    CNT = 12, REP = 13, X = 14, K = 15, D = 16, C = 19,
};

// Sub-programs (entries 30..38) and the two that only the specials run.
constexpr int32_t s30[] = {B, END};
constexpr int32_t s31[] = {B, B, B, B, END};
constexpr int32_t s32[] = {H, END};
// One colour entry of the 1.10 table, 34 bytes in the file and 36 afterwards: two colours make 8,
// the flags 2, the inserted padding 2, then R brings it to 16, eight bytes to 24 and three longs
// to 36. load110.cpp reads entries at this width.
constexpr int32_t s33[] = {K, K, S, INS, 2, R, B, B, B, B, B, B, B, B, R, R, R, END};
constexpr int32_t s34[] = {X, END};
constexpr int32_t s35[] = {R, END};
constexpr int32_t s36[] = {S, END};
constexpr int32_t s37[] = {R, R, R, R, R, END};
constexpr int32_t s38[] = {C, END};
constexpr int32_t voh[] = {S, INS, 2, R, S, S, S, S, K, K, D, END};
// 28 stored bytes become 32, and the last two longs, at 24 and 28, are the sub-list offsets that
// walk_sublists reads.
constexpr int32_t gvoh[] = {S, INS, 2, R, S, S, S, S, R, S, INS, 2, R, R, END};
constexpr int32_t ldsd[] = {R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, REP, 34, END};

#define HEAD B, B, B, B, H
constexpr int32_t p_sbl[] = {HEAD, R, H, REP, 32, END};
constexpr int32_t p_doc[] = {HEAD, R, R, B, B, B, B, R, R, B, B, B, B, R, R, B, B, B, B, R, R, B, B, B, B, S, B, B,
                             S, B, B, B, B, B, B, S, B, B, B, B, INS, 2, H, H, H, H, H, H, H, H, H, H, H, H, R, H,
                             REP, 38, END};
// CNT offsets are counted in the adjusted layout, padding included, and the count must already be
// swapped. Here 8 bytes of head, a long, a short and its 2 bytes of padding make 16, and four more
// longs reach 32, where the next R swaps the count before CNT reads it.
constexpr int32_t p_pgh[] = {HEAD, R, S, INS, 2, R, R, H, R, R, H, H, CNT, 32, 32, REP, 38, END};
constexpr int32_t p_rid[] = {HEAD, R, R, CNT, 8, 35, REP, 38, END};
constexpr int32_t p_ldf[] = {HEAD, R, R, CNT, 8, 35, REP, 36, END};
constexpr int32_t p_fnt[] = {HEAD, R, R, R, S, B, B, S, INS, 2, R, S, S, S, INS, 2, R, H, S, S, S, S, S, S, S, S,
                             S, S, S, INS, 2, H, H, R, R, R, R, R, R, R, R, R, R, R, CNT, 120, 32, REP, 30, END};
constexpr int32_t p_xmd[] = {HEAD, L, L, S, INS, 2, H, S, INS, 2, R, CNT, 28, 32, END};
constexpr int32_t p_uif[] = {HEAD, R, R, R, R, R, R, CNT, 28, 32, REP, 30, END};
constexpr int32_t p_frh[] = {HEAD, R, R, R, R, R, R, R, R, S, S, R, H, H, CNT, 44, 32, REP, 38, END};
constexpr int32_t p_plo[] = {HEAD, S, INS, 2, R, R, R, R, R, R, R, R, B, B, INS, 2, R, R, R, R, R, R, R, R, R, R,
                             R, R, R, CNT, 88, 35, CNT, 92, 35, END};
constexpr int32_t p_ftx[] = {HEAD, R, H, R, H, R, R, R, R, H, H, H, B, B, S, R, REP, 34, END};
constexpr int32_t p_bmh[] = {HEAD, R, R, R, R, H, R, S, INS, 2, H, R, B, B, INS, 2, R, CNT, 20, 32, REP, 37, END};
constexpr int32_t p_cds[] = {HEAD, K, R, B, B, B, B, R, H, R, R, R, CNT, 36, 32, REP, 38, END};
// The count at 16 is for handles and is used first, as the handles lie before the entries counted
// at 12; whatever is left is taken as name characters.
constexpr int32_t p_lut[] = {HEAD, R, R, R, CNT, 16, 32, CNT, 12, 33, REP, 38, END};
constexpr int32_t p_bmp[] = {HEAD, B, B, INS, 2, H, END};
constexpr int32_t p_lif[] = {HEAD, D, R, K, K, R, R, S, S, END};
constexpr int32_t p_raf[] = {HEAD, D, R, K, K, K, R, R, S, S, R, R, END};
constexpr int32_t p_ogr[] = {HEAD, R, R, R, R, CNT, 16, 32, CNT, 16, 35, X, END};
constexpr int32_t p_mac[] = {HEAD, H, S, INS, 2, REP, 38, END};
constexpr int32_t p_fna[] = {HEAD, R, CNT, 8, 32, CNT, 8, 36, REP, 38, END};
constexpr int32_t p_txt[] = {HEAD, H, R, S, INS, 2, R, H, CNT, 20, 32, CNT, 20, 35, REP, 34, END};
constexpr int32_t p_sty[] = {HEAD, S, INS, 2, R, S, INS, 2, R, R, R, R, R, S, INS, 2, R, R, R, R, R, R, K, K, K, K,
                             R, REP, 38, END};
constexpr int32_t p_ppa[] = {HEAD, R, END};
constexpr int32_t p_fst[] = {HEAD, R, R, R, CNT, 16, 32, REP, 38, END};
constexpr int32_t p_gsl[] = {HEAD, R, R, CNT, 8, 32, END};
constexpr int32_t p_lds[] = {HEAD, R, R, R, R, R, R, R, R, R, R, REP, 34, END};
constexpr int32_t p_ocl[] = {HEAD, R, R, R, R, CNT, 16, 32, REP, 34, END};
constexpr int32_t p_tlt[] = {HEAD, B, B, INS, 2, R, REP, 34, END};
constexpr int32_t p_fid[] = {HEAD, R, R, R, R, CNT, 16, 32, REP, 34, END};
constexpr int32_t p_oca[] = {HEAD, R, R, R, R, REP, 34, END};
#undef HEAD

// Entry 0 holds no program; 1..29 by record kind, 30..38 the sub-programs.
constexpr const int32_t* jmptab[39] = {
    nullptr, p_sbl, p_doc, p_pgh, p_rid, p_ldf, p_fnt, p_xmd, p_uif, p_frh, p_plo, p_ftx, p_bmh,
    p_cds, p_bmp, p_lif, p_raf, p_ogr, p_mac, p_fna, p_txt, p_sty, p_ppa, p_fst, p_gsl, p_lds,
    p_ocl, p_tlt, p_fid, p_oca, s30, s31, s32, s33, s34, s35, s36, s37, s38};

constexpr auto& kChars = vxk_charmaps::atari_to_ansi.v;

// Set when a DOC has been adjusted and read by special for an FTX, so the DOC must come earlier in
// the table. dcnv_adjust sets it to 0, so that no depth is left over from another file.
uint16_t chdepth = 0;  // of the document adjusted last: the text-frame special needs it

// The record being adjusted: its handle, address and size, refreshed after every change of size.
struct Rec {
    int32_t h;
    uint8_t* p;
    uint32_t size;

    int32_t refresh()
    {
        void* a = nullptr;
        const int32_t r = emm_info(h, 0, &a, &size, nullptr);
        p = static_cast<uint8_t*>(a);
        return r < 0 ? r : (p ? 0 : kBad);
    }
    // Written as a subtraction because off + n could wrap. With size 100, off 96 takes n up to 4,
    // off 100 takes only 0, and off 101 fails before the subtraction can go below zero.
    bool has(uint32_t off, uint64_t n) const { return off <= size && n <= size - off; }
    int32_t insert(uint32_t off, uint32_t n)
    {
        if (off > size)
            return kBad;
        void* a = nullptr;
        const int32_t r = emm_ins(h, off, n, &a);
        if (r < 0)
            return r;
        std::memset(static_cast<uint8_t*>(a) + off, 0, n);
        return refresh();
    }
    int32_t remove(uint32_t off, uint32_t n)
    {
        if (!has(off, n))
            return kBad;
        const int32_t r = emm_del(h, off, n);
        return r < 0 ? r : refresh();
    }
    // The swaps and the reads below check nothing themselves: the caller must have asked has for
    // the bytes first.
    void swap2(uint32_t o) { std::swap(p[o], p[o + 1]); }
    void swap4(uint32_t o)
    {
        std::swap(p[o], p[o + 3]);
        std::swap(p[o + 1], p[o + 2]);
    }
    uint32_t u32(uint32_t o) const
    {
        uint32_t v;
        std::memcpy(&v, p + o, 4);
        return v;
    }
    void set_u32(uint32_t o, uint32_t v) { std::memcpy(p + o, &v, 4); }
    uint16_t u16(uint32_t o) const
    {
        uint16_t v;
        std::memcpy(&v, p + o, 2);
        return v;
    }
};

int32_t run(const int32_t* pjt, Rec& rec, uint32_t* off, uint8_t type, int depth);

// The colour word of the other layout: view and spec in the high nibbles, then red, green, blue.
void rdef(Rec& rec, uint32_t o)
{
    // The word is put together from bytes, so its value does not depend on the machine. Bytes 25
    // 80 40 20 in hex give view 2, spec 5, red 80, green 40 and blue 20.
    const uint32_t v = uint32_t{rec.p[o]} << 24 | uint32_t{rec.p[o + 1]} << 16 | uint32_t{rec.p[o + 2]} << 8 | rec.p[o + 3];
    RDEF d{};
    d.view = static_cast<uint8_t>(v >> 28);
    d.spec = static_cast<uint8_t>((v >> 24) & 15);
    d.red = static_cast<uint8_t>(v >> 16);
    d.green = static_cast<uint8_t>(v >> 8);
    d.blue = static_cast<uint8_t>(v);
    std::memcpy(rec.p + o, &d, 4);
}

// The line word of the other layout: its bit fields from the top down.
void ldef(Rec& rec, uint32_t o)
{
    // From the top the fields take 2, 2, 2, 3, 7 and 16 bits. The word 0x50810014 gives lstart 1,
    // lend 1, ljoin 0, ftype 1, lstyle 1 and width 20.
    const uint32_t v = uint32_t{rec.p[o]} << 24 | uint32_t{rec.p[o + 1]} << 16 | uint32_t{rec.p[o + 2]} << 8 | rec.p[o + 3];
    LDEF d{};
    d.lstart = v >> 30;
    d.lend = (v >> 28) & 3;
    d.ljoin = (v >> 26) & 3;
    d.ftype = (v >> 23) & 7;
    d.lstyle = (v >> 16) & 127;
    d.width = v & 0xFFFF;
    std::memcpy(rec.p + o, &d, 4);
}

// Text from off to end: characters translated, control codes stepped over by their length, the
// text inside codes 17 and 20 walked again.
int32_t walk_text(Rec& rec, uint32_t off, uint32_t end, int depth)
{
    if (depth > kMaxDepth)
        return kBad;
    // end must not lie past the record. The text keeps its length here, so end stays valid
    // throughout; only characters are rewritten, and the numbers inside control codes stay in the
    // file's byte order, as adjust_txt in load110.cpp expects.
    while (off < end) {
        const uint8_t c = rec.p[off];
        if (c >= 0x20) {
            rec.p[off++] = kChars[c];
            continue;
        }
        // The length stands in the code's first 4 bytes: read them from a padded copy, so that a
        // code cut short at the end is measured without reading past the record.
        uint8_t head[4] = {};
        std::memcpy(head, rec.p + off, std::min<uint32_t>(4, end - off));
        const int32_t n = txt_cfskip(head);
        // A length of zero or less would stop the walk from advancing, and one past end would let
        // a nested code reach out of its parent.
        if (n <= 0 || static_cast<uint32_t>(n) > end - off)
            return kBad;
        // The inner text starts after 4 bytes, and in code 20 it stops one byte before the code's
        // end. A code 20 at 100 with length 12 has its inner text from 104 up to, not including,
        // 111; the minimum of 5 keeps that range from turning negative.
        if ((c == 17 && n >= 4) || (c == 20 && n >= 5)) {
            const int32_t r = walk_text(rec, off + 4, off + static_cast<uint32_t>(n) - (c == 20 ? 1 : 0), depth + 1);
            if (r < 0)
                return r;
        }
        off += static_cast<uint32_t>(n);
    }
    return 0;
}

constexpr uint16_t kListEnd = 0xFF;
// Types from 31 up carry the longer group header, but only types above 31 have sub-lists walked.
// The end mark 0xFF is also above 31, so it has to be tested before the group test.
constexpr uint8_t kGroup = 31;
constexpr uint32_t kObjHead = 26, kGroupHead = 28;  // stored header sizes

int32_t walk_objects(Rec& rec, uint32_t off, uint32_t* end, int depth);

// A group's two sub-lists, the one further in walked second with its offset moved by what the
// first grew. *grown gets what both grew.
int32_t walk_sublists(Rec& rec, uint32_t o, uint32_t gend, int depth, uint32_t* grown)
{
    // gvoh has just swapped these two and moved them to 24 and 28. They count from the group's
    // start, and 0 means no list; the others need 4 more because the header grew from 28 to 32
    // bytes.
    uint32_t offs[2] = {rec.u32(o + 24), rec.u32(o + 28)};
    for (uint32_t& v : offs)
        if (v)
            v += 4;
    // Stored offsets 100 and 60 make list 1 the first. If it grows by 6, list 0 is then found at
    // 100 + 4 + 6 = 110.
    const int first = offs[1] && (!offs[0] || offs[1] < offs[0]) ? 1 : 0;
    *grown = 0;
    for (int k : {first, 1 - first}) {
        uint32_t v = offs[k];
        if (!v)
            continue;
        v += *grown;
        if (v < kGroupHead + 4 || v >= gend - o)
            return kBad;
        rec.set_u32(o + 24 + 4 * static_cast<uint32_t>(k), v);
        uint32_t end = gend;
        const int32_t r = walk_objects(rec, o + v, &end, depth + 1);
        if (r < 0)
            return r;
        *grown += end - gend;
        gend = end;
    }
    return 0;
}

// The vector objects from off up to *end (which moves with every insertion), ended early by the
// list end mark.
int32_t walk_objects(Rec& rec, uint32_t off, uint32_t* end, int depth)
{
    if (depth > kMaxDepth)
        return kBad;
    while (off < *end) {
        if (!rec.has(off, 2) || off + 2 > *end)
            return kBad;
        const uint16_t type = static_cast<uint16_t>(rec.p[off] << 8 | rec.p[off + 1]);
        if (type == kListEnd) {
            rec.swap2(off);
            return 0;
        }
        const bool group = type >= kGroup;
        const uint32_t head = group ? kGroupHead : kObjHead;
        if (!rec.has(off, head) || off + head > *end)
            return kBad;
        const uint32_t len = uint32_t{rec.p[off + 2]} << 24 | uint32_t{rec.p[off + 3]} << 16 |
                             uint32_t{rec.p[off + 4]} << 8 | rec.p[off + 5];
        // A length of at least one header keeps the walk moving and the header program inside the
        // object.
        if (len < head || len > *end - off)
            return kBad;
        uint32_t at = off;
        int32_t r = run(group ? gvoh : voh, rec, &at, 0, depth);
        if (r < 0)
            return r;
        const uint32_t added = group ? 4 : 2;
        uint32_t nlen = len + added, grown = added;
        if (group) {
            if (type > kGroup) {
                uint32_t sub = 0;
                if ((r = walk_sublists(rec, off, off + nlen, depth, &sub)) < 0)
                    return r;
                nlen += sub;
                grown += sub;
            }
        } else {
            // What follows the 28-byte header is taken as 16-bit values: a stored length of 38
            // becomes 40, which leaves 6 of them.
            for (uint32_t k = 0; k < (nlen - 28) / 2; ++k)
                rec.swap2(off + 28 + 2 * k);
            // Two bytes of padding bring the next object to a multiple of 4 from the record's
            // start: off 100 with length 42 ends at 142, so the length becomes 44.
            if ((off + nlen) % 4) {
                if ((r = rec.insert(off + nlen, 2)) < 0)
                    return r;
                nlen += 2;
                grown += 2;
            }
        }
        // The length now covers padding and sub-list growth. It was read at 2 and goes back at 4,
        // because the header program put 2 bytes before it.
        rec.set_u32(off + 4, nlen);
        *end += grown;
        off += nlen;
    }
    return 0;
}

// Formatted lines: each entry's first long gives the distance to the next one.
int32_t walk_lines(Rec& rec, uint32_t off, int depth)
{
    while (off < rec.size) {
        if (!rec.has(off, 4))
            return kBad;
        const uint32_t start = off;
        const int32_t r = run(ldsd, rec, &off, RK_LDS, depth);
        if (r < 0)
            return r;
        const uint32_t next = rec.u32(start);
        if (next == 0 || next > rec.size - start)
            return kBad;
        off = start + next;
    }
    return 0;
}

// Answers 0 when the rest was dealt with, 1 to end the program early without failure, or a
// negative status. Setting off to the record's end also ends a REP around the call.
int32_t special(Rec& rec, uint32_t* off, uint8_t type, int depth)
{
    switch (type) {
    case RK_FTX: {
        // Each level has a long and a short, 6 bytes; the longs all come first, so depth 3 means
        // 12 bytes of longs and then 6 of shorts.
        if (!rec.has(*off, 6ULL * chdepth))
            return kBad;
        for (uint16_t i = 0; i < chdepth; ++i, *off += 4)
            rec.swap4(*off);
        for (uint16_t i = 0; i < chdepth; ++i, *off += 2)
            rec.swap2(*off);
        // The chapter block is the rest of the record: a shallower depth leaves its tail as it
        // is rather than swapping the same bytes again on the next round.
        *off = rec.size;
        return 0;
    }
    case RK_OGR: {
        uint32_t end = rec.size;
        const int32_t r = walk_objects(rec, *off, &end, depth);
        *off = rec.size;
        return r;
    }
    case RK_TXT: {
        const int32_t r = walk_text(rec, *off, rec.size, depth);
        *off = rec.size;
        return r;
    }
    case RK_TLT: *off = rec.size; return 0;
    case RK_LDS: {
        const int32_t r = walk_lines(rec, *off, depth);
        *off = rec.size;
        return r;
    }
    case RK_BMP: return 0;
    // A FID that goes on after its counted longs ends here: the 1 passes up through REP, the
    // remaining bytes are not touched, and adjust_one goes on to shorten the record.
    default: return 1;
    }
}

// Each word checks its bytes before it touches them, and off is left behind the last byte handled.
// 0 means END was reached; another result stops this program and the ones that called it.
int32_t run(const int32_t* pjt, Rec& rec, uint32_t* off, uint8_t type, int depth)
{
    if (depth > kMaxDepth)
        return kBad;
    int32_t r = 0;
    auto fixed = [&](uint32_t n) { return rec.has(*off, n) ? 0 : kBad; };
    for (const int32_t* op = pjt; *op != END; ++op) {
        switch (*op) {
        case SKIP:
            if ((r = fixed(static_cast<uint32_t>(*++op))) < 0)
                return r;
            *off += static_cast<uint32_t>(*op);
            break;
        case DEL:
            if ((r = rec.remove(*off, static_cast<uint32_t>(*++op))) < 0)
                return r;
            break;
        // The padding puts the next long on a multiple of 4: in p_bmp, 8 bytes of head and 2
        // single bytes make 10, and 2 more bring the handle to 12.
        case INS:
            if ((r = rec.insert(*off, static_cast<uint32_t>(*++op))) < 0)
                return r;
            *off += static_cast<uint32_t>(*op);
            break;
        case B:
        case C:
            if ((r = fixed(1)) < 0)
                return r;
            if (*op == C)
                rec.p[*off] = kChars[rec.p[*off]];
            *off += 1;
            break;
        case W:
        case S:
            if ((r = fixed(2)) < 0)
                return r;
            if (*op == S)
                rec.swap2(*off);
            *off += 2;
            break;
        case L:
        case HL:
        case R:
        case H:
        case K:
        case D:
            if ((r = fixed(4)) < 0)
                return r;
            if (*op == R || *op == H)
                rec.swap4(*off);
            else if (*op == K)
                rdef(rec, *off);
            else if (*op == D)
                ldef(rec, *off);
            *off += 4;
            break;
        case SUB:
            if ((r = run(jmptab[*++op], rec, off, type, depth + 1)) != 0)
                return r;
            break;
        case CNT: {
            const uint32_t at = static_cast<uint32_t>(*++op);
            const int32_t* sub = jmptab[*++op];
            if (!rec.has(at, 4))
                return kBad;
            // Every run of a sub-program takes at least one byte: a larger count cannot fit.
            const uint32_t n = rec.u32(at);
            if (n > rec.size - std::min(*off, rec.size))
                return kBad;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t before = *off;
                if ((r = run(sub, rec, off, type, depth + 1)) != 0)
                    return r;
                if (*off == before)
                    return kBad;
            }
            break;
        }
        case REP: {
            const int32_t* sub = jmptab[*++op];
            while (*off < rec.size) {
                const uint32_t before = *off;
                if ((r = run(sub, rec, off, type, depth + 1)) != 0)
                    return r;
                // Without progress the loop would never end.
                if (*off <= before)
                    return kBad;
            }
            break;
        }
        case X:
            if ((r = special(rec, off, type, depth + 1)) != 0)
                return r;
            break;
        default: break;  // 17, 18 and unknown words do nothing
        }
    }
    return 0;
}

struct Pair {
    uint32_t old;
    int32_t fresh;
};

// The pair table, up to its end mark.
struct Table {
    int32_t h;
    Pair* p = nullptr;
    size_t n = 0;

    int32_t lock()
    {
        void* a = nullptr;
        uint32_t size = 0;
        const int32_t r = emm_write(h, &a, &size);
        if (r < 0)
            return r;
        p = static_cast<Pair*>(a);
        n = size / sizeof(Pair);
        for (size_t i = 0; i < n; ++i)
            if (p[i].old == 0) {
                n = i;
                break;
            }
        return 0;
    }
    // The search sets bit 1 before it compares, so references 0x14 and 0x16 both find entry 0x16.
    Pair* find(uint32_t old)
    {
        for (size_t i = 0; i < n; ++i)
            if (p[i].old == (old | 2))
                return &p[i];
        return nullptr;
    }
};

// Drops a record: released, and nothing in the table names it any more.
int32_t drop(Pair& e, bool locked)
{
    // The write lock has to go before the record is released; if that fails, the entry keeps its
    // handle.
    if (locked && emm_ewrite(e.fresh) < 0)
        return EMM_ECLEANUP;
    const int32_t r = emm_rel(e.fresh);
    // Cleared whatever emm_rel says, so that the handle is not released a second time.
    e.fresh = 0;
    return r < 0 ? r : 0;
}

// Re-lays the rows of a picture's single raster part, after the picture header's program.
// Answers 0, 1 when the picture header is to be dropped, or a negative status.
int32_t dcnv_adjbmp(Rec& bmh, Table& tab)
{
    if (!bmh.has(0, sizeof(BMH)))
        return kBad;
    const uint32_t nparts = bmh.u32(offsetof(BMH, nparts));
    if (nparts == 0)
        return 0;
    if (nparts > 1) {
        mst_alert(dcnv::kAlertMultipart);
        return 1;
    }
    const uint32_t desc = sizeof(BMH) + 4;
    if (!bmh.has(desc, sizeof(BMHD)))
        return kBad;
    BMHD d;
    std::memcpy(&d, bmh.p + desc, sizeof d);
    Pair* e = tab.find(bmh.u32(sizeof(BMH)));
    if (!e || !e->fresh) {
        mst_alert(dcnv::kAlertStructure);
        return 1;
    }
    Rec part{e->fresh, nullptr, 0};
    void* a = nullptr;
    int32_t r = emm_write(part.h, &a, &part.size);
    if (r < 0)
        return r;
    part.p = static_cast<uint8_t*>(a);
    // Returns after the lock go through done, which unlocks and reports a failed unlock only when
    // there is no earlier failure.
    auto done = [&](int32_t v) { return emm_ewrite(part.h) < 0 && v >= 0 ? EMM_ECLEANUP : v; };
    if (part.size < 1 || part.p[0] != RK_BMP)
        return done(kBad);
    uint32_t off = 0;
    // The part's own header is adjusted here, because adjust_one passes BMP records by. The
    // program stops before the raster, which is re-laid with the width and height from the
    // descriptor.
    if ((r = run(p_bmp, part, &off, RK_BMP, 0)) < 0)
        return done(r);
    const BMP* hd = reinterpret_cast<const BMP*>(part.p);
    if (hd->ctype != 0) {
        mst_alert(dcnv::kAlertCompressed);
        return done(DSM_ECONVERT);
    }
    // Rows are padded to 2 bytes in the file and to 4 here. At 1 bit a width of 40 takes 6 bytes
    // stored and 8 wide; at 8 bits a width of 5 also takes 6 and 8; at 32 bits the two are equal.
    uint64_t stored = 0, wide = 0;
    switch (hd->esize) {
    case 1:
        stored = (uint64_t{d.width} + 15) / 16 * 2;
        wide = (uint64_t{d.width} + 31) / 32 * 4;
        break;
    case 8:
        stored = (uint64_t{d.width} + 1) / 2 * 2;
        wide = (uint64_t{d.width} + 3) / 4 * 4;
        break;
    case 32: stored = wide = 4ULL * d.width; break;
    default: mst_alert(dcnv::kAlertFormat); return done(1);
    }
    if (!part.has(sizeof(BMP), stored * d.height))
        return done(kBad);
    if (stored == wide)
        return done(0);
    const uint64_t grow = (wide - stored) * d.height;
    if (part.size + grow > INT32_MAX)
        return done(kBad);
    const uint32_t tail = part.size - sizeof(BMP) - static_cast<uint32_t>(stored * d.height);
    if ((r = emm_resz(part.h, part.size + static_cast<uint32_t>(grow), &a)) < 0 || (r = part.refresh()) < 0)
        return done(r);
    // From the last row to the first, so that no row is overwritten before it has moved.
    uint8_t* rows = part.p + sizeof(BMP);
    // Bytes behind the last row go first, since the widened rows will cover the place where they
    // stand.
    std::memmove(rows + wide * d.height, rows + stored * d.height, tail);
    for (uint32_t y = d.height; y-- > 0;) {
        std::memmove(rows + wide * y, rows + stored * y, stored);
        std::memset(rows + wide * y + stored, 0, wide - stored);
    }
    return done(0);
}

// A record that was locked is unlocked again on each way out, through done or through drop. Status
// 1 from run is no failure, so work goes on after it.
int32_t adjust_one(Pair& e, Table& tab, bool v110)
{
    Rec rec{e.fresh, nullptr, 0};
    void* a = nullptr;
    int32_t r = emm_write(rec.h, &a, &rec.size);
    if (r < 0)
        return r;
    rec.p = static_cast<uint8_t*>(a);
    auto done = [&](int32_t v) { return emm_ewrite(rec.h) < 0 && v >= 0 ? EMM_ECLEANUP : v; };
    if (rec.size < sizeof(GSH))
        return done(kBad);
    const uint8_t kind = rec.p[0];
    if (kind == 0 || kind > RK_LAST)
        return done(kBad);
    // The raster part waits for its picture header, whose descriptor gives the row sizes.
    if (kind == RK_BMP)
        return done(0);
    // These kinds are not carried over: their table entries go to 0, which adjust_seg and abandon
    // in load110.cpp skip.
    if (kind == RK_LDS || kind == RK_OCL || kind == RK_OCA)
        return drop(e, true);
    uint32_t off = 0;
    // In version 1.10 the kind number of CDS belongs to the old colour table, which has a program
    // of its own outside jmptab.
    r = run(kind == RK_CDS && v110 ? p_lut : jmptab[kind], rec, &off, kind, 0);
    if (r < 0)
        return done(r);
    if (kind == RK_DOC && rec.has(offsetof(DOC, chdepth), 2))
        chdepth = rec.u16(offsetof(DOC, chdepth));
    if (kind == RK_BMH) {
        if ((r = dcnv_adjbmp(rec, tab)) < 0)
            return done(r);
        if (r == 1)
            return drop(e, true);
    }
    // Only the bare FID is kept. The 12 cleared bytes include the count at 16 that p_fid used, so
    // the shortened record claims no entries.
    if (kind == RK_FID && rec.size >= sizeof(FID)) {
        std::memset(rec.p + 12, 0, 12);
        if ((r = emm_resz(rec.h, sizeof(FID), nullptr)) < 0)
            return done(r);
    }
    return done(0);
}

}  // namespace

// The caller holds the write lock; refresh only looks the block up. *p is set on failure too,
// since the program may have moved the block before it failed.
int32_t dcnv_adjseg(const int32_t* pjt, int32_t hdl, char** p, uint32_t* off, char type)
{
    Rec rec{hdl, nullptr, 0};
    int32_t r = rec.refresh();
    if (r >= 0)
        r = run(pjt, rec, off, static_cast<uint8_t>(type), 0);
    if (p)
        *p = reinterpret_cast<char*>(rec.p);
    return r;
}

int32_t dcnv_adjust(MXFP_DC_ADJUST* pb)
{
    chdepth = 0;
    const bool v110 = pb->hd && pb->hd->version == 0x110;
    Table tab{pb->httb};
    int32_t r = tab.lock();
    if (r < 0)
        return r;
    for (size_t i = 0; r >= 0 && i < tab.n; ++i)
        if (tab.p[i].fresh)
            r = adjust_one(tab.p[i], tab, v110);
    // The table is unlocked even after a failure, and that earlier status is the one returned.
    const int32_t u = emm_ewrite(tab.h);
    return r < 0 ? r : u < 0 ? u : 0;
}
