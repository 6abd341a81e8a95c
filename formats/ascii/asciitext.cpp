// Plain text into the stream and out of it.

#include "asciitext.h"

#include <algorithm>
#include <cstring>

#include "mstart.h"
#include "vxk/document.h"
#include "vxwin/strings.h"

namespace {

constexpr uint8_t kSoftHyphen = 173;
constexpr size_t kWriteChunk = 8192;
// The fewest characters a line break at a hyphenation point leaves before and behind the hyphen,
// as the shipped ruler keeps them on the page: no single letter is split off.
constexpr int32_t kBeforeHyphen = 2, kBehindHyphen = 3;

const FontChooser kChooser{"ChooseFont1", false, false};

// A character of the file in Windows ANSI; *used the bytes it took.
uint8_t in_char(const FileBytes& in, size_t at, uint8_t type, size_t* used)
{
    *used = 1;
    if (type == AS_UTF16LE || type == AS_UTF16BE)
        return utf16_to_ansi(in.data + at, in.size - at, type == AS_UTF16BE, used);
    const uint8_t c = in.data[at];
    if (c < 128 || type == TT_ANSI)
        return c;
    if (type == AS_UTF8)
        return utf8_to_ansi(in.data + at, in.size - at, used);
    return tr_in(type, c);
}

// The line buffer of the export and what it writes.
class Lines {
public:
    Lines(uint8_t cpl, uint8_t type, uint32_t flags, const std::function<bool()>& too_long, std::string* file)
        : cpl_(cpl), type_(type), flags_(flags), too_long_(too_long), file_(file)
    {
    }
    // A character in Windows ANSI (a tab, a blank or a printable one). false when stopped.
    bool add(uint8_t c)
    {
        if (c == '\t' && !(flags_ & AS_VERBATIM) && !line_.empty() && line_.back() == ' ')
            line_.pop_back();
        if (cpl_ == 0 || line_.size() < cpl_) {
            append(c);
            return true;
        }
        if (c == ' ') {
            end_line("\r\n");
            return true;
        }
        const size_t blank = line_.rfind(' ');
        const bool has_blank = blank != std::string::npos;
        if ((flags_ & AS_XHYPH) && hyph_ > 0 && (!has_blank || size_t(hyph_) > blank)) {
            // Behind a hyphen or dash the line ends with it.
            cut(size_t(hyph_), size_t(hyph_), td_is_dash(uint8_t(line_[size_t(hyph_) - 1])) ? "\r\n" : "-\r\n");
        } else if (has_blank) {
            cut(blank, blank + 1, "\r\n");
        } else {
            // Once the user lets them, words longer than a line grow without asking again.
            if (!grow_ && !too_long_())
                return false;
            grow_ = true;
        }
        append(c);
        return true;
    }
    // A hyphenation point with `behind` letters of its word after it. The hyphen a break there
    // writes stands inside the line's length: a point whose hyphen would reach past it leaves the
    // break to the word's earlier point.
    void hyphenation_point(int32_t behind)
    {
        const size_t hyphen = !line_.empty() && td_is_dash(uint8_t(line_.back())) ? 0 : 1;
        if (word_ >= kBeforeHyphen && behind >= kBehindHyphen && (cpl_ == 0 || line_.size() + hyphen <= cpl_))
            hyph_ = int32_t(line_.size());
    }
    void end_line(const char* with)
    {
        emit(line_);
        file_->append(with);
        line_.clear();
        hyph_ = -1;
        word_ = 0;
    }
    void flush() { emit(line_); line_.clear(); }

private:
    void append(uint8_t c)
    {
        word_ = c == ' ' || c == '\t' ? 0 : word_ + 1;
        line_.push_back(char(c));
        if (line_.size() >= kWriteChunk) {
            emit(line_);
            line_.clear();
            hyph_ = -1;
        }
    }
    // Writes the line up to at with the ending; the line keeps what follows from.
    void cut(size_t at, size_t from, const char* ending)
    {
        emit(std::string_view(line_).substr(0, at));
        file_->append(ending);
        line_.erase(0, from);
        hyph_ = -1;
        // The word's part on the new line counts before its next hyphen.
        const size_t b = line_.find_last_of(" \t");
        word_ = int32_t(b == std::string::npos ? line_.size() : line_.size() - b - 1);
    }
    void emit(std::string_view s)
    {
        for (char ch : s) {
            const uint8_t c = uint8_t(ch);
            if (c < 128) {
                file_->push_back(ch);
            } else if (type_ == AS_UTF8) {
                ansi_to_utf8(c, file_);
            } else {
                file_->push_back(char(tr_out(type_, c)));
            }
        }
    }

    uint8_t cpl_, type_;
    uint32_t flags_;
    const std::function<bool()>& too_long_;
    std::string* file_;
    std::string line_;
    int32_t hyph_ = -1;
    int32_t word_ = 0;  // characters of the word the line ends in
    bool grow_ = false;
};

}  // namespace

int32_t insert_top(TextSink& out)
{
    out.ruler(0, 0, 0, 0, nullptr, 0);
    uint32_t fonts = 0;
    int32_t r = dom_nfonts(0, &fonts);
    if (r < 0)
        return r;
    int32_t font = 0;
    if (fonts != 1) {
        Disable_Italic_Button = 1;
        do {
            font = ReplaceFont(_hModule, kChooser.templ, "A");
            if (font == CF_CANCEL)
                return TD_CANCEL;
        } while (font < 0);
    }
    return out.style(plain_style(uint16_t(font)));
}

