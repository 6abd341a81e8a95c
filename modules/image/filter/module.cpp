// The filter host: the image-filter plug-ins the user loads, shown in the module box by their
// button images, applied to the selected frame (converted into a picture frame first when it
// holds none, filtered through its mask when it is a mask group), and kept as list files.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "beside.h"
#include "bmpconv.h"
#include "filter.h"
#include "filterres.h"
#include "fltapi.h"
#include "fltlist.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/elements.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/fsel.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/library.h"
#include "vxwin/resources.h"

namespace {

// Keeps the loaded plug-in libraries as entries in one memory block and turns clicks in the module
// box into operations on that list or on the selected frame. A click comes in through mod_event,
// passes ev_mbox_main and ends in one command, which reads the list afresh through entries().
// Scroll position and selected row live in mbox_main, and selected() turns them into the entry a
// command works on. mod_init has to create the list block before a filter can be loaded; mod_exit
// unloads the filters before it frees that block. Filtering a mask group works on copies and swaps
// the finished picture in last.
constexpr uint32_t kFltId = 0x5F464C54;  // '_FLT'
// button() takes each help text from the distance to kAdd: 15 gives IDS_ITEMHELP, 20 gives
// IDS_ITEMHELP + 5. Renumbering an item shifts its help text.
constexpr uint8_t kAdd = 15, kRemove = 16, kApply = 17, kLoadSave = 18, kInfo = 19, kAbout = 20;
// Five rows of 36 pixels fill the 180 pixels of the list item in boxdef; flt_draw steps by the
// same 36, so these values change together.
constexpr int kRows = 5;
constexpr int kPlanePath = 19;  // the setup's "PlanePath"
constexpr uint16_t kAnyFrame = 0x7F5F, kPictureFrame = 0x0F02;
constexpr uint8_t kMaskGroup = 4;
constexpr int16_t kFullCopy = 4;
constexpr uint8_t kFourPlanes = 0x03;  // BMP sstat of a CMYK part

constexpr CONVDLG kConvert{IDD_CONVERT, IDC_RES, IDC_MONO, IDC_CONVOK, IDC_CONVCANCEL, ALR_PRISMDOT, false};

// One loaded filter. The list lives in a memory block; the instance makes it memory only.
struct FDSR {
    // Set by the filter itself during FLT_INIT; no two entries share it.
    uint32_t fltID;
    // Holds one library reference, given back by unload().
    HMODULE hFlt;
    // The button image, a raster laid out as flt_ord describes; the entry owns it.
    int32_t hImg;
};

struct MBOX_MAIN {
    MB_HD hd;
    MB_CLIP clip;
};

VX_MBOX_PACKED_BEGIN
struct BoxDef {
    _MBOX box;
    _SMHD head;
    _SMDEF list;
    _MITEM items[7];
};
VX_MBOX_PACKED_END

constexpr _MITEM button(int16_t item, int16_t x, int16_t y)
{
    return _MITEM{MIT_ICON, item, x, y, 36, 36, int16_t(IDS_ITEMHELP + item - kAdd)};
}

// The item count 7 stands in the head, in the list's byte size and in the array bound, so one more
// button changes all three.
const BoxDef boxdef = {
    {MBOX_VERSION, 1, IDS_BOX, 110, 281, IDS_BOXHELP},
    {0, 7, 2, 2, 25, 21, IDB_BOX, IDB_BOXSEL, IDS_GROUPHELP},
    {uint32_t(sizeof(_SMDEF) + 7 * sizeof(_MITEM))},
    {{MIT_CLIP, 0, 2, 25, 106, 180, IDS_LISTHELP}, button(kAdd, 0, 208), button(kRemove, 37, 208),
     button(kApply, 74, 208), button(kLoadSave, 0, 245), button(kInfo, 37, 245), button(kAbout, 74, 245)},
};

MBHAND mod_mbh{};
MBOX_MAIN mbox_main{};
int32_t hlst = 0;
// The layout shared by the button images. It has no buffer of its own: users copy it and put an
// image handle into bufh.
ORD flt_ord{};

SLD& sld() { return mbox_main.clip.sld; }

// ---- the list ----

std::vector<FDSR> entries()
{
    // A copy, so a caller can go on with it while the block is resized. A block that cannot be
    // read looks like an empty list.
    std::vector<FDSR> v;
    uint32_t size = 0;
    if (!hlst || emm_size(hlst, &size) < 0)
        return v;
    v.resize(size / sizeof(FDSR));
    if (!v.empty() && emm_get(hlst, 0, uint32_t(v.size() * sizeof(FDSR)), v.data()) < 0)
        v.clear();
    return v;
}

int32_t count() { return int32_t(entries().size()); }

// The entry the commands act on, -1 without a selection.
int32_t selected()
{
    // sel is a row and slindex the entry in the top row: row 2 with slindex 3 is entry 5.
    // Scrolling leaves the row selected, so the entry behind it changes.
    const int32_t e = mbox_main.clip.sel < 0 ? -1 : sld().slindex + mbox_main.clip.sel;
    return e >= 0 && e < count() ? e : -1;
}

FILTER_ENTRY entry_of(HMODULE lib) { return reinterpret_cast<FILTER_ENTRY>(GetProcAddress(lib, "filter_entry")); }

// -1 when the plug-in answered a negative value or has no filter_entry, else 0.
int32_t call_filter(int32_t index, int16_t fnc, void* block)
{
    const std::vector<FDSR> v = entries();
    if (index < 0 || index >= int32_t(v.size()))
        return -1;
    const FILTER_ENTRY fn = entry_of(v[size_t(index)].hFlt);
    if (!fn)
        return -1;
    // Positive answers are folded into 0, so callers can test for != 0 alone.
    return fn(fnc, block) < 0 ? -1 : 0;
}

// Finds the same filter under another file name, which the comparison of module handles in
// load_filter cannot.
bool flt_doexist(uint32_t id)
{
    for (const FDSR& f : entries())
        if (f.fltID == id)
            return true;
    return false;
}

// The last entry shown in the last row and selected (none when the list is empty).
void show_last()
{
    // With 7 entries, 5 are shown from slindex 2 and row 4 is selected; with 3 entries, slindex is
    // 0 and row 2 is selected.
    SLD& s = sld();
    s.nentry = count();
    s.nobj = std::min(s.nentry, kRows);
    s.slindex = s.nentry - s.nobj;
    mbox_main.clip.sel = int16_t(s.nentry ? s.nentry - s.slindex - 1 : -1);
}

void flt_addimg() { show_last(); }

// The entry's image freed, operation 10 called and its library freed; the entry itself stays.
void unload(const FDSR& f)
{
    if (f.hImg)
        emm_rel(f.hImg);
    // FLT_EXIT runs the filter's own code, so it has to come before FreeLibrary unmaps it.
    if (const FILTER_ENTRY fn = entry_of(f.hFlt))
        fn(FLT_EXIT, nullptr);
    FreeLibrary(f.hFlt);
}

int32_t remove_entry(int32_t index)
{
    std::vector<FDSR> v = entries();
    if (index < 0 || index >= int32_t(v.size()))
        return -1;
    // Taken out before the erase, since unload() needs the handles after the entry has left the
    // list.
    const FDSR f = v[size_t(index)];
    v.erase(v.begin() + index);
    int32_t r = emm_resz(hlst, uint32_t(v.size() * sizeof(FDSR)), nullptr);
    if (r >= 0 && !v.empty())
        r = emm_put(hlst, 0, uint32_t(v.size() * sizeof(FDSR)), v.data());
    if (r < 0)
        return r;
    // Unloaded only after the list is stored without it, so that no entry names a library that is
    // gone.
    unload(f);
    show_last();
    return 0;
}

int32_t load_filter(const char* path)
{
    // The library is loaded, initialised with an image of its own and then appended; a failure
    // undoes the steps before it. A filter that is already listed is reported but answers 0, so a
    // caller loading several goes on with the next.
    HMODULE lib = LoadLibraryA(path);
    if (!lib)
        return -1;
    // The same file again comes back as the listed instance: nothing of it may be called.
    for (const FDSR& f : entries())
        if (f.hFlt == lib) {
            mst_alert(ALR_EXISTS, path);
            // LoadLibraryA counted a second reference to the same module; this gives it back and
            // leaves the listed entry's reference alone.
            FreeLibrary(lib);
            return 0;
        }
    ORD ord = flt_ord;
    int32_t himg = 0;
    int32_t r = emm_alloc(ord_memsize(&ord), 0, &himg, nullptr);
    if (r < 0) {
        FreeLibrary(lib);
        return r;
    }
    ord.bufh = himg;
    const FILTER_ENTRY fn = entry_of(lib);
    FIPB pb{sizeof(FIPB), FLT_VERSION, 0, &ord, lib, usi_gthwnd(), 0};
    if (!fn || fn(FLT_INIT, &pb) < 0) {
        emm_rel(himg);
        FreeLibrary(lib);
        return -1;
    }
    // The id is known only after FLT_INIT has filled the block, so a duplicate found here is
    // already initialised and needs FLT_EXIT too.
    if (flt_doexist(pb.flt_id)) {
        // Its preview class and whatever else it made go with it.
        mst_alert(ALR_EXISTS, path);
        emm_rel(himg);
        fn(FLT_EXIT, nullptr);
        FreeLibrary(lib);
        return 0;
    }
    const FDSR f{pb.flt_id, lib, himg};
    uint32_t size = 0;
    // size is the old length and therefore also the offset of the new entry.
    if ((r = emm_size(hlst, &size)) < 0 || (r = emm_resz(hlst, size + uint32_t(sizeof f), nullptr)) < 0 ||
        (r = emm_put(hlst, size, sizeof f, &f)) < 0) {
        if (r < 0 && emm_size(hlst, &size) >= 0 && size % sizeof f)
            emm_resz(hlst, size - size % uint32_t(sizeof f), nullptr);
        unload(f);
        return r;
    }
    flt_addimg();
    return 0;
}

// The file selector over the plane folder; 0 chosen, 1 cancelled, negative on failure.
int32_t choose(int title, uint16_t flags, const char* ext, void* out)
{
    // What out points to depends on the flags: get_filter passes IFS_MULTI and a handle for a name
    // list, save_filter a path buffer of FSEL_PATHLEN characters.
    char head[80] = "", exts[1][FSEL_PATHLEN] = {}, name[FSEL_PATHLEN] = "";
    LoadStringA(_hModule, UINT(title), head, sizeof head);
    std::snprintf(exts[0], sizeof exts[0], "%s", ext);
    return fsel_choose(flags, kPlanePath, head, exts, 1, name, out);
}

int32_t get_filter()
{
    int32_t hnames = 0;
    int32_t r = choose(IDS_LOADFILTER, IFS_MULTI, "VPF", &hnames);
    if (r != 0)
        return r < 0 ? r : 0;
    // The names are copied out, so the selector's block is closed and released before any filter
    // is loaded.
    std::vector<std::string> paths;
    void* adr = nullptr;
    uint32_t size = 0;
    if ((r = emm_read(hnames, &adr, &size)) >= 0) {
        auto* l = static_cast<FNLST*>(adr);
        // Name i must lie wholly inside the block. The test against sizeof(FNLST) comes first
        // because the unsigned subtraction would wrap on a shorter block.
        for (uint32_t i = 0; size >= sizeof(FNLST) && i < l->nfiles && (i + 1) * FSEL_PATHLEN <= size - sizeof(FNLST); ++i) {
            char path[FSEL_PATHLEN * 2];
            if (fim_fsmake(path, l->path, fnlst_name(l, i), sizeof path) >= 0)
                paths.emplace_back(path);
        }
        emm_eread(hnames);
    }
    emm_rel(hnames);
    // Loaded from the last name to the first: a, b, c go in as c, b, a, and if all are new,
    // show_last() leaves a selected. The first failure stops the rest.
    for (auto it = paths.rbegin(); r >= 0 && it != paths.rend(); ++it)
        r = load_filter(it->c_str());
    // Redrawn after a failure too, since earlier files of the batch may have been added.
    DRAW_SM(&mbox_main.hd);
    return r;
}

int32_t delete_filter()
{
    const int32_t e = selected();
    if (e < 0) {
        mst_alert(ALR_NOFILTER);
        return 0;
    }
    const int32_t r = remove_entry(e);
    DRAW_SM(&mbox_main.hd);
    return r;
}

int32_t info_filter()
{
    const int32_t e = selected();
    if (e < 0)
        return 0;
    FNPB pb{sizeof(FNPB), usi_gthwnd()};
    return call_filter(e, FLT_INFO, &pb);
}

// ---- list files ----

int32_t save_lst(const char* path)
{
    std::vector<std::string> paths;
    for (const FDSR& f : entries()) {
        char name[FSEL_PATHLEN + 1] = "";
        // An entry keeps no path, so the system is asked where the library was loaded from.
        GetModuleFileNameA(f.hFlt, name, sizeof name);
        paths.emplace_back(name);
    }
    const std::vector<uint8_t> bytes = fltlist::pack(paths);
    return ras::write_beside(path, [&](int fh) { return fim_fwrite(fh, uint32_t(bytes.size()), bytes.data()); });
}

int32_t load_lst(char* path)
{
    int fh = -1;
    int32_t r = fim_fopen(path, 0, &fh);
    if (r < 0)
        return r;
    int32_t size = 0;
    std::vector<uint8_t> data;
    if ((r = fim_fsize(fh, &size)) >= 0 && size > 0) {
        data.resize(size_t(size));
        r = fim_fread(fh, uint32_t(size), data.data());
    }
    // Closed before the result is tested, so a failed read does not leave the file open.
    fim_fclose(fh);
    if (r < 0)
        return r;
    std::vector<std::string> paths;
    // The whole file is parsed before the loaded list is touched; a wrong file leaves the current
    // filters in place.
    if (fltlist::parse(data.data(), data.size(), paths) < 0)
        return -1;
    if (count() > 0) {
        const int16_t a = mst_alert(ALR_MERGE);
        // Answer 1 adds the file's filters to the loaded ones, 2 removes the loaded ones first,
        // and anything else changes nothing.
        if (a != 1 && a != 2)
            return 0;
        if (a == 2)
            while (count() > 0 && (r = remove_entry(count() - 1)) >= 0) {
            }
        if (r < 0)
            return r;
    }
    // Filters already listed answer 0 and do not stop the loop. After a real failure, those loaded
    // so far stay.
    for (const std::string& p : paths)
        if ((r = load_filter(p.c_str())) < 0)
            break;
    return r;
}

int32_t save_filter()
{
    bool save = false;
    // With an empty list there is nothing to save, so the question is skipped and the command
    // loads.
    if (count() > 0) {
        const int16_t a = mst_alert(ALR_LOADSAVE);
        if (a != 1 && a != 2)
            return 0;
        save = a == 2;
    }
    char path[FSEL_PATHLEN] = "";
    int32_t r = choose(save ? IDS_SAVELIST : IDS_LOADLIST, save ? IFS_SAVE : 0, "SAV", path);
    if (r != 0)
        return r < 0 ? r : 0;
    r = save ? save_lst(path) : load_lst(path);
    DRAW_SM(&mbox_main.hd);
    // A wrong list file ends quietly (-1); the file's own failures are told.
    if (r < -1)
        fom_stat(r);
    return r;
}

// ---- applying a filter ----

int32_t first_frame(int32_t group, int32_t* pf)
{
    // *pf is overwritten by each object looked at; it names a frame only when the answer is 0.
    uint32_t n = 0;
    int32_t r = dsm_lstnum(group, &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        GSH g{};
        if ((r = dsm_lstsub(group, i, pf)) >= 0 && (r = emm_get(*pf, 0, sizeof g, &g)) >= 0 && g.type == RK_FRH)
            return 0;
    }
    return r < 0 ? r : DSM_ENOTFOUND;
}

int32_t picture_of(int32_t hfrh, int32_t* phbmh)
{
    uint8_t type = 0, stype = 0;
    const int32_t r = dom_frtype(hfrh, &type, &stype, phbmh);
    return r < 0 ? r : type == RK_BMH && *phbmh ? 0 : DSM_EKIND;
}

// Frame hfrh drawn alone into the target, linked into the page for the moment.
int32_t draw_mskframe(int32_t hfrh, int32_t hspgh, const CLR* area, ORD* ord)
{
    int32_t r = dsm_link(hfrh, hspgh);
    if (r < 0)
        return r;
    // The unlink follows even when drawing failed, or the borrowed frame would stay on the page. A
    // drawing error takes precedence over an unlink error.
    r = draw_frame(hfrh, area, ord);
    const int32_t u = dsm_unlink(hfrh, hspgh);
    return r < 0 ? r : u < 0 ? u : 0;
}

// Objects made along the way, deleted unless kept.
struct Made {
    // An object is kept by popping it or setting its slot to 0 once something else owns it.
    std::vector<int32_t> objects;
    ~Made()
    {
        for (int32_t h : objects)
            if (h)
                dsm_odelete(h);
    }
};

// The raster of the recomposed group: F' then the filtered group drawn into a new 32-bit part.
int32_t recompose(int32_t hfrh, int32_t group_copy, int32_t fcopy, int32_t hspgh, uint32_t w, uint32_t h,
                  bool* keep, int32_t* phbmp, uint32_t* pw, uint32_t* ph)
{
    ORD screen = *ord_std();
    screen._sys = ORDSYS{};
    CLR doc{};
    int32_t r = frame_position(&screen, hfrh, &doc);
    if (r < 0)
        return r;
    uint32_t mw = 0, mh = 0;
    {
        MeasureSlotGuard slot(MEA_BASE2);
        mca_mset(MEA_BASE2, 254, 10000);
        mw = mca_mu(doc.w, MEA_BASE, MEA_BASE2, 0, 0);
        mh = mca_mu(doc.h, MEA_BASE, MEA_BASE2, 0, 0);
    }
    // Both values are divisors just below, so a frame without measurable extent ends here.
    if (!mw || !mh)
        return -4;
    const uint32_t rx = uint32_t(mca_qmul(int32_t(w), 1000000, int32_t(mw)));
    const uint32_t ry = uint32_t(mca_qmul(int32_t(h), 1000000, int32_t(mh)));
    int32_t hbmh = 0, part = 0;
    BMP old{};
    // The handle of the raster part is read from the four bytes directly behind the BMH header.
    if ((r = picture_of(hfrh, &hbmh)) < 0 || (r = emm_get(hbmh, sizeof(BMH), 4, &part)) < 0 ||
        (r = emm_get(part, 0, sizeof old, &old)) < 0)
        return r;
    *keep = old.esize == 3 && rx == ry;

    ORD ord{};
    // One resolution serves both directions, the larger of the two, so neither loses pixels: 300
    // and 200 draw at 300.
    ord.dpix = ord.dpiy = std::max(rx, ry);
    ord.nplanes = 1;
    ord.esize = 3;
    ord.mode = 4;
    ord.docplane = -1;
    CLR pix{};
    // Needs the resolution set above; the pixel box it returns gives the new raster its size and
    // is the area both frames are drawn with.
    if ((r = mca_frsize(&ord, hfrh, &pix.x, &pix.y, &pix.w, &pix.h, 3)) < 0)
        return r;
    ord.width = pix.w;
    ord.height = pix.h;
    ord_swidth(&ord);
    const uint32_t size = ord_memsize(&ord);
    // The second test keeps the header plus the raster from wrapping around in 32 bits.
    if (size == 0xFFFFFFFF || size > 0xFFFFFFFF - sizeof(BMP))
        return -4;
    // The handle goes straight to the caller, which deletes the part if a later step fails.
    if ((r = dsm_ocreate(RK_BMP, 0, phbmp)) < 0)
        return r;
    BMP head{};
    void* adr = nullptr;
    uint32_t got = 0;
    // The block is enlarged first, then the header is read, altered and written back, so fields
    // not named here keep their values.
    if ((r = emm_resz(*phbmp, uint32_t(sizeof head + size), nullptr)) < 0 ||
        (r = emm_get(*phbmp, 0, sizeof head, &head)) < 0)
        return r;
    head.hd.sstat &= uint8_t(~kFourPlanes);
    head.esize = 3;
    head.ctype = 0;
    head.htlt = 0;
    if ((r = emm_put(*phbmp, 0, sizeof head, &head)) < 0 || (r = emm_write(*phbmp, &adr, &got)) < 0)
        return r;
    // The pixels start right behind the header, and drawing writes straight into the opened block.
    ord.pbase = static_cast<uint8_t*>(adr) + sizeof head;
    fill_paper(&ord, static_cast<uint8_t*>(ord.pbase), size);
    // The order matters: the unfiltered copy goes down first and the filtered group over it, so
    // the original still shows where the mask lets nothing through. Swapped, the copy would cover
    // the result.
    r = draw_mskframe(fcopy, hspgh, &pix, &ord);
    if (r >= 0)
        r = draw_mskframe(group_copy, hspgh, &pix, &ord);
    emm_ewrite(*phbmp);
    *pw = pix.w;
    *ph = pix.h;
    return r;
}

// The filter on the group's first picture, the group recomposed through its mask. Everything is
// made aside and swapped in at the end, so that a failure leaves the group as it was.
int32_t masked(int32_t index, int32_t group, int32_t hspgh)
{
    Made made;
    // copy is the duplicate group, fc and pc its first frame and that frame's picture. f is the
    // original frame and fcopy its duplicate, the F' of the comments.
    int32_t copy = 0, fc = 0, pc = 0, f = 0, fcopy = 0, r = 0;
    uint32_t w = 0, h = 0;
    if ((r = dsm_ocopy(group, &copy, nullptr, kFullCopy)) < 0)
        return r;
    made.objects.push_back(copy);
    if ((r = first_frame(copy, &fc)) < 0 || (r = picture_of(fc, &pc)) < 0 ||
        (r = pic_info(pc, nullptr, nullptr, &w, &h)) < 0 || (r = dsm_unlink(pc, fc)) < 0)
        return r;
    // Once unlinked, the picture no longer goes away with the group's copy, so it is noted by
    // itself until it is linked back below.
    made.objects.push_back(pc);
    FDPB pb{sizeof(FDPB), pc, usi_gthwnd()};
    if ((r = call_filter(index, FLT_EXEC, &pb)) != 0)
        return r;
    if ((r = dsm_link(pc, fc)) < 0)
        return r;
    made.objects.pop_back();
    if ((r = first_frame(group, &f)) < 0 || (r = dsm_ocopy(f, &fcopy, nullptr, kFullCopy)) < 0)
        return r;
    made.objects.push_back(fcopy);

    bool keep = false;
    int32_t part = 0, hbmh = 0, fresh = 0;
    uint32_t pw = 0, ph = 0;
    // Measured on F', which stands where F stands: measuring notes the covered area in the frame.
    r = recompose(fcopy, copy, fcopy, hspgh, w, h, &keep, &part, &pw, &ph);
    // Noted before r is tested, because recompose can fail after creating the part. A part that
    // was never created is 0 and is skipped.
    made.objects.push_back(part);
    if (r < 0 || (r = picture_of(f, &hbmh)) < 0)
        return r;
    // A 1 or 8-bit picture (its colour table) or one of unequal resolutions is not kept.
    r = keep ? dsm_ocopy(hbmh, &fresh, nullptr, kFullCopy) : dsm_ocreate(RK_BMH, 0, &fresh);
    if (r < 0)
        return r;
    made.objects.push_back(fresh);
    if ((r = pic_set(fresh, part, pw, ph)) < 0)
        return r;
    // The slots are now copy, fcopy, part and fresh, so size() - 2 is the part. Another push in
    // between would clear the wrong slot.
    made.objects[made.objects.size() - 2] = 0;  // the part belongs to the picture now
    if ((r = dsm_unlink(hbmh, f)) < 0)
        return r;
    if ((r = dsm_link(fresh, f)) < 0) {
        // Puts the old picture back; fresh is still noted and gets deleted on return.
        dsm_link(hbmh, f);
        return r;
    }
    // fresh belongs to the frame now, so its slot takes the replaced picture, which is deleted on
    // return.
    made.objects.back() = hbmh;
    dom_mark(group);
    pgo_rdmark(nullptr);
    return 0;
}

int32_t execute_filter()
{
    const int32_t index = selected();
    if (index < 0) {
        mst_alert(ALR_NOFILTER);
        return 0;
    }
    FRD frd{};
    if (xmd_fframe(kAnyFrame, 0, &frd) == 1)
        return 0;
    // An empty picture has nothing to filter: the kernel says so before any dialog opens. Other
    // frames are first converted into a picture of what they show, so they need no content.
    if (frd.type == RK_BMH && dom_echeck(frd.hfrh) != 0) {
        if (xmd_fframe(kPictureFrame, 1, &frd) == 1)
            return 0;
    }
    int32_t hspgh = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r < 0)
        return r;
    if (frd.type == RK_FRH && frd.stype == kMaskGroup) {
        int32_t f = 0, p = 0;
        // A mask group whose first frame holds no picture falls through and is converted as a
        // whole, like other frames.
        if (first_frame(frd.hfrh, &f) >= 0 && picture_of(f, &p) >= 0)
            return masked(index, frd.hfrh, hspgh);
    }
    if (frd.type != RK_BMH) {
        fimg_convert(kConvert);
        // The selection is read again so that frd names the converted picture. If no picture frame
        // is selected afterwards, the command ends without an error.
        if (fre_one(hspgh, kPictureFrame, FRS_SELECTED, &frd) < 0 || frd.type != RK_BMH)
            return 0;
    }
    FDPB pb{sizeof(FDPB), frd.hdat, usi_gthwnd()};
    if ((r = call_filter(index, FLT_EXEC, &pb)) != 0)
        return r;
    dom_mark(frd.hfrh);
    pgo_rdmark(nullptr);
    return 0;
}

