// Text frames' kinds and chains: main text, footnote or index frames, the frame a chain operation
// starts from, footnote and index links, piping across pages, taking a frame out of its chain,
// cutting a chain, and text scaled to its frame.

#include <cstring>

#include "frames.h"
#include "framesres.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr uint8_t kScaled = 0x40;     // FRH sstat: the text is scaled to the frame
// Shares its value with kScaled without a clash: the pipe bits are kept in the frame's data
// record, kScaled in the frame record itself.
constexpr uint8_t kPipeFrom = 0x40;   // FTX sstat: receives the text of the previous page
constexpr uint8_t kPipeTo = 0x20;     // FTX sstat: gives its text to the next page

// Two handles count as the same when they differ at most in the bit of value 2: 4 and 6 both
// become 6. A zero first handle matches nothing, so same(0, 0) is false.
bool same(int32_t a, int32_t b) { return a && (a | 2) == (b | 2); }

// Takes two steps, from the frame to its data handle and from there to the record. The handle is
// handed back so that a caller can write the record again.
int32_t read_ftx(int32_t hfrh, int32_t* phftx, FTX* ftx)
{
    int32_t r = dom_frdata(hfrh, phftx);
    return r < 0 ? r : emm_get(*phftx, 0, sizeof *ftx, ftx);
}

// 1 when the frame has a neighbour in its direction, 0 at the chain's end, or an error.
int32_t neighbour(int32_t (*step)(int32_t, int32_t*, int32_t*), int32_t hfrh, int32_t* phn)
{
    *phn = 0;
    const int32_t r = step(hfrh, phn, nullptr);
    // PIP_END is an ordinary answer here and must be sorted out before the error test. A step that
    // succeeds but leaves the handle zero also counts as no neighbour.
    return r == PIP_END ? 0 : r < 0 ? r : *phn != 0;
}

// Run by fre_func for the selected text frames. It sets d.hfrh to -1 wherever the frame's look has
// not changed: the kind was already right, the change was refused, or the frame shows text.
int32_t text_stype(FFPB* pp)
{
    const uint8_t stype = *static_cast<const uint8_t*>(pp->par);
    if (pp->d.stype == stype) {
        pp->d.hfrh = -1;
        return 0;
    }
    int16_t loc = 0;
    int32_t r = pip_find(pp->d.hfrh, 0, &loc);
    if (r < 0)
        return r;
    // A frame can be tied to others in two ways, by a place in a piping chain or by a back link in
    // its own record. Either one rules out a change of kind.
    bool chained = loc != 0;
    if (!chained) {
        FRH f{};
        if ((r = emm_get(pp->d.hfrh, 0, sizeof f, &f)) < 0)
            return r;
        chained = f.back != 0;
    }
    if (chained) {
        modf_alert(13);
        pp->d.hfrh = -1;
        return 1;
    }
    GSH g{};
    if ((r = emm_get(pp->d.hdat, 0, sizeof g, &g)) < 0)
        return r;
    // The header is read, changed in one field and written back, so its other fields keep their
    // values.
    g.stype = stype;
    if ((r = emm_put(pp->d.hdat, 0, sizeof g, &g)) < 0)
        return r;
    // A frame showing text keeps its look; an empty one shows its kind.
    if ((r = dom_echeck(pp->d.hfrh)) < 0)
        return r;
    if (r != 1)
        pp->d.hfrh = -1;
    return 0;
}

// What def_pipe needs to know: which of the two bits is meant and which frame the user picked.
struct PipeMark {
    int16_t icn;
    int32_t chosen;
};

int32_t def_pipe(FFPB* pp)
{
    const PipeMark* m = static_cast<const PipeMark*>(pp->par);
    const uint8_t bit = m->icn ? kPipeTo : kPipeFrom;
    GSH g{};
    int32_t r = emm_get(pp->d.hdat, 0, sizeof g, &g);
    if (r < 0)
        return r;
    const uint8_t old = g.sstat;
    // The picked frame toggles the bit and the others lose it, so at most one of the visited
    // frames carries it. For kPipeTo, 0x40 becomes 0x60 in the picked frame, while 0x60 in another
    // one becomes 0x40.
    g.sstat = same(pp->d.hfrh, m->chosen) ? uint8_t(g.sstat ^ bit) : uint8_t(g.sstat & ~bit);
    if (g.sstat == old) {
        pp->d.hfrh = -1;
        return 0;
    }
    return emm_put(pp->d.hdat, 0, sizeof g, &g);
}

