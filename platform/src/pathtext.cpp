/*
 * Turns names found on disk into names the program can use, and matches names against wildcard
 * patterns. The two functions share no state.
 */
#include "pathtext.h"

#include "vxwin/strings.h"

namespace vxwin {

std::string name_for_program(std::string_view utf8_name) {
    std::string out = utf8_to_cp1252(utf8_name, '_');
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

bool glob_match(std::string_view pat, std::string_view name) {
    // Backtracks only to the last '*'. With "*ab" on "aab", the star first takes nothing and 'b'
    // fails on the second 'a'; mark becomes 1, p returns to 'a', and "ab" matches.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pat.size() &&
                   (pat[p] == '?' || cp1252_toupper(static_cast<unsigned char>(pat[p])) ==
                                         cp1252_toupper(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // Let the last '*' take one more character and try again from there.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

}  // namespace vxwin
