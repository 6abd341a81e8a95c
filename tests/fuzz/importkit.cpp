/*
 * Runs the real program inside the fuzz process and lets a driver import a file into it, with
 * bytes of the input answering the dialogs. The program is started once; after that a target makes
 * a document, selects a frame in it, runs the driver, and can compare frame contents and block
 * counts before it closes the document. Commands are posted and then pumped, so they take the
 * program's own message path. The dialog hook is shared state: it is set around a step and cleared
 * before the answers it points to go out of scope.
 */
#include "importkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../../kernel/store/seam.h"
#include "app.h"
#include "runtime/modload.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/startup.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace vxfuzz {
namespace {

constexpr int kNew = 18, kClose = 22;                 // File > New Document, Close Document
constexpr int kSelectorEdit = 101, kSelectorList = 135;  // the kernel's file selector
constexpr int kFirstIcon = 31000, kLastIcon = 31004;   // the icon that makes a dialog an alert
constexpr int kMostDialogs = 24;                        // then every further one is cancelled

HWND frame_window() { return FindWindowA("VXMAINWINDOW", nullptr); }

bool is_alert(HWND dlg)
{
    for (int id = kFirstIcon; id <= kLastIcon; ++id)
        if (GetDlgItem(dlg, id))
            return true;
    return false;
}

std::string class_of(HWND h)
{
    char s[32] = "";
    GetClassNameA(h, s, sizeof s);
    return s;
}

// The dialog's enabled and shown controls of a class (case as the layer names them).
std::vector<HWND> controls(HWND dlg, const char* cls)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (lstrcmpiA(class_of(c).c_str(), cls) == 0 && IsWindowEnabled(c) && IsWindowVisible(c))
            out.push_back(c);
    return out;
}

// Sends the dialog the notification a clicked button would send; the button itself gets no
// message.
void click(HWND dlg, HWND c)
{
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), LPARAM(c));
}

// The dialogs of one run, answered in turn.
struct Answering {
    Run* run;
    std::string path;
    const std::vector<uint8_t>* answers;
    size_t next = 0;
    int seen = 0;
    bool closing = false;  // the document's close: its questions abandon the changes

    // Answers that run out read as 0, which presses the first button of an alert and OK in a plain
    // question, so a short input still answers every dialog.
    uint8_t take() { return next < answers->size() ? (*answers)[next++] : 0; }

