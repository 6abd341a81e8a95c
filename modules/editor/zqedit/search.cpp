// Search and replace in an edit view: patterns are editor texts, so control codes match by their
// parameters; a match is shown as the view's block, and Replace All builds the new text in one
// pass and puts it in as one undoable change.
#include <algorithm>

#include "vxk/keycode.h"
#include "zqcodes.h"
#include "zqeditor.h"
#include "zqres.h"

namespace {

constexpr int32_t SD_WORD = 1, SD_CASE = 2, SD_PROMPT = 8, SD_NOHYPH = 16;
constexpr int ID_PATTERN = 324, ID_REPLACEMENT = 325;
constexpr int ID_CASE = 927, ID_WORD = 928, ID_PROMPT = 930, ID_NOHYPH = 934;
constexpr int ID_UP = 925, ID_DOWN = 926, ID_FROMSTART = 944, ID_FROMCURSOR = 911, ID_FROMEND = 912;
constexpr int ID_SEARCH = 933, ID_REPLACEONE = 932, ID_REPLACEALL = 931, ID_SKIP = 935;

// A text as the search walks it: units, and positions in bytes; -1 before the first unit, size
// past the last.
struct Text {
    const uint16_t* p = nullptr;
    int32_t size = 0;

    // A lock without a pointer gives an empty text: its size is 0 and no position in it is a unit.
    explicit Text(const _LockBuffer* lb) : p(lb->lpPtr), size(lb->lpPtr ? lb->lMax : 0) {}
    bool at_unit(int32_t pos) const { return pos >= 0 && pos < size; }
    // Outside the text the answer is -1, which is neither a letter nor a character, so a caller
    // may ask about the neighbours of a match at either end of the text.
    int32_t unit(int32_t pos) const { return at_unit(pos) ? p[pos / 2] : -1; }
    const uint16_t* ptr(int32_t pos) const { return p + pos / 2; }
    int32_t avail(int32_t pos) const { return size - pos; }
    // A character is one unit; only codes need their sizes read.
    int32_t next(int32_t pos) const
    {
        // The place before the text steps to its first unit, so a search can start at -1 and still
        // try position 0.
        if (pos < 0)
            return 0;
        if (pos >= size)
            return size;
        return p[pos / 2] >= 32 ? pos + 2 : pos + GetCodeSize(ptr(pos), 0, avail(pos));
    }
    int32_t prev(int32_t pos) const
    {
        if (pos <= 0)
            return -1;
        // The unit just before pos tells what to step over. From 10, a character in bytes 8 and 9
        // leads to 8; a unit below 32 there is the end of a code, whose size is then read
        // backwards. Position 0 leads to -1.
        return p[pos / 2 - 1] >= 32 ? pos - 2 : pos - GetCodeSize(ptr(pos), 1, pos);
    }
};

// Tells by a code's first unit whether it is one that SD_NOHYPH passes over.
bool hyphenation(int32_t u) { return u == 13 || u == 3 || u == 27 || u == 4; }

// Without SD_NOHYPH the position comes back unchanged; with it the result may be the text's end.
int32_t skip_hyphenation(const Text& t, int32_t pos, int32_t flags)
{
    if (flags & SD_NOHYPH)
        while (t.at_unit(pos) && hyphenation(t.unit(pos)))
            pos = t.next(pos);
    return pos;
}

// Only units from 32 to 255 can be letters; higher units, codes and the -1 from outside the text
// are not.
bool letter(int32_t u) { return u >= 32 && u < 256 && IsCharAlphaA(char(uint8_t(u))); }

// Tries the pattern at pos; the position of its last unit matched, or -1.
int32_t match_at(const Text& t, int32_t pos, const Text& pat, int32_t flags)
{
    const int32_t start = pos;
    // Codes are skipped in the pattern and in the text separately, so with SD_NOHYPH the two may
    // carry them at different places and still match.
    int32_t pp = skip_hyphenation(pat, 0, flags), last = -1;
    // An empty pattern, or one made only of skipped codes, matches nowhere.
    if (!pat.at_unit(pp))
        return -1;
    while (pat.at_unit(pp)) {
        if (!t.at_unit(pos) || !CompareObjects(t.ptr(pos), t.avail(pos), pat.ptr(pp), pat.avail(pp), flags))
            return -1;
        // Noted before the skipping, so skipped codes behind the last matched unit do not become
        // part of the match.
        last = pos;
        pos = skip_hyphenation(t, t.next(pos), flags);
        pp = skip_hyphenation(pat, pat.next(pp), flags);
    }
    // A whole word has no letter on either side.
    if ((flags & SD_WORD) && (letter(t.unit(t.next(last))) || letter(t.unit(t.prev(start)))))
        return -1;
    // This is where the last unit starts, not where the match ends. For a pattern of one unit it
    // equals the start, so 0 is a valid answer and only -1 means failure.
    return last;
}

// The first position from pos on (in the direction) where the pattern matches.
bool find_from(const Text& t, int32_t pos, const Text& pat, int32_t flags, int down, _MatchData* m)
{
    // A case-sensitive pattern that starts with a character is tried only where that character is.
    const int32_t first = pat.unit(skip_hyphenation(pat, 0, flags));
    // The shortcut compares the unit itself, so it needs exact case and a character. A code has to
    // go through CompareObjects, which looks at its parameters.
    const bool quick = (flags & SD_CASE) && first >= 32;
    // The start position is itself tried before any step, so a caller that wants the following
    // match must first move off the current one.
    for (;;) {
        if (t.at_unit(pos) && (!quick || t.unit(pos) == first)) {
            const int32_t last = match_at(t, pos, pat, flags);
            if (last >= 0) {
                m->lOffset = pos;
                // The size reaches to the start of the last unit. Three characters found at 10
                // stand at 10, 12 and 14 and give offset 10 and size 4; a single unit gives size
                // 0.
                m->lSize = last - pos;
                return true;
            }
        }
        if (down) {
            if (pos >= t.size)
                return false;
            pos = t.next(pos);
            if (pos >= t.size)
                return false;
        } else {
            if (pos < 0)
                return false;
            pos = t.prev(pos);
            if (pos < 0)
                return false;
        }
    }
}

// Keeps a pattern locked for the life of the object, so each way out of a search unlocks it. An
// empty block is not locked at all.
struct PatternLock {
    _LockBuffer lb;
    explicit PatternLock(_VtxBlock* b)
    {
        LockCreate(&lb);
        if (b->VtxSize > 0)
            LockVtxBlock(b, &lb);
    }
    ~PatternLock() { LockDelete(&lb); }
};

// Shows the wait cursor and brings back the previous one when the scope ends, whichever return is
// taken.
struct Busy {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ~Busy() { SetCursor(old); }
};

// ---- The view ----

HWND top_window(HWND view)
{
    HWND w = view;
    while (HWND p = GetParent(w))
        w = p;
    return w;
}

// Makes the match the view's block. ebEnd is the start of the last unit, as in _MatchData, and the
// caret goes to the match's start, which is where a later Repeat sets out from.
void show_match(_EditTextClass* v, const _MatchData& m)
{
    v->ebStart = m.lOffset;
    v->ebEnd = m.lOffset + m.lSize;
    v->ebBlockFlag |= 1;
    xSetPos(v, m.lOffset, 0);
    xParentPosNotify(v);
    xUpdateScroll(v);
    xRedraw(v);
}

int32_t caret_of(_EditTextClass* v) { return v->ebCursor.ebCursorPos; }

// The view's whole text locked into lb (its buffer written back first).
bool lock_text(_EditTextClass* v, _LockBuffer* lb)
{
    // What is still in the view's buffer must be written back before the lock, or the search would
    // miss it.
    xFlushBuffer(v);
    // The lock is created before anything can fail, so callers pass it to LockDelete even when
    // this function returns false.
    LockCreate(lb);
    return xLockEditBuffer(v, lb) != 0;
}

// The confirmation dialogs stand centred above the view, their bottom at its top.
INT_PTR CALLBACK ConfirmDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        RECT vr{}, dr{};
        if (GetWindowRect(reinterpret_cast<HWND>(lp), &vr) && GetWindowRect(dlg, &dr)) {
            const int w = dr.right - dr.left, h = dr.bottom - dr.top;
            // A view 800 wide at 100 and a dialog 300 wide give 100 + 250 = 350. Negative results
            // become 0 below, so the dialog may cover a view that stands near the top of the
            // screen.
            const int x = vr.left + (vr.right - vr.left - w) / 2;
            SetWindowPos(dlg, nullptr, std::max(0, x), std::max(0, int(vr.top) - h), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL || id == ID_SKIP) {
            EndDialog(dlg, id);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// Returns the id of the button that closed the dialog: IDOK, IDCANCEL or ID_SKIP.
int confirm(const char* name, HWND view)
{
    return int(RunDialog(name, ConfirmDlgProc, reinterpret_cast<LPARAM>(view)));
}

// The step past a match: down to its last unit and one further, up to one before its start.
int32_t past(const Text& t, const _MatchData& m, int down)
{
    // The last unit may be a code of several units, so the step over it goes through next. For a
    // match at 10 with size 4 whose last unit is a character, the result is 16 going down.
    return down ? t.next(m.lOffset + m.lSize) : t.prev(m.lOffset);
}

// The first match of a command: from the view's cursor (Repeat: one unit on) in the record's
// direction, the text locked into lb. Reported when there is none.
bool first_match(_EditTextClass* v, HWND view, _SearchData* sd, int withDialog, _LockBuffer* lb, _MatchData* m)
{
    // Whatever the result, the caller must delete lb; after success it is still locked, with lPos
    // at the match.
    if (!lock_text(v, lb))
        return false;
    const Text t(lb);
    lb->lPos = std::clamp(caret_of(v), -1, t.size);
    // After an earlier command the caret stands on the match shown then, and without this step
    // Repeat would find the same one again. With a dialog the caret's own position is tried as
    // well.
    if (!withDialog)
        lb->lPos = sd->sdDirection ? t.next(lb->lPos) : t.prev(lb->lPos);
    if (FindNextMatch(sd, lb, m))
        return true;
    ShowMessage(view, IDM_NOMATCH);
    return false;
}

// ---- The dialogs ----

void InitReplace(HWND dlg, _SearchData* sd)
{
    // Serves both dialogs, so it sets buttons that one of them may lack, and the loop below passes
    // over a pattern field that is not there.
    CheckDlgButton(dlg, ID_WORD, (sd->sdFlags & SD_WORD) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_CASE, (sd->sdFlags & SD_CASE) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_PROMPT, (sd->sdFlags & SD_PROMPT) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_NOHYPH, (sd->sdFlags & SD_NOHYPH) ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dlg, ID_UP, ID_DOWN, sd->sdDirection ? ID_DOWN : ID_UP);
    const int from[] = {ID_FROMSTART, ID_FROMCURSOR, ID_FROMEND};
    for (int i = 0; i < 3; ++i)
        CheckDlgButton(dlg, from[i], sd->sdOffsetType == i ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {ID_PATTERN, ID_REPLACEMENT}) {
        const HWND box = GetDlgItem(dlg, id);
        if (!box)
            continue;
        SendMessageA(box, TWM_SETPARENTTEXT, 0, reinterpret_cast<LPARAM>(sd->hText));
        _VtxBlock* b = id == ID_PATTERN ? &sd->sdText : &sd->sdReplace;
        if (b->VtxSize > 0)
            SendMessageA(box, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(b));
        SendMessageA(box, TWM_CLEARUNDO, 0, 0);
    }
}

void ExitReplace(HWND dlg, _SearchData* sd)
{
    // SD_PROMPT is carried over here and changed only in a dialog that has its check box.
    int32_t f = sd->sdFlags & ~(SD_WORD | SD_CASE | SD_NOHYPH);
    if (IsDlgButtonChecked(dlg, ID_WORD))
        f |= SD_WORD;
    if (IsDlgButtonChecked(dlg, ID_CASE))
        f |= SD_CASE;
    if (IsDlgButtonChecked(dlg, ID_NOHYPH))
        f |= SD_NOHYPH;
    if (GetDlgItem(dlg, ID_PROMPT))
        f = IsDlgButtonChecked(dlg, ID_PROMPT) ? f | SD_PROMPT : f & ~SD_PROMPT;
    sd->sdFlags = f;
    sd->sdDirection = IsDlgButtonChecked(dlg, ID_UP) ? 0 : 1;
    // With none of the three buttons checked the search starts from the cursor, type 1.
    sd->sdOffsetType = IsDlgButtonChecked(dlg, ID_FROMSTART) ? 0 : IsDlgButtonChecked(dlg, ID_FROMEND) ? 2 : 1;
    for (int id : {ID_PATTERN, ID_REPLACEMENT})
        if (const HWND box = GetDlgItem(dlg, id)) {
            _VtxBlock* b = id == ID_PATTERN ? &sd->sdText : &sd->sdReplace;
            // The old pattern is released before the field's text is read into the same block.
            BlockDelete(b);
            SendMessageA(box, TWM_GETTEXT, 0, reinterpret_cast<LPARAM>(b));
        }
}

// The Insert menu's commands go to the pattern field that has the focus.
void insert_into_field(HWND dlg, UINT id, bool search)
{
    HWND box = GetDlgItem(dlg, ID_PATTERN);
    const HWND other = GetDlgItem(dlg, ID_REPLACEMENT);
    if (search) {
        // In the search dialog the pattern field is the only target, and its view gets the focus.
        // In the replace dialog the replacement is the target only if it reports the focused
        // window as its view.
        if (HWND view = GetDlgItem(box, ID_WORKAREA))
            SetFocus(view);
    } else if (other && SendMessageA(other, TWM_ISVIEW, 0, reinterpret_cast<LPARAM>(GetFocus()))) {
        box = other;
    }
    // Of the four ids passed in, 309 is the one left for pasting.
    const UINT msg = id == 303 ? VWM_INSERTSTYLE : id == 304 ? VWM_INSERTCODE : id == 305 ? VWM_INSERTRULER : VWM_PASTE;
    SendMessageA(box, msg, 0, 0);
}

// Runs both dialogs. The result is 0 for cancel, 1 for going from match to match and 2 for
// replacing everything in one pass; the sd record is filled from the controls before a result
// other than 0.
INT_PTR search_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, bool search)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* sd = reinterpret_cast<_SearchData*>(lp);
        InitReplace(dlg, sd);
        SaveDialogData(dlg, sd);
        PlaceDialog(dlg);
        if (HWND view = GetDlgItem(GetDlgItem(dlg, ID_PATTERN), ID_WORKAREA))
            SetFocus(view);
        // FALSE keeps the dialog manager from moving the focus away from the view that was just
        // given it.
        return FALSE;
    }
    case WM_COMMAND: {
        auto* sd = static_cast<_SearchData*>(GetDialogData(dlg, 0));
        const int id = LOWORD(wp);
        switch (id) {
        case 303:
        case 304:
        case 305:
        case 309: insert_into_field(dlg, UINT(id), search); return TRUE;
        case ID_SEARCH:
        case ID_REPLACEONE:
        case ID_REPLACEALL:
        case IDOK: {
            if (!sd)
                return TRUE;
            ExitReplace(dlg, sd);
            int result = 1;
            // Replace All with the prompt switched on returns 1, so the matches are confirmed one
            // at a time.
            if (!search && id == ID_REPLACEALL && !(sd->sdFlags & SD_PROMPT))
                result = 2;
            GetDialogData(dlg, 1);
            EndDialog(dlg, result);
            return TRUE;
        }
        case IDCANCEL:
            GetDialogData(dlg, 1);
            EndDialog(dlg, 0);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK SearchProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return search_dialog(dlg, msg, wp, lp, true); }
INT_PTR CALLBACK ReplaceProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return search_dialog(dlg, msg, wp, lp, false); }

// ---- Replace All ----

int replace_all(_EditTextClass* v, HWND view, _SearchData* sd)
{
    _LockBuffer lb;
    if (!lock_text(v, &lb)) {
        LockDelete(&lb);
        return 0;
    }
    // Both values are taken while the text is locked, since the lock is gone by the time they are
    // used below.
    const int32_t old_size = Text(&lb).size, last_unit = Text(&lb).prev(old_size);
    const int up = sd->sdDirection == 0;
    const int32_t at = caret_of(v);
    _VtxBlock out{};
    int32_t n = 0;
    {
        Busy busy;
        if (up) {
            // Upwards: every match from the text's start whose start lies before the cursor.
            sd->sdDirection = 1;
            // Type 1 makes the pass begin at the given start, -1, whatever starting point was
            // chosen in the dialog. With the cursor at 20, a match at 18 is replaced and one at 20
            // is not.
            sd->sdOffsetType = 1;
            n = ReplaceAllInText(sd, &lb, -1, at, &out);
            // The record is kept with the view, so it gets its upward direction back for the next
            // command.
            sd->sdDirection = 0;
        } else {
            n = ReplaceAllInText(sd, &lb, at, -1, &out);
        }
    }
    // The lock ends before the view's text is changed.
    LockDelete(&lb);
    if (n < 0) {
        // A pass that failed may have built part of the text; it is thrown away and the view's
        // text stays unchanged.
        BlockDelete(&out);
        ShowMessage(view, IDM_MEMORY);
        return 0;
    }
    if (n == 0) {
        BlockDelete(&out);
        ShowMessage(view, IDM_NOMATCH);
        return 0;
    }
    v->ebStart = 0;
    // The block ends at the start of the last unit. An empty text has -1 there, which becomes 0.
    v->ebEnd = std::max(last_unit, 0);
    v->ebBlockFlag |= 1;
    xSetPos(v, 0, 0);
    if (out.VtxSize > 0)
        SendBlok(view, &out, 1);
    else
        SendMessageA(view, VWM_DELETEBLOCK, 0, 0);  // everything replaced by nothing: one change
    const int32_t new_size = out.VtxSize;
    BlockDelete(&out);
    // After a downward pass the caret goes to the smaller of the two sizes, so it stays inside the
    // text: 200 bytes that became 180 give 180, and 200 that became 260 give 200.
    xSetPos(v, up ? 0 : std::min(old_size, new_size), 0);
    xUpdateScroll(v);
    xRedraw(v);
    return 1;
}

}  // namespace

