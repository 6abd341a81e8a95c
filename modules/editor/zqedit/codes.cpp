// Control codes of the editor form: their sizes read both ways, the check of a text from outside,
// the constructors of single codes and the accessors of ruler and reference codes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zqcodes.h"
#include "zqedit.h"

namespace zq {

// Works out a code's size in bytes from the length fields at one end. Forwards p points at the
// code's first unit, backwards just behind its last. A needed unit outside avail gives -1, but the
// result itself is not compared with avail; GetCodeSize and check do that.
int64_t code_size(const uint16_t* p, int fromEnd, int32_t avail)
{
    const int32_t units = avail / 2;
    if (units < 1)
        return -1;
    auto word = [&](int i) -> int64_t {  // unit i after (forwards) or before (backwards) the code unit
        if (fromEnd)
            return i < units ? p[-1 - i] : -1;
        return i < units ? p[i] : -1;
    };
    auto longat = [&](int i) -> int64_t {  // a long whose low unit is unit i (forwards) / high unit i (backwards)
        const int64_t a = word(i), b = word(i + 1);
        if (a < 0 || b < 0)
            return -1;
        // Longs are stored low unit first, so coming from the end the high unit is met first.
        return fromEnd ? (a << 16 | b) : (b << 16 | a);
    };
    const uint16_t c = fromEnd ? p[-1] : p[0];
    // From 32 upwards a unit is a plain character.
    if (c >= 32)
        return 2;
    switch (c) {
    case 1:
    case 2:
    case 14:
    case 15:
    case 28: return 6;
    case 7: return 14;
    case 8: return 8;
    case 21:
    case 22:
    case 24: return 10;
    case 25: return 22;
    case 6:
    case 26: {
        // The text length stands in unit 2 and again just before the closing code. Five characters
        // make 2 * 5 + 10 = 20 bytes: three units of head, five of text, two of tail.
        const int64_t n = word(fromEnd ? 1 : 2);
        return n < 0 ? -1 : 2 * n + 10;
    }
    case 19: {
        const int64_t n = word(1);
        return n < 0 ? -1 : 2 * n + 10;
    }
    // A ruler stores its whole size in bytes next to the code unit at either end, so nothing is
    // added.
    case 12: return word(1);
    case 17: {
        // Forwards the number comes before the size, so the long starts at unit 2. The 14 bytes
        // are 8 of head and 6 of tail.
        const int64_t d = fromEnd ? longat(1) : longat(2);
        return d < 0 ? -1 : d + 14;
    }
    case 20: {
        // Here the size follows the code directly at both ends; 10 bytes of head and 6 of tail
        // make 16.
        const int64_t d = fromEnd ? longat(1) : longat(1);
        return d < 0 ? -1 : d + 16;
    }
    case 18: {
        // The tail holds just the sum of both lengths, the head holds them singly. A name of 3 and
        // a text of 4 give 2 * 7 + 12 = 26 either way.
        if (fromEnd) {
            const int64_t n = word(1);
            return n < 0 ? -1 : 2 * n + 12;
        }
        const int64_t a = word(2), b = word(3);
        return a < 0 || b < 0 ? -1 : 2 * (a + b) + 12;
    }
    case 0:
    case 16:
    case 30: {
        // The tail counts bytes, the head has bytes in unit 2 and characters in unit 3. With 8 and
        // 3 both ways give 8 + 6 + 14 = 28.
        if (fromEnd) {
            const int64_t n = word(1);
            return n < 0 ? -1 : n + 14;
        }
        const int64_t a = word(2), b = word(3);
        return a < 0 || b < 0 ? -1 : a + 2 * b + 14;
    }
    default: return 2;
    }
}

// Joined as unsigned values, so a high unit with its top bit set is not shifted into a sign bit.
int32_t get_long(const uint16_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 16); }

void put_long(std::vector<uint16_t>& v, int32_t l)
{
    v.push_back(uint16_t(uint32_t(l)));
    v.push_back(uint16_t(uint32_t(l) >> 16));
}

