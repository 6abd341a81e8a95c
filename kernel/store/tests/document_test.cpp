// Documents: constructors from the program defaults, queries through the lists in force, colours
// found or made, and the marking of frames for redrawing and reformatting.

#include <cstring>
#include <string>
#include <vector>

#include "defaults.h"

namespace {

using namespace vxt;
using Handles = std::vector<int32_t>;

// Fixture over the program defaults. The helpers return handles, so they check with EXPECT: ASSERT
// needs a function returning void. When a constructor fails, the helper reports it and hands back
// whatever the call left in the handle.
class Documents : public DefaultsTest {
protected:
    int32_t new_doc()
    {
        int32_t h = 0;
        EXPECT_EQ(dom_crdoc(&h, nullptr), 0);
        return h;
    }

    // A layout page on the document's (single) master page, appended to its pages.
    int32_t add_page(int32_t hdoc)
    {
        // The page is made free-standing on the last master page and belongs to the document only
        // once it is linked into the layout list. The record copy in d stays good for this, as it
        // is read just for its list handles.
        DOC d = read_rec<DOC>(hdoc);
        int32_t p = 0;
        EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, Doc::list(d.mpglst).back(), 0, nullptr, nullptr), 0);
        link(p, d.lpglst);
        return p;
    }

    // A frame of kind ftype made from the defaults, on sub-page sub (0: none).
    int32_t frame_of(int16_t ftype, int32_t sub = 0, int32_t x = 0, int32_t y = 0, int32_t w = 1000, int32_t h = 1000)
    {
        // dom_crframe has no argument for the kind; it reads ftype from the program defaults. The
        // value stays set afterwards, so a later direct call of dom_crframe makes the same kind
        // again.
        mm()->ftype = ftype;
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, x, y, w, h, nullptr), 0);
        if (sub && f)
            link(f, sub);
        return f;
    }

    // The character stream of a text frame, as stored: the bytes behind the TXT header and its
    // style table of 8 bytes an entry. With one style the stream starts at sizeof(TXT) + 8.
    std::string text_stream(int32_t hfrh)
    {
        FTX ftx = read_rec<FTX>(data_of(hfrh));
        TXT t = read_rec<TXT>(ftx.text);
        return bytes_of(ftx.text).substr(sizeof(TXT) + 8 * t.nsty);
    }
};

// ---- constructors ----

