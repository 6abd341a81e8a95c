// Small kernel services: record fields, exchanges, comparisons without regard to case, numbers as
// text, the claim on the clipboard commands, and the "Frame Coordinates" dialog.

#include "vxk/kutil.h"

#include <cstring>
#include <utility>

#include "resource.h"
#include "vxk/alert.h"
#include "vxk/form.h"
#include "vxk/keycode.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"

namespace {

// Zero stands for no owner, so an id must be nonzero to hold the claim.
int32_t clipboard_owner = 0;

constexpr int32_t kMostSideMm = 5000;

// Fields of unknown alignment.
template <class T>
void add_to_field(void* pbuf, uint32_t ssize, uint32_t loff, uint32_t n, T add)
{
    // Starts at the field in the first record and moves on by whole records: with ssize 12, loff 4
    // and n 3 the fields at bytes 4, 16 and 28 are changed. The memcpy calls avoid reading or
    // writing a T at an address it may not be aligned for.
    auto* p = static_cast<unsigned char*>(pbuf) + loff;
    for (uint32_t i = 0; i < n; ++i, p += ssize) {
        T v;
        std::memcpy(&v, p, sizeof v);
        v = T(v + add);
        std::memcpy(p, &v, sizeof v);
    }
}

int16_t upper_difference(const char* s1, const char* s2)
{
    // Going through uint8_t keeps characters above 127 from becoming negative arguments.
    return int16_t(int(nkc_toupper(uint8_t(*s1))) - int(nkc_toupper(uint8_t(*s2))));
}

// The ruler origin of the current page; (0, 0) without a document.
int32_t ruler_origin(int32_t* px, int32_t* py)
{
    *px = *py = 0;
    if (pgm_gchdoc() == 0)
        return 0;
    PINFO pi{};
    int32_t r = pgm_pinfo(0, -1, &pi);
    if (r < 0)
        return r;
    // hlplo takes precedence over hfplo; with neither set the origin stays (0, 0), which is not an
    // error.
    const int32_t plo = pi.hlplo ? pi.hlplo : pi.hfplo;
    if (plo == 0)
        return 0;
    PLO rec{};
    if ((r = emm_get(plo, 0, sizeof rec, &rec)) < 0)
        return r;
    *px = rec.rulxoff;
    *py = rec.rulyoff;
    return 0;
}

}  // namespace

void x_offadd(void* pbuf, uint32_t ssize, uint32_t loff, uint32_t n, int32_t ladd)
{
    add_to_field(pbuf, ssize, loff, n, ladd);
}

void x_woffadd(void* pbuf, uint32_t ssize, uint32_t loff, uint32_t n, int16_t wadd)
{
    add_to_field(pbuf, ssize, loff, n, wadd);
}

void x_exgb(char* a, char* b) { std::swap(*a, *b); }
void x_exgub(uint8_t* a, uint8_t* b) { std::swap(*a, *b); }
void x_exgw(int16_t* a, int16_t* b) { std::swap(*a, *b); }
void x_exguw(uint16_t* a, uint16_t* b) { std::swap(*a, *b); }
void x_exgl(int32_t* a, int32_t* b) { std::swap(*a, *b); }
void x_exgul(uint32_t* a, uint32_t* b) { std::swap(*a, *b); }

int16_t x_cistrcmp(const char* s1, const char* s2)
{
    // The end of s2 needs no test of its own, because its terminator differs from a character of
    // s1 and stops the loop. "Abc" against "aBd" stops at the third character and gives a negative
    // result.
    while (*s1 && nkc_toupper(uint8_t(*s1)) == nkc_toupper(uint8_t(*s2))) {
        ++s1;
        ++s2;
    }
    return upper_difference(s1, s2);
}

int16_t x_cistrncmp(const char* s1, const char* s2, uint32_t len)
{
    uint32_t i = 0;
    while (i < len && *s1 && nkc_toupper(uint8_t(*s1)) == nkc_toupper(uint8_t(*s2))) {
        ++s1;
        ++s2;
        ++i;
    }
    // Reaching len means no difference was found in that range: "Page1" and "PAGE2" are equal for
    // len 4 but not for len 5. With len 0 the strings are not read.
    return i == len ? 0 : upper_difference(s1, s2);
}

// The sign is written for negative values in whatever base, so -255 in base 16 gives "-ff". The
// buffer must hold up to 34 bytes: sign, 32 binary digits and terminator. A base outside 2 to 16
// gives an empty string.
char* x_itoa(int32_t value, char* buffer, int32_t base)
{
    static const char digits[] = "0123456789abcdef";
    char* p = buffer;
    if (base < 2 || base > 16) {
        *p = '\0';
        return buffer;
    }
    // The magnitude as unsigned, so that the most negative value has one too.
    uint32_t m = uint32_t(value);
    if (value < 0) {
        *p++ = '-';
        // Unsigned subtraction is defined for the extreme case too: -2147483648 becomes
        // 2147483648, which an int32_t could not hold.
        m = 0u - m;
    }
    char rev[32];
    int n = 0;
    // Digits come out lowest first and are reversed below. The body runs at least once, so 0 gives
    // "0".
    do {
        rev[n++] = digits[m % uint32_t(base)];
        m /= uint32_t(base);
    } while (m);
    while (n)
        *p++ = rev[--n];
    *p = '\0';
    return buffer;
}

