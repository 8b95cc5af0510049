/*
 * Implements the standard view's state: the controller pointer and dirty flag are plain fields,
 * read and written without mLock, which serves only lock() and unlock(). Copying and assignment
 * copy both fields and adopt the source's lock.
 */
#include "qelAbstractView.h"

namespace QELLIB
{
qelAbstractView::qelAbstractView() : mController(nullptr), mDirty(false), mLock(std::make_shared<qelCriticalSection>())
{
}

qelAbstractView::qelAbstractView(const qelAbstractView& other)
    : qelIView(other), mController(other.mController), mDirty(other.mDirty), mLock(other.mLock)
{
}

qelAbstractView::~qelAbstractView()
{
}

// Self-assignment needs no check here: it rewrites each field with its own value.
qelAbstractView& qelAbstractView::operator=(const qelAbstractView& other)
{
    mController = other.mController;
    mDirty = other.mDirty;
    mLock = other.mLock;
    return *this;
}

bool qelAbstractView::isViewDirty() const
{
    return mDirty;
}

void qelAbstractView::setViewDirty(bool dirty)
{
    mDirty = dirty;
}

void qelAbstractView::setController(qelIController* controller)
{
    mController = controller;
}

qelIController* qelAbstractView::getController()
{
    return mController;
}

void qelAbstractView::lock()
{
    mLock->enter();
}

void qelAbstractView::unlock()
{
    mLock->leave();
}
} // namespace QELLIB