TEST_F(Documents, DocumentsFromTheProgramDefaults)
{
    for (bool facing : {false, true}) {
        SCOPED_TRACE(facing ? "double-sided" : "single-sided");
        // Reloading gives each round its own default lists, so the handles in mm() must be read
        // after this call.
        load_builtin_defaults(facing);
        int32_t hdoc = new_doc();
        DOC d = read_rec<DOC>(hdoc);
        EXPECT_EQ(d.hd.stype, 1);
        EXPECT_EQ(d.hd.sstat, facing ? 0x80 : 0);
        // Built from a string and a position, this holds everything behind the DOC record. A lone
        // NUL there is the empty name.
        EXPECT_EQ(std::string(bytes_of(hdoc), sizeof(DOC)), std::string(1, '\0'));  // no name yet
        EXPECT_EQ(d.basem.mul, 1);
        EXPECT_EQ(d.basem.div, 10000);
        EXPECT_EQ(d.pagem.mul, 100000);
        EXPECT_EQ(d.fontm.mul, 3760);
        EXPECT_EQ(d.linem.mul, 10000);
        EXPECT_EQ(d.chdepth, 7);
        EXPECT_EQ(d.xflags, 0x240u);
        EXPECT_GE(d.cdate.year, 2000);
        EXPECT_TRUE(d.cdate.month >= 1 && d.cdate.month <= 12);
        // A new document has been changed at no time since it was made, so both dates agree in
        // their four bytes, and both times do too.
        EXPECT_EQ(std::memcmp(&d.cdate, &d.mdate, 4), 0);
        EXPECT_EQ(std::memcmp(&d.ctime, &d.mtime, 4), 0);

        // Copies of the default lists; the fonts themselves are shared.
        const std::pair<int32_t, int32_t> copies[] = {{d.fstlst, mm()->hfstlst}, {d.plnlst, mm()->hplnlst},
                                                      {d.fnamlst, mm()->hfnalst}, {d.fntlst, mm()->hfntlst},
                                                      {d.tmaclst, mm()->hmaclst}, {d.stylst, mm()->hstylst},
                                                      {d.dxmdlst, mm()->dxmdlst}};
        for (auto [copy, def] : copies) {
            ASSERT_NE(copy, 0);
            // Each list must be an object of the document's own, with the same type, subtype and
            // number of entries as the default. Sharing the list itself would let an edit of the
            // document change the program defaults.
            EXPECT_FALSE(same(copy, def));
            EXPECT_EQ(gsh(copy).type, gsh(def).type);
            EXPECT_EQ(gsh(copy).stype, gsh(def).stype);
            EXPECT_EQ(elements(copy).size(), elements(def).size());
        }
        // Handles are compared here: the copied font list holds the very same font objects. The
        // plane list differs, as its entries are copied along with it.
        EXPECT_EQ(elements(d.fntlst), elements(mm()->hfntlst));
        EXPECT_FALSE(same(elements(d.plnlst)[0], elements(mm()->hplnlst)[0]));
        char buf[260];
        ASSERT_EQ(dom_plnname(d.plnlst, 3, buf), 0);
        EXPECT_STREQ(buf, "Black");
        ASSERT_EQ(dom_fntname(hdoc, 1, nullptr, buf), 0);
        EXPECT_STREQ(buf, "ARIALBD.TTF");
        // The lists every document starts with empty.
        const std::pair<int32_t, std::pair<uint8_t, uint8_t>> empties[] = {
            {d.upatlst, {RK_GSL, 12}}, {d.ulstylst, {RK_LDF, 1}}, {d.fillst, {RK_FID, 1}}, {d.refdir, {RK_RID, 1}}};
        for (auto [h, kind] : empties) {
            EXPECT_EQ(gsh(h).type, kind.first);
            EXPECT_EQ(gsh(h).stype, kind.second);
        }

        // The master pages: a spread of two sides sharing their sub-page and both layouts.
        Handles masters = Doc::list(d.mpglst), pages = Doc::list(d.lpglst);
        ASSERT_EQ(masters.size(), facing ? 2u : 1u);
        ASSERT_EQ(pages.size(), 1u);
        // The first master page is the yardstick: in a spread, each side must point to the same
        // sub-page and the same two layout records as it does.
        const int32_t msub = first_sub(masters[0]);
        const PGH m0 = page(masters[0]);
        for (size_t i = 0; i < masters.size(); ++i) {
            PGH m = page(masters[i]);
            EXPECT_EQ(m.hd.stype, facing ? 3 : 1);
            // The place within the spread, 0 for the first side and 1 for the second; a single
            // master page carries -1.
            EXPECT_EQ(m.mpidx, facing ? int32_t(i) : -1);
            EXPECT_EQ(m.hd.sstat, 0xC0);
            EXPECT_EQ(m.number, -1);
            EXPECT_EQ(m.nsub, 1u);
            EXPECT_TRUE(same(first_sub(masters[i]), msub));
            EXPECT_TRUE(same(m.loc, m0.loc));
            EXPECT_TRUE(same(m.hmpg, m0.hmpg));
            EXPECT_EQ(gsh(m.pxmdlst).stype, 7);
        }
        if (facing) {
            // Unlike the sub-page and the layouts, the pxmdlst lists are separate for each side of
            // the spread.
            EXPECT_FALSE(same(page(masters[0]).pxmdlst, page(masters[1]).pxmdlst));
        }
        // The name lies in the sub-page's block, directly behind its PGH record.
        EXPECT_EQ(name_at(msub, sizeof(PGH)), "Standard Masterpage");
        EXPECT_TRUE(inline_list(msub).empty());
        const PLO grid = read_rec<PLO>(m0.loc);
        EXPECT_EQ(grid.hd.stype, 2);
        EXPECT_EQ(grid.format, -1);
        EXPECT_EQ(grid.uwidth, 0u);
        EXPECT_EQ(grid.uheight, 0u);
        EXPECT_EQ(grid.mncol, 3);
        EXPECT_EQ(grid.tmarg, 300000);
        EXPECT_EQ(grid.lmarg, 200000);
        const PLO fmt = read_rec<PLO>(m0.hmpg);
        EXPECT_EQ(bytes_of(m0.hmpg).size(), sizeof(PLO));
        EXPECT_EQ(fmt.hd.stype, 1);
        EXPECT_EQ(fmt.hd.sstat, 0x06);  // position and cut marks
        EXPECT_EQ(fmt.format, 1);
        EXPECT_EQ(fmt.uwidth, 2102241u);
        EXPECT_EQ(fmt.lmarg, 100000);
        EXPECT_EQ(fmt.tmarg, 100000);
        EXPECT_EQ(fmt.xspace, 0);
        EXPECT_EQ(fmt.yspace, 1500);
        EXPECT_EQ(fmt.frsxoff, 100000);
        EXPECT_EQ(fmt.pinx, 0);

        // The first layout page: the right side of a spread, on the last master page.
        PGH p = page(pages[0]);
        EXPECT_EQ(p.hd.stype, facing ? 3 : 1);
        EXPECT_EQ(p.mpidx, facing ? 1 : -1);
        EXPECT_EQ(p.hd.sstat, 0x40);
        EXPECT_TRUE(same(p.hmpg, masters.back()));
        // A fresh layout page is not empty: it already holds one frame of subtype 2, the master
        // frame. Tests that count the frames of a page must allow for it.
        Handles onpage = inline_list(first_sub(pages[0]));
        ASSERT_EQ(onpage.size(), 1u);
        EXPECT_EQ(gsh(onpage[0]).type, RK_FRH);
        EXPECT_EQ(gsh(onpage[0]).stype, 2);

        // The defaults outlive the document.
        ASSERT_GE(dsm_odelete(hdoc), 0);
        EXPECT_FALSE(alive(hdoc));
        EXPECT_EQ(elements(mm()->hfntlst).size(), 2u);
        EXPECT_EQ(elements(mm()->hplnlst).size(), 4u);
    }
}

