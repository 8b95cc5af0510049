#pragma once
// The usual model: keeps its views' pointers in registration order under a re-entrant lock, never
// owning them, and runs the notification. A derived model adds its data and may refine the
// removal.
//
// Copies share the lock: a copy (or an object assigned from another) takes up its source's lock,
// so that locking either excludes the other; the lock is freed with the last object holding it.
// The list itself is copied (both then name the same views). Assigning an object while another
// thread uses it is not supported, nor between its lock() and unlock().

#include "qelCriticalSection.h"
#include "qelIModel.h"
#include "qelListIView.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class qelIView;

class QEL_API qelAbstractModel : public virtual qelIModel
{
public:
    qelAbstractModel();
    // The source's list is copied under its lock.
    qelAbstractModel(const qelAbstractModel& other);
    ~qelAbstractModel() override;
    qelAbstractModel& operator=(const qelAbstractModel& other);

    // Appends, null and duplicates included: a view added twice is held and notified twice.
    void addView(qelIView* view) override;
    // Removes the first entry equal to view.
    bool removeView(qelIView* view) override;
    // Removes the first entry through removeView until none is left, so a derived class sees
    // every removal; stops with false at a call that returns false or leaves the list no shorter.
    bool removeViews() override;
    qelListIView getViews() override;
    // Under the lock, in list order: a view whose isUpdateDeferred() is nonzero gets
    // setViewDirty(true), any other updateView(). The size is read before every step, so a view
    // may add or remove views (itself included) on this thread: one added is notified in this
    // pass, and removing an earlier entry makes the next one miss it. Other threads wait.
    void notifyViews() override;

    // Enter and leave the lock that guards the list (re-entrant).
    void lock();
    void unlock();

private:
    qelListIView mViews;
    std::shared_ptr<qelCriticalSection> mLock; // shared with copies; never null
};
} // namespace QELLIB
