// Keyboard translation: key-down messages become key events with normalised key codes before
// Windows could turn them into characters; Alt with keypad digits types a character code; the
// macro-prefix key marks the next key to be passed on without starting its macro.

#include <cstring>
#include <utility>

#include "app.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/keycode.h"
#include "vxk/macro.h"
#include "vxk/mdiwin.h"
#include "vxk/params.h"
#include "vxk/window.h"

namespace {

struct KeyMap {
    UINT vk;
    uint16_t code;
};

// Searched in this order.
constexpr KeyMap key_map[] = {
    {0x26, 0x8001}, {0x28, 0x8002}, {0x27, 0x8003}, {0x25, 0x8004}, {0x08, 0x8008}, {0x09, 0x8009},
    {0x2D, 0x800B}, {0x24, 0x800C}, {0x23, 0x8007}, {0x21, 0x8005}, {0x22, 0x8006}, {0x0D, 0x800D},
    {0x70, 0x8010}, {0x71, 0x8011}, {0x72, 0x8012}, {0x73, 0x8013}, {0x74, 0x8014}, {0x75, 0x8015},
    {0x76, 0x8016}, {0x77, 0x8017}, {0x78, 0x8018}, {0x79, 0x8019}, {0x7A, 0x801C}, {0x7B, 0x801D},
    {0x1B, 0x801B}, {0x2E, 0x801F}, {0x60, 0x0030}, {0x61, 0x0031}, {0x62, 0x0032}, {0x63, 0x0033},
    {0x64, 0x0034}, {0x65, 0x0035}, {0x66, 0x0036}, {0x67, 0x0037}, {0x68, 0x0038}, {0x69, 0x0039},
    {0x6F, 0x002F}, {0x6A, 0x002A}, {0x6D, 0x002D}, {0x6B, 0x002B},
};
static_assert(std::size(key_map) == 40);

// Scan codes of the numeric keypad.
constexpr uint8_t kKeypadScans[] = {0x45, 0x37, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C,
                                    0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSlash = 0x35;
constexpr LPARAM kExtended = LPARAM(1) << 24;
constexpr uint32_t kAltNumToAscii = 0x1;
constexpr int kMacroPrefix = 21;
constexpr size_t kMnemonicRoom = 10;

int ascii = 0;               // the character code typed on the keypad with Alt
int16_t tmacro = 0;          // the macro-prefix key was pressed
bool alt_used = false;       // a key held with Alt became an event
bool f10_used = false;       // F10 went down as an event
char keys[kMnemonicRoom];    // mnemonic letters of the menu bar, upper case

bool key_sent = false;       // a key event went out since nkc_key_sent last asked

bool ctrl_or_alt(uint16_t s) { return (s & (NKC_CTRL | NKC_ALT)) != 0; }

// The code of a key of the table, the letters and the digits; -1 for any other key.
int32_t nkc_mapkey(UINT vk)
{
    for (const KeyMap& k : key_map) {
        if (k.vk == vk)
            return k.code;
    }
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return int32_t(vk);
    return -1;
}

uint16_t get_num_flags(LPARAM lp)
{
    const auto scan = uint8_t(lp >> 16);
    const bool extended = (lp & kExtended) != 0;
    for (uint8_t k : kKeypadScans) {
        if (k == scan)
            return extended ? 0 : NKC_NUMPAD;
    }
    if (scan == kScanEnter || scan == kScanSlash)
        return extended ? NKC_NUMPAD : 0;
    return 0;
}

char upper(char c)
{
    char s[2] = {c, 0};
    CharUpperA(s);
    return s[0];
}

// c is the mnemonic of an item of the menu bar (learnt once, on first use).
bool is_shortcut(char c)
{
    if (!keys[0]) {
        size_t n = 0;
        HMENU bar = GetMenu(wind_getapp());
        char text[41];
        for (UINT pos = 0; bar && n < kMnemonicRoom - 1 && GetMenuStringA(bar, pos, text, sizeof text, MF_BYPOSITION);
             ++pos) {
            for (const char* p = text; *p; ++p) {
                if (*p != '&')
                    continue;
                if (p[1] == '&') {
                    ++p;
                    continue;
                }
                if (p[1])
                    keys[n++] = upper(p[1]);
                break;
            }
        }
        keys[n] = '\0';
    }
    return c && std::strchr(keys, c) != nullptr;
}

// The normalised code of a key-down message, or -1 when it is left to Windows.
int32_t map_event(UINT vk, LPARAM lp)
{
    const uint16_t pad = get_num_flags(lp);
    const uint16_t s = nkc_kstate();
    int32_t c = -1;
    if (MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR) >= 32) {
        BYTE state[256];
        GetKeyboardState(state);
        WORD ch = 0;
        if (ToAscii(vk, UINT(lp >> 16) & 0xFF, state, &ch, 0) > 0) {
            c = ch & 0xFF;
            if (s & NKC_ALT) {
                c = uint8_t(upper(char(c)));
                if (is_shortcut(char(c)))
                    return -1;
            } else if (s & NKC_CTRL) {
                c += 0x40;
            }
        } else if ((c = nkc_mapkey(vk)) < 0) {
            return -1;
        }
    } else if ((c = nkc_mapkey(vk)) < 0) {
        return -1;
    }
    uint16_t code = uint16_t(c) | pad | s;
    if (ctrl_or_alt(s))
        code |= NKC_FUNC;
    return code;
}

// A key event to the owner of a document window, or to the active module from any other window.
void send_key(HWND hwnd, uint16_t kcode, uint8_t spec1)
{
    EVD e{};
    e.source = 3;
    e.t.type = EV_KEY;
    e.t.spec1 = spec1;
    e.hwnd = hwnd;
    e.kcode = int16_t(kcode);
    e.shift = nkc_kstate();
    int32_t target = -1;
    char cls[32] = {};
    if (hwnd && GetClassNameA(hwnd, cls, sizeof cls) && lstrcmpiA(cls, "VXDOCUMENT") == 0) {
        int32_t xid = 0;
        if (const int32_t r = wim_own(hwnd, &target, &xid); r < 0) {
            fom_stat(r);
            return;
        }
    } else {
        e.defmod = MN_NONE;
        e.t.modnum = MN_NONE;
    }
    key_sent = true;
    if (const int32_t r = evm_dispatch(target, &e); r < 0)
        fom_stat(r);
}

int key_event(HWND hwnd, UINT vk, LPARAM lp)
{
    const uint16_t s = nkc_kstate();
    if ((set_mmpb()->nkcc_flags & kAltNumToAscii) && (s & NKC_ALT) && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ascii = ascii * 10 + int(vk - VK_NUMPAD0);
        alt_used = true;
        return 1;
    }
    const int32_t code = map_event(vk, lp);
    if (code < 0)
        return 0;
    if (s & NKC_ALT)
        alt_used = true;
    if (vk == VK_F10)
        f10_used = true;
    if (nkc_cmp(set_mmpb()->fkey[kMacroPrefix], int16_t(code))) {
        tmacro = !tmacro;
        return 1;
    }
    const uint8_t spec1 = tmacro ? 1 : 0;
    tmacro = 0;
    send_key(hwnd, uint16_t(code), spec1);
    return 1;
}

// Alt released: the character typed on the keypad, if any.
int send_ascii(HWND hwnd)
{
    if (ascii == 0)
        return 0;
    const uint16_t code = ascii >= 10 ? uint16_t(ascii & 0xFF) : uint16_t(('0' + ascii) | 0xA800);
    ascii = 0;
    send_key(hwnd, code, 0);
    return 1;
}

}  // namespace

