// The plain program of a fuzz target: replays inputs through LLVMFuzzerTestOneInput, so that the
// checked-in corpora run under every sanitizer build without libFuzzer.
//
//   fuzz_NAME PATH...        every file named, and every file in every folder named
//   fuzz_NAME --seeds DIR    writes the target's seeds (inputs made by our own code) into DIR
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

bool read_all(const fs::path& p, std::vector<uint8_t>* out)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int write_seeds(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    int n = 0;
    for (const vxfuzz::Seed& s : vxfuzz::seeds()) {
        std::ofstream out(dir / s.name, std::ios::binary | std::ios::trunc);
        out.write(s.bytes.data(), std::streamsize(s.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / s.name).c_str());
            return 1;
        }
        ++n;
    }
    std::printf("%d seeds written to %s\n", n, dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Targets may change the current folder: every path is taken absolute first.
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
        return write_seeds(fs::absolute(argv[2]));
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file(ec))
                    inputs.push_back(fs::absolute(e.path()));
        } else {
            inputs.push_back(fs::absolute(argv[i]));
        }
    }
    // A fixed order, so that a failure replays the same way everywhere.
    std::sort(inputs.begin(), inputs.end());
    std::vector<uint8_t> data;
    for (const fs::path& p : inputs) {
        if (!read_all(p, &data)) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            return 1;
        }
        std::printf("%s\n", p.filename().c_str());
        std::fflush(stdout);
        // A buffer of exactly the input's size, so that the sanitizer sees any read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
        std::copy(data.begin(), data.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), data.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
