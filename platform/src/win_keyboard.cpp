// The US keyboard layout: virtual keys, scan codes (set 1) and the characters keys type.
#include <cstring>

#include "vxwin/strings.h"
#include "win_internal.h"

namespace {

// Converts between virtual keys, scan codes, characters and key names from one fixed set of
// tables. Both vk_to_scan and the character functions go through lookup_vk, which computes letters
// and digits and finds other keys in the key table. The reverse search, scan_to_vk, has no table
// of its own: it tries virtual keys through lookup_vk until one matches, so the two directions
// cannot drift apart. The tables are constant and no state is kept; ToAscii takes Shift, Ctrl, Alt
// and Caps Lock from the array its caller passes.
struct KeyInfo {
    BYTE vk;
    BYTE scan;
    // Part of the key's identity, since keys share scan codes: 0x47 is Num 7 without the flag and
    // Home with it.
    bool extended;
    char plain;    // character without Shift (0: none)
    char shifted;  // with Shift
    const char* name;
};

// One table for scan codes, characters and key names. Letters and digits are added in code.
constexpr KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, false, 27, 27, "Esc"},
    {VK_OEM_MINUS, 0x0C, false, '-', '_', "-"},
    {VK_OEM_PLUS, 0x0D, false, '=', '+', "="},
    {VK_BACK, 0x0E, false, 8, 8, "Backspace"},
    {VK_TAB, 0x0F, false, 9, 9, "Tab"},
    {VK_OEM_4, 0x1A, false, '[', '{', "["},
    {VK_OEM_6, 0x1B, false, ']', '}', "]"},
    {VK_RETURN, 0x1C, false, '\r', '\r', "Enter"},
    {VK_CONTROL, 0x1D, false, 0, 0, "Ctrl"},
    {VK_LCONTROL, 0x1D, false, 0, 0, "Ctrl"},
    {VK_RCONTROL, 0x1D, true, 0, 0, "Right Ctrl"},
    {VK_OEM_1, 0x27, false, ';', ':', ";"},
    {VK_OEM_7, 0x28, false, '\'', '"', "'"},
    {VK_OEM_3, 0x29, false, '`', '~', "`"},
    {VK_SHIFT, 0x2A, false, 0, 0, "Shift"},
    {VK_LSHIFT, 0x2A, false, 0, 0, "Shift"},
    {VK_OEM_5, 0x2B, false, '\\', '|', "\\"},
    {VK_OEM_COMMA, 0x33, false, ',', '<', ","},
    {VK_OEM_PERIOD, 0x34, false, '.', '>', "."},
    {VK_OEM_2, 0x35, false, '/', '?', "/"},
    {VK_RSHIFT, 0x36, false, 0, 0, "Right Shift"},
    {VK_MULTIPLY, 0x37, false, '*', '*', "Num *"},
    {VK_MENU, 0x38, false, 0, 0, "Alt"},
    {VK_LMENU, 0x38, false, 0, 0, "Alt"},
    {VK_RMENU, 0x38, true, 0, 0, "Right Alt"},
    {VK_SPACE, 0x39, false, ' ', ' ', "Space"},
    {VK_CAPITAL, 0x3A, false, 0, 0, "Caps Lock"},
    {VK_F1, 0x3B, false, 0, 0, "F1"},
    {VK_F2, 0x3C, false, 0, 0, "F2"},
    {VK_F3, 0x3D, false, 0, 0, "F3"},
    {VK_F4, 0x3E, false, 0, 0, "F4"},
    {VK_F5, 0x3F, false, 0, 0, "F5"},
    {VK_F6, 0x40, false, 0, 0, "F6"},
    {VK_F7, 0x41, false, 0, 0, "F7"},
    {VK_F8, 0x42, false, 0, 0, "F8"},
    {VK_F9, 0x43, false, 0, 0, "F9"},
    {VK_F10, 0x44, false, 0, 0, "F10"},
    {VK_NUMLOCK, 0x45, true, 0, 0, "Num Lock"},
    {VK_PAUSE, 0x45, false, 0, 0, "Pause"},
    {VK_SCROLL, 0x46, false, 0, 0, "Scroll Lock"},
    {VK_NUMPAD7, 0x47, false, '7', '7', "Num 7"},
    {VK_NUMPAD8, 0x48, false, '8', '8', "Num 8"},
    {VK_NUMPAD9, 0x49, false, '9', '9', "Num 9"},
    {VK_SUBTRACT, 0x4A, false, '-', '-', "Num -"},
    {VK_NUMPAD4, 0x4B, false, '4', '4', "Num 4"},
    {VK_NUMPAD5, 0x4C, false, '5', '5', "Num 5"},
    {VK_NUMPAD6, 0x4D, false, '6', '6', "Num 6"},
    {VK_ADD, 0x4E, false, '+', '+', "Num +"},
    {VK_NUMPAD1, 0x4F, false, '1', '1', "Num 1"},
    {VK_NUMPAD2, 0x50, false, '2', '2', "Num 2"},
    {VK_NUMPAD3, 0x51, false, '3', '3', "Num 3"},
    {VK_NUMPAD0, 0x52, false, '0', '0', "Num 0"},
    {VK_DECIMAL, 0x53, false, '.', '.', "Num Del"},
    {VK_F11, 0x57, false, 0, 0, "F11"},
    {VK_F12, 0x58, false, 0, 0, "F12"},
    {VK_DIVIDE, 0x35, true, '/', '/', "Num /"},
    {VK_SNAPSHOT, 0x37, true, 0, 0, "Prnt Scrn"},
    {VK_HOME, 0x47, true, 0, 0, "Home"},
    {VK_UP, 0x48, true, 0, 0, "Up"},
    {VK_PRIOR, 0x49, true, 0, 0, "Page Up"},
    {VK_LEFT, 0x4B, true, 0, 0, "Left"},
    {VK_RIGHT, 0x4D, true, 0, 0, "Right"},
    {VK_END, 0x4F, true, 0, 0, "End"},
    {VK_DOWN, 0x50, true, 0, 0, "Down"},
    {VK_NEXT, 0x51, true, 0, 0, "Page Down"},
    {VK_INSERT, 0x52, true, 0, 0, "Insert"},
    {VK_DELETE, 0x53, true, 0, 0, "Delete"},
    {VK_LWIN, 0x5B, true, 0, 0, "Left Windows"},
    {VK_RWIN, 0x5C, true, 0, 0, "Right Windows"},
    {VK_APPS, 0x5D, true, 0, 0, "Application"},
    {VK_CANCEL, 0x46, true, 0, 0, "Break"},
};

