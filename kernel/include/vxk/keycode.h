#pragma once
// Normalised key codes and the kernel tick.
//
// A key travels as one signed 16-bit word: the key in the low byte (a character, or with
// NKC_FUNC a function-key code or the character pressed with Ctrl or Alt) and flag bits above it.

#include <cstdint>

constexpr uint16_t NKC_RSHIFT = 0x0100;
constexpr uint16_t NKC_LSHIFT = 0x0200;
constexpr uint16_t NKC_SHIFT = NKC_RSHIFT | NKC_LSHIFT;
constexpr uint16_t NKC_CTRL = 0x0400;
constexpr uint16_t NKC_ALT = 0x0800;
constexpr uint16_t NKC_CASE = 0x1000;    // stored binding: the character compares without case
constexpr uint16_t NKC_NUMPAD = 0x2000;  // a key of the numeric keypad
constexpr uint16_t NKC_RELAX = 0x4000;   // stored: keypad bit need not agree; pressed: Shift need not
constexpr uint16_t NKC_FUNC = 0x8000;    // function key, or any key pressed with Ctrl or Alt

// Function-key codes (low byte with NKC_FUNC).
constexpr uint8_t NK_UP = 1;
constexpr uint8_t NK_DOWN = 2;
constexpr uint8_t NK_RIGHT = 3;
constexpr uint8_t NK_LEFT = 4;
constexpr uint8_t NK_PAGEUP = 5;
constexpr uint8_t NK_PAGEDOWN = 6;
constexpr uint8_t NK_END = 7;
constexpr uint8_t NK_BS = 8;
constexpr uint8_t NK_TAB = 9;
constexpr uint8_t NK_ENTER = 10;
constexpr uint8_t NK_INS = 11;
constexpr uint8_t NK_HOME = 12;
constexpr uint8_t NK_RET = 13;
constexpr uint8_t NK_HELP = 14;
constexpr uint8_t NK_UNDO = 15;
constexpr uint8_t NK_F1 = 16;  // F1..F10 are 16..25
constexpr uint8_t NK_ESC = 27;
constexpr uint8_t NK_F11 = 28;
constexpr uint8_t NK_F12 = 29;
constexpr uint8_t NK_DEL = 31;
constexpr uint8_t NK_SPACE = 32;

// Room for the text of usi_ktos: at most 25 characters and the terminator.
constexpr int NKC_TEXTLEN = 26;

// The kernel tick: 200 per second, wrapping with the system's millisecond count.
uint32_t nkc_timer();

// The modifier keys held at this moment as key-code flag bits: 0x0200 left Shift, 0x0100 right
// Shift, 0x0400 Ctrl, 0x0800 Alt.
uint16_t nkc_kstate();

// Keeps the key-converter flags of the setup.
void nkc_set(uint32_t flags);

// 1 when the pressed code kcode matches the stored code refkey, else 0. The stored code comes
// first: its NKC_CASE and NKC_RELAX bits loosen the comparison, and a stored code with both Shift
// bits matches the key pressed with either Shift key.
int16_t nkc_cmp(int16_t refkey, int16_t kcode);

// One character through the code page's case tables.
uint8_t nkc_toupper(uint8_t chr);
uint8_t nkc_tolower(uint8_t chr);

// The display text of a key code ("Alt + Ctrl + Shift + F1", "#5", "SPC") into ps, which holds
// NKC_TEXTLEN characters.
void usi_ktos(int16_t kcode, char* ps);