// ---- Matching ----

int CompareObjects(const uint16_t* text, int32_t availText, const uint16_t* pattern, int32_t availPattern,
                   int32_t flags)
{
    if (availText < 2 || availPattern < 2)
        return 0;
    const uint16_t c = pattern[0];
    if (c < 32)
        return CompareCodes(text, availText, pattern, availPattern);
    if (flags & SD_CASE)
        return text[0] == c;
    if (text[0] < 32)
        return 0;
    // Only units below 256 are folded to lower case, so higher ones must be equal even in a search
    // that ignores case.
    auto lower = [](uint16_t u) { return u < 256 ? uint16_t(nkc_tolower(uint8_t(u))) : u; };
    return lower(text[0]) == lower(c);
}

// Tests the pattern at the cursor's position only and leaves the cursor there. The reported offset
// has RelOffset added, so it counts from beyond the locked part.
int TestMatch(_LockBuffer* text, _LockBuffer* pattern, int32_t flags, _MatchData* match)
{
    const Text t(text), pat(pattern);
    const int32_t pos = text->lPos;
    const int32_t last = match_at(t, pos, pat, flags);
    if (last < 0)
        return 0;
    match->lOffset = pos + text->RelOffset;
    match->lSize = last - pos;
    return 1;
}

int FindNextMatch(_SearchData* data, _LockBuffer* cursor, _MatchData* match)
{
    Busy busy;
    PatternLock pat(&data->sdText);
    const Text t(cursor), p(&pat.lb);
    // An empty pattern returns before the record is touched, so the chosen starting point is kept.
    if (!p.at_unit(0))
        return 0;
    int32_t pos = cursor->lPos;
    if (data->sdOffsetType == 0)
        pos = -1;
    else if (data->sdOffsetType == 2)
        pos = t.size;
    // The starting point holds for one search. From here on the cursor counts, or a search from
    // the text's start would find the same first match again and again.
    data->sdOffsetType = 1;
    if (!find_from(t, pos, p, data->sdFlags, data->sdDirection, match)) {
        data->sdOffset = data->sdDirection ? t.size : -1;
        return 0;
    }
    data->sdOffset = match->lOffset;
    // The cursor stays relative to the locked text, and RelOffset is added to the match only
    // afterwards. Found at 20 with a RelOffset of 100, the cursor is 20 and the match 120.
    cursor->lPos = match->lOffset;
    match->lOffset += cursor->RelOffset;
    return 1;
}

