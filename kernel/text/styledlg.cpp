// "Edit Text Style": styles are edited on a working copy of the style list; OK hands the copy to
// the document (or the program defaults) with every style reference moved over to it, Cancel
// throws it away.

#include "vxk/styledlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interact/colset.h"
#include "interact/dlgkit.h"
#include "interact/formint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxk/alert.h"
#include "vxk/colour.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/system.h"
#include "vxwin/window.h"

namespace {

// The dialog edits a full copy of a style list, and two file-wide objects hold its state: pb for
// the style being edited, ex for the list in use and the user's pending actions. set_form_par
// loads one list entry into pb and the controls, and get_form_par reads the controls back and
// stores the entry. Commands that move to another style or add one store the current one first. ok
// then applies the change tables to the references and swaps the lists, while finish releases what
// is left. The functions after the dialog code are list operations and calculations that the
// dialog builds on.
constexpr int16_t kOk = 90;
constexpr int16_t kCancel = 94;
constexpr uint8_t kNormal = 1, kInternal = 2;  // STY subtypes
// Bit of the object header's gstat that mods_selobj sets or clears. delete_style uses it to tell
// mrg_odelete which entry is meant.
constexpr uint8_t kSelected = 0x20;
// Size of the name buffers with their terminator, so write_sty stores at most 259 characters.
constexpr size_t kName = 260;
// Hundredths of a degree: 4500 is 45 degrees, which mods_atoo turns into an offset of 100000.
constexpr int32_t kMaxSkew = 4500;

// Flags the dialog shows: the effects, numeric tables, underline behind (shown inverted), right to
// left and transparent outline; on reading back the radio groups join them.
constexpr uint32_t kShownFlags = 0x10B007F;
// kShownFlags plus the two radio fields, 0xF00000. get_form_par replaces exactly these bits and
// carries the other flags over, the absolute bits among them.
constexpr uint32_t kReadFlags = 0x1FB007F;
constexpr uint32_t kUnderBehind = 0x10000;
// Both radio groups are two-bit fields. The groups have buttons for 0 to 2, so a stored 3 has to
// be clamped before it is used as an index.
constexpr uint32_t kHeightRef = 0xC00000, kHeightShift = 22;
constexpr uint32_t kKerning = 0x300000, kKerningShift = 20;

struct FlagBox {
    int id;
    uint32_t bit;
};
const FlagBox kEffectBoxes[] = {{IDC_TS_UNDERLINED, 0x1}, {IDC_TS_OUTLINED, 0x2}, {IDC_TS_SHADOWED, 0x4},
                                {IDC_TS_SUPER, 0x8},      {IDC_TS_SUB, 0x10},     {IDC_TS_COMPRESSED, 0x20},
                                {IDC_TS_SKEWED, 0x40}};
// These boxes toggle independently of each other, whereas a click on an effect box goes through
// sty_effclick because two effects exclude each other.
const FlagBox kOptionBoxes[] = {
    {IDC_TS_NUMTAB, 0x80000}, {IDC_TS_UFRONT, kUnderBehind}, {IDC_TS_RTL, 0x20000}, {IDC_TS_TRANSOUTLINE, 0x1000000}};
const int kHeightRadios[] = {IDC_TS_DESIGNER, IDC_TS_EM, IDC_TS_VERSAL};  // by value 0, 1, 2
const int kKernRadios[] = {IDC_TS_KERNOFF, IDC_TS_KERNSPACING, IDC_TS_KERNESTHETIC};
// Runs parallel to kColourAt, ex.free_col and the caller's fcolor array: the same index k must
// mean the same colour in all four.
const int kColourBoxes[] = {IDC_TS_TCOLOR, IDC_TS_UCOLOR, IDC_TS_OCOLOR, IDC_TS_SCOLOR};
constexpr size_t kColourAt[] = {offsetof(STYD, trdef), offsetof(STYD, urdef), offsetof(STYD, ordef),
                                offsetof(STYD, srdef)};

// The eight weights and spacings: style field, absolute bit, value field, unit label.
struct MPD {
    // Byte offset in STYD of a four-byte value, as field_of and set_field copy four bytes.
    size_t field;
    // When set, the value is a measure shown in the font unit; when clear, it is a percentage of
    // the font height.
    uint32_t absbit;
    int value_id;
    int unit_id;
    bool nosign;
};
// ex.memo uses the same positions, so a ninth row would also need a ninth memo.
const MPD mpd[] = {
    {offsetof(STYD, uwidth), 0x4000, IDC_TS_UWIDTH, 28, true}, {offsetof(STYD, owidth), 0x1000, IDC_TS_OWIDTH, 30, true},
    {offsetof(STYD, cspace), 0x100, IDC_TS_CSPACE, 41, false}, {offsetof(STYD, wspace), 0x200, IDC_TS_WSPACE, 43, false},
    {offsetof(STYD, uoff), 0x2000, IDC_TS_UOFF, 45, false},    {offsetof(STYD, uover), 0x8000, IDC_TS_UOVER, 47, false},
    {offsetof(STYD, shadx), 0x400, IDC_TS_SHADX, 49, false},   {offsetof(STYD, shady), 0x800, IDC_TS_SHADY, 51, false},
};
// Positions of the two shadow rows in mpd. They are treated apart because the style stores a
// magnitude and a shared direction, not a signed offset, so reordering mpd means changing these
// too.
constexpr size_t kShadX = 6, kShadY = 7;

int32_t field_of(const STYD& sd, size_t off)
{
    // Copying the bytes avoids reading the record through a pointer of another type.
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&sd) + off, 4);
    return v;
}
void set_field(STYD* sd, size_t off, int32_t v) { std::memcpy(reinterpret_cast<uint8_t*>(sd) + off, &v, 4); }
RDEF colour_of(const STYD& sd, size_t k)
{
    RDEF r;
    std::memcpy(&r, reinterpret_cast<const uint8_t*>(&sd) + kColourAt[k], sizeof r);
    return r;
}
void set_colour(STYD* sd, size_t k, RDEF r) { std::memcpy(reinterpret_cast<uint8_t*>(sd) + kColourAt[k], &r, sizeof r); }

// The dialog's state: one dialog at a time.
struct SEB {
    int32_t hstylst = 0;  // the working copy
    STYD data{};          // the style being edited
    uint32_t style = 0;   // its list index
    int32_t selidx = -1;
    int32_t sellst = 0;
    // Nonzero while the edited style is internal. The check box flips it here, and the stored
    // subtype follows at the next get_form_par.
    int16_t intern = 0;
    // Block of list indexes, one for each entry of the style box, which translates a box position
    // into a list position when internal styles are hidden.
    int32_t hsitt = 0;
    // hul and httab are the change tables: setup builds them, get_form_par and delete_style pass
    // them on with each change, and ok applies them.
    int32_t hul = 0;
    int32_t httab = 0;
    // The document whose styles are edited, or 0 when the program defaults are.
    int32_t hdoc = 0;
};
SEB pb;

