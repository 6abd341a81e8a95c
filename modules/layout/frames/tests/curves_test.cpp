// "Color Control Lines" of the raster-frame box: the picture's channels in the curve editor, the
// two-colour form of a 1-bit picture's tables, and curve files of another kind refused.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "framedesk.h"
#include "picdesk.h"
#include "vxk/container.h"
#include "vxk/curve.h"
#include "vxk/setup.h"

namespace {

using frtest::FrameModule;
using namespace picdesk;

constexpr int kCurve = 30, kColour = 50, kLoad = 57, kNeutral = 51;
constexpr int kFsEdit = 101;  // the file selector's name field

class Curves : public FrameModule {
protected:
    void SetUp() override
    {
        FrameModule::SetUp();
        SPB* spb = set_spb();
        saved_ = *spb;
        folder_ = vxtest::scratch_root() / ("vxcurves" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::snprintf(spb->paths[15], sizeof spb->paths[15], "%s", folder_.c_str());
        vxk_seam::set_alert_hook(on_alert);
        alert_check = nullptr;
    }
    void TearDown() override
    {
        *set_spb() = saved_;
        std::filesystem::remove_all(folder_);
        FrameModule::TearDown();
    }

    // Alerts recorded as the fixture records them; one may look at the open editor first.
    static int16_t on_alert(const vxk_seam::AlertView& v)
    {
        if (alert_check)
            alert_check(v.n);
        return record(v);
    }

    // Item 12 pressed with the selected picture frame: the editor gets the first step, the file
    // selector (if one opens) the second.
    void edit(std::vector<std::function<void(HWND)>> steps)
    {
        size_t next = 0;
        captions.clear();
        on_dialog = [&](HWND d) {
            char s[100] = "";
            GetWindowTextA(d, s, sizeof s);
            captions.push_back(s);
            if (next < steps.size())
                steps[next++](d);
            else
                vxwin_dialog_press(d, IDCANCEL);
        };
        click(9, 12);
        EXPECT_EQ(next, steps.size());
        on_dialog = nullptr;
    }
    static CEPB shown_curve(HWND d)
    {
        CEPB c{};
        SendDlgItemMessageA(d, kCurve, CEM_GET, 0, reinterpret_cast<LPARAM>(&c));
        return c;
    }
    static void set_curve(HWND d, uint8_t first, uint8_t second)
    {
        CEPB c = shown_curve(d);
        c.Absolute[0] = first;
        c.Absolute[1] = second;
        SendDlgItemMessageA(d, kCurve, CEM_SET, 0, reinterpret_cast<LPARAM>(&c));
    }
    static std::vector<std::string> channels(HWND d)
    {
        std::vector<std::string> out;
        const LRESULT n = SendDlgItemMessageA(d, kColour, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char s[64] = "";
            SendDlgItemMessageA(d, kColour, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s));
            out.push_back(s);
        }
        return out;
    }
    static void choose_channel(HWND d, int i)
    {
        SendDlgItemMessageA(d, kColour, CB_SETCURSEL, WPARAM(i), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(kColour, CBN_SELCHANGE), LPARAM(GetDlgItem(d, kColour)));
    }
    // The file selector answered with a file of the curve folder.
    std::function<void(HWND)> file(const std::string& name)
    {
        const std::string path = (folder_ / name).string();
        return [path](HWND d) {
            SetDlgItemTextA(d, kFsEdit, path.c_str());
            vxwin_dialog_press(d, IDOK);
        };
    }
    // A curve file of `type` whose tables hold the entries of each row.
    void write_curves(const std::string& name, const char (&type)[5], const std::vector<std::vector<uint8_t>>& tables)
    {
        const int32_t list = vxt::make(RK_GSL, RK_TLT);
        for (const auto& e : tables) {
            const int32_t t = vxt::make(RK_TLT);
            ASSERT_GE(emm_resz(t, uint32_t(sizeof(TLT) + e.size()), nullptr), 0);
            ASSERT_EQ(emm_put(t, sizeof(TLT), uint32_t(e.size()), e.data()), 0);
            vxt::link(t, list);
        }
        ASSERT_EQ(dsm_xsave((folder_ / name).string().c_str(), vx_fourcc(type), list), 0);
        dsm_odelete(list);
    }
    // A selected picture frame, the only one selected.
    int32_t picture(const std::function<void(int32_t)>& make)
    {
        for (int32_t other : frames_of(page_sub()))
            vxt::edit<FRH>(other, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
        const int32_t f = frame(100000, 100000, 400000, 300000, RK_BMH, true);
        make(data_of(f));
        return data_of(f);
    }
    static std::vector<uint8_t> table(int32_t hbmh, uint32_t i)
    {
        int32_t t = 0;
        EXPECT_EQ(dsm_lstsub(header(hbmh).hltlt, i, &t), 0);
        uint32_t size = 0;
        EXPECT_EQ(emm_size(t, &size), 0);
        std::vector<uint8_t> e(size - sizeof(TLT));
        EXPECT_EQ(emm_get(t, sizeof(TLT), uint32_t(e.size()), e.data()), 0);
        return e;
    }

    static inline std::function<void(int16_t)> alert_check;
    std::vector<std::string> captions;
    std::filesystem::path folder_;
    SPB saved_{};
};

void mono(int32_t b) { set_pixels(b, 16, 4, 0, [](uint32_t x, uint32_t) { return x % 2; }); }
void grey8(int32_t b) { set_pixels(b, 16, 4, 1, [](uint32_t x, uint32_t) { return x * 16; }); }

// Three identity tables as the picture's tone tables.
void identity_tables(int32_t b)
{
    const int32_t list = vxt::make(RK_GSL, RK_TLT);
    for (int i = 0; i < 3; ++i)
        vxt::link(vxt::make(RK_TLT), list);
    vxt::link(list, b);
}

TEST_F(Curves, AOneBitPictureEditsItsTwoColoursOfThreeChannels)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> lut;  // none: the editor makes black and white
        bool tables;                // the picture has tone tables already
        bool ok;
        uint8_t first, second;      // the values set for the first channel
        uint8_t pos[3][2];          // where each channel's two values land
    } cases[] = {
        {"black and white made", {}, false, true, 10, 200, {{0, 255}, {0, 255}, {0, 255}}},
        {"red and dark blue", {rgb(200, 0, 0), rgb(0, 0, 90)}, false, true, 33, 44, {{200, 0}, {0, 0}, {0, 90}}},
        {"cancelled, tables kept", {rgb(0, 120, 0), kWhite}, true, false, 1, 2, {{0, 255}, {120, 255}, {0, 255}}},
    };
    for (const Case& c : cases) {
        const int32_t b = picture([&](int32_t h) {
            mono(h);
            if (!c.lut.empty())
                set_lut(h, c.lut);
            if (c.tables)
                identity_tables(h);
        });
        edit({[&](HWND d) {
            EXPECT_EQ(channels(d), (std::vector<std::string>{"Red", "Green", "Blue"})) << c.what;
            for (int id : {64, 65, 66, 55, 56})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << c.what << ": control " << id;
            // The channel shows the identity table's values at the two colours.
            const CEPB shown = shown_curve(d);
            EXPECT_EQ(shown.Absolute[0], c.pos[0][0]) << c.what;
            EXPECT_EQ(shown.Absolute[1], c.pos[0][1]) << c.what;
            set_curve(d, c.first, c.second);
            vxwin_dialog_press(d, c.ok ? IDOK : IDCANCEL);
        }});
        EXPECT_EQ(captions, std::vector<std::string>{"Set Control Line"}) << c.what;
        const BMH h = header(b);
        ASSERT_EQ(h.hltlt != 0, c.ok || c.tables) << c.what;
        EXPECT_EQ(h.hlut != 0, c.ok || !c.lut.empty()) << c.what;
        if (!h.hltlt)
            continue;
        for (uint32_t i = 0; i < 3; ++i) {
            const std::vector<uint8_t> e = table(b, i);
            ASSERT_EQ(e.size(), 256u) << c.what;
            std::vector<uint8_t> want(256, 0);
            const uint8_t a = c.pos[i][0], z = c.pos[i][1];
            want[a] = (i == 0 && c.ok) ? c.first : a;
            want[z] = (i == 0 && c.ok) ? c.second : z;
            EXPECT_EQ(e, want) << c.what << ", channel " << i;
        }
    }
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Curves, AGreyPictureWithoutATableEditsOneBlackChannel)
{
    const int32_t b = picture(grey8);
    edit({[](HWND d) {
        EXPECT_EQ(channels(d), std::vector<std::string>{"Black"});
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 65)));
        CEPB c = shown_curve(d);
        c.Absolute[100] = 7;
        SendDlgItemMessageA(d, kCurve, CEM_SET, 0, reinterpret_cast<LPARAM>(&c));
        vxwin_dialog_press(d, IDOK);
    }});
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(header(b).hltlt, &n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(table(b, 0)[100], 7);
    EXPECT_EQ(header(b).hlut, 0);
}

