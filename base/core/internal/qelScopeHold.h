#pragma once
// Holds one of the library's locks for one scope, so that an exception or a thread's forced end
// leaves it as often as it was entered. The locks name their calls differently: Enter and Leave
// are the lock's own (lock and unlock unless given).

#include "qelCriticalSection.h"

#include <memory>
#include <utility>

namespace QELLIB
{
namespace internal
{
template <class Lock, void (Lock::*Enter)() = &Lock::lock, void (Lock::*Leave)() = &Lock::unlock>
class ScopeHold
{
public:
    explicit ScopeHold(Lock& lock) : mLock(lock) { (mLock.*Enter)(); }
    // Keeps its own reference until the lock is left: a call made under the lock may let go of the
    // owner's (an object assigned takes up another lock), and this one must still be there.
    explicit ScopeHold(std::shared_ptr<Lock> lock) : mKeep(std::move(lock)), mLock(*mKeep) { (mLock.*Enter)(); }
    ~ScopeHold() { (mLock.*Leave)(); }
    ScopeHold(const ScopeHold&) = delete;
    ScopeHold& operator=(const ScopeHold&) = delete;

private:
    std::shared_ptr<Lock> mKeep; // empty unless shared; declared first, as mLock may be bound to it
    Lock& mLock;
};

// A critical section, entered and left.
using SectionHold = ScopeHold<qelCriticalSection, &qelCriticalSection::enter, &qelCriticalSection::leave>;
} // namespace internal
} // namespace QELLIB
