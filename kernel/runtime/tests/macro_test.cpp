// Macros: the macro code of each event, recording and playing through the dispatcher, modules
// found again by id, the key-binding file read, written and refused, and the "Key Bindings"
// dialog.

#include "keykit.h"

#include <array>
#include <functional>

#include "../../resource.h"

namespace {

using kk::Bound;
using kk::KeyTest;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Gives the number a module has now, which is the index of its slot in the module table. Numbers
// follow the order of registration, so tests look them up by id instead of fixing them in the
// text.
int module_number(uint32_t id)
{
    int16_t n = 0;
    const MODSTR* m = evn_mods(&n);
    for (int i = 0; i < n; ++i) {
        // A slot without a module is passed over even if its id matches, so a released module
        // counts as absent and gives -1.
        if (m[i].pmod && m[i].id == id)
            return i;
    }
    return -1;
}

// Narrows the number to the 8 bits an event holds. The -1 of an absent module would become 255
// here, so the id has to be registered before the event is built.
uint8_t num(const char (&id)[5]) { return uint8_t(module_number(vx_fourcc(id))); }

// The macro code recorded for one event.
Bytes recorded(EVD e)
{
    // The event goes to evm_end directly, without evm_dispatch, between one start and one stop of
    // the recorder. What comes back is therefore the code of this event alone.
    EXPECT_EQ(evm_recon(), 0);
    EXPECT_EQ(evm_end(&e), 0);
    int32_t h = 0;
    uint32_t size = 0;
    char* name = nullptr;
    EXPECT_EQ(evm_recoff(&h, &size, &name), 0);
    Bytes out(size);
    // Handle 0 means there is no block to read or release. Otherwise the block belongs to the
    // caller, who copies its bytes out and then releases it.
    if (h) {
        if (size)
            emm_get(h, 0, size, out.data());
        emm_rel(h);
    }
    return out;
}

// An entry starts with a 16-bit word, low byte first, whose top four bits are the type. Menu
// command 18 is 0xC012, stored as 12 C0; with group 3 in spec1, command 40 becomes 0xC328. A key
// adds its code as a second word, so 0x8441 follows 0x9000 as 41 84. Entries for a module carry
// its four-letter id low byte first, which spells BETA as A T E B. The box item puts spec0 in the
// low bits of the first word's high byte and ends with spec2, then spec1.
TEST_F(KeyTest, EachEventHasItsMacroCode)
{
    struct Case {
        const char* name;
        EVD event;
        Bytes code;
    };
    EVD ctrl_a = kk::key(kk::kCtrlA);
    // The module's number stands in both modnum and spec2, yet the expected code holds neither,
    // just the id. That is what lets a macro outlive a renumbering of the modules.
    EVD beta = kk::event(EV_MODCHG, num("BETA"), 0, 0, num("BETA"));
    const Case cases[] = {
        {"menu command 18", kk::menu(18), {0x12, 0xC0}},
        {"menu command with its group", kk::event(EV_MENU, MN_NONE, 0, 3, 40), {40, 0xC3}},
        {"the recorder's command", kk::menu(EV_RECCMD), {}},
        {"the recorder's key", kk::key(EV_RECKEY), {}},
        {"view", kk::event(EV_DISPLAY, MN_NONE, 0, 0, 3), {0x03, 0x40}},
        {"page", kk::event(EV_PAGE, MN_NONE, 0, 0, 7), {0x07, 0x50}},
        {"frame", kk::event(EV_FRAME, MN_NONE, 0, 0, 2), {0x02, 0x60}},
        {"key", ctrl_a, {0x00, 0x90, 0x41, 0x84}},
        {"module activated", beta, {0x00, 0xD0, 'A', 'T', 'E', 'B'}},
        {"module bar scrolled right", kk::event(EV_MODCHG, MN_NONE, 0, 2, 0), {0x02, 0xD0}},
        {"box tab", kk::event(EV_SUBCHG, num("GAMA"), 0, 0, 3), {0x03, 0xE0, 'A', 'M', 'A', 'G'}},
        {"box item", kk::event(EV_MBOX, num("ALFA"), 1, 11, 254), {0x00, 0xF1, 'A', 'F', 'L', 'A', 254, 11}},
        {"mouse", kk::event(EV_CLICK), {}},
        {"window", kk::event(EV_WINDOW), {}},
        {"clipboard", kk::event(EV_CLIP), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recorded(c.event), c.code) << c.name;
}

// Goes through the recorder's states in order: stopping while it is off and starting while it is
// on both give -1, and a stop right after a start succeeds with nothing to hand over.
TEST_F(KeyTest, RecorderStatesAndNames)
{
    // Handle and size start at 1 so that the zeros expected after the empty recording must have
    // been written by evm_recoff.
    int32_t h = 1;
    uint32_t size = 1;
    char* name = nullptr;
    EXPECT_EQ(evm_recoff(&h, &size, &name), -1);
    ASSERT_EQ(evm_recon(), 0);
    EXPECT_EQ(evm_recon(), -1);
    // Stopped before anything was recorded: no macro.
    ASSERT_EQ(evm_recoff(&h, &size, &name), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(size, 0u);

    // Without a help text in the status bar the macro has the kernel's name for it.
    ASSERT_EQ(evm_recon(), 0);
    // SetUp creates the status bar with an empty text, so there is no help text to name the macro
    // after.
    EVD e = kk::menu(18);
    ASSERT_EQ(evm_end(&e), 0);
    ASSERT_EQ(evm_recoff(&h, &size, &name), 0);
    EXPECT_STREQ(name, "Unlabeled Macro");
    emm_rel(h);

    // A recording grows past its first block.
    ASSERT_EQ(evm_recon(), 0);
    // One menu command takes 2 bytes, so 300 of them must give 600 bytes in a single block.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(evm_end(&e), 0);
    ASSERT_EQ(evm_recoff(&h, &size, &name), 0);
    EXPECT_EQ(size, 600u);
    emm_rel(h);
}

// Starts the recorder, dispatches the events, stops it and binds the recording to a key.
void record(std::vector<EVD> events, int16_t key)
{
    // Unlike recorded(), this takes the whole path through evm_dispatch, so the events are also
    // carried out while they are recorded and leave their lines in kk::lines. A failed ASSERT here
    // ends this helper but not the test that called it.
    EVD on = kk::menu(EV_RECCMD);
    ASSERT_EQ(evm_dispatch(-1, &on), 0);
    for (EVD& e : events)
        ASSERT_EQ(evm_dispatch(-1, &e), 0);
    // The answer must be in place before the recorder stops, because stopping asks for the key at
    // once. With no key queued, get_key reports a cancelled dialog and the recording is discarded.
    kk::keys = {key};
    EVD off = kk::menu(EV_RECCMD);
    ASSERT_EQ(evm_dispatch(-1, &off), 0);
}

// Builds the event with the number the module has at this moment, so it has to be called again
// after the modules are renumbered.
EVD activation(const char (&id)[5]) { return kk::event(EV_MODCHG, num(id), 0, 0, num(id)); }

TEST_F(KeyTest, RecordedMacroPlaysBackAfterTheModulesWereRenumbered)
{
    // Makes the table the program's record, whose handle hckt is what evn_msave needs further
    // down.
    evn_evdis();
    record({kk::menu(18), kk::menu(23), activation("BETA")}, kk::kCtrlA);
    const Strings when_recorded = {"PDM 18", "PDM 23", "BETA ev13 m2 s0,0,2"};
    EXPECT_EQ(kk::lines, when_recorded);
    // Saved under the directory and name that SetUp enters in the parameters, so the evn_evdis of
    // the second run finds this file. The temporary directory is a member of the fixture and
    // survives the direct call of SetUp.
    ASSERT_EQ(evn_msave((dir / "KEYS.VKT").string().c_str(), set_mmpb()->hckt), 0);

    // Another run: the modules register in another order, and the file is loaded at start-up.
    SetUp();
    // SetUp numbers the modules ALFA 1, BETA 2, GAMA 3. Registering them as BETA, GAMA, ALFA makes
    // BETA 1, GAMA 2 and ALFA 3, so a macro that had kept the number 2 would now reach GAMA.
    reregister({1, 2, 0});
    ASSERT_EQ(num("BETA"), 1);
    evn_evdis();
    EVD press = kk::key(kk::kCtrlA);
    ASSERT_EQ(evm_dispatch(-1, &press), 0);
    EXPECT_EQ(kk::lines, (Strings{"PDM 18", "PDM 23", "BETA ev13 m1 s0,0,1"}));
    EXPECT_EQ(evn_active(), int32_t(vx_fourcc("BETA")));
    EXPECT_TRUE(kk::alerts.empty());

    // Played again from ALFA: the same events, ALFA stepping back for BETA.
    EVD alfa = activation("ALFA");
    // Activating ALFA sends events of its own, so the lines are cleared afterwards to leave just
    // those of the playback. In the expected lines ALFA, now number 3, first gets an event whose
    // spec2 names BETA, number 1, as the module taking over.
    ASSERT_EQ(evm_dispatch(-1, &alfa), 0);
    kk::lines.clear();
    ASSERT_EQ(evm_dispatch(-1, &press), 0);
    EXPECT_EQ(kk::lines, (Strings{"PDM 18", "PDM 23", "ALFA ev13 m3 s0,0,1", "BETA ev13 m1 s0,0,1"}));
}

// Playback has to stop at the missing module, not skip it: command 23 comes after GAMA in the
// macro and must not appear, while command 18 before it has already been carried out.
TEST_F(KeyTest, PlaybackStopsAtAModuleThatIsNotLoaded)
{
    record({kk::menu(18), activation("GAMA"), kk::menu(23)}, kk::kCtrlA);
    ASSERT_EQ(pmo_rel(int32_t(vx_fourcc("GAMA"))), 0);
    // Recording has dispatched the same events once, so their lines are dropped before the key is
    // pressed.
    kk::lines.clear();
    EVD press = kk::key(kk::kCtrlA);
    ASSERT_EQ(evm_dispatch(-1, &press), 0);
    EXPECT_EQ(kk::lines, Strings{"PDM 18"});
    EXPECT_EQ(kk::alerts, std::vector<int>{71});
    // Stopping early must also end the playing state, or the runtime would still count as playing
    // after the key press is over.
    EXPECT_FALSE(vxk_keys::playing());
}

// The macros are stored as raw bytes through put_macro, which allows entries that no recording
// would produce. Wherever a macro breaks off, the entries before the break are still played, the
// dispatcher returns 0 and the playing state is over.
TEST_F(KeyTest, KeysThatPlayNothing)
{
    struct Case {
        const char* name;
        Bytes macro;
        EVD press;
        Strings played;
    };
    // The unknown entry is 0x1000, type 1, and the command 23 behind it is not played. The cut-off
    // entry has type F, which takes 8 bytes in full (see the box item in
    // EachEventHasItsMacroCode), but just 4 are there.
    const Case cases[] = {
        {"bound key", {0x12, 0xC0, 0x17, 0xC0}, kk::key(kk::kCtrlA), {"PDM 18", "PDM 23"}},
        // A key sent after the macro-prefix key reaches its module and starts nothing.
        {"after the prefix key", {0x12, 0xC0}, kk::key(kk::kCtrlA, 1), {}},
        {"another key", {0x12, 0xC0}, kk::key(kk::kCtrlB), {}},
        // Entries the recorder never writes end the macro.
        {"entry of an unknown type", {0x12, 0xC0, 0x00, 0x10, 0x17, 0xC0}, kk::key(kk::kCtrlA), {"PDM 18"}},
        {"cut-off entry", {0x12, 0xC0, 0x00, 0xF0, 'A', 'F'}, kk::key(kk::kCtrlA), {"PDM 18"}},
    };
    for (const Case& c : cases) {
        // Starts every case from an empty table and an empty list of lines, so that index 0 adds
        // the macro and played lines do not pile up.
        SetUp();
        ASSERT_EQ(put_macro(0, kk::kCtrlA, uint32_t(c.macro.size()), c.macro.data(), "M"), 0);
        EVD press = c.press;
        EXPECT_EQ(evm_dispatch(-1, &press), 0) << c.name;
        EXPECT_EQ(kk::lines, c.played) << c.name;
        EXPECT_FALSE(vxk_keys::playing()) << c.name;
    }
}

// ---- the key-binding file ----

void le16(std::string& s, uint16_t v)
{
    // Written byte by byte, so the file images do not depend on the byte order of the machine
    // running the test.
    s += char(v & 0xFF);
    s += char(v >> 8);
}

void le32(std::string& s, uint32_t v)
{
    le16(s, uint16_t(v));
    le16(s, uint16_t(v >> 16));
}

struct Section {
    uint16_t index;
    std::string bytes;
    // Lets a section claim more bytes than it has: the case "section past the end" writes size 3
    // in front of 2 bytes.
    int32_t size = -1;  // the size written, when it is not the bytes' own
};

// Lays out a file image: the 10-byte magic, a 16-bit version, then for each section a 16-bit
// index, a 32-bit size and the bytes. The end marker FF FF is left to the caller, because files
// without it must load too. Order and repetition of sections are not checked, so damaged files can
// be built as well.
std::string vkt(const std::vector<Section>& sections, uint16_t version = 1100, const char* magic = "VELMORAVKT")
{
    std::string s(magic);
    le16(s, version);
    for (const Section& x : sections) {
        le16(s, x.index);
        le32(s, x.size < 0 ? uint32_t(x.bytes.size()) : uint32_t(x.size));
        s += x.bytes;
    }
    return s;
}

std::string keys(std::initializer_list<std::array<uint16_t, 3>> entries)
{
    std::string s;
    // The table opens with an entry that holds the number of bindings in place of a key code, then
    // two zero words. Entries are 6 bytes long (key code, offset, size), so one binding makes a
    // table of 12 bytes.
    le16(s, uint16_t(entries.size()));
    le16(s, 0);
    le16(s, 0);
    for (const auto& e : entries)
        for (uint16_t v : e)
            le16(s, v);
    return s;
}

// Builds the name offsets, one 32-bit value for each macro, counted from the start of the names
// section.
std::string offsets(std::initializer_list<uint32_t> v)
{
    std::string s;
    for (uint32_t o : v)
        le32(s, o);
    return s;
}

TEST_F(KeyTest, KeyBindingFileIsWrittenAndReadAsLaidOut)
{
    const Bytes open = {0x12, 0xC0};
    const Bytes view = {0x03, 0x40, 0x07, 0x50};
    ASSERT_EQ(put_macro(0, kk::kCtrlA, 2, open.data(), "Open"), 0);
    ASSERT_EQ(put_macro(1, kk::kF5, 4, view.data(), "View"), 0);
    evn_evdis();  // the table in force becomes the program's record
    const std::string path = (dir / "SAVED.VKT").string();
    ASSERT_EQ(evn_msave(path.c_str(), set_mmpb()->hckt), 0);
    // The second macro starts at offset 2, behind the 2 bytes of the first, and the second name at
    // 5, behind "Open" and its zero. The strings with zeros inside are given their lengths, since
    // they would otherwise end at the first zero.
    const std::string expected = vkt({{0, keys({{0x8441, 0, 2}, {0x8014, 2, 4}})},
                                      {1, std::string("\x12\xC0\x03\x40\x07\x50", 6)},
                                      {2, offsets({0, 5})},
                                      {3, std::string("Open\0View\0", 10)}}) +
                                 "\xFF\xFF";
    EXPECT_EQ(vxtest::read_file(path), expected);
    // The version follows the 10 bytes of magic: 1100 is 0x044C, stored as 4C 04.
    EXPECT_EQ(expected.substr(10, 2), "\x4C\x04");

    int32_t rec = 0;
    ASSERT_EQ(evn_mload(path.c_str(), &rec), 0);
    int32_t h[CKT_NBLOCKS];
    ASSERT_EQ(vxk_keys::record_handles(rec, h), 0);
    vxk_keys::Table t;
    ASSERT_EQ(vxk_keys::read_blocks(h, &t), 0);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].macro, view);
    EXPECT_EQ(t[1].name, "View");
    // Four bytes hold three letters and the closing zero, so "View" is cut to "Vie" and the call
    // still succeeds. Names are counted from 0, so with two macros index 2 is out of range: it
    // gives -20 and an empty string.
    char name[4];
    ASSERT_EQ(evn_mname(h[CKT_NOFF], h[CKT_NAMES], 1, name, sizeof name), 0);
    EXPECT_STREQ(name, "Vie");
    EXPECT_EQ(evn_mname(h[CKT_NOFF], h[CKT_NAMES], 2, name, sizeof name), -20);
    EXPECT_STREQ(name, "");
}

TEST_F(KeyTest, KeyBindingFilesAreCheckedBeforeUse)
{
    // These four sections fit together: one binding, a 2-byte macro at offset 0 and one name. Most
    // of the cases below spoil a single thing about them.
    const std::string table = keys({{0x8441, 0, 2}});
    const std::string data("\x12\xC0", 2);
    const std::string noff = offsets({0});
    const std::string names("Open\0", 5);
    struct Case {
        const char* name;
        std::string file;
        int32_t result;
    };
    // The key table and the macro data are required; the name sections may be missing, but only
    // both together. Ranges are checked to the byte: offset 1 with size 2 needs 3 bytes where
    // there are 2, and name offset 5 lies just behind the 5 bytes of names. An older version
    // loads, a newer one gives -18, and damage gives -25.
    const Case cases[] = {
        {"whole", vkt({{0, table}, {1, data}, {2, noff}, {3, names}}) + "\xFF\xFF", 0},
        {"without names", vkt({{0, table}, {1, data}}), 0},
        {"end marker, then anything", vkt({{0, table}, {1, data}}) + "\xFF\xFFjunk", 0},
        {"older version", vkt({{0, table}, {1, data}}, 1000), 0},
        {"bad magic", vkt({{0, table}, {1, data}}, 1100, "VELMORAVXT"), -25},
        {"shorter than its head", std::string("VELMORAVKT\x4C", 11), -25},
        {"newer version", vkt({{0, table}, {1, data}}, 1101), -18},
        {"repeated section", vkt({{0, table}, {0, table}, {1, data}}), -25},
        {"section index 4", vkt({{0, table}, {1, data}, {4, ""}}), -25},
        {"key table alone", vkt({{0, table}}), -25},
        {"macro data alone", vkt({{1, data}}), -25},
        {"name offsets without names", vkt({{0, table}, {1, data}, {2, noff}}), -25},
        {"names without offsets", vkt({{0, table}, {1, data}, {3, names}}), -25},
        {"no sections", vkt({}), -25},
        {"section past the end", vkt({{0, table}, {1, data, 3}}), -25},
        {"cut-off section head", vkt({{0, table}}) + "\x01", -25},
        {"empty key table", vkt({{0, ""}, {1, data}}), -25},
        {"key table not in entries", vkt({{0, table + "x"}, {1, data}}), -25},
        {"count beyond the table", vkt({{0, keys({{0x8441, 0, 2}}).replace(0, 1, "\x02")}, {1, data}}), -25},
        {"macro past the data", vkt({{0, keys({{0x8441, 1, 2}})}, {1, data}}), -25},
        {"name past the names", vkt({{0, table}, {1, data}, {2, offsets({5})}, {3, names}}), -25},
        {"name without its end", vkt({{0, table}, {1, data}, {2, noff}, {3, "Open"}}), -25},
        {"offsets of another count", vkt({{0, table}, {1, data}, {2, offsets({0, 0})}, {3, names}}), -25},
    };
    for (const Case& c : cases) {
        const auto path = dir / "TEST.VKT";
        vxtest::write_file(path, c.file);
        // Starts at -1 so that a failed load is seen to set the handle to 0.
        int32_t rec = -1;
        EXPECT_EQ(evn_mload(path.string().c_str(), &rec), c.result) << c.name;
        if (c.result < 0) {
            EXPECT_EQ(rec, 0) << c.name;
            continue;
        }
        int32_t h[CKT_NBLOCKS];
        vxk_keys::Table t;
        ASSERT_EQ(vxk_keys::record_handles(rec, h), 0);
        ASSERT_EQ(vxk_keys::read_blocks(h, &t), 0) << c.name;
        ASSERT_EQ(t.size(), 1u) << c.name;
        // The names are optional, so the expected one depends on the file: "Open" if the image
        // contains it, otherwise an empty name.
        EXPECT_EQ(t[0].name, c.file.find("Open") != std::string::npos ? "Open" : "") << c.name;
        // A loaded record belongs to the caller, so it is freed before the next case.
        vxk_keys::free_record(rec);
    }
    int32_t rec = -1;
    // A file that does not exist has a result of its own, apart from the -25 of a damaged one.
    EXPECT_EQ(evn_mload((dir / "MISSING.VKT").string().c_str(), &rec), -72);
}

// ---- the dialog ----

// Runs the steps of each dialog as it opens, by caption.
class DialogSteps {
public:
    explicit DialogSteps(std::function<void(const std::string&, HWND)> f) : f_(std::move(f))
    {
        // The hook gets this object's address as its context, so the object has to stay where it
        // is and live until the dialog call has returned.
        vxwin_set_dialog_hook(hook, this);
    }
    ~DialogSteps() { vxwin_set_dialog_hook(nullptr, nullptr); }

private:
    // The hook is a plain function pointer, so a static function takes the call and finds its way
    // back to the object through p. It also runs for a dialog opened from within another, which is
    // why the steps are given the caption.
    static void hook(void* p, const VxDialogInfo* info) { static_cast<DialogSteps*>(p)->f_(info->caption, info->hwnd); }
    std::function<void(const std::string&, HWND)> f_;
};

Strings rows(HWND dlg)
{
    Strings out;
    HWND list = GetDlgItem(dlg, IDC_KB_LIST);
    const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is not told the size of the buffer, so a row has to stay below 300
        // characters. A row reads as the key's name, a tab and the macro's name.
        char s[300] = "";
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s));
        out.push_back(s);
    }
    return out;
}

