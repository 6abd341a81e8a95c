// Device modes of our printers: the defaults, what a program's device mode changes, the page
// geometry and device capabilities that follow from one, and the properties dialog.
//
// Every setting lives in the public fields (dmDriverExtra 0), so the 148 bytes a program stores are
// the whole device mode; a device mode is read only for the settings its dmFields name, and values
// the printer does not offer are replaced by the nearest it does.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dlg_internal.h"
#include "print_internal.h"
#include "vxwin/controls.h"
#include "vxwin/dialogs.h"
#include "vxwin/rcdefs.h"
#include "vxwin/strings.h"

namespace vxwin::print {
namespace {

// One built-in paper. Width and length are in 1/100 mm with the paper upright, so A4 is 21000 by
// 29700; a device mode holds tenths of a millimetre, and set_form converts.
struct StandardForm {
    const char* name;
    const char* media;  // the CUPS (PWG) media name
    short paper;
    int width, length;
};

const StandardForm kStandard[] = {
    {"A3", "iso_a3_297x420mm", DMPAPER_A3, 29700, 42000},
    {"A4", "iso_a4_210x297mm", DMPAPER_A4, 21000, 29700},
    {"A5", "iso_a5_148x210mm", DMPAPER_A5, 14800, 21000},
    {"B4", "jis_b4_257x364mm", DMPAPER_B4, 25700, 36400},
    {"B5", "jis_b5_182x257mm", DMPAPER_B5, 18200, 25700},
    {"Letter", "na_letter_8.5x11in", DMPAPER_LETTER, 21590, 27940},
    {"Legal", "na_legal_8.5x14in", DMPAPER_LEGAL, 21590, 35560},
    {"Tabloid", "na_ledger_11x17in", DMPAPER_TABLOID, 27940, 43180},
};

// The user size starts as A4.
constexpr int kUserWidth = 2100, kUserLength = 2970;

// True when both size fields are named and reach kUserMin. There is no upper limit here:
// merge_devmode cuts a larger size to kUserMax.
bool user_size_in(const DEVMODEA& dm) {
    return (dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth >= kUserMin &&
           dm.dmPaperLength >= kUserMin;
}

// A name that fills its whole field has no terminator, so the length is looked for within n bytes
// only.
std::string fixed_string(const BYTE* s, size_t n) {
    const auto* c = reinterpret_cast<const char*>(s);
    return std::string(c, strnlen(c, n));
}

// Copies at most n - 1 bytes into the cleared field, so the result always ends in a zero and a
// longer name is cut. n must be at least 1.
void put_fixed_string(BYTE* dst, size_t n, std::string_view s) {
    std::memset(dst, 0, n);
    std::memcpy(dst, s.data(), std::min(s.size(), n - 1));
}

// A user size keeps the size the device mode holds, when it holds one.
void set_form(DEVMODEA& dm, const PaperForm& f) {
    dm.dmPaperSize = f.paper;
    put_fixed_string(dm.dmFormName, sizeof dm.dmFormName, f.name);
    // The test looks at the size values, not at dmFields, so callers with a new user size must
    // store it before they call this.
    if (f.custom && dm.dmPaperWidth >= kUserMin && dm.dmPaperLength >= kUserMin) return;
    // 1/100 mm become tenths, rounded: Letter's 21590 gives 2159. The cap keeps a long form within
    // a short.
    dm.dmPaperWidth = static_cast<short>(std::min(32767, (f.width + 5) / 10));
    dm.dmPaperLength = static_cast<short>(std::min(32767, (f.length + 5) / 10));
}

int user_index(const Printer& p) {
    for (size_t i = 0; i < p.forms.size(); ++i)
        if (p.forms[i].custom) return static_cast<int>(i);
    return -1;
}

// The form a device mode names: by paper code, then by form name, then by size.
int find_form(const Printer& p, const DEVMODEA& dm) {
    // Each step that finds nothing falls through to the next, so a paper code the printer lacks
    // can still be met by its name or size.
    const int n = static_cast<int>(p.forms.size());
    // DMPAPER_USER does not identify one form: user_form carries it, and paper_code returns it for
    // any paper it cannot place. Such forms are told apart by name or size below.
    if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0 && dm.dmPaperSize != DMPAPER_USER)
        for (int i = 0; i < n; ++i)
            if (p.forms[size_t(i)].paper == dm.dmPaperSize) return i;
    if (dm.dmFields & DM_FORMNAME) {
        const std::string name = fixed_string(dm.dmFormName, sizeof dm.dmFormName);
        if (!name.empty())
            for (int i = 0; i < n; ++i)
                if (cp1252_iequal(p.forms[size_t(i)].name, name)) return i;
    }
    // Sizes match within 1 mm each way, and the first form in the printer's order wins. 2105 by
    // 2970 tenths is 21050 by 29700, 50 off A4's width, so it counts as A4. The user form is
    // skipped because its size is only a starting value.
    if ((dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth > 0 && dm.dmPaperLength > 0)
        for (int i = 0; i < n; ++i) {
            const PaperForm& f = p.forms[size_t(i)];
            if (!f.custom && std::abs(f.width - dm.dmPaperWidth * 10) <= 100 &&
                std::abs(f.length - dm.dmPaperLength * 10) <= 100)
                return i;
        }
    // A size no form has is the user size, where the printer offers one.
    if (user_size_in(dm)) return user_index(p);
    // Callers treat -1 differently: merge_devmode leaves the form as it was, page_setup takes the
    // printer's default, and fill_props selects the first entry.
    return -1;
}

// The supported resolution nearest to what dmPrintQuality (and dmYResolution) ask for; a quality
// code picks among them from the lowest (draft) to the highest.
size_t pick_resolution(const Printer& p, const DEVMODEA& dm, size_t fallback) {
    // The result is an index into p.resolutions, which must not be empty. An absent or zero
    // quality leaves the fallback in force.
    if (!(dm.dmFields & DM_PRINTQUALITY) || dm.dmPrintQuality == 0) return fallback;
    const auto& rs = p.resolutions;
    if (dm.dmPrintQuality < 0) {
        // Sorts indexes rather than the resolutions themselves, so the answer still fits the
        // printer's own list. With 300, 600 and 1200 dpi, draft and low give 300, medium gives 600
        // and high 1200; with only two, medium is the higher.
        std::vector<size_t> order(rs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rs[a].x < rs[b].x; });
        switch (dm.dmPrintQuality) {
        case DMRES_DRAFT:
        case DMRES_LOW: return order.front();
        case DMRES_MEDIUM: return order[order.size() / 2];
        case DMRES_HIGH: return order.back();
        default: return fallback;
        }
    }
    const int x = dm.dmPrintQuality;
    // Without a usable dmYResolution the request is taken as square.
    const int y = (dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0 ? dm.dmYResolution : x;
    size_t best = fallback;
    long best_d = -1;
    for (size_t i = 0; i < rs.size(); ++i) {
        // A difference across counts four times one down. For 600 by 600, an offered 300x600
        // scores 1200 and 600x1200 scores 600, so the second wins. On a tie the earlier entry
        // stays.
        const long d = std::labs(long(rs[i].x) - x) * 4 + std::labs(long(rs[i].y) - y);
        if (best_d < 0 || d < best_d) best = i, best_d = d;
    }
    return best;
}

// The resolution a device mode stands for, with the printer's default where it names none.
size_t current_resolution(const Printer& p, const DEVMODEA& dm) { return pick_resolution(p, dm, p.default_resolution); }

// Pixels of a length in 1/100 mm at dpi: the paper rounded, margins rounded up so that the
// printable area never reaches into them.
int px_round(int v, int dpi) { return static_cast<int>((int64_t(v) * dpi + 1270) / 2540); }
// An inch is 2540 of these units. A margin of 420 at 600 dpi is 99.2 pixels: this gives 100 where
// px_round would give 99. The product is taken in 64 bits so it cannot overflow.
int px_ceil(int v, int dpi) { return static_cast<int>((int64_t(v) * dpi + 2539) / 2540); }

}  // namespace

// Fills in only name, media, code and size; margins and the custom flag stay as PaperForm
// initializes them.
std::vector<PaperForm> standard_forms() {
    std::vector<PaperForm> out;
    for (const StandardForm& f : kStandard) {
        PaperForm pf;
        pf.name = f.name, pf.media = f.media, pf.paper = f.paper, pf.width = f.width, pf.length = f.length;
        out.push_back(std::move(pf));
    }
    return out;
}

// The starting size is in tenths of a millimetre, hence the factor 10. The custom flag, not the
// name or code, is what marks the form whose size comes from the device mode.
PaperForm user_form() {
    PaperForm pf;
    pf.name = "User size";
    pf.paper = DMPAPER_USER;
    pf.width = kUserWidth * 10, pf.length = kUserLength * 10;
    pf.custom = true;
    return pf;
}

// Empty when the code is not in the table.
std::string standard_name(short paper) {
    for (const StandardForm& f : kStandard)
        if (f.paper == paper) return f.name;
    return {};
}

// The media name is tried against the whole table before any size is compared. Sizes are in 1/100
// mm and may differ by 1 mm each way; what matches neither becomes DMPAPER_USER.
short paper_code(std::string_view media, int width, int length) {
    // The class and name part ("iso_a4_") decides; the size in the name may be rounded.
    for (const StandardForm& f : kStandard) {
        // "iso_a4_210x297mm" is cut after its last underscore to "iso_a4_". Keeping that
        // underscore stops a longer name that merely begins with "iso_a4" from matching.
        const std::string_view m = f.media;
        if (media.starts_with(m.substr(0, m.rfind('_') + 1))) return f.paper;
    }
    for (const StandardForm& f : kStandard)
        if (std::abs(f.width - width) <= 100 && std::abs(f.length - length) <= 100) return f.paper;
    return DMPAPER_USER;
}

// Accepts null and answers false for it. merge_devmode makes no such check, so a device mode from
// a program has to pass here first, as effective_devmode arranges.
bool devmode_usable(const DEVMODEA* dm) {
    return dm && dm->dmSize == sizeof(DEVMODEA) && dm->dmDriverExtra == 0;
}

// Needs at least one form and one resolution, with both default indexes in range. The fields
// flagged here matter later, since page_setup ignores orientation and copies that are not flagged
// and merge_devmode never adds flags.
DEVMODEA default_devmode(const Printer& p) {
    DEVMODEA dm{};
    put_fixed_string(dm.dmDeviceName, sizeof dm.dmDeviceName, p.name);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 0x0100;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmDriverExtra = 0;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PRINTQUALITY | DM_YRESOLUTION |
                  DM_COLOR | DM_FORMNAME | (p.max_copies > 1 ? DM_COPIES : 0);
    dm.dmOrientation = DMORIENT_PORTRAIT;
    // The size fields are still zero here, so even a user form gets its own starting size.
    set_form(dm, p.forms[p.default_form]);
    dm.dmScale = 100;
    dm.dmCopies = 1;
    const Resolution& r = p.resolutions[p.default_resolution];
    dm.dmPrintQuality = static_cast<short>(r.x);
    dm.dmYResolution = static_cast<short>(r.y);
    dm.dmColor = p.color && p.default_color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    return dm;
}

// Overlays on dm the settings that in names and the printer can meet; the rest of dm stays. Only
// values change, not dm.dmFields, so dm should begin as a default_devmode or something built from
// one.
void merge_devmode(const Printer& p, DEVMODEA& dm, const DEVMODEA& in) {
    if ((in.dmFields & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
        dm.dmOrientation = in.dmOrientation;
    if (const int f = find_form(p, in); f >= 0) {
        const PaperForm& pf = p.forms[size_t(f)];
        // The new size goes in before set_form, which keeps a user size it finds there. When in
        // names the user form without a size, the size dm already has is kept.
        if (pf.custom && user_size_in(in)) {
            dm.dmPaperWidth = std::min<short>(in.dmPaperWidth, kUserMax);
            dm.dmPaperLength = std::min<short>(in.dmPaperLength, kUserMax);
        }
        set_form(dm, pf);
    }
    // Falling back to dm's own resolution, not the printer's default, keeps an earlier choice when
    // in asks for none.
    const Resolution& r = p.resolutions[pick_resolution(p, in, current_resolution(p, dm))];
    dm.dmPrintQuality = static_cast<short>(r.x);
    dm.dmYResolution = static_cast<short>(r.y);
    if (in.dmFields & DM_COLOR) {
        if (in.dmColor == DMCOLOR_MONOCHROME) dm.dmColor = DMCOLOR_MONOCHROME;
        // A request for color on a monochrome printer is dropped and dm keeps what it had.
        if (in.dmColor == DMCOLOR_COLOR && p.color) dm.dmColor = DMCOLOR_COLOR;
    }
    // Zero and negative counts become 1; with a maximum of 99, a request for 200 becomes 99. A
    // printer limited to one copy ignores the request.
    if ((in.dmFields & DM_COPIES) && p.max_copies > 1)
        dm.dmCopies = static_cast<short>(std::clamp<int>(in.dmCopies, 1, p.max_copies));
}

// Yields a complete device mode in every case: null or one of another layout gives the plain
// defaults.
DEVMODEA effective_devmode(const Printer& p, const DEVMODEA* dm) {
    DEVMODEA out = default_devmode(p);
    if (devmode_usable(dm)) merge_devmode(p, out, *dm);
    return out;
}

// Works out the page in pixels. The form in the result stays upright and in 1/100 mm; only the
// pixel values are turned for landscape.
PageSetup page_setup(const Printer& p, const DEVMODEA& dm) {
    PageSetup s;
    const int f = find_form(p, dm);
    s.form = p.forms[f >= 0 ? size_t(f) : p.default_form];
    // The form in the printer's list holds just the starting size, so the real one is taken from
    // the device mode, tenths times 10.
    if (s.form.custom && user_size_in(dm)) s.form.width = dm.dmPaperWidth * 10, s.form.length = dm.dmPaperLength * 10;
    s.landscape = (dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE;
    s.res = p.resolutions[current_resolution(p, dm)];
    // A color printer prints in color unless the device mode explicitly asks for monochrome; one
    // that says nothing gets color.
    s.color = p.color && !((dm.dmFields & DM_COLOR) && dm.dmColor == DMCOLOR_MONOCHROME);
    s.copies = p.max_copies > 1 && (dm.dmFields & DM_COPIES) ? std::clamp<int>(dm.dmCopies, 1, p.max_copies) : 1;

    // Landscape turns the paper a quarter to the left: its left edge is the portrait bottom.
    const PaperForm& pf = s.form;
    int w = pf.width, h = pf.length, l = pf.left, t = pf.top, r = pf.right, b = pf.bottom;
    if (s.landscape) {
        std::swap(w, h);
        // All four margins are saved first because each assignment below overwrites one that
        // another still needs. Upright margins of left 300, top 400, right 500 and bottom 600 turn
        // into left 600, top 300, right 400 and bottom 500.
        const int pl = l, pt = t, pr = r, pb = b;
        l = pb, t = pl, r = pt, b = pr;
    }
    const int dx = s.res.x, dy = s.res.y;
    s.paper_w = std::max(1, px_round(w, dx));
    s.paper_h = std::max(1, px_round(h, dy));
    // The clamps here and below keep the offset on the paper and at least one printable pixel,
    // however large the margins are.
    s.off_x = std::clamp(px_ceil(l, dx), 0, s.paper_w - 1);
    s.off_y = std::clamp(px_ceil(t, dy), 0, s.paper_h - 1);
    // A4 at 600 dpi is 4961 pixels wide; margins of 420 on both sides take 100 each and leave
    // 4761.
    s.print_w = std::max(1, s.paper_w - px_ceil(r, dx) - s.off_x);
    s.print_h = std::max(1, s.paper_h - px_ceil(b, dy) - s.off_y);
    return s;
}

gdi::DeviceCaps printer_caps(const PageSetup& s) {
    gdi::DeviceCaps c;
    c.technology = DT_RASPRINTER;
    c.horzres = s.print_w;
    c.vertres = s.print_h;
    // Millimetres of the printable area, not of the paper, rounded to nearest: 4761 pixels at 600
    // dpi are 201.5 mm and give 202.
    c.horzsize = static_cast<int>((int64_t(s.print_w) * 254 + 5 * s.res.x) / (10 * s.res.x));
    c.vertsize = static_cast<int>((int64_t(s.print_h) * 254 + 5 * s.res.y) / (10 * s.res.y));
    c.bitspixel = s.color ? 24 : 1;
    c.planes = 1;
    // GDI reports -1 colors for devices deeper than 8 bits per pixel.
    c.numcolors = s.color ? -1 : 2;
    c.logpixelsx = s.res.x;
    c.logpixelsy = s.res.y;
    c.physical_width = s.paper_w;
    c.physical_height = s.paper_h;
    c.physical_offset_x = s.off_x;
    c.physical_offset_y = s.off_y;
    return c;
}

// ---------------------------------------------------------------- the properties dialog

namespace {

// What the dialog procedure works on. dm points to the copy properties_dialog makes, so nothing
// reaches the caller's device mode while the dialog is open.
struct PropsDialog {
    const Printer* p = nullptr;
    DEVMODEA* dm = nullptr;
};

std::string resolution_text(const Resolution& r) {
    char buf[40];
    if (r.x == r.y) std::snprintf(buf, sizeof buf, "%d dpi", r.x);
    else std::snprintf(buf, sizeof buf, "%d x %d dpi", r.x, r.y);
    return buf;
}

// Millimetres with one decimal, the decimal left out when it is 0.
std::string tenths_text(int v) {
    // 2159 gives "215.9" and 2100 gives "210".
    char buf[24];
    if (v % 10) std::snprintf(buf, sizeof buf, "%d.%d", v / 10, v % 10);
    else std::snprintf(buf, sizeof buf, "%d", v / 10);
    return buf;
}

// Tenths of a millimetre typed in a field, or -1 when the text is no such number.
int typed_tenths(HWND dlg, int id) {
    char text[32] = {};
    GetDlgItemTextA(dlg, id, text, sizeof text);
    char* end = nullptr;
    const double mm = std::strtod(text, &end);
    while (end && *end == ' ') ++end;
    // Refuses empty text, trailing characters other than spaces, and negative numbers. Written as
    // !(mm >= 0), the test also catches NaN, and the upper limit keeps the conversion to int in
    // range.
    if (end == text || !end || *end || !(mm >= 0) || mm > 1e6) return -1;
    return static_cast<int>(mm * 10 + 0.5);
}

// The list is filled in the order of p.forms and is not sorted, so the selection is directly an
// index into it. With no selection this is -1.
int chosen_form(HWND dlg) { return static_cast<int>(SendDlgItemMessageA(dlg, VX_PRN_PAPER, CB_GETCURSEL, 0, 0)); }

bool user_chosen(HWND dlg, const Printer& p) {
    const int f = chosen_form(dlg);
    return f >= 0 && size_t(f) < p.forms.size() && p.forms[size_t(f)].custom;
}

// The size fields take typing only while the user size is chosen; otherwise they show the form.
void show_user_size(HWND dlg, const Printer& p) {
    const bool user = user_chosen(dlg, p);
    const int f = chosen_form(dlg);
    // On a change to the user size the fields are left alone, so typing starts from the size of
    // the form shown before.
    if (!user && f >= 0 && size_t(f) < p.forms.size()) {
        SetDlgItemTextA(dlg, VX_PRN_WIDTH, tenths_text(p.forms[size_t(f)].width / 10).c_str());
        SetDlgItemTextA(dlg, VX_PRN_HEIGHT, tenths_text(p.forms[size_t(f)].length / 10).c_str());
    }
    EnableWindow(GetDlgItem(dlg, VX_PRN_WIDTH), user);
    EnableWindow(GetDlgItem(dlg, VX_PRN_HEIGHT), user);
}

// A user size outside what the paper can be is refused with the range, the field shown again.
bool user_size_taken(HWND dlg, const Printer& p) {
    if (!user_chosen(dlg, p)) return true;
    for (const int id : {VX_PRN_WIDTH, VX_PRN_HEIGHT}) {
        const int v = typed_tenths(dlg, id);
        // Text that is no number comes back from typed_tenths as -1 and is refused like a size out
        // of range.
        if (v >= kUserMin && v <= kUserMax) continue;
        char text[32] = {};
        GetDlgItemTextA(dlg, id, text, sizeof text);
        const std::string msg = std::string("'") + text + "' cannot be a paper " + (id == VX_PRN_WIDTH ? "width" : "height") +
                                ". Enter a number of millimetres from " + tenths_text(kUserMin) + " to " +
                                tenths_text(kUserMax) + ".";
        MessageBoxA(dlg, msg.c_str(), "User Size", MB_OK | MB_ICONEXCLAMATION);
        HWND field = GetDlgItem(dlg, id);
        SetFocus(field);
        // Selects the whole text, so that typing replaces it.
        SendMessageA(field, EM_SETSEL, 0, -1);
        return false;
    }
    return true;
}

// The entries have to go in before the selections, and show_user_size comes last because it reads
// the chosen form back from the list.
void fill_props(HWND dlg, const PropsDialog& d) {
    const Printer& p = *d.p;
    const PageSetup s = page_setup(p, *d.dm);
    for (const PaperForm& f : p.forms) SendDlgItemMessageA(dlg, VX_PRN_PAPER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
    const int form = std::max(0, find_form(p, *d.dm));
    SendDlgItemMessageA(dlg, VX_PRN_PAPER, CB_SETCURSEL, WPARAM(form), 0);
    for (const Resolution& r : p.resolutions)
        SendDlgItemMessageA(dlg, VX_PRN_RESOLUTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(resolution_text(r).c_str()));
    SendDlgItemMessageA(dlg, VX_PRN_RESOLUTION, CB_SETCURSEL, WPARAM(current_resolution(p, *d.dm)), 0);
    CheckRadioButton(dlg, VX_PRN_PORTRAIT, VX_PRN_LANDSCAPE, s.landscape ? VX_PRN_LANDSCAPE : VX_PRN_PORTRAIT);
    CheckRadioButton(dlg, VX_PRN_COLOR, VX_PRN_MONOCHROME, s.color ? VX_PRN_COLOR : VX_PRN_MONOCHROME);
    EnableWindow(GetDlgItem(dlg, VX_PRN_COLOR), p.color);
    // Five digits still allow more than a short holds; read_props caps the number.
    SendDlgItemMessageA(dlg, VX_PRN_COPIES, EM_LIMITTEXT, 5, 0);
    SetDlgItemInt(dlg, VX_PRN_COPIES, UINT(s.copies), FALSE);
    EnableWindow(GetDlgItem(dlg, VX_PRN_COPIES), p.max_copies > 1);
    // These values remain only for the user size; for any other form show_user_size writes that
    // form's size over them.
    SetDlgItemTextA(dlg, VX_PRN_WIDTH, tenths_text(s.form.width / 10).c_str());
    SetDlgItemTextA(dlg, VX_PRN_HEIGHT, tenths_text(s.form.length / 10).c_str());
    show_user_size(dlg, p);
}

// Gathers the controls into a device mode of its own and merges it like one from a program, so
// dialog choices obey the same limits. A control without a usable value loses its flag, and the
// earlier setting stands.
void read_props(HWND dlg, const PropsDialog& d) {
    const Printer& p = *d.p;
    DEVMODEA in{};
    in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_FORMNAME | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_COPIES;
    // With no selection, CB_ERR turns into a huge unsigned number and fails the bounds check
    // below.
    const auto form = static_cast<size_t>(SendDlgItemMessageA(dlg, VX_PRN_PAPER, CB_GETCURSEL, 0, 0));
    if (form < p.forms.size()) {
        // Stored ahead of set_form, which would otherwise put in the form's starting size.
        // find_form passes over the user code and finds this form by its name.
        if (p.forms[form].custom) {
            in.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
            in.dmPaperWidth = static_cast<short>(typed_tenths(dlg, VX_PRN_WIDTH));
            in.dmPaperLength = static_cast<short>(typed_tenths(dlg, VX_PRN_HEIGHT));
        }
        set_form(in, p.forms[form]);
    } else {
        in.dmFields &= ~DWORD(DM_PAPERSIZE | DM_FORMNAME);
    }
    const auto res = static_cast<size_t>(SendDlgItemMessageA(dlg, VX_PRN_RESOLUTION, CB_GETCURSEL, 0, 0));
    if (res < p.resolutions.size()) {
        in.dmPrintQuality = static_cast<short>(p.resolutions[res].x);
        in.dmYResolution = static_cast<short>(p.resolutions[res].y);
    } else {
        in.dmFields &= ~DWORD(DM_PRINTQUALITY | DM_YRESOLUTION);
    }
    in.dmOrientation = IsDlgButtonChecked(dlg, VX_PRN_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    in.dmColor = IsDlgButtonChecked(dlg, VX_PRN_MONOCHROME) ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    BOOL ok = FALSE;
    const UINT copies = GetDlgItemInt(dlg, VX_PRN_COPIES, &ok, FALSE);
    // Capped before narrowing: 40000 cast straight to short would be negative, and merge_devmode
    // would make it 1 copy instead of the maximum.
    if (ok) in.dmCopies = static_cast<short>(std::min<UINT>(copies, 32767));
    else in.dmFields &= ~DWORD(DM_COPIES);
    merge_devmode(p, *d.dm, in);
}

INT_PTR CALLBACK props_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<PropsDialog*>(GetWindowLongA(dlg, DWL_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // The pointer d above was read before this store, so this message has to use lp; later
        // messages get the pointer from the window.
        SetWindowLongA(dlg, DWL_USER, lp);
        fill_props(dlg, *reinterpret_cast<PropsDialog*>(lp));
        return TRUE;
    case WM_COMMAND:
        // Sent when the user picks a paper, not for CB_SETCURSEL, which is why fill_props calls
        // show_user_size itself.
        if (LOWORD(wp) == VX_PRN_PAPER && HIWORD(wp) == CBN_SELCHANGE) {
            show_user_size(dlg, *d->p);
            return TRUE;
        }
        if (LOWORD(wp) == IDOK) {
            // Returning without EndDialog keeps the dialog open for a correction.
            if (!user_size_taken(dlg, *d->p)) return TRUE;
            read_props(dlg, *d);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// Changes dm only when the result is IDOK; on IDCANCEL, or -1 when the dialog could not be shown,
// it is as before.
LONG properties_dialog(HWND owner, const Printer& p, DEVMODEA& dm) {
    DEVMODEA work = dm;
    PropsDialog d{&p, &work};
    const std::string caption = p.name + " Properties";
    dlg::TemplateBuilder t(DS_MODALFRAME | DS_CENTER | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 206, 146,
                           caption.c_str());
    // The id for labels and frames, which no code needs to address.
    const auto none = static_cast<DWORD>(-1);
    t.item("STATIC", "Paper &size:", none, SS_LEFT, 7, 9, 50, 9);
    // Items are visited by Tab in the order they are added, and a label's access key goes to the
    // next control that can take focus, so each label must stay directly before its field.
    t.item("COMBOBOX", "", VX_PRN_PAPER, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 60, 7, 139, 120);
    t.item("STATIC", "&Width:", none, SS_LEFT, 7, 27, 50, 9);
    t.item("EDIT", "", VX_PRN_WIDTH, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 60, 25, 36, 12);
    t.item("STATIC", "mm", none, SS_LEFT, 99, 27, 14, 9);
    t.item("STATIC", "&Height:", none, SS_LEFT, 121, 27, 28, 9);
    t.item("EDIT", "", VX_PRN_HEIGHT, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 150, 25, 36, 12);
    t.item("STATIC", "mm", none, SS_LEFT, 189, 27, 14, 9);
    t.item("BUTTON", "Orientation", none, BS_GROUPBOX, 7, 44, 94, 42);
    t.item("BUTTON", "&Portrait", VX_PRN_PORTRAIT, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 14, 56, 80, 10);
    // Without WS_GROUP it shares the group Portrait opens, so the two exclude each other and the
    // arrow keys move between them. Monochrome joins Color in the same way.
    t.item("BUTTON", "&Landscape", VX_PRN_LANDSCAPE, BS_AUTORADIOBUTTON, 14, 69, 80, 10);
    t.item("BUTTON", "Color", none, BS_GROUPBOX, 107, 44, 92, 42);
    t.item("BUTTON", "&Color", VX_PRN_COLOR, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 114, 56, 80, 10);
    t.item("BUTTON", "&Monochrome", VX_PRN_MONOCHROME, BS_AUTORADIOBUTTON, 114, 69, 80, 10);
    t.item("STATIC", "&Resolution:", none, SS_LEFT, 7, 96, 50, 9);
    t.item("COMBOBOX", "", VX_PRN_RESOLUTION, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 60, 94, 80, 70);
    t.item("STATIC", "C&opies:", none, SS_LEFT, 7, 113, 50, 9);
    t.item("EDIT", "", VX_PRN_COPIES, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 60, 111, 30, 12);
    t.item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 95, 128, 50, 14);
    t.item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 149, 128, 50, 14);
    // The call returns only after the dialog closes, so the pointers to the local d and work stay
    // valid throughout.
    const INT_PTR r = DialogBoxIndirectParamA(nullptr, t.get(), owner, props_proc, reinterpret_cast<LPARAM>(&d));
    if (r == -1) return -1;
    if (r != IDOK) return IDCANCEL;
    dm = work;
    return IDOK;
}

}  // namespace vxwin::print
