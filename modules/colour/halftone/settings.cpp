// Screen configurations: the built-in default, the default settings file, screens appended or
// replaced, and configurations of the older big-endian version turned into the current layout.

#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/colourlib.h"
#include "halftone.h"
#include "htres.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

int32_t defconfig = 0;
char vripath[260] = "";
int16_t mlpi = 0;

namespace {

// Status for an old screen whose reals a double cannot hold, and for a configuration that could
// not be marked current.
constexpr int32_t kBadRecord = -25;

struct Plate {
    int16_t name;
    double angle;
};
// Cyan, black and magenta lie 30 degrees apart (15, 45, 75), the usual spacing against moiré;
// yellow, the faintest ink, takes 0.
constexpr Plate kDefaults[] = {
    {IDS_BLACK, 45}, {IDS_CYAN, 15}, {IDS_YELLOW, 0}, {IDS_MAGENTA, 75}, {IDS_SPOT, 45},
};

// A failed count reads as 0, which makes appendfi append.
uint32_t screens_of(int32_t config)
{
    uint32_t n = 0;
    return dsm_lstnum(config, &n) >= 0 ? n : 0;
}

// Reads the head, adds the bit and writes it back, so the other sstat bits survive.
bool set_current(int32_t config)
{
    GSH g{};
    if (emm_get(config, 0, sizeof g, &g) < 0)
        return false;
    g.sstat |= FGE_CURRENT;
    return emm_put(config, 0, sizeof g, &g) >= 0;
}

uint64_t big64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow a
// signed int.
uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// An old screen body in the current layout; false when one of its reals does not fit a double.
bool convert(const uint8_t* old, FilterDescr* fd)
{
    // The reals are collected first, so a refused one leaves *fd untouched.
    double reals[5];
    for (int i = 0; i < 5; ++i)
        // The last two bytes of each real fall away; what is left reads as one big-endian number.
        if (!adjust_double(big64(old + 10 * i), &reals[i]))
            return false;
    fd->winkel = reals[0];
    fd->xaufl = reals[1];
    fd->yaufl = reals[2];
    fd->bias = reals[3];
    fd->dichte = reals[4];
    // Five reals of 10 bytes fill bytes 0 to 49, these seven integers 50 to 77 and the name 78 to
    // 117. The last 4 of the 122 bytes are not read.
    uint32_t fields[7];
    for (int i = 0; i < 7; ++i)
        fields[i] = big32(old + 50 + 4 * i);
    fd->arciter = fields[0];
    fd->witer = fields[1];
    fd->pform = fields[2];
    fd->xoffs = fields[3];
    fd->yoffs = fields[4];
    fd->flags = fields[5];
    fd->data = int32_t(fields[6]);
    std::memcpy(fd->ownname, old + 78, sizeof fd->ownname);
    return true;
}

}  // namespace

bool adjust_double(uint64_t cut, double* out)
{
    const uint64_t sign = cut >> 63;
    const int32_t exp15 = int32_t(cut >> 48 & 0x7FFF);
    const uint64_t mant = cut & 0xFFFFFFFFFFFFull;  // 48 bits, the integer bit on top
    // Zero has no integer bit and would fail the test below, so it is handled first and keeps its
    // sign.
    if (exp15 == 0 && mant == 0) {
        const uint64_t bits = sign << 63;
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }
    // Unnormalised, denormal, infinite or out of a double's range: not a value this can hold.
    const int32_t exp11 = exp15 - 16383 + 1023;
    // Exponents 15361 to 17406 pass, which become 1 to 2046 in a double.
    if (!(mant >> 47) || exp15 == 0x7FFF || exp11 <= 0 || exp11 >= 0x7FF)
        return false;
    // A double implies its integer bit, so that bit is masked off and the other 47 move up 5 to
    // fill 52. For 45.0 the cut is 0x4004B40000000000: exponent 16388 becomes 1028 (0x404), and
    // the result is 0x4046800000000000.
    const uint64_t bits = sign << 63 | uint64_t(exp11) << 52 | (mant & 0x7FFFFFFFFFFFull) << 5;
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

int32_t platform_adjust(int32_t config)
{
    GSH g{};
    int32_t r = emm_get(config, 0, sizeof g, &g);
    if (r < 0)
        return r;
    if (g.sstat & FGE_CURRENT)
        return 0;
    // Every screen is checked before any changes, so a refused configuration stays as it was.
    const uint32_t n = screens_of(config);
    std::vector<std::pair<int32_t, FilterDescr>> done;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t screen = 0;
        uint32_t size = 0;
        if ((r = dsm_lstsub(config, i, &screen)) < 0 || (r = emm_size(screen, &size)) < 0)
            return r;
        // Any other size is taken as not being an old screen and is left alone.
        if (size != XL_HEAD + FGE_OLDSIZE)
            continue;
        uint8_t old[FGE_OLDSIZE];
        if ((r = emm_get(screen, XL_HEAD, sizeof old, old)) < 0)
            return r;
        FilterDescr fd{};
        if (!convert(old, &fd))
            return kBadRecord;
        done.emplace_back(screen, fd);
    }
    // The new body is 10 bytes shorter, so it fits the old record, which is cut down only after
    // the write.
    for (const auto& [screen, fd] : done)
        if ((r = emm_put(screen, XL_HEAD, sizeof fd, &fd)) < 0 ||
            (r = emm_resz(screen, XL_HEAD + sizeof fd, nullptr)) < 0)
            return r;
    // Marked last, so a run that failed earlier is not taken for a finished one.
    return set_current(config) ? 0 : kBadRecord;
}

