// The text module's editing state: the module globals, the shared tables' use counts, the
// module's box layout, activation and deactivation, internal notices and the status reporter.

#include <cstring>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/boxitems.h"
#include "vxk/docman.h"
#include "vxk/alert.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/startup.h"
#include "vxk/ted.h"
#include "vxk/window.h"

namespace {

D_TED e_d{};

// ---- the box layout: six boxes of control codes, tools, dictionary, character set, text ruler
// and text macros ----

constexpr int kCodes = 14, kTools = 10, kDic = 9, kChr = 1, kRuler = 17, kMacros = 7;

VX_MBOX_PACKED_BEGIN
struct TMENU {
    _MBOX box;
    _SMHD head[6];
    _SMDEF d0;
    _MITEM ccm[kCodes];
    _SMDEF d1;
    _MITEM tm[kTools];
    _SMDEF d2;
    _MITEM dm[kDic];
    _SMDEF d3;
    _MITEM cm[kChr];
    _SMDEF d4;
    _MITEM rm[kRuler];
    _SMDEF d6;
    _MITEM mm[kMacros];
};
VX_MBOX_PACKED_END
static_assert(sizeof(TMENU) == 14 + 6 * 22 + 6 * 4 + 14 * (kCodes + kTools + kDic + kChr + kRuler + kMacros));

constexpr _SMDEF next(int n) { return _SMDEF{uint32_t(4 + 14 * n)}; }
constexpr int16_t help(int box, int item) { return int16_t(IDS_ITEMHELP + 32 * box + item); }
// Items 0..11: small buttons three to a row; 12..20: big buttons in three rows of three.
constexpr _MITEM btn(int box, int16_t item)
{
    if (item < 12)
        return _MITEM{MIT_ICON, item, int16_t(2 + item % 3 * 37), int16_t(25 + item / 3 * 37), 32, 32, help(box, item)};
    return _MITEM{MIT_ICON, item, int16_t((item - 12) % 3 * 37), int16_t(171 + (item - 12) / 3 * 37), 36, 36,
                  help(box, item)};
}

const TMENU MODUL2DS = {
    {MBOX_VERSION, 6, IDS_BOX, 110, 281, IDS_BOXHELP},
    {{0, kCodes, 2, 2, 12, 21, IDB_TABS, IDB_TABS + 1, IDS_TABHELP},
     {1, kTools, 15, 2, 12, 21, IDB_TABS + 2, IDB_TABS + 3, IDS_TABHELP + 1},
     {2, kDic, 29, 2, 12, 21, IDB_TABS + 4, IDB_TABS + 5, IDS_TABHELP + 2},
     {3, kChr, 42, 2, 12, 21, IDB_TABS + 6, IDB_TABS + 7, IDS_TABHELP + 3},
     {4, kRuler, 56, 2, 25, 21, IDB_TABS + 8, IDB_TABS + 9, IDS_TABHELP + 4},
     {6, kMacros, 83, 2, 25, 21, IDB_TABS + 10, IDB_TABS + 11, IDS_TABHELP + 5}},
    next(kCodes),
    {btn(0, 0), btn(0, 1), btn(0, 2), btn(0, 3), btn(0, 4), btn(0, 6), btn(0, 7), btn(0, 9), btn(0, 10), btn(0, 12),
     btn(0, 14), btn(0, 15), btn(0, 16), btn(0, 20)},
    next(kTools),
    {btn(1, 9), btn(1, 11), btn(1, 12), btn(1, 14), btn(1, 15), btn(1, 16), btn(1, 17), btn(1, 18), btn(1, 19),
     btn(1, 20)},
    next(kDic),
    {btn(2, 9), btn(2, 12), btn(2, 13), btn(2, 14), btn(2, 15), btn(2, 16), btn(2, 18), btn(2, 19), btn(2, 20)},
    next(kChr),
    {_MITEM{MIT_CHRTAB, 0, 2, 25, 106, 254, help(3, 0)}},
    next(kRuler),
    {btn(4, 0), btn(4, 1), btn(4, 2), btn(4, 3), btn(4, 4), btn(4, 5), btn(4, 6), btn(4, 7), btn(4, 8),
     _MITEM{MIT_MEDIT, 6, 2, 136, 106, 16, help(4, 9)}, _MITEM{MIT_MEDIT, 6, 2, 153, 106, 16, help(4, 10)},
     btn(4, 15), btn(4, 16), btn(4, 17), btn(4, 18), btn(4, 19), btn(4, 20)},
    next(0),
    {_MITEM{MIT_MACRO, 0, 2, 25, 106, 144, help(6, 0)}, btn(6, 15), btn(6, 16), btn(6, 17), btn(6, 18), btn(6, 19),
     btn(6, 20)},
};

// Box data blocks.
struct RULERBOX {
    MB_HD hd;
    MB_MEDIT lspc, pspc;
};
struct CHRBOX {
    MB_HD hd;
    MB_CHRTAB chr;
};
struct MACROBOX {
    MB_HD hd;
    MB_MACRO mac;
};
MB_HD mbox_control{}, mbox_tools{}, mbox_dic{};
CHRBOX mbox_chrlst{};
RULERBOX mbox_ruler{};
MACROBOX mbox_macros{};

char lspc_text[7] = "      ", pspc_text[7] = "      ", spc_tmplt[7] = "___.__", valid_num[2] = "9";
char fm_name[3] = "pt", valid_any[2] = "x";
TED ted_lspc{lspc_text, spc_tmplt, valid_num, 0, 0, 0, 0, 2, 0, 6, 6, 0};
TED ted_pspc{pspc_text, spc_tmplt, valid_num, 0, 0, 0, 0, 2, 0, 6, 6, 0};
TED ted_fx{fm_name, fm_name, valid_any, 0, 0, 0, 0, 0, 0, 2, 2, 0};
TED ted_f{fm_name, fm_name, valid_any, 0, 0, 0, 0, 0, 0, 2, 2, 0};
char mac_text[19][17];
char mac_tmplt[17] = "________________";
TED ted_mac[19];
ETD etd_lspc{&ted_lspc, 0}, etd_pspc{&ted_pspc, 0};
ETD* etdl_ruler[] = {&etd_lspc, &etd_pspc, nullptr};

}  // namespace

