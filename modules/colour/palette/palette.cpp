// A palette module: the named colours of a palette table with an RGB fine-tuning of their screen
// values, which the user adjusts in the palette dialog and may keep in a file. The same source is
// built once for each palette; PAL_ID names the module.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../common/colourlib.h"
#include "mstart.h"
#include "palette.h"
#include "palres.h"
#include "paltable.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/modexec.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

// Serves the colours of one palette table and lets the user adjust their screen values. mod_init
// loads the table and then the fine-tuning block, taken from its file or, failing that, from the
// table itself; this order matters because the block is checked against ncol. The dialog writes
// each change straight into the block, and DoDial holds a copy to bring back after Cancel. Other
// modules reach names, values and the selection dialog through mod_xfunc, where screen values come
// from the block and the other separations from the table.
constexpr uint32_t kId = PAL_ID;
constexpr uint32_t kXid = 0x78434C53;  // 'xCLS'
constexpr uint32_t kFixedCount = PAL_FIXEDCOUNT;  // 0: the table's own count
// Both dialogs have the same controls; each module lays them out in its own template.
constexpr const char* kTemplate = kId == 0x56464353 ? "FOCOL" : "FCOLOR";
constexpr int kDataPath = 9;
constexpr int32_t kWrongSize = -20;
constexpr int32_t kWrongType = -25;
// Files carry an XMD of this size before the block; the block in memory does not, except while
// cl_saveDSM runs.
constexpr uint32_t kHead = sizeof(XMD);

struct CL_RGB {
    uint8_t dummy, red, green, blue;
};
struct CalibHead {
    uint32_t magic;  // the module id
    uint32_t count;
};

PalTable table;
uint32_t ncol = 0;
int32_t calib = 0;  // the fine-tuning block: CalibHead, then ncol CL_RGB
// Survives the closing of the dialog, so the next one opens on the same colour, and cl_ColSelect
// returns it as the choice.
uint32_t current = 0;
// Black, red, green and blue, held only while the dialog is open; slider i uses brush i + 1.
HBRUSH brushes[4];
char calibname[FIM_PATHLEN];

std::string res_string(int id)
{
    char s[260] = "";
    LoadStringA(_hModule, UINT(id), s, sizeof s);
    return s;
}