int32_t scale_text(FFPB* pp)
{
    const bool on = *static_cast<const int16_t*>(pp->par) != 0;
    const int32_t hfrh = pp->d.hfrh;
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // A frame already in the wanted state is left alone. This also makes the xor further down a
    // plain set or clear.
    if (((f.hd.sstat & kScaled) != 0) == on) {
        pp->d.hfrh = -1;
        return 0;
    }
    // The lines before the frame are set first, so that the frame's text is the one it shows.
    int32_t first = 0;
    int16_t before = 0;
    if ((r = tfm_findmod(hfrh, &first, &before)) < 0)
        return r;
    // Nothing has to be set beforehand when the frame is itself the first one to need formatting.
    if (first && before && !same(first, hfrh) &&
        (r = tfm_format(nullptr, first, hfrh, -1, -1, -1, 0, nullptr, nullptr, nullptr)) < 0)
        return r;
    if ((r = dom_touch(hfrh)) < 0)
        return r;
    const uint8_t old = f.hd.sstat;
    f.hd.sstat ^= kScaled;
    // Only the header part is written, so the rest of the frame record is not touched. Turning the
    // scaling off ends here, as it needs no size.
    if ((r = emm_put(hfrh, 0, sizeof f.hd, &f.hd)) < 0 || !on)
        return r;
    FTX ftx{};
    int32_t hftx = 0;
    // Width and height go out in one write starting at fwidth, so the record must hold the height
    // directly behind the width.
    const uint32_t size[2] = {f.width, f.height};
    if ((r = read_ftx(hfrh, &hftx, &ftx)) < 0 || (r = emm_put(ftx.lds, offsetof(LDS, fwidth), sizeof size, size)) < 0) {
        // The flag must not stay on without the matching size, so it is put back. The first error
        // is returned unless putting it back fails too, which gives DSM_ECLEANUP.
        f.hd.sstat = old;
        return emm_put(hfrh, 0, sizeof f.hd, &f.hd) < 0 ? DSM_ECLEANUP : r;
    }
    return 0;
}

// The choice of Delete from Piping Chain when more than one thing could be cut.
int16_t pdel_choice(bool chain, bool fnote, bool index)
{
    // Clearing the hidden flag shows a button and setting it hides it, so the form offers just the
    // links the frame has.
    FHOMR open[] = {{int16_t(chain ? FHC_CLRFLAG : FHC_SETFLAG), IDC_PD_CHAIN, FHF_HIDDEN, 0, 0, 0},
                    {int16_t(fnote ? FHC_CLRFLAG : FHC_SETFLAG), IDC_PD_FNOTE, FHF_HIDDEN, 0, 0, 0},
                    {int16_t(index ? FHC_CLRFLAG : FHC_SETFLAG), IDC_PD_INDEX, FHF_HIDDEN, 0, 0, 0},
                    {FHOMR_END, 0, 0, 0, 0, 0}};
    int16_t exits[] = {IDC_PD_CHAIN, IDC_PD_FNOTE, IDC_PD_INDEX, -1};
    FHPB pb = modf_form(IDD_PDEL, -1, IDC_PD_CANCEL, -1);
    pb.omropen = open;
    pb.exlst = exits;
    // Without a form the answer is 0, which is none of the three choices, so modf_pdel then cuts
    // nothing.
    return pb.tree ? fom_fhand(&pb) : 0;
}

}  // namespace

void modf_tstype()
{
    if (!pgm_gchdoc())
        return;
    // Choice 0 gives kind 1, choice 1 gives kind 2, and other values give 128.
    uint8_t stype = pmmpb->tstype == 0 ? 1 : pmmpb->tstype == 1 ? 2 : 128;
    const int32_t r = fre_func(0, FFC_REDRAW, kTextFrames, FRS_SELECTED, nullptr, text_stype, &stype, nullptr);
    modf_report(r);
}

