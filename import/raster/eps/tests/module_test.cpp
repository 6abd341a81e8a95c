// The staged EPS module on the kernel's document desk: files placed in the selected Rirorozo
// through its box's tools, the information dialog, ideal size and removal, and its drawing into
// rasters and onto printers.

#include "drvdesk.h"

#include <png.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>

#include "epscore.h"
#include "epskit.h"
#include "output/tests/bitpicture.h"
#include "output/tests/memraster.h"
#include "tiffcore.h"
#include "vxk/container.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/screen.h"
#include "vxwin/path.h"
#include "vxwin/printing.h"
#include "vxtest/wmfwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace eps;
using epskit::bytes;
using epskit::dos_eps;
using epskit::tiff_box;
using epskit::wmf_picture;

// Each line ends with a newline because epskit::postscript puts %%EndComments directly behind this
// text. The font list runs over two lines so that its continuation is read as well.
const std::string kComments = "%%Title: Harbour plan\n%%Creator: Drafting 2.1\n%%CreationDate: 12 May 1996\n"
                              "%%DocumentFonts: Times-Roman Helvetica\n%%+ Courier\n";

// Drives the module as the kernel does: a tool of its box is sent as an event, the dialogs and
// alerts it opens are answered from here, and the result is read back from the data of the
// selected frame. The helpers object, postscript and preview each take a fresh copy of that data,
// so they show the state at the moment of the call.
class EpsModule : public drvdesk::DriverTest {
protected:
    EpsModule() : DriverTest("eps.vxm", MK_EXTENSION, RK_UIF, VX_MODULE_DIR) {}

    void SetUp() override
    {
        DriverTest::SetUp();
        press_in_turn();
        modnum_ = 0xFF;
        // The module's number, for its box events.
        int16_t n = 0;
        // The event names its module by its index in this table, so the entry carrying the EPS
        // handler is looked up once the base class has set everything up. Without a match modnum_
        // stays 0xFF.
        const MODSTR* mods = evn_mods(&n);
        for (int i = 0; mods && i < n; ++i)
            if (mods[i].pmod && mods[i].id == uint32_t(kHandler))
                modnum_ = uint8_t(i);
    }
    void TearDown() override
    {
        // Answers a test did not use are dropped before the base class cleans up.
        presses.clear();
        DriverTest::TearDown();
    }

    // The box's tool item, with the alerts answered by buttons in turn.
    int32_t tool(uint8_t item, std::vector<int16_t> buttons = {})
    {
        // Captions are emptied for each call, so a test sees just the alerts of its latest tool.
        captions.clear();
        presses = std::move(buttons);
        EVD e{};
        e.t = EVT{15, 1, modnum_, 0, item};
        // The result says that the event was taken, not that the tool succeeded. A refused file
        // gives 0 as well, so tests have to look at the captions and the data.
        return call(XOP_EVENT, 0, &e);
    }
    int32_t insert(const std::string& name, const Bytes& file, std::vector<int16_t> buttons = {})
    {
        // The selector opens inside the tool call, so its answer must be ready before. Among the
        // buttons 6 is Yes, 7 is No and 2 is Cancel; a frame that already holds an object needs a
        // 6 first.
        answer_selector(write(name, file));
        return tool(15, std::move(buttons));
    }
    Bytes data() const { return data_bytes(); }
    // Copies the fixed head of the frame's data. Data too short for it, as after a deletion, fails
    // the test and gives a zeroed head, so nothing is read past the end.
    EPSFRAME object() const
    {
        EPSFRAME ef{};
        const Bytes d = data();
        EXPECT_GE(d.size(), sizeof ef);
        if (d.size() >= sizeof ef)
            std::memcpy(&ef, d.data(), sizeof ef);
        return ef;
    }
    std::string postscript() const
    {
        const Bytes d = data();
        const EPSFRAME ef = object();
        // The length comes from EPSSize and not from the end of the data, because a preview may
        // follow the PostScript.
        return std::string(d.begin() + kPsOffset, d.begin() + kPsOffset + ef.EPSSize);
    }
    // The preview's kind and bytes.
    std::pair<uint32_t, Bytes> preview() const
    {
        const Bytes d = data();
        const EPSFRAME ef = object();
        // An offset of 0 means that there is no preview. Otherwise four bytes of kind come first
        // and the preview runs to the end of the data, so comparing it with the source also shows
        // that nothing follows.
        if (!ef.PrevOff)
            return {0, {}};
        uint32_t kind = 0;
        std::memcpy(&kind, d.data() + ef.PrevOff, 4);
        return {kind, Bytes(d.begin() + ef.PrevOff + 4, d.end())};
    }
    // Checks what a newly placed file must leave behind. The PostScript is compared without any
    // prefix, while file_size is that of the whole file on disk.
    void expect_plain(const std::string& ps, const std::string& name, size_t file_size)
    {
        const EPSFRAME ef = object();
        EXPECT_EQ(ef.uif.handler, kHandler);
        // No ideal size is recorded until the tool for it has run.
        EXPECT_EQ(ef.uif.bestw, 0u);
        EXPECT_EQ(ef.EPSSize, ps.size());
        EXPECT_EQ(postscript(), ps);
        EXPECT_EQ(std::string(ef.name), name);
        // The stored path is joined to the name without a separator, so it has to end in one.
        EXPECT_EQ(vxwin::path_to_native(std::string(ef.path) + ef.name), (dir / name).string());
        // The size is kept in whole units of 1,024 bytes, rounded down, so a file smaller than
        // that is recorded as 0.
        EXPECT_EQ(ef.fsize, file_size / 1024);
        EXPECT_EQ(frame_name(), name);
    }

