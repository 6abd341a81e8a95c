// Chapter and footnote numbering: the program's defaults, and the numbering kept with the text of
// the selected text frames.

#include <algorithm>
#include <cstring>

#include "frames.h"
#include "framesres.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxwin/dialogs.h"
#include "vxwin/window.h"

namespace {

// Upper limit for the dialog and its arrays; a document's own depth may be smaller or larger, so
// loops over stored levels take the lesser of the two.
constexpr int kLevels = 7;
// Sample text for each style, indexed by the style number 0 to 4; values from elsewhere are
// clamped before they are used as an index.
const char* const ntypetxt[5] = {"1", "A", "a", "I", "i"};

struct Levels {
    int32_t start[kLevels];
    int16_t style[kLevels];
};

// What the dialog showed last: levels the frame's document does not have keep these.
Levels shown_last{};
// Makes modf_chnum fill shown_last from the program's defaults on its first call only.
bool shown_once = false;

// Where level k of a text frame's chapter numbering lies in its FTX block of size bytes, for a
// document of depth levels; false when the block does not hold it.
bool level_at(uint32_t size, uint32_t depth, int k, uint32_t* start, uint32_t* style)
{
    *start = sizeof(FTX) + 4 * uint32_t(k);
    *style = sizeof(FTX) + 4 * depth + 2 * uint32_t(k);
    // Both fields must fit completely. With depth 3, level 1 has its start 4 bytes and its style
    // 14 bytes past the FTX header, so the block must reach 16 bytes past it.
    return *start + 4 <= size && *style + 2 <= size;
}

// No document and a failed read both give 0, which makes the level loops do nothing.
uint16_t doc_depth()
{
    DOC d{};
    const int32_t h = pgm_gchdoc();
    return h && emm_get(h, 0, sizeof d, &d) >= 0 ? d.chdepth : 0;
}

// Overwrites only the levels the block holds; the others keep what the caller put in lv. A block
// that is too short ends the loop without an error.
int32_t read_levels(int32_t hftx, uint32_t depth, Levels* lv)
{
    uint32_t size = 0;
    int32_t r = emm_size(hftx, &size);
    for (int k = 0; r >= 0 && k < int(std::min<uint32_t>(depth, kLevels)); ++k) {
        uint32_t s = 0, t = 0;
        if (!level_at(size, depth, k, &s, &t))
            break;
        if ((r = emm_get(hftx, s, 4, &lv->start[k])) >= 0)
            r = emm_get(hftx, t, 2, &lv->style[k]);
    }
    return r;
}

struct ChapterWrite {
    const Levels* lv;
    uint32_t depth;
    uint32_t changed;  // bit k: the start of level k changed, bit 8 + k: its style
};

// Runs for the frames of a chain through pip_func and writes only the fields whose bits are set,
// so unmarked values stay as each frame has them.
int32_t set_chnum(TPFPB* pp)
{
    const ChapterWrite* w = static_cast<const ChapterWrite*>(pp->par);
    uint32_t size = 0;
    int32_t r = emm_size(pp->hftx, &size);
    for (int k = 0; r >= 0 && k < int(std::min<uint32_t>(w->depth, kLevels)); ++k) {
        uint32_t s = 0, t = 0;
        if (!level_at(size, w->depth, k, &s, &t))
            break;
        if (w->changed & (1u << k))
            r = emm_put(pp->hftx, s, 4, &w->lv->start[k]);
        if (r >= 0 && (w->changed & (1u << (8 + k))))
            r = emm_put(pp->hftx, t, 2, &w->lv->style[k]);
    }
    return r;
}

// Goes back to the start of the chain first, so selecting a frame in the middle still updates the
// frames before it. Two selected frames of one chain merely repeat the same writes.
int32_t chain_chnum(FFPB* pp)
{
    int32_t first = 0;
    const int32_t r = pip_start(pp->d.hfrh, &first, nullptr);
    return r < 0 ? r : pip_func(first, 0, set_chnum, pp->par);
}

// The widths must match the TXT fields, because 2 and 4 bytes are copied straight between them.
struct FootNumbers {
    uint16_t style;
    uint32_t start;
};

// Footnote numbering lies in the TXT record that the frame's FTX block refers to, not in the block
// itself, hence the two steps and no walk along the chain.
int32_t set_fnnum(FFPB* pp)
{
    const FootNumbers* n = static_cast<const FootNumbers*>(pp->par);
    int32_t htxt = 0;
    int32_t r = emm_get(pp->d.hdat, offsetof(FTX, text), 4, &htxt);
    if (r >= 0)
        r = emm_put(htxt, offsetof(TXT, fntype), 2, &n->style);
    if (r >= 0)
        r = emm_put(htxt, offsetof(TXT, fsnum), 4, &n->start);
    return r;
}

// The first selected text frame of the current page: 1 with its data, 0 none, or an error.
int32_t first_text(FRD* d)
{
    // No document counts as no frame, so the dialogs can still edit the program's defaults.
    if (!pgm_gchdoc())
        return 0;
    int32_t hspgh = 0, idx = -1;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r >= 0)
        r = fre_next(hspgh, kTextFrames, FRS_SELECTED, &idx, d);
    return r == FRE_NOFRAME ? 0 : r < 0 ? r : 1;
}

