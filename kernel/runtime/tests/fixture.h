#pragma once
// Shared by the runtime tests: a fresh kernel runtime for every test, copies of the test module
// under the names a test needs, and one log of everything the modules and managers receive.
//
// The managers the dispatcher reaches (document, window and menu manager, the clipboard module,
// the recorder), the alerts, the start state and the tick are replaced here by recording
// versions: the test program's definitions take the place of the kernel's for the whole process.
// Include this header from one source file per test program.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../managers.h"
#include "../modload.h"
#include "testmod.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "modnum.h"
#include "vxk/keycode.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/startup.h"
#include "vxwin/window.h"
#include "vxtest/support.h"

namespace rt {

inline std::vector<std::string> lines;    // lines of the modules and managers, in order
inline std::vector<std::string> alerts;  // "<n>" and the alert's string arguments
inline int16_t phase = 0;                // what x_iphase answers
inline uint32_t tick = 0;                // what nkc_timer answers
inline uint32_t visible_documents = 0;   // what pgm_nvisdoc answers

inline void sink(const char* line) { lines.push_back(line); }

// A manager that logs what it gets and leaves it unconsumed.
inline int32_t logged(const char* who, EVD* e)
{
    lines.push_back(tm_event_line(who, e));
    return EV_NOTCONSUMED;
}

inline std::string hex(uint32_t id)
{
    char s[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    return s;
}

}  // namespace rt

int16_t fom_alert(int16_t n, ...)
{
    // The string arguments of the alerts the runtime shows.
    int strings = n == 17 || n == 49 ? 2 : n == 55 || n == 56 ? 1 : 0;
    std::string entry = std::to_string(n);
    va_list args;
    va_start(args, n);
    while (strings-- > 0)
        entry += std::string(" ") + va_arg(args, const char*);
    va_end(args);
    rt::alerts.push_back(entry);
    return 1;
}
int16_t x_iphase() { return rt::phase; }
uint32_t nkc_timer() { return rt::tick; }
int32_t dem_message(EVD* e) { return rt::logged("DEM", e); }
int32_t wim_message(EVD* e) { return rt::logged("WIM", e); }
int32_t pdm_message(EVD* e) { return rt::logged("PDM", e); }
int32_t mod_c_evh(EVD* e) { return rt::logged("CLP", e); }
int16_t evn_recorder()
{
    rt::lines.push_back("REC");
    return 0;
}
int32_t pgm_nvisdoc(uint32_t* pn)
{
    *pn = rt::visible_documents;
    return 0;
}
int32_t dem_chgdoc(int16_t mode)
{
    rt::lines.push_back("CHG " + std::to_string(mode));
    return 0;
}
int32_t dem_chgview(int16_t mode)
{
    rt::lines.push_back("VIEW " + std::to_string(mode));
    return 0;
}
int32_t dem_svall()
{
    // Named with the notice that owns dialogs while the documents are saved, when there is one.
    char caption[64] = "";
    if (HWND notice = usi_gthwnd())
        GetWindowTextA(notice, caption, sizeof caption);
    rt::lines.push_back(caption[0] ? std::string("SAVEALL under ") + caption : "SAVEALL");
    return 1;
}

namespace rt {

// A runtime as after start-up's event phase: memory, the event system, and the built-in
// clipboard module registered as module 0.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        ASSERT_EQ(evn_init(), 0);
        lines.clear();
        alerts.clear();
        phase = 0;
        tick = 0;
        visible_documents = 0;
        clp = MBHAND{};
        clp.id = vx_fourcc("_CLP");
        clp.pmbdata = &clp;
        ASSERT_EQ(pmo_alloc(&clp, 0), 0);
        SPB* spb = set_spb();
        *spb = SPB{};
        std::snprintf(spb->paths[0], sizeof spb->paths[0], "%s", dir.str().c_str());
        std::snprintf(spb->paths[9], sizeof spb->paths[9], "modules");
        std::snprintf(spb->paths[14], sizeof spb->paths[14], "drivers");
        std::filesystem::create_directories(dir / "modules");
        std::filesystem::create_directories(dir / "drivers");
        for (OMPE& e : evn_omp()->mb)
            e = OMPE{};
    }
    void TearDown() override { xmd_exit(); }

    // Copies the extension module (or, for a name ending in VXR, the driver) to the module or
    // driver folder under that name in lower case.
    std::string copy_module(const std::string& name, const std::string& folder = "")
    {
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const bool driver = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".vxm") != 0;
        const std::filesystem::path to =
            dir / (folder.empty() ? (driver ? "drivers" : "modules") : folder) / lower;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(driver ? VX_TESTB : VX_TESTA, to,
                                   std::filesystem::copy_options::overwrite_existing);
        return to.string();
    }

    // Start-up loading of a module list written as the setup file holds it.
    int32_t start(const std::string& list)
    {
        int32_t h = 0;
        EXPECT_EQ(emm_alloc(uint32_t(list.size()), 0x40, &h, nullptr), 0);
        emm_put(h, 0, uint32_t(list.size()), list.data());
        uint32_t off = 0;
        EXPECT_EQ(xmd_setup(0, h, &off), 0);
        emm_rel(h);
        const int16_t saved = phase;
        phase = 1;
        const int32_t r = xmd_init();
        phase = saved;
        return r;
    }

    // Sends the module's log lines to the test's log from now on (earlier ones first).
    static void attach(int32_t id)
    {
        TMSINK s{sink};
        ASSERT_EQ(xmd_xfunc(id, TM_SINK, &s), 0) << hex(uint32_t(id));
    }

    static int module_number(uint32_t id) { return vxt::module_number(id); }

    vxtest::TempDir dir;
    MBHAND clp{};
};

}  // namespace rt