// The table from the module folder; a missing or damaged one leaves the palette empty.
void load_table()
{
    // Emptied first, so that each early return below leaves an empty palette and not the previous
    // one.
    table = PalTable{};
    ncol = 0;
    char fspec[FIM_PATHLEN] = {};
    if (fim_fsmake(fspec, set_spb()->paths[kDataPath], res_string(IDS_TABLEFILE).c_str()) < 0)
        return;
    std::vector<uint8_t> data;
    if (std::FILE* f = std::fopen(fspec, "rb")) {
        uint8_t buf[4096];
        size_t n;
        // The size test bounds the memory a huge file can take: reading stops once 16 MiB have
        // been collected.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (1u << 24))
            data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    // Parsed into a local table, so a failed read or a wrong colour count leaves the empty one in
    // place.
    PalTable t;
    if (pal_read(data.data(), data.size(), &t) < 0 || (kFixedCount && t.colours.size() != kFixedCount))
        return;
    table = std::move(t);
    ncol = uint32_t(table.colours.size());
}

// Header and entries lie back to back: 8 bytes plus 4 per colour, so 10 colours take 48 bytes and
// entry 3 starts at byte 20.
int32_t calib_size(uint32_t n) { return int32_t(sizeof(CalibHead) + sizeof(CL_RGB) * n); }

// A new fine-tuning table from the palette's screen values.
int32_t cl_newCalib(int32_t* hcaltab)
{
    void* p = nullptr;
    int32_t h = 0;
    const int32_t r = emm_alloc(uint32_t(calib_size(ncol)), 0, &h, &p);
    if (r < 0)
        return r;
    auto* head = static_cast<CalibHead*>(p);
    head->magic = kId;
    head->count = ncol;
    auto* e = reinterpret_cast<CL_RGB*>(head + 1);
    // Row 0 of value holds the screen colour, with red, green and blue at positions 1 to 3. An
    // empty palette still gets a block, consisting of the header alone.
    for (uint32_t i = 0; i < ncol; ++i)
        e[i] = CL_RGB{0, table.colours[i].value[0][1], table.colours[i].value[0][2], table.colours[i].value[0][3]};
    emm_ewrite(h);
    *hcaltab = h;
    return 0;
}

// Loads a fine-tuning file into the table in use; the table stays as it was on failure.
int32_t cl_loadCalib(const char* name, int32_t* pcalib)
{
    int32_t h = 0;
    int32_t r = dsm_xload(name, kId, &h);
    if (r < 0)
        return r;
    uint32_t size = 0;
    XMD x{};
    CalibHead head{};
    r = emm_size(h, &size);
    // The size is tested before the header is read. A file of another module counts as the wrong
    // type, while one of this module with a different number of colours counts as the wrong size.
    if (r >= 0 && (size < kHead || emm_get(h, 0, sizeof x, &x) < 0 || x.hd.type != RK_XMD || x.id != int32_t(kId)))
        r = kWrongType;
    if (r >= 0 && (size != kHead + uint32_t(calib_size(ncol)) || emm_get(h, kHead, sizeof head, &head) < 0 ||
                   head.magic != kId || head.count != ncol))
        r = kWrongSize;
    // cl_getDSM: the header goes again, and the block becomes a plain table.
    if (r >= 0)
        r = emm_del(h, 0, kHead);
    if (r < 0) {
        dsm_odelete(h);
        return r;
    }
    // The old block is released only now, when the new one has passed all checks and lost its file
    // header.
    if (*pcalib)
        emm_rel(*pcalib);
    *pcalib = h;
    return 0;
}

// Saves the table with a module-data header in front, which is removed again afterwards.
int32_t cl_saveDSM(const char* name)
{
    XMD x{};
    x.hd.type = RK_XMD;
    x.id = int32_t(kId);
    x.xid = int32_t(kXid);
    x.ctype = 4;
    // The header is inserted into the live block, which shifts all offsets by kHead; cl_getCalib
    // and cl_setCalib would hit the wrong bytes until it is gone.
    int32_t r = emm_ins(calib, 0, kHead, nullptr);
    if (r < 0)
        return r;
    r = emm_put(calib, 0, sizeof x, &x);
    if (r >= 0)
        r = dsm_xsave(name, kId, calib);
    // Runs even if writing the header or saving failed, because the block must return to its plain
    // form. An earlier error takes precedence over the result of this step.
    const int32_t d = emm_del(calib, 0, kHead);
    return r < 0 ? r : d;
}

int32_t cl_select(int16_t saveflag, const char* title, const char* defnam, char* selected, int16_t pathinx)
{
    return xl_select(saveflag, title, defnam, selected, pathinx);
}

void cl_saveCalib(HWND)
{
    char fspec[FIM_PATHLEN] = {};
    if (cl_select(1, res_string(IDS_SAVECALIB).c_str(), res_string(IDS_CALIBFILE).c_str(), fspec, kDataPath) != 0)
        return;
    fom_stat(cl_saveDSM(fspec));
}

// Returns 0 after loading, 1 when no file was selected and a negative code on failure; the dialog
// redraws its values only on 0.
int32_t cl_sloadCalib()
{
    char fspec[FIM_PATHLEN] = {};
    if (cl_select(0, res_string(IDS_LOADCALIB).c_str(), res_string(IDS_CALIBFILE).c_str(), fspec, kDataPath) != 0)
        return 1;
    const int32_t r = cl_loadCalib(fspec, &calib);
    fom_stat(r);
    return r;
}

// Entry inx of the fine-tuning table.
int32_t cl_getCalib(CL_RGB* value, uint32_t inx)
{
    CalibHead head{};
    int32_t r = emm_get(calib, 0, sizeof head, &head);
    if (r < 0)
        return r;
    if (head.magic != kId)
        return kWrongType;
    // Tested against both counts, so neither the block nor the table's colours can be overrun.
    if (inx >= head.count || inx >= ncol)
        return CL_EINDEX;
    return emm_get(calib, uint32_t(sizeof head + sizeof(CL_RGB) * inx), sizeof *value, value);
}

int32_t cl_setCalib(const CL_RGB& value, uint32_t inx)
{
    return inx < ncol ? emm_put(calib, uint32_t(sizeof(CalibHead) + sizeof(CL_RGB) * inx), sizeof value, &value)
                      : CL_EINDEX;
}

int32_t cl_initCalib()
{
    if (calib) {
        emm_rel(calib);
        calib = 0;
    }
    // A missing or unsuitable file is not reported: the block is then built afresh from the table.
    if (fim_fsmake(calibname, set_spb()->paths[kDataPath], res_string(IDS_CALIBFILE).c_str()) >= 0 &&
        cl_loadCalib(calibname, &calib) >= 0)
        return 0;
    return cl_newCalib(&calib);
}

std::string colour_name(uint32_t i)
{
    char s[PAL_NAMEMAX + 1];
    cl_decode(s, table.colours[i].stored.data(), table.colours[i].stored.size());
    return s;
}

// 1 when text occurs within s.
bool strcont(const std::string& s, const std::string& text) { return s.find(text) != std::string::npos; }

// The first colour at or after `from` whose name contains the text, both in upper case.
int32_t foundSub(uint32_t from, const char* text)
{
    // Only the search text is converted here, so the match relies on names that decode to upper
    // case. An empty text occurs in every name and therefore finds the colour at from itself.
    std::string t = text;
    for (char& c : t)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (uint32_t i = from; i < ncol; ++i)
        if (strcont(colour_name(i), t))
            return int32_t(i);
    return -1;
}

// ---- the dialog ----

constexpr int kSliders[3] = {IDC_SRED, IDC_SGREEN, IDC_SBLUE};
// In the same order as kSliders and the index of part(), so one i addresses slider, field and
// colour component.
constexpr int kFields[3] = {IDC_RED, IDC_GREEN, IDC_BLUE};
bool disabled = false;
bool filling = false;  // fields written by the dialog itself

uint8_t& part(CL_RGB& c, int i) { return i == 0 ? c.red : i == 1 ? c.green : c.blue; }

void show_value(HWND dlg, int i, uint8_t v)
{
    char s[16];
    // Shown in tenths of a percent, rounded: 128 gives 502. Reading the field back in color_dlg
    // gives (502 * 255 + 500) / 1000 = 128, so showing a value and taking it again does not change
    // it.
    conv_itoa((v * 1000 + 127) / 255, 1, s);
    filling = true;
    SetDlgItemTextA(dlg, kFields[i], s);
    filling = false;
}

void set_scroll(HWND dlg)
{
    CL_RGB c{};
    if (cl_getCalib(&c, current) < 0)
        return;
    for (int i = 0; i < 3; ++i) {
        // The bar's position runs downwards, so the value is mirrored: 255 sits at the top,
        // position 0.
        SetScrollPos(GetDlgItem(dlg, kSliders[i]), SB_CTL, 255 - part(c, i), TRUE);
        show_value(dlg, i, part(c, i));
    }
}

void repaint_sample(HWND dlg) { InvalidateRect(GetDlgItem(dlg, IDC_SAMPLE), nullptr, TRUE); }

void make_current(HWND dlg, uint32_t i)
{
    if (i >= ncol)
        return;
    current = i;
    // The list position serves as colour index, so the list must keep the order in which
    // open_dialog adds the names. Setting the selection from code sends no LBN_SELCHANGE, so this
    // does not call itself again.
    SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, i, 0);
    set_scroll(dlg);
    repaint_sample(dlg);
}