namespace {

// Each nested text costs one more call of check, so this bounds how deep the recursion can go.
constexpr int kMaxDepth = 32;

// Walks the text code by code and fails at the first whose fields disagree. Texts inside index
// entries and footnotes are walked the same way, one level deeper.
bool check(const uint16_t* t, int32_t size, int depth)
{
    if (size < 0 || size % 2 || depth > kMaxDepth)
        return false;
    for (int32_t pos = 0; pos < size;) {
        const uint16_t* p = t + pos / 2;
        const int32_t left = size - pos;
        if (p[0] >= 32 || code_size(p, 0, left) == 2) {
            pos += 2;
            continue;
        }
        const int64_t k = code_size(p, 0, left);
        // The -1 for a length field out of reach fails here too. After this test the whole code is
        // known to lie within the text and its units can be read.
        if (k < 4 || k % 2 || k > left)
            return false;
        const int32_t n = int32_t(k);
        const uint16_t* e = p + n / 2;  // behind the code
        // The same code must close the piece, and its size read backwards must match, so that the
        // text can be walked from either end.
        if (e[-1] != p[0] || code_size(e, 1, n) != k)
            return false;
        switch (p[0]) {
        case 12: {
            if (n < 48)
                return false;
            // 48 bytes are fixed; each tab adds 4, each leader unit 2 and the block marked by
            // 0x1000 adds 16. Two tabs and one leader unit without that block make 48 + 8 + 2 =
            // 58.
            const int64_t want = 48 + 4 * int64_t(p[17]) + 2 * int64_t(p[2]) + ((p[3] & 0x1000) ? 16 : 0);
            if (want != n)
                return false;
            break;
        }
        case 17:
        case 20: {
            const int32_t head = p[0] == 17 ? 8 : 10;
            if (!check(p + head / 2, n - head - 6, depth + 1))
                return false;
            break;
        }
        case 18:
            if (int64_t(p[2]) + p[3] != e[-2])
                return false;
            break;
        case 6:
            if (p[2] != e[-2])
                return false;
            break;
        case 26:
            if (p[2] != e[-2])
                return false;
            break;
        case 19:
            if (p[1] != e[-2])
                return false;
            break;
        case 0:
        case 16:
        case 30:
            // An odd byte count in unit 2 would put the text in the middle of a unit.
            if (p[2] % 2 || int64_t(p[2]) + 2 * int64_t(p[3]) != e[-2])
                return false;
            break;
        default: break;
        }
        pos += n;
    }
    return true;
}

_VtxBlock* make(const std::vector<uint16_t>& units)
{
    _VtxBlock* b = VtxBlockCreate();
    if (!b)
        return nullptr;
    // The descriptor is freed on failure, so the constructors return a complete block or null.
    if (!CopyPtrToBlock(b, units.data(), int32_t(units.size() * 2))) {
        std::free(b);
        return nullptr;
    }
    return b;
}

// A null source yields n zeros, so the length field written by the caller still matches what
// follows it.
void put_units(std::vector<uint16_t>& v, const uint16_t* s, size_t n)
{
    if (s)
        v.insert(v.end(), s, s + n);
    else
        v.insert(v.end(), n, 0);
}

// A nested text framed by its size on both sides.
_VtxBlock* nested(uint16_t code, uint16_t value, _VtxBlock* text, bool footnote)
{
    // An odd last byte is left out, because the text is stored in whole units.
    const int32_t size = text ? text->VtxSize & ~1 : 0;
    std::vector<uint16_t> v{code};
    // The size comes before the number in a footnote and after it in an index entry; code_size and
    // the readers of unit 4 or unit 1 depend on this order.
    if (footnote) {
        put_long(v, size);
        v.push_back(0);
        v.push_back(value);
    } else {
        v.push_back(value);
        put_long(v, size);
    }
    if (size > 0) {
        const auto* s = static_cast<const uint16_t*>(BlockLock(text));
        if (!s)
            return nullptr;
        put_units(v, s, size_t(size / 2));
        BlockUnlock(text);
    }
    put_long(v, size);
    v.push_back(code);
    return make(v);
}

}  // namespace
}  // namespace zq

