// The benchmarks' main: runs them as Google Benchmark's own main does, then prints the ratio of
// each pair a benchmark file named. With --vx_check (the test suite's brief run) it fails when a
// benchmark reported an error or a pair lacks one of its two measurements, so a benchmark that
// stops running or loses its reference fails the build's tests.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ratio.h"

namespace {

struct Pair {
    std::string name, reference;
    double goal;
    double reference_times;
};

std::vector<Pair>& pairs()
{
    static std::vector<Pair> p;
    return p;
}

// Keeps each benchmark's real time per iteration in seconds: the median when repetitions ran, else
// the last run.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, bool> from_median;
    std::vector<std::string> failed;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) {
                failed.push_back(r.run_name.str() + ": " + r.error_message);
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string name = r.run_name.str();
            if (!median && from_median[name])
                continue;
            seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            from_median[name] = median;
        }
    }
};

}  // namespace

bool vxbench::ratio(const char* name, const char* reference, double goal, double reference_times)
{
    pairs().push_back({name, reference, goal, reference_times});
    return true;
}

int main(int argc, char** argv)
{
    bool check = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--vx_check") == 0) {
            check = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();
    bool header = false;
    int broken = 0;
    for (const std::string& f : c.failed) {
        std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
        ++broken;
    }
    for (const Pair& p : pairs()) {
        const auto a = c.seconds.find(p.name), b = c.seconds.find(p.reference);
        if (a == c.seconds.end() || b == c.seconds.end() || b->second <= 0) {
            if (check) {
                std::fprintf(stderr, "no ratio: %s against %s (%s did not run)\n", p.name.c_str(),
                             p.reference.c_str(), a == c.seconds.end() ? p.name.c_str() : p.reference.c_str());
                ++broken;
            }
            continue;
        }
        if (!header) {
            std::printf("\n%-52s %-36s %8s %8s\n", "benchmark", "reference", "ratio", "goal");
            header = true;
        }
        const double r = a->second / (b->second * p.reference_times);
        std::string reference = p.reference;
        if (p.reference_times != 1) {
            char times[32];
            std::snprintf(times, sizeof times, " x%g", p.reference_times);
            reference += times;
        }
        if (p.goal > 0)
            std::printf("%-52s %-36s %8.2f %8.2f  %s\n", p.name.c_str(), reference.c_str(), r, p.goal,
                        r <= p.goal ? "met" : "not met");
        else
            std::printf("%-52s %-36s %8.2f %8s\n", p.name.c_str(), reference.c_str(), r, "-");
    }
    return check && broken ? 1 : 0;
}
