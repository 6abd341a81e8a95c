// Text styles: found in the document's list or made there, linked to the text with a count, taken
// back whole when a step fails, and named automatically.

#include "textfix.h"
#include "vxk/measure.h"

namespace {

using namespace tx;
using vxt::bytes_of;
using vxt::make;

// Font list "ARIAL.TTF", "TIMES.TTF"; colour list "Red"; an empty style list.
class Styles : public vxt::StoreTest {
protected:
    // Builds the smallest document from which a style can be named: the name needs a font file, a
    // size in points and perhaps a listed colour, and these are reached through lists linked to
    // the document.
    void SetUp() override
    {
        StoreTest::SetUp();
        mca_mset(MEA_BASE, 1, 10000);
        // Makes one point 3760 units, which the sizes in the expected names rely on: 45120 / 3760
        // = 12.00.
        mca_mset(MEA_FONT, 3760, 1);
        set_mmpb()->sflags = 0;
        doc = make(RK_DOC);
        stylst = make(RK_GSL, RK_STY);
        int32_t fntlst = make(RK_GSL, RK_FNT), fna = make(RK_FNA), fstlst = make(RK_GSL, RK_FST);
        for (int32_t l : {stylst, fntlst, fna, fstlst})
            ASSERT_EQ(dsm_link(l, doc), 0);
        for (const char* file : {"ARIAL.TTF", "TIMES.TTF"}) {
            int32_t f = make(RK_FNT);
            ASSERT_EQ(dsm_link(f, fntlst), 0);
            // The file name is kept in the separate name list under the font's handle, not in the
            // font block.
            ASSERT_EQ(dsm_fnains(fna, f, 0, file), 0);
        }
        int32_t red = make(RK_FST);
        // The colour's name follows its fixed record, so the block grows by 4 bytes for "Red" and
        // its null byte before the name is written.
        ASSERT_GE(emm_resz(red, sizeof(FST) + 4, nullptr), 0);
        ASSERT_EQ(emm_put(red, sizeof(FST), 4, "Red"), 0);
        ASSERT_EQ(dsm_link(red, fstlst), 0);
    }

    // The defaults give the name part "ARIAL 12.00 Udl R0 G0 B0": font 0, 12 points, effect bit 1,
    // and a zeroed colour record read as black.
    static STYD styd(uint32_t flags = 0x1, uint16_t font = 0, uint32_t height = 45120)
    {
        STYD s{};
        s.flags = flags;
        s.fntnum = font;
        s.fheight = height;
        s.confac = 100000;
        return s;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> v;
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(stylst, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            char buf[260];
            EXPECT_EQ(dom_styname(stylst, i, buf), 0);
            v.push_back(buf);
        }
        return v;
    }

    // txt_style as its callers use it: the text locked for writing around the call.
    int32_t style_in(int32_t t, const STYD& sd, const char* pname, uint32_t* pnum, const char* pid = nullptr)
    {
        void* p;
        uint32_t size;
        // txt_style expects the text locked by its caller. It may add a link and so move the
        // stream, which is why it returns a new pointer and offset.
        EXPECT_EQ(emm_write(t, &p, &size), 0);
        uint8_t* pt = nullptr;
        uint32_t off = 0;
        int32_t r = txt_style(t, &sd, pname, doc, &pt, &off, pnum, pid);
        // Locked again on return, whatever the result.
        EXPECT_EQ(emm_write(t, &p, &size), EMM_ELOCK);
        EXPECT_EQ(emm_ewrite(t), 0);
        if (r == 0) {
            // Each link takes 8 bytes before the stream, so a newly added style has to show in the
            // returned offset.
            EXPECT_EQ(off, sizeof(TXT) + 8 * read_rec_nsty(t));
        }
        return r;
    }

    static uint32_t read_rec_nsty(int32_t t) { return vxt::read_rec<TXT>(t).nsty; }