// Remembers one unit switch, so that clicking the label twice returns the exact starting value
// instead of a twice rounded one.
struct UnitMemo {
    bool valid = false;
    std::string shown;  // the field's text after the last switch
    int32_t before = 0;  // its value before that switch
};

// Beside the state the dialog's block names: the list the copy replaces, the tree whose references follow
// it, the free colours, and what the user has done since the fields were filled.
struct Extra {
    int32_t hlist = 0;
    // The document, or the program's hmaclst when no document is open.
    int32_t users = 0;
    // The colours offered as the first entry of each colour box. They outlast a change of style,
    // so a style without a free colour still offers the last one.
    RDEF free_col[4]{};
    // True while the style box is waiting for the replacement of a style to be deleted; command
    // then ignores the other controls.
    bool replacing = false;
    // Without typing, get_form_par keeps the stored name and does not read the box.
    bool name_typed = false;
    // The size field writes its height into the stored style at once, so the comparison in
    // get_form_par would find no difference. This flag makes the change count all the same.
    bool size_changed = false;
    // A counter, not a flag, because the guards nest: command holds one while refresh creates
    // others.
    int filling = 0;  // the dialog is setting the name box itself
    UnitMemo memo[8];
    vxk_dlgkit::OwnerTurn owner;
};
Extra ex;

// While it lives, changes of the name box are the dialog's own, not the user's typing.
struct Filling {
    Filling() { ++ex.filling; }
    ~Filling() { --ex.filling; }
    // A copy would lower the counter a second time without having raised it.
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
};

// Gives the count or a negative error in one value, so callers must test the sign before using it
// as a count.
int32_t list_count(int32_t hlst)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hlst, &n);
    return r < 0 ? r : static_cast<int32_t>(n);
}

int32_t entry(int32_t hlst, uint32_t idx, int32_t* ph) { return dsm_lstsub(hlst, idx, ph); }

int32_t read_sty(int32_t hsty, STY* ps) { return emm_get(hsty, 0, sizeof *ps, ps); }

// The style object takes its definition, subtype and name.
int32_t write_sty(int32_t hsty, const STYD& sd, uint8_t stype, const char* name)
{
    // The record is read first so that the header fields other than the subtype survive the write.
    STY s;
    int32_t r = read_sty(hsty, &s);
    if (r < 0)
        return r;
    s.hd.stype = stype;
    s.sd = sd;
    // Cuts at 259 characters. The name \"Bold\" gives 4, and the object becomes sizeof(STY) + 5
    // bytes long.
    const uint32_t len = static_cast<uint32_t>(strnlen(name, kName - 1));
    // The resize comes first, since the name lies behind the fixed record and may be longer than
    // the old one.
    if ((r = emm_resz(hsty, sizeof(STY) + len + 1, nullptr)) < 0 || (r = emm_put(hsty, 0, sizeof s, &s)) < 0)
        return r;
    // The copy guarantees a terminating zero at position len even when the name was cut.
    std::string n(name, len);
    return emm_put(hsty, sizeof(STY), len + 1, n.c_str());
}

bool show_internal() { return (set_mmpb()->sflags & MMPB_STY_SHOWFREE) != 0; }

// Position in the result is the box entry, the value is the list index. With five styles of which
// 1 and 3 are hidden it is {0, 2, 4}, so box entry 1 means style 2. A failed read gives an empty
// result.
std::vector<uint32_t> sitt_entries(int32_t hsitt)
{
    uint32_t size = 0;
    std::vector<uint32_t> v;
    if (hsitt && emm_size(hsitt, &size) >= 0) {
        v.resize(size / 4);
        if (!v.empty() && emm_get(hsitt, 0, static_cast<uint32_t>(v.size() * 4), v.data()) < 0)
            v.clear();
    }
    return v;
}

// ---- showing and reading numbers ----

void show_num(HWND dlg, int id, int32_t v, int16_t ndig, bool nosign, int16_t msrc, int16_t mdst)
{
    vxk_form::WorkField f(ndig, nosign);
    vxk_form::show_value(dlg, id, &f.ted, v, msrc, mdst);
}

// The reverse of show_num: itype is the unit the text is written in, otype the unit of the result.
int32_t read_num(HWND dlg, int id, int16_t ndig, bool nosign, int16_t itype, int16_t otype)
{
    vxk_form::WorkField f(ndig, nosign);
    fhGetDlgItemTED(dlg, id, &f.ted);
    return mca_atom(itype, otype, &f.ted);
}

void show_mpd(HWND dlg, const MPD& m, int32_t v, bool absolute)
{
    show_num(dlg, m.value_id, v, 3, m.nosign, MEA_BASE, absolute ? MEA_FONT : MEA_BASE);
    SetDlgItemTextA(dlg, m.unit_id, absolute ? mca_mname(MEA_FONT) : "%");
}

