#pragma once
// Locks held for one scope, so that a hook's exception or a thread's forced end leaves each lock as
// often as it was entered.

#include "qelCriticalSection.h"
#include "qelILockable.h"

namespace QELLIB
{
namespace net
{
namespace internal
{
// A critical section, entered and left.
class SectionHold
{
public:
    explicit SectionHold(qelCriticalSection& lock) : mLock(lock) { mLock.enter(); }
    ~SectionHold() { mLock.leave(); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    qelCriticalSection& mLock;
};

// A lockable object (a connection registry), locked and unlocked.
class LockableHold
{
public:
    explicit LockableHold(qelILockable& lockable) : mLockable(lockable) { mLockable.lock(); }
    ~LockableHold() { mLockable.unlock(); }
    LockableHold(const LockableHold&) = delete;
    LockableHold& operator=(const LockableHold&) = delete;

private:
    qelILockable& mLockable;
};
} // namespace internal
} // namespace net
} // namespace QELLIB
