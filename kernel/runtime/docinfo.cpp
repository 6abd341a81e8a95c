// Document information: the block of descriptive texts a document carries as module data, made on
// demand, stamped with the modifier before a save, shown and edited in its dialog, and the title
// that document windows show.

#include "vxk/docinfo.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "resource.h"
#include "store/access.h"
#include "store/docfield.h"
#include "vxk/alert.h"
#include "vxk/date.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/form.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/path.h"
#include "vxwin/system.h"

namespace {

constexpr size_t kText = sizeof DOCINF::title;
constexpr uint8_t kListOfModuleData = RK_XMD;  // the subtype of a list of module data
constexpr int16_t kNotCopied = 5;              // XMD.ctype: left out when contents are copied

int32_t document(int32_t hdoc) { return hdoc != 0 ? hdoc : pgm_gchdoc(); }

// A text cut to fit a field of the block.
void copy_text(char (&dst)[kText], const char* src)
{
    const size_t n = strnlen(src, kText - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The name of the user logged on, cut to fit a text of the block.
void user_name(char (&dst)[kText])
{
    char name[UNLEN + 1] = "";
    DWORD n = sizeof name;
    if (!GetUserNameA(name, &n))
        name[0] = '\0';
    copy_text(dst, name);
}

// The information block of a document: the first module-data object with its id; -21 none.
int32_t find_docinfo(int32_t hdoc, int32_t* ph)
{
    int32_t lst = 0;
    int32_t r = doc_field(hdoc, offsetof(DOC, dxmdlst), &lst);
    if (r < 0)
        return r;
    uint32_t n = 0;
    if (lst == 0 || (r = dsm_lstnum(lst, &n)) < 0)
        return lst == 0 ? DSM_ENOTFOUND : r;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        if ((r = dsm_lstsub(lst, i, &h)) < 0)
            return r;
        vxk_store::Block b;
        if (vxk_store::open_record(b, h, RK_XMD, sizeof(XMD), false) == 0 && b.as<XMD>()->id == DNF_ID) {
            *ph = h;
            return 0;
        }
    }
    return DSM_ENOTFOUND;
}

// The block's texts; false when the object is too short for them or a text runs to the end of
// its field without a terminating zero (a damaged file).
bool read_info(int32_t h, DOCINF* info)
{
    vxk_store::Block b;
    if (b.open(h, false) < 0 || !b.has(0, DNF_SIZE))
        return false;
    std::memcpy(info, b.p() + sizeof(XMD), sizeof *info);
    for (const char* t : {info->title, info->project, info->creator, info->modifier}) {
        if (strnlen(t, kText) == kText)
            return false;
    }
    return true;
}

// A block from a damaged file made whole: the object at its full size, every text terminated.
int32_t repair(int32_t h)
{
    vxk_store::Block b;
    int32_t r = b.open(h, true);
    if (r < 0)
        return r;
    const uint32_t had = b.size();
    if (had < DNF_SIZE) {
        if ((r = b.resize(DNF_SIZE)) < 0)
            return r;
        std::memset(b.p() + had, 0, DNF_SIZE - had);
    }
    auto* info = reinterpret_cast<DOCINF*>(b.p() + sizeof(XMD));
    for (char* t : {info->title, info->project, info->creator, info->modifier})
        t[kText - 1] = '\0';
    return 0;
}

// A new information object: creator and modifier the user logged on.
int32_t create_xmd(int32_t* ph)
{
    int32_t h = 0;
    int32_t r = dsm_ocreate(RK_XMD, 0, &h);
    if (r < 0)
        return r;
    if ((r = emm_resz(h, DNF_SIZE, nullptr)) < 0) {
        dsm_odelete(h);
        return r;
    }
    vxk_store::Block b;
    if ((r = b.open(h, true)) < 0) {
        dsm_odelete(h);
        return r;
    }
    XMD* x = b.as<XMD>();
    x->id = DNF_ID;
    x->xid = 0;
    x->vnum = 0x100;
    x->hicn = 0;
    x->ctype = kNotCopied;
    x->nhand = 0;
    DOCINF info{};
    user_name(info.creator);
    std::memcpy(info.modifier, info.creator, kText);
    std::memcpy(b.p() + sizeof(XMD), &info, sizeof info);
    *ph = h;
    return 0;
}

// The document's information block, made when it is missing (with its module-data list when
// that is missing too).
int32_t check_xmd(int32_t hdoc, int32_t* ph)
{
    int32_t r = find_docinfo(hdoc, ph);
    if (r == 0)
        return repair(*ph);
    if (r != DSM_ENOTFOUND)
        return r;
    int32_t lst = 0;
    if ((r = doc_field(hdoc, offsetof(DOC, dxmdlst), &lst)) < 0)
        return r;
    const bool new_list = lst == 0;
    if (new_list) {
        if ((r = dsm_ocreate(RK_GSL, kListOfModuleData, &lst)) < 0)
            return r;
        if ((r = dsm_link(lst, hdoc)) < 0) {
            return dsm_odelete(lst) < 0 ? DSM_ECLEANUP : r;
        }
    }
    int32_t h = 0;
    if ((r = create_xmd(&h)) >= 0 && (r = dsm_link(h, lst)) < 0) {
        if (dsm_odelete(h) < 0)
            r = DSM_ECLEANUP;
    }
    if (r < 0) {
        if (new_list && (dsm_unlink(lst, hdoc) < 0 || dsm_odelete(lst) < 0))
            r = DSM_ECLEANUP;
        return r;
    }
    *ph = h;
    return 0;
}

// One text of the block written back, cut to its field.
void put_text(int32_t h, size_t field, const char* text)
{
    char t[kText] = {};
    copy_text(t, text);
    emm_put(h, uint32_t(sizeof(XMD) + field), kText, t);
}

// "<date>, <time>" with the setup's formats.
void stamp(char* dst, const VEL_DATE& d, const VEL_TIME& t)
{
    const MMPB* mm = set_mmpb();
    char date[DAT_MAXLEN] = "";
    char time[DAT_MAXLEN] = "";
    dat_dtoa(date, mm->dateform, &d);
    dat_ttoa(time, mm->timeform, &t);
    std::snprintf(dst, kText, "%s, %s", date, time);
}

}  // namespace

int32_t dnf_create(int32_t hdoc)
{
    if ((hdoc = document(hdoc)) == 0)
        return DSM_ENOTFOUND;
    int32_t h = 0;
    return vxk_store::guarded([&] { return check_xmd(hdoc, &h); });
}

int32_t dnf_update(int32_t hdoc)
{
    if ((hdoc = document(hdoc)) == 0)
        return DSM_ENOTFOUND;
    int32_t h = 0;
    int32_t r = vxk_store::guarded([&] { return check_xmd(hdoc, &h); });
    if (r < 0)
        return r;
    char name[kText];
    user_name(name);
    return emm_put(h, uint32_t(sizeof(XMD) + offsetof(DOCINF, modifier)), kText, name);
}

int32_t dnf_edit(int32_t hdoc)
{
    if ((hdoc = document(hdoc)) == 0)
        return DSM_ENOTFOUND;
    // The form's texts; a text overlay's buffer holds 255 characters at least.
    static char fname[260], title[256], project[256], creator[256], cdate[256], mdate[256], modifier[256];
    int32_t h = 0;
    int32_t r = vxk_store::guarded([&] { return check_xmd(hdoc, &h); });
    DOCINF info{};
    if (r < 0 || !read_info(h, &info)) {
        fom_stat(r < 0 ? r : DSM_EKIND);
        return 0;
    }
    if (dom_docname(hdoc, fname) < 0)
        fname[0] = '\0';
    else if (vxwin::path_is_absolute(fname))
        std::snprintf(fname, sizeof fname, "%s", vxwin::path_for_display(fname).c_str());
    DOC d{};
    emm_get(hdoc, 0, sizeof d, &d);
    stamp(cdate, d.cdate, d.ctime);
    stamp(mdate, d.mdate, d.mtime);
    std::strcpy(title, info.title);
    std::strcpy(project, info.project);
    std::strcpy(creator, info.creator);
    std::strcpy(modifier, info.modifier);

    OVR_TEXT texts[] = {{OVT_TEXT, IDC_DNF_FILENAME, fname},  {OVT_TEXT, IDC_DNF_TITLE, title},
                        {OVT_TEXT, IDC_DNF_PROJECT, project}, {OVT_TEXT, IDC_DNF_CREATOR, creator},
                        {OVT_TEXT, IDC_DNF_CDATE, cdate},     {OVT_TEXT, IDC_DNF_MDATE, mdate},
                        {OVT_TEXT, IDC_DNF_MODIFIER, modifier}};
    void* overlays[] = {&texts[0], &texts[1], &texts[2], &texts[3], &texts[4], &texts[5], &texts[6], nullptr};
    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = IDD_DOCINFO;
    pb.defedobj = IDC_DNF_TITLE;
    pb.defok = IDOK_DOCINFO;
    pb.defcancel = IDCANCEL_DOCINFO;
    pb.ovrlst = overlays;
    if (fom_fhand(&pb) == IDOK_DOCINFO) {
        put_text(h, offsetof(DOCINF, title), title);
        put_text(h, offsetof(DOCINF, project), project);
        dem_markchanged(hdoc, true);
    }
    return 0;
}

int32_t dnf_doctitle(int32_t hdoc, char* dst)
{
    if ((hdoc = document(hdoc)) == 0)
        return DSM_ENOTFOUND;
    int32_t h = 0;
    DOCINF info;
    if (find_docinfo(hdoc, &h) == 0 && read_info(h, &info) && info.title[0]) {
        std::strcpy(dst, info.title);
        return 0;
    }
    return dom_docname(hdoc, dst);
}

int32_t dnf_doccreator(int32_t hdoc, char* dst)
{
    *dst = '\0';
    if ((hdoc = document(hdoc)) == 0)
        return DSM_ENOTFOUND;
    int32_t h = 0;
    DOCINF info;
    if (find_docinfo(hdoc, &h) == 0 && read_info(h, &info))
        std::strcpy(dst, info.creator);
    return 0;
}
