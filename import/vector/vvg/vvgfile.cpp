// The own vector file read into packed objects and written from them.

#include "vvgfile.h"

#include <algorithm>
#include <cstring>

#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/vector.h"

namespace {

// The 26 bytes are type 2, length 4, box 8, two colours of 4 and line definition 4. A group's 14
// stop after the box.
constexpr uint32_t kFileVoh = 26;  // path header in the file
constexpr uint32_t kFileGroup = 14;
// These are compared with the low byte of an entry's type; the high byte is carried through
// unread.
constexpr uint8_t kGroup = 32, kDrop6 = 33, kDropLen = 34, kEnd = 48, kOldPath = 64;
constexpr int kDepth = 64;  // groups nest no deeper than the editor can make them
constexpr char kMagic[] = "VVG";

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

template <class T>
void put(std::vector<uint8_t>& out, const T& v)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof v);
}
void put_be16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// From the top bit down the fields take 2, 2, 2, 3, 7 and 16 bits: 0x5083000A gives lstart 1, lend
// 1, ljoin 0, ftype 1, lstyle 3 and width 10.
LDEF ldef_in(uint32_t v)
{
    LDEF l{};
    l.lstart = v >> 30;
    l.lend = v >> 28 & 3;
    l.ljoin = v >> 26 & 3;
    l.ftype = v >> 23 & 7;
    l.lstyle = v >> 16 & 0x7F;
    l.width = v & 0xFFFF;
    return l;
}
// Inverse of ldef_in. Nothing is masked here, so each field must already fit its bits or it would
// spill into its neighbour.
uint32_t ldef_out(const LDEF& l)
{
    return uint32_t(l.lstart) << 30 | uint32_t(l.lend) << 28 | uint32_t(l.ljoin) << 26 | uint32_t(l.ftype) << 23 |
           uint32_t(l.lstyle) << 16 | l.width;
}

int32_t old_colour(const uint8_t* p, const PatternColour& pattern, RDEF* out)
{
    const uint32_t v = be32(p);
    const uint32_t index = v & 0xFFF, pflag = v >> 12 & 1, color = v >> 16 & 0x3F;
    *out = RDEF{};
    out->view = 4;
    if (pflag) {
        // With pflag set, index is a percentage that lightens the grey as it falls: 100 gives 0
        // and 30 gives 70 * 255 / 100 = 178. A zero color field gives white whatever the index.
        const uint8_t g = color ? uint8_t((100u - index) * 255u / 100u) : 255;
        out->red = out->green = out->blue = g;
        return 0;
    }
    if (index == 0) {
        out->spec = 2;
        return 0;
    }
    // Without a callback the entry counts as converted and keeps the cleared RDEF with view 4.
    return pattern ? pattern(index, color != 0, out) : 0;
}

// Converts the file's objects in one forward pass. Nested groups append to the same out, and at
// and end are offsets into the whole file f, not into the record.
struct Reader {
    const uint8_t* f;
    int16_t version;
    const PatternColour& pattern;
    std::vector<uint8_t>& out;
    // Set only by an end entry of the outermost list. vvg_read looks at it to decide whether it
    // must append the end record itself; an end inside a group does not count.
    bool ended = false;

