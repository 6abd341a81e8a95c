// Store objects: creation, owners and owner lists, links and counted links, lists, text cross
// references, font-file-name lists, and the program parameter blocks whose values creation copies.

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "fixture.h"
#include "../loaded.h"

namespace {

using vxt::bytes_of;
using vxt::elements;
using vxt::owners;
using vxt::make;
using vxt::fail_allocation;
using vxt::read_rec;
using vxt::u32_at;

// Checks the store calls from both sides: the code they return, and the bytes and handles they
// leave in the blocks. The tests make loose objects, join them with the link calls, then read
// records, element lists and owners back. Parent and child both record a link, the parent in a
// field or list, the child in the own field of its header, so most checks look at both ends. That
// field holds 0, the single owner, or the handle of an owner list once the child is shared.
// Negative results are failures, and the tests of refused and failed links also require that
// nothing changed.
class Objects : public vxt::StoreTest {};

// Returns a copy of the header that starts the record, so a value taken before a store call does
// not follow later changes and has to be read again.
GSH gsh(int32_t h) { return read_rec<GSH>(h); }

// The bytes of a set of objects and the owners of one, to show that a failed call changed nothing.
struct Snapshot {
    // Keyed by handle, so an object passed twice is stored once, and the order of the handles does
    // not matter to the comparison.
    std::map<int32_t, std::string> blocks;
    std::vector<int32_t> owned;

    // The object named by the child's own field joins the set, be it a plain parent or an owner
    // list. If a failed call swapped one for the other, the two snapshots would hold different
    // keys and compare unequal.
    Snapshot(std::vector<int32_t> hs, int32_t child)
    {
        int32_t own = gsh(child).own;
        if (own)
            hs.push_back(own);
        for (int32_t h : hs)
            blocks[h] = bytes_of(h);
        owned = owners(child);
    }
    // Compares both members. The blocks are strings, so a block that merely grew or shrank counts
    // as changed even when its leading bytes are the same.
    bool operator==(const Snapshot&) const = default;
};

// ---- creation ----

TEST_F(Objects, CreationGivesEveryKindItsSizeAndSubtype)
{
    // Sizes are written as numbers so that a change to a record's layout shows up here. A
    // requested subtype of 0 becomes 1 for most kinds, but stays 0 for RK_GSL, RK_OCL and RK_OCA;
    // a non-zero request such as RK_PPA with 3 is kept.
    const struct {
        uint8_t kind, stype_in;
        uint32_t size;
        uint8_t stype;
    } rows[] = {
        {RK_SBL, 0, 16, 1},  {RK_DOC, 0, 133, 1}, {RK_PGH, 2, 44, 2},  {RK_RID, 0, 16, 1},  {RK_LDF, 0, 16, 1},
        {RK_FNT, 0, 125, 1}, {RK_XMD, 0, 32, 1},  {RK_UIF, 0, 32, 1},  {RK_FRH, 0, 56, 1},  {RK_PLO, 2, 100, 2},
        {RK_FTX, 0, 102, 1}, {RK_BMH, 0, 52, 1},  {RK_CDS, 0, 41, 1},  {RK_BMP, 0, 16, 1},  {RK_LIF, 0, 36, 1},
        {RK_RAF, 0, 48, 1},  {RK_OGR, 0, 26, 1},  {RK_MAC, 0, 17, 1},  {RK_FNA, 0, 12, 1},  {RK_TXT, 0, 28, 1},
        {RK_STY, 0, 89, 1},  {RK_PPA, 3, 12, 3},  {RK_FST, 0, 21, 1},  {RK_GSL, 0, 16, 0},  {RK_LDS, 0, 48, 1},
        {RK_OCL, 0, 24, 0},  {RK_TLT, 0, 272, 1}, {RK_FID, 0, 24, 1},  {RK_OCA, 0, 24, 0},
    };
    for (const auto& row : rows) {
        int32_t h = make(row.kind, row.stype_in);
        EXPECT_EQ(bytes_of(h).size(), row.size) << int(row.kind);
        GSH g = gsh(h);
        EXPECT_EQ(g.type, row.kind);
        EXPECT_EQ(g.stype, row.stype) << int(row.kind);
        EXPECT_EQ(g.own, 0);
    }
    // Starts at 77 so that the 0 found afterwards proves the refused call cleared the handle
    // itself.
    int32_t h = 77;
    EXPECT_EQ(dsm_ocreate(30, 0, &h), DSM_EKIND);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(dsm_ocreate(0, 0, &h), DSM_EKIND);
}

TEST_F(Objects, CreationDefaults)
{
    // The subtype decides this default: 2 starts with -1, while 1 starts with 0.
    EXPECT_EQ(read_rec<PGH>(make(RK_PGH, 2)).mpidx, -1);
    EXPECT_EQ(read_rec<PGH>(make(RK_PGH, 1)).mpidx, 0);
    FRH fr = read_rec<FRH>(make(RK_FRH));
    EXPECT_EQ(fr.hd.gstat, 0x04);
    EXPECT_EQ(fr.wrmode, 3);
    EXPECT_EQ(gsh(make(RK_XMD)).sstat, 0x40);
    EXPECT_EQ(gsh(make(RK_UIF)).sstat, 0x40);
    EXPECT_EQ(read_rec<FNT>(make(RK_FNT)).anoff, sizeof(FNT));
    BMH bm = read_rec<BMH>(make(RK_BMH));
    EXPECT_EQ(bm.ratiom, 1);
    EXPECT_EQ(bm.ratiod, 1);
    // A new group ends in the two bytes ff 00 behind its 24-byte head. The bodies written by the
    // counted-link test end in the same two bytes.
    EXPECT_EQ(bytes_of(make(RK_OGR)).substr(24), std::string("\xff\x00", 2));
    LDS ld = read_rec<LDS>(make(RK_LDS));
    EXPECT_EQ(ld.txtstart, -1);
    EXPECT_EQ(ld.txtsize, -1);
    EXPECT_EQ(ld.roffset, -1);
    EXPECT_EQ(ld.soffset, -1);
    // Indexed by subtype: a list of subtype 3, for example, gets 12, and subtypes 0 and 6 get 0.
    const uint32_t key_sizes[] = {0, 32, 32, 12, 20, 32, 0};
    for (uint8_t st = 0; st <= 6; ++st)
        EXPECT_EQ(read_rec<OCL>(make(RK_OCL, st)).size, key_sizes[st]) << int(st);
    EXPECT_EQ(read_rec<FID>(make(RK_FID)).size, 32u);
    int32_t tlt = make(RK_TLT);
    EXPECT_EQ(read_rec<TLT>(tlt).esize, 1);
    // The table behind the header starts as the identity, with byte i mapping to i. ASSERT stops
    // at the first wrong entry instead of reporting up to 256 of them.
    std::string table = bytes_of(tlt).substr(sizeof(TLT));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(static_cast<uint8_t>(table[i]), i);
    // Cache entries are purgeable blocks, protected from the start.
    int32_t oca = make(RK_OCA);
    EXPECT_EQ(read_rec<OCA>(oca).count, 1u);
    EXPECT_EQ(gsh(oca).gstat, 0x10);
    void* p;
    uint16_t group = 0;
    emm_read(oca, &p, nullptr);
    emm_info(oca, 0, nullptr, nullptr, &group);
    emm_eread(oca);
    EXPECT_EQ(group, 0x42);
}

TEST_F(Objects, TextFrameDataCopiesTheChapterNumberingOfTheProgramParameters)
{
    // The values must be in the block before the object is made, because creation copies them
    // once. i - 2 runs from -2 to 4, so negative numbers are covered too. The block is static and
    // outlives the test, hence the reset at the end.
    MMPB* mm = set_mmpb();
    for (int i = 0; i < 7; ++i) {
        mm->chsnum[i] = static_cast<int16_t>(i - 2);
        mm->chntype[i] = static_cast<int16_t>(i % 5);
    }
    int32_t ftx = make(RK_FTX);
    FTX f = read_rec<FTX>(ftx);
    for (int32_t v : f.nil)
        EXPECT_EQ(v, -1);
    // The chapter values are no part of FTX itself; they lie directly behind it in the same block
    // and need a read of their own at offset sizeof(FTX).
    FTX_CHAPTERS ch{};
    ASSERT_EQ(emm_get(ftx, sizeof(FTX), FTX_CHAPTERS_SIZE, &ch), 0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ch.chsnum[i], i - 2);  // widened with its sign
        EXPECT_EQ(ch.chntype[i], i % 5);
    }
    *mm = MMPB{};
}

