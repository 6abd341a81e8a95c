#pragma once
// The RTF writer: a text range as a Rich Text Format file with the document's font table, one
// group per style, alignment words for rulers and control words for the special codes.

#include <cstdint>
#include <string>

#include "textdrv.h"

// Stream bytes start..end of p (text htxt, whose link table names the styles) into *file. 0, or
// -25 when a style code names no readable style.
int32_t rtf_write(int32_t htxt, const uint8_t* p, uint32_t start, uint32_t end, std::string* file, Progress* progress);