// Reads the whole entry, replaces one component and writes it back at once. There is no separate
// apply step; only DoDial undoes the change.
void set_part(HWND dlg, int i, int value)
{
    CL_RGB c{};
    if (cl_getCalib(&c, current) < 0)
        return;
    part(c, i) = uint8_t(std::clamp(value, 0, 255));
    cl_setCalib(c, current);
    SetScrollPos(GetDlgItem(dlg, kSliders[i]), SB_CTL, 255 - part(c, i), TRUE);
    show_value(dlg, i, part(c, i));
    repaint_sample(dlg);
}

// Every fine-tuning field but `except` holds a percentage; false after the alert that refuses
// the first that does not.
bool fields_taken(HWND dlg, int except = -1)
{
    for (int id : kFields)
        if (id != except && !tenths_taken(dlg, id, 1000))
            return false;
    return true;
}

void open_dialog(HWND dlg)
{
    fom_formadj(dlg, -1);
    if (!table.display.empty())
        SetWindowTextA(dlg, table.display.c_str());
    HWND list = GetDlgItem(dlg, IDC_LIST);
    for (uint32_t i = 0; i < ncol; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour_name(i).c_str()));
    if (ncol == 0) {
        // Without its table the palette has nothing to offer; say so where the colours would be.
        ShowWindow(list, SW_HIDE);
        SetDlgItemTextA(dlg, IDC_NODATA, res_string(IDS_NODATA).c_str());
        for (int id : {IDC_SEARCH, IDC_NEXT, IDC_TEXT, IDC_LOAD})
            EnableWindow(GetDlgItem(dlg, id), FALSE);
    } else {
        ShowWindow(GetDlgItem(dlg, IDC_NODATA), SW_HIDE);
    }
    // The empty case is split off because ncol - 1 would wrap round to the largest uint32_t.
    current = ncol ? std::min(current, ncol - 1) : 0;
    SendMessageA(list, LB_SETCURSEL, current, 0);
    const COLORREF colours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 4; ++i)
        brushes[i] = CreateSolidBrush(colours[i]);
    if (disabled || ncol == 0) {
        for (int i = 0; i < 3; ++i) {
            EnableWindow(GetDlgItem(dlg, kSliders[i]), FALSE);
            EnableWindow(GetDlgItem(dlg, kFields[i]), FALSE);
        }
        EnableWindow(GetDlgItem(dlg, IDC_SAVE), FALSE);
    } else {
        // The range has to be set before set_scroll, since Windows clips a scroll position to the
        // current range.
        for (int id : kSliders)
            SetScrollRange(GetDlgItem(dlg, id), SB_CTL, 0, 255, FALSE);
        set_scroll(dlg);
    }
    SetDlgItemTextA(dlg, IDC_TEXT, table.search.c_str());
}