// The result is in base units either way; absolute only decides how the text is understood.
int32_t read_mpd(HWND dlg, const MPD& m, bool absolute)
{
    return read_num(dlg, m.value_id, 3, m.nosign, absolute ? MEA_FONT : MEA_BASE, MEA_BASE);
}

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
void check(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// ---- filling the fields and the lists ----

// The effect boxes follow the effect bits; "&Normal" stands for none.
void draw_flags(HWND dlg, uint32_t effects)
{
    for (const FlagBox& b : kEffectBoxes)
        check(dlg, b.id, (effects & b.bit) != 0);
    check(dlg, IDC_TS_NORMAL, (effects & STY_EFFECTS) == 0);
}

uint32_t effects_shown(HWND dlg)
{
    // Clicks on the effects live in the boxes alone until get_form_par, so the current state has
    // to come from there and not from pb.data.
    uint32_t e = 0;
    for (const FlagBox& b : kEffectBoxes)
        if (checked(dlg, b.id))
            e |= b.bit;
    return e;
}

// The arrow is for display only and must be stripped again before a name is stored.
std::string shown_name(const char* name, bool internal) { return (internal ? "->" : "") + std::string(name); }

int32_t set_form_par(HWND dlg, uint32_t idx)
{
    Filling filling;
    int32_t h;
    STY s;
    char name[kName] = "";
    int32_t r = entry(pb.hstylst, idx, &h);
    if (r < 0 || (r = read_sty(h, &s)) < 0 || (r = dom_styname(pb.hstylst, idx, name)) < 0)
        return r;
    // pb changes only after all three reads have succeeded, so an error leaves the previous style
    // in place.
    pb.style = idx;
    pb.intern = s.hd.stype == kInternal;
    pb.data = s.sd;
    const STYD& sd = pb.data;
    check(dlg, IDC_TS_INTERNAL, pb.intern);
    SetDlgItemTextA(dlg, IDC_TS_NAME, shown_name(name, pb.intern).c_str());
    show_num(dlg, IDC_TS_SIZE, static_cast<int32_t>(sd.fheight), 3, true, MEA_BASE, MEA_FONT);
    SetDlgItemTextA(dlg, IDC_TS_SIZEUNIT, mca_mname(MEA_FONT));
    // The underline box means the opposite of its bit. Stored flags 0x10001 become 0x1: underlined
    // is checked and the front box is not.
    const uint32_t f = (sd.flags & kShownFlags) ^ kUnderBehind;
    draw_flags(dlg, f);
    for (const FlagBox& b : kOptionBoxes)
        check(dlg, b.id, (f & b.bit) != 0);
    // Flags of 0x400000 give 1, the second button. The limit of 2 keeps a stored 3 inside the
    // three-element arrays.
    const uint32_t href = std::min<uint32_t>((sd.flags & kHeightRef) >> kHeightShift, 2);
    const uint32_t kern = std::min<uint32_t>((sd.flags & kKerning) >> kKerningShift, 2);
    CheckRadioButton(dlg, IDC_TS_VERSAL, IDC_TS_DESIGNER, kHeightRadios[href]);
    CheckRadioButton(dlg, IDC_TS_KERNOFF, IDC_TS_KERNESTHETIC, kKernRadios[kern]);
    for (size_t i = 0; i < std::size(mpd); ++i) {
        const MPD& m = mpd[i];
        const bool abs = (sd.flags & m.absbit) != 0;
        int32_t v = field_of(sd, m.field);
        // The shadow fields hold magnitudes, so the signed offset comes from sty_shadoff instead.
        if (i == kShadX || i == kShadY)
            v = sty_shadoff(sd, i == kShadY);
        show_mpd(dlg, m, v, abs);
    }
    show_num(dlg, IDC_TS_CONFAC, static_cast<int32_t>(sd.confac), 3, true, MEA_BASE, MEA_BASE);
    // The style stores the slant as an offset and the field shows an angle: 100000 is shown from
    // 4500.
    show_num(dlg, IDC_TS_SKEW, mods_otoa(sd.itoff), 2, false, MEA_BASE, MEA_BASE);
    ex.name_typed = false;
    // The remembered unit switches belong to the values shown before and must not be applied to
    // the new ones.
    for (UnitMemo& u : ex.memo)
        u = UnitMemo{};
    return 0;
}

// The style box entry of list index idx, -1 when the box does not list it.
int32_t box_entry(uint32_t idx)
{
    const std::vector<uint32_t> t = sitt_entries(pb.hsitt);
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == idx)
            return static_cast<int32_t>(i);
    return -1;
}

// The entry order is a contract with sty_colsel: 0 is the free colour, 1 is transparent, and
// colour list index i is at i + 2.
int32_t fill_colour_box(HWND dlg, size_t k)
{
    const HWND box = GetDlgItem(dlg, kColourBoxes[k]);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    const RDEF c = colour_of(pb.data, k);
    if (c.spec == 0)
        ex.free_col[k] = c;
    char text[kName] = "";
    int32_t r = pmo_coltxt(ex.free_col[k], 0, text);
    if (r < 0)
        return r;
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("TRANSPARENT"));
    uint32_t n = 0;
    if ((r = dom_ncolor(0, &n)) < 0)
        return r;
    for (uint32_t i = 0; i < n; ++i) {
        text[0] = 0;
        if ((r = dom_colname(0, i, text)) < 0)
            return r;
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // The reverse of sty_colsel: a list colour with index 3 selects entry 5.
    const int32_t sel = c.spec == 0 ? 0 : c.spec == 2 ? 1 : static_cast<int32_t>(ras_idxget(&c)) + 2;
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    return 0;
}

int32_t conf_combo(HWND dlg)
{
    Filling filling;
    const HWND box = GetDlgItem(dlg, IDC_TS_NAME);
    // Emptying the box also clears its edit field, so the text is saved here and put back after
    // the refill.
    char typed[kName] = "";
    GetDlgItemTextA(dlg, IDC_TS_NAME, typed, sizeof typed);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    const std::vector<uint32_t> t = sitt_entries(pb.hsitt);
    int32_t r = 0;
    for (uint32_t idx : t) {
        int32_t h;
        STY s;
        char name[kName] = "";
        if ((r = entry(pb.hstylst, idx, &h)) < 0 || (r = read_sty(h, &s)) < 0 ||
            (r = dom_styname(pb.hstylst, idx, name)) < 0)
            return r;
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown_name(name, s.hd.stype == kInternal).c_str()));
    }
    if (!t.empty()) {
        int32_t e = box_entry(pb.style);
        // A hidden style beyond the last listed one selects the last entry: with {0, 2} listed,
        // style 3 gives entry 1. Style 1 keeps -1, which clears the selection.
        if (e < 0 && pb.style >= t.back())
            e = static_cast<int32_t>(t.size()) - 1;
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(e), 0);
    }
    // What the user typed stays until it is read back.
    SetDlgItemTextA(dlg, IDC_TS_NAME, typed);

    const HWND fonts = GetDlgItem(dlg, IDC_TS_FONT);
    SendMessageA(fonts, CB_RESETCONTENT, 0, 0);
    const int32_t fdoc = pb.hdoc ? pb.hdoc : -1;
    uint32_t n = 0;
    if ((r = dom_nfonts(fdoc, &n)) < 0)
        return r;
    for (uint32_t i = 0; i < n; ++i) {
        char name[kName] = "", file[kName] = "";
        if ((r = dom_fntname(fdoc, i, name, file)) < 0)
            return r;
        // A font not yet loaded is known by its file only.
        SendMessageA(fonts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name[0] ? name : file));
    }
    // The style's font number doubles as the box entry, so the fonts must be added in number order
    // without gaps.
    SendMessageA(fonts, CB_SETCURSEL, pb.data.fntnum, 0);
    for (size_t k = 0; k < 4; ++k)
        if ((r = fill_colour_box(dlg, k)) < 0)
            return r;
    // One listed style must remain, and the button stays off while a replacement is being chosen.
    EnableWindow(GetDlgItem(dlg, IDC_TS_DELETE), t.size() >= 2 && !ex.replacing);
    return 0;
}

// ---- reading the fields back ----

