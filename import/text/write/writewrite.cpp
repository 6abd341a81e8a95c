// The Write writer: the text, then the character property pages built run by run, the paragraph
// pages with their alignment presets, the font table and the header.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "vxk/document.h"
#include "writefile.h"

namespace {

using Page = std::array<uint8_t, WRI_PAGE>;
using Props = std::array<uint8_t, 7>;  // [0] unused (the cch), 1..6 the property bytes

// The FOD count's place, and the end from which properties grow downwards.
constexpr size_t kCfod = 127;
constexpr size_t kPresets = 115;     // the four alignment presets fill 115..126
constexpr size_t kMaxName = 100;     // longest font name written (an entry never crosses its page)
// What a reader assumes for bytes a property leaves out.
constexpr Props kReadDefaults = {0, 0, 0, 24, 0, 0, 0};

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

Page char_page(uint32_t fcFirst)
{
    Page p{};
    put32(p.data(), fcFirst);
    return p;
}

// Each preset is a cch of 2, a zero byte and the alignment, so paragraph FODs only point at one of
// the four and no property is ever built for them.
Page initialize_pap(uint32_t fcFirst)
{
    Page p = char_page(fcFirst);
    static const uint8_t kJc[4] = {0, 1, 3, 2};  // left, centred, justified, right
    for (size_t a = 0; a < 4; ++a) {
        p[kPresets + 3 * a] = 2;
        p[kPresets + 3 * a + 2] = kJc[a];
    }
    return p;
}

// Text goes straight into the file string while the property and font pages are gathered aside, as
// their page numbers are known only once the text has ended. cur_ and align_ describe the run
// still open; a run is written when it ends, from the values it had.
class Writer {
public:
    Writer(int32_t htxt, std::string* file) : htxt_(htxt), f_(file)
    {
        cur_ = {0, 0, 0, 24, 0, 0, 0};
        // Room for the header, which finish() fills in last. It also makes fcMac_ start at 128, as
        // file offsets include this page.
        f_->assign(WRI_PAGE, '\0');
        cpages_.push_back(char_page(WRI_PAGE));
        ppages_.push_back(initialize_pap(WRI_PAGE));
        fpages_.push_back(Page{});
    }

    void text(uint8_t c)
    {
        f_->push_back(char(c));
        ++fcMac_;
    }

    int32_t style(uint32_t n)
    {
        STYD s{};
        const int32_t r = td_text_style(htxt_, n, &s);
        if (r < 0)
            return r;
        // The family is the font; bold and italic are the face's, italic also the slanted one's.
        const TdFace face = td_face(s.fntnum);
        const uint32_t code = font_code(face.family);
        Props p{};
        p[1] = 1;
        p[2] = uint8_t((face.bold ? 1 : 0) | ((s.flags & 0x40) || face.italic ? 2 : 0) | (code & 63) << 2);
        // The size has one byte, so anything above 255 half points is held at 255.
        p[3] = uint8_t(std::min<uint32_t>(td_fheight_hp(s.fheight), 255));
        p[4] = (s.flags & 0x1) ? 1 : 0;
        p[5] = uint8_t(code / 64);
        p[6] = (s.flags & 0x8) ? 127 : (s.flags & 0x10) ? 255 : 0;
        // Without text since the last run there is nothing to record, so of several styles in a
        // row only the last one counts.
        if (fcMac_ > lastRun_ && p != cur_) {
            // n becomes the last byte that changes in the next run or differs from what a reader
            // assumes. Going from size 24 to 40 in one font gives n = 3 and the property 3, 1, 0,
            // 24. The second condition keeps byte 5 of font code 64 even when the next run has the
            // same value there.
            size_t n = 0;
            for (size_t i = 1; i <= 6; ++i)
                if (p[i] != cur_[i] || cur_[i] != kReadDefaults[i])
                    n = i;
            // Must come before cur_ is replaced, as record() writes the properties of the run just
            // ended.
            record(n);
        }
        cur_ = p;
        return 0;
    }

    void alignment(uint16_t just)
    {
        // An unknown alignment keeps the present one, and an unchanged one keeps the run open, so
        // one FOD may cover many paragraphs.
        if (just > 3 || just == align_)
            return;
        if (fcMac_ > lastPara_)
            close_para();
        align_ = just;
    }

