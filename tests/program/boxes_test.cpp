// The module boxes whose buttons a new user meets first, the program started as scripts/run
// starts it: the clipboard box, the text module's six boxes and the Text Style module's eight,
// each compared with a checked-in picture; every button shows its own command (no two commands
// look alike, tab pictures neither) and the bubble over it names that command.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "seam.h"
#include "modbar.h"
#include "user.h"
#include "vxk/boxitems.h"
#include "vxk/bubble.h"
#include "vxk/events.h"
#include "vxk/document.h"
#include "vxk/mbox.h"

namespace {

using program::Program;
using program::shot;

class Boxes : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    }
};

// One item of a box definition, with its box and the short form of its help text.
struct Item {
    int box;
    _MITEM def;
    std::string name;
};

// The boxes' tabs and items of a module's definition, as the kernel walks it.
struct Layout {
    std::vector<_SMHD> tabs;
    std::vector<Item> items;
};

std::string short_help(HINSTANCE inst, int16_t hidx)
{
    char text[300] = "";
    if (LoadStringA(inst, UINT(uint16_t(hidx)), text, sizeof text) <= 0)
        return "";
    const std::string s = text;
    const size_t bar = s.find('|');
    return bar == std::string::npos ? s : s.substr(bar + 1);
}

Layout layout_of(uint32_t id)
{
    Layout l;
    int16_t n = 0;
    const MODSTR* mods = evn_mods(&n);
    const int num = program::modnum(id);
    if (num < 0 || num >= n || !mods[num].pmod) {
        ADD_FAILURE() << "no definition";
        return l;
    }
    const auto inst = reinterpret_cast<HINSTANCE>(mods[num].hmod ? mods[num].hmod : intptr_t(GetModuleHandleA("VXKERNEL.DLL")));
    const auto* box = static_cast<const _MBOX*>(mods[num].pmod);
    const auto* hd = reinterpret_cast<const _SMHD*>(box + 1);
    const auto* p = reinterpret_cast<const uint8_t*>(hd + box->nsub);
    for (int s = 0; s < box->nsub; ++s) {
        l.tabs.push_back(hd[s]);
        const auto* def = reinterpret_cast<const _SMDEF*>(p);
        const uint8_t* q = p + sizeof(_SMDEF);
        for (int i = 0; i < hd[s].nitems; ++i) {
            const auto* item = reinterpret_cast<const _MITEM*>(q);
            l.items.push_back(Item{hd[s].nmenu, *item, short_help(inst, item->hidx)});
            q += item->type == MITEM_LINE ? sizeof(_MITEM15) : sizeof(_MITEM);
        }
        p += def->nxtoff;
    }
    return l;
}

// The pixels of a rectangle of the box on top, in box coordinates below its caption.
std::vector<COLORREF> pixels(const RECT& r)
{
    std::vector<COLORREF> v;
    HDC dc = GetDC(program::top_box());
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            v.push_back(GetPixel(dc, x, y + cap));
    ReleaseDC(program::top_box(), dc);
    return v;
}

// The text the bubble shows after the pointer rests on a point of the box on top.
std::string bubble_at(Program& p, int x, int y)
{
    const POINT at = vxwin_client_point(program::top_box(), x, y + GetSystemMetrics(SM_CYCAPTION));
    vxwin_input_mouse_move(at.x, at.y);
    p.run_for(3000);
    return vxk_seam::bubble_shown();
}

