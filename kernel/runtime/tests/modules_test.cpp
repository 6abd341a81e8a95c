// The module loader and the module entry dispatcher, with the test module built as a shared
// object under the names each case needs.

#include "fixture.h"

#include <cstring>

#include "vxk/container.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/library.h"

namespace {

using rt::RuntimeTest;
using Strings = std::vector<std::string>;

// The extended id that the test module reports at init, the same under whatever file name it is
// copied; its plain id follows the name.
constexpr uint32_t kXTST = vx_fourcc("xTST");

// The array reference takes exactly four characters and the terminator, so an id of another length
// does not compile.
int32_t id(const char (&s)[5]) { return int32_t(vx_fourcc(s)); }

// The module list as the setup file is written.
std::string written_list()
{
    // The list is written between the two brackets of a small block, at offset 1. xmd_setup must
    // move the offset past what it inserted, so it ends on the closing ">" at size - 1.
    int32_t h = 0;
    EXPECT_EQ(emm_alloc(2, 0x40, &h, nullptr), 0);
    emm_put(h, 0, 2, "<>");
    uint32_t off = 1;
    EXPECT_EQ(xmd_setup(1, h, &off), 0);
    uint32_t size = 0;
    emm_size(h, &size);
    std::string s(size, '\0');
    emm_get(h, 0, size, s.data());
    emm_rel(h);
    EXPECT_EQ(off, size - 1);
    return s;
}

using ModulesTest = RuntimeTest;

TEST_F(ModulesTest, StartUpLoadsTheListInOrderAndRegistersTheModules)
{
    copy_module("ALFA.VXM");
    copy_module("BETA.VXM");
    copy_module("TESTB.VXR");
    const std::string list = "[\"ALFA.VXM\"\r\n                    \"(BETA.VXM)\"\r\n"
                             "                    \"TESTB.VXR\"]";
    ASSERT_EQ(start(list), 0);
    EXPECT_TRUE(rt::alerts.empty());
    // Init (with the module's own resources reachable) and name, for each module.
    attach(id("ALFA"));
    attach(id("BETA"));
    EXPECT_EQ(rt::lines, (Strings{"ALFA init Test Module", "ALFA name", "BETA init Test Module",
                                  "BETA name"}));
    EXPECT_EQ(module_number(vx_fourcc("ALFA")), 1);
    EXPECT_EQ(module_number(vx_fourcc("BETA")), 2);
    intptr_t h[4];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(xmd_hmod(i, &h[i]), 0);
    // The driver TESTB.VXR has a place in the load list although no module number is checked for
    // it. An index behind the last entry is no error: the call answers 0 and the handle is 0.
    EXPECT_TRUE(h[0] && h[1] && h[2]);
    EXPECT_EQ(h[3], 0);
    char name[XM_NAMELEN] = {};
    EXPECT_EQ(xmd_name(id("BETA"), 0, name, nullptr), 0);
    EXPECT_STREQ(name, "Test Module");
    // BETA was read in parentheses and is written without them, since it loaded. Names are
    // separated by CR LF and twenty blanks.
    EXPECT_EQ(written_list(), "<[\"ALFA.VXM\"\r\n                    \"BETA.VXM\"\r\n"
                              "                    \"TESTB.VXR\"]>");
}

// A module of the setup's list that is missing or fails to load stays in the list written back,
// in its place; a loaded module that is removed goes, and the names that followed it move up.
TEST_F(ModulesTest, TheWrittenListKeepsTheModulesThatDidNotLoad)
{
    copy_module("ALFA.VXM");
    copy_module("BETA.VXM");
    const std::string sep = "\r\n" + std::string(20, ' ');
    ASSERT_EQ(start("[\"MISSING.VXM\" \"ALFA.VXM\" \"(GONE.VXM)\" \"BETA.VXM\" \"sub\\LAST.VXM\"]"), 0);
    // MISSING.VXM stands before both loaded modules but takes no number, so BETA is 2 and not 3 or
    // 4.
    EXPECT_EQ(module_number(vx_fourcc("BETA")), 2);
    EXPECT_EQ(written_list(), "<[\"MISSING.VXM\"" + sep + "\"ALFA.VXM\"" + sep + "\"(GONE.VXM)\"" + sep +
                                  "\"BETA.VXM\"" + sep + "\"sub\\LAST.VXM\"]>");

    // The Modules dialog removes ALFA from the loaded modules.
    int32_t hlist = 0, huse = 0;
    int32_t* pcount = nullptr;
    // pcount points at the loader's live count, and the block holds loaded modules only, here ALFA
    // and BETA. Changing the two by hand does what the dialog does.
    xmd_lists(&hlist, &huse, &pcount);
    std::vector<MLE> mods(static_cast<size_t>(*pcount));
    ASSERT_EQ(emm_get(hlist, 0, uint32_t(mods.size() * sizeof(MLE)), mods.data()), 0);
    const std::vector<MLE> all = mods;
    // With ALFA gone the written list has one loaded name for two former places. BETA moves up
    // into the first, behind MISSING.VXM and GONE.VXM, which keep their order.
    mods.erase(mods.begin());
    ASSERT_EQ(emm_put(hlist, 0, uint32_t(mods.size() * sizeof(MLE)), mods.data()), 0);
    --*pcount;
    EXPECT_EQ(written_list(), "<[\"MISSING.VXM\"" + sep + "\"(GONE.VXM)\"" + sep + "\"BETA.VXM\"" + sep +
                                  "\"sub\\LAST.VXM\"]>");
    // Put back as it was, for the exit.
    ASSERT_EQ(emm_put(hlist, 0, uint32_t(all.size() * sizeof(MLE)), all.data()), 0);
    ++*pcount;
}

TEST_F(ModulesTest, ExitRunsLastLoadedFirst)
{
    copy_module("ALFA.VXM");
    copy_module("BETA.VXM");
    copy_module("TESTB.VXR");
    ASSERT_EQ(start(R"(["ALFA.VXM" "TESTB.VXR" "BETA.VXM"])"), 0);
    attach(id("ALFA"));
    attach(id("BETA"));
    intptr_t driver = 0;
    // Index 1 is the driver, second in the list. It gets the line sink through its handle with
    // xmd_call, where the two modules are attached by id.
    xmd_hmod(1, &driver);
    TMSINK s{rt::sink};
    ASSERT_EQ(xmd_call(driver, 0, XOP_XFUNC, TM_SINK, &s), 0);
    rt::lines.clear();
    xmd_exit();
    EXPECT_EQ(rt::lines, (Strings{"BETA exit", "TESTB exit", "ALFA exit"}));
    // After the exit the ids are unknown everywhere: no module number, no match by extended id,
    // and a call by id is refused instead of reaching an unloaded library.
    EXPECT_EQ(module_number(vx_fourcc("ALFA")), -1);
    EXPECT_EQ(evn_mfind(kXTST, nullptr), 0);
    EXPECT_EQ(xmd_xfunc(id("ALFA"), TM_ANSWERS, nullptr), XMD_ENOTLOADED);
}

// Loading while the program runs and during start-up: what is loaded and which alert shows.
TEST_F(ModulesTest, LoadingRefusalsAndTheirAlerts)
{
    struct Case {
        const char* file;   // copied into the module folder
        const char* load;   // name given to the loader
        int16_t phase;
        int32_t tflags;
        int loaded;
        const char* alert;  // nullptr: none
    };
    // The rows for one file differ in phase or tflags. In phase 1 a refusal stays silent; in phase
    // 0 it shows an alert. R.VXR is of kind 12, as KindsByExtension shows: tflags 1 and 16 share
    // no bit with 12 and are refused, 4 does and loads.
    const Case cases[] = {
        {"GAMA.VXM", "GAMA.VXM", 0, 0, 1, nullptr},
        {"OLDA.VXM", "OLDA.VXM", 1, 0, 0, nullptr},
        {"OLDB.VXM", "OLDB.VXM", 0, 0, 0, "55 OLDB.VXM"},
        {"DELT.VX", "DELT.VX", 1, 0, 0, nullptr},
        {"DELT.VX", "DELT.VX", 0, 0, 0, "17 DELT.VX Modules"},
        {"R.VXR", "R.VXR", 0, 1, 0, "49 R.VXR Import Text"},
        {"R.VXR", "R.VXR", 0, 16, 0, "49 R.VXR Import Vector Graphic"},
        {"R.VXR", "R.VXR", 0, 4, 1, nullptr},
        {"", "NONE.VXM", 1, 0, 0, nullptr},
    };
    ASSERT_EQ(start("[]"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.load) + " phase " + std::to_string(c.phase));
        if (*c.file)
            copy_module(c.file, "modules");
        rt::alerts.clear();
        rt::phase = c.phase;
        const std::string path = (dir / "modules" / c.load).string();
        EXPECT_EQ(load_mod(path.c_str(), 0, c.tflags, 1, 0), c.loaded);
        EXPECT_EQ(rt::alerts, c.alert ? Strings{c.alert} : Strings{});
    }
    rt::phase = 0;
    // The two are GAMA.VXM and R.VXR in its last row; the refused attempts before it left nothing
    // counted.
    EXPECT_EQ(xmd_usecount(), 2);
}

