// The separation module: its entry, the settings look-up and the separation, conversion and
// linearisation services of 'xCOL'.

#include <cstddef>
#include <cstring>

#include "../common/colourlib.h"
#include "engine.h"
#include "mstart.h"
#include "separation.h"
#include "sepres.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/debug.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/resources.h"

// Answers the program's separation requests and owns the curves they use. mod_init loads the
// texts, resets the tables, creates seven default curves and links a settings segment built by
// newttls to the program's list; mod_exec gives a document such a segment before the dialog opens,
// if it has none. mod_xfunc leads to find_info, which looks up the settings, and to separate,
// which reads the curves in them. The default curves have to exist before newttls runs, because it
// copies them when the curve file cannot be used.
TTD mytlts[kCurves];
TTFPB ttdial;

namespace {

constexpr int kCurveEntries = 256;
constexpr uint32_t kCurveSize = sizeof(TLT) + kCurveEntries;
constexpr int kColourTablePath = 17;
constexpr int16_t kAlertNoDocument = 43;

// The curves' names and pens, in segment order.
constexpr int kNames[kCurves] = {IDS_BLACK_FROM_CYAN, IDS_BLACK_FROM_YELLOW, IDS_BLACK_FROM_MAGENTA,
                                 IDS_BLACK_LINEARITY, IDS_CYAN_LINEARITY, IDS_YELLOW_LINEARITY,
                                 IDS_MAGENTA_LINEARITY};
constexpr int32_t kPens[kCurves] = {13, 14, 15, 1, 5, 6, 7};
char names[kCurves][80];
char title[80];

int32_t curves = 0;  // the program's default settings, in MMPB.dxmdlst while loaded

void mod_reloc()
{
    for (int i = 0; i < kCurves; ++i) {
        LoadStringA(_hModule, UINT(kNames[i]), names[i], sizeof names[i]);
        // The descriptor keeps only a pointer, which is why the texts live in static buffers.
        mytlts[i].pname = names[i];
        mytlts[i].color = kPens[i];
    }
    LoadStringA(_hModule, IDS_SETCONTROLLINE, title, sizeof title);
    ttdial = TTFPB{};
    ttdial.phd = title;
    ttdial.ntt = kCurves;
    ttdial.pttd = mytlts;
    ttdial.gridw = ttdial.gridh = 32;
    ttdial.pext = "VK7";
    ttdial.type = SEP_FILETYPE;
}

int32_t newtt(int i)
{
    mytlts[i].htlt = 0;
    return dsm_ocreate(RK_TLT, 0, &mytlts[i].htlt);
}

// A curve fit to be read as a table: a tone table of at least 256 entries.
bool is_curve(int32_t h)
{
    GSH g{};
    uint32_t size = 0;
    // The plane functions index a curve with any byte value, so a shorter record would be read
    // past its end.
    return h && emm_get(h, 0, sizeof g, &g) >= 0 && g.type == RK_TLT && emm_size(h, &size) >= 0 &&
           size >= kCurveSize;
}

// Copies seven curves into a segment.
int32_t link_copies(int32_t seg, const int32_t (&from)[kCurves])
{
    for (int i = 0; i < kCurves; ++i) {
        int32_t copy = 0;
        int32_t r = dsm_ocopy(from[i], &copy, nullptr, 0);
        if (r < 0)
            return r;
        if ((r = xl_linkseg(seg, copy)) < 0) {
            // A copy that could not be linked belongs to no segment and has to go here; those
            // linked before it go with the segment, which newttls deletes.
            dsm_odelete(copy);
            return r;
        }
    }
    return 0;
}

// The seven curves of the curve file, when it holds them.
bool file_curves(int32_t root, int32_t (&out)[kCurves])
{
    uint32_t n = 0;
    if (dsm_lstnum(root, &n) < 0 || n < uint32_t(kCurves))
        return false;
    for (int i = 0; i < kCurves; ++i)
        if (dsm_lstsub(root, uint32_t(i), &out[i]) < 0 || !is_curve(out[i]))
            return false;
    return true;
}

// Separation with the curves of the settings in force, each locked while it is read.
int32_t separate(MXFP_CS_SEP* pb)
{
    // Tone tables belong to pictures: ptt[0] serves pixel byte 0 through entry 10, and ptt[1] to
    // ptt[3] serve bytes 1 to 3 through entries 7 to 9. A null pointer leaves the tone unchanged.
    if (pb->hcds) {
        tables_identity();
    } else {
        tlts[10] = pb->ptt[0] ? pb->ptt[0] : lintt;
        for (int i = 1; i < 4; ++i)
            tlts[6 + i] = pb->ptt[i] ? pb->ptt[i] : lintt;
    }
    int32_t locked[kCurves] = {};
    for (int i = 0; i < kCurves; ++i) {
        tlts[i] = lintt;
        int32_t h = 0;
        // A missing or unfit curve leaves the identity in place, so a separation without settings
        // still runs.
        if (!pb->hfxmd || dsm_lstsub(pb->hfxmd, uint32_t(i), &h) < 0 || !is_curve(h))
            continue;
        void* p = nullptr;
        uint32_t size = 0;
        if (emm_read(h, &p, &size) < 0)
            continue;
        if (size >= kCurveSize) {
            // The table points into the locked record, so the lock has to last until the
            // separation has ended.
            tlts[i] = static_cast<const uint8_t*>(p) + sizeof(TLT);
            locked[i] = h;
        } else {
            emm_eread(h);
        }
    }
    // The kernel asks for one direct colour as a one-pixel picture with no destination: its
    // plate value is the answer's intensity, as for a colour definition.
    if (!pb->hcds && !pb->dst && pb->window.w == 1 && pb->window.h == 1)
        pb->dst = &pb->intens;
    int32_t r = pb->hcds ? sepsingle(pb) : seppic(pb);
    for (int i = kCurves - 1; i >= 0; --i)
        if (locked[i]) {
            // An unlock that fails replaces the result, even a good one. The entry then returns to
            // the identity, so that no pointer to an unlocked curve remains.
            if (const int32_t u = emm_eread(locked[i]); u < 0)
                r = u;
            tlts[i] = lintt;
        }
    return r;
}

int32_t set_linearisation(const MXFP_CS_SETLIN* s)
{
    // A null entry leaves that plate's table as it was; the others are copied and last until they
    // are set again or engine_reset runs.
    for (int i = 0; i < 4; ++i)
        if (s->ptab[i])
            std::memcpy(lintabs[i], s->ptab[i], 256);
    return 0;
}

}  // namespace

