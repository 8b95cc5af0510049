#include "qelPlatform.h"

#include "internal/qelPlatformRetry.h"
#include "internal/qelPlatformSmallFile.h"
#include "internal/qelPlatformSocketErrors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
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

// A slot's state: the handle it answers to (0: none) in the high half, then the closed flag and the
// count of uses in progress.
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

// What every use reads: constant-initialised, so reaching it costs no guard.
std::atomic<Slot*> gChunks[kChunks] = {};

// What registering and freeing need.
struct Table
{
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

// Called by whoever saw the slot closed with no use left: the closer, or the last user. Exactly
// one of them wins the exchange. The object's clean-up runs here, outside the table lock.
void freeSlot(Slot* slot, Handle handle)
{
    uint64 expected = (uint64(handle) << 32) | kClosed;
    if (!slot->state.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        return;
    }
    std::shared_ptr<HandleObject> owner = std::move(slot->owner);
    slot->object.store(nullptr, std::memory_order_relaxed);
    Table& table = handleTable();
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
        freeSlot(slot, handle);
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
    // Socket calls set Windows Sockets numbers: each reads as its errno's text or its own.
    if (const internal::SocketError* socket = internal::findSocketError(error))
    {
        if (socket->number == 0)
        {
            return std::string(socket->text) + "\r\n";
        }
        error = static_cast<uint32>(socket->number);
    }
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

HandleUse::HandleUse(Handle handle) : mObject(nullptr), mSlot(nullptr), mHandle(handle)
{
    Slot* slot = beginCountedUse(handle);
    if (slot == nullptr)
    {
        setLastError(EBADF);
        return;
    }
    mSlot = slot;
    mObject = slot->object.load(std::memory_order_relaxed);
}

HandleUse::~HandleUse()
{
    if (mSlot != nullptr)
    {
        endCountedUse(static_cast<Slot*>(mSlot), mHandle);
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
            if (slot->state.compare_exchange_weak(state, state | kClosed, std::memory_order_acq_rel))
            {
                if ((state & kCountMask) == 0)
                {
                    freeSlot(slot, handle);
                }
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
