// The preprocessor: files, comments, directives, macros and the tokens of the script.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "rc.h"

namespace fs = std::filesystem;

namespace vxrc {

namespace {

// Whether p names a regular file, asked without exceptions: a name the system cannot look up (one
// too long, say) is a fault of the script, reported where the script names it.
bool regular_file(const fs::path& p, Loc loc) {
    // The error code overload keeps the lookup from throwing std::filesystem errors. A missing
    // file or a path that runs through a non-directory just answers false, so callers can go on to
    // the next folder; other failures become an Error at loc.
    std::error_code ec;
    const bool yes = fs::is_regular_file(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw Error(loc, "cannot look up '" + p.string() + "': " + ec.message());
    return yes;
}

constexpr int kMaxIncludeDepth = 32;
// Direct and mutual recursion is already stopped by the active set in expand, so this bounds long
// chains of distinct macros, where each body names the next one.
constexpr int kMaxExpansionDepth = 64;

// Bytes 0x80..0x9F of code page 1252; the rest of the page equals Unicode.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The cast matters because char may be signed, and the <cctype> functions are only defined for
// unsigned char values and EOF. Bytes from 0x80 up would otherwise be passed as negative numbers.
bool ident_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Tokens of one directive line as a stream for the expression parser.
class VectorStream : public TokenStream {
public:
    // end becomes the location of the Eof token that peek and next hand out once the tokens run
    // out, so the parser can keep reading past the end without a bounds check and still report a
    // useful line.
    VectorStream(std::vector<Token> toks, Loc end) : toks_(std::move(toks)) {
        eof_.kind = Tok::Eof;
        eof_.loc = end;
    }
    const Token& peek() override { return pos_ < toks_.size() ? toks_[pos_] : eof_; }
    Token next() override { return pos_ < toks_.size() ? toks_[pos_++] : eof_; }

private:
    std::vector<Token> toks_;
    size_t pos_ = 0;
    Token eof_;
};

}  // namespace

char16_t cp1252_to_utf16(unsigned char c) {
    // Only 0x80..0x9F goes through the table: 0x80 gives U+20AC, while 0xE9 is returned unchanged
    // as U+00E9.
    return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
}

int utf16_to_cp1252(char16_t c) {
    // U+0080..U+009F must not take this shortcut, since most of those units have no byte in the
    // page. They fall to the table search, which finds U+0081 at index 1 and returns 0x81, but
    // finds no U+0080 and returns -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c) return 0x80 + i;
    }
    return -1;
}

std::string upper_ascii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reading state of one open file. Conditionals, code page and line position are kept per file, so
// an #if must be closed in the file that opened it, and an included file starts again at code page
// 1252 whatever its includer chose.
struct Preprocessor::File {
    std::string text;
    size_t pos = 0;
    int line = 1;
    // Points into Preprocessor::names_, not into this object, because token locations outlive the
    // File, which is destroyed when its end is reached.
    const std::string* name = nullptr;
    fs::path dir;
    bool header_only = false;  // C and C++ headers: only their directives count
    int code_page = 1252;
    // True while next still has to check for a '#' or a skipped line. Directives and skipped lines
    // consume their own newline and so leave it true.
    bool at_line_start = true;
    struct Cond {
        bool outer;      // the enclosing section is taken
        bool active;     // this branch is taken
        bool taken;      // some branch so far was taken
        bool else_seen;
        Loc loc;
    };
    std::vector<Cond> conds;

