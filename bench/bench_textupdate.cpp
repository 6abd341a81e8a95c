// The text module's update after a change: one character typed in frame 50 of a chain of 100
// frames (two to a page), the chain set from there to the last frame the page shows and the
// changed area drawn, against setting the whole chain.

#include <benchmark/benchmark.h>

#include <chrono>

#include "textdesk.h"

namespace {

using namespace tt;

class Desk : public InProcess {
public:
    void TestBody() override {}
    bool start()
    {
        SetUp();
        if (::testing::Test::HasFatalFailure())
            return false;
        // Fifty pages of two frames each, one chain through all of them.
        const DOC d = vxt::read_rec<DOC>(doc);
        const int32_t master = vxt::Doc::list(d.mpglst)[0];
        while (pages.size() < 50) {
            int32_t h = 0;
            if (dom_crpgh(0, -1, &h, nullptr, master, 0, nullptr, nullptr) < 0)
                return false;
            vxt::link(h, d.lpglst);
            pages.push_back(h);
        }
        lx::RulerSpec r;
        string body = r.bytes() + tx::style(0);
        for (int i = 0; i < 280; ++i)
            body += words(60, "word") + tx::code(CC_PARA);
        chain_text = tx::make_text(body, {style(4 * kMm)});
        for (size_t i = 0; i < 100; ++i) {
            const int32_t sub = vxt::first_sub(pages[i / 2]);
            chain.push_back(frame(sub, 20 * kMm, int32_t(20 + 130 * (i % 2)) * kMm, 80 * kMm, 100 * kMm, chain_text));
            if (i)
                join(chain[i - 1], chain[i]);
        }
        if (full_format() < 0)
            return false;
        // Frame 50 shown and edited, the cursor in its middle.
        uint32_t idx = 0;
        if (pgm_gipgh(0, doc, pages[24], &idx) < 0 || pgm_sipgh(0, doc, int32_t(idx), nullptr, nullptr) < 0 ||
            update_par() < 0 || llf_fnframe(pages[24], chain[49], pdt, 0) < 0)
            return false;
        int32_t start = 0, end = 0;
        llf_txtse(chain[49], nullptr, &start, &end);
        at = (start + end) / 2;
        return llc_txtpos(pdt, at) >= 0;
    }
    int32_t full_format()
    {
        return tfm_format(nullptr, chain[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr);
    }
    // One character in and out again; the time of the insertion's update.
    double type_one()
    {
        TMD m{};
        int32_t cur = 0;
        E_CELL c{};
        llp_cell(pdt->c.pos.l.hcoff, pdt->c.pos.c.num, &c);
        cur = c.toff;
        lt_sins(chain_text, cur, tx::u8("x"), 1, &m);
        const auto t0 = std::chrono::steady_clock::now();
        lf_update(pdt, &m, 0);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        lt_del(chain_text, cur, cur + 1, &m, 0);
        lf_update(pdt, &m, 0);
        return s;
    }
    int32_t chain_text = 0, at = 0;
    std::vector<int32_t> chain;
};

Desk* desk()
{
    static Desk* d = [] {
        auto* t = new Desk;
        return t->start() ? t : nullptr;
    }();
    return d;
}

double full_seconds()
{
    static const double s = [] {
        const auto t0 = std::chrono::steady_clock::now();
        constexpr int kRuns = 5;
        for (int i = 0; i < kRuns; ++i)
            desk()->full_format();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRuns;
    }();
    return s;
}

void BM_UpdateAfterOneCharacterInFrame50Of100(benchmark::State& state)
{
    Desk* d = desk();
    if (!d) {
        state.SkipWithError("the chain could not be set up");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double s = d->type_one();
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["vs_full_format"] = total / double(state.iterations()) / full_seconds();
}
BENCHMARK(BM_UpdateAfterOneCharacterInFrame50Of100)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FullFormatOfTheChain(benchmark::State& state)
{
    Desk* d = desk();
    if (!d) {
        state.SkipWithError("the chain could not be set up");
        return;
    }
    for (auto _ : state)
        d->full_format();
}
BENCHMARK(BM_FullFormatOfTheChain)->Unit(benchmark::kMicrosecond);

}  // namespace