TEST_F(Curves, AFourChannelFileShowsCyanFirstAndBlackLast)
{
    // Black, cyan, yellow, magenta in the file, each its own level.
    write_curves("inks.vk4", "VKL4", {std::vector<uint8_t>(256, 10), std::vector<uint8_t>(256, 20),
                                      std::vector<uint8_t>(256, 30), std::vector<uint8_t>(256, 40)});
    picture([](int32_t h) { set_pixels(h, 8, 4, 3, [](uint32_t, uint32_t) { return 0x11223300u; }, 0x03); });
    HWND editor = nullptr;
    std::vector<std::pair<uint8_t, COLORREF>> seen;
    alert_check = [&](int16_t n) {
        if (n != 100 || !editor)
            return;
        for (int i : {0, 3}) {
            choose_channel(editor, i);
            const CEPB c = shown_curve(editor);
            seen.emplace_back(c.Absolute[128], COLORREF(c.cref));
        }
    };
    answers = {2};  // Cancel to "Create Neutral Control Line"
    edit({[&](HWND d) {
              editor = d;
              EXPECT_EQ(channels(d), (std::vector<std::string>{"Cyan", "Yellow", "Magenta", "Black"}));
              vxwin_dialog_press(d, kLoad);
          },
          [&](HWND fs) {
              file("inks.vk4")(fs);
              vxwin_dialog_press(editor, kNeutral);
              vxwin_dialog_press(editor, IDCANCEL);
          }});
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#100"});
    const std::vector<std::pair<uint8_t, COLORREF>> want = {{20, RGB(75, 255, 255)}, {10, RGB(0, 0, 0)}};
    EXPECT_EQ(seen, want);
}

