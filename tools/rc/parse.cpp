// Statements of the script, compiled into the binary layouts Windows gives each resource.

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "rc.h"
#include "vxwin/rcdefs.h"

namespace vxrc {

namespace {

// Resource type numbers.
enum : uint16_t {
    // A group's number is that of its images plus 11: cursors 1 and 12, icons 3 and 14.
    kCursor = 1,
    kBitmap = 2,
    kIcon = 3,
    kMenu = 4,
    kDialog = 5,
    kString = 6,
    kAccelerator = 9,
    kRcData = 10,
    kGroupCursor = 12,
    kGroupIcon = 14,
};

// Predefined dialog control classes and their atoms.
const std::map<std::string, uint16_t> kClassAtoms = {
    {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// A string or an ordinal inside a template.
struct NameOrOrd {
    // ord tells which of the other two fields counts. A default one is an empty string, not
    // ordinal 0.
    bool ord = false;
    uint16_t id = 0;
    std::u16string text;
};

void put(Bytes& b, const NameOrOrd& n) {
    if (n.ord) {
        // The word 0xFFFF announces an ordinal, so a reader can tell it from the first character
        // of a string.
        b.u16(0xFFFF);
        b.u16(n.id);
    } else {
        b.sz(n.text);
    }
}

std::u16string widen(const std::string& s) {
    std::u16string out;
    // The unsigned type matters: as a signed char, a byte from 0x80 up would reach the conversion
    // as a negative number.
    for (unsigned char c : s) out += cp1252_to_utf16(c);
    return out;
}

ResName id_name(uint16_t id) {
    return ResName{true, id, {}};
}

// One control as read by control(), kept until dialog() writes the template. The id has 32 bits
// for DIALOGEX; a plain DIALOG has it checked against 16 bits on reading.
struct Control {
    uint32_t style = 0, exstyle = 0, help = 0, id = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrd cls, text;
};

// A node of the menu tree. For MENU, flags holds the MF_ options; for MENUEX it holds the item's
// type, and state and help are used as well. Only a Popup has children.
struct MenuItem {
    enum Kind { Item, Separator, Popup } kind = Item;
    std::u16string text;
    uint32_t id = 0, flags = 0, state = 0, help = 0;
    std::vector<MenuItem> children;
};

// Which operands follow the keyword. Text and Icon begin with the text, NoText begins with the id,
// and Control also names its class and style before the position. Icon may leave out its size.
enum class Shape { Text, NoText, Icon, Control };

struct ControlKind {
    const char* keyword;
    Shape shape;
    uint16_t atom;
    uint32_t style;  // besides WS_CHILD | WS_VISIBLE
};

// A row's style is in force before the statement's own style is read, so a script can take a part
// out again, as with NOT WS_TABSTOP. CONTROL has zeros here since its statement gives class and
// style.
const ControlKind kControls[] = {
    {"LTEXT", Shape::Text, 0x82, SS_LEFT | WS_GROUP},
    {"RTEXT", Shape::Text, 0x82, SS_RIGHT | WS_GROUP},
    {"CTEXT", Shape::Text, 0x82, SS_CENTER | WS_GROUP},
    {"PUSHBUTTON", Shape::Text, 0x80, BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", Shape::Text, 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"CHECKBOX", Shape::Text, 0x80, BS_CHECKBOX | WS_TABSTOP},
    {"AUTOCHECKBOX", Shape::Text, 0x80, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"STATE3", Shape::Text, 0x80, BS_3STATE | WS_TABSTOP},
    {"AUTO3STATE", Shape::Text, 0x80, BS_AUTO3STATE | WS_TABSTOP},
    {"RADIOBUTTON", Shape::Text, 0x80, BS_RADIOBUTTON | WS_TABSTOP},
    {"AUTORADIOBUTTON", Shape::Text, 0x80, BS_AUTORADIOBUTTON | WS_TABSTOP},
    {"GROUPBOX", Shape::Text, 0x80, BS_GROUPBOX},
    {"EDITTEXT", Shape::NoText, 0x81, ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"LISTBOX", Shape::NoText, 0x83, LBS_NOTIFY | WS_BORDER},
    {"COMBOBOX", Shape::NoText, 0x85, CBS_SIMPLE | WS_TABSTOP},
    {"SCROLLBAR", Shape::NoText, 0x84, SBS_HORZ},
    {"ICON", Shape::Icon, 0x82, SS_ICON},
    {"CONTROL", Shape::Control, 0, 0},
};

const std::map<std::string, uint32_t> kMenuOptions = {
    {"CHECKED", MF_CHECKED}, {"GRAYED", MF_GRAYED}, {"INACTIVE", MF_DISABLED},
    {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP}};

// ASCII adds no bit: a key without VIRTKEY is a character anyway, and the word is merely accepted.
const std::map<std::string, uint32_t> kAccelOptions = {
    {"VIRTKEY", FVIRTKEY}, {"ASCII", 0}, {"NOINVERT", FNOINVERT}, {"SHIFT", FSHIFT}, {"CONTROL", FCONTROL}, {"ALT", FALT}};

// These words are read and dropped; nothing of them reaches the resource.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE", "SHARED", "NONSHARED"};

// Listed so that they are refused by name. Otherwise a line such as 1 FONT "x.fnt" would be taken
// for a type of the script's own and stored as raw data.
const char* const kUnsupportedTypes[] = {"VERSIONINFO", "MESSAGETABLE", "FONT", "FONTDIR", "ANICURSOR", "ANIICON", "HTML", "DLGINCLUDE", "PLUGPLAY", "VXD"};

// Low byte first. There is no range check: the caller makes sure that at + 1 lies inside the data,
// and at + 3 for get32.
uint16_t get16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

uint32_t get32(const std::vector<uint8_t>& d, size_t at) {
    // The high half is made unsigned before the shift, as a value of 0x8000 or more would overflow
    // an int.
    return get16(d, at) | (static_cast<uint32_t>(get16(d, at + 2)) << 16);
}

// Turns the preprocessor's tokens into resources. It is itself the TokenStream that the expression
// parser reads, so both share one lookahead queue and a number ends exactly where the statement
// goes on. Finished resources collect in out_ and strings in strings_ until run() writes them.
class Parser : public TokenStream {
public:
    explicit Parser(Preprocessor& pp) : pp_(pp) {}

    // To be called once, as it moves the result out. String blocks come last because several
    // STRINGTABLE statements may fill the same block of 16.
    std::vector<Resource> run() {
        while (peek().kind != Tok::Eof) statement();
        // The map is sorted by language and then block, so the order of the output does not depend
        // on the order of the strings in the script.
        for (const auto& [key, block] : strings_) {
            Bytes b;
            for (const auto& s : block.texts) {
                // A block holds 16 counted strings without terminators. A missing one is written
                // as length 0, which keeps the later ones in their places.
                b.u16(static_cast<uint32_t>(s ? s->size() : 0));
                if (s) {
                    for (char16_t c : *s) b.u16(c);
                }
            }
            add({id_name(kString), id_name(key.second), key.first, std::move(b.b), block.loc});
        }
        return std::move(out_);
    }

    // The reference holds until next() takes the token away; further lookahead does not disturb
    // it, since a deque keeps its elements in place when it grows at the end. Code that needs a
    // token after next() copies it.
    const Token& peek() override { return peek_at(0); }

    Token next() override {
        peek_at(0);
        Token t = std::move(la_.front());
        la_.pop_front();
        return t;
    }

private:
    const Token& peek_at(size_t n) {
        while (la_.size() <= n) la_.push_back(pp_.next());
        return la_[n];
    }

    // Keywords match in any case; w itself must be given in capitals.
    static bool is_word(const Token& t, const char* w) { return t.kind == Tok::Ident && upper_ascii(t.text) == w; }
    static bool is_punct(const Token& t, const char* p) { return t.kind == Tok::Punct && t.text == p; }
    static bool is_begin(const Token& t) { return is_word(t, "BEGIN") || is_punct(t, "{"); }
    static bool is_end(const Token& t) { return is_word(t, "END") || is_punct(t, "}"); }

    static std::string describe(const Token& t) {
        switch (t.kind) {
        case Tok::Eof: return "end of file";
        case Tok::String: return "a string";
        default: return "'" + t.text + "'";
        }
    }

    // Being noreturn, it can end a branch of a function that has to return a value.
    [[noreturn]] void fail(const Token& t, const std::string& why) { throw Error(t.loc, why); }

    bool accept(const char* p) {
        if (!is_punct(peek(), p)) return false;
        next();
        return true;
    }

    void comma() {
        if (!accept(",")) fail(peek(), "expected ',' before " + describe(peek()));
    }

    int64_t number() { return parse_expression(*this, false).v; }

    // The check is made on the 64-bit value, before the callers narrow it. The position is copied
    // first, because reading the number consumes its tokens and the error should point at its
    // start.
    int64_t ranged(int64_t lo, int64_t hi, const char* what) {
        const Token& at = peek();
        const Loc loc = at.loc;
        const int64_t v = number();
        if (v < lo || v > hi) throw Error(loc, std::string(what) + " out of range: " + std::to_string(v));
        return v;
    }

    int16_t coord() { return static_cast<int16_t>(ranged(-32768, 32767, "coordinate")); }
    // Accepts both the signed and the unsigned reading of 16 bits: an id of -1 is stored as
    // 0xFFFF. dword() does the same for 32 bits.
    uint16_t word(const char* what) { return static_cast<uint16_t>(ranged(-32768, 65535, what)); }
    uint32_t dword(const char* what) { return static_cast<uint32_t>(ranged(INT32_MIN, UINT32_MAX, what)); }

    // A string, with adjacent strings joined.
    std::u16string text(const char* what) {
        if (peek().kind != Tok::String) fail(peek(), std::string("expected ") + what + ", found " + describe(peek()));
        std::u16string s = next().str;
        while (peek().kind == Tok::String) s += next().str;
        return s;
    }

    // A style: terms joined by '|', each added to the start value or, after NOT, taken out of it.
    uint32_t style(uint32_t value) {
        // Terms apply from left to right, and a NOT covers just one of them. Starting from
        // 0x50010000, "NOT 0x10000 | 1" first gives 0x50000000 and then 0x50000001.
        for (;;) {
            if (is_word(peek(), "NOT")) {
                next();
                value &= ~static_cast<uint32_t>(parse_style_term(*this).v);
            } else {
                value |= static_cast<uint32_t>(parse_style_term(*this).v);
            }
            if (!accept("|")) return value;
        }
    }

    void skip_memory_options() {
        while (peek().kind == Tok::Ident &&
               std::any_of(std::begin(kMemoryOptions), std::end(kMemoryOptions), [&](const char* m) { return is_word(peek(), m); })) {
            next();
        }
    }

    // LANGUAGE, CHARACTERISTICS and VERSION, which any resource may carry; true when one was read.
    bool common_option(uint16_t& lang) {
        // Sets the caller's own variable, so the language holds for this resource alone; lang_
        // stays as it was.
        if (is_word(peek(), "LANGUAGE")) {
            next();
            lang = language();
            return true;
        }
        if (is_word(peek(), "CHARACTERISTICS") || is_word(peek(), "VERSION")) {
            next();
            // The value must be a valid expression but is not kept.
            number();
            return true;
        }
        return false;
    }

    uint16_t language() {
        const auto primary = ranged(0, 0x3FF, "language");
        comma();
        const auto sub = ranged(0, 0x3F, "sublanguage");
        // The low 10 bits are the language and the upper 6 the sublanguage: 9 and 1 give 0x0409.
        return static_cast<uint16_t>(primary | (sub << 10));
    }

    Loc expect_begin() {
        if (!is_begin(peek())) fail(peek(), "expected BEGIN, found " + describe(peek()));
        // The position goes to at_end(), which reports a missing END at the BEGIN left open rather
        // than at the end of the file.
        return next().loc;
    }

    // True at END (consumed); an end of file inside the block is a missing END.
    bool at_end(Loc begin) {
        if (peek().kind == Tok::Eof) throw Error(begin, "missing END for this BEGIN");
        if (!is_end(peek())) return false;
        next();
        return true;
    }

    // Every resource enters out_ here, which keeps type, name and language unique together.
    // statement() stores names in capitals, so two that differ only in case clash, while the same
    // name in another language is allowed.
    void add(Resource r) {
        for (const auto& o : out_) {
            if (o.type == r.type && o.name == r.name && o.language == r.language) throw Error(r.loc, "duplicate resource");
        }
        out_.push_back(std::move(r));
    }

    std::vector<uint8_t> read_file(const std::string& name, Loc loc) {
        const auto path = pp_.find_file(name, loc);
        if (!path) throw Error(loc, "cannot find file '" + name + "'");
        std::ifstream in(*path, std::ios::binary);
        if (!in) throw Error(loc, "cannot read file '" + path->string() + "'");
        // Reported once the file has opened, so that the preprocessor's record of files also
        // covers images and data.
        pp_.note_file(path->string());
        std::ostringstream ss;
        ss << in.rdbuf();
        const std::string s = ss.str();
        return {s.begin(), s.end()};
    }

    std::string file_name() {
        const Token& t = peek();
        if (t.kind != Tok::String) fail(t, "expected a file name in quotes, found " + describe(t));
        std::string name;
        // File names are limited to ASCII; any other character becomes '?'.
        for (char16_t c : next().str) name += static_cast<char>(c < 0x80 ? c : '?');
        return name;
    }

    // ---- statements ----

    void statement() {
        const Token& first = peek();
        if (is_word(first, "STRINGTABLE")) return stringtable();
        // Between resources, LANGUAGE sets the default for all that follow, unlike one inside a
        // resource.
        if (is_word(first, "LANGUAGE")) {
            next();
            lang_ = language();
            return;
        }
        // Copied because the calls below consume the token that first refers to.
        const Loc loc = first.loc;
        ResName name;
        if (first.kind == Tok::Ident) {
            name = ResName{false, 0, upper_ascii(next().text)};
        } else if (first.kind == Tok::String) {
            name = ResName{false, 0, narrow_upper(next().str)};
        } else if (first.kind == Tok::Number || is_punct(first, "(") || is_punct(first, "-") || is_punct(first, "~")) {
            // Nothing has been consumed yet, since the id may be a whole expression. It ends by
            // itself at the type word, because only punctuation can continue an expression.
            name = id_name(static_cast<uint16_t>(ranged(0, 65535, "resource id")));
        } else {
            fail(first, "unexpected " + describe(first));
        }

        // A copy, as its text and position are still needed for errors after next(). kw stays
        // empty for anything but a word and then matches no keyword.
        const Token type = peek();
        const std::string kw = type.kind == Tok::Ident ? upper_ascii(type.text) : "";
        if (type.kind == Tok::Eof) fail(type, "unexpected end of file after a resource name");
        static const char* const kTypes[] = {"DIALOG", "DIALOGEX", "MENU", "MENUEX", "ACCELERATORS", "BITMAP", "ICON", "CURSOR", "RCDATA"};
        if (std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* k) { return kw == k; })) {
            next();
            if (kw == "DIALOG" || kw == "DIALOGEX") dialog(name, kw == "DIALOGEX", loc);
            else if (kw == "MENU" || kw == "MENUEX") menu(name, kw == "MENUEX", loc);
            else if (kw == "ACCELERATORS") accelerators(name, loc);
            else if (kw == "BITMAP") bitmap(name, loc);
            else if (kw == "ICON" || kw == "CURSOR") icon_group(name, kw == "CURSOR", loc);
            else user(name, id_name(kRcData), loc);
            return;
        }
        if (std::any_of(std::begin(kUnsupportedTypes), std::end(kUnsupportedTypes), [&](const char* u) { return kw == u; })) {
            fail(type, "unsupported resource type '" + kw + "'");
        }
        // A type of the script's own, by name or number, with a file or inline data.
        ResName user_type;
        if (type.kind == Tok::Ident) {
            next();
            user_type = ResName{false, 0, kw};
        } else if (type.kind == Tok::String) {
            user_type = ResName{false, 0, narrow_upper(next().str)};
        } else {
            user_type = id_name(static_cast<uint16_t>(ranged(1, 65535, "resource type")));
        }
        skip_memory_options();
        // Tells a type of the script's own from a misspelt keyword: after 1 DIALGO 10, 10 comes a
        // number, neither a file name nor BEGIN, so the word is reported as unknown.
        if (peek().kind != Tok::String && !is_begin(peek())) {
            fail(type, "unknown statement '" + type.text + "'");
        }
        user(name, user_type, loc);
    }

    std::string narrow_upper(const std::u16string& s) {
        std::string out;
        for (char16_t c : s) {
            // A negative result means that the code page lacks the character; it becomes '?'
            // instead of an error.
            const int b = utf16_to_cp1252(c);
            out += static_cast<char>(b < 0 ? '?' : b);
        }
        return upper_ascii(out);
    }

    // RCDATA and the script's own types: a file, or numbers and strings between BEGIN and END.
    void user(const ResName& name, const ResName& type, Loc loc) {
        uint16_t lang = lang_;
        // RCDATA arrives here with its memory options unread; for the script's own types
        // statement() has skipped them already and this finds none.
        skip_memory_options();
        while (common_option(lang)) {
        }
        if (peek().kind == Tok::String) {
            const Loc at = peek().loc;
            add({type, name, lang, read_file(file_name(), at), loc});
            return;
        }
        const Loc begin = expect_begin();
        Bytes b;
        while (!at_end(begin)) {
            if (peek().kind == Tok::String) {
                const Token t = next();
                for (char16_t c : t.str) {
                    // An L string is stored as 16-bit units, any other as one code page 1252 byte
                    // per character. No terminator is added; only the characters in the token are
                    // written.
                    if (t.wide) {
                        b.u16(c);
                    } else {
                        const int v = utf16_to_cp1252(c);
                        if (v < 0) fail(t, "character not in code page 1252");
                        b.u8(static_cast<uint32_t>(v));
                    }
                }
            } else {
                const Value v = parse_expression(*this, false);
                // The L suffix decides the size: four bytes with it, two without. Higher bits are
                // dropped, so a plain 65537 is stored as 1.
                if (v.is_long) b.u32(static_cast<uint32_t>(v.v));
                else b.u16(static_cast<uint32_t>(v.v));
            }
            // Commas are optional between values, and one after the last value is accepted.
            accept(",");
        }
        add({type, name, lang, std::move(b.b), loc});
    }

    void stringtable() {
        const Loc loc = next().loc;
        uint16_t lang = lang_;
        // Memory options and the common ones may alternate in any order; when LANGUAGE comes
        // twice, the last one counts.
        for (;;) {
            skip_memory_options();
            if (!common_option(lang)) break;
        }
        const Loc begin = expect_begin();
        while (!at_end(begin)) {
            const Loc at = peek().loc;
            const auto id = static_cast<uint16_t>(ranged(0, 65535, "string id"));
            accept(",");
            std::u16string s = text("the string's text");
            // run() writes the length as 16 bits, which a longer string would not fit.
            if (s.size() > 0xFFFF) throw Error(at, "string too long");
            // Blocks are numbered from 1 and hold 16 ids each: id 17 goes to block (17 >> 4) + 1 =
            // 2, slot 17 & 15 = 1. The first string of a block creates it.
            auto& block = strings_[{lang, static_cast<uint16_t>((id >> 4) + 1)}];
            // A block filled by several tables keeps the position of the first one for error
            // messages.
            if (!block.loc.file) block.loc = loc;
            auto& slot = block.texts[id & 15];
            // Finds duplicates across all tables of one language. An empty string counts as given,
            // since the slot is an optional.
            if (slot) throw Error(at, "duplicate string id " + std::to_string(id));
            slot = std::move(s);
        }
    }

    void accelerators(const ResName& name, Loc loc) {
        uint16_t lang = lang_;
        skip_memory_options();
        while (common_option(lang)) {
        }
        const Loc begin = expect_begin();
        struct Accel {
            uint32_t flags, key, id;
        };
        // Collected before writing, because the last entry carries a mark of its own.
        std::vector<Accel> table;
        while (!at_end(begin)) {
            const Token ev = peek();
            uint32_t key = 0;
            bool ctrl_char = false;
            if (ev.kind == Tok::String) {
                next();
                // A lone "^" fits neither form and is refused.
                if (ev.str.size() == 1 && ev.str[0] != u'^') {
                    key = ev.str[0];
                } else if (ev.str.size() == 2 && ev.str[0] == u'^') {
                    const char16_t c = ev.str[1];
                    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) fail(ev, "bad control key in accelerator");
                    // The low five bits of a letter give its control code in either case: 'C'
                    // (0x43) and 'c' (0x63) both become 3.
                    key = (c & 0x1F);
                    ctrl_char = true;
                } else {
                    fail(ev, "accelerator key must be one character or ^ and a letter");
                }
                const int b = utf16_to_cp1252(static_cast<char16_t>(key));
                if (b < 0) fail(ev, "accelerator key not in code page 1252");
                key = static_cast<uint32_t>(b);
            } else {
                key = word("accelerator key");
            }
            comma();
            const uint32_t id = word("command id");
            const uint32_t flags = options(kAccelOptions, "accelerator");
            // Decided only now, as the options come after the key in the script.
            if (flags & FVIRTKEY) {
                if (ctrl_char) fail(ev, "^ keys cannot be VIRTKEY");
                // Virtual key codes of letters are those of the capitals, so "a" (97) becomes 65.
                // A key given as a number is left alone.
                if (ev.kind == Tok::String && key >= 'a' && key <= 'z') key -= 'a' - 'A';
            }
            table.push_back({flags, key, id});
        }
        if (table.empty()) throw Error(begin, "ACCELERATORS has no entries");
        Bytes b;
        for (size_t i = 0; i < table.size(); ++i) {
            // 0x80 marks the last entry of the table. Each entry takes eight bytes, the last word
            // being padding.
            b.u16(table[i].flags | (i + 1 == table.size() ? 0x80 : 0));
            b.u16(table[i].key);
            b.u16(table[i].id);
            b.u16(0);
        }
        add({id_name(kAccelerator), name, lang, std::move(b.b), loc});
    }

    // ---- menus ----

    std::vector<MenuItem> menu_items(bool ex, Loc owner, int depth = 0) {
        // Stops a script with endlessly nested popups before the recursion exhausts the stack.
        if (depth > 16) throw Error(owner, "menus nested too deeply");
        const Loc begin = expect_begin();
        std::vector<MenuItem> items;
        while (!at_end(begin)) {
            const Token t = next();
            MenuItem item;
            if (is_word(t, "MENUITEM")) {
                if (is_word(peek(), "SEPARATOR")) {
                    next();
                    item.kind = MenuItem::Separator;
                    // In the plain form a separator needs no flag: it is written with flags 0, id
                    // 0 and an empty text.
                    if (ex) item.flags = MFT_SEPARATOR;
                    items.push_back(item);
                    continue;
                }
                item.text = text("the item's text");
                if (ex) {
                    ex_fields(item, false);
                } else {
                    comma();
                    item.id = word("menu id");
                    item.flags = options(kMenuOptions, "menu");
                }
            } else if (is_word(t, "POPUP")) {
                item.kind = MenuItem::Popup;
                item.text = text("the popup's text");
                if (ex) ex_fields(item, true);
                else item.flags = options(kMenuOptions, "menu");
                // A popup has a BEGIN and END of its own, and errors about its contents point at
                // the POPUP word.
                item.children = menu_items(ex, t.loc, depth + 1);
            } else {
                fail(t, "unknown menu statement " + describe(t) + (t.kind == Tok::Ident ? "" : " (missing END?)"));
            }
            items.push_back(std::move(item));
        }
        // The writers put the end mark on the last item of each level, so a level without items
        // could not be expressed.
        if (items.empty()) throw Error(owner, "menu has no items");
        return items;
    }

    // Option words from a table, separated by commas or spaces, their flags or'ed.
    uint32_t options(const std::map<std::string, uint32_t>& table, const char* what) {
        uint32_t flags = 0;
        for (;;) {
            const bool had_comma = accept(",");
            const Token& opt = peek();
            const auto it = opt.kind == Tok::Ident ? table.find(upper_ascii(opt.text)) : table.end();
            if (it == table.end()) {
                // After a comma an option must follow. Without one, an unknown word belongs to the
                // next statement, such as another MENUITEM, and simply ends the list.
                if (had_comma) fail(opt, std::string("unknown ") + what + " option " + describe(opt));
                return flags;
            }
            flags |= it->second;
            next();
        }
    }

    // [, id [, type [, state [, help id]]]], any of them left empty.
    void ex_fields(MenuItem& item, bool popup) {
        // In the order of the script; only a POPUP has the fourth, the help id. With 5, , 8 after
        // the text, the id is 5, the type stays 0 and the state is 8.
        uint32_t* fields[] = {&item.id, &item.flags, &item.state, &item.help};
        for (int i = 0; i < (popup ? 4 : 3); ++i) {
            if (!accept(",")) return;
            if (is_punct(peek(), ",")) continue;
            *fields[i] = dword("menu value");
        }
    }

    static void write_menu(Bytes& b, const std::vector<MenuItem>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& it = items[i];
            // MF_END goes on the last item of each level. A reader finds the way back to the outer
            // level by it, as the format holds no item counts.
            const uint32_t end = i + 1 == items.size() ? MF_END : 0;
            if (it.kind == MenuItem::Popup) {
                // A popup has no id in this form: its children come straight after its text.
                b.u16(it.flags | MF_POPUP | end);
                b.sz(it.text);
                write_menu(b, it.children);
            } else {
                b.u16(it.flags | end);
                b.u16(it.id);
                b.sz(it.text);
            }
        }
    }

