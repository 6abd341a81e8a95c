// The WordPerfect reader. The document area is read byte by byte: plain characters, control codes,
// single-byte functions and multi-byte functions whose fixed or stated lengths are skipped. Only
// attributes and justification are carried over; every style is the document's first font at 12
// points. Each length the file states is checked against what it can be before it is used.

#include "wpread.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "mstart.h"

namespace {

// Bits of Code.
constexpr uint32_t kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kSuper = 0x10, kSub = 0x20, kShadow = 0x80,
                   kOutline = 0x100;  // as td_effects reads them
constexpr uint32_t kAttrs = 0x0FFF, kJustify = 0xF000;
constexpr uint32_t kLeft = 0x1000, kCentred = 0x2000, kFull = 0x3000, kRight = 0x4000;

constexpr uint16_t kPrefixIndex = 0xFFFB;
constexpr uint16_t kFontPacket = 7;
constexpr size_t kHead = 16;

const FontChooser kChooser{"ChooseFontWpf", false, false};

// The formatting state (only Code and Lang change; the rest stays as the reader starts it).
struct WPSTYLE {
    uint32_t FntNr = 0;
    uint32_t FntSz = 0;
    uint32_t Code = 0;
    uint16_t Lang = 0;
};

// The attribute bit of each attribute number (0: none).
constexpr uint32_t kAttribute[16] = {0,       0,       0, 0,          0,     kSuper, kSub,       kOutline,
                                     kItalic, kShadow, 0, kUnderline, kBold, 0x8,    kUnderline, 0};

constexpr uint16_t kLanguages[] = {0x4341, 0x4852, 0x435A, 0x444B, 0x4E4C, 0x4F5A, 0x554B, 0x5553, 0x5355,
                                   0x4346, 0x4652, 0x4741, 0x4544, 0x5344, 0x4752, 0x4D41, 0x4953, 0x4954,
                                   0x4E4F, 0x4252, 0x504F, 0x5255, 0x534C, 0x4553, 0x5356, 0x594B};

constexpr auto le16 = td_le16;
constexpr auto le32 = td_le32;

// The header and prefix, checked against the file.
struct Head {
    uint32_t DocStart = 0;
    uint8_t version = 0;
    uint32_t font_off = 0, font_len = 0;
    bool fonts = false;
};

int32_t wp_parse(const FileBytes& in, Head* h, bool show)
{
    const uint8_t* d = in.data;
    if (in.size < 4 || d[0] != 0xFF || d[1] != 'W' || d[2] != 'P' || d[3] != 'C') {
        // wp_head42: files without the header (4.2 and older) are refused.
        h->version = 2;
        return td_refuse(WP_ANOTWP, show);
    }
    if (in.size < kHead + 2)
        return td_refuse(WP_ANOTWP, show);
    h->DocStart = le32(d + 4);
    if (d[8] != 1 || d[9] != 10 || d[10] != 0 || h->DocStart > in.size)
        return td_refuse(WP_ANOTWP, show);
    h->version = d[11];
    if (h->version >= 2)
        return td_refuse(WP_AVERSION, show);
    if (le16(d + 12) != 0)
        return td_refuse(WP_ACRYPT, show);
    if (le16(d + kHead) != kPrefixIndex)
        return 0;
    if (in.size < kHead + 10)
        return td_refuse(WP_AUNKNOWN, show);
    const uint16_t n = le16(d + kHead + 2);
    for (size_t i = 1, at = kHead + 10; i < n; ++i, at += 10) {
        if (at + 10 > in.size)
            return td_refuse(WP_AUNKNOWN, show);
        const uint16_t type = le16(d + at);
        const uint32_t len = le32(d + at + 2), off = le32(d + at + 6);
        if (type == kFontPacket) {
            if (off > in.size || len > in.size - off)
                return td_refuse(WP_AUNKNOWN, show);
            h->fonts = true;
            h->font_off = off;
            h->font_len = len;
        } else if (!(type <= 19 || type == 0x100 || type == 0x1FF || type == 0x200 || type == 0x2FF ||
                     type >= 0xFFFB)) {
            return td_refuse(WP_AUNKNOWN, show);
        }
    }
    return 0;
}

class Reader {
public:
    Reader(const FileBytes& in, TextSink& out, Progress* progress)
        : in_(in), out_(out), progress_(progress), faces_(kChooser, WP_FONTS, WP_FONTNAME)
    {}

