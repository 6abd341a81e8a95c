// The spooler: the listed printers, printer handles, their level-2 information and document
// properties. The list is the CUPS destinations (the default first), then "Print to PDF" and
// "Print to PostScript"; a test may list printers of its own instead.

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "fileutil.h"
#include "kobject.h"
#include "print_internal.h"
#include "vxwin/errors.h"
#include "vxwin/rcdefs.h"
#include "vxwin/strings.h"
#include "vxwin/testing.h"

namespace vxwin::print {
namespace {

using Clock = std::chrono::steady_clock;

// How long the program waits for CUPS, and how long an answer is taken as current.
constexpr int kLookupMs = 1000;
// Atomic because vxwin_set_cups_wait may change it while listed_printers and find_printer read it
// without holding the list's mutex.
std::atomic<int> g_lookup_ms{kLookupMs};
// Even a caller that asks for a fresh list gets one up to a second old, so the usual pair of
// EnumPrintersA calls, one for the size and one for the data, normally costs a single CUPS lookup.
constexpr auto kFreshFor = std::chrono::seconds(1);
constexpr auto kKeepFor = std::chrono::seconds(30);

// The mutex guards every other member, but is released while CUPS is being asked. The time in when
// means something only once have_cups is set.
struct ListState {
    std::mutex m;
    bool testing = false;
    std::vector<Printer> test_list;
    std::vector<Printer> cups;
    bool have_cups = false;
    Clock::time_point when{};
};

ListState& state() {
    static ListState s;
    return s;
}

// The forms lose their CUPS media keywords because these printers never send a job to CUPS. The
// user size is appended last so that index 1 of the standard forms, A4, stays the default;
// resolution index 1 is 300 dpi.
Printer file_printer(PrinterKind kind, const char* name, const char* driver, const char* comment) {
    Printer p;
    p.kind = kind;
    p.name = name;
    p.driver = driver;
    p.port = "FILE:";
    p.comment = comment;
    p.forms = standard_forms();
    for (PaperForm& f : p.forms) f.media.clear();
    p.forms.push_back(user_form());
    p.default_form = 1;
    p.resolutions = {{150, 150}, {300, 300}, {600, 600}};
    p.default_resolution = 1;
    p.postscript = kind == PrinterKind::ps_file;
    return p;
}

// Holds a copy of the printer as it was when opened. Later changes to the list or to a printer's
// status don't reach an open handle.
class PrinterHandle : public KernelObject {
public:
    Printer printer;
};

// Sets the last error itself, so callers only return their failure value. The shared pointer keeps
// the printer alive for the rest of a call even if another thread closes the handle meanwhile.
std::shared_ptr<PrinterHandle> handle_of(HANDLE h) {
    auto p = kobject_as<PrinterHandle>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// Lays records and their strings into the caller's buffer: first counting, then writing.
class Packer {
public:
    // Strings go behind the block of fixed-size records, so the position starts at the records'
    // total size. With 48 bytes of records, the string "A4" takes bytes 48 to 50 and used()
    // becomes 51.
    Packer(LPBYTE buffer, size_t records) : base_(buffer), pos_(records) {}
    size_t used() const { return pos_; }
    // The buffer while writing; null while counting.
    LPBYTE base() const { return base_; }
    // Advances the position in both passes but writes only when there is a buffer. It does no
    // bounds check: pack_out must have found the buffer large enough first.
    LPSTR str(const std::string& s) {
        char* out = base_ ? reinterpret_cast<char*>(base_ + pos_) : nullptr;
        if (out) std::memcpy(out, s.c_str(), s.size() + 1);
        pos_ += s.size() + 1;
        return out;
    }
    // An empty string becomes a null pointer and takes no room, whereas str("") gives a pointer to
    // a single zero byte.
    LPSTR opt_str(const std::string& s) { return s.empty() ? nullptr : str(s); }
    // The structure needs alignment after strings of arbitrary length, so the position is rounded
    // up to a multiple of 8: 51 becomes 56, while 56 stays. The offset is aligned relative to the
    // start of the buffer.
    DEVMODEA* devmode(const DEVMODEA& dm) {
        pos_ = (pos_ + 7) & ~size_t(7);
        auto* out = base_ ? reinterpret_cast<DEVMODEA*>(base_ + pos_) : nullptr;
        if (out) std::memcpy(out, &dm, sizeof dm);
        pos_ += sizeof dm;
        return out;
    }

private:
    LPBYTE base_;
    size_t pos_;
};

DWORD attributes_of(const Printer& p, bool is_default) {
    return (p.network ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL) | (is_default ? PRINTER_ATTRIBUTE_DEFAULT : 0);
}

// Fills the buffer (or only counts when buffer is null); answers the bytes needed.
template <class Fill>
size_t pack(LPBYTE buffer, size_t records, Fill&& fill) {
    Packer k(buffer, records);
    fill(k);
    return k.used();
}

// Runs fill once to learn the size, then again into the buffer when it fits.
template <class Fill>
BOOL pack_out(LPBYTE buffer, DWORD size, LPDWORD needed, size_t records, Fill&& fill) {
    // Both runs of fill must make the same Packer calls with the same strings, otherwise the
    // counted size would not match what is written. Callers therefore gather their data before
    // calling and only lay it out inside fill.
    const size_t need = pack(nullptr, records, fill);
    if (needed) *needed = static_cast<DWORD>(need);
    // The size needed has already been reported, so a call with size 0 serves as a size query: for
    // 120 bytes it stores 120 and fails with ERROR_INSUFFICIENT_BUFFER. When nothing is to be
    // written, a null buffer succeeds.
    if (size < need || (need && !buffer)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (buffer) {
        std::memset(buffer, 0, records);
        pack(buffer, records, fill);
    }
    return TRUE;
}

}  // namespace

std::vector<Printer> file_printers() {
    return {file_printer(PrinterKind::pdf_file, "Print to PDF", "PDF File Writer", "Writes the document to a PDF file"),
            file_printer(PrinterKind::ps_file, "Print to PostScript", "PostScript File Writer",
                         "Writes the document to a PostScript file")};
}

// Returns a copy, so callers may change or move from the result without touching the cached list.
std::vector<Printer> listed_printers(bool fresh) {
    ListState& st = state();
    std::unique_lock lk(st.m);
    if (st.testing) return st.test_list;
    const auto age = Clock::now() - st.when;
    // With an answer 10 seconds old, a plain call reuses it and a fresh one asks CUPS again; at 31
    // seconds both ask.
    if (!st.have_cups || age > kKeepFor || (fresh && age > kFreshFor)) {
        // The lookup may take the whole waiting time, so the mutex is released for it and other
        // threads can go on using the cached list. Two threads may then ask at once; each stores
        // its own answer.
        lk.unlock();
        auto found = cups_destinations(g_lookup_ms.load());
        lk.lock();
        // A test may have installed its printers while the mutex was free; the CUPS answer is then
        // dropped and the test list returned. If CUPS gave no answer, the old list and its age
        // stay as they were, so it is still served and still counts as old.
        if (found && !st.testing) {
            st.cups = std::move(*found);
            st.have_cups = true;
            st.when = Clock::now();
        }
        if (st.testing) return st.test_list;
    }
    // The order matters: EnumPrintersA and GetPrinterA take the first entry as the default
    // printer. The file printers come last, so "Print to PDF" is the default only when there are
    // no CUPS destinations.
    std::vector<Printer> out = st.cups;
    for (Printer& p : file_printers()) out.push_back(std::move(p));
    return out;
}

std::optional<Printer> find_printer(std::string_view name, bool fresh_status) {
    if (name.empty()) return std::nullopt;
    auto look = [&](bool fresh) -> std::optional<Printer> {
        // The loop keeps the returned vector alive, and that vector is this call's own copy, so
        // the match can be moved out of it.
        for (Printer& p : listed_printers(fresh))
            if (cp1252_iequal(p.name, name)) return std::move(p);
        return std::nullopt;
    };
    std::optional<Printer> p = look(false);
    // This second look reaches CUPS only if the cached list is older than kFreshFor; a wrong name
    // tried repeatedly doesn't cause a lookup each time.
    if (!p) p = look(true);  // a destination added since the list was made
    if (p && p->kind == PrinterKind::cups && fresh_status) {
        // Without an answer the status from the list stands, and the printer is still returned.
        if (const auto s = cups_status(p->name, g_lookup_ms.load())) {
            p->status = *s;
            ListState& st = state();
            std::lock_guard g(st.m);
            // The new status also goes into the cached list, so later lookups that don't ask for
            // it see it too. The list's age is left alone because only this one entry was renewed.
            for (Printer& c : st.cups)
                if (c.name == p->name) c.status = *s;
        }
    }
    return p;
}

}  // namespace vxwin::print

using namespace vxwin;
using namespace vxwin::print;

BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    return guarded(FALSE, [&]() -> BOOL {
        if (level != 4 && level != 5) {
            SetLastError(ERROR_INVALID_LEVEL);
            return FALSE;
        }
        if (!needed || !returned) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *returned = 0;
        const std::vector<Printer> all = listed_printers(true);
        // Points into the list above, which must therefore stay unchanged until pack_out has
        // finished both passes. The flag marks the default printer.
        std::vector<std::pair<const Printer*, bool>> chosen;
        for (size_t i = 0; i < all.size(); ++i) {
            const Printer& p = all[i];
            // PRINTER_ENUM_DEFAULT overrides the other flags and picks the first printer alone.
            // Otherwise each printer belongs to one group: with PRINTER_ENUM_LOCAL, a list of one
            // network destination and the two file printers yields two entries.
            const bool take = (flags & PRINTER_ENUM_DEFAULT) ? i == 0
                              : p.network                   ? (flags & PRINTER_ENUM_CONNECTIONS) != 0
                                                            : (flags & PRINTER_ENUM_LOCAL) != 0;
            if (take) chosen.emplace_back(&p, i == 0);
        }
        const size_t rec = level == 4 ? sizeof(PRINTER_INFO_4A) : sizeof(PRINTER_INFO_5A);
        const BOOL ok = pack_out(buffer, size, needed, rec * chosen.size(), [&](Packer& k) {
            for (size_t i = 0; i < chosen.size(); ++i) {
                const Printer& p = *chosen[i].first;
                const DWORD attrs = attributes_of(p, chosen[i].second);
                if (level == 4) {
                    // The braces evaluate their items from left to right, so the strings are laid
                    // out in the same order in both passes. The record is built while counting
                    // too, but copied only when there is a buffer.
                    PRINTER_INFO_4A r{k.str(p.name), p.network ? k.opt_str(p.server) : nullptr, attrs};
                    if (k.base()) std::memcpy(k.base() + i * rec, &r, sizeof r);
                } else {
                    PRINTER_INFO_5A r{k.str(p.name), k.str(p.port), attrs, 15000, 45000};
                    if (k.base()) std::memcpy(k.base() + i * rec, &r, sizeof r);
                }
            }
        });
        // Stays 0 when the buffer was too small, so the caller never reads records that weren't
        // written.
        if (ok) *returned = static_cast<DWORD>(chosen.size());
        return ok;
    });
}

BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, PRINTER_DEFAULTSA*) {
    return guarded(FALSE, [&]() -> BOOL {
        if (!printer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *printer = nullptr;
        // A null name is looked up as an empty one, which find_printer refuses, so the call fails
        // with ERROR_INVALID_PRINTER_NAME.
        auto p = find_printer(name ? name : "", true);
        if (!p) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        auto h = std::make_shared<PrinterHandle>();
        h->printer = std::move(*p);
        *printer = kobject_add(h);
        return *printer != nullptr;
    });
}

BOOL ClosePrinter(HANDLE printer) {
    // Checks the handle's type first, so that a handle to some other kind of object is refused
    // here instead of being removed.
    if (!handle_of(printer)) return FALSE;
    return kobject_remove(printer);
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    return guarded(FALSE, [&]() -> BOOL {
        auto h = handle_of(printer);
        if (!h) return FALSE;
        if (level != 2) {
            SetLastError(ERROR_INVALID_LEVEL);
            return FALSE;
        }
        const Printer& p = h->printer;
        const DEVMODEA dm = default_devmode(p);
        // The default is worked out now, not when the handle was opened, but from the cached list
        // where that is recent enough. Names are compared because the handle holds a copy, not an
        // entry of the list.
        const std::vector<Printer> all = listed_printers(false);
        const bool is_default = !all.empty() && cp1252_iequal(all.front().name, p.name);
        return pack_out(buffer, size, needed, sizeof(PRINTER_INFO_2A), [&](Packer& k) {
            PRINTER_INFO_2A r{};
            // The device mode is laid first, straight after the record, and the strings follow it.
            r.pDevMode = k.devmode(dm);
            r.pServerName = p.network ? k.opt_str(p.server) : nullptr;
            r.pPrinterName = k.str(p.name);
            r.pShareName = k.str("");
            r.pPortName = k.str(p.port);
            r.pDriverName = k.str(p.driver);
            r.pComment = k.str(p.comment);
            r.pLocation = k.str(p.location);
            r.pSepFile = k.str("");
            r.pPrintProcessor = k.str("");
            r.pDatatype = k.str(p.postscript ? "PSCRIPT" : "RAW");
            r.pParameters = k.str("");
            r.Attributes = attributes_of(p, is_default);
            r.Priority = 1;
            r.Status = p.status;
            if (k.base()) std::memcpy(k.base(), &r, sizeof r);
        });
    });
}

LONG DocumentPropertiesA(HWND hwnd, HANDLE printer, LPSTR device_name, DEVMODEA* out, DEVMODEA* in, DWORD mode) {
    return guarded(LONG(-1), [&]() -> LONG {
        std::optional<Printer> p;
        if (printer) {
            auto h = handle_of(printer);
            if (!h) return -1;
            p = h->printer;
        } else {
            p = find_printer(device_name ? device_name : "", false);
            if (!p) {
                SetLastError(ERROR_INVALID_PRINTER_NAME);
                return -1;
            }
        }
        // The size is answered only after the printer was found, so a bad handle or name gives -1
        // even for a size query.
        if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEA));
        if ((mode & DM_OUT_BUFFER) && !out) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        // All changes are made in this local copy: the printer's defaults, then the caller's
        // settings, then the dialog's. The output is written last, so in and out may be the same
        // buffer, and a cancelled dialog leaves out untouched.
        DEVMODEA dm = default_devmode(*p);
        // An input that isn't usable is passed over without an error, and the printer's defaults
        // remain.
        if ((mode & DM_IN_BUFFER) && devmode_usable(in)) merge_devmode(*p, dm, *in);
        if (mode & DM_IN_PROMPT) {
            const LONG r = properties_dialog(hwnd, *p, dm);
            if (r != IDOK) return r;
        }
        if ((mode & DM_OUT_BUFFER) && out) std::memcpy(out, &dm, sizeof dm);
        return IDOK;
    });
}

