// The container file: saving a store tree as header, handle table, bodies and module data, and
// loading it back into new blocks with every stored handle translated.

#include "vxk/container.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "access.h"
#include "loaded.h"
#include "saving.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/module.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/types.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/path.h"

static_assert(std::endian::native == std::endian::little, "bodies are written as they stand in memory");

using vxk_store::Block;
using vxk_store::guarded;

namespace {

// ---- handle field lists ----

constexpr uint16_t NF = DSD_NOFOLLOW;
constexpr uint16_t OWN = 4 | NF;

constexpr uint16_t at(size_t off) { return static_cast<uint16_t>(off); }
constexpr uint16_t list_at(size_t off) { return static_cast<uint16_t>(off | DSD_LIST); }

const uint16_t dsd_own[] = {OWN, 0};
const uint16_t dsd_sbl[] = {OWN, at(offsetof(SBL, obj)), uint16_t(list_at(sizeof(SBL)) | NF), 0};
const uint16_t dsd_doc[] = {OWN,
                            at(offsetof(DOC, fstlst)),
                            at(offsetof(DOC, upatlst)),
                            at(offsetof(DOC, ulstylst)),
                            at(offsetof(DOC, tmaclst)),
                            at(offsetof(DOC, fnamlst)),
                            at(offsetof(DOC, fillst)),
                            at(offsetof(DOC, refdir)),
                            at(offsetof(DOC, lpglst)),
                            at(offsetof(DOC, fntlst)),
                            at(offsetof(DOC, stylst)),
                            at(offsetof(DOC, dxmdlst)),
                            at(offsetof(DOC, mpglst)),
                            at(offsetof(DOC, plnlst)),
                            0};
const uint16_t dsd_pgh[] = {OWN, at(offsetof(PGH, loc)), at(offsetof(PGH, pxmdlst)), at(offsetof(PGH, hmpg)),
                            list_at(sizeof(PGH)), at(offsetof(PGH, nsub)), 0};
const uint16_t dsd_fnt[] = {OWN, at(offsetof(FNT, hifn)), at(offsetof(FNT, scache)), at(offsetof(FNT, pcache)),
                            list_at(sizeof(FNT)), at(offsetof(FNT, hcnt)), 0};
const uint16_t dsd_xmd[] = {OWN, at(offsetof(XMD, hicn)), list_at(sizeof(XMD)), at(offsetof(XMD, nhand)), 0};
const uint16_t dsd_uif[] = {OWN, list_at(sizeof(UIF)), at(offsetof(UIF, nsub)), 0};
const uint16_t dsd_frh[] = {OWN, at(offsetof(FRH, hcache)), uint16_t(at(offsetof(FRH, back)) | NF),
                            list_at(sizeof(FRH)), at(offsetof(FRH, nsub)), 0};
const uint16_t dsd_ftx[] = {OWN,
                            uint16_t(at(offsetof(FTX, pipe_ffrom)) | NF),
                            uint16_t(at(offsetof(FTX, pipe_fto)) | NF),
                            at(offsetof(FTX, text)),
                            at(offsetof(FTX, lds)),
                            at(offsetof(FTX, flowpoly)),
                            0};
const uint16_t dsd_bmh[] = {OWN, at(offsetof(BMH, hltlt)), at(offsetof(BMH, hlut)), list_at(sizeof(BMH)),
                            at(offsetof(BMH, nparts)), 0};
const uint16_t dsd_cds[] = {OWN, at(offsetof(CDS, plane)), list_at(sizeof(CDS)), at(offsetof(CDS, nsub)), 0};
const uint16_t dsd_bmp[] = {OWN, at(offsetof(BMP, htlt)), 0};
const uint16_t dsd_ogr[] = {OWN, list_at(sizeof(OGR)), at(offsetof(OGR, nsub)), 0};
const uint16_t dsd_mac[] = {OWN, at(offsetof(MAC, htxt)), 0};
const uint16_t dsd_fna[] = {OWN, uint16_t(list_at(sizeof(FNA)) | NF), at(offsetof(FNA, nfiles)), 0};
const uint16_t dsd_txt[] = {OWN,
                            uint16_t(at(offsetof(TXT, fnote)) | NF),
                            uint16_t(at(offsetof(TXT, index)) | NF),
                            list_at(sizeof(TXT)),
                            at(offsetof(TXT, nsty)),
                            0};
const uint16_t dsd_fst[] = {OWN, list_at(sizeof(FST)), at(offsetof(FST, nsub)), 0};
const uint16_t dsd_gsl[] = {OWN, list_at(sizeof(GSL)), at(offsetof(GSL, nobj)), 0};
const uint16_t dsd_ocl[] = {OWN, list_at(sizeof(OCL)), at(offsetof(OCL, noc)), 0};

// Kinds whose counted list is followed by one use count per handle.
bool has_use_counts(uint8_t kind) { return kind == RK_TXT || kind == RK_OGR; }

// The largest font size the style dialog takes and shows again: its size field reads and writes
// the size as a signed 32-bit measure. A file's style beyond it (a damaged top byte) is brought
// down to it, so that the dialog can show and change the size.
constexpr uint32_t kMaxFontHeight = INT32_MAX;

int32_t bound_font_height(int32_t hsty)
{
    Block b;
    const int32_t r = b.open(hsty, true);
    if (r < 0)
        return r;
    if (b.has(0, sizeof(STY)))
        b.as<STY>()->sd.fheight = std::min(b.as<STY>()->sd.fheight, kMaxFontHeight);
    return 0;
}

bool valid_kind(uint8_t k) { return k >= 1 && k <= RK_LAST; }

// The mark a walk over the tree sets on each record it visits lives only while the walk runs;
// one that a damaged file brings in would hide the record and all below it from every walk that
// visits records once, as the checks after loading do.
int32_t clear_walk_mark(int32_t h)
{
    Block b;
    const int32_t r = b.open(h, true);
    if (r >= 0 && b.has(0, sizeof(GSH)))
        b.gsh()->gstat &= ~uint8_t{0x01};
    return r;
}

// One run of handles in a block: a single field or one part of a list.
struct Run {
    uint32_t start = 0;
    uint32_t count = 0;
    uint32_t cntoff = 0;  // the count field of a list part, 0 for a list to the end or a field
    bool list = false;
    bool follow = true;
};

// The runs of a block by its field list; false when a field or a counted list does not fit in
// the block (a damaged object). Runs are computed from the block as it stands.
bool runs_of(const Block& b, const uint16_t* dsd, std::vector<Run>& runs)
{
    runs.clear();
    if (!dsd)
        return true;
    size_t i = 0;
    while (dsd[i]) {
        const uint16_t e = dsd[i++];
        const bool follow = !(e & NF);
        const uint32_t off = e & 0x7FFF;
        if (!(off & DSD_LIST)) {
            if (!b.has(off, 4))
                return false;
            runs.push_back({off, 1, 0, false, follow});
            continue;
        }
        uint32_t start = off - 1;
        uint16_t cnt = dsd[i];
        do {
            Run r{start, 0, cnt, true, follow};
            if (cnt) {
                if (!b.has(cnt, 4))
                    return false;
                r.count = b.u32(cnt);
                if (!b.has(start, 4ULL * r.count))
                    return false;
            } else {
                r.count = b.size() > start ? (b.size() - start) / 4 : 0;
            }
            runs.push_back(r);
            start += 4 * r.count;
            if (!cnt)
                break;
            cnt = dsd[++i];
        } while (cnt && !(cnt & DSD_LIST));
        if (!cnt)
            break;
    }
    return true;
}

// ---- saving ----

void put_u32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> header_bytes(uint32_t doctype)
{
    std::vector<uint8_t> h(DSM_MAGIC, DSM_MAGIC + 12);
    const auto* tag = reinterpret_cast<const uint8_t*>(&doctype);
    h.insert(h.end(), tag, tag + 4);
    h.push_back(DSM_VERSION >> 8);
    h.push_back(DSM_VERSION & 0xFF);
    h.insert(h.end(), {0, 0, 0, 0, DSM_LITTLE, 0, 0, 0, 0, 0});
    return h;
}

struct Saved {
    int32_t handle;
    uint32_t size;  // 0 for a font: it has no body
    uint8_t kind;
};

// The objects of the tree in save order: depth first, parents before their children, every
// object once (a shared one under the owner through which it is first reached), each owner list
// after the subtree of its shared object. Fonts are listed without body and not followed.
class SaveWalk {
public:
    SaveWalk(const uint8_t* fotab) : fotab_(fotab) {}