void sep_report(int32_t status)
{
    if (status < 0 && status != XL_NOTHING)
        db_outstr("SEP: %s", db_stsym(status));
}

int32_t newttls(int32_t* news)
{
    int32_t r = xl_newseg(news, SEP_SUBTYPE, 0);
    if (r < 0)
        return r;
    char fspec[FIM_PATHLEN] = {};
    int32_t root = 0;
    int32_t from[kCurves] = {};
    const char* file = _frstr(IDS_CURVEFILE);
    const bool loaded = fim_fsmake(fspec, set_spb()->paths[kColourTablePath], file) >= 0 &&
                        dsm_xload(fspec, SEP_FILETYPE, &root) >= 0 && file_curves(root, from);
    // file_curves may have filled part of the list before it gave up, so all seven entries are set
    // anew.
    if (!loaded)
        for (int i = 0; i < kCurves; ++i)
            from[i] = mytlts[i].htlt;
    r = link_copies(*news, from);
    // The segment holds copies, so the tree read from the file can go whether or not the copying
    // worked.
    if (root)
        dsm_odelete(root);
    if (r < 0) {
        sep_report(r);
        xl_delseg(news);
    }
    return r;
}

int32_t find_info(MXFP_CS_SEP* pb)
{
    return xl_settings(pb->hdoc, pb->hmpgh, pb->hfrh, &pb->hdxmd, &pb->hfxmd, SEP_SUBTYPE,
                       "COLSEP : Keine dxmdlst in find_info");
}

int32_t mod_init(XM_EDIS* xm)
{
    xl_init(SEP_ID, SEP_XID, SEP_VERSION, xm->pfnc);
    xm->mod_id = uint32_t(SEP_ID);
    xm->mod_xid = uint32_t(SEP_XID);
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    pfnc = xm->pfnc;
    pmmpb = set_mmpb();
    mod_reloc();
    engine_reset();
    int32_t r = 0;
    for (int i = 0; i < kCurves && r >= 0; ++i)
        r = newtt(i);
    if (r >= 0 && (r = newttls(&curves)) >= 0 && (r = xl_linkseg(pmmpb->dxmdlst, curves)) < 0)
        xl_delseg(&curves);
    // A failure is only reported: the module still starts, since separate can work with identity
    // curves.
    sep_report(r);
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    ttdial.pttd = mytlts;
    int32_t doc = 0;
    if (xl_getdoc(&doc) < 0) {
        fom_alert(kAlertNoDocument);
        return 0;
    }
    int32_t seg = 0;
    if (xl_getxmd(doc, &seg, SEP_SUBTYPE) < 0 || !seg) {
        int32_t r = newttls(&seg);
        if (r >= 0 && (r = xl_linkseg(doc, seg)) < 0)
            xl_delseg(&seg);
        sep_report(r);
    }
    return user_dialog();
}

int32_t mod_exit(XM_EDIS*)
{
    if (curves)
        sep_report(xl_unlkdel(pmmpb->dxmdlst, &curves));
    for (TTD& t : mytlts)
        if (t.htlt && dsm_odelete(t.htlt) >= 0)
            t.htlt = 0;
    xl_exit();
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    // Without a parameter block the four known services answer -20 and other numbers keep the
    // status for an unknown service.
    if (!par)
        return fnc >= 0 && fnc <= 3 ? -20 : SEP_BADMODE;
    switch (fnc) {
    case 0: return find_info(static_cast<MXFP_CS_SEP*>(par));
    case 1: return separate(static_cast<MXFP_CS_SEP*>(par));
    // Conversions start from identity tables, so tones set for an earlier picture do not reach
    // them.
    case 2: tables_identity(); return conv_col(static_cast<MXFP_CS_CONV*>(par));
    case 3: return set_linearisation(static_cast<const MXFP_CS_SETLIN*>(par));
    default: return SEP_BADMODE;
    }
}