    // Reading past the end gives '\0', which lets the scanners look one or two characters ahead
    // without bounds checks. A zero byte may also stand in the text itself, so the end is decided
    // by comparing pos with the size.
    char at(size_t i) const { return i < text.size() ? text[i] : '\0'; }
    Loc loc() const { return {name, line}; }
};

Preprocessor::Preprocessor(std::vector<fs::path> include_dirs) : include_dirs_(std::move(include_dirs)) {
    define("RC_INVOKED", "1");
}

// Defined here and not in the header because destroying the unique_ptr<File> elements needs the
// complete File type.
Preprocessor::~Preprocessor() = default;

void Preprocessor::define(const std::string& name, const std::string& value) {
    // The value is run through the same lexer as script text, using a temporary File. The name is
    // stored in names_ first so that the body's tokens hold a pointer that stays valid after f is
    // gone. An existing macro of that name is replaced.
    File f;
    f.text = value;
    names_.push_back("<command line>");
    f.name = &names_.back();
    Macro m;
    for (Token t = lex(f); t.kind != Tok::Eof; t = lex(f)) m.body.push_back(t);
    macros_[name] = std::move(m);
}

void Preprocessor::start(const fs::path& script) {
    main_dir_ = script.parent_path();
    open(script, Loc{});
}

bool Preprocessor::skipping(const File& f) const {
    // Looking at the innermost conditional is enough: its active flag is computed together with
    // outer, so it cannot be true inside a section that is itself skipped.
    return !f.conds.empty() && !f.conds.back().active;
}

void Preprocessor::open(const fs::path& path, Loc from) {
    if (static_cast<int>(stack_.size()) >= kMaxIncludeDepth) throw Error(from, "#include nested too deeply");
    std::error_code ec;
    const fs::path canon = fs::weakly_canonical(path, ec);
    if (once_.count(canon.string())) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(from, "cannot open '" + path.string() + "'");
    std::ostringstream ss;
    ss << in.rdbuf();
    auto f = std::make_unique<File>();
    f->text = ss.str();
    names_.push_back(path.string());
    f->name = &names_.back();
    f->dir = path.parent_path();
    std::string ext = upper_ascii(path.extension().string());
    // For these extensions next drops every line that is not a directive, so a script can include
    // a C header for its #defines without its declarations reaching the parser.
    f->header_only = ext == ".H" || ext == ".HPP" || ext == ".HH" || ext == ".C" || ext == ".CPP";
    files_read_.push_back(path.string());
    stack_.push_back(std::move(f));
}

// One token; newlines come back as Newline so that directives can end at them.
Token Preprocessor::lex(File& f) {
    for (;;) {
        const char c = f.at(f.pos);
        if (f.pos >= f.text.size()) {
            Token t;
            t.kind = Tok::Eof;
            t.loc = f.loc();
            return t;
        }
        // A backslash before a line end joins two lines: both characters go (three with \r\n) and
        // no Newline token is produced, so a directive continues, while the line count still
        // advances.
        if (c == '\\' && (f.at(f.pos + 1) == '\n' || (f.at(f.pos + 1) == '\r' && f.at(f.pos + 2) == '\n'))) {
            f.pos += f.at(f.pos + 1) == '\n' ? 2 : 3;
            ++f.line;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++f.pos;
        } else if (c == '\n') {
            Token t;
            t.kind = Tok::Newline;
            // The location is taken before the line count moves on, so the token belongs to the
            // line it ends.
            t.loc = f.loc();
            ++f.pos;
            ++f.line;
            return t;
        } else if (c == '/' && f.at(f.pos + 1) == '/') {
            while (f.pos < f.text.size() && f.text[f.pos] != '\n') ++f.pos;
        } else if (c == '/' && f.at(f.pos + 1) == '*') {
            // The start is remembered because an unterminated comment is only noticed at the end
            // of the text. Newlines inside a comment are counted but give no token, so a directive
            // goes on after a block comment that spans lines.
            const Loc start = f.loc();
            f.pos += 2;
            for (;;) {
                if (f.pos >= f.text.size()) throw Error(start, "unterminated comment");
                if (f.text[f.pos] == '*' && f.at(f.pos + 1) == '/') {
                    f.pos += 2;
                    break;
                }
                if (f.text[f.pos] == '\n') ++f.line;
                ++f.pos;
            }
        } else {
            break;
        }
    }

    Token t;
    t.loc = f.loc();
    const char c = f.text[f.pos];
    // Checked before identifiers, since L would otherwise be read as a one-letter name followed by
    // a narrow string.
    const bool wide = (c == 'L' || c == 'l') && f.at(f.pos + 1) == '"';
    if (c == '"' || wide) {
        t.kind = Tok::String;
        t.wide = wide;
        f.pos += wide ? 2 : 1;
        for (;;) {
            if (f.pos >= f.text.size() || f.text[f.pos] == '\n' || f.text[f.pos] == '\r') {
                throw Error(t.loc, "unterminated string");
            }
            const unsigned char ch = static_cast<unsigned char>(f.text[f.pos]);
            if (ch == '"') {
                // A doubled quote stands for one quote and does not end the string: "a""b" gives
                // a"b.
                if (f.at(f.pos + 1) == '"') {
                    t.str += u'"';
                    f.pos += 2;
                    continue;
                }
                ++f.pos;
                break;
            }
            if (ch == '\\') {
                const char e = f.at(f.pos + 1);
                f.pos += 2;
                uint32_t unit = 0;
                switch (e) {
                case 'n': unit = '\n'; break;
                case 't': unit = '\t'; break;
                case 'r': unit = '\r'; break;
                case 'a': unit = '\a'; break;
                case 'b': unit = '\b'; break;
                case 'f': unit = '\f'; break;
                case 'v': unit = '\v'; break;
                case '\\': unit = '\\'; break;
                case '"': unit = '"'; break;
                case '\'': unit = '\''; break;
                case '?': unit = '?'; break;
                case 'x':
                case 'X': {
                    // Narrow strings take at most two hex digits and wide ones four, so "\x414" is
                    // the character 0x41 followed by the digit 4, while L"\x414" is the single
                    // unit 0x0414.
                    const int max = wide ? 4 : 2;
                    int n = 0;
                    while (n < max && std::isxdigit(static_cast<unsigned char>(f.at(f.pos)))) {
                        const char d = f.text[f.pos++];
                        unit = unit * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10));
                        ++n;
                    }
                    if (n == 0) throw Error(t.loc, "bad \\x escape in string");
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unit = static_cast<uint32_t>(e - '0');
                        // Up to three octal digits in all, the first already in unit: \101 goes 1,
                        // 8, 65 and gives 'A'.
                        for (int n = 1; n < 3 && f.at(f.pos) >= '0' && f.at(f.pos) <= '7'; ++n) unit = unit * 8 + (f.text[f.pos++] - '0');
                    } else {
                        // Not an escape: the backslash stays, as in file names like "res\icon.ico".
                        f.pos -= 1;
                        // Only the backslash is consumed here; the character after it is read by
                        // the next round as ordinary text. Letters that do form an escape are
                        // still converted, so "res\test" contains a tab.
                        unit = '\\';
                    }
                }
                // In a narrow string a numeric escape names a code page 1252 byte, whatever the
                // file's code page is, and in a wide string a UTF-16 unit: "\x80" gives U+20AC but
                // L"\x80" gives U+0080.
                t.str += wide ? static_cast<char16_t>(unit) : cp1252_to_utf16(static_cast<unsigned char>(unit));
                continue;
            }
            if (f.code_page == 65001 && ch >= 0x80) {
                // The lead byte tells how many continuation bytes follow, and each adds six bits.
                // For E2 82 AC extra is 2 and cp goes 0x2, 0x82, 0x20AC. A sequence cut off by the
                // end of the text fails too, because at() then returns 0, which is no continuation
                // byte.
                int extra = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : ch >= 0xC0 ? 1 : -1;
                uint32_t cp = extra == 3 ? ch & 0x07 : extra == 2 ? ch & 0x0F : ch & 0x1F;
                if (extra < 0 || ch >= 0xF8) throw Error(t.loc, "invalid UTF-8 in string");
                for (int k = 1; k <= extra; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(f.at(f.pos + k));
                    if ((cc & 0xC0) != 0x80) throw Error(t.loc, "invalid UTF-8 in string");
                    cp = (cp << 6) | (cc & 0x3F);
                }
                f.pos += 1 + extra;
                if (cp >= 0x10000) {
                    // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600,
                    // whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
                    cp -= 0x10000;
                    t.str += static_cast<char16_t>(0xD800 + (cp >> 10));
                    t.str += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
                } else {
                    t.str += static_cast<char16_t>(cp);
                }
                continue;
            }
            t.str += cp1252_to_utf16(ch);
            ++f.pos;
        }
        return t;
    }
    if (ident_start(c)) {
        t.kind = Tok::Ident;
        const size_t start = f.pos;
        while (ident_char(f.at(f.pos))) ++f.pos;
        t.text = f.text.substr(start, f.pos - start);
        return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        t.kind = Tok::Number;
        const size_t start = f.pos;
        while (ident_char(f.at(f.pos))) ++f.pos;
        t.text = f.text.substr(start, f.pos - start);
        const std::string& s = t.text;
        size_t i = 0;
        int base = 10;
        if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            i = 2;
        } else if (s[0] == '0') {
            base = 8;
        }
        const size_t digits_start = i;
        uint64_t v = 0;
        for (; i < s.size(); ++i) {
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
            int dv = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (d >= 'a' && d <= 'f') ? d - 'a' + 10 : 99;
            // The first character that is not a digit of the base starts the suffix. In 10L that
            // leaves "L", which is accepted; in 08 it leaves "8", which makes the number bad.
            if (dv >= base) break;
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(dv);
            // Checking after each digit keeps v within 32 bits before the next multiplication, so
            // the 64-bit arithmetic cannot wrap however long the number is.
            if (v > 0xFFFFFFFFull) throw Error(t.loc, "number too large '" + s + "'");
        }
        const std::string suffix = upper_ascii(s.substr(i));
        const bool suffix_ok = suffix.empty() || suffix == "L" || suffix == "U" || suffix == "UL" || suffix == "LU";
        // The first test catches a bare 0x, where no digit follows the prefix.
        if ((base == 16 && i == digits_start) || !suffix_ok) throw Error(t.loc, "bad number '" + s + "'");
        t.value = static_cast<int64_t>(v);
        t.is_long = suffix.find('L') != std::string::npos;
        return t;
    }
    if (c == '\'') {
        // A character constant, as #if lines may use.
        t.kind = Tok::Number;
        ++f.pos;
        unsigned char ch = static_cast<unsigned char>(f.at(f.pos));
        if (ch == '\\') ch = static_cast<unsigned char>(f.at(++f.pos));
        if (f.at(f.pos + 1) != '\'') throw Error(t.loc, "bad character constant");
        f.pos += 2;
        t.value = ch;
        t.text = std::to_string(ch);
        return t;
    }
    static const char* const two[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
    t.kind = Tok::Punct;
    // The two-character operators are tried first; otherwise << would come out as two separate <
    // tokens.
    for (const char* p : two) {
        if (c == p[0] && f.at(f.pos + 1) == p[1]) {
            t.text = p;
            f.pos += 2;
            return t;
        }
    }
    if (std::string_view("{}(),|&~+-*/%^!<>?:=").find(c) == std::string_view::npos) {
        throw Error(t.loc, std::string("unexpected character '") + c + "'");
    }
    t.text = std::string(1, c);
    ++f.pos;
    return t;
}

