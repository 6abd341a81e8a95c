// The filter host as the kernel loads and calls it: plug-ins added, listed, scrolled, selected,
// removed and unloaded (with plug-ins that record the host's calls, and the real ones), list
// files saved and loaded, filters applied to picture frames, converted frames and mask groups,
// the conversion dialog, and the bitmap information dialog with its counts.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "bardesk.h"
#include "fltlist.h"
#include "imagedesk.h"
#include "runtime/seam.h"
#include "store/tests/fixture.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/controls.h"
#include "vxwin/library.h"
#include "vxwin/testing.h"
#include "vxwin/window.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFlt = 0x5F464C54;
// Item numbers of the host's box, as item() and add() click them.
constexpr int kAdd = 15, kRemove = 16, kApply = 17, kLoadSave = 18, kInfo = 19, kAbout = 20;
constexpr int kSelectorName = 101;  // the file selector's name field
// The place in set_spb()->paths of the folder that the file selector starts in; add() sets it
// before each command.
constexpr int kPlanePath = 19;

const std::string kNoFilter = "Please select one filter to perform this operation.";

// A path's file name, the program's paths having either separator.
std::string name_of(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }
// Holds the bare file name, so what the host shows has to go through named() before the two can be
// compared.
std::string exists(const std::string& path) { return "The filter '" + name_of(path) + "' is already in the filter list."; }

// The alerts with the paths they name shortened to their file names.
std::vector<std::string> named(std::vector<std::string> alerts)
{
    for (std::string& a : alerts) {
        // Takes the text from the first quote to the last, so '/tmp/x/rec1.vpf' becomes
        // 'rec1.vpf'. An alert with no quotes, or with a single one, stays as it is.
        const size_t open = a.find('\''), close = a.rfind('\'');
        if (open != std::string::npos && close > open)
            a = a.substr(0, open + 1) + name_of(a.substr(open + 1, close - open - 1)) + a.substr(close);
    }
    return alerts;
}

using imgdesk::Raster;

// The lowest byte stays zero, since it is the unused one of a pixel. For 4 x 3 pixels the second
// byte reaches 3 * 40 + 2 * 7 = 134 and the terms keep apart; in larger pictures they spill into
// their neighbours, which still gives the same picture on each run.
uint32_t ramp(uint32_t x, uint32_t y) { return (x * 40 + y * 7) << 8 | (y * 30) << 16 | (x * 11) << 24; }