    int32_t run(int32_t head, std::vector<Saved>& order)
    {
        int32_t r = enter(head, order);
        while (r == 0 && !stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next < f.children.size()) {
                const int32_t child = f.children[f.next++];
                GSH g;
                r = vxk_store::read_gsh(child, &g);
                if (r < 0)
                    break;
                if (left_out(g.type) || entered_.count(child >> 2))
                    continue;
                r = enter(child, order);
                continue;
            }
            const int32_t done = f.handle;
            stack_.pop_back();
            if (stack_.empty())
                break;  // back at the head
            r = leave(done, order);
        }
        return r;
    }

private:
    struct Frame {
        int32_t handle;
        std::vector<int32_t> children;
        size_t next = 0;
    };

    bool left_out(uint8_t kind) const
    {
        if (!fotab_)
            return false;
        for (int i = 1; i <= fotab_[0]; ++i)
            if (fotab_[i] == kind)
                return true;
        return false;
    }

    int32_t enter(int32_t h, std::vector<Saved>& order)
    {
        entered_.insert(h >> 2);
        Block b;
        int32_t r = b.open(h, false);
        if (r < 0)
            return r;
        if (!b.has(0, sizeof(GSH)) || !valid_kind(b.gsh()->type))
            return DSM_EKIND;
        const uint8_t kind = b.gsh()->type;
        order.push_back({vxk_store::stored(h), kind == RK_FNT ? 0 : b.size(), kind});
        if (kind == RK_FNT)
            return 0;
        Frame f{h, {}, 0};
        if (!runs_of(b, DSM_DSD[kind], runs_))
            return DSM_EKIND;
        for (const Run& run : runs_) {
            if (!run.follow)
                continue;
            for (uint32_t i = 0; i < run.count; ++i)
                if (int32_t c = b.i32(run.start + 4 * i))
                    f.children.push_back(vxk_store::stored(c));
        }
        stack_.push_back(std::move(f));
        return 0;
    }

    // An object reached through its owner list returns through that list, which is saved then.
    int32_t leave(int32_t h, std::vector<Saved>& order)
    {
        GSH g, og;
        int32_t r = vxk_store::read_gsh(h, &g);
        if (r < 0 || g.own == 0)
            return r;
        r = vxk_store::read_gsh(g.own, &og);
        if (r < 0)
            return r;
        if (og.type != RK_SBL || left_out(RK_SBL) || entered_.count(g.own >> 2))
            return 0;
        return enter(g.own, order);
    }

    const uint8_t* fotab_;
    std::unordered_set<int32_t> entered_;
    std::vector<Frame> stack_;
    std::vector<Run> runs_;
};

// The backup's name: the file name's extension (or the end of the name) becomes ".BAK".
std::string backup_name(std::string_view path)
{
    const size_t name = path.size() - vxwin::path_filename(path).size();
    const size_t dot = path.rfind('.');
    std::string bak(path.substr(0, dot != std::string_view::npos && dot >= name ? dot : path.size()));
    return bak + ".BAK";
}

int32_t system_status() { return fim_status(-1); }

// Writes the whole file into fh; the codes are those of the save.
// A failed write of the header or the table's end: a full medium is reported as such, anything
// else as a write fault.
int32_t failed_write(int32_t r) { return r == FIM_EFULL ? FIM_EFULL : FIM_EWRITE; }

// The objects to write, in save order. A text that loading would refuse is not written: the file
// would be one the program cannot open again, so the save fails before anything is made and the
// old file stays.
int32_t save_order(int32_t head, const uint8_t* fotab, std::vector<Saved>& order)
{
    const int32_t r = SaveWalk(fotab).run(head, order);
    if (r < 0)
        return r;
    for (const Saved& s : order)
        if (s.kind == RK_TXT && txt_tcheck(s.handle) < 0)
            return DSM_ETEXT;
    return 0;
}