    uint8_t modnum_ = 0xFF;
};

TEST_F(EpsModule, PlainFilesAndFilesBehindAPrefixArePlacedAsTheyAre)
{
    // A program path that does not exist keeps Ghostscript from supplying a preview, whatever is
    // installed on the machine.
    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", "/nowhere/gs");
    // The 3,000 extra bytes bring the file to about 3,300, so the recorded size is 3 and not a 0
    // that would prove little.
    const std::string ps = epskit::postscript(100, 50, kComments) + std::string(3000, '%');
    ASSERT_EQ(insert("plain.eps", bytes(ps)), 0);
    EXPECT_TRUE(captions.empty());
    expect_plain(ps, "plain.eps", ps.size());
    EXPECT_EQ(object().PrevOff, 0u);
    // Without a preview there is nothing to show, so only the cross is set.
    EXPECT_EQ(object().flags, EF_CROSS);
    // The data ends with the PostScript: without a preview no padding is added.
    EXPECT_EQ(data().size(), kPsOffset + ps.size());

    // The frame holds an object now: Cancel keeps it, Yes replaces it.
    Bytes prefixed(128 + ps.size(), 'm');
    std::memcpy(prefixed.data() + 128, ps.data(), ps.size());
    // Button 2 is Cancel. The call still gives 0, so the unchanged name is what shows that nothing
    // was placed.
    ASSERT_EQ(insert("mac.ai", prefixed, {2}), 0);
    EXPECT_EQ(captions, std::vector<std::string>{"Frame Contains Data"});
    EXPECT_EQ(frame_name(), "plain.eps");
    ASSERT_EQ(insert("mac.ai", prefixed, {6}), 0);
    // The stored PostScript equals that of the plain file, so the 128 bytes in front were left
    // out.
    expect_plain(ps, "mac.ai", prefixed.size());
}