// Dialogs are answered from the queue `steps`, one entry for each dialog in the order they open,
// so a test queues its answers before the click that opens them. The recording plug-ins append a
// line of file name and call number to a log, which calls() reads and empties. The list is seen
// from outside by saving it to a file, and questions are answered from `answers`.
class FilterHost : public layouttest::BarModules {
protected:
    FilterHost() : BarModules({"filter.vxm"}) {}
    void SetUp() override
    {
        // The process number keeps test processes running side by side apart; a folder left by an
        // earlier process of the same number is removed before use.
        dir_ = vxtest::scratch_root() / ("vxfilter" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = (dir_ / "calls.log").string();
        // Set before the base class starts the desk, so that the variables are in place for
        // whichever plug-in is loaded later. The answer variable is cleared so that a value from
        // outside cannot change what the filters do.
        setenv("VX_FILTER_LOG", log_.c_str(), 1);
        unsetenv("VX_FILTER_ANSWER");
        BarModules::SetUp();
        activate_module(kFlt);
        on_dialog = [this](HWND d) {
            // A dialog that no test has planned for is cancelled, so the command that opened it
            // comes to its end.
            if (steps.empty()) {
                vxwin_dialog_press(d, IDCANCEL);
                return;
            }
            // The step leaves the queue before it runs, so a dialog opened from within it finds
            // the next step in front and not itself.
            auto step = std::move(steps.front());
            steps.pop_front();
            step(d);
        };
    }
    void TearDown() override
    {
        // The base class goes first, while the log folder and variables still exist for plug-ins
        // called on the way down.
        BarModules::TearDown();
        unsetenv("VX_FILTER_LOG");
        unsetenv("VX_FILTER_ANSWER");
        fs::remove_all(dir_);
    }

    static std::string rec(int n) { return std::string(VX_TESTFILTER_DIR) + "/rec" + std::to_string(n) + ".vpf"; }
    static std::string real(const char* name) { return std::string(VX_MODULE_DIR) + "/" + name; }

    // The file selector answered with names typed (full paths, blank separated).
    void choose(const std::string& names)
    {
        // The names are copied into the step, which runs after choose() has returned.
        steps.push_back([names](HWND d) {
            SetDlgItemTextA(d, kSelectorName, names.c_str());
            vxwin_dialog_press(d, IDOK);
        });
    }
    // Add Filter with the names typed: full paths, or several names of the folder the selector
    // starts in.
    void add(const std::string& names, const char* folder = VX_TESTFILTER_DIR)
    {
        // The folder is cut to what the 260 bytes of the path slot can hold. Folder and selector
        // answer are both ready before the click, because the selector opens and closes within it.
        std::snprintf(set_spb()->paths[kPlanePath], 260, "%s", folder);
        choose(names);
        box_click(kFlt, 0, kAdd);
    }
    static void item(int n) { box_click(kFlt, 0, n); }
    // Rows count from 0 at the first row shown, not at the first filter of the list, and reach the
    // module as sub-item r + 3.
    static void row(int r) { box_click(kFlt, 0, r + 3, MIT_CLIP); }
    static void scroll(int sub) { box_click(kFlt, 0, sub, MIT_CLIP); }

    static std::string title(HWND d)
    {
        char s[80] = "";
        GetWindowTextA(d, s, sizeof s);
        return s;
    }
    // The list's files by name, in list order, as a saved list holds them.
    std::vector<std::string> listed()
    {
        const std::string f = (dir_ / "LISTED.SAV").string();
        fs::remove(f);
        // With filters in the list the command asks first, and 2 means save. An empty list goes
        // straight to the load selector, which the step below recognises by its title and cancels;
        // no file is written then and the result is empty.
        answers = {2};  // save, when there is anything
        steps.push_back([f](HWND d) {
            if (title(d) == "Save Filter List")
                SetDlgItemTextA(d, kSelectorName, f.c_str());
            vxwin_dialog_press(d, title(d) == "Save Filter List" ? IDOK : IDCANCEL);
        });
        item(kLoadSave);
        // The answer is still waiting if the list was empty, and would be taken for the next
        // question. The alerts are emptied too, so a test has to look at its own alerts before it
        // calls listed().
        answers.clear();
        alerts_shown();
        std::ifstream in(f, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> paths, names;
        fltlist::parse(bytes.data(), bytes.size(), paths);
        for (const std::string& p : paths)
            names.push_back(name_of(p));
        return names;
    }
    // The calls of the recording plug-ins while the selected filter is applied to a picture.
    std::vector<std::string> applied()
    {
        // The picture is made and selected at the first call and filtered again at the later ones.
        // A test that selects frames of its own should not mix them with this one.
        if (!picture_)
            picture_ = picture(CLR{1000, 1000, 4000, 3000}, 4, 3, 3, ramp);
        // Drops what was logged before, so the result holds the calls of this one command.
        calls();
        item(kApply);
        return calls();
    }
    int32_t picture_ = 0;

    std::vector<std::string> calls()
    {
        std::ifstream in(log_);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
        // Removing the log makes each call return what happened since the one before; with no log
        // there is nothing to read and the result is empty.
        fs::remove(log_);
        return v;
    }

    int32_t picture(CLR box, uint32_t w, uint32_t h, uint8_t esize, const imgdesk::Pixel& px, bool sel = true)
    {
        const int32_t f = imgdesk::picture_frame(page_sub(), box, w, h, esize, px);
        if (sel)
            select(f);
        return f;
    }

    std::deque<std::function<void(HWND)>> steps;
    fs::path dir_;
    std::string log_;
};

TEST_F(FilterHost, SevenFiltersShowTheLastFiveAndTheSelectedRowPicksTheFilter)
{
    add("generic.vpf sharpen.vpf effect.vpf emboss.vpf", VX_MODULE_DIR);
    for (int n = 1; n <= 3; ++n)
        add(rec(n));
    EXPECT_TRUE(alerts_shown().empty());
    EXPECT_EQ(listed(), (std::vector<std::string>{"emboss.vpf", "effect.vpf", "sharpen.vpf", "generic.vpf", "rec1.vpf",
                                                  "rec2.vpf", "rec3.vpf"}))
        << "the files chosen together load from the last to the first";
    // Rows 3..7 shown, the last one selected: the seventh filter.
    EXPECT_EQ(applied(), std::vector<std::string>{"rec3.vpf:1"});
    // Up once: the highlighted row shows the sixth.
    scroll(MBS_UP);
    // The highlight keeps its row while the list moves under it: filters 2 to 6 are shown now, and
    // the fifth row holds rec2.
    EXPECT_EQ(applied(), std::vector<std::string>{"rec2.vpf:1"});
    // Scrolling stops at the end; the slider sets the first row shown.
    for (int i = 0; i < 3; ++i)
        scroll(MBS_DOWN);
    // One step down already reaches filters 3 to 7; the two further ones must change nothing.
    EXPECT_EQ(applied(), std::vector<std::string>{"rec3.vpf:1"});
    scroll(MBS_SLIDER);  // position 0
    // Filters 1 to 5 are shown, and the highlighted fifth row is rec1.
    EXPECT_EQ(applied(), std::vector<std::string>{"rec1.vpf:1"});
    row(2);
    steps.push_back([](HWND d) { vxwin_dialog_press(d, IDCANCEL); });  // the effect filter's dialog
    // The filter in this row is no recording plug-in, so the log stays empty and the used-up step
    // is the sign that it ran.
    EXPECT_TRUE(applied().empty());
    EXPECT_TRUE(steps.empty()) << "the effect filter's dialog was shown";

    // The selected row again: nothing selected, and Apply and Remove say so.
    row(2);
    // Clicking the selected row clears the selection, so nothing may be called although seven
    // filters are loaded.
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoFilter});
    item(kRemove);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoFilter});
    EXPECT_EQ(listed().size(), 7u);
}