    // The objects in [at, end) converted and appended; a type-48 entry ends the list with 255.
    int32_t walk(uint32_t at, uint32_t end, int depth)
    {
        // The nesting comes from the file, so this bounds the recursion and with it the stack.
        if (depth > kDepth)
            return VVG_EFORMAT;
        while (at < end) {
            if (end - at < 2)
                return VVG_EFORMAT;
            uint16_t type = be16(f + at);
            const uint8_t kind = uint8_t(type);
            // Whatever follows the end entry in this list is ignored. For a group the caller steps
            // on by the group's own length, not by where this walk stopped.
            if (kind == kEnd) {
                put<int16_t>(out, VO_END);
                ended = ended || depth == 0;
                return 0;
            }
            // This kind has a fixed size of six bytes, so no length is read from it.
            if (kind == kDrop6) {
                if (end - at < 6)
                    return VVG_EFORMAT;
                at += 6;
                continue;
            }
            // kDropLen keeps its length at offset 4 instead of 2, hence a head of 8 bytes.
            const uint32_t head = kind == kGroup ? kFileGroup : kind == kDropLen ? 8 : kFileVoh;
            if (end - at < head)
                return VVG_EFORMAT;
            const uint32_t len = be32(f + at + (kind == kDropLen ? 4 : 2));
            // Lengths include the head. The lower bound makes every turn advance and keeps len -
            // kFileVoh from wrapping; the upper one keeps the entry inside its list.
            if (len < head || len > end - at)
                return VVG_EFORMAT;
            if (kind == kDropLen) {
                at += len;
                continue;
            }
            const uint8_t* box = f + at + 6;
            if (kind == kGroup) {
                GVOH g{};
                g.type = int16_t(type);
                g.xpos = int16_t(be16(box)), g.ypos = int16_t(be16(box + 2));
                g.width = be16(box + 4), g.height = be16(box + 6);
                g.visoff = sizeof g;
                // An offset and not a pointer, because the nested walk grows out and may move its
                // memory.
                const size_t pos = out.size();
                put(out, g);
                if (const int32_t r = walk(at + kFileGroup, at + len, depth + 1); r < 0)
                    return r;
                // The group's size is known only after its members are converted, since their
                // sizes differ from those in the file.
                dword_set(out.data() + pos + offsetof(GVOH, nxtoff), uint32_t(out.size() - pos));
                at += len;
                continue;
            }
            // The body after the header is 16-bit words, so an odd byte count means damage.
            if ((len - kFileVoh) % 2)
                return VVG_EFORMAT;
            if (kind == kOldPath)
                type = 4;
            VOH v{};
            v.type = int16_t(type);
            // The header in memory is two bytes longer than in the file while the words keep their
            // size: a file length of 34 holds 4 words and becomes 36.
            v.nxtoff = len + 2;
            v.xpos = int16_t(be16(box)), v.ypos = int16_t(be16(box + 2));
            v.width = be16(box + 4), v.height = be16(box + 6);
            std::memcpy(&v.ardef, f + at + 14, 4);
            std::memcpy(&v.lrdef, f + at + 18, 4);
            v.ldef = ldef_in(be32(f + at + 22));
            // Version 1100 already stores the colours in memory layout, so the bytes copied above
            // stand. For other versions both are decoded again from the file and replaced.
            if (version != VVG_VERSION) {
                int32_t r = old_colour(f + at + 14, pattern, &v.ardef);
                if (r >= 0)
                    r = old_colour(f + at + 18, pattern, &v.lrdef);
                if (r < 0)
                    return r;
            }
            put(out, v);
            const uint32_t n = (len - kFileVoh) / 2;
            const size_t pos = out.size();
            out.resize(pos + 2 * n);
            load_sword(f + at + kFileVoh, reinterpret_cast<int16_t*>(out.data() + pos), n);
            at += len;
        }
        return 0;
    }
};

// Packed objects in [off, end) that every walk of the kernel takes: sizes, nested lists and depth.
bool walks(const uint8_t* p, uint32_t off, uint32_t end, int depth, bool top)
{
    // The Writer recurses over the same lists without a limit of its own, so this check also
    // bounds its depth.
    if (depth > kDepth)
        return false;
    while (off < end) {
        VOBJ o;
        if (read_object(p, off, end, 0, &o) < 0)
            return false;
        if (o.kind == VO_END)
            return true;
        if (o.vis && !walks(p, off + o.vis, off + o.size, depth + 1, false))
            return false;
        // The invisible list comes before the visible one and ends where that begins, or at the
        // object's end when there is no visible list.
        if (o.inv && !walks(p, off + o.inv, off + (o.vis ? o.vis : o.size), depth + 1, false))
            return false;
        off += o.size;
    }
    // Reaching the end without an end record is accepted for a nested list, which its group's size
    // bounds, but not for the outermost one.
    return !top;
}

