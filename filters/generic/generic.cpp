// The generic filter: a 5 x 5 convolution with a matrix, divider and bias the user types, kept in
// matrix files (GEN).

#include <cstdio>
#include <cstring>
#include <string>

#include "beside.h"
#include "skeleton.h"
#include "vxk/files.h"
#include "vxk/fsel.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxwin/path.h"

namespace {

// The matrix fields are numbered row by row from 100 to 124, so a field's row is (id - 100) / 5
// and its column (id - 100) % 5: 112 gives row 2, column 2, the centre.
constexpr int IDC_BIAS = 15, IDC_DIVIDER = 16, IDC_LOAD = 20, IDC_SAVE = 22, IDC_CLEAR = 23, IDC_SYMMETRY = 24,
              IDC_INVERT = 25, IDC_MATRIX = 100, IDC_CENTRE = 112;
constexpr int IDS_LOADTITLE = 1, IDS_SAVETITLE = 2, IDS_SYMMETRY = 3;
constexpr int ALERT_FORMAT = 32002;
constexpr int kPlanePath = 19;  // the setup's "PlanePath"
// These codes double as list positions in the symmetry box and as offsets from IDS_SYMMETRY, so
// codes, strings and list order must change together.
constexpr int16_t kNone = 0, kHorizontal = 1, kVertical = 2, kFourWay = 3;

// Matrix, bias and divider outlive a dialog while the module stays loaded: init_dialog shows them
// and take_fields replaces them only after every field has parsed.
int16_t mat[25] = {};
int32_t add = 0;
int32_t divid = 1;
int16_t ins_code = 0;
// The matrix field that has the focus, 0 for none; only changes typed there are mirrored.
int edt_focus = 0;
bool filling = false;  // the program sets fields: nothing propagates

// Sets field id without propagating the change.
void fill(HWND dlg, int id, int32_t v)
{
    // An edit control reports EN_CHANGE while its text is being set, so the flag need only cover
    // this call. The old value is put back, not false, so a nested fill can't end an outer one
    // early.
    const bool was = filling;
    filling = true;
    flt::set_number(dlg, id, v);
    filling = was;
}
char fname[FSEL_PATHLEN] = "NONAME.GEN";

bool matrix_field(int id) { return id >= IDC_MATRIX && id < IDC_MATRIX + 25; }

bool cell(HWND dlg, int id, int32_t* v) { return flt::field_number(dlg, id, -32768, 32767, v); }

void show_title(HWND dlg)
{
    char t[FSEL_PATHLEN + 80] = "";
    GetWindowTextA(dlg, t, sizeof t);
    std::string title(t);
    const size_t at = title.find('[');
    const std::string name(vxwin::path_filename(fname));
    // Whatever follows the first '[' is replaced, so repeated calls don't pile up names: "X
    // [A.GEN]" becomes "X [B.GEN]".
    title = at == std::string::npos ? title + " [" + name + "]" : title.substr(0, at) + "[" + name + "]";
    SetWindowTextA(dlg, title.c_str());
}

// Dividing by the sum of the cells keeps an even area at its brightness; a sum of 0 becomes 1.
// Cells that don't parse, such as a lone minus sign while typing, count as nothing.
void calc_divider(HWND dlg)
{
    int32_t sum = 0;
    for (int i = 0; i < 25; ++i) {
        int32_t v = 0;
        if (cell(dlg, IDC_MATRIX + i, &v))
            sum += v;
    }
    fill(dlg, IDC_DIVIDER, sum ? sum : 1);
}

// The fields the value typed into field id goes to as well.
void chk_editfields(HWND dlg, int id, int code)
{
    if (code == EN_SETFOCUS) {
        edt_focus = id;
        return;
    }
    if (code == EN_KILLFOCUS) {
        edt_focus = 0;
        return;
    }
    int32_t v = 0;
    if (code != EN_CHANGE || filling || id != edt_focus || !cell(dlg, id, &v))
        return;
    const int r = (id - IDC_MATRIX) / 5, c = (id - IDC_MATRIX) % 5;
    auto put = [&](int to) {
        if (to != id)
            fill(dlg, to, v);
    };
    // The middle column and row are their own mirrors and are skipped. Field 106 (row 1, column 1)
    // goes to 108 across and to 116 down.
    if ((ins_code == kHorizontal || ins_code == kFourWay) && c != 2)
        put(IDC_MATRIX + 5 * r + 4 - c);
    if ((ins_code == kVertical || ins_code == kFourWay) && r != 2)
        put(IDC_MATRIX + 5 * (4 - r) + c);
    // Fields on the middle row or column also go a quarter turn round, 102 to 110 and 114. The
    // others still lack their opposite corner, and as the first and last id add up to 224, 100
    // gives 124.
    if (ins_code == kFourWay) {
        switch (id) {
        case 102:
        case 122: put(110), put(114); break;
        case 110:
        case 114: put(102), put(122); break;
        case 107:
        case 117: put(111), put(113); break;
        case 111:
        case 113: put(107), put(117); break;
        case IDC_CENTRE: break;
        default: put(224 - id); break;
        }
    }
    // Comes after the copies so that the sum counts them; it also replaces a divider typed by
    // hand.
    calc_divider(dlg);
}

// The 25 fields into m; the first invalid one is selected and false answered.
bool get_matrix(HWND dlg, int16_t m[25])
{
    for (int i = 0; i < 25; ++i) {
        int32_t v = 0;
        if (!cell(dlg, IDC_MATRIX + i, &v)) {
            flt::select_field(dlg, IDC_MATRIX + i);
            return false;
        }
        m[i] = int16_t(v);
    }
    return true;
}

// Matrix, divider and bias taken over from the fields; false (the bad field selected) when one
// does not hold a number.
bool take_fields(HWND dlg)
{
    int16_t m[25];
    int32_t d = 0, a = 0;
    if (!get_matrix(dlg, m))
        return false;
    for (int id : {IDC_DIVIDER, IDC_BIAS})
        if (!flt::field_number(dlg, id, INT32_MIN, INT32_MAX, id == IDC_DIVIDER ? &d : &a)) {
            flt::select_field(dlg, id);
            return false;
        }
    std::memcpy(mat, m, sizeof mat);
    divid = d;
    add = a;
    return true;
}

int32_t gen_image(const fltcore::Raster& r)
{
    flt::Busy busy(r.height);
    return fltcore::convolve5(r, mat, divid, add, flt::Busy::progress, &busy);
}

// The file selector over the plane folder for matrix files; 0 when path was chosen.
int32_t choose(bool save, char* path)
{
    char title[80] = "", ext[1][FSEL_PATHLEN] = {"GEN"};
    LoadStringA(flt::instance(), save ? IDS_SAVETITLE : IDS_LOADTITLE, title, sizeof title);
    char name[FSEL_PATHLEN];
    std::snprintf(name, sizeof name, "%s", std::string(vxwin::path_filename(fname)).c_str());
    const int32_t r = fsel_choose(save ? IFS_SAVE : 0, kPlanePath, title, ext, 1, name, path);
    // A negative status passes through and any other non-zero result becomes 1; load_gen and
    // save_gen treat both as nothing chosen.
    return r < 0 ? r : r == 0 ? 0 : 1;
}

// The record of a matrix file: 0, fltcore::kGenWrongId, or a file status.
int32_t read_gen(char* path, fltcore::GNLST* rec)
{
    int fh = -1;
    int32_t r = fim_fopen(path, 0, &fh);
    if (r < 0)
        return r;
    uint8_t bytes[fltcore::kGenSize];
    r = fim_fread(fh, sizeof bytes, bytes);
    // Closed before the read's status is looked at, so a failed read doesn't leave the file open.
    fim_fclose(fh);
    return r < 0 ? r : fltcore::parse_gen(bytes, sizeof bytes, rec);
}

void load_gen(HWND dlg)
{
    char path[FSEL_PATHLEN] = "";
    if (choose(false, path) != 0)
        return;
    fltcore::GNLST rec{};
    const int32_t r = read_gen(path, &rec);
    if (r == fltcore::kGenWrongId) {
        flt::alert(ALERT_FORMAT);
        return;
    }
    if (r != 0)
        return;
    // The fields change only once the whole record has parsed; the filter's own matrix follows at
    // Preview or OK. Going through fill keeps the file's divider from being recalculated.
    fill(dlg, IDC_BIAS, rec.add);
    fill(dlg, IDC_DIVIDER, rec.divid);
    for (int i = 0; i < 25; ++i)
        fill(dlg, IDC_MATRIX + i, rec.matrix[i]);
    std::snprintf(fname, sizeof fname, "%s", path);
    show_title(dlg);
}

void save_gen(HWND dlg)
{
    // The fields are checked before the selector opens, so a bad one is shown before a name is
    // asked for.
    fltcore::GNLST rec{fltcore::kGenId, 0, 0, {}};
    for (int id : {IDC_BIAS, IDC_DIVIDER})
        if (!flt::field_number(dlg, id, INT32_MIN, INT32_MAX, id == IDC_BIAS ? &rec.add : &rec.divid)) {
            flt::select_field(dlg, id);
            return;
        }
    if (!get_matrix(dlg, rec.matrix))
        return;
    char path[FSEL_PATHLEN] = "";
    if (choose(true, path) != 0)
        return;
    uint8_t bytes[fltcore::kGenSize];
    fltcore::pack_gen(rec, bytes);
    // Written beside the old file, which a failed write then leaves as it was.
    if (ras::write_beside(path, [&](int fh) { return fim_fwrite(fh, sizeof bytes, bytes); }) != 0)
        return;
    std::snprintf(fname, sizeof fname, "%s", path);
    show_title(dlg);
}

void init_dialog(HWND dlg)
{
    for (int i = 0; i < 25; ++i)
        fill(dlg, IDC_MATRIX + i, mat[i]);
    fill(dlg, IDC_BIAS, add);
    fill(dlg, IDC_DIVIDER, divid);
    edt_focus = 0;
    HWND combo = GetDlgItem(dlg, IDC_SYMMETRY);
    for (int s = 0; s < 4; ++s) {
        char t[40] = "";
        LoadStringA(flt::instance(), IDS_SYMMETRY + s, t, sizeof t);
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(t));
    }
    SendMessageA(combo, CB_SETCURSEL, WPARAM(ins_code), 0);
    show_title(dlg);
}

