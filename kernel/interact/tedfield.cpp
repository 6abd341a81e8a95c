// Text-edit fields shown in dialog controls.

#include <cstring>

#include "vxk/ted.h"
#include "vxwin/dialogs.h"

void fhSetDlgItemTED(HWND hdlg, int id, const TED* pted)
{
    char shown[40] = {};
    const char* tmplt = pted && pted->ptmplt ? pted->ptmplt : "";
    const char* text = pted && pted->ptext ? pted->ptext : "";
    const size_t n = strnlen(tmplt, sizeof shown - 1);
    std::memcpy(shown, tmplt, n);
    // Lay the text into the places from the right; what finds no place on the left is lost.
    size_t k = std::strlen(text);
    size_t first = n;
    for (size_t i = n; i-- > 0 && k > 0;) {
        if (shown[i] == '_') {
            shown[i] = text[--k];
            first = i;
        }
    }
    const char* p = shown + first;
    while (*p == ' ')
        ++p;
    SetDlgItemTextA(hdlg, id, p);
}
