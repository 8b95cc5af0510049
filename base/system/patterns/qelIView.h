#pragma once
// A view of model, view and controller: it shows a model and is told by it when to update. A view
// that cannot update at once (hidden, busy) defers: the model then only flags it dirty, and the
// view updates when it can.

#include "qelTypes.h"

namespace QELLIB
{
class qelIController;

class QEL_API qelIView
{
public:
    qelIView() = default;
    qelIView(const qelIView&) = default;
    qelIView& operator=(const qelIView&) = default;
    virtual ~qelIView();

    // True while the view shows older data than its model's.
    virtual bool isViewDirty() const = 0;
    virtual void setViewDirty(bool dirty) = 0;
    // Nonzero: the view asks to be flagged dirty instead of updated.
    virtual sint32 isUpdateDeferred() = 0;
    // Shows the model's current data.
    virtual void updateView() = 0;
    // The controller is not owned; null for none.
    virtual void setController(qelIController* controller) = 0;
    virtual qelIController* getController() = 0;
};
} // namespace QELLIB
