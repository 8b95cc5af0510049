#pragma once
// A model of model, view and controller: it keeps the views that show it, without owning them,
// and tells them when it has changed.

#include "qelListIView.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelIView;

class QEL_API qelIModel
{
public:
    qelIModel() = default;
    qelIModel(const qelIModel&) = default;
    qelIModel& operator=(const qelIModel&) = default;
    virtual ~qelIModel();

    // Registers view; the model never owns it.
    virtual void addView(qelIView* view) = 0;
    // True when an entry equal to view was removed.
    virtual bool removeView(qelIView* view) = 0;
    // True when every view was removed.
    virtual bool removeViews() = 0;
    // A copy: changing it does not change the model.
    virtual qelListIView getViews() = 0;
    // Updates each view, or flags it dirty where the view defers its updates.
    virtual void notifyViews() = 0;
};
} // namespace QELLIB