TEST_F(Objects, ParameterBlocksAreStaticAndTheMeasureListsPointIntoThem)
{
    EXPECT_EQ(set_mmpb(), set_mmpb());
    EXPECT_EQ(set_pmpb(), set_pmpb());
    EXPECT_EQ(set_spb(), set_spb());
    int32_t **len, **hnd, **rul;
    // The call hands out three arrays of pointers to fields of the static block. A null pointer
    // stands behind the last entry checked in each, at index 27, 10 and 1, so a field added to or
    // dropped from an array moves its end and fails here.
    set_measure(0, &len, &hnd, &rul);
    MMPB* mm = set_mmpb();
    EXPECT_EQ(len[0], &mm->cpxoff);
    EXPECT_EQ(len[4], &mm->predsz[0]);
    EXPECT_EQ(len[26], &mm->pw_max);
    EXPECT_EQ(len[27], nullptr);
    EXPECT_EQ(hnd[0], &mm->hfstlst);
    EXPECT_EQ(hnd[9], &mm->pxmdlst);
    EXPECT_EQ(hnd[10], nullptr);
    EXPECT_EQ(rul[0], &mm->htr);
    EXPECT_EQ(rul[1], nullptr);
}

// ---- links and owners ----

TEST_F(Objects, DocumentTreeBuiltByHand)
{
    // The two lists are of the same kind and differ only in subtype, yet they must end up in
    // different fields of the document: lpglst for the list of pages, mpglst for the one made with
    // subtype 0.
    int32_t doc = make(RK_DOC), pages = make(RK_GSL, RK_PGH), masters = make(RK_GSL, 0);
    int32_t page = make(RK_PGH, 1), sub = make(RK_PGH, 2), frame = make(RK_FRH), pic = make(RK_BMH);
    EXPECT_EQ(dsm_link(pages, doc), 0);
    EXPECT_EQ(dsm_link(masters, doc), 0);
    EXPECT_EQ(dsm_link(page, pages), 0);
    EXPECT_EQ(dsm_link(sub, page), 0);
    EXPECT_EQ(dsm_link(frame, sub), 0);
    EXPECT_EQ(dsm_link(pic, frame), 0);

    DOC d = read_rec<DOC>(doc);
    EXPECT_EQ(d.lpglst, pages);
    EXPECT_EQ(d.mpglst, masters);
    EXPECT_EQ(elements(pages), std::vector<int32_t>{page});
    EXPECT_EQ(read_rec<PGH>(page).nsub, 1u);
    // The counted list begins right behind the record, so the first element's handle is the four
    // bytes at sizeof(PGH).
    EXPECT_EQ(u32_at(page, sizeof(PGH)), sub);
    EXPECT_EQ(elements(sub), std::vector<int32_t>{frame});
    EXPECT_EQ(elements(frame), std::vector<int32_t>{pic});
    EXPECT_EQ(gsh(frame).own, sub);
    EXPECT_EQ(gsh(pic).own, frame);
    EXPECT_EQ(gsh(doc).own, 0);

    // Page layouts go by subtype; a layout page names its master page in hmpg.
    int32_t fmt = make(RK_PLO, 1), loc = make(RK_PLO, 2), master = make(RK_PGH, 1);
    EXPECT_EQ(dsm_link(fmt, master), 0);
    EXPECT_EQ(dsm_link(loc, master), 0);
    EXPECT_EQ(read_rec<PGH>(master).hmpg, fmt);
    EXPECT_EQ(read_rec<PGH>(master).loc, loc);
    // Parent and child are both RK_PGH here, as they were for sub. The child's subtype makes the
    // difference: sub, of subtype 2, went into the counted list, while master, of subtype 1, goes
    // into hmpg, the field that holds a layout of subtype 1 in the master itself.
    EXPECT_EQ(dsm_link(master, page), 0);
    EXPECT_EQ(read_rec<PGH>(page).hmpg, master);

    // Unlinking reports what is left of the owners.
    EXPECT_EQ(dsm_unlink(frame, sub), DSM_NOOWNER);
    EXPECT_EQ(read_rec<PGH>(sub).nsub, 0u);
    EXPECT_EQ(gsh(frame).own, 0);
}

