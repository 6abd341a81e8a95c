// Text-edit fields: building them, showing them in edit controls, reading typed text back as
// fixed-point digits, and fitting a template's decimal point to a unit.

#include <algorithm>
#include <cstring>
#include <string>

#include "interact/formint.h"
#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/ted.h"
#include "vxk/tedfloat.h"
#include "vxwin/dialogs.h"

namespace {

// Templates and control texts beyond this are outside the contract; nothing is read past it.
constexpr size_t kShownMax = 39;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* template_of(const TED* pted) { return pted && pted->ptmplt ? pted->ptmplt : ""; }

// A number overlay read back through a working field: typed in unit itype, kept in otype.
template <typename Overlay>
void read_number(HWND hdlg, Overlay* o, int16_t itype, int16_t otype)
{
    if (!GetDlgItem(hdlg, o->obidx))
        return;
    vxk_form::WorkField f(o->ndig, o->nosign != 0);
    fhGetDlgItemTED(hdlg, o->obidx, &f.ted);
    o->num = mca_atom(itype, otype, &f.ted);
}

}  // namespace

void build_ted(TED* pted, int16_t ndigits)
{
    if (!pted)
        return;
    if (pted->ptmplt && pted->tmplen >= 0) {
        make_str(pted->ptmplt, '_', pted->tmplen);
        const int dot = pted->tmplen - 1 - ndigits;
        if (ndigits > 0 && dot >= 0)
            pted->ptmplt[dot] = '.';
    }
    if (pted->ptext && pted->txtlen >= 0)
        make_str(pted->ptext, ' ', pted->txtlen);
}

char* make_str(char* pstr, char ch, int16_t cnt)
{
    if (!pstr)
        return pstr;
    const int n = std::max<int>(cnt, 0);
    std::memset(pstr, ch, static_cast<size_t>(n));
    pstr[n] = 0;
    return pstr;
}

void check_tmplt(const TED* pted, int16_t* pre, int16_t* post)
{
    const char* t = template_of(pted);
    const size_t len = std::strlen(t);
    const char* dot = std::strchr(t, '.');
    const size_t before = dot ? static_cast<size_t>(dot - t) : len;
    if (pre)
        *pre = static_cast<int16_t>(before);
    if (post)
        *post = static_cast<int16_t>(dot ? len - before - 1 : 0);
}

