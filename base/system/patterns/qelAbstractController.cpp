/*
 * Implements the standard controller, where each member that reads or changes the model list does
 * so under a SectionHold on mLock. Copy construction adopts the source's lock and copies the list
 * under it. Assignment copies the source's list under the source's lock, then installs it and
 * adopts that lock under its own. removeModels removes through the virtual removeModel, so a
 * derived override handles each entry.
 */
#include "qelAbstractController.h"

#include "internal/qelScopeHold.h"

namespace QELLIB
{
using internal::SectionHold;

qelAbstractController::qelAbstractController() : mLock(std::make_shared<qelCriticalSection>())
{
}

qelAbstractController::qelAbstractController(const qelAbstractController& other)
    : qelIController(other), mLock(other.mLock)
{
    SectionHold hold(mLock);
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
        SectionHold hold(other.mLock);
        models = other.mModels;
    }
    SectionHold hold(mLock);
    // The list is replaced while the old lock is still held, before this object moves to the
    // source's lock.
    mModels = models;
    mLock = other.mLock;
    return *this;
}

void qelAbstractController::addModel(qelIModel* model)
{
    SectionHold hold(mLock);
    mModels.add(model);
}

bool qelAbstractController::removeModel(qelIModel* model)
{
    SectionHold hold(mLock);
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
    SectionHold hold(mLock);
    while (!mModels.empty())
    {
        // With three entries, each accepted removal must bring the size to two, one and then zero,
        // when the loop ends with true.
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
    SectionHold hold(mLock);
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