// The position in the list is the style number, so the order must match ntypetxt; -1 ends the
// list.
int16_t style_buttons[] = {IDC_NUM_STYLE0, IDC_NUM_STYLE0 + 1, IDC_NUM_STYLE0 + 2, IDC_NUM_STYLE0 + 3,
                           IDC_NUM_STYLE0 + 4, -1};

}  // namespace

// The values come from the first selected text frame, or from the program's defaults if there is
// none. OK stores them as defaults and then writes the changed ones to the chains of all selected
// text frames; Cancel changes neither.
void modf_chnum()
{
    if (!shown_once) {
        for (int k = 0; k < kLevels; ++k) {
            shown_last.start[k] = pmmpb->chsnum[k];
            shown_last.style[k] = pmmpb->chntype[k];
        }
        shown_once = true;
    }
    Levels lv = shown_last;
    FRD d{};
    const uint32_t depth = doc_depth();
    int32_t r = first_text(&d);
    const bool frame = r == 1;
    if (frame)
        r = read_levels(d.hdat, depth, &lv);
    if (r < 0) {
        fom_stat(r);
        return;
    }
    if (!frame) {
        for (int k = 0; k < kLevels; ++k) {
            lv.start[k] = pmmpb->chsnum[k];
            lv.style[k] = pmmpb->chntype[k];
        }
    }
    // Snapshot taken after loading, against which the edits are compared at the end.
    const Levels before = lv;

    OVR_NUMBER starts[kLevels];
    OVR_TEXT texts[kLevels];
    char text[kLevels][256];
    OVR_RBUT style{OVT_RBUT, style_buttons, 0};
    // Two entries for each level, the style buttons and the closing null: 16 for seven levels.
    void* ovr[2 * kLevels + 2];
    int n = 0;
    for (int k = 0; k < kLevels; ++k) {
        starts[k] = OVR_NUMBER{OVT_NUMBER, int16_t(IDC_CH_START0 + k), lv.start[k], 0, 1};
        texts[k] = OVR_TEXT{OVT_TEXT, int16_t(IDC_CH_LEVEL0 + k), text[k]};
        ovr[n++] = &starts[k];
        ovr[n++] = &texts[k];
    }
    ovr[n++] = &style;
    ovr[n] = nullptr;
    // Seven level buttons, five style buttons and the closing -1 make 13.
    int16_t exits[kLevels + 6];
    n = 0;
    for (int k = 0; k < kLevels; ++k)
        exits[n++] = int16_t(IDC_CH_LEVEL0 + k);
    for (int k = 0; k < 5; ++k)
        exits[n++] = int16_t(IDC_NUM_STYLE0 + k);
    exits[n] = -1;
    auto show = [&] {
        for (int k = 0; k < kLevels; ++k)
            std::strcpy(text[k], ntypetxt[std::clamp<int16_t>(lv.style[k], 0, 4)]);
    };
    int cur = 0;
    style.sel = std::clamp<int16_t>(lv.style[0], 0, 4);
    show();
    FHPB pb = modf_form(IDD_CHNUM, IDC_NUM_OK, IDC_NUM_CANCEL, IDC_CH_START0);
    pb.ovrlst = ovr;
    pb.exlst = exits;
    if (!pb.tree)
        return;
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    HWND dlg = static_cast<HWND>(pb.tree);
    int16_t exit = 0;
    for (;;) {
        pb.mode = FHM_LOOP;
        exit = fom_fhand(&pb);
        if (exit == IDC_NUM_OK || exit == IDC_NUM_CANCEL || exit == 0)
            break;
        for (int k = 0; k < kLevels; ++k)
            lv.start[k] = starts[k].num;
        // A level button only selects which level the style buttons act on. Pressing the third
        // sets cur to 2 and loads its style; pressing the fourth style button then stores 3 there,
        // shown as "I".
        if (exit >= IDC_CH_LEVEL0 && exit < IDC_CH_LEVEL0 + kLevels) {
            cur = exit - IDC_CH_LEVEL0;
            style.sel = std::clamp<int16_t>(lv.style[cur], 0, 4);
        } else {
            lv.style[cur] = style.sel;
        }
        show();
        pb.mode = FHM_REFILL;
        fom_fhand(&pb);
        SetFocus(GetDlgItem(dlg, IDC_CH_START0 + cur));
    }
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
    if (exit != IDC_NUM_OK)
        return;
    // OK leaves the loop before the copy inside it, so numbers typed last have to be fetched here.
    for (int k = 0; k < kLevels; ++k)
        lv.start[k] = starts[k].num;
    shown_last = lv;
    for (int k = 0; k < kLevels; ++k) {
        pmmpb->chntype[k] = lv.style[k];
        // The defaults hold 16 bits while the frames take the full value: 40000 would be kept as
        // 32767 here but written to the chains unchanged.
        pmmpb->chsnum[k] = int16_t(std::clamp<int32_t>(lv.start[k], INT16_MIN, INT16_MAX));
    }
    evn_update(0);
    if (!frame)
        return;
    // Only what was changed here goes into the chains: levels the frames differ in stay theirs.
    ChapterWrite w{&lv, depth, 0};
    // A new start for level 1 and a new style for level 0 give 0x002 | 0x100 = 0x102.
    for (int k = 0; k < kLevels; ++k) {
        if (lv.start[k] != before.start[k])
            w.changed |= 1u << k;
        if (lv.style[k] != before.style[k])
            w.changed |= 1u << (8 + k);
    }
    if (w.changed)
        modf_report(fre_func(0, 0, kTextFrames, FRS_SELECTED, nullptr, chain_chnum, &w, nullptr));
}

