#pragma once
// An observer: told by the observables it is registered with whenever they notify.

#include "qelTypes.h"

namespace QELLIB
{
class qelIObservable;

class QEL_API qelIObserver
{
public:
    qelIObserver() = default;
    qelIObserver(const qelIObserver&) = default;
    qelIObserver& operator=(const qelIObserver&) = default;
    virtual ~qelIObserver();

    // Called on the notifying thread; observable is the one that notifies.
    virtual void onNotify(qelIObservable* observable) = 0;
};
} // namespace QELLIB
