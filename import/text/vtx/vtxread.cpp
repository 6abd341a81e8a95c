// The VTX reader: head and chunks, and the conversion of the old stream element by element.

#include "vtxread.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/files.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

// Turns an old VTX file into a current text stream. vtx_head must accept the file first;
// vtx_import then finds the first text chunk, sets up a running style with vtx_start, and has a
// Tracer rewrite the chunk element by element into the sink. The running style is shared state:
// style elements and rulers both change it, and its spacing outlives the element that set it. The
// finished stream is validated before it counts as text, and a failed one is emptied. Inner steps
// return negative codes, and the alerts are raised in vtx_head and at the end of vtx_import.
constexpr int16_t kAlertWrongFormat = 17;
constexpr int16_t kAlertVersion = 70;
// Seven bytes of identification word, three of "VTX" and two of version; the first chunk starts
// here.
constexpr size_t kHead = 12;
// A 16-bit type and a 32-bit length.
constexpr size_t kChunkHead = 6;
// The part before the tab words: five single bytes counting the code, seven 16-bit values at
// offsets 5 to 17, and the tab count at 19.
constexpr size_t kOldRuler = 21;

uint16_t be16(const uint8_t* p) { return td_be16(p); }
uint32_t be32(const uint8_t* p) { return td_be32(p); }