int32_t write_file(int fh, int32_t head, uint32_t doctype, const std::vector<Saved>& order)
{
    const std::vector<uint8_t> hdr = header_bytes(doctype);
    if (int32_t w = fim_fwrite(fh, static_cast<uint32_t>(hdr.size()), hdr.data()); w < 0)
        return failed_write(w);

    int32_t r = 0;
    std::vector<uint8_t> table;
    for (const Saved& s : order) {
        put_u32(table, static_cast<uint32_t>(s.handle));
        put_u32(table, s.size);
    }
    if ((r = fim_fwrite(fh, static_cast<uint32_t>(table.size()), table.data())) < 0)
        return r;
    const uint32_t end = 0;
    if ((r = fim_fwrite(fh, 4, &end)) < 0)
        return failed_write(r);

    std::vector<UNISV> modules;
    for (const Saved& s : order) {
        if (s.size == 0)
            continue;
        Block b;
        if ((r = b.open(s.handle, false)) < 0)
            return r;
        if (fim_fwrite(fh, b.size(), b.p()) < 0)
            return FIM_EFULL;
        if (b.gsh()->type == RK_UIF && b.has(0, sizeof(UIF)) && (b.as<UIF>()->flags & 1))
            modules.push_back({b.as<UIF>()->handler, s.handle});
    }

    for (const UNISV& m : modules) {
        int32_t pos = 0, after = 0;
        if (fim_ftell(fh, &pos) < 0 || fim_fwrite(fh, 4, &end) < 0)
            return FIM_EFULL;
        MXFP_UN_SVLD p{head, m.huif, fh, 1, DSM_LITTLE, 0};
        // A module that could not write its data fails the save, so that the old file stays.
        if (const int32_t x = xmd_xfunc(m.id, XFN_UN_SVLD, &p); x < 0 && x != XMD_ENOTLOADED && x != XMD_ENOXFUNC)
            return x;
        if (fim_ftell(fh, &after) < 0)
            return FIM_EFULL;
        const uint32_t len = after > pos + 4 ? static_cast<uint32_t>(after - pos - 4) : 0;
        if (fim_fseek(fh, pos, FIM_SEEK_SET) < 0 || fim_fwrite(fh, 4, &len) < 0 ||
            fim_fseek(fh, pos + 4 + static_cast<int32_t>(len), FIM_SEEK_SET) < 0)
            return FIM_EFULL;
    }
    return 0;
}

// ---- loading ----

uint32_t swapped(uint32_t v) { return __builtin_bswap32(v); }

struct Pair {
    uint32_t old;
    int32_t fresh;  // the new handle, 0 without a body
};

// Frees the objects of a pair table and the table block.
void free_loaded(const std::vector<Pair>& pairs)
{
    for (const Pair& p : pairs)
        if (p.fresh)
            emm_rel(p.fresh);
}

std::vector<Pair> read_pairs(int32_t httab, int32_t* pr)
{
    std::vector<Pair> pairs;
    uint32_t size = 0;
    void* p = nullptr;
    *pr = emm_read(httab, &p, &size);
    if (*pr < 0)
        return pairs;
    pairs.resize(size / sizeof(Pair));
    std::memcpy(pairs.data(), p, pairs.size() * sizeof(Pair));
    emm_eread(httab);
    return pairs;
}

void free_table(int32_t httab)
{
    if (!httab)
        return;
    uint32_t size = 0;
    void* p = nullptr;
    if (emm_read(httab, &p, &size) == 0) {
        std::vector<Pair> pairs(size / sizeof(Pair));
        std::memcpy(pairs.data(), p, pairs.size() * sizeof(Pair));
        emm_eread(httab);
        free_loaded(pairs);
    }
    emm_rel(httab);
}

// A read that may end the file early: a short file is damaged, a failing one unreadable.
int32_t read_exact(int fh, uint32_t size, void* buf)
{
    const int32_t r = fim_fread(fh, size, buf);
    return r == FIM_EEOF ? DSM_EFORMAT : r < 0 ? DSM_EOPEN : 0;
}

int32_t new_block(const void* data, uint32_t size, int32_t* ph)
{
    void* p = nullptr;
    int32_t r = emm_alloc(size, 3, ph, &p);
    if (r < 0)
        return r;
    std::memcpy(p, data, size);
    emm_ewrite(*ph);
    return 0;
}

DOCFHD last_header;

// A record at least as long as its kind's current layout.
int32_t current_size(int32_t h, uint8_t kind)
{
    uint32_t size = 0;
    const int32_t r = emm_size(h, &size);
    return r < 0 ? r : size < ssd[kind].size ? DSM_EFORMAT : 0;
}

