// The frame module's entry: its place in the module bar and its "Frames" box, the events that
// reach it, the mirroring of the box's states to and from the program parameters, the frame name
// dialog and master-elements mode.

#include <algorithm>
#include <cstring>

#include "frames.h"
#include "framesres.h"
#include "vxk/clipboard.h"
#include "vxk/docman.h"
#include "vxk/elements.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/ted.h"
#include "vxk/measure.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"

namespace {

// ---- the box definition ----

constexpr int kTools = 18, kMisc = 10, kGuides = 15, kDisplay = 18, kText = 20, kRaster = 10, kVector = 1, kTile = 4;

// Packing matters because the offsets made by next() assume no padding. After the 15 Guidelines
// items (210 bytes), a compiler aligning the next _SMDEF to four bytes would insert two more, and
// that offset would miss it.
VX_MBOX_PACKED_BEGIN
struct FMENU {
    _MBOX box;
    // The headers come first, followed by one _SMDEF per header in the same order, each directly
    // before its items. A new submenu needs a header, a definition and an item array, plus its
    // share in the size check below.
    _SMHD head[9];
    _SMDEF d0;
    _MITEM tools[kTools];
    // This definition has no item array: its header declares 0 items, and ev_subchg puts one of
    // the four frame-kind boxes in its place.
    _SMDEF d2;
    _SMDEF d4;
    _MITEM misc[kMisc];
    _SMDEF d6;
    _MITEM guides[kGuides];
    _SMDEF d7;
    _MITEM display[kDisplay];
    _SMDEF d8;
    _MITEM text[kText];
    _SMDEF d9;
    _MITEM raster[kRaster];
    _SMDEF d10;
    _MITEM vector[kVector];
    _SMDEF d13;
    _MITEM tile[kTile];
};
VX_MBOX_PACKED_END
static_assert(sizeof(FMENU) == 14 + 9 * 22 + 9 * 4 + 14 * (kTools + kMisc + kGuides + kDisplay + kText + kRaster + kVector + kTile));

// Distance from one submenu definition to the next: 4 bytes for the definition itself and 14 for
// each item. next(18) gives 256, and next(0) gives 4, which lands directly behind an empty
// submenu.
constexpr _SMDEF next(int n) { return _SMDEF{uint32_t(4 + 14 * n)}; }
constexpr _MITEM icon(int16_t item, int16_t x, int16_t y, int16_t size, int16_t help)
{
    return _MITEM{MIT_ICON, item, x, y, size, size, help};
}
// The big buttons of the lower rows every box shares: items 12..20 at three rows of three.
constexpr _MITEM low(int16_t item, int16_t help)
{
    // Item 16 is fourth after 12, so column 1 and row 1: x 37, y 208. Item 20 ends at 74 + 36 =
    // 110 and 245 + 36 = 281, exactly the width and height of the box, so there is no room for a
    // further row.
    return icon(item, int16_t((item - 12) % 3 * 37), int16_t(171 + (item - 12) / 3 * 37), 36, help);
}
// The small buttons of the upper rows of the Tools and Display boxes: three to a row.
constexpr _MITEM high(int16_t item, int16_t help)
{
    const int16_t pos = item == 9 ? 9 : item;
    // Item 4 lands in column 1, row 1 at x 39, y 62. Item 9 starts the fourth row at x 2, y 136.
    return icon(item, int16_t(2 + pos % 3 * 37), int16_t(25 + pos / 3 * 37), 32, help);
}

// The four bases below are counted up item by item in MODUL1DS, so the help ids must stay
// consecutive and in item order. Skipped item numbers use no id: in Tools, item 7 has H + 7 and
// item 9 has H + 8.
constexpr int16_t H = IDS_TOOLSHELP;
constexpr int16_t D = IDS_DISPHELP;
constexpr int16_t T = IDS_TEXTHELP;
constexpr int16_t R = IDS_RASTERHELP;

// The item counts are given twice, in the header and through next(), and both come from the same
// constant. The last four headers have no position or size because their boxes are reached through
// the special tab, according to the frame kind.
const FMENU MODUL1DS = {
    {MBOX_VERSION, 9, IDS_BOX, 110, 281, IDS_BOXHELP},
    {{SM_TOOLS, kTools, 2, 2, 25, 21, IDB_TOOLS, IDB_TOOLSSEL, IDS_TABHELP},
     {SM_SPECIAL, 0, 29, 2, 25, 21, 0, 0, IDS_TABHELP + 1},
     {SM_MISC, kMisc, 56, 2, 25, 21, IDB_MISC, IDB_MISCSEL, IDS_TABHELP + 2},
     {SM_GUIDES, kGuides, 83, 2, 12, 21, IDB_GUIDES, IDB_GUIDESSEL, IDS_TABHELP + 3},
     {SM_DISPLAY, kDisplay, 96, 2, 12, 21, IDB_DISPLAY, IDB_DISPLAYSEL, IDS_TABHELP + 4},
     {SM_TEXT, kText, 0, 0, 0, 0, IDB_TEXT, IDB_TEXTSEL, 0},
     {SM_RASTER, kRaster, 0, 0, 0, 0, IDB_RASTER, IDB_RASTERSEL, 0},
     {SM_VECTOR, kVector, 0, 0, 0, 0, IDB_VECTOR, IDB_VECTORSEL, 0},
     {SM_TILE, kTile, 0, 0, 0, 0, IDB_TILE, IDB_TILESEL, 0}},
    next(kTools),
    {high(0, H), high(1, H + 1), high(2, H + 2), high(3, H + 3), high(4, H + 4), high(5, H + 5), high(6, H + 6),
     high(7, H + 7), high(9, H + 8), low(12, H + 9), low(13, H + 10), low(14, H + 11), low(15, H + 12),
     low(16, H + 13), low(17, H + 14), low(18, H + 15), low(19, H + 16), low(20, H + 17)},
    next(0),
    next(kMisc),
    {icon(0, 2, 25, 32, IDS_MISCHELP), icon(1, 39, 25, 32, IDS_MISCHELP + 1), icon(2, 76, 25, 32, IDS_MISCHELP + 2),
     low(15, IDS_MISCHELP + 3), low(16, IDS_MISCHELP + 4), low(18, IDS_MISCHELP + 5), low(19, IDS_MISCHELP + 6),
     low(20, IDS_MISCHELP + 7), _MITEM{MIT_BMPNAME, 0, 2, 134, 106, 24, IDS_MISCHELP + 8},
     _MITEM{MIT_TEDIT, 0, 37, 177, 72, 24, IDS_MISCHELP + 9}},
    next(kGuides),
    {icon(0, 2, 25, 32, IDS_GUIDEHELP), icon(1, 39, 25, 32, IDS_GUIDEHELP + 1), icon(2, 76, 25, 32, IDS_GUIDEHELP + 2),
     icon(3, 2, 62, 32, IDS_GUIDEMOVEHELP), icon(4, 39, 62, 32, IDS_GUIDEMOVEHELP + 1),
     icon(6, 2, 99, 32, IDS_GUIDEHELP + 3), low(12, IDS_GUIDEHELP + 4), low(13, IDS_GUIDEHELP + 5),
     low(14, IDS_GUIDEHELP + 6), low(15, IDS_GUIDEHELP + 7), low(16, IDS_GUIDEHELP + 8), low(17, IDS_GUIDEHELP + 9),
     low(18, IDS_GUIDEHELP + 10), low(19, IDS_GUIDEHELP + 11), low(20, IDS_GUIDEHELP + 12)},
    next(kDisplay),
    {high(0, D), high(1, D + 1), high(2, D + 2), high(3, D + 3), high(4, D + 4), high(5, D + 5), high(6, D + 6),
     high(7, D + 7), high(9, D + 8), low(12, D + 9), low(13, D + 10), low(14, D + 11), low(15, D + 12),
     low(16, D + 13), low(17, D + 14), low(18, D + 15), low(19, D + 16), low(20, D + 17)},
    next(kText),
    {icon(0, 2, 25, 32, T), icon(1, 39, 25, 32, T + 1), icon(2, 76, 25, 32, T + 2), icon(3, 0, 60, 36, T + 3),
     icon(4, 37, 60, 36, T + 4), icon(5, 74, 60, 36, IDS_SCALEHELP), icon(6, 0, 97, 36, T + 5), icon(7, 37, 97, 36, T + 6), icon(9, 0, 134, 36, T + 7),
     icon(10, 37, 134, 36, T + 8), icon(11, 74, 134, 36, T + 9), icon(12, 2, 171, 36, T + 10),
     icon(13, 39, 171, 36, T + 11), icon(14, 74, 171, 36, T + 12), low(15, T + 13), low(16, T + 14),
     low(17, T + 15), low(18, T + 16), low(19, T + 17), low(20, T + 18)},
    next(kRaster),
    {icon(0, 0, 25, 36, R), icon(1, 37, 25, 36, R + 1), icon(2, 74, 25, 36, R + 2), low(12, R + 3), low(15, R + 4),
     low(16, R + 5), low(17, R + 6), low(18, R + 7), low(19, R + 8), low(20, R + 9)},
    next(kVector),
    {low(18, IDS_VECTORHELP)},
    next(kTile),
    {icon(0, 2, 25, 36, IDS_TILEHELP), icon(1, 39, 25, 36, IDS_TILEHELP + 1), icon(2, 76, 25, 36, IDS_TILEHELP + 2),
     low(18, IDS_TILEHELP + 3)},
};

// ---- tables ----

constexpr int16_t wr_modes[3] = {7, 3, 6};
// The boxes mbox_upall refreshes, ended by -1. SM_SPECIAL must stay out: it has no data block, so
// mbox_update would return -20 and the refresh would stop there.
constexpr int16_t snum[] = {SM_TOOLS, SM_MISC, SM_GUIDES, SM_DISPLAY, SM_TEXT, SM_RASTER, SM_VECTOR, SM_TILE, -1};

constexpr uint32_t bit(int n) { return 1u << n; }
constexpr uint32_t kKinds = 0xFF;                      // Tools items 0..7
constexpr uint32_t kModes = bit(15) | bit(16);         // create, modify
constexpr uint32_t kWrModes = 0x7;                     // Miscellaneous items 0..2
constexpr uint32_t kGuideModes = 0x1F | bit(6);        // Guidelines items 0..4 and 6
constexpr uint32_t kSubtypes = 0x7;                    // special items 0..2
// The last kind button and its frame type differ: item 7 stands for ftype 8. par_update and
// mbox_update convert in opposite directions and must change together.
constexpr int16_t kRirorozoItem = 7;
constexpr int16_t kRirorozo = 8;

// Guidelines items and their mouse modes (MMPB.hemode).
constexpr struct {
    // No row has mode 0, which stands for no Guidelines mode selected. The items do not follow the
    // order of the modes, so both directions of the mirroring search this table.
    int16_t item, mode;
} guide_modes[] = {{0, 1}, {1, 2}, {2, 3}, {6, 4}, {3, 5}, {4, 6}};

// Guidelines switches 12..17 and their snap bits.
constexpr uint32_t guide_snaps[6] = {MMPB_SNAP_HELPY, MMPB_SNAP_GRIDY, MMPB_SNAP_FRAMEY,
                                     MMPB_SNAP_HELPX, MMPB_SNAP_GRIDX, MMPB_SNAP_FRAMEX};

constexpr uint32_t kPiping = 0x40;            // MMPB.flags: a piping mode is active
constexpr uint32_t kScaledClicked = 0x20;     // MMPB.xflags: the text frame clicked last is scaled
constexpr uint32_t kOptFactor = 0x20;         // MMPB.flags of the raster specials
constexpr uint32_t kShowChain = 0x10000000;   // MMPB.visible: the piping chain shown

// ---- the text fields ----

char fname_text[33] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
char fname_tmplt[33] = "________________________________";
char angle_text[6] = "  000";
char angle_tmplt[7] = "___.__";
char am_text[2] = "\xB0";
char valid_text[2] = "x";
char valid_number[2] = "9";

TED ted_am{am_text, am_text, valid_text, 0, 0, 0, 0, 0, 0, 1, 1, 0};
ETD etd_fname{&ted_fname, 0};
ETD etd_angle{&ted_angle, 0};
// The editable fields of the Miscellaneous box, ended by nullptr; mod_init hangs the list into
// mod_mbh.pmbed.
ETD* rotate_fields[] = {&etd_fname, &etd_angle, nullptr};

// A box's data block by box number.
MB_HD* box_of(int16_t nsub) { return nsub >= 0 && nsub < MB_NBOX ? mod_mbh.pmbox[nsub] : nullptr; }

bool on(const MB_HD& box, int item) { return (box.icmask & bit(item)) != 0; }

// The selected item of a radio group, or -1.
int16_t selected(const MB_HD& box, uint32_t mask)
{
    // Covers items 0 to 20, the range the handlers use. If several bits of the group were set, the
    // lowest item would win.
    for (int16_t i = 0; i < 21; ++i)
        if ((mask & bit(i)) && on(box, i))
            return i;
    // par_update takes -1 as "nothing chosen" and leaves the parameter as it was.
    return -1;
}

void set_item(MB_HD& box, int item, bool state)
{
    // Callers pass masked flag words as the state; the conversion to bool makes any non-zero bit
    // count as on, whatever its position.
    box.icmask = state ? box.icmask | bit(item) : box.icmask & ~bit(item);
}

// The angle field shows MMPB.angle.
void show_angle(uint16_t angle)
{
    // Both forms have to be set: mca_mtoa formats the text for display, while par_update reads the
    // number back from n. The unit is a hundredth of a degree, so 9000 is a right angle.
    ted_angle.n = angle;
    mca_mtoa(angle, MEA_BASE, MEA_BASE, &ted_angle);
}

// ---- the frame name dialog ----

INT_PTR CALLBACK dlg_fname(HWND hdlg, UINT msg, WPARAM wp, LPARAM)
{
    // Static because each message is a separate call: the value stored at WM_INITDIALOG is needed
    // again when the dialog closes.
    static HWND previous = nullptr;
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(hdlg, 1);
        previous = usi_sthwnd(hdlg);
        // 31 characters plus the terminator fill the 32-byte buffer that the OK branch reads into.
        SendDlgItemMessageA(hdlg, IDC_FNAME, EM_LIMITTEXT, 31, 0);
        SetDlgItemTextA(hdlg, IDC_FNAME, ted_fname.ptext);
        return TRUE;
    case WM_COMMAND:
        // Cancel closes the dialog without touching ted_fname. The caller tells the two apart by
        // the value given to EndDialog.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            if (LOWORD(wp) == IDOK) {
                // At most 31 characters, whatever was put into the control.
                char name[32] = "";
                // GetDlgItemTextA cuts the text to the buffer size and terminates it, so the 32
                // bytes copied next contain a terminator and fit the 33-byte field text.
                GetDlgItemTextA(hdlg, IDC_FNAME, name, sizeof name);
                std::memcpy(ted_fname.ptext, name, sizeof name);
            }
            usi_sthwnd(previous);
            EndDialog(hdlg, LOWORD(wp));
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

// ---- box handlers ----

void report(int32_t r)
{
    // Zero and positive results are successes and stay silent.
    if (r < 0)
        fom_stat(r);
}

// A one-shot command shown pressed while it runs.
template <class F>
void pressed(MB_HD* box, uint8_t item, F command)
{
    // The command runs synchronously between the two calls, so the button stays down for as long
    // as the command takes, including any dialog it opens.
    pmo_sel(box, item, 1);
    command();
    pmo_desel(box, item, 1);
}

using TOOLFUNC = int32_t (*)();
// Indexed by Tools item, 0 to 20. An entry runs after par_update, in addition to whatever the
// handler did for the item itself: item 6 is selected as a kind and then also calls modf_group.
constexpr TOOLFUNC tool_funcs[21] = {nullptr, nullptr, nullptr, nullptr,     nullptr,   nullptr,
                                     modf_group, nullptr, nullptr, nullptr,     nullptr,   nullptr,
                                     modf_ungroup, modf_ffix, modf_prop, nullptr, nullptr, modf_fcopy,
                                     nullptr, nullptr, nullptr};

int32_t ev_mbox_tools(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (item > 20)
        return 0;
    MB_HD* box = &mbox_tools;
    // Picking a frame kind also switches from modify back to create mode, by selecting item 15 of
    // the mode group.
    if (item <= 7) {
        pmo_rbut(box, item, kKinds, 0);
        pmo_rbut(box, 15, kModes, 1);
    } else if (item == 9) {
        // The button's own state is left to set_master, which may refuse the change and put the
        // button back.
        set_master(master_flag ? 0 : 1);
    } else if (item == 13 || item == 14) {
        pmo_toggle(box, item, 1);
    } else if (item == 15 || item == 16) {
        pmo_rbut(box, item, kModes, 1);
    } else if (item == 18 || item == 19) {
        // Item 18 passes 0 and item 19 passes 1; master_flag tells the command whether master mode
        // is on.
        pressed(box, uint8_t(item), [&] { modf_fb(int16_t(item - 18), master_flag); });
    } else if (item == 20) {
        // Deleting can remove the selected master frames, so the mode is worked out afresh from
        // the page afterwards.
        pressed(box, 20, [] {
            modf_fdel(master_flag ? 0 : 1, master_flag);
            set_master(-1);
        });
    }
    // Must come before the table call: the function of item 13 or 14 then runs with the toggled
    // bit already in pmmpb->flags.
    report(par_update(SM_TOOLS));
    // The two one-shot commands of the table are shown pressed here; its other entries belong to
    // kind buttons or switches, which keep their state.
    if (item == 12 || item == 17)
        pmo_sel(box, uint8_t(item), 1);
    if (tool_funcs[item])
        report(tool_funcs[item]());
    if (item == 12 || item == 17)
        pmo_desel(box, uint8_t(item), 1);
    return 0;
}

int32_t ev_mbox_rotate(EVD* evd)
{
    MB_HD* box = &mbox_rotate.hd;
    const int16_t item = int16_t(evd->t.spec2);
    // Collects the result of the command so that it is reported once, after the switch.
    int32_t r = 0;
    switch (evd->t.spec1) {
    case MIT_ICON:
        if (item > 20)
            break;
        if (item <= 2) {
            // The order matters: par_update translates the item into the mode, which is then read
            // from pmmpb. Item 1 becomes wr_modes[1], so modf_wrmode gets 3.
            pmo_rbut(box, item, kWrModes, 1);
            par_update(SM_MISC);
            r = modf_wrmode(pmmpb->wrmode);
        } else if (item == 15 || item == 16) {
            // Item 15 mirrors with 2, item 16 with 4. The box is reloaded afterwards, as the
            // closing par_update would otherwise write its old values over anything the command
            // changed in the parameters.
            pressed(box, uint8_t(item), [&] { r = modf_mir(item == 15 ? 2 : 4); });
            mbox_update(SM_MISC, 1);
        } else if (item == 18 || item == 19) {
            // Brings the angle in the field into pmmpb before the rotation starts. Items 18 and 19
            // pass 0 and 1.
            par_update(SM_MISC);
            pressed(box, uint8_t(item), [&] { r = modf_rot(int16_t(item - 18)); });
        } else if (item == 20) {
            pressed(box, 20, [&] { r = modf_modinf(); });
        }
        break;
    case MIT_BMPNAME:
        // Anything but OK, including a dialog that could not be created, leaves the name and the
        // parameters alone.
        if (DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_FNAME), usi_gthwnd(), dlg_fname, 0) == IDOK) {
            r = modf_fname(ted_fname.ptext);
            par_update(SM_MISC);
            mbox_update(SM_MISC, 1);
        }
        break;
    case MIT_TEDIT:
        // The angle, in hundredths of a degree: a turn either way.
        if (pmo_editr(&mod_mbh, 1, -36000, 36000)) {
            // par_update folds the entry into one full turn and mbox_update shows the result: an
            // input of -9000 comes back as 27000.
            par_update(SM_MISC);
            mbox_update(SM_MISC, 1);
        }
        break;
    default: break;
    }
    report(r);
    report(par_update(SM_MISC));
    return 0;
}