TEST_F(EpsModule, DosFilesBringTheirPreviewTheMetafileFirst)
{
    const std::string ps = epskit::postscript(100, 50);
    const Bytes wmf = wmf_picture(), tif = tiff_box();
    // With both previews in the file the metafile is taken and the TIFF is ignored.
    ASSERT_EQ(insert("both.eps", dos_eps(ps, wmf, tif)), 0);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(postscript(), ps);
    EPSFRAME ef = object();
    EXPECT_EQ(ef.flags, EF_CROSS | EF_SHOW);
    // The preview begins at the aligned end of the PostScript, so there may be filler bytes
    // between the two.
    EXPECT_EQ(ef.PrevOff, align4(kPsOffset + uint32_t(ps.size())));
    // PrevSize counts the preview alone, without the four bytes of its kind.
    EXPECT_EQ(ef.PrevSize, wmf.size());
    auto [kind, bytes_] = preview();
    EXPECT_EQ(kind, PV_METAFILE);
    EXPECT_EQ(bytes_, wmf);

    // The same TIFF without a metafile beside it is now used, converted to a bitmap that keeps its
    // single bit a pixel.
    ASSERT_EQ(insert("tiff.eps", dos_eps(ps, {}, tif), {6}), 0);
    ef = object();
    EXPECT_EQ(ef.flags, EF_CROSS | EF_SHOW);
    std::tie(kind, bytes_) = preview();
    EXPECT_EQ(kind, PV_BITMAP);
    DibView v;
    ASSERT_TRUE(dib_view(bytes_, v));
    EXPECT_EQ(v.width, 40);
    EXPECT_EQ(v.height, 20);
    EXPECT_EQ(v.bits, 1);
    // The picture is 40 pixels wide and black up to the middle, so x = 5 is black and x = 35
    // white.
    EXPECT_EQ(epskit::dib_pixel(bytes_, 5, 5), (epskit::Rgb{0, 0, 0}));
    EXPECT_EQ(epskit::dib_pixel(bytes_, 35, 5), (epskit::Rgb{255, 255, 255}));

    // A preview that does not read: the file is placed without one, after the TIFF alert.
    ASSERT_EQ(insert("bad.eps", dos_eps(ps, {}, bytes("II*\0nothing")), {6}), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Frame Contains Data", "Invalid TIFF File"}));
    // The old object had a preview, and none of it may remain once the new file is in place.
    EXPECT_EQ(object().PrevOff, 0u);
    EXPECT_EQ(object().flags, EF_CROSS);
    EXPECT_EQ(postscript(), ps);
}

TEST_F(EpsModule, FilesThatAreNotEpsLeaveTheObjectAsItWas)
{
    const std::string ps = epskit::postscript(100, 50);
    ASSERT_EQ(insert("good.eps", dos_eps(ps, wmf_picture())), 0);
    // A full copy of the data, so that any change made by a refused file shows, not just one in
    // the fields read by object.
    const Bytes before = data();
    // Spoils one field of a header that is otherwise valid: at 8 the length of the PostScript, at
    // 12 the offset of the metafile and at 16 its length.
    auto bad = [&](size_t at, uint32_t v) {
        Bytes f = dos_eps(ps, wmf_picture());
        epskit::put32(f, at, v);
        return f;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"picture.gif", bytes("GIF89a")},
        {"long.eps", bad(8, 1u << 24)},
        {"meta.eps", bad(16, 1u << 20)},
        {"far.eps", bad(12, 0xFFFFFFF0u)},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(insert(name, file, {6}), 0);  // the event is taken; the tool said -1
        // The question about replacing comes before the file is checked. Even after a Yes, the old
        // object must stay until the new file has proved good.
        EXPECT_EQ(captions, (std::vector<std::string>{"Frame Contains Data", "Not an EPS File"}));
        EXPECT_EQ(data(), before);
        EXPECT_EQ(frame_name(), "good.eps");
    }
    // A name that cannot be opened (missing, or a socket) is refused by the selector, which stays
    // open with the kernel's message until the user cancels it.
    const std::filesystem::path sock = dir / "socket.eps";
    // Binding a socket makes a name that exists in the directory but cannot be opened as a file,
    // which a test for mere existence would let through.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The path field of a socket address is a short fixed array. This makes sure that the copy
    // below is not cut, which would bind another name.
    ASSERT_LT(sock.string().size(), sizeof a.sun_path);
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    for (const std::filesystem::path& name : {dir / "missing.eps", sock}) {
        SCOPED_TRACE(name.filename().string());
        int opened = 0;
        // Plays the user inside the selector: types the name and presses the keys, counting how
        // often a dialog opens.
        on_dialog = [&](HWND dlg) {
            ++opened;
            // The edit field is found by its class, compared without regard to case, so the test
            // needs no control number.
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16] = "";
                if (GetClassNameA(c, cls, sizeof cls) && lstrcmpiA(cls, "EDIT") == 0)
                    SetWindowTextA(c, name.c_str());
            }
            // Return tries the name and brings the kernel's message. The selector is still open
            // after that, and Escape closes it; without it the tool call would not come back.
            for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
                vxwin_input_key(vk, TRUE);
                vxwin_input_key(vk, FALSE);
            }
        };
        EXPECT_EQ(tool(15, {6}), 0);
        // One opening means that the refusal was handled within the same selector.
        EXPECT_EQ(opened, 1);
        ASSERT_EQ(captions.size(), 2u);
        EXPECT_EQ(captions[0], "Frame Contains Data");
        // rfind with position 0 tests whether the caption starts with this text.
        EXPECT_EQ(captions[1].rfind("kernel ", 0), 0u) << captions[1];
        EXPECT_EQ(data(), before);
    }
    close(s);
}