// Double-clicks a row of the list, in the key column or the name column.
void double_click(HWND dlg, int row, bool name_column)
{
    HWND list = GetDlgItem(dlg, IDC_KB_LIST);
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    // Aims at the middle of the row's height, 10 pixels in from the left edge for the key or from
    // the right edge for the name.
    const POINT at = vxwin_client_point(list, name_column ? r.right - 10 : 10, (r.top + r.bottom) / 2);
    vxwin_input_click(at, VK_LBUTTON);
    // The second click follows at the same point with nothing run in between, so the two count as
    // a double-click. Running until idle then lets the list act on it before the caller looks at
    // the result.
    vxwin_input_click(at, VK_LBUTTON);
    vxwin_run_until_idle();
}

class KeyDialogTest : public KeyTest {
protected:
    void SetUp() override
    {
        KeyTest::SetUp();
        const Bytes open = {0x12, 0xC0};
        const Bytes save = {0x13, 0xC0};
        ASSERT_EQ(put_macro(0, kk::kCtrlA, 2, open.data(), "Open"), 0);
        ASSERT_EQ(put_macro(1, kk::kF5, 2, save.data(), "Save"), 0);
        // Turns the two bindings into the program's record, as at start-up, before the dialog
        // works on them.
        evn_evdis();
        // Kept to compare with the bindings after the dialog has closed.
        before = kk::bound();
    }
    std::vector<Bound> before;
};

