// Printer device contexts and the document calls on them. Drawing between StartPage and EndPage
// goes into a page surface of the printable area at the device resolution (device (0, 0) is the
// printable corner); EndPage hands what was painted to the job's writer. Jobs are written to a file
// beside their target and renamed at EndDoc, or spooled and sent to CUPS at EndDoc, so that an
// aborted or failed job leaves nothing behind.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "fileutil.h"
#include "print_internal.h"
#include "vxwin/commdlg.h"
#include "vxwin/errors.h"
#include "vxwin/path.h"

namespace vxwin::print {
namespace {

using gdi::Dc;
using gdi::DcKind;
using gdi::GdiLock;

struct Job {
    std::unique_ptr<PageSink> sink;
    std::string title;
    std::string target;  // the file the job ends as; empty: CUPS or a fake printer
    std::string spool;   // the file being written, removed unless it became the target
    bool to_cups = false;
    bool postscript = false;
    bool in_page = false;
    bool page_has_output = false;  // the current page holds something a later layer may lie over
    bool failed = false;

    ~Job() {
        sink.reset();  // closes the file first
        if (!spool.empty()) ::unlink(spool.c_str());
    }
};

// The page drawing goes to. Its memory is taken from the system untouched and made unpainted
// paper at the first drawing on it, so a page whose bands went straight to the job (take_rows)
// costs no memory; `drawn` tells what a layer must look through.
class PageSurface : public gdi::Surface {
public:
    PageSurface(int w, int h) {
        width = w, height = h, stride = ptrdiff_t(w) * 4;
        size_ = size_t(w) * size_t(h) * 4;
        void* p = size_ ? ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : nullptr;
        if (p == MAP_FAILED) throw std::bad_alloc();
        bits = static_cast<uint8_t*>(p);
    }
    ~PageSurface() override {
        if (bits) ::munmap(bits, size_);
    }
    void begin_access() override {
        if (!ready_) clear({0, 0, width, height});
        ready_ = drawn = true;
    }
    // Makes box unpainted paper again.
    void clear(const RECT& box) {
        for (int y = box.top; y < box.bottom; ++y) std::fill(row(y) + box.left, row(y) + box.right, kUnpainted);
    }
    bool drawn = false;  // drawn on since the last layer went out

private:
    size_t size_ = 0;
    bool ready_ = false;
};

class PrinterDc : public Dc {
public:
    Printer printer;
    DEVMODEA devmode{};
    PageSetup setup;
    std::shared_ptr<PageSurface> page;
    std::unique_ptr<Job> job;
    std::string offer;  // the file the print-to-file prompt offers (program form); empty: none
};

std::atomic<int> g_next_job{1};

std::shared_ptr<PrinterDc> printer_dc(HDC hdc, bool info_too = false) {
    auto dc = std::dynamic_pointer_cast<PrinterDc>(gdi::obj_get(hdc));
    if (!dc || (!info_too && dc->kind != DcKind::printer)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// The printer DC of hdc with a document started; null (and the error set) otherwise.
std::shared_ptr<PrinterDc> dc_in_doc(HDC hdc) {
    auto dc = printer_dc(hdc);
    if (dc && !dc->job) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return dc;
}

// Between pages nothing is drawn.
void detach_page(PrinterDc& dc) {
    dc.surface = nullptr;
    dc.clip_changed();
}

bool take_rows(Dc& d, const gdi::PrinterRows& rows, const RECT& to);

HDC make_printer_dc(LPCSTR driver, LPCSTR device, const void* devmode, bool info) {
    const char* name = device && *device ? device : driver;
    return guarded(HDC(nullptr), [&]() -> HDC {
        auto p = find_printer(name ? name : "", false);
        if (!p) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return nullptr;
        }
        auto dc = std::make_shared<PrinterDc>();
        dc->printer = std::move(*p);
        dc->devmode = effective_devmode(dc->printer, static_cast<const DEVMODEA*>(devmode));
        dc->setup = page_setup(dc->printer, dc->devmode);
        dc->kind = info ? DcKind::info : DcKind::printer;
        dc->caps = printer_caps(dc->setup);
        return gdi::register_dc(std::move(dc));
    });
}

const bool g_registered = [] {
    gdi::set_printer_dc_maker(make_printer_dc);
    gdi::set_printer_rows_taker(take_rows);
    return true;
}();

// ---- files ----

// A name for a file from a document name: no path separators or characters names may not hold.
std::string file_name_for(std::string doc) {
    for (char& c : doc)
        if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c)) c = '_';
    while (!doc.empty() && (doc.back() == ' ' || doc.back() == '.')) doc.pop_back();
    if (doc.size() > 200) doc.resize(200);
    return doc.empty() ? "Document" : doc;
}

bool ask_for_file(const Printer& p, const std::string& doc, const std::string& offer, std::string& native) {
    const bool pdf = p.kind == PrinterKind::pdf_file;
    const char* ext = pdf ? "pdf" : "ps";
    char name[MAX_PATH];
    if (offer.empty()) {
        std::snprintf(name, sizeof name, "%s.%s", file_name_for(doc).c_str(), ext);
    } else {
        const std::string_view file = path_filename(offer);
        const std::string_view stem = file.substr(0, file.rfind('.'));
        const std::string offered = path_join(path_dirname(offer), std::string(stem.empty() ? file : stem) + "." + ext);
        if (offered.size() >= sizeof name) return ask_for_file(p, doc, {}, native);
        std::memcpy(name, offered.c_str(), offered.size() + 1);
    }
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = pdf ? "PDF Files (*.pdf)\0*.pdf\0All Files (*.*)\0*.*\0"
                          : "PostScript Files (*.ps)\0*.ps\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrDefExt = pdf ? "pdf" : "ps";
    ofn.lpstrTitle = p.name.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&ofn)) {
        SetLastError(ERROR_CANCELLED);
        return false;
    }
    return native_for(name, native);
}

