// Merging a whole document or resource file into a document or into the program defaults: its
// measures, pages, colour planes, colours, fonts, styles, text macros and master pages.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "access.h"
#include "docfield.h"
#include "mergeint.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/measure.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::read_gsh;

namespace {

constexpr uint32_t kTell = 0x80000000u;
constexpr uint16_t kMergedFont = 0x600;  // flag word of a font name added by a merge

// Where each list lives, in the order the lists are merged.
struct ListRow {
    int16_t type;
    size_t doff;
    ptrdiff_t moff;  // -1: the program defaults have none
};
const ListRow dsub[] = {
    {19, offsetof(DOC, plnlst), offsetof(MMPB, hplnlst)}, {17, offsetof(DOC, fstlst), offsetof(MMPB, hfstlst)},
    {5, offsetof(DOC, fntlst), offsetof(MMPB, hfntlst)},  {13, offsetof(DOC, stylst), offsetof(MMPB, hstylst)},
    {10, offsetof(DOC, tmaclst), offsetof(MMPB, hmaclst)}, {3, offsetof(DOC, mpglst), -1},
};

bool single_frame(int16_t type) { return type == 4 || type == 6 || type == 7; }
bool with_pages(int16_t type) { return type >= 1 && type <= 3; }

// The file name of a font in a font-file-name list.
int32_t font_file(int32_t hfna, int32_t hfnt, std::string* name)
{
    uint32_t off;
    int32_t r = dsm_fnafind(hfna, hfnt, nullptr, &off);
    Block b;
    if (r < 0 || (r = b.open(hfna, false)) < 0)
        return r;
    const char* p = reinterpret_cast<const char*>(b.p());
    size_t n = 0;
    while (off + n < b.size() && p[off + n])
        ++n;
    name->assign(p + off, n);
    return 0;
}

// Fonts are matched by the identity of the loaded font object, never by name, and never asked
// about: a font the target has keeps its number there, another one joins the target's lists.
int32_t merge_fonts(int32_t hdoc, int32_t hlst, int32_t tfnt, int32_t sfnt)
{
    int32_t tfna = set_mmpb()->hfnalst, sfna = 0;
    int32_t r = hdoc ? doc_field(hdoc, offsetof(DOC, fnamlst), &tfna) : 0;
    if (r < 0 || (r = doc_field(hlst, offsetof(DOC, fnamlst), &sfna)) < 0)
        return r;
    BMFPB b{};
    if ((r = mrg_std(5, &b)) < 0)
        return r;
    b.hlold = tfnt;
    b.hlnew = sfnt;
    b.hdocold = hdoc;
    b.hdocnew = hlst;
    int32_t hul = 0, httab = 0;
    auto fail = [&](int32_t e) {
        for (int32_t* h : {&hul, &httab})
            if (*h)
                emm_rel(*h);
        return e;
    };
    uint32_t n_old = 0;
    std::vector<int32_t> before, after;
    if ((r = mrg_trans(&b, MRG_TBUILD, &hul, &httab, 0, 0)) < 0)
        return r;
    if ((r = fnt_rmmul(hlst, &hul, &httab)) < 0 || (r = dsm_lstnum(tfnt, &n_old)) < 0 ||
        (r = merge_words(httab, &before)) < 0)
        return fail(r);
    // The table speaks of the numbers the fonts have after the duplicates went; each is mapped
    // by that number, so that a number given out never comes up again.
    after = before;
    for (uint32_t k = 0;; ++k) {
        uint32_t n = 0;
        int32_t hf;
        if ((r = dsm_lstnum(sfnt, &n)) < 0)
            return fail(r);
        if (n == 0)
            break;
        if ((r = dsm_lstsub(sfnt, 0, &hf)) < 0)
            return fail(r);
        uint32_t number;
        if (tfna && dsm_lstidx(tfna, hf, &number) == 0) {
            // Already loaded in the target.
        } else {
            std::string file;
            if (sfna && (r = font_file(sfna, hf, &file)) < 0 && r != DSM_ENOTFOUND)
                return fail(r);
            if ((r = dsm_link(hf, tfnt)) < 0)
                return fail(r);
            if (tfna && (r = dsm_fnains(tfna, hf, kMergedFont, file.c_str())) < 0) {
                dsm_unlink(hf, tfnt);
                return fail(r);
            }
            number = n_old++;
        }
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] != -1 && (static_cast<uint32_t>(before[i]) & ~kTell) == k)
                after[i] = static_cast<int32_t>((static_cast<uint32_t>(before[i]) & kTell) | number);
        }
        if ((r = dsm_unlink(hf, sfnt)) < 0 || (sfna && (r = dsm_fnaremove(sfna, hf)) < 0 && r != DSM_ENOTFOUND))
            return fail(r);
    }
    if (!after.empty() && (r = emm_put(httab, 0, static_cast<uint32_t>(4 * after.size()), after.data())) < 0)
        return fail(r);
    return mrg_trans(&b, MRG_TAPPLY, &hul, &httab, 0, 0);
}

