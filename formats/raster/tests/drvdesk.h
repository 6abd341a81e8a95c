#pragma once
// A raster driver as the kernel loads and runs it, on the kernel's document desk: the staged
// driver loaded, a document with one selected picture frame, the file selector answered with a
// path, the module alerts seen by their captions, and the frame's picture and name read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/modload.h"
#include "runtime/seam.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/modules.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxtest/support.h"
#include "vxwin/testing.h"

namespace drvdesk {

class DriverTest : public deskdoc::DocWindowTest {
protected:
    // The driver's file in the staged driver folder, e.g. "tiff.vxr".
    // kinds: the module kinds it is loaded as; data: the kind of data of the selected frame.
    // folder: where the file is staged (the driver folder unless given).
    explicit DriverTest(std::string file, uint32_t kinds = MK_IRASTER | MK_ERASTER, uint8_t data = RK_BMH,
                        std::string folder = VX_DRIVER_DIR)
        : file_(std::move(file)), kinds_(kinds), data_(data), folder_(std::move(folder))
    {
    }

    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        saved_ = *set_spb();
        for (int i : {6, 7})  // pictures and vector documents
            std::snprintf(set_spb()->paths[i], sizeof set_spb()->paths[i], "%s", dir.path().c_str());
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(load_mod((folder_ + "/" + file_).c_str(), 0, kinds_, 1, 0), 1)
            << ::testing::PrintToString(alerts);
        int32_t hlist = 0, huse = 0;
        int32_t* pcount = nullptr;
        xmd_lists(&hlist, &huse, &pcount);
        for (int32_t i = 0; i < *pcount; ++i) {
            MLE e{};
            ASSERT_EQ(emm_get(hlist, uint32_t(i) * sizeof(MLE), sizeof(MLE), &e), 0);
            if (std::string(e.fname) == file_)
                hmod_ = e.hmod;
        }
        ASSERT_NE(hmod_, 0);
        captions.clear();
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
            captions.push_back(v.n < 0 ? v.caption : "kernel " + std::to_string(v.n));
            return answer;
        });
        open_doc();
        frame_ = vxt::make_frame(page_sub(), 0, 0, 400000, 300000, data_);
        select(frame_);
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        xmd_exit();
        *set_spb() = saved_;
        DocWindowTest::TearDown();
    }

    int32_t exec(int16_t source) { return xmd_call(hmod_, 0, XOP_EXEC, source, nullptr); }
    // The alerts from now on answered by the buttons of presses in turn (1 when none is left),
    // their captions recorded.
    static void press_in_turn()
    {
        vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
            captions.push_back(v.n < 0 ? v.caption : "kernel " + std::to_string(v.n));
            if (presses.empty())
                return 1;
            const int16_t b = presses.front();
            presses.erase(presses.begin());
            return b;
        });
    }
    // Any operation of the module's entry.
    int32_t call(int16_t fnc, int16_t src, void* p) { return xmd_call(hmod_, 0, fnc, src, p); }
    std::string name_of_driver()
    {
        char s[300] = "";
        xmd_call(hmod_, 0, XOP_NAME, 0, s);
        return s;
    }

    // The file selector answered with a path; then the further dialogs in turn.
    void answer_selector(const std::filesystem::path& file, std::vector<std::function<void(HWND)>> then = {})
    {
        steps_ = {[this, file](HWND dlg) {
            char s[128] = "";
            GetWindowTextA(dlg, s, sizeof s);
            selector_title = s;
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16] = "";
                GetClassNameA(c, cls, sizeof cls);
                if (lstrcmpiA(cls, "EDIT") == 0) {
                    GetWindowTextA(c, s, sizeof s);
                    proposed = s;
                    SetWindowTextA(c, file.c_str());
                    break;
                }
            }
            vxwin_input_key(VK_RETURN, TRUE);
            vxwin_input_key(VK_RETURN, FALSE);
        }};
        steps_.insert(steps_.end(), then.begin(), then.end());
        opened_ = 0;
        on_dialog = [this](HWND dlg) {
            if (opened_ < steps_.size())
                steps_[opened_++](dlg);
            else
                vxwin_dialog_press(dlg, IDCANCEL);
        };
    }

    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto p = dir / name;
        vxtest::write_file(p, std::string(bytes.begin(), bytes.end()));
        return p;
    }

    // The frame's picture: its parts, its first part's bytes, its colour table and tone tables.
    struct Shown {
        uint32_t nparts = 0;
        int32_t part = 0;
        int32_t hlut = 0;
        int32_t hltlt = 0;
        std::vector<uint8_t> part_bytes;
        std::vector<RDEF> lut;
    };
    Shown shown() const
    {
        Shown s;
        const int32_t hbmh = vxt::data_of(frame_);
        BMH h{};
        EXPECT_EQ(emm_get(hbmh, 0, sizeof h, &h), 0);
        s.nparts = h.nparts;
        s.hlut = h.hlut;
        s.hltlt = h.hltlt;
        if (h.nparts) {
            EXPECT_EQ(dsm_lstsub(hbmh, 0, &s.part), 0);
            uint32_t size = 0;
            EXPECT_EQ(emm_size(s.part, &size), 0);
            s.part_bytes.resize(size);
            EXPECT_EQ(emm_get(s.part, 0, size, s.part_bytes.data()), 0);
        }
        if (h.hlut) {
            uint32_t size = 0;
            EXPECT_EQ(emm_size(h.hlut, &size), 0);
            s.lut.resize((size - sizeof(TLT)) / 4);
            EXPECT_EQ(emm_get(h.hlut, sizeof(TLT), uint32_t(4 * s.lut.size()), s.lut.data()), 0);
        }
        return s;
    }
    // The frame's only part holds rows of element size esize, with the colour table lut (none when
    // empty).
    void expect_part(const std::vector<uint8_t>& rows, uint8_t esize, const std::vector<RDEF>& lut = {}) const
    {
        const Shown s = shown();
        ASSERT_EQ(s.nparts, 1u);
        ASSERT_EQ(s.part_bytes.size(), sizeof(BMP) + rows.size());
        EXPECT_EQ(s.part_bytes[offsetof(BMP, esize)], esize);
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), s.part_bytes.begin() + sizeof(BMP)));
        ASSERT_EQ(s.lut.size(), lut.size());
        EXPECT_EQ(s.hlut != 0, !lut.empty());
        EXPECT_TRUE(std::equal(lut.begin(), lut.end(), s.lut.begin(), [](const RDEF& a, const RDEF& b) {
            return std::memcmp(&a, &b, sizeof a) == 0;
        }));
    }
    // The picture's size and kind as the kernel tells them.
    struct Info {
        uint32_t w = 0, h = 0;
        int16_t kind = 0;
        bool operator==(const Info&) const = default;
    };
    Info info() const
    {
        Info i;
        pic_info(vxt::data_of(frame_), nullptr, &i.kind, &i.w, &i.h);
        return i;
    }
    // A file of a long name imported: no alert, the frame's only part holding rows and lut as
    // expect_part checks them, the picture's size and kind, the frame named after the file (31
    // characters of it).
    void expect_imported(const std::string& name, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& rows,
                         uint8_t esize, const std::vector<RDEF>& lut, Info want)
    {
        answer_selector(write(name, bytes));
        ASSERT_EQ(exec(0), 0);
        EXPECT_TRUE(captions.empty());
        expect_part(rows, esize, lut);
        EXPECT_EQ(info(), want);
        EXPECT_EQ(frame_name(), name.substr(0, 31));
    }
    std::string frame_name() const
    {
        FRH f{};
        EXPECT_EQ(emm_get(frame_, 0, sizeof f, &f), 0);
        if (!(f.hd.sstat & 0x80))
            return "";
        uint32_t size = 0;
        emm_size(frame_, &size);
        std::string s(size - sizeof f - 4 * f.nsub, '\0');
        emm_get(frame_, uint32_t(sizeof f + 4 * f.nsub), uint32_t(s.size()), s.data());
        return s.c_str();
    }
    void set_frame_name(const std::string& name) const
    {
        FRH f{};
        ASSERT_EQ(emm_get(frame_, 0, sizeof f, &f), 0);
        const uint32_t at = uint32_t(sizeof f + 4 * f.nsub);
        ASSERT_GE(emm_resz(frame_, at + uint32_t(name.size()) + 1, nullptr), 0);
        ASSERT_EQ(emm_put(frame_, at, uint32_t(name.size()) + 1, name.c_str()), 0);
        f.hd.sstat |= 0x80;
        ASSERT_EQ(emm_put(frame_, 0, sizeof f, &f), 0);
    }
    // The first part's header changed: the CMYK mark (3) set or cleared (0), the element size set.
    void patch_part(uint8_t mark, uint8_t esize) const
    {
        const int32_t part = shown().part;
        uint8_t b[sizeof(BMP)];
        ASSERT_EQ(emm_get(part, 0, sizeof b, b), 0);
        b[offsetof(GSH, sstat)] = uint8_t((b[offsetof(GSH, sstat)] & ~3) | mark);
        b[offsetof(BMP, esize)] = esize;
        ASSERT_EQ(emm_put(part, 0, sizeof b, b), 0);
    }
    // An export refused with the alert of that caption before any file is asked for.
    void expect_export_refused(const std::string& caption, int32_t answer_of_exec = -1)
    {
        captions.clear();
        opened_ = 0;
        EXPECT_EQ(exec(1), answer_of_exec);
        EXPECT_EQ(opened_, 0u);
        EXPECT_EQ(captions, std::vector<std::string>{caption});
    }
    // Files refused on import with their alerts: each answers -1 and leaves the frame's picture
    // and name as they were; a cancelled selector then answers 1 and changes nothing either.
    struct Refusal {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* alert;
    };
    void expect_refused(const std::vector<Refusal>& cases)
    {
        const Shown before = shown();
        const std::string name = frame_name();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            captions.clear();
            answer_selector(write(c.file, c.bytes));
            EXPECT_EQ(exec(0), -1);
            EXPECT_EQ(captions, std::vector<std::string>{c.alert});
            const Shown after = shown();
            EXPECT_EQ(after.part, before.part);
            EXPECT_EQ(after.part_bytes, before.part_bytes);
            EXPECT_EQ(after.hlut, before.hlut);
            EXPECT_EQ(frame_name(), name);
        }
        on_dialog = nullptr;
        EXPECT_EQ(exec(0), 1);
        EXPECT_EQ(shown().part, before.part);
    }
    // The bytes of the frame's data block (a vector driver's group).
    std::vector<uint8_t> data_bytes() const
    {
        const int32_t h = vxt::data_of(frame_);
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<uint8_t> b(size);
        EXPECT_EQ(emm_get(h, 0, size, b.data()), 0);
        return b;
    }
    // Files in the test's folder.
    size_t files_in_dir() const { return size_t(std::distance(std::filesystem::directory_iterator(dir.path()), {})); }

    static inline std::vector<std::string> captions;
    static inline std::vector<int16_t> presses;
    vxtest::TempDir dir;
    int32_t frame_ = 0;
    size_t opened_ = 0;
    std::string selector_title, proposed;

private:
    std::string file_;
    uint32_t kinds_;
    uint8_t data_;
    std::string folder_;
    SPB saved_{};
    intptr_t hmod_ = 0;
    std::vector<std::function<void(HWND)>> steps_;
};

}  // namespace drvdesk
