#pragma once
// Holds a lock that copies of an object share for one scope. It keeps its own reference: a
// partner called under the lock may assign the object, which then takes up another lock, and the
// one entered here must still be there to leave (and is freed here if it was the last).

#include "qelCriticalSection.h"

#include <memory>
#include <utility>

namespace QELLIB
{
namespace internal
{
class SharedLockHolder
{
public:
    explicit SharedLockHolder(std::shared_ptr<qelCriticalSection> lock) : mLock(std::move(lock)) { mLock->enter(); }
    ~SharedLockHolder() { mLock->leave(); }
    SharedLockHolder(const SharedLockHolder&) = delete;
    SharedLockHolder& operator=(const SharedLockHolder&) = delete;

private:
    std::shared_ptr<qelCriticalSection> mLock;
};
} // namespace internal
} // namespace QELLIB
