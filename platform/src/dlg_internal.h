#pragma once
// Dialog templates as the dialog manager reads them, and a builder the common dialogs use to lay
// out their own templates in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "vxwin/dialogs.h"

namespace vxwin::dlg {

struct ItemTemplate {
    DWORD style = 0, ex_style = 0, help = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string cls;    // a name, or "#n" of a predefined class made into its name
    std::string text;   // an ordinal text becomes "#n"
    std::vector<uint8_t> data;  // creation data after its size word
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
};

// Reads a DLGTEMPLATE or DLGTEMPLATEEX of at most size bytes; false (nothing read past size)
// when it is cut short or damaged.
bool parse_template(const void* data, size_t size, Template& out);

// Lays out a DLGTEMPLATE (DS_SETFONT, "MS Sans Serif" 8) item by item.
class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, short x, short y, short cx, short cy, const char* caption);
    // cls: one of the predefined class names or any registered class.
    void item(const char* cls, const char* text, DWORD id, DWORD style, short x, short y, short cx, short cy);
    const DLGTEMPLATE* get();

private:
    void u16(uint16_t v);
    void u32(uint32_t v);
    void sz(const char* s);
    void align();
    std::vector<uint8_t> b_;
    uint16_t count_ = 0;
};

}  // namespace vxwin::dlg

namespace vxwin::commdlg {
// CommDlgExtendedError's value, shared by the common dialogs.
void set_error(DWORD error);
DWORD last_error();
}  // namespace vxwin::commdlg
