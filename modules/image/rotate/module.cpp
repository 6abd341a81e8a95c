// The rotation module: its place in the module bar with one box (the angle, anti-aliasing and
// masking toggles, rotate, copy and rotate, rotate and cut, paste original, delete saved image)
// and the commands that turn the selected picture frames of the current page.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "rotateres.h"
#include "selected.h"
#include "turn.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/form.h"
#include "vxk/docman.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/resources.h"

namespace {

constexpr uint32_t kTurnId = vx_fourcc("TURN");
constexpr uint16_t kPictureFrames = 0x0F02;
constexpr uint8_t kAnti = 0, kMask = 1, kRotate = 15, kCopy = 16, kCut = 18, kPaste = 19, kDelete = 20;
constexpr int kAlertType = 0, kAlertNoFrame = 1, kAlertNoSource = 3;
constexpr int16_t kGroupKind = 6;
constexpr uint8_t kMaskGroup = 4;
constexpr uint16_t kKeptVersion = 0x100;
constexpr int16_t kKeptCopyType = 2;

VX_MBOX_PACKED_BEGIN
struct BoxDef {
    _MBOX box;
    _SMHD head;
    _SMDEF list;
    _MITEM items[8];
};
VX_MBOX_PACKED_END

const BoxDef boxdef = {
    {MBOX_VERSION, 1, IDS_BOX, 110, 281, IDS_BOXHELP},
    {0, 8, 2, 2, 25, 21, IDB_BOX, IDB_BOXSEL, IDS_GROUPHELP},
    {uint32_t(sizeof(_SMDEF) + 8 * sizeof(_MITEM))},
    {{MIT_MEDIT, 70, 37, 176, 72, 24, IDS_ANGLEHELP},
     {MIT_ICON, kAnti, 1, 28, 33, 33, IDS_ANTIHELP},
     {MIT_ICON, kMask, 39, 28, 34, 33, IDS_MASKHELP},
     {MIT_ICON, kRotate, 0, 208, 36, 36, IDS_ROTATEHELP},
     {MIT_ICON, kCopy, 39, 208, 36, 36, IDS_COPYHELP},
     {MIT_ICON, kCut, 0, 245, 36, 36, IDS_CUTHELP},
     {MIT_ICON, kPaste, 39, 245, 36, 36, IDS_PASTEHELP},
     {MIT_ICON, kDelete, 78, 245, 36, 36, IDS_DELETEHELP}},
};

// The angle in hundredths of a degree: six places, two of them decimals, signed.
char angle_text[7] = "000000";
char angle_tmplt[8] = "____.__";
char angle_valid[2] = "8";
TED ted_angle{angle_text, angle_tmplt, angle_valid, 0, 0, 0, 0, int16_t(0x8000 | 4 << 8 | 2), 0, 6, 7, 0};

struct TurnBox {
    MB_HD hd;
    MB_MEDIT angle;
};
TurnBox mbox_turn{};
ETD* angle_fields[] = {&mbox_turn.angle.t, nullptr};
MBHAND mod_mbh{};

bool selected(uint8_t item) { return (mbox_turn.hd.icmask >> item) & 1; }

// a >= 0 turns by a mod 36000; a < 0 by 36000 - ((-a) mod 36000), so that -36000 is 36000.
int32_t normal_angle(int32_t a)
{
    const int64_t v = a;
    return v >= 0 ? int32_t(v % 36000) : int32_t(36000 - (-v) % 36000);
}

// The index of the last white entry of a picture's colour table, else 0xFF.
uint8_t white_index(int32_t hlut)
{
    uint32_t size = 0;
    if (emm_size(hlut, &size) < 0 || size < sizeof(TLT))
        return 0xFF;
    std::vector<uint8_t> lut(std::min<uint32_t>((size - uint32_t(sizeof(TLT))) / 4, 256) * 4);
    if (lut.empty() || emm_get(hlut, sizeof(TLT), uint32_t(lut.size()), lut.data()) < 0)
        return 0xFF;
    for (size_t i = lut.size() / 4; i-- > 0;)
        if (lut[i * 4 + 1] == 255 && lut[i * 4 + 2] == 255 && lut[i * 4 + 3] == 255)
            return uint8_t(i);
    return 0xFF;
}

// Objects made for one frame and not yet in the page, discarded whole when it fails.
struct Made {
    int32_t turned = 0, mask = 0, group = 0, kept = 0;
    int32_t discard(int32_t r)
    {
        // Members linked into the group are no longer listed here: the group takes them along.
        for (int32_t h : {group, turned, mask, kept})
            if (h && dsm_odelete(h) < 0)
                r = DSM_ECLEANUP;
        *this = Made{};
        return r;
    }
};

int32_t frame_box(int32_t hfrh, CLR* box)
{
    return mca_frsize(nullptr, hfrh, &box->x, &box->y, &box->w, &box->h, FRSIZE_BASE);
}

// Writes a frame header's box.
int32_t set_box(int32_t hfrh, const CLR& box)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    f.xpos = box.x;
    f.ypos = box.y;
    f.width = box.w;
    f.height = box.h;
    return emm_put(hfrh, 0, sizeof f, &f);
}

