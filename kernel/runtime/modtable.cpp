// The module table: registration of modules with a place in the module bar, their numbers, flags
// and icons, the bar order with its visible slots, and the modules' help-text tables.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "runtime/evstate.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/drawing.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/status.h"
#include "vxwin/gdi.h"
#include "vxwin/window.h"

using vxk_store::Block;

namespace {

// Module numbers run from 0 to 239, so they fit the uint8_t casts with which pmo_alloc stores them
// in modnum and ownmod.
constexpr int kMaxModules = 240;
constexpr uint16_t kGroup = 0x40;
constexpr int kFixedSlots = 5;  // slots 0..4 always show the first five modules of the order
constexpr int kSlotWidth = 26;
constexpr int kSlotHeight = 32;
constexpr int32_t kEBadFormat = -78;
constexpr int32_t kEBadArg = -20;

// A record with a null pmod is free. It keeps its place, so the numbers of later modules do not
// shift.
int32_t hmods = 0;   // MODSTR per module number
// Indexed like hmods and kept at the same length; code that resizes one table has to resize the
// other.
int32_t hflags = 0;  // MODH per module number
int32_t horder = 0;  // 16-bit module numbers in registration order
// Length of both tables in records, free ones included, so it can exceed the number of registered
// modules.
int nmods = 0;
int vis_mod = 10;
// Module number shown in each slot, or -1 for an empty one; entries from vis_mod on stay -1.
int16_t slots[VIS_MAX];
// Index in the order of the module shown in slot 5, the first scrolling slot; it is never below
// kFixedSlots.
int scrollpos = kFixedSlots;

// The pull-down menus' help-text table, kept as a module's is.
int32_t menu_hht = 0;
// An offset into the block when menu_hht is set, otherwise the table's address, or 0 for no table.
intptr_t menu_htx = 0;

// The table of a module without help texts: no entries, an empty text area.
struct {
    // The offset field of record 0 holds the entry count, so with 0 evn_htext finds the texts
    // directly behind this head.
    HTTAB head{0, 0};
    char text[4]{};
} empty_help;

// Sets the block to exactly size bytes, so callers also use it to shrink a table, when undoing a
// step or dropping free records.
int32_t grow(int32_t h, uint32_t size)
{
    Block b;
    int32_t r = b.open(h, true);
    return r < 0 ? r : b.resize(size);
}

// The module's flags record through a callback, under the table's lock.
template <class F>
int32_t with_flags(int num, bool write, F f)
{
    // Numbers such as -1 end here without f being called, so callers preset the variables that f
    // would fill.
    if (num < 0 || num >= nmods)
        return EVN_ENOTFOUND;
    Block b;
    int32_t r = b.open(hflags, write);
    if (r < 0)
        return r;
    f(b.as<MODH>()[num]);
    return 0;
}

// Grows both tables by one record for a new module number; on failure both keep their size.
int32_t add_record()
{
    // nmods is left alone here; the caller raises it once both tables have grown.
    int32_t r = grow(hmods, (nmods + 1) * sizeof(MODSTR));
    if (r < 0)
        return r;
    r = grow(hflags, (nmods + 1) * sizeof(MODH));
    // The first table is cut back when the second cannot grow. If that fails too, the lengths
    // differ, which EMM_ECLEANUP reports.
    if (r < 0 && grow(hmods, nmods * sizeof(MODSTR)) < 0)
        return EMM_ECLEANUP;
    return r;
}

int32_t append_order(int16_t num)
{
    Block b;
    int32_t r = b.open(horder, true);
    if (r < 0)
        return r;
    // The old size is the offset of the new entry, so it is read before the resize.
    uint32_t n = b.size();
    if ((r = b.resize(n + 2)) < 0)
        return r;
    std::memcpy(b.p() + n, &num, 2);
    return 0;
}

int32_t remove_order(int16_t num)
{
    Block b;
    int32_t r = b.open(horder, true);
    if (r < 0)
        return r;
    // After a removal the next entry has moved to off, so off stays. Removing 7 from 3, 7, 7, 2
    // removes twice at offset 2 and then steps over the 2.
    for (uint32_t off = 0; off + 2 <= b.size();) {
        int16_t v;
        std::memcpy(&v, b.p() + off, 2);
        if (v != num) {
            off += 2;
        } else if ((r = b.remove(off, 2)) < 0) {
            return r;
        }
    }
    return 0;
}

// With no empty slot the module stays out of view until the bar is scrolled; its place in the
// order is already recorded.
void put_in_free_slot(int16_t num)
{
    for (int i = 0; i < vis_mod; ++i) {
        if (slots[i] < 0) {
            slots[i] = num;
            return;
        }
    }
}

int active_module()
{
    EVD* cur = vxk_events::current();
    return cur ? cur->actmod : 0;
}

// The lines of a help-text file (in block hfile, used up) as a table and its text area, in the
// block layout.
int32_t parse_help(int32_t hfile, const char* header, std::vector<uint8_t>& out)
{
    std::vector<HTTAB> entries;
    std::string texts;
    char line[FIM_LINELEN];
    int32_t r = fim_rline(hfile, line);
    // The first line must equal the header exactly; an empty file or a read error here also counts
    // as a bad format.
    if (r < 0 || std::strcmp(line, header) != 0)
        return kEBadFormat;
    uint16_t prev = 0;
    bool have_prev = false;
    while ((r = fim_rline(hfile, line)) >= 0) {
        if (!*line || *line == '*')
            continue;
        // A key needs a blank or tab after it even when no text follows.
        const char* blank = std::strpbrk(line, " \t");
        if (!blank)
            return kEBadFormat;
        HTTAB e{int16_t(std::strtoul(line, nullptr, 16)), 0};
        const char* text = blank + std::strspn(blank, " \t");
        // A key without text shares the text before it; a first key without text gets an empty
        // one. "10 Open", "11 " and "12 Close" give the offsets 0, 0 and 5, as "Open" takes five
        // bytes with its terminator.
        if (*text || !have_prev) {
            // The offsets are 16-bit: a text area beyond them cannot be addressed.
            if (texts.size() > 0xFFFF)
                return kEBadFormat;
            prev = uint16_t(texts.size());
            have_prev = true;
            texts.append(text);
            texts.push_back('\0');
        }
        e.offset = prev;
        entries.push_back(e);
        // The count has to fit the 16-bit field of the head record, so 65534 entries are the most
        // accepted.
        if (entries.size() >= 0xFFFF)
            return kEBadFormat;
    }
    // The loop ends on any negative result, and only the end of the file means that the table is
    // complete.
    if (r != FIM_EEOF)
        return r == FIM_EDATA ? kEBadFormat : r;
    HTTAB head{0, uint16_t(entries.size())};
    // Layout: the head record, the n entries, then the texts. The texts thus start at record n +
    // 1, where evn_htext looks for them.
    out.resize((entries.size() + 1) * sizeof(HTTAB) + texts.size());
    std::memcpy(out.data(), &head, sizeof head);
    if (!entries.empty())
        std::memcpy(out.data() + sizeof head, entries.data(), entries.size() * sizeof(HTTAB));
    std::memcpy(out.data() + (entries.size() + 1) * sizeof(HTTAB), texts.data(), texts.size());
    return 0;
}

// A whole file in a new block.
int32_t read_whole(const char* name, int32_t* phbuf)
{
    char spec[FIM_PATHLEN];
    std::snprintf(spec, sizeof spec, "%s", name);
    int fh = -1;
    int32_t r = fim_fopen(spec, FIM_READ, &fh);
    if (r < 0)
        return r;
    int32_t size = 0;
    void* p = nullptr;
    // The steps are chained so that the first failure skips the rest and leaves its code in r,
    // while the file is closed on either path.
    if ((r = fim_fsize(fh, &size)) >= 0 && (r = emm_alloc(uint32_t(size), kGroup, phbuf, &p)) >= 0) {
        r = fim_fread(fh, uint32_t(size), p);
        emm_ewrite(*phbuf);
        if (r < 0) {
            // A failed read gives the block back here, so the caller has nothing to release on an
            // error.
            emm_rel(*phbuf);
            *phbuf = 0;
        }
    }
    fim_fclose(fh);
    return r;
}

// A help-text table read from a file into a new block.
int32_t install_file(const char* src, const char* header, MBHAND* mbh)
{
    int32_t hfile = 0;
    int32_t r = read_whole(src, &hfile);
    if (r < 0)
        return r;
    std::vector<uint8_t> table;
    r = parse_help(hfile, header, table);
    emm_rel(hfile);
    if (r < 0)
        return r;
    int32_t h = 0;
    if ((r = emm_alloc(uint32_t(table.size()), kGroup, &h, nullptr)) < 0)
        return r;
    // The new block is filled before the module's record is touched, so the record never points to
    // a half-written table.
    if ((r = emm_put(h, 0, uint32_t(table.size()), table.data())) < 0) {
        emm_rel(h);
        return r;
    }
    int32_t old = 0;
    with_flags(mbh->modnum, true, [&](MODH& m) {
        // Equal handles in the record and in mbh mark a table read from a file, which is owned
        // here. For a caller's table pmo_rhelp sets mbh->hht to -1, so it does not match and is
        // not released.
        old = m.hht == mbh->hht ? m.hht : 0;
        m.hht = h;
        m.htx = 0;
    });
    if (old > 0)
        emm_rel(old);
    mbh->hht = h;
    return 0;
}

}  // namespace