TEST_F(EpsModule, FilesWithoutAPreviewAreRenderedByGhostscript)
{
    const std::string ps = epskit::postscript(100, 50);
    {
        // The working program applies to this first insertion only; the one after the block has to
        // manage without it.
        vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", VX_GHOSTSCRIPT);
        ASSERT_EQ(insert("box.eps", bytes(ps)), 0);
    }
    EXPECT_EQ(object().flags, EF_CROSS | EF_SHOW);
    auto [kind, dib] = preview();
    // A rendered preview has a kind of its own, so it can be told from a bitmap that came with the
    // file.
    EXPECT_EQ(kind, PV_RENDERED);
    DibView v;
    ASSERT_TRUE(dib_view(dib, v));
    EXPECT_EQ(v.width, 100);
    EXPECT_EQ(std::abs(v.height), 50);
    // The drawing fills its box, so the centre is black. At 72 dpi its 100 x 50 points became as
    // many pixels.
    EXPECT_EQ(epskit::dib_pixel(dib, 50, 25), (epskit::Rgb{0, 0, 0}));

    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", "/nowhere/gs");
    // The same file is still placed when the program cannot be run, only without a preview.
    ASSERT_EQ(insert("box.eps", bytes(ps), {6}), 0);
    EXPECT_EQ(object().PrevOff, 0u);
    EXPECT_EQ(object().flags, EF_CROSS);
}

