// PostScript jobs: a small document-structured writer. Pages are drawn in device pixels from the
// printable corner, y downwards, as a printer driver's pass-through code expects; each layer of a
// page is an image (with a mask where it lies over something placed before it; black and white,
// grey or colour, whichever is the least that holds it), pass-through text
// goes in as it is, and EPS files are placed with their bounding box mapped onto the corners given.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "print_encode.h"
#include "print_internal.h"

namespace vxwin::print {
namespace {

// Streams a print job as PostScript text through a stdio stream whose writes end in JobFile, so
// one error state covers header, pages and encoded images. The constructor writes the header and
// this prolog; begin_page, then the layer, passthrough and eps calls, then end_page make up a
// page, and finish writes the trailer and closes the file. begin_page leaves the coordinate system
// in device pixels, which layer and eps rely on. The page count and the largest page size gather
// in the sink until the trailer, which is why the header says (atend).
const char kProlog[] =
    "%%BeginProlog\n"
    "/vxImage { image vxA85 flushfile } bind def\n"
    "/vxBeginEPS { /vxEPSsave save def /vxEPSdicts countdictstack def /vxEPSops count 1 sub def\n"
    "  userdict begin /showpage { } def 0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin\n"
    "  10 setmiterlimit [ ] 0 setdash newpath false setstrokeadjust false setoverprint } bind def\n"
    "/vxEndEPS { count vxEPSops sub { pop } repeat countdictstack vxEPSdicts sub { end } repeat\n"
    "  vxEPSsave restore } bind def\n"
    "%%EndProlog\n";

std::string num(double v) {
    // Five decimals, or six significant digits for a small scale, which five decimals would blur.
    const double mag = std::abs(v);
    // For 0.06 the logarithm term is 1.22, rounded up to 2, so 7 decimals are printed; 0.12 gets
    // 6. The cap of 20 keeps a tiny value within buf.
    const int decimals = mag > 0 && mag < 1 ? std::min(20, 5 + int(std::ceil(-std::log10(mag)))) : 5;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // At least five decimals were printed, so the stripping of zeros stops at the point at the
    // latest: 100.00000 shrinks to "100." and then to 100.
    if (s.back() == '.') s.pop_back();
    // An upright EPS placement makes such a value: its c is minus zero divided by the height.
    return s == "-0" ? "0" : s;
}

// A line of DSC text: no line breaks, nothing unprintable.
std::string dsc_text(std::string s) {
    // The title goes into a header comment that ends at its newline; a line break left in it would
    // start a new line of the document.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return s.empty() ? "Untitled" : s;
}

// The job's file behind the writer's stream: each write goes out whole or fails keeping its errno,
// which the stream's error flag alone would not tell.
struct JobFile {
    int fd = -1;
    // The errno of the first failure; once it is set, later writes are refused.
    int err = 0;