// Each box of the module: shown by its tab and compared with picture `name`_<box>; its buttons
// (items of kind 0) and tabs kept for comparing, and the bubble over each button read.
void look_at(Program& p, uint32_t id, const std::string& name, std::map<std::string, std::vector<COLORREF>>& buttons)
{
    program::click_slot(p, id);
    uint32_t shown = 0;
    ASSERT_NE(program::top_box(&shown), nullptr);
    ASSERT_EQ(shown, id) << name;
    const Layout l = layout_of(id);
    const RECT title{0, 0, 200, GetSystemMetrics(SM_CYCAPTION) + 3};
    for (const _SMHD& tab : l.tabs) {
        if (tab.w)
            program::click_box(p, tab.x + tab.w / 2, tab.y + tab.h / 2);
        p.run_for(300);
        const std::string box = name + "_" + std::to_string(tab.nmenu);
        shot(box);
        kwin::expect_picture(program::top_box(), box, {title});
        std::vector<const Item*> icons;
        for (const Item& it : l.items)
            if (it.box == tab.nmenu && it.def.type == MIT_ICON)
                icons.push_back(&it);
        for (const Item* it : icons) {
            const RECT r{it->def.x, it->def.y, it->def.x + it->def.w, it->def.y + it->def.h};
            const std::string key = name + " " + it->name;
            const std::vector<COLORREF> px = pixels(r);
            if (buttons.count(key)) {
                EXPECT_EQ(buttons[key], px) << key << ": one command, one picture";
            }
            buttons[key] = px;
        }
        for (const Item* it : icons)
            EXPECT_EQ(bubble_at(p, it->def.x + it->def.w / 2, it->def.y + it->def.h / 2), it->name)
                << name << " box " << tab.nmenu << " item " << it->def.misc;
    }
    // The tabs, each seen up in a box of another tab.
    for (size_t i = 0; i < l.tabs.size(); ++i)
        for (size_t j = i + 1; j < l.tabs.size(); ++j) {
            size_t k = 0;
            while (k == i || k == j)
                ++k;
            program::click_box(p, l.tabs[k].x + l.tabs[k].w / 2, l.tabs[k].y + l.tabs[k].h / 2);
            const auto tab_px = [](const _SMHD& t) {
                // The pictures of tabs of equal width side by side; wider ones from their left.
                return pixels(RECT{t.x + 1, t.y + 1, t.x + std::min<int>(t.w, 12) - 1, t.y + t.h - 1});
            };
            if (l.tabs[i].w == l.tabs[j].w) {
                EXPECT_NE(tab_px(l.tabs[i]), tab_px(l.tabs[j])) << name << " tabs " << i << " and " << j;
            }
        }
}

TEST_F(Boxes, EveryButtonShowsItsOwnCommandAndItsBubbleNamesIt)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        tt_enable(1);
        const struct {
            uint32_t id;
            const char* name;
        } modules[] = {{vx_fourcc("_CLP"), "box_clipboard"}, {vx_fourcc("TEXT"), "box_text"}, {vx_fourcc("STYL"), "box_style"}};
        for (const auto& m : modules) {
            std::map<std::string, std::vector<COLORREF>> buttons;
            look_at(p, m.id, m.name, buttons);
            EXPECT_GE(buttons.size(), 5u) << m.name;
            for (auto a = buttons.begin(); a != buttons.end(); ++a)
                for (auto b = std::next(a); b != buttons.end(); ++b)
                    EXPECT_NE(a->second, b->second) << a->first << " and " << b->first << " look alike";
        }
    });
}

// A new document has the setup's two fonts, the regular and the bold face of one family: the
// Text Style box's font list names each with its style.
TEST_F(Boxes, TheFontListNamesEachFaceWithItsStyle)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        program::command(p, 18);  // File, New
        uint32_t n = 0;
        ASSERT_EQ(dom_nfonts(0, &n), 0);
        ASSERT_EQ(n, 2u);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < n; ++i) {
            char name[300] = "";
            ASSERT_EQ(dom_fntname(0, i, name, nullptr), 0);
            names.push_back(name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Liberation Sans", "Liberation Sans Bold"}));
        program::click_slot(p, vx_fourcc("STYL"));
        program::click_box(p, 2 + 6, 2 + 10);  // the font tab
        p.run_for(300);
        shot("style-fonts");
        kwin::expect_picture(program::top_box(), "box_style_fonts", {RECT{0, 0, 200, GetSystemMetrics(SM_CYCAPTION) + 3}});
    });
}

}  // namespace
