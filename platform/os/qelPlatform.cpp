#include "qelPlatform.h"

#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSmallFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/membarrier.h>
#include <mutex>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace
{
thread_local uint32 tLastError = 0;

constexpr uint32 kIndexBits = 20;
constexpr uint32 kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32 kChunkBits = 10;
constexpr uint32 kSlotsPerChunk = 1u << kChunkBits;
constexpr uint32 kChunks = 1u << (kIndexBits - kChunkBits);
// Handles stay below 2^31: socket ids hold them as signed 32-bit numbers.
constexpr uint32 kGenerations = 1u << (31 - kIndexBits);
constexpr size_t kQuarantine = 4096;
constexpr sint32 kHazards = 4;

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer does not see the fences hazards rely on: every use is counted.
constexpr bool kUseHazards = false;
#else
constexpr bool kUseHazards = true;
#endif

// A slot's state: the handle it answers to (0: none) in the high half, then the closed flag and the
// count of uses that found no hazard slot free.
constexpr uint64 kClosed = uint64(1) << 31;
constexpr uint64 kCountMask = kClosed - 1;

Handle handleOf(uint64 state)
{
    return static_cast<Handle>(state >> 32);
}

// One line per slot: uses of different handles never share a line.
struct alignas(64) Slot
{
    std::atomic<uint64> state{0};
    std::atomic<HandleObject*> object{nullptr};
    std::shared_ptr<HandleObject> owner; // written only while nobody can reach the slot
    uint32 generation = 0;               // written under the table lock
};

// The handles one thread uses now (0: free). Records are never freed; a thread that ends gives its
// record to the next thread that needs one.
struct alignas(64) HazardRecord
{
    std::atomic<Handle> hazards[kHazards] = {};
    std::atomic<bool> taken{true};
    HazardRecord* next = nullptr; // set before the record is published
};

// What every use reads: constant-initialised, so reaching it costs no guard.
std::atomic<Slot*> gChunks[kChunks] = {};
std::atomic<HazardRecord*> gRecords{nullptr};
std::atomic<bool> gAsymmetric{false}; // users fence only the compiler; closers fence every thread

// What registering and freeing need.
struct Table
{
    Table()
    {
        // Closing pays for a fence on every thread so that using pays for none. Until this is set,
        // users fence fully, which is only slower.
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        gAsymmetric.store(commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
                              syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0,
                          std::memory_order_relaxed);
        global = commands > 0 && (commands & MEMBARRIER_CMD_GLOBAL) != 0;
    }

    bool global = false;      // the slow system-wide fence is there when the fast one fails
    std::mutex lock;          // registering and freeing slots, never using them
    std::deque<uint32> freed; // slots free again, first freed first
    uint32 nextFresh = 1;     // slot 0 is never used: no handle is 0
};

Table& handleTable()
{
    // Never destroyed: handles may be closed by static destructors of other libraries.
    static Table* table = new Table;
    return *table;
}

// A record whose hazard slots are all taken: what a thread uses once its own is gone (at its exit),
// so its uses are counted. It is in no list, so nobody scans it.
HazardRecord* fullRecord()
{
    static HazardRecord* record = [] {
        HazardRecord* full = new HazardRecord;
        for (std::atomic<Handle>& hazard : full->hazards)
        {
            hazard.store(~NULL_HANDLE, std::memory_order_relaxed);
        }
        return full;
    }();
    return record;
}

__attribute__((tls_model("initial-exec"))) thread_local HazardRecord* tRecord = nullptr;

struct RecordReturn
{
    bool armed = false;
    ~RecordReturn()
    {
        if (armed && tRecord != nullptr)
        {
            tRecord->taken.store(false, std::memory_order_release);
        }
        tRecord = fullRecord();
    }
};
thread_local RecordReturn tRecordReturn;

HazardRecord* takeRecord()
{
    HazardRecord* record = gRecords.load(std::memory_order_acquire);
    for (; record != nullptr; record = record->next)
    {
        bool expected = false;
        if (!record->taken.load(std::memory_order_relaxed) &&
            record->taken.compare_exchange_strong(expected, true, std::memory_order_acquire))
        {
            break;
        }
    }
    if (record == nullptr)
    {
        record = new HazardRecord;
        record->next = gRecords.load(std::memory_order_relaxed);
        while (!gRecords.compare_exchange_weak(record->next, record, std::memory_order_release))
        {
        }
    }
    tRecordReturn.armed = true;
    tRecord = record;
    return record;
}

Slot* findSlot(Handle handle)
{
    const uint32 index = handle & kIndexMask;
    if (index == 0)
    {
        return nullptr;
    }
    Slot* chunk = gChunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : &chunk[index & (kSlotsPerChunk - 1)];
}

// Orders a user's hazard store before its next load, as the closers' heavy fence expects.
void lightFence()
{
    if (gAsymmetric.load(std::memory_order_relaxed))
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    else
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
}

// Afterwards every hazard published before the fence is visible here. False when no fence could
// be had: the caller then keeps the object rather than risk freeing it under a user.
bool heavyFence(Table& table)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!gAsymmetric.load(std::memory_order_relaxed))
    {
        return true;
    }
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
    {
        return true;
    }
    // A child of fork may have to register again.
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
    {
        return true;
    }
    return table.global && syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0;
}

