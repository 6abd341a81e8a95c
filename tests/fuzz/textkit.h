#pragma once
// Shared by the fuzz targets and the benchmark of the text drivers: a reader's input imported
// into the temporary text of a document made for the run (fonts asked for answered with the
// first font); the fuzz targets check the stream and that nothing is left behind.
#include <cstdlib>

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

}  // namespace vxfuzz