    int32_t run()
    {
        Head h;
        if (wp_parse(in_, &h, false) != 0)
            return TD_FAILED;
        if (h.fonts)
            get_font(h.font_len, h.font_off);
        // The last-emitted state starts cleared, so the first plain character brings out both a
        // ruler and a style.
        style_.Code = kLeft;
        style_.FntSz = 24;
        at_ = h.DocStart;
        while (at_ < in_.size) {
            const uint8_t c = in_.data[at_++];
            if (progress_ && (at_ & 0x3FF) == 0)
                progress_->show(at_, in_.size);
            if (c < 0x20)
                insert_control(c);
            else if (c < 0x7F)
                insert_plain(c);
            else if (c < 0xC0)
                insert_sbFunction(c);
            else if (insert_mbFunction(c) != 0)
                return TD_FAILED;
        }
        return 0;
    }

private:
    // The font-name packet: each string up to its first digit, less the character before it.
    void get_font(uint32_t length, uint32_t offset)
    {
        std::string_view packet(reinterpret_cast<const char*>(in_.data) + offset, length);
        size_t k = 0;
        while (!packet.empty()) {
            const size_t end = packet.find('\0');
            std::string_view s = packet.substr(0, std::min(end, WP_FONTSTRING));
            packet.remove_prefix(end == std::string_view::npos ? packet.size() : end + 1);
            const size_t digit = s.find_first_of("0123456789");
            if (digit != std::string_view::npos)
                s = s.substr(0, digit == 0 ? 0 : digit - 1);
            if (k < WP_FONTS)
                faces_.set_name(k++, s);
        }
    }

    void insert_plain(uint8_t c)
    {
        if ((style_.Code & kJustify) != (last_.Code & kJustify)) {
            insert_ruler();
            last_.Code = (last_.Code & ~kJustify) | (style_.Code & kJustify);
        }
        if ((style_.Code & kAttrs) != (last_.Code & kAttrs) || style_.FntNr != last_.FntNr ||
            style_.FntSz != last_.FntSz || style_.Lang != last_.Lang) {
            insert_style();
            last_ = style_;
        }
        out_.put(c);
    }

    void insert_control(uint8_t c)
    {
        switch (c) {
        case 0x02: out_.put(std::string_view("\x01\x00", 2)); break;
        case 0x0A: out_.put(CC_HEOL); break;
        case 0x0C: out_.put(CC_PIPE); break;
        case 0x0D: out_.put(' '); break;
        }
    }

    void justify(uint32_t j) { style_.Code = (style_.Code & ~kJustify) | j; }

    void insert_sbFunction(uint8_t c)
    {
        switch (c) {
        case 0x81: justify(kRight); break;
        case 0x82:
        case 0x83: justify(kLeft); break;
        case 0xA0: out_.put(CC_HSPACE); break;
        case 0xAA:
        case 0xAB: out_.put(CC_HYPHEOL); break;
        case 0xAC: out_.put(CC_HYPH); break;
        case 0xB2: style_.Code &= ~kOutline; break;
        }
    }

    // The next n bytes, or null at the file's end (which ends reading normally).
    const uint8_t* take(size_t n)
    {
        if (n > in_.size - at_) {
            at_ = in_.size;
            return nullptr;
        }
        const uint8_t* p = in_.data + at_;
        at_ += n;
        return p;
    }

    enum : int { kL = -1, kRefused = -2, kError = -3 };

