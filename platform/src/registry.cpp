// The registry, kept in memory and written whole to a text file after every change.
//
// File format (code page 1252 bytes; everything outside printable ASCII, '"' and '%' is written
// as %HH):
//   VELMORA-REGISTRY 1
//   [HKEY_LOCAL_MACHINE\SOFTWARE\NRV]          a key; every key is listed, parents first
//   "setupName" = sz "Z:\home\ann\VELMORA.VSF"  REG_SZ / REG_EXPAND_SZ (expand_sz) ending in one zero
//   "xModPos" = dword 2                          REG_DWORD of four bytes, decimal
//   "colours" = binary 80808000                  REG_BINARY, hexadecimal bytes
//   "odd" = type 7 610000                        any other type or shape: type number and bytes
//   END
// The END line makes a cut-off file detectable.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pathtext.h"
#include "vxwin/errors.h"
#include "vxwin/path.h"
#include "vxwin/registry.h"
#include "vxwin/strings.h"

namespace vxwin {
namespace {

// Keeps a registry tree with two roots in memory for the Reg calls and mirrors it to a text file.
// A call that needs a key opens a Session, which locks the state, loads the file on first use and
// finds the key behind the handle. Edits run through change, which copies the tree, applies the
// edit, saves, and puts the copy back if saving fails. Handles record a path and a key id instead
// of a pointer, because a Key moves when its parent's vector changes. Loading goes through Parser,
// and a file it rejects is moved aside and an empty tree used.
constexpr const char* kHeader = "VELMORA-REGISTRY 1";
// load stops reading beyond this size and treats the file as damaged, so a runaway file cannot
// fill memory.
constexpr size_t kMaxFileSize = size_t(64) << 20;  // far beyond what settings need
// Keys nest at most this many levels below their root, as on Windows; it bounds the work of
// finding a key from the root and the recursion over the tree.
constexpr size_t kMaxDepth = 512;
constexpr const char* kRootNames[2] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};
// These values index kRootNames, State::roots and the parser's first two nodes; the order must
// agree in all of them.
enum Root { kMachine = 0, kUser = 1 };

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    // The raw bytes, including a string's closing zero where it has one.
    std::string data;
    bool derived = false;  // answered from the system, never written to the file
};

struct Key {
    std::string name;
    // Tells a key from a later one created under the same name. The roots have 0.
    uint64_t id = 0;
    // Lookups are binary searches, so an insertion must keep this order.
    std::vector<Key> subkeys;   // in case-blind name order
    std::vector<Value> values;  // in the order first set
};

// What a handle stands for. The path is walked again at each use, which stays valid when vectors
// move their keys.
struct OpenKey {
    Root root;
    std::vector<std::string> path;
    uint64_t id;  // 0 for the predefined keys, which never go away
    // The rights asked for at opening; key_for compares them with what a call needs.
    REGSAM access;
};

struct State {
    std::mutex mutex;
    // While false, the next Session reads the file.
    bool loaded = false;
    bool write_blocked = false;  // the file is there but could not be read or set aside
    std::string file;
    Key roots[2];
    // Starts at 1 because 0 marks roots and predefined keys.
    uint64_t next_id = 1;
    std::unordered_map<uintptr_t, OpenKey> handles;
    // Only grows, so a closed handle's number is not given to a newer one.
    uintptr_t next_handle = 0x1000;
};

State& state() {
    // Never deleted, so a registry call made while static objects are being destroyed still finds
    // its mutex and tree.
    static State* s = new State;
    return *s;
}

// ---- keys in memory ----

uint64_t name_compares = 0;  // guarded by the state's mutex

// Both name comparisons count themselves; the total is what vxwin_registry_name_compares reports.
int order(std::string_view a, std::string_view b) {
    ++name_compares;
    return cp1252_icompare(a, b);
}
bool same_name(std::string_view a, std::string_view b) {
    ++name_compares;
    return cp1252_iequal(a, b);
}

std::vector<Key>::iterator subkey_place(Key& k, std::string_view name) {
    // The first subkey not below the name: the match if there is one, else the place to insert.
    // With Alpha and Gamma present, Beta gives Gamma's position.
    return std::lower_bound(k.subkeys.begin(), k.subkeys.end(), name,
                            [](const Key& s, std::string_view n) { return order(s.name, n) < 0; });
}

Key* find_subkey(Key& k, std::string_view name) {
    const auto it = subkey_place(k, name);
    return it != k.subkeys.end() && order(it->name, name) == 0 ? &*it : nullptr;
}

Key& add_subkey(State& st, Key& k, std::string_view name) {
    // Inserting may move the siblings, so pointers to keys in this vector are stale afterwards.
    // The returned reference holds until the vector next changes.
    return *k.subkeys.insert(subkey_place(k, name), Key{std::string(name), st.next_id++, {}, {}});
}

Value* find_value(Key& k, std::string_view name) {
    // A linear search, because values keep the order they were set in, which is also the order of
    // enumeration.
    for (Value& v : k.values)
        if (same_name(v.name, name)) return &v;
    return nullptr;
}

