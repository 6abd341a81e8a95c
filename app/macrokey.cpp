// The key bound to a command: the first binding whose macro begins with the command's code.

#include <cstring>

#include "app.h"
#include "vxk/events.h"
#include "vxk/keybind.h"

int search_macro(int16_t* pkcode, const void* pattern, int length)
{
    *pkcode = 0;
    evn_release();
    char* data = nullptr;
    const CKTAB* table = evn_ckey(&data);
    if (!table || !data || length < 0)
        return 0;
    for (int i = 1; i <= table[0].kcode; ++i) {
        if (table[i].size >= length && std::memcmp(data + table[i].offset, pattern, size_t(length)) == 0) {
            *pkcode = table[i].kcode;
            return 1;
        }
    }
    return 0;
}
