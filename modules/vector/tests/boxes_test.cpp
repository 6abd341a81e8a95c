// The editor's boxes on an open editor: the fill and border boxes colouring the selection, a
// group's members too; changing boxes; the path box's refusals; the delete key.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mstart.h"
#include "objrec.h"
#include "vecdesk.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxwin/testing.h"

namespace {

using namespace vecrec;
using Ints = std::vector<int>;

constexpr RDEF kGreen{0, 0, 40, 170, 60}, kNone{0, 2, 0, 0, 0};
const Words kLine{0, 0, 0, 1, 16384, 16384, 15};

bool same(RDEF a, RDEF b) { return std::memcmp(&a, &b, 4) == 0; }

class Boxes : public vectest::Opened {
protected:
    void SetUp() override
    {
        Opened::SetUp();
        vec::attach_boxes();
        // Line styles are offered on NT only.
        mm->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;
        // Every popup (the width field's) cancelled as it opens.
        vxwin_set_dialog_hook([](void*, const VxDialogInfo* i) { vxwin_dialog_press(i->hwnd, IDCANCEL); }, nullptr);
    }
    void TearDown() override
    {
        vxwin_set_dialog_hook(nullptr, nullptr);
        vec::mod_mbh.actsub = 0;
        Opened::TearDown();
    }
    static int32_t send(EVD& e) { return mod_event(nullptr, &e); }
    static int32_t click(int box, int kind, int item)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, uint32_t(box), 0, uint32_t(kind), uint32_t(item)};
        return send(e);
    }
    static EVD tab(int box)
    {
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, 0, 0, uint32_t(box)};
        e.actsub = uint8_t(vec::mod_mbh.actsub);
        send(e);
        return e;
    }
    static VOH at(const uint8_t* p)
    {
        VOH v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static VOH top(size_t i) { return at(vec::obj_at(objs().at(i))); }
};

// Each click of the border and fill boxes reaches the selected object and the members of the
// selected group, whose header stays as it was; each object keeps its fill type; an object not
// selected is left alone. A cancelled width edit still applies the box.
TEST_F(Boxes, FillAndBorderReachTheSelectionAndAGroupsMembers)
{
    const std::string members = obj(0, 0, 8192, 16384) + drawn(kLine, 8192, 0, 8192, 16384, kGreen, RDEF{}, 0, 50);
    open(obj(1000, 1000, 3000, 2000) + placed(group("", members), 6000, 1000, 4000, 4000) + obj(12000, 12000, 2000, 2000));
    const uint32_t g = objs()[1];
    auto member = [&](int i) { return at(vec::obj_at(g + sizeof(GVOH) + (i ? uint32_t(obj(0, 0, 1, 1).size()) : 0))); };
    const std::string header(reinterpret_cast<const char*>(vec::obj_at(g)), sizeof(GVOH));
    const VOH untouched = top(2);
    select({0, 1});
    struct Case {
        const char* what;
        int box, kind, item;
        std::function<bool(const VOH&)> check;
    } cases[] = {
        {"fill: no colour", 6, MIT_COLOR, 22 + 1, [](const VOH& v) { return same(v.ardef, kNone); }},
        {"border: no colour", 7, MIT_COLOR, 22 + 1, [](const VOH& v) { return same(v.lrdef, kNone); }},
        {"style 5", 7, MIT_LINE, 8 + 5, [](const VOH& v) { return v.ldef.lstyle == 5; }},
        {"arrow at the start", 7, MIT_LENDS, 1, [](const VOH& v) { return v.ldef.lstart == 1; }},
        {"round end", 7, MIT_LENDS, 5, [](const VOH& v) { return v.ldef.lend == 2; }},
        {"0.20 mm", 7, MIT_LINE, 3,
         [](const VOH& v) { return v.ldef.width == vec::get_lwidthvnr(2000, vec::tmpfrh.width, vec::tmpfrh.height); }},
    };
    for (const Case& c : cases) {
        vec::ob.chimage = 0;
        EXPECT_EQ(click(c.box, c.kind, c.item), 0);
        EXPECT_EQ(vec::ob.chimage, 1) << c.what;
        EXPECT_TRUE(c.check(top(0))) << c.what;
        EXPECT_TRUE(c.check(member(0))) << c.what;
        EXPECT_TRUE(c.check(member(1))) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(vec::obj_at(g)), sizeof(GVOH)), header) << c.what;
    }
    EXPECT_EQ(top(0).ldef.ftype, 1u);
    EXPECT_EQ(member(1).ldef.ftype, 0u);
    EXPECT_EQ(std::memcmp(&untouched, vec::obj_at(objs()[2]), sizeof untouched), 0);

    // The width field's popup cancelled: what the box shows goes to the selection all the same.
    vec::sel_replace(&objs()[2], 1);
    vec::ob.chimage = 0;
    click(7, MIT_LEDIT, 0);
    EXPECT_EQ(vec::ob.chimage, 1);
    EXPECT_TRUE(same(top(2).lrdef, kNone));
    EXPECT_EQ(top(2).ldef.lend, 2u);
    EXPECT_EQ(top(2).ldef.lstyle, 5u);
}

