// Merging named resources: unique names, usage lists and translation tables, the list merge with
// its name conflicts, references rewritten in frames, styles and vector objects, planes, fonts and
// text macros, deleting entries with a replacement and removing unused ones.

#include <cstring>
#include <string>
#include <vector>

#include "defaults.h"
#include "vxk/screen.h"
#include "vxwin.h"
#include "vxwin/testing.h"

// The start state as each test sets it: the test program's answer takes the kernel's place.
namespace {
int16_t g_phase = 0;
}
int16_t x_iphase()
{
    return g_phase;
}

namespace {

using namespace vxt;
using Names = std::vector<std::string>;

std::vector<std::string> g_names;

int32_t name_of(int32_t, uint32_t idx, char* pname)
{
    if (idx >= g_names.size())
        return -19;
    std::strcpy(pname, g_names[idx].c_str());
    return 0;
}

TEST(Merge, UniqueNames)
{
    const std::string long_name(259, 'n');
    struct {
        std::vector<std::string> list;
        int32_t skip;
        std::string name, expect;
    } const cases[] = {
        {{"Red"}, -1, "Red", "Red #2"},
        {{"Red", "Red #5"}, -1, "Red", "Red #6"},
        {{"Red"}, -1, "Red #12", "Red #2"},
        {{"Red #3"}, -1, "Red #12", "Red"},
        {{"Red"}, -1, "Red #x", "Red #x"},
        {{"Red", "Red #2x"}, -1, "Red", "Red #2"},
        {{"Blue"}, -1, "Red", "Red"},
        {{"Red", "Blue"}, 0, "Red", "Red"},
        {{long_name}, -1, long_name, std::string(256, 'n') + " #2"},
    };
    for (const auto& c : cases) {
        g_names = c.list;
        char buf[260];
        std::strcpy(buf, c.name.c_str());
        EXPECT_EQ(mrg_uniq(0, uint32_t(c.list.size()), c.skip, name_of, buf), 0) << c.name;
        EXPECT_EQ(std::string(buf), c.expect) << c.name;
    }
    // A list that cannot be read is reported.
    g_names = {"Red"};
    char buf[260] = "Red";
    EXPECT_EQ(mrg_uniq(0, 2, -1, name_of, buf), -19);
}

// ---- documents with colours and their users ----

// What the "Name Conflict" form showed each time it waited.
struct ConflictForm {
    std::string kind;  // field 3: the kind of entry
    std::string name;  // field 4: the conflicting name
    std::string edit;  // field 5: the new name
    bool apply;        // check box 7 "Apply to Following Objects"
    int defid;         // the default button: 9 Replace or 8 Rename
    bool cancel_shown;
};
// What the user does then: types a name (empty: leaves it), sets the check box and presses a
// button: 6 "Suggest Name", 8 "Rename", 9 "Replace", kEscape the Escape key, or kQuit, the
// program quitting meanwhile.
struct Click {
    std::string edit;
    bool apply;
    int button;
};
constexpr int kQuit = 0;
constexpr int kEscape = -1;
std::vector<Click> g_script;
std::vector<ConflictForm> g_forms;

std::string text_of(HWND d, int id)
{
    char s[300] = "";
    GetDlgItemTextA(d, id, s, sizeof s);
    return s;
}

// The desktop's dialog hook: reads the form and plays the next click of the script (the default
// button when the script is done).
void answer_form(void*, const VxDialogInfo* info)
{
    const HWND d = info->hwnd;
    const LRESULT def = SendMessageA(d, DM_GETDEFID, 0, 0);
    g_forms.push_back({text_of(d, 3), text_of(d, 4), text_of(d, 5), IsDlgButtonChecked(d, 7) == BST_CHECKED,
                       HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0, IsWindowVisible(GetDlgItem(d, 10)) != 0});
    if (g_script.empty()) {
        vxwin_dialog_press(d, g_forms.back().defid);
        return;
    }
    const Click c = g_script.front();
    g_script.erase(g_script.begin());
    if (!c.edit.empty())
        SetDlgItemTextA(d, 5, c.edit.c_str());
    CheckDlgButton(d, 7, c.apply ? BST_CHECKED : BST_UNCHECKED);
    if (c.button == kQuit) {
        PostQuitMessage(0);
    } else if (c.button == kEscape) {
        vxwin_input_key(VK_ESCAPE, TRUE);
        vxwin_input_key(VK_ESCAPE, FALSE);
    } else {
        vxwin_dialog_press(d, c.button);
    }
}

RDEF colour(uint32_t idx)
{
    return rdef(0x10, uint8_t(idx >> 16), uint8_t(idx >> 8), uint8_t(idx));
}

int index_of(RDEF r)
{
    return r.spec == 1 ? int(r.red << 16 | r.green << 8 | r.blue) : -1;
}

// A vector object of type 4 with both colours.
std::string drawn(RDEF area, RDEF line)
{
    VOH o{};
    o.type = 4;
    o.nxtoff = sizeof(VOH);
    o.width = o.height = 100;
    o.ardef = area;
    o.lrdef = line;
    return std::string(reinterpret_cast<const char*>(&o), sizeof o);
}

std::string group_of(const std::string& visible)
{
    GVOH g{};
    g.type = 40;
    g.width = g.height = 100;
    g.visoff = sizeof g;
    g.nxtoff = uint32_t(sizeof g + visible.size());
    return std::string(reinterpret_cast<const char*>(&g), sizeof g) + visible;
}

const std::string kEnd("\xff\0", 2);

class Merges : public DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        g_phase = 0;
        g_script.clear();
        g_forms.clear();
        vxwin_reset();
        vxwin_set_dialog_hook(answer_form, nullptr);
        usi_sthwnd(nullptr);
    }
    void TearDown() override
    {
        vxwin_reset();
        g_phase = 0;
        DefaultsTest::TearDown();
    }

    int32_t new_doc()
    {
        int32_t h = 0;
        EXPECT_EQ(dom_crdoc(&h, nullptr), 0);
        return h;
    }
    DOC doc(int32_t h) { return read_rec<DOC>(h); }

    // A colour entry named `name` (with one colour definition) appended to a colour list.
    int32_t add_colour(int32_t hlst, const std::string& name)
    {
        int32_t f = named(RK_FST, sizeof(FST), name);
        link(make(RK_CDS), f);
        link(f, hlst);
        return f;
    }
    void add_colours(int32_t hlst, const Names& names)
    {
        for (const auto& n : names)
            add_colour(hlst, n);
    }

    Names names(int32_t hlst, MRG_GETNAME getname = dom_colname)
    {
        Names v;
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(hlst, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            char buf[260] = "";
            EXPECT_EQ(getname(hlst, i, buf), 0);
            v.push_back(buf);
        }
        return v;
    }

    // The colour definition of a colour entry.
    int32_t inline_cds(int32_t hfst) { return u32_at(hfst, sizeof(FST)); }

    // The sub-page of the document's first layout page.
    int32_t sub_of(int32_t hdoc) { return first_sub(Doc::list(doc(hdoc).lpglst)[0]); }

    int32_t line_frame(int32_t sub, RDEF line, RDEF shadow)
    {
        int32_t f = make_frame(sub, 0, 0, 100, 100, RK_LIF);
        edit<LIF>(data_of(f), [&](LIF& l) {
            l.lrast = line;
            l.srast = shadow;
        });
        return f;
    }

    int32_t area_frame(int32_t sub, RDEF area)
    {
        int32_t f = make_frame(sub, 0, 0, 100, 100, RK_RAF);
        edit<RAF>(data_of(f), [&](RAF& a) {
            a.arast = area;
            a.lrast = rdef(0x20, 0, 0, 0);
        });
        return f;
    }

    int32_t vector_frame(int32_t sub, const std::string& objects)
    {
        int32_t f = make_frame(sub, 0, 0, 100, 100, RK_OGR);
        int32_t g = data_of(f);
        EXPECT_GE(emm_resz(g, uint32_t(sizeof(OGR) + objects.size()), nullptr), 0);
        EXPECT_EQ(emm_put(g, sizeof(OGR), uint32_t(objects.size()), objects.data()), 0);
        return f;
    }

    int32_t add_style(int32_t hstylst, const std::string& name, RDEF text, RDEF under, uint16_t font = 0)
    {
        int32_t s = named(RK_STY, sizeof(STY), name);
        edit<STY>(s, [&](STY& y) {
            y.sd.trdef = text;
            y.sd.urdef = under;
            y.sd.fntnum = font;
        });
        link(s, hstylst);
        return s;
    }

    // The RDEF at byte off of an object.
    RDEF rdef_at(int32_t h, uint32_t off)
    {
        RDEF r{};
        EXPECT_EQ(emm_get(h, off, 4, &r), 0);
        return r;
    }

    bool marked(int32_t hfrh) { return frame(hfrh).hd.sstat & 0x20; }

    // Merges the colours of document src into document dst directly.
    int32_t merge_colours(int32_t dst, int32_t src, uint32_t uflag = 0)
    {
        BMFPB b{};
        b.hlold = doc(dst).fstlst;
        b.hlnew = doc(src).fstlst;
        b.hdocold = dst;
        b.hdocnew = src;
        b.uflag = uflag;
        return mrg_objlst(17, &b, nullptr);
    }
};

