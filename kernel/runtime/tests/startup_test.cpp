// Start-up and shut-down of the kernel: the library's attach, the setup file chosen from the
// command line, the phases started in order and stopped in reverse, a failing phase unwinding the
// ones before it. The kernel starts once in a process, as in the program, so every start runs in
// a process of its own.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>


#include "../seam.h"
#include "../startup_seam.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/startup.h"
#include "vxwin.h"
#include "vxtest/support.h"

namespace {

struct Call {
    int phase;
    int16_t flag;
    int16_t iphase;  // the start state when the phase was called
    int brackets;    // file-information brackets open when the phase was called
    bool operator==(const Call&) const = default;
};

std::vector<Call> calls;
int fail_at = 0;

bool record(int phase, const char*, int16_t flag)
{
    calls.push_back({phase, flag, x_iphase(), vxk_seam::info_box().count});
    return !(flag && phase == fail_at);
}

std::vector<int> phases(int16_t flag)
{
    std::vector<int> v;
    for (const Call& c : calls) {
        if (c.flag == flag)
            v.push_back(c.phase);
    }
    return v;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        v.push_back(i);
    return v;
}

const Call& call(int phase, int16_t flag)
{
    for (const Call& c : calls) {
        if (c.phase == phase && c.flag == flag)
            return c;
    }
    static const Call none{};
    return none;
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        fail_at = 0;
        vxk_seam::set_phase_hook(record);
    }

    void TearDown() override { vxk_seam::set_phase_hook(nullptr); }

    // Starts the kernel with argument 0 and the given arguments.
    int16_t start(const std::vector<std::string>& args)
    {
        args_ = {"velmora"};
        args_.insert(args_.end(), args.begin(), args.end());
        argv_.clear();
        for (std::string& a : args_)
            argv_.push_back(a.data());
        return x_init_vel(1, int16_t(argv_.size()), argv_.data());
    }

    // The strings of the command-line block.
    static std::vector<std::string> command_line()
    {
        int32_t h = 0;
        EXPECT_EQ(x_cmdline(&h), 0);
        std::vector<std::string> out;
        void* p = nullptr;
        uint32_t size = 0;
        if (emm_read(h, &p, &size) < 0)
            return out;
        const char* s = static_cast<const char*>(p);
        for (uint32_t at = 0; at < size; at += uint32_t(std::strlen(s + at)) + 1)
            out.emplace_back(s + at);
        emm_eread(h);
        return out;
    }

    void started_and_stopped();
    void failed_start();