// ---- the box ----

void flt_draw(ORD* box, int16_t)
{
    const std::vector<FDSR> v = entries();
    for (int32_t row = 0; row < kRows; ++row) {
        const int32_t e = sld().slindex + row;
        // Rows are filled from the top, so the first one without an entry ends the drawing.
        if (e < 0 || e >= int32_t(v.size()) || e >= sld().nentry)
            break;
        ORD src = flt_ord;
        src.bufh = v[size_t(e)].hImg;
        // Entry slindex + 2 is drawn at y = 27 + 72 = 99.
        CLR clip{19, 27 + 36 * row, FLT_BUTTON_W, FLT_BUTTON_H};
        usi_bitblit(&src, box, &clip, 3, 0, 0, int32_t(FLT_BUTTON_W), int32_t(FLT_BUTTON_H), clip.x, clip.y);
    }
}

void ev_list(int32_t spec2, int32_t slpos)
{
    SLD& s = sld();
    // The highest slindex that still fills the rows: 7 entries with 5 shown give 2, a list that
    // fits gives 0.
    const int32_t top = std::max(0, s.nentry - s.nobj);
    if (spec2 == MBS_UP)
        s.slindex = std::max(0, s.slindex - 1);
    else if (spec2 == MBS_DOWN)
        s.slindex = std::min(top, s.slindex + 1);
    else if (spec2 == MBS_SLIDER)
        s.slindex = std::clamp(slpos, 0, top);
    else if (spec2 == MBS_PAGEUP)  // the bar above or below the slider: a page
        s.slindex = std::max(0, s.slindex - s.nobj);
    else if (spec2 == MBS_PAGEDOWN)
        s.slindex = std::min(top, s.slindex + s.nobj);
    else if (spec2 >= 3) {
        // Only rows that show an entry can be selected.
        const int32_t row = std::min({spec2 - 3, s.nobj - 1, s.nentry - 1 - s.slindex});
        // Rows count from 3, so 5 means row 2. With 3 entries a click on 7 is pulled back to row
        // 2, the last entry. Clicking the selected row again clears the selection, and an empty
        // list gives -1.
        mbox_main.clip.sel = int16_t(row == mbox_main.clip.sel || row < 0 ? -1 : row);
    }
    DRAW_SM(&mbox_main.hd);
}