// Passes over a line that does not count, minding comments, strings and continued lines.
void Preprocessor::skip_line(File& f) {
    while (f.pos < f.text.size()) {
        const char c = f.text[f.pos];
        if (c == '\n') {
            ++f.pos;
            ++f.line;
            return;
        }
        if (c == '\\' && f.at(f.pos + 1) == '\n') {
            f.pos += 2;
            ++f.line;
        } else if (c == '/' && f.at(f.pos + 1) == '/') {
            while (f.pos < f.text.size() && f.text[f.pos] != '\n') ++f.pos;
        } else if (c == '/' && f.at(f.pos + 1) == '*') {
            f.pos += 2;
            while (f.pos < f.text.size() && !(f.text[f.pos] == '*' && f.at(f.pos + 1) == '/')) {
                if (f.text[f.pos] == '\n') ++f.line;
                ++f.pos;
            }
            f.pos = std::min(f.pos + 2, f.text.size());
        } else if (c == '"' || c == '\'') {
            ++f.pos;
            while (f.pos < f.text.size() && f.text[f.pos] != c && f.text[f.pos] != '\n') {
                f.pos += f.text[f.pos] == '\\' && f.at(f.pos + 1) != '\n' ? 2 : 1;
            }
            if (f.at(f.pos) == c) ++f.pos;
        } else {
            ++f.pos;
        }
    }
}

