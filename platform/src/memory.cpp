// Local and global memory blocks and the memory figures.
#include "vxwin/memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "vxwin/errors.h"

namespace {

// Bookkeeping for one allocation. A fixed block has data from birth to free, even at size 0; a
// moveable one may lose its data and get it back under the same handle.
struct Block {
    void* data = nullptr;  // null while a moveable block is discarded
    size_t size = 0;
    unsigned locks = 0;  // moveable blocks only; fixed blocks always read 0
    bool moveable = false;
    bool discardable = false;
};

// Every block, keyed by handle. A fixed block's handle is its data pointer. A moveable block's
// handle is the address of its Block record: stable across reallocation, and never equal to a live
// data pointer. Looking handles up instead of trusting them keeps a stale or foreign handle from
// corrupting the heap.
struct Heap {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Block>> by_handle;
    // Holds an entry just for moveable blocks that have data, so whatever frees, moves or creates
    // such data must update this map under the same lock.
    std::unordered_map<const void*, Block*> moveable_by_data;  // for GlobalHandle

    Block* find(const void* h) {
        auto it = by_handle.find(h);
        return it == by_handle.end() ? nullptr : it->second.get();
    }
};

Heap& heap() {
    static Heap* h = new Heap;  // outlives static destructors and detached threads
    return *h;
}

// Runs fn(heap, block) under the heap lock, or answers failed with ERROR_INVALID_HANDLE.
template <class R, class F>
R with_block(HGLOBAL hmem, R failed, F&& fn) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    Block* b = h.find(hmem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return failed;
    }
    return fn(h, *b);
}

// In the Windows headers the LMEM_DISCARDABLE mask includes the GMEM_DISCARDABLE bit, so one test
// serves both the Local and the Global functions.
bool is_discardable_flag(UINT flags) {
    return (flags & LMEM_DISCARDABLE) != 0;
}

void* allocate(size_t bytes, bool zero) {
    // malloc(0) may return null, which would look like a failure, and a fixed block needs an
    // address of its own as its handle. So a request for 0 bytes takes 1, while the recorded size
    // stays 0.
    const size_t n = std::max<size_t>(bytes, 1);
    return zero ? std::calloc(1, n) : std::malloc(n);
}

// Clears just the bytes gained: growing from 10 to 16 zeroes offsets 10 to 15, and shrinking
// touches nothing. Expects b.size to hold the new size already.
void zero_tail(Block& b, size_t old_size) {
    if (b.size > old_size) std::memset(static_cast<char*>(b.data) + old_size, 0, b.size - old_size);
}

// Allocates before taking the heap lock, so other threads wait only for the map updates. The
// discardable flag is dropped for fixed blocks.
HGLOBAL alloc_block(UINT flags, SIZE_T bytes) {
    auto b = std::make_unique<Block>();
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    b->discardable = b->moveable && is_discardable_flag(flags);
    // A moveable block of size 0 starts out discarded, as on Windows.
    if (!b->moveable || bytes != 0) {
        b->data = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!b->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b->size = bytes;
    }
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    // The handle and the reverse entry are worked out before the move into by_handle, since b is
    // empty afterwards. The Block record itself stays at the same address.
    const void* handle = b->moveable ? static_cast<const void*>(b.get()) : b->data;
    if (b->moveable && b->data) h.moveable_by_data[b->data] = b.get();
    h.by_handle.emplace(handle, std::move(b));
    return const_cast<void*>(handle);
}

// Resizes b's data. May move it only when allowed; otherwise only within what the allocator
// already gave the block.
bool resize_data(Block& b, size_t bytes, bool may_move, bool zero) {
    const size_t old_size = b.size;
    // Shrinking, and growing into slack the allocator rounded up to, keep the address. With 24
    // usable bytes behind a block of 20, a request for 24 stays in place and one for 25 needs
    // realloc. A shrunken block keeps its full allocation.
    if (bytes <= malloc_usable_size(b.data)) {
        b.size = bytes;
    } else {
        if (!may_move) return false;
        void* p = std::realloc(b.data, bytes);
        // realloc leaves the old memory alone when it fails, so data and size are still right and
        // the caller's handle stays usable.
        if (!p) return false;
        b.data = p;
        b.size = bytes;
    }
    // Measured from the old logical size, not the allocation's, so leftovers from before an
    // earlier shrink are cleared when the block grows again.
    if (zero) zero_tail(b, old_size);
    return true;
}

