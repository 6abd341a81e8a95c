// Numbers written as text for automatic fields, and the search for a string in a text stream.

#include <cstring>
#include <string>

#include "text/walk.h"
#include "vxk/autotext.h"
#include "vxk/kutil.h"

namespace {

// Turns positive numbers into decimal, letter or roman text, and looks for a C string in a stream
// where bytes below 32 begin elements that can be longer than one byte. BINSTR builds the text in
// a string first and copies it out only if it fits. txt_search tries a match at each element in
// turn and steps by whole elements, so it doesn't start inside one.
constexpr int32_t kNumLimit = 327671;

// Counts without a zero digit: 1 is a, 26 is z and 27 is aa. For 28, 27 % 26 gives b, then n
// becomes 1 and puts a in front, making ab.
std::string letters(int32_t num, char a)
{
    std::string s;
    for (int32_t n = num; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), static_cast<char>(a + (n - 1) % 26));
    return s;
}

// num must not be negative, since the count of M is cast to size_t; BINSTR passes positive numbers
// only.
std::string roman(int32_t num)
{
    static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    static const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    // Thousands are written as that many M, so 1994 reads MCMXCIV; a long run fails on the buffer.
    std::string s(static_cast<size_t>(num / 1000), 'M');
    s += hundreds[num / 100 % 10];
    s += tens[num / 10 % 10];
    s += units[num % 10];
    return s;
}

}  // namespace

int32_t BINSTR(int32_t num, int16_t ntype, char* pbuf, int16_t bufsize)
{
    if (ntype < 0 || ntype > NUM_LROMAN || bufsize < 5 || num >= kNumLimit || !pbuf)
        return EMM_ENOMEM;
    std::string s;
    if (num <= 0) {
        s = "???";
    } else {
        switch (ntype) {
        case NUM_DECIMAL: {
            char d[X_ITOALEN];
            s = x_itoa(num, d, 10);
            break;
        }
        case NUM_UPPER: s = letters(num, 'A'); break;
        case NUM_LOWER: s = letters(num, 'a'); break;
        default:
            s = roman(num);
            if (ntype == NUM_LROMAN)
                for (char& c : s)
                    c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The terminator counts too, so MCMXCIV needs a buffer of 8. On failure pbuf is left
    // untouched.
    if (s.empty() || s.size() + 1 > static_cast<size_t>(bufsize))
        return EMM_ENOMEM;
    std::memcpy(pbuf, s.c_str(), s.size() + 1);
    return 0;
}

int32_t txt_search(const uint8_t* ptbase, int32_t start, int32_t tsize, uint16_t flags, const char* ptxt,
                   int32_t* psize)
{
    using vxk_text::elem_size;
    using vxk_text::seq_size;
    if (psize)
        *psize = 0;
    if (!ptxt || start < 0)
        return -1;
    // Empty search text matches at start with size 0, even if the stream is null or ends before
    // it.
    if (*ptxt == 0)
        return start;
    if (!ptbase || tsize <= start)
        return -1;
    const auto end = static_cast<uint32_t>(tsize);
    // The size of the element at off as the flags step through the stream; 0 when it runs past
    // the end.
    auto step = [&](uint32_t off) -> uint32_t {
        if (ptbase[off] >= 32)
            return 1;
        return (flags & TSR_FIELDS) ? elem_size(ptbase + off, end - off) : seq_size(ptbase + off, end - off);
    };
    for (uint32_t at = static_cast<uint32_t>(start); at < end;) {
        uint32_t off = at;
        const char* q = ptxt;
        uint32_t first = 0;
        while (*q && off < end) {
            const uint32_t n = step(off);
            if (n == 0)
                return -1;
            // Remembers the size of the first element, so that a failed match resumes at the next
            // element.
            if (first == 0)
                first = n;
            uint8_t c = ptbase[off];
            if (c < 32) {
                txt_ichar(ptbase + off, &c);
                // An element below 32 can match only with TSR_DISPLAY set and a nonzero character
                // from txt_ichar.
                if (c == 0 || !(flags & TSR_DISPLAY))
                    break;
            }
            if (c != static_cast<uint8_t>(*q))
                break;
            ++q;
            off += n;
        }
        if (*q == 0) {
            // The size counts stream bytes, not characters: three matched characters whose middle
            // one is a 4-byte element give 6.
            if (psize)
                *psize = static_cast<int32_t>(off - at);
            return static_cast<int32_t>(at);
        }
        if (first == 0)
            first = step(at);
        if (first == 0)
            return -1;
        at += first;
    }
    return -1;
}
