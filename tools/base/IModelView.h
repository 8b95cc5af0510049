#pragma once
// What a tool's view offers the model it is registered with: a request to show the model's
// current state again. Views belong to the tools; the model only keeps pointers to them.

#include "qelTypes.h"

class QEL_API IModelView
{
public:
    IModelView() = default;
    IModelView(const IModelView&) = default;
    IModelView& operator=(const IModelView&) = default;

    // Called by ModelBase::updateAllViews on the thread that calls it; the view may call back into
    // the model.
    virtual void updateView() = 0;
    // Declared after updateView: that operation comes first in the interface's virtual table.
    virtual ~IModelView();
};
