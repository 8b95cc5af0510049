#pragma once
// The tools' abstract model: keeps the views registered with it, in registration order, and asks
// them all to update.
//
// Views are never owned: registering keeps the pointer as given (null and duplicates included) and
// the model leaves them alone when it goes. The model has a re-entrant lock that it never enters
// itself: a tool that uses a model from several threads encloses its calls in that lock.
// Copies and assignments take the views' pointers and share the source's lock, which lives as
// long as its last holder.

#include "IModelView.h"
#include "qelCriticalSection.h"
#include "qelTypes.h"

#include <memory>
#include <vector>

class QEL_API ModelBase
{
public:
    ModelBase(); // no views, a lock of its own
    ModelBase(const ModelBase& other);
    virtual ~ModelBase();
    // Replaces the views by other's and drops this model's lock for other's.
    ModelBase& operator=(const ModelBase& other);

    // What the concrete model does; nothing in this library calls it.
    virtual void modelOperation() = 0;

    // Appends view, even when it is null or already registered.
    void registerView(IModelView* view);
    // Removes the last entry equal to view; nothing when there is none.
    void unregisterView(IModelView* view);
    // Calls updateView of each entry from the first on. The count is read again before each call,
    // so a view registered during the pass is updated in it, and removing an entry at or before
    // the current one makes the next entry miss this pass.
    void updateAllViews();
    // The lock shared with this model's copies.
    QELLIB::qelCriticalSection& getCriticalSection();

private:
    std::vector<IModelView*> mViews;
    // Never null: no move leaves a model without its lock.
    std::shared_ptr<QELLIB::qelCriticalSection> mLock;
};