void fhSetDlgItemTED(HWND hdlg, int id, const TED* pted)
{
    char shown[kShownMax + 1] = {};
    const char* tmplt = template_of(pted);
    const char* text = pted && pted->ptext ? pted->ptext : "";
    const size_t n = strnlen(tmplt, kShownMax);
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

void fhGetDlgItemTED(HWND hdlg, int id, TED* pted)
{
    if (!pted || !pted->ptext || pted->txtlen < 0)
        return;
    int16_t pre = 0, post = 0;
    check_tmplt(pted, &pre, &post);
    char typed[kShownMax + 1] = "";
    GetDlgItemTextA(hdlg, id, typed, sizeof typed);

    const char* s = typed;
    std::string digits;
    while (is_space(*s))
        ++s;
    if (*s == '-') {
        if (!(pted->pvalid && pted->pvalid[0] == '9'))
            digits += '-';
        ++s;
    }
    while (is_space(*s))
        ++s;
    // The first place of the integer part stays free for the sign.
    for (int n = 0; is_digit(*s) && n < pre - 1; ++n)
        digits += *s++;
    int decimals = 0;
    if (*s == '.' || *s == ',') {
        ++s;
        for (; is_digit(*s) && decimals < post; ++decimals)
            digits += *s++;
    }
    digits.append(static_cast<size_t>(std::max(post - decimals, 0)), '0');

    // Right-aligned in txtlen characters; what does not fit is lost on the left.
    const size_t len = static_cast<size_t>(pted->txtlen);
    if (digits.size() > len)
        digits.erase(0, digits.size() - len);
    make_str(pted->ptext, ' ', static_cast<int16_t>(len - digits.size()));
    std::memcpy(pted->ptext + (len - digits.size()), digits.c_str(), digits.size() + 1);
}

int16_t fom_adjust(TED* pted, int16_t mtype)
{
    if (!pted || !pted->ptmplt)
        return 0;
    int64_t q;
    if (mtype < 0) {
        // A plain number: the decimal count is the low byte of the negated type.
        const int d = (-static_cast<int>(mtype)) & 0xFF;
        if (d == 0)
            return 0;
        q = 1;
        for (int i = 0; i < d && q <= INT32_MAX; ++i)
            q *= 10;
    } else {
        int32_t mul = 0, div = 0;
        mca_mget(mtype, &mul, &div);
        q = div ? static_cast<int64_t>(static_cast<uint32_t>(mul)) / static_cast<uint32_t>(div) : 0;
    }
    char* t = pted->ptmplt;
    char* first = std::strchr(t, '_');
    char* last = std::strrchr(t, '_');
    if (!first)
        return 0;
    const int run = static_cast<int>(last - first) + 1;
    if (run < 3)
        return 0;
    const char* old_dot = std::find(first, last + 1, '.');
    std::fill(first, last, '_');

    int decimals = 0;
    for (; q > 1; q /= 10)
        ++decimals;
    if (mtype >= 0 && run < 11)
        decimals = decimals * run / 11;
    decimals = std::clamp(decimals, 1, run - 2);
    char* dot = last - decimals;
    *dot = '.';
    return dot != old_dot ? 1 : 0;
}

void get_fields(HWND hdlg, void* povr)
{
    // A missing control keeps the value.
    if (!povr)
        return;
    switch (*static_cast<const uint16_t*>(povr)) {
    case OVT_TEXT: {
        auto* o = static_cast<OVR_TEXT*>(povr);
        if (o->ptxt && GetDlgItem(hdlg, o->obidx))
            GetDlgItemTextA(hdlg, o->obidx, o->ptxt, 255);
        break;
    }
    case OVT_NUMBER:
        read_number(hdlg, static_cast<OVR_NUMBER*>(povr), MEA_BASE, MEA_BASE);
        break;
    case OVT_MNUM: {
        auto* o = static_cast<OVR_MNUM*>(povr);
        read_number(hdlg, o, o->mdst, o->msrc);
        break;
    }
    default:
        break;
    }
}

namespace vxk_form {

WorkField::WorkField(int16_t ndig, bool nosign)
{
    valid[0] = nosign ? '9' : '8';
    ted.ptext = text;
    ted.ptmplt = tmplt;
    ted.pvalid = valid;
    ted.txtlen = kText;
    ted.tmplen = kTemplate;
    build_ted(&ted, std::min<int16_t>(ndig, kTemplate - 2));
}

}  // namespace vxk_form

void set_float(HWND hDlg, int id, int16_t sign, int16_t ndig, int32_t val)
{
    vxk_form::WorkField f(ndig, sign == 0);
    mca_ltoa(val, &f.ted);
    fhSetDlgItemTED(hDlg, id, &f.ted);
}

int32_t get_float(HWND hDlg, int id, int16_t sign, int16_t ndig)
{
    vxk_form::WorkField f(ndig, sign == 0);
    fhGetDlgItemTED(hDlg, id, &f.ted);
    return mca_atol(&f.ted);
}

namespace vxk_form {

void show_value(HWND dlg, int id, TED* pted, int32_t num, int16_t msrc, int16_t mdst)
{
    mca_mtoa(num, msrc, mdst, pted);
    const LRESULT sel = SendDlgItemMessageA(dlg, id, EM_GETSEL, 0, 0);
    fhSetDlgItemTED(dlg, id, pted);
    SendDlgItemMessageA(dlg, id, EM_SETSEL, LOWORD(sel), HIWORD(sel));
}

}  // namespace vxk_form