// Choosing a box shows the first selected object's attributes and changes no object; the shapes
// box puts the editor into creating when nothing is selected, and leaving it ends that.
TEST_F(Boxes, ChangingBoxesShowsAndChangesNothing)
{
    open(drawn(kSquare, 1000, 1000, 3000, 2000, kGreen, kGreen, 1, 300) + obj(6000, 6000, 2000, 2000));
    select({0, 1});
    const std::string before = block();
    for (int box : {6, 7, 0}) {
        EXPECT_EQ(tab(box).actsub, box);
        EXPECT_EQ(vec::mod_mbh.actsub, box);
    }
    EXPECT_EQ(block(), before);
    RDEF fill{}, line{};
    LDEF l{};
    vec::mbox_getsettings(&fill, &line, &l);
    EXPECT_TRUE(same(fill, kGreen));
    EXPECT_TRUE(same(line, kGreen));
    EXPECT_EQ(l.width, 300u);

    vec::deselect_all_objects();
    tab(2);
    EXPECT_EQ(vec::ob.man, vec::MAN_CREATE);
    EXPECT_EQ(vec::pdef.create, 1);
    click(2, MIT_ICON, 11);
    EXPECT_EQ(vec::mod_mbh.pmbox[2]->icmask, 1u << 11);
    tab(0);
    EXPECT_EQ(vec::pdef.create, 0);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    EXPECT_EQ(vec::mod_mbh.pmbox[2]->icmask, 0u) << "the shape is no longer lit";
    EXPECT_EQ(vec::mod_mbh.pmbox[0]->icmask, 1u << 16) << "Select lit";
    EXPECT_EQ(vec::pdef.idx, 11) << "the shape stays chosen";
}

// The path box refuses several objects and groups with their alerts and is not entered.
TEST_F(Boxes, ThePathBoxRefusesSeveralObjectsAndGroups)
{
    open(obj(1000, 1000, 3000, 2000) + placed(group("", obj(0, 0, 16384, 16384)), 6000, 1000, 4000, 4000));
    struct Case {
        std::vector<size_t> sel;
        std::vector<std::string> alerts;
    } cases[] = {
        {{0, 1}, {"You can only edit one object at a time."}},
        {{1}, {"Groups cannot be edited. Please ungroup the objects before editing."}},
    };
    for (const Case& c : cases) {
        select(c.sel);
        answers = {1};
        EXPECT_EQ(tab(4).actsub, 0);
        EXPECT_EQ(alerts_shown(), c.alerts);
        EXPECT_EQ(vec::mod_mbh.actsub, 0);
    }
}

// The setup's delete key deletes the selection (after the question) in the tools and shapes
// boxes; in the fill box it does nothing. The redraw key is taken too.
TEST_F(Boxes, TheDeleteKeyDeletesInTheToolsAndShapesBoxes)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 2000, 2000) + obj(9000, 9000, 2000, 2000));
    mm->fkey[22] = 0x8010;
    mm->fkey[16] = 0x8011;
    auto key = [](int16_t code) {
        EVD e{};
        e.t = EVT{EV_KEY, 0, 0, 0, 0};
        e.kcode = code;
        return send(e);
    };
    for (const auto& [box, left] : {std::pair{6, 3u}, {2, 2u}, {0, 1u}}) {
        tab(box);
        select({0});
        answers = {1};
        EXPECT_EQ(key(0x8010), 0);
        EXPECT_EQ(objs().size(), left) << "box " << box;
    }
    EXPECT_EQ(key(0x8011), 0);
    vec::noWindow = 1;
    EXPECT_EQ(key(0x8010), EV_NOTCONSUMED);
}

}  // namespace
