// The filter plug-ins as the host drives them: loaded with LoadLibrary, filter_entry found with
// GetProcAddress, initialised with the host's button image, their dialogs run on pictures of the
// current page and answered through the dialog hook, and the filtered pictures read back.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bardesk.h"
#include "fltapi.h"
#include "fltcore.h"
#include "imagedesk.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/screen.h"
#include "vxtest/support.h"
#include "vxwin/testing.h"

namespace {

constexpr uint32_t kGeneric = 0x4647454E, kEffect = 0x46454646, kSharpen = 0x46534841, kEmboss = 0x46454D42;
constexpr int kOk = 11, kCancel = 2, kPreviewBtn = 14, kPreview = 10;
// Control numbers as in the plug-ins' dialogs. 15 is bias, percentage or depth, depending on whose
// dialog is open.
constexpr int kBias = 15, kDivider = 16, kLoad = 20, kSave = 22, kClear = 23, kSymmetry = 24, kInvert = 25, kCell = 100;
constexpr int kPercent = 15, kScroll = 16, kDepth = 15, kDirection = 100;
constexpr int kSelectorName = 101;  // the file selector's name field

const char* const kPaletteText =
    "Image manipulation cannot be performed on a palette image. Do you wish to convert it to a True Color image?";

using imgdesk::Raster;

// A loaded plug-in with what the test holds for it: the module and the button buffer, both given
// back by unload, which leaves lib null so that a second unload does nothing.
struct Filter {
    HMODULE lib = nullptr;
    FILTER_ENTRY entry = nullptr;
    uint32_t id = 0;
    int32_t init = 0;
    int32_t button = 0;  // the host's image buffer
    ORD ord{};
};

// Runs plug-ins inside a test. exec blocks until the filter's dialog has ended, so a test first
// queues one step per expected dialog; the hook set in SetUp hands each opening dialog the next
// one. picture makes the frame to filter, and pixels reads it back afterwards. TearDown unloads
// whatever is still loaded.
class Plugins : public layouttest::BarModules {
protected:
    Plugins() : BarModules({}) {}
    void SetUp() override
    {
        BarModules::SetUp();
        on_dialog = [this](HWND d) {
            // A dialog nobody queued a step for is cancelled, so it can't hold up the test.
            if (steps.empty()) {
                vxwin_dialog_press(d, IDCANCEL);
                return;
            }
            // Taken off the queue before it runs, because a step may open a further dialog, as
            // Load does with the file selector, and that one needs the next step.
            auto step = std::move(steps.front());
            steps.pop_front();
            step(d);
        };
    }
    void TearDown() override
    {
        // The plug-ins go before the base class takes down what its SetUp built; those a test has
        // unloaded already are skipped.
        for (Filter& f : loaded)
            unload(f);
        loaded.clear();
        BarModules::TearDown();
    }

    Filter& load(const char* file)
    {
        Filter f;
        f.lib = LoadLibraryA((std::string(VX_MODULE_DIR) + "/" + file).c_str());
        // load answers a reference, so it can't use ASSERT, which needs a void function; failures
        // are recorded and the run goes on.
        EXPECT_NE(f.lib, nullptr) << file;
        f.entry = reinterpret_cast<FILTER_ENTRY>(GetProcAddress(f.lib, "filter_entry"));
        EXPECT_NE(f.entry, nullptr) << file;
        f.ord = *ord_std();
        // The host's description of a 32-bit button image: the sizes must be set before ord_swidth
        // and ord_memsize, which work from them, and the buffer must be attached before FLT_INIT,
        // which fills it.
        f.ord.width = FLT_BUTTON_W;
        f.ord.height = FLT_BUTTON_H;
        f.ord.esize = 3;
        f.ord.nplanes = 1;
        f.ord._sys = ORDSYS{};
        ord_swidth(&f.ord);
        EXPECT_EQ(emm_alloc(ord_memsize(&f.ord), 0, &f.button, nullptr), 0);
        f.ord.bufh = f.button;
        FIPB pb{sizeof(FIPB), FLT_VERSION, 0, &f.ord, f.lib, usi_gthwnd(), 0};
        f.init = f.entry(FLT_INIT, &pb);
        // The plug-in reports its id through the parameter block, so it is read after the call.
        f.id = pb.flt_id;
        loaded.push_back(f);
        return loaded.back();
    }
    static void unload(Filter& f)
    {
        if (!f.lib)
            return;
        // The exit call runs code in the module and so has to come before FreeLibrary; the button
        // buffer goes last, when the plug-in can no longer use it.
        EXPECT_EQ(f.entry(FLT_EXIT, nullptr), 0);
        FreeLibrary(f.lib);
        emm_rel(f.button);
        f.lib = nullptr;
    }
    static int32_t exec(const Filter& f, int32_t hbmh)
    {
        // Answers what the filter answers: in the tests below 0 after OK, -1 after Cancel and -2
        // for a failure or a declined conversion.
        FDPB pb{sizeof(FDPB), hbmh, usi_gthwnd()};
        return f.entry(FLT_EXEC, &pb);
    }
    // A picture frame of w x h pixels of esize on the current page, and its picture.
    int32_t picture(uint32_t w, uint32_t h, uint8_t esize, const imgdesk::Pixel& px)
    {
        // Kept in frame for pixels(); a second call in the same test makes a new frame and
        // pixels() follows it.
        frame = imgdesk::picture_frame(page_sub(), CLR{1000, 1000, 4000, 3000}, w, h, esize, px);
        return vxt::data_of(frame);
    }
    Raster pixels() const { return imgdesk::raster_of(frame); }

