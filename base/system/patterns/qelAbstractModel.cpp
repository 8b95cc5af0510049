#include "qelAbstractModel.h"

#include "internal/qelSharedLockHolder.h"

namespace QELLIB
{
using internal::SharedLockHolder;

qelAbstractModel::qelAbstractModel() : mLock(std::make_shared<qelCriticalSection>())
{
}

qelAbstractModel::qelAbstractModel(const qelAbstractModel& other) : qelIModel(other), mLock(other.mLock)
{
    SharedLockHolder hold(mLock);
    mViews = other.mViews;
}

qelAbstractModel::~qelAbstractModel()
{
}

qelAbstractModel& qelAbstractModel::operator=(const qelAbstractModel& other)
{
    if (this == &other)
    {
        return *this;
    }
    // One lock at a time: two threads assigning two objects to each other must not deadlock.
    qelListIView views;
    {
        SharedLockHolder hold(other.mLock);
        views = other.mViews;
    }
    SharedLockHolder hold(mLock);
    mViews = views;
    mLock = other.mLock;
    return *this;
}

void qelAbstractModel::addView(qelIView* view)
{
    SharedLockHolder hold(mLock);
    mViews.add(view);
}

bool qelAbstractModel::removeView(qelIView* view)
{
    SharedLockHolder hold(mLock);
    for (uint32 i = 0; i < mViews.size(); ++i)
    {
        if (mViews.get(i) == view)
        {
            return mViews.erase(qelListIView::INDEX(i));
        }
    }
    return false;
}

bool qelAbstractModel::removeViews()
{
    SharedLockHolder hold(mLock);
    while (!mViews.empty())
    {
        const uint32 before = mViews.size();
        qelIView* const first = mViews.get(0);
        // A removal that refuses, or that leaves the list as long, would be asked again forever.
        if (!removeView(first) || mViews.size() >= before)
        {
            return false;
        }
    }
    return true;
}

qelListIView qelAbstractModel::getViews()
{
    SharedLockHolder hold(mLock);
    return mViews;
}

void qelAbstractModel::notifyViews()
{
    SharedLockHolder hold(mLock);
    for (uint32 i = 0; i < mViews.size(); ++i)
    {
        // By value: the view may grow the list, which moves its storage.
        qelIView* const view = mViews.get(i);
        if (view->isUpdateDeferred() != 0)
        {
            view->setViewDirty(true);
        }
        else
        {
            view->updateView();
        }
    }
}

void qelAbstractModel::lock()
{
    mLock->enter();
}

void qelAbstractModel::unlock()
{
    mLock->leave();
}
} // namespace QELLIB