// A tree brought over from an older file whose shared picture's owner list names owners outside
// the tree: the check keeps only the owners inside it (a list left with one dissolves), so that
// deleting the tree frees the picture; one named by a record its list lacks, or a list named by a
// record's field, is refused.
TEST_F(Objects, AConvertedTreeKeepsOnlyTheOwnersItHolds)
{
    const struct {
        const char* name;
        bool second_in_tree;  // the second owner is a frame of the tree
        bool listed;          // the second owner is in the picture's owner list
        bool list_named;      // a frame of the tree names the owner list itself
        int32_t result;
    } rows[] = {
        {"two owners inside, one outside", true, true, false, 0},
        {"one owner inside, one outside", false, true, false, 0},
        {"named by a record the list lacks", true, false, false, DSM_EFORMAT},
        {"the owner list named by a field", true, true, true, DSM_EFORMAT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nothing ever links out below sub, which makes it the outside owner. In the row where
        // second_in_tree is false, f2 stays outside as well, so the owner list has to shrink from
        // three entries to one.
        const int32_t sub = make(RK_PGH, 2), f1 = make(RK_FRH), f2 = make(RK_FRH), out = make(RK_FRH),
                      pic = make(RK_BMH);
        ASSERT_EQ(dsm_link(f1, sub), 0);
        if (row.second_in_tree) {
            ASSERT_EQ(dsm_link(f2, sub), 0);
        }
        ASSERT_EQ(dsm_link(pic, f1), 0);
        ASSERT_EQ(dsm_link(pic, row.listed ? f2 : out), 0);
        ASSERT_EQ(dsm_link(pic, row.listed ? out : f2), 0);
        if (!row.listed) {
            // f2 names the picture, but the list holds f1 and the outside frame only.
            const int32_t sbl = gsh(pic).own;
            // Removes f2 from both ends first; f1 and out remain, so the owner list survives. The
            // handle is then written back into f2 alone, by growing the block by four bytes and
            // setting the element count by hand. dsm_link could not produce this state, since it
            // would enter f2 in the owner list again.
            ASSERT_EQ(dsm_unlink(pic, f2), DSM_MORE);
            ASSERT_GE(emm_resz(f2, uint32_t(sizeof(FRH) + 4), nullptr), 0);
            FRH f = read_rec<FRH>(f2);
            f.nsub = 1;
            ASSERT_EQ(emm_put(f2, 0, sizeof f, &f), 0);
            ASSERT_EQ(emm_put(f2, sizeof f, 4, &pic), 0);
            ASSERT_EQ(gsh(pic).own, sbl);
        }
        // Kept from before the check, because afterwards the picture's own field may name f1
        // directly, and the old handle is needed to show that the list was freed.
        const int32_t sbl = gsh(pic).own;
        if (row.list_named) {
            // A further frame inside the tree whose only element is the owner list instead of the
            // picture. It is written by hand like the element of f2 above.
            const int32_t f4 = make(RK_FRH);
            ASSERT_EQ(dsm_link(f4, sub), 0);
            ASSERT_GE(emm_resz(f4, uint32_t(sizeof(FRH) + 4), nullptr), 0);
            FRH f = read_rec<FRH>(f4);
            f.nsub = 1;
            ASSERT_EQ(emm_put(f4, 0, sizeof f, &f), 0);
            ASSERT_EQ(emm_put(f4, sizeof f, 4, &sbl), 0);
        }
        // The check takes the root of the tree. On refusal it frees the tree, so the handles below
        // are dead and the row must end without the deletion at the bottom.
        EXPECT_EQ(vxk_store::check_converted(sub), row.result);
        if (row.result < 0) {
            EXPECT_EQ(emm_size(pic, nullptr), EMM_EHANDLE) << "the refused tree is gone";
            EXPECT_EQ(emm_size(sub, nullptr), EMM_EHANDLE);
            continue;
        }
        if (row.second_in_tree) {
            EXPECT_EQ(owners(pic), (std::vector<int32_t>{f1, f2}));
        } else {
            EXPECT_EQ(gsh(pic).own, f1);
            EXPECT_EQ(emm_size(sbl, nullptr), EMM_EHANDLE) << "a list of one owner dissolves";
        }
        // Works as proof because the outside owner has been struck out: had it stayed in the list,
        // the picture would still count as owned and would outlive the tree.
        ASSERT_EQ(dsm_odelete(sub), 0);
        EXPECT_EQ(emm_size(pic, nullptr), EMM_EHANDLE) << "the picture goes with the tree";
        EXPECT_GE(emm_size(out, nullptr), 0);
    }
}

TEST_F(Objects, ASharedPictureGetsAnOwnerListThatDissolvesWhenOneFrameLetsGo)
{
    int32_t sub = make(RK_PGH, 2), f1 = make(RK_FRH), f2 = make(RK_FRH), pic = make(RK_BMH);
    ASSERT_EQ(dsm_link(f1, sub), 0);
    ASSERT_EQ(dsm_link(f2, sub), 0);
    ASSERT_EQ(dsm_link(pic, f1), 0);
    ASSERT_EQ(dsm_link(pic, f2), 0);
    // With a second owner the field no longer names a frame but an RK_SBL object, which lists the
    // owners in the order they were linked and points back to the picture through obj.
    int32_t sbl = gsh(pic).own;
    EXPECT_EQ(gsh(sbl).type, RK_SBL);
    EXPECT_EQ(elements(sbl), (std::vector<int32_t>{f1, f2}));
    EXPECT_EQ(read_rec<SBL>(sbl).obj, pic);
    EXPECT_EQ(owners(pic), (std::vector<int32_t>{f1, f2}));

    // A third owner joins the list; the first owner's removal hands its place on.
    int32_t f3 = make(RK_FRH);
    ASSERT_EQ(dsm_link(pic, f3), 0);
    // DSM_FIRST says that the owner removed was the first in the list, so f2 moves up. Removing f3
    // afterwards gives DSM_MORE: one owner is left, the list is freed and own names f2 directly
    // again.
    EXPECT_EQ(dsm_unlink(pic, f1), DSM_FIRST);
    EXPECT_EQ(owners(pic), (std::vector<int32_t>{f2, f3}));
    EXPECT_EQ(dsm_unlink(pic, f3), DSM_MORE);
    EXPECT_EQ(gsh(pic).own, f2);
    EXPECT_EQ(emm_size(sbl, nullptr), EMM_EHANDLE);
    EXPECT_EQ(elements(f1), std::vector<int32_t>{});
    EXPECT_EQ(elements(f2), std::vector<int32_t>{pic});
}

TEST_F(Objects, FrameDataWhoseOtherOwnersLeadNowhereIsReportedWithoutLiveOwner)
{
    // f2 and the group g own each other and nothing else: no chain from f2 reaches a root.
    int32_t sub = make(RK_PGH, 2), f1 = make(RK_FRH), f2 = make(RK_FRH), g = make(RK_FRH, 3);
    int32_t pic = make(RK_BMH);
    ASSERT_EQ(dsm_link(f1, sub), 0);
    // These two links close a circle, so following owners upward from f2 never arrives at an
    // object without an owner. From f1 the walk reaches sub and ends there.
    ASSERT_EQ(dsm_link(f2, g), 0);
    ASSERT_EQ(dsm_link(g, f2), 0);
    ASSERT_EQ(dsm_link(pic, f1), 0);
    ASSERT_EQ(dsm_link(pic, f2), 0);
    int16_t sep = -1;
    // The third argument tells whether the picture would be cut off without the given owner.
    // Without f1 only the circle is left, so it is 1; without f2 there is still f1, so it is 0.
    // Starting at -1 shows that the call sets it.
    EXPECT_EQ(dsm_findrec(pic, f1, &sep), 0);
    EXPECT_EQ(sep, 1);
    EXPECT_EQ(dsm_findrec(pic, f2, &sep), 0);
    EXPECT_EQ(sep, 0);  // f1 lies in a page that has no owner: a root
    // The link is removed all the same, and own names f2 directly. The result only reports that
    // the remaining owner leads to no root.
    EXPECT_EQ(dsm_unlink(pic, f1), DSM_NOLIVE);
    EXPECT_EQ(gsh(pic).own, f2);
}

TEST_F(Objects, RefusedLinksChangeNothing)
{
    int32_t ftx = make(RK_FTX), t1 = make(RK_TXT), t2 = make(RK_TXT), page = make(RK_PGH, 1);
    int32_t frame = make(RK_FRH), plo = make(RK_PLO, 3), doc = make(RK_DOC), fnt = make(RK_FNT);
    int32_t ocl = make(RK_OCL, 3), ogr = make(RK_OGR), xmd = make(RK_XMD);
    // Fills the only text slot of ftx, which the first row then finds taken.
    ASSERT_EQ(dsm_link(t1, ftx), 0);
    // A child kind or subtype for which the parent has no slot gives DSM_EKIND. A slot already
    // taken, or a child that is not linked there, gives DSM_ENOTLINKED. The null handle is refused
    // by the memory layer with its own code.
    const struct {
        const char* what;
        int32_t slave, master;
        bool unlink;
        int32_t result;
    } rows[] = {
        {"second text into a text frame", t2, ftx, false, DSM_ENOTLINKED},
        {"unlink of a child not linked there", t2, ftx, true, DSM_ENOTLINKED},
        {"unlink of a frame that is in no page", frame, page, true, DSM_ENOTLINKED},
        {"page layout of another subtype", plo, page, false, DSM_EKIND},
        {"child kind without a slot", doc, plo, false, DSM_EKIND},
        {"cache list of another subtype into a font", ocl, fnt, false, DSM_EKIND},
        {"plain link into a counted list", xmd, ogr, false, DSM_EKIND},
        {"invalid handle", 0, ftx, false, EMM_ENULL},
    };
    for (const auto& row : rows) {
        // The row with handle 0 has no header to read an owner from, so t1 stands in as the child
        // whose owners are recorded.
        Snapshot before({row.master, t1}, row.slave ? row.slave : t1);
        int32_t r = row.unlink ? dsm_unlink(row.slave, row.master) : dsm_link(row.slave, row.master);
        EXPECT_EQ(r, row.result) << row.what;
        EXPECT_TRUE(Snapshot({row.master, t1}, row.slave ? row.slave : t1) == before) << row.what;
    }
    int32_t sub = 0;
    uint32_t idx = 0;
    EXPECT_EQ(dsm_lstsub(ftx, 0, &sub), DSM_EKIND);  // no counted slot
    EXPECT_EQ(dsm_lstsub(page, 0, &sub), DSM_EINDEX);
    EXPECT_EQ(dsm_lstidx(page, frame, &idx), DSM_ENOTFOUND);
}

TEST_F(Objects, ReplacingAndInsertingKeepPlacesInLists)
{
    int32_t frame = make(RK_FRH), xmd = make(RK_XMD), pic = make(RK_BMH), pic2 = make(RK_BMH);
    ASSERT_EQ(dsm_link(xmd, frame), 0);
    ASSERT_EQ(dsm_link(pic, frame), 0);
    // pic2 takes over index 1, so xmd keeps its place before it. The result speaks of the object
    // replaced: pic has no owner left.
    EXPECT_EQ(dsm_overlink(pic, pic2, frame), DSM_NOOWNER);
    EXPECT_EQ(elements(frame), (std::vector<int32_t>{xmd, pic2}));
    EXPECT_EQ(gsh(pic).own, 0);
    EXPECT_EQ(gsh(pic2).own, frame);

    int32_t gsl = make(RK_GSL, RK_CDS), a = make(RK_CDS), b = make(RK_CDS), c = make(RK_CDS);
    // Inserting at the element count appends, as c does at index 1 behind a. Inserting b at 1 then
    // pushes c to 2. With three elements 3 would be the last valid index, so 4 is refused.
    EXPECT_EQ(dsm_glink(0, a, gsl), 0);
    EXPECT_EQ(dsm_glink(1, c, gsl), 0);
    EXPECT_EQ(dsm_glink(1, b, gsl), 0);
    EXPECT_EQ(elements(gsl), (std::vector<int32_t>{a, b, c}));
    EXPECT_EQ(dsm_glink(4, make(RK_CDS), gsl), DSM_EINDEX);
    EXPECT_EQ(dsm_glink(0, a, frame), DSM_EKIND);
    uint32_t idx = 9;
    EXPECT_EQ(dsm_lstidx(gsl, c, &idx), 0);
    EXPECT_EQ(idx, 2u);
}

// ---- counted links ----

// A linked sub-object reference (vector object type 31) to element `idx`, or a group (type 32)
// holding such references in its visible list.
std::string ref_object(uint32_t idx)
{
    // The object takes 32 bytes: the type at 0, the distance to the next object at 4 and the
    // element index at 24, all in the machine's byte order.
    std::string o(32, '\0');
    uint16_t type = 31;
    uint32_t nxt = 32;
    std::memcpy(o.data(), &type, 2);
    std::memcpy(o.data() + 4, &nxt, 4);
    std::memcpy(o.data() + 24, &idx, 4);
    return o;
}

// Builds an object of type 40. Its distance to the next object covers the nested ones too, so a
// walk along the outer level steps over them. Offset 24, where a reference keeps its index, holds
// the start of the nested list here, so the type must be looked at before that field is read.
std::string group_object(const std::string& visible)
{
    std::string o(32, '\0');
    uint16_t type = 40;
    uint32_t nxt = 32 + static_cast<uint32_t>(visible.size()), visoff = 32;
    std::memcpy(o.data(), &type, 2);
    std::memcpy(o.data() + 4, &nxt, 4);
    std::memcpy(o.data() + 24, &visoff, 4);
    return o + visible;
}

// Replaces everything behind the counted list of a text or vector group.
void set_body(int32_t h, uint32_t header, const std::string& body)
{
    // The header size doubles as the kind: sizeof(TXT) selects the count of a text, and any other
    // value is taken as a group. An element uses 8 bytes, 4 in an array of handles and 4 in an
    // array of use counts behind it, so the body starts at header + 8 * n.
    uint32_t n = static_cast<uint32_t>(u32_at(h, header == sizeof(TXT) ? offsetof(TXT, nsty) : offsetof(OGR, nsub)));
    uint32_t at = header + 8 * n;
    ASSERT_GE(emm_resz(h, at + static_cast<uint32_t>(body.size()), nullptr), 0);
    ASSERT_EQ(emm_put(h, at, static_cast<uint32_t>(body.size()), body.data()), 0);
}

// Fits only the body written in the test below. The group starts at 64 and its own head takes 32
// bytes, which puts the nested reference at 96. The element count is read afresh because the body
// moves when the list shrinks.
std::vector<uint32_t> refs_in(int32_t ogr)
{
    std::string b = bytes_of(ogr);
    uint32_t n = static_cast<uint32_t>(u32_at(ogr, offsetof(OGR, nsub)));
    std::vector<uint32_t> v;
    // The objects of set_body below: two references, then a group with one.
    for (uint32_t off : {0u, 32u, 96u}) {
        uint32_t idx;
        std::memcpy(&idx, b.data() + sizeof(OGR) + 8 * n + off + 24, 4);
        v.push_back(idx);
    }
    return v;
}

TEST_F(Objects, CountedLinksCountUsesAndRenumberSubObjectReferences)
{
    int32_t ogr = make(RK_OGR), a = make(RK_TXT), b = make(RK_BMH), c = make(RK_OGR);
    uint32_t idx = 9;
    // For counted links DSM_FIRST means that the child is new in the list, and DSM_MORE that only
    // its use count went up. The second call for a therefore adds no element, and c gets index 2.
    EXPECT_EQ(dsm_alink(a, ogr, &idx), DSM_FIRST);
    EXPECT_EQ(idx, 0u);
    EXPECT_EQ(dsm_alink(a, ogr, &idx), DSM_MORE);
    EXPECT_EQ(dsm_alink(b, ogr, &idx), DSM_FIRST);
    EXPECT_EQ(dsm_alink(c, ogr, &idx), DSM_FIRST);
    EXPECT_EQ(idx, 2u);
    EXPECT_EQ(elements(ogr), (std::vector<int32_t>{a, b, c}));
    // With three elements the handles fill bytes 0 to 11 behind the header, so the counts begin at
    // 12. With two elements they begin at 8 and with one at 4, which is why the offsets below
    // change.
    EXPECT_EQ(u32_at(ogr, sizeof(OGR) + 12), 2);  // a's count
    EXPECT_EQ(dsm_link(a, ogr), DSM_EKIND);

    // The references start as 0, 2, 2. Unlinking a only lowers its count from 2 to 1. Unlinking b
    // removes element 1, so the indices above it drop by one and the references read 0, 1, 1, the
    // one nested in the group included.
    set_body(ogr, sizeof(OGR), ref_object(0) + ref_object(2) + group_object(ref_object(2)) + std::string("\xff\x00", 2));
    EXPECT_EQ(dsm_aunlink(a, ogr), DSM_MORE);
    EXPECT_EQ(dsm_aunlink(b, ogr), DSM_NOOWNER);
    EXPECT_EQ(elements(ogr), (std::vector<int32_t>{a, c}));
    EXPECT_EQ(u32_at(ogr, sizeof(OGR) + 8), 1);
    EXPECT_EQ(u32_at(ogr, sizeof(OGR) + 12), 1);
    EXPECT_EQ(refs_in(ogr), (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(gsh(b).own, 0);
    EXPECT_EQ(dsm_aunlink(b, ogr), DSM_ENOTLINKED);

    // Replacing a by c, which is there already: the counts merge, references to a go to c.
    EXPECT_EQ(dsm_aoverlink(a, c, ogr), DSM_NOOWNER);
    // Both counts stood at 1 and add up to 2. Removing a moves c from index 1 to 0, so the old
    // references to either now read 0.
    EXPECT_EQ(elements(ogr), (std::vector<int32_t>{c}));
    EXPECT_EQ(u32_at(ogr, sizeof(OGR) + 4), 2);
    EXPECT_EQ(refs_in(ogr), (std::vector<uint32_t>{0, 0, 0}));
}

// A text stream: style codes (8, index high byte first) for the given indices, and a footnote
// (20) whose nested text holds one more.
std::string style_code(uint32_t idx)
{
    // The index is built byte by byte, high byte first, unlike the references of vector objects,
    // which are copied in memory order.
    return std::string{8, 0, char(idx >> 24), char(idx >> 16), char(idx >> 8), char(idx)};
}

TEST_F(Objects, CountedUnlinkFromATextRenumbersItsStyleCodes)
{
    int32_t txt = make(RK_TXT), s0 = make(RK_STY), s1 = make(RK_STY), s2 = make(RK_STY);
    uint32_t idx;
    for (int32_t s : {s0, s1, s2})
        ASSERT_EQ(dsm_alink(s, txt, &idx), DSM_FIRST);
    // The nested text is two letters and a six-byte style code, 8 bytes in all. That length goes
    // into the last byte of the footnote's head and holds only while it fits a single byte.
    std::string nested = "ab" + style_code(2);
    std::string footnote = std::string{20, 0, 0, char(nested.size())} + nested + std::string{1, '1'};
    set_body(txt, sizeof(TXT), style_code(0) + "x" + style_code(1) + style_code(2) + footnote);
    // Style 1 is removed: its own code falls back to index 0 and index 2 becomes 1, inside the
    // footnote too. The codes keep their six bytes, so the footnote's length stays 8. The body is
    // then found 16 bytes behind the header, for the two styles left.
    EXPECT_EQ(dsm_aunlink(s1, txt), DSM_NOOWNER);
    std::string body = bytes_of(txt).substr(sizeof(TXT) + 16);
    std::string expect = style_code(0) + "x" + style_code(0) + style_code(1) + std::string{20, 0, 0, 8} + "ab" +
                         style_code(1) + std::string{1, '1'};
    EXPECT_EQ(body, expect);
}

// ---- failures ----

TEST_F(Objects, EveryFailedLinkLeavesParentChildAndOwnerListUnchanged)
{
    // Each call below needs two allocations: the owner list of the shared child and room in the
    // parent. The n-th is refused in turn until the call goes through.
    struct Case {
        const char* what;
        int32_t parent, child;
        std::function<int32_t()> call;
    };
    std::vector<Case> cases;
    {
        int32_t gsl = make(RK_GSL, RK_CDS), other = make(RK_GSL, RK_CDS), child = make(RK_CDS);
        for (int i = 0; i < 8; ++i)  // the parent's reserve is used up
            ASSERT_EQ(dsm_link(make(RK_CDS), gsl), 0);
        // Gives the child a first owner, so that the call under test must create an owner list as
        // well as enlarge the parent.
        ASSERT_EQ(dsm_link(child, other), 0);
        cases.push_back({"link", gsl, child, [=] { return dsm_link(child, gsl); }});
    }
    {
        int32_t gsl = make(RK_GSL, RK_CDS), other = make(RK_GSL, RK_CDS), child = make(RK_CDS);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(dsm_link(make(RK_CDS), gsl), 0);
        ASSERT_EQ(dsm_link(child, other), 0);
        cases.push_back({"glink", gsl, child, [=] { return dsm_glink(3, child, gsl); }});
    }
    {
        // Two bytes more make the new use count, not the new handle, overrun the reserve.
        int32_t ogr = make(RK_OGR), other = make(RK_FRH), child = make(RK_BMH);
        ASSERT_GE(emm_resz(ogr, 28, nullptr), 0);
        uint32_t idx;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(dsm_alink(make(RK_TXT), ogr, &idx), DSM_FIRST);
        ASSERT_EQ(dsm_link(child, other), 0);
        // The handles are captured by value because the calls run in the loop below, after these
        // locals have gone out of scope.
        cases.push_back({"alink", ogr, child, [=] {
                             uint32_t i;
                             return dsm_alink(child, ogr, &i);
                         }});
    }
    for (const Case& c : cases) {
        int32_t r = -1;
        int failures = 0;
        // Refuses allocation 1, then 2, and gets through at 3, which gives the two failures
        // expected below. Repeating the same call is meaningful only because a failed one left
        // everything as it was. The bound of 10 ends the test if the call never succeeds.
        for (int n = 1; r < 0; ++n) {
            Snapshot before({c.parent, c.child}, c.child);
            fail_allocation(n);
            r = c.call();
            // Switched off before the second snapshot, so that a refusal still pending cannot
            // strike anything but the call under test.
            fail_allocation(0);
            if (r < 0) {
                ++failures;
                EXPECT_EQ(r, EMM_ENOMEM) << c.what << " " << n;
                EXPECT_TRUE(Snapshot({c.parent, c.child}, c.child) == before) << c.what << " " << n;
            }
            ASSERT_LT(n, 10);
        }
        EXPECT_EQ(failures, 2) << c.what;
        EXPECT_EQ(owners(c.child).size(), 2u) << c.what;
    }
}

// ---- text cross references ----

// A text frame with its text-frame data of the given subtype.
int32_t text_frame(uint8_t stype, int32_t* pftx)
{
    int32_t frame = make(RK_FRH), ftx = make(RK_FTX, stype);
    EXPECT_EQ(dsm_link(ftx, frame), 0);
    *pftx = ftx;
    return frame;
}

// Joins two frames of a chain in both directions. The fields lie in the text-frame data but name
// frames, and they are written directly, so no ownership arises between the frames.
void chain(int32_t ftx_from, int32_t frame_to, int32_t ftx_to, int32_t frame_from)
{
    emm_put(ftx_from, offsetof(FTX, pipe_fto), 4, &frame_to);
    emm_put(ftx_to, offsetof(FTX, pipe_ffrom), 4, &frame_from);
}

TEST_F(Objects, FootnoteChainsAreTiedToTheirText)
{
    int32_t ftx, fxa, fxb, fxi;
    int32_t body = text_frame(1, &ftx);
    int32_t txt = make(RK_TXT);
    ASSERT_EQ(dsm_link(txt, ftx), 0);
    int32_t fn1 = text_frame(2, &fxa), fn2 = text_frame(2, &fxb);
    chain(fxa, fn2, fxb, fn1);

    // Any frame of the chain names it; the first frame is tied.
    EXPECT_EQ(dsm_tlink(fn2, body), 0);
    EXPECT_EQ(read_rec<TXT>(txt).fnote, fn1);
    EXPECT_EQ(read_rec<TXT>(txt).index, 0);
    EXPECT_EQ(read_rec<FRH>(fn1).back, txt);
    EXPECT_EQ(read_rec<FRH>(fn2).back, 0);
    // The text already has a footnote chain, and a second tie is refused instead of replacing the
    // first.
    EXPECT_EQ(dsm_tlink(fn1, txt), DSM_ENOTLINKED);

    int32_t ix = text_frame(0x80, &fxi);
    EXPECT_EQ(dsm_tlink(ix, txt), 0);
    EXPECT_EQ(read_rec<TXT>(txt).index, ix);

    EXPECT_EQ(dsm_tunlink(fn1, txt), 0);
    EXPECT_EQ(read_rec<TXT>(txt).fnote, 0);
    EXPECT_EQ(read_rec<FRH>(fn1).back, 0);
    EXPECT_EQ(dsm_tunlink(fn1, txt), DSM_ENOTLINKED);
    EXPECT_EQ(dsm_tlink(fn1, make(RK_PLO)), DSM_EKIND);

    // A chain that runs in a circle has no first frame.
    chain(fxb, fn1, fxa, fn2);
    int32_t first = 0;
    EXPECT_EQ(pip_start(fn2, &first, nullptr), DSM_ENOTFOUND);
}

// ---- lists ----

TEST_F(Objects, OwnerWalkCallsOncePerOwner)
{
    int32_t f1 = make(RK_FRH), f2 = make(RK_FRH), pic = make(RK_BMH);
    ASSERT_EQ(dsm_link(pic, f1), 0);
    ASSERT_EQ(dsm_link(pic, f2), 0);
    std::vector<DOWNER> calls;
    // Stores a copy of the record for later checks. The vector arrives through the par pointer, so
    // the callback needs no captures. Returning 0 lets the walk go on.
    auto record = [](DOWNER* d) {
        static_cast<std::vector<DOWNER>*>(d->par)->push_back(*d);
        return int32_t{0};
    };
    ASSERT_EQ(dsm_ownfunc(pic, record, 0, &calls), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].owner, 1);
    EXPECT_EQ(calls[1].owner, 0);
    EXPECT_EQ(calls[1].hown, f2);
    EXPECT_EQ(calls[1].type, RK_FRH);
    EXPECT_EQ(calls[1].shared, 1);
    EXPECT_EQ(calls[1].hsbl, gsh(pic).own);
    EXPECT_EQ(calls[1].nown, 2u);
    EXPECT_EQ(calls[1].index, 1u);

    calls.clear();
    // An object without owners gives no call when the third argument is 0. With 1 there is a
    // single call whose hown is 0.
    int32_t root = make(RK_DOC);
    EXPECT_EQ(dsm_ownfunc(root, record, 0, &calls), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dsm_ownfunc(root, record, 1, &calls), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hown, 0);
    // A non-zero answer ends the walk.
    EXPECT_EQ(dsm_ownfunc(pic, [](DOWNER*) { return int32_t{5}; }, 0, nullptr), 5);
}

TEST_F(Objects, ListReadHandsOutTheLockedHandleArray)
{
    int32_t gsl = make(RK_GSL, 0), a = make(RK_CDS), b = make(RK_CDS);
    dsm_link(a, gsl);
    dsm_link(b, gsl);
    void* p = nullptr;
    int32_t* ph = nullptr;
    uint32_t n = 0;
    // The array returned points into the block itself, right behind the GSL header, and is not a
    // copy. The block stays locked until dsm_lsteread, and a write in between is refused with
    // EMM_ELOCK.
    ASSERT_EQ(dsm_lstread(gsl, &p, &ph, &n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ph), static_cast<uint8_t*>(p) + sizeof(GSL));
    EXPECT_EQ(ph[1], b);
    EXPECT_EQ(emm_write(gsl, &p, nullptr), EMM_ELOCK);
    EXPECT_EQ(dsm_lsteread(gsl), 0);
    EXPECT_EQ(emm_write(gsl, &p, nullptr), 0);
}

TEST_F(Objects, FontFileNameList)
{
    int32_t fna = make(RK_FNA), f1 = make(RK_FNT), f2 = make(RK_FNT), f3 = make(RK_FNT);
    ASSERT_EQ(dsm_fnains(fna, f1, 1, "ARIAL.TTF"), 0);
    ASSERT_EQ(dsm_fnains(fna, f2, 2, "B.TTF"), 0);
    ASSERT_EQ(dsm_fnains(fna, f3, 3, "COUR.TTF"), 0);
    EXPECT_EQ(elements(fna), (std::vector<int32_t>{f1, f2, f3}));
    uint16_t flag = 0;
    uint32_t off = 0;
    ASSERT_EQ(dsm_fnafind(fna, f2, &flag, &off), 0);
    EXPECT_EQ(flag, 2);
    // The offset counts from the start of the block, so it is valid only until the list changes.
    EXPECT_EQ(bytes_of(fna).c_str() + off, std::string("B.TTF"));

    ASSERT_EQ(dsm_fnaremove(fna, f2), 0);
    std::string b = bytes_of(fna);
    // Six bytes remain for each of the two fonts, then the names with their closing zero: 10 for
    // ARIAL.TTF and 9 for COUR.TTF. The names behind the removed entry have moved, so their
    // offsets are looked up again.
    EXPECT_EQ(b.size(), sizeof(FNA) + 2 * 6 + 10 + 9);
    ASSERT_EQ(dsm_fnafind(fna, f3, &flag, &off), 0);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(b.c_str() + off, std::string("COUR.TTF"));
    ASSERT_EQ(dsm_fnafind(fna, f1, &flag, &off), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(b.c_str() + off, std::string("ARIAL.TTF"));

    std::string before = bytes_of(fna);
    EXPECT_EQ(dsm_fnaremove(fna, f2), DSM_ENOTFOUND);
    EXPECT_EQ(dsm_fnafind(fna, f2, &flag, &off), DSM_ENOTFOUND);
    EXPECT_EQ(bytes_of(fna), before);
}

// ---- deletion ----

TEST_F(Objects, DeletingAFrameFreesWhatOnlyItOwnedAndUnlinksWhatIsShared)
{
    int32_t sub = make(RK_PGH, 2), f1 = make(RK_FRH), f2 = make(RK_FRH), pic = make(RK_BMH);
    int32_t xmd = make(RK_XMD), part = make(RK_BMP);
    ASSERT_EQ(dsm_link(f1, sub), 0);
    ASSERT_EQ(dsm_link(f2, sub), 0);
    ASSERT_EQ(dsm_link(xmd, f1), 0);
    ASSERT_EQ(dsm_link(pic, f1), 0);
    ASSERT_EQ(dsm_link(pic, f2), 0);
    ASSERT_EQ(dsm_link(part, pic), 0);
    // The result of the unlink is handed on to dsm_isodel, which deletes the frame now that no
    // owner is left. xmd belonged to f1 alone and goes with it; the picture merely loses one of
    // its two owners and keeps its part.
    EXPECT_EQ(dsm_isodel(dsm_unlink(f1, sub), f1), 0);
    EXPECT_EQ(emm_size(f1, nullptr), EMM_EHANDLE);
    EXPECT_EQ(emm_size(xmd, nullptr), EMM_EHANDLE);
    EXPECT_EQ(gsh(pic).own, f2);
    EXPECT_EQ(elements(pic), std::vector<int32_t>{part});
    EXPECT_EQ(elements(sub), std::vector<int32_t>{f2});
    // An owned object is emptied but stays.
    EXPECT_EQ(dsm_odelete(f2), 0);
    EXPECT_EQ(elements(f2), std::vector<int32_t>{});
    EXPECT_EQ(emm_size(pic, nullptr), EMM_EHANDLE);
    EXPECT_EQ(emm_size(part, nullptr), EMM_EHANDLE);
}

}  // namespace