    void finish()
    {
        // Padding does not move fcMac_, which marks the true end of the text; the page numbers
        // below need a whole number of pages.
        while (f_->size() % WRI_PAGE)
            f_->push_back('\0');
        // An empty text still gets one FOD on each kind of page.
        if (fcMac_ > lastRun_ || cpages_.back()[kCfod] == 0)
            record(6);
        if (fcMac_ > lastPara_ || ppages_.back()[kCfod] == 0)
            close_para();
        WFH h{};
        h.wIdent = WRI_PLAIN;
        h.wTool = 0xAB00;
        h.fcMacL = uint16_t(fcMac_);
        h.fcMacH = uint16_t(fcMac_ >> 16);
        // The file size in pages is the number of the first character page. For an empty text that
        // is 1, so pnPara is 2, pnFntb 3 and pnMac 4.
        h.pnPara = uint16_t(f_->size() / WRI_PAGE + cpages_.size());
        h.pnFntb = uint16_t(h.pnPara + ppages_.size());
        // Equal page numbers mean that the sections between them take no pages.
        h.pnSep = h.pnSetb = h.pnPgtb = h.pnFfntb = h.pnFntb;
        h.pnMac = uint16_t(h.pnFfntb + fpages_.size());
        // The order must match the page numbers just computed.
        for (const auto* pages : {&cpages_, &ppages_, &fpages_})
            for (const Page& p : *pages)
                f_->append(reinterpret_cast<const char*>(p.data()), p.size());
        wri_header(h);
    }

private:
    // The run of the current properties ends at fcMac with a property of its first n bytes.
    void record(size_t n)
    {
        Page* pg = &cpages_.back();
        const size_t len = 1 + n;
        // Zero can stand for "not found" because no property begins below byte 4.
        size_t found = 0;
        // Properties lie end to end from propArea_ up to the count byte, so each cch leads to the
        // next one; an equal property is shared.
        for (size_t at = propArea_; at < kCfod; at += 1 + (*pg)[at])
            if ((*pg)[at] == n && std::memcmp(pg->data() + at + 1, cur_.data() + 1, n) == 0) {
                found = at;
                break;
            }
        // FODs grow up and properties down until they would meet; a shared property needs room for
        // its FOD only. Nine runs with different six-byte properties fill a page: the tenth would
        // need 58 + 6 = 64 bytes below offset 57.
        if (fodOff_ + 6 > (found ? propArea_ : propArea_ - len)) {
            cpages_.push_back(char_page(lastRun_));
            pg = &cpages_.back();
            fodOff_ = 4;
            propArea_ = kCfod;
            // A match on the old page is of no use here, as a FOD can only point into its own
            // page.
            found = 0;
        }
        if (!found) {
            propArea_ -= len;
            found = propArea_;
            (*pg)[found] = uint8_t(n);
            std::memcpy(pg->data() + found + 1, cur_.data() + 1, n);
        }
        put32(pg->data() + fodOff_, fcMac_);
        // The offset counts from byte 4, which the reader adds back.
        put16(pg->data() + fodOff_ + 4, uint32_t(found - 4));
        fodOff_ += 6;
        ++(*pg)[kCfod];
        lastRun_ = fcMac_;
    }

    void close_para()
    {
        // The presets limit the FODs: 18 end at byte 112, and a 19th would run into byte 115.
        if (paraOff_ + 6 > kPresets) {
            ppages_.push_back(initialize_pap(lastPara_));
            paraOff_ = 4;
        }
        Page& pg = ppages_.back();
        put32(pg.data() + paraOff_, fcMac_);
        // 111 is preset byte 115 less the 4 that offsets leave out; alignment 3 gives 120, the
        // preset at byte 124.
        put16(pg.data() + paraOff_ + 4, 111 + 3 * uint32_t(align_));
        paraOff_ += 6;
        ++pg[kCfod];
        lastPara_ = fcMac_;
    }