// Deleting takes the row out of the list at once, but the bindings in force change only when the
// dialog ends with OK. Leaving with Cancel must bring back both.
TEST_F(KeyDialogTest, ListsTheBindingsAndDeletesOnlyOnOK)
{
    for (int end : {IDC_KB_OK, IDCANCEL}) {
        SetUp();
        Strings shown;
        DialogSteps steps([&](const std::string& caption, HWND dlg) {
            ASSERT_EQ(caption, "Key Bindings");
            shown = rows(dlg);
            EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_KB_LIST), LB_GETCURSEL, 0, 0), 1);
            // The question, alert 80, finds no answer queued and so gets button 1, which lets the
            // deletion go ahead.
            SendMessageA(dlg, WM_COMMAND, IDC_KB_DELETE, 0);
            EXPECT_EQ(rows(dlg), Strings{"Ctrl + A\tOpen"});
            vxwin_dialog_press(dlg, end);
        });
        // The second argument is the row selected when the dialog opens, here "Save"; the other
        // tests pass -1 to open with no selection.
        EXPECT_EQ(evn_mform(0, 1), 0);
        EXPECT_EQ(shown, (Strings{"Ctrl + A\tOpen", "F5\tSave"}));
        EXPECT_EQ(kk::alerts, std::vector<int>{80});
        if (end == IDC_KB_OK)
            EXPECT_EQ(kk::bound(), std::vector<Bound>{before[0]});
        else
            EXPECT_EQ(kk::bound(), before);
    }
}

