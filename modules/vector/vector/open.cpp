// Opening the editor on the selected frame (converting a raster area or a line on request) and
// closing it, the objects written back or discarded with the conversion undone.
//
// Opening checks every record of the frame's objects before it takes them: a damaged group is
// refused and reported, and an opening that fails after a conversion undoes it. Closing writes the
// objects before the header, so a failure leaves the frame as it was and the editor open.

#include <cstring>
#include <vector>

#include "mstart.h"
#include "vector.h"
#include "vxk/alert.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/window.h"
#include "vxk/kutil.h"
#include "vxwin.h"

namespace vec {

namespace {

constexpr uint16_t kVectorFrames = 0x0F04, kRasterFrames = 0x0F10, kLineFrames = 0x0F08, kTextFrames = 0x0F01;
constexpr int16_t kAlertNoDocument = 43;

int32_t free_block(int32_t* h)
{
    int32_t r = 0;
    if (*h) {
        emm_ewrite(*h);
        r = emm_rel(*h);
        *h = 0;
    }
    return r;
}

void free_frames()
{
    if (s_frm.hsfrm)
        emm_rel(s_frm.hsfrm);
    s_frm.hsfrm = 0;
    s_frm.num = 0;
}

void free_objects()
{
    free_block(&hPathmem);
    pVvg = nullptr;
    size_path = 0;
}

// Undoes the conversion the opening made.
void undo_conversion()
{
    if (rasConv)
        ConvertVvgToRaster();
    else if (lifConv)
        ConvertVvgToLine();
    else if (vtxConv)
        DeleteVecFrame();
    rasConv = lifConv = vtxConv = 0;
}

// Takes up a selected raster area or line after the user's Yes; 1 taken, 0 passed over, else the
// search's or the conversion's failure.
int32_t offer(uint16_t mask, int16_t alert, int32_t (*convert)(), int* flag)
{
    const int32_t r = FindSelectedFrame(mask, 0, 1);
    if (r != 1)
        return r == -1 ? 0 : r;
    if (vec_alert(alert) != 1)
        return 0;
    if (convert() < 0)
        return -1;
    *flag = 1;
    ob.chimage = 1;
    return 1;
}

// The frame's objects into a new object block, made ready for editing.
int32_t take_objects()
{
    uint32_t size = 0;
    int32_t r = emm_size(fr.hdat, &size);
    if (r < 0)
        return r;
    OGR g;
    if (size < sizeof g || (r = emm_get(fr.hdat, 0, sizeof g, &g)) < 0)
        return r < 0 ? r : OGR_EDAMAGED;
    const uint64_t h = sizeof g + 8 * uint64_t{g.nsub};
    if (h > size)
        return OGR_EDAMAGED;
    std::vector<uint8_t> b;
    try {
        b.resize(size - h);
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
    if (!b.empty() && (r = emm_get(fr.hdat, uint32_t(h), uint32_t(b.size()), b.data())) < 0)
        return r;
    if ((r = prepare_objects(b, g.nsub)) < 0)
        return r;
    void* p = nullptr;
    if ((r = emm_alloc(uint32_t(b.size()), 0, &hPathmem, &p)) < 0)
        return r;
    std::memcpy(p, b.data(), b.size());
    pVvg = static_cast<int16_t*>(p);
    size_path = uint32_t(b.size());
    return emm_get(fr.hfrh, 0, sizeof tmpfrh, &tmpfrh);
}

}  // namespace

int16_t vec_alert(int32_t id)
{
    diaOpen = 1;
    const int16_t a = mst_alert(int16_t(id));
    diaOpen = 0;
    return a;
}

void free_selection()
{
    if (sob.svohsize > 0 || sob.hsVoh)
        free_block(&sob.hsVoh);
    sob.psvoh = nullptr;
    sob.svohsize = 0;
}

int32_t FindSelectedFrame(uint16_t mask, uint16_t sstate, int check)
{
    int32_t hspgh = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r < 0)
        return r;
    FRD d{};
    r = fre_one(hspgh, mask, int16_t(sstate), &d);
    if (r == -161) {
        vec_alert(11);
        return -2;
    }
    if (r == -160)
        return -1;
    if (r < 0)
        return r;
    if (check && (r = fre_change(&d)) != 0)
        return r == 160 ? -1 : r;
    fr = d;
    return 1;
}

void win_init()
{
    selectPoint = 0;
    free_selection();
    insPath.manipulation = 0;
    selsize = maxpoint = 0;
    ob.man = MAN_SELECT;
    ob.numkey = 0;
    pdef.create = 0;
    zoom = CLR{0, 0, kFull, kFull};
    firsttime = 1;
}

namespace {

int32_t editor_doc = 0;  // the document of the frame being edited

// Asked before the program ends or the editor's document closes: the close box's question.
int32_t end_work(int32_t hdoc)
{
    const HWND w = ord._sys.hwnd;
    if (!w || (hdoc && hdoc != editor_doc))
        return 1;
    wpClose(w);
    return ord._sys.hwnd ? 0 : 1;
}

void editor_gone()
{
    ord._sys.hwnd = nullptr;
    dem_holdwork(end_work, 0);
}

}  // namespace

int32_t create_editor(uint32_t width, uint32_t height)
{
    win_init();
    char title[81] = "";
    LoadStringA(_hModule, 3, title, sizeof title);
    evn_redirect(VEC_ID, EV_MENU, 1);
    wcb_redirect(VEC_ID, 1);
    frDim = height ? float(double(width) / height) : 1.0f;
    cur_size = total_size;
    HWND w = CreateWindowExA(0, "Vector", title, 0xFD0000, wplace.left, wplace.top, wplace.right, wplace.bottom,
                             usi_gthwnd(), nullptr, _hModule, nullptr);
    if (!w) {
        evn_redirect(VEC_ID, EV_MENU, 0);
        wcb_redirect(VEC_ID, 0);
        return -1;
    }
    ord._sys.hwnd = w;
    editor_doc = pgm_gchdoc();
    dem_holdwork(end_work, 1);
    ShowWindow(w, SW_SHOWNORMAL);
    UpdateWindow(w);
    enable_velmora(0);
    return 0;
}

int32_t CreateVectWindow()
{
    state_open();
    if (!pgm_gchdoc()) {
        fom_alert(kAlertNoDocument);
        return 0;
    }
    int32_t r = FindSelectedFrame(kVectorFrames, 0, 1);
    if (r == 1)
        ob.chimage = 1;
    if (r == -1)
        r = offer(kRasterFrames, 10, conv_rasterframe, &rasConv);
    if (r == 0)
        r = offer(kLineFrames, 13, conv_lineframe, &lifConv);
    if (r == 0 && (r = FindSelectedFrame(kTextFrames, 0, 1)) == 1) {
        // The text frame's own question: Cancel ends the opening.
        if (vec_alert(14) != 1)
            return 0;
        if (ConvertVtxFrame(fr) < 0)
            return -1;
        vtxConv = 1;
        ob.chimage = 1;
    } else if (r == -1) {
        r = 0;
    }
    if (r == -2)
        return 0;
    if (r < 0 && r != -1)
        return -1;
    if (r != 1) {
        vec_alert(12);
        return 0;
    }
    if (FindSelectedFrame(kVectorFrames, 0, 0) != 1 || (r = get_allframes(0)) < 0) {
        undo_conversion();
        return -1;
    }
    if ((r = take_objects()) < 0) {
        fom_stat(r);
        free_objects();
        free_frames();
        undo_conversion();
        return -1;
    }
    if (create_editor(total_size.w, total_size.h) < 0) {
        free_objects();
        free_frames();
        undo_conversion();
        return -1;
    }
    // A turned frame's angle goes into its objects, each about its own centre. This waits for the
    // window: group members are turned through its pixels.
    if (deg != 0.0) {
        select_all_objects();
        RotateObject(deg, 108);
        deselect_all_objects();
    }
    return 1;
}

int32_t CloseVectWindow()
{
    HWND w = ord._sys.hwnd;
    RECT wr{};
    if (GetWindowRect(w, &wr))
        wplace = RECT{wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top};
    // The objects first: a failure leaves the frame as it was and the editor open.
    OGR g;
    int32_t r = emm_get(fr.hdat, 0, sizeof g, &g);
    const uint32_t h = uint32_t(sizeof g + 8 * g.nsub);
    if (r < 0 || (r = emm_resz(fr.hdat, h + size_path, nullptr)) < 0 || (r = emm_put(fr.hdat, h, size_path, pVvg)) < 0) {
        stat = r;
        fom_stat(r);
        return -1;
    }
    FRH f;
    if ((r = emm_get(fr.hfrh, 0, sizeof f, &f)) >= 0) {
        std::memcpy(&f.xpos, &tmpfrh.xpos, offsetof(FRH, angle) - offsetof(FRH, xpos));
        r = emm_put(fr.hfrh, 0, sizeof f, &f);
    }
    if (r < 0) {
        stat = r;
        fom_stat(r);
        return -1;
    }
    if (rasConv)
        dsm_odelete(hRasSeg);
    if (lifConv)
        dsm_odelete(hLifSeg);
    rasConv = lifConv = vtxConv = 0;
    free_objects();
    enable_velmora(1);
    if (dom_mark(fr.hfrh) >= 0)
        pgo_rdmark(reinterpret_cast<HWND>(-1));
    usi_sthwnd(whprev);
    DestroyWindow(w);
    editor_gone();
    evn_redirect(VEC_ID, EV_MENU, 0);
    wcb_redirect(VEC_ID, 0);
    if (HWND app = wind_getapp())
        SetFocus(app);
    HWND doc = nullptr;
    if (pgm_wi(0, &doc, nullptr) >= 0)
        wim_redraw(doc, nullptr);
    return 0;
}

int32_t close_editor()
{
    if (CloseVectWindow() < 0)
        return -1;
    if (vecPalette)
        DeleteObject(vecPalette);
    vecPalette = nullptr;
    free_selection();
    free_frames();
    noWindow = 1;
    return 0;
}

void PathClose()
{
    // A lone start of Add Point is not kept in the object written back.
    if (ob.man == MAN_PATH && insPath.manipulation == 2 && insPath.isset && ord._sys.hwnd)
        CheckAddPoint(movePathx, movePathy);
    free_points();
    ob.man = MAN_SELECT;
    if (ord._sys.hwnd)
        InvalidateRect(ord._sys.hwnd, nullptr, TRUE);
    insPath.manipulation = insPath.numpoint = 0;
}

int32_t wpClose(HWND hwnd)
{
    // Closing, or asking about it, ends what the mouse had begun: no half-made shape is kept.
    end_pending(hwnd);
    const int16_t a = vec_alert(1);
    ob.man = MAN_PATH;
    PathClose();
    EVD e{};
    e.t = EVT{EV_SUBCHG, 0, mod_mbh.modnum, 0, 0};
    evn_event(VEC_ID, &e);
    if (a == 1) {
        if (close_editor() == 0)
            enable_velmora(1);
    } else if (a == 2) {
        evn_redirect(VEC_ID, EV_MENU, 0);
        wcb_redirect(VEC_ID, 0);
        if (vecPalette)
            DeleteObject(vecPalette);
        vecPalette = nullptr;
        free_selection();
        usi_sthwnd(whprev);
        noWindow = 1;
        DestroyWindow(hwnd);
        editor_gone();
        free_objects();
        free_frames();
        undo_conversion();
        enable_velmora(1);
        if (HWND app = wind_getapp())
            SetFocus(app);
        HWND doc = nullptr;
        if (pgm_wi(0, &doc, nullptr) >= 0)
            wim_redraw(doc, nullptr);
    }
    return 0;
}

}  // namespace vec