TEST_F(FilterHost, OnlyRowsWithAFilterCanBeSelected)
{
    for (int n = 1; n <= 3; ++n)
        add(rec(n));
    row(1);
    EXPECT_EQ(applied(), std::vector<std::string>{"rec2.vpf:1"});
    row(4);  // below the last filter: the last one
    EXPECT_EQ(applied(), std::vector<std::string>{"rec3.vpf:1"});
    // Removing selects the last filter.
    row(0);
    item(kRemove);
    // Row 0 holds rec1, which gets its exit call, 10, as it is removed.
    EXPECT_EQ(calls(), std::vector<std::string>{"rec1.vpf:10"});
    EXPECT_EQ(applied(), std::vector<std::string>{"rec3.vpf:1"});
    EXPECT_EQ(listed(), (std::vector<std::string>{"rec2.vpf", "rec3.vpf"}));
}

TEST_F(FilterHost, CallsComeInTheirOrderAndExitUnloadsEveryFilter)
{
    add(rec(1));
    // Apply needs a selected frame to work on, without which the filter would not be reached.
    picture(CLR{1000, 1000, 4000, 3000}, 4, 3, 3, ramp);
    item(kApply);
    item(kAbout);
    item(kRemove);
    // The calls in order: 0 when the filter is loaded, 1 when it is applied, 2 for About and 10
    // before it is unloaded.
    EXPECT_EQ(calls(), (std::vector<std::string>{"rec1.vpf:0", "rec1.vpf:1", "rec1.vpf:2", "rec1.vpf:10"}));
    EXPECT_TRUE(listed().empty());
    item(kAbout);
    EXPECT_TRUE(calls().empty()) << "no selection, no call";

    add("rec1.vpf rec2.vpf");
    EXPECT_EQ(calls(), (std::vector<std::string>{"rec2.vpf:0", "rec1.vpf:0"})) << "the last chosen first";
    xmd_exit();
    // Loading the chosen names backwards made the list rec2, rec1; leaving walks it from its end,
    // so rec1 is called first.
    EXPECT_EQ(calls(), (std::vector<std::string>{"rec1.vpf:10", "rec2.vpf:10"})) << "from the last to the first";
}

