// The kernel's byte stream to the editor form and back, with the style and frame references mapped
// between the kernel text's link table and the text container's reference list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "zqcodes.h"
#include "zqedit.h"

using zq::get_long;
using zq::put_long;

// Converts text between the kernel's byte stream, with big-endian records, and the editor's 16-bit
// units, where a code longer than one unit is framed by its own number at both ends. to_editor and
// to_kernel walk their source one character or code at a time, recurse into the text of index
// entries and footnotes, and write through a Batch. On import, BlockImport converts first and
// LocalToList then rewrites the references in place. On export, to_kernel maps each reference
// itself through GetRefLocal. The byte swap undoes itself, so both directions share it.
uint16_t SplitWord(uint16_t w)
{
    SPLITSW s;
    mca_wsplit(int16_t(w), &s);
    uint16_t r;
    std::memcpy(&r, &s, 2);
    return r;
}

int32_t SplitLong(int32_t l)
{
    SPLITSL s;
    mca_lsplit(l, &s);
    int32_t r;
    std::memcpy(&r, &s, 4);
    return r;
}

namespace {

// Big-endian fields of a kernel record, through the byte reversal.
uint16_t be16(const uint8_t* p)
{
    uint16_t w;
    std::memcpy(&w, p, 2);
    return SplitWord(w);
}
int32_t be32(const uint8_t* p)
{
    int32_t l;
    std::memcpy(&l, p, 4);
    return SplitLong(l);
}

// Runs of characters collect in a small buffer that goes out when full and before every framed
// code, so that long texts do not grow the destination unit by unit.
class Batch {
public:
    // The block stays the caller's. There is no flush on destruction, so a converter must call
    // flush before it returns or the last characters are lost.
    explicit Batch(_VtxBlock* d) : d_(d) {}
    bool ok = true;
    void flush()
    {
        if (n_ && !zq::append_grow(d_, buf_, int32_t(n_)))
            ok = false;
        // The count goes back to zero even after a failed append, so the buffer cannot overrun;
        // the failure stays in ok.
        n_ = 0;
    }
    void unit(uint16_t u)
    {
        if (n_ + 2 > sizeof buf_)
            flush();
        std::memcpy(buf_ + n_, &u, 2);
        n_ += 2;
    }
    void byte(uint8_t b)
    {
        if (n_ + 1 > sizeof buf_)
            flush();
        buf_[n_++] = b;
    }
    void units(const std::vector<uint16_t>& v)
    {
        // Sends out the waiting characters first, or the code would land ahead of the text that
        // precedes it.
        flush();
        if (!v.empty() && !zq::append_grow(d_, v.data(), int32_t(v.size() * 2)))
            ok = false;
    }
    void bytes(const std::vector<uint8_t>& v)
    {
        flush();
        if (!v.empty() && !zq::append_grow(d_, v.data(), int32_t(v.size())))
            ok = false;
    }

private:
    _VtxBlock* d_;
    uint8_t buf_[500];
    size_t n_ = 0;
};

// Shows the wait cursor for the life of the object, so each way out of a conversion puts the old
// one back.
class BusyCursor {
public:
    BusyCursor() : old_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~BusyCursor() { SetCursor(old_); }

private:
    HCURSOR old_;
};

// Codes that are just their number in both forms: one byte in the stream, one unit in the editor.
// Both converters skip the framing for them.
bool single_unit(uint16_t c)
{
    switch (c) {
    case 3: case 4: case 5: case 9: case 10: case 11: case 13: case 23: case 27: case 29: return true;
    default: return false;
    }
}

bool to_editor(_VtxBlock* dest, const uint8_t* s, uint32_t size, uint32_t* lOffset);

// Appends the editor form of the stream to dest without clearing it first. A record that does not
// fit ends the loop and the part before it stands; false comes from a failed append or nested
// conversion. lOffset, when given, goes in as a stream offset and comes back as a byte offset in
// dest.
bool to_editor(_VtxBlock* dest, const uint8_t* s, uint32_t size, uint32_t* lOffset)
{
    Batch out(dest);
    const bool delhyph = ZqOptions.eoDelHyph != 0;
    bool offDone = lOffset == nullptr;
    for (uint32_t off = 0; off < size;) {
        if (!offDone && off >= *lOffset) {
            // The block's size counts just what has left the buffer, hence the flush. In plain
            // text and an empty dest, offset 3 becomes 6. An offset inside a code is noticed at
            // the next element and so lands behind that code.
            out.flush();
            *lOffset = uint32_t(dest->VtxSize);
            offDone = true;
        }
        const uint8_t* p = s + off;
        const uint8_t c = p[0];
        if (c >= 32) {
            out.unit(c);
            ++off;
            continue;
        }
        const int32_t k = txt_fskip(p);
        if (k <= 0 || uint32_t(k) > size - off)
            break;  // never past the stream, whatever it holds
        // Moving on before the code is handled lets every continue below skip the whole record,
        // while p still points at its start.
        off += uint32_t(k);
        if (single_unit(c)) {
            if (!(delhyph && (c == CC_HYPH || c == CC_HYPHEOL || c == CC_IHYPH)))
                out.unit(c);
            continue;
        }
        // The code opens the vector and each case closes with it again, so a page number becomes
        // {c, 0, c}. Codes with characters also repeat their length before the closing unit.
        std::vector<uint16_t> v{c};
        switch (c) {
        case CC_PGNUM:
        case CC_PGNUM1:
        case CC_PFRREF:
        case CC_PTOREF: v.insert(v.end(), {0, c}); break;
        case CC_DATE:
        case CC_TIME: v.insert(v.end(), {0, 0, 0, c}); break;
        case CC_CHPNUM: {
            const uint8_t nchr = p[2];
            v.insert(v.end(), {p[1], nchr});
            v.insert(v.end(), p + sizeof(CCS_CHPNUM), p + sizeof(CCS_CHPNUM) + nchr);
            v.insert(v.end(), {nchr, c});
            break;
        }
        case CC_MANKERN:
            v.push_back(p[1]);
            put_long(v, be32(p + 2));
            put_long(v, be32(p + 6));
            v.push_back(c);
            break;
        case CC_STYLE:
            put_long(v, be32(p + 2));
            v.push_back(c);
            break;
        case CC_RULER: {
            const uint16_t flags = be16(p + 4), ntabs = be16(p + 32);
            const uint8_t nltchr = p[1];
            const bool hpb = flags & RUL_HPB;
            // The fixed 48 bytes are 24 units, head and tail together; a tab takes two units and a
            // leader character one. Two tabs and three leader characters without the RUL_HPB part
            // give 48 + 8 + 6 = 62. to_kernel checks the same sum, so the layout must change in
            // both places.
            const uint32_t esize = 48 + 4 * uint32_t(ntabs) + 2 * uint32_t(nltchr) + (hpb ? 16 : 0);
            if (esize > 0xFFFF)
                continue;  // no room in the editor's 16-bit size; the ruler cannot be shown
            v.insert(v.end(), {uint16_t(esize), nltchr, flags, be16(p + 6)});
            for (int i = 0; i < 6; ++i)
                put_long(v, be32(p + 8 + 4 * i));
            v.push_back(ntabs);
            put_long(v, be32(p + 34));
            put_long(v, be32(p + 38));
            const uint8_t* q = p + sizeof(CCS_RULER);
            for (uint16_t i = 0; i < ntabs; ++i, q += 4)
                put_long(v, be32(q));
            v.insert(v.end(), q, q + nltchr);
            q += nltchr;
            if (hpb) {
                for (int i = 0; i < 4; ++i)
                    v.push_back(be16(q + 2 * i));
                put_long(v, be32(q + 8));
                put_long(v, be32(q + 12));
            }
            v.insert(v.end(), {uint16_t(esize), c});
            break;
        }
        case CC_INDEX:
        case CC_FNOTE: {
            const uint16_t n = be16(p + 2);
            // The nested text needs a block of its own because its editor size has to stand in the
            // head before it. No offset is passed down, so a caller's offset pointing inside ends
            // up behind the whole code.
            _VtxBlock inner{};
            if (!to_editor(&inner, p + 4, n, nullptr))
                out.ok = false;
            const int32_t isize = inner.VtxSize;
            if (c == CC_INDEX) {
                v.push_back(p[1]);
                put_long(v, isize);
            } else {
                put_long(v, isize);
                // The footnote's digits in the stream are not carried over; to_kernel counts the
                // footnotes anew.
                v.insert(v.end(), {0, 0});
            }
            out.units(v);
            if (isize > 0 && !PushBlock(dest, &inner))
                out.ok = false;
            BlockDelete(&inner);
            // Head and nested text are already in dest, so the vector now takes the tail: size and
            // code, 6 bytes. map_refs depends on that tail and on heads of 8 bytes for an index
            // entry and 10 for a footnote.
            v.clear();
            put_long(v, isize);
            v.push_back(c);
            break;
        }
        case CC_REF: {
            const uint8_t nchr = p[2], rsize = p[3];
            v.insert(v.end(), {p[1], nchr, rsize});
            v.insert(v.end(), p + 4, p + 4 + nchr + rsize);
            v.insert(v.end(), {uint16_t(nchr + rsize), c});
            break;
        }
        case CC_REFMRK: {
            // The marker's name bytes follow its record as characters; they belong to it only
            // when all of them are there.
            uint8_t nchr = p[1];
            bool whole = off + nchr <= size;
            for (uint32_t i = 0; whole && i < nchr; ++i)
                whole = s[off + i] >= 32;
            // If the record announces 5 bytes and 3 are left, the marker gets an empty name and
            // those 3 come out next as ordinary characters.
            if (!whole)
                nchr = 0;
            v.insert(v.end(), {nchr, be16(p + 2)});
            v.insert(v.end(), s + off, s + off + nchr);
            v.insert(v.end(), {nchr, c});
            off += nchr;
            break;
        }
        case CC_XFSPC:
            v.push_back(0);
            put_long(v, be32(p + 2));
            v.push_back(c);
            break;
        case CC_FRAME:
            v.push_back(p[1]);
            put_long(v, be32(p + 2));
            put_long(v, be32(p + 6));
            put_long(v, be32(p + 10));
            // The editor form ends in a zero long here, and to_kernel writes a zero long back.
            put_long(v, 0);
            v.push_back(c);
            break;
        case CC_REMARK: {
            const uint16_t n = be16(p + 2);
            v.insert(v.end(), {0, n});
            v.insert(v.end(), p + 4, p + 4 + n);
            v.insert(v.end(), {n, c});
            break;
        }
        case CC_LOCK: v.insert(v.end(), {p[1], c}); break;
        case CC_RESVD0:
        case CC_RESVD2:
        case CC_RESVD1: {
            // Only a drop cap (sub-code 0 with its two longs) has an editor form.
            const uint16_t n = be16(p + 2);
            if (p[1] != 0 || n != 8)
                continue;
            // The 8 covers the two longs, not the characters, which nchr counts. The tail adds
            // both: one character gives 8 + 2 = 10.
            const uint8_t nchr = p[4];
            v.insert(v.end(), {0, 8, nchr, p[5]});
            put_long(v, be32(p + 6));
            put_long(v, be32(p + 10));
            v.insert(v.end(), p + 14, p + 14 + nchr);
            v.insert(v.end(), {uint16_t(8 + 2 * nchr), c});
            break;
        }
        default: continue;  // temporary texts: the kernel makes them anew
        }
        out.units(v);
    }
    out.flush();
    // An offset at or behind the last element is not met inside the loop and becomes the end of
    // dest.
    if (!offDone)
        *lOffset = uint32_t(dest->VtxSize);
    return out.ok;
}

// The kernel text and the editor window between which GetRefLocal maps references, handed down
// unchanged to nested texts.
struct Back {
    int32_t hTxt;
    HWND hText;
};

bool to_kernel(const Back& ctx, _VtxBlock* dest, const uint16_t* t, int32_t size);

void put16(std::vector<uint8_t>& v, uint16_t w)
{
    const uint16_t s = SplitWord(w);
    const auto* b = reinterpret_cast<const uint8_t*>(&s);
    v.insert(v.end(), b, b + 2);
}
void put32(std::vector<uint8_t>& v, int32_t l)
{
    const int32_t s = SplitLong(l);
    const auto* b = reinterpret_cast<const uint8_t*>(&s);
    v.insert(v.end(), b, b + 4);
}
// Characters inside a code: what is no code-page character becomes "?", never a control code.
void put_chars(std::vector<uint8_t>& v, const uint16_t* u, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        v.push_back(u[i] >= 32 && u[i] < 256 ? uint8_t(u[i]) : uint8_t('?'));
}
// Data bytes inside a code's record, which may be any byte.
void put_bytes(std::vector<uint8_t>& v, const uint16_t* u, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        v.push_back(u[i] < 256 ? uint8_t(u[i]) : uint8_t('?'));
}

// A nested editor text as its kernel stream; false when it does not fit the kernel's 16-bit size.
bool nested_out(const Back& ctx, std::vector<uint8_t>& v, const uint16_t* t, int32_t size)
{
    _VtxBlock inner{};
    // The vector is extended only after both tests pass. A nested stream of 65535 bytes still
    // fits; one byte more makes the whole export return false.
    bool ok = to_kernel(ctx, &inner, t, size) && inner.VtxSize <= 0xFFFF;
    if (ok) {
        put16(v, uint16_t(inner.VtxSize));
        if (inner.VtxSize > 0) {
            const auto* b = static_cast<const uint8_t*>(BlockLock(&inner));
            v.insert(v.end(), b, b + inner.VtxSize);
            BlockUnlock(&inner);
        }
    }
    BlockDelete(&inner);
    return ok;
}

// Appends the kernel stream to dest. A nested text that fails is noted in out.ok and the walk goes
// on, but the result is false; a code with an unmapped reference or a wrong shape is dropped
// without failing. The footnote counter belongs to one call, so a nested text starts again at 1.
bool to_kernel(const Back& ctx, _VtxBlock* dest, const uint16_t* t, int32_t size)
{
    Batch out(dest);
    int footnote = 0;
    // An odd size loses its last byte, since half a unit cannot be read: 7 becomes 6.
    size &= ~1;
    // Element by element, as a cursor steps: a whole code at a time.
    for (int32_t pos = 0; pos < size;) {
        const uint16_t* p = t + pos / 2;
        const int32_t u = *p;
        if (u >= 32) {
            // Only code-page characters exist in the kernel's text; a wider unit must not turn
            // into a control code through its low byte.
            out.byte(u < 256 ? uint8_t(u) : uint8_t('?'));
            pos += 2;
            continue;
        }
        const int32_t k = GetCodeSize(p, 0, size - pos);
        if (k <= 0)
            break;
        pos += k;
        if (single_unit(uint16_t(u))) {
            out.byte(uint8_t(u));
            continue;
        }
        if (k <= 2)
            continue;  // a code cut short, or one without a kernel record
        std::vector<uint8_t> v{uint8_t(u)};
        switch (u) {
        case CC_PGNUM:
        case CC_PGNUM1:
        case CC_PFRREF:
        case CC_PTOREF:
        case CC_DATE:
        case CC_TIME: v.push_back(0); break;
        case CC_CHPNUM: {
            // The record's count is a single byte. Without the limit a count of 300 would be
            // stored as 44 and no longer match the characters behind it.
            const uint16_t n = std::min<uint16_t>(p[2], 255);
            v.insert(v.end(), {uint8_t(p[1]), uint8_t(n), 0});
            put_chars(v, p + 3, n);
            break;
        }
        case CC_MANKERN:
            v.push_back(uint8_t(p[1]));
            put32(v, get_long(p + 2));
            put32(v, get_long(p + 4));
            break;
        case CC_STYLE:
        case CC_FRAME: {
            // The reference follows the code directly in a style and one unit later in a frame. It
            // is mapped here from the window's list, so the block must not have gone through
            // ListToLocal before.
            uint32_t ref = uint32_t(get_long(p + (u == CC_STYLE ? 1 : 2)));
            // A reference that leads to no style or frame is left out: its number would name
            // nothing in the kernel text.
            if (!GetRefLocal(ctx.hTxt, ctx.hText, &ref))
                continue;
            if (u == CC_STYLE) {
                v.push_back(0);
                put32(v, int32_t(ref));
            } else {
                v.push_back(uint8_t(p[1]));
                put32(v, int32_t(ref));
                put32(v, get_long(p + 4));
                put32(v, get_long(p + 6));
                put32(v, 0);
            }
            break;
        }
        case CC_RULER: {
            const uint16_t nltchr = std::min<uint16_t>(p[2], 255), ntabs = p[17];
            const bool hpb = p[3] & RUL_HPB;
            // Counts that disagree with the ruler's size would lead outside it.
            if (k < 48 || 48 + 4 * int32_t(ntabs) + 2 * int32_t(p[2]) + (hpb ? 16 : 0) != k)
                continue;
            v.push_back(uint8_t(nltchr));
            // In the stream a leader character takes one byte, not two: two tabs and three leader
            // characters without the RUL_HPB part give 42 + 8 + 3 = 53.
            put16(v, uint16_t(42 + 4 * ntabs + nltchr + (hpb ? 16 : 0)));
            put16(v, p[3]);
            put16(v, p[4]);
            for (int i = 0; i < 6; ++i)
                put32(v, get_long(p + 5 + 2 * i));
            put16(v, ntabs);
            put32(v, get_long(p + 18));
            put32(v, get_long(p + 20));
            for (uint16_t i = 0; i < ntabs; ++i)
                put32(v, get_long(p + 22 + 2 * i));
            const uint16_t* q = GetRulerLeader(p);
            put_bytes(v, q, nltchr);
            if (const uint16_t* h = GetRulerHpb(p)) {
                for (int i = 0; i < 4; ++i)
                    put16(v, h[i]);
                put32(v, get_long(h + 4));
                put32(v, get_long(h + 6));
            }
            break;
        }
        case CC_INDEX:
        case CC_FNOTE: {
            const bool fn = u == CC_FNOTE;
            // A footnote has its size right behind the code and two zero units after it, so its
            // text starts at unit 5; an index entry's text starts at unit 4.
            const int32_t n = get_long(p + (fn ? 1 : 2));
            v.push_back(0);
            if (!nested_out(ctx, v, p + (fn ? 5 : 4), n)) {
                out.ok = false;
                continue;
            }
            // The number follows the nested text as a length byte and digits: the twelfth footnote
            // ends in 2, '1', '2'.
            if (fn) {
                char digits[16];
                const int len = std::snprintf(digits, sizeof digits, "%d", ++footnote);
                v.push_back(uint8_t(len));
                v.insert(v.end(), digits, digits + len);
            }
            break;
        }
        case CC_REF: {
            const uint16_t nchr = std::min<uint16_t>(p[2], 255), rsize = std::min<uint16_t>(p[3], 255);
            v.insert(v.end(), {uint8_t(p[1]), uint8_t(nchr), uint8_t(rsize)});
            put_bytes(v, p + 4, nchr);
            // The second part is found by the full count p[2], not the limited one: with 300 units
            // in the first part, 255 are written and reading goes on at unit 304.
            put_chars(v, p + 4 + p[2], rsize);
            break;
        }
        case CC_REFMRK: {
            const uint16_t n = std::min<uint16_t>(p[1], 255);
            v.push_back(uint8_t(n));
            put16(v, p[2]);
            put_chars(v, p + 3, n);
            break;
        }
        case CC_XFSPC:
            v.push_back(0);
            put32(v, get_long(p + 2));
            break;
        case CC_REMARK:
            v.push_back(0);
            put16(v, p[2]);
            put_bytes(v, p + 3, p[2]);
            break;
        case CC_LOCK: v.push_back(uint8_t(p[1])); break;
        case CC_RESVD0:
        case CC_RESVD2:
        case CC_RESVD1: {
            // The same test as in to_editor, so just the form that it produces finds its way back.
            if (p[1] != 0 || p[2] != 8)
                continue;
            const uint16_t n = std::min<uint16_t>(p[3], 255);
            v.push_back(0);
            put16(v, 8);
            v.insert(v.end(), {uint8_t(n), uint8_t(p[4])});
            put32(v, get_long(p + 5));
            put32(v, get_long(p + 7));
            put_chars(v, p + 9, n);
            break;
        }
        default: continue;
        }
        out.bytes(v);
    }
    out.flush();
    return out.ok;
}

// Maps the reference of every style and frame code in place, nested texts included.
template <class F>
void map_refs(uint16_t* t, int32_t size, F map)
{
    _LockBuffer lb;
    LockCreate(&lb);
    LockSetPtr(&lb, t, size);
    for (int32_t u = LockGetNext(&lb); u >= 0; u = LockGetNext(&lb)) {
        uint16_t* p = LockGetPointer(&lb);
        if (LockGetSize(&lb) <= 2)
            continue;
        if (u == CC_STYLE || u == CC_FRAME) {
            uint16_t* r = p + (u == CC_STYLE ? 1 : 2);
            uint32_t ref = uint32_t(get_long(r));
            // A reference that cannot be mapped keeps its old number. The low half is stored
            // first: 0x00012345 becomes 0x2345, 0x0001.
            if (map(&ref)) {
                r[0] = uint16_t(ref);
                r[1] = uint16_t(ref >> 16);
            }
        } else if (u == CC_INDEX || u == CC_FNOTE) {
            // The nested text lies between the code's head and its tail, whatever its size says.
            const int32_t head = u == CC_INDEX ? 8 : 10;
            // A footnote code of 30 bytes leaves at most 30 - 10 - 6 = 14 bytes for the nested
            // text.
            map_refs(p + head / 2, std::min(get_long(p + (u == CC_INDEX ? 2 : 1)), LockGetSize(&lb) - head - 6), map);
        }
    }
    LockDelete(&lb);
}

template <class F>
int map_block(_VtxBlock* b, F map)
{
    auto* t = static_cast<uint16_t*>(BlockLock(b));
    if (t) {
        map_refs(t, b->VtxSize, map);
        BlockUnlock(b);
    }
    // The result is 1 even if the lock failed or some references kept their old numbers.
    return 1;
}

}  // namespace