namespace vxk_modtab {

int32_t init()
{
    hmods = hflags = horder = 0;
    nmods = 0;
    vis_mod = 10;
    scrollpos = kFixedSlots;
    std::fill(std::begin(slots), std::end(slots), int16_t(-1));
    menu_hht = 0;
    menu_htx = 0;
    // The three blocks start empty and grow with each registration; the other functions need them,
    // so init has to run first.
    int32_t r = emm_alloc(0, kGroup, &hmods, nullptr);
    if (r >= 0)
        r = emm_alloc(0, kGroup, &hflags, nullptr);
    if (r >= 0)
        r = emm_alloc(0, kGroup, &horder, nullptr);
    return r < 0 ? r : 0;
}

// Looks up a registered module by id; *pnum is set only on success.
int32_t find(uint32_t id, int* pnum)
{
    Block b;
    int32_t r = b.open(hmods, false);
    if (r < 0)
        return r;
    const MODSTR* rec = b.as<MODSTR>();
    for (int i = 0; i < nmods; ++i) {
        if (rec[i].pmod && rec[i].id == id) {
            *pnum = i;
            return 0;
        }
    }
    return EVN_ENOTFOUND;
}

// An unknown number or a free record is no error: the result is 0 with *pid 0. pmo_alloc refuses
// the id 0, so callers can tell the cases apart by *pid.
int32_t info(int num, uint32_t* pid, uint16_t* pflags)
{
    *pid = 0;
    *pflags = 0;
    if (num < 0 || num >= nmods)
        return 0;
    Block b;
    int32_t r = b.open(hmods, false);
    if (r < 0)
        return r;
    const MODSTR& m = b.as<MODSTR>()[num];
    if (!m.pmod)
        return 0;
    *pid = m.id;
    return with_flags(num, false, [&](MODH& f) { *pflags = f.flags; });
}

// dir 1 moves the window one module left, 2 one right, and -1 refills the slots and brings the
// active module into view. redraw -1 repaints only if the window moves for the active module;
// other non-zero values repaint whenever the slots are refilled.
void scroll(int dir, int redraw)
{
    evn_release();
    std::vector<int16_t> order;
    try {
        Block b;
        if (b.open(horder, false) < 0)
            return;
        order.resize(b.size() / 2);
        if (!order.empty())
            std::memcpy(order.data(), b.p(), order.size() * 2);
    } catch (const std::bad_alloc&) {
        return;  // the slots stay as they are
    }
    const int n = int(order.size());
    // With 12 modules and 10 slots top is 7, so slots 5 to 9 show the order's entries 7 to 11.
    // With 10 modules or fewer it is 5 and nothing scrolls.
    const int top = std::max(kFixedSlots, n - vis_mod + kFixedSlots);  // last window start
    int pos = scrollpos;
    if (dir == 1)
        --pos;
    else if (dir == 2)
        ++pos;
    pos = std::max(kFixedSlots, std::min(pos, top));
    // dir -1 goes on even at an unchanged position, because its callers have just changed the
    // order or the number of slots.
    if (dir >= 0 && pos == scrollpos)
        return;
    if (dir == -1) {
        const int act = active_module();
        if (std::find(slots, slots + vis_mod, act) == slots + vis_mod) {
            int found = -1;
            // Left of the window; an order shorter than the fixed slots ends sooner.
            for (int i = std::min(pos, n) - 1; i >= 0 && found < 0; --i) {
                if (order[i] == act)
                    found = i;
            }
            if (found < 0 && std::find(order.begin() + std::min(n, pos + vis_mod - kFixedSlots),
                                       order.end(), act) != order.end())
                found = n;  // further right: the window goes to the end of the order
            if (found >= 0) {
                // A module found on the left becomes the window's first; one on the right gives n,
                // which is cut to top. With 20 modules and 10 slots, index 7 gives 7 and a find on
                // the right gives 15.
                found = std::max(kFixedSlots, std::min(found, top));
                if (found != pos && redraw == -1)
                    redraw = 1;
                pos = found;
            }
        }
    }
    // Still -1 means that the window was not moved for the active module, so no repaint is asked
    // for.
    if (redraw == -1)
        redraw = 0;
    scrollpos = pos;
    std::fill(std::begin(slots), std::end(slots), int16_t(-1));
    for (int s = 0; s < vis_mod; ++s) {
        // At pos 7, slot 4 shows entry 4 of the order and slot 5 shows entry 7. Slots beyond the
        // end of the order keep the -1 set above.
        const int idx = s < kFixedSlots ? s : pos + s - kFixedSlots;
        if (idx < n)
            slots[s] = order[idx];
    }
    if (redraw)
        MOD_RDRW();
}

int visible() { return vis_mod; }

}  // namespace vxk_modtab

