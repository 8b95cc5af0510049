#pragma once
// Holds a qelCriticalSection for one scope, so that an exception (or a thread's forced end) leaves
// the lock as often as it was entered.

#include "qelCriticalSection.h"

namespace QELLIB
{
namespace internal
{
class LockHolder
{
public:
    explicit LockHolder(qelCriticalSection& lock) : mLock(lock) { mLock.enter(); }
    ~LockHolder() { mLock.leave(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    qelCriticalSection& mLock;
};
} // namespace internal
} // namespace QELLIB