INT_PTR message(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (matrix_field(id)) {
        chk_editfields(dlg, id, code);
        return TRUE;
    }
    if (id == IDC_SYMMETRY) {
        if (code == CBN_SELENDOK || code == CBN_SELCHANGE) {
            const LRESULT s = SendDlgItemMessageA(dlg, IDC_SYMMETRY, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL answers -1 without a selection, which the range check drops. A new
            // choice affects later typing only.
            if (s >= kNone && s <= kFourWay)
                ins_code = int16_t(s);
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_LOAD: load_gen(dlg); break;
    case IDC_SAVE: save_gen(dlg); break;
    case IDC_CLEAR:
        for (int i = 0; i < 25; ++i)
            fill(dlg, IDC_MATRIX + i, 0);
        calc_divider(dlg);
        fill(dlg, IDC_BIAS, 0);
        break;
    case IDC_INVERT:
        for (int i = 0; i < 25; ++i) {
            int32_t v = 0;
            // The centre keeps its sign; cells that don't parse keep their text.
            if (IDC_MATRIX + i != IDC_CENTRE && cell(dlg, IDC_MATRIX + i, &v))
                fill(dlg, IDC_MATRIX + i, -v);
        }
        calc_divider(dlg);
        break;
    default: return FALSE;
    }
    return TRUE;
}

void apply_preview(HWND dlg)
{
    if (!flt::preview() || !take_fields(dlg))
        return;
    flt::filter_preview(dlg, gen_image);
}

int32_t apply_image(HWND dlg)
{
    if (!flt::preview())
        return 0;
    // Checked while the preview still exists, because 1 leaves the dialog open and Preview needs
    // it.
    if (!take_fields(dlg))
        return 1;
    flt::free_preview();
    return flt::filter_picture(gen_image);
}

}  // namespace

const flt::Plugin flt::plugin{fltcore::kGenId, false, init_dialog, nullptr, message, apply_preview, apply_image};