    int32_t doc = 0, stylst = 0;
};

TEST_F(Styles, FoundByAllEightyBytesOrMade)
{
    int32_t t = make_text(ruler() + "x");
    // Starts at 99 so that the expected index 0 has to be written by the call.
    uint32_t num = 99;
    ASSERT_EQ(style_in(t, styd(), nullptr, &num, "Body"), 0);
    EXPECT_EQ(num, 0u);
    // The same data without an identifier finds the style named with "Body": the name takes no
    // part in the comparison. The link count rises to 2 and no second entry appears.
    ASSERT_EQ(style_in(t, styd(), nullptr, &num), 0);
    EXPECT_EQ(num, 0u);
    EXPECT_EQ(names(), std::vector<std::string>{"Body ARIAL 12.00 Udl R0 G0 B0"});
    EXPECT_EQ(links_of(t).n, std::vector<uint32_t>{2});

    // A difference in the reserved field alone makes another style.
    STYD other = styd();
    other.resvd = 1;
    // A name given outright is used as it is, while the identifier "Body" above was put in front
    // of a generated name.
    ASSERT_EQ(style_in(t, other, "Quote", &num), 0);
    EXPECT_EQ(num, 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body ARIAL 12.00 Udl R0 G0 B0", "Quote"}));
    EXPECT_EQ(links_of(t).n, (std::vector<uint32_t>{2, 1}));

    // With this flag set, a style made by the call gets type 2. The first one was made before and
    // stays type 1.
    set_mmpb()->sflags = 0x2;
    ASSERT_EQ(style_in(t, styd(0x4), nullptr, &num), 0);
    EXPECT_EQ(vxt::read_rec<GSH>(links_of(t).h[2]).stype, 2);
    EXPECT_EQ(vxt::read_rec<GSH>(links_of(t).h[0]).stype, 1);
}

TEST_F(Styles, FailureAtAnyStepLeavesEverythingAsItWas)
{
    // This style is linked to the text but is not in the document's list, so after success the
    // list holds just the new one.
    int32_t held = make(RK_STY);
    int32_t t = make_text(ruler() + style(0) + "x", {held});
    int failures = 0;
    // Each round lets the n-th allocation fail, moving the failure one step further until the call
    // gets through. Because a failed round must restore everything, the next one starts from the
    // same state.
    for (int n = 1; n < 40; ++n) {
        std::string text = bytes_of(t), list = bytes_of(stylst);
        int blocks = live_blocks();
        vxt::fail_allocation(n);
        uint32_t num;
        int32_t r = style_in(t, styd(0x8), nullptr, &num, "New");
        // Switched off before the checks, so that the comparisons below cannot run into the
        // planned failure.
        vxt::fail_allocation(0);
        if (r == 0) {
            EXPECT_EQ(names(), std::vector<std::string>{"New ARIAL 12.00 Sup R0 G0 B0"});
            break;
        }
        ++failures;
        EXPECT_EQ(r, EMM_ENOMEM) << n;
        EXPECT_EQ(bytes_of(t), text) << n;
        EXPECT_EQ(bytes_of(stylst), list) << n;
        EXPECT_EQ(live_blocks(), blocks) << n;
    }
    // At least the new style itself and the owner list it needs once the text shares it.
    EXPECT_GE(failures, 2);
}

TEST_F(Styles, AutomaticNames)
{
    // A grey in view 4 is named by one number, its distance from white in per cent: (255 - 128) /
    // 255 = 49.8.
    RDEF grey{};
    grey.view = 4;
    grey.red = grey.green = grey.blue = 128;
    // Spec 1 refers to the colour list, here entry 0, so the name shows "Red"; spec 2 below shows
    // as "None".
    RDEF listed{};
    listed.spec = 1;
    RDEF none{};
    none.spec = 2;
    // A name is put together from the identifier if given, the font file without its extension,
    // the size, the effects in bit order and the colour. 0x7F sets all seven effects, and 39480 /
    // 3760 gives 10.50.
    struct {
        uint32_t flags;
        uint16_t font;
        uint32_t height;
        RDEF colour;
        const char* pid;
        const char* name;
    } const cases[] = {
        {0x1, 0, 45120, RDEF{}, "Head", "Head ARIAL 12.00 Udl R0 G0 B0"},
        {0x7F, 1, 39480, grey, nullptr, "TIMES 10.50 Udl Out Shd Sup Sub Cnd Skw 49.8"},
        {0x0, 0, 37600, listed, nullptr, "ARIAL 10.00 Red"},
        {0x20, 1, 3760, none, "x", "x TIMES 1.00 Cnd None"},
    };
    for (const auto& c : cases) {
        STYD sd = styd(c.flags, c.font, c.height);
        sd.trdef = c.colour;
        int32_t h = make(RK_STY);
        ASSERT_EQ(emm_put(h, sizeof(GSH), sizeof(STYD), &sd), 0);
        // The style is in no list yet and none is passed, so the font cannot be looked up. The
        // call must fail without touching the name, still a single null byte.
        EXPECT_LT(txt_sname(h, 0, c.pid), 0) << "no current document and no default fonts";
        EXPECT_EQ(bytes_of(h).substr(sizeof(STY)), std::string(1, '\0')) << "the old name stays";
        ASSERT_EQ(dsm_link(h, stylst), 0);
        ASSERT_EQ(txt_sname(h, stylst, c.pid), 0);
        EXPECT_EQ(bytes_of(h).substr(sizeof(STY)), std::string(c.name) + '\0');
    }
    // The same name again in the list gets a number; the style named keeps its own.
    int32_t twin = make(RK_STY);
    // The same data and identifier as the first row, whose style is still in the list, so the
    // generated name is already taken.
    STYD sd = styd();
    ASSERT_EQ(emm_put(twin, sizeof(GSH), sizeof(STYD), &sd), 0);
    ASSERT_EQ(dsm_link(twin, stylst), 0);
    ASSERT_EQ(txt_sname(twin, stylst, "Head"), 0);
    EXPECT_EQ(names().back(), "Head ARIAL 12.00 Udl R0 G0 B0 #2");
    // Naming it again must leave its own entry out of the search; otherwise "#2" would look taken
    // and the number would grow with each call.
    ASSERT_EQ(txt_sname(twin, stylst, "Head"), 0);
    EXPECT_EQ(names().back(), "Head ARIAL 12.00 Udl R0 G0 B0 #2");
}

}  // namespace