// Works like modf_chnum but without tracking changes: OK writes both values to every selected text
// frame, even where they differed from the first one shown.
void modf_fnnum()
{
    FootNumbers n{uint16_t(pmmpb->rc_fntype), uint32_t(pmmpb->rc_fnsnum)};
    FRD d{};
    int32_t r = first_text(&d);
    const bool frame = r == 1;
    int32_t htxt = 0;
    if (frame && (r = emm_get(d.hdat, offsetof(FTX, text), 4, &htxt)) >= 0 &&
        (r = emm_get(htxt, offsetof(TXT, fntype), 2, &n.style)) >= 0)
        r = emm_get(htxt, offsetof(TXT, fsnum), 4, &n.start);
    if (r < 0) {
        fom_stat(r);
        return;
    }
    // A stored style above 4 is shown as the last button, and OK then saves it as 4.
    OVR_RBUT style{OVT_RBUT, style_buttons, int16_t(std::min<uint16_t>(n.style, 4))};
    OVR_NUMBER start{OVT_NUMBER, IDC_FN_START, int32_t(n.start), 0, 1};
    void* ovr[] = {&style, &start, nullptr};
    FHPB pb = modf_form(IDD_FNNUM, IDC_NUM_OK, IDC_NUM_CANCEL, IDC_FN_START);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != IDC_NUM_OK)
        return;
    n = FootNumbers{uint16_t(style.sel), uint32_t(start.num)};
    pmmpb->rc_fntype = int16_t(n.style);
    pmmpb->rc_fnsnum = int32_t(n.start);
    evn_update(0);
    if (frame)
        modf_report(fre_func(0, 0, kTextFrames, FRS_SELECTED, nullptr, set_fnnum, &n, nullptr));
}
