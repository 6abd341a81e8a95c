// The editor's settings: the registry of the current user, the options dialog and the two fonts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zqedit.h"
#include "zqres.h"

// Loads the editor's display settings from the current user's registry into the globals here,
// writes them back, and lets dialogs change them. InitInfo must run first: it reads code views,
// options, rectangles and fonts, then makes brushes from the colours just loaded; ExitInfo frees
// those brushes and fonts but saves nothing. The options dialog edits a private copy of the code
// table and publishes it on OK, while the colour and font pickers act at once on what they are
// given. Neither path touches the registry, so a change lasts beyond the session only if SaveSetup
// is called.
EditorOptions ZqOptions{1, 100, 0, 0, 0, 10, 1, 0, 0, 1};
RECT ZqGlobalRect{0, 0, 400, 300}, ZqLocalRect{0, 0, 400, 300};
LOGFONTA ZqDefaultFont{}, ZqCodeFont{};
HFONT hZqDefaultFont = nullptr, hZqCodeFont = nullptr;
// Stays 0 unless the text font has the fixed-pitch bit set in lfPitchAndFamily.
int ZqDefaultFontWidth = 0;
// These four are owned here: InitBrushes creates them and ExitBrushes deletes them. The white and
// black brushes and the two pens below are stock objects and are not deleted.
HBRUSH hFront = nullptr, hBack = nullptr, hBlockFront = nullptr, hBlockBack = nullptr;
HBRUSH hBrushWhite = nullptr, hBrushBlack = nullptr;
HPEN hPenBlack = nullptr, hPenNull = nullptr;
COLORREF CustomColor[16];
// Position in the dialog's combo box, not an index into ZqCodeView. It outlives the dialog so that
// the next opening starts on the same entry.
uint16_t CurrSel = 0;