// Finds the selected text frame for a chain operation. Returns 1 when it can be used, -1 when it
// is htst itself and 0 when it is refused. The outputs may already be filled when 0 comes back, so
// callers must go by the result. sflag moves on to the start of the chain, eflag demands its end,
// and a nonzero stype demands that kind.
int16_t modf_fpipe(int16_t sflag, int16_t eflag, int16_t vflag, uint8_t stype, int32_t htst, int32_t* phpgh,
                   int32_t* phfrh, uint8_t* pstype)
{
    if (!pgm_gchdoc()) {
        fom_alert(43);
        return 0;
    }
    int32_t hmpgh = 0, hspgh = 0;
    FRD d{};
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, &hspgh);
    if (r >= 0)
        r = fre_one(hspgh, kTextFrames, FRS_SELECTED, &d);
    if (r == FRE_MANY) {
        modf_alert(10);
        return 0;
    }
    if (r == FRE_NOFRAME) {
        // When a first frame is already given in htst, an empty selection ends quietly instead of
        // raising the alert.
        if (!htst)
            modf_alert(9);
        return 0;
    }
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    *phpgh = hmpgh;
    *pstype = d.stype;
    if (stype && stype != d.stype) {
        modf_alert(16);
        return 0;
    }
    if (!vflag) {
        // A virtual copy: the data's owner is an owner list.
        GSH g{}, o{};
        if (emm_get(d.hdat, 0, sizeof g, &g) >= 0 && g.own && emm_get(g.own, 0, sizeof o, &o) >= 0 && o.type == RK_SBL) {
            modf_alert(11);
            return 0;
        }
    }
    // A positive result also refuses the frame, but only a negative one is reported as an error
    // here.
    if ((r = fre_change(&d)) != 0) {
        if (r < 0)
            fom_stat(r);
        return 0;
    }
    *phfrh = d.hfrh;
    if (same(d.hfrh, htst))
        return -1;
    if (htst) {
        // A nonzero place means the frame is already in the chain of htst, and joining the two
        // would close a loop.
        int16_t loc = 0;
        if ((r = pip_find(htst, d.hfrh, &loc)) < 0) {
            fom_stat(r);
            return 0;
        }
        if (loc) {
            modf_alert(8);
            return 0;
        }
    }
    int32_t other = 0;
    if (sflag) {
        if ((r = neighbour(pip_prev, *phfrh, &other)) < 0) {
            fom_stat(r);
            return 0;
        }
        if (r) {
            // Moving to the chain's start is confirmed first for kind 1 or when the caller
            // demanded a kind; an answer other than 1 gives up.
            if ((*pstype == 1 || stype) && modf_alert(19) != 1)
                return 0;
            int32_t first = 0, page = 0;
            if ((r = pip_start(*phfrh, &first, &page)) < 0) {
                fom_stat(r);
                return 0;
            }
            *phfrh = first;
            *phpgh = page;
        }
    }
    // Asked a second time because the frame may have been replaced by the start of its chain,
    // which can be htst.
    if (same(*phfrh, htst))
        return -1;
    if (eflag) {
        if ((r = neighbour(pip_next, *phfrh, &other)) < 0) {
            fom_stat(r);
            return 0;
        }
        if (r) {
            modf_alert(2);
            return 0;
        }
    }
    return 1;
}

// Each half fills only its own outputs: a zero master leaves pfnote and pindex alone, a zero slave
// leaves pback and pt alone. Callers must preset what they read.
int32_t modf_chktl(int32_t master, int32_t slave, int32_t* pfnote, int32_t* pindex, int32_t* pback, int16_t* pt)
{
    int32_t r = 0, htxt = 0;
    if (master) {
        FTX ftx{};
        int32_t hftx = 0;
        TXT txt{};
        if ((r = read_ftx(master, &hftx, &ftx)) < 0 || (r = emm_get(ftx.text, 0, sizeof txt, &txt)) < 0)
            return r;
        // Kept because a back link holds the handle of the text, not of the frame. The second half
        // uses it to turn a link to this text into the master frame.
        htxt = ftx.text;
        *pfnote = txt.fnote;
        *pindex = txt.index;
    }
    if (slave) {
        uint8_t type = 0, stype = 0;
        int32_t hdat = 0;
        FRH f{};
        if ((r = dom_frtype(slave, &type, &stype, &hdat)) < 0 || (r = emm_get(slave, 0, sizeof f, &f)) < 0)
            return r;
        *pt = stype == 2 ? 0 : 1;
        *pback = master && same(f.back, htxt) ? master : f.back;
    }
    return 0;
}

