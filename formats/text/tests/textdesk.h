#pragma once
// Shared by the text drivers' tests: a current document whose font list the test names, with
// one selected text frame; the drivers' own alerts and dialogs recorded and answered; readers run
// into a temporary text whose stream is read back; the staged drivers loaded and executed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "../../../kernel/resource.h"
#include "../../../kernel/runtime/tests/deskdoc.h"
#include "../../../kernel/text/tests/textfix.h"
#include "runtime/modload.h"
#include "textdrv.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/store.h"

namespace tdesk {

// Names the fonts of the current document (each a font record with that face name).
inline void set_fonts(int32_t hdoc, const std::vector<std::string>& names)
{
    const int32_t list = vxt::make(RK_GSL, RK_FNT), files = vxt::make(RK_FNA);
    for (const std::string& n : names) {
        const int32_t f = vxt::make(RK_FNT);
        const uint32_t len = uint32_t(n.size() + 1);
        EXPECT_GE(emm_resz(f, uint32_t(sizeof(FNT) + len), nullptr), 0);
        EXPECT_EQ(emm_put(f, sizeof(FNT), len, n.c_str()), 0);
        vxt::edit<FNT>(f, [](FNT& r) { r.anoff = sizeof(FNT); });
        EXPECT_GE(dsm_link(f, list), 0);
        EXPECT_EQ(dsm_fnains(files, f, 0, (n + ".TTF").c_str()), 0);
    }
    EXPECT_EQ(emm_put(hdoc, offsetof(DOC, fntlst), 4, &list), 0);
    EXPECT_EQ(emm_put(hdoc, offsetof(DOC, fnamlst), 4, &files), 0);
}

inline std::string file_bytes(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A stream as readable tokens: \\par, \\pipe, \\line, \\tab and the like for codes, [R just lmg rmg
// limg | tabs] for rulers in twips, [S font halfpoints effects] for styles, {rem ...} for remarks.
inline std::string decode(int32_t htxt)
{
    const std::string s = tx::stream_of(htxt);
    const tx::LinkTable lt = tx::links_of(htxt);
    std::string o;
    auto be32 = [&](size_t at) {
        return int32_t(uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
                       uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]));
    };
    const int32_t unit = td_twips(1440);
    auto twips = [&](int32_t v) { return std::to_string(std::lround(double(v) * 1440 / unit)); };
    for (size_t at = 0; at < s.size();) {
        const uint8_t c = uint8_t(s[at]);
        const int32_t n = txt_fskip(tx::u8(s) + at);
        switch (c) {
        case CC_PARA: o += "\\par "; break;
        case CC_PIPE: o += "\\pipe "; break;
        case CC_HEOL: o += "\\line "; break;
        case CC_TAB: o += "\\tab "; break;
        case CC_HYPH: o += "\\hyph "; break;
        case CC_HSPACE: o += "\\hs "; break;
        case CC_IHYPH: o += "\\ihyph "; break;
        case CC_DATE: o += "\\date "; break;
        case CC_TIME: o += "\\time "; break;
        case CC_PGNUM: o += "\\pgn "; break;
        case CC_REMARK: o += "{rem " + s.substr(at + 4, size_t(n) - 4) + "}"; break;
        case CC_RULER: {
            o += "[R " + std::to_string(uint8_t(s[at + 7])) + " " + twips(be32(at + 12)) + " " +
                 twips(be32(at + 16)) + " " + twips(be32(at + 20));
            const int nt = uint8_t(s[at + 32]) << 8 | uint8_t(s[at + 33]);
            if (nt)
                o += " |";
            for (int i = 0; i < nt; ++i)
                o += " " + twips(be32(at + 42 + 4 * size_t(i)));
            o += "]";
            break;
        }
        case CC_STYLE: {
            const STYD d = vxt::read_rec<STY>(lt.h.at(size_t(be32(at + 2)))).sd;
            const int hp = int(td_fheight_hp(d.fheight));
            char b[64];
            std::snprintf(b, sizeof b, "[S %u %d %X]", unsigned(d.fntnum), hp, unsigned(d.flags & 0xFF));
            o += b;
            break;
        }
        default:
            if (c >= 32)
                o += char(c);
            else
                o += "\\?" + std::to_string(c) + " ";
        }
        at += size_t(std::max(n, 1));
    }
    return o;
}

class TextDesk : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        vxk_seam::set_alert_hook(record);
        notes.clear();
        font_answers.clear();
        font_asked.clear();
        td_choose_hook = nullptr;
        doc = open_doc();
        set_fonts(doc, {"Arial"});
        folder = vxtest::scratch_root() / ("vxtext" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        td_choose_hook = nullptr;
        std::filesystem::remove_all(folder);
        DocWindowTest::TearDown();
    }

