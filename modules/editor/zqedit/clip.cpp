// The editor's blocks on the clipboard, in a format of its own that keeps control codes or as
// plain text when they hold none, and plain-text files in and out (code page 1252, UTF-16, and
// UTF-8 when a mark says so).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "textdrv.h"
#include "vxk/fsel.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "zqeditor.h"
#include "zqres.h"

namespace {

// The kernel text whose style list numbers the references of blocks on the clipboard.
int32_t hClip = 0;

constexpr int kTextFiles = 4;  // the system path and sort order of text files
constexpr size_t kMaxUnits = size_t(INT32_MAX / 2);

struct Locked {
    HGLOBAL h;
    void* p;
    explicit Locked(HGLOBAL g) : h(g), p(g ? GlobalLock(g) : nullptr) {}
    ~Locked()
    {
        if (p)
            GlobalUnlock(h);
    }
};

HGLOBAL global_copy(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    Locked l(h);
    if (!l.p) {
        GlobalFree(h);
        return nullptr;
    }
    if (size)
        std::memcpy(l.p, data, size);
    return h;
}

// The text of a block as it leaves the editor for other programs (the clipboard's plain text, a
// saved file): its characters and tabs, every paragraph and hard line end as CR LF, the other codes
// left out. A soft line end is the blank that wrapping turned into one, so it goes as that blank:
// what the lines were wrapped at is no line of the text. *plain: whether the block holds nothing
// but characters, tabs and soft line ends. False when the block cannot be read.
bool readable_text(_VtxBlock* block, std::string* out, bool* plain = nullptr)
{
    std::string& s = *out;
    bool only_text = true;
    if (plain)
        *plain = true;
    if (block->VtxSize <= 0)
        return true;
    const auto* p = static_cast<const uint16_t*>(BlockLock(block));
    if (!p)
        return false;
    for (int32_t pos = 0; pos < block->VtxSize;) {
        const uint16_t u = p[pos / 2];
        const int32_t n = u >= 32 ? 2 : GetCodeSize(p + pos / 2, 0, block->VtxSize - pos);
        if (n <= 0)
            break;
        if (u >= 32 || u == 9)
            s.push_back(char(td_out_char(uint8_t(u))));
        else if (u == 13)
            s.push_back(' ');
        else if (u == 10 || u == 23 || u == 29)
            s += "\r\n";
        only_text = only_text && (u >= 32 || u == 9 || u == 13);
        pos += n;
    }
    BlockUnlock(block);
    if (plain)
        *plain = only_text;
    return true;
}

// What a file's character c keeps of it: tabs, line feeds and characters; a CR alone (old
// Macintosh text) ends a line as a line feed does, one before a line feed goes with the other
// control values. 0 for nothing.
uint16_t file_unit(uint16_t c, bool lf_follows)
{
    if (c == 13)
        return lf_follows ? 0 : 10;
    return c == 9 || c == 10 || c >= 32 ? c : 0;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Whether bytes begin as a byte-order mark would.
bool starts_with_mark(std::string_view b)
{
    return b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF" || b.substr(0, 3) == kUtf8Mark;
}

// Whether bytes hold UTF-8 sequences of more than one byte and nothing that is not UTF-8.
bool looks_utf8(const uint8_t* data, size_t size)
{
    bool multi = false;
    for (size_t i = 0; i < size;) {
        const uint8_t c = data[i];
        const size_t len = c < 0x80                          ? 1
                           : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 2
                           : (c & 0xF0) == 0xE0              ? 3
                           : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 4
                                                             : 0;
        if (len == 0 || len > size - i)
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
        multi |= len > 1;
        i += len;
    }
    return multi;
}

// The hint that File > Import reads UTF-8 is given once a run.
bool utf8_hint_given = false;

struct Busy {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ~Busy() { SetCursor(old); }
};

int file_selector(char* name, bool save)
{
    char ext[3][FSEL_PATHLEN] = {"TXT", "ASC", "DOC"};
    char fname[FSEL_PATHLEN] = "", title[FSEL_PATHLEN] = "";
    std::strcpy(title, save ? "Save Text File" : "Load Text File");
    char full[FSEL_PATHLEN] = "";
    if (fsel_choose(save ? uint16_t(IFS_SAVE | IFS_NOEXIST) : 0, kTextFiles, title, ext, 3, fname, full, true) != 0 ||
        !full[0])
        return 0;
    std::strcpy(name, full);
    return 1;
}

}  // namespace

int ClipInit()
{
    if (!hClip && dsm_ocreate(RK_TXT, 0, &hClip) < 0)
        hClip = 0;
    return hClip != 0;
}

int ClipExit()
{
    if (hClip)
        dsm_odelete(hClip);
    hClip = 0;
    return 1;
}

// ---- Clipboard data ----

int VtxToAnsi(_VtxBlock* block, HGLOBAL* out)
{
    *out = nullptr;
    std::string s;
    bool plain = false;
    if (!readable_text(block, &s, &plain) || !plain)
        return 0;
    *out = global_copy(s.c_str(), s.size() + 1);
    return *out != nullptr;
}

// The readable text of a block that holds control codes, for programs that know no codes.
HGLOBAL plain_text(_VtxBlock* block)
{
    std::string s;
    if (!readable_text(block, &s))
        return nullptr;
    return global_copy(s.c_str(), s.size() + 1);
}

int AnsiToVtx(_VtxBlock* block, const char* data, size_t size)
{
    std::vector<uint16_t> u;
    for (size_t i = 0; i < size && data[i]; ++i) {
        const auto c = uint8_t(data[i]);
        if (c == 10)
            u.push_back(13);
        else if (c == 9 || c >= 32)
            u.push_back(c);
    }
    BlockDelete(block);
    return u.empty() || CopyPtrToBlock(block, u.data(), int32_t(u.size() * 2));
}

int MakeClipBlock(_VtxBlock* block, HWND hText, HGLOBAL* out)
{
    *out = nullptr;
    _VtxBlock copy{};
    if (!BlockCopy(&copy, block))
        return 0;
    if (hClip)
        ListToLocal(&copy, hClip, hText);
    const uint32_t n = uint32_t(copy.VtxSize);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size_t(n) + 4);
    if (h) {
        Locked l(h);
        const void* src = n ? BlockLock(&copy) : nullptr;
        if (l.p && (src || !n)) {
            std::memcpy(l.p, &n, 4);
            if (n)
                std::memcpy(static_cast<uint8_t*>(l.p) + 4, src, n);
            *out = h;
        }
        if (src)
            BlockUnlock(&copy);
    }
    BlockDelete(&copy);
    if (!*out && h)
        GlobalFree(h);
    return *out != nullptr;
}

