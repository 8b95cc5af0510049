#include "qelPlatformSync.h"

#include "qelPlatformShm.h"
#include "qelPlatformThread.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformWaits.h"

#include <atomic>
#include <cerrno>
#include <linux/futex.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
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

struct Retained
{
    std::mutex lock;
    std::vector<pthread_mutex_t*> mutexes;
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

// True when a thread of this process holds the mutex now: a robust mutex's futex word names its
// owner, and a holder that ended leaves none (the kernel clears it when it walks the robust list).
bool heldInThisProcess(pthread_mutex_t* mutex)
{
    const int word = __atomic_load_n(&mutex->__data.__lock, __ATOMIC_RELAXED);
    const pid_t owner = static_cast<pid_t>(static_cast<uint32>(word) & FUTEX_TID_MASK);
    return owner != 0 && (owner == gettid() || tgkill(getpid(), owner, 0) == 0);
}
} // namespace

// One handle. Several handles to one name share the shm object (and so the mutex).
class MutexObject : public HandleObject
{
public:
    explicit MutexObject(pthread_mutex_t* heap) : mMutex(heap) {}
    explicit MutexObject(shm::Object* shared)
        : mMutex(static_cast<pthread_mutex_t*>(shm::payload(shared))), mShared(shared)
    {
    }
    ~MutexObject() override
    {
        thread::ForcedEndHeldOff heldOff; // a named mutex's last close closes and may remove its file
        // No wait or release runs on this handle now: each keeps the object alive while it runs. A
        // mutex that a thread of ours still holds keeps its memory: that thread's robust list points
        // into it.
        Retained& list = retained();
        if (mShared != nullptr)
        {
            // Decided under the lock, so that of handles to one name closing at once the last one
            // (the one whose release counts) decides.
            std::lock_guard<std::mutex> hold(list.lock);
            shm::pins(mShared).store(heldInThisProcess(mMutex) ? 1 : 0);
            shm::release(mShared);
        }
        else if (!heldInThisProcess(mMutex))
        {
            pthread_mutex_destroy(mMutex);
            delete mMutex;
        }
        else
        {
            std::lock_guard<std::mutex> hold(list.lock);
            list.mutexes.push_back(mMutex);
        }
    }
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    pthread_mutex_t* mutex() const { return mMutex; }

private:
    pthread_mutex_t* mMutex;
    shm::Object* mShared = nullptr;
};

namespace
{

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
        pthread_mutex_t* heap = new pthread_mutex_t;
        if (!internal::succeedOrSetLastError(initialiseMutex(heap, false)))
        {
            delete heap;
            return NULL_HANDLE;
        }
        Handle handle = registerHandle(std::make_shared<MutexObject>(heap));
        if (handle != NULL_HANDLE)
        {
            setLastError(0);
        }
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
    if (handle != NULL_HANDLE)
    {
        setLastError(existed ? EEXIST : 0);
    }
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

namespace
{
// What a lock call's result means for a wait. Apart from the hot path, which stays lean.
__attribute__((noinline)) uint32 waitResult(MutexObject& object, int result)
{
    switch (result)
    {
    case 0:
        return WAIT_OBJECT_0;
    case EOWNERDEAD:
        // The holder ended without releasing. Taking it over as Windows does.
        pthread_mutex_consistent(object.mutex());
        return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
        return WAIT_TIMEOUT;
    default:
        setLastError(static_cast<uint32>(result));
        return WAIT_FAILED;
    }
}

__attribute__((noinline)) uint32 waitBounded(MutexObject& object, uint32 timeoutMs)
{
    if (timeoutMs == 0)
    {
        return waitResult(object, pthread_mutex_trylock(object.mutex()));
    }
    const struct timespec deadline = internal::deadlineAfter(timeoutMs);
    return waitResult(object, pthread_mutex_clocklock(object.mutex(), CLOCK_MONOTONIC, &deadline));
}

uint32 waitOn(MutexObject& object, uint32 timeoutMs)
{
    if (timeoutMs != INFINITE)
    {
        return waitBounded(object, timeoutMs);
    }
    const int result = pthread_mutex_lock(object.mutex());
    return __builtin_expect(result == 0, 1) ? WAIT_OBJECT_0 : waitResult(object, result);
}

bool release(MutexObject& object)
{
    // A robust mutex checks its owner: a thread that does not hold it gets EPERM.
    return internal::succeedOrSetLastError(pthread_mutex_unlock(object.mutex()));
}
} // namespace

uint32 waitForMutex(Handle handle, uint32 timeoutMs)
{
    HandleUseAs<MutexObject> object(handle);
    if (!object)
    {
        return WAIT_FAILED; // EBADF
    }
    return waitOn(*object.get(), timeoutMs);
}

bool releaseMutex(Handle handle)
{
    HandleUseAs<MutexObject> object(handle);
    if (!object)
    {
        return false; // EBADF
    }
    return release(*object.get());
}

MutexObject* holdMutex(Handle handle)
{
    HandleObject* object = holdHandle(handle);
    if (object == nullptr)
    {
        return nullptr; // EBADF
    }
    MutexObject* mutex = dynamic_cast<MutexObject*>(object);
    if (mutex == nullptr)
    {
        unholdHandle(handle);
        setLastError(EBADF);
    }
    return mutex;
}

void unholdMutex(Handle handle)
{
    unholdHandle(handle);
}

uint32 waitForHeldMutex(MutexObject* mutex, uint32 timeoutMs)
{
    return waitOn(*mutex, timeoutMs);
}

bool releaseHeldMutex(MutexObject* mutex)
{
    return release(*mutex);
}

void failNextMutexCreation(uint32 error)
{
    gForcedFailure.store(error);
}
} // namespace sync
} // namespace platform
} // namespace QELLIB
