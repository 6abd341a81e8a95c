// Text through the clipboard: plain text (CF_TEXT) both ways with the plain-text driver's walks,
// and the private format, a text document of one frame that keeps styles, fonts and colours.

#include <cstring>
#include <string>

#include "asciitext.h"
#include "clipboard.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/chain.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxwin.h"

namespace clip {
namespace {

constexpr uint32_t kVtxLists = 0x8000135B;  // colours, patterns, macros, font names, references, fonts, styles, planes

void mark_chain(int32_t hfrh)
{
    int32_t first = 0;
    if (pip_start(hfrh, &first, nullptr) < 0)
        first = hfrh;
    pip_mark(first, 0);
}

int32_t frame_text(int32_t hfrh, int32_t* htxt)
{
    int32_t hftx = 0;
    int32_t r = dom_frdata(hfrh, &hftx);
    FTX f{};
    if (r >= 0 && (r = emm_get(hftx, 0, sizeof f, &f)) >= 0)
        *htxt = f.text;
    return r < 0 ? r : f.text ? 0 : DSM_EKIND;
}

// The first frame of a loaded document's master-page list.
int32_t loaded_frame(int32_t hdoc, int32_t* hfrh)
{
    DOC d{};
    int32_t r = emm_get(hdoc, 0, sizeof d, &d);
    if (r >= 0)
        r = d.mpglst ? dsm_lstsub(d.mpglst, 0, hfrh) : DSM_EKIND;
    return r < 0 ? r : *hfrh ? 0 : DSM_EKIND;
}

}  // namespace

std::string plain_text(const uint8_t* p, uint32_t start, uint32_t end)
{
    std::string out;
    ascii_write(p, start, end, AS_VERBATIM, 0, TT_ANSI, [] { return true; }, &out, nullptr);
    return out;
}

std::string text_stream(const char* text, size_t n)
{
    TextSink sink;
    ascii_walk(FileBytes{reinterpret_cast<const uint8_t*>(text), strnlen(text, n)}, AS_LFHEOL | AS_VERBATIM, TT_ANSI,
               sink, nullptr);
    return std::move(sink.stream());
}

int32_t exportText(const FRD& frd, int32_t* htxt, int32_t* start, int32_t* end)
{
    int32_t bs = -1, be = -1, cp = -1, rs = -1, re = -1;
    int32_t r = txt_edcheck(frd.hfrh, htxt, &bs, &be, &cp, &rs, &re);
    if (r < 0)
        return r;
    uint8_t* p = nullptr;
    uint32_t size = 0, off = 0;
    if ((r = x_txtinfo(*htxt, &p, &size, &off, 0)) < 0)
        return r;
    if (bs >= 0 && be > bs && uint32_t(be) <= size) {
        *start = bs;
        *end = be;
    } else {
        *start = 0;
        *end = int32_t(size);
    }
    std::string text;
    try {
        text = plain_text(p, uint32_t(*start), uint32_t(*end));
    } catch (...) {
        emm_eread(*htxt);
        return EMM_ENOMEM;
    }
    emm_eread(*htxt);
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!h)
        return EMM_ENOMEM;
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    if (!SetClipboardData(CF_TEXT, h)) {
        GlobalFree(h);
        return EMM_ENOMEM;
    }
    return 0;
}

int32_t cut_text(const FRD& frd, int32_t htxt, int32_t start, int32_t end)
{
    uint32_t size = 0;
    int32_t r = txt_info(htxt, &size, nullptr);
    // The whole text goes but for its leading ruler and style.
    const bool whole = start == 0 && uint32_t(end) >= size;
    if (r >= 0 && (r = txt_del(htxt, whole ? -1 : start, whole ? -1 : end, 0)) >= 0)
        mark_chain(frd.hfrh);
    return r;
}

int32_t exportVtx(const FRD& frd, bool cut, int32_t htxt, int32_t start, int32_t end)
{
    int32_t hdoc = 0, copied = 0, ctxt = 0;
    int32_t r = frame_document(frd.hfrh, kVtxLists, CPT_STRUCTURE, &hdoc, &copied);
    if (r >= 0)
        r = frame_text(copied, &ctxt);
    // The copy keeps nothing of its own text but the range. (Cut back to its bare header, the text
    // would be saved without the style entries its stream then names.)
    uint32_t size = 0;
    if (r >= 0 && (r = txt_info(ctxt, &size, nullptr)) >= 0 && size)
        r = txt_del(ctxt, 0, int32_t(size), 0);
    if (r >= 0)
        r = txt_paste(ctxt, htxt, 0, start, end, 0);
    if (r < 0) {
        if (hdoc)
            dsm_odelete(hdoc);
        return reported(r);
    }
    if ((r = place_document(vtx_id, FT_TEXT, hdoc)) < 0)
        return r;
    return cut && (r = cut_text(frd, htxt, start, end)) < 0 ? reported(r) : 0;
}

int32_t importText(const FRD& frd, const char* text, size_t n)
{
    int32_t hdst = 0, insoff = 0;
    int32_t r = xmd_timport(frd.hfrh, &hdst, &insoff, 0);
    if (r != 0)
        return r < 0 ? -1 : 0;
    TextSink out;
    if ((r = out.create()) >= 0) {
        out.stream() = text_stream(text, n);
        r = out.finish();
    }
    if (r >= 0) {
        mark_chain(frd.hfrh);
        r = xmd_tpaste(frd.hfrh, hdst, out.handle(), insoff);
    }
    if (r < 0) {
        xmd_tforget();
        return reported(r);
    }
    return 0;
}

int32_t importVtx(const FRD& frd, const uint8_t* block, size_t size)
{
    int32_t hdoc = 0;
    int32_t r = load_private(FT_TEXT, block, size, &hdoc);
    if (r < 0)
        return r;
    int32_t loaded = 0, htmp = 0;
    if ((r = loaded_frame(hdoc, &loaded)) < 0 || (r = frame_text(loaded, &htmp)) < 0) {
        dsm_odelete(hdoc);
        return reported(r);
    }
    int32_t hdst = 0, insoff = 0;
    if ((r = xmd_timport(frd.hfrh, &hdst, &insoff, 0)) != 0) {
        dsm_odelete(hdoc);
        return r < 0 ? -1 : 0;
    }
    mark_chain(frd.hfrh);
    // The merge brings the text's styles, fonts and colours and puts the frame on the current page,
    // from where it goes again once its text has moved.
    int32_t sub = 0;
    if ((r = pgm_ghpgh(0, pgm_gchdoc(), -1, nullptr, &sub)) < 0 || !sub ||
        (r = mrg_doc(FT_TEXT, pgm_gchdoc(), hdoc, MRG_REFERENCED, 0)) != 0) {
        xmd_tforget();
        dsm_odelete(hdoc);
        return r < 0 ? reported(r) : 0;
    }
    uint32_t before = 0, after = 0;
    txt_info(hdst, &before, nullptr);
    if ((r = frame_text(loaded, &htmp)) >= 0)
        r = xmd_tpaste(frd.hfrh, hdst, htmp, insoff);
    const int32_t gone = dsm_isodel(dsm_unlink(loaded, sub), loaded);
    if (r >= 0 && gone < 0)
        r = gone;
    if (r < 0) {
        xmd_tforget();
        return reported(r);
    }
    txt_info(hdst, &after, nullptr);
    if (after > before)
        xmd_thyphen(hdst, insoff, insoff + int32_t(after - before));
    return 0;
}

}  // namespace clip