// The rest of a directive line as tokens.
std::vector<Token> Preprocessor::line_tokens(File& f) {
    std::vector<Token> toks;
    for (;;) {
        Token t = lex(f);
        // The Newline is consumed but not returned, which leaves the file at the start of the next
        // line.
        if (t.kind == Tok::Newline || t.kind == Tok::Eof) return toks;
        toks.push_back(std::move(t));
    }
}

bool Preprocessor::evaluate_if(std::vector<Token> toks, Loc loc) {
    // "defined X" and "defined(X)" first, then macros, then the arithmetic.
    std::vector<Token> resolved;
    for (size_t i = 0; i < toks.size(); ++i) {
        // Names after "defined" must be looked at before expansion; a macro X with body 1 would
        // otherwise turn "defined X" into "defined 1".
        if (toks[i].kind == Tok::Ident && toks[i].text == "defined") {
            const bool paren = i + 1 < toks.size() && toks[i + 1].kind == Tok::Punct && toks[i + 1].text == "(";
            const size_t n = i + (paren ? 2 : 1);
            if (n >= toks.size() || toks[n].kind != Tok::Ident) throw Error(loc, "bad 'defined' in #if");
            if (paren && (n + 1 >= toks.size() || toks[n + 1].text != ")")) throw Error(loc, "bad 'defined' in #if");
            Token v;
            v.kind = Tok::Number;
            v.value = macros_.count(toks[n].text) ? 1 : 0;
            v.loc = toks[i].loc;
            resolved.push_back(v);
            i = n + (paren ? 1 : 0);
            continue;
        }
        std::set<std::string> active;
        expand(toks[i], resolved, active, 0);
    }
    if (resolved.empty()) throw Error(loc, "missing expression after #if");
    VectorStream vs(std::move(resolved), loc);
    const Value v = parse_expression(vs, true);
    // The parser stops at the first token it cannot use, so anything left over, as in "#if 1 2",
    // has to be rejected here.
    if (vs.peek().kind != Tok::Eof) throw Error(loc, "unexpected '" + vs.peek().text + "' in #if");
    return v.v != 0;
}