namespace {

constexpr const char* kFirst = "Velmora\\ZQE";

// Joins the parts with single backslashes, so neither argument should begin or end with one.
std::string key_path(const char* first, const char* sub)
{
    return std::string("software\\NRV\\") + first + "\\" + sub;
}

// The registry keeps fonts as the 92-byte wide form; the editor's fonts are code-page ones.
struct RegLogFont {
    int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
        lfPitchAndFamily;
    uint16_t lfFaceName[32];
};
static_assert(sizeof(RegLogFont) == 92);

// Widens the face name byte by byte without a code-page conversion. The cast to uint8_t stops sign
// extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. At most 31 characters are copied, so the zeroed
// last element ends the name.
RegLogFont to_reg(const LOGFONTA& a)
{
    RegLogFont w{};
    w.lfHeight = a.lfHeight;
    w.lfWidth = a.lfWidth;
    w.lfEscapement = a.lfEscapement;
    w.lfOrientation = a.lfOrientation;
    w.lfWeight = a.lfWeight;
    w.lfItalic = a.lfItalic;
    w.lfUnderline = a.lfUnderline;
    w.lfStrikeOut = a.lfStrikeOut;
    w.lfCharSet = a.lfCharSet;
    w.lfOutPrecision = a.lfOutPrecision;
    w.lfClipPrecision = a.lfClipPrecision;
    w.lfQuality = a.lfQuality;
    w.lfPitchAndFamily = a.lfPitchAndFamily;
    for (int i = 0; i < 31 && a.lfFaceName[i]; ++i)
        w.lfFaceName[i] = uint8_t(a.lfFaceName[i]);
    return w;
}

// Reverse of to_reg. A face-name character of 256 or more has no single-byte form here and becomes
// '?', so such a name does not survive a load and save.
LOGFONTA from_reg(const RegLogFont& w)
{
    LOGFONTA a{};
    a.lfHeight = w.lfHeight;
    a.lfWidth = w.lfWidth;
    a.lfEscapement = w.lfEscapement;
    a.lfOrientation = w.lfOrientation;
    a.lfWeight = w.lfWeight;
    a.lfItalic = w.lfItalic;
    a.lfUnderline = w.lfUnderline;
    a.lfStrikeOut = w.lfStrikeOut;
    a.lfCharSet = w.lfCharSet;
    a.lfOutPrecision = w.lfOutPrecision;
    a.lfClipPrecision = w.lfClipPrecision;
    a.lfQuality = w.lfQuality;
    a.lfPitchAndFamily = w.lfPitchAndFamily;
    for (int i = 0; i < 31 && w.lfFaceName[i]; ++i)
        a.lfFaceName[i] = char(w.lfFaceName[i] < 256 ? w.lfFaceName[i] : '?');
    return a;
}

// Used when the registry has no usable font block. Bit 0 of 0x22 is clear, so this font leaves
// ZqDefaultFontWidth at 0.
LOGFONTA default_font()
{
    LOGFONTA f{};
    f.lfHeight = -13;
    f.lfWeight = 700;
    f.lfOutPrecision = 1;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22;
    std::strcpy(f.lfFaceName, "System");
    return f;
}

// Entries with an empty name are unused slots. Loading, saving and the dialog skip them, because
// the name serves as both registry value name and list text.
bool named(int i) { return ZqCodeView[i].Text[0] != 0; }

// Narrows the 16-bit text to bytes, undoing the widening in load_string, and stops at 50
// characters even if no terminator is found.
std::string name_of(int i)
{
    std::string s;
    for (int k = 0; k < 50 && ZqCodeView[i].Text[k]; ++k)
        s.push_back(char(ZqCodeView[i].Text[k]));
    return s;
}

// The target must hold 50 elements. All are cleared first and at most 49 are filled, so the text
// is terminated even when the resource is longer; a missing string gives n = 0 and leaves it
// empty.
void load_string(UINT id, uint16_t* out)
{
    char buf[51] = "";
    const int n = LoadStringA(ZqInstance, id, buf, sizeof buf);
    std::memset(out, 0, 50 * sizeof(uint16_t));
    for (int i = 0; i < n && i < 49; ++i)
        out[i] = uint8_t(buf[i]);
}

// Falls back to the stock system font, so callers get a usable handle even if creation fails.
// Release the result through drop_font, which recognises that stock handle.
HFONT make_font(const LOGFONTA& lf)
{
    HFONT f = CreateFontIndirectA(&lf);
    return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Clears the caller's handle as well, so a second call on the same variable does nothing.
void drop_font(HFONT& f)
{
    if (f && f != GetStockObject(SYSTEM_FONT))
        DeleteObject(f);
    f = nullptr;
}

struct OptionName {
    const char* name;
    int32_t EditorOptions::*field;
    int32_t def;
};
// LoadSetup and SaveSetup both walk this table, which keeps names and fields in step. The names
// are registry value names, spelling included: changing one makes the stored setting fall back to
// its default.
constexpr OptionName kOptions[] = {
    {"WordWrap", &EditorOptions::eoWrap, 1},
    {"WrapMinLength", &EditorOptions::eoWrapLen, 100},
    {"WrapImport", &EditorOptions::eoWrapImport, 0},
    {"WrapScale", &EditorOptions::eoWrapScale, 0},
    {"WrapView", &EditorOptions::eoWrapView, 0},
    {"UndoLevels", &EditorOptions::eoUndo, 10},
    {"ReturnMode", &EditorOptions::eoReturn, 1},
    {"Delete Hyphenation", &EditorOptions::eoDelHyph, 0},
    {"Multible Editors", &EditorOptions::eoMultibleEditors, 0},
    {"Popup", &EditorOptions::eoPopUp, 1},
};

}  // namespace

// ---- Registry primitives ----

int GetRegString(const char* first, HKEY root, const char* sub, const char* name, const char* def, char* buf,
                 DWORD size)
{
    // Returns 1 for a stored string and 0 when the default was used. A missing key, another type
    // or a value too long for buf all lead to the default.
    HKEY k = nullptr;
    if (size == 0)
        return 0;
    if (RegOpenKeyExA(root, key_path(first, sub).c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        DWORD type = 0, n = size;
        const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &n);
        RegCloseKey(k);
        if (r == ERROR_SUCCESS && type == REG_SZ) {
            // A REG_SZ value may be stored without its terminator, so one is added. If 30 bytes
            // fill a 30-byte buffer, n is 30 and the zero goes to index 29; shorter data gets it
            // just after the bytes read.
            buf[std::min<DWORD>(n, size - 1)] = 0;
            return 1;
        }
    }
    std::strncpy(buf, def, size - 1);
    // strncpy adds no terminator when def has size - 1 characters or more.
    buf[size - 1] = 0;
    return 0;
}

// def must supply at least size bytes, since the fallback copies exactly that many.
int GetRegBlock(const char* first, HKEY root, const char* sub, const char* name, const void* def, void* buf,
                DWORD size)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key_path(first, sub).c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        // The first query passes no buffer and only fetches type and length, so buf is written
        // only once both match.
        DWORD type = 0, n = 0;
        // Another size than the one asked for counts as missing.
        LONG r = RegQueryValueExA(k, name, nullptr, &type, nullptr, &n);
        if (r == ERROR_SUCCESS && type == REG_BINARY && n == size)
            r = RegQueryValueExA(k, name, nullptr, &type, static_cast<BYTE*>(buf), &n);
        else
            r = ERROR_INVALID_DATA;
        RegCloseKey(k);
        if (r == ERROR_SUCCESS)
            return 1;
    }
    std::memcpy(buf, def, size);
    return 0;
}