using DIALOGFUNC = int32_t (*)();
// Belongs to Guidelines items 18, 19 and 20, in this order.
constexpr DIALOGFUNC guide_dialogs[3] = {modf_mch, modf_help, modf_delhlp};

int32_t ev_mbox_hlpln(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    MB_HD* box = &mbox_hlpln;
    if (item > 20)
        return 0;
    // The range check above has to come first, since bit() cannot shift by 32 or more. Items in
    // none of the three groups, such as 5 or 7, change nothing in the box.
    if (kGuideModes & bit(item)) {
        pmo_xrbut(box, item, kGuideModes, 1);
    } else if (item >= 18) {
        pressed(box, uint8_t(item), [&] { report(guide_dialogs[item - 18]()); });
    } else if (item >= 12) {
        pmo_toggle(box, item, 1);
    }
    report(par_update(SM_GUIDES));
    return 0;
}

using TEXTCMD = void (*)();
// Submenu 8's one-shot commands, shown pressed while they run.
constexpr TEXTCMD text_cmds[21] = {nullptr,      nullptr,      nullptr,    modf_chnum, modf_fnnum, nullptr,   modf_showpol,
                                   modf_foff,    nullptr,      nullptr,    nullptr,    nullptr,    nullptr,   nullptr,
                                   nullptr,      [] { modf_dpipe(0); }, [] { modf_dpipe(1); }, nullptr, nullptr,
                                   modf_pdel,    modf_pcut};

