#include "qelSchedulerThread.h"

#include "qelEventPublisher.h"
#include "qelPlatformThread.h"
#include "internal/qelEventPublisherAccess.h"
#include "internal/qelScopeHold.h"

#include <new>

namespace QELLIB
{
using internal::EventPublisherAccess;
using internal::SectionHold;
using platform::thread::ForcedEndHeldOff;

namespace
{
namespace pt = platform::thread;

constexpr uint32 PASS_PAUSE_MS = 50;
} // namespace

// Marks the beat lock's holder as the running pass and, when the pass ends (also by an exception
// or a forced end), frees the beats deleted during it.
class qelSchedulerThread::Pass
{
public:
    explicit Pass(qelSchedulerThread& thread) : mThread(thread) { mThread.mInPass = true; }
    ~Pass()
    {
        mThread.mInPass = false;
        for (uint32 i = 0; i < mThread.mDeleted.size(); ++i)
        {
            qelHeartBeat* beat = mThread.mDeleted[i];
            mThread.mBeats.erase(beat);
            delete beat;
        }
        mThread.mDeleted.clear();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    qelSchedulerThread& mThread;
};

qelSchedulerThread::qelSchedulerThread() : mBeatLock(), mBeats(), mDeleted(), mInPass(false), mBodyThreadId(0)
{
    // The publisher must outlive a pass: made first, it is destroyed after a static holding this.
    qelEventPublisher::getInstance();
}

qelSchedulerThread::~qelSchedulerThread()
{
    // The body uses the members: it ends before they go.
    ForcedEndHeldOff guard;
    stopThread();
}

qelHeartBeat* qelSchedulerThread::createHeartBeat(const char* name, uint32 intervalMs)
{
    SectionHold hold(mBeatLock);
    qelHeartBeat* beat = nullptr;
    try
    {
        beat = new qelHeartBeat(name, intervalMs);
        mBeats.add(beat);
    }
    catch (const std::bad_alloc&)
    {
        delete beat;
        return nullptr;
    }
    return beat;
}

void qelSchedulerThread::deleteHeartBeat(const char* name)
{
    const qelString wanted(name);
    SectionHold hold(mBeatLock);
    for (uint32 position = mBeats.size(); position > 0; --position)
    {
        qelHeartBeat* beat = mBeats[position - 1];
        if (!isMarked(beat) && wanted == beat->getName())
        {
            remove(position - 1);
            return;
        }
    }
}

void qelSchedulerThread::deleteHeartBeat(qelHeartBeat* beat)
{
    SectionHold hold(mBeatLock);
    // Compared by address only: the pointer may be stale.
    qelListHeartBeatPtr::INDEX found;
    if (beat != nullptr && mBeats.find(beat, found) && !isMarked(beat))
    {
        remove(found.index);
    }
}

void qelSchedulerThread::run()
{
    mBodyThreadId.store(pt::getCurrentThreadId());
    while (!isStopRequested())
    {
        runPass();
        qelThread::sleep(PASS_PAUSE_MS);
    }
}

void qelSchedulerThread::runPass()
{
    qelEventPublisher& publisher = qelEventPublisher::getInstance();
    SectionHold holdPublisher(EventPublisherAccess::lock(publisher));
    SectionHold holdBeats(mBeatLock);
    Pass pass(*this);
    // By position, with the length read again before each step: notifiers may add beats.
    for (uint32 position = 0; position < mBeats.size(); ++position)
    {
        qelHeartBeat* beat = mBeats[position];
        if (isMarked(beat) || !beat->isBeatTime())
        {
            continue;
        }
        try
        {
            publisher.publishEvent(beat);
        }
        catch (...)
        {
            if (pt::caughtForcedEnd())
            {
                throw;
            }
            // A notifier's failure costs its beat this delivery, not the other beats.
        }
    }
}

void qelSchedulerThread::remove(uint32 position)
{
    qelHeartBeat* beat = mBeats[position];
    if (mInPass)
    {
        // The pass may be delivering this very beat: it goes when the pass ends.
        mDeleted.add(beat);
        return;
    }
    mBeats.erase(qelListHeartBeatPtr::INDEX(position));
    delete beat;
}

bool qelSchedulerThread::isMarked(qelHeartBeat* beat) const
{
    return !mDeleted.empty() && mDeleted.contains(beat);
}

bool qelSchedulerThread::isBodyThread() const
{
    return mBodyThreadId.load() == pt::getCurrentThreadId();
}
} // namespace QELLIB