// Appends to lpDest, so the caller clears it first. The references still carry the kernel's link
// numbers afterwards and need LocalToList. hImport is merely tested for zero, and a negative size
// counts as empty.
int Vtx11To20Convert(_VtxBlock* lpDest, const void* lpSrc, int32_t lSize, int32_t hImport, HWND hText,
                     uint32_t* lOffset)
{
    (void)hText;
    if (!hImport)
        return 0;
    BusyCursor busy;
    return to_editor(lpDest, static_cast<const uint8_t*>(lpSrc), lSize > 0 ? uint32_t(lSize) : 0, lOffset) ? 1 : 0;
}

// Clears lpDest first, unlike the opposite conversion. An empty source returns 0, and after a
// failure lpDest may hold part of the stream.
int Vtx20To11Convert(int32_t hTxt, _VtxBlock* lpDest, _VtxBlock* lpSrc, HWND hText)
{
    BlockDelete(lpDest);
    const auto* t = static_cast<const uint16_t*>(BlockLock(lpSrc));
    if (!t || lpSrc->VtxSize <= 0) {
        if (t)
            BlockUnlock(lpSrc);
        return 0;
    }
    BusyCursor busy;
    const bool ok = to_kernel(Back{hTxt, hText}, lpDest, t, lpSrc->VtxSize);
    BlockUnlock(lpSrc);
    return ok ? 1 : 0;
}

