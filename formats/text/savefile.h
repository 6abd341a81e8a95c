#pragma once
// Saving a file without losing the one it replaces: the bytes go to a file beside it, which then
// takes its place.
#include <cstdint>
#include <string>

// 0, or the file system's status (the old file untouched). *created (when given) tells whether
// the file beside the target could be made.
int32_t td_write_file(const char* fspec, const std::string& bytes, bool* created = nullptr);
