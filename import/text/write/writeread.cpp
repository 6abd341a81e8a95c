// The Write reader: the pages checked against the file, the font table, and the text walked with
// its character and paragraph runs.

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "mstart.h"
#include "writefile.h"

namespace {

const FontChooser kChooser{"ChooseFontForWrite", false, false};

constexpr uint8_t kHeaderPara = 0x10;   // byte 17: the paragraph is part of a header or footer
// Contains the bit of kHeaderPara, so a paragraph whose text is skipped never leaves a ruler
// behind either.
constexpr uint8_t kRunningHead = 0x16;  // byte 17: any running-head mark
// The last byte of a property page counts its FODs; properties must end before it.
constexpr size_t kCfod = 127;
constexpr size_t kMaxTabs = 14;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
// Indents are signed: the bytes 20 FE give 0xFE20, which is -480.
int16_t sle16(const uint8_t* p) { return int16_t(le16(p)); }

// A damaged file: the reader's alert, then the import ends.
struct Corrupt {};

// The FODs of a run of property pages, in order.
class Fods {
public:
    // Covers the pages first up to but not including last; in is kept by reference and must
    // outlive the object.
    Fods(const FileBytes& in, size_t first, size_t last) : in_(in), page_(first), last_(last) {}
    // The next FOD: its fcLim and its property bytes (0 the cch, 128 bytes, unread ones 0 and
    // *has false for default properties); nullopt when the pages are used up.
    std::optional<uint32_t> next(uint8_t (&prop)[WRI_PAGE], bool* has)
    {
        for (; page_ < last_; ++page_, i_ = 0) {
            const uint8_t* pg = in_.data + page_ * WRI_PAGE;
            const int cfod = pg[kCfod];
            // Twenty FODs end at byte 4 + 6 * 20 = 124; a 21st would run to 130, past the page.
            if (cfod > WRI_MAXFOD)
                throw Corrupt{};
            if (i_ >= cfod)
                continue;
            const uint8_t* fod = pg + 4 + 6 * size_t(i_++);
            const uint16_t bfprop = le16(fod + 4);
            // Zeroing lets style() and ruler() read fixed byte positions without comparing each
            // with the cch.
            std::memset(prop, 0, sizeof prop);
            *has = bfprop != 0xFFFF;
            if (*has) {
                // bfprop counts from byte 4 of the page, behind fcFirst. The test of at comes
                // first so that pg[at] is read only inside the page; then the cch and all its
                // bytes must end before the count byte.
                const size_t at = 4 + size_t(bfprop);
                if (at >= kCfod || at + 1 + pg[at] > kCfod)
                    throw Corrupt{};
                std::memcpy(prop, pg + at, 1 + size_t(pg[at]));
            }
            return le32(fod);
        }
        return std::nullopt;
    }

private:
    const FileBytes& in_;
    size_t page_, last_;
    int i_ = 0;
};

class Reader {
public:
    Reader(const FileBytes& in, const WFH& h, TextSink& out, Progress* progress)
        : in_(in), h_(h), out_(out), progress_(progress), faces_(kChooser)
    {
    }

    int32_t run()
    {
        fcMac_ = uint32_t(h_.fcMacH) << 16 | h_.fcMacL;
        // The first page behind the text, rounded up: fcMac 131 and fcMac 256 both give page 2,
        // fcMac 257 gives page 3.
        const size_t pnChar = (size_t(fcMac_) + 127) / WRI_PAGE;
        // Every later read leans on this check. The sections must follow each other and the file
        // must hold pnMac pages, so the text and each page numbered below pnMac can be read
        // without further size tests.
        if (fcMac_ < WRI_PAGE || pnChar > h_.pnPara || h_.pnPara > h_.pnFntb || h_.pnFntb > h_.pnMac ||
            h_.pnFfntb > h_.pnMac || in_.size < size_t(h_.pnMac) * WRI_PAGE)
            throw Corrupt{};
        if (h_.pnFfntb < h_.pnMac)
            fonts();
        // Code 0 is resolved before any text is written, so a cancelled font choice ends the
        // import early. Without a font table nothing is asked and deffont_ stays 0.
        if (nfonts_ > 0) {
            bool slant = false;
            const int32_t f = faces_.resolve(0, 0, &slant);
            if (f == CF_CANCEL)
                return TD_CANCEL;
            deffont_ = uint16_t(f);
        }
        Fods chars(in_, pnChar, h_.pnPara), paras(in_, h_.pnPara, h_.pnFntb);
        uint32_t charLim = WRI_PAGE, paraLim = WRI_PAGE;
        for (uint32_t pos = WRI_PAGE; pos < fcMac_;) {
            if (progress_)
                progress_->show(pos, fcMac_);
            // The paragraph goes first: where both runs begin at the same place, the ruler must
            // stand in the stream before the style.
            if (pos >= paraLim)
                paraLim = take(paras, pos, para_);
            if (pos >= charLim) {
                charLim = take(chars, pos, chp_);
                const int32_t r = style();
                if (r != 0)
                    return r;
            }
            // take() returns a limit behind pos or fcMac_, so end is greater than pos and the loop
            // moves on at every pass.
            const uint32_t end = std::min({charLim, paraLim, fcMac_});
            // Only the text of a header paragraph is left out. Its character runs are still taken,
            // so their styles reach the stream: sample() gives a style for "Head" but not the
            // word.
            if (!(para_.bytes[17] & kHeaderPara))
                copy(pos, end);
            pos = end;
        }
        return 0;
    }

private:
    struct Run {
        uint8_t bytes[WRI_PAGE];
        bool has = false;
    };

