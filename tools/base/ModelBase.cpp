/*
 * Keeps a plain vector of view pointers and a lock held through a shared pointer, so copies share
 * one lock while each keeps a list of its own.
 */
#include "ModelBase.h"

ModelBase::ModelBase() : mLock(std::make_shared<QELLIB::qelCriticalSection>())
{
}

ModelBase::ModelBase(const ModelBase& other) : mViews(other.mViews), mLock(other.mLock)
{
}

ModelBase::~ModelBase()
{
}

ModelBase& ModelBase::operator=(const ModelBase& other)
{
    mViews = other.mViews;
    mLock = other.mLock;
    return *this;
}

void ModelBase::registerView(IModelView* view)
{
    mViews.push_back(view);
}

void ModelBase::unregisterView(IModelView* view)
{
    // Searches from the back so the last equal entry goes: a, b, a with a removed leaves a, b.
    for (size_t position = mViews.size(); position > 0; --position)
    {
        if (mViews[position - 1] == view)
        {
            mViews.erase(mViews.begin() + static_cast<std::ptrdiff_t>(position - 1));
            return;
        }
    }
}

void ModelBase::updateAllViews()
{
    // By position, not by iterator: a view may register or unregister views while it updates.
    for (size_t position = 0; position < mViews.size(); ++position)
    {
        mViews[position]->updateView();
    }
}

QELLIB::qelCriticalSection& ModelBase::getCriticalSection()
{
    return *mLock;
}