// A mask group of the turned frame's box holding it and then its mask.
int32_t make_group(Made& m, const CLR& box)
{
    int32_t r = frame_create(&m.group, &box, kGroupKind, -1, nullptr);
    GSH g{};
    if (r >= 0 && (r = emm_get(m.group, 0, sizeof g, &g)) >= 0) {
        g.stype = kMaskGroup;
        r = emm_put(m.group, 0, sizeof g, &g);
    }
    if (r >= 0)
        r = set_box(m.group, box);
    if (r >= 0 && (r = dsm_link(m.turned, m.group)) >= 0) {
        m.turned = 0;
        if ((r = dsm_link(m.mask, m.group)) >= 0)
            m.mask = 0;
    }
    return r;
}

// The record that keeps a cut source frame inside the frame that replaced it.
int32_t make_kept(int32_t* phx)
{
    int32_t r = dsm_ocreate(RK_XMD, 0, phx);
    XMD x{};
    if (r >= 0 && (r = emm_get(*phx, 0, sizeof x, &x)) >= 0) {
        x.id = int32_t(kTurnId);
        x.xid = 0;
        x.vnum = kKeptVersion;
        x.hicn = 0;
        x.ctype = kKeptCopyType;
        r = emm_put(*phx, 0, sizeof x, &x);
    }
    return r;
}

// One selected picture frame turned; 0 also when the user skipped it.
int32_t turn_one(int32_t hfrh, int32_t hpgh, uint8_t spec, int32_t angle, bool anti, bool masking)
{
    CLR src{};
    uint8_t esize = 0;
    int32_t hlut = 0;
    int32_t r = frame_box(hfrh, &src);
    if (r >= 0)
        r = get_bitmap_info(hfrh, nullptr, nullptr, nullptr, nullptr, &esize, nullptr, &hlut, nullptr, nullptr);
    if (r < 0)
        return r;
    // Pictures of other depths have no kernel: refused before anything is made.
    if (esize != 0 && esize != 1 && esize != 3)
        return -25;
    fill_byte = 0xFF;
    if (esize == 1 && hlut && !masking)
        fill_byte = white_index(hlut);

    uint16_t desize = esize;
    if (esize == 0 && anti)
        desize = hlut ? 3 : 1;
    if (esize != 0 && anti) {
        if (mst_alert(kAlertType) != 1)
            return 0;
        anti = false;
    }

    Made m;
    CLR nframe{};
    r = turn_picture(hfrh, src, angle, desize, anti ? 1 : 0, &m.turned, &nframe);
    if (r >= 0 && masking && (r = turn_mask(hfrh, src, angle, nframe, &m.mask)) >= 0)
        r = make_group(m, nframe);
    if (r < 0)
        return m.discard(r);
    const int32_t place = m.group ? m.group : m.turned;
    // A frame that replaces a selected one is selected in its place.
    if (spec != kCopy && (r = mark_selected(place)) < 0)
        return m.discard(r);
    pgo_rdfr(nullptr, nullptr, hfrh);
    switch (spec) {
    case kRotate:
        if ((r = dsm_overlink(hfrh, place, hpgh)) < 0)
            return m.discard(r);
        m = Made{};
        r = dsm_isodel(r, hfrh);
        break;
    case kCut:
        if ((r = make_kept(&m.kept)) < 0 || (r = dsm_overlink(hfrh, place, hpgh)) < 0)
            return m.discard(r);
        m.turned = m.group = 0;
        // The source now hangs on the record, the record on the frame that replaced it.
        if ((r = dsm_link(hfrh, m.kept)) >= 0 && (r = dsm_link(m.kept, place)) >= 0)
            m.kept = 0;
        if (r < 0) {
            m.discard(r);
            return r;
        }
        break;
    default:
        if ((r = dsm_link(place, hpgh)) < 0)
            return m.discard(r);
        break;
    }
    pgo_rdfr(nullptr, nullptr, place);
    if (r >= 0)
        dem_markchanged(0, true);
    return r < 0 ? r : 0;
}

// The page the commands work on, or 0 after the alert.
int32_t current_page()
{
    int32_t hspgh = 0;
    const int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r == -21)
        fom_alert(43);
    else if (r < 0)
        fom_stat(r);
    return r < 0 ? 0 : hspgh;
}

