/*
 * Gives view tests real windows to drive, and turns what happens in them into strings, offsets and
 * counts that can be compared. SetUp fixes options and fonts and registers the window classes; a
 * test then calls open() before it uses the helpers that reach a view or the container. Text is
 * set and read by messages to the container, while key() sends its keys through the input queue
 * and runs it until idle. Offsets are in bytes, two to a unit, but cw and lh are pixels of the
 * text font. TearDown destroys the frame and with it its child windows.
 */
#pragma once
// A text container in a frame window, its views headless, with fixed-pitch fonts so that every
// character is as wide as every other.
#include <string>
#include <vector>

#include "editfix.h"
#include "zqtext.h"

namespace zt {

class ViewTest : public EditorTest {
protected:
    // Both are null until open() runs, and TearDown relies on that when a test failed earlier.
    HWND frame = nullptr, box = nullptr;
    int cw = 0, lh = 0;  // character width and line height
    std::vector<std::pair<int, int>> notes;  // (control id, code) the frame heard

    static LRESULT CALLBACK frame_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == WM_COMMAND)
            if (auto* t = reinterpret_cast<ViewTest*>(GetWindowLongA(w, GWLP_USERDATA)))
                t->notes.emplace_back(LOWORD(wp), HIWORD(wp));
        return DefWindowProcA(w, m, wp, lp);
    }

    void SetUp() override
    {
        EditorTest::SetUp();
        // The options loaded by the base are replaced: no wrapping that would put line ends into
        // the text, and an undo budget large enough for 3000 typed characters, which take 6000
        // bytes.
        ZqOptions.eoWrap = 0;
        ZqOptions.eoUndo = 10000;
        ZqOptions.eoPopUp = 0;
        set_font(ZqDefaultFont, hZqDefaultFont, -13);
        set_font(ZqCodeFont, hZqCodeFont, -11);
        HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, hZqDefaultFont);
        SIZE sz{};
        // With a fixed pitch one letter is enough to measure the width of them all.
        GetTextExtentPoint32A(dc, "H", 1, &sz);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // A width other than 0 tells the views that the text font is fixed-pitch, so it must agree
        // with the font chosen above.
        ZqDefaultFontWidth = cw = sz.cx;
        lh = sz.cy;
        ASSERT_TRUE(RegisterTextWin(ZqInstance));
        ASSERT_TRUE(RegisterVtxEditorClass(ZqInstance));
        WNDCLASSA wc{};
        wc.lpfnWndProc = frame_proc;
        wc.hInstance = ZqInstance;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "ZqTestFrame";
        RegisterClassA(&wc);
        // This is a global, so a caret position left pending by an earlier test would otherwise be
        // applied to this one's view.
        lSetCursorPos = -1;
    }
    void TearDown() override
    {
        if (frame)
            DestroyWindow(frame);
        frame = box = nullptr;
        EditorTest::TearDown();
    }
    static void set_font(LOGFONTA& lf, HFONT& h, int height)
    {
        // Description and handle are replaced together so that they cannot disagree. The old font
        // is deleted first, or its handle would be lost.
        lf = {};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(lf.lfFaceName, "Courier New");
        if (h)
            DeleteObject(h);
        h = CreateFontIndirectA(&lf);
    }

    // A container of style (0 one view, 2 two) with a client area of w x h.
    void open(DWORD style = 0, int w = 400, int h = 200)
    {
        RECT r{0, 0, w, h};
        AdjustWindowRect(&r, WS_POPUP | WS_BORDER, FALSE);
        // The frame is 40 larger each way than the container, which leaves room for its border.
        frame = CreateWindowExA(0, "ZqTestFrame", "Editor", WS_POPUP | WS_VISIBLE, 20, 20, w + 40, h + 40, nullptr,
                                nullptr, ZqInstance, nullptr);
        // The frame must know its fixture before the container exists, so that notifications sent
        // during creation are recorded too.
        SetWindowLongA(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        box = CreateWindowExA(0, "TextWin", "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, frame,
                              reinterpret_cast<HMENU>(intptr_t(324)), ZqInstance, nullptr);
        SetActiveWindow(frame);
        SetFocus(view());
        // Messages caused by creation and focus are worked off here, so they do not mix with those
        // of the test.
        vxwin_run_until_idle();
    }
    HWND view(int id = ID_WORKAREA) const { return GetDlgItem(box, id); }
    _EditTextClass* ev(int id = ID_WORKAREA) const { return GetEditTextClass(view(id)); }
    _TextClass* tc() const { return reinterpret_cast<_TextClass*>(GetWindowLongA(box, 0)); }

    void set_text(const Units& u)
    {
        Block b(u);
        SendMessageA(box, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(&b.b));
        // Setting the text must not count as an edit: undo_count() starts from 0, and an undo in a
        // test cannot reach behind it.
        SendMessageA(box, TWM_CLEARUNDO, 0, 0);
    }
    Units text()
    {
        Block b;
        SendMessageA(box, TWM_GETTEXT, 0, reinterpret_cast<LPARAM>(&b.b));
        return b.units();
    }
    std::string str() { return as_string(text()); }
    static std::string as_string(const Units& u)
    {
        // Each unit is cut to its low byte. Where codes or larger values matter, compare text()
        // instead.
        std::string s;
        for (uint16_t c : u)
            s.push_back(char(c));
        return s;
    }
    // This counts records, not undo steps; a group has several records but is undone at once.
    size_t undo_count() { return tc()->tbUndoList.l.dlSize; }

    // The container's line starts agree with the text.
    void check_lines()
    {
        const Units u = text();
        std::vector<int32_t> want{0};
        // The walk goes from element to element, so a line-end value inside a code is not taken
        // for a line end. For "ab\ncd" the line end is unit 2, and the starts are 0 and 2 * 2 + 2
        // = 6.
        for (size_t i = 0; i < u.size(); i += size_t(GetCodeSize(u.data() + i, 0, int32_t((u.size() - i) * 2))) / 2)
            if (TestEol(u.data() + i))
                want.push_back(int32_t(i * 2 + 2));
        // An empty text has no line entries at all, not a single one at 0.
        if (u.empty())
            want.clear();
        std::vector<int32_t> got;
        for (auto* n = reinterpret_cast<_LineReference*>(tc()->tbLineList.dlFirst); n;
             n = reinterpret_cast<_LineReference*>(n->link.Next))
            got.push_back(n->Offset);
        EXPECT_EQ(got, want) << "line starts";
    }

    void type(const std::string& s, HWND v = nullptr)
    {
        // A space is a key of the views' own; characters come as WM_CHAR.
        for (char c : s)
            if (c == ' ')
                SendMessageA(v ? v : view(), WM_KEYDOWN, VK_SPACE, 0);
            else
                SendMessageA(v ? v : view(), WM_CHAR, uint8_t(c), 0);
    }
    // A key with modifiers held, through the input queue so that the key state is theirs.
    void key(UINT vk, std::initializer_list<UINT> mods = {})
    {
        // Modifiers go down before the key and come up after it, so they are held for both of its
        // events.
        for (UINT m : mods)
            vxwin_input_key(m, TRUE);
        vxwin_input_key(vk, TRUE);
        vxwin_input_key(vk, FALSE);
        for (UINT m : mods)
            vxwin_input_key(m, FALSE);
        vxwin_run_until_idle();
    }
    int32_t caret(int id = ID_WORKAREA) const { return ev(id)->ebCursor.ebCursorPos; }
    std::string selection()
    {
        Block b;
        // The marker keeps "no block" apart from a block that is empty.
        if (!SendMessageA(view(), VWM_GETBLOCK, 0, reinterpret_cast<LPARAM>(&b.b)))
            return "<none>";
        return as_string(b.units());
    }
    POINT at(int col, int row, int id = ID_WORKAREA) const
    {
        // Half a cell is added to hit the middle of a character, away from the borders where
        // rounding could pick its neighbour.
        return vxwin_client_point(view(id), col * cw + cw / 2, row * lh + lh / 2);
    }
};

}  // namespace zt
