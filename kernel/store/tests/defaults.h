#pragma once
// The program defaults of the built-in setup text, put into the program's MMPB by hand until the
// setup loader exists: measures, switches, the default page layout, text ruler, style, line and
// raster area, and the default lists (two fonts, the four process planes, empty colour, style,
// macro and module-data lists).

#include <cstring>
#include <string>

#include "doc_fixture.h"

namespace vxt {

inline std::string be16s(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be32s(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The default ruler: blocked, line and paragraph offsets of 3760 as measures, hyphenation block.
inline std::string default_ruler()
{
    std::string body = be16s(0x10BE) + be16s(2);
    for (uint32_t v : {3760u, 0u, 0u, 0u, 0u, 3760u})
        body += be32s(v);
    body += be16s(0) + be32s(25000) + be32s(0) + std::string(16, '\0');
    return std::string(1, char(CC_RULER)) + '\0' + be16s(uint32_t(4 + body.size())) + body;
}

inline int32_t block_of(const std::string& s)
{
    int32_t h = 0;
    void* p = nullptr;
    EXPECT_EQ(emm_alloc(uint32_t(s.size()), 0, &h, &p), 0);
    std::memcpy(p, s.data(), s.size());
    EXPECT_EQ(emm_ewrite(h), 0);
    return h;
}

inline RDEF rdef(uint8_t view_spec, uint8_t r, uint8_t g, uint8_t b)
{
    RDEF d{};
    d.view = view_spec & 0xF;
    d.spec = view_spec >> 4;
    d.red = r;
    d.green = g;
    d.blue = b;
    return d;
}

inline void set_measure(MEASURE& m, int32_t mul, int32_t div, const char* name)
{
    m.mul = mul;
    m.div = div;
    std::memcpy(m.name, name, 4);
}

// Fills the program's MMPB as loading only the built-in default text leaves it.
inline void load_builtin_defaults(bool facing)
{
    MMPB* mm = set_mmpb();
    std::memset(mm, 0, sizeof(MMPB));
    set_measure(mm->basem, 1, 10000, ".1\xB5m");
    set_measure(mm->pagem, 100000, 1, "cm\0");
    set_measure(mm->fontm, 3760, 1, "p\0\0");
    set_measure(mm->linem, 10000, 1, "mm\0");
    mm->flags = 0x02080E00 | (facing ? MMPB_DOUBLEPAGES : 0);
    mm->visible = 0x100060FF;
    mm->xflags = 0x1;
    mm->docflags = 0x240;
    mm->sflags = 0x3;
    mm->pw_flags = 0x6;
    mm->ftype = 4;
    mm->wrmode = 3;
    mm->pw_lmarg = mm->pw_rmarg = mm->pw_tmarg = mm->pw_bmarg = 100000;
    mm->pw_lwidth = 1500;
    mm->pw_max = 100000;
    mm->rc_fnsnum = 1;
    for (int i = 0; i < 7; ++i)
        mm->chsnum[i] = 1;
    mm->selsty = -1;
    mm->selfnt = 0;
    mm->scrxres = mm->scryres = 83000;
    std::strcpy(mm->mpgname, "Standard Masterpage");

    mm->hfstlst = make(RK_GSL, RK_FST);
    mm->hplnlst = make(RK_GSL, RK_CDS);
    EXPECT_EQ(dom_crdefpln(mm->hplnlst), 0);
    mm->hstylst = make(RK_GSL, RK_STY);
    mm->hmaclst = make(RK_GSL, RK_MAC);
    mm->dxmdlst = make(RK_GSL, RK_XMD);
    mm->pxmdlst = make(RK_GSL, RK_XMD);
    mm->hfntlst = make(RK_GSL, RK_FNT);
    mm->hfnalst = make(RK_FNA);
    for (const char* file : {"ARIAL.TTF", "ARIALBD.TTF"}) {
        int32_t f = make(RK_FNT);
        EXPECT_GE(dsm_link(f, mm->hfntlst), 0);
        EXPECT_EQ(dsm_fnains(mm->hfnalst, f, 0, file), 0);
    }

    mm->hplo = make(RK_PLO);
    edit<PLO>(mm->hplo, [](PLO& p) {
        p.format = 1;
        p.uwidth = 2102241;
        p.uheight = 2973018;
        p.rwidth = p.rheight = 100000;
        p.mnrow = 1;
        p.mncol = 3;
        p.xspace = p.yspace = 100000;
        p.tmarg = p.bmarg = 300000;
        p.lmarg = p.rmarg = 200000;
    });
    mm->htr = block_of(default_ruler());
    mm->hsty = make(RK_STY);
    edit<STY>(mm->hsty, [](STY& s) {
        s.sd.flags = 0x600F00;
        s.sd.fheight = 37600;
        s.sd.uoff = 20000;
        s.sd.uwidth = 3000;
        s.sd.confac = 90000;
        s.sd.itoff = 12000;
        s.sd.trdef = rdef(0x04, 0, 0, 0);
        s.sd.ordef = rdef(0x04, 0, 0, 0);
    });
    mm->hlif = make(RK_LIF);
    edit<LIF>(mm->hlif, [](LIF& l) {
        l.ldef.width = 0x100;
        l.lwidth = 3000;
        l.srast = rdef(0x04, 0x7F, 0x7F, 0x7F);
        l.shadx = l.shady = 50000;
        l.shdir = 4;
        l.lntype = 6;
    });
    mm->hraf = make(RK_RAF);
    edit<RAF>(mm->hraf, [](RAF& a) {
        a.ldef.ftype = 1;
        a.lwidth = 3000;
        a.lrast = rdef(0x20, 0, 0, 0);
        a.srast = rdef(0x04, 0x7F, 0x7F, 0x7F);
        a.shadx = a.shady = 50000;
        a.shdir = 4;
    });
}

// Blocks alive among the first slots: a failed call must leave as many as it found.
inline int live_blocks()
{
    int n = 0;
    for (int32_t slot = 0; slot < 4096; ++slot)
        n += alive(slot * 4 | 3);
    return n;
}

inline GSH gsh(int32_t h) { return read_rec<GSH>(h); }

// Two handles of one block.
inline bool same(int32_t a, int32_t b) { return (a >> 2) == (b >> 2); }

// A new record of kind `kind` carrying a name behind its fixed part of `fixed` bytes.
inline int32_t named(uint8_t kind, uint32_t fixed, const std::string& name)
{
    int32_t h = make(kind);
    EXPECT_GE(emm_resz(h, uint32_t(fixed + name.size() + 1), nullptr), 0);
    EXPECT_EQ(emm_put(h, fixed, uint32_t(name.size() + 1), name.c_str()), 0);
    return h;
}

inline std::string name_at(int32_t h, uint32_t off)
{
    std::string b = bytes_of(h);
    return off < b.size() ? std::string(b.c_str() + off) : std::string("<none>");
}

// Every test starts from the built-in defaults of a single-sided setup.
class DefaultsTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        mca_mset(MEA_FONT, 3760, 1);
        load_builtin_defaults(false);
    }
    void TearDown() override
    {
        std::memset(set_mmpb(), 0, sizeof(MMPB));
        DocTest::TearDown();
    }
    MMPB* mm() { return set_mmpb(); }
};

}  // namespace vxt
