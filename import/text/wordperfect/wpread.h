#pragma once
// The WordPerfect 5.0/5.1 reader: the file's header and prefix (its font names), the document
// area's control codes and functions, attributes and justification as styles and rulers.

#include <array>
#include <cstdint>

#include "textdrv.h"

// The driver's alerts (its dialogs 32000 + n).
constexpr int WP_ANOTWP = 1;
constexpr int WP_AVERSION = 2;
constexpr int WP_ACRYPT = 3;
constexpr int WP_AUNKNOWN = 10;
constexpr int WP_ACODE = 11;
constexpr int WP_ALANGUAGE = 12;

// Limits of the font-name packet.
constexpr size_t WP_FONTS = 1024;
constexpr size_t WP_FONTNAME = 64;    // a name with its terminator
constexpr size_t WP_FONTSTRING = 99;  // the part of a packet string that is looked at

// The header and prefix: 0, or TD_FAILED after the driver's alert.
int32_t wp_head(const FileBytes& in);
// Reads the document area into out. 0 (also at an end inside a function) or TD_FAILED (reported).
int32_t wp_import(const FileBytes& in, TextSink& out, Progress* progress);

// The language number of a language code of the file, -1 for an unknown code.
int32_t wp_language(uint16_t value);

namespace wp {
// The extended characters by character set and number, as Windows ANSI; blank where none.
extern const std::array<std::array<uint8_t, 230>, 12> translate;
}  // namespace wp
