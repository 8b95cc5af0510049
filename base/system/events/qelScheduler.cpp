#include "qelScheduler.h"

#include "qelEventPublisher.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
qelScheduler& qelScheduler::getInstance()
{
    // Defined here, in qelBase, so that every library reaches this one object. Made on the heap
    // and released by a static of its own, which leaves it be when the process ends on its thread.
    static qelScheduler* const instance = new qelScheduler();
    struct Release
    {
        ~Release()
        {
            if (!instance->mThread.isBodyThread())
            {
                delete instance;
            }
        }
    };
    static const Release release;
    return *instance;
}

qelScheduler::qelScheduler() : mThread()
{
    // At exit other threads run on while statics go: the publisher, made first, goes after this.
    qelEventPublisher::getInstance();
    mThread.startThread();
}

qelScheduler::~qelScheduler()
{
    platform::thread::ForcedEndHeldOff guard;
    mThread.stopThread();
}

qelHeartBeat* qelScheduler::createHeartBeat(const char* name, uint32 intervalMs)
{
    return mThread.createHeartBeat(name, intervalMs);
}

void qelScheduler::deleteHeartBeat(qelHeartBeat* beat)
{
    mThread.deleteHeartBeat(beat);
}

void qelScheduler::deleteHeartBeat(const char* name)
{
    mThread.deleteHeartBeat(name);
}
} // namespace QELLIB
