// The program setup's description and its built-in default text: the text's shape, every key of
// the description in it, and the defaults that loading it alone gives.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "setupfix.h"
#include "vxkernel.h"

namespace {

using vxt::SetupTest;

// The key names of a key table in writing order, the keys inside objects and blocks in their
// entry's place.
void key_names(const SED* keys, std::vector<std::string>* out)
{
    for (const SED* e = keys; e->pname; ++e) {
        if (e->pname[0]) {
            out->push_back(e->pname);
            continue;
        }
        const SVD& v = *e->psvd;
        key_names(v.valtype == VT_OBJECT ? static_cast<const VSD_TSEGH*>(v.p)->psed
                                         : static_cast<const VSD_USEGH*>(v.p)->psed,
                  out);
    }
}

// "#Name" for each section and the key of each key line, in the order of the text.
std::vector<std::string> text_names(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
        const size_t start = at + 2;
        if (text.compare(start, 1, "#") == 0)
            names.push_back(text.substr(start, text.find("\r\n", start) - start));
        else if (text.compare(start, 1, " ") == 0 && text.compare(start + 1, 1, " ") != 0)
            names.push_back(text.substr(start + 1, text.find(' ', start + 1) - start - 1));
    }
    return names;
}

TEST(SetupDescription, TheGoldenTextHoldsEveryKeyInTableOrder)
{
    std::vector<std::string> want;
    for (const SBD* s = vel_setup.psbd; s->pname; ++s) {
        want.push_back(std::string("#") + s->pname);
        key_names(s->psed, &want);
    }
    EXPECT_EQ(want.size(), 17u + 310u);
    EXPECT_EQ(text_names(vxt::golden()), want);
}

TEST(SetupDescription, TheDefaultTextIsTheGoldenTextWithoutTheKeysThatHaveNoDefault)
{
    const std::string text = vel_setup.pdef;
    EXPECT_EQ(text, vxt::without_absent_keys(vxt::golden()));
    EXPECT_EQ(text.size(), 12720u);
    EXPECT_EQ(text.compare(0, 26, "NRV Velmora Setup File\r\n\r\n"), 0);
    EXPECT_STREQ(vel_setup.phd, "NRV Velmora Setup File");
    // Code page 1252 throughout: the micro sign of the base measure, diaeresis and ring dead keys.
    EXPECT_NE(text.find("['.' '1' '\xB5' 'm']"), std::string::npos);
    EXPECT_NE(text.find(" DeadKey\xA8 "), std::string::npos);
    EXPECT_NE(text.find(" DeadKey\xB0 "), std::string::npos);
    EXPECT_NE(text.find("\"Printed with Velmora\xAE\""), std::string::npos);
    // Documents go under the user's home, data files beside the setup file.
    EXPECT_NE(text.find(" DocumentPath     = \"C:\\velmora\\document\"\r\n"), std::string::npos);
    EXPECT_NE(text.find(" FontPath         = \"FONTS\"\r\n"), std::string::npos);
}

// The program folder holds the default text as its setup file, but for the spelling dictionary
// made with the program, the Delete key bound to deleting frames, and the modules and drivers built
// beside the default list, which the built-in default leaves out.
TEST(SetupDescription, TheStagedSetupFileIsTheDefaultText)
{
    std::string want = vel_setup.pdef;
    const std::pair<std::string, std::string> staged[] = {
        {" SpellDictionary  = \"\"\r\n", " SpellDictionary  = \"english-spelling.vwb\"\r\n"},
        // Hyphenation never leaves a single letter before or behind a hyphen.
        {" CharsBeforeHyph  = 0\r\n", " CharsBeforeHyph  = 2\r\n"},
        {" CharsAfterHyph   = 0\r\n", " CharsAfterHyph   = 3\r\n"},
        // Home and End reach the line's start and end: the screen is redrawn with F5.
        {" RedrawPage       = {ClrHome <Function>}\r\n", " RedrawPage       = {F5 <Function>}\r\n"},
        // Delete deletes the selected frames, as a user expects (the built-in setup binds nothing).
        {" MacroPrefix      = {'M' <Control Function>}\r\n",
         " MacroPrefix      = {'M' <Control Function>}\r\n FrameDelete      = {Delete <Function>}\r\n"},
        {"\"CONVERTER.VXM\"]\r\n", "\"CONVERTER.VXM\"\r\n                    \"MOUNT.VXM\"\r\n"
                                   "                    \"PREVIEW.VXM\"\r\n"
                                   "                    \"LINEAR.VXM\"\r\n"
                                   "                    \"FOCOLTONE.VXM\"\r\n"
                                   "                    \"HKS.VXM\"\r\n"
                                   "                    \"ROTATE.VXM\"\r\n"
                                   "                    \"FILTER.VXM\"\r\n"
                                   "                    \"BRUSH.VXM\"\r\n"
                                   "                    \"TIFF.VXR\"\r\n"
                                   "                    \"BMP.VXR\"\r\n"
                                   "                    \"TGA.VXR\"\r\n"
                                   "                    \"ESM.VXR\"\r\n"
                                   "                    \"PSD.VXR\"\r\n"
                                   "                    \"PCD.VIR\"\r\n"
                                   "                    \"VVG.VXV\"\r\n"
                                   "                    \"HPGL.VIV\"\r\n"
                                   "                    \"EPSIMPORT.VIR\"\r\n"
                                   "                    \"OLE.VXM\"\r\n"
                                   "                    \"EPS.VXM\"\r\n"
                                   "                    \"CLIPBOARD.VXM\"]\r\n"},
    };
    for (const auto& [line, with] : staged) {
        const size_t at = want.find(line);
        ASSERT_NE(at, std::string::npos);
        want.replace(at, line.size(), with);
    }
    EXPECT_EQ(vxtest::read_file(std::string(VX_STAGE_DIR) + "/VELMORA.VSF"), want);
}

