#pragma once
// The style module's tests: the text module's test chain with its code in the test, the style
// module loaded through the kernel, and the text's three styles in the document's style list.

#include "editing.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace tt {

class WithStyles : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        ASSERT_EQ(load_mod((string(VX_MODULE_DIR) + "/style.vxm").c_str(), 0, 0, 1, 0), 1);
        id = evn_mfind(vx_fourcc("xSTY"), nullptr);
        ASSERT_NE(id, 0);
        list = vxt::read_rec<DOC>(doc).stylst;
        ASSERT_NE(list, 0);
        // The text's styles are list styles of the document.
        const auto l = links_of_text();
        for (int32_t s : l)
            ASSERT_GE(dsm_link(s, list), 0);
        ASSERT_EQ(dsm_lstnum(list, &listed), 0);
        // Internal styles are named after their font, which the font-file-name list knows.
        int32_t hfnt = 0, hfna = 0, hfont = 0;
        ASSERT_EQ(dom_fntlh(&hfnt, &hfna), 0);
        ASSERT_EQ(dsm_lstsub(hfnt, 0, &hfont), 0);
        uint16_t type = 0;
        uint32_t off = 0;
        if (dsm_fnafind(hfna, hfont, &type, &off) < 0) {
            ASSERT_GE(dsm_fnains(hfna, hfont, 0, "LiberationSans-Regular.ttf"), 0);
        }
        mm->sflags &= ~(MMPB_STY_AUTOCREATE | MMPB_STY_SHOWFREE);
        mm->selsty = -1;
    }

    std::vector<int32_t> links_of_text() const { return tx::links_of(htxt).h; }
    static STYD styd_of(int32_t h) { return vxt::read_rec<STY>(h).sd; }
    // The program's default style: a copy of sd.
    void working(const STYD& sd)
    {
        const int32_t h = vxt::make(RK_STY, 1);
        ASSERT_EQ(emm_put(h, sizeof(GSH), sizeof sd, &sd), 0);
        mm->hsty = h;
    }
    uint32_t count() const
    {
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(list, &n), 0);
        return n;
    }
    uint8_t stype(uint32_t idx) const
    {
        int32_t h = 0;
        EXPECT_EQ(dsm_lstsub(list, idx, &h), 0);
        return vxt::read_rec<GSH>(h).stype;
    }
    // "Text Style" of the text module's Control Codes box at the cursor.
    void text_style_item(int32_t at)
    {
        ASSERT_EQ(llc_move(pdt, at), 0);
        EVD e{};
        e.t = EVT{15, 0, 0, uint32_t(MIT_ICON), 15};
        send(e);
    }
    int32_t xsty(int16_t fnc, MXFP_TS_RESTYLE* rs) { return xmd_xfunc(id, fnc, rs); }
    static string code(uint32_t idx) { return tx::style(idx); }

    int32_t id = 0, list = 0;
    uint32_t listed = 0;
};

}  // namespace tt