int32_t ev_mbox_s_vtx(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    MB_HD* box = &mbox_s_vtx;
    // The item is used both as a shift count and as an index into the 21 entries of text_cmds, so
    // both ends are checked.
    if (item < 0 || item > 20)
        return 0;
    // The subtype is stored first, so modf_tstype starts with the new tstype in the parameters.
    if (item <= 2) {
        pmo_rbut(box, item, kSubtypes, 1);
        report(par_update(SM_TEXT));
        modf_tstype();
        return 0;
    }
    if (item == 5) {
        // pmo_toggle returns the state after the click, and modf_txtscale is given that same
        // state.
        const int16_t state = pmo_toggle(box, item, 1);
        report(par_update(SM_TEXT));
        modf_txtscale(state);
        return 0;
    }
    // This switch changes what is displayed (kShowChain in MMPB.visible), so the page is redrawn
    // once the bit is stored.
    if (item == 17) {
        pmo_toggle(box, item, 1);
        report(par_update(SM_TEXT));
        report(pgo_redraw(nullptr));
        return 0;
    }
    // Piping items are modes, not one-shot commands, and go to pipe_item; the test stands before
    // the text_cmds lookup.
    if (kPipeItems & bit(item)) {
        pipe_item(item);
    } else if (item == 9) {
        // Removing the flow also ends any piping mode still active.
        pressed(box, 9, [] { modf_rmflow(); });
        end_pipe();
    } else if (text_cmds[item]) {
        pressed(box, uint8_t(item), text_cmds[item]);
    }
    report(par_update(SM_TEXT));
    return 0;
}