// Registers a module under the lowest free number. A null mbh, the id 0 or an id already present
// gives EVN_ENOTFOUND; a full table or a failed step gives EVN_EFULL.
int32_t pmo_alloc(MBHAND* mbh, intptr_t hmod)
{
    evn_release();
    if (nmods >= kMaxModules)
        return EVN_EFULL;
    if (!mbh || mbh->id == 0)
        return EVN_ENOTFOUND;
    int num = -1;
    {
        // The whole table is searched for the id, free records or not, so that no module is
        // registered twice.
        Block b;
        int32_t r = b.open(hmods, false);
        if (r < 0)
            return fom_stat(r), EVN_EFULL;
        const MODSTR* rec = b.as<MODSTR>();
        for (int i = 0; i < nmods; ++i) {
            if (!rec[i].pmod) {
                if (num < 0)
                    num = i;
            } else if (rec[i].id == mbh->id) {
                return EVN_ENOTFOUND;
            }
        }
    }
    const bool added = num < 0;
    int32_t r = 0;
    if (added) {
        num = nmods;
        r = add_record();
        if (r >= 0)
            ++nmods;
    }
    // A failed order entry takes back a newly added record. A reused record needs no undoing,
    // since its pmod is still null and it stays free.
    if (r >= 0 && (r = append_order(int16_t(num))) < 0 && added) {
        --nmods;
        if (grow(hmods, nmods * sizeof(MODSTR)) < 0 || grow(hflags, nmods * sizeof(MODH)) < 0)
            r = EMM_ECLEANUP;
    }
    if (r >= 0) {
        Block b;
        // Writing pmod is what marks the record as used, so mbh->pmbdata must not be null.
        if ((r = b.open(hmods, true)) >= 0)
            b.as<MODSTR>()[num] = MODSTR{mbh->pmbdata, hmod, mbh->id};
    }
    if (r >= 0) {
        r = with_flags(num, true, [&](MODH& m) {
            m = MODH{hmod, mbh, mbh->flags, mbh->selbmp, mbh->nrmbmp, 0, 0};
        });
    }
    if (r < 0) {
        // Lack of memory reaches the caller just as EVN_EFULL; other errors are also passed to
        // fom_stat.
        if (r != EMM_ENOMEM)
            fom_stat(r);
        return EVN_EFULL;
    }
    mbh->modnum = uint8_t(num);
    // Each box is told its module number and its index in the module, so that its owner can be
    // found from the box alone.
    for (int b = 0; b < MB_NBOX; ++b) {
        if (mbh->pmbox[b]) {
            mbh->pmbox[b]->ownmod = uint8_t(num);
            mbh->pmbox[b]->ownsub = uint8_t(b);
        }
    }
    put_in_free_slot(int16_t(num));
    MOD_CHG(int32_t(mbh->id), 1);
    return 0;
}