// ---- usage lists and translation tables ----

TEST_F(Merges, UsageListsRecordReferencesByEntryOrByUser)
{
    auto block = [](std::vector<int32_t> w) {
        int32_t h = 0;
        void* p = nullptr;
        EXPECT_EQ(emm_alloc(uint32_t(4 * w.size()), 0, &h, &p), 0);
        std::memcpy(p, w.data(), 4 * w.size());
        emm_ewrite(h);
        return h;
    };
    auto words = [](int32_t h) {
        std::string b = bytes_of(h);
        std::vector<int32_t> w(b.size() / 4);
        std::memcpy(w.data(), b.data(), b.size());
        return w;
    };
    // Fixed: a slot per entry, groups keyed by user; later chains move when an earlier one grows.
    int32_t fixed = block({0, 3, -1, -1, -1});
    EXPECT_EQ(mrg_uentry(fixed, 1, 0x100, 16), 0);
    EXPECT_EQ(mrg_uentry(fixed, 1, 0x100, 20), 0);
    EXPECT_EQ(mrg_uentry(fixed, 0, 0x200, -1), 0);
    EXPECT_EQ(mrg_uentry(fixed, 0, 0x200, -1), 0);
    EXPECT_EQ(mrg_uentry(fixed, 1, 0x300, 8), 0);
    EXPECT_EQ(mrg_uentry(fixed, 3, 0x300, 8), -19);
    EXPECT_EQ(words(fixed), (std::vector<int32_t>{0, 3, 32, 0, -1,                     //
                                                  0x102, 20, 16, -1, 0x302, 8, -1, -1,  // entry 1
                                                  0x202, -1, -1}));                     // entry 0
    // Keyed: a slot per user as users appear, groups keyed by entry number.
    int32_t keyed = block({2, 0});
    EXPECT_EQ(mrg_uentry(keyed, 5, 0x100, 16), 0);
    EXPECT_EQ(mrg_uentry(keyed, 2, 0x200, -1), 0);
    EXPECT_EQ(mrg_uentry(keyed, 5, 0x100, 24), 0);
    EXPECT_EQ(words(keyed), (std::vector<int32_t>{2, 2, 0, 24,                  //
                                                  0x102, 5, 24, 16, -1, -1,      // user 0x100
                                                  0x202, 2, -1, -1}));           // user 0x200
    // A damaged list is refused and stays as it was.
    int32_t bad = block({2, 1, 0, 0x102, 7});
    EXPECT_EQ(mrg_uentry(bad, 5, 0x100, 4), -25);
    EXPECT_EQ(words(bad), (std::vector<int32_t>{2, 1, 0, 0x102, 7}));
}