int32_t ev_mbox_s_vrg(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    MB_HD* box = &mbox_s_vrg;
    if (item <= 2) {
        // par_update stores nothing for items 0 to 2 of this box, so the choice is handed to
        // modf_depth directly. mbox_update later derives the button from pitype.
        pmo_rbut(box, item, kSubtypes, 1);
        report(par_update(SM_RASTER));
        report(modf_depth(item));
        return 0;
    }
    if (item == 12) {
        pressed(box, 12, [] { modf_ttabWin(); });
    } else if (item == 15 || item == 16) {
        pressed(box, uint8_t(item), [&] { report(modf_posize(int16_t(item - 15))); });
    } else if (item == 17) {
        pmo_toggle(box, item, 1);
    } else if (item == 20) {
        report(modf_cutitem());
        return 0;
    } else if (item == 18 || item == 19) {
        // Both switches are set without drawing so that the pair appears in one go. Switching 18
        // on while 19 is off turns 19 on too; switching 19 off while 18 is on turns 18 off.
        pmo_toggle(box, item, 0);
        // A centred image is always independent; a dependent one cannot stay centred.
        if (on(*box, 18) && !on(*box, 19))
            pmo_toggle(box, item == 18 ? 19 : 18, 0);
        DRAW_SM(box);
        report(par_update(SM_RASTER));
        // After the coupling above, the flags can be 0, 0x80 (independent) or 0xC0 (independent
        // and centred), but not 0x40 alone.
        report(modf_pmag(uint8_t((on(*box, 18) ? 0x40 : 0) | (on(*box, 19) ? 0x80 : 0))));
        return 0;
    }
    report(par_update(SM_RASTER));
    return 0;
}

