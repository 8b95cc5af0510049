#pragma once
// The lock-and-unlock contract a class offers its users; the implementer decides what it guards.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelILockable
{
public:
    qelILockable() = default;
    qelILockable(const qelILockable&) = default;
    qelILockable& operator=(const qelILockable&) = default;
    virtual ~qelILockable();

    virtual void lock() = 0;
    virtual void unlock() = 0;
};
} // namespace QELLIB