TEST_F(EpsModule, InformationIdealSizeAndDelete)
{
    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", "/nowhere/gs");
    // Without an object every tool but Insert answers with the alert.
    for (uint8_t item : {17, 19, 20}) {
        EXPECT_EQ(tool(item), 0);
        EXPECT_EQ(captions, std::vector<std::string>{"No EPS Objects Found"}) << int(item);
    }
    // Only the comments matter to the dialog, so the file has no drawing. It is shorter than 1,024
    // bytes, which is why the size field below reads 0.
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n" + kComments + "%%EndComments\n";
    ASSERT_EQ(insert("page.eps", bytes(ps)), 0);

    std::map<int, std::string> fields;
    std::vector<std::string> fonts;
    bool fonts_shown = false, show_enabled = true;
    // This handler serves two dialogs. Pressing the font button opens the second one while the
    // first is still being handled, so the handler is entered again and tells them apart by title.
    on_dialog = [&](HWND dlg) {
        char s[300];
        GetWindowTextA(dlg, s, sizeof s);
        if (std::string(s) == "Used Fonts") {
            const HWND list = GetDlgItem(dlg, 100);
            const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(s));
                fonts.push_back(s);
            }
            // The font dialog has to be closed here, or the press that opened it would not return.
            vxwin_dialog_press(dlg, IDOK);
            return;
        }
        for (int id : {100, 101, 102, 103, 104, 105, 108}) {
            GetDlgItemTextA(dlg, id, s, sizeof s);
            fields[id] = s;
        }
        // While the dialog is open it must own the kernel's alerts, or they would appear behind
        // it. The previous owner has to be back once the tool returns.
        EXPECT_EQ(usi_gthwnd(), dlg) << "the owner of the kernel's alerts meanwhile";
        fonts_shown = IsWindowVisible(GetDlgItem(dlg, 50));
        // The box for showing the preview has to be disabled when there is none.
        show_enabled = IsWindowEnabled(GetDlgItem(dlg, 106));
        // Button 110 stands for the cross, the setting of a newly placed file.
        EXPECT_EQ(IsDlgButtonChecked(dlg, 110), BST_CHECKED);
        vxwin_dialog_press(dlg, 50);
        // No preview: the radio buttons say what a printer without the escape gets.
        CheckRadioButton(dlg, 109, 111, 111);
        // OK stores the choice made above, which is why the flags read EF_NONE afterwards.
        vxwin_dialog_press(dlg, IDOK);
    };
    const HWND owner = usi_gthwnd();
    EXPECT_EQ(tool(17), 0);
    EXPECT_EQ(usi_gthwnd(), owner);
    EXPECT_EQ(fields[100], "Harbour plan");
    EXPECT_EQ(fields[101], "Drafting 2.1");
    EXPECT_EQ(fields[102], "12 May 1996");
    EXPECT_EQ(fields[103], "612");
    EXPECT_EQ(fields[104], "792");
    EXPECT_EQ(fields[105], "No preview");
    EXPECT_EQ(fields[108], "0");
    EXPECT_TRUE(fonts_shown);
    EXPECT_FALSE(show_enabled);
    EXPECT_EQ(fonts, (std::vector<std::string>{"Times-Roman", "Helvetica", "Courier"}));
    EXPECT_EQ(object().flags, EF_NONE);

    // Ideal size: 612 x 792 points in the internal unit.
    EXPECT_EQ(tool(19), 0);
    int32_t m = 1, d = 1;
    mca_mget(0, &m, &d);
    // A point is 25.4 / 72 mm, written here as 254 / 720 to stay in whole numbers, and d / m turns
    // millimetres into the internal unit. So 612 points are 215.9 mm. The product is formed in 64
    // bits and divided last, which loses nothing before the final rounding down.
    const uint32_t w = uint32_t(int64_t(612) * d * 254 / (int64_t(m) * 720));
    const uint32_t h = uint32_t(int64_t(792) * d * 254 / (int64_t(m) * 720));
    FRH f{};
    ASSERT_EQ(emm_get(frame_, 0, sizeof f, &f), 0);
    EXPECT_EQ(f.width, w);
    EXPECT_EQ(f.height, h);
    // The tool sets both pairs of sizes in the frame and also records them in the object, so all
    // three have to agree.
    EXPECT_EQ(f.owidth, w);
    EXPECT_EQ(f.oheight, h);
    EXPECT_EQ(object().uif.bestw, w);
    EXPECT_EQ(object().uif.besth, h);

    // Delete asks; No keeps the object, Yes empties the frame and names it with a blank.
    EXPECT_EQ(tool(20, {7}), 0);
    EXPECT_EQ(captions, std::vector<std::string>{"Delete EPS Object"});
    // After No the handler is still that of the module, so the object is untouched.
    EXPECT_EQ(object().uif.handler, kHandler);
    EXPECT_EQ(tool(20, {6}), 0);
    // Only the common head remains, and its handler of 0 says that the frame no longer belongs to
    // this module.
    EXPECT_EQ(data().size(), sizeof(UIF));
    UIF u{};
    std::memcpy(&u, data().data(), sizeof u);
    EXPECT_EQ(u.handler, 0);
    EXPECT_EQ(frame_name(), " ");
}

TEST_F(EpsModule, IdealSizeLeavesFramesOfEmptyBoxesAlone)
{
    // The right edge is 40 points left of the left one, so no size can be worked out. The file is
    // placed all the same, since only the ideal size depends on the box. No program path is set
    // because render_preview gives up without a box before it runs anything.
    ASSERT_EQ(insert("odd.eps", bytes("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 50 50 10 10\n")), 0);
    const FRH before = vxt::frame(frame_);
    EXPECT_EQ(tool(19), 0);
    const FRH after = vxt::frame(frame_);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(object().uif.bestw, 0u);
}

// ---- drawing ----

class EpsDrawing : public EpsModule {
protected:
    // Turned by 30 degrees the frame of 118 x 89 pixels needs about 147 x 136, which fits into
    // this raster with the margin given by the offsets.
    static constexpr int kW = 260, kH = 200;
    static constexpr uint32_t kDpi = 150000;  // the 20 x 15 mm frame is 118 x 89 pixels
    static constexpr int kOffX = 70, kOffY = 56;  // where the page begins in the raster

