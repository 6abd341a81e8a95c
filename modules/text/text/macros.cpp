// Text macros: named pieces of text, ruler and style bound to a key. A macro is defined from the
// marked block or the selected ruler in the "Define Macro" dialog, inserted at the cursor or
// applied to the marked block from the macro list or by its key, and macro files are loaded
// (replacing or merging) and saved.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "restyle.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/keycode.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

// Keeps macros as store objects in a list, each with a head, a name behind it and a linked text
// object. Defining or editing goes through key_edit, whose dialog passes OK to store; that checks
// name and key, lets get_text build the text and writes the head. Inserting copies the macro's
// text into the document or, for a macro without text, puts its ruler and style on the block;
// find_macro gets there from a key event. The state of the open dialog lives in file-level
// variables, so one such dialog can run at a time.
constexpr int16_t kAlertWrongFormat = 18;
constexpr int16_t kAlertReplaceMerge = 97;
// What a macro's text may refer to: colours, patterns, macros, font names, fonts, styles, planes.
constexpr uint32_t kMacroParts = 0x131B;
// Without the terminator: store's buffer is one byte longer, and the name field is limited to this
// length.
constexpr int kNameLen = 80;

// Dialog controls.
constexpr int kCtrl = 4, kAlt = 5, kNumpad = 6, kShift = 7, kKeyChar = 34, kName = 36, kUseStyle = 38,
              kUseRuler = 40, kUseText = 42, kEdit = 44, kNew = 45, kOk = 46, kDelete = 47, kCancel = 48;

// Key codes 0..31 and their radio buttons; 0 none. Codes 12, 14 and 15 name buttons the dialog
// lacks, code 10 the key field itself: those never count as a radio.
constexpr int16_t ovb_low[32] = {0,  29, 32, 33, 31, 0,  0,  0,  21, 25, 34, 28, 30, 26, 22, 23,
                                 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0,  20, 0,  0,  0,  27};

// Pairs a modifier check box with its key code bit; get_kcode and set_kcode walk the same table,
// so reading and showing a key stay in step.
struct FlagBox {
    int id;
    uint16_t flag;
};
constexpr FlagBox flag_boxes[] = {{kCtrl, NKC_CTRL}, {kAlt, NKC_ALT}, {kNumpad, NKC_NUMPAD}, {kShift, NKC_LSHIFT}};
// Pairs a content check box with its bit in the macro's sstat.
struct ContentBox {
    int id;
    uint8_t flag;
};
constexpr ContentBox content_boxes[] = {{kUseRuler, MAC_RULER}, {kUseText, MAC_TEXT}, {kUseStyle, MAC_STYLE}};

int16_t new_data = 0;   // "New" pressed
int16_t new_text = 0;   // a block or ruler is available
int16_t which_one = 0;  // 1 when that is a ruler
// fsel_pb points at both buffers, so they must live as long as it does. Loading and saving share
// them.
char filename[FSEL_PATHLEN] = "";
char fsel_path[FSEL_PATHLEN] = "";
IFSPB fsel_pb{0, FT_TEXTMACRO, 0, filename, fsel_path, 0, nullptr};

bool is_radio(HWND hdlg, int16_t id) { return id > 0 && id != kKeyChar && GetDlgItem(hdlg, id); }

// Checks radio id alone (0: none).
void check_only(HWND hdlg, int16_t id)
{
    for (int16_t r : ovb_low)
        if (is_radio(hdlg, r))
            CheckDlgButton(hdlg, r, r == id ? BST_CHECKED : BST_UNCHECKED);
}

bool is_key_radio(HWND hdlg, int id)
{
    return std::any_of(std::begin(ovb_low), std::end(ovb_low), [&](int16_t r) { return r == id && is_radio(hdlg, r); });
}

bool checked(HWND hdlg, int id) { return IsDlgButtonChecked(hdlg, id) == BST_CHECKED; }

// which_one must be set before this is called. store ignores disabled boxes, so this also decides
// which contents can be taken.
void enable_content(HWND hdlg, bool on)
{
    // A ruler carries neither a style of its own nor text.
    EnableWindow(GetDlgItem(hdlg, kUseRuler), on);
    EnableWindow(GetDlgItem(hdlg, kUseStyle), on && !which_one);
    EnableWindow(GetDlgItem(hdlg, kUseText), on && !which_one);
}