using namespace zq;

int32_t GetCodeSize(const uint16_t* p, int fromEnd, int32_t avail)
{
    const int64_t k = code_size(p, fromEnd, avail);
    // A size that makes no sense counts as one unit, so a caller stepping through damaged text
    // still moves on. With less than one unit left the answer is what is left.
    if (k < 2 || k % 2 || k > avail)
        return avail >= 2 ? 2 : avail;
    return int32_t(k);
}

int TestEol(const uint16_t* p) { return *p == 10 || *p == 13 || *p == 23 || *p == 29; }

int VtxCheckText(const void* p, int32_t size)
{
    // An empty text is sound even with a null pointer.
    if (size == 0)
        return 1;
    return p && check(static_cast<const uint16_t*>(p), size, 0) ? 1 : 0;
}

_VtxBlock* CreatePgnum(uint16_t pageno) { return make({1, pageno, 1}); }
_VtxBlock* CreatePgnum1(uint16_t pageno) { return make({2, pageno, 2}); }
_VtxBlock* CreatePfrref(uint16_t page) { return make({14, page, 14}); }
_VtxBlock* CreatePtoref(uint16_t page) { return make({15, page, 15}); }
_VtxBlock* CreateStyle(int32_t index)
{
    std::vector<uint16_t> v{8};
    put_long(v, index);
    v.push_back(8);
    return make(v);
}
_VtxBlock* CreateDate(uint16_t day, uint16_t month, uint16_t year) { return make({21, day, month, year, 21}); }
_VtxBlock* CreateTime(uint16_t second, uint16_t minute, uint16_t hour)
{
    return make({22, second, minute, hour, 22});
}

_VtxBlock* CreateChpnum(uint16_t depth, uint16_t nchr, const uint16_t* text)
{
    std::vector<uint16_t> v{6, depth, nchr};
    put_units(v, text, nchr);
    v.push_back(nchr);
    v.push_back(6);
    return make(v);
}

_VtxBlock* CreateMankern(int32_t hkern, int32_t vkern, uint16_t flag)
{
    std::vector<uint16_t> v{7, flag};
    put_long(v, hkern);
    put_long(v, vkern);
    v.push_back(7);
    return make(v);
}

_VtxBlock* CreateRuler(uint16_t flags, uint16_t just, int32_t loff, int32_t lmg, int32_t rmg, int32_t limg,
                       int32_t rimg, int32_t ploff, int32_t max, int32_t min, _DoubleList* tabs, const void* hpb,
                       int hpbused, uint16_t nltchr, const uint16_t* leader)
{
    // The count comes from dlSize but the positions from walking the nodes, so the two must agree
    // for the stored size to be true.
    const uint32_t ntabs = tabs ? tabs->dlSize : 0;
    const bool withHpb = hpbused && hpb;
    const uint32_t size = 48 + 4 * ntabs + 2 * uint32_t(nltchr) + (withHpb ? 16 : 0);
    // The size has to fit the single 16-bit unit at either end.
    if (size > 0xFFFF)
        return nullptr;
    // The bit follows what is really stored, whatever the caller passed, because readers use it to
    // decide whether the 16 bytes are there.
    flags = uint16_t(withHpb ? flags | 0x1000 : flags & ~0x1000);
    std::vector<uint16_t> v{12, uint16_t(size), nltchr, flags, just};
    for (int32_t l : {loff, lmg, rmg, limg, rimg, ploff})
        put_long(v, l);
    v.push_back(uint16_t(ntabs));
    // min is stored before max, the reverse of the parameter order.
    put_long(v, min);
    put_long(v, max);
    if (tabs)
        for (_DoubleListNode* n = tabs->dlFirst; n; n = n->Next)
            put_long(v, reinterpret_cast<_TabEntry*>(n)->pos);
    put_units(v, leader, nltchr);
    if (withHpb)
        put_units(v, static_cast<const uint16_t*>(hpb), 8);
    v.push_back(uint16_t(size));
    v.push_back(12);
    return make(v);
}