    void SetUp() override
    {
        EpsModule::SetUp();
        // The scratch memory is set up before the drawing system and given back after it, so
        // TearDown runs in the reverse order.
        ofx::start_scratch(scratch_, 1 << 20);
        ASSERT_EQ(usi_sginit(), 0);
        // The whole header is read, changed and written back, which keeps its other fields.
        // 200,000 units are 20 mm.
        FRH f = vxt::frame(frame_);
        f.width = 200000;
        f.height = 150000;
        ASSERT_EQ(emm_put(frame_, 0, sizeof f, &f), 0);
    }
    void TearDown() override
    {
        usi_sgexit();
        ofx::end_scratch();
        EpsModule::TearDown();
    }
    // The frame drawn into r, turned by angle (1/100 degree), the page at (kOffX, kOffY).
    int32_t draw(ofx::Raster& r, uint16_t angle = 0)
    {
        // The clip covers the full raster, so a turned frame may reach beyond its own upright
        // rectangle.
        CLR clip{0, 0, r.o.width, r.o.height};
        POPB pp{};
        pp.pord = &r.o;
        pp.pclr = &clip;
        pp.rxoff = kOffX;
        pp.ryoff = kOffY;
        int32_t x = 0, y = 0;
        uint32_t w = 0, h = 0;
        // Gives the place and size of the frame in pixels of this raster. The centre passed on
        // below is the corner plus the page offset plus half the size.
        EXPECT_EQ(mca_frsize(&r.o, frame_, &x, &y, &w, &h, 0), 0);
        MXFP_UN_REDRAW b{&pp, frame_, vxt::data_of(frame_), {}, x + kOffX + int32_t(w / 2), y + kOffY + int32_t(h / 2), 3, {},
                         0, 0};
        // The matrix carries the turn, so the same call draws upright and turned frames.
        pgo_tmatrix(nullptr, angle, 0, 0, 0, b.tm);
        return call(XOP_XFUNC, XFN_UN_REDRAW, &b);
    }
    void expect_picture(const std::string& name, const ofx::Raster& r)
    {
        expect_png(name, int(r.o.width), int(r.o.height), PNG_FORMAT_RGB, r.rgb_rows());
    }
    std::vector<uint8_t> scratch_;
};

TEST_F(EpsDrawing, PreviewsCrossesAndNames)
{
    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", "/nowhere/gs");
    const std::string ps = epskit::postscript(100, 50);
    // Neither the file nor Ghostscript gives a preview, so the crossed box is drawn.
    ASSERT_EQ(insert("cross.eps", bytes(ps)), 0);
    {
        ofx::Raster r(kW, kH, kDpi);
        ASSERT_EQ(draw(r), 0);
        expect_picture("cross", r);
    }
    ASSERT_EQ(insert("meta.eps", dos_eps(ps, wmf_picture()), {6}), 0);
    // Angles are in hundredths of a degree, so 3000 is 30 degrees. Metafile and bitmap are each
    // checked upright and turned, since a bitmap has to be resampled where a metafile is drawn
    // anew.
    for (uint16_t angle : {0, 3000}) {
        ofx::Raster r(kW, kH, kDpi);
        ASSERT_EQ(draw(r, angle), 0);
        expect_picture(angle ? "metafile30" : "metafile", r);
    }
    ASSERT_EQ(insert("tiff.eps", dos_eps(ps, {}, tiff_box()), {6}), 0);
    for (uint16_t angle : {0, 3000}) {
        ofx::Raster r(kW, kH, kDpi);
        ASSERT_EQ(draw(r, angle), 0);
        expect_picture(angle ? "tiff30" : "tiff", r);
    }
}

