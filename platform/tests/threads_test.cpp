/*
 * Checks thread creation, waiting, exit codes and ids through the Win32-style calls. Worker keeps
 * both sides in step: the new thread hands over its id through one promise, then blocks on the
 * other until the test lets it go. A test can therefore look at a thread known to be running,
 * release it, and look again once it has ended. Refusals are checked through the return value and
 * GetLastError.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>

#include "vxwin/errors.h"
#include "vxwin/kernelobj.h"
#include "vxwin/threads.h"

namespace {

// A worker that reports its id and then waits to be released.
struct Worker {
    // A promise can be set only once, so a Worker serves a single run.
    std::promise<DWORD> started;
    std::promise<void> release;
    std::atomic<bool> finished{false};

    static DWORD run(LPVOID param) {
        auto* w = static_cast<Worker*>(param);
        w->started.set_value(GetCurrentThreadId());
        w->release.get_future().wait();
        // This is the thread's last touch of the Worker, so a test that sees it true may let the
        // Worker go out of scope.
        w->finished = true;
        return 42;
    }
};

TEST(ThreadTest, CreateWaitWithTimeoutAndReadTheExitCode) {
    Worker w;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 256 * 1024, &Worker::run, &w, 0, &id);
    ASSERT_NE(h, nullptr);
    const DWORD id_inside = w.started.get_future().get();
    EXPECT_EQ(id_inside, id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_NE(id, 0u);

    EXPECT_EQ(WaitForSingleObject(h, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));

    w.release.set_value();
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // stays signalled
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(ThreadTest, ClosingTheHandleLeavesTheThreadRunning) {
    Worker w;
    HANDLE h = CreateThread(nullptr, 0, &Worker::run, &w, 0, nullptr);
    ASSERT_NE(h, nullptr);
    w.started.get_future().wait();
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    w.release.set_value();
    // With the handle closed there is nothing left to wait on, so the flag is polled, for up to
    // 5000 sleeps of 1 ms, about five seconds.
    for (int i = 0; i < 5000 && !w.finished; ++i) usleep(1000);
    EXPECT_TRUE(w.finished);
}

TEST(ThreadTest, RefusedRequests) {
    Worker w;
    // Cleared first, so that the code read below must come from the refused call.
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, &Worker::run, &w, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    int not_a_handle = 0;
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(&not_a_handle, 0), WAIT_FAILED);
    EXPECT_FALSE(GetExitCodeThread(&not_a_handle, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ThreadTest, IdsOfThisThreadAndProcess) {
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_NE(GetCurrentThreadId(), 0u);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