int32_t macro_list(int32_t* phml)
{
    *phml = 0;
    // A successful call that yields no list becomes EMM_ENULL, so callers need not test the handle
    // themselves.
    const int32_t r = dom_maclh(phml);
    return r < 0 ? r : *phml ? 0 : EMM_ENULL;
}

int32_t macro_at(uint32_t idx, int32_t* phmac, MAC* pmac)
{
    int32_t hml = 0;
    int32_t r = macro_list(&hml);
    if (r < 0 || (r = dsm_lstsub(hml, idx, phmac)) < 0)
        return r;
    // Copies the head alone; the name behind it is read by name_of.
    return emm_get(*phmac, 0, sizeof *pmac, pmac);
}

// A macro's name, written behind its head.
std::string name_of(int32_t hmac)
{
    const ltx::Locked b(hmac);
    if (b.status() < 0 || b.size() <= sizeof(MAC))
        return {};
    const char* p = reinterpret_cast<const char*>(b.data()) + sizeof(MAC);
    // strnlen stops at the end of the block should the terminator be missing.
    return std::string(p, strnlen(p, b.size() - sizeof(MAC)));
}

int32_t set_name(int32_t hmac, const char* name)
{
    const uint32_t n = uint32_t(std::strlen(name));
    // The block must be resized before the name is put: "abc" needs four bytes behind the head,
    // terminator included.
    int32_t r = emm_resz(hmac, uint32_t(sizeof(MAC)) + n + 1, nullptr);
    return r < 0 ? r : emm_put(hmac, sizeof(MAC), n + 1, name);
}

int32_t block_range(const D_TED* pdt, int32_t* ps, int32_t* pe)
{
    int32_t r = llp_toff(&pdt->b.start, ps);
    if (r < 0 || (r = llp_toff(&pdt->b.end, pe)) < 0)
        return r;
    // The two ends of the marking may come in either order; callers rely on start <= end.
    if (*ps > *pe)
        std::swap(*ps, *pe);
    return 0;
}

// Removes the style codes (and their links) or the ruler codes of a text.
int32_t strip_codes(int32_t htxt, uint8_t flags)
{
    // Ranges are gathered under the lock and deleted after it is released, because txt_del changes
    // the text that t.data() points into.
    std::vector<std::pair<int32_t, int32_t>> codes;
    {
        const ltx::TextLock t(htxt);
        if (t.status() < 0)
            return t.status();
        for (int32_t at = 0; at < int32_t(t.size());) {
            const uint8_t c = t.data()[at];
            const int32_t n = txt_fskip(t.data() + at);
            // A code without a positive length would keep the loop from advancing.
            if (n <= 0)
                return TXT_EBADSTREAM;
            // flags names what stays: a code is collected when its bit is missing.
            if ((c == CC_STYLE && !(flags & MAC_STYLE)) || (c == CC_RULER && !(flags & MAC_RULER)))
                codes.emplace_back(at, at + n);
            at += n;
        }
    }
    // Deleting from the back keeps the remaining offsets valid: with codes at 0..10 and 30..40,
    // removing the second leaves the first where it was.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        if (const int32_t r = txt_del(htxt, it->first, it->second, 0); r < 0)
            return r;
    return 0;
}

// The ruler code that begins a macro's text, as a block of its own.
int32_t leading_ruler(int32_t htxt, int32_t* phrul)
{
    const ltx::TextLock t(htxt);
    if (t.status() < 0)
        return t.status();
    // The size is tested first, so an empty text is refused without reading its first byte.
    if (t.size() < sizeof(CCS_RULER) || t.data()[0] != CC_RULER)
        return TXT_EBADSTREAM;
    const int32_t n = txt_fskip(t.data());
    // A length running past the end of the text would make the copy below read beyond it.
    if (n <= 0 || uint32_t(n) > t.size())
        return TXT_EBADSTREAM;
    void* p = nullptr;
    const int32_t r = emm_alloc(uint32_t(n), 0, phrul, &p);
    if (r < 0)
        return r;
    std::memcpy(p, t.data(), size_t(n));
    // On success the block belongs to the caller, which releases it with emm_rel.
    return emm_ewrite(*phrul);
}