    void answer(HWND dlg)
    {
        char s[128] = "";
        GetWindowTextA(dlg, s, sizeof s);
        if (run)
            run->captions.push_back(s);
        // From the 25th dialog on, each is cancelled without using up an answer, so a driver that
        // keeps asking does not get fresh choices forever.
        if (++seen > kMostDialogs) {
            vxwin_dialog_press(dlg, IDCANCEL);
            return;
        }
        if (closing) {
            // Save, Abandon, Cancel: the second.
            vxwin_dialog_press(dlg, is_alert(dlg) ? 2 : IDCANCEL);
            return;
        }
        // Only the first selector of a run gets the path, and it costs no answer byte. A later one
        // falls through and is answered like any other dialog.
        if (GetDlgItem(dlg, kSelectorEdit) && GetDlgItem(dlg, kSelectorList) && !run->selector) {
            run->selector = true;
            SetWindowTextA(GetDlgItem(dlg, kSelectorEdit), path.c_str());
            vxwin_dialog_press(dlg, IDOK);
            return;
        }
        // One byte answers one dialog. In a question the top bit cancels, 0x40 clicks a choice and
        // the low six bits pick an index, wrapped to the number of entries. So 0x45 with three
        // choices and a list of four clicks the third choice (5 % 3 = 2), selects the second entry
        // (5 % 4 = 1) and presses OK.
        const uint8_t b = take();
        if (is_alert(dlg)) {
            run->alerted = true;
            // The whole byte counts here: 7 with three buttons presses the second, as 7 % 3 = 1.
            std::vector<HWND> buttons = controls(dlg, "Button");
            if (buttons.empty())
                vxwin_dialog_press(dlg, IDCANCEL);
            else
                vxwin_dialog_press(dlg, GetDlgCtrlID(buttons[b % buttons.size()]));
            return;
        }
        std::vector<HWND> buttons = controls(dlg, "Button");
        if (!GetDlgItem(dlg, IDOK) && !buttons.empty()) {
            // A form whose buttons are its answers (where new text goes): one of them.
            HWND c = buttons[(b & 0x3F) % buttons.size()];
            char text[64] = "";
            GetWindowTextA(c, text, sizeof text);
            // There is no IDCANCEL to go by in such a form, so the button's text tells whether the
            // run was cancelled, which expect_told needs to know.
            run->cancelled = run->cancelled || std::strstr(text, "Cancel") != nullptr;
            vxwin_dialog_press(dlg, GetDlgCtrlID(c));
            return;
        }
        // A question: a choice among its buttons and lists, then OK or (the top bit) Cancel.
        std::vector<HWND> choices;
        for (HWND c : buttons) {
            const int id = GetDlgCtrlID(c);
            if (id != IDOK && id != IDCANCEL)
                choices.push_back(c);
        }
        if (!choices.empty() && (b & 0x40))
            click(dlg, choices[(b & 0x3F) % choices.size()]);
        for (HWND list : controls(dlg, "ListBox")) {
            const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
            // An empty list is passed over, as the wrap would divide by zero.
            if (n > 0)
                SendMessageA(list, LB_SETCURSEL, WPARAM((b & 0x3F) % n), 0);
        }
        for (HWND combo : controls(dlg, "ComboBox")) {
            const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
            if (n > 0) {
                SendMessageA(combo, CB_SETCURSEL, WPARAM((b & 0x3F) % n), 0);
                // CB_SETCURSEL does not notify the parent, so the dialog hears of the new
                // selection only through this message.
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo));
            }
        }
        if (b & 0x80) {
            run->cancelled = true;
            vxwin_dialog_press(dlg, IDCANCEL);
        } else {
            vxwin_dialog_press(dlg, IDOK);
        }
    }

    static void hook(void* ctx, const VxDialogInfo* info) { static_cast<Answering*>(ctx)->answer(info->hwnd); }
};

bool started = false;

}  // namespace

// Ends in abort, which the fuzzer reports as a crash and keeps the input for.
void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

// Handles messages until the queue is empty, including those posted meanwhile. A quit message
// counts as a failure, since later inputs need the program running.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            fail("the program quit");
        app_dispatch(&msg);
    }
}

void start_program(int16_t ftype)
{
    if (started)
        return;
    started = true;
    scratch();  // the settings and home folders of the process's own
    // A small desktop: painting it is most of what a run costs, and no picture is looked at.
    setenv("VELMORA_SCREEN", "640x480", 1);
    if (!DllMain(GetModuleHandleA("VXKERNEL.DLL"), DLL_PROCESS_ATTACH, nullptr))
        fail("the kernel library did not attach");
    // Static, so the pointer handed to app_open stays valid after this function returns.
    static std::string cmdline = std::string(VX_STAGE_DIR) + "/VELMORA.VSF";
    // The start makes the program's folder current; the fuzzer's paths are relative to its own.
    const std::filesystem::path back = std::filesystem::current_path();
    // Nothing a start may ask stays open.
    vxwin_set_dialog_hook([](void*, const VxDialogInfo* info) { vxwin_dialog_press(info->hwnd, IDOK); }, nullptr);
    if (app_open(GetModuleHandleA(nullptr), nullptr, cmdline.data(), SW_SHOWDEFAULT) != 0)
        fail("the program did not start");
    pump();
    vxwin_set_dialog_hook(nullptr, nullptr);
    std::filesystem::current_path(back);
    // One document, frame and paint are gone through here, so whatever these steps set up only
    // once is in place before the first input is measured.
    new_document();
    selected_frame(ftype);
    draw_page();
    close_document();
}

// Finds a module by file name, ignoring case, in the kernel's list of MLE records; record i lies
// at byte i * sizeof(MLE). Without a count the loop is not entered and the search fails.
intptr_t loaded_driver(const char* file)
{
    int32_t hlist = 0, huse = 0;
    int32_t* pcount = nullptr;
    xmd_lists(&hlist, &huse, &pcount);
    for (int32_t i = 0; pcount && i < *pcount; ++i) {
        MLE e{};
        if (emm_get(hlist, uint32_t(i) * sizeof(MLE), sizeof(MLE), &e) == 0 && lstrcmpiA(e.fname, file) == 0)
            return e.hmod;
    }
    fail("a staged driver is not loaded", file);
}

