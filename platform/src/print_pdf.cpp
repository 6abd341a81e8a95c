// PDF jobs, written by us: one page per printed page, its size the paper's, each layer placed as
// one image at the device resolution (so a viewer at that resolution shows the pixels as drawn).
// A layer is a black-and-white, grey or colour image, whichever is the least that holds it, its
// data deflated by the layer encoder as it is converted; the file is written as it goes, so a job
// holds no more than the page it draws.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "print_encode.h"
#include "print_internal.h"
#include "vxwin/strings.h"

namespace vxwin::print {
namespace {

// A number as PDF takes it: at most four decimals, no trailing zeros.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// A text string: as it stands when it is plain ASCII, else in UTF-16 with its byte-order mark.
std::string text_string(const std::string& cp1252) {
    if (std::all_of(cp1252.begin(), cp1252.end(), [](char c) { return c >= 32 && c < 127; })) {
        std::string s = "(";
        for (char c : cp1252) {
            if (c == '(' || c == ')' || c == '\\') s += '\\';
            s += c;
        }
        return s + ")";
    }
    std::string s = "<FEFF";
    char buf[8];
    for (unsigned char c : cp1252) {
        const char32_t u = cp1252_to_unicode(c);
        std::snprintf(buf, sizeof buf, "%04X", unsigned(u <= 0xFFFF ? u : 0xFFFD));
        s += buf;
    }
    return s + ">";
}

class PdfSink : public PageSink {
public:
    PdfSink(int fd, std::string title) : fd_(fd), title_(std::move(title)) {
        offsets_.assign(4, 0);  // 1 catalog, 2 page tree, 3 information
        put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }
    ~PdfSink() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool begin_page(const PageGeometry& g) override {
        g_ = g;
        width_ = g.paper_w * 72.0 / g.res.x, height_ = g.paper_h * 72.0 / g.res.y;
        content_.clear();
        images_.clear();
        return good();
    }

    bool layer(const LayerRows& l, bool masked) override {
        const RECT& box = l.box;
        const int w = l.width(), h = l.height();
        const ImageKind kind = layer_kind(l, g_.color, false);
        int mask = 0;
        if (masked) {
            mask = stream_object("/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                     std::to_string(h) + " /ImageMask true",
                                 l, ImageKind::bilevel, MaskForm::alone);
            if (!mask) return false;
        }
        std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                           std::to_string(h) + (kind == ImageKind::rgb ? " /ColorSpace /DeviceRGB" : " /ColorSpace /DeviceGray") +
                           " /BitsPerComponent " + (kind == ImageKind::bilevel ? "1" : "8");
        if (mask) dict += " /Mask " + std::to_string(mask) + " 0 R";
        const int image = stream_object(dict, l, kind, MaskForm::none);
        if (!image) return false;
        images_.push_back(image);
        // A viewer may let an image whose edge lies exactly on a pixel boundary cover one pixel
        // more (and resample it to fit); a hair's inset keeps every pixel where it was drawn.
        constexpr double kInset = 1.0 / 64;
        const double sx = 72.0 / g_.res.x, sy = 72.0 / g_.res.y;
        const double left = g_.off_x + box.left + kInset, top = g_.off_y + box.top + kInset;
        const double iw = w - 2 * kInset, ih = h - 2 * kInset;
        content_ += "q " + num(iw * sx) + " 0 0 " + num(ih * sy) + " " + num(left * sx) + " " +
                    num(height_ - (top + ih) * sy) + " cm /Im" + std::to_string(images_.size()) + " Do Q\n";
        return good();
    }

    bool end_page() override {
        const int contents = begin_object();
        put("<< /Length " + std::to_string(content_.size()) + " >>\nstream\n" + content_ + "\nendstream\nendobj\n");
        const int page = begin_object();
        std::string xobjects;
        for (size_t i = 0; i < images_.size(); ++i)
            xobjects += " /Im" + std::to_string(i + 1) + " " + std::to_string(images_[i]) + " 0 R";
        put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(width_) + " " + num(height_) +
            "] /Resources << /XObject <<" + xobjects + " >> >> /Contents " + std::to_string(contents) +
            " 0 R >>\nendobj\n");
        pages_.push_back(page);
        return good();
    }

    bool finish() override {
        if (pages_.empty()) {
            // A job without pages still makes a document: one blank sheet.
            PageGeometry g;
            g.paper_w = 595, g.paper_h = 842, g.res = {72, 72};
            if (!begin_page(g) || !end_page()) return false;
        }
        std::string kids;
        for (int p : pages_) kids += " " + std::to_string(p) + " 0 R";
        object_at(1, "<< /Type /Catalog /Pages 2 0 R >>");
        object_at(2, "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages_.size()) + " >>");
        object_at(3, "<< /Title " + text_string(title_) + " /Creator (Velmora) >>");
        const size_t xref = written_ + buf_.size();
        std::string x = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
        char line[32];
        for (size_t i = 1; i < offsets_.size(); ++i) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
            x += line;
        }
        put(x + "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n");
        flush();
        if (::close(fd_) != 0 && !err_) err_ = errno;
        fd_ = -1;
        return !err_;
    }

    int write_errno() const override { return err_; }

private:
    static constexpr size_t kFlushAt = 1 << 20;

    int begin_object() {
        offsets_.push_back(written_ + buf_.size());
        const int id = int(offsets_.size() - 1);
        put(std::to_string(id) + " 0 obj\n");
        return id;
    }
    void object_at(int id, const std::string& body) {
        offsets_[size_t(id)] = written_ + buf_.size();
        put(std::to_string(id) + " 0 obj\n" + body + "\nendobj\n");
    }

    // An image stream of the layer's pixels with its length in an object after it; its number, 0
    // when it could not be written.
    int stream_object(const std::string& dict, const LayerRows& l, ImageKind kind, MaskForm mask) {
        const int id = begin_object();
        const int length = id + 1;
        put("<< " + dict + " /Filter /FlateDecode /Length " + std::to_string(length) + " 0 R >>\nstream\n");
        size_t n = 0;
        const bool ok = encode_layer(l, g_.color, kind, mask, [&](const uint8_t* p, size_t size) {
            put(reinterpret_cast<const char*>(p), size);
            n += size;
            return good();
        });
        put("\nendstream\nendobj\n");
        if (begin_object() != length) return 0;
        put(std::to_string(n) + "\nendobj\n");
        return ok && good() ? id : 0;
    }

    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* p, size_t n) {
        buf_.append(p, n);
        if (buf_.size() >= kFlushAt) flush();
    }
    void flush() {
        if (!err_) err_ = write_all(fd_, buf_.data(), buf_.size());
        written_ += buf_.size();
        buf_.clear();
    }
    bool good() const { return fd_ >= 0 && !err_; }

    int fd_;
    std::string title_;
    PageGeometry g_;
    double width_ = 0, height_ = 0;
    std::string buf_, content_;
    size_t written_ = 0;
    std::vector<size_t> offsets_;  // by object number; 0 unused
    std::vector<int> pages_, images_;
    int err_ = 0;  // the errno of the write that failed
};

}  // namespace

std::unique_ptr<PageSink> make_pdf_sink(int fd, const std::string& title) {
    return std::make_unique<PdfSink>(fd, title);
}

}  // namespace vxwin::print
