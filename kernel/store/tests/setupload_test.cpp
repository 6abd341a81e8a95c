// The program setup loaded and saved: the first scan, the program defaults made from the setup
// (with and without a setup file), the text ruler's two layouts, the golden default text, a hand-
// written file saved in place, every key read and written back, the font and module lists, and
// lines the setup cannot read.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setupfix.h"
#include "vxkernel.h"

namespace {

// The screen's standard descriptor and the current document, in place of the kernel's (which has
// no screen and no open document in tests).
ORD* screen = nullptr;
// Zero stands for no open document. The saved-fonts test puts a document handle here, and saving
// then writes that document's fonts.
int32_t current_document = 0;

}  // namespace

// These two definitions stand outside the unnamed namespace because the kernel calls them by name:
// with internal linkage its calls would not reach the values the tests set.
ORD* ord_std() { return screen; }
int32_t pgm_gchdoc() { return current_document; }

namespace {

using vxt::SetupTest;

// Same words as vel_setup.phd, with the line end. The short files below start with it, which also
// gives section() the line break it looks for before the first "#".
constexpr char kHeader[] = "NRV Velmora Setup File\r\n";

// A test that wants a setup file writes it to setup_file() first, then calls load(), then looks at
// the parameter blocks or, after set_c_save, at saved(). The base class has zeroed the blocks, so
// a value found afterwards comes from the load.
class SetupLoad : public SetupTest {
protected:
    void TearDown() override
    {
        // The resolution test points screen at a local variable, so a pointer left here would
        // dangle in the next test. restart() passes through here as well, because TearDown is
        // virtual.
        screen = nullptr;
        current_document = 0;
        SetupTest::TearDown();
    }

    // Loads the program setup from the setup file (or, without one, from the defaults).
    int32_t load()
    {
        // The scan comes before the full load, as it picks the memory sizes out of the raw text on
        // its own. The file is found by set_fname, a relative name, so the current directory set
        // by SetUp matters.
        set_c_init();
        return set_c_load();
    }

    std::vector<std::string> fonts() const
    {
        // The names keep the order of the list, and the tests compare that order too. The checks
        // are EXPECT because ASSERT works only in functions that return void; if the count fails,
        // n stays 0 and the result is empty.
        std::vector<std::string> names;
        uint32_t n = 0;
        EXPECT_EQ(dom_nfonts(-1, &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            // Cleared on each pass, so that a failed call gives an empty name and not the previous
            // one again.
            char name[260] = "";
            EXPECT_EQ(dom_fntname(-1, i, nullptr, name), 0);
            names.push_back(name);
        }
        return names;
    }
};

// Replaces each `from` of the text by `to`, every one of them found.
std::string edited(std::string text, std::initializer_list<std::pair<const char*, const char*>> edits)
{
    // The edits run in the order given, each on the result of those before it, and each changes
    // the first match only. A `from` that occurs more than once therefore has to carry some of its
    // surroundings, such as the start of the next line.
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        // An edit that finds nothing has to fail the test: a round trip of the unchanged text
        // would still compare equal and prove nothing. The condition below is needed too, since
        // replace() at npos throws.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, std::strlen(from), to);
    }
    return text;
}

// One section of a setup text, from its "#" to the next.
std::string section(const std::string& text, const char* name)
{
    // The line breaks on both sides make the name match a whole line, not the beginning of a
    // longer section name.
    const size_t at = text.find(std::string("\r\n#") + name + "\r\n");
    if (at == std::string::npos)
        return {};
    // Both at and end point to the line break before a "#". With at = 10 and end = 50 the result
    // starts at 12 and is 40 long, so it stops right before the "#" at 52 and keeps the blank line
    // between the sections. Cut that way, sections can be replaced or joined without touching
    // their neighbours.
    const size_t end = text.find("\r\n#", at + 2);
    return text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at);
}

