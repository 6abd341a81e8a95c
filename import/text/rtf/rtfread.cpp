// The RTF reader. The scanner turns the bytes into symbols (group open and close, ';', control
// words, text runs); the reader follows the groups, keeps the formatting in force and writes a
// ruler or a style whenever the text that follows needs a different one.

#include "rtfread.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mstart.h"

namespace {

// A style whose Basedon has this value ends the chain of bases in nest_get_style.
constexpr uint32_t kBasedOnNothing = 222;
constexpr uint32_t kDefaultHalfPoints = 24;
// Scanner::peek answers this value past the last byte. The same byte can also occur inside the
// data, so at_end() decides which of the two it is.
constexpr uint8_t kEnd = 26;
constexpr uint8_t kAnsiSoftHyphen = 0xAD;

// Code bits of the formatting.
constexpr uint32_t kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kSuper = 0x10, kSub = 0x20, kCaps = 0x40,
                   kShadow = 0x80, kOutline = 0x100, kHidden = 0x200;
// Code holds two things: the low twelve bits are character attributes, the four above them the
// alignment. Each side is changed through its own mask so that the other survives.
constexpr uint32_t kCharBits = 0xFFF;
constexpr int kAlignShift = 12;
constexpr uint32_t kAlignMask = 0xF000;

// Style kinds.
constexpr uint32_t kParaStyle = 0x10000000, kCharStyle = 0x20000000, kSectStyle = 0x30000000;

// Code pages that cannot be read.
constexpr int32_t kUnsupported[] = {708, 709, 710, 711, 720, 864, 866, 932, 1251};

enum Sym { S_OPEN = 1, S_CLOSE = 2, S_SEMI = 3, S_WORD = 5, S_TEXT = 6, S_END = 26 };

// One set of formatting, used for the text in force, for what was last written and for stylesheet
// entries. Alignment is 1 left, 2 centred, 3 justified, 4 right; 0 means that none was given.
struct RtfStyle {
    uint32_t StyNr = 0;
    uint32_t Basedon = kBasedOnNothing;
    uint32_t StyNxt = 0;
    uint32_t FntNr = 0;
    uint32_t FntSz = kDefaultHalfPoints;  // half points; converted where a style is written
    uint32_t Code = 0;
    uint16_t Lang = 0;
    int16_t fi = 0, li = 0, ri = 0, sb = 0, sa = 0, sl = 0;
    uint16_t cf = 0, cb = 0;
    uint32_t flags = 0;
    std::vector<int32_t> tabs;  // twips
    bool own_font = false, own_size = false, defined = false;