TEST_F(Documents, FramesOfEveryKindOnThreePages)
{
    int32_t hdoc = new_doc();
    // The elements of a braced list are evaluated from left to right, so the page the document
    // came with is read first and the two added pages follow in order.
    Handles subs = {first_sub(Doc::list(read_rec<DOC>(hdoc).lpglst)[0]), first_sub(add_page(hdoc)),
                    first_sub(add_page(hdoc))};
    struct Case {
        int16_t ftype, sub;  // sub: tstype or pstype
        int32_t x, y, w, h;
        CLR box;
        uint8_t kind, stype;  // of the data record, or of the frame without one
        uint16_t lntype;      // line frames
    };
    // Boxes are brought to a positive size of at least 1. A negative size runs back from the start
    // point, which stays inside the box: x 100 with width -50 covers 51 to 100, so x becomes 100 -
    // 50 + 1 = 51 and the width 50. A size of 0 becomes 1, as in the row from 5,5 that ends as {5,
    // 5, 1, 1}.
    const Case cases[] = {
        {0, 0, 10, 20, 1000, 2000, {10, 20, 1000, 2000}, RK_FTX, 1, 0},
        {0, 1, 0, 0, 500, 500, {0, 0, 500, 500}, RK_FTX, 2, 0},
        {0, 2, 0, 0, 500, 500, {0, 0, 500, 500}, RK_FTX, 0x80, 0},
        {0, 0, 100, 0, -50, 40, {51, 0, 50, 40}, RK_FTX, 1, 0},
        {1, 0, 0, 0, 300, 100, {0, 0, 300, 100}, RK_BMH, 1, 0},
        {1, 0, 1000, 1000, -300, -400, {701, 601, 300, 400}, RK_BMH, 1, 0},
        {2, 0, 5, 5, 700, 800, {5, 5, 700, 800}, RK_OGR, 1, 0},
        {2, 0, 5, 5, 0, 0, {5, 5, 1, 1}, RK_OGR, 1, 0},
        // A line takes the direction it was drawn in, and the default keeps the last one.
        {3, 0, 100, 0, -50, 10, {51, 0, 50, 10}, RK_LIF, 1, 9},
        {3, 0, 0, 0, 50, 10, {0, 0, 50, 10}, RK_LIF, 1, 6},
        {3, 0, 0, 0, -50, -10, {-49, -9, 50, 10}, RK_LIF, 1, 0},
        {3, 0, 0, 0, 50, -10, {0, -9, 50, 10}, RK_LIF, 1, 3},
        {4, 0, 0, 0, 200, 200, {0, 0, 200, 200}, RK_RAF, 1, 0},
        {5, 0, 0, 0, 200, 200, {0, 0, 200, 200}, RK_PPA, 1, 0},
        {5, 1, 0, 0, 200, 200, {0, 0, 200, 200}, RK_PPA, 2, 0},
        {5, 2, 0, 0, 200, 200, {0, 0, 200, 200}, RK_PPA, 3, 0},
        {6, 0, 0, 0, 200, 200, {0, 0, 200, 200}, RK_FRH, 3, 0},
        {7, 0, 0, 0, 200, 200, {0, 0, 200, 200}, RK_FRH, 2, 0},
        {8, 0, 0, 0, 200, 200, {0, 0, 200, 200}, RK_UIF, 1, 0},
        {0, 0, 0, 0, 0, -20, {0, -19, 1, 20}, RK_FTX, 1, 0},
    };
    Handles made[3];
    Handles texts;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // One column serves both subtypes: text frames go by tstype and page parts by pstype.
        mm()->tstype = mm()->pstype = c.sub;
        // The frames are dealt to the three pages in turn, so case i lands in made[i % 3] at place
        // i / 3. The checks on single records further down rely on this and on the order of the
        // table.
        int32_t f = frame_of(c.ftype, subs[i % 3], c.x, c.y, c.w, c.h);
        ASSERT_NE(f, 0);
        made[i % 3].push_back(f);
        FRH r = frame(f);
        EXPECT_EQ((CLR{r.xpos, r.ypos, r.width, r.height}), c.box);
        // Groups have subtype 3 and master frames 2; the other kinds are told apart by their data
        // record and have 1.
        EXPECT_EQ(r.hd.stype, c.ftype == 6 ? 3 : c.ftype == 7 ? 2 : 1);
        EXPECT_EQ(r.hd.gstat, 0x04);
        EXPECT_EQ(r.hd.sstat, 0);
        EXPECT_EQ(r.wrmode, 3);
        EXPECT_EQ(r.angle, 0);
        uint8_t kind = 0, stype = 0;
        // Starting from -1 shows that the call itself writes 0 for a frame without data.
        int32_t hdat = -1;
        ASSERT_EQ(dom_frtype(f, &kind, &stype, &hdat), 0);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(stype, c.stype);
        // The frame's own type is reported exactly when there is no data record, as for groups and
        // master frames.
        EXPECT_EQ(hdat == 0, kind == RK_FRH);
        if (kind == RK_LIF) {
            EXPECT_EQ(read_rec<LIF>(hdat).lntype, c.lntype);
        }
        if (kind == RK_FTX)
            texts.push_back(f);
    }
    // Each page holds its master frame and its frames in the order made.
    for (int p = 0; p < 3; ++p) {
        // The master frame made with the page comes first, hence one more entry than the test made
        // itself.
        Handles list = inline_list(subs[p]);
        ASSERT_EQ(list.size(), made[p].size() + 1);
        EXPECT_EQ(gsh(list[0]).stype, 2);
        EXPECT_EQ(Handles(list.begin() + 1, list.end()), made[p]);
    }

    // The data records carry their defaults.
    EXPECT_EQ(read_rec<LIF>(mm()->hlif).lntype, 3);
    // Place 4 on page 0 is case 4 * 3 + 0 = 12, the raster area. In the same way made[0][6] is
    // case 18, made[0][2] is case 6 and made[1][1] is case 1 * 3 + 1 = 4, a picture. Adding a row
    // to the table above these shifts them.
    RAF raf = read_rec<RAF>(data_of(made[0][4]));
    EXPECT_EQ(raf.lwidth, 3000u);
    EXPECT_EQ(raf.shadx, 50000u);
    EXPECT_EQ(raf.lrast.spec, 2);
    EXPECT_EQ(gsh(data_of(made[0][6])).sstat, 0x40);  // the module frame
    EXPECT_EQ(bytes_of(data_of(made[0][2])).size(), sizeof(OGR) + 2);
    EXPECT_EQ(read_rec<BMH>(data_of(made[1][1])).ratiom, 1);

    // Every text starts with the ruler and the first style, the automatic style made once.
    Handles styles = elements(mm()->hstylst);
    // The first text frame had no style to take, so one was made and entered in the program's
    // list; the later text frames share it.
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(gsh(styles[0]).stype, 2);
    EXPECT_EQ(mm()->selsty, 0);
    char name[260];
    ASSERT_EQ(dom_styname(0, 0, name), 0);
    EXPECT_EQ(std::string(name).rfind("ARIAL 10.00 ", 0), 0u) << name;
    // The length is given because the six bytes contain NULs, at which a plain literal would end.
    const std::string expect = default_ruler() + std::string("\x08\0\0\0\0\0", 6);
    for (int32_t t : texts) {
        EXPECT_EQ(text_stream(t), expect);
        FTX ftx = read_rec<FTX>(data_of(t));
        TXT txt = read_rec<TXT>(ftx.text);
        EXPECT_EQ(txt.nsty, 1u);
        EXPECT_EQ(txt.fsnum, 1u);
        // The style table starts right behind the TXT header, and its first entry opens with the
        // style's handle.
        EXPECT_TRUE(same(u32_at(ftx.text, sizeof(TXT)), styles[0]));
        EXPECT_EQ(u32_at(data_of(t), sizeof(FTX)), 1);  // first chapter start number
        EXPECT_EQ(ftx.nil[0], -1);
        EXPECT_EQ(ftx.lds, 0);
        // The ruler and the style code alone do not count as content: such a frame is still empty.
        EXPECT_EQ(dom_echeck(t), 1);
    }
    // The style is owned by each text that uses it and by the style list. Five text frames in the
    // table make six owners.
    EXPECT_EQ(owners(styles[0]).size(), texts.size() + 1);
}

