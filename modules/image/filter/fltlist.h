#pragma once
// The filter list file: '_FLT', version 0x00010000 (both little-endian), then the plug-ins' full
// paths, each ending with a zero byte, and an empty path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fltlist {

constexpr uint32_t kMagic = 0x5F464C54;
constexpr uint32_t kVersion = 0x00010000;
constexpr size_t kMaxPath = 260;

// The paths of a list file in file order, up to the empty path or the end of the data. -1 (and no
// paths) for a wrong header, a path of more than kMaxPath characters or one without its zero byte.
int32_t parse(const uint8_t* data, size_t size, std::vector<std::string>& paths);
// The file's bytes for paths.
std::vector<uint8_t> pack(const std::vector<std::string>& paths);

}  // namespace fltlist