int32_t ev_mbox_s_vvg(EVD* evd)
{
    // The vector box has a single command and no switches, so there is nothing to carry over to
    // the parameters.
    if (evd->t.spec2 == 18)
        pressed(&mbox_s_vvg, 18, [] { report(modf_vosize()); });
    return 0;
}

int32_t ev_mbox_s_ppa(EVD* evd)
{
    const int16_t item = int16_t(evd->t.spec2);
    if (item <= 2) {
        // As in the text box, the subtype is stored before the function that applies it is called.
        pmo_rbut(&mbox_s_ppa, item, kSubtypes, 1);
        report(par_update(SM_TILE));
        report(modf_pstype());
        return 0;
    }
    if (item == 18)
        pressed(&mbox_s_ppa, 18, [] { modf_genpp(); });
    report(par_update(SM_TILE));
    return 0;
}

using EVHANDLER = int32_t (*)(EVD*);
// The position in the table is the box number from the event. nullptr marks numbers without a
// handler, and ev_mbox ignores them.
constexpr EVHANDLER mbox_funcs[14] = {ev_mbox_tools, nullptr, nullptr, nullptr, ev_mbox_rotate,
                                      nullptr,       ev_mbox_hlpln, ev_mbox_vis, ev_mbox_s_vtx, ev_mbox_s_vrg,
                                      ev_mbox_s_vvg, nullptr, nullptr, ev_mbox_s_ppa};

int32_t ev_mbox(EVD* evd)
{
    const int n = evd->t.spec0;
    // The handlers report their own errors, so their result is dropped and the event counts as
    // handled.
    if (n < 14 && mbox_funcs[n])
        mbox_funcs[n](evd);
    return 0;
}

// ---- events ----

int32_t ev_clip(EVD* evd) { return clp_event(evd, &ftab, 0); }

int32_t ev_key(EVD* evd)
{
    // pmo_key gets a pointer to this local copy, so a change it makes to the code does not reach
    // the event.
    uint16_t kcode = uint16_t(evd->kcode);
    pmo_key(0, &kcode, nullptr);
    return 0;
}

// The ruler origin of the current page's layout.
void read_rulers()
{
    int32_t hlplo = 0;
    PLO lo{};
    // Each step needs the one before: a document, then the layout handle, then its contents. If
    // one fails, the rulers keep their previous origin.
    if (pgm_gchdoc() && pgm_hplo(0, nullptr, &hlplo) >= 0 && hlplo && emm_get(hlplo, 0, sizeof lo, &lo) >= 0) {
        rul_xoff = lo.rulxoff;
        rul_yoff = lo.rulyoff;
    }
}

// A piping mode ends when something else cleared its mark in MMPB.
void check_piping()
{
    // All three must hold: a mode is recorded here, f_pipe() denies it, and the kPiping mark is
    // gone.
    if (pipe_mode && !f_pipe() && !(pmmpb->flags & kPiping))
        end_pipe();
}