TEST_F(Documents, FrameSwitchesOfTheDefaults)
{
    mm()->flags |= MMPB_FIXEDFRAME | MMPB_PROPORTIONAL;
    mm()->wrmode = 7;
    int32_t f = frame_of(1);
    // Against the plain defaults (gstat 0x04, sstat 0, as in the table test), the two switches
    // together add 0x40 to gstat and 0x08 to sstat.
    EXPECT_EQ(frame(f).hd.gstat, 0x44);
    EXPECT_EQ(frame(f).hd.sstat, 0x08);
    EXPECT_EQ(frame(f).wrmode, 7);
}

// Lets the first allocation of a constructor fail, then the second, and so on until a call gets
// through. Each failure must leave the output handle at 0 and the number of live blocks unchanged,
// so that cleaning up is tried from every stage of the construction.
TEST_F(Documents, FailedConstructorsLeaveNothingBehind)
{
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        load_builtin_defaults(kind == 1);
        if (kind == 2)
            frame_of(0);  // a style to take, so that a failing text frame makes nothing outside itself
        bool done = false;
        for (int n = 1; n < 400 && !done; ++n) {
            const int before = live_blocks();
            fail_allocation(n);
            int32_t h = 0;
            // For kind 2 this makes a text frame again, since frame_of(0) left ftype at 0.
            int32_t r = kind < 2 ? dom_crdoc(&h, nullptr) : dom_crframe(&h, 0, 0, 100, 100, nullptr);
            // Failing is switched off before the checks, so that nothing they allocate can be hit.
            fail_allocation(0);
            if (r >= 0) {
                // A call that succeeds made fewer than n allocations, so each point of failure has
                // been tried. What it made is meant to stay, so the block count is not compared in
                // this round.
                done = true;
                continue;
            }
            EXPECT_EQ(h, 0) << n;
            EXPECT_EQ(live_blocks(), before) << "allocation " << n;
        }
        // Fails if the constructor still did not get through with n at 399; the limit keeps the
        // loop finite.
        EXPECT_TRUE(done);
    }
}

TEST_F(Documents, DataRecordsRefusedForUnknownSubtypesOrAMissingStyle)
{
    struct Case {
        const char* what;
        int16_t ftype, tstype, pstype;
        int32_t selsty;
        uint32_t sflags;
        int32_t expect;
    };
    // In the first two rows the subtype is at fault, while the style settings would allow an
    // automatic style. The last two have a valid subtype and fail on the style: index 5 lies
    // beyond the list, and with selsty -1 and sflags 0 there is neither a chosen style nor leave
    // to make one.
    const Case cases[] = {
        {"text subtype 3", 0, 3, 0, -1, 3, DSM_EKIND},
        {"page-part subtype -1", 5, 0, -1, -1, 3, DSM_EKIND},
        {"style beyond the list", 0, 0, 0, 5, 3, DSM_EINDEX},
        {"no style and no automatic one", 0, 0, 0, -1, 0, DSM_EINDEX},
    };
    for (const Case& c : cases) {
        mm()->ftype = c.ftype;
        mm()->tstype = c.tstype;
        mm()->pstype = c.pstype;
        mm()->selsty = c.selsty;
        mm()->sflags = c.sflags;
        const int before = live_blocks();
        // Preset to -1 so that the check below proves the handle is cleared on failure, not merely
        // left alone.
        int32_t h = -1;
        EXPECT_EQ(dom_crdata(&h, 0, mm()), c.expect) << c.what;
        EXPECT_EQ(h, 0) << c.what;
        EXPECT_EQ(live_blocks(), before) << c.what;
    }
    int32_t h;
    EXPECT_EQ(dom_crdata(&h, 0, nullptr), DSM_EKIND);
    // Groups and master frames have no record.
    mm()->ftype = 6;
    // Having no record is a success with handle 0, not an error. The style settings of the last
    // row, which made a text record fail, are still in force; a group needs no style.
    EXPECT_EQ(dom_crdata(&h, 0, mm()), 0);
    EXPECT_EQ(h, 0);
}

