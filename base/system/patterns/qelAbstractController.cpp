#include "qelAbstractController.h"

#include "internal/qelSharedLockHolder.h"

namespace QELLIB
{
using internal::SharedLockHolder;

qelAbstractController::qelAbstractController() : mLock(std::make_shared<qelCriticalSection>())
{
}

qelAbstractController::qelAbstractController(const qelAbstractController& other)
    : qelIController(other), mLock(other.mLock)
{
    SharedLockHolder hold(mLock);
    mModels = other.mModels;
}

qelAbstractController::~qelAbstractController()
{
}

qelAbstractController& qelAbstractController::operator=(const qelAbstractController& other)
{
    if (this == &other)
    {
        return *this;
    }
    // One lock at a time: two threads assigning two objects to each other must not deadlock.
    qelListIModel models;
    {
        SharedLockHolder hold(other.mLock);
        models = other.mModels;
    }
    SharedLockHolder hold(mLock);
    mModels = models;
    mLock = other.mLock;
    return *this;
}

void qelAbstractController::addModel(qelIModel* model)
{
    SharedLockHolder hold(mLock);
    mModels.add(model);
}

bool qelAbstractController::removeModel(qelIModel* model)
{
    SharedLockHolder hold(mLock);
    for (uint32 i = 0; i < mModels.size(); ++i)
    {
        if (mModels.get(i) == model)
        {
            return mModels.erase(qelListIModel::INDEX(i));
        }
    }
    return false;
}

bool qelAbstractController::removeModels()
{
    SharedLockHolder hold(mLock);
    while (!mModels.empty())
    {
        const uint32 before = mModels.size();
        qelIModel* const first = mModels.get(0);
        // A removal that refuses, or that leaves the list as long, would be asked again forever.
        if (!removeModel(first) || mModels.size() >= before)
        {
            return false;
        }
    }
    return true;
}

qelListIModel qelAbstractController::getModels()
{
    SharedLockHolder hold(mLock);
    return mModels;
}

void qelAbstractController::lock()
{
    mLock->enter();
}

void qelAbstractController::unlock()
{
    mLock->leave();
}
} // namespace QELLIB
