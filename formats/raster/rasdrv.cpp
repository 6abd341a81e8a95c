// The raster drivers' common frame: selector, status fields, failure exit, frame names, the
// import and export skeletons, a picture read for writing, and files written beside the old one.

#include "rasdrv.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/files.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/files.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"

namespace ras {
namespace {

// Carries a raster driver through an import or export: the frame is fetched, a file chosen, and
// the driver's own reader or writer called in between. Readers build their objects with make_part,
// and import_picture hands these to the picture and names the frame; writers take their rows from
// Picture and save through save_export. The selector block and its text buffers are shared by all
// calls, so the name chosen last stays available to chosen_name. Handles follow one rule: whoever
// holds an object not yet linked deletes it on failure, and 0 means there is none.
constexpr uint16_t kPictureFrame = 0x0F02;
constexpr uint8_t kNamed = 0x80;  // frame header sstat: a name follows the handles
constexpr size_t kNameCut = 31;
constexpr int32_t kAlertBase = 32000;
constexpr uint64_t kMaxPart = 0x7FFF0000;  // the largest block the memory manager hands out

// The selector block and its buffers, as each driver keeps them while it is loaded.
XFSPB fsel{};
char filename[FSEL_PATHLEN] = {};
char title[FSEL_PATHLEN] = {};
char defext[4] = {};
char exttab[1][FSEL_PATHLEN] = {};

// An object deleted unless released: the part of a failed import.
struct Owned {
    // Setting h to 0 releases the object, as make_part does once all has succeeded.
    int32_t h = 0;
    ~Owned()
    {
        if (h)
            dsm_odelete(h);
    }
};

}  // namespace

int32_t selectFile(int32_t headerID, char* lpstrFileSpec, const char* ext, bool save, const char* proposed,
                   const char* folder, int16_t pathIndex)
{
    // Without a proposal the buffer keeps the name from the call before, which the selector then
    // starts with.
    if (proposed)
        std::snprintf(filename, sizeof filename, "%s", proposed);
    SPB* spb = set_spb();
    char start[1][FSEL_PATHLEN] = {};
    if (folder && *folder)
        std::snprintf(start[0], sizeof start[0], "%s", folder);
    LoadStringA(_hModule, UINT(headerID), title, sizeof title);
    std::snprintf(defext, sizeof defext, "%s", ext);
    std::snprintf(exttab[0], sizeof exttab[0], "%s", ext);
    fsel.flags = save ? IFS_SAVE : 0;
    fsel.pfname = filename;
    fsel.npaths = 1;
    // A given folder goes before the program's stored path for this index.
    fsel.ppath = start[0][0] ? start : &spb->paths[pathIndex];
    fsel.sort = spb->sort[pathIndex];
    fsel.pdefext = defext;
    fsel.phd = title;
    fsel.pfspec = lpstrFileSpec;
    fsel.next = 1;
    fsel.sext = 0;
    fsel.pext = exttab;
    if (fim_xfsel(&fsel) != 0)
        return 1;
    spb->sort[pathIndex] = fsel.sort;
    return 0;
}

const char* chosen_name() { return filename; }

// A field that cannot be had leaves its id at -1; set_text and meter then do nothing and answer 0,
// so work goes on without a display.
Status::Status(bool meter)
{
    if (meter && sta_alloc(STA_METER, 200, 1, &idMeter) < 0)
        idMeter = -1;
    if (sta_alloc(STA_TEXT, 100, 1, &idText) < 0)
        idText = -1;
}

Status::~Status()
{
    if (idText >= 0)
        sta_rel(idText);
    if (idMeter >= 0)
        sta_rel(idMeter);
}

int32_t Status::set_text(int16_t str_id)
{
    char s[129] = "";
    LoadStringA(_hModule, UINT(str_id), s, sizeof s);
    return idText >= 0 ? sta_text(idText, s) : 0;
}

int32_t Status::meter(int32_t pct) { return idMeter >= 0 ? sta_meter(idMeter, int16_t(pct)) : 0; }

// The common failure exit: 0 for fh or mh means there is nothing to close or delete, and a stat of
// 0 is reported as -1. The answer is -1 in every case, so callers can return it directly.
int32_t onError(int32_t stat, int fh, int32_t mh)
{
    usi_mset(USI_ARROW);
    if (fh)
        fim_fclose(fh);
    if (mh)
        dsm_odelete(mh);
    fom_stat(stat ? stat : -1);
    return -1;
}

// The name lies behind the header and its nsub handles of 4 bytes, ending in a zero byte: with 2
// handles, "a.bmp" takes 6 bytes from sizeof(FRH) + 8. A cuts the file name to 31 characters, and
// B keeps the string with its path.
int32_t set_frame_name(int32_t hfr, const char* lpstrFrameName, FrameName variant)
{
    std::string name = lpstrFrameName ? lpstrFrameName : "";
    if (variant != FrameName::B)
        name = std::string(vxwin::path_filename(name));
    if (variant == FrameName::A && name.size() > kNameCut)
        name.resize(kNameCut);  // a copy: the caller's string stays whole
    FRH f{};
    int32_t r = emm_get(hfr, 0, sizeof f, &f);
    if (r < 0)
        return r;
    const uint64_t handles = sizeof(FRH) + uint64_t(f.nsub) * 4;
    uint32_t size = 0;
    if ((r = emm_size(hfr, &size)) < 0)
        return r;
    if (size < handles)
        return DSM_EKIND;
    if (name.empty()) {
        // The flag goes before the bytes are cut off, so the header never claims a name that is
        // gone.
        f.hd.sstat &= uint8_t(~kNamed);
        if ((r = emm_put(hfr, 0, sizeof f, &f)) < 0)
            return r;
        return size > handles ? emm_resz(hfr, uint32_t(handles), nullptr) : 0;
    }
    if ((r = emm_resz(hfr, uint32_t(handles + name.size() + 1), nullptr)) < 0)
        return r;
    if ((r = emm_put(hfr, uint32_t(handles), uint32_t(name.size() + 1), name.c_str())) < 0)
        return r;
    // Set only after the name is stored, for the same reason: a failure above leaves the flag as
    // it was.
    f.hd.sstat |= kNamed;
    return emm_put(hfr, 0, sizeof f, &f);
}

int32_t import_picture(int32_t title_id, const char* ext, FrameName naming, const Reader& read)
{
    FRD frd{};
    if (xmd_fframe(kPictureFrame, 0, &frd) != 0)
        return 1;
    char filespec[FSEL_PATHLEN] = "";
    if (selectFile(title_id, filespec, ext, false) != 0)
        return 1;
    usi_mset(USI_BUSY);
    NewPart part;
    int32_t r = read(filespec, part);
    // 1 is a cancelled import; 100 comes from refuse, which has already shown its message, so
    // onError must not report a second one.
    if (r == 1 || r == 100) {
        usi_mset(USI_ARROW);
        return r == 1 ? 1 : -1;
    }
    if (r < 0)
        return onError(r, 0, 0);
    // Until pic_set succeeds all three objects are still loose and have to be deleted here;
    // onError takes only one handle, so the lists go first.
    if ((r = pic_set(frd.hdat, part.hbmp, part.width, part.height)) < 0) {
        for (int32_t h : {part.hlut, part.hltlt})
            if (h)
                dsm_odelete(h);
        return onError(r, 0, part.hbmp);
    }
    // From here the raster part is the picture's and is no longer deleted on failure, only the
    // lists not yet linked.
    if (part.hlut && (r = dsm_link(part.hlut, frd.hdat)) < 0) {
        if (part.hltlt)
            dsm_odelete(part.hltlt);
        return onError(r, 0, part.hlut);
    }
    if (part.hltlt && (r = dsm_link(part.hltlt, frd.hdat)) < 0)
        return onError(r, 0, part.hltlt);
    if ((r = dom_mark(frd.hfrh)) < 0)
        return onError(r, 0, 0);
    if ((r = set_frame_name(frd.hfrh, chosen_name(), naming)) < 0)
        return onError(r, 0, 0);
    usi_mset(USI_ARROW);
    return 0;
}

int32_t export_picture(int32_t title_id, const char* ext, int16_t xflag, const Check& check, const Writer& write,
                       const Proposal& propose)
{
    FRD frd{};
    if (xmd_fframe(kPictureFrame, xflag, &frd) != 0)
        return 1;
    // A check that answers other than 0 ends the export before any dialog, and its answer goes to
    // the caller unchanged.
    if (check) {
        const int32_t r = check(frd);
        if (r != 0)
            return r;
    }
    char filespec[FSEL_PATHLEN] = "";
    // The driver's own proposal, else the document's name and folder, not the file chosen last.
    char name[FSEL_PATHLEN] = "", folder[FSEL_PATHLEN] = "";
    const bool from_doc = mst_exportname(ext, name, folder);
    const std::string proposal = propose ? propose(frd) : std::string(name);
    // With neither a proposal function nor a document name, null is passed and selectFile keeps
    // the name it holds.
    if (selectFile(title_id, filespec, ext, true, propose || from_doc ? proposal.c_str() : nullptr,
                   from_doc ? folder : nullptr) != 0)
        return 1;
    const int32_t r = write(frd, filespec);
    usi_mset(USI_ARROW);
    return r;
}

int32_t make_colour_table(const std::vector<RDEF>& entries, int32_t* phtlt)
{
    void* p = nullptr;
    *phtlt = 0;
    int32_t r = dsm_ocreate(RK_TLT, 0, phtlt);
    if (r >= 0 && (r = emm_resz(*phtlt, uint32_t(sizeof(TLT) + 4 * entries.size()), &p)) >= 0) {
        static_cast<TLT*>(p)->esize = 3;
        if (!entries.empty())
            std::memcpy(static_cast<uint8_t*>(p) + sizeof(TLT), entries.data(), 4 * entries.size());
        r = emm_ewrite(*phtlt);
    }
    // Clearing the handle after deleting matters to make_part, whose Owned would otherwise delete
    // the same object again.
    if (r < 0 && *phtlt) {
        dsm_odelete(*phtlt);
        *phtlt = 0;
    }
    return r;
}

Picture::~Picture()
{
    if (rows)
        emm_eread(hbmp);
}

int32_t Picture::open(int32_t hbmh)
{
    BMH h{};
    int32_t r = emm_get(hbmh, 0, sizeof h, &h);
    if (r < 0)
        return r;
    if (h.nparts == 0)
        return PIC_EPART;
    BMHD d{};
    if ((r = emm_get(hbmh, uint32_t(sizeof h + uint64_t(h.nparts) * 4), sizeof d, &d)) < 0)
        return r;
    // An offset beyond the size would make the unsigned differences below wrap; one equal to it
    // gives an empty picture.
    if (d.xoff < 0 || d.yoff < 0 || uint32_t(d.xoff) > d.width || uint32_t(d.yoff) > d.height)
        return PIC_EPART;
    width = d.width - uint32_t(d.xoff);
    height = d.height - uint32_t(d.yoff);
    if (h.hlut) {
        uint32_t size = 0;
        if ((r = emm_size(h.hlut, &size)) < 0)
            return r;
        if (size > sizeof(TLT)) {
            lut.resize((size - sizeof(TLT)) / 4);
            if (!lut.empty() && (r = emm_get(h.hlut, sizeof(TLT), uint32_t(lut.size() * 4), lut.data())) < 0)
                return r;
        }
    }
    const RTTB* lin = ras_lintt();
    // All four tables start as copies of the ras_lintt table, so a missing list or an empty entry
    // still leaves usable values.
    for (auto& t : tone)
        std::memcpy(t, lin->pbase, 256);
    if (h.hltlt) {
        uint32_t n = 0;
        if ((r = dsm_lstnum(h.hltlt, &n)) < 0)
            return r;
        for (uint32_t i = 0; i < n && i < 4; ++i) {
            int32_t ht = 0;
            if ((r = dsm_lstsub(h.hltlt, i, &ht)) < 0)
                return r;
            if (ht && (r = emm_get(ht, sizeof(TLT), 256, tone[i])) < 0)
                return r;
            has_tone = has_tone || ht;
        }
    }
    if ((r = dsm_lstsub(hbmh, 0, &hbmp)) < 0)
        return r;
    void* p = nullptr;
    uint32_t size = 0;
    if ((r = emm_read(hbmp, &p, &size)) < 0)
        return r;
    // Set straight after emm_read succeeds, because the destructor takes a non-null rows as the
    // sign that the block must be given back, also when open fails further down.
    rows = static_cast<const uint8_t*>(p) + sizeof(BMP);
    const auto* b = static_cast<const BMP*>(p);
    esize = b->esize;
    ctype = b->ctype;
    // Both bits must be set; one alone does not count as cmyk.
    cmyk = (b->hd.sstat & 3) == 3;
    // Rows of other sizes are no writer's: they are told by esize before any row is read.
    if (esize != 0 && esize != 1 && esize != 3)
        return 0;
    // For a width of 10, mono rows take 2 bytes padded to 4, grey rows 10 padded to 12, and 32-bit
    // rows 40.
    alignWidth = align4(calcWidth(width, esize == 0 ? 1 : esize == 1 ? 8 : 32, WidthRule::Tiff));
    if (size < sizeof(BMP) || uint64_t(alignWidth) * height > size - sizeof(BMP))
        return PIC_EPART;
    return 0;
}

int32_t load_file(const char* path, std::vector<uint8_t>& data)
{
    int fh = -1;
    int32_t r = fim_fopen(const_cast<char*>(path), FIM_READ, &fh);
    if (r < 0)
        return r;
    int32_t size = 0;
    // A negative size would turn into a huge count in resize. An empty file is no error and gives
    // empty data.
    if ((r = fim_fsize(fh, &size)) >= 0 && size < 0)
        r = FIM_EREAD;
    if (r >= 0) {
        data.resize(size_t(size));
        if (size > 0)
            r = fim_fread(fh, uint32_t(size), data.data());
    }
    fim_fclose(fh);
    return r < 0 ? r : 0;
}

// Numbers from 32000 up are counted from there, so 32005 and 5 show the same alert.
int16_t alert(int32_t n) { return mst_alert(n >= kAlertBase ? n - kAlertBase : n); }

int32_t refuse(int32_t n)
{
    usi_mset(USI_ARROW);
    alert(n);
    return 100;
}

// The tone-table list of a picture: one table of 256 bytes for each given.
int32_t make_tone_list(const std::vector<std::array<uint8_t, 256>>& tones, int32_t* phlist)
{
    int32_t r = dsm_ocreate(RK_GSL, RK_TLT, phlist);
    for (size_t i = 0; r >= 0 && i < tones.size(); ++i) {
        int32_t t = 0;
        void* p = nullptr;
        if ((r = dsm_ocreate(RK_TLT, 0, &t)) < 0)
            break;
        if ((r = emm_resz(t, uint32_t(sizeof(TLT) + 256), &p)) >= 0) {
            static_cast<TLT*>(p)->esize = 1;
            std::memcpy(static_cast<uint8_t*>(p) + sizeof(TLT), tones[i].data(), 256);
            r = emm_ewrite(t);
        }
        if (r >= 0)
            r = dsm_link(t, *phlist);
        // A table is deleted here only while the list has not taken it; after a successful
        // dsm_link it belongs to the list.
        if (r < 0)
            dsm_odelete(t);
    }
    if (r < 0 && *phlist) {
        dsm_odelete(*phlist);
        *phlist = 0;
    }
    return r;
}

// The raster is decoded straight into the new block, then the colour and tone tables are made. Any
// early return deletes what exists so far through Owned, and part is filled only at the end.
int32_t make_part(const Image& shape, const std::function<int32_t(uint8_t* rows)>& decode, NewPart& part)
{
    const uint64_t size = uint64_t(shape.alignWidth) * shape.height;
    // Checked in 64 bits, so that the size fits the 32-bit cast at emm_resz.
    if (size > kMaxPart - sizeof(BMP))
        return EMM_ENOMEM;
    Owned hbmp;
    void* p = nullptr;
    int32_t r = dsm_ocreate(RK_BMP, 0, &hbmp.h);
    if (r < 0)
        return r;
    if ((r = emm_resz(hbmp.h, uint32_t(sizeof(BMP) + size), &p)) < 0)
        return r;
    // The memory manager hands the grown bytes out cleared: rows a decoder leaves, and the pad
    // bytes, never show what the memory held before.
    auto* head = static_cast<BMP*>(p);
    auto* rows = static_cast<uint8_t*>(p) + sizeof(BMP);
    head->esize = shape.esize;
    head->ctype = 0;
    head->htlt = 0;
    if (shape.cmyk)
        head->hd.sstat |= 3;
    r = decode(rows);
    // The block is closed before the answer is looked at, so a refused picture is not deleted
    // while still open. Any answer but 0 is taken as an alert number.
    emm_ewrite(hbmp.h);
    if (r != 0)
        return refuse(r);
    Owned hlut, hltlt;
    if (!shape.lut.empty() && (r = make_colour_table(shape.lut, &hlut.h)) < 0)
        return r;
    if (!shape.tones.empty() && (r = make_tone_list(shape.tones, &hltlt.h)) < 0)
        return r;
    part.hbmp = std::exchange(hbmp.h, 0);
    part.hlut = std::exchange(hlut.h, 0);
    part.hltlt = std::exchange(hltlt.h, 0);
    part.width = shape.width;
    part.height = shape.height;
    return 0;
}

int32_t write_bytes(const char* path, const std::vector<uint8_t>& bytes)
{
    return write_beside(path, [&](int fh) { return fim_fwrite(fh, uint32_t(bytes.size()), bytes.data()); });
}

// made is the alert number of a writer that could not build its file, 0 when file is complete.
// Nothing is written in the first case, so an existing file at path stays.
int32_t save_export(int32_t made, const char* path, const std::vector<uint8_t>& file)
{
    if (made != 0) {
        usi_mset(USI_ARROW);
        alert(made);
        return -1;
    }
    const int32_t r = write_bytes(path, file);
    usi_mset(USI_ARROW);
    return r < 0 ? onError(r, 0, 0) : 0;
}

}  // namespace ras
