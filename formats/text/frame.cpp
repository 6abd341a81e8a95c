// The driver skeleton: exec, the paths around readers and writers, progress, the frame's name.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "mstart.h"
#include "textdrv.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/drvdlg.h"
#include "vxk/events.h"
#include "vxk/files.h"
#include "vxk/fsel.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxwin/files.h"
#include "vxwin/resources.h"

// Carries a text import or export from the selected frame through the file dialog to the driver's
// own reader or writer, and supplies the helpers these use. td_init comes first, since it loads
// the ids and the file type name that the alerts show. A reader collects control codes and text in
// a TextSink, whose object td_paste completes and inserts into the frame's text. The dialog state
// and the chosen file name are shared by the whole file, and the name can also become the frame's
// name.
char formname[260] = "";
char filename[260] = "";

namespace {

constexpr int16_t kAlertNoFrame = 20;
constexpr int16_t kAlertManyFrames = 22;
constexpr int16_t kAlertFrameEmpty = 64;
constexpr int16_t kTextPath = 4;
constexpr int16_t kTextType = 4;
constexpr uint16_t kTextMask = FRM_TEXT | 0x0F00;
constexpr uint8_t kNamed = 0x80;  // frame header sstat: a name follows the sub-object handles

XFSPB fsel{};
char title[260] = "";
char extensions[7][FSEL_PATHLEN] = {};

// Measure slot 4 set for one conversion and given back.
int32_t through_slot4(int32_t v, int32_t mul, int32_t div)
{
    int32_t omul = 0, odiv = 0;
    mca_mget(MEA_BASE2, &omul, &odiv);
    mca_mset(MEA_BASE2, mul, div);
    const int32_t r = mca_m(v, MEA_BASE2, MEA_BASE, 0, 0);
    mca_mset(MEA_BASE2, omul, odiv);
    return r;
}

void put_be32(std::string& s, uint32_t v)
{
    // The highest byte goes first: 0x01020304 is stored as 01 02 03 04. The shift must be signed,
    // because the loop ends when it falls to -8.
    for (int sh = 24; sh >= 0; sh -= 8)
        s.push_back(char(v >> sh));
}

// The one selected text frame of the current page, prepared for the operation; 0 or TD_CANCEL
// after the user was told.
int32_t find_frame(bool import, const TextDriver& d, FRD* frd)
{
    int32_t hpg = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hpg);
    if (r >= 0)
        r = fre_one(hpg, kTextMask, FRS_SELECTED, frd);
    if (r >= 0) {
        // Such an export only checks that the frame has text, where an answer of 1 means empty.
        // Imports and the other exports go through fre_change instead.
        if (!import && d.export_needs_text) {
            r = dom_echeck(frd->hfrh);
            if (r == 1) {
                fom_alert(kAlertFrameEmpty);
                return TD_CANCEL;
            }
        } else {
            r = fre_change(frd);
        }
    }
    if (r == FRE_MANY)
        fom_alert(kAlertManyFrames, formname);
    else if (r == FRE_NOFRAME)
        fom_alert(kAlertNoFrame, formname);
    else if (r < 0)
        fom_stat(r);
    // Anything but 0 stops the operation, so td_exec goes on only with a frame that passed its
    // check.
    return r == 0 ? 0 : TD_CANCEL;
}

}  // namespace

int32_t td_init(XM_EDIS* xm, uint32_t id)
{
    const int32_t r = mst_initids(xm, id, 0);
    if (r < 0)
        return r;
    fim_ftname(kTextType, formname, sizeof formname);
    fsel.ppath = &set_spb()->paths[kTextPath];
    return 0;
}