// The first style a text links, 0 when none.
int32_t first_style(int32_t htxt)
{
    TXT t{};
    int32_t h = 0;
    // The style links follow the TXT head, so the count is tested before the first handle is read.
    // A failed read also gives 0, which callers treat as no style.
    if (emm_get(htxt, 0, sizeof t, &t) < 0 || t.nsty == 0 || emm_get(htxt, sizeof(TXT), 4, &h) < 0)
        return 0;
    return h;
}

// Where the block lies after ruler_restyle changed it with record m: past the ruler it put at the
// start, up to the tail of the text it left as it was (the ruler it may have put back at the end
// included, so that the style closing the block follows that ruler).
int32_t after_ruler(int32_t htxt, const TMD& m, uint32_t rsize, int32_t tail, int32_t* ps, int32_t* pe)
{
    const ltx::TextLock t(htxt);
    if (t.status() < 0)
        return t.status();
    const int32_t size = int32_t(t.size());
    // Example: in a text of 200 bytes with the block at 50..80, tail is 120. A ruler of 20 bytes
    // put at 50 makes the size 220, so the block becomes 70..100. With no ruler at m.toff the
    // start stays.
    if (m.toff >= 0 && m.toff <= *ps && m.toff < size && t.data()[m.toff] == CC_RULER)
        *ps = m.toff + int32_t(rsize);
    *pe = std::max(*ps, size - tail);
    return 0;
}

uint32_t text_size(int32_t htxt)
{
    uint32_t n = 0;
    txt_info(htxt, &n, nullptr);
    return n;
}

// The ruler and style of the macro's text on the marked block [s, e).
int32_t apply_to_block(D_TED* pdt, uint8_t flags, int32_t hmtxt, int32_t s, int32_t e, TMD* pall)
{
    const int32_t htxt = pdt->f.htxt;
    int32_t r = 0;
    // The ruler comes first because it moves the block; the style is then applied to the corrected
    // range.
    if (flags & MAC_RULER) {
        int32_t roff = 0;
        if ((r = code_in_force(htxt, s, CC_RULER, &roff)) < 0)
            return r;
        // A negative offset means no ruler is in force at the start, which is treated as a damaged
        // text.
        if (roff < 0)
            return TXT_EBADSTREAM;
        int32_t hrul = 0;
        if ((r = leading_ruler(hmtxt, &hrul)) < 0)
            return r;
        // Must be measured before ruler_restyle changes the size; after_ruler finds the new end
        // from it.
        const int32_t tail = int32_t(text_size(htxt)) - e;
        TMD m{-1, 0, 0, 0};
        uint32_t rsize = 0;
        r = ruler_restyle(htxt, s, e, roff, hrul, &m, &rsize, 0);
        // Released before r is tested, so a failure does not leak the block.
        emm_rel(hrul);
        if (r < 0)
            return r;
        lt_merge(pall, &m);
        if ((r = after_ruler(htxt, m, rsize, tail, &s, &e)) < 0)
            return r;
    }
    // A style flag on a text without a style link gives 0, and the block keeps its styles.
    const int32_t hsty = (flags & MAC_STYLE) ? first_style(hmtxt) : 0;
    if (!hsty)
        return 0;
    // The style in force at the block start itself, as restyle looks it up.
    MXFP_LE_CHANGE c{};
    if ((r = restyle(htxt, s, e, -1, hsty, &c)) < 0)
        return r;
    // Converted to the record type of the ruler step, so both changes merge into one range for the
    // caller's update.
    const TMD m{c.toff, uint32_t(c.osize), uint32_t(c.nsize), c.chgflags};
    lt_merge(pall, &m);
    return 0;
}

