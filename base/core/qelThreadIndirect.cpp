/*
 * Runs a runnable it does not own as a qelThread body, and stops the thread before the object is
 * destroyed.
 */
#include "qelThreadIndirect.h"

#include "qelPlatformThread.h"

namespace QELLIB
{
qelThreadIndirect::qelThreadIndirect(qelIRunnable* target) : mTarget(target)
{
}

qelThreadIndirect::~qelThreadIndirect()
{
    platform::thread::ForcedEndHeldOff guard;
    stopThread();
}

void qelThreadIndirect::run()
{
    if (mTarget != nullptr)
    {
        mTarget->run();
    }
}
} // namespace QELLIB