// Builds the changed text in out and leaves the source alone. Returns the number of replacements
// or -1 when out could not grow. It searches downwards whatever sdDirection says; a limit below 0
// means no limit.
int32_t ReplaceAllInText(_SearchData* data, _LockBuffer* text, int32_t start, int32_t limit, _VtxBlock* out)
{
    PatternLock pat(&data->sdText);
    const Text t(text), p(&pat.lb);
    if (!p.at_unit(0))
        return 0;
    int32_t pos = data->sdOffsetType == 0 ? -1 : data->sdOffsetType == 2 ? t.size : start;
    data->sdOffsetType = 1;
    int32_t copied = 0, n = 0;
    const int32_t rsize = data->sdReplace.VtxSize;
    const void* rep = rsize > 0 ? BlockLock(&data->sdReplace) : nullptr;
    // An empty replacement is valid and deletes the matches; only a replacement that has a size
    // but cannot be locked is a failure.
    bool ok = rsize <= 0 || rep;
    _MatchData m{};
    while (ok && find_from(t, pos, p, data->sdFlags, 1, &m)) {
        if (limit >= 0 && m.lOffset >= limit)
            break;
        // Copying and searching both go on behind the match, so matches do not overlap and
        // inserted text is not searched. In "abcab", replacing "ab" by "x" finds matches at bytes
        // 0 and 6, copies the "c" between them and gives "xcx" with a count of 2.
        const int32_t end = t.next(m.lOffset + m.lSize);
        ok = (m.lOffset == copied || zq::append_grow(out, t.ptr(copied), m.lOffset - copied)) &&
             (rsize <= 0 || zq::append_grow(out, rep, rsize));
        copied = pos = end;
        ++n;
        if (pos >= t.size)
            break;
    }
    // The rest of the text is added only if something was replaced; with a count of 0, out gets
    // nothing.
    if (ok && n > 0 && copied < t.size)
        ok = zq::append_grow(out, t.ptr(copied), t.size - copied);
    if (rep)
        BlockUnlock(&data->sdReplace);
    return ok ? n : -1;
}

