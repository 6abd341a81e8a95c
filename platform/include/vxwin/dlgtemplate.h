#pragma once
// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX) read as the dialog manager reads them, for code
// of the program that lays out or rewrites templates itself: every field checked against the size
// given, items on 4-byte boundaries of memory, and an item's creation data counted by its size
// word, which counts itself in DLGTEMPLATE items and does not in DLGTEMPLATEEX items.

#include <cstddef>
#include <string>
#include <vector>

#include "vxwin/types.h"

namespace vxwin::dlg {

struct ItemTemplate {
    DWORD style = 0, ex_style = 0, help = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string cls;    // a name, or "#n" of a predefined class made into its name
    std::string text;   // an ordinal text becomes "#n"
    WORD text_ordinal = 0;      // the ordinal of an ordinal text, else 0
    std::vector<uint8_t> data;  // creation data after its size word
    size_t begin = 0, end = 0;  // the item's bytes in the template
};

struct Template {
    bool ex = false;
    DWORD style = 0, ex_style = 0, help = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;   // "" none; an ordinal becomes "#n"
    std::string cls;    // "" the dialog class
    std::string caption;
    bool has_font = false;
    WORD point = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::string face;
    std::vector<ItemTemplate> items;
    size_t style_at = 0;  // where the style field stands
    size_t font_at = 0;   // where the font fields stand, or would stand
    size_t end = 0;       // behind the last item
};

// Reads a DLGTEMPLATE or DLGTEMPLATEEX of at most size bytes; false (nothing read past size)
// when it is cut short or damaged.
bool parse_template(const void* data, size_t size, Template& out);

}  // namespace vxwin::dlg