int nkc_translate(MSG* msg)
{
    switch (msg->message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 stays the system's Close: the frame window then asks as File > Exit does.
        if (msg->wParam == VK_F4)
            return 0;
        return key_event(msg->hwnd, UINT(msg->wParam), msg->lParam);
    case WM_KEYDOWN:
        return key_event(msg->hwnd, UINT(msg->wParam), msg->lParam);
    case WM_KEYUP:
        if (msg->wParam != VK_MENU)
            return 0;
        alt_used = false;
        send_ascii(msg->hwnd);
        return 1;
    case WM_SYSKEYUP: {
        // Windows opens the menu bar when F10 or a lone Alt is released; after their presses became
        // events the releases are taken here.
        if (msg->wParam == VK_F10) {
            const bool used = f10_used;
            f10_used = false;
            return used ? 1 : 0;
        }
        if (msg->wParam != VK_MENU)
            return 0;
        const bool used = alt_used;
        alt_used = false;
        send_ascii(msg->hwnd);
        return used ? 1 : 0;
    }
    default:
        return 0;
    }
}

bool nkc_key_sent() { return std::exchange(key_sent, false); }

void nkc_onKey(HWND hwnd, UINT vk, BOOL, int, UINT)
{
    const uint16_t s = nkc_kstate();
    if (vk < 0x30) {
        const int32_t c = nkc_mapkey(vk);
        if (c >= 0)
            send_key(hwnd, uint16_t(c) | s | NKC_FUNC, 0);
    } else if (ctrl_or_alt(s)) {
        const UINT c = MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR);
        if (int(c) > 0)
            send_key(hwnd, uint16_t(c & 0xFF) | s | NKC_FUNC, 0);
    }
}

void nkc_onChar(HWND hwnd, UINT ch, int)
{
    // Characters composed by the system (dead keys, other layouts) reach the document window as
    // characters: they carry the shift state and, with Ctrl or Alt, the function flag. Typed
    // alone they stay as composed (an "e" with its accent stays small, as a key's own character
    // does); with Ctrl or Alt they are commands, matched in upper case as the keys' are.
    const uint16_t s = nkc_kstate();
    uint8_t c = uint8_t(ch);
    if (c < 32)
        return;
    uint16_t code = uint16_t(ctrl_or_alt(s) ? nkc_toupper(c) : c) | s;
    if (ctrl_or_alt(s))
        code |= NKC_FUNC;
    send_key(hwnd, code, 0);
}