// Creates a new file beside `target` to write the job into; -1 with the error set.
int create_beside(const std::string& target, std::string& made) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned n = unsigned(::getpid()) * 2654435761u ^ counter++ ^
                           unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", n);
        made = (dir == "/" ? "" : dir) + "/." + base + "." + suffix + ".part";
        const int fd = create_fault() ? (errno = create_fault(), -1)
                                      : ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    made.clear();
    // A folder that cannot take the file is the path's fault, whatever the system calls it.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : error_from_errno(errno));
    return -1;
}

int create_spool(std::string& made) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-job-XXXXXX";
    const int fd = create_fault() ? (errno = create_fault(), -1) : ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) {
        set_error_from_errno(errno);
        return -1;
    }
    made = templ;
    return fd;
}

// ---- pages ----

PageGeometry geometry_of(const PageSetup& s) {
    return {s.paper_w, s.paper_h, s.off_x, s.off_y, s.res, s.color};
}

// Hands what was drawn since the last layer to the writer and starts a clean layer.
bool flush_layer(PrinterDc& dc, Job& job) {
    PageSurface& s = *dc.page;
    if (!s.drawn) return true;
    s.drawn = false;
    RECT box{s.width, s.height, 0, 0};
    bool holes = false;
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* row = s.row(y);
        int x0 = 0;
        while (x0 < s.width && !painted(row[x0])) ++x0;
        if (x0 == s.width) continue;
        int x1 = s.width;
        while (!painted(row[x1 - 1])) --x1;
        box.left = std::min<LONG>(box.left, x0), box.right = std::max<LONG>(box.right, x1);
        box.top = std::min<LONG>(box.top, y), box.bottom = y + 1;
    }
    if (gdi::rect_empty(box)) return true;
    if (job.page_has_output)
        for (int y = box.top; y < box.bottom && !holes; ++y) {
            const uint32_t* row = s.row(y);
            for (int x = box.left; x < box.right; ++x)
                if (!painted(row[x])) {
                    holes = true;
                    break;
                }
        }
    const bool ok = job.sink->layer(surface_rows(s, box), holes);
    job.page_has_output = true;
    s.clear(box);
    return ok;
}

// Rows of a picture copied 1:1 onto the page go to the job as a layer of their own, with no copy
// on the page: what was drawn before goes first, under them.
bool take_rows(Dc& d, const gdi::PrinterRows& rows, const RECT& to) {
    auto* dc = dynamic_cast<PrinterDc*>(&d);
    Job* job = dc ? dc->job.get() : nullptr;
    if (!job || !job->in_page || job->failed || !dc->page || dc->surface != dc->page) return false;
    auto holds = [&to](const RECT& r) {
        return r.left <= to.left && r.top <= to.top && r.right >= to.right && r.bottom >= to.bottom;
    };
    if (gdi::rect_empty(to) || !holds(dc->page->bounds()) || dc->clip().rects().size() != 1 || !holds(dc->clip().box()))
        return false;
    LayerRows l;
    l.box = to;
    l.row = [&rows](int y, uint32_t* scratch) {
        rows.read(y, scratch);
        return static_cast<const uint32_t*>(scratch);
    };
    l.xrgb = rows.xrgb;
    l.xrgb_stride = rows.xrgb_stride;
    const bool ok = guarded(false, [&] { return flush_layer(*dc, *job) && job->sink->layer(l, false); });
    job->page_has_output = true;
    if (!ok) job->failed = true;
    return true;
}

