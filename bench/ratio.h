// Every benchmark's worth lies in its ratio to a reference measured in the same run on the same
// machine: a benchmark file names its pairs, and the shared main prints each ratio after the run.
#pragma once

namespace vxbench {

// After the run, prints name's real time divided by reference's (full benchmark names as they are
// listed, e.g. "BM_Memcpy/1"; the median when repetitions ran), with the goal when it is above 0
// and whether it was met. reference_times scales the reference: a run over 100 times the work of
// its reference compares its time per unit of work when reference_times is 100.
bool ratio(const char* name, const char* reference, double goal = 0, double reference_times = 1);

}  // namespace vxbench

#define VX_BENCH_CAT2(a, b) a##b
#define VX_BENCH_CAT(a, b) VX_BENCH_CAT2(a, b)
#define VX_BENCH_RATIO(name, reference, goal) \
    [[maybe_unused]] static const bool VX_BENCH_CAT(vx_bench_ratio_, __LINE__) = vxbench::ratio(name, reference, goal)
// The same per unit of work, name doing reference_times the work of reference.
#define VX_BENCH_SCALED_RATIO(name, reference, goal, reference_times)             \
    [[maybe_unused]] static const bool VX_BENCH_CAT(vx_bench_ratio_, __LINE__) = \
        vxbench::ratio(name, reference, goal, reference_times)