int32_t read_colour(HWND dlg, size_t k, RDEF* pr)
{
    const HWND box = GetDlgItem(dlg, kColourBoxes[k]);
    char text[kName] = "", item[kName] = "";
    GetWindowTextA(box, text, sizeof text);
    LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. An entry that is too long
    // leaves item empty.
    if (sel >= 0 && SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) < LRESULT(sizeof item))
        SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
    if (sel < 0 || std::strcmp(text, item) != 0) {
        // Typed rather than chosen: a colour text for the free colour.
        RDEF c = ex.free_col[k];
        // A nonzero result is a failure. Positive codes are negated because the callers test for
        // values below 0.
        int32_t r = col_txtcol(text, &c, 40, -1);
        if (r != 0)
            return r > 0 ? -r : r;
        // Set only after the text was understood, so a bad entry leaves the former free colour.
        // Selection 0 then makes sty_colsel return the new one.
        ex.free_col[k] = c;
        sel = 0;
    }
    *pr = sty_colsel(static_cast<int32_t>(sel), ex.free_col[k]);
    return 0;
}

int32_t get_form_par(HWND dlg)
{
    // The stored style is read again as the basis for detecting changes and for keeping shadow
    // magnitudes.
    int32_t h;
    STY old;
    char oldname[kName] = "";
    int32_t r = entry(pb.hstylst, pb.style, &h);
    if (r < 0 || (r = read_sty(h, &old)) < 0 || (r = dom_styname(pb.hstylst, pb.style, oldname)) < 0)
        return r;
    // Starting from pb.data keeps the values that have no control here.
    STYD sd = pb.data;
    const LRESULT font = SendDlgItemMessageA(dlg, IDC_TS_FONT, CB_GETCURSEL, 0, 0);
    // With no font selected the message returns -1, and the style keeps its font number.
    if (font >= 0)
        sd.fntnum = static_cast<uint16_t>(font);
    sd.fheight = static_cast<uint32_t>(read_num(dlg, IDC_TS_SIZE, 3, true, MEA_FONT, MEA_BASE));

    uint32_t f = effects_shown(dlg);
    for (const FlagBox& b : kOptionBoxes)
        if (checked(dlg, b.id))
            f |= b.bit;
    // Undoes the inversion made in set_form_par; the two must change together.
    f ^= kUnderBehind;
    for (uint32_t v = 0; v < 3; ++v) {
        if (checked(dlg, kHeightRadios[v]))
            f |= v << kHeightShift;
        if (checked(dlg, kKernRadios[v]))
            f |= v << kKerningShift;
    }
    sd.flags = (sd.flags & ~kReadFlags) | f;

    for (size_t k = 0; k < 4; ++k) {
        RDEF c;
        if ((r = read_colour(dlg, k, &c)) < 0)
            return r;
        set_colour(&sd, k, c);
    }
    // The absolute bits travel in pb.data's flags (the unit labels switch them).
    int32_t offx = 0, offy = 0;
    for (size_t i = 0; i < std::size(mpd); ++i) {
        const MPD& m = mpd[i];
        const bool abs = (pb.data.flags & m.absbit) != 0;
        sd.flags = abs ? sd.flags | m.absbit : sd.flags & ~m.absbit;
        const int32_t v = read_mpd(dlg, m, abs);
        // The offsets are held back because both axes are needed to form the one direction value
        // that sty_shadow stores.
        if (i == kShadX)
            offx = v;
        else if (i == kShadY)
            offy = v;
        else
            set_field(&sd, m.field, v);
    }
    sty_shadow(old.sd, &sd, offx, offy);
    sd.confac = static_cast<uint32_t>(read_num(dlg, IDC_TS_CONFAC, 3, true, MEA_BASE, MEA_BASE));
    sd.itoff = sty_skew(read_num(dlg, IDC_TS_SKEW, 2, false, MEA_BASE, MEA_BASE));

    char name[kName] = "";
    if (ex.name_typed) {
        char typed[kName] = "";
        GetDlgItemTextA(dlg, IDC_TS_NAME, typed, sizeof typed);
        const char* p = typed;
        // Only an internal style shows the arrow, so for a normal one a typed arrow is part of the
        // name.
        if (pb.intern && std::strncmp(p, "->", 2) == 0)
            p += 2;
        std::snprintf(name, sizeof name, "%s", p);
        // An emptied name box means the old name.
        if (!name[0])
            std::snprintf(name, sizeof name, "%s", oldname);
        // May ask the user and change name, so it has to run before the comparison and the write.
        if ((r = sty_newname(pb.hstylst, pb.style, name)) < 0)
            return r;
    } else {
        std::snprintf(name, sizeof name, "%s", oldname);
    }
    const uint8_t stype = pb.intern ? kInternal : kNormal;
    const bool changed = std::memcmp(&sd, &old.sd, sizeof sd) != 0 || std::strcmp(name, oldname) != 0 ||
                         stype != old.hd.stype || ex.size_changed;
    // The colour and name checks come before this write, so input they refuse leaves the stored
    // style as it was.
    if ((r = write_sty(h, sd, stype, name)) < 0)
        return r;
    pb.data = sd;
    ex.name_typed = false;
    // Marks this list index in the change tables that ok applies. An unchanged style is not
    // marked.
    if (changed)
        r = mrg_otrans(13, pb.hstylst, ex.users, MRG_TMARK, &pb.hul, &pb.httab, static_cast<int32_t>(pb.style), 0);
    return r < 0 ? r : 0;
}

// ---- commands ----

int32_t refresh(HWND dlg)
{
    // The order matters: conf_combo needs the index table from the first call and the pb.data that
    // set_form_par loads. Since pb.data is overwritten, edits worth keeping must be stored before
    // calling this.
    int32_t r = mods_sitt(pb.hstylst, pb.hsitt);
    if (r >= 0)
        r = set_form_par(dlg, pb.style);
    if (r >= 0)
        r = conf_combo(dlg);
    return r;
}

void release_tables()
{
    if (pb.hul)
        emm_rel(pb.hul);
    if (pb.httab)
        emm_rel(pb.httab);
    if (pb.hsitt)
        emm_rel(pb.hsitt);
    // Zeroed handles make a second call do nothing.
    pb.hul = pb.httab = pb.hsitt = 0;
}

void finish(HWND dlg, int16_t result)
{
    release_tables();
    // After OK the copy belongs to the document or the program defaults; on any other result it is
    // still the dialog's own to delete.
    if (result != kOk && pb.hstylst)
        dsm_odelete(pb.hstylst);
    pb.hstylst = 0;
    ex.owner.give_back();
    EndDialog(dlg, result);
}

