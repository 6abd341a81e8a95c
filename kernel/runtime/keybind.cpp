// The key-binding table: its record and blocks, checked reading and building beside the table in
// force, the copy of its handles the kernel keeps, the lookup modules use, storing a recording,
// and the recorder command.

#include <algorithm>
#include <cstring>
#include <new>

#include "resource.h"
#include "runtime/evstate.h"
#include "runtime/keytable.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/keybind.h"
#include "vxk/keycode.h"
#include "vxk/macro.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/startup.h"
#include "vxwin/menu.h"
#include "vxwin/window.h"

using vxk_keys::Binding;
using vxk_keys::kBadArgument;
using vxk_keys::kGroup;
using vxk_keys::Blocks;
using vxk_keys::Table;
using vxk_store::load;
using vxk_store::Block;
using vxk_store::guarded;

namespace {

constexpr int16_t kAlertEmpty = 42;
// Buttons of the form that asks what to do with a key in use.
constexpr int16_t kNewKey = 7;
constexpr int16_t kReplace = 8;
constexpr int16_t kCancel = 9;

// evn_ckey and put_macro work through this copy, not through the record itself. It stays valid
// when a table is replaced, because replace_blocks keeps the handle values, but it has to be
// refreshed when the record changes, as evn_evdis and update_macro do.
int32_t ckt[CKT_NBLOCKS];       // the handles of the program's record
// Zero once evn_evdis has freed these blocks or handed them to a record, so that a later run does
// not free blocks the record owns by then.
int32_t defaults[CKT_NBLOCKS];  // the empty table of the start, until a record owns its blocks
bool recording = false;
// Set while evn_recorder is at work, so that a recorder command arriving in the meantime is
// ignored.
bool busy = false;
char used_name[CKT_NAMELEN];    // the binding that already has the chosen key
int16_t last_choice = kNewKey;  // the default button of that question

// A new block of the table's group holding the bytes.
int32_t new_block(const std::vector<uint8_t>& bytes, int32_t* ph)
{
    int32_t r = emm_alloc(uint32_t(bytes.size()), kGroup, ph, nullptr);
    // When the bytes cannot be stored, the fresh block is released and the handle cleared, so the
    // caller is not left holding a half-made block. Empty contents still get a block, with nothing
    // copied into it.
    if (r >= 0 && !bytes.empty() && (r = emm_put(*ph, 0, uint32_t(bytes.size()), bytes.data())) < 0) {
        emm_rel(*ph);
        *ph = 0;
    }
    return r;
}

// Skips zero handles and clears the ones it releases, so it can be run on a partly filled array
// and again on the same one.
void free_blocks(int32_t* h, int n)
{
    for (int i = 0; i < n; ++i) {
        if (h[i])
            emm_rel(h[i]);
        h[i] = 0;
    }
}

// The four blocks of a table, all made or none.
int32_t new_blocks(const Table& t, int32_t h[CKT_NBLOCKS])
{
    Blocks bl;
    int32_t r = vxk_keys::build(t, &bl);
    // Stops at the first block that fails; the cleanup below then releases those made before it.
    // Callers must pass h zeroed, because the entries not reached are handed to free_blocks as
    // they stand.
    for (int i = 0; i < CKT_NBLOCKS && r >= 0; ++i)
        r = new_block(bl.b[i], &h[i]);
    if (r < 0)
        free_blocks(h, CKT_NBLOCKS);
    return r;
}

// The recorder's check mark on the application window's menu.
void check_item(bool on)
{
    HWND app = wind_getapp();
    if (HMENU menu = app ? GetMenu(app) : nullptr)
        CheckMenuItem(menu, EV_RECCMD, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// "Key Binding Already Used" for the binding in used_name: New Key, Replace or Cancel.
int16_t ask_used()
{
    OVR_TEXT name{OVT_TEXT, IDC_KEYUSED_NAME, used_name};
    void* overlays[] = {&name, nullptr};
    int16_t exits[] = {kNewKey, kReplace, -1};
    FHPB pb{};
    pb.mode = FHM_RUN;
    pb.tridx = IDD_KEYUSED;
    // The answer given last time becomes the default button, so a user who keeps choosing Replace
    // can simply confirm.
    pb.defok = last_choice;
    pb.defcancel = kCancel;
    pb.ovrlst = overlays;
    pb.exlst = exits;
    const int16_t r = fom_fhand(&pb);
    // Whatever else the form returns counts as Cancel and is not remembered as the next default.
    if (r != kNewKey && r != kReplace)
        return kCancel;
    last_choice = r;
    return r;
}

// The binding a new recording goes to and its key: the end for a free key, or the binding using
// the key when the user replaces it. False when the user cancels.
bool choose_binding(const Table& t, int32_t* pindex, int16_t* pkey)
{
    for (;;) {
        const int16_t key = get_key(0);
        // The cast makes the comparison unsigned; a code with its top bit set would otherwise be
        // sign-extended to a negative number.
        if (uint16_t(key) == GK_CANCELLED)
            return false;
        // The first binding that matches decides. With three bindings and a free key the index
        // becomes 3, one past the end, which put_macro takes as a request to append.
        auto it = std::find_if(t.begin(), t.end(),
                               [&](const Binding& b) { return vxk_keys::key_matches(b.kcode, key); });
        *pkey = key;
        *pindex = int32_t(it - t.begin());
        if (it == t.end())
            return true;
        // Cuts the name to the buffer, leaving one byte for the terminator.
        const size_t n = std::min(it->name.size(), sizeof used_name - 1);
        std::memcpy(used_name, it->name.data(), n);
        used_name[n] = '\0';
        const int16_t answer = ask_used();
        // Replace keeps the index of the binding found above; New Key goes round the loop and asks
        // for another key.
        if (answer == kReplace)
            return true;
        if (answer != kNewKey)
            return false;
    }
}

// Stops recording and binds what was recorded to a key.
void stop_recording()
{
    int32_t h = 0;
    uint32_t size = 0;
    char* name = nullptr;
    // A recorder that cannot be stopped properly is treated like an empty recording: the user gets
    // the alert and nothing is bound.
    if (evm_recoff(&h, &size, &name) < 0)
        size = 0;
    if (size == 0) {
        fom_alert(kAlertEmpty);
    } else {
        const int32_t r = guarded([&]() -> int32_t {
            Table t;
            int32_t r = vxk_keys::read_blocks(ckt, &t);
            int32_t index = 0;
            int16_t key = 0;
            // A cancelled choice returns the non-negative status of the read, so no error is shown
            // and the recording is simply dropped.
            if (r < 0 || !choose_binding(t, &index, &key))
                return r;
            Block macro;
            if ((r = macro.open(h, false)) < 0)
                return r;
            // put_macro reads the table again and copies the macro's bytes into new blocks, so the
            // recording's own block can be released below whatever the outcome.
            return put_macro(index, key, macro.size(), macro.p(), name);
        });
        if (r < 0)
            fom_stat(r);
    }
    if (h)
        emm_rel(h);
}

}  // namespace

namespace vxk_keys {

// The table block starts with a header entry whose first field is the number of bindings, followed
// by one entry per binding: key code, offset and size in the data block. The result is built in a
// local table and moved to *t at the end, so a damaged block leaves the caller's table untouched.
int32_t parse(const Blocks& bl, bool with_names, Table* t)
{
    const std::vector<uint8_t>& keys = bl.b[CKT_TABLE];
    const std::vector<uint8_t>& data = bl.b[CKT_DATA];
    const std::vector<uint8_t>& noff = bl.b[CKT_NOFF];
    const std::vector<uint8_t>& names = bl.b[CKT_NAMES];
    if (keys.empty() || keys.size() % sizeof(CKTAB) != 0)
        return VKT_EWRONG;
    // The count follows from the block's size and must agree with the header. With entries of six
    // bytes, 18 bytes are a header and two bindings, so the header must say 2.
    const size_t n = keys.size() / sizeof(CKTAB) - 1;
    if (n > size_t(INT16_MAX) || int16_t(load<uint16_t>(keys.data())) != int16_t(n))
        return VKT_EWRONG;
    // With names there must be one 4-byte offset per binding; without them both name blocks have
    // to be empty.
    if (with_names ? noff.size() != 4 * n : !noff.empty() || !names.empty())
        return VKT_EWRONG;
    Table out(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = keys.data() + (i + 1) * sizeof(CKTAB);
        const uint32_t offset = load<uint16_t>(e + 2);
        const uint32_t size = load<uint16_t>(e + 4);
        // Both values come from 16-bit fields, so their 32-bit sum cannot wrap. Offset 10 with
        // size 6 ends at 16 and is refused when the data holds 15 bytes.
        if (offset + size > data.size())
            return VKT_EWRONG;
        out[i].kcode = int16_t(load<uint16_t>(e));
        out[i].macro.assign(data.begin() + offset, data.begin() + offset + size);
        if (!with_names)
            continue;
        const uint32_t at = load<uint32_t>(noff.data() + 4 * i);
        if (at >= names.size())
            return VKT_EWRONG;
        // The terminator has to lie inside the block; otherwise the name would run on past its
        // end.
        const auto end = std::find(names.begin() + at, names.end(), uint8_t(0));
        if (end == names.end())
            return VKT_EWRONG;
        out[i].name.assign(names.begin() + at, end);
    }
    *t = std::move(out);
    return 0;
}

// Two bindings with macros of 4 and 6 bytes, named "ab" and "c", get data offsets 0 and 4 and name
// offsets 0 and 3; the names block is 5 bytes long, terminators included. *bl is set only when the
// whole table fits.
int32_t build(const Table& t, Blocks* bl)
{
    if (t.size() > size_t(INT16_MAX))
        return EMM_ENOMEM;
    Blocks out;
    std::vector<uint8_t>& keys = out.b[CKT_TABLE];
    keys.resize((t.size() + 1) * sizeof(CKTAB));
    CKTAB head{int16_t(t.size()), 0, 0};
    std::memcpy(keys.data(), &head, sizeof head);
    for (size_t i = 0; i < t.size(); ++i) {
        const Binding& b = t[i];
        const size_t offset = out.b[CKT_DATA].size();
        // The limit applies to where a macro starts and to its own size, so the last macro may end
        // beyond 65535.
        if (offset > UINT16_MAX || b.macro.size() > UINT16_MAX)
            return EMM_ENOMEM;
        const CKTAB e{b.kcode, uint16_t(offset), uint16_t(b.macro.size())};
        std::memcpy(keys.data() + (i + 1) * sizeof(CKTAB), &e, sizeof e);
        out.b[CKT_DATA].insert(out.b[CKT_DATA].end(), b.macro.begin(), b.macro.end());
        const uint32_t at = uint32_t(out.b[CKT_NAMES].size());
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&at);
        out.b[CKT_NOFF].insert(out.b[CKT_NOFF].end(), p, p + 4);
        out.b[CKT_NAMES].insert(out.b[CKT_NAMES].end(), b.name.begin(), b.name.end());
        out.b[CKT_NAMES].push_back(0);
    }
    *bl = std::move(out);
    return 0;
}

// A zero handle is answered with EMM_ENULL, and h is written only after the record has been read.
int32_t record_handles(int32_t hckt, int32_t h[CKT_NBLOCKS])
{
    uint8_t rec[CKT_RECSIZE];
    int32_t r = hckt ? emm_get(hckt, 0, CKT_RECSIZE, rec) : EMM_ENULL;
    if (r < 0)
        return r;
    for (int i = 0; i < CKT_NBLOCKS; ++i)
        h[i] = int32_t(load<uint32_t>(rec + 4 * i));
    return 0;
}

int32_t read_blocks(const int32_t h[CKT_NBLOCKS], Table* t)
{
    return guarded([&]() -> int32_t {
        Blocks bl;
        for (int i = 0; i < CKT_NBLOCKS; ++i) {
            Block b;
            int32_t r = b.open(h[i], false);
            if (r < 0)
                return r;
            // The contents are copied out, so the table built from them holds no pointers into the
            // kernel's blocks.
            bl.b[i].assign(b.p(), b.p() + b.size());
        }
        return parse(bl, true, t);
    });
}

int32_t make_record(const Table& t, int32_t* phckt)
{
    *phckt = 0;
    return guarded([&]() -> int32_t {
        int32_t h[CKT_NBLOCKS] = {};
        int32_t r = new_blocks(t, h);
        if (r < 0)
            return r;
        std::vector<uint8_t> rec(CKT_RECSIZE);
        // A record is nothing but the four handles in block order, which is how record_handles
        // reads it back.
        std::memcpy(rec.data(), h, CKT_RECSIZE);
        // Without a record nobody would know the four blocks, so they are released here.
        if ((r = new_block(rec, phckt)) < 0)
            free_blocks(h, CKT_NBLOCKS);
        return r;
    });
}

int32_t replace_blocks(const int32_t h[CKT_NBLOCKS], const Table& t)
{
    // A locked block cannot change places: its holder keeps pointers into it.
    for (int i = 0; i < CKT_NBLOCKS; ++i) {
        // OM_ELOCK is the answer that lets the replacement go on. OM_OK means the block is locked
        // and is turned into EMM_ELOCK; other answers are reported as a bad handle.
        const int32_t r = om_info(h[i], nullptr, nullptr, nullptr);
        if (r != OM_ELOCK)
            return r == OM_OK ? EMM_ELOCK : EMM_EHANDLE;
    }
    return guarded([&]() -> int32_t {
        int32_t fresh[CKT_NBLOCKS] = {};
        int32_t r = new_blocks(t, fresh);
        if (r < 0)
            return r;
        // The contents change places while the handle values stay, so the record and the kernel's
        // copy need no update. Afterwards fresh holds the old contents, which are then freed.
        for (int i = 0; i < CKT_NBLOCKS; ++i)
            emm_swap(h[i], fresh[i]);
        free_blocks(fresh, CKT_NBLOCKS);
        return 0;
    });
}

int32_t free_record(int32_t hckt)
{
    int32_t h[CKT_NBLOCKS];
    int32_t r = record_handles(hckt, h);
    if (r >= 0)
        free_blocks(h, CKT_NBLOCKS);
    // The record block is released even when its handles could not be read; the earlier error is
    // the one returned.
    const int32_t f = emm_rel(hckt);
    return r < 0 ? r : f;
}

bool key_matches(int16_t stored, int16_t key)
{
    // The two flag bits are removed from the stored code only, and a nonzero result of nkc_cmp
    // means a match.
    return nkc_cmp(int16_t(uint16_t(stored) & ~(NKC_RELAX | NKC_CASE)), key) != 0;
}

const int32_t* cached() { return ckt; }

int32_t reset()
{
    // Earlier handles are overwritten, not released, so this belongs at the start of the event
    // system and not in the middle of a session.
    std::fill(std::begin(ckt), std::end(ckt), 0);
    std::fill(std::begin(defaults), std::end(defaults), 0);
    recording = false;
    busy = false;
    used_name[0] = '\0';
    last_choice = kNewKey;
    reset_macros();
    set_mmpb()->hckt = 0;
    const int32_t r = guarded([] { return new_blocks(Table{}, defaults); });
    // Until evn_evdis sets up a record, lookups and put_macro work on the empty default table.
    if (r >= 0)
        std::copy(std::begin(defaults), std::end(defaults), ckt);
    return r;
}

}  // namespace vxk_keys

void evn_evdis()
{
    MMPB* mm = set_mmpb();
    char path[FIM_PATHLEN];
    int32_t rec = 0;
    int32_t r = 0;
    const int32_t old = mm->hckt;
    // The new file is read completely before anything old is freed. If it cannot be loaded while a
    // record exists, that record simply stays in force.
    if (fim_fsmake(path, set_spb()->paths[FT_COMMANDKEY], mm->vkt_fname) == 0 && evn_mload(path, &rec) >= 0) {
        free_blocks(defaults, CKT_NBLOCKS);
        if (old)
            r = vxk_keys::free_record(old);
        mm->hckt = rec;
    } else if (!old) {
        // No file: the empty table of the start becomes the record.
        std::vector<uint8_t> bytes(CKT_RECSIZE);
        std::memcpy(bytes.data(), defaults, CKT_RECSIZE);
        if ((r = new_block(bytes, &rec)) >= 0) {
            // The blocks now belong to the record; clearing the handles here gives up this file's
            // ownership.
            std::fill(std::begin(defaults), std::end(defaults), 0);
            mm->hckt = rec;
        }
    }
    if (r >= 0)
        r = vxk_keys::record_handles(mm->hckt, ckt);
    if (r < 0)
        fom_stat(r);
}

CKTAB* evn_ckey(char** pdata)
{
    // After a failed read the caller gets this table, whose header count is zero, so a loop over
    // the bindings ends at once. It is static because the pointer outlives the call.
    static CKTAB empty_table[1] = {};
    static char empty_data[1] = {};
    void* table = nullptr;
    void* data = nullptr;
    int32_t r = vxk_events::keep_read(ckt[CKT_TABLE], &table, nullptr);
    if (r >= 0)
        r = vxk_events::keep_read(ckt[CKT_DATA], &data, nullptr);
    if (r < 0) {
        fom_stat(r);
        table = empty_table;
        data = empty_data;
    }
    if (pdata)
        *pdata = static_cast<char*>(data);
    return static_cast<CKTAB*>(table);
}

// Replaces binding i, or appends when i is at or past the end: with three bindings both 3 and 9
// add a fourth. Whether another binding already uses kcode is not checked here; choose_binding
// does that for recordings. A null name is stored as an empty one.
int32_t put_macro(int32_t i, int16_t kcode, uint32_t size, const void* data, const char* name)
{
    if (i < 0 || (size && !data))
        return kBadArgument;
    return guarded([&]() -> int32_t {
        Table t;
        int32_t r = vxk_keys::read_blocks(ckt, &t);
        if (r < 0)
            return r;
        Binding b;
        b.kcode = kcode;
        b.macro.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        b.name = name ? name : "";
        if (size_t(i) >= t.size())
            t.push_back(std::move(b));
        else
            t[size_t(i)] = std::move(b);
        return vxk_keys::replace_blocks(ckt, t);
    });
}

int16_t evn_recorder()
{
    // A macro being played never switches the recorder: recording and playing exclude each other.
    if (busy || vxk_keys::playing())
        return 0;
    busy = true;
    // Blocks kept for reading are given up first, since replace_blocks refuses locked ones when
    // the recording is stored.
    evn_release();
    recording = !recording;
    check_item(recording);
    if (recording) {
        const int32_t r = evm_recon();
        if (r < 0)
            fom_stat(r);
    } else {
        stop_recording();
    }
    busy = false;
    return 0;
}

void update_macro()
{
    const int32_t hckt = set_mmpb()->hckt;
    if (x_iphase() != 0 || hckt == 0)
        return;
    int32_t h[CKT_NBLOCKS];
    const int32_t r = vxk_keys::record_handles(hckt, h);
    // If the record cannot be read, the copy keeps its previous handles.
    if (r < 0)
        fom_stat(r);
    else
        std::copy(h, h + CKT_NBLOCKS, ckt);
}