// An empty path gives the starting key itself.
Key* walk(Key& from, const std::vector<std::string>& path) {
    Key* k = &from;
    for (const std::string& c : path)
        if (!(k = find_subkey(*k, c))) return nullptr;
    return k;
}

Key& walk_create(State& st, Key& from, const std::vector<std::string>& path) {
    Key* k = &from;
    for (const std::string& c : path) {
        Key* s = find_subkey(*k, c);
        // Adding to a key's subkeys does not move that key, so k stays valid on the way down.
        k = s ? s : &add_subkey(st, *k, c);
    }
    return *k;
}

std::string locale_decimal() {
    // A separate locale object reads the user's environment without changing the locale the
    // process runs with.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (!loc) return ".";
    // Copied before freelocale, since the text belongs to the locale object.
    const std::string radix = nl_langinfo_l(RADIXCHAR, loc);
    freelocale(loc);
    const std::string cp = utf8_to_cp1252(radix, '\0');
    // The conversion puts a zero where a character has no place in the code page; such a
    // separator, an empty one or one over 15 bytes falls back to a point.
    if (radix.empty() || radix.size() > 15 || cp.find('\0') != std::string::npos) return ".";
    return cp;
}

// What the system answers without being told: the decimal separator, and the keys Windows always
// has.
void add_system_answers(State& st) {
    walk_create(st, st.roots[kMachine], {"SOFTWARE", "Classes"});
    Key& intl = walk_create(st, st.roots[kUser], {"Control Panel", "International"});
    // A separator the program has stored wins over the system's.
    if (!find_value(intl, "sDecimal"))
        intl.values.push_back(Value{"sDecimal", REG_SZ, locale_decimal() + '\0', true});
}

void reset(State& st) {
    // next_id is left alone, so a handle opened before the reset cannot match a key of the new
    // tree.
    for (int r = 0; r < 2; ++r) st.roots[r] = Key{kRootNames[r], 0, {}, {}};
}

// ---- the text file ----

bool plain(unsigned char c) {
    // A quote would end a text and a percent sign begins an escape, so both are escaped along with
    // control and non-ASCII bytes.
    return c >= 0x20 && c < 0x7F && c != '"' && c != '%';
}

std::string escape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // A line break inside a value becomes %0A, which keeps each value on one line; 50% becomes
        // 50%25.
        if (plain(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string hex_bytes(std::string_view data) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : data) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

void write_key(const Key& k, const std::string& path, std::string& out) {
    // path arrives already escaped. The brackets need no escaping, because the reader takes the
    // last one on the line as the end.
    out += '[' + path + "]\n";
    for (const Value& v : k.values) {
        if (v.derived) continue;
        out += '"' + escape(v.name) + "\" = ";
        // True for exactly one zero, at the very end. Only then can the quoted form leave the zero
        // out and the reader put it back without loss.
        const bool one_zero =
            !v.data.empty() && v.data.back() == '\0' && v.data.find('\0') == v.data.size() - 1;
        if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && one_zero) {
            out += v.type == REG_SZ ? "sz \"" : "expand_sz \"";
            out += escape(std::string_view(v.data).substr(0, v.data.size() - 1)) + '"';
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            uint32_t n;
            std::memcpy(&n, v.data.data(), 4);  // stored as the program gave it: little-endian
            out += "dword " + std::to_string(n);
        } else if (v.type == REG_BINARY) {
            out += "binary " + hex_bytes(v.data);
        } else {
            // Strings of another shape land here too: a REG_SZ of the two bytes "ab" without a
            // zero is written as type 1 6162, and a REG_DWORD of two bytes as type 4 with those
            // bytes.
            out += "type " + std::to_string(v.type) + ' ' + hex_bytes(v.data);
        }
        out += '\n';
    }
    // A key is written before its subkeys, which the reader insists on.
    for (const Key& s : k.subkeys) write_key(s, path + '\\' + escape(s.name), out);
}

std::string serialize(const State& st) {
    std::string out = std::string(kHeader) + '\n';
    for (int r = 0; r < 2; ++r) write_key(st.roots[r], kRootNames[r], out);
    out += "END\n";
    return out;
}

// A strict reader: any deviation from what serialize writes is damage, but siblings may come in
// any order. Keys are gathered flat, found through a hash and sorted once at the end, so that a
// file costs about its size to read whatever the shape of its tree.
class Parser {
public:
    // The text is not copied and must outlive the parser.
    Parser(State& st, std::string_view text) : st_(st), text_(text) {}

    bool parse() {
        std::string_view line;
        if (!next_line(line) || line != kHeader) return bad("missing or unknown header");
        // The roots exist from the start, so their node numbers equal their Root values.
        nodes_.resize(2);
        size_t key = kNone;
        bool ended = false;
        while (next_line(line)) {
            // Nothing may follow END, not even an empty line.
            if (ended) return bad("text after END");
            if (line == "END") {
                ended = true;
            } else if (!line.empty() && line[0] == '[') {
                if ((key = parse_key(line)) == kNone) return false;
                // A key may be listed only once, so the names under this heading are all its
                // values and the duplicate check can start afresh.
                value_names_.clear();
            } else if (!line.empty() && line[0] == '"') {
                if (key == kNone) return bad("value before any key");
                // The key is kept as an index because parse_key may make nodes_ grow and move; the
                // reference lasts for this call only.
                if (!parse_value(line, nodes_[key])) return false;
            } else {
                return bad("unrecognised line");
            }
        }
        if (!ended) return bad("file is cut short (no END line)");
        // Built only after the whole text was accepted, so a damaged file leaves no half-filled
        // tree.
        for (int r = 0; r < 2; ++r) build(size_t(r), st_.roots[r]);
        return true;
    }

