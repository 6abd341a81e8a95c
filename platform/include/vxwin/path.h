#pragma once
// Paths as the program writes them: either separator, an optional drive letter. Every place that
// splits or builds paths goes through these helpers, so '\' and '/' are treated alike everywhere.
//
// Two forms meet here. The program form is what the program holds and what the layer hands back
// to it (GetCurrentDirectory, GetFullPathName, GetTempPath ...): code page 1252, and for absolute
// paths a drive letter, a colon and backslashes, "Z:\home\ann\letter.vdc" for the Linux path
// /home/ann/letter.vdc. The native form is the Linux path in UTF-8 that system calls take.
// The program may give either form (or a mix) to every file function.
//
// Drive table defaults: Z: is "/" and C: is the user's home folder ($HOME, else the password
// entry). No other drive exists unless drive_set adds it. A drive letter without a separator
// after it ("C:notes.txt") means the drive's root: there is no separate current folder per drive.

#include <string>
#include <string_view>
#include <vector>

namespace vxwin {

// True for '\' and '/'.
bool path_is_sep(char c);

// Position of the last separator of either kind, or npos.
size_t path_last_sep(std::string_view path);

// The last component ("C:\a\b.txt" -> "b.txt"; "C:b.txt" -> "b.txt"; "a\" -> "").
std::string_view path_filename(std::string_view path);

// Everything before the last component, without the trailing separator ("a/b.txt" -> "a";
// "/b.txt" -> "/"; "C:\b.txt" -> "C:\"; "b.txt" -> "").
std::string_view path_dirname(std::string_view path);

// The extension of the last component without its dot, or "" ("a.b/c" -> "").
std::string_view path_extension(std::string_view path);

// dir + separator + name, without doubling a separator; an empty dir gives name. The separator
// is the kind dir already uses ('\' after a bare drive "C:", '/' when dir has none at all).
std::string path_join(std::string_view dir, std::string_view name);

// The components of a path (without any drive prefix) split at either separator, with empty ones
// and "." dropped and ".." folded; a ".." that would climb above the start is dropped for an
// absolute path and kept for a relative one ("a/../../b" -> {"..", "b"}).
std::vector<std::string_view> path_components(std::string_view path, bool absolute);

// Has a drive letter ("x:") or starts with a separator.
bool path_is_absolute(std::string_view path);

// The Linux path for a program path: drive letter mapped through the drive table, separators made
// '/', "." and ".." folded (never above a drive's root), code page 1252 made UTF-8, and each
// component that does not exist as written looked up without regard to case; once a component is
// missing the rest is taken as written. Relative paths stay relative to the current directory.
// A trailing separator is dropped. "" for an empty path or a drive that does not exist.
std::string path_to_native(std::string_view path);

// The Linux path of a file about to be written: its folder as path_to_native finds it, its own
// name exactly as written, so that writing never lands on a file whose name differs in case.
std::string path_to_native_target(std::string_view path);

// An entry of exactly this name exists (its folders found as path_to_native finds them). One whose
// name differs in case only is another file, which asking the layer's file functions would find.
bool path_exists_as_written(std::string_view path);

// Both paths name one file on disk, however they are spelt (case, separators, drive letters,
// "..", links). False when either does not exist.
bool same_file(std::string_view a, std::string_view b);

// The program form of a Linux path: absolute paths get "Z:" and backslashes, relative ones only
// backslashes; UTF-8 becomes code page 1252, characters the code page lacks become '_' (so that
// every name found on disk is a valid name for the program, and path_to_native finds it again).
std::string path_from_native(std::string_view native);

// How a user reads a path: the Linux path, in code page 1252 like every text the program shows.
// A drive letter becomes its folder from the drive table, separators become '/', "." and ".." are
// folded and names are the ones on disk, as path_to_native finds them ("Z:\SRV\Docs\a.vdk" ->
// "/srv/docs/a.vdk"); a trailing separator goes; names the code page lacks show as '_'. Relative
// paths stay relative, and wildcards pass through. A drive the table lacks and a network path
// ("\\server\share") have no Linux path and are shown as written.
std::string path_for_display(std::string_view path);

// The program form of text a user typed after reading paths as path_for_display shows them: a
// path from the Linux root ("/srv/docs/*.vdk") gets the letter of the drive whose folder holds it
// most closely and backslashes ("Z:\srv\docs\*.vdk"; "C:\letters" for "$HOME/letters"), so
// that a path shown comes back on its own drive. Any other text, "\x" (the current drive's root)
// included, is returned as written.
std::string path_from_display(std::string_view text);

// Drive table: letter -> Linux folder. Z: is "/" unless changed.
void drive_set(char letter, std::string_view root);  // empty root removes the drive
std::string drive_root(char letter);                 // "" when the drive does not exist

// The layer's settings folder: $XDG_CONFIG_HOME/velmora, else ~/.config/velmora (native form,
// not created here).
std::string config_dir();

}  // namespace vxwin