MBHAND mod_mbh{};
int32_t h_doc = 0;
HWND wh_doc = nullptr;
ORD o_doc{};
WID w_d{};
int32_t h_mpgh = 0, h_spgh = 0;
int32_t pgrul_xoff = 0, pgrul_yoff = 0;
HCURSOR mf_txtmove = nullptr, mf_txtcopy = nullptr, mf_nodrop = nullptr;
int16_t ed_mode = 0;
int32_t h_cur_rul = 0;
int32_t editor_id = 0;

D_TED* lg_d() { return &e_d; }

void lg_boxes()
{
    mod_mbh = MBHAND{};
    mod_mbh.id = TEXT_ID;
    mod_mbh.xid = TEXT_XID;
    mod_mbh.modnum = 0xFF;
    mod_mbh.pmbdata = &MODUL2DS;
    mbox_control = mbox_tools = mbox_dic = MB_HD{};
    mbox_chrlst = CHRBOX{{}, {SLD{6, 0, 0}}};
    mbox_ruler = RULERBOX{{}, {etd_lspc, ETD{&ted_fx, 0}}, {etd_pspc, ETD{&ted_f, 0}}};
    mbox_macros = MACROBOX{};
    mbox_macros.mac.sld = SLD{19, 0, 0};
    mbox_macros.mac.sel = -1;
    for (int i = 0; i < 19; ++i) {
        std::memset(mac_text[i], ' ', 16);
        mac_text[i][16] = 0;
        ted_mac[i] = TED{mac_text[i], mac_tmplt, valid_any, 0, 0, 0, 0, 0, 0, 16, 16, 0};
        mbox_macros.mac.t[i] = ETD{&ted_mac[i], 0};
    }
    mod_mbh.pmbox[0] = &mbox_control;
    mod_mbh.pmbox[1] = &mbox_tools;
    mod_mbh.pmbox[2] = &mbox_dic;
    mod_mbh.pmbox[3] = &mbox_chrlst.hd;
    mod_mbh.pmbox[4] = &mbox_ruler.hd;
    mod_mbh.pmbox[6] = &mbox_macros.hd;
    mod_mbh.pmbed[4] = etdl_ruler;
}

int32_t llg_table(uint32_t n, uint32_t esize, const void* entries, int32_t* ph)
{
    void* p = nullptr;
    const uint32_t size = n * esize;
    const int32_t r = emm_alloc(size + 4, 0, ph, &p);
    if (r < 0)
        return r;
    const uint32_t one = 1;
    if (size)
        std::memcpy(p, entries, size);
    std::memcpy(static_cast<uint8_t*>(p) + size, &one, 4);
    emm_ewrite(*ph);
    return 0;
}