// An unknown id gives EVN_ENOTFOUND. Once the module is found the result is 0, and errors in the
// later steps go to fom_stat alone.
int32_t pmo_rel(int32_t id)
{
    evn_release();
    int num = -1;
    int32_t r = vxk_modtab::find(uint32_t(id), &num);
    if (r == EVN_ENOTFOUND)
        return r;
    if (r < 0)
        return fom_stat(r), EVN_ENOTFOUND;
    vxk_events::forget_remembered(num);
    EVD* cur = vxk_events::current();
    // Activation moves to module 0 while the record is still intact; module 0 itself has nothing
    // to fall back to.
    if (cur && cur->actmod == num && num != 0)
        vxk_events::activate_zero();
    r = with_flags(num, true, [](MODH& m) {
        m.hmod = 0;
        m.mbh = nullptr;
    });
    if (r >= 0) {
        Block b;
        if ((r = b.open(hmods, true)) >= 0) {
            MODSTR* rec = b.as<MODSTR>();
            rec[num].pmod = nullptr;
            rec[num].id = 0;
            // Only free records at the end are cut off. With modules 0 to 4 and 3 already free,
            // releasing 4 leaves three records; releasing 1 would shorten nothing.
            if (num == nmods - 1) {
                int n = num;
                while (n > 0 && !rec[n - 1].pmod)
                    --n;
                // grow opens the same block again, so this access is ended first; rec must not be
                // used after this.
                b.close();
                if ((r = grow(hmods, n * sizeof(MODSTR))) >= 0)
                    r = grow(hflags, n * sizeof(MODH));
                if (r < 0)
                    r = EMM_ECLEANUP;
                else
                    nmods = n;
            }
        }
    }
    if (r >= 0)
        r = remove_order(int16_t(num));
    if (r < 0)
        fom_stat(r);
    // Refills the slots, which may still show the released number, before MOD_CHG announces the
    // removal.
    vxk_modtab::scroll(-1, 0);
    MOD_CHG(id, 0);
    return 0;
}