class SetupDefaults : public SetupTest {};

TEST_F(SetupDefaults, LoadingOnlyTheDefaultTextGivesTheListedSwitchWords)
{
    MMPB* mm = set_mmpb();
    mm->nkcc_flags = 0xFFFF0000;
    ASSERT_EQ(set_load(&vel_setup, "missing.vsf", SET_S_ALL), SET_EDEFAULT);
    vxt::expect_default_switch_words();
    EXPECT_EQ(vxt::read_rec<STY>(mm->hsty).sd.flags, 0x600F00u);

    EXPECT_EQ(mm->basem.mul, 1);
    EXPECT_EQ(mm->basem.div, 10000);
    EXPECT_EQ(std::string(mm->basem.name, 4), ".1\xB5m");
    EXPECT_EQ(std::string(mm->fontm.name, 4), std::string("p\0\0\0", 4));
    EXPECT_STREQ(mm->dateform, "0D.0M.y");
    EXPECT_EQ(mm->vbufsize, 0x20000);
    EXPECT_STREQ(set_spb()->paths[FT_PAGE], "PAGES");
    EXPECT_EQ(set_spb()->sort[FT_HELPFILE], 0);
    EXPECT_STREQ(mm->vhp_fname, "english.VHP");
    EXPECT_EQ(uint16_t(mm->fkey[0]), 'h' | 0x8C << 8);
    EXPECT_EQ(uint16_t(mm->fkey[16]), 12 | 0x80 << 8) << "RedrawPage {ClrHome <Function>}";
    EXPECT_EQ(mm->fkey[22], 0) << "FrameDelete has no default";
    EXPECT_EQ(mm->quote[0], 0xAC);
    EXPECT_EQ(mm->predsz[13], 270720);
    EXPECT_EQ(mm->redmode, -1);
    EXPECT_EQ(mm->sz_idx[0], -4);
    EXPECT_EQ(mm->sz_var[0][3], 225004u);
    EXPECT_EQ(mm->sz_var[7][3], 50000u);
    EXPECT_EQ(mm->memo[0][0], 1);
    EXPECT_EQ(mm->memo[21][0], 0);
    EXPECT_EQ(mm->rc_nchar, '#');
    EXPECT_EQ(mm->ftype, 4);
    EXPECT_EQ(set_pmpb()->sort, -1);
    EXPECT_EQ(set_pmpb()->size, 100000u);
    EXPECT_EQ(evn_omp()->nrv_y, 348);
    EXPECT_EQ(evn_omp()->mb[0].id, vx_fourcc("FRAM"));
    EXPECT_EQ(evn_omp()->mb[0].ypos, 44);
    EXPECT_EQ(evn_omp()->mb[1].id, 0u);

    const PLO plo = vxt::read_rec<PLO>(mm->hplo);
    EXPECT_EQ(plo.format, 1);
    EXPECT_EQ(plo.uwidth, 2102241u);
    EXPECT_EQ(plo.mncol, 3);
    const LIF lif = vxt::read_rec<LIF>(mm->hlif);
    EXPECT_EQ(lif.srast.view, 4);
    EXPECT_EQ(lif.srast.red, 0x7F);
    EXPECT_EQ(lif.lntype, 6);
    EXPECT_EQ(vxt::read_rec<RAF>(mm->hraf).lrast.spec, 2);
    EXPECT_EQ(vxt::bytes_of(mm->hbstr), std::string("Printed with Velmora\xAE", 22));
    EXPECT_EQ(vxt::modules_read.substr(0, 12), "[\"PAGE.VXM\"\r");
    EXPECT_EQ(vxt::modules_read.substr(vxt::modules_read.size() - 16), "\"CONVERTER.VXM\"]");
}

// Dead keys whose names end in bytes above 127 are told apart byte by byte.
TEST_F(SetupDefaults, DeadKeysAboveAsciiAreMatchedByteForByte)
{
    MMPB* mm = set_mmpb();
    vxtest::write_file(setup_file(), "NRV Velmora Setup File\r\n#SystemParameters\r\n DeadKey\xA8 = On\r\n"
                                     " DeadKey\xB0 = On\r\n DeadKey\xB9 = On\r\n DeadKey\xF8 = On\r\n");
    ASSERT_EQ(set_load(&vel_setup, setup_file().c_str(), SET_S_SYSTEM), 0);
    EXPECT_EQ(mm->nkcc_flags, 0x100000u | 0x400000u);
}

}  // namespace
