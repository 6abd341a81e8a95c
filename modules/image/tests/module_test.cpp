// The rotation and mask modules as the kernel loads and calls them: the box's angle, toggles and
// commands on the selected picture frames of the current page, the kept source frame, mask groups
// made, inverted and dissolved, and both surviving a save and a load.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imagedesk.h"
#include "bardesk.h"
#include "vxk/docfile.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxtest/support.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"

namespace {

// Each id serves twice: it names the module whose box is activated or clicked, and it is the key
// under which record_of looks up the data that module hung on a frame.
constexpr uint32_t kTurn = vx_fourcc("TURN");
constexpr uint32_t kMaskId = vx_fourcc("MASK");
// Item numbers count per box, so the same number means different commands: 15 is kRotate here and
// kInvert in the mask box, 18 is kCut and kCreate, 19 is kPaste and kDissolve. Send these through
// turn() and those of the next line through mask().
constexpr uint8_t kAnti = 0, kMasking = 1, kRotate = 15, kCopy = 16, kCut = 18, kPaste = 19, kDelete = 20;
constexpr uint8_t kInvert = 15, kCreate = 18, kDissolve = 19;

// The alert texts are compared for exact equality with what alerts_shown() returns, so a change of
// wording or punctuation in a module has to be made here too.
const std::string kIllegalType =
    "The anti-aliasing function can only be used on monochrome images. Do you want to rotate this image without "
    "anti-aliasing?";
const std::string kNoFrame = "Please select at least one bitmap frame.";
const std::string kNoSource = "Unrotate is not possible because the original image is not available.";
const std::string kAbort = "Do you want to abort the image rotation process?";
const std::string kOneFrame = "Select at least two frames for this function.";

using imgdesk::Raster;

// Fixture for both modules. A test makes pictures on the current page, clicks box items through
// turn() and mask(), then inspects the page's list through frames(), where position is stacking
// order, bottom-most first.
class ImageModules : public layouttest::BarModules {
protected:
    ImageModules() : BarModules({"rotate.vxm", "mask.vxm"}) {}
    void SetUp() override
    {
        BarModules::SetUp();
        activate_module(kTurn);
        // Taken before a test adds anything, because frames() subtracts this list from the page's.
        // It holds handles of this document only and means nothing for one loaded later.
        initial_ = vxt::inline_list(page_sub());
    }
    // A picture frame on the current page, selected unless told.
    int32_t picture(CLR box, uint32_t w, uint32_t h, uint8_t esize, const imgdesk::Pixel& px, bool sel = true)
    {
        const int32_t f = imgdesk::picture_frame(page_sub(), box, w, h, esize, px);
        if (sel)
            select(f);
        return f;
    }
    static void turn(uint8_t item) { box_click(kTurn, 0, item); }
    static void mask(uint8_t item) { box_click(kMaskId, 0, item); }
    // The angle typed into the box's field.
    void angle(const char* typed)
    {
        // The handler has to be in place before the click, since the dialog is answered while
        // box_click runs. It is taken out again afterwards, so it never outlives the typed pointer
        // it captured and no later dialog gets typed into.
        on_dialog = [typed](HWND d) {
            SetDlgItemTextA(d, 8, typed);
            vxwin_dialog_press(d, IDOK);
        };
        box_click(kTurn, 0, 0, MIT_MEDIT);
        on_dialog = nullptr;
    }
    // The page's frames but those a new document comes with.
    std::vector<int32_t> frames() const
    {
        std::vector<int32_t> v;
        // Filters by handle and keeps list order, so tests can check both which frames exist and
        // where they stand. Members of a group are not listed here, only the group itself.
        for (int32_t f : vxt::inline_list(page_sub()))
            if (std::find(initial_.begin(), initial_.end(), f) == initial_.end())
                v.push_back(f);
        return v;
    }
    std::vector<int32_t> initial_;
    // A group is read like a page: its handle is the list its member frames stand on.
    static std::vector<int32_t> members(int32_t g) { return vxt::inline_list(g); }
    static CLR box_of(int32_t f)
    {
        const FRH r = vxt::frame(f);
        return CLR{r.xpos, r.ypos, r.width, r.height};
    }
    static bool selected(int32_t f) { return (vxt::frame(f).hd.gstat & FRH_SELECTED) != 0; }
    // The module data record of a frame for module id, 0 for none.
    static int32_t record_of(int32_t f, uint32_t id)
    {
        int32_t idx = -1;
        XSD x{};
        // A negative result means no record with this id; it becomes 0 so that callers can simply
        // compare with 0.
        return fre_xmd(f, 0, int32_t(id), &idx, &x) >= 0 ? x.hxmd : 0;
    }
    static uint32_t frame_data_kind(int32_t f)
    {
        uint8_t type = 0, stype = 0;
        EXPECT_EQ(dom_frtype(f, &type, &stype, nullptr), 0);
        return type;
    }
};

// Rows start with ink in column 0; the other pixels form an asymmetric pattern.
uint32_t mono(uint32_t x, uint32_t y) { return x == 0 || (x + y) % 3 == 0 ? 0u : 1u; }

TEST_F(ImageModules, TheAngleFieldTurnsByWhatIsTyped)
{
    const struct {
        const char* typed;
        // Whether width and height change places, as they do for an odd number of quarter turns.
        bool swaps;
    } cases[] = {{"-90", true}, {"0", false}, {"450", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int32_t f = picture(CLR{1000, 1000, 4000, 3000}, 4, 3, 0, mono);
        angle(c.typed);
        turn(kRotate);
        // One frame means the source has left the page and the turned one stands in its stead.
        ASSERT_EQ(frames().size(), 1u);
        const int32_t t = frames()[0];
        EXPECT_NE(t, f) << "a new frame, also for 0";
        const Raster r = imgdesk::raster_of(t);
        ASSERT_EQ(std::make_pair(r.w, r.h), c.swaps ? std::make_pair(3u, 4u) : std::make_pair(4u, 3u));
        for (uint32_t i = 0; i < r.h; ++i)
            for (uint32_t j = 0; j < r.w; ++j) {
                // -90 is 270 degrees counter-clockwise; 450 is 90.
                const bool minus = std::string(c.typed) == "-90";
                // Maps a result pixel back to its source. For 450 the result's top left, i = j =
                // 0, comes from source (3, 0), the top right corner, so the picture turned
                // counter-clockwise. For -90 it comes from (0, 2), the bottom left.
                const uint32_t x = !c.swaps ? j : minus ? i : 3 - i, y = !c.swaps ? i : minus ? 2 - j : j;
                ASSERT_EQ(r.at(j, i), mono(x, y)) << j << "," << i;
            }
        const CLR b = box_of(t);
        EXPECT_EQ(std::make_pair(b.w, b.h), c.swaps ? std::make_pair(3000u, 4000u) : std::make_pair(4000u, 3000u));
        EXPECT_TRUE(alerts_shown().empty());
        // Empties the page for the next case, which again expects exactly one frame. The unlink
        // has to report that no owner is left before the frame may be deleted.
        ASSERT_EQ(dsm_unlink(t, page_sub()), DSM_NOOWNER);
        dsm_odelete(t);
    }
}

TEST_F(ImageModules, AntiAliasingAsksOnceForAFrameThatIsNotMonochrome)
{
    const int32_t grey = picture(CLR{0, 0, 2000, 2000}, 8, 8, 1, [](uint32_t x, uint32_t) { return 30 * x; });
    const int32_t bw = picture(CLR{3000, 0, 2000, 2000}, 8, 8, 0, mono);
    turn(kAnti);
    answers = {2};  // Cancel
    turn(kRotate);
    // One question for two selected frames: only the grey one raises it, the monochrome one is
    // blended without asking.
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kIllegalType});
    const std::vector<int32_t> now = frames();
    // Cancel skips just the frame asked about; the run goes on to the next one.
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], grey) << "left as it was";
    EXPECT_NE(now[1], bw);
    EXPECT_EQ(imgdesk::raster_of(now[1]).esize, 1) << "the monochrome frame was blended into grey";
    EXPECT_TRUE(selected(now[1])) << "selected in its source's place";
    // Rotate instead goes on without anti-aliasing.
    vxt::edit<FRH>(now[1], [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    // Only the grey frame is still selected, so this run shows the other answer on it alone.
    answers = {1};
    turn(kRotate);
    // Again exactly one entry although the first run had one too, so alerts_shown() gives only the
    // alerts since its last call.
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kIllegalType});
    EXPECT_NE(frames()[0], grey);
    EXPECT_EQ(imgdesk::raster_of(frames()[0]).esize, 1);
}