// Meant for one pass over a freshly converted block: a second pass would take list indexes for
// link numbers.
int LocalToList(_VtxBlock* b, HWND hText, int32_t hTxt)
{
    return map_block(b, [&](uint32_t* ref) { return AddRefLocal(hText, hTxt, ref) != 0; });
}

int ListToLocal(_VtxBlock* b, int32_t hTxt, HWND hText)
{
    return map_block(b, [&](uint32_t* ref) { return GetRefLocal(hTxt, hText, ref) != 0; });
}

// Goes from link number to object handle to list index. Index 0 is valid, so just a negative
// answer counts as refusal; *idx changes on success alone.
int AddRefLocal(HWND hText, int32_t hTxt, uint32_t* idx)
{
    int32_t h = 0;
    if (dsm_lstsub(hTxt, *idx, &h) < 0 || !h)
        return 0;
    const LRESULT r = SendMessageA(hText, TWM_ADDSTYLEREF, 0, h);
    if (r < 0)
        return 0;
    *idx = uint32_t(r);
    return 1;
}

// The way back: the window gives the object handle for a list index, and dsm_alink gives its
// number in hTxt. *idx is untouched on failure.
int GetRefLocal(int32_t hTxt, HWND hText, uint32_t* idx)
{
    const LRESULT h = SendMessageA(hText, TWM_GETSTYLEREF, 0, LPARAM(*idx));
    if (h <= 0)
        return 0;
    uint32_t n = 0;
    if (dsm_alink(int32_t(h), hTxt, &n) < 0)
        return 0;
    *idx = n;
    return 1;
}