// A name wider than the list's name column ends in an ellipsis; names that fit stand whole.
TEST_F(KeyDialogTest, ANameThatDoesNotFitEndsInAnEllipsis)
{
    const Bytes tile = {0x20, 0xC0};
    const std::string name = "Display document windows in Tile format, then every document window is saved, "
                             "printed and closed again";
    // Stored after SetUp has made the record, so the dialog must also show a binding added since
    // then.
    ASSERT_EQ(put_macro(2, kk::kCtrlB, 2, tile.data(), name.c_str()), 0);
    Strings shown;
    DialogSteps steps([&](const std::string&, HWND dlg) {
        shown = rows(dlg);
        vxwin_dialog_press(dlg, IDCANCEL);
    });
    EXPECT_EQ(evn_mform(0, 1), 0);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Ctrl + A\tOpen");
    EXPECT_EQ(shown[1], "F5\tSave");
    const std::string& cut = shown[2];
    const std::string key = "Ctrl + B\t";
    // Makes sure there is at least one character of the name besides the ellipsis, so the lengths
    // taken below cannot go under zero.
    ASSERT_GT(cut.size(), key.size() + 1);
    EXPECT_EQ(cut.substr(0, key.size()), key);
    // 0x85 is the ellipsis in code page 1252, a single character, hence the 1 taken off the length
    // of the kept text.
    EXPECT_EQ(cut.back(), '\x85');
    const std::string kept = cut.substr(key.size(), cut.size() - key.size() - 1);
    EXPECT_LT(kept.size(), name.size());
    EXPECT_GT(kept.size(), 10u) << "as much of the name as fits";
    EXPECT_EQ(name.substr(0, kept.size()), kept);
}