uint8_t ascii_bom(const FileBytes& in, uint8_t type, size_t* skip)
{
    struct Mark {
        const char* bytes;
        size_t size;
        uint8_t type;
    };
    static const Mark marks[] = {{"\xEF\xBB\xBF", 3, AS_UTF8}, {"\xFF\xFE", 2, AS_UTF16LE}, {"\xFE\xFF", 2, AS_UTF16BE}};
    *skip = 0;
    for (const Mark& m : marks)
        if (in.size >= m.size && std::memcmp(in.data, m.bytes, m.size) == 0) {
            *skip = m.size;
            return m.type;
        }
    return type;
}

void ascii_walk(const FileBytes& in, uint32_t flags, uint8_t type, TextSink& out, Progress* progress)
{
    std::string& s = out.stream();
    size_t line = s.size();  // where the current line starts in the stream
    // A byte-order mark says how the file is written, whatever format was chosen.
    size_t start = 0;
    if (!(flags & AS_VERBATIM))
        type = ascii_bom(in, type, &start);
    for (size_t at = start, used = 1; at < in.size; at += used) {
        if (progress)
            progress->show(at, in.size);
        uint8_t c = in_char(in, at, type, &used);
        switch (c) {
        case '\t':
            if (s.size() > line && s.back() != ' ')
                s.push_back(' ');
            s.push_back('\t');
            continue;
        case '\r': {
            // A file's lines may end in CR alone (old Macintosh text); CR LF is one line end, the
            // LF's. The clipboard's text keeps its bytes as they stand.
            size_t next = 0;
            if ((flags & AS_VERBATIM) || (at + used < in.size && in_char(in, at + used, type, &next) == '\n'))
                continue;
            [[fallthrough]];
        }
        case '\n': {
            c = (flags & AS_LFHEOL) ? CC_HEOL : ' ';
            if (flags & AS_DELEND)
                while (s.size() > line && s.back() == ' ')
                    s.pop_back();
            if ((flags & AS_DELHYPH) && s.size() > line && (s.back() == '-' || uint8_t(s.back()) == kSoftHyphen)) {
                s.pop_back();
                line = s.size();
                continue;
            }
            if (s.size() == line && (flags & AS_EMPTYPARA))
                c = CC_PARA;
            s.push_back(char(c));
            line = s.size();
            continue;
        }
        case '\f':
            if (flags & AS_FFPIPE)
                s.push_back(char(CC_PIPE));
            continue;
        case ' ':
            if ((flags & AS_DELSTART) && s.size() == line)
                continue;
            break;
        case '-':
            if (flags & AS_SOFTHYPH)
                c = kSoftHyphen;
            break;
        default:
            if (c < 32)
                continue;
        }
        s.push_back(char(c));
    }
}

namespace {

// The letters and digits of the word from `off` on (the stop or comma behind it counts none, nor do
// codes); a blank, tab or line end ends it.
int32_t word_rest(const uint8_t* p, uint32_t off, uint32_t end)
{
    int32_t n = 0;
    while (off < end) {
        const uint8_t c = p[off];
        if (c == ' ' || c == CC_SEOL || c == CC_TAB || c == CC_PARA || c == CC_PIPE || c == CC_HEOL || c == CC_VPARA)
            break;
        if (c >= 32 && IsCharAlphaNumericA(CHAR(c)))
            ++n;
        off += c < 32 ? uint32_t(std::max(1, txt_cfskip(p + off))) : 1;
    }
    return n;
}

}  // namespace

int32_t ascii_write(const uint8_t* p, uint32_t start, uint32_t end, uint32_t flags, uint8_t cpl, uint8_t type,
                    const std::function<bool()>& too_long, std::string* file, Progress* progress)
{
    Lines lines(cpl, type, flags, too_long, file);
    for (uint32_t off = start; off < end;) {
        if (progress)
            progress->show(off - start, end - start);
        const uint8_t c = p[off];
        const uint32_t n = c < 32 ? uint32_t(std::max(1, txt_cfskip(p + off))) : 1;
        bool ok = true;
        switch (c) {
        case CC_HYPH:
        case CC_HYPHEOL:
        case CC_IHYPH: lines.hyphenation_point(word_rest(p, off + n, end)); break;
        case CC_PARA:
        case CC_VPARA:
            lines.end_line((flags & AS_XPARA) ? "\r\n\r\n" : "\r\n");
            break;
        case CC_PIPE:
            if (flags & AS_XPIPE)
                lines.end_line("\f");
            break;
        case CC_HEOL: lines.end_line("\r\n"); break;
        case CC_TAB: ok = lines.add('\t'); break;
        case CC_SEOL:
        case CC_HSPACE: ok = lines.add(' '); break;
        case CC_XFSPC:
        case CC_FRAME:
            ok = lines.add(' ');
            break;
        default:
            if (c >= 32)
                ok = lines.add(td_out_char(c));
        }
        if (!ok)
            return AS_ESTOPPED;
        off += n;
    }
    lines.flush();
    return 0;
}
