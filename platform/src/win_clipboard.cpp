// The clipboard of the process (CF_TEXT also reaches the desktop's clipboard under the SDL
// display) and dropped files.
#include <algorithm>
#include <cstring>

#include "vxwin/clipboard.h"
#include "vxwin/errors.h"
#include "vxwin/memory.h"
#include "vxwin/metafile.h"
#include "vxwin/strings.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HANDLE>> data;  // in the order set
    bool text_set = false;       // CF_TEXT set while open: the desktop hears of it at closing
    std::string desktop_text;    // what the desktop clipboard held when we last looked or wrote
    std::string given_text;      // the text we gave the desktop, while the data set with it stands
    bool given = false;
    bool from_desktop = false;   // the data is what another program put on the desktop's clipboard
};

Clipboard& clip() {
    static Clipboard c;
    return c;
}

bool gdi_format(UINT f) {
    return f == CF_BITMAP || f == CF_DSPBITMAP || f == CF_PALETTE || (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST);
}

void free_data(UINT format, HANDLE h) {
    if (!h) return;
    if (gdi_format(format)) {
        DeleteObject(h);
    } else if (format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE) {
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h));
    } else {
        // A metafile picture block owns its metafile.
        if ((format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT) && GlobalSize(h) >= sizeof(METAFILEPICT)) {
            if (const auto* mfp = static_cast<const METAFILEPICT*>(GlobalLock(h))) {
                if (mfp->hMF) DeleteMetaFile(mfp->hMF);
                GlobalUnlock(h);
            }
        }
        GlobalFree(h);
    }
}

void free_all() {
    for (auto& [f, h] : clip().data) free_data(f, h);
    clip().data.clear();
}

HANDLE find(UINT format) {
    for (auto& [f, h] : clip().data)
        if (f == format) return h;
    return nullptr;
}

bool has(UINT format) {
    return std::any_of(clip().data.begin(), clip().data.end(), [format](const auto& e) { return e.first == format; });
}

HGLOBAL global_copy(const void* p, size_t n) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!h) return nullptr;
    std::memcpy(GlobalLock(h), p, n);
    GlobalUnlock(h);
    return h;
}

std::string global_string(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p) return {};
    const size_t n = GlobalSize(h);
    std::string s(p, strnlen(p, n));
    GlobalUnlock(h);
    return s;
}

// What another program did to the desktop's clipboard since we last looked replaces ours: its
// text; nothing once it emptied the clipboard or its owner left (of what came from the desktop);
// and a text that could not be read leaves CF_TEXT offered without data, so that a paste fails
// and says so rather than pasting what was there before. A text offered anew is taken whatever it
// equals (copied again after we put something else here) unless it is ours coming back; a backend
// that cannot tell owners apart gives a text that may be the one of the last look, taken only when
// it differs.
void take_desktop_text() {
    if (!desktop_exists()) return;
    Clipboard& c = clip();
    std::string utf8;
    switch (desktop().backend->get_clipboard_text(utf8)) {
        case DesktopText::Unchanged: return;
        case DesktopText::Empty:
            if (!c.from_desktop) return;  // our own data stays
            free_all();
            c.from_desktop = false;
            c.desktop_text.clear();
            return;
        case DesktopText::Unreadable:
            free_all();
            c.owner = nullptr;
            c.from_desktop = true;
            c.desktop_text.clear();
            c.data.emplace_back(CF_TEXT, nullptr);
            return;
        case DesktopText::Text:
            if (c.given && utf8 == c.given_text) return;
            break;
        case DesktopText::Polled:
            if (utf8 == c.desktop_text) return;
            break;
    }
    c.desktop_text = utf8;
    c.given = false;
    std::string text;
    for (char ch : utf8_to_cp1252(utf8)) {
        if (ch == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
        text += ch;
    }
    free_all();
    c.owner = nullptr;
    c.from_desktop = true;
    c.data.emplace_back(CF_TEXT, global_copy(text.c_str(), text.size() + 1));
}

void give_desktop_text() {
    const HANDLE h = find(CF_TEXT);
    if (!h || !desktop_exists()) return;
    // CR LF and a CR alone (a line end of its own) both become LF.
    std::string lf;
    const std::string s = global_string(h);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r') lf += s[i];
        else if (i + 1 >= s.size() || s[i + 1] != '\n') lf += '\n';
    }
    const std::string utf8 = cp1252_to_utf8(lf);
    clip().desktop_text = clip().given_text = utf8;
    clip().given = true;
    desktop().backend->set_clipboard_text(utf8);
}

