#pragma once
// Shared by the fuzz targets of the kernel's readers: the kernel as a start with the built-in setup
// leaves it (memory manager, program defaults, the default fonts found in the scratch folder), and
// the count of live blocks, to see what a reader leaves behind.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzkit.h"

namespace vxfuzz {

// The scratch folder as the current folder for one scope, as the program's folder is at its start
// (the default setup names its folders relative to it). The fuzzer's own paths are relative to the
// folder it was started in, which comes back at the end of the scope.
class InScratch {
public:
    InScratch();
    ~InScratch();
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::filesystem::path back_;
};

// Once per process: the memory manager and the program defaults, made in the scratch folder, whose
// FONTS folder holds the test font under the default fonts' names.
void start_kernel();
// Blocks alive now.
int32_t live_blocks();
// Aborts when a reader left blocks behind: `before` is live_blocks() before it ran.
void expect_no_blocks_left(int32_t before, const char* what);

// The handles of the blocks alive now, for free_blocks_since.
std::vector<int32_t> block_mark();
// Frees every block made since `mark`, as a start of the program before a load would be again.
// Aborts when one of them was left behind: named by no handle kept in `roots` (memory a load
// fills, such as the program parameter blocks) or in another block so reached.
void free_blocks_since(const std::vector<int32_t>& mark, std::initializer_list<std::string_view> roots,
                       const char* what);

// A document of three pages holding frames of every kind (text, picture, line, raster area,
// group) and a colour of its own; with more pages, each further three hold the frames again.
int32_t sample_document(int pages = 3);
// The bytes of a file written by `save` into the scratch folder under `name`.
template <class F>
std::string saved_bytes(const std::string& name, F save);

// The bytes of document hdoc saved as the user saves it.
std::string saved_document(int32_t hdoc);
// Loads the document file at path as the user opens it and deletes what loaded.
void load_and_delete(const std::string& path);

std::string file_bytes(const std::string& path);
inline std::string scratch_path(const std::string& name) { return (scratch() / name).string(); }

template <class F>
std::string saved_bytes(const std::string& name, F save)
{
    const std::string path = scratch_path(name);
    save(path.c_str());
    return file_bytes(path);
}

}  // namespace vxfuzz