// Ignores the results of read_object, so vvg_write must run walks over the objects first.
struct Writer {
    const uint8_t* p;
    std::vector<uint8_t>& out;

    // Also called for groups, and so relies on the box lying at the same place in GVOH as in VOH.
    void box(uint32_t off)
    {
        VOH v;
        std::memcpy(&v, p + off, sizeof v);
        put_be16(out, uint16_t(v.xpos)), put_be16(out, uint16_t(v.ypos));
        put_be16(out, v.width), put_be16(out, v.height);
    }

    // The checked objects of [off, end) in file layout; a group's invisible list has no place in
    // the file and a linked sub-object no data of its own, so both stay behind.
    void walk(uint32_t off, uint32_t end)
    {
        while (off < end) {
            VOBJ o;
            read_object(p, off, end, 0, &o);
            if (o.kind == VO_END) {
                put_be16(out, kEnd);
                return;
            }
            if (o.kind == VO_SUBOBJECT) {
                off += o.size;
                continue;
            }
            const uint16_t type = uint16_t(o.type);
            const size_t pos = out.size();
            // Every kind above VO_SUBOBJECT is written as a group of kind 32, with only the high
            // byte of its type kept.
            if (o.kind > VO_SUBOBJECT) {
                put_be16(out, uint16_t((type & 0xFF00) | kGroup));
                // Holds the place of the length, filled in below once the members are written. A
                // group without members gets 14, one with just an end entry 16.
                put_be32(out, 0);
                box(off);
                if (o.vis)
                    walk(off + o.vis, off + o.size);
                int32_t len = int32_t(out.size() - pos);
                save_slong(&len, 1);
                std::memcpy(&out[pos + 2], &len, 4);
            } else {
                VOH v;
                std::memcpy(&v, p + off, sizeof v);
                const uint32_t n = (o.size - sizeof(VOH)) / 2;  // an odd last byte is no word
                put_be16(out, type);
                put_be32(out, kFileVoh + 2 * n);
                box(off);
                out.insert(out.end(), p + off + 16, p + off + 24);  // the colours as they are
                put_be32(out, ldef_out(v.ldef));
                // save_sword swaps in place, so it works on a copy and the caller's objects stay
                // as they are.
                std::vector<int16_t> words(n);
                std::memcpy(words.data(), p + off + sizeof(VOH), 2 * n);
                save_sword(words.data(), n);
                const auto* b = reinterpret_cast<const uint8_t*>(words.data());
                out.insert(out.end(), b, b + 2 * n);
            }
            off += o.size;
        }
    }
};

}  // namespace

void load_sword(const uint8_t* src, int16_t* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = int16_t(be16(src + 2 * i));
}

void load_slong(const uint8_t* src, int32_t* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = int32_t(be32(src + 4 * i));
}

void save_sword(int16_t* buf, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        // The bytes are made by shifts, so the result is big-endian whatever the byte order of the
        // machine.
        const uint16_t v = uint16_t(buf[i]);
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        std::memcpy(&buf[i], b, 2);
    }
}

void save_slong(int32_t* buf, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, &buf[i], 4);
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        std::memcpy(&buf[i], b, 4);
    }
}

void dword_add(void* p, uint32_t v) { dword_set(p, dword_val(p) + v); }
void dword_sub(void* p, uint32_t v) { dword_set(p, dword_val(p) - v); }

