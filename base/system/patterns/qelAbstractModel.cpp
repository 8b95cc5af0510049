#include "qelAbstractModel.h"

#include "internal/qelScopeHold.h"

namespace QELLIB
{
using internal::SectionHold;

qelAbstractModel::qelAbstractModel() : mLock(std::make_shared<qelCriticalSection>())
{
}

qelAbstractModel::qelAbstractModel(const qelAbstractModel& other) : qelIModel(other), mLock(other.mLock)
{
    SectionHold hold(mLock);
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
        SectionHold hold(other.mLock);
        views = other.mViews;
    }
    SectionHold hold(mLock);
    mViews = views;
    mLock = other.mLock;
    return *this;
}

void qelAbstractModel::addView(qelIView* view)
{
    SectionHold hold(mLock);
    mViews.add(view);
}

bool qelAbstractModel::removeView(qelIView* view)
{
    SectionHold hold(mLock);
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
    SectionHold hold(mLock);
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
    SectionHold hold(mLock);
    return mViews;
}

void qelAbstractModel::notifyViews()
{
    SectionHold hold(mLock);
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
