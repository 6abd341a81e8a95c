#pragma once
// A test-side writer of OLE 1 object streams to the published layout, little-endian: version and
// format id, the class, topic and item names (each a 32-bit length counting its closing zero),
// the native data with its size, then the presentation (version, format id 5, its class name,
// width and height in hundredths of a millimetre, the data's size and the data; a metafile's data
// starts with its 16-bit map mode, extents and handle).

#include <cstdint>
#include <string>
#include <vector>

namespace ole1w {

inline void u32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void u16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
inline void name(std::vector<uint8_t>& b, const std::string& s)
{
    u32(b, uint32_t(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

constexpr uint32_t kVersion = 0x0501;

// The presentation header and its size fields; data follows.
inline void presentation(std::vector<uint8_t>& b, const std::string& cls, int32_t w, int32_t h)
{
    u32(b, kVersion), u32(b, 5);
    name(b, cls);
    u32(b, uint32_t(w)), u32(b, uint32_t(h));
}

inline void metafile_pres(std::vector<uint8_t>& b, int32_t w, int32_t h, const std::vector<uint8_t>& wmf,
                          int16_t xext, int16_t yext)
{
    presentation(b, "METAFILEPICT", w, h);
    u32(b, uint32_t(wmf.size() + 8));
    u16(b, 8), u16(b, uint16_t(xext)), u16(b, uint16_t(yext)), u16(b, 0);  // MM_ANISOTROPIC
    b.insert(b.end(), wmf.begin(), wmf.end());
}

inline void dib_pres(std::vector<uint8_t>& b, int32_t w, int32_t h, const std::vector<uint8_t>& dib)
{
    presentation(b, "DIB", w, h);
    u32(b, uint32_t(dib.size()));
    b.insert(b.end(), dib.begin(), dib.end());
}

// The embedded object's header and native data; a presentation is to follow.
inline std::vector<uint8_t> embedded(const std::string& cls, const std::string& topic, const std::string& item,
                                     const std::vector<uint8_t>& native)
{
    std::vector<uint8_t> b;
    u32(b, kVersion), u32(b, 2);
    name(b, cls), name(b, topic), name(b, item);
    u32(b, uint32_t(native.size()));
    b.insert(b.end(), native.begin(), native.end());
    return b;
}

inline std::vector<uint8_t> with_metafile(const std::string& cls, const std::vector<uint8_t>& native, int32_t w,
                                          int32_t h, const std::vector<uint8_t>& wmf, int16_t xext, int16_t yext)
{
    std::vector<uint8_t> b = embedded(cls, "", "", native);
    metafile_pres(b, w, h, wmf, xext, yext);
    return b;
}

inline std::vector<uint8_t> with_dib(const std::string& cls, const std::vector<uint8_t>& native, int32_t w, int32_t h,
                                     const std::vector<uint8_t>& dib)
{
    std::vector<uint8_t> b = embedded(cls, "", "", native);
    dib_pres(b, w, h, dib);
    return b;
}

// A bottom-up 24-bit DIB of w x h whose pixel (x, y from the top) is colour(x, y) as 0xRRGGBB.
template <class F>
std::vector<uint8_t> dib24(int32_t w, int32_t h, F colour)
{
    std::vector<uint8_t> b;
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    u32(b, 40), u32(b, uint32_t(w)), u32(b, uint32_t(h));
    u16(b, 1), u16(b, 24);
    u32(b, 0), u32(b, stride * uint32_t(h)), u32(b, 3937), u32(b, 3937), u32(b, 0), u32(b, 0);
    for (int32_t y = h - 1; y >= 0; --y) {
        const size_t at = b.size();
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
        }
        b.resize(at + stride, 0);
    }
    return b;
}

}  // namespace ole1w
