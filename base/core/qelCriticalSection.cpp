/*
 * Keeps a std::recursive_mutex on the heap inside Lock, which is defined only here; enter and
 * leave lock and unlock it, and the holding thread may lock again.
 */
#include "qelCriticalSection.h"

#include <mutex>

namespace QELLIB
{
class qelCriticalSection::Lock
{
public:
    std::recursive_mutex mutex;
};

qelCriticalSection::qelCriticalSection() : mLock(new Lock)
{
}

qelCriticalSection::qelCriticalSection(const qelCriticalSection&) : mLock(new Lock)
{
}

qelCriticalSection::~qelCriticalSection()
{
    delete mLock;
    mLock = nullptr;
}

qelCriticalSection& qelCriticalSection::operator=(const qelCriticalSection&)
{
    // Leaves mLock untouched, so each object keeps its own mutex.
    return *this;
}

void qelCriticalSection::enter()
{
    mLock->mutex.lock();
}

void qelCriticalSection::leave()
{
    mLock->mutex.unlock();
}
} // namespace QELLIB
