// PDF jobs through cairo's PDF surface: one page per printed page, its size the paper's, each
// layer placed as an image at the device resolution (so a viewer at that resolution shows the
// pixels as drawn).

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <unistd.h>

#include "print_internal.h"
#include "vxwin/strings.h"

namespace vxwin::print {
namespace {

class PdfSink : public PageSink {
public:
    PdfSink(int fd, std::string title) : fd_(fd), title_(std::move(title)) {}
    ~PdfSink() override {
        discard_ = true;  // an unfinished document is thrown away, not completed
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
        if (fd_ >= 0) ::close(fd_);
    }

    bool begin_page(const PageGeometry& g) override {
        g_ = g;
        const double w = g.paper_w * 72.0 / g.res.x, h = g.paper_h * 72.0 / g.res.y;
        if (!surface_) {
            surface_ = cairo_pdf_surface_create_for_stream(write, this, w, h);
            const std::string title = cp1252_to_utf8(title_);
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Velmora");
        } else if (w != width_ || h != height_) {
            // Only on a change: cairo keeps the size of the pages that follow in whole points, and
            // would clip away what lies in the fraction beyond.
            cairo_pdf_surface_set_size(surface_, w, h);
        }
        width_ = w, height_ = h;
        cr_ = cairo_create(surface_);
        return status_ok();
    }

    bool layer(const gdi::Surface& s, const RECT& box, bool masked) override {
        const int w = box.right - box.left, h = box.bottom - box.top;
        cairo_surface_t* img = cairo_image_surface_create(masked ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
        if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(img);
            return false;
        }
        cairo_surface_flush(img);
        unsigned char* data = cairo_image_surface_get_data(img);
        const int stride = cairo_image_surface_get_stride(img);
        std::vector<uint8_t> row(size_t(w) * 3), mask(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            layer_row(s, box, box.top + y, g_.color, row.data(), mask.data());
            auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
            for (int x = 0; x < w; ++x) {
                const uint8_t* c = g_.color ? &row[size_t(x) * 3] : &row[size_t(x)];
                const uint32_t rgb = g_.color ? (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2] : c[0] * 0x010101u;
                out[x] = masked && mask[size_t(x)] ? 0 : 0xFF000000u | rgb;
            }
        }
        cairo_surface_mark_dirty(img);
        // A viewer may let an image whose edge lies exactly on a pixel boundary cover one pixel
        // more (and resample it to fit); a hair's inset keeps every pixel where it was drawn.
        constexpr double kInset = 1.0 / 64;
        cairo_save(cr_);
        cairo_scale(cr_, 72.0 / g_.res.x, 72.0 / g_.res.y);
        cairo_translate(cr_, g_.off_x + box.left + kInset, g_.off_y + box.top + kInset);
        cairo_scale(cr_, (w - 2 * kInset) / w, (h - 2 * kInset) / h);
        cairo_set_source_surface(cr_, img, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(img);
        return status_ok();
    }

    bool end_page() override {
        cairo_show_page(cr_);
        const bool ok = status_ok();
        cairo_destroy(cr_);
        cr_ = nullptr;
        return ok;
    }

    bool finish() override {
        if (!surface_) {
            // A job without pages still makes a document: one blank sheet.
            PageGeometry g;
            g.paper_w = 595, g.paper_h = 842, g.res = {72, 72};
            if (!begin_page(g) || !end_page()) return false;
        }
        cairo_surface_finish(surface_);
        bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && !io_error_;
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        if (::close(fd_) != 0) ok = false;
        fd_ = -1;
        return ok;
    }

private:
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<PdfSink*>(closure);
        if (self->discard_) return CAIRO_STATUS_SUCCESS;
        while (length > 0) {
            const ssize_t n = ::write(self->fd_, data, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                self->io_error_ = true;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += n;
            length -= unsigned(n);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    bool status_ok() const {
        return !io_error_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
               (!cr_ || cairo_status(cr_) == CAIRO_STATUS_SUCCESS);
    }

    int fd_;
    std::string title_;
    PageGeometry g_;
    double width_ = 0, height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    bool io_error_ = false;
    bool discard_ = false;
};

}  // namespace

std::unique_ptr<PageSink> make_pdf_sink(int fd, const std::string& title) {
    return std::make_unique<PdfSink>(fd, title);
}

}  // namespace vxwin::print