int32_t GetRegInt(const char* first, HKEY root, const char* sub, const char* name, int32_t def)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key_path(first, sub).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return def;
    DWORD type = 0, v = 0, n = sizeof v;
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &n);
    RegCloseKey(k);
    // Only a 4-byte REG_DWORD is accepted. The bits are reinterpreted, so a stored 0xFFFFFFFF
    // comes back as -1, matching what SetRegInt writes for -1.
    return r == ERROR_SUCCESS && type == REG_DWORD && n == sizeof v ? int32_t(v) : def;
}

namespace {
// Common end of the three setters. RegCreateKeyExA opens an existing key or creates it with any
// missing parents, so a first save needs no preparation. Returns 1 on success, 0 if either step
// fails.
int set_value(const char* first, HKEY root, const char* sub, const char* name, DWORD type, const void* data,
              DWORD size)
{
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, key_path(first, sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    const LONG r = RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}
}  // namespace

int SetRegString(const char* first, HKEY root, const char* sub, const char* name, const char* value)
{
    // The length includes the terminating zero, as REG_SZ requires.
    return set_value(first, root, sub, name, REG_SZ, value, DWORD(std::strlen(value) + 1));
}

int SetRegBlock(const char* first, HKEY root, const char* sub, const char* name, const void* data, DWORD size)
{
    return set_value(first, root, sub, name, REG_BINARY, data, size);
}

int SetRegInt(const char* first, HKEY root, const char* sub, const char* name, int32_t value)
{
    const DWORD v = DWORD(value);
    return set_value(first, root, sub, name, REG_DWORD, &v, sizeof v);
}

// ---- Typed wrappers ----

int ReadCodeView(const char* name)
{
    char buf[30];
    GetRegString(kFirst, HKEY_CURRENT_USER, "CodeView", name, "short", buf, sizeof buf);
    if (std::strcmp(buf, "hide") == 0)
        return 1;
    if (std::strcmp(buf, "short") == 0)
        return 2;
    return 3;
}

// Modes other than 1 and 2 are written as "full", which ReadCodeView turns back into 3.
int WriteCodeView(const char* name, int mode)
{
    return SetRegString(kFirst, HKEY_CURRENT_USER, "CodeView", name,
                        mode == 1 ? "hide" : mode == 2 ? "short" : "full");
}

int32_t ReadInt(const char* sub, const char* name, int32_t def)
{
    return GetRegInt(kFirst, HKEY_CURRENT_USER, sub, name, def);
}

int WriteInt(const char* sub, const char* name, int32_t value)
{
    return SetRegInt(kFirst, HKEY_CURRENT_USER, sub, name, value);
}

// Each edge falls back by itself, so a missing "right" gives 400 even when the other three are
// stored.
void ReadRect(const char* sub, RECT* r)
{
    r->left = ReadInt(sub, "left", 0);
    r->top = ReadInt(sub, "top", 0);
    r->right = ReadInt(sub, "right", 400);
    r->bottom = ReadInt(sub, "bottom", 300);
}

void WriteRect(const char* sub, const RECT* r)
{
    WriteInt(sub, "left", r->left);
    WriteInt(sub, "top", r->top);
    WriteInt(sub, "right", r->right);
    WriteInt(sub, "bottom", r->bottom);
}

// A block that is not exactly 92 bytes is ignored and default_font is used, so lf is filled in
// either case.
void LoadFontSetup(const char* sub, LOGFONTA* lf)
{
    const RegLogFont def = to_reg(default_font());
    RegLogFont w{};
    GetRegBlock(kFirst, HKEY_CURRENT_USER, sub, "font", &def, &w, sizeof w);
    *lf = from_reg(w);
}

void SaveFontSetup(const char* sub, const LOGFONTA* lf)
{
    const RegLogFont w = to_reg(*lf);
    SetRegBlock(kFirst, HKEY_CURRENT_USER, sub, "font", &w, sizeof w);
}

// ---- All settings ----

void LoadSetup()
{
    hBrushWhite = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    hBrushBlack = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    hPenBlack = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    hPenNull = static_cast<HPEN>(GetStockObject(NULL_PEN));
    for (int i = 0; i < ZQ_CODES; ++i) {
        CodeView& e = ZqCodeView[i];
        e = {};
        // The texts must be loaded before named() is asked, because the name decides whether the
        // registry is read for this entry.
        load_string(IDS_CODENAME + i, e.Text);
        load_string(IDS_CODESHORT + i, e.shorttext);
        load_string(IDS_CODELONG + i, e.fulltext);
        // Values for unnamed entries, which stop at the check below; named ones replace them with
        // what the registry holds.
        e.mode = 1;
        e.front = 0;
        e.back = 0xFFFFFF;
        e.blockfront = 0xFFFFFF;
        e.blockback = 0;
        if (!named(i))
            continue;
        const std::string n = name_of(i);
        e.mode = ReadCodeView(n.c_str());
        e.mask = 3;
        e.front = uint32_t(ReadInt("FrontColor", n.c_str(), 0));
        e.back = uint32_t(ReadInt("BackColor", n.c_str(), 0xFFFFFF));
        e.blockfront = uint32_t(ReadInt("BlockFrontColor", n.c_str(), 0xFFFFFF));
        e.blockback = uint32_t(ReadInt("BlockBackColor", n.c_str(), 0));
    }
    for (const OptionName& o : kOptions)
        ZqOptions.*o.field = ReadInt("Options", o.name, o.def);
    ReadRect("Global Editor Rectangle", &ZqGlobalRect);
    ReadRect("Local Editor Rectangle", &ZqLocalRect);
    LoadFontSetup("Editor Text Font", &ZqDefaultFont);
    LoadFontSetup("Editor Code Font", &ZqCodeFont);
    drop_font(hZqDefaultFont);
    drop_font(hZqCodeFont);
    hZqDefaultFont = make_font(ZqDefaultFont);
    hZqCodeFont = make_font(ZqCodeFont);
    // Uses the width recorded in the font description without measuring, so a fixed-pitch font
    // stored with lfWidth 0 gives 0 here. The font dialogs measure the real width instead.
    ZqDefaultFontWidth = (ZqDefaultFont.lfPitchAndFamily & 1) ? std::abs(ZqDefaultFont.lfWidth) : 0;
}

// Writes what LoadSetup reads, under the same keys and names. Results of the single writes are
// ignored, so a failed one does not stop the rest.
void SaveSetup()
{
    for (int i = 0; i < ZQ_CODES; ++i) {
        if (!named(i))
            continue;
        const CodeView& e = ZqCodeView[i];
        const std::string n = name_of(i);
        WriteCodeView(n.c_str(), e.mode);
        WriteInt("FrontColor", n.c_str(), int32_t(e.front));
        WriteInt("BackColor", n.c_str(), int32_t(e.back));
        WriteInt("BlockFrontColor", n.c_str(), int32_t(e.blockfront));
        WriteInt("BlockBackColor", n.c_str(), int32_t(e.blockback));
    }
    for (const OptionName& o : kOptions)
        WriteInt("Options", o.name, ZqOptions.*o.field);
    WriteRect("Global Editor Rectangle", &ZqGlobalRect);
    WriteRect("Local Editor Rectangle", &ZqLocalRect);
    SaveFontSetup("Editor Text Font", &ZqDefaultFont);
    SaveFontSetup("Editor Code Font", &ZqCodeFont);
}

// Overwrites the four handles without deleting them, so brushes from an earlier call must first go
// through ExitBrushes. Only the normal-text entry supplies colours.
void InitBrushes()
{
    const CodeView& e = ZqCodeView[ZQ_NORMALTEXT];
    hFront = CreateSolidBrush(e.front);
    hBack = CreateSolidBrush(e.back);
    hBlockFront = CreateSolidBrush(e.blockfront);
    hBlockBack = CreateSolidBrush(e.blockback);
}

// Handles are nulled after deletion, which makes a repeated call harmless and lets InitBrushes
// follow.
void ExitBrushes()
{
    for (HBRUSH* b : {&hFront, &hBack, &hBlockFront, &hBlockBack}) {
        if (*b)
            DeleteObject(*b);
        *b = nullptr;
    }
}

void InitInfo()
{
    LoadSetup();
    InitBrushes();
}

void ExitInfo()
{
    ExitBrushes();
    drop_font(hZqDefaultFont);
    drop_font(hZqCodeFont);
}

// ---- Options dialog ----

namespace {

// State of one open dialog, allocated in WM_INITDIALOG and freed on OK or Cancel. Edits go to the
// table copy, so Cancel only has to discard it.
struct Options {
    CodeView table[ZQ_CODES];
    int shown;  // the code whose settings the dialog shows
};
static_assert(sizeof(CodeView) * ZQ_CODES == 11016);

// The order must match the colour arrays in show_entry and store_entry, which pair controls and
// fields by index.
constexpr int kColours[4] = {IDC_FRONT, IDC_BACK, IDC_BLOCKFRONT, IDC_BLOCKBACK};

void show_entry(HWND dlg, const CodeView& e)
{
    // One box at a time: the range 204..9206 holds the option boxes too.
    CheckDlgButton(dlg, IDC_HIDE, e.mode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_SHORT, e.mode == 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_LONG, e.mode != 1 && e.mode != 2 ? BST_CHECKED : BST_UNCHECKED);
    // Each colour control takes its colour in the LPARAM of WM_USER and returns it for WM_USER +
    // 1, which store_entry relies on.
    const uint32_t c[4] = {e.front, e.back, e.blockfront, e.blockback};
    for (int i = 0; i < 4; ++i)
        SendDlgItemMessageA(dlg, kColours[i], WM_USER, 0, LPARAM(c[i]));
}

// Reads back only the mode and the four colours; texts and mask in e keep their values.
void store_entry(HWND dlg, CodeView& e)
{
    e.mode = IsDlgButtonChecked(dlg, IDC_HIDE) ? 1 : IsDlgButtonChecked(dlg, IDC_SHORT) ? 2 : 3;
    uint32_t* c[4] = {&e.front, &e.back, &e.blockfront, &e.blockback};
    for (int i = 0; i < 4; ++i)
        *c[i] = uint32_t(SendDlgItemMessageA(dlg, kColours[i], WM_USER + 1, 0, 0));
}

// Returns the table index kept as item data, because list positions shift when unnamed codes are
// skipped: with code 2 unnamed, code 3 can sit at position 2. Gives -1 when nothing is selected.
int selected_code(HWND dlg)
{
    const LRESULT sel = SendDlgItemMessageA(dlg, IDC_CODES, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? -1 : int(SendDlgItemMessageA(dlg, IDC_CODES, CB_GETITEMDATA, WPARAM(sel), 0));
}

struct Check {
    int id;
    int32_t EditorOptions::*field;
};
constexpr Check kChecks[] = {
    {IDC_WRAP, &EditorOptions::eoWrap},           {IDC_WRAPIMPORT, &EditorOptions::eoWrapImport},
    {IDC_WRAPVIEW, &EditorOptions::eoWrapView},   {IDC_DELHYPH, &EditorOptions::eoDelHyph},
    {IDC_MULTIPLE, &EditorOptions::eoMultibleEditors}, {IDC_POPUP, &EditorOptions::eoPopUp},
};

INT_PTR CALLBACK SetupWndProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    auto* o = static_cast<Options*>(GetDialogData(dlg, 0));
    switch (msg) {
    case WM_INITDIALOG: {
        o = static_cast<Options*>(std::malloc(sizeof(Options)));
        // The dialog still opens without its data; WM_COMMAND then ignores everything except
        // Cancel.
        if (!o)
            return TRUE;
        std::memcpy(o->table, ZqCodeView, sizeof ZqCodeView);
        for (const Check& c : kChecks)
            CheckDlgButton(dlg, c.id, ZqOptions.*c.field ? BST_CHECKED : BST_UNCHECKED);
        SetDlgWord(dlg, IDC_UNDOSIZE, UINT(ZqOptions.eoUndo));
        for (int i = 0; i < ZQ_CODES; ++i) {
            if (!named(i))
                continue;
            const std::string n = name_of(i);
            const LRESULT at = SendDlgItemMessageA(dlg, IDC_CODES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
            SendDlgItemMessageA(dlg, IDC_CODES, CB_SETITEMDATA, WPARAM(at), i);
        }
        // The remembered position may no longer exist in the list; CB_ERR then moves the selection
        // to the first item.
        if (SendDlgItemMessageA(dlg, IDC_CODES, CB_SETCURSEL, CurrSel, 0) == CB_ERR) {
            CurrSel = 0;
            SendDlgItemMessageA(dlg, IDC_CODES, CB_SETCURSEL, 0, 0);
        }
        // Selecting by message sends no CBN_SELCHANGE, so the first entry has to be shown by hand.
        o->shown = selected_code(dlg);
        if (o->shown >= 0)
            show_entry(dlg, o->table[o->shown]);
        SaveDialogData(dlg, o);
        PlaceDialog(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        // Handled before the check on o, so the dialog can be closed even when its allocation
        // failed.
        if (id == IDCANCEL) {
            std::free(GetDialogData(dlg, 1));
            EndDialog(dlg, 0);
            return TRUE;
        }
        if (!o)
            return FALSE;
        if (id == IDC_CODES && (code == CBN_DROPDOWN || code == CBN_SELCHANGE)) {
            // By the time CBN_SELCHANGE arrives the combo box already points at the new code.
            // o->shown still names the old one, so its controls are saved before shown moves on;
            // reversing this would write the old colours into the new entry.
            if (o->shown >= 0)
                store_entry(dlg, o->table[o->shown]);
            if (code == CBN_SELCHANGE) {
                o->shown = selected_code(dlg);
                // CB_ERR is negative, and the lower bound of 0 keeps it from wrapping to 65535 in
                // the unsigned CurrSel.
                CurrSel = uint16_t(std::max<LRESULT>(0, SendDlgItemMessageA(dlg, IDC_CODES, CB_GETCURSEL, 0, 0)));
                if (o->shown >= 0)
                    show_entry(dlg, o->table[o->shown]);
            }
            return TRUE;
        }
        if (id == IDC_SETALL) {
            // A scratch entry takes the controls' values, and only mode and colours are copied on,
            // so each code keeps its own texts and mask. Nothing reaches ZqCodeView until OK.
            CodeView shown{};
            store_entry(dlg, shown);
            for (int i = 0; i < ZQ_CODES; ++i) {
                if (!named(i))
                    continue;
                CodeView& e = o->table[i];
                e.mode = shown.mode;
                e.front = shown.front;
                e.back = shown.back;
                e.blockfront = shown.blockfront;
                e.blockback = shown.blockback;
            }
            return TRUE;
        }
        if (id == IDOK) {
            for (const Check& c : kChecks)
                ZqOptions.*c.field = IsDlgButtonChecked(dlg, c.id) == BST_CHECKED;
            ZqOptions.eoUndo = int32_t(GetDlgWord(dlg, IDC_UNDOSIZE, nullptr));
            // The dialog has no controls for these two.
            ZqOptions.eoWrapScale = 0;
            ZqOptions.eoReturn = 0;
            // Edits to the entry on display exist only in the controls until now, so they must be
            // stored before the table is copied out.
            if (o->shown >= 0)
                store_entry(dlg, o->table[o->shown]);
            std::memcpy(ZqCodeView, o->table, sizeof ZqCodeView);
            std::free(GetDialogData(dlg, 1));
            // Must follow the copy into ZqCodeView, from which InitBrushes takes the new colours.
            ExitBrushes();
            InitBrushes();
            EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

// The colour class is registered first, since a dialog whose template uses an unregistered class
// cannot be created. Returns 1 only for OK; Cancel (0) and a failed creation (-1) both give 0.
int SetupDialog(HINSTANCE instance, HWND parent)
{
    RegisterColorRectClass(instance);
    return DialogBoxParamA(instance, "EditorOptions", parent, SetupWndProc, 0) == 1;
}

// On cancel or failure *colour is left as it was and 0 is returned. CC_RGBINIT makes the dialog
// start from the current colour, and CustomColor keeps the user's custom slots between calls.
int SelectNewColor(HWND owner, uint32_t* colour)
{
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = *colour;
    cc.lpCustColors = CustomColor;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&cc))
        return 0;
    *colour = cc.rgbResult;
    return 1;
}

// ---- Fonts ----

namespace {

// The font chosen for one of the two, the other taking its height: they always share one.
HFONT choose(HWND owner, LOGFONTA& mine, HFONT& myfont, LOGFONTA& other, HFONT& otherfont, DWORD flags)
{
    // The dialog works on a copy, so cancelling leaves both fonts and their descriptions
    // unchanged.
    LOGFONTA lf = mine;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.Flags = flags | CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = ZqCodeView[ZQ_NORMALTEXT].front;
    if (!ChooseFontA(&cf))
        return nullptr;
    mine = lf;
    drop_font(myfont);
    myfont = make_font(mine);
    other.lfHeight = mine.lfHeight;
    drop_font(otherfont);
    otherfont = CreateFontIndirectA(&other);
    if (!otherfont)
        otherfont = myfont;
    // Measured again whichever font was picked, because choosing the code font also changes the
    // text font's height and with it the width. In a fixed-pitch font one letter stands for all.
    ZqDefaultFontWidth = 0;
    if (ZqDefaultFont.lfPitchAndFamily & 1) {
        HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, hZqDefaultFont);
        SIZE sz{};
        GetTextExtentPoint32A(dc, "H", 1, &sz);
        // The old font goes back before the DC is released, so hZqDefaultFont is not left selected
        // and can be deleted later.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        ZqDefaultFontWidth = sz.cx;
    }
    // The handle still belongs to the global variable; callers may use it but must not delete it.
    // A null result means no new font was chosen.
    return myfont;
}

}  // namespace

HFONT SelectFontDialog(HWND owner)
{
    return choose(owner, ZqDefaultFont, hZqDefaultFont, ZqCodeFont, hZqCodeFont, 0);
}

HFONT SelectCodeFontDialog(HWND owner)
{
    // Same steps with the roles swapped; CF_SCALABLEONLY limits the list to scalable fonts, a
    // limit the text font does not have.
    return choose(owner, ZqCodeFont, hZqCodeFont, ZqDefaultFont, hZqDefaultFont, CF_SCALABLEONLY);
}
