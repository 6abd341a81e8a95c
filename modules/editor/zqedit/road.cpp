// The road of a text between its frame chain and the editor: taken from the text module while it
// edits the chain, else copied from the selected text frame; converted into the editor's form
// without the leading codes the chain keeps; and written back into the selected frame's chain.
#include <algorithm>

#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "zqeditor.h"
#include "zqres.h"

namespace {

constexpr uint16_t kFirstTextFrames = 0x0101;  // text frames of the first text subtype
constexpr uint16_t kTextFrames = 0x0F01;       // text frames of every subtype
constexpr uint32_t kAllChanges = 0x0F;         // styles and rulers may have changed

// The only selected frame of the current page matching mask; 0 when there is none or several.
int selected_frame(uint16_t mask, FRD* frd)
{
    int32_t hspgh = 0;
    if (!pgm_gchdoc() || pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh) < 0 || !hspgh)
        return 0;
    return fre_one(hspgh, mask, FRS_SELECTED, frd) == 0;
}

// The text the text module edits, with its cursor; 0 when it edits none.
int32_t edited_text(int32_t* cpos)
{
    MXFP_LE_INFO info{};
    if (txt_einfo(&info) < 0 || !info.htxt)
        return 0;
    if (cpos && info.cursor.hfrh)
        *cpos = info.cursor.toff;
    return info.htxt;
}

// The leading run of style (8) and ruler (12) codes of a text: its length in bytes, and whether it
// holds both kinds, as every text must begin.
struct Leading {
    uint32_t size = 0;
    bool whole = false;
};
Leading leading_codes(int32_t htxt)
{
    Leading l;
    uint32_t size = 0, off = 0, bsize = 0;
    void* p = nullptr;
    if (txt_info(htxt, &size, &off) < 0 || emm_read(htxt, &p, &bsize) < 0)
        return l;
    if (uint64_t(off) + size <= bsize) {
        const auto* t = static_cast<const uint8_t*>(p) + off;
        bool style = false, ruler = false;
        while (l.size < size && (t[l.size] == CC_STYLE || t[l.size] == CC_RULER)) {
            const int32_t n = txt_fskip(t + l.size);
            if (n <= 0 || l.size + uint32_t(n) > size)
                break;
            (t[l.size] == CC_STYLE ? style : ruler) = true;
            l.size += uint32_t(n);
        }
        l.whole = style && ruler;
    }
    emm_eread(htxt);
    return l;
}

// What goes in at the very start of the frame's text hDest: the editor's text hTxt when it begins
// with its own style and ruler codes, else a new text of hDest's leading codes followed by hTxt (in
// *made, to be deleted by the caller). Whatever the user did to the start of the editor's text
// (typed before the codes, deleted or replaced the whole text), the chain keeps a valid text.
int32_t with_leading_codes(int32_t hDest, int32_t hTxt, int32_t* made)
{
    *made = 0;
    if (leading_codes(hTxt).whole)
        return hTxt;
    const Leading old = leading_codes(hDest);
    if (!old.whole)
        return hTxt;
    int32_t h = 0;
    int32_t r = txt_copy(hDest, &h, 0, int32_t(old.size), 0);
    if (r >= 0 && (r = txt_paste(h, hTxt, -1, 0, -1, 0)) >= 0) {
        *made = h;
        return h;
    }
    if (h)
        dsm_odelete(h);
    return r < 0 ? r : -1;
}

}  // namespace

int32_t InitImportHeader(_VtxBlock* block)
{
    _LockBuffer lb;
    LockCreate(&lb);
    if (!LockVtxBlock(block, &lb)) {
        LockDelete(&lb);
        return 0;
    }
    int32_t style = -1, ruler = -1;
    LockSetFirst(&lb);
    for (int32_t u = LockGetNext(&lb); u >= 0; u = LockGetNext(&lb)) {
        if (u == 8)
            style = LockGetPos(&lb);
        else if (u == 12)
            ruler = LockGetPos(&lb);
        else
            break;
    }
    LockDelete(&lb);
    return style < 0 || ruler < 0 ? 0 : std::min(style, ruler);
}

int find_frame(FRD* frd)
{
    return selected_frame(kFirstTextFrames, frd) && fre_change(frd) == 0;
}

int32_t GetFrameOffset()
{
    FRD frd{};
    if (!selected_frame(kTextFrames, &frd) || !frd.hdat)
        return 0;
    FTX ftx{};
    LDS lds{};
    if (emm_get(frd.hdat, 0, sizeof ftx, &ftx) < 0 || !ftx.lds || emm_get(ftx.lds, 0, sizeof lds, &lds) < 0)
        return 0;
    return std::max(lds.txtstart, 0);
}

int TestLegalFrame()
{
    if (edited_text(nullptr))
        return 1;
    FRD frd{};
    return selected_frame(kFirstTextFrames, &frd);
}

