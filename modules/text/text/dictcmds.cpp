// The Dictionary box's commands: loading, saving and editing the spelling dictionary and the
// hyphenation dictionary with its pattern table, hyphenating the marked text or the chain, and
// whether imported text is hyphenated. The dictionaries and their files are the kernel's.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mstart.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/fsel.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/spelling.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/files.h"
#include "vxwin/resources.h"

namespace {

constexpr int16_t kDictType = 11;  // the file type and system path of dictionaries
// kHyphImportBoth covers the kHyphImport bit and the one above it. fnc_hyphset clears the pair and
// sets back kHyphImport alone.
constexpr uint32_t kHyphImport = 0x100000, kHyphImportBoth = 0x300000;

// Gives the address of the handle and not its value, so that load_dicfile and the dialog can put
// another dictionary in its place. A nonzero hyph means the hyphenation dictionary here and in the
// other methods.
int32_t* dic_handle(int16_t hyph) { return hyph ? &pmmpb->hhdic : &pmmpb->hsdic; }
char* dic_name(int16_t hyph) { return hyph ? pmmpb->vwb_fname : pmmpb->vwb_spell; }

// The file selector over a dictionary file; false when the user cancelled.
bool choose(int16_t save, int16_t hyph, char* path)
{
    // The selector works on a copy, so a cancelled choice leaves the remembered name as it was.
    // Copying at most one byte less than the buffer keeps the zero at its end.
    char name[FSEL_PATHLEN] = {};
    const char* last = dic_name(hyph);
    std::memcpy(name, last, strnlen(last, sizeof name - 1));
    IFSPB f{};
    f.flags = uint16_t(save ? 1 : 0);
    f.pidx = kDictType;
    f.xidx = int16_t(hyph ? 0 : 1);
    f.pfname = name;
    f.pfspec = path;
    // A path must have been given as well as a good result. Callers pass a zeroed buffer of
    // FSEL_PATHLEN bytes, so an untouched path reads as empty.
    return fim_ifsel(&f) >= 0 && path[0];
}

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The comma drops the alert's answer, so the result is a cancel whichever button was pressed.
int32_t no_dictionary() { return mst_alert(IDD_NODICT - 32000), LT_ECANCEL; }

// "-" and "+" taken out of a marked word, "?" and what follows a tab too.
std::string plain_word(const char* marked)
{
    // For example "data+ba-se" followed by a tab and "?" gives "database", the form in which the
    // dictionary is asked for a word.
    std::string s;
    for (const char* p = marked; *p && *p != '\t'; ++p)
        if (*p != '-' && *p != '+' && *p != '?')
            s += *p;
    return s;
}

// Points at the local DICFORM of modt_dicform, so it is good only while that call's dialog runs.
// WM_INITDIALOG sets it before any of the dialog's helpers use it.
DICFORM* dform = nullptr;

std::string control_text(HWND dlg, int id)
{
    // The count of 81 includes the closing zero, so a word of up to 80 characters is read and
    // longer input is cut.
    char b[96] = {};
    GetDlgItemTextA(dlg, id, b, 81);
    return b;
}

void list_words(HWND dlg)
{
    const HWND lb = GetDlgItem(dlg, 4);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    // The form in force on entry is put back after the walk; a negative one is replaced by 0.
    const int16_t form = usi_mcur();
    usi_mset(7);
    char word[SPH_WORDLEN] = {};
    // word is both the place reached and the buffer for the next word, so the body must leave it
    // unchanged. A negative result ends the walk, at once if there is no first word.
    for (int32_t r = sph_wfirst(dform->hdict, word); r >= 0; r = sph_wnext(dform->hdict, word, word)) {
        // A pattern table means the hyphenation dictionary, whose words are listed with their
        // division marks.
        const std::string e = dform->hpat ? hyphen_word(dform->hdict, dform->hpat, word) : std::string(word);
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    }
    usi_mset(form < 0 ? 0 : form);
}

void dd_add(HWND dlg)
{
    const std::string marked = control_text(dlg, 24), word = plain_word(marked.c_str());
    // The hyphenation dictionary takes the word with its marks, since they say where it divides;
    // the spelling dictionary takes the plain word. The list gets a line in the matching form, and
    // only once the dictionary has accepted the word.
    const int32_t r = dform->hpat ? sph_whadd(dform->hdict, dform->hpat, marked.c_str())
                                  : sph_wadd(dform->hdict, word.c_str());
    if (r >= 0)
        SendMessageA(GetDlgItem(dlg, 4), LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>((dform->hpat ? marked : word).c_str()));
}

void dd_delete(HWND dlg)
{
    // Marks are taken out first because words are deleted by their plain form. If the dictionary
    // refuses, the list stays as it is.
    const std::string word = plain_word(control_text(dlg, 24).c_str());
    if (sph_wdel(dform->hdict, word.c_str()) < 0)
        return;
    const HWND lb = GetDlgItem(dlg, 4);
    const LRESULT sel = SendMessageA(lb, LB_GETCURSEL, 0, 0);
    if (sel >= 0)
        SendMessageA(lb, LB_DELETESTRING, WPARAM(sel), 0);
}

void dd_look(HWND dlg)
{
    std::string word = plain_word(control_text(dlg, 24).c_str());
    const int16_t form = usi_mcur();
    usi_mset(7);
    const HWND lb = GetDlgItem(dlg, 4);
    // LB_SELECTSTRING looks for a line that begins with the given text, searching the whole list
    // for -1. Each miss drops the last letter: "housex" finds nothing, then "house" selects
    // "house" or "household", whichever comes first. If no letter matches, the loop ends on the
    // empty word and the selection stays.
    while (!word.empty() && SendMessageA(lb, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(word.c_str())) < 0)
        word.pop_back();
    usi_mset(form < 0 ? 0 : form);
}

void dd_uncertain(HWND dlg)
{
    const std::string word = plain_word(control_text(dlg, 24).c_str());
    int16_t list[SPH_LISTLEN] = {};
    // Asked before sph_setureq changes the entry, so that found tells whether the word was there
    // beforehand. That decides below between replacing a line and adding one.
    const int32_t found = sph_wfind(dform->hdict, word.c_str(), list);
    if (sph_setureq(dform->hdict, word.c_str()) < 0)
        return;
    SetDlgItemTextA(dlg, 24, word.c_str());
    const HWND lb = GetDlgItem(dlg, 4);
    // The same form that hyphen_word gives for such an entry, so the line looks alike after the
    // list is filled again.
    const std::string entry = word + "\t?";
    const LRESULT sel = SendMessageA(lb, LB_GETCURSEL, 0, 0);
    if (found != SPH_ENOTFOUND && sel >= 0) {
        // A list box cannot change a line's text, so the line is deleted and inserted again.
        // LB_INSERTSTRING does not sort, which keeps the position, and the selection lost with the
        // old line is set anew.
        SendMessageA(lb, LB_DELETESTRING, WPARAM(sel), 0);
        SendMessageA(lb, LB_INSERTSTRING, WPARAM(sel), reinterpret_cast<LPARAM>(entry.c_str()));
        SendMessageA(lb, LB_SETCURSEL, WPARAM(sel), 0);
    } else {
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

void dd_delete_dict(HWND dlg)
{
    // Button 2 alone confirms; any other answer leaves the dictionary in place.
    if (mst_alert(IDD_DELDICT - 32000) != 2)
        return;
    int16_t back = 0;
    // Read while the old dictionary still exists, because its successor is created with the same
    // value.
    sph_dback(dform->hdict, 0, &back);
    sph_ddel(dform->hdict);
    // Cleared at once, so the deleted handle cannot get back to the caller. If no new dictionary
    // can be made it stays 0, which edit_dic and save_dic report as no dictionary.
    dform->hdict = 0;
    if (sph_dcreate(&dform->hdict, dform->hpat, back) < 0)
        dform->hdict = 0;
    SendMessageA(GetDlgItem(dlg, 4), LB_RESETCONTENT, 0, 0);
}

}  // namespace

// Both lists hold their count in element 0. With points {2, 4, 6} and parts {1, 4}, "database"
// becomes "data+ba-se": offset 4 is in both lists and the part boundary wins, offset 6 is a
// hyphenation point alone.
std::string mark_word(const char* word, const int16_t* points, const int16_t* parts)
{
    // Part boundaries as offsets: parts holds the lengths of the parts before the last.
    std::vector<int> bounds, hyph;
    // The running sum turns lengths into offsets: lengths 3 and 4 give boundaries at 3 and 7. The
    // second test keeps a wrong count from reading past the list.
    for (int i = 1, at = 0; i <= parts[0] && i < SPH_LISTLEN; ++i)
        bounds.push_back(at += parts[i]);
    for (int i = 1; i <= points[0] && i < SPH_LISTLEN; ++i)
        hyph.push_back(points[i]);
    std::string s;
    const int n = int(strnlen(word, SPH_WORDLEN));
    for (int i = 0; i < n; ++i) {
        // No mark goes before the first letter, and as i stops short of n none follows the last.
        if (i > 0 && std::find(bounds.begin(), bounds.end(), i) != bounds.end())
            s += '+';
        else if (i > 0 && std::find(hyph.begin(), hyph.end(), i) != hyph.end())
            s += '-';
        s += word[i];
    }
    return s;
}

std::string hyphen_word(int32_t hdict, int32_t hpat, const char* word)
{
    int16_t points[SPH_LISTLEN] = {}, parts[SPH_LISTLEN] = {}, dflag = 0;
    const int32_t r = sph_xhword(hdict, hpat, word, points, &dflag, parts);
    // SPH_EUSER has to be tested before the general error case, which shows the word without any
    // mark.
    if (r == SPH_EUSER)
        return std::string(word) + "\t?";
    return r < 0 ? std::string(word) : mark_word(word, points, parts);
}

// Shows the alert that fits stat and hands stat back unchanged, so a caller can return the call
// itself. A nonzero dflag picks the hyphenation dictionary's messages.
int32_t dic_stat(int32_t stat, int16_t dflag, const char* pword)
{
    const char* w = pword ? pword : "";
    switch (stat) {
    case SPH_ENOTABLE: fom_alert(dflag ? 110 : 111); break;
    case SPH_ECHAR: fom_alert(dflag ? 108 : 109, w); break;
    case SPH_ELONG: fom_alert(dflag ? 112 : 113, w); break;
    default:
        // Codes from -209 to -200 share one message, other errors go to fom_stat, and zero or more
        // shows nothing.
        if (stat <= -200 && stat >= -209)
            fom_alert(dflag ? 105 : 106);
        else if (stat < 0)
            fom_stat(stat);
    }
    return stat;
}

int32_t load_dicfile(int16_t hyph, const char* path)
{
    std::string pattern_path, pattern_name;
    bool new_table = false;
    if (hyph) {
        // Finds the bare file name behind the last separator of either kind, so a dot in a folder
        // name is not taken for the extension. With the extension VHP, "german.dic" leads to
        // "german.VHP".
        const char* base = path;
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\')
                base = p + 1;
        pattern_name = base;
        const size_t dot = pattern_name.rfind('.');
        char ext[16] = "VHP";
        LoadStringA(_hModule, IDS_PATTERNEXT, ext, sizeof ext);
        pattern_name = (dot == std::string::npos ? pattern_name : pattern_name.substr(0, dot)) + "." + ext;
        // The pattern file is looked for in the dictionaries' system path, even if the dictionary
        // was chosen from another folder.
        std::string dir = set_spb()->paths[kDictType];
        if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
            dir += '/';
        pattern_path = dir + pattern_name;
        const bool there = exists(pattern_path.c_str());
        if (there && pmmpb->hhpat) {
            // Answer 1 loads the table found, 2 keeps the one in memory, and anything else gives
            // up before a file has been loaded.
            switch (mst_alert(IDD_LOADPAT - 32000, pattern_name.c_str())) {
            case 1: new_table = true; break;
            case 2: break;
            default: return LT_ECANCEL;
            }
        } else if (there) {
            new_table = true;
        } else if (!pmmpb->hhpat) {
            // A hyphenation dictionary is not loaded without patterns: there must be a file or a
            // table already in memory.
            return LT_ECANCEL;
        }
    }
    // Loaded beside the old ones, which give way only when every load succeeded.
    int32_t hdic = 0, hpat = 0;
    int32_t r = sph_dload(path, &hdic);
    // If the patterns fail, the dictionary just loaded is deleted again, so a failure leaves both
    // old objects in use.
    if (r >= 0 && new_table && (r = sph_pload(pattern_path.c_str(), &hpat)) < 0) {
        sph_ddel(hdic);
        hdic = 0;
    }
    if (r < 0)
        return dic_stat(r, hyph, nullptr);
    int32_t* ph = dic_handle(hyph);
    if (*ph)
        sph_ddel(*ph);
    *ph = hdic;
    if (new_table) {
        if (pmmpb->hhpat)
            sph_pdel(pmmpb->hhpat);
        pmmpb->hhpat = hpat;
        std::strncpy(pmmpb->vhp_fname, pattern_name.c_str(), sizeof pmmpb->vhp_fname - 1);
    }
    // The full path is kept as the name choose offers next time, while vhp_fname gets the bare
    // file name.
    std::strncpy(dic_name(hyph), path, 259);
    return 0;
}

int32_t load_dic(int16_t which)
{
    char path[FSEL_PATHLEN] = {};
    if (!choose(0, which, path))
        return LT_ECANCEL;
    return load_dicfile(which, path);
}

namespace {

int32_t save_dic(int16_t hyph)
{
    const int32_t h = *dic_handle(hyph);
    if (!h)
        return no_dictionary();
    char path[FSEL_PATHLEN] = {};
    if (!choose(1, hyph, path))
        return LT_ECANCEL;
    const int32_t r = sph_dsave(path, h);
    // The alert is shown here and the caller gets a cancel in place of the error code, unlike
    // load_dicfile, which returns the code.
    return r < 0 ? dic_stat(r, hyph, nullptr), LT_ECANCEL : 0;
}

int32_t edit_dic(int16_t hyph)
{
    int32_t* ph = dic_handle(hyph);
    if (!*ph)
        return no_dictionary();
    // The address is passed because the dialog may delete the dictionary and make another. A
    // pattern table of 0 is what tells the dialog to work as the spelling dictionary's.
    const int32_t r = modt_dicform(ph, hyph ? pmmpb->hhpat : 0);
    evn_update(0);
    return r;
}

}  // namespace

int32_t fnc_edsdic() { return edit_dic(0); }
int32_t fnc_edhdic() { return edit_dic(1); }
int32_t fnc_savsdic() { return save_dic(0); }
int32_t fnc_savhdic() { return save_dic(1); }
int32_t fnc_lodsdic() { return load_dic(0); }
int32_t fnc_lodhdic() { return load_dic(1); }

// Runs rewrite over the marked range and updates the chain after a change. rewrite returns nonzero
// if it changed the text and sets growth to the change in length; with zero no update is made and
// the result is 0.
int32_t lt_onrange(int32_t (*rewrite)(int32_t htxt, int32_t start, int32_t end, int32_t* growth))
{
    if (!fnc_fcheck(1, nullptr))
        return LT_ECANCEL;
    int32_t htxt = 0, start = 0, end = 0;
    if (!lb_getmark(&htxt, &start, &end))
        return LT_ECANCEL;
    int32_t growth = 0;
    if (!rewrite(htxt, start, end, &growth))
        return 0;
    // Start, old length and new length: a range from 10 to 30 that grew by 3 gives 10, 20 and 23.
    const TMD m{start, uint32_t(end - start), uint32_t(end - start + growth), 0};
    return lf_update(lg_d(), &m, 0);
}

int32_t fnc_dohyph()
{
    return lt_onrange([](int32_t htxt, int32_t start, int32_t end, int32_t* growth) {
        // A result of 1 alone counts as a change; any other makes lt_onrange return 0 without an
        // update.
        return int32_t(sph_htext(0, 0, htxt, start, end, growth, 2, 0, 0, nullptr) == 1);
    });
}

int32_t fnc_hyphset()
{
    // The radio buttons' control numbers, ended by -1. ov.sel is an index into them, so 0 stands
    // for control 9, hyphenating imported text.
    int16_t radios[] = {9, 10, -1};
    OVR_RBUT ov{OVT_RBUT, radios, int16_t(pmmpb->flags & kHyphImport ? 0 : 1)};
    void* ovr[] = {&ov, nullptr};
    FHPB pb = lt_form(IDD_HYPHSET, 11, 12, 0);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != 11)
        return LT_ECANCEL;
    // Both bits go before one is set, so flags holding 0x300000 end with 0x100000 when hyphenation
    // is chosen and with neither bit when it is not.
    pmmpb->flags &= ~kHyphImportBoth;
    if (ov.sel == 0)
        pmmpb->flags |= kHyphImport;
    return 0;
}

// Runs the dialog on a local form and copies the handle back afterwards. Without the copy the
// caller would keep a deleted handle once dd_delete_dict has run. If the box cannot be opened the
// handle is unchanged and the result is -4.
int32_t modt_dicform(int32_t* phdic, int32_t hpat)
{
    DICFORM f{*phdic, hpat};
    const INT_PTR a = DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_DICT), wh_doc, DictionaryDlg,
                                      reinterpret_cast<LPARAM>(&f));
    *phdic = f.hdict;
    return a < 0 ? -4 : 0;
}