    // ---- in a dialog ----
    static void click(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }
    // Typed into a field that has the focus, then left.
    static void type(HWND d, int id, const char* text)
    {
        // Focus comes first: it makes the generic dialog note the field, without which the change
        // wouldn't be mirrored. EN_KILLFOCUS is then sent by hand, as it is on this message that
        // the sharpen and effect dialogs take the number.
        SetFocus(GetDlgItem(d, id));
        SetDlgItemTextA(d, id, text);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(GetDlgItem(d, id)));
    }
    static void set_matrix(HWND d, const std::vector<int>& m)
    {
        SetFocus(GetDlgItem(d, kOk));  // no field has the focus: nothing propagates
        for (int i = 0; i < 25; ++i)
            SetDlgItemTextA(d, kCell + i, std::to_string(m[size_t(i)]).c_str());
    }
    static std::string text(HWND d, int id) { return text_of(d, id); }
    // The 25 matrix fields as they read.
    static std::vector<std::string> matrix_texts(HWND d)
    {
        std::vector<std::string> v;
        for (int i = 0; i < 25; ++i)
            v.push_back(text(d, kCell + i));
        return v;
    }
    // The focus in field id with its whole text selected.
    static bool held(HWND d, int id)
    {
        // EM_GETSEL packs the start of the selection into the low word and its end into the high
        // word; "40000" wholly selected is 0 and 5.
        return GetFocus() == GetDlgItem(d, id) &&
               DWORD(SendDlgItemMessageA(d, id, EM_GETSEL, 0, 0)) == DWORD(MAKELONG(0, text(d, id).size()));
    }
    // Pixels of the preview control as 0xRRGGBB.
    static kwin::Pixels preview_of(HWND d)
    {
        // Painting waits in the message queue, so it is let run before the pixels are read.
        vxwin_run_until_idle();
        return kwin::client_pixels(GetDlgItem(d, kPreview));
    }

    std::deque<std::function<void(HWND)>> steps;  // one for each dialog as it opens
    std::deque<Filter> loaded;  // references stay valid as more are loaded
    int32_t frame = 0;
};

uint32_t grey_ramp(uint32_t x, uint32_t y) { return (x * 29 + y * 53) % 256; }
uint32_t rgb_ramp(uint32_t x, uint32_t y)
{
    // The casts wrap the colours at 256. A non-zero byte 0 shows whether a filter keeps it.
    return picdesk::rgb(uint8_t(x * 40), uint8_t(y * 30), uint8_t((x + y) * 17)) | 0x5A;  // byte 0 set
}

// ---- the interface ----

TEST_F(Plugins, EveryPluginAnswersItsOperationsAsTheHostCallsThem)
{
    const struct {
        const char* file;
        uint32_t id;
    } cases[] = {{"generic.vpf", kGeneric}, {"effect.vpf", kEffect}, {"sharpen.vpf", kSharpen}, {"emboss.vpf", kEmboss}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Filter& f = load(c.file);
        ASSERT_EQ(f.init, 0);
        EXPECT_EQ(f.id, c.id);
        // The button image: {0, R, G, B} from bitmap 1, its white top-left edge and a picture inside.
        std::vector<uint8_t> img(ord_memsize(&f.ord));
        ASSERT_EQ(emm_get(f.button, 0, uint32_t(img.size()), img.data()), 0);
        EXPECT_EQ(std::vector<uint8_t>(img.begin(), img.begin() + 4), (std::vector<uint8_t>{0, 255, 255, 255}));
        // The bottom right pixel: swidth bytes for each row above it, four for each pixel to its
        // left.
        const uint8_t* last = img.data() + size_t{f.ord.swidth} * (FLT_BUTTON_H - 1) + 4 * (FLT_BUTTON_W - 1);
        EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{0, 128, 128, 128}));
        int other = 0;
        for (size_t i = 0; i < img.size(); i += 4) {
            EXPECT_EQ(img[i], 0);
            other += img[i + 1] != 192 || img[i + 2] != 192 || img[i + 3] != 192;
        }
        EXPECT_GT(other, 200) << "more than the grey face";

        // Another version number is refused with -16 even though the module is already
        // initialised.
        FIPB wrong{sizeof(FIPB), 0x10001, 0, &f.ord, f.lib, usi_gthwnd(), 0};
        EXPECT_EQ(f.entry(FLT_INIT, &wrong), -16);
        for (int16_t op : {3, 4, 5, 6, 7, 8, 9, 11, -1})
            EXPECT_EQ(f.entry(op, nullptr), -2) << op;
        EXPECT_EQ(f.entry(FLT_EXEC, nullptr), -2);
    }
}