TEST_F(ModulesTest, ANameRepeatedInTheStartUpListLoadsTwiceButNotAgainLater)
{
    copy_module("ALFA.VXM");
    copy_module("TESTB.VXR");
    ASSERT_EQ(start(R"(["TESTB.VXR" "TESTB.VXR" "ALFA.VXM"])"), 0);
    intptr_t h[3];
    for (int i = 0; i < 3; ++i)
        xmd_hmod(i, &h[i]);
    // The repeated name takes two places in the list with one and the same handle, and ALFA
    // follows at index 2.
    EXPECT_TRUE(h[0] && h[0] == h[1] && h[2] && h[2] != h[0]);
    EXPECT_TRUE(rt::alerts.empty());
    const std::string again = (dir / "drivers" / "TESTB.VXR").string();
    EXPECT_EQ(load_mod(again.c_str(), 0, 12, 1, 0), 0);
    EXPECT_EQ(rt::alerts, Strings{"56 TESTB.VXR"});
    // Preset to 1, so the 0 read back was written by xmd_hmod: the refused load added no fourth
    // entry.
    intptr_t none = 1;
    xmd_hmod(3, &none);
    EXPECT_EQ(none, 0);
}

TEST_F(ModulesTest, KindsByExtension)
{
    struct Case {
        const char* file;
        int16_t type;
        int32_t flags;
        int32_t result;
        int32_t kind;  // *pflags afterwards
    };
    // The flags go in as the kinds wanted and come back as the kinds found. Asking for -1 or for 4
    // both answer 12 for a .vxr; asking for 1 matches nothing, so the load is refused and the
    // flags stay 1. The type is checked as well: the same driver is refused under types 9 and 3,
    // with different errors.
    const Case cases[] = {
        {"TIFF.vxr", 14, -1, 0, 12},        {"TIFF.vxr", 14, 4, 0, 12},
        {"TIFF.vxr", 14, 1, XMD_EKIND, 1},  {"TIFF.vxr", 9, 0, XMD_EKIND, 0},
        {"MAIN.VXM", 9, 0, 0, 0},           {"TEXT.vxt", 14, 2, 0, 3},
        {"VECT.VXV", 0, 0, 0, 48},          {"x.vx", 14, -1, XMD_EEXT, -1},
        {"noext", 14, -1, XMD_EEXT, -1},    {"TIFF.vxr", 3, -1, XMD_ELOADTYPE, -1},
        {"GONE.VXM", 9, 0, XMD_ENOFILE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " type " + std::to_string(c.type));
        std::string path = (dir / "kinds" / c.file).string();
        // GONE.VXM is named but not copied, which gives the case of a good extension without a
        // file.
        if (std::string(c.file) != "GONE.VXM")
            path = copy_module(c.file, "kinds");
        int32_t flags = c.flags;
        intptr_t h = 0;
        EXPECT_EQ(drv_load(path.c_str(), c.type, &flags, &h), c.result);
        EXPECT_EQ(flags, c.kind);
        EXPECT_EQ(h != 0, c.result == 0);
        // Each handle is released here, so a library loaded by one row is not still held when the
        // next row loads the same file.
        if (h)
            FreeLibrary(reinterpret_cast<HMODULE>(h));
    }
}