    // The Write code of a font family, entered into the font table at its first use.
    uint32_t font_code(const std::string& family)
    {
        for (size_t i = 0; i < fontmap_.size(); ++i)
            if (fontmap_[i] == family)
                return uint32_t(i);
        // With all 512 codes in use, further families fall back to the first one.
        if (fontmap_.size() >= WRI_MAXFONT)
            return 0;
        fontmap_.push_back(family);
        insert_font(family);
        return uint32_t(fontmap_.size() - 1);
    }

    void insert_font(const std::string& family)
    {
        const char* name = family.c_str();
        const size_t n = std::min(family.size(), kMaxName);
        // An entry takes n + 4 bytes, and two more stay free so that the 0xFFFF mark always fits
        // behind it. A name cut to 100 bytes needs 2 + 100 + 6 = 108 on a new page, so it fits
        // there.
        if (n + fontOff_ + 6 >= kCfod) {
            put16(fpages_.back().data() + fontOff_, 0xFFFF);
            fpages_.push_back(Page{});
            fontOff_ = 2;
        }
        Page& pg = fpages_.back();
        // Each page counts its own entries, not those of the whole table.
        put16(pg.data(), uint32_t(pg[0] | pg[1] << 8) + 1);
        put16(pg.data() + fontOff_, uint32_t(n + 2));
        pg[fontOff_ + 2] = 0;  // family
        std::memcpy(pg.data() + fontOff_ + 3, name, n);
        pg[fontOff_ + 3 + n] = 0;
        fontOff_ += 4 + n;
    }

    void wri_header(const WFH& h)
    {
        const auto* w = reinterpret_cast<const uint16_t*>(&h);
        for (size_t i = 0; i < WRI_HEADER / 2; ++i)
            put16(reinterpret_cast<uint8_t*>(f_->data()) + 2 * i, w[i]);
    }

    int32_t htxt_;
    std::string* f_;
    uint32_t fcMac_ = WRI_PAGE, lastRun_ = WRI_PAGE, lastPara_ = WRI_PAGE;
    Props cur_{};
    std::vector<Page> cpages_, ppages_, fpages_;
    size_t fodOff_ = 4, propArea_ = kCfod, paraOff_ = 4, fontOff_ = 2;
    uint16_t align_ = 0;
    std::vector<std::string> fontmap_;  // the families by Write code
};

}  // namespace

int32_t wri_write(int32_t htxt, const uint8_t* p, uint32_t start, uint32_t end, std::string* file, Progress* progress)
{
    // Whatever *file held is replaced. An error return below leaves it without its header and
    // property pages.
    Writer w(htxt, file);
    for (uint32_t off = start; off < end;) {
        if (progress)
            progress->show(off - start, end - start);
        const uint8_t c = p[off];
        // A blank that importers put in front of a tab is no text of its own.
        if (c == ' ' && off + 1 < end && p[off + 1] == CC_TAB) {
            // Only the blank directly in front of the tab goes; of two blanks the first is
            // written.
            ++off;
            continue;
        }
        // A code below 32 is stepped over whole: at least one byte, so the loop ends, and never
        // past end.
        const uint32_t n = c < 32 ? std::min<uint32_t>(uint32_t(std::max(1, txt_cfskip(p + off))), end - off) : 1;
        switch (c) {
        case CC_HSPACE:
        case CC_SEOL:
        case CC_XFSPC: w.text(' '); break;
        case CC_TAB: w.text('\t'); break;
        case CC_PARA:
        case CC_HEOL:
        case CC_VPARA:
            w.text('\r');
            w.text('\n');
            break;
        case CC_PIPE: w.text('\f'); break;
        case CC_STYLE: {
            // A style cut off by the end of the range is an error, while a cut ruler is passed
            // over and the alignment stays.
            if (n < sizeof(CCS_STYLE))
                return TXT_EBADSTREAM;
            const int32_t r = w.style(td_be32(p + off + 2));
            if (r < 0)
                return r;
            break;
        }
        case CC_RULER:
            if (n >= sizeof(CCS_RULER))
                w.alignment(uint16_t(p[off + 6] << 8 | p[off + 7]));
            break;
        // Other codes below 32 write nothing.
        default:
            if (c >= 32)
                w.text(td_out_char(c));
        }
        off += n;
    }
    w.finish();
    return 0;
}
