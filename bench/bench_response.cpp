// What a person feels: a key typed into a text frame, a page turned and a view changed, each timed
// from the input to the last presentation of the screen that shows its effect, with the count of
// presentations on the way. The staged program runs in this process through its own message loop
// (waiting when idle, as WinMain's does) with its staged setup, on a display of its own: SDL on a
// private X server when Xvfb is installed, else headless. The key is typed into the sample
// document's chain of two frames, then, the chain made 50 frames long over 49 pages, at its start;
// the pages are turned and the views changed on that document. Each is set beside one frame of a
// 60 Hz display.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ratio.h"
#include "textuser.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxtest/support.h"
#include "vxtest/xvfb.h"
#include "vxwin/testing.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChainFrames = 50;
constexpr double kFrameSeconds = 1.0 / 60;

// The times of the presentations since the program started.
std::vector<Clock::time_point>& shown()
{
    static std::vector<Clock::time_point> v;
    return v;
}

// The program with its documents, started once for the process (the kernel starts only once).
class Session {
public:
    Session()
    {
        if (!vxtest::find_program("Xvfb").empty() && !std::getenv("VX_RESPONSE_HEADLESS")) {
            server_ = std::make_unique<vxtest::Xvfb>("1280x1024x24");
            if (!server_->display().empty()) {
                setenv("DISPLAY", server_->display().c_str(), 1);
                setenv("VELMORA_DISPLAY", "sdl", 1);
            }
        }
        if (!getenv("VELMORA_DISPLAY"))
            setenv("VELMORA_DISPLAY", "headless", 1);
        setenv("VELMORA_SCREEN", "1280x1024", 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir_ / "SAMPLE.VDK");
        std::filesystem::current_path(dir_.path());
        if (!program::attached || p_.open("SAMPLE.VDK") != 0)
            return;
        vxwin_set_present_hook([](void*) { shown().push_back(Clock::now()); }, nullptr);
        ShowWindow(program::doc_window(), SW_MAXIMIZE);
        settle();
        ok_ = true;
    }

    bool ok() const { return ok_; }
    const char* display() const { return vxwin_display_name(); }

    // The program's loop as WinMain runs it, for ms or until done() after a message.
    template <class Done>
    void run(int ms, Done done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        MSG m;
        while (Clock::now() < end) {
            // Nothing to do, it waits (and so shows what it drew); the frame window's 50 ms timer
            // wakes it at least that often.
            if (GetMessageA(&m, nullptr, 0, 0) <= 0)
                return;
            app_dispatch(&m);
            if (done())
                return;
        }
    }
    void run(int ms)
    {
        run(ms, [] { return false; });
    }

    // The loop until ms pass without a presentation.
    void settle(int ms = 200)
    {
        for (int i = 0; i < 50; ++i) {
            const size_t n = shown().size();
            run(ms);
            if (shown().size() == n)
                return;
        }
    }

    // The document's chain made kChainFrames frames long, once; nothing is edited meanwhile.
    bool make_chain()
    {
        if (!chain_) {
            program::click_slot(p_, vx_fourcc("FRAM"));
            settle();
            if (lengthen(program::chain_start()) < 0)
                return false;
            chain_ = program::chain_start();
        }
        return chain_ != 0;
    }

    // The text module on the first frame of the current page's chain, the cursor at its start.
    bool edit_chain_start()
    {
        const int32_t first = program::chain_start();
        if (!first)
            return false;
        program::select_frame(first);
        program::click_slot(p_, program::kTextModule);
        settle();
        // A click enters the frame; the cursor stands where a click falls once it is entered.
        const RECT b = program::box(first);
        for (int tries = 0; tries < 3; ++tries) {
            vxwin_input_click(vxwin_client_point(program::doc_window(), b.left + 1, b.top + 6), VK_LBUTTON);
            settle(300);
            MXFP_LE_INFO info{};
            if (txt_einfo(&info) >= 0 && info.htxt && info.cursor.hfrh)
                return true;
        }
        return false;
    }

    // The bytes of the edited text, 0 when nothing is edited.
    static uint32_t text_size()
    {
        MXFP_LE_INFO info{};
        if (txt_einfo(&info) < 0 || !info.htxt)
            return 0;
        uint8_t* p = nullptr;
        uint32_t size = 0, off = 0;
        if (x_txtinfo(info.htxt, &p, &size, &off, 0) < 0)
            return 0;
        emm_eread(info.htxt);
        return size;
    }

