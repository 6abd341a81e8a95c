/*
 * Translates between the paths a program uses, with drive letters, either slash and code page
 * 1252, and UTF-8 Linux paths. The lexical helpers work on the text alone, and those that return
 * views point into the caller's string. path_to_native takes the drive's folder from a
 * mutex-guarded table, then walks the components and matches each against the disk without regard
 * to case. path_to_native_target does so for the folder only, for names about to be created. An
 * empty native path means the translation failed, and callers test for that.
 */
#include "vxwin/path.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

#include "pathtext.h"
#include "vxwin/strings.h"

namespace vxwin {

namespace {

bool has_drive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

int drive_index(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

// HOME counts only when absolute; the password entry is next and "/" the last resort, so the
// result is never empty.
std::string home_folder() {
    if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
    return "/";
}

// Without trailing slashes, "/" kept.
std::string trim_root(std::string_view root) {
    std::string r(root);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

// Folder of each drive letter, A at index 0; an empty string means there is no such drive. Z
// starts as the whole file system and C as the home folder.
struct Drives {
    std::mutex mutex;
    std::array<std::string, 26> roots;
    bool ready = false;

    void init() {  // called with the mutex held
        if (ready) return;
        roots[25] = "/";
        roots[2] = trim_root(home_folder());
        ready = true;
    }
};

Drives& drives() {
    static Drives* d = new Drives;  // outlives static destructors that may still use paths
    return *d;
}

// An empty dir gives the bare name, so a relative path stays relative instead of turning into one
// below "/".
std::string join_native(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + '/' + name;
}

// The one entry of folder `dir` ("" for the current directory) whose name equals `name` (code
// page 1252) without regard to case. "" when there is none, and when several differ only in case:
// guessing one of them would hand out another file than the one meant.
std::string find_entry_nocase(const std::string& dir, std::string_view name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    int matches = 0;
    while (const dirent* e = readdir(d)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // The entry is converted to the program's code page first, so both sides are compared in
        // the same encoding.
        if (!cp1252_iequal(name_for_program(entry), name)) continue;
        if (++matches == 1) found = entry;
    }
    closedir(d);
    return matches == 1 ? found : std::string();
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
bool exists_native(const std::string& p) {
    struct stat st;
    return lstat(p.empty() ? "." : p.c_str(), &st) == 0;
}

}  // namespace

bool path_is_sep(char c) {
    return c == '\\' || c == '/';
}

size_t path_last_sep(std::string_view path) {
    return path.find_last_of("\\/");
}

std::string_view path_filename(std::string_view path) {
    const size_t sep = path_last_sep(path);
    if (sep != std::string_view::npos) return path.substr(sep + 1);
    return has_drive(path) ? path.substr(2) : path;
}

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\" and "C:a" gives "C:". A name without drive or
// separator gives an empty view.
std::string_view path_dirname(std::string_view path) {
    const size_t prefix = has_drive(path) ? 2 : 0;
    const size_t sep = path_last_sep(path);
    if (sep == std::string_view::npos || sep < prefix) return path.substr(0, prefix);
    // Keep the root's separator; drop any run of separators before the last component.
    size_t end = sep;
    while (end > prefix && path_is_sep(path[end - 1])) --end;
    if (end == prefix) return path.substr(0, prefix + 1);
    return path.substr(0, end);
}

// A name that starts with its only dot is all extension: ".profile" gives "profile". "a." and "a"
// both give an empty view.
std::string_view path_extension(std::string_view path) {
    const std::string_view name = path_filename(path);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Follows the last separator used in dir, so "C:\a" and "b" give "C:\a\b" while "x/a" gives
// "x/a/b". Without one, a drive gets a backslash and anything else a slash.
std::string path_join(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    char sep = '/';
    if (const size_t s = path_last_sep(dir); s != std::string_view::npos)
        sep = dir[s];
    else if (has_drive(dir))
        sep = '\\';
    std::string out(dir);
    const bool bare_drive = dir.size() == 2 && has_drive(dir);
    if (!path_is_sep(out.back()) || bare_drive) {
        if (!name.empty() && path_is_sep(name.front())) return out + std::string(name);
        out += sep;
    } else {
        while (!name.empty() && path_is_sep(name.front())) name.remove_prefix(1);
    }
    return out + std::string(name);
}

// Resolves "." and ".." by text alone, without asking the disk. "a/../../b" becomes "..", "b" when
// relative; when absolute the surplus ".." is dropped at the root, leaving "b".
std::vector<std::string_view> path_components(std::string_view path, bool absolute) {
    std::vector<std::string_view> comps;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path_is_sep(path[i])) ++i;
        size_t j = i;
        while (j < path.size() && !path_is_sep(path[j])) ++j;
        const std::string_view c = path.substr(i, j - i);
        i = j;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            if (!comps.empty() && comps.back() != "..")
                comps.pop_back();
            else if (!absolute)
                comps.push_back(c);
            continue;
        }
        comps.push_back(c);
    }
    return comps;
}

// "C:name" counts as absolute too, in line with path_to_native, which starts it at the drive's
// folder.
bool path_is_absolute(std::string_view path) {
    return has_drive(path) || (!path.empty() && path_is_sep(path[0]));
}

std::string path_to_native(std::string_view path) {
    if (path.empty()) return {};
    std::string base;
    bool absolute = true;
    if (has_drive(path)) {
        base = drive_root(path[0]);
        if (base.empty()) return {};
        path.remove_prefix(2);
    } else if (path_is_sep(path[0])) {
        base = "/";
    } else {
        absolute = false;
    }

    const std::vector<std::string_view> comps = path_components(path, absolute);

    std::string cur = base;
    // Cleared at the first component that isn't found: nothing can exist below it, so the
    // remaining names are taken as written.
    bool looking = true;
    for (const std::string_view c : comps) {
        std::string written = cp1252_to_utf8(c);
        std::string next = join_native(cur, written);
        // The exact spelling is tried first. It spares reading the folder, and it wins where
        // several entries differ only in case.
        if (looking && c != ".." && !exists_native(next)) {
            const std::string found = find_entry_nocase(cur, c);
            if (found.empty())
                looking = false;
            else
                next = join_native(cur, found);
        }
        cur = std::move(next);
    }
    if (cur.empty()) cur = ".";
    return cur;
}

// For "C:\docs\New.txt" with a folder Docs on disk, the folder resolves to Docs but the file stays
// New.txt, even if new.txt exists.
std::string path_to_native_target(std::string_view path) {
    const std::string_view name = path_filename(path);
    if (name.empty() || name == "." || name == "..") return path_to_native(path);
    const std::string_view dir = path.substr(0, path.size() - name.size());
    std::string folder;
    if (!dir.empty()) {
        folder = path_to_native(dir);
        // An empty folder here means a drive that isn't set; going on would place the file in the
        // current directory.
        if (folder.empty()) return {};
    }
    return join_native(folder, cp1252_to_utf8(name));
}

bool path_exists_as_written(std::string_view path) {
    const std::string native = path_to_native_target(path);
    return !native.empty() && exists_native(native);
}

// Compares device and inode after following links, so links to one file count as the same. False
// if either file is missing.
bool same_file(std::string_view a, std::string_view b) {
    const std::string na = path_to_native(a), nb = path_to_native(b);
    struct stat sa {}, sb {};
    return !na.empty() && !nb.empty() && stat(na.c_str(), &sa) == 0 && stat(nb.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// "/home/a" becomes "Z:\home\a", which relies on Z standing for "/". Relative paths get no drive.
std::string path_from_native(std::string_view native) {
    std::string out;
    if (!native.empty() && native[0] == '/') out = "Z:";
    size_t i = 0;
    while (true) {
        const size_t slash = native.find('/', i);
        out += name_for_program(native.substr(i, slash - i));
        if (slash == std::string_view::npos) break;
        out += '\\';
        i = slash + 1;
    }
    return out;
}

std::string path_for_display(std::string_view path) {
    const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    if (network) return std::string(path);
    const std::string native = path_to_native(path);
    if (native.empty()) return std::string(path);
    return utf8_to_cp1252(native, '_');
}

// The drive with the longest matching folder wins. With C at /home/u and Z at "/", "/home/u/a.txt"
// becomes "C:\a.txt" and "/etc" becomes "Z:\etc". On a tie the earlier letter is kept.
std::string path_from_display(std::string_view text) {
    if (text.empty() || text[0] != '/' || (text.size() > 1 && path_is_sep(text[1]))) return std::string(text);
    char letter = 0;
    size_t taken = 0;  // characters of text that the drive's folder covers
    for (char l = 'A'; l <= 'Z'; ++l) {
        // Converted the same way as in path_for_display, so a folder with characters outside the
        // code page still matches the text shown for it.
        const std::string root = utf8_to_cp1252(drive_root(l), '_');
        if (root.empty()) continue;
        const size_t n = root == "/" ? 0 : root.size();
        // The character after the folder must be a slash or the end, or "/home/u" would also claim
        // "/home/user".
        const bool holds = n == 0 || (text.substr(0, n) == root && (text.size() == n || text[n] == '/'));
        if (holds && (!letter || n > taken)) {
            letter = l;
            taken = n;
        }
    }
    if (!letter) return std::string(text);
    std::string out{letter, ':'};
    out += text.substr(taken);
    // Text equal to the folder itself leaves only "C:", which needs the separator to name the
    // root.
    if (out.size() == 2) out += '\\';
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

void drive_set(char letter, std::string_view root) {
    const int i = drive_index(letter);
    if (i < 0) return;
    Drives& d = drives();
    std::lock_guard lock(d.mutex);
    // The defaults go in before the new root is stored; otherwise a later first use would
    // overwrite a C or Z set here.
    d.init();
    // An empty root stays empty and so removes the drive.
    d.roots[i] = trim_root(root);
}

// Returns a copy made under the lock, so a concurrent drive_set can't change it in the caller's
// hands.
std::string drive_root(char letter) {
    const int i = drive_index(letter);
    if (i < 0) return {};
    Drives& d = drives();
    std::lock_guard lock(d.mutex);
    d.init();
    return d.roots[i];
}

std::string config_dir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return join_native(x, "velmora");
    return join_native(home_folder(), ".config/velmora");
}

}  // namespace vxwin