TEST_F(FilterHost, TheSameFilterTwiceIsRefused)
{
    add(rec(1));
    // Empties the log of the load call, so that the check below sees the second attempt alone.
    calls();
    // The same file: the listed instance comes back, and nothing of it is called.
    add(rec(1));
    EXPECT_EQ(named(alerts_shown()), std::vector<std::string>{exists(rec(1))});
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(listed(), std::vector<std::string>{"rec1.vpf"});

    // A copy under another name: a library of its own with the same id, exited before it goes.
    const std::string copy = (dir_ / "other.vpf").string();
    fs::copy_file(rec(1), copy);
    add(copy);
    EXPECT_EQ(named(alerts_shown()), std::vector<std::string>{exists(copy)});
    // The copy has to be loaded and called once before its id can be compared, so it also gets its
    // exit call when it is refused.
    EXPECT_EQ(calls(), (std::vector<std::string>{"other.vpf:0", "other.vpf:10"}));
    EXPECT_EQ(listed(), std::vector<std::string>{"rec1.vpf"});

    // A real plug-in and its copy: the copy's exit takes its own preview class only.
    const std::string sharpen = (dir_ / "sharpen2.vpf").string();
    fs::copy_file(real("sharpen.vpf"), sharpen);
    add(real("sharpen.vpf"));
    add(sharpen);
    EXPECT_EQ(named(alerts_shown()), std::vector<std::string>{exists(sharpen)});
    EXPECT_EQ(listed(), (std::vector<std::string>{"rec1.vpf", "sharpen.vpf"}));
    picture(CLR{1000, 1000, 4000, 3000}, 40, 30, 3, ramp);
    bool painted = false;
    steps.push_back([&](HWND d) {
        // The class name is read while the dialog is open. Were the preview class lost with the
        // refused copy's exit, the dialog would have no such control.
        HWND prv = GetDlgItem(d, 10);
        char cls[32] = "";
        GetClassNameA(prv, cls, sizeof cls);
        painted = prv && std::string(cls) == "PREVIEW";
        vxwin_dialog_press(d, IDCANCEL);
    });
    item(kApply);
    EXPECT_TRUE(painted);

    // A file that is no plug-in stops the add command there.
    const std::string junk = (dir_ / "junk.vpf").string();
    std::ofstream(junk) << "no library";
    add(junk);
    // rec1 and sharpen stay listed; the failed load takes nothing away.
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(FilterHost, ListFilesAreSavedAndLoaded)
{
    add(rec(1));
    add(rec(2));
    const std::string file = (dir_ / "FILTERS.SAV").string();
    answers = {2};  // save
    choose(file);
    item(kLoadSave);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The file starts with eight bytes, a tag and a version whose third byte is 1. The paths
    // follow, each ended by a zero byte, and one more zero, an empty path, ends the list.
    std::vector<uint8_t> want = {'T', 'L', 'F', '_', 0, 0, 1, 0};
    for (int n : {1, 2}) {
        // The path as the library loader reports it.
        HMODULE lib = LoadLibraryA(rec(n).c_str());
        char name[300] = "";
        GetModuleFileNameA(lib, name, sizeof name);
        FreeLibrary(lib);
        const std::string p = name;
        want.insert(want.end(), p.begin(), p.end());
        want.push_back(0);
    }
    want.push_back(0);
    EXPECT_EQ(bytes, want);

    // A save that fails part-way leaves the old list.
    vxk_seam::set_write_fault([] { return true; });
    answers = {2, 1};
    choose(file);
    item(kLoadSave);
    vxk_seam::set_write_fault(nullptr);
    alerts_shown();
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)), {}), want);

    // Replace: every loaded filter goes before the file's are loaded.
    add(rec(3));
    calls();
    answers = {1, 2};  // load, replace
    choose(file);
    item(kLoadSave);
    // Unloading runs from the last filter to the first, while the file's filters load in the order
    // written, unlike names chosen together in the selector.
    EXPECT_EQ(calls(), (std::vector<std::string>{"rec3.vpf:10", "rec2.vpf:10", "rec1.vpf:10", "rec1.vpf:0",
                                                 "rec2.vpf:0"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"rec1.vpf", "rec2.vpf"}));
    // Merge keeps them; the file's duplicates are each refused.
    answers = {1, 1};
    choose(file);
    item(kLoadSave);
    // Two questions, load and merge, and one refusal for each of the file's two filters. listed()
    // above has emptied the earlier alerts, or they would be counted too.
    EXPECT_EQ(alerts_shown().size(), 4u);
    EXPECT_EQ(listed(), (std::vector<std::string>{"rec1.vpf", "rec2.vpf"}));
}

