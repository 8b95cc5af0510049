#pragma once
// The thread that qelThread::createThread makes: its body is the run() of a runnable it does not
// own. Used through qelThread pointers.

#include "qelThread.h"

namespace QELLIB
{
class QEL_API qelThreadIndirect : public qelThread
{
public:
    // Stops the thread first, while run() is still this class's: a body that begins while
    // ~qelThread runs would call a pure run().
    ~qelThreadIndirect() override;

    // The target's run(); returns at once when there is no target.
    void run() override;

private:
    friend class qelThread; // made only by qelThread::createThread
    explicit qelThreadIndirect(qelIRunnable* target);

    qelIRunnable* mTarget; // not owned, may be null
};
} // namespace QELLIB
