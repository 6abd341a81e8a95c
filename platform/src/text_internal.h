#pragma once
// What the font calls and the text output calls share: font objects, the font of a DC, advances
// as GetTextExtentPoint32 counts them, and drawing one run of text.

#include <memory>
#include <string>

#include "font_engine.h"
#include "gdi_internal.h"

namespace vxwin::font {

class FontObj : public gdi::GdiObject {
public:
    DWORD type() const override { return OBJ_FONT; }
    int get_object(int size, void* out) const override;

    LOGFONTA lf{};
    // The realised font, mapped again when the registered fonts have changed.
    std::shared_ptr<Instance> instance();

private:
    std::shared_ptr<Instance> inst_;
};

// The realised font selected into a DC (the stock system font when none is); null only when no
// font can be had at all.
std::shared_ptr<Instance> dc_font(gdi::Dc& dc);

// Advances of the codes of `s` in logical units as GetTextExtentPoint32 counts them: the glyph's
// advance plus the DC's character extra and justification.
void text_advances(const gdi::Dc& dc, Instance& inst, const uint8_t* s, int n, int* out);

struct RunOptions {
    UINT align = TA_LEFT | TA_TOP;
    bool opaque_background = false;  // the text cell in the background colour (OPAQUE mode)
    const RECT* opaque = nullptr;    // ETO_OPAQUE rectangle, logical
    const RECT* clip = nullptr;      // ETO_CLIPPED rectangle, logical
    bool skip_tabs = false;          // tabs only advance (expanded tabs)
    int mnemonic = -1;               // index of a character to underline ('&' prefixes)
};

// Distance from `pos` (relative to the tab origin) to the next tab stop: every `default_width`
// without stops, every tabs[0] with one, else at the listed stops (the last interval repeating).
int tab_advance(long pos, int ntabs, const INT* tabs, int default_width);

// Draws (or adds to the open path) one run of codes with the given advances at the logical
// reference point (x, y). Returns the logical point where the pen ends.
POINT draw_run(gdi::Dc& dc, Instance& inst, int x, int y, const uint8_t* s, int n, const int* adv,
               const RunOptions& opt);

}  // namespace vxwin::font