TEST_F(FilterHost, DamagedListFilesLoadNothing)
{
    const std::string path = fs::canonical(rec(1)).string();
    const auto file = [&](std::vector<uint8_t> b) {
        const std::string f = (dir_ / "BAD.SAV").string();
        std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return f;
    };
    std::vector<uint8_t> good = fltlist::pack({path});
    std::vector<uint8_t> version = good;
    // Byte 6 holds the version.
    version[6] = 2;
    // Two bytes go: the empty path that ends the list and the zero byte of the path before it.
    // With the first alone gone the file would still load.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 2);
    // One character more than the longest path accepted, which is 260.
    std::vector<uint8_t> longer = fltlist::pack({std::string(261, 'a')});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int loaded;
    } cases[] = {{"good", good, 1}, {"version 2", version, 0}, {"no zero byte", truncated, 0},
                 {"261 characters", longer, 0}, {"header only", {good.begin(), good.begin() + 8}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(file(c.bytes));
        item(kLoadSave);  // an empty list always loads
        EXPECT_TRUE(alerts_shown().empty());
        EXPECT_EQ(listed().size(), size_t(c.loaded));
        // The next case relies on an empty list, since with a filter in it the command would ask
        // before it opens the selector.
        if (c.loaded) {
            item(kRemove);
            calls();
        }
    }
}

TEST(FilterList, FilesAreReadWithinTheirSize)
{
    std::vector<std::string> paths;
    const std::vector<uint8_t> two = fltlist::pack({"/a/b.vpf", "c.vpf"});
    ASSERT_EQ(fltlist::parse(two.data(), two.size(), paths), 0);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/b.vpf", "c.vpf"}));
    // Without the empty path the data's end ends the list.
    ASSERT_EQ(fltlist::parse(two.data(), two.size() - 1, paths), 0);
    EXPECT_EQ(paths.size(), 2u);
    const std::vector<uint8_t> at_limit = fltlist::pack({std::string(260, 'x')});
    EXPECT_EQ(fltlist::parse(at_limit.data(), at_limit.size(), paths), 0);
    // Seven bytes are less than the header of eight. The paths of the call before must be gone as
    // well, so a caller cannot take them for the file's.
    EXPECT_EQ(fltlist::parse(two.data(), 7, paths), -1);
    EXPECT_TRUE(paths.empty());
}

TEST_F(FilterHost, APictureFrameIsFilteredInPlace)
{
    add(rec(1));
    const int32_t f = picture(CLR{1000, 1000, 4000, 3000}, 5, 4, 3, ramp);
    const Raster before = imgdesk::raster_of(f);
    item(kApply);
    const Raster after = imgdesk::raster_of(f);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(after.at(x, y), ~before.at(x, y));
    // A cancelled or failed filter ends the command.
    for (const char* answer : {"-1", "-2"}) {
        // The comparison is with the filtered picture: complementing it once more would bring back
        // the first one and show up here.
        setenv("VX_FILTER_ANSWER", answer, 1);
        item(kApply);
        EXPECT_EQ(imgdesk::raster_of(f).rows, after.rows);
    }
}

