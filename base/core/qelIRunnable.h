#pragma once
// Anything that can run as the body of a thread (qelThread). A body run by a qelThread polls the
// thread's isStopRequested() and returns soon after it turns true; the thread ends when run()
// returns.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelIRunnable
{
public:
    qelIRunnable() = default;
    qelIRunnable(const qelIRunnable&) = default;
    qelIRunnable& operator=(const qelIRunnable&) = default;
    virtual ~qelIRunnable();

    virtual void run() = 0;
};
} // namespace QELLIB