    static void write_menu_ex(Bytes& b, const std::vector<MenuItem>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& it = items[i];
            b.u32(it.flags);
            b.u32(it.state);
            b.u32(it.id);
            // Bit 0x01 says that a submenu follows, 0x80 that this is the last item of its level.
            b.u16((it.kind == MenuItem::Popup ? 0x01 : 0) | (i + 1 == items.size() ? 0x80 : 0));
            b.sz(it.text);
            // The length of the text varies, so padding brings the help id or the next item back
            // to a multiple of four.
            b.align(4);
            if (it.kind == MenuItem::Popup) {
                b.u32(it.help);
                write_menu_ex(b, it.children);
            }
        }
    }

    void menu(const ResName& name, bool ex, Loc loc) {
        uint16_t lang = lang_;
        skip_memory_options();
        while (common_option(lang)) {
        }
        const auto items = menu_items(ex, loc);
        Bytes b;
        if (ex) {
            b.u16(1);  // version
            b.u16(4);  // items follow this many bytes after this field
            b.u32(0);  // help id
            write_menu_ex(b, items);
        } else {
            // Version 0 and no extra header bytes before the first item.
            b.u16(0);
            b.u16(0);
            write_menu(b, items);
        }
        add({id_name(kMenu), name, lang, std::move(b.b), loc});
    }

