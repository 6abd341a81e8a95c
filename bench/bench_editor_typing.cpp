// Typing into the full-window editor: 10,000 characters (words and spaces, so that word wrap runs)
// typed into the middle of a text of 1 MB through an edit view, beside inserting the same
// characters one by one into a std::string of that text. The view types into a buffer of the
// lines it shows and writes it back now and then, so it should stay near the string.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ratio.h"
#include "vxwin.h"
#include "zqtext.h"

namespace {

constexpr int kTyped = 10000;

const std::vector<uint16_t>& story()
{
    static const std::vector<uint16_t> s = [] {
        std::vector<uint16_t> t;
        const std::string line = "The quick brown fox jumps over the lazy dog and runs away.";
        while (t.size() * 2 < (1u << 20)) {
            t.insert(t.end(), line.begin(), line.end());
            t.push_back(10);
        }
        return t;
    }();
    return s;
}

char typed(int i) { return i % 6 == 5 ? ' ' : char('a' + i % 26); }

void BM_StringInsert(benchmark::State& state)
{
    const std::vector<uint16_t>& t = story();
    const std::string base(t.begin(), t.end());
    for (auto _ : state) {
        state.PauseTiming();
        std::string s = base;
        state.ResumeTiming();
        size_t pos = s.size() / 2;
        for (int i = 0; i < kTyped; ++i)
            s.insert(pos++, 1, typed(i));
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_ViewTyping(benchmark::State& state)
{
    ZqInstance = GetModuleHandleA(nullptr);
    RegisterTextWin(ZqInstance);
    RegisterVtxEditorClass(ZqInstance);
    const std::vector<uint16_t>& t = story();
    for (auto _ : state) {
        state.PauseTiming();
        HWND box = CreateWindowExA(0, "TextWin", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                   ZqInstance, nullptr);
        _VtxBlock b{};
        CopyPtrToBlock(&b, t.data(), int32_t(t.size() * 2));
        SendMessageA(box, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(&b));
        BlockDelete(&b);
        const HWND view = GetDlgItem(box, ID_WORKAREA);
        SendMessageA(view, VWM_SETCURSOR, 0, LPARAM(int32_t(t.size() / 2) * 2));
        state.ResumeTiming();
        for (int i = 0; i < kTyped; ++i)
            if (typed(i) == ' ')
                SendMessageA(view, WM_KEYDOWN, VK_SPACE, 0);
            else
                SendMessageA(view, WM_CHAR, WPARAM(uint8_t(typed(i))), 0);
        SendMessageA(box, TWM_ISCHANGED, 0, 0);  // everything written back
        state.PauseTiming();
        DestroyWindow(box);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_StringInsert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ViewTyping)->Unit(benchmark::kMillisecond)->Iterations(5);
VX_BENCH_RATIO("BM_ViewTyping/iterations:5", "BM_StringInsert/iterations:5", 2.0);
