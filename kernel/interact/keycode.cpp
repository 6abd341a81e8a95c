// Normalised key codes: the modifier state, the matcher of pressed against stored codes, case
// mapping of single characters, key codes as display text, and the kernel tick.

#include "vxk/keycode.h"

#include <cstring>

#include "vxwin/input.h"
#include "vxwin/strings.h"
#include "vxwin/system.h"

namespace {

// The key-converter flags of the setup; kept for whoever wants them.
uint32_t sflags = 0;

// Names of the function keys below 32; "???" for the codes the main program gives no name.
constexpr const char* kKeyNames[32] = {
    "???", "UP",  "DN",  "RT",  "LF",  "???", "???", "???", "BCK", "TAB", "ENT",
    "INS", "HME", "ENT", "HLP", "UND", "F1",  "F2",  "F3",  "F4",  "F5",  "F6",
    "F7",  "F8",  "F9",  "F10", "???", "ESC", "F11", "F12", "???", "DEL",
};

uint8_t low(uint16_t k) { return static_cast<uint8_t>(k & 0xFF); }

// Shift matches when both codes agree, or when the stored code asks for either Shift key and one
// is held.
bool shift_matches(uint16_t ref, uint16_t key)
{
    const uint16_t rs = ref & NKC_SHIFT, ks = key & NKC_SHIFT;
    return rs == ks || (rs == NKC_SHIFT && ks != 0);
}

// A keypad key matches a main-keyboard key only when the stored code relaxes the keypad bit.
bool keypad_matches(uint16_t ref, uint16_t key)
{
    return !((ref ^ key) & NKC_NUMPAD) || (ref & NKC_RELAX);
}

uint8_t convert(uint8_t chr, DWORD (*conv)(LPSTR, DWORD))
{
    char c = static_cast<char>(chr);
    conv(&c, 1);
    return static_cast<uint8_t>(c);
}

void append(char* ps, const char* s) { std::strcat(ps, s); }

}  // namespace

uint32_t nkc_timer() { return GetTickCount() / 5; }

uint16_t nkc_kstate()
{
    auto down = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
    uint16_t s = 0;
    if (down(VK_LSHIFT))
        s |= NKC_LSHIFT;
    if (down(VK_RSHIFT))
        s |= NKC_RSHIFT;
    if (down(VK_CONTROL))
        s |= NKC_CTRL;
    if (down(VK_MENU))
        s |= NKC_ALT;
    return s;
}

void nkc_set(uint32_t flags) { sflags = flags; }

uint8_t nkc_toupper(uint8_t chr) { return convert(chr, CharUpperBuffA); }
uint8_t nkc_tolower(uint8_t chr) { return convert(chr, CharLowerBuffA); }

int16_t nkc_cmp(int16_t refkey, int16_t kcode)
{
    const uint16_t ref = static_cast<uint16_t>(refkey), key = static_cast<uint16_t>(kcode);
    const uint16_t x = ref ^ key;
    if (x == 0)
        return 1;
    if (x & NKC_FUNC)
        return 0;
    if (!(ref & NKC_FUNC)) {
        // Characters: Ctrl and Alt are not compared.
        if (!keypad_matches(ref, key))
            return 0;
        if (low(ref) != low(key))
            return (ref & NKC_CASE) && nkc_toupper(low(ref)) == nkc_toupper(low(key));
        return (key & NKC_RELAX) || shift_matches(ref, key);
    }
    if (x & (NKC_ALT | NKC_CTRL))
        return 0;
    if (low(ref) <= NK_SPACE)
        return low(ref) == low(key) && shift_matches(ref, key);
    // A character pressed with Ctrl or Alt: compared as a character, without case folding.
    if (!keypad_matches(ref, key) || low(ref) != low(key))
        return 0;
    return (key & NKC_RELAX) || shift_matches(ref, key);
}

void usi_ktos(int16_t kcode, char* ps)
{
    const uint16_t k = static_cast<uint16_t>(kcode);
    ps[0] = '\0';
    if (k & NKC_ALT)
        append(ps, "Alt + ");
    if (k & NKC_CTRL)
        append(ps, "Ctrl + ");
    if (k & NKC_SHIFT)
        append(ps, "Shift + ");
    if ((k & NKC_NUMPAD) && !(k & NKC_RELAX))
        append(ps, "#");
    const uint8_t c = low(k);
    if ((k & NKC_FUNC) && c < NK_SPACE) {
        append(ps, kKeyNames[c]);
    } else if (c == NK_SPACE) {
        append(ps, "SPC");
    } else {
        const char one[2] = {static_cast<char>(c), '\0'};
        append(ps, one);
    }
}
