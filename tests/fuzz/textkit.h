#pragma once
// Shared by the fuzz targets and the benchmark of the text drivers: a reader's input imported
// into the temporary text of a document made for the run (fonts asked for answered with the
// first font); the fuzz targets check the stream and that nothing is left behind.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../../modules/colour/tests/module_stubs.h"
#include "kernelkit.h"
#include "textdrv.h"
#include "vxk/document.h"
#include "vxk/store.h"

namespace vxfuzz {

// Once per process: the kernel, and "Choose Font" answered with the first font.
inline void start_text_kernel()
{
    static const bool started = [] {
        start_kernel();
        td_choose_hook = [](const char*) { return int32_t(0); };
        return true;
    }();
    (void)started;
}

// read(out) into the temporary text of a new document; check(out) sees it before the document
// is deleted again.
template <class Read, class Check>
void in_new_document(Read read, Check check)
{
    start_text_kernel();
    int32_t hdoc = 0;
    if (dom_crdoc(&hdoc, nullptr) < 0)
        std::abort();
    {
        TextSink out;
        if (out.create(hdoc) < 0)
            std::abort();
        read(out);
        check(out);
    }
    if (dsm_odelete(hdoc) < 0)
        std::abort();
}

// As in_new_document; the stream must be valid, and check(stream) sees it. Aborts on anything
// left behind.
template <class Read, class Check>
void import_text(const char* what, Read read, Check check)
{
    start_text_kernel();
    const int32_t before = live_blocks();
    in_new_document(read, [&](TextSink& out) {
        if (out.finish() < 0 || txt_tcheck(out.handle()) != 0)
            std::abort();
        check(out.stream());
    });
    expect_no_blocks_left(before, what);
}

// A reader with a head check over the input, its stream checked as import_text does.
template <class Head, class Read>
void read_file(const char* what, const uint8_t* data, size_t size, Head head, Read read)
{
    const FileBytes in{data, size};
    import_text(what, [&](TextSink& out) {
        if (head(in) == 0)
            read(in, out);
    }, [](const std::string&) {});
}

// Seeds from a reader's test fixtures: each sample whole and cut short every step bytes.
inline std::vector<Seed> sample_seeds(const std::vector<std::pair<std::string, std::string>>& samples, size_t step)
{
    std::vector<Seed> s;
    for (const auto& [name, file] : samples) {
        s.push_back({name, file});
        for (size_t n = 8; n < file.size(); n += step)
            s.push_back({name + "_cut_" + std::to_string(n), file.substr(0, n)});
    }
    return s;
}

}  // namespace vxfuzz
