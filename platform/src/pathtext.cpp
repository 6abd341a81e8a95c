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

bool cp1252_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && cp1252_icompare(a, b) == 0;
}

int cp1252_icompare(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = cp1252_toupper(static_cast<unsigned char>(a[i]));
        const int y = cp1252_toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

}  // namespace vxwin
