// The linearisation module: four output curves (cyan, yellow, magenta, black) that compensate the
// output device, edited in the curve editor, built from measured tones, and handed by the raster
// manager to the separation module.

#include <cstring>

#include "../../layout/curvedit/curvedit.h"
#include "linres.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/numfield.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

// The tone position of measured field i (5 %, 10 % ... 100 %), and a curve built from the twenty
// measured values (percent; the dialog takes none outside 0 to 100, and a caller's are brought
// inside).
uint8_t lin_position(int i);
void lin_generate(const int* values, uint8_t* absolute);

namespace {

constexpr uint32_t kId = 0x504C494E;   // 'PLIN'
constexpr uint32_t kXid = 0x78544C54;  // 'xTLT'
constexpr uint32_t kFileType = 0x564B4C34;  // 'VKL4'
constexpr int kCurves = 4;
constexpr uint32_t kCurveSize = sizeof(TLT) + 256;
constexpr int kCurvePath = 9;
constexpr int16_t kAlertMethod = 218;
constexpr int kTable = 68;
constexpr int kFirstField = 102;
constexpr int kFields = 20;

VX_MBOX_PACKED_BEGIN
struct Layout {
    _MBOX box;
};
VX_MBOX_PACKED_END
const Layout layout = {{MBOX_VERSION, 0, IDS_NAME, 0, 0, 0}};

MBHAND mbh{};
bool redirected = false;
int32_t hlist = 0;  // the curve list, 0 until loaded or first edited
TTD ttd[kCurves];
char names[kCurves][80];
char title[80];
constexpr int32_t kPens[kCurves] = {5, 6, 7, 1};

bool is_curve(int32_t h)
{
    GSH g{};
    uint32_t size = 0;
    return h && emm_get(h, 0, sizeof g, &g) >= 0 && g.type == RK_TLT && emm_size(h, &size) >= 0 &&
           size >= kCurveSize;
}

// A loaded list holds four curves of at least 256 entries.
bool valid_list(int32_t h)
{
    GSH g{};
    uint32_t n = 0;
    if (emm_get(h, 0, sizeof g, &g) < 0 || g.type != RK_GSL || dsm_lstnum(h, &n) < 0 || n < kCurves)
        return false;
    for (uint32_t i = 0; i < kCurves; ++i) {
        int32_t c = 0;
        if (dsm_lstsub(h, i, &c) < 0 || !is_curve(c))
            return false;
    }
    return true;
}

int32_t newtt(int32_t* h) { return dsm_ocreate(RK_TLT, 0, h); }

// A new list of four identity curves.
int32_t newttls(int32_t* list)
{
    int32_t r = dsm_ocreate(RK_GSL, RK_TLT, list);
    for (int i = 0; i < kCurves && r >= 0; ++i) {
        int32_t c = 0;
        if ((r = newtt(&c)) >= 0 && (r = dsm_link(c, *list)) < 0)
            dsm_odelete(c);
    }
    if (r < 0 && *list) {
        dsm_odelete(*list);
        *list = 0;
    }
    return r;
}

// Runs the editor on the descriptors; 0 when confirmed.
int32_t wpic_ttform(TTD* descr)
{
    TTD t[kCurves];
    std::memcpy(t, descr, sizeof t);
    TTFPB pb{};
    pb.phd = title;
    pb.ntt = kCurves;
    pb.pttd = t;
    pb.gridw = pb.gridh = 32;
    pb.pext = "VK4";
    pb.type = kFileType;
    const int32_t r = pic_ttformWin(&pb);
    if (r != 1)
        return r;
    std::memcpy(descr, t, sizeof t);
    return 0;
}

int32_t pct_of(uint8_t v) { return (v * 100 + 127) / 255; }

// Rounds n / d half away from zero (d > 0).
int round_div(int n, int d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

INT_PTR CALLBACK dlg_absolute(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    static CEPB* rec = nullptr;
    switch (msg) {
    case WM_INITDIALOG:
        rec = reinterpret_cast<CEPB*>(lp);
        fom_formadj(dlg, -1);
        for (int i = 0; i < kFields; ++i)
            SetDlgItemInt(dlg, kFirstField + i, UINT(pct_of(rec->Absolute[lin_position(i)])), FALSE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
        } else if (LOWORD(wp) == IDOK) {
            // A tone is a percentage: anything else is refused with the value alert, the field
            // keeping the focus and its text.
            int values[kFields];
            for (int i = 0; i < kFields; ++i) {
                int32_t tone = 0;
                if (!fom_getnum(dlg, kFirstField + i, 0, 0, 100, &tone))
                    return TRUE;
                values[i] = int(tone);
            }
            lin_generate(values, rec->Absolute);
            EndDialog(dlg, IDOK);
        }
        return TRUE;
    default: return FALSE;
    }
}

// "Table" in the editor: the displayed curve built from tones measured on the output.
bool apl_absval(HWND dlg, int id)
{
    if (id != kTable)
        return false;
    if (fom_alert(kAlertMethod) != 1)
        return true;
    CEPB* rec = curvedit_current();
    if (!rec)
        return true;
    SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_GET, 0, reinterpret_cast<LPARAM>(rec));
    if (DialogBoxParamA(reinterpret_cast<HINSTANCE>(_hModule), MAKEINTRESOURCEA(IDD_GENERATE), dlg, dlg_absolute,
                        reinterpret_cast<LPARAM>(rec)) != IDOK)
        return true;
    SendDlgItemMessageA(dlg, IDC_CE_CURVE, CEM_SET, 0, reinterpret_cast<LPARAM>(rec));
    curvedit_setmode(dlg, CE_FREEHAND);
    return true;
}

}  // namespace

