#pragma once
// Shared by the tests of the form handler and the value dialogs: dialog templates laid out in
// memory, and a fresh desktop for every test whose dialog hook runs the test's own steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vxk/form.h"
#include "vxk/measure.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/ted.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace fkit {

// A dialog template (DS_SETFONT, "MS Sans Serif" 8) with items in dialog units.
class Template {
public:
    Template(const char* caption, short cx, short cy, DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
    {
        dw(style | DS_SETFONT);
        dw(0);
        w(0);  // the item count, set by get()
        for (short v : {short(0), short(0), cx, cy})
            w(static_cast<uint16_t>(v));
        w(0);  // no menu
        w(0);  // the dialog class
        sz(caption);
        w(8);
        sz("MS Sans Serif");
    }
    Template& item(const char* cls, const char* text, int id, DWORD style, short x, short y, short cx, short cy)
    {
        align();
        dw(style | WS_CHILD | WS_VISIBLE);
        dw(0);
        for (short v : {x, y, cx, cy})
            w(static_cast<uint16_t>(v));
        w(static_cast<uint16_t>(id));
        sz(cls);
        sz(text);
        w(0);
        ++count_;
        return *this;
    }
    const DLGTEMPLATE* get()
    {
        words_[4] = count_;
        return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
    }

private:
    void w(uint16_t v) { words_.push_back(v); }
    void dw(uint32_t v)
    {
        w(static_cast<uint16_t>(v & 0xFFFF));
        w(static_cast<uint16_t>(v >> 16));
    }
    void sz(const char* s)
    {
        for (; *s; ++s)
            w(static_cast<uint8_t>(*s));
        w(0);
    }
    void align()
    {
        if (words_.size() % 2)
            w(0);
    }
    std::vector<uint16_t> words_;
    uint16_t count_ = 0;
};

// A fresh desktop; each dialog that opens (form handler or modal) runs on_open.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        vxwin_set_dialog_hook(hook, this);
        MMPB* mm = set_mmpb();
        saved_formpos_ = mm->formpos;
        mm->formpos = 0;
        // Base unit 0.1 micrometre, page unit millimetre.
        mca_mset(MEA_BASE, 1, 10000);
        mca_mset(MEA_PAGE, 10000, 1);
        mca_mset(MEA_FONT, 3760, 1);
        mca_mset(MEA_LINE, 10000, 1);
        usi_sthwnd(nullptr);
    }
    void TearDown() override
    {
        set_mmpb()->formpos = saved_formpos_;
        usi_sthwnd(nullptr);
        vxwin_reset();
    }

    static void hook(void* ctx, const VxDialogInfo* info)
    {
        auto* t = static_cast<DialogTest*>(ctx);
        ++t->opened;
        if (t->on_open)
            t->on_open(info->hwnd);
    }

    std::string text_of(HWND dlg, int id)
    {
        char s[300] = "";
        GetDlgItemTextA(dlg, id, s, sizeof s);
        return s;
    }
    bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

    // The centre of a control in screen coordinates.
    POINT centre(HWND dlg, int id)
    {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, id), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    std::function<void(HWND)> on_open;
    int opened = 0;

private:
    int16_t saved_formpos_ = 0;
};

// A text-edit field over its own buffers, with guard bytes '#' after the text to catch overruns.
struct Field {
    char text[48] = {};
    char tmplt[48] = {};
    char valid[2] = "8";
    TED ted{};
    Field(const char* tmp, const char* txt, int16_t txtlen, char v = '8', int16_t x = 0, int32_t n = 0)
    {
        std::memset(text, '#', sizeof text);
        std::strcpy(text, txt);
        std::strcpy(tmplt, tmp);
        valid[0] = v;
        ted.ptext = text;
        ted.ptmplt = tmplt;
        ted.pvalid = valid;
        ted.txtlen = txtlen;
        ted.tmplen = static_cast<int16_t>(std::strlen(tmp));
        ted.x = x;
        ted.n = n;
    }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
};

// An FHPB for an in-memory template.
inline FHPB form_of(Template& t, int16_t defok = 1, int16_t defcancel = 2)
{
    FHPB pb{};
    pb.tridx = -1;
    pb.defok = defok;
    pb.defcancel = defcancel;
    pb.tree = const_cast<DLGTEMPLATE*>(t.get());
    return pb;
}

}  // namespace fkit