int32_t load(const char* pfspec, int32_t* phead, int32_t* pttab, int32_t* phuif)
{
    char path[FIM_PATHLEN];
    if (std::strlen(pfspec) >= sizeof path)
        return DSM_EOPEN;
    std::strcpy(path, pfspec);
    int fh = -1;
    if (fim_fopen(path, FIM_READ, &fh) < 0)
        return DSM_EOPEN;
    std::vector<Pair> pairs;     // the new handles stay 0 until their blocks exist
    std::vector<uint32_t> sizes;
    std::vector<UNISV> modules;
    auto fail = [&](int32_t r) {
        free_loaded(pairs);
        fim_fclose(fh);
        return r;
    };

    int32_t fsize = 0;
    if (fim_fsize(fh, &fsize) < 0)
        return fail(DSM_EOPEN);
    uint8_t h[sizeof(DOCFHD)];
    int32_t r = read_exact(fh, sizeof h, h);
    if (r < 0)
        return fail(r);
    std::memcpy(last_header.magic, h, 12);
    std::memcpy(&last_header.doctype, h + 12, 4);
    last_header.version = static_cast<uint16_t>(h[16] << 8 | h[17]);
    last_header.flags = h[22];
    const bool little = (h[22] & DSM_LITTLE) != 0;
    const bool own_version = (last_header.version & 0xFFF0) == 0x0120;
    const bool converted = !little || !own_version;
    auto num = [&](uint32_t v) { return little ? v : swapped(v); };
    std::memcpy(&last_header.savtime, h + 18, 2);
    std::memcpy(&last_header.savdate, h + 20, 2);
    last_header.resvd = h[23];
    std::memcpy(&last_header.resvd2, h + 24, 4);
    if (std::memcmp(h, DSM_MAGIC, 12) != 0)
        return fail(DSM_EFORMAT);

    // The table, checked against what the file holds before anything is allocated.
    uint64_t left = static_cast<uint64_t>(fsize) - sizeof h;
    uint64_t bodies = 0;
    std::unordered_set<uint32_t> olds;
    for (;;) {
        uint32_t v[2];
        if (left < 4 || (r = read_exact(fh, 4, v)) < 0)
            return fail(left < 4 ? DSM_EFORMAT : r);
        left -= 4;
        if (num(v[0]) == 0)
            break;
        if (left < 4 || (r = read_exact(fh, 4, v + 1)) < 0)
            return fail(left < 4 ? DSM_EFORMAT : r);
        left -= 4;
        const uint32_t old = num(v[0]) | 2, size = num(v[1]);
        if (!olds.insert(old).second || (size != 0 && size < sizeof(GSH)) || size > INT32_MAX)
            return fail(DSM_EFORMAT);
        bodies += size;
        pairs.push_back({old, 0});
        sizes.push_back(size);
    }
    if (pairs.empty() || sizes[0] == 0 || bodies > left)
        return fail(DSM_EFORMAT);

    // The bodies, each into a new block, checked for a known kind of sufficient size.
    std::vector<uint8_t> body;
    std::vector<uint8_t> kinds(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        Pair& p = pairs[i];
        const uint32_t size = sizes[i];
        if (size == 0)
            continue;
        body.resize(size);
        if ((r = read_exact(fh, size, body.data())) < 0)
            return fail(r);
        // Records of another version or byte order differ from this layout by design: until the
        // converter has brought them over, only their header is known.
        const uint8_t kind = body[0];
        if (!valid_kind(kind) || (!converted && size < ssd[kind].size))
            return fail(DSM_EFORMAT);
        if ((r = new_block(body.data(), size, &p.fresh)) < 0)
            return fail(r);
        kinds[i] = kind;
        if (kind == RK_UIF) {
            if (size < sizeof(UIF))
                return fail(DSM_EFORMAT);
            UIF u;
            std::memcpy(&u, body.data(), sizeof u);
            if (num(u.flags) & 1)
                modules.push_back({static_cast<int32_t>(num(static_cast<uint32_t>(u.handler))), p.fresh});
        }
    }

    int32_t httab = 0;
    if ((r = new_block(pairs.data(), static_cast<uint32_t>(pairs.size() * sizeof(Pair)), &httab)) < 0)
        return fail(r);
    const int32_t head = pairs[0].fresh;
    int32_t hstate = 0;
    if (!modules.empty()) {
        int32_t hlist = 0;
        r = new_block(modules.data(), static_cast<uint32_t>(modules.size() * sizeof(UNISV)), &hlist);
        UNIPB state{fh, hlist, head, last_header.flags};
        if (r == 0 && (r = new_block(&state, sizeof state, &hstate)) < 0)
            emm_rel(hlist);
        if (r < 0) {
            emm_rel(httab);
            return fail(r);
        }
    } else {
        fim_fclose(fh);
    }

    r = dsm_machine(&last_header, head, httab);
    // The converter drops caches: their new handles are 0 in the table and already released.
    int32_t rt = 0;
    std::vector<Pair> adjusted = read_pairs(httab, &rt);
    if (rt == 0 && adjusted.size() == pairs.size())
        pairs = std::move(adjusted);
    else if (r >= 0)
        r = rt < 0 ? rt : DSM_EFORMAT;
    // Records of another version are checked once function 1 of the converter has made them
    // current.
    for (size_t i = 0; r >= 0 && converted && own_version && i < pairs.size(); ++i)
        if (pairs[i].fresh)
            r = current_size(pairs[i].fresh, kinds[i]);
    if (!own_version)
        kinds.assign(kinds.size(), 0);
    // Text streams are trusted once inside: each is checked as it comes in; styles keep to the
    // sizes the style dialog takes.
    for (size_t i = 0; r >= 0 && i < pairs.size(); ++i) {
        if (!pairs[i].fresh)
            continue;
        if ((r = clear_walk_mark(pairs[i].fresh)) < 0)
            break;
        if (kinds[i] == RK_TXT && txt_tcheck(pairs[i].fresh) < 0)
            r = DSM_EFORMAT;
        else if (kinds[i] == RK_STY)
            r = bound_font_height(pairs[i].fresh);
    }
    // Geometry too, in files of this format: no sum over what a page holds leaves 32 bits.
    for (size_t i = 0; r >= 0 && own_version && i < pairs.size(); ++i)
        if (pairs[i].fresh)
            r = vxk_store::check_geometry(pairs[i].fresh);
    if (r < 0) {
        emm_rel(httab);
        free_loaded(pairs);
        if (hstate)
            dsm_uniabort(hstate);
        return r;
    }
    *phead = head;
    *pttab = httab;
    *phuif = hstate;
    return 0;
}

// ---- translating ----

class Translator {
public:
    explicit Translator(const std::vector<Pair>& pairs)
    {
        for (const Pair& p : pairs)
            map_.emplace(p.old, p.fresh);
    }
    int32_t fresh(int32_t old) const
    {
        if (!old)
            return 0;
        auto it = map_.find(static_cast<uint32_t>(old) | 2);
        return it == map_.end() ? 0 : it->second;
    }