// Declared ahead because key_edit passes it to the dialog call before its definition.
INT_PTR CALLBACK KeyEditDlg(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace

// ---- the dialog ----

int16_t get_kcode(HWND hdlg)
{
    uint16_t flags = 0;
    for (const FlagBox& f : flag_boxes)
        if (checked(hdlg, f.id))
            flags |= f.flag;
    // A Ctrl or Alt combination is marked as a function key even when it is built from a plain
    // character.
    if (flags & (NKC_CTRL | NKC_ALT))
        flags |= NKC_FUNC;
    char text[8] = "";
    GetDlgItemTextA(hdlg, kKeyChar, text, sizeof text);
    // A typed character takes precedence; the radio buttons count only while the field is empty. A
    // key from a radio button gets NKC_FUNC even without a modifier.
    if (!text[0]) {
        for (int16_t code = 0; code < 32; ++code)
            if (is_radio(hdlg, ovb_low[code]) && checked(hdlg, ovb_low[code]))
                return int16_t(code | flags | NKC_FUNC);
        // With no modifier checked this is plain NK_SPACE, the value that stands for "no key" in
        // this file.
        return int16_t(NK_SPACE | flags);
    }
    // Unsigned, so that a character above 127 does not spill sign bits into the flags.
    uint8_t c = uint8_t(text[0]);
    // Ctrl or Alt with "a" and with "A" thus give the same code.
    if (flags & (NKC_CTRL | NKC_ALT))
        c = nkc_toupper(c);
    return int16_t(c | flags);
}

void set_kcode(HWND hdlg, int16_t kcode)
{
    const uint16_t k = uint16_t(kcode);
    // Either shift key checks the one shift box, so get_kcode returns a right shift as NKC_LSHIFT.
    for (const FlagBox& f : flag_boxes)
        CheckDlgButton(hdlg, f.id, (k & f.flag) || (f.flag == NKC_LSHIFT && (k & NKC_RSHIFT)) ? BST_CHECKED
                                                                                              : BST_UNCHECKED);
    const uint8_t low = uint8_t(k);
    // Codes below 32 choose a radio button, for example code 1 checks button 29. Others clear all
    // radios and, if above NK_SPACE, appear in the character field.
    check_only(hdlg, low < 32 ? ovb_low[low] : 0);
    const char s[2] = {low > NK_SPACE ? char(low) : '\0', '\0'};
    SetDlgItemTextA(hdlg, kKeyChar, s);
}

int16_t macro_check(MACEDIT* pp, const char* new_name, int16_t new_kcode)
{
    if (!new_name[0]) {
        mst_alert(IDD_NONAME - 32000);
        return 0;
    }
    uint32_t n = 0;
    // With no list, or one that cannot be counted, there is nothing to clash with and the entry is
    // accepted.
    if (!pp->hmaclst || dsm_lstnum(pp->hmaclst, &n) < 0)
        return 1;
    // find_macro masks the same bits, so a clash is judged the way a pressed key is matched.
    const int16_t key = int16_t(uint16_t(new_kcode) & ~(NKC_RELAX | NKC_CASE));
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        MAC m{};
        // The macro being edited is skipped, or keeping its own name or key would be refused.
        if (dsm_lstsub(pp->hmaclst, i, &h) < 0 || h == pp->hmac || emm_get(h, 0, sizeof m, &m) < 0)
            continue;
        // The comparison is exact: names that differ in case alone are both allowed.
        if (name_of(h) == new_name) {
            mst_alert(IDD_NAMEUSED - 32000);
            return 0;
        }
        // Macros without a key never clash.
        if (key != NK_SPACE && m.kcode != NK_SPACE && nkc_cmp(int16_t(m.kcode), key)) {
            mst_alert(IDD_KEYUSED - 32000);
            return 0;
        }
    }
    return 1;
}

