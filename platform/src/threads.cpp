// Threads: pthreads behind kernel-object handles.
#include "vxwin/threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "vxwin/errors.h"
#include "waitable.h"

namespace {

// Runs Win32-style threads on detached pthreads. CreateThread builds a Thread object that the
// handle and the new pthread share, and Thread::run calls the start routine, then stores the exit
// code and sets done_ under the mutex. Nothing is joined: waits and exit code queries look only at
// that state. Thread ids come from this counter and are cached per thread.
std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id = 0;

// The counter's old value is the id, so the first is 1. Zero is skipped after a wrap because
// t_thread_id uses it for "none yet".
DWORD new_thread_id() {
    DWORD id;
    do id = g_next_thread_id.fetch_add(1);
    while (id == 0);
    return id;
}

// Shared by the handle and the running thread, so either may go first.
class Thread final : public vxwin::Waitable {
public:
    Thread(LPTHREAD_START_ROUTINE start, LPVOID param) : start_(start), param_(param), id_(new_thread_id()) {}

    DWORD id() const { return id_; }

    // The predicate covers a thread that ended before the wait and spurious wake-ups. done_ is
    // never reset, so later waits succeed at once, and ms of 0 just polls. INFINITE needs its own
    // branch, or it would count as a very long timeout.
    DWORD wait(DWORD ms) override {
        std::unique_lock lock(mutex_);
        if (ms == INFINITE) {
            done_cv_.wait(lock, [this] { return done_; });
            return WAIT_OBJECT_0;
        }
        return done_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })
                   ? WAIT_OBJECT_0
                   : WAIT_TIMEOUT;
    }

    DWORD exit_code() {
        std::lock_guard lock(mutex_);
        return done_ ? exit_code_ : STILL_ACTIVE;
    }

    static void* run(void* arg) {
        // The thread owns one reference for its whole life.
        std::shared_ptr<Thread> self(*static_cast<std::shared_ptr<Thread>*>(arg));
        // Only the heap holder passed through pthread_create is freed; self already has its own
        // reference.
        delete static_cast<std::shared_ptr<Thread>*>(arg);
        // Set before the start routine runs, so GetCurrentThreadId inside it gives the id that
        // CreateThread reports.
        t_thread_id = self->id_;
        const DWORD code = self->start_(self->param_);
        {
            std::lock_guard lock(self->mutex_);
            self->exit_code_ = code;
            self->done_ = true;
        }
        // Waiters woken here find the mutex already released, and self keeps the condition
        // variable alive even if the handle is gone.
        self->done_cv_.notify_all();
        return nullptr;
    }

private:
    LPTHREAD_START_ROUTINE start_;
    LPVOID param_;
    const DWORD id_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    DWORD exit_code_ = STILL_ACTIVE;
};

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwCreationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto thread = std::make_shared<Thread>(lpStartAddress, lpParameter);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // No one calls pthread_join, so the system must reclaim the thread by itself when it ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize > 0) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t min = size_t(PTHREAD_STACK_MIN) > 65536 ? size_t(PTHREAD_STACK_MIN) : 65536;
        // Raised to the minimum, then rounded up to whole pages: with 4096-byte pages, 100000
        // becomes 102400.
        const size_t size = (std::max(size_t(dwStackSize), min) + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    auto* arg = new std::shared_ptr<Thread>(thread);
    pthread_t tid;
    const int rc = pthread_create(&tid, &attr, &Thread::run, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // run never started, so the holder it would have freed is freed here.
        delete arg;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId) *lpThreadId = thread->id();
    return vxwin::kobject_add(std::move(thread));
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto obj = vxwin::kobject_as<vxwin::Waitable>(hHandle);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return obj->wait(dwMilliseconds);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = vxwin::kobject_as<Thread>(hThread);
    if (!thread || !lpExitCode) {
        // A bad handle is reported ahead of a null output pointer.
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = thread->exit_code();
    return TRUE;
}

DWORD GetCurrentThreadId() {
    // Threads not started by CreateThread, such as the main one, get their id on the first call.
    if (t_thread_id == 0) t_thread_id = new_thread_id();
    return t_thread_id;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}