TEST_F(Documents, ProcessPlanesAreAddedOnce)
{
    int32_t l = make(RK_GSL, RK_CDS);
    ASSERT_EQ(dom_crdefpln(l), 0);
    Handles planes = elements(l);
    ASSERT_EQ(planes.size(), 4u);
    // The ink bytes run the other way round from the display colour: 0 is full ink and 255 none.
    // So cyan has c = 0 and the other three at 255.
    CDS cyan = read_rec<CDS>(planes[0]);
    EXPECT_EQ(cyan.hd.gstat & 0x10, 0x10);
    EXPECT_EQ((std::vector<int>{cyan.rd.red, cyan.rd.green, cyan.rd.blue}), (std::vector<int>{0, 255, 255}));
    EXPECT_EQ(cyan.system, 3u);
    EXPECT_EQ((std::vector<int>{cyan.cd.bytes[0], cyan.cd.bytes[1], cyan.cd.bytes[2], cyan.cd.bytes[3]}),
              (std::vector<int>{255, 0, 255, 255}));  // k, c, y, m: full cyan ink only
    const char* names[] = {"Cyan", "Yellow", "Magenta", "Black"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(name_at(planes[i], sizeof(CDS)), names[i]);

    ASSERT_EQ(dom_crdefpln(l), 0);
    // Equal handles in equal order show that the second call recognised the planes and did not
    // replace them.
    EXPECT_EQ(elements(l), planes);

    // A list holding only Cyan gets the others behind it.
    for (int i = 3; i >= 1; --i)
        ASSERT_GE(dsm_isodel(dsm_unlink(planes[i], l), planes[i]), 0);
    ASSERT_EQ(dom_crdefpln(l), 0);
    Handles again = elements(l);
    ASSERT_EQ(again.size(), 4u);
    // Cyan keeps its handle, as it was found in the list. The other three are new objects, so they
    // are compared by name, which also checks that the usual order is restored.
    EXPECT_EQ(again[0], planes[0]);
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(name_at(again[i], sizeof(CDS)), names[i]);
}

TEST_F(Documents, AutomaticStyleRefersToColoursOfTheListInForce)
{
    // The first byte given to rdef holds spec in its high half and view in its low half: 0x13 is
    // spec 1, a list reference, with view 3. The index then stands in the colour bytes, here 5 in
    // blue.
    edit<STY>(mm()->hsty, [](STY& s) {
        s.sd.trdef = rdef(0x13, 0, 0, 5);  // view 3, list colour 5
        s.sd.srdef = rdef(0x10, 0, 0, 2);
        s.sd.urdef = rdef(0x20, 0, 0, 0);  // no colour
    });
    for (uint32_t ncol : {0u, 3u}) {
        SCOPED_TRACE(ncol);
        for (uint8_t i = 0; i < ncol; ++i) {
            // Adds just the colours still lacking, so the second round ends with three entries, at
            // indexes 0 to 2.
            if (elements(mm()->hfstlst).size() > i)
                continue;
            NEWCOL c{};
            c.fg.rd = rdef(0, uint8_t(50 * i + 10), 0, 0);
            RDEF r;
            ASSERT_EQ(dom_colfind(&c, nullptr, 0, &r), 0);
        }
        // No chosen style, so that the frame has a new automatic style made from the edited
        // defaults in each round.
        mm()->selsty = -1;
        frame_of(0);
        // The new style goes to the end of the list; the text takes the first one.
        STY s = read_rec<STY>(elements(mm()->hstylst).back());
        EXPECT_EQ(s.sd.trdef.view, 3);
        // Without colours a list reference cannot hold and turns into a plain colour with spec 0.
        // With three colours an index too high is brought down to the last one: 5 becomes 2, while
        // 2 stays as it is. The view of 3 survives in both cases, and "no colour" (spec 2) is left
        // alone.
        if (ncol == 0) {
            EXPECT_EQ(s.sd.trdef.spec, 0);
            EXPECT_EQ(s.sd.trdef.blue, 0);
            EXPECT_EQ(s.sd.srdef.spec, 0);
        } else {
            EXPECT_EQ(s.sd.trdef.spec, 1);
            EXPECT_EQ(s.sd.trdef.blue, 2);
            EXPECT_EQ(s.sd.srdef.blue, 2);
        }
        EXPECT_EQ(s.sd.urdef.spec, 2);
    }
}

TEST_F(Documents, PageOfAnEmptyDefaultKeepsWorking)
{
    // Parameter blocks that were never loaded still make pages: absent defaults give empty
    // records, an unset base measure counts as the one in force.
    MMPB blank{};
    int32_t p = 0, sub = 0;
    // The first argument 1 asks for a master page, which needs no other page to rest on. The name
    // given goes to the sub-page, returned in sub.
    ASSERT_EQ(dom_crpgh(1, -1, &p, &sub, 0, 0, "M", &blank), 0);
    PGH pg = page(p);
    EXPECT_EQ(gsh(pg.loc).stype, 2);
    EXPECT_EQ(gsh(pg.hmpg).stype, 1);
    EXPECT_EQ(name_at(sub, sizeof(PGH)), "M");
    // A layout page needs a master page: without an open document there is no current one.
    EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, &blank), DSM_ENOTFOUND);
    // p still held the master page made above, so 0 shows that a refused call clears it.
    EXPECT_EQ(p, 0);
}

// ---- queries ----

TEST_F(Documents, FrameDataAmongModuleData)
{
    int32_t f = make_frame(0, 0, 0, 10, 10, 0);
    int32_t x1 = make(RK_XMD);
    link(x1, f);
    EXPECT_EQ(data_of(f), x1);  // the only entry, whatever its kind
    int32_t pic = make(RK_BMH), x2 = make(RK_XMD);
    link(pic, f);
    link(x2, f);
    // Among several entries the one that is not module data is taken, wherever it stands; here it
    // lies between two RK_XMD entries.
    EXPECT_EQ(data_of(f), pic);
    int32_t t = 0;
    EXPECT_EQ(dom_frdata(make(RK_PLO), &t), DSM_EKIND);
    int32_t g = make_frame(0, 0, 0, 10, 10, 0);
    link(make(RK_XMD), g);
    link(make(RK_XMD), g);
    // A single module entry counts as the frame's data, but with two of them there is no telling
    // which, and the search fails.
    EXPECT_EQ(dom_frdata(g, &t), DSM_ENOTFOUND);
    uint8_t kind = 0, stype = 0;
    int32_t grp = make_frame(0, 0, 0, 10, 10, 0, 3);
    ASSERT_EQ(dom_frtype(grp, &kind, &stype, &t), 0);
    EXPECT_EQ((std::pair<int, int>{kind, stype}), (std::pair<int, int>{RK_FRH, 3}));
    EXPECT_EQ(t, 0);
}