TEST_F(FilterHost, AFrameWithoutPictureIsConvertedFirst)
{
    add(rec(1));
    const std::vector<int32_t> before = vxt::inline_list(page_sub());
    const int32_t t = vxt::make_frame(page_sub(), 1000, 1000, 3000, 2000, RK_RAF);
    vxt::edit<RAF>(vxt::data_of(t), [](RAF& a) {
        a.ratype = 8;
        a.arast = vxt::rdef(0, 255, 0, 0);
    });
    select(t);
    std::string title;
    // The local string hides the fixture's title(), so the caption is read directly.
    steps.push_back([&](HWND d) {
        char s[64] = "";
        GetWindowTextA(d, s, sizeof s);
        title = s;
        SetDlgItemTextA(d, 10, "72");
        // Field 10 takes the resolution, the buttons 11 to 14 the kind of picture, and button 15
        // accepts.
        CheckRadioButton(d, 11, 14, 13);
        vxwin_dialog_press(d, 15);
    });
    calls();
    item(kApply);
    EXPECT_EQ(title, "Convert to Bitmap Frame");
    const std::vector<int32_t> after = vxt::inline_list(page_sub());
    // The page gains two frames, the one made here and the bitmap converted from it; the original
    // stays, and the new frame is the last in the list.
    ASSERT_EQ(after.size(), before.size() + 2);
    const int32_t made = after.back();
    EXPECT_EQ(calls(), std::vector<std::string>{"rec1.vpf:1"});
    // Converted to true colour ({0, r, g, b}), then complemented by the filter.
    const Raster r = imgdesk::raster_of(made);
    EXPECT_EQ(r.esize, 3);
    for (uint32_t y = 0; y < r.h; ++y)
        for (uint32_t x = 0; x < r.w; ++x)
            ASSERT_EQ(r.at(x, y) & 0xFF, 0xFFu) << x << "," << y;

    // Cancelled: nothing converted, nothing filtered.
    vxt::edit<FRH>(made, [](FRH& f) { f.hd.gstat &= uint8_t(~FRH_SELECTED); });
    select(t);
    // No step is queued, so the fixture cancels the conversion dialog.
    item(kApply);
    EXPECT_EQ(vxt::inline_list(page_sub()).size(), after.size());
    EXPECT_TRUE(calls().empty());
}

TEST_F(FilterHost, TheConversionDialogReadsItsResolution)
{
    const int32_t t = vxt::make_frame(page_sub(), 1000, 1000, 3000, 2000, RK_RAF);
    select(t);
    add(rec(1));
    // The filter answers as cancelled, yet each accepted dialog still leaves a converted frame on
    // the page, which is why the frames are deselected before the second Apply.
    setenv("VX_FILTER_ANSWER", "-1", 1);
    // A comma is taken as the decimal point, and the dialog offers the last accepted value again
    // with three decimals, so 96.1234 comes back as 96.123.
    const struct {
        const char* typed;
        const char* offered_next;
    } cases[] = {{"72,5", "72.500"}, {"96.1234", "96.123"}, {"300", "300.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bool stayed = true;
        steps.push_back([&](HWND d) {
            // Invalid values keep the dialog open with the field focused.
            for (const char* bad : {"0", "", "abc"}) {
                SetDlgItemTextA(d, 10, bad);
                // SendMessageA returns after the dialog has handled the click, so the window and
                // the focus can be looked at on the next line.
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(15, BN_CLICKED), LPARAM(GetDlgItem(d, 15)));
                stayed = stayed && IsWindow(d) && GetFocus() == GetDlgItem(d, 10);
            }
            SetDlgItemTextA(d, 10, c.typed);
            vxwin_dialog_press(d, 15);
        });
        item(kApply);
        EXPECT_TRUE(stayed);
        std::string offered;
        // The second dialog is opened just to read what it offers, then left with button 16, which
        // converts nothing.
        steps.push_back([&](HWND d) {
            char s[32] = "";
            GetDlgItemTextA(d, 10, s, sizeof s);
            offered = s;
            vxwin_dialog_press(d, 16);
        });
        // The converted frame is deselected, the original selected again.
        for (int32_t f : vxt::inline_list(page_sub()))
            vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
        select(t);
        item(kApply);
        EXPECT_EQ(offered, c.offered_next);
    }

    // A screening frame cannot be converted.
    for (int32_t f : vxt::inline_list(page_sub()))
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t dith = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_UIF);
    // The frame's handler decides here: a frame of this kind is refused with an alert before a
    // conversion dialog opens.
    vxt::edit<UIF>(vxt::data_of(dith), [](UIF& u) { u.handler = int32_t(vx_fourcc("DITH")); });
    select(dith);
    item(kApply);
    // The alerts are read for the first time in this test, so a single one also says that the
    // invalid resolutions raised none.
    EXPECT_EQ(alerts_shown(),
              std::vector<std::string>{"It is not possible to convert a Prismdot\xAE frame into a bitmap frame."});
}

