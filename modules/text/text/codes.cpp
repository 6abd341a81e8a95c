// The control codes the box inserts at the cursor: page and chapter numbers, date and time, flow
// references, forced piping, footnotes and index entries made from the marked block, comments
// (and finding them), manual kerning and text styles; opening the full-window editor.

#include <algorithm>
#include <cstring>
#include <string>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/autotext.h"
#include "vxk/chain.h"
#include "vxk/date.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxwin/resources.h"

// Shared by the forms of fnc_icomment and fnc_gotomark, so a comment just inserted is offered as
// the text to find, and the other way round.
char comment_text[260] = "";

namespace {

// Keeps the last depth confirmed in the chapter form, to be offered the next time.
int32_t ov_depth_value = 1;
int16_t ov_dir_sel = 0;  // 0 forward, 1 backward

int32_t cursor_toff(int32_t* ptoff) { return llp_toff(&lg_d()->c.pos, ptoff); }

// The sequence goes to lk_keybd without a length, so the codes must carry their own. Short ones
// are filled to 16 bytes with 255: a 7-byte sequence gets 9 filler bytes, one of 16 or more gets
// none.
int32_t insert(const std::string& seq)
{
    std::string buf = seq;
    buf.resize(std::max<size_t>(buf.size(), 16), char(255));
    return fnc_insctx(0, reinterpret_cast<uint8_t*>(buf.data()));
}

// Number type and number of layout page idx.
int32_t page_number(uint32_t idx, uint16_t* pntype, int32_t* pnum)
{
    int32_t hm = 0, hs = 0;
    int32_t r = pgm_ghpgh(0, h_doc, int32_t(idx), &hm, &hs);
    PGH p{};
    if (r >= 0 && (r = emm_get(hm, 0, sizeof p, &p)) >= 0) {
        *pntype = p.ntype;
        // An automatic number is the page's place, counted from 1, as the text engine shows it.
        *pnum = p.number == -1 ? int32_t(idx + 1) : p.number;
    }
    return r;
}

// Finds the neighbouring frame in the chain, turns its page handle into an index, and the index
// into the number to insert.
int32_t chain_ref(uint8_t code, bool next)
{
    D_TED* pdt = nullptr;
    if (!fnc_fcheck(1, &pdt))
        return LT_ECANCEL;
    int32_t hfrh = 0, hpg = 0;
    int32_t r = next ? pip_next(pdt->f.hfrh, &hfrh, &hpg) : pip_prev(pdt->f.hfrh, &hfrh, &hpg);
    uint16_t ntype = 0;
    int32_t num = 0;
    // This one result isn't passed on as an error: the reference goes in with number 0 and type 0.
    if (r == -176) {
        r = 0;
    } else if (r >= 0) {
        uint32_t idx = 0;
        if ((r = pgm_gipgh(0, h_doc, hpg, &idx)) >= 0)
            r = page_number(idx, &ntype, &num);
    }
    return r < 0 ? r : ipgnum(code, int16_t(ntype), num);
}

// The size is stored high byte first: 300 becomes the bytes 1 and 44. cmp_comm reads it back the
// same way, and the field limits the content to 65535 bytes.
std::string head4(uint8_t code, uint32_t size)
{
    return std::string{char(code), 0, char(size >> 8 & 0xFF), char(size & 0xFF)};
}


// A footnote or index entry made of the marked block.
int32_t nested(bool fnote)
{
    if (!fnc_bcheck(1))
        return LT_ECANCEL;
    D_TED* pdt = lg_d();
    int32_t htxt = 0, s = 0, e = 0;
    if (!lb_getmark(&htxt, &s, &e))
        return LT_ECANCEL;
    // The mark can run backwards, and the length below needs the smaller offset first.
    if (s > e)
        std::swap(s, e);
    const uint32_t len = uint32_t(e - s);
    // The head has 16 bits for the length.
    if (len >= 65536) {
        mst_alert(IDD_TOOLARGE - 32000);
        return LT_ECANCEL;
    }
    const int16_t how = mst_alert((fnote ? IDD_FOOTNOTE : IDD_INDEX) - 32000);
    if (how != 1 && how != 2)
        return LT_ECANCEL;
    const bool copy = how == 1;
    int32_t htmp = 0;
    TMD m{-1, 0, 0, 0};
    uint32_t flags = 0;
    // The copy has to be taken before the head goes in, while s and e still enclose just the
    // block. Without a copy, only the change flags for the range are collected.
    int32_t r = copy ? lt_copy(htxt, s, e, &htmp, &m, TXE_PLAIN) : lt_chgflags(htxt, s, int32_t(len), &flags);
    uint32_t soff = 0;
    // The emm calls count from the start of the object, the lt calls from the start of the text;
    // soff is the difference between them.
    if (r >= 0)
        r = txt_info(htxt, nullptr, &soff);
    // The length in the head covers the block alone, not the tail.
    const std::string head = head4(fnote ? CC_FNOTE : CC_INDEX, len);
    const std::string tail = fnote ? std::string{char(1), '1'} : std::string{};
    // Room is opened first and then filled.
    if (r >= 0 && (r = emm_ins(htxt, soff + uint32_t(s), uint32_t(head.size()), nullptr)) >= 0)
        r = emm_put(htxt, soff + uint32_t(s), uint32_t(head.size()), head.data());
    if (r >= 0 && !tail.empty()) {
        // The head already stands in front of the block. With s at 100 and 20 bytes marked, the
        // tail goes to text offset 124.
        const uint32_t at = soff + uint32_t(s) + uint32_t(head.size()) + len;
        if ((r = emm_ins(htxt, at, uint32_t(tail.size()), nullptr)) >= 0)
            r = emm_put(htxt, at, uint32_t(tail.size()), tail.data());
    }
    // For that footnote the record says that 20 old bytes at 100 became 26: the block, the 4-byte
    // head and the 2-byte tail.
    TMD rec{s, len, len + uint32_t(head.size() + tail.size()), copy ? 0 : flags};
    // Inserting at s pushes the entry back behind the copy. The insertion's own record is merged,
    // so that lf_update sees a single change.
    if (r >= 0 && copy) {
        TMD again{-1, 0, 0, 0};
        if ((r = lt_ins(htxt, s, htmp, &again, TXE_DELETE | TXE_PLAIN)) >= 0)
            lt_merge(&rec, &again);
    }
    if (r >= 0)
        r = lf_update(pdt, &rec, 0);
    // Runs after failures too. Its own failure is reported only if nothing went wrong before.
    if (htmp && dsm_odelete(htmp) < 0 && r >= 0)
        r = LT_ECLEANUP;
    return r;
}

// Whether the comment code at pt holds exactly the search text.
bool cmp_comm(const uint8_t* pt, uint32_t avail, const char* want)
{
    if (avail < sizeof(CCS_REMARK))
        return false;
    const uint32_t n = uint32_t(pt[2]) << 8 | pt[3];
    const size_t wn = strnlen(want, sizeof comment_text);
    // The order matters: the comparison runs only once the lengths agree and the whole comment is
    // known to lie within the text.
    return n == wn && sizeof(CCS_REMARK) + n <= avail && std::memcmp(pt + sizeof(CCS_REMARK), want, n) == 0;
}

// The time or the date now, in the setup's format.
int32_t stamp(uint8_t code)
{
    char buf[DAT_MAXLEN + 1] = {};
    if (code == CC_TIME) {
        VEL_TIME t{};
        dat_stime(&t);
        dat_ttoa(buf, nullptr, &t);
    } else {
        VEL_DATE d{};
        dat_sdate(&d);
        dat_dtoa(buf, nullptr, &d);
    }
    const size_t n = strnlen(buf, DAT_MAXLEN);
    return insert(std::string{char(code), char(n)} + std::string(buf, n));
}

// Whether the code at off stands at the cursor: at its offset, or in front of it with nothing
// shown in between.
bool at_cursor(const uint8_t* pt, int32_t off, int32_t at)
{
    while (off < at && pt[off] < 32) {
        const int32_t n = txt_fskip(pt + off);
        if (n <= 0)
            break;
        off += n;
    }
    return off == at;
}

}  // namespace