// CF_OEMTEXT and CF_UNICODETEXT from CF_TEXT and back, as Windows offers them.
HANDLE synthesize(UINT format) {
    if (format == CF_OEMTEXT || format == CF_UNICODETEXT) {
        const HANDLE t = find(CF_TEXT);
        if (!t) return nullptr;
        const std::string s = global_string(t);
        HGLOBAL h;
        if (format == CF_OEMTEXT) {
            h = global_copy(s.c_str(), s.size() + 1);
        } else {
            const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
            std::vector<WCHAR> w(size_t(std::max(n, 1)));
            MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
            h = global_copy(w.data(), w.size() * sizeof(WCHAR));
        }
        if (h) clip().data.emplace_back(format, h);
        return h;
    }
    if (format == CF_TEXT) {
        if (const HANDLE o = find(CF_OEMTEXT)) {
            const std::string s = global_string(o);
            const HGLOBAL h = global_copy(s.c_str(), s.size() + 1);
            if (h) clip().data.emplace_back(CF_TEXT, h);
            return h;
        }
        if (const HANDLE u = find(CF_UNICODETEXT)) {
            const auto* w = static_cast<const WCHAR*>(GlobalLock(u));
            const size_t max = GlobalSize(u) / sizeof(WCHAR);
            size_t len = 0;
            while (w && len < max && w[len]) ++len;
            const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
            std::string s(size_t(std::max(n, 0)), '\0');
            WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(len), s.data(), n, nullptr, nullptr);
            GlobalUnlock(u);
            const HGLOBAL h = global_copy(s.c_str(), s.size() + 1);
            if (h) clip().data.emplace_back(CF_TEXT, h);
            return h;
        }
    }
    return nullptr;
}

bool require_open() {
    if (clip().open) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

const DROPFILES* lock_drop(HDROP hDrop, size_t* size) {
    auto* p = static_cast<const DROPFILES*>(GlobalLock(reinterpret_cast<HGLOBAL>(hDrop)));
    *size = p ? GlobalSize(reinterpret_cast<HGLOBAL>(hDrop)) : 0;
    if (p && (*size < sizeof(DROPFILES) || p->pFiles < sizeof(DROPFILES) || p->pFiles > *size || p->fWide)) {
        GlobalUnlock(reinterpret_cast<HGLOBAL>(hDrop));
        return nullptr;
    }
    return p;
}

}  // namespace

void clipboard_forget_window(Window* w) {
    Clipboard& c = clip();
    if (c.owner == w->handle) c.owner = nullptr;
    if (c.open && c.opener == w->handle) CloseClipboard();
}

void clipboard_reset() {
    Clipboard& c = clip();
    free_all();
    c.open = false;
    c.opener = c.owner = nullptr;
    c.text_set = false;
    c.from_desktop = false;
    c.given = false;
}

HDROP make_drop(const std::vector<std::string>& files, POINT pt, bool nc) {
    size_t total = sizeof(DROPFILES) + 1;
    for (const std::string& f : files) total += f.size() + 1;
    const HGLOBAL h = GlobalAlloc(GHND, total);
    if (!h) return nullptr;
    auto* d = static_cast<DROPFILES*>(GlobalLock(h));
    d->pFiles = sizeof(DROPFILES);
    d->pt = pt;
    d->fNC = nc;
    d->fWide = FALSE;
    char* p = reinterpret_cast<char*>(d) + sizeof(DROPFILES);
    for (const std::string& f : files) {
        std::memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(h);
    return reinterpret_cast<HDROP>(h);
}

}  // namespace vxwin::win

using namespace vxwin::win;