// Windows 95 draws no skewed text.
void no_skew_on_95(HWND dlg)
{
    if (set_mmpb()->osvi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        EnableWindow(GetDlgItem(dlg, IDC_TS_SKEWED), FALSE);
        EnableWindow(GetDlgItem(dlg, IDC_TS_SKEW), FALSE);
    }
}

// Switches between normal editing and choosing a replacement, when the style box is the one child
// control left enabled.
void enter_replacement(HWND dlg, bool on)
{
    ex.replacing = on;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) != IDC_TS_NAME)
            EnableWindow(c, !on);
    if (on) {
        SetWindowTextA(dlg, vxk_rt::kernel_string(IDS_SELREPLACE).c_str());
        SendDlgItemMessageA(dlg, IDC_TS_NAME, CB_SHOWDROPDOWN, TRUE, 0);
    } else {
        SetWindowTextA(dlg, "Edit Text Style");
        // The loop above enabled every other control, so the ones with their own conditions are
        // set again. Delete is settled by the next conf_combo.
        EnableWindow(GetDlgItem(dlg, IDC_TS_INTERNAL), show_internal());
        no_skew_on_95(dlg);
    }
}

// repidx is the list index of the style to take over the references, or -1 when none has been
// chosen yet.
void delete_style(HWND dlg, int32_t repidx)
{
    const uint32_t gone = pb.style;
    // All marks are cleared before one is set, so that the deletion meets exactly one selected
    // style.
    int32_t r = mods_desobj(pb.hstylst);
    if (r >= 0)
        r = mods_selobj(pb.hstylst, gone, 1);
    if (r >= 0)
        r = mrg_odelete(13, pb.hstylst, ex.users, &pb.hul, &pb.httab, repidx, nullptr);
    // The marks are removed whatever the outcome, since a refused deletion leaves the style in the
    // list.
    mods_desobj(pb.hstylst);
    if (r == 0) {
        const int32_t n = list_count(pb.hstylst);
        // Entries behind the deleted one move down by one. With style 2 deleted, replacement 5
        // becomes 4, while replacement 1 stays 1.
        if (repidx >= 0)
            pb.style = static_cast<uint32_t>(repidx > static_cast<int32_t>(gone) ? repidx - 1 : repidx);
        else if (n > 0 && pb.style >= static_cast<uint32_t>(n))
            pb.style = static_cast<uint32_t>(n - 1);
        if ((r = mods_sitt(pb.hstylst, pb.hsitt)) >= 0) {
            // A hidden internal style is not shown: the first listed one is.
            const std::vector<uint32_t> t = sitt_entries(pb.hsitt);
            if (!t.empty() && box_entry(pb.style) < 0)
                pb.style = t.front();
            r = refresh(dlg);
        }
    } else if (r == MRG_EINUSE) {
        fom_alert(202);
        r = 0;
    } else if (r == MRG_NOREPLACEMENT) {
        // Answer 1 starts the choice of a replacement; command calls this function again with the
        // chosen index.
        if (fom_alert(201) == 1)
            enter_replacement(dlg, true);
        // The refusal has been dealt with by the question, so it is not reported as an error too.
        r = 0;
    } else if (r == MRG_CANCEL) {
        r = 0;
    }
    if (r < 0)
        fom_stat(r);
}

void new_style(HWND dlg)
{
    // Stores pending edits first, so the copy made below starts from what the fields show.
    int32_t r = get_form_par(dlg);
    int32_t h = 0, copy = 0;
    char name[kName] = "";
    // Counted before linking, so it is also the index of the new style at the end of the list.
    const int32_t n = list_count(pb.hstylst);
    if (r >= 0)
        r = n;
    if (r >= 0)
        r = entry(pb.hstylst, pb.style, &h);
    if (r >= 0)
        r = dom_styname(pb.hstylst, pb.style, name);
    // No entry is exempt (-1), because the copy is not in the list yet.
    if (r >= 0)
        r = mrg_uniq(pb.hstylst, static_cast<uint32_t>(n), -1, dom_styname, name);
    if (r >= 0)
        r = dsm_ocopy(h, &copy, nullptr, CPT_ALL);
    // Until it is linked nothing owns the copy, so a failed link must delete it.
    if (r >= 0 && (r = dsm_link(copy, pb.hstylst)) < 0)
        dsm_odelete(copy);
    // The new style is a normal one even when its model is internal.
    if (r >= 0)
        r = write_sty(copy, pb.data, kNormal, name);
    if (r >= 0) {
        pb.style = static_cast<uint32_t>(n);
        r = refresh(dlg);
    }
    if (r < 0)
        fom_stat(r);
}

// Returns kOk, or 0 when something failed and the dialog has to stay open.
int16_t ok(HWND dlg)
{
    int32_t r = get_form_par(dlg);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    BMFPB b;
    if ((r = mrg_std(13, &b)) >= 0) {
        b.hlnew = ex.hlist;
        b.hlold = pb.hstylst;
        b.hdocold = b.hdocnew = ex.users;
        // References are converted while both lists still exist; the swap follows only when this
        // succeeds.
        r = mrg_trans(&b, MRG_TAPPLY, &pb.hul, &pb.httab, 0, 0);
    }
    if (r >= 0) {
        if (pb.hdoc) {
            r = dsm_overlink(ex.hlist, pb.hstylst, pb.hdoc);
            r = dsm_isodel(r, ex.hlist);
        } else {
            // The defaults have no owning document, so replacing the handle is the whole swap,
            // after which the former list can go.
            set_mmpb()->hstylst = pb.hstylst;
            r = dsm_odelete(ex.hlist);
        }
    }
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    if (pb.hdoc)
        pgo_rdmark(reinterpret_cast<HWND>(-1));
    set_mmpb()->selsty = static_cast<int32_t>(pb.style);
    return kOk;
}

std::string text_of(HWND dlg, int id)
{
    char s[64] = "";
    GetDlgItemTextA(dlg, id, s, sizeof s);
    return s;
}

void switch_unit(HWND dlg, size_t i)
{
    const MPD& m = mpd[i];
    const bool abs = (pb.data.flags & m.absbit) != 0;
    int32_t h;
    int32_t r = entry(pb.hstylst, pb.style, &h);
    if (r < 0)
        return;
    // Read under the old unit, before the bit is flipped below.
    const int32_t v = read_mpd(dlg, m, abs);
    int32_t nv = v;
    // Switching straight back gives the value as it was, whatever the two roundings made of it.
    UnitMemo& memo = ex.memo[i];
    // An unchanged text since the last switch means the user is switching back, so the remembered
    // value is used without conversion.
    if (memo.valid && memo.shown == text_of(dlg, m.value_id))
        nv = memo.before;
    else if ((r = abs ? mods_rsize(h, v, &nv) : mods_asize(h, v, &nv)) < 0) {
        fom_stat(r);
        return;
    }
    // Flipped only after the conversion succeeded. abs still holds the old unit, hence the
    // negation in the next call.
    pb.data.flags ^= m.absbit;
    show_mpd(dlg, m, nv, !abs);
    // Taken after the new value is shown, because the memo needs the text as the field displays
    // it.
    memo = {true, text_of(dlg, m.value_id), v};
}