// A sequence that lk_keybd doesn't consume counts as no error here.
int32_t fnc_insctx(int32_t, uint8_t* p)
{
    const int32_t r = lk_keybd(nullptr, p);
    return r == EV_NOTCONSUMED ? 0 : r;
}

// Builds the code, a length byte and the digits: a number formatted as "12" gives length 2. A
// negative number gives length 0 and no digits.
int32_t ipgnum(uint8_t code, int16_t ntype, int32_t number)
{
    std::string seq{char(code), 0};
    if (number >= 0) {
        char buf[126] = {};
        if (BINSTR(number, ntype, buf, sizeof buf) < 0)
            return -4;
        const size_t n = strnlen(buf, 125);
        seq[1] = char(n);
        seq.append(buf, n);
    }
    return insert(seq);
}

int32_t fnc_ipage()
{
    uint32_t cur = 0;
    uint16_t ntype = 0;
    int32_t num = 0;
    int32_t r = pgm_gipgh(0, h_doc, 0, &cur);
    if (r >= 0)
        r = page_number(cur, &ntype, &num);
    return r < 0 ? r : ipgnum(CC_PGNUM, int16_t(ntype), num);
}

// num starts at -1 and stays so when no page follows. With 5 pages and cur at 4, ipgnum therefore
// inserts the code with an empty number.
int32_t fnc_i1page()
{
    uint32_t cur = 0, n = 0;
    uint16_t ntype = 0;
    int32_t num = -1;
    int32_t r = pgm_gipgh(0, h_doc, 0, &cur);
    if (r >= 0)
        r = pgm_npgh(0, h_doc, &n);
    if (r >= 0 && cur + 1 < n)
        r = page_number(cur + 1, &ntype, &num);
    return r < 0 ? r : ipgnum(CC_PGNUM1, int16_t(ntype), num);
}

