// The marked block or the selected ruler through the kernel's internal clipboard: cut, copied,
// pasted at the cursor or over the block or ruler, deleted, and a small preview of clipboard text.

#include <algorithm>
#include <cstring>
#include <string>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/clipboard.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxwin/resources.h"

namespace {

// The codes that end a preview line.
const uint8_t eol[7] = {CC_HYPHEOL, CC_PARA, CC_PIPE, CC_SEOL, CC_HEOL, CC_VPARA, 0};

// Tests the same flag as paste_flags, so a cut and a paste made during one drag use a matching
// pair of flags; change the two together.
uint16_t copy_flags() { return pmmpb->txtdrag ? TXE_NORULER : TXE_PLAIN; }
uint16_t paste_flags() { return pmmpb->txtdrag ? TXE_RESTORE : TXE_PLAIN; }

// Maps any failure to 1, the value the clipboard handlers return when nothing was done. A cancel
// stays silent, the others go to lg_stat.
int32_t report(int32_t r)
{
    if (r < 0 && r != LT_ECANCEL)
        lg_stat(r);
    return 1;
}

// A cut ruler is no longer selected.
void drop_ruler(D_TED* pdt)
{
    llr_delsel(nullptr, nullptr, pdt, nullptr, 1, 0, 0);
}

// The copy and its preview are made before anything is deleted, so a failure in either leaves the
// document's text as it was.
int32_t take(int32_t, ORD* pord, int32_t* phobj, bool cut)
{
    D_TED* pdt = nullptr;
    if (!fnc_fcheck(1, &pdt))
        return 1;
    int32_t s = 0, e = 0;
    int32_t r = export_block(pdt, &s, &e);
    if (r < 0)
        return report(r);
    // Offset 0 holds the first ruler, which has to stay, so neither that ruler nor a block
    // starting there can be cut. Copying it is allowed.
    if (cut && s == 0) {
        mst_alert(IDD_FIRSTRULER - 32000);
        return 1;
    }
    // In order: offset, old size, new size and change flags. Offset -1 with zero sizes stands for
    // no change recorded yet.
    TMD m{-1, 0, 0, 0};
    if ((r = lt_copy(pdt->f.htxt, s, e, phobj, &m, cut ? copy_flags() : TXE_NORULER)) < 0)
        return report(r);
    // Without a preview the new object is given back and the handle zeroed, so the caller isn't
    // left with a handle to a deleted object.
    if (pord && (r = text_image(*phobj, pord)) < 0) {
        dsm_odelete(*phobj);
        *phobj = 0;
        return report(r);
    }
    if (!cut)
        return 0;
    // Read before the deletion, so that drop_ruler runs afterwards only if a ruler was what got
    // cut.
    const bool ruler = pdt->r.valid != 0;
    if ((r = lt_del(pdt->f.htxt, s, e, &m, TXE_KEEPFMT)) >= 0) {
        if (ruler)
            drop_ruler(pdt);
        r = lf_update(pdt, &m, 0);
    }
    // A failed deletion is reported here, but the result is still 0, because the object in phobj
    // has already been made.
    lg_stat(r);
    return 0;
}

int32_t text_cut(int32_t hdoc, ORD* pord, int32_t* phobj) { return take(hdoc, pord, phobj, true); }
int32_t text_copy(int32_t hdoc, ORD* pord, int32_t* phobj) { return take(hdoc, pord, phobj, false); }

// Over the first ruler only a ruler, followed by nothing or a style, may come.
bool fits_first_ruler(int32_t htxt)
{
    const ltx::TextLock t(htxt);
    if (t.status() < 0 || t.size() == 0 || t.data()[0] != CC_RULER)
        return false;
    // The skip length is taken as at least 1, so the next look is past the ruler code. With a
    // 10-byte ruler, an object of 10 bytes passes, and a longer one passes if byte 10 is CC_STYLE.
    const uint32_t n = uint32_t(std::max(txt_fskip(t.data()), 1));
    return n >= t.size() || t.data()[n] == CC_STYLE;
}

// import_block settles the target: a range to replace when rs is 0 or more, or a plain insertion
// at pos when rs is -1.
int32_t text_paste(int32_t, int32_t hobj)
{
    D_TED* pdt = nullptr;
    if (!fnc_fcheck(1, &pdt))
        return 1;
    int32_t rs = 0, re = 0, pos = 0;
    int32_t r = import_block(pdt, &rs, &re, &pos);
    if (r < 0)
        return report(r);
    // Clipboard text may come from another document: its stream is checked before it is read.
    if ((r = txt_tcheck(hobj)) < 0)
        return report(r);
    // Only a target range starting at offset 0 would replace the first ruler; an insertion has rs
    // at -1 and passes this test.
    if (rs == 0 && !fits_first_ruler(hobj)) {
        mst_alert(IDD_FIRSTRULER - 32000);
        return 1;
    }
    const bool ruler = pdt->r.valid != 0;
    TMD m{-1, 0, 0, 0};
    if ((r = paste_txt(pdt, rs, re, pos, hobj, &m, paste_flags())) < 0)
        return report(r);
    if (ruler)
        drop_ruler(pdt);
    lg_stat(lf_update(pdt, &m, 0));
    return 0;
}

// With query set the user first chooses whether the text is meant at all; EV_NOTCONSUMED leaves
// the event to others, and 0 ends it. fnc_delete then asks for its own confirmation and reports
// its own errors.
int32_t text_del(int32_t, int16_t query)
{
    if (!fnc_fcheck(1, nullptr))
        return query ? EV_NOTCONSUMED : 1;
    if (query) {
        // Neither a ruler nor a block is there to delete, so the answer only decides whether the
        // event is passed on.
        if (!fnc_rcheck(0) && !fnc_bcheck(0))
            return fom_alert(215) == 1 ? EV_NOTCONSUMED : 0;
        switch (mst_alert(IDD_MULTIPLE - 32000)) {
        case 1: break;
        case 2: return EV_NOTCONSUMED;
        default: return 0;
        }
    }
    fnc_delete();
    return 0;
}

CLIPTAB ftab{int32_t(TEXT_ID), text_cut, text_copy, text_paste, text_paste, text_del};

}  // namespace