    // The run beginning at pos: the next FOD that ends behind it, else default properties to the
    // text's end. A paragraph run gets its ruler at once.
    uint32_t take(Fods& fods, uint32_t pos, Run& run)
    {
        // Limits that do not pass pos are skipped, so empty or backward runs in a file cannot
        // stall the walk.
        std::optional<uint32_t> lim;
        while ((lim = fods.next(run.bytes, &run.has)) && *lim <= pos) {
        }
        if (!lim) {
            // next() leaves the bytes alone when the pages are used up, so the previous run's
            // properties would otherwise live on.
            std::memset(run.bytes, 0, sizeof run.bytes);
            run.has = false;
            lim = fcMac_;
        }
        if (&run == &para_)
            ruler();
        return std::min(*lim, fcMac_);
    }

    void fonts()
    {
        size_t page = h_.pnFfntb, code = 0;
        while (page < h_.pnMac) {
            const uint8_t* pg = in_.data + page * WRI_PAGE;
            const uint16_t count = le16(pg);
            // Entries begin behind the page's two-byte count.
            size_t at = 2;
            bool next_page = false;
            for (uint16_t e = 0; e < count; ++e) {
                if (at + 2 > WRI_PAGE)
                    throw Corrupt{};
                const uint16_t len = le16(pg + at);
                // This value in place of a length sends the reader to the next page before the
                // count is reached.
                if (len == 0xFFFF) {
                    next_page = true;
                    break;
                }
                // {length, family, name, NUL}: the name ends inside the entry and the page.
                if (len < 2 || at + 2 + len > WRI_PAGE || pg[at + 1 + len] != 0)
                    throw Corrupt{};
                // Codes past the nine-bit range are still checked and counted, but no run can name
                // them.
                if (code < WRI_MAXFONT)
                    faces_.set_name(code, reinterpret_cast<const char*>(pg + at + 3));
                ++code;
                // The length leaves out its own two bytes: "Arial" has length 7 (family, five
                // letters, NUL) and takes 9 bytes.
                at += 2 + size_t(len);
            }
            // A page that ends in 0xFFFF goes on with the next one, also behind its counted entries.
            if (!next_page && !(at + 2 <= WRI_PAGE && le16(pg + at) == 0xFFFF))
                break;
            ++page;
        }
        nfonts_ = std::min(code, WRI_MAXFONT);
    }

    void ruler()
    {
        if (para_.bytes[17] & kRunningHead)
            return;
        uint16_t just = 0;
        int32_t lmg = 0, rmg = 0, limg = 0;
        std::vector<int32_t> tabs;
        if (para_.has) {
            // Right and justified change places: 2 in the file becomes 3 here and 3 becomes 2. The
            // writer's kJc is the same table.
            static const uint16_t kJust[4] = {0, 1, 3, 2};
            const uint8_t* b = para_.bytes;
            just = kJust[b[2] & 3];
            rmg = td_twips(sle16(b + 5));
            lmg = td_twips(sle16(b + 7));
            // The file gives the first line relative to the left indent, the ruler wants it
            // absolute: 1440 and -480 make 960. The sum is taken in 32 bits so it cannot wrap.
            limg = td_twips(int32_t(sle16(b + 7)) + sle16(b + 9));
            // A stop counts only when its four bytes lie inside the property: a cch of 26 leaves
            // room for exactly one, at bytes 23 to 26.
            for (size_t t = 0; t < kMaxTabs && 23 + 4 * t + 4 <= 1 + size_t(b[0]); ++t) {
                const uint8_t* d = b + 23 + 4 * t;
                if (!(d[0] | d[1] | d[2] | d[3]))
                    break;
                const int32_t v = td_twips(sle16(d));
                // The complement carries the kind of stop in the same number as its position: 720
                // goes out as -721.
                tabs.push_back((d[2] & 3) ? ~v : v);
            }
        }
        std::string& s = out_.stream();
        // The ruler is built in the stream itself, then cut off again if its bytes equal the last
        // one kept, so paragraphs of the same layout share one ruler.
        const size_t at = s.size();
        out_.ruler(just, lmg, rmg, limg, tabs.data(), tabs.size());
        std::string made = s.substr(at);
        if (made == last_ruler_)
            s.resize(at);
        else
            last_ruler_ = std::move(made);
    }