void scroll(HWND dlg, HWND bar, int code, int thumb)
{
    const int id = GetDlgCtrlID(bar);
    const int i = id == IDC_SRED ? 0 : id == IDC_SGREEN ? 1 : id == IDC_SBLUE ? 2 : -1;
    // The moved slider's own field is exempt, because set_part is about to overwrite its text.
    if (i < 0 || !fields_taken(dlg, kFields[i]))
        return;
    // A negative result means there is no new position to take.
    const int pos = slider_step(code, GetScrollPos(bar, SB_CTL), thumb);
    if (pos >= 0)
        set_part(dlg, i, 255 - pos);
}

void search(HWND dlg, uint32_t from)
{
    char text[128] = "";
    GetDlgItemTextA(dlg, IDC_TEXT, text, sizeof text);
    const int32_t found = foundSub(from, text);
    if (found >= 0)
        make_current(dlg, uint32_t(found));
}

INT_PTR CALLBACK color_dlg(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: open_dialog(dlg); return TRUE;
    case WM_DESTROY:
        // Cleared as well as deleted, so no stale handles remain until open_dialog creates new
        // brushes.
        for (HBRUSH& b : brushes) {
            DeleteObject(b);
            b = nullptr;
        }
        return FALSE;
    case WM_CTLCOLORSCROLLBAR: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
        for (int i = 0; i < 3; ++i)
            if (id == kSliders[i])
                return reinterpret_cast<INT_PTR>(brushes[i + 1]);
        return FALSE;
    }
    case WM_VSCROLL: scroll(dlg, reinterpret_cast<HWND>(lp), LOWORD(wp), short(HIWORD(wp))); return TRUE;
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (di->CtlID != IDC_SAMPLE)
            return FALSE;
        CL_RGB c{};
        HBRUSH b = cl_getCalib(&c, current) >= 0 && ncol ? CreateSolidBrush(RGB(c.red, c.green, c.blue))
                                                          : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(di->hDC, &di->rcItem, b);
        DeleteObject(b);
        return TRUE;
    }
    case WM_COMMAND: {
        // An action takes the fields as they are: one that holds no percentage stops it.
        const int id = LOWORD(wp);
        // Cancel is left out, so the dialog can be left even with an invalid field. Focus changes
        // are not actions either; the fields handle those themselves below.
        const bool action = (id == IDC_LIST && HIWORD(wp) == LBN_SELCHANGE) ||
                            (HIWORD(wp) == BN_CLICKED && id != IDCANCEL && id != IDC_LIST);
        if (action && !fields_taken(dlg)) {
            // The list box has already moved its selection when this message arrives, so it is set
            // back to the colour still shown.
            if (id == IDC_LIST)
                SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, current, 0);
            return TRUE;
        }
        switch (id) {
        case IDC_LIST:
            if (HIWORD(wp) == LBN_SELCHANGE) {
                const auto sel = SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCURSEL, 0, 0);
                if (sel >= 0) {
                    make_current(dlg, uint32_t(sel));
                    SetDlgItemTextA(dlg, IDC_TEXT, table.search.c_str());
                }
            }
            return TRUE;
        case IDC_SEARCH: search(dlg, 0); return TRUE;
        // Starts behind the current colour and does not wrap: on the last one nothing is found and
        // the selection stays.
        case IDC_NEXT: search(dlg, current + 1); return TRUE;
        case IDC_LOAD:
            if (cl_sloadCalib() == 0) {
                set_scroll(dlg);
                repaint_sample(dlg);
            }
            return TRUE;
        case IDC_SAVE: cl_saveCalib(dlg); return TRUE;
        case IDC_RED:
        case IDC_GREEN:
        case IDC_BLUE:
            // A typed value is taken when the field loses the focus. The subtraction needs the ids
            // of red, green and blue to be consecutive; 50.0 percent, or 500 tenths, becomes 128.
            if (HIWORD(wp) == EN_KILLFOCUS && !filling && !disabled && ncol && tenths_taken(dlg, id, 1000))
                set_part(dlg, id - IDC_RED, (tenths_of(dlg, id) * 255 + 500) / 1000);
            return TRUE;
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// The palette dialog; 0 after OK, 1 after Cancel (the fine-tuning as it was before).
int32_t DoDial(int16_t disable)
{
    int32_t kept = 0;
    // Edits and loaded files go directly into calib, so this copy is the only way back. Without it
    // the dialog is not opened at all.
    if (int32_t r = emm_dup(calib, &kept); r < 0) {
        fom_stat(r);
        return r;
    }
    // Must be set before the dialog is created, as open_dialog reads it while handling
    // WM_INITDIALOG.
    disabled = disable != 0;
    HWND owner = usi_gthwnd();
    const INT_PTR r = DialogBoxParamA(_hModule, kTemplate, owner, color_dlg, 0);
    if (r == 1) {
        emm_rel(kept);
        return 0;
    }
    // Reached after Cancel and also when the dialog could not be created. After the swap calib has
    // the kept values, and the edited ones are released with kept.
    emm_swap(calib, kept);
    emm_rel(kept);
    return 1;
}

