// The CUPS destinations as printers: their forms, resolutions, colour, copies and state, and jobs
// sent to them.
//
// A scheduler that is missing or does not answer must never stall the program, so look-ups run on
// a worker thread and the caller waits a bounded time; a late answer still lands for the next
// caller. libcups keeps its server choice per thread, read from the environment (CUPS_SERVER), so
// each worker starts afresh and follows what the process is told.

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "print_internal.h"
#include "vxwin/strings.h"

namespace vxwin::print {
namespace {

// ---------------------------------------------------------------- bounded look-ups

template <class T>
struct Slot {
    // Guards every field below; cv is signalled under it when an answer is stored.
    std::mutex m;
    std::condition_variable cv;
    bool running = false;
    // Counts finished runs, empty answers included, so that a waiter can tell a new answer from
    // the result left by an earlier run.
    uint64_t completed = 0;
    T result{};
};

// Runs work on a worker (or joins the one already running) and waits at most ms for its answer.
template <class T>
std::optional<T> run_bounded(const std::shared_ptr<Slot<T>>& slot, std::function<T()> work, int ms) {
    std::unique_lock lk(slot->m);
    // If 4 runs are complete on entry, this caller waits for the fifth, whether it starts that run
    // or joins it. A caller arriving after the fifth has finished starts a sixth.
    const uint64_t seen = slot->completed;
    if (!slot->running) {
        slot->running = true;
        try {
            // The detached worker owns a share of the slot and its own copy of the work, because
            // it may outlive the caller's wait. It does the work without the mutex and takes it
            // only to store the answer.
            std::thread([slot, work = std::move(work)] {
                T r{};
                try {
                    r = work();
                } catch (...) {
                    // A failed look-up still counts as an answer, an empty one; otherwise running
                    // would stay true and later callers would wait for nothing.
                    r = T{};
                }
                std::lock_guard g(slot->m);
                slot->result = std::move(r);
                ++slot->completed;
                slot->running = false;
                slot->cv.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No worker exists to clear the flag, so it is cleared here; left set, it would keep
            // later calls from starting one.
            slot->running = false;
            return std::nullopt;
        }
    }
    if (!slot->cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return slot->completed > seen; }))
        return std::nullopt;
    // Copied while lk is still held, as another run may replace the result afterwards.
    return slot->result;
}

// ---------------------------------------------------------------- forms

std::string option(const cups_dest_t& d, const char* name) {
    const char* v = cupsGetOption(name, d.num_options, d.options);
    return v ? v : "";
}

bool supports_value(ipp_attribute_t* a, const char* value) {
    for (int i = 0; a && i < ippGetCount(a); ++i)
        if (const char* s = ippGetString(a, i, nullptr); s && std::strcmp(s, value) == 0) return true;
    return false;
}

// A media name people can read when CUPS has no translation: "na_index-4x6_4x6in" becomes
// "index-4x6 (4x6in)".
std::string readable_media(const std::string& media) {
    const size_t a = media.find('_'), b = media.rfind('_');
    // Names without two underscores, or with nothing between the first and last, are returned
    // unchanged.
    if (a == std::string::npos || b <= a + 1) return media;
    return media.substr(a + 1, b - a - 1) + " (" + media.substr(b + 1) + ")";
}

// A device URI without the user name and password some of them carry.
std::string uri_without_credentials(std::string uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const size_t host = scheme + 3, end = uri.find('/', host);
    // The search runs backwards from the end of the host part, so an '@' in the path is ignored
    // and one inside a password does not cut it short: "user:pw@host/q" after the scheme becomes
    // "host/q".
    const size_t at = uri.rfind('@', end == std::string::npos ? uri.size() : end);
    if (at != std::string::npos && at >= host) uri.erase(host, at + 1 - host);
    return uri;
}

bool server_is_local() {
    const std::string s = cupsServer() ? cupsServer() : "";
    // An empty name counts as local, and so does one starting with '/', which is a domain socket
    // path.
    return s.empty() || s[0] == '/' || s.starts_with("localhost") || s.starts_with("127.") || s.starts_with("[::1]") ||
           s.starts_with("::1");
}

void read_capabilities(cups_dest_t& d, Printer& p) {
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &d);
    // Leaves the forms and resolutions empty, which printer_from_dest then fills with its
    // fallbacks.
    if (!info) return;
    const int n = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, &d, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < n; ++i) {
        cups_size_t sz{};
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, &d, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &sz)) continue;
        if (sz.width <= 0 || sz.length <= 0) continue;
        // The media name identifies a form, so a second entry with the same name is dropped and
        // the first one's margins stay.
        if (std::any_of(p.forms.begin(), p.forms.end(), [&](const PaperForm& f) { return f.media == sz.media; })) continue;
        PaperForm f;
        f.media = sz.media;
        f.paper = paper_code(f.media, sz.width, sz.length);
        const char* shown = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, &d, info, CUPS_MEDIA_FLAGS_DEFAULT, &sz);
        // A standard paper gets its standard name. Others take CUPS's translation, unless that is
        // missing or merely repeats the media name, and then the name is made readable here.
        f.name = f.paper != DMPAPER_USER ? standard_name(f.paper)
                 : shown && *shown && f.media != shown ? utf8_to_cp1252(shown)
                                                       : readable_media(f.media);
        // CUPS gives sizes and margins in hundredths of a millimetre; A4 is 21000 by 29700.
        f.width = sz.width, f.length = sz.length;
        f.left = std::max(0, sz.left), f.top = std::max(0, sz.top);
        f.right = std::max(0, sz.right), f.bottom = std::max(0, sz.bottom);
        p.forms.push_back(std::move(f));
    }
    // The destination's own default; CUPS's media default would follow the locale instead.
    std::string def_media;
    if (ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, &d, info, "media"))
        if (const char* m = ippGetString(a, 0, nullptr)) def_media = m;
    cups_size_t def{};
    if (def_media.empty() && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, &d, info, CUPS_MEDIA_FLAGS_DEFAULT, &def))
        def_media = def.media;
    // If no form has the default media name, default_form keeps the value it had.
    for (size_t i = 0; i < p.forms.size(); ++i)
        if (p.forms[i].media == def_media) p.default_form = i;

    if (ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, &d, info, "printer-resolution")) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            int x = ippGetResolution(a, i, &y, &units);
            // Converts dots per centimetre to dots per inch, rounded to the nearest: 118 gives
            // (29972 + 50) / 100 = 300.
            if (units == IPP_RES_PER_CM) x = (x * 254 + 50) / 100, y = (y * 254 + 50) / 100;
            const Resolution r{x, y};
            if (x > 0 && y > 0 && x <= 32767 && y <= 32767 &&
                std::find(p.resolutions.begin(), p.resolutions.end(), r) == p.resolutions.end())
                p.resolutions.push_back(r);
        }
        if (ipp_attribute_t* def_res = cupsFindDestDefault(CUPS_HTTP_DEFAULT, &d, info, "printer-resolution")) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            int x = ippGetResolution(def_res, 0, &y, &units);
            // The default needs the same conversion as the list, or the exact comparison below
            // would not find it. A default absent from the list leaves default_resolution
            // unchanged.
            if (units == IPP_RES_PER_CM) x = (x * 254 + 50) / 100, y = (y * 254 + 50) / 100;
            const auto it = std::find(p.resolutions.begin(), p.resolutions.end(), Resolution{x, y});
            if (it != p.resolutions.end()) p.default_resolution = size_t(it - p.resolutions.begin());
        }
    }
    ipp_attribute_t* modes = cupsFindDestSupported(CUPS_HTTP_DEFAULT, &d, info, "print-color-mode");
    // A destination that does not report its colour modes is taken to print colour.
    p.color = !modes || supports_value(modes, "color");
    ipp_attribute_t* def_mode = cupsFindDestDefault(CUPS_HTTP_DEFAULT, &d, info, "print-color-mode");
    const char* dm = def_mode ? ippGetString(def_mode, 0, nullptr) : nullptr;
    // Colour is the default wherever it is available, unless the destination names monochrome as
    // its default mode.
    p.default_color = p.color && (!dm || std::strcmp(dm, "monochrome") != 0);
    if (ipp_attribute_t* c = cupsFindDestSupported(CUPS_HTTP_DEFAULT, &d, info, "copies")) {
        int upper = 1;
        // Only the upper end of the range is used; upper starts at 1 in case the call does not set
        // it.
        ippGetRange(c, 0, &upper);
        p.max_copies = std::clamp(upper, 1, 9999);
    }
    p.postscript = supports_value(cupsFindDestSupported(CUPS_HTTP_DEFAULT, &d, info, "document-format"),
                                  CUPS_FORMAT_POSTSCRIPT);
    cupsFreeDestInfo(info);
}

