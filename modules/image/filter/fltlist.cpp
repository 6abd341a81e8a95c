/*
 * Turns the bytes of a filter list into path strings and back, working in memory without touching
 * a file. Reader and writer use the same header constants and byte order. What pack writes, parse
 * accepts, provided each path has 1 to 260 characters and no zero byte.
 */
#include "fltlist.h"

#include <cstring>

namespace fltlist {

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

int32_t parse(const uint8_t* data, size_t size, std::vector<std::string>& paths)
{
    paths.clear();
    if (!data || size < 8 || le32(data) != kMagic || le32(data + 4) != kVersion)
        return -1;
    for (size_t at = 8; at < size;) {
        const auto* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
        const size_t len = end ? size_t(end - (data + at)) : size - at;
        // Paths read before the bad one are dropped too, so a failure leaves no partial list; 260
        // characters pass, 261 fail.
        if (!end || len > kMaxPath) {
            paths.clear();
            return -1;
        }
        if (len == 0)
            break;
        paths.emplace_back(reinterpret_cast<const char*>(data + at), len);
        at += len + 1;
    }
    return 0;
}

std::vector<uint8_t> pack(const std::vector<std::string>& paths)
{
    std::vector<uint8_t> out;
    put32(out, kMagic);
    put32(out, kVersion);
    for (const std::string& p : paths) {
        out.insert(out.end(), p.begin(), p.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

}  // namespace fltlist
