#pragma once
// Shared by the file selector's tests: a fresh desktop and memory, a folder tree of the test's
// own, alerts recorded and answered by number, and selector runs driven step by step: each step
// runs in the selector's own loop after everything the previous step posted.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../resource.h"
#include "../../runtime/seam.h"
#include "../fselint.h"
#include "vxtest/support.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace fskit {

namespace fs = std::filesystem;

class SelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        self() = this;
        vxwin_reset();
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        vxk_fsel::remembered() = vxk_fsel::Remembered{};
        saved_mm_ = *set_mmpb();
        set_mmpb()->flags = MMPB_WARNINGS | MMPB_MESSAGES;
        set_mmpb()->xflags = MMPB_X_SYSTEMPATHS;
        set_mmpb()->formpos = 0;
        vxk_seam::set_alert_hook(on_alert);
        vxwin_set_dialog_hook(on_dialog, this);
        usi_sthwnd(nullptr);
        char cwd[1024] = "";
        GetCurrentDirectoryA(sizeof cwd, cwd);
        saved_cwd_ = cwd;
        WNDCLASSA wc{};
        wc.lpfnWndProc = helper_proc;
        wc.lpszClassName = "FselTestSteps";
        RegisterClassA(&wc);
        helper_ = CreateWindowExA(0, "FselTestSteps", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        vxk_fsel::wait_drive_worker();
        vxk_fsel::set_worker_gate(nullptr);
        vxk_seam::set_alert_hook(nullptr);
        SetCurrentDirectoryA(saved_cwd_.c_str());
        *set_mmpb() = saved_mm_;
        usi_sthwnd(nullptr);
        vxwin_reset();
        self() = nullptr;
    }

    // ---- the tree ----
    fs::path at(const std::string& rel) const { return dir_ / rel; }
    void file(const std::string& rel, const std::string& bytes = "x") { vxtest::write_file(at(rel), bytes); }
    void folder(const std::string& rel) { fs::create_directories(at(rel)); }
    bool has(const std::string& rel) const { return fs::exists(at(rel)); }
    std::string content(const std::string& rel) const { return vxtest::read_file(at(rel)); }
    // A path in the program's form, as the selector shows it (its drive letter in lower case, its
    // names as on disk).
    std::string prog(const std::string& rel = "") const
    {
        std::string p = vxwin::path_from_native((rel.empty() ? dir_.path() : at(rel)).string());
        CharLowerBuffA(p.data(), 1);
        return p;
    }
    // A path as the selector shows it to the user: the Linux path.
    std::string shown_path(const std::string& rel = "") const { return (rel.empty() ? dir_.path() : at(rel)).string(); }
    std::string upper(std::string s) const
    {
        CharUpperA(s.data());
        return s;
    }

    // ---- alerts ----
    struct Alert {
        int n;
        std::string text;
    };
    static int16_t on_alert(const vxk_seam::AlertView& v)
    {
        SelectorTest* t = self();
        t->alerts.push_back({v.n, v.text});
        auto it = t->answers.find(v.n);
        if (it != t->answers.end() && !it->second.empty()) {
            const int a = it->second.front();
            it->second.erase(it->second.begin());
            return static_cast<int16_t>(a);
        }
        return static_cast<int16_t>(v.defid);
    }
    std::vector<int> alert_numbers() const
    {
        std::vector<int> v;
        for (const Alert& a : alerts)
            v.push_back(a.n);
        return v;
    }

    // ---- dialogs ----
    using Step = std::function<void(HWND)>;
    static void on_dialog(void* ctx, const VxDialogInfo* info)
    {
        auto* t = static_cast<SelectorTest*>(ctx);
        // A dialog by its template's name, else by its caption.
        std::string name = info->template_name && !IS_INTRESOURCE(info->template_name) ? info->template_name : "";
        if (name.empty() && info->caption)
            name = info->caption;
        t->opened.push_back(name);
        if (name == "FileSelector2") {
            t->dlg = info->hwnd;
            ++t->run;
            t->step = 0;
            t->left_open = false;
            t->next_step();
            return;
        }
        auto it = t->nested.find(name);
        if (it != t->nested.end() && !it->second.empty()) {
            Step s = it->second.front();
            it->second.erase(it->second.begin());
            s(info->hwnd);
        } else {
            vxwin_dialog_press(info->hwnd, IDCANCEL);
        }
    }
    // Runs the next step, then lets the loop work off what it posted before the one after.
    void next_step()
    {
        if (!IsWindow(dlg))
            return;
        if (step < steps.size()) {
            Step s = steps[step++];
            s(dlg);
            PostMessageA(helper_, WM_USER, run, 0);
        } else {
            left_open = true;
            vxwin_dialog_press(dlg, IDCANCEL);
        }
    }
    static LRESULT CALLBACK helper_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_USER) {
            SelectorTest* t = self();
            if (wp != t->run)  // a step of an earlier run is over
                return 0;
            // While a dialog of the selector's own runs in its loop, the selector waits.
            if (IsWindow(t->dlg) && !IsWindowEnabled(t->dlg))
                PostMessageA(h, WM_USER, wp, 0);
            else
                t->next_step();
            return 0;
        }
        return DefWindowProcA(h, msg, wp, lp);
    }

    // Runs fim_xfsel on the tree (or on folder start) with the steps.
    int32_t select(uint16_t flags, std::vector<Step> run, const std::vector<std::string>& exts = {"VDK"},
                   int16_t sext = 0, const char* defext = "VDK", const std::string& start = "")
    {
        steps = std::move(run);
        std::snprintf(path_[0], sizeof path_[0], "%s", start.empty() ? prog().c_str() : start.c_str());
        std::memset(ext_, 0, sizeof ext_);
        for (size_t k = 0; k < exts.size() && k < 7; ++k)
            std::snprintf(ext_[k], sizeof ext_[k], "%s", exts[k].c_str());
        fname[0] = '\0';
        spec[0] = '\0';
        hlist = 0;
        pb = XFSPB{};
        pb.flags = flags;
        pb.pfname = fname;
        pb.npaths = 1;
        pb.ppath = path_;
        pb.sort = 0;
        pb.pdefext = const_cast<char*>(defext);
        pb.phd = const_cast<char*>("Test Selector");
        pb.pfspec = (flags & IFS_MULTI) ? static_cast<void*>(&hlist) : static_cast<void*>(spec);
        pb.next = static_cast<int16_t>(exts.size());
        pb.sext = sext;
        pb.pext = ext_;
        return fim_xfsel(&pb);
    }

    // ---- the selector's controls ----
    static std::string text(HWND d, int id)
    {
        char s[4096] = "";
        GetDlgItemTextA(d, id, s, sizeof s);
        return s;
    }
    static void type(HWND d, const std::string& s) { SetDlgItemTextA(d, IDC_FS_EDIT, s.c_str()); }
    // The rows of the list as it shows them.
    static std::vector<std::string> rows(HWND d)
    {
        std::vector<std::string> out;
        HWND list = GetDlgItem(d, IDC_FS_LIST);
        const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            auto* e = reinterpret_cast<const vxk_fsel::DIR*>(SendMessageA(list, LB_GETITEMDATA, i, 0));
            std::string s = e ? e->fname : "?";
            CharLowerA(s.data());
            out.push_back(s);
        }
        return out;
    }
    // Selects the rows with these names, as a click with Control would, and tells the dialog.
    static void pick(HWND d, const std::vector<std::string>& names)
    {
        HWND list = GetDlgItem(d, IDC_FS_LIST);
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        const std::vector<std::string> all = rows(d);
        for (size_t i = 0; i < all.size(); ++i)
            for (const std::string& n : names)
                if (all[i] == n)
                    SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FS_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static void press(HWND d, int id) { vxwin_dialog_press(d, id); }
    // A step that types a folder of the tree and presses OK, which enters it.
    Step enter(const std::string& rel)
    {
        const std::string p = prog(rel);
        return [p](HWND d) {
            type(d, p);
            press(d, IDOK);
        };
    }

    static SelectorTest*& self()
    {
        static SelectorTest* t = nullptr;
        return t;
    }

    vxtest::TempDir dir_;
    std::vector<Alert> alerts;
    std::map<int, std::vector<int>> answers;     // alert -> the buttons it answers, in turn
    std::map<std::string, std::vector<Step>> nested;  // dialog template -> what its openings do
    std::vector<std::string> opened;
    std::vector<Step> steps;
    size_t step = 0;
    WPARAM run = 0;
    HWND dlg = nullptr;
    bool left_open = false;

    XFSPB pb{};
    char fname[FSEL_PATHLEN] = "";
    char spec[FSEL_PATHLEN] = "";
    int32_t hlist = 0;

private:
    char path_[1][FSEL_PATHLEN] = {};
    char ext_[7][FSEL_PATHLEN] = {};
    HWND helper_ = nullptr;
    MMPB saved_mm_{};
    std::string saved_cwd_;
};

}  // namespace fskit
