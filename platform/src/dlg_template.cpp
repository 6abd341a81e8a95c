// Reading dialog templates (DLGTEMPLATE and DLGTEMPLATEEX, UTF-16 strings, items on 4-byte
// boundaries) with every field checked against the size given, and building them in memory.
#include <cstring>

#include "dlg_internal.h"
#include "vxwin/strings.h"

namespace vxwin::dlg {
namespace {

// Walks a byte buffer of known size with a sticky failure flag. Once a read runs past the end, u8,
// u16 and u32 return 0 and leave the position alone, so a caller can read a run of fields and test
// ok() once after them. The position never exceeds the size, which keeps every size_ - pos_ from
// wrapping.
class Reader {
public:
    Reader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }

    uint16_t u16() {
        uint16_t v = 0;
        take(&v, 2);
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        take(&v, 4);
        return v;
    }
    uint8_t u8() {
        uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    // Items start on 4-byte boundaries of memory, as Windows lays them.
    void align() {
        // Rounds up the address, not the offset into the buffer: an address that leaves 2 over 4
        // skips 2 bytes, an aligned one skips none.
        const auto addr = reinterpret_cast<uintptr_t>(p_ + pos_);
        skip((4 - addr % 4) % 4);
    }
    void skip(size_t n) {
        if (n > size_ - pos_) ok_ = false, pos_ = size_;
        else pos_ += n;
    }
    // A zero-terminated UTF-16 string in code page 1252.
    std::string str() {
        std::string s;
        for (;;) {
            const uint16_t c = u16();
            if (!ok_ || c == 0) return s;
            const int b = unicode_to_cp1252(c);
            s += static_cast<char>(b >= 0 ? b : '?');
        }
    }
    // 0: none; 0xFFFF n: the number n as "#n" (and n in *ord); else a string starting with that
    // character.
    std::string name_or_ordinal(WORD* ord = nullptr) {
        // Kept so that a first unit that is an ordinary character can be read again by str().
        const size_t at = pos_;
        const uint16_t first = u16();
        if (!ok_ || first == 0) return {};
        if (first == 0xFFFF) {
            const WORD n = u16();
            if (ord) *ord = n;
            return "#" + std::to_string(n);
        }
        pos_ = at;
        return str();
    }
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> v;
        if (n > size_ - pos_) {
            ok_ = false;
            return v;
        }
        v.assign(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
        return v;
    }

private:
    void take(void* out, size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, p_ + pos_, n);
        pos_ += n;
    }
    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The predefined control classes of templates by their ordinals.
std::string class_name(const std::string& cls) {
    // Indexed by ordinal minus 0x80, so the order matters: "#129" is 0x81 and gives "EDIT". Other
    // numbers come back unchanged as "#n".
    static const char* const kNames[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (cls.size() > 1 && cls[0] == '#') {
        const long n = std::strtol(cls.c_str() + 1, nullptr, 10);
        if (n >= 0x80 && n <= 0x85) return kNames[n - 0x80];
    }
    return cls;
}

}  // namespace

bool parse_template(const void* data, size_t size, Template& t) {
    if (!data) return false;
    Reader r(data, size);
    // A separate reader peeks at the first two words to tell the formats apart; h then starts
    // again from offset 0.
    const uint16_t ver = r.u16(), sig = r.u16();
    t.ex = ver == 1 && sig == 0xFFFF;
    Reader h(data, size);
    // The extended header has version, signature, help id and extended style before the style: 2 +
    // 2 + 4 + 4 = 12.
    t.style_at = t.ex ? 12 : 0;
    if (t.ex) {
        h.skip(4);
        t.help = h.u32();
        t.ex_style = h.u32();
        t.style = h.u32();
    } else {
        t.style = h.u32();
        t.ex_style = h.u32();
    }
    const uint16_t count = h.u16();
    t.x = static_cast<short>(h.u16());
    t.y = static_cast<short>(h.u16());
    t.cx = static_cast<short>(h.u16());
    t.cy = static_cast<short>(h.u16());
    t.menu = h.name_or_ordinal();
    t.cls = h.name_or_ordinal();
    t.caption = h.str();
    // Recorded even without a font, as the place where the font fields would go.
    t.font_at = h.pos();
    t.has_font = (t.style & DS_SETFONT) != 0;
    if (t.has_font) {
        t.point = h.u16();
        if (t.ex) {
            t.weight = h.u16();
            t.italic = h.u8();
            t.charset = h.u8();
        }
        t.face = h.str();
    }
    // From here on the header is complete. On failure the header fields of t may already be
    // overwritten.
    if (!h.ok()) return false;
    t.items.clear();
    t.items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        ItemTemplate it;
        // Padding is skipped before begin is taken, so begin to end covers just the item's own
        // bytes.
        h.align();
        it.begin = h.pos();
        if (t.ex) {
            it.help = h.u32();
            it.ex_style = h.u32();
            it.style = h.u32();
        } else {
            it.style = h.u32();
            it.ex_style = h.u32();
        }
        it.x = static_cast<short>(h.u16());
        it.y = static_cast<short>(h.u16());
        it.cx = static_cast<short>(h.u16());
        it.cy = static_cast<short>(h.u16());
        it.id = t.ex ? h.u32() : h.u16();
        it.cls = class_name(h.name_or_ordinal());
        it.text = h.name_or_ordinal(&it.text_ordinal);
        const uint16_t extra = h.u16();
        // The creation data's size word counts itself in DLGTEMPLATE items.
        if (extra) it.data = h.bytes(t.ex ? extra : extra >= 2 ? extra - 2u : 0u);
        if (!h.ok() || it.cls.empty()) return false;
        it.end = h.pos();
        t.items.push_back(std::move(it));
    }
    t.end = h.pos();
    return true;
}

TemplateBuilder::TemplateBuilder(DWORD style, short x, short y, short cx, short cy, const char* caption) {
    // DS_SETFONT is forced because the constructor always writes a point size and a face name, and
    // a reader looks for them only with that bit set.
    u32(style | DS_SETFONT);
    u32(0);
    u16(0);  // the item count, set by get()
    for (short v : {x, y, cx, cy}) u16(static_cast<uint16_t>(v));
    u16(0);
    u16(0);
    sz(caption);
    u16(8);
    sz("MS Sans Serif");
}

void TemplateBuilder::item(const char* cls, const char* text, DWORD id, DWORD style, short x, short y, short cx,
                           short cy) {
    // Pads by buffer length, so items lie at multiples of 4 from the buffer's start.
    align();
    u32(style | WS_CHILD | WS_VISIBLE);
    u32(0);
    for (short v : {x, y, cx, cy}) u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(id));
    sz(cls);
    sz(text);
    u16(0);
    ++count_;
}

// Patches the count in at offset 8, after the two 4-byte style fields. The result points into the
// builder's own buffer, so adding an item afterwards can leave it dangling.
const DLGTEMPLATE* TemplateBuilder::get() {
    std::memcpy(b_.data() + 8, &count_, 2);
    return reinterpret_cast<const DLGTEMPLATE*>(b_.data());
}

void TemplateBuilder::u16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
}

void TemplateBuilder::u32(uint32_t v) {
    // Low half first, matching the byte order of u16.
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
}

void TemplateBuilder::sz(const char* s) {
    // A null string is written as an empty one, just the terminator.
    for (; s && *s; ++s) u16(static_cast<uint16_t>(cp1252_to_unicode(static_cast<unsigned char>(*s))));
    u16(0);
}

void TemplateBuilder::align() {
    while (b_.size() % 4) b_.push_back(0);
}

}  // namespace vxwin::dlg
