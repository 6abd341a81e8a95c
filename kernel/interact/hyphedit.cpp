// The hyphenation edit control "CLS_HYPHEDIT": a single-line field for one word and its
// hyphenation marks, where a click in hyphenation mode cycles the mark before the character
// clicked instead of moving the cursor.

#include "vxk/hyphedit.h"

#include <algorithm>
#include <cstring>

#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/input.h"
#include "vxwin/memory.h"

namespace {

// Offset of the block's handle in the window's extra bytes, which registerHyphEdit reserves. Until
// WM_CREATE stores a handle it reads 0, and block_of gives null.
constexpr int kBlockWord = 0;
constexpr int kGrowth = 32;
// 137 is 1 + 8 + 128. The bits for Tab (2) and for all keys (4) are left out, so in a dialog Tab
// and Enter keep their usual work.
constexpr LRESULT kDlgCode = 137;  // arrows, characters and selection messages

// The control's block: this header, then bufLen characters of text without terminator.
struct EFD {
    // Index of the character the caret stands before; txtLen is the place after the last one.
    int curPos;
    int txtLen;
    // Characters the block has space for; room must raise it before txtLen may pass it.
    int bufLen;
    // Not 0: a click changes marks. 0: a click moves the caret.
    int hyphenate;
};

HLOCAL block_of(HWND h) { return reinterpret_cast<HLOCAL>(GetWindowLongA(h, kBlockWord)); }

// The control's block locked for the length of one message.
class Locked {
public:
    // A window without a block gives a null efd(), and text() must not be used then.
    explicit Locked(HWND h) : h_(block_of(h)), e_(h_ ? static_cast<EFD*>(LocalLock(h_)) : nullptr) {}
    ~Locked()
    {
        if (e_)
            LocalUnlock(h_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    EFD* efd() const { return e_; }
    char* text() const { return reinterpret_cast<char*>(e_ + 1); }
    // Room for at least need characters, in steps of kGrowth; false when the block cannot grow.
    bool room(HWND hwnd, int need)
    {
        if (need <= e_->bufLen)
            return true;
        // Rounds up to a multiple of 32: a need of 33 gives (33 + 31) / 32 * 32 = 64.
        const int cap = (need + kGrowth - 1) / kGrowth * kGrowth;
        // LocalReAlloc can move the block only while nothing holds it locked. Pointers taken from
        // efd() or text() before this call may be stale after it, so callers must fetch them
        // again.
        LocalUnlock(h_);
        const HLOCAL grown = LocalReAlloc(h_, sizeof(EFD) + size_t(cap), LMEM_MOVEABLE | LMEM_ZEROINIT);
        if (grown) {
            h_ = grown;
            SetWindowLongA(hwnd, kBlockWord, reinterpret_cast<LONG_PTR>(grown));
        }
        // Locks whichever block there is now: after a failed LocalReAlloc the old one is still
        // valid, with its text and its old bufLen.
        e_ = static_cast<EFD*>(LocalLock(h_));
        if (!grown)
            return false;
        e_->bufLen = cap;
        return true;
    }

private:
    HLOCAL h_;
    EFD* e_;
};

// The client area, inset inside a border by a quarter and three eighths of a dialog unit.
RECT text_area(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    if (GetWindowLongA(h, GWL_STYLE) & WS_BORDER) {
        const int base = LOWORD(GetDialogBaseUnits());
        // With a base width of 8 the rectangle shrinks by 2 at the left and right and by 3 at the
        // top and bottom.
        InflateRect(&r, -base / 4, -base * 3 / 8);
    }
    return r;
}

// Width of the first n characters. No font is selected here or in WM_PAINT, so measured and drawn
// widths agree.
int extent(HDC dc, const char* text, int n)
{
    SIZE s{0, 0};
    if (n > 0)
        GetTextExtentPointA(dc, text, n, &s);
    return s.cx;
}

void place_caret(HWND h, const Locked& l)
{
    // Without the focus this window has no caret to move; WM_SETFOCUS places it later.
    if (GetFocus() != h)
        return;
    const RECT r = text_area(h);
    HDC dc = GetDC(h);
    const int x = extent(dc, l.text(), l.efd()->curPos);
    ReleaseDC(h, dc);
    SetCaretPos(r.left + x, r.top);
}

void changed(HWND h, const Locked& l)
{
    // The background must be erased as well: WM_PAINT draws transparently, so the old characters
    // would show through.
    InvalidateRect(h, nullptr, TRUE);
    place_caret(h, l);
}

// The caller has made space with room and moves curPos itself; at may be txtLen, which appends.
void insert_at(Locked& l, int at, char c)
{
    char* t = l.text();
    std::memmove(t + at + 1, t + at, size_t(l.efd()->txtLen - at));
    t[at] = c;
    ++l.efd()->txtLen;
}

// Needs at below txtLen; curPos is again the caller's matter.
void remove_at(Locked& l, int at)
{
    char* t = l.text();
    std::memmove(t + at, t + at + 1, size_t(l.efd()->txtLen - at - 1));
    --l.efd()->txtLen;
}

bool is_mark(char c) { return c == '-' || c == '+'; }

// A click on character i in hyphenation mode: "+" goes, "-" becomes "+", and a letter away from
// the ends and from other marks gets a "-" before it.
void cycle(HWND h, Locked& l, int i)
{
    EFD* e = l.efd();
    char* t = l.text();
    // Three clicks at index 2 of "word" give "wo-rd", then "wo+rd", then "word" again.
    if (t[i] == '+') {
        remove_at(l, i);
        if (e->curPos > i)
            --e->curPos;
    } else if (t[i] == '-') {
        t[i] = '+';
    } else if (i >= 1 && i <= e->txtLen - 2 && !is_mark(t[i - 1]) && !is_mark(t[i + 1])) {
        // In "word" the indexes 1 and 2 get here, 0 and 3 do not.
        if (!l.room(h, e->txtLen + 1))
            return;
        e = l.efd();
        insert_at(l, i, '-');
        // Equal counts too: a caret before the clicked character stays before it and so ends up
        // behind the new mark.
        if (e->curPos >= i)
            ++e->curPos;
    } else {
        return;
    }
    changed(h, l);
}

LRESULT set_text(HWND h, const char* s)
{
    Locked l(h);
    if (!l.efd())
        return FALSE;
    const int len = s ? int(std::strlen(s)) : 0;
    // Space is made before anything changes, so a failure leaves the old text in place.
    if (!l.room(h, len + 1))
        return FALSE;
    std::memcpy(l.text(), s, size_t(len));
    l.efd()->txtLen = len;
    if (l.efd()->curPos > len)
        l.efd()->curPos = len;
    changed(h, l);
    return TRUE;
}

LRESULT CALLBACK hyphedit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        const HLOCAL b = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(EFD) + kGrowth);
        // Returning -1 from WM_CREATE makes the creation of the window fail.
        if (!b)
            return -1;
        SetWindowLongA(h, kBlockWord, reinterpret_cast<LONG_PTR>(b));
        {
            // This lock must be gone before set_text, which has to grow the block for a title of
            // 32 characters or more.
            Locked l(h);
            l.efd()->bufLen = kGrowth;
            l.efd()->hyphenate = 1;
        }
        set_text(h, reinterpret_cast<const CREATESTRUCTA*>(lp)->lpszName);
        return 0;
    }
    case WM_DESTROY:
        if (const HLOCAL b = block_of(h)) {
            // Cleared before the block is freed, so that a later message finds no block instead of
            // a freed one.
            SetWindowLongA(h, kBlockWord, 0);
            LocalFree(b);
        }
        return 0;
    case WM_SETTEXT:
        return set_text(h, reinterpret_cast<const char*>(lp));
    case WM_GETTEXT: {
        Locked l(h);
        if (!l.efd() || wp == 0)
            return 0;
        // wp counts the terminator: with wp 4 and the word "hyphen", three characters and the 0
        // are written and 3 is returned.
        const int n = std::min(l.efd()->txtLen, int(wp) - 1);
        char* out = reinterpret_cast<char*>(lp);
        std::memcpy(out, l.text(), size_t(n));
        out[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: {
        Locked l(h);
        return l.efd() ? l.efd()->txtLen : 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Runs even without a block, because it validates the update region; otherwise WM_PAINT
        // would keep coming.
        HDC dc = BeginPaint(h, &ps);
        Locked l(h);
        if (l.efd()) {
            const RECT r = text_area(h);
            SetBkMode(dc, TRANSPARENT);
            TextOutA(dc, r.left, r.top, l.text(), l.efd()->txtLen);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETFOCUS: {
        Locked l(h);
        if (!l.efd())
            return 0;
        if (l.efd()->curPos > l.efd()->txtLen)
            l.efd()->curPos = l.efd()->txtLen;
        HDC dc = GetDC(h);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ReleaseDC(h, dc);
        // The caret must exist before place_caret can move it; WM_KILLFOCUS destroys it again.
        CreateCaret(h, nullptr, 2, tm.tmHeight);
        ShowCaret(h);
        place_caret(h, l);
        return 0;
    }
    case WM_KILLFOCUS:
        HideCaret(h);
        DestroyCaret();
        return 0;
    case WM_GETDLGCODE:
        return kDlgCode;
    case WM_KEYDOWN: {
        Locked l(h);
        EFD* e = l.efd();
        if (!e)
            return 0;
        switch (wp) {
        case VK_END:
            e->curPos = e->txtLen;
            break;
        case VK_HOME:
            e->curPos = 0;
            break;
        case VK_LEFT:
            if (e->curPos > 0)
                --e->curPos;
            break;
        case VK_RIGHT:
            if (e->curPos < e->txtLen)
                ++e->curPos;
            break;
        case VK_DELETE:
            if (e->curPos < e->txtLen) {
                remove_at(l, e->curPos);
                InvalidateRect(h, nullptr, TRUE);
            }
            break;
        // Characters and backspace are handled as WM_CHAR.
        default:
            return 0;
        }
        place_caret(h, l);
        return 0;
    }
    case WM_CHAR: {
        Locked l(h);
        EFD* e = l.efd();
        if (!e)
            return 0;
        // Compared as unsigned below, so characters from 128 up, negative in a signed char, are
        // not taken for control codes.
        const char c = char(wp);
        if (c == '\b') {
            if (e->curPos == 0)
                return 0;
            remove_at(l, --e->curPos);
        } else if (uint8_t(c) >= 32) {
            // Control codes are no characters of a word.
            if (!l.room(h, e->txtLen + 1))
                return 0;
            e = l.efd();
            // insert_at gets the old position, and the caret ends up behind the new character.
            insert_at(l, e->curPos++, c);
        } else {
            return 0;
        }
        changed(h, l);
        return 0;
    }
    case WM_MOUSEMOVE: {
        Locked l(h);
        // The class has no cursor of its own, so the shape is set on each move.
        SetCursor(LoadCursorA(nullptr, l.efd() && l.efd()->hyphenate ? IDC_ARROW : IDC_IBEAM));
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // Sends WM_SETFOCUS before it returns, which creates the caret that place_caret moves
        // below.
        SetFocus(h);
        Locked l(h);
        EFD* e = l.efd();
        if (!e)
            return 0;
        const RECT r = text_area(h);
        const int i = calc_idx(h, l.text(), e->txtLen, GET_X_LPARAM(lp) - r.left);
        if (e->hyphenate) {
            if (i >= 0)
                cycle(h, l, i);
        } else {
            e->curPos = i >= 0 ? i : 0;
            place_caret(h, l);
        }
        return 0;
    }
    case HEM_SETMODE: {
        Locked l(h);
        if (l.efd())
            l.efd()->hyphenate = int(wp);
        return 0;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

// Finds the character under x, measured from the start of the text, or -1 outside the text. It
// tries prefixes from the longest down and takes the first one narrower than x. With four
// characters 10 wide each, x 25 gives 2, x 20 still gives 1, and x 41 gives -1.
int calc_idx(HWND hwnd, const char* text, int len, int x)
{
    HDC dc = GetDC(hwnd);
    int index = -1;
    if (x >= 0 && x <= extent(dc, text, len)) {
        index = 0;
        for (int n = len - 1; n > 0; --n)
            if (extent(dc, text, n) < x) {
                index = n;
                break;
            }
    }
    ReleaseDC(hwnd, dc);
    return index;
}

BOOL registerHyphEdit(HINSTANCE hinstCurrent)
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets dialogs of other modules in the process use the class by name.
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = hyphedit_proc;
    wc.cbWndExtra = 4;
    wc.hInstance = hinstCurrent;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_WINDOW + 1));
    wc.lpszClassName = "CLS_HYPHEDIT";
    return RegisterClassA(&wc) != 0;
}