// Writes the low 16 bits, high byte first; anything above them is dropped.
void put16(std::string& s, uint32_t v)
{
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}
void put32(std::string& s, uint32_t v)
{
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

constexpr RDEF kWhite{4, 0, 255, 255, 255};
constexpr RDEF kBlack{4, 0, 0, 0, 0};

// Converts one old stream. It keeps pointers to the caller's style, context and sink, so these
// must outlive it, and nested texts run through the same object and append to the same stream.
class Tracer {
public:
    Tracer(STYD* s, const TCIB* pi, TextSink& out, Progress* progress, size_t total)
        : s_(s), pi_(pi), out_(out), progress_(progress), total_(total)
    {
        // Fetched once because every ruler ends with this same block; it is all zeros when there
        // is no default ruler.
        get_default_hpb(&hpb_);
    }

    // Returns 0 or a negative code. On failure the elements converted so far are still in the
    // sink, so the caller has to discard them. Each nested text is a call of its own with its own
    // end, which keeps an inner element from reaching into the outer text.
    int32_t trace(const uint8_t* in, size_t size, int depth)
    {
        std::string& o = out_.stream();
        // The last character's old byte, consulted by tabs only. It starts as a blank, so a
        // leading tab gets none added. Footnotes, styles, rulers and the other longer elements
        // leave it as it was.
        uint8_t prev = ' ';
        for (size_t i = 0; i < size;) {
            // Only the outermost level reports, since i in a nested text counts from that text's
            // start and would not fit total_.
            if (progress_ && depth == 0)
                progress_->show(i, total_);
            const uint8_t c = in[i];
            const size_t left = size - i;
            if (c >= 32) {
                o.push_back(char(vtx_char(c)));
                prev = c;
                ++i;
                continue;
            }
            switch (c) {
            // Zero bytes are dropped without touching prev, so a tab after them still looks at the
            // character before.
            case 0: ++i; break;
            case CC_HYPHEOL:
            case CC_PARA:
            case CC_PIPE:
            case CC_SEOL:
                o.push_back(char(c));
                prev = ' ';
                ++i;
                break;
            case CC_TAB:
                // A tab directly after a character gets a blank in front: "a\tb" becomes "a \tb".
                if (prev != ' ')
                    o.push_back(' ');
                o.push_back(char(CC_TAB));
                prev = ' ';
                ++i;
                break;
            case CC_CHPNUM: {
                // The first test guards the read of the count byte in the second.
                if (left < 3 || left < 3 + size_t(in[i + 2]))
                    return VTX_EBADFILE;
                const size_t nchr = in[i + 2];
                o.append(reinterpret_cast<const char*>(in + i), 3);
                // The new layout has one more byte after the count: 06 01 02 "12" becomes 06 01 02
                // 00 "12".
                o.push_back('\0');
                // A byte below 32 would be taken for a code inside the attached characters, so the
                // file is refused.
                for (size_t k = 0; k < nchr; ++k)
                    if (in[i + 3 + k] < 32)
                        return VTX_EBADFILE;
                o.append(reinterpret_cast<const char*>(in + i + 3), nchr);
                i += 3 + nchr;
                break;
            }
            case CC_INDEX:
            case CC_FNOTE: {
                if (left < 3 || left < 3 + size_t(be16(in + i + 1)) || depth + 1 > VTX_MAXDEPTH)
                    return VTX_EBADFILE;
                const size_t n = be16(in + i + 1);
                // Kept as an offset, not a pointer, because the nested text may make the stream
                // reallocate.
                const size_t head = o.size();
                o.push_back(char(c));
                o.push_back('\0');
                // A placeholder for the size, which is known only after the nested text has been
                // converted.
                put16(o, 0);
                const int32_t r = trace(in + i + 3, n, depth + 1);
                if (r < 0)
                    return r;
                // The four header bytes are not counted. The size can differ from the old one
                // either way: tabs add blanks, zero bytes vanish, and rulers and kerning grow.
                const size_t grown = o.size() - head - 4;
                // The size field has 16 bits, so a text that outgrew it cannot be written.
                if (grown > 0xFFFF)
                    return VTX_EBADFILE;
                o[head + 2] = char(grown >> 8);
                o[head + 3] = char(grown);
                i += 3 + n;
                if (c == CC_FNOTE) {
                    // The attached count behind the footnote's text, then its characters.
                    if (i >= size || size - i < 1 + size_t(in[i]))
                        return VTX_EBADFILE;
                    const size_t nchr = in[i];
                    o.append(reinterpret_cast<const char*>(in + i), 1 + nchr);
                    i += 1 + nchr;
                }
                break;
            }
            case CC_MANKERN: {
                if (left < 5)
                    return VTX_EBADFILE;
                o.push_back(char(CC_MANKERN));
                o.push_back(3);
                // Going through int16_t keeps the sign while widening: FF F6 becomes -10, stored
                // as FFFFFFF6.
                put32(o, uint32_t(int32_t(int16_t(be16(in + i + 1)))));
                put32(o, uint32_t(int32_t(int16_t(be16(in + i + 3)))));
                i += 5;
                break;
            }
            case CC_STYLE: {
                if (left < 6)
                    return VTX_EBADFILE;
                const int32_t r = style(in + i);
                if (r < 0)
                    return r;
                i += 6;
                break;
            }
            case CC_RULER: {
                // The fixed part must be there before the tab count at offset 19 is read. The sum
                // is made in size_t, so 65535 tabs give 131091 and do not wrap.
                if (left < kOldRuler || left < kOldRuler + 2 * size_t(be16(in + i + 19)))
                    return VTX_EBADFILE;
                const size_t n = kOldRuler + 2 * size_t(be16(in + i + 19));
                ruler(in + i);
                i += n;
                const bool ends = i >= size;
                const bool style_next = !ends && in[i] == CC_STYLE;
                // The new ruler has no place for letter and word spacing, so text that follows
                // needs a style carrying it. A style element coming next writes the running style
                // anyway, and at the end there is no text to apply it to.
                if (spacing_changed_ && !ends && !style_next) {
                    const int32_t r = out_.style(*s_);
                    if (r < 0)
                        return r;
                }
                break;
            }
            default: {
                // The current layout already: copied whole with its attached characters.
                uint8_t headb[4] = {};
                // The zero-filled copy lets the header be examined even when fewer than four bytes
                // are left.
                std::memcpy(headb, in + i, std::min<size_t>(left, 4));
                const int32_t seq = txt_cfskip(headb);
                if (seq <= 0 || size_t(seq) > left)
                    return VTX_EBADFILE;
                const int32_t whole = txt_fskip(in + i);
                // txt_fskip runs on the input only after the header is known to fit; its full
                // length must cover that header and still end inside the text.
                if (whole < seq || size_t(whole) > left)
                    return VTX_EBADFILE;
                o.append(reinterpret_cast<const char*>(in + i), size_t(whole));
                i += size_t(whole);
            }
            }
        }
        return 0;
    }

private:
    // Reads colour at 1, height at 2, effects at 4 and font at 5. Spacing is left as the last
    // ruler set it.
    int32_t style(const uint8_t* e)
    {
        // Must come before the font is clamped: with a count of 0 there is no last font to fall
        // back on.
        if (pi_->nfonts == 0)
            return VTX_ENOFONTS;
        const uint8_t colour = e[1], effects = e[4], font = e[5];
        // Replaces the flags outright, so the default style's 0x1000 bit is brought back from
        // tomflag. Only the low five effect bits pass.
        s_->flags = pi_->tomflag | 0x60EF00 | (effects & 0x1F);
        s_->fntnum = uint16_t(font < pi_->nfonts ? font : pi_->nfonts - 1);
        // 1/7200 inch is 2/10 of a twip.
        s_->fheight = uint32_t(td_twips(2 * int32_t(be16(e + 2))));
        // Colour 0 means white text, any other value the default text colour. With the outline
        // effect the inside takes the opposite: black within white for colour 0, white within
        // black otherwise.
        const bool outline = effects & 0x2;
        if (colour == 0) {
            s_->ordef = kWhite;
            s_->trdef = outline ? kBlack : kWhite;
        } else {
            s_->ordef = kBlack;
            s_->trdef = outline ? kWhite : pi_->trast;
        }
        return out_.style(*s_);
    }

    // The caller has already checked that the element and its tabs lie inside the text.
    void ruler(const uint8_t* e)
    {
        std::string& o = out_.stream();
        const uint16_t ntabs = be16(e + 19);
        o.push_back(char(CC_RULER));
        o.push_back(0);
        // The size covers the fixed part and four bytes per tab, so it has to change along with
        // the fields written below.
        put16(o, 58 + 4 * uint32_t(ntabs));
        put16(o, 0x10FE | (e[4] ? 1 : 0));
        put16(o, e[3]);
        for (size_t f = 0; f < 4; ++f)  // loff, lmg, rmg, limg
            put32(o, uint32_t(int32_t(int16_t(be16(e + 5 + 2 * f)))));
        put32(o, 0);  // rimg
        put32(o, uint32_t(int32_t(int16_t(be16(e + 13)))));
        put16(o, ntabs);
        put32(o, 0);
        put32(o, 0);
        // Widened with the sign, then bit 15 is cleared: -200 goes from FFFFFF38 to FFFF7F38,
        // while 100 stays as it is.
        for (size_t t = 0; t < ntabs; ++t)
            put32(o, uint32_t(int32_t(int16_t(be16(e + kOldRuler + 2 * t)))) & ~0x8000u);
        o.append(reinterpret_cast<const char*>(&hpb_), sizeof hpb_);
        const int32_t cspace = int16_t(be16(e + 15)), wspace = int16_t(be16(e + 17));
        // Set afresh by each ruler and read by trace straight after, so it speaks only for the
        // latest one.
        spacing_changed_ = cspace != s_->cspace || wspace != s_->wspace;
        if (spacing_changed_) {
            s_->cspace = cspace;
            s_->wspace = wspace;
        }
    }

    STYD* s_;
    const TCIB* pi_;
    TextSink& out_;
    Progress* progress_;
    size_t total_;
    CCS_HPB hpb_{};
    bool spacing_changed_ = false;
};

// The program's default style, in the current base measure.
int32_t default_style(STYD* d)
{
    const MMPB* m = set_mmpb();
    // Without a default style the plain one serves, and nothing has to be copied or converted.
    if (!m || m->hsty == 0) {
        *d = plain_style(0);
        return 0;
    }
    int32_t hcopy = 0;
    // The conversion to the current base measure changes the object, so it works on a copy and the
    // program's own style keeps its values.
    int32_t r = dsm_ocopy(m->hsty, &hcopy, nullptr, CPT_ALL);
    if (r < 0)
        return r;
    STY sty{};
    if ((r = mca_bmobj(hcopy, m->basem, mca_basem(), 0)) >= 0)
        r = emm_get(hcopy, 0, sizeof sty, &sty);
    // Runs on success and failure alike; the comparison keeps the program's own style from being
    // deleted.
    if (hcopy && hcopy != m->hsty)
        dsm_odelete(hcopy);
    if (r < 0)
        return r;
    *d = sty.sd;
    return 0;
}

}  // namespace