TEST_F(Plugins, TheAboutBoxShowsTheFiltersText)
{
    const struct {
        const char* file;
        const char* text;
    } cases[] = {{"generic.vpf", ""}, {"emboss.vpf", "The Amazing Emboss Filter"}};
    for (const auto& c : cases) {
        Filter& f = load(c.file);
        // The generic filter's text is empty, so the start value must not be: it shows that the
        // dialog opened and was read.
        std::string shown = "-";
        steps.push_back([&](HWND d) {
            char s[100] = "";
            GetWindowTextA(GetWindow(d, GW_CHILD), s, sizeof s);
            shown = s;
            vxwin_dialog_press(d, IDOK);
        });
        FNPB pb{sizeof(FNPB), usi_gthwnd()};
        EXPECT_EQ(f.entry(FLT_INFO, &pb), 0);
        EXPECT_EQ(shown, c.text) << c.file;
    }
}

TEST_F(Plugins, ThePreviewShowsThePictureFittedAndCentred)
{
    Filter& f = load("generic.vpf");
    // A very wide and a very tall picture leave white bands above and below or left and right, so
    // both ways of centring are covered.
    for (auto [w, h] : {std::pair{1000u, 10u}, {10u, 1000u}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        picture(w, h, 1, [](uint32_t, uint32_t) { return 0u; });
        kwin::Pixels p;
        steps.push_back([&](HWND d) {
            p = preview_of(d);
            vxwin_dialog_press(d, kCancel);
        });
        EXPECT_EQ(exec(f, vxt::data_of(frame)), -1);
        ASSERT_GT(p.w, 0);
        uint32_t pw = 0, ph = 0;
        fltcore::fit_preview(uint32_t(p.w), uint32_t(p.h), w, h, &pw, &ph);
        // Guards the comparison: without any preview pixel an all-white control would pass.
        ASSERT_GT(pw * ph, 0u);
        // Halves are whole numbers: 2 pixels in a control 200 wide start at (200 - 2) / 2 = 99.
        const int x0 = (p.w - int(pw)) / 2, y0 = (p.h - int(ph)) / 2;
        int wrong = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const bool inside = x >= x0 && x < x0 + int(pw) && y >= y0 && y < y0 + int(ph);
                wrong += p.at(x, y) != (inside ? kwin::kBlack : kwin::kWhite);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Plugins, APalettePictureIsConvertedOnlyWhenAcceptedAndConfirmed)
{
    Filter& f = load("generic.vpf");
    const std::vector<uint32_t> lut = {picdesk::rgb(10, 20, 30), picdesk::rgb(200, 100, 50), picdesk::rgb(0, 255, 0)};
    // Each case gets a new picture, so a conversion in one can't carry over into the next.
    auto make = [&] {
        const int32_t h = picture(6, 5, 1, [](uint32_t x, uint32_t y) { return (x + y) % 3; });
        picdesk::set_lut(h, lut);
        return h;
    };
    // With the identity matrix, divider 1 and bias 0 the filter changes no pixel, so what differs
    // after OK comes from the conversion alone.
    auto identity = [](HWND d) {
        std::vector<int> m(25, 0);
        m[12] = 1;
        set_matrix(d, m);
        SetDlgItemTextA(d, kDivider, "1");
        SetDlgItemTextA(d, kBias, "0");
    };
    {
        SCOPED_TRACE("declined");
        const int32_t h = make();
        const std::vector<uint8_t> was = picdesk::part_pixels(h);
        answers = {2};
        // No step is queued: if a dialog did open, the hook would cancel it and the answer would
        // be -1, not -2.
        EXPECT_EQ(exec(f, h), -2);
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{kPaletteText});
        EXPECT_EQ(picdesk::info(h).kind, 17);
        EXPECT_EQ(picdesk::part_pixels(h), was);
    }
    {
        SCOPED_TRACE("accepted, then Cancel");
        const int32_t h = make();
        answers = {1};
        int16_t kind_open = 0;
        steps.push_back([&](HWND d) {
            kind_open = picdesk::info(h).kind;
            identity(d);
            vxwin_dialog_press(d, kCancel);
        });
        EXPECT_EQ(exec(f, h), -1);
        EXPECT_EQ(kind_open, 17) << "not converted while the dialog is open";
        EXPECT_EQ(picdesk::info(h).kind, 17);
        alerts_shown();
    }
    {
        SCOPED_TRACE("accepted, then OK");
        const int32_t h = make();
        answers = {1};
        steps.push_back([&](HWND d) {
            identity(d);
            vxwin_dialog_press(d, kOk);
        });
        EXPECT_EQ(exec(f, h), 0);
        EXPECT_EQ(picdesk::info(h).esize, 3);
        EXPECT_EQ(picdesk::header(h).hlut, 0);
        const Raster r = pixels();
        // Each pixel must be the table colour of its old index, (x + y) % 3: (1, 1) held 2 and
        // becomes pure green.
        for (uint32_t y = 0; y < r.h; ++y)
            for (uint32_t x = 0; x < r.w; ++x)
                ASSERT_EQ(r.at(x, y), lut[(x + y) % 3]) << x << ", " << y;
        alerts_shown();
    }
}

TEST_F(Plugins, AFailureAfterOkLeavesThePictureAsItWasAndAnswersIt)
{
    Filter& f = load("generic.vpf");
    const int32_t h = picture(6, 5, 1, [](uint32_t x, uint32_t) { return x; });
    picdesk::set_lut(h, {picdesk::rgb(1, 2, 3), picdesk::rgb(4, 5, 6)});
    const std::vector<uint8_t> was = picdesk::part_pixels(h);
    answers = {1};
    steps.push_back([&](HWND d) {
        // Only the allocation made during OK is to fail; the failure is switched off in the same
        // step, before the rest of the test needs memory.
        vxt::fail_allocation(1);  // the converted part
        click(d, kOk);
        vxt::fail_allocation(0);
    });
    EXPECT_EQ(exec(f, h), -2);
    EXPECT_EQ(picdesk::info(h).kind, 17);
    EXPECT_EQ(picdesk::part_pixels(h), was);
    alerts_shown();
}

TEST_F(Plugins, AMonoPictureIsFilteredAsGrey)
{
    Filter& f = load("sharpen.vpf");
    const int32_t h = picture(12, 9, 0, [](uint32_t x, uint32_t y) { return x > 5 || y == 4 ? 1u : 0u; });
    steps.push_back([&](HWND d) {
        type(d, kPercent, "10");
        vxwin_dialog_press(d, kOk);
    });
    EXPECT_EQ(exec(f, h), 0);
    EXPECT_TRUE(alerts_shown().empty()) << "converted without asking";
    const Raster r = pixels();
    ASSERT_EQ(r.esize, 1);
    // The grey picture (set bits white) sharpened by 10 %.
    std::vector<uint8_t> want(size_t{fltcore::row_stride(12, 1)} * 9);
    // The expected rows are laid out 12 bytes apart, the stride also given to percent3 below.
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            want[y * 12 + x] = x > 5 || y == 4 ? 255 : 0;
    ASSERT_EQ(fltcore::percent3(fltcore::Raster{want.data(), 12, 12, 9, 1}, 10000, false), 0);
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            ASSERT_EQ(r.at(x, y), want[y * 12 + x]) << x << ", " << y;
}

TEST_F(Plugins, AMonoPictureWithAColourTableBecomesTheGreyOfItsColours)
{
    Filter& f = load("sharpen.vpf");
    const int32_t h = picture(9, 4, 0, [](uint32_t x, uint32_t) { return x % 2; });
    picdesk::set_lut(h, {picdesk::rgb(0, 0, 255), picdesk::rgb(255, 255, 0)});
    steps.push_back([&](HWND d) { vxwin_dialog_press(d, kOk); });  // 0 %: converted, not filtered
    EXPECT_EQ(exec(f, h), 0);
    const Raster r = pixels();
    ASSERT_EQ(r.esize, 1);
    // Blue gives 32 x 255 >> 8 = 31 and yellow (80 + 144) x 255 >> 8 = 223. One row is enough
    // because the picture depends on x alone.
    for (uint32_t x = 0; x < 9; ++x)
        EXPECT_EQ(r.at(x, 2), x % 2 ? 223u : 31u) << x;  // (80 r + 144 g + 32 b) >> 8
}

TEST_F(Plugins, APictureWithoutPartsOpensWithAnEmptyPreview)
{
    Filter& f = load("generic.vpf");
    frame = vxt::make_frame(page_sub(), 1000, 1000, 4000, 3000, RK_BMH);
    const int32_t h = vxt::data_of(frame);
    bool white = false;
    steps.push_back([&](HWND d) {
        const kwin::Pixels p = preview_of(d);
        white = std::all_of(p.px.begin(), p.px.end(), [](uint32_t v) { return v == kwin::kWhite; });
        // OK without a preview ends the dialog with 0: apply_image finds none and leaves the
        // picture alone.
        vxwin_dialog_press(d, kOk);
    });
    EXPECT_EQ(exec(f, h), 0);
    EXPECT_TRUE(white);
    EXPECT_EQ(picdesk::header(h).nparts, 0u);
}

TEST_F(Plugins, APluginsPreviewPaintsAfterAnotherIsUnloaded)
{
    Filter& g = load("generic.vpf");
    Filter& s = load("sharpen.vpf");
    // Both are loaded before the first goes, so anything the second had borrowed from it would be
    // missing when its dialog opens.
    unload(g);
    const int32_t h = picture(40, 30, 1, [](uint32_t, uint32_t) { return 0u; });
    int black = 0;
    steps.push_back([&](HWND d) {
        const kwin::Pixels p = preview_of(d);
        black = int(std::count(p.px.begin(), p.px.end(), kwin::kBlack));
        vxwin_dialog_press(d, kCancel);
    });
    EXPECT_EQ(exec(s, h), -1);
    EXPECT_GT(black, 100);
}

// ---- generic ----

TEST_F(Plugins, GenericFiltersThePictureWithTheTypedMatrix)
{
    Filter& f = load("generic.vpf");
    std::vector<int> identity(25, 0), box(25, 1), edges(25, 0);
    identity[12] = 1;
    // A cross of -1 round a 4 sums to 0, so even areas come out as the bias alone, 128 in the grey
    // case.
    edges[7] = edges[11] = edges[13] = edges[17] = -1;
    edges[12] = 4;
    const struct {
        const char* name;
        std::vector<int> m;
        const char* divider;
        const char* bias;
        uint8_t esize;
    } cases[] = {{"identity grey", identity, "1", "0", 1}, {"identity RGB", identity, "1", "0", 3},
                 {"average grey", box, "25", "0", 1},     {"average RGB", box, "25", "0", 3},
                 {"edges grey", edges, "1", "128", 1},    {"edges RGB", edges, "2", "-3", 3},
                 {"divider 0", identity, "0", "7", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t h = picture(11, 9, c.esize, c.esize == 1 ? grey_ramp : rgb_ramp);
        // The expected bytes start as the unfiltered part and go through convolve5 itself. The
        // test thus covers the path from the dialog's fields to the picture, not the arithmetic,
        // and compares the part byte for byte.
        std::vector<uint8_t> want = picdesk::part_pixels(h);
        int16_t m[25];
        for (int i = 0; i < 25; ++i)
            m[i] = int16_t(c.m[size_t(i)]);
        ASSERT_EQ(fltcore::convolve5(fltcore::Raster{want.data(), fltcore::row_stride(11, c.esize), 11, 9, c.esize}, m,
                                     std::atoi(c.divider), std::atoi(c.bias)),
                  0);
        steps.push_back([&](HWND d) {
            set_matrix(d, c.m);
            // No matrix field has the focus, so the dialog doesn't recalculate the divider over
            // the one set here.
            SetDlgItemTextA(d, kDivider, c.divider);
            SetDlgItemTextA(d, kBias, c.bias);
            vxwin_dialog_press(d, kOk);
        });
        ASSERT_EQ(exec(f, h), 0);
        EXPECT_EQ(picdesk::part_pixels(h), want);
    }
}

TEST_F(Plugins, GenericSymmetryFillsTheMirroredFields)
{
    Filter& f = load("generic.vpf");
    // Four-way symmetry takes a corner to the other three, the middle of one side to the other
    // sides and the centre nowhere; one-way symmetry has a single partner, and without symmetry
    // there is none.
    const struct {
        int symmetry;
        int field;
        const char* value;
        std::vector<int> also;
    } cases[] = {{3, 100, "3", {104, 120, 124}}, {3, 102, "2", {110, 114, 122}}, {3, 107, "5", {111, 113, 117}},
                 {3, 112, "9", {}},              {1, 106, "4", {108}},          {2, 106, "4", {116}},
                 {0, 106, "4", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.symmetry << " " << c.field);
        std::vector<std::string> fields;
        std::string divider;
        steps.push_back([&](HWND d) {
            set_matrix(d, std::vector<int>(25, 0));
            SendDlgItemMessageA(d, kSymmetry, CB_SETCURSEL, WPARAM(c.symmetry), 0);
            // CB_SETCURSEL sends no notification, so the one a user's choice would bring is sent
            // by hand.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(kSymmetry, CBN_SELENDOK), LPARAM(GetDlgItem(d, kSymmetry)));
            type(d, c.field, c.value);
            fields = matrix_texts(d);
            divider = text(d, kDivider);
            vxwin_dialog_press(d, kCancel);
        });
        picture(8, 8, 1, grey_ramp);
        EXPECT_EQ(exec(f, vxt::data_of(frame)), -1);
        ASSERT_EQ(fields.size(), 25u);
        int sum = 0;
        for (int i = 0; i < 25; ++i) {
            const int id = kCell + i;
            const bool set = id == c.field || std::find(c.also.begin(), c.also.end(), id) != c.also.end();
            EXPECT_EQ(fields[size_t(i)], set ? c.value : "0") << id;
            // The divider follows the filled fields: 5 typed into 107 stands in four fields and
            // makes 20.
            sum += set ? std::atoi(c.value) : 0;
        }
        EXPECT_EQ(divider, std::to_string(sum));
    }
}

TEST_F(Plugins, GenericClearAndInvert)
{
    Filter& f = load("generic.vpf");
    std::vector<std::string> inverted, cleared;
    std::string div_inverted, div_cleared, bias_cleared;
    steps.push_back([&](HWND d) {
        std::vector<int> m(25);
        // The cells run from -10 to 14 and sum to 50. Inverting all but the centre, which is 2,
        // gives -48 + 2 = -46 for the divider.
        for (int i = 0; i < 25; ++i)
            m[size_t(i)] = i - 10;
        set_matrix(d, m);
        // Not zero, so that Clear has something to reset.
        SetDlgItemTextA(d, kBias, "12");
        click(d, kInvert);
        inverted = matrix_texts(d);
        div_inverted = text(d, kDivider);
        click(d, kClear);
        cleared = matrix_texts(d);
        div_cleared = text(d, kDivider);
        bias_cleared = text(d, kBias);
        vxwin_dialog_press(d, kCancel);
    });
    picture(8, 8, 1, grey_ramp);
    EXPECT_EQ(exec(f, vxt::data_of(frame)), -1);
    ASSERT_EQ(inverted.size(), 25u);
    int sum = 0;
    for (int i = 0; i < 25; ++i) {
        const int v = i == 12 ? 2 : -(i - 10);
        EXPECT_EQ(inverted[size_t(i)], std::to_string(v)) << i;
        sum += v;
    }
    EXPECT_EQ(div_inverted, std::to_string(sum));
    EXPECT_EQ(cleared, std::vector<std::string>(25, "0"));
    EXPECT_EQ(div_cleared, "1");
    EXPECT_EQ(bias_cleared, "0");
}

TEST_F(Plugins, GenericRefusesAFieldThatHoldsNoNumberAndStaysOpen)
{
    Filter& f = load("generic.vpf");
    const struct {
        int field;
        const char* typed;
    } cases[] = {{107, "x"}, {124, "40000"}, {100, ""}, {kDivider, "1.5"}, {kBias, "--2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.typed << "'");
        const int32_t h = picture(8, 8, 1, grey_ramp);
        const std::vector<uint8_t> was = picdesk::part_pixels(h);
        bool open_after_ok = false, held_field = false;
        steps.push_back([&](HWND d) {
            std::vector<int> m(25, 0);
            // Not the identity: were the matrix applied, the grey values would change and the
            // pixel comparison would fail.
            m[12] = 3;
            set_matrix(d, m);
            SetDlgItemTextA(d, c.field, c.typed);
            // Preview and OK both have to refuse; the field is checked after both and before
            // Cancel closes the dialog.
            click(d, kPreviewBtn);
            click(d, kOk);
            open_after_ok = IsWindow(d) != FALSE;
            held_field = held(d, c.field);
            vxwin_dialog_press(d, kCancel);
        });
        EXPECT_EQ(exec(f, h), -1);
        EXPECT_TRUE(open_after_ok);
        EXPECT_TRUE(held_field);
        EXPECT_EQ(picdesk::part_pixels(h), was);
    }
}

TEST_F(Plugins, GenericMatrixFilesLoadSaveAndRefuse)
{
    Filter& f = load("generic.vpf");
    vxtest::TempDir tmp;
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string p = (tmp / name).string();
        // The stream is a temporary: it is closed at the end of the statement, so the bytes are
        // written out before a dialog opens the file.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    };
    fltcore::GNLST rec{fltcore::kGenId, -5, 7, {}};
    for (int i = 0; i < 25; ++i)
        rec.matrix[i] = int16_t(3 * i - 30);
    std::vector<uint8_t> good(fltcore::kGenSize);
    fltcore::pack_gen(rec, good.data());
    // Differs from the good record in its id only, so nothing else can bring the alert.
    std::vector<uint8_t> foreign = good;
    std::memcpy(foreign.data(), "FGEN", 4);
    const std::string good_file = write("emboss.gen", good), foreign_file = write("foreign.gen", foreign),
                      short_file = write("short.gen", std::vector<uint8_t>(good.begin(), good.begin() + 40));
    const struct {
        std::string file;
        bool loads;
        std::vector<std::string> alerts;
    } cases[] = {{good_file, true, {}},
                 {foreign_file, false, {"The selected file is not a valid generic filter file."}},
                 {short_file, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> fields;
        std::string title;
        // Two dialogs, two steps: click(d, kLoad) stays inside the file selector until the second
        // step has answered it, so the lines after it see the outcome.
        steps.push_back([&](HWND d) {
            // Values the file doesn't hold, so a refused load shows as fields left alone.
            set_matrix(d, std::vector<int>(25, 1));
            SetDlgItemTextA(d, kBias, "0");
            click(d, kLoad);
            fields = matrix_texts(d);
            // Bias and divider go behind the 25 cells, at 25 and 26.
            fields.push_back(text(d, kBias));
            fields.push_back(text(d, kDivider));
            char t[200] = "";
            GetWindowTextA(d, t, sizeof t);
            title = t;
            vxwin_dialog_press(d, kCancel);
        });
        steps.push_back([&](HWND d) {
            SetDlgItemTextA(d, kSelectorName, c.file.c_str());
            vxwin_dialog_press(d, IDOK);
        });
        picture(8, 8, 1, grey_ramp);
        EXPECT_EQ(exec(f, vxt::data_of(frame)), -1);
        EXPECT_EQ(alerts_shown(), c.alerts);
        ASSERT_EQ(fields.size(), 27u);
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(fields[size_t(i)], c.loads ? std::to_string(rec.matrix[i]) : "1") << i;
        EXPECT_EQ(fields[25], c.loads ? "-5" : "0");
        // The divider is compared only after a load, since this test sets no value for it
        // otherwise.
        if (c.loads) {
            EXPECT_EQ(fields[26], "7");
            EXPECT_EQ(title, "Generic Filter [emboss.gen]");
        }
    }
    // Saved over an existing file: the record the fields hold.
    const std::string saved = write("saved.gen", std::vector<uint8_t>(3, 'x'));
    steps.push_back([&](HWND d) {
        std::vector<int> m(25);
        for (int i = 0; i < 25; ++i)
            m[size_t(i)] = 3 * i - 30;
        set_matrix(d, m);
        SetDlgItemTextA(d, kBias, "-5");
        SetDlgItemTextA(d, kDivider, "7");
        click(d, kSave);
        vxwin_dialog_press(d, kCancel);
    });
    steps.push_back([&](HWND d) {
        SetDlgItemTextA(d, kSelectorName, saved.c_str());
        vxwin_dialog_press(d, IDOK);
    });
    answers = {1};  // replace the file
    picture(8, 8, 1, grey_ramp);
    EXPECT_EQ(exec(f, vxt::data_of(frame)), -1);
    std::ifstream in(saved, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file equals the record packed above; the three old bytes are gone.
    EXPECT_EQ(bytes, good);
}

// ---- sharpen and effect ----

TEST_F(Plugins, SharpenTypedPercentageReachesThePicture)
{
    Filter& f = load("sharpen.vpf");
    for (uint8_t esize : {1, 3}) {
        SCOPED_TRACE(int(esize));
        const int32_t h = picture(3, 3, esize, [esize](uint32_t x, uint32_t y) {
            const uint8_t v = x == 1 && y == 1 ? 100 : 90;
            // Byte 0 is set to 0x33 and expected again below: the filter works on red, green and
            // blue alone.
            return esize == 1 ? uint32_t(v) : picdesk::rgb(v, v, v) | 0x33;
        });
        steps.push_back([&](HWND d) {
            type(d, kPercent, "10");
            vxwin_dialog_press(d, kOk);
        });
        EXPECT_EQ(exec(f, h), 0);
        const Raster r = pixels();
        EXPECT_EQ(r.at(1, 1), esize == 1 ? 108u : picdesk::rgb(108, 108, 108) | 0x33);
        // Only the centre of a 3 x 3 picture has all eight neighbours; the corner keeps 90.
        EXPECT_EQ(r.at(0, 0), esize == 1 ? 90u : picdesk::rgb(90, 90, 90) | 0x33);
    }
}

TEST_F(Plugins, ThePercentageFieldAndScrollBarFollowEachOther)
{
    // Values past the range are limited before they are shown, 80 to 50 for sharpen and -120 to
    // -100 for effect. Text that is no number stays as typed, and the bar stays at 0.
    const struct {
        const char* file;
        std::function<void(HWND)> act;
        const char* field;
        int pos;
    } cases[] = {
        {"sharpen.vpf", [](HWND d) { type(d, kPercent, "80"); }, "50", 50},
        {"sharpen.vpf", [](HWND d) { type(d, kPercent, "-80"); }, "-50", -50},
        {"effect.vpf", [](HWND d) { type(d, kPercent, "-120"); }, "-100", -100},
        {"sharpen.vpf", [](HWND d) { type(d, kPercent, "abc"); }, "abc", 0},
        {"effect.vpf",
         [](HWND d) {
             // Two pages right and one line left make 10 + 10 - 1 = 19.
             for (int code : {SB_PAGERIGHT, SB_PAGERIGHT, SB_LINELEFT})
                 SendMessageA(d, WM_HSCROLL, MAKEWPARAM(code, 0), LPARAM(GetDlgItem(d, kScroll)));
         },
         "19", 19},
        {"sharpen.vpf",
         [](HWND d) {
             // The thumb position travels as 16 bits in the high word, and the dialog casts it
             // back to a signed number. -45 and a page left make -55, limited to -50, where the
             // second page leaves it.
             SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, uint16_t(int16_t(-45))), LPARAM(GetDlgItem(d, kScroll)));
             for (int i = 0; i < 2; ++i)
                 SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_PAGELEFT, 0), LPARAM(GetDlgItem(d, kScroll)));
         },
         "-50", -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Filter& f = load(c.file);
        std::string field;
        // No case expects 99, so a step that did not run shows.
        int pos = 99;
        steps.push_back([&](HWND d) {
            EXPECT_EQ(text(d, kPercent), "0");
            c.act(d);
            field = text(d, kPercent);
            pos = GetScrollPos(GetDlgItem(d, kScroll), SB_CTL);
            vxwin_dialog_press(d, kCancel);
        });
        EXPECT_EQ(exec(f, picture(8, 8, 1, grey_ramp)), -1);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(pos, c.pos);
        // A later case may load the same file again, and it then starts from a fresh module.
        unload(f);
    }
}

TEST_F(Plugins, EffectWorksInPlaceAndLooksAsChecked)
{
    Filter& f = load("effect.vpf");
    const auto scene = [](uint32_t x, uint32_t y) {
        const int dx = int(x) - 20, dy = int(y) - 14;
        // A disc of radius 9 round (20, 14) on squares of 6 pixels gives the filter curved and
        // straight edges.
        if (dx * dx + dy * dy < 81)
            return picdesk::rgb(230, 60, 40);
        if ((x / 6 + y / 6) % 2)
            return picdesk::rgb(30, 30, 140);
        return picdesk::rgb(240, 240, 200);
    };
    std::vector<Raster> shots;
    for (const char* perc : {"100", "50", "-30", "-75"}) {
        SCOPED_TRACE(perc);
        const int32_t h = picture(40, 28, 3, scene);
        std::vector<uint8_t> want = picdesk::part_pixels(h);
        // 40 pixels of 4 bytes make the stride of 160; the percentage goes in as thousandths, 50
        // as 50000.
        ASSERT_EQ(fltcore::percent3(fltcore::Raster{want.data(), 160, 40, 28, 3}, std::atoi(perc) * 1000, true), 0);
        steps.push_back([&](HWND d) {
            // The field isn't left before OK, so this relies on apply_image reading it once more.
            SetDlgItemTextA(d, kPercent, perc);
            vxwin_dialog_press(d, kOk);
        });
        EXPECT_EQ(exec(f, h), 0);
        EXPECT_EQ(picdesk::part_pixels(h), want);
        shots.push_back(pixels());
    }
    imgdesk::expect_golden("effect_in_place", shots);
}

// ---- emboss ----

TEST_F(Plugins, EmbossMakesAGreyReliefFromTheDialogsDirectionAndDepth)
{
    Filter& f = load("emboss.vpf");
    const int32_t h = picture(6, 7, 1, [](uint32_t, uint32_t y) { return y < 3 ? 0u : 255u; });
    steps.push_back([&](HWND d) {
        // Sends only the button's message; the dialog takes the direction from that, and the
        // button itself isn't marked. The mark is looked at in the next dialog, where init_dialog
        // sets it.
        click(d, kDirection + 1);
        SetDlgItemTextA(d, kDepth, "2");
        vxwin_dialog_press(d, kOk);
    });
    EXPECT_EQ(exec(f, h), 0);
    const Raster r = pixels();
    for (uint32_t x = 1; x < 5; ++x) {
        // Direction 1 with depth 2 gives 128 + 2 (above - below): rows 1 and 5 lie in even areas,
        // rows 2 and 3 straddle the edge and fall to 0.
        EXPECT_EQ(r.at(x, 1), 128u);
        EXPECT_EQ(r.at(x, 2), 0u);
        EXPECT_EQ(r.at(x, 3), 0u);
        EXPECT_EQ(r.at(x, 5), 128u);
    }
    // The settings stay for the next dialog.
    std::string depth;
    bool checked = false;
    steps.push_back([&](HWND d) {
        // Direction and depth are variables of the module, which stays loaded between the two
        // calls.
        depth = text(d, kDepth);
        checked = IsDlgButtonChecked(d, kDirection + 1) == BST_CHECKED;
        vxwin_dialog_press(d, kCancel);
    });
    EXPECT_EQ(exec(f, h), -1);
    EXPECT_EQ(depth, "2");
    EXPECT_TRUE(checked);
}

TEST_F(Plugins, EmbossTurnsAColourPictureGreyAtOkOnly)
{
    Filter& f = load("emboss.vpf");
    const int32_t h = picture(10, 8, 3, rgb_ramp);
    steps.push_back([&](HWND d) { vxwin_dialog_press(d, kCancel); });
    EXPECT_EQ(exec(f, h), -1);
    EXPECT_EQ(picdesk::info(h).esize, 3);
    steps.push_back([&](HWND d) { vxwin_dialog_press(d, kOk); });
    EXPECT_EQ(exec(f, h), 0);
    EXPECT_EQ(picdesk::info(h).esize, 1);
    // Kind 16 is the 8-bit grey picture, the one emboss filters without rendering it first.
    EXPECT_EQ(picdesk::info(h).kind, 16);
}

TEST_F(Plugins, EmbossRefusesADepthOfZeroAndRestoresTheField)
{
    Filter& f = load("emboss.vpf");
    const int32_t h = picture(8, 8, 1, grey_ramp);
    const std::vector<uint8_t> was = picdesk::part_pixels(h);
    std::string after_preview;
    bool held_preview = false, open_after_ok = false;
    steps.push_back([&](HWND d) {
        // A refused depth is replaced by the last valid one, here the starting value 1, and
        // selected. After that, OK with a letter in the field must leave the dialog open.
        SetDlgItemTextA(d, kDepth, "0");
        click(d, kPreviewBtn);
        after_preview = text(d, kDepth);
        held_preview = held(d, kDepth);
        SetDlgItemTextA(d, kDepth, "z");
        click(d, kOk);
        open_after_ok = IsWindow(d) != FALSE;
        vxwin_dialog_press(d, kCancel);
    });
    EXPECT_EQ(exec(f, h), -1);
    EXPECT_EQ(after_preview, "1");
    EXPECT_TRUE(held_preview);
    EXPECT_TRUE(open_after_ok);
    EXPECT_EQ(picdesk::part_pixels(h), was);
}

// ---- how the dialogs look ----

TEST_F(Plugins, TheFourDialogsWithTheirPreviews)
{
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"generic.vpf", "generic_dialog"}, {"effect.vpf", "effect_dialog"},
                 {"sharpen.vpf", "sharpen_dialog"}, {"emboss.vpf", "emboss_dialog"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Filter& f = load(c.file);
        picture(64, 48, 3, [](uint32_t x, uint32_t y) {
            const int dx = int(x) - 30, dy = int(y) - 22;
            return dx * dx + dy * dy < 200 ? picdesk::rgb(220, 40, 40) : picdesk::rgb(uint8_t(x * 4), uint8_t(y * 5), 160);
        });
        steps.push_back([&](HWND d) {
            // Compared as strings, since == on two char pointers would compare addresses.
            if (c.file == std::string("generic.vpf")) {
                std::vector<int> m(25, 0);
                m[7] = m[11] = m[13] = m[17] = -1;
                m[12] = 5;
                set_matrix(d, m);
                SetDlgItemTextA(d, kDivider, "1");
                SetDlgItemTextA(d, kBias, "0");
            } else if (c.file != std::string("emboss.vpf")) {
                SetDlgItemTextA(d, kPercent, "40");
                // Sharpen's Preview uses the stored percentage and doesn't read the field, so the
                // thumb message brings the 40 in; the effect filter would take it from the field.
                SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), LPARAM(GetDlgItem(d, kScroll)));
            }
            click(d, kPreviewBtn);
            // The focus leaves the edit fields so that no caret or selection gets into the
            // picture.
            SetFocus(GetDlgItem(d, kOk));
            vxwin_run_until_idle();
            kwin::expect_picture(d, c.name, {});
            vxwin_dialog_press(d, kCancel);
        });
        EXPECT_EQ(exec(f, vxt::data_of(frame)), -1);
        unload(f);
    }
}

}  // namespace