TEST_F(Documents, OwnersFoundUpTheChains)
{
    // The chain under test: a picture in a frame, the frame in a group, the group on a sub-page.
    int32_t sub = make_subpage();
    int32_t grp = make_frame(sub, 0, 0, 10, 10, 0, 3);
    int32_t f = make_frame(0, 0, 0, 10, 10, RK_BMH);
    link(f, grp);
    int32_t pic = data_of(f), h = 0;
    int16_t shared = -1;
    ASSERT_EQ(dom_owner(pic, 0x0100, &h, &shared), 0);
    // The owner's handle comes back with 2 or'ed into it, so it must not be compared directly with
    // the handle the owner was made with.
    EXPECT_EQ(h, f | 2);
    EXPECT_EQ(shared, 0);
    ASSERT_EQ(dom_owner(f, 0x0302, &h, nullptr), 0);
    // The search passes over the group, which is the direct owner, and goes on up to the sub-page.
    EXPECT_EQ(h, sub | 2);
    int32_t other = make_frame(0, 0, 0, 10, 10, 0);
    // With a second frame owning the picture there is no single owner to name: the call gives the
    // RK_SBL list that holds the owners and sets the shared mark.
    link(pic, other);
    ASSERT_EQ(dom_owner(pic, 0x0100, &h, &shared), 0);
    EXPECT_EQ(gsh(h).type, RK_SBL);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(dom_owner(pic, 0x0A00, &h, nullptr), DSM_ENOTFOUND);
}

TEST_F(Documents, ListsInForceAndTheirNames)
{
    // No document is open: the program defaults are in force.
    int32_t h = 0, h2 = 0;
    ASSERT_EQ(dom_collh(&h), 0);
    EXPECT_EQ(h, mm()->hfstlst);
    ASSERT_EQ(dom_plnlh(&h), 0);
    EXPECT_EQ(h, mm()->hplnlst);
    ASSERT_EQ(dom_stylh(&h), 0);
    EXPECT_EQ(h, mm()->hstylst);
    ASSERT_EQ(dom_maclh(&h), 0);
    EXPECT_EQ(h, mm()->hmaclst);
    ASSERT_EQ(dom_fntlh(&h, &h2), 0);
    EXPECT_EQ(h, mm()->hfntlst);
    EXPECT_EQ(h2, mm()->hfnalst);
    uint32_t n = 0;
    // List handle 0 stands for the list in force, here the program's own.
    ASSERT_EQ(dom_nplane(0, &n), 0);
    EXPECT_EQ(n, 4u);
    char buf[260];
    ASSERT_EQ(dom_plnname(0, 2, buf), 0);
    EXPECT_STREQ(buf, "Magenta");
    EXPECT_EQ(dom_plnname(0, 4, buf), DSM_EINDEX);
    ASSERT_EQ(dom_nfonts(-1, &n), 0);
    EXPECT_EQ(n, 2u);
    ASSERT_EQ(dom_ncolor(0, &n), 0);
    EXPECT_EQ(n, 0u);

    // A font file name beyond the loaded fonts is still named.
    ASSERT_EQ(dsm_fnains(mm()->hfnalst, make(RK_FNT), 0, "TIMES.TTF"), 0);
    // The index counts file names, not loaded fonts: two fonts are loaded, at 0 and 1, and the
    // added name answers at 2. Index 3 is past the names as well.
    ASSERT_EQ(dom_fntname(-1, 2, nullptr, buf), 0);
    EXPECT_STREQ(buf, "TIMES.TTF");
    EXPECT_EQ(dom_fntname(-1, 3, nullptr, buf), DSM_EINDEX);

    // Free styles are told apart; macros and documents are named.
    frame_of(0);  // makes the automatic, free style
    link(named(RK_STY, sizeof(STY), "Body"), mm()->hstylst);
    ASSERT_EQ(dom_xstyname(0, 1, buf), 0);
    EXPECT_STREQ(buf, "Body");
    ASSERT_EQ(dom_xstyname(0, 0, buf), 0);
    // dom_xstyname puts the byte 0xBB and a blank before the name of a free style; dom_styname
    // gives the same style without the mark.
    EXPECT_EQ(std::string(buf).rfind("\xBB ARIAL", 0), 0u) << buf;
    ASSERT_EQ(dom_styname(0, 0, buf), 0);
    EXPECT_EQ(std::string(buf).rfind("ARIAL", 0), 0u);
    int32_t mac = named(RK_MAC, sizeof(MAC), "Sig");
    link(mac, mm()->hmaclst);
    ASSERT_EQ(dom_macname(0, 0, buf), 0);
    EXPECT_STREQ(buf, "Sig");
    int32_t hdoc = new_doc();
    // Names are kept behind the record, so the block has to grow before the name is written: 8
    // characters and the closing NUL make 9 bytes.
    ASSERT_GE(emm_resz(hdoc, sizeof(DOC) + 9, nullptr), 0);
    ASSERT_EQ(emm_put(hdoc, sizeof(DOC), 9, "Report.v"), 0);
    ASSERT_EQ(dom_docname(hdoc, buf), 0);
    EXPECT_STREQ(buf, "Report.v");
    EXPECT_EQ(dom_docname(0, buf), DSM_ENOTFOUND);

    // Names longer than a buffer, or running to the end of their block, are cut.
    ASSERT_GE(emm_resz(mac, sizeof(MAC) + 400, nullptr), 0);
    // The block is filled to its end with no closing NUL. The reader has to stop by itself, after
    // 259 characters and a NUL in the buffer of 260; once the block is cut to 3 bytes, it stops at
    // the block's end.
    ASSERT_EQ(emm_put(mac, sizeof(MAC), 400, std::string(400, 'x').c_str()), 0);
    ASSERT_EQ(dom_macname(0, 0, buf), 0);
    EXPECT_EQ(std::string(buf), std::string(259, 'x'));
    ASSERT_GE(emm_resz(mac, sizeof(MAC) + 3, nullptr), 0);
    ASSERT_EQ(dom_macname(0, 0, buf), 0);
    EXPECT_STREQ(buf, "xxx");
}