// Works in three stages: GMEM_MODIFY changes attributes only and ignores bytes, then moveable
// blocks are discarded, refilled or resized under their old handle, then fixed blocks are resized.
// Callers must go on with the returned handle, as it can differ from the one passed in.
HGLOBAL realloc_block(HGLOBAL hmem, SIZE_T bytes, UINT flags) {
    return with_block<HGLOBAL>(hmem, nullptr, [&](Heap& h, Block& b) -> HGLOBAL {
        const bool zero = (flags & GMEM_ZEROINIT) != 0;

        if (flags & GMEM_MODIFY) {
            if (!b.moveable && (flags & GMEM_MOVEABLE)) {
                // A fixed block becomes moveable under a new handle.
                auto owned = std::move(h.by_handle[hmem]);
                h.by_handle.erase(hmem);
                // The data stays where it is; only the key changes, from the data address to the
                // record's address. The old pointer stops being a handle but can still be turned
                // into the new one through block_handle.
                owned->moveable = true;
                owned->discardable = is_discardable_flag(flags);
                h.moveable_by_data[owned->data] = owned.get();
                void* handle = owned.get();
                h.by_handle.emplace(handle, std::move(owned));
                return handle;
            }
            // Replaces the attribute, so leaving the flag out makes the block non-discardable. A
            // fixed block without GMEM_MOVEABLE passes through unchanged.
            if (b.moveable) b.discardable = is_discardable_flag(flags);
            return hmem;
        }

        if (b.moveable) {
            if (bytes == 0) {
                // Discards the block; the handle stays valid.
                if (b.locks > 0) {
                    // Discarding would free memory that lock holders still point into, so it is
                    // refused until the count is back to 0.
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return nullptr;
                }
                if (b.data) {
                    // The reverse entry goes before the memory does, as the allocator may hand the
                    // same address to another block.
                    h.moveable_by_data.erase(b.data);
                    std::free(b.data);
                }
                b.data = nullptr;
                b.size = 0;
                return hmem;
            }
            // A discarded block gets fresh memory under its old handle. Its former contents are
            // gone, and the new bytes are zeroed only with GMEM_ZEROINIT.
            if (!b.data) {
                b.data = allocate(bytes, zero);
                if (!b.data) {
                    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                    return nullptr;
                }
                b.size = bytes;
                h.moveable_by_data[b.data] = &b;
                return hmem;
            }
            // A locked block stays where its holders point unless the caller allows it to move.
            void* old_data = b.data;
            if (!resize_data(b, bytes, b.locks == 0 || (flags & GMEM_MOVEABLE), zero)) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // Lookup by data pointer must follow the move, or block_handle would miss the new
            // address and still answer for the old one.
            if (b.data != old_data) {
                h.moveable_by_data.erase(old_data);
                h.moveable_by_data[b.data] = &b;
            }
            return hmem;
        }

        // Fixed: the handle is the address, so a move gives a new handle.
        if (!resize_data(b, bytes, (flags & GMEM_MOVEABLE) != 0, zero)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Rekeys the record under its new address. The lock is held from the realloc to here, so
        // another thread that is given the old address by the allocator cannot register it while
        // the stale key is still present.
        if (b.data != hmem) {
            auto owned = std::move(h.by_handle[hmem]);
            h.by_handle.erase(hmem);
            h.by_handle.emplace(owned->data, std::move(owned));
        }
        return b.data;
    });
}

// Returns null on success and the handle itself on failure; null counts as already freed. The lock
// count is not consulted, so a locked block is freed as well.
HGLOBAL free_block(HGLOBAL hmem) {
    if (!hmem) return nullptr;
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    auto it = h.by_handle.find(hmem);
    if (it == h.by_handle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hmem;
    }
    Block& b = *it->second;
    if (b.moveable && b.data) h.moveable_by_data.erase(b.data);
    std::free(b.data);
    // Destroys the Block record, so b must not be used past this point.
    h.by_handle.erase(it);
    return nullptr;
}

// Each successful lock of a moveable block needs its own unlock before the block can be discarded.
// Fixed blocks just give their address and count nothing.
LPVOID lock_block(HGLOBAL hmem) {
    return with_block<LPVOID>(hmem, nullptr, [&](Heap&, Block& b) -> LPVOID {
        if (!b.moveable) return b.data;
        if (!b.data) {
            SetLastError(ERROR_DISCARDED);
            return nullptr;
        }
        ++b.locks;
        return b.data;
    });
}

// TRUE while still locked; FALSE with NO_ERROR when the last lock went, FALSE with an error else.
BOOL unlock_block(HGLOBAL hmem) {
    return with_block<BOOL>(hmem, FALSE, [&](Heap&, Block& b) -> BOOL {
        // Fixed blocks end here too, as their count stays 0. After two locks, the first unlock
        // returns TRUE and the second FALSE with NO_ERROR, so callers must read the last error to
        // tell release from failure.
        if (b.locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--b.locks > 0) return TRUE;
        SetLastError(NO_ERROR);
        return FALSE;
    });
}

// Gives the size last asked for, not the allocator's rounded one. A discarded block gives 0, as
// does an invalid handle, which also sets ERROR_INVALID_HANDLE.
SIZE_T block_size(HGLOBAL hmem) {
    return with_block<SIZE_T>(hmem, 0, [](Heap&, Block& b) -> SIZE_T { return b.size; });
}

HGLOBAL block_handle(LPCVOID mem) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    // A fixed block's pointer is its own handle. A moveable block's handle is no data pointer, so
    // it falls through to the second lookup and fails there. Only start addresses match, not
    // pointers into a block.
    if (Block* b = h.find(mem); b && !b->moveable) return const_cast<void*>(mem);
    auto it = h.moveable_by_data.find(mem);
    if (it != h.moveable_by_data.end()) return it->second;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

UINT block_flags(HGLOBAL hmem, UINT discardable_flag) {
    return with_block<UINT>(hmem, GMEM_INVALID_HANDLE, [&](Heap&, Block& b) -> UINT {
        // The count is capped at the mask so that a large one cannot spill into the flag bits
        // above it.
        UINT f = std::min<unsigned>(b.locks, GMEM_LOCKCOUNT);
        if (b.discardable) f |= discardable_flag;
        if (b.moveable && !b.data) f |= GMEM_DISCARDED;
        return f;
    });
}

// ---- memory figures

std::mutex g_status_mutex;
// While set, these figures answer both status functions in place of the system's.
std::optional<MEMORYSTATUS> g_fixed_status;

struct Figures {
    uint64_t total_phys = 0, avail_phys = 0, total_swap = 0, avail_swap = 0;
    uint64_t total_virtual = 0, avail_virtual = 0;
};

// Reads what the kernel offers and falls back step by step; a source that cannot be read leaves
// its figures at 0 or at the fallback value.
Figures read_figures() {
    Figures f;
    uint64_t mem_free = 0, buffers = 0, cached = 0;
    bool have_available = false;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    while (meminfo >> key >> kb) {
        // Skips the rest of the line. Lines without a unit work too, because the newline is then
        // the next character.
        meminfo.ignore(64, '\n');  // the unit
        const uint64_t bytes = kb * 1024;
        if (key == "MemTotal:")
            f.total_phys = bytes;
        else if (key == "MemAvailable:")
            f.avail_phys = bytes, have_available = true;
        else if (key == "MemFree:")
            mem_free = bytes;
        else if (key == "Buffers:")
            buffers = bytes;
        else if (key == "Cached:")
            cached = bytes;
        else if (key == "SwapTotal:")
            f.total_swap = bytes;
        else if (key == "SwapFree:")
            f.avail_swap = bytes;
    }
    // Without MemAvailable the estimate is free memory plus buffers and page cache, which the
    // kernel can largely reclaim.
    if (!have_available) f.avail_phys = mem_free + buffers + cached;
    // No total means /proc/meminfo gave nothing usable, so sysinfo supplies the figures, counted
    // in units of mem_unit bytes.
    if (f.total_phys == 0) {
        struct sysinfo si {};
        if (sysinfo(&si) == 0) {
            f.total_phys = uint64_t(si.totalram) * si.mem_unit;
            f.avail_phys = uint64_t(si.freeram + si.bufferram) * si.mem_unit;
            f.total_swap = uint64_t(si.totalswap) * si.mem_unit;
            f.avail_swap = uint64_t(si.freeswap) * si.mem_unit;
        }
    }
    // Keeps available within total, which memory_load relies on: its unsigned subtraction would
    // wrap otherwise.
    f.avail_phys = std::min(f.avail_phys, f.total_phys);

    // The user address space of x86-64 (47 bits) unless a limit is set.
    f.total_virtual = (uint64_t(1) << 47) - 0x10000;
    struct rlimit rl {};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        f.total_virtual = std::min<uint64_t>(f.total_virtual, rl.rlim_cur);
    }
    uint64_t vm_pages = 0;
    // The first field of statm is the total virtual size in pages, so 1000 pages of 4096 bytes
    // count as 4096000 bytes used.
    std::ifstream("/proc/self/statm") >> vm_pages;
    const uint64_t used = vm_pages * uint64_t(sysconf(_SC_PAGESIZE));
    f.avail_virtual = used < f.total_virtual ? f.total_virtual - used : 0;
    return f;
}

