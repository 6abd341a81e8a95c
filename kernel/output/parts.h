// Work on buffers of many megabytes split over a few cores: one core's loads and stores use only a
// part of the memory's bandwidth.

#pragma once

#include <system_error>
#include <thread>

namespace vxk_out {

constexpr int kMostParts = 4;

// Runs f(0) .. f(n - 1) at once, n at most kMostParts; a part for which no thread is to be had
// runs on the caller's.
template <class F>
void in_parts(int n, F f)
{
    std::thread t[kMostParts - 1];
    for (int i = 1; i < n && i < kMostParts; ++i) {
        try {
            t[i - 1] = std::thread(f, i);
        } catch (const std::system_error&) {
            f(i);
        }
    }
    f(0);
    for (std::thread& x : t)
        if (x.joinable())
            x.join();
}

}  // namespace vxk_out