void modf_dpipe(int16_t icn)
{
    int32_t hpgh = 0;
    uint8_t stype = 0;
    PipeMark m{icn, 0};
    if (modf_fpipe(0, 0, 0, 0, 0, &hpgh, &m.chosen, &stype) != 1)
        return;
    // Kind 1 gives 0x101, kind 2 gives 0x201 and other kinds 0x401, so marking a frame of one kind
    // leaves the marks of the others in place.
    const uint16_t mask = stype == 1 ? 0x101 : stype == 2 ? 0x201 : 0x401;
    // The walk covers all frames and not just the selected one, since def_pipe also has to clear
    // the bit in the frame that held it before.
    modf_report(fre_func(0, FFC_REDRAW | FFC_GROUPS, mask, FRS_ALL, nullptr, def_pipe, &m, nullptr));
}

void modf_pdel()
{
    FRD d{};
    if (!modf_selchk(&d, kTextFrames))
        return;
    int32_t fnote = 0, index = 0, back = 0;
    int16_t t = 0, loc = 0;
    int32_t r = modf_chktl(d.hfrh, 0, &fnote, &index, &back, &t);
    if (r >= 0)
        r = pip_find(d.hfrh, 0, &loc);
    if (r < 0) {
        fom_stat(r);
        return;
    }
    // The number of links decides the course: none gives an alert, one is cut at once, and more
    // bring up the form.
    const int n = (loc ? 1 : 0) + (fnote ? 1 : 0) + (index ? 1 : 0);
    if (n == 0) {
        modf_alert(3);
        return;
    }
    const int16_t choice =
        n > 1 ? pdel_choice(loc, fnote, index) : loc ? IDC_PD_CHAIN : fnote ? IDC_PD_FNOTE : IDC_PD_INDEX;
    if (choice == IDC_PD_CHAIN) {
        if ((r = pip_unlink(d.hfrh)) >= 0)
            pgo_rdmark(nullptr);
    } else if (choice == IDC_PD_FNOTE || choice == IDC_PD_INDEX) {
        const bool foot = choice == IDC_PD_FNOTE;
        // With a single link no form has told the user what was cut, so an alert does. After a
        // choice in the form it is left out.
        if ((r = dsm_tunlink(foot ? fnote : index, d.hfrh)) >= 0 && n == 1)
            modf_alert(foot ? 20 : 21);
    }
    modf_report(r);
}

void modf_pcut()
{
    FRD d{};
    if (!modf_selchk(&d, kTextFrames))
        return;
    int32_t prev = 0, next = 0;
    const int32_t hp = neighbour(pip_prev, d.hfrh, &prev);
    // The second step is skipped after an error in the first, so that the first error is the one
    // reported.
    const int32_t hn = hp < 0 ? 0 : neighbour(pip_next, d.hfrh, &next);
    if (hp < 0 || hn < 0) {
        fom_stat(hp < 0 ? hp : hn);
        return;
    }
    if (!hp && !hn) {
        modf_alert(3);
        return;
    }
    // At the chain's last frame only the cut before it is possible, at the first only the cut
    // behind it. In the middle the user decides, and other answers than 1 and 2 cancel.
    int16_t side = hp ? 1 : 2;
    if (hp && hn && (side = modf_alert(4)) != 1 && side != 2)
        return;
    int32_t h2frh = 0, h2pgh = 0;
    // The frame passed on is the one in front of the cut. With B selected in A, B, C, side 1
    // passes A and side 2 passes B.
    const int32_t r = pip_cut(side == 1 ? prev : d.hfrh, &h2frh, &h2pgh);
    pgo_rdmark(nullptr);
    modf_report(r);
}

void modf_txtscale(int16_t scale)
{
    if (!pgm_gchdoc())
        return;
    // The address of the parameter is handed to scale_text, which takes zero as off and other
    // values as on.
    modf_report(fre_func(0, FFC_REDRAW | FFC_CHANGE, kTextFrames, FRS_SELECTED, nullptr, scale_text, &scale, nullptr));
}
