// The editor's own dialogs: settings, tangent display, rotation and transformation.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "mstart.h"
#include "vector.h"
#include "vxk/dialogs.h"
#include "vxk/form.h"
#include "vxk/screen.h"
#include "vxk/ted.h"
#include "vxk/tedfloat.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

namespace vec {

namespace {

constexpr int kPath = 100, kTangent = 103, kShowObj = 110, kShowFrm = 120;
constexpr int kAngle = 104, kCorner = 107, kCentre = 108;
constexpr int kNone = 101, kSelected = 103;

// The owner the dialog displaced; restored when it ends.
HWND prev_owner = nullptr;

void begin(HWND hDlg)
{
    fom_formadj(hDlg, -1);
    prev_owner = usi_sthwnd(hDlg);
}

void finish(HWND hDlg, INT_PTR result)
{
    usi_sthwnd(prev_owner);
    EndDialog(hDlg, result);
}

// The matrix values in the dialog's field order.
double* matrix_field(t& m, int i)
{
    double* f[6] = {&m.eM11, &m.eM12, &m.eDx, &m.eM21, &m.eM22, &m.eDy};
    return f[i];
}

// Tenths shown for a value: truncated, saturated into 32 bits.
int32_t to_tenths(double v)
{
    const double x = std::trunc(v * 10.0);
    if (std::isnan(x))
        return 0;
    if (x >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (x <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(x);
}

// Whether the field's number holds in 32-bit tenths: whole digits and one decimal, as the field
// reads them.
bool fits_tenths(HWND hDlg, int id)
{
    char s[80] = "";
    GetDlgItemTextA(hDlg, id, s, sizeof s);
    int64_t mag = 0;
    bool after = false, decimal = false;
    for (const char* p = s; *p; ++p) {
        if (*p == '.' || *p == ',') {
            after = true;
        } else if (*p >= '0' && *p <= '9') {
            if (after) {
                if (decimal)
                    continue;
                decimal = true;
            }
            mag = mag * 10 + (*p - '0');
            if (mag > int64_t{std::numeric_limits<int32_t>::max()} * 10)
                return false;
        }
    }
    if (!decimal)
        mag *= 10;
    return mag <= std::numeric_limits<int32_t>::max();
}

// A value in tenths shown as the field shows it, with the leading zero that the field's template
// leaves out of values below one ("0.8", not ".8").
void show_tenths(HWND hDlg, int id, int32_t tenths)
{
    set_float(hDlg, id, 1, 1, tenths);
    char s[80] = "";
    GetDlgItemTextA(hDlg, id, s, sizeof s - 1);
    char* dot = std::strchr(s, '.');
    if (dot && (dot == s || (dot == s + 1 && s[0] == '-'))) {
        std::memmove(dot + 1, dot, std::strlen(dot) + 1);
        *dot = '0';
        SetDlgItemTextA(hDlg, id, s);
    }
}

struct MiscCopy {
    colorlst clr;
    int obj, frm;
} misc;

int tan_choice = 3;

r* rot_rec = nullptr;
int32_t rot_point = kCentre;
char rot_text[80] = "";

t* trans_rec = nullptr;

}  // namespace

bool parse_angle(const char* text, double* value)
{
    if (!ValidateValue(text))
        return false;
    std::string s(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    *value = (s.empty() || s == "-" || s == "." || s == "-.") ? 0.0 : std::strtod(s.c_str(), nullptr);
    return true;
}

INT_PTR vec_dialog(const char* name, DLGPROC proc, LPARAM param)
{
    diaOpen = 1;
    const INT_PTR res = DialogBoxParamA(_hModule, name, usi_gthwnd(), proc, param);
    diaOpen = 0;
    return res;
}

namespace {

// The frame the four dialogs share: init fills the controls; OK ends with 1 when ok() accepts
// what was entered; Cancel ends with 0; other commands go to command(id).
template <class Init, class Ok, class Cmd>
INT_PTR run(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp, Init init, Ok ok, Cmd command)
{
    if (msg == WM_INITDIALOG) {
        begin(hDlg);
        init(lp);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wp);
    if (id == IDOK) {
        if (ok())
            finish(hDlg, 1);
        else
            MessageBeep(0);
    } else if (id == IDCANCEL) {
        finish(hDlg, 0);
    } else {
        command(id);
    }
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK MiscDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    return run(
        hDlg, msg, wp, lp,
        [&](LPARAM) {
            const uint32_t cols[4] = {clr_lst.path, clr_lst.point, clr_lst.start, clr_lst.tangent};
            for (int i = 0; i < 4; ++i) {
                HWND f = GetDlgItem(hDlg, kPath + i);
                SetWindowLongA(f, 0, LONG(cols[i]));
                InvalidateRect(f, nullptr, TRUE);
            }
            misc = MiscCopy{clr_lst, showObj, showFrm};
            CheckDlgButton(hDlg, kShowObj, showObj ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hDlg, kShowFrm, showFrm ? BST_CHECKED : BST_UNCHECKED);
        },
        [] {
            // The colour chooser writes custom colours straight into clr_lst; the copy holds the
            // ones the dialog opened with.
            clr_lst = misc.clr;
            showObj = misc.obj;
            showFrm = misc.frm;
            return true;
        },
        [&](int id) {
            if (id >= kPath && id <= kTangent) {
                uint32_t* dst[4] = {&misc.clr.path, &misc.clr.point, &misc.clr.start, &misc.clr.tangent};
                *dst[id - kPath] = uint32_t(GetWindowLongA(GetDlgItem(hDlg, id), 0));
            } else if (id == kShowObj || id == kShowFrm) {
                int& v = id == kShowObj ? misc.obj : misc.frm;
                v = !v;
                CheckDlgButton(hDlg, id, v ? BST_CHECKED : BST_UNCHECKED);
            }
        });
}

INT_PTR CALLBACK ShowTanDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    return run(
        hDlg, msg, wp, lp,
        [&](LPARAM) {
            tan_choice = showTangent;
            VelCheckRadioButton(hDlg, kNone, kSelected, int(showTangent) + 100);
        },
        [] {
            showTangent = tan_choice;
            return true;
        },
        [&](int id) {
            if (id >= kNone && id <= kSelected) {
                VelCheckRadioButton(hDlg, kNone, kSelected, id);
                tan_choice = id - 100;
            }
        });
}

INT_PTR CALLBACK RotateDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    return run(
        hDlg, msg, wp, lp,
        [&](LPARAM p) {
            rot_rec = reinterpret_cast<r*>(p);
            rot_point = rot_rec->point == kCorner ? kCorner : kCentre;
            CheckRadioButton(hDlg, kCorner, kCentre, rot_point);
            std::strcpy(rot_text, "0.0");
            SetDlgItemTextA(hDlg, kAngle, rot_text);
        },
        [&] {
            rot_rec->point = rot_point;
            // The field as it stands: the last key's change notice may not have come yet.
            GetDlgItemTextA(hDlg, kAngle, rot_text, sizeof rot_text);
            double d = 0;
            if (!parse_angle(rot_text, &d))
                return false;
            rot_rec->d = d;
            return true;
        },
        [&](int id) {
            if (id == kAngle) {
                GetDlgItemTextA(hDlg, kAngle, rot_text, sizeof rot_text);
            } else if (id == kCorner || id == kCentre) {
                CheckRadioButton(hDlg, kCorner, kCentre, id);
                rot_point = id;
            }
        });
}

INT_PTR CALLBACK dlg_transform(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    return run(
        hDlg, msg, wp, lp,
        [&](LPARAM p) {
            trans_rec = reinterpret_cast<t*>(p);
            for (int i = 0; i < 6; ++i)
                show_tenths(hDlg, 100 + i, to_tenths(*matrix_field(*trans_rec, i)));
            show_tenths(hDlg, 106, 0);
            show_tenths(hDlg, 107, 0);
            show_tenths(hDlg, 108, 10);
        },
        [&] {
            // A value beyond what the field holds is refused rather than read wrapped.
            for (int i = 0; i < 6; ++i)
                if (!fits_tenths(hDlg, 100 + i))
                    return false;
            for (int i = 0; i < 6; ++i)
                *matrix_field(*trans_rec, i) = get_float(hDlg, 100 + i, 1, 1) / 10.0;
            return true;
        },
        [](int) {});
}

}  // namespace vec
