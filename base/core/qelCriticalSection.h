#pragma once
// The re-entrant in-process lock that objects hold as a member.
//
// Copying never shares a lock: a copy gets a new, free lock of its own and assignment leaves both
// locks as they are, so objects holding one can be copied and assigned as values.
// No try-lock and no time-out. Must not be destroyed while a thread holds it or waits for it.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelCriticalSection
{
public:
    qelCriticalSection();
    qelCriticalSection(const qelCriticalSection& other);
    virtual ~qelCriticalSection();
    qelCriticalSection& operator=(const qelCriticalSection& other);

    // Blocks until no other thread holds the lock; the holder may enter again and must leave as
    // often as it entered.
    void enter();
    void leave();

private:
    class Lock;
    Lock* mLock; // owned, on the heap
};
} // namespace QELLIB