int32_t new_document()
{
    PostMessageA(frame_window(), WM_COMMAND, kNew, 0);
    pump();
    const int32_t h = pgm_gchdoc();
    if (!h)
        fail("File > New Document made no document");
    return h;
}

// Closes the current document and gives up its changes. The captions collected on the way are
// thrown away with the local Run.
void close_document()
{
    Run none;
    std::vector<uint8_t> no_answers;
    Answering a{&none, "", &no_answers};
    a.closing = true;
    vxwin_set_dialog_hook(Answering::hook, &a);
    PostMessageA(frame_window(), WM_COMMAND, kClose, 0);
    pump();
    vxwin_set_dialog_hook(nullptr, nullptr);
    if (pgm_gchdoc())
        fail("File > Close Document left the document open");
}

int32_t selected_frame(int16_t ftype)
{
    constexpr int32_t kMm = 10000;
    int32_t sub = 0;
    if (pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub) < 0)
        fail("no current page");
    uint32_t n = 0;
    dsm_lstnum(sub, &n);
    // Frames selected earlier are deselected, so that the new one is the only selection in this
    // list. Entries that cannot be read are left as they are.
    for (uint32_t i = 0; i < n; ++i) {
        int32_t other = 0;
        FRH h{};
        if (dsm_lstsub(sub, i, &other) == 0 && emm_get(other, 0, sizeof h, &h) == 0) {
            h.hd.gstat &= uint8_t(~FRH_SELECTED);
            emm_put(other, 0, sizeof h, &h);
        }
    }
    MMPB* m = set_mmpb();
    // The type in the shared block is changed only for this creation and put back before the
    // result is tested.
    const int16_t was = m->ftype;
    m->ftype = ftype;
    int32_t f = 0;
    const int32_t r = dom_crframe(&f, 20 * kMm, 20 * kMm, 120 * kMm, 90 * kMm, m);
    m->ftype = was;
    if (r < 0 || dsm_link(f, sub) < 0)
        fail("no frame could be made");
    // The header is read after linking, so writing it back whole cannot undo a change the link
    // made to it.
    FRH h{};
    emm_get(f, 0, sizeof h, &h);
    h.hd.gstat |= FRH_SELECTED;
    emm_put(f, 0, sizeof h, &h);
    return f;
}

void draw_page()
{
    HWND wh = nullptr;
    if (pgm_wi(0, &wh, nullptr) < 0 || !wh)
        fail("the document has no window");
    InvalidateRect(wh, nullptr, FALSE);
    // Paints at once if anything is invalid, without waiting for the queue; the pump then handles
    // what painting posted.
    UpdateWindow(wh);
    pump();
}

// Runs one import with the dialogs answered from `answers`, which must outlive the call. Messages
// the driver left behind are handled after the hook is cleared, so a dialog they open takes no
// answers.
Run run_driver(intptr_t hmod, int16_t source, const std::string& path, const std::vector<uint8_t>& answers)
{
    Run run;
    Answering a{&run, path, &answers};
    vxwin_set_dialog_hook(Answering::hook, &a);
    run.result = xmd_call(hmod, 0, XOP_EXEC, source, nullptr);
    vxwin_set_dialog_hook(nullptr, nullptr);
    pump();
    return run;
}

// A failed import must have shown an alert or been cancelled. Results below -1 are let through: -1
// without an alert aborts, -2 does not.
void expect_told(const Run& r, const char* what)
{
    if (r.result != 0 && !r.alerted && !r.cancelled && r.result >= -1)
        fail(what, "refused without a word (" + std::to_string(r.result) + ")");
}

namespace {

// A missing block gives "-" and an empty one "", so the two differ in a frame's state.
std::string block_bytes(int32_t h)
{
    uint32_t size = 0;
    if (!h || emm_size(h, &size) < 0)
        return "-";
    std::string s(size, '\0');
    if (size)
        emm_get(h, 0, size, s.data());
    return s;
}

}  // namespace

