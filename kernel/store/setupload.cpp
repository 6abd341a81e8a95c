// The program setup loaded and saved: the first scan that sizes the memory manager, the load that
// makes the program defaults from the setup file, the save, and the hooks of the program setup's
// bindings (files merged into the defaults, the font list, the default style's font, the module
// list).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resource.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "store/setupdesc.h"
#include "vxk/alert.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/font.h"
#include "vxk/mbox.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/merge.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/screen.h"
#include "vxk/setup.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/tree.h"
#include "vxwin/resources.h"
#include "vxwin/system.h"

namespace {

using vxk_store::Block;
using vxk_store::guarded;

constexpr uint16_t kGroup = 0;
constexpr int32_t kFailed = -4;          // what set_c_load answers for any failure
constexpr size_t kScan = 1024;           // bytes of the first scan
constexpr uint32_t kRulerHead = 42;      // the ruler's fixed part
constexpr uint32_t kHyph = 16;           // its hyphenation parameters
constexpr uint32_t kSetupTabs = 58;      // setup layout: tab count, leader count, then the lists
constexpr uint32_t kSetupLeaders = 62;
constexpr uint32_t kSetupLists = 66;
constexpr uint16_t kFontFlags = 0x600;   // flag word of the fonts the setup names
constexpr uint16_t kStyleVersion = 0x100;
constexpr int16_t kAlertSetupDamaged = 241;

// The setup file that was there but could not be read, said once the program runs.
std::string damaged_setup;

// How a setup file that is there stands: readable; unreadable, when it is not a setup file at all
// (empty, or bytes of another kind) or is cut short inside its module list, whose closing bracket
// never comes, which gives the built-in defaults whole rather than what its pieces say; or cut
// short before its module list, which keeps what the file says but starts the built-in modules,
// since without any the program has nothing to work with. A list written empty is the user's own
// choice and stays.
enum class SetupState { readable, unreadable, no_modules };

SetupState setup_state(const std::string& path, int32_t loaded)
{
    char spec[FIM_PATHLEN];
    std::snprintf(spec, sizeof spec, "%s", path.c_str());
    int fh = -1;
    if (fim_fopen(spec, FIM_READ, &fh) < 0)
        return SetupState::readable;  // no file: the defaults, as for any program started the first time
    int32_t size = 0;
    std::string text;
    if (fim_fsize(fh, &size) >= 0 && size > 0) {
        text.resize(std::min<size_t>(size_t(size), 16u << 20));
        if (fim_fread(fh, uint32_t(text.size()), text.data()) < 0)
            text.clear();
    }
    fim_fclose(fh);
    usi_mset(USI_ARROW);
    if (loaded == SET_EDEFAULT)
        return SetupState::unreadable;
    const size_t section = text.find("#ExternModules");
    const size_t open = section == std::string::npos ? section : text.find('[', section);
    if (open == std::string::npos)
        return SetupState::no_modules;
    return text.find(']', open) == std::string::npos ? SetupState::unreadable : SetupState::readable;
}

// A field of fixed room as a string, whether or not it holds its terminator.
std::string field_text(const char* s, size_t room) { return std::string(s, strnlen(s, room)); }

// The setup file: set_fname in the directory of system path 0.
std::string setup_path()
{
    char path[FIM_PATHLEN];
    fim_fsmake(path, field_text(set_spb()->paths[FT_SETUP], FIM_PATHLEN).c_str(),
               field_text(set_mmpb()->set_fname, sizeof(MMPB::set_fname)).c_str());
    return path;
}

// A file name in the directory of a system path.
std::string system_file(int16_t type, const std::string& name)
{
    char path[FIM_PATHLEN];
    fim_fsmake(path, field_text(set_spb()->paths[type], FIM_PATHLEN).c_str(), name.c_str());
    return path;
}

uint32_t be32(const uint8_t* p) { return mca_ulunsplit(reinterpret_cast<const SPLITUL*>(p)); }
uint16_t be16(const uint8_t* p) { return mca_uwunsplit(reinterpret_cast<const SPLITUW*>(p)); }
void put_be32(uint8_t* p, uint32_t v) { mca_ulsplit(v, reinterpret_cast<SPLITUL*>(p)); }
void put_be16(uint8_t* p, uint16_t v) { mca_uwsplit(v, reinterpret_cast<SPLITUW*>(p)); }

// The default ruler as the setup keeps it (head, hyphenation, counts, tabs, leader characters)
// becomes a ruler control sequence (head, tabs, leader characters, hyphenation).
int32_t ruler_to_memory(int32_t htr)
{
    Block b;
    int32_t r = b.open(htr, true);
    if (r < 0)
        return r;
    if (b.size() < kSetupLists)
        return EMM_ERANGE;
    const uint8_t* p = b.p();
    const uint32_t ntabs = be32(p + kSetupTabs);
    const uint32_t nlt = be32(p + kSetupLeaders);
    const uint64_t lists = uint64_t{ntabs} * 4 + nlt;
    if (ntabs > 0xFFFF || nlt > 0xFF || kSetupLists + lists > b.size() || kRulerHead + lists + kHyph > 0xFFFF)
        return EMM_ERANGE;
    std::vector<uint8_t> out(kRulerHead + lists + kHyph);
    std::memcpy(out.data(), p, kRulerHead);
    out[0] = CC_RULER;
    out[1] = static_cast<uint8_t>(nlt);
    put_be16(&out[2], static_cast<uint16_t>(out.size()));
    put_be16(&out[4], static_cast<uint16_t>(be16(p + 4) | RUL_HPB | (ntabs ? 0 : RUL_TABS)));
    put_be16(&out[32], static_cast<uint16_t>(ntabs));
    std::memcpy(&out[kRulerHead], p + kSetupLists, lists);
    std::memcpy(&out[kRulerHead + lists], p + kRulerHead, kHyph);
    if ((r = b.resize(static_cast<uint32_t>(out.size()))) < 0)
        return r;
    std::memcpy(b.p(), out.data(), out.size());
    return 0;
}

// The other way, into a new block; *pntabs the number of tab positions.
int32_t ruler_to_setup(int32_t htr, int32_t* phnew, uint32_t* pntabs)
{
    *phnew = 0;
    Block b;
    int32_t r = b.open(htr, false);
    if (r < 0)
        return r;
    if (b.size() < kRulerHead)
        return EMM_ERANGE;
    const uint8_t* p = b.p();
    const uint32_t ntabs = be16(p + 32);
    const uint32_t nlt = p[1];
    const uint32_t lists = ntabs * 4 + nlt;
    if (kRulerHead + lists > b.size())
        return EMM_ERANGE;
    std::vector<uint8_t> out(kSetupLists + lists);
    std::memcpy(out.data(), p, kRulerHead);
    // A ruler without hyphenation parameters gets zeros.
    if ((be16(p + 4) & RUL_HPB) && kRulerHead + lists + kHyph <= b.size())
        std::memcpy(&out[kRulerHead], p + kRulerHead + lists, kHyph);
    put_be32(&out[kSetupTabs], ntabs);
    put_be32(&out[kSetupLeaders], nlt);
    std::memcpy(&out[kSetupLists], p + kRulerHead, lists);
    b.close();
    void* a = nullptr;
    if ((r = emm_alloc(static_cast<uint32_t>(out.size()), kGroup, phnew, &a)) < 0)
        return r;
    std::memcpy(a, out.data(), out.size());
    *pntabs = ntabs;
    return emm_ewrite(*phnew);
}

// A measure that is no ratio (a damaged setup file) is replaced by the default one.
void sane_measure(MEASURE* m, MEASURE fallback)
{
    if (m->mul <= 0 || m->div <= 0)
        *m = fallback;
}

int32_t style_field(int32_t hsty, size_t off, uint32_t n, void* buf, bool write)
{
    const uint32_t at = static_cast<uint32_t>(offsetof(STY, sd) + off);
    return write ? emm_put(hsty, at, n, buf) : emm_get(hsty, at, n, buf);
}

// The border text printed with the print marks: kernel string 157 when the setup gave none.
int32_t border_text(int32_t hbstr)
{
    uint32_t size = 0;
    int32_t r = emm_size(hbstr, &size);
    if (r < 0 || size > 0)
        return r;
    char text[256];
    const int n = LoadStringA(vxk_rt::kernel_instance(), IDS_BORDERTEXT, text, sizeof text);
    if ((r = emm_resz(hbstr, static_cast<uint32_t>(n + 1), nullptr)) < 0)
        return r;
    return emm_put(hbstr, 0, static_cast<uint32_t>(n + 1), text);
}

// Text inserted into the setup text at *position, which moves behind it.
int32_t insert_text(int32_t htext, uint32_t* position, const std::string& s)
{
    if (s.empty())
        return 0;
    const uint32_t n = static_cast<uint32_t>(s.size());
    int32_t r = emm_ins(htext, *position, n, nullptr);
    if (r >= 0 && (r = emm_put(htext, *position, n, s.data())) >= 0)
        *position += n;
    return r < 0 ? r : 0;
}

std::string text_of(int32_t htext)
{
    Block b;
    if (b.open(htext, false) < 0)
        return {};
    std::string s(reinterpret_cast<const char*>(b.p()), b.size());
    s.resize(std::strlen(s.c_str()));
    return s;
}

bool same_file_name(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    return a.size() == n && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Loads a font file of the setup's font list into the default lists; fonts already loaded and
// fonts that do not load are passed over.
void load_font(const std::string& name)
{
    MMPB* mm = set_mmpb();
    char path[FIM_PATHLEN];
    std::snprintf(path, sizeof path, "%s", system_file(FT_FONT, name).c_str());
    int32_t hfnt = 0;
    const int32_t r = fnt_load(path, 2, &hfnt, nullptr);
    if (r < 0 || r == FNT_INLIST || r == FNT_OTHERLIST)
        return;
    if (dsm_link(hfnt, mm->hfntlst) < 0) {
        dsm_odelete(hfnt);
        return;
    }
    if (dsm_fnains(mm->hfnalst, hfnt, kFontFlags, name.c_str()) < 0) {
        dsm_unlink(hfnt, mm->hfntlst);
        dsm_odelete(hfnt);
    }
}

// The files that setup bindings name, and where they go.
struct NamedFile {
    int section;
    const char* key;
    int16_t type;
};

const NamedFile kNamedFiles[] = {{SET_B_MACROS, "Filename", FT_TEXTMACRO},
                                 {SET_B_COLORS, "Filename", FT_COLORTABLE},
                                 {SET_B_COLORS, "PlaneFilename", FT_PLANE},
                                 {SET_B_STYLES, "Filename", FT_TEXTSTYLE},
                                 {SET_B_PRINTER, "Filename", FT_PRINTER}};

}  // namespace

void set_c_init()
{
    MMPB* mm = set_mmpb();
    setup_boxes(evn_omp());
    char path[FIM_PATHLEN];
    std::snprintf(path, sizeof path, "%s", setup_path().c_str());
    int fh = -1;
    if (fim_fopen(path, FIM_READ, &fh) >= 0) {
        char head[kScan + 1];
        if (fim_fread(fh, kScan, head) >= 0) {
            head[kScan] = 0;
            // Only these three values are looked for, each after the first "$" behind its name.
            const struct {
                const char* name;
                int32_t* field;
            } sizes[] = {{"RAMForTOS", &mm->ram_for_tos}, {"FastRAMForTOS", &mm->fast_ram_for_tos},
                         {"VecOutBufSize", &mm->vbufsize}};
            for (const auto& s : sizes) {
                const char* at = std::strstr(head, s.name);
                const char* dollar = at ? std::strchr(at, '$') : nullptr;
                if (dollar)
                    *s.field = static_cast<int32_t>(std::strtoul(dollar + 1, nullptr, 16));
            }
        }
        fim_fclose(fh);
    }
    mm->osvi = OSVERSIONINFOA{};
    mm->osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    GetVersionExA(&mm->osvi);
}

int32_t set_c_load()
{
    return guarded([]() -> int32_t {
        MMPB* mm = set_mmpb();
        const std::string path = setup_path();
        mm->selfnt = -1;
        mm->selsty = -1;
        OMP* omp = evn_omp();
        setup_boxes(omp);
        omp->mb[0].id = vx_fourcc("_CLP");
        mm->nkcc_flags = 0xFFFF0000;
        vel_setup.setm = MEASURE{1, 10000, {}};

        damaged_setup.clear();
        int32_t r = set_load(&vel_setup, path.c_str(), SET_S_SYSTEM | SET_S_VIRTUALMEM | SET_S_PATHS);
        std::string from = path;
        const SetupState state = r >= 0 || r == SET_EDEFAULT ? setup_state(path, r) : SetupState::readable;
        if (state != SetupState::readable)
            damaged_setup = path;
        if (state == SetupState::unreadable) {
            from.clear();  // no file: every section from the built-in text
            r = set_load(&vel_setup, from.c_str(), SET_S_SYSTEM | SET_S_VIRTUALMEM | SET_S_PATHS);
        }
        sane_measure(&mm->basem, {1, 10000, {'.', '1', '\xB5', 'm'}});
        sane_measure(&mm->pagem, {100000, 1, {'c', 'm', 0, 0}});
        sane_measure(&mm->fontm, {3760, 1, {'p', 0, 0, 0}});
        sane_measure(&mm->linem, {10000, 1, {'m', 'm', 0, 0}});
        vel_setup.setm = mm->basem;
        mca_mset(MEA_BASE, mm->basem.mul, mm->basem.div);
        mca_mset(MEA_PAGE, mm->pagem.mul, mm->pagem.div);
        mca_mset(MEA_FONT, mm->fontm.mul, mm->fontm.div);
        mca_mset(MEA_LINE, mm->linem.mul, mm->linem.div);
        if (ORD* screen = ord_std()) {
            // Smaller values are no resolution: the display's own stays.
            if (mm->scrxres >= 10000)
                screen->dpix = mm->scrxres;
            if (mm->scryres >= 10000)
                screen->dpiy = mm->scryres;
        }
        mm->pw_lwidth = -1;
        if (r >= 0 || r == SET_EDEFAULT) {
            r = set_load(&vel_setup, from.c_str(), SET_S_ALL & ~(SET_S_SYSTEM | SET_S_VIRTUALMEM | SET_S_PATHS));
            if (r == SET_EDEFAULT)
                r = 0;
        }
        if (r >= 0 && state == SetupState::no_modules) {
            r = set_load(&vel_setup, "", SET_S_MODULES);
            if (r == SET_EDEFAULT)
                r = 0;
        }
        // Every default object and list exists, also when a section of the file reached none.
        if (r >= 0)
            r = setup_complete(&vel_setup, SET_S_ALL);
        if (r >= 0)
            r = ruler_to_memory(mm->htr);
        if (r >= 0) {
            uint16_t vnum = kStyleVersion;
            r = style_field(mm->hsty, offsetof(STYD, vnum), 2, &vnum, true);
        }

        if (mm->dither_limit == 0)
            mm->dither_limit = 200000;
        if (mm->pw_lwidth < 0) {
            // One point.
            MeasureSlotGuard guard(MEA_BASE2);
            mca_mset(MEA_BASE2, 376, 1000);
            mm->pw_lwidth = mca_m(1, MEA_BASE2, MEA_BASE, 0, 0);
        }
        mm->fnormal = mm->fbold = mm->fitalic = mm->fboldit = 0;
        PMPB* pm = set_pmpb();
        if (pm->rsize == 0)
            pm->rsize = pm->size;
        mm->visible = (mm->visible & ~MMPB_VIS_PRINTERMARGINS) |
                      ((mm->visible & MMPB_VIS_HELPLINES) ? MMPB_VIS_PRINTERMARGINS : 0);

        if (r >= 0 && (r = dsm_ocreate(RK_GSL, RK_XMD, &mm->dxmdlst)) >= 0 &&
            (r = dsm_ocreate(RK_GSL, RK_XMD, &mm->pxmdlst)) >= 0 && (r = dom_crdefpln(mm->hplnlst)) >= 0)
            r = set_c_check();
        if (r >= 0)
            r = border_text(mm->hbstr);
        return r < 0 ? kFailed : 0;
    });
}

int32_t set_c_save(uint32_t mask)
{
    return guarded([&]() -> int32_t {
        MMPB* mm = set_mmpb();
        const std::string path = setup_path();
        mask = (mask & SET_S_MODULES) ? (mask | SET_S_BOXES) : (mask & ~SET_S_BOXES);
        mask = (mask & SET_S_MISC) ? (mask | SET_S_VIRTUALMEM) : (mask & ~SET_S_VIRTUALMEM);
        mask |= SET_S_SYSTEM;

        SVD* xpos = setup_binding(SET_B_PAGEFORMAT, "GuideLinesXPos");
        SVD* leaders = setup_binding(SET_B_RULER, "LeaderTabChars");
        // Reading inserts each list right behind its record; put them back so when done.
        struct Restore {
            SVD* xpos;
            SVD* leaders;
            int32_t htr;
            int32_t hsetup;
            ~Restore()
            {
                xpos->offset = sizeof(PLO);
                leaders->offset = static_cast<int32_t>(kSetupLists);
                if (hsetup) {
                    set_mmpb()->htr = htr;
                    emm_rel(hsetup);
                }
            }
        } restore{xpos, leaders, mm->htr, 0};

        int32_t r = 0;
        if (mm->hplo) {
            // The second group of guide lines stands behind the first.
            PLO plo;
            if ((r = emm_get(mm->hplo, 0, sizeof plo, &plo)) < 0)
                return r;
            if (plo.nxlines > (INT32_MAX - sizeof(PLO)) / 4)
                return EMM_ERANGE;
            xpos->offset = static_cast<int32_t>(sizeof(PLO) + 4 * plo.nxlines);
        }
        if (mm->htr) {
            uint32_t ntabs = 0;
            if ((r = ruler_to_setup(mm->htr, &restore.hsetup, &ntabs)) < 0)
                return r;
            mm->htr = restore.hsetup;
            leaders->offset = static_cast<int32_t>(kSetupLists + 4 * ntabs);
        }
        return set_save(&vel_setup, path.c_str(), mask);
    });
}

int32_t spc_hnd(int16_t save, int32_t index, int32_t htext, uint32_t* position)
{
    switch (index) {
    case SET_SPECIAL_FONTS: return font_list(save, htext, position);
    case SET_SPECIAL_STYLEFONT: return defsty_fnt(save, htext, position);
    case SET_SPECIAL_MODULES: return xmd_setup(save, htext, position);
    default: return DSM_EKIND;
    }
}

int32_t fn_hnd(char* value, const SVD* binding)
{
    for (const NamedFile& f : kNamedFiles) {
        if (binding != setup_binding(f.section, f.key))
            continue;
        // Files that are missing or do not load leave the defaults as they are.
        const std::string name = field_text(value, FIM_PATHLEN);
        if (name.empty())
            return 0;
        char path[FIM_PATHLEN];
        std::snprintf(path, sizeof path, "%s", system_file(f.type, name).c_str());
        if (f.type == FT_PRINTER) {
            prn_load(path);
            return 0;
        }
        int32_t hdoc = 0;
        guarded([&] {
            if (dem_load(path, f.type, 0, &hdoc, nullptr) >= 0 && hdoc && mrg_doc(f.type, 0, hdoc, 0, 0) < 0)
                dsm_odelete(hdoc);
            return 0;
        });
        return 0;
    }
    return DSM_EKIND;
}

int32_t font_list(int16_t save, int32_t htext, uint32_t* position)
{
    return guarded([&]() -> int32_t {
        if (save) {
            uint32_t n = 0;
            int32_t r = dom_nfonts(0, &n);
            if (r < 0)
                return r;
            std::string list = "[";
            for (uint32_t i = 0; i < n; ++i) {
                char name[FIM_PATHLEN] = "";
                if ((r = dom_fntname(0, i, nullptr, name)) < 0)
                    return r;
                list += i ? " \"" : "\"";
                list += name;
                list += '"';
            }
            return insert_text(htext, position, list + "]");
        }
        const std::string t = text_of(htext);
        const size_t close = t.find(']', *position);
        const size_t lf = t.find('\n', *position);
        if (close == std::string::npos || (lf != std::string::npos && lf < close))
            return 0;
        size_t i = *position;
        *position = static_cast<uint32_t>(close + 1);
        while (i < close) {
            while (i < close && (t[i] == ' ' || t[i] == '\t' || t[i] == '[' || t[i] == '"'))
                ++i;
            const size_t start = i;
            while (i < close && t[i] != ' ' && t[i] != '\t' && t[i] != '"')
                ++i;
            if (i > start)
                load_font(t.substr(start, i - start));
        }
        set_mmpb()->hfnalst |= 2;
        return 0;
    });
}

int32_t defsty_fnt(int16_t save, int32_t htext, uint32_t* position)
{
    return guarded([&]() -> int32_t {
        MMPB* mm = set_mmpb();
        uint16_t fntnum = 0;
        if (save) {
            char name[FIM_PATHLEN] = "";
            if (style_field(mm->hsty, offsetof(STYD, fntnum), 2, &fntnum, false) < 0 ||
                dom_fntname(-1, fntnum, nullptr, name) < 0)
                name[0] = 0;
            return insert_text(htext, position, std::string("\"") + name + "\"");
        }
        const std::string t = text_of(htext);
        size_t pos = *position;
        if (pos < t.size() && t[pos] == '"')
            ++pos;
        std::string name;
        const size_t close = t.find('"', pos);
        const size_t lf = t.find('\n', pos);
        if (close != std::string::npos && (lf == std::string::npos || close < lf)) {
            name = t.substr(pos, close - pos);
            pos = close;
        }
        *position = static_cast<uint32_t>(pos);
        uint32_t n = 0;
        if (dom_nfonts(-1, &n) >= 0) {
            for (uint32_t i = 0; i < n; ++i) {
                char file[FIM_PATHLEN] = "";
                if (dom_fntname(-1, i, nullptr, file) >= 0 && same_file_name(name, file)) {
                    fntnum = static_cast<uint16_t>(i);
                    break;
                }
            }
        }
        mm->selfnt = fntnum;
        return style_field(mm->hsty, offsetof(STYD, fntnum), 2, &fntnum, true);
    });
}

void set_c_report()
{
    if (damaged_setup.empty())
        return;
    fom_alert(kAlertSetupDamaged, damaged_setup.c_str());
    damaged_setup.clear();
}