Printer printer_from_dest(cups_dest_t& d, bool local) {
    Printer p;
    p.kind = PrinterKind::cups;
    // split_name takes this form apart again when the destination is looked up by name, so the two
    // must agree on the slash.
    p.name = d.instance ? std::string(d.name) + "/" + d.instance : d.name;
    p.driver = utf8_to_cp1252(option(d, "printer-make-and-model"));
    if (p.driver.empty()) p.driver = "CUPS printer";
    p.port = utf8_to_cp1252(uri_without_credentials(option(d, "device-uri")));
    if (p.port.empty()) p.port = utf8_to_cp1252(uri_without_credentials(option(d, "printer-uri-supported")));
    p.comment = utf8_to_cp1252(option(d, "printer-info"));
    p.location = utf8_to_cp1252(option(d, "printer-location"));
    p.network = !local;
    if (!local) p.server = utf8_to_cp1252(cupsServer() ? cupsServer() : "");
    // A missing state reads as an empty string, which atoi turns into 0, a value that
    // status_from_cups maps to no status bits.
    p.status = status_from_cups(std::atoi(option(d, "printer-state").c_str()), option(d, "printer-state-reasons"));
    read_capabilities(d, p);
    if (p.forms.empty()) {
        // Nothing known of its paper: offer the common sizes and let CUPS fit the page.
        p.forms = standard_forms();
        p.default_form = 1;
    }
    // Keeps the list non-empty, so that default_resolution is a valid index.
    if (p.resolutions.empty()) p.resolutions.push_back({300, 300}), p.default_resolution = 0;
    return p;
}

