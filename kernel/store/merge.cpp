// Merging named resources between documents.

#include <cstdio>
#include <cstring>

#include "vxk/merge.h"

namespace {

constexpr size_t kNameMax = 260;  // a name with its terminating zero

// The value of a " #<digits>" suffix at p (to the end of the string), -1 when p holds none.
int64_t number_suffix(const char* p)
{
    if (p[0] != ' ' || p[1] != '#' || p[2] == 0)
        return -1;
    int64_t v = 0;
    for (const char* q = p + 2; *q; ++q) {
        if (*q < '0' || *q > '9')
            return -1;
        // Numbers beyond any list's length cannot clash; they are held at a bound.
        v = v < 100000000 ? v * 10 + (*q - '0') : v;
    }
    return v;
}

}  // namespace

int32_t mrg_uniq(int32_t hlst, uint32_t nentry, int32_t idx, MRG_GETNAME getname, char* pname)
{
    pname[kNameMax - 1] = 0;
    for (char* p = pname; *p; ++p) {
        if (number_suffix(p) >= 0) {
            *p = 0;
            break;
        }
    }
    size_t len = std::strlen(pname);
    bool duplicate = false;
    int64_t m = 1;
    char other[kNameMax];
    for (uint32_t i = 0; i < nentry; ++i) {
        if (idx >= 0 && i == static_cast<uint32_t>(idx))
            continue;
        other[0] = 0;
        int32_t r = getname(hlst, i, other);
        if (r < 0)
            return r;
        other[kNameMax - 1] = 0;
        if (std::strcmp(other, pname) == 0) {
            duplicate = true;
        } else if (std::strncmp(other, pname, len) == 0) {
            int64_t n = number_suffix(other + len);
            if (n > m)
                m = n;
        }
    }
    if (duplicate) {
        char suffix[24];
        int n = std::snprintf(suffix, sizeof suffix, " #%ld", static_cast<long>(m + 1));
        // The suffix always fits: a long stem gives way to it.
        size_t room = kNameMax - 1 - static_cast<size_t>(n);
        if (len > room)
            len = room;
        std::memcpy(pname + len, suffix, static_cast<size_t>(n) + 1);
    }
    return 0;
}