TEST_F(Documents, ColoursFoundOrMadeUnderUniqueNames)
{
    auto colour = [](uint8_t view_spec, uint8_t r, uint8_t g, uint8_t b, uint32_t system = 0) {
        NEWCOL c{};
        c.fg.rd = rdef(view_spec, r, g, b);
        c.fg.system = system;
        return c;
    };
    // Reads an answer of dom_colfind as a list index, held in the three colour bytes with red the
    // highest: (0, 0, 4) is 4. Anything but a list reference with view 0 gives -1, which no check
    // expects.
    auto index = [](RDEF r) { return r.spec == 1 && r.view == 0 ? int(r.red << 16 | r.green << 8 | r.blue) : -1; };
    auto names = [] {
        std::vector<std::string> v;
        char buf[260];
        for (uint32_t i = 0; dom_colname(0, i, buf) == 0; ++i)
            v.push_back(buf);
        return v;
    };
    RDEF r{};
    NEWCOL red = colour(0, 255, 0, 0);
    ASSERT_EQ(dom_colfind(&red, nullptr, 0, &r), 0);
    EXPECT_EQ(index(r), 0);
    // Found again, also with another view; the definition is rebuilt from the colour bytes.
    NEWCOL red3 = colour(0x03, 255, 0, 0);
    // These bytes disagree with the red above on purpose. If the search compared them, or the
    // view, it would make a second entry instead of finding index 0.
    red3.fg.cd.rgb = {9, 9, 9, 9};
    ASSERT_EQ(dom_colfind(&red3, nullptr, 0, &r), 0);
    EXPECT_EQ(index(r), 0);
    // The same display text for another definition, no colour, a pattern, a given name.
    NEWCOL cymk = colour(0, 255, 0, 0, 3);
    // Shows the same red but is defined in system 3, so it is a colour of its own. Its name would
    // repeat "R100 G0 B0", hence the " #2" in the list below.
    cymk.fg.cd.cymk = {0, 0, 255, 255};
    NEWCOL none = colour(0x10, 1, 2, 3);  // a list reference counts as no colour
    NEWCOL pattern = colour(0, 255, 0, 0);
    pattern.pattern = 3;
    // The second colour of the pattern is "no colour"; the entry's name joins first colour,
    // pattern number and second colour as "R100 G0 B0 3, None".
    pattern.bk.rd = rdef(0x20, 0, 0, 0);
    NEWCOL named = colour(0, 0, 0, 255);
    for (NEWCOL* c : {&cymk, &none, &pattern})
        ASSERT_EQ(dom_colfind(c, nullptr, 0, &r), 0);
    ASSERT_EQ(dom_colfind(&named, "Signal", 0, &r), 0);
    EXPECT_EQ(index(r), 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"R100 G0 B0", "R100 G0 B0 #2", "None", "R100 G0 B0 3, None", "Signal"}));
    // Each colour is looked up again, the last one without its name. "Signal" is still found at
    // index 4, so a colour is known by its definition, and the list stays at five entries.
    for (NEWCOL* c : {&red, &cymk, &none, &pattern, &named})
        ASSERT_EQ(dom_colfind(c, nullptr, 0, &r), 0);
    EXPECT_EQ(index(r), 4);
    EXPECT_EQ(elements(mm()->hfstlst).size(), 5u);

    // The entries hold their definitions.
    Handles e = elements(mm()->hfstlst);
    int32_t c1 = 0, c2 = 0;
    // An entry owns one definition, or two when it has a pattern; without a pattern the second
    // handle is 0. The 0x80 bit marks a definition that stands for no colour.
    ASSERT_EQ(dom_findcds(e[2], &c1, &c2), 0);
    EXPECT_EQ(gsh(c1).sstat, 0x80);
    EXPECT_EQ(c2, 0);
    ASSERT_EQ(dom_findcds(e[3], &c1, &c2), 0);
    EXPECT_EQ(read_rec<CDS>(c1).rd.red, 255);
    EXPECT_EQ(gsh(c2).sstat, 0x80);
    CDS k = read_rec<CDS>(elements(e[1])[0]);
    EXPECT_EQ(k.system, 3u);
    EXPECT_EQ(k.cd.cymk.y, 255);
    // A pattern entry that lost its second definition is incomplete.
    ASSERT_GE(dsm_isodel(dsm_unlink(c2, e[3]), c2), 0);
    EXPECT_EQ(dom_findcds(e[3], &c1, &c2), DSM_ENOTFOUND);
}

