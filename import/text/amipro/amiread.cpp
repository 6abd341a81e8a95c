// The Ami Pro reader. The file is lines; bracketed lines open sections, of which only the version,
// encryption, the tags and "[edoc]" matter. The text after "[edoc]" is read byte by byte: "@name@"
// switches to a tag, "<code>" is an inline code, and a single '>' ends the text. Every buffer is
// bounded; longer input is cut.

#include "amiread.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mstart.h"

namespace {

// Bits of FntFlags.
constexpr uint32_t kItalic = 0x002, kUnder = 0x004, kUnderLow = 0x008, kUnderLower = 0x010, kSuper = 0x020,
                   kSub = 0x040, kUpper = 0x100, kLower = 0x200, kInitial = 0x400;

// Sizes are kept at 3760 units a point, so 12 points make 45120.
constexpr uint32_t kTwelvePoints = 45120;
// kUnresolved marks a typeface not yet looked up and is also the lookup's answer while it is
// missing. kCancelled is negative as well, so insert_style writes no style for it.
constexpr int32_t kUnresolved = -1, kCancelled = -5;
// Neither 0 nor negative, so run can tell the end of the text from an ignored section and from a
// refusal.
constexpr int32_t kEdoc = 0x7FFF;
constexpr size_t kLineBuffer = 200;
constexpr size_t kCodeBuffer = 200;

const FontChooser kChooser{"ChooseFontAmi", false, false};

// Serves both as a stored tag and as the formatting in force. FntNo caches the font found for
// TypeFace, so it has to be reset whenever the typeface changes.
struct TAGS {
    std::string TagName;
    std::string TypeFace = "Arial";
    int32_t FntNo = kUnresolved;
    uint32_t FntSize = kTwelvePoints;
    uint32_t FntColor = 0;
    uint32_t FntFlags = 0;
    uint8_t align = 0;
};

// The file's flags number as FntFlags.
constexpr struct {
    // Several file bits share one flag: 0x004, 0x008 and 0x040 all become kUnder, and 0x010 and
    // 0x020 both become kUpper.
    uint32_t file, flag;
} kEffects[] = {{0x002, kItalic},   {0x004, kUnder}, {0x008, kUnder},  {0x040, kUnder},
                {0x080, kUnderLow}, {0x100, kSuper}, {0x200, kSub},    {0x010, kUpper},
                {0x020, kUpper},    {0x400, kLower}, {0x800, kInitial}};

uint8_t align_of(int32_t v)
{
    // Only the low four bits choose the alignment, so 0x14 counts as 4 and gives 1.
    switch (v & 0xF) {
    case 2: return 3;
    case 4: return 1;
    case 8: return 2;
    default: return 0;  // 1, and what the ruler cannot show
    }
}

// Makes a single pass over the file, with at_ as the only position, so each method must consume
// exactly its own part of the input. run collects lines and read_section acts on the bracketed
// ones: parse_tag fills tags_, and "[edoc]" settles the fonts, writes a first ruler and style and
// hands the rest to parse_text. From there tag_ is the state in force; the methods for tags and
// inline codes change it and then write the ruler or style that the change calls for.
class Reader {
public:
    Reader(const FileBytes& in, TextSink& out) : in_(in), out_(out) {}

    // parse_doc
    int32_t run()
    {
        std::string line;
        int32_t c;
        while ((c = get()) >= 0) {
            // A carriage return ends a line; the line feed after it is below 0x20 and falls
            // through unused.
            if (c == '\r') {
                if (!line.empty() && line[0] == '[') {
                    const int32_t r = read_section(line);
                    if (r < 0)
                        return r;
                    if (r == kEdoc)
                        return 0;
                }
                line.clear();
            } else if (c >= 0x20) {
                // An overlong line is dropped and collected afresh, so of 250 characters only the
                // last 50 are compared with the section names.
                if (line.size() == kLineBuffer)
                    line.clear();
                line.push_back(char(c));
            }
        }
        // A file that ends without "[edoc]" still returns 0, with nothing put into the sink.
        return 0;
    }

private:
    int32_t get() { return at_ < in_.size ? in_.data[at_++] : -1; }

    int32_t read_section(const std::string& line)
    {
        if (line == "[encrypt]")
            return td_refuse(AMI_ACRYPT);
        if (line == "[ver]") {
            if (get_next_num() != 4)
                return td_refuse(AMI_AVERSION);
        } else if (line == "[tag]") {
            return parse_tag();
        } else if (line == "[edoc]") {
            // Fonts come first, because insert_style needs a font number to write the opening
            // style.
            find_font();
            insert_ruler();
            insert_style();
            parse_text();
            return kEdoc;
        }
        return 0;
    }

