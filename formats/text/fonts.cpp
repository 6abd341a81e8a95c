// Font faces of the readers that know fonts by name.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "mstart.h"
#include "textdrv.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxwin.h"

namespace {

// Turns a reader's font number and style bits into a font index of the current document,
// remembering each answer until a reset. Frepl has four rows per font: normal, bold, italic and
// bold italic. In them -1 means not yet settled and -2 means the upright face is to be slanted.
// resolve settles the rows a style needs through face, which tries the document's fonts first and
// then the dialog.
uint32_t font_count()
{
    uint32_t n = 0;
    return dom_nfonts(0, &n) < 0 ? 0 : n;
}

}  // namespace

void FontFaces::reset()
{
    std::fill(Fname.begin(), Fname.end(), '\0');
    std::fill(Frepl.begin(), Frepl.end(), int16_t(-1));
}

void FontFaces::reset(size_t f)
{
    for (int row = 0; row < 4; ++row)
        repl(row, f) = -1;
}

void FontFaces::set_name(size_t f, std::string_view name)
{
    // A long name is cut so that its terminator still fits in the entry, and the next entry stays
    // untouched.
    const size_t n = std::min(name.size(), name_len_ - 1);
    char* to = &Fname[f * name_len_];
    if (n)  // an entry without a name has no bytes to copy, and maybe no address
        std::memcpy(to, name.data(), n);
    to[n] = '\0';
}

int32_t FontFaces::face(size_t f, int row, const char* suffix, size_t cut)
{
    while (repl(row, f) == -1) {
        // A font without a name is the document's default face: no one can tell what to
        // replace it with.
        char deflt[260] = "";
        const char* have = name(f);
        if (!*have && font_count() && dom_fntname(0, 0, deflt, nullptr) >= 0)
            have = deflt;
        std::string want(have, std::min(std::strlen(have), cut));
        want += suffix;
        int32_t idx = -1;
        if (fc_.one_font_is_first && font_count() == 1)
            idx = 0;
        else
            idx = IsFontAvailable(want.c_str(), want.size());
        if (idx < 0)
            idx = ReplaceFont(_hModule, fc_.templ, want.c_str());
        if (idx == CF_CANCEL || (idx == CF_NONE && fc_.ok_cancels))
            return CF_CANCEL;
        // OK without a choice asks again, unless the driver treats it as cancelling above.
        if (idx == CF_NONE)
            continue;
        repl(row, f) = int16_t(idx);
    }
    return repl(row, f);
}

int32_t FontFaces::resolve(size_t f, unsigned bi, bool* slant)
{
    // A number past the table uses its last font, which needs fonts_ to be at least 1.
    f = std::min(f, fonts_ - 1);
    *slant = false;
    Disable_Italic_Button = 1;
    if (face(f, 0, "", name_len_) == CF_CANCEL)
        return CF_CANCEL;
    // The cuts leave room for the suffixes: 35 + 5, 33 + 7 and 28 + 12 characters each make 40.
    if ((bi & 1) && face(f, 1, " Bold", 35) == CF_CANCEL)
        return CF_CANCEL;
    if (bi & 2) {
        Disable_Italic_Button = 0;
        // A lone font has no separate italic to offer, so it is slanted without asking.
        if (repl(2, f) == -1 && font_count() == 1)
            repl(2, f) = -2;
        if (face(f, 2, " Italic", 33) == CF_CANCEL)
            return CF_CANCEL;
        Disable_Italic_Button = 1;
    }
    if ((bi & 3) == 3) {
        // With the italic slanted, bold italic is the bold face slanted. Row 1 is already settled
        // here, as bit 0 is set.
        if (repl(2, f) == -2)
            repl(3, f) = repl(1, f);
        else if (face(f, 3, " Bold Italic", 28) == CF_CANCEL)
            return CF_CANCEL;
    }
    if ((bi & 2) && repl(2, f) == -2) {
        *slant = true;
        return (bi & 1) ? repl(3, f) : repl(0, f);
    }
    return repl(int(bi & 3), f);
}