int32_t ev_clip(EVD* evd) { return clp_event(evd, &ftab, 0); }

// A selected ruler wins over a marked block. A ruler at 120 with 34 bytes gives the range 120 to
// 154, the end being exclusive. With neither present the result is LT_ECANCEL, which report keeps
// silent.
int32_t export_block(D_TED* pdt, int32_t* pstart, int32_t* pend)
{
    if (pdt->r.valid) {
        uint32_t size = 0;
        // The end is computed before r is looked at, so callers have to test the result before
        // using the range.
        const int32_t r = lp_cinfo(pdt->r.pos.l.hcoff, int32_t(pdt->r.pos.c.num), pstart, &size);
        *pend = *pstart + int32_t(size);
        return r;
    }
    if (!pdt->b.valid)
        return LT_ECANCEL;
    int32_t htxt = 0;
    return lb_getmark(&htxt, pstart, pend) ? 0 : LT_ECANCEL;
}

// Gives a range and its start as the paste position for a ruler or block, or the range -1, -1 and
// the cursor's offset for a cursor.
int32_t import_block(D_TED* pdt, int32_t* prstart, int32_t* prend, int32_t* ppos)
{
    if (pdt->r.valid) {
        const int32_t r = export_block(pdt, prstart, prend);
        *ppos = *prstart;
        return r;
    }
    int16_t which = 0;
    if (!fnc_bccheck(1, &which))
        return LT_ECANCEL;
    // fnc_bccheck sets 0 for the block and 1 for the cursor, and asks the user when both are
    // there.
    if (which == 0) {
        const int32_t r = export_block(pdt, prstart, prend);
        *ppos = *prstart;
        return r;
    }
    *prstart = *prend = -1;
    return llp_toff(&pdt->c.pos, ppos);
}

