// The editor's links to the kernel: measurement fields in the document's units, style references
// and the kernel's style dialog, text macros, and help.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/styledlg.h"
#include "vxk/tree.h"
#include "zqedit.h"
#include "zqres.h"

// Links the editor's dialogs and text containers to the kernel's document data. Measurement fields
// hold either an absolute value, converted by a ratio the kernel gives for each unit slot, or a
// percentage, and the label beside the field decides how it is read back. Styles appear as kernel
// handles, as indexes into the document's style list or as references kept by a container, and are
// converted between these forms. Macros are addressed by their index in the document's list and
// inserted as blocks; wIndex remembers the last one picked, so that the list opens on it again.
int32_t wIndex = 0;

// ---- Numbers in dialogs ----

double GetDlgFloat(HWND dlg, int id)
{
    // Text that does not start with a number, or an empty field, reads as 0.
    char buf[101] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return std::atof(buf);
}

void SetDlgFloat(HWND dlg, int id, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    SetDlgItemTextA(dlg, id, buf);
}

UINT GetDlgWord(HWND dlg, int id, BOOL* ok) { return GetDlgItemInt(dlg, id, ok, FALSE); }

void SetDlgWord(HWND dlg, int id, UINT value) { SetDlgItemInt(dlg, id, value, FALSE); }

// ---- Units ----

namespace {

// Base units to display units: with mul 100 and div 1, a stored 250 shows as 2.5. The value
// becomes a double before the multiplication, so large values do not overflow an integer.
double to_unit(int16_t slot, int32_t v)
{
    int32_t mul = 1, div = 1;
    mca_mget(slot, &mul, &div);
    return mul ? double(v) * div / mul : 0.0;
}

// The reverse of to_unit: 2.5 with mul 100 and div 1 gives 250. The fraction is cut off, not
// rounded, so mul 3 turns 2.5 into 7.
int32_t from_unit(int16_t slot, double v)
{
    int32_t mul = 1, div = 1;
    mca_mget(slot, &mul, &div);
    return div ? int32_t(v * mul / div) : 0;
}

// The unit's name without the blanks that pad short names.
std::string unit_text(int16_t slot)
{
    std::string n = mca_mname(slot) ? mca_mname(slot) : "";
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    return n;
}

// Writes at most 31 characters and a closing zero, so the buffer needs 32 units. The cast to
// uint8_t keeps characters above 127 from being sign-extended.
void unit_name(int16_t slot, uint16_t* buf)
{
    const std::string s = unit_text(slot);
    const char* n = s.c_str();
    size_t i = 0;
    for (; n && n[i] && i < 31; ++i)
        buf[i] = uint8_t(n[i]);
    buf[i] = 0;
}

// Field and label have to change together, because get_field relies on the label to interpret the
// number. A relative value is kept in thousandths of a percent: 120000 shows as 120.0000 with "%".
void set_field(int16_t slot, HWND dlg, int edit, int label, int32_t value, int absolute)
{
    if (absolute) {
        SetDlgItemTextA(dlg, label, unit_text(slot).c_str());
        SetDlgFloat(dlg, edit, to_unit(slot, value));
    } else {
        SetRelativeMesurement(dlg, edit, value);
        SetDlgItemTextA(dlg, label, "%");
    }
}

// The result does not say which kind of value it is; a caller that has to know asks TestRelative
// about the same label.
int32_t get_field(int16_t slot, HWND dlg, int edit, int label)
{
    if (TestRelative(dlg, label))
        return GetRelativeMesurement(dlg, edit);
    return from_unit(slot, GetDlgFloat(dlg, edit));
}

// Switches a field between its unit and a percentage of the style's font height, changing the
// dialog's text only. With a height of 200, mul 20 and div 1, a field of 12 is 240 base units and
// becomes 120 percent; toggled again, 200 * 120 / 100 gives 240, which shows as 12. When it
// returns 0 the field is as it was.
int toggle(int16_t slot, HWND dlg, int edit, int label, int32_t style)
{
    if (style < 0) {
        ShowMessage(dlg, IDM_NEEDSTYLE);
        return 0;
    }
    const double v = GetDlgFloat(dlg, edit);
    int32_t fh = 0;
    // A style without a height has no relative measure: no division by it.
    if (!GetStyleFontSize(style, &fh) || fh == 0)
        return 0;
    if (!TestRelative(dlg, label)) {
        SetDlgFloat(dlg, edit, double(from_unit(slot, v)) * 100.0 / fh);
        SetDlgItemTextA(dlg, label, "%");
    } else {
        set_field(slot, dlg, edit, label, int32_t(double(fh) * v / 100.0), 1);
    }
    return 1;
}

}  // namespace

