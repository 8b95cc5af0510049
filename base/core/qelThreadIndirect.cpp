#include "qelThreadIndirect.h"

#include "qelPlatformThread.h"

namespace QELLIB
{
qelThreadIndirect::qelThreadIndirect(qelIRunnable* target) : mTarget(target)
{
}

qelThreadIndirect::~qelThreadIndirect()
{
    // A destructor is noexcept: a forced end of this thread waits until the stop is over.
    bool cancellable = platform::thread::setCancellable(false);
    stopThread();
    platform::thread::setCancellable(cancellable);
}

void qelThreadIndirect::run()
{
    if (mTarget != nullptr)
    {
        mTarget->run();
    }
}
} // namespace QELLIB