TEST_F(ModulesTest, NamesWithAFolderAndTheSetupHookBounds)
{
    copy_module("ALFA.VXM", "elsewhere");
    // A name with a folder is taken from it; a relative one from the setup file's folder.
    ASSERT_EQ(start(R"(Filenames = ["elsewhere\ALFA.VXM" "x"] rest)"), 0);
    EXPECT_EQ(module_number(vx_fourcc("ALFA")), 1);
    EXPECT_TRUE(rt::alerts.empty());

    // Reading stops at the first bracket; without one nothing is taken.
    int32_t h = 0;
    ASSERT_EQ(emm_alloc(6, 0x40, &h, nullptr), 0);
    emm_put(h, 0, 6, "ab\"x\"c");
    uint32_t off = 2;
    EXPECT_EQ(xmd_setup(0, h, &off), 0);
    EXPECT_EQ(off, 2u);
    // Offset 9 lies behind the end of the six-byte block; it must come back unchanged, with
    // nothing read there.
    off = 9;
    EXPECT_EQ(xmd_setup(0, h, &off), 0);
    EXPECT_EQ(off, 9u);
    emm_rel(h);
}

TEST_F(ModulesTest, FindByExtendedIdListsEveryMatch)
{
    EXPECT_EQ(evn_mfind(kXTST, nullptr), 0);  // before the list exists
    copy_module("ALFA.VXM");
    copy_module("BETA.VXM");
    copy_module("TESTB.VXR");
    ASSERT_EQ(start(R"(["ALFA.VXM" "TESTB.VXR" "BETA.VXM"])"), 0);
    // The index is both input and output: the search starts behind it, so -1 begins at the first
    // entry. It counts places in the load list, so BETA is found at 2, past the driver at 1. When
    // nothing more matches it ends at 3, the length of the list.
    int32_t i = -1;
    EXPECT_EQ(evn_mfind(kXTST, &i), id("ALFA"));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(evn_mfind(kXTST, &i), id("BETA"));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(evn_mfind(kXTST, &i), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(evn_mfind(kXTST, nullptr), id("ALFA"));
    EXPECT_EQ(evn_mfind(vx_fourcc("xCOL"), nullptr), 0);
}

TEST_F(ModulesTest, CallsByIdAndTheInstanceOfTheCallee)
{
    copy_module("ALFA.VXM");
    copy_module("BETA.VXM");
    ASSERT_EQ(start(R"(["ALFA.VXM" "BETA.VXM"])"), 0);
    EXPECT_EQ(xmd_xfunc(0, 1, nullptr), XMD_ENOTLOADED);
    EXPECT_EQ(xmd_xfunc(id("NONE"), 1, nullptr), XMD_ENOTLOADED);
    EXPECT_EQ(xmd_reloc(1), 0);
    EXPECT_TRUE(rt::alerts.empty());

    intptr_t alfa = 0;
    intptr_t beta = 0;
    xmd_hmod(0, &alfa);
    xmd_hmod(1, &beta);
    // ALFA is asked to call BETA and to note the current instance before, during and after. The
    // kernel has to switch to the callee and back again, or ALFA would go on with BETA's
    // resources.
    TMHMOD h{id("BETA"), 0, 0, 0};
    ASSERT_EQ(xmd_xfunc(id("ALFA"), TM_HMOD, &h), 0);
    EXPECT_EQ(h.before, alfa);
    EXPECT_EQ(h.inside, beta);
    EXPECT_EQ(h.after, alfa);

    // Exec from the toolbar activates the module.
    attach(id("BETA"));
    rt::lines.clear();
    EXPECT_EQ(xmd_mexec(id("BETA"), XEXEC_START), 0);
    // Only the first line is fixed; the activation that follows may add others.
    ASSERT_GE(rt::lines.size(), 2u);
    EXPECT_EQ(rt::lines[0], "BETA exec 3");
    EXPECT_EQ(evn_active(), id("BETA"));
}

TEST_F(ModulesTest, IconBecomesAOneBitPicture)
{
    // Two rows of 16 one-bit pixels take 2 bytes each, 4 in all. The result is a head, followed by
    // the handle of its one part and that part's placement. The part is a block of 16 + 4 bytes
    // with the bits unchanged behind its 16-byte header.
    const uint8_t bits[] = {0xF0, 0x0F, 0xAA, 0x55};
    int32_t hbmh = 0;
    ASSERT_EQ(xmd_icon(bits, 16, 2, &hbmh), 0);
    BMH head{};
    ASSERT_EQ(emm_get(hbmh, 0, sizeof head, &head), 0);
    EXPECT_EQ(head.hd.type, RK_BMH);
    ASSERT_EQ(head.nparts, 1u);
    int32_t part = 0;
    emm_get(hbmh, sizeof(BMH), 4, &part);
    BMHD place{};
    emm_get(hbmh, sizeof(BMH) + 4, sizeof place, &place);
    EXPECT_EQ(place.width, 16u);
    EXPECT_EQ(place.height, 2u);
    EXPECT_EQ(place.roff, 0);
    uint32_t size = 0;
    emm_size(part, &size);
    ASSERT_EQ(size, 16u + sizeof bits);
    uint8_t got[sizeof bits];
    emm_get(part, 16, sizeof got, got);
    EXPECT_EQ(std::memcmp(got, bits, sizeof bits), 0);
}

TEST_F(ModulesTest, ModuleDataTravelsThroughTheContainerFile)
{
    copy_module("MFRM.VXM");
    ASSERT_EQ(start("[\"MFRM.VXM\"]"), 0);
    attach(id("MFRM"));
    char text[] = "round trip";
    ASSERT_EQ(xmd_xfunc(id("MFRM"), TM_DATA, text), 0);
    int32_t huif = 0;
    ASSERT_EQ(dsm_ocreate(RK_UIF, 0, &huif), 0);
    UIF u{};
    emm_get(huif, 0, sizeof u, &u);
    // Naming the module as the frame's handler is what brings it into the save and the load; its
    // id must be that of a loaded module.
    u.handler = id("MFRM");
    u.flags |= 1;  // the module keeps data for this frame
    emm_put(huif, 0, sizeof u, &u);
    const std::string file = (dir / "frame.vdk").string();
    rt::lines.clear();
    ASSERT_EQ(dsm_xsave(file.c_str(), dsm_tag(" VDK"), huif), 0);
    char empty[] = "";
    // The module's own text is replaced between saving and loading, so the "round trip" it reports
    // on loading can only have come from the file.
    xmd_xfunc(id("MFRM"), TM_DATA, empty);
    int32_t loaded = 0;
    ASSERT_EQ(dsm_xload(file.c_str(), dsm_tag(" VDK"), &loaded), 0);
    EXPECT_NE(loaded, 0);
    EXPECT_EQ(rt::lines, (Strings{"MFRM save 1 round trip", "MFRM load round trip"}));
}

// The module side: module_entry called directly on a loaded copy of the test module.
class EntryTest : public RuntimeTest {
protected:
    // Loads the module without the kernel's loader, so that each test fills the version fields of
    // xm itself. The entry is looked up by ordinal 1, not by name. xm points into spec, so both
    // live as long as the fixture.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        const std::string path = copy_module("ENTR.VXM");
        lib = LoadLibraryA(path.c_str());
        ASSERT_NE(lib, nullptr);
        entry = reinterpret_cast<MODULE_ENTRY>(GetProcAddress(lib, MAKEINTRESOURCEA(1)));
        ASSERT_NE(entry, nullptr);
        xm.hmod = reinterpret_cast<intptr_t>(lib);
        xm.pfspec = spec;
        std::snprintf(spec, sizeof spec, "%s", path.c_str());
    }
    // Pointers travel as intptr_t and their place depends on the operation: init and exit take xm
    // first, while the name operation takes it second, then the buffer and its size.
    int32_t call(int16_t op, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0, intptr_t a4 = 0)
    {
        return entry(op, a1, a2, a3, a4);
    }
    intptr_t x() { return reinterpret_cast<intptr_t>(&xm); }

    HMODULE lib = nullptr;
    MODULE_ENTRY entry = nullptr;
    XM_EDIS xm{};
    char spec[XM_NAMELEN];
};