TEST_F(Documents, EmptyFrames)
{
    int32_t t = frame_of(0);
    EXPECT_EQ(dom_echeck(t), 1);
    int32_t htxt = read_rec<FTX>(data_of(t)).text;
    uint32_t size = 0;
    ASSERT_EQ(emm_size(htxt, &size), 0);
    // Room is opened at the end of the text first and the letter written into it afterwards. One
    // character behind the ruler and style code is enough to make the frame count as filled.
    ASSERT_GE(emm_ins(htxt, size, 1, nullptr), 0);
    ASSERT_EQ(emm_put(htxt, size, 1, "A"), 0);
    EXPECT_EQ(dom_echeck(t), 0);

    int32_t pic = frame_of(1);
    edit<BMH>(data_of(pic), [](BMH& b) { b.nparts = 1; });
    EXPECT_EQ(dom_echeck(pic), 0);
    int32_t vec = frame_of(2);
    // A new vector record has two bytes behind its OGR header; with four it counts as filled.
    ASSERT_GE(emm_resz(data_of(vec), sizeof(OGR) + 4, nullptr), 0);
    EXPECT_EQ(dom_echeck(vec), 0);
    int32_t mod = frame_of(8);
    EXPECT_EQ(dom_echeck(mod), 0);
    // For a module frame the answer hangs on the handler field: as made the frame is not empty,
    // with handler 7 it is.
    edit<UIF>(data_of(mod), [](UIF& u) { u.handler = 7; });
    EXPECT_EQ(dom_echeck(mod), 1);
    for (int16_t kind : {3, 4, 5, 6, 7})
        EXPECT_EQ(dom_echeck(frame_of(kind)), 0) << kind;
}

// ---- marking ----

TEST_F(Documents, MarkingReachesEveryFrameShowingTheData)
{
    // The scene: a and b on two pages share one picture; a second picture is shown by a frame
    // inside a group on the second page and by a loose frame on no page.
    int32_t hdoc = new_doc();
    int32_t s1 = first_sub(Doc::list(read_rec<DOC>(hdoc).lpglst)[0]), s2 = first_sub(add_page(hdoc));
    int32_t a = make_frame(s1, 0, 0, 10, 10, RK_BMH);
    int32_t b = make_frame(s2, 0, 0, 10, 10, 0);
    link(data_of(a), b);
    int32_t grp = make_frame(s2, 0, 0, 10, 10, 0, 3);
    int32_t in = make_frame(0, 0, 0, 10, 10, RK_BMH);
    link(in, grp);
    int32_t loose = make_frame(0, 0, 0, 10, 10, 0);
    link(data_of(in), loose);
    // Gives each frame the state that marking has to clear, so that a frame left alone can be told
    // from a marked one.
    for (int32_t f : {a, b, grp, in, loose}) {
        edit<FRH>(f, [](FRH& r) {
            r.hd.gstat |= 0x02;
            r.owidth = r.oheight = 5;
        });
        link(make(RK_OCL, 3), f);
    }
    // A marked frame has 0x20 set in sstat, 0x02 cleared in gstat, its old size set to 0 and its
    // cache gone.
    auto marked = [](int32_t f) {
        FRH r = frame(f);
        return (r.hd.sstat & 0x20) && !(r.hd.gstat & 0x02) && r.owidth == 0 && r.oheight == 0 && r.hcache == 0;
    };
    ASSERT_EQ(dom_mark(a), 0);
    EXPECT_TRUE(marked(a));
    EXPECT_TRUE(marked(b));
    // The group is on the same page as b but does not show the picture of a, so it must stay
    // unmarked until the frame inside it is marked.
    EXPECT_FALSE(marked(grp));
    ASSERT_EQ(dom_mark(in), 0);
    // The group holding the frame changes with it; a frame on no page is not shown anywhere.
    EXPECT_TRUE(marked(in));
    EXPECT_TRUE(marked(grp));
    EXPECT_FALSE(marked(loose));
    EXPECT_TRUE(alive(frame(loose).hcache));
}

TEST_F(Documents, TouchedTextFramesKeepTheirCacheOnlyWhenPlain)
{
    int32_t hdoc = new_doc();
    int32_t sub = first_sub(Doc::list(read_rec<DOC>(hdoc).lpglst)[0]);
    struct Case {
        const char* what;
        uint16_t angle;
        uint8_t sstat;
        bool cached;  // "CachedFrames Text"
        bool keep;
    };
    const Case cases[] = {
        {"plain", 0, 0, true, true},
        {"rotated", 9000, 0, true, false},
        {"mirrored", 0, 0x04, true, false},
        {"text not cached", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Set or cleared anew for each case, as the flag would otherwise carry over from the one
        // before.
        mm()->flags = c.cached ? (mm()->flags | MMPB_CACHE_TEXT) : (mm()->flags & ~MMPB_CACHE_TEXT);
        int32_t t = frame_of(0, sub);
        int32_t lds = make(RK_LDS);
        edit<LDS>(lds, [](LDS& l) { l.txtstart = l.txtsize = l.roffset = l.soffset = 0; });
        link(lds, data_of(t));
        edit<FRH>(t, [&](FRH& r) {
            r.angle = c.angle;
            r.hd.sstat = c.sstat;
            r.owidth = 9;
        });
        int32_t ocl = make(RK_OCL, 5);
        link(ocl, t);
        ASSERT_EQ(dom_touch(t), 0) << c.what;
        // The set lines are flagged and the old size dropped in all four cases. The frame itself
        // does not get the 0x20 mark that the picture at the end gets; the cases differ just in
        // whether the cache survives.
        EXPECT_EQ(gsh(lds).sstat & 0x80, 0x80) << c.what;
        EXPECT_EQ(frame(t).owidth, 0u) << c.what;
        EXPECT_EQ(frame(t).hd.sstat & 0x20, 0) << c.what;
        EXPECT_EQ(frame(t).hcache != 0, c.keep) << c.what;
        // A cache that is given up is freed with its block, not merely unlinked from the frame.
        EXPECT_EQ(alive(ocl), c.keep) << c.what;
    }
    // Other frames are redrawn.
    int32_t pic = frame_of(1, sub);
    link(make(RK_OCL, 3), pic);
    ASSERT_EQ(dom_touch(pic), 0);
    EXPECT_EQ(frame(pic).hd.sstat & 0x20, 0x20);
    EXPECT_EQ(frame(pic).hcache, 0);
}

}  // namespace