// A claim succeeds only while nobody holds it, so even the holder gets -1 for claiming twice.
// Releasing takes the id that made the claim.
int32_t wcb_redirect(int32_t id, int16_t setflag)
{
    if (setflag) {
        if (clipboard_owner != 0)
            return -1;
        clipboard_owner = id;
        return 0;
    }
    if (clipboard_owner != id)
        return -1;
    clipboard_owner = 0;
    return 0;
}

int32_t wcb_getid() { return clipboard_owner; }

int16_t usi_coedit(uint16_t mask, int16_t field, int16_t smtype, int16_t dmtype, int32_t pfr[4])
{
    constexpr int16_t kCancelled = 160;
    // The low four bits choose the fields to show; with none of them set there is nothing to ask.
    if ((mask & 0xF) == 0)
        return kCancelled;
    int32_t ox = 0, oy = 0;
    if (int32_t r = ruler_origin(&ox, &oy); r < 0) {
        fom_stat(r);
        return kCancelled;
    }
    // Positions are shown relative to the ruler origin and sizes as they are. With an origin of
    // 1000, a stored x of 5000 appears as 4000, and the origin is added back when the result is
    // stored.
    const int32_t shown[4] = {pfr[0] - ox, pfr[1] - oy, pfr[2], pfr[3]};
    OVR_MNUM fields[4];
    void* overlays[5] = {};
    // Per field: shown or hidden with its label and unit.
    FHOMR rules[3 * 4 + 1];
    int nrule = 0;
    for (int i = 0; i < 4; ++i) {
        const int16_t id = int16_t(IDC_COEDIT_X + i);
        fields[i] = OVR_MNUM{OVT_MNUM, id, shown[i], smtype, dmtype, 0, int16_t(i >= 2)};
        overlays[i] = &fields[i];
        const int16_t cmd = (mask >> i) & 1 ? FHC_CLRFLAG : FHC_SETFLAG;
        for (int16_t obj : {id, int16_t(IDC_COEDIT_XLABEL + i), int16_t(IDC_COEDIT_XUNIT + i)})
            rules[nrule++] = FHOMR{cmd, obj, FHF_HIDDEN, 0, 0, 0};
    }
    rules[nrule] = FHOMR{FHOMR_END, 0, 0, 0, 0, 0};
    int16_t units[] = {IDC_COEDIT_XUNIT, IDC_COEDIT_XUNIT + 1, IDC_COEDIT_XUNIT + 2, IDC_COEDIT_XUNIT + 3, -1};
    FHM labels[] = {{dmtype, units}, {-1, nullptr}};

    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = IDD_COEDIT;
    // A field number outside 0 to 3 puts the cursor in the first field.
    pb.defedobj = int16_t(IDC_COEDIT_X + (field >= 0 && field < 4 ? field : 0));
    pb.defok = IDOK_COEDIT;
    pb.defcancel = IDCANCEL_COEDIT;
    pb.omropen = rules;
    pb.ovrlst = overlays;
    // A frame of no width or height is no frame; none is larger than the largest page, 5 m.
    const int32_t most = mca_m(mca_m(kMostSideMm * 1000, MEA_PIXEL, MEA_BASE, 25400000, 0), MEA_BASE, smtype, 0, 0);
    const FHRANGE ranges[] = {{int16_t(IDC_COEDIT_X + 2), 1, most}, {int16_t(IDC_COEDIT_X + 3), 1, most}, {-1, 0, 0}};
    pb.rnglst = ranges;
    pb.mslst = labels;
    MMPB* mm = set_mmpb();
    const int16_t saved = mm->formpos;
    // The form position is changed for this form alone and put back as soon as it closes, before
    // the exit is examined.
    mm->formpos = 1;
    const int16_t exit = fom_fhand(&pb);
    mm->formpos = saved;
    if (exit != IDOK_COEDIT)
        return kCancelled;

    int32_t v[4] = {fields[0].num, fields[1].num, fields[2].num, fields[3].num};
    // When one side was edited, the other follows in the same ratio: a 200 by 100 frame set to
    // width 300 gets height 150. If both were edited they are taken as entered, and a zero
    // starting side is not used as a divisor.
    if (mask & UCO_PROPORTIONAL) {
        const bool w_changed = v[2] != shown[2];
        const bool h_changed = v[3] != shown[3];
        if (!w_changed && h_changed && shown[3] != 0)
            v[2] = mca_qmul(v[2], v[3], shown[3]);
        else if (w_changed && shown[2] != 0 && !h_changed)
            v[3] = mca_qmul(v[3], v[2], shown[2]);
    }
    pfr[0] = v[0] + ox;
    pfr[1] = v[1] + oy;
    pfr[2] = v[2];
    pfr[3] = v[3];
    return 0;
}
