// Form fields: the overlays that bind a form's controls to the caller's values, the scrolled
// lists filled from a text callback, unit labels, and the selection callbacks.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "interact/formint.h"
#include "vxk/alert.h"
#include "vxk/expr.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/numfield.h"
#include "vxk/ted.h"
#include "vxwin.h"

using namespace vxk_form;

namespace {

TED* setted = nullptr;  // the field of measures without a decimal count
TED* snted = nullptr;

constexpr size_t kTextMax = 254;  // a text overlay's buffer holds 255 bytes

int to_int(uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, INT32_MAX)); }

bool checked(HWND dlg, int16_t id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

void check(HWND dlg, int16_t id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Index of the first checked button of a list, or -1.
int16_t first_checked(HWND dlg, const int16_t* list)
{
    for (int16_t i = 0; list[i] != -1; ++i)
        if (checked(dlg, list[i]))
            return i;
    return -1;
}

// Calls f(control id, bit) for the controls of a list paired with the set bits of mask, lowest
// bit first, until either runs out.
template <typename F>
void pair_flags(const int16_t* list, uint32_t mask, F f)
{
    for (; *list != -1 && mask; ++list, mask &= mask - 1)
        f(*list, mask & (~mask + 1));
}

void show_text(HWND dlg, int16_t id, const char* text)
{
    const HWND c = GetDlgItem(dlg, id);
    if (!c)
        return;
    char buf[kTextMax + 1] = "";
    if (text)
        std::strncpy(buf, text, kTextMax);
    const LRESULT sel = SendMessageA(c, EM_GETSEL, 0, 0);
    SetWindowTextA(c, buf);
    SendMessageA(c, EM_SETSEL, LOWORD(sel), HIWORD(sel));
}

// The default field of measures without a decimal count: 13 places, '.', 5 places.
struct DefaultMeasureField {
    char text[20] = {};
    char tmplt[20] = {};
    char valid[2] = "8";
    TED ted{};
    DefaultMeasureField()
    {
        std::strcpy(tmplt, "_____________._____");
        ted.ptext = text;
        ted.ptmplt = tmplt;
        ted.pvalid = valid;
        ted.txtlen = 19;
        ted.tmplen = 19;
        make_str(text, ' ', 19);
    }
};

void fill_mnum(HWND dlg, const OVR_MNUM* o)
{
    if (o->ndig != 0) {
        WorkField f(o->ndig, o->nosign != 0);
        show_value(dlg, o->obidx, &f.ted, o->num, o->msrc, o->mdst);
    } else if (setted) {
        show_value(dlg, o->obidx, setted, o->num, o->msrc, o->mdst);
    } else {
        DefaultMeasureField f;
        show_value(dlg, o->obidx, &f.ted, o->num, o->msrc, o->mdst);
    }
}

// A measure typed as an expression, in unit mdst; percentages refer to the value shown.
void read_mnum(HWND dlg, OVR_MNUM* o)
{
    const HWND c = GetDlgItem(dlg, o->obidx);
    if (!c)
        return;
    char text[256] = "";
    GetWindowTextA(c, text, sizeof text);
    if (!text[0])
        return;
    int d = o->msrc < 0 ? (-static_cast<int>(o->msrc)) & 0xFF : o->ndig ? o->ndig : 5;
    d = std::clamp(d, 0, 9);
    int32_t v = 0;
    if (o->msrc < 0) {
        // A plain number: no unit to convert.
        if (exp_parse(text, o->num, static_cast<uint32_t>(d), &v) < 0)
            return;
    } else {
        // Unit mdst made 10^d times finer for the call, so that converted values carry d
        // decimals.
        MeasureSlotGuard slot(o->mdst);
        uint64_t div = static_cast<uint32_t>(slot.div());
        for (int i = 0; i < d; ++i)
            div *= 10;
        if (div > UINT32_MAX)
            return;
        mca_mset(o->mdst, slot.mul(), static_cast<int32_t>(static_cast<uint32_t>(div)));
        const int32_t initval = mca_m(o->num, o->msrc, o->mdst, 0, 0);
        if (exp_parse(text, initval, static_cast<uint32_t>(d), &v) < 0)
            return;
        v = mca_m(v, o->mdst, o->msrc, 0, 0);
    }
    if (o->nosign && v < 0)
        v = -v;
    o->num = v;
}

// ---- checking a value field before it is read back ----

constexpr int16_t kAlertBadValue = 228;
constexpr long double kTooLarge = 1e15L;  // beyond any field's range, and safe to round

// How a NUMBER or MNUM overlay shows its value: d decimals in unit mdst (a measure) or plain.
struct ValueField {
    int16_t obidx = 0;
    int32_t num = 0;
    int d = 0;
    bool measure = false;
    int16_t msrc = 0, mdst = 0;
    bool nosign = false;
};

bool value_field(const void* overlay, ValueField* f)
{
    switch (*static_cast<const uint16_t*>(overlay)) {
    case OVT_NUMBER: {
        const auto* o = static_cast<const OVR_NUMBER*>(overlay);
        *f = ValueField{o->obidx, o->num, std::clamp<int>(o->ndig, 0, 9), false, 0, 0, o->nosign != 0};
        return true;
    }
    case OVT_MNUM: {
        const auto* o = static_cast<const OVR_MNUM*>(overlay);
        const int d = o->msrc < 0 ? (-static_cast<int>(o->msrc)) & 0xFF : o->ndig ? o->ndig : 5;
        *f = ValueField{o->obidx, o->num, std::clamp(d, 0, 9), o->msrc >= 0, o->msrc, o->mdst, o->nosign != 0};
        return true;
    }
    default:
        return false;
    }
}

long double scale(int d) { return std::pow(10.0L, d); }

// Runs f with unit mdst made 10^d times finer, so that values converted into it carry d decimals;
// false when that cannot be.
template <typename F>
bool in_finer_unit(const ValueField& f, F fn)
{
    MeasureSlotGuard slot(f.mdst);
    uint64_t div = static_cast<uint32_t>(slot.div());
    for (int i = 0; i < f.d; ++i)
        div *= 10;
    if (div > UINT32_MAX)
        return false;
    mca_mset(f.mdst, slot.mul(), static_cast<int32_t>(static_cast<uint32_t>(div)));
    fn();
    return true;
}

// A value kept by the overlay, as shown.
long double shown(const ValueField& f, int32_t v)
{
    if (!f.measure)
        return v / scale(f.d);
    int32_t s = 0;
    in_finer_unit(f, [&] { s = mca_m(v, f.msrc, f.mdst, 0, 0); });
    return s / scale(f.d);
}

// Blanks, a sign, digits with one decimal point or comma, blanks: nothing else.
bool parse_decimal(const char* s, long double* out)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    long double v = 0, unit = 1;
    bool digits = false, point = false;
    for (; *s; ++s) {
        if (*s >= '0' && *s <= '9') {
            digits = true;
            if (point)
                v += (*s - '0') * (unit /= 10);
            else
                v = v * 10 + (*s - '0');
        } else if ((*s == '.' || *s == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (*s == ' ' || *s == '\t')
        ++s;
    if (!digits || *s)
        return false;
    *out = negative ? -v : v;
    return true;
}

// The typed text as a value in the unit shown; measures may also be expressions.
bool typed(const ValueField& f, const char* text, long double* out)
{
    if (parse_decimal(text, out))
        return true;
    if (!f.measure && f.msrc >= 0)
        return false;
    int32_t v = 0;
    bool ok = false;
    if (!f.measure) {
        ok = exp_parse(text, f.num, static_cast<uint32_t>(f.d), &v) >= 0;
    } else {
        in_finer_unit(f, [&] {
            ok = exp_parse(text, mca_m(f.num, f.msrc, f.mdst, 0, 0), static_cast<uint32_t>(f.d), &v) >= 0;
        });
    }
    if (ok)
        *out = v / scale(f.d);
    return ok;
}

// A bound in the field's steps. One the field cannot show is taken to the next step inwards:
// rounded to the nearest, a least value of 1 shown with too few decimals would let 0 through.
long long inward(const ValueField& f, int32_t bound, bool up)
{
    const long long steps = std::llround(shown(f, bound) * scale(f.d));
    if (steps < -INT32_MAX || steps > INT32_MAX)
        return steps;
    int32_t stored = int32_t(steps);
    if (f.measure)
        in_finer_unit(f, [&] { stored = mca_m(int32_t(steps), f.mdst, f.msrc, 0, 0); });
    if (up && stored < bound)
        return steps + 1;
    if (!up && stored > bound)
        return steps - 1;
    return steps;
}

// A bound as the user reads it: its decimals without trailing zeros.
std::string bound_text(long double v, int d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Lf", d, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

}  // namespace

namespace {

// The control whose value the alert refused last and its text then: unless edited since, it is
// refused again without a second alert.
HWND refused = nullptr;
std::string refused_text;
// The value alert is up: it took the focus, maybe from the control it is about, whose check
// must not run again under it.
bool alert_up = false;

// The text is a number of the field within lo..hi (in the field's own steps).
bool holds(const ValueField& f, const char* text, int32_t lo, int32_t hi)
{
    const long double k = scale(f.d);
    long double v = 0;
    const bool number = typed(f, text, &v);
    if (f.nosign)
        v = std::fabs(v);  // an unsigned field drops the minus sign as it reads the value
    return number && std::fabs(v) < kTooLarge && std::llround(v * k) >= inward(f, lo, true) &&
           std::llround(v * k) <= inward(f, hi, false);
}

void refuse(HWND dlg, HWND c)
{
    SetFocus(c);
    SendMessageA(c, EM_SETSEL, 0, -1);
    // A check made as the control loses the focus runs before the focus has moved on: the
    // control takes it back once it has.
    PostMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
}

}  // namespace

bool vxk_form::check_value(HWND dlg, const void* overlay, const FHRANGE* range)
{
    ValueField f;
    const HWND c = overlay && value_field(overlay, &f) ? GetDlgItem(dlg, f.obidx) : nullptr;
    if (!c || !IsWindowEnabled(c) || !IsWindowVisible(c))
        return true;
    if (alert_up)
        return false;
    char text[256] = "";
    GetWindowTextA(c, text, sizeof text);
    if (c == refused && text == refused_text && !SendMessageA(c, EM_GETMODIFY, 0, 0)) {
        refuse(dlg, c);
        return false;
    }
    const int32_t lo = range ? range->lo : f.nosign ? 0 : -INT32_MAX;
    const int32_t hi = range ? range->hi : INT32_MAX;
    const long double k = scale(f.d);
    const long long lo_steps = inward(f, lo, true), hi_steps = inward(f, hi, false);
    if (holds(f, text, lo, hi)) {
        if (c == refused)
            refused = nullptr;
        return true;
    }
    std::string unit;
    if (f.measure) {
        const char* name = mca_mname(f.mdst);
        unit = std::string(" ") + std::string(name, strcspn(name, " "));
    }
    alert_up = true;
    fom_alert(kAlertBadValue, text, bound_text(lo_steps / k, f.d).c_str(), bound_text(hi_steps / k, f.d).c_str(),
              unit.c_str());
    alert_up = false;
    refused = c;
    refused_text = text;
    SendMessageA(c, EM_SETMODIFY, FALSE, 0);
    refuse(dlg, c);
    return false;
}

bool fom_chkvalue(HWND dlg, const void* overlay, const FHRANGE* range) { return vxk_form::check_value(dlg, overlay, range); }

bool fom_holdsvalue(HWND dlg, const void* overlay, const FHRANGE* range)
{
    ValueField f;
    const HWND c = overlay && value_field(overlay, &f) ? GetDlgItem(dlg, f.obidx) : nullptr;
    if (!c)
        return true;
    char text[256] = "";
    GetWindowTextA(c, text, sizeof text);
    return holds(f, text, range ? range->lo : f.nosign ? 0 : -INT32_MAX, range ? range->hi : INT32_MAX);
}

bool fom_getnum(HWND dlg, int id, int ndig, int32_t lo, int32_t hi, int32_t* out)
{
    OVR_NUMBER o{OVT_NUMBER, int16_t(id), 0, int16_t(ndig), 1};
    const FHRANGE range{o.obidx, lo, hi};
    if (!vxk_form::check_value(dlg, &o, &range))
        return false;
    get_fields(dlg, &o);
    *out = o.num;
    return true;
}

bool vxk_form::check_values(HWND dlg, const FHPB* pp)
{
    if (!pp->ovrlst)
        return true;
    for (void** p = pp->ovrlst; *p; ++p) {
        ValueField f;
        if (!value_field(*p, &f))
            continue;
        // Only the fields given a range are checked: the others read as they always did.
        const FHRANGE* range = nullptr;
        for (const FHRANGE* r = pp->rnglst; r && r->obidx != -1; ++r)
            if (r->obidx == f.obidx)
                range = r;
        if (range && !check_value(dlg, *p, range))
            return false;
    }
    return true;
}

int32_t fom_setted(TED* pted)
{
    setted = pted;
    return 0;
}

int32_t fom_snted(TED* pted)
{
    snted = pted;
    return 0;
}

namespace vxk_form {

void fill_overlays(HWND dlg, const FHPB* pp)
{
    if (!pp->ovrlst)
        return;
    for (void** p = pp->ovrlst; *p; ++p) {
        switch (*static_cast<const uint16_t*>(*p)) {
        case OVT_RBUT: {
            const auto* o = static_cast<const OVR_RBUT*>(*p);
            for (int16_t i = 0; o->poblst && o->poblst[i] != -1; ++i)
                check(dlg, o->poblst[i], i == o->sel);
            break;
        }
        case OVT_FLAGS: {
            const auto* o = static_cast<const OVR_FLAGS*>(*p);
            if (o->poblst)
                pair_flags(o->poblst, o->mask, [&](int16_t id, uint32_t bit) { check(dlg, id, o->flags & bit); });
            break;
        }
        case OVT_TEXT: {
            const auto* o = static_cast<const OVR_TEXT*>(*p);
            show_text(dlg, o->obidx, o->ptxt);
            break;
        }
        case OVT_STRING: {
            const auto* o = static_cast<const OVR_STRING*>(*p);
            SetDlgItemTextA(dlg, o->obidx, fom_frstr(o->sidx));
            break;
        }
        case OVT_NUMBER: {
            const auto* o = static_cast<const OVR_NUMBER*>(*p);
            WorkField f(o->ndig, o->nosign != 0);
            show_value(dlg, o->obidx, &f.ted, o->num, 0, 0);
            break;
        }
        case OVT_MNUM:
            fill_mnum(dlg, static_cast<const OVR_MNUM*>(*p));
            break;
        case OVT_XRBUT: {
            const auto* o = static_cast<const OVR_XRBUT*>(*p);
            for (int16_t i = 0; o->poblst && o->poblst[i] != -1; ++i)
                check(dlg, o->poblst[i], i == o->sel && i != o->none);
            break;
        }
        case OVT_PBAR: {
            const auto* o = static_cast<const OVR_PBAR*>(*p);
            if (const HWND c = GetDlgItem(dlg, o->boxobj)) {
                SetScrollRange(c, SB_CTL, 0, to_int(o->maxval), FALSE);
                SetScrollPos(c, SB_CTL, to_int(o->curval), TRUE);
            }
            break;
        }
        default:
            break;
        }
    }
}

void copy_back(HWND dlg, const FHPB* pp)
{
    if (!pp->ovrlst)
        return;
    for (void** p = pp->ovrlst; *p; ++p) {
        switch (*static_cast<const uint16_t*>(*p)) {
        case OVT_RBUT: {
            auto* o = static_cast<OVR_RBUT*>(*p);
            if (!o->poblst)
                break;
            const int16_t i = first_checked(dlg, o->poblst);
            if (i >= 0)
                o->sel = i;
            break;
        }
        case OVT_FLAGS: {
            auto* o = static_cast<OVR_FLAGS*>(*p);
            if (!o->poblst)
                break;
            uint32_t flags = 0;
            pair_flags(o->poblst, o->mask, [&](int16_t id, uint32_t bit) {
                if (checked(dlg, id))
                    flags |= bit;
            });
            o->flags = flags;
            break;
        }
        case OVT_TEXT:
        case OVT_NUMBER:
            get_fields(dlg, *p);
            break;
        case OVT_MNUM:
            read_mnum(dlg, static_cast<OVR_MNUM*>(*p));
            break;
        case OVT_XRBUT: {
            auto* o = static_cast<OVR_XRBUT*>(*p);
            if (!o->poblst)
                break;
            const int16_t i = first_checked(dlg, o->poblst);
            o->sel = i >= 0 ? i : o->none;
            break;
        }
        case OVT_PBAR: {
            auto* o = static_cast<OVR_PBAR*>(*p);
            if (const HWND c = GetDlgItem(dlg, o->boxobj))
                o->curval = static_cast<uint32_t>(GetScrollPos(c, SB_CTL));
            break;
        }
        default:
            break;
        }
    }
}

void fill_lists(HWND dlg, const FHPB* pp)
{
    if (!pp->sldlst)
        return;
    for (const FHSLD* l = pp->sldlst; l->up >= 0; ++l) {
        const HWND c = l->poblst ? GetDlgItem(dlg, l->poblst[0]) : nullptr;
        if (!c)
            continue;
        if (class_of(c) != CLS_LIST) {
            SetScrollRange(c, SB_CTL, 0, std::max(l->nentry, 0), TRUE);
            continue;
        }
        SendMessageA(c, LB_RESETCONTENT, 0, 0);
        // Single-selection boxes take the selected entry as their current one.
        const bool multi = (GetWindowLongA(c, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        FHSEL sel{};
        sel.par = pp->par;
        for (int32_t i = 0; i < l->nentry && pp->pscrtxt; ++i) {
            sel.entidx = i;
            sel.lstidx = static_cast<int16_t>(i);
            const char* text = pp->pscrtxt(&sel, 1);
            if (!text)
                continue;
            const LRESULT at = SendMessageA(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            if (at < 0)
                continue;
            if (multi)
                SendMessageA(c, LB_SETSEL, (sel.state & 1) ? TRUE : FALSE, at);
            else if (sel.state & 1)
                SendMessageA(c, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
        SendMessageA(c, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(l->numfe, 0)), 0);
    }
}

void write_units(HWND dlg, const FHPB* pp)
{
    if (!pp->mslst)
        return;
    for (const FHM* m = pp->mslst; m->mtype != -1; ++m) {
        char name[8] = "";
        std::strncpy(name, mca_mname(m->mtype), sizeof name - 1);
        if (char* blank = std::strchr(name, ' '))
            *blank = 0;
        for (const int16_t* id = m->poblst; id && *id != -1; ++id)
            SetDlgItemTextA(dlg, *id, name);
    }
}

bool list_notify(HWND dlg, FHPB* pp, int16_t id, int code)
{
    if ((code != LBN_SELCHANGE && code != LBN_DBLCLK) || !pp->sldlst)
        return false;
    int16_t index = 0;
    const FHSLD* l = pp->sldlst;
    for (; l->up >= 0 && !(l->poblst && l->poblst[0] == id); ++l)
        ++index;
    if (l->up < 0)
        return false;
    FHSEL sel{};
    sel.par = pp->par;
    sel.lstidx = index;
    sel.entidx = static_cast<int32_t>(SendDlgItemMessageA(dlg, id, LB_GETCURSEL, 0, 0));
    sel.obidx = static_cast<int16_t>(id + sel.entidx);
    sel.nclicks = code == LBN_DBLCLK ? 2 : 1;
    int32_t unused = 0;
    const int16_t answer = pp->pscrsel ? pp->pscrsel(&sel, &unused) : -1;
    if (code == LBN_SELCHANGE && sel.sclick == 0 && pp->psel)
        pp->psel(&sel);
    if (exit_test(dlg, pp, id))
        return true;
    if (answer == 0)
        fill_lists(dlg, pp);
    return true;
}

void select_call(HWND dlg, FHPB* pp, int16_t id, int16_t n)
{
    copy_back(dlg, pp);
    FHSEL sel{pp->par, -1, -1, id, n, 0, 0, 0, -1, 1};
    // A form that lists objects for psel without giving one gets nothing called.
    const int16_t answer = pp->psel ? pp->psel(&sel) : -1;
    if (answer == 0) {
        fill_lists(dlg, pp);
        InvalidateRect(dlg, nullptr, TRUE);
        UpdateWindow(dlg);
    } else if (answer != -1) {
        if (const HWND c = GetDlgItem(dlg, answer)) {
            InvalidateRect(c, nullptr, TRUE);
            UpdateWindow(c);
        }
    }
    fill_overlays(dlg, pp);
    if (sel.sclick != -1)
        simulate_click(dlg, sel.sclick, sel.snclicks);
}

void simulate_click(HWND dlg, int16_t id, int16_t n)
{
    const HWND c = GetDlgItem(dlg, id);
    if (!c)
        return;
    WORD code;
    switch (class_of(c)) {
    case CLS_BUTTON:
        code = n != 1 ? BN_DOUBLECLICKED : BN_CLICKED;
        break;
    case CLS_LIST:
        code = n != 1 ? LBN_DBLCLK : LBN_SELCHANGE;
        break;
    default:
        return;
    }
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(id), code), reinterpret_cast<LPARAM>(c));
}

}  // namespace vxk_form