class MaskedFilter : public FilterHost {
protected:
    // A mask group: a picture first, a blue disc of raster area over part of it.
    int32_t group()
    {
        const int32_t g = vxt::make_frame(page_sub(), 2000, 2000, 6000, 4000, 0, 4);
        const int32_t p = imgdesk::picture_frame(0, CLR{2000, 2000, 6000, 4000}, 24, 16, 3, ramp);
        // The order of linking is the order in the group: the picture is first, where the tests
        // look for it, and the disc comes second.
        vxt::link(p, g);
        const int32_t disc = vxt::make_frame(0, 3000, 2500, 3000, 3000, RK_RAF);
        vxt::edit<RAF>(vxt::data_of(disc), [](RAF& a) {
            a.ratype = 8;
            a.arast = vxt::rdef(0, 0, 0, 255);
        });
        vxt::link(disc, g);
        // The group alone is selected, not its members, so the host has to find the picture inside
        // it.
        select(g);
        return g;
    }
    // Every block of the group's tree, in walk order.
    static std::vector<std::string> tree(int32_t h)
    {
        std::vector<std::string> v;
        // The callback is a plain function without captures, so the vector travels through the
        // parameter pointer; returning 0 lets the walk go on. Whole blocks are compared, so a
        // changed link or flag shows as well as a changed pixel.
        dsm_func(
            h,
            [](DSFPB* p) {
                static_cast<std::vector<std::string>*>(p->par)->push_back(vxt::bytes_of(p->handle));
                return int32_t(0);
            },
            0, &v);
        return v;
    }
};

TEST_F(MaskedFilter, AMaskGroupIsFilteredAndRecomposedThroughItsMask)
{
    add(rec(1));
    const int32_t g = group();
    const int32_t first = vxt::inline_list(g)[0];
    const std::vector<int32_t> page = vxt::inline_list(page_sub());
    item(kApply);
    EXPECT_EQ(vxt::inline_list(page_sub()), page) << "the copies are gone";
    // The picture keeps its handle and its first place in the group; its contents are what the
    // filter replaces.
    ASSERT_EQ(vxt::inline_list(g)[0], first);
    const Raster r = imgdesk::raster_of(first);
    EXPECT_EQ(r.esize, 3);
    imgdesk::expect_golden("filter_masked", {r});
}

TEST_F(MaskedFilter, AFailureAtAnyStepLeavesTheGroupAsItWas)
{
    add(rec(1));
    const int32_t g = group();
    const std::vector<std::string> before = tree(g);
    setenv("VX_FILTER_ANSWER", "-1", 1);
    item(kApply);
    EXPECT_EQ(tree(g), before) << "cancelled";
    unsetenv("VX_FILTER_ANSWER");
    bool done = false;
    // Round n lets the n-th allocation of the command fail, so each step that allocates fails once
    // in turn. The first round that needs fewer than n allocations runs through and ends the loop,
    // and 400 bounds it should that never happen.
    for (int n = 1; n < 400 && !done; ++n) {
        SCOPED_TRACE(n);
        vxt::fail_allocation(n);
        item(kApply);
        // The count has reached n exactly when the planned failure took place. It is read before
        // the fault is switched off.
        const bool failed = vxt::g_allocs >= n;
        vxt::fail_allocation(0);
        alerts_shown();
        if (!failed) {
            done = true;
            break;
        }
        // Compared after a failed round alone, because a successful one is meant to change the
        // group. The number of blocks comes first, so the loop cannot run past the shorter tree.
        const std::vector<std::string> now = tree(g);
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(now[i], before[i]) << "block " << i << " of " << now.size();
    }
    EXPECT_TRUE(done) << "the command went through once nothing failed";
}