    uint32_t align() const { return (Code & kAlignMask) >> kAlignShift; }
    void set_align(uint32_t a) { Code = (Code & ~kAlignMask) | (a << kAlignShift); }
    // These two comparisons split the formatting by what has to be written: a difference here
    // calls for a new ruler, one in same_char for a new style. A property missing from both would
    // change without any output.
    bool same_para(const RtfStyle& o) const
    {
        return align() == o.align() && fi == o.fi && li == o.li && ri == o.ri && sb == o.sb && sa == o.sa &&
               sl == o.sl && tabs == o.tabs;
    }
    bool same_char(const RtfStyle& o) const
    {
        return (Code & kCharBits) == (o.Code & kCharBits) && FntNr == o.FntNr && FntSz == o.FntSz &&
               Lang == o.Lang && cf == o.cf && cb == o.cb;
    }
};

// Clamps before the cast, so that 40000 becomes 32767 and does not wrap round to -25536.
int16_t clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// A control word split into its letters and its number.
struct Word {
    std::string_view name;
    bool has_num = false;
    int64_t num = 0;
};

// Splits "li-360" into the name "li" and the number -360. Without digits has_num stays false and
// num is 0, which lets callers tell \b from \b0. If the word does not start with a letter, the
// name is its first character alone.
Word split(std::string_view w)
{
    Word r;
    size_t i = 0;
    while (i < w.size() && ((w[i] >= 'a' && w[i] <= 'z') || (w[i] >= 'A' && w[i] <= 'Z')))
        ++i;
    r.name = w.substr(0, i == 0 ? std::min<size_t>(1, w.size()) : i);
    std::string_view rest = w.substr(r.name.size());
    bool neg = false;
    if (!rest.empty() && rest[0] == '-') {
        neg = true;
        rest.remove_prefix(1);
    }
    for (char c : rest) {
        if (c < '0' || c > '9')
            break;
        r.has_num = true;
        // The cap is applied after each digit, so even an endless row of digits cannot overflow:
        // 2^40 times ten still fits in 64 bits. Callers clamp further to the range they need.
        r.num = std::min<int64_t>(r.num * 10 + (c - '0'), INT64_C(1) << 40);
    }
    if (neg)
        r.num = -r.num;
    return r;
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The bytes as symbols.
class Scanner {
public:
    Scanner(const FileBytes& in, Progress* progress) : in_(in), progress_(progress) {}

    // The next symbol; the word or run is in text().
    int get(bool table)
    {
        text_.clear();
        uint8_t c;
        for (;;) {
            c = peek();
            // Line ends are no text, and a 26 inside the file is dropped.
            if (c == '\r' || c == '\n' || (c == kEnd && !at_end()))
                advance();
            else
                break;
        }
        switch (c) {
        case kEnd: return S_END;
        case ';': advance(); return S_SEMI;
        case '{': advance(); return S_OPEN;
        case '}': advance(); return S_CLOSE;
        case '\\': {
            // An escaped backslash or brace is text, so it falls through to run(), which removes
            // the escape. Any other character behind a backslash makes a control word.
            const uint8_t n = peek(1);
            if (n != '\\' && n != '{' && n != '}')
                return word();
            break;
        }
        }
        return run(table);
    }
    const std::string& text() const { return text_; }
    size_t pos() const { return at_; }

private:
    bool at_end() const { return at_ >= in_.size; }
    // Looking past the end is allowed and gives kEnd, so the scanning code needs no bounds checks
    // of its own. It matches no letter, digit or delimiter, so loops over those stop there.
    uint8_t peek(size_t k = 0) const { return at_ + k < in_.size ? in_.data[at_ + k] : kEnd; }
    void advance()
    {
        if (at_ < in_.size)
            ++at_;
        // The meter is updated only when the position is a multiple of 4096.
        if (progress_ && (at_ & 0xFFF) == 0)
            progress_->show(at_, in_.size);
    }
    void keep(uint8_t c)
    {
        // Characters beyond RTF_TOKEN are dropped but the caller still advances over them;
        // otherwise the rest of an overlong control word would turn up as text.
        if (text_.size() < RTF_TOKEN)
            text_.push_back(char(c));
    }

    // A control word or symbol after its backslash: letters, a number and the one blank that ends
    // it; or one other character ("'" with its two hex digits).
    int word()
    {
        advance();
        uint8_t c = peek();
        if (!is_letter(c)) {
            if (at_end())
                return S_END;
            advance();
            // A backslash in front of a line end means a paragraph end, which keyword knows as
            // '\n'. Of a CR LF pair only the CR is taken here; get() then drops the LF as an
            // ordinary line end.
            if (c == '\r' || c == '\f')
                c = '\n';
            keep(c);
            // Stops at the first character that is no hex digit, so the word may be shorter than
            // three characters. spec_char checks for that.
            if (c == '\'')
                for (int i = 0; i < 2 && hex(char(peek())) >= 0; ++i) {
                    keep(peek());
                    advance();
                }
            return S_WORD;
        }
        while (is_letter(peek())) {
            keep(peek());
            advance();
        }
        // The minus belongs to the word only if a digit follows. In \b-x it is left in place and
        // comes in as text.
        if (peek() == '-' && peek(1) >= '0' && peek(1) <= '9') {
            keep('-');
            advance();
        }
        while (peek() >= '0' && peek() <= '9') {
            keep(peek());
            advance();
        }
        // This one blank is a delimiter, not text. Further blanks stay and reach the document.
        if (peek() == ' ')
            advance();
        return S_WORD;
    }

    // Text up to a line end, a group, a control word, the file's end or (in tables) a ';'; split
    // where it grows too long.
    int run(bool table)
    {
        // Each pass adds at most one character, so the length test at the top is enough for both
        // branches. A run cut here continues with the next call of get(). The result can be empty
        // when the run held nothing but control bytes.
        while (text_.size() < RTF_TOKEN) {
            const uint8_t c = peek();
            if (at_end() || c == '\r' || c == '\n' || c == '{' || c == '}' || (table && c == ';'))
                break;
            if (c == '\\') {
                const uint8_t n = peek(1);
                if (n != '\\' && n != '{' && n != '}')
                    break;
                advance();
                text_.push_back(char(n));
                advance();
                continue;
            }
            advance();
            if (c >= 32)  // control bytes never reach the stream
                text_.push_back(char(c));
        }
        return S_TEXT;
    }

    const FileBytes& in_;
    Progress* progress_;
    size_t at_ = 0;
    std::string text_;
};

// What keyword answers besides 0: the import ends (cancelled or failed), or the group ended.
constexpr int32_t kGroupEnded = 2;

class Reader {
public:
    Reader(const FileBytes& in, const uint32_t* iflags, TextSink& out, Progress* progress)
        : scan_(in, progress), iflags_(iflags), out_(out), faces_(kChooser)
    {
    }

    int32_t head()
    {
        // Takes the opening brace off the input, so run() has to call this before it reads the
        // first control word.
        return scan_.get(false) == S_OPEN ? 0 : fail(RTF_ANOTRTF);
    }

    int32_t run(bool (*confirm)())
    {
        // The alert has already been shown by fail(), so only the code is passed on.
        if (head() != 0)
            return TD_FAILED;
        faces_.reset();
        chset_ = 0;
        deffon_ = 0;
        lang_ = 0;
        deftab_ = td_twips(720);
        style_ = RtfStyle{};
        style_.set_align(1);
        // Asked once the file has proved to begin with a group and before any text is read. The
        // settings may change during the call; flags() reads them through the pointer each time,
        // so the new values hold for the whole text.
        if (confirm && !confirm())
            return TD_CANCEL;
        if (scan_.get(false) != S_WORD)
            return fail(RTF_ACORRUPT);
        const std::string& w = scan_.text();
        if (w.compare(0, 3, "rtf") != 0)
            return fail(RTF_ANOTRTF);
        // The word is the name and the version together: "rtf1" and "rtf0" pass, a bare "rtf" or
        // "rtf2" gets the version alert.
        if (w.size() < 4 || (w[3] != '1' && w[3] != '0'))
            return fail(RTF_AVERSION);
        // A missing or late character-set word leaves ansi.
        int32_t r = read(1);
        if (r == kGroupEnded)
            r = 0;
        return r;
    }

private:
    static inline const FontChooser kChooser{"ChooseFontRTF", true, true};

    int32_t fail(int alert)
    {
        mst_alert(alert);
        return TD_FAILED;
    }
    uint32_t flags() const { return *iflags_; }

    // One group's content, up to its close. Only the document's own group starts from the default
    // font and size; a group inside it starts from the formatting of the group around it (word
    // processors put nearly every run in a group of its own: a heading's size would go).
    int32_t read(int depth)
    {
        if (depth == 1) {
            style_.FntNr = deffon_;
            style_.FntSz = kDefaultHalfPoints;
        }
        for (;;) {
            const int s = scan_.get(false);
            int32_t r = 0;
            switch (s) {
            case S_END:
            case S_CLOSE: return 0;
            case S_OPEN: {
                // Every nested group is a recursive call, so this limit is also what bounds the
                // use of the stack.
                if (depth >= RTF_MAXDEPTH)
                    return fail(RTF_ACORRUPT);
                // The formatting in force is put back after the group, but oldstyle_ is not: it
                // tells what the stream holds, and that does not change when a group closes. The
                // next text then differs from it and gets a fresh style. In "{\b x}y" the y
                // returns to normal this way.
                const RtfStyle saved = style_;
                const uint32_t saved_uc = uc_;
                // A pending count of characters to skip does not cross a group's border, neither
                // inwards nor outwards.
                skip_ = 0;
                r = read(depth + 1);
                style_ = saved;
                uc_ = saved_uc;
                skip_ = 0;
                break;
            }
            case S_SEMI:
                // A ';' arrives as its own symbol only where a run would begin with it; inside a
                // run it is ordinary text. It therefore counts as one character here, to be
                // skipped or written.
                if (skip_ > 0)
                    --skip_;
                else
                    r = insert_text(";");
                break;
            case S_WORD: {
                // A copy, because keyword may go on scanning (font table, stylesheet, skipped
                // groups), and that overwrites the scanner's buffer.
                const std::string w = scan_.text();
                // The stand-in of a Unicode character counts a control word or escape as one.
                if (skip_ > 0) {
                    --skip_;
                    break;
                }
                r = keyword(w);
                // The keyword has already consumed this group's closing brace. Reading on would
                // take the next brace, the one of the group around it, for ours.
                if (r == kGroupEnded)
                    return 0;
                break;
            }
            case S_TEXT:
                if (!scan_.text().empty()) {
                    std::string t = scan_.text();
                    // Counted in bytes of the file, so the skipping comes before the conversion,
                    // which can drop characters. With a count of 1, "?abc" becomes "abc"; if the
                    // run is shorter than the count, the rest of the count stays for the next
                    // symbol.
                    const size_t drop = std::min<size_t>(skip_, t.size());
                    skip_ -= uint32_t(drop);
                    t.erase(0, drop);
                    t = in_text(t);
                    if (!t.empty())
                        r = insert_text(t);
                }
                break;
            }
            if (r != 0)
                return r;
        }
    }

    // Skips the rest of the group the scanner is in.
    void skip_scope()
    {
        // depth counts the groups opened since the call. In "{a}b}" the first close takes it from
        // 1 to 0, and the second finds 0 and returns. That last brace is consumed, so the caller
        // must treat its own group as ended.
        for (int depth = 0;;) {
            const int s = scan_.get(false);
            if (s == S_END)
                return;
            if (s == S_OPEN)
                ++depth;
            else if (s == S_CLOSE && depth-- == 0)
                return;
        }
    }

    int32_t code(uint8_t c) { return insert_text(std::string(1, char(c))); }

    int32_t keyword(const std::string& word)
    {
        if (word.empty())
            return 0;
        const Word w = split(word);
        const std::string_view n = w.name;
        // Symbols that are one character long are settled first, then words that produce text,
        // then those about the document, and what is left goes to style_change. A word known to
        // none of them is ignored, and its text still comes in.
        switch (word[0]) {
        case '\n': return code(CC_PARA);
        case '\'': return spec_char(word);
        // Everything behind \* up to the end of its group is dropped, whatever the word that
        // follows it.
        case '*': skip_scope(); return kGroupEnded;
        case '-': return code(CC_HYPH);
        case '~': return code(CC_HSPACE);
        case '_': return code(CC_IHYPH);
        case '\\':
        case '{':
        case '}': return insert_text(word.substr(0, 1));
        }
        // These characters are written as they stand, without in_char, so the file's character set
        // does not affect them.
        static const struct {
            const char* w;
            uint8_t c;
        } chars[] = {{"bullet", 149}, {"lquote", 145}, {"rquote", 146}, {"ldblquote", 147},
                     {"rdblquote", 148}, {"endash", 150}, {"emdash", 151}};
        for (const auto& c : chars)
            if (n == c.w)
                return code(c.c);
        // The braces build a string of exactly two bytes, the code and a zero. insert_text takes
        // the length from the string, so the zero gets through.
        if (n == "chdate" || n == "chdpl" || n == "chdpa")
            return insert_text(std::string{char(CC_DATE), '\0'});
        if (n == "chtime")
            return insert_text(std::string{char(CC_TIME), '\0'});
        if (n == "chpgn")
            return insert_text(std::string{char(CC_PGNUM), '\0'});
        if (n == "line")
            return code(CC_HEOL);
        // A table comes out as lines of text: each cell ends in a tab and each row in a paragraph
        // end.
        if (n == "par" || n == "sect" || n == "row")
            return code(CC_PARA);
        if (n == "page")
            return code((flags() & RTF_PAGEPIPE) ? CC_PIPE : CC_PARA);
        if (n == "column")
            return (flags() & RTF_COLDEL) ? 0 : code(CC_PIPE);
        if (n == "tab" || n == "cell")
            return insert_text(std::string{' ', char(CC_TAB)}, true);
        if (n == "cpg" || n == "ansicpg") {
            // Only the listed code pages stop the import. Other numbers are accepted and change
            // nothing; the conversion follows the character-set word alone.
            if (std::find(std::begin(kUnsupported), std::end(kUnsupported), w.num) != std::end(kUnsupported))
                return fail(RTF_ACODEPAGE);
            return 0;
        }
        if (n == "ansi" || n == "mac" || n == "pc" || n == "pca") {
            chset_ = n == "ansi" ? 0 : n == "mac" ? 1 : n == "pc" ? 2 : 3;
            return 0;
        }
        if (n == "deff") {
            // The head names it before any text: text that names no font is in it, in every group.
            deffon_ = w.num >= 0 && w.num < int64_t(FontFaces::kFonts) ? uint32_t(w.num) : 0;
            style_.FntNr = deffon_;
            return 0;
        }
        if (n == "deftab") {
            deftab_ = td_twips(clamp16(w.num));
            return 0;
        }
        if (n == "deflang") {
            lang_ = uint16_t(w.num);
            return 0;
        }
        if (n == "fonttbl")
            return fonttable();
        if (n == "stylesheet")
            return stylesheet();
        if (n == "colortbl" || n == "field" || n == "footnote" || n == "footer" || n == "footerf" ||
            n == "header" || n == "headerf" || n == "info" || n == "object" || n == "pict") {
            // None of these groups brings anything into the text. Their content is skipped here so
            // that read does not insert it.
            skip_scope();
            return kGroupEnded;
        }
        for (const char* p : {"expnd", "kerning", "marg", "paper"})
            if (n.substr(0, std::strlen(p)) == p)
                return 0;
        if (n == "u" && w.has_num) {
            // A Unicode character that Windows ANSI has comes in, and its stand-in is skipped;
            // another one is imported as its stand-in.
            const int32_t a = ansi_of_unicode(uint32_t(w.num < 0 ? w.num + 65536 : w.num) & 0xFFFF);
            // Nothing is set to be skipped in this case, so the substitute that follows in the
            // file is read as normal text.
            if (a < 32)
                return 0;
            skip_ = uc_;
            return code(a == kAnsiSoftHyphen ? uint8_t(CC_HYPH) : uint8_t(a));
        }
        if (n == "uc" && w.has_num) {
            // The limit keeps a wild count from swallowing the text behind the character. With 0
            // nothing is skipped.
            uc_ = uint32_t(std::clamp<int64_t>(w.num, 0, 16));
            return 0;
        }
        if (n == "pard") {
            // Character formatting is left alone here; putting that back is the task of \plain.
            style_.StyNr = 0;
            style_.set_align(1);
            style_.fi = style_.li = style_.ri = style_.sb = style_.sa = 0;
            style_.tabs.clear();
            return 0;
        }
        if (n == "plain") {
            // Back to the character formatting of style 0, not to a fixed default, so a document
            // whose normal style has 20 half points returns to 20. The language is the exception
            // and comes from the document's head. Paragraph properties are not touched.
            RtfStyle s0;
            if (int32_t r = find_style(0, &s0); r != 0)
                return r;
            style_.Code = (style_.Code & ~kCharBits) | (s0.Code & kCharBits);
            style_.FntNr = s0.FntNr;
            style_.FntSz = s0.FntSz;
            style_.cf = s0.cf;
            style_.cb = s0.cb;
            style_.Lang = lang_;
            return 0;
        }
        return style_change(w, &style_, false);
    }

    // Formatting words, in the text (sheet false) or in a stylesheet entry.
    int32_t style_change(const Word& w, RtfStyle* st, bool sheet)
    {
        const std::string_view n = w.name;
        // An attribute word without a number switches on and one with 0 switches off: \b and \b1
        // set bold, \b0 clears it.
        const bool on = !w.has_num || w.num != 0;
        auto bit = [&](uint32_t b, bool set) { st->Code = set ? (st->Code | b) : (st->Code & ~b); };
        if (n == "b")
            bit(kBold, on);
        else if (n == "i")
            bit(kItalic, on);
        else if (n == "ul" || n == "uld" || n == "uldb" || n == "ulw")
            bit(kUnderline, on);
        else if (n == "ulnone")
            bit(kUnderline, false);
        else if (n.substr(0, 2) == "up" || n == "super")
            bit(kSuper, on);
        else if (n.substr(0, 2) == "dn" || n == "sub")
            bit(kSub, on);
        else if (n == "nosupersub")
            bit(kSuper | kSub, false);
        else if (n == "caps")
            bit(kCaps, on);
        else if (n == "shad")
            bit(kShadow, on);
        else if (n == "outl")
            bit(kOutline, on);
        else if (n == "v")
            bit(kHidden, on);
        else if (n == "strike") {
            // Struck-out text comes in underlined unless the setting says to ignore it.
            if (!(flags() & RTF_STRIKE))
                bit(kUnderline, on);
        } else if (n == "ql")
            st->set_align(1);
        else if (n == "qc")
            st->set_align(2);
        else if (n == "qj")
            st->set_align(3);
        else if (n == "qr")
            st->set_align(4);
        else if (n == "f" && w.has_num) {
            // A number outside the table falls back to the document's default font. own_font
            // records that the entry named a font itself, which nest_get_style needs to let it win
            // over its base.
            st->FntNr = w.num >= 0 && w.num < int64_t(FontFaces::kFonts) ? uint32_t(w.num) : deffon_;
            st->own_font = true;
        } else if (n == "fs" && w.has_num) {
            st->FntSz = uint32_t(std::clamp<int64_t>(w.num, 0, 0xFFFF));
            st->own_size = true;
        } else if (n == "lang")
            st->Lang = uint16_t(w.num);
        else if (n == "sb")
            st->sb = clamp16(w.num);
        else if (n == "sa")
            st->sa = clamp16(w.num);
        else if (n == "sl")
            st->sl = clamp16(w.num);
        else if (n == "fi")
            st->fi = clamp16(w.num);
        else if (n == "li")
            st->li = clamp16(w.num);
        else if (n == "ri")
            st->ri = clamp16(w.num);
        else if (n == "tx") {
            // Tab stops beyond the limit are dropped without ending the import.
            if (st->tabs.size() < RTF_MAXTABS)
                st->tabs.push_back(clamp16(w.num));
        } else if (n == "s" && w.has_num && !sheet) {
            // In the text a style replaces the whole formatting, so words in front of \s lose
            // their effect and those behind it adjust the style. In a stylesheet entry the same
            // word gives the entry's number, and get_style handles it before it could come here.
            if (w.num < 0 || w.num > int64_t(RTF_MAXSTYLE))
                return 0;
            RtfStyle s;
            // Resolved into a copy first, so that a failure leaves the current formatting as it
            // was.
            if (int32_t r = find_style(uint32_t(w.num), &s); r != 0)
                return r;
            *st = s;
        }
        return 0;
    }

    int32_t spec_char(const std::string& word)
    {
        // The apostrophe and both digits are required; a shorter escape is ignored. For \'e9 the
        // two digits give 0xE << 4 | 9 = 0xE9, still in the file's character set.
        if (word.size() < 3)
            return 0;
        const uint8_t c = in_char(uint8_t(hex(word[1]) << 4 | hex(word[2])));
        return c == 0 ? 0 : code(c);
    }

    // A character of the file's character set in ours; 0 for none. The ANSI soft hyphen is a
    // hyphenation point here: our code 0xAD is the hyphen key's, which goes out as '-'.
    uint8_t in_char(uint8_t c) const
    {
        if (chset_ == 0 && c == kAnsiSoftHyphen)
            return CC_HYPH;
        static const int tables[4] = {TT_ANSI, TT_MAC, TT_437, TT_850};
        c = tr_in(tables[chset_], c);
        // Results below 32 would act as control codes in the stream, so they count as no
        // character.
        return c < 32 ? 0 : c;
    }
    // Plain text in the file's character set, as spec_char takes an escape.
    std::string in_text(const std::string& t) const
    {
        // Characters without a counterpart disappear, so the result can be shorter than the input
        // or even empty; read tests for that before inserting.
        std::string out;
        out.reserve(t.size());
        for (char ch : t)
            if (const uint8_t c = in_char(uint8_t(ch)); c != 0)
                out.push_back(char(c));
        return out;
    }

    // The font table: entries in groups or one after another, each ended by ';'.
    int32_t fonttable()
    {
        // 0 is the table's own group, whose opening brace is already consumed, and 1 is an entry
        // in braces. For "{\f0 Arial;}}" the brace leads to 1, \f0 selects slot 0, the ';' stores
        // "Arial", the first close returns to 0 and the second ends the table.
        int depth = 0;
        size_t cur = 0;
        bool have = false;
        std::string name;
        auto store = [&] {
            // have makes sure that an entry is stored once: the ';' clears it, so the closing
            // brace behind it stores nothing more. An entry without a ';' is stored by its brace
            // instead.
            if (have) {
                have = false;
                size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
                faces_.set_name(cur, b == std::string::npos ? std::string_view() : std::string_view(name).substr(b, e - b + 1));
            }
            name.clear();
        };
        for (;;) {
            const int s = scan_.get(true);
            switch (s) {
            case S_END: return 0;
            case S_OPEN:
                if (depth == 1) {
                    skip_scope();  // an alternative name or panose numbers
                    break;
                }
                ++depth;
                name.clear();
                break;
            case S_CLOSE:
                if (depth == 0)
                    return kGroupEnded;
                store();
                --depth;
                break;
            case S_SEMI: store(); break;
            // Added to, not assigned, since a line end or an escape can split a name into several
            // runs.
            case S_TEXT: name += scan_.text(); break;
            case S_WORD: {
                const Word w = split(scan_.text());
                if (w.name == "f" && w.has_num) {
                    // The number is used as an index into the faces. An impossible one here fails
                    // the import, while the same word in the text merely falls back to the default
                    // font.
                    if (w.num < 0 || w.num >= int64_t(FontFaces::kFonts))
                        return fail(RTF_ACORRUPT);
                    cur = size_t(w.num);
                    have = true;
                    faces_.reset(cur);
                    name.clear();
                } else if (w.name == "*") {
                    // The rest of the group is skipped together with its closing brace, so the
                    // depth has to go down here. At depth 0 that brace was the table's own.
                    skip_scope();
                    if (depth > 0)
                        --depth;
                    else
                        return kGroupEnded;
                }
                break;
            }
            }
        }
    }

    // The stylesheet: one group per entry.
    int32_t stylesheet()
    {
        for (;;) {
            const int s = scan_.get(true);
            if (s == S_END)
                return 0;
            if (s == S_CLOSE)
                break;
            // get_style consumes the entry up to its closing brace, so a close seen in this loop
            // belongs to the stylesheet itself. Words and text between entries are ignored.
            if (s == S_OPEN)
                if (int32_t r = get_style(); r != 0)
                    return r;
        }
        RtfStyle o;
        o.set_align(1);
        o.FntNr = deffon_;
        o.Lang = lang_;
        oldstyle_ = o;
        return kGroupEnded;
    }

    int32_t get_style()
    {
        RtfStyle st;
        st.FntNr = deffon_;
        // A size of 0 and a next style of 255 mean "not given". nest_get_style replaces them when
        // an entry without a base is resolved, so such an entry gets 24 half points.
        st.FntSz = 0;
        st.StyNxt = 255;
        st.flags = kParaStyle;
        bool stored = false;
        for (;;) {
            const int s = scan_.get(true);
            switch (s) {
            case S_END: return 0;
            case S_OPEN: skip_scope(); break;
            case S_CLOSE: return stored ? 0 : store_style(st);
            case S_SEMI:
                // The first ';' completes the entry; after that the loop only looks for the
                // closing brace. An entry without a ';' is stored at the brace.
                if (!stored) {
                    stored = true;
                    if (int32_t r = store_style(st); r != 0)
                        return r;
                }
                break;
            case S_TEXT: break;  // the name
            case S_WORD: {
                const Word w = split(scan_.text());
                const std::string_view n = w.name;
                // Clamped before the cast: a negative number becomes 0 and does not turn into a
                // huge index.
                const uint32_t num = uint32_t(std::clamp<int64_t>(w.num, 0, UINT32_MAX));
                if (n == "s" || n == "cs" || n == "ds") {
                    // A style is followed by itself unless \snext, coming later in the entry,
                    // names another.
                    st.StyNr = st.StyNxt = num;
                    // kSectStyle has the bits of both other kinds set, so it serves as the mask
                    // that clears the old kind.
                    st.flags = (st.flags & ~kSectStyle) | (n == "s" ? kParaStyle : n == "cs" ? kCharStyle : kSectStyle);
                } else if (n == "sbasedon") {
                    st.Basedon = num;
                } else if (n == "snext") {
                    st.StyNxt = num;
                } else if (n == "additive") {
                    st.flags |= 0x10;
                } else if (n == "keep") {
                    st.flags |= 0x1;
                } else if (n == "keepn") {
                    st.flags |= 0x2;
                } else if (n == "cf") {
                    st.cf = uint16_t(num);
                } else if (n == "cb") {
                    st.cb = uint16_t(num);
                } else if (n != "*" && n != "keycode" && n != "ar" && n != "pagebb") {
                    if (int32_t r = style_change(w, &st, true); r != 0)
                        return r;
                }
                break;
            }
            }
        }
    }

    int32_t store_style(RtfStyle st)
    {
        // A style with too high a number is left out without an alert. This also bounds the size
        // of the table below.
        if (st.StyNr > RTF_MAXSTYLE)
            return 0;
        st.defined = true;
        // Growing the table leaves gaps for numbers not seen yet. Their defined flag is false, and
        // looking one up yields preset().
        if (sheet_.size() <= st.StyNr)
            sheet_.resize(st.StyNr + 1);
        sheet_[st.StyNr] = st;
        if (st.StyNr != 0 || (st.flags & kSectStyle) != kParaStyle)
            return 0;
        RtfStyle resolved;
        if (int32_t r = find_style(0, &resolved); r != 0)
            return r;
        // insert_ruler and insert_style write what style_ holds, so the resolved style 0 must be
        // put there first. This way the stream begins with the document's normal formatting.
        style_ = resolved;
        insert_ruler();
        return insert_style();
    }

    // Entry 0 before the stylesheet defines it, and every entry it does not define.
    RtfStyle preset() const
    {
        RtfStyle s;
        s.set_align(1);
        s.FntNr = 0;
        s.FntSz = kDefaultHalfPoints;
        s.Lang = lang_;
        s.defined = true;
        return s;
    }

    // Style n resolved through its bases into *out; 0 or TD_FAILED when the chain is too long.
    int32_t nest_get_style(uint32_t n, int depth, RtfStyle* out)
    {
        // The limit also catches styles based on each other in a circle, such as 1 on 2 and 2 on
        // 1, which would otherwise recurse without end.
        if (depth > RTF_MAXBASED)
            return fail(RTF_ACORRUPT);
        if (n >= sheet_.size() || !sheet_[n].defined) {
            *out = preset();
            return 0;
        }
        const RtfStyle& e = sheet_[n];
        // The end of the chain: the entry is taken whole and whatever it left open is filled in,
        // so the styles built on it start from complete values.
        if (e.Basedon == kBasedOnNothing) {
            *out = e;
            if (out->align() == 0)
                out->set_align(1);
            if (out->FntSz == 0)
                out->FntSz = kDefaultHalfPoints;
            if (out->FntNr == 255)
                out->FntNr = 0;
            if (out->StyNxt == 255)
                out->StyNxt = 0;
            if (out->Lang == 0)
                out->Lang = lang_;
        } else {
            // The base is resolved first, into the same *out, and this entry's own values are then
            // laid over it.
            if (int32_t r = nest_get_style(e.Basedon, depth + 1, out); r != 0)
                return r;
            out->Code |= e.Code & kCharBits;
            if (out->align() == 0)
                out->set_align(e.align());
            // A derived style's own font and size win over its base's.
            if (e.own_font)
                out->FntNr = e.FntNr;
            if (e.own_size && e.FntSz != 0)
                out->FntSz = e.FntSz;
            if (out->Lang == 0)
                out->Lang = e.Lang;
            // A zero counts as not given and keeps the base's value. If the base has li 720 and
            // the entry only fi -360, the result has both.
            for (auto [dst, src] : {std::pair{&out->fi, e.fi}, {&out->li, e.li}, {&out->ri, e.ri},
                                    {&out->sb, e.sb}, {&out->sa, e.sa}, {&out->sl, e.sl}})
                if (src != 0)
                    *dst = src;
            // Tab stops replace the base's list as a whole; the two are not merged.
            if (!e.tabs.empty())
                out->tabs = e.tabs;
        }
        // Set last, because *out still carries the number of the base it was filled from.
        out->StyNr = n;
        return 0;
    }

    int32_t find_style(uint32_t n, RtfStyle* out)
    {
        return nest_get_style(n, 0, out);
    }

    // blank_tab: s is a blank and a tab, the blank left out where the line has no text yet or
    // ends in a blank or a tab (read back, the writer's tabs would gain blanks).
    int32_t insert_text(std::string_view s, bool blank_tab = false)
    {
        // Hidden text has three ways: 2 drops it, 0 turns it into a comment, and any other value
        // lets it in as normal text.
        const uint32_t hidden = flags() & RTF_HIDDEN;
        if ((style_.Code & kHidden) && hidden == 2)
            return 0;
        if (s.empty())
            return 0;
        // Formatting words only change style_; the ruler is written here, when text actually
        // arrives. A whole series of such words therefore leads to one ruler at most, and one that
        // is undone before the next text leads to none.
        if (!have_ruler_ || !style_.same_para(oldstyle_)) {
            copy_para();
            insert_ruler();
        }
        const bool remark = (style_.Code & kHidden) && hidden == 0;
        // A comment needs no style, so oldstyle_ stays untouched by hidden text, and visible text
        // behind it is still compared with what was last written.
        if (!remark && (!have_style_ || !style_.same_char(oldstyle_))) {
            copy_char();
            if (int32_t r = insert_style(); r != 0)
                return r;
        }
        if (remark) {
            remark_text(s);
            return 0;
        }
        // After "a" the blank and the tab both go out; a second tab straight behind them finds the
        // last character to be a tab and goes out alone. line_text_ is tested first because
        // last_text_ keeps its value across line ends.
        if (blank_tab && (!line_text_ || last_text_ == ' ' || last_text_ == CC_TAB))
            s.remove_prefix(1);
        out_.put(s);
        lastchar_ = uint8_t(s.back());
        // The offset in the stream where s begins. It is raised before each character is looked
        // at, so it then points just behind that character.
        size_t at = out_.stream().size() - s.size();
        for (const char ch : s) {
            const auto c = uint8_t(ch);
            ++at;
            if (c == CC_PARA) {
                // The next paragraph begins behind this code, and its ruler belongs there. Length
                // 0 says that it has none of its own yet, so a later insert_ruler inserts one and
                // replaces nothing.
                ruler_at_ = at;
                ruler_len_ = 0;
            }
            if (c == CC_PARA || c == CC_HEOL || c == CC_PIPE)
                line_text_ = false;
            else if (c >= 32 || c == CC_TAB)
                line_text_ = true;
            if (c >= 32 || c == CC_TAB)
                last_text_ = c;
        }
        return 0;
    }

    // Hidden text as a comment: its characters, after the comment that ends the stream when
    // there is one.
    void remark_text(std::string_view s)
    {
        std::string& t = out_.stream();
        for (char ch : s) {
            if (uint8_t(ch) < 32)
                continue;
            // A comment has a head of four bytes: the code, a zero and the length with its high
            // byte first. For 300 characters the length bytes are 1 and 44.
            const size_t at = remark_at_;
            // It can grow only while it is the last thing in the stream, which remark_end_ shows,
            // and while its length fits into 16 bits. Otherwise a new comment is started.
            const bool extend = at != std::string::npos && at + 4 <= t.size() && uint8_t(t[at]) == CC_REMARK &&
                                t.size() - at - 4 < 0xFFFF && t.size() == remark_end_;
            if (!extend) {
                remark_at_ = t.size();
                t.push_back(char(CC_REMARK));
                t.append(3, '\0');
            }
            t.push_back(ch);
            const size_t n = t.size() - remark_at_ - 4;
            // Rewritten after each character, so the comment is complete at any moment and needs
            // no closing step.
            t[remark_at_ + 2] = char(n >> 8);
            t[remark_at_ + 3] = char(n);
            remark_end_ = t.size();
        }
    }

    void copy_para()
    {
        oldstyle_.set_align(style_.align());
        oldstyle_.fi = style_.fi;
        oldstyle_.li = style_.li;
        oldstyle_.ri = style_.ri;
        oldstyle_.sb = style_.sb;
        oldstyle_.sa = style_.sa;
        oldstyle_.sl = style_.sl;
        oldstyle_.tabs = style_.tabs;
    }
    void copy_char()
    {
        oldstyle_.Code = (oldstyle_.Code & ~kCharBits) | (style_.Code & kCharBits);
        oldstyle_.FntNr = style_.FntNr;
        oldstyle_.FntSz = style_.FntSz;
        oldstyle_.Lang = style_.Lang;
        oldstyle_.cf = style_.cf;
        oldstyle_.cb = style_.cb;
    }

    void insert_ruler()
    {
        std::string& t = out_.stream();
        // Properties given inside a paragraph (a tab stop behind a list's bullet, spacing in
        // front of \par) are the whole paragraph's: it keeps one ruler, at its start.
        if (lastchar_ == CC_PARA || t.empty()) {
            ruler_at_ = t.size();
            ruler_len_ = 0;
        }
        // The paragraph's text is set aside, the old ruler cut off, the new one written and the
        // text put back. With a ruler of 20 bytes at 100 and a stream of 150, the tail is the 30
        // bytes from 120; a new ruler of 24 bytes makes the stream 154 long.
        std::string tail = t.substr(ruler_at_ + ruler_len_);
        t.resize(ruler_at_);
        // A comment behind the ruler moves with the tail, so its offsets change by the difference
        // between the two lengths: in the same example 130 becomes 110 and then 134. A comment in
        // front of the ruler keeps its place.
        const bool remark_behind = remark_at_ != std::string::npos && remark_at_ >= ruler_at_;
        if (remark_behind) {
            remark_at_ -= ruler_len_;
            remark_end_ -= ruler_len_;
        }
        have_ruler_ = true;
        std::vector<int32_t> tabs(style_.tabs.size());
        for (size_t i = 0; i < tabs.size(); ++i)
            tabs[i] = td_twips(style_.tabs[i]);
        // The ruler counts alignment from 0, the style from 1, and an alignment that was not given
        // becomes 0 as well.
        const uint32_t a = style_.align();
        // The file gives the first line's indent relative to the left indent, while the ruler
        // takes the sum: li 720 with fi -360 puts the first line at 360 twips.
        out_.ruler(uint16_t(a == 0 ? 0 : a - 1), td_twips(style_.li), td_twips(style_.ri),
                   td_twips(style_.li + style_.fi), tabs.data(), tabs.size());
        ruler_len_ = t.size() - ruler_at_;
        if (remark_behind) {
            remark_at_ += ruler_len_;
            remark_end_ += ruler_len_;
        }
        t += tail;
    }

    int32_t insert_style()
    {
        bool slant = false;
        // Bold and italic take part in choosing the face and set no flag of their own below. slant
        // comes back from that choice and is what sets 0x40.
        const int32_t font = faces_.resolve(style_.FntNr, style_.Code & (kBold | kItalic), &slant);
        if (font == CF_CANCEL)
            return TD_CANCEL;
        STYD d{};
        d.vnum = 0x100;
        d.flags = 0x600F00;
        if (style_.Code & kUnderline)
            d.flags |= 0x1;
        if (style_.Code & kShadow)
            d.flags |= 0x4;
        if (style_.Code & kSuper)
            d.flags |= 0x8;
        if (style_.Code & kSub)
            d.flags |= 0x10;
        if (slant)
            d.flags |= 0x40;
        // CF_CANCEL has been dealt with above; any other negative answer falls back to font 0.
        d.fntnum = uint16_t(std::max(font, 0));
        d.fheight = td_halfpoints(style_.FntSz);
        d.uoff = 15000;
        d.uwidth = 10000;
        d.confac = 90000;
        d.itoff = 12000;
        d.trdef = RDEF{4, 0, 0, 0, 0};
        d.ordef = d.trdef;
        const int32_t r = out_.style(d);
        if (r >= 0) {
            // The stream no longer ends in a paragraph code, so an insert_ruler from here on
            // replaces this paragraph's ruler and does not start another. Both fields change only
            // if the style was really written.
            lastchar_ = CC_STYLE;
            have_style_ = true;
        }
        return r;
    }

    Scanner scan_;
    const uint32_t* iflags_;
    TextSink& out_;
    FontFaces faces_;
    std::vector<RtfStyle> sheet_;
    // style_ is the formatting in force, oldstyle_ the one insert_text compares it with; a
    // difference makes it write a ruler or a style.
    RtfStyle style_, oldstyle_;
    uint8_t chset_ = 0, lastchar_ = 0;
    bool line_text_ = false;  // the line has characters or tabs
    uint8_t last_text_ = 0;   // the last of them
    uint32_t uc_ = 1;    // stand-in characters behind a \\u character, as \\uc sets them in a group
    uint32_t skip_ = 0;  // of them still to skip
    bool have_ruler_ = false, have_style_ = false;
    uint32_t deffon_ = 0;
    uint16_t lang_ = 0;
    int32_t deftab_ = 0;
    // npos means that there has been no comment yet. insert_ruler has to correct both offsets
    // whenever it moves the text they point into.
    size_t remark_at_ = std::string::npos, remark_end_ = 0;
    size_t ruler_at_ = 0, ruler_len_ = 0;  // where the current paragraph's ruler stands, its size
};

}  // namespace

int32_t rtf_head(const FileBytes& in)
{
    // A reader of its own with an empty sink: it looks at the first symbol only, so the import
    // proper starts again from the first byte.
    uint32_t flags = RTF_DEFAULT;
    TextSink none;
    return Reader(in, &flags, none, nullptr).head();
}

int32_t rtf_import(const FileBytes& in, const uint32_t* iflags, TextSink& out, bool (*confirm)(), Progress* progress)
{
    // iflags is kept as a pointer, not copied, so it must stay valid for the whole run, and
    // confirm may change what it points to.
    return Reader(in, iflags, out, progress).run(confirm);
}