    // A cookie's write function reports failure by returning 0, not a negative number; stdio then
    // sets the error flag that ok() reads.
    static ssize_t write(void* self, const char* data, size_t size) {
        auto* f = static_cast<JobFile*>(self);
        if (!f->err) f->err = write_all(f->fd, data, size);
        return f->err ? 0 : ssize_t(size);
    }
    // fclose calls this after flushing its buffer, so an error from the last write is already in
    // err and a failing close does not replace it.
    static int close(void* self) {
        auto* f = static_cast<JobFile*>(self);
        const int r = ::close(f->fd);
        if (r != 0 && !f->err) f->err = errno;
        return r;
    }
};

class PsSink : public PageSink {
public:
    PsSink(int fd, std::string title) : file_{fd, 0}, title_(std::move(title)) {
        // The stream keeps the address of file_ as its cookie, so the sink must stay where it is
        // while f_ is open.
        f_ = ::fopencookie(&file_, "w", cookie_io_functions_t{nullptr, JobFile::write, nullptr, JobFile::close});
        // Without a stream nothing else would close the descriptor. f_ stays null, which makes
        // begin_page and finish return false.
        if (!f_) {
            ::close(fd);
            return;
        }
        char date[64] = "";
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        if (localtime_r(&now, &tm)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
        std::fprintf(f_,
                     "%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%Creator: Velmora\n%%%%CreationDate: %s\n"
                     "%%%%LanguageLevel: 3\n%%%%Pages: (atend)\n%%%%BoundingBox: (atend)\n%%%%EndComments\n",
                     dsc_text(title_).c_str(), date);
        std::fputs(kProlog, f_);
        std::fputs("%%BeginSetup\n%%EndSetup\n", f_);
    }
    ~PsSink() override {
        // finish clears f_, so this closes the file of a job that was given up before its trailer.
        if (f_) std::fclose(f_);
    }

    bool begin_page(const PageGeometry& g) override {
        if (!f_) return false;
        g_ = g;
        ++pages_;
        const double w = g.paper_w * 72.0 / g.res.x, h = g.paper_h * 72.0 / g.res.y;
        // Rounded up so that the box holds the whole sheet: 4960 pixels at 600 per inch are 595.2
        // points, giving 596.
        max_w_ = std::max(max_w_, int(std::ceil(w))), max_h_ = std::max(max_h_, int(std::ceil(h)));
        const double sx = 72.0 / g.res.x, sy = 72.0 / g.res.y;
        // The matrix turns y downwards and puts pixel (0, 0) at the printable corner: with h 842
        // and off_y 100 at 600 per inch, the origin lies at 842 - 12 = 830 points. The save
        // follows setpagedevice, so the restore in end_page keeps the page size for showpage.
        std::fprintf(f_,
                     "%%%%Page: %d %d\n%%%%PageBoundingBox: 0 0 %d %d\n%%%%BeginPageSetup\n"
                     "<< /PageSize [%s %s] >> setpagedevice\n/vxPage save def\n[%s 0 0 %s %s %s] concat\n"
                     "%%%%EndPageSetup\n",
                     pages_, pages_, int(std::ceil(w)), int(std::ceil(h)), num(w).c_str(), num(h).c_str(),
                     num(sx).c_str(), num(-sy).c_str(), num(g.off_x * sx).c_str(), num(h - g.off_y * sy).c_str());
        return ok();
    }

    bool layer(const LayerRows& l, bool masked) override {
        const RECT& box = l.box;
        const int w = l.width(), h = l.height();
        const ImageKind kind = layer_kind(l, g_.color, masked);
        const bool rgb = kind == ImageKind::rgb;
        // With InterleaveType 1 picture and mask share one data stream, so both dictionaries take
        // this same size and bit depth. The matrix has no flip: y already runs downwards and the
        // first row lands at box.top.
        const std::string image = "/Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                                  " /BitsPerComponent " + (kind == ImageKind::bilevel ? "1" : "8") +
                                  " /ImageMatrix [" + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0]";
        const char* decode = rgb ? "[0 1 0 1 0 1]" : "[0 1]";
        std::fprintf(f_, "gsave %d %d translate %d %d scale %s setcolorspace\n", box.left, box.top, w, h,
                     rgb ? "/DeviceRGB" : "/DeviceGray");
        // The ASCII85 filter gets a name of its own so that vxImage can flush it after the image.
        // That reads on to the ~> mark and leaves the interpreter at the grestore, even if the
        // inflater stopped earlier.
        std::fputs("/vxA85 currentfile /ASCII85Decode filter def\n", f_);
        const std::string data = "/DataSource vxA85 /FlateDecode filter";
        if (masked)
            std::fprintf(f_,
                         "<< /ImageType 3 /InterleaveType 1\n"
                         " /DataDict << /ImageType 1 %s /Decode %s %s >>\n"
                         " /MaskDict << /ImageType 1 %s /Decode [0 1] >> >> vxImage\n",
                         image.c_str(), decode, data.c_str(), image.c_str());
        else
            std::fprintf(f_, "<< /ImageType 1 %s /Decode %s %s >> vxImage\n", image.c_str(), decode, data.c_str());

        // The encoder writes straight to f_, and the interpreter reads image data from right
        // behind the operator, so the dictionary line must be out first.
        Ascii85 enc(f_);
        const bool encoded = encode_layer(l, g_.color, kind, masked ? MaskForm::interleaved : MaskForm::none,
                                          [&](const uint8_t* p, size_t n) {
                                              enc.bytes(p, n);
                                              return ok();
                                          });
        enc.finish();
        std::fputs("\ngrestore\n", f_);
        return encoded && ok();
    }

    bool passthrough(const char* data, size_t size) override {
        // The text goes in unescaped; the newline keeps its last token apart from what follows.
        std::fwrite(data, 1, size, f_);
        std::fputc('\n', f_);
        return ok();
    }