// A negative start means insert only. Otherwise the range is deleted first and pos has to be its
// start, since the insertion uses pos after the text behind it has moved. The flags apply only to
// the plain insertion.
int32_t paste_txt(D_TED* pdt, int32_t start, int32_t end, int32_t pos, int32_t htxt, TMD* pm, uint16_t flags)
{
    if (start < 0)
        return lt_ins(pdt->f.htxt, pos, htxt, pm, flags);
    int32_t r = lt_del(pdt->f.htxt, start, end, pm, TXE_KEEPFMT);
    // The insertion gets its own record, because pm already describes the deletion.
    TMD ins{-1, 0, 0, 0};
    if (r < 0 || (r = lt_ins(pdt->f.htxt, pos, htxt, &ins, 0)) < 0)
        return r;
    // Both steps become one change: if 10 bytes went with none left and 25 came in, pm then says
    // that 10 old bytes became 25 new ones.
    pm->snew += ins.snew;
    pm->chgflags |= ins.chgflags;
    return 0;
}

int32_t text_image(int32_t htxt, ORD* pord)
{
    if (const int32_t r = txt_tcheck(htxt); r < 0)
        return r;
    // A character cell is 6 wide and 2 is kept free on both sides. A width of 100 gives 16
    // characters, 196 or more gives the limit of 32, and a very narrow image gives 0.
    const int32_t per_line = std::clamp<int32_t>((int32_t(pord->width) - 4) / 6, 0, 32);
    const int32_t max_y = int32_t(pord->height) - 10;
    CLR all{0, 0, pord->width, pord->height};
    bool ruler = false, anchor = false, wrote = false;
    int32_t k = 0;
    std::string line;
    // The line counter moves on for an empty line too, so blank paragraphs keep their height in
    // the preview.
    auto flush = [&] {
        if (7 * k <= max_y && !line.empty()) {
            usi_text(pord, &all, 3, 1, 0, line.c_str(), 2, 2 + 7 * k);
            wrote = true;
        }
        line.clear();
        ++k;
    };
    {
        // The inner block ends the lock before the last line and the resource text are drawn.
        const ltx::TextLock t(htxt);
        if (t.status() < 0)
            return t.status();
        const uint8_t* pt = t.data();
        const uint32_t size = t.size();
        for (uint32_t at = 0; at < size;) {
            const uint8_t c = pt[at];
            if (c >= 32) {
                if (int32_t(line.size()) < per_line)
                    line += char(c);
                ++at;
                continue;
            }
            // At least one byte is skipped, or a skip of 0 would keep the loop on the same code
            // forever.
            const int32_t n = std::max(txt_cfskip(pt + at), 1);
            if (c == CC_RULER)
                ruler = true;
            else if (c == CC_FRAME)
                anchor = true;
            // The closing 0 of the table is left out of the search, so a zero byte in the text
            // doesn't count as a line end.
            if (std::memchr(eol, c, sizeof eol - 1)) {
                // A code that takes one character's place is shown as that character; frame
                // anchors are only noted.
                flush();
            } else if (c != CC_FRAME && txt_isize(pt + at) == 1 && int32_t(line.size()) < per_line) {
                uint8_t shown = 0;
                txt_ichar(pt + at, &shown);
                line += char(shown);
            }
            at += uint32_t(n);
        }
    }
    // The last line may have no end code behind it.
    flush();
    // Nothing readable was drawn, so the image names the content instead. A ruler takes precedence
    // over a frame anchor.
    if (!wrote && (ruler || anchor)) {
        char s[40] = {};
        LoadStringA(_hModule, ruler ? IDS_RULER : IDS_SUBFRAME, s, sizeof s);
        usi_text(pord, &all, 3, 1, 2, s, 2, 2);
    }
    return 0;
}
