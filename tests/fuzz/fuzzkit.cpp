/*
 * Hands input bytes to code that wants a path and reads files back whole, all below one temporary
 * folder. Writing a file asks for the folder, so the first write also isolates the process.
 */
#include "fuzzkit.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "vxtest/isolate.h"

namespace vxfuzz {

namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path root;
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the X's in place, so the template must be writable; an empty TMPDIR
        // counts as unset.
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-fuzz-XXXXXX";
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("cannot make a scratch folder");
        root = templ;
        vxtest::isolate(root);
    }
    ~Scratch()
    {
        // With an error code a failed removal cannot throw out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

}  // namespace

const fs::path& scratch()
{
    static Scratch s;
    return s.root;
}

std::string put_file(const std::string& name, const uint8_t* data, size_t size)
{
    const fs::path p = scratch() / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return p.string();
}

std::string put_file(const std::string& name, const std::string& bytes)
{
    return put_file(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vxfuzz