// Maps one old byte to one current byte. The listed bytes take precedence over the Atari table,
// which handles the rest.
uint8_t vtx_char(uint8_t c)
{
    switch (c) {
    case 0x8F: return 0xC0;
    case 0xA7: return 0xB0;
    case 0xA9: return 0x20;
    case 0xAA: return 0xAC;
    case 0xAB: return 0xBD;
    case 0xFC: return 0x20;
    case 0xFD: return 0xB2;
    case 0xFE: return 0xB3;
    default: return tr_in(TT_ATARI, c);
    }
}

int32_t vtx_head(const FileBytes& in, const char* name)
{
    char magic[64] = "";
    fim_magic(-1, magic);
    // The size test comes first so that neither comparison reads past a short file. Such a file
    // gets the wrong-format alert, whereas one with the right ten bytes but no complete version
    // returns FIM_EEOF silently.
    if (in.size < 10 || std::memcmp(in.data, magic, 7) != 0 || std::memcmp(in.data + 7, "VTX", 3) != 0) {
        fom_alert(kAlertWrongFormat, name, formname);
        return TD_FAILED;
    }
    if (in.size < kHead)
        return FIM_EEOF;
    // Older versions are accepted; only a number above VTX_VERSION is refused.
    if (be16(in.data + 10) > VTX_VERSION) {
        fom_alert(kAlertVersion, name);
        return TD_FAILED;
    }
    return 0;
}