    // ---- dialogs ----

    // Text of a control: a string, or a number (an ordinal, e.g. an icon id); ICON also takes a name.
    NameOrOrd control_text(bool names_allowed) {
        NameOrOrd n;
        if (peek().kind == Tok::String) {
            n.text = text("the control's text");
        } else if (names_allowed && peek().kind == Tok::Ident) {
            // In capitals, as statement() stores resource names, so that the control's reference
            // matches.
            n.text = widen(upper_ascii(next().text));
        } else {
            n.ord = true;
            n.id = word("control text id");
        }
        return n;
    }

    NameOrOrd control_class() {
        NameOrOrd n;
        const Token& t = peek();
        if (t.kind == Tok::String || t.kind == Tok::Ident) {
            // A copy, since next() removes the token that t refers to.
            const Token c = next();
            const std::string key = c.kind == Tok::String ? narrow_upper(c.str) : upper_ascii(c.text);
            // Predefined classes are found in any case, quoted or not, and stored as atoms.
            // Another class must be quoted and keeps its spelling; a bare unknown word is taken
            // for a mistake.
            if (const auto it = kClassAtoms.find(key); it != kClassAtoms.end()) {
                n.ord = true;
                n.id = it->second;
            } else if (c.kind == Tok::String) {
                n.text = c.str;
            } else {
                fail(c, "unknown control class '" + c.text + "'");
            }
        } else {
            n.ord = true;
            n.id = word("control class");
        }
        return n;
    }