void command(HWND dlg, int id, int code)
{
    if (ex.replacing) {
        if (id == IDC_TS_NAME && code == CBN_SELCHANGE) {
            const LRESULT e = SendDlgItemMessageA(dlg, IDC_TS_NAME, CB_GETCURSEL, 0, 0);
            uint32_t rep = 0;
            // Normal mode is restored before deleting, so that the refresh sees ex.replacing off
            // when it decides about Delete.
            enter_replacement(dlg, false);
            if (e >= 0 && mods_asi(pb.hsitt, static_cast<uint32_t>(e), &rep) >= 0)
                delete_style(dlg, static_cast<int32_t>(rep));
            if (int32_t r = refresh(dlg); r < 0)
                fom_stat(r);
        }
        return;
    }
    int32_t r = 0;
    switch (id) {
    case IDC_TS_NAME:
        if (code == CBN_EDITCHANGE) {
            if (!ex.filling)
                ex.name_typed = true;
        } else if (code == CBN_SELCHANGE) {
            const LRESULT e = SendDlgItemMessageA(dlg, IDC_TS_NAME, CB_GETCURSEL, 0, 0);
            uint32_t idx = 0;
            // The text in the box is now the chosen style's name and must not be taken as a new
            // name for the style being left.
            ex.name_typed = false;
            // The style being left is stored under its own index before pb.style moves on.
            if ((r = get_form_par(dlg)) >= 0 && e >= 0 && (r = mods_asi(pb.hsitt, static_cast<uint32_t>(e), &idx)) >= 0) {
                Filling filling;
                SetDlgItemTextA(dlg, IDC_TS_NAME, "");
                pb.style = idx;
                r = refresh(dlg);
            }
        } else if (code == CBN_KILLFOCUS) {
            if ((r = get_form_par(dlg)) >= 0) {
                Filling filling;
                SetDlgItemTextA(dlg, IDC_TS_NAME, "");
                r = refresh(dlg);
            }
        }
        break;
    case IDC_TS_SIZE:
        if (code == EN_KILLFOCUS) {
            int32_t h;
            const auto size = static_cast<uint32_t>(read_num(dlg, IDC_TS_SIZE, 3, true, MEA_FONT, MEA_BASE));
            // The height goes straight into the stored style because switch_unit converts with the
            // height found there.
            if ((r = entry(pb.hstylst, pb.style, &h)) >= 0 && (r = set_fontheight(h, size)) >= 0) {
                // The remembered values were converted with the old height. This test and the next
                // need the old pb.data.fheight, so it is assigned after them.
                if (size != pb.data.fheight)
                    for (UnitMemo& u : ex.memo)
                        u = UnitMemo{};
                ex.size_changed = ex.size_changed || size != pb.data.fheight;
                pb.data.fheight = size;
                show_num(dlg, IDC_TS_SIZE, static_cast<int32_t>(size), 3, true, MEA_BASE, MEA_FONT);
            }
        }
        break;
    case IDC_TS_CONFAC:
    case IDC_TS_SKEW:
        if (code == EN_KILLFOCUS) {
            const int16_t nd = id == IDC_TS_CONFAC ? 3 : 2;
            // Reading and showing again brings the typed number into the standard format.
            show_num(dlg, id, read_num(dlg, id, nd, id == IDC_TS_CONFAC, MEA_BASE, MEA_BASE), nd,
                     id == IDC_TS_CONFAC, MEA_BASE, MEA_BASE);
        }
        break;
    case IDC_TS_VERSAL:
    case IDC_TS_EM:
    case IDC_TS_DESIGNER: CheckRadioButton(dlg, IDC_TS_VERSAL, IDC_TS_DESIGNER, id); break;
    case IDC_TS_KERNOFF:
    case IDC_TS_KERNSPACING:
    case IDC_TS_KERNESTHETIC: CheckRadioButton(dlg, IDC_TS_KERNOFF, IDC_TS_KERNESTHETIC, id); break;
    case IDC_TS_NORMAL: draw_flags(dlg, sty_effclick(effects_shown(dlg), 0)); break;
    case IDC_TS_INTERNAL: {
        Filling filling;
        // Flipped before the name is rebuilt, so the arrow matches the new state. Text typed so
        // far is kept, with only its arrow changed.
        pb.intern = !pb.intern;
        check(dlg, IDC_TS_INTERNAL, pb.intern);
        char typed[kName] = "";
        GetDlgItemTextA(dlg, IDC_TS_NAME, typed, sizeof typed);
        const char* p = std::strncmp(typed, "->", 2) == 0 ? typed + 2 : typed;
        SetDlgItemTextA(dlg, IDC_TS_NAME, shown_name(p, pb.intern).c_str());
        break;
    }
    case IDC_TS_NEW: new_style(dlg); break;
    case IDC_TS_DELETE: delete_style(dlg, -1); break;
    case IDOK:
        // A result of 0 keeps the dialog open after an error that ok has already reported.
        if (int16_t res = ok(dlg))
            finish(dlg, res);
        break;
    case IDCANCEL:
    case IDC_TS_CANCEL: finish(dlg, kCancel); break;
    default:
        // All effect boxes are redrawn, since one click can clear another box. The code does the
        // toggling itself, so the controls must not toggle on their own as well.
        for (const FlagBox& b : kEffectBoxes)
            if (b.id == id)
                draw_flags(dlg, sty_effclick(effects_shown(dlg), b.bit));
        for (const FlagBox& b : kOptionBoxes)
            if (b.id == id)
                check(dlg, id, !checked(dlg, id));
        for (size_t i = 0; i < std::size(mpd); ++i) {
            const MPD& m = mpd[i];
            if (m.unit_id == id && code == STN_CLICKED)
                switch_unit(dlg, i);
            if (m.value_id == id && code == EN_KILLFOCUS) {
                const bool abs = (pb.data.flags & m.absbit) != 0;
                show_mpd(dlg, m, read_mpd(dlg, m, abs), abs);
            }
        }
        break;
    }
    if (r < 0)
        fom_stat(r);
}