int32_t get_text(MACEDIT* pp, int16_t which, uint8_t flags)
{
    D_TED* pdt = lg_d();
    int32_t from = 0, to = 0, r = 0;
    // which set takes the selected ruler's code, located by lp_cinfo; otherwise the marked block
    // is the source.
    if (which) {
        uint32_t size = 0;
        if ((r = lp_cinfo(pdt->r.pos.l.hcoff, int32_t(pdt->r.pos.c.num), &from, &size)) < 0)
            return r;
        to = from + int32_t(size);
    } else {
        if ((r = block_range(pdt, &from, &to)) < 0)
            return r;
        // Without text the range shrinks to its start, so none of the block's characters are
        // copied.
        if (!(flags & MAC_TEXT))
            to = from;
    }
    int32_t hnew = 0;
    TMD m{};
    if ((r = lt_copy(pdt->f.htxt, from, to, &hnew, &m, (flags & MAC_TEXT) ? TXE_KEEPFMT : 0)) < 0)
        return r;
    constexpr uint8_t all = MAC_STYLE | MAC_RULER | MAC_TEXT;
    // When all three contents are wanted there is nothing to strip.
    if ((flags & all) != all && (r = strip_codes(hnew, flags)) < 0) {
        dsm_odelete(hnew);
        return r;
    }
    const int32_t hold = pp->pmac->htxt;
    // The link moves to the new text before the old one is deleted. If this fails, the new text is
    // dropped and pmac still names the old one.
    if ((r = dsm_overlink(hold, hnew, pp->hmac)) < 0) {
        dsm_odelete(hnew);
        return r;
    }
    pp->pmac->htxt = hnew;
    // Replaces the content bits and leaves the other bits of sstat as they were.
    pp->pmac->hd.sstat = uint8_t((pp->pmac->hd.sstat & ~all) | (flags & all));
    // The offset within GSH fits the macro block as long as hd is the first member of MAC.
    if ((r = emm_put(pp->hmac, offsetof(GSH, sstat), 1, &pp->pmac->hd.sstat)) < 0)
        return r;
    // By now the new text is in place; LT_ECLEANUP reports just that the old one could not be
    // deleted.
    return dsm_odelete(hold) < 0 ? LT_ECLEANUP : 0;
}

// mode decides what par is: below 0 the name as a plain string, otherwise a MACEDIT, with 0 for a
// new macro. Returns 1 for OK, -1 for Delete and 0 for anything else, a dialog that could not be
// opened included.
int32_t key_edit(int16_t mode, int16_t* kcode, void* par)
{
    KEYEDITPAR kp{mode, kcode, par};
    const INT_PTR a =
        DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_KEYEDIT), wh_doc, KeyEditDlg, reinterpret_cast<LPARAM>(&kp));
    return a == kOk ? 1 : a == kDelete ? -1 : 0;
}