    int line_no() const { return line_no_; }
    const std::string& reason() const { return reason_; }

private:
    // Returns false so that a check can record its reason and fail in one statement.
    bool bad(const char* why) {
        reason_ = why;
        return false;
    }

    bool next_line(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) {  // a last line without its newline was cut off
            // This one byte begins no known kind of line, so the text is rejected even if the
            // cut-off line reads like a whole one, such as END without its newline.
            line = "\x01";
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, nl - pos_);
            pos_ = nl + 1;
        }
        ++line_no_;
        return true;
    }

    // Reads escaped text up to (not including) one of `stops`; fails on a bad escape or a byte
    // that should have been escaped.
    bool unescape(std::string_view& in, std::string& out, std::string_view stops) {
        // The stop character stays in the input for the caller to check and remove.
        while (!in.empty() && stops.find(in[0]) == std::string_view::npos) {
            const unsigned char c = static_cast<unsigned char>(in[0]);
            if (c == '%') {
                // An escape needs the percent sign and two digits, so a text ending in %4 fails.
                // %25 gives 2 * 16 + 5 = 37, the percent sign itself.
                const int hi = in.size() >= 3 ? hex_digit(in[1]) : -1;
                const int lo = in.size() >= 3 ? hex_digit(in[2]) : -1;
                if (hi < 0 || lo < 0) return bad("bad escape");
                out += char(hi * 16 + lo);
                in.remove_prefix(3);
            } else if (plain(c)) {
                out += char(c);
                in.remove_prefix(1);
            } else {
                return bad("unescaped character");
            }
        }
        return true;
    }

    bool quoted(std::string_view& in, std::string& out) {
        if (in.empty() || in[0] != '"') return bad("expected a quoted text");
        in.remove_prefix(1);
        if (!unescape(in, out, "\"")) return false;
        // The loop ended by running out of text instead of at a quote.
        if (in.empty()) return bad("unterminated quoted text");
        in.remove_prefix(1);
        return true;
    }

    bool word(std::string_view& in, std::string_view w) {
        // A mismatch consumes nothing and sets no reason, so parse_value can try one kind after
        // another.
        if (in.substr(0, w.size()) != w) return false;
        in.remove_prefix(w.size());
        return true;
    }

    bool number(std::string_view& in, uint32_t& n) {
        if (in.empty() || in[0] < '0' || in[0] > '9') return bad("expected a number");
        uint64_t v = 0;
        while (!in.empty() && in[0] >= '0' && in[0] <= '9') {
            v = v * 10 + uint64_t(in[0] - '0');
            // Checked after each digit, so v is at most 32 bits wide before the next
            // multiplication and cannot overflow its 64. 4294967295 passes and 4294967296 fails.
            if (v > 0xFFFFFFFFull) return bad("number out of range");
            in.remove_prefix(1);
        }
        n = uint32_t(v);
        return true;
    }

    bool hex(std::string_view in, std::string& out) {
        // An empty text is accepted and gives data of no bytes.
        if (in.size() % 2) return bad("odd number of hexadecimal digits");
        for (size_t i = 0; i < in.size(); i += 2) {
            const int hi = hex_digit(in[i]), lo = hex_digit(in[i + 1]);
            if (hi < 0 || lo < 0) return bad("bad hexadecimal digit");
            out += char(hi * 16 + lo);
        }
        return true;
    }

    // The key a line names, as an index into nodes_; kNone when the line is bad.
    size_t parse_key(std::string_view line) {
        // The bracket that ends the key is the last character of the line, so a name may contain
        // one.
        if (line.size() < 2 || line.back() != ']') return bad("bad key line"), kNone;
        std::string_view in = line.substr(1, line.size() - 2);
        std::vector<std::string> comps;
        while (true) {
            std::string c;
            if (!unescape(in, c, "\\")) return kNone;
            // Catches doubled and trailing backslashes: after the separator is removed, nothing is
            // left for the next name.
            if (c.empty()) return bad("empty key name"), kNone;
            // No caller can name such a key, and enumerating it would give a name that opens
            // another key (its parent, for a leading zero).
            if (c.find_first_of(std::string_view("\0\\", 2)) != std::string::npos)
                return bad("key name holds a zero or a backslash"), kNone;
            comps.push_back(std::move(c));
            // The first component is the root's name, which does not count as a level.
            if (comps.size() > kMaxDepth + 1) return bad("key nested too deep"), kNone;
            if (in.empty()) break;
            in.remove_prefix(1);
        }
        int root = -1;
        for (int r = 0; r < 2; ++r)
            if (comps[0] == kRootNames[r]) root = r;
        if (root < 0) return bad("unknown root key"), kNone;
        if (comps.size() == 1) {
            // The roots are not in index_, so their duplicates need a check of their own.
            if (seen_root_[root]) return bad("key listed twice"), kNone;
            seen_root_[root] = true;
            return size_t(root);
        }
        size_t parent = size_t(root);
        // Looks up the levels between root and last name. For HKEY_CURRENT_USER\A\B it finds A
        // under node 1, then adds B under A's node.
        for (size_t i = 1; i + 1 < comps.size(); ++i) {
            const auto it = index_.find(index_name(parent, comps[i]));
            if (it == index_.end()) return bad("key listed before its parent"), kNone;
            parent = it->second;
        }
        // The size before the new node is appended is the index that node will get.
        const auto [it, added] = index_.emplace(index_name(parent, comps.back()), nodes_.size());
        if (!added) return bad("key listed twice"), kNone;
        // Children are indexes, since appending the next node may move them all.
        nodes_[parent].children.push_back(nodes_.size());
        nodes_.push_back(Node{std::move(comps.back()), {}, {}});
        return it->second;
    }

    // A key's name among its siblings for the hash: the parent's index and the name in upper case.
    static std::string index_name(size_t parent, std::string_view name) {
        // The parent's index takes a fixed number of bytes, so two different pairs of parent and
        // name cannot give the same text.
        std::string out(reinterpret_cast<const char*>(&parent), sizeof parent);
        // Upper case makes names that differ only in case collide, as they would in the tree.
        for (char c : name) out += char(cp1252_toupper(static_cast<unsigned char>(c)));
        return out;
    }

    struct Node {
        std::string name;
        std::vector<size_t> children;
        std::vector<Value> values;
    };

    bool parse_value(std::string_view in, Node& key) {
        Value v;
        if (!quoted(in, v.name)) return false;
        if (v.name.find('\0') != std::string::npos) return bad("value name holds a zero");
        if (!word(in, " = ")) return bad("expected ' = '");
        const bool expand = word(in, "expand_sz ");
        if (expand || word(in, "sz ")) {
            v.type = expand ? REG_EXPAND_SZ : REG_SZ;
            if (!quoted(in, v.data)) return false;
            // Puts back the closing zero that write_key left out.
            v.data += '\0';
        } else if (word(in, "dword ")) {
            uint32_t n;
            if (!number(in, n)) return false;
            v.type = REG_DWORD;
            // The number's bytes go in as they lie in memory, the mirror of the copy in write_key.
            v.data.assign(reinterpret_cast<const char*>(&n), 4);
        } else if (word(in, "binary ")) {
            v.type = REG_BINARY;
            // hex reads the rest of the line but does not consume it; in is emptied afterwards so
            // that the check for trailing text passes.
            if (!hex(in, v.data)) return false;
            in = {};
        } else if (word(in, "type ")) {
            if (!number(in, v.type)) return false;
            if (!word(in, " ")) return bad("expected a space");
            if (!hex(in, v.data)) return false;
            in = {};
        } else {
            return bad("unknown value kind");
        }
        if (!in.empty()) return bad("text after the value");
        // Checked in upper case because find_value ignores case and would never reach a second
        // such value.
        if (!value_names_.insert(cp1252_upper(v.name)).second) return bad("value listed twice");
        key.values.push_back(std::move(v));
        return true;
    }

    // Moves node i and its subtree into `into`, subkeys in name order (recursion is bounded by
    // the depth the reader allows).
    void build(size_t i, Key& into) {
        // nodes_ no longer grows at this stage, so the reference survives the recursion.
        Node& n = nodes_[i];
        // Sorted before the names are moved out below, as the comparison needs them. The order is
        // what later binary searches depend on.
        std::sort(n.children.begin(), n.children.end(),
                  [&](size_t a, size_t b) { return order(nodes_[a].name, nodes_[b].name) < 0; });
        into.values = std::move(n.values);
        // Room for all the children at once, so finished subtrees are not moved as siblings are
        // added.
        into.subkeys.reserve(n.children.size());
        for (size_t c : n.children) {
            Key& k = into.subkeys.emplace_back(Key{std::move(nodes_[c].name), st_.next_id++, {}, {}});
            build(c, k);
        }
        // Gives the node's memory back as soon as its contents have moved.
        n = Node{};
    }

    static constexpr size_t kNone = ~size_t(0);

    State& st_;
    std::string_view text_;
    size_t pos_ = 0;
    int line_no_ = 0;
    // Indexed by Root.
    bool seen_root_[2] = {false, false};
    std::string reason_;
    std::vector<Node> nodes_;  // 0 and 1 are the roots
    // From parent and name, as index_name joins them, to the node's index.
    std::unordered_map<std::string, size_t> index_;
    std::unordered_set<std::string> value_names_;  // of the key being read, in upper case
};