// The job's file could not be written: the job fails, saying why.
int fail(Job& job) {
    job.failed = true;
    SetLastError(write_error(job.sink->write_errno()));
    return SP_ERROR;
}

bool end_page(PrinterDc& dc, Job& job) {
    const bool ok = flush_layer(dc, job) && job.sink->end_page();
    job.in_page = false;
    detach_page(dc);
    return ok;
}

}  // namespace

int write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        if (const int err = write_fault()) return err;
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;  // no progress: the medium is full
        data += n;
        size -= size_t(n);
    }
    return 0;
}

DWORD write_error(int err) { return err == 0 || err == EIO ? ERROR_WRITE_FAULT : error_from_errno(err); }

}  // namespace vxwin::print

using namespace vxwin;
using namespace vxwin::print;
using vxwin::gdi::GdiLock;

BOOL vxwin_offer_print_file(HDC hdc, LPCSTR path) {
    GdiLock lock;
    auto dc = printer_dc(hdc);
    if (!dc) return FALSE;
    return guarded(FALSE, [&]() -> BOOL {
        dc->offer = path ? path : "";
        return TRUE;
    });
}

int StartDocA(HDC hdc, const DOCINFOA* info) {
    std::shared_ptr<PrinterDc> dc;
    Printer printer;
    PageSetup setup;
    std::string offer;
    {
        GdiLock lock;
        dc = printer_dc(hdc);
        if (!dc) return SP_ERROR;
        if (dc->job) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return SP_ERROR;
        }
        printer = dc->printer;
        setup = dc->setup;
        offer = dc->offer;
    }
    return guarded(SP_ERROR, [&]() -> int {
        auto job = std::make_unique<Job>();
        job->title = info && info->lpszDocName && *info->lpszDocName ? info->lpszDocName : "Untitled";
        const int id = g_next_job++;
        const char* output = info && info->lpszOutput && *info->lpszOutput ? info->lpszOutput : nullptr;
        int fd = -1;
        if (printer.kind == PrinterKind::fake) {
            job->sink = make_fake_sink(printer.name, job->title, id, setup.copies);
            job->postscript = printer.postscript;
        } else {
            job->postscript = printer.postscript;
            std::string native;
            if (output) {
                if (!native_for(output, native)) return SP_ERROR;
            } else if (printer.kind != PrinterKind::cups) {
                if (!ask_for_file(printer, job->title, offer, native)) return SP_ERROR;
            }
            if (native.empty()) {
                job->to_cups = true;
                fd = create_spool(job->spool);
            } else {
                job->target = native;
                fd = create_beside(native, job->spool);
            }
            if (fd < 0) return SP_ERROR;
            job->sink = job->postscript ? make_ps_sink(fd, job->title) : make_pdf_sink(fd, job->title);
        }
        if (!job->sink) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return SP_ERROR;
        }
        GdiLock lock;
        if (dc->job) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return SP_ERROR;
        }
        dc->job = std::move(job);
        return id;
    });
}