// ---- the test hook ----

void vxwin_set_printers(const VxFakePrinter* fakes, int count, BOOL with_file_printers) {
    std::vector<Printer> list;
    for (int i = 0; fakes && i < count; ++i) {
        const VxFakePrinter& f = fakes[i];
        Printer p;
        p.kind = PrinterKind::fake;
        p.name = f.name ? f.name : "";
        p.driver = f.driver ? f.driver : "Test Printer";
        p.port = f.port ? f.port : "TEST:";
        p.comment = f.comment ? f.comment : "";
        for (int j = 0; f.forms && j < f.form_count; ++j) {
            const VxPrinterForm& vf = f.forms[j];
            PaperForm pf;
            pf.name = vf.name ? vf.name : "";
            pf.paper = vf.paper;
            pf.width = vf.width, pf.length = vf.length;
            pf.left = vf.left, pf.top = vf.top, pf.right = vf.right, pf.bottom = vf.bottom;
            p.forms.push_back(std::move(pf));
        }
        // Only the standard forms make index 1 the default; with forms of its own, a fake printer
        // defaults to its first.
        if (p.forms.empty()) p.forms = standard_forms(), p.default_form = 1;
        for (int j = 0; f.resolutions && j < f.resolution_count; ++j)
            p.resolutions.push_back({f.resolutions[j], f.resolutions[j]});
        if (p.resolutions.empty()) p.resolutions.push_back({300, 300});
        p.color = p.default_color = f.color != 0;
        p.max_copies = std::max(1, f.max_copies);
        p.postscript = f.postscript != 0;
        p.status = f.status;
        list.push_back(std::move(p));
    }
    if (with_file_printers)
        for (Printer& p : file_printers()) list.push_back(std::move(p));
    vxwin::print::clear_printed_pages();
    ListState& st = state();
    std::lock_guard g(st.m);
    // From here on listed_printers returns only this list. A CUPS lookup already under way in
    // another thread sees the flag when it takes the mutex again and drops its answer.
    st.testing = true;
    st.test_list = std::move(list);
}

// Zero or a negative time restores the normal wait.
void vxwin_set_cups_wait(int ms) { g_lookup_ms = ms > 0 ? ms : kLookupMs; }

void vxwin_use_system_printers() {
    vxwin::print::clear_printed_pages();
    ListState& st = state();
    std::lock_guard g(st.m);
    st.testing = false;
    st.test_list.clear();
    st.cups.clear();
    // Forces the next listed_printers call to ask CUPS, whatever the age of the last answer.
    st.have_cups = false;
}