namespace {

// Points at key_edit's local parameter block, so it is valid only while the dialog runs.
KEYEDITPAR* kep = nullptr;

// OK: the key and name checked and stored; false keeps the dialog open.
bool store(HWND hdlg)
{
    const int16_t kc = get_kcode(hdlg);
    // In this mode just the key is wanted: it is handed back without a check for clashes.
    if (kep->mode < 0) {
        *kep->kcode = kc;
        return true;
    }
    auto* me = static_cast<MACEDIT*>(kep->par);
    char name[kNameLen + 1] = "";
    GetDlgItemTextA(hdlg, kName, name, sizeof name);
    // Checked before anything is written, so a refused name or key leaves the macro untouched.
    if (!macro_check(me, name, kc))
        return false;
    // An existing macro keeps its text unless "New" is pressed; then only key and name change.
    if (kep->mode == 0 || new_data) {
        uint8_t flags = 0;
        for (const ContentBox& b : content_boxes)
            if (IsWindowEnabled(GetDlgItem(hdlg, b.id)) && checked(hdlg, b.id))
                flags |= b.flag;
        if (!flags) {
            mst_alert(IDD_NOCONTENT - 32000);
            return false;
        }
        if (const int32_t r = get_text(me, which_one, flags); r < 0) {
            lg_stat(r);
            return false;
        }
    }
    *kep->kcode = kc;
    me->pmac->kcode = uint16_t(kc);
    int32_t r = emm_put(me->hmac, offsetof(MAC, kcode), sizeof me->pmac->kcode, &me->pmac->kcode);
    if (r >= 0)
        r = set_name(me->hmac, name);
    if (r < 0) {
        lg_stat(r);
        return false;
    }
    return true;
}

INT_PTR CALLBACK KeyEditDlg(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        kep = reinterpret_cast<KEYEDITPAR*>(lp);
        fom_formadj(hdlg, -1);
        SendDlgItemMessageA(hdlg, kKeyChar, EM_LIMITTEXT, 1, 0);
        SendDlgItemMessageA(hdlg, kName, EM_LIMITTEXT, kNameLen, 0);
        set_kcode(hdlg, *kep->kcode);
        new_data = 0;
        // Looked up afresh at each opening; which_one is reset without a source because
        // enable_content depends on it.
        new_text = fnc_brcheck(0, &which_one);
        if (!new_text)
            which_one = 0;
        // Key-only mode: the name is shown but locked, and deleting and choosing contents are
        // turned off.
        if (kep->mode < 0) {
            SetDlgItemTextA(hdlg, kName, static_cast<const char*>(kep->par));
            EnableWindow(GetDlgItem(hdlg, kName), FALSE);
            EnableWindow(GetDlgItem(hdlg, kDelete), FALSE);
            ShowWindow(GetDlgItem(hdlg, kNew), SW_HIDE);
            enable_content(hdlg, false);
        } else {
            const auto* me = static_cast<const MACEDIT*>(kep->par);
            SetDlgItemTextA(hdlg, kName, name_of(me->hmac).c_str());
            // "New" makes sense only for an existing macro with a block or ruler at hand to
            // replace its text.
            if (kep->mode == 0 || !new_text)
                ShowWindow(GetDlgItem(hdlg, kNew), SW_HIDE);
            if (kep->mode == 0) {
                // A new macro takes what its source offers: the ruler, or the block's text.
                CheckDlgButton(hdlg, which_one ? kUseRuler : kUseText, BST_CHECKED);
                enable_content(hdlg, true);
            } else {
                // Shows what the macro holds; the boxes stay locked until "New" is pressed.
                for (const ContentBox& b : content_boxes)
                    CheckDlgButton(hdlg, b.id, (me->pmac->hd.sstat & b.flag) ? BST_CHECKED : BST_UNCHECKED);
                enable_content(hdlg, false);
            }
        }
        EnableWindow(GetDlgItem(hdlg, kEdit), FALSE);
        return TRUE;
    }
    case WM_CLOSE: EndDialog(hdlg, kCancel); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == kKeyChar && code == EN_CHANGE) {
            // The length test matters: clearing the field from the radio branch also sends
            // EN_CHANGE, which must not uncheck the radio just chosen.
            if (GetWindowTextLengthA(GetDlgItem(hdlg, kKeyChar)) > 0)
                check_only(hdlg, 0);
        } else if (is_key_radio(hdlg, id) && code == BN_CLICKED) {
            check_only(hdlg, int16_t(id));
            SetDlgItemTextA(hdlg, kKeyChar, "");
        } else if (id == kNew && code == BN_CLICKED) {
            // A second press takes the choice back and locks the content boxes again.
            new_data = new_data ? 0 : 1;
            enable_content(hdlg, new_data);
        } else if (id == kOk) {
            if (store(hdlg))
                EndDialog(hdlg, kOk);
        } else if (id == kDelete || id == kCancel || id == IDCANCEL) {
            // Nothing is deleted here; fnc_editmac removes the macro when key_edit returns -1.
            EndDialog(hdlg, id == kDelete ? kDelete : kCancel);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// A new macro with an empty text and no key.
int32_t new_macro(int32_t* phmac)
{
    int32_t htxt = 0;
    int32_t r = dsm_ocreate(RK_MAC, 0, phmac);
    if (r < 0)
        return r;
    // Either failure undoes everything: the text, if it was created, and then the macro.
    if ((r = dsm_ocreate(RK_TXT, 0, &htxt)) < 0 || (r = dsm_link(htxt, *phmac)) < 0) {
        if (htxt)
            dsm_odelete(htxt);
        dsm_odelete(*phmac);
        return r;
    }
    const uint16_t none = NK_SPACE;
    return emm_put(*phmac, offsetof(MAC, kcode), sizeof none, &none);
}

int32_t remove_macro(int32_t hml, int32_t hmac)
{
    // Unlinked first; if that fails the macro is kept, so the list does not refer to a deleted
    // object.
    const int32_t r = dsm_unlink(hmac, hml);
    return r < 0 ? r : dsm_odelete(hmac);
}

}  // namespace