std::vector<Printer> query_destinations() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const bool local = server_is_local();
    std::vector<Printer> out;
    for (int i = 0; i < n; ++i) {
        Printer p = printer_from_dest(dests[i], local);
        // The default destination goes to the front; the others keep the order CUPS gave them.
        if (dests[i].is_default) out.insert(out.begin(), std::move(p));
        else out.push_back(std::move(p));
    }
    cupsFreeDests(n, dests);
    return out;
}

// "name/instance" into its two parts.
std::pair<std::string, std::string> split_name(const std::string& name) {
    const size_t slash = name.find('/');
    if (slash == std::string::npos) return {name, ""};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

std::optional<DWORD> query_status(const std::string& name) {
    const auto [queue, instance] = split_name(name);
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    // No value means the destination was not found, whereas 0 means it was found with nothing to
    // report.
    if (!d) return std::nullopt;
    const DWORD s = status_from_cups(std::atoi(option(*d, "printer-state").c_str()), option(*d, "printer-state-reasons"));
    cupsFreeDests(1, d);
    return s;
}

}  // namespace

// Combines the bits of all the reasons: "media-empty-warning,door-open-error" gives PAPER_OUT and
// DOOR_OPEN. The state matters only when no reason sets a bit.
DWORD status_from_cups(int state, std::string_view reasons) {
    DWORD bits = 0;
    while (!reasons.empty()) {
        const size_t comma = reasons.find(',');
        std::string_view kw = reasons.substr(0, comma);
        reasons = comma == std::string_view::npos ? std::string_view{} : reasons.substr(comma + 1);
        bool error = false;
        for (std::string_view suffix : {"-report", "-warning", "-error"})
            if (kw.ends_with(suffix)) {
                // Severity matters only for keywords not listed below: an unknown one sets the
                // general error bit if it ended in "-error" and is otherwise ignored, as with
                // "toner-low-warning".
                error = suffix == "-error";
                kw.remove_suffix(suffix.size());
                break;
            }
        if (kw == "media-empty" || kw == "media-needed") bits |= PRINTER_STATUS_PAPER_OUT;
        else if (kw == "media-jam") bits |= PRINTER_STATUS_PAPER_JAM;
        else if (kw == "offline") bits |= PRINTER_STATUS_OFFLINE;
        else if (kw == "toner-empty") bits |= PRINTER_STATUS_NO_TONER;
        else if (kw == "door-open" || kw == "cover-open") bits |= PRINTER_STATUS_DOOR_OPEN;
        else if (error) bits |= PRINTER_STATUS_ERROR;
    }
    // A reason says more than the state it caused.
    if (bits) return bits;
    if (state == IPP_PSTATE_STOPPED) return PRINTER_STATUS_PAUSED;
    if (state == IPP_PSTATE_PROCESSING) return PRINTER_STATUS_PRINTING;
    return 0;
}