    HWND toolbar() const { return GetDlgItem(p_.frame(), APP_TOOLBAR); }

    // The frame module chosen: no text is edited.
    void leave_text()
    {
        program::click_slot(p_, vx_fourcc("FRAM"));
        settle();
    }

private:
    // The chain of frame first made kChainFrames frames long: for each frame more, a page behind
    // the last with a text frame where the first stands, piped behind the chain's last frame; the
    // chain filled with paragraphs and set whole.
    int32_t lengthen(int32_t first)
    {
        if (!first)
            return -1;
        FRH f{};
        int32_t r = emm_get(first, 0, sizeof f, &f);
        int32_t last = first, next = 0;
        while (r >= 0 && pip_next(last, &next, nullptr) >= 0 && next)
            last = next;
        uint32_t frames = 1;
        for (int32_t k = first; pip_next(k, &next, nullptr) >= 0 && next; k = next)
            ++frames;
        DOC d{};
        const int32_t hdoc = pgm_gchdoc();
        if (r >= 0)
            r = emm_get(hdoc, 0, sizeof d, &d);
        MMPB* m = set_mmpb();
        m->ftype = 0;  // text frames
        m->selsty = std::max(m->selsty, 0);
        m->selfnt = std::max(m->selfnt, 0);
        for (; r >= 0 && frames < kChainFrames; ++frames) {
            uint32_t pages = 0;
            int32_t page = 0, sub = 0, frame = 0;
            if ((r = dsm_lstnum(d.lpglst, &pages)) < 0 ||
                (r = dom_crpgh(0, -1, &page, &sub, 0, 0, nullptr, nullptr)) < 0 ||
                (r = dsm_glink(pages, page, d.lpglst)) < 0 ||
                (r = dom_crframe(&frame, f.xpos, f.ypos, int32_t(f.width), int32_t(f.height), nullptr)) < 0 ||
                (r = dsm_link(frame, sub)) < 0 || (r = pip_link(last, frame, 0)) < 0)
                break;
            last = frame;
        }
        if (r < 0)
            return r;
        int32_t hftx = 0;
        FTX x{};
        uint32_t size = 0, off = 0;
        if ((r = dom_frdata(first, &hftx)) < 0 || (r = emm_get(hftx, 0, sizeof x, &x)) < 0 ||
            (r = txt_info(x.text, &size, &off)) < 0)
            return r;
        static const char* const words[] = {"every ", "frame ", "of ", "the ", "chain ", "holds ", "lines ",
                                            "of ", "this ", "story, ", "set ", "once "};
        std::string more;
        for (int para = 0; para < 40 * kChainFrames; ++para) {
            for (int w = 0; w < 14 + para % 9; ++w)
                more += words[size_t(para + w) % std::size(words)];
            more += char(CC_PARA);
        }
        if ((r = emm_ins(x.text, off + size, uint32_t(more.size()), nullptr)) < 0 ||
            (r = emm_put(x.text, off + size, uint32_t(more.size()), more.data())) < 0 ||
            (r = tfm_format(nullptr, first, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr)) < 0)
            return r;
        dom_touch(first);
        pgm_display(hdoc, 1, -2);
        settle();
        return 0;
    }

    vxtest::TempDir dir_;
    std::unique_ptr<vxtest::Xvfb> server_;
    program::Program p_;
    int32_t chain_ = 0;  // the first frame of the long chain, once made
    bool ok_ = false;
};

Session& session()
{
    static Session s;
    return s;
}

// What one input did: from t0 to the last presentation that followed it before the screen came
// to rest, and the presentations on the way.
struct Response {
    double seconds = 0;
    size_t presentations = 0;
};

// The presentations after t0 up to the first pause of rest_ms without one.
Response response(Clock::time_point t0, size_t from, int rest_ms)
{
    Response r;
    Clock::time_point last = t0;
    for (size_t i = from; i < shown().size(); ++i) {
        if (shown()[i] < t0)
            continue;
        if (r.presentations && shown()[i] - last > std::chrono::milliseconds(rest_ms))
            break;
        last = shown()[i];
        ++r.presentations;
    }
    r.seconds = std::chrono::duration<double>(last - t0).count();
    return r;
}

// The presentations an input took on average and at most, and the median and longest time.
void report(benchmark::State& state, const std::vector<Response>& all)
{
    if (all.empty())
        return;
    size_t n = 0, most = 0;
    std::vector<double> t;
    for (const Response& r : all) {
        n += r.presentations;
        most = std::max(most, r.presentations);
        t.push_back(r.seconds * 1000);
    }
    std::sort(t.begin(), t.end());
    state.counters["presentations"] = double(n) / double(all.size());
    state.counters["most"] = double(most);
    state.counters["median_ms"] = t[t.size() / 2];
    state.counters["max_ms"] = t.back();
    state.SetLabel(session().display());
}