double BaseToFontMesurement(int32_t v) { return to_unit(MEA_FONT, v); }
int32_t FontToBaseMesurement(double v) { return from_unit(MEA_FONT, v); }
void GetFontMesurementDestription(uint16_t* buf) { unit_name(MEA_FONT, buf); }
void SetFontMesurement(HWND dlg, int edit, int label, int32_t value, int absolute)
{
    set_field(MEA_FONT, dlg, edit, label, value, absolute);
}
int32_t GetFontMesurement(HWND dlg, int edit, int label) { return get_field(MEA_FONT, dlg, edit, label); }
int ToggleFontMesurement(HWND dlg, int edit, int label, int32_t style) { return toggle(MEA_FONT, dlg, edit, label, style); }

double BaseToPageMesurement(int32_t v) { return to_unit(MEA_PAGE, v); }
int32_t PageToBaseMesurement(double v) { return from_unit(MEA_PAGE, v); }
void GetPageMesurementDestription(uint16_t* buf) { unit_name(MEA_PAGE, buf); }
void SetPageMesurement(HWND dlg, int edit, int label, int32_t value, int absolute)
{
    set_field(MEA_PAGE, dlg, edit, label, value, absolute);
}
int32_t GetPageMesurement(HWND dlg, int edit, int label) { return get_field(MEA_PAGE, dlg, edit, label); }
int TogglePageMesurement(HWND dlg, int edit, int label, int32_t style) { return toggle(MEA_PAGE, dlg, edit, label, style); }

int TestRelative(HWND dlg, int label)
{
    // The buffer takes one character and the closing zero, so only the first character of the
    // label counts.
    char c[2] = "";
    GetDlgItemTextA(dlg, label, c, sizeof c);
    return c[0] == '%';
}

// Thousandths of a percent: 120.5 in the field returns 120500.
int32_t GetRelativeMesurement(HWND dlg, int id) { return int32_t(GetDlgFloat(dlg, id) * 1000.0); }

void SetRelativeMesurement(HWND dlg, int id, int32_t value) { SetDlgFloat(dlg, id, value / 1000.0); }

namespace {
// The buffer's size is not passed in: callers must provide at least 64 bytes.
void measure_string(int16_t slot, char* buf, int32_t value, int absolute)
{
    if (absolute)
        std::snprintf(buf, 64, "%.4f %s", to_unit(slot, value), unit_text(slot).c_str());
    else
        std::snprintf(buf, 64, "%.4f %%", value / 1000.0);
}
}  // namespace

void MakeFontMesurementString(char* buf, int32_t value, int absolute) { measure_string(MEA_FONT, buf, value, absolute); }
void MakePageMesurementString(char* buf, int32_t value, int absolute) { measure_string(MEA_PAGE, buf, value, absolute); }

namespace {
// Style handle for an index in the document's list, with 0 standing for no document list or no
// such entry.
int32_t style_at(uint32_t index)
{
    int32_t hl = 0, h = 0;
    if (dom_stylh(&hl) < 0 || dsm_lstsub(hl, index, &h) < 0)
        return 0;
    return h;
}
}  // namespace