std::string stamp() {
    const time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char buf[32];
    strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

void set_aside(State& st, int line, const std::string& reason) {
    // In the same folder, so the rename stays within one file system.
    const std::string base = st.file.substr(0, st.file.rfind('/') + 1) + "registry.damaged-" + stamp();
    std::string aside = base;
    struct stat sb;
    // lstat also sees a link that leads nowhere, so nothing existing is overwritten. Later files
    // of the same second get -2, -3 and so on.
    for (int n = 2; lstat(aside.c_str(), &sb) == 0; ++n) aside = base + '-' + std::to_string(n);
    // After the move the name is free, and the next save writes a fresh file.
    if (rename(st.file.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr,
                     "velmora: the registry file %s is damaged (line %d: %s); it was set aside as %s and the "
                     "registry starts empty\n",
                     st.file.c_str(), line, reason.c_str(), aside.c_str());
    } else {
        // Never write over a file we could neither read nor move away.
        st.write_blocked = true;
        std::fprintf(
            stderr,
            "velmora: the registry file %s is damaged (line %d: %s) and could not be set aside (%s); "
            "the registry starts empty and changes will not be saved\n",
            st.file.c_str(), line, reason.c_str(), std::strerror(errno));
    }
}

// Removes new files that a process which has since ended was still writing.
void remove_stale_new_files(const State& st) {
    const std::string dir = st.file.substr(0, st.file.rfind('/'));
    // Must match the name save gives its temporary file: the registry file's name, .new- and the
    // process id.
    const std::string prefix = st.file.substr(st.file.rfind('/') + 1) + ".new-";
    std::error_code ec;
    // With ec, a folder that does not exist yet gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        // Nine digits at most fit a pid_t. Other names are not ours to delete.
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Signal 0 only asks whether the process exists. Another error, such as lacking
        // permission, means it is there, so its file is kept.
        if (kill(pid_t(std::stol(pid)), 0) != 0 && errno == ESRCH) unlink(e.path().c_str());
    }
}

