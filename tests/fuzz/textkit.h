#pragma once
// Shared by the fuzz targets of the text drivers: a reader's input imported into the temporary
// text of a document made for the run (fonts asked for answered with the first font), the stream
// checked and the document deleted, with nothing left behind.
#include <cstdlib>

#include "../../modules/colour/tests/module_stubs.h"
#include "kernelkit.h"
#include "mstart.h"
#include "textdrv.h"
#include "vxk/document.h"
#include "vxk/store.h"

namespace vxfuzz {

// Runs read(out) into a new document's temporary text; the stream it leaves must be valid, and
// check(stream) sees it. Aborts on anything left behind.
template <class Read, class Check>
void import_text(const char* what, Read read, Check check)
{
    static const bool started = [] {
        start_kernel();
        td_choose_hook = [](const char*) { return int32_t(0); };
        return true;
    }();
    (void)started;
    const int32_t before = live_blocks();
    int32_t hdoc = 0;
    if (dom_crdoc(&hdoc, nullptr) < 0)
        std::abort();
    {
        TextSink out;
        if (out.create(hdoc) < 0)
            std::abort();
        read(out);
        if (out.finish() < 0 || txt_tcheck(out.handle()) != 0)
            std::abort();
        check(out.stream());
    }
    if (dsm_odelete(hdoc) < 0)
        std::abort();
    expect_no_blocks_left(before, what);
}

}  // namespace vxfuzz