    // Rewrites the handles of one object; list entries without a new handle leave their list.
    int32_t object(int32_t h, const uint16_t* const* pdsds) const
    {
        Block b;
        int32_t r = b.open(h, true);
        if (r < 0)
            return r;
        const uint8_t kind = b.gsh()->type;
        if (kind == RK_FNA)
            return names(b);
        const uint16_t* dsd = valid_kind(kind) ? (pdsds ? pdsds[kind] : DSM_DSD[kind]) : nullptr;
        if (dsd == dsd_ocl)
            return cache_list(b);
        std::vector<Run> runs;
        if (!runs_of(b, dsd, runs))
            return DSM_EFORMAT;
        uint32_t shift = 0;  // bytes removed by earlier parts of a list
        for (size_t i = 0; i < runs.size(); ++i) {
            Run& run = runs[i];
            if (!run.list) {
                b.set_i32(run.start, fresh(b.i32(run.start)));
                shift = 0;
                continue;
            }
            run.start -= shift;
            const bool counts = i == 0 || !runs[i - 1].list ? has_use_counts(kind) : false;
            std::vector<int32_t> kept, kept_counts;
            for (uint32_t k = 0; k < run.count; ++k) {
                const int32_t n = fresh(b.i32(run.start + 4 * k));
                if (!n)
                    continue;
                kept.push_back(n);
                if (counts && b.has(run.start + 4 * (run.count + k), 4))
                    kept_counts.push_back(b.i32(run.start + 4 * (run.count + k)));
            }
            const uint32_t gone = run.count - static_cast<uint32_t>(kept.size());
            for (size_t k = 0; k < kept.size(); ++k)
                b.set_i32(run.start + static_cast<uint32_t>(4 * k), kept[k]);
            if (counts && kept_counts.size() == kept.size()) {
                for (size_t k = 0; k < kept.size(); ++k)
                    b.set_i32(run.start + static_cast<uint32_t>(4 * (kept.size() + k)), kept_counts[k]);
                if (gone && (r = b.remove(run.start + 8 * static_cast<uint32_t>(kept.size()), 8 * gone)) < 0)
                    return r;
            } else if (gone && (r = b.remove(run.start + 4 * static_cast<uint32_t>(kept.size()), 4 * gone)) < 0) {
                return r;
            }
            if (run.cntoff)
                b.set_u32(run.cntoff, static_cast<uint32_t>(kept.size()));
            shift += 4 * gone;
        }
        return 0;
    }

private:
    // A cache list has nentry handle slots, the first noc in use and the rest 0, then a key of
    // `size` bytes per slot. The delete walk visits every slot: an old handle left behind noc would
    // name some other tree's object. Entries without a new handle leave with their keys, so that
    // the block keeps its shape and every key stays with its handle.
    int32_t cache_list(Block& b) const
    {
        if (!b.has(0, sizeof(OCL)))
            return DSM_EFORMAT;
        OCL l;
        std::memcpy(&l, b.p(), sizeof l);
        const uint64_t keys = sizeof(OCL) + 4ULL * l.nentry, ksize = l.size;
        if (l.noc > l.nentry || !b.has(keys, ksize * l.nentry))
            return DSM_EFORMAT;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < l.noc; ++i) {
            const int32_t n = fresh(b.i32(sizeof(OCL) + 4 * i));
            if (!n)
                continue;
            b.set_i32(sizeof(OCL) + 4 * kept, n);
            if (kept != i)
                std::memmove(b.p() + keys + ksize * kept, b.p() + keys + ksize * i, ksize);
            ++kept;
        }
        std::memset(b.p() + sizeof(OCL) + 4 * kept, 0, 4ULL * (l.nentry - kept));
        std::memset(b.p() + keys + ksize * kept, 0, ksize * (l.nentry - kept));
        l.hd.own = fresh(l.hd.own);
        l.noc = kept;
        std::memcpy(b.p(), &l, sizeof l);
        return 0;
    }

    // A font-file-name list keeps a flag word and a name per handle: an entry leaves whole.
    int32_t names(Block& b) const
    {
        b.gsh()->own = fresh(b.gsh()->own);
        const uint32_t n = b.as<FNA>()->nfiles;
        const uint64_t flags = sizeof(FNA) + 4ULL * n, names = flags + 2ULL * n;
        if (names > b.size())
            return DSM_EFORMAT;
        std::vector<uint8_t> out(b.p(), b.p() + sizeof(FNA));
        std::vector<uint8_t> kept_flags, kept_names;
        uint32_t kept = 0;
        uint64_t at = names;
        for (uint32_t i = 0; i < n; ++i) {
            const void* end = at < b.size() ? std::memchr(b.p() + at, 0, b.size() - at) : nullptr;
            if (!end)
                return DSM_EFORMAT;
            const uint64_t next = static_cast<const uint8_t*>(end) - b.p() + 1;
            if (const int32_t h = fresh(b.i32(sizeof(FNA) + 4 * i))) {
                put_u32(out, static_cast<uint32_t>(h));
                kept_flags.insert(kept_flags.end(), b.p() + flags + 2 * i, b.p() + flags + 2 * i + 2);
                kept_names.insert(kept_names.end(), b.p() + at, b.p() + next);
                ++kept;
            }
            at = next;
        }
        out.insert(out.end(), kept_flags.begin(), kept_flags.end());
        out.insert(out.end(), kept_names.begin(), kept_names.end());
        out.insert(out.end(), b.p() + at, b.p() + b.size());  // whatever follows the names
        std::memcpy(out.data() + offsetof(FNA, nfiles), &kept, 4);
        std::memcpy(b.p(), out.data(), out.size());
        const int32_t r = out.size() < b.size() ? b.resize(static_cast<uint32_t>(out.size())) : 0;
        return r < 0 ? r : 0;
    }

    std::unordered_map<uint32_t, int32_t> map_;
};


// The loaded objects that the root reaches as saving would: through the fields and lists that
// saving follows, and a shared object's owner list with it. Read before translation, so each
// stored handle is looked up in the pair table. A tree whose owners and references disagree (an
// object named by other than its owner, or twice; a shared object named by other than the owners
// its owner list holds; a root owned by an object of its own file) would not be deleted whole, and
// is refused as damaged (*pr -25).
std::vector<bool> reached(const std::vector<Pair>& pairs, int32_t* pr)
{
    std::unordered_map<uint32_t, size_t> index;
    for (size_t i = 0; i < pairs.size(); ++i)
        index.emplace(pairs[i].old, i);
    std::vector<bool> seen(pairs.size());
    std::vector<uint8_t> kinds(pairs.size());
    std::vector<size_t> owners(pairs.size(), SIZE_MAX);
    std::vector<std::pair<size_t, size_t>> named;                // {child, parent}, once per naming
    std::unordered_map<size_t, std::vector<size_t>> shared_by;  // an owner list: the owners it lists
    std::vector<size_t> todo;
    auto loaded = [&](int32_t old) {
        auto it = old ? index.find(static_cast<uint32_t>(old) | 2) : index.end();
        return it == index.end() || !pairs[it->second].fresh ? SIZE_MAX : it->second;
    };
    auto reach = [&](size_t i) {
        if (i != SIZE_MAX && !seen[i]) {
            seen[i] = true;
            todo.push_back(i);
        }
    };
    reach(0);
    std::vector<Run> runs;
    *pr = 0;
    while (!todo.empty()) {
        const size_t i = todo.back();
        todo.pop_back();
        Block b;
        if ((*pr = b.open(pairs[i].fresh, false)) < 0)
            return seen;
        kinds[i] = b.gsh()->type;
        owners[i] = loaded(b.gsh()->own);
        // A damaged object is left to translation, which refuses it.
        if (kinds[i] == RK_FNT || !runs_of(b, DSM_DSD[kinds[i]], runs))
            continue;
        if (kinds[i] == RK_SBL) {
            std::vector<size_t>& listed = shared_by[i];
            listed.push_back(owners[i]);
            for (uint32_t at = sizeof(SBL); at + 4 <= b.size(); at += 4)
                listed.push_back(loaded(b.i32(at)));
        }
        for (const Run& run : runs) {
            for (uint32_t k = 0; run.follow && k < run.count; ++k) {
                const size_t c = loaded(b.i32(run.start + 4 * k));
                if (c != SIZE_MAX)
                    named.emplace_back(c, i);
                reach(c);
            }
        }
        GSH g;
        const size_t own = i ? owners[i] : SIZE_MAX;
        if (own != SIZE_MAX && vxk_store::read_gsh(pairs[own].fresh, &g) == 0 && g.type == RK_SBL)
            reach(own);
    }
    // Every object is named by its owner alone, a shared one by its owner list and by each owner the
    // list holds (owners outside the file aside), each once.
    std::sort(named.begin(), named.end());
    bool whole = (named.empty() || named.front().first != 0) && owners[0] == SIZE_MAX;
    for (size_t i = 1, at = 0; whole && i < pairs.size(); ++i) {
        std::vector<size_t> parents;
        while (at < named.size() && named[at].first < i)
            ++at;
        for (; at < named.size() && named[at].first == i; ++at)
            parents.push_back(named[at].second);
        if (!seen[i] || kinds[i] == RK_SBL)
            continue;
        const size_t o = owners[i];
        if (o == SIZE_MAX || !seen[o]) {
            whole = false;
        } else if (kinds[o] != RK_SBL) {
            whole = parents == std::vector<size_t>{o};
        } else {
            std::vector<size_t> want{o};
            for (size_t x : shared_by[o])
                if (x != SIZE_MAX && seen[x])
                    want.push_back(x);
            std::sort(want.begin(), want.end());
            whole = parents == want;
        }
    }
    if (!whole)
        *pr = DSM_EFORMAT;
    return seen;
}