// Puts a frame's content into one string, so two states can be compared with ==. Bitmaps add their
// part count, parts, lookup table and tone list, texts their text block; other types add nothing
// beyond the frame header.
std::string frame_state(int32_t hfrh)
{
    std::string s = block_bytes(hfrh);
    // The header's flags that drawing and selecting change are no content.
    if (s.size() >= sizeof(FRH))
        s[offsetof(GSH, gstat)] = 0;
    int32_t data = 0;
    if (dom_frdata(hfrh, &data) < 0 || !data)
        return s;
    // The common head is read first for its type, then the same block again as the full structure
    // of that type.
    GSH g{};
    emm_get(data, 0, sizeof g, &g);
    if (g.type == RK_BMH) {
        BMH b{};
        emm_get(data, 0, sizeof b, &b);
        s += "|parts " + std::to_string(b.nparts);
        for (uint32_t i = 0; i < b.nparts; ++i) {
            int32_t part = 0;
            dsm_lstsub(data, i, &part);
            s += "|" + block_bytes(part);
        }
        s += "|" + block_bytes(b.hlut);
        if (b.hltlt) {
            uint32_t n = 0;
            dsm_lstnum(b.hltlt, &n);
            for (uint32_t i = 0; i < n; ++i) {
                int32_t t = 0;
                dsm_lstsub(b.hltlt, i, &t);
                s += "|" + block_bytes(t);
            }
        }
    } else if (g.type == RK_FTX) {
        FTX t{};
        emm_get(data, 0, sizeof t, &t);
        s += "|" + block_bytes(t.text);
    }
    return s;
}

std::string frame_name(int32_t hfrh)
{
    FRH f{};
    if (emm_get(hfrh, 0, sizeof f, &f) < 0 || !(f.hd.sstat & 0x80))
        return "";
    const std::string s = block_bytes(hfrh);
    // The name follows the header and its nsub entries of 4 bytes: with two entries it starts at
    // sizeof f + 8. It ends at the first zero or with the block, and a block that stops earlier
    // gives an empty name.
    const size_t at = sizeof f + 4 * size_t(f.nsub);
    return at < s.size() ? std::string(s.c_str() + at) : "";
}

// Counts live blocks without the two cache types, so a cache filled during a run does not look
// like a block left behind.
int32_t kept_blocks()
{
    int32_t n = 0;
    for (int32_t h : vxk_seam::live_handles()) {
        int32_t type = 0;
        om_info(h, nullptr, nullptr, &type);
        if (type != MT_CACHE && type != MT_CACHE + 1)
            ++n;
    }
    return n;
}

// Splits the input into a driver byte, a count, that many answers and the file. The bytes 2, 1,
// 0x80, 'A', 'B' give driver 2, the single answer 0x80 and the file "AB". A count reaching past
// the end is refused with `in` untouched; an empty file is accepted.
bool split_input(const uint8_t* data, size_t size, Input* in)
{
    if (size < 2 || size_t(data[1]) + 2 > size)
        return false;
    in->driver = data[0];
    in->answers.assign(data + 2, data + 2 + data[1]);
    in->file.assign(reinterpret_cast<const char*>(data) + 2 + data[1], size - 2 - data[1]);
    return true;
}

// The reverse of split_input. The count is a single byte, so there may be at most 255 answers.
std::string join_input(uint8_t driver, const std::vector<uint8_t>& answers, const std::string& file)
{
    std::string s(1, char(driver));
    s += char(answers.size());
    s.append(answers.begin(), answers.end());
    return s + file;
}

}  // namespace vxfuzz

// Under libFuzzer no single allocation may pass what any input of these sizes can need: a
// damaged file's claims never reach the allocator. A limit given on the command line holds.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static because argc and argv point into this vector after the return.
    static std::vector<char*> args(*argv, *argv + *argc);
    for (char* a : args)
        if (std::strncmp(a, "-malloc_limit_mb=", 17) == 0)
            return 0;
    static char limit[] = "-malloc_limit_mb=256";
    // Goes in after the program name. The closing null is not counted: three arguments become
    // four, and argc is 4.
    args.insert(args.begin() + 1, limit);
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
    return 0;
}