int ClipBlockToVtxBlock(_VtxBlock* block, HGLOBAL handle, HWND hText)
{
    const size_t have = handle ? GlobalSize(handle) : 0;
    Locked l(handle);
    if (!l.p || have < 4)
        return 0;
    uint32_t n = 0;
    std::memcpy(&n, l.p, 4);
    const auto* text = static_cast<const uint8_t*>(l.p) + 4;
    // The block comes from outside this code: its length and its codes are checked before use.
    if (n > have - 4 || n % 2 || n > uint32_t(INT32_MAX) || (n && !VtxCheckText(text, int32_t(n))))
        return 0;
    _VtxBlock b{};
    if (n && !CopyPtrToBlock(&b, text, int32_t(n)))
        return 0;
    if (hClip && n)
        LocalToList(&b, hText, hClip);
    BlockDelete(block);
    *block = b;
    return 1;
}

int CopyToClip(HWND owner, _VtxBlock* block, UINT format, HWND hText)
{
    if (!block || block->VtxSize <= 0)
        return 0;
    HGLOBAL data = nullptr, plain = nullptr;
    UINT fmt = CF_TEXT;
    if (!VtxToAnsi(block, &data)) {
        // Codes go in the own format; other programs get the plain text beside it.
        fmt = format;
        if (!MakeClipBlock(block, hText, &data) || !(plain = plain_text(block))) {
            if (data)
                GlobalFree(data);
            ShowMessage(owner, IDM_MEMORY);
            return 0;
        }
    }
    if (!OpenClipboard(owner)) {
        GlobalFree(data);
        if (plain)
            GlobalFree(plain);
        ShowMessage(owner, IDM_CLIPBOARD);
        return 0;
    }
    EmptyClipboard();
    if (!SetClipboardData(fmt, data)) {
        CloseClipboard();
        GlobalFree(data);
        if (plain)
            GlobalFree(plain);
        ShowMessage(owner, IDM_CLIPBOARD);
        return 0;
    }
    if (plain && !SetClipboardData(CF_TEXT, plain)) {
        // The own format is there for the editor; other programs go without.
        GlobalFree(plain);
    }
    CloseClipboard();
    return 1;
}

int FillFromClip(HWND owner, _VtxBlock* block, HWND hText)
{
    if (!OpenClipboard(owner))
        return 0;
    int found = 0, bad = 0;
    _VtxBlock b{};
    if (IsClipboardFormatAvailable(wVtxTextFormat)) {
        found = ClipBlockToVtxBlock(&b, GetClipboardData(wVtxTextFormat), hText);
        bad = !found;
    } else if (IsClipboardFormatAvailable(CF_TEXT)) {
        // Offered text that cannot be had (the desktop's could not be read) is said so.
        HGLOBAL h = GetClipboardData(CF_TEXT);
        Locked l(h);
        if (l.p)
            found = AnsiToVtx(&b, static_cast<const char*>(l.p), GlobalSize(h));
        bad = !l.p;
    }
    CloseClipboard();
    if (bad)
        ShowMessage(owner, IDM_CLIPBOARD);
    if (found) {
        BlockDelete(block);
        *block = b;
    } else {
        BlockDelete(&b);
    }
    return found;
}