class BitmapInfo : public FilterHost {
protected:
    struct Shown {
        std::string width, height, size, type, dpi;
        bool planes_enabled = false;
        std::vector<std::string> labels;
        std::vector<bool> visible;
        std::vector<uint32_t> counts;  // of the channel shown
    };
    Shown open_info()
    {
        Shown s;
        // The step writes into s by reference, which holds because item() opens and closes the
        // dialog before this function returns.
        steps.push_back([&s](HWND d) {
            s.width = text_of(d, 10);
            s.height = text_of(d, 11);
            s.size = text_of(d, 12);
            s.type = text_of(d, 13);
            s.dpi = text_of(d, 20);
            s.planes_enabled = IsWindowEnabled(GetDlgItem(d, 15)) != FALSE;
            for (int id = 15; id <= 18; ++id) {
                s.labels.push_back(text_of(d, id));
                s.visible.push_back(IsWindowVisible(GetDlgItem(d, id)) != FALSE);
            }
            // Must match the layout of the module's own record, which is reached through the user
            // data of control 14. Without a record, as for a palette picture, the counts stay
            // empty.
            struct HSGPAR {
                int32_t hdat;
                int16_t idx, type;
            };
            if (const auto* p = reinterpret_cast<const HSGPAR*>(GetWindowLongA(GetDlgItem(d, 14), GWL_USERDATA))) {
                s.counts.resize(256);
                // 1024 bytes are 256 counts of four bytes; they are read while the dialog is open
                // and its data exists.
                emm_get(p->hdat, 0, 1024, s.counts.data());
            }
            vxwin_dialog_press(d, IDOK);
        });
        item(kInfo);
        return s;
    }
};

TEST_F(BitmapInfo, PicturesAreDescribedAndCounted)
{
    // A grey picture 5 pixels wide: 5 counts a row, the padding bytes not among them.
    picture(CLR{0, 0, 127000, 63500}, 5, 3, 1, [](uint32_t x, uint32_t) { return x < 2 ? 10u : 200u; });
    Shown s = open_info();
    EXPECT_EQ(s.type, "Grayscale");
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(std::string("5"), std::string("3")));
    // The resolution follows from the frame's size at 254000 units to the inch: 5 pixels on 127000
    // are 5 / 0.5 = 10, and 3 on 63500 are 3 / 0.25 = 12.
    EXPECT_EQ(s.dpi, "10 x 12");
    EXPECT_TRUE(s.planes_enabled);
    EXPECT_EQ(s.labels[0], "Black");
    EXPECT_EQ(s.visible, (std::vector<bool>{true, false, false, false}));
    ASSERT_EQ(s.counts.size(), 256u);
    // Two pixels in each of three rows hold 10 and three in each hold 200, making 6 and 9. The
    // rows are padded from 5 to 8 bytes, and a count for 0 would betray the padding.
    EXPECT_EQ(s.counts[10], 6u);
    EXPECT_EQ(s.counts[200], 9u);
    EXPECT_EQ(s.counts[0], 0u);

    // A palette picture: its type, no planes, no counts.
    for (int32_t f : vxt::inline_list(page_sub()))
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t pal = picture(CLR{0, 0, 10000, 10000}, 6, 2, 1, [](uint32_t x, uint32_t) { return x; });
    int32_t lut = 0;
    ASSERT_EQ(dsm_ocreate(RK_GSL, 0, &lut), 0);
    // The pixels are stored like grey ones; a colour table handle, even to an empty list, is what
    // makes this a palette picture.
    vxt::edit<BMH>(vxt::data_of(pal), [&](BMH& b) { b.hlut = lut; });
    s = open_info();
    EXPECT_EQ(s.type, "Palette (8 bit)");
    EXPECT_FALSE(s.planes_enabled);
    EXPECT_TRUE(s.counts.empty());

    // RGB: three planes named, the fourth hidden; the red bytes counted first.
    for (int32_t f : vxt::inline_list(page_sub()))
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    // From the lowest byte up the pixel is unused 0, red 0x80, green 0xFF, blue 0. Red is counted
    // first, so its 16 pixels stand at 0x80.
    picture(CLR{0, 0, 10000, 10000}, 4, 4, 3, [](uint32_t, uint32_t) { return 0x00FF8000u; });
    s = open_info();
    EXPECT_EQ(s.type, "RGB (24 bit)");
    EXPECT_EQ(s.size, "0");
    EXPECT_EQ((std::vector<std::string>{s.labels[0], s.labels[1], s.labels[2]}),
              (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(s.visible, (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(s.counts.size(), 256u);
    EXPECT_EQ(s.counts[0x80], 16u);
}

}  // namespace