    // The next number: blanks, tabs and bytes above '9' skipped, the rest up to a line end.
    int32_t get_next_num()
    {
        std::string s;
        int32_t c;
        while ((c = get()) >= 0) {
            // Letters before or after the digits vanish here, so " 12pt" is read as 12. Bytes
            // below '0', such as a comma, are kept and end the number in the digit loop.
            if (c == ' ' || c == '\t' || (c > '9' && c < 0x80))
                continue;
            if (c == '\r' || c == '\n') {
                // Skipping empty lines also disposes of the line feed left over from a CR LF pair.
                if (s.empty())
                    continue;
                break;
            }
            if (s.size() < AMI_LINE - 1)
                s.push_back(char(c));
        }
        // Set only when nothing was collected, so a last number without a line end still counts.
        if (c < 0 && s.empty())
            eof_ = true;
        bool neg = false;
        size_t i = 0;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            neg = s[i++] == '-';
        int64_t v = 0;
        // Capping after each digit keeps the 64-bit product from overflowing however long the
        // digit string is, and the negated result still fits 32 bits.
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT32_MAX);
        return int32_t(neg ? -v : v);
    }

    // The next line holding a byte, cut to the buffer; blanks and tabs at its start skipped.
    std::string get_next_string(bool skip = true)
    {
        std::string s;
        int32_t c;
        while ((c = get()) >= 0) {
            if (c == '\r' || c == '\n') {
                if (s.empty())
                    continue;
                break;
            }
            if (skip && s.empty() && (c == ' ' || c == '\t'))
                continue;
            // The excess is read but not stored, so the next call starts on a new line and not in
            // the middle of this one.
            if (s.size() < AMI_LINE - 1)
                s.push_back(char(c));
        }
        if (c < 0 && s.empty())
            eof_ = true;
        return s;
    }

    // Steps over fields the import does not use. Stopping at the end of the file keeps a large
    // count from looping on without input.
    void numbers(int n)
    {
        for (int i = 0; i < n && !eof_; ++i)
            get_next_num();
    }

    int32_t parse_tag()
    {
        eof_ = false;
        TAGS t;
        t.TagName = get_next_string().substr(0, AMI_TAGNAME);
        // Only "[nfmt]" completes a tag, so it must be its last section. Lines not recognised are
        // passed over, and running out of file first is a refusal.
        for (;;) {
            const std::string line = get_next_string();
            if (eof_)
                return td_refuse(AMI_AINTAG);
            if (line == "[fnt]") {
                t.TypeFace = get_next_string().substr(0, AMI_TYPEFACE);
                // The file's size is in twentieths of a point: 240 gives (240 * 3760 + 10) / 20 =
                // 45120, which is 12 points. The product is taken in 64 bits, and negative sizes
                // become 0.
                t.FntSize = uint32_t(std::clamp<int64_t>((int64_t(get_next_num()) * 3760 + 10) / 20, 0, INT32_MAX));
                t.FntColor = uint32_t(get_next_num());
                const uint32_t f = uint32_t(get_next_num());
                t.FntFlags = 0;
                for (const auto& e : kEffects)
                    if (f & e.file)
                        t.FntFlags |= e.flag;
                t.FntNo = kUnresolved;
            } else if (line == "[algn]") {
                t.align = align_of(get_next_num());
                numbers(4);  // the unit and three indents
            } else if (line == "[spc]") {
                numbers(7);
            } else if (line == "[brk]") {
                numbers(1);
            } else if (line == "[line]") {
                numbers(10);
            } else if (line == "[spec]") {
                numbers(9);
            } else if (line == "[nfmt]") {
                numbers(3);
                for (int i = 0; i < 4 && !eof_; ++i)
                    get_next_string();
                // The count decides how many numbers follow, two per tab stop and one more, so it
                // is limited before it is doubled.
                const int32_t tabs = std::clamp(get_next_num(), 0, 0xFFFF);
                numbers(2 * tabs + 1);
                if (eof_)
                    return td_refuse(AMI_AINTAG);
                tags_.push_back(std::move(t));
                return 0;
            }
        }
    }

    // A typeface of the current document by exact name, asked for while missing.
    static int32_t lookup(const std::string& face)
    {
        Disable_Italic_Button = 1;
        int32_t n = IsFontAvailable(face.c_str(), face.size());
        // Asks again for as long as the answer is kUnresolved; a font number or a cancellation
        // ends the loop.
        while (n == kUnresolved)
            n = ReplaceFont(_hModule, kChooser.templ, face.c_str());
        return n;
    }