TEST_F(EpsDrawing, PrintersGetThePostScriptOrWhatTheFlagsSay)
{
    vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", "/nowhere/gs");
    const std::string ps = epskit::postscript(100, 50);
    ASSERT_EQ(insert("print.eps", dos_eps(ps, {}, tiff_box())), 0);
    // A separation plate gets nothing; the composite on a raster printer the preview.
    ofx::Raster plate(kW, kH, kDpi);
    plate.o.flags = ORD_DEVICE;
    // A plane number marks the raster as one separation, where the preview must leave no ink.
    plate.o.docplane = 1;
    ASSERT_EQ(draw(plate), 0);
    EXPECT_EQ(plate.inked(), 0);
    const uint32_t use_preview = EF_PREVIEW | EF_SHOW;
    // Writes the flags straight into the stored object, with the same effect as the choice in the
    // dialog but without opening it.
    ASSERT_EQ(emm_put(vxt::data_of(frame_), offsetof(EPSFRAME, flags), 4, &use_preview), 0);
    ofx::Raster composite(kW, kH, kDpi);
    composite.o.flags = ORD_DEVICE;
    ASSERT_EQ(draw(composite), 0);
    // The preview is stretched over the 118 pixels of the frame, so its black half ends near 59:
    // pixel 20 lies in it and pixel 100 in the white half.
    EXPECT_TRUE(composite.ink(kOffX + 20, kOffY + 20));   // the black half of the preview
    EXPECT_FALSE(composite.ink(kOffX + 100, kOffY + 20)); // its white half
    // No output.
    const uint32_t none = EF_NONE | EF_SHOW;
    ASSERT_EQ(emm_put(vxt::data_of(frame_), offsetof(EPSFRAME, flags), 4, &none), 0);
    ofx::Raster blank(kW, kH, kDpi);
    blank.o.flags = ORD_DEVICE;
    ASSERT_EQ(draw(blank), 0);
    EXPECT_EQ(blank.inked(), 0);

    // A PostScript printer gets the file through the escape, at the frame's corners.
    VxFakePrinter p{};
    p.name = "PS Laser";
    p.postscript = TRUE;
    // The printer has to be listed before a device context can be made under its name.
    vxwin_set_printers(&p, 1, FALSE);
    const HDC dc = CreateDCA(nullptr, "PS Laser", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "eps";
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ofx::Raster device(kW, kH, kDpi);
    device.o.flags = ORD_DEVICE;
    // The device context ties the raster to the printer, and the escape goes through it.
    device.o._sys.hdc = dc;
    // The flags still say no output from the step before. The PostScript is sent nevertheless,
    // because they govern only printers that cannot take it.
    ASSERT_EQ(draw(device), 0);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    // The raster stays blank, so the picture is not printed a second time on top of the
    // PostScript.
    EXPECT_EQ(device.inked(), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 1);
    VxPrintedInsert in{};
    ASSERT_TRUE(vxwin_printed_insert(0, 0, &in));
    EXPECT_EQ(in.escape, ENCAPSULATED_POSTSCRIPT);
    // The bytes must arrive exactly as they were in the file, without the binary header or the
    // TIFF.
    EXPECT_EQ(std::string(in.data, size_t(in.size)), ps);
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(mca_frsize(&device.o, frame_, &x, &y, &w, &h, 0), 0);
    x += kOffX, y += kOffY;
    // The corners are given in sixteenths of a pixel, hence the factor 16. Point 0 is the upper
    // left corner, point 1 gives the right edge and point 2 the lower one.
    EXPECT_EQ(in.points[0].x, x * 16);
    EXPECT_EQ(in.points[0].y, y * 16);
    EXPECT_EQ(in.points[1].x, (x + int32_t(w)) * 16);
    EXPECT_EQ(in.points[2].y, (y + int32_t(h)) * 16);
    vxwin_use_system_printers();
}

TEST_F(EpsModule, OptimumSizeIsTheFrame)
{
    // The result starts out empty and the restriction at 7, so the test shows that the module
    // copies the rectangle 1, 2, 3, 4 into over and sets restrict to 0 itself.
    MXFP_UN_OSIZE q{frame_, vxt::data_of(frame_), {1, 2, 3, 4}, {}, 7};
    EXPECT_EQ(call(XOP_XFUNC, 2, &q), 0);
    EXPECT_EQ(q.over.x, 1);
    EXPECT_EQ(q.over.h, 4u);
    EXPECT_EQ(q.restrict, 0u);
}

}  // namespace
