#pragma once
// A layout module as the kernel loads it, for the tests of modules without a place in the module
// bar: the desk with a document window, the screen, the kernel's controls and the staged module
// loaded by its file name, found by its extended id.

#include <gtest/gtest.h>

#include <string>

#include "vxk/events.h"  // before the colour tests' desk, which needs it
#include "vxk/mbox.h"
#include "moduledesk.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/modules.h"

namespace layouttest {

class StagedModule : public deskdoc::DocWindowTest {
protected:
    StagedModule(const char* file, uint32_t xid) : file_(file), xid_(xid) {}
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        screen_.start();
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/" + file_).c_str(), 0, 0, 1, 0), 1);
        id_ = evn_mfind(xid_, nullptr);
        ASSERT_NE(id_, 0);
    }
    void TearDown() override
    {
        xmd_exit();
        screen_.stop();
        DocWindowTest::TearDown();
    }
    int32_t id() const { return id_; }

    ScreenScratch screen_;

private:
    const char* file_;
    uint32_t xid_;
    int32_t id_ = 0;
};

}  // namespace layouttest