    void find_font()
    {
        for (size_t i = 0; i < tags_.size(); ++i) {
            if (tags_[i].FntNo != kUnresolved)
                continue;
            const int32_t n = lookup(tags_[i].TypeFace);
            // One answer serves all the tags with the same typeface, so the user is not asked
            // twice for it. A cancellation is stored in the same way.
            for (size_t k = i; k < tags_.size(); ++k)
                if (tags_[k].FntNo == kUnresolved && tags_[k].TypeFace == tags_[i].TypeFace)
                    tags_[k].FntNo = n;
            // Cancelling stops the questions for the remaining typefaces. Their tags stay
            // unresolved, and insert_style looks the font up if the text switches to one of them.
            if (n == kCancelled)
                break;
        }
        // Text before the first tag switch uses the first tag's typeface, but keeps the default
        // size, colour and alignment.
        if (tag_.FntNo == kUnresolved && !tags_.empty()) {
            tag_.TypeFace = tags_[0].TypeFace;
            tag_.FntNo = tags_[0].FntNo;
        }
    }

    void parse_text()
    {
        uint8_t prev = 0;
        int32_t c;
        while ((c = get()) >= 0) {
            const uint8_t b = uint8_t(c);
            // The byte after a special one decides its meaning: doubled, as in "@@" or "<<", it
            // stands for itself. Otherwise '>' ends the text, '@' starts a tag name and '<' an
            // inline code, with the byte already read passed on as its first.
            if (prev == '@' || prev == '<' || prev == '>') {
                const uint8_t p = prev;
                prev = 0;
                if (b == p) {
                    insert_char(b);
                } else if (p == '>') {
                    return;
                } else if (p == '@') {
                    change_style_code(b);
                } else {
                    parse_text_code(b);
                }
                continue;
            }
            if (b == '@' || b == '<' || b == '>') {
                prev = b;
            } else if (b == '\t' || b == '\r') {
                out_.put(b == '\t' ? CC_TAB : CC_PARA);
                // Tabs and paragraph ends count as spaces, so that the next letter can be made a
                // capital under kInitial.
                was_last_space_ = true;
            } else if (b >= 0x20) {
                insert_char(b);
            }
        }
    }

    void change_style_code(uint8_t first)
    {
        std::string name;
        // Reads up to the closing '@' even when the name is cut, so that the rest of it does not
        // end up in the text.
        for (int32_t c = first; c >= 0 && c != '@'; c = get())
            if (name.size() < AMI_SWITCH)
                name.push_back(char(c));
        const uint8_t before = tag_.align;
        if (!name.empty())
            for (const TAGS& t : tags_)
                if (t.TagName == name) {
                    // Copies the whole tag, which also drops the effects and alignment that inline
                    // codes had set. An unknown name leaves the state as it was.
                    tag_ = t;
                    break;
                }
        if (tag_.align != before)
            insert_ruler();
        insert_style();
    }

    void parse_text_code(uint8_t first)
    {
        std::string code;
        // Counts nested brackets, so that a code holding another one ends at its own '>' and not
        // at the inner one.
        int depth = 1;
        for (int32_t c = first; c >= 0; c = get()) {
            if (c == '<')
                ++depth;
            else if (c == '>' && --depth == 0)
                break;
            // Drops the second half when full and reads on. The first characters, which decide
            // what the code means, are thus kept.
            if (code.size() == kCodeBuffer)
                code.resize(kCodeBuffer / 2);
            code.push_back(char(c));
        }
        // Remembers the state, so that a style or ruler is written below only if the code changed
        // it.
        const uint32_t flags = tag_.FntFlags;
        const uint8_t align = tag_.align;
        const char x = code.size() > 1 ? code[1] : '\0';
        switch (code.empty() ? '\0' : code[0]) {
        case '+':
        case '-': effect(code[0] == '+', x); break;
        // Characters are coded by an offset: '/' adds 0x40 and '\\' adds 0x80, so "<\\i>" gives
        // 0x69 + 0x80 = 0xE9.
        case '/': insert_char(uint8_t(x + 0x40)); break;
        case '\\': insert_char(uint8_t(x + 0x80)); break;
        case '[':
        case ']': insert_char(uint8_t(code[0])); break;
        case ':':
            // The length is given because the sequence contains a zero byte, at which a plain
            // literal would be cut.
            if (x == 'D')
                out_.put(std::string_view("\x15\x00", 2));
            else if (x == 'P')
                out_.put(std::string_view("\x01\x00", 2));
            else if (x == 'O')
                tag_.FntFlags =
                    code.size() > 2 && code[2] == '+' ? tag_.FntFlags | kUnderLower : tag_.FntFlags & ~kUnderLower;
            else if (code == ":R")
                insert_ruler();
            break;
        }
        if (tag_.FntFlags != flags)
            insert_style();
        if (tag_.align != align)
            insert_ruler();
    }