int32_t pmo_draw(ORD* ord, RECT* clip)
{
    Block b;
    int32_t r = b.open(hflags, false);
    if (r < 0)
        return r;
    const MODH* flags = b.as<MODH>();
    HDC hdc = ord->_sys.hdc;
    const int x0 = GetSystemMetrics(SM_CXSIZE) / 2 + 1;
    // Pixels left or right of the bar count as the first or last slot, so a clip area of any size
    // gives valid indexes. For example, x0 + 60 falls in slot 2.
    auto slot_at = [&](int x) { return std::max(0, std::min((x - x0) / kSlotWidth, vis_mod - 1)); };
    const int act = active_module();
    for (int i = slot_at(clip->left); i <= slot_at(clip->right); ++i) {
        const int x = x0 + kSlotWidth * i;
        const int num = slots[i];
        if (num < 0 || num >= nmods) {
            // FillRect leaves out the right edge, so an empty slot is filled 25 pixels wide and
            // its last column is untouched.
            RECT rc{x, 0, x + kSlotWidth - 1, kSlotHeight};
            FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        } else {
            DrawBitmap(hdc, num == act ? flags[num].selbmp : flags[num].nrmbmp, x, 0, SRCCOPY);
        }
    }
    return 0;
}

void evn_snmvis(int16_t n)
{
    // Kept within the slots array; the refill that follows also empties the slots beyond the new
    // number.
    vis_mod = std::max(0, std::min<int>(n, VIS_MAX));
    vxk_modtab::scroll(-1, 0);
}