int32_t fnc_ipfrom() { return chain_ref(CC_PFRREF, false); }
int32_t fnc_ipto() { return chain_ref(CC_PTOREF, true); }

int32_t fnc_ichap()
{
    OVR_NUMBER ov{OVT_NUMBER, 2, ov_depth_value, 0, 1};
    void* ovr[] = {&ov, nullptr};
    FHPB pb = lt_form(IDD_CHAPTER, 3, 4, 2);
    pb.ovrlst = ovr;
    // The form hands back the number of the object that closed it; 3 is the OK object named in
    // lt_form above.
    if (!pb.tree || fom_fhand(&pb) != 3)
        return LT_ECANCEL;
    const int32_t depth = std::clamp<int32_t>(ov.num, 1, 7);
    ov_depth_value = depth;
    // The length byte counts the digits and the dots between them. Depth 3 gives "1.1.1", which is
    // 2 * 3 - 1 = 5 characters.
    std::string seq{char(CC_CHPNUM), char(depth), char(2 * depth - 1), 0};
    for (int32_t i = 0; i < depth; ++i)
        seq += i ? ".1" : "1";
    return insert(seq);
}

int32_t fnc_itime() { return stamp(CC_TIME); }
int32_t fnc_idate() { return stamp(CC_DATE); }

int32_t fnc_iforce() { return insert(std::string{char(CC_PIPE)}); }
int32_t fnc_ifnote() { return nested(true); }
int32_t fnc_iindex() { return nested(false); }