    void effect(bool on, char x)
    {
        uint32_t bit = 0;
        switch (x) {
        // Clears all the effects whether the code began with '+' or '-'. The alignment cases below
        // ignore the sign as well.
        case ' ': tag_.FntFlags = 0; return;
        case '"': bit = kItalic; break;
        case '#':
        case '$':
        case ')': bit = kUnder; break;
        case '%': bit = kUnderLow; break;
        case '&': bit = kSuper; break;
        case '\'': bit = kSub; break;
        case '(':
        case '+': bit = kUpper; break;
        case ',': bit = kLower; break;
        case '-': bit = kInitial; break;
        case '@': tag_.align = 0; return;
        case 'A': tag_.align = 3; return;
        case 'B': tag_.align = 1; return;
        case 'C': tag_.align = 2; return;
        default: return;
        }
        tag_.FntFlags = on ? tag_.FntFlags | bit : tag_.FntFlags & ~bit;
    }

    void insert_char(uint8_t c)
    {
        // The codes that write a character by number can reach below 32, where the text stream's
        // control codes are.
        if (c < 0x20)
            return;
        // Upper case wins over lower case, and both win over initial capitals.
        if (tag_.FntFlags & kUpper)
            char_toupper(&c);
        else if (tag_.FntFlags & kLower)
            char_tolower(&c);
        else if (tag_.FntFlags & kInitial) {
            // Under kInitial the byte before decides: in "a bCD" the b becomes B, and C and D
            // become c and d.
            if (was_last_space_)
                char_toupper(&c);
            else
                char_tolower(&c);
        }
        was_last_space_ = c == ' ';
        out_.put(c);
    }

    void insert_ruler() { out_.ruler(tag_.align, 0, 0, 0, nullptr, 0); }

    // A style of the state in force; left out while its typeface was cancelled.
    void insert_style()
    {
        // A font still unresolved is looked up now, which may ask the user in the middle of the
        // text.
        const int32_t font = tag_.FntNo == kUnresolved ? lookup(tag_.TypeFace) : tag_.FntNo;
        if (font < 0)
            return;
        STYD d = plain_style(uint16_t(font));
        d.fheight = tag_.FntSize;
        d.itoff = 12000;
        const uint32_t c = tag_.FntColor;
        // The colour is unpacked lowest byte first: 0x00FF8040 gives 0x40, 0x80 and 0xFF.
        d.trdef = RDEF{4, 0, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
        d.ordef = d.trdef;
        const uint32_t f = tag_.FntFlags;
        if (f & kItalic)
            d.flags |= 0x40;
        if (f & (kUnder | kUnderLow | kUnderLower)) {
            d.flags |= 0x01;
            d.urdef = d.trdef;
        }
        if (f & kUnderLow)
            d.uoff = -30000;
        // Tested last, so it decides the offset when both lowered underlines are set.
        if (f & kUnderLower)
            d.uoff = -80000;
        if (f & kSuper)
            d.flags |= 0x08;
        if (f & kSub)
            d.flags |= 0x10;
        out_.style(d);  // a style the store cannot take is left out
    }

    const FileBytes& in_;
    TextSink& out_;
    size_t at_ = 0;
    // Set when a read finds nothing before the end of the file; parse_tag clears it before it
    // starts.
    bool eof_ = false;
    bool was_last_space_ = false;
    std::vector<TAGS> tags_;
    // A copy and not a reference into tags_, so inline codes can change it without altering the
    // stored tag.
    TAGS tag_;
};

}  // namespace

void char_toupper(uint8_t* c)
{
    const uint8_t v = *c;
    // In Windows-1252 the accented letters also lie 0x20 above their capitals. 0xF7 is left out
    // because it is the division sign; the pairs that do not follow this distance are mapped one
    // by one.
    if ((v >= 'a' && v <= 'z') || (v >= 0xE0 && v <= 0xF6) || (v >= 0xF8 && v <= 0xFE))
        *c = uint8_t(v - 0x20);
    else if (v == 0x9C)
        *c = 0x8C;
    else if (v == 0x9A)
        *c = 0x8A;
    else if (v == 0xFF)
        *c = 0x9F;
}

void char_tolower(uint8_t* c)
{
    const uint8_t v = *c;
    // The mirror of char_toupper; here 0xD7, the multiplication sign, is the gap between the
    // letters.
    if ((v >= 'A' && v <= 'Z') || (v >= 0xC0 && v <= 0xD6) || (v >= 0xD8 && v <= 0xDE))
        *c = uint8_t(v + 0x20);
    else if (v == 0x8C)
        *c = 0x9C;
    else if (v == 0x8A)
        *c = 0x9A;
    else if (v == 0x9F)
        *c = 0xFF;
}

// Looks at the first byte only; the version is checked later, when run meets "[ver]".
int32_t ami_head(const FileBytes& in) { return in.size == 0 || in.data[0] != '[' ? td_refuse(AMI_ANOTAMI) : 0; }

int32_t ami_import(const FileBytes& in, TextSink& out) { return Reader(in, out).run(); }