// Letters and digits in scan-code order.
constexpr char kLetterRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
// Scan code of the first key in each row of kLetterRows (Q, A, Z); the others follow by column, so
// both arrays must keep the same row order.
constexpr BYTE kRowStart[] = {0x10, 0x1E, 0x2C};
// Indexed by the digit's value, not by its place on the keyboard, so ')' for 0 comes first.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// What lookup_vk answers. The defaults stand for an unknown key; name also stays null for letters
// and digits, whose names GetKeyNameTextA makes itself.
struct Key {
    BYTE scan = 0;
    bool extended = false;
    char plain = 0, shifted = 0;
    const char* name = nullptr;
};

Key lookup_vk(UINT vk) {
    Key k;
    if (vk >= 'A' && vk <= 'Z') {
        int row = 0, col = 0;
        // Walks the three rows, which are separated by NULs; the literal's own terminator closes
        // the last. For 'S' it passes the first NUL, reaches row 1, column 1, and gets 0x1E + 1 =
        // 0x1F.
        for (const char* p = kLetterRows; row < 3; ++p) {
            if (!*p) {
                ++row, col = 0;
                continue;
            }
            if (static_cast<UINT>(*p) == vk) {
                k.scan = static_cast<BYTE>(kRowStart[row] + col);
                break;
            }
            ++col;
        }
        k.plain = static_cast<char>(vk - 'A' + 'a');
        k.shifted = static_cast<char>(vk);
        return k;
    }
    if (vk >= '0' && vk <= '9') {
        // The digit row runs 1 to 9 and then 0, so '1' is 0x02, '5' is 0x06 and '0' comes last at
        // 0x0B.
        k.scan = static_cast<BYTE>(vk == '0' ? 0x0B : 0x02 + (vk - '1'));
        k.plain = static_cast<char>(vk);
        k.shifted = kShiftedDigits[vk - '0'];
        return k;
    }
    for (const KeyInfo& i : kKeys)
        if (i.vk == vk) return {i.scan, i.extended, i.plain, i.shifted, i.name};
    return k;
}

}  // namespace

