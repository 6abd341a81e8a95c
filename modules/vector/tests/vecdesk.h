#pragma once
// The vector editor's library in the kernel with a document open in its window: frames made on
// the current page and taken up as the editor takes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bardesk.h"
#include "mstart.h"
#include "store/seam.h"
#include "vector.h"
#include "vxk/frames.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace vectest {

class Desk : public layouttest::BarModules {
protected:
    Desk() : BarModules({}) {}

    // A frame on the current page with new data of kind `data`.
    int32_t frame(int32_t x, int32_t y, uint32_t w, uint32_t h, uint8_t data, bool sel = true)
    {
        const int32_t f = vxt::make_frame(page_sub(), x, y, w, h, data);
        if (sel)
            select(f);
        return f;
    }
    // The frame taken up as the editor's frame.
    static void take(int32_t f)
    {
        FRD d{};
        d.hfrh = f;
        EXPECT_EQ(dom_frtype(f, &d.type, &d.stype, &d.hdat), 0);
        vec::fr = d;
    }
    template <class T>
    static T rec(int32_t h, uint32_t off = 0)
    {
        T v{};
        EXPECT_EQ(emm_get(h, off, sizeof v, &v), 0);
        return v;
    }
    template <class T>
    static void put(int32_t h, const T& v, uint32_t off = 0)
    {
        EXPECT_EQ(emm_put(h, off, sizeof v, &v), 0);
    }
};

}  // namespace vectest

namespace vectest {

// The editor's code in the test itself, with the staged module's resources: the window classes
// registered as init registers them, alerts answered from `answers`.
class Editor : public Desk {
protected:
    void SetUp() override
    {
        Desk::SetUp();
        inst_ = LoadLibraryA((std::string(VX_MODULE_DIR) + "/vector.vxm").c_str());
        ASSERT_NE(inst_, nullptr);
        _hModule = inst_;
        pmmpb = mm;
        vec::state_init();
        vec::register_classes();
    }
    void TearDown() override
    {
        // An editor left open is closed as the close box and No close it.
        if (vec::ord._sys.hwnd && IsWindow(vec::ord._sys.hwnd)) {
            answers = {2};
            SendMessageA(vec::ord._sys.hwnd, WM_CLOSE, 0, 0);
            answers.clear();
        }
        vec::unregister_classes();
        _hModule = nullptr;
        FreeLibrary(inst_);
        Desk::TearDown();
    }
    static HWND editor() { return vec::ord._sys.hwnd; }
    // The bytes of a block.
    static std::string bytes(int32_t h, uint32_t from = 0)
    {
        uint32_t n = 0;
        EXPECT_EQ(emm_size(h, &n), 0);
        std::string s(n - from, '\0');
        EXPECT_EQ(emm_get(h, from, n - from, s.data()), 0);
        return s;
    }
    // A vector frame on the page holding objects (behind nsub linked frames).
    int32_t vector_frame(int32_t x, int32_t y, uint32_t w, uint32_t h, const std::string& objects,
                         const std::vector<int32_t>& linked = {})
    {
        const int32_t f = frame(x, y, w, h, RK_OGR);
        const int32_t g = vxt::data_of(f);
        for (int32_t s : linked) {
            uint32_t idx = 0;
            EXPECT_GE(dsm_alink(s, g, &idx), 0);
        }
        OGR o{};
        EXPECT_EQ(emm_get(g, 0, sizeof o, &o), 0);
        const uint32_t at = sizeof(OGR) + 8 * o.nsub;
        EXPECT_GE(emm_resz(g, uint32_t(at + objects.size()), nullptr), 0);
        EXPECT_EQ(emm_put(g, at, uint32_t(objects.size()), objects.data()), 0);
        return f;
    }

private:
    HINSTANCE inst_ = nullptr;
};

// An editor opened on one vector frame of objects (the end mark added), as its Open button leaves it.
class Opened : public Editor {
protected:
    void open(const std::string& objects)
    {
        vector_frame(600000, 200000, 1000000, 800000, objects + std::string("\xff\0", 2));
        ASSERT_EQ(vec::CreateVectWindow(), 1);
        vxwin_run_until_idle();
        vec::noWindow = 0;
    }
    void TearDown() override
    {
        vec::noWindow = 1;
        Editor::TearDown();
    }
    static std::vector<uint32_t> objs() { return vec::top_objects(); }
    static void select(std::vector<size_t> idx)
    {
        std::vector<uint32_t> o;
        for (size_t i : idx)
            o.push_back(objs().at(i));
        ASSERT_EQ(vec::sel_replace(o.data(), int32_t(o.size())), 0);
    }
    static std::string block() { return std::string(reinterpret_cast<const char*>(vec::pVvg), vec::size_path); }
};

}  // namespace vectest
