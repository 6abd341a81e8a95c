// Alerts and status codes: alert templates read from dialog resources and shown as modal dialogs
// with their messages formatted over the caller's arguments, the report of a status code by its
// class, and the ring of the last checkpoints.

#include "runtime/alertint.h"
#include "vxk/alert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "instance.h"
#include "interact/dlgkit.h"
#include "resource.h"
#include "seam.h"
#include "vxk/form.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/screen.h"
#include "vxk/startup.h"
#include "vxwin/dialogs.h"
#include "vxwin/dlgtemplate.h"
#include "vxwin/errors.h"
#include "vxwin/input.h"
#include "vxwin/rcdefs.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

namespace {

// ---- dialog templates ----

// Read as the dialog manager reads them, so that an alert shows what its template holds.
using vxwin::dlg::ItemTemplate;
using vxwin::dlg::Template;

// A caller's template comes without its size; no alert template is larger than this.
constexpr size_t kCallerTemplateLimit = 0x10000;

bool parse_template(const uint8_t* p, size_t size, Template* t) { return vxwin::dlg::parse_template(p, size, *t); }

void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The template as shown: one without its own font gets 8-point "MS Sans Serif", inserted after
// the title, with the items moved to stay on 4-byte boundaries.
std::vector<uint8_t> prepare_template(const uint8_t* p, const Template& t)
{
    if (t.style & DS_SETFONT)
        return std::vector<uint8_t>(p, p + t.end);
    std::vector<uint8_t> b(p, p + t.font_at);
    const uint32_t style = t.style | DS_SETFONT;
    std::memcpy(b.data() + t.style_at, &style, 4);
    put16(b, 8);
    if (t.ex) {
        put16(b, 400);  // weight
        b.push_back(0);  // not italic
        b.push_back(1);  // default character set
    }
    for (const char* f = "MS Sans Serif";; ++f) {
        put16(b, static_cast<uint8_t>(*f));
        if (!*f)
            break;
    }
    for (const ItemTemplate& c : t.items) {
        b.resize((b.size() + 3) & ~size_t{3});
        b.insert(b.end(), p + c.begin, p + c.end);
    }
    return b;
}

bool is_push_button(const ItemTemplate& c)
{
    const uint32_t kind = c.style & 0xF;
    return c.cls == "BUTTON" && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

// The button the dialog manager reports as default: the first default push button.
int default_button(const Template& t)
{
    for (const ItemTemplate& c : t.items)
        if (c.cls == "BUTTON" && (c.style & 0xF) == BS_DEFPUSHBUTTON)
            return static_cast<int>(c.id);
    return 0;
}

// The answer to Escape, the close box and Alt+F4: the one that leaves everything as it is. That
// is Cancel, or No, where the alert has one; the two questions whose second button keeps the old
// state ("Old Name") or stops printing say so; any other alert answers its default button.
int escape_button(int16_t n, const Template& t)
{
    auto labelled = [&](const char* want) {
        for (const ItemTemplate& c : t.items) {
            if (!is_push_button(c))
                continue;
            std::string label;
            for (char ch : c.text)
                if (ch != '&')
                    label += ch;
            if (lstrcmpiA(label.c_str(), want) == 0)
                return static_cast<int>(c.id);
        }
        return 0;
    };
    if (const int id = labelled("Cancel"))
        return id;
    if (const int id = labelled("No"))
        return id;
    switch (n) {
    case 48:   // "Color Name in Use": Old Name
    case 62:   // "Printing Interrupted": Abandon the print job
    case 200:  // "Text Style Name in Use": Old Name
        return 2;
    default:
        return default_button(t);
    }
}

// ---- the message ----

// The message format made safe for the C library: "%w" (a 16-bit number) prints as "%d", "%n"
// writes nothing.
std::string c_format(const std::string& f)
{
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        size_t j = i + 1;
        while (j < f.size() && std::strchr("-+ #0123456789.*hlLqjzt", f[j]))
            ++j;
        if (j >= f.size()) {
            out += "%%";
            break;
        }
        if (f[j] == 'n') {
            i = j;
            continue;
        }
        out.append(f, i, j - i);
        out += f[j] == 'w' ? 'd' : f[j];
        i = j;
    }
    return out;
}

// The message over the alert's arguments; a message that formats to nothing keeps its format.
std::string format_message(const std::string& format, va_list args)
{
    const std::string f = c_format(format);
    va_list probe;
    va_copy(probe, args);
    const int n = std::vsnprintf(nullptr, 0, f.c_str(), probe);
    va_end(probe);
    if (n <= 0)
        return format;
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_list use;
    va_copy(use, args);
    std::vsnprintf(out.data(), out.size(), f.c_str(), use);
    va_end(use);
    out.resize(static_cast<size_t>(n));
    return out;
}

// ---- showing ----

vxk_seam::AlertHook alert_hook = nullptr;

// Alerts end at once with their default button while the kernel starts or stops, and while the
// setup switches "Warnings" and "Messages" are both off.
bool answered_silently()
{
    return x_iphase() != 0 || (set_mmpb()->flags & (MMPB_WARNINGS | MMPB_MESSAGES)) == 0;
}

// What an alert shows; its message is formatted over args when given.
void describe(int16_t n, const uint8_t* p, const Template& t, va_list* args, vxk_seam::AlertView* view)
{
    view->n = n;
    view->tmpl = prepare_template(p, t);
    view->caption = t.caption;
    view->icon = 0;
    view->defid = default_button(t);
    view->escid = escape_button(n, t);
    for (const ItemTemplate& c : t.items) {
        if (c.id == IDC_ALERT_TEXT && c.cls == "STATIC")
            view->text = args ? format_message(c.text, *args) : c.text;
        else if (c.cls == "STATIC" && c.id >= IDI_ALERT_QUESTION && c.id <= IDI_ALERT_INFO)
            view->icon = static_cast<int>(c.id);
        else if (is_push_button(c) && c.id >= 1 && c.id <= 4)
            view->buttons.emplace_back(static_cast<int>(c.id), c.text);
    }
}

// What the alert procedure works with for one alert; alerts nest, so each has its own.
struct AlertRun {
    int16_t n;
    va_list* args;
    int escid;  // the answer to Escape and the close box
    vxk_dlgkit::OwnerTurn owner;
};

// The answer of a dialog that ends as its default push button.
INT_PTR default_answer(HWND dlg)
{
    const LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
}

// Whether id is one of the alert's answers: buttons 1 to 3, and 4 of the file-delete question.
bool is_answer(const AlertRun& a, int id) { return (id >= 1 && id <= 3) || (id == 4 && a.n == 220); }

INT_PTR CALLBACK alert_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* a = vxk_dlgkit::block_of<AlertRun>(dlg, msg, lp);
    if (!a)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        fom_formadj(dlg, -1);
        a->owner.take(dlg);
        if (answered_silently()) {
            a->owner.give_back();
            EndDialog(dlg, default_answer(dlg));
            return TRUE;
        }
        if (HWND text = GetDlgItem(dlg, IDC_ALERT_TEXT); text && a->args) {
            std::string format(static_cast<size_t>(GetWindowTextLengthA(text)) + 1, '\0');
            format.resize(static_cast<size_t>(GetWindowTextA(text, format.data(), static_cast<int>(format.size()))));
            const std::string message = format_message(format, *a->args);
            if (!message.empty())
                SetWindowTextA(text, message.c_str());
        }
        // "Overwrite" or "Yes" may come first while Cancel or No is the default.
        return vxk_dlgkit::focus_default(dlg) ? FALSE : TRUE;
    case WM_CLOSE:
    case WM_COMMAND: {
        int id = LOWORD(wp);
        // Button 2 is often no Cancel ("Abandon", "Yes to All"): Escape, the close box and Alt+F4
        // never answer it for that reason alone.
        if (vxk_dlgkit::dismissed(msg, wp) || (id == IDCANCEL && !GetDlgItem(dlg, IDCANCEL)))
            id = a->escid;
        if (!is_answer(*a, id))
            return FALSE;
        a->owner.give_back();
        EndDialog(dlg, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Runs an alert as a modal dialog owned by the current dialog owner and answers the pressed
// button; the test seam, when set, answers in its place.
int16_t show(int16_t n, const uint8_t* p, size_t size, va_list args)
{
    Template t;
    if (!parse_template(p, size, &t))
        return 0;
    if (alert_hook) {
        if (answered_silently())
            return static_cast<int16_t>(default_button(t));
        vxk_seam::AlertView view;
        va_list copy;
        va_copy(copy, args);
        describe(n, p, t, &copy, &view);
        va_end(copy);
        view.cursor = ShowCursor(TRUE);
        ShowCursor(FALSE);
        return alert_hook(view);
    }
    const std::vector<uint8_t> shown = prepare_template(p, t);
    va_list copy;
    va_copy(copy, args);
    AlertRun run{n, &copy, escape_button(n, t), {}};
    const INT_PTR r = DialogBoxIndirectParamA(vxk_rt::kernel_instance(), reinterpret_cast<LPCDLGTEMPLATEA>(shown.data()),
                                              usi_gthwnd(), alert_proc, reinterpret_cast<LPARAM>(&run));
    va_end(copy);
    if (r == -1)
        return n == -1 ? int16_t{-1} : static_cast<int16_t>(GetLastError());
    return static_cast<int16_t>(r);
}

// The template of kernel alert n, or null.
const uint8_t* kernel_alert(int16_t n, size_t* size)
{
    if (n < 0)
        return nullptr;
    const HINSTANCE inst = vxk_rt::kernel_instance();
    HRSRC res = FindResourceA(inst, MAKEINTRESOURCE(IDD_ALERT_BASE + n), RT_DIALOG);
    if (!res)
        return nullptr;
    *size = SizeofResource(inst, res);
    return static_cast<const uint8_t*>(LockResource(LoadResource(inst, res)));
}

// ---- status codes ----

enum class Kind { Success, Alert, Silent, Printer, Font, Other };

Kind classify(int32_t code)
{
    // A write-protected medium is a failure the user must hear of, not a success: nothing was
    // written.
    if (code >= 0 || code == -380)
        return Kind::Success;
    switch (code) {
    case -1: case -2: case -3: case -5: case -6: case -16: case -17: case -19: case -20: case -21:
    case -22: case -31: case -42: case -43: case -49: case -50: case -77: case -80: case -100:
    case -113: case -128: case -129: case -130:
        return Kind::Silent;
    case -311: case -328: case -329: case -330:
        return Kind::Printer;
    case -342:
        return Kind::Font;
    default:
        break;
    }
    if (code >= -319 && code <= -313)
        return Kind::Printer;
    return Kind::Alert;
}

// The alert of a status code, 0 for a code without one.
int16_t alert_of(int32_t code)
{
    switch (code) {
    case -4: case -7: return 1;
    case -8: return 88;
    case -18: case -25: return 2;
    case -23: case -76: return 4;
    case -24: case -74: return 5;
    case -32: return 65;
    case -33: return 66;
    case -34: return 142;
    case -35: return 92;
    case -44: return 23;
    case -45: return 26;
    case -48: return 36;
    case -64: return 6;
    case -65: return 7;
    case -66: return 8;
    case -67: case -75: return 9;
    case -68: return 10;
    case -69: return 11;
    case -70: return 12;
    case -71: return 13;
    case -72: return 14;
    case -73: return 15;
    case -78: return 128;
    case -81: return 225;
    case -79: return 117;
    case -101: return 129;
    case -112: return 71;
    case -340: return 114;
    case -341: return 119;
    case -343: return 132;
    // Failures that would otherwise reach the user without a word. Codes that are conditions
    // (not found, end of a chain, no further word) or that say the user was told already stay
    // without an alert.
    case -192: return 270;
    case -193: return 271;
    case -194: return 272;
    case -201: return 273;
    case -205: return 274;
    case -207: return 275;
    case -208: return 276;
    case -209: return 277;
    case -211: return 278;
    case -212: return 279;
    case -360: return 280;
    case -768: return 281;
    case -2000: return 282;
    case -26: return 244;
    default: return 0;
    }
}

// ---- checkpoints ----

constexpr int kRingSlots = 4;
constexpr size_t kTagLen = 30;

char ring[kRingSlots][kTagLen + 1];
int ring_next = 0;

char font_name[FOM_FONTNAMELEN];

}  // namespace

namespace vxk_seam {
void set_alert_hook(AlertHook hook) { alert_hook = hook; }
bool describe_alert(int16_t n, AlertView* view)
{
    size_t size = 0;
    const uint8_t* p = kernel_alert(n, &size);
    Template t;
    if (!p || !parse_template(p, size, &t))
        return false;
    *view = AlertView{};
    describe(n, p, t, nullptr, view);
    return true;
}
const char* debug_slot(int i) { return ring[i & 3]; }
int debug_next() { return ring_next; }
}  // namespace vxk_seam

int16_t fom_alert(int16_t n, ...)
{
    va_list args;
    va_start(args, n);
    // The pointer shows while the alert is up, however often it was hidden.
    int raised = 1;
    for (int count = ShowCursor(TRUE); count < 0; count = ShowCursor(TRUE))
        ++raised;
    MMPB* mm = set_mmpb();
    mm->rsvdfld[11] = MMPB_ALERT_OPEN;

    int16_t answer = 0;
    try {
        if (n == -1) {
            const uint8_t* p = va_arg(args, const uint8_t*);
            if (p)
                answer = show(n, p, kCallerTemplateLimit, args);
        } else {
            size_t size = 0;
            if (const uint8_t* p = kernel_alert(n, &size))
                answer = show(n, p, size, args);
        }
    } catch (const std::bad_alloc&) {
        answer = 0;  // no room for the template's copy: nothing is shown
    }

    mm->rsvdfld[11] = 0;
    while (raised-- > 0)
        ShowCursor(FALSE);
    va_end(args);
    return answer;
}

int32_t fom_stat(int32_t code)
{
    switch (classify(code)) {
    case Kind::Alert:
        if (const int16_t n = alert_of(code))
            fom_alert(n);
        break;
    case Kind::Printer:
        prn_error(0, code, -1);
        break;
    case Kind::Font:
        font_name[FOM_FONTNAMELEN - 1] = '\0';
        fom_alert(122, font_name);
        break;
    default:
        break;
    }
    return code;
}

bool vxk_rt::status_shown(int32_t code)
{
    switch (classify(code)) {
    case Kind::Alert: return alert_of(code) != 0;
    case Kind::Printer:
    case Kind::Font: return true;
    default: return false;
    }
}

int16_t fom_die(int32_t code)
{
    // Silent codes were reported where they arose (or need no report, as a cancelled action): they
    // must not come back as a damaged document.
    switch (classify(code)) {
    case Kind::Alert:
        return alert_of(code) ? 0 : 1;
    default:
        return 0;
    }
}

void fom_debug(const char* tag)
{
    char* slot = ring[ring_next];
    std::strncpy(slot, tag ? tag : "", kTagLen);
    slot[kTagLen] = '\0';
    ring_next = (ring_next + 1) % kRingSlots;
}

char* fom_xdebug() { return font_name; }
