#pragma once
// Shared by the editor's tests: editor texts written as lists of units, a stand-in text container
// window that keeps style references and takes inserted blocks, and a fixture with the kernel's
// built-in defaults and the editor's strings loaded.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <png.h>
#include <string>
#include <vector>

#include "store/tests/defaults.h"
#include "vxwin.h"
#include "vxwin/testing.h"
#include "zqedit.h"

namespace zt {

inline bool read_png(const std::string& path, int& w, int& h, std::vector<uint32_t>& px)
{
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    png_set_strip_alpha(png);
    png_set_expand(png);
    png_read_update_info(png, info);
    w = int(png_get_image_width(png, info));
    h = int(png_get_image_height(png, info));
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    px.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] =
                uint32_t(row[size_t(x) * 3]) << 16 | uint32_t(row[size_t(x) * 3 + 1]) << 8 | row[size_t(x) * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return true;
}

// Pixels of the screenshot shot that differ from the checked-in picture (VX_UPDATE_PICTURES
// replaces the picture first); -1 when either cannot be read or their sizes differ.
inline int picture_differences(const std::string& shot, const std::string& picture)
{
    if (std::getenv("VX_UPDATE_PICTURES"))
        std::filesystem::copy_file(shot, picture, std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint32_t> got, want;
    if (!read_png(shot, w, h, got) || !read_png(picture, rw, rh, want) || w != rw || h != rh)
        return -1;
    int differ = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differ += got[i] != want[i];
    return differ;
}

using Units = std::vector<uint16_t>;

// A dialog control's text.
inline std::string dlg_text(HWND dlg, int id)
{
    char buf[300] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

inline void put_long(Units& v, int32_t l)
{
    v.push_back(uint16_t(uint32_t(l)));
    v.push_back(uint16_t(uint32_t(l) >> 16));
}

// A string's characters as units.
inline Units chars(const std::string& s)
{
    Units u;
    for (char c : s)
        u.push_back(uint8_t(c));
    return u;
}

inline Units cat(std::initializer_list<Units> parts)
{
    Units u;
    for (const Units& p : parts)
        u.insert(u.end(), p.begin(), p.end());
    return u;
}

inline Units units_of(_VtxBlock* b)
{
    Units u(size_t(b->VtxSize / 2));
    if (!u.empty()) {
        std::memcpy(u.data(), BlockLock(b), u.size() * 2);
        BlockUnlock(b);
    }
    return u;
}

inline std::string bytes_of(_VtxBlock* b)
{
    std::string s(size_t(b->VtxSize), '\0');
    if (!s.empty()) {
        std::memcpy(s.data(), BlockLock(b), s.size());
        BlockUnlock(b);
    }
    return s;
}

// A block owning a copy of the units; deleted at the end of its scope.
struct Block {
    _VtxBlock b{};
    Block() = default;
    explicit Block(const Units& u) { CopyPtrToBlock(&b, u.data(), int32_t(u.size() * 2)); }
    ~Block() { BlockDelete(&b); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Units units() { return units_of(&b); }
};

// A constructor's block, owned.
struct Made {
    _VtxBlock* b;
    explicit Made(_VtxBlock* p) : b(p) {}
    ~Made()
    {
        if (b) {
            BlockDelete(b);
            std::free(b);
        }
    }
    Units units() { return b ? units_of(b) : Units{}; }
};

// The text container as the converters and macros see it: a reference list of handles, the blocks
// inserted into it, and an undo list.
struct Container {
    std::vector<int32_t> refs;
    std::vector<std::pair<WPARAM, Units>> inserted;
    _UndoList undo{};
    HWND hwnd = nullptr;

    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto* c = reinterpret_cast<Container*>(GetWindowLongA(w, GWLP_USERDATA));
        if (!c)
            return DefWindowProcA(w, m, wp, lp);
        switch (m) {
        case TWM_ADDSTYLEREF:
            for (size_t i = 0; i < c->refs.size(); ++i)
                if (c->refs[i] == int32_t(lp))
                    return LRESULT(i);
            c->refs.push_back(int32_t(lp));
            return LRESULT(c->refs.size() - 1);
        case TWM_GETSTYLEREF:
            return size_t(lp) < c->refs.size() ? c->refs[size_t(lp)] : -1;
        case VWM_INSERTBLOCK:
            c->inserted.emplace_back(wp, units_of(reinterpret_cast<_VtxBlock*>(lp)));
            return 1;
        case TWM_GETUNDOLIST: return reinterpret_cast<LRESULT>(&c->undo);
        }
        return DefWindowProcA(w, m, wp, lp);
    }

    Container()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZqTestText";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "ZqTestText", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Container()
    {
        DeleteUndoList(&undo);
        DestroyWindow(hwnd);
    }
};

// Each dialog that opens is answered by the next step, in order; one without a step is cancelled.
// The texts of message boxes and of the editor's message dialogs are kept too.
struct DialogSteps {
    std::vector<std::string> captions, messages;
    std::vector<std::function<void(HWND)>> steps;

    void answer_dialogs() { vxwin_set_dialog_hook(hook, this); }
    static void hook(void* self, const VxDialogInfo* info)
    {
        auto* t = static_cast<DialogSteps*>(self);
        t->captions.push_back(info->caption ? info->caption : "");
        if (info->kind == VX_MESSAGE_BOX) {
            t->messages.push_back(info->text ? info->text : "");
        } else if (GetDlgItem(info->hwnd, 100)) {  // the editor's message dialogs show their text there
            char text[300] = "";
            GetDlgItemTextA(info->hwnd, 100, text, sizeof text);
            t->messages.push_back(text);
        }
        if (!t->steps.empty()) {
            auto step = t->steps.front();
            t->steps.erase(t->steps.begin());
            step(info->hwnd);
        } else {
            vxwin_dialog_press(info->hwnd, IDCANCEL);
        }
    }
};

class EditorTest : public vxt::DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        ZqInstance = GetModuleHandleA(nullptr);
        LoadSetup();
        ZqOptions.eoDelHyph = 0;
    }
    void TearDown() override
    {
        ExitInfo();
        hZqLabelText = nullptr;
        vxwin_reset();
        DefaultsTest::TearDown();
    }

    // A style in the program defaults' list, with its name and font height.
    int32_t add_style(const char* name, uint32_t fheight)
    {
        int32_t h = vxt::make(RK_STY);
        vxt::edit<STY>(h, [&](STY& s) { s.sd.fheight = fheight; });
        EXPECT_GE(emm_resz(h, uint32_t(sizeof(STY) + std::strlen(name) + 1), nullptr), 0);
        EXPECT_EQ(emm_put(h, sizeof(STY), uint32_t(std::strlen(name) + 1), name), 0);
        EXPECT_GE(dsm_link(h, mm()->hstylst), 0);
        return h;
    }
};

}  // namespace zt