TEST_F(EntryTest, VersionGate)
{
    struct Case {
        uint16_t cvnum;
        uint16_t dvnum;
        int32_t result;
    };
    // The limits are tried from both sides: cvnum passes at 0x10 and 0xFF and fails at 0x0F and
    // 0x100; dvnum passes at 0x300 and 0x3FF and fails at 0x2FF and 0x400.
    const Case cases[] = {{0x0F, 0x300, -2}, {0x100, 0x300, -2}, {0x10, 0x2FF, -2},
                          {0x10, 0x400, -2}, {0x10, 0x300, 0},   {0xFF, 0x3FF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cvnum);
        xm.cvnum = c.cvnum;
        xm.dvnum = c.dvnum;
        // A marker that a refused init must leave alone and an accepted one replaces with the
        // module's id.
        xm.mod_id = 0x1234;
        EXPECT_EQ(call(XOP_INIT, x()), c.result);
        EXPECT_EQ(xm.mod_id, c.result ? 0x1234u : vx_fourcc("ENTR"));
        if (c.result == 0) {
            EXPECT_EQ(xm.mod_xid, kXTST);
            EXPECT_EQ(module_number(vx_fourcc("ENTR")), 1);
            // The id has to leave the table here, because the next accepted row registers it again
            // and a second registration is refused.
            EXPECT_EQ(call(XOP_EXIT, x()), 0);
            EXPECT_EQ(module_number(vx_fourcc("ENTR")), -1);
        }
    }
}