TEST_F(KeyDialogTest, DeleteQuestions)
{
    DialogSteps steps([&](const std::string&, HWND dlg) {
        SendMessageA(dlg, WM_COMMAND, IDC_KB_DELETE, 0);  // nothing selected
        // The one queued answer is used up by the first "Delete All", which it cancels. The second
        // finds the queue empty, gets button 1 and clears the list.
        kk::alert_answers = {2};
        SendMessageA(dlg, WM_COMMAND, IDC_KB_DELETEALL, 0);  // "Cancel"
        EXPECT_EQ(rows(dlg).size(), 2u);
        SendMessageA(dlg, WM_COMMAND, IDC_KB_DELETEALL, 0);
        EXPECT_TRUE(rows(dlg).empty());
        SendMessageA(dlg, WM_COMMAND, IDC_KB_DELETEALL, 0);  // nothing left
        vxwin_dialog_press(dlg, IDC_KB_OK);
    });
    EXPECT_EQ(evn_mform(0, -1), 0);
    // Alert 118 stands for nothing to delete, first without a selection and then with an empty
    // list; 80 is the question, once cancelled and once confirmed.
    EXPECT_EQ(kk::alerts, (std::vector<int>{118, 80, 80, 118}));
    EXPECT_TRUE(kk::bound().empty());
}

