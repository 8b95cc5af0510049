#include "qelPlatformSync.h"

#include "qelPlatformShm.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformWaits.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <time.h>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace sync
{
namespace
{
std::atomic<uint32> gForcedFailure{0};

struct HeapMutex
{
    pthread_mutex_t mutex;
    std::atomic<uint32> holds{0};
};

struct Retained
{
    std::mutex lock;
    std::vector<HeapMutex*> mutexes;
};

Retained& retained()
{
    // Never destroyed, and reachable: leak checkers must not count a mutex kept alive on purpose.
    static Retained* instance = new Retained;
    return *instance;
}

const shm::Request kNamedMutex = {shm::Kind::Mutex, sizeof(pthread_mutex_t), true};

int initialiseMutex(pthread_mutex_t* mutex, bool shared)
{
    pthread_mutexattr_t attributes;
    int error = pthread_mutexattr_init(&attributes);
    if (error == 0)
    {
        error = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    }
    if (error == 0)
    {
        error = pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    }
    if (error == 0 && shared)
    {
        error = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    }
    if (error == 0)
    {
        error = pthread_mutex_init(mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
    return error;
}

// One handle. Several handles to one name share the shm object (and so the mutex).
class MutexObject : public HandleObject
{
public:
    explicit MutexObject(HeapMutex* heap) : mMutex(&heap->mutex), mHolds(&heap->holds), mHeap(heap) {}
    explicit MutexObject(shm::Object* shared)
        : mMutex(static_cast<pthread_mutex_t*>(shm::payload(shared))), mHolds(&shm::pins(shared)), mShared(shared)
    {
    }
    ~MutexObject() override
    {
        // No wait or release runs on this handle now: each keeps the object alive while it runs.
        if (mShared != nullptr)
        {
            shm::release(mShared);
        }
        else if (mHolds->load() == 0)
        {
            pthread_mutex_destroy(mMutex);
            delete mHeap;
        }
        else
        {
            Retained& list = retained();
            std::lock_guard<std::mutex> hold(list.lock);
            list.mutexes.push_back(mHeap);
        }
    }
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    pthread_mutex_t* mutex() const { return mMutex; }
    // Holds by threads of this process: up after a successful wait, down after a successful release.
    std::atomic<uint32>& holds() const { return *mHolds; }

private:
    pthread_mutex_t* mMutex;
    std::atomic<uint32>* mHolds;
    HeapMutex* mHeap = nullptr;
    shm::Object* mShared = nullptr;
};

bool isNamed(const char* name)
{
    return name != nullptr && *name != '\0';
}
} // namespace

Handle createMutex(const char* name)
{
    uint32 forced = gForcedFailure.exchange(0);
    if (forced != 0)
    {
        setLastError(forced);
        return NULL_HANDLE;
    }
    if (!isNamed(name))
    {
        HeapMutex* heap = new HeapMutex;
        if (!internal::succeedOrSetLastError(initialiseMutex(&heap->mutex, false)))
        {
            delete heap;
            return NULL_HANDLE;
        }
        Handle handle = registerHandle(std::make_shared<MutexObject>(heap));
        setLastError(0);
        return handle;
    }
    bool existed = false;
    shm::Object* shared = shm::create(
        kNamedMutex, name,
        [](void* payload, uint64) {
            return internal::succeedOrSetLastError(initialiseMutex(static_cast<pthread_mutex_t*>(payload), true));
        },
        existed);
    if (shared == nullptr)
    {
        return NULL_HANDLE;
    }
    Handle handle = registerHandle(std::make_shared<MutexObject>(shared));
    setLastError(existed ? EEXIST : 0);
    return handle;
}

Handle openMutex(const char* name)
{
    if (!isNamed(name))
    {
        setLastError(EINVAL);
        return NULL_HANDLE;
    }
    shm::Object* shared = shm::open(kNamedMutex, name);
    if (shared == nullptr)
    {
        return NULL_HANDLE;
    }
    return registerHandle(std::make_shared<MutexObject>(shared));
}

uint32 waitForMutex(Handle handle, uint32 timeoutMs)
{
    std::shared_ptr<MutexObject> object = lookupHandleAs<MutexObject>(handle);
    if (!object)
    {
        return WAIT_FAILED; // EBADF
    }
    int result;
    if (timeoutMs == INFINITE)
    {
        result = pthread_mutex_lock(object->mutex());
    }
    else if (timeoutMs == 0)
    {
        result = pthread_mutex_trylock(object->mutex());
    }
    else
    {
        const struct timespec deadline = internal::deadlineAfter(timeoutMs);
        result = pthread_mutex_clocklock(object->mutex(), CLOCK_MONOTONIC, &deadline);
    }
    switch (result)
    {
    case 0:
        object->holds().fetch_add(1);
        return WAIT_OBJECT_0;
    case EOWNERDEAD:
        // The holder ended without releasing. Taking it over as Windows does; the dead holder's
        // count (if it was ours) stays in holds, which only keeps memory longer than needed.
        pthread_mutex_consistent(object->mutex());
        object->holds().fetch_add(1);
        return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
        return WAIT_TIMEOUT;
    default:
        setLastError(static_cast<uint32>(result));
        return WAIT_FAILED;
    }
}

bool releaseMutex(Handle handle)
{
    std::shared_ptr<MutexObject> object = lookupHandleAs<MutexObject>(handle);
    if (!object)
    {
        return false; // EBADF
    }
    // A robust mutex checks its owner: a thread that does not hold it gets EPERM.
    if (!internal::succeedOrSetLastError(pthread_mutex_unlock(object->mutex())))
    {
        return false;
    }
    object->holds().fetch_sub(1);
    return true;
}

void failNextMutexCreation(uint32 error)
{
    gForcedFailure.store(error);
}
} // namespace sync
} // namespace platform
} // namespace QELLIB