int32_t td_exec(const TextDriver& d, int16_t sub)
{
    const bool import = sub == 0;
    char fullpath[FSEL_PATHLEN] = "";
    fsel.sort = set_spb()->sort[kTextPath];
    fsel.pfspec = fullpath;
    FRD frd{};
    // The frame is settled before the file dialog opens, so the user is not asked for a file that
    // has nowhere to go.
    if (find_frame(import, d, &frd) != 0)
        return TD_CANCEL;
    LoadStringA(_hModule, import ? d.import_title : d.export_title, title, sizeof title);
    fsel.phd = title;
    fsel.flags = uint16_t(sub);
    fsel.pfname = filename;
    fsel.npaths = 1;
    // fsel outlives this call but docdir does not, so the path is set afresh each time and never
    // left pointing at an earlier call's folder.
    fsel.ppath = &set_spb()->paths[kTextPath];
    // An export offers the document's name and folder, not the file chosen last.
    char docdir[1][FSEL_PATHLEN] = {};
    if (!import && d.next > 0 && mst_exportname(d.exts[0], filename, docdir[0]) && docdir[0][0])
        fsel.ppath = docdir;
    // The limit matches the seven rows of extensions; further ones of the driver are not offered.
    fsel.next = std::min<int16_t>(d.next, 7);
    for (int16_t i = 0; i < fsel.next; ++i)
        std::snprintf(extensions[i], sizeof extensions[i], "%s", d.exts[i]);
    fsel.pext = extensions;
    fsel.sext = 0;
    if (fim_xfsel(&fsel) != 0)
        return TD_CANCEL;
    // The sort order is kept only once a file was chosen; cancelling the dialog leaves the stored
    // one.
    set_spb()->sort[kTextPath] = fsel.sort;
    if (d.settings && !d.settings(sub))
        return TD_CANCEL;
    if (d.busy)
        usi_mset(USI_BUSY);
    const int32_t r = import ? d.import(&frd, fullpath) : d.eksport(&frd, fullpath);
    evn_update(0);
    usi_mset(USI_ARROW);
    return r;
}

// A meter or text field that cannot be had is marked -1 and skipped from then on, so the
// conversion runs without its display.
Progress::Progress(uint16_t text_id, int16_t width)
{
    if (sta_alloc(1, 200, 1, &meter_) < 0)
        meter_ = -1;
    if (sta_alloc(0, width, 1, &text_) < 0)
        text_ = -1;
    char s[100] = "";
    LoadStringA(_hModule, text_id, s, sizeof s);
    if (text_ >= 0)
        sta_text(text_, s);
}

Progress::~Progress()
{
    if (text_ >= 0)
        sta_rel(text_);
    if (meter_ >= 0)
        sta_rel(meter_);
}

void Progress::show(size_t done, size_t total)
{
    if (meter_ < 0 || total == 0)
        return;
    // Whole percentages, rounded down: 1 of 3 gives 33. The meter is touched only when this number
    // changes, so show can be called often.
    const int pct = int(done * 100 / total);
    if (pct == pct_)
        return;
    pct_ = pct;
    sta_meter(meter_, int16_t(pct));
}

// The sink owns its object to the end, so a handle taken from it is good only while the sink lives
// and is not reset.
TextSink::~TextSink()
{
    if (h_)
        dsm_odelete(h_);
}

int32_t TextSink::create(int32_t hdoc)
{
    hdoc_ = hdoc;
    return dsm_ocreate(RK_TXT, 0, &h_);
}

int32_t TextSink::reset()
{
    s_.clear();
    if (h_)
        dsm_odelete(h_);
    // Cleared before create, so that the destructor does not delete the old object again if no new
    // one can be made.
    h_ = 0;
    return create(hdoc_);
}

int32_t TextSink::style(const STYD& s)
{
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = emm_write(h_, &p, &size);
    if (r < 0)
        return r;
    uint8_t* pt = nullptr;
    uint32_t off = 0, idx = 0;
    r = txt_style(h_, &s, nullptr, hdoc_, &pt, &off, &idx, nullptr);
    // Write access ends before the result is looked at, so a failed txt_style gives it back too.
    emm_ewrite(h_);
    if (r < 0)
        return r;
    put(CC_STYLE);
    put(0);
    // The text holds only the style's index; the style itself was handed to the object by
    // txt_style.
    put_be32(s_, idx);
    return 0;
}

// Appends a ruler code: its size, the justification, the margins, the tab count and the tabs, with
// numbers high byte first. The size covers four bytes for each tab and must fit in 16 bits, as
// only its two low bytes are written.
void TextSink::ruler(uint16_t just, int32_t lmg, int32_t rmg, int32_t limg, const int32_t* tabs, size_t ntabs)
{
    const size_t size = sizeof(CCS_RULER) + 4 * ntabs;
    put(CC_RULER);
    put(0);
    put(uint8_t(size >> 8));
    put(uint8_t(size));
    put(0x00);
    put(0xFE);
    put(uint8_t(just >> 8));
    put(uint8_t(just));
    for (int32_t v : {0, lmg, rmg, limg, 0, 0})
        put_be32(s_, uint32_t(v));
    put(uint8_t(ntabs >> 8));
    put(uint8_t(ntabs));
    put_be32(s_, 0);
    put_be32(s_, 0);
    for (size_t i = 0; i < ntabs; ++i)
        put_be32(s_, uint32_t(tabs[i]));
}