    bool eps(const char* data, size_t size, const POINTL pts[3]) override {
        EpsBox box;
        if (!eps_bounding_box(data, size, box)) return false;
        // The corners come in 28.4 fixed point; the box's top-left, top-right and bottom-left go there.
        const double tlx = pts[0].x / 16.0, tly = pts[0].y / 16.0, trx = pts[1].x / 16.0, try_ = pts[1].y / 16.0,
                     blx = pts[2].x / 16.0, bly = pts[2].y / 16.0;
        const double bw = box.urx - box.llx, bh = box.ury - box.lly;
        // EPS y runs upwards and page y downwards, hence the minus signs. A box 0 0 100 50 sent to
        // corners (200,300), (400,300), (200,400) gives a = 2, d = -2, e = 200, f = 400, so its
        // top-left (0,50) lands on (200,300).
        const double a = (trx - tlx) / bw, b = (try_ - tly) / bw, c = -(blx - tlx) / bh, d = -(bly - tly) / bh;
        const double e = tlx - a * box.llx - c * box.ury, f = tly - b * box.llx - d * box.ury;
        std::fprintf(f_, "vxBeginEPS\n[%s %s %s %s %s %s] concat\n%s %s %s %s rectclip\n%%%%BeginDocument: inserted.eps\n",
                     num(a).c_str(), num(b).c_str(), num(c).c_str(), num(d).c_str(), num(e).c_str(), num(f).c_str(),
                     num(box.llx).c_str(), num(box.lly).c_str(), num(bw).c_str(), num(bh).c_str());
        std::fwrite(data + box.offset, 1, box.size, f_);
        // The closing document comment must begin a line, whatever the inserted data ends with.
        if (box.size == 0 || data[box.offset + box.size - 1] != '\n') std::fputc('\n', f_);
        std::fputs("%%EndDocument\nvxEndEPS\n", f_);
        return ok();
    }

    bool end_page() override {
        // The restore undoes the page's scaling and definitions but not its marks, which showpage
        // then prints.
        std::fputs("vxPage restore\nshowpage\n%%PageTrailer\n", f_);
        return ok();
    }

    bool finish() override {
        if (!f_) return false;
        std::fprintf(f_, "%%%%Trailer\n%%%%Pages: %d\n%%%%BoundingBox: 0 0 %d %d\n%%%%EOF\n", pages_, max_w_, max_h_);
        // Read before fclose, after which the stream may not be touched. fclose still flushes, so
        // a full disk may show only there.
        bool good = ok();
        if (std::fclose(f_) != 0) good = false;
        f_ = nullptr;
        return good && !file_.err;
    }

    int write_errno() const override { return file_.err; }

private:
    // ASCII85 in lines of at most 76 characters; a line never starts with '%', so that the data
    // cannot be taken for a document comment.
    class Ascii85 {
    public:
        explicit Ascii85(FILE* f) : f_(f) {}
        void finish() {
            // A last group of n bytes is padded with zeros and sent as n + 1 characters: the
            // single byte 1 becomes "!<". It is not shortened to z even when zero, since z stands
            // for four whole bytes.
            if (nbuf_) {
                uint8_t g[4] = {0, 0, 0, 0};
                std::copy(buf_, buf_ + nbuf_, g);
                char out[5];
                encode(g, out);
                emit(out, nbuf_ + 1);
            }
            std::fputs("~>", f_);
        }
        void bytes(const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                // A group may span two calls; the bytes left over wait in buf_ for the next call
                // or for finish.
                buf_[nbuf_++] = p[i];
                if (nbuf_ < 4) continue;
                nbuf_ = 0;
                if (!buf_[0] && !buf_[1] && !buf_[2] && !buf_[3]) {
                    emit("z", 1);
                } else {
                    char out[5];
                    encode(buf_, out);
                    emit(out, 5);
                }
            }
        }

    private:
        static void encode(const uint8_t g[4], char out[5]) {
            uint32_t v = (uint32_t(g[0]) << 24) | (uint32_t(g[1]) << 16) | (uint32_t(g[2]) << 8) | g[3];
            // The base-85 digits come out lowest first, so they are filled in from the end.
            for (int i = 4; i >= 0; --i) out[i] = char('!' + v % 85), v /= 85;
        }
        void emit(const char* s, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                // Decoders skip white space, so the space changes nothing in the data; it counts
                // towards the line's length.
                if (col_ == 0 && s[i] == '%') std::fputc(' ', f_), ++col_;
                std::fputc(s[i], f_);
                if (++col_ >= 76) std::fputc('\n', f_), col_ = 0;
            }
        }

        FILE* f_;
        uint8_t buf_[4]{};
        size_t nbuf_ = 0;
        int col_ = 0;
    };

    bool ok() const { return f_ && !std::ferror(f_); }

    JobFile file_;
    FILE* f_ = nullptr;
    std::string title_;
    PageGeometry g_;
    int pages_ = 0;
    int max_w_ = 0, max_h_ = 0;
};

}  // namespace

// The sink takes over fd and closes it, also when the stream could not be made.
std::unique_ptr<PageSink> make_ps_sink(int fd, const std::string& title) {
    return std::make_unique<PsSink>(fd, title);
}

}  // namespace vxwin::print