    // The block of a variable-length function by code and subfunction: a fixed size, kL (the
    // block states its length), kRefused or kError.
    static int block_of(uint8_t code, uint8_t sub)
    {
        auto in = [sub](int lo, int hi) { return sub >= lo && sub <= hi; };
        switch (code) {
        case 0xD0: {
            static constexpr int t[] = {8, 12, 8, 8, 0, 12, 6, 6, 10, kError, kError, kL};
            return sub < 12 ? t[sub] : kError;
        }
        case 0xD1: {
            static constexpr int t[] = {10, kL, 6, 52};
            return sub < 4 ? t[sub] : kError;
        }
        case 0xD2: {
            static constexpr int t[] = {212, 198,      kL, 160,      160, 128, 128, 128, 128,
                                        128, kRefused, kL, kRefused, kL,  kL,  kL,  kL,  57};
            return sub < 18 ? t[sub] : kError;
        }
        case 0xD3: {
            static constexpr int t[] = {12, 6, 8, 8, kL, 14, 9, 7, 6, kRefused, 12, 12, 8, 8, 8, 8, 8, 0, 64};
            return sub < 19 ? t[sub] : kError;
        }
        case 0xD4: {
            static constexpr int t[] = {kL, kL, kL, 6, kL, 8, 10, 10, kL, 8};
            return sub < 10 ? t[sub] : kError;
        }
        case 0xD5: return in(0, 3) ? kL : kError;
        case 0xD6: return in(0, 1) ? kL : kError;
        case 0xD7: {
            static constexpr int t[] = {5, 5, kL, kL, kL, 19, 13, kL, kL, kL, kL, kL};
            return sub < 12 ? t[sub] : kError;
        }
        case 0xD8: return in(0, 3) ? kL : kError;
        case 0xD9: {
            static constexpr int t[] = {kL, 0, kL, 6, 20, 12, 6, kL, kL};
            return sub < 9 ? t[sub] : kError;
        }
        case 0xDA: return sub == 5 || sub == 6 ? 121 : kL;
        case 0xDB: return sub == 3 ? 5 : kL;
        case 0xDC: return sub == 3 ? kRefused : kL;
        case 0xDD: return sub == 0 ? kRefused : sub <= 3 ? kL : kError;
        default: return kL;  // 0xDE
        }
    }

    // A block that starts with its 16-bit length, which must cover the length itself (and min
    // more); *len the length. Skips it; false at the file's end.
    enum Step { kOk, kEnd, kBad };
    Step stated(size_t min, uint16_t* len = nullptr)
    {
        const uint8_t* p = take(2);
        if (!p)
            return kEnd;
        const uint16_t l = le16(p);
        if (l < 2 + min)
            return kBad;
        if (len)
            *len = l;
        return take(l - 2) ? kOk : kEnd;
    }

