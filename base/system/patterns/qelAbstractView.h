#pragma once
// The usual view: keeps its dirty flag and its controller; a derived view decides whether it
// defers and how it updates. The flag and the controller are read and written without a lock: a
// derived view that shares them between threads guards them with lock() and unlock().
//
// Copies share the lock: a copy (or an object assigned from another) takes up its source's lock,
// so that locking either excludes the other; the lock is freed with the last object holding it.
// The flag and the controller are copied. Assigning an object while another thread uses it is not
// supported, nor between its lock() and unlock().

#include "qelCriticalSection.h"
#include "qelIView.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class qelIController;

class QEL_API qelAbstractView : public virtual qelIView
{
public:
    // No controller, not dirty.
    qelAbstractView();
    qelAbstractView(const qelAbstractView& other);
    ~qelAbstractView() override;
    qelAbstractView& operator=(const qelAbstractView& other);

    bool isViewDirty() const override;
    void setViewDirty(bool dirty) override;
    // Stores the pointer only: the view does not register with the controller.
    void setController(qelIController* controller) override;
    qelIController* getController() override;

    // Enter and leave the view's lock (re-entrant).
    void lock();
    void unlock();

private:
    qelIController* mController; // not owned
    bool mDirty;
    std::shared_ptr<qelCriticalSection> mLock; // shared with copies; never null
};
} // namespace QELLIB