    // text, id, [class, style,] x, y, cx, cy [, style] [, exstyle [, help id]]; ICON's size is optional.
    Control control(const ControlKind& kind, bool ex) {
        Control c;
        // The keyword's defaults; style operands read below add to them or take bits out with NOT.
        c.style = WS_CHILD | WS_VISIBLE | kind.style;
        c.cls.ord = kind.shape != Shape::Control;
        c.cls.id = kind.atom;
        if (kind.shape != Shape::NoText) {
            c.text = control_text(kind.shape == Shape::Icon);
            comma();
        }
        // A plain DIALOG has 16 bits for the id and DIALOGEX 32, so the range checked follows the
        // form.
        c.id = ex ? dword("control id") : word("control id");
        comma();
        if (kind.shape == Shape::Control) {
            c.cls = control_class();
            comma();
            c.style = style(WS_CHILD | WS_VISIBLE);
            comma();
        }
        c.x = coord();
        comma();
        c.y = coord();
        // For ICON the comma is consumed by this condition, and without one the statement ends
        // with size 0. For all others the comma is required on the next line.
        if (kind.shape != Shape::Icon || accept(",")) {
            if (kind.shape != Shape::Icon) comma();
            c.cx = coord();
            comma();
            c.cy = coord();
        } else {
            return c;
        }
        // CONTROL has given its style before the position, so what may follow its size is the
        // extended style.
        if (kind.shape != Shape::Control) {
            if (!accept(",")) return c;
            // CBS_DROPDOWN (2) or'ed onto the default CBS_SIMPLE (1) would read as 3, which is
            // CBS_DROPDOWNLIST; hence the two low bits are cleared first.
            if (kind.atom == 0x85) {
                // A combo box's given kind (simple, drop-down, drop-down list) replaces the default
                // one rather than mixing bits with it.
                c.style = style(c.style & ~0x3u);
                // The style operand named no kind, perhaps only WS_VSCROLL, so the default kind is
                // put back.
                if ((c.style & 0x3u) == 0) c.style |= CBS_SIMPLE;
            } else {
                c.style = style(c.style);
            }
        }
        if (!accept(",")) return c;
        c.exstyle = dword("extended style");
        if (!accept(",")) return c;
        if (!ex) fail(peek(), "a help id needs DIALOGEX");
        c.help = dword("help id");
        return c;
    }