int StartPage(HDC hdc) {
    GdiLock lock;
    auto dc = printer_dc(hdc);
    if (!dc) return SP_ERROR;
    Job* job = dc->job.get();
    if (!job || job->in_page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (job->failed) return fail(*job);
    return guarded(SP_ERROR, [&]() -> int {
        const PageSetup& s = dc->setup;
        // The page is kept from page to page: a fresh one costs more than the drawing on it. What
        // an abandoned page left on it becomes paper.
        if (!dc->page) dc->page = std::make_shared<PageSurface>(s.print_w, s.print_h);
        PageSurface& page = *dc->page;
        if (page.drawn) page.clear(page.bounds()), page.drawn = false;
        if (!job->sink->begin_page(geometry_of(s))) return fail(*job);
        job->in_page = true;
        job->page_has_output = false;
        dc->surface = dc->page;
        dc->origin = {0, 0};
        dc->vis = gdi::Region(page.bounds());
        dc->clip_changed();
        return 1;
    });
}

int EndPage(HDC hdc) {
    GdiLock lock;
    auto dc = dc_in_doc(hdc);
    if (!dc) return SP_ERROR;
    Job* job = dc->job.get();
    if (!job->in_page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    return guarded(SP_ERROR, [&]() -> int { return end_page(*dc, *job) ? 1 : fail(*job); });
}

int EndDoc(HDC hdc) {
    std::unique_ptr<Job> job;
    Printer printer;
    PageSetup setup;
    bool ok = true;
    {
        GdiLock lock;
        auto dc = dc_in_doc(hdc);
        if (!dc) return SP_ERROR;
        job = std::move(dc->job);
        if (job->in_page) ok = guarded(false, [&] { return end_page(*dc, *job); });
        printer = dc->printer;
        setup = dc->setup;
    }
    // The job is finished without the drawing lock: sending it may take a while.
    return guarded(SP_ERROR, [&]() -> int {
        if (!ok || job->failed || !job->sink->finish()) return fail(*job);
        job->sink.reset();
        if (!job->target.empty()) {
            if (::rename(job->spool.c_str(), job->target.c_str()) != 0) {
                set_error_from_errno(errno);
                return SP_ERROR;
            }
            job->spool.clear();
        } else if (job->to_cups) {
            std::string why;
            if (!cups_submit(printer, setup, job->spool, job->postscript, job->title, why)) {
                std::fprintf(stderr, "velmora: the job \"%s\" was not printed: %s\n", job->title.c_str(), why.c_str());
                SetLastError(ERROR_NOT_READY);
                return SP_ERROR;
            }
        }
        return 1;
    });
}

int AbortDoc(HDC hdc) {
    std::unique_ptr<Job> job;
    GdiLock lock;
    auto dc = dc_in_doc(hdc);
    if (!dc) return SP_ERROR;
    job = std::move(dc->job);
    detach_page(*dc);
    return 1;
}

namespace {

// EPS files printed as Ghostscript renders them: printers of ours that take no PostScript.
bool renders_eps(const Printer& p) { return !p.postscript && p.kind != PrinterKind::fake && ghostscript_installed(); }

}  // namespace

int Escape(HDC hdc, int escape, int in_size, LPCSTR in, LPVOID) {
    std::unique_lock<std::recursive_mutex> lock(gdi::gdi_mutex());
    auto dc = std::dynamic_pointer_cast<PrinterDc>(gdi::obj_get(hdc));
    if (!dc) {
        if (!gdi::dc_from_handle(hdc)) return SP_ERROR;
        return 0;  // screens and bitmaps take no escapes
    }
    const bool ps = dc->printer.postscript;
    if (escape == QUERYESCSUPPORT) {
        if (!in || in_size < 2) return 0;
        int asked = 0;
        if (in_size >= 4) {
            int32_t v;
            std::memcpy(&v, in, 4);
            asked = v;
        } else {
            uint16_t v;
            std::memcpy(&v, in, 2);
            asked = v;
        }
        return asked == QUERYESCSUPPORT || (ps && asked == PASSTHROUGH) ||
                       (asked == ENCAPSULATED_POSTSCRIPT && (ps || renders_eps(dc->printer)))
                   ? 1
                   : 0;
    }
    if (escape != PASSTHROUGH && escape != ENCAPSULATED_POSTSCRIPT) return 0;
    if (!ps && (escape != ENCAPSULATED_POSTSCRIPT || !renders_eps(dc->printer))) return 0;
    Job* job = dc->kind == gdi::DcKind::printer ? dc->job.get() : nullptr;
    if (!job || !job->in_page || !in || in_size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (escape == PASSTHROUGH) {
        return guarded(SP_ERROR, [&]() -> int {
            if (in_size < 2) return SP_ERROR;
            uint16_t count;
            std::memcpy(&count, in, 2);
            const size_t n = std::min<size_t>(count, size_t(in_size) - 2);
            if (!flush_layer(*dc, *job) || !job->sink->passthrough(in + 2, n)) return fail(*job);
            job->page_has_output = true;
            return static_cast<int>(std::max<size_t>(n, 1));
        });
    }
    EPSDATA head;
    if (size_t(in_size) < sizeof head) return SP_ERROR;
    std::memcpy(&head, in, sizeof head);
    if (head.cbData < sizeof head) return SP_ERROR;
    const size_t total = std::min<size_t>(head.cbData, size_t(in_size));
    if (ps) {
        return guarded(SP_ERROR, [&]() -> int {
            if (!flush_layer(*dc, *job)) return fail(*job);
            if (!job->sink->eps(in + sizeof head, total - sizeof head, head.aptl)) return SP_ERROR;
            job->page_has_output = true;
            return 1;
        });
    }
    // Ghostscript may take a while: other threads draw meanwhile, and the page is looked at again.
    lock.unlock();
    EpsPicture pic;
    const bool rendered = guarded(false, [&] { return render_eps(in + sizeof head, total - sizeof head, head.aptl, pic); });
    lock.lock();
    if (!rendered) return SP_ERROR;
    if (dc->job.get() != job || !job->in_page || !dc->page || dc->surface != dc->page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    return guarded(SP_ERROR, [&]() -> int {
        lay_eps(*dc->page, dc->clip(), pic, head.aptl);
        return 1;
    });
}