// Checks the 12-byte head (product 7, magic 3, version 2), skips records up to the first drawing
// record, converts or copies its objects and then checks the result as a whole. On failure the
// objects are emptied, but version and size may already be set.
int32_t vvg_read(const uint8_t* f, size_t size, const char* product, const PatternColour& pattern, VvgDrawing& out,
                 int16_t* alert)
{
    *alert = 0;
    out = VvgDrawing{};
    if (size < 12 || std::memcmp(f + 7, kMagic, 3) != 0 || std::strncmp(reinterpret_cast<const char*>(f), product, 7) != 0) {
        *alert = 17;
        return VVG_EFORMAT;
    }
    out.version = int16_t(be16(f + 10));
    if (out.version > VVG_RAW) {
        *alert = 70;
        return VVG_EFORMAT;
    }
    size_t at = 12;
    for (;;) {
        // at never passes size, so the subtraction cannot wrap.
        if (size - at < 6)
            return FIM_EEOF;
        const uint16_t type = be16(f + at);
        const uint32_t len = be32(f + at + 2);
        at += 6;
        if (type == VVG_DRAWING) {
            if (len < 4 || len > size - at) {
                *alert = 17;
                return VVG_EFORMAT;
            }
            break;
        }
        // A record's length leaves out its own six bytes, unlike an object's. One that runs past
        // the file counts as a missing drawing, and no alert is set.
        if (len > size - at)
            return FIM_EEOF;
        at += len;
    }
    // at already stands behind the record's head, whose last four bytes are the length.
    const uint32_t len = be32(f + at - 4);
    out.width = be16(f + at);
    out.height = be16(f + at + 2);
    const uint32_t start = uint32_t(at + 4), end = uint32_t(at + len);
    int32_t r = 0;
    if (out.version == VVG_RAW) {
        out.objects.assign(f + start, f + end);
    } else {
        Reader rd{f, out.version, pattern, out.objects};
        r = rd.walk(start, end, 0);
        if (r == 0 && !rd.ended)
            put<int16_t>(out.objects, VO_END);  // a list the file did not end ends with its record
    }
    // What the walk made, and what a version-1200 file holds as it is, must walk in the kernel.
    if (r == 0 && !walks(out.objects.data(), 0, uint32_t(out.objects.size()), 0, true))
        r = VVG_EFORMAT;
    if (r == VVG_EFORMAT)
        *alert = 17;
    if (r < 0)
        out.objects.clear();
    return r;
}

void vvg_fit(uint32_t* w, uint32_t* h)
{
    // The larger side becomes 32767 and the other is rounded down: 64000 by 16000 gives 32767 by
    // 8191. The products are 64-bit because a side above 131076 would overflow 32 bits. Two zero
    // sides return early, before the division.
    const uint32_t big = std::max(*w, *h);
    if (big <= 32767)
        return;
    *w = uint32_t(uint64_t(*w) * 32767 / big);
    *h = uint32_t(uint64_t(*h) * 32767 / big);
}

int32_t vvg_write(const uint8_t* objects, uint32_t size, uint32_t width, uint32_t height, const char* product,
                  std::vector<uint8_t>& file)
{
    if (!walks(objects, 0, size, 0, true))
        return VVG_EFORMAT;
    // The objects are converted into a buffer of their own because the record's length stands
    // before them. The caller's file is untouched when the check above fails.
    std::vector<uint8_t> data;
    Writer{objects, data}.walk(0, size);
    vvg_fit(&width, &height);
    file.clear();
    file.insert(file.end(), product, product + std::min<size_t>(7, std::strlen(product)));
    // Pads a short product name with spaces so that the magic always lands at offset 7.
    file.resize(7, ' ');
    file.insert(file.end(), kMagic, kMagic + 3);
    put_be16(file, uint16_t(VVG_VERSION));
    put_be16(file, VVG_DRAWING);
    // The 4 are the width and height words: a drawing of just an end entry has 2 bytes of data and
    // a length of 6.
    put_be32(file, uint32_t(data.size() + 4));
    put_be16(file, uint16_t(width));
    put_be16(file, uint16_t(height));
    file.insert(file.end(), data.begin(), data.end());
    // Closes the record list; vvg_read stops at the drawing record and does not get this far.
    put_be16(file, 0xFFFF);
    return 0;
}