// The figures as read at most a short while ago: reading them costs two files from /proc, and
// drawing asks for them once per object.
Figures recent_figures() {
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static Figures last;
    static Clock::time_point when;
    static bool have = false;
    // Held during the read as well, so threads arriving together wait for one refresh and share
    // its result.
    std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    if (!have || now - when > std::chrono::milliseconds(50)) {
        last = read_figures();
        when = now;
        have = true;
    }
    return last;
}

// Percentage in use, rounded down: a total of 16000 with 4000 available gives 75. A total of 0
// gives 0 instead of a division by zero.
DWORD memory_load(uint64_t total, uint64_t avail) {
    return total == 0 ? 0 : static_cast<DWORD>((total - avail) * 100 / total);
}

// Saturates rather than truncates: 8 GiB becomes 0xFFFFFFFF, where a plain cast would give 0.
DWORD clamp32(uint64_t v) {
    return static_cast<DWORD>(std::min<uint64_t>(v, 0xFFFFFFFFu));
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return alloc_block(uFlags, dwBytes);
}
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    return realloc_block(hMem, dwBytes, uFlags);
}
HGLOBAL GlobalFree(HGLOBAL hMem) {
    return free_block(hMem);
}
LPVOID GlobalLock(HGLOBAL hMem) {
    return lock_block(hMem);
}
BOOL GlobalUnlock(HGLOBAL hMem) {
    return unlock_block(hMem);
}
SIZE_T GlobalSize(HGLOBAL hMem) {
    return block_size(hMem);
}
HGLOBAL GlobalHandle(LPCVOID pMem) {
    return block_handle(pMem);
}
UINT GlobalFlags(HGLOBAL hMem) {
    return block_flags(hMem, GMEM_DISCARDABLE);
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return alloc_block(uFlags, uBytes);
}
HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    return realloc_block(hMem, uBytes, uFlags);
}
HLOCAL LocalFree(HLOCAL hMem) {
    return free_block(hMem);
}
LPVOID LocalLock(HLOCAL hMem) {
    return lock_block(hMem);
}
BOOL LocalUnlock(HLOCAL hMem) {
    return unlock_block(hMem);
}
SIZE_T LocalSize(HLOCAL hMem) {
    return block_size(hMem);
}
HLOCAL LocalHandle(LPCVOID pMem) {
    return block_handle(pMem);
}
UINT LocalFlags(HLOCAL hMem) {
    return block_flags(hMem, LMEM_DISCARDABLE);
}