namespace vxwin::win {

UINT vk_to_scan(UINT vk, bool* extended) {
    const Key k = lookup_vk(vk);
    if (extended) *extended = k.extended;
    return k.scan;
}

// Answers the lowest virtual key whose scan code and extended flag both match.
UINT scan_to_vk(UINT scan, bool extended) {
    for (UINT vk = 1; vk < 256; ++vk) {
        // The generic codes are numerically lower than the sided ones and share their scan codes,
        // so without this skip they would be found first and left and right could not be told
        // apart.
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) continue;  // the sided ones answer
        const Key k = lookup_vk(vk);
        if (k.scan == scan && k.extended == extended) return vk;
    }
    return 0;
}

}  // namespace vxwin::win

using namespace vxwin::win;

// Answers 1 with the character in the low byte of *lpChar, or 0 with *lpChar left untouched when
// the key types nothing. Bit 15 of the scan code marks a key release, which types nothing.
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags) {
    (void)uFlags;
    if (!lpChar || !lpKeyState || (uScanCode & 0x8000)) return 0;
    const bool shift = lpKeyState[VK_SHIFT] & 0x80, ctrl = lpKeyState[VK_CONTROL] & 0x80;
    // Held keys are read from the high bit, but Caps Lock from the low bit, which is its toggle
    // state.
    const bool alt = lpKeyState[VK_MENU] & 0x80, caps = lpKeyState[VK_CAPITAL] & 0x01;
    if (ctrl && alt) return 0;  // the US layout has no characters on AltGr
    const Key k = lookup_vk(uVirtKey);
    int ch = 0;
    if (uVirtKey >= 'A' && uVirtKey <= 'Z') {
        // Ctrl wins over Shift and Caps Lock: Ctrl+C gives 3 either way. Otherwise Shift and Caps
        // Lock cancel each other, so both together type a small letter. Caps Lock affects letters
        // alone.
        ch = ctrl ? static_cast<int>(uVirtKey - 'A' + 1) : (shift != caps) ? k.shifted : k.plain;
    } else if (ctrl) {
        // Keys not listed here type nothing with Ctrl. 30 and 31 need Shift as well, being Ctrl+^
        // and Ctrl+_ on this layout.
        switch (uVirtKey) {
            case VK_OEM_4: ch = 27; break;
            case VK_OEM_5: ch = 28; break;
            case VK_OEM_6: ch = 29; break;
            case '6': ch = shift ? 30 : 0; break;
            case VK_OEM_MINUS: ch = shift ? 31 : 0; break;
            case VK_RETURN: ch = '\n'; break;
            case VK_BACK: ch = 127; break;
            case VK_SPACE: ch = ' '; break;
            case VK_CANCEL: ch = 3; break;
            case VK_ESCAPE: ch = 27; break;
        }
    } else if (uVirtKey >= VK_NUMPAD0 && uVirtKey <= VK_DIVIDE) {
        ch = k.plain;
    } else {
        ch = shift ? k.shifted : k.plain;
    }
    if (!ch) return 0;
    *lpChar = static_cast<WORD>(static_cast<BYTE>(ch));
    return 1;
}