void turn_frame(uint8_t spec)
{
    const int32_t angle = normal_angle(mca_atol(&ted_angle));
    const bool anti = selected(kAnti), masking = selected(kMask);
    const int32_t hpgh = current_page();
    if (!hpgh)
        return;
    // Topmost first; the turned frames take the slot of their source or land above it.
    std::vector<int32_t> frames;
    FRD frd{};
    for (int32_t idx = -1; fre_next(hpgh, kPictureFrames, FRS_SELECTED, &idx, &frd) >= 0;)
        frames.push_back(frd.hfrh);
    if (frames.empty()) {
        mst_alert(kAlertNoFrame);
        return;
    }
    for (int32_t f : frames) {
        const int32_t r = turn_one(f, hpgh, spec, angle, anti, masking);
        if (r < 0) {
            fom_stat(r);
            return;
        }
    }
}

// The kept-source record of a turned frame, or 0.
int32_t kept_record(int32_t hfrh)
{
    int32_t idx = -1;
    XSD xsd{};
    return fre_xmd(hfrh, 0, int32_t(kTurnId), &idx, &xsd) >= 0 ? xsd.hxmd : 0;
}

void unturn_frame(uint8_t spec)
{
    const int32_t hpgh = current_page();
    if (!hpgh)
        return;
    std::vector<int32_t> frames;
    FRD frd{};
    for (int32_t idx = -1; fre_next(hpgh, kPictureFrames | FRM_MASKGROUP, FRS_SELECTED, &idx, &frd) >= 0;)
        frames.push_back(frd.hfrh);
    if (frames.empty()) {
        mst_alert(kAlertNoFrame);
        return;
    }
    for (int32_t f : frames) {
        const int32_t hx = kept_record(f);
        int32_t source = 0;
        if (!hx || dsm_lstsub(hx, 0, &source) < 0 || !source) {
            mst_alert(kAlertNoSource);
            return;
        }
        int32_t r = 0;
        if (spec == kPaste) {
            pgo_rdfr(nullptr, nullptr, f);
            CLR box{};
            FRH t{};
            if ((r = emm_get(f, 0, sizeof t, &t)) >= 0) {
                box = CLR{t.xpos, t.ypos, t.width, t.height};
                r = set_box(source, box);
            }
            // The source leaves the record before the turned frame goes with it.
            if (r >= 0 && (r = dsm_unlink(source, hx)) >= 0) {
                if ((r = dsm_overlink(f, source, hpgh)) < 0) {
                    if (dsm_link(source, hx) < 0)
                        r = DSM_ECLEANUP;
                } else if ((r = dsm_isodel(r, f)) >= 0) {
                    pgo_rdfr(nullptr, nullptr, source);
                }
            }
        } else {
            if ((r = dsm_unlink(hx, f)) >= 0)
                r = dsm_isodel(r, hx);
        }
        if (r < 0) {
            fom_stat(r);
            return;
        }
        dem_markchanged(0, true);
    }
}

int32_t ev_mbox_turn(EVD* evd)
{
    const uint8_t kind = uint8_t(evd->t.spec1);
    const uint8_t code = uint8_t(evd->t.spec2);
    if (kind == MIT_MEDIT || kind == MIT_TEDIT) {
        pmo_edit(&mod_mbh, 0);
        return 0;
    }
    if (kind != MIT_ICON)
        return 0;
    switch (code) {
    case kAnti:
    case kMask: pmo_toggle(&mbox_turn.hd, code, 1); break;
    case kRotate:
    case kCopy:
    case kCut:
        pmo_sel(&mbox_turn.hd, code, 1);
        turn_frame(code);
        pmo_desel(&mbox_turn.hd, code, 1);
        break;
    case kPaste:
    case kDelete:
        pmo_sel(&mbox_turn.hd, code, 1);
        unturn_frame(code);
        pmo_desel(&mbox_turn.hd, code, 1);
        break;
    default: break;
    }
    return 0;
}

int32_t ev_key(EVD* evd)
{
    uint16_t k = uint16_t(evd->kcode);
    pmo_key(0, &k, nullptr);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        pmo_efset(&mod_mbh, 0, -1);
        DRAW_SM(&mbox_turn.hd);
    }
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    const int16_t sub = int16_t(evd->t.spec2);
    pmo_efset(&mod_mbh, sub, -1);
    mod_mbh.actsub = uint8_t(sub);
    evd->actsub = uint8_t(sub);
    DRAW_SM(&mbox_turn.hd);
    return 0;
}

int32_t ev_mbox(EVD* evd) { return evd->t.spec0 == 0 ? ev_mbox_turn(evd) : 0; }

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    mst_mbhand(&mod_mbh, kTurnId, 0, &boxdef);
    mbox_turn = TurnBox{};
    mbox_turn.angle.t = ETD{&ted_angle, 0};
    mod_mbh.pmbox[0] = &mbox_turn.hd;
    mod_mbh.pmbed[0] = angle_fields;
    return mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL) < 0 ? -1 : 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    mst_exit(&mod_mbh);
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    static const EVTAB table = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, evn_cldefault, ev_key, nullptr,
         nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
        nullptr, 0};
    return mst_event(table, evd);
}

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