int32_t llg_access(int32_t handle, int32_t delta)
{
    uint32_t size = 0;
    int32_t r = emm_size(handle, &size);
    if (r < 0)
        return r;
    if (size <= 3)
        return -22;
    int32_t count = 0;
    if ((r = emm_get(handle, size - 4, 4, &count)) < 0)
        return r;
    count += delta;
    if (count <= 0)
        return emm_rel(handle);
    return emm_put(handle, size - 4, 4, &count);
}

void llg_defout(ORD** ppord, CLR** ppclip)
{
    if (ppord && !*ppord)
        *ppord = &o_doc;
    if (ppclip && !*ppclip)
        *ppclip = &w_d.wsize;
}

int32_t lg_stat(int32_t status)
{
    switch (status) {
    case LT_ESCALED: mst_alert(IDD_SCALED - 32000); break;
    case LT_EGROUPED: mst_alert(IDD_GROUPED - 32000); break;
    case LT_ENOTEXT: mst_alert(IDD_NOTEXT - 32000); break;
    case LT_ENOLINE:
    case LT_EOUTSIDE: break;
    default: fom_stat(status);
    }
    return status;
}

int32_t update_par()
{
    h_doc = pgm_gchdoc();
    if (!h_doc)
        return 0;
    uint32_t idx = 0;
    int32_t r = pgm_wi(h_doc, &wh_doc, &idx);
    int32_t first = r < 0 ? r : 0;
    const auto keep = [&first](int32_t s) {
        if (s < 0 && first >= 0)
            first = s;
    };
    keep(pgm_ord(h_doc, &o_doc, &w_d));
    keep(pgm_ghpgh(PGM_OWNMODE, h_doc, -1, &h_mpgh, &h_spgh));
    PINFO pi{};
    if ((r = pgm_pinfo(0, -1, &pi)) < 0) {
        keep(r);
    } else if (pi.hlplo) {
        PLO lo{};
        if ((r = emm_get(pi.hlplo, 0, sizeof lo, &lo)) < 0) {
            keep(r);
        } else {
            pgrul_xoff = lo.rulxoff;
            pgrul_yoff = lo.rulyoff;
        }
    }
    return first;
}

void find_editor()
{
    editor_id = 0;
    const HWND top = wim_top();
    int32_t id = 0, xid = 0;
    if (top && wim_own(top, &id, &xid) >= 0 && uint32_t(xid) == vx_fourcc("xTED"))
        editor_id = id;
}

int32_t lg_activate(EVD* evd)
{
    D_TED* pdt = &e_d;
    pdt->state = pdt->sleep = 0;
    pdt->b.valid = pdt->c.valid = pdt->r.valid = 0;
    int32_t r = update_par();
    if (!evd) {
        pdt->dstate = TS_TEXT;
    } else {
        pmmpb->ftype = 0;
        pmmpb->femode = 1;
    }
    evn_update(0);
    if (evd && h_doc && r >= 0) {
        r = llf_fnframe(h_mpgh, 0, pdt, 1);
        if (r == -160)
            r = 0;
    }
    return lg_stat(r);
}

int32_t lg_deactivate(int16_t rflag)
{
    D_TED* pdt = &e_d;
    if (x_iphase() < 0 || pdt->state == TS_IDLE)
        return 0;
    int32_t r = 0;
    if (rflag && wh_doc)
        r = wim_func(wh_doc, llf_drall_w, nullptr, pdt);
    const int32_t rr = llf_rotation(&pdt->f, 1, rflag);
    if (r >= 0 && rr < 0)
        r = rr;
    const int32_t rd = llf_delted(nullptr, nullptr, pdt, 0);
    if (r >= 0 && rd < 0)
        r = rd;
    return lg_stat(r);
}

int32_t lg_intern(EVD* evd)
{
    D_TED* pdt = &e_d;
    int32_t r = 0;
    if (!evd) {
        r = update_par();
    } else {
        switch (evd->t.spec1) {
        case 0:  // the rulers in the frame, drawn again there, come with ruler editing
            llf_fcheck(pdt, 0);
            break;
        case 1:
        case 2:
            if (llf_fcheck(pdt, 0) == 1 && pdt->state != TS_IDLE) {
                CLR rc{evd->x.par[0], evd->x.par[1], uint32_t(uint16_t(evd->x.par[2])),
                       uint32_t(uint16_t(evd->x.par[3]))};
                llf_drall(nullptr, rc.w && rc.h ? &rc : nullptr, pdt);
            }
            break;
        case 5:
        case 9: r = update_par(); break;
        default: break;
        }
    }
    return lg_stat(r);
}

int32_t ev_intern(EVD* evd)
{
    lg_intern(evd);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        if (evd->t.spec0 == 0)
            lg_activate(evd);
    } else {
        lg_deactivate(1);
    }
    return 0;
}