// Moves the collected bytes into the object, at the offset txt_info gives, after resizing it to
// end exactly behind them. Until then the text exists only in s_, so the handle must not be pasted
// before this has succeeded. An empty text is only resized.
int32_t TextSink::finish()
{
    uint32_t size = 0, off = 0;
    int32_t r = txt_info(h_, &size, &off);
    if (r < 0)
        return r;
    if ((r = emm_resz(h_, uint32_t(off + s_.size()), nullptr)) < 0)
        return r;
    return s_.empty() ? 0 : emm_put(h_, off, uint32_t(s_.size()), s_.data());
}

STYD plain_style(uint16_t fntnum)
{
    STYD s{};
    s.vnum = 0x100;
    s.flags = 0x600F00;
    s.fntnum = fntnum;
    s.fheight = uint32_t(through_slot4(0xB040, 1, 10000));
    s.uoff = 20000;
    s.uwidth = 3000;
    s.confac = 90000;
    s.trdef = RDEF{4, 0, 0, 0, 0};
    s.ordef = s.trdef;
    return s;
}

// The ratio 254 to 14400 is that of 25.4 millimetres to the 1440 twips in an inch.
int32_t td_twips(int32_t twips) { return through_slot4(twips, 254, 14400); }

uint32_t td_halfpoints(uint32_t hp)
{
    // Sizes above 65535 are held there, which also keeps the conversion to a signed number from
    // turning negative.
    const int32_t size = through_slot4(int32_t(std::min<uint32_t>(hp, 0xFFFF)), 1, 10000);
    return uint32_t(double(size) * 1879.9997);
}

uint32_t td_fheight_hp(uint32_t fheight)
{
    // The inverse of td_halfpoints measures one step from a size of 10000, so that the rounding
    // inside that conversion hardly counts. The result goes to the nearest half-point, and a step
    // of 0 gives 0 instead of a division by zero.
    const double per_hp = double(td_halfpoints(10000)) / 10000.0;
    return per_hp > 0 ? uint32_t(std::lround(double(fheight) / per_hp)) : 0;
}

// Fetches the style in two steps, first its handle and then its contents. A zero handle counts as
// a bad stream, and on failure *s keeps its old value.
int32_t td_text_style(int32_t htxt, uint32_t n, STYD* s)
{
    int32_t hsty = 0;
    int32_t r = dsm_lstsub(htxt, n, &hsty);
    if (r < 0)
        return r;
    STY sty{};
    if (hsty == 0 || (r = emm_get(hsty, 0, sizeof sty, &sty)) < 0)
        return hsty == 0 ? TXT_EBADSTREAM : r;
    *s = sty.sd;
    return 0;
}

// Splits a font name into family and style. The longest suffix is tried first: "Times Bold Italic"
// must give Times with both flags, while trying " Italic" first would leave the family "Times
// Bold".
TdFace td_face(uint16_t fntnum)
{
    char name[260] = "";
    dom_fntname(0, fntnum, name, nullptr);
    TdFace f;
    f.family = name;
    for (auto [suffix, bold, italic] : {std::tuple{" Bold Italic", true, true}, std::tuple{" Bold", true, false},
                                        std::tuple{" Italic", false, true}}) {
        const size_t n = std::strlen(suffix);
        // The name must be longer than the suffix, so the family never becomes empty by the cut.
        if (f.family.size() > n && f.family.compare(f.family.size() - n, n, suffix) == 0) {
            f.family.resize(f.family.size() - n);
            f.bold = bold;
            f.italic = italic;
            break;
        }
    }
    return f;
}

// Reads the whole file in one go and closes it whether or not the reading worked. An empty file is
// a success that leaves *bytes as it was, so callers pass an empty string.
int32_t td_read_file(const char* fspec, std::string* bytes)
{
    char path[FSEL_PATHLEN];
    std::snprintf(path, sizeof path, "%s", fspec);
    int fh = -1;
    int32_t r = fim_bfopen(path, 0, &fh, 0);
    if (r < 0)
        return r;
    int32_t size = 0;
    r = fim_fsize(fh, &size);
    if (r >= 0 && size > 0) {
        bytes->resize(size_t(size));
        r = fim_fread(fh, uint32_t(size), bytes->data());
    }
    fim_fclose(fh);
    return r < 0 ? r : 0;
}

