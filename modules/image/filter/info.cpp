// "Bitmap Information": a picture frame's size, resolution, type and name, and the histogram of
// each of its channels, drawn by the module's "NRV_HISTOGRAM" window class.

#include <algorithm>
#include <array>
#include <string>
#include <cstdio>
#include <cstring>
#include <vector>

#include "filter.h"
#include "filterres.h"
#include "vxk/drvdlg.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"
#include "vxwin/window.h"

namespace {

constexpr char kClass[] = "NRV_HISTOGRAM";
constexpr uint16_t kPictureFrame = 0x0F02;
constexpr int16_t kCounting = 23, kArrow = 0;

// What the histogram window shows; its window data.
struct HSGPAR {
    int32_t hdat;  // 256 counts per channel
    int16_t idx;   // the channel shown
    int16_t type;  // the picture's kind
};

// The picture's tone tables by channel; memory only.
struct IDSC {
    // The pointers lead into blocks that ToneTables keeps locked, or to the identity table, so
    // they must not be used after its release().
    int16_t esize;
    const uint8_t* prtlt;
    const uint8_t* pgtlt;
    const uint8_t* pbtlt;
    const uint8_t* pktlt;
};

constexpr int16_t kMono = 0, kDuo = 1, kGrey = 16, kPalette = 17, kRgb = 48, kCmyk = 51;

// Locks the picture's tone tables (mode 1) or lets them go again (mode 0). A channel without a
// table of its own uses the first one; without any, the identity.
class ToneTables {
public:
    ~ToneTables() { release(); }
    int32_t open(int32_t hbmh, IDSC* d)
    {
        // Fills d with a usable table for each of the four channels, starting from the identity
        // and replacing it where the picture's list has a table. Only a header that cannot be read
        // is an error; a missing or unreadable table just keeps its fallback.
        BMH b{};
        int32_t r = emm_get(hbmh, 0, sizeof b, &b);
        if (r < 0)
            return r;
        const uint8_t* linear = static_cast<const uint8_t*>(ras_lintt()->pbase);
        const uint8_t* t[4] = {linear, linear, linear, linear};
        uint32_t n = 0;
        if (b.hltlt && dsm_lstnum(b.hltlt, &n) >= 0) {
            for (uint32_t i = 0; i < std::min<uint32_t>(n, 4); ++i) {
                // Table i serves channel i only when the list has one for each channel.
                if ((i == 1 || i == 2) && n <= 1)
                    break;
                if (i == 3 && n <= 3)
                    break;
                int32_t h = 0;
                uint32_t size = 0;
                void* adr = nullptr;
                if (dsm_lstsub(b.hltlt, i, &h) < 0 || !h || emm_read(h, &adr, &size) < 0)
                    continue;
                // Noted before the size check, so that a block too short to hold 256 entries after
                // its TLT header is still unlocked by release().
                locked_.push_back(h);
                if (size >= sizeof(TLT) + 256)
                    t[i] = static_cast<const uint8_t*>(adr) + sizeof(TLT);
            }
            // With a single table in the list, channels 1 to 3 all take table 0; with three
            // tables, only channel 3 does.
            for (int i = 1; i < 4; ++i)
                if (t[i] == linear && n >= 1 && t[0] != linear)
                    t[i] = t[0];
        }
        *d = IDSC{0, t[0], t[1], t[2], t[3]};
        return 0;
    }
    void release()
    {
        for (int32_t h : locked_)
            emm_eread(h);
        locked_.clear();
    }

private:
    std::vector<int32_t> locked_;
};

// The counts of part 0, walked with its own size and element size: channels x 256.
int32_t count_pixels(int32_t hbmh, int channels, const uint8_t* const tables[4], std::vector<uint32_t>& counts)
{
    // The caller passes counts already zeroed and with channels x 256 entries, since this only
    // adds to them. Each pixel byte goes through its channel's tone table first, so the histogram
    // shows the toned values and not the stored ones.
    BMH b{};
    uint32_t size = 0;
    int32_t r = emm_get(hbmh, 0, sizeof b, &b);
    if (r < 0 || (r = emm_size(hbmh, &size)) < 0)
        return r;
    // The block holds the header, then nparts 4-byte handles, then the BMHD leaves. The sum is
    // made in 64 bits so that a large nparts cannot wrap around and pass the check.
    if (b.nparts == 0 || size < sizeof(BMH) + 4 * uint64_t{b.nparts})
        return -1;
    std::vector<uint8_t> block(size);
    if ((r = emm_get(hbmh, 0, size, block.data())) < 0)
        return r;
    int32_t part = 0;
    std::memcpy(&part, block.data() + sizeof(BMH), 4);
    // The placement leaf of part 0 gives its size.
    uint32_t w = 0, h = 0;
    bool found = false;
    for (size_t at = sizeof(BMH) + 4 * size_t{b.nparts}; at + sizeof(BMHD) <= size; at += sizeof(BMHD)) {
        BMHD d{};
        std::memcpy(&d, block.data() + at, sizeof d);
        if (d.roff == 0) {
            w = d.width;
            h = d.height;
            found = true;
            break;
        }
    }
    if (!found)
        return -1;
    BMP p{};
    void* adr = nullptr;
    uint32_t psize = 0;
    if ((r = emm_get(part, 0, sizeof p, &p)) < 0)
        return r;
    // Element size 3 goes with both three and four channels, and such pixels still take 4 bytes
    // each in a row.
    const uint32_t esize = channels == 1 ? 1 : 3;
    if (p.esize != esize)
        return -1;
    // One-byte rows are padded to a multiple of 4: a width of 5 gives a stride of 8.
    const uint64_t stride = esize == 1 ? (uint64_t{w} + 3) & ~uint64_t{3} : uint64_t{w} * 4;
    // From here the part is locked, so any new early return below needs its own emm_eread.
    if ((r = emm_read(part, &adr, &psize)) < 0)
        return r;
    const auto* px = static_cast<const uint8_t*>(adr) + sizeof(BMP);
    // Counts only the whole rows the block really holds, even if the leaf claims more. A stride of
    // 0, from a width of 0, gives no rows and avoids the division.
    const uint64_t rows = psize < sizeof(BMP) || stride == 0 ? 0 : std::min<uint64_t>(h, (psize - sizeof(BMP)) / stride);
    static constexpr int kRgbBytes[3] = {1, 2, 3};
    for (uint64_t y = 0; y < rows; ++y) {
        const uint8_t* row = px + y * stride;
        for (uint32_t x = 0; x < w; ++x) {
            if (channels == 1) {
                ++counts[tables[0][row[x]]];
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                // With three channels, byte 0 of each 4-byte pixel is skipped and channels 0 to 2
                // are bytes 1 to 3; with four channels, channel and byte number agree.
                const int byte = channels == 3 ? kRgbBytes[c] : c;
                ++counts[size_t(c) * 256 + tables[c][row[4 * x + byte]]];
            }
        }
    }
    emm_eread(part);
    return 0;
}

// Lives on the stack of info_vrgframe for as long as the dialog runs. The histogram window points
// into hsg, so this must not be moved or copied elsewhere meanwhile.
struct InfoState {
    FRD frd{};
    HSGPAR hsg{};
    HWND previous = nullptr;
};

void set_number(HWND dlg, int id, uint32_t v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%u", v);
    SetDlgItemTextA(dlg, id, t);
}

void set_string(HWND dlg, int id, int string)
{
    char t[80] = "";
    LoadStringA(_hModule, UINT(string), t, sizeof t);
    SetDlgItemTextA(dlg, id, t);
}

// The frame's name, stored after its header and handle list.
std::string frame_name(int32_t hfrh)
{
    FRH f{};
    uint32_t size = 0;
    if (emm_get(hfrh, 0, sizeof f, &f) < 0 || emm_size(hfrh, &size) < 0)
        return {};
    const uint64_t at = sizeof(FRH) + 4 * uint64_t{f.nsub};
    if (at >= size)
        return {};
    // The extra zero byte ends the string even when the stored name has no terminator of its own.
    std::vector<char> t(size - at + 1, 0);
    if (emm_get(hfrh, uint32_t(at), uint32_t(size - at), t.data()) < 0)
        return {};
    return std::string(t.data());
}

void vrg_initdialog(HWND dlg, InfoState* st)
{
    // Fills the text fields first and the histogram last, so a failure while counting still leaves
    // size, type and name on show. The plane buttons start disabled and are enabled only once the
    // counts are stored; until then hsg.hdat stays 0 and the histogram draws nothing.
    int16_t esize = 0, kind = 0;
    uint32_t w = 0, h = 0;
    const int32_t hbmh = st->frd.hdat;
    for (int id = IDC_PLANE0; id <= IDC_PLANE3; ++id)
        EnableWindow(GetDlgItem(dlg, id), FALSE);
    FRH f{};
    if (pic_info(hbmh, &esize, &kind, &w, &h) < 0 || emm_get(st->frd.hfrh, 0, sizeof f, &f) < 0)
        return;
    {
        // The block limits the guard's lifetime to the two conversions that use the slot.
        MeasureSlotGuard slot(MEA_BASE2);
        mca_mset(MEA_BASE2, 254, 10000);
        const uint32_t mw = mca_mu(f.width, MEA_BASE, MEA_BASE2, 0, 0);
        const uint32_t mh = mca_mu(f.height, MEA_BASE, MEA_BASE2, 0, 0);
        char t[48];
        // A frame side that converts to 0 is shown as 0 and never reaches mca_qmul.
        std::snprintf(t, sizeof t, "%d x %d", mw ? mca_qmul(1000, int32_t(w), int32_t(mw)) : 0,
                      mh ? mca_qmul(1000, int32_t(h), int32_t(mh)) : 0);
        SetDlgItemTextA(dlg, IDC_DPI, t);
    }
    SetDlgItemTextA(dlg, IDC_NAME, frame_name(st->frd.hfrh).c_str());
    int text = IDS_RGB, channels = 3;
    // Four bytes per pixel is the default, kept for RGB, CMYK and any kind without a case below.
    uint64_t bytes = uint64_t{w} * h * 4;
    switch (kind) {
    case kMono:
    case kDuo:
        text = kind == kMono ? IDS_MONO : IDS_DUO;
        // One bit per pixel, rounded up to whole bytes and then to 4 bytes per row: a width of 33
        // needs 5 bytes and takes 8.
        bytes = (((uint64_t{w} + 7) / 8 + 3) & ~uint64_t{3}) * h;
        channels = 0;
        break;
    case kGrey:
    case kPalette:
        text = kind == kGrey ? IDS_GREY : IDS_PALETTE;
        bytes = ((uint64_t{w} + 3) & ~uint64_t{3}) * h;
        channels = kind == kGrey ? 1 : 0;
        break;
    case kCmyk:
        text = IDS_CMYK;
        channels = 4;
        break;
    default: break;
    }
    set_number(dlg, IDC_WIDTH, w);
    set_number(dlg, IDC_HEIGHT, h);
    // Shown in units of 1000 bytes, rounded down: 640 x 480 in RGB is 1228800 bytes and shows
    // 1228.
    set_number(dlg, IDC_SIZE, uint32_t(std::min<uint64_t>(bytes / 1000, UINT32_MAX)));
    set_string(dlg, IDC_TYPE, text);
    // Mono, duo and palette pictures have no histogram, so their plane buttons stay disabled.
    if (channels == 0)
        return;

    IDSC d{};
    ToneTables tables;
    int32_t hcounts = 0;
    // 1024 bytes hold the 256 four-byte counts of one channel. On failure the destructor of tables
    // unlocks whatever open() had locked.
    if (tables.open(hbmh, &d) < 0 || emm_alloc(uint32_t(channels) * 1024, 0, &hcounts, nullptr) < 0)
        return;
    std::vector<uint32_t> counts(size_t(channels) * 256, 0);
    const uint8_t* const t[4] = {d.prtlt, d.pgtlt, d.pbtlt, d.pktlt};
    usi_mset(kCounting);
    int32_t r = count_pixels(hbmh, channels, t, counts);
    usi_mset(kArrow);
    tables.release();
    // hsg.hdat has not been set yet, so the block has to be released here; neither the dialog nor
    // info_vrgframe would do it.
    if (r < 0 || emm_put(hcounts, 0, uint32_t(counts.size() * 4), counts.data()) < 0) {
        emm_rel(hcounts);
        return;
    }
    for (int i = 0; i < channels; ++i)
        EnableWindow(GetDlgItem(dlg, IDC_PLANE0 + i), TRUE);
    CheckRadioButton(dlg, IDC_PLANE0, IDC_PLANE3, IDC_PLANE0);
    // Buttons for planes the picture lacks are hidden. Four channels keep the captions the dialog
    // already has.
    if (channels == 1) {
        for (int id = IDC_PLANE0 + 1; id <= IDC_PLANE3; ++id)
            ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
        set_string(dlg, IDC_PLANE0, IDS_BLACK);
    } else if (channels == 3) {
        ShowWindow(GetDlgItem(dlg, IDC_PLANE3), SW_HIDE);
        set_string(dlg, IDC_PLANE0, IDS_RED);
        set_string(dlg, IDC_PLANE0 + 1, IDS_GREEN);
        set_string(dlg, IDC_PLANE0 + 2, IDS_BLUE);
    }
    st->hsg = HSGPAR{hcounts, 0, kind};
    HWND hist = GetDlgItem(dlg, IDC_HISTOGRAM);
    // The window gets a pointer to hsg, not a copy, so a later change of idx needs only a repaint.
    SetWindowLongA(hist, GWL_USERDATA, LONG_PTR(&st->hsg));
    InvalidateRect(hist, nullptr, TRUE);
}

INT_PTR CALLBACK InfoDlg(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Set by WM_INITDIALOG and used by the later messages. Being static, it serves one open dialog
    // at a time.
    static InfoState* st = nullptr;
    switch (msg) {
    case WM_INITDIALOG:
        st = reinterpret_cast<InfoState*>(lp);
        fom_formadj(dlg, -1);
        st->previous = usi_sthwnd(dlg);
        vrg_initdialog(dlg, st);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (id >= IDC_PLANE0 && id <= IDC_PLANE3 && st) {
            // The plane ids are consecutive, so the third button, id 17, selects channel 2.
            st->hsg.idx = int16_t(id - IDC_PLANE0);
            InvalidateRect(GetDlgItem(dlg, IDC_HISTOGRAM), nullptr, TRUE);
            return TRUE;
        }
        if ((id == IDOK || id == IDCANCEL) && st) {
            // The window loses its pointer before the counts are released, so a late repaint finds
            // nothing to draw. Zeroing hdat then keeps info_vrgframe from releasing the block a
            // second time.
            SetWindowLongA(GetDlgItem(dlg, IDC_HISTOGRAM), GWL_USERDATA, 0);
            if (st->hsg.hdat)
                emm_rel(st->hsg.hdat);
            st->hsg.hdat = 0;
            usi_sthwnd(st->previous);
            EndDialog(dlg, 1);
            return TRUE;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}

COLORREF channel_colour(int16_t type, int16_t idx)
{
    // A COLORREF has red in its lowest byte, so 0x0000FF is red and 0xFF0000 blue. The
    // four-channel pens are black, cyan, yellow and magenta in index order.
    static constexpr COLORREF kRgbPens[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    static constexpr COLORREF kCmykPens[4] = {0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    if (type == kGrey)
        return 0;
    if (type == kCmyk)
        return kCmykPens[std::clamp<int>(idx, 0, 3)];
    return kRgbPens[std::clamp<int>(idx, 0, 2)];
}

void hsg_paint(HWND hwnd, HDC dc)
{
    const auto* p = reinterpret_cast<const HSGPAR*>(GetWindowLongA(hwnd, GWL_USERDATA));
    if (!p || !p->hdat)
        return;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const int right = rc.right, bottom = rc.bottom;
    HPEN grey = CreatePen(PS_SOLID, 1, 0x808080);
    // The first SelectObject returns the DC's own pen, which goes back in at the end, because a
    // pen must not be deleted while it is selected.
    HGDIOBJ old = SelectObject(dc, grey);
    MoveToEx(dc, 0, bottom, nullptr);
    LineTo(dc, 0, 0);
    LineTo(dc, right, 0);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 9, 10, nullptr);
    LineTo(dc, 9, bottom - 10);
    LineTo(dc, right - 10, bottom - 10);
    std::array<uint32_t, 256> c{};
    HPEN pen = CreatePen(PS_SOLID, 1, channel_colour(p->type, p->idx));
    SelectObject(dc, pen);
    if (emm_get(p->hdat, uint32_t(p->idx) * 1024, 1024, c.data()) >= 0) {
        const uint32_t max = *std::max_element(c.begin(), c.end());
        // A channel without counts draws no bars.
        if (max) {
            // Scales 256 values to the width between the margins and the largest count to the full
            // height. In a 276 x 121 client area, value 255 lands at x = 265 and the largest count
            // rises 100 pixels. In a narrower window several values share a column and the tallest
            // bar shows.
            const double xs = (right - 20) / 256.0, ys = (bottom - 21) / double(max);
            for (int v = 0; v < 256; ++v) {
                const int x = int(v * xs + 10);
                MoveToEx(dc, x, bottom - 11, nullptr);
                LineTo(dc, x, bottom - 11 - int(c[size_t(v)] * ys));
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteObject(grey);
}

LRESULT CALLBACK HistogramProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: SetWindowLongA(hwnd, GWL_USERDATA, 0); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint must run even when there is nothing to draw, since it validates the area;
        // otherwise WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        hsg_paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

bool register_histogram()
{
    WNDCLASSA wc{};
    // The bars are scaled to the client area, so any change of size has to repaint the whole
    // window.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HistogramProc;
    wc.hInstance = _hModule;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    return RegisterClassA(&wc) != 0;
}

// Windows refuses this while a window of the class still exists, so the dialog has to be closed
// first.
void unregister_histogram() { UnregisterClassA(kClass, _hModule); }

int32_t info_vrgframe()
{
    InfoState st;
    // The type check matters because the dialog reads frd.hdat as a bitmap header.
    if (xmd_fframe(kPictureFrame, 0, &st.frd) == 1 || st.frd.type != RK_BMH)
        return 0;
    DialogBoxParamA(_hModule, MAKEINTRESOURCEA(IDD_INFO), usi_gthwnd(), InfoDlg, LPARAM(&st));
    // Covers a dialog that ended without passing through its OK or Cancel branch, which sets hdat
    // to 0.
    if (st.hsg.hdat)
        emm_rel(st.hsg.hdat);
    return 0;
}