    int32_t style()
    {
        STYD s = plain_style(deffont_);
        s.itoff = 12000;
        const uint8_t* b = chp_.bytes;
        if (chp_.has) {
            // The low six bits of the font code sit above bold and italic in byte 2, the high
            // three in byte 5: code 64 has zeros in byte 2 and a 1 in byte 5.
            const size_t code = size_t(b[2] >> 2) + 64 * size_t(b[5] & 7);
            if (nfonts_ > 0 && code < nfonts_) {
                bool slant = false;
                const int32_t f = faces_.resolve(code, b[2] & 3, &slant);
                if (f == CF_CANCEL)
                    return TD_CANCEL;
                s.fntnum = uint16_t(f);
                // No italic face was found, so the upright one is slanted by flag.
                if (slant)
                    s.flags |= 0x40;
            }
            if (b[0] >= 3 && b[3] != 0) {
                if (b[4] & 1)
                    s.flags |= 0x1;
                s.fheight = td_halfpoints(b[3]);
            }
            // Byte 6 is a signed offset: 1 to 127 sets one flag, 128 to 255 (negative) the other,
            // and 0 neither.
            if (b[6] >= 1 && b[6] <= 127)
                s.flags |= 0x8;
            else if (b[6] >= 128)
                s.flags |= 0x10;
        }
        return out_.style(s);
    }

    // Control characters other than tab and line feed are dropped, so CR LF yields a single
    // paragraph code.
    void copy(uint32_t from, uint32_t to)
    {
        for (uint32_t i = from; i < to; ++i) {
            const uint8_t c = in_.data[i];
            if (c == '\t') {
                // A tab gets a blank in front except at a paragraph's start or behind a blank or
                // another tab; wri_write takes that blank out again. last_ is a member because a
                // run may end between a character and its tab.
                if (last_ != 0 && last_ != ' ')
                    out_.put(' ');
                out_.put(CC_TAB);
                last_ = ' ';
            } else if (c == '\n') {
                out_.put(CC_PARA);
                last_ = 0;
            } else if (c >= 32) {
                out_.put(c);
                last_ = c;
            }
        }
    }

    const FileBytes& in_;
    const WFH& h_;
    TextSink& out_;
    Progress* progress_;
    FontFaces faces_;
    uint32_t fcMac_ = 0;
    size_t nfonts_ = 0;
    uint16_t deffont_ = 0;
    Run chp_, para_;
    std::string last_ruler_;
    uint8_t last_ = 0;
};

}  // namespace

bool wri_read_header(const FileBytes& in, WFH* h)
{
    if (in.size < WRI_HEADER)
        return false;
    // WFH consists of 16-bit fields alone, so it can be filled as an array; le16 makes the result
    // independent of the host's byte order.
    auto* w = reinterpret_cast<uint16_t*>(h);
    for (size_t i = 0; i < WRI_HEADER / 2; ++i)
        w[i] = le16(in.data + 2 * i);
    return true;
}

int32_t wri_head(const FileBytes& in)
{
    WFH h{};
    if (!wri_read_header(in, &h) || (h.wIdent != WRI_PLAIN && h.wIdent != WRI_OBJECTS)) {
        mst_alert(WRI_ANOTWRITE);
        return TD_FAILED;
    }
    // Any answer but Continue counts as Abort. The question comes before the Word test, so a file
    // that is both asks first.
    if (h.wIdent == WRI_OBJECTS && mst_alert(WRI_AOBJECTS) != 1)
        return TD_CANCEL;
    if (h.pnMac == 0) {
        mst_alert(WRI_AWORD);
        return TD_CANCEL;
    }
    return 0;
}

int32_t wri_import(const FileBytes& in, TextSink& out, Progress* progress)
{
    WFH h{};
    // Corrupt is thrown from deep inside the page readers and must not leave this function. Text
    // read before the damage stays in out.
    try {
        if (!wri_read_header(in, &h))
            throw Corrupt{};
        Reader rd(in, h, out, progress);
        return rd.run();
    } catch (const Corrupt&) {
        mst_alert(WRI_ACORRUPT);
        return TD_FAILED;
    }
}
