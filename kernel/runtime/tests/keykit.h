#pragma once
// Shared by the key-binding and macro tests: a fresh runtime for every test with the clipboard
// module 0 and three registered modules, an application window with a status bar and the
// recorder's menu item, and the calls the key bindings make into the rest of the program
// replaced by scripted and recording versions (the test program's definitions take the place of
// the kernel's). Include this header from one source file per test program.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "../keytable.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/keycode.h"
#include "vxk/keybind.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/types.h"
#include "vxtest/support.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace kk {

inline std::vector<std::string> lines;  // events the modules and the menu manager received
inline std::vector<int> alerts;         // alerts shown, in order
inline std::string alert_text;          // the string argument of the last alert 130
inline std::deque<int16_t> alert_answers;  // buttons pressed in alerts; none left: 1
inline std::deque<int16_t> keys;        // keys chosen in "Define Key Binding"; none left: cancelled
inline std::vector<int16_t> key_starts;  // the key each of those dialogs started from
inline std::string chosen;              // the file the file selector answers; empty: cancelled
inline std::vector<uint16_t> selector_flags;  // what the file selector was asked

inline std::string fourcc(uint32_t id)
{
    char s[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    return s;
}

}  // namespace kk

int16_t fom_alert(int16_t n, ...)
{
    kk::alerts.push_back(n);
    if (n == 130) {
        va_list args;
        va_start(args, n);
        kk::alert_text = va_arg(args, const char*);
        va_end(args);
    }
    if (kk::alert_answers.empty())
        return 1;
    const int16_t a = kk::alert_answers.front();
    kk::alert_answers.pop_front();
    return a;
}

int16_t get_key(int16_t kcode)
{
    kk::key_starts.push_back(kcode);
    if (kk::keys.empty())
        return int16_t(GK_CANCELLED);
    const int16_t k = kk::keys.front();
    kk::keys.pop_front();
    return k;
}

int32_t fim_ifsel(IFSPB* pp)
{
    kk::selector_flags.push_back(pp->flags);
    if (kk::chosen.empty())
        return 1;
    std::snprintf(static_cast<char*>(pp->pfspec), 260, "%s", kk::chosen.c_str());
    return 0;
}

// Modules other than module 0 receive their events here.
int32_t xmd_event(int32_t id, EVD* e)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s ev%u m%u s%u,%u,%u", kk::fourcc(uint32_t(id)).c_str(), unsigned(e->t.type),
                  unsigned(e->t.modnum), unsigned(e->t.spec0), unsigned(e->t.spec1), unsigned(e->t.spec2));
    kk::lines.push_back(line);
    return 0;
}

int32_t pdm_message(EVD* e)
{
    kk::lines.push_back("PDM " + std::to_string(e->t.spec2));
    return 0;
}