// Multi-byte fields of a ruler have the high byte first and may lie at odd offsets, so they are
// put together byte by byte. Each char goes through uint8_t because a signed 0xBE would otherwise
// spread its sign over the higher bits. Neither function checks the range: assert the size of the
// string first.
uint32_t be32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}
uint16_t be16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1])); }

TEST_F(SetupLoad, WithoutASetupFileTheProgramDefaultsAreTheBuiltInOnes)
{
    // A missing file is no error here: set_load reports it as SET_EDEFAULT, but set_c_load returns
    // 0.
    ASSERT_EQ(load(), 0);
    MMPB* mm = set_mmpb();
    vxt::expect_default_switch_words();

    EXPECT_EQ(mm->selsty, -1);
    EXPECT_EQ(mm->selfnt, 0);
    EXPECT_EQ(mm->pw_lwidth, 1500);
    // This is the value of the default text. A DitherLimit that reads as 0 gives 200000 instead,
    // as the last test shows.
    EXPECT_EQ(mm->dither_limit, 20000u);
    EXPECT_EQ(set_pmpb()->rsize, 100000u);
    EXPECT_EQ(fonts(), (std::vector<std::string>{"ARIAL.TTF", "ARIALBD.TTF"}));
    const STY sty = vxt::read_rec<STY>(mm->hsty);
    EXPECT_EQ(sty.sd.vnum, 0x100);
    EXPECT_EQ(sty.sd.fntnum, 0);
    // Ten points, as the style's name says: 10 times the 3760 units of a point that the font
    // measure gives below.
    EXPECT_EQ(sty.sd.fheight, 37600u);
    // The style's name follows the fixed record directly and ends with a zero byte, where the
    // std::string built from the pointer stops.
    EXPECT_EQ(std::string(vxt::bytes_of(mm->hsty).c_str() + sizeof(STY)), "ARIALBD 10.00 100");
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(mm->hplnlst, &n), 0);
    EXPECT_EQ(n, 4u) << "the process-colour planes";
    for (int32_t h : {mm->dxmdlst, mm->pxmdlst}) {
        const GSL gsl = vxt::read_rec<GSL>(h);
        EXPECT_EQ(gsl.hd.type, RK_GSL);
        EXPECT_EQ(gsl.hd.stype, RK_XMD);
    }
    // The length is given so that the closing zero is compared too: 21 characters and the zero
    // make 22.
    EXPECT_EQ(vxt::bytes_of(mm->hbstr), std::string("Printed with Velmora\xAE", 22));
    // Size of the ANSI OSVERSIONINFO structure: five 4-byte fields and a 128-byte text. Platform 2
    // is VER_PLATFORM_WIN32_NT.
    EXPECT_EQ(mm->osvi.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(mm->osvi.dwPlatformId, 2u);
    int32_t mul = 0, div = 0;
    mca_mget(MEA_FONT, &mul, &div);
    EXPECT_EQ(mul, 3760);

    // The default ruler as a ruler control sequence: no tabs, the hyphenation bytes last.
    const std::string ruler = vxt::bytes_of(mm->htr);
    // 42 bytes of fixed fields and 16 of hyphenation parameters, with nothing between them. It is
    // an ASSERT because the reads below do not check their offsets.
    ASSERT_EQ(ruler.size(), 58u);
    EXPECT_EQ(ruler[0], CC_RULER);
    EXPECT_EQ(ruler[1], 0);
    EXPECT_EQ(be16(ruler, 2), 58);
    // 0xBE has six bits set, one for each length. The bit it leaves out, 0x40, belongs to the tab
    // positions and appears in the next test, where RUL_TABS is gone because the ruler has
    // positions of its own.
    EXPECT_EQ(be16(ruler, 4), 0xBE | RUL_HPB | RUL_TABS) << "the six lengths given as measures";
    EXPECT_EQ(be16(ruler, 6), 2) << "Blocked";
    EXPECT_EQ(be32(ruler, 8), 3760u);
    // Number of tab positions; the number of leader characters is the single byte at offset 1.
    EXPECT_EQ(be16(ruler, 32), 0);
    EXPECT_EQ(be32(ruler, 34), 25000u);
}