int32_t text_from_frame(int32_t hfrh, int32_t* phtxt, int32_t* start)
{
    *phtxt = 0;
    int32_t htxt = 0, bs = 0, be = 0, sty = 0, rul = 0;
    if (xmd_texport(hfrh, &htxt, &bs, &be, &sty, &rul) != 0)
        return 1;
    int32_t copy = 0;
    const int32_t r = txt_copy(htxt, &copy, bs, be, 0);
    if (r < 0)
        return r;
    *phtxt = copy;
    if (start)
        *start = bs;
    return 0;
}

int get_text(int32_t* hMem, int32_t* cpos, int* copied)
{
    if (copied)
        *copied = 0;
    *hMem = 0;
    if (int32_t h = edited_text(cpos)) {
        *hMem = h;
        return 1;
    }
    FRD frd{};
    if (!find_frame(&frd))
        return 0;
    int32_t start = 0;
    const int32_t r = text_from_frame(frd.hfrh, hMem, &start);
    if (r < 0)
        return 0;
    if (*hMem) {
        if (copied)
            *copied = 1;
        // The frame's place counts from the start of what was copied.
        if (cpos)
            *cpos = std::max(*cpos - start, 0);
    }
    return 1;
}

int ImportVelmoraFrame(HWND hText, int flag, uint32_t* lOffset)
{
    int32_t hTxt = 0, cpos = lOffset ? int32_t(*lOffset) : 0;
    int copied = 0;
    if (!get_text(&hTxt, &cpos, &copied)) {
        ShowMessage(hText, IDM_NOFRAME);
        return 0;
    }
    if (!hTxt)
        return 1;
    _VtxBlock b{};
    uint32_t off = uint32_t(std::max(cpos, 0));
    if (BlockImport(&b, hText, hTxt, &off)) {
        const int32_t head = InitImportHeader(&b);
        off = off > uint32_t(head) ? off - uint32_t(head) : 0;
        auto* p = static_cast<uint8_t*>(BlockLock(&b));
        if (p && b.VtxSize > head) {
            _VtxBlock rest{};
            BlockSetPtr(&rest, p + head, b.VtxSize - head);
            SendBlok(hText, &rest, WPARAM(flag & 1));
        }
        if (p)
            BlockUnlock(&b);
        if (ZqOptions.eoWrapImport)
            SendMessageA(hText, VWM_REFORMAT, 0, 0);
        if (lOffset)
            *lOffset = off;
    }
    BlockDelete(&b);
    if (copied)
        dsm_odelete(hTxt);
    return 1;
}

int32_t text_to_frame(int32_t hfrh, int32_t hTxt)
{
    int32_t bs = -1, be = -1, cp = -1, rs = -1, re = -1;
    const bool edited = txt_edcheck(hfrh, nullptr, &bs, &be, &cp, &rs, &re) >= 0 && (cp >= 0 || bs >= 0 || rs >= 0);
    // The editor's text starts with the chain's leading style and ruler codes: a replacement takes
    // the old ones too, so that they do not stand twice.
    int32_t hDest = 0, off = 0;
    const int16_t asked = xmd_timport(hfrh, &hDest, &off, 1);
    if (asked != 0)
        return asked;
    int32_t made = 0;
    const int32_t source = off == 0 ? with_leading_codes(hDest, hTxt, &made) : hTxt;
    if (source < 0) {
        xmd_tforget();
        return source;
    }
    uint32_t before = 0, added = 0, after = 0;
    txt_info(hDest, &before, nullptr);
    txt_info(source, &added, nullptr);
    // Marks the chain from its first frame, then moves the text in over what the user chose to
    // replace.
    const int32_t r = xmd_tpaste(hfrh, hDest, source, off);
    if (made)
        dsm_odelete(made);
    if (r < 0)
        return r;
    if (edited && txt_info(hDest, &after, nullptr) >= 0) {
        MXFP_LE_CHANGE c{off, int32_t(int64_t(before) + added - after), int32_t(added), kAllChanges};
        txt_echange(&c);
    }
    return 0;
}

int32_t put_text(int32_t hMem)
{
    FRD frd{};
    if (!selected_frame(kTextFrames, &frd))
        return -1;
    const int32_t r = fre_change(&frd);
    if (r != 0)
        return r;
    return text_to_frame(frd.hfrh, hMem);
}

int ExportVelmoraFrame(HWND hText)
{
    _VtxBlock b{};
    if (!SendMessageA(hText, TWM_GETTEXT, 0, reinterpret_cast<LPARAM>(&b))) {
        BlockDelete(&b);
        return 0;
    }
    int32_t hTxt = 0;
    const int made = BlockExport(&b, hText, &hTxt);
    BlockDelete(&b);
    if (!made)
        return 0;
    const int32_t r = put_text(hTxt);
    // What the paste took in has left it; the text object itself was made for this road.
    dsm_odelete(hTxt);
    if (r == 0) {
        if (const int32_t hdoc = pgm_gchdoc())
            pgm_display(hdoc, 1, 0);
        return 1;
    }
    if (r < 0)
        ShowMessage(hText, IDM_NOFRAME);
    return 0;
}
