// The font manager: font files become font objects, found again when already loaded, registered
// with the system and measured once at a cell height of 16384 units; glyph outlines as path words;
// the code tables between the Windows and the Atari character set; duplicate fonts in a list.

#include "vxk/font.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "runtime/instance.h"
#include "store/access.h"
#include "text/fontint.h"
#include "vxk/alert.h"
#include "vxk/charmaps.h"
#include "vxk/docfile.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/merge.h"
#include "vxk/module.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/tree.h"
#include "vxk/ttf.h"
#include "vxwin/files.h"
#include "vxwin/gdifont.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

namespace {

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::same_handle;

using vxk_charmaps::CodeTable;
constexpr CodeTable kAtari = vxk_charmaps::make_atari();
constexpr CodeTable kAnsi = vxk_charmaps::make_ansi();
// Until the start-up phase reads the system code page, the active table is code page 1252.
CodeTable g_active = vxk_charmaps::make_ansi();

constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

constexpr int16_t kAlertModuleMissing = 203;
constexpr uint8_t kCodeM = 'M';
constexpr int kCodes = 224;  // codes 32..255

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Copies a NUL-terminated string of the block at off into dst (size bytes), cut to fit; the
// offset behind its terminator in *pnext. False when no terminator lies inside the block.
bool block_string(const Block& b, uint32_t off, char* dst, size_t size, uint32_t* pnext)
{
    if (off >= b.size())
        return false;
    const auto* s = reinterpret_cast<const char*>(b.p() + off);
    const void* end = std::memchr(s, 0, b.size() - off);
    if (!end)
        return false;
    size_t len = static_cast<size_t>(static_cast<const char*>(end) - s);
    if (dst && size) {
        size_t n = std::min(len, size - 1);
        std::memcpy(dst, s, n);
        dst[n] = '\0';
    }
    *pnext = off + static_cast<uint32_t>(len) + 1;
    return true;
}

// Looks the file name up in a font-file-name list: the entry's font in *phfnt.
int32_t fna_lookup(int32_t hfna, std::string_view name, int32_t* phfnt, bool* pfound)
{
    *pfound = false;
    if (hfna == 0)
        return 0;
    Block b;
    int32_t r = open_record(b, hfna, RK_FNA, sizeof(FNA), false);
    if (r < 0)
        return r;
    uint32_t n = b.as<FNA>()->nfiles;
    if (!b.has(sizeof(FNA), uint64_t{6} * n))
        return EMM_ERANGE;
    uint32_t off = sizeof(FNA) + 6 * n;
    for (uint32_t i = 0; i < n; ++i) {
        const char* s = reinterpret_cast<const char*>(b.p() + off);
        uint32_t next;
        if (!block_string(b, off, nullptr, 0, &next))
            return EMM_ERANGE;
        if (vxwin::cp1252_iequal(vxwin::path_filename(s), name)) {
            *phfnt = b.i32(sizeof(FNA) + 4 * i);
            *pfound = true;
            return 0;
        }
        off = next;
    }
    return 0;
}

int32_t doc_list(int32_t hdoc, size_t field, int32_t* ph)
{
    Block b;
    int32_t r = open_record(b, hdoc, RK_DOC, sizeof(DOC), false);
    if (r == 0)
        *ph = b.i32(static_cast<uint32_t>(field));
    return r;
}

// The font-file-name list of the document whose fonts are being loaded, 0 outside a load.
int32_t loading_fna()
{
    int32_t h = 0;
    return dem_load(nullptr, 0, 0, &h, nullptr) < 0 ? 0 : h;
}

// The list of open documents is not part of the kernel yet: no document is open beside the
// current one.
std::vector<int32_t> other_documents() { return {}; }

// Step 1 of loading: a font with the same file name in one of the font-file-name lists.
int32_t find_loaded(const char* pfname, int32_t* phfnt)
{
    std::string_view name = vxwin::path_filename(pfname);
    const int32_t hcur = pgm_gchdoc();
    struct Place {
        int32_t hfna;
        bool home;  // a match answers 144
    };
    std::vector<Place> places;
    int32_t hfna = 0;
    if (hcur) {
        int32_t r = doc_list(hcur, offsetof(DOC, fnamlst), &hfna);
        if (r < 0)
            return r;
        places.push_back({hfna, true});
    }
    places.push_back({loading_fna(), false});
    places.push_back({set_mmpb()->hfnalst, hcur == 0});
    for (int32_t hdoc : other_documents()) {
        if (same_handle(hdoc, hcur))
            continue;
        int32_t r = doc_list(hdoc, offsetof(DOC, fnamlst), &hfna);
        if (r < 0)
            return r;
        places.push_back({hfna, false});
    }
    for (const Place& p : places) {
        bool found = false;
        int32_t r = fna_lookup(p.hfna, name, phfnt, &found);
        if (r < 0)
            return r;
        if (found)
            return p.home ? FNT_INLIST : FNT_OTHERLIST;
    }
    return 0;
}

// A memory device context with a platform font of the face selected, released with the scope.
class MeasuringDc {
public:
    MeasuringDc(const char* face, int weight)
    {
        font_ = CreateFontA(FNT_UNITS, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        dc_ = CreateCompatibleDC(nullptr);
        if (font_ && dc_)
            old_ = SelectObject(dc_, font_);
    }
    ~MeasuringDc()
    {
        if (dc_) {
            if (old_)
                SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (font_)
            DeleteObject(font_);
    }
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;

    bool has_font() const { return font_ != nullptr; }
    HDC dc() const { return font_ ? dc_ : nullptr; }

private:
    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The platform's measurements of a font: text metrics, the metrics of M, the glyph metrics of
// codes 32..255 and the kerning pairs.
struct Measured {
    TEXTMETRICA tm{};
    GLYPHMETRICS m{};
    std::array<GLYPHMETRICS, kCodes> gm{};
    std::vector<KERNINGPAIR> pairs;
};

int32_t measure(const char* face, Measured* pm)
{
    MeasuringDc mdc(face, FW_NORMAL);
    HDC dc = mdc.dc();
    if (!dc)
        return EMM_ENOMEM;
    int32_t r = get_text_metrics(dc, &pm->tm);
    if (r == 0)
        r = get_glyph_metrics(dc, kCodeM, &pm->m);
    for (int c = 0; c < kCodes && r == 0; ++c)
        r = get_glyph_metrics(dc, static_cast<uint32_t>(c + 32), &pm->gm[c]);
    if (r < 0)
        return r;
    DWORD n = GetKerningPairsA(dc, 0, nullptr);
    pm->pairs.resize(n);
    if (n)
        pm->pairs.resize(GetKerningPairsA(dc, n, pm->pairs.data()));
    return 0;
}

// The metric lines and the TrueType tables of a measured font (its names already stored behind
// the record), or the converted font's tables from its outline-font file pcfn.
int32_t win_metrics(int32_t hfnt, const char* pcfn)
{
    char face[TTF_NAMELEN];
    if (!vxk_font::font_names(hfnt, face, nullptr, sizeof face))
        return DSM_EKIND;
    Measured ms;
    int32_t r = measure(face, &ms);
    if (r < 0)
        return r;
    FNT f;
    if ((r = emm_get(hfnt, 0, sizeof f, &f)) < 0)
        return r;
    const TEXTMETRICA& tm = ms.tm;
    f.baseline = clamp16(tm.tmAscent);
    f.ascline = clamp16(int64_t{f.baseline} - ms.m.gmBlackBoxY);
    f.descline = clamp16(std::max<int64_t>(int64_t{f.baseline} + tm.tmDescent, FNT_UNITS));
    f.botline = f.descline;
    f.topline = clamp16(tm.tmInternalLeading);
    f.dheight = clamp16(int64_t{f.botline} - f.topline);
    f.halfline = clamp16((int64_t{f.ascline} + f.baseline) / 2);
    f.dwidth = clamp16(tm.tmMaxCharWidth);
    f.leftline = 0;
    f.rightline = clamp16(tm.tmMaxCharWidth);
    f.centline = static_cast<int16_t>(f.rightline / 2);
    f.avewidth = clamp16(tm.tmAveCharWidth);
    f.firstchr = std::max<int16_t>(tm.tmFirstChar, 32);
    f.nchr = static_cast<int16_t>(std::max(0, int(tm.tmLastChar) - f.firstchr + 1));
    if ((r = emm_put(hfnt, 0, sizeof f, &f)) < 0)
        return r;

    if (f.hd.sstat & FNT_SCONVERTED) {
        if ((r = vfn_gkerntab(hfnt, pcfn, ms.gm.data())) < 0)
            return r;
        Block b;
        if ((r = open_record(b, hfnt, RK_FNT, sizeof(FNT), true)) < 0)
            return r;
        FNT* pf = b.as<FNT>();
        FNT_MARG marg;
        int32_t w = 0;
        pf->mwidth = c_width(pf, kCodeM - 32, &marg, &w) && w > 0 ? static_cast<uint8_t>(std::min(w, 255)) : 255;
        int32_t widest = 0;
        for (int d = '0'; d <= '9'; ++d)
            if (c_width(pf, d - 32, &marg, &w))
                widest = std::max(widest, w);
        pf->nwidth = widest > 0 ? static_cast<uint8_t>(std::min(widest, 255)) : 255;
        return 0;
    }

    // Per-glyph records, then the pair block, both inserted where the names start.
    std::vector<uint8_t> tables(sizeof(FNT_KRN) * size_t(f.nchr));
    for (int i = 0; i < f.nchr; ++i) {
        const GLYPHMETRICS& g = ms.gm[size_t(f.firstchr - 32 + i)];
        FNT_KRN k{clamp16(g.gmptGlyphOrigin.x), clamp16(int64_t{f.baseline} - g.gmptGlyphOrigin.y),
                  clamp16(g.gmBlackBoxX), clamp16(g.gmBlackBoxY), g.gmCellIncX, g.gmCellIncY};
        std::memcpy(&tables[sizeof k * size_t(i)], &k, sizeof k);
    }
    uint32_t koff = f.anoff;
    uint32_t xkoff = 0;
    if (!ms.pairs.empty()) {
        xkoff = koff + static_cast<uint32_t>(tables.size());
        uint32_t n = static_cast<uint32_t>(ms.pairs.size());
        size_t at = tables.size();
        tables.resize(at + 4 + sizeof(FNT_KPAIR) * n);
        std::memcpy(&tables[at], &n, 4);
        for (uint32_t i = 0; i < n; ++i) {
            FNT_KPAIR p{ms.pairs[i].wFirst, ms.pairs[i].wSecond, ms.pairs[i].iKernAmount};
            std::memcpy(&tables[at + 4 + sizeof p * i], &p, sizeof p);
        }
    }
    if (tables.empty())
        return 0;
    if ((r = emm_ins(hfnt, koff, static_cast<uint32_t>(tables.size()), nullptr)) < 0 ||
        (r = emm_put(hfnt, koff, static_cast<uint32_t>(tables.size()), tables.data())) < 0)
        return r;
    f.koff = f.nchr ? koff : 0;
    f.xkoff = xkoff;
    f.anoff = koff + static_cast<uint32_t>(tables.size());
    return emm_put(hfnt, 0, sizeof f, &f);
}

// The file-information box is closed again however loading ends.
class InfoBox {
public:
    ~InfoBox()
    {
        if (open_)
            fim_ftf(0, 0, nullptr, 0);
    }
    void show(int fh, const char* name)
    {
        fim_ftf(1, fh, name, 0);
        open_ = true;
    }

private:
    bool open_ = false;
};

// Converts a file that is not TrueType through the font-loader module into the kernel's "TMP"
// folder; pfname then names the converted file.
int32_t convert(char* pfname)
{
    char dest[FIM_PATHLEN];
    fim_velpath(dest, sizeof dest);
    std::string dir = vxwin::path_join(dest, "TMP");
    std::strncpy(dest, dir.c_str(), sizeof dest - 1);
    dest[sizeof dest - 1] = '\0';
    CreateDirectoryA(dest, nullptr);
    int32_t zero = 0;
    MXFP_FL_CONVERT req{MXFP_FL_CONVERT_SIZE, pfname, dest, FIM_PATHLEN, &zero,
                        set_mmpb()->rawconv ? windows_ansi : nullptr};
    int32_t id = evn_mfind(FNT_LOADER_XID, nullptr);
    int32_t r = id ? xmd_xfunc(id, FNT_LOADER_CONVERT, &req) : XMD_ENOTLOADED;
    if (r == XMD_ENOTLOADED) {
        char loader[FIM_PATHLEN] = "";
        LoadStringA(vxk_rt::kernel_instance(), IDS_FONTLOADER, loader, sizeof loader);
        fom_alert(kAlertModuleMissing, loader);
        return FNT_ENOLOADER;
    }
    if (r < 0)
        return FNT_ECONVERT;
    dest[sizeof dest - 1] = '\0';
    std::strncpy(pfname, dest, FIM_PATHLEN - 1);
    pfname[FIM_PATHLEN - 1] = '\0';
    return 0;
}

// Steps 5 to 7 of loading: registration, the names behind the record, the measurements.
int32_t register_and_measure(int32_t h, const char* pfname, const char* psource)
{
    char face[TTF_NAMELEN];
    bool conv = psource != nullptr;
    if (!ttf_afont(pfname, face, conv ? 1 : 0))
        return FNT_ENOTREG;
    size_t lface = std::strlen(face) + 1, lfile = std::strlen(pfname) + 1;
    int32_t r = emm_resz(h, static_cast<uint32_t>(sizeof(FNT) + lface + lfile), nullptr);
    FNT f;
    if (r >= 0)
        r = emm_get(h, 0, sizeof f, &f);
    if (r >= 0) {
        f.hd.sstat |= FNT_SLOADED | (conv ? FNT_SCONVERTED : 0);
        f.anoff = sizeof(FNT);
        r = emm_put(h, 0, sizeof f, &f);
    }
    if (r >= 0 && (r = emm_put(h, sizeof(FNT), static_cast<uint32_t>(lface), face)) >= 0)
        r = emm_put(h, static_cast<uint32_t>(sizeof(FNT) + lface), static_cast<uint32_t>(lfile), pfname);
    if (r < 0) {
        // The object does not name the file yet, so deleting it would leave the file registered.
        ttf_rfont(pfname);
        return r;
    }
    return win_metrics(h, psource);
}

int32_t load(char* pfname, uint16_t flags, int32_t* phfnt)
{
    if (!(flags & FNT_LOAD_NOLOOKUP)) {
        int32_t r = find_loaded(pfname, phfnt);
        if (r != 0)
            return r;
    }
    InfoBox box;
    int fh = -1;
    int32_t r = fim_fopen(pfname, FIM_READ | FIM_SEARCH, &fh);
    if (r < 0)
        return r;
    box.show(fh, pfname);
    fim_fclose(fh);

    int32_t h = 0;
    if ((r = dsm_ocreate(RK_FNT, 0, &h)) < 0)
        return r;
    std::string source;
    std::string_view ext = vxwin::path_extension(pfname);
    if (!ext.empty() && !vxwin::cp1252_iequal(ext, "TTF")) {
        source = pfname;
        if ((r = convert(pfname)) < 0) {
            if (dsm_odelete(h) < 0)
                return FNT_ECLEANUP;
            return r;
        }
    }
    r = register_and_measure(h, pfname, source.empty() ? nullptr : source.c_str());
    if (r < 0)
        return dsm_odelete(h) < 0 ? FNT_ECLEANUP : r;
    *phfnt = h;
    return 0;
}

}  // namespace

const uint16_t (&atari_std)[256] = kAtari.v;
const uint16_t (&windows_ansi)[256] = kAnsi.v;
uint16_t (&windows_active)[256] = g_active.v;

namespace vxk_font {

bool font_names(int32_t hfnt, char* face, char* file, size_t size)
{
    Block b;
    if (open_record(b, hfnt, RK_FNT, sizeof(FNT), false) < 0)
        return false;
    uint32_t next;
    return block_string(b, b.as<FNT>()->anoff, face, size, &next) && block_string(b, next, file, size, &next);
}

}  // namespace vxk_font

int32_t fnt_init()
{
    char bytes[kCodes];
    for (int i = 0; i < kCodes; ++i)
        bytes[i] = static_cast<char>(i + 32);
    WCHAR wide[kCodes];
    if (MultiByteToWideChar(0, 0, bytes, kCodes, wide, kCodes) == kCodes) {
        for (int i = 0; i < kCodes; ++i)
            windows_active[i + 32] = wide[i];
    }
    return 0;
}

int16_t chr_to_atari(int16_t chr)
{
    if (set_mmpb()->rawconv || chr < -32 || chr > 223)
        return chr;
    const uint16_t u = windows_active[chr + 32];
    for (int k = 0; k < 256; ++k)
        if (atari_std[k] == u)
            return static_cast<int16_t>(k - 32);
    return chr;
}

int32_t font_name(int32_t hfnt, char* pname, int32_t maxname)
{
    if (!pname || maxname <= 0)
        return 0;
    return vxk_font::font_names(hfnt, pname, nullptr, static_cast<size_t>(maxname)) ? 0 : DSM_EKIND;
}

// The platform reports Windows NT: fonts are measured at full height and nothing is doubled.
int32_t get_text_metrics(HDC hdc, TEXTMETRICA* ptm) { return GetTextMetricsA(hdc, ptm) ? 0 : EMM_ENOMEM; }

int32_t get_glyph_metrics(HDC hdc, uint32_t ch, GLYPHMETRICS* pgm)
{
    return GetGlyphOutlineA(hdc, ch, GGO_METRICS, pgm, 0, nullptr, &kIdentity) == GDI_ERROR ? EMM_ENOMEM : 0;
}

int32_t fnt_load(char* pfname, uint16_t flags, int32_t* phfnt, void*)
{
    if (!pfname || !phfnt)
        return EMM_ENULL;
    return guarded([&] { return load(pfname, flags, phfnt); });
}

int32_t fnt_glyph(int32_t hfnt, int16_t chr, int32_t* phvvg)
{
    *phvvg = 0;
    return guarded([&]() -> int32_t {
        char face[TTF_NAMELEN];
        FNT f;
        int32_t r = emm_get(hfnt, 0, sizeof f, &f);
        if (r < 0)
            return r;
        if (f.hd.type != RK_FNT || !vxk_font::font_names(hfnt, face, nullptr, sizeof face))
            return DSM_EKIND;
        if (chr < 0 || chr > 255)
            return FNT_ENOOUTLINE;
        MeasuringDc mdc(face, FW_DONTCARE);
        if (!mdc.has_font())
            return FNT_ECLEANUP;
        HDC dc = mdc.dc();
        if (!dc)
            return EMM_ENOMEM;
        GLYPHMETRICS gm;
        DWORD size = GetGlyphOutlineA(dc, static_cast<UINT>(chr), GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
        if (size == 0 || size == GDI_ERROR)
            return FNT_ENOOUTLINE;
        std::vector<uint8_t> native(size);
        if (GetGlyphOutlineA(dc, static_cast<UINT>(chr), GGO_NATIVE, &gm, size, native.data(), &kIdentity) != size)
            return FNT_ENOOUTLINE;
        uint32_t psize = Get_cvnsize(native.data(), size);
        if (psize == 0)
            return FNT_ENOOUTLINE;
        std::vector<uint8_t> path(psize);
        cnv_ttfvvg(f.baseline, native.data(), size, path.data());
        int32_t h = 0;
        if ((r = emm_alloc(psize, 0, &h, nullptr)) < 0)
            return r;
        if ((r = emm_put(h, 0, psize, path.data())) < 0) {
            emm_rel(h);
            return r;
        }
        *phvvg = h;
        return 0;
    });
}

int32_t fnt_rmmul(int32_t hdoc, int32_t* phful, int32_t* phfttab)
{
    if (hdoc == 0)
        hdoc = pgm_gchdoc();
    int32_t hfnt = set_mmpb()->hfntlst, hfna = set_mmpb()->hfnalst;
    if (hdoc) {
        int32_t r = doc_list(hdoc, offsetof(DOC, fntlst), &hfnt);
        if (r == 0)
            r = doc_list(hdoc, offsetof(DOC, fnamlst), &hfna);
        if (r < 0)
            return r;
    }
    if (hfnt == 0)
        return 0;
    for (uint32_t i = 0;;) {
        uint32_t n = 0;
        int32_t hi = 0, r = dsm_lstnum(hfnt, &n);
        if (r < 0)
            return r;
        if (i >= n)
            return 0;
        if ((r = dsm_lstsub(hfnt, i, &hi)) < 0)
            return r;
        // The store unlinks the last slot holding a font: that entry goes, and its references
        // move to entry i.
        uint32_t j = n;
        for (uint32_t k = n; k-- > i + 1;) {
            int32_t hk = 0;
            if ((r = dsm_lstsub(hfnt, k, &hk)) < 0)
                return r;
            if (same_handle(hi, hk)) {
                j = k;
                break;
            }
        }
        if (j == n) {
            ++i;
            continue;
        }
        if ((r = dsm_unlink(hi, hfnt)) < 0 || (r = dsm_fnaremove(hfna, hi)) < 0 ||
            (r = mrg_otrans(5, hfnt, hdoc, 2, phful, phfttab, static_cast<int32_t>(j), static_cast<int32_t>(i))) < 0)
            return r;
    }
}

int32_t fnt_doff(const FNT* pfnt, int32_t index, uint32_t* poff)
{
    // Without a table there is no entry to give.
    if (pfnt->toff == 0 || index < 0) {
        *poff = 0;
        return 0;
    }
    *poff = dword_val(reinterpret_cast<const uint8_t*>(pfnt) + pfnt->toff + 4 * uint32_t(index));
    return 0;
}