    // A selected (or unselected) text frame on the current page holding stream s.
    int32_t text_frame(const std::string& s, bool selected = true)
    {
        const int32_t f = vxt::make_frame(page_sub(), 100000, 100000, 800000, 600000, RK_FTX);
        const int32_t t = tx::make_text(s, {vxt::make(RK_STY)});
        EXPECT_EQ(dsm_link(t, vxt::data_of(f)), 0);
        if (selected)
            select(f);
        return f;
    }
    static std::string frame_text(int32_t f)
    {
        int32_t htxt = 0, bs, be, cp, rs, re;
        EXPECT_EQ(txt_edcheck(f, &htxt, &bs, &be, &cp, &rs, &re), 0);
        return htxt ? tx::stream_of(htxt) : std::string();
    }
    // The frame's name, empty without one.
    static std::string frame_name(int32_t f)
    {
        const FRH h = vxt::read_rec<FRH>(f);
        if (!(h.hd.sstat & 0x80))
            return "";
        return vxt::bytes_of(f).substr(sizeof(FRH) + 4 * h.nsub).c_str();
    }

    // The stream a reader writes into a temporary text; the reader's result in *result.
    static std::string read_with(const std::function<int32_t(TextSink&)>& reader, int32_t* result = nullptr)
    {
        TextSink out;
        EXPECT_EQ(out.create(), 0);
        const int32_t r = reader(out);
        if (result)
            *result = r;
        EXPECT_EQ(out.finish(), 0);
        EXPECT_EQ(txt_tcheck(out.handle()), 0) << "the stream a reader wrote is not valid";
        tx::expect_balanced(out.handle());
        return tx::stream_of(out.handle());
    }

    // "Choose Font" answered from font_answers (none left: Cancel), the names asked noted.
    void answer_fonts()
    {
        td_choose_hook = [](const char* name) {
            font_asked.push_back(name);
            if (font_answers.empty())
                return int32_t(CF_CANCEL);
            const int32_t a = font_answers.front();
            font_answers.pop_front();
            return a;
        };
    }

    std::filesystem::path write(const std::string& name, const std::string& bytes) const
    {
        const auto p = folder / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // A staged driver loaded through the kernel; its instance.
    static intptr_t load_driver(const char* file)
    {
        EXPECT_EQ(load_mod((std::string(VX_DRIVER_DIR) + "/" + file).c_str(), 0, -1, 1, 0), 1) << file;
        int32_t hlist = 0, huse = 0;
        int32_t* count = nullptr;
        xmd_lists(&hlist, &huse, &count);
        intptr_t h = 0;
        EXPECT_EQ(xmd_hmod(*count - 1, &h), 0);
        return h;
    }
    static int32_t exec(intptr_t hmod, int16_t sub) { return xmd_call(hmod, 0, XOP_EXEC, sub, nullptr); }

    // Every dialog that opens is answered by its caption from `script` (the file selector choosing
    // `file`); others are cancelled. The captions in `opened`.
    void answer_dialogs(std::map<std::string, std::function<void(HWND)>> script)
    {
        script_ = std::move(script);
        opened.clear();
        on_dialog = [this](HWND d) {
            char c[100] = "";
            GetWindowTextA(d, c, sizeof c);
            opened.push_back(c);
            if (auto it = script_.find(c); it != script_.end())
                it->second(d);
            else
                vxwin_dialog_press(d, opened.back() == kInsertQuestion ? IDC_TIMPORT_CANCEL : IDCANCEL);
        };
    }
    std::function<void(HWND)> choose(const std::filesystem::path& p)
    {
        return [p](HWND d) {
            SetDlgItemTextA(d, kSelectorName, p.string().c_str());
            vxwin_dialog_press(d, IDOK);
        };
    }
    static void ok(HWND d) { vxwin_dialog_press(d, IDOK); }
    static void cancel(HWND d) { vxwin_dialog_press(d, IDCANCEL); }

    // A style record with font fnt, size hp half points and effect flags.
    static int32_t make_style(uint16_t fnt, uint32_t hp, uint32_t flags = 0)
    {
        const int32_t h = vxt::make(RK_STY);
        STYD d = plain_style(fnt);
        d.fheight = td_halfpoints(hp);
        d.flags |= flags;
        vxt::edit<STY>(h, [&](STY& st) { st.sd = d; });
        return h;
    }
    // What writer makes of the whole stream of text htxt.
    template <class Writer>
    static std::string written(int32_t htxt, Writer writer)
    {
        uint8_t* p = nullptr;
        uint32_t size = 0, off = 0;
        EXPECT_EQ(x_txtinfo(htxt, &p, &size, &off, 0), 0);
        std::string file;
        const int32_t r = writer(htxt, p, 0, size, &file);
        emm_eread(htxt);
        EXPECT_EQ(r, 0);
        return file;
    }

    static int16_t record(const vxk_seam::AlertView& v)
    {
        alerts.push_back(v.n);
        notes.push_back(v.n >= 0 ? "alert " + std::to_string(v.n) : v.caption + ": " + v.text);
        return answer;
    }

    static constexpr int kSelectorName = 101;  // the file selector's name field
    static constexpr const char* kInsertQuestion = "Send Editor Text into Text Frame";
    std::vector<std::string> opened;
    std::map<std::string, std::function<void(HWND)>> script_;
    static inline std::vector<std::string> notes;  // alerts: kernel ones by number, a driver's by text
    static inline std::deque<int32_t> font_answers;
    static inline std::vector<std::string> font_asked;
    int32_t doc = 0;
    std::filesystem::path folder;
};

}  // namespace tdesk
