// Macros: recording events as macro codes around the dispatcher, playing bound macros back, the
// key-binding file, and the "Key Bindings" dialog.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interact/dlgkit.h"
#include "resource.h"
#include "runtime/evstate.h"
#include "runtime/instance.h"
#include "runtime/keytable.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/form.h"
#include "vxk/fsel.h"
#include "vxk/keycode.h"
#include "vxk/macro.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/files.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/menu.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

using vxk_keys::Binding;
using vxk_keys::kBadArgument;
using vxk_keys::kGroup;
using vxk_keys::Blocks;
using vxk_keys::Table;
using vxk_store::Block;
using vxk_store::guarded;

namespace {

constexpr uint16_t kRecording = 0x1;
constexpr uint16_t kPlaying = 0x2;
constexpr uint32_t kChunk = 256;  // a recording grows by this much
constexpr int16_t kAlertNotLoaded = 71;
constexpr int16_t kAlertDelete = 80;
constexpr int16_t kAlertNothing = 118;
constexpr int16_t kAlertDuplicate = 130;
constexpr int16_t kAlertLoad = 133;
constexpr size_t kMagicLen = 10;
// The key and name columns of the dialog's list, in dialog units.
constexpr int kTabStop = 76;
constexpr int kNameColumn = 64;

// At most one of the two bits is set, because evm_recon and evm_key both refuse to start unless
// the status is 0. That is what lets recording and playback share the handle, size and position
// below.
uint16_t status = 0;
int32_t hmac = 0;   // the recording, or the macro being played
uint32_t size = 0;  // its size (while recording: the room it has)
uint32_t off = 0;   // the write or read position
// evm_recoff hands out a pointer to this buffer, so the text holds until the first entry of the
// next recording overwrites it.
char name[256];     // the recording's name

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

// Id of module number n; 0 for a free or unknown number.
uint32_t module_id(int n)
{
    uint32_t id = 0;
    uint16_t flags = 0;
    vxk_modtab::info(n, &id, &flags);
    return id;
}

// Number of the module with that id; -1 when none is registered.
int module_idx(uint32_t id)
{
    int num = -1;
    // Zero is what module_id yields for an unknown number, so such an entry is not looked up and
    // counts as a missing module.
    return id != 0 && vxk_modtab::find(id, &num) >= 0 ? num : -1;
}

void end_playback()
{
    status &= uint16_t(~kPlaying);
    if (hmac)
        emm_rel(hmac);
    hmac = 0;
    size = off = 0;
}

// Starts playing the macro bound to the key.
int32_t evm_key(int16_t kcode)
{
    // Keys coming from a macro do not start another macro, and keys pressed while recording are
    // recorded as keys, not expanded.
    if (status)
        return 0;
    char* data = nullptr;
    const CKTAB* tab = evn_ckey(&data);
    int32_t r = 0;
    // Entry 0 is the header and its kcode field holds the number of bindings, so the search starts
    // at 1. The first match ends it, even if its macro cannot be set up.
    for (int i = 1; i <= tab[0].kcode; ++i) {
        if (!vxk_keys::key_matches(tab[i].kcode, kcode))
            continue;
        const CKTAB e = tab[i];
        int32_t h = 0;
        // The macro gets a block of its own, so playback does not depend on the table, which can
        // be replaced while the macro runs.
        r = emm_alloc(e.size, kGroup, &h, nullptr);
        if (r >= 0 && e.size && (r = emm_put(h, 0, e.size, data + e.offset)) < 0)
            emm_rel(h);
        if (r >= 0) {
            hmac = h;
            size = e.size;
            off = 0;
            status |= kPlaying;
        }
        break;
    }
    evn_release();
    return r;
}

// Turns the next macro entry into an event; the entries of module changes and box events address
// their module by number from now on (target id -1).
int32_t evm_getevent(EVD* evd, int32_t* pid)
{
    uint8_t e[8] = {};
    // Up to eight bytes, the longest entry, are read; near the end of the macro there may be
    // fewer, and the rest of the buffer stays zero. Running out of entries is the normal end: the
    // playing bit is cleared and evm_dispatch leaves its loop.
    if (off >= size || emm_get(hmac, off, std::min<uint32_t>(size - off, sizeof e), e) < 0) {
        end_playback();
        return 0;
    }
    // The current event supplies the fields that a macro entry does not carry.
    const EVD* cur = vxk_events::current();
    *evd = cur ? *cur : EVD{};
    const uint16_t w = le16(e);
    // The top four bits are the event type and the others belong to it: 0xC125 is a menu event
    // with spec1 1 and spec2 0x25.
    const uint8_t type = uint8_t(w >> 12);
    uint32_t len = 0;
    switch (type) {
    case EV_DISPLAY:
    case EV_PAGE:
    case EV_FRAME:
    case EV_MENU: len = 2; break;
    case EV_KEY: len = 4; break;
    // The module's id follows only when the low byte is zero, matching what encode writes.
    case EV_MODCHG: len = (w & 0xFF) == 0 ? 6 : 2; break;
    case EV_SUBCHG: len = 6; break;
    case EV_MBOX: len = 8; break;
    default: break;
    }
    // The recorder writes no other types: an entry without a known length ends the macro.
    if (len == 0 || len > size - off) {
        end_playback();
        return 0;
    }
    int num = MN_NONE;
    // Entries longer than two bytes name a module by its id, except key entries, where the second
    // word is the key code. Ids are stored because a module's number can differ from one session
    // to the next. If the module is not registered, playback stops here, since the entries after
    // it would reach the wrong target.
    if (len > 2 && type != EV_KEY && (num = module_idx(le32(e + 2))) < 0) {
        fom_alert(kAlertNotLoaded);
        end_playback();
        return 0;
    }
    evd->t = EVT{type, 0, 0, 0, 0};
    switch (type) {
    case EV_KEY: evd->kcode = int16_t(le16(e + 2)); break;
    case EV_MENU:
        evd->t.spec1 = (w >> 8) & 0xF;
        evd->t.spec2 = w & 0xFF;
        break;
    case EV_MODCHG:
        evd->t.spec1 = w & 0xFF;
        evd->t.modnum = uint8_t(num);
        evd->t.spec2 = uint8_t(num);
        *pid = -1;
        break;
    case EV_SUBCHG:
        evd->defmod = uint8_t(num);
        evd->t.modnum = uint8_t(num);
        evd->t.spec2 = w & 0xF;
        *pid = -1;
        break;
    case EV_MBOX:
        evd->defmod = uint8_t(num);
        evd->t.modnum = uint8_t(num);
        evd->t.spec0 = (w >> 8) & 0xF;
        // encode writes spec1 in the high byte of the last word, so in little-endian order spec2
        // comes first, at e[6], and spec1 at e[7].
        evd->t.spec1 = e[7];
        evd->t.spec2 = e[6];
        *pid = -1;
        break;
    default: evd->t.spec2 = w & 0xFF; break;
    }
    // Moved on only once the entry has been accepted, by exactly its own length.
    off += len;
    return 0;
}

// ---- the key-binding file ----

// Multi-byte values of a block between little-endian and the machine's order, in place.
void to_host(std::vector<uint8_t>& b, int width)
{
    // Bytes left over at the end that do not fill a whole value stay as they are.
    for (size_t i = 0; i + width <= b.size(); i += width) {
        if (width == 2) {
            const uint16_t v = le16(&b[i]);
            std::memcpy(&b[i], &v, 2);
        } else {
            const uint32_t v = le32(&b[i]);
            std::memcpy(&b[i], &v, 4);
        }
    }
}

void to_le(std::vector<uint8_t>& b, int width)
{
    for (size_t i = 0; i + width <= b.size(); i += width) {
        if (width == 2) {
            uint16_t v;
            std::memcpy(&v, &b[i], 2);
            put16(&b[i], v);
        } else {
            uint32_t v;
            std::memcpy(&v, &b[i], 4);
            put32(&b[i], v);
        }
    }
}

// Closes the file when it goes out of scope, which covers the many early returns of read_vkt, and
// keeps count of the unread bytes so that lengths in the file can be checked before they are used.
class File {
public:
    ~File()
    {
        if (fh_ >= 0)
            fim_fclose(fh_);
    }
    int32_t open(const char* path)
    {
        char p[FIM_PATHLEN];
        // snprintf returns the length the whole path would need, so a path that was cut is refused
        // and not opened under a shortened name.
        if (std::snprintf(p, sizeof p, "%s", path) >= int(sizeof p))
            return FIM_ENOPATH;
        int32_t r = fim_fopen(p, FIM_READ, &fh_);
        int32_t total = 0;
        // A negative size counts as an empty file.
        if (r >= 0 && (r = fim_fsize(fh_, &total)) >= 0)
            left_ = uint32_t(std::max(total, 0));
        return r;
    }
    uint32_t left() const { return left_; }
    // Reads n bytes that the file is known to hold.
    int32_t read(void* p, uint32_t n)
    {
        // Callers compare n with left() first; a larger n would wrap this unsigned count and
        // defeat the later checks.
        left_ -= n;
        return n ? fim_fread(fh_, n, p) : 0;
    }

private:
    int fh_ = -1;
    uint32_t left_ = 0;
};

// The file is a 10-byte magic and a 2-byte version, then sections of a 2-byte block index, a
// 4-byte length and the contents. Sections may come in any order. *t changes only if the whole
// file is accepted.
int32_t read_vkt(const char* path, Table* t)
{
    return guarded([&]() -> int32_t {
        File f;
        int32_t r = f.open(path);
        if (r < 0)
            return r;
        char magic[FIM_MAGICLEN];
        fim_magic(FT_COMMANDKEY, magic);
        uint8_t head[kMagicLen + 2];
        if (f.left() < sizeof head)
            return VKT_EWRONG;
        if ((r = f.read(head, sizeof head)) < 0)
            return r;
        // The length test comes first, so the comparison covers exactly the bytes of the expected
        // magic.
        if (std::strlen(magic) != kMagicLen || std::memcmp(head, magic, kMagicLen) != 0)
            return VKT_EWRONG;
        // Older versions are read like the current one; a newer one gets a status of its own,
        // different from that of a damaged file.
        if (le16(head + kMagicLen) > VKT_VERSION)
            return VKT_ENEWER;
        Blocks bl;
        bool seen[CKT_NBLOCKS] = {};
        // Ends after four sections, at the end mark, or where the file stops between two sections,
        // so the mark itself is not required.
        for (int k = 0; k < CKT_NBLOCKS && f.left() > 0; ++k) {
            uint8_t word[4];
            if (f.left() < 2 || (r = f.read(word, 2)) < 0)
                return r < 0 ? r : VKT_EWRONG;
            const uint16_t index = le16(word);
            if (index == VKT_END)
                break;
            // A repeated section would replace contents already read, so it makes the file
            // invalid, as does an index that names no block.
            if (index >= CKT_NBLOCKS || seen[index] || f.left() < 4)
                return VKT_EWRONG;
            seen[index] = true;
            if ((r = f.read(word, 4)) < 0)
                return r;
            const uint32_t n = le32(word);
            // The length is held against the bytes left before memory is reserved, so a damaged
            // value cannot ask for more than the file contains. The table needs at least its
            // header entry.
            if (n > f.left() || (index == CKT_TABLE && (n == 0 || n % sizeof(CKTAB) != 0)))
                return VKT_EWRONG;
            bl.b[index].resize(n);
            if ((r = f.read(bl.b[index].data(), n)) < 0)
                return r;
        }
        // The key table and the macro data are required. The two name sections come together or
        // not at all, and without them the bindings load with empty names.
        if (!seen[CKT_TABLE] || !seen[CKT_DATA] || seen[CKT_NOFF] != seen[CKT_NAMES])
            return VKT_EWRONG;
        // Only these two blocks hold multi-byte values in machine order. Macro entries stay
        // little-endian in memory as well, and names are single bytes.
        to_host(bl.b[CKT_TABLE], 2);
        to_host(bl.b[CKT_NOFF], 4);
        return vxk_keys::parse(bl, seen[CKT_NOFF], t);
    });
}

int32_t write_vkt(const char* path, const Table& t)
{
    return guarded([&]() -> int32_t {
        Blocks bl;
        int32_t r = vxk_keys::build(t, &bl);
        if (r < 0)
            return r;
        to_le(bl.b[CKT_TABLE], 2);
        to_le(bl.b[CKT_NOFF], 4);
        char magic[FIM_MAGICLEN];
        fim_magic(FT_COMMANDKEY, magic);
        std::vector<uint8_t> out(magic, magic + kMagicLen);
        out.resize(kMagicLen + 2);
        put16(&out[kMagicLen], VKT_VERSION);
        // The four sections are written even when empty, so an empty table gives a file that
        // read_vkt accepts.
        for (int i = 0; i < CKT_NBLOCKS; ++i) {
            uint8_t head[6];
            put16(head, uint16_t(i));
            put32(head + 2, uint32_t(bl.b[i].size()));
            out.insert(out.end(), head, head + sizeof head);
            out.insert(out.end(), bl.b[i].begin(), bl.b[i].end());
        }
        // Closes the list of sections. With four of them written, read_vkt is done before it gets
        // to this word.
        out.push_back(0xFF);
        out.push_back(0xFF);
        // The new file is written beside the old one, which stays until the new one is whole.
        char dir[FIM_PATHLEN];
        char tmp[FIM_PATHLEN * 2];
        fim_fssplit(path, dir, nullptr);
        // With 0 as its number argument, GetTempFileNameA creates the file itself, in the target's
        // own directory, so the later move is a rename within one volume.
        if (!GetTempFileNameA(dir[0] ? dir : ".", "vx", 0, tmp))
            return fim_status(-1);
        int fh = -1;
        if ((r = fim_fcreate(tmp, 0, &fh)) >= 0) {
            r = fim_fwrite(fh, uint32_t(out.size()), out.data());
            // The file is closed even after a failed write, because it has to be closed before it
            // can be moved or deleted. An error on closing counts only if the write had succeeded.
            const int32_t c = fim_fclose(fh);
            if (r >= 0 && c < 0)
                r = c;
        }
        if (r >= 0 && !MoveFileExA(tmp, path, MOVEFILE_REPLACE_EXISTING))
            r = fim_status(-1);
        // Removes the temporary file after a failed create, write, close or move; the target then
        // still has its old contents.
        if (r < 0)
            DeleteFileA(tmp);
        return r;
    });
}

// ---- the "Key Bindings" dialog ----

// The dialog's parameter block: the record it edits and the bindings as the dialog shows them,
// with one selection byte per binding.
struct MACPB {
    int32_t hckt;
    // A copy of the record's bindings. The dialog's commands change only this, and evn_mform
    // writes it back on OK.
    Table work;
    // Must keep the length of work, because delete_selected reads both with the same index;
    // whatever replaces or shortens work resets this too.
    std::vector<uint8_t> select;
    vxk_dlgkit::OwnerTurn owner;
};

HWND list_of(HWND dlg) { return GetDlgItem(dlg, IDC_KB_LIST); }

// A row's key and name, the name ending in an ellipsis where the whole does not fit the list.
std::string row_text(HWND list, HDC dc, int width, const int* tabs, const std::string& key, const std::string& name)
{
    const auto fits = [&](const std::string& s) {
        return int(LOWORD(GetTabbedTextExtentA(dc, s.c_str(), int(s.size()), 1, tabs))) <= width;
    };
    std::string text = key + "\t" + name;
    if (!list || fits(text))
        return text;
    // Tries the full name with the ellipsis first, then one character less each time: "Print",
    // "Prin", "Pri" and so on. If not even one character fits, the key is shown with the ellipsis
    // alone.
    for (size_t n = name.size(); n > 0; --n) {
        text = key + "\t" + name.substr(0, n) + "\x85";
        if (fits(text))
            return text;
    }
    return key + "\t\x85";
}

// Fills the list anew, keeping its top row; row >= 0 is selected.
void fill(HWND dlg, const MACPB& pb, int row)
{
    HWND list = list_of(dlg);
    // Drawing is off while the rows are rebuilt and the whole list is repainted once at the end,
    // which avoids flicker.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The list's font and its tab stop (as the list sets it from dialog units), and the room a row
    // has beside the scroll bar and the margins.
    HDC dc = GetDC(list);
    // Text has to be measured in the list's own font, since a fresh device context has another one
    // selected. The old font is put back before the context is released.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    RECT unit{0, 0, kTabStop, 8};
    // The tab stop is given in dialog units, but the measuring call wants pixels.
    MapDialogRect(dlg, &unit);
    const int tabs[] = {int(unit.right)};
    RECT client{};
    GetClientRect(list, &client);
    const int width = int(client.right) - GetSystemMetrics(SM_CXVSCROLL) - 4;
    for (const Binding& b : pb.work) {
        char key[NKC_TEXTLEN];
        usi_ktos(b.kcode, key);
        const std::string text = row_text(list, dc, width, tabs, key, b.name);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    SendMessageA(list, LB_SETTOPINDEX, WPARAM(std::max<LRESULT>(top, 0)), 0);
    // Setting the selection this way sends no LBN_SELCHANGE, so the selection bytes are not
    // touched here and the caller has to keep them in step.
    if (row >= 0)
        SendMessageA(list, LB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

int selected_row(HWND dlg)
{
    const LRESULT row = SendMessageA(list_of(dlg), LB_GETCURSEL, 0, 0);
    return row < 0 ? -1 : int(row);
}

void change_key(HWND dlg, MACPB& pb, int row)
{
    for (;;) {
        const int16_t key = get_key(pb.work[row].kcode);
        if (uint16_t(key) == GK_CANCELLED)
            return;
        // The row's own binding is left out, so confirming its present key is no conflict. Codes
        // are compared exactly here, not through key_matches.
        auto other = std::find_if(pb.work.begin(), pb.work.end(), [&](const Binding& b) {
            return &b != &pb.work[row] && b.kcode == key;
        });
        if (other == pb.work.end()) {
            pb.work[row].kcode = key;
            fill(dlg, pb, row);
            return;
        }
        // Answer 1 asks for another key; any other leaves the row with the key it had.
        if (fom_alert(kAlertDuplicate, other->name.c_str()) != 1)
            return;
    }
}

void rename_row(HWND dlg, MACPB& pb, int row, POINT at)
{
    char text[CKT_NAMELEN];
    // Names longer than the buffer are cut, and the cut text is stored if the edit is confirmed.
    std::snprintf(text, sizeof text, "%s", pb.work[row].name.c_str());
    if (edit_text(dlg, text, sizeof text, at.x, at.y)) {
        pb.work[row].name = text;
        fill(dlg, pb, row);
    }
}

// A double click changes the key left of the name column and the name right of it.
void edit_row(HWND dlg, MACPB& pb)
{
    const int row = selected_row(dlg);
    if (row < 0 || size_t(row) >= pb.work.size())
        return;
    const DWORD pos = GetMessagePos();
    // The position is in screen coordinates, which can be negative on a monitor left of or above
    // the main one; the casts to int16_t keep the sign.
    POINT at{int16_t(LOWORD(pos)), int16_t(HIWORD(pos))};
    POINT in = at;
    // The column border is measured from the list's left edge, so the point is converted to the
    // list's coordinates for the comparison. The editing field still gets the screen position.
    ScreenToClient(list_of(dlg), &in);
    RECT column{0, 0, kNameColumn, 0};
    MapDialogRect(dlg, &column);
    if (in.x < column.right)
        change_key(dlg, pb, row);
    else
        rename_row(dlg, pb, row, at);
}

void delete_selected(HWND dlg, MACPB& pb)
{
    if (std::find(pb.select.begin(), pb.select.end(), 1) == pb.select.end()) {
        fom_alert(kAlertNothing);
        return;
    }
    if (fom_alert(kAlertDelete) != 1)
        return;
    Table kept;
    // The bindings that stay are moved to a new table in their old order, and the selection is
    // then rebuilt for the shorter table. Of three bindings with the second selected, the first
    // and third remain as rows 0 and 1.
    for (size_t i = 0; i < pb.work.size(); ++i) {
        if (!pb.select[i])
            kept.push_back(std::move(pb.work[i]));
    }
    pb.work = std::move(kept);
    pb.select.assign(pb.work.size(), 0);
    fill(dlg, pb, -1);
}

void delete_all(HWND dlg, MACPB& pb)
{
    if (pb.work.empty()) {
        fom_alert(kAlertNothing);
        return;
    }
    if (fom_alert(kAlertDelete) != 1)
        return;
    pb.work.clear();
    pb.select.clear();
    fill(dlg, pb, -1);
}

// The file selector for key-binding files; false unless a file was chosen.
bool choose_file(bool save, char* spec)
{
    char fname[FIM_PATHLEN];
    // The selector gets a copy of the name, so what the user picks here does not alter the
    // program's key-binding file name.
    std::snprintf(fname, sizeof fname, "%s", set_mmpb()->vkt_fname);
    spec[0] = '\0';
    IFSPB ifs{};
    ifs.flags = save ? IFS_SAVE : 0;
    ifs.pidx = FT_COMMANDKEY;
    ifs.pfname = fname;
    ifs.pfspec = spec;
    const int32_t r = fim_ifsel(&ifs);
    if (r < 0)
        fom_stat(r);
    // A positive result or an empty path counts as no choice and is not reported.
    return r == 0 && spec[0];
}

void load(HWND dlg, MACPB& pb)
{
    // The loaded file replaces the bindings and is not merged with them, so the question is asked
    // only when there is something to lose.
    if (!pb.work.empty() && fom_alert(kAlertLoad) != 1)
        return;
    char spec[FIM_PATHLEN];
    if (!choose_file(false, spec))
        return;
    Table t;
    const int32_t r = read_vkt(spec, &t);
    // work is still untouched at this point, so a file that cannot be read leaves the dialog as it
    // was.
    if (r < 0) {
        fom_stat(r);
        return;
    }
    pb.work = std::move(t);
    pb.select.assign(pb.work.size(), 0);
    fill(dlg, pb, -1);
}

void save(MACPB& pb)
{
    char spec[FIM_PATHLEN];
    if (!choose_file(true, spec))
        return;
    // Writes the bindings as the dialog shows them, including changes not yet confirmed with OK.
    const int32_t r = write_vkt(spec, pb.work);
    if (r < 0)
        fom_stat(r);
}

INT_PTR CALLBACK dlg_keys(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* pb = vxk_dlgkit::block_of<MACPB>(dlg, msg, lp);
    switch (msg) {
    case WM_INITDIALOG: {
        fom_formadj(dlg, -1);
        pb->owner.take(dlg);
        const int stop = kTabStop;
        SendMessageA(list_of(dlg), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        // evn_mform may have marked one binding beforehand; its row starts out selected.
        const auto preset = std::find(pb->select.begin(), pb->select.end(), 1);
        fill(dlg, *pb, preset == pb->select.end() ? -1 : int(preset - pb->select.begin()));
        return TRUE;
    }
    case WM_COMMAND: {
        // Commands can arrive before WM_INITDIALOG has attached the parameter block.
        if (!pb)
            return FALSE;
        const int id = LOWORD(wp);
        const int code = HIWORD(wp);
        if (id == IDC_KB_LIST) {
            if (code == LBN_SELCHANGE) {
                const int row = selected_row(dlg);
                // The list has a single selection, so the chosen row's byte is set and the others
                // are cleared.
                for (size_t i = 0; i < pb->select.size(); ++i)
                    pb->select[i] = int(i) == row;
            } else if (code == LBN_DBLCLK) {
                edit_row(dlg, *pb);
            }
            return TRUE;
        }
        const int32_t r = guarded([&]() -> int32_t {
            switch (id) {
            case IDC_KB_DELETE: delete_selected(dlg, *pb); break;
            case IDC_KB_LOAD: load(dlg, *pb); break;
            case IDC_KB_DELETEALL: delete_all(dlg, *pb); break;
            case IDC_KB_SAVE: save(*pb); break;
            case IDC_KB_OK:
            // The button's id becomes the dialog's result, from which evn_mform tells OK from
            // Cancel.
            case IDCANCEL: EndDialog(dlg, id); break;
            default: break;
            }
            return 0;
        });
        if (r < 0)
            fom_stat(r);
        return TRUE;
    }
    // The turn taken in WM_INITDIALOG is given back here, whichever way the dialog is closed.
    case WM_DESTROY:
        if (pb)
            pb->owner.give_back();
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

namespace vxk_keys {

// Packs type and small fields into a first word with the type in its top four bits, followed by a
// key code or a module id where needed; evm_getevent is the exact counterpart and must be changed
// along with it. A menu event with spec1 1 and spec2 0x25 becomes 0xC125, stored as the bytes 25
// C1.
int encode(const EVD& e, uint8_t* out)
{
    const uint8_t type = uint8_t(e.t.type);
    switch (type) {
    case EV_DISPLAY:
    case EV_PAGE:
    case EV_FRAME: put16(out, uint16_t(type << 12 | e.t.spec2)); return 2;
    case EV_KEY:
        // The recorder's own key is the recorder's command, which is never recorded.
        if (e.kcode == EV_RECKEY)
            return 0;
        put16(out, 0x9000);
        put16(out + 2, uint16_t(e.kcode));
        return 4;
    case EV_MENU:
        // Leaving out the recorder command keeps the choice that stops a recording from becoming
        // its last entry.
        if (e.t.spec2 == EV_RECCMD)
            return 0;
        put16(out, uint16_t(0xC000 | (e.t.spec1 & 0xF) << 8 | e.t.spec2));
        return 2;
    case EV_MODCHG:
        put16(out, uint16_t(0xD000 | e.t.spec1));
        // With a nonzero spec1 the entry ends after one word and carries no module id.
        if (e.t.spec1 != 0)
            return 2;
        put32(out + 2, module_id(e.t.spec2));
        return 6;
    case EV_SUBCHG:
        put16(out, uint16_t(0xE000 | e.t.spec2));
        put32(out + 2, module_id(e.t.modnum));
        return 6;
    case EV_MBOX:
        put16(out, uint16_t(0xF000 | e.t.spec0 << 8));
        put32(out + 2, module_id(e.t.modnum));
        put16(out + 6, uint16_t(e.t.spec1 << 8 | e.t.spec2));
        return 8;
    default: return 0;
    }
}

bool playing() { return status & kPlaying; }

void reset_macros()
{
    status = 0;
    // The handle is forgotten, not released, so this is not a way to stop a running macro;
    // end_playback does that.
    hmac = 0;
    size = off = 0;
    name[0] = '\0';
}

}  // namespace vxk_keys

int32_t evm_dispatch(int32_t id, EVD* evd)
{
    if (!evd)
        return kBadArgument;
    EVD played{};
    EVD* ev = evd;
    int32_t r = evm_begin(evd);
    // The first round handles the caller's event. If that starts a macro, the following rounds
    // take its entries one by one through the same steps, so the call returns only when the macro
    // is finished or something fails.
    do {
        // Recording comes before the dispatch, so an event is stored in the state it arrived in,
        // before its command can change anything.
        if (r >= 0)
            r = evm_end(ev);
        if (r >= 0 && (r = evn_disp(id, ev)) == 1) {
            // The command ended the program: nothing more is played into it.
            if (HWND app = wind_getapp())
                DestroyWindow(app);
            if (status & kPlaying)
                end_playback();
        }
        // A key sent after the macro-prefix key reaches its module and never starts a macro.
        if (r >= 0 && ev->t.type == EV_KEY && ev->t.spec1 != 1)
            r = evm_key(ev->kcode);
        if (status & kPlaying) {
            // Besides filling the event, this can set the target id to -1, which then holds for
            // the remaining entries of the macro.
            r = evm_getevent(&played, &id);
            ev = &played;
        }
    } while (r >= 0 && (status & kPlaying));
    return r;
}

int32_t evm_recon()
{
    // A macro being played and a recording already under way both refuse a new one. The recording
    // bit is set last, so a failed allocation leaves the recorder idle.
    if (status)
        return -1;
    int32_t r = emm_alloc(kChunk, kGroup, &hmac, nullptr);
    if (r < 0)
        return r;
    size = kChunk;
    off = 0;
    status |= kRecording;
    return 0;
}

int32_t evm_recoff(int32_t* phandle, uint32_t* psize, char** pname)
{
    if (!(status & kRecording))
        return -1;
    status &= uint16_t(~kRecording);
    int32_t h = hmac;
    uint32_t n = off;
    // Trims the block to what was written, for example from 512 bytes to 300. When nothing was
    // recorded, or the block cannot be resized, the recording is released and reported with size
    // 0, while the call itself still succeeds; callers have to look at the size.
    if (n == 0 || emm_resz(h, n, nullptr) < 0) {
        emm_rel(h);
        h = 0;
        n = 0;
    } else if (name[0] == '\0') {
        LoadStringA(vxk_rt::kernel_instance(), IDS_UNLABELED, name, sizeof name);
    }
    hmac = 0;
    size = off = 0;
    // With a place for the handle, the block passes to the caller, who must release it; without
    // one it is released here.
    if (phandle)
        *phandle = h;
    else if (h)
        emm_rel(h);
    if (psize)
        *psize = n;
    if (pname)
        *pname = name;
    return 0;
}

int32_t evm_begin(EVD*) { return 0; }

int32_t evm_end(EVD* evd)
{
    if (!(status & kRecording) || !evd)
        return 0;
    uint8_t entry[8];
    const int len = vxk_keys::encode(*evd, entry);
    if (len == 0)
        return 0;
    // A write position of zero marks the first entry, the only time the name is taken.
    if (off == 0) {
        // The macro is named after the help text of the first command recorded. A menu command
        // chosen by its key shows no help on its way: the frame is asked for it, as the menu's
        // highlight asks, so that the name is not what the status bar held from before.
        HWND app = wind_getapp();
        HWND bar = app ? GetDlgItem(app, APP_STATUSBAR) : nullptr;
        if (app && evd->t.type == EV_MENU)
            SendMessageA(app, WM_MENUSELECT, MAKEWPARAM(uint16_t(evd->t.spec2), MF_HILITE),
                         reinterpret_cast<LPARAM>(GetMenu(app)));
        // Cleared first, so that without a status bar the name stays empty and evm_recoff supplies
        // the label for unnamed macros.
        name[0] = '\0';
        if (bar)
            GetWindowTextA(bar, name, sizeof name);
    }
    // One chunk is enough, as an entry has at most 8 bytes. At position 252 of 256 only 4 bytes
    // are free, so an 8-byte entry makes the block grow to 512.
    if (size - off < uint32_t(len)) {
        const int32_t r = emm_resz(hmac, size + kChunk, nullptr);
        if (r < 0)
            return r;
        size += kChunk;
    }
    const int32_t r = emm_put(hmac, off, uint32_t(len), entry);
    if (r < 0)
        return r;
    // The position moves only after the bytes are stored, so a failed write does not leave a gap
    // in the macro.
    off += uint32_t(len);
    return 0;
}

int32_t evn_mload(const char* path, int32_t* precord)
{
    if (!path || !precord)
        return kBadArgument;
    *precord = 0;
    Table t;
    const int32_t r = read_vkt(path, &t);
    // The file has been read and checked in full before memory for the record is taken.
    return r < 0 ? r : vxk_keys::make_record(t, precord);
}

int32_t evn_msave(const char* path, int32_t record)
{
    if (!path)
        return kBadArgument;
    return guarded([&]() -> int32_t {
        int32_t h[CKT_NBLOCKS];
        Table t;
        int32_t r = vxk_keys::record_handles(record, h);
        if (r >= 0)
            r = vxk_keys::read_blocks(h, &t);
        return r < 0 ? r : write_vkt(path, t);
    });
}

int32_t evn_mname(int32_t h_noff, int32_t h_names, int32_t i, char* dst, size_t dstsize)
{
    if (!dst || dstsize == 0)
        return kBadArgument;
    // Set before the blocks are opened, so the caller has a valid empty string even when the
    // lookup fails.
    dst[0] = '\0';
    Block noff;
    Block names;
    int32_t r = noff.open(h_noff, false);
    if (r >= 0)
        r = names.open(h_names, false);
    if (r < 0)
        return r;
    // Multiplying in 64 bits keeps a large index from wrapping round to a small offset that would
    // pass the test.
    if (i < 0 || !noff.has(uint64_t(i) * 4, 4))
        return kBadArgument;
    const uint32_t at = noff.u32(uint32_t(i) * 4);
    if (at >= names.size())
        return VKT_EWRONG;
    const char* s = reinterpret_cast<const char*>(names.p() + at);
    // The search for the terminator stops at the end of the block or of the caller's buffer,
    // whichever comes first, so a long name is cut to fit.
    const size_t n = strnlen(s, std::min<size_t>(names.size() - at, dstsize - 1));
    std::memcpy(dst, s, n);
    dst[n] = '\0';
    return 0;
}

int32_t evn_mform(int32_t record, int32_t select)
{
    // Blocks kept open for reading would count as locked and make replace_blocks refuse the
    // result.
    evn_release();
    // A zero record means the one the program is using.
    const int32_t hckt = record ? record : set_mmpb()->hckt;
    MACPB pb{hckt, {}, {}, {}};
    int32_t h[CKT_NBLOCKS];
    int32_t r = vxk_keys::record_handles(hckt, h);
    if (r >= 0)
        r = vxk_keys::read_blocks(h, &pb.work);
    if (r >= 0) {
        r = guarded([&]() -> int32_t {
            pb.select.assign(pb.work.size(), 0);
            // An index outside the table leaves the dialog without a preselected row.
            if (select >= 0 && size_t(select) < pb.select.size())
                pb.select[size_t(select)] = 1;
            const INT_PTR end = DialogBoxParamA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDD_KEYBINDINGS),
                                                usi_gthwnd(), dlg_keys, reinterpret_cast<LPARAM>(&pb));
            // Lookups made while the dialog was open may have kept blocks again, so they are given
            // up once more before the replacement.
            evn_release();
            // OK puts the edited table under the same four handles, so the record itself stays as
            // it is. Any other way out discards the edited copy and counts as success.
            return end == IDC_KB_OK ? vxk_keys::replace_blocks(h, pb.work) : 0;
        });
        evn_update(0);
    }
    return fom_stat(r);
}
