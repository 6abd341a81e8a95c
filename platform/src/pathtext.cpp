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

}  // namespace vxwin