// One input's response kept, the screen then left to rest; false (the benchmark stopped with
// error) when the input failed.
bool record(benchmark::State& state, std::vector<Response>& all, const Response& r, const char* error)
{
    if (error) {
        state.SkipWithError(error);
        return false;
    }
    state.SetIterationTime(r.seconds);
    all.push_back(r);
    session().settle(100);
    return true;
}

// A letter typed as the display gives it, timed to the presentation that shows it.
void type_into(benchmark::State& state, bool chain)
{
    Session& s = session();
    if (!s.ok() || (chain && !s.make_chain())) {
        state.SkipWithError("the program did not start");
        return;
    }
    if (!s.edit_chain_start()) {
        state.SkipWithError("no text is edited");
        return;
    }
    std::vector<Response> all;
    static int k = 0;
    for (auto _ : state) {
        const char c = "types at once velmora "[k++ % 22];
        const uint32_t before = Session::text_size();
        const size_t from = shown().size();
        const auto t0 = Clock::now();
        vxwin_input_typed(c == ' ' ? VK_SPACE : UINT(c - 'a' + 'A'), BYTE(c));
        // Until the letter is in the text and shown, then while the screen still changes.
        s.run(1000, [&] { return Session::text_size() != before && shown().size() > from; });
        s.run(150);
        if (!record(state, all, response(t0, from, 100),
                    Session::text_size() == before ? "the letter was not written" : nullptr))
            break;
    }
    report(state, all);
}

void BM_KeystrokeSample(benchmark::State& state) { type_into(state, false); }
void BM_KeystrokeChain50(benchmark::State& state) { type_into(state, true); }

// A toolbar command, as a click on its button sends it, timed to the last presentation of its
// effect.
void command(benchmark::State& state, int (*next)(int k), int& k)
{
    Session& s = session();
    if (!s.ok() || !s.make_chain()) {
        state.SkipWithError("the program did not start");
        return;
    }
    s.leave_text();
    std::vector<Response> all;
    for (auto _ : state) {
        const int id = next(k++);
        const size_t from = shown().size();
        const auto t0 = Clock::now();
        PostMessageA(s.toolbar(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(s.toolbar(), id)));
        s.run(600, [&] { return shown().size() > from && Clock::now() - shown().back() > std::chrono::milliseconds(150); });
        const Response r = response(t0, from, 150);
        if (!record(state, all, r, r.presentations ? nullptr : "nothing was shown"))
            break;
    }
    report(state, all);
}

// The next page, and back at the chain's end.
void BM_PageTurn(benchmark::State& state)
{
    static int k = 0;
    command(state, [](int k) { return (k / (kChainFrames - 1)) % 2 ? 8 : 9; }, k);
}
// Full page view and actual size in turn.
void BM_Zoom(benchmark::State& state)
{
    static int k = 0;
    command(state, [](int k) { return k % 2 ? 1 : 2; }, k);
}

// One frame of a 60 Hz display: the reference each is set beside.
void BM_Frame60Hz(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(kFrameSeconds);
}

// Medians of five runs of ten inputs each.
BENCHMARK(BM_Frame60Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeSample)->UseManualTime()->Iterations(10)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeChain50)->UseManualTime()->Iterations(10)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTurn)->UseManualTime()->Iterations(8)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zoom)->UseManualTime()->Iterations(6)->Repetitions(5)->Unit(benchmark::kMillisecond);

// A keystroke within a frame, a page turn or a change of view within three.
VX_BENCH_RATIO("BM_KeystrokeSample/iterations:10/repeats:5/manual_time", "BM_Frame60Hz/iterations:1/manual_time", 1.0);
VX_BENCH_RATIO("BM_KeystrokeChain50/iterations:10/repeats:5/manual_time", "BM_Frame60Hz/iterations:1/manual_time", 1.0);
VX_BENCH_RATIO("BM_PageTurn/iterations:8/repeats:5/manual_time", "BM_Frame60Hz/iterations:1/manual_time", 3.0);
VX_BENCH_RATIO("BM_Zoom/iterations:6/repeats:5/manual_time", "BM_Frame60Hz/iterations:1/manual_time", 3.0);

}  // namespace