void Preprocessor::directive(File& f) {
    // Taken first because continued lines and the consumed newline move f.line on before most
    // errors are raised.
    const Loc loc = f.loc();
    ++f.pos;  // '#'
    while (f.at(f.pos) == ' ' || f.at(f.pos) == '\t') ++f.pos;
    const size_t start = f.pos;
    while (ident_char(f.at(f.pos))) ++f.pos;
    const std::string name = f.text.substr(start, f.pos - start);
    auto rest_raw = [&] {
        // The rest of the line as text, comments aside, continued lines joined.
        std::string out;
        while (f.pos < f.text.size() && f.text[f.pos] != '\n') {
            if (f.text[f.pos] == '\\' && f.at(f.pos + 1) == '\n') {
                f.pos += 2;
                ++f.line;
                continue;
            }
            if (f.text[f.pos] == '/' && f.at(f.pos + 1) == '/') break;
            out += f.text[f.pos++];
        }
        // The loop stops at the newline or at a // comment; this consumes whichever it is, so
        // every path through rest_raw ends at the next line.
        skip_line(f);
        while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
        const size_t b = out.find_first_not_of(" \t");
        return b == std::string::npos ? std::string() : out.substr(b);
    };
    auto ident_arg = [&](const char* what) {
        auto toks = line_tokens(f);
        if (toks.size() != 1 || toks[0].kind != Tok::Ident) throw Error(loc, std::string("#") + what + " needs one name");
        return toks[0].text;
    };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        const bool outer = !skipping(f);
        bool value = false;
        if (!outer) {
            skip_line(f);
        } else if (name == "if") {
            value = evaluate_if(line_tokens(f), loc);
        } else {
            value = macros_.count(ident_arg(name.c_str())) == (name == "ifdef" ? 1u : 0u);
        }
        // Inside a skipped section taken starts out true, so no later #elif or #else of this group
        // can become active. The condition itself was not evaluated there, and the entry is pushed
        // only so that its #endif finds a match.
        f.conds.push_back({outer, outer && value, !outer || value, false, loc});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (f.conds.empty()) throw Error(loc, "#" + name + " without #if");
        auto& c = f.conds.back();
        if (name == "endif") {
            skip_line(f);
            f.conds.pop_back();
        } else if (c.else_seen) {
            throw Error(loc, "#" + name + " after #else");
        } else if (name == "else") {
            skip_line(f);
            c.else_seen = true;
            c.active = c.outer && !c.taken;
            c.taken = true;
        } else if (!c.outer || c.taken) {
            skip_line(f);
            c.active = false;
        } else {
            c.active = evaluate_if(line_tokens(f), loc);
            c.taken = c.active;
        }
        return;
    }
    // Conditionals were handled above because nesting must be tracked even in skipped text.
    // Everything else is ignored there, including #error and unknown directives.
    if (skipping(f)) {
        skip_line(f);
        return;
    }
    if (name.empty()) {
        skip_line(f);
    } else if (name == "define") {
        while (f.at(f.pos) == ' ' || f.at(f.pos) == '\t') ++f.pos;
        const size_t s = f.pos;
        while (ident_char(f.at(f.pos))) ++f.pos;
        const std::string macro = f.text.substr(s, f.pos - s);
        if (macro.empty() || !ident_start(macro[0])) throw Error(loc, "#define needs a name");
        Macro m;
        // As in C, the parenthesis must touch the name: "#define A (1)" is a plain macro. A
        // function-like macro is recorded without its body, so #ifdef sees it, and an error arises
        // only if expand meets its name.
        if (f.at(f.pos) == '(') {
            m.function_like = true;
            rest_raw();
        } else {
            m.body = line_tokens(f);
        }
        macros_[macro] = std::move(m);
    } else if (name == "undef") {
        macros_.erase(ident_arg("undef"));
    } else if (name == "include") {
        const std::string arg = rest_raw();
        const char close = arg.empty() ? 0 : arg[0] == '"' ? '"' : arg[0] == '<' ? '>' : 0;
        const size_t end = close ? arg.find(close, 1) : std::string::npos;
        if (end == std::string::npos || end == 1) throw Error(loc, "#include needs \"file\" or <file>");
        std::string file = arg.substr(1, end - 1);
        std::replace(file.begin(), file.end(), '\\', '/');
        std::vector<fs::path> dirs;
        if (close == '"') dirs.push_back(f.dir);
        dirs.insert(dirs.end(), include_dirs_.begin(), include_dirs_.end());
        for (const auto& d : dirs) {
            const fs::path p = fs::path(file).is_absolute() ? fs::path(file) : d / file;
            if (regular_file(p, loc)) {
                // rest_raw has already moved past the #include line, so this file resumes on the
                // next line once the new one is finished. f stays valid when stack_ grows, since
                // the vector holds pointers to the files.
                open(p, loc);
                return;
            }
        }
        throw Error(loc, "cannot find include file '" + file + "'");
    } else if (name == "pragma") {
        const std::string arg = rest_raw();
        if (arg == "once") {
            std::error_code ec;
            // The key must be built the same way as in open, which looks it up.
            once_.insert(fs::weakly_canonical(*f.name, ec).string());
        } else if (arg.rfind("code_page", 0) == 0) {
            const size_t open_paren = arg.find('('), close_paren = arg.find(')');
            if (open_paren == std::string::npos || close_paren == std::string::npos || close_paren < open_paren) {
                throw Error(loc, "bad #pragma code_page");
            }
            std::string cp = upper_ascii(arg.substr(open_paren + 1, close_paren - open_paren - 1));
            cp.erase(std::remove_if(cp.begin(), cp.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }), cp.end());
            // Takes effect for the strings read after this line in this file only.
            if (cp == "1252" || cp == "DEFAULT") f.code_page = 1252;
            else if (cp == "65001") f.code_page = 65001;
            else throw Error(loc, "unsupported code page '" + cp + "' (1252 and 65001 are)");
        }
    } else if (name == "error") {
        throw Error(loc, "#error " + rest_raw());
    } else if (name == "line" || name == "warning") {
        // Accepted without effect; in particular #line does not change the reported locations.
        rest_raw();
    } else {
        throw Error(loc, "unknown directive '#" + name + "'");
    }
}