TEST_F(Merges, TranslationTableModes)
{
    // Five colours, the first four in use.
    int32_t hdoc = new_doc();
    DOC d = doc(hdoc);
    add_colours(d.fstlst, {"A", "B", "C", "D", "E"});
    for (uint32_t i = 0; i < 4; ++i)
        line_frame(sub_of(hdoc), colour(i), rdef(0x20, 0, 0, 0));
    constexpr int32_t T = int32_t(0x80000000u);
    struct {
        int16_t mode;
        int32_t idx, rep;
        std::vector<int32_t> table;
        int32_t result;
    } const cases[] = {
        {MRG_TDELETE, 1, 3, {0, 2 | T, 1, 2, -1}, 0},  // same list: the replacement moves down too
        {MRG_TDELETE, 2, 0, {0, 1, 0 | T, 2, -1}, 0},
        {MRG_TINSERT, 2, 0, {0, 1, 3, 4, -1}, 0},
        {MRG_TMARK, 2, 0, {0, 1, 2 | T, 3, -1}, 0},
        {MRG_TMAP, 1, 7, {0, 7, 2, 3, -1}, 0},
        {MRG_TMAP, 4, 7, {0, 1, 2, 3, -1}, 0},  // an unused entry is not mapped
        {MRG_TQUERY, 3, 0, {0, 1, 2, 3, -1}, 1},
        {MRG_TQUERY, 4, 0, {0, 1, 2, 3, -1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        int32_t hul = 0, httab = 0;
        ASSERT_EQ(mrg_otrans(17, d.fstlst, hdoc, MRG_TBUILD, &hul, &httab, 0, 0), 0);
        EXPECT_EQ(mrg_otrans(17, d.fstlst, hdoc, c.mode, &hul, &httab, c.idx, c.rep), c.result);
        std::string b = bytes_of(httab);
        std::vector<int32_t> t(b.size() / 4);
        std::memcpy(t.data(), b.data(), b.size());
        EXPECT_EQ(t, c.table);
        emm_rel(hul);
        emm_rel(httab);
    }
    // Applying releases both blocks.
    int32_t hul = 0, httab = 0;
    ASSERT_EQ(mrg_otrans(17, d.fstlst, hdoc, MRG_TBUILD, &hul, &httab, 0, 0), 0);
    EXPECT_EQ(mrg_otrans(17, d.fstlst, hdoc, MRG_TAPPLY, &hul, &httab, 0, 0), 0);
    EXPECT_EQ(hul, 0);
    EXPECT_EQ(httab, 0);
    // A kind without a standard table.
    BMFPB b{};
    EXPECT_EQ(mrg_std(4, &b), -20);
}

// ---- merging lists ----

TEST_F(Merges, ColourFileIntoTheDefaultsAtStartUpAsksNothing)
{
    g_phase = 1;
    struct {
        Names target, source, expect;
    } const cases[] = {
        {{"Red", "Blue"}, {"Red", "Red", "Green", "Blue"}, {"Red", "Blue", "Red #2", "Red #3", "Green", "Blue #2"}},
        {{"Blue"}, {"Blue", "Blue #2"}, {"Blue", "Blue #2", "Blue #3"}},
    };
    for (const auto& c : cases) {
        mm()->hfstlst = make(RK_GSL, RK_FST);
        int32_t src = new_doc();
        add_colours(doc(src).fstlst, c.source);
        int32_t defaults = mm()->hfstlst;
        add_colours(defaults, c.target);
        ASSERT_EQ(mrg_doc(17, 0, src, 0, 0), 0);
        EXPECT_EQ(names(defaults), c.expect);
        EXPECT_FALSE(alive(src));
        // The process planes of both are the same four: none is added.
        EXPECT_EQ(names(mm()->hplnlst, dom_plnname), (Names{"Cyan", "Yellow", "Magenta", "Black"}));
    }
    EXPECT_TRUE(g_forms.empty());
}

TEST_F(Merges, ReplacedColoursRewriteFramesStylesAndVectorObjects)
{
    set_mmpb()->memo[17][0] = 1;
    int32_t dst = new_doc(), src = new_doc();
    add_colours(doc(dst).fstlst, {"A", "B", "Red"});
    add_colours(doc(src).fstlst, {"Red", "Green"});
    const RDEF red = colour(0), green = colour(1), none = rdef(0x20, 0, 0, 0);
    int32_t sub = sub_of(src);
    int32_t line = line_frame(sub, red, green), area = area_frame(sub, red), greens = area_frame(sub, green);
    int32_t vec = vector_frame(sub, drawn(red, green) + group_of(drawn(green, none) + kEnd) + kEnd);
    int32_t sty = add_style(doc(src).stylst, "Body", red, green);

    ASSERT_EQ(merge_colours(dst, src), 0);
    EXPECT_EQ(names(doc(dst).fstlst), (Names{"A", "B", "Red", "Green"}));
    // The form offered Replace, the mode in force, as its default.
    ASSERT_EQ(g_forms.size(), 1u);
    EXPECT_EQ(g_forms[0].defid, 9);
    // Red went to the target's 2, Green was copied to 3.
    LIF l = read_rec<LIF>(data_of(line));
    EXPECT_EQ(index_of(l.lrast), 2);
    EXPECT_EQ(index_of(l.srast), 3);
    EXPECT_EQ(index_of(read_rec<RAF>(data_of(area)).arast), 2);
    EXPECT_EQ(index_of(read_rec<RAF>(data_of(area)).lrast), -1);
    EXPECT_EQ(index_of(read_rec<RAF>(data_of(greens)).arast), 3);
    const uint32_t objs = sizeof(OGR);
    int32_t g = data_of(vec);
    EXPECT_EQ(index_of(rdef_at(g, objs + offsetof(VOH, ardef))), 2);
    EXPECT_EQ(index_of(rdef_at(g, objs + offsetof(VOH, lrdef))), 3);
    const uint32_t inner = objs + sizeof(VOH) + sizeof(GVOH);
    EXPECT_EQ(index_of(rdef_at(g, inner + offsetof(VOH, ardef))), 3);
    EXPECT_EQ(index_of(rdef_at(g, inner + offsetof(VOH, lrdef))), -1);
    STY s = read_rec<STY>(sty);
    EXPECT_EQ(index_of(s.sd.trdef), 2);
    EXPECT_EQ(index_of(s.sd.urdef), 3);
    // The users of a replaced colour are redrawn; a copied colour changes nothing they show.
    EXPECT_TRUE(marked(line));
    EXPECT_TRUE(marked(area));
    EXPECT_TRUE(marked(vec));
    EXPECT_FALSE(marked(greens));
    // The copied entry is the source's own object, now in both lists.
    EXPECT_TRUE(same(Doc::list(doc(dst).fstlst)[3], Doc::list(doc(src).fstlst)[1]));
}

TEST_F(Merges, NameConflictForm)
{
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        int32_t result;
        Names target;
        size_t forms;
        char memo;
    };
    const Case cases[] = {
        {"default button", {}, 0, {"Red", "Blue", "Red #2", "Blue #2"}, 2, 0},
        {"replace", {{"", false, 9}, {"", false, 9}}, 0, {"Red", "Blue"}, 2, 1},
        {"suggest, then rename", {{"", false, 6}, {"", false, 8}, {"", false, 9}}, 0, {"Red", "Blue", "Red #2"}, 3, 1},
        {"typed name taken, then kept", {{"Blue", false, 8}, {"", false, 8}, {"", false, 9}}, 0,
         {"Red", "Blue", "Blue #2"}, 3, 1},
        {"typed name free", {{"Crimson", false, 8}, {"Navy", false, 8}}, 0, {"Red", "Blue", "Crimson", "Navy"}, 2, 0},
        {"apply to following", {{"", true, 9}}, 0, {"Red", "Blue"}, 1, 1},
        {"apply renaming to following", {{"", true, 8}}, 0, {"Red", "Blue", "Red #2", "Blue #2"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_script = c.clicks;
        g_forms.clear();
        set_mmpb()->memo[17][0] = set_mmpb()->memo[17][1] = 0;
        int32_t dst = new_doc(), src = new_doc();
        add_colours(doc(dst).fstlst, {"Red", "Blue"});
        add_colours(doc(src).fstlst, {"Red", "Blue"});
        EXPECT_EQ(merge_colours(dst, src), c.result);
        EXPECT_EQ(names(doc(dst).fstlst), c.target);
        EXPECT_EQ(g_forms.size(), c.forms);
        EXPECT_EQ(set_mmpb()->memo[17][0], c.memo);
        EXPECT_EQ(set_mmpb()->memo[17][1], c.memo);
    }
    // What the form shows: the kind, the name, the name to edit, Rename as the default button;
    // no Cancel.
    ASSERT_FALSE(g_forms.empty());
    EXPECT_FALSE(g_forms[0].cancel_shown);
    EXPECT_EQ(g_forms[0].kind, fim_pftname(17));
    EXPECT_EQ(g_forms[0].name, "Red");
    EXPECT_EQ(g_forms[0].edit, "Red");
    EXPECT_FALSE(g_forms[0].apply);
    EXPECT_EQ(g_forms[0].defid, 8);
    // After Suggest Name the field holds the suggestion; a typed name becomes the current one.
    // Quitting while the form waits cancels the merge.
    g_script = {{"", false, 6}, {"Blue", false, 8}, {"", false, kQuit}};
    g_forms.clear();
    int32_t dst = new_doc(), src = new_doc();
    add_colours(doc(dst).fstlst, {"Red", "Blue"});
    add_colours(doc(src).fstlst, {"Red"});
    EXPECT_EQ(merge_colours(dst, src), MRG_CANCEL);
    ASSERT_EQ(g_forms.size(), 3u);
    EXPECT_EQ(g_forms[1].edit, "Red #2");
    EXPECT_EQ(g_forms[2].name, "Blue");
    // With uflag bit 1 nothing is asked and Replace is in force from then on.
    g_forms.clear();
    set_mmpb()->memo[17][0] = 0;
    EXPECT_EQ(merge_colours(dst, src, MRG_REPLACE), 0);
    EXPECT_TRUE(g_forms.empty());
    EXPECT_EQ(set_mmpb()->memo[17][0], 1);
    EXPECT_EQ(names(doc(dst).fstlst), (Names{"Red", "Blue"}));
}

TEST_F(Merges, CancelledMergeLeavesTheEntriesCopiedSoFarAndNoRewriting)
{
    int32_t dst = new_doc(), src = new_doc();
    add_colours(doc(dst).fstlst, {"Red"});
    add_colours(doc(src).fstlst, {"Green", "Red", "Blue"});
    int32_t sub = sub_of(src);
    int32_t g = line_frame(sub, colour(0), colour(2));
    int32_t r = line_frame(sub, colour(1), colour(1));
    int32_t green = Doc::list(doc(src).fstlst)[0];
    g_script = {{"", false, kQuit}};
    set_mmpb()->memo[17][0] = 1;
    set_mmpb()->memo[17][1] = 1;

    EXPECT_EQ(merge_colours(dst, src), MRG_CANCEL);
    // Green, before the conflict, stays in the target; nothing after it is merged.
    EXPECT_EQ(names(doc(dst).fstlst), (Names{"Red", "Green"}));
    EXPECT_TRUE(same(Doc::list(doc(dst).fstlst)[1], green));
    // The translation was not applied: the users keep the source's numbers and are not marked.
    EXPECT_EQ(index_of(read_rec<LIF>(data_of(g)).lrast), 0);
    EXPECT_EQ(index_of(read_rec<LIF>(data_of(g)).srast), 2);
    EXPECT_EQ(index_of(read_rec<LIF>(data_of(r)).lrast), 1);
    EXPECT_FALSE(marked(r));
    EXPECT_EQ(set_mmpb()->memo[17][0], 1);

    // Merging the document: the cancel ends it, the source tree goes, the copied entry lives on.
    g_script = {{"", false, kQuit}};
    EXPECT_EQ(mrg_doc(17, dst, src, 0, 0), MRG_CANCEL);
    EXPECT_FALSE(alive(src));
    EXPECT_EQ(names(doc(dst).fstlst), (Names{"Red", "Green"}));
    EXPECT_EQ(owners(green), (std::vector<int32_t>{doc(dst).fstlst | 2}));

    // Escape is the form's cancel as well, its Cancel button hidden.
    src = new_doc();
    add_colours(doc(src).fstlst, {"Red"});
    g_script = {{"", false, kEscape}};
    EXPECT_EQ(merge_colours(dst, src), MRG_CANCEL);
    EXPECT_EQ(names(doc(dst).fstlst), (Names{"Red", "Green"}));
}

TEST_F(Merges, ProcessPlanesAreFixedAndSpotColoursFollowTheirPlane)
{
    set_mmpb()->memo[19][0] = 1;
    int32_t dst = new_doc(), src = new_doc();
    auto spot = [&](int32_t hlst, const char* name, uint8_t red) {
        int32_t p = named(RK_CDS, sizeof(CDS), name);
        edit<CDS>(p, [&](CDS& c) { c.rd = rdef(0, red, 0, 0); });
        link(p, hlst);
        return p;
    };
    spot(doc(dst).plnlst, "Silver", 1);
    int32_t gold_dst = spot(doc(dst).plnlst, "Gold", 2);
    int32_t gold_src = spot(doc(src).plnlst, "Gold", 3);
    // A tint of the source's Gold, and a colour printed on the source's process plane Cyan.
    int32_t tint = add_colour(doc(src).fstlst, "Gold 40%");
    int32_t tint_cds = inline_cds(tint);
    link(gold_src, tint_cds);
    edit<CDS>(tint_cds, [](CDS& c) {
        c.hd.gstat |= 0x10;
        c.system = 3;
        c.cd.cymk = {40, 1, 2, 3};
    });
    int32_t cyan_src = Doc::list(doc(src).plnlst)[0];
    int32_t cyan_user = add_colour(doc(src).fstlst, "Sky");
    link(cyan_src, inline_cds(cyan_user));

    BMFPB b{};
    b.hlold = doc(dst).plnlst;
    b.hlnew = doc(src).plnlst;
    b.hdocnew = src;
    ASSERT_EQ(mrg_objlst(19, &b, nullptr), 0);
    ASSERT_EQ(g_forms.size(), 1u) << "process planes are never asked about";
    EXPECT_EQ(g_forms[0].name, "Gold");
    EXPECT_EQ(names(doc(dst).plnlst, dom_plnname), (Names{"Cyan", "Yellow", "Magenta", "Black", "Silver", "Gold"}));
    // The tint now lies on the target's Gold (entry 5, the source's was 4) and is rebuilt for it.
    CDS c = read_rec<CDS>(tint_cds);
    EXPECT_TRUE(same(c.plane, gold_dst));
    EXPECT_EQ(c.system, 4u);
    EXPECT_EQ(c.rd.red, 2);
    EXPECT_EQ(c.cd.bytes[3], 3);
    EXPECT_EQ(c.hd.gstat & 0x10, 0);
    EXPECT_TRUE(read_rec<FST>(tint).hd.sstat & 0x80);
    EXPECT_EQ(owners(gold_src), (std::vector<int32_t>{doc(src).plnlst | 2}));
    // The colour on Cyan moves to the target's Cyan, the same entry number.
    EXPECT_TRUE(same(read_rec<CDS>(inline_cds(cyan_user)).plane, Doc::list(doc(dst).plnlst)[0]));
    EXPECT_EQ(read_rec<CDS>(inline_cds(cyan_user)).system, 0u);

    // Plane changes reach the colour tables: the users of the colours on changed planes are marked.
    int32_t hul = 0, httab = 0;
    add_colour(doc(src).fstlst, "Plain");
    line_frame(sub_of(src), colour(0), colour(1));
    area_frame(sub_of(src), colour(2));
    ASSERT_EQ(mrg_otrans(17, doc(src).fstlst, src, MRG_TBUILD, &hul, &httab, 0, 0), 0);
    ASSERT_EQ(mrg_plntrans(doc(src).fstlst, hul, httab), 0);
    EXPECT_EQ(read_rec<FST>(tint).hd.sstat & 0x80, 0);
    EXPECT_EQ(u32_at(httab, 0), int32_t(0x80000000u));
    EXPECT_EQ(u32_at(httab, 4), int32_t(0x80000001u));
    EXPECT_EQ(u32_at(httab, 8), 2);
    EXPECT_EQ(mrg_otrans(17, doc(src).fstlst, src, MRG_TAPPLY, &hul, &httab, 0, 0), 0);
}

TEST_F(Merges, FontsAreMatchedByTheFontObject)
{
    int32_t dst = new_doc(), src = new_doc();
    DOC s = doc(src);
    const std::vector<int32_t> fonts = Doc::list(s.fntlst);  // ARIAL, ARIALBD of the defaults
    ASSERT_EQ(fonts.size(), 2u);
    // The source has ARIALBD and a font of its own.
    ASSERT_GE(dsm_unlink(fonts[0], s.fntlst), 0);
    ASSERT_EQ(dsm_fnaremove(s.fnamlst, fonts[0]), 0);
    int32_t own = make(RK_FNT);
    link(own, s.fntlst);
    ASSERT_EQ(dsm_fnains(s.fnamlst, own, 0, "OWN.TTF"), 0);
    add_style(s.stylst, "Bold", rdef(0x20, 0, 0, 0), rdef(0x20, 0, 0, 0), 0);
    add_style(s.stylst, "Own", rdef(0x20, 0, 0, 0), rdef(0x20, 0, 0, 0), 1);

    ASSERT_EQ(mrg_doc(13, dst, src, 0, 0), 0);
    DOC d = doc(dst);
    std::vector<int32_t> merged = Doc::list(d.fntlst);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_TRUE(same(merged[0], fonts[0]) && same(merged[1], fonts[1]) && same(merged[2], own));
    uint16_t type = 0;
    uint32_t off = 0;
    ASSERT_EQ(dsm_fnafind(d.fnamlst, own, &type, &off), 0);
    EXPECT_EQ(type, 0x600);
    EXPECT_EQ(name_at(d.fnamlst, off), "OWN.TTF");
    // The styles came over with the target's font numbers.
    std::vector<int32_t> styles = Doc::list(d.stylst);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(read_rec<STY>(styles[0]).sd.fntnum, 1);
    EXPECT_EQ(read_rec<STY>(styles[1]).sd.fntnum, 2);
    EXPECT_EQ(names(d.stylst, dom_styname), (Names{"Bold", "Own"}));
}

TEST_F(Merges, TextMacrosOnlyFromMacroFilesOrWhenAllEntriesAreMerged)
{
    struct {
        int16_t type;
        int16_t uflag;
        size_t macros;
    } const cases[] = {{17, 0, 0}, {10, 0, 1}, {10, MRG_REFERENCED, 0}, {1, 0, 1}, {13, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        int32_t dst = new_doc(), src = new_doc();
        link(named(RK_MAC, sizeof(MAC), "Greeting"), doc(src).tmaclst);
        ASSERT_EQ(mrg_doc(c.type, dst, src, c.uflag, 0), 0);
        EXPECT_EQ(Doc::list(doc(dst).tmaclst).size(), c.macros);
    }
}

TEST_F(Merges, SingleFrameFileReplacesTheDataOfTheTargetFrame)
{
    set_mmpb()->memo[17][0] = 1;
    int32_t dst = new_doc();
    add_colours(doc(dst).fstlst, {"Paper", "Ink"});
    int32_t target = area_frame(sub_of(dst), colour(0));
    int32_t tdat = data_of(target);
    // A vector file measured in units ten times as large: its frame, the first entry where a
    // document keeps its master pages, uses the file's Ink.
    auto file = [&] {
        int32_t src = new_doc();
        add_colours(doc(src).fstlst, {"Ink"});
        edit<DOC>(src, [](DOC& d) { d.basem.div = 1000; });
        int32_t f = area_frame(0, colour(0));
        edit<RAF>(data_of(f), [](RAF& a) { a.lwidth = 7; });
        EXPECT_EQ(dsm_glink(0, f, doc(src).mpglst), 0);
        return src;
    };
    int32_t src = file();
    ASSERT_EQ(mrg_doc(7, dst, src, 0, target), 0);
    EXPECT_FALSE(alive(src));
    EXPECT_EQ(data_of(target), tdat);
    RAF a = read_rec<RAF>(tdat);
    EXPECT_EQ(index_of(a.arast), 1);
    EXPECT_EQ(a.lwidth, 70u);
    EXPECT_EQ(names(doc(dst).fstlst), (Names{"Paper", "Ink"}));
    // Without a target frame the frame goes onto the current page, which only an open document
    // has: the file stays with the caller.
    src = file();
    EXPECT_EQ(mrg_doc(7, dst, src, 0, 0), -21);
    EXPECT_TRUE(alive(src));
}

// ---- deleting ----

TEST_F(Merges, DeletingSelectedEntriesWithAReplacement)
{
    struct Case {
        std::vector<uint32_t> selected;
        int32_t repidx;
        int32_t result;
        Names left;
        std::vector<int> users;  // the colours of the users of A, B and C afterwards
    };
    const Case cases[] = {
        {{}, -1, MRG_NOSELECTION, {"A", "B", "C", "D", "E"}, {0, 1, 2}},
        {{0, 1, 2, 3, 4}, -1, MRG_EINUSE, {"A", "B", "C", "D", "E"}, {0, 1, 2}},
        {{0}, -1, MRG_NOREPLACEMENT, {"A", "B", "C", "D", "E"}, {0, 1, 2}},
        {{0, 3}, 3, MRG_CANCEL, {"A", "B", "C", "D", "E"}, {0, 1, 2}},
        {{0}, 7, -19, {"A", "B", "C", "D", "E"}, {0, 1, 2}},
        {{4}, -1, 0, {"A", "B", "C", "D"}, {0, 1, 2}},
        {{0, 2}, 3, 0, {"B", "D", "E"}, {1, 0, 1}},
        {{3, 4}, -1, 0, {"A", "B", "C"}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.selected) + " -> " + std::to_string(c.repidx));
        int32_t hdoc = new_doc();
        int32_t hlst = doc(hdoc).fstlst;
        add_colours(hlst, {"A", "B", "C", "D", "E"});
        std::vector<int32_t> users;
        for (uint32_t i = 0; i < 3; ++i)
            users.push_back(line_frame(sub_of(hdoc), colour(i), rdef(0x20, 0, 0, 0)));
        std::vector<int32_t> entries = Doc::list(hlst);
        for (uint32_t i : c.selected)
            edit<GSH>(entries[i], [](GSH& g) { g.gstat |= 0x20; });
        int32_t hul = 0, httab = 0;
        EXPECT_EQ(mrg_odelete(17, hlst, hdoc, &hul, &httab, c.repidx, nullptr), c.result);
        ASSERT_EQ(mrg_otrans(17, hlst, hdoc, MRG_TAPPLY, &hul, &httab, 0, 0), 0);
        EXPECT_EQ(names(hlst), c.left);
        for (size_t i = 0; i < users.size(); ++i)
            EXPECT_EQ(index_of(read_rec<LIF>(data_of(users[i])).lrast), c.users[i]) << i;
    }
    int32_t empty = make(RK_GSL, RK_FST), hul = 0, httab = 0;
    EXPECT_EQ(mrg_odelete(17, empty, 0, &hul, &httab, -1, nullptr), MRG_EMPTY);
    EXPECT_EQ(mrg_otrans(17, empty, 0, MRG_TAPPLY, &hul, &httab, 0, 0), 0);
}

TEST_F(Merges, UnusedEntriesAreRemoved)
{
    int32_t hdoc = new_doc();
    DOC d = doc(hdoc);
    // Colours: B and D are unused; the users of C and E follow them down.
    add_colours(d.fstlst, {"A", "B", "C", "D", "E"});
    int32_t sub = sub_of(hdoc);
    int32_t l = line_frame(sub, colour(0), colour(2));
    int32_t e = area_frame(sub, colour(4));
    ASSERT_EQ(mrg_unused(17, d.fstlst, hdoc), 0);
    EXPECT_EQ(names(d.fstlst), (Names{"A", "C", "E"}));
    EXPECT_EQ(index_of(read_rec<LIF>(data_of(l)).srast), 1);
    EXPECT_EQ(index_of(read_rec<RAF>(data_of(e)).arast), 2);

    // Planes: the process planes stay even though nothing uses them.
    link(named(RK_CDS, sizeof(CDS), "Spot"), d.plnlst);
    ASSERT_EQ(mrg_unused(19, d.plnlst, hdoc), 0);
    EXPECT_EQ(names(d.plnlst, dom_plnname), (Names{"Cyan", "Yellow", "Magenta", "Black"}));

    // Styles: a style no text links goes.
    add_style(d.stylst, "Unused", rdef(0x20, 0, 0, 0), rdef(0x20, 0, 0, 0));
    ASSERT_EQ(mrg_unused(13, d.stylst, hdoc), 0);
    EXPECT_TRUE(Doc::list(d.stylst).empty());

    // Fonts: the second default font is used by a style; the first goes with its file name.
    std::vector<int32_t> fonts = Doc::list(d.fntlst);
    add_style(d.stylst, "Bold", rdef(0x20, 0, 0, 0), rdef(0x20, 0, 0, 0), 1);
    ASSERT_EQ(mrg_unused(5, d.fntlst, hdoc), 0);
    ASSERT_EQ(Doc::list(d.fntlst).size(), 1u);
    EXPECT_TRUE(same(Doc::list(d.fntlst)[0], fonts[1]));
    EXPECT_EQ(dsm_fnafind(d.fnamlst, fonts[0], nullptr, nullptr), -21);
    EXPECT_EQ(read_rec<STY>(Doc::list(d.stylst)[0]).sd.fntnum, 0);
}

}  // namespace