    // Reads the header statements and all controls before writing anything: the template begins
    // with the style and the number of controls, which are known only at the end.
    void dialog(const ResName& name, bool ex, Loc loc) {
        skip_memory_options();
        const int16_t x = coord();
        comma();
        const int16_t y = coord();
        comma();
        const int16_t cx = coord();
        comma();
        const int16_t cy = coord();
        uint32_t help = 0;
        if (ex && accept(",")) help = dword("help id");

        uint16_t lang = lang_;
        // An optional, because a STYLE of 0 differs from no STYLE at all when the default is
        // chosen below.
        std::optional<uint32_t> style_set;
        uint32_t exstyle = 0;
        std::optional<std::u16string> caption;
        std::optional<NameOrOrd> menu_name, cls;
        bool font = false;
        uint16_t point = 0, weight = 0;
        uint8_t italic = 0, charset = 1;  // DEFAULT_CHARSET
        std::u16string face;
        while (!is_begin(peek())) {
            const Token t = peek();
            if (common_option(lang)) continue;
            next();
            const std::string kw = t.kind == Tok::Ident ? upper_ascii(t.text) : "";
            if (kw == "STYLE") {
                // Starts from 0: a STYLE statement replaces the default style as a whole.
                style_set = style(0);
            } else if (kw == "EXSTYLE") {
                exstyle = dword("extended style");
            } else if (kw == "CAPTION") {
                caption = text("the caption");
            } else if (kw == "FONT") {
                font = true;
                point = word("point size");
                comma();
                face = text("the font's face name");
                if (accept(",")) {
                    if (!ex) fail(peek(), "font weight, italic and charset need DIALOGEX");
                    weight = word("font weight");
                    if (accept(",")) {
                        italic = static_cast<uint8_t>(ranged(0, 255, "italic"));
                        if (accept(",")) charset = static_cast<uint8_t>(ranged(0, 255, "charset"));
                    }
                }
            } else if (kw == "CLASS") {
                NameOrOrd n;
                if (peek().kind == Tok::String) {
                    n.text = text("the class name");
                } else {
                    n.ord = true;
                    n.id = word("class");
                }
                cls = n;
            } else if (kw == "MENU") {
                NameOrOrd n;
                if (peek().kind == Tok::Ident) {
                    n.text = widen(upper_ascii(next().text));
                } else if (peek().kind == Tok::String) {
                    n.text = widen(narrow_upper(next().str));
                } else {
                    n.ord = true;
                    n.id = word("menu id");
                }
                menu_name = n;
            } else if (t.kind == Tok::Eof) {
                // The loop runs until BEGIN, so the end of the file has to stop it here.
                fail(t, "expected BEGIN, found end of file");
            } else {
                fail(t, "unknown dialog statement " + describe(t));
            }
        }
        uint32_t dlg_style = style_set ? *style_set : (WS_POPUP | WS_BORDER | WS_SYSMENU);
        // A caption brings its title bar only together with the default style; a script with its
        // own STYLE has to ask for WS_CAPTION itself.
        if (caption && !style_set) dlg_style |= WS_CAPTION;
        // The bit and the font fields must agree: with the bit set and no fields written, a reader
        // would take the bytes of the first control for a font.
        if (font) dlg_style |= DS_SETFONT;
        else if (dlg_style & DS_SETFONT) throw Error(loc, "DS_SETFONT needs a FONT statement");

        const Loc begin = expect_begin();
        std::vector<Control> controls;
        while (!at_end(begin)) {
            const Token t = next();
            const std::string kw = t.kind == Tok::Ident ? upper_ascii(t.text) : "";
            const auto kind = std::find_if(std::begin(kControls), std::end(kControls), [&](const ControlKind& k) { return kw == k.keyword; });
            if (kind == std::end(kControls)) {
                fail(t, "unknown control statement " + describe(t) + (t.kind == Tok::Ident ? "" : " (missing END?)"));
            }
            controls.push_back(control(*kind, ex));
            // The template counts its controls in 16 bits.
            if (controls.size() > 0xFFFF) fail(t, "too many controls");
        }

        Bytes b;
        if (ex) {
            // The words 1 and 0xFFFF mark the extended template. After them the order is help id,
            // extended style, style, while the plain form puts the style first.
            b.u16(1);
            b.u16(0xFFFF);
            b.u32(help);
            b.u32(exstyle);
            b.u32(dlg_style);
        } else {
            b.u32(dlg_style);
            b.u32(exstyle);
        }
        b.u16(static_cast<uint32_t>(controls.size()));
        // The casts keep the bit pattern of negative coordinates: -1 is written as 0xFFFF.
        for (int16_t v : {x, y, cx, cy}) b.u16(static_cast<uint16_t>(v));
        // A single zero word stands for no menu, and likewise for the standard window class.
        if (menu_name) put(b, *menu_name);
        else b.u16(0);
        if (cls) put(b, *cls);
        else b.u16(0);
        b.sz(caption.value_or(u""));
        if (dlg_style & DS_SETFONT) {
            b.u16(point);
            if (ex) {
                b.u16(weight);
                b.u8(italic);
                b.u8(charset);
            }
            b.sz(face);
        }
        for (const Control& c : controls) {
            // Each control starts at a multiple of four, whatever the length of the texts before
            // it.
            b.align(4);
            if (ex) {
                b.u32(c.help);
                b.u32(c.exstyle);
                b.u32(c.style);
            } else {
                b.u32(c.style);
                b.u32(c.exstyle);
            }
            for (int16_t v : {c.x, c.y, c.cx, c.cy}) b.u16(static_cast<uint16_t>(v));
            if (ex) b.u32(c.id);
            else b.u16(c.id);
            put(b, c.cls);
            put(b, c.text);
            b.u16(0);  // no creation data
        }
        add({id_name(kDialog), name, lang, std::move(b.b), loc});
    }