namespace kk {

constexpr int16_t kCtrlA = int16_t(0x8441);
constexpr int16_t kCtrlB = int16_t(0x8442);
constexpr int16_t kF5 = int16_t(0x8014);

inline LRESULT CALLBACK frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

inline EVD event(uint8_t type, uint8_t modnum = MN_NONE, uint8_t spec0 = 0, uint8_t spec1 = 0, uint8_t spec2 = 0)
{
    EVD e{};
    e.t = EVT{type, spec0, modnum, spec1, spec2};
    return e;
}

inline EVD menu(uint8_t cmd) { return event(EV_MENU, MN_NONE, 0, 0, cmd); }

inline EVD key(int16_t kcode, uint8_t spec1 = 0)
{
    EVD e = event(EV_KEY, MN_NONE, 0, spec1);
    e.kcode = kcode;
    return e;
}

// The bindings in force, as the lookup hands them out.
struct Bound {
    int16_t kcode;
    std::vector<uint8_t> macro;
    std::string name;
    bool operator==(const Bound&) const = default;
};

inline void PrintTo(const Bound& b, std::ostream* os)
{
    char k[8];
    std::snprintf(k, sizeof k, "%04x", unsigned(uint16_t(b.kcode)));
    *os << "{" << k << " [";
    for (uint8_t c : b.macro) {
        char x[4];
        std::snprintf(x, sizeof x, "%02x", c);
        *os << x << " ";
    }
    *os << "] \"" << b.name << "\"}";
}

inline std::vector<Bound> bound()
{
    std::vector<Bound> out;
    char* data = nullptr;
    const CKTAB* tab = evn_ckey(&data);
    const int32_t* h = vxk_keys::cached();
    for (int i = 1; i <= tab[0].kcode; ++i) {
        char name[CKT_NAMELEN];
        evn_mname(h[CKT_NOFF], h[CKT_NAMES], i - 1, name);
        const auto* p = reinterpret_cast<const uint8_t*>(data) + tab[i].offset;
        out.push_back({tab[i].kcode, std::vector<uint8_t>(p, p + tab[i].size), name});
    }
    evn_release();
    return out;
}

// A runtime after start-up: the clipboard module 0 and ALFA 1, BETA 2, GAMA 3; an application
// window with a status bar (104) and a menu holding the recorder's item 46; no dialog hook.
class KeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        ASSERT_EQ(evn_init(), 0);
        lines.clear();
        alerts.clear();
        alert_answers.clear();
        keys.clear();
        key_starts.clear();
        chosen.clear();
        selector_flags.clear();
        for (OMPE& e : evn_omp()->mb)
            e = OMPE{};
        clp = MBHAND{};
        clp.id = vx_fourcc("_CLP");
        clp.pmbdata = &clp;
        ASSERT_EQ(pmo_alloc(&clp, 0), 0);
        const char* names[] = {"ALFA", "BETA", "GAMA"};
        for (int i = 0; i < 3; ++i) {
            mods[i] = MBHAND{};
            mods[i].id = vx_fourcc(*reinterpret_cast<const char(*)[5]>(names[i]));
            mods[i].pmbdata = &mods[i];
            ASSERT_EQ(pmo_alloc(&mods[i], 0), 0);
        }
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = frame_proc;
            wc.lpszClassName = "KkFrame";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        HMENU bar = CreateMenu();
        HMENU edit = CreatePopupMenu();
        AppendMenuA(edit, MF_STRING, EV_RECCMD, "&Record Macro");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        frame = CreateWindowExA(0, "KkFrame", "Velmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, bar,
                                nullptr, nullptr);
        status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 440, 640, 20, frame,
                                 reinterpret_cast<HMENU>(INT_PTR(APP_STATUSBAR)), nullptr, nullptr);
        wind_setapp(frame);
        MMPB* mm = set_mmpb();
        std::snprintf(set_spb()->paths[FT_COMMANDKEY], 260, "%s", dir.str().c_str());
        std::snprintf(mm->vkt_fname, sizeof mm->vkt_fname, "KEYS.VKT");
    }
    void TearDown() override
    {
        vxwin_set_dialog_hook(nullptr, nullptr);
        wind_setapp(nullptr);
        vxwin_reset();
    }

    // Whether the recorder's menu item shows its check mark.
    bool recorder_checked() const
    {
        return GetMenuState(GetMenu(frame), EV_RECCMD, MF_BYCOMMAND) & MF_CHECKED;
    }

    // Renumbers the modules: they are registered again in the order given.
    void reregister(std::initializer_list<int> order)
    {
        for (MBHAND& m : mods)
            ASSERT_EQ(pmo_rel(int32_t(m.id)), 0);
        for (int i : order)
            ASSERT_EQ(pmo_alloc(&mods[i], 0), 0);
    }

    vxtest::TempDir dir;
    MBHAND clp{};
    MBHAND mods[3]{};
    HWND frame = nullptr;
    HWND status = nullptr;
};

}  // namespace kk