int32_t ev_intern(EVD* evd)
{
    // The ruler origin is refreshed for every internal event, even those passed on as not
    // consumed.
    read_rulers();
    const uint32_t spec = evd->t.spec1;
    // These three belong to cut and paste while cut_mode is on; otherwise they are left to others.
    // Of the rest, 9 reloads all boxes from the parameters.
    if (spec == 1 || spec == 2 || spec == 5)
        return cut_mode ? cut_and_paste(evd) : EV_NOTCONSUMED;
    if (spec != 9)
        return EV_NOTCONSUMED;
    report(mbox_upall(1));
    check_piping();
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    // If the event names this module, it hands back its last open box, reloads the boxes and works
    // out master mode from the page. For another module it ends the guideline and cut modes, which
    // must not outlive the change.
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        report(mbox_upall(1));
        check_piping();
        set_master(-1);
    } else {
        hlp_end();
        end_pcut();
    }
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    int16_t sub = int16_t(evd->t.spec2);
    // The special tab has no box of its own; the current frame type picks it. Type 5 opens the
    // tile box, while a type without a box, such as 3, gives an alert and leaves the open box in
    // place.
    if (sub == SM_SPECIAL) {
        switch (pmmpb->ftype) {
        case 0: sub = SM_TEXT; break;
        case 1: sub = SM_RASTER; break;
        case 2: sub = SM_VECTOR; break;
        case 5: sub = SM_TILE; break;
        default:
            modf_alert(6);
            return 0;
        }
    }
    if (sub < 0 || sub >= MB_NBOX || !mod_mbh.pmbox[sub])
        return 0;
    // Must run before actsub is overwritten, because the old value tells whether the Guidelines
    // box is being left.
    if (mod_mbh.actsub == SM_GUIDES && sub != SM_GUIDES)
        hlp_end();
    // The number of the open box is kept twice, in mod_mbh and in the event, and the two must
    // agree.
    mod_mbh.actsub = uint8_t(sub);
    evd->actsub = uint8_t(sub);
    DRAW_SM(mod_mbh.pmbox[sub]);
    end_pcut();
    return 0;
}

// Handlers are found by position, with nullptr where the module has none, so entries must not be
// moved. The three mouse slots share ev_mouse.
const EVTAB events = {{ev_mouse, ev_mouse, ev_mouse, nullptr, nullptr, nullptr, nullptr, nullptr, ev_clip, ev_key,
                       ev_intern, nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
                      "FRAM  ",
                      5};

}  // namespace

MBHAND mod_mbh{};
MB_HD mbox_tools{}, mbox_hlpln{}, mbox_vis{}, mbox_s_vtx{}, mbox_s_vrg{}, mbox_s_vvg{}, mbox_s_ppa{};
ROTBOX mbox_rotate{};
TED ted_fname{fname_text, fname_tmplt, valid_text, 0, 0, 0, 0, 0, 0, 32, 32, 0};
TED ted_angle{angle_text, angle_tmplt, valid_number, 0, 0, 0, 0, int16_t(0x8000 | 3 << 8 | 2), 0, 5, 6, 0};
// 1 while master-elements mode is on. set_master is where it changes after start-up, together with
// button 9.
int16_t master_flag = 0;
int32_t rul_xoff = 0, rul_yoff = 0;

void trans_flg(uint32_t source, uint32_t smask, uint32_t* target, uint32_t tmask)
{
    *target = (source & smask) ? *target | tmask : *target & ~tmask;
}

uint16_t check_angle(int32_t a)
{
    // The remainder keeps the sign in C++, so negative angles need a full turn added: -9000
    // becomes 27000. 36000 becomes 0, and the result lies between 0 and 35999, which fits 16 bits.
    a %= 36000;
    return uint16_t(a < 0 ? a + 36000 : a);
}

// Carries one box's state into the parameters, the reverse of mbox_update. Call it after a control
// has changed and before code that reads pmmpb. Other boxes' states are left alone; an unknown
// number changes nothing but still ends in evn_update, whose result is returned.
int32_t par_update(int16_t nsub)
{
    MMPB* m = pmmpb;
    switch (nsub) {
    case SM_TOOLS: {
        const int16_t kind = selected(mbox_tools, kKinds);
        if (kind >= 0)
            m->ftype = kind == kRirorozoItem ? kRirorozo : kind;
        m->femode = on(mbox_tools, 16) ? 1 : 0;
        trans_flg(mbox_tools.icmask, bit(13), &m->flags, MMPB_FIXEDFRAME);
        trans_flg(mbox_tools.icmask, bit(14), &m->flags, MMPB_PROPORTIONAL);
        break;
    }
    case SM_MISC: {
        // The field may hold a negative or full turn, as the input range is -36000 to 36000; the
        // parameter is kept within one turn.
        m->angle = check_angle(ted_angle.n);
        const int16_t mode = selected(mbox_rotate.hd, kWrModes);
        if (mode >= 0)
            m->wrmode = wr_modes[mode];
        // Copied as a fixed block rather than as a string, so the last byte is set to zero
        // separately.
        std::memcpy(m->bmpname, ted_fname.ptext, sizeof m->bmpname - 1);
        m->bmpname[sizeof m->bmpname - 1] = '\0';
        break;
    }
    case SM_GUIDES: {
        // Cleared first, so that having no mode button selected comes out as mode 0.
        m->hemode = 0;
        for (const auto& g : guide_modes)
            if (on(mbox_hlpln, g.item))
                m->hemode = g.mode;
        // Switch and snap bit are paired by position: i = 3 is item 15, which sets
        // MMPB_SNAP_HELPX.
        for (int i = 0; i < 6; ++i)
            trans_flg(mbox_hlpln.icmask, bit(12 + i), &m->flags, guide_snaps[i]);
        break;
    }
    case SM_DISPLAY: vis_to_mmpb(); break;
    case SM_TEXT: {
        const int16_t t = selected(mbox_s_vtx, kSubtypes);
        if (t >= 0)
            m->tstype = t;
        trans_flg(mbox_s_vtx.icmask, bit(17), &m->visible, kShowChain);
        trans_flg(mbox_s_vtx.icmask, bit(5), &m->xflags, kScaledClicked);
        break;
    }
    case SM_RASTER:
        trans_flg(mbox_s_vrg.icmask, bit(17), &m->flags, kOptFactor);
        trans_flg(mbox_s_vrg.icmask, bit(18), &m->flags, MMPB_PICCENTERED);
        trans_flg(mbox_s_vrg.icmask, bit(19), &m->flags, MMPB_PICSIZEFIXED);
        break;
    case SM_TILE: {
        const int16_t t = selected(mbox_s_ppa, kSubtypes);
        if (t >= 0)
            m->pstype = t;
        break;
    }
    default: break;
    }
    return evn_update(0);
}