int RunSearchDialog(HWND, _SearchData* data)
{
    return int(RunDialog("SearchDialog", SearchProc, reinterpret_cast<LPARAM>(data)));
}

int RunReplaceDialog(HWND, _SearchData* data)
{
    return int(RunDialog("ReplaceDialog", ReplaceProc, reinterpret_cast<LPARAM>(data)));
}

// ---- The commands ----

namespace {

// The view's search record `which`, its text written back first so that the search sees it whole;
// null without a view.
_SearchData* search_record(HWND view, _SearchData _EditTextClass::*which, _EditTextClass** pv)
{
    _EditTextClass* v = *pv = GetEditTextClass(view);
    if (!v)
        return nullptr;
    xFlushBuffer(v);
    // The member pointer picks the record, so searching and replacing keep separate patterns and
    // settings in the same view.
    _SearchData* sd = &(v->*which);
    if (!sd->hText)
        sd->hText = v->hcParent;
    return sd;
}

}  // namespace

// Without the dialog it shows one match and ends. With it, each match is confirmed until there are
// no more, which returns 1; cancelling, or finding nothing at all, returns 0.
int RunSearch(HWND, HWND view, int withDialog)
{
    _EditTextClass* v = nullptr;
    _SearchData* sd = search_record(view, &_EditTextClass::ewSearch, &v);
    if (!sd)
        return 0;
    if (withDialog && RunSearchDialog(top_window(view), sd) != 1)
        return 0;
    v->ewSearchMode = 1;
    const int down = sd->sdDirection;
    _LockBuffer lb;
    _MatchData m{};
    if (!first_match(v, view, sd, withDialog, &lb, &m)) {
        LockDelete(&lb);
        return 0;
    }
    for (;;) {
        show_match(v, m);
        if (!withDialog) {
            LockDelete(&lb);
            return 1;
        }
        if (confirm("RunSearchDialog", view) != IDOK) {
            LockDelete(&lb);
            return 0;
        }
        lb.lPos = past(Text(&lb), m, down);
        // Running out after at least one match ends quietly; only first_match reports that nothing
        // was found.
        if (lb.lPos < 0 || lb.lPos >= lb.lMax || !FindNextMatch(sd, &lb, &m)) {
            LockDelete(&lb);
            return 1;
        }
    }
}