    vxtest::TempDir dir;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

std::string kernel_folder()
{
    char buf[FIM_PATHLEN];
    fim_velpath(buf, sizeof buf);
    return vxwin::path_to_native(buf);
}

TEST(Attach, LoadsTheCustomControlsAndRegistersTheKernelClasses)
{
    HINSTANCE kernel = GetModuleHandleA("VXKERNEL.DLL");
    ASSERT_TRUE(DllMain(kernel, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_NE(GetModuleHandleA("ZQCC.DLL"), nullptr);
    WNDCLASSA wc;
    for (const char* cls : {"MENUBOX", "NRVLOGO", "VXBTN2", "VXCOLOR", "VXTEXT", "VEL_STATUS", "pscbitmap",
                            "VEL_BOBBLE", "sheetwindow", "gray_dlg", "NRV/CURVE", "CLS_MODEXEC", "ZqButton"})
        EXPECT_TRUE(GetClassInfoA(kernel, cls, &wc)) << cls;
    EXPECT_TRUE(DllMain(kernel, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(GetModuleHandleA("ZQCC.DLL"), nullptr);
}

struct SetupCase {
    const char* name;
    std::vector<std::string> args;  // in the temporary folder unless "-" leads
    std::string setup;              // the file chosen; empty: the default beside the kernel
    std::vector<std::string> block; // the command line without the setup file, argument 0 first
    std::string sub = "";           // the setup's folder below the temporary one, which is current
};

TEST_F(Startup, ChoosesTheSetupFileFromTheCommandLine)
{
    const std::string d = dir.str() + "/";
    const SetupCase cases[] = {
        {"no arguments", {}, "", {"velmora"}},
        {"VSF before SET", {d + "doc.vdk", d + "my.set", d + "other.vsf"}, "other.vsf",
         {"velmora", d + "doc.vdk", d + "my.set"}},
        {"text after the first dot", {d + "a.b.vsf", d + "x.SET"}, "x.SET", {"velmora", d + "a.b.vsf"}},
        {"any case", {d + "setup.vSf"}, "setup.vSf", {"velmora"}},
        {"a name alone", {"here.vsf", "doc.vdk"}, "here.vsf", {"velmora", "doc.vdk"}},
        {"a folder from the current one", {"conf/own.vsf"}, "own.vsf", {"velmora"}, "/conf"},
    };
    std::filesystem::create_directory(dir / "conf");
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::in_own_process([&] {
            std::filesystem::current_path(dir.path());
            ASSERT_EQ(start(c.args), 1);
            const std::string folder = c.setup.empty() ? kernel_folder() : dir.str() + c.sub;
            EXPECT_EQ(set_mmpb()->set_fname, c.setup.empty() ? std::string("VELMORA.VSF") : c.setup);
            EXPECT_EQ(vxwin::path_to_native(set_spb()->paths[0]), folder);
            EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));
            EXPECT_EQ(command_line(), c.block);
        });
    }
}

TEST_F(Startup, RunsThePhasesInOrderAndStopsThemInReverse)
{
    vxtest::in_own_process([&] { started_and_stopped(); });
}

TEST_F(Startup, AFailingPhaseStopsOnlyThePhasesBeforeIt)
{
    vxtest::in_own_process([&] { failed_start(); });
}

void Startup::started_and_stopped()
{
    EXPECT_EQ(x_iphase(), 0);
    ASSERT_EQ(start({}), 1);
    EXPECT_EQ(phases(1), range(1, 21));
    EXPECT_TRUE(phases(0).empty());
    EXPECT_EQ(call(15, 1).iphase, 1);  // modules load while the kernel starts: their alerts stay silent
    EXPECT_EQ(x_iphase(), 0);
    // The file-information bracket opens in phase 9 and closes in phase 16.
    EXPECT_EQ(call(9, 1).brackets, 0);
    EXPECT_EQ(call(16, 1).brackets, 1);
    EXPECT_EQ(call(17, 1).brackets, 0);
    // The printer's view size of every window size slot is ready before a document opens.
    uint32_t x = 0;
    prn_res(&x, nullptr);
    const uint64_t size = set_pmpb()->size ? set_pmpb()->size : 100000;
    for (const auto& row : set_mmpb()->sz_var)
        EXPECT_EQ(row[4], uint32_t(x * size / ord_std()->dpix));

    calls.clear();
    EXPECT_EQ(x_init_vel(0, 0, nullptr), 1);
    EXPECT_EQ(phases(0), range(21, 1));
    EXPECT_EQ(x_iphase(), -1);
    // Stopping, phase 16 opens the bracket again and phase 9 closes it.
    EXPECT_EQ(call(15, 0).brackets, 1);
    EXPECT_EQ(call(9, 0).brackets, 1);
    EXPECT_EQ(call(8, 0).brackets, 0);
}

void Startup::failed_start()
{
    fail_at = 12;
    EXPECT_EQ(start({}), 0);
    EXPECT_EQ(phases(1), range(1, 12));
    EXPECT_EQ(phases(0), range(11, 1));
    EXPECT_EQ(x_iphase(), 1);
    EXPECT_EQ(vxk_seam::info_box().count, 0);

    // Nothing is left to stop at shut-down.
    calls.clear();
    EXPECT_EQ(x_init_vel(0, 0, nullptr), 1);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