// Called after the handle was seen closed: frees the slot unless somebody still uses it (that user
// calls again when it leaves). The object's clean-up runs here, outside the table lock.
void tryFree(Table& table, Slot* slot, Handle handle)
{
    const uint64 closed = (uint64(handle) << 32) | kClosed;
    if (slot->state.load(std::memory_order_acquire) != closed || !heavyFence(table))
    {
        return; // counted users remain, or somebody else freed it
    }
    for (HazardRecord* record = gRecords.load(std::memory_order_acquire); record != nullptr; record = record->next)
    {
        for (const std::atomic<Handle>& hazard : record->hazards)
        {
            if (hazard.load(std::memory_order_acquire) == handle)
            {
                return;
            }
        }
    }
    uint64 expected = closed;
    if (!slot->state.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        return;
    }
    std::shared_ptr<HandleObject> owner = std::move(slot->owner);
    slot->object.store(nullptr, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(table.lock);
        slot->generation = (slot->generation + 1) % kGenerations;
        table.freed.push_back(handle & kIndexMask);
    }
    owner.reset();
}

// A use counted in the slot (any thread may end it): the slot, or null when the handle is bad.
Slot* beginCountedUse(Handle handle)
{
    Slot* slot = findSlot(handle);
    if (slot != nullptr)
    {
        uint64 state = slot->state.load(std::memory_order_relaxed);
        while (handleOf(state) == handle && (state & kClosed) == 0)
        {
            if (slot->state.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
            {
                return slot;
            }
        }
    }
    return nullptr;
}

void endCountedUse(Slot* slot, Handle handle)
{
    const uint64 before = slot->state.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & kClosed) != 0 && (before & kCountMask) == 1)
    {
        tryFree(handleTable(), slot, handle);
    }
}
} // namespace

static_assert(EBADF == 9, "lookupHandleAs reports EBADF by value");

uint32 getLastError()
{
    return tLastError;
}

void setLastError(uint32 error)
{
    tLastError = error;
}

std::string getErrorText(uint32 error)
{
    // A number glibc has no name for has no message either (its text would only be "Unknown error"),
    // as FormatMessage gives none for a code it does not know. 0 keeps its text.
    if (error != 0 && (error > static_cast<uint32>(INT_MAX) || strerrorname_np(static_cast<int>(error)) == nullptr))
    {
        return std::string();
    }
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(static_cast<int>(error), buffer, sizeof(buffer));
    return std::string(text) + "\r\n";
}

bool getRandomBytes(void* buffer, size_t count)
{
    if (buffer == nullptr && count != 0)
    {
        setLastError(EINVAL);
        return false;
    }
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0)
    {
        const ssize_t got = internal::retryOnInterrupt(::getrandom, bytes, count, 0);
        if (got < 0)
        {
            setLastError(static_cast<uint32>(errno));
            return false;
        }
        bytes += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

HandleObject::~HandleObject() = default;

Handle registerHandle(std::shared_ptr<HandleObject> object)
{
    Table& table = handleTable();
    HandleObject* raw = object.get();
    std::unique_lock<std::mutex> guard(table.lock);
    uint32 index;
    if (table.freed.size() >= kQuarantine || (table.nextFresh > kIndexMask && !table.freed.empty()))
    {
        index = table.freed.front();
        table.freed.pop_front();
    }
    else if (table.nextFresh <= kIndexMask)
    {
        index = table.nextFresh++;
        std::atomic<Slot*>& chunk = gChunks[index >> kChunkBits];
        if (chunk.load(std::memory_order_relaxed) == nullptr)
        {
            chunk.store(new Slot[kSlotsPerChunk], std::memory_order_release);
        }
    }
    else
    {
        guard.unlock();
        setLastError(EMFILE);
        return NULL_HANDLE;
    }
    Slot& slot = gChunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kSlotsPerChunk - 1)];
    const Handle handle = (slot.generation << kIndexBits) | index;
    slot.owner = std::move(object);
    slot.object.store(raw, std::memory_order_relaxed);
    slot.state.store(uint64(handle) << 32, std::memory_order_release);
    return handle;
}

