#include "qelEventThread.h"

#include "qelPlatform.h"
#include "qelPlatformEvent.h"
#include "qelPlatformThread.h"
#include "internal/qelScopeHold.h"

namespace QELLIB
{
using ThreadHold = internal::ScopeHold<qelBaseThread>;
using platform::thread::ForcedEndHeldOff;
namespace ps = platform::sync;

qelEventThread::qelEventThread() : mEventIds(), mEventHandles(), mEventCount(0)
{
    static_assert(MAX_EVENTS == ps::MAXIMUM_WAIT_OBJECTS, "the body waits on the whole table at once");
    // A failure here leaves the table without its built-in events, and the body then returns at
    // once (see thread()).
    createEvent(THREAD_NEW_EVENT);
    createEvent(THREAD_EXIT_EVENT);
}

qelEventThread::~qelEventThread()
{
    {
        ForcedEndHeldOff guard;
        qelEventThread::stopThread();
    }
    uint32 count = mEventCount.load(std::memory_order_acquire);
    for (uint32 i = 0; i < count; ++i)
    {
        platform::closeHandle(mEventHandles[i]);
        mEventHandles[i] = platform::NULL_HANDLE;
    }
    mEventCount.store(0, std::memory_order_release);
}

void qelEventThread::stopThread()
{
    triggerEvent(THREAD_EXIT_EVENT);
    qelBaseThread::stopThread();
}

bool qelEventThread::isStopRequested()
{
    return isEventTriggered(THREAD_EXIT_EVENT);
}

bool qelEventThread::createEvent(uint32 eventId)
{
    ThreadHold held(*this);
    uint32 count = mEventCount.load(std::memory_order_relaxed); // written only under the lock
    if (count >= MAX_EVENTS || findEventHandle(eventId) != platform::NULL_HANDLE)
    {
        return false;
    }
    platform::Handle handle = ps::createEvent(true, false);
    if (handle == platform::NULL_HANDLE)
    {
        return false;
    }
    mEventIds[count] = eventId;
    mEventHandles[count] = handle;
    mEventCount.store(count + 1, std::memory_order_release);
    // A waiting body wakes and waits again on the longer table.
    triggerEvent(THREAD_NEW_EVENT);
    return true;
}

void qelEventThread::triggerEvent(uint32 eventId)
{
    ThreadHold held(*this);
    platform::Handle handle = findEventHandle(eventId);
    if (handle != platform::NULL_HANDLE)
    {
        ps::setEvent(handle);
    }
}

bool qelEventThread::isEventTriggered(uint32 eventId)
{
    ThreadHold held(*this);
    platform::Handle handle = findEventHandle(eventId);
    return handle != platform::NULL_HANDLE && ps::waitForEvent(handle, 0) == ps::WAIT_OBJECT_0;
}

void qelEventThread::onThreadEvent(uint32)
{
}

uint32 qelEventThread::findEventHandle(uint32 eventId)
{
    ThreadHold held(*this);
    uint32 count = mEventCount.load(std::memory_order_relaxed);
    for (uint32 i = 0; i < count; ++i)
    {
        if (mEventIds[i] == eventId)
        {
            return mEventHandles[i];
        }
    }
    return platform::NULL_HANDLE;
}

void qelEventThread::thread()
{
    // Without both built-in events in their places nothing could wake or stop the body.
    uint32 count = mEventCount.load(std::memory_order_acquire);
    if (count < 2 || mEventIds[0] != THREAD_NEW_EVENT || mEventIds[1] != THREAD_EXIT_EVENT)
    {
        return;
    }
    for (;;)
    {
        count = mEventCount.load(std::memory_order_acquire);
        uint32 result = ps::waitForEvents(mEventHandles, count, ps::INFINITE);
        if (result >= ps::WAIT_OBJECT_0 + count)
        {
            return; // a failed wait: its code is no index
        }
        uint32 index = result - ps::WAIT_OBJECT_0;
        uint32 eventId = mEventIds[index];
        if (eventId == THREAD_NEW_EVENT)
        {
            ps::resetEvent(mEventHandles[index]);
        }
        else if (eventId == THREAD_EXIT_EVENT)
        {
            return; // left set: every later body returns at once too
        }
        else
        {
            onThreadEvent(eventId);
            ps::resetEvent(mEventHandles[index]);
        }
    }
}
} // namespace QELLIB