// The form is given comment_text itself to edit, so the old text is saved first and put back on
// cancel.
int32_t fnc_icomment()
{
    char before[sizeof comment_text];
    std::memcpy(before, comment_text, sizeof before);
    OVR_TEXT ov{OVT_TEXT, 2, comment_text};
    void* ovr[] = {&ov, nullptr};
    FHPB pb = lt_form(IDD_COMMENT, 3, 4, 2);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != 3) {
        std::memcpy(comment_text, before, sizeof before);
        return LT_ECANCEL;
    }
    // Forces an end within the buffer, so the comment is at most 259 characters and its length
    // fits the head.
    comment_text[sizeof comment_text - 1] = 0;
    const size_t n = strnlen(comment_text, sizeof comment_text);
    return insert(head4(CC_REMARK, uint32_t(n)) + std::string(comment_text, n));
}

// Searches from the cursor for a comment whose whole text equals the one entered; part of a
// comment is no match. The direction and text are kept for the next search.
int32_t fnc_gotomark()
{
    char before[sizeof comment_text];
    std::memcpy(before, comment_text, sizeof before);
    const int16_t dir_before = ov_dir_sel;
    // Objects 4 and 5 are the two direction buttons, and -1 ends the list. The selection is an
    // index into it: 0 for forward, 1 for backward.
    int16_t dirs[] = {4, 5, -1};
    OVR_TEXT ov{OVT_TEXT, 2, comment_text};
    OVR_RBUT od{OVT_RBUT, dirs, ov_dir_sel};
    void* ovr[] = {&ov, &od, nullptr};
    FHPB pb = lt_form(IDD_FINDCOMMENT, 6, 7, 2);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != 6) {
        std::memcpy(comment_text, before, sizeof before);
        ov_dir_sel = dir_before;
        return LT_ECANCEL;
    }
    comment_text[sizeof comment_text - 1] = 0;
    ov_dir_sel = od.sel;
    D_TED* pdt = lg_d();
    int32_t at = 0;
    int32_t r = cursor_toff(&at);
    if (r < 0)
        return r;
    int32_t found = -1;
    {
        // The lock ends with this block, before llc_move places the cursor in the same text.
        const ltx::TextLock t(pdt->f.htxt);
        if (t.status() < 0)
            return t.status();
        const uint8_t* pt = t.data();
        const int32_t size = int32_t(t.size());
        for (int32_t off = at;;) {
            off = ov_dir_sel == 0 ? txt_ctnext(pt, off, size, CC_REMARK) : txt_ctprev(pt, off, 0, CC_REMARK);
            if (off < 0)
                break;
            // The comment at which the cursor already stands is passed over; otherwise repeating
            // the search would keep finding the same one.
            if (!at_cursor(pt, off, at) && cmp_comm(pt + off, uint32_t(size - off), comment_text)) {
                found = off;
                break;
            }
        }
    }
    // No match is no error: the cursor stays where it is.
    return found < 0 ? 0 : llc_move(pdt, found);
}

// llc_findkern supplies the kerning in force at the cursor. New values then lead to one of three
// edits: a code inserted, the existing one overwritten, or the existing one deleted when both
// values are 0.
int32_t fnc_imankern()
{
    D_TED* pdt = lg_d();
    int32_t hk = 0, vk = 0, koff = -1;
    uint32_t base = 0;
    int32_t r = llc_findkern(&pdt->c, &hk, &vk, &koff, &base);
    if (r < 0)
        return r;
    OVR_MNUM ox{OVT_MNUM, 2, hk, 0, 2, -1, 0}, oy{OVT_MNUM, 4, vk, 0, 2, -1, 0};
    void* ovr[] = {&ox, &oy, nullptr};
    int16_t units[] = {3, 5, -1};
    FHM ms[] = {{2, units}, {-1, nullptr}};
    FHPB pb = lt_form(IDD_MANKERN, 6, 7, 2);
    pb.ovrlst = ovr;
    pb.mslst = ms;
    // Confirming unchanged values counts as a cancel, so no update is run.
    if (!pb.tree || fom_fhand(&pb) != 6 || (ox.num == hk && oy.num == vk))
        return LT_ECANCEL;
    TMD m{-1, 0, 0, 0};
    const bool zero = ox.num == 0 && oy.num == 0;
    if (koff < 0) {
        if (zero)
            return 0;
        // The two values follow the first two bytes, high byte first, which is how llc_findkern
        // reads them.
        uint8_t code[sizeof(CCS_MANKERN)] = {CC_MANKERN, 3};
        ltx::put_be32(code + 2, ox.num);
        ltx::put_be32(code + 6, oy.num);
        int32_t at = 0;
        if ((r = cursor_toff(&at)) < 0 || (r = lt_sins(pdt->f.htxt, at, code, sizeof code, &m)) < 0)
            return r;
    } else if (!zero) {
        uint8_t vals[8];
        ltx::put_be32(vals, ox.num);
        ltx::put_be32(vals + 4, oy.num);
        // Only the values are replaced, so no text moves. base turns the text offset koff into an
        // offset within the object, and + 2 steps over the code's first two bytes.
        if ((r = emm_put(pdt->f.htxt, base + uint32_t(koff) + 2, sizeof vals, vals)) < 0)
            return r;
        // Old and new size are equal, yet the record is needed so that lf_update treats the code's
        // place as changed.
        m = TMD{koff, sizeof(CCS_MANKERN), sizeof(CCS_MANKERN), 0};
    } else if ((r = lt_del(pdt->f.htxt, koff, koff + int32_t(sizeof(CCS_MANKERN)), &m, 0)) < 0) {
        return r;
    }
    return lf_update(pdt, &m, 0);
}

