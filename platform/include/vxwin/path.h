#pragma once
// Paths as the program writes them: either separator, an optional drive letter. Every place that
// splits or builds paths goes through these helpers, so '\' and '/' are treated alike everywhere.

#include <string>
#include <string_view>

namespace vxwin {

// True for '\' and '/'.
bool path_is_sep(char c);

// Position of the last separator of either kind, or npos.
size_t path_last_sep(std::string_view path);

// The last component ("C:\a\b.txt" -> "b.txt").
std::string_view path_filename(std::string_view path);

// Everything before the last component, without the trailing separator ("a/b.txt" -> "a";
// "/b.txt" -> "/"; "b.txt" -> "").
std::string_view path_dirname(std::string_view path);

// The extension of the last component without its dot, or "" ("a.b/c" -> "").
std::string_view path_extension(std::string_view path);

// dir + separator + name, without doubling a separator; an empty dir gives name.
std::string path_join(std::string_view dir, std::string_view name);

// Has a drive letter ("x:") or starts with a separator.
bool path_is_absolute(std::string_view path);

// The Linux path for a program path: drive letter mapped through the drive table, separators made
// '/', "." and ".." folded, and each component that does not exist as written looked up without
// regard to case. Relative paths stay relative to the current directory.
std::string path_to_native(std::string_view path);

// Drive table: letter -> Linux folder. Z: is "/" unless changed.
void drive_set(char letter, std::string_view root);  // empty root removes the drive
std::string drive_root(char letter);                  // "" when the drive does not exist

}  // namespace vxwin