TEST_F(EntryTest, OperationsOutsideTheTableAndTheBoundedName)
{
    EXPECT_EQ(call(XOP_RELOC), 0);
    EXPECT_EQ(call(8), -1);
    EXPECT_EQ(call(-1), -1);
    xm.cvnum = XM_CVNUM;
    xm.dvnum = XM_DVNUM;
    ASSERT_EQ(call(XOP_INIT, x()), 0);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // A size of 5 leaves room for four characters and the terminator, so "Test Module" is cut to
    // "Test". The "#" behind it shows that nothing was written past the size.
    EXPECT_EQ(call(XOP_NAME, 0, x(), reinterpret_cast<intptr_t>(buf), 5), 0);
    EXPECT_STREQ(buf, "Test");
    EXPECT_EQ(buf[5], '#');
    EXPECT_EQ(call(XOP_EXIT, x()), 0);
}

TEST_F(EntryTest, RegistrationStampsTheBoxesAndRefusesASecondInit)
{
    xm.cvnum = XM_CVNUM;
    xm.dvnum = XM_DVNUM;
    ASSERT_EQ(call(XOP_INIT, x()), 0);
    uint8_t boxes[4] = {};
    ASSERT_EQ(call(XOP_XFUNC, TM_BOXES, x(), reinterpret_cast<intptr_t>(boxes)), 0);
    EXPECT_EQ(boxes[0], 1);
    EXPECT_EQ(boxes[1], 0);
    EXPECT_EQ(boxes[2], 1);
    EXPECT_EQ(boxes[3], 1);
    // The id is registered already: the second init is refused, the first registration stays.
    EXPECT_EQ(call(XOP_INIT, x()), -1);
    EXPECT_EQ(module_number(vx_fourcc("ENTR")), 1);
    EXPECT_EQ(call(XOP_EXIT, x()), 0);
}

}  // namespace
