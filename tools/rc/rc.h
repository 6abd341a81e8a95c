#pragma once
// vxrc: our resource compiler. Shared pieces of the preprocessor, the parser and the writers.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxrc {

// Where a token or statement stands, for "file:line: reason".
struct Loc {
    const std::string* file = nullptr;
    int line = 0;
};

// Keeps its own copy of the file name: the preprocessor holding the names is gone when it is shown.
struct Error : std::runtime_error {
    std::string file;
    int line;
    Error(Loc l, const std::string& what) : std::runtime_error(what), file(l.file ? *l.file : ""), line(l.line) {}
};

enum class Tok { Eof, Newline, Ident, Number, String, Punct };

struct Token {
    Tok kind = Tok::Eof;
    std::string text;    // identifier, punctuator or number spelling
    std::u16string str;  // decoded string
    bool wide = false;   // L"..." string
    int64_t value = 0;   // number
    bool is_long = false;  // number with an L suffix
    Loc loc;
};

// Code page 1252 <-> UTF-16 as Windows maps it; the five unassigned bytes map to U+0081 and the like.
char16_t cp1252_to_utf16(unsigned char c);
// The byte for a UTF-16 unit, or -1 when the code page lacks it.
int utf16_to_cp1252(char16_t c);
std::string upper_ascii(std::string s);

// A source of tokens with one token of lookahead.
class TokenStream {
public:
    virtual ~TokenStream() = default;
    virtual const Token& peek() = 0;
    virtual Token next() = 0;
};

struct Value {
    int64_t v = 0;
    bool is_long = false;
};

// An integer expression with C's operators and precedence, up to the first token that cannot
// continue it. In directives identifiers count 0 (as the C preprocessor has it); in the script an
// identifier is an undefined symbol.
Value parse_expression(TokenStream& ts, bool in_directive);
// An operand of '|' in a style: the expression up to the next '|'.
Value parse_style_term(TokenStream& ts);

// Produces the script's tokens with directives obeyed, comments gone and macros expanded.
class Preprocessor {
public:
    Preprocessor(std::vector<std::filesystem::path> include_dirs);
    ~Preprocessor();
    void define(const std::string& name, const std::string& value);
    // Opens the main script.
    void start(const std::filesystem::path& script);
    Token next();
    // Every file read, for the depfile (scripts, headers, and the resource files the parser reads).
    const std::vector<std::string>& files_read() const { return files_read_; }
    void note_file(const std::string& path) { files_read_.push_back(path); }
    // Where a file named in a statement at loc is found: beside that script, beside the main
    // script, then in the include folders.
    std::optional<std::filesystem::path> find_file(const std::string& name, Loc loc) const;

private:
    struct File;
    struct Macro {
        std::vector<Token> body;
        bool function_like = false;
    };

    void open(const std::filesystem::path& path, Loc from);
    Token lex(File& f);
    void directive(File& f);
    void skip_line(File& f);
    std::vector<Token> line_tokens(File& f);
    bool evaluate_if(std::vector<Token> toks, Loc loc);
    void expand(const Token& t, std::vector<Token>& out, std::set<std::string>& active, int depth);
    bool skipping(const File& f) const;

    std::vector<std::filesystem::path> include_dirs_;
    std::vector<std::unique_ptr<File>> stack_;
    std::deque<std::string> names_;  // stable storage for Loc::file
    std::map<std::string, Macro> macros_;
    std::set<std::string> once_;
    std::deque<Token> pending_;
    Token last_;  // the end of the main script
    std::vector<std::string> files_read_;
    std::filesystem::path main_dir_;
};

// A resource type or name: a number, or an upper-case name.
struct ResName {
    bool is_id = true;
    uint16_t id = 0;
    std::string name;
    bool operator<(const ResName& o) const {
        return is_id != o.is_id ? is_id : is_id ? id < o.id : name < o.name;
    }
    bool operator==(const ResName& o) const { return is_id == o.is_id && (is_id ? id == o.id : name == o.name); }
};

struct Resource {
    ResName type;
    ResName name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
    Loc loc;
};

// Parses a whole script into resources in their Windows binary layouts.
std::vector<Resource> compile(Preprocessor& pp);

// The C++ source holding the resources and registering them with the layer.
std::string generate_cpp(const std::vector<Resource>& resources, const std::string& script);

// Little-endian byte building for the binary layouts.
class Bytes {
public:
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    // Zero-terminated UTF-16.
    void sz(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        u16(0);
    }
    void align(size_t n) {
        while (b.size() % n) b.push_back(0);
    }
    void append(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    size_t size() const { return b.size(); }
};

}  // namespace vxrc