TEST_F(SetupLoad, WritingTheDefaultsGivesTheGoldenText)
{
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(set_c_save(SET_S_ALL), 0);
    // The saved text is more than a copy of the default text: it also holds the seven keys that
    // without_absent_keys() lists, written with the values the load left in the blocks.
    EXPECT_EQ(saved(), vxt::golden());
    // Saving hands the ruler back unchanged.
    EXPECT_EQ(vxt::bytes_of(set_mmpb()->htr).size(), 58u);
}

// Two tab positions and one leader character: 42 + 8 + 1 + 16 bytes in memory; the setup layout
// that is written carries the counts 2 and 1.
TEST_F(SetupLoad, TheRulerLayouts)
{
    vxtest::write_file(setup_file(), edited(std::string(vel_setup.pdef),
                                            {{" LeaderTabChars   = []", " LeaderTabChars   = ['.']"},
                                             {" TabPositions     = []", " TabPositions     = [~100000 ~250000]"},
                                             {" CharsBeforeHyph  = 0", " CharsBeforeHyph  = 3"}}));
    ASSERT_EQ(load(), 0);
    const int32_t htr = set_mmpb()->htr;
    const std::string ruler = vxt::bytes_of(htr);
    // Both lists start at offset 42: the two positions fill 42 to 49, the leader character is at
    // 50, and the hyphenation parameters move from 42 to 51.
    ASSERT_EQ(ruler.size(), 67u);
    EXPECT_EQ(ruler[1], 1);
    EXPECT_EQ(be16(ruler, 2), 67);
    // The bit records that the positions were written with "~", which the saved text has to show
    // again.
    EXPECT_EQ(be16(ruler, 4), 0xBE | 0x40 | RUL_HPB) << "tab positions given as measures";
    EXPECT_EQ(be16(ruler, 32), 2);
    EXPECT_EQ(be32(ruler, 42), 100000u);
    EXPECT_EQ(be32(ruler, 46), 250000u);
    EXPECT_EQ(ruler[50], '.');
    EXPECT_EQ(be16(ruler, 51), 3) << "the hyphenation parameters behind the lists";

    ASSERT_EQ(set_c_save(SET_S_RULER), 0);
    const std::string text = section(saved(), "TextRuler");
    EXPECT_NE(text.find(" LeaderTabChars   = ['.']\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" TabPositions     = [~100000 ~250000]\r\n"), std::string::npos);
    EXPECT_NE(text.find(" CharsBeforeHyph  = 3\r\n"), std::string::npos);
    // Saving converts the ruler to the setup layout for writing. Afterwards the same handle must
    // hold the same bytes, so the program can go on using the ruler it had.
    EXPECT_EQ(set_mmpb()->htr, htr);
    EXPECT_EQ(vxt::bytes_of(htr), ruler);
}

TEST_F(SetupLoad, TheFirstScanReadsOnlyTheMemorySizes)
{
    struct Scan {
        const char* what;
        std::string text;
        int32_t ram, fast, vbuf;
    };
    // 1104 bytes of comment. Behind the keys it makes the file longer than the 1024 bytes of the
    // scan; before them it pushes the keys out of the scan's reach.
    const std::string pad = "; " + std::string(1100, '-') + "\r\n";
    // The scan searches for plain text and knows no lines. In the second case RAMForTOS has no "$"
    // of its own, so the search runs on and takes the $00020000 of the next line. In the third,
    // the name is first found inside FastRAMForTOS, so both fields get $10 and the $20 is not
    // seen.
    const Scan cases[] = {
        {"a file shorter than the scan", std::string(kHeader) + "#SystemParameters\r\n RAMForTOS = $100\r\n", 0, 0, 0},
        {"each name's first '$' after it",
         std::string(kHeader) + "#SystemParameters\r\n RAMForTOS = 0\r\n VecOutBufSize = $00020000\r\n" + pad, 0x20000,
         0, 0x20000},
        {"RAMForTOS inside FastRAMForTOS",
         std::string(kHeader) + "#SystemParameters\r\n FastRAMForTOS = $10\r\n RAMForTOS = $20\r\n" + pad, 0x10,
         0x10, 0},
        {"beyond the first 1024 bytes", std::string(kHeader) + pad + "#SystemParameters\r\n RAMForTOS = $30\r\n", 0,
         0, 0},
    };
    // Zeroed for every case, so that no size of the case before passes for a result. That wipes
    // the file name too, which has to be set again before the scan.
    for (const Scan& c : cases) {
        *set_mmpb() = MMPB{};
        std::strcpy(set_mmpb()->set_fname, "VELMORA.VSF");
        vxtest::write_file(setup_file(), c.text);
        set_c_init();
        EXPECT_EQ(set_mmpb()->ram_for_tos, c.ram) << c.what;
        EXPECT_EQ(set_mmpb()->fast_ram_for_tos, c.fast) << c.what;
        EXPECT_EQ(set_mmpb()->vbufsize, c.vbuf) << c.what;
    }
    // The full load reads the line itself.
    ASSERT_EQ(set_c_load(), 0);
    // This loads the file of the last case, where the scan found nothing, so that case has to stay
    // last.
    EXPECT_EQ(set_mmpb()->ram_for_tos, 0x30);
}

TEST_F(SetupLoad, ScreenResolutionsBelow10000AreNoResolution)
{
    ORD ord{};
    // A value the file does not contain, so an untouched field can be told from a changed one:
    // 9999 leaves it at 96000, and 72000 replaces it.
    ord.dpix = ord.dpiy = 96000;
    screen = &ord;
    vxtest::write_file(setup_file(), std::string(kHeader) + "#SystemParameters\r\n ScreenXRes = 9999\r\n"
                                                            " ScreenYRes = 72000\r\n");
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(ord.dpix, 96000u);
    EXPECT_EQ(ord.dpiy, 72000u);
}

// A file as a person may have written it: a comment, a section of its own where a section is
// missing, and an odd line in a section that is not saved.
TEST_F(SetupLoad, SavingAHandWrittenFileKeepsItsOwnBytes)
{
    // Taken from the golden text but also searched for in the default text, so the section must
    // read the same in both.
    const std::string hyphenation = section(vxt::golden(), "Hyphenation");
    // The same hand edits are made to the file that is read and to the text that is expected, so
    // the two differ only by what saving may change: the keys without a default and the section
    // that was missing.
    const auto by_hand = [&](std::string text, const std::string& in_place_of_hyphenation) {
        // Inserted before the first line break, so the header stays the first line and its old
        // line break now ends the comment.
        text.insert(text.find("\r\n"), "\r\n; written by hand");
        text.replace(text.find(hyphenation), hyphenation.size(), in_place_of_hyphenation);
        return edited(text, {{" FrameType        = Raster\r\n", " FrameType=Line\r\n"}});
    };
    const std::string notes = "#MyNotes\r\n remember = the milk\r\n";
    vxtest::write_file(setup_file(), by_hand(vel_setup.pdef, notes));
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(set_mmpb()->ftype, 0) << "a value against the '=' is lost";

    // The frame section is left out so that its odd line stays in the file, although it was read
    // as 0. Saving the section would write that 0 over it.
    ASSERT_EQ(set_c_save(SET_S_ALL & ~SET_S_FRAMEEDIT), 0);
    // The missing section comes before the next section of the table that the file has.
    EXPECT_EQ(saved(), by_hand(vxt::golden(), notes + hyphenation));
}

// Only the system parameters go with the module list and the box positions; the virtual memory
// section goes with the miscellaneous one.
TEST_F(SetupLoad, SavingTheModuleListWritesTheBoxPositionsAndTheSystemParameters)
{
    // Four lines are spaced differently from what saving writes, each as a marker: a section that
    // is written again gets the regular spacing, and one that is not keeps the odd line.
    const std::string file = edited(vel_setup.pdef, {{" CloseVirtualMem  = Off", " CloseVirtualMem = Off  ; odd"},
                                                     {" NRVBoxX          = 2", " NRVBoxX = 2"},
                                                     {" DitherLimit      = 20000", " DitherLimit = 20000"},
                                                     {" NumCopies        = 1\r\n SizeFactor",
                                                      " NumCopies = 1\r\n SizeFactor"}});
    vxtest::write_file(setup_file(), file);
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(set_c_save(SET_S_MODULES), 0);
    // Sections that are not saved keep the file's bytes: no keys without default there.
    std::string want =
        vxt::without_keys(vxt::golden(), {"ClipArtPath", "ClipArtSort", "FrameDelete", "DeselectFrames"});
    // The odd spacing of CloseVirtualMem and NumCopies survives, while NRVBoxX and DitherLimit are
    // back in regular form. Likewise PrintStatistic, ShowFontNames and SortModules now appear, as
    // their sections were saved.
    want = edited(want, {{" CloseVirtualMem  = Off", " CloseVirtualMem = Off  ; odd"},
                         {" NumCopies        = 1\r\n SizeFactor", " NumCopies = 1\r\n SizeFactor"}});
    EXPECT_EQ(saved(), want);
}

// Every key read and written back: the golden text with a value changed in every section and of
// every kind of binding is saved as it was read.
TEST_F(SetupLoad, EveryKeyRoundTrips)
{
    // The edits start from the golden text because saving everything writes the keys without a
    // default as well. Each new value has to be spelled just as saving spells it, with the same
    // spacing, number form and order of flags, or the comparison fails though the value was read
    // correctly.
    const std::string file = edited(vxt::golden(), {
        {"{100000 1 ['c' 'm' '\\0' '\\0']}", "{254000 1 ['i' 'n' '\\0' '\\0']}"},
        {"\"0D.0M.y\"", "\"y-0M-0D\""},
        {" ScreenXRes       = 83000", " ScreenXRes       = 96000"},
        {" RAMForTOS        = $00000000", " RAMForTOS        = $00100000"},
        {" FontFileTree     = On", " FontFileTree     = Off"},
        {" SystemPaths      = Relative", " SystemPaths      = Absolute"},
        {" PrintStatistic   = Off", " PrintStatistic   = On"},
        {" DeadKey\xA8         = On", " DeadKey\xA8         = Off"},
        {" DitherLimit      = 20000", " DitherLimit      = 30000"},
        {"\"Printed with Velmora\xAE\"", "\"Made with Velmora\""},
        {" VirtualMemory    = Off", " VirtualMemory    = On"},
        {"\"C:\\velmora\\document\"", "\"C:\\docs\""},
        {" PictureSort      = ByName", " PictureSort      = ByDate"},
        {" ClipArtPath      = \"\"", " ClipArtPath      = \"ART\""},
        {" AutoHyphEdit     = Off", " AutoHyphEdit     = On"},
        {"\"english.VHP\"", "\"german.VHP\""},
        {"\"COLORS.VFT\"", "\"OTHER.VFT\""},
        {" PageNumType      = Digits", " PageNumType      = Roman"},
        {"\"Standard Masterpage\"", "\"Master\""},
        {" PWindLeftMarg    = ~100000", " PWindLeftMarg    = ~120000"},
        {" PositionMarkers  = On", " PositionMarkers  = Off"},
        {" Format           = A4", " Format           = Letter"},
        {"~2102241", "~2159000"},
        {" MCHColumns       = 3", " MCHColumns       = 2"},
        {" GuideLinesXPos   = []", " GuideLinesXPos   = [~10000 ~20000]"},
        {" GuideLinesYPos   = []", " GuideLinesYPos   = [~30000]"},
        {" DeadKeys         = Off", " DeadKeys         = On"},
        {"{'h' <Control Alternate Function>}", "{F1 <IgnoreCase Function>}"},
        {" FrameDelete      = {'\\0' <>}", " FrameDelete      = {Delete <Function>}"},
        {"'\xAC'", "'\x84'"},
        {" KeyDelayTime     = 0", " KeyDelayTime     = 5"},
        {" ShowRuler        = Off", " ShowRuler        = On"},
        {" Widows           = 0", " Widows           = 2"},
        {" VertAdjFlags     = <>", " VertAdjFlags     = <FullLines JFlag2>"},
        {" EditMode         = Move", " EditMode         = SetTabs"},
        {" Justification    = Blocked", " Justification    = Centered"},
        {" LineOffset       = ~3760", " LineOffset       = 5000"},
        {" LeaderTabChars   = []", " LeaderTabChars   = ['.' '-']"},
        {" TabPositions     = []", " TabPositions     = [~100000 ~200000]"},
        {" HyphCKToKK       = Off", " HyphCKToKK       = On"},
        {" MinNoHyphLines   = 0", " MinNoHyphLines   = 3"},
        {"[\"ARIAL.TTF\" \"ARIALBD.TTF\"]", "[\"ARIALBD.TTF\"]"},
        {" Font             = \"ARIAL.TTF\"", " Font             = \"ARIALBD.TTF\""},
        {"~22560", "~18800"},
        {" AutoCreation     = On", " AutoCreation     = Off"},
        {" TextEffects      = <>", " TextEffects      = <Underlined Skewed>"},
        {" KerningType      = <Automatic>", " KerningType      = <Blocked>"},
        {" FontHeight       = ~37600", " FontHeight       = ~45120"},
        {" CharacterSpacing = ~0", " CharacterSpacing = 100"},
        {" ShadowDirection  = UpLeft", " ShadowDirection  = DownRight"},
        {" TextRaster       = [$04 $00 $00 $00]", " TextRaster       = [$24 $00 $00 $00]"},
        {"\"ARIALBD 10.00 100\"", "\"Body 12\""},
        {"\"test.vma\"", "\"\""},
        {" OutputPortIndex  = Centronics", " OutputPortIndex  = SCSI"},
        {" PageSortType     = -1", " PageSortType     = Upwards"},
        {" MirrorPage       = Off", " MirrorPage       = On"},
        {" PagesToPrint     = <Left Right>", " PagesToPrint     = <Left>"},
        {" FillPatternScale = None", " FillPatternScale = Free"},
        {" Filename         = \"\"\r\n\r\n#ExternModules", " Filename         = \"PS.DRV\"\r\n\r\n#ExternModules"},
        {"\"TEXT.VXM\"\r\n                    ", ""},
        {" NRVBoxY          = 348", " NRVBoxY          = 300"},
        {"{['\\0' '\\0' '\\0' '\\0'] 0 0 0}", "{['T' 'X' 'E' 'T'] 1 10 20}"},
        {" LineLineDef      = $01000000", " LineLineDef      = $01000041"},
        {" LineShadDir      = None", " LineShadDir      = Down"},
        {" RastXRadius      = ~0", " RastXRadius      = ~5000"},
        {" FrameType        = Raster", " FrameType        = Text"},
        {" FrameName        = \"\"", " FrameName        = \"Frame\""},
        {" SnapFlags        = <>", " SnapFlags        = <GridHorz FramesVert>"},
        {"<Text RasterGraphics ObjectGraphics Line Raster PagePart Group MasterFrames Rirorozo>", "<Text Line>"},
        {" HairCross        = Off", " HairCross        = On"},
        {" Helplines        = Off", " Helplines        = On"},
        {" PrinterMargins   = Off", " PrinterMargins   = On"},
        {" CopyType         = Physical", " CopyType         = AskUser"},
        {" PPartOldFrames   = Keep", " PPartOldFrames   = Delete"},
        {" Warnings         = On", " Warnings         = Off"},
        {" CachedFrames     = <>", " CachedFrames     = <Text Rirorozo>"},
        {"[-4 -1 3 3 3 3 3 3]", "[-5 0 1 2 3 4 5 6]"},
        {"[10000 100000 1000000 225004]", "[1 2 3 4]"},
        {"'#'", "'*'"},
        {"[Digits Digits", "[Roman Digits"},
        {"[Rename Rename Rename Rename]", "[Replace Replace Rename Rename]"},
        {" TextFormatInfo   = <>", " TextFormatInfo   = <Fix>"},
        {" UnusedFonts      = Keep", " UnusedFonts      = Delete"},
        {" RasterOnScreen   = On", " RasterOnScreen   = Off"},
        {" AnchorPosition   = UnderAscentLine", " AnchorPosition   = OnBaseline"},
    });
    vxtest::write_file(setup_file(), file);
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(set_c_save(SET_S_ALL), 0);
    // Compared with the input, not with the golden text: a key that is not read, or not written,
    // comes back with another value and shows up here.
    EXPECT_EQ(saved(), file);

    // The guide lines of the second list read lie behind those of the first.
    const MMPB* mm = set_mmpb();
    const PLO plo = vxt::read_rec<PLO>(mm->hplo);
    // A guide line at an X position is vertical, so the two entries of GuideLinesXPos are counted
    // in nylines and the one of GuideLinesYPos in nxlines. Behind the record the nxlines entries
    // come first: 30000, then 10000.
    EXPECT_EQ(plo.nxlines, 1u);
    EXPECT_EQ(plo.nylines, 2u);
    EXPECT_EQ(vxt::u32_at(mm->hplo, sizeof(PLO)), 30000);
    EXPECT_EQ(vxt::u32_at(mm->hplo, sizeof(PLO) + 4), 10000);
    // An index into the fonts that were loaded. ARIALBD.TTF is second in the default list, but
    // here it is the only font and so has index 0.
    EXPECT_EQ(mm->selfnt, 0);
    // The setup line spells the code back to front, 'T' 'X' 'E' 'T', and it is read as the code
    // for TEXT.
    EXPECT_EQ(evn_omp()->mb[1].id, vx_fourcc("TEXT"));
    EXPECT_EQ(vxt::modules_read.find("TEXT.VXM"), std::string::npos);
}

TEST_F(SetupLoad, TheFontList)
{
    struct Fonts {
        const char* what;
        std::string text;
        std::vector<std::string> want;
    };
    // No section and an empty list are different things: the first gives the default fonts, the
    // second none. In the third case names are compared without regard to case, a missing file is
    // skipped, and no blank is needed after a closing quote. In the last case even the font before
    // the line end is lost.
    const Fonts cases[] = {
        {"no #Fonts section: the default list", std::string(kHeader), {"ARIAL.TTF", "ARIALBD.TTF"}},
        {"an empty list", std::string(kHeader) + "#Fonts\r\n Filenames = []\r\n", {}},
        {"a name twice, a missing file, names without quotes",
         std::string(kHeader) + "#Fonts\r\n Filenames = [ARIALBD.TTF \"NONE.TTF\" \"arialbd.ttf\"ARIAL.TTF]\r\n",
         {"ARIALBD.TTF", "ARIAL.TTF"}},
        {"a list not closed on its line", std::string(kHeader) + "#Fonts\r\n Filenames = [\"ARIAL.TTF\"\r\n]\r\n", {}},
    };
    for (const Fonts& c : cases) {
        // The fonts of the case before would still be loaded; a new start gives every case an
        // empty store.
        restart();
        vxtest::write_file(setup_file(), c.text);
        ASSERT_EQ(load(), 0) << c.what;
        EXPECT_EQ(fonts(), c.want) << c.what;
    }
}

// With a document open, its fonts are the list in force, and the list that is saved.
TEST_F(SetupLoad, SavedFontsAreThoseOfTheCurrentDocument)
{
    ASSERT_EQ(load(), 0);
    // The least a document needs here: a font list and a name list linked to it, one font in the
    // list, and that font's file name in the name list.
    const int32_t doc = vxt::make(RK_DOC);
    const int32_t fntlst = vxt::make(RK_GSL, RK_FNT);
    const int32_t fna = vxt::make(RK_FNA);
    const int32_t font = vxt::make(RK_FNT);
    ASSERT_EQ(dsm_link(fntlst, doc), 0);
    ASSERT_EQ(dsm_link(fna, doc), 0);
    ASSERT_EQ(dsm_link(font, fntlst), 0);
    ASSERT_EQ(dsm_fnains(fna, font, 0, "TIMES.TTF"), 0);
    // Set once the document is complete, since from here on the kernel finds it through
    // pgm_gchdoc.
    current_document = doc;
    ASSERT_EQ(set_c_save(SET_S_FONTS), 0);
    // The two fonts loaded at the start are not written. No TIMES.TTF exists in the font folder,
    // so saving writes the name without needing the file.
    EXPECT_EQ(section(saved(), "Fonts"), "#Fonts\r\n Filenames        = [\"TIMES.TTF\"]\r\n\r\n");
}

TEST_F(SetupLoad, TheModuleList)
{
    ASSERT_EQ(load(), 0);
    // The hook is handed the raw text of the list, with its line breaks and indentation, and here
    // that text must begin with these two names.
    EXPECT_EQ(vxt::modules_read.find("[\"PAGE.VXM\"\r\n                    \"FRAMES.VXM\""), 0u) << vxt::modules_read;
    restart();
    vxtest::write_file(setup_file(), std::string(kHeader) + "#ExternModules\r\n Filenames =\r\n   []\r\n");
    ASSERT_EQ(load(), 0);
    // Unlike the font list, this one may begin on a later line. The hook copies from the offset it
    // is given, so the result shows that the kernel had already moved past the line break and the
    // blanks.
    EXPECT_EQ(vxt::modules_read, "[]");
}

// Lines the setup cannot read are passed over or give zero; a measure that is no ratio and an
// empty section leave the program defaults usable.
TEST_F(SetupLoad, LinesItCannotRead)
{
    vxtest::write_file(setup_file(),
                       std::string(kHeader) +
                           "#SystemParameters\r\n"
                           " BaseMeasure = {0 0 []}\r\n"
                           " DateFormat = \"0D.0M.yyyy-long\"\r\n"
                           " NoSuchKey = 12\r\n"
                           " DitherLimit = lots\r\n"
                           "#PageFormat\r\n"
                           "#TextStyles\r\n"
                           " FontSizeTable = [~1 ~2\r\n"
                           "#Printer\r\n"
                           " NumCopies = 4\r\n");
    ASSERT_EQ(load(), 0);
    const MMPB* mm = set_mmpb();
    // The two zeros would make a measure nothing can be divided by, so the default ratio is put in
    // their place.
    EXPECT_EQ(mm->basem.mul, 1);
    EXPECT_EQ(mm->basem.div, 10000);
    // The text is cut to nine characters and still ends with a zero.
    EXPECT_STREQ(mm->dateform, "0D.0M.yyy");
    EXPECT_EQ(mm->dither_limit, 200000u) << "read as 0, which asks for the default";
    // The values before the line end are kept, and the entries after them stay at the zero that
    // SetUp gave them.
    EXPECT_EQ(mm->predsz[1], 2);
    EXPECT_EQ(mm->predsz[2], 0);
    EXPECT_EQ(set_pmpb()->ncopies, 4) << "the section after a list that never closed";
    // No BorderString line: the kernel's default border text.
    EXPECT_EQ(vxt::bytes_of(mm->hbstr), std::string("Printed with Velmora\xAE", 22));
    // An empty section still leaves a default page layout and ruler behind.
    EXPECT_EQ(vxt::read_rec<PLO>(mm->hplo).hd.type, RK_PLO);
    // The file has no TextRuler section at all; the result is the same size as the default ruler
    // without tabs.
    EXPECT_EQ(vxt::bytes_of(mm->htr).size(), 58u);
}

}  // namespace
