// The RTF writer.

#include "rtfwrite.h"

#include <algorithm>
#include <string_view>

#include "vxk/document.h"

namespace {

constexpr size_t kBreakAfter = 80;  // a line break is written before the next blank past this

class Writer {
public:
    explicit Writer(std::string* file) : f_(file) {}

    void header()
    {
        raw("{\\rtf1\\ansi \\deff0\\deflang1024");
        scope_ = 1;
        uint32_t n = 0;
        if (dom_nfonts(0, &n) >= 0 && n > 0) {
            raw("{\\fonttbl");
            for (uint32_t i = 0; i < n; ++i) {
                // The family: a bold or italic face is written as \\b or \\i in the text.
                raw("{\\f" + std::to_string(i) + "\\fnil " + td_face(uint16_t(i)).family + ";}");
            }
            raw("}");
        }
        com_ = true;
    }
    void eof() { raw(std::string(scope_, '}')); }

    // A blank past the line length starts a new output line first.
    void maybe_break(uint8_t c)
    {
        if (line_ > kBreakAfter && c == ' ') {
            f_->append("\r\n");
            line_ = 0;
            com_ = false;
        }
    }
    void character(uint8_t c)
    {
        if (com_)
            raw(" ");
        if (c >= 128) {
            static const char hex[] = "0123456789ABCDEF";
            raw(std::string{'\\', '\'', hex[c >> 4], hex[c & 15]});
        } else {
            if (c == '\\' || c == '{' || c == '}')
                raw("\\");
            raw(std::string(1, char(c)));
        }
        com_ = false;
    }
    void word(std::string_view w)
    {
        raw(w);
        com_ = true;
    }
    // A control symbol (a backslash and one character) ends by itself: a blank behind it would
    // be text to every reader.
    void symbol(std::string_view w)
    {
        raw(w);
        com_ = false;
    }
    void paragraph()
    {
        f_->append("\r\n");
        line_ = 0;
        word("\\par");
    }
    void alignment(const char* w)
    {
        align_ = w;
        word(w);
    }
    void remark()
    {
        raw("{\\v }");
        com_ = false;
    }
    void style(const STYD& s)
    {
        if (scope_ > 1) {
            raw("}");
            --scope_;
            // Closing the group undoes what was set in it: the alignment in force is set again.
            if (!align_.empty())
                word(align_);
        }
        std::string g = "{\\fs" + std::to_string(td_fheight_hp(s.fheight));
        if (s.fntnum != 0)
            g += "\\f" + std::to_string(s.fntnum);
        // Bold and italic as the font's face names them, italic also as the slanted face.
        const TdFace face = td_face(s.fntnum);
        if (face.bold)
            g += "\\b";
        if (face.italic && !(s.flags & 0x40))
            g += "\\i";
        static const struct {
            uint32_t bit;
            const char* w;
        } kEffects[] = {{0x40, "\\i"}, {0x1, "\\ul"}, {0x2, "\\outl"}, {0x4, "\\shad"}, {0x8, "\\up5"}, {0x10, "\\dn5"}};
        for (const auto& e : kEffects)
            if (s.flags & e.bit)
                g += e.w;
        word(g);
        ++scope_;
    }

private:
    void raw(std::string_view s)
    {
        f_->append(s);
        line_ += s.size();
    }
    std::string* f_;
    size_t line_ = 0;
    size_t scope_ = 0;
    bool com_ = false;
    std::string align_;
};

}  // namespace

int32_t rtf_write(int32_t htxt, const uint8_t* p, uint32_t start, uint32_t end, std::string* file, Progress* progress)
{
    Writer w(file);
    w.header();
    uint8_t prev = 0;  // the element before this one (a code by its first byte)
    for (uint32_t off = start; off < end;) {
        if (progress)
            progress->show(off - start, end - start);
        const uint8_t c = p[off];
        // A blank that importers put in front of a tab is no text of its own.
        if (c == ' ' && off + 1 < end && p[off + 1] == CC_TAB) {
            ++off;
            continue;
        }
        w.maybe_break(c);
        uint32_t n = 1;
        if (c < 32) {
            const bool fielded = c == CC_PGNUM || c == CC_DATE || c == CC_TIME;
            n = uint32_t(std::max(1, fielded ? txt_fskip(p + off) : txt_cfskip(p + off)));
            n = std::min(n, end - off);
        }
        switch (c) {
        case CC_PGNUM: w.word("\\chpgn"); break;
        // A hyphen at a line's end is a hyphenation point where the line broke.
        case CC_HYPH:
        case CC_HYPHEOL: w.symbol("\\-"); break;
        case CC_HSPACE: w.symbol("\\~"); break;
        case CC_TAB: w.word("\\tab"); break;
        case CC_PARA: w.paragraph(); break;
        case CC_PIPE: w.word("\\column"); break;
        case CC_DATE: w.word("\\chdate"); break;
        case CC_TIME: w.word("\\chtime"); break;
        case CC_HEOL: w.word("\\line"); break;
        case CC_REMARK: w.remark(); break;
        case CC_IHYPH:
            // Behind a hyphen or dash (where hyphenation puts it) a break needs no mark: readers
            // show the non-breaking hyphen as a second one.
            if (!td_is_dash(prev))
                w.symbol("\\_");
            break;
        // A soft line end stands where the formatter broke the line at a blank.
        case CC_SEOL: w.character(' '); break;
        case CC_RULER:
            if (n >= sizeof(CCS_RULER)) {
                static const char* const kJust[4] = {"\\ql", "\\qc", "\\qj", "\\qr"};
                const unsigned just = unsigned(p[off + 6] << 8 | p[off + 7]);
                if (just < 4)
                    w.alignment(kJust[just]);
            }
            break;
        case CC_STYLE: {
            if (n < sizeof(CCS_STYLE))
                return TXT_EBADSTREAM;
            STYD s{};
            const int32_t r = td_text_style(htxt, td_be32(p + off + 2), &s);
            if (r < 0)
                return r;
            w.style(s);
            break;
        }
        default:
            if (c >= 32)
                w.character(td_out_char(c));
        }
        prev = c;
        off += n;
    }
    w.eof();
    return 0;
}