TEST_F(ImageModules, CopyAndRotateAppendsTheTurnedFrame)
{
    const int32_t f = picture(CLR{0, 0, 2000, 1000}, 6, 3, 3, [](uint32_t x, uint32_t) { return picdesk::rgb(uint8_t(40 * x), 0, 0); });
    angle("30");
    turn(kCopy);
    const std::vector<int32_t> now = frames();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], f);
    EXPECT_TRUE(selected(f)) << "the source stays selected";
    EXPECT_EQ(imgdesk::raster_of(now[1]).esize, 3);
    // The source is still on the page, so the copy keeps no record of it.
    EXPECT_EQ(record_of(now[1], kTurn), 0);
}

TEST_F(ImageModules, RotateAndCutKeepsTheSourceForPasteOriginal)
{
    const int32_t f = picture(CLR{500, 500, 2000, 1000}, 6, 3, 0, mono);
    // Without a kept source there is nothing to paste or delete.
    turn(kDelete);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoSource});
    angle("90");
    turn(kCut);
    ASSERT_EQ(frames().size(), 1u);
    const int32_t t = frames()[0];
    const int32_t rec = record_of(t, kTurn);
    ASSERT_NE(rec, 0);
    const XMD x = vxt::read_rec<XMD>(rec);
    EXPECT_EQ(std::make_tuple(x.xid, x.vnum, x.hicn, x.ctype), std::make_tuple(0, uint16_t(0x100), 0, int16_t(2)));
    int32_t kept = 0;
    // The record's first element is the original frame itself, with the same handle, not a copy of
    // it.
    ASSERT_EQ(dsm_lstsub(rec, 0, &kept), 0);
    EXPECT_EQ(kept, f);

    // Read before the paste, which takes t off the page.
    const CLR turned_box = box_of(t);
    select(t);
    turn(kPaste);
    ASSERT_EQ(frames(), std::vector<int32_t>{f});
    EXPECT_EQ(box_of(f), turned_box) << "stretched to the turned box";
    EXPECT_TRUE(alerts_shown().empty());

    // Delete Saved Image drops the record and the source with it.
    turn(kCut);
    const int32_t t2 = frames()[0];
    select(t2);
    turn(kDelete);
    // Only the kept source goes; the turned picture stays under the same handle.
    EXPECT_EQ(frames(), std::vector<int32_t>{t2});
    EXPECT_EQ(record_of(t2, kTurn), 0);
}

