#pragma once
// How file names found on disk look to the program, and the case rule used to find them.

#include <string>
#include <string_view>

#include "vxwin/strings.h"

namespace vxwin {

// The program's view of one name found on disk: code page 1252, and '_' for each character the
// code page lacks and for each character a Windows name cannot hold (\ / : * ? " < > | and
// controls), so that every listed name can be given back to the file functions.
std::string name_for_program(std::string_view utf8_name);

// DOS-style matching of one name against a pattern with '*' and '?', without regard to case.
bool glob_match(std::string_view pat, std::string_view name);

}  // namespace vxwin
