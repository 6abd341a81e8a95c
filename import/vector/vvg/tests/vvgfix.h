#pragma once
// Files of the own vector format as another program writes them: big-endian pieces, path objects
// and groups in the file's layout, the drawing record in its file.

#include <array>
#include <cstdint>
#include <vector>

namespace vvgfix {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<int16_t>;

struct Be {
    Bytes b;
    Be& w(uint16_t v)
    {
        b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        return *this;
    }
    Be& l(uint32_t v)
    {
        b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        return *this;
    }
    Be& raw(const Bytes& x)
    {
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
};

// A path object: its 26-byte head (type, length, box, the two colour words, the line bits) and its
// words as given, an end word only when they hold one.
inline Bytes path(uint16_t type, const Words& words, uint32_t area, uint32_t line, uint32_t ldef,
                  std::array<uint16_t, 4> box = {0, 0, 16384, 16384})
{
    Be e;
    e.w(type).l(26 + 2 * uint32_t(words.size())).w(box[0]).w(box[1]).w(box[2]).w(box[3]).l(area).l(line).l(ldef);
    for (int16_t v : words)
        e.w(uint16_t(v));
    return e.b;
}

inline Bytes group(const Bytes& members, std::array<uint16_t, 4> box = {1, 2, 3, 4})
{
    return Be().w(32).l(14 + uint32_t(members.size())).w(box[0]).w(box[1]).w(box[2]).w(box[3]).raw(members).b;
}

// The file of version `version` whose drawing record (natural size w x h) holds objects, after
// records of another type.
inline Bytes file(int16_t version, const Bytes& objects, const std::vector<Bytes>& before = {}, uint32_t w = 7200,
                  uint32_t h = 3600)
{
    Be e;
    e.raw(Bytes{'V', 'E', 'L', 'M', 'O', 'R', 'A', 'V', 'V', 'G'}).w(uint16_t(version));
    for (const Bytes& r : before)
        e.w(9).l(uint32_t(r.size())).raw(r);
    e.w(3).l(uint32_t(objects.size() + 4)).w(uint16_t(w)).w(uint16_t(h)).raw(objects).w(0xFFFF);
    return e.b;
}

// A drawing whose paths carry no end word, each running to its record's end: a line, a group of
// the same line and a curve (type 2) after it, and a curve; no area, black lines of width 200.
const Words kOpenLine{0, 0, 0, 1, 16384, 16384};
const Words kOpenCurve{0, 0, 16384, 2, 0, 0, 16384, 0, 16384, 16384};
inline Bytes open_paths()
{
    constexpr uint32_t kNone = 0x20000000, kBlack = 0, kLine = 2u << 23 | 200;
    const Bytes members = Be()
                              .raw(path(4, kOpenLine, kNone, kBlack, kLine))
                              .raw(path(2, kOpenCurve, kNone, kBlack, kLine, {0, 8192, 16384, 8192}))
                              .b;
    return file(1100, Be()
                          .raw(path(4, kOpenLine, kNone, kBlack, kLine, {1000, 1000, 6000, 6000}))
                          .raw(group(members, {8000, 1000, 7000, 7000}))
                          .raw(path(2, kOpenCurve, kNone, kBlack, kLine, {1000, 9000, 14000, 6000}))
                          .w(48)
                          .b,
                {}, 7200, 7200);
}

}  // namespace vvgfix
