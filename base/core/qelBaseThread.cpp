#include "qelBaseThread.h"

#include "qelCriticalSection.h"
#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "internal/qelScopeHold.h"

namespace QELLIB
{
using ThreadHold = internal::ScopeHold<qelBaseThread>;
using platform::thread::ForcedEndHeldOff;

namespace
{
namespace pt = platform::thread;

// Closes a thread handle when it goes, also when a forced end of the stopping thread unwinds it.
class ClosedAtEnd
{
public:
    explicit ClosedAtEnd(platform::Handle handle) : mHandle(handle) {}
    ~ClosedAtEnd() { platform::closeHandle(mHandle); }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

private:
    platform::Handle mHandle;
};
} // namespace

class qelBaseThread::Impl
{
public:
    qelCriticalSection mLock;
    platform::Handle mHandle = platform::NULL_HANDLE; // guarded by mLock
};

qelBaseThread::qelBaseThread() : mImpl(std::make_unique<Impl>())
{
}

qelBaseThread::~qelBaseThread()
{
    {
        ForcedEndHeldOff guard;
        qelBaseThread::stopThread();
    }
}

void qelBaseThread::lock()
{
    mImpl->mLock.enter();
}

void qelBaseThread::unlock()
{
    mImpl->mLock.leave();
}

bool qelBaseThread::isThreadStarted()
{
    ThreadHold held(*this);
    return mImpl->mHandle != platform::NULL_HANDLE;
}

bool qelBaseThread::startThread()
{
    ThreadHold held(*this);
    if (mImpl->mHandle != platform::NULL_HANDLE)
    {
        return false;
    }
    // The layer applies the priority as the new thread's first act, best effort; whether it took
    // is not examined.
    platform::Handle handle = pt::createThread(&staticThreadFunc, this, pt::THREAD_PRIORITY_HIGHEST);
    if (handle == platform::NULL_HANDLE)
    {
        return false;
    }
    mImpl->mHandle = handle;
    return true;
}

void qelBaseThread::stopThread()
{
    platform::Handle handle = platform::NULL_HANDLE;
    {
        ThreadHold held(*this);
        handle = mImpl->mHandle;
        mImpl->mHandle = platform::NULL_HANDLE;
    }
    if (handle == platform::NULL_HANDLE)
    {
        return;
    }
    // Outside the lock: a body that takes it while this waits goes on and can end.
    ClosedAtEnd closer(handle);
    uint32 code = 0;
    if (pt::getExitCodeThread(handle, code) && code == pt::STILL_ACTIVE)
    {
        pt::waitForThread(handle, pt::INFINITE);
    }
}

uint32 qelBaseThread::staticThreadFunc(void* object)
{
    static_cast<qelBaseThread*>(object)->thread();
    return 0;
}
} // namespace QELLIB