int32_t setup(HWND dlg, const DPAR* dp)
{
    // Zeroed handles also let finish tell what has been created when setup stops halfway.
    pb = SEB{};
    ex.hlist = ex.users = 0;
    ex.replacing = ex.name_typed = ex.size_changed = false;
    no_skew_on_95(dlg);
    pb.hdoc = pgm_gchdoc();
    int32_t r = 0;
    // The list in use is the document's, or the program's default list when no document is open.
    if (pb.hdoc)
        r = emm_get(pb.hdoc, offsetof(DOC, stylst), 4, &ex.hlist);
    else
        ex.hlist = set_mmpb()->hstylst;
    ex.users = pb.hdoc ? pb.hdoc : set_mmpb()->hmaclst;
    if (r < 0)
        return r;
    usi_mset(USI_BUSY);
    r = dsm_ocopy(ex.hlist, &pb.hstylst, nullptr, CPT_ALL);
    usi_mset(USI_ARROW);
    if (r < 0)
        return r;
    if (!pb.hstylst)
        return DSM_EKIND;
    EnableWindow(GetDlgItem(dlg, IDC_TS_DELETE), FALSE);
    EnableWindow(GetDlgItem(dlg, IDC_TS_INTERNAL), show_internal());
    // A style passed by the caller joins the working copy as an extra entry with an automatic
    // name, and New is hidden.
    if (dp->hsty) {
        int32_t copy = 0;
        if ((r = dsm_ocopy(dp->hsty, &copy, nullptr, CPT_ALL)) < 0)
            return r;
        if ((r = dsm_link(copy, pb.hstylst)) < 0) {
            dsm_odelete(copy);
            return r;
        }
        // Called after linking, so name_style finds the style's own index in the list and leaves
        // it out when making the name unique.
        if ((r = txt_sname(copy, pb.hstylst, nullptr)) < 0)
            return r;
        ShowWindow(GetDlgItem(dlg, IDC_TS_NEW), SW_HIDE);
    } else {
        ShowWindow(GetDlgItem(dlg, IDC_TS_NEW), SW_SHOW);
    }
    // The initial size is a placeholder, as mods_sitt resizes the block to the number of listed
    // styles.
    if ((r = emm_alloc(4, 0, &pb.hsitt, nullptr)) < 0 || (r = mods_sitt(pb.hstylst, pb.hsitt)) < 0)
        return r;
    const int32_t n = list_count(pb.hstylst);
    if (n <= 0)
        return n < 0 ? n : MRG_EMPTY;
    // An index beyond the end means the last style: 9 in a list of four gives 3.
    pb.style = std::min<uint32_t>(dp->index, static_cast<uint32_t>(n - 1));
    int32_t first;
    STY s;
    if ((r = entry(pb.hstylst, pb.style, &first)) < 0 || (r = read_sty(first, &s)) < 0)
        return r;
    for (size_t k = 0; k < 4; ++k) {
        // The caller's colour goes before the style's own. One that is not a free colour is
        // replaced by an empty one, because the first box entry stands for free colours only.
        RDEF c = dp->fcolor && dp->fcolor[k] ? *dp->fcolor[k] : colour_of(s.sd, k);
        if (c.spec != 0)
            c = RDEF{};
        ex.free_col[k] = c;
    }
    if ((r = set_form_par(dlg, pb.style)) < 0 || (r = conf_combo(dlg)) < 0)
        return r;
    // The tables are built from the list in use, not from the copy, and before any edit can mark a
    // change.
    return mrg_otrans(13, ex.hlist, ex.users, MRG_TBUILD, &pb.hul, &pb.httab, 0, 0);
}

INT_PTR CALLBACK giant_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        ex.owner.take(dlg);
        const int32_t r = setup(dlg, reinterpret_cast<const DPAR*>(lp));
        // finish also cleans up after a partial setup, so setup itself can simply return its
        // error.
        if (r < 0) {
            fom_stat(r);
            finish(dlg, kCancel);
        }
        return TRUE;
    }
    case WM_COMMAND:
        command(dlg, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_CLOSE:
        finish(dlg, kCancel);
        return TRUE;
    default: return FALSE;
    }
}

// Treats both signs alike: 2.5 gives 3 and -2.5 gives -3, so opposite skews stay exact opposites.
int32_t round_half_away(double v) { return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

int16_t xmd_giant(int32_t hsty, uint32_t index, RDEF** fcolor)
{
    // Living on the stack is enough, because the call returns only when the dialog has ended.
    DPAR dp{hsty, index, fcolor};
    const INT_PTR r = DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_TEXTSTYLE), usi_gthwnd(),
                                      giant_proc, reinterpret_cast<LPARAM>(&dp));
    return r == -1 ? int16_t{-1} : static_cast<int16_t>(r);
}

// ---- style list operations ----

int32_t mods_asi(int32_t hsitt, uint32_t idx, uint32_t* pidx)
{
    // idx is a position in the style box: entry 3 is the four bytes at offset 12.
    return emm_get(hsitt, 4 * idx, 4, pidx);
}

int32_t mods_sitt(int32_t hstylst, int32_t hsitt)
{
    const int32_t n = list_count(hstylst);
    if (n < 0)
        return n;
    const bool all = show_internal();
    // The table is collected in full before the block is touched, so a read error leaves the old
    // contents.
    std::vector<uint32_t> t;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
        int32_t h;
        STY s;
        int32_t r = entry(hstylst, i, &h);
        if (r < 0 || (r = read_sty(h, &s)) < 0)
            return r;
        if (all || s.hd.stype != kInternal)
            t.push_back(i);
    }
    int32_t r = emm_resz(hsitt, static_cast<uint32_t>(4 * t.size()), nullptr);
    // An empty table has no data to write; resizing to 0 is then the whole update.
    if (r >= 0 && !t.empty())
        r = emm_put(hsitt, 0, static_cast<uint32_t>(4 * t.size()), t.data());
    return r < 0 ? r : 0;
}

int32_t font_height(int32_t hsty, uint32_t* pheight)
{
    return emm_get(hsty, offsetof(STY, sd) + offsetof(STYD, fheight), 4, pheight);
}

int32_t set_fontheight(int32_t hsty, uint32_t height)
{
    return emm_put(hsty, offsetof(STY, sd) + offsetof(STYD, fheight), 4, &height);
}

int32_t mods_rsize(int32_t hsty, int32_t asize, int32_t* prsize)
{
    // Turns a measure into a share of the font height, where 100000 is the full height: 1000 at a
    // height of 5000 gives 20000. A height of 0 gives 0 rather than a division by zero.
    uint32_t fh = 0;
    int32_t r = font_height(hsty, &fh);
    if (r < 0)
        return r;
    *prsize = fh ? mca_qmul(asize, 100000, static_cast<int32_t>(fh)) : 0;
    return 0;
}