// Finds the first chunk of type 0 and sets off and len only on success. The file must have at
// least kHead bytes, which vtx_head ensures, or the first subtraction would wrap.
int32_t vtx_find_text(const FileBytes& in, size_t* off, size_t* len)
{
    for (size_t at = kHead;;) {
        if (in.size - at < kChunkHead)
            return FIM_EEOF;
        const uint16_t type = be16(in.data + at);
        const uint32_t n = be32(in.data + at + 2);
        at += kChunkHead;
        // Compared by subtraction, because at never exceeds the size, while adding a length such
        // as 0xFFFFFFFF could overflow a 32-bit offset.
        if (in.size - at < n)
            return FIM_EEOF;
        if (type == 0) {
            *off = at;
            *len = n;
            return 0;
        }
        at += n;
    }
}

// A missing or too short default ruler is no error: the block stays zero and the result is 0.
int32_t get_default_hpb(CCS_HPB* phpb)
{
    std::memset(phpb, 0, sizeof *phpb);
    const MMPB* m = set_mmpb();
    if (!m || m->htr == 0)
        return 0;
    uint32_t size = 0;
    int32_t r = emm_size(m->htr, &size);
    if (r < 0)
        return r;
    CCS_RULER ru{};
    if (size < sizeof ru)
        return 0;
    if ((r = emm_get(m->htr, 0, sizeof ru, &ru)) < 0)
        return r;
    // The block lies behind the fixed ruler, its nltchr bytes and four bytes per tab. The tab
    // count is stored high byte first, hence be16.
    const uint32_t at = uint32_t(sizeof ru) + ru.nltchr + 4 * uint32_t(be16(reinterpret_cast<const uint8_t*>(&ru.ntabs)));
    if (at + sizeof *phpb > size)
        return 0;
    return emm_get(m->htr, at, sizeof *phpb, phpb);
}

// Must be called before each txt_trace, which changes the running style as it goes.
int32_t vtx_start(STYD* running, TCIB* pi)
{
    STYD d{};
    int32_t r = default_style(&d);
    if (r < 0)
        return r;
    pi->hdoc = pgm_gchdoc();
    pi->nfonts = 0;
    if ((r = dom_nfonts(0, &pi->nfonts)) < 0)
        return r;
    // Saved apart from the style because each style element overwrites the flags and may overwrite
    // the text colour.
    pi->tomflag = d.flags & 0x1000;
    pi->trast = d.trdef;
    STYD s = d;  // flags, fntnum, fheight and the colours start as the default style's
    s.vnum = 0x100;
    // Rulers compare their spacing with these zeros, so a first ruler without spacing causes no
    // extra style.
    s.cspace = s.wspace = 0;
    s.uover = 0;
    s.confac = 0;
    s.itoff = 0;
    s.resvd = 0;
    *running = s;
    return 0;
}

int32_t txt_trace(STYD* s, const TCIB* pi, const uint8_t* in, size_t size, TextSink& out, Progress* progress)
{
    Tracer t(s, pi, out, progress, size);
    return t.trace(in, size, 0);
}

// Expects a file vtx_head has accepted. A damaged stream ends as an alert and TD_FAILED, missing
// fonts go to onError, and other negative codes are returned as they are.
int32_t vtx_import(const FileBytes& in, TextSink& out, Progress* progress)
{
    size_t off = 0, len = 0;
    int32_t r = vtx_find_text(in, &off, &len);
    if (r < 0)
        return r;
    STYD running{};
    TCIB ctx{};
    if ((r = vtx_start(&running, &ctx)) < 0)
        return r;
    r = txt_trace(&running, &ctx, in.data + off, len, out, progress);
    if (r == 0) {
        // Whatever the old stream held must make a valid current one before it is pasted.
        uint32_t size = 0, hoff = 0;
        if ((r = txt_info(out.handle(), &size, &hoff)) < 0)
            return r;
        // The entries between the TXT header and hoff take eight bytes each, so 24 bytes mean
        // three. The validator gets this count along with the stream.
        const uint32_t nsty = (hoff - uint32_t(sizeof(TXT))) / 8;
        if (txt_validate(reinterpret_cast<const uint8_t*>(out.stream().data()), uint32_t(out.stream().size()), nsty) != 0)
            r = VTX_EBADFILE;
    }
    // A stream left half converted is no text: nothing of it stays.
    if (r < 0 && out.reset() < 0)
        return onError(0, 0, nullptr);
    if (r == VTX_EBADFILE) {
        fom_alert(kAlertWrongFormat, filename, formname);
        return TD_FAILED;
    }
    if (r == VTX_ENOFONTS)
        return onError(0, 0, nullptr);
    return r;
}
