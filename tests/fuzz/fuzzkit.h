#pragma once
// Shared by the fuzz targets: a scratch folder of the process's own (the settings folder and home
// point into it, the display is headless), inputs as files, and the seeds each target makes with
// our own code for its corpus.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vxfuzz {

// An input made by our own code: its file name in the corpus and its bytes.
struct Seed {
    std::string name;
    std::string bytes;
};
// Defined by each target: what `fuzz_NAME --seeds DIR` writes.
std::vector<Seed> seeds();

// The process's scratch folder, made (and the environment pointed into it) on first use and
// removed when the process ends.
const std::filesystem::path& scratch();
// Writes the input to the file `name` in the scratch folder; its path.
std::string put_file(const std::string& name, const uint8_t* data, size_t size);
std::string put_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::filesystem::path& p);

// The input as text with a terminating zero.
inline std::string text_of(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace vxfuzz