// The state of reading module data, and its frame list.
int32_t read_state(int32_t hunild, UNIPB* st, std::vector<UNISV>* list)
{
    int32_t r = emm_get(hunild, 0, sizeof *st, st);
    if (r < 0)
        return r;
    uint32_t size = 0;
    if ((r = emm_size(st->huiflst, &size)) < 0)
        return r;
    list->resize(size / sizeof(UNISV));
    return list->empty() ? 0 : emm_get(st->huiflst, 0, static_cast<uint32_t>(list->size() * sizeof(UNISV)), list->data());
}

void free_state(int32_t hunild, const UNIPB& st)
{
    emm_rel(st.huiflst);
    fim_fclose(st.hfile);
    emm_rel(hunild);
}

}  // namespace

// Puts the complete new file in place of the old one, which becomes the backup when asked.
int32_t replace_file(const std::string& tmp, const char* pfspec, bool backup)
{
    // Only a file of exactly this name becomes the backup: one differing in case is another file.
    if (backup && vxwin::path_exists_as_written(pfspec)) {
        // Replaced by name, not deleted first: a delete would find another file's backup whose
        // name differs in case only.
        const std::string bak = backup_name(pfspec);
        if (!MoveFileExA(pfspec, bak.c_str(), MOVEFILE_REPLACE_EXISTING))
            return system_status();
        if (!MoveFileExA(tmp.c_str(), pfspec, MOVEFILE_REPLACE_EXISTING)) {
            const int32_t r = system_status();
            MoveFileA(bak.c_str(), pfspec);
            return r;
        }
        return 0;
    }
    return MoveFileExA(tmp.c_str(), pfspec, MOVEFILE_REPLACE_EXISTING) ? 0 : system_status();
}