BOOL OpenClipboard(HWND hWndNewOwner) {
    Clipboard& c = clip();
    if (c.open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    take_desktop_text();
    c.open = true;
    c.opener = hWndNewOwner;
    c.text_set = false;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = clip();
    if (!require_open()) return FALSE;
    c.open = false;
    c.opener = nullptr;
    if (c.text_set) give_desktop_text();
    c.text_set = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = clip();
    if (!require_open()) return FALSE;
    if (c.owner && c.owner != c.opener) SendMessageA(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
    free_all();
    c.owner = c.opener;
    c.from_desktop = false;
    c.given = false;  // the desktop's next owner wins over what is set now, whatever its text
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    Clipboard& c = clip();
    if (!require_open() || !uFormat) return nullptr;
    for (auto it = c.data.begin(); it != c.data.end(); ++it)
        if (it->first == uFormat) {
            if (it->second != hMem) free_data(uFormat, it->second);
            c.data.erase(it);
            break;
        }
    // Text set in one form stands for all of them.
    if (uFormat == CF_TEXT || uFormat == CF_OEMTEXT || uFormat == CF_UNICODETEXT)
        std::erase_if(c.data, [&](const auto& e) {
            const bool other = e.first != uFormat &&
                               (e.first == CF_TEXT || e.first == CF_OEMTEXT || e.first == CF_UNICODETEXT);
            if (other) free_data(e.first, e.second);
            return other;
        });
    c.data.emplace_back(uFormat, hMem);
    if (!c.owner) c.owner = c.opener;
    if (uFormat == CF_TEXT || uFormat == CF_OEMTEXT || uFormat == CF_UNICODETEXT) c.text_set = true;
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
    Clipboard& c = clip();
    if (!require_open()) return nullptr;
    if (has(uFormat)) {
        HANDLE h = find(uFormat);
        if (!h && c.owner) {  // delayed rendering
            SendMessageA(c.owner, WM_RENDERFORMAT, uFormat, 0);
            h = find(uFormat);
        }
        return h;
    }
    if (uFormat == CF_OEMTEXT || uFormat == CF_UNICODETEXT || uFormat == CF_TEXT) {
        if (uFormat != CF_TEXT && has(CF_TEXT) && !find(CF_TEXT) && c.owner)
            SendMessageA(c.owner, WM_RENDERFORMAT, CF_TEXT, 0);
        return synthesize(uFormat);
    }
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (!clip().open) take_desktop_text();
    if (has(format)) return TRUE;
    if (format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT)
        return has(CF_TEXT) || has(CF_OEMTEXT) || has(CF_UNICODETEXT);
    return FALSE;
}

UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
    if (!lpszFormat || !*lpszFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return GlobalAddAtom(lpszFormat);
}

int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    if (format < MAXINTATOM || !lpszFormatName || cchMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<int>(GlobalGetAtomName(static_cast<ATOM>(format), lpszFormatName, cchMaxCount));
}

UINT EnumClipboardFormats(UINT format) {
    if (!require_open()) return 0;
    const auto& d = clip().data;
    SetLastError(ERROR_SUCCESS);
    if (!format) return d.empty() ? 0 : d.front().first;
    for (size_t i = 0; i + 1 < d.size(); ++i)
        if (d[i].first == format) return d[i + 1].first;
    return 0;
}

int CountClipboardFormats() {
    if (!clip().open) take_desktop_text();
    return static_cast<int>(clip().data.size());
}

HWND GetClipboardOwner() { return clip().owner; }

HWND GetOpenClipboardWindow() { return clip().open ? clip().opener : nullptr; }

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    Window* w = window_from_handle(hWnd);
    if (!w) return;
    if (fAccept) w->ex_style |= WS_EX_ACCEPTFILES;
    else w->ex_style &= ~WS_EX_ACCEPTFILES;
}

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    size_t size = 0;
    const DROPFILES* d = lock_drop(hDrop, &size);
    if (!d) return 0;
    const char* base = reinterpret_cast<const char*>(d);
    size_t at = d->pFiles;
    UINT index = 0, result = 0;
    while (at < size && base[at]) {
        const size_t len = strnlen(base + at, size - at);
        if (at + len >= size) break;  // an unterminated name ends the list
        if (index == iFile) {
            if (lpszFile && cch) {
                const size_t n = std::min<size_t>(len, cch - 1);
                std::memcpy(lpszFile, base + at, n);
                lpszFile[n] = 0;
                result = static_cast<UINT>(n);
            } else {
                result = static_cast<UINT>(len);
            }
            break;
        }
        ++index;
        at += len + 1;
    }
    GlobalUnlock(reinterpret_cast<HGLOBAL>(hDrop));
    return iFile == 0xFFFFFFFF ? index : result;
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    size_t size = 0;
    const DROPFILES* d = lock_drop(hDrop, &size);
    if (!d) return FALSE;
    if (lppt) *lppt = d->pt;
    const BOOL client = !d->fNC;
    GlobalUnlock(reinterpret_cast<HGLOBAL>(hDrop));
    return client;
}

void DragFinish(HDROP hDrop) { GlobalFree(reinterpret_cast<HGLOBAL>(hDrop)); }