// ---- Text files ----

int ReadAsciiBytes(_VtxBlock* block, const uint8_t* data, size_t size)
{
    std::vector<uint16_t> units;
    const unsigned mark = size >= 2 ? unsigned(data[0] | data[1] << 8) : 0;
    if (mark == 0xFEFF || mark == 0xFFFE) {
        // 16-bit units: the kept ones go to code page 1252 together, so that a character the
        // code page lacks (a pair of surrogates included) becomes one '?'.
        std::vector<uint16_t> wide;
        const auto unit = [&](size_t i) {
            return mark == 0xFEFF ? uint16_t(data[i] | data[i + 1] << 8) : uint16_t(data[i] << 8 | data[i + 1]);
        };
        for (size_t i = 2; i + 1 < size; i += 2)
            if (const uint16_t w = file_unit(unit(i), i + 3 < size && unit(i + 2) == 10))
                wide.push_back(w);
        if (wide.size() > kMaxUnits || wide.size() > size_t(INT32_MAX / 2))
            return -1;
        std::string narrow(wide.size() * 2 + 1, '\0');
        const int n = wide.empty() ? 0
                                   : WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(wide.data()), int(wide.size()),
                                                         narrow.data(), int(narrow.size()), "?", nullptr);
        units.reserve(size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i)
            units.push_back(uint8_t(narrow[size_t(i)]));
    } else if (size >= 3 && std::memcmp(data, kUtf8Mark, 3) == 0) {
        // The mark names UTF-8: characters code page 1252 lacks become blanks, as File > Import
        // reads them.
        for (size_t i = 3, used = 1; i < size; i += used) {
            const uint8_t c = utf8_to_ansi(data + i, size - i, &used);
            if (const uint16_t u = file_unit(c, i + used < size && data[i + used] == 10))
                units.push_back(u);
        }
    } else {
        for (size_t i = 0; i < size; ++i)
            if (const uint16_t u = file_unit(data[i], i + 1 < size && data[i + 1] == 10))
                units.push_back(u);
    }
    if (units.size() > kMaxUnits)
        return -1;
    BlockDelete(block);
    if (units.empty())
        return 1;
    return CopyPtrToBlock(block, units.data(), int32_t(units.size() * 2)) ? 1 : -1;
}

int ImportAscii(_VtxBlock* block, const char* name)
{
    HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        ShowMessage(hDialogParent, IDM_NOFILE);
        return 0;
    }
    Busy busy;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(f, buf, sizeof buf, &got, nullptr) != FALSE) && got > 0) {
        if (bytes.size() + got > kMaxUnits) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), buf, buf + got);
    }
    CloseHandle(f);
    if (!ok) {
        ShowMessage(hDialogParent, bytes.size() + got > kMaxUnits ? IDM_MEMORY : IDM_NOFILE);
        return 0;
    }
    if (ReadAsciiBytes(block, bytes.data(), bytes.size()) < 0) {
        ShowMessage(hDialogParent, IDM_MEMORY);
        return 0;
    }
    // Bytes without a mark are code page 1252; when they read as UTF-8, the user learns where that
    // is read.
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!utf8_hint_given && !starts_with_mark(all) && looks_utf8(bytes.data(), bytes.size())) {
        utf8_hint_given = true;
        ShowMessage(hDialogParent, IDM_UTF8HINT);
    }
    return 1;
}

int ExportAscii(_VtxBlock* block, const char* name)
{
    Busy busy;
    std::string bytes;
    if (!readable_text(block, &bytes)) {
        ShowMessage(hDialogParent, IDM_SAVEERROR);
        return 0;
    }
    // A text that begins as a byte-order mark would goes as UTF-8 behind the UTF-8 mark, so that it
    // loads again as it stands.
    if (starts_with_mark(bytes)) {
        std::string utf8 = kUtf8Mark;
        for (char c : bytes)
            ansi_to_utf8(uint8_t(c), &utf8);
        bytes.swap(utf8);
    }
    if (td_write_file(name, bytes) < 0) {
        ShowMessage(hDialogParent, IDM_SAVEERROR);
        return 0;
    }
    return 1;
}

int ShowLoadFileselect(char* name) { return file_selector(name, false); }

int ShowSaveFileselect(char* name) { return file_selector(name, true); }

int Import(_VtxBlock* block, const char* name)
{
    char chosen[FSEL_PATHLEN] = "";
    if (!name) {
        if (!ShowLoadFileselect(chosen))
            return 0;
        name = chosen;
    }
    return ImportAscii(block, name);
}

int Export(_VtxBlock* block, const char* name)
{
    char chosen[FSEL_PATHLEN] = "";
    if (!name) {
        if (!ShowSaveFileselect(chosen))
            return 0;
        name = chosen;
    }
    return ExportAscii(block, name);
}