TEST_F(Curves, CurveFilesOfAnotherKindOfPictureAreRefused)
{
    // Saved from a 1-bit picture: three tables of two entries.
    write_curves("onebit.vk3", "VKL3", {{1, 2}, {3, 4}, {5, 6}});
    // One table where three are needed.
    write_curves("short.vk3", "VKL3", {std::vector<uint8_t>(256, 9)});
    const int32_t b = picture([](int32_t h) {
        grey8(h);
        set_lut(h, std::vector<uint32_t>(256, kWhite));
    });
    for (const char* name : {"onebit.vk3", "short.vk3"}) {
        HWND editor = nullptr;
        edit({[&](HWND d) {
                  editor = d;
                  EXPECT_EQ(channels(d).size(), 3u);
                  vxwin_dialog_press(d, kLoad);
              },
              [&](HWND fs) {
                  file(name)(fs);
                  vxwin_dialog_press(editor, IDOK);
              }});
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#17"}) << name;
        // The working copies stayed: OK wrote the identity.
        EXPECT_EQ(table(b, 0)[200], 200) << name;
        EXPECT_EQ(table(b, 2)[17], 17) << name;
    }
}

}  // namespace

namespace {

// A table that cannot take the curve any more when OK is pressed: the failure is told, and the
// tables written before it keep their new values.
TEST_F(Curves, OkTellsOfATableItCouldNotWrite)
{
    const int32_t b = picture([](int32_t h) {
        grey8(h);
        set_lut(h, std::vector<uint32_t>(256, kWhite));
        identity_tables(h);
    });
    int32_t last = 0;
    ASSERT_EQ(dsm_lstsub(header(b).hltlt, 2, &last), 0);
    edit({[&](HWND d) {
        CEPB c = shown_curve(d);
        std::memset(c.Absolute, 5, sizeof c.Absolute);
        SendDlgItemMessageA(d, kCurve, CEM_SET, 0, reinterpret_cast<LPARAM>(&c));
        choose_channel(d, 1);
        SendDlgItemMessageA(d, kCurve, CEM_SET, 0, reinterpret_cast<LPARAM>(&c));
        ASSERT_GE(emm_resz(last, sizeof(TLT) + 100, nullptr), 0);
        vxwin_dialog_press(d, IDOK);
    }});
    const std::vector<std::string> shown = alerts_shown();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(table(b, 0)[200], 5);
    EXPECT_EQ(table(b, 1)[200], 5);
}

}  // namespace

namespace {

// A 1-bit picture's table of one colour cannot give the editor two: refused before it opens, the
// tables untouched.
TEST_F(Curves, AOneBitPictureWithAOneColourTableIsRefused)
{
    const int32_t b = picture([](int32_t h) {
        mono(h);
        set_lut(h, {kWhite});
        identity_tables(h);
    });
    edit({});
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#2"});  // the kernel's alert for -25
    EXPECT_EQ(table(b, 1).size(), 256u);
    EXPECT_EQ(table(b, 1)[99], 99);
}

}  // namespace