// With five screens, finx 3 replaces index 2 and *filt is the handle already in the configuration;
// finx 6 appends "New6"; finx 0 appends under the name in *fd.
int32_t appendfi(int32_t* filt, const FilterDescr* fd, int32_t config, int32_t finx)
{
    *filt = 0;
    int32_t screen = 0;
    int32_t r = xl_newseg(&screen, FGE_SCREEN, 1);
    if (r < 0)
        return r;
    FilterDescr body = *fd;
    const uint32_t n = screens_of(config);
    // Testing for 1 or more first keeps a negative finx from turning into a huge unsigned number.
    if (finx >= 1 && uint32_t(finx) <= n) {
        int32_t old = 0;
        // The body goes in before the swap, so the configuration never receives a screen without
        // one; on failure the new record is deleted.
        if ((r = xl_insbytes(screen, sizeof body, 0, &body)) < 0 ||
            (r = dsm_lstsub(config, uint32_t(finx - 1), &old)) < 0 || (r = dsm_clrswap(old, screen, 1)) < 0) {
            xl_delseg(&screen);
            return r;
        }
        *filt = old;
        return 0;
    }
    if (finx > 0)
        std::snprintf(body.ownname, sizeof body.ownname, "New%ld", long(finx));
    if ((r = xl_insbytes(screen, sizeof body, 0, &body)) < 0 || (r = xl_linkseg(config, screen)) < 0) {
        xl_delseg(&screen);
        return r;
    }
    *filt = screen;
    return 0;
}

FilterDescr default_screen(double angle)
{
    // Zeroing leaves the offsets, flags, data and name empty; createDefault fills in the name
    // afterwards.
    FilterDescr fd{};
    fd.winkel = angle;
    fd.xaufl = fd.yaufl = 300;
    fd.bias = 1.0;
    fd.dichte = 28;
    fd.arciter = 2;
    fd.witer = 1;
    fd.pform = FGE_ROUNDED;
    return fd;
}

int32_t createDefault(int32_t* config)
{
    *config = 0;
    int32_t loaded = 0;
    if (vripath[0] && xl_load(&loaded, vripath, "VELMORA.VRI") >= 0 && loaded) {
        XMD x{};
        // Only a configuration can be the default; anything else in the file is dropped.
        if (emm_get(loaded, 0, sizeof x, &x) >= 0 && x.hd.type == RK_XMD && x.hd.stype == FGE_CONFIG) {
            *config = loaded;
            const int32_t r = platform_adjust(loaded);
            return r == XL_NOTHING ? 0 : r;
        }
        dsm_odelete(loaded);
    }
    if (xl_newseg(config, FGE_CONFIG, 1) < 0) {
        *config = 0;
        // Positive on purpose: mod_init stops only on negative values.
        return 1;
    }
    char name[FGE_NAMELEN] = {};
    std::snprintf(name, sizeof name, "%s", _frstr(IDS_DEFAULT));
    // All 40 bytes are inserted, whatever the text's length, because the screen handles follow the
    // name at a fixed distance. It has to go in before the first appendfi links a screen.
    int32_t r = xl_insbytes(*config, sizeof name, 0, name);
    for (const Plate& p : kDefaults) {
        // Testing at the top also catches a failed name insertion before any screen is made.
        if (r < 0)
            break;
        FilterDescr fd = default_screen(p.angle);
        std::snprintf(fd.ownname, sizeof fd.ownname, "%s", _frstr(p.name));
        int32_t filt = 0;
        r = appendfi(&filt, &fd, *config, 0);
    }
    // Marking the new configuration current keeps platform_adjust from examining its screens; if
    // that or any screen fails, the whole configuration is deleted.
    if (r < 0 || !set_current(*config)) {
        xl_delseg(config);
        return r < 0 ? r : kBadRecord;
    }
    return 0;
}