int BlockImport(_VtxBlock* b, HWND hText, int32_t hTxt, uint32_t* lOffset)
{
    // Only a whole, sound text is converted: its stream is read by the trusting kernel walk.
    if (txt_tcheck(hTxt) < 0)
        return 0;
    uint32_t size = 0, off = 0;
    if (txt_info(hTxt, &size, &off) < 0)
        return 0;
    void* p = nullptr;
    uint32_t bsize = 0;
    if (emm_read(hTxt, &p, &bsize) < 0)
        return 0;
    BlockDelete(b);
    // The stream is read straight from the object's memory, so the conversion runs between
    // emm_read and emm_eread. LocalToList later changes numbers but no sizes, which keeps lOffset
    // valid.
    const int r = Vtx11To20Convert(b, static_cast<const uint8_t*>(p) + off, int32_t(size), hTxt, hText, lOffset);
    emm_eread(hTxt);
    if (r)
        LocalToList(b, hText, hTxt);
    return r;
}

// Replaces the stream of *hTxt with the block's text, or creates a text object when *hTxt is zero;
// the caller then receives the new handle.
int BlockExport(_VtxBlock* b, HWND hText, int32_t* hTxt)
{
    bool made = false;
    if (!*hTxt) {
        if (dsm_ocreate(RK_TXT, 0, hTxt) < 0)
            return 0;
        made = true;
    }
    _VtxBlock tmp{};
    // An empty block bypasses the conversion, which would return 0 for it; the old stream is then
    // simply deleted. txt_info comes afterwards because the conversion itself links styles and
    // frames to *hTxt.
    int ok = b->VtxSize > 0 ? Vtx20To11Convert(*hTxt, &tmp, b, hText) : 1;
    // The new stream goes in behind the one the text held, which then leaves through the kernel:
    // its links are released, and the entries only it used leave the table with the codes behind
    // them renumbered. Written over in place, the old codes' links would stay counted.
    uint32_t old = 0, off = 0;
    void* p = nullptr;
    if (ok && txt_info(*hTxt, &old, &off) >= 0 && emm_resz(*hTxt, off + old + uint32_t(tmp.VtxSize), &p) >= 0) {
        if (tmp.VtxSize > 0) {
            // With off at 40, 100 old bytes and 30 new ones, the object grows to 170 and the new
            // stream starts at 140; deleting the first 100 leaves the new 30.
            std::memcpy(static_cast<uint8_t*>(p) + off + old, BlockLock(&tmp), size_t(tmp.VtxSize));
            BlockUnlock(&tmp);
        }
        emm_ewrite(*hTxt);
        if (old > 0 && txt_del(*hTxt, 0, int32_t(old), 0) < 0)
            ok = 0;
    } else {
        ok = 0;
    }
    BlockDelete(&tmp);
    // Only an object created in this call is deleted again; a handle the caller brought along
    // stays as it is.
    if (!ok && made) {
        dsm_odelete(*hTxt);
        *hTxt = 0;
    }
    return ok;
}
