// The application window's status glue: help texts in the status bar, the view, page and key
// displays of the toolbar, and the module bar's icon strip. Each finds its child of the
// application window by id and does nothing when that child is missing.

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/evstate.h"
#include "vxk/keycode.h"
#include "vxk/mdiwin.h"
#include "vxk/status.h"
#include "vxk/ted.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

namespace {

char bobble_hlp[HT_TEXTLEN];  // the bubble-help part of the last help text
int16_t htlock = 0;
int16_t old_code = 0;  // the key code on show

HWND app_child(int id)
{
    HWND app = wind_getapp();
    return app ? GetDlgItem(app, id) : nullptr;
}

void check(HWND toolbar, int id, bool on) { CheckDlgButton(toolbar, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Three buttons from first: value lowest + i checks button i alone, 0xFFFF none.
void check_one_of_three(const int16_t* pvalue, int first, int lowest)
{
    HWND toolbar = app_child(APP_TOOLBAR);
    if (!toolbar || !pvalue)
        return;
    const int v = uint16_t(*pvalue);
    const bool none = v == 0xFFFF;
    if (!none && (v < lowest || v > lowest + 2))
        return;
    for (int i = 0; i < 3; ++i)
        check(toolbar, first + i, !none && v - lowest == i);
}

}  // namespace

void HT_show(const char* ptxt)
{
    const char* text = ptxt ? ptxt : "";
    const char* bar = std::strchr(text, '|');
    const char* bubble = bar ? bar + 1 : "";
    const size_t n = strnlen(bubble, HT_TEXTLEN - 1);
    std::memcpy(bobble_hlp, bubble, n);
    bobble_hlp[n] = 0;
    if (htlock)
        return;
    if (HWND status = app_child(APP_STATUSBAR))
        SetWindowTextA(status, std::string(text, bar ? size_t(bar - text) : std::strlen(text)).c_str());
}

char* BHT_getstring(char* phlp)
{
    std::memcpy(phlp, bobble_hlp, sizeof bobble_hlp);
    return phlp;
}

void HT_lock()
{
    if (htlock == 0)
        HT_show("");
    ++htlock;
}

void HT_unlock(int16_t cnt) { htlock = int16_t(std::max(0, htlock - cnt)); }

void HT_SET(uint16_t flag)
{
    if (HWND status = app_child(APP_STATUSBAR))
        SendMessageA(status, STA_HELPTEXT, flag, 0);
}

void DRAW_DM(const int16_t* pselmask) { check_one_of_three(pselmask, TB_FULLPAGE, 0); }

void DRAW_DM2(const int16_t* pselmask) { check_one_of_three(pselmask, TB_DEFVIEW, 1); }

void DRAW_PG(const DPGPB* ppgbox)
{
    HWND toolbar = app_child(APP_TOOLBAR);
    if (!toolbar || !ppgbox)
        return;
    check(toolbar, TB_MASTER, ppgbox->flags & 0x8);
    if (ppgbox->ptednum)
        fhSetDlgItemTED(toolbar, TB_PAGENUM, ppgbox->ptednum);
    check(toolbar, TB_LEFTPAGE, ppgbox->flags & 0x2);
    check(toolbar, TB_RIGHTPAGE, ppgbox->flags & 0x4);
}

void MOD_RDRW()
{
    HWND modbar = app_child(APP_MODULEBAR);
    if (!modbar)
        return;
    const int x0 = GetSystemMetrics(SM_CXSIZE) / 2 + 1;
    const RECT strip{x0, 0, x0 + 26 * vxk_modtab::visible(), 32};
    InvalidateRect(modbar, &strip, FALSE);
}

void MOD_CHG(int32_t, int16_t) { MOD_RDRW(); }

void SC_set(int16_t kcode)
{
    if (kcode == old_code)
        return;
    HWND toolbar = app_child(APP_TOOLBAR);
    if (!toolbar)
        return;
    const uint16_t k = uint16_t(kcode);
    check(toolbar, TB_KEYALT, k & NKC_ALT);
    check(toolbar, TB_KEYCTRL, k & NKC_CTRL);
    check(toolbar, TB_KEYLSHIFT, k & NKC_LSHIFT);
    check(toolbar, TB_KEYRSHIFT, k & NKC_RSHIFT);
    std::string text;
    if (k) {
        if (k & NKC_NUMPAD)
            text = "# ";
        const uint8_t c = uint8_t(k);
        char name[NKC_TEXTLEN] = {char(c), 0};
        // The key names, with and without the function-key bit, but the display's own for Home,
        // F11 and F12.
        if (c == NK_HOME)
            std::strcpy(name, "HOM");
        else if (c == NK_F11 || c == NK_F12)
            std::strcpy(name, "???");
        else if (c <= NK_SPACE)
            usi_ktos(int16_t(NKC_FUNC | c), name);
        text += name;
    }
    SetDlgItemTextA(toolbar, TB_KEYTEXT, text.c_str());
    old_code = kcode;
}