int32_t ev_mbox_main(EVD* evd)
{
    if (evd->t.spec0 != 0)
        return 0;
    if (evd->t.spec1 == uint32_t(MIT_CLIP)) {
        ev_list(int32_t(evd->t.spec2), evd->slpos);
        return 0;
    }
    if (evd->t.spec1 != uint32_t(MIT_ICON))
        return 0;
    const uint8_t item = uint8_t(evd->t.spec2);
    pmo_sel(&mbox_main.hd, item, 1);
    switch (item) {
    case kAdd: get_filter(); break;
    case kRemove: delete_filter(); break;
    case kApply: execute_filter(); break;
    case kLoadSave: save_filter(); break;
    // kInfo passes no list entry; kAbout is the button that asks the selected filter about itself.
    case kInfo: info_vrgframe(); break;
    case kAbout: info_filter(); break;
    default: break;
    }
    pmo_desel(&mbox_main.hd, item, 1);
    // Not the command's result: the dispatcher reads an answer of 1 as "end the program".
    return 0;
}

int32_t ev_intern(EVD* evd)
{
    if (evd->t.spec1 == 9)
        DRAW_SM(&mbox_main.hd);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        DRAW_SM(&mbox_main.hd);
    }
    evn_update(0);
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    mst_mbhand(&mod_mbh, kFltId, 0, &boxdef);
    // Set before mst_init receives the structure, as is the box pointer below.
    mod_mbh.pd = flt_draw;
    mbox_main = MBOX_MAIN{};
    mbox_main.clip.sld = SLD{0, 0, 0};
    mbox_main.clip.sel = -1;
    mod_mbh.pmbox[0] = &mbox_main.hd;
    flt_ord = *ord_std();
    flt_ord._sys = ORDSYS{};
    flt_ord.bufh = 0;
    flt_ord.pbase = nullptr;
    flt_ord.width = FLT_BUTTON_W;
    flt_ord.height = FLT_BUTTON_H;
    flt_ord.esize = 3;
    flt_ord.nplanes = 1;
    ord_swidth(&flt_ord);
    const int32_t placed = mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL);
    if (placed < 0)
        return placed;
    hlst = 0;
    // The list starts as a block of no bytes that load_filter enlarges entry by entry. If it
    // cannot be made, the box already placed is withdrawn.
    if (emm_alloc(0, 0, &hlst, nullptr) < 0) {
        hlst = 0;
        mst_exit(&mod_mbh);
        return -1;
    }
    // Comes last, so no failure path above has to unregister it.
    register_histogram();
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*)
{
    const int32_t r = fom_stat(pmo_rel(int32_t(kFltId)));
    // The filters go whatever the bar said: nothing else would unload them.
    std::vector<FDSR> v = entries();
    // The filters are unloaded in reverse, the one loaded last going first.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        unload(*it);
    if (hlst)
        emm_rel(hlst);
    hlst = 0;
    unregister_histogram();
    for (HBITMAP* b : {&mod_mbh.nrmbmp, &mod_mbh.selbmp})
        if (*b) {
            DeleteObject(*b);
            *b = nullptr;
        }
    // Only the result of releasing the box is reported, after everything else has been freed.
    return r < 0 ? -1 : 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    switch (evd->t.type) {
    case EV_CLIP: return evn_cldefault(evd);
    case EV_INTERN: return ev_intern(evd);
    case EV_MODCHG: return ev_modchg(evd);
    case EV_MBOX: return ev_mbox_main(evd);
    default: return EV_NOTCONSUMED;
    }
}

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
