#pragma once
// A builder the common dialogs use to lay out their own templates in memory (the dialog manager
// reads templates through vxwin/dlgtemplate.h).

#include <cstdint>
#include <string>
#include <vector>

#include "vxwin/dialogs.h"
#include "vxwin/dlgtemplate.h"

namespace vxwin::dlg {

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