// The size is cleared first, so it is 0 whenever the function returns 0. A negative style index
// fails without a lookup.
int GetStyleFontSize(int32_t style, int32_t* size)
{
    *size = 0;
    STY s{};
    const int32_t h = style >= 0 ? style_at(uint32_t(style)) : 0;
    if (!h || emm_get(h, 0, sizeof s, &s) < 0)
        return 0;
    *size = int32_t(s.sd.fheight);
    return 1;
}

// ---- Styles ----

int AddRefGlobal(HWND hText, uint32_t* idx)
{
    // The parameter goes in as an index into the document's style list and comes out as the
    // container's own reference. On failure it keeps the index.
    const int32_t h = style_at(*idx);
    if (!h)
        return 0;
    const LRESULT r = SendMessageA(hText, TWM_ADDSTYLEREF, 0, h);
    if (r < 0)
        return 0;
    *idx = uint32_t(r);
    return 1;
}

// The way back from AddRefGlobal: the container turns its reference into a style handle, and the
// handle is looked up in the document's list. The reference is overwritten only on success.
int GetStyleListIndex(HWND hText, uint32_t* ref)
{
    const LRESULT h = SendMessageA(hText, TWM_GETSTYLEREF, 0, LPARAM(*ref));
    int32_t hl = 0;
    uint32_t idx = 0;
    if (h <= 0 || dom_stylh(&hl) < 0 || dsm_lstidx(hl, int32_t(h), &idx) < 0)
        return 0;
    *ref = idx;
    return 1;
}

int32_t edit_style(int32_t hsty)
{
    // A handle that is not in the list opens the dialog on index 0.
    int32_t hl = 0;
    uint32_t idx = 0;
    if (dom_stylh(&hl) < 0 || dsm_lstidx(hl, hsty, &idx) < 0)
        idx = 0;
    return xmd_giant(0, idx, nullptr);
}

int32_t create_style(int32_t* phsty, int32_t htemplate)
{
    int32_t h = 0;
    if (dsm_ocreate(RK_STY, 0, &h) < 0)
        return -1;
    // Only the sd part is taken from the template; the rest of the new object stays as it was
    // created.
    STY t{};
    if (htemplate && emm_get(htemplate, 0, sizeof t, &t) >= 0)
        emm_put(h, offsetof(STY, sd), sizeof t.sd, &t.sd);
    // The count taken now is also the index an added style will get: with five styles at 0 to 4,
    // the new one is looked for at 5 afterwards.
    int32_t hl = 0;
    uint32_t n = 0;
    if (dom_stylh(&hl) < 0 || dsm_lstnum(hl, &n) < 0)
        n = 0;
    const int32_t r = xmd_giant(h, n, nullptr);
    // The dialog adds a copy of the new style; the one made here is only its pattern.
    dsm_odelete(h);
    // The caller's handle is set only after a result of 90 and a successful lookup, so the caller
    // should give it a starting value.
    if (r == 90) {
        int32_t added = 0;
        if (dom_stylh(&hl) >= 0 && dsm_lstsub(hl, n, &added) >= 0)
            *phsty = added;
    }
    return r;
}

// ---- Text macros ----