    // ---- images ----

    // Size of the DIB header at the start of an image, or 0 when it is not one we know.
    static uint32_t dib_header_size(const std::vector<uint8_t>& d, size_t at, size_t end) {
        // Both checks keep the reads inside the image: first the four size bytes, then the whole
        // header. A result other than 0 therefore also lets the caller read the header's fields.
        if (at + 4 > end) return 0;
        const uint32_t n = get32(d, at);
        const bool known = n == 12 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124;
        return known && at + n <= end ? n : 0;
    }

    void bitmap(const ResName& name, Loc loc) {
        uint16_t lang = lang_;
        skip_memory_options();
        while (common_option(lang)) {
        }
        const Loc at = peek().loc;
        const std::string file = file_name();
        auto data = read_file(file, at);
        // 14 bytes of file header and 12 of the smallest DIB header; the length is tested first so
        // that the bytes looked at after it exist.
        if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M' || !dib_header_size(data, 14, data.size())) {
            throw Error(at, "'" + file + "' is not a bitmap file");
        }
        // Stored as Windows stores it: the DIB, without the file header.
        data.erase(data.begin(), data.begin() + 14);
        add({id_name(kBitmap), name, lang, std::move(data), loc});
    }

    // An .ico or .cur file: each image becomes its own RT_ICON or RT_CURSOR, the directory a group.
    void icon_group(const ResName& name, bool cursor, Loc loc) {
        uint16_t lang = lang_;
        skip_memory_options();
        while (common_option(lang)) {
        }
        const Loc at = peek().loc;
        const std::string file = file_name();
        const auto d = read_file(file, at);
        const std::string bad = "'" + file + "' is not " + (cursor ? "a cursor" : "an icon") + " file";
        // The directory starts with a zero word, then 1 for icons or 2 for cursors, then the
        // number of images. The length test has to come first.
        if (d.size() < 6 || get16(d, 0) != 0 || get16(d, 2) != (cursor ? 2 : 1) || get16(d, 4) == 0) throw Error(at, bad);
        const uint16_t count = get16(d, 4);
        if (6 + 16 * static_cast<size_t>(count) > d.size()) throw Error(at, bad + " (directory cut short)");
        // A reference, so the numbering goes on over all files of the script. Icons and cursors
        // count separately because their ids belong to different resource types.
        uint16_t& next_id = cursor ? next_cursor_ : next_icon_;
        Bytes group;
        group.u16(0);
        group.u16(cursor ? 2 : 1);
        group.u16(count);
        for (uint16_t i = 0; i < count; ++i) {
            // The directory has 6 bytes of header and 16 per image: the entry with i = 1 starts at
            // 22.
            const size_t e = 6 + 16 * static_cast<size_t>(i);
            const uint32_t bytes = get32(d, e + 8), offset = get32(d, e + 12);
            // With the offset checked first, the subtraction cannot go below zero, whereas offset
            // + bytes could wrap in 32 bits and pass.
            if (bytes == 0 || offset > d.size() || bytes > d.size() - offset) throw Error(at, bad + " (image outside the file)");
            const std::vector<uint8_t> image(d.begin() + offset, d.begin() + offset + bytes);
            const uint32_t hdr = dib_header_size(image, 0, image.size());
            // From 40 bytes on, the header has 32-bit width and height followed by planes and bit
            // count. The 12-byte header is laid out differently, and a PNG image yields 0; for
            // both, the directory entry is used.
            const bool info_header = hdr >= 40;
            // Ids run from 1 to 0xFFFF; one more would wrap round to 0.
            if (next_id == 0xFFFF) throw Error(at, "too many images");
            const uint16_t id = ++next_id;
            if (cursor) {
                Bytes img;
                // A cursor's directory entry holds the hot spot where an icon's has planes and bit
                // count. The resource carries it in front of the image.
                img.u16(get16(d, e + 4));  // hot spot
                img.u16(get16(d, e + 6));
                img.append(image);
                add({id_name(kCursor), id_name(id), lang, std::move(img.b), loc});
                // Width, doubled height (image and mask), planes and bit count from the image itself.
                group.u16(info_header ? get32(image, 4) : d[e]);
                // A cursor 32 pixels high has 64 in its own header, so the directory's 32 is
                // doubled to match.
                group.u16(info_header ? get32(image, 8) : d[e + 1] * 2u);
                group.u16(info_header ? get16(image, 12) : 1);
                group.u16(info_header ? get16(image, 14) : 0);
                // The size of the stored resource, which includes the four bytes of the hot spot.
                group.u32(bytes + 4);
            } else {
                add({id_name(kIcon), id_name(id), lang, image, loc});
                for (size_t k = 0; k < 4; ++k) group.u8(d[e + k]);
                const uint16_t planes = get16(d, e + 4), bits = get16(d, e + 6);
                // Some files leave planes or bit count 0 in the directory; the image's own header
                // then supplies them, if it has these fields.
                group.u16(planes || !info_header ? planes : get16(image, 12));
                group.u16(bits || !info_header ? bits : get16(image, 14));
                group.u32(bytes);
            }
            // The id takes the place of the file offset, so a group's entry is 14 bytes long
            // instead of the file's 16.
            group.u16(id);
        }
        add({id_name(cursor ? kGroupCursor : kGroupIcon), name, lang, std::move(group.b), loc});
    }

    struct StringBlock {
        // Indexed by the low four bits of the string id; an unset slot means that the script gave
        // no such string.
        std::array<std::optional<std::u16string>, 16> texts;
        Loc loc;
    };

    Preprocessor& pp_;
    std::deque<Token> la_;
    std::vector<Resource> out_;
    std::map<std::pair<uint16_t, uint16_t>, StringBlock> strings_;  // (language, block) -> texts
    uint16_t lang_ = 0;  // neutral unless a LANGUAGE statement says otherwise
    // The last id handed out, so the first image gets 1.
    uint16_t next_icon_ = 0, next_cursor_ = 0;
};

}  // namespace

std::vector<Resource> compile(Preprocessor& pp) {
    // The preprocessor must already have been started on the script. The first mistake ends the
    // run with an Error, so a caller never gets a partial list.
    return Parser(pp).run();
}

}  // namespace vxrc