TEST_F(KeyDialogTest, LoadsAndSavesFiles)
{
    const Bytes page = {0x07, 0x50};
    const std::string other = (dir / "OTHER.VKT").string();
    vxtest::write_file(other, vkt({{0, keys({{0x8442, 0, 2}})}, {1, std::string("\x07\x50", 2)}}));
    const std::string damaged = (dir / "DAMAGED.VKT").string();
    // The entry claims 4 bytes of macro where the data has 2, so the loader refuses the file.
    vxtest::write_file(damaged, vkt({{0, keys({{0x8442, 0, 4}})}, {1, std::string("\x07\x50", 2)}}));
    const std::string saved = (dir / "SAVED.VKT").string();
    DialogSteps steps([&](const std::string&, HWND dlg) {
        // A damaged file changes nothing.
        kk::chosen = damaged;
        SendMessageA(dlg, WM_COMMAND, IDC_KB_LOAD, 0);
        EXPECT_EQ(rows(dlg).size(), 2u);
        kk::chosen = other;
        SendMessageA(dlg, WM_COMMAND, IDC_KB_LOAD, 0);
        EXPECT_EQ(rows(dlg), Strings{"Ctrl + B\t"});
        // Saving writes what the dialog shows.
        kk::chosen = saved;
        // Saved while the dialog is still open, before OK has put the loaded table in force.
        SendMessageA(dlg, WM_COMMAND, IDC_KB_SAVE, 0);
        vxwin_dialog_press(dlg, IDC_KB_OK);
    });
    EXPECT_EQ(evn_mform(0, -1), 0);
    // The first alert belongs to the damaged file, which was chosen first.
    EXPECT_EQ(kk::alerts.front(), 133);
    EXPECT_EQ(kk::selector_flags, (std::vector<uint16_t>{0, 0, IFS_SAVE}));
    // The loaded file has no name sections, so its binding arrives with an empty name and replaces
    // both old ones.
    EXPECT_EQ(kk::bound(), (std::vector<Bound>{{kk::kCtrlB, page, ""}}));
    int32_t rec = 0;
    ASSERT_EQ(evn_mload(saved.c_str(), &rec), 0);
}