namespace {

// Also hands out the list handle, which callers use afterwards. A missing list counts as empty, so
// loops over it simply do not run.
uint32_t macro_count(int32_t* hl)
{
    uint32_t n = 0;
    if (dom_maclh(hl) < 0 || !*hl || dsm_lstnum(*hl, &n) < 0)
        return 0;
    return n;
}

bool macro_at(uint32_t index, MAC* m)
{
    // The bounds test has to come first, because macro_count is what fills in the list handle for
    // the lookup after it.
    int32_t hl = 0, h = 0;
    if (index >= macro_count(&hl) || dsm_lstsub(hl, index, &h) < 0 || !h)
        return false;
    return emm_get(h, 0, sizeof *m, m) >= 0;
}

INT_PTR CALLBACK MacroListWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        int32_t hl = 0;
        const uint32_t n = macro_count(&hl);
        for (uint32_t i = 0; i < n; ++i) {
            // A macro whose name cannot be read still gets a row. Row numbers are used as macro
            // indexes, so skipping one would shift the rest, and so would sorting the list box.
            char name[260] = "";
            dom_macname(hl, i, name);
            SendDlgItemMessageA(dlg, IDC_MACROLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        // The remembered index may come from a document with more macros, so it is checked against
        // this list.
        if (wIndex >= 0 && uint32_t(wIndex) < n)
            SendDlgItemMessageA(dlg, IDC_MACROLIST, LB_SETCURSEL, WPARAM(wIndex), 0);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || (id == IDC_MACROLIST && HIWORD(wp) == LBN_DBLCLK)) {
            const LRESULT sel = SendDlgItemMessageA(dlg, IDC_MACROLIST, LB_GETCURSEL, 0, 0);
            // With nothing selected the dialog stays open.
            if (sel == LB_ERR)
                return TRUE;
            wIndex = int32_t(sel);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

int RunMacroList(HWND, HWND hText)
{
    if (RunDialog("MacroDialog", MacroListWndProc, 0) != 1)
        return 0;
    return InsertMacro(hText, wIndex);
}

int InsertMacro(HWND hText, int32_t index)
{
    MAC m{};
    if (index < 0 || !macro_at(uint32_t(index), &m) || !m.htxt)
        return 0;
    // Zeroed so that the deletion below works on defined contents whether or not the import
    // succeeded. A macro with an empty text returns the import's result without inserting
    // anything.
    _VtxBlock b{};
    const int r = BlockImport(&b, hText, m.htxt, nullptr);
    if (r && b.VtxSize > 0)
        SendBlok(hText, &b, 1);
    BlockDelete(&b);
    return r;
}

int InitMacroMenu(HMENU hMenu)
{
    int32_t hl = 0;
    const uint32_t n = macro_count(&hl);
    if (n == 0)
        return 0;
    // Removes whatever stands at position 0, so a menu should be filled only once. Without macros
    // this is not reached and the menu stays unchanged.
    DeleteMenu(hMenu, 0, MF_BYPOSITION);
    for (uint32_t i = 0; i < n; ++i) {
        char name[260] = "";
        dom_macname(hl, i, name);
        AppendMenuA(hMenu, MF_STRING, 13000 + i, name);
    }
    return 1;
}

int HandleMacroMenuEvent(HWND hText, UINT id)
{
    int32_t hl = 0;
    // Ids start at 13000 for the first macro, so 13002 is index 2. An id outside the range returns
    // 0 and leaves the text alone.
    if (id < 13000 || id - 13000 >= macro_count(&hl))
        return 0;
    return InsertMacro(hText, int32_t(id - 13000));
}

int InsertMacroKey(HWND hText, uint16_t kcode)
{
    int32_t hl = 0;
    const uint32_t n = macro_count(&hl);
    if (n == 0)
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        MAC m{};
        // The first macro with this key wins; later ones sharing it are not reached. Macros that
        // cannot be read are passed over.
        if (macro_at(i, &m) && m.kcode == kcode) {
            InsertMacro(hText, int32_t(i));
            break;
        }
    }
    return 1;
}

// ---- Help ----

BOOL ExecuteHelp(HWND hwnd, UINT command)
{
    // A separator is added only where the path lacks one. An empty path stays empty, and the help
    // file's name is then passed on its own.
    std::string path = set_spb()->paths[20];
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    // The name the program's Help > Module Help opens too.
    char name[64] = "";
    if (LoadStringA(ZqInstance, IDS_HELPFILE, name, sizeof name) <= 0)
        return FALSE;
    path += name;
    return WinHelpA(hwnd, path.c_str(), command, 0);
}