// Returns the live array, not a copy: its contents change with scrolling and registration, and -1
// marks an empty slot.
int16_t* evn_utmod() { return slots; }

// The count includes free records, so callers have to skip entries whose pmod is null. On failure
// the count is 0 and the result null.
MODSTR* evn_mods(int16_t* pnum)
{
    void* p = nullptr;
    int32_t r = vxk_events::keep_read(hmods, &p, nullptr);
    if (r < 0) {
        fom_stat(r);
        *pnum = 0;
        return nullptr;
    }
    *pnum = int16_t(nmods);
    return static_cast<MODSTR*>(p);
}

HTTAB* evn_htext(int16_t modnum, char** ptexts)
{
    int32_t hht = menu_hht;
    intptr_t htx = menu_htx;
    if (modnum != -1) {
        hht = 0;
        htx = 0;
        with_flags(modnum, false, [&](MODH& m) {
            hht = m.hht;
            htx = m.htx;
        });
    }
    HTTAB* table = nullptr;
    // A handle means block plus offset, with offset 0 for tables read from files; without one, htx
    // is an address. If neither is set or the block cannot be read, the empty table is used, so
    // the result is never null.
    if (hht) {
        void* base = nullptr;
        if (vxk_events::keep_read(hht, &base, nullptr) >= 0)
            table = reinterpret_cast<HTTAB*>(static_cast<uint8_t*>(base) + htx);
    } else if (htx) {
        table = reinterpret_cast<HTTAB*>(htx);
    }
    if (!table)
        table = &empty_help.head;
    *ptexts = reinterpret_cast<char*>(table) + (table[0].offset + 1) * sizeof(HTTAB);
    return table;
}

void evn_umbrd(int16_t modnum, int16_t arg, ORD* ord)
{
    if (const ORD* std = ord_std()) {
        ord->flags = std->flags;
        ord->mode = std->mode;
        ord->htlt = std->htlt;
    }
    MB_DRAW pd = nullptr;
    // The drawing function is fetched under the lock but called after it, so the module's code
    // does not run inside the callback. A released module has a null mbh and draws nothing.
    with_flags(modnum, false, [&](MODH& m) { pd = m.mbh ? m.mbh->pd : nullptr; });
    if (pd)
        pd(ord, arg);
}

// With a header, src names a text file to be read for mbh; without one, src is the address of a
// table already in block layout. In that case a null mbh sets the menus' table.
int32_t pmo_rhelp(const char* src, const char* header, MBHAND* mbh, int32_t hbase)
{
    if (header) {
        if (!mbh || !src)
            return kEBadArg;
        int32_t r = 0;
        try {
            r = install_file(src, header, mbh);
        } catch (const std::bad_alloc&) {
            r = EMM_ENOMEM;
        }
        if (r < 0) {
            int32_t own = 0;  // a table read from an earlier file goes with its record
            with_flags(mbh->modnum, true, [&](MODH& m) {
                // The same ownership test as in install_file: a table supplied by the caller is
                // dropped from the record but not released.
                own = m.hht == mbh->hht ? m.hht : 0;
                m.hht = 0;
                m.htx = 0;
            });
            if (own > 0)
                emm_rel(own);
            mbh->hht = 0;
        }
        return r;
    }
    // A ready table in the caller's memory: inside block hbase, or at its address.
    int32_t hht = 0;
    intptr_t htx = reinterpret_cast<intptr_t>(src);
    if (hbase) {
        void* base = nullptr;
        int32_t r = emm_info(hbase, 0, &base, nullptr, nullptr);
        if (r < 0)
            return r;
        hht = hbase | 2;
        // Stored relative to the block's start; evn_htext adds the base address it gets when the
        // table is read.
        htx = reinterpret_cast<intptr_t>(src) - reinterpret_cast<intptr_t>(base);
    }
    if (!mbh) {
        menu_hht = hht;
        menu_htx = htx;
        return 0;
    }
    // Marks the table as the caller's, so that a later file load or a failed one does not release
    // it.
    mbh->hht = -1;
    return with_flags(mbh->modnum, true, [&](MODH& m) {
        m.hht = hht;
        m.htx = htx;
    });
}