UINT MapVirtualKeyA(UINT uCode, UINT uMapType) {
    switch (uMapType) {
        case MAPVK_VK_TO_VSC: return vk_to_scan(uCode, nullptr);
        case MAPVK_VSC_TO_VK:
        case MAPVK_VSC_TO_VK_EX: {
            UINT vk = scan_to_vk(uCode & 0xff, false);
            // The plain mapping folds the sided keys into the generic ones: 0x36 gives VK_SHIFT
            // here, but VK_RSHIFT with the EX type.
            if (uMapType == MAPVK_VSC_TO_VK) {
                if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
                if (vk == VK_LCONTROL) vk = VK_CONTROL;
                if (vk == VK_LMENU) vk = VK_MENU;
            }
            return vk;
        }
        case MAPVK_VK_TO_CHAR: {
            const Key k = lookup_vk(uCode);
            // Letters are reported as capitals, although their unshifted character is the small
            // one; other keys give the unshifted character, or 0.
            return (uCode >= 'A' && uCode <= 'Z') ? uCode : static_cast<BYTE>(k.plain);
        }
    }
    return 0;
}

// The low byte is the virtual key and the high byte the modifiers, 1 for Shift and 2 for Ctrl: 'a'
// gives 0x41, 'A' 0x141 and '!' 0x131.
SHORT VkKeyScanA(CHAR ch) {
    const BYTE c = static_cast<BYTE>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<SHORT>(0x100 | c);
    if (c >= '0' && c <= '9') return c;
    // Must come before the control-letter rule at the end, which would answer Ctrl+J for 10.
    if (c == '\n') return static_cast<SHORT>(0x200 | VK_RETURN);
    for (UINT vk = 1; vk < 256; ++vk) {
        // The keypad codes are lower than the OEM ones, so '+' would otherwise be found as VK_ADD
        // instead of Shift with VK_OEM_PLUS.
        if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) continue;  // the main keys type these
        const Key k = lookup_vk(vk);
        if (k.plain && static_cast<BYTE>(k.plain) == c) return static_cast<SHORT>(vk);
        if (k.shifted && static_cast<BYTE>(k.shifted) == c && !(vk >= 'A' && vk <= 'Z'))
            return static_cast<SHORT>(0x100 | vk);
    }
    // Reached only by control characters without a key of their own: 3 becomes Ctrl+C (0x243),
    // while 8, 9 and 13 were already found as Backspace, Tab and Enter.
    if (c >= 1 && c <= 26) return static_cast<SHORT>(0x200 | (c - 1 + 'A'));
    return -1;
}

// Takes lParam as a key message carries it: scan code in bits 16 to 23, extended flag in bit 24.
// 0x011D0000 names "Right Ctrl"; with bit 25 also set it is "Ctrl".
int GetKeyNameTextA(LONG lParam, LPSTR lpString, int cchSize) {
    if (!lpString || cchSize <= 0) return 0;
    const UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xff;
    const bool ext = (static_cast<DWORD>(lParam) >> 24) & 1;
    UINT vk = scan_to_vk(scan, ext);
    if ((lParam >> 25) & 1) {  // "do not care" about left and right
        if (vk == VK_RSHIFT) vk = VK_LSHIFT;
        if (vk == VK_RCONTROL) vk = VK_LCONTROL;
        if (vk == VK_RMENU) vk = VK_LMENU;
    }
    // Holds the one-letter name of a letter or digit; name may point into it, so it must live
    // until the copy below.
    char one[2] = {0, 0};
    const Key k = lookup_vk(vk);
    const char* name = k.name;
    if (!name && vk >= 'A' && vk <= 'Z') one[0] = static_cast<char>(vk), name = one;
    if (!name && vk >= '0' && vk <= '9') one[0] = static_cast<char>(vk), name = one;
    if (!name) {
        *lpString = 0;
        return 0;
    }
    // Copies at most cchSize - 1 characters and a terminator, so the length answered is that of
    // the possibly shortened name.
    lstrcpynA(lpString, name, cchSize);
    return lstrlenA(lpString);
}