int32_t cl_GetName(MXFP_CL_INFO* p)
{
    const std::string name = table.name.empty() ? res_string(IDS_PALNAME) : table.name;
    std::snprintf(p->name, sizeof p->name, "%s", name.c_str());
    p->ncol = ncol;
    return 0;
}

int32_t cl_GetColor(MXFP_CL_CNAME* p)
{
    if (!ncol || p->index >= ncol)
        return CL_EINDEX;
    std::snprintf(p->name, sizeof p->name, "%s", colour_name(p->index).c_str());
    return 0;
}

int32_t cl_SepColor(MXFP_CL_SEP* p)
{
    // A bad index is answered with the same code as a bad mode.
    if (p->mode < 0 || p->mode >= 5 || p->index >= ncol)
        return CL_EMODE;
    // Mode 0 delivers the fine-tuned screen colour; modes 1 to 4 copy the table's four bytes
    // unchanged.
    if (p->mode == 0) {
        CL_RGB c{};
        const int32_t r = cl_getCalib(&c, p->index);
        if (r < 0)
            return r;
        p->col.rgb = {0, c.red, c.green, c.blue};
        return 0;
    }
    std::memcpy(p->col.bytes, table.colours[p->index].value[p->mode], 4);
    return 0;
}

int32_t cl_ColSelect(MXFP_CL_SELECT* p)
{
    // Opened with the sliders, value fields and Save disabled. The index is written only after OK,
    // so on Cancel or an error the caller's value stays.
    const int32_t r = DoDial(1);
    if (r < 0)
        return r;
    if (r == 1)
        return CL_ECANCEL;
    p->index = current;
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (const int32_t r = mst_initids(xm, kId, kXid); r < 0)
        return r;
    xl_init(int32_t(kId), int32_t(kXid), 0, pfnc);
    if (HBITMAP hbm = LoadBitmapA(_hModule, MAKEINTRESOURCEA(IDB_BUTTON)))
        mdx_alloc(int32_t(kId), hbm);  // no execution bar: the module still serves its palette
    load_table();
    current = 0;
    return cl_initCalib();
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    // Confirmed changes stay in memory for as long as the module is loaded; mod_exit releases the
    // block without writing it, so only Save keeps them.
    DoDial(0);
    return 0;
}

int32_t mod_exit(XM_EDIS*)
{
    mdx_rel(int32_t(kId));
    if (calib) {
        emm_rel(calib);
        calib = 0;
    }
    xl_exit();
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD*) { return 0; }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    // Tested once for all functions, because each of them writes its result through par.
    if (!par)
        return CL_EFUNC;
    switch (fnc) {
    case 0: return cl_GetName(static_cast<MXFP_CL_INFO*>(par));
    case 1: return cl_GetColor(static_cast<MXFP_CL_CNAME*>(par));
    case 2: return cl_SepColor(static_cast<MXFP_CL_SEP*>(par));
    case 3: return cl_ColSelect(static_cast<MXFP_CL_SELECT*>(par));
    default: return CL_EFUNC;
    }
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    // Without a loaded table, or with one that has no display name, the name comes from the
    // resources. buf must hold 260 bytes in either case.
    if (table.display.empty())
        return mst_name(IDS_NAME, 260, buf);
    std::snprintf(buf, 260, "%s", table.display.c_str());
    return 0;
}