void load(State& st) {
    reset(st);
    st.write_blocked = false;
    st.file = config_dir() + "/registry.txt";
    // Set before reading: a file that cannot be read counts as loaded and empty and is not tried
    // again at each call.
    st.loaded = true;
    std::string text;
    const int fd = open(st.file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that is simply absent is the normal first start: the registry is empty and may be
    // saved.
    if (fd < 0 && errno != ENOENT) {
        st.write_blocked = true;
        std::fprintf(stderr, "velmora: cannot read the registry file %s (%s); changes will not be saved\n",
                     st.file.c_str(), std::strerror(errno));
    }
    if (fd >= 0) {
        char buf[8192];
        ssize_t n;
        bool too_big = false;
        // A read broken off by a signal is repeated; n is then negative and nothing is appended.
        while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) text.append(buf, size_t(n));
            if (text.size() > kMaxFileSize) {
                too_big = true;
                break;
            }
        }
        // Kept because close may change errno.
        const int err = errno;
        close(fd);
        if (n < 0) {
            st.write_blocked = true;
            std::fprintf(stderr,
                         "velmora: cannot read the registry file %s (%s); changes will not be saved\n",
                         st.file.c_str(), std::strerror(err));
        } else if (too_big) {
            set_aside(st, 0, "larger than any registry we write");
        } else {
            Parser p(st, text);
            if (!p.parse()) {
                reset(st);
                set_aside(st, p.line_no(), p.reason());
            }
        }
    }
    remove_stale_new_files(st);
    // Last, so that it only fills gaps in what was read, and also serves an empty or damaged
    // registry.
    add_system_answers(st);
}

// Writes the whole registry beside the file, flushes it and renames it over the file.
LONG save(State& st) {
    // The in-memory registry is not the file's content here, so writing would destroy what the
    // file holds.
    if (st.write_blocked) return ERROR_REGISTRY_IO_FAILED;
    const std::string dir = st.file.substr(0, st.file.rfind('/'));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return LONG(error_from_errno(ec.value()));
    // The process id keeps two processes from writing the same temporary file, and lets a later
    // start tell whose leftover it is.
    const std::string tmp = st.file + ".new-" + std::to_string(getpid());
    const std::string text = serialize(st);
    // Readable by the user alone, since values may be private.
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return LONG(error_from_errno(errno));
    int err = 0;
    // write may take only part of the text, so the loop goes on from done.
    for (size_t done = 0; done < text.size() && !err;) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n == 0)
            err = ENOSPC;
        else if (errno != EINTR)
            err = errno;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    // The rename replaces the old file in one step, so a reader sees either the old text or the
    // whole new one.
    if (!err && rename(tmp.c_str(), st.file.c_str()) != 0) err = errno;
    if (err) {
        // The old file is untouched; only the unfinished copy goes.
        unlink(tmp.c_str());
        return LONG(error_from_errno(err));
    }
    // Flushing the folder makes the rename itself survive a power cut. A failure is not reported,
    // as the new file is already in place.
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return ERROR_SUCCESS;
}

