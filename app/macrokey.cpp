// The key bound to a command: the first binding whose macro begins with the command's code; and
// the menu items whose command a binding plays alone, shown with that binding's key.

#include <cstring>

#include "app.h"
#include "resource.h"
#include "vxk/events.h"
#include "vxk/keybind.h"
#include "vxk/keycode.h"

namespace {

// The key of the first binding whose macro begins with the pattern (exact: is the pattern); 0 for none.
int16_t find_binding(const void* pattern, int length, bool exact)
{
    evn_release();
    char* data = nullptr;
    const CKTAB* table = evn_ckey(&data);
    if (!table || !data || length < 0)
        return 0;
    for (int i = 1; i <= table[0].kcode; ++i) {
        const bool fits = exact ? table[i].size == length : table[i].size >= length;
        if (fits && std::memcmp(data + table[i].offset, pattern, size_t(length)) == 0)
            return table[i].kcode;
    }
    return 0;
}

}  // namespace

int search_macro(int16_t* pkcode, const void* pattern, int length)
{
    *pkcode = find_binding(pattern, length, false);
    return *pkcode != 0;
}

void show_menu_keys(HMENU menu)
{
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            show_menu_keys(sub);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == UINT(-1) || id >= CM_MODHELP)
            continue;
        char text[256];
        if (GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION) <= 0)
            continue;
        if (char* tab = std::strchr(text, '\t'))
            *tab = '\0';
        // Only a binding that plays this one command stands for it: a longer macro does more.
        const uint8_t code[2] = {uint8_t(id), uint8_t(0xC0 | (id >> 8 & 0xF))};
        if (const int16_t kcode = find_binding(code, sizeof code, true)) {
            char key[NKC_TEXTLEN];
            usi_ktos(kcode, key);
            std::strncat(text, "\t", sizeof text - std::strlen(text) - 1);
            std::strncat(text, key, sizeof text - std::strlen(text) - 1);
        }
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ModifyMenuA(menu, UINT(i), MF_BYPOSITION | MF_STRING | state, id, text);
    }
    evn_release();
}