TEST_F(ImageModules, MaskingGroupsTheTurnedPictureWithItsMask)
{
    picture(CLR{0, 0, 3000, 2000}, 6, 4, 1, [](uint32_t x, uint32_t y) { return 20 * x + y; });
    turn(kMasking);
    angle("30");
    turn(kRotate);
    // Picture and mask count as one here, because both stand on the group's list.
    ASSERT_EQ(frames().size(), 1u);
    const int32_t g = frames()[0];
    const FRH gh = vxt::frame(g);
    EXPECT_EQ(std::make_pair(gh.hd.type, gh.hd.stype), std::make_pair(RK_FRH, uint8_t(4)));
    const std::vector<int32_t> m = members(g);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(imgdesk::raster_of(m[0]).esize, 1) << "the turned picture first";
    // The mask has one bit per pixel whatever the picture's depth, so the two members can be told
    // apart by esize.
    EXPECT_EQ(imgdesk::raster_of(m[1]).esize, 0) << "then its mask";
    for (int32_t f : m)
        EXPECT_EQ(box_of(f), box_of(g));
}

TEST_F(ImageModules, CommandsNeedAPictureFrameAndADocument)
{
    picture(CLR{0, 0, 1000, 1000}, 4, 4, 0, mono, false);
    for (uint8_t cmd : {kRotate, kCopy, kCut, kPaste}) {
        turn(cmd);
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoFrame}) << int(cmd);
    }
    // A picture of a depth the engine has no kernel for is refused before anything is made.
    const int32_t odd = picture(CLR{0, 0, 1000, 1000}, 4, 4, 2, mono);
    turn(kRotate);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#2"});
    // The refused picture keeps its handle and its place at the end of the list.
    EXPECT_EQ(frames().back(), odd);

    // This has to come last: with the current document released, nothing below may read the page.
    pgm_rel(pgm_gchdoc());
    turn(kRotate);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#43"});
}