TEST_F(KeyDialogTest, DoubleClickChangesTheKeyOrTheName)
{
    DialogSteps steps([&](const std::string& caption, HWND dlg) {
        // A double-click on the name opens this second dialog while the first is still open, and
        // the same steps are called for it.
        if (caption == "Edit Text") {
            SetDlgItemTextA(dlg, IDC_EDITTEXT_EDIT, "Open a document");
            vxwin_dialog_press(dlg, IDOK);
            return;
        }
        // F5 is taken by "Save": another key is asked for, then Ctrl+B goes in.
        kk::keys = {kk::kF5, kk::kCtrlB};
        double_click(dlg, 0, false);
        // Both questions start from Ctrl+A, the row's own key, and not from the refused F5. The
        // alert names "Save", the macro that holds F5.
        EXPECT_EQ(kk::key_starts, (std::vector<int16_t>{kk::kCtrlA, kk::kCtrlA}));
        EXPECT_EQ(kk::alert_text, "Save");
        double_click(dlg, 0, true);
        EXPECT_EQ(rows(dlg), (Strings{"Ctrl + B\tOpen a document", "F5\tSave"}));
        vxwin_dialog_press(dlg, IDC_KB_OK);
    });
    EXPECT_EQ(evn_mform(0, -1), 0);
    EXPECT_EQ(kk::alerts, std::vector<int>{130});
    // Key and name have changed, while the macro's bytes must be the ones it had before.
    EXPECT_EQ(kk::bound()[0], (Bound{kk::kCtrlB, before[0].macro, "Open a document"}));
}

}  // namespace