HandleUse::HandleUse(Handle handle) : mObject(nullptr), mSlot(nullptr), mHandle(handle), mHazard(-1)
{
    Slot* slot = findSlot(handle);
    if (slot == nullptr)
    {
        setLastError(EBADF);
        return;
    }
    if (kUseHazards)
    {
        HazardRecord* record = tRecord != nullptr ? tRecord : takeRecord();
        for (sint32 i = 0; i < kHazards; ++i)
        {
            std::atomic<Handle>& hazard = record->hazards[i];
            if (hazard.load(std::memory_order_relaxed) != NULL_HANDLE)
            {
                continue;
            }
            hazard.store(handle, std::memory_order_relaxed);
            lightFence();
            const uint64 state = slot->state.load(std::memory_order_acquire);
            if (handleOf(state) == handle && (state & kClosed) == 0)
            {
                mObject = slot->object.load(std::memory_order_relaxed);
                mSlot = slot;
                mHazard = i;
                return;
            }
            hazard.store(NULL_HANDLE, std::memory_order_release);
            lightFence();
            // A closer may have seen the hazard and left the slot to us.
            if (handleOf(slot->state.load(std::memory_order_acquire)) == handle)
            {
                tryFree(handleTable(), slot, handle);
            }
            setLastError(EBADF);
            return;
        }
    }
    mSlot = beginCountedUse(handle);
    if (mSlot == nullptr)
    {
        setLastError(EBADF);
        return;
    }
    mObject = slot->object.load(std::memory_order_relaxed);
}

HandleUse::~HandleUse()
{
    Slot* slot = static_cast<Slot*>(mSlot);
    if (slot == nullptr)
    {
        return;
    }
    if (mHazard < 0)
    {
        endCountedUse(slot, mHandle);
        return;
    }
    tRecord->hazards[mHazard].store(NULL_HANDLE, std::memory_order_release);
    lightFence();
    const uint64 state = slot->state.load(std::memory_order_acquire);
    if (handleOf(state) == mHandle && (state & kClosed) != 0)
    {
        tryFree(handleTable(), slot, mHandle);
    }
}

HandleObject* holdHandle(Handle handle)
{
    Slot* slot = beginCountedUse(handle);
    if (slot == nullptr)
    {
        setLastError(EBADF);
        return nullptr;
    }
    return slot->object.load(std::memory_order_relaxed);
}

void unholdHandle(Handle handle)
{
    // A held slot keeps answering to its handle, closed or not, until the hold ends.
    Slot* slot = findSlot(handle);
    if (slot != nullptr && handleOf(slot->state.load(std::memory_order_relaxed)) == handle)
    {
        endCountedUse(slot, handle);
    }
}

std::shared_ptr<HandleObject> lookupHandle(Handle handle)
{
    HandleUse use(handle);
    if (use.mSlot == nullptr)
    {
        return nullptr; // EBADF
    }
    return static_cast<Slot*>(use.mSlot)->owner;
}

void setFreedHandleGenerations(uint32 generation)
{
    Table& table = handleTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (uint32 index : table.freed)
    {
        gChunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kSlotsPerChunk - 1)].generation =
            generation % kGenerations;
    }
}

bool closeHandle(Handle handle)
{
    Slot* slot = findSlot(handle);
    if (slot != nullptr)
    {
        uint64 state = slot->state.load(std::memory_order_relaxed);
        while (handleOf(state) == handle && (state & kClosed) == 0)
        {
            if (slot->state.compare_exchange_weak(state, state | kClosed, std::memory_order_seq_cst))
            {
                tryFree(handleTable(), slot, handle);
                return true;
            }
        }
    }
    setLastError(EBADF);
    return false;
}

namespace internal
{
int readSmallFile(const char* nativePath, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    const int fd = retryOnInterrupt(::open, nativePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return errno;
    }
    int error = 0;
    char buffer[8192];
    for (;;)
    {
        const ssize_t got = retryOnInterrupt(::read, fd, buffer, sizeof buffer);
        if (got <= 0)
        {
            error = got < 0 ? errno : 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit)
        {
            error = EFBIG;
            break;
        }
    }
    ::close(fd);
    return error;
}
} // namespace internal
} // namespace platform
} // namespace QELLIB