// Runs a change; when the file cannot be written the change is undone and the error returned.
template <class F>
LONG change(State& st, F&& f) {
    // Copies both trees, so each change costs in proportion to the whole registry. The originals
    // stay where they are, so pointers found before the call still work inside f.
    Key backup[2] = {st.roots[0], st.roots[1]};
    const uint64_t next_id = st.next_id;
    LONG r = f();
    // Nothing is restored on this path, so f must leave the tree unchanged when it returns an
    // error.
    if (r != ERROR_SUCCESS) return r;
    r = save(st);
    if (r != ERROR_SUCCESS) {
        // Replaces the keys, so pointers taken before a failed change are stale; callers return
        // the error without using them.
        st.roots[0] = std::move(backup[0]);
        st.roots[1] = std::move(backup[1]);
        // The ids can be given out again because no handle was made for the keys that are gone.
        st.next_id = next_id;
    }
    return r;
}

// Runs a registry function's body; running out of memory answers ERROR_NOT_ENOUGH_MEMORY instead
// of letting the exception leave the layer.
template <class F>
LONG reg_guarded(F&& body) {
    try {
        // The exception unwinds the body, which also releases a Session's lock.
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// ---- handles ----

bool predefined(HKEY h, OpenKey& out) {
    // The predefined handles are fixed numbers, not addresses, so they are compared as integers.
    // HKEY_CLASSES_ROOT leads to SOFTWARE\Classes under the machine root, so both routes reach the
    // same keys.
    const auto v = reinterpret_cast<uintptr_t>(h);
    if (v == reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE))
        out = {kMachine, {}, 0, KEY_ALL_ACCESS};
    else if (v == reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER))
        out = {kUser, {}, 0, KEY_ALL_ACCESS};
    else if (v == reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT))
        out = {kMachine, {"SOFTWARE", "Classes"}, 0, KEY_ALL_ACCESS};
    else
        return false;
    return true;
}