std::optional<std::vector<Printer>> cups_destinations(int timeout_ms) {
    // One slot for the whole process, so callers that overlap share a single query.
    static auto slot = std::make_shared<Slot<std::vector<Printer>>>();
    return run_bounded<std::vector<Printer>>(slot, query_destinations, timeout_ms);
}

std::optional<DWORD> cups_status(const std::string& name, int timeout_ms) {
    using Answer = std::optional<DWORD>;
    // Guards only the map, not the look-ups, so a printer that is slow to answer does not hold up
    // questions about another.
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<Slot<Answer>>> slots;
    std::shared_ptr<Slot<Answer>> slot;
    {
        std::lock_guard g(m);
        // Each name gets its own slot, since a shared one could hand a caller the status of a
        // different printer. Entries stay for the life of the process.
        auto& s = slots[name];
        if (!s) s = std::make_shared<Slot<Answer>>();
        slot = s;
    }
    // The name is captured by value because the worker may still be running after this call has
    // returned.
    auto r = run_bounded<Answer>(slot, [name] { return query_status(name); }, timeout_ms);
    // A timeout and a destination that was not found look the same to the caller: no value.
    return r ? *r : std::nullopt;
}

// Creates the job, opens its document, streams the file and closes the document, in the order CUPS
// requires. It runs on the caller's thread, not through run_bounded, so it takes as long as the
// sending does.
bool cups_submit(const Printer& p, const PageSetup& s, const std::string& file, bool postscript,
                 const std::string& title, std::string& error) {
    const auto [queue, instance] = split_name(p.name);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) {
        error = "the printer is no longer there";
        return false;
    }
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    int nopt = 0;
    cups_option_t* opts = nullptr;
    auto add = [&](const char* name, const std::string& value) {
        // Options the destination does not support are left out. Without destination info nothing
        // can be checked, so they are added as they are.
        if (!info || cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, name, value.c_str()))
            nopt = cupsAddOption(name, value.c_str(), nopt, &opts);
    };
    if (!s.form.media.empty()) add("media", s.form.media);
    if (s.copies > 1) add("copies", std::to_string(s.copies));
    if (p.color) add("print-color-mode", s.color ? "color" : "monochrome");
    char res[48];
    // Equal axes give "600dpi"; unequal ones give, for example, "600x300dpi".
    if (s.res.x == s.res.y) std::snprintf(res, sizeof res, "%ddpi", s.res.x);
    else std::snprintf(res, sizeof res, "%dx%ddpi", s.res.x, s.res.y);
    if (info && cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) add("printer-resolution", res);

    const std::string name = cp1252_to_utf8(title);
    bool ok = false;
    int job = 0;
    // IPP success codes run up to IPP_STATUS_OK_CONFLICTING, so a greater status is a failure. At
    // this point there is no job to cancel.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, name.c_str(), nopt, opts) > IPP_STATUS_OK_CONFLICTING) {
        error = cupsLastErrorString();
    } else if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, name.c_str(),
                                     postscript ? CUPS_FORMAT_POSTSCRIPT : CUPS_FORMAT_PDF, 0, nullptr,
                                     1) != HTTP_STATUS_CONTINUE) {
        error = cupsLastErrorString();
        // The job already exists on the server although its document was refused, so it is
        // cancelled rather than left there empty.
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
    } else {
        bool sent = true;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) sent = false;
        char buf[65536];
        // A read of 0 bytes is the end of the file and stops the loop with sent still true; a
        // failed read or write clears sent, which stops it too.
        for (ssize_t n; sent && (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0 || cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf, size_t(n)) != HTTP_STATUS_CONTINUE) sent = false;
        }
        if (fd >= 0) ::close(fd);
        // The finish call stands first in the condition so that it runs even when sent is false:
        // the document request is open and has to be closed before the job is cancelled.
        if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) > IPP_STATUS_OK_CONFLICTING || !sent) {
            error = sent ? cupsLastErrorString() : "the spooled job could not be read";
            cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
        } else {
            ok = true;
        }
    }
    // Every path past the destination look-up arrives here, so the options, info and destination
    // are released on success and failure alike.
    cupsFreeOptions(nopt, opts);
    if (info) cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return ok;
}

}  // namespace vxwin::print