TEST_F(ImageModules, AConfirmedAbortLeavesThePageAsItWas)
{
    const int32_t f = picture(CLR{0, 0, 2000, 2000}, 20, 20, 1, [](uint32_t x, uint32_t y) { return x * y; });
    turn(kMasking);
    answers = {1};  // Yes
    // The keys go down before the command because the rotation runs entirely inside turn(); held
    // together they bring up the abort question.
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    turn(kCut);
    // Released again so that later input does not find them held.
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, FALSE);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kAbort}) << "the abort itself is not reported";
    EXPECT_EQ(frames(), std::vector<int32_t>{f});
    EXPECT_EQ(record_of(f, kTurn), 0);
}

// ---- mask groups ----

class MaskGroups : public ImageModules {
protected:
    void SetUp() override
    {
        // The base SetUp activates the rotation module, so the mask module is activated after it.
        // Tests needing both switch back and forth.
        ImageModules::SetUp();
        activate_module(kMaskId);
    }
};

TEST_F(MaskGroups, CreateMaskGroupsTheSelectionBottomMostFirst)
{
    const int32_t a = picture(CLR{0, 0, 3000, 3000}, 4, 4, 0, mono);
    // Unselected and between a and b in the list, to show that grouping passes over it.
    const int32_t other = picture(CLR{9000, 0, 1000, 1000}, 4, 4, 0, mono, false);
    const int32_t b = picture(CLR{1000, 1000, 5000, 500}, 4, 4, 0, mono);
    const int32_t c = picture(CLR{2000, 2000, 500, 5000}, 4, 4, 1, mono);
    vxt::edit<FRH>(a, [](FRH& r) { r.wrmode = 7; });
    mask(kCreate);
    ASSERT_EQ(frames().size(), 2u);
    // The group ends up above this frame, although its lowest member, a, was below it.
    EXPECT_EQ(frames()[0], other);
    const int32_t g = frames()[1];
    EXPECT_EQ(vxt::frame(g).hd.stype, 4);
    EXPECT_EQ(members(g), (std::vector<int32_t>{a, b, c}));
    // The box is a's 3000 x 3000; a union with b, reaching x = 6000, and c, reaching y = 7000,
    // would be 6000 x 7000.
    EXPECT_EQ(box_of(g), box_of(a)) << "the bottom-most frame's box, not the union";
    EXPECT_EQ(vxt::frame(g).wrmode, 7);
    EXPECT_TRUE(selected(g));
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(MaskGroups, OneFrameIsNotEnough)
{
    const int32_t a = picture(CLR{0, 0, 3000, 3000}, 4, 4, 0, mono);
    mask(kCreate);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kOneFrame});
    EXPECT_EQ(frames(), std::vector<int32_t>{a});
}