void Preprocessor::expand(const Token& t, std::vector<Token>& out, std::set<std::string>& active, int depth) {
    const auto it = t.kind == Tok::Ident ? macros_.find(t.text) : macros_.end();
    // A name already being expanded is passed through as it is. With A defined as B and B as A,
    // expanding A gives B, then A again, which is output unchanged.
    if (it == macros_.end() || active.count(t.text)) {
        out.push_back(t);
        return;
    }
    if (it->second.function_like) throw Error(t.loc, "function-like macro '" + t.text + "' is not supported");
    if (depth > kMaxExpansionDepth) throw Error(t.loc, "macro '" + t.text + "' expands too deeply");
    active.insert(t.text);
    for (Token b : it->second.body) {
        // Tokens take the location of the macro's use, so errors point to the script line and not
        // to the #define. b is a copy, which leaves the stored body untouched.
        b.loc = t.loc;
        expand(b, out, active, depth + 1);
    }
    // Removed again so that the same macro can expand a second time beside this use, not just
    // inside it.
    active.erase(t.text);
}

Token Preprocessor::next() {
    for (;;) {
        if (!pending_.empty()) {
            Token t = std::move(pending_.front());
            pending_.pop_front();
            return t;
        }
        // After the end of the main script each further call returns the same Eof token, so the
        // parser may read past the end.
        if (stack_.empty()) return last_;
        File& f = *stack_.back();
        if (f.at_line_start) {
            while (f.at(f.pos) == ' ' || f.at(f.pos) == '\t' || f.at(f.pos) == '\r') ++f.pos;
            if (f.at(f.pos) == '#') {
                directive(f);
                continue;
            }
            // Skipping works by whole lines. At the end of the text control has to fall through to
            // lex, which yields the Eof that closes the file.
            if (f.pos < f.text.size() && (skipping(f) || f.header_only)) {
                skip_line(f);
                continue;
            }
            f.at_line_start = false;
        }
        Token t = lex(f);
        if (t.kind == Tok::Newline) {
            f.at_line_start = true;
            continue;
        }
        if (t.kind == Tok::Eof) {
            // Reported at the innermost #if still open, since the end of the file would say little
            // about which one lacks its #endif.
            if (!f.conds.empty()) throw Error(f.conds.back().loc, "missing #endif");
            last_ = t;
            stack_.pop_back();
            // The end of an included file is hidden from the caller; reading goes on in the file
            // below it. Only the main script's Eof is returned.
            if (stack_.empty()) return t;
            continue;
        }
        std::vector<Token> out;
        std::set<std::string> active;
        expand(t, out, active, 0);
        // A macro with an empty body adds nothing here, and the loop then simply reads the next
        // token.
        pending_.insert(pending_.end(), out.begin(), out.end());
    }
}

std::optional<fs::path> Preprocessor::find_file(const std::string& name, Loc loc) const {
    std::string file = name;
    std::replace(file.begin(), file.end(), '\\', '/');
    if (fs::path(file).is_absolute()) return regular_file(file, loc) ? std::optional<fs::path>(file) : std::nullopt;
    std::vector<fs::path> dirs;
    // Uses the file that holds the statement, which may be an included script in another folder
    // than the main one. A location without a file skips this step.
    if (loc.file) dirs.push_back(fs::path(*loc.file).parent_path());
    dirs.push_back(main_dir_);
    dirs.insert(dirs.end(), include_dirs_.begin(), include_dirs_.end());
    for (const auto& d : dirs) {
        if (regular_file(d / file, loc)) return d / file;
    }
    return std::nullopt;
}

}  // namespace vxrc
