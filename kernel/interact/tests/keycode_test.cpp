// Normalised key codes: the matcher of stored against pressed codes, the display text, the tick.

#include <gtest/gtest.h>

#include <cstring>

#include "vxk/keycode.h"
#include "vxwin/system.h"

namespace {

// Codes are written as unsigned so that bit 15 can be set in a literal; the cast keeps the low 16
// bits, so 0x8D01 reaches the int16_t parameter as -29439.
constexpr int16_t k(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// One row of the matcher's table: `match` is the exact return value expected, 1 or 0, and `what`
// names the row when it fails.
struct CmpCase {
    const char* what;
    uint32_t stored;
    uint32_t pressed;
    int16_t match;
};

TEST(KeyCodes, StoredAgainstPressed)
{
    // S in a stored code asks for at least one Shift, whichever side; L or R alone asks for that
    // side.
    constexpr uint32_t F = NKC_FUNC, L = NKC_LSHIFT, R = NKC_RSHIFT, S = NKC_SHIFT;
    const CmpCase cases[] = {
        {"equal codes, whatever their bits", 0x7000 | 'a', 0x7000 | 'a', 1},
        {"function bit differs", 'a', F | 'a', 0},
        // case
        {"ignore case: shifted capital", NKC_CASE | 'a', L | 'A', 1},
        {"ignore case: same letter", NKC_CASE | 'a', 'a', 1},
        {"case counts: capital", 'a', L | 'A', 0},
        {"case counts: letter with Shift", 'a', L | 'a', 0},
        {"same letter, Shift relaxed by the pressed code", 'a', NKC_RELAX | L | 'a', 1},
        // both Shift bits
        {"either Shift: left", S | 'a', L | 'a', 1},
        {"either Shift: right", S | 'a', R | 'a', 1},
        {"either Shift: both", S | 'a', S | 'a', 1},
        {"either Shift: none", S | 'a', 'a', 0},
        {"left Shift stored, right pressed", L | 'a', R | 'a', 0},
        // Ctrl and Alt on characters and function keys
        {"characters ignore Ctrl", 'a', NKC_CTRL | 'a', 1},
        {"characters ignore Alt", 'a', NKC_ALT | 'a', 1},
        {"Ctrl+F1 against F1", F | NKC_CTRL | NK_F1, F | NK_F1, 0},
        {"Alt+Ctrl+F1 against Ctrl+F1", F | NKC_ALT | NKC_CTRL | NK_F1, F | NKC_CTRL | NK_F1, 0},
        {"F1 with either Shift", F | S | NK_F1, F | R | NK_F1, 1},
        {"F1 without Shift pressed with Shift", F | NK_F1, F | L | NK_F1, 0},
        {"named key ignores the keypad bit", F | NK_UP, F | NKC_NUMPAD | NK_UP, 1},
        {"named key ignores a relaxed pressed code", F | NK_UP, F | NKC_RELAX | L | NK_UP, 0},
        {"Ctrl+a without case folding", F | NKC_CTRL | NKC_CASE | 'a', F | NKC_CTRL | 'A', 0},
        {"Ctrl+a, Shift relaxed by the pressed code", F | NKC_CTRL | 'a', F | NKC_CTRL | NKC_RELAX | L | 'a', 1},
        {"Ctrl+keypad 5 against Ctrl+5", F | NKC_CTRL | NKC_NUMPAD | '5', F | NKC_CTRL | '5', 0},
        // keypad against the main digits
        {"keypad digit against main digit", NKC_NUMPAD | '5', '5', 0},
        {"main digit against keypad digit", '5', NKC_NUMPAD | '5', 0},
        {"keypad relaxed by the stored code", NKC_RELAX | NKC_NUMPAD | '5', '5', 1},
        {"keypad relaxed only by the stored code", '5', NKC_RELAX | NKC_NUMPAD | '5', 0},
    };
    // The order of the arguments matters: keypad 5 with NKC_RELAX matches a plain 5 when it is the
    // stored code, but not when it is the pressed one.
    for (const CmpCase& c : cases)
        EXPECT_EQ(nkc_cmp(k(c.stored), k(c.pressed)), c.match) << c.what;
}

TEST(KeyCodes, DisplayText)
{
    // 0x2035 and 0x6035 differ only in bit 0x4000, which drops the "#" of the keypad digit. Bits
    // 0x0100 and 0x0200 both show as "Shift".
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x8D01, "Alt + Ctrl + Shift + UP"},
        {0x8000 | NK_F12, "F12"},
        {0x2035, "#5"},
        {0x6035, "5"},
        {' ', "SPC"},
        {0x8000 | NK_SPACE, "SPC"},
        {0x8005, "???"},
        {0x8000 | 26, "???"},
        {0x8C00 | 'x', "Alt + Ctrl + x"},
        {0x0200 | 'A', "Shift + A"},
        {0xADFF, "Alt + Ctrl + Shift + #\xFF"},  // the longest text
    };
    for (const auto& c : cases) {
        char buf[NKC_TEXTLEN];
        // The filling makes a missing terminator show up as trailing x's. The longest text needs
        // 24 bytes with its terminator, so NKC_TEXTLEN can't be less.
        std::memset(buf, 'x', sizeof buf);
        usi_ktos(k(c.code), buf);
        EXPECT_STREQ(buf, c.text) << std::hex << c.code;
    }
}

TEST(KeyCodes, CaseOfOneCharacter)
{
    EXPECT_EQ(nkc_toupper('a'), 'A');
    EXPECT_EQ(nkc_tolower('Q'), 'q');
    EXPECT_EQ(nkc_toupper(0xE9), 0xC9);  // e acute in code page 1252
    EXPECT_EQ(nkc_toupper('1'), '1');
    // The matcher's case folding has to cover accented letters too, not just a to z.
    EXPECT_EQ(nkc_cmp(k(NKC_CASE | 0xE9), k(NKC_LSHIFT | 0xC9)), 1);
}

TEST(KeyCodes, TickRunsAt200PerSecondAndWraps)
{
    // With the clock set by hand, time moves only through the calls below, so exact ticks can be
    // compared.
    vxwin_clock_set_manual(true);
    const uint32_t t0 = nkc_timer();
    vxwin_clock_advance(1000);
    EXPECT_EQ(nkc_timer() - t0, 200u);
    vxwin_clock_set_tick_count(0xFFFFFFFF);
    EXPECT_EQ(nkc_timer(), 0xFFFFFFFFu / 5);
    // The millisecond count wraps to 4, and 4 / 5 is 0. The tick therefore falls from 858993459
    // straight to 0, and an unsigned difference taken across that point is not the elapsed time.
    vxwin_clock_advance(5);
    EXPECT_EQ(nkc_timer(), 0u);
    // Gives the clock back, or later tests in this process would run with a stopped one.
    vxwin_clock_reset();
}

}  // namespace