int32_t mods_asize(int32_t hsty, int32_t rsize, int32_t* pasize)
{
    // The reverse of mods_rsize: 20000 at a height of 5000 gives 1000.
    uint32_t fh = 0;
    int32_t r = font_height(hsty, &fh);
    if (r < 0)
        return r;
    *pasize = mca_qmul(rsize, static_cast<int32_t>(fh), 100000);
    return 0;
}

int32_t mods_selobj(int32_t hlst, uint32_t idx, int16_t flag)
{
    int32_t h;
    GSH g;
    int32_t r = entry(hlst, idx, &h);
    if (r < 0 || (r = emm_get(h, 0, sizeof g, &g)) < 0)
        return r;
    // Only the selection bit changes; the rest of the header is written back as read.
    g.gstat = flag ? g.gstat | kSelected : g.gstat & ~kSelected;
    return emm_put(h, 0, sizeof g, &g);
}

int32_t mods_desobj(int32_t hlst)
{
    const int32_t n = list_count(hlst);
    for (int32_t i = 0; i < n; ++i)
        if (int32_t r = mods_selobj(hlst, static_cast<uint32_t>(i), 0); r < 0)
            return r;
    // A negative count skips the loop and is returned here as the error.
    return n < 0 ? n : 0;
}

int32_t mods_otoa(int32_t off)
{
    // The offset is a slant per 100000 of height: 100000 gives an arc tangent of 45 degrees,
    // returned as 4500.
    return round_half_away(std::atan(off / 100000.0) * 18000.0 / M_PI);
}

int32_t mods_atoo(int32_t angle)
{
    // An angle of 3000, 30 degrees, gives 57735. The tangent grows without bound towards 90
    // degrees, so sty_skew limits the angle first.
    return round_half_away(std::tan(angle * M_PI / 18000.0) * 100000.0);
}

// ---- the dialog's rules ----

uint32_t sty_effclick(uint32_t effects, uint32_t bit)
{
    // Bit 0 stands for the Normal box and clears the effects but no other flags.
    if (bit == 0)
        return effects & ~STY_EFFECTS;
    effects ^= bit;
    // Super and sub exclude each other only when one is switched on: with 0x8 set, a click on 0x10
    // leaves 0x10 alone.
    if (effects & bit) {
        if (bit == 0x8)
            effects &= ~0x10u;
        else if (bit == 0x10)
            effects &= ~0x8u;
    }
    return effects;
}

int32_t sty_shadoff(const STYD& sd, bool vertical)
{
    // shdir is a cell of a three by three grid, row for vertical and column for horizontal; 0 is
    // negative, 1 none and 2 positive. Direction 5 is row 1, column 2: no vertical offset and
    // +shadx across.
    const int dir = vertical ? sd.shdir / 3 : sd.shdir % 3;
    const int32_t mag = vertical ? sd.shady : sd.shadx;
    return dir == 0 ? -mag : dir == 2 ? mag : 0;
}

void sty_shadow(const STYD& old, STYD* psd, int32_t offx, int32_t offy)
{
    // Splits a signed offset into the magnitude, stored through pmag, and the direction 0, 1 or 2,
    // which is returned.
    auto axis = [&](int32_t off, int32_t oldmag, int olddir, uint32_t absbit, int32_t* pmag) {
        if (off < 0) {
            *pmag = -off;
            return 0;
        }
        if (off > 0) {
            *pmag = off;
            return 2;
        }
        // A magnitude kept with no direction is not lost by showing it as 0.
        const bool keep = oldmag != 0 && olddir == 1 && ((old.flags ^ psd->flags) & absbit) == 0;
        *pmag = keep ? oldmag : 0;
        // Direction 1 means no shift on this axis, even when a magnitude is kept for later. It is
        // kept only if the unit has not changed.
        return 1;
    };
    const int h = axis(offx, old.shadx, old.shdir % 3, 0x400, &psd->shadx);
    const int v = axis(offy, old.shady, old.shdir / 3, 0x800, &psd->shady);
    // Offsets of -200 across and 300 down give h = 0 and v = 2, so direction 6 with magnitudes 200
    // and 300, which sty_shadoff turns back.
    psd->shdir = static_cast<int16_t>(3 * v + h);
}

RDEF sty_colsel(int32_t sel, RDEF freecol)
{
    // Covers a missing selection (-1) as well as the first entry.
    if (sel <= 0)
        return freecol;
    RDEF r{};
    r.view = 0;
    if (sel == 1) {
        r.spec = 2;
        return r;
    }
    r.spec = 1;
    // The first two entries are not in the colour list, so entry 5 is list index 3.
    ras_idxset(&r, static_cast<uint32_t>(sel - 2));
    return r;
}

// An angle of 6000 is cut to 4500 and stored as 100000.
int32_t sty_skew(int32_t angle) { return mods_atoo(std::clamp(angle, -kMaxSkew, kMaxSkew)); }

void sty_valtext(int32_t value, bool absolute, char* out)
{
    vxk_form::WorkField f(3, false);
    mca_mtoa(value, MEA_BASE, absolute ? MEA_FONT : MEA_BASE, &f.ted);
    char shown[vxk_form::WorkField::kTemplate + 2] = "";
    mca_ttos(&f.ted, shown, ' ');
    const char* p = shown;
    // The text is padded with blanks on the left, which the caller does not get.
    while (*p == ' ')
        ++p;
    // out must have room for 40 bytes.
    std::snprintf(out, 40, "%s", p);
}

int32_t sty_newname(int32_t hstylst, uint32_t idx, char* pname)
{
    // pname is both input and result and must hold kName bytes, since a name made unique or put
    // back may be longer than the one passed in.
    char own[kName] = "";
    int32_t r = dom_styname(hstylst, idx, own);
    if (r < 0 || std::strcmp(own, pname) == 0)
        return r < 0 ? r : 0;
    const int32_t n = list_count(hstylst);
    if (n < 0)
        return n;
    bool taken = false;
    for (int32_t i = 0; i < n && !taken; ++i) {
        char other[kName] = "";
        // The style's own entry cannot clash with itself.
        if (static_cast<uint32_t>(i) == idx)
            continue;
        if ((r = dom_styname(hstylst, static_cast<uint32_t>(i), other)) < 0)
            return r;
        taken = std::strcmp(other, pname) == 0;
    }
    if (!taken)
        return 0;
    // Answer 1 keeps the typed name but makes it unique, leaving out the style's own entry. Any
    // other answer restores the old name.
    if (fom_alert(200) == 1)
        return mrg_uniq(hstylst, static_cast<uint32_t>(n), static_cast<int32_t>(idx), dom_styname, pname);
    std::snprintf(pname, kName, "%s", own);
    return 0;
}