INT_PTR CALLBACK DictionaryDlg(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG: {
        dform = reinterpret_cast<DICFORM*>(lParam);
        INT stop = 125;
        // One tab stop, for the "?" that follows the tab in uncertain entries.
        SendMessageA(GetDlgItem(hDlg, 4), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        // Without patterns the box serves the spelling dictionary, so the button that marks a word
        // as uncertain is hidden.
        if (!dform->hpat) {
            ShowWindow(GetDlgItem(hDlg, 2), SW_HIDE);
            SetWindowTextA(hDlg, "Spellchecking dictionary");
            SendMessageA(GetDlgItem(hDlg, 24), 1024, 0, 0);
        }
        list_words(hDlg);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 4:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const HWND lb = GetDlgItem(hDlg, 4);
                const LRESULT sel = SendMessageA(lb, LB_GETCURSEL, 0, 0);
                char b[128] = {};
                if (sel >= 0 && SendMessageA(lb, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(b)) >= 0) {
                    // Cuts off the tab and "?" so that the field holds the word alone; "-" and "+"
                    // stay in it for editing.
                    if (char* t = std::strchr(b, '\t'))
                        *t = 0;
                    SetDlgItemTextA(hDlg, 24, b);
                }
            }
            break;
        case 1: dd_add(hDlg); break;
        case 2: dd_uncertain(hDlg); break;
        case 19: dd_delete(hDlg); break;
        case 20: dd_look(hDlg); break;
        case 21: dd_delete_dict(hDlg); break;
        case 22: EndDialog(hDlg, 1); break;
        default: break;
        }
        return TRUE;
    default: return FALSE;
    }
}
