#pragma once
// Saving a whole file: the new file is written beside the old one, which stays until the new one
// is complete.

#include <cstdint>
#include <functional>
#include <string>

// Puts the complete file tmp in place of pfspec, whose old file becomes the backup when asked.
int32_t replace_file(const std::string& tmp, const char* pfspec, bool backup);
// Writes a new file in pfspec's folder through write (0 or a negative code; it does not close
// fh) and puts it in place of pfspec. On failure the new file is gone and the old one stays.
int32_t save_beside(const char* pfspec, bool backup, const std::function<int32_t(int fh)>& write);