    int32_t insert_mbFunction(uint8_t code)
    {
        static constexpr uint8_t kFixed[] = {3, 8, 10, 2, 2, 4, 5, 6};  // 0xC0..0xC7
        if (code <= 0xC7) {
            const uint8_t* p = take(kFixed[code - 0xC0]);
            if (!p)
                return 0;
            switch (code) {
            case 0xC0: out_.put(p[1] < 12 && p[0] < 230 ? wp::translate[p[1]][p[0]] : uint8_t(' ')); break;
            case 0xC1:
                switch (p[0] >> 5) {
                case 2: justify(kFull); break;
                case 3: justify(kRight); break;
                case 7: justify(kCentred); break;
                }
                break;
            case 0xC3:
            case 0xC4:
                if (p[0] > 15)
                    return td_refuse(WP_AUNKNOWN);
                if (code == 0xC3)
                    style_.Code |= kAttribute[p[0]];
                else
                    style_.Code &= ~kAttribute[p[0]];
                break;
            }
            return 0;
        }
        if (code == 0xDF) {
            // A length covering itself and 2 more, then 4 closing bytes.
            const Step s = stated(2);
            if (s == kBad)
                return td_refuse(WP_AUNKNOWN);
            if (s == kOk)
                take(2);
            return 0;
        }
        if (code == 0xFE) {
            if (!take(1))
                return 0;
            const Step s = stated(0);
            if (s == kBad)
                return td_refuse(WP_AUNKNOWN);
            if (s == kOk)
                take(4);
            return 0;
        }
        if (code < 0xD0 || code > 0xDE)
            return td_refuse(WP_AUNKNOWN);
        const uint8_t* ps = take(1);
        if (!ps)
            return 0;
        const uint8_t sub = *ps;
        const int block = block_of(code, sub);
        if (block == kError)
            return td_refuse(WP_AUNKNOWN);
        if (block == kRefused)
            return td_refuse(WP_ACODE);
        Step s = kOk;
        if (code == 0xD0 && sub == 4) {
            // Two sizes of this block are in use; its length word tells which.
            const uint8_t* p = take(2);
            s = !p ? kEnd : take(le16(p) == 208 ? 206 : 202) ? kOk : kEnd;
        } else if (code == 0xD0 && sub == 6) {
            const uint8_t* p = take(6);
            if (!p)
                return 0;
            static constexpr uint32_t kJust[] = {kLeft, kFull, kCentred, kRight};
            if (p[3] > 4)
                return td_refuse(WP_AUNKNOWN);
            if (p[3] < 4)
                justify(kJust[p[3]]);
        } else if (code == 0xD0 && sub == 11) {
            // The block ends with its length again.
            uint16_t l = 0;
            const uint8_t* p = take(2);
            if (!p)
                return 0;
            l = le16(p);
            if (l < 4)
                return td_refuse(WP_AUNKNOWN);
            if (!take(l - 4u) || !(p = take(2)))
                return 0;
            if (le16(p) != l)
                return td_refuse(WP_AUNKNOWN);
        } else if (code == 0xD3 && sub == 17) {
            const uint8_t* p = take(8);
            if (!p)
                return 0;
            const int32_t lang = wp_language(le16(p + 4));
            if (lang < 0)
                return td_refuse(WP_ALANGUAGE);
            style_.Lang = uint16_t(lang);
        } else if (code == 0xD9 && sub == 1) {
            s = take(5) ? stated(0) : kEnd;
        } else if (block == kL) {
            s = stated(0);
        } else {
            s = take(size_t(block)) ? kOk : kEnd;
        }
        if (s == kBad)
            return td_refuse(WP_AUNKNOWN);
        if (s == kOk)
            take(2);
        return 0;
    }

    void insert_ruler() { out_.ruler(uint16_t(((style_.Code & kJustify) >> 12) - 1), 0, 0, 0, nullptr, 0); }

    // A style of the first font at the size and attributes in force; left out when the font
    // question was cancelled.
    void insert_style()
    {
        bool slant = false;
        const int32_t font = faces_.resolve(style_.FntNr, style_.Code & (kBold | kItalic), &slant);
        if (font == CF_CANCEL)
            return;
        STYD d = plain_style(uint16_t(std::max(font, 0)));
        d.fheight = td_halfpoints(style_.FntSz);
        d.itoff = 12000;
        d.flags |= td_effects(style_.Code, slant);
        out_.style(d);  // a style the store cannot take is left out
    }

    const FileBytes& in_;
    TextSink& out_;
    Progress* progress_;
    FontFaces faces_;
    WPSTYLE style_, last_;
    size_t at_ = 0;
};

}  // namespace

int32_t wp_head(const FileBytes& in)
{
    Head h;
    return wp_parse(in, &h, true);
}

int32_t wp_language(uint16_t value)
{
    const uint16_t* found = std::find(std::begin(kLanguages), std::end(kLanguages), value);
    return found == std::end(kLanguages) ? -1 : int32_t(found - std::begin(kLanguages));
}

int32_t wp_import(const FileBytes& in, TextSink& out, Progress* progress) { return Reader(in, out, progress).run(); }