// Loads one box from the parameters, the reverse of par_update. It has to run after code changes
// pmmpb by itself, or the next par_update brings the old button states back. A number without a
// registered box gives -20.
int32_t mbox_update(int16_t nsub, int16_t redraw)
{
    MB_HD* box = box_of(nsub);
    if (!box)
        return -20;
    const MMPB* m = pmmpb;
    switch (nsub) {
    case SM_TOOLS:
        // Types from 8 up show as item 7 and negative ones as item 0, so one kind button is
        // selected in any case.
        pmo_rbut(box, m->ftype >= kRirorozo ? kRirorozoItem : std::max<int16_t>(m->ftype, 0), kKinds, 0);
        pmo_rbut(box, m->femode ? 16 : 15, kModes, 0);
        set_item(*box, 13, m->flags & MMPB_FIXEDFRAME);
        set_item(*box, 14, m->flags & MMPB_PROPORTIONAL);
        break;
    case SM_MISC:
        show_angle(m->angle);
        // The inverse of wr_modes: 7 is item 0, 3 is item 1, and 6 or any other value falls to
        // item 2.
        pmo_rbut(box, m->wrmode == 3 ? 1 : m->wrmode == 7 ? 0 : 2, kWrModes, 0);
        std::memcpy(ted_fname.ptext, m->bmpname, sizeof m->bmpname - 1);
        ted_fname.ptext[32] = '\0';
        break;
    case SM_GUIDES:
        // The group is emptied first because hemode 0 matches no row of guide_modes and must leave
        // all of its buttons up.
        box->icmask &= ~kGuideModes;
        for (const auto& g : guide_modes)
            if (m->hemode == g.mode)
                set_item(*box, g.item, true);
        for (int i = 0; i < 6; ++i)
            set_item(*box, 12 + i, m->flags & guide_snaps[i]);
        break;
    case SM_DISPLAY: vis_from_mmpb(); break;
    case SM_TEXT:
        // A value outside the three subtypes is drawn as the nearest one: 5 selects item 2. The
        // parameter itself is not corrected here.
        pmo_rbut(box, std::clamp<int16_t>(m->tstype, 0, 2), kSubtypes, 0);
        set_item(*box, 17, m->visible & kShowChain);
        set_item(*box, 5, m->xflags & kScaledClicked);
        break;
    case SM_RASTER:
        // The picture type is not a running number: 0 is item 0, 16 is item 1, and all others
        // share item 2.
        pmo_rbut(box, m->pitype == 0 ? 0 : m->pitype == 16 ? 1 : 2, kSubtypes, 0);
        set_item(*box, 17, m->flags & kOptFactor);
        set_item(*box, 18, m->flags & MMPB_PICCENTERED);
        set_item(*box, 19, m->flags & MMPB_PICSIZEFIXED);
        break;
    case SM_TILE: pmo_rbut(box, std::clamp<int16_t>(m->pstype, 0, 2), kSubtypes, 0); break;
    default: break;
    }
    pmo_efset(&mod_mbh, nsub, -1);
    // A box that is not open gets its new state without drawing; ev_subchg draws it when it is
    // opened.
    if (redraw && nsub == mod_mbh.actsub)
        DRAW_SM(box);
    return 0;
}

int32_t mbox_upall(int16_t redraw)
{
    // Stops at the first error, so the boxes later in snum then keep their old state.
    for (const int16_t* s = snum; *s >= 0; ++s) {
        const int32_t r = mbox_update(*s, redraw);
        if (r < 0)
            return r;
    }
    return 0;
}