// The open key behind a handle and the key it names; an error code when there is none.
LONG resolve(State& st, HKEY h, OpenKey& ok, Key*& key) {
    if (!predefined(h, ok)) {
        const auto it = st.handles.find(reinterpret_cast<uintptr_t>(h));
        if (it == st.handles.end()) return ERROR_INVALID_HANDLE;
        ok = it->second;
    }
    key = walk(st.roots[ok.root], ok.path);
    // Id 0 is a predefined handle, which was never opened and so cannot have been deleted under
    // its user.
    if (!key) return ok.id ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    // The path exists but leads to a key created after the opened one was deleted.
    if (ok.id && key->id != ok.id) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// The key behind a handle that was opened with the access `need`.
LONG key_for(State& st, HKEY h, REGSAM need, OpenKey& ok, Key*& key) {
    if (LONG r = resolve(st, h, ok, key); r != ERROR_SUCCESS) return r;
    // Every bit of need must have been asked for at opening; a need of 0 always passes.
    return (ok.access & need) == need ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The registry, locked and loaded for the length of one call, and the key the call is about.
struct Session {
    // The lock is taken before loaded is read, so two first calls cannot both load the file.
    Session() : st(state()), lock(st.mutex) {
        if (!st.loaded) load(st);
    }
    // Finds the key behind h, which must have been opened with the access `need`.
    LONG open(HKEY h, REGSAM need = 0) { return key_for(st, h, need, ok, key); }

    State& st;
    // The mutex is not recursive: a function holding a Session must not call another Reg function.
    // Those built from other calls, such as RegQueryValueA, therefore open none.
    std::lock_guard<std::mutex> lock;
    OpenKey ok;
    Key* key = nullptr;
};

LONG split_subkey(LPCSTR sub, std::vector<std::string>& out) {
    // A null or empty subkey leaves out empty, which stands for the key itself.
    if (!sub) return ERROR_SUCCESS;
    std::string_view s = sub;
    if (!s.empty() && s.front() == '\\') s.remove_prefix(1);
    if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
    while (!s.empty()) {
        const size_t sep = s.find('\\');
        const std::string_view c = s.substr(0, sep);
        // An empty part means two backslashes in a row, as in A\\B.
        if (c.empty()) return ERROR_BAD_PATHNAME;
        out.emplace_back(c);
        if (sep == std::string_view::npos) break;
        s.remove_prefix(sep + 1);
    }
    return ERROR_SUCCESS;
}

HKEY add_handle(State& st, OpenKey ok) {
    const uintptr_t h = st.next_handle;
    st.next_handle += 4;
    st.handles.emplace(h, std::move(ok));
    return reinterpret_cast<HKEY>(h);
}

// A child key's open-key record.
OpenKey child_of(const OpenKey& parent, const std::vector<std::string>& sub, const Key& key, REGSAM access) {
    // Paths are kept from the root down, so the new handle does not depend on its parent's staying
    // open.
    OpenKey ok{parent.root, parent.path, key.id, access};
    ok.path.insert(ok.path.end(), sub.begin(), sub.end());
    return ok;
}

LONG copy_data(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    // The type is given even when the data does not fit.
    if (lpType) *lpType = v.type;
    const DWORD size = DWORD(v.data.size());
    // Without a buffer the call only asks for the size.
    if (!lpData) {
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, v.data.data(), size);
    const bool text = v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ;
    // A string stored without its zero gets one if there is room, but the reported size leaves it
    // out: two bytes "ab" in a buffer of three come back terminated with size 2.
    if (text && size < *lpcbData && (size == 0 || v.data.back() != '\0')) lpData[size] = 0;
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG copy_name(const std::string& name, LPSTR buf, LPDWORD cch) {
    if (!buf || !cch) return ERROR_INVALID_PARAMETER;
    // The length counts the closing zero on the way in but not on the way out: Run needs 4 and
    // reports 3. When it does not fit, the length is left as it was.
    if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *cch = DWORD(name.size());
    return ERROR_SUCCESS;
}

}  // namespace
}  // namespace vxwin

using namespace vxwin;

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return reg_guarded([&]() -> LONG {
        if (!phkResult) return ERROR_INVALID_PARAMETER;
        Session s;
        std::vector<std::string> sub;
        if (LONG r = s.open(hKey); r != ERROR_SUCCESS) return r;
        if (LONG r = split_subkey(lpSubKey, sub); r != ERROR_SUCCESS) return r;
        // Depth counts from the root, so what the handle already names is included.
        if (s.ok.path.size() + sub.size() > kMaxDepth) return ERROR_BAD_PATHNAME;
        const bool exists = walk(*s.key, sub) != nullptr;
        if (!exists) {
            // The right is needed only to create; opening a key that exists passes without it.
            if (!(s.ok.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            const LONG r = change(s.st, [&] {
                walk_create(s.st, *s.key, sub);
                return LONG(ERROR_SUCCESS);
            });
            // The key is looked up again below, because change hands back only an error code.
            if (r != ERROR_SUCCESS) return r;
        }
        *phkResult = add_handle(s.st, child_of(s.ok, sub, *walk(*s.key, sub), samDesired));
        if (lpdwDisposition) *lpdwDisposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return reg_guarded([&]() -> LONG {
        if (!phkResult) return ERROR_INVALID_PARAMETER;
        Session s;
        std::vector<std::string> sub;
        if (LONG r = s.open(hKey); r != ERROR_SUCCESS) return r;
        if (LONG r = split_subkey(lpSubKey, sub); r != ERROR_SUCCESS) return r;
        const Key* found = walk(*s.key, sub);
        if (!found) return ERROR_FILE_NOT_FOUND;
        *phkResult = add_handle(s.st, child_of(s.ok, sub, *found, samDesired));
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    return reg_guarded([&]() -> LONG {
        if (lpReserved) return ERROR_INVALID_PARAMETER;
        Session s;
        if (LONG r = s.open(hKey, KEY_QUERY_VALUE); r != ERROR_SUCCESS) return r;
        // A null name means the key's default value, which is stored under the empty name.
        const Value* v = find_value(*s.key, lpValueName ? lpValueName : "");
        if (!v) return ERROR_FILE_NOT_FOUND;
        return copy_data(*v, lpType, lpData, lpcbData);
    });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return reg_guarded([&]() -> LONG {
        if (Reserved) return ERROR_INVALID_PARAMETER;
        // A null pointer is accepted only together with a size of 0.
        if (!lpData && cbData) return ERROR_NOACCESS;
        Session s;
        if (LONG r = s.open(hKey, KEY_SET_VALUE); r != ERROR_SUCCESS) return r;
        const std::string name = lpValueName ? lpValueName : "";
        return change(s.st, [&] {
            Value* v = find_value(*s.key, name);
            // New values go to the end; an existing one is overwritten in place and keeps its
            // position.
            if (!v) v = &s.key->values.emplace_back(Value{name, 0, {}, false});
            v->type = dwType;
            v->data.assign(reinterpret_cast<const char*>(lpData), cbData);
            // A system answer that the program sets becomes an ordinary value and is written to
            // the file from now on.
            v->derived = false;
            return LONG(ERROR_SUCCESS);
        });
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return reg_guarded([&]() -> LONG {
        Session s;
        if (LONG r = s.open(hKey, KEY_SET_VALUE); r != ERROR_SUCCESS) return r;
        std::vector<Value>& values = s.key->values;
        const Value* v = find_value(*s.key, lpValueName ? lpValueName : "");
        if (!v) return ERROR_FILE_NOT_FOUND;
        return change(s.st, [&] {
            // The pointer's distance from the start is the value's index; nothing has moved since
            // find_value. A deleted system separator returns at the next load, as the file does
            // not record its absence.
            values.erase(values.begin() + (v - values.data()));
            return LONG(ERROR_SUCCESS);
        });
    });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return reg_guarded([&]() -> LONG {
        Session s;
        std::vector<std::string> sub;
        if (LONG r = s.open(hKey); r != ERROR_SUCCESS) return r;
        if (LONG r = split_subkey(lpSubKey, sub); r != ERROR_SUCCESS) return r;
        // The key behind the handle itself cannot be deleted this way.
        if (sub.empty()) return ERROR_INVALID_PARAMETER;
        const std::string last = sub.back();
        // What remains in sub names the parent, from whose vector the key is erased.
        sub.pop_back();
        Key* parent = walk(*s.key, sub);
        Key* victim = parent ? find_subkey(*parent, last) : nullptr;
        if (!victim) return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys may go; callers must delete from the bottom up.
        if (!victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
        return change(s.st, [&] {
            // Handles still open on the key answer ERROR_KEY_DELETED from here on.
            parent->subkeys.erase(parent->subkeys.begin() + (victim - parent->subkeys.data()));
            return LONG(ERROR_SUCCESS);
        });
    });
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return reg_guarded([&]() -> LONG {
        if (lpReserved) return ERROR_INVALID_PARAMETER;
        Session s;
        if (LONG r = s.open(hKey, KEY_QUERY_VALUE); r != ERROR_SUCCESS) return r;
        // Positions follow the order of setting. Deleting a value moves the later ones down, so an
        // enumeration that deletes as it goes would skip some.
        if (dwIndex >= s.key->values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = s.key->values[dwIndex];
        // The name comes first: if it does not fit, neither type nor data is written. If the data
        // does not fit, the name has been copied already.
        if (LONG r = copy_name(v.name, lpValueName, lpcchValueName); r != ERROR_SUCCESS) return r;
        return copy_data(v, lpType, lpData, lpcbData);
    });
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
    return reg_guarded([&]() -> LONG {
        if (lpReserved) return ERROR_INVALID_PARAMETER;
        Session s;
        if (LONG r = s.open(hKey, KEY_ENUMERATE_SUB_KEYS); r != ERROR_SUCCESS) return r;
        if (dwIndex >= s.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        if (LONG r = copy_name(s.key->subkeys[dwIndex].name, lpName, lpcchName); r != ERROR_SUCCESS) return r;
        // Keys keep no class, so the answer is an empty one of length 0.
        if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = '\0';
        if (lpcchClass) *lpcchClass = 0;
        // Write times are not recorded; zero is given instead.
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // The parameter is a copy, so the length written back does not reach the caller.
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegFlushKey(HKEY hKey) {
    return reg_guarded([&]() -> LONG {
        Session s;
        return s.open(hKey);  // every change is on disk already
    });
}

LONG RegCloseKey(HKEY hKey) {
    return reg_guarded([&]() -> LONG {
        OpenKey ok;
        // Closing a predefined key succeeds and changes nothing.
        if (predefined(hKey, ok)) return ERROR_SUCCESS;
        State& st = state();
        // Locks directly instead of through a Session, so closing does not load the file.
        std::lock_guard lock(st.mutex);
        return st.handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return reg_guarded([&]() -> LONG {
        return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               phkResult, nullptr);
    });
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    return reg_guarded([&]() -> LONG {
        if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
        HKEY k;
        if (LONG r = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &k); r != ERROR_SUCCESS) return r;
        DWORD type = REG_SZ;
        DWORD size = lpcbData ? DWORD(*lpcbData) : 0;
        LONG r = RegQueryValueExA(k, "", nullptr, &type, reinterpret_cast<LPBYTE>(lpData),
                                  lpcbData ? &size : nullptr);
        RegCloseKey(k);
        if (r == ERROR_FILE_NOT_FOUND) {  // a key without a default value answers an empty string
            // The empty string still needs one byte for its zero.
            r = lpData && size < 1 ? ERROR_MORE_DATA : ERROR_SUCCESS;
            if (lpData && size >= 1) *lpData = '\0';
            size = 1;
        } else if (r == ERROR_SUCCESS && type != REG_SZ) {
            // This call can only answer plain strings; a default value of another type is an
            // error.
            r = ERROR_INVALID_DATA;
        }
        if (lpcbData) *lpcbData = LONG(size);
        return r;
    });
}

LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    return reg_guarded([&]() -> LONG {
        if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
        HKEY k;
        if (LONG r = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
            r != ERROR_SUCCESS)
            return r;
        // The length is measured here, with the closing zero; the caller's last parameter is
        // ignored. When the key is new, this is the second save of the call.
        const LONG r = RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                                      DWORD(std::strlen(lpData) + 1));
        RegCloseKey(k);
        return r;
    });
}

void vxwin_registry_reload() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    try {
        // Open handles stay in the table, but reloaded keys get new ids, so handles other than the
        // predefined ones then answer ERROR_KEY_DELETED.
        load(st);
    } catch (const std::bad_alloc&) {
        st.loaded = false;  // tried again at the next call
    }
}

BOOL vxwin_registry_load_text(const char* text, size_t size) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    try {
        reset(st);
        st.file = config_dir() + "/registry.txt";
        st.loaded = true;
        // Until a reload clears this, changes fail in save and are undone, so the given text stays
        // as loaded.
        st.write_blocked = true;  // the file does not hold this text: never write over it
        Parser p(st, std::string_view(text, size));
        const bool ok = p.parse();
        // Rejected text leaves just the system's answers, and the caller gets FALSE.
        if (!ok) reset(st);
        add_system_answers(st);
        return ok;
    } catch (const std::bad_alloc&) {
        st.loaded = false;
        return FALSE;
    }
}

unsigned long long vxwin_registry_name_compares() {
    State& st = state();
    // The counter is raised under this mutex, so it is read under it too.
    std::lock_guard lock(st.mutex);
    return name_compares;
}