_VtxBlock* CreateIndex(uint16_t num, _VtxBlock* text) { return nested(17, num, text, false); }
_VtxBlock* CreateFnote(uint16_t no, _VtxBlock* text) { return nested(20, no, text, true); }

_VtxBlock* CreateRef(const uint16_t* name, uint16_t nchr, const uint16_t* text, uint16_t rsize, uint16_t flag)
{
    // The tail stores the sum of the lengths in one unit; a larger sum would wrap and no longer
    // match the head.
    if (uint32_t(nchr) + rsize > 0xFFFF)
        return nullptr;
    std::vector<uint16_t> v{18, flag, nchr, rsize};
    put_units(v, name, nchr);
    put_units(v, text, rsize);
    v.push_back(uint16_t(nchr + rsize));
    v.push_back(18);
    return make(v);
}

_VtxBlock* CreateRefmrk(const uint16_t* name, uint16_t nchr)
{
    std::vector<uint16_t> v{19, nchr, 0};
    put_units(v, name, nchr);
    v.push_back(nchr);
    v.push_back(19);
    return make(v);
}

_VtxBlock* CreateRemark(const uint16_t* text, uint16_t nchr)
{
    std::vector<uint16_t> v{26, 0, nchr};
    put_units(v, text, nchr);
    v.push_back(nchr);
    v.push_back(26);
    return make(v);
}

_VtxBlock* CreateDropCapBlock(uint32_t flags, int32_t horzdist, const uint16_t* text)
{
    size_t n = 0;
    while (text && text[n])
        ++n;
    // The tail holds 8 + 2n in 16 bits, so the longest text is 32763 units: 8 + 65526 = 65534.
    if (8 + 2 * n > 0xFFFF)
        return nullptr;
    // The 8 is the byte size of the two longs that follow the zero unit and precede the text.
    std::vector<uint16_t> v{30, 0, 8, uint16_t(n), 0};
    put_long(v, int32_t(flags));
    put_long(v, horzdist);
    put_units(v, text, n);
    v.push_back(uint16_t(8 + 2 * n));
    v.push_back(30);
    return make(v);
}

// Fills the list with newly allocated entries, one for each tab. On a lack of memory it returns 0,
// and the tabs read so far remain in the list.
int GetRulerTabs(const uint16_t* code, _DoubleList* list)
{
    ListClear(list);
    for (uint16_t i = 0; i < code[17]; ++i) {
        auto* e = static_cast<_TabEntry*>(std::calloc(1, sizeof(_TabEntry)));
        if (!e)
            return 0;
        e->pos = get_long(code + 22 + 2 * i);
        ListAppend(list, e);
    }
    return 1;
}

// The tabs start at unit 22 and take two units each, so with 2 tabs the leader begins at unit 26.
const uint16_t* GetRulerLeader(const uint16_t* code) { return code + 22 + 2 * code[17]; }

const uint16_t* GetRulerHpb(const uint16_t* code)
{
    // The block lies behind the leader: with 2 tabs and one leader unit it begins at unit 27.
    // Without the bit there is none, and the result is null.
    return (code[3] & 0x1000) ? GetRulerLeader(code) + code[2] : nullptr;
}

// The text follows the name, which starts at unit 4; after a name of 3 units it begins at unit 7.
// The result points into the code and has no closing zero of its own, so the length must be taken
// from unit 3.
const uint16_t* GetRefText(const uint16_t* code) { return code + 4 + code[2]; }

const uint16_t* GetRefmrkName(const uint16_t* code) { return code + 3; }