int32_t save_beside(const char* pfspec, bool backup, const std::function<int32_t(int fh)>& write)
{
    // A folder of that name would become the backup, or be written over, with all it holds.
    if (const DWORD a = GetFileAttributesA(pfspec); a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        return FIM_EACCESS;
    const std::string dir(vxwin::path_dirname(pfspec));
    char tmp[FIM_PATHLEN * 2];
    // A folder without write permission or a name too long is reported as what it is.
    if (!GetTempFileNameA(dir.empty() ? "." : dir.c_str(), "vx", 0, tmp))
        return system_status();
    int fh = -1;
    int32_t r = fim_fcreate(tmp, 0, &fh);
    if (r < 0) {
        DeleteFileA(tmp);
        return r;
    }
    r = write(fh);
    const int32_t c = fim_fclose(fh);
    if (r == 0 && c < 0)
        r = FIM_EFULL;
    if (r == 0)
        r = replace_file(tmp, pfspec, backup);
    if (r < 0)
        DeleteFileA(tmp);
    return r;
}

int32_t vxk_store::drop_unreached(int32_t httab)
{
    return guarded([&]() -> int32_t {
        int32_t r = 0;
        const std::vector<Pair> pairs = read_pairs(httab, &r);
        if (r < 0 || pairs.empty())
            return r;
        const std::vector<bool> keep = reached(pairs, &r);
        for (size_t i = 0; r >= 0 && i < pairs.size(); ++i) {
            if (!pairs[i].fresh || keep[i])
                continue;
            const int32_t none = 0;
            if ((r = emm_rel(pairs[i].fresh)) >= 0)
                r = emm_put(httab, static_cast<uint32_t>(i * sizeof(Pair) + offsetof(Pair, fresh)), 4, &none);
        }
        return r < 0 ? r : 0;
    });
}

int32_t find_th(int32_t httb, int32_t horg, int32_t* pnew)
{
    *pnew = 0;
    if (horg == 0)
        return 0;
    return guarded([&]() -> int32_t {
        int32_t r = 0;
        for (const Pair& p : read_pairs(httb, &r)) {
            if (p.old == (static_cast<uint32_t>(horg) | 2)) {
                *pnew = p.fresh;
                return p.fresh ? 0 : DSM_ENOTFOUND;
            }
        }
        return r < 0 ? r : DSM_ENOTFOUND;
    });
}

namespace {

// Keeps of owner list h the owners `keep` accepts (never a null one). A list left with one owner
// gives the shared object back to it and is freed (*pfreed); one left with none is damaged.
template <typename Keep>
int32_t mend_owner_list(int32_t h, Keep keep, bool* pfreed)
{
    *pfreed = false;
    int32_t own = 0, obj = 0;
    {
        Block b;
        int32_t r = b.open(h, true);
        if (r < 0)
            return r;
        if (!b.has(0, sizeof(SBL)))
            return DSM_EFORMAT;
        uint32_t n = (b.size() - uint32_t(sizeof(SBL))) / 4, kept = 0;
        for (uint32_t k = 0; k < n; ++k)
            if (const int32_t o = b.i32(uint32_t(sizeof(SBL) + 4 * k)); o && keep(o))
                b.set_i32(uint32_t(sizeof(SBL) + 4 * kept++), o);
        SBL* s = b.as<SBL>();
        if (s->hd.own && !keep(s->hd.own))
            s->hd.own = 0;
        uint32_t first = 0;
        if (s->hd.own == 0 && kept > 0) {
            s->hd.own = b.i32(sizeof(SBL));
            first = 1;
        }
        if (s->hd.own == 0 || s->obj == 0)
            return DSM_ENOTFOUND;
        if (first)
            std::memmove(b.p() + sizeof(SBL), b.p() + sizeof(SBL) + 4, 4 * (kept - 1));
        kept -= first;
        own = s->hd.own;
        obj = s->obj;
        if ((r = b.resize(uint32_t(sizeof(SBL) + 4 * kept))) < 0)
            return r;
        if (kept)
            return 0;
    }
    GSH og;
    int32_t r = emm_get(obj, 0, sizeof og, &og);
    if (r < 0)
        return r;
    og.own = own;
    if ((r = emm_put(obj, 0, sizeof og, &og)) < 0 || (r = emm_rel(h)) < 0)
        return r;
    *pfreed = true;
    return 0;
}

}  // namespace

int32_t rm_inv_sbl(int32_t httab)
{
    return guarded([&]() -> int32_t {
        int32_t r = 0;
        const std::vector<Pair> pairs = read_pairs(httab, &r);
        for (size_t i = 0; r == 0 && i < pairs.size(); ++i) {
            const int32_t h = pairs[i].fresh;
            if (!h)
                continue;
            GSH g;
            if ((r = vxk_store::read_gsh(h, &g)) < 0 || g.type != RK_SBL)
                continue;
            bool freed = false;
            if ((r = mend_owner_list(h, [](int32_t) { return true; }, &freed)) < 0 || !freed)
                continue;
            // The table no longer names the freed list, so that a failure frees nothing twice.
            const int32_t none = 0;
            r = emm_put(httab, uint32_t(i * sizeof(Pair) + offsetof(Pair, fresh)), 4, &none);
        }
        return r < 0 ? r : 0;
    });
}

int32_t vxk_store::check_converted(int32_t hroot, int32_t httab)
{
    std::vector<int32_t> order;
    std::unordered_map<int32_t, size_t> index;  // handle -> place in order
    std::vector<int32_t> lists;                 // the owner lists of shared records
    std::unordered_set<int32_t> brought;        // every record the file brought
    if (httab) {
        int32_t e = 0;
        for (const Pair& p : read_pairs(httab, &e))
            if (p.fresh)
                brought.insert(p.fresh);
        if (e < 0)
            return e;
    }
    // The records the file brought that the tree does not reach are nobody's: they go whatever
    // the check finds.
    const auto drop_unreached_loaded = [&]() -> int32_t {
        if (!httab)
            return 0;
        return guarded([&]() -> int32_t {
            int32_t r = 0;
            const std::vector<Pair> pairs = read_pairs(httab, &r);
            if (r < 0)
                return r;
            const std::unordered_set<int32_t> reached_set(order.begin(), order.end());
            for (size_t i = 0; r >= 0 && i < pairs.size(); ++i) {
                if (!pairs[i].fresh || reached_set.count(pairs[i].fresh))
                    continue;
                const int32_t none = 0;
                if ((r = emm_rel(pairs[i].fresh)) >= 0)
                    r = emm_put(httab, static_cast<uint32_t>(i * sizeof(Pair) + offsetof(Pair, fresh)), 4, &none);
            }
            return r < 0 ? r : 0;
        });
    };
    int32_t r = guarded([&]() -> int32_t {
        std::vector<std::vector<int32_t>> namers;   // per record, the records whose fields name it
        std::vector<int32_t> owners;
        auto reach = [&](int32_t h, int32_t by) {
            auto [it, added] = index.emplace(h, order.size());
            if (added) {
                order.push_back(h);
                namers.emplace_back();
                owners.push_back(0);
            }
            if (by)
                namers[it->second].push_back(by);
        };
        reach(hroot, 0);
        int32_t bad = 0;
        std::vector<Run> runs;
        // The whole tree is walked before anything is judged, so that a refusal frees each record
        // it reached once.
        for (size_t i = 0; i < order.size(); ++i) {
            const int32_t h = order[i];
            int32_t r = clear_walk_mark(h);
            if (r < 0)
                return r;
            Block b;
            if ((r = b.open(h, false)) < 0)
                return r;
            const uint8_t kind = b.has(0, sizeof(GSH)) ? b.gsh()->type : 0;
            if (!valid_kind(kind) || b.size() < ssd[kind].size || !runs_of(b, DSM_DSD[kind], runs)) {
                bad = DSM_EFORMAT;
                continue;
            }
            owners[i] = b.gsh()->own;
            for (const Run& run : runs)
                for (uint32_t k = 0; run.follow && k < run.count; ++k)
                    if (const int32_t c = b.i32(run.start + 4 * k))
                        reach(c, h);
            GSH g;
            if (i && owners[i] && vxk_store::read_gsh(owners[i], &g) == 0 && g.type == RK_SBL)
                reach(owners[i], 0);
        }
        if (bad)
            return bad;
        for (size_t i = 0; i < order.size(); ++i) {
            const int32_t h = order[i];
            GSH g;
            int32_t r = vxk_store::read_gsh(h, &g);
            if (r < 0)
                return r;
            // Named by its owner alone, or by its owner list and each owner the list holds that
            // the tree reaches, each once: deleting the tree then frees each record once.
            GSH og{};
            const bool shared = owners[i] && vxk_store::read_gsh(owners[i], &og) == 0 && og.type == RK_SBL;
            std::vector<int32_t> want{owners[i]};
            if (shared) {
                if (!index.count(owners[i]))
                    return DSM_EFORMAT;
                Block s;
                if ((r = s.open(owners[i], false)) < 0)
                    return r;
                if (!s.has(0, sizeof(SBL)))
                    return DSM_EFORMAT;
                for (uint32_t at = sizeof(SBL); at + 4 <= s.size(); at += 4)
                    if (const int32_t o = s.i32(at); o && index.count(o))
                        want.push_back(o);
                if (const int32_t o = s.gsh()->own; o && index.count(o))
                    want.push_back(o);
                lists.push_back(owners[i]);
            }
            std::vector<int32_t> by = namers[i];
            std::sort(want.begin(), want.end());
            std::sort(by.begin(), by.end());
            // An owner list is reached through the record it shares, never through a field.
            if (i == 0 || g.type == RK_SBL ? !namers[i].empty() : by != want)
                return DSM_EFORMAT;
            if (g.type == RK_TXT && txt_tcheck(h) < 0)
                return DSM_EFORMAT;
            if (g.type == RK_STY && (r = bound_font_height(h)) < 0)
                return r;
            if ((r = vxk_store::check_geometry(h)) < 0)
                return r;
        }
        return 0;
    });
    const int32_t d = drop_unreached_loaded();
    // An owner list keeps only the owners in the tree, as translation leaves a loaded one: an
    // owner outside it would never let go, and the shared record would outlive the document.
    // What the file did not bring (the kernel's own records a converter linked the document to,
    // other open documents) is not the file's to cut loose: only the file's records and handles
    // naming nothing alive count as outside.
    const auto kept_outside = [&](int32_t o) {
        GSH g;
        return httab && !brought.count(o) && vxk_store::read_gsh(o, &g) == 0;
    };
    if (r >= 0)
        r = guarded([&]() -> int32_t {
            std::sort(lists.begin(), lists.end());
            lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
            for (const int32_t h : lists) {
                bool freed = false;
                const int32_t m = mend_owner_list(h, [&](int32_t o) { return index.count(o) != 0 || kept_outside(o); }, &freed);
                if (freed) {
                    order[index[h]] = 0;
                    index.erase(h);
                }
                if (m < 0)
                    return m;
            }
            // The fields that name without owning (owners, chain links, cross references) are
            // cleared where they name a record outside the tree, as translation clears them in a
            // loaded file: what they named was dropped or never the document's.
            std::vector<Run> runs;
            for (const int32_t h : order) {
                if (!h)
                    continue;
                Block b;
                int32_t e = b.open(h, true);
                if (e < 0)
                    return e;
                if (!runs_of(b, DSM_DSD[b.gsh()->type], runs))
                    continue;
                for (const Run& run : runs)
                    for (uint32_t k = 0; !run.follow && k < run.count; ++k)
                        if (const int32_t o = b.i32(run.start + 4 * k); o && !index.count(o) && !kept_outside(o))
                            b.set_i32(run.start + 4 * k, 0);
            }
            return 0;
        });
    if (r < 0)
        for (int32_t h : order)
            if (h)
                emm_rel(h);
    return r < 0 ? r : d;
}

const uint16_t* const DSM_DSD[RK_LAST + 1] = {
    nullptr, dsd_sbl, dsd_doc, dsd_pgh, dsd_own, dsd_own, dsd_fnt, dsd_xmd, dsd_uif, dsd_frh,
    dsd_own, dsd_ftx, dsd_bmh, dsd_cds, dsd_bmp, dsd_own, dsd_own, dsd_ogr, dsd_mac, dsd_fna,
    dsd_txt, dsd_own, dsd_own, dsd_fst, dsd_gsl, dsd_own, dsd_ocl, dsd_own, dsd_ocl, dsd_own,
};

int32_t dsm_save(int32_t head, uint32_t doctype, const char* pfspec, const uint8_t* fotab, int32_t*,
                 int16_t bakflag)
{
    return guarded([&]() -> int32_t {
        std::vector<Saved> order;
        if (const int32_t r = save_order(head, fotab, order); r < 0)
            return r;
        return save_beside(pfspec, bakflag != 0, [&](int fh) { return write_file(fh, head, doctype, order); });
    });
}

int32_t dsm_load(const char* pfspec, int32_t*, int32_t* phead, int32_t* pttab, DOCFHD** ppfhead, int32_t* phuif)
{
    *phead = 0;
    *pttab = 0;
    *phuif = 0;
    if (ppfhead)
        *ppfhead = &last_header;
    return guarded([&] { return load(pfspec, phead, pttab, phuif); });
}

int32_t dsm_trans(int32_t httab, uint16_t, const uint16_t* const* pdsds)
{
    return guarded([&]() -> int32_t {
        int32_t r = 0;
        const std::vector<Pair> pairs = read_pairs(httab, &r);
        if (r < 0)
            return r;
        const Translator t(pairs);
        for (const Pair& p : pairs)
            if (p.fresh && (r = t.object(p.fresh, pdsds)) < 0)
                return r;
        return 0;
    });
}

int32_t dsm_unild(int32_t hunild)
{
    if (!hunild)
        return 0;
    UNIPB st;
    std::vector<UNISV> list;
    int32_t r = guarded([&] { return read_state(hunild, &st, &list); });
    if (r < 0)
        return r;
    int32_t fsize = 0;
    r = fim_fsize(st.hfile, &fsize);
    for (size_t i = 0; r == 0 && i < list.size(); ++i) {
        uint32_t len = 0;
        int32_t pos = 0;
        if ((r = read_exact(st.hfile, 4, &len)) < 0 || (r = fim_ftell(st.hfile, &pos)) < 0)
            break;
        if (!(st.flags & DSM_LITTLE))
            len = swapped(len);
        if (len > static_cast<uint32_t>(fsize - pos)) {
            r = DSM_EFORMAT;
            break;
        }
        MXFP_UN_SVLD p{st.hhead, list[i].huif, st.hfile, 0, st.flags, 0};
        const int32_t x = xmd_xfunc(list[i].id, XFN_UN_SVLD, &p);
        if (x < 0 && x != XMD_ENOTLOADED) {
            r = x;
            break;
        }
        // Whatever the module read, the next module's data starts behind this one's.
        r = fim_fseek(st.hfile, pos + static_cast<int32_t>(len), FIM_SEEK_SET);
    }
    free_state(hunild, st);
    return r;
}

int32_t dsm_uniabort(int32_t hunild)
{
    if (!hunild)
        return 0;
    UNIPB st;
    int32_t r = emm_get(hunild, 0, sizeof st, &st);
    if (r < 0)
        return r;
    free_state(hunild, st);
    return 0;
}

int32_t dsm_machine(DOCFHD* hd, int32_t hbase, int32_t httb)
{
    if (hd->flags & DSM_LITTLE)
        return 0;
    const int32_t id = evn_mfind(vx_fourcc("xDCN"), nullptr);
    if (!id)
        return DSM_ECONVERT;
    MXFP_DC_ADJUST p{hd, hbase, httb, 0};
    const int32_t r = xmd_xfunc(id, XFN_DC_ADJUST, &p);
    return r < 0 ? r : 0;
}

int32_t dsm_xsave(const char* pfspec, uint32_t type, int32_t hseg)
{
    usi_mset(USI_BUSYFILE);
    int32_t err = 0;
    const int16_t backup = (set_mmpb()->flags & MMPB_AUTOBACKUP) ? 1 : 0;
    const int32_t r = dsm_save(hseg, type, pfspec, nullptr, &err, backup);
    usi_mset(USI_ARROW);
    return r;
}

int32_t dsm_xload(const char* pfspec, uint32_t type, int32_t* phseg)
{
    *phseg = 0;
    char path[FIM_PATHLEN];
    if (std::strlen(pfspec) >= sizeof path)
        return FIM_ENOPATH;
    std::strcpy(path, pfspec);
    int fh = -1;
    int32_t r = fim_fopen(path, FIM_READ, &fh);
    if (r < 0)
        return r;
    // A head the box cannot read is left to the loader to report.
    const bool boxed = fim_ftf(1, fh, pfspec, 0) == 0;
    fim_fclose(fh);

    usi_mset(USI_BUSYFILE);
    int32_t head = 0, httab = 0, hunild = 0, err = 0;
    DOCFHD* hd = nullptr;
    r = dsm_load(pfspec, &err, &head, &httab, &hd, &hunild);
    if (r == DSM_EOPEN)
        r = fim_status(r);
    if (r == 0 && type != 0 && hd->doctype != type)
        r = DSM_EFORMAT;
    if (r == 0)
        r = vxk_store::drop_unreached(httab);
    if (r == 0) {
        usi_mset(USI_BUSY);
        r = dsm_trans(httab, hd->version, nullptr);
        if (r == 0)
            r = rm_inv_sbl(httab);
        usi_mset(USI_ARROW);
    }
    if (r == 0) {
        const int32_t u = dsm_unild(hunild);
        hunild = 0;
        if (u < 0)
            r = u;
    }
    if (r == 0) {
        emm_rel(httab);
        *phseg = head;
    } else {
        free_table(httab);
        dsm_uniabort(hunild);
    }
    usi_mset(USI_ARROW);
    if (boxed)
        fim_ftf(0, 0, nullptr, 0);
    return r;
}