int32_t fnc_istyle()
{
    const int32_t id = evn_mfind(vx_fourcc("xSTY"), nullptr);
    if (id <= 0) {
        mst_alert(IDD_NOSTYLEMOD - 32000);
        return LT_ECANCEL;
    }
    if (!fnc_ccheck(1))
        return LT_ECANCEL;
    D_TED* pdt = lg_d();
    MXFP_TS_RESTYLE rs{};
    rs.htxt = pdt->f.htxt;
    int32_t r = cursor_toff(&rs.start);
    if (r < 0)
        return r;
    // An empty range: the style is meant for the cursor's place, not for a stretch of text.
    rs.end = rs.start;
    rs.mod.toff = -1;
    if ((r = xmd_xfunc(id, 1, &rs)) < 0)
        return r;
    // The style module returns its change in its own record; it is copied into a TMD for
    // lf_update.
    const TMD m{rs.mod.toff, uint32_t(rs.mod.osize), uint32_t(rs.mod.nsize), rs.mod.chgflags};
    return lf_update(pdt, &m, 0);
}

int32_t fnc_txted()
{
    // A set editor_id is used as it is; otherwise the module is looked up by its code.
    const int32_t id = editor_id ? editor_id : evn_mfind(vx_fourcc("xTED"), nullptr);
    if (id <= 0) {
        fom_alert(71);
        return LT_ECANCEL;
    }
    const int32_t r = xmd_xfunc(id, 1, nullptr);
    // Active again when the editor hands back.
    EVD e{};
    // Sent whatever the editor returned, so a failed run activates the module again too.
    e.t = EVT{EV_MODCHG, 0, mod_mbh.modnum, 0, mod_mbh.modnum};
    evn_event(-1, &e);
    return r;
}

int32_t fnc_iref() { return fom_alert(29), LT_ECANCEL; }
int32_t fnc_irmark() { return fom_alert(29), LT_ECANCEL; }
int32_t fnc_plock() { return fom_alert(29), LT_ECANCEL; }

// If the resource can't be found or loaded, tree is null, so callers test it before they run the
// form. LockResource memory belongs to the loaded module and needs no release.
FHPB lt_form(int id, int16_t ok, int16_t cancel, int16_t edobj)
{
    FHPB pb{};
    pb.tridx = -1;
    HRSRC res = FindResourceA(_hModule, MAKEINTRESOURCEA(id), RT_DIALOG);
    HGLOBAL g = res ? LoadResource(_hModule, res) : nullptr;
    pb.tree = g ? LockResource(g) : nullptr;
    pb.defok = ok;
    pb.defcancel = cancel;
    pb.defedobj = edobj;
    return pb;
}
