// Document files: a document (or a list file, which is a document holding one list) saved as a
// container file, and loaded back with its handles translated and its fonts loaded anew. Fonts are
// never written: the file names them, and loading finds each file again in the font path, beside
// the document or in the system folder, asking the user when an interactive load cannot.

#include "vxk/docfile.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "runtime/instance.h"
#include "store/access.h"
#include "store/loaded.h"
#include "vxk/alert.h"
#include "vxk/container.h"
#include "vxk/date.h"
#include "vxk/dialogs.h"
#include "vxk/docinfo.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/pdm.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/startup.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/dialogs.h"
#include "vxwin/files.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"

namespace {

using vxk_store::Block;
using vxk_store::guarded;

constexpr uint16_t kOwnFirst = 0x0120, kOwnLast = 0x012F;
constexpr uint16_t kFontNameFlags = 0x600;
constexpr uint8_t kNoFile = 0x20;  // DOC sstat: not yet saved to a file
constexpr int16_t kMergeFonts = 5;
constexpr int16_t kAlertWrongFormat = 17;
constexpr int16_t kAlertNoFontLoader = 47;
// Kinds a document file never holds: fonts, and the caches rebuilt on demand.
constexpr uint8_t kLeftOut[] = {3, RK_FNT, RK_OCL, RK_OCA};

// The font-file-name list of the document whose fonts are being loaded, 0 outside a load.
int32_t g_loading_fna = 0;

struct Pair {
    uint32_t old;
    int32_t fresh;
};

int32_t read_pairs(int32_t httab, std::vector<Pair>* pairs)
{
    uint32_t size = 0;
    int32_t r = emm_size(httab, &size);
    if (r < 0)
        return r;
    std::vector<Pair> all(size / sizeof(Pair));
    if (!all.empty() && (r = emm_get(httab, 0, uint32_t(all.size() * sizeof(Pair)), all.data())) < 0)
        return r;
    pairs->clear();
    for (const Pair& p : all) {
        if (p.old == 0)
            break;
        pairs->push_back(p);
    }
    return 0;
}

// Frees the pair table and every block it names as new.
void free_table(int32_t httab)
{
    std::vector<Pair> pairs;
    if (read_pairs(httab, &pairs) == 0)
        for (const Pair& p : pairs)
            if (p.fresh)
                emm_rel(p.fresh);
    emm_rel(httab);
}

// A font name from a file names a file only when it is a plain name: folders are ours to choose.
bool plain_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

std::string file_part(const char* path) { return std::string(vxwin::path_filename(path)); }

void copy_path(char* dst, std::string_view src)
{
    const size_t n = std::min(src.size(), FIM_PATHLEN - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

bool retry_elsewhere(int32_t r) { return r == FIM_ENOFILE || r == FIM_ENOPATH; }

// The three folders of a font search.
struct FontFolders {
    std::string fontpath, docdir, sysdir;
};

class Loader {
public:
    Loader(char* pfspec, int16_t dtype, uint16_t flags) : pfspec_(pfspec), dtype_(dtype), flags_(flags) {}
    ~Loader() { finish(false); }

    int32_t run(int32_t* phdoc, int32_t* presvd)
    {
        int32_t r = open_and_read();
        if (r == 0)
            r = check_type();
        if (r == 0)
            r = header_.version < kOwnFirst || header_.version > kOwnLast ? convert() : translate();
        // A damaged file may leave chain links that one side holds alone.
        if (r == 0)
            r = vxk_store::mend_chains(head_);
        if (r == 0) {
            r = dsm_unild(hunild_);
            hunild_ = 0;
        }
        if (r == 0)
            r = reload_fonts();
        // A file that says it is of this type but cannot be read whole is damaged or cut short,
        // not of another format.
        if (r == DSM_EFORMAT && names_type())
            r = FIM_EEOF;
        if (r < 0) {
            const int32_t c = finish(false);
            return c < 0 ? EMM_ECLEANUP : r;
        }
        *phdoc = head_;
        if (presvd)
            *presvd = int32_t(header_.resvd2);
        head_ = 0;
        finish(true);
        return 0;
    }

private:
    // Step by step as the file is read; each member owns what it names until it is handed on.
    int32_t open_and_read()
    {
        char path[FIM_PATHLEN];
        if (std::strlen(pfspec_) >= sizeof path)
            return FIM_ENOPATH;
        std::strcpy(path, pfspec_);
        int fh = -1;
        int32_t r = fim_fopen(path, FIM_READ, &fh);
        if (r < 0)
            return r;
        boxed_ = fim_ftf(1, fh, pfspec_, 0) == 0;
        fim_fclose(fh);

        usi_mset(USI_BUSYFILE);
        int32_t err = 0;
        DOCFHD* hd = nullptr;
        r = dsm_load(pfspec_, &err, &head_, &httab_, &hd, &hunild_);
        usi_mset(USI_ARROW);
        if (r == DSM_EOPEN)
            r = fim_status(r);
        if (r == 0)
            header_ = *hd;
        return r;
    }

    // The type tag of dtype_ and tag (a NUL first byte read as a blank) agree.
    bool tag_of_type(const char* stored) const
    {
        char magic[FIM_MAGICLEN] = {};
        fim_magic(dtype_, magic);
        const size_t n = strnlen(magic, sizeof magic);
        if (n < 4)
            return false;
        char tag[4];
        std::memcpy(tag, stored, 4);
        if (tag[0] == 0)
            tag[0] = ' ';
        return std::memcmp(tag, magic + n - 4, 4) == 0;
    }

    int32_t check_type() const
    {
        return tag_of_type(reinterpret_cast<const char*>(&header_.doctype)) ? 0 : DSM_EFORMAT;
    }

    // The file begins with the container's magic and this type's tag.
    bool names_type() const
    {
        char path[FIM_PATHLEN];
        if (std::strlen(pfspec_) >= sizeof path)
            return false;
        std::strcpy(path, pfspec_);
        int fh = -1;
        if (fim_fopen(path, FIM_READ, &fh) < 0)
            return false;
        char head[16] = {};
        const bool read = fim_fread(fh, sizeof head, head) >= 0;
        fim_fclose(fh);
        usi_mset(USI_ARROW);
        return read && std::memcmp(head, DSM_MAGIC, 12) == 0 && tag_of_type(head + 12);
    }

    int32_t convert()
    {
        const int32_t id = evn_mfind(vx_fourcc("xDCN"), nullptr);
        if (!id)
            return DSM_ECONVERT;
        MXFP_DC_CONV c{&header_, head_, httab_, 0, 0, 0};
        usi_mset(USI_BUSY);
        const int32_t r = xmd_xfunc(id, XFN_DC_CONV, &c);
        usi_mset(USI_ARROW);
        // A converter that cleared the table has released what it named, on failure too.
        if (!c.httb) {
            httab_ = 0;
            head_ = 0;
        }
        if (r < 0)
            return r;
        kept_fnt_ = c.hfntlst;
        kept_fna_ = c.hfna;
        // The converter trusts what it reads: its result is checked as a current file is, and
        // what the file held but the converted tree does not reach is dropped, as a native load
        // drops it.
        const int32_t rc = vxk_store::check_converted(c.hbase, c.httb);
        if (c.httb) {
            emm_rel(c.httb);
            httab_ = 0;
            head_ = 0;
        }
        if (rc < 0)
            return rc;
        translated_ = true;
        head_ = c.hbase;
        had_fonts_ = kept_fnt_ != 0;
        return count_fonts();
    }

    int32_t translate()
    {
        // What nothing reaches goes first: the tree handed out, or deleted when a later step
        // fails, is then all the load made.
        int32_t r = vxk_store::drop_unreached(httab_);
        if (r < 0)
            return r;
        DOC d;
        {
            Block b;
            if ((r = b.open(head_, false)) < 0)
                return r;
            if (!b.has(0, sizeof(DOC)) || b.gsh()->type != RK_DOC)
                return DSM_EFORMAT;
            d = *b.as<DOC>();
        }
        int32_t hfnt = 0, hfna = 0;
        if ((r = find_th(httab_, d.fntlst, &hfnt)) < 0 || (r = find_th(httab_, d.fnamlst, &hfna)) < 0)
            return r;
        // The lists keep their handles as the file has them; the loaded lists start empty and fill
        // as the fonts load.
        if (hfnt) {
            if ((r = detach(hfnt, RK_GSL, sizeof(GSL), &kept_fnt_)) < 0)
                return r;
            had_fonts_ = true;
        }
        if (hfna && (r = detach(hfna, RK_FNA, sizeof(FNA), &kept_fna_)) < 0)
            return r;
        if ((r = count_fonts()) < 0)
            return r;
        usi_mset(USI_BUSY);
        r = dsm_trans(httab_, header_.version, nullptr);
        if (r == 0)
            r = rm_inv_sbl(httab_);
        usi_mset(USI_ARROW);
        if (r < 0)
            return r;
        emm_rel(httab_);
        httab_ = 0;
        translated_ = true;
        return 0;
    }

    // Keeps a copy of list h in *pkept and cuts h back to its empty header of `fixed` bytes.
    static int32_t detach(int32_t h, uint8_t kind, uint32_t fixed, int32_t* pkept)
    {
        GSH g;
        uint32_t size = 0;
        int32_t r = emm_get(h, 0, sizeof g, &g);
        if (r == 0)
            r = emm_size(h, &size);
        if (r < 0)
            return r;
        if (g.type != kind || size < fixed)
            return DSM_EFORMAT;
        if ((r = emm_dup(h, pkept)) < 0)
            return r;
        if ((r = emm_resz(h, fixed, nullptr)) < 0)
            return r;
        const uint32_t zero = 0;
        return emm_put(h, sizeof(GSH), 4, &zero);  // nobj of a GSL, nfiles of an FNA
    }

    int32_t count_fonts()
    {
        nfonts_ = 0;
        if (!kept_fnt_)
            return 0;
        Block b;
        int32_t r = b.open(kept_fnt_, false);
        if (r < 0)
            return r;
        if (!b.has(0, sizeof(GSL)) || !b.has(sizeof(GSL), uint64_t{4} * b.as<GSL>()->nobj))
            return DSM_EFORMAT;
        nfonts_ = b.as<GSL>()->nobj;
        return 0;
    }

    int32_t stored_name(uint32_t i, std::string* name) const
    {
        int32_t e = 0;
        int32_t r = emm_get(kept_fnt_, uint32_t(sizeof(GSL) + 4 * i), 4, &e);
        if (r < 0)
            return r;
        const int32_t h = (uint32_t(e) & 0x80000000u) ? int32_t(uint32_t(e) & 0x7FFFFFFFu) : (e | 2);
        uint32_t off = 0;
        if (!kept_fna_)
            return DSM_ENOTFOUND;
        if ((r = dsm_fnafind(kept_fna_, h, nullptr, &off)) < 0)
            return r;
        Block b;
        if ((r = b.open(kept_fna_, false)) < 0)
            return r;
        // dsm_fnafind found the name terminated inside the block.
        *name = reinterpret_cast<const char*>(b.p() + off);
        return 0;
    }

    // Loads one font from the first place that has it; -72 or -73 when none has.
    static int32_t try_places(const FontFolders& ff, const char* first, const std::string& name, int32_t* phf)
    {
        int32_t r = FIM_ENOFILE;
        std::vector<std::string> tries;
        if (first)
            tries.emplace_back(first);
        if (plain_name(name)) {
            char path[FIM_PATHLEN];
            for (const std::string* dir : {&ff.fontpath, &ff.docdir, &ff.sysdir}) {
                if (first && dir == &ff.fontpath)
                    continue;  // the chosen path stands in for the font path
                if (fim_fsmake(path, dir->c_str(), name.c_str()) == 0)
                    tries.emplace_back(path);
            }
        }
        for (const std::string& t : tries) {
            char buf[FIM_PATHLEN];
            copy_path(buf, t);
            r = fnt_load(buf, 2, phf, nullptr);
            if (!retry_elsewhere(r))
                break;
        }
        return r;
    }

    // One font of the file, found and linked into the document's lists.
    int32_t reload_font(const FontFolders& ff, const DOC& d, uint32_t i)
    {
        std::string name;
        int32_t r = stored_name(i, &name);
        if (r < 0)
            return r;
        // The path of the last dialog, once there was one.
        char chosen[FIM_PATHLEN] = {};
        bool have_chosen = false;
        int32_t hf = 0;
        for (;;) {
            r = try_places(ff, have_chosen ? chosen : nullptr, name, &hf);
            if (r == EMM_ENOMEM || r >= 0)
                break;
            if (!(flags_ & 1)) {
                copy_path(pfspec_, name);
                return DEM_EFONT;
            }
            if (x_iphase())
                return DEM_EFONT;
            if (r == XMD_ENOTLOADED)
                fom_alert(kAlertNoFontLoader, name.c_str());
            else if (r == FNT_EBADVFN)
                fom_alert(kAlertWrongFormat, name.c_str(), fim_pftname(FT_FONT));
            else if (!retry_elsewhere(r) && r != FNT_ENOLOADER)  // the font manager reported that
                fom_stat(r);
            if (!have_chosen) {
                // The dialog starts from the font path, or from the bare name when the file named
                // a path of its own.
                if (plain_name(name)) {
                    if (fim_fsmake(chosen, ff.fontpath.c_str(), name.c_str()) < 0)
                        copy_path(chosen, name);
                } else {
                    copy_path(chosen, name);
                }
            }
            char before[FIM_PATHLEN];
            std::strcpy(before, chosen);
            const int16_t d13 = fnt_faildial(chosen);
            if (d13 == 0)
                return DEM_EFONT;
            if (d13 < 0)
                replaced_.push_back(int32_t(i));
            // A path the file named for itself is followed only once the user has chosen one.
            if (plain_name(name) || std::strcmp(before, chosen) != 0)
                have_chosen = true;
            name = file_part(chosen);
        }
        if (r < 0)
            return r;
        const bool known = r == FNT_INLIST || r == FNT_OTHERLIST;
        if ((r = dsm_link(hf, d.fntlst)) < 0) {
            if (!known)
                dsm_odelete(hf);
            return r;
        }
        r = dsm_fnains(d.fnamlst, hf, kFontNameFlags, name.c_str());
        return r < 0 ? r : 0;
    }

    int32_t reload_fonts()
    {
        FontFolders ff;
        ff.fontpath = set_spb()->paths[FT_FONT];
        char dir[FIM_PATHLEN] = {};
        fim_fssplit(pfspec_, dir, nullptr);
        ff.docdir = dir;
        char win[FIM_PATHLEN] = {};
        GetWindowsDirectoryA(win, sizeof win);
        ff.sysdir = std::string(win) + "\\SYSTEM";

        DOC d;
        int32_t r = emm_get(head_, 0, sizeof d, &d);
        if (r < 0)
            return r;
        if (nfonts_ && (!d.fntlst || !d.fnamlst))
            return DSM_EFORMAT;
        g_loading_fna = d.fnamlst;
        for (uint32_t i = 0; r == 0 && i < nfonts_; ++i)
            r = reload_font(ff, d, i);
        g_loading_fna = 0;
        fim_rmtree();
        if (r < 0 || !had_fonts_ || !d.fntlst)
            return r;
        // The font numbers are translated once the list is whole again: entries replaced by the
        // user are marked, duplicates removed.
        if ((r = mrg_otrans(kMergeFonts, d.fntlst, head_, MRG_TBUILD, &hul_, &htt_, 0, 0)) < 0)
            return r;
        for (int32_t idx : replaced_)
            if ((r = mrg_otrans(kMergeFonts, d.fntlst, head_, MRG_TMARK, &hul_, &htt_, idx, 0)) < 0)
                return r;
        if ((r = fnt_rmmul(head_, &hul_, &htt_)) < 0)
            return r;
        return mrg_otrans(kMergeFonts, d.fntlst, head_, MRG_TAPPLY, &hul_, &htt_, 0, 0);
    }

    // Frees what the load still holds; the document too unless it was handed out.
    int32_t finish(bool ok)
    {
        if (done_)
            return 0;
        done_ = true;
        int32_t r = 0;
        g_loading_fna = 0;
        if (httab_)
            free_table(httab_);
        else if (head_ && translated_ && dsm_odelete(head_) < 0)
            r = EMM_ECLEANUP;
        for (int32_t* h : {&kept_fnt_, &kept_fna_, &hul_, &htt_})
            if (*h)
                emm_rel(*h);
        if (hunild_ && dsm_uniabort(hunild_) < 0)
            r = EMM_ECLEANUP;
        if (!ok)
            usi_mset(USI_ARROW);
        if (boxed_)
            fim_ftf(0, 0, nullptr, 0);
        return r;
    }

    char* pfspec_;
    int16_t dtype_;
    uint16_t flags_;
    DOCFHD header_{};
    int32_t head_ = 0, httab_ = 0, hunild_ = 0;
    int32_t kept_fnt_ = 0, kept_fna_ = 0;
    int32_t hul_ = 0, htt_ = 0;
    uint32_t nfonts_ = 0;
    bool had_fonts_ = false;
    bool translated_ = false;
    bool boxed_ = false;
    bool done_ = false;
    std::vector<int32_t> replaced_;
};

// The dialog's default button: the one pressed last time.
int16_t g_fnterr_default = 0;

}  // namespace

int32_t dem_load(char* pfspec, int16_t dtype, uint16_t flags, int32_t* phdoc, int32_t* presvd)
{
    if (!phdoc)
        return EMM_ENULL;
    *phdoc = 0;
    if (!pfspec) {
        *phdoc = g_loading_fna;
        return 0;
    }
    return guarded([&] {
        Loader l(pfspec, dtype, flags);
        return l.run(phdoc, presvd);
    });
}

int32_t dem_save(char* pfspec, int16_t dtype, int32_t hdoc, void*)
{
    if (!pfspec || !hdoc)
        return EMM_ENULL;
    if (dtype == FT_DOCUMENT) {
        pdm_ldsfix(hdoc);
        const int32_t r = dnf_update(hdoc);
        if (r < 0)
            return r;
    }
    char magic[FIM_MAGICLEN] = {};
    fim_magic(dtype, magic);
    const size_t n = strnlen(magic, sizeof magic);
    if (n < 4)
        return DSM_EFORMAT;
    uint32_t tag;
    std::memcpy(&tag, magic + n - 4, 4);

    uint8_t sstat = 0;
    {
        Block b;
        int32_t r = b.open(hdoc, true);
        if (r < 0)
            return r;
        if (!b.has(0, sizeof(DOC)) || b.gsh()->type != RK_DOC)
            return DSM_EKIND;
        DOC* d = b.as<DOC>();
        dat_sdate(&d->mdate);
        dat_stime(&d->mtime);
        d->hd.stype = 1;
        sstat = d->hd.sstat;
        d->hd.sstat &= uint8_t(~kNoFile);
    }
    usi_mset(USI_BUSYFILE);
    int32_t err = 0;
    const int16_t backup = (set_mmpb()->flags & MMPB_AUTOBACKUP) ? 1 : 0;
    int32_t r = dsm_save(hdoc, tag, pfspec, kLeftOut, &err, backup);
    usi_mset(USI_ARROW);
    if (r == DSM_EOPEN)
        r = fim_status(r);
    if (r < 0 && (sstat & kNoFile)) {
        GSH g;
        if (emm_get(hdoc, 0, sizeof g, &g) == 0) {
            g.sstat = sstat;
            emm_put(hdoc, 0, sizeof g, &g);
        }
    }
    return r;
}

int16_t fnt_faildial(char* pfspec)
{
    const std::string name = file_part(pfspec);
    for (;;) {
        char text[FIM_PATHLEN];
        copy_path(text, name);
        OVR_TEXT ovr{OVT_TEXT, IDC_FNTERR_NAME, text};
        void* ovrlst[] = {&ovr, nullptr};
        FHPB fh{};
        fh.tridx = IDD_FNTERR;
        fh.defok = g_fnterr_default;
        fh.defcancel = -1;
        fh.ovrlst = ovrlst;
        const INT_PTR id = DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_FNTERR), usi_gthwnd(),
                                           dlg_fnterr, reinterpret_cast<LPARAM>(&fh));
        if (id > 0)
            g_fnterr_default = int16_t(id);
        switch (id) {
        case IDC_FNTERR_PATH: {
            SPB* spb = set_spb();
            char fname[FSEL_PATHLEN] = "";
            char full[FSEL_PATHLEN] = "";
            char title[FIM_PATHLEN] = "";
            LoadStringA(vxk_rt::kernel_instance(), IDS_SETSYSPATH, title, sizeof title);
            XFSPB x{};
            x.flags = IFS_NOEXIST;
            x.pfname = fname;
            x.npaths = 1;
            x.ppath = &spb->paths[FT_FONT];
            x.sort = spb->sort[FT_FONT];
            x.phd = title;
            x.pfspec = full;
            x.sext = FSEL_SEXT_ALL;
            if (fim_xfsel(&x) != 0)
                continue;
            spb->sort[FT_FONT] = x.sort;
            fim_rmtree();
            if (fim_fsmake(pfspec, spb->paths[FT_FONT], name.c_str()) < 0)
                fom_stat(FIM_ENOPATH);
            return 1;
        }
        case IDC_FNTERR_ALTERNATE: {
            char fname[FSEL_PATHLEN];
            copy_path(fname, name);
            char full[FSEL_PATHLEN] = "";
            IFSPB f{};
            f.pidx = FT_FONT;
            f.xidx = 1;
            f.pfname = fname;
            f.pfspec = full;
            f.sext = 0;
            if (fim_ifsel(&f) != 0 || !full[0])
                continue;
            copy_path(pfspec, full);
            return -1;
        }
        case IDC_FNTERR_RETRY:
            fim_rmtree();
            return 1;
        default:
            return 0;
        }
    }
}
