// A text frame copied into a new vector frame of outlines: every shown character becomes a path
// object of its glyph's outline (an outlined character a line object before its fill), every
// underline a line object, shadows a pass of their own before the text. The new frame covers the
// text frame and every character box; the text frame stays, unselected.
//
// The objects and their boxes are gathered in memory and the new frame gets them in one write, so
// a failure leaves no half-converted frame: the new frame goes again and the text frame is
// selected as before.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "mstart.h"
#include "vector.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/format.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/textcopy.h"
#include "vxk/text.h"
#include "vxk/tree.h"

namespace vec {

namespace {

constexpr int32_t kUnscaled = 100000;
constexpr int32_t kStopped = -801;
constexpr int16_t kAlertNoDocument = 43;
constexpr uint8_t kSelected = 0x20;

// Applies a scale in 1/100000: v 2000 at s 50000 gives 1000. The unscaled case hands v back
// untouched.
int32_t scaled(int32_t v, int32_t s) { return s == kUnscaled ? v : qmul(v, s, kUnscaled); }

// Turns one point by the frame's matrix with the frame's cx and cy. The array is needed because
// mca_tmcalc works in place on a run of x, y pairs.
void turn(const FOIB* pf, int32_t* x, int32_t* y)
{
    int32_t pt[2] = {*x, *y};
    mca_tmcalc(pt, 1, pf->tm, pf->cx, pf->cy, nullptr);
    *x = pt[0];
    *y = pt[1];
}

// A glyph's outline, fetched once per font and character of a conversion.
struct Glyphs {
    // An empty vector records that the character has no outline, so the font is not asked again.
    // The pointers handed out stay good while the map grows, because unordered_map does not move
    // its elements on a rehash.
    std::unordered_map<int64_t, std::vector<int16_t>> map;
    // 0 and *path (null: no outline), or the font's error.
    int32_t get(int32_t hfnt, int16_t chr, const std::vector<int16_t>** path)
    {
        // The font handle sits above the low 16 bits, the character in them: font 5, character 65
        // gives 327745. The cast to uint16_t keeps a negative character from spilling its sign
        // into the font's part.
        const int64_t key = (int64_t{hfnt} << 16) | uint16_t(chr);
        auto it = map.find(key);
        if (it == map.end()) {
            int32_t hv = 0;
            // FNT_ENOOUTLINE is an answer, not a failure, and is remembered as an empty entry.
            // Other errors return before anything is stored, so a later call asks the font again.
            const int32_t r = fnt_glyph(hfnt, chr, &hv);
            if (r < 0 && r != FNT_ENOOUTLINE)
                return r;
            std::vector<int16_t> words;
            if (r >= 0) {
                uint32_t n = 0;
                void* p = nullptr;
                // A block that cannot be read leaves words empty and so counts as no outline. The
                // handle is released in either case.
                if (emm_read(hv, &p, &n) >= 0) {
                    words.assign(static_cast<int16_t*>(p), static_cast<int16_t*>(p) + n / 2);
                    emm_eread(hv);
                }
                emm_rel(hv);
                // Only whole commands up to the end word count; anything else is no outline.
                size_t k = 0;
                // Steps over 3 words for codes 0 and 1 and 7 for code 2. In {0, x, y, 1, x, y, 15}
                // k stops at 6 and seven words are kept. A cut-off last command carries k to or
                // past the size, and a lone 15 leaves k at 0; both are refused.
                while (k < words.size() && (words[k] == 0 || words[k] == 1 || words[k] == 2))
                    k += words[k] == 2 ? 7 : 3;
                if (k >= words.size() || words[k] != 15 || k == 0)
                    words.clear();
                else
                    words.resize(k + 1);
            }
            it = map.emplace(key, std::move(words)).first;
        }
        *path = it->second.empty() ? nullptr : &it->second;
        return 0;
    }
};

// Goes from the left edge of its cell to the right edge at height 0, so the cell's box alone sets
// where an underline lies and how long it is.
const int16_t kUnderline[7] = {0, 0, 0, 1, 16384, 0, 15};

}  // namespace

// What a conversion gathers: the objects in creation order, their boxes in 1/16384 of the text
// frame, and the union of the frame with every character box.
struct Outlines {
    // Objects of differing length lie end to end, and the box at index i belongs to the i-th
    // object. resize_frame walks both in step, so they must be appended together.
    std::vector<uint8_t> objs;
    std::vector<CLR> boxes;
    // Starting from the full text frame means the union can grow but never get smaller than that
    // frame.
    CLR uni{0, 0, uint32_t(kFull), uint32_t(kFull)};
    Glyphs glyphs;
    std::vector<int32_t> data;  // the 32-bit point stream of the object in the making
};

// Grows *pfr until it also covers clr. {0, 0, 16384, 16384} with {-100, 0, 500, 300} becomes
// {-100, 0, 16484, 16384}. The edges are summed in 64 bits, since a position plus an unsigned
// width can pass the 32-bit range.
void calc_frsize(CLR clr, CLR* pfr)
{
    const int64_t x0 = std::min<int64_t>(pfr->x, clr.x), y0 = std::min<int64_t>(pfr->y, clr.y);
    const int64_t x1 = std::max<int64_t>(int64_t{pfr->x} + pfr->w, int64_t{clr.x} + clr.w);
    const int64_t y1 = std::max<int64_t>(int64_t{pfr->y} + pfr->h, int64_t{clr.y} + clr.h);
    *pfr = CLR{int32_t(x0), int32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
}

// Takes a path point through two nested boxes: from 1/16384 of obj to 1/16384 of the frame, then
// to base units. With obj.x 4096, obj.w 8192, fr.x 1000 and fr.w 2000, x 8192 becomes 4096, then
// 8192 in the frame, then 2000.
void conv_to_base(int16_t x, int16_t y, CLR obj, CLR fr, int32_t* px, int32_t* py)
{
    *px = int32_t(fr.x + int64_t{qmul(obj.x + int64_t{qmul(x, obj.w, kFull)}, fr.w, kFull)});
    *py = int32_t(fr.y + int64_t{qmul(obj.y + int64_t{qmul(y, obj.h, kFull)}, fr.h, kFull)});
}

// The way back from conv_to_base: 2000 in that example gives 8192 again. It divides by the widths
// and heights of both boxes, so none may be 0; frame_box and conv_object keep them at 1 or more.
// Results beyond 16 bits are held at the limit.
void conv_to_vnr(int32_t x, int32_t y, CLR obj, CLR fr, int16_t* px, int16_t* py)
{
    *px = sat16(qmul(int64_t{qmul(int64_t{x} - fr.x, kFull, fr.w)} - obj.x, kFull, obj.w));
    *py = sat16(qmul(int64_t{qmul(int64_t{y} - fr.y, kFull, fr.h)} - obj.y, kFull, obj.h));
}

// Rewrites a 16-bit path as a 32-bit stream in base units, turned by ptm. The layout stays the
// same, a code followed by its points, so both forms are walked with the same steps of 3 and 7.
// The path must have an end word, as no length is passed.
int32_t transform_data(const int16_t* pvec, int32_t xoff, int32_t yoff, CLR obj, CLR fr, const int32_t* ptm,
                       std::vector<int32_t>& dat)
{
    int32_t tx, ty;
    // The turning point is given in path units like the outline and has to go through the same
    // conversion before it can be used with the converted points.
    conv_to_base(int16_t(xoff), int16_t(yoff), obj, fr, &tx, &ty);
    dat.clear();
    for (const int16_t* p = pvec;; p += *p == 2 ? 7 : 3) {
        // Whatever code ends the source, the stream is closed with 15.
        if (*p != 0 && *p != 1 && *p != 2) {
            dat.push_back(15);
            return 0;
        }
        const int n = *p == 2 ? 3 : 1;
        dat.push_back(*p);
        // Kept as an index, since the following push_back calls may move the vector's storage and
        // make a pointer stale.
        const size_t at = dat.size();
        for (int k = 0; k < n; ++k) {
            int32_t x, y;
            conv_to_base(p[1 + 2 * k], p[2 + 2 * k], obj, fr, &x, &y);
            dat.push_back(x);
            dat.push_back(y);
        }
        mca_tmcalc(dat.data() + at, uint32_t(n), ptm, -tx, -ty, nullptr);
    }
}

struct MLR {
    int32_t xmin, ymin, xmax, ymax;
};

// The box begins inside out, so the first point sets all four sides. The control points of a
// Bezier piece count as well: the curve lies within their hull, so the box can be larger than the
// curve but not smaller. A path without points would leave the box inside out.
void get_minmax(const int32_t* pvec, MLR* pmlr)
{
    *pmlr = MLR{200000000, 200000000, -200000000, -200000000};
    for (const int32_t* p = pvec; *p == 0 || *p == 1 || *p == 2; p += *p == 2 ? 7 : 3)
        for (int k = 0; k < (*p == 2 ? 3 : 1); ++k) {
            pmlr->xmin = std::min(pmlr->xmin, p[1 + 2 * k]);
            pmlr->xmax = std::max(pmlr->xmax, p[1 + 2 * k]);
            pmlr->ymin = std::min(pmlr->ymin, p[2 + 2 * k]);
            pmlr->ymax = std::max(pmlr->ymax, p[2 + 2 * k]);
        }
}

// Turns base-unit limits into a box in 1/16384 of the frame. A level line has equal ymin and ymax
// and would get height 0; the floor of 1 keeps conv_to_vnr from dividing by it.
void conv_object(CLR* pclr, MLR fm, CLR fr)
{
    *pclr = CLR{qmul(int64_t{fm.xmin} - fr.x, kFull, fr.w), qmul(int64_t{fm.ymin} - fr.y, kFull, fr.h),
                uint32_t(std::max(1, qmul(int64_t{fm.xmax} - fm.xmin, kFull, fr.w))),
                uint32_t(std::max(1, qmul(int64_t{fm.ymax} - fm.ymin, kFull, fr.h)))};
}

// Writes the points of plong over those of pword and leaves the codes alone. pword must therefore
// already hold the path that plong was made from.
void conv_32to16data(const int32_t* plong, int16_t* pword, CLR obj, CLR fr)
{
    // Both steps read the code at pword, so plong has to advance before pword does.
    for (; *pword == 0 || *pword == 1 || *pword == 2; plong += *pword == 2 ? 7 : 3, pword += *pword == 2 ? 7 : 3)
        for (int k = 0; k < (*pword == 2 ? 3 : 1); ++k)
            conv_to_vnr(plong[1 + 2 * k], plong[2 + 2 * k], obj, fr, &pword[1 + 2 * k], &pword[2 + 2 * k]);
}

namespace {

// One path object appended: its header (box fields filled by resize_frame), the path of pvec
// turned and placed through the cell box obj, its box in 1/16384 of the frame. min: the least
// width and height of the box.
void add_object(Outlines& out, const int16_t* pvec, size_t nwords, int32_t xoff, int32_t yoff, CLR obj, CLR fr,
                const int32_t* tm, VOH head, int32_t min, bool widen)
{
    // The path is turned first and measured afterwards, because the box has to enclose the turned
    // outline and not the upright cell.
    transform_data(pvec, xoff, yoff, obj, fr, tm, out.data);
    MLR m;
    get_minmax(out.data.data(), &m);
    CLR box;
    conv_object(&box, m, fr);
    // The minimum is applied before the points are converted, so they are expressed in the
    // enlarged box and keep their true place. The box grows only to the right and downwards.
    box.w = std::max<uint32_t>(box.w, uint32_t(min));
    box.h = std::max<uint32_t>(box.h, uint32_t(min));
    head.type = 4;
    // The length covers the header and all words, the end word included. resize_frame uses it to
    // find the next object.
    head.nxtoff = uint32_t(sizeof(VOH) + 2 * nwords);
    const size_t at = out.objs.size();
    // Growing the buffer can move it, so the pointer to the words is taken only afterwards.
    out.objs.resize(at + head.nxtoff);
    std::memcpy(out.objs.data() + at, &head, sizeof head);
    int16_t* words = reinterpret_cast<int16_t*>(out.objs.data() + at + sizeof head);
    // The copy supplies the codes and the end word that conv_32to16data goes by, so it has to come
    // first.
    std::memcpy(words, pvec, 2 * nwords);
    conv_32to16data(out.data.data(), words, box, fr);
    out.boxes.push_back(box);
    // Characters widen the union, underlines do not.
    if (widen)
        calc_frsize(box, &out.uni);
}

// The frame's box as the conversion measures against: never of no width or height.
CLR frame_box(const FOIB* pf)
{
    return CLR{pf->fr.x, pf->fr.y, std::max<uint32_t>(pf->fr.w, 1), std::max<uint32_t>(pf->fr.h, 1)};
}

}  // namespace

// pp keeps the address of pord, so the caller's ORD must live as long as pp. The standard record
// is copied into it if there is one. Without a document, or if the view cannot be read, the master
// flag stays off.
void init_popb(POPB* pp, ORD* pord)
{
    *pp = POPB{};
    if (const ORD* s = ord_std())
        *pord = *s;
    pp->pord = pord;
    pp->hdoc = pgm_gchdoc();
    int16_t view = 0;
    pp->sflags = pp->hdoc && pgm_gview(pp->hdoc, &view) >= 0 && view == 1 ? POPB_MASTER : 0;
}

// Sets just the frame handle and the least line width; text_frinfo must follow before the record
// can be used for drawing.
void init_foib(FOIB* pf, CLR, ORD, FRD frd)
{
    *pf = FOIB{};
    pf->hfrh = frd.hfrh;
    pf->f_minlwidth = 1;
}

// Fills pf and works out the scales in 1/100000. A frame 3000 wide whose text was laid out for
// 2000 gets xscale 150000; with yscale 100000, scalefac is their geometric mean, 122474.
int32_t text_frinfo(POPB* pp, FOIB* pf)
{
    int32_t r = ::ploc_frinfo(pp, pf);
    if (r < 0)
        return r;
    // A text laid out for another size than the frame's is shown scaled to the frame.
    if ((pf->sstat & 0x40) && pf->type == RK_FTX) {
        FTX ftx{};
        LDS lds{};
        if ((r = emm_get(pf->hdat, 0, sizeof ftx, &ftx)) < 0 || (ftx.lds && (r = emm_get(ftx.lds, 0, sizeof lds, &lds)) < 0))
            return r;
        // Without line data, or with a zero layout size, the scales from ploc_frinfo stay and no
        // division by 0 can happen.
        if (lds.fwidth && lds.fheight) {
            pf->xscale = qmul(kUnscaled, pf->fr.w, lds.fwidth);
            pf->yscale = qmul(kUnscaled, pf->fr.h, lds.fheight);
            pf->scalefac = int32_t(std::sqrt(double(pf->xscale) * double(pf->yscale)));
        }
    }
    return 0;
}

// Adds one line object for each entry of hlst. The entries are copied out first, so the block is
// closed again before any object is built.
int32_t draw_udl(POPB*, FOIB* pf, int32_t hlst, int16_t sflag, Outlines& out)
{
    std::vector<UDLD> list;
    {
        void* p = nullptr;
        uint32_t n = 0;
        const int32_t r = emm_read(hlst, &p, &n);
        if (r < 0)
            return r;
        list.resize(n / sizeof(UDLD));
        std::memcpy(list.data(), p, list.size() * sizeof(UDLD));
        emm_eread(hlst);
    }
    const CLR fr = frame_box(pf);
    for (const UDLD& u : list) {
        int32_t x = u.x1, y = u.y;
        // The shadow offset is added before scaling, so it is scaled along with the text.
        if (sflag && u.shflg) {
            x += u.shadx;
            y += u.shady;
        }
        const int32_t len = scaled(int32_t(int64_t{u.x2} - u.x1), pf->xscale);
        x = scaled(x, pf->xscale);
        y = scaled(y, pf->yscale);
        // Only the middle of the line is turned here, then x goes back by half the length. With x
        // 100 and len 400 the middle is 300; if it turns to 500, x becomes 300. add_object later
        // tilts the line about that middle.
        if (pf->tflag) {
            int32_t cx = x + len / 2;
            turn(pf, &cx, &y);
            x = cx - len / 2;
        }
        const int32_t w = get_lwidthvnr(scaled(std::max(u.width, 0), pf->yscale), int32_t(fr.w), int32_t(fr.h));
        const CLR box{qmul(x, kFull, fr.w), qmul(y, kFull, fr.h), uint32_t(std::max(qmul(len, kFull, fr.w), 1)),
                      uint32_t(std::max(w, 1))};
        VOH head{};
        head.ldef.ftype = 2;
        head.ldef.width = uint16_t(std::clamp(w, 0, 0xFFFF));
        // In the shadow pass srdef is used, except that an rdef with spec 2 is kept.
        head.lrdef = (!sflag || u.rdef.spec == 2) ? u.rdef : u.srdef;
        // A minimum of 500 keeps the box of a thin line from being nearly flat.
        add_object(out, kUnderline, 7, 8192, 8192, box, fr, pf->tm, head, 500, false);
    }
    return 0;
}

// Makes one pass over the lines, for shadows if sflag is set and otherwise for the text. Within a
// line the objects of hbulst come first, then the characters, then those of hfulst, and that order
// is kept in the new frame.
int32_t draw_text2(POPB* pp, FOIB* pf, int16_t sflag, Outlines& out)
{
    LFPB lf{};
    int16_t junk = 0;
    int32_t r = init_lfpb(pp, pf, &lf, sflag, &junk);
    if (r < 0)
        return r;
    uint32_t tsize = 0, toff = 0;
    LDS lds{};
    if ((r = txt_info(lf.htxt, &tsize, &toff)) < 0 || (r = emm_get(lf.hlds, 0, sizeof lds, &lds)) < 0)
        return r;
    if (int64_t{tsize} == lds.txtstart)
        return PGO_NOCONTENT;
    int32_t ctxt = 0, clds = 0;
    // The error returns below must drop both copies; the end of the function does so for the
    // normal course and for errors in the loop.
    if ((r = pgo_textcopies(&lf, pf->hfrh, &ctxt, &clds)) < 0)
        return r;
    const CLR fr = frame_box(pf);
    uint8_t* text = nullptr;
    uint8_t* lines = nullptr;
    uint32_t tbytes = 0, lsize = 0;
    {
        void* a = nullptr;
        if ((r = emm_read(lf.htxt, &a, &tbytes)) < 0) {
            pgo_dropcopies(ctxt, clds);
            return r;
        }
        text = static_cast<uint8_t*>(a);
        // If the second block cannot be opened, the first has to be closed here, as the common
        // cleanup is not reached.
        if ((r = emm_write(lf.hlds, &a, &lsize)) < 0) {
            emm_eread(lf.htxt);
            pgo_dropcopies(ctxt, clds);
            return r;
        }
        lines = static_cast<uint8_t*>(a);
    }
    // line also counts lines that are passed over, as xpar1 and xpar2 are line numbers from the
    // start. The size test stops at a record that would run past the block.
    for (uint32_t pos = sizeof(LDS), line = 0; r >= 0 && pos + sizeof(LDSD) <= lsize; ++line) {
        LDSD d;
        std::memcpy(&d, lines + pos, sizeof d);
        // A negative xpar2 means up to the last line. The shadow pass takes only lines flagged
        // LF_SHADOW.
        const bool wanted = (sflag == 0 || (d.flags & LF_SHADOW)) && pf->xpar1 <= int32_t(line) &&
                            (int32_t(line) <= pf->xpar2 || pf->xpar2 < 0);
        if (wanted) {
            LNSEP sep{};
            const uint32_t flags = sflag ? (LNS_BOXES | LNS_SHADOW | LNS_CHARS | LNS_UNDERLINES | LNS_SHADOWED)
                                         : (LNS_BOXES | LNS_CHARS | LNS_UNDERLINES | LNS_INLINE);
            r = tfm_lnsep(reinterpret_cast<LDS*>(lines), reinterpret_cast<LDSD*>(lines + pos), text + toff, flags, &lf,
                          nullptr, &sep, nullptr);
            CLR box = sflag ? sep.sosize : sep.losize;
            box.x = scaled(box.x, pf->xscale);
            // Limiting the unsigned width before the cast keeps a huge value from turning
            // negative.
            box.w = uint32_t(scaled(int32_t(std::min<uint32_t>(box.w, INT32_MAX)), pf->xscale));
            box.y = scaled(box.y, pf->yscale);
            box.h = uint32_t(scaled(int32_t(std::min<uint32_t>(box.h, INT32_MAX)), pf->yscale));
            const bool shown = r >= 0 && box.w && box.h;
            if (shown && sep.hbulst)
                r = draw_udl(pp, pf, sep.hbulst, sflag, out);
            if (shown && r >= 0 && sep.hchrtab) {
                void* a = nullptr;
                uint32_t tabsize = 0;
                if ((r = emm_read(sep.hchrtab, &a, &tabsize)) >= 0) {
                    const uint8_t* tab = static_cast<const uint8_t*>(a);
                    // No style offset is expected to equal this value, so the first character
                    // loads its style. Neighbours sharing a style offset then reuse the style and
                    // its matrix.
                    uint32_t last = ~0u;
                    CHRS s{};
                    int32_t tm[4] = {0x10000, 0, 0, 0x10000};
                    int32_t yoff = 8192;
                    for (uint32_t i = 0; r >= 0 && i < d.nchars && (uint64_t{i} + 1) * sizeof(CHRD) <= tabsize; ++i) {
                        CHRD c;
                        std::memcpy(&c, tab + i * sizeof(CHRD), sizeof c);
                        if (c.os != last) {
                            // The style lies in the same table as the characters, at an offset
                            // read from it, so it is checked before the copy. The break still
                            // passes through the closing and releasing below.
                            if (uint64_t{c.os} + sizeof(CHRS) > tabsize) {
                                r = TFM_EBADLINE;
                                break;
                            }
                            std::memcpy(&s, tab + c.os, sizeof s);
                            last = c.os;
                            // yoff is the height in the cell about which the character is turned:
                            // its base if itoff is set, otherwise the middle.
                            yoff = s.itoff ? s.base : 8192;
                            pgo_tmatrix(nullptr, 0, 0, -s.itoff, 0, tm);
                            ploc_mergetm(pf->tm, tm);
                        }
                        if ((sflag && !s.shflg) || c.chr == 0)
                            continue;
                        const std::vector<int16_t>* glyph = nullptr;
                        // The font is asked for chr plus 32, so 33 fetches character 65. An error
                        // ends the loop through its condition, while a character without outline
                        // is just skipped.
                        if ((r = out.glyphs.get(s.hfnt, int16_t(c.chr + 32), &glyph)) < 0 || !glyph)
                            continue;
                        const int32_t w = scaled(int32_t(std::min<uint32_t>(s.width, INT32_MAX)), pf->xscale);
                        const int32_t h = scaled(int32_t(std::min<uint32_t>(s.height, INT32_MAX)), pf->yscale);
                        int64_t cx = c.xpos, cy = c.ypos;
                        if (sflag) {
                            cx += s.shadx;
                            cy += s.shady;
                        }
                        // The turning height in scaled units: h 200 with yoff 12288 gives 150.
                        const int32_t b = qmul(h, yoff, kFull);
                        int32_t px = scaled(int32_t(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX)), pf->xscale) + w / 2;
                        int32_t py = scaled(int32_t(std::clamp<int64_t>(cy, INT32_MIN, INT32_MAX)), pf->yscale) + b;
                        // px and py are the turning point, not the cell's corner. Only this point
                        // moves with the frame here; subtracting w / 2 and b then gives an upright
                        // cell, which add_object turns about the same point.
                        if (pf->tflag)
                            turn(pf, &px, &py);
                        const CLR cell{qmul(int64_t{px} - w / 2, kFull, fr.w), qmul(int64_t{py} - b, kFull, fr.h),
                                       uint32_t(std::max(qmul(w, kFull, fr.w), 1)),
                                       uint32_t(std::max(qmul(h, kFull, fr.h), 1))};
                        const RDEF area = sflag ? s.srdef : s.trdef;
                        const RDEF lin = !sflag ? s.ordef : (s.ordef.spec == 2 ? s.ordef : s.srdef);
                        VOH head{};
                        head.ldef.ftype = 1;
                        // The line object goes in before the fill, at twice outw. A line is
                        // centred on the outline and the fill then covers its inner half: outw 40
                        // gives a width of 80, of which 40 stay visible outside.
                        if (s.olflg) {
                            VOH o = head;
                            o.ldef.width = uint16_t(std::clamp(
                                get_lwidthvnr(2 * std::max<int32_t>(s.outw, int32_t(pf->f_minlwidth)), int32_t(fr.w),
                                              int32_t(fr.h)),
                                0, 0xFFFF));
                            o.ldef.ljoin = 2;
                            o.ardef = area;
                            o.ardef.spec = 2;
                            o.lrdef = lin;
                            if (s.olflg < 0)
                                o.lrdef.spec = 2;
                            add_object(out, glyph->data(), glyph->size(), 8192, yoff, cell, fr, tm, o, 1, true);
                        }
                        head.ardef = area;
                        head.lrdef = lin;
                        head.lrdef.spec = 2;
                        add_object(out, glyph->data(), glyph->size(), 8192, yoff, cell, fr, tm, head, 1, true);
                    }
                    emm_eread(sep.hchrtab);
                }
            }
            if (shown && r >= 0 && sep.hfulst)
                r = draw_udl(pp, pf, sep.hfulst, sflag, out);
            // The tables belong to this line and are released even if the line was not shown or an
            // error came up. An earlier error is not overwritten.
            for (int32_t h : {sep.hchrtab, sep.hbulst, sep.hfulst, sep.hsflst})
                if (h && emm_rel(h) < 0 && r >= 0)
                    r = EMM_ECLEANUP;
            // tfm_lnsep was given the record itself and may have changed it, so the step to the
            // next line is taken from a fresh copy.
            std::memcpy(&d, lines + pos, sizeof d);
        }
        // An offset of 0 marks the last line; without this test the loop would stay on it.
        if (d.offset == 0)
            break;
        pos += d.offset;
    }
    // All three calls are made before any result is looked at, so one failure does not keep the
    // others from running.
    const int32_t e1 = emm_eread(lf.htxt), e2 = emm_ewrite(lf.hlds), e3 = pgo_dropcopies(ctxt, clds);
    if (r >= 0 && (e1 < 0 || e2 < 0 || e3 < 0))
        r = EMM_ECLEANUP;
    return r == kStopped ? PGO_ABORTED : r;
}

// Runs the shadow pass over all lines before the text pass, so no shadow comes after a character
// of another line. An error or a stop in the first pass leaves out the second.
int32_t draw_text(POPB* pp, FOIB* pf, Outlines& out)
{
    int32_t r = dom_echeck(pf->hfrh);
    if (r == 1)
        return PGO_NOCONTENT;
    if (r < 0)
        return r;
    pf->xpar1 = 0;
    pf->xpar2 = -1;
    r = draw_text2(pp, pf, 1, out);
    if (r >= 0 && r != PGO_ABORTED)
        r = draw_text2(pp, pf, 0, out);
    return r;
}

namespace {

// The new frame's box from the union, its objects' boxes from the box list, the objects written
// into its group behind the header.
int32_t resize_frame(int32_t hcvg, int32_t hogr, Outlines& out)
{
    FRH f;
    int32_t r = emm_get(hcvg, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // The distance between oxpos, oypos and xpos, ypos is noted now and added to the new position:
    // 1000 and 990 with a new xpos of 900 give 890.
    const int64_t dx = int64_t{f.oxpos} - f.xpos, dy = int64_t{f.oypos} - f.ypos;
    const int64_t dw = f.owidth ? int64_t{f.owidth} - f.width : f.width;
    const int64_t dh = f.oheight ? int64_t{f.oheight} - f.height : f.height;
    // Converts from 1/16384 of the old frame to base units. It reads f by reference, so f must
    // keep its old box until all objects are done.
    auto base = [&](CLR c) {
        return CLR{int32_t(f.xpos + int64_t{qmul(c.x, f.width, kFull)}), int32_t(f.ypos + int64_t{qmul(c.y, f.height, kFull)}),
                   uint32_t(std::max(1, qmul(c.w, f.width, kFull))), uint32_t(std::max(1, qmul(c.h, f.height, kFull)))};
    };
    const CLR nb = base(out.uni);
    uint32_t at = 0;
    for (const CLR& c : out.boxes) {
        const CLR b = base(c);
        VOH v;
        std::memcpy(&v, out.objs.data() + at, sizeof v);
        // Boxes are restated against the new frame. If the old frame is 16384 wide at 0 and the
        // new one starts at -100 with width 16484, an object at -100 with width 500 gets xpos 0
        // and a width of about 497.
        v.xpos = sat16(qmul(int64_t{b.x} - nb.x, kFull, nb.w));
        v.ypos = sat16(qmul(int64_t{b.y} - nb.y, kFull, nb.h));
        v.width = satu16(qmul(b.w, kFull, nb.w));
        v.height = satu16(qmul(b.h, kFull, nb.h));
        std::memcpy(out.objs.data() + at, &v, sizeof v);
        at += v.nxtoff;
    }
    OGR g;
    if ((r = emm_get(hogr, 0, sizeof g, &g)) < 0)
        return r;
    const uint32_t head = uint32_t(sizeof g + 8 * uint64_t{g.nsub});
    const int16_t end = 255;
    // The group is enlarged first, then receives the objects and the end word 255. The frame
    // header is written last, so the frame takes its new box only once its objects are in place.
    if ((r = emm_resz(hogr, uint32_t(head + out.objs.size() + 2), nullptr)) < 0 ||
        (!out.objs.empty() && (r = emm_put(hogr, head, uint32_t(out.objs.size()), out.objs.data())) < 0) ||
        (r = emm_put(hogr, uint32_t(head + out.objs.size()), 2, &end)) < 0)
        return r;
    f.xpos = nb.x;
    f.ypos = nb.y;
    f.width = nb.w;
    f.height = nb.h;
    f.oxpos = int32_t(nb.x + dx);
    f.oypos = int32_t(nb.y + dy);
    f.owidth = uint32_t(nb.w + dw);
    f.oheight = uint32_t(nb.h + dh);
    return emm_put(hcvg, 0, sizeof f, &f);
}

// The page of the current view, or its error reported.
int32_t current_page(int32_t* hspgh)
{
    const int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, hspgh);
    if (r == -21)
        fom_alert(kAlertNoDocument);
    else if (r < 0)
        fom_stat(r);
    return r;
}

// Lends type and wrmode to the shared pmmpb for the one call and puts the old values back before
// the result is tested, so a failure does not leave them changed. A wrmode of -1 keeps the current
// one.
int32_t frame_create(int32_t* hfrh, const CLR* frclr, int16_t type, int16_t wrmode, const char* frname)
{
    MMPB* mm = pmmpb;
    const int16_t kind = mm->ftype, mode = mm->wrmode;
    mm->ftype = type;
    if (wrmode != -1)
        mm->wrmode = wrmode;
    int32_t r = dom_crframe(hfrh, frclr->x, frclr->y, int32_t(frclr->w), int32_t(frclr->h), mm);
    mm->ftype = kind;
    mm->wrmode = mode;
    if (r < 0 || !frname)
        return r;
    // The name goes behind the existing block with its closing zero, and the header flag is set
    // only after it has been stored.
    uint32_t size = 0;
    const uint32_t n = uint32_t(std::strlen(frname) + 1);
    FRH f;
    if ((r = emm_size(*hfrh, &size)) < 0 || (r = emm_resz(*hfrh, size + n, nullptr)) < 0 ||
        (r = emm_put(*hfrh, size, n, frname)) < 0 || (r = emm_get(*hfrh, 0, sizeof f, &f)) < 0)
        return r;
    f.hd.sstat |= 0x80;
    return emm_put(*hfrh, 0, sizeof f, &f);
}

// Changes the one selection bit and keeps the others, then marks the frame through dom_mark.
int32_t set_selected(int32_t hfrh, bool on)
{
    FRH f;
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    f.hd.gstat = uint8_t(on ? f.hd.gstat | kSelected : f.hd.gstat & ~kSelected);
    if ((r = emm_put(hfrh, 0, sizeof f, &f)) < 0)
        return r;
    return dom_mark(hfrh);
}

// Everything of the conversion after the new frame exists.
int32_t fill_frame(const FRD& text, const FRH& th, int32_t hcvg)
{
    FRH f;
    int32_t r = emm_get(hcvg, 0, sizeof f, &f);
    if (r < 0)
        return r;
    f.hd.gstat |= kSelected;
    // The text frame's turn is already worked into the points, so an angle here would turn them
    // twice.
    f.angle = 0;
    if ((r = emm_put(hcvg, 0, sizeof f, &f)) < 0)
        return r;
    int32_t hogr = 0;
    if ((r = dom_frdata(hcvg, &hogr)) < 0)
        return r;
    OGR g{};
    if ((r = emm_get(hogr, 0, sizeof g, &g)) < 0)
        return r;
    g.bestw = th.width;
    g.besth = th.height;
    // With nsub 0 the objects start directly behind the header, where resize_frame computes their
    // place.
    g.nsub = 0;
    g.resvd = 0;
    const int16_t end = 255;
    // Leaves a valid empty group, header and end word, before the conversion begins.
    if ((r = emm_resz(hogr, sizeof g + 2, nullptr)) < 0 || (r = emm_put(hogr, 0, sizeof g, &g)) < 0 ||
        (r = emm_put(hogr, sizeof g, 2, &end)) < 0)
        return r;
    // The vectors and the glyph map may throw. Turning that into an error code lets
    // ConvertVtxFrame remove the new frame as for any other failure.
    try {
        Outlines out;
        POPB pp;
        ORD o{};
        FOIB pf;
        init_popb(&pp, &o);
        init_foib(&pf, CLR{}, o, text);
        if ((r = text_frinfo(&pp, &pf)) < 0)
            return r;
        r = draw_text(&pp, &pf, out);
        if (r < 0)
            return r;
        return resize_frame(hcvg, hogr, out);
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}

}  // namespace

// Finds the page before anything is changed, so a missing document leaves the selection alone. The
// new frame is linked to the page only after it has been filled.
int32_t ConvertVtxFrame(FRD frd)
{
    int32_t hspgh = 0;
    int32_t r = current_page(&hspgh);
    if (r < 0)
        return r;
    FRH th;
    if ((r = emm_get(frd.hfrh, 0, sizeof th, &th)) < 0 || (r = set_selected(frd.hfrh, false)) < 0)
        return r;
    pgo_rdmark(reinterpret_cast<HWND>(-1));
    const CLR box{th.xpos, th.ypos, th.width, th.height};
    int32_t hcvg = 0;
    if ((r = frame_create(&hcvg, &box, 2, 3, nullptr)) >= 0) {
        if ((r = fill_frame(frd, th, hcvg)) >= 0 && (r = dsm_link(hcvg, hspgh)) >= 0)
            return 0;
        // If the new frame cannot be removed either, -16 replaces the first error.
        if (dsm_odelete(hcvg) < 0)
            r = -16;
    }
    // The text frame is selected again, as it was.
    set_selected(frd.hfrh, true);
    pgo_rdmark(reinterpret_cast<HWND>(-1));
    return r;
}

// The frame is deleted even if unlinking failed; the unlink error is the one reported when both
// fail.
int32_t frame_delete(int32_t hspgh, int32_t hfrh)
{
    int32_t r = dsm_unlink(hfrh, hspgh);
    const int32_t d = dsm_odelete(hfrh);
    return r < 0 ? r : d < 0 ? d : 0;
}

// Works on the frame held in the module-wide fr, which keeps its handle afterwards.
int32_t DeleteVecFrame()
{
    int32_t hspgh = 0;
    const int32_t r = current_page(&hspgh);
    if (r < 0)
        return r;
    return frame_delete(hspgh, fr.hfrh);
}

}  // namespace vec