// The frame of a single-frame file replaces the data of the target frame, or goes onto the
// current page of the target document.
int32_t place_frame(int32_t hdoc, int32_t sfrh, int32_t ipos)
{
    int32_t r;
    if (ipos) {
        int32_t tdat, sdat;
        if ((r = dom_frdata(ipos, &tdat)) < 0 || (r = dom_frdata(sfrh, &sdat)) < 0)
            return r;
        if (tdat == 0 || sdat == 0)
            return DSM_EKIND;
        return dsm_clrswap(tdat, sdat, 1);
    }
    int32_t sub = 0;
    if ((r = pgm_ghpgh(0, hdoc, -1, nullptr, &sub)) < 0)
        return r;
    r = dsm_link(sfrh, sub);
    return r < 0 ? r : 0;
}

int32_t merge_doc(int16_t type, int32_t hdoc, int32_t hlst, int16_t uflag, int32_t ipos)
{
    const uint32_t given = static_cast<uint16_t>(uflag);
    const uint32_t adjusted = single_frame(type) || with_pages(type) ? given : given | MRG_REFERENCED;
    MEASURE target = set_mmpb()->basem;
    DOC source;
    int32_t r = 0;
    {
        Block b;
        if ((r = open_record(b, hlst, RK_DOC, sizeof(DOC), false)) < 0)
            return r;
        source = *b.as<DOC>();
    }
    if (hdoc) {
        Block b;
        if ((r = open_record(b, hdoc, RK_DOC, sizeof(DOC), false)) < 0)
            return r;
        target = b.as<DOC>()->basem;
    }
    if ((r = mca_bmobj(hlst, source.basem, target, 0)) < 0)
        return r;
    // Pages belong to documents; the program defaults have none.
    if (with_pages(type) && hdoc) {
        if ((r = mrg_fplo(hdoc, hlst)) < 0 || (r = mrg_pgmode(hdoc, hlst, ipos)) < 0)
            return r;
    }
    for (const ListRow& row : dsub) {
        if (r != 0)
            break;
        int32_t hold = 0, hnew = 0;
        if (hdoc)
            r = doc_field(hdoc, row.doff, &hold);
        else if (row.moff >= 0)
            std::memcpy(&hold, reinterpret_cast<const char*>(set_mmpb()) + row.moff, 4);
        if (r < 0 || (r = doc_field(hlst, row.doff, &hnew)) < 0)
            break;
        if (hold == 0 || hnew == 0)
            continue;
        if (row.type == 5) {
            r = merge_fonts(hdoc, hlst, hold, hnew);
            continue;
        }
        if (row.type == 3) {
            if (single_frame(type)) {
                int32_t hfrh;
                if ((r = dsm_lstsub(hnew, 0, &hfrh)) == 0)
                    r = place_frame(hdoc, hfrh, ipos);
                continue;
            }
            if (!with_pages(type))
                continue;
        }
        BMFPB b{};
        b.hlold = hold;
        b.hlnew = hnew;
        b.hdocold = hdoc;
        b.hdocnew = hlst;
        b.uflag = row.type == type ? given : adjusted;
        r = mrg_objlst(row.type, &b, nullptr);
    }
    if (r == 0 && (type == 1 || type == 2) && hdoc)
        r = mrg_pglst(hdoc, hlst, ipos);
    if (r >= 0) {
        const int32_t rd = dsm_odelete(hlst);
        if (rd < 0)
            return rd;
    }
    return r;
}

}  // namespace

int32_t mrg_doc(int16_t type, int32_t hdoc, int32_t hlst, int16_t uflag, int32_t ipos)
{
    return guarded([&] { return merge_doc(type, hdoc, hlst, uflag, ipos); });
}