// The caller must set dwLength beforehand; a wrong size is refused before anything is written.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(g_status_mutex);
        if (g_fixed_status) {
            const MEMORYSTATUS& s = *g_fixed_status;
            *lpBuffer = MEMORYSTATUSEX{sizeof(MEMORYSTATUSEX), s.dwMemoryLoad,    s.dwTotalPhys,
                                       s.dwAvailPhys,          s.dwTotalPageFile, s.dwAvailPageFile,
                                       s.dwTotalVirtual,       s.dwAvailVirtual,  0};
            return TRUE;
        }
    }
    const Figures f = recent_figures();
    lpBuffer->dwMemoryLoad = memory_load(f.total_phys, f.avail_phys);
    lpBuffer->ullTotalPhys = f.total_phys;
    lpBuffer->ullAvailPhys = f.avail_phys;
    // The page file figures include physical memory, as Windows reports them, so they are not swap
    // alone.
    lpBuffer->ullTotalPageFile = f.total_phys + f.total_swap;
    lpBuffer->ullAvailPageFile = f.avail_phys + f.avail_swap;
    lpBuffer->ullTotalVirtual = f.total_virtual;
    lpBuffer->ullAvailVirtual = f.avail_virtual;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
    if (!lpBuffer) return;
    {
        // This scope must end before the call to GlobalMemoryStatusEx below, which takes the same
        // non-recursive mutex and would deadlock.
        std::lock_guard lock(g_status_mutex);
        if (g_fixed_status) {
            *lpBuffer = *g_fixed_status;
            return;
        }
    }
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    GlobalMemoryStatusEx(&ex);
    *lpBuffer = MEMORYSTATUS{sizeof(MEMORYSTATUS),         ex.dwMemoryLoad,
                             clamp32(ex.ullTotalPhys),     clamp32(ex.ullAvailPhys),
                             clamp32(ex.ullTotalPageFile), clamp32(ex.ullAvailPageFile),
                             clamp32(ex.ullTotalVirtual),  clamp32(ex.ullAvailVirtual)};
}

// Copies the figures, so the caller's structure may go away afterwards, and fills in dwLength
// itself. Null goes back to the live figures.
void vxwin_set_memory_status(const MEMORYSTATUS* status) {
    std::lock_guard lock(g_status_mutex);
    if (status) {
        g_fixed_status = *status;
        g_fixed_status->dwLength = sizeof(MEMORYSTATUS);
    } else {
        g_fixed_status.reset();
    }
}