// With a negative argument it works out the mode from the page and changes only the flag and the
// button. With 0 or 1 it switches the mode by changing the frame selection. It returns 0 or a
// negative error, having already shown any message itself.
int32_t set_master(int16_t on_flag)
{
    int32_t hmpgh = 0, hspgh = 0;
    // False when there is no document, and also when the handles of the current page cannot be
    // had.
    const bool doc = pgm_gchdoc() != 0 && pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, &hspgh) >= 0;
    // Whether the page holds a master frame at all.
    int32_t found = FRE_NOFRAME;
    if (doc) {
        int32_t idx = -1;
        FRD frd{};
        found = fre_next(hspgh, FRM_MASTER, FRS_ALL, &idx, &frd);
        // Having no master frame is an ordinary answer, not an error; it is dealt with further
        // down.
        if (found < 0 && found != FRE_NOFRAME)
            fom_stat(found);
    }
    GSH page{};
    // A header that cannot be read counts as empty, so its 0x40 flag reads as not set.
    if (doc && emm_get(hmpgh, 0, sizeof page, &page) < 0)
        page = GSH{};
    if (on_flag < 0) {
        // Every new layout page carries the flag, so only selected master frames mean the mode.
        int32_t idx = -1;
        FRD frd{};
        const bool chosen = found == 0 && fre_next(hspgh, FRM_MASTER, FRS_SELECTED, &idx, &frd) == 0;
        // Both are required: a selected master frame and the page's 0x40 flag.
        master_flag = chosen && (page.sstat & 0x40) ? 1 : 0;
        pmo_set(&mbox_tools, 9, master_flag, 1);
        return 0;
    }
    // Nothing to switch, so the call ends before any alert can appear. The exit path relies on
    // this when master mode is off.
    if (on_flag == master_flag)
        return 0;
    // The button is changed ahead of the work, so each failure below has to put it back.
    pmo_set(&mbox_tools, 9, on_flag, 1);
    if (!doc || found != 0) {
        if (!doc)
            fom_alert(43);
        else if (found == FRE_NOFRAME)
            modf_alert(22);
        pmo_set(&mbox_tools, 9, 0, 1);
        // A missing document is an error for the caller, a page without master frames is not; the
        // user has been told in either case.
        return doc ? 0 : -21;
    }
    // Entering the mode first drops the existing selection and then selects the master frames, so
    // that commands on selected frames meet just these. Leaving it merely deselects the master
    // frames.
    if (on_flag)
        fre_frsel(nullptr, hspgh, 0, 0x7FFF, 1, nullptr);
    const int32_t r = fre_frsel(nullptr, hspgh, 0, FRM_MASTER, int16_t(on_flag ? 0 : 1), nullptr);
    if (r < 0) {
        fom_stat(r);
        // master_flag has not been touched yet, so it still gives the state the button must return
        // to.
        pmo_set(&mbox_tools, 9, master_flag, 1);
        return r;
    }
    master_flag = on_flag;
    // The page flag is written just when it is missing, and leaving the mode does not clear it.
    // That is why the flag by itself does not prove the mode.
    if (on_flag && !(page.sstat & 0x40)) {
        page.sstat |= 0x40;
        emm_put(hmpgh, 0, sizeof page, &page);
        pgo_redraw(nullptr);
    }
    return 0;
}

// Returns nullptr if the dialog resource is not found. The memory belongs to the loaded module:
// callers must not free it or use it after the module is unloaded.
const void* modf_template(int id)
{
    HRSRC res = FindResourceA(_hModule, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL g = res ? LoadResource(_hModule, res) : nullptr;
    return g ? LockResource(g) : nullptr;
}

FHPB modf_form(int id, int16_t ok, int16_t cancel, int16_t edobj)
{
    FHPB pb{};
    pb.tridx = -1;
    // The cast merely suits the field's type; the template is resource data and must not be
    // written to. For an unknown id, tree is null.
    pb.tree = const_cast<void*>(modf_template(id));
    pb.defok = ok;
    pb.defcancel = cancel;
    pb.defedobj = edobj;
    return pb;
}

// Shows the alert itself, so a caller that gets 0 should simply stop without a second message.
int16_t modf_docchk()
{
    if (pgm_gchdoc())
        return 1;
    fom_alert(43);
    return 0;
}

void modf_report(int32_t r)
{
    // Unlike report(), this lets FRE_NOFRAME pass silently, for searches where finding no frame is
    // a normal outcome.
    if (r < 0 && r != FRE_NOFRAME)
        fom_stat(r);
}

int32_t modf_rddocs(DOFPB* p)
{
    dem_redraw(p->wh, nullptr);
    return 0;
}

int32_t mod_init(XM_EDIS* xm)
{
    // Checked before anything is set up, so a refused start leaves the module's state untouched.
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    master_flag = 0;
    pipe_mode = cut_mode = 0;
    rul_xoff = rul_yoff = 0;
    mst_mbhand(&mod_mbh, FRAMES_ID, 0, &MODUL1DS);
    // Starts with the first frame kind and create mode selected.
    mbox_tools = MB_HD{0, 0, bit(0) | bit(15)};
    mbox_rotate = ROTBOX{{}, {etd_fname}, {etd_angle, ETD{&ted_am, 0}}};
    mbox_hlpln = mbox_vis = mbox_s_vrg = mbox_s_vvg = MB_HD{};
    mbox_s_vtx = mbox_s_ppa = MB_HD{0, 0, bit(0)};
    // The blocks must be registered before mst_init receives mod_mbh. SM_SPECIAL gets none, as
    // ev_subchg replaces it before looking up a block.
    mod_mbh.pmbox[SM_TOOLS] = &mbox_tools;
    mod_mbh.pmbox[SM_MISC] = &mbox_rotate.hd;
    mod_mbh.pmbox[SM_GUIDES] = &mbox_hlpln;
    mod_mbh.pmbox[SM_DISPLAY] = &mbox_vis;
    mod_mbh.pmbox[SM_TEXT] = &mbox_s_vtx;
    mod_mbh.pmbox[SM_RASTER] = &mbox_s_vrg;
    mod_mbh.pmbox[SM_VECTOR] = &mbox_s_vvg;
    mod_mbh.pmbox[SM_TILE] = &mbox_s_ppa;
    mod_mbh.pmbed[SM_MISC] = rotate_fields;
    return mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL);
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    // Ends modes left over from an earlier use, so that activation begins without a guideline,
    // piping or cut mode.
    hlp_end();
    end_pipe();
    end_pcut();
    return mst_activate(&mod_mbh);
}

int32_t mod_exit(XM_EDIS*)
{
    hlp_end();
    end_pipe();
    end_pcut();
    // Leaves master mode, deselecting the master frames, while the module is still registered;
    // without an active mode this does nothing.
    set_master(0);
    return mst_exit(&mod_mbh);
}

int32_t mod_reloc(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD* evd) { return mst_event(events, evd); }

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 40, buf); }