int32_t td_paste(FRD* frd, int32_t hdst, int32_t insoff, TextSink& out, const PasteWay& way)
{
    int32_t r = out.finish();
    if (r < 0)
        return onError(r, 0, nullptr);
    uint32_t before = 0, after = 0;
    txt_info(hdst, &before, nullptr);
    int32_t first = 0;
    // If the start of the chain cannot be found, the frame itself stands in for it.
    if (pip_start(frd->hfrh, &first, nullptr) < 0)
        first = frd->hfrh;
    if (way.mark_first)
        pip_mark(first, 0);
    r = xmd_tpaste(frd->hfrh, hdst, out.handle(), insoff);
    // The mark is set before the result is checked, so it is made even when the paste failed.
    if (!way.mark_first)
        pip_mark(first, 0);
    if (r < 0)
        return onError(r, 0, nullptr);
    txt_info(hdst, &after, nullptr);
    const int32_t named = way.keep_name ? first : frd->hfrh;
    FRH f{};
    const bool has_name = emm_get(named, 0, sizeof f, &f) >= 0 && (f.hd.sstat & kNamed);
    // An existing name survives only if the driver asked to keep it and the first frame has one;
    // otherwise the chosen file's name is set.
    if (!(way.keep_name && has_name) && (r = set_frame_name(named, filename)) < 0)
        return onError(r, 0, nullptr);
    if (way.hyphenate)
        xmd_thyphen(hdst, insoff, insoff + int32_t(after - before));
    return TD_DONE;
}

int32_t td_export_range(FRD* frd, int32_t* phtxt, uint32_t* pstart, uint32_t* pend)
{
    int32_t start = 0, end = 0, resv[2] = {};
    // Any answer but 0 cancels and leaves *pstart and *pend unset. Negative offsets are raised to
    // 0 before they become unsigned.
    if (xmd_texport(frd->hfrh, phtxt, &start, &end, &resv[0], &resv[1]) != 0)
        return TD_CANCEL;
    *pstart = uint32_t(std::max(start, 0));
    *pend = uint32_t(std::max(end, 0));
    return 0;
}

int32_t td_export_styled(FRD* frd, const char* fspec, uint16_t text_id, int16_t width, StyledWriter write,
                         int create_alert)
{
    return td_export(frd, fspec, [&](int32_t htxt, const uint8_t* p, uint32_t start, uint32_t end, std::string* file) {
        // Made inside the callback, so the display lasts just as long as the writer runs.
        Progress progress(text_id, width);
        return write(htxt, p, start, end, file, &progress);
    }, create_alert);
}

int32_t set_frame_name(int32_t hfrh, const char* name)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    // The name sits behind the header and its four-byte sub-object handles. With two handles and
    // the name "a.txt", it starts 8 bytes after the header and takes 6 bytes with its terminator.
    const uint32_t base = uint32_t(sizeof(FRH) + 4 * size_t(f.nsub));
    const size_t n = std::strlen(name);
    if (n == 0) {
        f.hd.sstat &= uint8_t(~kNamed);
        if ((r = emm_resz(hfrh, base, nullptr)) < 0)
            return r;
    } else {
        f.hd.sstat |= kNamed;
        if ((r = emm_resz(hfrh, uint32_t(base + n + 1), nullptr)) < 0 ||
            (r = emm_put(hfrh, base, uint32_t(n + 1), name)) < 0)
            return r;
    }
    // The flag is stored last, once the size and name are in place, so a failure above does not
    // leave the header announcing a name that was not written. Only this one byte of the header is
    // rewritten.
    return emm_put(hfrh, offsetof(GSH, sstat), 1, &f.hd.sstat);
}

int32_t td_refuse(int n, bool show)
{
    if (show)
        mst_alert(n);
    return TD_FAILED;
}

// Translates the effect bits one by one and drops those without a counterpart. Code 0x84 with
// slant gives 0x01, 0x04 and 0x40, together 0x45.
uint32_t td_effects(uint32_t code, bool slant)
{
    uint32_t f = 0;
    if (code & 0x4)
        f |= 0x01;
    if (code & 0x80)
        f |= 0x04;
    if (code & 0x10)
        f |= 0x08;
    if (code & 0x20)
        f |= 0x10;
    if (slant)
        f |= 0x40;
    return f;
}

int32_t onError(int32_t stat, int fh, const char*)
{
    usi_mset(USI_ARROW);
    // A handle of 0 stands for no open file; any other is closed here, so the caller must not
    // close it again.
    if (fh)
        fim_fclose(fh);
    // A status of 0 would not read as an error, so it is reported as -1.
    fom_stat(stat == 0 ? -1 : stat);
    return TD_FAILED;
}