uint8_t lin_position(int i) { return uint8_t(((5 * i + 5) * 255 + 50) / 100); }

void lin_generate(const int* values, uint8_t* absolute)
{
    int prev = 0;
    for (int i = 0; i < kFields; ++i) {
        const int p = lin_position(i);
        const int v = values[i] > 100 ? 100 : values[i] < 0 ? 0 : values[i];
        absolute[p] = uint8_t((v * 255 + 50) / 100);
        for (int j = prev + 1; j < p; ++j)
            absolute[j] = uint8_t(absolute[prev] + round_div((j - prev) * (absolute[p] - absolute[prev]), p - prev));
        prev = p;
    }
}

int32_t lin_load(int32_t* list)
{
    char fspec[FIM_PATHLEN] = {};
    char file[80] = {};
    LoadStringA(_hModule, IDS_CURVEFILE, file, sizeof file);
    int32_t h = 0;
    int32_t r = fim_fsmake(fspec, set_spb()->paths[kCurvePath], file);
    if (r < 0 || (r = dsm_xload(fspec, kFileType, &h)) < 0)
        return r;
    if (!valid_list(h)) {
        dsm_odelete(h);
        return -25;
    }
    if (!*list) {
        *list = h;
        return 0;
    }
    return dsm_clrswap(*list, h, 0);
}

int32_t lin_edit(int32_t* list)
{
    for (int i = 0; i < kCurves; ++i) {
        LoadStringA(_hModule, UINT(IDS_CYAN + i), names[i], sizeof names[i]);
        ttd[i] = TTD{0, names[i], kPens[i]};
    }
    int32_t r = *list ? 0 : newttls(list);
    for (int i = 0; i < kCurves && r >= 0; ++i)
        r = dsm_lstsub(*list, uint32_t(i), &ttd[i].htlt);
    if (r < 0)
        return fom_stat(r);
    curvedit_command(apl_absval);
    r = wpic_ttform(ttd);
    curvedit_command(nullptr);
    if (r == 0)
        ras_update();  // the separation module keeps copies of the tables
    return r;
}

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    LoadStringA(_hModule, IDS_TITLE, title, sizeof title);
    mst_mbhand(&mbh, kId, kXid, &layout);
    if (mst_init(xm, &mbh, IDB_NORMAL, IDB_SELECTED) < 0)
        return -1;
    const int32_t r = evn_redirect(int32_t(kId), EV_MODCHG, 1);
    if (r < 0) {
        fom_stat(r);
        mst_exit(&mbh);
        return -1;
    }
    redirected = true;
    lin_load(&hlist);
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }

int32_t mod_exit(XM_EDIS*)
{
    if (redirected)
        evn_redirect(int32_t(kId), EV_MODCHG, 0);
    redirected = false;
    mst_exit(&mbh);
    if (hlist && dsm_odelete(hlist) >= 0)
        hlist = 0;
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    if (evd->t.type != EV_MODCHG || evd->defmod != mbh.modnum)
        return EV_NOTCONSUMED;
    if (evd->t.spec2 == mbh.modnum)
        lin_edit(&hlist);
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (fnc == 1 && par)
        static_cast<MXFP_TLTLIST*>(par)->hlist = hlist;
    return 0;
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