// ---- the commands ----

int32_t fnc_loadmac()
{
    // Must be reset, as fnc_savemac leaves its save flags in the shared block.
    fsel_pb.flags = 0;
    int32_t r = fim_ifsel(&fsel_pb);
    if (r != 0)
        return r < 0 ? r : LT_ECANCEL;
    int32_t hml = 0;
    uint32_t n = 0;
    if ((r = macro_list(&hml)) < 0 || (r = dsm_lstnum(hml, &n)) < 0)
        return r;
    // 1 replaces and 2 merges; with an empty list no question is asked and merging is assumed.
    int16_t answer = 2;
    if (n && (answer = fom_alert(kAlertReplaceMerge)) != 1 && answer != 2)
        return LT_ECANCEL;
    int32_t loaded = 0;
    // Loaded before any old macro is removed, so an unreadable file leaves the list as it was.
    r = dem_load(fsel_path, FT_TEXTMACRO, 1, &loaded, nullptr);
    // Runs from the last index down because each removal shortens the list: three macros go as 2,
    // 1, 0.
    for (uint32_t i = n; r >= 0 && answer == 1 && i-- > 0;) {
        int32_t h = 0;
        if ((r = dsm_lstsub(hml, i, &h)) >= 0)
            r = remove_macro(hml, h);
    }
    // Zeroed after a successful merge; otherwise the loaded document is still ours and is deleted
    // below.
    if (r >= 0 && (r = mrg_doc(FT_TEXTMACRO, pgm_gchdoc(), loaded, 0, 0)) >= 0)
        loaded = 0;
    if (loaded)
        dsm_odelete(loaded);
    mbox_update(6, 1, 0);
    // These two results, and -25 after its alert, are passed on as a cancelled command.
    if (r == -303 || r == DEM_EFONT)
        return LT_ECANCEL;
    if (r == -25) {
        char type[FIM_NAMELEN] = "";
        fim_ftname(FT_TEXTMACRO, type);
        fom_alert(kAlertWrongFormat, fsel_path, type);
        return LT_ECANCEL;
    }
    return r < 0 ? r : 0;
}

int32_t fnc_savemac()
{
    fsel_pb.flags = (pmmpb->flags & 0x200) ? IFS_SAVE | IFS_NOEXIST : IFS_SAVE;
    int32_t r = fim_ifsel(&fsel_pb);
    if (r != 0)
        return r < 0 ? r : LT_ECANCEL;
    std::strncpy(pmmpb->vma_fname, fsel_path, sizeof pmmpb->vma_fname - 1);
    // strncpy writes no terminator when the path fills the buffer.
    pmmpb->vma_fname[sizeof pmmpb->vma_fname - 1] = '\0';
    int32_t copy = 0;
    // Saves a separate copy restricted to kMacroParts, or an empty document when there is no
    // current one.
    r = pgm_gchdoc() ? dsm_dcopy(0, &copy, CPT_ALL, kMacroParts) : dom_crdoc(&copy, nullptr);
    if (r < 0)
        return r;
    r = dem_save(fsel_path, FT_TEXTMACRO, copy, nullptr);
    // The copy is deleted whether or not saving worked; a save error takes precedence over a
    // cleanup error.
    const int32_t d = dsm_odelete(copy);
    return r < 0 ? r : d < 0 ? LT_ECLEANUP : 0;
}

int32_t fnc_defmac()
{
    int16_t which = 0;
    if (!fnc_brcheck(1, &which))
        return LT_ECANCEL;
    int32_t hml = 0, hmac = 0;
    int32_t r = macro_list(&hml);
    if (r < 0 || (r = new_macro(&hmac)) < 0)
        return r;
    MAC mac{};
    if ((r = emm_get(hmac, 0, sizeof mac, &mac)) < 0) {
        dsm_odelete(hmac);
        return r;
    }
    MACEDIT me{hml, hmac, &mac};
    int16_t kcode = int16_t(mac.kcode);
    // The macro joins the list only after OK, so until then it is not found by name or key.
    // Cancelling, or a failed link, falls through to the deletion below.
    if (key_edit(0, &kcode, &me) == 1 && (r = dsm_link(hmac, hml)) >= 0) {
        mbox_update(6, 1, 0);
        return 0;
    }
    dsm_odelete(hmac);
    return r < 0 ? r : LT_ECANCEL;
}

