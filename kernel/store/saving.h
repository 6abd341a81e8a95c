#pragma once
// Saving a whole file: the new file is written beside the old one, which stays until the new one
// is complete.

#include <cstdint>
#include <functional>
#include <string>

#include "vxk/beside.h"

// Puts the complete file tmp in place of pfspec, whose old file becomes the backup when asked.
int32_t replace_file(const std::string& tmp, const char* pfspec, bool backup);