// Replaces everything at once in mode 2, else shows each match and asks. Without the dialog the
// mode is 1, so a repeated replace asks as well.
int RunReplace(HWND, HWND view, int withDialog)
{
    _EditTextClass* v = nullptr;
    _SearchData* sd = search_record(view, &_EditTextClass::ewReplace, &v);
    if (!sd)
        return 0;
    int mode = 1;
    if (withDialog && (mode = RunReplaceDialog(top_window(view), sd)) == 0)
        return 0;
    v->ewSearchMode = 2;
    if (mode == 2)
        return replace_all(v, view, sd);

    const int down = sd->sdDirection;
    _LockBuffer lb;
    _MatchData m{};
    if (!first_match(v, view, sd, withDialog, &lb, &m)) {
        LockDelete(&lb);
        return 0;
    }
    for (;;) {
        show_match(v, m);
        const int answer = confirm("RunReplaceDialog", view);
        // A value of 0 or less comes from no button, so it is treated like cancel.
        if (answer == IDCANCEL || answer <= 0) {
            LockDelete(&lb);
            return 0;
        }
        int32_t next = 0;
        if (answer == IDOK) {
            // The text changes under the lock: it is taken anew after the replacement. The match
            // is the block again, whatever the focus did to the caret while the dialog was open.
            LockDelete(&lb);
            SetFocus(view);
            v->ebStart = m.lOffset;
            v->ebEnd = m.lOffset + m.lSize;
            v->ebBlockFlag |= 1;
            xSetPos(v, m.lOffset, 0);
            if (sd->sdReplace.VtxSize > 0)
                SendBlok(view, &sd->sdReplace, 1);
            else
                SendMessageA(view, VWM_DELETEBLOCK, 0, 0);
            if (!lock_text(v, &lb)) {
                LockDelete(&lb);
                return 0;
            }
            // Going down, the search goes on behind the inserted text, so a replacement that
            // contains the pattern is not matched again: a match at 10 replaced by 6 bytes
            // continues at 16. Going up, it continues one unit before the match, read from the new
            // lock.
            next = down ? m.lOffset + std::max(sd->sdReplace.VtxSize, 0) : Text(&lb).prev(m.lOffset);
        } else {
            next = past(Text(&lb), m, down);
        }
        lb.lPos = next;
        // Reaching either end of the text, or finding no further match, completes the command with
        // 1.
        if (next < 0 || next >= lb.lMax || !FindNextMatch(sd, &lb, &m)) {
            LockDelete(&lb);
            return 1;
        }
    }
}