TEST_F(MaskGroups, InvertingTwiceLeavesTheGroupAsItWas)
{
    picture(CLR{0, 0, 3000, 3000}, 4, 4, 0, mono);
    picture(CLR{500, 500, 1000, 1000}, 4, 4, 0, mono);
    mask(kCreate);
    const int32_t g = frames()[0];
    const std::vector<int32_t> before = members(g);
    // The whole header is kept, so that the comparison after the second inversion catches a change
    // in any field.
    const FRH head = vxt::frame(g);

    mask(kInvert);
    const std::vector<int32_t> inverted = members(g);
    ASSERT_EQ(inverted.size(), 3u);
    // Inverting appends one frame on top of the members; its module record is what marks it as the
    // added one.
    const int32_t inv = inverted[2];
    const int32_t rec = record_of(inv, kMaskId);
    ASSERT_NE(rec, 0);
    const XMD x = vxt::read_rec<XMD>(rec);
    EXPECT_EQ(std::make_tuple(x.xid, x.vnum, x.ctype), std::make_tuple(0, uint16_t(1), int16_t(4)));
    const FRH ih = vxt::frame(inv);
    EXPECT_EQ(std::make_tuple(ih.hd.stype, ih.angle, ih.wrmode), std::make_tuple(uint8_t(1), uint16_t(0), uint16_t(6)));
    const Raster px = imgdesk::raster_of(inv);
    // A single 0 bit is enough, since the picture is stretched over its frame's box.
    EXPECT_EQ(std::make_tuple(px.w, px.h, px.esize, px.at(0, 0)), std::make_tuple(1u, 1u, uint8_t(0), 0u));
    uint32_t size = 0;
    int32_t part = 0;
    ASSERT_EQ(emm_get(vxt::data_of(inv), sizeof(BMH), 4, &part), 0);
    ASSERT_EQ(emm_size(part, &size), 0);
    // The part starts with its BMP header, so the size counts that header and the row together.
    EXPECT_EQ(size, 20u) << "one whole padded row";

    mask(kInvert);
    // The second inversion removes the added frame and leaves the others with their handles and
    // order.
    EXPECT_EQ(members(g), before);
    const FRH again = vxt::frame(g);
    EXPECT_EQ(std::memcmp(&again, &head, sizeof head), 0);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(MaskGroups, DissolvingReturnsTheFramesWithTheGroupsWriteMode)
{
    // An inverted group of three frames, and a group the rotation module made.
    const int32_t a = picture(CLR{0, 0, 3000, 3000}, 4, 4, 0, mono);
    const int32_t b = picture(CLR{500, 500, 1000, 1000}, 4, 4, 0, mono);
    const int32_t c = picture(CLR{700, 700, 1000, 1000}, 4, 4, 0, mono);
    mask(kCreate);
    const int32_t g = frames()[0];
    mask(kInvert);
    vxt::edit<FRH>(g, [](FRH& r) { r.wrmode = 7; });
    mask(kDissolve);
    // The frame added by inverting is gone too; only the original members return.
    EXPECT_EQ(frames(), (std::vector<int32_t>{a, b, c}));
    // The mode was changed on the group after grouping, so 7 can only have come from there. It
    // goes to the bottom-most frame, the one a new group takes its mode from.
    EXPECT_EQ(vxt::frame(a).wrmode, 7);

    // Leaves d, made next, as the only selected frame for the rotation.
    for (int32_t f : frames())
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t d = picture(CLR{0, 5000, 2000, 1000}, 6, 3, 0, mono);
    activate_module(kTurn);
    turn(kMasking);
    turn(kRotate);
    const int32_t rg = frames().back();
    const std::vector<int32_t> turned = members(rg);
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_NE(turned[0], d);
    select(rg);
    activate_module(kMaskId);
    mask(kDissolve);
    // The members take the group's place at the end of the page, in their order within the group.
    EXPECT_EQ(frames(), (std::vector<int32_t>{a, b, c, turned[0], turned[1]}));
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(MaskGroups, GroupsAndKeptSourcesSurviveSavingAndLoading)
{
    picture(CLR{0, 0, 3000, 3000}, 4, 4, 0, mono);
    picture(CLR{500, 500, 1000, 1000}, 4, 4, 0, mono);
    mask(kCreate);
    mask(kInvert);
    // The group must not be selected when the rotation module cuts the picture made next.
    for (int32_t f : frames())
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    picture(CLR{0, 5000, 2000, 1000}, 6, 3, 0, mono);
    activate_module(kTurn);
    turn(kCut);

    vxtest::TempDir tmp;
    // A named string, because dem_save is given a pointer into it.
    const std::string file = (tmp / "masked.vdk").string();
    ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), FT_DOCUMENT, doc, nullptr), 0);
    ASSERT_NE(load_doc(tmp / "masked.vdk"), 0);
    // The loaded page: the frame every new document has, the group, the turned picture.
    std::vector<int32_t> now = vxt::inline_list(page_sub());
    // Loading gives new handles, so frames() cannot filter by initial_ here; the count is checked
    // and the last two entries are taken instead.
    ASSERT_EQ(now.size(), initial_.size() + 2);
    now.erase(now.begin(), now.end() - 2);
    EXPECT_EQ(vxt::frame(now[0]).hd.stype, 4);
    const std::vector<int32_t> m = members(now[0]);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_NE(record_of(m[2], kMaskId), 0) << "still inverted";
    const int32_t rec = record_of(now[1], kTurn);
    ASSERT_NE(rec, 0);
    int32_t kept = 0;
    ASSERT_EQ(dsm_lstsub(rec, 0, &kept), 0);
    // The handle is new as well, so the source is recognised by its width of 6 pixels.
    EXPECT_EQ(imgdesk::raster_of(kept).w, 6u) << "the source came back with it";
}

}  // namespace