int32_t fnc_editmac(int32_t macidx)
{
    int32_t hml = 0, hmac = 0;
    MAC mac{};
    int32_t r = macro_list(&hml);
    if (r < 0 || (r = macro_at(uint32_t(macidx), &hmac, &mac)) < 0)
        return r;
    MACEDIT me{hml, hmac, &mac};
    int16_t kcode = int16_t(mac.kcode);
    const int32_t a = key_edit(1, &kcode, &me);
    // The dialog has already closed, so the macro is no longer in use there when it is removed.
    if (a == -1)
        r = remove_macro(hml, hmac);
    mbox_update(6, 1, 0);
    return r < 0 ? r : a == 1 ? 0 : LT_ECANCEL;
}

int32_t fnc_insmac(int32_t macidx)
{
    int16_t which = 0;
    if (!fnc_bccheck(1, &which))
        return LT_ECANCEL;
    int32_t hmac = 0;
    MAC mac{};
    int32_t r = macro_at(uint32_t(macidx), &hmac, &mac);
    if (r < 0)
        return lg_stat(r);
    const uint8_t flags = mac.hd.sstat;
    D_TED* pdt = lg_d();
    // An offset of -1 means nothing has changed yet; lt_merge gathers each step into all.
    TMD all{-1, 0, 0, 0}, m{-1, 0, 0, 0};
    // At the cursor the macro's whole text is inserted, whatever its flags say.
    if (which == 1) {
        int32_t at = 0;
        if ((r = llp_toff(&pdt->c.pos, &at)) >= 0 && (r = lt_ins(pdt->f.htxt, at, mac.htxt, &m, TXE_RESTORE)) >= 0)
            lt_merge(&all, &m);
    } else {
        int32_t s = 0, e = 0;
        if ((r = block_range(pdt, &s, &e)) >= 0) {
            if (flags & MAC_TEXT) {
                // Deleting s..e leaves s valid as the place for the insertion.
                if ((r = lt_del(pdt->f.htxt, s, e, &m, TXE_KEEPFMT)) >= 0) {
                    lt_merge(&all, &m);
                    if ((r = lt_ins(pdt->f.htxt, s, mac.htxt, &m, TXE_RESTORE)) >= 0)
                        lt_merge(&all, &m);
                }
            } else {
                r = apply_to_block(pdt, flags, mac.htxt, s, e, &all);
            }
        }
    }
    // Runs even when a later step failed: if the block was deleted but the insertion failed, the
    // layout must still follow the text. The first error is the one reported.
    if (all.toff >= 0) {
        const int32_t u = lf_update(pdt, &all, 0);
        if (r >= 0)
            r = u;
    }
    return lg_stat(r);
}

// Returns 0 when a macro took the key and 1 when the event is left to others.
int32_t find_macro(EVD* evd)
{
    if (evd->t.spec1 != 1)
        return 1;
    int32_t hml = 0;
    uint32_t n = 0;
    if (macro_list(&hml) < 0 || dsm_lstnum(hml, &n) < 0)
        return 1;
    const int16_t key = int16_t(uint16_t(evd->kcode) & ~(NKC_RELAX | NKC_CASE));
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        MAC m{};
        // Macros without a key are passed over, so a plain space does not trigger them.
        if (dsm_lstsub(hml, i, &h) < 0 || emm_get(h, 0, sizeof m, &m) < 0 || m.kcode == NK_SPACE)
            continue;
        if (nkc_cmp(int16_t(m.kcode), key)) {
            fnc_insmac(int32_t(i));
            // The key counts as used even if the insertion failed or was refused; the first match
            // ends the search.
            return 0;
        }
    }
    return 1;
}
